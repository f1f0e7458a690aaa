/*
 * Turns the text of a command script into typed steps and a list of errors, without running any of
 * them. LoadScript reads the file and passes its text to ParseScript, which cuts it into lines and
 * gives each to ParseScriptLine. That function splits the line into tokens, looks the command up
 * in kOps, checks the argument count against that table and then the values by command. A bad line
 * adds an error and parsing goes on, so one pass reports the bad lines of the whole script.
 */
#include "engine/driver/script.h"

#include <fmt/format.h>

#include <charconv>
#include <cmath>
#include <fstream>
#include <sstream>

#include "engine/render/utf8.h"

namespace engine {
namespace {

constexpr double kMaxTimeout = 3600;
constexpr double kMaxSleep = 86400;
constexpr std::streamoff kMaxScriptBytes = 4 << 20;

struct OpInfo {
  ScriptOp op;
  std::string_view name;
  int minArgs, maxArgs;
  std::string_view usage;
};

// Argument counts leave out the command itself. ParseScriptLine indexes args up to these minimums
// without further checks, so lowering one means guarding the matching case there.
constexpr OpInfo kOps[] = {
    {ScriptOp::Tap, "tap", 1, 1, "tap PATH"},
    {ScriptOp::Type, "type", 2, 2, "type PATH TEXT"},
    {ScriptOp::Back, "back", 0, 0, "back"},
    {ScriptOp::WaitVisible, "wait_visible", 1, 2, "wait_visible PATH [TIMEOUT]"},
    {ScriptOp::WaitText, "wait_text", 2, 3, "wait_text PATH TEXT [TIMEOUT]"},
    {ScriptOp::WaitGone, "wait_gone", 1, 2, "wait_gone PATH [TIMEOUT]"},
    {ScriptOp::CheckText, "check_text", 2, 2, "check_text PATH TEXT"},
    {ScriptOp::CheckVisible, "check_visible", 1, 1, "check_visible PATH"},
    {ScriptOp::CheckGone, "check_gone", 1, 1, "check_gone PATH"},
    {ScriptOp::Screenshot, "screenshot", 1, 1, "screenshot FILE"},
    {ScriptOp::Dump, "dump", 0, 0, "dump"},
    {ScriptOp::Sleep, "sleep", 1, 1, "sleep SECONDS"},
    {ScriptOp::Drag, "drag", 3, 4, "drag PATH DX DY [FRAMES]"},
};

const OpInfo* FindOp(std::string_view name) {
  for (auto& o : kOps)
    if (o.name == name) return &o;
  return nullptr;
}

// The loop has no increment because DecodeUtf8 moves pos forward.
bool ValidUtf8(std::string_view s) {
  for (size_t pos = 0; pos < s.size();) {
    size_t before = pos;
    char32_t cp = DecodeUtf8(s, pos);
    // A real U+FFFD takes three bytes; one byte consumed means a malformed sequence.
    if (cp == kReplacementChar && pos - before == 1) return false;
  }
  return true;
}

// The whole string must be a finite number: "1.5s" fails because parsing stops at the s, and "inf"
// fails the isfinite test. from_chars accepts no leading plus sign or space and ignores the
// locale.
std::optional<double> ParseNumber(const std::string& s) {
  double v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || end != s.data() + s.size() || !std::isfinite(v)) return std::nullopt;
  return v;
}

std::string_view Trim(std::string_view s) {
  auto b = s.find_first_not_of(" \t\r\n");
  if (b == std::string_view::npos) return {};
  auto e = s.find_last_not_of(" \t\r\n");
  return s.substr(b, e - b + 1);
}

}  // namespace

std::string_view ScriptOpName(ScriptOp op) {
  for (auto& o : kOps)
    if (o.op == op) return o.name;
  return "?";
}

