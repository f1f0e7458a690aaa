/*
 * Tests how a text collection is gathered from the labels of a scene, given back to them, and read
 * from and written to JSON. CollectTest builds a small tree of labels; Collect walks it breadth
 * first into units, each holding one id's variants and the labels that share it, and Apply copies
 * those variants to the labels, so Collect has to run before Apply has targets. The file tests
 * mostly work in a TempDir and check that a bad entry costs only itself, while an unreadable file
 * gives an empty collection, both with a log line.
 */
#include "services/localization_collection.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "tests/services/localization_fixture.h"

namespace lumora::testing {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> Ids(const std::vector<LocalizationConfigSO::Unit>& units) {
  std::vector<std::string> ids;
  for (const auto& u : units) ids.push_back(u.id);
  return ids;
}

std::vector<std::string> Names(const std::vector<engine::Node*>& nodes) {
  std::vector<std::string> names;
  for (auto* n : nodes) names.push_back(n->Name());
  return names;
}

// Root children A (inactive) and B; A holds A1 which holds A1a; B holds B1, B2 and B3.
// Depth first would gather "Глубоко" before "Отмена".
class CollectTest : public LocalizationTest {
 protected:
  // A is inactive, yet its subtree must be walked all the same. A1 and B1 share the id "Нет" but
  // differ in English, "No" against "Nah", so a test can tell which label gave the unit its
  // variants.
  void SetUp() override {
    LocalizationTest::SetUp();
    auto& root = scene->Root();
    a = &AddLabel(root, "A", "Да").GetNode();
    a->SetActive(false);
    b = &root.CreateChild("B");
    a1 = &AddLabel(*a, "A1", "Нет", Variants("Нет", "No")).GetNode();
    a1a = &AddLabel(*a1, "A1a", "Глубоко").GetNode();
    b1 = &AddLabel(*b, "B1", "Нет", Variants("Нет", "Nah")).GetNode();
    b2 = &AddLabel(*b, "B2", "Отмена").GetNode();
    b3 = &AddLabel(*b, "B3", "Да").GetNode();
  }
  static LangTextUI* Ui(engine::Node* n) { return n->GetComponent<LangTextUI>(); }

