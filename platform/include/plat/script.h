// Scripted runs: ORV_SCRIPT=FILE drives the whole program through its own input. Owned by the
// platform's window layer; the message retrieval advances the run; tests and demos write the
// scripts.
//
// One command per line, `#` starts a comment, blank lines are skipped:
//   wait N            let N frames be presented (a wait for messages with nothing to retrieve
//                     counts as a frame too, so a program that waits never stalls the run)
//   key NAME          press and release a key (the key's character follows the press, as typing
//                     gives it); keydown NAME, keyup NAME
//   text STRING       type the rest of the line (UTF-8 in the script, cp1251 to the program)
//   move X Y          move the pointer (game pixels)
//   click X Y [right] left (or right) click; dblclick X Y [right]
//   press X Y [right], release X Y [right]: the button alone down or up (held between them)
//   shot FILE         write the last presented 640 x 480 frame as a binary PPM (P6)
//   quit              close the window (WM_CLOSE), as its close button does
//   until N WORDS...  wait until the program's state answers the condition WORDS (see below), at
//                     most N frames; when N frames pass first, a line on standard error says so and
//                     the script goes on
//   repeat N [until WORDS...]
//   ...
//   end               run the lines between N times, or fewer when the condition holds before a
//                     pass (checked before each one; a line on standard error when it never held,
//                     unless N is 1: `repeat 1 until C` runs its lines only when C does not hold)
// Conditions are the program's own (`set_script_condition`): the game answers them from its state,
// so a script waits for events whose order depends on the game's random rolls instead of counting
// frames. A condition the program does not know ends the run with exit code 2 naming the line.
// Key names: RETURN, ESCAPE, SPACE, TAB, BACKSPACE, F1..F12, LEFT, UP, RIGHT, DOWN, HOME, END,
// PAGEUP, PAGEDOWN, INSERT, DELETE, SHIFT, CONTROL, ALT, A..Z, 0..9.
//
// A run installs a VirtualClock (plat/clock.h) before the program reads the clock: time moves
// only when the program sleeps or waits for messages (10 ms per empty wait) and by 10 us per
// reading, so the same script and data give the same frames. Commands run when the program
// retrieves messages, up to the next `wait`; a `click` never pairs with an earlier click into a
// double click. At the end of the script the window is closed (WM_CLOSE). A script that cannot
// be read or parsed ends the program with exit code 2 after naming the file and line on standard
// error.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

struct ScriptCommand {
  enum class Kind { wait, key, keydown, keyup, text, move, click, dblclick, shot, quit, until, repeat, end, mousedown, mouseup };
  Kind kind = Kind::wait;
  int line = 0;
  int count = 0;       // wait, until (the frame limit), repeat (the passes)
  uint32_t vk = 0;     // key, keydown, keyup
  int x = 0, y = 0;    // move, click, dblclick, mousedown, mouseup
  bool right = false;  // click, dblclick, mousedown, mouseup
  std::string text;    // text (cp1251), shot (file name), until and repeat (the condition as written)
  std::vector<std::string> words;  // until, repeat: the condition's words (none: a plain repeat)
  size_t jump = 0;     // repeat: the command after its end; end: its repeat
};

// The program's answer to a condition (`words`, at least one): 1 it holds, 0 not yet, -1 the
// program knows no such condition.
using ScriptCondition = std::function<int(const std::vector<std::string>& words)>;
// Installs the program's conditions (an empty function: none).
void set_script_condition(ScriptCondition condition);

struct ScriptParseResult {
  bool ok = true;
  int error_line = 0;
  std::string error;
  std::vector<ScriptCommand> commands;
};

ScriptParseResult parse_script(std::string_view text);
// The VK_ code of a key name, 0 when there is none.
uint32_t script_key_code(std::string_view name);

class ScriptRunner {
 public:
  explicit ScriptRunner(std::vector<ScriptCommand> commands);
  // Runs commands until a wait that is not over, or the end (then the window gets WM_CLOSE).
  void step();
  // The program waited for messages and found none.
  void idle();
  bool finished() const { return finished_; }
  size_t position() const { return next_; }
  // Shots that could not be written (file names).
  const std::vector<std::string>& failed_shots() const { return failed_shots_; }

 private:
  void run(const ScriptCommand& command);
  bool holds(const ScriptCommand& command);
  struct Loop {
    size_t body = 0;  // the first command of the body
    int left = 0;     // passes left, this one included
  };
  std::vector<ScriptCommand> commands_;
  std::vector<Loop> loops_;
  size_t next_ = 0;
  bool waiting_ = false;
  const ScriptCommand* until_ = nullptr;  // the condition the wait ends on, if any
  uint64_t wait_until_ = 0;
  uint64_t idle_frames_ = 0;
  bool finished_ = false;
  std::vector<std::string> failed_shots_;
};

// Reads ORV_SCRIPT (once) and, when set, installs the virtual clock and loads the script;
// called early by static initialisation and again by the first message retrieval.
void init_scripted_run();
// The run in progress, or null.
ScriptRunner* scripted_run();
// Test support: runs this script (installing the virtual clock when `virtual_clock`); null stops.
void start_scripted_run(std::unique_ptr<ScriptRunner> runner, bool virtual_clock);

}  // namespace plat
