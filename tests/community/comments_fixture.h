/*
 * Gives comment tests a CommentHelperService that builds lines into a small scene, fed with
 * hand-made replies. Comment and Roots make the JSON entries, Reply wraps them, and Merge passes
 * the result to the builder. Tests then read the outcome from two sides: Shown walks the
 * container's children, while Line searches the lists shared with the builder. Container, header
 * and lists outlive a builder, so NewBuilder can put a fresh one over existing state.
 */
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "community/add_comment_popup.h"
#include "community/comment_helper_service.h"
#include "community/comment_widgets.h"
#include "community/user_comment_controller.h"
#include "core/scene_links.h"
#include "engine/core/node.h"
#include "engine/ui/selectable.h"
#include "tests/core/request_fixture.h"
#include "ui/theme.h"
#include "ui/ui_controller.h"

namespace lumora::test {

// A comment list in a scene with the real line templates, a hub that counts refreshes, and a
// fake transport and shell.
class CommentsFixture : public RequestFixture {
 protected:
  // The base fixture goes first because the scene comes from it. The nodes and the lists must
  // exist before NewBuilder, which hands them to the service.
  void SetUp() override {
    RequestFixture::SetUp();
    auto& root = scene->Root();
    hub = &root.CreateChild("UI").AddComponent<UIController>();
    auto& links = root.CreateChild("Services").AddComponent<SceneLinks>();
    links.Keep(links.reloadPlayComments.Provide([this] { ++playRefreshes; }));
    links.Keep(links.reloadComments.Provide([this](const std::string&) {
      ++otherRefreshes;
      return true;
    }));
    container = &root.CreateChild("Content");
    header = &container->CreateChild("CommentsBlock");
    lists = std::make_shared<CommentLists>();
    NewBuilder("play");
  }
  // The builder holds raw pointers to scene nodes, so it goes before the base fixture is taken
  // down.
  void TearDown() override {
    builder.reset();
    RequestFixture::TearDown();
  }

  void NewBuilder(const std::string& type) {
    // Assigning the new builder alone would construct it while the old one still lives. Resetting
    // first keeps two builders from working on the same lists and container at once.
    builder.reset();
    CommentHelperService::Scene s;
    s.container = container;
    s.CommentsBlock = header;
    s.rootLine = [this](engine::Node& c) -> UserCommentController& {
      return comments_ui::BuildCommentLine(c, theme, false, false, nullptr);
    };
    s.answerLine = [this](engine::Node& c) -> UserCommentController& {
      return comments_ui::BuildCommentLine(c, theme, true, false, nullptr);
    };
    s.moreButton = [this](engine::Node& c) -> engine::Button& {
      return comments_ui::BuildMoreButton(c, theme);
    };
    // The 10 is the starting limit of roots; one press on the more button makes it 20. The two
    // callbacks only record, so a fetch does nothing until the test calls Merge itself.
    builder = std::make_unique<CommentHelperService>(
        lists, true, 10, 0, 0, s, type, [this](const std::string& id) { opened.push_back(id); },
        [this] { ++fetches; });
  }

  // Ids and flags go in as text. A parent of 0 makes a root, and an empty text is replaced by
  // "comment" plus the id, so Comment(3) reads "comment3".
  static Json Comment(int id, int parent = 0, std::string text = "", std::string user = "5") {
    if (text.empty()) text = "comment" + std::to_string(id);
    return Json{{"id", std::to_string(id)},
                {"parent_id", std::to_string(parent)},
                {"user_id", user},
                {"is_admin", "0"},
                {"user_fio", "Автор " + user},
                {"photo", ""},
                {"comment", text},
                {"date", "1700000000"}};
  }
  static Json Reply(std::vector<Json> comments) {
    Json list = Json::array();
    for (auto& c : comments) list.push_back(std::move(c));
    return Json{{"comments", std::move(list)}};
  }
  // Roots newest first: ids from..to descending.
  static std::vector<Json> Roots(int from, int to) {
    std::vector<Json> out;
    for (int id = from; id >= to; --id) out.push_back(Comment(id));
    return out;
  }
  void Merge(const Json& reply, const std::string& objectId = "1", bool myGallery = false) {
    builder->UpdateComments(reply, objectId, myGallery);
  }

  // The container as shown: "H" for the header, ids for lines, "More" for the more button.
  std::vector<std::string> Shown() const {
    std::vector<std::string> out;
    for (const auto& child : container->Children()) {
      // Nodes waiting for destruction are still among the children, so they are skipped together
      // with the hidden ones.
      if (child->IsDestroyPending() || !child->ActiveSelf()) continue;
      if (child.get() == header)
        out.push_back("H");
      else if (auto* line = child->GetComponent<UserCommentController>())
        out.push_back(line->commentId);
      else if (child->Name() == "MoreBtn")
        out.push_back("More");
    }
    return out;
  }
  // Returns null once a line has left the lists, even if its node is still in the container.
  UserCommentController* Line(const std::string& id) const {
    for (auto* l : lists->addedItems)
      if (l->commentId == id) return l;
    return nullptr;
  }
  void PressMore() {
    // A failed ASSERT leaves this helper, not the test that called it, but it does keep the next
    // line from using a null button.
    ASSERT_NE(builder->MoreButton(), nullptr);
    builder->MoreButton()->GetComponent<engine::Button>()->Press();
  }

  ui::Theme theme;
  UIController* hub = nullptr;
  engine::Node* container = nullptr;
  engine::Node* header = nullptr;
  std::shared_ptr<CommentLists> lists;
  std::unique_ptr<CommentHelperService> builder;
  std::vector<std::string> opened;
  int fetches = 0;
  int playRefreshes = 0;
  int otherRefreshes = 0;
};

}  // namespace lumora::test
