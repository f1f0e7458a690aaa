#pragma once
#include <map>
#include <string>
#include <string_view>
#include <vector>

struct Mix_Chunk;

namespace engine {

// Opens the shared mixer device on first use and closes it with the last holder. Without an
// audio device (headless machines, CI) Available() is false and everything stays silent.
class AudioDevice {
 public:
  AudioDevice();
  ~AudioDevice();
  AudioDevice(const AudioDevice&) = delete;
  AudioDevice& operator=(const AudioDevice&) = delete;
  bool Available() const { return available_; }

 private:
  bool available_ = false;
};

// Short effects by name, loaded from "<directory>/<name>.wav".
class Sounds {
 public:
  static const std::vector<std::string>& DefaultNames();  // tap, tick, wheel, coins

  explicit Sounds(std::string directory);
  ~Sounds();
  Sounds(const Sounds&) = delete;
  Sounds& operator=(const Sounds&) = delete;

  // Loads the given names (by default the standard four); returns how many loaded.
  size_t LoadAll(const std::vector<std::string>& names = DefaultNames());
  bool Load(const std::string& name);
  bool Has(std::string_view name) const;

  // Unknown names, mute and a missing device make this do nothing.
  void Play(std::string_view name);
  bool IsPlaying(std::string_view name) const;
  void StopAll();

  void SetMuted(bool muted);
  bool Muted() const { return muted_; }
  bool AudioAvailable() const { return device_.Available(); }

 private:
  struct Entry {
    Mix_Chunk* chunk = nullptr;
    int channel = -1;  // last channel it played on
  };
  AudioDevice device_;
  std::string dir_;
  std::map<std::string, Entry, std::less<>> sounds_;
  bool muted_ = false;
};

}  // namespace engine
