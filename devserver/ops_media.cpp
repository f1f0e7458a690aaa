// Demo pictures and videos over HTTP: GET <origin>/media/<name>, from <data dir>/media.
//
// The files, made with ffmpeg when missing (cached between data directories):
//   play1.jpg ... play25.jpg      640x360 JPEG, each its own colour and number
//   avatar1.png ... avatar10.png  256x256 PNG
//   story1.jpg ... story6.jpg     720x1280 JPEG
//   banner1.jpg ... banner3.jpg   1200x400 JPEG
//   demo.mp4                      3 s, 640x360, H.264 with AAC sound
//   demo.webm                     3 s, 480x270, VP8 with Vorbis sound
//   ad1.mp4                       10 s advert, 640x360, H.264 with AAC, a countdown 10..1 on screen
//   broken.jpg                    the first half of play1.jpg (a truncated JPEG)
//   notapicture.jpg               a text file under a picture's name
// Other areas form the address with MediaUrl(ctx, "play3.jpg").
#include <fcntl.h>
#include <fmt/format.h>
#include <httplib.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <thread>
#include <vector>

#include "devserver/media_files.h"
#include "devserver/ops.h"

// Passed to posix_spawnp in Run, so that ffmpeg starts with the server's own environment. POSIX
// leaves this declaration to the program.
extern char** environ;

namespace lumora::devserver {
namespace fs = std::filesystem;

namespace {

// Bumped whenever the set of files or their look changes, so old caches are not used.
constexpr const char* kMediaVersion = "1";
// The longest a request waits for the files to be prepared; after that it looks for its file
// anyway.
constexpr auto kReadyWait = std::chrono::seconds(60);
// 64 * 2^20 = 67108864 bytes. A served file is read into memory whole, so this also bounds the
// memory for one reply.
constexpr uintmax_t kMaxServedBytes = 64u << 20;

// One value per thread, so threads serving different ports at the same time each build addresses
// with their own. It is 0 outside a MediaOriginScope.
thread_local int currentPort = 0;

void Say(const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); }

// Applied both to requested names and to files copied from the cache. With no slash and no leading
// dot a name can't leave the directory, and bookkeeping entries such as ".complete" and ".lock"
// are neither served nor copied.
bool ValidName(std::string_view name) {
  if (name.empty() || name.size() > 128 || name.front() == '.') return false;
  for (char c : name) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                    c == '.' || c == '-';
    if (!ok) return false;
  }
  return true;
}

// Goes by the extension alone, case included: "a.JPG" gets the general binary type.
// notapicture.jpg is therefore sent as image/jpeg although it holds text, which is what that file
// is for.
const char* ContentType(const fs::path& file) {
  static const std::map<std::string, const char*> types = {
      {".jpg", "image/jpeg"},      {".jpeg", "image/jpeg"},
      {".png", "image/png"},       {".gif", "image/gif"},
      {".webp", "image/webp"},     {".mp4", "video/mp4"},
      {".webm", "video/webm"},     {".mov", "video/quicktime"},
      {".avi", "video/x-msvideo"}, {".txt", "text/plain; charset=utf-8"},
  };
  auto it = types.find(file.extension().string());
  return it == types.end() ? "application/octet-stream" : it->second;
}

// Runs a fixed argument vector (no shell); true when it exits with 0.
bool Run(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  // The pointers borrow the strings in args, which outlive the spawn call. The cast is needed
  // because the interface takes char* without const.
  for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The child reads from /dev/null, so it can't take input from the server's terminal.
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  // Looks the program up in PATH. Failure is the returned number, not -1 with errno.
  const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return false;
  int status = 0;
  // A signal can interrupt the wait before the child ends; then it must be repeated, or the child
  // would be left unreaped.
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return false;
  }
  // The exit code has a meaning only after a normal exit, so a child killed by a signal counts as
  // failed.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::string FontFile() {
  for (const char* f : {"/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
                        "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"}) {
    std::error_code ec;
    if (fs::exists(f, ec)) return f;
  }
  return {};
}

