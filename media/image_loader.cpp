/*
 * Shows the picture or video behind a URL in the node's image widget. A load first settles what
 * needs no transfer here (built-in pictures, videos, the empty URL); otherwise StartDownload takes
 * the picture from the cache or sends a request, OnDownloaded passes the body to the decode
 * thread, and Update turns the finished pixels into a texture. The cache and the table of which
 * loaders show which texture are static and shared between loaders, and Release frees a downloaded
 * texture only when neither holds it. Neither has a lock, so loaders must stay on one thread.
 */
#include "media/image_loader.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <set>

#include "core/net_recorder.h"
#include "engine/core/log.h"
#include "engine/core/node.h"
#include "engine/video/media_url.h"
#include "media/decode_worker.h"
#include "media/media_popup.h"
#include "media/video_loader.h"

namespace lumora {

std::map<std::string, Picture> ImageLoader::hashTexture;
// An entry is erased as soon as its list is empty, so the mere presence of a texture id means some
// loader shows it. Release relies on that.
std::map<engine::TextureId, std::vector<ImageLoader*>> ImageLoader::instancesList;

namespace {
// Textures made from downloads; only these are ever freed by the loaders.
std::set<engine::TextureId>& Downloaded() {
  static std::set<engine::TextureId> s;
  return s;
}

bool IsCached(engine::TextureId id) {
  for (auto& [url, pic] : ImageLoader::HashTexture())
    if (pic.texture == id) return true;
  return false;
}
}  // namespace

MediaHub& MediaHub::Get() {
  static MediaHub hub;
  return hub;
}

ImageLoader::ImageLoader() = default;

ImageLoader::~ImageLoader() {
  // A loader freed without its destroy hook (a node that never woke) still leaves every list.
  // Its node's other components may be gone already: the picture widget is not touched here.
  image = nullptr;
  CancelDownload();
  LeaveShown();
}

// Looks for the extension anywhere in the URL, whatever its case, so "a.MP4?x=1" is a video, and
// so is "clip.mp4.jpg".
bool ImageLoader::IsVideo(std::string_view url) {
  std::string low(url);
  std::transform(low.begin(), low.end(), low.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  for (const char* ext : {".webm", ".avi", ".mp4", ".mov"})
    if (low.find(ext) != std::string::npos) return true;
  return false;
}

bool ImageLoader::IsVideo() const { return !curUrl.empty() && IsVideo(curUrl); }

bool ImageLoader::IsVideoPrepared() const { return Video && Video->IsPrepared(); }

void ImageLoader::TryPlayVideo() {
  if (Video) Video->PlayVedeo(curUrl, isMuted);
}

void ImageLoader::TyrReplayVideo() {
  if (Video) Video->ReplayVideo();
}

void ImageLoader::TryStopVideo() {
  if (Video) Video->Stop();
  DestroySpinner();
}

// Runs once, from Awake or from the first load, whichever comes earlier. The widget stays disabled
// until SetSprite has something to show.
void ImageLoader::Init() {
  if (isInited) return;
  isInited = true;
  if (!image) image = GetNode().GetComponent<engine::Image>();
  Reset();
  if (image) image->SetEnabled(false);
}

void ImageLoader::Awake() { Init(); }

void ImageLoader::OnEnable() {
  if (!curUrl.empty()) {
    delayTask_ = Invoke([this] { DelayLoad(); }, EnableDelay());
  } else if (ShowDefaultWhenEmpty()) {
    ShowDefault();
  }
}

void ImageLoader::OnDisable() {
  // The fade stops with the component; a picture it leaves half-faded would stay so for good.
  if (fading_) {
    fading_ = false;
    if (image) image->SetColor({255, 255, 255, 255});
  }
  if (request_ || job_) {
    CancelDownload();
    isLoading = true;  // the next enable starts it again
  }
  DestroySpinner();
  // Reset may clear isLoading again, but it also forgets the shown picture, so DelayLoad still
  // starts the load on the next enable.
  if (!keepOnDisable) Reset();
}

void ImageLoader::OnDestroy() {
  CancelDownload();
  Reset();
  // Whatever Reset kept (cached or URL-less pictures) is let go too: the loader is gone.
  LeaveShown();
  loadedTexture = {};
}

void ImageLoader::DelayLoad() {
  // The default picture, or one kept from an earlier URL, counts as nothing shown for curUrl.
  const bool showsCurrent = !shown_.Empty() && !(shown_ == MediaHub::Get().DefImage) && shownUrl_ == curUrl;
  // curUrl is passed by reference, so forceReload has to stay false here: with it,
  // LoadImageWithoutDownloading would clear curUrl and so empty its own url argument.
  if (!curUrl.empty() && (isLoading || !showsCurrent)) LoadImage(curUrl, false, isMuted, needCache, false);
}

void ImageLoader::LoadImage(const std::string& url, bool forceReload, bool muted, bool cache,
                            bool showSeekBar) {
  const bool download = LoadImageWithoutDownloading(url, forceReload, muted, cache, showSeekBar);
  if (download && IsActiveAndEnabled()) StartDownload(url);
}

// Takes the URL by value because the coroutine can outlive the caller's string.
engine::Routine ImageLoader::LoadImageRoutine(std::string url, bool forceReload, bool muted, bool cache,
                                              bool showSeekBar) {
  const bool download = LoadImageWithoutDownloading(url, forceReload, muted, cache, showSeekBar);
  if (!download || !IsActiveAndEnabled()) co_return;
  StartDownload(url);
  // EndDownload drops the member once the load ends, so this copy keeps the flag alive for the
  // wait. It is null after a cache hit, where there is nothing to wait for.
  std::shared_ptr<bool> done = downloadDone_;
  if (!done) co_return;
  bool* flag = done.get();
  co_await engine::Until([flag] { return *flag; });
}

// Does everything short of the transfer. True means the caller should go on to StartDownload;
// false means the URL was dealt with here or only remembered for later.
bool ImageLoader::LoadImageWithoutDownloading(const std::string& url, bool forceReload, bool muted,
                                              bool cache, bool showSeekBar) {
  needCache = cache;
  isMuted = muted;
  engine::Image* widget = image ? image : GetNode().GetComponent<engine::Image>();
  // On an inactive node only the URL is recorded. shownUrl_ then differs from it, which makes
  // DelayLoad load it after the next enable.
  if (!GetNode().ActiveSelf() || !widget) {
    curUrl = url;
    return false;
  }
  if (auto own = MediaHub::Get().builtIn.find(url); !url.empty() && own != MediaHub::Get().builtIn.end()) {
    CancelDownload();
    DestroyVideo();
    isLoading = false;
    curUrl = url;
    if (!image) image = widget;
    image->SetColor({255, 255, 255, 255});
    SetSprite(own->second);
    if (OnLoaded) OnLoaded();
    return false;
  }
  if (url.empty()) ShowDefault();
  const bool isVideo = IsVideo(url);
  if (!forceReload && !url.empty() && url == curUrl && !shown_.Empty() && !isVideo) return true;

  if (forceReload) {
    curUrl.clear();
    LeaveShown();
  }
  isLoading = false;
  Init();
  if (image) image->SetEnabled(false);
  DestroyVideo();

  if (isVideo) {
    CancelDownload();
    auto& tmpl = muted ? MediaHub::Get().VideoLoaderTemplate : MediaHub::Get().VideoLoaderAudioTemplate;
    if (tmpl) {
      Video = &tmpl(GetNode());
      Video->ShowSeekBar(showSeekBar);
    } else {
      engine::Logf("[LOG][IMAGE] no video view for {}", engine::SafeMediaUrl(url));
    }
    curUrl = url;
    return false;
  }
  if (!url.empty()) {
    curUrl = url;
    LeaveShown();
    // The caller will not start a download while the component is inactive, so this leaves a mark
    // for DelayLoad.
    if (!IsActiveAndEnabled()) isLoading = true;
    return true;
  }
  curUrl.clear();
  // The widget was disabled above, after the first ShowDefault; this call enables it again.
  ShowDefault();
  return false;
}

// Cuts the centred square out of the picture and fades its alpha to 0 outside the inscribed
// circle. A 6x4 picture gives side 4, x0 1 and r 2: the corner pixel's centre lies 2.12 from the
// middle, so its cover is 0, while its neighbour at 1.58 gets 0.42 and an alpha of 255 becomes
// 107. Pictures with no area or too few bytes are left as they are.
void CropToDisc(engine::DecodedImage& img) {
  const int side = std::min(img.width, img.height);
  if (side <= 0 || img.rgba.size() < size_t(img.width) * size_t(img.height) * 4) return;
  const int x0 = (img.width - side) / 2, y0 = (img.height - side) / 2;
  std::vector<uint8_t> out(size_t(side) * size_t(side) * 4);
  const float r = side / 2.0f;
  for (int y = 0; y < side; ++y) {
    const uint8_t* src = &img.rgba[(size_t(y + y0) * size_t(img.width) + size_t(x0)) * 4];
    uint8_t* dst = &out[size_t(y) * size_t(side) * 4];
    for (int x = 0; x < side; ++x, src += 4, dst += 4) {
      const float dx = x + 0.5f - r, dy = y + 0.5f - r;
      // One pixel of soft edge.
      const float cover = std::clamp(r - std::sqrt(dx * dx + dy * dy), 0.0f, 1.0f);
      dst[0] = src[0], dst[1] = src[1], dst[2] = src[2];
      dst[3] = uint8_t(src[3] * cover + 0.5f);
    }
  }
  img.width = img.height = side;
  img.rgba = std::move(out);
}

void ImageLoader::StartDownload(const std::string& url) {
  auto it = hashTexture.find(CacheKey(url));
  if (it != hashTexture.end()) {
    CancelDownload();
    if (image) image->SetColor({255, 255, 255, 255});
    SetSprite(it->second);
    shownUrl_ = url;
    if (OnLoaded) OnLoaded();
    return;
  }
  MediaHub& hub = MediaHub::Get();
  if (!hub.http || !hub.renderer) {
    engine::Logf("[LOG][IMAGE] no network for {}", engine::SafeMediaUrl(url));
    return;
  }
  CancelDownload();
  CreateSpinner();
  isLoading = true;
  requestUrl_ = url;
  downloadDone_ = std::make_shared<bool>(false);
  engine::HttpRequest req;
  req.url = url;
  uint64_t netId = 0;
  if (auto* recorder = NetRecorder::Active()) netId = recorder->BeginDownload(DownloadKindOf(url), req);
  // The recorder hears of the end even when this loader is gone by then.
  request_ = hub.http->Send(std::move(req), [guarded = Guard([this, url](engine::HttpResponse r) {
                                               request_ = 0;
                                               OnDownloaded(url, std::move(r));
                                             }),
                                             netId](engine::HttpResponse r) mutable {
    // The recorder reads the response before it is moved into the loader's own handler.
    if (netId)
      if (auto* recorder = NetRecorder::Active()) recorder->Finish(netId, r);
    guarded(std::move(r));
  });
  if (netId)
    if (auto* recorder = NetRecorder::Active()) recorder->Attach(netId, request_);
}

void ImageLoader::OnDownloaded(const std::string& url, engine::HttpResponse response) {
  if (!response.ok) {
    isLoading = false;
    DestroySpinner();
    engine::Logf("[LOG][IMAGE] download failed for {}: {}", engine::SafeMediaUrl(url),
                 response.error.empty() ? fmt::format("status {}", response.status) : response.error);
    EndDownload();
    return;
  }
  MediaHub& hub = MediaHub::Get();
  // isLoading, the spinner and downloadDone_ are left as they are: the load goes on until Update
  // finds the job done.
  job_ = SubmitDecode(std::move(response.body), hub.maxPictureSide, hub.halveDownloads);
}

void ImageLoader::Update() {
  if (!job_ || !job_->done) return;
  // Moving the job out clears job_, so the next frame does not handle it again and OnDisable does
  // not take the load for unfinished.
  std::shared_ptr<DecodeJob> job = std::move(job_);
  const std::string url = requestUrl_;
  isLoading = false;
  DestroySpinner();
  MediaHub& hub = MediaHub::Get();
  if (!job->result.ok()) {
    engine::Logf("[LOG][IMAGE] not a picture at {}: {}", engine::SafeMediaUrl(url), job->result.error);
    EndDownload();
    return;
  }
  if (roundCrop) CropToDisc(job->result.image);
  engine::TextureResult tex = hub.renderer->CreateTexture(job->result.image);
  job.reset();  // the pixels are in the texture now
  if (!tex.ok()) {
    engine::Logf("[LOG][IMAGE] no texture for {}: {}", engine::SafeMediaUrl(url), tex.error);
    EndDownload();
    return;
  }
  Downloaded().insert(tex.id);
  const Picture pic{tex.id, {float(tex.width), float(tex.height)}};
  const Picture previous = loadedTexture;
  loadedTexture = pic;
  // The first picture cached for a key stays. If two loaders fetched the same URL at once, the
  // second keeps its own texture outside the cache, to be freed when it is no longer shown.
  if (needCache && !hashTexture.count(CacheKey(url))) hashTexture[CacheKey(url)] = pic;
  SetSprite(pic);
  // SetSprite stamped curUrl, which may have changed since the request was sent; the picture
  // belongs to the URL that was requested.
  shownUrl_ = url;
  // Covers a previous texture that was held but not on screen, which SetSprite does not let go. If
  // it was already freed, Release ignores the id.
  if (previous.texture != pic.texture) Release(previous.texture);
  Fade();
  EndDownload();
  if (!needCache) TrimMemory();
  // Called last, so a handler that starts another load finds this one closed.
  if (OnLoaded) OnLoaded();
}

// Blends the tint from fadeFrom to opaque white over one second; a channel starting at 0 is 128
// halfway. On an inactive component the tint goes straight to white.
void ImageLoader::Fade() {
  if (!image) return;
  engine::Image* widget = image;
  const engine::Color from = fadeFrom;
  widget->SetColor(from);
  if (!IsActiveAndEnabled()) {
    widget->SetColor({255, 255, 255, 255});
    return;
  }
  fading_ = true;
  engine::TweenSpec spec;
  spec.duration = 1.0;
  spec.onComplete = [this] { fading_ = false; };
  spec.apply = [widget, from](float t) {
    auto mix = [t](uint8_t a, uint8_t b) {
      return uint8_t(std::clamp(a + (b - a) * t, 0.0f, 255.0f) + 0.5f);
    };
    widget->SetColor({mix(from.r, 255), mix(from.g, 255), mix(from.b, 255), mix(from.a, 255)});
  };
  Tween(std::move(spec));
}

// Sets the flag LoadImageRoutine waits on. Success, failure and cancelling all have to come
// through here, or that routine would wait for good.
void ImageLoader::EndDownload() {
  if (downloadDone_) *downloadDone_ = true;
  downloadDone_.reset();
}

// Handles both stages: a running transfer is cancelled, and a job already with the decode thread
// is marked so that it is skipped if not yet begun. The thread holds its own reference, so
// dropping job_ here is fine. The recorder needs request_, so it is cleared only afterwards.
void ImageLoader::CancelDownload() {
  MediaHub& hub = MediaHub::Get();
  if (request_ && hub.http) hub.http->Cancel(request_);
  if (auto* recorder = NetRecorder::Active(); recorder && request_)
    recorder->CancelTransfer(request_, "ImageLoader " + GetNode().Path());
  request_ = 0;
  if (job_) job_->cancelled = true;
  job_.reset();
  EndDownload();
}

void ImageLoader::SetSprite(const Picture& picture) {
  if (!image) image = GetNode().GetComponent<engine::Image>();
  // Setting the same picture again must not leave it first: this loader may be its last user, and
  // the texture would be freed just before being shown.
  if (!(shown_ == picture)) LeaveShown();
  if (!picture.Empty()) {
    auto& list = instancesList[picture.texture];
    if (std::find(list.begin(), list.end(), this) == list.end()) list.push_back(this);
  }
  shown_ = picture;
  shownUrl_ = curUrl;
  if (!image) return;
  image->SetEnabled(true);
  image->SetTexture(picture.texture, picture.size);
  image->SetPreserveAspect(preserveAspect);
  OnImageSet();
}

// The loader leaves the list before Release is called, because Release refuses a texture that is
// still listed.
void ImageLoader::LeaveShown() {
  const engine::TextureId old = shown_.texture;
  shown_ = {};
  if (image) image->ClearTexture();
  if (old == engine::kNoTexture) return;
  auto it = instancesList.find(old);
  if (it != instancesList.end()) {
    std::erase(it->second, this);
    if (it->second.empty()) instancesList.erase(it);
  }
  if (loadedTexture.texture == old) loadedTexture = {};
  Release(old);
}

// Frees a texture only if it came from a download, no loader shows it and the cache does not hold
// it. Built-in and default pictures fail the first test, so callers may pass any id.
void ImageLoader::Release(engine::TextureId id) {
  if (id == engine::kNoTexture || !Downloaded().count(id) || instancesList.count(id) || IsCached(id)) return;
  Downloaded().erase(id);
  if (MediaHub::Get().renderer) MediaHub::Get().renderer->ReleaseTexture(id);
}

void ImageLoader::ClearCache() {
  std::vector<engine::TextureId> cached;
  for (auto& [url, pic] : hashTexture) cached.push_back(pic.texture);
  // Has to be emptied before the releases below, since Release keeps whatever is still cached.
  hashTexture.clear();
  for (auto id : cached) Release(id);
  // Collected first because Release erases from the set being walked.
  std::vector<engine::TextureId> orphans;
  for (auto id : Downloaded())
    if (!instancesList.count(id)) orphans.push_back(id);
  for (auto id : orphans) Release(id);
  // Whatever is still shown belongs to loaders of a scene being torn down.
  Downloaded().clear();
}

// Does nothing for cached pictures or without a URL, so those stay on screen when the component is
// disabled.
void ImageLoader::Reset() {
  if (needCache || curUrl.empty()) return;
  isLoading = false;
  const Picture def = MediaHub::Get().DefImage;
  if (!shown_.Empty() && !(shown_ == def)) LeaveShown();
  // LeaveShown has already cleared this if the loaded texture was the one shown; what remains is a
  // texture held without being displayed.
  if (!loadedTexture.Empty()) {
    const engine::TextureId id = loadedTexture.texture;
    loadedTexture = {};
    Release(id);
  }
  if (image) image->ClearTexture();
  if (shown_ == def) shown_ = {};
  auto it = instancesList.find(def.texture);
  if (!def.Empty() && it != instancesList.end()) {
    std::erase(it->second, this);
    if (it->second.empty()) instancesList.erase(it);
  }
}

void ImageLoader::ShowDefault() {
  const Picture def = MediaHub::Get().DefImage;
  if (!image) image = GetNode().GetComponent<engine::Image>();
  if (!image) return;
  image->SetColor({255, 255, 255, 255});
  SetSprite(def);
  shownUrl_.clear();
}

void ImageLoader::CreateSpinner() {
  if (loader) return;
  auto& tmpl = MediaHub::Get().ImageLoaderTemplate;
  loader = tmpl ? &tmpl(GetNode()) : nullptr;
}

void ImageLoader::DestroySpinner() {
  if (loader) loader->Destroy();
  loader = nullptr;
}

void ImageLoader::DestroyVideo() {
  if (!Video) return;
  Video->Stop();
  // The node is fetched first because Video is cleared before the node is destroyed.
  engine::Node& n = Video->GetNode();
  Video = nullptr;
  n.Destroy();
}

void ImageLoader::OpenPopup() {
  MediaPopup::Show(MediaPopupData({curUrl}, {""}, 0, {}, 0, "", "link", {}, false));
}

// Sets the width to horSize and the height by the texture's aspect: a 400x200 texture with horSize
// 100 becomes 100x50. The size is read after a short delay; if there is no texture by then, the
// rect stays unchanged.
void ImageSizeFitter::FitImage() {
  Invoke(
      [this] {
        auto* img = GetNode().GetComponent<engine::Image>();
        if (!img) return;
        const engine::Vec2 ts = img->TextureSize();
        if (ts.x <= 0 || ts.y <= 0) return;
        engine::Logf("[LOG][IMAGE] texture {}x{}", ts.x, ts.y);
        auto& r = GetNode().Rect();
        r.sizeDelta = {float(horSize), float(horSize) / ts.x * ts.y};
        GetNode().MarkLayoutDirty();
      },
      0.01);
}

}  // namespace lumora
