#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace engine {

// Embedding levels of one paragraph (even: left to right, odd: right to left). The paragraph's
// own direction comes from its first strong character; left to right when it has none.
struct BidiParagraph {
  std::vector<uint8_t> levels;  // one per code point
  uint8_t baseLevel = 0;
  bool mixed = false;  // false: every level is 0 and nothing needs reordering
};
BidiParagraph ResolveBidi(std::span<const char32_t> paragraph);

// Logical indexes of one line's characters in the order they are drawn, left to right, from
// that line's levels. Trailing spaces take the paragraph's level first, as the algorithm says.
std::vector<size_t> VisualOrder(std::span<const uint8_t> levels, uint8_t baseLevel,
                                std::span<const char32_t> chars);

}  // namespace engine