// A drawtext filter (empty without a font: the pictures then differ by colour only).
std::string Text(const std::string& font, const std::string& text, int size, const std::string& where) {
  if (font.empty()) return {};
  // Starts with a comma because it is appended to an existing filter chain. The text is put
  // between quotes unescaped, so callers must escape what ffmpeg treats specially.
  return fmt::format(
      ",drawtext=fontfile={}:text='{}':fontsize={}:fontcolor=white:borderw=3:bordercolor=black@0.6:{}", font,
      text, size, where);
}

// Puts the common options in front. -y overwrites an existing output without asking, and -nostdin
// keeps ffmpeg from waiting for keys.
std::vector<std::string> Ffmpeg(std::vector<std::string> args) {
  std::vector<std::string> all = {"ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-y"};
  all.insert(all.end(), args.begin(), args.end());
  return all;
}

// Makes every file into dir (a fresh temporary directory). False when ffmpeg fails.
bool MakeAll(const fs::path& dir) {
  const std::string font = FontFile();
  const std::string centre = "x=(w-tw)/2:y=(h-th)/2";
  // Frames count from 0, so n+1 prints 1 on the first one, matching -start_number 1 in the file
  // names. The doubled backslashes leave one for ffmpeg, which would otherwise take the colon as
  // an option separator.
  const std::string number = "%{eif\\:n+1\\:d}";
  // One ffmpeg run draws a whole series, a frame per file. The hue turns by hueStep degrees each
  // frame, and the steps below go round the circle once: 25 * 14.4, 10 * 36, 6 * 60 and 3 * 120
  // are each 360.
  auto pictures = [&](const char* colour, const char* size, double hueStep, int count,
                      const std::string& label, int fontSize, const std::string& pattern, bool png) {
    std::vector<std::string> args = {"-f",
                                     "lavfi",
                                     "-i",
                                     fmt::format("color=c={}:s={}:r=25,hue=h=n*{}{}", colour, size, hueStep,
                                                 Text(font, label, fontSize, centre)),
                                     "-frames:v",
                                     std::to_string(count),
                                     "-start_number",
                                     "1",
                                     "-f",
                                     "image2"};
    if (png) {
      args.insert(args.end(), {"-c:v", "png"});
    } else {
      args.insert(args.end(), {"-q:v", "4"});
    }
    // The output path goes last, since ffmpeg applies options to the file that follows them.
    args.push_back((dir / pattern).string());
    return Run(Ffmpeg(args));
  };
  bool ok = pictures("0xd23c3c", "640x360", 14.4, 25, number, 170, "play%d.jpg", false) &&
            pictures("0x3b7dd8", "256x256", 36, 10, number, 130, "avatar%d.png", true) &&
            pictures("0x8a3bd8", "720x1280", 60, 6, "Story " + number, 110, "story%d.jpg", false) &&
            pictures("0x20a060", "1200x400", 120, 3, "Banner " + number, 130, "banner%d.jpg", false);
  // +faststart moves the index to the front of the mp4, so playback can begin before the whole
  // file has arrived. At 25 frames a second, -g 25 gives a key frame at least every second.
  ok = ok &&
       Run(Ffmpeg({"-f",         "lavfi",   "-i",        "testsrc2=size=640x360:rate=25:duration=3",
                   "-f",         "lavfi",   "-i",        "sine=frequency=440:sample_rate=44100:duration=3",
                   "-c:v",       "libx264", "-preset",   "ultrafast",
                   "-pix_fmt",   "yuv420p", "-g",        "25",
                   "-c:a",       "aac",     "-b:a",      "64k",
                   "-ac",        "2",       "-shortest", "-movflags",
                   "+faststart", "-f",      "mp4",       (dir / "demo.mp4").string()}));
  ok = ok && Run(Ffmpeg({"-f",        "lavfi",
                         "-i",        "testsrc2=size=480x270:rate=25:duration=3",
                         "-f",        "lavfi",
                         "-i",        "sine=frequency=660:sample_rate=48000:duration=3",
                         "-c:v",      "libvpx",
                         "-deadline", "realtime",
                         "-cpu-used", "8",
                         "-b:v",      "600k",
                         "-g",        "25",
                         "-c:a",      "libvorbis",
                         "-ac",       "2",
                         "-shortest", "-f",
                         "webm",      (dir / "demo.webm").string()}));
  // The number starts at 10 when t is 0 and falls as the clip plays. Without a font both parts are
  // empty, and the advert is a plain colour with sound.
  const std::string countdown =
      Text(font, "%{eif\\:10-t\\:d}", 220, centre) + Text(font, "AD", 48, "x=24:y=24");
  ok = ok &&
       Run(Ffmpeg({"-f",         "lavfi",   "-i",        "color=c=0x202040:s=640x360:r=25:d=10" + countdown,
                   "-f",         "lavfi",   "-i",        "sine=frequency=520:sample_rate=44100:duration=10",
                   "-c:v",       "libx264", "-preset",   "ultrafast",
                   "-pix_fmt",   "yuv420p", "-g",        "25",
                   "-c:a",       "aac",     "-b:a",      "64k",
                   "-ac",        "2",       "-shortest", "-movflags",
                   "+faststart", "-f",      "mp4",       (dir / "ad1.mp4").string()}));
  if (!ok) return false;
  // Bad inputs for the clients' tests.
  std::ifstream in(dir / "play1.jpg", std::ios::binary);
  std::string jpeg((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Needs play1.jpg, hence its place after the ffmpeg runs. The temporary streams close at the end
  // of each statement, so both files are written before the return.
  std::ofstream(dir / "broken.jpg", std::ios::binary) << jpeg.substr(0, jpeg.size() / 2);
  std::ofstream(dir / "notapicture.jpg", std::ios::binary) << "this is not a picture\n";
  return true;
}

// The first variable that is set and not empty wins. The version is the last part of the path, so
// a new version starts with an empty directory. With none set the result is empty, and Prepare
// uses a directory inside dir.
fs::path CacheDir() {
  if (const char* d = std::getenv("LUMORA_MEDIA_CACHE"); d && *d) return fs::path(d) / kMediaVersion;
  if (const char* d = std::getenv("XDG_CACHE_HOME"); d && *d)
    return fs::path(d) / "lumora-devserver-media" / kMediaVersion;
  if (const char* d = std::getenv("HOME"); d && *d)
    return fs::path(d) / ".cache/lumora-devserver-media" / kMediaVersion;
  return {};
}

// Fills the shared cache once (other processes wait on its lock), then copies what dir lacks.
bool Prepare(const fs::path& dir) {
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec) {
    Say(fmt::format("[MEDIA] cannot create {}: {}", dir.string(), ec.message()));
    return false;
  }
  // The marker is written last, so finding it means an earlier run got to the end. A picture
  // deleted afterwards is not made again while the marker stands.
  if (fs::exists(dir / ".complete", ec)) return true;
  fs::path cache = CacheDir();
  if (cache.empty()) cache = dir / ".cache";
  fs::create_directories(cache, ec);
  if (ec) {
    // If the shared place can't be created, for instance in a read-only home, the files are made
    // under dir.
    cache = dir / ".cache";
    fs::create_directories(cache, ec);
  }
  // O_CLOEXEC keeps the descriptor out of ffmpeg; an inherited copy would hold the lock as long as
  // the child ran. If the file can't be opened, the work goes on without a lock.
  const int lock = ::open((cache / ".lock").c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0644);
  if (lock >= 0) flock(lock, LOCK_EX);
  // Checked after the lock is taken, so a process that waited for another one finds the cache
  // filled and skips the work.
  bool ok = fs::exists(cache / ".complete", ec);
  if (!ok) {
    const auto started = std::chrono::steady_clock::now();
    // Lies inside the cache so the renames below stay on one filesystem. The process id keeps the
    // name apart from that of other running processes, and a leftover under the same name is
    // cleared first.
    const fs::path tmp = cache / fmt::format(".tmp-{}", ::getpid());
    fs::remove_all(tmp, ec);
    fs::create_directories(tmp, ec);
    ok = MakeAll(tmp);
    if (ok) {
      for (auto& e : fs::directory_iterator(tmp, ec)) fs::rename(e.path(), cache / e.path().filename(), ec);
      // Written after the files are moved, so a run broken off earlier leaves no marker and the
      // next one starts again.
      std::ofstream(cache / ".complete") << kMediaVersion << "\n";
      Say(fmt::format(
          "[MEDIA] demo media made in {} ms",
          std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started)
              .count()));
    } else {
      Say("[MEDIA] could not make the demo media (is ffmpeg installed?)");
    }
    fs::remove_all(tmp, ec);
  }
  // Closing the descriptor releases the lock.
  if (lock >= 0) ::close(lock);
  if (!ok) return false;
  for (auto& e : fs::directory_iterator(cache, ec)) {
    const std::string name = e.path().filename().string();
    // The leading dot keeps the marker, the lock file and temporary directories from being copied.
    if (!ValidName(name) || !e.is_regular_file()) continue;
    // Files already in dir are kept, so a picture placed there by hand wins over the demo one.
    fs::copy_file(e.path(), dir / name, fs::copy_options::skip_existing, ec);
  }
  std::ofstream(dir / ".complete") << kMediaVersion << "\n";
  return true;
}

