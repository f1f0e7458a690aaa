#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/event.h"
#include "engine/render/renderer.h"
#include "engine/video/playback_clock.h"

namespace engine {

struct VideoPlayerOptions {
  // Decoded frames waiting for their time; bounds the memory a player holds
  // (a 720p frame is 3.7 MB).
  size_t queueFrames = 6;
  // Larger videos are scaled down (aspect kept) so that the longer side fits.
  int maxSide = 1920;
  // Sound is played only when this is set, the player is not muted when prepared and
  // a real SDL audio device opens.
  bool audio = true;
  // Opening or reading that stalls this long (real seconds) fails the attempt.
  double ioTimeoutSeconds = 15;
  // Also play into SDL's dummy and disk drivers, which only pretend (tests of the sound path).
  bool anyAudioDriver = false;
  // Decoder threads (0: as many as FFmpeg finds useful).
  int decoderThreads = 0;
};

// Plays one video file or http(s) URL into a texture. Opening, demuxing and decoding run on a
// thread of the player's own; the main thread calls Update(now) once per frame, which only
// moves finished frames into the texture and raises the events. Main thread only otherwise.
class VideoPlayer {
 public:
  explicit VideoPlayer(Renderer& renderer, VideoPlayerOptions options = {});
  ~VideoPlayer();
  VideoPlayer(const VideoPlayer&) = delete;
  VideoPlayer& operator=(const VideoPlayer&) = delete;

  // Starts opening the media (a local path, file:, http: or https: URL). Anything shown before
  // is dropped. prepareCompleted is raised from Update once the first frame is decoded, or
  // errorReceived when that fails.
  void Prepare(const std::string& url);
  const std::string& Url() const { return url_; }

  // Per frame, with the scene time in seconds.
  void Update(double now);

  bool IsPrepared() const { return prepared_; }
  // Plays from the current position; before the media is ready, playing starts once it is
  // (re-opening the last URL after Stop). After the end, plays again from the start.
  void Play();
  void Pause();
  // Ends the attempt: closes the media and goes back to the start. The URL is kept, so Play()
  // opens it again. The texture keeps its last picture.
  void Stop();
  // Seconds from the start; clamped to the length once that is known.
  void Seek(double seconds);

  bool IsPlaying() const { return playing_; }
  bool IsLooping() const { return looping_; }
  void SetLooping(bool looping) { looping_ = looping; }
  // The mute state when the media is opened decides whether a sound device is used at all;
  // later changes silence or restore that device.
  void SetMuted(bool muted);
  bool IsMuted() const { return muted_; }
  // Whether this attempt plays through a sound device.
  bool HasAudioOutput() const;

  double Time() const;  // playback position in seconds
  double Length() const { return length_; }
  int64_t Frame() const { return frame_; }  // index of the frame in the texture
  int64_t FrameCount() const { return frameCount_; }
  double FrameRate() const { return fps_; }
  int Width() const { return width_; }  // of the texture (after any scaling)
  int Height() const { return height_; }
  TextureId Texture() const { return texture_; }
  // Decoded frames waiting for their time (never more than the queue size).
  size_t QueuedFrames() const;
  // The last error text of this attempt; empty when none.
  const std::string& Error() const { return error_; }

  Event<> prepareCompleted;
  Event<> loopPointReached;  // the end of the video was reached (every loop when looping)
  Event<std::string> errorReceived;

  // Shared with the decoder thread; defined in the .cpp.
  struct Session;

 private:
  void StartSession();
  void EndSession();
  void Fail(const std::string& text);
  void ReapRetired(bool wait);
  bool ShowDueFrames();  // true when the end was reached
  void Upload(std::vector<uint8_t>& rgba);

  Renderer& renderer_;
  VideoPlayerOptions options_;
  std::string url_;
  std::shared_ptr<Session> session_;
  std::vector<std::shared_ptr<Session>> retired_;  // aborted, their threads not yet joined

  bool prepared_ = false;
  bool announced_ = false;
  bool wantPlay_ = false;
  bool playing_ = false;
  bool looping_ = false;
  bool muted_ = false;
  bool ended_ = false;
  bool failed_ = false;
  bool showNextFrame_ = true;  // show the next frame even while paused (after open or seek)
  double pendingSeek_ = -1;    // asked for before the media was open
  uint64_t generation_ = 0;    // bumped by every seek; older frames are dropped
  PlaybackClock clock_;
  double lastNow_ = -1;

  double length_ = 0;
  double fps_ = 0;
  int64_t frameCount_ = 0;
  int64_t frame_ = 0;
  double framePts_ = -1;  // of the frame in the texture
  int width_ = 0, height_ = 0;
  TextureId texture_ = kNoTexture;
  std::string error_;
  bool errorLater_ = false;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace engine
