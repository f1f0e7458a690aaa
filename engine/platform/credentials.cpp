/*
 * Stores named secrets in memory, in an encrypted file, or in the desktop's Secret Service when
 * built with libsecret. Opening a store probes the service first and falls back to the file; when
 * the service answers, entries left in the file are moved into it. The file store decrypts its
 * entries into a map once, serves reads from there, and rewrites the whole file on each change. It
 * creates its key only when there is something to save. Failures are logged and reported by return
 * value.
 */
#include "engine/platform/credentials.h"

#include <fcntl.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <thread>

#include "engine/core/log.h"
#include "engine/platform/md5.h"

#ifdef ENGINE_HAVE_LIBSECRET
#include <libsecret/secret.h>
#endif

namespace engine {
namespace {

// A sealed value is the nonce, then the ciphertext, then the tag: a 5-byte secret takes 12 + 5 +
// 16 = 33 bytes, or 66 hex digits in the file. Seal and Unseal both rely on this layout, so
// changing a size makes existing files unreadable.
constexpr size_t kKeyBytes = 32;
constexpr size_t kNonceBytes = 12;
constexpr size_t kTagBytes = 16;
// Far above a handful of passwords; anything bigger is not ours.
constexpr off_t kMaxFileBytes = 1 << 20;

// A plain memset before a clear may be optimised away; OPENSSL_cleanse is not. It has to come
// before clear(), which sets the size to 0.
void Wipe(std::string& s) {
  if (!s.empty()) OPENSSL_cleanse(s.data(), s.size());
  s.clear();
}

std::string ErrnoText() { return std::strerror(errno); }

// Nothing shorter than the whole file reaches the disk under the final name.
bool WriteAtomically(const std::string& path, std::string_view bytes, bool keepExisting) {
  // The temporary file sits beside its target because rename and link work only within one file
  // system. mkostemp fills in the X's in place.
  std::string temp = path + ".tmp-XXXXXX";
  int fd = mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) {
    Logf("credentials: cannot create a file beside {} ({})", path, ErrnoText());
    return false;
  }
  bool ok = fchmod(fd, S_IRUSR | S_IWUSR) == 0;
  // write may take only part of the data, so the loop carries on from `done`. An interrupted call
  // is repeated; any other result that makes no progress fails the whole write.
  for (size_t done = 0; ok && done < bytes.size();) {
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) done += static_cast<size_t>(n);
  }
  // The data must be on disk before the final name points to it, or a crash could leave that name
  // on an incomplete file.
  ok = ok && fsync(fd) == 0;
  // close stands first so that it runs even after an earlier failure, while `ok` keeps that
  // failure.
  ok = close(fd) == 0 && ok;
  if (ok) {
    // link() refuses to replace: two processes creating the key at once keep the first one.
    ok = keepExisting ? (link(temp.c_str(), path.c_str()) == 0 || errno == EEXIST)
                      : rename(temp.c_str(), path.c_str()) == 0;
  }
  if (!ok) Logf("credentials: cannot write {} ({})", path, ErrnoText());
  // After a link this drops the extra name, and after a failure it removes the leftover. After a
  // rename the name is already gone and the call does nothing.
  unlink(temp.c_str());
  if (ok) {
    std::string dir =
        path.substr(0, path.find_last_of('/') == std::string::npos ? 0 : path.find_last_of('/'));
    int dfd = open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
      // Syncing the directory is what makes the new name itself last through a crash. It is a best
      // effort and does not change the result.
      fsync(dfd);
      close(dfd);
    }
  }
  return ok;
}

// Missing is kept apart from failed because LoadKey may create a key that does not exist, but must
// not replace one it merely could not open.
enum class ReadResult { kOk, kMissing, kFailed };

