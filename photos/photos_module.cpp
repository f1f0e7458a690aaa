// Photos: the cropper popup that picks, frames and encodes a picture, and the loader that
// uploads it to the user's gallery.
#include "core/scene_links.h"
#include "engine/core/log.h"
#include "engine/ui/graphic.h"
#include "engine/ui/input_field.h"
#include "engine/ui/label.h"
#include "engine/ui/widgets.h"
#include "photos/photo_loader.h"
#include "photos/photo_wall.h"
#include "photos/upload_photo_popup.h"
#include "ui/scene_parts.h"
#include "ui/ui_controller.h"

namespace lumora {
namespace {

using engine::Node;
using engine::RectTransform;

// Builds the photo widgets and connects them to the rest of the scene. BuildPhotosModule runs the
// two page builders and then answers two scene links: pickPicture opens a round of picking through
// the popup's Init, and uploadPhoto goes to the PhotoLoader placed on the services node. The
// builders create nodes, store pointers to them in the components that drive them, and hook button
// presses to those components. The callbacks hold pointers to the theme, links and components
// instead of copies, so these have to outlive the widgets.
engine::InputField& PathField(Node& parent, const ui::Theme& theme) {
  auto& entry = ui::AddPanel(parent, "PathField", RectTransform{}, theme.surface, theme.cornerRadius);
  entry.GetComponent<engine::Image>()->SetBorder(theme.textMuted, 2);
  ui::SetLayoutSize(entry, -1, theme.buttonHeight, 1);
  auto& field = ui::AddFieldLabels(entry.AddComponent<engine::InputField>(), entry, "Путь к файлу", theme);
  field.SetCharacterLimit(1024);
  return field;
}

// Fills the scene's UploadPhoto popup with the picker and the square frame.
UploadPhotoPopup* BuildUploadPhotoPopup(SceneParts& parts) {
  // A missing entry and a null one are treated alike: the caller gets nullptr and leaves
  // pickPicture unanswered.
  auto found = parts.popups.find(PopupBase::PopupType::UploadPhoto);
  if (found == parts.popups.end() || !found->second) {
    engine::Log("[LOG][PHOTO] the scene has no upload popup");
    return nullptr;
  }
  const ui::Theme& theme = parts.theme;
  PopupBase& popupBase = *found->second;
  Node& node = popupBase.GetNode();
  Node* body = node.Find("Body");
  if (!body) return nullptr;
  auto& popup = node.AddComponent<UploadPhotoPopup>();
  // The component hides itself through this pointer once the JPEG is ready.
  popup.popup = &popupBase;
  if (auto* text = body->Find("Text/Content/Text"))
    if (auto* label = text->GetComponent<engine::Label>())
      label->SetText("Перетащите фото в окно или введите путь к файлу");

  auto& pick = ui::AddRow(*body, "Pick", theme);
  pick.GetComponent<engine::HorizontalLayoutGroup>()->SetChildForceExpandWidth(false);
  popup.pathField = &PathField(pick, theme);
  auto& open = ui::AddButton(pick, "OpenBtn", "Открыть", theme, false);
  ui::SetLayoutSize(open.GetNode(), 160, theme.buttonHeight, 0);
  open.onClick.Listen(popup.Guard([p = &popup] { p->PickImage(); }));

  // Starts hidden; ShowMessage turns the node on for a non-empty text and off again for an empty
  // one.
  popup.message = &ui::AddText(*body, "Message", "", ui::BodyStyle(theme).Color(theme.live));
  popup.message->GetNode().SetActive(false);

  auto& frame = ui::AddPanel(*body, "Frame", RectTransform{}, engine::Color{0, 0, 0, 0}, 0);
  // The height is previewSize, the same number DragBy divides by to turn canvas pixels into
  // cropper units. Give the frame another height and the photo no longer keeps pace with the
  // pointer.
  ui::SetLayoutSize(frame, -1, float(popup.previewSize), 0);
  auto& picture = frame.CreateChild("Picture");
  picture.Rect() = RectTransform::Fill();
  // This tint fills the empty square; ShowFrame replaces it with white when it sets the first
  // preview.
  auto& image = picture.AddComponent<engine::Image>(theme.secondary);
  image.SetPreserveAspect(true);
  popup.frameImage = &image;
  // The input sits on the frame, not on the picture inside it, and passes drags and zoom steps to
  // the popup.
  frame.AddComponent<CropFrameInput>().owner = &popup;
  popup.frameHint =
      &ui::AddLabel(frame, "Empty", "Фото не выбрано",
                    ui::CaptionStyle(theme).Align(engine::HAlign::Center, engine::VAlign::Middle),
                    RectTransform::Fill())
           .GetNode();
  ui::AddText(*body, "Hint", "Двигайте фото мышью или пальцем, колесо мыши меняет масштаб",
              ui::CaptionStyle(theme).Align(engine::HAlign::Center));

  auto& done = ui::AddButton(*body, "DoneBtn", "Готово", theme);
  done.onClick.Listen(popup.Guard([p = &popup] { p->Shot(); }));
  // There is nothing to encode yet; Init and ShowFrame enable the button once a picture is held
  // and no shot is running.
  done.SetInteractable(false);
  popup.doneButton = &done;
  // The close button stays last.
  if (Node* close = body->Find("CloseBtn")) close->SetAsLastSibling();
  return &popup;
}

// A wall tile: the photo; a press opens its author's profile.
void WallPhotoButton(Node& row, SceneLinks& links, const ui::Theme& theme, const std::string& userId,
                     const std::string& preview) {
  // The child count is read before the panel is added, so tiles in an empty row are named Photo0,
  // Photo1 and so on.
  auto& cell = ui::AddPanel(row, "Photo" + std::to_string(row.Children().size()), RectTransform{},
                            theme.secondary, theme.cornerRadius);
  // Zero width with equal weight lets the tiles of a row share its width evenly.
  ui::SetLayoutSize(cell, 0, 216, 1);
  cell.GetComponent<engine::Image>()->SetPreserveAspect(true);
  links.loadPicture(cell, preview);
  auto& button = cell.AddComponent<engine::Button>();
  // The id is captured by value, as the reference passed in may be gone by the time of the press.
  button.onClick.Listen([l = &links, userId] {
    engine::Logf("[LOG][PHOTO WALL] open the profile of {}", userId);
    l->openProfile(userId);
  });
}

void BuildPhotoWallPage(SceneParts& parts) {
  const ui::Theme& theme = parts.theme;
  PageWithSubPages& page = parts.Page(PageBase::ScreenType::PhotoWall, "Фотостена");
  Node& pageNode = page.GetNode();
  Node* content = pageNode.Find("Scroll/Content");
  // Without the column the page stays without a PhotoWallRequest, and nothing below is hooked up.
  if (!content) return;
  auto& wall = pageNode.AddComponent<PhotoWallRequest>();
  auto& empty =
      ui::AddEmptyState(*content, "Empty", "Добавьте фото в личном кабинете", theme, "Фотографий пока нет");
  empty.SetActive(false);
  wall.emptyText = &empty;
  auto& tiles = ui::AddColumn(*content, "Photos", parts.theme);
  wall.container = &tiles;
  // A pointer to the scene's theme, not to this local reference, so the lambdas can use it after
  // the function returns.
  const ui::Theme* th = &theme;
  wall.addRow = [th](Node& container, const std::string& rowName) -> Node& {
    return ui::AddRow(container, rowName, *th);
  };
  SceneLinks* links = &parts.links;
  // The two unnamed strings are not used here: a tile needs the author's id and the preview.
  wall.addTile = [links, th](Node& row, const std::string& userId, const std::string&,
                             const std::string& preview,
                             const std::string&) { WallPhotoButton(row, *links, *th, userId, preview); };
  auto& more = ui::AddButton(*content, "MoreBtn", "Показать ещё", theme, false);
  more.GetNode().SetActive(false);
  wall.moreButton = &more.GetNode();
  more.onClick.Listen(wall.Guard([w = &wall] { w->GetPhoto(true); }));
  page.OnShow.Listen(wall.Guard([w = &wall] { w->Init(); }));
}

}  // namespace

void BuildPhotosModule(SceneParts& parts) {
  SceneLinks& links = parts.links;
  UploadPhotoPopup* popup = BuildUploadPhotoPopup(parts);
  // The wall and the loader below are built even when the popup could not be.
  if (popup) {
    // The PopupBase argument is ignored, since the popup component already holds its own. Init
    // replaces the previous callback, so the latest request gets the picture.
    links.Keep(links.pickPicture.Provide(
        popup->Guard([popup](PopupBase*, std::function<void(const std::string&)> done) {
          popup->Init(std::move(done));
        })));
  }

  BuildPhotoWallPage(parts);

  auto& loader = parts.services.AddComponent<PhotoLoader>();
  loader.hub = &parts.hub;
  links.Keep(links.uploadPhoto.Provide(
      loader.Guard([l = &loader](std::function<void()> uploaded) { l->PickImage(std::move(uploaded)); })));
}

}  // namespace lumora
