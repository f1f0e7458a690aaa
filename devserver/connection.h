#pragma once
#include <string>

namespace lumora::devserver {

// Drops the TCP connection of a request that is being handled, so the client gets no answer at
// all. The HTTP library does not hand its socket to handlers, so the socket is found among this
// process's descriptors by its two endpoints, which identify it uniquely. Returns false when no
// such socket is found.
bool DropConnection(const std::string& remoteAddr, int remotePort, int localPort);

}  // namespace lumora::devserver
