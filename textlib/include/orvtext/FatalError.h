// The text library's fatal error: a box titled "Fatal Error" with the error icon and the text
// message + text, then the process ends with exit code 1. Every fault in a text or in a grammar
// file ends here; nothing is partially applied.
#pragma once
#include <string_view>

namespace orvtext {

[[noreturn]] void FatalError(std::string_view message, std::string_view text);

}  // namespace orvtext