// Reads a small private file, tightening its mode if someone loosened it.
ReadResult ReadPrivateFile(const std::string& path, std::string& out) {
  // O_NOFOLLOW makes the open fail when the last part of the path is a symbolic link, which ends
  // as kFailed.
  int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return ReadResult::kMissing;
    Logf("credentials: cannot open {} ({})", path, ErrnoText());
    return ReadResult::kFailed;
  }
  struct stat st {};
  // The checks use the open descriptor, so they apply to the very file that is read below. The
  // size limit also bounds the buffer allocated from st_size.
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > kMaxFileBytes) {
    Logf("credentials: {} is not a credential file", path);
    close(fd);
    return ReadResult::kFailed;
  }
  if ((st.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
    Logf("credentials: {} was readable by others; restricting it to its owner", path);
    fchmod(fd, S_IRUSR | S_IWUSR);
  }
  out.assign(static_cast<size_t>(st.st_size), '\0');
  size_t got = 0;
  while (got < out.size()) {
    ssize_t n = read(fd, out.data() + got, out.size() - got);
    if (n < 0 && errno == EINTR) continue;
    // The result is cut to what was actually read, so callers judge the content themselves:
    // LoadKey by its length, Load by parsing it.
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  close(fd);
  out.resize(got);
  return ReadResult::kOk;
}

// Two digits make one byte, so "4a" gives 4 << 4 | 10 = 0x4a. An odd length or a bad digit gives
// an empty string, which Unseal then rejects as too short.
std::string FromHex(std::string_view hex) {
  if (hex.size() % 2 != 0) return {};
  auto digit = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::string out(hex.size() / 2, '\0');
  for (size_t i = 0; i < out.size(); ++i) {
    int hi = digit(hex[2 * i]), lo = digit(hex[2 * i + 1]);
    if (hi < 0 || lo < 0) return {};
    out[i] = static_cast<char>(hi << 4 | lo);
  }
  return out;
}

// AES-256-GCM; the entry's name is authenticated so sealed values cannot be swapped between names.
std::string Seal(const std::string& key, std::string_view name, std::string_view plain) {
  // Each seal needs a fresh nonce: GCM loses its protection when one repeats under the same key.
  // It is not secret and is stored in front of the ciphertext.
  std::string nonce = SecureRandomBytes(kNonceBytes);
  if (nonce.size() != kNonceBytes) return {};
  std::string out = nonce;
  out.resize(kNonceBytes + plain.size() + kTagBytes);
  // Taken after the resize, which may move the buffer.
  auto* u = reinterpret_cast<unsigned char*>(out.data());
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  int len = 0;
  // The order is fixed by GCM: key and nonce, then the name as authenticated data (a null output
  // buffer means nothing is encrypted), then the secret, and the tag only after the final call.
  // The first failure stops the chain.
  bool ok =
      ctx &&
      EVP_EncryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, reinterpret_cast<const unsigned char*>(key.data()),
                         u) == 1 &&
      EVP_EncryptUpdate(ctx, nullptr, &len, reinterpret_cast<const unsigned char*>(name.data()),
                        static_cast<int>(name.size())) == 1 &&
      EVP_EncryptUpdate(ctx, u + kNonceBytes, &len, reinterpret_cast<const unsigned char*>(plain.data()),
                        static_cast<int>(plain.size())) == 1 &&
      EVP_EncryptFinal_ex(ctx, u + kNonceBytes + len, &len) == 1 &&
      EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_GET_TAG, kTagBytes, u + kNonceBytes + plain.size()) == 1;
  EVP_CIPHER_CTX_free(ctx);
  // An empty string means failure. It cannot be mistaken for a result, since even an empty secret
  // seals to 28 bytes.
  return ok ? out : std::string();
}

// Gives the secret only if the key, the name and every sealed byte match what Seal used; otherwise
// nullopt.
std::optional<std::string> Unseal(const std::string& key, std::string_view name, std::string_view sealed) {
  // Keeps the subtraction below from wrapping around. Exactly 28 bytes is valid and stands for an
  // empty secret.
  if (sealed.size() < kNonceBytes + kTagBytes) return std::nullopt;
  size_t plainSize = sealed.size() - kNonceBytes - kTagBytes;
  auto* in = reinterpret_cast<const unsigned char*>(sealed.data());
  std::string plain(plainSize, '\0');
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  int len = 0;
  std::string tag(sealed.substr(kNonceBytes + plainSize));
  bool ok = ctx &&
            EVP_DecryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr,
                               reinterpret_cast<const unsigned char*>(key.data()), in) == 1 &&
            EVP_DecryptUpdate(ctx, nullptr, &len, reinterpret_cast<const unsigned char*>(name.data()),
                              static_cast<int>(name.size())) == 1 &&
            EVP_DecryptUpdate(ctx, reinterpret_cast<unsigned char*>(plain.data()), &len, in + kNonceBytes,
                              static_cast<int>(plainSize)) == 1 &&
            EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_TAG, kTagBytes, tag.data()) == 1 &&
            EVP_DecryptFinal_ex(ctx, reinterpret_cast<unsigned char*>(plain.data()) + len, &len) == 1;
  EVP_CIPHER_CTX_free(ctx);
  if (!ok) {
    // The buffer may already hold decrypted bytes that failed authentication, so they are wiped
    // and not returned.
    Wipe(plain);
    return std::nullopt;
  }
  return plain;
}