// Shared by the preparing thread and the request handlers, with ready guarded by mu. It says that
// the preparation has ended, not that it succeeded.
struct MediaState {
  std::mutex mu;
  std::condition_variable cv;
  bool ready = false;
};

// One preparation per directory per process (the main and the backup port share it).
std::shared_ptr<MediaState> StateFor(const fs::path& dir) {
  static std::mutex mu;
  static std::map<std::string, std::shared_ptr<MediaState>> states;
  std::lock_guard lock(mu);
  // The first use of a directory creates an empty pointer, which starts the preparation below. The
  // key is the path as written, so "media" and "./media" count as two directories.
  auto& s = states[dir.string()];
  if (!s) {
    s = std::make_shared<MediaState>();
    // The thread is detached and may outlive this call, so it holds its own copies of the pointer
    // and the path.
    std::thread([s, dir] {
      Prepare(dir);
      std::lock_guard l(s->mu);
      // Set even when Prepare fails; otherwise each request would wait the full time before
      // getting its 404.
      s->ready = true;
      s->cv.notify_all();
    }).detach();
  }
  return s;
}

}  // namespace

// Keeps the earlier port and puts it back at the end, so scopes can be nested. The value belongs
// to the thread, so the scope must end on the thread where it began.
MediaOriginScope::MediaOriginScope(int port) : previous_(currentPort) { currentPort = port; }
MediaOriginScope::~MediaOriginScope() { currentPort = previous_; }

