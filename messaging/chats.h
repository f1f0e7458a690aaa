#pragma once
#include <functional>
#include <string>
#include <vector>

#include "core/base_request.h"
#include "engine/core/event.h"
#include "engine/ui/event_system.h"

namespace engine {
class Button;
class InputField;
class Label;
class Node;
}  // namespace engine

namespace lumora {

class ImageLoader;

// "dd.MM.yyyy HH:mm" of Unix seconds in Moscow time.
std::string MskShortDateTime(double unixSeconds);
// "HH:mm" of Unix seconds in the device's time zone.
std::string LocalShortTime(double unixSeconds);
// The last message as a chat line shows it: 30 characters and "..." when longer.
std::string ChatLineText(const std::string& message);

class ChatLineController : public engine::Component {
 public:
  static constexpr size_t CountOfSign = 30;
  std::string userId;
  ImageLoader* Avatar = nullptr;
  engine::Label* Name = nullptr;
  engine::Label* Message = nullptr;
  engine::Label* Date = nullptr;
  engine::Node* Unread = nullptr;
  engine::Node* AdminFrame = nullptr;
  std::function<void(const std::string&)> OnOpenChat;

  void SetData(const Json& chat);
  void Open() {
    if (OnOpenChat) OnOpenChat(userId);
  }
  void CheckVision(float halfHeight);

 private:
  std::string avatarUrl_;
  bool avatarShown_ = false;
};

class ChatListController : public BaseRequest {
 public:
  ChatListController();
  engine::Node* Container = nullptr;
  engine::Node* NoMessages = nullptr;
  std::function<ChatLineController&(engine::Node& container)> lineTemplate;
  engine::Event<std::string> OnOpenChatEvent;
  std::vector<ChatLineController*> lines;

  void Init();
  void ClearAll();
  void CheckVisibleContent();

 protected:
  void OnEnable() override;

 private:
  void InitContent(const Json& reply);
  float lastY_ = 1e9f;
};

// The send box under a chat.
class SendChatMessageController : public engine::Component {
 public:
  engine::InputField* Input = nullptr;
  engine::Button* SendBtn = nullptr;
  engine::Event<> OnShow, OnHide;
  std::function<void(const std::string&)> onSend;

  void Send();
  void CancelMessage();
  void ClearFields();
  void Show();
  void Hide();
};

// One message of a chat: long press for its menu; a message with a link opens that comment.
class MessageLineController : public BaseRequest,
                              public engine::IPointerDownHandler,
                              public engine::IPointerUpHandler,
                              public engine::IPointerClickHandler {
 public:
  MessageLineController();
  std::string senderId, messageId, data, TextMsg;
  double showSubContentTime = 0.3;
  engine::Label* MessageText = nullptr;
  engine::Label* TimeText = nullptr;
  engine::Button* LinkButton = nullptr;
  bool richText = true;
  bool isPressed = false;
  std::function<void(const std::string& playId, const std::string& commentId)> openComment;
  std::function<void()> onDeleted;

  void SetData(const std::string& sender, const std::string& id, const std::string& message,
               const std::string& sentTime);
  void SetData(const std::string& sender, const std::string& id, const std::string& message,
               const std::string& sentTime, const std::string& linkData);
  void CheckVision(float halfHeight);
  virtual void OptionsClick();
  std::vector<std::string> MenuEntries() const;
  void OnPress();
  void OnRelease() { isPressed = false; }
  void DeleteComment();
  void ComplaintComment();
  const std::string& ShownText() const { return shown_; }

  void OnPointerDown(engine::PointerEventData&) override { OnPress(); }
  void OnPointerUp(engine::PointerEventData&) override { OnRelease(); }
  void OnPointerClick(engine::PointerEventData&) override {}

 protected:
  void OnEnable() override;
  void Update() override;

 private:
  void Respond(const ServerRespond& r);
  double pressTime_ = 0;
  float pressY_ = 0;
  std::string shown_;
  bool visible_ = true;
};

// The day block of a chat: its date and the day's lines.
class ChatDateMessagesContainer : public engine::Component {
 public:
  engine::Label* DateText = nullptr;
  engine::Node* Container = nullptr;
  std::string date;
};

class UserChatController : public BaseRequest {
 public:
  static constexpr int kReloadCount = 10;
  UserChatController();

  std::string userId;
  int startMessage = 0;
  int limitMessages = 50;
  int totalCount = 0;
  bool isFirstLoading = true;
  std::vector<ChatDateMessagesContainer*> addedDates;
  std::vector<MessageLineController*> addedMessages;
  std::vector<std::string> addedMessagesId;
  engine::Node* buttonGO = nullptr;

  SendChatMessageController* sendBox = nullptr;
  engine::Node* MessagesContainer = nullptr;
  engine::Label* Title = nullptr;
  engine::Node* loader = nullptr;
  // Partner, link, own message; the day block; the more button.
  std::function<MessageLineController&(engine::Node& container, bool link, bool own)> lineTemplate;
  std::function<ChatDateMessagesContainer&(engine::Node& container)> dayTemplate;
  std::function<engine::Button&(engine::Node& container)> moreTemplate;
  // A day's lines go in chunks of kChunk: a chunk far off screen keeps its height and leaves
  // layout and drawing as a whole, so a long chat costs what is near the screen.
  static constexpr size_t kChunk = 25;
  std::function<engine::Node&(engine::Node& day)> chunkTemplate;
  engine::Event<std::string> OnOpenProfile;
  engine::Event<std::string> OnChatDeleted;
  float halfHeight = 640;

  void RequestInfo(const std::string& id);
  void GetMessages(int start, int count);
  void GetMessages(const std::string& start, const std::string& count);
  void DeleteMessage();
  void OnSend(const std::string& text);
  void ShowOptions();
  std::vector<std::string> MenuEntries() const;
  void OnOpenProfileClick(const std::string& id);
  void OnDeleteClick(const std::string& id);
  void ShowLoader();
  void HideLoader();
  void CheckVisibleContent();
  // Called as the list scrolls: re-checks once it moved far enough.
  void OnScrolled();
  void ClearAll();
  void More();

 protected:
  void OnEnable() override;

 private:
  void Respond(const ServerRespond& r);
  void InitContent(const Json& reply);
  engine::Node& ChunkFor(ChatDateMessagesContainer& day);
  void SetChunkShown(engine::Node& chunk, bool shown);
  float checkedAt_ = 0;
  std::vector<engine::Node*> chunks_;
};

}  // namespace lumora
