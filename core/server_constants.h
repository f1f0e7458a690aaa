/*
 * Gives fixed strings compile-time names, so that code can share one spelling of each; inline lets
 * many source files include the header and still have a single definition.
 */
#pragma once
#include <string_view>

namespace lumora::ServerConstants {
// An identifier may differ from its text: loginPhone is "phone", phone_is_used is "is_used",
// last_name is "surname" and gender is "sex". Search for both when tracing a string.
inline constexpr std::string_view loginPhone = "phone";
inline constexpr std::string_view guest_id = "guest_id";
inline constexpr std::string_view country_id = "country_id";
inline constexpr std::string_view phone_is_used = "is_used";
inline constexpr std::string_view id = "id";
inline constexpr std::string_view jobs = "jobs";
inline constexpr std::string_view cities = "cities";
inline constexpr std::string_view hobbies = "hobbies";
inline constexpr std::string_view loginEmail = "email";
inline constexpr std::string_view loginPassword = "password";
inline constexpr std::string_view error = "error";
inline constexpr std::string_view code = "code";
inline constexpr std::string_view first_name = "first_name";
inline constexpr std::string_view last_name = "surname";
inline constexpr std::string_view middle_name = "middle_name";
inline constexpr std::string_view birthday = "birthday";
inline constexpr std::string_view city_id = "city_id";
inline constexpr std::string_view job_id = "job_id";
inline constexpr std::string_view hobby_id = "hobby_id";
inline constexpr std::string_view hobby_str = "hobby_str";
inline constexpr std::string_view gender = "sex";
// These two are text, not numbers, so compare them with strings.
inline constexpr std::string_view male = "1";
inline constexpr std::string_view female = "0";
inline constexpr std::string_view photo = "";
}  // namespace lumora::ServerConstants
