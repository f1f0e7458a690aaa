/*
 * Records network transfers as masked entries in memory and turns them into curl commands and HTTP
 * Archive JSON. BeginRequest or BeginDownload opens a pending entry, Attach ties it to a transport
 * handle, and the first Finish or Cancel to reach it closes it. Starts, ends and Clear go through
 * Touch, which raises the revision that HarFile::Poll compares with the one it last handed over.
 * Poll serialises entries on the calling thread and leaves a snapshot for the writer thread, while
 * Flush writes on the caller's own thread. Sequence numbers keep an older snapshot from replacing
 * a newer file.
 */
#include "core/net_recorder.h"

#include <fmt/format.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>

#include "core/protocol/iso_time.h"
#include "core/redact.h"
#include "engine/core/log.h"

namespace lumora {
namespace {

// Larger replies are cut before the mask runs over them: the mask's cost follows the text.
constexpr size_t kMaskWindow = size_t{1} << 20;

std::string_view MethodName(engine::HttpRequest::Method m) {
  return m == engine::HttpRequest::Method::Get ? "GET" : "POST";
}

// "data[key]" → "key"; other names as they are.
std::string_view FieldKey(std::string_view name) {
  // The size test demands at least one character between the brackets: "data[a]" has 7, so
  // substr(5, 1) gives "a", while "data[]" has 6 and is returned whole.
  if (name.size() > 6 && name.substr(0, 5) == "data[" && name.back() == ']')
    return name.substr(5, name.size() - 6);
  return name;
}

// Unwraps the name first, so "data[x]" is judged by the same key lists as a plain "x".
bool SecretField(std::string_view name) {
  auto key = FieldKey(name);
  return IsSecretKey(key) || IsPasswordKey(key);
}

// Nothing is special to a POSIX shell inside single quotes except the quote itself, so each one
// closes the string, adds an escaped quote and reopens it: it's becomes 'it'\''s'.
std::string ShellQuote(std::string_view text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'')
      out += "'\\''";
    else
      out += c;
  }
  return out + "'";
}

// Codes outside this list, including the 0 of an entry without a reply, give an empty text.
std::string StatusText(long status) {
  switch (status) {
    case 200:
      return "OK";
    case 204:
      return "No Content";
    case 301:
      return "Moved Permanently";
    case 302:
      return "Found";
    case 304:
      return "Not Modified";
    case 400:
      return "Bad Request";
    case 403:
      return "Forbidden";
    case 404:
      return "Not Found";
    case 413:
      return "Payload Too Large";
    case 500:
      return "Internal Server Error";
    case 502:
      return "Bad Gateway";
    case 503:
      return "Service Unavailable";
    default:
      return "";
  }
}

// The type is inferred, not read from a reply header: back-end requests count as JSON, downloads
// go by the URL's extension. Query and fragment are dropped first, so "/a/clip.MP4?x=1" gives
// "mp4" and then "video/mp4".
std::string MimeOf(const NetEntry& e) {
  if (e.kind == NetKind::Request) return "application/json";
  std::string_view url = e.url;
  url = url.substr(0, url.find_first_of("?#"));
  auto dot = url.rfind('.');
  std::string ext = dot == std::string_view::npos ? "" : std::string(url.substr(dot + 1));
  // tolower is undefined for negative values, which a plain char can hold for non-ASCII bytes,
  // hence the cast.
  for (auto& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (ext == "png") return "image/png";
  if (ext == "jpg" || ext == "jpeg") return "image/jpeg";
  if (ext == "webp") return "image/webp";
  if (ext == "mp4") return "video/mp4";
  if (ext == "webm") return "video/webm";
  return "application/octet-stream";
}

// Splits the query into name/value objects, leaving percent escapes as they stand in the URL.
// "/p?a=1&b#top" gives a = "1" and b = "", because a pair without '=' keeps its name and gets an
// empty value. No query gives an empty array.
Json QueryOf(const std::string& url) {
  Json out = Json::array();
  auto q = url.find('?');
  if (q == std::string::npos) return out;
  std::string_view rest = std::string_view(url).substr(q + 1);
  rest = rest.substr(0, rest.find('#'));
  while (!rest.empty()) {
    auto amp = rest.find('&');
    std::string_view pair = rest.substr(0, amp);
    auto eq = pair.find('=');
    out.push_back({{"name", std::string(pair.substr(0, eq))},
                   {"value", eq == std::string_view::npos ? "" : std::string(pair.substr(eq + 1))}});
    if (amp == std::string_view::npos) break;
    rest = rest.substr(amp + 1);
  }
  return out;
}

// Rebuilds the urlencoded body from the stored fields, so masked values appear here as the mask.
std::string FormText(const NetEntry& e) {
  std::string text;
  for (auto& [k, v] : e.form) {
    if (!text.empty()) text += '&';
    text += engine::FormEncode(k) + "=" + engine::FormEncode(v);
  }
  return text;
}

// Ids start at 1, so 0 means there is no such earlier transfer and is written as null.
Json IdOrNull(uint64_t id) { return id ? Json(id) : Json(nullptr); }

}  // namespace

