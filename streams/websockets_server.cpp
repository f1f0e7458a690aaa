/*
 * Keeps one comment connection for the stream page and hands its messages to callbacks. Connect
 * makes a socket and a fresh inbox; the socket's thread parses messages into that inbox, and
 * Update drains it through Dispatch on the main thread. CloseConnection detaches the inbox and
 * moves the socket to retired_, where it waits until its thread has finished. The inbox mutex
 * guards the message list and the attached flag, which both threads use.
 */
#include "streams/websockets_server.h"

#include <utility>

#include "engine/core/log.h"

namespace lumora {
namespace {

std::string JsonText(const Json& object) {
  // Invalid UTF-8 in a value is replaced; with its default handler dump would throw.
  return object.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace

WebSocketsServer::WebSocketsServer() {
  makeSocket = [](const std::string& address) { return MakeBeastSocket(address, {}); };
}

WebSocketsServer::~WebSocketsServer() = default;

std::string WebSocketsServer::JoinMessage(const std::string& user_id, const std::string& stream_id,
                                          const std::string& token) {
  Json join = Json::object();
  join["action"] = "init";
  join["user_id"] = user_id;
  join["stream_id"] = stream_id;
  join["token"] = token;
  return JsonText(join);
}

std::string WebSocketsServer::CommentMessage(const std::string& text) {
  Json comment = Json::object();
  comment["action"] = "send_message";
  comment["message"] = text;
  return JsonText(comment);
}

bool WebSocketsServer::IsAlive() const { return ws && ws->IsAlive(); }

void WebSocketsServer::Connect(const std::string& address, const std::string& newToken,
                               const std::string& newStreamId, const std::string& newUserId) {
  if (IsAlive() && address == url && newStreamId == stream_id && newToken == token) return;
  if (ws) CloseConnection();
  url = address;
  token = newToken;
  stream_id = newStreamId;
  user_id = newUserId;
  ws = makeSocket ? makeSocket(url) : nullptr;
  engine::Log("[WS] Connect: " + url);
  if (!ws) {
    engine::Log("[WS] Error Received: not a ws or wss address");
    return;
  }
  // Each connection has its own inbox, so late notices from a retired socket reach a detached one
  // and cannot mix with the new stream's messages.
  inbox_ = std::make_shared<Inbox>();
  WsSocketHandlers handlers;
  // The handlers run on the socket's thread: they reach only the inbox and the socket, which
  // outlives its thread.
  WsSocket* socket = ws.get();
  auto opened = std::make_shared<bool>(false);
  // The join text is built here on the main thread, so the socket's thread never reads the id and
  // token fields. The opened flag lets it be sent only once.
  handlers.onOpen = [inbox = inbox_, socket, opened, join = JoinMessage(user_id, stream_id, token)] {
    {
      std::lock_guard lock(inbox->mu);
      if (!inbox->attached || *opened) return;
      *opened = true;
    }
    engine::Log("[WS] OnOpened");
    if (!socket->IsAlive()) return;
    engine::Log("[WS] Client:" + join);
    socket->Send(join);
  };
  handlers.onMessage = [inbox = inbox_](const std::string& text) {
    engine::Log("[WS] Message Received: " + text);
    auto parsed = ParseJson(text);
    // A message that is not a JSON object is stored as null; Dispatch skips it, yet it still
    // counts towards onDispatched.
    Json entry = parsed && parsed->is_object() ? std::move(*parsed) : Json();
    std::lock_guard lock(inbox->mu);
    if (inbox->attached) inbox->AllData.push_back(std::move(entry));
  };
  handlers.onError = [](const std::string& error) { engine::Log("[WS] Error Received: " + error); };
  // No reconnection: the page's next request for the stream opens a new socket.
  handlers.onClosed = [inbox = inbox_] {
    std::lock_guard lock(inbox->mu);
    if (inbox->attached)
      engine::Log("[WS] Connection ended; it stays closed until the stream is opened again");
  };
  ws->Connect(std::move(handlers));
}

void WebSocketsServer::SendText(const std::string& text) {
  if (!IsAlive()) return;
  const std::string message = CommentMessage(text);
  engine::Log("[WS] Client:" + message);
  ws->Send(message);
}

void WebSocketsServer::CloseConnection() {
  engine::Log("[WS] CloseConnection");
  if (inbox_) {
    std::lock_guard lock(inbox_->mu);
    inbox_->attached = false;
    inbox_->AllData.clear();
  }
  inbox_.reset();
  if (!ws) return;
  ws->Close();
  // Moving the unique_ptr leaves the socket at the same address, so the raw pointer held by onOpen
  // stays valid, and the main thread need not wait for the close to finish.
  retired_.push_back(std::move(ws));
}

void WebSocketsServer::Dispatch() {
  if (!inbox_) return;
  // Cleared before the swap, so the inbox gets back an empty list with its storage kept. Callbacks
  // run after the lock is released, because CloseConnection takes the same mutex.
  taken_.clear();
  {
    std::lock_guard lock(inbox_->mu);
    taken_.swap(inbox_->AllData);
  }
  // A handler may close the connection (leaving the page): the taken list is ours either way.
  for (const Json& message : taken_) {
    if (!message.is_object()) continue;
    const auto action = AsTextAt(message, "action");
    if (!action) continue;
    if (*action == "new_message") {
      if (getCommentData) getCommentData(message);
    } else if (*action == "online") {
      const Json* count = Find(message, "count");
      auto text = count ? TextForm(*count) : std::nullopt;
      if (text && onlineData) onlineData(*text);
    }
  }
  if (!taken_.empty() && onDispatched) onDispatched();
}

void WebSocketsServer::ReapRetired() {
  std::erase_if(retired_, [](const std::unique_ptr<WsSocket>& s) { return s->Finished(); });
}

void WebSocketsServer::Update() {
  Dispatch();
  if (!retired_.empty()) ReapRetired();
}

void WebSocketsServer::OnDisable() { CloseConnection(); }

void WebSocketsServer::OnDestroy() {
  if (ws) CloseConnection();
  // Destroying a retired socket joins its thread, so this may block briefly, unlike ReapRetired,
  // which drops only finished ones.
  retired_.clear();
}

}  // namespace lumora
