// The form service's headless backend: no window; each presented picture is kept and what the
// form shows (title, place, controls, log lines) is recorded for tests and scripted runs.
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "plat/clock.h"
#include "plat/cp1251.h"
#include "plat/form.h"

namespace plat {

namespace {

// Keeps one FormRecord of the form as it stood at the latest show, hide or present. Each of these
// calls builds a fresh snapshot, so nothing of an earlier state lingers except the frame count,
// which is carried over. Hiding can also write the record to a file, in the text form that
// form_record_text() gives.
FormRecord snapshot(const Form& form, const FormRecord& before) {
  FormRecord r;
  r.shown = form.visible();
  r.title_utf8 = cp1251_to_utf8(form.caption());
  r.left = form.left();
  r.top = form.top();
  r.width = form.client_width();
  r.height = form.client_height();
  r.frames = before.frames;
  for (const auto& b : form.buttons())
    r.buttons.push_back({b->bounds(), cp1251_to_utf8(b->caption()), b->enabled(), b->focused()});
  for (const auto& box : form.log_boxes()) {
    FormRecord::LogState s{box->bounds(), {}, static_cast<int>(box->rows().size()), box->top_row()};
    for (const std::string& line : box->lines()) s.lines_utf8.push_back(cp1251_to_utf8(line));
    r.logs.push_back(std::move(s));
  }
  r.picture = form.picture();
  return r;
}

class HeadlessFormBackend : public FormBackend {
 public:
  const char* name() const override { return "headless"; }
  void desktop_size(int* width, int* height) override {
    *width = 1024;
    *height = 768;
  }
  void show(Form& form) override {
    record_ = snapshot(form, record_);
    // Overrides the form.visible() copied by the snapshot, so the record says shown whatever the
    // form reports at this moment.
    record_.shown = true;
  }
  void hide(Form& form) override {
    record_ = snapshot(form, record_);
    record_.shown = false;
    // Unset or empty writes no file. Opening truncates, so after several hides the file holds the
    // last record.
    if (const char* path = std::getenv("ORV_FORM_RECORD"); path && *path) {
      std::ofstream out(path, std::ios::binary);
      out << form_record_text(record_);
      // A failed open or write leaves the stream failed, so this one check covers them all.
      if (!out.flush()) std::fprintf(stderr, "ORV_FORM_RECORD: cannot write \"%s\"\n", path);
    }
  }
  void present(Form& form) override {
    record_ = snapshot(form, record_);
    // Counts after the snapshot, which brought the old total over: 4 becomes 5.
    ++record_.frames;
  }
  void pump(Form&) override {}
  void wait(Form&, uint32_t ms) override {
    // Nothing can arrive: the time simply passes.
    current_clock().sleep(ms);
  }
  bool client_size(int* width, int* height) override {
    // While the record says hidden the outputs stay untouched. present() also refreshes this flag,
    // from form.visible().
    if (!record_.shown) return false;
    *width = record_.width;
    *height = record_.height;
    return true;
  }
  const FormRecord& record() const { return record_; }

 private:
  FormRecord record_;
};

}  // namespace

std::unique_ptr<FormBackend> make_headless_form_backend() { return std::make_unique<HeadlessFormBackend>(); }

FormRecord form_record() {
  if (auto* h = dynamic_cast<HeadlessFormBackend*>(&form_backend())) return h->record();
  return FormRecord{};
}

// Free text comes last on its line, so spaces in it need no quoting: an unfocused button gives
// "button 5 6 80 24 enabled - OK".
std::string form_record_text(const FormRecord& r) {
  auto rect = [](const FormRect& b) {
    return std::to_string(b.left) + " " + std::to_string(b.top) + " " + std::to_string(b.width) + " " +
           std::to_string(b.height);
  };
  std::string out = "form " + rect({r.left, r.top, r.width, r.height}) + (r.shown ? " shown " : " hidden ") +
                    r.title_utf8 + "\n";
  out += "frames " + std::to_string(r.frames) + "\n";
  for (const auto& b : r.buttons)
    out += "button " + rect(b.bounds) + (b.enabled ? " enabled" : " disabled") + (b.focused ? " focused " : " - ") +
           b.caption_utf8 + "\n";
  for (const auto& l : r.logs) {
    out += "log " + rect(l.bounds) + " rows " + std::to_string(l.rows) + " top " + std::to_string(l.top_row) + "\n";
    for (const std::string& line : l.lines_utf8) out += "line " + line + "\n";
  }
  return out;
}

}  // namespace plat
