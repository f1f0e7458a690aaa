// Beast is slow to compile: the whole socket lives in this one file. Everything that touches a
// connection runs on the hub's one thread; only tokens and the stream logs are shared with the
// HTTP threads, under the state's lock.
#include <utility>
// (Asio's headers need <utility> first with GCC 12 in C++20.)
#include <fmt/format.h>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <cstdio>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <vector>

#include "devserver/crypto.h"
#include "devserver/ws_comments.h"

namespace lumora::devserver {
namespace {

namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
namespace net = boost::asio;
using tcp = net::ip::tcp;

// Limit on one incoming message, given to read_message_max; a larger one makes the read fail, and
// the failed read ends in Leave.
constexpr size_t kMaxFrame = 64 * 1024;
constexpr size_t kMaxComment = 2000;  // bytes; longer comments are refused
// Length of the comment log kept for a stream; the comment that makes it 501 pushes out the
// oldest.
constexpr size_t kKeptComments = 500;

void Say(const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); }

std::optional<std::string> StringAt(const Json& obj, const char* key) {
  // An absent key and a value that is not a string both give nullopt, so a stream_id sent as the
  // number 12 is refused just like a missing one.
  auto it = obj.find(key);
  if (it == obj.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

// "stream_id=12&x=1" -> "12"; the value must be plain digits.
std::string StreamIdFromQuery(std::string_view target) {
  const auto q = target.find('?');
  if (q == std::string_view::npos) return {};
  std::string_view query = target.substr(q + 1);
  while (!query.empty()) {
    const auto amp = query.find('&');
    // Without a further "&" amp is npos, and substr then takes the whole rest as the last pair.
    std::string_view pair = query.substr(0, amp);
    if (pair.rfind("stream_id=", 0) == 0) {
      // The prefix is ten characters long. The first stream_id pair decides:
      // "stream_id=&stream_id=5" gives "", not "5".
      std::string_view v = pair.substr(10);
      if (v.empty() || v.size() > 9) return {};
      for (char c : v)
        if (c < '0' || c > '9') return {};
      return std::string(v);
    }
    if (amp == std::string_view::npos) break;
    query.remove_prefix(amp + 1);
  }
  return {};
}

}  // namespace

class CommentSession;

// The hub's data in two halves: tokens and logs are reached under mu, while rooms and connections
// belong to the thread that runs io and need no lock. SendViewers takes mu itself, so it must be
// called with mu released: a std::mutex cannot be locked twice by one thread.
struct CommentHub::State {
  // Shared with the HTTP threads.
  std::mutex mu;
  std::map<std::string, CommentTicket> tickets;  // by token
  struct StreamLogData {
    std::vector<std::string> joins;
    Json comments = Json::array();
    size_t viewers = 0;
  };
  std::map<std::string, StreamLogData> logs;
  // Set by the first Url call, whether or not listening then succeeds.
  bool started = false;
  int port = 0;

  // The hub's thread only.
  net::io_context io;
  std::optional<tcp::acceptor> acceptor;
  // Bare pointers: Leave takes a session out before its last pending handler lets it go.
  std::map<std::string, std::set<CommentSession*>> rooms;
  std::thread thread;

  void Accept();
  void Broadcast(const std::string& streamId, const std::string& text);
  void SendViewers(const std::string& streamId);
};

// One connection, from its HTTP request to its end. OnRequest either answers once or turns the
// connection into a WebSocket, after which Read loops over the messages. Each pending handler
// holds a shared_ptr to the session, so it lives as long as an operation is outstanding. That is
// also why reading begins in Start: shared_from_this does not work inside the constructor.
class CommentSession : public std::enable_shared_from_this<CommentSession> {
 public:
  CommentSession(CommentHub::State& state, tcp::socket socket) : state_(state), http_(std::move(socket)) {}

  void Start() {
    // The deadline covers the request and a plain HTTP reply; the WebSocket path lifts it.
    http_.expires_after(std::chrono::seconds(30));
    http::async_read(http_, buffer_, request_,
                     [self = shared_from_this()](beast::error_code ec, size_t) { self->OnRequest(ec); });
  }

  // Queues a message. A stream allows one async_write at a time, so a write starts here only when
  // the queue was empty. With three quick calls the first starts writing and WriteNext sends the
  // other two in turn.
  void Send(std::string text) {
    if (!ws_ || closed_) return;
    out_.push_back(std::move(text));
    if (out_.size() == 1) WriteNext();
  }

 private:
  void OnRequest(beast::error_code ec) {
    if (ec) return;
    const std::string target(request_.target());
    if (websocket::is_upgrade(request_) && target.rfind("/comments", 0) == 0) {
      // The socket moves into ws_, so http_ must not be used after this. Its 30-second deadline is
      // switched off because the WebSocket layer brings timeouts of its own.
      ws_.emplace(std::move(http_));
      beast::get_lowest_layer(*ws_).expires_never();
      ws_->set_option(websocket::stream_base::timeout::suggested(beast::role_type::server));
      ws_->read_message_max(kMaxFrame);
      ws_->text(true);
      // The upgrade request has been read already, so it is handed over instead of being read
      // again. After a failed handshake no operation is left and the session ends.
      ws_->async_accept(request_, [self = shared_from_this()](beast::error_code e) {
        if (e) return;
        self->Read();
      });
      return;
    }
    ServeHttp(target);
  }

  void ServeHttp(const std::string& target) {
    // Shared with the write's handler, because the response must stay in place until the write has
    // finished.
    auto res = std::make_shared<http::response<http::string_body>>();
    res->version(request_.version());
    res->keep_alive(false);
    if (request_.method() == http::verb::get && target.rfind("/admin/comments", 0) == 0 &&
        !StreamIdFromQuery(target).empty()) {
      const std::string id = StreamIdFromQuery(target);
      Json log;
      {
        std::lock_guard lock(state_.mu);
        // A stream not seen before gets an empty record here and is answered with 0 viewers and
        // empty lists. The values are copied under the lock and turned into text after it.
        auto& l = state_.logs[id];
        log = Json{{"viewers", l.viewers}, {"joins", l.joins}, {"comments", l.comments}};
      }
      res->result(http::status::ok);
      res->set(http::field::content_type, "application/json; charset=utf-8");
      res->body() = log.dump();
    } else {
      res->result(http::status::not_found);
      res->set(http::field::content_type, "text/plain");
      res->body() = "Not Found";
    }
    res->prepare_payload();
    http::async_write(http_, *res, [self = shared_from_this(), res](beast::error_code, size_t) {
      beast::error_code ignored;
      self->http_.socket().shutdown(tcp::socket::shutdown_send, ignored);
    });
  }

  void Read() {
    ws_->async_read(buffer_, [self = shared_from_this()](beast::error_code ec, size_t) {
      if (ec) return self->Leave();
      std::string text = beast::buffers_to_string(self->buffer_.data());
      // async_read appends to the buffer, so it is emptied before the next message.
      self->buffer_.consume(self->buffer_.size());
      self->OnMessage(text);
      // The next read starts after the message is handled, which keeps one read outstanding; a
      // refused join ends the loop here.
      if (!self->closed_) self->Read();
    });
  }

  void WriteNext() {
    ws_->async_write(net::buffer(out_.front()), [self = shared_from_this()](beast::error_code ec, size_t) {
      if (ec) return self->Leave();
      // net::buffer only points at the front string, so it may go only once its write is done.
      // Pushing to the back of a deque leaves that string where it is.
      self->out_.pop_front();
      if (!self->out_.empty()) self->WriteNext();
    });
  }

  // Messages that are not JSON objects, lack an action or name an unknown one are ignored.
  void OnMessage(const std::string& text) {
    auto parsed = ParseJson(text);
    if (!parsed || !parsed->is_object()) return;
    const auto action = StringAt(*parsed, "action");
    if (!action) return;
    if (*action == "init") return Join(*parsed);
    if (*action == "send_message") return Comment(*parsed);
  }

  void Join(const Json& msg) {
    // A non-empty streamId in ticket_ is what marks a connection as joined; Comment and Leave test
    // it too.
    if (!ticket_.streamId.empty()) return;  // one join a connection
    const auto token = StringAt(msg, "token");
    const auto streamId = StringAt(msg, "stream_id");
    const auto userId = StringAt(msg, "user_id");
    std::optional<CommentTicket> ticket;
    if (token && streamId && userId) {
      std::lock_guard lock(state_.mu);
      auto it = state_.tickets.find(*token);
      if (it != state_.tickets.end() && it->second.streamId == *streamId && it->second.userId == *userId)
        ticket = it->second;
    }
    if (!ticket) {
      Say("[WS] join refused: the token does not match the stream and user");
      // Set before the close starts, so that Send and the read loop stop at once.
      closed_ = true;
      ws_->async_close(websocket::close_reason(websocket::close_code::policy_error, "bad token"),
                       [self = shared_from_this()](beast::error_code) {});
      return;
    }
    ticket_ = *ticket;
    state_.rooms[ticket_.streamId].insert(this);
    {
      std::lock_guard lock(state_.mu);
      state_.logs[ticket_.streamId].joins.push_back(ticket_.userId);
    }
    Say(fmt::format("[WS] user {} joined stream {}", ticket_.userId, ticket_.streamId));
    // Comes after the insertion, so the count includes the newcomer, who receives it too, and
    // after the lock's block, since SendViewers locks again.
    state_.SendViewers(ticket_.streamId);
  }

  void Comment(const Json& msg) {
    if (ticket_.streamId.empty()) return;
    const auto text = StringAt(msg, "message");
    // The limit counts bytes: 2000 is 1000 Cyrillic letters in UTF-8.
    if (!text || text->find_first_not_of(" \t\r\n") == std::string::npos || text->size() > kMaxComment)
      return;
    // Name and id come from the ticket, so whatever the message says about its author has no
    // effect.
    Json out = Json{{"action", "new_message"},
                    {"comment", *text},
                    {"user_fio", ticket_.userFio},
                    {"user_id", ticket_.userId}};
    {
      std::lock_guard lock(state_.mu);
      auto& comments = state_.logs[ticket_.streamId].comments;
      comments.push_back(
          Json{{"user_id", ticket_.userId}, {"user_fio", ticket_.userFio}, {"comment", *text}});
      if (comments.size() > kKeptComments) comments.erase(comments.begin());
    }
    // The sender is in the room and gets the comment back as well. Bytes that are not valid UTF-8
    // are replaced instead of making dump throw.
    state_.Broadcast(ticket_.streamId, out.dump(-1, ' ', false, Json::error_handler_t::replace));
  }

  void Leave() {
    // A pending read and a pending write can both fail; the first to report does the work. The
    // session leaves the room before the new count is sent.
    if (left_) return;
    left_ = true;
    closed_ = true;
    if (ticket_.streamId.empty()) return;
    auto room = state_.rooms.find(ticket_.streamId);
    if (room != state_.rooms.end()) room->second.erase(this);
    state_.SendViewers(ticket_.streamId);
  }

  CommentHub::State& state_;
  beast::tcp_stream http_;
  std::optional<websocket::stream<beast::tcp_stream>> ws_;
  beast::flat_buffer buffer_;
  http::request<http::string_body> request_;
  std::deque<std::string> out_;
  CommentTicket ticket_;
  bool closed_ = false, left_ = false;
};

void CommentHub::State::Accept() {
  acceptor->async_accept(net::make_strand(io), [this](beast::error_code ec, tcp::socket socket) {
    // This error means the accept was cancelled, so the chain ends; after other errors accepting
    // goes on.
    if (ec == net::error::operation_aborted) return;
    if (!ec) std::make_shared<CommentSession>(*this, std::move(socket))->Start();
    Accept();
  });
}

void CommentHub::State::Broadcast(const std::string& streamId, const std::string& text) {
  auto room = rooms.find(streamId);
  if (room == rooms.end()) return;
  // Sessions stay alive while their own reads or writes are pending, which is while they are in a room.
  for (CommentSession* s : std::vector<CommentSession*>(room->second.begin(), room->second.end()))
    s->Send(text);
}

void CommentHub::State::SendViewers(const std::string& streamId) {
  // The count is taken on the hub's thread, stored under the lock for the HTTP side, and broadcast
  // after the lock is released.
  const size_t count = rooms[streamId].size();
  {
    std::lock_guard lock(mu);
    logs[streamId].viewers = count;
  }
  Broadcast(streamId, Json{{"action", "online"}, {"count", count}}.dump());
}

CommentHub& CommentHub::Instance() {
  static CommentHub hub;
  return hub;
}

CommentHub::CommentHub() : state_(std::make_shared<State>()) {}

CommentHub::~CommentHub() {
  // stop makes run return, so the join can finish. The thread is not joinable when Url was never
  // called or could not listen.
  state_->io.stop();
  if (state_->thread.joinable()) state_->thread.join();
}

std::string CommentHub::Url() {
  std::lock_guard lock(state_->mu);
  // The lock is held through the start, so two HTTP threads cannot both open a port. A failed
  // start is not repeated: later calls return "".
  if (!state_->started) {
    state_->started = true;
    try {
      // Port 0 lets the system pick a free port, which is read back below.
      tcp::endpoint at(net::ip::make_address("127.0.0.1"), 0);
      state_->acceptor.emplace(state_->io, at);
      state_->port = state_->acceptor->local_endpoint().port();
      // The first accept is queued before the thread starts, because run returns at once when it
      // has no work.
      state_->Accept();
      // The bare pointer holds because the destructor joins the thread before it gives up state_.
      state_->thread = std::thread([s = state_.get()] { s->io.run(); });
      Say(fmt::format("[WS] live comments on ws://127.0.0.1:{}/comments", state_->port));
    } catch (const std::exception& e) {
      Say(fmt::format("[WS] cannot listen: {}", e.what()));
      state_->port = 0;
    }
  }
  return state_->port ? fmt::format("ws://127.0.0.1:{}/comments", state_->port) : std::string();
}

std::string CommentHub::IssueToken(CommentTicket ticket) {
  std::string token = RandomHex(16);
  std::lock_guard lock(state_->mu);
  state_->tickets[token] = std::move(ticket);
  return token;
}

Json CommentHub::StreamLog(const std::string& streamId) {
  std::lock_guard lock(state_->mu);
  auto& l = state_->logs[streamId];
  return Json{{"viewers", l.viewers}, {"joins", l.joins}, {"comments", l.comments}};
}

}  // namespace lumora::devserver