// Splits a line into arguments, so that type a/b "x y" # note gives type, a/b and x y. On false,
// out may still hold the tokens read before the error.
bool TokenizeScriptLine(std::string_view line, std::vector<std::string>& out, std::string* error) {
  out.clear();
  size_t i = 0;
  const auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (i < line.size()) {
    while (i < line.size() && isSpace(line[i])) ++i;
    // A # starts a comment only where a token would begin; in a#b it is part of the argument.
    if (i >= line.size() || line[i] == '#') break;
    std::string token;
    if (line[i] == '"') {
      const size_t start = i++;
      bool closed = false;
      while (i < line.size()) {
        char c = line[i++];
        if (c == '"') {
          closed = true;
          break;
        }
        if (c != '\\') {
          token += c;
          continue;
        }
        // A backslash as the last character leaves closed false, so it is reported as an
        // unterminated quote.
        if (i >= line.size()) break;
        char e = line[i++];
        switch (e) {
          case '"':
            token += '"';
            break;
          case '\\':
            token += '\\';
            break;
          case 'n':
            token += '\n';
            break;
          case 't':
            token += '\t';
            break;
          default:
            if (error) *error = fmt::format("unknown escape \\{} in a quoted argument", e);
            return false;
        }
      }
      if (!closed) {
        if (error) *error = fmt::format("unterminated quote at column {}", start + 1);
        return false;
      }
      // Rejects "ab"c instead of joining the pieces: at the start of a line, i is 4 after the
      // closing quote, so column 5 is reported. A # may follow directly.
      if (i < line.size() && !isSpace(line[i]) && line[i] != '#') {
        if (error) *error = fmt::format("a space must follow the closing quote at column {}", i + 1);
        return false;
      }
    } else {
      // Escapes have no meaning here, so a backslash is kept as it stands.
      while (i < line.size() && !isSpace(line[i])) {
        if (line[i] == '"') {
          if (error) *error = fmt::format("a quote inside an unquoted argument at column {}", i + 1);
          return false;
        }
        token += line[i++];
      }
    }
    // Pushed even when empty, so "" counts as an argument.
    out.push_back(std::move(token));
  }
  return true;
}

