#pragma once
#include "engine/core/clock.h"
#include "engine/platform/credentials.h"
#include "engine/platform/preferences.h"

namespace lumora {

// The process-wide stores and clock that the static session values read. The app installs the
// real ones at start; tests install temporary ones.
class Storage {
 public:
  static void Install(engine::Preferences* prefs, engine::CredentialStore* credentials,
                      const engine::Clock* clock);
  static void Uninstall();
  // Never null: before Install a memory store stands in (and a log line says so once).
  static engine::Preferences& Prefs();
  static engine::CredentialStore& Credentials();
  // Unix seconds now, from the installed clock (the system clock before Install).
  static double UnixNow();

  // The Secret Service schema the password is kept under; changing it loses stored passwords.
  static constexpr const char* kCredentialsSchema = "org.lumora.Credentials";
};

}  // namespace lumora