// Keeps secrets for the lifetime of the object only and wipes each one when it is replaced,
// removed or destroyed.
class MemoryCredentialStore final : public CredentialStore {
 public:
  ~MemoryCredentialStore() override {
    for (auto& [name, secret] : secrets_) Wipe(secret);
  }
  std::optional<std::string> Get(std::string_view name) const override {
    std::lock_guard lock(mu_);
    auto it = secrets_.find(name);
    if (it == secrets_.end()) return std::nullopt;
    return it->second;
  }
  bool Set(std::string_view name, std::string_view secret) override {
    std::lock_guard lock(mu_);
    auto& slot = secrets_[std::string(name)];
    // Wiped first because assign may move to a larger buffer and leave the old secret behind in
    // freed memory.
    Wipe(slot);
    slot.assign(secret);
    return true;
  }
  void Remove(std::string_view name) override {
    std::lock_guard lock(mu_);
    if (auto it = secrets_.find(name); it != secrets_.end()) {
      Wipe(it->second);
      secrets_.erase(it);
    }
  }
  void RemoveAll() override {
    std::lock_guard lock(mu_);
    for (auto& [name, secret] : secrets_) Wipe(secret);
    secrets_.clear();
  }

 private:
  mutable std::mutex mu_;
  // std::less<> lets find take a string_view without building a temporary string.
  std::map<std::string, std::string, std::less<>> secrets_;
};

// A JSON file of sealed entries, owner-only, replaced atomically on every change. Its key lives in a
// second owner-only file, so the data file alone (a backup, a bug report) reveals nothing.
class FileCredentialStore final : public CredentialStore {
 public:
  // keyPath_ is built from path_, so path_ must stay declared before it. For credentials.json the
  // key is in credentials.json.key.
  explicit FileCredentialStore(std::string path) : path_(std::move(path)), keyPath_(path_ + ".key") {
    Load();
  }
  ~FileCredentialStore() override {
    for (auto& [name, secret] : secrets_) Wipe(secret);
    Wipe(key_);
  }

  // Answers from the map, not the disk, so a change made to the file by another process after
  // loading is not seen. The caller gets a plain copy.
  std::optional<std::string> Get(std::string_view name) const override {
    std::lock_guard lock(mu_);
    auto it = secrets_.find(name);
    if (it == secrets_.end()) return std::nullopt;
    return it->second;
  }

  // Changes the map first, because Save writes out the whole map. The old value is held in
  // `previous` until the write succeeds, so that it can be put back.
  bool Set(std::string_view name, std::string_view secret) override {
    std::lock_guard lock(mu_);
    auto it = secrets_.find(name);
    std::optional<std::string> previous;
    if (it != secrets_.end()) {
      previous = std::move(it->second);
      it->second.assign(secret);
    } else {
      it = secrets_.emplace(std::string(name), std::string(secret)).first;
    }
    if (Save()) {
      if (previous) Wipe(*previous);
      return true;
    }
    // Keep memory and disk in step: a refused write leaves the old value.
    Wipe(it->second);
    if (previous) {
      it->second = std::move(*previous);
    } else {
      secrets_.erase(it);
    }
    return false;
  }

  // Taking out the last entry makes Save delete the file instead of writing one without entries.
  // An unknown name touches nothing.
  void Remove(std::string_view name) override {
    std::lock_guard lock(mu_);
    auto it = secrets_.find(name);
    if (it == secrets_.end()) return;
    Wipe(it->second);
    secrets_.erase(it);
    Save();
  }

  void RemoveAll() override {
    std::lock_guard lock(mu_);
    for (auto& [name, secret] : secrets_) Wipe(secret);
    secrets_.clear();
    // A file that is already absent counts as removed. If it cannot be deleted, Save tries to
    // replace it with one that has no entries. The key file stays for later use.
    if (unlink(path_.c_str()) != 0 && errno != ENOENT) {
      Logf("credentials: cannot remove {} ({})", path_, ErrnoText());
      Save();
    }
  }

