/*
 * Turns server replies into the partners page and the about page, and fills a single partner's
 * page from the records kept in a holder. A partners reply empties the holder, refills it, and
 * then the category buttons and cards are built from what it holds. A tap on a card raises
 * OnOpenPlay with the partner's id; the partner page looks an id up in its holder and works on its
 * own copy of the record. Both request pages install their reply handler in OnEnable and drop
 * replies with another op code. Widget pointers are optional: a null one is skipped.
 */
#include "engagement/partners.h"

#include <unicode/uchar.h>

#include <charconv>

#include "core/protocol/op_code.h"
#include "core/scene_links.h"
#include "core/timestamp.h"
#include "engine/core/log.h"
#include "engine/core/node.h"
#include "engine/render/utf8.h"
#include "engine/ui/widgets.h"
#include "media/image_loader.h"
#include "media/media_popup.h"
#include "services/localization_model.h"
#include "ui/text_util.h"

namespace lumora {
namespace {

// A missing field and an empty one both read as "", so callers test for emptiness alone.
std::string Text(const Json& obj, std::string_view key) { return TextFormAt(obj, key).value_or(""); }

// Returns a reference, either into obj, which must outlive its use, or to the one static empty
// array. Callers can loop over the result without checking that the key exists or holds a list.
const Json& ListOr(const Json& obj, std::string_view key) {
  static const Json empty = Json::array();
  const Json* v = Find(obj, key);
  return v && v->is_array() ? *v : empty;
}

// The new name keeps a lookup by the old one, such as "Category_5", from matching a node on its
// way out; it is also inactive before Destroy is called.
void DestroyNode(engine::Node& n) {
  n.SetName("Destroyed");
  n.SetActive(false);
  n.Destroy();
}

void SetShown(engine::Node* node, bool shown) {
  if (node) node->SetActive(shown);
}

}  // namespace

// Maps one code point to one code point, so letters whose upper case is longer stay as they are:
// "ß" does not become "SS". The byte length may still change, which is why the reserve is only a
// first estimate.
std::string UpperUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t pos = 0; pos < text.size();) {
    char32_t cp = engine::DecodeUtf8(text, pos);
    engine::AppendUtf8(out, static_cast<char32_t>(u_toupper(static_cast<UChar32>(cp))));
  }
  return out;
}

// ---- holder

const PartnersHolder::PartnerStruct& PartnersHolder::AddPartner(
    const std::string& id, const std::string& title, const std::string& description, const std::string& image,
    const std::string& url, const std::string& discount, const std::string& category_id,
    const std::string& startDate, const std::string& endDate, const std::string& phone,
    const std::string& address, std::vector<std::string> gallery) {
  // The first record wins, so newer data for a held id is ignored until the list is cleared. The
  // returned reference points into the vector: the next added partner or a clear may invalidate
  // it.
  if (auto it = hashPartners.find(id); it != hashPartners.end()) return Partners[it->second];
  // Filled by position, in the order the struct declares its fields, which differs from the
  // parameter order (phone and address come before discount). Nearly all are strings, so a swapped
  // pair would still compile.
  PartnerStruct p{id,      title,    description, image,     url,     phone,
                  address, discount, category_id, startDate, endDate, std::move(gallery)};
  Partners.push_back(std::move(p));
  // Indexes stay right because records are only appended or cleared all together; removing or
  // sorting single records would need the map rebuilt.
  hashPartners[id] = Partners.size() - 1;
  return Partners.back();
}

// Here the pictures are just the "images" list; the main image is not put in front, as the
// partners page does with its own reply.
const PartnersHolder::PartnerStruct& PartnersHolder::AddPartner(const Json& record) {
  std::vector<std::string> pictures;
  for (const auto& g : ListOr(record, "images"))
    if (auto t = TextForm(g)) pictures.push_back(*t);
  return AddPartner(Text(record, "id"), Text(record, "title"), Text(record, "description"),
                    Text(record, "image"), Text(record, "url"), Text(record, "discount"),
                    Text(record, "category_id"), Text(record, "start_date"), Text(record, "end_date"),
                    Text(record, "phone"), Text(record, "address"), std::move(pictures));
}

