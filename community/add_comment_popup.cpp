/*
 * Fills one popup for a new comment, an answer or an edit, and sends its text to the server.
 * WriteMessage or EditMessage first stores the target ids, the type and isEdit, from which Send
 * picks the operation and its fields. A matching answer clears the text, has UIController refresh
 * the comments and hides the popup, whose node stays active until the hide delay has passed.
 */
#include "community/add_comment_popup.h"

#include "engine/core/log.h"
#include "engine/core/node.h"
#include "engine/ui/input_field.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text_target.h"
#include "services/localization_model.h"
#include "ui/ui_controller.h"

namespace lumora {

void AddCommentPopupController::Init() { Instance = this; }

void AddCommentPopupController::OnEnable() {
  BaseRequest::OnEnable();
  OnServerRespond = [this](const ServerRespond& r) { Respond(r); };
  if (SendBtn) sendConn_ = engine::ScopedConnection(SendBtn->onClick.Connect([this] { Send(); }));
}

void AddCommentPopupController::OnDisable() {
  sendConn_ = {};
  BaseRequest::OnDisable();
}

void AddCommentPopupController::OnDestroy() {
  if (Instance == this) Instance = nullptr;
  BaseRequest::OnDestroy();
}

// The last callback is not used; the refresh after sending goes through UIController in Respond.
void AddCommentPopupController::WriteMessage(const std::string& objectId, const std::string& type,
                                             const std::string& parentId, const std::string& lastAdded,
                                             std::function<void()>) {
  if (Title) Title->SetText("Оставьте комментарий");
  isEdit = false;
  playId = objectId;
  commentType = type;
  commentId = parentId;
  lastAddedId = lastAdded;
  Show();
}

void AddCommentPopupController::EditMessage(const std::string& objectId, const std::string& type,
                                            const std::string& editedId, const std::string& comment) {
  if (Title) Title->SetText("Редактирование сообщения");
  isEdit = true;
  playId = objectId;
  commentType = type;
  commentId = editedId;
  if (CommentMessage) CommentMessage->SetText(comment);
  Show();
}

bool AddCommentPopupController::IsShown() const { return GetNode().ActiveInHierarchy() && hideTask_ == 0; }

void AddCommentPopupController::Show() {
  // Without the cancel, a popup reopened within the delay would be switched off by the pending
  // task.
  if (hideTask_) {
    CancelInvokes();
    hideTask_ = 0;
  }
  GetNode().SetActive(true);
  if (SendBtn) SendBtn->SetInteractable(true);
  OnShowEvent();
}

void AddCommentPopupController::Hide() {
  auto life = Life();
  OnHideEvent();
  // A hide listener may have destroyed this popup, so life is tested before any member is touched;
  // a hide already under way is not scheduled twice.
  if (life.expired() || !GetNode().ActiveInHierarchy() || hideTask_) return;
  if (hideDuration <= 0) {
    GetNode().SetActive(false);
    return;
  }
  hideTask_ = Invoke(
      [this] {
        hideTask_ = 0;
        GetNode().SetActive(false);
      },
      hideDuration);
}

void AddCommentPopupController::CancelMessage() {
  if (CommentMessage) CommentMessage->SetText("");
  Hide();
}

std::string AddCommentPopupController::Text() const {
  return CommentMessage ? CommentMessage->GetText() : std::string();
}

void AddCommentPopupController::Send() {
  const std::string text = Text();
  // Text of blanks alone, such as two spaces and a line break, counts as empty; nothing is sent
  // and the popup stays open.
  if (text.find_first_not_of(" \t\r\n") == std::string::npos) {
    ShowErrorPopup(LocalizationModel::GetTextVariantById("Не добавлен текст"), {});
    return;
  }
  const bool play = commentType == "play";
  const bool other = commentType == "user" || commentType == "user_photo";
  if (!play && !other) {
    engine::Logf("[LOG][COMMENTS] nothing is sent for the comment type \"{}\"", commentType);
    return;
  }
  if (SendBtn) SendBtn->SetInteractable(false);
  // The key "id" changes its meaning: for the non-play types it carries the edited comment in an
  // edit but the commented object in a new comment. For plays, "comment_id" is the edited comment
  // or the parent.
  if (play && isEdit) {
    SetRequestTypeAndResetData(RequestType::POST, OpCode::edit_comment);
    AddData("comment_id", commentId);
    AddData("comment", text);
    AddData("play_id", playId);
  } else if (play) {
    SetRequestTypeAndResetData(RequestType::POST, OpCode::add_comment);
    AddData("play_id", playId);
    AddData("comment_id", commentId);
    AddData("comment", text);
    AddData("last_added_id", lastAddedId);
  } else if (isEdit) {
    SetRequestTypeAndResetData(RequestType::POST, OpCode::comment_edit);
    AddData("id", commentId);
    AddData("comment", text);
  } else {
    SetRequestTypeAndResetData(RequestType::POST, OpCode::comment_add);
    AddData("object", commentType);
    AddData("id", playId);
    AddData("comment_id", commentId);
    AddData("comment", text);
  }
  sentOp_ = opCode;
  MakeRequest();
}

void AddCommentPopupController::Respond(const ServerRespond& respond) {
  // Answers to any operation but the last one sent leave the popup and its text alone.
  if (respond.opCode != sentOp_) return;
  if (CommentMessage) CommentMessage->SetText("");
  // The refresh may destroy this popup, and Hide must not run on it then.
  auto life = Life();
  if (UIController::instance) UIController::instance->UpdateNewComments(commentType);
  if (life.expired()) return;
  Hide();
}

}  // namespace lumora
