/*
 * Plays a video with one decoder thread per session and a player that shows the pictures from
 * Update. The thread opens the address, reads packets and fills two bounded stores in Session: a
 * queue of RGBA frames, and a ring of sound samples that SDL's audio thread empties. Update steps
 * the clock, uploads the frame that is due and raises the events. A seek raises a generation
 * number, so frames and end marks from before it are recognised and dropped. Ended sessions are
 * parked and joined later, so stopping does not wait for the network.
 */
#include "engine/video/video_player.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
#include <libavutil/time.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>

#include "engine/core/log.h"
#include "engine/video/media_url.h"

namespace engine {
namespace {

std::string AvError(int code) {
  char buf[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, buf, sizeof buf);
  return buf;
}

void FfmpegLog(void* avcl, int level, const char* format, va_list args) {
  // FFmpeg leaves level filtering to a custom callback, so it is done here.
  if (level > av_log_get_level()) return;
  char line[1024];
  int prefix = 1;
  av_log_format_line2(avcl, level, format, args, line, sizeof line, &prefix);
  std::string_view text(line);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.remove_suffix(1);
  if (!text.empty()) Logf("[video] ffmpeg: {}", text);
}

void InitFfmpeg() {
  static std::once_flag once;
  std::call_once(once, [] {
    av_log_set_level(AV_LOG_ERROR);
    av_log_set_callback(FfmpegLog);
    avformat_network_init();
  });
}

// Sound output is skipped where it could only be pretended (no device, test drivers).
bool RealAudioDriver() {
  // Null until the audio subsystem is up, so SDL_InitSubSystem has to come first.
  const char* d = SDL_GetCurrentAudioDriver();
  if (!d) return false;
  std::string_view name(d);
  return name != "dummy" && name != "disk";
}

struct VideoFrame {
  std::vector<uint8_t> rgba;
  double pts = 0;
  int64_t index = 0;
  // The seek the frame was decoded for; ShowDueFrames drops frames whose number is not the
  // player's current one.
  uint64_t generation = 0;
};

}  // namespace

// Shared by the player and one decoder thread, each holding a shared_ptr to it. The address, the
// options and wantAudio are set before the thread starts and only read afterwards, so they need no
// lock. Where both mutexes are needed, amu is taken before mu, as EmitAudio does; the other way
// round could deadlock.
struct VideoPlayer::Session {
  std::string url;
  VideoPlayerOptions options;
  bool wantAudio = false;  // the SDL audio subsystem was brought up for this session
  std::atomic<bool> abort{false};
  std::atomic<bool> finished{false};
  std::atomic<int64_t> ioDeadline{0};  // av_gettime_relative() microseconds; 0: none
  std::atomic<bool> timedOut{false};
  std::thread thread;

  // Guarded by mu.
  std::mutex mu;
  std::condition_variable cv;
  bool opened = false;
  int width = 0, height = 0;
  double fps = 0, length = 0;
  int64_t frameCount = 0;
  std::string error;
  bool eof = false;
  // A seek does not clear eof; it counts only while this matches the player's generation.
  uint64_t eofGeneration = 0;
  std::deque<VideoFrame> frames;
  std::vector<std::vector<uint8_t>> pool;
  // One slot, not a queue: a second seek made before the decoder looks replaces the first.
  bool seekPending = false;
  double seekTo = 0;
  uint64_t seekGeneration = 0;

