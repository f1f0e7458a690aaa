/*
 * Keeps an editable UTF-8 string with a caret counted in code points and shows it through a
 * separate label. Typed and pasted text passes Filter, goes in at the caret and ends in Changed,
 * which recounts the length, clamps the caret, refreshes the display and only then tells
 * listeners. Refresh either cuts a one-line window around the caret, kept in drawStart_ and
 * drawEnd_, or gives the label the whole text and lets FollowCaret scroll it. DrawOverlay places
 * the blinking bar from the same caret and window, so a change to either has to be followed by
 * Refresh.
 */
#include "engine/ui/input_field.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/node.h"
#include "engine/render/graphemes.h"
#include "engine/render/utf8.h"
#include "engine/ui/event_system.h"
#include "engine/ui/ui_context.h"

namespace engine {
namespace {

// A code point takes at least one byte, so the byte count is enough room for the result.
// DecodeUtf8 moves pos forward itself.
std::vector<char32_t> Decode(std::string_view s) {
  std::vector<char32_t> out;
  out.reserve(s.size());
  for (size_t pos = 0; pos < s.size();) out.push_back(DecodeUtf8(s, pos));
  return out;
}

// Start of the character before `pos`, end of the one after it (code point indexes).
size_t ClusterStart(const std::vector<char32_t>& cps, size_t pos) {
  const auto b = GraphemeBoundaries(cps);
  // The first boundary at or after pos, stepped back once, lies strictly before pos: with
  // boundaries 0, 1, 3 both pos 3 and pos 2 give 1.
  auto it = std::lower_bound(b.begin(), b.end(), pos);
  return it == b.begin() ? 0 : *(it - 1);
}
size_t ClusterEnd(const std::vector<char32_t>& cps, size_t pos) {
  const auto b = GraphemeBoundaries(cps);
  // Strictly after pos, so a caret on a boundary still moves: with boundaries 0, 1, 3, pos 1 gives
  // 3.
  auto it = std::upper_bound(b.begin(), b.end(), pos);
  return it == b.end() ? cps.size() : *it;
}

float AdvanceOf(char32_t cp, const TextStyle& st) {
  TextMeasurer& m = UiTextMeasurer();
  const int face = m.FaceFor(cp, st.bold);
  if (face == TextMeasurer::kDropGlyph) return 0;
  return m.Advance(cp, face, st.fontSize, st.bold);
}

}  // namespace

// label_ is a raw pointer, handed out only while the life token lives. An empty weak_ptr counts as
// expired, so an unset label gives null too.
Label* InputField::TextComponent() const { return labelLife_.expired() ? nullptr : label_; }

void InputField::SetTextComponent(Label* label) {
  label_ = label;
  labelLife_ = label ? label->Life() : std::weak_ptr<void>();
  // Tags in typed text must stay literal; if they were parsed, caret_ would no longer count the
  // same characters as the label's layout.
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
  // Drops characters the new type refuses. SetText returns early when nothing was dropped, so the
  // Refresh after it is what switches between text and bullets.
  SetText(text_);
  Refresh();
}

void InputField::SetLineType(LineType t) {
  if (t == lineType_) return;
  lineType_ = t;
  if (t == LineType::SingleLine) SetText(text_);  // line breaks go
  Refresh();
}

void InputField::SetCharacterLimit(size_t n) {
  characterLimit_ = n;
  if (n > 0 && length_ > n) SetText(text_);
}

bool InputField::Accepts(char32_t cp, size_t at) const {
  // Tested before the control characters, because a line break is below 0x20 and would be refused
  // there.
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
    case ContentType::Digits:
      return cp >= '0' && cp <= '9';
    default:
      return true;
  }
}

// startCount is how many code points the field already holds, at is where the next kept one will
// land. Only kept characters advance them, so in an integer field "a-5" becomes "-5": the sign
// still arrives at position 0.
std::string InputField::Filter(std::string_view utf8, size_t startCount, size_t at, bool decimalSeen) const {
  std::string out;
  size_t count = startCount;
  for (size_t pos = 0; pos < utf8.size();) {
    char32_t cp = DecodeUtf8(utf8, pos);
    if (cp == '\r') continue;
    // Nothing more can fit once the limit is reached, so the rest of the input is not even
    // decoded.
    if (characterLimit_ > 0 && count >= characterLimit_) break;
    if (!Accepts(cp, at)) continue;
    if (contentType_ == ContentType::DecimalNumber && (cp == '.' || cp == ',')) {
      // Point and comma share one flag: "1.2,3" comes out as "1.23".
      if (decimalSeen) continue;
      decimalSeen = true;
    }
    AppendUtf8(out, cp);
    ++count;
    ++at;
  }
  return out;
}