// The strings of this and the next two functions end up in the archive's "_lumora" block, so
// renaming one changes the file's format. The return after each switch covers a value outside the
// enum.
std::string_view NetKindName(NetKind kind) {
  switch (kind) {
    case NetKind::Request:
      return "request";
    case NetKind::Picture:
      return "picture";
    case NetKind::Video:
      return "video";
  }
  return "request";
}

std::string_view NetHostName(NetHost host) {
  switch (host) {
    case NetHost::Main:
      return "main";
    case NetHost::Backup:
      return "backup";
    case NetHost::Override:
      return "override";
    case NetHost::Media:
      return "media";
  }
  return "main";
}

std::string_view NetEndName(NetEnd end) {
  switch (end) {
    case NetEnd::Pending:
      return "pending";
    case NetEnd::Reply:
      return "reply";
    case NetEnd::HttpError:
      return "http_error";
    case NetEnd::Timeout:
      return "timeout";
    case NetEnd::Failed:
      return "failed";
    case NetEnd::Cancelled:
      return "cancelled";
  }
  return "pending";
}

NetRecorder::NetRecorder(NetRecorderOptions options) : options_(options) {}

// The static pointers are cleared only if they still point here, so destroying one recorder does
// not switch off another that has taken its place.
NetRecorder::~NetRecorder() {
  if (active_ == this) active_ = nullptr;
  if (installed_ == this) installed_ = nullptr;
}

NetEntry& NetRecorder::Start(NetKind kind, const engine::HttpRequest& request) {
  // The oldest entry goes even if it is still pending; a later Finish or Cancel for its id then
  // finds nothing and returns. A maxEntries of 0 means no limit.
  if (options_.maxEntries > 0 && entries_.size() >= options_.maxEntries) entries_.pop_front();
  NetEntry& e = entries_.emplace_back();
  e.id = nextId_++;
  e.kind = kind;
  e.method = MethodName(request.method);
  e.url = RedactSecrets(request.url);
  // Two clocks on purpose: the steady one measures durations and is immune to clock changes, the
  // system one gives the date shown in the archive.
  e.began = std::chrono::steady_clock::now();
  e.startedUnixMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::system_clock::now().time_since_epoch())
                        .count();
  if (request.method == engine::HttpRequest::Method::Post) {
    e.form.reserve(request.fields.size());
    // Secrets are replaced as the entry is made, so the list, the curl command and the archive all
    // work from masked values.
    for (auto& [k, v] : request.fields) e.form.emplace_back(k, SecretField(k) ? std::string(kMask) : v);
    // Of an uploaded file only the names, the type and the byte count are kept, not its contents.
    for (auto& f : request.files) e.files.push_back({f.field, f.fileName, f.contentType, f.bytes.size()});
  }
  return e;
}

uint64_t NetRecorder::BeginRequest(OpCode op, const engine::HttpRequest& request, NetHost host,
                                   uint64_t failoverOf, uint64_t retryOf) {
  NetEntry& e = Start(NetKind::Request, request);
  e.opName = OpCodeName(op);
  // The number on the wire, which is not the enum's value.
  e.opCode = ParseInt64(OpCodeIndex(op)).value_or(-1);
  e.host = host;
  e.failoverOf = failoverOf;
  e.retryOf = retryOf;
  Touch(e.id);
  return e.id;
}

