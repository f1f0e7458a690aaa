/*
 * Plays a video URL inside a widget and keeps its seek bar, time texts and spinner in step. A host
 * component on the same node owns the player and advances it each frame, while the loader only
 * borrows the pointer. PlayVedeo() starts the stream; Update() then polls until it is prepared,
 * retrying a stalled start, and afterwards copies texture and progress to the widgets. Each stream
 * being opened may have one entry in the network recorder, closed by success, error, timeout or
 * cancellation. Stop() gives the borrowed player back, so the next play takes it again.
 */
#include "media/video_loader.h"

#include <cmath>
#include <utility>

#include "core/net_recorder.h"
#include "engine/core/log.h"
#include "engine/core/node.h"
#include "engine/ui/graphic.h"
#include "engine/ui/slider.h"
#include "engine/ui/ui_context.h"
#include "engine/video/media_url.h"
#include "engine/video/video_player.h"
#include "media/media_hub.h"

namespace lumora {

VideoPlayerHost::VideoPlayerHost() = default;
VideoPlayerHost::~VideoPlayerHost() = default;

// Created on first request. Without a renderer nothing is stored, so a later call can still
// succeed; the size limit is read once, at creation.
engine::VideoPlayer* VideoPlayerHost::Player() {
  if (!player_) {
    MediaHub& hub = MediaHub::Get();
    if (!hub.renderer) return nullptr;
    engine::VideoPlayerOptions opts;
    opts.maxSide = hub.VideoTextureToCopy;
    player_ = std::make_unique<engine::VideoPlayer>(*hub.renderer, opts);
  }
  return player_.get();
}

void VideoPlayerHost::Update() {
  if (player_) player_->Update(Time());
}

void VideoLoader::OnEnable() {
  if (VideoRaw) VideoRaw->SetEnabled(false);
}

void VideoLoader::OnDestroy() {
  CancelStreamEntry();
  // The player belongs to the host component, not to this one, so its events are cut here
  // explicitly.
  endConn_.Disconnect();
  errorConn_.Disconnect();
}

void VideoLoader::BeginStreamEntry() {
  CancelStreamEntry();
  auto* recorder = NetRecorder::Active();
  if (!recorder || url_.empty()) return;
  engine::HttpRequest req;
  req.url = url_;
  netId_ = recorder->BeginDownload(NetKind::Video, req);
}

// The player streams on its own, so the entry ends when the stream is ready or fails.
void VideoLoader::EndStreamEntry(bool ok, const std::string& error, bool timedOut) {
  // The id is zeroed as it is read, so an entry is closed once: an error arriving after a timeout
  // finds 0 and returns.
  const uint64_t id = std::exchange(netId_, 0);
  auto* recorder = NetRecorder::Active();
  if (!id || !recorder) return;
  engine::HttpResponse r;
  r.ok = ok;
  r.status = ok ? 200 : 0;
  r.error = error;
  r.timedOut = timedOut;
  recorder->Finish(id, r);
}

void VideoLoader::CancelStreamEntry() {
  const uint64_t id = std::exchange(netId_, 0);
  if (auto* recorder = NetRecorder::Active(); id && recorder)
    recorder->Cancel(id, "VideoLoader " + GetNode().Path());
}

void VideoLoader::TakePlayer() {
  if (isInited && Video) return;
  auto* host = GetNode().GetComponent<VideoPlayerHost>();
  if (!host) host = &GetNode().AddComponent<VideoPlayerHost>();
  Video = host->Player();
  isInited = Video != nullptr;
  if (!Video) engine::Log("[LOG][VIDEO] no video player");
}

void VideoLoader::PlayVedeo(const std::string& url, bool isMuted) {
  if (VideoRaw) VideoRaw->SetEnabled(false);
  startLoadingTime = Time();
  TakePlayer();
  if (!Video) return;
  // A call during playback keeps the current video, whatever the URL; Update() shows the surface
  // hidden above again.
  if (Video->IsPlaying()) return;
  isStartPlaying = false;
  if (!loader) {
    auto& tmpl = MediaHub::Get().ImageLoaderTemplate;
    loader = tmpl ? &tmpl(GetNode()) : nullptr;
  }
  // The host keeps the same player across Stop(), so handlers connected once serve later plays
  // too.
  if (!endSubscribed_) {
    endSubscribed_ = true;
    engine::VideoPlayer* player = Video;
    endConn_ = player->loopPointReached.Connect(Guard([this] { OnEndPlaing(); }));
    errorConn_ = player->errorReceived.Connect(
        Guard([this](const std::string& error) { EndStreamEntry(false, error, false); }));
  }
  url_ = url;
  muted_ = isMuted;
  Video->SetMuted(isMuted);
  if (Video->Url() != url) Video->Prepare(url);
  Video->Play();
  ++attempts_;
  // A stream that is already prepared opens nothing new and gets no recorder entry.
  if (!Video->IsPrepared()) BeginStreamEntry();
}

void VideoLoader::Pause() {
  if (Video && Video->IsPlaying()) {
    Video->Pause();
    OnPause();
  }
}

void VideoLoader::Unpause() {
  if (!Video) return;
  Video->Play();
  OnUnPause();
}

void VideoLoader::ReplayVideo() {
  if (Video) Video->Seek(0);
}

void VideoLoader::TryReplay() {
  // Restarts the stall clock, so the new attempt gets the full replayAfter seconds.
  startLoadingTime = Time();
  if (!Video) return;
  engine::Logf("[LOG][VIDEO] not ready, starting again: {}", engine::SafeMediaUrl(url_));
  EndStreamEntry(false, "the stream did not start in time", true);
  Video->Stop();
  Video->Play();
  ++attempts_;
  BeginStreamEntry();
}

void VideoLoader::Stop() {
  CancelStreamEntry();
  // Fetches the host's player if this loader holds none, so that one is stopped too.
  TakePlayer();
  isStartPlaying = false;
  if (Video) Video->Stop();
  if (loader) loader->Destroy();
  loader = nullptr;
  Video = nullptr;
  isInited = false;
}

bool VideoLoader::IsPrepared() const { return Video && Video->IsPrepared(); }

void VideoLoader::ShowSeekBar(bool show) {
  if (show)
    OnShowSeekBar();
  else
    OnHideSeekBar();
}

void VideoLoader::FirceSetFromSlider() {
  if (!slider || !Video) return;
  const double fps = Video->FrameRate();
  // A slider at 0.5 over 300 frames gives frame 150, which at 25 fps is second 6. Without a frame
  // rate the same fraction is taken of the length.
  const double frame = double(slider->NormalizedValue()) * double(Video->FrameCount());
  Video->Seek(fps > 0 ? frame / fps : double(slider->NormalizedValue()) * Video->Length());
  Video->Play();
}

std::string VideoLoader::SecToMin(double seconds) {
  if (!std::isfinite(seconds) || seconds <= 0) return "0:00";
  // Hours are dropped: 3725.9 becomes 3725, then 125 within the hour, shown as "2:05".
  const auto withinHour = static_cast<int64_t>(std::fmod(std::floor(seconds), 3600.0));
  return fmt::format("{}:{:02}", withinHour / 60, withinHour % 60);
}

void VideoLoader::FitSurface() {
  if (!VideoRaw || !Video || Video->Width() <= 0 || Video->Height() <= 0) return;
  const engine::Rect view = engine::WorldRect(GetNode());
  const float vw = float(Video->Width()), vh = float(Video->Height());
  // Fits the whole picture by width first, then by height if too tall: 1080x2400 in a 720x1280
  // view would be 1600 high, so it becomes 576x1280.
  float w = view.w, h = view.w * vh / vw;
  if (h > view.h) {
    h = view.h;
    w = view.h * vw / vh;
  }
  auto& r = VideoRaw->GetNode().Rect();
  r.anchorMin = r.anchorMax = r.pivot = {0.5f, 0.5f};
  r.anchoredPosition = {0, 0};
  r.sizeDelta = {w, h};
  VideoRaw->GetNode().MarkLayoutDirty();
}

void VideoLoader::Update() {
  if (!Video || url_.empty()) return;
  if (!isStartPlaying) {
    if (Video->IsPrepared()) {
      isStartPlaying = true;
      EndStreamEntry(true, "", false);
      OnStartPlaing();
      if (!Video) return;  // a handler stopped it
      OnTotalTimeChanged(SecToMin(Video->Length()));
      if (loader) loader->Destroy();
      loader = nullptr;
      FitSurface();
    } else {
      if (Time() - startLoadingTime > replayAfter) TryReplay();
      return;
    }
  }
  if (!Video) return;
  if (VideoRaw && VideoRaw->Texture() != Video->Texture())
    VideoRaw->SetTexture(Video->Texture(), {float(Video->Width()), float(Video->Height())});
  // While the finger holds the bar, playback must not move it.
  if (!isDragging && Video->FrameCount() > 0) {
    const float progress = float(double(Video->Frame()) / double(Video->FrameCount()));
    if (std::isfinite(progress)) {
      if (slider)
        slider->SetValueWithoutNotify(slider->MinValue() +
                                      progress * (slider->MaxValue() - slider->MinValue()));
      OnPlaing(progress);
      OnCurTimeChanged(SecToMin(Video->Length() * progress));
    }
  }
  // Shown only once the player has a texture, so no empty surface appears.
  if (VideoRaw && !VideoRaw->Enabled() && Video && Video->Texture() != engine::kNoTexture)
    VideoRaw->SetEnabled(true);
}

}  // namespace lumora
