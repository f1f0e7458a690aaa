#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/protocol/json.h"
#include "core/protocol/op_code.h"
#include "devserver/codec.h"

namespace httplib {
struct Request;
}

namespace lumora::devserver {

// Which of the two listening ports a request came in on.
enum class PortRole { Main, Backup };
std::string_view PortRoleName(PortRole role);

inline constexpr std::string_view kSessionCookie = "LUMORASESS";

struct FilePart {
  std::string field;
  std::string fileName;
  std::string contentType;
  std::string content;
};

// One call of /backend/ as the operations see it.
struct IncomingRequest {
  PortRole role = PortRole::Main;
  std::string method;
  std::string contentType;
  bool multipart = false;
  std::string opCodeText;    // op_code as sent; "" when missing
  std::optional<OpCode> op;  // nullopt: missing, not a number, or no such operation
  KeyValues data;            // data[key] values as the client meant them
  KeyValues rawData;         // the same before the client's own escaping is undone
  std::vector<FilePart> files;
  std::string sessionToken;  // "" without a well-formed session cookie

  // The last value sent under key (a repeated key takes the later value).
  const std::string* Find(std::string_view key) const;
  std::string Value(std::string_view key) const;
  const FilePart* File(std::string_view field) const;
  // The operation's name, or "unknown" without one.
  std::string OpName() const;
};

// A POST body as read off the connection: the text of a URL-encoded form, or the parts of a
// multipart form (text fields are the parts without a file name).
struct RequestBody {
  std::string text;
  std::vector<FilePart> parts;
};

// Values that arrive in the URL were escaped once by the client and are decoded once by the
// query rules; values in a form body were escaped by the client and then form-encoded, so they
// get one more percent-decoding here.
IncomingRequest ParseBackendRequest(const httplib::Request& req, PortRole role, const RequestBody& body = {});

// The request as the admin request list shows it: secrets masked, file contents left out.
Json DescribeRequest(const IncomingRequest& in);

// Printable ASCII only, cut to maxLength, so outside text cannot forge log lines.
std::string ForLog(std::string_view text, size_t maxLength = 64);

}  // namespace lumora::devserver
