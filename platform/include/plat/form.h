// The form service: a small window program's application object, its main form with push
// buttons, a read-only log box and timers on the message loop, the program's embedded resources
// and saving bytes to a file. Owned by the platform layer; the patch installer (installer/) calls
// it, in the shape of the form library its description names (application, form, button, rich
// text box, timer, resource stream).
//
// The form has a fixed client size, a single-line border with the system menu and the minimise
// button only, and is centred on the desktop when shown. Its client area is drawn in software into
// a 32-bit picture (0xRRGGBB) in the colours of the classic desktop, with the form font: DejaVu
// Sans at 11 pixels to the em, in code page 1251, rasterised by orv-fontgen at build time. Texts
// (captions, log lines) are cp1251; only the backends convert (the window title).
//
// Backends: ORV_BACKEND=headless or sdl, chosen as for the game's window (plat/backend.h). The
// headless backend keeps the presented pictures in memory and records what the form shows (its
// title, place, controls, log lines); the SDL2 backend opens a real window of the client size and
// shows the picture 1:1. Main thread only.
//
// Scripted runs: ORV_SCRIPT=FILE drives the program with the commands of plat/script.h, in client
// pixels of the main form, on a virtual clock (time moves only while the message loop idles, by
// at most 10 ms a turn, and by 10 us per reading of the clock):
//   wait N       N pictures presented or idle turns of the message loop
//   click X Y    left press and release there (dblclick: twice); a right click does nothing
//   move X Y     the pointer moves there
//   key NAME     TAB moves the focus to the next enabled button, SPACE and RETURN press the
//                focused button; other keys do nothing (keydown/keyup likewise; text is ignored)
//   shot FILE    the form's client area as presented, at its own size, as a binary PPM (P6)
//   quit         close the form
//   until N ...  the form answers no condition: it waits N pictures or turns; a repeat's lines run once
// At the end of the script the form is closed. A script that cannot be read or parsed ends the
// program with exit code 2. With the headless backend and no script, the run ends as soon as no
// timer is enabled and nothing waits to be drawn (nobody could ever press a button).
// ORV_FORM_RECORD=FILE makes the headless backend write its record (form_record_text) there when
// the main form closes.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "plat/script.h"

namespace plat {

struct FormRect {
  int left = 0, top = 0, width = 0, height = 0;
  bool contains(int x, int y) const { return x >= left && y >= top && x < left + width && y < top + height; }
};

// A picture of a form's client area, rows of `width` pixels 0xRRGGBB.
struct FormPicture {
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;
  uint32_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)]; }
};
// Writes a binary PPM (P6). False when the file cannot be written completely.
bool write_picture_ppm(const std::string& path, const FormPicture& picture);

// Width in pixels of a cp1251 text in the form font, and the font's line height.
int form_text_width(std::string_view cp1251_text);
int form_line_height();

class Form;

// A push button. A press and release of the left button over it (or SPACE / RETURN while it has
// the focus) calls on_click when it is enabled; a click gives it the focus.
class Button {
 public:
  const FormRect& bounds() const { return bounds_; }
  const std::string& caption() const { return caption_; }
  void set_caption(std::string cp1251_caption);
  bool enabled() const { return enabled_; }
  // A disabled button loses the focus (to the next enabled button).
  void set_enabled(bool enabled);
  bool focused() const;
  bool pressed() const { return pressed_; }  // held down under the pointer
  std::function<void()> on_click;

 private:
  friend class Form;
  Button(Form& form, FormRect bounds, std::string caption, bool enabled)
      : form_(form), bounds_(bounds), caption_(std::move(caption)), enabled_(enabled) {}
  Form& form_;
  FormRect bounds_;
  std::string caption_;
  bool enabled_;
  bool pressed_ = false;
};

