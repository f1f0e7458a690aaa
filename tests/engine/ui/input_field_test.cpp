/*
 * Drives text input fields with simulated taps, typed text, keys and pastes, then checks the
 * stored text, the caret, the label, the events reported and what is drawn. Typed text and keys go
 * to whichever field has focus, so a test first gains it by a tap or through TypeText. Caret
 * positions and character limits count code points, while std::string sizes and substr count
 * bytes. One fixture has a single-line field with a placeholder, the other a multi-line field that
 * scrolls to follow its caret.
 */
#include <gtest/gtest.h>

#include <optional>

#include "engine/render/utf8.h"
#include "tests/engine/ui/ui_fixture.h"

namespace {

using engine::InputField;
using engine::Key;

class InputFieldTest : public uitest::UiFixture {
 protected:
  InputFieldTest() {
    auto& box = Box("Field", {50, 100, 400, 60});
    box.AddComponent<engine::Image>();
    field = &box.AddComponent<InputField>();
    // Rectangles are in scene coordinates even for a child: the text starts at x 60, 10 px inside
    // the field's left edge, and the caret tests expect the bar there.
    auto& text = Box("Text", {60, 100, 380, 60}, &box);
    label = &text.AddComponent<engine::Label>("", 28);
    placeholder = &Box("Placeholder", {60, 100, 380, 60}, &box);
    placeholder->AddComponent<engine::Label>("Имя", 28);
    field->SetTextComponent(label);
    field->SetPlaceholder(placeholder);
    field->onValueChanged.Listen([this](const std::string& s) { changes.push_back(s); });
    field->onEndEdit.Listen([this](const std::string& s) { ended.push_back(s); });
    field->onSubmit.Listen([this](const std::string& s) { submitted.push_back(s); });
  }
  // Disabling the field at teardown still reports to the lists below, so the scene goes first.
  ~InputFieldTest() override { scene.Clear(); }
  // TypeText focuses the field before it sends the text. A failed ASSERT_TRUE leaves just this
  // helper, so the calling test still goes on to its own checks.
  void Type(std::string_view s) { ASSERT_TRUE(events.TypeText(field->GetNode(), s)); }

