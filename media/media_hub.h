#pragma once
#include <functional>
#include <map>
#include <string>

#include "engine/core/math.h"
#include "engine/render/renderer.h"

namespace engine {
class HttpClient;
class Node;
}  // namespace engine

namespace lumora {

class VideoLoader;

// A picture a widget can show: a texture and its pixel size.
struct Picture {
  engine::TextureId texture = engine::kNoTexture;
  engine::Vec2 size{};
  bool Empty() const { return texture == engine::kNoTexture; }
  bool operator==(const Picture& o) const { return texture == o.texture; }
};

// What the loaders take from the hub: services and the authored templates. The scene fills it
// (app/scene_media.cpp); tests fill it with their own. Process-wide, main thread only.
// The name that shows the app's own coins picture wherever a picture URL goes (the reward popups).
inline constexpr const char* kCoinsPopupImage = "app-picture:coins";

struct MediaHub {
  engine::Renderer* renderer = nullptr;
  engine::HttpClient* http = nullptr;

  // The default picture (shown for an empty URL). Owned by the scene, never freed by loaders.
  Picture DefImage;
  // Pictures the app draws itself, by name (kCoinsPopupImage): shown without a download.
  std::map<std::string, Picture, std::less<>> builtIn;
  // The spinner shown while a picture downloads or a video starts: builds it under parent.
  std::function<engine::Node&(engine::Node& parent)> ImageLoaderTemplate;
  // The silent and the sound-capable video views: build a node with a VideoLoader under parent.
  std::function<VideoLoader&(engine::Node& parent)> VideoLoaderTemplate;
  std::function<VideoLoader&(engine::Node& parent)> VideoLoaderAudioTemplate;
  // The render surface each video view copies: the largest side a video is decoded at.
  int VideoTextureToCopy = 1280;

  // Phones with little memory: every download is halved in each dimension before use.
  bool halveDownloads = false;
  // Pictures whose longer side is larger are scaled down on decode.
  int maxPictureSide = 2048;

  static MediaHub& Get();
};

}  // namespace lumora