// Returns a copy, so the caller's record survives a later Reset. An unknown id gives a record
// whose Empty() is true.
PartnersHolder::PartnerStruct PartnersHolder::GetPartnerById(const std::string& id) const {
  for (const auto& p : Partners)
    if (p.id == id) return p;
  engine::Log("[PARTNERS_HOLDER] Partners " + id + " not found");
  return {};
}

std::vector<PartnersHolder::PartnerStruct> PartnersHolder::GetPartnersByCatId(const std::string& id) const {
  std::vector<PartnerStruct> out;
  for (const auto& p : Partners)
    if (p.category_id == id) out.push_back(p);
  return out;
}

void PartnersHolder::AddCategory(const std::string& id, const std::string& title) {
  if (hashCat.count(id)) return;
  Categories.push_back({id, title});
  hashCat[id] = Categories.size() - 1;
}

void PartnersHolder::Reset() {
  ClearList();
  Categories.clear();
  hashCat.clear();
}

// List and map go together: an index left behind would make AddPartner take the id as held and
// read past the end of the list.
void PartnersHolder::ClearList() {
  Partners.clear();
  hashPartners.clear();
}

// ---- card

std::string PartnersField::DescriptionText(const std::string& title, const std::string& description,
                                           size_t length) {
  std::string cut = FirstChars(description, length);
  // Compares byte sizes, which works for any script since the cut is a prefix: with length 60, a
  // text of 61 characters loses one and gets "...", one of 60 stays whole.
  if (cut.size() < description.size()) cut += "...";
  return "<b>" + UpperUtf8(title) + "</b>\n" + cut;
}

// "15" gives "15%", while "0" and "" give an empty text, which SetData takes as the sign to hide
// the label.
std::string PartnersField::DiscountText(const std::string& discount) {
  return discount == "0" || discount.empty() ? std::string() : discount + "%";
}

void PartnersField::SetData(const std::string& id, const std::string& title, const std::string& description,
                            const std::string&, const std::string& discount, const std::string& image) {
  Id = id;
  if (descField) descField->SetText(DescriptionText(title, description, desclength));
  if (discountField) {
    discountField->SetText(DiscountText(discount));
    discountField->GetNode().SetActive(!DiscountText(discount).empty());
  }
  if (Pic) Pic->LoadImage(image);
}

void PartnersField::OnClick() {
  if (onClick) onClick(Id);
}

// ---- partners page

PartnersRequest::PartnersRequest() {
  opCode = OpCode::get_partners;
  requestType = RequestType::POST;
  needPreloder = true;
}

// A reply without a map is handled as an empty one, so old buttons and cards go away and the page
// shows its empty state instead of stale partners.
void PartnersRequest::OnEnable() {
  OnServerRespond = [this](const ServerRespond& r) {
    if (r.opCode != OpCode::get_partners) return;
    if (!r.data || !r.data->is_object()) {
      engine::Log("[LOG][PARTNERS] the reply holds no map");
      Respond(Json::object());
      return;
    }
    Respond(*r.data);
  };
}

void PartnersRequest::Load() {
  SetRequestTypeAndResetData(RequestType::POST, OpCode::get_partners);
  MakeRequest();
}

void PartnersRequest::Respond(const Json& reply) {
  for (auto& b : categoryButtons)
    if (b.button) DestroyNode(b.button->GetNode());
  categoryButtons.clear();
  if (!holder) return;
  // Needed before refilling: AddPartner and AddCategory keep the first record of an id, so without
  // it a reload would show the old data.
  holder->Reset();
  for (const auto& p : ListOr(reply, "partners")) {
    if (!p.is_object()) continue;
    // The main picture goes first, so the gallery, which opens at index 0, starts with it.
    std::vector<std::string> pictures{Text(p, "image")};
    for (const auto& g : ListOr(p, "gallery"))
      if (auto t = TextForm(g)) pictures.push_back(*t);
    holder->AddPartner(Text(p, "id"), Text(p, "title"), Text(p, "description"), Text(p, "image"),
                       Text(p, "url"), Text(p, "discount"), Text(p, "category_id"), Text(p, "start_date"),
                       Text(p, "end_date"), Text(p, "phone"), Text(p, "address"), std::move(pictures));
  }
  // Runs after the partners are stored, because a category gets a button only if some held partner
  // belongs to it. One without partners is still kept in the holder.
  for (const auto& c : ListOr(reply, "categories")) {
    if (!c.is_object()) continue;
    std::string id = Text(c, "id"), title = AsTextAt(c, "title").value_or("");
    holder->AddCategory(id, title);
    if (holder->GetPartnersByCatId(id).empty() || !categoryTemplate || !CategoryConteiner) continue;
    engine::Button& b = categoryTemplate(*CategoryConteiner, title);
    b.GetNode().SetName("Category_" + id);
    b.onClick.Listen(Guard([this, id] { ShowPartnersByCatId(id); }));
    categoryButtons.push_back({&b, id});
  }
  if (CategoryConteiner) CategoryConteiner->MarkLayoutDirty();
  ShowAllPartners();
}

