// The form service: controls, input, the application's message loop, timers, scripted runs and
// the choice of backend. Drawing is in form_draw.cpp, resources in form_resources.cpp.
#include "plat/form.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "form_internal.h"
#include "plat/clock.h"
#include "plat/keys.h"
#include "plat/process.h"
#include "plat/window.h"

namespace plat {

namespace {

// Pictures presented by forms; with the idle turns, what a script's `wait` counts.
uint64_t presented_pictures = 0;

std::unique_ptr<FormBackend>& current_backend() {
  static std::unique_ptr<FormBackend> b;
  return b;
}

// ORV_BACKEND decides when it is set and not empty; otherwise a display variable with a value
// selects "sdl". An unknown name or an SDL backend that cannot start ends in the headless one,
// with a message on stderr.
std::unique_ptr<FormBackend> choose_backend() {
  const char* env = std::getenv("ORV_BACKEND");
  std::string want = env ? env : "";
  if (want.empty()) {
    const char* x = std::getenv("DISPLAY");
    const char* w = std::getenv("WAYLAND_DISPLAY");
    want = ((x && *x) || (w && *w)) ? "sdl" : "headless";
  }
  if (want == "sdl") {
    if (auto b = make_sdl_form_backend()) return b;
    std::fprintf(stderr, "ORV_BACKEND: the SDL2 backend cannot start; using headless\n");
  } else if (want != "headless") {
    std::fprintf(stderr, "ORV_BACKEND: unknown backend \"%s\"; using headless\n", want.c_str());
  }
  return make_headless_form_backend();
}

// ---- scripted runs ----

VirtualClock& script_clock() {
  static VirtualClock clock(0);
  return clock;
}

// Plays a parsed script against the form. Each turn of the message loop calls step once, and the
// position and the pending wait are kept between calls, so a wait can span many turns.
class FormScript {
 public:
  explicit FormScript(std::vector<ScriptCommand> commands) : commands_(std::move(commands)) {}

  // Runs commands up to a wait that is not over, or to the end (the form then closes).
  void step(Form& form, uint64_t frames) {
    while (!finished_ && !form.closed()) {
      if (waiting_) {
        if (frames < wait_until_) return;
        waiting_ = false;
      }
      if (next_ >= commands_.size()) {
        finished_ = true;
        form.close();
        return;
      }
      // The position moves on before the command runs: a click handler that calls process_messages
      // enters step again and must find the next command, not this one.
      const ScriptCommand& c = commands_[next_++];
      // The form answers no condition: an until waits its whole limit, a repeat's body runs once.
      if (c.kind == ScriptCommand::Kind::wait || c.kind == ScriptCommand::Kind::until) {
        waiting_ = true;
        // The limit is absolute: a wait of 3 met at count 10 ends once the count reaches 13.
        wait_until_ = frames + static_cast<uint64_t>(c.count);
        continue;
      }
      run(c, form);
    }
  }

  const std::vector<std::string>& failed_shots() const { return failed_shots_; }

 private:
  void run(const ScriptCommand& c, Form& form) {
    using K = ScriptCommand::Kind;
    switch (c.kind) {
      case K::key:
      case K::keydown:
        form.key(c.vk);
        break;
      case K::move:
        form.mouse_move(c.x, c.y);
        break;
      case K::mousedown:
      case K::mouseup:
        // The move comes first, so a held button or a dragged thumb follows the pointer to this
        // place before the press or release is handled.
        form.mouse_move(c.x, c.y);
        if (!c.right) form.mouse_button(c.kind == K::mousedown, c.x, c.y);
        break;
      case K::click:
      case K::dblclick:
        form.mouse_move(c.x, c.y);
        if (c.right) break;
        // A double click is two full presses; the second is left out when the first one's handler
        // closes the form.
        for (int i = 0; i < (c.kind == K::click ? 1 : 2) && !form.closed(); ++i) {
          form.mouse_button(true, c.x, c.y);
          form.mouse_button(false, c.x, c.y);
        }
        break;
      case K::shot:
        if (!write_picture_ppm(c.text, form.picture())) {
          failed_shots_.push_back(c.text);
          std::fprintf(stderr, "ORV_SCRIPT: line %d: cannot write the shot \"%s\"\n", c.line, c.text.c_str());
        }
        break;
      case K::quit:
        form.close();
        break;
      // These have no effect on a form. Waits and untils are taken by step and do not arrive here.
      case K::keyup:
      case K::text:
      case K::wait:
      case K::until:
      case K::repeat:
      case K::end:
        break;
    }
  }

