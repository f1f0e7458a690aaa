/*
 * Paints two pictures pixel by pixel and puts together the node trees of the video view, the image
 * roller and the media popup. InstallMediaTemplates stores the pictures and the factories in the
 * hub, and BuildMediaPopup takes its media area from BuildImageRoller. Drags travel from
 * RollerScrollRect through its two events to the roller's StartDrag and Continue, while the seek
 * bar and the video loader are joined by listeners. The factories keep a pointer to the theme, so
 * it must outlive them.
 */
#include "media/media_builders.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/ui/widgets.h"
#include "engine/video/video_player.h"
#include "media/image_loader.h"
#include "media/image_roller.h"
#include "media/media_hub.h"
#include "media/media_popup.h"
#include "media/video_loader.h"
#include "ui/builders.h"

namespace lumora {

using engine::Color;
using engine::Node;
using engine::RectTransform;

void RollerScrollRect::OnBeginDrag(engine::PointerEventData& e) {
  ScrollRect::OnBeginDrag(e);
  // The travel is measured from the press point, not from where the drag was recognised: pressed
  // at 500, recognised at 490 and released at 460 counts as 40.
  onDragBegan(e.pressPosition.x);
}

void RollerScrollRect::OnEndDrag(engine::PointerEventData& e) {
  ScrollRect::OnEndDrag(e);
  onDragEnded(e.position.x);
}

namespace {

// A grey card with a simple landscape glyph: what an empty picture shows.
Picture MakeDefaultPicture(engine::Renderer& renderer) {
  constexpr int w = 96, h = 96;
  std::vector<uint8_t> px(size_t(w) * h * 4);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      uint8_t* p = &px[(size_t(y) * w + x) * 4];
      Color c{222, 222, 228, 255};
      const int dx = x - 66, dy = y - 30;
      // A disc of radius 9 around (66, 30), tested on squared distance: (66, 38) gives 64 and is
      // in, (66, 39) gives 81 and is out.
      if (dx * dx + dy * dy < 81) c = {190, 190, 200, 255};                        // sun
      // The hill's upper limit runs from y = 70 at the left edge to 46 in the middle (70 - 48 / 2)
      // and back down again; the last filled row is 83.
      if (y > 70 - (x < 48 ? x : 96 - x) / 2 && y < 84) c = {180, 180, 192, 255};  // hill
      p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = c.a;
    }
  }
  engine::TextureResult t = renderer.CreateTexture(w, h, px);
  if (!t.ok()) return {};
  return {t.id, {float(w), float(h)}};
}

// Three gold coins in a stack, on a clear background: the picture of coin notices.
Picture MakeCoinsPicture(engine::Renderer& renderer) {
  constexpr int w = 240, h = 200;
  std::vector<uint8_t> px(size_t(w) * h * 4, 0);
  struct Coin {
    float cx, cy;
  };
  // Paint order matters: the upper coin comes last and covers parts of the two lower ones, which
  // overlap too, their centres being 72 apart with a radius of 60.
  const Coin coins[] = {{84, 120}, {156, 120}, {120, 76}};
  constexpr float r = 60;
  for (const Coin& c : coins) {
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        const float dx = float(x) + 0.5f - c.cx, dy = float(y) + 0.5f - c.cy;
        const float d = std::sqrt(dx * dx + dy * dy);
        if (d > r) continue;
        Color col{246, 196, 48, 255};  // face
        // Bands by distance from the centre, tested from the outside in: rim beyond 53, ring
        // between 43 and 47, shine within 36 towards the upper left; the rest keeps the face
        // colour.
        if (d > r - 7)
          col = {204, 148, 20, 255};  // rim
        else if (d > r - 17 && d < r - 13)
          col = {222, 168, 30, 255};  // inner ring
        else if (dx < -8 && dy < -8 && d < r - 24)
          col = {252, 222, 120, 255};                      // shine
        // Coverage drops from 1 to 0 over the last unit of the radius: d = 59.25 gives 0.75.
        const float edge = std::clamp(r - d, 0.0f, 1.0f);  // smooth outline
        uint8_t* p = &px[(size_t(y) * w + x) * 4];
        const float a = edge * (col.a / 255.0f), keep = 1 - a;
        p[0] = uint8_t(col.r * a + p[0] * keep);
        p[1] = uint8_t(col.g * a + p[1] * keep);
        p[2] = uint8_t(col.b * a + p[2] * keep);
        p[3] = uint8_t(std::min(255.0f, 255 * a + p[3] * keep));
      }
    }
  }
  engine::TextureResult t = renderer.CreateTexture(w, h, px);
  if (!t.ok()) return {};
  return {t.id, {float(w), float(h)}};
}

