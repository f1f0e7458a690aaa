// The gallery page of a user's photos and the page that shows one of them large, with its
// neighbours a swipe away and its comments under it.
#include "photos/gallery_scene.h"

#include "core/object_comments.h"
#include "engine/core/log.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/graphic.h"
#include "engine/ui/label.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/widgets.h"
#include "photos/gallery_controller.h"
#include "photos/gallery_photo_popup.h"
#include "ui/scene_parts.h"
#include "ui/ui_controller.h"

namespace lumora {
namespace {

using engine::Node;
using engine::RectTransform;
using ScreenType = PageBase::ScreenType;

// Height of the masked frame that holds the large picture; the strip and its three pictures fill
// the frame, so this one value sets the height of all of them.
constexpr float kLargeHeight = 480;

// Makes one grid cell: a panel whose image carries the picture and a button that presses the tile.
// The returned tile has its cell and press wired but no photo id or owner yet, so the caller has
// to supply these.
SmallPhotoButton& AddSmallPhotoButton(Node& row, const GalleryPhoto& photo, SceneLinks& links,
                                      const ui::Theme& theme) {
  auto& cell = ui::AddPanel(row, "Photo" + photo.id, RectTransform{}, theme.secondary, theme.cornerRadius);
  // A row's width less two paddings and two gaps, shared by kPerRow tiles: with padding 24 and
  // spacing 12, 720 - 48 - 24 leaves 648 to divide. Two gaps belong to a row of three, so another
  // kPerRow needs kPerRow - 1 gaps here.
  const float side = (720 - 2 * theme.padding - 2 * theme.spacing) / GalleryController::kPerRow;
  ui::SetLayoutSize(cell, side, side, 0);
  cell.GetComponent<engine::Image>()->SetPreserveAspect(true);
  links.loadPicture(cell, photo.url);
  auto& tile = cell.AddComponent<SmallPhotoButton>();
  cell.AddComponent<engine::Button>().onClick.Listen(tile.Guard([t = &tile] { t->Press(); }));
  return tile;
}

// Puts the controller on the page and hands it callbacks for rows, tiles and opening a photo; no
// row or tile is made here. Returns null when the page has no Scroll/Content, and openGallery is
// then not provided.
GalleryController* BuildGalleryPage(SceneParts& parts) {
  const ui::Theme& theme = parts.theme;
  PageWithSubPages& page = parts.Page(ScreenType::Gallery, "Галерея");
  Node* content = page.GetNode().Find("Scroll/Content");
  if (!content) return nullptr;
  auto& gallery = page.GetNode().AddComponent<GalleryController>();
  auto& empty = ui::AddText(*content, "Empty", "Фотографий пока нет", ui::CaptionStyle(theme));
  empty.GetNode().SetActive(false);
  gallery.emptyText = &empty.GetNode();
  gallery.container = content;
  // The callbacks below are kept by the controller and outlive this call. They hold the addresses
  // of the theme and the links instead of parts, so both objects must live as long as the page
  // does.
  const ui::Theme* th = &theme;
  SceneLinks* links = &parts.links;
  gallery.addRow = [th](Node& container, const std::string& name) -> Node& {
    auto& row = ui::AddRow(container, name, *th);
    // With forced expansion on, a last row holding one or two photos would spread its tiles over
    // the whole width and break the grid's columns.
    row.GetComponent<engine::HorizontalLayoutGroup>()->SetChildForceExpandWidth(false);
    return row;
  };
  gallery.addTile = [links, th](Node& row, const GalleryPhoto& photo) -> SmallPhotoButton& {
    return AddSmallPhotoButton(row, photo, *links, *th);
  };
  // The link is called only when a photo is opened, so it does not matter that BuildGalleryPages
  // provides it after this assignment.
  gallery.openPhoto = [links](const std::string& photoId, const std::string& userId, const Json& photos,
                              std::function<void(const std::string&)> onDelete) {
    links->openGalleryPhoto(photoId, userId, photos, std::move(onDelete));
  };
  return &gallery;
}

Node& AddPicture(Node& parent, const std::string& name, const RectTransform& rect, const ui::Theme& theme) {
  auto& node = parent.CreateChild(name);
  node.Rect() = rect;
  node.AddComponent<engine::Image>(theme.secondary).SetPreserveAspect(true);
  return node;
}

// Builds the masked picture strip, the row of arrows with the counter, the options button and the
// comments, and hands the popup a pointer to each part it drives. Returns null when the page has
// no Scroll/Content.
ProfileGalleryPhotoPopup* BuildGalleryPhotoPage(SceneParts& parts) {
  const ui::Theme& theme = parts.theme;
  PageWithSubPages& page = parts.Page(ScreenType::GalleryBig, "Фото");
  Node& pageNode = page.GetNode();
  Node* content = pageNode.Find("Scroll/Content");
  if (!content) return nullptr;
  auto& popup = pageNode.AddComponent<ProfileGalleryPhotoPopup>();
  popup.page = &page;

  // The strip of three pictures moves inside the masked frame; the neighbours wait either side.
  auto& frame = ui::AddPanel(*content, "Frame", RectTransform{}, engine::Color{0, 0, 0, 0}, 0);
  ui::SetLayoutSize(frame, -1, kLargeHeight, 0);
  // The neighbours lie outside the frame's rectangle, and the mask keeps them out of sight until
  // the strip moves.
  frame.AddComponent<engine::RectMask>();
  auto& strip = frame.CreateChild("Strip");
  strip.Rect() = RectTransform::Fill();
  // The roller sits on the frame, which stays still while the strip inside it moves.
  auto& roller = frame.AddComponent<GalleryPopupPhotoRoller>();
  roller.strip = &strip;
  roller.centre = &AddPicture(strip, "Picture", RectTransform::Fill(), theme);
  // Anchors are fractions of the strip, which is as wide as the frame. In a frame 700 wide the
  // left picture spans -700 to 0, the centre one 0 to 700 and the right one 700 to 1400, so moving
  // the strip by exactly one frame width puts a neighbour where the centre was.
  RectTransform leftRect = RectTransform::Fill();
  leftRect.anchorMin = {-1, 0};
  leftRect.anchorMax = {0, 1};
  roller.left = &AddPicture(strip, "Left", leftRect, theme);
  RectTransform rightRect = RectTransform::Fill();
  rightRect.anchorMin = {1, 0};
  rightRect.anchorMax = {2, 1};
  roller.right = &AddPicture(strip, "Right", rightRect, theme);
  SceneLinks* links = &parts.links;
  roller.load = [links](Node& picture, const std::string& url) { links->loadPicture(picture, url); };
  // The roller reports just a photo id; the popup holds the photo list and turns that id into the
  // new picture and neighbours.
  roller.onDragComplete = popup.Guard([p = &popup](const std::string& id) { p->OnDragComplete(id); });
  popup.roller = &roller;

  auto& controls = ui::AddRow(*content, "Controls", theme);
  auto* group = controls.GetComponent<engine::HorizontalLayoutGroup>();
  // Without forced expansion the arrows keep their width of 96, and the counter, the one child
  // given a weight of 1, takes the space left between them.
  group->SetChildForceExpandWidth(false);
  group->SetChildAlignment(engine::ChildAlignment::MiddleCenter);
  auto& prev = ui::AddButton(controls, "PrevBtn", "‹", theme, false);
  ui::SetLayoutSize(prev.GetNode(), 96, theme.buttonHeight, 0);
  // The popup's guard covers a call to the roller, which works because the roller's frame lies
  // under the popup's own page node.
  prev.onClick.Listen(popup.Guard([r = &roller] { r->ShowNeighbour(false); }));
  popup.prevButton = &prev.GetNode();
  popup.counter = &ui::AddText(controls, "Counter", "",
                               ui::CaptionStyle(theme).Align(engine::HAlign::Center, engine::VAlign::Middle));
  ui::SetLayoutSize(popup.counter->GetNode(), -1, theme.buttonHeight, 1);
  auto& next = ui::AddButton(controls, "NextBtn", "›", theme, false);
  ui::SetLayoutSize(next.GetNode(), 96, theme.buttonHeight, 0);
  next.onClick.Listen(popup.Guard([r = &roller] { r->ShowNeighbour(true); }));
  popup.nextButton = &next.GetNode();
  auto& options = ui::AddButton(*content, "OptionsBtn", "Действия с фото", theme, false);
  options.onClick.Listen(popup.Guard([p = &popup] { p->ShowOptions(); }));
  popup.optionsButton = &options.GetNode();

  popup.comments = links->attachComments(pageNode, "user_photo");
  return &popup;
}

}  // namespace

// The two pages are built independently: when one cannot be built its link is left without a
// provider, and the other page still gets its own.
void BuildGalleryPages(SceneParts& parts) {
  SceneLinks& links = parts.links;
  UIController* hub = &parts.hub;
  GalleryController* gallery = BuildGalleryPage(parts);
  ProfileGalleryPhotoPopup* popup = BuildGalleryPhotoPage(parts);
  if (gallery) {
    links.Keep(links.openGallery.Provide(
        gallery->Guard([gallery, hub](const std::string& userId, const Json& photos,
                                      std::function<void(const std::string&)> onDelete) {
          gallery->InitPhoto(photos, userId, std::move(onDelete));
          hub->ShowPage(ScreenType::Gallery, false);
        })));
  }
  if (popup) {
    PageWithSubPages* page = parts.FindPage(ScreenType::GalleryBig);
    links.Keep(links.openGalleryPhoto.Provide(popup->Guard(
        [popup, hub, page](const std::string& photoId, const std::string& userId, const Json& photos,
                           std::function<void(const std::string&)> onDelete) {
          // The order is the reverse of the gallery's above: the page is brought up first, then
          // scrolled, and filled last.
          hub->ShowPage(ScreenType::GalleryBig, false);
          // The page is reused for every photo, so it may still be scrolled down to the previous
          // photo's comments; position 1 is the top. A page without a scroll rect skips this and
          // still opens the photo.
          if (page)
            if (auto* scroll = page->GetNode().Find("Scroll"))
              if (auto* rect = scroll->GetComponent<engine::ScrollRect>())
                rect->SetVerticalNormalizedPosition(1);
          popup->Show(photoId, std::move(onDelete), userId, photos);
        })));
  }
}

}  // namespace lumora
