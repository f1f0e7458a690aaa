#pragma once
#include <string>

namespace lumora::devserver {

// Drops the TCP connection of a request that is being handled, so the client gets no answer at
// all. The HTTP library does not hand its socket to handlers, so the socket is found by its two
// endpoints in the kernel's socket table and then by its inode among this process's descriptor
// links, without touching descriptors that other threads may be closing. Returns false when no
// such socket is found.
bool DropConnection(const std::string& remoteAddr, int remotePort, int localPort);

}  // namespace lumora::devserver