// Walks from the start, since code points differ in byte length. An index past the end gives the
// text's size.
size_t InputField::ByteOffset(size_t codePoint) const {
  size_t pos = 0;
  for (size_t i = 0; i < codePoint && pos < text_.size(); ++i) DecodeUtf8(text_, pos);
  return pos;
}

void InputField::SetText(std::string text) {
  std::string clean = Filter(text, 0, 0, false);
  // An unchanged text leaves the caret where it is and raises no event.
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
  // Restarting the blink makes the caret visible right after it moves.
  focusTime_ = GetScene() ? Time() : 0;
  Refresh();
}

std::string InputField::DisplayText() const {
  if (contentType_ != ContentType::Password) return text_;
  std::string out;
  out.reserve(length_ * kBullet.size());
  // One bullet for each code point, not each cluster, so caret_ indexes the bullets and the real
  // text alike.
  for (size_t i = 0; i < length_; ++i) out += kBullet;
  return out;
}

// The length comes first because the clamp uses it. Listeners come last: they find the label and
// caret up to date and may set the text again.
void InputField::Changed(bool notify) {
  length_ = CountCodePoints(text_);
  caret_ = std::min(caret_, length_);
  Refresh();
  if (notify) onValueChanged(text_);
}

void InputField::Insert(std::string_view utf8) {
  if (readOnly_) return;
  // Counts the present text towards the limit: with limit 5, "abc" and the caret at 1, pasting
  // "xyz" keeps "xy", giving "axybc" with the caret at 3.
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
  // Both offsets are taken before the erase, while the code point indexes still match text_.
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
  // The caret stays put: what is removed starts at it.
  text_.erase(from, to - from);
  Changed(true);
}

void InputField::Submit() {
  // Raised while the field still has the focus, so onSubmit handlers run before the onEndEdit that
  // losing it brings.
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
    // Up and Down go to the ends of the whole text, in multi-line fields as well.
    case Key::Up:
      SetCaretPosition(0);
      break;
    case Key::End:
    case Key::Down:
      SetCaretPosition(length_);
      break;
    case Key::Paste:
      // Pasting takes the same path as typing, so read-only, the content type and the limit apply
      // to it.
      if (es && es->getClipboard) Insert(es->getClipboard());
      break;
    case Key::Copy:
    case Key::Cut:
      // A password never leaves the field.
      if (contentType_ == ContentType::Password) break;
      // There is no selection: copy and cut take the whole text. On a read-only field cut only
      // copies.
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
  // Repeated calls stop here, so one loss of focus raises onEndEdit once.
  if (on == focused_) return;
  focused_ = on;
  focusTime_ = GetScene() ? Time() : 0;
  if (on) caret_ = length_;
  Refresh();
  if (!on) onEndEdit(text_);
}

void InputField::ActivateInputField() {
  if (!IsInteractable()) return;
  // The event system keeps track of which target has the focus, so it makes the change when there
  // is one; the direct call serves a field without it.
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
    // Whatever order the field was set up in, its lines wrap.
    label->SetWrap(true);
    label->SetScrolls(true);
    label->SetText(DisplayText());
    FollowCaret();
    return;
  }
  // One line: show only the stretch around the caret that fits, so a long text never lays out
  // (or draws) more than a line's worth. It moves by whole characters.
  label->SetWrap(false);
  label->SetScrolls(false);
  const float width = std::max(1.0f, WorldRect(label->GetNode()).w);
  const bool password = contentType_ == ContentType::Password;
  const float bullet = AdvanceOf(0x2022, st);
  std::vector<char32_t> cps;
  std::vector<size_t> bounds;
  if (password) {
    // Each bullet is its own cluster, so the boundaries are simply 0 to length_ and the text needs
    // no decoding.
    bounds.resize(length_ + 1);
    for (size_t i = 0; i <= length_; ++i) bounds[i] = i;
  } else {
    cps = Decode(text_);
    bounds = GraphemeBoundaries(cps);
  }
  // Boundaries include both ends, hence one more entry than clusters. adv(k) reads entry k + 1, so
  // k must stay below clusters.
  const size_t clusters = bounds.size() - 1;
  TextStyle one = st;
  one.wrap = false;
  one.maxWidth = 0;
  one.richText = false;
  auto adv = [&](size_t k) {
    if (password) return bullet;
    // A cluster of several code points, such as a joined emoji, is measured as text because its
    // width need not be the sum of its parts.
    if (bounds[k + 1] - bounds[k] == 1) return AdvanceOf(cps[bounds[k]], st);
    std::string c;
    for (size_t i = bounds[k]; i < bounds[k + 1]; ++i) AppendUtf8(c, cps[i]);
    return MeasureText(c, one, UiTextMeasurer()).width;
  };
  // Cluster indexes of the caret and of the window's start.
  auto clusterAt = [&](size_t cp) {
    // An index inside a cluster maps to that cluster: with boundaries 0, 1, 3, code point 2 gives
    // cluster 1.
    return static_cast<size_t>(std::upper_bound(bounds.begin(), bounds.end(), cp) - bounds.begin()) - 1;
  };
  const size_t caret = std::min(clusterAt(caret_), clusters);
  // Starts from the last window so the text does not jump on each key, clamped because the text
  // may have become shorter.
  size_t start = std::min(clusterAt(std::min(drawStart_, length_)), caret);
  // Move the window's start right until the caret fits.
  float w = 0;
  // With clusters 10 wide, a width of 35, start 0 and the caret at 5, w is 50; dropping two
  // clusters leaves start 2 and w 30.
  for (size_t k = start; k < caret; ++k) w += adv(k);
  while (w > width && start < caret) w -= adv(start++);
  // And left again while there is room (after deletions).
  while (start > 0 && w + adv(start - 1) <= width) w += adv(--start);
  size_t end = caret;
  float total = w;
  while (end < clusters && total + adv(end) <= width) total += adv(end++);
  // Stored as code points, the unit of caret_, for the next Refresh and for DrawOverlay.
  drawStart_ = bounds[start];
  drawEnd_ = bounds[end];
  std::string shown;
  if (password) {
    for (size_t i = drawStart_; i < drawEnd_; ++i) shown += kBullet;
  } else {
    for (size_t i = drawStart_; i < drawEnd_; ++i) AppendUtf8(shown, cps[i]);
  }
  label->SetText(std::move(shown));
}

