// The cart line's option rows: a name and a value of any length both stay inside the card.
#include <gtest/gtest.h>

#include "engine/ui/label.h"
#include "engine/ui/layout.h"
#include "engine/ui/ui_context.h"
#include "store/store_builders.h"
#include "tests/store/store_fixture.h"
#include "ui/builders.h"

namespace lumora::test {
namespace {

class CartLineLayoutTest : public StoreFixture {
 protected:
  // Builds a new "List" holding one cart line with one option row. The returned row and card
  // belong to the scene and are valid until that list is destroyed.
  ShopCartItemProp& Prop(const std::string& name, const std::string& value) {
    auto& list = scene->Root().CreateChild("List");
    list.Rect() = engine::RectTransform::Fill();
    list.Rect().sizeDelta.x = -48;  // the page's padding
    list.AddComponent<engine::VerticalLayoutGroup>().SetChildForceExpandHeight(false);
    ShopCartItem& line = BuildCartLine(ui::AddColumn(list, "Cart", theme), theme);
    ShopCartItemProp& prop = line.propTemplate(*line.PropsList);
    prop.propName->SetText(name);
    prop.propValue->SetText(value);
    card = &line.GetNode();
    // Comes after both texts are set, because the heights depend on how the texts wrap.
    engine::UiLayout::Rebuild(list);
    return prop;
  }
  ui::Theme theme;
  engine::Node* card = nullptr;
};

TEST_F(CartLineLayoutTest, ANameOfAnyLengthLeavesTheValueItsRoom) {
  std::string longText;
  // Twelve times 23 characters, 276 in all, far more than fits on one row.
  for (int i = 0; i < 12; ++i) longText += "очень длинное название ";
  struct Case {
    const char* what;
    std::string name, value;
  };
  const Case cases[] = {
      {"short", "Кому:", "Себе"},
      {"long name", longText, "Себе"},
      {"long value", "Размер:", longText},
      {"both long", longText, longText},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ShopCartItemProp& prop = Prop(c.name, c.value);
    const engine::Rect cardRect = engine::WorldRect(*card);
    for (engine::Label* label : {prop.propName, prop.propValue}) {
      const engine::Rect r = engine::WorldRect(label->GetNode());
      // Neither label may be squeezed to nothing by a long neighbour.
      EXPECT_GT(r.w, 100) << label->GetText();
      EXPECT_GE(r.x, cardRect.x);
      EXPECT_LE(r.x + r.w, cardRect.x + cardRect.w + 0.5f);
      // At its final width the wrapped text must not need more height than the label got; the half
      // unit allows for rounding.
      EXPECT_LE(label->PreferredHeight(r.w), r.h + 0.5f) << label->GetText();
    }
    // Each case builds a node named "List", so the old one is removed and a frame run before the
    // next. The row and card are not used after this.
    scene->Root().Find("List")->Destroy();
    Frame();
  }
}

}  // namespace
}  // namespace lumora::test
