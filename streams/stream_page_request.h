#pragma once
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "core/base_request.h"
#include "engine/core/event.h"

namespace engine {
class Button;
class InputField;
class Label;
class Node;
class ScrollRect;
}  // namespace engine

namespace lumora {

class ImageLoader;
class WebSocketsServer;

// The stream page's video player.
class IVideoPlayer {
 public:
  virtual ~IVideoPlayer() = default;
  virtual bool IsVideoPlaying() const = 0;
  virtual void SetIsVideoPlaying(bool value) = 0;
  virtual void StopVideo() = 0;
  virtual void PlayVideo() = 0;
  virtual std::string VideoPath() const = 0;
  virtual void SetVideoPath(const std::string& path) = 0;
};

// Plays the stream over the media loader's FFmpeg player, with sound, looping (a live stream
// has no end of its own to show).
class StreamVideoPlayer : public engine::Component, public IVideoPlayer {
 public:
  ImageLoader* loader = nullptr;

  bool IsVideoPlaying() const override;
  void SetIsVideoPlaying(bool) override {}
  void StopVideo() override;
  void PlayVideo() override;
  std::string VideoPath() const override { return path_; }
  void SetVideoPath(const std::string& path) override;

 protected:
  void Update() override;

 private:
  std::string path_;
};

// One comment of the live feed; fades out towards the screen's centre.
class StreamCommentLine : public engine::Component {
 public:
  static constexpr float kMaxWidth = 1500;
  engine::Label* Text = nullptr;

  void Init(const std::string& text, const std::string& autorName, const std::string& id);
  // A line the viewer cannot see yet stands at an estimated height with its text unmeasured:
  // a burst pushes most of its lines out of view before they are ever shown.
  void Defer(float height);
  void Undefer();
  bool Deferred() const { return deferred_; }
  // The line's height with its text laid out at that width (the layout reuses the measure).
  float MeasuredHeight(float textWidth);
  // -6 * y / h clamped to 0..1: y the line's height above the screen's centre, h half the screen.
  static float FadeOpacity(float lineCentreY, float screenHeight);

 protected:
  void Update() override;

 private:
  bool deferred_ = false;
};

// The sheet the user writes a comment in.
class StreamCommentPopupController : public engine::Component {
 public:
  engine::InputField* Input = nullptr;
  engine::Button* SendBtn = nullptr;
  std::function<void(const std::string& text)> onSend;
  engine::Event<> OnShow, OnHide;

  void Show();
  void Send();
  void CancelMessage();
  void HideAnimatorEvent();
};

// The stream page: video, streamer, viewers and the live comment feed.
class StreamPageRequest : public BaseRequest {
 public:
  std::string Id;
  std::vector<StreamCommentLine*> allComments;
  engine::Node* loader = nullptr;  // the spinner over the video area
  IVideoPlayer* player = nullptr;
  WebSocketsServer* socket = nullptr;
  StreamCommentPopupController* commentPopup = nullptr;

  // Set by the scene.
  engine::Node* videoArea = nullptr;
  std::function<engine::Node&(engine::Node& parent)> spinnerTemplate;
  std::function<StreamCommentLine&()> lineTemplate;
  engine::ScrollRect* feedScroll = nullptr;
  engine::Label* streamerName = nullptr;
  ImageLoader* streamerImage = nullptr;
  engine::Node* statusMarker = nullptr;
  engine::Label* viewersCount = nullptr;
  // Lines kept in the feed; older ones go, so a busy stream costs the same every frame.
  size_t maxLines = 30;
  // How often a flood (bursts that overflow the feed's window) refreshes the feed, in seconds.
  static constexpr double kFloodRefresh = 1.0 / 30;

  engine::Event<> OnNoActiveStreams, OnActiveStreams;

  void Init(const std::string& id);
  void InitContent(const Json& reply);
  // Takes a comment into the feed; the lines show it once the frame's messages are all in.
  void OnGetComment(const Json& message);
  // Puts the comments taken since the last call on the lines and scrolls to the newest.
  void ShowPendingComments();
  void OnGetOnline(const std::string& count);
  void OnSend(const std::string& text);
  void Refresh();
  void TurnOffSaveBattary();
  void TurnOnSaveBattary();
  void OnNoStream();
  void OnStreamActive();

 protected:
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

 private:
  // Shows the pending comments unless a burst overflowed the window less than `hold` ago.
  void ShowPending(double hold);
  void ReplaceSpinner();
  void DestroySpinner();
  void ClearComments();
  // Lines of the last burst beyond the feed's height wait unmeasured; a quiet frame measures them.
  // True when some had to wait: the burst overflowed the window.
  bool DeferUnseen(size_t fresh);
  void MeasureDeferred();
  struct Comment {
    std::string text, author, id;
  };
  // Only the newest maxLines of a burst: older ones would be pushed out in the same frame.
  std::deque<Comment> pending_;
  bool shownSinceUpdate_ = false;
  double overflowShownAt_ = -1;  // scene time of the last burst that overflowed the window
};

}  // namespace lumora
