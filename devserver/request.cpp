/*
 * Turns a raw HTTP call into an IncomingRequest and renders it back as JSON for the request list.
 * ParseBackendRequest takes the operation from the query, gathers data[key] values from the query
 * and then from a POST body, and picks up uploads and the session token. Readers go through Find,
 * which favours later entries, so the order of gathering decides which duplicate wins.
 * DescribeRequest masks and shortens the same values for display.
 */
#include "devserver/request.h"

#include <httplib.h>

namespace lumora::devserver {
namespace {

// The request list is for assertions, not for storing uploads: long values are cut.
std::string Shown(std::string_view key, const std::string& value) {
  constexpr size_t kMax = 4096;
  // Masking comes before cutting, so MaskSecret sees the whole value; the byte count in the suffix
  // is that of the masked text.
  std::string v = MaskSecret(key, value);
  if (v.size() <= kMax) return v;
  return v.substr(0, kMax) + "...(" + std::to_string(v.size()) + " bytes)";
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  // Only text is folded, so prefix must be given in lower case.
  return text.size() >= prefix.size() && AsciiLower(text.substr(0, prefix.size())) == prefix;
}

}  // namespace

std::string_view PortRoleName(PortRole role) { return role == PortRole::Backup ? "backup" : "main"; }

const std::string* IncomingRequest::Find(std::string_view key) const {
  // Body fields are appended after query fields, so searching from the back lets a body value
  // override the same key in the URL. The pointer refers into data and goes stale once data is
  // changed.
  for (auto it = data.rbegin(); it != data.rend(); ++it)
    if (it->first == key) return &it->second;
  return nullptr;
}

std::string IncomingRequest::Value(std::string_view key) const {
  const std::string* v = Find(key);
  return v ? *v : std::string();
}

const FilePart* IncomingRequest::File(std::string_view field) const {
  for (const auto& f : files)
    if (f.field == field) return &f;
  return nullptr;
}

std::string IncomingRequest::OpName() const {
  return op ? std::string(OpCodeName(*op)) : std::string("unknown");
}

IncomingRequest ParseBackendRequest(const httplib::Request& req, PortRole role, const RequestBody& body) {
  IncomingRequest in;
  in.role = role;
  in.method = req.method;
  in.contentType = req.get_header_value("Content-Type");
  in.multipart = req.is_multipart_form_data();

  bool haveOpCode = false;
  for (auto& [name, value] : ParseUrlEncoded(QueryOf(req.target))) {
    if (name == "op_code") {
      // The first op_code wins, even an empty one, unlike data keys, where the last wins.
      if (!haveOpCode) in.opCodeText = value;
      haveOpCode = true;
    } else if (auto key = DataKeyOf(name)) {
      in.rawData.emplace_back(*key, value);
      in.data.emplace_back(*key, value);
    }
  }
  if (auto wire = ParseInt32(in.opCodeText)) in.op = OpCodeFromWire(*wire);

  if (req.method == "POST") {
    if (in.multipart) {
      for (const auto& part : body.parts) {
        if (part.fileName.empty()) {
          if (auto key = DataKeyOf(part.field)) {
            in.rawData.emplace_back(*key, part.content);
            in.data.emplace_back(*key, PercentDecode(part.content));
          }
        } else {
          in.files.push_back(part);
        }
      }
    } else if (StartsWithNoCase(in.contentType, "application/x-www-form-urlencoded")) {
      for (auto& [name, value] : ParseUrlEncoded(body.text)) {
        if (auto key = DataKeyOf(name)) {
          // A wire value of %2541 is %41 after the form decoding and A after this one. It must run
          // before the next line moves value away.
          in.data.emplace_back(*key, PercentDecode(value));
          in.rawData.emplace_back(*key, std::move(value));
        }
      }
    }
  }

  auto cookie = CookieValue(req.get_header_value("Cookie"), kSessionCookie);
  // A malformed cookie is dropped here, so later code sees it as no session at all.
  if (cookie && IsLowerHex(*cookie, 32)) in.sessionToken = *cookie;
  return in;
}

Json DescribeRequest(const IncomingRequest& in) {
  Json d = Json::object();
  d["role"] = PortRoleName(in.role);
  d["op"] = in.OpName();
  d["op_code"] = in.opCodeText;
  d["method"] = in.method;
  d["content_type"] = in.contentType;
  d["multipart"] = in.multipart;
  Json data = Json::object();
  // Assigning by key leaves the last of several duplicates, the same one Find returns.
  for (const auto& [k, v] : in.data) data[k] = Shown(k, v);
  d["data"] = std::move(data);
  Json raw = Json::object();
  for (const auto& [k, v] : in.rawData) raw[k] = Shown(k, v);
  d["raw"] = std::move(raw);
  Json files = Json::array();
  for (const auto& f : in.files)
    files.push_back({{"field", f.field},
                     {"file_name", f.fileName},
                     {"content_type", f.contentType},
                     {"size", f.content.size()}});
  d["files"] = std::move(files);
  // Only the presence of a token is shown, not the token.
  d["session"] = !in.sessionToken.empty();
  return d;
}

std::string ForLog(std::string_view text, size_t maxLength) {
  std::string out;
  for (char c : text) {
    if (out.size() >= maxLength) {
      out += "...";
      break;
    }
    // Bytes from 0x80 up fail one of the two tests whether char is signed or not.
    out.push_back(c >= 0x20 && c < 0x7f ? c : '?');
  }
  return out;
}

}  // namespace lumora::devserver
