#pragma once
#include <array>
#include <string>

#include "core/base_request.h"
#include "engine/core/event.h"

namespace engine {
class InputField;
class Node;
}  // namespace engine

namespace lumora {

class PopupBase;

// The rate-us popup: five stars, four or five go to the store page and are reported at once,
// one to three open a feedback field whose text is reported with the rating.
class RateUsPopup : public BaseRequest {
 public:
  RateUsPopup();

  std::array<engine::Node*, 5> allStars{};  // the lit pictures, in order
  engine::InputField* TextMessage = nullptr;
  PopupBase* popup = nullptr;
  engine::Event<> OnFiveStarsSelected, OnFiveStarsUnSelected, OnShowFeedback;
  int32_t curIndex = 4;
  std::string storePageUrl;  // the app's page in the store

  void Init() { OnStarClicked(4); }
  void OnStarClicked(int index);
  void OnRateUsClicked();
  void SendFeedback();
  void OnCloseClicked();

 protected:
  void OnEnable() override;

 private:
  std::array<uint64_t, 5> fades_{};
};

// Sends a rating from code.
class RateUsRequest : public BaseRequest {
 public:
  RateUsRequest();
  void SendRating(int stars, const std::string& text);
};

}  // namespace lumora
