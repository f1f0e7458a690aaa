#pragma once
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/base_request.h"
#include "core/protocol/json.h"

namespace engine {
class Node;
class TextTarget;
}  // namespace engine

namespace lumora {
namespace ui {
struct Theme;
}  // namespace ui

class ImageLoader;
struct SubMenuButtonProps;

// One comment of a fetch reply, every value in its text form.
struct CommentRecord {
  std::string id;
  std::string parentId = "0";
  std::string userId;
  std::string isAdmin;
  std::string userFio;
  std::string photo;
  std::string comment;  // percent-encoded as received
  std::string date;     // Unix seconds as text
  bool banned = false;

  // nullopt (logged) for an item that is not an object or has no id.
  static std::optional<CommentRecord> FromJson(const Json& item);
};

// "dd.MM.yyyy HH:mm" in Moscow time for Unix seconds as text; "" when the text is no number.
std::string FormatCommentDate(const std::string& unixSeconds);

// One shown comment: its data, its actions menu and its own delete, block and complaint requests.
class UserCommentController : public BaseRequest {
 public:
  static constexpr size_t CountOfSign = 70;

  std::string commentId;
  std::string ParentId = "0";
  std::string playId;  // the commented object: play, profile owner or photo
  std::string userId;
  std::string commentType;
  bool isMyGallery = false;
  std::string fullComment;
  std::string TextMsg;  // the last complaint sent
  std::function<void(const std::string& userId)> onClick;

  // Set in the scene.
  engine::TextTarget* NameText = nullptr;
  engine::TextTarget* CommentText = nullptr;
  engine::TextTarget* DateText = nullptr;
  ImageLoader* Avatar = nullptr;
  engine::Node* ViewAllBtn = nullptr;
  engine::Node* AnswerBg = nullptr;
  engine::Node* AdminBg = nullptr;
  engine::Node* Body = nullptr;
  // Lines far outside this node's rect (the scroll view) stop drawing their body.
  engine::Node* Viewport = nullptr;
  // Fills a part that starts hidden (ViewAllBtn, AnswerBg, AdminBg) the first time it is shown:
  // most lines never show them.
  void (*buildPart)(UserCommentController& line, engine::Node& part) = nullptr;
  const ui::Theme* theme = nullptr;  // the look buildPart gives

  // Fills the line from a record of the reply (see the class comment of CommentHelperService).
  void UpdateCommentComponentData(const CommentRecord& record, const std::string& objectId,
                                  const std::string& type, bool myGallery,
                                  std::function<void(const std::string&)> openProfile);
  void SetData(const std::string& fio, const std::string& decodedText, const std::string& dateText,
               const std::string& photo);

  void OptionsClick();
  // The entries the actions menu offers, by the first rule that matches.
  virtual std::vector<std::string> MenuEntries() const;
  void ViewAll();
  void OnOpenProfile();

  void OnAnswerButtonClick();
  void OnEditButtonClick();
  void OnDeleteButtonClick();
  void OnComplaintButtonClick();
  void OnBlockingUserButtonClick();

  void DeleteComment();
  void BlockingUserRequest();
  void UnblockingUserRequest();
  void ComplaintComment();

  // The text shown in the line: the first 70 characters and "..." for a longer text.
  static std::string ShortText(const std::string& text, bool* cut = nullptr);

 protected:
  void ShowPart(engine::Node* part, bool show);
  void OnEnable() override;
  void Update() override;
  void Respond(const ServerRespond& respond);
  void RunMenuEntry(const std::string& entry);
  void Confirm(const std::string& title, const std::string& message, std::function<void()> onYes);
  void BanRequest(const char* ban);
};

// The line under a gallery photo: one menu for every comment.
class UserPhotoCommentController : public UserCommentController {
 public:
  std::vector<std::string> MenuEntries() const override;
};

}  // namespace lumora
