#pragma once
#include <string>

namespace lumora {

// Stored app flags.
class AppData {
 public:
  static std::string QRCcode();
  static void SetQRCcode(const std::string& v);
  static std::string BarCode();
  static void SetBarCode(const std::string& v);
  static bool NeedShowRatePopup();
  static void SetNeedShowRatePopup(bool v);
  static bool GuestMode();
  static void SetGuestMode(bool v);
  // Generated and stored on first read.
  static std::string GetGuestUserId();
  static std::string WheelId();
  static void SetWheelId(const std::string& v);
  static bool isWheeLocked();
  static void SetisWheeLocked(bool v);
  static bool isWheelPopup();
  static void SetisWheelPopup(bool v);

  static bool IsNeedToShowRatePopup(bool forceShow);
  static bool IsNeedToShowWheelPopup(bool forceShow);
  // 32 lower-case hex digits from the system's secure random source.
  static std::string GenerateGuestId();

  // Live stream on air ("" or "0": none). Not stored.
  static std::string StreamId;
};

// Stored booleans are the integers 1 and 0; only exactly 1 reads as true.
bool ReadStoredBool(std::string_view key);
void WriteStoredBool(std::string_view key, bool value);

}  // namespace lumora
