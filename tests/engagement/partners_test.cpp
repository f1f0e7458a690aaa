// Partners, a partner's page and the about page as the replies fill them.
#include "engagement/partners.h"

#include <gtest/gtest.h>

#include "engine/core/node.h"
#include "engine/ui/widgets.h"
#include "tests/engagement/engagement_fixture.h"

namespace lumora::test {
namespace {

using Partner = PartnersHolder::PartnerStruct;

// Checks how partner data travels from a server reply into the holder and on to the cards, the
// category buttons and the partner's page, and how the about page fills from its own reply.
// PartnersHolder is the shared store: PartnersRequest writes replies into it and builds its cards
// from it, while PartnerInfo looks up a single partner by id. The text rules for descriptions,
// discounts and dates are static functions and are tested first without a scene. The page tests
// build the nodes by hand, since the components work on whatever labels and containers they are
// given.
Json PartnerEntry(const std::string& id, const std::string& category, const std::string& title = "Т") {
  return Json{{"id", id},
              {"title", title},
              {"description", "Описание"},
              {"image", "https://p/" + id},
              {"url", ""},
              {"discount", "0"},
              {"category_id", category},
              {"start_date", "0"},
              {"end_date", "0"},
              {"phone", ""},
              {"address", ""}};
}

TEST(PartnerCard, CutsTheDescriptionAndWritesTheDiscount) {
  // 61 characters but 62 bytes, because я takes two. One character over the limit is enough to cut
  // the text and add the dots.
  const std::string sixtyOne = std::string(60, 'x') + "я";
  EXPECT_EQ(PartnersField::DescriptionText("ТехноМир", sixtyOne, 60),
            "<b>ТЕХНОМИР</b>\n" + std::string(60, 'x') + "...");
  // 60 characters in 120 bytes. The text must come back whole, which shows that the limit counts
  // characters and that no letter is split in the middle.
  const std::string sixtyCyrillic = [] {
    std::string s;
    for (int i = 0; i < 60; ++i) s += "ж";
    return s;
  }();
  EXPECT_EQ(PartnersField::DescriptionText("a", sixtyCyrillic, 60), "<b>A</b>\n" + sixtyCyrillic);
  // A discount of zero gives an empty text, not "0%".
  EXPECT_EQ(PartnersField::DiscountText("0"), "");
  EXPECT_EQ(PartnersField::DiscountText("15"), "15%");
}

TEST(PartnerDates, ShowDayMonthYearAndLeaveABadDateEmpty) {
  // The times are Unix seconds: 1704067200 is midnight UTC on 1 January 2024, and 1735603200 is
  // 365 days later, which in a leap year is 31 December.
  EXPECT_EQ(PartnerInfo::DateLine("1704067200", "1735603200"), "c 01.01.2024 до 31.12.2024");
  // A date that is no number leaves its place empty, so two spaces meet between "c" and "до".
  EXPECT_EQ(PartnerInfo::DateLine("завтра", "1735603200"), "c  до 31.12.2024");
}

TEST(PartnersHolderRules, KeepTheFirstEntryOfAnIdAndFindByCategory) {
  PartnersHolder holder;
  holder.AddPartner(
      Json{{"id", "1"}, {"title", "Первый"}, {"category_id", "2"}, {"images", Json::array({"a", "b"})}});
  holder.AddPartner(Json{{"id", "1"}, {"title", "Второй"}, {"category_id", "3"}});
  holder.AddPartner(Json{{"id", "2"}, {"title", "Другой"}, {"category_id", "2"}});
  // Three entries were added, but the second repeats id 1 and is dropped whole, without updating
  // the title or category of the first.
  ASSERT_EQ(holder.Partners.size(), 2u);
  EXPECT_EQ(holder.GetPartnerById("1").title, "Первый");
  EXPECT_EQ(holder.GetPartnerById("1").gallery, (std::vector<std::string>{"a", "b"}));
  // An unknown id returns an empty partner, so callers have to test Empty() before using it.
  EXPECT_TRUE(holder.GetPartnerById("9").Empty());
  EXPECT_EQ(holder.GetPartnersByCatId("2").size(), 2u);
  // Category 3 appeared only in the dropped duplicate, so nothing is found under it.
  EXPECT_TRUE(holder.GetPartnersByCatId("3").empty());
  holder.AddCategory("2", "Дом");
  holder.AddCategory("2", "Не дом");
  EXPECT_EQ(holder.Categories.size(), 1u);
  // ClearList empties the partners and keeps the categories. Reset is the one that clears the
  // categories too.
  holder.ClearList();
  EXPECT_TRUE(holder.Partners.empty());
  EXPECT_EQ(holder.Categories.size(), 1u);
  holder.Reset();
  EXPECT_TRUE(holder.Categories.empty());
}

// Builds a partners page with bare templates in place of the real layout. The card template
// supplies only the two labels the card writes to, and clicks on cards end up in opened. Holder
// and page are separate components, so a test can compare what was stored with what is shown.
class PartnersPageTest : public EngagementFixture {
 protected:
  void SetUp() override {
    EngagementFixture::SetUp();
    holder = &Add<PartnersHolder>("Holder");
    page = &Add<PartnersRequest>("Partners");
    page->holder = holder;
    page->Conteiner = &page->GetNode().CreateChild("Cards");
    page->CategoryConteiner = &page->GetNode().CreateChild("Categories");
    page->cardTemplate = [](engine::Node& c) -> PartnersField& {
      auto& n = c.CreateChild("Card");
      auto& f = n.AddComponent<PartnersField>();
      f.descField = &n.CreateChild("D").AddComponent<engine::Label>();
      f.discountField = &n.CreateChild("P").AddComponent<engine::Label>();
      return f;
    };
    page->categoryTemplate = [](engine::Node& row, const std::string& title) -> engine::Button& {
      auto& n = row.CreateChild(title);
      // The page finds this child by its name to mark the chosen category. It starts inactive, as
      // no category is chosen yet.
      n.CreateChild("Hover").SetActive(false);
      return n.AddComponent<engine::Button>();
    };
    page->OnOpenPlay.Listen([this](const std::string& id) { opened.push_back(id); });
    Frame();
  }
  std::vector<std::string> Cards() const {
    std::vector<std::string> ids;
    // Keeps the order of the cards, so the comparisons check the sequence as well as the set.
    for (auto* c : page->cards) ids.push_back(c->Id);
    return ids;
  }

