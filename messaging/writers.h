#pragma once
#include <functional>
#include <string>
#include <vector>

#include "core/base_request.h"
#include "engine/core/event.h"

namespace engine {
class Button;
class InputField;
class Label;
class Node;
}  // namespace engine

namespace lumora {

class PickerDataController;

// The message popup: writes one private message, the remembered quote appended to what is typed.
class SendMessagePopupController : public BaseRequest {
 public:
  static inline SendMessagePopupController* Instance = nullptr;

  std::string RecepientId;
  std::string reText;
  engine::Label* RecipientName = nullptr;
  engine::Label* QuoteText = nullptr;  // shows the quote under the input (sent once, after the text)
  engine::Node* QuoteBlock = nullptr;
  engine::InputField* Input = nullptr;
  engine::Button* SendBtn = nullptr;
  engine::Event<> OnShow, OnHide, OnSent;
  std::function<bool()> checkRegistration;  // true when the profile is complete

  void Init() { Instance = this; }
  void WriteMessage(const std::string& recepientId, const std::string& recipientName,
                    const std::string& _reText);
  void SetReText();
  void Send();
  void CancelMessage();
  void ClearFields();
  void Show();
  void Hide();

 protected:
  void OnEnable() override;
  void OnDestroy() override;
};

// The support form: a theme from its picker and a text, to the administration.
class SendMessageController : public BaseRequest {
 public:
  PickerDataController* ResonPicker = nullptr;
  engine::InputField* Input = nullptr;
  engine::Button* SendBtn = nullptr;
  std::function<bool()> checkRegistration;

  void Send();
  void ClearFields();
  // The picker's entries: its title first, then the themes.
  void SetThemes(const std::vector<std::pair<std::string, std::string>>& themes);

 protected:
  void OnEnable() override;
};

}  // namespace lumora
