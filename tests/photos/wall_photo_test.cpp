// The photo wall's pages and the large wall photo: the paging form, what a page reply adds, the
// author's profile and the complaint.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/server.h"
#include "engine/ui/label.h"
#include "engine/ui/selectable.h"
#include "photos/photo_wall.h"
#include "photos/wall_photo_popup.h"
#include "tests/core/request_fixture.h"

namespace lumora::test {
namespace {

using engine::Node;
using Form = std::vector<std::pair<std::string, std::string>>;

// What the wall passed to addTile, kept as plain text so a test can check names and picture
// addresses without looking into nodes.
struct Tile {
  std::string userId, name, full;
};

// A picture load that takes two frames and fails for "bad".
engine::Routine SlowLoad(int* active, int* most, std::string url, bool* loaded) {
  *most = std::max(*most, ++*active);
  // The counter went up before this first wait and comes down two frames later, so a second load
  // started in between would raise the peak to 2.
  co_await engine::NextFrame();
  co_await engine::NextFrame();
  --*active;
  *loaded = url != "bad";
}

// Counts tiles through their rows and skips nodes marked for destruction, which can still be
// listed among the children until they are really removed.
size_t LiveTiles(Node& container) {
  size_t n = 0;
  for (auto& row : container.Children())
    if (!row->IsDestroyPending())
      for (auto& tile : row->Children()) n += tile->IsDestroyPending() ? 0 : 1;
  return n;
}

class WallPhotoTest : public RequestFixture {
 protected:
  void SetUp() override {
    RequestFixture::SetUp();
    Node& page = scene->Root().CreateChild("Wall");
    wall = &page.AddComponent<PhotoWallRequest>();
    wall->container = &page.CreateChild("Photos");
    wall->emptyText = &page.CreateChild("Empty");
    wall->moreButton = &page.CreateChild("More");
    wall->loading = &page.CreateChild("Loading");
    // Records the call and returns an empty node. The list gathers calls over all pages and is not
    // reduced when the wall drops a tile. No loadTile is set here; the tests about loading set
    // their own.
    wall->addTile = [this](Node& row, const std::string& userId, const std::string& name,
                           const std::string& full) -> Node& {
      tiles.push_back({userId, name, full});
      return row.CreateChild("Tile");
    };
  }
  bool Active(Node* n) const { return n && n->ActiveSelf(); }

