#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Shared by the client and the local back end: the operation table and its wire numbers.
namespace lumora {

enum class RequestType : int32_t { GET = 0, POST = 1 };

enum class OpCode : int32_t {
  none = 0,
  init_connection = 1,
  login = 2,
  register_ = 3,  // "register" is a C++ keyword; its name text stays "register"
  confirm_registration = 4,
  set_user_data = 5,
  home_page = 6,
  get_cities_hobbies_jobs = 7,
  check_phone = 8,
  logout = 9,
  get_play_info = 10,
  register_to_play = 11,
  get_my_info = 12,
  set_photo = 13,
  take_reward = 14,
  get_winners = 15,
  send_message = 16,
  get_notifications = 17,
  update_user_data = 18,
  get_news = 19,
  get_messages = 20,
  read_message = 21,
  delete_message = 22,
  get_partners = 23,
  order_delivery = 24,
  get_aboout = 25,
  get_countries = 26,
  get_password_recovery_code = 27,
  login_by_code = 28,
  set_new_password = 29,
  ban_user = 30,
  get_banned_users = 31,
  take_reward_for_ad = 32,
  silent_logout = 33,
  subscribe_to_push = 34,
  unregister_from_play = 35,
  get_config = 36,
  set_invite_code = 37,
  invited_by_code = 38,
  get_store_depricated = 39,
  checkout_store_cart_depricated = 40,
  add_comment = 41,
  get_ad_for_earn = 42,
  rate_us = 43,
  get_wheel = 44,
  spin_wheel = 45,
  edit_comment = 46,
  delete_comment = 47,
  get_live_streams = 48,
  get_live_stream = 49,
  get_archive_stream = 50,
  check_command_title = 51,
  get_play_comments = 52,
  get_profile = 53,
  add_friend = 54,
  subscribe_to_user = 55,
  comment_add = 56,
  comment_edit = 57,
  comment_delete = 58,
  upload_photo = 59,
  delete_friend = 60,
  unsubscribe_from_user = 61,
  get_friends = 62,
  get_comments = 63,
  delete_photo = 64,
  search_user = 65,
  get_photo_wall = 66,
  get_stories_from_group = 67,
  stories_quiz_answer = 68,
  get_chats = 69,
  get_chat_messages = 70,
  delete_chat = 71,
  get_my_subscriptions = 72,
  get_subscribed_to_me = 73,
  get_store = 74,
  checkout_store_cart = 75,
  get_order_status = 76,
  get_chat_messages2 = 77,
  set_premium_until = 78,
  add_free_regs = 79,
  migration = 80,
  migration2 = 81,
  delete_account = 82,
  migration3 = 83,
};

inline constexpr int32_t kLastOpCode = 83;

// The operation's name as logs and the table show it ("register", not "register_").
std::string_view OpCodeName(OpCode op);
// Name for any 32-bit value; values outside the table print as their number.
std::string OpCodeNameOrNumber(int32_t value);
std::optional<OpCode> OpCodeFromName(std::string_view name);
std::string_view RequestTypeName(RequestType t);

// The decimal text sent as op_code.
std::string OpCodeIndex(OpCode op);
// The back end's view: which operation a wire number names. Wire 9 is logout (silent_logout shares it).
std::optional<OpCode> OpCodeFromWire(int wire);

}  // namespace lumora
