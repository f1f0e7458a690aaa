/*
 * Checks LengthenDemoTexts, which stretches Russian demo texts in a database or in a Json value,
 * and the command-line switch named for them. The database test fills a scratch table, runs the
 * function twice and reads the rows back. Texts that are not plain Russian must come out
 * unchanged, and the second run must add nothing.
 */
#include "devserver/long_texts.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "devserver/database.h"
#include "devserver/options.h"

namespace lumora::devserver {
namespace {

class LongTextsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the X's in place, so it needs the string's own writable buffer. Afterwards
    // dir_ holds the real path, which TearDown deletes.
    dir_ = (std::filesystem::temp_directory_path() / "lumora-long-texts-XXXXXX").string();
    ASSERT_NE(mkdtemp(dir_.data()), nullptr);
    db_ = std::make_unique<Database>(std::filesystem::path(dir_) / "devserver.db");
    db_->ExecFixed("CREATE TABLE items(id INTEGER PRIMARY KEY, title TEXT, data TEXT, count INTEGER)");
  }
  void TearDown() override {
    // The database has to be closed before its directory is removed.
    db_.reset();
    std::filesystem::remove_all(dir_);
  }
  void Add(int64_t id, const char* title) {
    // The data column holds JSON with a Russian letter inside and count holds a number, so the
    // test can see that neither is altered.
    auto st = db_->Prepare("INSERT INTO items(id, title, data, count) VALUES(?, ?, '{\"a\":\"б\"}', 7)");
    st.Bind(1, id).Bind(2, title);
    st.Run();
  }
  // Returns "<null>" for a missing row as well as for a NULL title.
  std::string Title(int64_t id) {
    auto st = db_->Prepare("SELECT title FROM items WHERE id = ?");
    st.Bind(1, id);
    return st.Step() && !st.IsNull(0) ? st.Text(0) : "<null>";
  }

  std::string dir_;
  std::unique_ptr<Database> db_;
};

TEST_F(LongTextsTest, OnlyRussianTextsGrowAndOnlyOnce) {
  struct Case {
    int64_t id;
    const char* title;
    bool grows;
  };
  // Rows 2 and 3 contain Russian letters too, yet a link or a JSON array would break if text were
  // added to it.
  const Case cases[] = {
      {1, "Смартфон нового поколения", true},
      {2, "https://example.invalid/Привет.png", false},
      {3, "[\"Один\",\"Два\"]", false},
      {4, "79990000001", false},
      {5, "", false},
      {6, "Lumora", false},
  };
  for (const auto& c : cases) Add(c.id, c.title);
  LengthenDemoTexts(*db_);
  const std::string once = Title(1);
  LengthenDemoTexts(*db_);  // a restart on the same data directory
  for (const auto& c : cases) {
    const std::string now = Title(c.id);
    if (c.grows) {
      // The original text must remain as the start of the longer one. Sizes are in bytes, and a
      // Cyrillic letter takes two in UTF-8, so 100 bytes are about 50 letters.
      EXPECT_EQ(now.rfind(c.title, 0), 0u) << c.title;
      EXPECT_GT(now.size(), std::string(c.title).size() + 100) << c.title;
    } else {
      EXPECT_EQ(now, c.title);
    }
  }
  // Catches a second run that lengthens a text already lengthened, which the size check above
  // would let through.
  EXPECT_EQ(Title(1), once);
  auto st = db_->Prepare("SELECT data, count FROM items WHERE id = 1");
  ASSERT_TRUE(st.Step());
  EXPECT_EQ(st.Text(0), "{\"a\":\"б\"}");
  EXPECT_EQ(st.Int(1), 7);
}

TEST(LongTextsJsonTest, OnlyRussianStringsGrowKeysAndOtherValuesStay) {
  Json v = Json::parse(R"({"title":"Кружка","id":"12","price":50,"url":"https://x.invalid/Кружка.png",
                           "options":[{"value":"Синяя"},{"value":"XL"}],"ok":true})");
  LengthenDemoTexts(v);
  EXPECT_EQ(v["title"].get<std::string>().rfind("Кружка — ", 0), 0u);
  EXPECT_GT(v["title"].get<std::string>().size(), 100u);
  // Strings inside nested arrays and objects are reached too. The neighbouring "XL" has no Russian
  // letters and stays.
  EXPECT_EQ(v["options"][0]["value"].get<std::string>().rfind("Синяя — ", 0), 0u);
  EXPECT_EQ(v["options"][1]["value"], "XL");
  EXPECT_EQ(v["id"], "12");
  EXPECT_EQ(v["price"], 50);
  EXPECT_EQ(v["url"], "https://x.invalid/Кружка.png");
  EXPECT_EQ(v["ok"], true);
  EXPECT_TRUE(v.contains("title"));
}

TEST(LongTextsCommandLineTest, TheSwitchIsOffUnlessGiven) {
  std::string error;
  auto plain = ParseCommandLine({}, &error);
  ASSERT_TRUE(plain) << error;
  EXPECT_FALSE(plain->longTexts);
  auto on = ParseCommandLine({"--long-texts", "--quiet"}, &error);
  ASSERT_TRUE(on) << error;
  EXPECT_TRUE(on->longTexts);
  EXPECT_TRUE(on->quiet);
}

}  // namespace
}  // namespace lumora::devserver
