/*
 * Checks how a request component sends, retries and reports, using a probe that records its
 * replies and errors. Tests fill the probe, send through it, and then play the server by answering
 * or failing the pending requests while time is moved by hand. A lost connection leads to quiet
 * retries and then to a popup whose button sends again; an error reply goes to the popup and the
 * caller at once. Many tests refill the probe while a request is under way, because each request
 * must keep its own data and callback.
 */
#include <gtest/gtest.h>

#include "core/silent_login.h"
#include "request_fixture.h"

namespace lumora {
namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

class BaseRequestTest : public test::RequestFixture {
 protected:
  void SetUp() override {
    RequestFixture::SetUp();
    probe = &Add<test::ProbeRequest>("Probe");
  }
  // Sends op with one data entry through the probe.
  void Send(OpCode op, const std::string& value, BaseRequest::RespondHandler cb = {}) {
    // Resetting clears the data gathered so far, so it has to come before AddData; the other way
    // round, the entry would be lost.
    probe->SetRequestTypeAndResetData(RequestType::GET, op);
    probe->AddData("v", value);
    probe->MakeRequest(RequestType::GET, op, std::move(cb));
  }
  size_t PopupsTitled(const std::string& title) const {
    size_t n = 0;
    for (auto& p : shell.popups) n += p.title == title;
    return n;
  }
  test::ProbeRequest* probe = nullptr;
};

// Values are stored already escaped. A null pointer and an empty optional add no entry at all, so
// after four calls the data still holds the single key "a", with the later value.
TEST_F(BaseRequestTest, AddDataEscapesAndIgnoresNull) {
  probe->AddData("a", std::string("x y+z"));
  probe->AddData("n", static_cast<const char*>(nullptr));
  probe->AddData("o", std::optional<std::string>());
  probe->AddData("a", "кот");  // replaces, keeps its place
  ASSERT_EQ(probe->requestData.Size(), 1u);
  EXPECT_EQ(*probe->requestData.Find("a"), "%D0%BA%D0%BE%D1%82");
  probe->AddData("b", "x y+z");
  // A space becomes %20 and a plus becomes %2B; left as it is, a plus could be read as a space in
  // form data.
  EXPECT_EQ(*probe->requestData.Find("b"), "x%20y%2Bz");
  probe->AddBinaryData("photo", "bytes");
  // One reset empties both the text fields and the binary ones, so a photo cannot slip into the
  // next request.
  probe->SetRequestTypeAndResetData(RequestType::GET, OpCode::get_news);
  EXPECT_TRUE(probe->requestData.Empty());
  EXPECT_TRUE(probe->requestBinaryData.Empty());
}

// One good reply reaches three places: the probe's own handler, the scene event and the callback
// given to MakeRequest.
TEST_F(BaseRequestTest, SuccessRaisesRespondSceneEventAndCallBackOnce) {
  int sceneEvents = 0, calls = 0;
  auto c = probe->SceneEventsGroup.OnServerAswered.Connect([&] { ++sceneEvents; });
  Send(OpCode::get_news, "1", [&](const BaseRequest::ServerRespond& r) {
    ++calls;
    EXPECT_EQ(r.opCode, OpCode::get_news);
  });
  auto first = Only();
  EXPECT_EQ(DataOf(first), (Pairs{{"v", "1"}}));
  Ok(first, R"({"news":[]})");
  ASSERT_EQ(probe->responds.size(), 1u);
  EXPECT_EQ(probe->responds[0].opCode, OpCode::get_news);
  ASSERT_TRUE(probe->responds[0].data);
  EXPECT_TRUE(probe->responds[0].data->contains("news"));
  EXPECT_EQ(sceneEvents, 1);
  EXPECT_EQ(calls, 1);

  // Sends again with the type, operation and data already in the component. The earlier callback
  // belonged to the earlier request, so calls stays at 1 while the probe records a second reply.
  probe->MakeRequest();  // no callback of its own
  Ok(Only());
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(probe->responds.size(), 2u);
}

// The replies come in reverse order. A callback kept in the component instead of with its request
// would receive the wrong reply here.
TEST_F(BaseRequestTest, OverlappingRequestsEachGetTheirOwnCallBack) {
  std::vector<std::string> seen;
  Send(OpCode::get_news, "1",
       [&](const BaseRequest::ServerRespond& r) { seen.push_back("first:" + Dump(*r.data)); });
  Send(OpCode::get_messages, "2",
       [&](const BaseRequest::ServerRespond& r) { seen.push_back("second:" + Dump(*r.data)); });
  auto pending = Pending();
  ASSERT_EQ(pending.size(), 2u);
  Ok(pending[1], R"({"n":2})");
  Ok(pending[0], R"({"n":1})");
  EXPECT_EQ(seen, (std::vector<std::string>{R"(second:{"n":2})", R"(first:{"n":1})"}));
}

struct ErrorCase {
  const char* name;
  // Pasted into the reply as raw JSON, so a case can also put null where the object should be.
  const char* error;  // the error object
  int popups;         // error popups shown
  const char* text;   // their text
  // An error with no text of ours offers the request again.
  bool retry = false;
};

class ErrorReplies : public BaseRequestTest, public ::testing::WithParamInterface<ErrorCase> {};

TEST_P(ErrorReplies, PopupTextAndCallBack) {
  const auto& c = GetParam();
  int sceneEvents = 0;
  std::vector<OpCode> callbacks;
  auto conn = probe->SceneEventsGroup.ServerAnsweredWithError.Connect([&] { ++sceneEvents; });
  Send(OpCode::register_to_play, "1",
       [&](const BaseRequest::ServerRespond& r) { callbacks.push_back(r.opCode); });
  // A count left over from earlier failures. An error reply still proves that the server was
  // reached, so the count must fall back to 0.
  probe->reconnectCount = 3;
  Answer(Only(), std::string(R"({"result":0,"error":)") + c.error + "}");

  EXPECT_EQ(probe->reconnectCount, 0);
  EXPECT_EQ(probe->errors, std::vector<std::string>{c.error});
  EXPECT_EQ(sceneEvents, 1);
  ASSERT_EQ(static_cast<int>(shell.popups.size()), c.popups);
  if (c.popups) {
    EXPECT_EQ(shell.popups[0].title, "L10n:Error");
    EXPECT_EQ(shell.popups[0].infoText, c.text);
    EXPECT_EQ(shell.popups[0].MainBtnTitle, c.retry ? "Попробовать снова" : "OK");
    // The second button goes with the offer to try again; a popup that merely explains the error
    // has just the one.
    EXPECT_EQ(shell.popups[0].TwoButtons, c.retry);
    EXPECT_TRUE(shell.popups[0].ForceClosePressBtns);
  }
  // The waiting caller always hears of the failure, with an empty respond.
  EXPECT_EQ(callbacks, std::vector<OpCode>{OpCode::none});
  EXPECT_TRUE(Pending().empty());
}

// Codes with a text of their own show it and offer no retry. An unknown code is named in a general
// text, and a code sent as text, like "18", is not taken as a number and gets the general text
// without one. Code 7 with no silent login set up shows no popup, yet the caller still hears of
// the failure.
INSTANTIATE_TEST_SUITE_P(
    Codes, ErrorReplies,
    ::testing::Values(ErrorCase{"NotEnoughCoins", R"({"code":18,"message":"m"})", 1, "Не достаточно монет"},
                      ErrorCase{"WrongCredentials", R"({"code":3,"message":"m"})", 1,
                                "Неправильные логин/тел/пароль"},
                      ErrorCase{"TeamCreator", R"({"code":21,"message":"m"})", 1,
                                "Создатель команды не может выйти из розыгрыша"},
                      ErrorCase{"UnknownCode", R"({"code":22,"message":"m"})", 1,
                                "Сервер не смог выполнить запрос (код ошибки 22). Попробуйте ещё раз", true},
                      ErrorCase{"NotSignedInWithoutSilentLogin", R"({"code":7,"message":"m"})", 0, ""},
                      ErrorCase{"CodeAsText", R"({"code":"18","message":"m"})", 1,
                                "Сервер не смог выполнить запрос. Попробуйте ещё раз", true},
                      ErrorCase{"NoCode", R"({"message":"m"})", 1,
                                "Сервер не смог выполнить запрос. Попробуйте ещё раз", true},
                      ErrorCase{"NoErrorObject", R"(null)", 1,
                                "Сервер не смог выполнить запрос. Попробуйте ещё раз", true}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

// Six unreachable attempts in a row: five quiet retries one second apart, then one popup.
TEST_F(BaseRequestTest, SixFailuresGiveExactlyOnePopup) {
  int unreachableEvents = 0;
  auto conn = probe->SceneEventsGroup.ServerUnreacheble.Connect([&] { ++unreachableEvents; });
  Send(OpCode::get_news, "1");
  for (int attempt = 1; attempt <= 5; ++attempt) {
    Unreachable(Only());
    EXPECT_TRUE(shell.popups.empty()) << attempt;
    EXPECT_EQ(probe->reconnectCount, attempt);
    // The two waits, 0.9 and 0.15 seconds, lie on either side of the one-second delay: nothing may
    // be sent after the first, and exactly one request after both.
    Wait(0.9);
    EXPECT_TRUE(Pending().empty()) << "retried before one second, attempt " << attempt;
    Wait(0.15);
    ASSERT_EQ(Pending().size(), 1u) << attempt;
  }
  Unreachable(Only());
  ASSERT_EQ(shell.popups.size(), 1u);
  EXPECT_EQ(shell.popups[0].title, "Ошибка подключения");
  EXPECT_EQ(shell.popups[0].infoText, "Проверьте соединение с интернетом и попробуйте снова");
  EXPECT_EQ(shell.popups[0].MainBtnTitle, "Попробовать снова");
  // The quiet attempts do not raise the event; it comes once, together with the popup.
  EXPECT_EQ(unreachableEvents, 1);
  // Twice the retry delay passes without a request, so after the popup it is up to the user to go
  // on.
  Wait(2);
  EXPECT_TRUE(Pending().empty());

  // The button sends the request again; a further failure goes straight to the popup.
  shell.Press(0);
  auto again = Only();
  EXPECT_EQ(DataOf(again), (Pairs{{"v", "1"}}));
  Unreachable(again);
  EXPECT_EQ(shell.popups.size(), 2u);
}

// Three failures and a success, then five more failures that must all stay quiet. Had the count
// stayed at 3, the third failure of the second round would already open the popup.
TEST_F(BaseRequestTest, SuccessResetsTheRetryCount) {
  Send(OpCode::get_news, "1");
  for (int i = 0; i < 3; ++i) {
    Unreachable(Only());
    Wait(1.05);
  }
  EXPECT_EQ(probe->reconnectCount, 3);
  Ok(Only());
  EXPECT_EQ(probe->reconnectCount, 0);
  EXPECT_EQ(probe->responds.size(), 1u);

  Send(OpCode::get_news, "2");
  // The last wait lets the fifth retry go out, so the failure after the loop is the sixth in a
  // row.
  for (int i = 0; i < 5; ++i) {
    Unreachable(Only());
    Wait(1.05);
  }
  EXPECT_TRUE(shell.popups.empty());
  Unreachable(Only());
  EXPECT_EQ(shell.popups.size(), 1u);
}

// Two requests of one component overlap and the first fails: the retry is the first one, not
// whatever the component was filled with since.
TEST_F(BaseRequestTest, RetryResendsTheRequestThatFailed) {
  std::vector<std::string> seen;
  Send(OpCode::get_play_info, "first", [&](const BaseRequest::ServerRespond& r) {
    seen.push_back(std::string("first:") + std::string(OpCodeName(r.opCode)));
  });
  auto first = Only();
  // Refills the component with another type, operation and data while the first request is still
  // on its way. The retry must therefore work from a copy taken when the first was sent.
  probe->SetRequestTypeAndResetData(RequestType::POST, OpCode::add_comment);
  probe->AddData("text", "second");
  probe->MakeRequest();
  auto pending = Pending();
  ASSERT_EQ(pending.size(), 2u);
  Unreachable(first);
  Ok(Only());  // the second succeeds meanwhile
  Wait(1.05);
  auto retry = Only();
  EXPECT_EQ(Wire(retry), OpCodeIndex(OpCode::get_play_info));
  EXPECT_TRUE(IsGet(retry));
  EXPECT_EQ(DataOf(retry), (Pairs{{"v", "first"}}));
  Ok(retry);
  // The callback travels with the retry and is called once, with the operation it was given for.
  EXPECT_EQ(seen, std::vector<std::string>{"first:get_play_info"});
  EXPECT_EQ(probe->opCode, OpCode::add_comment);  // the component's own state is untouched
}

TEST_F(BaseRequestTest, RetryPopupButtonResendsTheRequestThatFailed) {
  Send(OpCode::get_play_info, "first");
  // Uses up the quiet retries in advance, so the very next failure opens the popup without five
  // waits.
  probe->reconnectCount = BaseRequest::kQuietRetries;
  Unreachable(Only());
  ASSERT_EQ(shell.popups.size(), 1u);
  // Changes the component while the popup is open; its button must still send the request that
  // failed.
  probe->SetRequestTypeAndResetData(RequestType::POST, OpCode::add_comment);
  probe->AddData("text", "other");
  shell.Press(0);
  auto retry = Only();
  EXPECT_EQ(Wire(retry), OpCodeIndex(OpCode::get_play_info));
  EXPECT_EQ(DataOf(retry), (Pairs{{"v", "first"}}));
}

TEST_F(BaseRequestTest, LoadingIndicatorWhileWaiting) {
  Send(OpCode::get_news, "1");
  EXPECT_EQ(test::LiveIndicators(probe->GetNode()), 1);
  Send(OpCode::get_news, "2");  // overlapping requests share it
  EXPECT_EQ(test::LiveIndicators(probe->GetNode()), 1);
  EXPECT_EQ(shell.indicatorsCreated, 1);
  // The first reply takes the shared indicator away, although the second request is still waiting.
  // That second reply then has to cope with no indicator being there.
  Ok(Pending()[0]);
  EXPECT_EQ(test::LiveIndicators(probe->GetNode()), 0);
  Ok(Only());
  EXPECT_EQ(shell.indicatorsCreated, 1);

  // A retry shows it again.
  Send(OpCode::get_news, "3");
  Unreachable(Only());
  // Between a failure and its retry there is no indicator; it returns when the retry is sent.
  EXPECT_EQ(test::LiveIndicators(probe->GetNode()), 0);
  Wait(1.05);
  EXPECT_EQ(test::LiveIndicators(probe->GetNode()), 1);
}

// With the switch off no indicator is created, and the reply is still delivered as usual.
TEST_F(BaseRequestTest, NoIndicatorWhenNotWanted) {
  probe->needPreloder = false;
  Send(OpCode::get_news, "1");
  EXPECT_EQ(shell.indicatorsCreated, 0);
  Ok(Only());
  EXPECT_EQ(probe->responds.size(), 1u);
}

// One request succeeds and one fails after their component is gone. Neither may call back, show a
// popup or plan a retry; the two-second wait covers the one-second retry delay.
TEST_F(BaseRequestTest, ReplyAfterDestroyIsDropped) {
  int calls = 0;
  Send(OpCode::get_news, "1", [&](const BaseRequest::ServerRespond&) { ++calls; });
  auto first = Only();
  Send(OpCode::get_messages, "2");
  auto second = Pending().back();
  probe->GetNode().Destroy();
  Frame();
  Ok(first);
  Unreachable(second);
  Wait(2);
  EXPECT_EQ(calls, 0);
  EXPECT_TRUE(shell.popups.empty());
  EXPECT_TRUE(Pending().empty());
}

// Here the failure comes first and the component goes during the delay, so the retry already
// planned has to be dropped.
TEST_F(BaseRequestTest, PendingRetryStopsWithTheComponent) {
  Send(OpCode::get_news, "1");
  Unreachable(Only());
  probe->GetNode().Destroy();
  Wait(1.5);
  EXPECT_TRUE(Pending().empty());
}

// Disabling silences the component's own handler alone. The retry count is still reset, and the
// scene event and the waiting caller are still told.
TEST_F(BaseRequestTest, DisabledComponentStillCountsTheReply) {
  int sceneEvents = 0, calls = 0;
  auto conn = probe->SceneEventsGroup.OnServerAswered.Connect([&] { ++sceneEvents; });
  Send(OpCode::get_news, "1", [&](const BaseRequest::ServerRespond&) { ++calls; });
  probe->reconnectCount = 2;
  probe->SetEnabled(false);
  Ok(Only());
  EXPECT_TRUE(probe->responds.empty());
  EXPECT_EQ(probe->reconnectCount, 0);
  EXPECT_EQ(sceneEvents, 1);
  EXPECT_EQ(calls, 1);
}

// Code 99 has no text of its own, so its popup offers a retry. As with a lost connection, the
// button sends the original request and not what the component holds by then.
TEST_F(BaseRequestTest, UnexplainedErrorOffersTheSameRequestAgain) {
  Send(OpCode::get_play_info, "first");
  Answer(Only(), R"({"result":0,"error":{"code":99}})");
  ASSERT_EQ(shell.popups.size(), 1u);
  probe->SetRequestTypeAndResetData(RequestType::POST, OpCode::add_comment);
  shell.Press(0);
  auto again = Only();
  EXPECT_EQ(Wire(again), OpCodeIndex(OpCode::get_play_info));
  EXPECT_EQ(DataOf(again), (Pairs{{"v", "first"}}));
}

// What the user is told after the retries depends on what went wrong: a server that answered
// with an error status or a broken reply is no connection problem.
TEST_F(BaseRequestTest, RetryPopupNamesTheKindOfOutage) {
  // Two cases get no answer at all and have status 0; the other two do get one, an error status or
  // a body that is not JSON. The title separates these groups, while the button is the same.
  struct Case {
    const char* name;
    engine::HttpResponse response;
    const char* title;
  } cases[] = {
      {"no connection", {false, 0, "", "Couldn't connect to server"}, "Ошибка подключения"},
      {"time-out", {false, 0, "", "Timeout was reached", -1, -1, true}, "Ошибка подключения"},
      {"HTTP 500", {false, 500, "Internal Server Error", "HTTP 500"}, "Ошибка сервера"},
      {"not JSON", {true, 200, "<html>busy</html>", ""}, "Ошибка сервера"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one shell and one probe, so popups from the case before are cleared and the
    // retry count is set again.
    shell.popups.clear();
    probe->reconnectCount = BaseRequest::kQuietRetries;
    Send(OpCode::get_news, "1");
    // A failure on the main address leads to a second try on the backup. Both must go wrong before
    // the outage is reported, so the same response is given twice.
    http.Finish(Only(), c.response);
    Frame();
    http.Finish(Only(), c.response);  // the backup
    Frame();
    ASSERT_EQ(shell.popups.size(), 1u);
    EXPECT_EQ(shell.popups[0].title, c.title);
    EXPECT_EQ(shell.popups[0].MainBtnTitle, "Попробовать снова");
    // Sends the request again and answers it, so that nothing is pending or waiting when the next
    // case begins.
    shell.Press(0);
    Ok(Only());
  }
}

// Three screens lose the connection together: each tries main, then the backup, on its own;
// one popup covers all of them, and its button sends all three again.
TEST_F(BaseRequestTest, OneRetryPopupForEveryRequestWaitingOnTheConnection) {
  auto* second = &Add<test::ProbeRequest>("Second");
  auto* third = &Add<test::ProbeRequest>("Third");
  std::vector<test::ProbeRequest*> probes = {probe, second, third};
  const OpCode ops[] = {OpCode::get_news, OpCode::get_messages, OpCode::get_play_info};
  for (size_t i = 0; i < probes.size(); ++i) {
    // Each probe has its own retry count, so all three are set to fail straight into the popup.
    probes[i]->reconnectCount = BaseRequest::kQuietRetries;
    probes[i]->SetRequestTypeAndResetData(RequestType::GET, ops[i]);
    probes[i]->MakeRequest();
  }
  auto first = Pending();
  ASSERT_EQ(first.size(), 3u);
  for (auto i : first) EXPECT_FALSE(IsBackup(i));
  for (auto i : first) http.Fail(i);
  Frame();
  auto backups = Pending();
  ASSERT_EQ(backups.size(), 3u);
  for (auto i : backups) EXPECT_TRUE(IsBackup(i)) << http.sent[i].request.url;
  for (auto i : backups) http.Fail(i);
  Frame();
  ASSERT_EQ(shell.popups.size(), 1u);
  // The count is shared by all components: three requests stand behind the one popup.
  EXPECT_EQ(BaseRequest::WaitingForConnection(), 3u);

  shell.Press(0);
  auto resent = Pending();
  ASSERT_EQ(resent.size(), 3u);
  std::vector<std::string> wires;
  for (auto i : resent) {
    wires.push_back(Wire(i));
    EXPECT_FALSE(IsBackup(i));  // a new round starts on main again
  }
  // The requests go out again in the order in which they were first sent.
  EXPECT_EQ(wires, (std::vector<std::string>{OpCodeIndex(OpCode::get_news), OpCodeIndex(OpCode::get_messages),
                                             OpCodeIndex(OpCode::get_play_info)}));
  for (auto i : resent) http.Answer(i, R"({"result":1,"response":{}})");
  Frame();
  for (auto* p : probes) EXPECT_EQ(p->responds.size(), 1u);
  // Pressing the button and getting good replies empties the shared waiting list, so a later
  // outage can open a popup of its own.
  EXPECT_EQ(BaseRequest::WaitingForConnection(), 0u);
}

// A page closed (disabled) while its retry waits still gets the retry, then the popup.
TEST_F(BaseRequestTest, RetryOfADisabledComponentIsNotLost) {
  Send(OpCode::get_news, "1");
  // Disabled right after sending, so each failure and retry below happens while the component is
  // off.
  probe->SetEnabled(false);
  for (int attempt = 1; attempt <= BaseRequest::kQuietRetries; ++attempt) {
    Unreachable(Only());
    Wait(1.05);
    // Exactly one request after each delay: the retry was neither dropped nor sent twice.
    ASSERT_EQ(Pending().size(), 1u) << "retry " << attempt << " was lost";
  }
  Unreachable(Only());
  ASSERT_EQ(shell.popups.size(), 1u);
  EXPECT_EQ(shell.popups[0].title, "Ошибка подключения");
  shell.Press(0);
  EXPECT_EQ(DataOf(Only()), (Pairs{{"v", "1"}}));
}

// While a popup is open, further failures join it instead of opening another. Once the only
// component behind it is destroyed, that must end, or the next failure would wait on a popup with
// nothing to send.
TEST_F(BaseRequestTest, PopupOfADestroyedComponentDoesNotHoldBackTheNext) {
  Send(OpCode::get_news, "1");
  probe->reconnectCount = BaseRequest::kQuietRetries;
  Unreachable(Only());
  ASSERT_EQ(shell.popups.size(), 1u);
  probe->GetNode().Destroy();  // a scene restart takes the popup's requests along
  Frame();
  auto& other = Add<test::ProbeRequest>("Other");
  other.reconnectCount = BaseRequest::kQuietRetries;
  other.SetRequestTypeAndResetData(RequestType::GET, OpCode::get_news);
  other.MakeRequest();
  Unreachable(Only());
  // The shell's record still includes the first popup, so a count of 2 means that the new
  // component got its own.
  EXPECT_EQ(shell.popups.size(), 2u);
}

}  // namespace
}  // namespace lumora
