// The grammar directives applied to a formatted text, in four passes, each to completion:
//   ^I[n]            number mark: n stays in place and is remembered
//   ^L[one;few;many] plural form chosen by the next remembered number (^Ln[...]: number n)
//   ^P<case>[words]  the words declined into a case (I R D V T P X or 1..7); a preposition before
//                    them takes its euphonic form (о/об, с/со, к/ко, в/во, от/ото, под/подо ...)
//   ^R[m;f;n]        the form agreeing with the gender of the next declined phrase (^Rn: phrase n)
// Directive and case letters may be small. A malformed directive ends the process (FatalError).
// Owned by orvtext; called by the formatting entry points (Sprintfex.h).
#pragma once
#include <string>

namespace orvtext {

// The text with every directive applied (text is cp1251, without its terminating zero).
std::string ApplyDirectives(std::string text);

}  // namespace orvtext
