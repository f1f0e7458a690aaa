/*
 * Fills the streams page from the server and opens what the user picks. Init asks for the list,
 * and the reply handler set in OnEnable sorts answers by operation code: a list goes to Respond,
 * which rebuilds the tiles and shows or hides the sections, and an archive answer goes to
 * OpenArchive, which shows its video. A tile reports a click with one string, and the section it
 * was added to decides what that string means: a picture for an upcoming stream, an id otherwise.
 * Archived streams therefore take a second request, while live ones are passed on through
 * OnOpenLiveStream.
 */
#include "streams/streams_page_request.h"

#include <fmt/format.h>

#include "core/banner_controller.h"
#include "core/timestamp.h"
#include "engine/core/log.h"
#include "engine/core/node.h"
#include "engine/ui/label.h"
#include "media/image_loader.h"
#include "media/media_popup.h"

namespace lumora {

// Text that is not a number gives an empty string, so a missing start time leaves the date blank.
// Day, month and minute are padded but the hour is not: 9 hours 5 minutes reads "9:05".
std::string StreamTileController::FormatStart(const std::string& unixSeconds) {
  auto seconds = ParseInt64(unixSeconds);
  if (!seconds) return {};
  const DateTime msk = Timestamp::ConvertFromUnixTimestampToMskTime(static_cast<double>(*seconds));
  return fmt::format("{:02}.{:02}.{:04} {}:{:02}", msk.Day(), msk.Month(), msk.Year(), msk.Hour(),
                     msk.Minute());
}

void StreamTileController::SetData(const std::string& id, const std::string& date, const std::string& image,
                                   const std::string& state) {
  id_ = id;
  GetNode().SetName("Stream" + id);
  image_ = image;
  state_ = state;
  if (Date) Date->SetText(FormatStart(date));
  if (Image) Image->LoadImage(image);
}

void StreamTileController::Click() { OnOpenStream(state_ == "0" ? image_ : id_); }

void StreamsPageRequest::OnEnable() {
  OnServerRespond = [this](const ServerRespond& r) {
    // A reply without data is read as an empty object, so it ends up as an empty list or as an
    // archive without a video.
    const Json& reply = r.data ? *r.data : Json::object();
    if (r.opCode == OpCode::get_live_streams) {
      engine::Log("respond " + Dump(reply));
      Respond(reply);
    } else if (r.opCode == OpCode::get_archive_stream) {
      OpenArchive(reply);
    }
  };
}

void StreamsPageRequest::Init() {
  SetRequestTypeAndResetData(RequestType::GET, OpCode::get_live_streams);
  MakeRequest();
}

void StreamsPageRequest::ClearTiles() {
  for (auto* tile : addedStreams) {
    tile->GetNode().SetActive(false);
    tile->GetNode().Destroy();
  }
  addedStreams.clear();
}

void StreamsPageRequest::Respond(const Json& reply) {
  // Flags and tiles of the previous reply go first; otherwise a reload would add the same streams
  // a second time.
  firstOnlineAdded = secondOnlineAdded = upcomingStreamAdded = archiveStreamAdded = false;
  ClearTiles();
  bool live = false, upcoming = false;
  const Json* streams = Find(reply, "streams");
  if (streams && !streams->is_array()) engine::Log("[STREAM] \"streams\" is not a list");
  auto add = [this](Section section, const Json& entry, const std::string& state) {
    if (!tileTemplate) return;
    StreamTileController& tile = tileTemplate(section);
    tile.SetData(TextFormAt(entry, "id").value_or(""), TextFormAt(entry, "start_time").value_or(""),
                 AsTextAt(entry, "image").value_or(""), state);
    const Section s = section;
    tile.OnOpenStream.Listen(Guard([this, s](const std::string& value) {
      if (s == Section::Upcoming)
        OnOpenUpcomingStreamAction(value);
      else if (s == Section::Live)
        OnOpenOnlineStreamAction(value);
      else
        OnOpenArchiveStreamAction(value);
    }));
    addedStreams.push_back(&tile);
  };
  if (streams && streams->is_array()) {
    for (const Json& entry : *streams) {
      if (!entry.is_object()) continue;
      const std::string state = TextFormAt(entry, "state").value_or("");
      if (state == "0") {
        upcomingStreamAdded = true;
        add(Section::Upcoming, entry, "0");
        upcoming = true;
      } else if (state == "1") {
        // Only a second live stream sets secondOnlineAdded. With one live stream its tile is still
        // created, but the live list stays hidden and the play button and label stand for it; with
        // two, the list shows both tiles.
        if (live) {
          secondOnlineAdded = true;
        } else {
          firstOnlineAdded = true;
          Id = TextFormAt(entry, "id").value_or("");
          if (currentStreamLabel)
            currentStreamLabel->SetText(
                "ЗДЕСЬ " + StreamTileController::FormatStart(TextFormAt(entry, "start_time").value_or("")));
        }
        add(Section::Live, entry, "1");
        live = true;
      } else if (state == "2") {
        archiveStreamAdded = true;
        // Passes "1" although the entry's state is "2": Click only tells "0" from the rest, so the
        // tile reports its id.
        add(Section::Archive, entry, "1");
      }
    }
  }
  if (playButton) playButton->SetActive(firstOnlineAdded);
  if (currentStreamLabel) currentStreamLabel->GetNode().SetActive(firstOnlineAdded);
  if (liveList) liveList->SetActive(secondOnlineAdded);
  if (upcomingList) upcomingList->SetActive(upcomingStreamAdded);
  if (archiveList) archiveList->SetActive(archiveStreamAdded);
  if (emptyNotice) emptyNotice->SetActive(!live && !upcoming && !archiveStreamAdded);
  OnOnlineSctream(live);
  OnUpcomingStreams(upcoming);
  GetNode().MarkLayoutDirty();
}

void StreamsPageRequest::OnOpenUpcomingStreamAction(const std::string& image) {
  BannerController::ShowBanner(image, "Похоже стрим еще не начался...", "", "");
}

void StreamsPageRequest::OnOpenOnlineStreamAction(const std::string& id) { OnOpenLiveStream(id); }

void StreamsPageRequest::OnOpenArchiveStreamAction(const std::string& id) {
  SetRequestTypeAndResetData(RequestType::GET, OpCode::get_archive_stream);
  AddData("id", id);
  MakeRequest();
}

void StreamsPageRequest::OpenArchive(const Json& reply) {
  auto video = AsTextAt(reply, "video_file");
  if (!video || video->empty()) {
    engine::Log("[STREAM] archived stream without video_file");
    return;
  }
  MediaPopup::Show(MediaPopupData({*video}, {""}, 0, nullptr, 0, "", "link", nullptr, true));
}

}  // namespace lumora
