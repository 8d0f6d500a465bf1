// Character functions of the text library over code page 1251 bytes. Case changes touch only the
// Cyrillic letters: capitals 0xC0..0xDF, small letters 0xE0..0xFF (Ё and ё are left alone).
// Owned by orvtext; used by the directive passes and the grammar tables.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace orvtext {

inline unsigned char UpCaseChar(unsigned char c) { return c >= 0xE0 ? c - 0x20 : c; }
inline unsigned char LowCaseChar(unsigned char c) { return (c >= 0xC0 && c <= 0xDF) ? c + 0x20 : c; }

inline void UpperCaseText(std::string& text) {
  for (char& c : text) c = static_cast<char>(UpCaseChar(static_cast<unsigned char>(c)));
}
inline void LowerCaseText(std::string& text) {
  for (char& c : text) c = static_cast<char>(LowCaseChar(static_cast<unsigned char>(c)));
}

// Ё, А, Е, И, О, У, Ы, Э, Ю, Я, tested after UpCaseChar.
inline bool IsVowel(unsigned char c) {
  switch (UpCaseChar(c)) {
    case 0xA8: case 0xC0: case 0xC5: case 0xC8: case 0xCE:
    case 0xD3: case 0xDB: case 0xDD: case 0xDE: case 0xDF:
      return true;
    default:
      return false;
  }
}

// Blanks and control characters: codes 0 to 32.
inline bool IsBlank(unsigned char c) { return c <= 32; }

// Without blanks and control characters at both ends.
inline std::string_view Trim(std::string_view text) {
  size_t begin = 0, end = text.size();
  while (begin < end && IsBlank(static_cast<unsigned char>(text[begin]))) ++begin;
  while (end > begin && IsBlank(static_cast<unsigned char>(text[end - 1]))) --end;
  return text.substr(begin, end - begin);
}

// A word of a text (SplitWords): its start (0-based) and length in the text, its capital mark
// (the first character is not a Cyrillic small letter) and its capitals for lookup.
struct Word {
  size_t start = 0;
  size_t length = 0;
  bool capital = false;
  std::string upper;
};

// The words of a text: blanks and control characters separate words; a word is a run of
// characters 33..191 (digits, Latin letters, punctuation) or, when its first character is 192
// or above, a run of characters from 192 up (Cyrillic letters).
std::vector<Word> SplitWords(std::string_view text);

// The words of a text in capitals, joined by single blanks: the form of a table key.
std::string WordKey(std::string_view text);

}  // namespace orvtext