// Has three outcomes: a step, nullopt with a message for a bad line, and nullopt with an empty
// error for a blank or comment line. ParseScript tells the last two apart by that empty string,
// which is why error is cleared before anything else.
std::optional<ScriptStep> ParseScriptLine(std::string_view line, int lineNumber, std::string* error) {
  std::string why;
  const auto fail = [&](std::string message) -> std::optional<ScriptStep> {
    if (error) *error = std::move(message);
    return std::nullopt;
  };
  if (error) error->clear();
  if (!ValidUtf8(line)) return fail("the line is not valid UTF-8");
  std::vector<std::string> args;
  if (!TokenizeScriptLine(line, args, &why)) return fail(why);
  if (args.empty()) return std::nullopt;

  const OpInfo* info = FindOp(args[0]);
  if (!info) return fail(fmt::format("unknown command \"{}\"", args[0]));
  const int n = static_cast<int>(args.size()) - 1;
  if (n < info->minArgs || n > info->maxArgs)
    return fail(fmt::format("{} takes {}; usage: {}", info->name,
                            info->minArgs == info->maxArgs
                                ? fmt::format("{} argument{}", info->minArgs, info->minArgs == 1 ? "" : "s")
                                : fmt::format("{} to {} arguments", info->minArgs, info->maxArgs),
                            info->usage));

  ScriptStep step;
  step.op = info->op;
  step.line = lineNumber;
  step.source = std::string(Trim(line));
  // This check and timeoutArg leave the reason in why and return false; the single fail call after
  // the switch reports it.
  const auto requirePath = [&](const std::string& p, std::string_view what) {
    if (p.empty()) why = fmt::format("{} must not be empty", what);
    return !p.empty();
  };
  const auto timeoutArg = [&](size_t index) {
    // An omitted timeout is valid and leaves the step's default in place.
    if (args.size() <= index) return true;
    auto v = ParseNumber(args[index]);
    if (!v || *v <= 0 || *v > kMaxTimeout) {
      why = fmt::format("timeout must be a number of seconds above 0 and at most {}: \"{}\"", kMaxTimeout,
                        args[index]);
      return false;
    }
    step.timeout = *v;
    return true;
  };

  bool ok = true;
  switch (step.op) {
    case ScriptOp::Back:
    case ScriptOp::Dump:
      break;
    case ScriptOp::Tap:
    case ScriptOp::CheckVisible:
    case ScriptOp::CheckGone:
      step.path = args[1];
      ok = requirePath(step.path, "the path");
      break;
    case ScriptOp::WaitVisible:
    case ScriptOp::WaitGone:
      step.path = args[1];
      ok = requirePath(step.path, "the path") && timeoutArg(2);
      break;
    // Only the path must be non-empty; an empty text is accepted.
    case ScriptOp::Type:
    case ScriptOp::CheckText:
      step.path = args[1];
      step.text = args[2];
      ok = requirePath(step.path, "the path");
      break;
    case ScriptOp::WaitText:
      step.path = args[1];
      step.text = args[2];
      ok = requirePath(step.path, "the path") && timeoutArg(3);
      break;
    case ScriptOp::Screenshot:
      step.path = args[1];
      ok = requirePath(step.path, "the file name");
      break;
    case ScriptOp::Sleep: {
      auto v = ParseNumber(args[1]);
      if (!v || *v < 0 || *v > kMaxSleep) {
        why = fmt::format("sleep takes a number of seconds from 0 to {}: \"{}\"", kMaxSleep, args[1]);
        ok = false;
      } else {
        step.seconds = *v;
      }
      break;
    }
    case ScriptOp::Drag: {
      step.path = args[1];
      auto dx = ParseNumber(args[2]), dy = ParseNumber(args[3]);
      // Ten frames when the argument is left out. That default passes the range test below, so the
      // message that reads args[4] is reached only when the argument exists.
      auto frames = args.size() > 4 ? ParseNumber(args[4]) : std::optional<double>(10);
      ok = requirePath(step.path, "the path");
      if (ok && (!dx || !dy || std::fabs(*dx) > 10000 || std::fabs(*dy) > 10000)) {
        why = fmt::format("drag takes two distances in canvas px: \"{}\" \"{}\"", args[2], args[3]);
        ok = false;
      } else if (ok && (!frames || *frames < 1 || *frames > 600 || *frames != std::floor(*frames))) {
        why = fmt::format("drag takes a whole number of frames from 1 to 600: \"{}\"", args[4]);
        ok = false;
      } else if (ok) {
        step.dx = static_cast<float>(*dx);
        step.dy = static_cast<float>(*dy);
        step.frames = static_cast<int>(*frames);
      }
      break;
    }
  }
  if (!ok) return fail(why);
  return step;
}

Script ParseScript(std::string_view text) {
  Script script;
  // Drops a UTF-8 byte order mark, which would otherwise become part of the first token.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  int lineNumber = 0;
  size_t pos = 0;
  // With <=, text ending in a newline gives one more empty line, which adds nothing: "back\n" has
  // size 5, so after the first line pos is 5 and the second line is empty.
  while (pos <= text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    ++lineNumber;
    std::string error;
    if (auto step = ParseScriptLine(line, lineNumber, &error))
      script.steps.push_back(std::move(*step));
    else if (!error.empty())
      script.errors.push_back({lineNumber, std::move(error)});
    if (end == text.size()) break;
    pos = end + 1;
  }
  return script;
}

Script LoadScript(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    Script s;
    s.errors.push_back({0, fmt::format("cannot read the script {}", path)});
    return s;
  }
  // Measured before reading, so that an oversized file is turned down without loading it into
  // memory.
  in.seekg(0, std::ios::end);
  if (in.tellg() > kMaxScriptBytes) {
    Script s;
    s.errors.push_back({0, fmt::format("the script {} is larger than {} bytes", path, kMaxScriptBytes)});
    return s;
  }
  in.seekg(0);
  std::ostringstream buf;
  buf << in.rdbuf();
  return ParseScript(buf.str());
}

}  // namespace engine
