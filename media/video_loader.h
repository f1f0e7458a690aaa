#pragma once
#include <memory>
#include <string>

#include "engine/core/component.h"
#include "engine/core/event.h"

namespace engine {
class Image;
class Node;
class Slider;
class VideoPlayer;
}  // namespace engine

namespace lumora {

// Owns the platform video player of a video view and steps it once per frame.
class VideoPlayerHost : public engine::Component {
 public:
  // Null when the hub has no renderer.
  engine::VideoPlayer* Player();
  bool HasPlayer() const { return player_ != nullptr; }
  VideoPlayerHost();
  ~VideoPlayerHost() override;

 protected:
  void Update() override;

 private:
  std::unique_ptr<engine::VideoPlayer> player_;
};

// A video view over an image loader's widget: plays a URL into a texture drawn by VideoRaw.
class VideoLoader : public engine::Component {
 public:
  engine::VideoPlayer* Video = nullptr;  // the player on the same node, taken on first use
  engine::Image* VideoRaw = nullptr;     // the surface; hidden until the first frame shows
  bool isStartPlaying = false;
  bool isInited = false;
  engine::Slider* slider = nullptr;  // optional seek bar
  engine::Node* loader = nullptr;    // spinner until ready
  double startLoadingTime = 0;
  bool isDragging = false;
  // Seconds a start may stall before it is tried again.
  double replayAfter = 5;

  engine::Event<> OnStartPlaing, OnEndPlaing, OnPause, OnUnPause, OnShowSeekBar, OnHideSeekBar;
  engine::Event<float> OnPlaing;
  engine::Event<std::string> OnCurTimeChanged, OnTotalTimeChanged;

  void PlayVedeo(const std::string& url, bool isMuted);
  void Pause();
  void Unpause();
  void ReplayVideo();
  void TryReplay();
  void Stop();
  bool IsPrepared() const;
  void ShowSeekBar(bool show);
  void IsDragging(bool dragging) { isDragging = dragging; }
  void FirceSetFromSlider();
  static std::string SecToMin(double seconds);

  // Attempts started (the first play and every stalled-start retry).
  int Attempts() const { return attempts_; }

 protected:
  void OnEnable() override;
  void Update() override;
  void OnDestroy() override;

 private:
  void TakePlayer();
  void FitSurface();
  // The network inspector's entry for the stream being opened (0: none).
  void BeginStreamEntry();
  void EndStreamEntry(bool ok, const std::string& error, bool timedOut);
  void CancelStreamEntry();
  uint64_t netId_ = 0;
  std::string url_;
  bool muted_ = true;
  bool endSubscribed_ = false;
  int attempts_ = 0;
  engine::ScopedConnection endConn_, errorConn_;
};

}  // namespace lumora
