/*
 * Answers the client's backend calls on the loopback address from a local database, with faults
 * injected on demand. The constructor prepares the data, Bind creates the servers with their
 * routes, and Run serves until Stop, in that order. An operation passes from HandleBackend through
 * the fault list to Execute, which runs its handler; pages and admin calls have their own routes.
 * Operation and page handlers run one at a time under stateMu_, and both kinds of request leave an
 * entry in requests_. The stop flag under stopMu_ ends Run and cuts delays short.
 */
#include "devserver/backend.h"

#include <fmt/format.h>
#include <httplib.h>

#include <chrono>
#include <thread>

#include "devserver/connection.h"
#include "devserver/long_texts.h"
#include "devserver/media_files.h"
#include "devserver/request_har.h"

namespace lumora::devserver {
namespace {

constexpr const char* kJsonType = "application/json; charset=utf-8";
// Used twice: as the library's own limit and for the running count in the POST handler.
constexpr size_t kMaxPayload = 64u * 1024 * 1024;

bool IsLoopback(const std::string& addr) {
  // The last form is how an IPv6 socket reports an IPv4 loopback peer.
  return addr.starts_with("127.") || addr == "::1" || addr.starts_with("::ffff:127.");
}

// Lists the field names without their values, so what the user typed stays out of the console
// line. A text field "name" and an upload "photo" give "name,file:photo".
std::string KeysOf(const IncomingRequest& in) {
  std::string keys;
  for (const auto& [k, v] : in.data) {
    if (!keys.empty()) keys += ',';
    keys += ForLog(k, 32);
  }
  for (const auto& f : in.files) {
    if (!keys.empty()) keys += ',';
    keys += "file:" + ForLog(f.field, 32);
  }
  return keys;
}

void SendJson(httplib::Response& res, const Json& body, int status = 200) {
  res.status = status;
  res.set_content(Dump(body), kJsonType);
}

std::string SessionCookie(const std::string& token) {
  // Without Max-Age or Expires the cookie lasts only for the client's own session.
  return fmt::format("{}={}; Path=/; HttpOnly; SameSite=Lax", kSessionCookie, token);
}

}  // namespace

// The order matters: the directory must exist before the database file is opened in it, the areas
// are registered before Prepare runs on the registry, and LengthenDemoTexts works on the database
// that Prepare has set up.
Backend::Backend(BackendOptions options, Console& console)
    : options_(std::move(options)), console_(console), sms_(console) {
  std::error_code ec;
  std::filesystem::create_directories(options_.dataDir, ec);
  if (ec)
    throw DbError(
        fmt::format("cannot create data directory {}: {}", options_.dataDir.string(), ec.message()));
  RegisterAllAreas(registry_);
  registry_.SetMediaDir(options_.dataDir / "media");
  db_ = std::make_unique<Database>(options_.dataDir / "devserver.db");
  registry_.Prepare(*db_, SeedContext{Now(), options_.settings});
  if (options_.settings.longTexts) LengthenDemoTexts(*db_);
  for (auto& rule : options_.faults) faults_.Add(rule);
}

Backend::~Backend() = default;

// Unix seconds, from options_.clock when one is set. Seeding, operations and pages go by this
// clock, while started_ms in the request list is taken from the system clock.
int64_t Backend::Now() const {
  if (options_.clock) return options_.clock();
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// Port 0 lets the system pick a free port, and the number obtained is kept in mainPort_ or
// backupPort_. Without a backupPort no second server is created, and Run skips it. If only the
// backup port fails, the result is false although the main port is already bound.
bool Backend::Bind(int mainPort, std::optional<int> backupPort, std::string* error) {
  auto bind = [&](std::unique_ptr<httplib::Server>& server, int port, PortRole role, int* bound) {
    server = std::make_unique<httplib::Server>();
    // The routes go in before the port is bound, so no request can reach a server that lacks them.
    Install(*server, role);
    if (port == 0) {
      *bound = server->bind_to_any_port("127.0.0.1");
      if (*bound > 0) return true;
    } else if (server->bind_to_port("127.0.0.1", port)) {
      *bound = port;
      return true;
    }
    if (error) *error = fmt::format("cannot listen on 127.0.0.1:{} ({} port)", port, PortRoleName(role));
    return false;
  };
  if (!bind(main_, mainPort, PortRole::Main, &mainPort_)) return false;
  if (backupPort) {
    int bound = 0;
    if (!bind(backup_, *backupPort, PortRole::Backup, &bound)) return false;
    backupPort_ = bound;
  }
  return true;
}

void Backend::Install(httplib::Server& server, PortRole role) {
  // One request per connection: libcurl silently repeats a request whose reused connection
  // died without an answer, which would hide a "close" fault from the client under test.
  server.set_keep_alive_max_count(1);
  server.set_payload_max_length(kMaxPayload);
  // A GET has no body to read, so an empty one is passed on.
  server.Get("/backend/?", [this, role](const httplib::Request& req, httplib::Response& res) {
    HandleBackend(req, res, role, RequestBody{});
  });
  // The body is read here rather than by the library, which refuses URL-encoded forms over
  // 8 KiB: a long comment escaped twice by the client passes that easily.
  server.Post("/backend/?", [this, role](const httplib::Request& req, httplib::Response& res,
                                         const httplib::ContentReader& reader) {
    RequestBody body;
    size_t total = 0;
    // Adds up the whole body, all parts together. The chunk that goes over the limit is counted
    // too, which lets the status below tell 413 (total above the limit) from 400 (a body that
    // broke off).
    auto within = [&total](size_t n) { return (total += n) <= kMaxPayload; };
    bool complete = false;
    if (req.is_multipart_form_data()) {
      complete = reader(
          [&](const httplib::MultipartFormData& part) {
            body.parts.push_back(FilePart{part.name, part.filename, part.content_type, {}});
            return true;
          },
          [&](const char* data, size_t n) {
            // Content belongs to the part that the header callback added last, so without a part
            // there is nowhere to put it. Returning false ends the reading.
            if (body.parts.empty() || !within(n)) return false;
            body.parts.back().content.append(data, n);
            return true;
          });
    } else {
      complete = reader([&](const char* data, size_t n) {
        if (!within(n)) return false;
        body.text.append(data, n);
        return true;
      });
    }
    if (!complete) {
      console_.Error(fmt::format("[ERROR] {} POST: the body could not be read ({} bytes so far)",
                                 PortRoleName(role), total));
      res.status = total > kMaxPayload ? 413 : 400;
      res.set_content("Bad Request", "text/plain");
      return;
    }
    HandleBackend(req, res, role, body);
  });
  server.Get("/admin/([a-z_]+)",
             [this](const httplib::Request& req, httplib::Response& res) { HandleAdmin(req, res); });
  InstallMediaRoute(server, options_.dataDir / "media");
  // The lambda keeps a pointer to the handler, not a copy, so the registry's pages must stay in
  // place for as long as the server runs.
  for (const auto& [pattern, handler] : registry_.Pages())
    server.Get(pattern, [this, role, h = &handler](const httplib::Request& req, httplib::Response& res) {
      HandlePage(req, res, role, *h);
    });
  // HandleBackend catches a std::exception from an operation itself; this is for what escapes
  // elsewhere, such as from a page handler. The text goes to the console, and the client gets a
  // plain 500.
  server.set_exception_handler(
      [this](const httplib::Request& req, httplib::Response& res, std::exception_ptr ep) {
        std::string what = "unknown exception";
        try {
          if (ep) std::rethrow_exception(ep);
        } catch (const std::exception& e) {
          what = e.what();
        } catch (...) {
        }
        console_.Error(fmt::format("[ERROR] {} {}: {}", req.method, ForLog(req.path), what));
        res.status = 500;
        res.set_content("Internal Server Error", "text/plain");
      });
}

void Backend::HandleBackend(const httplib::Request& req, httplib::Response& res, PortRole role,
                            const RequestBody& body) {
  // The duration is measured on the steady clock, because the system clock used for started_ms may
  // be set while the request runs. An injected delay counts towards time_ms.
  const auto began = std::chrono::steady_clock::now();
  IncomingRequest in = ParseBackendRequest(req, role, body);
  MediaOriginScope mediaOrigin(req.local_port);
  Json entry = DescribeRequest(in);
  entry["started_ms"] = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::system_clock::now().time_since_epoch())
                            .count();
  entry["url"] = fmt::format("http://{}:{}{}?op_code={}", req.local_addr, req.local_port,
                             ForLog(req.path, 200), ForLog(in.opCodeText, 16));
  std::string opLabel = in.op ? in.OpName() : fmt::format("op_code={}", ForLog(in.opCodeText, 16));
  // Asked for each backend request, whether the operation is known or not; an unknown one passes
  // an empty name.
  FaultPlan plan = faults_.Take(in.op ? in.OpName() : std::string(), role);
  if (plan.delayMs > 0) {
    entry["delay_ms"] = plan.delayMs;
    console_.RequestLine(fmt::format("[DELAY] {} {} {} ms", PortRoleName(role), opLabel, plan.delayMs));
    Pause(plan.delayMs);
  }

  std::string outcome;
  bool drop = false;
  // A fault action takes the place of the operation: Execute is not called, so neither the data
  // nor the sessions change. With a delay and no action, the request is held up above and then
  // runs as usual.
  if (plan.action) {
    entry["fault"] = FaultKindName(*plan.action);
    switch (*plan.action) {
      case FaultKind::Close:
        outcome = "fault close";
        drop = true;
        break;
      case FaultKind::Http500:
        outcome = "fault http500";
        res.status = 500;
        res.set_content("Internal Server Error", "text/plain");
        break;
      case FaultKind::NotJson:
        outcome = "fault notjson";
        res.set_content("<html><body>Service temporarily unavailable</body></html>", "text/html");
        break;
      case FaultKind::Error:
      case FaultKind::Delay:
        outcome = fmt::format("fault error {}", plan.errorCode);
        SendJson(res, Envelope(OpResult::Fail(plan.errorCode)));
        break;
    }
  } else {
    try {
      OpResult result = Execute(in, res);
      entry["result"] = result.ok ? 1 : 0;
      if (!result.ok) entry["error_code"] = result.code;
      if (!result.why.empty()) entry["why"] = result.why;
      outcome = result.ok ? "ok" : fmt::format("error {}", result.code);
      if (!result.why.empty()) outcome += fmt::format(" ({})", ForLog(result.why, 120));
      // A refused operation still answers with HTTP 200, and the failure is told in the envelope.
      // Of the operations that are really run, only one that throws gives 500.
      SendJson(res, Envelope(result));
    } catch (const std::exception& e) {
      console_.Error(fmt::format("[ERROR] {}: {}", opLabel, e.what()));
      outcome = "internal error";
      entry["internal_error"] = true;
      res.status = 500;
      res.set_content("Internal Server Error", "text/plain");
    }
  }

  entry["outcome"] = outcome;
  // A dropped connection is logged with status 0 and size -1. The notjson fault sets no status,
  // and httplib sends that as 200, so 200 is logged.
  entry["status"] = drop ? 0 : (res.status > 0 ? res.status : 200);
  entry["reply_size"] = drop ? -1 : static_cast<int64_t>(res.body.size());
  entry["time_ms"] =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - began).count();
  // Added before the reply goes out, so a client that already has its answer can find the request
  // in the list. The entry is moved from here and must not be read below.
  requests_.Add(std::move(entry));
  console_.RequestLine(fmt::format("[REQUEST] {} {} {} keys={} -> {}", PortRoleName(role), in.method, opLabel,
                                   KeysOf(in), outcome));

