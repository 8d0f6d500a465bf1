/*
 * Joins both parts into one zero-terminated string, shows it in an error box, then ends the
 * process.
 */
#include "orvtext/FatalError.h"

#include <string>

#include "plat/msgbox.h"
#include "plat/process.h"

namespace orvtext {

void FatalError(std::string_view message, std::string_view text) {
  std::string all(message);
  all += text;
  plat::MessageBox(nullptr, all.c_str(), "Fatal Error", plat::MB_OK | plat::MB_ICONERROR);
  plat::exit_process(1);
}

}  // namespace orvtext
