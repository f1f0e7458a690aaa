/*
 * Checks the bytes a request puts on the wire by sending it through the whole client to a local
 * capture server. Each test fills the data map and, where needed, the binary map, lets one request
 * finish, and compares the raw text: the request line for a GET, the headers and body for a POST.
 * Multipart bodies are rebuilt into a message file and read by a Python script, so python3 must be
 * on the path.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "capture_server.h"
#include "client_fixture.h"
#include "core/protocol/json.h"
#include "core/uri.h"

namespace lumora {
namespace {

class RequestWire : public test::ClientFixture {
 protected:
  // Sends one request through the whole client and returns the raw bytes the server received.
  std::string SendAndCapture(RequestType type, OpCode op, DataMap data, BinaryMap binary = {}) {
    // The four base addresses all lead to the capture server, so it sees the request whichever one
    // the client picks.
    StartServer({capture.BaseUrl(), capture.BaseUrl(), capture.BaseUrl(), capture.BaseUrl()});
    bool done = false;
    Server::MakeRequest(
        type, Server::RequestData(type, op, std::move(data), [&](OpCode, Server::Reply) { done = true; }),
        std::move(binary));
    // Only the success callback sets done, so an error reply or a time-out makes this wait fail.
    EXPECT_TRUE(RunUntil([&] { return done; }));
    auto reqs = capture.Requests();
    // A count of one also rules out a retry, which would have reached this same server as a second
    // request.
    EXPECT_EQ(reqs.size(), 1u);
    return reqs.empty() ? "" : reqs[0];
  }
  test::CaptureServer capture;
};

TEST_F(RequestWire, GetPutsEscapedDataInTheQuery) {
  DataMap d;
  d.Set("a", EscapeDataString("x y"));
  auto raw = SendAndCapture(RequestType::GET, OpCode::get_ad_for_earn, d);
  // The brackets of data[a] are sent as they are, and the value appears just as the caller escaped
  // it.
  EXPECT_EQ(raw.substr(0, raw.find("\r\n")), "GET /backend/?op_code=41&data[a]=x%20y HTTP/1.1");
}

TEST_F(RequestWire, GetKeepsInsertionOrderAndIgnoresBinary) {
  DataMap d;
  d.Set("z", "1");
  d.Set("a", "2");
  d.Set("z", "3");  // replaced in place
  BinaryMap b;
  b.Set("photo", "bytes");
  auto raw = SendAndCapture(RequestType::GET, OpCode::get_winners, d, b);
  EXPECT_EQ(raw.substr(0, raw.find("\r\n")), "GET /backend/?op_code=15&data[z]=3&data[a]=2 HTTP/1.1");
}

TEST_F(RequestWire, PostSendsAUrlEncodedForm) {
  DataMap d;
  d.Set("phone", "79990000001");
  // The plus sign tests the double encoding: it is escaped to %2B here and leaves in the body as
  // %252B, while the space becomes %20 and then %2520.
  d.Set("name", EscapeDataString("Иван Петров+"));
  auto raw = SendAndCapture(RequestType::POST, OpCode::login, d);
  auto [head, body] = test::CaptureServer::Split(raw);
  EXPECT_EQ(head.substr(0, head.find("\r\n")), "POST /backend/?op_code=2 HTTP/1.1");
  EXPECT_NE(head.find("application/x-www-form-urlencoded"), std::string::npos);
  // The escaped value is form-encoded on top, so the back end reads the escaped text.
  EXPECT_EQ(body, "data%5Bphone%5D=79990000001&data%5Bname%5D=" +
                      std::string("%25D0%2598%25D0%25B2%25D0%25B0%25D0%25BD%2520%25D0%259F%25D0%25B5%25D1%"
                                  "2582%25D1%2580%25D0%25BE%25D0%25B2%252B"));
}

// Parses the multipart body with Python's standard e-mail parser, not ours.
std::string ParseMultipartWithPython(const std::string& head, const std::string& body) {
  // The Content-Type value carries the multipart boundary, without which the parser could not
  // split the body.
  std::string contentType;
  std::istringstream lines(head);
  for (std::string line; std::getline(lines, line);) {
    // getline stops at the newline and keeps the carriage return, which would otherwise stand
    // twice in the header rebuilt below.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Header names do not depend on case, hence strncasecmp; 13 is the length of "content-type:".
    if (strncasecmp(line.c_str(), "content-type:", 13) == 0) contentType = line.substr(13);
  }
  // mkstemp replaces the six X characters in place, so path is a writable string and holds the
  // real file name afterwards.
  std::string path = (std::filesystem::temp_directory_path() / "lumora-mpXXXXXX").string();
  int fd = mkstemp(path.data());
  std::string doc = "Content-Type:" + contentType + "\r\nMIME-Version: 1.0\r\n\r\n" + body;
  EXPECT_EQ(write(fd, doc.data(), doc.size()), static_cast<ssize_t>(doc.size()));
  close(fd);
  // Decoding as latin-1 maps each byte to one character, so binary parts pass through JSON without
  // a decoding error.
  std::string script =
      "import email,json,sys\n"
      "from email import policy\n"
      "m=email.message_from_binary_file(open(sys.argv[1],'rb'),policy=policy.HTTP)\n"
      "out=[]\n"
      "for p in m.iter_parts():\n"
      "  out.append({'name':p.get_param('name',header='content-disposition'),"
      "'filename':p.get_filename(),'type':p.get_content_type(),"
      "'data':p.get_payload(decode=True).decode('latin-1')})\n"
      "print(json.dumps({'multipart':m.is_multipart(),'parts':out}))\n";
  std::string cmd = "python3 -c \"$LUMORA_PY\" " + path;
  // The shell expands this variable inside double quotes, so the script's own quotes and newlines
  // need no escaping. It must be set before popen starts the shell, which inherits the environment
  // at that moment.
  setenv("LUMORA_PY", script.c_str(), 1);
  std::string result;
  if (FILE* p = popen(cmd.c_str(), "r")) {
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) result.append(buf, n);
    pclose(p);
  }
  unlink(path.c_str());
  return result;
}

TEST_F(RequestWire, PostWithFilesIsMultipartWithTheFormDefaults) {
  DataMap d;
  d.Set("title", EscapeDataString("фото 1"));
  BinaryMap b;
  b.Set("photo", std::string("\xFF\xD8\xFF\xE0jpeg", 8));
  b.Set("doc", "plain bytes");
  // The length is given because the data contains a zero byte: as a plain C string it would end
  // after 8 of its 10 bytes.
  b.Set("pic", std::string("\x89PNG\r\n\x1a\n\x00\x01", 10));
  // The 8 signature bytes alone do not make an image: this part is named tiny.dat, while the 10
  // bytes above become pic.png.
  b.Set("tiny", std::string("\x89PNG\r\n\x1a\n", 8));
  auto raw = SendAndCapture(RequestType::POST, OpCode::upload_photo, d, b);
  auto [head, body] = test::CaptureServer::Split(raw);
  EXPECT_EQ(head.substr(0, head.find("\r\n")), "POST /backend/?op_code=58 HTTP/1.1");
  auto parsed = ParseJson(ParseMultipartWithPython(head, body));
  ASSERT_TRUE(parsed.has_value());
  EXPECT_TRUE((*parsed)["multipart"].get<bool>());
  auto& parts = (*parsed)["parts"];
  ASSERT_EQ(parts.size(), 5u);
  struct Expect {
    const char* name;
    const char* file;
    const char* type;
  } expect[] = {{"data[title]", nullptr, "text/plain"},
                {"photo", "user_photo", "image/jpeg"},
                {"doc", "doc.dat", "application/octet-stream"},
                {"pic", "pic.png", "image/png"},
                {"tiny", "tiny.dat", "application/octet-stream"}};
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(parts[i]["name"], expect[i].name);
    if (expect[i].file) {
      EXPECT_EQ(parts[i]["filename"], expect[i].file);
      EXPECT_EQ(parts[i]["type"], expect[i].type) << i;
    } else {
      // A text field has no file name; Python reports None, which arrives here as JSON null.
      EXPECT_TRUE(parts[i]["filename"].is_null());
    }
  }
  // In a multipart body the value keeps the caller's single escaping, with no form encoding added
  // on top as in the plain form.
  EXPECT_EQ(parts[0]["data"], "%D1%84%D0%BE%D1%82%D0%BE%201");
  EXPECT_EQ(parts[2]["data"], "plain bytes");
}

}  // namespace
}  // namespace lumora