  // The scene owns these nodes; a pointer dangles once its node is destroyed and a frame has
  // passed.
  engine::Node *a, *b, *a1, *a1a, *b1, *b2, *b3;
};

TEST_F(CollectTest, WalksTheSceneBreadthFirst) {
  EXPECT_EQ(Names(AllSceneObjects(*scene)),
            (std::vector<std::string>{"Localization", "A", "B", "A1", "B1", "B2", "B3", "A1a"}));
}

TEST_F(CollectTest, GathersOneUnitPerIdAfterTheCustomUnits) {
  auto custom = std::make_shared<CustomFieldsLocalizationSO>();
  custom->Units = {MakeUnit("Error", "Ошибка", "Error"), MakeUnit("Отмена", "Отмена", "Cancel")};
  LocalizationConfigSO config;
  config.CustomCollection = custom;
  // This unit must vanish: Collect rebuilds Units and does not add to what was there.
  config.Units = {MakeUnit("stale", "", "")};

  engine::LogCapture log;
  Collect(config, *scene);
  EXPECT_TRUE(log.Contains("CollectFromScene"));
  // The eight are the seven nodes made in SetUp and the "Localization" node.
  EXPECT_TRUE(log.Contains("allSceneObjects 8"));

  // "Отмена" also gets a scene unit: custom units take no part in the de-duplication.
  ASSERT_EQ(Ids(config.Units),
            (std::vector<std::string>{"Error", "Отмена", "Да", "Нет", "Отмена", "Глубоко"}));
  EXPECT_FALSE(config.Units[0].target);
  EXPECT_FALSE(config.Units[1].target);

  const auto& da = config.Units[2];
  // The first label met with an id becomes the target, and later ones with the same id go to
  // targetsCopies.
  EXPECT_EQ(da.target.get(), Ui(a));
  ASSERT_EQ(da.targetsCopies.size(), 1u);
  EXPECT_EQ(da.targetsCopies[0].get(), Ui(b3));

  // The first label of an id in walk order gives the unit its variants.
  const auto& net = config.Units[3];
  EXPECT_EQ(net.target.get(), Ui(a1));
  EXPECT_EQ(net.langVariants, Variants("Нет", "No"));
  ASSERT_EQ(net.targetsCopies.size(), 1u);
  EXPECT_EQ(net.targetsCopies[0].get(), Ui(b1));

  EXPECT_EQ(config.Units[4].target.get(), Ui(b2));
  EXPECT_TRUE(config.Units[4].targetsCopies.empty());
  EXPECT_EQ(config.Units[5].target.get(), Ui(a1a));

  // The custom unit is looked up first.
  model->collection = std::make_shared<LocalizationConfigSO>(config);
  LocalizationModel::SetLanguage(lumora::Language::English);
  EXPECT_EQ(LocalizationModel::GetTextVariantById("Отмена"), "Cancel");
}

TEST_F(CollectTest, ApplySharesOneUnitsVariantsAmongItsLabels) {
  LocalizationConfigSO config;
  Collect(config, *scene);
  ASSERT_EQ(Ids(config.Units), (std::vector<std::string>{"Да", "Нет", "Отмена", "Глубоко"}));
  config.Units[0].langVariants = Variants("Да", "Yes");
  config.Units.push_back(MakeUnit("Без метки", "Без метки", "Unlabelled"));  // no target: skipped

  b2->Destroy();
  // The frame frees the destroyed node, so the unit for "Отмена" is left with a dead target.
  scene->Frame();
  Apply(config);  // a destroyed target is skipped
  EXPECT_EQ(Ui(a)->langVariants, Variants("Да", "Yes"));
  EXPECT_EQ(Ui(b3)->langVariants, Variants("Да", "Yes"));
  EXPECT_EQ(Ui(b1)->langVariants, Variants("Нет", "No"));
  EXPECT_EQ(Ui(a1)->langVariants, Variants("Нет", "No"));
}

// Each flag is a one-shot trigger: Regresh gathers, forceApplyTrigger applies, and both are
// cleared once served. Gathering alone changes no label, so B1 keeps "Nah" until the apply gives
// it "No".
TEST_F(CollectTest, ValidationRunsWhatItsFlagsAsk) {
  LocalizationConfigSO config;
  config.Regresh = true;
  config.OnValidate(*scene);
  EXPECT_FALSE(config.Regresh);
  EXPECT_EQ(config.Units.size(), 4u);

  config.OnValidate(*scene);  // no flag: nothing happens
  EXPECT_EQ(Ui(b1)->langVariants, Variants("Нет", "Nah"));
  config.forceApplyTrigger = true;
  config.OnValidate(*scene);
  EXPECT_FALSE(config.forceApplyTrigger);
  EXPECT_EQ(Ui(b1)->langVariants, Variants("Нет", "No"));
}

class TempDir {
 public:
  TempDir() {
    // mkdtemp writes the directory's final name over the X's, so it needs a writable buffer. On
    // failure path_ stays empty, which the tests check before they write.
    std::string pattern = (fs::temp_directory_path() / "lumora-l10n-XXXXXX").string();
    if (mkdtemp(pattern.data())) path_ = pattern;
  }
  ~TempDir() {
    // With an error_code remove_all reports a failure instead of throwing, and an exception
    // leaving a destructor would end the program.
    std::error_code ec;
    if (!path_.empty()) fs::remove_all(path_, ec);
  }
  std::string Write(const std::string& name, const std::string& text) const {
    auto p = path_ / name;
    // The temporary stream is closed at the end of this statement, so the text is written out
    // before the path is returned. Binary mode keeps the bytes unchanged.
    std::ofstream(p, std::ios::binary) << text;
    return p.string();
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

TEST(LocalizationFile, LoadsUnitsInOrder) {
  TempDir dir;
  ASSERT_FALSE(dir.path().empty());
  // Both units with the id "Да" are kept, since loading does not remove duplicates. A missing "en"
  // becomes an empty variant, and the unknown key "note" is ignored.
  const auto path = dir.Write("texts.json", R"([
    {"id": "Error", "ru": "Ошибка", "en": "Error"},
    {"id": "Да", "ru": "Да"},
    {"id": "Да", "ru": "Ага", "en": "Yeah", "note": "ignored"}
  ])");
  auto config = LoadLocalizationCollection(path);
  ASSERT_EQ(Ids(config.Units), (std::vector<std::string>{"Error", "Да", "Да"}));
  EXPECT_EQ(config.Units[0].langVariants, Variants("Ошибка", "Error"));
  EXPECT_EQ(config.Units[1].langVariants, Variants("Да", ""));
  EXPECT_EQ(config.Units[0].langVariants.English.Lang, lumora::Language::English);
  EXPECT_EQ(config.Units[0].langVariants.Russian.Lang, lumora::Language::Russian);
}

TEST(LocalizationFile, BadFilesGiveAnEmptyCollectionAndALogLine) {
  TempDir dir;
  ASSERT_FALSE(dir.path().empty());
  // The object and the string are valid JSON but not a list, and the bytes ff and fe cannot occur
  // in UTF-8.
  struct Case {
    const char* name;
    std::string text;
  } cases[] = {
      {"empty", ""},
      {"truncated", R"([{"id": "Да", "ru": "Да")"},
      {"object", R"({"id": "Да", "ru": "Да"})"},
      {"string", R"("Да")"},
      {"bad-utf8", "[{\"id\": \"\xff\xfe\"}]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    engine::LogCapture log;
    auto config = LoadLocalizationCollection(dir.Write(c.name, c.text));
    EXPECT_TRUE(config.Units.empty());
    EXPECT_TRUE(log.Contains("no texts loaded"));
  }
  // The second path is the directory itself, which exists but cannot be read as a file.
  for (const auto& missing : {(dir.path() / "absent.json").string(), dir.path().string()}) {
    SCOPED_TRACE(missing);
    engine::LogCapture log;
    EXPECT_TRUE(LoadLocalizationCollection(missing).Units.empty());
    EXPECT_TRUE(log.Contains("no texts loaded"));
  }
}

TEST(LocalizationFile, BadEntriesAreSkipped) {
  engine::LogCapture log;
  // Six entries go: the bare string, the missing, empty and numeric ids, the numeric "ru" and the
  // list as "en". A null variant counts as absent, so "Null" stays.
  auto units = ParseLocalizationUnits(R"([
    {"id": "Да", "ru": "Да", "en": "Yes"},
    "Нет",
    {"ru": "Без id"},
    {"id": ""},
    {"id": 7, "ru": "Число"},
    {"id": "Число", "ru": 7},
    {"id": "Список", "en": ["Yes"]},
    {"id": "Null", "ru": null},
    {"id": "Нет", "en": "No"}
  ])",
                                      "test");
  EXPECT_EQ(Ids(units), (std::vector<std::string>{"Да", "Null", "Нет"}));
  EXPECT_EQ(log.Count("skipped"), 6u);
}

TEST(LocalizationFile, EmptyListIsAValidCollection) {
  engine::LogCapture log;
  EXPECT_TRUE(ParseLocalizationUnits(" [ ] ", "test").empty());
  EXPECT_FALSE(log.Contains("no texts loaded"));
}

TEST(LocalizationFile, SavedUnitsLoadBack) {
  TempDir dir;
  ASSERT_FALSE(dir.path().empty());
  // Quotes and the backslash must be escaped on saving for these ids to come back equal, and an
  // empty variant must stay empty.
  std::vector<LocalizationConfigSO::Unit> units = {MakeUnit("писал(a)", "писал(a)", "wrote"),
                                                   MakeUnit("Кавычки \"и\" \\", "", "Quotes"),
                                                   MakeUnit("Да", "Да", "Yes")};
  const auto path = (dir.path() / "texts.json").string();
  ASSERT_TRUE(SaveLocalizationUnits(path, units));
  auto loaded = LoadLocalizationCollection(path).Units;
  ASSERT_EQ(Ids(loaded), Ids(units));
  for (size_t i = 0; i < units.size(); ++i) EXPECT_EQ(loaded[i].langVariants, units[i].langVariants);

  engine::LogCapture log;
  EXPECT_FALSE(SaveLocalizationUnits((dir.path() / "no-such-dir" / "texts.json").string(), units));
  EXPECT_TRUE(log.Contains("cannot write"));
}

TEST(LocalizationFile, ShippedCollectionLoads) {
  engine::LogCapture log;
  auto config = LoadLocalizationCollectionFromAssets(std::string(LUMORA_SOURCE_DIR) + "/assets");
  ASSERT_FALSE(config.Units.empty());
  EXPECT_FALSE(log.Contains("skipped"));
  std::set<std::string> seen;
  // insert reports false for an id already seen. Ids have to be unique here because a lookup takes
  // the first match, so a second unit's texts would not be found.
  for (const auto& unit : config.Units) {
    EXPECT_TRUE(seen.insert(unit.id).second) << "duplicate id " << unit.id;
    EXPECT_FALSE(unit.langVariants.Russian.Variant.empty()) << unit.id;
    EXPECT_FALSE(unit.langVariants.English.Variant.empty()) << unit.id;
  }
  for (const char* id :
       {"Error", "OK", "Отмена", "ЗАВЕРШИТЕ РЕГИСТРАЦИЮ", "Завершить регистрацию", "писал(a)"})
    EXPECT_TRUE(seen.count(id)) << id;
  EXPECT_EQ(config.Units.front().langVariants.Russian.Variant, "Ошибка");
}

}  // namespace
}  // namespace lumora::testing
