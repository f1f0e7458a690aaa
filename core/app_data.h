#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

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

  // The stored cart: one text record a unit ("id;price id;option ids;goods type"), joined with "|"
  // in the order added, under kCartKey.
  static constexpr const char* kCartKey = "cart3";
  static std::string GetCartProductHash(const std::string& productId, const std::string& priceId,
                                        const std::string& options, const std::string& goodType);
  // A record holding "|" would split into two on the next read: it is refused (logged).
  static void AddItemToCart(const std::string& record);
  // Removes the first equal record; the text is written back even when none matched.
  static void RemoveItemFromCart(const std::string& record);
  static std::vector<std::string> GetAllCartProducts();
  static int32_t GetItemCartAmount();
  static void RemoveAllFromCart();
  // Raised after a record was added; the store page sets it to its cart-marker update.
  static inline std::function<void()> OnCartChanged;
};

// Stored booleans are the integers 1 and 0; only exactly 1 reads as true.
bool ReadStoredBool(std::string_view key);
void WriteStoredBool(std::string_view key, bool value);

}  // namespace lumora