  // Sound: the ring is guarded by amu and read by SDL's audio thread.
  SDL_AudioDeviceID device = 0;
  std::atomic<bool> hasDevice{false};
  int rate = 0, channels = 2;
  double latency = 0;
  std::mutex amu;
  std::condition_variable acv;
  std::vector<int16_t> ring;
  // Both count single int16 values, not sample frames; a stereo frame takes two.
  size_t ringHead = 0, ringSize = 0;
  double ringPts = 0;  // of the sample at ringHead
  std::atomic<bool> paused{true};
  std::atomic<bool> muted{false};
  std::atomic<bool> heardValid{false};
  std::atomic<double> heard{0};
};

namespace {

using Session = VideoPlayer::Session;

// FFmpeg calls this during blocking input and gives up on a nonzero answer. abort is tested first,
// so a stop is not recorded as a timeout.
int InterruptCallback(void* opaque) {
  auto* s = static_cast<Session*>(opaque);
  if (s->abort) return 1;
  int64_t deadline = s->ioDeadline.load();
  if (deadline != 0 && av_gettime_relative() > deadline) {
    s->timedOut = true;
    return 1;
  }
  return 0;
}

// Runs on SDL's audio thread. It takes what the ring has, moves the heard position along and fills
// the rest of the block with silence.
void AudioCallback(void* userdata, Uint8* stream, int len) {
  auto* s = static_cast<Session*>(userdata);
  auto* out = reinterpret_cast<int16_t*>(stream);
  const size_t want = size_t(len) / sizeof(int16_t);
  size_t got = 0;
  if (!s->paused) {
    std::lock_guard lock(s->amu);
    got = std::min(want, s->ringSize);
    const size_t cap = s->ring.size();
    // Muted sound is still taken from the ring, so the clock keeps following it and unmuting
    // resumes at the right place.
    if (s->muted) {
      std::memset(out, 0, got * sizeof(int16_t));
    } else {
      // The data may wrap: with cap 96000, head 95000 and got 2048, the first copy takes 1000
      // values, the second takes 1048 from the start of the ring, and the head becomes 1048.
      const size_t first = std::min(got, cap - s->ringHead);
      std::memcpy(out, s->ring.data() + s->ringHead, first * sizeof(int16_t));
      std::memcpy(out + first, s->ring.data(), (got - first) * sizeof(int16_t));
    }
    if (cap > 0) s->ringHead = (s->ringHead + got) % cap;
    s->ringSize -= got;
    // 2048 values in stereo at 48000 Hz are 1024 / 48000, about 0.021 s. ringPts is now the end of
    // this block, and the device is taken to be one buffer behind it, hence the latency below.
    s->ringPts += double(got / size_t(s->channels)) / s->rate;
    s->heard = std::max(0.0, s->ringPts - s->latency);
    s->heardValid = got > 0;
  } else {
    s->heardValid = false;
  }
  if (got < want) std::memset(out + got, 0, (want - got) * sizeof(int16_t));
  if (got > 0) s->acv.notify_all();
}

// Everything FFmpeg for one attempt; lives on the decoder thread only.
class Decoder {
 public:
  explicit Decoder(Session& s) : s_(s) {}
  // The device goes first because its callback reads the session's ring. The FFmpeg free calls
  // accept null, so this also serves an Open that failed halfway.
  ~Decoder() {
    if (s_.device) {
      SDL_CloseAudioDevice(s_.device);  // waits for the callback to return
      s_.device = 0;
      s_.hasDevice = false;
    }
    sws_freeContext(sws_);
    swr_free(&swr_);
    avcodec_free_context(&vctx_);
    avcodec_free_context(&actx_);
    av_frame_free(&frame_);
    av_packet_free(&packet_);
    avformat_close_input(&fmt_);
  }

  void Run() {
    if (!Open()) return;
    ReadLoop();
  }

 private:
  // With ioTimeoutSeconds at 10 the deadline is 10,000,000 microseconds from now. It covers the
  // whole call that follows, however often data arrives in between.
  void Arm() { s_.ioDeadline = av_gettime_relative() + int64_t(s_.options.ioTimeoutSeconds * 1e6); }
  void Disarm() { s_.ioDeadline = 0; }

  void SetError(std::string text) {
    std::lock_guard lock(s_.mu);
    if (s_.error.empty()) s_.error = std::move(text);
    s_.cv.notify_all();
  }
  // Failure text for an FFmpeg code; nothing when the player itself asked to stop.
  void FailWith(const std::string& what, int code) {
    if (s_.abort) return;
    if (s_.timedOut) {
      SetError(fmt::format("{}: no answer for {:g} s", what, s_.options.ioTimeoutSeconds));
    } else {
      SetError(fmt::format("{}: {}", what, AvError(code)));
    }
  }

