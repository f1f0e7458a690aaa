#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/node.h"
#include "engine/render/text_layout.h"
#include "engine/ui/layout.h"
#include "ui/page_base.h"
#include "ui/pickers.h"
#include "ui/theme.h"

namespace engine {
class Button;
class InputField;
class Label;
}  // namespace engine

namespace lumora {
class BannerPopup;
class InfoPopup;
class MessagePopup;
class PopupBase;
class SideMenuController;
class SubMenuController;
class TopPanelController;
class BottomMenuController;
class UIController;
}  // namespace lumora

// Factories that build the shell's parts from widgets. Each returns the part's main component;
// nodes are named so the UI driver can find them (paths in the comments).
namespace lumora::ui {

// Rects on the y-down canvas.
engine::RectTransform TopBar(float height);
engine::RectTransform BottomBar(float height);
engine::RectTransform Centered(float width, float height);
// A box of the given height whose top edge is `top` below its parent's top, inset at both sides.
engine::RectTransform TopBox(float top, float height, float inset);

engine::Node& AddPanel(engine::Node& parent, std::string name, const engine::RectTransform& rect,
                       engine::Color color, float cornerRadius = 0);
// How a text looks; one struct instead of positional arguments. Use the theme's presets.
struct TextStyle {
  float size = 28;
  engine::Color color{50, 50, 50, 255};
  bool bold = false;
  bool wrap = true;
  engine::HAlign h = engine::HAlign::Left;
  engine::VAlign v = engine::VAlign::Top;

