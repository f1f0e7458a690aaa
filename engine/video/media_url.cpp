/*
 * Cuts media addresses down for log lines and picks the FFmpeg protocols for them, working on the
 * text alone.
 */
#include "engine/video/media_url.h"

#include <cctype>

namespace engine {
namespace {

// Only s is folded, so prefix must be lower case.
bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
  if (s.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(s[i])) != prefix[i]) return false;
  return true;
}

}  // namespace

std::string SafeMediaUrl(std::string_view url) {
  std::string_view rest = url;
  std::string out;
  const size_t scheme = rest.find("://");
  if (scheme != std::string_view::npos && rest.find_first_of("/?#") >= scheme) {
    out.append(rest.substr(0, scheme + 3));
    rest.remove_prefix(scheme + 3);
    const size_t hostEnd = rest.find_first_of("/?#");
    // The last @ before the path counts, so a password that holds one goes whole: u:a@b@host
    // leaves host.
    const size_t at = rest.substr(0, hostEnd).rfind('@');
    if (at != std::string_view::npos) rest.remove_prefix(at + 1);
  }
  const size_t cut = rest.find_first_of("?#");
  out.append(rest.substr(0, cut));
  if (cut != std::string_view::npos) out.append("?…");
  return out;
}

std::string MediaProtocols(std::string_view url) {
  if (StartsWithNoCase(url, "http://") || StartsWithNoCase(url, "https://")) return "http,https,tcp,tls";
  if (StartsWithNoCase(url, "file:")) return "file";
  // FFmpeg reads a leading run of these characters before ':' as a protocol name.
  size_t i = 0;
  // For rtmp: the run ends at the colon and the address is refused; for clips/a:b it ends at the
  // slash and the text counts as a path.
  while (i < url.size() && (std::isalnum(static_cast<unsigned char>(url[i])) || url[i] == '+' ||
                            url[i] == '-' || url[i] == '.' || url[i] == ','))
    ++i;
  if (i > 0 && i < url.size() && url[i] == ':') return "";
  return "file";
}

}  // namespace engine