  // After the entries moved elsewhere: nothing of ours stays on disk.
  void Erase() {
    // RemoveAll locks mu_ itself and the mutex is not recursive, so it has to return before the
    // lock is taken here.
    RemoveAll();
    std::lock_guard lock(mu_);
    unlink(keyPath_.c_str());
    // With the cached key gone too, a later Set creates a new key file instead of sealing with a
    // key that is no longer on disk.
    Wipe(key_);
  }

  // Hands out copies of the secrets in plain form; the caller has to wipe them, as
  // OpenCredentialStore does.
  std::map<std::string, std::string, std::less<>> Entries() const {
    std::lock_guard lock(mu_);
    return secrets_;
  }

 private:
  // Called only from the constructor, before another thread can reach the object, so it takes no
  // lock. A missing file is the normal first start and leaves the map empty.
  void Load() {
    std::string text;
    ReadResult r = ReadPrivateFile(path_, text);
    if (r != ReadResult::kOk) return;
    // A key is not created here: a fresh one could not open the entries already in the file.
    if (!LoadKey(false)) {
      Logf("credentials: the key of {} is missing or damaged; its entries cannot be read", path_);
      return;
    }
    // With exceptions switched off, a syntax error gives a discarded value, which the next line
    // tests for.
    auto doc = nlohmann::json::parse(text, nullptr, false);
    if (doc.is_discarded() || !doc.is_object() || !doc.contains("entries") || !doc["entries"].is_object()) {
      Logf("credentials: {} is damaged; starting empty", path_);
      return;
    }
    size_t unreadable = 0;
    for (const auto& [name, value] : doc["entries"].items()) {
      std::optional<std::string> plain;
      // Anything but a string leaves `plain` empty and is counted as unreadable, as is bad hex or
      // a failed tag. One bad entry does not stop the others from loading.
      if (value.is_string()) plain = Unseal(key_, name, FromHex(value.get<std::string>()));
      if (plain) {
        secrets_[name] = std::move(*plain);
      } else {
        ++unreadable;
      }
    }
    if (unreadable > 0)
      Logf("credentials: {} entr{} of {} could not be read", unreadable, unreadable == 1 ? "y" : "ies",
           path_);
  }

  // Reads the key, or creates it when `create`.
  bool LoadKey(bool create) {
    // The key is read from disk once and then reused until Erase wipes it.
    if (key_.size() == kKeyBytes) return true;
    std::string bytes;
    ReadResult r = ReadPrivateFile(keyPath_, bytes);
    bool damaged = r == ReadResult::kOk && bytes.size() != kKeyBytes;
    if (damaged) {
      Logf("credentials: {} is not a key file", keyPath_);
      Wipe(bytes);
    }
    if (create && (r == ReadResult::kMissing || damaged)) {
      // Nothing sealed with a damaged key can be read anyway, so it may be replaced.
      std::string fresh = SecureRandomBytes(kKeyBytes);
      // A missing key is written with keepExisting, so if another process creates one first, that
      // one stays. A damaged key is replaced instead.
      bool written = fresh.size() == kKeyBytes && WriteAtomically(keyPath_, fresh, !damaged);
      Wipe(fresh);
      if (!written) return false;
      // Read back rather than using `fresh`, because the file may hold the key of the process that
      // got there first.
      r = ReadPrivateFile(keyPath_, bytes);
    }
    if (r != ReadResult::kOk || bytes.size() != kKeyBytes) {
      Wipe(bytes);
      return false;
    }
    key_ = std::move(bytes);
    return true;
  }

  // The caller must hold mu_. Seals the whole map again, with a new nonce for each entry, and
  // replaces the file in one step.
  bool Save() {
    if (secrets_.empty()) {
      if (unlink(path_.c_str()) == 0 || errno == ENOENT) return true;
      // Fall through: an empty file replaces the old entries.
    }
    if (!LoadKey(true)) {
      Logf("credentials: cannot prepare the key for {}", path_);
      return false;
    }
    nlohmann::json entries = nlohmann::json::object();
    for (const auto& [name, secret] : secrets_) {
      std::string sealed = Seal(key_, name, secret);
      if (sealed.empty()) {
        Log("credentials: cannot seal an entry");
        // Leaving before the write keeps the previous file complete.
        return false;
      }
      entries[name] = HexLower(sealed);
    }
    nlohmann::json doc = {{"version", 1}, {"entries", std::move(entries)}};
    return WriteAtomically(path_, doc.dump(), false);
  }