// opName and opCode keep their defaults, empty and -1, as downloads have no operation.
uint64_t NetRecorder::BeginDownload(NetKind kind, const engine::HttpRequest& request) {
  NetEntry& e = Start(kind, request);
  e.host = NetHost::Media;
  Touch(e.id);
  return e.id;
}

// Lets CancelTransfer find the entry by its transport handle. There is no Touch, as the handle is
// not part of the archive.
void NetRecorder::Attach(uint64_t entry, engine::HttpRequestId transfer) {
  if (auto* e = FindMutable(entry)) e->transfer = transfer;
}

void NetRecorder::Finish(uint64_t entry, const engine::HttpResponse& r) {
  NetEntry* e = FindMutable(entry);
  // The first ending wins: a reply that arrives after a cancel, or a second Finish, changes
  // nothing.
  if (!e || e->end != NetEnd::Pending) return;
  e->status = r.status;
  e->firstByteMs = r.firstByteMs;
  e->totalMs =
      r.totalMs >= 0
          ? r.totalMs
          : std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - e->began).count();
  e->replySize = r.body.size();
  e->error = RedactSecrets(r.error);
  // The order decides the outcome: a timeout is reported as such even if a status had arrived, and
  // a reply that is not ok with a status below 400 counts as Failed.
  if (r.ok)
    e->end = NetEnd::Reply;
  else if (r.timedOut)
    e->end = NetEnd::Timeout;
  else if (r.status >= 400)
    e->end = NetEnd::HttpError;
  else
    e->end = NetEnd::Failed;
  // Pictures and videos are bytes nobody reads in a list; only their size is kept.
  if (e->kind == NetKind::Request && !r.body.empty()) {
    std::string_view window = std::string_view(r.body).substr(0, kMaskWindow);
    e->body = RedactSecrets(window);
    // Masking comes before the cut to maxBody, so the mask sees text beyond that limit. With the
    // default options a 2 MiB reply has its first 1 MiB masked and 64 KiB of that kept. The second
    // test marks the body as cut even when the masked window itself fits.
    if (e->body.size() > options_.maxBody || r.body.size() > window.size()) {
      e->body.resize(std::min(e->body.size(), options_.maxBody));
      e->bodyCut = true;
    }
  }
  // The handle is dropped with the ending, so a later CancelTransfer cannot match this entry.
  // Touch comes last, so listeners see the finished entry.
  e->transfer = 0;
  Touch(e->id);
}

void NetRecorder::Cancel(uint64_t entry, std::string component) {
  NetEntry* e = FindMutable(entry);
  if (!e || e->end != NetEnd::Pending) return;
  e->end = NetEnd::Cancelled;
  e->component = std::move(component);
  e->totalMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - e->began).count();
  e->transfer = 0;
  Touch(e->id);
}

void NetRecorder::CancelTransfer(engine::HttpRequestId transfer, std::string component) {
  // 0 is the value of an entry with no handle attached; searching for it would cancel an unrelated
  // pending entry.
  if (!transfer) return;
  // Pending transfers are few and the newest are the likeliest.
  for (auto it = entries_.rbegin(); it != entries_.rend(); ++it) {
    if (it->end == NetEnd::Pending && it->transfer == transfer) {
      Cancel(it->id, std::move(component));
      return;
    }
  }
}

const NetEntry* NetRecorder::Find(uint64_t id) const {
  return const_cast<NetRecorder*>(this)->FindMutable(id);
}

NetEntry* NetRecorder::FindMutable(uint64_t id) {
  // The range test must come first, as the subtraction below is unsigned. With ids 5 to 9 stored,
  // id 7 gives index 2; id 3 has been dropped and gives null.
  if (entries_.empty() || id < entries_.front().id || id > entries_.back().id) return nullptr;
  // Ids grow by one and only the oldest are dropped, so the index follows from the id.
  NetEntry& e = entries_[id - entries_.front().id];
  return e.id == id ? &e : nullptr;
}

void NetRecorder::Clear() {
  // nextId_ is not reset, so ids are not reused and text that HarFile cached for an old id cannot
  // be taken for a new entry's.
  entries_.clear();
  Touch(0);
}