  // Opens input, decoder and sound, then publishes size, rate and length together with opened. On
  // false the error is set, unless the player asked to stop.
  bool Open() {
    fmt_ = avformat_alloc_context();
    packet_ = av_packet_alloc();
    frame_ = av_frame_alloc();
    if (!fmt_ || !packet_ || !frame_) {
      SetError("out of memory");
      return false;
    }
    const std::string safe = SafeMediaUrl(s_.url);
    const std::string protocols = MediaProtocols(s_.url);
    if (protocols.empty()) {
      SetError(fmt::format("cannot open {}: only files and http(s) addresses are played", safe));
      return false;
    }
    // Has to be in place before opening, which already blocks on the network.
    fmt_->interrupt_callback = {InterruptCallback, &s_};
    AVDictionary* opts = nullptr;
    av_dict_set(&opts, "protocol_whitelist", protocols.c_str(), 0);
    const std::string timeoutUs = std::to_string(int64_t(s_.options.ioTimeoutSeconds * 1e6));
    av_dict_set(&opts, "rw_timeout", timeoutUs.c_str(), 0);
    av_dict_set(&opts, "timeout", timeoutUs.c_str(), 0);
    Arm();
    // On failure FFmpeg frees the context and sets fmt_ to null, so the destructor has nothing
    // left to close.
    int rc = avformat_open_input(&fmt_, s_.url.c_str(), nullptr, &opts);
    av_dict_free(&opts);
    if (rc < 0) {
      FailWith("cannot open " + safe, rc);
      return false;
    }
    Arm();
    rc = avformat_find_stream_info(fmt_, nullptr);
    Disarm();
    if (rc < 0) {
      FailWith("cannot read " + safe, rc);
      return false;
    }
    vindex_ = av_find_best_stream(fmt_, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (vindex_ < 0) {
      if (!s_.abort) SetError(fmt::format("{} holds no video", safe));
      return false;
    }
    AVStream* vs = fmt_->streams[vindex_];
    if (!OpenCodec(vs, &vctx_)) {
      if (!s_.abort)
        SetError(
            fmt::format("{}: no decoder for its video ({})", safe, avcodec_get_name(vs->codecpar->codec_id)));
      return false;
    }
    if (vctx_->width <= 0 || vctx_->height <= 0) {
      SetError(fmt::format("{}: the video has no size", safe));
      return false;
    }
    // Some files do not start at 0. With a start time of 1.4 s a picture stamped 1.5 s belongs at
    // 0.1 s; PtsOf subtracts this value and DoSeek adds it.
    origin_ = fmt_->start_time != AV_NOPTS_VALUE ? double(fmt_->start_time) / AV_TIME_BASE : 0;
    AVRational guessed = av_guess_frame_rate(fmt_, vs, nullptr);
    fps_ = guessed.num > 0 && guessed.den > 0 ? av_q2d(guessed) : 0;
    // fps_ is a divisor later on, so an absent or absurd rate becomes 30.
    if (!(fps_ > 0 && fps_ < 1000)) fps_ = 30;
    // Taken from the container, else from the video stream; 0 means unknown, and the player then
    // does not clamp to it.
    double length = 0;
    if (fmt_->duration != AV_NOPTS_VALUE && fmt_->duration > 0) {
      length = double(fmt_->duration) / AV_TIME_BASE;
    } else if (vs->duration != AV_NOPTS_VALUE && vs->duration > 0) {
      length = double(vs->duration) * av_q2d(vs->time_base);
    }
    int64_t frames = vs->nb_frames > 0 ? vs->nb_frames : int64_t(std::llround(length * fps_));

    outW_ = vctx_->width;
    outH_ = vctx_->height;
    const int maxSide = std::max(16, s_.options.maxSide);
    if (std::max(outW_, outH_) > maxSide) {
      // 3840x2160 with maxSide 1920 gives k 0.5 and 1920x1080. The lower limit of 1 keeps a very
      // thin picture from losing a side.
      const double k = double(maxSide) / std::max(outW_, outH_);
      outW_ = std::max(1, int(std::lround(outW_ * k)));
      outH_ = std::max(1, int(std::lround(outH_ * k)));
    }

    if (s_.wantAudio) OpenAudio();

    std::lock_guard lock(s_.mu);
    s_.opened = true;
    s_.width = outW_;
    s_.height = outH_;
    s_.fps = fps_;
    s_.length = length;
    s_.frameCount = frames;
    s_.cv.notify_all();
    return true;
  }

  bool OpenCodec(AVStream* st, AVCodecContext** ctx) {
    const AVCodec* codec = avcodec_find_decoder(st->codecpar->codec_id);
    if (!codec) return false;
    *ctx = avcodec_alloc_context3(codec);
    if (!*ctx) return false;
    if (avcodec_parameters_to_context(*ctx, st->codecpar) < 0) return false;
    (*ctx)->pkt_timebase = st->time_base;
    if (st->codecpar->codec_type == AVMEDIA_TYPE_VIDEO) {
      (*ctx)->thread_count = std::max(0, s_.options.decoderThreads);
      (*ctx)->thread_type = FF_THREAD_FRAME | FF_THREAD_SLICE;
    }
    return avcodec_open2(*ctx, codec, nullptr) >= 0;
  }

  // Trouble with sound does not fail the video: each early exit leaves aindex_ negative, so
  // ReadLoop passes over sound packets.
  void OpenAudio() {
    aindex_ = av_find_best_stream(fmt_, AVMEDIA_TYPE_AUDIO, -1, vindex_, nullptr, 0);
    if (aindex_ < 0) return;
    if (!OpenCodec(fmt_->streams[aindex_], &actx_)) {
      Logf("[video] no decoder for the sound of {}; playing without sound", SafeMediaUrl(s_.url));
      avcodec_free_context(&actx_);
      aindex_ = -1;
      return;
    }
    SDL_AudioSpec want{}, have{};
    want.freq = actx_->sample_rate > 0 ? actx_->sample_rate : 48000;
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = 1024;
    want.callback = AudioCallback;
    want.userdata = &s_;
    // The device may pick another rate or channel count, which the resampler then targets, but not
    // another sample format, as the callback relies on int16. It opens paused, so the callback
    // cannot run before the ring is set up.
    SDL_AudioDeviceID dev = SDL_OpenAudioDevice(
        nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_CHANNELS_CHANGE);
    if (dev == 0) {
      Logf("[video] no sound device ({}); playing without sound", SDL_GetError());
      avcodec_free_context(&actx_);
      aindex_ = -1;
      return;
    }
    AVChannelLayout outLayout{};
    av_channel_layout_default(&outLayout, have.channels);
    AVChannelLayout inLayout{};
    if (actx_->ch_layout.nb_channels > 0) {
      av_channel_layout_copy(&inLayout, &actx_->ch_layout);
    } else {
      av_channel_layout_default(&inLayout, 2);
    }
    int rc = swr_alloc_set_opts2(&swr_, &outLayout, AV_SAMPLE_FMT_S16, have.freq, &inLayout,
                                 actx_->sample_fmt, actx_->sample_rate, 0, nullptr);
    av_channel_layout_uninit(&inLayout);
    av_channel_layout_uninit(&outLayout);
    if (rc < 0 || swr_init(swr_) < 0) {
      Logf("[video] cannot convert the sound of {}; playing without sound", SafeMediaUrl(s_.url));
      SDL_CloseAudioDevice(dev);
      swr_free(&swr_);
      avcodec_free_context(&actx_);
      aindex_ = -1;
      return;
    }
    {
      std::lock_guard lock(s_.amu);
      s_.rate = have.freq;
      s_.channels = have.channels;
      s_.latency = double(have.samples) / have.freq;
      s_.ring.assign(size_t(have.freq) * have.channels, 0);  // one second
      s_.ringHead = s_.ringSize = 0;
    }
    s_.device = dev;
    s_.hasDevice = true;
    SDL_PauseAudioDevice(dev, 0);  // the callback itself keeps silent while paused
  }

  // Reads until an error or abort. At the end of the input the thread sleeps instead of leaving,
  // so that a loop or a later seek can reuse the open input.
  void ReadLoop() {
    bool eof = false;
    for (;;) {
      if (s_.abort) return;
      {
        std::unique_lock lock(s_.mu);
        if (eof) {
          s_.cv.wait(lock, [&] { return s_.abort || s_.seekPending; });
          if (s_.abort) return;
        }
        if (s_.seekPending) {
          s_.seekPending = false;
          generation_ = s_.seekGeneration;
          const double to = s_.seekTo;
          // DoSeek blocks on input and takes amu, so mu must be released first.
          lock.unlock();
          DoSeek(to);
          eof = false;
        }
      }
      Arm();
      int rc = av_read_frame(fmt_, packet_);
      Disarm();
      // Some inputs report their end as a plain error, so a read error at the end of the data
      // counts as the end, but not after a timeout.
      if (rc == AVERROR_EOF || (rc < 0 && fmt_->pb && avio_feof(fmt_->pb) && !s_.timedOut)) {
        Drain();
        if (s_.abort) return;
        if (framesDecoded_ == 0) {
          SetError(fmt::format("{}: no picture could be decoded", SafeMediaUrl(s_.url)));
          return;
        }
        std::lock_guard lock(s_.mu);
        s_.eof = true;
        // If a seek came in meanwhile, the player's generation is already higher and this end mark
        // has no effect.
        s_.eofGeneration = generation_;
        s_.cv.notify_all();
        eof = true;
        continue;
      }
      if (rc < 0) {
        FailWith("reading " + SafeMediaUrl(s_.url), rc);
        return;
      }
      if (packet_->stream_index == vindex_) {
        DecodeVideo(packet_);
      } else if (packet_->stream_index == aindex_ && aindex_ >= 0) {
        DecodeAudio(packet_);
      }
      av_packet_unref(packet_);
    }
  }

  // A null packet makes a decoder give out the frames it held back. It then takes no more packets
  // until it is flushed, which DoSeek does.
  void Drain() {
    DecodeVideo(nullptr);
    if (actx_) DecodeAudio(nullptr);
  }

  void DoSeek(double to) {
    const int64_t ts = int64_t((origin_ + to) * AV_TIME_BASE);
    Arm();
    int rc = avformat_seek_file(fmt_, -1, INT64_MIN, ts, ts, 0);
    Disarm();
    if (rc < 0) {
      // Some streams only seek forwards to a key frame; take that rather than nothing.
      rc = av_seek_frame(fmt_, -1, ts, AVSEEK_FLAG_BACKWARD);
      if (rc < 0) Logf("[video] seek to {:.3f} s failed: {}", to, AvError(rc));
    }
    // Clears out old pictures and ends the drained state, without which no packet would be
    // accepted after the end.
    avcodec_flush_buffers(vctx_);
    if (actx_) avcodec_flush_buffers(actx_);
    // Half a frame of slack for rounding: at 25 fps a seek to 2 s gives 1.98, which lets 2.00
    // through and drops 1.96.
    skipBefore_ = to - 0.5 / fps_;
    lastPts_ = -1;
    std::lock_guard lock(s_.amu);
    s_.ringHead = s_.ringSize = 0;
    s_.ringPts = std::max(0.0, to);
  }

  // A damaged packet is skipped, with one log line per session. A packet can yield no frame or
  // several, so the loop runs until the codec has none left and can take the next packet.
  void DecodeVideo(AVPacket* pkt) {
    int rc = avcodec_send_packet(vctx_, pkt);
    if (rc < 0 && rc != AVERROR_EOF) {
      if (!warnedBadPacket_) {
        warnedBadPacket_ = true;
        Logf("[video] skipping damaged video data in {}: {}", SafeMediaUrl(s_.url), AvError(rc));
      }
      return;
    }
    while (!s_.abort) {
      rc = avcodec_receive_frame(vctx_, frame_);
      if (rc < 0) break;
      EmitVideo(frame_);
      av_frame_unref(frame_);
    }
  }

  double PtsOf(const AVFrame* f, AVRational tb, double fallback) const {
    int64_t ts = f->best_effort_timestamp != AV_NOPTS_VALUE ? f->best_effort_timestamp : f->pts;
    if (ts == AV_NOPTS_VALUE) return fallback;
    return double(ts) * av_q2d(tb) - origin_;
  }

  void EmitVideo(AVFrame* f) {
    // A frame without a timestamp is put one frame after the last, or at 0 when there is none.
    const double pts = PtsOf(f, fmt_->streams[vindex_]->time_base, lastPts_ < 0 ? 0 : lastPts_ + 1 / fps_);
    lastPts_ = pts;
    ++framesDecoded_;
    if (pts < skipBefore_) return;  // decoded only to reach the seek target
    std::vector<uint8_t> buf;
    {
      std::unique_lock lock(s_.mu);
      // A full queue stops decoding here, which bounds memory; ShowDueFrames, Seek and EndSession
      // wake it.
      s_.cv.wait(lock,
                 [&] { return s_.abort || s_.seekPending || s_.frames.size() < s_.options.queueFrames; });
      if (s_.abort || s_.seekPending) return;
      if (!s_.pool.empty()) {
        buf = std::move(s_.pool.back());
        s_.pool.pop_back();
      }
    }
    // Scaling and colour conversion run without the lock, so Update is not held up by them.
    buf.resize(size_t(outW_) * outH_ * 4);
    sws_ = sws_getCachedContext(sws_, f->width, f->height, AVPixelFormat(f->format), outW_, outH_,
                                AV_PIX_FMT_RGBA, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!sws_) {
      SetError(fmt::format("{}: cannot convert its pictures", SafeMediaUrl(s_.url)));
      s_.abort = true;
      return;
    }
    const int srcSpace = f->colorspace == AVCOL_SPC_BT709 ? SWS_CS_ITU709 : SWS_CS_DEFAULT;
    sws_setColorspaceDetails(sws_, sws_getCoefficients(srcSpace), f->color_range == AVCOL_RANGE_JPEG,
                             sws_getCoefficients(SWS_CS_DEFAULT), 1, 0, 1 << 16, 1 << 16);
    uint8_t* dst[4] = {buf.data(), nullptr, nullptr, nullptr};
    int dstStride[4] = {outW_ * 4, 0, 0, 0};
    sws_scale(sws_, f->data, f->linesize, 0, f->height, dst, dstStride);

    std::lock_guard lock(s_.mu);
    // A seek may have come during the conversion, and the frame would belong to the old position.
    // Only this thread clears seekPending, so none is missed.
    if (s_.seekPending) {
      s_.pool.push_back(std::move(buf));
      return;
    }
    VideoFrame vf;
    vf.rgba = std::move(buf);
    vf.pts = pts;
    vf.index = std::max<int64_t>(0, std::llround(pts * fps_));
    vf.generation = generation_;
    s_.frames.push_back(std::move(vf));
  }

  void DecodeAudio(AVPacket* pkt) {
    if (avcodec_send_packet(actx_, pkt) < 0) return;
    while (!s_.abort) {
      if (avcodec_receive_frame(actx_, frame_) < 0) break;
      EmitAudio(frame_);
      av_frame_unref(frame_);
    }
  }

  void EmitAudio(AVFrame* f) {
    const int outRate = s_.rate, outCh = s_.channels;
    const double pts = PtsOf(f, fmt_->streams[aindex_]->time_base, -1);
    const double duration = double(f->nb_samples) / std::max(1, f->sample_rate);
    if (pts >= 0 && pts + duration < skipBefore_) return;
    const int maxOut = swr_get_out_samples(swr_, f->nb_samples);
    if (maxOut <= 0) return;
    pcm_.resize(size_t(maxOut) * outCh);
    uint8_t* out[1] = {reinterpret_cast<uint8_t*>(pcm_.data())};
    const int n =
        swr_convert(swr_, out, maxOut, const_cast<const uint8_t**>(f->extended_data), f->nb_samples);
    if (n <= 0) return;
    size_t total = size_t(n) * outCh;
    size_t done = 0;
    while (done < total) {
      std::unique_lock lock(s_.amu);
      // abort and seekPending change without amu held, so a wake-up can fall between test and
      // sleep; the 100 ms limit bounds the wait then.
      s_.acv.wait_for(lock, std::chrono::milliseconds(100),
                      [&] { return s_.abort || SeekPending() || s_.ringSize < s_.ring.size(); });
      if (s_.abort || SeekPending()) return;
      if (s_.ringSize >= s_.ring.size()) continue;
      // An empty ring has no position of its own, so it takes this block's: after 4800 values in
      // stereo at 48000 Hz, pts plus 0.05 s. Otherwise the new samples simply follow the queued
      // ones.
      if (s_.ringSize == 0 && pts >= 0) s_.ringPts = pts + double(done / size_t(outCh)) / outRate;
      const size_t cap = s_.ring.size();
      const size_t room = std::min(cap - s_.ringSize, total - done);
      for (size_t i = 0; i < room; ++i) s_.ring[(s_.ringHead + s_.ringSize + i) % cap] = pcm_[done + i];
      s_.ringSize += room;
      done += room;
    }
  }

  // EmitAudio calls this with amu held, so nothing may take amu while holding mu.
  bool SeekPending() {
    std::lock_guard lock(s_.mu);
    return s_.seekPending;
  }

  Session& s_;
  AVFormatContext* fmt_ = nullptr;
  AVCodecContext* vctx_ = nullptr;
  AVCodecContext* actx_ = nullptr;
  SwsContext* sws_ = nullptr;
  SwrContext* swr_ = nullptr;
  AVPacket* packet_ = nullptr;
  AVFrame* frame_ = nullptr;
  int vindex_ = -1, aindex_ = -1;
  double origin_ = 0, fps_ = 30;
  int outW_ = 0, outH_ = 0;
  double skipBefore_ = -1e18;
  double lastPts_ = -1;
  uint64_t generation_ = 0;
  int64_t framesDecoded_ = 0;
  bool warnedBadPacket_ = false;
  std::vector<int16_t> pcm_;
};

}  // namespace

VideoPlayer::VideoPlayer(Renderer& renderer, VideoPlayerOptions options)
    : renderer_(renderer), options_(std::move(options)) {
  if (options_.queueFrames < 2) options_.queueFrames = 2;
  InitFfmpeg();
}

VideoPlayer::~VideoPlayer() {
  EndSession();
  ReapRetired(true);
  if (texture_ != kNoTexture) renderer_.ReleaseTexture(texture_);
}

// Starts decoding at once, without waiting for Play. The texture is kept; Update replaces it only
// if the size differs.
void VideoPlayer::Prepare(const std::string& url) {
  EndSession();
  url_ = url;
  prepared_ = announced_ = wantPlay_ = playing_ = ended_ = failed_ = errorLater_ = false;
  error_.clear();
  pendingSeek_ = -1;
  clock_.Reset(0);
  frame_ = 0;
  framePts_ = -1;
  length_ = fps_ = 0;
  frameCount_ = 0;
  StartSession();
}

void VideoPlayer::StartSession() {
  if (url_.empty()) {
    failed_ = true;
    error_ = "no video address";
    Logf("[video] {}", error_);
    errorLater_ = true;  // raised from Update, not inside the caller's Prepare or Play
    return;
  }
  auto s = std::make_shared<Session>();
  s->url = url_;
  s->options = options_;
  s->muted = muted_;
  // SDL counts these initialisations, so each success needs one quit: here when the driver is
  // unsuitable, otherwise in ReapRetired.
  if (options_.audio && !muted_ && SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
    if (options_.anyAudioDriver || RealAudioDriver()) {
      s->wantAudio = true;
    } else {
      SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
  }
  generation_ = 0;
  showNextFrame_ = true;
  // A seek made without a session is handed over before the thread starts, and ReadLoop handles it
  // ahead of the first packet.
  if (pendingSeek_ >= 0) {
    s->seekPending = true;
    s->seekTo = pendingSeek_;
    s->seekGeneration = ++generation_;
    clock_.Reset(pendingSeek_);
    pendingSeek_ = -1;
  }
  // The lambda's copy of s keeps the session alive for the thread. The inner block destroys the
  // Decoder, and so closes the device, before finished is set.
  s->thread = std::thread([s] {
    {
      Decoder d(*s);
      d.Run();
    }
    s->finished = true;
  });
  session_ = std::move(s);
}

// Only signals the thread and parks the session, as joining could block on slow input.
void VideoPlayer::EndSession() {
  if (!session_) return;
  session_->abort = true;
  {
    // Taking mu after setting abort closes the gap between the decoder's test and its sleep; a
    // notification in that gap would be lost.
    std::lock_guard lock(session_->mu);
    session_->cv.notify_all();
  }
  session_->acv.notify_all();
  retired_.push_back(std::move(session_));
  session_.reset();
}

void VideoPlayer::ReapRetired(bool wait) {
  for (auto it = retired_.begin(); it != retired_.end();) {
    Session& s = **it;
    if (!wait && !s.finished) {
      ++it;
      continue;
    }
    if (s.thread.joinable()) s.thread.join();
    // The thread has closed its device by now, so the subsystem may go.
    if (s.wantAudio) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    it = retired_.erase(it);
  }
}

// The event comes last, since a handler may destroy the player; callers must return without
// touching it.
void VideoPlayer::Fail(const std::string& text) {
  failed_ = true;
  prepared_ = playing_ = false;
  error_ = text;
  Logf("[video] {}", text);
  EndSession();
  errorReceived(text);
}

// Before the first picture only the wish is stored, and Update starts playback when it announces
// the video. Without a session, as after Stop or a failure, a new one is opened from url_.
void VideoPlayer::Play() {
  wantPlay_ = true;
  if (!session_ && !url_.empty()) {
    failed_ = false;
    error_.clear();
    StartSession();
  }
  if (!prepared_ || !session_) return;
  if (ended_) {
    ended_ = false;
    Seek(0);
  }
  playing_ = true;
  session_->paused = false;
}

void VideoPlayer::Pause() {
  wantPlay_ = false;
  playing_ = false;
  if (session_) session_->paused = true;
}

void VideoPlayer::Stop() {
  EndSession();
  prepared_ = announced_ = wantPlay_ = playing_ = ended_ = false;
  clock_.Reset(0);
  frame_ = 0;
  framePts_ = -1;
  pendingSeek_ = -1;
}

// Negative and non-finite times become 0, and a known length is the upper limit. The clock jumps
// at once; the decoder follows when it sees the request.
void VideoPlayer::Seek(double seconds) {
  if (!std::isfinite(seconds) || seconds < 0) seconds = 0;
  if (length_ > 0) seconds = std::min(seconds, length_);
  ended_ = false;
  clock_.Reset(seconds);
  if (!session_) {
    pendingSeek_ = seconds;
    return;
  }
  ++generation_;
  // The first picture after the seek is shown even while paused and whatever its time.
  showNextFrame_ = true;
  framePts_ = -1;
  session_->acv.notify_all();
  std::lock_guard lock(session_->mu);
  for (auto& f : session_->frames) session_->pool.push_back(std::move(f.rgba));
  session_->frames.clear();
  session_->seekPending = true;
  session_->seekTo = seconds;
  session_->seekGeneration = generation_;
  session_->cv.notify_all();
}

void VideoPlayer::SetMuted(bool muted) {
  muted_ = muted;
  if (session_) session_->muted = muted;
}

bool VideoPlayer::HasAudioOutput() const { return session_ && session_->hasDevice; }

size_t VideoPlayer::QueuedFrames() const {
  if (!session_) return 0;
  std::lock_guard lock(session_->mu);
  return session_->frames.size();
}

double VideoPlayer::Time() const {
  double t = clock_.Position();
  if (length_ > 0) t = std::min(t, length_);
  return std::max(0.0, t);
}

void VideoPlayer::Upload(std::vector<uint8_t>& rgba) {
  if (texture_ != kNoTexture && !renderer_.UpdateTexture(texture_, rgba)) {
    Logf("[video] frame upload failed for {}", SafeMediaUrl(url_));
  }
}

bool VideoPlayer::ShowDueFrames() {
  Session& s = *session_;
  std::vector<uint8_t> show;
  double pts = -1;
  int64_t index = 0;
  bool eof = false, drained = false;
  {
    std::lock_guard lock(s.mu);
    while (!s.frames.empty() && s.frames.front().generation != generation_) {
      s.pool.push_back(std::move(s.frames.front().rgba));
      s.frames.pop_front();
    }
    const double position = clock_.Position() + 1e-6;
    while (!s.frames.empty() && (showNextFrame_ || s.frames.front().pts <= position)) {
      if (!show.empty()) s.pool.push_back(std::move(show));
      show = std::move(s.frames.front().rgba);
      pts = s.frames.front().pts;
      index = s.frames.front().index;
      s.frames.pop_front();
      if (showNextFrame_) {
        showNextFrame_ = false;
        break;
      }
    }
    eof = s.eof && s.eofGeneration == generation_;
    drained = s.frames.empty();
    s.cv.notify_all();
  }
  if (!show.empty()) {
    Upload(show);
    frame_ = index;
    framePts_ = pts;
    prepared_ = true;
    std::lock_guard lock(s.mu);
    s.pool.push_back(std::move(show));
  }
  if (!(playing_ && eof && drained)) return false;
  // Everything is shown: the end comes once the last frame has had its time.
  const double lastEnd = framePts_ < 0 ? 0 : framePts_ + 1 / std::max(1.0, fps_);
  // At 25 fps a last frame at 9.96 s ends at 10.00 s.
  if (clock_.Position() + 1e-6 < lastEnd) return false;
  if (looping_) {
    Seek(0);
  } else {
    ended_ = true;
    playing_ = false;
    s.paused = true;
  }
  return true;
}

void VideoPlayer::Update(double now) {
  ReapRetired(false);
  const double dt = lastNow_ < 0 ? 0 : std::max(0.0, now - lastNow_);
  lastNow_ = now;
  if (errorLater_) {
    errorLater_ = false;
    errorReceived(error_);
    return;
  }
  if (!session_) return;
  Session& s = *session_;

  std::string error;
  bool opened = false;
  int w = 0, h = 0;
  {
    std::lock_guard lock(s.mu);
    error = s.error;
    opened = s.opened;
    w = s.width;
    h = s.height;
    if (opened) {
      length_ = s.length;
      fps_ = s.fps;
      frameCount_ = s.frameCount;
    }
  }
  if (!error.empty()) {
    Fail(error);
    return;
  }
  if (!opened) return;
  if (w != width_ || h != height_ || texture_ == kNoTexture) {
    if (texture_ != kNoTexture) renderer_.ReleaseTexture(texture_);
    texture_ = kNoTexture;
    width_ = height_ = 0;
    std::vector<uint8_t> black(size_t(w) * h * 4, 0);
    // Zero bytes alone would be transparent; alpha 255 makes the start picture opaque black.
    for (size_t i = 3; i < black.size(); i += 4) black[i] = 255;
    TextureResult t = renderer_.CreateTexture(w, h, black);
    if (!t.ok()) {
      Fail(fmt::format("{}: no texture for its {}x{} pictures ({})", SafeMediaUrl(url_), w, h, t.error));
      return;
    }
    texture_ = t.id;
    width_ = w;
    height_ = h;
  }

  if (playing_) {
    bool starved = false;
    {
      std::lock_guard lock(s.mu);
      const bool eof = s.eof && s.eofGeneration == generation_;
      bool waiting = false;
      // Frames left from before a seek do not count. At the end of the input the clock must run
      // on, or the last frame would never finish.
      for (auto& f : s.frames) waiting = waiting || f.generation == generation_;
      starved = !waiting && !eof;
    }
    std::optional<double> heard;
    if (s.hasDevice && s.heardValid) heard = s.heard.load();
    clock_.Step(dt, heard, starved);
  }
  const bool reachedEnd = ShowDueFrames();

  bool justPrepared = false;
  // prepared_ turns true with the first picture; announced_ keeps the event from repeating until
  // Prepare or Stop.
  if (prepared_ && !announced_) {
    announced_ = justPrepared = true;
    if (wantPlay_) {
      playing_ = true;
      s.paused = false;
    }
  }
  // Handlers may stop, re-prepare or destroy the player.
  std::weak_ptr<bool> alive = alive_;
  if (justPrepared) prepareCompleted();
  // The first handler may have destroyed this object, so the local alive is read before any
  // member.
  if (reachedEnd && !alive.expired()) loopPointReached();
}

}  // namespace engine