  TextStyle Bold(bool b = true) const {
    auto t = *this;
    t.bold = b;
    return t;
  }
  TextStyle Align(engine::HAlign ha, engine::VAlign va = engine::VAlign::Top) const {
    auto t = *this;
    t.h = ha;
    t.v = va;
    return t;
  }
  TextStyle Color(engine::Color c) const {
    auto t = *this;
    t.color = c;
    return t;
  }
  TextStyle NoWrap() const {
    auto t = *this;
    t.wrap = false;
    return t;
  }
};
TextStyle TitleStyle(const Theme& theme);    // bold, title size
TextStyle BodyStyle(const Theme& theme);     // body size, wrapping
TextStyle CaptionStyle(const Theme& theme);  // caption size, muted

// A label in a rect of its own, for what no layout group places (a title band, a badge, a caption
// over a picture).
engine::Label& AddLabel(engine::Node& parent, std::string name, std::string text, const TextStyle& style,
                        const engine::RectTransform& rect = engine::RectTransform::Fill());
// A text for a layout group: its height follows its wrapped text, so what follows moves down.
engine::Label& AddText(engine::Node& parent, std::string name, std::string text, const TextStyle& style);

// A column or a row that lays out its active children with the theme's spacing; children keep
// their preferred heights (columns) or widths (rows). A column also fits its own height to its
// content, so it can be the content of a scroll view or a card.
engine::Node& AddColumn(engine::Node& parent, std::string name, const Theme& theme, float spacing = -1,
                        engine::Padding padding = {});
engine::Node& AddRow(engine::Node& parent, std::string name, const Theme& theme, float spacing = -1,
                     engine::Padding padding = {});
// Sets the size a layout group gives the node (a negative value leaves that axis to its content).
engine::LayoutElement& SetLayoutSize(engine::Node& node, float preferredWidth, float preferredHeight,
                                     float flexibleWidth = -1);

// The one-line caption and placeholder labels of a text field, "Text" and "Placeholder" inside box
// (the field's frame), wired to field.
engine::InputField& AddFieldLabels(engine::InputField& field, engine::Node& box, std::string placeholder,
                                   const Theme& theme);

// What a button does, which decides its colours: the main action, another choice, or one that
// destroys or ends something (sign-out, deletion).
enum class ButtonRole { Primary, Secondary, Destructive };
// A rounded button with a caption label child "Text", shown as given (no change of case).
engine::Button& AddButton(engine::Node& parent, std::string name, std::string caption, const Theme& theme,
                          ButtonRole role);
engine::Button& AddButton(engine::Node& parent, std::string name, std::string caption, const Theme& theme,
                          bool primary = true);
// Lets an AddButton button grow taller than one button when its caption wraps; its row still
// decides its width.
engine::Button& FitButtonToCaption(engine::Button& button, const Theme& theme);
// A glyph of the icon font (ui/icons.h) as a label of its own, centred in a square of `size`.
engine::Label& AddIcon(engine::Node& parent, std::string name, std::string_view glyph, float size,
                       engine::Color color);
// What a list shows when it has nothing: "<name>/{Icon,Title,Text}", the title "Здесь пока ничего
// нет" (or the one given) over a hint of what to do. A column, for a list's layout group.
engine::Node& AddEmptyState(engine::Node& parent, std::string name, std::string hint, const Theme& theme,
                            std::string title = "Здесь пока ничего нет");
// What a screen shows when its data could not be had: "<name>/{Icon,Title,Text,RetryBtn}", the
// title "Не удалось загрузить", the message and "Попробовать снова", which calls retry.
engine::Node& AddErrorState(engine::Node& parent, std::string name, std::string message,
                            std::function<void()> retry, const Theme& theme);

// The card every popup shares, "Body": centred, theme.popupWidth wide, the theme's surface and
// corners; a column with the theme's padding and spacing whose height follows its content up to
// maxHeight (theme.popupMaxHeight when negative). A capped card shrinks its scrolling texts
// (AddScrollText), which then scroll; titles and buttons keep their heights.
engine::Node& AddCard(engine::Node& popup, const Theme& theme, float maxHeight = -1);
// The card's look and column on a panel placed by its own rect (sheets, sliding panels).
void MakeCard(engine::Node& panel, const Theme& theme, float maxHeight = -1);
// The most a card grows to (negative: no limit).
void SetCardMaxHeight(engine::Node& card, float maxHeight);
// A text in a vertical scroll view "<name>", the label at "<name>/Content/Text": in a column it
// asks for the text's height, and gives way (scrolling) when the column is squeezed.
engine::Label& AddScrollText(engine::Node& parent, std::string name, std::string text,
                             const TextStyle& style);
// "Buttons": a row whose buttons share its width.
engine::Node& AddButtonRow(engine::Node& parent, const Theme& theme);

// "UI": the hub over the whole canvas, with "UI/Pages" and "UI/Popups".
UIController& BuildHub(engine::Node& root, const Theme& theme);
// A page with a one-line title band (theme.titleSize * 2 high; the pages' steps sit under it)
// and a vertical scroll list below it: "<Type>Page/{Title,Scroll/Content}". The list's bottom
// padding keeps its last card clear of the bottom menu.
PageWithSubPages& BuildTitledPage(engine::Node& pages, PageBase::ScreenType type, std::string title,
                                  const Theme& theme);
// "TopPanel/Content/{MenuBtn,BackBtn,Title,Live}": a row of the menu or back button and the
// title, with room kept on the right for the live marker so the title stays centred.
TopPanelController& BuildTopPanel(engine::Node& parent, const Theme& theme);
struct MenuItem {
  std::string caption;
  std::function<void()> action;  // the icon comes with the caption (ui::icon::ForMenuEntry)
};
// "SideMenu/{Scrim,Panel/Items/...}": under the top panel, a list that scrolls when the canvas is
// short: "Header/{Avatar/Initials,Info/{Name,Balance}}" (the signed-in user; a tap opens the
// account), the entries "Items/<caption>/{Icon,Text}" with "Личный кабинет" first and the extra
// items, then "Divider" and "Выйти" in the destructive colour.
SideMenuController& BuildSideMenu(engine::Node& parent, const Theme& theme,
                                  std::vector<MenuItem> extraItems = {});
// "BottomMenu/Content/Item<i>/{Icon,Text}", a row of equal items; pressing an item selects it and
// runs its action.
BottomMenuController& BuildBottomMenu(engine::Node& parent, const Theme& theme, std::vector<MenuItem> items);
// "SubMenu/{Scrim,Sheet/Buttons}": a card-style sheet at the bottom that fits its buttons.
SubMenuController& BuildSubMenu(engine::Node& parent, const Theme& theme);
// "InfoPopup/Body/{Title,Text,Picture,Buttons/{SecondBtn,MainBtn}}"; the text scrolls
// ("Text/Content/Text") once the card reaches the request's size.
InfoPopup& BuildInfoPopup(engine::Node& parent, const Theme& theme);
// "MessagePopup/Body/{Title,Text,Buttons/{CloseBtn,AnswerBtn}}".
MessagePopup& BuildMessagePopup(engine::Node& parent, const Theme& theme);
// The one loading indicator of the app, "Preloader/{Card,Dots}": a scrim that blocks the pointer
// with pulsing dots on a small card in its middle; fills its parent and stays out of the parent's
// layout group.
engine::Node& BuildLoadingIndicator(engine::Node& parent, const Theme& theme);
// "InitAppPopup/{Preloader,Title}": the start screen shown while the app checks in, the name above
// the loading indicator.
PopupBase& BuildInitAppPopup(engine::Node& parent, const Theme& theme);
// "BannerPopup/Body/{Picture,TextBlock/Content/Text,Buttons/{CloseBtn,ActionBtn}}".
BannerPopup& BuildBannerPopup(engine::Node& parent, const Theme& theme);
// A picker in its sliding panel: "<name>Panel/{Centre,Roller/Content/<i>,DoneBtn}". Panels slide
// over their parent and stay out of its layout group.
PickerDataController& BuildPicker(engine::Node& parent, std::string name, std::vector<PickerData> data,
                                  const Theme& theme);
// The button that shows the choice and opens the picker.
PickerBtn& BuildPickerButton(engine::Node& parent, std::string name, PickerDataController& picker,
                             const Theme& theme);
// A multi-choice list in its sliding panel: "<name>Panel/{Counter,Scroll/Content/<i>,DoneBtn}";
// the panel fits the list up to 60% of the canvas, then the list scrolls.
MultiSelectPanel& BuildMultiSelect(engine::Node& parent, std::string name, std::vector<PickerData> data,
                                   const Theme& theme);

// The whole shell: the hub with its pages container, top panel, bottom menu, side menu, sub-menu
// and the popups (message, banner, info, start), wired to each other.
struct ShellParts {
  UIController* hub = nullptr;
  engine::Node* pages = nullptr;
  engine::Node* popups = nullptr;
  TopPanelController* topPanel = nullptr;
  SideMenuController* sideMenu = nullptr;
  BottomMenuController* bottomMenu = nullptr;
  SubMenuController* subMenu = nullptr;
  InfoPopup* infoPopup = nullptr;
  MessagePopup* messagePopup = nullptr;
  PopupBase* initPopup = nullptr;
  BannerPopup* bannerPopup = nullptr;
};
ShellParts BuildShell(engine::Node& root, const Theme& theme, std::vector<MenuItem> bottomItems = {},
                      std::vector<MenuItem> sideItems = {});

}  // namespace lumora::ui
