// Earning coins by adverts: the advert network and its controllers, the earn page, the home
// page's advert cards.
#include "coins/ad_controller.h"
#include "coins/ads_settings.h"
#include "coins/earn_coins.h"
#include "coins/get_ad_for_earn_request.h"
#include "coins/home_page_ad.h"
#include "coins/local_ad_network.h"
#include "coins/second_network_ad_controller.h"
#include "coins/yandex_ad_controller.h"
#include "core/init_connection_request.h"
#include "core/user_coins_ui.h"
#include "core/user_data.h"
#include "engine/core/log.h"
#include "engine/ui/widgets.h"
#include "media/image_loader.h"
#include "media/media_hub.h"
#include "services/localization_model.h"
#include "ui/scene_parts.h"
#include "ui/ui_controller.h"

namespace lumora {
namespace {

using engine::Node;
using engine::RectTransform;

engine::RectTransform TopLeft() {
  RectTransform r;
  r.anchorMin = r.anchorMax = {0, 0};
  r.pivot = {0, 0};
  return r;
}

// The home page's advert card on a catalogue cell: picture or video, caption and text, a tap
// opens it in the media popup. The cell has the catalogue's fixed size; the text takes what the
// picture leaves and is cut at the cell's bottom.
void DecorateAdCell(Node& cell, const Json& ad, const ui::Theme& theme) {
  auto& column = cell.AddComponent<engine::VerticalLayoutGroup>();
  column.SetPadding({16, 16, 16, 16});
  column.SetSpacing(8);
  column.SetChildForceExpandHeight(false);
  // The placeholder behind the picture until it loads.
  auto& picBack = ui::AddPanel(cell, "PicBack", TopLeft(), theme.secondary, 12);
  ui::SetLayoutSize(picBack, -1, 276);  // as high as a play card's picture
  auto& picNode = picBack.CreateChild("Pic");
  picNode.Rect() = RectTransform::Fill();
  picNode.AddComponent<engine::Image>().SetCornerRadius(12);
  auto& loader = picNode.AddComponent<ImageLoader>();
  loader.keepOnDisable = true;
  auto& button = picNode.AddComponent<engine::Button>();
  ui::AddText(cell, "Caption", "Реклама", ui::CaptionStyle(theme));
  const std::string desc = TextFormAt(ad, "description").value_or("");
  auto& text = ui::AddText(cell, "Text", desc, ui::BodyStyle(theme).Bold());
  text.SetFontSize(theme.bodySize - 2);
  text.SetMaxLines(3);
  text.SetTruncateVertically(true);
  auto& card = cell.AddComponent<HomePageAd>();
  card.Pic = &loader;
  card.Init(desc, TextFormAt(ad, "video").value_or(""), TextFormAt(ad, "link").value_or(""));
  button.onClick.Listen(card.Guard([&card] { card.OnClick(); }));
}

// Asks for the user's record in the background, so the balance is known from the start.
class UserInfoRequest : public BaseRequest {
 protected:
  void OnEnable() override {
    // A repeat after a silent sign-in reaches only this handler.
    OnServerRespond = [](const ServerRespond& r) {
      if (r.opCode == OpCode::get_my_info && r.data) UserData::SetUserData(*r.data);
    };
  }
};

// The extra advert button is usable only while an advert of the back end's is on offer: one
// watched at another time would not be credited.
class EarnCoinsGate : public engine::Component {
 public:
  GetAdForEarnRequest* page = nullptr;
  engine::Button* button = nullptr;

