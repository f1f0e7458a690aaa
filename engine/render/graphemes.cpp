#include "engine/render/graphemes.h"

#include <unicode/ubrk.h>
#include <unicode/uchar.h>

#include <memory>

#include "engine/render/utf8.h"

namespace engine {
namespace {

struct BreakCloser {
  void operator()(UBreakIterator* b) const { ubrk_close(b); }
};

// ICU is set up once; a thread gets its own copy because break iterators are not shared.
UBreakIterator* CharacterBreaker() {
  thread_local std::unique_ptr<UBreakIterator, BreakCloser> it = [] {
    UErrorCode err = U_ZERO_ERROR;
    UBreakIterator* b = ubrk_open(UBRK_CHARACTER, "", nullptr, 0, &err);
    if (U_FAILURE(err)) b = nullptr;
    return std::unique_ptr<UBreakIterator, BreakCloser>(b);
  }();
  return it.get();
}

bool RegionalIndicator(char32_t c) { return c >= 0x1F1E6 && c <= 0x1F1FF; }

// Characters that never join their neighbours into a cluster (Grapheme_Cluster_Break Other,
// or a line feed): Latin, Greek and Cyrillic letters without combining marks, punctuation,
// currency. Text made of them alone needs no break iterator.
bool StandsAlone(char32_t c) {
  if (c >= 0x20 && c <= 0x7E) return true;
  if (c == '\n') return true;
  if (c >= 0xA0 && c <= 0x24F) return c != 0xAD;  // the soft hyphen is a control
  return (c >= 0x370 && c <= 0x482) || (c >= 0x48A && c <= 0x52F) || (c >= 0x2010 && c <= 0x2027) ||
         (c >= 0x2030 && c <= 0x205E) || (c >= 0x20A0 && c <= 0x20C0) || (c >= 0x2100 && c <= 0x214F);
}

bool AllAlone(std::span<const char32_t> cps) {
  for (size_t i = 0; i < cps.size(); ++i) {
    if (StandsAlone(cps[i])) continue;
    // A zero-width non-joiner right after a line break (or first) has nothing to join.
    if (cps[i] == 0x200C && (i == 0 || cps[i - 1] == '\n')) continue;
    return false;
  }
  return true;
}

}  // namespace

std::vector<size_t> GraphemeBoundaries(std::span<const char32_t> cps) {
  std::vector<size_t> out;
  out.reserve(cps.size() + 1);
  out.push_back(0);
  if (cps.empty()) return out;
  if (AllAlone(cps)) {
    for (size_t i = 1; i <= cps.size(); ++i) out.push_back(i);
    return out;
  }
  // UTF-16 for ICU, with the code point index of every unit.
  std::vector<UChar> u16;
  std::vector<size_t> cpAt;
  u16.reserve(cps.size() + 8);
  cpAt.reserve(cps.size() + 9);
  for (size_t i = 0; i < cps.size(); ++i) {
    char32_t c = cps[i];
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = kReplacementChar;
    if (c >= 0x10000) {
      u16.push_back(static_cast<UChar>(0xD800 + ((c - 0x10000) >> 10)));
      u16.push_back(static_cast<UChar>(0xDC00 + ((c - 0x10000) & 0x3FF)));
      cpAt.push_back(i);
      cpAt.push_back(i);
    } else {
      u16.push_back(static_cast<UChar>(c));
      cpAt.push_back(i);
    }
  }
  cpAt.push_back(cps.size());
  UBreakIterator* it = CharacterBreaker();
  UErrorCode err = U_ZERO_ERROR;
  if (it) ubrk_setText(it, u16.data(), static_cast<int32_t>(u16.size()), &err);
  if (!it || U_FAILURE(err)) {
    // Without ICU every code point stands alone.
    for (size_t i = 1; i <= cps.size(); ++i) out.push_back(i);
    return out;
  }
  for (int32_t b = ubrk_following(it, 0); b != UBRK_DONE; b = ubrk_next(it)) {
    const size_t cp = cpAt[static_cast<size_t>(b)];
    if (cp > out.back()) out.push_back(cp);
  }
  if (out.back() != cps.size()) out.push_back(cps.size());
  ubrk_setText(it, nullptr, 0, &err);  // the buffer dies with this call
  return out;
}

std::vector<size_t> GraphemeBoundaries(std::string_view utf8) {
  std::vector<char32_t> cps;
  cps.reserve(utf8.size());
  for (size_t pos = 0; pos < utf8.size();) cps.push_back(DecodeUtf8(utf8, pos));
  return GraphemeBoundaries(cps);
}

bool IsEmojiCluster(std::span<const char32_t> cluster) {
  if (cluster.empty()) return false;
  for (char32_t c : cluster) {
    if (c == 0xFE0E) return false;  // asks for the text form
    if (c == 0xFE0F || c == 0x20E3 || c == 0x200D || (c >= 0x1F3FB && c <= 0x1F3FF) || RegionalIndicator(c) ||
        (c >= 0xE0020 && c <= 0xE007F))
      return true;
  }
  return u_hasBinaryProperty(static_cast<UChar32>(cluster[0]), UCHAR_EMOJI_PRESENTATION) != 0;
}

}  // namespace engine