  if (drop && !DropConnection(req.remote_addr, req.remote_port, req.local_port)) {
    // Without the socket, break the reply instead: a body shorter than its announced length is
    // a transport error for the client as well.
    console_.Error("[ERROR] could not find the connection to drop; sending a truncated reply");
    res.set_content_provider(1024, "application/json",
                             [](size_t, size_t, httplib::DataSink&) { return false; });
  }
}

// Pages land in the request list beside the operations, so a test sees a payment as it happened.
void Backend::HandlePage(const httplib::Request& req, httplib::Response& res, PortRole role,
                         const PageHandler& handler) {
  if (!IsLoopback(req.remote_addr)) {
    res.status = 403;
    res.set_content("Forbidden", "text/plain");
    return;
  }
  const auto began = std::chrono::steady_clock::now();
  // The origin is the address and port this request came in on, so a link built from it leads back
  // to the same server.
  PageContext ctx{*db_, Now(), fmt::format("http://{}:{}", req.local_addr, req.local_port), {}, {}};
  // Match 0 is the whole path, so the groups start at 1: a pattern "/a/([0-9]+)" asked for "/a/42"
  // gives the single capture "42".
  for (size_t i = 1; i < req.matches.size(); ++i) ctx.captures.push_back(req.matches[i].str());
  for (const auto& [k, v] : req.params) ctx.query.emplace_back(k, v);
  PageReply reply;
  {
    // The same lock that Execute takes, which keeps a page and an operation from working on the
    // database at the same moment. It is released before the reply is filled in and logged.
    std::lock_guard lock(stateMu_);
    reply = handler(ctx);
  }
  if (!reply.location.empty()) {
    // A location wins over reply.status; 303 makes the browser fetch the new place with GET.
    res.status = 303;
    res.set_header("Location", reply.location);
  } else {
    res.status = reply.status;
  }
  res.set_content(reply.body, reply.contentType);

  // Pages do not go through ParseBackendRequest, so a request with just the role and method stands
  // in to give the entry its base fields. The "op" value "page" then sets it apart from
  // operations.
  IncomingRequest in;
  in.role = role;
  in.method = req.method;
  Json entry = DescribeRequest(in);
  entry["op"] = "page";
  entry["page"] = ForLog(req.path, 200);
  entry["started_ms"] = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::system_clock::now().time_since_epoch())
                            .count();
  entry["url"] = fmt::format("{}{}", ctx.origin, ForLog(req.path, 200));
  entry["outcome"] = reply.outcome.empty() ? "page" : reply.outcome;
  entry["status"] = res.status;
  entry["reply_size"] = static_cast<int64_t>(res.body.size());
  entry["time_ms"] =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - began).count();
  requests_.Add(std::move(entry));
  console_.RequestLine(fmt::format("[PAGE] {} GET {} -> {} {}", PortRoleName(role), ForLog(req.path, 120),
                                   res.status, ForLog(reply.outcome, 60)));
}