VideoLoader& BuildVideoView(Node& parent, bool withSound, const ui::Theme& theme) {
  Node& root =
      ui::AddPanel(parent, withSound ? "VideoAudio" : "Video", RectTransform::Fill(), Color{0, 0, 0, 255});
  root.AddComponent<VideoPlayerHost>();
  auto& raw = root.CreateChild("VideoRaw");
  raw.Rect() = RectTransform::Fill();
  auto& rawImage = raw.AddComponent<engine::Image>();
  rawImage.SetRaycastTarget(false);
  rawImage.SetEnabled(false);
  auto& video = root.AddComponent<VideoLoader>();
  video.VideoRaw = &rawImage;
  if (!withSound) return video;

  // Seek bar along the bottom, shown on request.
  RectTransform barRect = ui::BottomBar(72);
  Node& bar = ui::AddPanel(root, "SeekBar", barRect, Color{0, 0, 0, 140});
  bar.SetActive(false);
  // The fields are anchor min, anchor max, pivot, position and size, so this label covers 12 to
  // 102 from the left; the track's inset of 110 leaves 8 between them.
  RectTransform curRect{{0, 0}, {0, 1}, {0, 0.5f}, {12, 0}, {90, 0}};
  auto& cur = ui::AddLabel(bar, "CurTime", "0:00",
                           ui::TextStyle{.size = theme.captionSize,
                                         .color = Color{255, 255, 255, 255},
                                         .h = engine::HAlign::Left,
                                         .v = engine::VAlign::Middle},
                           curRect);
  RectTransform totalRect{{1, 0}, {1, 1}, {1, 0.5f}, {-12, 0}, {90, 0}};
  auto& total = ui::AddLabel(bar, "TotalTime", "0:00",
                             ui::TextStyle{.size = theme.captionSize,
                                           .color = Color{255, 255, 255, 255},
                                           .h = engine::HAlign::Right,
                                           .v = engine::VAlign::Middle},
                             totalRect);
  Node& track =
      ui::AddPanel(bar, "Track", RectTransform::Fill(110, 30, 110, 30), Color{255, 255, 255, 90}, 6);
  Node& fillArea = track.CreateChild("Fill");
  fillArea.Rect() = RectTransform::Fill();
  fillArea.AddComponent<engine::Image>(theme.primary).SetRaycastTarget(false);
  auto& slider = track.AddComponent<SeekBar>();
  slider.SetFillRect(&fillArea);
  video.slider = &slider;
  VideoLoader* v = &video;
  // A tap seeks at once; a drag seeks once, where the finger lets go.
  slider.onValueChanged.Listen(video.Guard([v](float value) {
    // The value is a fraction of the length: dragging to 0.25 of a 120 s video puts the time for
    // 30 s in the label without seeking. With no Video there is no length to use, and the label is
    // left alone.
    if (!v->isDragging) {
      v->FirceSetFromSlider();
    } else if (v->Video) {
      v->OnCurTimeChanged(VideoLoader::SecToMin(v->Video->Length() * double(value)));
    }
  }));
  slider.onDragBegan.Listen(video.Guard([v] { v->IsDragging(true); }));
  // The flag is dropped before the seek, so FirceSetFromSlider runs in the same state as after a
  // tap.
  slider.onDragEnded.Listen(video.Guard([v] {
    v->IsDragging(false);
    v->FirceSetFromSlider();
  }));
  video.OnShowSeekBar.Listen(video.Guard([b = &bar] { b->SetActive(true); }));
  video.OnHideSeekBar.Listen(video.Guard([b = &bar] { b->SetActive(false); }));
  video.OnCurTimeChanged.Listen(video.Guard([l = &cur](std::string t) { l->SetText(std::move(t)); }));
  video.OnTotalTimeChanged.Listen(video.Guard([l = &total](std::string t) { l->SetText(std::move(t)); }));
  return video;
}

}  // namespace

