#pragma once
#include <filesystem>

namespace httplib {
class Server;
}

namespace lumora::devserver {

// Serves GET <origin>/media/<name> from dir; names outside [A-Za-z0-9_.-]+ (or starting with a
// dot) and missing files get 404. The demo files are made in the background when missing, so
// the server is up at once; a request that comes before they are ready waits for them.
void InstallMediaRoute(httplib::Server& server, const std::filesystem::path& dir);

// While alive, MediaUrl on this thread forms URLs on 127.0.0.1:port (the port the request came in on).
class MediaOriginScope {
 public:
  explicit MediaOriginScope(int port);
  ~MediaOriginScope();
  MediaOriginScope(const MediaOriginScope&) = delete;
  MediaOriginScope& operator=(const MediaOriginScope&) = delete;

 private:
  int previous_;
};

}  // namespace lumora::devserver
