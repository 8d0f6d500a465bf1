// Format texts that come from data (game texts, later NPC and event texts): their printf
// conversions are checked once at load against what the caller passes, and made fit for this
// program's printf.
//
// Used by the table loaders (party/Itemdata.h). No state.
#pragma once
#include <string>

// The conversions of `format` in order, one letter each: 'i' an integer (d i u o x X c), 'f' a
// floating-point number (e E f F g G a A), 's' a text, 'p' a pointer. "%%" is no conversion; a '*'
// width or precision takes an int ('i') before its conversion. False for a format that no caller
// can pass safely: %n, an unknown conversion letter, or a '%' at the end.
bool format_conversions(const char* format, std::string& kinds);

// The format with an "l" length dropped before every integer conversion ("%lu" becomes "%u"):
// long and int had the same width where the data was written; here long is wider.
std::string without_long_lengths(const char* format);

// A format that prints `text` as it stands (every '%' doubled).
std::string literal_format(const char* text);

// A text from data used as a format: the text (with long lengths dropped) when its conversions are
// exactly `kinds`, else a format that prints it as it stands; "" for none.
std::string format_or_literal(const char* text, const char* kinds);