  std::vector<ScriptCommand> commands_;
  size_t next_ = 0;
  bool waiting_ = false, finished_ = false;
  uint64_t wait_until_ = 0;
  std::vector<std::string> failed_shots_;
};

std::unique_ptr<FormScript>& script() {
  static std::unique_ptr<FormScript> s;
  return s;
}

// Each script starts at time 0. Every reading adds 10 microseconds, so 100 readings make one
// millisecond.
void install_script_clock() {
  script_clock().set_us(0);
  script_clock().set_read_step_us(10);
  set_clock(&script_clock());
}

}  // namespace

// ---- backends ----

#ifndef PLAT_HAVE_SDL
std::unique_ptr<FormBackend> make_sdl_form_backend() { return nullptr; }
bool sdl_form_push_click(int, int) { return false; }
#endif

// The choice waits for the first use, so a backend set before that is taken without looking at the
// environment. After set_form_backend with null, the next call chooses anew.
FormBackend& form_backend() {
  auto& b = current_backend();
  if (!b) b = choose_backend();
  return *b;
}

void set_form_backend(std::unique_ptr<FormBackend> backend) { current_backend() = std::move(backend); }

// ---- buttons ----

void Button::set_caption(std::string cp1251_caption) {
  caption_ = std::move(cp1251_caption);
  form_.invalidate();
}

void Button::set_enabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  // A button disabled while held loses its press, so the release no longer clicks it. enabled_ is
  // already false here, which makes focus_next pass over this button.
  if (!enabled) {
    pressed_ = false;
    if (form_.held_ == this) form_.held_ = nullptr;
    if (form_.focus_ == this) form_.focus_next(this);
  }
  form_.invalidate();
}

bool Button::focused() const { return form_.focus_ == this; }

// ---- the log box ----

int LogBox::visible_rows() const { return std::max(1, text_area().height / form_line_height()); }

FormRect LogBox::text_area() const {
  // Inside the two-pixel edge, one pixel of margin, left of the scroll bar.
  return FormRect{bounds_.left + 3, bounds_.top + 3, std::max(0, bounds_.width - 6 - kScrollBarWidth),
                  std::max(0, bounds_.height - 6)};
}

// The last row that may stand at the top: 12 rows with 5 visible give 7, and a log that fits gives
// 0.
int LogBox::max_top_row() const { return std::max(0, static_cast<int>(rows_.size()) - visible_rows()); }

void LogBox::scroll_to(int row) {
  int top = std::clamp(row, 0, max_top_row());
  if (top != top_row_) {
    top_row_ = top;
    form_.invalidate();
  }
}

void LogBox::clear() {
  lines_.clear();
  rows_.clear();
  top_row_ = 0;
  form_.invalidate();
}

namespace {

// Wraps one line into rows no wider than `width`: at blanks (the blanks at a break are dropped),
// a word wider than a row at its characters; an empty line is one empty row.
void wrap_line(std::string_view line, int width, std::vector<std::string>& rows) {
  size_t pos = 0;
  const size_t n = line.size();
  if (n == 0) {
    rows.emplace_back();
    return;
  }
  // Each round takes as many glyphs as fit and then steps back to a blank. With glyphs 10 wide and
  // a width of 50, "abc defg" fits up to the "d", breaks at the blank and gives "abc" and "defg".
  while (pos < n) {
    int used = 0;
    size_t i = pos, last_blank = std::string_view::npos;
    while (i < n) {
      int w = form_detail::glyph_advance(static_cast<unsigned char>(line[i]));
      if (used + w > width) break;
      if (line[i] == ' ') last_blank = i;
      used += w;
      ++i;
    }
    if (i == n) {
      rows.emplace_back(line.substr(pos));
      return;
    }
    size_t end;
    // When the glyph that did not fit is itself a blank, the word before it fits whole and the
    // break comes right there. A word without a blank gives up at least one character, even if
    // that glyph is wider than the row, or the loop would not move on.
    if (line[i] == ' ')
      end = i;
    else if (last_blank != std::string_view::npos && last_blank > pos)
      end = last_blank;
    else
      end = std::max(i, pos + 1);  // no blank to break at: break the word
    std::string_view row = line.substr(pos, end - pos);
    while (!row.empty() && row.back() == ' ') row.remove_suffix(1);
    rows.emplace_back(row);
    pos = end;
    while (pos < n && line[pos] == ' ') ++pos;
  }
}

}  // namespace

