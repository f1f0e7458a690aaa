// The streams list and the stream page over a fake transport and fake sockets.
#include <gtest/gtest.h>

#include "core/redact.h"
#include "engine/core/log.h"
#include "engine/core/node.h"
#include "engine/ui/widgets.h"
#include "streams/stream_page_request.h"
#include "streams/streams_page_request.h"
#include "tests/streams/streams_fixture.h"

namespace lumora::test {
namespace {

Json Entry(const std::string& id, const std::string& state, const std::string& start = "1700000000") {
  return Json{{"id", id}, {"state", state}, {"start_time", start}, {"image", "http://m/p" + id + ".jpg"}};
}
// Starting from Json::array() keeps an empty input an empty list; a default Json would be null,
// and the "none" case would then test something else.
Json Streams(std::vector<Json> entries) {
  Json list = Json::array();
  for (auto& e : entries) list.push_back(std::move(e));
  return Json{{"streams", list}};
}

class StreamsPageTest : public StreamsFixture {
 protected:
  void SetUp() override {
    StreamsFixture::SetUp();
    page = &ui::BuildTitledPage(scene->Root(), PageBase::ScreenType::Streams, "Трансляции", theme);
    request = &BuildStreamsPage(*page, theme);
    page->GetNode().SetActive(true);
    request->OnOpenLiveStream.Listen([this](const std::string& id) { opened.push_back(id); });
    Frame();
  }
  // A path that finds no node reads as hidden. The check covers the whole hierarchy, so an active
  // node inside a hidden section is hidden too.
  bool Shown(const char* path) {
    engine::Node* n = page->GetNode().Find(std::string("Scroll/Content/") + path);
    return n && n->ActiveInHierarchy();
  }
  // Counts the active children that are not waiting to be destroyed, so tiles left from an earlier
  // reply do not add to the new one's count. The section need not be shown, but it must exist.
  size_t Tiles(const char* section) {
    engine::Node* n = page->GetNode().Find(std::string("Scroll/Content/") + section + "/Tiles");
    size_t count = 0;
    for (auto& c : n->Children()) count += c->ActiveSelf() && !c->IsDestroyPending();
    return count;
  }

