// Fuzz target: the headless script of scripted runs. The input is the script's text; a parsed
// script holds commands in line order with their values in range, a refused one names a line of
// the text and keeps no command; repeats and ends pair up.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "plat/script.h"

#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_support::prepare();
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const plat::ScriptParseResult result = plat::parse_script(text);
  int lines = 1;
  for (char c : text) lines += c == '\n';
  if (!result.ok) {
    if (!result.commands.empty() || result.error.empty() || result.error_line < 1 || result.error_line > lines)
      std::abort();
    return 0;
  }
  int previous = 0;
  for (const plat::ScriptCommand& c : result.commands) {
    if (c.line <= previous || c.line > lines) std::abort();
    previous = c.line;
    using Kind = plat::ScriptCommand::Kind;
    switch (c.kind) {
      case Kind::wait:
        if (c.count < 0) std::abort();
        break;
      case Kind::key:
      case Kind::keydown:
      case Kind::keyup:
        if (c.vk == 0) std::abort();
        break;
      case Kind::move:
      case Kind::click:
      case Kind::dblclick:
      case Kind::mousedown:
      case Kind::mouseup:
        if (c.x < 0 || c.x > 639 || c.y < 0 || c.y > 479) std::abort();
        break;
      case Kind::shot:
        if (c.text.empty()) std::abort();
        break;
      case Kind::until:
        if (c.count < 1 || c.words.empty()) std::abort();
        break;
      case Kind::repeat:
      case Kind::end: {
        // A repeat jumps past its own end, which jumps back to it.
        const size_t at = static_cast<size_t>(&c - result.commands.data());
        const size_t other = c.kind == Kind::repeat ? c.jump - 1 : c.jump;
        if (other >= result.commands.size()) std::abort();
        const plat::ScriptCommand& o = result.commands[other];
        if (c.kind == Kind::repeat ? (o.kind != Kind::end || o.jump != at || c.count < 1)
                                   : (o.kind != Kind::repeat || o.jump != at + 1))
          std::abort();
        break;
      }
      default:
        break;
    }
  }
  return 0;
}