void LogBox::rewrap() {
  rows_.clear();
  // The rows are rebuilt from lines_, which keeps the paragraphs unwrapped for this purpose.
  for (const std::string& line : lines_) wrap_line(line, text_area().width, rows_);
}

void LogBox::add(std::string_view cp1251_line) {
  // A line break inside the text starts another paragraph.
  size_t start = 0;
  // Carriage returns are dropped, so "a\r\nb" makes the paragraphs "a" and "b". A line break at
  // the end adds an empty paragraph.
  for (;;) {
    size_t nl = cp1251_line.find('\n', start);
    std::string_view part = cp1251_line.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start);
    std::string text;
    for (char c : part)
      if (c != '\r') text += c;
    // The text is wrapped before the next line moves it away.
    wrap_line(text, text_area().width, rows_);
    lines_.push_back(std::move(text));
    if (nl == std::string_view::npos) break;
    start = nl + 1;
  }
  // New text brings the end of the log into view, wherever the user had scrolled.
  top_row_ = max_top_row();
  form_.invalidate();
}

void LogBox::refresh() { form_.refresh(); }

// ---- timers ----

void Timer::set_interval(uint32_t ms) {
  interval_ = ms;
  // A new interval also starts a new period, so time already waited does not count.
  started_ = GetTickCount();
}

void Timer::set_enabled(bool enabled) {
  // Enabling a running timer again changes nothing; only the switch from off to on starts a new
  // period.
  if (enabled == enabled_) return;
  enabled_ = enabled;
  if (enabled) started_ = GetTickCount();
}

// ---- the form ----

Form::Form(std::string cp1251_caption, int client_width, int client_height)
    : caption_(std::move(cp1251_caption)), width_(std::max(1, client_width)), height_(std::max(1, client_height)) {}

Form::~Form() {
  // The application holds a bare pointer to its main form, so the form must take itself out before
  // it is gone.
  if (application().main_form() == this) application().reset();
}

Button& Form::add_button(FormRect bounds, std::string cp1251_caption, bool enabled) {
  // The list holds pointers to the controls, so the returned reference stays valid when later
  // additions make the list grow.
  buttons_.push_back(std::unique_ptr<Button>(new Button(*this, bounds, std::move(cp1251_caption), enabled)));
  invalidate();
  return *buttons_.back();
}

LogBox& Form::add_log_box(FormRect bounds) {
  log_boxes_.push_back(std::unique_ptr<LogBox>(new LogBox(*this, bounds)));
  invalidate();
  return *log_boxes_.back();
}

Timer& Form::add_timer(uint32_t interval_ms, bool enabled) {
  timers_.push_back(std::unique_ptr<Timer>(new Timer(interval_ms)));
  timers_.back()->set_enabled(enabled);
  return *timers_.back();
}

void Form::show() {
  // Closing is final: a closed form is not shown again.
  if (visible_ || closed_) return;
  int dw = 1024, dh = 768;
  form_backend().desktop_size(&dw, &dh);
  RECT outer{0, 0, width_, height_};
  AdjustWindowRect(&outer, WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, 0);
  const int ow = outer.right - outer.left, oh = outer.bottom - outer.top;
  // The adjusted rectangle starts at negative coordinates, so subtracting them leads from the
  // frame's corner to the client area's. On a desktop 1024 wide, a client width of 281 with
  // borders of 3 gives (1024 - 287) / 2 + 3 = 371.
  left_ = (dw - ow) / 2 - outer.left;
  top_ = (dh - oh) / 2 - outer.top;
  if (!focus_) focus_next(nullptr);
  visible_ = true;
  form_backend().show(*this);
  refresh();
}

