#pragma once
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

// Storage for secrets (the password). Never logs values.
class CredentialStore {
 public:
  virtual ~CredentialStore() = default;
  virtual std::optional<std::string> Get(std::string_view name) const = 0;
  virtual bool Set(std::string_view name, std::string_view secret) = 0;
  virtual void Remove(std::string_view name) = 0;
  virtual void RemoveAll() = 0;
};

// Secret Service (libsecret) when one answers, else a file in dataDir readable by the user only.
// secretSchema names the application's items in the Secret Service; items written under one
// name are read back only under the same name.
std::unique_ptr<CredentialStore> OpenCredentialStore(const std::string& dataDir,
                                                     const std::string& secretSchema);
std::unique_ptr<CredentialStore> OpenFileCredentialStore(const std::string& path);
std::unique_ptr<CredentialStore> MakeMemoryCredentialStore();

}  // namespace engine
