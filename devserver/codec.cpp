/*
 * Converts protocol text between its escaped and plain forms and picks single values out of
 * queries, field names and cookie headers. Form parsing cuts the text at its separators first and
 * decodes each side afterwards. The functions keep no state. Malformed input gives the raw text,
 * an empty result or nullopt, not an exception. Functions that return a string_view point into the
 * caller's text, which must outlive the result.
 */
#include "devserver/codec.h"

#include <array>

namespace lumora::devserver {
namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

}  // namespace

std::string PercentDecode(std::string_view text, bool plusAsSpace) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    // Both digits must be present: "%41" gives 4 * 16 + 1 = 65, 'A', while the '%' in "100%" or
    // "%zz" falls through and is copied alone.
    if (c == '%' && i + 2 < text.size()) {
      int hi = HexValue(text[i + 1]);
      int lo = HexValue(text[i + 2]);
      if (hi >= 0 && lo >= 0) {
        out.push_back(static_cast<char>(hi * 16 + lo));
        i += 2;
        continue;
      }
    }
    // An escaped plus ("%2B") was already pushed above, so it stays '+' even with plusAsSpace.
    out.push_back(plusAsSpace && c == '+' ? ' ' : c);
  }
  return out;
}

std::string PercentEncode(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size() * 3);
  // The bytes must be unsigned: a negative char would index outside kHex. Byte 0xD0 gives "%D0".
  for (unsigned char c : text) {
    bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                      c == '-' || c == '_' || c == '.' || c == '~';
    if (unreserved) {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 15]);
    }
  }
  return out;
}

// Splitting comes before decoding, so "%26" or "%3D" inside a value cannot act as a separator.
// Repeated keys are all kept, and a piece without '=' becomes a key with an empty value.
KeyValues ParseUrlEncoded(std::string_view text) {
  KeyValues out;
  while (!text.empty()) {
    size_t amp = text.find('&');
    std::string_view piece = text.substr(0, amp);
    text = amp == std::string_view::npos ? std::string_view() : text.substr(amp + 1);
    if (piece.empty()) continue;
    size_t eq = piece.find('=');
    std::string_view key = piece.substr(0, eq);
    std::string_view value = eq == std::string_view::npos ? std::string_view() : piece.substr(eq + 1);
    out.emplace_back(PercentDecode(key, true), PercentDecode(value, true));
  }
  return out;
}

std::string_view QueryOf(std::string_view target) {
  size_t q = target.find('?');
  if (q == std::string_view::npos) return {};
  std::string_view query = target.substr(q + 1);
  size_t hash = query.find('#');
  return query.substr(0, hash);
}

std::optional<std::string> DataKeyOf(std::string_view fieldName) {
  constexpr std::string_view kPrefix = "data[";
  // The shortest accepted name has one character inside the brackets: "data[x]" is 7 long, and 7 -
  // 5 - 1 = 1 is copied.
  if (fieldName.size() <= kPrefix.size() + 1 || fieldName.substr(0, kPrefix.size()) != kPrefix ||
      fieldName.back() != ']')
    return std::nullopt;
  return std::string(fieldName.substr(kPrefix.size(), fieldName.size() - kPrefix.size() - 1));
}

// The first cookie with the name wins. Names compare case-sensitively, and the value runs from the
// first '=', so it may hold more of them; it is not percent-decoded.
std::optional<std::string> CookieValue(std::string_view header, std::string_view name) {
  while (!header.empty()) {
    size_t semi = header.find(';');
    std::string_view piece = Trim(header.substr(0, semi));
    header = semi == std::string_view::npos ? std::string_view() : header.substr(semi + 1);
    size_t eq = piece.find('=');
    // The header has already moved past this piece, so skipping it still ends the loop.
    if (eq == std::string_view::npos) continue;
    if (Trim(piece.substr(0, eq)) == name) return std::string(Trim(piece.substr(eq + 1)));
  }
  return std::nullopt;
}

bool IsSecretKey(std::string_view key) {
  std::string k = AsciiLower(key);
  // These match whole keys only: as substrings, "code" would also hide "op_code".
  static constexpr std::array<std::string_view, 4> kExact = {"code", "sms_code", "guest_id", "pin"};
  for (auto e : kExact)
    if (k == e) return true;
  return k.find("pass") != std::string::npos || k.find("token") != std::string::npos ||
         k.find("secret") != std::string::npos;
}

std::string MaskSecret(std::string_view key, std::string_view value) {
  if (!IsSecretKey(key) || value.empty()) return std::string(value);
  return "***";
}

std::string DigitsOnly(std::string_view text) {
  std::string out;
  for (char c : text)
    if (c >= '0' && c <= '9') out.push_back(c);
  return out;
}

std::string AsciiLower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

bool IsLowerHex(std::string_view text, size_t length) {
  if (text.size() != length) return false;
  for (char c : text)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

}  // namespace lumora::devserver