// Can be called again: pictures already made are kept, and the templates are replaced to use the
// new theme. Without a renderer the pictures are skipped but the templates are still set.
void InstallMediaTemplates(MediaHub& hub, const ui::Theme& theme) {
  // The hub outlives scene restarts: the picture is made once.
  if (hub.renderer && hub.DefImage.Empty()) hub.DefImage = MakeDefaultPicture(*hub.renderer);
  if (hub.renderer && !hub.builtIn.count(kCoinsPopupImage))
    if (Picture coins = MakeCoinsPicture(*hub.renderer); !coins.Empty())
      hub.builtIn[kCoinsPopupImage] = coins;
  const ui::Theme* t = &theme;
  // Despite its name this one builds the spinner, not an ImageLoader.
  hub.ImageLoaderTemplate = [t](Node& parent) -> Node& {
    Node& spinner = ui::BuildLoadingIndicator(parent, *t);
    spinner.SetName("Spinner");
    return spinner;
  };
  hub.VideoLoaderTemplate = [t](Node& parent) -> VideoLoader& { return BuildVideoView(parent, false, *t); };
  hub.VideoLoaderAudioTemplate = [t](Node& parent) -> VideoLoader& {
    return BuildVideoView(parent, true, *t);
  };
}

ImageRollerController& BuildImageRoller(Node& parent, const std::string& name, const RectTransform& rect,
                                        float itemWidth, const ui::Theme& theme) {
  Node& root = parent.CreateChild(name);
  root.Rect() = rect;
  Node& scrollNode = root.CreateChild("Scroll");
  scrollNode.Rect() = RectTransform::Fill();
  scrollNode.AddComponent<engine::Image>(Color{0, 0, 0, 0});
  scrollNode.AddComponent<engine::RectMask>();
  auto& scroll = scrollNode.AddComponent<RollerScrollRect>();
  scroll.SetVertical(false);
  // SlideTo decides where the row comes to rest; inertia would go on moving it after the release.
  scroll.SetInertia(false);
  Node& row = scrollNode.CreateChild("Row");
  row.Rect() = RectTransform{{0, 0}, {0, 1}, {0, 0.5f}, {0, 0}, {itemWidth, 0}};
  scroll.SetContent(&row);

  // A y anchor of 1 is the bottom edge and negative offsets go up, so this strip, 24 high, ends 12
  // above the bottom.
  RectTransform dotsRect{{0, 1}, {1, 1}, {0.5f, 1}, {0, -12}, {0, 24}};
  Node& dots = root.CreateChild("Dots");
  dots.Rect() = dotsRect;
  auto& dotsRow = dots.AddComponent<engine::HorizontalLayoutGroup>();
  dotsRow.SetSpacing(12);
  dotsRow.SetChildAlignment(engine::ChildAlignment::MiddleCenter);
  dotsRow.SetChildControlWidth(false);
  dotsRow.SetChildControlHeight(false);
  dotsRow.SetChildForceExpandWidth(false);
  dotsRow.SetChildForceExpandHeight(false);

  auto& roller = root.AddComponent<ImageRollerController>();
  roller.scroll = &scroll;
  roller.RollerConteiner = &row;
  roller.DotsConteiner = &dots;
  roller.itemWidth = itemWidth;
  roller.Distance = 30;
  roller.ActiveColor = theme.primary;
  roller.InactiveColor = Color{200, 200, 210, 255};
  roller.DotTemplate = [](Node& p) -> Node& {
    return ui::AddPanel(p, "Dot", ui::Centered(16, 16), Color{200, 200, 210, 255}, 8);
  };
  const ui::Theme* t = &theme;
  roller.ImageLoaderTemplate = [t](Node& p) -> ImageLoader& {
    Node& item = p.CreateChild("Item");
    auto& img = item.AddComponent<engine::Image>(Color{255, 255, 255, 255});
    img.SetPreserveAspect(true);
    item.AddComponent<engine::Button>().SetTargetGraphic(&img);
    RectTransform descRect{{0, 1}, {1, 1}, {0.5f, 1}, {0, -8}, {-32, 80}};
    // AddImage finds this label by the name "Desc" and sets its text and visibility; under another
    // name the captions would silently stay out.
    auto& desc = ui::AddLabel(item, "Desc", "",
                              ui::TextStyle{.size = t->bodySize,
                                            .color = Color{255, 255, 255, 255},
                                            .h = engine::HAlign::Center,
                                            .v = engine::VAlign::Bottom},
                              descRect);
    desc.SetWrap(true);
    desc.GetNode().SetActive(false);
    return item.AddComponent<ImageLoader>();
  };
  ImageRollerController* r = &roller;
  scroll.onDragBegan.Listen(roller.Guard([r](float x) { r->StartDrag(x); }));
  scroll.onDragEnded.Listen(roller.Guard([r](float x) { r->Continue(x); }));
  return roller;
}