// The revision rises before the event, so a listener already reads the new value. Clear passes 0,
// which is no entry's id.
void NetRecorder::Touch(uint64_t id) {
  ++revision_;
  Changed(id);
}

NetKind DownloadKindOf(std::string_view url) {
  url = url.substr(0, url.find_first_of("?#"));
  auto dot = url.rfind('.');
  // A URL without any dot, or with an ending not listed below, is treated as a picture.
  if (dot == std::string_view::npos) return NetKind::Picture;
  std::string ext(url.substr(dot + 1));
  for (auto& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext == "mp4" || ext == "webm" || ext == "mov" || ext == "m3u8" ? NetKind::Video : NetKind::Picture;
}

std::string PrettyBody(const std::string& body) {
  auto parsed = ParseJson(body);
  if (!parsed) return body;
  // By default dump throws on invalid UTF-8; the replace handler substitutes the bad bytes
  // instead.
  return parsed->dump(2, ' ', false, Json::error_handler_t::replace);
}

// A GET needs only the URL. A POST without files uses urlencoded data, one with files uses -F,
// which makes curl send multipart. File parts name the file only, so the command expects it in the
// working directory.
std::string CurlCommand(const NetEntry& e) {
  std::string cmd = "curl";
  if (e.method == "POST") {
    if (e.files.empty()) {
      for (auto& [k, v] : e.form) cmd += " --data-urlencode " + ShellQuote(k + "=" + v);
    } else {
      for (auto& [k, v] : e.form) cmd += " -F " + ShellQuote(k + "=" + v);
      for (auto& f : e.files) {
        std::string part = f.field + "=@" + f.fileName;
        if (!f.contentType.empty()) part += ";type=" + f.contentType;
        cmd += " -F " + ShellQuote(part);
      }
    }
  }
  return cmd + " " + ShellQuote(e.url);
}

// Builds one archive entry from the stored fields alone. Headers and cookies are not recorded, so
// their arrays are empty, and -1 marks a size or timing that is not known. Names starting with an
// underscore are the format's way to carry custom data.
Json HarEntry(const NetEntry& e) {
  Json request = {{"method", e.method},        {"url", e.url},
                  {"httpVersion", "HTTP/1.1"}, {"cookies", Json::array()},
                  {"headers", Json::array()},  {"queryString", QueryOf(e.url)},
                  {"headersSize", -1},         {"bodySize", 0}};
  if (e.method == "POST") {
    Json params = Json::array();
    for (auto& [k, v] : e.form) params.push_back({{"name", k}, {"value", v}});
    for (auto& f : e.files)
      params.push_back({{"name", f.field}, {"fileName", f.fileName}, {"contentType", f.contentType}});
    Json post = {{"mimeType", e.files.empty() ? "application/x-www-form-urlencoded" : "multipart/form-data"},
                 {"params", std::move(params)}};
    if (e.files.empty()) {
      std::string text = FormText(e);
      request["bodySize"] = text.size();
      post["text"] = std::move(text);
    } else {
      request["bodySize"] = -1;
    }
    request["postData"] = std::move(post);
  }
  // Only these two endings carry a server's answer; the others get the type "x-unknown" and a body
  // size of -1.
  const bool answered = e.end == NetEnd::Reply || e.end == NetEnd::HttpError;
  Json content = {{"size", e.replySize}, {"mimeType", answered ? MimeOf(e) : "x-unknown"}};
  if (!e.body.empty()) content["text"] = e.body;
  if (e.bodyCut) content["comment"] = fmt::format("cut to {} of {} bytes", e.body.size(), e.replySize);
  Json response = {{"status", e.status},
                   {"statusText", StatusText(e.status)},
                   {"httpVersion", "HTTP/1.1"},
                   {"cookies", Json::array()},
                   {"headers", Json::array()},
                   {"content", std::move(content)},
                   {"redirectURL", ""},
                   {"headersSize", -1},
                   {"bodySize", answered ? static_cast<int64_t>(e.replySize) : -1}};
  if (!e.error.empty()) response["_error"] = e.error;
  const double total = e.totalMs >= 0 ? e.totalMs : 0;
  // With a total of 120 ms and a first byte at 80, wait is 80 and receive 40. An unknown first
  // byte puts the whole time in wait, and min keeps receive from going negative. A pending entry
  // shows 0 throughout.
  const double wait = e.firstByteMs >= 0 ? std::min(e.firstByteMs, total) : total;
  Json timings = {{"blocked", -1},           {"dns", -1}, {"connect", -1}, {"send", 0}, {"wait", wait},
                  {"receive", total - wait}, {"ssl", -1}};
  Json custom = {{"id", e.id},
                 {"kind", NetKindName(e.kind)},
                 {"host", NetHostName(e.host)},
                 {"outcome", NetEndName(e.end)},
                 {"failoverOf", IdOrNull(e.failoverOf)},
                 {"retryOf", IdOrNull(e.retryOf)}};
  if (e.kind == NetKind::Request) {
    custom["op"] = e.opName;
    custom["opCode"] = e.opCode;
  }
  if (!e.component.empty()) custom["cancelledBy"] = e.component;
  return Json{{"startedDateTime", IsoTimeUtc(e.startedUnixMs)},
              {"time", total},
              {"request", std::move(request)},
              {"response", std::move(response)},
              {"cache", Json::object()},
              {"timings", std::move(timings)},
              {"_lumora", std::move(custom)}};
}

// Assemble writes the same envelope by hand from ready-made text, so a change to the layout here
// belongs there too.
Json HarDocument(const std::deque<NetEntry>& entries, const std::string& creatorVersion) {
  Json list = Json::array();
  for (const NetEntry& e : entries) list.push_back(HarEntry(e));
  return Json{{"log",
               {{"version", "1.2"},
                {"creator", {{"name", "Lumora"}, {"version", creatorVersion}}},
                {"pages", Json::array()},
                {"entries", std::move(list)}}}};
}

bool WriteFileAtomically(const std::string& path, const std::string& text, std::string* error) {
  // The temporary file sits in the target's directory, so the rename stays within one file system.
  // Its name is fixed, so two writers of the same path must not overlap; HarFile ensures that with
  // writeMu_.
  const std::string temp = path + ".tmp";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    // Writes are buffered, so without the flush a full disk might not show in the test below. The
    // inner scope closes the file before it is renamed.
    out.flush();
    if (!out) {
      if (error) *error = "cannot write " + temp;
      std::error_code ignored;
      std::filesystem::remove(temp, ignored);
      return false;
    }
  }
  std::error_code ec;
  std::filesystem::rename(temp, path, ec);
  if (ec) {
    if (error) *error = "cannot replace " + path + ": " + ec.message();
    std::filesystem::remove(temp, ec);
    return false;
  }
  return true;
}

