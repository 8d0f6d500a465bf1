// Fuzz target: the grammar directives of the text library. The input is a formatted text; with the
// demo word tables loaded, the four passes rewrite it, and the bounded formatting entry writes it
// into buffers of a few sizes. A malformed directive ends in the exit hook, which throws.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "datagen/grammar.h"
#include "fuzz_support.h"
#include "orvtext/Directives.h"
#include "orvtext/GrammarTables.h"
#include "orvtext/Sprintfex.h"
#include "plat/files.h"
#include "plat/process.h"

namespace {

void load_demo_tables() {
  static bool done = false;
  if (done) return;
  done = true;
  static const std::string names = datagen::grammar_names_text();
  static const std::string cases = datagen::grammar_cases_text();
  plat::set_memory_file("teqtext.non", names.data(), names.size());
  plat::set_memory_file("teqtext.cas", cases.data(), cases.size());
  orvtext::InitGrammarTables("");
  plat::remove_memory_file("teqtext.non");
  plat::remove_memory_file("teqtext.cas");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_support::prepare();
  load_demo_tables();
  plat::throw_on_exit();
  const std::string text(reinterpret_cast<const char*>(data), strnlen(reinterpret_cast<const char*>(data), size));
  try {
    const std::string whole = orvtext::ApplyDirectives(text);
    for (size_t buffer_size : {size_t(0), size_t(1), size_t(16), whole.size() + 1}) {
      std::vector<char> buffer(buffer_size + 1, '\x7F');
      const int n = orvtext::snprintf_ex(buffer.data(), buffer_size, "%s", text.c_str());
      // The same text whatever the buffer; a buffer is never written past its size.
      if (n != int(whole.size()) || buffer[buffer_size] != '\x7F') std::abort();
      if (buffer_size > 0 && std::strncmp(buffer.data(), whole.c_str(), buffer_size - 1) != 0) std::abort();
    }
  } catch (const plat::ExitRequested&) {
  }
  return 0;
}