  PageWithSubPages* page = nullptr;
  StreamsPageRequest* request = nullptr;
  std::vector<std::string> opened;
};

TEST_F(StreamsPageTest, OpeningSendsTheListRequestByGetWithNoData) {
  request->Init();
  size_t i = Only();
  EXPECT_EQ(Wire(i), OpCodeIndex(OpCode::get_live_streams));
  EXPECT_TRUE(IsGet(i));
  EXPECT_TRUE(DataOf(i).empty());
}

TEST_F(StreamsPageTest, SectionsFollowTheReply) {
  struct Case {
    const char* name;
    Json reply;
    bool play, liveList, upcoming, archive, empty;
    size_t liveTiles;
  };
  // With one live stream the play button stands for it: its tile is built, hence liveTiles 1,
  // while the Live section stays hidden until there are two. In "bad entries" a number, a string,
  // an object without fields and the state "7" are all passed over, which leaves the page as empty
  // as a reply with no streams.
  const Case cases[] = {
      {"one live", Streams({Entry("1", "1")}), true, false, false, false, false, 1},
      {"two live", Streams({Entry("1", "1"), Entry("2", "1")}), true, true, false, false, false, 2},
      {"all kinds", Streams({Entry("3", "0"), Entry("1", "1"), Entry("4", "2")}), true, false, true, true,
       false, 1},
      {"only archive", Streams({Entry("4", "2"), Entry("5", "2")}), false, false, false, true, false, 0},
      {"none", Streams({}), false, false, false, false, true, 0},
      {"malformed", Json{{"streams", "x"}}, false, false, false, false, true, 0},
      {"bad entries", Json{{"streams", Json::array({1, "x", Json::object(), Entry("9", "7")})}}, false, false,
       false, false, true, 0},
  };
  for (const auto& c : cases) {
    // Replies follow each other on one page: a later one hides what it does not list.
    request->Respond(c.reply);
    Frame();
    EXPECT_EQ(Shown("Current/PlayBtn"), c.play) << c.name;
    EXPECT_EQ(Shown("Current/CurrentStream"), c.play) << c.name;
    EXPECT_EQ(Shown("Live"), c.liveList) << c.name;
    EXPECT_EQ(Shown("Upcoming"), c.upcoming) << c.name;
    EXPECT_EQ(Shown("Archive"), c.archive) << c.name;
    EXPECT_EQ(Shown("Empty"), c.empty) << c.name;
    EXPECT_EQ(Tiles("Live"), c.liveTiles) << c.name;
  }
}

TEST_F(StreamsPageTest, ThePlayButtonOpensTheFirstLiveStreamAtItsMoscowTime) {
  // 2023-11-14 22:13:20 UTC is 15.11.2023 1:13 in Moscow.
  request->Respond(Streams({Entry("3", "0"), Entry("7", "1", "1700000000"), Entry("8", "1", "1800000000")}));
  Frame();
  // Stream 3 comes first in the reply but is upcoming, so the button takes 7, the first entry
  // whose state is live.
  EXPECT_EQ(request->Id, "7");
  EXPECT_EQ(request->currentStreamLabel->GetText(), "ЗДЕСЬ 15.11.2023 1:13");
  page->GetNode().Find("Scroll/Content/Current/PlayBtn")->GetComponent<engine::Button>()->onClick();
  page->GetNode().Find("Scroll/Content/Live/Tiles/Stream8")->GetComponent<engine::Button>()->onClick();
  // The button and the tile report through the same signal, so the ids stand in the order of the
  // two clicks.
  EXPECT_EQ(opened, (std::vector<std::string>{"7", "8"}));
}

// Moscow is three hours ahead of UTC, so second 0 shows as 3:00. Day and month are padded to two
// digits and the hour is not. A start that is not a number gives an empty text.
TEST_F(StreamsPageTest, TileDatesAreMoscowShortDateAndTime) {
  EXPECT_EQ(StreamTileController::FormatStart("0"), "01.01.1970 3:00");
  EXPECT_EQ(StreamTileController::FormatStart("1700000000"), "15.11.2023 1:13");
  EXPECT_EQ(StreamTileController::FormatStart("soon"), "");
}

TEST_F(StreamsPageTest, AnArchivedTileAsksForItsRecording) {
  request->Respond(Streams({Entry("4", "2")}));
  Frame();
  page->GetNode().Find("Scroll/Content/Archive/Tiles/Stream4")->GetComponent<engine::Button>()->onClick();
  // at(0) throws when no such request is pending, which fails the test here instead of reading
  // past the end of the list.
  size_t i = PendingOp(OpCodeIndex(OpCode::get_archive_stream)).at(0);
  EXPECT_TRUE(IsGet(i));
  EXPECT_EQ(DataOf(i), (std::vector<std::pair<std::string, std::string>>{{"id", "4"}}));
  // The capture has to exist before the reply is handed over, because the line it looks for is
  // logged while that reply is handled.
  engine::LogCapture log;
  Ok(i, "{}");  // no video_file: nothing opens
  EXPECT_TRUE(log.Contains("[STREAM] archived stream without video_file"));
}

TEST_F(StreamsPageTest, AnUpcomingTileTapPassesItsPicture) {
  request->Respond(Streams({Entry("3", "0")}));
  Frame();
  auto* tile =
      page->GetNode().Find("Scroll/Content/Upcoming/Tiles/Stream3")->GetComponent<StreamTileController>();
  std::string got;
  // The tile's own signal carries the picture's address, not the stream's id as the page's live
  // signal does.
  tile->OnOpenStream.Listen([&](const std::string& v) { got = v; });
  tile->Click();
  EXPECT_EQ(got, "http://m/p3.jpg");
}

class StreamPageTest : public StreamsFixture {
 protected:
  void SetUp() override {
    StreamsFixture::SetUp();
    page = &ui::BuildTitledPage(scene->Root(), PageBase::ScreenType::Stream, "Трансляция", theme);
    request = &BuildStreamPage(*page, theme);
    // The fake factory must be in place before the first reply arrives, since the reply is what
    // makes the client open a socket.
    UseFakeSockets(*request->socket);
    page->GetNode().SetActive(true);
    Frame();
  }
  // A complete reply; a test that needs a field to be absent erases it from its own copy.
  Json Details() {
    return Json{{"wss_comments", "ws://127.0.0.1:9/comments"},
                {"token", "s3cr3t-token"},
                {"stream_id", "1"},
                {"user_id", "42"},
                {"streamer_name", "Анна"},
                {"video_stream", "http://m/demo.mp4"}};
  }
  // Plays both halves of opening: Init queues the request and Ok answers it. On return the fake
  // socket has been made, but its onOpen has not been called, so no join has been sent yet; a test
  // that needs the join calls onOpen itself.
  void OpenStream(const Json& details) {
    request->Init("1");
    Ok(PendingOp(OpCodeIndex(OpCode::get_live_stream)).at(0), details.dump());
  }

