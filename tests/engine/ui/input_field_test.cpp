#include <gtest/gtest.h>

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

TEST_P(Backspace, RemovesOneWholeCharacter) {
  Type(GetParam().typed);
  events.PressKey(Key::Backspace);
  EXPECT_EQ(field->GetText(), GetParam().after);
  EXPECT_EQ(field->CaretPosition(), engine::CountCodePoints(GetParam().after));
}

INSTANTIATE_TEST_SUITE_P(
    Texts, Backspace,
    ::testing::Values(BackspaceCase{"Cyrillic", "Юля", "Юл"}, BackspaceCase{"Ascii", "ab", "a"},
                      BackspaceCase{"Emoji", "ok\U0001F600", "ok"},
                      BackspaceCase{"SkinTone", "a\U0001F44D\U0001F3FD", "a"},
                      BackspaceCase{"VariationSelector", "x\u2764\uFE0F", "x"},
                      BackspaceCase{"JoinedFamily", "я\U0001F468\u200D\U0001F469\u200D\U0001F467", "я"},
                      BackspaceCase{"Flag", "A\U0001F1F7\U0001F1FA", "A"},
                      BackspaceCase{"TwoFlags", "\U0001F1F7\U0001F1FA\U0001F1FA\U0001F1F8",
                                    "\U0001F1F7\U0001F1FA"},
                      BackspaceCase{"Empty", "", ""}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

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
  std::string clipboard = "untouched";
  events.setClipboard = [&](const std::string& s) { clipboard = s; };
  Type("секрет1");
  EXPECT_EQ(field->GetText(), "секрет1");
  std::string bullets;
  for (int i = 0; i < 7; ++i) bullets += "\u2022";
  EXPECT_EQ(label->GetText(), bullets);
  EXPECT_EQ(label->GetText().find("секрет"), std::string::npos);
  events.PressKey(Key::Copy);
  events.PressKey(Key::Cut);
  EXPECT_EQ(clipboard, "untouched");
  EXPECT_EQ(field->GetText(), "секрет1");
}

TEST_F(InputFieldTest, CharacterLimitCountsCharactersNotBytes) {
  field->SetCharacterLimit(4);
  Type("Привет");
  EXPECT_EQ(field->GetText(), "Прив");
  Type("!");
  EXPECT_EQ(field->GetText(), "Прив");
  field->SetText("ёжики в тумане");
  EXPECT_EQ(field->GetText(), "ёжик");
}

TEST_F(InputFieldTest, PasteGoesThroughTheClipboardHookAndTheLimit) {
  field->SetCharacterLimit(10);
  events.getClipboard = [] { return std::string("+7 (999)\n123-45-67"); };
  ASSERT_TRUE(events.TypeText(field->GetNode(), ""));
  events.PressKey(Key::Paste);
  EXPECT_EQ(field->GetText(), "+7 (999)12");  // newline dropped on one line, cut at 10
}

TEST_F(InputFieldTest, ContentTypesFilterCharacters) {
  field->SetContentType(InputField::ContentType::IntegerNumber);
  Type("-12a3-4");
  EXPECT_EQ(field->GetText(), "-1234");
  field->SetContentType(InputField::ContentType::Phone);
  field->SetText("+7 (916) abc 000");
  EXPECT_EQ(field->GetText(), "+7 (916)  000");
}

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
  EXPECT_EQ(label->GetText().substr(0, 2), "ж");
  Frames(2);
  engine::NullRenderer r;
  r.BeginFrame({});
  engine::UiDraw::Draw(scene.Root(), r);
  r.EndFrame();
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

TEST_F(InputFieldTest, DisablingTheFocusedFieldDropsTheFocus) {
  Type("q");
  field->GetNode().SetActive(false);
  EXPECT_EQ(events.Focused(), nullptr);
  EXPECT_EQ(ended, std::vector<std::string>{"q"});
}

}  // namespace