// Finds the operation, checks the session, runs the handler and then applies the session changes
// the handler asked for in ctx. An operation that is missing or not registered fails before the
// lock is taken.
OpResult Backend::Execute(const IncomingRequest& in, httplib::Response& res) {
  if (!in.op) return OpResult::Fail(err::kNoSuchOperation);
  const Registry::Op* op = registry_.Find(*in.op);
  if (!op) return OpResult::Fail(err::kNoSuchOperation);

  // Held from the session lookup until the cookie is set, so a sign-out in another request cannot
  // slip in between the check and the handler.
  std::lock_guard lock(stateMu_);
  std::optional<int64_t> user = sessions_.UserOf(in.sessionToken);
  // An operation open to all still gets the user when there is a session; only SignedIn ones
  // insist on it.
  if (op->access == Access::SignedIn && !user) return OpResult::Fail(err::kNotSignedIn);

  OpContext ctx{in,   *db_,         sms_,  options_.settings, Now(),
                user, std::nullopt, false, std::nullopt,      &registry_};
  OpResult result = op->handler(ctx);
  // A failed operation leaves the sessions alone, whatever its handler set in ctx.
  if (!result.ok) return result;
  // Must come before Open below: if the same user is signed in again by this operation, closing
  // afterwards would end the fresh session too.
  if (ctx.signOutEverywhere) sessions_.CloseUser(*ctx.signOutEverywhere);
  if (ctx.signOut || ctx.signInAs) {
    // The token the client sent is closed on sign-in as well as on sign-out. After a plain
    // sign-out, Max-Age=0 makes the client delete its cookie.
    if (!in.sessionToken.empty()) sessions_.Close(in.sessionToken);
    // Signing in always gets a fresh token, so a cookie set before sign-in is never promoted.
    if (ctx.signInAs)
      res.set_header("Set-Cookie", SessionCookie(sessions_.Open(*ctx.signInAs)));
    else
      res.set_header("Set-Cookie",
                     fmt::format("{}=; Path=/; Max-Age=0; HttpOnly; SameSite=Lax", kSessionCookie));
  }
  return result;
}