  const std::string path_;
  const std::string keyPath_;
  mutable std::mutex mu_;
  std::map<std::string, std::string, std::less<>> secrets_;
  std::string key_;
};

#ifdef ENGINE_HAVE_LIBSECRET

// Items are found by schema name, so a store must keep the name its items were written under.
class Schema {
 public:
  // schema_ points into name_, so name_ must neither change nor move; that is why it is const and
  // the class cannot be copied. The value-initialised remainder of the attribute array ends the
  // list after "name".
  explicit Schema(std::string schemaName) : name_(std::move(schemaName)) {
    schema_.name = name_.c_str();
    schema_.flags = SECRET_SCHEMA_NONE;
    schema_.attributes[0].name = "name";
    schema_.attributes[0].type = SECRET_SCHEMA_ATTRIBUTE_STRING;
  }
  Schema(const Schema&) = delete;
  Schema& operator=(const Schema&) = delete;
  const SecretSchema* get() const { return &schema_; }

 private:
  const std::string name_;
  SecretSchema schema_{};
};

// Cancels a blocking Secret Service call that takes too long (a hung bus, an unanswered prompt).
class Deadline {
 public:
  // The watcher sleeps until the destructor sets finished_ or the limit passes, and cancels only
  // in the second case. The blocking call must be given get() for this to have any effect.
  explicit Deadline(std::chrono::milliseconds limit)
      : cancellable_(g_cancellable_new()), watcher_([this, limit] {
          std::unique_lock lock(mu_);
          if (!cv_.wait_for(lock, limit, [this] { return finished_; })) g_cancellable_cancel(cancellable_);
        }) {}
  Deadline(const Deadline&) = delete;
  Deadline& operator=(const Deadline&) = delete;
  ~Deadline() {
    {
      std::lock_guard lock(mu_);
      // Set under the lock so that the watcher cannot miss the change between testing the flag and
      // going to sleep. The join has to come before the unref, since the watcher may still be
      // using the cancellable.
      finished_ = true;
    }
    cv_.notify_all();
    watcher_.join();
    g_object_unref(cancellable_);
  }
  GCancellable* get() const { return cancellable_; }

 private:
  GCancellable* cancellable_;
  std::mutex mu_;
  std::condition_variable cv_;
  bool finished_ = false;
  // Declared last because the thread starts during construction and uses the members above, which
  // must exist by then.
  std::thread watcher_;
};

// The probe runs while a store is being opened, so it gives up after 1.5 seconds.
constexpr std::chrono::milliseconds kProbeLimit{1500};
// Long enough for the user to answer an unlock prompt.
constexpr std::chrono::milliseconds kCallLimit{20000};

// Copies the message before g_clear_error frees it and resets the pointer to null. It also accepts
// a null error, for a call that failed without giving one.
std::string TakeError(GError*& error) {
  std::string text = error && error->message ? error->message : "unknown error";
  g_clear_error(&error);
  return text;
}

class SecretServiceStore final : public CredentialStore {
 public:
  explicit SecretServiceStore(std::string schemaName) : schema_(std::move(schemaName)) {}

  std::optional<std::string> Get(std::string_view name) const override {
    // libsecret takes C strings, and a string_view need not end in a zero byte, hence the copy.
    std::string key(name);
    GError* error = nullptr;
    Deadline deadline(kCallLimit);
    gchar* secret =
        secret_password_lookup_sync(schema_.get(), deadline.get(), &error, "name", key.c_str(), nullptr);
    if (error) {
      Logf("credentials: secret service lookup failed ({})", TakeError(error));
      return std::nullopt;
    }
    // No secret and no error means that the name is not stored.
    if (!secret) return std::nullopt;
    std::string out(secret);
    secret_password_free(secret);
    return out;
  }

