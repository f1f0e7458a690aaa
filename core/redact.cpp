/*
 * Masks secrets in one pass over the line, copying text as it goes and acting on two marks: '='
 * for URL and form pairs, and a closing quote for JSON members. At either mark the key is already
 * in the output, so a match only has to replace the value and jump past it.
 */
#include "core/redact.h"

#include <array>
#include <cctype>

namespace lumora {
namespace {

constexpr std::array<std::string_view, 5> kSecretKeys = {"password", "new_password", "code", "token",
                                                         "guest_id"};

// isalnum needs the unsigned cast: a negative char is undefined behaviour.
bool IsKeyChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// Finds `key` ending exactly at `end` (exclusive) with a word boundary before it.
bool SecretKeyEndingAt(std::string_view s, size_t end, std::string_view* keyOut) {
  for (auto k : kSecretKeys) {
    if (end < k.size()) continue;
    size_t start = end - k.size();
    if (s.substr(start, k.size()) != k) continue;
    // Keeps "zipcode" from matching "code". For "new_password" the "password" entry fails here on
    // '_' and the longer entry matches next.
    if (start > 0 && IsKeyChar(s[start - 1])) continue;
    *keyOut = k;
    return true;
  }
  return false;
}

}  // namespace

bool IsSecretKey(std::string_view key) {
  for (auto k : kSecretKeys)
    if (k == key) return true;
  return false;
}

bool IsPasswordKey(std::string_view key) { return key == "password" || key == "new_password"; }

std::string RedactSecrets(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  size_t i = 0;
  while (i < s.size()) {
    char c = s[i];
    std::string_view key;
    // key=value or data[key]=value
    if (c == '=') {
      size_t keyEnd = i;
      if (keyEnd > 0 && s[keyEnd - 1] == ']') --keyEnd;
      // With a ']' skipped, a '[' must stand right before the key, as in "data[code]=1234&x=1",
      // which becomes "data[code]=***&x=1".
      if (SecretKeyEndingAt(s, keyEnd, &key) &&
          (keyEnd == i || (keyEnd >= key.size() + 1 && s[keyEnd - key.size() - 1] == '['))) {
        out.push_back('=');
        size_t j = i + 1;
        while (j < s.size() && s[j] != '&' && s[j] != ' ' && s[j] != ']' && s[j] != '\n' && s[j] != ';' &&
               s[j] != ',')
          ++j;
        // An empty value gets no mask, so the log shows that it was empty.
        if (j > i + 1) out += kMask;
        i = j;
        continue;
      }
    }
    // "key" : value. A reply's "code" is a dial code or an error code, never the SMS code: that one
    // only travels in the request, as data[code].
    if (c == '"' && i > 0) {
      if (SecretKeyEndingAt(s, i, &key) && key != "code" && i >= key.size() + 1 &&
          s[i - key.size() - 1] == '"') {
        size_t j = i + 1;
        while (j < s.size() && (s[j] == ' ' || s[j] == ':')) ++j;
        // Without a colon the quoted word is a value or a list item, not a member name.
        bool sawColon = s.substr(i + 1, j - i - 1).find(':') != std::string_view::npos;
        if (sawColon && j < s.size()) {
          out.append(s.substr(i, j - i));
          if (s[j] == '"') {
            size_t k = j + 1;
            while (k < s.size() && s[k] != '"') k += (s[k] == '\\') ? 2 : 1;
            out += '"';
            out += kMask;
            out += '"';
            // k can overshoot the end after a trailing backslash, so i is clamped.
            i = k < s.size() ? k + 1 : s.size();
            continue;
          }
          bool numeric = s[j] == '-' || std::isdigit(static_cast<unsigned char>(s[j]));
          if (numeric) {
            size_t k = j;
            while (k < s.size() && (std::isalnum(static_cast<unsigned char>(s[k])) || s[k] == '.' ||
                                    s[k] == '-' || s[k] == '+'))
              ++k;
            out += kMask;
            i = k;
            continue;
          }
          // true, null, lists and maps are not masked whole; scanning goes on from the value, so
          // keys nested in it are still checked.
          i = j;
          continue;
        }
      }
    }
    out.push_back(c);
    ++i;
  }
  return out;
}

}  // namespace lumora