// Lets a test steer the faults and look at requests and SMS codes; the word captured from the path
// picks the call. Admin calls are not added to requests_, so reading the list does not change it.
void Backend::HandleAdmin(const httplib::Request& req, httplib::Response& res) {
  if (!IsLoopback(req.remote_addr)) {
    SendJson(res, Json{{"ok", false}, {"error", "loopback only"}}, 403);
    return;
  }
  // A missing parameter becomes an empty string, so the calls below see no difference between
  // absent and empty.
  auto param = [&](const char* key) { return req.has_param(key) ? req.get_param_value(key) : std::string(); };
  const std::string what = req.matches.size() > 1 ? req.matches[1].str() : std::string();

  if (what == "fault") {
    std::string error;
    auto rule =
        MakeFaultRule(param("op"), param("kind"), param("value"), param("count"), param("where"), &error);
    if (!rule) {
      SendJson(res, Json{{"ok", false}, {"error", error}}, 400);
      return;
    }
    // Described first, because the next line moves the rule into the fault list.
    Json described = DescribeFault(*rule);
    faults_.Add(std::move(*rule));
    console_.RequestLine(fmt::format("[ADMIN] fault {}", Dump(described)));
    SendJson(res, Json{{"ok", true}, {"fault", described}});
  } else if (what == "clear") {
    faults_.Clear();
    SendJson(res, Json{{"ok", true}});
  } else if (what == "faults") {
    SendJson(res, faults_.List());
  } else if (what == "requests") {
    // ?format=har: the same list as an HTTP Archive, to lay beside the client's.
    SendJson(res, param("format") == "har" ? RequestsAsHar(requests_.List()) : requests_.List());
  } else if (what == "clear_requests") {
    requests_.Clear();
    SendJson(res, Json{{"ok", true}});
  } else if (what == "sms") {
    std::string phone = DigitsOnly(param("phone"));
    auto code = sms_.LastCode(phone);
    if (!code) {
      SendJson(res, Json{{"ok", false}, {"error", "no SMS was sent to this phone"}}, 404);
      return;
    }
    SendJson(res, Json{{"ok", true}, {"phone", phone}, {"code", *code}});
  } else {
    SendJson(res, Json{{"ok", false}, {"error", "unknown admin call"}}, 404);
  }
}