void Form::close() {
  if (closed_) return;
  // Set before the backend hides the window, so a second close from inside that call returns at
  // once.
  closed_ = true;
  if (visible_) {
    visible_ = false;
    form_backend().hide(*this);
  }
}

void Form::refresh() {
  // Painted even while hidden, which keeps the picture current; only presented pictures count
  // towards a script's wait.
  paint();
  if (!visible_) return;
  form_backend().present(*this);
  ++presented_pictures;
}

void Form::focus_next(Button* after) {
  const size_t n = buttons_.size();
  size_t start = 0;
  for (size_t i = 0; i < n; ++i)
    if (buttons_[i].get() == after) start = i + 1;
  Button* next = nullptr;
  // The search starts behind the given button and wraps round to it last: after the second of
  // three the order is third, first, second. Null starts at the first, and with no enabled button
  // the focus becomes null.
  for (size_t k = 0; k < n && !next; ++k) {
    Button* b = buttons_[(start + k) % n].get();
    if (b->enabled_) next = b;
  }
  if (next != focus_) {
    focus_ = next;
    invalidate();
  }
}

void Form::mouse_move(int x, int y) {
  // A held button looks pressed only while the pointer is over it, which shows whether a release
  // would click.
  if (held_) {
    bool inside = held_->bounds_.contains(x, y);
    if (inside != held_->pressed_) {
      held_->pressed_ = inside;
      invalidate();
    }
  }
  if (dragging_) {
    form_detail::ScrollBarParts parts = form_detail::scroll_bar_of(*dragging_);
    const int room = parts.track.height - parts.thumb.height;
    if (room > 0) {
      const int offset = std::clamp(y - drag_offset_ - parts.track.top, 0, room);
      const int max_top = dragging_->max_top_row();
      // Adding half the room rounds to the nearest row: offset 20 of 40 with 7 as the last top row
      // gives (140 + 20) / 40 = 4.
      dragging_->scroll_to((offset * max_top + room / 2) / room);
    }
  }
}

void Form::scroll_bar_press(LogBox& box, int y) {
  form_detail::ScrollBarParts parts = form_detail::scroll_bar_of(box);
  if (!parts.active) return;
  const int top = box.top_row();
  if (y < parts.up.top + parts.up.height)
    box.scroll_to(top - 1);
  else if (y >= parts.down.top)
    box.scroll_to(top + 1);
  else if (y < parts.thumb.top)
    box.scroll_to(top - box.visible_rows());
  else if (y >= parts.thumb.top + parts.thumb.height)
    box.scroll_to(top + box.visible_rows());
  else {
    dragging_ = &box;
    // Remembers where the thumb was gripped, so it does not jump to the pointer at the first move.
    drag_offset_ = y - parts.thumb.top;
  }
}

void Form::mouse_button(bool down, int x, int y) {
  if (closed_) return;
  if (down) {
    for (auto& b : buttons_) {
      if (!b->bounds_.contains(x, y)) continue;
      // A disabled button still takes the press, so nothing beneath it reacts.
      if (b->enabled_) {
        held_ = b.get();
        b->pressed_ = true;
        focus_ = b.get();
        invalidate();
      }
      return;
    }
    for (auto& box : log_boxes_) {
      form_detail::ScrollBarParts parts = form_detail::scroll_bar_of(*box);
      if (parts.bar.contains(x, y)) {
        scroll_bar_press(*box, y);
        return;
      }
    }
    return;
  }
  dragging_ = nullptr;
  if (Button* b = held_) {
    // The press is cleared before the handler runs, because the handler may process messages and
    // come back here.
    held_ = nullptr;
    b->pressed_ = false;
    invalidate();
    if (b->enabled_ && b->bounds_.contains(x, y) && b->on_click) {
      // The handler runs from a copy, so it may replace on_click while it is running.
      auto handler = b->on_click;
      handler();
    }
  }
}

// A positive step goes towards older lines, three rows at a time; scroll_to keeps the result
// within the log.
void Form::mouse_wheel(int steps_up, int x, int y) {
  for (auto& box : log_boxes_)
    if (box->bounds().contains(x, y)) box->scroll_to(box->top_row() - 3 * steps_up);
}

