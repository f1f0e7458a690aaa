#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/base_request.h"
#include "engine/core/event.h"
#include "store/shop_logic.h"

namespace engine {
class Button;
class InputField;
class Label;
class Node;
class Toggle;
}  // namespace engine

namespace lumora {

// The order page: delivery, checkout, the payment page and the order's status.
class ShopCartOrder : public BaseRequest {
 public:
  using Good = shop::Good;
  struct GoodsList {
    std::vector<Good> goods;
  };
  // The title of the service line the cart page showed last.
  static inline std::string AddedToCartDigitalTitle;

  engine::Label* Name = nullptr;
  engine::Toggle* ByPost = nullptr;
  engine::InputField* City = nullptr;
  engine::InputField* Str = nullptr;
  engine::InputField* Building = nullptr;
  engine::InputField* Block = nullptr;
  engine::InputField* Apart = nullptr;
  engine::InputField* Zip = nullptr;
  engine::Button* OrderBtn = nullptr;
  engine::Event<> OnOpenStore;
  std::vector<engine::Node*> _paymentContainers;  // [0] a service, [1] physical goods
  int32_t orderStatusRequestCountMax = 5;
  double orderStatusRequestRepeatDelay = 3;
  // The in-app web view: shows a page and reports every loaded page's address; false when the
  // address may not be shown.
  std::function<bool(const std::string& url, std::function<void(const std::string&)> onPageLoaded)>
      showWebView;
  std::function<void()> hideWebView;

  std::vector<Good> goods;
  std::map<std::string, size_t> cartItemByData;  // record text -> its Good in `goods`
  int32_t orderStatusRequestCount = 0;
  bool isSuccessPage = false;
  bool waitingForOrder = false;
  std::string orderId;

  void Init();
  void InitList();
  void ResetFields();
  void OnOrderBtnPressed();
  void OnCloseViewBtnPressed();
  void ProcessLoadedPage(const std::string& pageUrl);
  static std::string GoodsJs(const GoodsList& list) { return shop::GoodsJs(list.goods); }

 protected:
  void OnEnable() override;

 private:
  void Respond(const ServerRespond& respond);
  void SendStatus();
  void SetOrderEnabled(bool on);
};

}  // namespace lumora