// The port comes from the current thread's MediaOriginScope, not from the context, so call it
// within one. With port 8080, "play3.jpg" gives an address ending in ":8080/media/play3.jpg". The
// name goes in unescaped.
std::string MediaUrl(const OpContext&, std::string_view name) {
  return fmt::format("http://127.0.0.1:{}/media/{}", currentPort, name);
}

// Preparation starts here, in the background, so the server can be set up without waiting for
// ffmpeg. The handler keeps copies of the state and the path because it runs long after this call.
void InstallMediaRoute(httplib::Server& server, const fs::path& dir) {
  std::shared_ptr<MediaState> state = StateFor(dir);
  server.Get("/media/([^/]+)", [state, dir](const httplib::Request& req, httplib::Response& res) {
    const std::string name = req.matches.size() > 1 ? req.matches[1].str() : std::string();
    auto notFound = [&res] {
      res.status = 404;
      res.set_content("Not Found", "text/plain");
    };
    if (!ValidName(name)) return notFound();
    {
      // The inner block drops the lock before the file is read, so requests don't hold each other
      // up. Once ready is set the wait returns at once.
      std::unique_lock lock(state->mu);
      state->cv.wait_for(lock, kReadyWait, [&] { return state->ready; });
    }
    const fs::path file = dir / name;
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) return notFound();
    const uintmax_t size = fs::file_size(file, ec);
    if (ec || size > kMaxServedBytes) return notFound();
    std::ifstream in(file, std::ios::binary);
    std::string body(size, '\0');
    // A file that became shorter after its size was taken fails this read and gives a 404 rather
    // than a body padded with zeros.
    if (!in.read(body.data(), std::streamsize(size))) return notFound();
    res.set_header("Cache-Control", "max-age=3600");
    res.set_content(std::move(body), ContentType(file));
  });
}

// This area adds no tables or operations to the registry; its files are served through
// InstallMediaRoute.
void RegisterMediaArea(Registry&) {}

}  // namespace lumora::devserver
