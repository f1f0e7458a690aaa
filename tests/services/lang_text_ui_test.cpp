#include "services/lang_text_ui.h"

#include <gtest/gtest.h>

#include "tests/services/localization_fixture.h"

namespace lumora::testing {
namespace {

using Lang = lumora::Language;

TEST_F(LocalizationTest, LabelShowsCurrentLanguageAndFollowsTheSetter) {
  auto& page = scene->Root().CreateChild("Page");
  auto& yes = AddLabel(page, "Yes", "placeholder", Variants("Да", "Yes"));
  auto& onlyEn = AddLabel(page, "Back", "placeholder", Variants("", "Back"));
  auto& onlyRu = AddLabel(page, "Thanks", "placeholder", Variants("Спасибо", ""));
  EXPECT_EQ(LabelOf(yes).GetText(), "Да");
  EXPECT_EQ(LabelOf(onlyEn).GetText(), "Back");
  EXPECT_EQ(LabelOf(onlyRu).GetText(), "Спасибо");

  LocalizationModel::SetLanguage(Lang::English);
  EXPECT_EQ(LabelOf(yes).GetText(), "Yes");
  EXPECT_EQ(LabelOf(onlyEn).GetText(), "Back");
  EXPECT_EQ(LabelOf(onlyRu).GetText(), "");  // an empty English variant is shown as it is

  // Every set refreshes, also without a change.
  const int before = LabelOf(yes).sets;
  LocalizationModel::SetLanguage(Lang::English);
  EXPECT_EQ(LabelOf(yes).sets, before + 1);

  LocalizationModel::SetLanguage(Lang::Russian);
  EXPECT_EQ(LabelOf(yes).GetText(), "Да");
}

TEST_F(LocalizationTest, StoredEnglishIsShownFromTheFirstLabel) {
  prefs->SetString(LocalizationModel::plPrefLlnguage, "English");
  auto& ui = AddLabel(scene->Root(), "Yes", "", Variants("Да", "Yes"));
  EXPECT_EQ(LabelOf(ui).GetText(), "Yes");
}

TEST_F(LocalizationTest, DestroyedLabelLeavesTheEvent) {
  auto& ui = AddLabel(scene->Root(), "Yes", "", Variants("Да", "Yes"));
  auto& kept = AddLabel(scene->Root(), "No", "", Variants("Нет", "No"));
  ASSERT_EQ(LocalizationModel::OnLangChanged.Size(), 2u);

  auto& doomed = LabelOf(ui);
  const int sets = doomed.sets;
  ui.GetNode().Destroy();
  // Destroyed but not yet freed: a language change must not reach it.
  LocalizationModel::SetLanguage(Lang::English);
  EXPECT_EQ(doomed.sets, sets);
  scene->Frame();
  EXPECT_EQ(LocalizationModel::OnLangChanged.Size(), 1u);
  LocalizationModel::SetLanguage(Lang::Russian);
  EXPECT_EQ(LabelOf(kept).GetText(), "Нет");
}

TEST_F(LocalizationTest, LabelIsFoundOnTheNodeOrSetExplicitly) {
  // The label component added after the LangTextUI is still found.
  auto& late = scene->Root().CreateChild("Late");
  auto& lateUi = late.AddComponent<LangTextUI>("", Variants("Да", "Yes"));
  auto& lateLabel = late.AddComponent<FakeLabel>("");
  lateUi.Init();
  EXPECT_EQ(lateLabel.GetText(), "Да");

  // A label elsewhere, set explicitly; once it is gone nothing is written to it.
  auto& holder = scene->Root().CreateChild("Holder");
  auto& other = scene->Root().CreateChild("Other").AddComponent<FakeLabel>("");
  auto& ui = holder.AddComponent<LangTextUI>("", Variants("Нет", "No"));
  ui.SetTextTF(&other);
  ui.Init();
  EXPECT_EQ(other.GetText(), "Нет");
  other.GetNode().Destroy();
  scene->Frame();
  EXPECT_EQ(ui.TextTF(), nullptr);
  LocalizationModel::SetLanguage(Lang::English);  // must not touch the freed label
}

TEST_F(LocalizationTest, IdTakesTheLabelTextOnceAndKeepsIt) {
  auto& ui = AddLabel(scene->Root(), "Title", "Заголовок", Variants("Заголовок", "Title"));
  EXPECT_EQ(ui.Id(), "Заголовок");
  LocalizationModel::SetLanguage(Lang::English);
  ASSERT_EQ(LabelOf(ui).GetText(), "Title");
  EXPECT_EQ(ui.Id(), "Заголовок");

  auto& given = AddLabel(scene->Root(), "Given", "Текст", Variants("Текст", "Text"), "Своё");
  EXPECT_EQ(given.Id(), "Своё");
}

TEST_F(LocalizationTest, SetByIdLooksTheIdUp) {
  collection->Units = {MakeUnit("Партнёр", "Партнёр", "Partner")};
  auto& ui = AddLabel(scene->Root(), "Name", "", Variants("Имя", "Name"));
  ui.SetById("Партнёр");
  EXPECT_EQ(LabelOf(ui).GetText(), "Партнёр");
  ui.SetById("Магазин у дома");
  EXPECT_EQ(LabelOf(ui).GetText(), "Магазин у дома");
  LocalizationModel::SetLanguage(Lang::English);
  ui.SetById("Партнёр");
  EXPECT_EQ(LabelOf(ui).GetText(), "Partner");
}

TEST_F(LocalizationTest, LabelWithoutVariantsTakesThemFromTheCollectionOrItsText) {
  collection->Units = {MakeUnit("Отмена", "Отмена", "Cancel")};
  prefs->SetString(LocalizationModel::plPrefLlnguage, "English");
  auto& known = AddLabel(scene->Root(), "Cancel", "Отмена");
  auto& unknown = AddLabel(scene->Root(), "Other", "Своё");
  auto& byId = AddLabel(scene->Root(), "ById", "", {}, "Отмена");
  EXPECT_EQ(LabelOf(known).GetText(), "Cancel");
  EXPECT_EQ(LabelOf(unknown).GetText(), "Своё");
  EXPECT_EQ(LabelOf(byId).GetText(), "Cancel");
  EXPECT_EQ(known.langVariants, Variants("Отмена", "Cancel"));
}

TEST_F(LocalizationTest, ValidationFillsOnlyWhatIsEmpty) {
  // Inactive: nothing runs at creation, as for a label being authored.
  auto& node = scene->Root().CreateChild("Draft");
  node.SetActive(false);
  node.AddComponent<FakeLabel>("Черновик");
  auto& ui = node.AddComponent<LangTextUI>("", Variants("", "Draft"));
  ui.OnValidate();
  EXPECT_EQ(ui.langVariants, Variants("Черновик", "Draft"));
  EXPECT_EQ(ui.Id(), "Черновик");
}

// The scene's fixed labels follow a stored English: every label whose text is an id of the
// collection gets a LangTextUI once the screens are built; other labels are left alone, and a
// label a screen has since written from code keeps that text when the language changes.
TEST_F(LocalizationTest, TheBinderPutsTheCollectionsLabelsOnTheLanguage) {
  collection->Units = {MakeUnit("Отмена", "Отмена", "Cancel"), MakeUnit("OK", "OK", "OK"),
                       MakeUnit("Да", "Да", "Yes")};
  prefs->SetString(LocalizationModel::plPrefLlnguage, "English");
  auto& popups = scene->Root().CreateChild("Popups");
  auto& cancel = popups.CreateChild("Cancel").AddComponent<FakeLabel>("Отмена");
  auto& title = popups.CreateChild("Title").AddComponent<FakeLabel>("Заработать монеты");
  auto& hidden = popups.CreateChild("Hidden");
  auto& yes = hidden.CreateChild("Yes").AddComponent<FakeLabel>("Да");
  auto& main = popups.CreateChild("Main").AddComponent<FakeLabel>("OK");
  hidden.SetActive(false);
  auto& binder = scene->Root().CreateChild("Binder").AddComponent<LangTextBinder>();
  clock.Advance(0.02);
  scene->Frame();
  EXPECT_EQ(binder.Bound(), 3u);
  EXPECT_EQ(cancel.GetText(), "Cancel");
  EXPECT_EQ(title.GetText(), "Заработать монеты") << "not an id: untouched";
  hidden.SetActive(true);
  EXPECT_EQ(yes.GetText(), "Yes") << "an inactive label follows once shown";
  EXPECT_NE(main.GetNode().GetComponent<LangTextUI>(), nullptr);

  main.SetText("Спасибо!");  // a screen's own text
  LocalizationModel::SetLanguage(Lang::Russian);
  EXPECT_EQ(cancel.GetText(), "Отмена");
  EXPECT_EQ(yes.GetText(), "Да");
  EXPECT_EQ(main.GetText(), "Спасибо!");
  EXPECT_EQ(LangTextBinder::BindAll(scene->Root()), 0u) << "bound once";
}

}  // namespace
}  // namespace lumora::testing
