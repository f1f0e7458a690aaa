// Photos: the cropper popup that picks, frames and encodes a picture, and the loader that
// uploads it to the user's gallery.
#include "core/premium_controller.h"
#include "core/scene_links.h"
#include "engine/core/log.h"
#include "engine/ui/graphic.h"
#include "engine/ui/input_field.h"
#include "engine/ui/label.h"
#include "engine/ui/widgets.h"
#include "photos/gallery_scene.h"
#include "photos/photo_frame.h"
#include "photos/photo_loader.h"
#include "photos/photo_wall.h"
#include "photos/upload_photo_popup.h"
#include "photos/wall_page.h"
#include "ui/scene_parts.h"
#include "ui/ui_controller.h"

namespace lumora {
namespace {

using engine::Node;
using engine::RectTransform;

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

  popup.message = &ui::AddText(*body, "Message", "", ui::BodyStyle(theme).Color(theme.live));
  popup.message->GetNode().SetActive(false);

  auto& frame = ui::AddPanel(*body, "Frame", RectTransform{}, engine::Color{0, 0, 0, 0}, 0);
  ui::SetLayoutSize(frame, -1, float(popup.previewSize), 0);
  auto& picture = frame.CreateChild("Picture");
  picture.Rect() = RectTransform::Fill();
  auto& image = picture.AddComponent<engine::Image>(theme.secondary);
  image.SetPreserveAspect(true);
  popup.frameImage = &image;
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
  done.SetInteractable(false);
  popup.doneButton = &done;
  // The close button stays last.
  if (Node* close = body->Find("CloseBtn")) close->SetAsLastSibling();
  return &popup;
}

}  // namespace

void BuildPhotosModule(SceneParts& parts) {
  SceneLinks& links = parts.links;
  UploadPhotoPopup* popup = BuildUploadPhotoPopup(parts);
  if (popup) {
    links.Keep(links.pickPicture.Provide(
        popup->Guard([popup](PopupBase*, std::function<void(const std::string&)> done) {
          popup->Init(std::move(done));
        })));
  }

  BuildWallPages(parts);
  BuildGalleryPages(parts);

  auto& loader = parts.services.AddComponent<PhotoLoader>();
  loader.hub = &parts.hub;
  links.Keep(links.uploadPhoto.Provide(
      loader.Guard([l = &loader](std::function<void()> uploaded) { l->PickImage(std::move(uploaded)); })));

  // The avatar goes through the same cropper to set_photo.
  auto& avatar = parts.services.CreateChild("AvatarLoader").AddComponent<PhotoLoader>();
  avatar.hub = &parts.hub;
  avatar.uploadOp = OpCode::set_photo;
  links.Keep(links.uploadAvatar.Provide(
      avatar.Guard([a = &avatar](std::function<void()> uploaded) { a->PickImage(std::move(uploaded)); })));

  const ui::Theme* theme = &parts.theme;
  links.Keep(links.framePhoto.Provide([theme](Node& node) { AttachPhotoFrame(node, *theme); }));
  if (auto* premium = PremiumController::Get())
    premium->frame = [](bool isPremium) { PhotoFrame::SetFrames(isPremium); };
}

}  // namespace lumora