// A read-only text box with a sunken edge and a vertical scroll bar (always shown, its arrows
// greyed while everything fits): the log. Lines wrap at blanks (a word wider than the box at its
// characters) into rows of the text area's width. Adding a line scrolls to the last row; the
// scroll bar's arrows, its track and the wheel scroll by rows.
class LogBox {
 public:
  static constexpr int kScrollBarWidth = 16;
  const FormRect& bounds() const { return bounds_; }
  void clear();
  void add(std::string_view cp1251_line);
  // Draws the form again and shows it at once (the program goes on without waiting).
  void refresh();
  const std::vector<std::string>& lines() const { return lines_; }
  const std::vector<std::string>& rows() const { return rows_; }
  int top_row() const { return top_row_; }
  int visible_rows() const;
  // Scrolls so that `row` is the first row shown (limited to what can be scrolled).
  void scroll_to(int row);
  // The text area inside the edge, left of the scroll bar (client pixels).
  FormRect text_area() const;

 private:
  friend class Form;
  LogBox(Form& form, FormRect bounds) : form_(form), bounds_(bounds) {}
  void rewrap();
  int max_top_row() const;
  Form& form_;
  FormRect bounds_;
  std::vector<std::string> lines_, rows_;
  int top_row_ = 0;
};

// A timer on the message loop: while enabled, on_timer is called once every `interval`
// milliseconds (never before the interval has passed since it was enabled or last fired).
class Timer {
 public:
  uint32_t interval() const { return interval_; }
  void set_interval(uint32_t ms);
  bool enabled() const { return enabled_; }
  void set_enabled(bool enabled);
  std::function<void()> on_timer;

 private:
  friend class Form;
  friend class Application;
  explicit Timer(uint32_t interval) : interval_(interval) {}
  uint32_t interval_;
  bool enabled_ = false;
  uint32_t started_ = 0;  // tick when enabled or last fired
};

class Form {
 public:
  // Window styles of the border: single line, caption, system menu and minimise button.
  Form(std::string cp1251_caption, int client_width, int client_height);
  virtual ~Form();
  Form(const Form&) = delete;
  Form& operator=(const Form&) = delete;

  // Controls live as long as the form; the tab order is the order of creation.
  Button& add_button(FormRect bounds, std::string cp1251_caption, bool enabled = true);
  LogBox& add_log_box(FormRect bounds);
  Timer& add_timer(uint32_t interval_ms, bool enabled = false);
  // The create event, called once by Application::create_form.
  std::function<void()> on_create;

  const std::string& caption() const { return caption_; }
  int client_width() const { return width_; }
  int client_height() const { return height_; }
  // The client area's origin on the desktop (centred when shown).
  int left() const { return left_; }
  int top() const { return top_; }
  bool visible() const { return visible_; }
  bool closed() const { return closed_; }

  void show();
  // Closes the form (it is hidden; the message loop of its application ends).
  void close();
  // Draws the form and shows it at once.
  void refresh();
  // Something changed: drawn again at the next turn of the message loop.
  void invalidate() { dirty_ = true; }
  bool needs_drawing() const { return dirty_; }
  // The picture as last drawn.
  const FormPicture& picture() const { return picture_; }
  // Draws the client area into picture() (and clears needs_drawing).
  void paint();

  const std::vector<std::unique_ptr<Button>>& buttons() const { return buttons_; }
  const std::vector<std::unique_ptr<LogBox>>& log_boxes() const { return log_boxes_; }
  const std::vector<std::unique_ptr<Timer>>& timers() const { return timers_; }
  Button* focused_button() const { return focus_; }

  // Input in client pixels, delivered by the backends and the scripted run. `vk` is a VK_ code.
  void mouse_move(int x, int y);
  void mouse_button(bool down, int x, int y);
  void mouse_wheel(int steps_up, int x, int y);
  void key(uint32_t vk);

 private:
  friend class Button;
  void focus_next(Button* after);
  void scroll_bar_press(LogBox& box, int y);

  std::string caption_;
  int width_, height_;
  int left_ = 0, top_ = 0;
  bool visible_ = false, closed_ = false, dirty_ = true;
  std::vector<std::unique_ptr<Button>> buttons_;
  std::vector<std::unique_ptr<LogBox>> log_boxes_;
  std::vector<std::unique_ptr<Timer>> timers_;
  Button* focus_ = nullptr;
  Button* held_ = nullptr;     // pressed with the left button, released over it = a click
  LogBox* dragging_ = nullptr;  // the scroll bar's thumb is held
  int drag_offset_ = 0;
  FormPicture picture_;
};