HarFile::HarFile(std::string path, NetRecorder& recorder, std::string creatorVersion, double intervalSeconds)
    : path_(std::move(path)),
      recorder_(recorder),
      version_(std::move(creatorVersion)),
      interval_(std::chrono::duration_cast<std::chrono::steady_clock::duration>(
          std::chrono::duration<double>(intervalSeconds))) {
  current_ = this;
  // Started in the body, not the initialiser list, because Run uses the mutexes, the condition
  // variable and the other members, which must exist by then.
  thread_ = std::thread([this] { Run(); });
  // The file exists from the start, so even a run killed at once leaves one.
  std::string error;
  if (!Flush(&error)) engine::Log("[LOG][HAR] " + error);
}

HarFile::~HarFile() {
  std::string error;
  // This flush comes before the stop, discards a snapshot still waiting and writes the final
  // state. The join must follow, since the thread uses this object's members.
  if (!Flush(&error)) engine::Log("[LOG][HAR] " + error);
  {
    std::lock_guard lock(mu_);
    stop_ = true;
  }
  cv_.notify_all();
  thread_.join();
  if (current_ == this) current_ = nullptr;
}

// Reads the recorder and cache_ without a lock, so it belongs on the recorder's thread. The
// strings are constant and shared, so the writer thread can keep using them after the cache or the
// recorder has dropped the entry.
std::vector<std::shared_ptr<const std::string>> HarFile::Pieces() {
  const auto& entries = recorder_.Entries();
  // Finished entries never change again: each is turned into text once.
  if (!entries.empty()) std::erase_if(cache_, [&](const auto& kv) { return kv.first < entries.front().id; });
  std::vector<std::shared_ptr<const std::string>> pieces;
  pieces.reserve(entries.size());
  for (const NetEntry& e : entries) {
    if (auto it = cache_.find(e.id); it != cache_.end()) {
      pieces.push_back(it->second);
      continue;
    }
    // The cut to maxBody can split a UTF-8 character, on which the default dump would throw; the
    // replace handler avoids that.
    auto text =
        std::make_shared<const std::string>(HarEntry(e).dump(-1, ' ', false, Json::error_handler_t::replace));
    // A pending entry will still change, so its text is made anew each time until it ends.
    if (e.end != NetEnd::Pending) cache_.emplace(e.id, text);
    pieces.push_back(std::move(text));
  }
  return pieces;
}

