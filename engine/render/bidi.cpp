#include "engine/render/bidi.h"

#include <fribidi.h>

#include <algorithm>

namespace engine {
namespace {

// Characters that can make a paragraph need the algorithm at all: right-to-left letters and
// the explicit direction marks and embeddings. Anything else is left to right at level 0.
bool MayReorder(char32_t c) {
  return (c >= 0x0590 && c <= 0x08FF) || (c >= 0xFB1D && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFF) ||
         (c >= 0x10800 && c <= 0x10FFF) || (c >= 0x1E800 && c <= 0x1EFFF) || c == 0x200F || c == 0x061C ||
         (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

}  // namespace

BidiParagraph ResolveBidi(std::span<const char32_t> paragraph) {
  BidiParagraph out;
  out.levels.assign(paragraph.size(), 0);
  if (std::none_of(paragraph.begin(), paragraph.end(), MayReorder)) return out;
  const auto n = static_cast<FriBidiStrIndex>(paragraph.size());
  std::vector<FriBidiChar> chars(paragraph.begin(), paragraph.end());
  std::vector<FriBidiCharType> types(paragraph.size());
  std::vector<FriBidiBracketType> brackets(paragraph.size());
  std::vector<FriBidiLevel> levels(paragraph.size());
  fribidi_get_bidi_types(chars.data(), n, types.data());
  fribidi_get_bracket_types(chars.data(), n, types.data(), brackets.data());
  FriBidiParType dir = FRIBIDI_PAR_ON;
  const FriBidiLevel max =
      fribidi_get_par_embedding_levels_ex(types.data(), brackets.data(), n, &dir, levels.data());
  if (max == 0) return out;  // the library failed: keep the text as it is
  out.baseLevel = FRIBIDI_IS_RTL(dir) ? 1 : 0;
  for (size_t i = 0; i < paragraph.size(); ++i) {
    out.levels[i] = static_cast<uint8_t>(std::max<FriBidiLevel>(0, levels[i]));
    if (out.levels[i] != 0) out.mixed = true;
  }
  return out;
}

std::vector<size_t> VisualOrder(std::span<const uint8_t> levels, uint8_t baseLevel,
                                std::span<const char32_t> chars) {
  std::vector<uint8_t> lv(levels.begin(), levels.end());
  for (size_t i = lv.size(); i-- > 0 && i < chars.size() && (chars[i] == ' ' || chars[i] == '\t');)
    lv[i] = baseLevel;
  std::vector<size_t> order(lv.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  if (lv.empty()) return order;
  uint8_t highest = 0, lowestOdd = 255;
  for (uint8_t l : lv) {
    highest = std::max(highest, l);
    if (l % 2) lowestOdd = std::min(lowestOdd, l);
  }
  // From the highest level down to the lowest odd one, reverse every stretch at that level or
  // above.
  for (int level = highest; level >= lowestOdd && level > 0; --level) {
    for (size_t i = 0; i < lv.size();) {
      if (lv[order[i]] < level) {
        ++i;
        continue;
      }
      size_t j = i;
      while (j < lv.size() && lv[order[j]] >= level) ++j;
      std::reverse(order.begin() + static_cast<std::ptrdiff_t>(i),
                   order.begin() + static_cast<std::ptrdiff_t>(j));
      i = j;
    }
  }
  return order;
}

}  // namespace engine
