/*
 * Keeps small app state in the stored preferences: flags as integers, ids as text and the cart as
 * one joined string. Getters read the storage on each call and hold no copy, so the next read sees
 * what a setter wrote. Cart changes rewrite the whole string and flush it, while the flag and id
 * setters do not flush themselves. StreamId lives only in memory.
 */
#include "core/app_data.h"

#include <algorithm>

#include "core/storage.h"
#include "engine/core/log.h"
#include "engine/platform/md5.h"

namespace lumora {

std::string AppData::StreamId;

// A key that was never written reads as false.
bool ReadStoredBool(std::string_view key) { return Storage::Prefs().GetInt(key).value_or(0) == 1; }
void WriteStoredBool(std::string_view key, bool value) { Storage::Prefs().SetInt(key, value ? 1 : 0); }

namespace {
const char* TrueFalse(bool v) { return v ? "True" : "False"; }
std::string Text(std::string_view key) { return Storage::Prefs().GetString(key, ""); }
}  // namespace

std::string AppData::QRCcode() { return Text("qr_code"); }
void AppData::SetQRCcode(const std::string& v) { Storage::Prefs().SetString("qr_code", v); }
std::string AppData::BarCode() { return Text("bar_code"); }
void AppData::SetBarCode(const std::string& v) { Storage::Prefs().SetString("bar_code", v); }

bool AppData::NeedShowRatePopup() { return ReadStoredBool("show_rate_us"); }
void AppData::SetNeedShowRatePopup(bool v) {
  engine::Log(std::string("[LOG][RATE] NeedShowRatePopup") + TrueFalse(v));
  WriteStoredBool("show_rate_us", v);
}

bool AppData::GuestMode() { return ReadStoredBool("guest_mode"); }
void AppData::SetGuestMode(bool v) { WriteStoredBool("guest_mode", v); }

std::string AppData::GetGuestUserId() {
  auto& prefs = Storage::Prefs();
  // Written only once: without the check each call would turn the guest into a new user.
  if (!prefs.HasKey("guest_id")) prefs.SetString("guest_id", GenerateGuestId());
  return prefs.GetString("guest_id", "");
}

// Each of the 16 bytes becomes two digits.
std::string AppData::GenerateGuestId() { return engine::HexLower(engine::SecureRandomBytes(16)); }

std::string AppData::WheelId() { return Text("_show_wheel_id"); }
void AppData::SetWheelId(const std::string& v) { Storage::Prefs().SetString("_show_wheel_id", v); }

bool AppData::isWheeLocked() { return ReadStoredBool("lock_wheel"); }
void AppData::SetisWheeLocked(bool v) {
  engine::Log(std::string("[LOG][isWheelLocked] isWheelLocked") + TrueFalse(v));
  WriteStoredBool("lock_wheel", v);
}

bool AppData::isWheelPopup() { return ReadStoredBool("popup_wheel"); }
void AppData::SetisWheelPopup(bool v) {
  engine::Log(std::string("[LOG][isWheelPopup] isWheelPopup") + TrueFalse(v));
  WriteStoredBool("popup_wheel", v);
}

bool AppData::IsNeedToShowRatePopup(bool forceShow) { return forceShow || NeedShowRatePopup(); }

bool AppData::IsNeedToShowWheelPopup(bool forceShow) {
  if (forceShow) return true;
  auto id = WheelId();
  // Both an empty id and "0" stand for no wheel, so only an id such as "17" asks for the popup.
  return !id.empty() && id != "0";
}

}  // namespace lumora

namespace lumora {

std::string AppData::GetCartProductHash(const std::string& productId, const std::string& priceId,
                                        const std::string& options, const std::string& goodType) {
  // Product "12", price "3", options "4,5" and type "1" give "12;3;4,5;1". Equal choices give
  // equal text, which is how RemoveItemFromCart finds a record.
  return productId + ";" + priceId + ";" + options + ";" + goodType;
}

void AppData::AddItemToCart(const std::string& record) {
  if (record.find('|') != std::string::npos) {
    engine::Log("[LOG][CART] a record with a separator was not stored");
    return;
  }
  auto& prefs = Storage::Prefs();
  const std::string stored = prefs.GetString(kCartKey, "");
  // The first record gets no separator, as a leading one would read back as an empty record. A
  // second unit of the same goods is stored as a second equal record.
  prefs.SetString(kCartKey, stored.empty() ? record : stored + "|" + record);
  prefs.Flush();
  if (OnCartChanged) OnCartChanged();
}

void AppData::RemoveItemFromCart(const std::string& record) {
  auto records = GetAllCartProducts();
  if (auto it = std::find(records.begin(), records.end(), record); it != records.end()) records.erase(it);
  std::string joined;
  // The separator goes before each record but the first; an emptied cart is written as "", which
  // reads back as no records.
  for (size_t i = 0; i < records.size(); ++i) joined += (i ? "|" : "") + records[i];
  auto& prefs = Storage::Prefs();
  prefs.SetString(kCartKey, joined);
  prefs.Flush();
}

std::vector<std::string> AppData::GetAllCartProducts() {
  const std::string stored = Storage::Prefs().GetString(kCartKey, "");
  std::vector<std::string> records;
  // Without this an empty cart would come back as one empty record.
  if (stored.empty()) return records;
  size_t start = 0;
  while (true) {
    const size_t bar = stored.find('|', start);
    // For "a|b" the first pass takes "a" and moves start to 2; the second finds no bar, takes the
    // rest and ends.
    records.push_back(stored.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
    if (bar == std::string::npos) break;
    start = bar + 1;
  }
  return records;
}

int32_t AppData::GetItemCartAmount() { return static_cast<int32_t>(GetAllCartProducts().size()); }

void AppData::RemoveAllFromCart() {
  auto& prefs = Storage::Prefs();
  prefs.DeleteKey(kCartKey);
  prefs.Flush();
}

}  // namespace lumora
