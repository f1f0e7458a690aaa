#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <string>

#include "core/info_popup_data.h"
#include "ui/popup_base.h"

namespace engine {
class Node;
class TextTarget;
}  // namespace engine

namespace lumora {

// The app's one modal info popup. Requests made while it is open wait in PopupsOrder and are
// shown one after another, in request order.
class InfoPopup : public PopupBase {
 public:
  InfoPopup();
  ~InfoPopup() override;

  // The card: it follows its content up to the request's size (bodyDefSize for 0), then its text
  // scrolls. Sizes are given for a taller reference canvas: scaled by bodyScale, then capped.
  engine::Node* Body = nullptr;
  float bodyDefSize = 900;
  float bodyScale = 1;
  float bodyMaxHeight = 100000;
  engine::TextTarget* Title = nullptr;
  engine::TextTarget* InfoText = nullptr;
  engine::TextTarget* MainBtnTitle = nullptr;
  engine::TextTarget* SecondBtnTitle = nullptr;
  engine::Node* SecondBtn = nullptr;
  engine::Node* ContentImage = nullptr;

  // Process-wide.
  static inline bool isOpened = false;
  static inline std::deque<InfoPopupData> PopupsOrder;
  static inline InfoPopupData CurPopupData;

  using PopupBase::Show;
  static void Show(InfoPopupData data);
  static void Show(const InfoPopupData& data, std::function<void()> callbackRight,
                   std::function<void()> callbackLeft, bool twoButtons, bool forceCloseOnPressAnyBtns);
  static void Show(std::string title, std::string text);
  // Whether an info popup exists to show requests.
  static bool Available();

  void ShowPopup(const InfoPopupData& data);
  void ShowWithTwoButtons(const InfoPopupData& data);
  void PressMainBtn();
  void PressSecondBtn();
  // Closes the popup and shows the next waiting request.
  void Close() { Hide(); }
  void Hide() override;

 protected:
  void Awake() override;
  void OnDestroy() override;

 private:
  void Display(const InfoPopupData& data, bool twoButtons);
  void Press(bool main);
  static inline std::function<void(const InfoPopupData&)> showOneHook_, showTwoHook_;
  static inline uint64_t shownCount_ = 0;
};

struct MessagePopupData {
  std::string id;   // sender id
  std::string fio;  // sender name
  std::string infoText;
  float size = 0;
};

// Shows one received message; its answer button opens the composer with the message quoted.
class MessagePopup : public PopupBase {
 public:
  MessagePopup();
  ~MessagePopup() override;

  engine::Node* Body = nullptr;
  float bodyDefSize = 900;
  float bodyScale = 1;
  float bodyMaxHeight = 100000;
  engine::TextTarget* Tittle = nullptr;
  engine::TextTarget* InfoText = nullptr;
  MessagePopupData data;
  // Opens the message composer addressed to (id, fio) with the quoted text; set by the messages screen.
  static inline std::function<void(const std::string& id, const std::string& fio, const std::string& quote)>
      OpenComposer;

  using PopupBase::Show;
  // Process-wide; callback runs when the popup closes.
  static void Show(const MessagePopupData& data, std::function<void()> callback);
  void Display(const MessagePopupData& data, std::function<void()> callback);
  void Answer();
  void Hide() override;

  // The most the card grows to for a message: size, or 1200 + 100 per 50 characters, at most 2400.
  static float BodyHeight(const MessagePopupData& data);
  // Two line breaks, fio, " писал(a):", a line break and the text.
  static std::string QuoteText(const MessagePopupData& data);

 protected:
  void Awake() override;
  void OnDestroy() override;

 private:
  std::function<void()> callback_;
  static inline MessagePopup* instance_ = nullptr;
};

}  // namespace lumora