// Waits on the stop signal instead of sleeping, so Stop wakes a delayed request at once and a long
// delay does not hold up the shutdown.
void Backend::Pause(int ms) {
  std::unique_lock lock(stopMu_);
  stopCv_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return stopping_; });
}

// Needs a successful Bind first. Each bound server listens on a thread of its own, while the
// calling thread sleeps until Stop and then ends the listeners.
void Backend::Run() {
  std::atomic<int> listening{0};
  std::vector<std::thread> threads;
  for (httplib::Server* server : {main_.get(), backup_.get()}) {
    if (!server) continue;
    // Counted here and not inside the thread; otherwise the loop below could read 0 before a
    // thread had started and skip stopping its server.
    ++listening;
    threads.emplace_back([this, server, &listening] {
      bool ok = server->listen_after_bind();
      --listening;
      bool stopping = false;
      {
        std::lock_guard lock(stopMu_);
        stopping = stopping_;
      }
      // A listener that ends by itself stops the whole back end, so Run returns instead of
      // carrying on with one port.
      if (!stopping) {
        console_.Error(ok ? "[ERROR] a listener ended unexpectedly" : "[ERROR] a listener failed");
        Stop();
      }
    });
  }
  {
    std::unique_lock lock(stopMu_);
    // The flag is checked before sleeping, so a Stop that came before this point is not missed.
    stopCv_.wait(lock, [this] { return stopping_; });
  }
  // A stop that came before a listener got going is not seen by it: ask until all have ended.
  while (listening > 0) {
    for (httplib::Server* server : {main_.get(), backup_.get()})
      if (server) server->stop();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // The threads use the local counter by reference, so they must have ended before Run returns.
  for (auto& t : threads) t.join();
}

// Only raises the flag and wakes the waiters; Run does the stopping of the servers. Setting the
// flag under the lock keeps a waiter from missing the wake-up between its check and its sleep.
void Backend::Stop() {
  {
    std::lock_guard lock(stopMu_);
    stopping_ = true;
  }
  stopCv_.notify_all();
}

}  // namespace lumora::devserver
