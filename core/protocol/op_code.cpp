/*
 * Converts operations between enum value, name and wire number. Names are looked up by enum value,
 * while wire numbers come from arithmetic in WireOf, which OpCodeFromWire undoes. The two
 * numberings part at 33, since silent_logout has no wire number of its own.
 */
#include "core/protocol/op_code.h"

#include <array>

namespace lumora {
namespace {

// The position is the enum value, so the order must follow OpCode. A name left out shifts the
// later ones, and the array still compiles with an empty last entry.
constexpr std::array<std::string_view, kLastOpCode + 1> kNames = {
    "none",
    "init_connection",
    "login",
    "register",
    "confirm_registration",
    "set_user_data",
    "home_page",
    "get_cities_hobbies_jobs",
    "check_phone",
    "logout",
    "get_play_info",
    "register_to_play",
    "get_my_info",
    "set_photo",
    "take_reward",
    "get_winners",
    "send_message",
    "get_notifications",
    "update_user_data",
    "get_news",
    "get_messages",
    "read_message",
    "delete_message",
    "get_partners",
    "order_delivery",
    "get_aboout",
    "get_countries",
    "get_password_recovery_code",
    "login_by_code",
    "set_new_password",
    "ban_user",
    "get_banned_users",
    "take_reward_for_ad",
    "silent_logout",
    "subscribe_to_push",
    "unregister_from_play",
    "get_config",
    "set_invite_code",
    "invited_by_code",
    "get_store_depricated",
    "checkout_store_cart_depricated",
    "add_comment",
    "get_ad_for_earn",
    "rate_us",
    "get_wheel",
    "spin_wheel",
    "edit_comment",
    "delete_comment",
    "get_live_streams",
    "get_live_stream",
    "get_archive_stream",
    "check_command_title",
    "get_play_comments",
    "get_profile",
    "add_friend",
    "subscribe_to_user",
    "comment_add",
    "comment_edit",
    "comment_delete",
    "upload_photo",
    "delete_friend",
    "unsubscribe_from_user",
    "get_friends",
    "get_comments",
    "delete_photo",
    "search_user",
    "get_photo_wall",
    "get_stories_from_group",
    "stories_quiz_answer",
    "get_chats",
    "get_chat_messages",
    "delete_chat",
    "get_my_subscriptions",
    "get_subscribed_to_me",
    "get_store",
    "checkout_store_cart",
    "get_order_status",
    "get_chat_messages2",
    "set_premium_until",
    "add_free_regs",
    "migration",
    "migration2",
    "delete_account",
    "migration3",
};

// 33 is sent as 9, and later values close the gap by moving down one: 34 goes out as 33 and 83 as
// 82. none and values outside the table give 0.
int WireOf(int32_t v) {
  if (v >= 1 && v <= 32) return v;
  if (v == 33) return 9;
  if (v >= 34 && v <= kLastOpCode) return v - 1;
  return 0;
}

}  // namespace

std::string_view OpCodeName(OpCode op) {
  auto v = static_cast<int32_t>(op);
  if (v < 0 || v > kLastOpCode) return "unknown";
  return kNames[static_cast<size_t>(v)];
}

// Takes a raw integer so that a value outside the table keeps its number, where OpCodeName gives
// only "unknown".
std::string OpCodeNameOrNumber(int32_t value) {
  if (value < 0 || value > kLastOpCode) return std::to_string(value);
  return std::string(kNames[static_cast<size_t>(value)]);
}

// Needs an exact match; "none" counts as a name and yields OpCode::none.
std::optional<OpCode> OpCodeFromName(std::string_view name) {
  for (size_t i = 0; i < kNames.size(); ++i)
    if (kNames[i] == name) return static_cast<OpCode>(i);
  return std::nullopt;
}

std::string_view RequestTypeName(RequestType t) { return t == RequestType::POST ? "POST" : "GET"; }

std::string OpCodeIndex(OpCode op) { return std::to_string(WireOf(static_cast<int32_t>(op))); }

std::optional<OpCode> OpCodeFromWire(int wire) {
  if (wire >= 1 && wire <= 32) return static_cast<OpCode>(wire);
  // Steps over silent_logout: wire 33 is subscribe_to_push (34). The bound is one below
  // kLastOpCode because wire + 1 must stay in the table.
  if (wire >= 33 && wire <= kLastOpCode - 1) return static_cast<OpCode>(wire + 1);
  return std::nullopt;
}

}  // namespace lumora
