#pragma once
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/protocol/json.h"
#include "core/protocol/op_code.h"
#include "engine/core/event.h"
#include "engine/platform/http.h"

namespace lumora {

// What a transfer was for.
enum class NetKind { Request, Picture, Video };
// Which address a back-end request went to; downloads go wherever their URL points.
enum class NetHost { Main, Backup, Override, Media };
// How a transfer ended.
enum class NetEnd { Pending, Reply, HttpError, Timeout, Failed, Cancelled };

std::string_view NetKindName(NetKind kind);
std::string_view NetHostName(NetHost host);
std::string_view NetEndName(NetEnd end);

// One transfer as the recorder saw it. Every text is masked already: no password, code, token
// or guest id is ever stored here.
struct NetEntry {
  struct FilePart {
    std::string field, fileName, contentType;
    size_t size = 0;
  };
  uint64_t id = 0;  // 1, 2, … in the order the transfers started
  NetKind kind = NetKind::Request;
  std::string opName;   // back-end requests only
  int64_t opCode = -1;  // the wire number; -1 for downloads
  std::string method;
  std::string url;
  std::vector<std::pair<std::string, std::string>> form;
  std::vector<FilePart> files;
  NetHost host = NetHost::Main;
  uint64_t failoverOf = 0;  // the transfer on the other host this one repeats
  uint64_t retryOf = 0;     // the first transfer of the request this one sends again
  int64_t startedUnixMs = 0;
  double firstByteMs = -1;  // negative: unknown
  double transportMs = -1;  // what the transport spent on it
  double totalMs = -1;      // from the send to the reply's delivery, waits for the frame included
  long status = 0;
  size_t replySize = 0;
  std::string body;  // the reply, capped
  bool bodyCut = false;
  NetEnd end = NetEnd::Pending;
  std::string error;
  std::string component;  // who cancelled it

  // Internal bookkeeping.
  engine::HttpRequestId transfer = 0;
  std::chrono::steady_clock::time_point began;
};

struct NetRecorderOptions {
  size_t maxEntries = 2000;  // the oldest go first
  size_t maxBody = 64 * 1024;
};

// Keeps the transfers of this run for the inspector and the HTTP Archive. Off unless one is
// made active: the request path then pays one pointer test per transfer. Main thread only.
class NetRecorder {
 public:
  explicit NetRecorder(NetRecorderOptions options = {});
  ~NetRecorder();
  NetRecorder(const NetRecorder&) = delete;
  NetRecorder& operator=(const NetRecorder&) = delete;

  // The recorder transfers are reported to; null while recording is off.
  static NetRecorder* Active() { return active_; }
  static void SetActive(NetRecorder* recorder) { active_ = recorder; }
  // The app's recorder, whether it records or not (the inspector switches it on).
  static NetRecorder* Installed() { return installed_; }
  static void Install(NetRecorder* recorder) { installed_ = recorder; }

  uint64_t BeginRequest(OpCode op, const engine::HttpRequest& request, NetHost host, uint64_t failoverOf,
                        uint64_t retryOf);
  uint64_t BeginDownload(NetKind kind, const engine::HttpRequest& request);
  void Attach(uint64_t entry, engine::HttpRequestId transfer);
  void Finish(uint64_t entry, const engine::HttpResponse& response);
  void Cancel(uint64_t entry, std::string component);
  // The pending entry of that transfer, if any, ends as cancelled.
  void CancelTransfer(engine::HttpRequestId transfer, std::string component);

  const std::deque<NetEntry>& Entries() const { return entries_; }  // oldest first
  const NetEntry* Find(uint64_t id) const;
  void Clear();
  // Grows with every change, so a writer can tell whether it has anything new.
  uint64_t Revision() const { return revision_; }
  // The entry that started or ended.
  engine::Event<uint64_t> Changed;

 private:
  NetEntry* FindMutable(uint64_t id);
  NetEntry& Start(NetKind kind, const engine::HttpRequest& request);
  void Touch(uint64_t id);

  static inline NetRecorder* active_ = nullptr;
  static inline NetRecorder* installed_ = nullptr;
  NetRecorderOptions options_;
  std::deque<NetEntry> entries_;
  uint64_t nextId_ = 1;
  uint64_t revision_ = 0;
};

// A picture or a video, by the URL's file name.
NetKind DownloadKindOf(std::string_view url);
// The reply as indented JSON when it is JSON, else as it came.
std::string PrettyBody(const std::string& body);
// The transfer as a shell command line for curl (secrets stay masked).
std::string CurlCommand(const NetEntry& entry);
// One transfer as an HTTP Archive 1.2 entry, and the transfers as a whole document.
Json HarEntry(const NetEntry& entry);
Json HarDocument(const std::deque<NetEntry>& entries, const std::string& creatorVersion);
// Writes through a temporary file beside the target and a rename, so a reader never sees half.
bool WriteFileAtomically(const std::string& path, const std::string& text, std::string* error = nullptr);

// Keeps an HTTP Archive of the recorder's transfers on disk: Poll (once a frame) hands a fresh
// snapshot to a writer thread at most once per interval, so a killed process leaves the last
// complete file; Flush writes now and waits.
class HarFile {
 public:
  HarFile(std::string path, NetRecorder& recorder, std::string creatorVersion, double intervalSeconds = 1.0);
  ~HarFile();  // flushes
  HarFile(const HarFile&) = delete;
  HarFile& operator=(const HarFile&) = delete;

  static HarFile* Current() { return current_; }
  const std::string& Path() const { return path_; }
  void Poll();
  bool Flush(std::string* error = nullptr);

 private:
  void Run();

  static inline HarFile* current_ = nullptr;
  std::string path_;
  NetRecorder& recorder_;
  std::string version_;
  std::chrono::steady_clock::duration interval_;
  std::chrono::steady_clock::time_point lastWrite_{};
  uint64_t written_ = ~uint64_t{0};
  struct Snapshot {
    uint64_t sequence = 0;
    std::vector<std::shared_ptr<const std::string>> pieces;
  };
  std::vector<std::shared_ptr<const std::string>> Pieces();
  static std::string Assemble(const std::vector<std::shared_ptr<const std::string>>& pieces,
                              const std::string& version);
  std::unordered_map<uint64_t, std::shared_ptr<const std::string>> cache_;  // finished entries' text
  std::mutex mu_;  // pending_, sequence_, stop_, error_
  std::condition_variable cv_;
  std::optional<Snapshot> pending_;
  uint64_t sequence_ = 0;
  bool stop_ = false;
  std::string error_;
  std::mutex writeMu_;  // the file, fileSequence_
  uint64_t fileSequence_ = 0;
  std::thread thread_;
};

}  // namespace lumora