void InputField::FollowCaret() {
  Label* label = TextComponent();
  if (!label || lineType_ == LineType::SingleLine) return;
  const float viewH = WorldRect(label->GetNode()).h;
  const LaidOutText& laid = label->Layout();
  const CaretSpot spot = LocateCaret(laid, caret_, UiTextMeasurer());
  float off = scrollY_;
  if (spot.line >= 0 && viewH > 0) {
    const TextLine& line = laid.lines[static_cast<size_t>(spot.line)];
    // Scrolls no further than needed: in a view 100 high at offset 0, a line at 120 with height 30
    // moves the offset to 50.
    if (line.y < off) off = line.y;
    if (line.y + line.height > off + viewH) off = line.y + line.height - viewH;
    const float bottom = laid.lines.back().y + laid.lines.back().height;
    // After lines are deleted, this pulls the text back down so no gap stays below it; text
    // shorter than the view gets 0.
    off = std::clamp(off, 0.0f, std::max(0.0f, bottom - viewH));
  } else {
    off = 0;
  }
  scrollY_ = off;
  label->SetScrollOffset(off);
}

void InputField::Update() {
  // The box may have been resized since the last edit.
  if (lineType_ != LineType::SingleLine) FollowCaret();
}

void InputField::DrawOverlay(Renderer& r, const Rect&, float opacity) {
  if (!focused_ || readOnly_) return;
  Label* label = TextComponent();
  if (!label || !label->IsActiveAndEnabled()) return;
  const double since = GetScene() ? Time() - focusTime_ : 0;
  // Even half-second steps show the bar, odd ones hide it. Edits that reset focusTime_ start again
  // at step 0, which is visible.
  if (static_cast<long>(std::floor(since / kCaretBlinkSeconds)) % 2 != 0) return;
  const Rect lr = WorldRect(label->GetNode());
  const LaidOutText& laid = label->Layout();
  const TextStyle& st = label->Style();
  const float lineH = st.fontSize * 1.2f;
  float x = lr.x, y = lr.y, h = lineH;
  const bool single = lineType_ == LineType::SingleLine;
  // A single-line label holds only the window, so the index counts from drawStart_: caret 5 with
  // start 2 is 3. The min keeps the unsigned subtraction from wrapping.
  const size_t index = single ? caret_ - std::min(caret_, drawStart_) : caret_;
  const CaretSpot spot = LocateCaret(laid, index, UiTextMeasurer());
  if (spot.line >= 0) {
    const TextLine& line = laid.lines[static_cast<size_t>(spot.line)];
    x += line.x + spot.x;
    y += line.y - label->ScrollOffset();
    h = line.height;
    if (!single && (y < lr.y - 0.5f || y + h > lr.y + lr.h + 0.5f)) return;  // scrolled out of view
  } else {
    // Without a laid-out line, as in an empty field, the bar stands where the alignment would put
    // the first one.
    x += st.hAlign == HAlign::Center ? lr.w / 2 : st.hAlign == HAlign::Right ? lr.w : 0;
    y += st.vAlign == VAlign::Middle ? (lr.h - lineH) / 2 : st.vAlign == VAlign::Bottom ? lr.h - lineH : 0;
  }
  Color c = caretColor_;
  c.a = static_cast<unsigned char>(std::lround(c.a * Clamp01(opacity)));
  r.FillRect({std::round(x), y, 2, h}, c);
}

}  // namespace engine
