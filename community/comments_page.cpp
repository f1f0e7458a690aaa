/*
 * Fetches the comments of one object and hands the replies to a tree builder that turns them into
 * lines. ShowObject sets the id and resets the builder; the request goes out through GetComments,
 * and Respond passes a usable reply on to UpdateComments. Enabling the page makes a new builder
 * from a copy of scene, so a change to scene reaches the builder at the next enable. Page and
 * builder share lists_, so the lines stay known when the builder is replaced.
 */
#include "community/comments_page.h"

#include <algorithm>

#include "community/add_comment_popup.h"
#include "community/user_comment_controller.h"
#include "core/decoder.h"
#include "core/server.h"
#include "engine/core/log.h"
#include "engine/core/node.h"
#include "engine/ui/text_target.h"
#include "engine/ui/ui_context.h"
#include "media/image_loader.h"

namespace lumora {

CommentsPageController::CommentsPageController(std::string type) : commentType(std::move(type)) {}

std::string CommentsPageController::HeaderTextFor(const std::string& userName) {
  return "<b>" + userName + "</b>, Ваш комментарий будет виден всем.";
}

void CommentsPageController::OnEnable() {
  BaseRequest::OnEnable();
  OnServerRespond = [this](const ServerRespond& r) { Respond(r); };
  // A new builder over the same lines each time the page is enabled.
  builder_ = std::make_unique<CommentHelperService>(
      lists_, true, CommentHelperService::kPageStep, 0, 0, scene, commentType,
      Guard([this](const std::string& userId) { OnOpenProfile(userId); }), Guard([this] { Fetch(); }));
  RefreshHeader();
  // Two cases need a fetch here: ShowObject ran while the page was off, or lines are still listed
  // and the new builder has yet to merge them. An object whose fetch brought no comments is not
  // fetched again on a later enable.
  if (!objectId.empty() && (fetchOnEnable_ || !lists_->addedItems.empty())) {
    fetchOnEnable_ = false;
    Fetch();
  }
}

void CommentsPageController::OnDestroy() {
  builder_.reset();
  BaseRequest::OnDestroy();
}

void CommentsPageController::RefreshHeader() {
  if (HeaderText) HeaderText->SetText(HeaderTextFor(Decoder::Encode(Server::UserName())));
  if (HeaderAvatar) HeaderAvatar->LoadImage(Server::UserPhoto(), false, true, false, false);
}

void CommentsPageController::UpdateComments(const Json& reply) {
  if (builder_) builder_->UpdateComments(reply, objectId, isMyGallery);
}

void CommentsPageController::GetComments(int offset, int limit) {
  if (objectId.empty()) {
    engine::Log("[LOG][COMMENTS] no object to fetch comments of");
    return;
  }
  // A play's request carries offset and limit; the other types send just type and id, so both
  // arguments have no effect there.
  if (commentType == "play") {
    SetRequestTypeAndResetData(RequestType::GET, OpCode::get_play_comments);
    AddData("play_id", objectId);
    AddData("offset", std::to_string(offset));
    AddData("limit", std::to_string(limit));
  } else {
    SetRequestTypeAndResetData(RequestType::GET, OpCode::get_comments);
    AddData("object", commentType);
    AddData("id", objectId);
  }
  MakeRequest();
}

void CommentsPageController::OnOpenProfile(const std::string& userId) { OnOpenProfileEvent(userId); }

void CommentsPageController::ShowObject(const std::string& id) {
  objectId = id;
  answerCommentId_.clear();
  if (builder_)
    builder_->Reset();
  else
    lists_->addedCommentsIds.clear();
  if (IsActiveAndEnabled()) {
    RefreshHeader();
    Fetch();
  } else {
    fetchOnEnable_ = true;
  }
}

void CommentsPageController::ShowObjectAtComment(const std::string& id, const std::string& commentId) {
  ShowObject(id);
  // Set after ShowObject, which clears the id left by an earlier call.
  answerCommentId_ = commentId;
}

void CommentsPageController::SendComment() {
  if (auto* popup = AddCommentPopupController::Instance)
    popup->WriteMessage(objectId, commentType, "0", "0", nullptr);
  else
    engine::Log("[LOG][COMMENTS] no write popup");
}

void CommentsPageController::HideComments() {
  for (auto* line : lists_->addedItems) line->GetNode().SetActive(false);
}

void CommentsPageController::ShowComments() {
  for (auto* line : lists_->addedItems) line->GetNode().SetActive(true);
}

void CommentsPageController::Respond(const ServerRespond& respond) {
  if (respond.opCode != OpCode::get_play_comments && respond.opCode != OpCode::get_comments) return;
  // An unusable reply leaves the lines as they are and keeps answerCommentId_, so the next good
  // reply can still scroll.
  if (!respond.data || !Find(*respond.data, "comments")) {
    engine::Log("[LOG][COMMENTS] a reply without \"comments\" ignored");
    return;
  }
  UpdateComments(*respond.data);
  if (!answerCommentId_.empty()) {
    // After the layout has placed the new lines.
    Invoke(
        [this] {
          std::string id = std::move(answerCommentId_);
          // A moved-from string has an unspecified value; clearing it makes sure later replies see
          // no pending scroll.
          answerCommentId_.clear();
          ScrollToComment(id);
        },
        0.1);
  }
}

void CommentsPageController::ScrollToComment(const std::string& commentId) {
  engine::Node* content = scene.container;
  if (!content) return;
  auto& items = lists_->addedItems;
  auto it = std::find_if(items.begin(), items.end(), [&](auto* l) { return l->commentId == commentId; });
  if (it == items.end()) {
    engine::Logf("[LOG][COMMENTS] comment {} is not shown", commentId);
    return;
  }
  engine::Rect line = engine::WorldRect((*it)->GetNode());
  engine::Rect top = engine::WorldRect(*content);
  const float local = line.y - top.y;
  float y = -(local + line.h / 2);
  if (ScrollView) {
    // The middle of the line at the middle of the view, within the content.
    engine::Rect view = engine::WorldRect(*ScrollView);
    y += view.h / 2;
    y = std::clamp(y, std::min(0.0f, view.h - top.h), 0.0f);
  }
  content->Rect().anchoredPosition.y = y;
  content->MarkLayoutDirty();
}

}  // namespace lumora