// The id "all" stands for no filter. Marks are set and old cards removed before the check for
// holder, template and container, so the previous category's cards never remain.
void PartnersRequest::ShowPartnersByCatId(const std::string& id) {
  shownCategory = id;
  auto mark = [](engine::Button* b, bool on) {
    if (!b) return;
    if (auto* hover = b->GetNode().Find("Hover")) hover->SetActive(on);
  };
  for (auto& b : categoryButtons) mark(b.button, b.value == id);
  mark(AllPartnersBtn, id == "all");
  Clear();
  if (!holder || !cardTemplate || !Conteiner) return;
  auto shown = id == "all" ? holder->Partners : holder->GetPartnersByCatId(id);
  for (const auto& p : shown) {
    PartnersField& card = cardTemplate(*Conteiner);
    card.GetNode().SetName("Partner_" + p.id);
    card.SetData(p.id, p.title, p.description, p.url, p.discount, p.image);
    card.onClick = Guard([this](const std::string& partnerId) { OnOpenPlay(partnerId); });
    cards.push_back(&card);
  }
  if (auto* empty = Conteiner->Find("Empty")) empty->SetActive(shown.empty());
  Conteiner->MarkLayoutDirty();
}

// The pointers are dropped along with the nodes; a second call finds nothing left to destroy.
void PartnersRequest::Clear() {
  for (auto* c : cards) DestroyNode(c->GetNode());
  cards.clear();
}

// ---- partner page

std::string PartnerInfo::DateLine(const std::string& startDate, const std::string& endDate) {
  auto date = [](const std::string& text) -> std::string {
    int64_t v = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    // The whole text must be one number: "1706745600" (1 February 2024, 00:00 UTC) passes, while
    // "", "12a" and a value too big for 64 bits give an empty date. The words around it stay in
    // the line.
    if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return {};
    return Timestamp::ConvertFromUnixTimestamp(static_cast<double>(v)).ToShortDate();
  };
  return LocalizationModel::GetTextVariantById("c") + " " + date(startDate) + " " +
         LocalizationModel::GetTextVariantById("до") + " " + date(endDate);
}

// The plays are asked for at once, but the widgets are filled only while the page is active. On a
// hidden page the flag leaves that to OnEnable, and of several calls the last partner is shown.
void PartnerInfo::ShowPartnerInfo(const std::string& partnerId) {
  info = holder ? holder->GetPartnerById(partnerId) : PartnersHolder::PartnerStruct{};
  if (showPlays) showPlays(partnerId);
  if (GetNode().ActiveInHierarchy()) {
    Fill();
  } else {
    needStartCorotine = true;
  }
}

void PartnerInfo::OnEnable() {
  if (!needStartCorotine) return;
  needStartCorotine = false;
  Fill();
}

// For an unknown partner the content is hidden and the labels keep their former texts out of
// sight.
void PartnerInfo::Fill() {
  SetShown(Content, !info.Empty());
  if (info.Empty()) return;
  if (InfoText) InfoText->SetText(info.title + " - " + info.description);
  if (PartnerImage) PartnerImage->LoadImage(info.image);
  if (PartnerNameText) PartnerNameText->SetText(LocalizationModel::GetTextVariantById(info.title));
  if (DateText) DateText->SetText(DateLine(info.start_date, info.end_date));
  SetShown(SiteText, !info.url.empty());
  SetShown(GalleryBtn, !info.gallery.empty());
  if (AdressText) {
    AdressText->GetNode().SetActive(!info.address.empty());
    AdressText->SetText(LocalizationModel::GetTextVariantById("Адрес") + ": " + info.address);
  }
  if (PhoneText) {
    PhoneText->GetNode().SetActive(!info.phone.empty());
    PhoneText->SetText(LocalizationModel::GetTextVariantById("Телефон") + ": " + info.phone);
  }
  GetNode().MarkLayoutDirty();
}

