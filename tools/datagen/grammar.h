// The grammar files of the text library: "teqtext.non" (words by gender) and "teqtext.cas" (case
// forms and suffix rules), code page 1251 with CR LF line ends and TAB-separated fields, made from
// our own word lists (tools/datagen/words/*.txt, UTF-8, built into datagen). orv-mkdata puts them
// beside the program in the game folder; the text library's tests load them.
#pragma once
#include <string>

namespace datagen {

// The two files' bytes as written.
std::string grammar_names_text();  // "teqtext.non"
std::string grammar_cases_text();  // "teqtext.cas"

// Writes "teqtext.non" and "teqtext.cas" into `folder` (a host path, created when missing), each
// replaced whole; false when the word lists are malformed or a file cannot be written.
bool write_grammar_files(const std::string& folder);

}  // namespace datagen