// The program's application object (one per process).
class Application {
 public:
  // Chooses the backend and loads a scripted run (ORV_SCRIPT).
  void initialize();
  // Makes the form the main one when there is none yet, then runs its create event.
  void create_form(Form& form);
  // Shows the main form and runs the message loop until it closes; returns the exit code 0.
  int run();
  // One turn of the message loop without waiting: input, the script, due timers, drawing.
  void process_messages();
  // Closes the main form.
  void terminate();
  Form* main_form() const { return main_; }
  // Forgets the main form (tests).
  void reset();

 private:
  bool turn(bool may_wait);
  Form* main_ = nullptr;
  uint64_t idle_turns_ = 0;
};
Application& application();

// ---- resources ----

// A named resource of the program: its bytes (names compare without regard to ASCII case).
struct ResourceEntry {
  const char* name;
  const uint8_t* data;
  size_t size;
};
// The program's resource table (the program sets it at start; tests set their own).
void set_resources(std::span<const ResourceEntry> table);
// The bytes of a resource, or none.
std::optional<std::span<const uint8_t>> find_resource(std::string_view name);
// Writes the bytes whole to a host path through AtomicWriter with exactly `mode`, after removing
// the temporaries that killed writers of the same target left behind: the target holds its old
// bytes or all the new ones, never a part. False on any failure (the old file is then whole).
bool save_to_file(std::span<const uint8_t> bytes, const std::string& host_path, unsigned mode);

// ---- backends ----

class FormBackend {
 public:
  virtual ~FormBackend() = default;
  virtual const char* name() const = 0;
  // The desktop's size, for centring.
  virtual void desktop_size(int* width, int* height) = 0;
  // The form is shown (its window opens) or hidden.
  virtual void show(Form& form) = 0;
  virtual void hide(Form& form) = 0;
  // Puts the form's picture on the screen now.
  virtual void present(Form& form) = 0;
  // Delivers waiting input to the form.
  virtual void pump(Form& form) = 0;
  // Blocks until input may be waiting or `ms` have passed.
  virtual void wait(Form& form, uint32_t ms) = 0;
  // The window's client size as the window system has it (false without a window).
  virtual bool client_size(int* width, int* height) = 0;
};

// The backend in use, made on first use (ORV_BACKEND, as for the game's window).
FormBackend& form_backend();
// Replaces it (tests); null returns to the choice by environment at next use.
void set_form_backend(std::unique_ptr<FormBackend> backend);
std::unique_ptr<FormBackend> make_headless_form_backend();
// Null when the SDL2 backend was not built or SDL's video cannot start.
std::unique_ptr<FormBackend> make_sdl_form_backend();
// Test support for the SDL2 backend: queues a left click at client pixels, as the window system
// would (false without that backend or its window).
bool sdl_form_push_click(int x, int y);

// What the headless backend recorded at the last present (empty with another backend).
struct FormRecord {
  struct ButtonState {
    FormRect bounds;
    std::string caption_utf8;
    bool enabled = false, focused = false;
  };
  struct LogState {
    FormRect bounds;
    std::vector<std::string> lines_utf8;
    int rows = 0, top_row = 0;
  };
  bool shown = false;
  std::string title_utf8;
  int left = 0, top = 0, width = 0, height = 0;
  uint64_t frames = 0;
  std::vector<ButtonState> buttons;
  std::vector<LogState> logs;
  FormPicture picture;
};
FormRecord form_record();
// The record as UTF-8 text, one item a line:
//   form LEFT TOP WIDTH HEIGHT shown|hidden TITLE
//   frames N
//   button LEFT TOP WIDTH HEIGHT enabled|disabled focused|- CAPTION
//   log LEFT TOP WIDTH HEIGHT rows N top N
//   line TEXT                       (each line of the log box above, as added)
std::string form_record_text(const FormRecord& record);

// ---- scripted runs ----

// Test support: runs these commands in the main form's message loop (installing the virtual
// clock when `virtual_clock`); stop_form_script ends a run (the clock stays as it is).
void start_form_script(std::vector<ScriptCommand> commands, bool virtual_clock);
void stop_form_script();
bool form_script_running();
// Shots of the script that could not be written.
std::vector<std::string> form_script_failed_shots();

}  // namespace plat