  PageWithSubPages* page = nullptr;
  StreamPageRequest* request = nullptr;
};

TEST_F(StreamPageTest, InitSendsTheStreamRequestAndAnEmptyIdNothing) {
  request->Init("");
  EXPECT_TRUE(Pending().empty());
  request->Init("12");
  size_t i = PendingOp(OpCodeIndex(OpCode::get_live_stream)).at(0);
  EXPECT_EQ(DataOf(i), (std::vector<std::pair<std::string, std::string>>{{"id", "12"}}));
  EXPECT_NE(request->loader, nullptr);  // the spinner over the video
}

TEST_F(StreamPageTest, TheReplyConnectsShowsTheStreamerAndResetsTheViewers) {
  Json d = Details();
  // Without a name in the reply the label falls back to the placeholder checked below.
  d.erase("streamer_name");
  OpenStream(d);
  ASSERT_NE(socket, nullptr);
  EXPECT_EQ(request->socket->Url(), "ws://127.0.0.1:9/comments");
  EXPECT_EQ(request->streamerName->GetText(), "Имя");
  EXPECT_EQ(request->viewersCount->GetText(), "0");
  EXPECT_TRUE(request->statusMarker->ActiveSelf());
  EXPECT_EQ(request->player->VideoPath(), "http://m/demo.mp4");
  socket->handlers.onOpen();
  // The same stream asked for again while connected: no second socket, no second join.
  OpenStream(Details());
  EXPECT_EQ(socketsMade, 1);
  EXPECT_EQ(Sent().size(), 1u);
}

TEST_F(StreamPageTest, TheTokenNeverReachesTheLogInTheClear) {
  // The filter belongs to the log as a whole, not to this test. It is taken off again before the
  // first ASSERT, because a failing ASSERT returns at once and would leave the filter on for the
  // tests that follow.
  engine::SetLogFilter([](std::string_view line) { return RedactSecrets(line); });
  // No video: a player's thread logging into the capture would race with the reads below.
  Json d = Details();
  d.erase("video_stream");
  engine::LogCapture log;
  OpenStream(d);
  socket->handlers.onOpen();
  engine::SetLogFilter(nullptr);
  // These two lines are the ones that carry the token, in the join and in the reply. Requiring
  // them first keeps the loop below from passing merely because nothing was logged.
  ASSERT_TRUE(log.Contains("[WS] Client:{\"action\":\"init\""));
  ASSERT_TRUE(log.Contains("respond {\"wss_comments\""));
  for (const auto& line : log.Lines()) EXPECT_EQ(line.find("s3cr3t-token"), std::string::npos) << line;
  // The socket itself gets the real token.
  EXPECT_NE(Sent().at(0).find("s3cr3t-token"), std::string::npos);
}

TEST_F(StreamPageTest, CommentsAndCountsFromTheSocketReachTheFeed) {
  OpenStream(Details());
  socket->handlers.onOpen();
  // A name made only of blanks shows as the guest name. The next message has no user_id, which
  // leaves the place after "id:" empty. The comment's text starts after a zero-width non-joiner,
  // so the expected strings need it too.
  socket->handlers.onMessage(R"({"action":"new_message","comment":"Привет","user_fio":" ","user_id":"5"})");
  socket->handlers.onMessage(R"({"action":"new_message","comment":"Ещё","user_fio":"Иван"})");
  socket->handlers.onMessage(R"({"action":"online","count":17})");
  Frame();
  ASSERT_EQ(request->allComments.size(), 2u);
  EXPECT_EQ(request->allComments[0]->Text->GetText(), "Гость (id:5)\n\u200cПривет");
  EXPECT_EQ(request->allComments[1]->Text->GetText(), "Иван (id:)\n\u200cЕщё");
  EXPECT_EQ(request->viewersCount->GetText(), "17");
  // Writing goes out on the socket; the feed waits for the server to send it back.
  request->commentPopup->Show();
  request->commentPopup->Input->SetText("мой \"текст\"");
  request->commentPopup->Send();
  EXPECT_EQ(Sent().back(), R"({"action":"send_message","message":"мой \"текст\""})");
  EXPECT_EQ(request->commentPopup->Input->GetText(), "");
  EXPECT_FALSE(request->commentPopup->GetNode().ActiveSelf());
  EXPECT_EQ(request->allComments.size(), 2u);
  request->commentPopup->Send();  // empty: nothing
  // The two are the join from onOpen and the one comment; the empty send added nothing.
  EXPECT_EQ(Sent().size(), 2u);
}

TEST_F(StreamPageTest, ABusyFeedKeepsItsNewestLines) {
  OpenStream(Details());
  // Nothing is drawn between these calls, so all 1000 comments wait in the queue and one frame has
  // to cut them down to the window.
  for (int i = 0; i < 1000; ++i)
    socket->handlers.onMessage(R"({"action":"new_message","comment":")" + std::to_string(i) +
                               R"(","user_fio":"a"})");
  Frame();
  ASSERT_EQ(request->allComments.size(), request->maxLines);
  EXPECT_EQ(request->allComments.back()->Text->GetText(), "a (id:)\n\u200c999");
}

