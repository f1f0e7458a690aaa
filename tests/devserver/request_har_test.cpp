/*
 * Converts a small hand-written request log with RequestsAsHar and checks the HAR document that
 * comes out. The first record is a plain GET that was answered, the second a multipart POST whose
 * connection was dropped. Together they cover both places where parameters can go, the query
 * string and the form.
 */
#include "devserver/request_har.h"

#include <gtest/gtest.h>

namespace lumora::devserver {
namespace {

TEST(RequestsAsHar, EachLoggedRequestBecomesAnEntry) {
  const Json log = Json::parse(R"([
    {"seq":1,"role":"main","op":"get_play_info","op_code":"10","method":"GET","data":{"id":"1"},
     "files":[],"outcome":"ok","started_ms":1798150222123,"url":"http://127.0.0.1:1/backend/?op_code=10",
     "status":200,"reply_size":42,"time_ms":3.5},
    {"seq":2,"role":"main","op":"login","op_code":"2","method":"POST","content_type":"multipart/form-data",
     "data":{"phone":"+7999","password":"***"},"files":[{"field":"photo","file_name":"user_photo",
     "content_type":"image/jpeg","size":10}],"fault":"close","outcome":"fault close",
     "started_ms":1798150222200,"url":"http://127.0.0.1:1/backend/?op_code=2","status":0,"reply_size":-1,
     "time_ms":1}
  ])");
  const Json har = RequestsAsHar(log);
  EXPECT_EQ(har["log"]["version"], "1.2");
  const Json& e = har["log"]["entries"];
  ASSERT_EQ(e.size(), 2u);
  // The start is given in milliseconds, and the last three digits, 123, must survive as the
  // fraction of the second.
  EXPECT_EQ(e[0]["startedDateTime"], "2026-12-24T22:10:22.123Z");
  EXPECT_EQ(e[0]["request"]["queryString"],
            Json::parse(R"([{"name":"op_code","value":"10"},{"name":"data[id]","value":"1"}])"));
  EXPECT_FALSE(e[0]["request"].contains("postData"));
  EXPECT_EQ(e[0]["response"]["status"], 200);
  EXPECT_EQ(e[0]["response"]["bodySize"], 42);
  // The log holds the code as the text "10", while the entry must carry it as a number.
  EXPECT_EQ(e[0]["_lumora"]["opCode"], 10);
  // A form keeps its masked values; a dropped connection has no status and no body.
  const Json& post = e[1]["request"]["postData"];
  EXPECT_EQ(post["mimeType"], "multipart/form-data");
  // Positions count here: the password is second and the file third, so data fields come before
  // files.
  EXPECT_EQ(post["params"][1], Json::parse(R"({"name":"data[password]","value":"***"})"));
  EXPECT_EQ(post["params"][2]["fileName"], "user_photo");
  EXPECT_EQ(e[1]["response"]["status"], 0);
  EXPECT_EQ(e[1]["response"]["bodySize"], -1);
  EXPECT_EQ(e[1]["_lumora"]["fault"], "close");
  EXPECT_EQ(e[1]["_lumora"]["role"], "main");
}

}  // namespace
}  // namespace lumora::devserver
