#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/protocol/json.h"
#include "engine/ui/ui_context.h"

namespace engine {
class Button;
class Node;
}  // namespace engine

namespace lumora {

class UserCommentController;

// What every page that shows an object's comments offers.
class IUpdateComments {
 public:
  virtual ~IUpdateComments() = default;
  // Hands a fetch reply to the page's tree builder.
  virtual void UpdateComments(const Json& reply) = 0;
  virtual void GetComments(int offset, int limit) = 0;
  virtual void OnOpenProfile(const std::string& userId) = 0;
};

// The lines a page shows and the ids of every line made since the last reset; the page walks
// and empties them too, so they are shared with it.
struct CommentLists {
  std::vector<UserCommentController*> addedItems;
  std::unordered_set<std::string> addedCommentsIds;
};

// Turns the flat comment list of a fetch reply into lines: root comments, each followed by its
// answers, paged by root comments in steps of ten. Lines persist across merges: known ids are
// refilled in place, new ones created, vanished ones destroyed.
class CommentHelperService {
 public:
  using LineTemplate = std::function<UserCommentController&(engine::Node& container)>;
  using ButtonTemplate = std::function<engine::Button&(engine::Node& container)>;

  struct Scene {
    engine::Node* container = nullptr;
    engine::Node* CommentsBlock = nullptr;  // the header row; roots written later go right under it
    LineTemplate rootLine;
    LineTemplate answerLine;
    ButtonTemplate moreButton;
    engine::Node* end = nullptr;  // kept after the lines and the more button
  };

  static constexpr int kPageStep = 10;

  CommentHelperService(std::shared_ptr<CommentLists> lists, bool isFirstLoading, int limit, int rootCount,
                       int32_t topestId, Scene scene, std::string commentType,
                       std::function<void(const std::string& userId)> openProfile,
                       std::function<void()> fetch);
  ~CommentHelperService();
  CommentHelperService(const CommentHelperService&) = delete;
  CommentHelperService& operator=(const CommentHelperService&) = delete;

  void UpdateComments(const Json& reply, const std::string& objectId, bool isMyGallery);
  // Back to the state of a new object: the next merge starts from scratch.
  void Reset();
  // The more button's action: ten roots more, fetched again.
  void ShowMore();

  struct Plan;  // one line of a merge

  bool IsFirstLoading() const { return isFirstLoading; }
  int Limit() const { return limit; }
  int RootCount() const { return rootCount; }
  int32_t TopestId() const { return topestId; }
  engine::Node* MoreButton() const { return buttonGO.Get(); }
  const std::shared_ptr<CommentLists>& Lists() const { return lists_; }
  const std::string& CommentType() const { return commentType_; }

 private:
  void ClearIfFirstLoading();
  void DestroyMoreButton();
  void AddBottomMoreButton(size_t seenCount);

  std::shared_ptr<CommentLists> lists_;
  bool isFirstLoading = true;
  int limit = kPageStep;
  int rootCount = 0;
  int32_t topestId = 0;
  engine::NodeRef buttonGO;
  Scene scene_;
  std::string commentType_;
  std::string objectId_;
  bool isMyGallery_ = false;
  std::function<void(const std::string&)> openProfile_;
  std::function<void()> fetch_;
  std::shared_ptr<char> alive_ = std::make_shared<char>();  // the more button's press checks it
};

}  // namespace lumora