TEST_F(StreamPageTest, BurstsShowTheNewestCommentsInOrderOnTheSameLines) {
  OpenStream(Details());
  engine::Node* content = page->GetNode().Find("Body/Feed/Content");
  ASSERT_NE(content, nullptr);
  // Comments a frame brings; more than the feed keeps, fewer, and a frame with none.
  const int bursts[] = {3, 1000, 5, 0, 40};
  int sent = 0;
  for (int burst : bursts) {
    Frame();  // after a burst that overflowed the window, the feed stands for two frames
    for (int i = 0; i < burst; ++i, ++sent)
      socket->handlers.onMessage(R"({"action":"new_message","comment":")" + std::to_string(sent) +
                                 R"(","user_fio":"a"})");
    Frame();
    // The feed holds the last maxLines comments, so line i shows number sent - kept + i. The burst
    // test further down shows that 30 comments fill the window exactly: after the bursts of 3 and
    // 1000, sent is 1003, kept is 30 and the first line reads 973.
    const size_t kept = std::min<size_t>(sent, request->maxLines);
    ASSERT_EQ(request->allComments.size(), kept) << burst;
    // No line nodes beyond the kept ones, shown in the comments' order, the newest last.
    ASSERT_EQ(content->ChildCount(), kept) << burst;
    for (size_t i = 0; i < kept; ++i) {
      // Comparing node addresses ties the order on screen to the order in allComments. Lines are
      // reused, so a line given a new comment must also move to the end among its siblings.
      EXPECT_EQ(content->Child(i), &request->allComments[i]->GetNode()) << burst << " " << i;
      EXPECT_EQ(request->allComments[i]->Text->GetText(), "a (id:)\n\u200c" + std::to_string(sent - kept + i))
          << burst << " " << i;
    }
    // Scrolled to the end in the same frame: the newest comment is inside the feed's window.
    const engine::Rect feed = engine::WorldRect(*content->Parent());
    const engine::Rect newest = engine::WorldRect(request->allComments.back()->GetNode());
    // y grows downwards. The half unit on both sides absorbs rounding in the layout.
    EXPECT_GE(newest.y, feed.y - 0.5f) << burst;
    EXPECT_LE(newest.y + newest.h, feed.y + feed.h + 0.5f) << burst;
  }
}