  PhotoWallRequest* wall = nullptr;
  std::vector<Tile> tiles;
};

TEST_F(WallPhotoTest, TheFirstPageAndTheMoreButtonAskByRandom) {
  wall->Init();
  Frame();
  size_t i = Only();
  EXPECT_EQ(Wire(i), OpCodeIndex(OpCode::get_photo_wall));
  EXPECT_TRUE(IsGet(i));
  EXPECT_EQ(DataOf(i), (Form{{"random", "0"}}));
  EXPECT_TRUE(Active(wall->loading));
  EXPECT_EQ(shell.indicatorsCreated, 0);
  Ok(i,
     R"({"photos":[{"user_id":"1","user_fio":"%D0%98%D0%B2%D0%B0%D0%BD","image_preview":"p1","image_full":"f1"}]})");
  EXPECT_FALSE(Active(wall->loading));
  EXPECT_TRUE(Active(wall->moreButton));
  // The more button's path: true goes out as random "1", where Init sent "0".
  wall->GetPhoto(true);
  Frame();
  i = Only();
  EXPECT_EQ(DataOf(i), (Form{{"random", "1"}}));
  Ok(i, R"({"photos":[{"user_id":"2","user_fio":"B","image_preview":"p2"}]})");
  ASSERT_EQ(tiles.size(), 2u) << "the next page replaced the first instead of following it";
  EXPECT_EQ(tiles[0].name, "Иван");
  EXPECT_EQ(tiles[0].full, "f1");
  EXPECT_EQ(tiles[1].full, "p2") << "without a large picture the tile's own picture is shown large";
  // A page with nothing new: the wall has been seen, the button goes.
  wall->GetPhoto(true);
  Frame();
  Ok(Only(), R"({"photos":[]})");
  EXPECT_FALSE(Active(wall->moreButton));
  // The last page was empty but the wall is not, so the empty text must stay hidden.
  EXPECT_FALSE(Active(wall->emptyText));
}

TEST_F(WallPhotoTest, PagesWithNothingToShow) {
  struct Case {
    const char* what;
    const char* response;
    size_t tiles;
  };
  // Only the last entry of the third case has both an author and a picture; the others lack one or
  // are no object, which leaves one tile. A missing list and a list of the wrong type count as an
  // empty wall, not as an error.
  for (const Case& c :
       {Case{"empty wall", R"({"photos":[]})", 0}, Case{"no list", R"({})", 0},
        Case{"no picture or no author: dropped",
             R"({"photos":[{"user_id":"1"},{"image_preview":"p"},3,{"user_id":"4","image_preview":"p4"}]})",
             1},
        Case{"a list that is no list", R"({"photos":{"user_id":"1"}})", 0}}) {
    // Init starts the wall over but knows nothing of this record, so it is emptied by hand for
    // each case.
    tiles.clear();
    wall->Init();
    Frame();
    Ok(Only(), c.response);
    EXPECT_EQ(tiles.size(), c.tiles) << c.what;
    EXPECT_EQ(Active(wall->emptyText), c.tiles == 0) << c.what;
  }
}

TEST_F(WallPhotoTest, TilesLoadOneAfterAnotherAndOneWithoutAPictureIsDropped) {
  int active = 0, most = 0;
  // The lambda captures the counters by reference and SlowLoad keeps pointers to them, so they
  // must outlive every load; the frames run below let the loads finish.
  wall->loadTile = [&](Node&, const std::string& url, bool* loaded) {
    return SlowLoad(&active, &most, url, loaded);
  };
  wall->Init();
  Frame();
  Ok(Only(), R"({"photos":[{"user_id":"1","image_preview":"p1"},{"user_id":"2","image_preview":"bad"},
                           {"user_id":"3","image_preview":"p3"},{"user_id":"4","image_preview":"p4"}]})");
  // Checked before any further frame, while the first picture is still loading.
  EXPECT_TRUE(Active(wall->loading)) << "the wait ended before the tiles came";
  EXPECT_FALSE(Active(wall->moreButton)) << "the next page is offered while this one is still coming";
  // Four loads of two frames each need at least 8 frames one after another; 20 leaves room for the
  // steps between them.
  for (int n = 0; n < 20; ++n) Frame();
  EXPECT_EQ(most, 1) << "tiles loaded side by side";
  // All four tiles were created, the failed one too; only the count of live tiles shows that it
  // was taken away.
  EXPECT_EQ(tiles.size(), 4u);
  EXPECT_EQ(LiveTiles(*wall->container), 3u) << "a tile without its picture stays";
  EXPECT_FALSE(Active(wall->loading));
  EXPECT_TRUE(Active(wall->moreButton));
}

TEST_F(WallPhotoTest, LeavingThePageMidwayFinishesTheTilesOnReturn) {
  int active = 0, most = 0;
  wall->loadTile = [&](Node&, const std::string& url, bool* loaded) {
    return SlowLoad(&active, &most, url, loaded);
  };
  wall->Init();
  Frame();
  Ok(Only(), R"({"photos":[{"user_id":"1","image_preview":"p1"},{"user_id":"2","image_preview":"p2"},
                           {"user_id":"3","image_preview":"p3"}]})");
  wall->GetNode().SetActive(false);  // a tile was tapped: the photo's page is shown
  // Longer than three loads of two frames would take, so the page is away for the whole time the
  // tiles would have needed.
  for (int n = 0; n < 10; ++n) Frame();
  wall->GetNode().SetActive(true);
  for (int n = 0; n < 20; ++n) Frame();
  EXPECT_EQ(LiveTiles(*wall->container), 3u);
  EXPECT_FALSE(Active(wall->loading));
  EXPECT_TRUE(Active(wall->moreButton));
}

TEST_F(WallPhotoTest, APageAskedBeforeTheWallStartedOverIsDropped) {
  wall->Init();
  Frame();
  const size_t old = Only();
  // Both requests are open now, and the fresh one is the last sent. The old one must lose its
  // right to add tiles.
  wall->Init();  // the page is opened again before the first answer came
  Frame();
  const size_t fresh = http.sent.size() - 1;
  Ok(fresh, R"({"photos":[{"user_id":"1","image_preview":"p1"}]})");
  // Carries the same photo as the fresh reply, so accepting it would make two tiles.
  Ok(old, R"({"photos":[{"user_id":"1","image_preview":"p1"}]})");
  EXPECT_EQ(tiles.size(), 1u) << "the first page shows twice";
  EXPECT_FALSE(Active(wall->loading));
}