// The root's layout group places the spacer, timer and close button in a row; the roller and the
// ad button are taken out of it and keep their own rects. The roller is created before the
// controls so that they lie over it.
MediaPopup& BuildMediaPopup(Node& popups, const ui::Theme& theme) {
  // Opaque: nothing of the page shows around a picture or a video.
  Node& root = ui::AddPanel(popups, "MediaPopup", RectTransform::Fill(), Color{0, 0, 0, 255});
  auto& popup = root.AddComponent<MediaPopup>();
  // The controls along the top right: the countdown beside the close button. Nothing sits at the
  // left, where the page's back button is under the popup: a countdown there read as a stray
  // mark over "Назад".
  auto& bar = root.AddComponent<engine::HorizontalLayoutGroup>();
  bar.SetPadding({theme.padding, theme.padding, 36, 0});
  bar.SetSpacing(theme.spacing);
  bar.SetChildControlWidth(true);
  bar.SetChildControlHeight(false);
  bar.SetChildForceExpandWidth(false);
  bar.SetChildForceExpandHeight(false);
  auto behind = [](Node& n) {
    auto* e = n.GetComponent<engine::LayoutElement>();
    (e ? *e : n.AddComponent<engine::LayoutElement>()).SetIgnoreLayout(true);
  };

  // The media take the whole screen, under the controls.
  const float width = engine::UiCanvasSize().x > 0 ? engine::UiCanvasSize().x : 720;
  // Items as wide as the view make the roller's equal scroll steps fall on item edges; 720 stands
  // in while the canvas has no width.
  popup.roller = &BuildImageRoller(root, "Roller", RectTransform::Fill(), width, theme);
  behind(popup.roller->GetNode());
  popup.roller->ShowDesc = true;
  // AddImage then switches the item's button off, so a tap inside the popup does not open the
  // popup again.
  popup.roller->IsClickeble = false;
  // Dots above the captions at the bottom of the items.
  if (Node* dots = popup.roller->DotsConteiner) dots->Rect().anchoredPosition.y = -(8 + 80 + theme.spacing);

  Node& spacer = root.CreateChild("Spacer");
  // Takes up the spare width and so pushes the timer and the close button to the right.
  ui::SetLayoutSize(spacer, 0, 0, 1);

  constexpr float kRound = 88;
  Node& timerNode =
      ui::AddPanel(root, "Timer", ui::Centered(kRound, kRound), Color{255, 255, 255, 40}, kRound / 2);
  ui::SetLayoutSize(timerNode, kRound, kRound);
  timerNode.GetComponent<engine::Image>()->SetBorder(theme.primary, 4);  // a countdown, not a button
  auto& timerText = ui::AddLabel(timerNode, "Text", "",
                                 ui::TextStyle{.size = theme.titleSize,
                                               .color = Color{255, 255, 255, 255},
                                               .h = engine::HAlign::Center,
                                               .v = engine::VAlign::Middle});
  timerText.SetBold(true);
  auto& timer = timerNode.AddComponent<MediaPopupCloseTimer>();
  timer.TimerText = &timerText;
  timerNode.SetActive(false);
  popup.closeTimer = &timer;

  Node& closeNode =
      ui::AddPanel(root, "CloseBtn", ui::Centered(kRound, kRound), Color{255, 255, 255, 40}, kRound / 2);
  ui::SetLayoutSize(closeNode, kRound, kRound);
  ui::AddLabel(closeNode, "Text", "✕",
               ui::TextStyle{.size = 40,
                             .color = Color{255, 255, 255, 255},
                             .h = engine::HAlign::Center,
                             .v = engine::VAlign::Middle});
  auto& close = closeNode.AddComponent<engine::Button>();
  MediaPopup* p = &popup;
  close.onClick.Listen(popup.Guard([p] { p->ClickClose(); }));

  // Above the dots.
  RectTransform adRect{
      {0.5f, 1}, {0.5f, 1}, {0.5f, 1}, {0, -(8 + 80 + 2 * theme.spacing + 24)}, {480, theme.buttonHeight}};
  auto& ad = ui::AddButton(root, "AdBtn", "Подробнее", theme, true);
  // With a spacing of 16 the dots lie 104 to 128 above the bottom, and this button starts at 144.
  // The 8, 80 and 24 repeat the caption and dot sizes of BuildImageRoller and must change with
  // them.
  ad.GetNode().Rect() = adRect;
  behind(ad.GetNode());
  ad.onClick.Listen(popup.Guard([p] { p->OpenAdLink(); }));
  popup.adButton = &ad.GetNode();
  ad.GetNode().SetActive(false);

  // The timer and the ad button were switched off on their own as well, so activating the root
  // does not bring them up.
  root.SetActive(false);
  return popup;
}

}  // namespace lumora