TEST_F(StreamPageTest, AFloodRefreshesTheFeedEveryOtherFrameAndASlowStreamEveryFrame) {
  OpenStream(Details());
  int sent = 0;
  // The count runs on across calls, so each comment's text is its own number and the newest is
  // always sent - 1.
  auto send = [&](int count) {
    for (int i = 0; i < count; ++i, ++sent)
      socket->handlers.onMessage(R"({"action":"new_message","comment":")" + std::to_string(sent) +
                                 R"(","user_fio":"a"})");
  };
  auto newest = [&] { return request->allComments.back()->Text->GetText(); };
  // A comment a frame: each shows in its own frame.
  for (int frame = 0; frame < 4; ++frame) {
    send(1);
    Frame();
    EXPECT_EQ(newest(), "a (id:)\n\u200c" + std::to_string(sent - 1)) << frame;
  }
  // Forty a frame overflow the window: the feed changes every other frame, with the newest then.
  std::string shown = newest();
  for (int frame = 0; frame < 6; ++frame) {
    send(40);
    Frame();
    // The slow part leaves sent at 4. Frame 0 brings it to 44 and shows 14 to 43; frame 1 brings
    // it to 84 but the feed still ends at 43; frame 2 brings it to 124 and the feed jumps to 123.
    const bool refresh = frame % 2 == 0;
    if (refresh) {
      EXPECT_EQ(newest(), "a (id:)\n\u200c" + std::to_string(sent - 1)) << frame;
      EXPECT_EQ(request->allComments.front()->Text->GetText(),
                "a (id:)\n\u200c" + std::to_string(sent - request->maxLines))
          << frame;
    } else {
      EXPECT_EQ(newest(), shown) << frame;
    }
    shown = newest();
  }
  // When the flood stops, what it left waiting shows soon after.
  Wait(2 * StreamPageRequest::kFloodRefresh);
  EXPECT_EQ(newest(), "a (id:)\n\u200c" + std::to_string(sent - 1));
}

TEST_F(StreamPageTest, ABurstMeasuresOnlyTheLinesInViewUntilAQuietFrame) {
  OpenStream(Details());
  engine::Node* content = page->GetNode().Find("Body/Feed/Content");
  ASSERT_NE(content, nullptr);
  const engine::Rect feed = engine::WorldRect(*content->Parent());
  auto send = [&](int from, int count, const std::string& tail) {
    for (int i = from; i < from + count; ++i)
      socket->handlers.onMessage(R"({"action":"new_message","comment":")" + std::to_string(i) + tail +
                                 R"(","user_fio":"a"})");
  };
  // Comments of three lines each: far more than the feed's window holds.
  const std::string tail = " — сообщение с текстом подлиннее, чтобы строка переносилась на другую строку";
  send(0, 30, tail);
  Frame();
  ASSERT_EQ(request->allComments.size(), request->maxLines);
  size_t deferred = 0;
  for (size_t i = 0; i < request->allComments.size(); ++i) {
    StreamCommentLine* line = request->allComments[i];
    // Index and number agree here because exactly as many comments were sent as the feed keeps.
    EXPECT_EQ(line->Text->GetText(), "a (id:)\n\u200c" + std::to_string(i) + tail) << i;
    const engine::Rect r = engine::WorldRect(line->GetNode());
    // A deferred line has not been measured, so its height cannot be relied on. That is harmless
    // only while its lower edge lies above the feed's window, which is what this branch checks.
    if (line->Deferred()) {
      ++deferred;
      EXPECT_LE(r.y + r.h, feed.y + 0.5f) << "a waiting line is out of view: " << i;
    } else {
      EXPECT_TRUE(line->Text->GetNode().ActiveInHierarchy()) << i;
    }
  }
  EXPECT_GT(deferred, 10u);
  EXPECT_FALSE(request->allComments.back()->Deferred());
  // The line is measured once: the layout takes that measure.
  EXPECT_EQ(request->allComments.back()->Text->LayoutCount(), 1u);
  // Kept for the end of the test, where a short comment must come out lower than this long one.
  const float measured = engine::WorldRect(request->allComments.back()->GetNode()).h;
  // A frame without comments measures them all, and the newest stays at the feed's end.
  Frame();
  Frame();
  for (size_t i = 0; i < request->allComments.size(); ++i) {
    StreamCommentLine* line = request->allComments[i];
    EXPECT_FALSE(line->Deferred()) << i;
    EXPECT_TRUE(line->Text->GetNode().ActiveInHierarchy()) << i;
    // The height in the layout must equal what the line measures at its text's real width; a
    // leftover provisional height would shift the lines below it.
    EXPECT_FLOAT_EQ(engine::WorldRect(line->GetNode()).h,
                    line->MeasuredHeight(engine::WorldRect(line->Text->GetNode()).w))
        << i;
  }
  const engine::Rect newest = engine::WorldRect(request->allComments.back()->GetNode());
  // The content ends with the theme's padding, so the newest line stops that far above the
  // window's lower edge.
  EXPECT_NEAR(newest.y + newest.h, feed.y + feed.h - theme.padding, 1.0f);
  // While the user drags the feed nothing waits: any line may come into view.
  send(100, 30, tail);
  Frame();
  // The drag proves something only if a line is waiting when it starts.
  ASSERT_TRUE(request->allComments.front()->Deferred());
  request->feedScroll->OnBeginDrag(*std::make_unique<engine::PointerEventData>());
  Frame();
  EXPECT_FALSE(request->allComments.front()->Deferred());
  // Lets the flood interval pass, so that the next burst is taken up in its own frame and is not
  // held back.
  Wait(2 * StreamPageRequest::kFloodRefresh);
  send(200, 30, tail);
  Frame();
  for (auto* line : request->allComments) EXPECT_FALSE(line->Deferred());
  request->feedScroll->OnEndDrag(*std::make_unique<engine::PointerEventData>());
  Wait(2 * StreamPageRequest::kFloodRefresh);
  // A waiting line taken for a new comment is measured again.
  send(30, 30, tail);
  Frame();
  Frame();
  // This single comment has no tail and takes over the line of the oldest one. If that line kept
  // its old measure, it would be as high as before and the last check would fail.
  send(60, 1, "");
  Frame();
  EXPECT_FALSE(request->allComments.back()->Deferred());
  EXPECT_LT(engine::WorldRect(request->allComments.back()->GetNode()).h, measured);
}

