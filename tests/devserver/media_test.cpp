// The dev server's demo media: files under /media/ with their types, and nothing else.
#include <gtest/gtest.h>

#include <string>

#include "tests/devserver/devserver_suite.h"

namespace devserver_test {
namespace {

std::string Origin(const DevServer& s) {
  const std::string& url = s.MainUrl();  // http://127.0.0.1:P/backend/
  return url.substr(0, url.find('/', std::string("http://").size()));
}

// 0 by 0 stands for data that PictureSize doesn't recognise.
struct Size {
  int width = 0, height = 0;
};

// The pixel size from a PNG header or a JPEG frame marker.
Size PictureSize(const std::string& b) {
  // Reading past the end gives 0, so a truncated body leads to a wrong size and not to an invalid
  // read. The cast matters where char is signed: FF would otherwise become -1.
  auto u8 = [&b](size_t i) { return i < b.size() ? int(static_cast<unsigned char>(b[i])) : 0; };
  // The high byte comes first: 02 80 gives 2 * 256 + 128 = 640.
  auto be16 = [&](size_t i) { return u8(i) << 8 | u8(i + 1); };
  // A PNG stores width and height as four bytes each at offsets 16 and 20. Only the lower two
  // bytes are read, enough for sizes up to 65535.
  if (b.rfind("\x89PNG", 0) == 0) return {be16(18), be16(22)};
  if (u8(0) != 0xFF || u8(1) != 0xD8) return {};
  // Walks the JPEG segments. The length that follows a marker counts its own two bytes but not the
  // marker's, hence the 2 added to each step. A segment at 2 with length 16 leads to the next one
  // at 20.
  for (size_t i = 2; i + 9 < b.size();) {
    if (u8(i) != 0xFF) return {};
    const int marker = u8(i + 1);
    // In a frame header the height comes before the width, after the length and one precision
    // byte.
    if (marker >= 0xC0 && marker <= 0xC3) return {be16(i + 7), be16(i + 5)};
    i += 2 + size_t(be16(i + 2));
  }
  return {};
}

class MediaFilesTest : public DevServerSuite {};

struct PictureCase {
  const char* name;
  const char* type;
  int width, height;
};

class MediaPictureTest : public MediaFilesTest, public ::testing::WithParamInterface<PictureCase> {};

TEST_P(MediaPictureTest, ServedWithTypeAndSize) {
  HttpResult r = testsupport::HttpGet(Origin(*server_) + "/media/" + GetParam().name);
  ASSERT_EQ(r.status, 200) << r.error;
  EXPECT_EQ(r.contentType, GetParam().type);
  const Size info = PictureSize(r.body);
  EXPECT_EQ(info.width, GetParam().width);
  EXPECT_EQ(info.height, GetParam().height);
}

INSTANTIATE_TEST_SUITE_P(Files, MediaPictureTest,
                         ::testing::Values(PictureCase{"play1.jpg", "image/jpeg", 640, 360},
                                           PictureCase{"play25.jpg", "image/jpeg", 640, 360},
                                           PictureCase{"avatar10.png", "image/png", 256, 256},
                                           PictureCase{"story6.jpg", "image/jpeg", 720, 1280},
                                           PictureCase{"banner3.jpg", "image/jpeg", 1200, 400}),
                         [](const auto& paramInfo) {
                           // GoogleTest doesn't accept a dot in a test name, so play1.jpg becomes
                           // play1_jpg.
                           std::string n = paramInfo.param.name;
                           for (auto& c : n)
                             if (c == '.') c = '_';
                           return n;
                         });

TEST_F(MediaFilesTest, PicturesDifferFromEachOther) {
  HttpResult a = testsupport::HttpGet(Origin(*server_) + "/media/play1.jpg");
  HttpResult b = testsupport::HttpGet(Origin(*server_) + "/media/play2.jpg");
  // Without the status checks, two different error pages would pass as two different pictures.
  ASSERT_EQ(a.status, 200);
  ASSERT_EQ(b.status, 200);
  EXPECT_NE(a.body, b.body);
}

TEST_F(MediaFilesTest, VideosAreServed) {
  // The first entry spells out std::pair because the list's element type is deduced from it; bare
  // braces have no type of their own.
  for (auto [name, type] :
       {std::pair{"demo.mp4", "video/mp4"}, {"ad1.mp4", "video/mp4"}, {"demo.webm", "video/webm"}}) {
    HttpResult r = testsupport::HttpGet(Origin(*server_) + "/media/" + name);
    EXPECT_EQ(r.status, 200) << name;
    EXPECT_EQ(r.contentType, type) << name;
    // The size floor rules out an empty or placeholder body.
    EXPECT_GT(r.body.size(), 10000u) << name;
  }
}

TEST_F(MediaFilesTest, RangeRequestsAreAnswered) {
  HttpResult r = testsupport::HttpGet(Origin(*server_) + "/media/demo.mp4", {"Range: bytes=0-99"});
  EXPECT_EQ(r.status, 206);
  // Both ends of a byte range are included, so 0-99 is 100 bytes. Status 206 marks a partial
  // answer.
  EXPECT_EQ(r.body.size(), 100u);
}

class MediaRefusedTest : public MediaFilesTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(MediaRefusedTest, NotFound) {
  HttpResult r = testsupport::HttpGet(Origin(*server_) + "/media/" + GetParam());
  EXPECT_EQ(r.status, 404) << GetParam();
  // A SQLite database file starts with its format name, so finding it here would mean that the
  // database itself was served.
  EXPECT_EQ(r.body.find("SQLite"), std::string::npos);
}

// %2F is a slash, %2E a dot and %00 a NUL, so these names try to leave the media directory or
// disguise the file type. They can't be used as test names, so the index is used instead.
INSTANTIATE_TEST_SUITE_P(Names, MediaRefusedTest,
                         ::testing::Values("nosuch.jpg", "..", "..%2Fdevserver.db", "%2E%2E%2Fdevserver.db",
                                           ".complete", "play1.jpg%00.png", "a%20b.jpg", "play1.jpg%2F"),
                         [](const auto& paramInfo) { return "Case" + std::to_string(paramInfo.index); });

}  // namespace
}  // namespace devserver_test
