// Scripted runs: the parser and the runner.
#include "plat/script.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "plat/backend.h"
#include "plat/clock.h"
#include "plat/cp1251.h"
#include "plat/keys.h"
#include "plat/messages.h"
#include "plat/process.h"
#include "window_internal.h"

namespace plat {

namespace {

std::string upper(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

// At most ten characters are taken, sign included, so the 64-bit sum cannot overflow before the
// range check. On failure *out is left as it was.
bool parse_int(std::string_view s, int min, int max, int* out) {
  if (s.empty() || s.size() > 10) return false;
  int64_t v = 0;
  size_t i = 0;
  bool negative = s[0] == '-';
  if (negative) i = 1;
  if (i == s.size()) return false;
  for (; i < s.size(); ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    v = v * 10 + (s[i] - '0');
  }
  if (negative) v = -v;
  if (v < min || v > max) return false;
  *out = static_cast<int>(v);
  return true;
}

// The words are views into the line and must not outlive it.
std::vector<std::string_view> split_words(std::string_view line) {
  std::vector<std::string_view> words;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
    if (i > start) words.push_back(line.substr(start, i - start));
  }
  return words;
}

// Strict UTF-8 to cp1251; false when a character has no code.
bool to_cp1251(std::string_view utf8, std::string* out) {
  out->clear();
  for (size_t i = 0; i < utf8.size();) {
    char32_t u = 0;
    size_t len = cp1251_detail::decode_utf8(utf8.data(), utf8.size(), i, u);
    if (len == 0) return false;
    int code = cp1251_detail::from_unicode(u);
    if (code < 0) return false;
    out->push_back(static_cast<char>(code));
    i += len;
  }
  return true;
}

// Built on first use, so it is ready even when early_clock asks for it during static
// initialization.
VirtualClock& script_clock() {
  static VirtualClock clock(0);
  return clock;
}

// A run asked for by the environment comes here twice, from early_clock and from
// init_scripted_run, and both times installs the same clock.
void install_script_clock() {
  script_clock().set_read_step_us(10);
  set_clock(&script_clock());
}

// The virtual clock goes in before anything reads the clock (the program's static objects and
// its entry may), when the environment asks for a run.
const bool early_clock = [] {
  // Only the variable is looked at here. The script is read and checked later, by
  // init_scripted_run.
  const char* path = std::getenv("ORV_SCRIPT");
  if (path && *path) install_script_clock();
  return true;
}();

std::unique_ptr<ScriptRunner>& runner() {
  static std::unique_ptr<ScriptRunner> r;
  return r;
}

// Set by init_scripted_run and by start_scripted_run, so a runner started from code is not
// replaced by the script of the environment.
bool env_checked = false;

ScriptCondition& script_condition() {
  static ScriptCondition condition;
  return condition;
}

// Rebuilds a condition with single blanks between its words, for use in messages.
std::string join_words(const std::vector<std::string_view>& w, size_t from) {
  std::string out;
  for (size_t i = from; i < w.size(); ++i) {
    if (!out.empty()) out += ' ';
    out.append(w[i]);
  }
  return out;
}

}  // namespace

// Case does not matter, and 0 means an unknown name. Letters and digits are their own key codes:
// "a" gives 0x41.
uint32_t script_key_code(std::string_view name) {
  std::string n = upper(name);
  if (n.size() == 1 && ((n[0] >= 'A' && n[0] <= 'Z') || (n[0] >= '0' && n[0] <= '9')))
    return static_cast<uint32_t>(n[0]);
  // F alone was taken as a letter above. F13 is out of range, finds no entry in the table and ends
  // as 0.
  if (n.size() >= 2 && n[0] == 'F') {
    int f = 0;
    if (parse_int(std::string_view(n).substr(1), 1, 12, &f)) return VK_F1 + static_cast<uint32_t>(f - 1);
  }
  static const struct {
    const char* name;
    uint32_t vk;
  } names[] = {{"RETURN", VK_RETURN}, {"ESCAPE", VK_ESCAPE}, {"SPACE", VK_SPACE},
               {"TAB", VK_TAB},       {"BACKSPACE", VK_BACK}, {"LEFT", VK_LEFT},
               {"UP", VK_UP},         {"RIGHT", VK_RIGHT},    {"DOWN", VK_DOWN},
               {"HOME", VK_HOME},     {"END", VK_END},        {"PAGEUP", VK_PRIOR},
               {"PAGEDOWN", VK_NEXT}, {"INSERT", VK_INSERT},  {"DELETE", VK_DELETE},
               {"SHIFT", VK_SHIFT},   {"CONTROL", VK_CONTROL}, {"ALT", VK_MENU}};
  for (const auto& e : names)
    if (n == e.name) return e.vk;
  return 0;
}

// Goes through the text once, one command to a line, and pairs each end with its repeat through a
// stack of indexes. The first error stops it and empties the command list, so a script with a
// mistake never runs in part.
ScriptParseResult parse_script(std::string_view text) {
  ScriptParseResult result;
  std::vector<size_t> open_repeats;  // indexes of the repeats without their end yet
  int line_no = 0;
  size_t pos = 0;
  auto fail = [&](const std::string& message) {
    result.ok = false;
    result.error_line = line_no;
    result.error = message;
    result.commands.clear();
    return result;
  };
  // The position may equal the size: an empty text, or one that ends with a line break, still has
  // a last empty line, which is skipped below.
  while (pos <= text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    pos = end + 1;
    ++line_no;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    size_t first = line.find_first_not_of(" \t");
    if (first == std::string_view::npos || line[first] == '#') {
      if (end == text.size()) break;
      continue;
    }
    line.remove_prefix(first);
    size_t word_end = line.find_first_of(" \t");
    std::string verb = upper(line.substr(0, word_end));
    ScriptCommand c;
    c.line = line_no;
    // Handled before comments are cut and words are split, so blanks and # signs stay part of the
    // text.
    if (verb == "TEXT") {
      // The rest of the line after one separator, as it stands.
      std::string_view rest = word_end == std::string_view::npos ? std::string_view() : line.substr(word_end + 1);
      c.kind = ScriptCommand::Kind::text;
      if (!to_cp1251(rest, &c.text)) return fail("text has a character outside cp1251 or bad UTF-8");
      result.commands.push_back(c);
      if (end == text.size()) break;
      continue;
    }
    size_t hash = line.find('#');
    if (hash != std::string_view::npos) line = line.substr(0, hash);
    std::vector<std::string_view> w = split_words(line);
    // The line starts with a character that is neither a blank nor #, so there is at least one
    // word and the subtraction cannot wrap.
    auto args = w.size() - 1;
    if (verb == "WAIT") {
      c.kind = ScriptCommand::Kind::wait;
      if (args != 1 || !parse_int(w[1], 0, 100000000, &c.count)) return fail("wait needs a frame count");
    } else if (verb == "KEY" || verb == "KEYDOWN" || verb == "KEYUP") {
      c.kind = verb == "KEY" ? ScriptCommand::Kind::key
               : verb == "KEYDOWN" ? ScriptCommand::Kind::keydown
                                   : ScriptCommand::Kind::keyup;
      if (args != 1) return fail(verb + " needs one key name");
      c.vk = script_key_code(w[1]);
      if (!c.vk) return fail("unknown key name \"" + std::string(w[1]) + "\"");
    } else if (verb == "MOVE" || verb == "CLICK" || verb == "DBLCLICK" || verb == "MOUSEDOWN" || verb == "MOUSEUP") {
      c.kind = verb == "MOVE"        ? ScriptCommand::Kind::move
               : verb == "CLICK"     ? ScriptCommand::Kind::click
               : verb == "MOUSEDOWN" ? ScriptCommand::Kind::mousedown
               : verb == "MOUSEUP"   ? ScriptCommand::Kind::mouseup
                                     : ScriptCommand::Kind::dblclick;
      bool may_right = c.kind != ScriptCommand::Kind::move;
      if (args == 3 && may_right && upper(w[3]) == "RIGHT")
        c.right = true;
      else if (args != 2)
        return fail(verb + (may_right ? " needs X Y [right]" : " needs X Y"));
      if (!parse_int(w[1], 0, 639, &c.x) || !parse_int(w[2], 0, 479, &c.y))
        return fail("coordinates must lie within 0..639 and 0..479");
    } else if (verb == "SHOT") {
      c.kind = ScriptCommand::Kind::shot;
      if (args != 1) return fail("shot needs one file name (without blanks)");
      c.text = std::string(w[1]);
    } else if (verb == "QUIT") {
      c.kind = ScriptCommand::Kind::quit;
      if (args != 0) return fail("quit takes nothing");
    } else if (verb == "UNTIL") {
      c.kind = ScriptCommand::Kind::until;
      // The words go to the condition when it is tested; the joined text is for messages.
      if (args < 2 || !parse_int(w[1], 1, 100000000, &c.count))
        return fail("until needs a frame limit and a condition");
      for (size_t i = 2; i < w.size(); ++i) c.words.emplace_back(w[i]);
      c.text = join_words(w, 2);
    } else if (verb == "REPEAT") {
      c.kind = ScriptCommand::Kind::repeat;
      // "repeat 5" and "repeat 5 until x" pass. "repeat 5 until" is refused because the condition
      // has no words.
      if (args < 1 || !parse_int(w[1], 1, 100000, &c.count) || (args >= 2 && upper(w[2]) != "UNTIL") || args == 2)
        return fail("repeat needs a count of passes, then optionally until and a condition");
      for (size_t i = 3; i < w.size(); ++i) c.words.emplace_back(w[i]);
      c.text = join_words(w, 3);
      // This command is added at the bottom of the loop, so the current size will be its index.
      open_repeats.push_back(result.commands.size());
    } else if (verb == "END") {
      c.kind = ScriptCommand::Kind::end;
      if (args != 0) return fail("end takes nothing");
      if (open_repeats.empty()) return fail("end without its repeat");
      c.jump = open_repeats.back();
      open_repeats.pop_back();
      // The end points to its repeat and the repeat to the command after the end. With the repeat
      // at 0, one command at 1 and the end at 2, the end gets 0 and the repeat gets 3.
      result.commands[c.jump].jump = result.commands.size() + 1;
    } else {
      return fail("unknown command \"" + std::string(w[0]) + "\"");
    }
    result.commands.push_back(c);
    if (end == text.size()) break;
  }
  if (!open_repeats.empty()) {
    // The error names the line of the innermost open repeat, not the last line of the script.
    line_no = result.commands[open_repeats.back()].line;
    return fail("repeat without its end");
  }
  return result;
}

void set_script_condition(ScriptCondition condition) { script_condition() = std::move(condition); }

ScriptRunner::ScriptRunner(std::vector<ScriptCommand> commands) : commands_(std::move(commands)) {}

// Counts calls made during a wait. The step function adds them to the presented frames, so a wait
// also runs out while the picture does not change.
void ScriptRunner::idle() {
  if (waiting_) ++idle_frames_;
}

// Runs commands one after another until one has to wait or the script ends. The position, the wait
// and the open loops are kept in members, so the next call goes on from there. Several input
// commands can therefore run within one call.
void ScriptRunner::step() {
  HWND window = detail::backend_window();
  if (!window) return;  // input has nowhere to go before the window is shown
  while (!finished_) {
    if (waiting_) {
      if (until_) {
        if (!holds(*until_)) {
          // When the limit is reached, a message is printed and the script goes on with the next
          // command, as if the condition had held.
          if (presented_frame_count() + idle_frames_ < wait_until_) return;
          std::fprintf(stderr, "ORV_SCRIPT: line %d: gave up waiting for \"%s\" after %d frames\n", until_->line,
                       until_->text.c_str(), until_->count);
          std::fflush(stderr);
        }
        until_ = nullptr;
      } else if (presented_frame_count() + idle_frames_ < wait_until_) {
        return;
      }
      waiting_ = false;
    }
    // Running out of commands closes the window, so a script needs no quit at its end.
    if (next_ >= commands_.size()) {
      finished_ = true;
      PostMessage(window, WM_CLOSE, 0, 0);
      return;
    }
    const ScriptCommand& c = commands_[next_++];
    if (c.kind == ScriptCommand::Kind::wait) {
      waiting_ = true;
      // The limit is a sum of presented and idle frames: with 100 and 5 counted so far, "wait 10"
      // lasts until 115. "wait 0" is over on the next turn of the loop.
      wait_until_ = presented_frame_count() + idle_frames_ + static_cast<uint64_t>(c.count);
      continue;
    }
    if (c.kind == ScriptCommand::Kind::until) {
      // A condition that holds already costs no frame.
      if (holds(c)) continue;
      waiting_ = true;
      // This points into the command list, which must stay unchanged while the wait lasts.
      until_ = &c;
      wait_until_ = presented_frame_count() + idle_frames_ + static_cast<uint64_t>(c.count);
      continue;
    }
    if (c.kind == ScriptCommand::Kind::repeat) {
      // The condition is tested before the first pass too, and if it holds the whole body is
      // skipped. Otherwise next_ already stands at the first command of the body and is kept as
      // the place to return to.
      if (!c.words.empty() && holds(c))
        next_ = c.jump;
      else
        loops_.push_back({next_, c.count});
      continue;
    }
    if (c.kind == ScriptCommand::Kind::end) {
      const ScriptCommand& r = commands_[c.jump];
      const bool done = !r.words.empty() && holds(r);
      // A pass is counted off only if the condition does not hold. With a count of 3, left goes to
      // 2, 1 and 0, so the body runs three times.
      if (!done && --loops_.back().left > 0) {
        next_ = loops_.back().body;
        continue;
      }
      // A single pass with a condition is the conditional form: nothing to say when it held.
      if (!done && !r.words.empty() && r.count > 1) {
        std::fprintf(stderr, "ORV_SCRIPT: line %d: \"%s\" did not hold after %d passes\n", r.line, r.text.c_str(),
                     r.count);
        std::fflush(stderr);
      }
      // Reached both when the condition held and when the passes ran out. The enclosing loop, if
      // there is one, is then on top again.
      loops_.pop_back();
      continue;
    }
    run(c);
  }
}

// A positive answer means the condition holds and zero that it does not. A negative one, or no
// condition function at all, ends the process with code 2, since waiting for an unknown condition
// would only hide a typing error.
bool ScriptRunner::holds(const ScriptCommand& c) {
  const int answer = script_condition() ? script_condition()(c.words) : -1;
  if (answer < 0) {
    std::fprintf(stderr, "ORV_SCRIPT: line %d: no such condition \"%s\"\n", c.line, c.text.c_str());
    std::fflush(stderr);
    exit_process(2);
  }
  return answer > 0;
}

namespace {

// The character a key press types, as a real keyboard gives it (none with Control or Alt held).
void type_key_char(uint32_t vk) {
  // The top bit of the key state tells that the key is down.
  if (GetKeyState(static_cast<int>(VK_CONTROL)) & 0x8000) return;
  if (GetKeyState(static_cast<int>(VK_MENU)) & 0x8000) return;
  UINT ch = MapVirtualKey(vk, MAPVK_VK_TO_CHAR);
  // Only printable ASCII is typed, so keys such as Return send no character from here.
  if (ch < 32 || ch > 126) return;
  bool shift = GetKeyState(static_cast<int>(VK_SHIFT)) & 0x8000;
  // Shift matters for letters only; other characters are typed as MapVirtualKey gives them.
  if (ch >= 'A' && ch <= 'Z' && !shift) ch = ch - 'A' + 'a';
  char c = static_cast<char>(ch);
  input_text(std::string_view(&c, 1));
}

}  // namespace

// Carries out the commands that act on the program. The ones that steer the script are dealt with
// in step() and do nothing here.
void ScriptRunner::run(const ScriptCommand& c) {
  using K = ScriptCommand::Kind;
  int button = c.right ? 1 : 0;
  switch (c.kind) {
    case K::key:
      input_key(c.vk, true);
      // The character goes in between press and release. A keydown types it once, and a keyup
      // types nothing.
      type_key_char(c.vk);
      input_key(c.vk, false);
      break;
    case K::keydown:
      input_key(c.vk, true);
      type_key_char(c.vk);
      break;
    case K::keyup:
      input_key(c.vk, false);
      break;
    case K::text:
      input_text(c.text);
      break;
    case K::move:
      input_mouse_move(c.x, c.y);
      break;
    case K::click:
    case K::dblclick:
      // Earlier clicks are forgotten first, so a click just before is not paired with this one.
      // The two presses of a dblclick follow each other with nothing forgotten between them.
      input_forget_clicks();
      input_mouse_move(c.x, c.y);
      for (int i = 0; i < (c.kind == K::click ? 1 : 2); ++i) {
        input_mouse_button(button, true, c.x, c.y);
        input_mouse_button(button, false, c.x, c.y);
      }
      break;
    case K::mousedown:
    case K::mouseup:
      // A button held over frames (a right-click popup shows while its button is down).
      input_mouse_move(c.x, c.y);
      input_mouse_button(button, c.kind == K::mousedown, c.x, c.y);
      break;
    case K::shot: {
      Frame f;
      // Having no frame and failing to write the file are treated alike: the name is noted in
      // failed_shots_ and the script continues.
      if (!last_presented_frame(&f) || !write_ppm(c.text, f)) {
        failed_shots_.push_back(c.text);
        std::fprintf(stderr, "ORV_SCRIPT: line %d: cannot write the shot \"%s\"\n", c.line,
                     c.text.c_str());
      }
      break;
    }
    case K::quit:
      input_close();
      break;
    case K::wait:
    case K::until:
    case K::repeat:
    case K::end:
      break;
  }
}

// Only the first call looks at the environment. A script that cannot be read or parsed ends the
// process with code 2 before any command has run.
void init_scripted_run() {
  if (env_checked) return;
  env_checked = true;
  (void)early_clock;
  const char* path = std::getenv("ORV_SCRIPT");
  if (!path || !*path) return;
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "ORV_SCRIPT: cannot read \"%s\"\n", path);
    exit_process(2);
  }
  std::ostringstream text;
  text << in.rdbuf();
  ScriptParseResult parsed = parse_script(text.str());
  if (!parsed.ok) {
    std::fprintf(stderr, "ORV_SCRIPT: %s:%d: %s\n", path, parsed.error_line, parsed.error.c_str());
    exit_process(2);
  }
  install_script_clock();
  runner() = std::make_unique<ScriptRunner>(std::move(parsed.commands));
}

// Null when there is no scripted run. The runner stays owned here.
ScriptRunner* scripted_run() { return runner().get(); }

// Replaces the current runner; passing null ends the scripted run, and the environment is not
// looked at afterwards.
void start_scripted_run(std::unique_ptr<ScriptRunner> r, bool virtual_clock) {
  env_checked = true;
  runner() = std::move(r);
  if (runner() && virtual_clock) {
    // The clock is shared by all runs, so it goes back to zero for each new one to start at the
    // same time.
    script_clock().set_us(0);
    install_script_clock();
  }
}

}  // namespace plat