  PartnersHolder* holder = nullptr;
  PartnersRequest* page = nullptr;
  std::vector<std::string> opened;
};

TEST_F(PartnersPageTest, CategoriesWithPartnersGetAButtonAndFilterTheCards) {
  page->Load();
  size_t i = Only();
  EXPECT_EQ(Wire(i), OpCodeIndex(OpCode::get_partners));
  EXPECT_FALSE(IsGet(i));
  // Partner 1 comes twice, the second time under category 20, and category 30 has a numeric id and
  // no partners.
  Json reply{{"partners", Json::array({PartnerEntry("1", "10"), PartnerEntry("2", "20"),
                                       PartnerEntry("1", "20", "Дубль"), PartnerEntry("3", "10")})},
             {"categories",
              Json::array({Json{{"id", "10"}, {"title", "Дом"}}, Json{{"id", "20"}, {"title", "Отдых"}},
                           Json{{"id", 30}, {"title", "Пусто"}}})}};
  Ok(i, reply.dump());
  EXPECT_EQ(Cards(), (std::vector<std::string>{"1", "2", "3"}));
  ASSERT_EQ(page->categoryButtons.size(), 2u) << "a category without partners gets no button";
  // The holder keeps all three categories. Leaving out the empty one is done only when the buttons
  // are built.
  EXPECT_EQ(holder->Categories.size(), 3u);
  page->categoryButtons[1].button->Press();
  Frame();
  // Button 1 stands for category 20. The duplicate of partner 1 was also listed there, but it was
  // dropped, so only partner 2 remains.
  EXPECT_EQ(Cards(), (std::vector<std::string>{"2"}));
  EXPECT_TRUE(page->categoryButtons[1].button->GetNode().Find("Hover")->ActiveSelf());
  EXPECT_FALSE(page->categoryButtons[0].button->GetNode().Find("Hover")->ActiveSelf());
  page->cards[0]->OnClick();
  EXPECT_EQ(opened, (std::vector<std::string>{"2"}));
  // A second reply replaces what the first built.
  page->Load();
  Ok(Only(), reply.dump());
  // Buttons added to the old ones would make four here. The cards also return to the full list,
  // although a filter was set before.
  EXPECT_EQ(page->categoryButtons.size(), 2u);
  EXPECT_EQ(Cards(), (std::vector<std::string>{"1", "2", "3"}));
}

TEST_F(PartnersPageTest, AReplyWithoutListsShowsNoPartners) {
  page->Load();
  // A text where a list is expected counts as no partners, and the missing categories are
  // tolerated too.
  Ok(Only(), R"({"partners":"none"})");
  EXPECT_TRUE(Cards().empty());
  EXPECT_TRUE(page->categoryButtons.empty());
  page->Load();
  // This entry lacks most fields and gives its discount as a number, not a text. It must still
  // become a card, on the same page that has just handled the bad reply.
  Ok(Only(), R"({"partners":[{"id":"5","title":"Пять","discount":15}],"categories":[]})");
  ASSERT_EQ(page->cards.size(), 1u);
  EXPECT_EQ(page->cards[0]->discountField->GetText(), "15%");
}

// Sets up the page of one partner, with a holder that contains only partner 4. Opening the page
// also asks for that partner's plays through showPlays, which here just records the id.
class PartnerPageTest : public EngagementFixture {
 protected:
  void SetUp() override {
    EngagementFixture::SetUp();
    holder = &Add<PartnersHolder>("Holder");
    auto& node = scene->Root().CreateChild("PartnerPage");
    info = &node.AddComponent<PartnerInfo>();
    info->holder = holder;
    info->Content = &node.CreateChild("Content");
    auto label = [&node](const char* name) { return &node.CreateChild(name).AddComponent<engine::Label>(); };
    info->PartnerNameText = label("Name");
    info->InfoText = label("Info");
    info->DateText = label("Date");
    info->AdressText = label("Address");
    info->PhoneText = label("Phone");
    info->SiteText = &node.CreateChild("Site");
    info->showPlays = [this](const std::string& id) { plays.push_back(id); };
    // The gaps are deliberate: the empty url and phone must hide their nodes, the address must
    // show, and the end date "x" must leave its place blank.
    holder->AddPartner(Json{{"id", "4"},
                            {"title", "Красота"},
                            {"description", "Уход"},
                            {"url", ""},
                            {"address", "Казань"},
                            {"phone", ""},
                            {"start_date", "1704067200"},
                            {"end_date", "x"}});
    Frame();
  }
  PartnersHolder* holder = nullptr;
  PartnerInfo* info = nullptr;
  std::vector<std::string> plays;
};

TEST_F(PartnerPageTest, FillsTheTextsAndHidesWhatThePartnerLacks) {
  info->ShowPartnerInfo("4");
  EXPECT_EQ(plays, (std::vector<std::string>{"4"}));
  EXPECT_EQ(info->InfoText->GetText(), "Красота - Уход");
  // The line ends in a space after "до", because only the unreadable date is left out and the
  // words around it stay.
  EXPECT_EQ(info->DateText->GetText(), "c 01.01.2024 до ");
  EXPECT_EQ(info->AdressText->GetText(), "Адрес: Казань");
  EXPECT_TRUE(info->AdressText->GetNode().ActiveSelf());
  // The node itself is switched off, so no caption without a number remains on the page.
  EXPECT_FALSE(info->PhoneText->GetNode().ActiveSelf());
  EXPECT_FALSE(info->SiteText->ActiveSelf());
}

TEST_F(PartnerPageTest, AHiddenPageIsFilledWhenShown) {
  info->GetNode().SetActive(false);
  info->ShowPartnerInfo("4");
  // The request to show the partner is only remembered while the page is inactive.
  EXPECT_EQ(info->InfoText->GetText(), "");
  EXPECT_TRUE(info->needStartCorotine);
  info->GetNode().SetActive(true);
  // Activating the node is followed by a frame, in which the page picks up the remembered partner
  // and fills its texts.
  Frame();
  EXPECT_EQ(info->InfoText->GetText(), "Красота - Уход");
}

TEST_F(PartnerPageTest, AnUnknownPartnerLeavesThePageEmpty) {
  info->ShowPartnerInfo("99");
  // The content is hidden as a whole, so no empty captions are shown for an id the holder does not
  // know.
  EXPECT_FALSE(info->Content->ActiveSelf());
  EXPECT_EQ(info->InfoText->GetText(), "");
}

class AboutPageTest : public EngagementFixture {};

TEST_F(AboutPageTest, TheReplyFillsTheTextsAndTheLinksItHas) {
  auto& about = Add<AboutUsRequest>("About");
  auto& node = about.GetNode();
  about.MissionText = &node.CreateChild("Mission").AddComponent<engine::Label>();
  about.AppVersion = &node.CreateChild("Version").AddComponent<engine::Label>();
  about.YoutubeBtn = &node.CreateChild("Youtube");
  about.InstagramBtn = &node.CreateChild("Instagram");
  about.Body = &node.CreateChild("Body");
  // Hidden beforehand, so that finding it active at the end proves the reply has shown it.
  about.Body->SetActive(false);
  about.appVersion = "1.0";
  Frame();
  about.Load();
  size_t i = Only();
  EXPECT_EQ(Wire(i), OpCodeIndex(OpCode::get_aboout));
  EXPECT_FALSE(IsGet(i));
  // The Instagram address is empty and the YouTube one is not, which covers both states of a link
  // button with one reply.
  Ok(i,
     R"({"mission":"Дарить","url_youtube":"https://v/c","url_instagram":"","user_agreement_url":"https://a",
             "privacy_url":"https://p","video_url":"https://m/demo.mp4"})");
  EXPECT_EQ(about.MissionText->GetText(), "Дарить");
  // The version comes from the app's own field and not from the reply, which has no such key.
  EXPECT_EQ(about.AppVersion->GetText(), "Версия приложения: 1.0");
  EXPECT_TRUE(about.YoutubeBtn->ActiveSelf());
  EXPECT_FALSE(about.InstagramBtn->ActiveSelf());
  EXPECT_TRUE(about.Body->ActiveSelf());
  EXPECT_EQ(about.agreementUrl, "https://a");
  EXPECT_EQ(about.privacyUrl, "https://p");
  EXPECT_EQ(about.videoUrl, "https://m/demo.mp4");
}

}  // namespace
}  // namespace lumora::test
