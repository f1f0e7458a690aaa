#pragma once
#include <memory>
#include <string>

#include "community/comment_helper_service.h"
#include "core/base_request.h"
#include "core/object_comments.h"
#include "engine/core/event.h"

namespace engine {
class Node;
class TextTarget;
}  // namespace engine

namespace lumora {

class ImageLoader;

// The comment list of one object on a page: fetches it, merges it through its tree builder and
// opens the write popup. The comment type ("play", "user", "user_photo") picks the operations.
class CommentsPageController : public BaseRequest, public IUpdateComments, public ObjectComments {
 public:
  explicit CommentsPageController(std::string commentType = "play");

  const std::string commentType;
  std::string objectId;
  bool isMyGallery = false;

  // Set in the scene.
  CommentHelperService::Scene scene;
  engine::TextTarget* HeaderText = nullptr;  // beside the viewer's avatar in the header block
  ImageLoader* HeaderAvatar = nullptr;
  engine::Node* ScrollView = nullptr;  // the view that moves scene.container
  engine::Event<std::string> OnOpenProfileEvent;

  // IUpdateComments
  void UpdateComments(const Json& reply) override;
  void GetComments(int offset, int limit) override;
  void OnOpenProfile(const std::string& userId) override;

  // Starts on an object: the builder forgets the previous one and the comments are fetched
  // (now, or when the page is next enabled).
  void ShowObject(const std::string& id) override;
  // The same, then brings the line of commentId into view once the comments are shown.
  void ShowObjectAtComment(const std::string& id, const std::string& commentId) override;
  void SendComment() override;
  void HideComments() override;
  void ShowComments() override;
  void SetMyGallery(bool mine) override { isMyGallery = mine; }
  void ScrollToComment(const std::string& commentId);

  CommentHelperService* Builder() const { return builder_.get(); }
  const std::shared_ptr<CommentLists>& Lists() const { return lists_; }
  const std::string& AnswerCommentId() const { return answerCommentId_; }
  // "<b>" + name + "</b>, Ваш комментарий будет виден всем."
  static std::string HeaderTextFor(const std::string& userName);

 protected:
  void OnEnable() override;
  void OnDestroy() override;

 private:
  void Respond(const ServerRespond& respond);
  void RefreshHeader();
  void Fetch() { GetComments(0, 1000); }

  std::shared_ptr<CommentLists> lists_ = std::make_shared<CommentLists>();
  std::unique_ptr<CommentHelperService> builder_;
  std::string answerCommentId_;
  bool fetchOnEnable_ = false;
};

}  // namespace lumora
