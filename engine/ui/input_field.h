#pragma once
#include <string>
#include <string_view>

#include "engine/render/input.h"
#include "engine/ui/label.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text_target.h"
#include "engine/ui/ui_context.h"

namespace engine {

// Text entry. A click focuses it (the event system then sends it typed text and editing keys);
// it shows its text in a Label (bullets in password mode) and a placeholder while empty.
// Positions (caret, limit) count code points; the caret, backspace and delete move by whole
// characters (grapheme clusters: emoji sequences with joiners, skin tones, keycaps and flags
// included). A single line scrolls sideways to keep the caret in view, a multi-line field up
// and down.
class InputField : public Selectable, public IPointerClickHandler, public IOverlayDrawer, public TextTarget {
 public:
  // Digits: 0-9 only, whatever else is typed or pasted is dropped (a phone number after its
  // dialling code, a confirmation code).
  enum class ContentType { Standard, Password, IntegerNumber, DecimalNumber, Phone, Email, Digits };
  enum class LineType { SingleLine, MultiLineSubmit, MultiLineNewline };

  Event<const std::string&> onValueChanged;
  Event<const std::string&> onEndEdit;  // focus lost or submitted
  Event<const std::string&> onSubmit;   // Enter on a single-line field

  const std::string& GetText() const override { return text_; }
  // Cut to the character limit (and to the content type's characters); raises onValueChanged.
  void SetText(std::string text) override;
  void SetTextWithoutNotify(std::string text);

  Label* TextComponent() const;
  void SetTextComponent(Label* label);
  // Shown while the text is empty (any node: usually a grey label).
  Node* Placeholder() const { return placeholder_.Get(); }
  void SetPlaceholder(Node* node);

  ContentType GetContentType() const { return contentType_; }
  void SetContentType(ContentType t);
  LineType GetLineType() const { return lineType_; }
  void SetLineType(LineType t);
  // Code points; 0: no limit.
  size_t CharacterLimit() const { return characterLimit_; }
  void SetCharacterLimit(size_t n);
  bool ReadOnly() const { return readOnly_; }
  void SetReadOnly(bool v) { readOnly_ = v; }
  // Shown for each character in password mode.
  static constexpr std::string_view kBullet = "\u2022";

  bool IsFocused() const { return focused_; }
  void ActivateInputField();    // takes the focus
  void DeactivateInputField();  // gives it up (onEndEdit)

  // Caret in code points from the start (0..length).
  size_t CaretPosition() const { return caret_; }
  void SetCaretPosition(size_t pos);
  // What the label shows (bullets in password mode).
  std::string DisplayText() const;
  // How far a multi-line text is scrolled up, in pixels (0: its first line at the top).
  float ScrollOffset() const { return scrollY_; }

  // Editing, as the event system calls it.
  void ProcessText(std::string_view utf8);
  void ProcessKey(Key key);

  void OnPointerClick(PointerEventData& e) override;
  void DrawOverlay(Renderer& r, const Rect& rect, float opacity) override;

  // Caret look.
  void SetCaretColor(Color c) { caretColor_ = c; }
  static constexpr double kCaretBlinkSeconds = 0.5;

 protected:
  void Update() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  friend class EventSystem;
  void Focus(bool on);  // from the event system
  void Insert(std::string_view utf8);
  void Backspace();
  void DeleteForward();
  void Submit();
  bool Accepts(char32_t cp, size_t atCodePoint) const;
  std::string Filter(std::string_view utf8, size_t startCount, size_t atCodePoint, bool decimalSeen) const;
  void Changed(bool notify);
  void Refresh();
  void FollowCaret();
  size_t ByteOffset(size_t codePoint) const;
  size_t Length() const { return length_; }

  std::string text_;
  size_t length_ = 0;  // code points
  size_t caret_ = 0;
  Label* label_ = nullptr;
  std::weak_ptr<void> labelLife_;
  NodeRef placeholder_;
  size_t drawStart_ = 0;  // first code point shown (single line)
  size_t drawEnd_ = 0;
  float scrollY_ = 0;  // multi-line
  ContentType contentType_ = ContentType::Standard;
  LineType lineType_ = LineType::SingleLine;
  size_t characterLimit_ = 0;
  bool readOnly_ = false;
  bool focused_ = false;
  double focusTime_ = 0;
  Color caretColor_{30, 30, 30, 255};
};

}  // namespace engine
