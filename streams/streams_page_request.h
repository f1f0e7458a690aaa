#pragma once
#include <functional>
#include <string>
#include <vector>

#include "core/base_request.h"
#include "engine/core/event.h"

namespace engine {
class Label;
class Node;
}  // namespace engine

namespace lumora {

class ImageLoader;

// One stream on the streams page.
class StreamTileController : public engine::Component {
 public:
  engine::Label* Date = nullptr;
  ImageLoader* Image = nullptr;
  // The picture URL for an upcoming stream ("0"), else the id.
  engine::Event<std::string> OnOpenStream;

  void SetData(const std::string& id, const std::string& date, const std::string& image,
               const std::string& state);
  void Click();

  const std::string& Id() const { return id_; }
  const std::string& State() const { return state_; }
  // Unix seconds as text -> Moscow time, short date and time ("24.12.2026 18:05"); "" when not a number.
  static std::string FormatStart(const std::string& unixSeconds);

 private:
  std::string id_, image_, state_;
};

// The streams page: live now, upcoming and archived streams.
class StreamsPageRequest : public BaseRequest {
 public:
  enum class Section { Live, Upcoming, Archive };

  std::string Id;  // the first live stream
  std::vector<StreamTileController*> addedStreams;
  bool firstOnlineAdded = false, secondOnlineAdded = false, upcomingStreamAdded = false,
       archiveStreamAdded = false;

  // Set by the scene.
  std::function<StreamTileController&(Section section)> tileTemplate;
  engine::Node* playButton = nullptr;
  engine::Label* currentStreamLabel = nullptr;
  engine::Node* liveList = nullptr;
  engine::Node* upcomingList = nullptr;
  engine::Node* archiveList = nullptr;
  engine::Node* emptyNotice = nullptr;  // shown when the reply holds no stream at all

  engine::Event<bool> OnOnlineSctream, OnUpcomingStreams;
  engine::Event<std::string> OnOpenLiveStream;

  void Init();
  void Respond(const Json& reply);
  void OnOpenUpcomingStreamAction(const std::string& image);
  void OnOpenOnlineStreamAction(const std::string& id);
  void onOpenStream() { OnOpenOnlineStreamAction(Id); }
  void OnOpenArchiveStreamAction(const std::string& id);

 protected:
  void OnEnable() override;

 private:
  void ClearTiles();
  void OpenArchive(const Json& reply);
};

}  // namespace lumora
