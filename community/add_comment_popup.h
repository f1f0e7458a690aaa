#pragma once
#include <functional>
#include <string>

#include "core/base_request.h"
#include "engine/core/event.h"

namespace engine {
class Button;
class InputField;
class TextTarget;
}  // namespace engine

namespace lumora {

// The one popup that writes new comments, answers and edits for every kind of object.
class AddCommentPopupController : public BaseRequest {
 public:
  static inline AddCommentPopupController* Instance = nullptr;

  std::string playId;     // the commented object
  std::string commentId;  // the parent of a new comment or answer; the edited comment
  std::string lastAddedId;
  std::string commentType;
  bool isEdit = false;

  // Set in the scene.
  engine::TextTarget* Title = nullptr;
  engine::InputField* CommentMessage = nullptr;
  engine::Button* SendBtn = nullptr;
  engine::Event<> OnShowEvent, OnHideEvent;
  // Seconds of the hide animation; the popup deactivates itself when it ends.
  double hideDuration = 0.2;

  // Registers this popup as the one instance.
  void Init();

  void WriteMessage(const std::string& objectId, const std::string& type, const std::string& parentId,
                    const std::string& lastAdded, std::function<void()> updateComments);
  void EditMessage(const std::string& objectId, const std::string& type, const std::string& editedId,
                   const std::string& comment);
  void Show();
  void Hide();
  void CancelMessage();
  void Send();
  bool IsShown() const;

 protected:
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  void Respond(const ServerRespond& respond);
  std::string Text() const;
  engine::ScopedConnection sendConn_;
  engine::TaskId hideTask_ = 0;
  OpCode sentOp_ = OpCode::none;
};

}  // namespace lumora
