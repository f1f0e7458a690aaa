#pragma once
#include <functional>
#include <string>
#include <vector>

#include "core/base_request.h"
#include "engine/core/event.h"
#include "engine/core/routine.h"
#include "engine/ui/event_system.h"

namespace engine {
class Label;
class Node;
}  // namespace engine

namespace lumora {

// "dd.MM.yyyy HH:mm" of Unix seconds in the device's time zone ("" for a text that is no number).
std::string LocalShortDateTime(const std::string& unixSeconds);
// "dd.MM.yyyy" of Unix seconds in the device's time zone.
std::string LocalShortDate(double unixSeconds);
// The first `count` characters (code points) of UTF-8 text.
std::string FirstCharacters(const std::string& text, size_t count);
size_t CharacterCount(const std::string& text);
// A play comment link: the "id" and "comment_id" of a JSON map; nullopt (logged) for anything else.
std::optional<std::pair<std::string, std::string>> ParseCommentLink(const std::string& data);

// The messages of the last messages reply, shared by the page and its items.
class MessegesHolder {
 public:
  struct MessagesStruct {
    std::string id, sender_id, sender_fio, message, sent_time, available_reward, is_new, active_plays, data;
  };
  std::vector<MessagesStruct> messages;
  static MessagesStruct FromReply(const Json& item);
};

class MessageItem : public BaseRequest,
                    public engine::IPointerDownHandler,
                    public engine::IPointerUpHandler,
                    public engine::IPointerClickHandler {
 public:
  MessageItem();

  engine::Label* DateText = nullptr;
  engine::Label* SenderText = nullptr;
  engine::Label* Text = nullptr;
  engine::Node* SubContent = nullptr;  // the action panel
  size_t maxCharsShow = 200;
  double showSubContentTime = 0.3;
  engine::Event<> OnShowSubContent, OnShowSubContentDelayed, OnHideSubContent, OnHideSubContentDelayed;
  std::function<void(const std::string&)> MessageReadedOrRemoved;
  std::function<void(MessageItem&)> OnShowSubContentAction;
  std::function<void(const std::string& id, const std::string& name, const std::string& quote)> answer;
  std::function<void(const std::string& playId, const std::string& commentId)> openComment;

  MessegesHolder::MessagesStruct MessageData;
  bool isSubContentShowed = false;
  bool subContentCanBeHiden = false;
  bool isReaded = true;
  bool isPressed = false;
  std::function<void()> OnConmplete;

  static inline MessageItem* CurSubMenuOwner = nullptr;

  void SetData(const MessegesHolder::MessagesStruct& record);
  void OnPress(engine::Vec2 at);
  void OnRelease();
  void OnClick();
  void Answer();
  void BanUser();
  void RemoveMessage() { RemoveMessage({}); }
  void RemoveMessage(std::function<void()> onComplete);
  void MakeReadRequest(std::function<void()> onComplete);
  void MakeRead();
  void SubContentPressed() { subContentCanBeHiden = false; }
  void SubContentRelesed() { subContentCanBeHiden = true; }
  void ShowSubContent();
  void HideSubContent();
  std::string Quote() const;

  void OnPointerDown(engine::PointerEventData& e) override;
  void OnPointerUp(engine::PointerEventData& e) override;
  void OnPointerClick(engine::PointerEventData&) override {}

 protected:
  void OnEnable() override;
  void OnDestroy() override;
  void Update() override;

 private:
  void Respond(const ServerRespond& r);
  void Finish();
  std::string CutText() const;

  double pressTime_ = 0;
  engine::Vec2 pressAt_{};
  float pressY_ = 0;
};

// The messages addressed to the user: read, answer, block, remove; read all and remove the read.
class MessagesPage : public BaseRequest {
 public:
  static constexpr size_t maxMessagesOnScreen = 200;
  // A step of a sequence that hears nothing back in this time ends, so the page never freezes.
  double stepTimeout = 15;

  MessegesHolder* store = nullptr;
  engine::Node* Container = nullptr;
  engine::Node* Empty = nullptr;
  engine::Node* LoaderParent = nullptr;
  std::function<MessageItem&(engine::Node& container)> itemTemplate;
  std::function<engine::Node&(engine::Node& container)> olderTemplate;
  std::function<engine::Node&(engine::Node& parent)> loaderTemplate;
  std::function<void()> scrollToBottom;
  std::function<void()> openBlackList;
  engine::Event<std::string> OnMessageReadedOrRemoved;

  std::vector<MessageItem*> items;
  engine::Node* olderMarker = nullptr;
  double lastTimeUpdate = -1e9;
  bool sequenceInprogress = false;
  engine::Node* sequenceLoader = nullptr;

  void Fetch();
  void OptionsClick();
  void OnSubMenuClick(const std::string& id);
  void ReadAll();
  void RemoveAllReaded();
  void MessageReadedOrRemoved(const std::string& messId);
  void CheckIfLast(MessageItem& item);
  void InitMessages();

 protected:
  void OnEnable() override;

 private:
  engine::Routine ReadAllRoutine();
  engine::Routine RemoveReadRoutine();
  void BeginSequence(bool freezeLayout);
  void EndSequence();
  void SetLayoutOn(bool on);
  MessegesHolder ownStore_;
};

}  // namespace lumora
