#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/math.h"
#include "engine/render/renderer.h"

namespace engine {
class Button;
class Graphic;
class Node;
class ScrollRect;
class Sounds;
class TextTarget;
}  // namespace engine

namespace lumora {

// One sound effect in the scene, known by its object's name.
class SoundSource : public engine::Component {
 public:
  SoundSource() = default;
  SoundSource(engine::Sounds* soundsIn, std::string clipIn) : sounds(soundsIn), clip(std::move(clipIn)) {}
  engine::Sounds* sounds = nullptr;  // not owned
  std::string clip;                  // the effect's name in sounds; the object's name when empty
  void Play();
  int PlayCount() const { return plays_; }

 private:
  int plays_ = 0;
};

// Plays effects by name ("tap", "tick", "wheel", "coins").
class SoundsController : public engine::Component {
 public:
  std::map<std::string, SoundSource*, std::less<>> Chache;
  // Process-wide; does nothing before a controller exists or for a name no source bears.
  static void PlaySound(std::string_view name);
  void Play(std::string_view name);
  // Collects the sources of the scene again (the scene added some).
  void Collect();

 protected:
  void Awake() override;
  void OnDestroy() override;

 private:
  static inline SoundsController* instance_ = nullptr;
};

// Swaps a label's text for another when it equals one of the pairs (letter case ignored).
class TextReplacer : public engine::Component {
 public:
  std::vector<std::pair<std::string, std::string>> pairs;  // (from, to)
  engine::TextTarget* label = nullptr;
  void Replace();

 protected:
  void Start() override { Replace(); }
};

// Plays "tap" when its button is clicked.
class ButtonFeedbackUI : public engine::Component {
 public:
  engine::Button* button = nullptr;  // the one on the same node when not set
  bool needSoundFeedback = true;
  bool needTaptikFeedback = true;  // no effect

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  engine::ScopedConnection click_;
};

// Stops drawing its labels and pictures while its object is off the screen.
class ScreenOutDisabler : public engine::Component {
 public:
  std::vector<engine::Graphic*> targets;
  float halfHeight = 0;  // the UI camera's, canvas px; the canvas's half when 0
  float margin = 200;    // two camera units beyond the edge
  bool TargetsShown() const { return shown_; }

 protected:
  void Awake() override;
  void Update() override;

 private:
  bool shown_ = true;
};

class ScrollReset : public engine::Component {
 public:
  engine::Node* content = nullptr;
  void Reset();
};

class ScrollSpeedModifire : public engine::Component {
 public:
  engine::ScrollRect* scroll = nullptr;
  int axis = 0;  // 0: Y, 1: X
  float minVelocityForSpeedup = 1000;
  float increaseValue = 2;
  void SpeedUp();
};

// Follows its target's place on the canvas every frame.
class SnapToUI : public engine::Component {
 public:
  engine::Node* target = nullptr;

 protected:
  void Update() override;
};

class DelayedSceneEvent : public engine::Component {
 public:
  double delay = 0;
  bool doOnStart = false;
  engine::Event<> OnEvent;
  void StartDelay();
  void DoEvent() { StartDelay(); }

 protected:
  void Start() override;
};

// Loads the app's second scene 10 seconds after it starts.
class TempDelayedStart : public engine::Component {
 public:
  double delay = 10;
  std::function<void()> loadSecondScene;

 protected:
  void Start() override;
};

class OpenLinkButton : public engine::Component {
 public:
  std::vector<std::string> urlList;
  void OpenPrivacy() { Open(0); }
  void OpenAgreement() { Open(1); }

 private:
  void Open(size_t index);
};

// Shows a picture chosen at random from its list when created.
class RandomSprite : public engine::Component {
 public:
  struct Sprite {
    engine::TextureId texture = engine::kNoTexture;
    engine::Vec2 size;
  };
  std::vector<Sprite> sprites;
  uint32_t seed = 0;  // 0: from the system's entropy
  int ChosenIndex() const { return chosen_; }

 protected:
  void Awake() override;

 private:
  int chosen_ = -1;
};

// The closing page of sign-up: opens the play that waited for the sign-up, else the main page.
class Welcome2 : public engine::Component {
 public:
  engine::Event<std::string> OnOpenPlay;
  std::function<std::string()> waitingForOpenPlayID;  // the play page's; "" when none waits
  void CheckPlayAndClose();
};

}  // namespace lumora
