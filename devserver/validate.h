#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The forms the back end accepts for request values. Each check says yes or no; the operations
// turn a no into error 4 with the key's name.
namespace lumora::devserver {

// Whole UTF-8 text without control characters.
bool IsCleanText(std::string_view text);
// A person's name: clean text with at least one non-space character and at most 64 characters.
bool IsName(std::string_view text);
// An optional short text (middle name, Instagram account): "" or clean text of at most 64 characters.
bool IsShortText(std::string_view text);
size_t CountCharacters(std::string_view utf8);

// A telephone number as the client sends it: dialling code and number, "+", spaces, "-", "(" and
// ")" allowed; 5 to 15 digits. The digits, or nullopt.
std::optional<std::string> PhoneDigits(std::string_view text);
// "" or a plain address: one "@", something on both sides, a "." after it, ASCII without spaces.
bool IsEmail(std::string_view text);
// The client's MD5 of a password or guest id: 32 hexadecimal digits in either case.
bool IsMd5Digest(std::string_view text);
// "1" (iOS and others) or "2" (Android).
bool IsOs(std::string_view text);
// "1" male or "0" female.
bool IsSex(std::string_view text);
// A positive decimal id of at most 9 digits, without sign or leading zeros.
std::optional<int64_t> PositiveId(std::string_view text);
// Ids joined by "," without spaces, each a PositiveId, none twice, at most maxCount; "" is none.
std::optional<std::vector<int64_t>> IdList(std::string_view text, size_t maxCount);
// Unix seconds of a birth date: a decimal integer (negative before 1970) from 1900-01-01 up to now.
std::optional<int64_t> BirthdaySeconds(std::string_view text, int64_t now);
// A version such as "1.0" or "2.15.3": numbers of at most 6 digits joined by single dots.
bool IsVersion(std::string_view text);

}  // namespace lumora::devserver
