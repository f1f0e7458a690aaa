#pragma once
#include <cstddef>
#include <memory>
#include <string>

#include "core/protocol/json.h"

// The live-comment socket of the streams area: a WebSocket endpoint on a loopback port of its own
// (ws://127.0.0.1:<port>/comments), on one thread. A client joins a stream with the token the
// stream's reply gave it; comments go to everyone in that stream, and every join and leave sends
// the stream's viewer count. The same port answers GET /admin/comments?stream_id=N with what
// the stream saw (tests read it).
namespace lumora::devserver {

struct CommentTicket {
  std::string streamId, userId;
  std::string userFio;  // the author's name on comments; " " for a guest
};

class CommentHub {
 public:
  // The hub of the process, listening from its first use until exit.
  static CommentHub& Instance();

  CommentHub();
  ~CommentHub();
  CommentHub(const CommentHub&) = delete;
  CommentHub& operator=(const CommentHub&) = delete;

  // The socket's address; "" when it cannot listen.
  std::string Url();
  // A new token for one user in one stream; the join must name the same stream and user.
  std::string IssueToken(CommentTicket ticket);
  // What the stream saw: {"viewers":N,"joins":[user ids],"comments":[{"user_id","user_fio","comment"}]}.
  Json StreamLog(const std::string& streamId);

  // Defined with the socket; public so the connections there can name it.
  struct State;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace lumora::devserver
