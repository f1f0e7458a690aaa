// The delivery form: which orders go out, the refusals, and the order button after each outcome.
#include "plays/delivery_request.h"

#include <gtest/gtest.h>

#include "engine/ui/input_field.h"
#include "engine/ui/layout.h"
#include "engine/ui/selectable.h"
#include "engine/ui/toggle.h"
#include "plays/winners_builders.h"
#include "tests/core/request_fixture.h"
#include "ui/builders.h"

namespace lumora::test {
namespace {

using Data = std::vector<std::pair<std::string, std::string>>;

// Builds the real delivery form over a fake transport and ties it to play "5", the id its orders
// then carry as play_id. Tests type with Fill, press with Order, and read the outcome from the
// pending requests, the shell's popups and the button.
class DeliveryTest : public RequestFixture {
 protected:
  void SetUp() override {
    RequestFixture::SetUp();
    engine::SetUiCanvasSize({720, 1280});
    scene->Root().Rect() = engine::RectTransform::Fill();
    auto& page = ui::BuildTitledPage(scene->Root(), PageBase::ScreenType::Delivery, "Доставка", theme);
    form = &BuildDeliveryForm(page.GetNode(), theme);
    page.GetNode().SetActive(true);
    Frame();
    form->Init("5");
  }
  // Sets the controls themselves, so the form's own toggle handling runs. The texts are written
  // even when byPost is false and the address fields are hidden.
  void Fill(bool byPost, const char* city, const char* street, const char* building, const char* block,
            const char* flat, const char* zip) {
    form->ByPost->SetIsOn(byPost);
    form->City->SetText(city);
    form->Str->SetText(street);
    form->Building->SetText(building);
    form->Block->SetText(block);
    form->Apart->SetText(flat);
    form->Zip->SetText(zip);
  }
  bool Usable() const { return form->OrderBtn->Interactable(); }
  void Order() { form->OrderBtn->Press(); }

