#pragma once
#include <map>
#include <string>
#include <vector>

#include "core/base_request.h"
#include "core/protocol/json.h"
#include "engine/core/component.h"
#include "engine/core/event.h"

namespace engine {
class Button;
class Label;
class Node;
}  // namespace engine

namespace lumora {

class ImageLoader;

// The partners and their categories, shared by the partners page, a partner's page and the play
// page's partner block.
class PartnersHolder : public engine::Component {
 public:
  struct PartnerStruct {
    std::string id, title, description, image, url, phone, address, discount, category_id, start_date,
        end_date;
    std::vector<std::string> gallery;
    bool Empty() const { return id.empty() && title.empty(); }
  };
  struct PartnerCategoryStruct {
    std::string id, title;
  };

  std::vector<PartnerStruct> Partners;
  std::map<std::string, size_t> hashPartners;
  std::vector<PartnerCategoryStruct> Categories;
  std::map<std::string, size_t> hashCat;

  // An id already held keeps its first record.
  const PartnerStruct& AddPartner(const std::string& id, const std::string& title,
                                  const std::string& description, const std::string& image,
                                  const std::string& url, const std::string& discount,
                                  const std::string& category_id, const std::string& startDate,
                                  const std::string& endDate, const std::string& phone,
                                  const std::string& address, std::vector<std::string> gallery);
  // A record as the play page's partner block hands it (texts and "images").
  const PartnerStruct& AddPartner(const Json& record);
  // The empty record (and a log line) when not held.
  PartnerStruct GetPartnerById(const std::string& id) const;
  std::vector<PartnerStruct> GetPartnersByCatId(const std::string& id) const;
  void AddCategory(const std::string& id, const std::string& title);
  void Reset();
  void ClearList();
};

// One partner card of the partners page.
class PartnersField : public engine::Component {
 public:
  engine::Label* descField = nullptr;
  engine::Label* discountField = nullptr;
  ImageLoader* Pic = nullptr;
  std::string Id;
  size_t desclength = 60;
  std::function<void(const std::string&)> onClick;

  void SetData(const std::string& id, const std::string& title, const std::string& description,
               const std::string& url, const std::string& discount, const std::string& image);
  void OnClick();
  // "<b>TITLE</b>\n" + the description cut to `length` characters ("..." when cut).
  static std::string DescriptionText(const std::string& title, const std::string& description, size_t length);
  static std::string DiscountText(const std::string& discount);
};

// The partners page: category buttons and the partners' cards.
class PartnersRequest : public BaseRequest {
 public:
  PartnersRequest();

  PartnersHolder* holder = nullptr;
  engine::Node* Conteiner = nullptr;          // the cards
  engine::Node* CategoryConteiner = nullptr;  // the category buttons
  engine::Button* AllPartnersBtn = nullptr;
  // Builds a card in the container, a category button in the row (caption, value).
  std::function<PartnersField&(engine::Node& container)> cardTemplate;
  std::function<engine::Button&(engine::Node& row, const std::string& title)> categoryTemplate;
  engine::Event<std::string> OnOpenPlay;  // a card was tapped: the partner's page opens

  struct CategoryButton {
    engine::Button* button = nullptr;
    std::string value;
  };
  std::vector<CategoryButton> categoryButtons;
  std::vector<PartnersField*> cards;
  std::string shownCategory;

  void Load();
  void Respond(const Json& reply);
  void ShowAllPartners() { ShowPartnersByCatId("all"); }
  void ShowPartnersByCatId(const std::string& id);
  void Clear();

 protected:
  void OnEnable() override;
};

// A partner's page: logo, texts, site, address, phone; the plays list below is the plays'.
class PartnerInfo : public engine::Component {
 public:
  PartnersHolder* holder = nullptr;
  PartnersHolder::PartnerStruct info;
  ImageLoader* PartnerImage = nullptr;
  engine::Label *PartnerNameText = nullptr, *InfoText = nullptr, *DateText = nullptr, *AdressText = nullptr,
                *PhoneText = nullptr;
  engine::Node* SiteText = nullptr;  // the site button
  engine::Node* GalleryBtn = nullptr;
  engine::Node* Content = nullptr;  // shown once a partner is filled in
  bool needStartCorotine = false;
  std::function<void(const std::string& partnerId)> showPlays;

  void ShowPartnerInfo(const std::string& partnerId);
  void OnClickSite();
  // The media popup with the partner's pictures, from the first, without an advert.
  void OpenGallery();
  // "c 01.02.2024 до 03.04.2024"; a date that is not a number stays empty.
  static std::string DateLine(const std::string& startDate, const std::string& endDate);

 protected:
  void OnEnable() override;

 private:
  void Fill();
};

// The about page.
class AboutUsRequest : public BaseRequest {
 public:
  AboutUsRequest();

  engine::Label *MissionText = nullptr, *GoalText = nullptr, *UrlText = nullptr, *YoutubeText = nullptr,
                *TelegrammText = nullptr, *InstagramText = nullptr, *AboutProjectText = nullptr,
                *UserAgreementText = nullptr, *AppVersion = nullptr;
  engine::Node *SiteBtn = nullptr, *YoutubeBtn = nullptr, *TelegramBtn = nullptr, *InstagramBtn = nullptr,
               *PrivacyBtn = nullptr, *AgreementBtn = nullptr, *VideoBtn = nullptr, *Body = nullptr;
  ImageLoader* video = nullptr;
  std::string linkUrl, linkUrl_Y, linkUrl_T, linkUrl_I, videoUrl, privacyUrl, agreementUrl;
  std::string appVersion;

  void Load();
  void Respond(const Json& reply);
  void PlayVideo();
  void OpenUrl() { Open(linkUrl); }
  void OpenUrl_Y() { Open(linkUrl_Y); }
  void OpenUrl_T() { Open(linkUrl_T); }
  void OpenUrl_I() { Open(linkUrl_I); }
  void OpenPrivacy() { Open(privacyUrl); }
  void OpenAgreement() { Open(agreementUrl); }

 protected:
  void OnEnable() override;

 private:
  void Open(const std::string& url);
};

// Upper case of UTF-8 text by Unicode rules.
std::string UpperUtf8(std::string_view text);

}  // namespace lumora
