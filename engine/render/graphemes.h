#pragma once
#include <cstddef>
#include <span>
#include <string_view>
#include <vector>

namespace engine {

// Boundaries of user-perceived characters (extended grapheme clusters: a letter with its marks,
// an emoji with its skin tone, a keycap, a family joined by ZWJ, a flag's two letters), as
// code point indexes from 0 to cps.size(), both ends included.
std::vector<size_t> GraphemeBoundaries(std::span<const char32_t> cps);
std::vector<size_t> GraphemeBoundaries(std::string_view utf8);

// Whether a cluster should be drawn from the colour emoji face: a pictograph shown as emoji
// by default, or a sequence that asks for emoji (U+FE0F, keycap, skin tone, ZWJ, flag).
bool IsEmojiCluster(std::span<const char32_t> cluster);

}  // namespace engine
