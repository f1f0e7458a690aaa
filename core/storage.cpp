#include "core/storage.h"

#include <chrono>

#include "engine/core/log.h"

namespace lumora {
namespace {
engine::Preferences* gPrefs = nullptr;
engine::CredentialStore* gCredentials = nullptr;
const engine::Clock* gClock = nullptr;

engine::Preferences& FallbackPrefs() {
  // Built on the first call and kept for the whole process, so values written before Install are
  // found again after Uninstall.
  static auto p = [] {
    engine::Log("[LOG][STORAGE] no preference store installed; using memory");
    return engine::MakeMemoryPreferences();
  }();
  return *p;
}
engine::CredentialStore& FallbackCredentials() {
  static auto c = engine::MakeMemoryCredentialStore();
  return *c;
}
}  // namespace

void Storage::Install(engine::Preferences* prefs, engine::CredentialStore* credentials,
                      const engine::Clock* clock) {
  gPrefs = prefs;
  gCredentials = credentials;
  gClock = clock;
}

void Storage::Uninstall() { Install(nullptr, nullptr, nullptr); }

engine::Preferences& Storage::Prefs() { return gPrefs ? *gPrefs : FallbackPrefs(); }
engine::CredentialStore& Storage::Credentials() {
  return gCredentials ? *gCredentials : FallbackCredentials();
}

double Storage::UnixNow() {
  if (gClock) return gClock->UnixNow();
  using namespace std::chrono;
  return duration<double>(system_clock::now().time_since_epoch()).count();
}

}  // namespace lumora
