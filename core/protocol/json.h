#pragma once
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

// JSON helpers shared by the client and the local back end.
namespace lumora {

// Objects keep their keys in the order received or inserted.
using Json = nlohmann::ordered_json;

// Parses without throwing; nullopt for text that is not JSON.
std::optional<Json> ParseJson(std::string_view text);

// "As text": a JSON string taken unchanged; nullopt for any other kind.
std::optional<std::string> AsText(const Json& v);
// "Text form": any scalar turned into text (strings unchanged, integers in decimal, doubles as
// the shortest round-trip text, true/false as "True"/"False", null as ""); nullopt for lists and maps.
std::optional<std::string> TextForm(const Json& v);
// Key lookups on an object; nullopt when v is not an object or the key is absent.
const Json* Find(const Json& obj, std::string_view key);
std::optional<std::string> TextFormAt(const Json& obj, std::string_view key);
std::optional<std::string> AsTextAt(const Json& obj, std::string_view key);
// A JSON integer (signed or unsigned) as 64-bit; nullopt for any other kind or out of range.
std::optional<int64_t> AsInt(const Json& v);
// Parses decimal text (optional sign, digits only) into a 32-bit integer.
std::optional<int32_t> ParseInt32(std::string_view text);
std::optional<int64_t> ParseInt64(std::string_view text);
// Integer either as a JSON integer or decimal text.
std::optional<int64_t> IntOrText(const Json& v);

std::string Dump(const Json& v);

}  // namespace lumora
