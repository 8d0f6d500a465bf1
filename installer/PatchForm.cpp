/*
 * Carries the patch from a one-shot timer to the last file written. Creating the form only arms
 * the timer; its first tick looks up the game folder and unlocks the install button, and a click
 * then walks the step table from top to bottom. GamePath takes the result from the tick to the
 * click, and an empty one makes the click do nothing. A failed step ends the walk with its own
 * message, while files written by earlier steps stay replaced.
 */
#include "PatchForm.h"

#include <optional>

#include "plat/cp1251.h"
#include "plat/files.h"
#include "plat/registry.h"

namespace {

using plat::cp1251;

struct Step {
  const char* resource;
  const char* target;  // inside the game folder
  bool any_case;       // matched without regard to letter case (the data folder and its archive)
  unsigned mode;
  const char* success;
  const char* failure;
};

constexpr Step kSteps[] = {
    {"TEQTEXTCAS", "teqtext.cas", false, 0644, cp1251<"Заменен файл teqtext.cas">(),
     cp1251<"Произошла ошибка при замене файла TEQTEXT.CAS!">()},
    {"TEQTEXTNON", "teqtext.non", false, 0644, cp1251<"Заменен файл teqtext.non">(),
     cp1251<"Произошла ошибка при замене файла TEQTEXT.NON!">()},
    {"ORV", "orv", false, 0755, cp1251<"Заменен файл orv.exe">(), cp1251<"Произошла ошибка при замене файла ORV.EXE!">()},
    {"ORVTEXT", "liborvtext.so", false, 0644, cp1251<"Заменен файл orvtext.dll">(),
     cp1251<"Произошла ошибка при замене файла ORVTEXT.DLL!">()},
    {"EVENTS", "Data\\events.lod", true, 0644, cp1251<"Заменен файл events.lod">(),
     cp1251<"Произошла ошибка при замене файла EVENTS.LOD!">()},
};

// The game folder and the target's name joined with exactly one separator; none when the name
// cannot be resolved (its folder is missing).
std::optional<std::string> target_of(std::string folder, const Step& step) {
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  // The name already on disk wins: with "DATA/EVENTS.LOD" in the folder, that file is replaced and
  // no second spelling appears beside it.
  if (step.any_case) return plat::resolve_path_in(folder, step.target);
  // A root folder becomes empty before the join, so the result is "/orv" and not "//orv".
  return (folder == "/" ? std::string() : folder) + "/" + step.target;
}

}  // namespace

std::string read_game_path() {
  plat::HKEY key = nullptr;
  if (plat::RegOpenKeyEx(plat::HKEY_LOCAL_MACHINE, kGamePathKey, 0, plat::KEY_READ, &key) != plat::ERROR_SUCCESS)
    return {};
  std::string value;
  plat::DWORD type = 0, size = 0;
  // The first query has no buffer and only learns the type and size; the second one fetches the
  // bytes.
  if (plat::RegQueryValueEx(key, kGamePathValue, nullptr, &type, nullptr, &size) == plat::ERROR_SUCCESS &&
      type == plat::REG_SZ && size > 0) {
    std::string buffer(size, '\0');
    if (plat::RegQueryValueEx(key, kGamePathValue, nullptr, &type, reinterpret_cast<plat::BYTE*>(buffer.data()),
                              &size) == plat::ERROR_SUCCESS) {
      // The second query sets the size again, so it is clamped to the buffer. Cutting at the first
      // zero drops the stored terminator: the 6 bytes of "/game" and its zero give "/game".
      buffer.resize(std::min<size_t>(size, buffer.size()));
      value = buffer.substr(0, buffer.find('\0'));
    }
  }
  plat::RegCloseKey(key);
  // The value comes from outside: only the absolute path of an existing folder counts.
  if (value.empty() || value.front() != '/' || !plat::is_host_folder(value)) return {};
  return value;
}

TForm1::TForm1()
    : plat::Form(cp1251<"ORV патч 1.1">(), 281, 122),
      Button1(add_button({46, 97, 75, 21}, cp1251<"Установить">(), false)),
      Button2(add_button({158, 97, 75, 21}, cp1251<"Отмена">())),
      RichEdit1(add_log_box({5, 5, 270, 84})),
      Timer1(add_timer(5, false)) {
  on_create = [this] { FormCreate(); };
  Timer1.on_timer = [this] { Timer1Timer(); };
  Button1.on_click = [this] { Button1Click(); };
  Button2.on_click = [this] { Button2Click(); };
}

void TForm1::FormCreate() { Timer1.set_enabled(true); }

void TForm1::Timer1Timer() {
  Timer1.set_enabled(false);
  GamePath = read_game_path();
  if (!GamePath.empty()) {
    RichEdit1.clear();
    RichEdit1.add(cp1251<"Запись в реестре:   OK">());
    RichEdit1.refresh();
    Button1.set_enabled(true);
  } else {
    RichEdit1.add(cp1251<"Игра не установлена, или повреждена запись в реестре!">());
  }
}

void TForm1::Button1Click() {
  if (GamePath.empty()) return;
  for (const Step& step : kSteps) {
    const auto bytes = plat::find_resource(step.resource);
    const auto target = target_of(GamePath, step);
    // A missing resource or an unresolved target stops the step before anything is written. The
    // button stays enabled, so another click starts again from the first step.
    if (!bytes || !target || !plat::save_to_file(*bytes, *target, step.mode)) {
      RichEdit1.add(step.failure);
      refresh();
      return;
    }
    RichEdit1.add(step.success);
    // The loop keeps the message loop waiting, so each line must be drawn here to show before the
    // next file is written.
    refresh();
  }
  RichEdit1.add(cp1251<"Патч успешно установлен!">());
  Button1.set_enabled(false);
}

void TForm1::Button2Click() { close(); }