 protected:
  void Update() override {
    if (page && button) button->SetInteractable(page->OfferStands());
  }
};

// "MoreAds": the small earn widget with its local limit of shows, under the page's own advert.
void BuildMoreAds(Node& content, GetAdForEarnRequest& earn, const ui::Theme& theme) {
  auto& block = ui::AddColumn(content, "MoreAds", theme);
  ui::AddText(block, "Title", "Ещё реклама", ui::TitleStyle(theme));
  ui::AddText(block, "Text", "До 20 просмотров за 2 часа, монеты сразу после просмотра.",
              ui::CaptionStyle(theme));
  auto& more = block.AddComponent<EarnCoins>();
  more.opCode = OpCode::take_reward_for_ad;
  more.requestType = RequestType::GET;
  more.CoinsPopupImage = kCoinsPopupImage;
  auto& button = ui::AddButton(block, "WatchBtn", "Смотреть ещё", theme, false);
  button.onClick.Listen(more.Guard([&more] { more.TryShowAd(); }));
  auto& timer = ui::AddRow(block, "Timer", theme);
  ui::AddText(timer, "Caption", "Следующая через, сек.:", ui::BodyStyle(theme).NoWrap());
  more.timerText = &ui::AddText(timer, "Seconds", "", ui::BodyStyle(theme).Bold().NoWrap());
  more.timerBlock = &timer;
  auto& noAds =
      ui::AddText(block, "NoAds", "Реклама пока недоступна. Попробуйте позже.", ui::CaptionStyle(theme));
  noAds.GetNode().SetActive(false);
  more.OnAdsReady.Listen(more.Guard([n = &noAds.GetNode()] { n->SetActive(false); }));
  more.OnNoAds.Listen(more.Guard([n = &noAds.GetNode()] { n->SetActive(true); }));
  auto& gate = block.AddComponent<EarnCoinsGate>();
  gate.page = &earn;
  gate.button = &button;
  // Its reward used the back end's offer: the page asks for the next one and counts down to it.
  more.SceneEventsGroup.OnServerAswered.Listen(earn.Guard([&earn] {
    earn.OnDataLoaded();
    earn.Init();
  }));
  earn.loadedViews.push_back(&block);
}

void BuildEarnPage(SceneParts& parts, PageWithSubPages& page) {
  const ui::Theme& theme = parts.theme;
  Node& pageNode = page.GetNode();
  Node* content = pageNode.Find("Scroll/Content");
  if (!content) {
    engine::Log("[LOG][AD] the earn page has no list");
    return;
  }
  auto& earn = pageNode.AddComponent<GetAdForEarnRequest>();
  const ui::TextStyle body = ui::BodyStyle(theme);
  const ui::TextStyle note = ui::CaptionStyle(theme);

  auto& balance = ui::AddText(*content, "Balance", "", ui::TitleStyle(theme));
  auto& coinsUi = balance.GetNode().AddComponent<UserCoinsUI>();
  coinsUi.SetLabelText = [&balance](const std::string& coins) {
    auto amount = ParseInt64(coins).value_or(0);
    balance.SetText("Баланс: " + coins + " " + LocalizationModel::GetCoinsVariant(amount));
  };
  auto& dailyReward = ui::AddText(*content, "DailyReward", "", body);
  auto& friendReward = ui::AddText(*content, "FriendReward", "", body);
  earn.dailyRewardText = &dailyReward;
  earn.rewardForFriendText = &friendReward;
  earn.noPremiumBlock =
      &ui::AddText(*content, "NoPremium",
                   "С премиумом розыгрыши без рекламы, а монеты за просмотр рекламы остаются вашими.", note)
           .GetNode();

  // The watch button; the busy indicator and the wait cover it while it cannot be used.
  auto& watch = content->CreateChild("Watch");
  watch.Rect() = TopLeft();
  ui::SetLayoutSize(watch, -1, theme.buttonHeight);
  auto& button = ui::AddButton(watch, "WatchBtn", "Смотреть рекламу", theme);
  button.GetNode().Rect() = RectTransform::Fill();
  button.onClick.Listen(earn.Guard([&earn] { earn.TryShowAd(); }));
  auto& loader = ui::BuildLoadingIndicator(watch, theme);
  loader.SetName("Loader");
  auto& timerBack =
      ui::AddPanel(watch, "TimerBack", RectTransform::Fill(), theme.secondary, theme.cornerRadius);
  earn.timerText = &ui::AddLabel(timerBack, "TimerText", "",
                                 ui::TextStyle{.size = theme.bodySize,
                                               .color = theme.onSecondary,
                                               .h = engine::HAlign::Center,
                                               .v = engine::VAlign::Middle});
  timerBack.SetActive(false);
  earn.loader = &loader;
  earn.timerBack = &timerBack;
  earn.noAdsFound = &ui::AddText(*content, "NoAds", "Реклама пока недоступна. Попробуйте позже.",
                                 body.Color(theme.textMuted))
                         .GetNode();
  earn.noAdsFound->SetActive(false);
  earn.CoinsPopupImage = kCoinsPopupImage;

  // The daily reward the back end holds, under the balance.
  auto& claim = ui::AddColumn(*content, "DailyClaim", theme);
  claim.SetSiblingIndex(balance.GetNode().SiblingIndex() + 1);
  earn.dailyClaimText = &ui::AddText(claim, "Text", "", body.Bold());
  auto& claimBtn = ui::AddButton(claim, "ClaimBtn", "Забрать награду!", theme);
  claimBtn.onClick.Listen(earn.Guard([&earn] { earn.ClaimDailyReward(); }));
  earn.dailyClaimBlock = &claim;
  claim.SetActive(false);

  // Until the balance and the rewards are known the page shows only this.
  auto& loading = ui::AddColumn(*content, "Loading", theme);
  earn.loadingText = &ui::AddText(loading, "Text", "Загрузка…", body.Color(theme.textMuted));
  auto& retry = ui::AddButton(loading, "RetryBtn", "Попробовать снова", theme);
  retry.onClick.Listen(earn.Guard([&earn] { earn.Open(); }));
  earn.loadingBlock = &loading;
  earn.loadingRetryBtn = &retry.GetNode();
  retry.GetNode().SetActive(false);
  loading.SetSiblingIndex(0);
  earn.loadedViews = {&balance.GetNode(), &dailyReward.GetNode(), &friendReward.GetNode(), &watch};
  BuildMoreAds(*content, earn, theme);
  for (Node* view : earn.loadedViews) view->SetActive(false);
  earn.noPremiumBlock->SetActive(false);
  earn.OnDataLoaded.Listen(coinsUi.Guard([&coinsUi] { coinsUi.UpdateCoins(); }));

  auto open = earn.Guard([&earn] { earn.Open(); });
  page.OnShow.Listen(open);
  page.OnShowFromBack.Listen(open);
  // Every reply may carry the new balance.
  earn.SceneEventsGroup.OnServerAswered.Listen(coinsUi.Guard([&coinsUi] { coinsUi.UpdateCoins(); }));
}

}  // namespace

void BuildCoinsModule(SceneParts& parts) {
  const ui::Theme& theme = parts.theme;
  const AdsSettings settings = AdsSettings::FromConfig(parts.ctx.config);

  auto& adsNode = parts.services.CreateChild("Ads");
  const std::string video = LocalAdNetwork::AdVideoUrl(parts.ctx.config.mainUrl);
  auto& network = adsNode.AddComponent<LocalAdNetwork>(parts.ctx.renderer, video);
  // Above every page and popup of the hub.
  network.BuildOverlay(parts.hub.GetNode(), theme);
  auto& yandex = adsNode.AddComponent<YandexAdController>(&network, settings);
  auto& second = adsNode.AddComponent<SecondNetworkAdController>(&network, settings);
  // Started when start-up allows adverts.
  second.SetEnabled(false);
  auto& controller = adsNode.AddComponent<AdController>();
  controller.yandex = &yandex;
  controller.secondNetworkAd = &second;
  parts.init.OnInitAd.Listen(yandex.Guard([&yandex, &second] {
    engine::Log("[LOG][AD] advert networks initialised");
    second.SetEnabled(true);
    yandex.RequestRewardedAd();
  }));

  BuildEarnPage(parts, parts.Page(PageBase::ScreenType::ChargeOrEarn, "Заработать монеты"));

  auto& userInfo = parts.services.AddComponent<UserInfoRequest>();
  userInfo.needPreloder = false;
  parts.init.OnLoggined.Listen(userInfo.Guard([&userInfo] { UserData::Init(userInfo); }));

  SceneLinks& links = parts.links;
  links.Keep(links.decorateAdCell.Provide(
      controller.Guard([&theme](Node& cell, const Json& ad) { DecorateAdCell(cell, ad, theme); })));
  links.Keep(links.isAdReady.Provide([&controller](const std::string& adId, bool isDonate) {
    return controller.IsAdReady(adId, isDonate);
  }));
  links.Keep(links.showRewardedVideo.Provide(
      controller.Guard([&controller](std::function<void(bool)> processed, const std::string& adId,
                                     bool isDonate, std::function<void()> onError) {
        controller.ShowRewardedVideo(std::move(processed), adId, isDonate, std::move(onError));
      })));
}

}  // namespace lumora
