#pragma once
#include <functional>
#include <string>

#include "core/config.h"

namespace engine {
class Clock;
class EventSystem;
class FontLibrary;
class HttpClient;
class Renderer;
class Scene;
class Sounds;
class Window;
}  // namespace engine

namespace lumora {

// What the frame loop hands the scene. Everything here outlives the scene's nodes (a restart
// clears and rebuilds the nodes, the rest stays). Handlers the scene connects to `events`
// must be guarded by a component's Life(), since they outlive a restart otherwise.
struct AppContext {
  engine::Scene& scene;
  engine::Renderer& renderer;
  engine::EventSystem& events;
  engine::HttpClient& http;
  AppConfig& config;
  const engine::Clock& clock;        // the scene's (scaled by --time-scale)
  engine::Window* window = nullptr;  // null when drawing without a window
  engine::FontLibrary* fonts = nullptr;
  engine::Sounds* sounds = nullptr;
  std::string assetsDir;
  // Ends the frame loop after the current frame with this exit code.
  std::function<void(int exitCode)> quit;
  // Destroys every node after the current frame and calls BuildScene again (sign-out).
  std::function<void()> restart;
};

}  // namespace lumora
