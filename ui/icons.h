#pragma once
#include <string_view>

// Glyphs of the Material Design Icons font (its private-use code points, as UTF-8), which the font
// library draws from that face (fonts-materialdesignicons-webfont).
namespace lumora::ui::icon {

inline constexpr std::string_view kAccount = "\uF009";  // account-circle
inline constexpr std::string_view kAccountMultiple = "\uF00E";
inline constexpr std::string_view kAccountPlus = "\uF014";
inline constexpr std::string_view kAlert = "\uF028";  // alert-circle
inline constexpr std::string_view kCart = "\uF110";
inline constexpr std::string_view kChat = "\uF361";  // message
inline constexpr std::string_view kCoin = "\uF178";
inline constexpr std::string_view kEmail = "\uF1EE";
inline constexpr std::string_view kGift = "\uF2A1";
inline constexpr std::string_view kHelp = "\uF2D7";  // help-circle
inline constexpr std::string_view kHome = "\uF2DC";
inline constexpr std::string_view kInbox = "\uF2FB";
inline constexpr std::string_view kInfo = "\uF2FC";
inline constexpr std::string_view kLogout = "\uF343";
inline constexpr std::string_view kNews = "\uF395";  // newspaper
inline constexpr std::string_view kQrCode = "\uF432";
inline constexpr std::string_view kTicket = "\uF516";
inline constexpr std::string_view kTrophy = "\uF538";
inline constexpr std::string_view kVideo = "\uF567";

// The icon of a menu entry by its caption ("" when it has none).
std::string_view ForMenuEntry(std::string_view caption);

}  // namespace lumora::ui::icon
