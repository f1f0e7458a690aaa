/*
 * Loads short WAV sounds by name and plays them through SDL_mixer. The audio device is shared:
 * file-level state counts its users, the first one opens it and the last one closes it. Without a
 * device, loading fails and playing does nothing, so callers need no special case. Each loaded
 * sound remembers the channel it last played on, which is how it is stopped or queried later.
 */
#include "engine/render/sounds.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <filesystem>

#include "engine/core/log.h"

namespace engine {
namespace {

int g_deviceUsers = 0;
bool g_deviceOpen = false;
bool g_audioSubsystem = false;

}  // namespace

AudioDevice::AudioDevice() {
  // Later users take over the first one's result and don't try again. The count rises even on
  // failure, because the destructor lowers it every time.
  if (g_deviceUsers++ > 0) {
    available_ = g_deviceOpen;
    return;
  }
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    Logf("[sound] no audio ({}); sounds are off", SDL_GetError());
    return;
  }
  g_audioSubsystem = true;
  if (Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024) != 0) {
    Logf("[sound] no audio device ({}); sounds are off", Mix_GetError());
    // Undoes the step before, so the destructor finds nothing left to close.
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    g_audioSubsystem = false;
    return;
  }
  Mix_AllocateChannels(16);
  g_deviceOpen = available_ = true;
}

AudioDevice::~AudioDevice() {
  if (--g_deviceUsers > 0) return;
  if (g_deviceOpen) {
    // Order matters: stop the channels, close the mixer, then shut down the subsystem under it.
    Mix_HaltChannel(-1);
    Mix_CloseAudio();
    g_deviceOpen = false;
  }
  if (g_audioSubsystem) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    g_audioSubsystem = false;
  }
}

const std::vector<std::string>& Sounds::DefaultNames() {
  static const std::vector<std::string> names{"tap", "tick", "wheel", "coins"};
  return names;
}

Sounds::Sounds(std::string directory) : dir_(std::move(directory)) {}

Sounds::~Sounds() {
  for (auto& [name, e] : sounds_) {
    // SDL_mixer re-uses channels, so the remembered one may now carry another sound. Comparing
    // chunks avoids stopping that one.
    if (e.channel >= 0 && Mix_GetChunk(e.channel) == e.chunk) Mix_HaltChannel(e.channel);
    Mix_FreeChunk(e.chunk);
  }
}

size_t Sounds::LoadAll(const std::vector<std::string>& names) {
  size_t n = 0;
  for (const auto& name : names) n += Load(name) ? 1 : 0;
  return n;
}

bool Sounds::Load(const std::string& name) {
  if (!device_.Available()) return false;
  // A repeated name succeeds without reading the file again, and LoadAll counts it again.
  if (Has(name)) return true;
  // Names are ours, never user input, but keep them to plain file names all the same.
  if (name.empty() || name.find_first_of("/\\") != std::string::npos ||
      name.find("..") != std::string::npos) {
    Logf("[sound] refused sound name '{}'", name);
    return false;
  }
  const std::string path = (std::filesystem::path(dir_) / (name + ".wav")).string();
  Mix_Chunk* chunk = Mix_LoadWAV(path.c_str());
  if (!chunk) {
    Logf("[sound] cannot load {}: {}", path, Mix_GetError());
    return false;
  }
  // Channel -1 means not played yet.
  sounds_[name] = Entry{chunk, -1};
  return true;
}

bool Sounds::Has(std::string_view name) const { return sounds_.find(name) != sounds_.end(); }

void Sounds::Play(std::string_view name) {
  if (muted_ || !device_.Available()) return;
  auto it = sounds_.find(name);
  if (it == sounds_.end()) return;
  const int ch = Mix_PlayChannel(-1, it->second.chunk, 0);
  // With every channel busy Mix_PlayChannel gives -1; the sound is dropped and the older channel
  // stays remembered.
  if (ch >= 0) it->second.channel = ch;
}

bool Sounds::IsPlaying(std::string_view name) const {
  auto it = sounds_.find(name);
  if (it == sounds_.end() || it->second.channel < 0 || !device_.Available()) return false;
  const int ch = it->second.channel;
  return Mix_Playing(ch) != 0 && Mix_GetChunk(ch) == it->second.chunk;
}

void Sounds::StopAll() {
  for (auto& [name, e] : sounds_)
    if (e.channel >= 0 && Mix_GetChunk(e.channel) == e.chunk) Mix_HaltChannel(e.channel);
}

void Sounds::SetMuted(bool muted) {
  muted_ = muted;
  // Unmuting doesn't resume what was stopped here.
  if (muted) StopAll();
}

}  // namespace engine
