// The upload against a fake transport: the square goes out as the JPEG file part "photo", and
// only a successful reply tells the profile to reload.
#include "photos/photo_loader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/core/request_fixture.h"

namespace lumora::test {
namespace {

class PhotoLoaderTest : public RequestFixture {
 protected:
  void SetUp() override {
    RequestFixture::SetUp();
    loader = &Add<PhotoLoader>("Loader");
    loader->OnUploaded.Listen([this] { ++raised; });
    square = std::filesystem::temp_directory_path() /
             ("lumora_loader_" +
              std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + ".jpg");
    std::ofstream(square, std::ios::binary) << jpeg;
  }
  void TearDown() override {
    std::filesystem::remove(square);
    RequestFixture::TearDown();
  }
  // Picks with a callback and hands the written square over, as the cropper does.
  size_t Upload() {
    loader->PickImage([this] { ++reloads; });
    loader->OnPhotoReadyForUpload(square.string());
    Frame();
    return Only();
  }

  const std::string jpeg = std::string("\xFF\xD8\xFF\xE0", 4) + "square" + std::string("\xFF\xD9", 2);
  PhotoLoader* loader = nullptr;
  std::filesystem::path square;
  int raised = 0, reloads = 0;
};

TEST_F(PhotoLoaderTest, TheSquareGoesOutAsThePhotoFilePart) {
  const size_t i = Upload();
  EXPECT_EQ(Wire(i), "58");  // upload_photo
  EXPECT_FALSE(IsGet(i));
  const auto& req = http.sent.at(i).request;
  ASSERT_EQ(req.files.size(), 1u);
  EXPECT_EQ(req.files[0].field, "photo");
  EXPECT_EQ(req.files[0].fileName, "user_photo");
  EXPECT_EQ(req.files[0].contentType, "image/jpeg");
  EXPECT_EQ(req.files[0].bytes, jpeg);
  EXPECT_EQ(DataOf(i), (std::vector<std::pair<std::string, std::string>>{{"title", ""}}));
  EXPECT_FALSE(std::filesystem::exists(square)) << "the written square is kept after it was read";
}

TEST_F(PhotoLoaderTest, OnlyASuccessfulReplyReloadsTheProfile) {
  enum class Reply { Accepted, Refused, Unreachable };
  struct Case {
    const char* what;
    Reply reply;
    int reloads;
  };
  // The unreachable case goes last: its quiet retries outlive it.
  for (const Case& c : {Case{"accepted", Reply::Accepted, 1}, Case{"refused", Reply::Refused, 0},
                        Case{"unreachable", Reply::Unreachable, 0}}) {
    reloads = raised = 0;
    std::ofstream(square, std::ios::binary) << jpeg;
    const size_t i = Upload();
    if (c.reply == Reply::Accepted) Ok(i, R"({"photo_id":"9","url":"u"})");
    if (c.reply == Reply::Refused) Error(i, 2);
    if (c.reply == Reply::Unreachable) Unreachable(i);
    Frame();
    EXPECT_EQ(reloads, c.reloads) << c.what;
    EXPECT_EQ(raised, c.reloads) << c.what;
  }
}

}  // namespace
}  // namespace lumora::test
