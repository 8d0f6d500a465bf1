// The grammar tables: the words and phrases by gender with their case forms (NameTables), and the
// prepositions that take a euphonic "о" (Prepositions). Built from "teqtext.non" and "teqtext.cas"
// when the library is loaded (LibraryMain, called by liborvtext.so's load-time constructor) and
// read-only afterwards. Owned by orvtext; read by the ^P and ^R passes (Directives.h).
//
// Files: code page 1251, CR LF line ends, TAB between fields, "//" starts a comment.
//   teqtext.non  per line up to three words or phrases: masculine, feminine, neuter.
//   teqtext.cas  gender letter (M, F, U), nominative, the forms of cases 2 to 6 and optionally 7;
//                a form may start with "@" (euphony mark); a nominative holding "*" makes the line
//                a suffix rule ("*" stands for the stem in every field).
// Every fault in either file ends the process through FatalError with the file's line or word.
#pragma once
#include <array>
#include <string>
#include <vector>

#include "orvtext/HashTable.h"

namespace orvtext {

struct GrammarTables {
  std::array<THashTable, 4> names;                              // by gender: 0 none (empty), 1 M, 2 F, 3 N
  std::array<std::vector<std::string>, CASE_COUNT + 1> prepositions;  // by case number, capitals
};

// The tables in use; an empty set (nothing declines) until InitGrammarTables succeeded.
const GrammarTables& CurrentGrammarTables();

// Loads both files from `folder` (a host path; "" is the current folder), checks that every word
// is declined and fills the prepositions; the new tables replace the current ones only when all
// of it succeeded. Any fault ends the process through FatalError.
void InitGrammarTables(const std::string& folder);

// What the library does when it is loaded: InitGrammarTables on the folder of the program file
// of the process (not the current folder).
void LibraryMain();

}  // namespace orvtext