TEST_F(StreamPageTest, LeavingThePageClosesTheSocketAndClearsTheFeed) {
  OpenStream(Details());
  socket->handlers.onMessage(R"({"action":"new_message","comment":"x","user_fio":"a"})");
  Frame();
  page->GetNode().SetActive(false);
  // No frame runs between hiding the page and these checks, so closing and clearing have to happen
  // within SetActive itself.
  EXPECT_FALSE(socket->IsAlive());
  EXPECT_TRUE(request->allComments.empty());
}

TEST_F(StreamPageTest, RefreshPlaysAgainAfterOneSecondOnlyWhenStillShown) {
  // Only counts the calls and keeps the path, so the test sees when Refresh stops and plays
  // without a real video thread.
  struct Player : IVideoPlayer {
    int stops = 0, plays = 0;
    std::string path;
    bool IsVideoPlaying() const override { return false; }
    void SetIsVideoPlaying(bool) override {}
    void StopVideo() override { ++stops; }
    void PlayVideo() override { ++plays; }
    std::string VideoPath() const override { return path; }
    void SetVideoPath(const std::string& p) override { path = p; }
  } player;
  request->player = &player;
  request->Refresh();
  EXPECT_EQ(player.stops, 1);
  // The waits add up: 0.9 s is still short of the one second delay and 1.1 s is past it.
  Wait(0.9);
  EXPECT_EQ(player.plays, 0);
  Wait(0.2);
  EXPECT_EQ(player.plays, 1);
  request->Refresh();
  // Hidden before the second is over, the page must drop the pending play, so the count stays at 1
  // even after 1.5 s.
  page->GetNode().SetActive(false);
  Wait(1.5);
  EXPECT_EQ(player.plays, 1);
  // The player lives on this function's stack; the request outlives it until TearDown and must not
  // keep the pointer.
  request->player = nullptr;
}

TEST(StreamCommentLineTest, FadesOutTowardsTheScreenCentre) {
  struct Case {
    float y, opacity;
  };
  // A 1280-high screen: the centre at 640; fully shown from 640 + 1280/12 down.
  const Case cases[] = {{100, 0}, {640, 0}, {640 + 1280.0f / 24, 0.5f}, {640 + 1280.0f / 12, 1}, {1200, 1}};
  for (const auto& c : cases) EXPECT_NEAR(StreamCommentLine::FadeOpacity(c.y, 1280), c.opacity, 1e-4) << c.y;
}

}  // namespace
}  // namespace lumora::test
