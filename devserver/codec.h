#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Text codings of the back-end protocol: percent escapes, form bodies, cookies.
namespace lumora::devserver {

using KeyValues = std::vector<std::pair<std::string, std::string>>;

// Decodes %XX escapes; a malformed escape is kept as it stands. With plusAsSpace, '+' becomes ' '
// (form and query decoding); without it '+' stays (the client's own escaping never leaves one).
std::string PercentDecode(std::string_view text, bool plusAsSpace = false);
// The client's data escaping: everything but letters, digits and "-_.~" as %XX (upper-case hex).
std::string PercentEncode(std::string_view text);

// "a=1&b=2" into pairs in order, both sides decoded once (plus as space). Empty pieces are skipped.
KeyValues ParseUrlEncoded(std::string_view text);
// The query part of a request target ("/backend/?op_code=2" gives "op_code=2"), "" without one.
std::string_view QueryOf(std::string_view target);

// "data[phone]" gives "phone"; nullopt for any other name (including "data[]").
std::optional<std::string> DataKeyOf(std::string_view fieldName);

// Value of one cookie in a Cookie header ("a=1; LUMORASESS=ff"); nullopt when absent.
std::optional<std::string> CookieValue(std::string_view header, std::string_view name);

// Keys whose values are secrets: never logged, shown or kept in the clear.
bool IsSecretKey(std::string_view key);
// What logs and the request list show instead of a secret value ("" stays "", so an empty
// secret is still visible as empty).
std::string MaskSecret(std::string_view key, std::string_view value);

// Digits only: "+7 (999) 000-00-01" gives "79990000001".
std::string DigitsOnly(std::string_view text);
std::string AsciiLower(std::string_view text);
bool IsLowerHex(std::string_view text, size_t length);

}  // namespace lumora::devserver
