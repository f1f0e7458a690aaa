#include "devserver/connection.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string_view>
#include <system_error>

namespace lumora::devserver {
namespace {

// "0100007F:1F90" (IPv4) or 32 hex digits and a port (IPv6), as the kernel's socket tables
// print them: each 32-bit word in host order.
bool ParseEndpoint(const std::string& text, std::string& address, int& port) {
  size_t colon = text.find(':');
  if (colon == std::string::npos) return false;
  std::string hex = text.substr(0, colon);
  port = static_cast<int>(std::strtol(text.c_str() + colon + 1, nullptr, 16));
  char buf[INET6_ADDRSTRLEN] = {};
  if (hex.size() == 8) {
    in_addr a{};
    a.s_addr = static_cast<uint32_t>(std::strtoul(hex.c_str(), nullptr, 16));
    if (!inet_ntop(AF_INET, &a, buf, sizeof buf)) return false;
  } else if (hex.size() == 32) {
    in6_addr a{};
    for (int i = 0; i < 4; ++i) {
      uint32_t word = static_cast<uint32_t>(std::strtoul(hex.substr(i * 8, 8).c_str(), nullptr, 16));
      std::memcpy(a.s6_addr + i * 4, &word, 4);
    }
    if (!inet_ntop(AF_INET6, &a, buf, sizeof buf)) return false;
  } else {
    return false;
  }
  address = buf;
  return true;
}

// The inode of the connected socket with these endpoints, from the kernel's socket tables.
std::string SocketInode(const std::string& remoteAddr, int remotePort, int localPort) {
  for (const char* table : {"/proc/self/net/tcp", "/proc/self/net/tcp6"}) {
    std::ifstream in(table);
    std::string line;
    std::getline(in, line);  // header
    while (std::getline(in, line)) {
      std::istringstream fields(line);
      std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout, inode;
      if (!(fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >> timeout >>
            inode))
        continue;
      std::string localAddr, peerAddr;
      int lport = 0, rport = 0;
      if (!ParseEndpoint(local, localAddr, lport) || !ParseEndpoint(remote, peerAddr, rport)) continue;
      if (lport != localPort || rport != remotePort) continue;
      // A dual-stack listener names IPv4 peers in their mapped form.
      if (peerAddr != remoteAddr && peerAddr != "::ffff:" + remoteAddr && "::ffff:" + peerAddr != remoteAddr)
        continue;
      if (inode != "0") return inode;
    }
  }
  return {};
}

}  // namespace

bool DropConnection(const std::string& remoteAddr, int remotePort, int localPort) {
  const std::string inode = SocketInode(remoteAddr, remotePort, localPort);
  if (inode.empty()) return false;
  const std::string target = "socket:[" + inode + "]";
  // Only the links are read, never the descriptors: the library's other threads open and close
  // theirs meanwhile. The one found belongs to the request being handled on this thread, so it
  // stays open until the handler returns.
  std::error_code ec;
  for (std::filesystem::directory_iterator it("/proc/self/fd", ec), end; !ec && it != end; it.increment(ec)) {
    std::string name = it->path().filename().string();
    char* stop = nullptr;
    long fd = std::strtol(name.c_str(), &stop, 10);
    if (stop == name.c_str() || *stop != '\0') continue;
    std::error_code linkError;
    if (std::filesystem::read_symlink(it->path(), linkError).string() != target || linkError) continue;
    // Shut down, not close: the library still owns the descriptor and closes it itself, so the
    // number cannot be reused under it.
    return shutdown(static_cast<int>(fd), SHUT_RDWR) == 0;
  }
  return false;
}

}  // namespace lumora::devserver
