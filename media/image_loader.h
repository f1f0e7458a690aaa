#pragma once
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/routine.h"
#include "engine/platform/http.h"
#include "engine/render/image_decode.h"
#include "engine/ui/graphic.h"
#include "media/media_hub.h"

namespace lumora {

class VideoLoader;
struct DecodeJob;

// Cuts the picture to the disc inscribed in its centred square (transparent outside).
void CropToDisc(engine::DecodedImage& image);

// Shows a picture from a URL on the Image widget of its node: the default picture for an
// empty URL, a downloaded (optionally cached) picture, or a video view for a video URL.
// Put it on a node that has an engine::Image; the widget stays hidden until a picture is set.
//   auto& img = node.AddComponent<engine::Image>();
//   auto& loader = node.AddComponent<ImageLoader>();
//   loader.OnLoaded = [..] { ... };
//   loader.LoadImage(url);                      // muted, no cache, no seek bar
//   loader.LoadImage(url, false, true, true);   // cached (banners)
class ImageLoader : public engine::Component {
 public:
  ImageLoader();
  ~ImageLoader() override;

  // --- set by the owner or the scene ---
  bool keepOnDisable = false;  // keep the picture while disabled
  bool preserveAspect = true;  // passed to the widget
  // Shows a downloaded picture as the disc inscribed in its centred square (avatars, stories):
  // the widget's rounded corners round only plain fills.
  bool roundCrop = false;
  // The tint a downloaded picture fades in from (to opaque white, over 1 second).
  engine::Color fadeFrom{255, 255, 255, 0};
  std::function<void()> OnLoaded;  // after a downloaded or cached picture is shown
  engine::Event<> OnImageSet;      // after every change of the shown picture

  // --- state (read by owners and tests) ---
  bool isLoading = false;  // a load is pending: (re)started when next enabled
  bool isMuted = true;
  bool needCache = false;
  engine::Node* loader = nullptr;  // the spinner while downloading
  engine::Image* image = nullptr;  // the widget on the same node
  VideoLoader* Video = nullptr;    // the video view for a video URL

  // The one entry point: shows url (see the class comment). forceReload clears the shown
  // picture first; isMuted plays a video without sound; needCache keeps the texture in the
  // process-wide cache; showSeekBar shows a video's seek bar.
  void LoadImage(const std::string& url, bool forceReload = false, bool isMuted = true,
                 bool needCache = false, bool showSeekBar = false);
  // The same as a routine that ends when the download has (for loading one after another).
  engine::Routine LoadImageRoutine(std::string url, bool forceReload = false, bool isMuted = true,
                                   bool needCache = false, bool showSeekBar = false);

  // Whether the URL names a video (".webm", ".avi", ".mp4", ".mov" anywhere, any case).
  static bool IsVideo(std::string_view url);
  bool IsVideo() const;
  bool IsVideoPrepared() const;
  void TryPlayVideo();
  void TyrReplayVideo();  // rewinds to 0
  void TryStopVideo();

  // Shows a picture that is already at hand (for example another loader's LoadedTexture()).
  void SetSprite(const Picture& picture);
  void SetImage(const Picture& picture) { SetSprite(picture); }
  void ResetUrl() { curUrl.clear(); }
  // Opens the media popup on this picture.
  void OpenPopup();

  Picture LoadedTexture() const { return loadedTexture; }
  Picture Shown() const { return shown_; }
  const std::string& CurUrl() const { return curUrl; }
  // A download or its decoding is under way.
  bool Busy() const { return request_ != 0 || job_ != nullptr; }

  // --- process-wide ---
  // The in-memory cache: URL -> texture, filled by loads with needCache, kept for the process.
  static const std::map<std::string, Picture>& HashTexture() { return hashTexture; }
  // Loaders showing each picture (by texture).
  static const std::map<engine::TextureId, std::vector<ImageLoader*>>& InstancesList() {
    return instancesList;
  }
  // Frees the cache and every downloaded texture no loader shows (tests, shutdown).
  static void ClearCache();

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
  void Update() override;

  virtual double EnableDelay() const { return 0.05; }
  virtual bool ShowDefaultWhenEmpty() const { return true; }

 private:
  void Init();
  void Reset();
  void DelayLoad();
  // Preparation (no download); true when a download is to follow.
  bool LoadImageWithoutDownloading(const std::string& url, bool forceReload, bool isMuted, bool needCache,
                                   bool showSeekBar);
  void StartDownload(const std::string& url);
  void OnDownloaded(const std::string& url, engine::HttpResponse response);
  void ShowDefault();
  void CreateSpinner();
  void DestroySpinner();
  void DestroyVideo();
  void LeaveShown();
  void Fade();

  static void Release(engine::TextureId id);  // frees a downloaded texture once nothing shows it

  Picture loadedTexture;
  Picture shown_;
  bool isInited = false;
  std::string curUrl;
  std::string shownUrl_;  // the URL the shown picture came from
  void EndDownload();
  void CancelDownload();

  engine::HttpRequestId request_ = 0;
  std::shared_ptr<DecodeJob> job_;
  std::string requestUrl_;
  std::shared_ptr<bool> downloadDone_;  // set when the current download step ends
  engine::TaskId delayTask_ = 0;
  bool fading_ = false;  // the fade-in tween is running

  static std::map<std::string, Picture> hashTexture;
  std::string CacheKey(const std::string& url) const { return roundCrop ? "round:" + url : url; }
  static std::map<engine::TextureId, std::vector<ImageLoader*>> instancesList;
};

// An ImageLoader for gallery grids: re-loads 0.5 s after being enabled and shows nothing
// (not the default picture) while it has no URL.
class ImageLoaderGallery : public ImageLoader {
 protected:
  double EnableDelay() const override { return 0.5; }
  bool ShowDefaultWhenEmpty() const override { return false; }
};

// Sizes its picture widget to horSize wide and the picture's aspect high (bind FitImage to
// OnImageSet).
class ImageSizeFitter : public engine::Component {
 public:
  int horSize = 1000;
  void FitImage();
};

}  // namespace lumora
