/*
 * Runs the page of one live stream, from the request to the running video and comment feed. Init
 * asks the server for the stream; the reply goes to InitContent, which connects the socket, starts
 * the video and fires OnActiveStreams. Comments collect in pending_ and move to the lines as a
 * batch, either when the socket has dispatched its messages or in Update. After a burst taller
 * than the feed, lines out of view keep an estimated height until a quieter frame measures them.
 * OnEnable hooks up the socket and popup; OnDisable undoes that, stops the video and empties the
 * feed.
 */
#include "streams/stream_page_request.h"

#include <SDL.h>

#include <algorithm>

#include "engine/core/log.h"
#include "engine/core/node.h"
#include "engine/ui/widgets.h"
#include "engine/video/video_player.h"
#include "media/image_loader.h"
#include "media/video_loader.h"
#include "streams/websockets_server.h"

namespace lumora {

// ---- StreamVideoPlayer

bool StreamVideoPlayer::IsVideoPlaying() const { return loader && loader->IsVideoPrepared(); }

void StreamVideoPlayer::StopVideo() {
  if (loader) loader->TryStopVideo();
}

void StreamVideoPlayer::PlayVideo() {
  if (loader) loader->TryPlayVideo();
}

// The path is kept even without a loader, so VideoPath() still answers with it.
void StreamVideoPlayer::SetVideoPath(const std::string& path) {
  path_ = path;
  if (!loader) return;
  loader->LoadImage(path, true, false, false, false);
  loader->TryPlayVideo();
}

// Looping is checked here rather than once in SetVideoPath, so a video object that turns up later
// still gets it.
void StreamVideoPlayer::Update() {
  if (loader && loader->Video && loader->Video->Video && !loader->Video->Video->IsLooping())
    loader->Video->Video->SetLooping(true);
}

// ---- StreamCommentLine

void StreamCommentLine::Init(const std::string& text, const std::string& autorName, const std::string& id) {
  // Just the single space stands for a nameless author; an empty name is shown as it is.
  const std::string author = autorName == " " ? "Гость" : autorName;
  // U+200C keeps the comment's first letter from joining the line break's shaping run.
  const std::string shown = author + " (id:" + id + ")\n\u200c" + text;
  std::vector<engine::Label*> labels;
  GetNode().GetComponentsInChildren(labels, true);
  for (auto* label : labels) label->SetText(shown);
}

// Minimum and preferred height are both pinned, so the line holds its place while its text is
// hidden. Without a text or a LayoutElement the line is left unchanged.
void StreamCommentLine::Defer(float height) {
  auto* size = GetNode().GetComponent<engine::LayoutElement>();
  if (!Text || !size) return;
  deferred_ = true;
  Text->GetNode().SetActive(false);
  size->SetMinHeight(height);
  size->SetPreferredHeight(height);
}

// ShowPending calls this before it reuses a line: the oldest one may still be deferred and would
// otherwise show its new comment at the old height with the text hidden. The -1 takes back the
// heights Defer set.
void StreamCommentLine::Undefer() {
  if (!deferred_) return;
  deferred_ = false;
  if (Text) Text->GetNode().SetActive(true);
  if (auto* size = GetNode().GetComponent<engine::LayoutElement>()) {
    size->SetMinHeight(-1);
    size->SetPreferredHeight(-1);
  }
}

float StreamCommentLine::MeasuredHeight(float textWidth) {
  float padding = 0;
  if (auto* column = GetNode().GetComponent<engine::VerticalLayoutGroup>())
    padding = column->GetPadding().top + column->GetPadding().bottom;
  return (Text ? Text->PreferredHeight(textWidth) : 0) + padding;
}

// With a screen 1200 high, half is 600: a line centred at 650 is 50 below the centre and gets 6 *
// 50 / 600 = 0.5, one at 700 or lower is opaque, one at 600 or higher is invisible. A screen
// without height gives 1 and avoids the division by zero.
float StreamCommentLine::FadeOpacity(float lineCentreY, float screenHeight) {
  const float half = screenHeight / 2;
  if (half <= 0) return 1;
  const float above = half - lineCentreY;  // the canvas runs downwards
  return std::clamp(-6 * above / half, 0.0f, 1.0f);
}

void StreamCommentLine::Update() {
  const engine::Rect r = engine::WorldRect(GetNode());
  if (r.w > kMaxWidth) {
    if (auto* size = GetNode().GetComponent<engine::LayoutElement>()) size->SetPreferredWidth(kMaxWidth);
  }
  GetNode().SetOpacity(FadeOpacity(r.y + r.h / 2, engine::UiCanvasSize().y));
}

// ---- StreamCommentPopupController

void StreamCommentPopupController::Show() {
  GetNode().SetActive(true);
  if (SendBtn) SendBtn->SetInteractable(true);
  OnShow();
}

void StreamCommentPopupController::Send() {
  const std::string text = Input ? Input->GetText() : std::string();
  // An empty text returns before OnHide, so the sheet stays open for the user to go on typing.
  if (text.empty()) {
    engine::Log("[STREAM] empty comment not sent");
    return;
  }
  if (onSend) onSend(text);
  if (Input) Input->SetText("");
  OnHide();
}

void StreamCommentPopupController::CancelMessage() {
  if (Input) Input->SetText("");
  OnHide();
}

void StreamCommentPopupController::HideAnimatorEvent() { GetNode().SetActive(false); }

// ---- StreamPageRequest

void StreamPageRequest::OnEnable() {
  OnServerRespond = [this](const ServerRespond& r) {
    if (r.opCode != OpCode::get_live_stream) return;
    // A reply without data is treated as an empty object, and InitContent then works with its
    // fallbacks.
    const Json& reply = r.data ? *r.data : Json::object();
    engine::Log("respond " + Dump(reply));
    InitContent(reply);
  };
  if (commentPopup) commentPopup->onSend = Guard([this](const std::string& text) { OnSend(text); });
  if (socket) {
    socket->getCommentData = Guard([this](const Json& message) { OnGetComment(message); });
    socket->onlineData = Guard([this](const std::string& count) { OnGetOnline(count); });
    socket->onDispatched = Guard([this] { ShowPendingComments(); });
  }
}

// The connection is closed before its callbacks are cleared, and the feed is emptied after that,
// so nothing from the old stream is left in pending_ when the page opens again.
void StreamPageRequest::OnDisable() {
  if (socket) {
    socket->CloseConnection();
    socket->getCommentData = nullptr;
    socket->onlineData = nullptr;
    socket->onDispatched = nullptr;
  }
  if (player) player->StopVideo();
  ClearComments();
  if (commentPopup) {
    commentPopup->onSend = nullptr;
    commentPopup->HideAnimatorEvent();
  }
  BaseRequest::OnDisable();
}

void StreamPageRequest::Init(const std::string& id) {
  if (id.empty()) return;
  ResetData();
  Id = id;
  SetRequestTypeAndResetData(RequestType::GET, OpCode::get_live_stream);
  AddData("id", Id);
  MakeRequest();
  ReplaceSpinner();
}

void StreamPageRequest::InitContent(const Json& reply) {
  // A missing field becomes an empty string, so the socket and the player are still called without
  // it. A missing streamer image leaves the picture as it was.
  auto text = [&reply](const char* key) { return TextFormAt(reply, key).value_or(""); };
  if (socket) socket->Connect(text("wss_comments"), text("token"), text("stream_id"), text("user_id"));
  if (streamerName) streamerName->SetText(AsTextAt(reply, "streamer_name").value_or("Имя"));
  if (auto image = AsTextAt(reply, "streamer_image"); image && streamerImage)
    streamerImage->LoadImage(*image);
  const std::string video = text("video_stream");
  engine::Log("[STREAM] play " + video);
  if (player) player->SetVideoPath(video);
  if (statusMarker) statusMarker->SetActive(true);
  if (viewersCount) viewersCount->SetText("0");
  OnStreamActive();
}

void StreamPageRequest::OnGetComment(const Json& message) {
  pending_.push_back({TextFormAt(message, "comment").value_or(""),
                      TextFormAt(message, "user_fio").value_or(""),
                      TextFormAt(message, "user_id").value_or("")});
  // Of 100 comments arriving together with maxLines at 30, numbers 71 to 100 remain.
  if (pending_.size() > maxLines) pending_.pop_front();
}

void StreamPageRequest::ShowPendingComments() { ShowPending(kFloodRefresh); }

// A negative overflowShownAt_ means the last batch fitted and there is nothing to wait for. The
// 1e-6 absorbs rounding: two frames of 1/60 s may add up to slightly less than 1/30 s and should
// still count as the full hold.
void StreamPageRequest::ShowPending(double hold) {
  if (pending_.empty()) return;
  // After a burst that overflowed the window the next one waits: each frame would replace every
  // line in view, so a flood refreshes the feed at kFloodRefresh instead.
  if (overflowShownAt_ >= 0 && Time() - overflowShownAt_ < hold - 1e-6) return;
  shownSinceUpdate_ = true;
  for (const Comment& c : pending_) {
    // A full feed reuses its oldest line as the newest, so a busy stream builds no nodes.
    StreamCommentLine* line = nullptr;
    // allComments runs from oldest to newest, and the node order follows it through
    // SetAsLastSibling. The empty check protects front() when maxLines is 0.
    if (allComments.size() >= maxLines && !allComments.empty()) {
      line = allComments.front();
      allComments.erase(allComments.begin());
      line->GetNode().SetAsLastSibling();
    } else if (lineTemplate) {
      line = &lineTemplate();
    }
    if (!line) break;
    line->Undefer();
    line->Init(c.text, c.author, c.id);
    allComments.push_back(line);
  }
  // Must come before the clear, because the size of the batch tells DeferUnseen how many lines at
  // the end are new.
  overflowShownAt_ = DeferUnseen(pending_.size()) ? Time() : -1;
  pending_.clear();
  if (feedScroll) feedScroll->SetNormalizedPosition({0, 0});
}

bool StreamPageRequest::DeferUnseen(size_t fresh) {
  engine::Node* content = feedScroll ? feedScroll->Content() : nullptr;
  // A user dragging the feed may look at any line.
  if (!content || allComments.empty() || feedScroll->IsDragging()) return false;
  const float view = engine::WorldRect(feedScroll->GetNode()).h;
  const auto* column = content->GetComponent<engine::VerticalLayoutGroup>();
  const auto* lineColumn = allComments.back()->GetNode().GetComponent<engine::VerticalLayoutGroup>();
  if (!column || !lineColumn) return false;
  // Lines span the feed (their text stretches), so the text's width follows from the feed's:
  // lines made this frame have not been placed yet.
  const float width = engine::WorldRect(*content).w - column->GetPadding().left - column->GetPadding().right -
                      lineColumn->GetPadding().left - lineColumn->GetPadding().right;
  if (view <= 0 || width <= 0) return false;
  // Without a line template fewer lines than comments may exist, and the index below would run
  // past the front.
  fresh = std::min(fresh, allComments.size());
  float filled = 0, last = 0;
  bool overflow = false;
  for (size_t k = 0; k < fresh; ++k) {
    StreamCommentLine* line = allComments[allComments.size() - 1 - k];
    if (filled > view) {
      line->Defer(last);
      overflow = true;
      continue;
    }
    last = line->MeasuredHeight(width);
    filled += last + column->Spacing();
  }
  return overflow;
}

void StreamPageRequest::MeasureDeferred() {
  bool any = false;
  for (auto* line : allComments) any = any || line->Deferred();
  if (!any) return;
  // All at once: measured a few at a time, the lines above the view would keep moving it.
  const bool atEnd = feedScroll && feedScroll->VerticalNormalizedPosition() <= 0.001f;
  for (auto* line : allComments) line->Undefer();
  if (atEnd) feedScroll->SetNormalizedPosition({0, 0});
}

void StreamPageRequest::OnGetOnline(const std::string& count) {
  if (viewersCount) viewersCount->SetText(count);
}

void StreamPageRequest::OnSend(const std::string& text) {
  if (socket) socket->SendText(text);
}

void StreamPageRequest::Refresh() {
  if (player) player->StopVideo();
  ReplaceSpinner();
  Invoke(
      [this] {
        // The page may have been closed during the second of waiting, and the video must not start
        // behind it.
        if (GetNode().ActiveInHierarchy() && player) player->PlayVideo();
      },
      1.0);
}

// Turning battery saving off keeps the screen awake. SDL holds this as one switch for the whole
// process, not as a count, so a single enable undoes several disables.
void StreamPageRequest::TurnOffSaveBattary() { SDL_DisableScreenSaver(); }
void StreamPageRequest::TurnOnSaveBattary() { SDL_EnableScreenSaver(); }

void StreamPageRequest::OnNoStream() {
  DestroySpinner();
  OnNoActiveStreams();
}

void StreamPageRequest::OnStreamActive() { OnActiveStreams(); }

void StreamPageRequest::Update() {
  if (loader && player && player->IsVideoPlaying()) DestroySpinner();
  // Comments given to OnGetComment by hand rather than through the socket, and what a flood left
  // waiting once it stopped (later than the socket's own refresh, which comes after this).
  ShowPending(2 * kFloodRefresh);
  // A frame without comments, or a drag of the feed, measures the lines a burst left waiting.
  if ((!shownSinceUpdate_ && pending_.empty()) || (feedScroll && feedScroll->IsDragging())) MeasureDeferred();
  // Cleared last, so comments shown between this Update and the next still hold off the measuring.
  // Otherwise a flood's lines would be measured right after they were deferred.
  shownSinceUpdate_ = false;
}

void StreamPageRequest::ReplaceSpinner() {
  // Init and Refresh can follow each other before the video plays; removing the old spinner first
  // keeps it to one at a time.
  DestroySpinner();
  if (spinnerTemplate && videoArea) loader = &spinnerTemplate(*videoArea);
}

void StreamPageRequest::DestroySpinner() {
  if (!loader) return;
  loader->SetActive(false);
  loader->Destroy();
  loader = nullptr;
}

void StreamPageRequest::ClearComments() {
  for (auto* line : allComments) {
    line->GetNode().SetActive(false);
    line->GetNode().Destroy();
  }
  allComments.clear();
  pending_.clear();
  // Lets the next stream's first comments appear without waiting out this one's flood.
  overflowShownAt_ = -1;
}

}  // namespace lumora
