#include "engine/ui/input_field.h"

#include <cmath>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/node.h"
#include "engine/render/utf8.h"
#include "engine/ui/event_system.h"
#include "engine/ui/ui_context.h"

namespace engine {
namespace {

// Code points that belong to the character before them.
bool Extends(char32_t c) {
  return c == 0x200D || c == 0xFE0F || c == 0xFE0E || (c >= 0x1F3FB && c <= 0x1F3FF) ||
         (c >= 0x0300 && c <= 0x036F) || c == 0x20E3 || (c >= 0xE0020 && c <= 0xE007F);
}
bool RegionalIndicator(char32_t c) { return c >= 0x1F1E6 && c <= 0x1F1FF; }

std::vector<char32_t> Decode(std::string_view s) {
  std::vector<char32_t> out;
  out.reserve(s.size());
  for (size_t pos = 0; pos < s.size();) out.push_back(DecodeUtf8(s, pos));
  return out;
}

// Start of the character that ends just before `end` (code point indexes).
size_t ClusterStart(const std::vector<char32_t>& cps, size_t end) {
  if (end == 0) return 0;
  size_t k = end - 1;
  for (;;) {
    while (k > 0 && Extends(cps[k])) --k;
    if (k >= 2 && cps[k - 1] == 0x200D) {  // joined to the emoji before it
      k -= 2;
      continue;
    }
    break;
  }
  if (RegionalIndicator(cps[k])) {
    size_t run = 0;
    for (size_t j = k + 1; j-- > 0 && RegionalIndicator(cps[j]);) ++run;
    if (run % 2 == 0) --k;  // second half of a flag
  }
  return k;
}

size_t ClusterEnd(const std::vector<char32_t>& cps, size_t start) {
  if (start >= cps.size()) return cps.size();
  size_t j = start + 1;
  if (RegionalIndicator(cps[start]) && j < cps.size() && RegionalIndicator(cps[j])) ++j;
  while (j < cps.size() && (Extends(cps[j]) || cps[j - 1] == 0x200D)) ++j;
  return j;
}

float AdvanceOf(char32_t cp, const TextStyle& st) {
  TextMeasurer& m = UiTextMeasurer();
  const int face = m.FaceFor(cp, st.bold);
  if (face == TextMeasurer::kDropGlyph) return 0;
  return m.Advance(cp, face, st.fontSize, st.bold);
}

}  // namespace

Label* InputField::TextComponent() const { return labelLife_.expired() ? nullptr : label_; }

void InputField::SetTextComponent(Label* label) {
  label_ = label;
  labelLife_ = label ? label->Life() : std::weak_ptr<void>();
  if (label) label->SetRichText(false);
  Refresh();
}

void InputField::SetPlaceholder(Node* node) {
  placeholder_ = NodeRef(node);
  Refresh();
}

void InputField::SetContentType(ContentType t) {
  if (t == contentType_) return;
  contentType_ = t;
  SetText(text_);
  Refresh();
}

void InputField::SetCharacterLimit(size_t n) {
  characterLimit_ = n;
  if (n > 0 && length_ > n) SetText(text_);
}

bool InputField::Accepts(char32_t cp, size_t at) const {
  if (cp == '\n') return lineType_ == LineType::MultiLineNewline;
  if (cp < 0x20 || cp == 0x7F) return false;
  switch (contentType_) {
    case ContentType::IntegerNumber:
      return (cp >= '0' && cp <= '9') || (cp == '-' && at == 0);
    case ContentType::DecimalNumber:
      return (cp >= '0' && cp <= '9') || (cp == '-' && at == 0) || cp == '.' || cp == ',';
    case ContentType::Phone:
      return (cp >= '0' && cp <= '9') || cp == '+' || cp == '(' || cp == ')' || cp == '-' || cp == ' ' ||
             cp == '*' || cp == '#';
    case ContentType::Email:
      return cp != ' ';
    default:
      return true;
  }
}

std::string InputField::Filter(std::string_view utf8, size_t startCount, size_t at, bool decimalSeen) const {
  std::string out;
  size_t count = startCount;
  for (size_t pos = 0; pos < utf8.size();) {
    char32_t cp = DecodeUtf8(utf8, pos);
    if (cp == '\r') continue;
    if (characterLimit_ > 0 && count >= characterLimit_) break;
    if (!Accepts(cp, at)) continue;
    if (contentType_ == ContentType::DecimalNumber && (cp == '.' || cp == ',')) {
      if (decimalSeen) continue;
      decimalSeen = true;
    }
    AppendUtf8(out, cp);
    ++count;
    ++at;
  }
  return out;
}

size_t InputField::ByteOffset(size_t codePoint) const {
  size_t pos = 0;
  for (size_t i = 0; i < codePoint && pos < text_.size(); ++i) DecodeUtf8(text_, pos);
  return pos;
}

void InputField::SetText(std::string text) {
  std::string clean = Filter(text, 0, 0, false);
  if (clean == text_) return;
  text_ = std::move(clean);
  caret_ = CountCodePoints(text_);
  Changed(true);
}

void InputField::SetTextWithoutNotify(std::string text) {
  text_ = Filter(text, 0, 0, false);
  caret_ = CountCodePoints(text_);
  Changed(false);
}

void InputField::SetCaretPosition(size_t pos) {
  caret_ = std::min(pos, length_);
  focusTime_ = GetScene() ? Time() : 0;
  Refresh();
}

std::string InputField::DisplayText() const {
  if (contentType_ != ContentType::Password) return text_;
  std::string out;
  out.reserve(length_ * kBullet.size());
  for (size_t i = 0; i < length_; ++i) out += kBullet;
  return out;
}

void InputField::Changed(bool notify) {
  length_ = CountCodePoints(text_);
  caret_ = std::min(caret_, length_);
  Refresh();
  if (notify) onValueChanged(text_);
}

void InputField::Insert(std::string_view utf8) {
  if (readOnly_) return;
  const std::string add = Filter(utf8, length_, caret_, text_.find_first_of(".,") != std::string::npos);
  if (add.empty()) return;
  text_.insert(ByteOffset(caret_), add);
  caret_ += CountCodePoints(add);
  focusTime_ = Time();
  Changed(true);
}

void InputField::Backspace() {
  if (readOnly_ || caret_ == 0) return;
  const auto cps = Decode(text_);
  const size_t end = std::min(caret_, cps.size());
  const size_t start = ClusterStart(cps, end);
  const size_t from = ByteOffset(start), to = ByteOffset(end);
  text_.erase(from, to - from);
  caret_ = start;
  focusTime_ = Time();
  Changed(true);
}

void InputField::DeleteForward() {
  if (readOnly_ || caret_ >= length_) return;
  const auto cps = Decode(text_);
  const size_t end = ClusterEnd(cps, caret_);
  const size_t from = ByteOffset(caret_), to = ByteOffset(end);
  text_.erase(from, to - from);
  Changed(true);
}

void InputField::Submit() {
  onSubmit(text_);
  DeactivateInputField();
}

void InputField::ProcessText(std::string_view utf8) {
  if (!focused_) return;
  Insert(utf8);
}

void InputField::ProcessKey(Key key) {
  if (!focused_) return;
  EventSystem* es = EventSystem::Current();
  switch (key) {
    case Key::Backspace:
      Backspace();
      break;
    case Key::Delete:
      DeleteForward();
      break;
    case Key::Enter:
      if (lineType_ == LineType::MultiLineNewline)
        Insert("\n");
      else
        Submit();
      break;
    case Key::Left:
      if (caret_ > 0) SetCaretPosition(ClusterStart(Decode(text_), caret_));
      break;
    case Key::Right:
      if (caret_ < length_) SetCaretPosition(ClusterEnd(Decode(text_), caret_));
      break;
    case Key::Home:
    case Key::Up:
      SetCaretPosition(0);
      break;
    case Key::End:
    case Key::Down:
      SetCaretPosition(length_);
      break;
    case Key::Paste:
      if (es && es->getClipboard) Insert(es->getClipboard());
      break;
    case Key::Copy:
    case Key::Cut:
      // A password never leaves the field.
      if (contentType_ == ContentType::Password) break;
      if (es && es->setClipboard) es->setClipboard(text_);
      if (key == Key::Cut && !readOnly_ && !text_.empty()) {
        text_.clear();
        caret_ = 0;
        Changed(true);
      }
      break;
    default:
      break;
  }
}

void InputField::Focus(bool on) {
  if (on == focused_) return;
  focused_ = on;
  focusTime_ = GetScene() ? Time() : 0;
  if (on) caret_ = length_;
  Refresh();
  if (!on) onEndEdit(text_);
}

void InputField::ActivateInputField() {
  if (!IsInteractable()) return;
  if (EventSystem* es = EventSystem::Current())
    es->SetFocus(this);
  else
    Focus(true);
}

void InputField::DeactivateInputField() {
  EventSystem* es = EventSystem::Current();
  if (es && es->Focused() == this)
    es->ClearFocus();
  else if (focused_)
    Focus(false);
}

void InputField::OnPointerClick(PointerEventData&) { ActivateInputField(); }

void InputField::OnDisable() {
  Selectable::OnDisable();
  if (focused_) DeactivateInputField();
}

void InputField::OnDestroy() {
  if (focused_) DeactivateInputField();
}

void InputField::Refresh() {
  if (Node* p = placeholder_.Get()) p->SetActive(text_.empty());
  Label* label = TextComponent();
  if (!label) return;
  const TextStyle& st = label->Style();
  if (lineType_ != LineType::SingleLine) {
    label->SetText(DisplayText());
    return;
  }
  // One line: show only the stretch around the caret that fits, so a long text never lays out
  // (or draws) more than a line's worth.
  label->SetWrap(false);
  const float width = std::max(1.0f, WorldRect(label->GetNode()).w);
  const bool password = contentType_ == ContentType::Password;
  const float bullet = AdvanceOf(0x2022, st);
  std::vector<char32_t> cps;
  if (!password) cps = Decode(text_);
  auto adv = [&](size_t i) { return password ? bullet : AdvanceOf(cps[i], st); };
  drawStart_ = std::min(drawStart_, caret_);
  // Move the window's start right until the caret fits.
  float w = 0;
  for (size_t i = drawStart_; i < caret_; ++i) w += adv(i);
  while (w > width && drawStart_ < caret_) w -= adv(drawStart_++);
  // And left again while there is room (after deletions).
  while (drawStart_ > 0 && w + adv(drawStart_ - 1) <= width) w += adv(--drawStart_);
  caretX_ = w;
  size_t end = caret_;
  float total = w;
  while (end < length_ && total + adv(end) <= width) total += adv(end++);
  drawEnd_ = end;
  std::string shown;
  if (password) {
    for (size_t i = drawStart_; i < drawEnd_; ++i) shown += kBullet;
  } else {
    for (size_t i = drawStart_; i < drawEnd_; ++i) AppendUtf8(shown, cps[i]);
  }
  label->SetText(std::move(shown));
}

void InputField::DrawOverlay(Renderer& r, const Rect&, float opacity) {
  if (!focused_ || readOnly_) return;
  Label* label = TextComponent();
  if (!label || !label->IsActiveAndEnabled()) return;
  const double since = GetScene() ? Time() - focusTime_ : 0;
  if (static_cast<long>(std::floor(since / kCaretBlinkSeconds)) % 2 != 0) return;
  const Rect lr = WorldRect(label->GetNode());
  const LaidOutText& laid = label->Layout();
  const TextStyle& st = label->Style();
  const float lineH = st.fontSize * 1.2f;
  float x = lr.x, y = lr.y, h = lineH;
  if (lineType_ == LineType::SingleLine) {
    if (!laid.lines.empty()) {
      x += laid.lines[0].x + caretX_;
      y += laid.lines[0].y;
      h = laid.lines[0].height;
    } else {
      x += st.hAlign == HAlign::Center ? lr.w / 2 : st.hAlign == HAlign::Right ? lr.w : 0;
      y += st.vAlign == VAlign::Middle ? (lr.h - lineH) / 2 : st.vAlign == VAlign::Bottom ? lr.h - lineH : 0;
    }
  } else if (!laid.lines.empty()) {
    // Find the caret's line by counting the code points each line shows.
    size_t before = 0;
    const TextLine* line = &laid.lines.back();
    float prefix = line->width;
    for (const auto& l : laid.lines) {
      size_t n = 0;
      for (const auto& run : l.runs) n += CountCodePoints(run.text);
      if (caret_ <= before + n) {
        line = &l;
        prefix = 0;
        size_t left = caret_ - before;
        for (const auto& run : l.runs) {
          for (size_t pos = 0; pos < run.text.size() && left > 0; --left) {
            const char32_t cp = DecodeUtf8(run.text, pos);
            prefix += contentType_ == ContentType::Password ? AdvanceOf(0x2022, st) : AdvanceOf(cp, st);
          }
        }
        break;
      }
      before += n + 1;  // the break itself (a space or a newline)
    }
    x += line->x + prefix;
    y += line->y;
    h = line->height;
  }
  Color c = caretColor_;
  c.a = static_cast<unsigned char>(std::lround(c.a * Clamp01(opacity)));
  r.FillRect({std::round(x), y, 2, h}, c);
}

}  // namespace engine