// Static and working only on its arguments, so the writer thread can run it without a lock. The
// 256 bytes reserve room for the envelope, and 2 per piece for the ",\n" separator.
std::string HarFile::Assemble(const std::vector<std::shared_ptr<const std::string>>& pieces,
                              const std::string& version) {
  size_t size = 256;
  for (auto& p : pieces) size += p->size() + 2;
  std::string out;
  out.reserve(size);
  out += R"({"log":{"version":"1.2","creator":{"name":"Lumora","version":)";
  // Passing the version through Json adds the quotes and escapes it.
  out += Json(version).dump(-1, ' ', false, Json::error_handler_t::replace);
  out += R"(},"pages":[],"entries":[)";
  for (size_t i = 0; i < pieces.size(); ++i) {
    if (i) out += ",\n";
    out += *pieces[i];
  }
  out += "]}}\n";
  return out;
}

void HarFile::Poll() {
  {
    std::lock_guard lock(mu_);
    // The writer thread leaves its error here for this thread to log; exchange empties it, so it
    // is logged once.
    if (!error_.empty()) engine::Log("[LOG][HAR] " + std::exchange(error_, std::string()));
  }
  if (recorder_.Revision() == written_) return;
  const auto now = std::chrono::steady_clock::now();
  // Returning before written_ is updated keeps the change outstanding, so a later Poll picks it up
  // once the interval has passed.
  if (now - lastWrite_ < interval_) return;
  lastWrite_ = now;
  written_ = recorder_.Revision();
  auto pieces = Pieces();
  {
    std::lock_guard lock(mu_);
    pending_ = Snapshot{++sequence_, std::move(pieces)};  // an older one not yet written is replaced
  }
  cv_.notify_all();
}

// Drops the waiting snapshot and takes a higher sequence number than any handed out so far. mu_ is
// released before writeMu_ is taken, because Run takes mu_ while holding writeMu_, and the
// opposite nesting here could deadlock.
bool HarFile::Flush(std::string* error) {
  const std::string text = Assemble(Pieces(), version_);
  written_ = recorder_.Revision();
  uint64_t sequence = 0;
  {
    std::lock_guard lock(mu_);
    pending_.reset();
    sequence = ++sequence_;
  }
  std::lock_guard write(writeMu_);
  fileSequence_ = sequence;
  return WriteFileAtomically(path_, text, error);
}

void HarFile::Run() {
  while (true) {
    Snapshot snapshot;
    {
      std::unique_lock lock(mu_);
      cv_.wait(lock, [this] { return stop_ || pending_; });
      // Reached without a snapshot only when stopping, so one still waiting at shutdown is written
      // before the thread ends.
      if (!pending_) return;
      snapshot = std::move(*pending_);
      pending_.reset();
    }
    // Joined here, off the main thread.
    const std::string text = Assemble(snapshot.pieces, version_);
    std::lock_guard write(writeMu_);
    // If Poll handed over snapshot 4 and a flush then wrote 5 before this thread got writeMu_, 4
    // is skipped and the newer file stays.
    if (snapshot.sequence < fileSequence_) continue;  // a flush wrote something newer meanwhile
    fileSequence_ = snapshot.sequence;
    std::string error;
    if (!WriteFileAtomically(path_, text, &error)) {
      std::lock_guard lock(mu_);
      error_ = std::move(error);
    }
  }
}

}  // namespace lumora
