#pragma once
#include <string>
#include <string_view>

namespace engine {

// A media address fit for log lines and error texts: the query, the fragment and any
// user:password part are dropped (signed links carry their tokens there).
std::string SafeMediaUrl(std::string_view url);

// The FFmpeg protocols an address may use: "http,https,tcp,tls" for http(s) URLs (a remote
// playlist must not reach local files), "file" for file: URLs and plain paths, and "" for
// any other scheme, which is refused.
std::string MediaProtocols(std::string_view url);

}  // namespace engine