  InputField* field = nullptr;
  engine::Label* label = nullptr;
  engine::Node* placeholder = nullptr;
  std::vector<std::string> changes, ended, submitted;
};

TEST_F(InputFieldTest, ClickFocusesAndTypingShowsTextInsteadOfPlaceholder) {
  EXPECT_TRUE(placeholder->ActiveSelf());
  int started = 0;
  events.TextInputStarted.Listen([&](engine::Rect) { ++started; });
  ASSERT_TRUE(events.Tap(field->GetNode()));
  EXPECT_TRUE(field->IsFocused());
  EXPECT_EQ(started, 1);
  events.Process(engine::InputEvent::TextTyped("Привет"));
  EXPECT_EQ(field->GetText(), "Привет");
  EXPECT_EQ(label->GetText(), "Привет");
  EXPECT_FALSE(placeholder->ActiveSelf());
  EXPECT_EQ(changes.back(), "Привет");
}

struct BackspaceCase {
  const char* name;
  const char* typed;
  const char* after;
};
class Backspace : public InputFieldTest, public ::testing::WithParamInterface<BackspaceCase> {};

// The caret ends at the length of the remaining text in code points, not visible characters: in
// TwoFlags one flag remains and the caret is at 2.
TEST_P(Backspace, RemovesOneWholeCharacter) {
  Type(GetParam().typed);
  events.PressKey(Key::Backspace);
  EXPECT_EQ(field->GetText(), GetParam().after);
  EXPECT_EQ(field->CaretPosition(), engine::CountCodePoints(GetParam().after));
}

// One visible character may be several code points, and one press must take them all: the joined
// family is 5, three people and two joiners, and the keycap is 3. The four regional indicators of
// TwoFlags pair up from the start, so the last two go and the first flag stays whole. With no
// joiner between the two families, the removal stops at the second one. Backspace in empty text
// changes nothing.
INSTANTIATE_TEST_SUITE_P(
    Texts, Backspace,
    ::testing::Values(
        BackspaceCase{"Cyrillic", "Юля", "Юл"}, BackspaceCase{"Ascii", "ab", "a"},
        BackspaceCase{"Emoji", "ok\U0001F600", "ok"}, BackspaceCase{"SkinTone", "a\U0001F44D\U0001F3FD", "a"},
        BackspaceCase{"VariationSelector", "x\u2764\uFE0F", "x"},
        BackspaceCase{"JoinedFamily", "я\U0001F468\u200D\U0001F469\u200D\U0001F467", "я"},
        BackspaceCase{"Flag", "A\U0001F1F7\U0001F1FA", "A"},
        BackspaceCase{"TwoFlags", "\U0001F1F7\U0001F1FA\U0001F1FA\U0001F1F8", "\U0001F1F7\U0001F1FA"},
        BackspaceCase{"Keycap", "x1\uFE0F\u20E3", "x"},
        BackspaceCase{"ProfessionWithSkinTone", "ok\U0001F469\U0001F3FD\u200D\U0001F4BB", "ok"},
        BackspaceCase{"FamilyAfterFamily",
                      "\U0001F468\u200D\U0001F469\u200D\U0001F467\U0001F468\u200D\U0001F466",
                      "\U0001F468\u200D\U0001F469\u200D\U0001F467"},
        BackspaceCase{"CombiningAccent", "ae\u0301", "a"},
        BackspaceCase{"ArabicLetter", "\u0645\u0631", "\u0645"}, BackspaceCase{"Empty", "", ""}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

// Two presses of Left take the caret from 3 to 1. The typed letter goes in there and the caret
// moves past it to 2, so Delete removes the letter after it.
TEST_F(InputFieldTest, CaretEditsInTheMiddle) {
  Type("Мир");
  events.PressKey(Key::Left);
  events.PressKey(Key::Left);
  EXPECT_EQ(field->CaretPosition(), 1u);
  events.Process(engine::InputEvent::TextTyped("ы"));
  EXPECT_EQ(field->GetText(), "Мыир");
  events.PressKey(Key::Delete);
  EXPECT_EQ(field->GetText(), "Мыр");
  events.PressKey(Key::Home);
  events.PressKey(Key::Backspace);  // nothing before the caret
  EXPECT_EQ(field->GetText(), "Мыр");
}

TEST_F(InputFieldTest, PasswordShowsBulletsAndNeverCopies) {
  field->SetContentType(InputField::ContentType::Password);
  // Starting from a non-empty value reveals a write of any kind, even of an empty string.
  std::string clipboard = "untouched";
  events.setClipboard = [&](const std::string& s) { clipboard = s; };
  Type("секрет1");
  EXPECT_EQ(field->GetText(), "секрет1");
  std::string bullets;
  for (int i = 0; i < 7; ++i) bullets += "\u2022";
  EXPECT_EQ(label->GetText(), bullets);
  EXPECT_EQ(label->GetText().find("секрет"), std::string::npos);
  events.PressKey(Key::Copy);
  // Cut must do nothing at all here: removing the text without filling the clipboard would lose
  // it.
  events.PressKey(Key::Cut);
  EXPECT_EQ(clipboard, "untouched");
  EXPECT_EQ(field->GetText(), "секрет1");
}

// Each Cyrillic letter takes two bytes in UTF-8, so a limit of 4 bytes would keep two letters
// instead of four. SetText is cut like typing.
TEST_F(InputFieldTest, CharacterLimitCountsCharactersNotBytes) {
  field->SetCharacterLimit(4);
  Type("Привет");
  EXPECT_EQ(field->GetText(), "Прив");
  Type("!");
  EXPECT_EQ(field->GetText(), "Прив");
  field->SetText("ёжики в тумане");
  EXPECT_EQ(field->GetText(), "ёжик");
}

// The dropped newline must not use up the limit: 8 characters come before it, so two digits still
// fit, where counting it would leave room for one.
TEST_F(InputFieldTest, PasteGoesThroughTheClipboardHookAndTheLimit) {
  field->SetCharacterLimit(10);
  events.getClipboard = [] { return std::string("+7 (999)\n123-45-67"); };
  // Typing an empty string gives focus without changing the text, so that the Paste key reaches
  // this field.
  ASSERT_TRUE(events.TypeText(field->GetNode(), ""));
  events.PressKey(Key::Paste);
  EXPECT_EQ(field->GetText(), "+7 (999)12");  // newline dropped on one line, cut at 10
}

// IntegerNumber keeps a minus at the front and drops the later one. Phone keeps the spaces on both
// sides of the dropped letters, hence two in a row.
TEST_F(InputFieldTest, ContentTypesFilterCharacters) {
  field->SetContentType(InputField::ContentType::IntegerNumber);
  Type("-12a3-4");
  EXPECT_EQ(field->GetText(), "-1234");
  field->SetContentType(InputField::ContentType::Phone);
  field->SetText("+7 (916) abc 000");
  EXPECT_EQ(field->GetText(), "+7 (916)  000");
}

// In code points, the family takes 1 to 5, the flag 6 and 7, and b is at 8, so the caret starts at
// 9. Each press crosses a whole character and must not stop inside one, at 2 to 5 or at 7.
TEST_F(InputFieldTest, CaretMovesByWholeCharacters) {
  Type("a\U0001F468\u200D\U0001F469\u200D\U0001F467\U0001F1F7\U0001F1FAb");
  const size_t ends[] = {8, 6, 1, 0};  // before b, before the flag, before the family, start
  for (size_t expected : ends) {
    events.PressKey(Key::Left);
    EXPECT_EQ(field->CaretPosition(), expected);
  }
  events.PressKey(Key::Right);
  events.PressKey(Key::Right);
  EXPECT_EQ(field->CaretPosition(), 6u);
  events.PressKey(Key::Delete);  // the whole flag
  EXPECT_EQ(field->GetText(), "a\U0001F468\u200D\U0001F469\u200D\U0001F467b");
}

struct DigitsCase {
  const char* name;
  const char* pasted;
  const char* kept;
};
class DigitsOnly : public InputFieldTest, public ::testing::WithParamInterface<DigitsCase> {};

TEST_P(DigitsOnly, KeepsOnlyDigitsOfWhatIsPasted) {
  field->SetContentType(InputField::ContentType::Digits);
  field->SetCharacterLimit(32);
  events.getClipboard = [] { return std::string(GetParam().pasted); };
  ASSERT_TRUE(events.TypeText(field->GetNode(), ""));
  events.PressKey(Key::Paste);
  EXPECT_EQ(field->GetText(), GetParam().kept);
  // The placeholder stays up while nothing was kept.
  EXPECT_EQ(placeholder->ActiveSelf(), std::string(GetParam().kept).empty());
}

// Digits means ASCII 0 to 9: the full-width nine and the Arabic-Indic one and two are dropped. A
// keycap emoji is built on a plain digit, so its 1 stays and the two marks after it go. The last
// case pastes 36 digits against a limit of 32.
INSTANTIATE_TEST_SUITE_P(Paste, DigitsOnly,
                         ::testing::Values(DigitsCase{"Spaces", "                                ", ""},
                                           DigitsCase{"Letters", "abcабв", ""},
                                           DigitsCase{"FormattedNumber", "+7 (912) 345-67-89", "79123456789"},
                                           DigitsCase{"PlainNumber", "9123456789", "9123456789"},
                                           DigitsCase{"NumberWithNewline", "912 345\n67 89\t", "9123456789"},
                                           DigitsCase{"OtherScriptsDigits", "\uFF19\u0661\u0662", ""},
                                           DigitsCase{"EmojiAndKeycap", "1\uFE0F\u20E3\U0001F600", "1"},
                                           DigitsCase{"LongerThanTheLimit",
                                                      "123456789012345678901234567890123456",
                                                      "12345678901234567890123456789012"}),
                         [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

TEST_F(InputFieldTest, DigitsOnlyDropsTypedNonDigits) {
  field->SetContentType(InputField::ContentType::Digits);
  Type("9 1-2a");
  EXPECT_EQ(field->GetText(), "912");
  field->SetText("+7 999");
  EXPECT_EQ(field->GetText(), "7999");
}

// One press of Enter reports the text to both onSubmit and onEndEdit, once each, and the text
// itself stays in the field.
TEST_F(InputFieldTest, EnterSubmitsAndEndsTheEdit) {
  Type("да");
  events.PressKey(Key::Enter);
  EXPECT_EQ(submitted, std::vector<std::string>{"да"});
  EXPECT_EQ(ended, std::vector<std::string>{"да"});
  EXPECT_FALSE(field->IsFocused());
  events.Process(engine::InputEvent::TextTyped("нет"));  // no focus: goes nowhere
  EXPECT_EQ(field->GetText(), "да");
}

TEST_F(InputFieldTest, PressingElsewhereEndsTheEdit) {
  Type("x");
  auto& other = ButtonAt("Other", {0, 600, 200, 100});
  (void)other;
  events.Process(engine::InputEvent::Down({50, 650}));
  events.Process(engine::InputEvent::Up({50, 650}));
  EXPECT_FALSE(field->IsFocused());
  EXPECT_EQ(ended, std::vector<std::string>{"x"});
}

// Enter inserts a line break here instead of submitting, and the second Type adds at the caret
// rather than replacing the text.
TEST_F(InputFieldTest, MultiLineNewlineKeepsLineBreaks) {
  field->SetLineType(InputField::LineType::MultiLineNewline);
  Type("а");
  events.PressKey(Key::Enter);
  Type("б");
  EXPECT_EQ(field->GetText(), "а\nб");
  EXPECT_TRUE(submitted.empty());
}

TEST_F(InputFieldTest, TenThousandCharactersStayResponsive) {
  std::string big;
  for (int i = 0; i < 5000; ++i) big += "ж\U0001F600";
  Type(big);
  EXPECT_EQ(engine::CountCodePoints(field->GetText()), 10000u);
  // The label shows only what fits around the caret at the end.
  EXPECT_LE(engine::CountCodePoints(label->GetText()), 38u);
  EXPECT_GT(engine::CountCodePoints(label->GetText()), 0u);
  for (int i = 0; i < 100; ++i) events.PressKey(Key::Backspace);
  EXPECT_EQ(engine::CountCodePoints(field->GetText()), 9900u);
  events.PressKey(Key::Home);
  // Two bytes make one Cyrillic letter. Home must bring the shown part back to the start of the
  // text.
  EXPECT_EQ(label->GetText().substr(0, 2), "ж");
  Frames(2);
  engine::NullRenderer r;
  r.BeginFrame({});
  engine::UiDraw::Draw(scene.Root(), r);
  r.EndFrame();
}

class MultiLineFieldTest : public uitest::UiFixture {
 protected:
  static constexpr engine::Rect kText{60, 300, 380, 200};
  MultiLineFieldTest() {
    auto& box = Box("Comment", {50, 290, 400, 220});
    field = &box.AddComponent<InputField>();
    auto& text = Box("Text", kText, &box);
    label = &text.AddComponent<engine::Label>("", 28);
    label->SetTruncateVertically(true);
    field->SetTextComponent(label);
    field->SetLineType(InputField::LineType::MultiLineNewline);
  }
  ~MultiLineFieldTest() override { scene.Clear(); }

  // The caret's line lies wholly inside the box.
  ::testing::AssertionResult CaretVisible() {
    const engine::LaidOutText& t = label->Layout();
    // The caret is an index into the whole text; LocateCaret turns it into a line of the layout,
    // negative when there is none.
    const engine::CaretSpot c = engine::LocateCaret(t, field->CaretPosition(), engine::UiTextMeasurer());
    if (c.line < 0) return ::testing::AssertionFailure() << "no lines";
    const auto& line = t.lines[static_cast<size_t>(c.line)];
    // Lines are measured from the top of the text, so subtracting the scroll offset gives the
    // place inside the box. The half pixel allows for rounding.
    const float top = line.y - field->ScrollOffset();
    if (top < -0.5f || top + line.height > kText.h + 0.5f)
      return ::testing::AssertionFailure() << "caret line " << c.line << " at " << top << " of " << kText.h;
    return ::testing::AssertionSuccess();
  }
  // Returns the first command of the given kind, or null if none was drawn. The caller finishes
  // with one result before drawing into the same renderer again.
  const engine::NullRenderer::Command* Drawn(engine::NullRenderer& r,
                                             engine::NullRenderer::Command::Kind kind) {
    r.BeginFrame({});
    engine::UiDraw::Draw(scene.Root(), r);
    r.EndFrame();
    for (const auto& c : r.Commands())
      if (c.kind == kind) return &c;
    return nullptr;
  }

  InputField* field = nullptr;
  engine::Label* label = nullptr;
};

TEST_F(MultiLineFieldTest, TenThousandCharactersScrollToTheCaret) {
  std::string big;
  // Each word with its space or line break is 6 code points, so the loop stops after 1665 words at
  // exactly 9990. Fifty words to a paragraph make the text wrap as well as break.
  for (int i = 0; engine::CountCodePoints(big) < 9990; ++i) big += i % 50 == 49 ? "конец\n" : "слово ";
  ASSERT_TRUE(events.TypeText(field->GetNode(), big));
  // Typing on at the end keeps the caret in view.
  for (const char* more : {"д", "а", "\n", "ещё"}) {
    events.Process(engine::InputEvent::TextTyped(more));
    EXPECT_TRUE(CaretVisible()) << "after typing " << more;
  }
  EXPECT_GT(field->ScrollOffset(), 1000);
  EXPECT_FLOAT_EQ(label->ScrollOffset(), field->ScrollOffset());
  Frames(2);
  engine::NullRenderer r;
  const auto* text = Drawn(r, engine::NullRenderer::Command::Kind::Text);
  ASSERT_NE(text, nullptr);
  // Only the lines around the caret are drawn, the last typed among them.
  EXPECT_NE(text->text.find("ещё"), std::string::npos);
  // This counts bytes. The whole text has over 18,000, at 11 a word, so the lines out of view must
  // have been left out.
  EXPECT_LT(text->text.size(), 600u);
  const auto* caret = Drawn(r, engine::NullRenderer::Command::Kind::Fill);
  ASSERT_NE(caret, nullptr);
  EXPECT_GE(caret->rect.y, kText.y - 0.5f);
  EXPECT_LE(caret->rect.y + caret->rect.h, kText.y + kText.h + 0.5f);

  // Home goes to the start of the whole text, not of the caret's line, or the offset could not
  // fall to 0.
  events.PressKey(engine::Key::Home);
  EXPECT_EQ(field->ScrollOffset(), 0);
  EXPECT_TRUE(CaretVisible());
  // Moving the caret from code must scroll at once, with no key press or frame between.
  field->SetCaretPosition(5000);
  EXPECT_TRUE(CaretVisible());
  EXPECT_GT(field->ScrollOffset(), 0);
  events.PressKey(engine::Key::End);
  EXPECT_TRUE(CaretVisible());
  // Deleting everything brings the text back to the top.
  field->SetText("");
  EXPECT_EQ(field->ScrollOffset(), 0);
}

// The longer line is 11 characters, 308 px at 28 px each, so neither line wraps in the 380 px box.
TEST_F(MultiLineFieldTest, ShortTextDoesNotScroll) {
  ASSERT_TRUE(events.TypeText(field->GetNode(), "одна строка\nи вторая"));
  EXPECT_EQ(field->ScrollOffset(), 0);
  EXPECT_TRUE(CaretVisible());
}

// The caret bar the field draws over its label, as the renderer saw it.
std::optional<engine::Rect> CaretBar(engine::Scene& scene) {
  engine::NullRenderer r;
  r.BeginFrame({});
  engine::UiDraw::Draw(scene.Root(), r);
  r.EndFrame();
  for (const auto& c : r.Commands())
    if (c.kind == engine::NullRenderer::Command::Kind::Fill && c.rect.w == 2) return c.rect;
  return std::nullopt;
}

// The 33 letters need 924 px, so the field has to show just a part of them. The caret must then
// stand near the right edge, between 384 and 440.
TEST_F(InputFieldTest, SingleLineCaretStaysInsideTheBox) {
  // 28 px a character in a 380 px label starting at x 60.
  Type("абвгдеёжзийклмнопрстуфхцчшщъыьэюя");
  auto bar = CaretBar(scene);
  ASSERT_TRUE(bar);
  EXPECT_GT(bar->x, 60 + 380 - 28 * 2);
  EXPECT_LE(bar->x, 60 + 380);
  events.PressKey(Key::Home);
  bar = CaretBar(scene);
  ASSERT_TRUE(bar);
  EXPECT_FLOAT_EQ(bar->x, 60);
  EXPECT_EQ(label->GetText().substr(0, 2), "а");
}

TEST_F(InputFieldTest, CaretInRightToLeftTextStandsOnItsReadingSide) {
  Type("שלום");  // four letters drawn from x 60 to 172, the first rightmost
  auto bar = CaretBar(scene);
  ASSERT_TRUE(bar);
  EXPECT_FLOAT_EQ(bar->x, 60);  // after the last letter read: its left
  // Reading starts at the right edge of the first letter, so Home moves the bar right, from 60 to
  // 172.
  events.PressKey(Key::Home);
  bar = CaretBar(scene);
  ASSERT_TRUE(bar);
  EXPECT_FLOAT_EQ(bar->x, 60 + 4 * 28);
}

TEST_F(InputFieldTest, TypeTextRefusesWhatAUserCouldNotType) {
  std::string why;
  field->SetInteractable(false);
  EXPECT_FALSE(events.TypeText(field->GetNode(), "a", &why));
  EXPECT_NE(why.find("not interactable"), std::string::npos);
  field->SetInteractable(true);
  EXPECT_FALSE(events.TypeText(*placeholder, "a", &why));
  EXPECT_NE(why.find("not an input field"), std::string::npos);
  EXPECT_EQ(field->GetText(), "");
}

// Deactivating the node ends the edit like a press elsewhere: the text is still reported, and the
// event system no longer points at the field.
TEST_F(InputFieldTest, DisablingTheFocusedFieldDropsTheFocus) {
  Type("q");
  field->GetNode().SetActive(false);
  EXPECT_EQ(events.Focused(), nullptr);
  EXPECT_EQ(ended, std::vector<std::string>{"q"});
}

}  // namespace
