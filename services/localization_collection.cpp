/*
 * Builds, saves and loads the list of texts that ids are looked up in. For authoring, Collect
 * gathers units from the custom list and a scene's labels, Apply hands unit texts back to those
 * labels, and SaveLocalizationUnits writes ids and variants as JSON. Loading checks the file's
 * size, reads it whole and parses it into units that name no labels. Units refer to labels weakly,
 * so a collection may outlive the scene it was gathered from. Loading problems are logged and cost
 * an entry or the whole list, but leave the caller with a usable object.
 */
#include "services/localization_collection.h"

#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <system_error>

#include "engine/core/log.h"
#include "engine/core/node.h"
#include "engine/core/scene.h"
#include "services/lang_text_ui.h"

namespace lumora {
namespace {

// Far above any real collection; keeps a runaway file from being read into memory.
constexpr std::uintmax_t kMaxCollectionBytes = 16u << 20;

LocalizationConfigSO::Unit MakeUnit(std::string id, std::string ru, std::string en) {
  LocalizationConfigSO::Unit unit;
  unit.id = std::move(id);
  unit.langVariants.Russian.Variant = std::move(ru);
  unit.langVariants.English.Variant = std::move(en);
  return unit;
}

// A variant key: missing reads as "", text as itself, anything else is refused.
bool ReadVariant(const nlohmann::json& entry, const char* key, std::string& out) {
  auto it = entry.find(key);
  // An explicit null counts as missing too. The output is left untouched then, so the caller has
  // to pass in an empty string.
  if (it == entry.end() || it->is_null()) return true;
  if (!it->is_string()) return false;
  out = it->get<std::string>();
  return true;
}

}  // namespace

LangTextUIRef::LangTextUIRef(LangTextUI& label) : label_(&label), life_(label.Life()) {}

// A default-constructed reference holds an empty weak_ptr, which counts as expired, so it reads as
// null as well.
LangTextUI* LangTextUIRef::get() const { return life_.expired() ? nullptr : label_; }

void LocalizationConfigSO::OnValidate(engine::Scene& activeScene) {
  // With both flags set, Collect goes first, so Apply works on the units just gathered: labels
  // that share an id all receive the variants of the first one found.
  if (Regresh) {
    Regresh = false;
    Collect(*this, activeScene);
  }
  if (forceApplyTrigger) {
    forceApplyTrigger = false;
    Apply(*this);
  }
}

std::vector<engine::Node*> AllSceneObjects(engine::Scene& scene) {
  std::vector<engine::Node*> out;
  std::deque<engine::Node*> queue;
  for (const auto& child : scene.Root().Children()) queue.push_back(child.get());
  // Taking from the front and adding children at the back gives level order: for root children A
  // and B, where A has a child C, the result is A, B, C.
  while (!queue.empty()) {
    engine::Node* node = queue.front();
    queue.pop_front();
    for (const auto& child : node->Children()) queue.push_back(child.get());
    out.push_back(node);
  }
  return out;
}

void Collect(LocalizationConfigSO& config, engine::Scene& scene) {
  // Earlier units are dropped, including edits made to them that were not applied to the labels.
  config.Units.clear();
  engine::Log("CollectFromScene");
  const auto nodes = AllSceneObjects(scene);
  engine::Logf("allSceneObjects {}", nodes.size());

  if (config.CustomCollection)
    for (const auto& unit : config.CustomCollection->Units) {
      auto& copy = config.Units.emplace_back();
      copy.id = unit.id;
      copy.langVariants = unit.langVariants;  // custom units name no labels
    }

  // Index into Units of the unit each scene id made, so custom units stay out of the de-duplication.
  std::map<std::string, size_t, std::less<>> gathered;
  for (engine::Node* node : nodes) {
    for (const auto& component : node->Components()) {
      auto* label = dynamic_cast<LangTextUI*>(component.get());
      if (!label) continue;
      // Id() can fill in a label's empty id from its text, so gathering may change the labels it
      // visits.
      const std::string key = label->Id();
      // After two custom units, labels "ok", "back", "ok" give four units: "ok" at index 2, "back"
      // at 3, and the third label becomes a copy in Units[2].
      if (auto it = gathered.find(key); it != gathered.end()) {
        config.Units[it->second].targetsCopies.emplace_back(*label);
        continue;
      }
      // The size is read before the unit is added, so it is the new unit's index. Indexes are kept
      // instead of pointers because a growing vector moves its elements.
      gathered.emplace(key, config.Units.size());
      auto& unit = config.Units.emplace_back();
      unit.id = key;
      unit.langVariants = label->langVariants;
      unit.target = LangTextUIRef(*label);
    }
  }
}

void Apply(LocalizationConfigSO& config) {
  for (const auto& unit : config.Units) {
    LangTextUI* target = unit.target.get();
    // Units from the custom list or a file have no target and are passed over.
    if (!target) continue;
    // This changes only the stored texts; the label shows them the next time its Init runs.
    target->langVariants = unit.langVariants;
    for (const auto& copy : unit.targetsCopies)
      if (auto* label = copy.get()) label->langVariants = unit.langVariants;
  }
}

std::vector<LocalizationConfigSO::Unit> ParseLocalizationUnits(std::string_view text,
                                                               std::string_view source) {
  std::vector<LocalizationConfigSO::Unit> units;
  // With exceptions off, malformed text comes back as a discarded value, which has to be checked
  // before anything else is asked of it.
  nlohmann::json doc = nlohmann::json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
  if (doc.is_discarded()) {
    engine::Logf("[LOG][LOCALIZATION] {}: not valid JSON; no texts loaded", source);
    return units;
  }
  if (!doc.is_array()) {
    engine::Logf("[LOG][LOCALIZATION] {}: expected a list of texts; no texts loaded", source);
    return units;
  }
  units.reserve(doc.size());
  for (size_t i = 0; i < doc.size(); ++i) {
    const auto& entry = doc[i];
    if (!entry.is_object()) {
      engine::Logf("[LOG][LOCALIZATION] {}: entry {} is not an object; skipped", source, i);
      continue;
    }
    auto id = entry.find("id");
    // The order of the tests matters: the iterator must be valid before it is read, and get_ref
    // throws if the value is not a string.
    if (id == entry.end() || !id->is_string() || id->get_ref<const std::string&>().empty()) {
      engine::Logf("[LOG][LOCALIZATION] {}: entry {} has no text id; skipped", source, i);
      continue;
    }
    std::string ru, en;
    if (!ReadVariant(entry, "ru", ru) || !ReadVariant(entry, "en", en)) {
      engine::Logf("[LOG][LOCALIZATION] {}: entry {} has a variant that is not text; skipped", source, i);
      continue;
    }
    // Repeated ids are all kept in file order; a lookup by id takes the first.
    units.push_back(MakeUnit(id->get<std::string>(), std::move(ru), std::move(en)));
  }
  return units;
}

LocalizationConfigSO LoadLocalizationCollection(const std::string& path) {
  LocalizationConfigSO config;
  std::error_code ec;
  // The error_code overload reports a missing file through ec instead of throwing.
  const auto size = std::filesystem::file_size(path, ec);
  if (ec) {
    engine::Logf("[LOG][LOCALIZATION] cannot read {}: {}; no texts loaded", path, ec.message());
    return config;
  }
  // Checked before the file is opened. The limit is 16 * 1,048,576 = 16,777,216 bytes, and a file
  // of exactly that size still loads.
  if (size > kMaxCollectionBytes) {
    engine::Logf("[LOG][LOCALIZATION] {} is {} bytes, over the limit; no texts loaded", path, size);
    return config;
  }
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  if (in.is_open()) text << in.rdbuf();
  // A zero-byte file passes this test and is then reported by the parser as invalid JSON.
  if (!in.is_open() || in.bad()) {
    engine::Logf("[LOG][LOCALIZATION] cannot read {}; no texts loaded", path);
    return config;
  }
  config.Units = ParseLocalizationUnits(text.str(), path);
  engine::Logf("[LOG][LOCALIZATION] {} texts loaded from {}", config.Units.size(), path);
  return config;
}

LocalizationConfigSO LoadLocalizationCollectionFromAssets(const std::string& assetsDir) {
  return LoadLocalizationCollection(
      (std::filesystem::path(assetsDir) / kLocalizationCollectionFile).string());
}

std::string SerializeLocalizationUnits(const std::vector<LocalizationConfigSO::Unit>& units) {
  // The ordered type keeps the keys as id, ru, en; the plain json type would sort them as en, id,
  // ru.
  auto doc = nlohmann::ordered_json::array();
  for (const auto& unit : units)
    doc.push_back({{"id", unit.id},
                   {"ru", unit.langVariants.Russian.Variant},
                   {"en", unit.langVariants.English.Variant}});
  // Invalid UTF-8 is replaced rather than thrown on: labels may hold anything.
  return doc.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}

bool SaveLocalizationUnits(const std::string& path, const std::vector<LocalizationConfigSO::Unit>& units) {
  const std::string text = SerializeLocalizationUnits(units);
  // The temporary file sits beside the target, so the rename stays within one folder.
  const std::string temp = path + ".tmp";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out << text;
    // Flushing brings out errors of buffered writes, such as a full disk, before the check below.
    // The stream is closed at the end of this block, ahead of the rename.
    out.flush();
    if (!out) {
      engine::Logf("[LOG][LOCALIZATION] cannot write {}", temp);
      std::remove(temp.c_str());
      return false;
    }
  }
  std::error_code ec;
  std::filesystem::rename(temp, path, ec);
  if (ec) {
    engine::Logf("[LOG][LOCALIZATION] cannot replace {}: {}", path, ec.message());
    // The rename error is already logged, so ec can be reused here and a failed removal is
    // ignored.
    std::filesystem::remove(temp, ec);
    return false;
  }
  return true;
}

}  // namespace lumora