TEST_F(WallPhotoTest, ARefusedMorePageLeavesTheButtonUsable) {
  wall->Init();
  Frame();
  Ok(Only(), R"({"photos":[{"user_id":"1","image_preview":"p1"}]})");
  // The button and its caption appear only after the first page, so GetPhoto has to find them when
  // it is called.
  auto& button = wall->moreButton->AddComponent<engine::Button>();
  Node& caption = wall->moreButton->CreateChild("Text");
  wall->GetPhoto(true);
  // Checked before the next frame: the button must be locked by the call itself, not once the
  // request has gone out.
  EXPECT_FALSE(button.IsInteractable()) << "a second press would ask for the same page twice";
  EXPECT_FALSE(caption.ActiveSelf());
  Frame();
  // The refusal must undo everything the press changed, or the user could not try again; the tile
  // from the first page stays.
  Error(Only(), 2);
  EXPECT_TRUE(button.IsInteractable());
  EXPECT_TRUE(caption.ActiveSelf());
  EXPECT_TRUE(Active(wall->moreButton));
  EXPECT_FALSE(Active(wall->loading));
  EXPECT_EQ(tiles.size(), 1u);
}

class WallPhotoPopupTest : public RequestFixture {
 protected:
  void SetUp() override {
    RequestFixture::SetUp();
    Node& page = scene->Root().CreateChild("WallPhotoBig");
    popup = &page.AddComponent<WallPhotoPopup>();
    popup->nameText = &page.CreateChild("Name").AddComponent<engine::Label>();
    popup->OnOpenProfile.Listen([this](const std::string& id) { opened.push_back(id); });
  }
  WallPhotoPopup* popup = nullptr;
  std::vector<std::string> opened;
};

TEST_F(WallPhotoPopupTest, ShowsTheAuthorAndOpensTheAuthorsProfile) {
  // With no author known yet, opening a profile must raise no event.
  popup->OpenProfile();
  EXPECT_TRUE(opened.empty()) << "a profile opened before any photo was shown";
  int shows = 0;
  popup->OnShow.Listen([&] { ++shows; });
  popup->Show("7", "Анна Смирнова", "full.jpg");
  // A second photo on the same popup: the name and the profile must follow the latest Show, while
  // OnShow fires for each one.
  popup->Show("12", "Иван Петров", "other.jpg");
  EXPECT_EQ(shows, 2);
  EXPECT_EQ(popup->nameText->GetText(), "Иван Петров");
  popup->OpenProfile();
  EXPECT_EQ(opened, (std::vector<std::string>{"12"}));
}

TEST_F(WallPhotoPopupTest, TheComplaintIsOfferedOnOthersPhotosOnly) {
  Node& options = scene->Root().CreateChild("OptionsBtn");
  popup->optionsButton = &options;
  Server::SetUserId("12");
  // The first entry names std::pair so the list's element type can be deduced; the others are
  // converted to it. An unknown author is not the signed-in user, so the complaint stays on offer.
  for (const auto& [author, offered] : {std::pair{"7", true}, {"12", false}, {"", true}}) {
    popup->Show(author, "a", "full.jpg");
    EXPECT_EQ(options.ActiveSelf(), offered) << "author '" << author << "'";
  }
}

TEST_F(WallPhotoPopupTest, TheComplaintNamesTheAuthorAndIsThanked) {
  popup->Show("7", "Анна", "full.jpg");
  popup->ComplaintPhoto();
  Frame();
  const size_t i = Only();
  EXPECT_EQ(Wire(i), OpCodeIndex(OpCode::send_message));
  EXPECT_FALSE(IsGet(i));
  // The text is percent-encoded and ends in "userId: 7", the id given to Show; that is the only
  // place where the complaint names the author.
  EXPECT_EQ(DataOf(i), (Form{{"receiver_user_id", "0"},
                             {"theme_id", "3"},
                             {"message",
                              "%D0%96%D0%B0%D0%BB%D0%BE%D0%B1%D0%B0%20%D0%BD%D0%B0%20%D1%84%D0%BE%D1%82%D0%BE"
                              "%D0%B3%D1%80%D0%B0%D1%84%D0%B8%D1%8E%3A%20userId%3A%207"}}));
  // Counted before the reply, so the thanks must be the one popup that the reply adds.
  const size_t before = shell.popups.size();
  Ok(i, "{}");
  ASSERT_EQ(shell.popups.size(), before + 1);
  EXPECT_EQ(shell.popups.back().infoText, "Ваша жалоба принята к рассмотрению!");
}

}  // namespace
}  // namespace lumora::test
