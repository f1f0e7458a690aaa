#include "devserver/connection.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <system_error>

namespace lumora::devserver {
namespace {

int PortOf(const sockaddr_storage& a) {
  if (a.ss_family == AF_INET) return ntohs(reinterpret_cast<const sockaddr_in&>(a).sin_port);
  if (a.ss_family == AF_INET6) return ntohs(reinterpret_cast<const sockaddr_in6&>(a).sin6_port);
  return -1;
}

std::string AddressOf(const sockaddr_storage& a) {
  char buf[INET6_ADDRSTRLEN] = {};
  if (a.ss_family == AF_INET)
    inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in&>(a).sin_addr, buf, sizeof buf);
  else if (a.ss_family == AF_INET6)
    inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6&>(a).sin6_addr, buf, sizeof buf);
  return buf;
}

bool Matches(int fd, const std::string& remoteAddr, int remotePort, int localPort) {
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISSOCK(st.st_mode)) return false;
  sockaddr_storage local{}, peer{};
  socklen_t len = sizeof local;
  if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &len) != 0 || PortOf(local) != localPort)
    return false;
  len = sizeof peer;
  if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &len) != 0 || PortOf(peer) != remotePort)
    return false;
  return AddressOf(peer) == remoteAddr;
}

}  // namespace

bool DropConnection(const std::string& remoteAddr, int remotePort, int localPort) {
  std::error_code ec;
  for (std::filesystem::directory_iterator it("/proc/self/fd", ec), end; !ec && it != end; it.increment(ec)) {
    std::string name = it->path().filename().string();
    char* stop = nullptr;
    long fd = std::strtol(name.c_str(), &stop, 10);
    if (stop == name.c_str() || *stop != '\0') continue;
    if (!Matches(static_cast<int>(fd), remoteAddr, remotePort, localPort)) continue;
    // Shut down, not close: the library still owns the descriptor and closes it itself, so the
    // number cannot be reused under it.
    return shutdown(static_cast<int>(fd), SHUT_RDWR) == 0;
  }
  return false;
}

}  // namespace lumora::devserver