  bool Set(std::string_view name, std::string_view secret) override {
    std::string key(name);
    std::string value(secret);
    // A C string ends at its first zero byte, so a 4-byte secret with a zero in third place would
    // be stored as 2 bytes. It is refused instead of cut short.
    if (value.size() != std::strlen(value.c_str())) {
      Wipe(value);
      Log("credentials: a secret with a zero byte cannot be kept by the secret service");
      return false;
    }
    GError* error = nullptr;
    Deadline deadline(kCallLimit);
    gboolean ok =
        secret_password_store_sync(schema_.get(), SECRET_COLLECTION_DEFAULT, key.c_str(), value.c_str(),
                                   deadline.get(), &error, "name", key.c_str(), nullptr);
    // Done before the result is examined, so the copy is wiped on success and failure alike.
    Wipe(value);
    if (error || !ok) {
      Logf("credentials: secret service store failed ({})", TakeError(error));
      return false;
    }
    return true;
  }

  void Remove(std::string_view name) override {
    std::string key(name);
    GError* error = nullptr;
    Deadline deadline(kCallLimit);
    // The attribute must be called "name", as declared in Schema and used by Set, or the item is
    // not found.
    secret_password_clear_sync(schema_.get(), deadline.get(), &error, "name", key.c_str(), nullptr);
    if (error) Logf("credentials: secret service removal failed ({})", TakeError(error));
  }

  void RemoveAll() override {
    GError* error = nullptr;
    Deadline deadline(kCallLimit);
    // No attributes: every item of the schema.
    secret_password_clear_sync(schema_.get(), deadline.get(), &error, nullptr);
    if (error) Logf("credentials: secret service removal failed ({})", TakeError(error));
  }

 private:
  const Schema schema_;
};

// True when the bus address is set in the environment, or when a socket named "bus" exists in the
// runtime directory.
bool SessionBusConfigured() {
  const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (address && *address) return true;
  // Without either, GLib would try to autolaunch a bus, which is slow and pointless headless.
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (!runtime || !*runtime) return false;
  struct stat st {};
  return stat((std::string(runtime) + "/bus").c_str(), &st) == 0 && S_ISSOCK(st.st_mode);
}

bool SecretServiceAnswers() {
  if (!SessionBusConfigured()) return false;
  GError* error = nullptr;
  Deadline deadline(kProbeLimit);
  // Asking for an open session makes the probe talk to the service instead of only creating a
  // proxy. The reference is dropped afterwards, as only the answer matters.
  SecretService* service = secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, deadline.get(), &error);
  if (error || !service) {
    Logf("credentials: no secret service ({})", TakeError(error));
    if (service) g_object_unref(service);
    return false;
  }
  g_object_unref(service);
  return true;
}

#endif  // ENGINE_HAVE_LIBSECRET

}  // namespace

std::unique_ptr<CredentialStore> OpenCredentialStore(const std::string& dataDir,
                                                     const std::string& secretSchema) {
  std::string dir = dataDir.empty() ? "." : dataDir;
  // Creates only the last level of the path. A failure is logged and opening goes on, so reads
  // simply find nothing and a later write reports its own error.
  if (mkdir(dir.c_str(), S_IRWXU) != 0 && errno != EEXIST) {
    Logf("credentials: cannot create {} ({})", dir, ErrnoText());
  }
  std::string path = dir + "/credentials.json";
#ifdef ENGINE_HAVE_LIBSECRET
  if (SecretServiceAnswers()) {
    auto store = std::make_unique<SecretServiceStore>(secretSchema);
    struct stat st {};
    if (stat(path.c_str(), &st) == 0) {
      // Entries kept while no service answered move into it, then leave the disk.
      FileCredentialStore file(path);
      bool moved = true;
      auto entries = file.Entries();
      for (auto& [name, secret] : entries) {
        // Set stands before && so that every entry is tried even after one has failed. The file is
        // erased only if all of them were stored; otherwise it stays and the next opening tries
        // again.
        moved = store->Set(name, secret) && moved;
        Wipe(secret);
      }
      if (moved) file.Erase();
    }
    return store;
  }
#endif
  return OpenFileCredentialStore(path);
}

// Opening creates no file; the data and key files first appear when a secret is set.
std::unique_ptr<CredentialStore> OpenFileCredentialStore(const std::string& path) {
  return std::make_unique<FileCredentialStore>(path);
}

std::unique_ptr<CredentialStore> MakeMemoryCredentialStore() {
  return std::make_unique<MemoryCredentialStore>();
}

}  // namespace engine
