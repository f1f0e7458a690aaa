/*
 * Feeds LoadPictureFile real files on disk and checks both outcomes: a refusal with a message for
 * the user and no image, or a decoded image scaled to the working size. Png makes valid files by
 * encoding a flat colour in memory, PngHeader makes one that only claims a size, and Write puts
 * the bytes into a folder created and removed around each test. The result carries either an error
 * or an image, so ok() is asserted before the image's sides are compared.
 */
#include "photos/picture_file.h"

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace lumora {
namespace {

std::string Png(int w, int h) {
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
  SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, 10, 200, 30, 255));
  // Raw pixel bytes plus 4096 spare for the PNG framing, as the memory stream cannot grow: Png(64,
  // 64) gets 64 * 64 * 4 + 4096 = 20480 bytes.
  std::vector<char> buf(size_t(w) * h * 4 + 4096);
  SDL_RWops* rw = SDL_RWFromMem(buf.data(), int(buf.size()));
  const int rc = IMG_SavePNG_RW(s, rw, 0);
  // The write position after saving is the encoded length; it must be read before SDL_RWclose
  // frees the stream.
  const Sint64 size = SDL_RWtell(rw);
  SDL_RWclose(rw);
  SDL_FreeSurface(s);
  EXPECT_EQ(rc, 0);
  return std::string(buf.data(), size_t(size));
}

// A PNG header claiming the size; no pixels follow.
std::string PngHeader(uint32_t w, uint32_t h) {
  std::string b = "\x89PNG\r\n\x1a\n";
  b += std::string("\0\0\0\x0d", 4) + "IHDR";
  // PNG numbers are big-endian: 8000 is 0x1F40 and goes out as 00 00 1F 40.
  for (uint32_t v : {w, h})
    for (int shift : {24, 16, 8, 0}) b += char((v >> shift) & 0xFF);
  b += std::string("\x08\x06\0\0\0", 5) + std::string(4, '\0');
  return b;
}

class PictureFileTest : public ::testing::Test {
 protected:
  std::filesystem::path Write(const std::string& name, const std::string& bytes) {
    const auto path = dir_ / name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("lumora_pick_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::filesystem::path dir_;
};

TEST_F(PictureFileTest, RefusesWhatIsNoPictureWeTake) {
  struct Case {
    const char* what;
    std::string bytes;
    const char* message;
  };
  const std::vector<Case> cases = {
      {"a shell script", "#!/bin/sh\necho hi\n", "Это не картинка"},
      {"text", "hello, this is not a picture", "Это не картинка"},
      {"zero bytes", "", "Файл пустой"},
      {"50 megapixels", PngHeader(8000, 6250), "Картинка слишком большая"},
      {"a cut-off PNG", Png(64, 64).substr(0, 60), "Не удалось открыть картинку"},
  };
  for (const auto& c : cases) {
    const PickedPicture picked = LoadPictureFile(Write("pick", c.bytes));
    EXPECT_FALSE(picked.ok()) << c.what;
    // rfind from position 0 matches only at the start, so the error may go on after the expected
    // words.
    EXPECT_EQ(picked.error.rfind(c.message, 0), 0u) << c.what << ": " << picked.error;
    EXPECT_EQ(picked.image.width, 0) << c.what;
  }
  EXPECT_FALSE(LoadPictureFile(dir_ / "missing.png").ok());
  EXPECT_FALSE(LoadPictureFile(dir_).ok()) << "a folder";
}

TEST_F(PictureFileTest, TakesAPictureScaledToTheWorkingSize) {
  const PickedPicture small = LoadPictureFile(Write("small.png", Png(30, 20)));
  ASSERT_TRUE(small.ok()) << small.error;
  EXPECT_EQ(small.image.width, 30);
  EXPECT_EQ(small.image.height, 20);
  const PickedPicture big = LoadPictureFile(Write("big.png", Png(4096, 1024)));
  ASSERT_TRUE(big.ok()) << big.error;
  EXPECT_EQ(big.image.width, kPickedMaxSide);
  EXPECT_EQ(big.image.height, kPickedMaxSide / 4);
}

}  // namespace
}  // namespace lumora