  ui::Theme theme;
  DeliveryRequest* form = nullptr;
};

// The sent field picks the outcome: true expects one request carrying these very values, false
// expects no request and one popup.
struct OrderCase {
  const char* name;
  bool byPost;
  const char* city;
  const char* street;
  const char* building;
  const char* block;
  const char* flat;
  const char* zip;
  bool sent;
};

class DeliveryOrderTest : public DeliveryTest, public ::testing::WithParamInterface<OrderCase> {};

TEST_P(DeliveryOrderTest, SendsOnlyAFullAddressOrASelfPickup) {
  const auto& c = GetParam();
  Fill(c.byPost, c.city, c.street, c.building, c.block, c.flat, c.zip);
  Order();
  // A refused form leaves no request to look at, so this branch checks the popup and the kept
  // input, then returns before Only().
  if (!c.sent) {
    EXPECT_TRUE(Pending().empty());
    ASSERT_EQ(shell.popups.size(), 1u);
    EXPECT_EQ(shell.popups[0].infoText, "Не все поля заполнены");
    // Mended: the refusal leaves the typed address and a usable button for another try.
    EXPECT_TRUE(Usable());
    EXPECT_EQ(form->City->GetText(), c.city);
    EXPECT_EQ(form->Building->GetText(), c.building);
    return;
  }
  size_t i = Only();
  EXPECT_EQ(Wire(i), OpCodeIndex(OpCode::order_delivery));
  EXPECT_FALSE(IsGet(i));
  // Data is a vector of pairs, so the order of the fields counts as well as their values.
  // self_delivery is the toggle reversed: byPost true gives "0", pickup gives "1". Empty fields
  // still go out, as empty strings.
  EXPECT_EQ(DataOf(i), (Data{{"play_id", "5"},
                             {"self_delivery", c.byPost ? "0" : "1"},
                             {"city", c.city},
                             {"street", c.street},
                             {"building", c.building},
                             {"corp", c.block},
                             {"flat", c.flat},
                             {"zip_code", c.zip}}));
  EXPECT_FALSE(Usable());
}

// By post, zip, city, street and building are required. Some refused rows also lack block and
// flat, but the second row shows that those two may be empty. A city of two spaces counts as
// missing, and self pickup needs no address.
INSTANTIATE_TEST_SUITE_P(
    Forms, DeliveryOrderTest,
    ::testing::Values(
        OrderCase{"ByPostFull", true, "Kazan", "Lenina", "5", "2", "17", "420000", true},
        OrderCase{"ByPostWithoutBlockAndFlat", true, "Kazan", "Lenina", "5", "", "", "420000", true},
        OrderCase{"ByPostWithoutZip", true, "Kazan", "Lenina", "5", "2", "17", "", false},
        OrderCase{"ByPostWithoutCity", true, "", "Lenina", "5", "", "", "420000", false},
        OrderCase{"ByPostWithoutStreet", true, "Kazan", "", "5", "", "", "420000", false},
        OrderCase{"ByPostWithoutBuilding", true, "Kazan", "Lenina", "", "", "", "420000", false},
        OrderCase{"ByPostBlankCity", true, "  ", "Lenina", "5", "", "", "420000", false},
        OrderCase{"SelfPickupEmpty", false, "", "", "", "", "", "", true}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

// Pickup is chosen so that a missing address cannot cause the refusal, which leaves the empty play
// id. The move to the first page must wait for the popup to close, hence a check on each side of
// the press.
TEST_F(DeliveryTest, WithoutAPlayTheFormRefusesAndClosingGoesToTheFirstPage) {
  form->Init("");
  Fill(false, "", "", "", "", "", "");
  Order();
  EXPECT_TRUE(Pending().empty());
  ASSERT_EQ(shell.popups.size(), 1u);
  EXPECT_EQ(shell.popups[0].infoText, "Розыгрыш не найден");
  EXPECT_FALSE(shell.Saw("first_page"));
  shell.Press(0);
  EXPECT_TRUE(shell.Saw("first_page"));
  EXPECT_TRUE(Usable());
}

TEST_F(DeliveryTest, TheButtonIsUnusableOnlyWhileTheOrderIsInFlight) {
  Fill(true, "Kazan", "Lenina", "5", "", "", "420000");
  Order();
  Order();  // a second press while in flight sends nothing
  size_t i = Only();
  Error(i, 4);
  // Mended: a refused order can be corrected and sent again.
  EXPECT_TRUE(Usable());
  EXPECT_EQ(form->Zip->GetText(), "420000");
  ASSERT_EQ(shell.popups.size(), 1u);
  Order();
  EXPECT_EQ(Pending().size(), 1u);
}

TEST_F(DeliveryTest, AnUnreachableBackEndMakesTheButtonUsableAfterTheRetries) {
  Fill(false, "", "", "", "", "", "");
  Order();
  // Runs kQuietRetries + 1 times: the first send, then each retry. With 2 retries, attempts 0 and
  // 1 keep the button unusable and wait just past the retry delay for the next send; attempt 2
  // gives the button back.
  for (int attempt = 0; attempt <= BaseRequest::kQuietRetries; ++attempt) {
    Unreachable(Only());
    if (attempt < BaseRequest::kQuietRetries) {
      EXPECT_FALSE(Usable()) << attempt;
      Wait(BaseRequest::kRetryDelaySeconds + 0.1);
    }
  }
  EXPECT_TRUE(Usable());
}

TEST_F(DeliveryTest, AnAcceptedOrderThanksAndClosingResetsTheFormAndShowsTheFirstPage) {
  Fill(true, "Kazan", "Lenina", "5", "", "", "420000");
  Order();
  Ok(Only(), R"({"delivery_ordered":"1"})");
  ASSERT_EQ(shell.popups.size(), 1u);
  EXPECT_EQ(shell.popups[0].title, "Заявка принята");
  EXPECT_EQ(shell.popups[0].infoText, "Спасибо, с Вами свяжется менеджер");
  // Unlike a refusal, an accepted order keeps the button out of use until its popup is closed;
  // closing also clears the form.
  EXPECT_FALSE(Usable());
  shell.Press(0);
  EXPECT_TRUE(shell.Saw("first_page"));
  EXPECT_TRUE(Usable());
  EXPECT_TRUE(form->ByPost->IsOn());
  EXPECT_EQ(form->City->GetText(), "");
  EXPECT_EQ(form->Zip->GetText(), "");
}

TEST_F(DeliveryTest, SelfPickupHidesTheAddressFields) {
  form->ByPost->SetIsOn(false);
  EXPECT_FALSE(form->City->GetNode().ActiveSelf());
  form->ResetFields();
  EXPECT_TRUE(form->City->GetNode().ActiveSelf());
}

}  // namespace
}  // namespace lumora::test
