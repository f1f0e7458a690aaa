/*
 * Turns one JSON entry into a PlayStruct, or into nothing when a required key fails. Reader notes
 * a failed required read and returns an empty string, so FromJson can read straight through and
 * check once before it goes on to the optional keys.
 */
#include "plays/play_struct.h"

#include "engine/core/log.h"

namespace lumora {
namespace {

// Required keys end the entry when absent or of the wrong kind; optional ones fall back.
struct Reader {
  const Json& entry;
  // Keeps the first failed key only, so the log names the earliest one in reading order.
  const char* missing = nullptr;

  std::string Text(const char* key) {
    auto v = AsTextAt(entry, key);
    if (!v && !missing) missing = key;
    return v.value_or("");
  }
  std::string Form(const char* key) {
    const Json* v = Find(entry, key);
    auto t = v && !v->is_null() ? TextForm(*v) : std::nullopt;
    if (!t && !missing) missing = key;
    return t.value_or("");
  }
  std::string OptionalText(const char* key, const char* fallback) {
    const Json* v = Find(entry, key);
    if (!v || v->is_null()) return fallback;
    auto t = AsText(*v);
    return t ? *t : fallback;
  }
  // An absent key, a null and a value without a text form all end in the fallback.
  std::string OptionalForm(const char* key, const char* fallback) {
    const Json* v = Find(entry, key);
    if (!v || v->is_null()) return fallback;
    auto t = TextForm(*v);
    return t ? *t : fallback;
  }
};

}  // namespace

std::optional<PlayStruct> PlayStruct::FromJson(const Json& entry) {
  if (!entry.is_object()) {
    engine::Log("[PLAY] play entry is not an object");
    return std::nullopt;
  }
  Reader r{entry};
  PlayStruct p;
  p.plays_id = r.Text("id");
  p.plays_title = r.Text("title");
  p.plays_description = r.Text("description");
  // Pictures are optional: without an array the list stays empty, and elements without a text form
  // are dropped, so positions can differ from the reply.
  if (const Json* images = Find(entry, "images"); images && images->is_array()) {
    for (const auto& v : *images)
      if (auto t = TextForm(v)) p.plays_image.push_back(*t);
  }
  p.plays_rules = r.Text("rules");
  p.category_id = r.Form("category_id");
  p.finished = r.Form("finished");
  if (r.missing) {
    engine::Logf("[PLAY] play entry {} skipped: no {}", p.plays_id, r.missing);
    return std::nullopt;
  }
  p.winner = r.OptionalText("winner", "");
  p.partner_id = r.OptionalForm("partner_id", "");
  p.finish_time = r.OptionalForm("finish_time", "0");
  p.command_title = r.OptionalForm("command_title", "");
  p.start_time = r.OptionalForm("start_time", "0");
  p.allow_register = r.OptionalForm("allow_register", "1");
  return p;
}

}  // namespace lumora
