/*
 * Reads loosely typed JSON without exceptions: each getter checks the kind first and reports a
 * mismatch as nullopt or null. The lookups by key chain Find with a converter, so an absent key
 * and a value of the wrong kind look the same to the caller.
 */
#include "core/protocol/json.h"

#include <charconv>
#include <limits>

namespace lumora {

std::optional<Json> ParseJson(std::string_view text) {
  Json j = Json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
  if (j.is_discarded()) return std::nullopt;
  return j;
}

std::optional<std::string> AsText(const Json& v) {
  if (!v.is_string()) return std::nullopt;
  return v.get<std::string>();
}

std::optional<std::string> TextForm(const Json& v) {
  switch (v.type()) {
    case Json::value_t::string:
      return v.get<std::string>();
    case Json::value_t::number_integer:
      return std::to_string(v.get<int64_t>());
    case Json::value_t::number_unsigned:
      return std::to_string(v.get<uint64_t>());
    case Json::value_t::number_float: {
      double d = v.get<double>();
      char buf[64];
      // to_chars writes no terminator, so r.ptr marks the end of the text. 1.0 comes out as "1".
      auto r = std::to_chars(buf, buf + sizeof buf, d);
      return std::string(buf, r.ptr);
    }
    case Json::value_t::boolean:
      return v.get<bool>() ? "True" : "False";
    case Json::value_t::null:
      return std::string();
    default:
      return std::nullopt;
  }
}

const Json* Find(const Json& obj, std::string_view key) {
  if (!obj.is_object()) return nullptr;
  auto it = obj.find(key);
  if (it == obj.end()) return nullptr;
  // Points into obj, so it is valid only while obj lives and is not changed.
  return &*it;
}

std::optional<std::string> TextFormAt(const Json& obj, std::string_view key) {
  const Json* v = Find(obj, key);
  return v ? TextForm(*v) : std::nullopt;
}

std::optional<std::string> AsTextAt(const Json& obj, std::string_view key) {
  const Json* v = Find(obj, key);
  return v ? AsText(*v) : std::nullopt;
}

std::optional<int64_t> AsInt(const Json& v) {
  // Unsigned goes first because is_number_integer is also true for unsigned values; one above the
  // int64 maximum would turn negative in the cast.
  if (v.is_number_unsigned()) {
    auto u = v.get<uint64_t>();
    if (u > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return std::nullopt;
    return static_cast<int64_t>(u);
  }
  if (v.is_number_integer()) return v.get<int64_t>();
  return std::nullopt;
}

template <class T>
static std::optional<T> ParseIntT(std::string_view text) {
  // from_chars accepts a minus sign but not a plus.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  T out{};
  auto r = std::from_chars(text.data(), text.data() + text.size(), out);
  // The whole text must be used: "12a" stops at 'a' and fails, and so does a number too large for
  // T.
  if (r.ec != std::errc() || r.ptr != text.data() + text.size()) return std::nullopt;
  return out;
}

std::optional<int32_t> ParseInt32(std::string_view text) { return ParseIntT<int32_t>(text); }
std::optional<int64_t> ParseInt64(std::string_view text) { return ParseIntT<int64_t>(text); }

std::optional<int64_t> IntOrText(const Json& v) {
  if (auto i = AsInt(v)) return i;
  if (v.is_string()) return ParseInt64(v.get_ref<const std::string&>());
  return std::nullopt;
}

// Invalid UTF-8 becomes a replacement character; the default handler would throw.
std::string Dump(const Json& v) { return v.dump(-1, ' ', false, Json::error_handler_t::replace); }

}  // namespace lumora
