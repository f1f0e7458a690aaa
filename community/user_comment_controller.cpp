/*
 * Turns a comment record from a server reply into a visible line and runs the actions its menu
 * offers. UpdateCommentComponentData stores the record's ids on the component and fills the texts,
 * picture and optional parts; menu rules, popups and requests later read those stored fields, so
 * they act on the record filled last. Deleting, complaining and blocking from the menu pass
 * through a confirmation popup before a request is built. The replies come back to one handler
 * that picks the outcome by op code, and a per-frame update hides the bodies of lines far from the
 * viewport.
 */
#include "community/user_comment_controller.h"

#include <fmt/format.h>

#include <cmath>

#include "community/add_comment_popup.h"
#include "core/decoder.h"
#include "core/server.h"
#include "core/shell.h"
#include "core/timestamp.h"
#include "engine/core/log.h"
#include "engine/core/node.h"
#include "engine/ui/layout.h"
#include "engine/ui/text_target.h"
#include "engine/ui/ui_context.h"
#include "media/image_loader.h"
#include "services/localization_model.h"
#include "ui/menus.h"
#include "ui/ui_controller.h"

namespace lumora {

namespace {

// Each string is both the localization id of a button caption and the key RunMenuEntry compares,
// so an entry added here needs a branch there too.
constexpr const char* kAnswer = "Ответить";
constexpr const char* kEdit = "Редактировать";
constexpr const char* kDelete = "Удалить";
constexpr const char* kComplain = "Пожаловаться";
constexpr const char* kBlock = "Заблокировать";
constexpr const char* kEditPhoto = "Редактировать комментарий";
constexpr const char* kDeletePhoto = "Удалить комментарий";

// Start of each UTF-8 code point; a stray continuation byte counts as a character of its own.
size_t CutAfterCharacters(const std::string& text, size_t count) {
  size_t i = 0, n = 0;
  while (i < text.size() && n < count) {
    // Takes the lead byte, then skips its continuation bytes (10xxxxxx). For "Я1" and a count of 1
    // the two bytes of "Я" pass as one character and the result is 2.
    ++i;
    while (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) ++i;
    ++n;
  }
  // npos means the text has fewer characters than asked for; with exactly that many the result is
  // text.size(), so callers have to tell both cases from a real cut.
  return n < count ? std::string::npos : i;
}

}  // namespace

std::optional<CommentRecord> CommentRecord::FromJson(const Json& item) {
  if (!item.is_object()) {
    engine::Log("[LOG][COMMENTS] a comment that is not an object skipped");
    return std::nullopt;
  }
  CommentRecord r;
  auto id = TextFormAt(item, "id");
  if (!id || id->empty()) {
    engine::Log("[LOG][COMMENTS] a comment without an id skipped");
    return std::nullopt;
  }
  r.id = std::move(*id);
  // Apart from the id, a missing field does not reject the comment: it becomes an empty string.
  auto text = [&](std::string_view key) { return TextFormAt(item, key).value_or(std::string()); };
  r.parentId = TextFormAt(item, "parent_id").value_or("0");
  // Later code tests for a root comment only by comparing with "0", so an empty parent is brought
  // to the same form.
  if (r.parentId.empty()) r.parentId = "0";
  r.userId = text("user_id");
  r.isAdmin = text("is_admin");
  r.userFio = text("user_fio");
  r.photo = text("photo");
  r.comment = text("comment");
  r.date = text("date");
  // Only a JSON true sets the flag; a number or a string leaves it false.
  if (const Json* banned = Find(item, "banned")) r.banned = banned->is_boolean() && banned->get<bool>();
  return r;
}

std::string FormatCommentDate(const std::string& unixSeconds) {
  if (unixSeconds.empty()) return {};
  char* end = nullptr;
  double seconds = std::strtod(unixSeconds.c_str(), &end);
  // Rejects text without a leading number, text with anything after it such as "12x", and "inf",
  // "nan" or values too large for a double.
  if (end == unixSeconds.c_str() || *end != '\0' || !std::isfinite(seconds)) return {};
  // Far outside any real date the civil conversion means nothing.
  if (std::fabs(seconds) > 1e11) return {};
  DateTime t = Timestamp::ConvertFromUnixTimestampToMskTime(seconds);
  // "0" gives "01.01.1970 03:00", since Moscow is three hours ahead of UTC.
  return fmt::format("{:02}.{:02}.{:04} {:02}:{:02}", t.Day(), t.Month(), t.Year(), t.Hour(), t.Minute());
}

std::string UserCommentController::ShortText(const std::string& text, bool* cut) {
  size_t end = CutAfterCharacters(text, CountOfSign);
  // A text of exactly 70 characters ends at text.size() and is shown whole; a 71st character makes
  // it 70 characters plus the dots.
  bool longer = end != std::string::npos && end < text.size();
  if (cut) *cut = longer;
  return longer ? text.substr(0, end) + "..." : text;
}

void UserCommentController::OnEnable() {
  BaseRequest::OnEnable();
  // BaseRequest::OnDisable drops this handler, so it has to be set on each enable; otherwise a
  // line shown again would send requests and ignore the replies.
  OnServerRespond = [this](const ServerRespond& r) { Respond(r); };
}

void UserCommentController::UpdateCommentComponentData(const CommentRecord& record,
                                                       const std::string& objectId, const std::string& type,
                                                       bool myGallery,
                                                       std::function<void(const std::string&)> openProfile) {
  std::string decoded = Decoder::Encode(record.comment);
  // Must compare before commentId is overwritten below; a refill with the same id keeps the node's
  // name.
  if (commentId != record.id) GetNode().SetName("Comment" + record.id);
  commentId = record.id;
  playId = objectId;
  ParentId = record.parentId;
  userId = record.userId;
  commentType = type;
  isMyGallery = myGallery;
  SetData(record.userFio, decoded, FormatCommentDate(record.date), record.photo);
  const bool admin = record.isAdmin == "1";
  // Marks an answer to another comment. An administrator's answer gets only the administrator
  // mark, so the two parts are never shown together.
  ShowPart(AnswerBg, !admin && ParentId != "0");
  ShowPart(AdminBg, admin);
  onClick = std::move(openProfile);
}

void UserCommentController::SetData(const std::string& fio, const std::string& decodedText,
                                    const std::string& dateText, const std::string& photo) {
  // Each text is compared before it is set, so a refill with unchanged data leaves the text
  // targets alone.
  if (NameText && NameText->GetText() != fio) NameText->SetText(fio);
  bool cut = false;
  std::string shown = ShortText(decodedText, &cut);
  if (CommentText && CommentText->GetText() != shown) CommentText->SetText(std::move(shown));
  ShowPart(ViewAllBtn, cut);
  // Keeps the uncut text for the full view, the edit popup and the complaint, since the label may
  // hold only its beginning.
  fullComment = decodedText;
  if (DateText && !dateText.empty() && DateText->GetText() != dateText) DateText->SetText(dateText);
  // A refill keeps a picture that is already shown rather than fetching it again.
  if (Avatar && !(Avatar->CurUrl() == photo && !Avatar->Shown().Empty()))
    Avatar->LoadImage(photo, false, true, false, false);
}

void UserCommentController::ShowPart(engine::Node* part, bool show) {
  if (!part) return;
  // A part without components counts as not built yet, so buildPart has to add at least one
  // component or it would run again at the next show.
  if (show && buildPart && part->Components().empty()) buildPart(*this, *part);
  part->SetActive(show);
}

std::vector<std::string> UserCommentController::MenuEntries() const {
  const std::string viewer = Server::UserId();
  // Comes first so that viewers get the edit entry for their own comments even on their own page
  // or photo. The empty check keeps a comment without an author id from matching a viewer whose id
  // is empty.
  if (!userId.empty() && userId == viewer) return {kAnswer, kEdit, kDelete};
  // For type "user" playId is the profile owner, so this is an owner reading comments by others:
  // deleting is offered as well as blocking.
  if (commentType == "user" && !playId.empty() && playId == viewer)
    return {kAnswer, kDelete, kComplain, kBlock};
  // The owner of a photo may delete a comment under it, but this menu offers no blocking.
  if (commentType == "user_photo" && isMyGallery) return {kAnswer, kDelete, kComplain};
  return {kAnswer, kComplain, kBlock};
}

// Everyone may answer; only the author edits, and the author or the photo's owner deletes, as
// the back end allows.
std::vector<std::string> UserPhotoCommentController::MenuEntries() const {
  const std::string viewer = Server::UserId();
  if (!userId.empty() && userId == viewer) return {kAnswer, kEditPhoto, kDeletePhoto};
  if (isMyGallery) return {kAnswer, kDeletePhoto};
  return {kAnswer};
}

void UserCommentController::OptionsClick() {
  std::vector<SubMenuButtonProps> props;
  for (const auto& entry : MenuEntries()) {
    // The caption is translated but the callback keeps the untranslated entry, so RunMenuEntry
    // matches in any language. Guard ties the click to this line's life, because the menu can
    // outlive it.
    props.push_back({"0", LocalizationModel::GetTextVariantById(entry),
                     Guard([this, entry](const std::string&) { RunMenuEntry(entry); })});
  }
  SubMenuController::ShowMenu(std::move(props));
}

void UserCommentController::RunMenuEntry(const std::string& entry) {
  if (entry == kAnswer)
    OnAnswerButtonClick();
  else if (entry == kEdit || entry == kEditPhoto)
    OnEditButtonClick();
  else if (entry == kDelete || entry == kDeletePhoto)
    OnDeleteButtonClick();
  else if (entry == kComplain)
    OnComplaintButtonClick();
  else if (entry == kBlock)
    OnBlockingUserButtonClick();
}

void UserCommentController::ViewAll() {
  if (auto* shell = Shell::Instance())
    shell->ShowInfoPopup(InfoPopupData(NameText ? NameText->GetText() : std::string(), fullComment, 0, "OK",
                                       "Отмена", "", {}, {}, false, true));
}

void UserCommentController::OnOpenProfile() {
  if (onClick) onClick(userId);
}

void UserCommentController::OnAnswerButtonClick() {
  // One nesting level: an answer to an answer goes to the root it stands under.
  const std::string target = ParentId != "0" ? ParentId : commentId;
  if (auto* popup = AddCommentPopupController::Instance)
    popup->WriteMessage(playId, commentType, target, "", nullptr);
  else
    engine::Log("[LOG][COMMENTS] no write popup to answer with");
}

void UserCommentController::OnEditButtonClick() {
  if (auto* popup = AddCommentPopupController::Instance)
    popup->EditMessage(playId, commentType, commentId, fullComment);
  else
    engine::Log("[LOG][COMMENTS] no write popup to edit with");
}

void UserCommentController::Confirm(const std::string& title, const std::string& message,
                                    std::function<void()> onYes) {
  auto* shell = Shell::Instance();
  // Without a shell nobody can be asked, so the action is not carried out.
  if (!shell) return;
  shell->ShowInfoPopup(
      InfoPopupData(title, message, 0, "Да", "Отменить", "", Guard(std::move(onYes)), {}, true, true));
}

void UserCommentController::OnDeleteButtonClick() {
  Confirm("Удаление комментария", "Удалить комментарий?", [this] { DeleteComment(); });
}

void UserCommentController::OnComplaintButtonClick() {
  Confirm("Жалоба на комментарий", "Вы уверены, что хотите отправить жалобу?",
          [this] { ComplaintComment(); });
}

void UserCommentController::OnBlockingUserButtonClick() {
  Confirm("Блокировка пользователя", "Вы уверены, что хотите заблокировать пользователя?",
          [this] { BlockingUserRequest(); });
}

void UserCommentController::DeleteComment() {
  // Comments on a play have their own op code and need the play id too; other types are addressed
  // by the comment id alone.
  if (commentType == "play") {
    SetRequestTypeAndResetData(RequestType::POST, OpCode::delete_comment);
    AddData("play_id", playId);
    AddData("comment_id", commentId);
  } else {
    SetRequestTypeAndResetData(RequestType::POST, OpCode::comment_delete);
    AddData("id", commentId);
  }
  MakeRequest();
}

// Blocking and unblocking share one op code and differ only in the flag, so Respond treats both
// replies alike.
void UserCommentController::BanRequest(const char* ban) {
  SetRequestTypeAndResetData(RequestType::POST, OpCode::ban_user);
  AddData("user_id", userId);
  AddData("ban", ban);
  MakeRequest();
}

void UserCommentController::BlockingUserRequest() { BanRequest("1"); }
void UserCommentController::UnblockingUserRequest() { BanRequest("0"); }

void UserCommentController::ComplaintComment() {
  // The complaint travels as an ordinary message, so its details have to be in the text itself:
  // type "play", object 12 and author 7 give "Жалоба на сообщение play Id: 12 userId: 7 comment:"
  // and the uncut comment.
  TextMsg = "Жалоба на сообщение " + commentType + " Id: " + playId + " userId: " + userId +
            " comment:" + fullComment;
  SetRequestTypeAndResetData(RequestType::POST, OpCode::send_message);
  AddData("receiver_user_id", "0");
  AddData("theme_id", "3");
  AddData("message", TextMsg);
  MakeRequest();
}

void UserCommentController::Respond(const ServerRespond& respond) {
  // Copies the type, so the refresh does not read a member of a line that the call itself may
  // destroy.
  auto refresh = [type = commentType] {
    if (UIController::instance) UIController::instance->UpdateNewComments(type);
  };
  switch (respond.opCode) {
    case OpCode::send_message:
      ShowInfoPopup(
          LocalizationModel::GetTextVariantById("Спасибо!"),
          LocalizationModel::GetTextVariantById(
              "Мы рассмотрим этот отчет в течение 24 часов, и если сообщение будет признано неуместным, "
              "оно будет удалено в течение этого срока. Мы также предпримем действия против его автора"),
          {});
      break;
    case OpCode::ban_user:
      refresh();
      break;
    case OpCode::delete_comment:
    case OpCode::comment_delete:
      ShowInfoPopup("Спасибо!", "Сообщение удалено!", {});
      // The refresh may destroy this line: nothing of it is touched afterwards.
      refresh();
      break;
    case OpCode::comment_edit:
      engine::Log("[LOG][COMMENTS] comment_edit answered");
      break;
    default:
      break;
  }
}

void UserCommentController::Update() {
  // Without a body or a viewport the line is left as it is and never hidden.
  if (!Body || !Viewport) return;
  // Like the product's ±7 world units: a margin of one view height above and below.
  engine::Rect view = engine::WorldRect(*Viewport);
  engine::Rect line = engine::WorldRect(GetNode());
  // With a view at y 0 and height 100, a line stays while its bottom is above -100 and its top
  // below 200: a line starting at 150 is kept, one at 210 is hidden.
  const bool near = line.y + line.h > view.y - view.h && line.y < view.y + 2 * view.h;
  // The layout is touched only when the line crosses the margin, not on each frame.
  if (Body->ActiveSelf() == near) return;
  // The line's height comes from its body: a hidden body keeps the height it had, so the lines
  // below do not move.
  auto* element = GetNode().GetComponent<engine::LayoutElement>();
  if (!element) element = &GetNode().AddComponent<engine::LayoutElement>();
  // The height was measured while the body was still active and must be fixed before the body is
  // hidden; -1 drops the fixed height again.
  element->SetPreferredHeight(near ? -1 : line.h);
  Body->SetActive(near);
}

}  // namespace lumora
