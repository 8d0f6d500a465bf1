/*
 * Cuts text into upper-cased words and joins them into the keys the word tables use.
 */
#include "orvtext/TextChars.h"

namespace orvtext {

std::vector<Word> SplitWords(std::string_view text) {
  std::vector<Word> words;
  size_t i = 0;
  const size_t n = text.size();
  auto at = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
  while (i < n) {
    if (IsBlank(at(i))) {
      ++i;
      continue;
    }
    Word word;
    word.start = i;
    // A word also ends where Cyrillic letters meet other characters: "АБ12" gives "АБ" and "12".
    const bool cyrillic = at(i) >= 192;
    word.capital = at(i) < 0xE0;  // anything but a Cyrillic small letter
    while (i < n && !IsBlank(at(i)) && (at(i) >= 192) == cyrillic) ++i;
    word.length = i - word.start;
    word.upper.assign(text.substr(word.start, word.length));
    UpperCaseText(word.upper);
    words.push_back(std::move(word));
  }
  return words;
}

// Single spaces join the words, as in MatchLongestPhrase, so differing runs of blanks yield one
// key.
std::string WordKey(std::string_view text) {
  std::string key;
  for (const Word& word : SplitWords(text)) {
    if (!key.empty()) key += ' ';
    key += word.upper;
  }
  return key;
}

}  // namespace orvtext