void PartnerInfo::OnClickSite() {
  if (info.url.empty()) return;
  if (auto* links = SceneLinks::Of(*this)) links->openUrl(info.url);
}

void PartnerInfo::OpenGallery() {
  if (info.gallery.empty()) return;
  // One empty caption for each picture, so both lists have the same length.
  std::vector<std::string> descs(info.gallery.size());
  // A "link" page without an address hides the advert button.
  MediaPopup::Show(MediaPopupData(info.gallery, std::move(descs), 0, {}, 0, "", "link", {}));
}

// ---- about page

AboutUsRequest::AboutUsRequest() {
  opCode = OpCode::get_aboout;
  requestType = RequestType::POST;
  needPreloder = true;
}

// Unlike the partners page, a reply without a map leaves this page as it was.
void AboutUsRequest::OnEnable() {
  OnServerRespond = [this](const ServerRespond& r) {
    if (r.opCode != OpCode::get_aboout) return;
    if (!r.data || !r.data->is_object()) {
      engine::Log("[LOG][ABOUT] the reply holds no map");
      return;
    }
    Respond(*r.data);
  };
}

void AboutUsRequest::Load() {
  SetRequestTypeAndResetData(RequestType::POST, OpCode::get_aboout);
  MakeRequest();
}

// A key absent from the reply reads as "", which hides its button or text block. Buttons follow
// the address they open, not the caption: "site" is what is shown, "url" is what is opened.
void AboutUsRequest::Respond(const Json& reply) {
  auto text = [&reply](std::string_view key) { return AsTextAt(reply, key).value_or(""); };
  auto set = [](engine::Label* l, const std::string& t) {
    if (!l) return;
    l->SetText(t);
    l->GetNode().SetActive(!t.empty());
  };
  set(MissionText, text("mission"));
  set(GoalText, text("goal"));
  linkUrl = text("url");
  linkUrl_Y = text("url_youtube");
  linkUrl_T = text("url_telegram");
  linkUrl_I = text("url_instagram");
  videoUrl = text("video_url");
  privacyUrl = text("privacy_url");
  agreementUrl = text("user_agreement_url");
  if (UrlText) UrlText->SetText(text("site"));
  SetShown(SiteBtn, !linkUrl.empty());
  set(AboutProjectText, text("about_project"));
  set(UserAgreementText, text("user_agreement"));
  if (YoutubeText) YoutubeText->SetText(text("site_youtube"));
  if (TelegrammText) TelegrammText->SetText(text("site_telegram"));
  if (InstagramText) InstagramText->SetText(text("site_instagram"));
  SetShown(YoutubeBtn, !linkUrl_Y.empty());
  SetShown(TelegramBtn, !linkUrl_T.empty());
  SetShown(InstagramBtn, !linkUrl_I.empty());
  SetShown(PrivacyBtn, !privacyUrl.empty());
  SetShown(AgreementBtn, !agreementUrl.empty());
  SetShown(VideoBtn, !videoUrl.empty());
  if (AppVersion)
    AppVersion->SetText(LocalizationModel::GetTextVariantById("Версия приложения") + ": " + appVersion);
  // Shown last, once texts and buttons are in place.
  SetShown(Body, true);
  GetNode().MarkLayoutDirty();
}

void AboutUsRequest::PlayVideo() {
  if (videoUrl.empty() || !video) return;
  video->GetNode().SetActive(true);
  video->LoadImage(videoUrl, false, false);
}

// Shared end of the public Open methods; before a reply has come the addresses are empty and a tap
// does nothing.
void AboutUsRequest::Open(const std::string& url) {
  if (url.empty()) return;
  if (auto* links = SceneLinks::Of(*this)) links->openUrl(url);
}

}  // namespace lumora