void Form::key(uint32_t vk) {
  if (closed_) return;
  if (vk == VK_TAB) {
    focus_next(focus_);
  } else if ((vk == VK_SPACE || vk == VK_RETURN) && focus_ && focus_->enabled_ && focus_->on_click) {
    auto handler = focus_->on_click;
    handler();
  }
}

// ---- the application ----

Application& application() {
  static Application app;
  return app;
}

void Application::initialize() {
  form_backend();
  const char* path = std::getenv("ORV_SCRIPT");
  // A script already installed is kept, so a second call does not start it over.
  if (!path || !*path || script()) return;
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
  start_form_script(std::move(parsed.commands), true);
}

void Application::create_form(Form& form) {
  // The first form created becomes the main one, and the loop ends with it; later forms do not
  // take its place.
  if (!main_) main_ = &form;
  if (form.on_create) {
    auto handler = form.on_create;
    handler();
  }
}

void Application::terminate() {
  if (main_) main_->close();
}

void Application::reset() {
  main_ = nullptr;
  idle_turns_ = 0;
}

// One turn of the loop: show the form, advance the script, take input, fire due timers, then draw
// or wait. Returns false once the main form is closed, which is asked again after each stage
// because a command, an input or a handler may close it.
bool Application::turn(bool may_wait) {
  Form* f = main_;
  if (!f || f->closed()) return false;
  if (!f->visible()) f->show();
  FormScript* s = script().get();
  // Idle turns count together with the pictures, so a script's wait also ends when nothing is
  // redrawn.
  if (s) s->step(*f, presented_pictures + idle_turns_);
  if (f->closed()) return false;
  form_backend().pump(*f);
  if (f->closed()) return false;
  // Due timers, each at most once a turn.
  const uint32_t now = GetTickCount();
  for (auto& t : f->timers()) {
    if (f->closed()) return false;
    // The unsigned difference holds across the tick count's wrap: started at 0xFFFFFFFE and read
    // at 3, the elapsed time is 5.
    if (!t->enabled_ || t->interval_ == 0 || now - t->started_ < t->interval_) continue;
    // The next period runs from now and not from the due time, so a late timer fires once and does
    // not catch up. Setting it before the handler keeps a nested turn from firing the same tick
    // again.
    t->started_ = now;
    if (t->on_timer) {
      auto handler = t->on_timer;
      handler();
    }
  }
  if (f->closed()) return false;
  if (f->needs_drawing()) {
    f->refresh();
    return true;
  }
  if (!may_wait) return true;
  // Idle: until the next timer is due.
  uint32_t next = 100;
  bool any_timer = false;
  const uint32_t later = GetTickCount();
  for (auto& t : f->timers()) {
    if (!t->enabled_ || t->interval_ == 0) continue;
    any_timer = true;
    const uint32_t elapsed = later - t->started_;
    // An overdue timer gives 0; otherwise the nearest one shortens the 100 ms limit. With 30 of 50
    // ms elapsed, the wait is 20.
    next = std::min(next, elapsed >= t->interval_ ? 0u : t->interval_ - elapsed);
  }
  if (s) {
    // A scripted run sleeps on the current clock for 1 to 10 ms, without waiting for the backend's
    // input.
    current_clock().sleep(std::max(1u, std::min(next, 10u)));
    ++idle_turns_;
  } else if (!any_timer && std::string(form_backend().name()) == "headless") {
    f->close();  // nothing can happen any more
    return false;
  } else {
    form_backend().wait(*f, next);
  }
  return true;
}

// A single turn without the idle wait, for a handler that wants the form kept alive during long
// work. It can run other handlers before it returns.
void Application::process_messages() { turn(false); }

int Application::run() {
  if (!main_) return 0;
  while (turn(true)) {
  }
  return 0;
}

// ---- scripted runs ----

void start_form_script(std::vector<ScriptCommand> commands, bool virtual_clock) {
  script() = std::make_unique<FormScript>(std::move(commands));
  if (virtual_clock) install_script_clock();
}

void stop_form_script() { script().reset(); }

bool form_script_running() { return script() != nullptr; }

// The list belongs to the script, so it must be asked for before stop_form_script drops it.
std::vector<std::string> form_script_failed_shots() {
  return script() ? script()->failed_shots() : std::vector<std::string>{};
}

}  // namespace plat
