// In the real scene: a change to a comment under a gallery photo reloads that photo's comments,
// and only while the photo is on screen.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/scene.h"
#include "core/config.h"
#include "core/protocol/op_code.h"
#include "core/scene_links.h"
#include "core/storage.h"
#include "engine/core/clock.h"
#include "engine/core/scene.h"
#include "engine/platform/credentials.h"
#include "engine/platform/preferences.h"
#include "engine/ui/event_system.h"
#include "tests/app/app_scene_fixture.h"
#include "tests/core/fake_http.h"
#include "tests/support/headless_display.h"
#include "ui/ui_controller.h"

namespace lumora::test {
namespace {

class GalleryReloadTest : public AppSceneFixture {
 protected:
  // Requests for the comments of photo `id` sent since `from`.
  int PhotoCommentFetches(size_t from, const std::string& id) const {
    int n = 0;
    const std::string op = "op_code=" + OpCodeIndex(OpCode::get_comments);
    for (size_t i = from; i < http.sent.size(); ++i) {
      const std::string& url = http.sent[i].request.url;
      const bool photoComments =
          url.find(op + "&") != std::string::npos && url.find("user_photo") != std::string::npos;
      const bool thisPhoto =
          url.find("%5Bid%5D=" + id) != std::string::npos || url.find("[id]=" + id) != std::string::npos;
      if (photoComments && thisPhoto) ++n;
    }
    return n;
  }
};

TEST_F(GalleryReloadTest, ACommentChangeReloadsTheShownPhotosComments) {
  auto* links = SceneLinks::Of(scene->Root());
  ASSERT_NE(links, nullptr);
  Json photos = Json::array(
      {Json{{"id", "5"}, {"url", "http://m/5.jpg"}}, Json{{"id", "6"}, {"url", "http://m/6.jpg"}}});
  links->openGalleryPhoto("5", "9", photos, {});
  Frames(30);
  const size_t opened = http.sent.size();
  EXPECT_GE(PhotoCommentFetches(0, "5"), 1) << "opening the photo fetches its comments";
  ASSERT_NE(UIController::instance, nullptr);
  UIController::instance->UpdateNewComments("user_photo");
  Frames(2);
  EXPECT_EQ(PhotoCommentFetches(opened, "5"), 1);
  // Another type, or the photo off screen, reloads nothing of it.
  const size_t before = http.sent.size();
  UIController::instance->UpdateNewComments("user");
  UIController::instance->ShowPage(PageBase::ScreenType::MeinMenu, false);
  Frames(30);
  UIController::instance->UpdateNewComments("user_photo");
  Frames(2);
  EXPECT_EQ(PhotoCommentFetches(before, "5"), 0);
}

}  // namespace
}  // namespace lumora::test
