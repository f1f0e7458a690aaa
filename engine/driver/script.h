#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// One line of a UI script. Arguments are whitespace-separated; "..." quotes one argument
// (\" \\ \n \t inside), `#` outside quotes starts a comment.
enum class ScriptOp {
  Tap,           // tap PATH
  Type,          // type PATH TEXT
  Back,          // back
  WaitVisible,   // wait_visible PATH [TIMEOUT]
  WaitText,      // wait_text PATH TEXT [TIMEOUT]
  WaitGone,      // wait_gone PATH [TIMEOUT]
  CheckText,     // check_text PATH TEXT
  CheckVisible,  // check_visible PATH
  CheckGone,     // check_gone PATH
  Screenshot,    // screenshot FILE
  Dump,          // dump
  Sleep,         // sleep SECONDS
  Drag,          // drag PATH DX DY [FRAMES]: press on the node, move by (DX, DY) canvas px, release
};

std::string_view ScriptOpName(ScriptOp op);

struct ScriptStep {
  ScriptOp op = ScriptOp::Dump;
  std::string path;               // node path, or the file of a screenshot
  std::string text;               // type / wait_text / check_text
  std::optional<double> timeout;  // waits: real seconds; empty means the driver's default
  double seconds = 0;             // sleep: scene seconds
  float dx = 0, dy = 0;           // drag: canvas px
  int frames = 10;                // drag: frames the move takes
  int line = 0;                   // 1-based line in the script
  std::string source;             // the line as written, trimmed, for messages
};

struct ScriptError {
  int line = 0;
  std::string message;
};

struct Script {
  std::vector<ScriptStep> steps;
  std::vector<ScriptError> errors;
  bool ok() const { return errors.empty(); }
};

// Splits a line into arguments. Empty result for a blank or comment line; false with `error`
// set for an unterminated quote or an unknown escape.
bool TokenizeScriptLine(std::string_view line, std::vector<std::string>& out, std::string* error);

// Parses one line. nullopt without an error for blank and comment lines.
std::optional<ScriptStep> ParseScriptLine(std::string_view line, int lineNumber, std::string* error);

// Every line is parsed, so one run reports all the mistakes of a script.
Script ParseScript(std::string_view text);
// Reads and parses a file; an unreadable file is one error at line 0.
Script LoadScript(const std::string& path);

}  // namespace engine
