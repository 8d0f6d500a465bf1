#include "orvtext/Directives.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string_view>
#include <vector>

#include "orvtext/FatalError.h"
#include "orvtext/GrammarTables.h"
#include "orvtext/TextChars.h"
#include "plat/cp1251.h"

namespace orvtext {

namespace {

constexpr std::string_view CASE_LETTERS = "IRDVTPX";  // case numbers 1..7
constexpr size_t LONGEST_PHRASE = 6;                  // words

// Upper case of the Latin letters only, as directive and case letters are read.
char ascii_upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 0x20) : c; }

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Decimal digits from text[i] on, clamped to 32 bits; i moves past them.
int64_t read_digits(std::string_view text, size_t& i) {
  int64_t value = 0;
  for (; i < text.size() && is_digit(text[i]); ++i)
    value = std::min<int64_t>(value * 10 + (text[i] - '0'), std::numeric_limits<int32_t>::max());
  return value;
}

// A ^I argument's value: a signed decimal integer (blanks and control characters trimmed), clamped
// to 32 bits; 0 when it is no number.
int32_t number_value(std::string_view argument) {
  std::string_view text = Trim(argument);
  bool negative = false;
  size_t i = 0;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  const size_t first_digit = i;
  int64_t value = 0;
  for (; i < text.size() && is_digit(text[i]); ++i)
    value = std::min<int64_t>(value * 10 + (text[i] - '0'), int64_t{1} << 31);
  if (i == first_digit || i != text.size()) return 0;
  if (negative) return static_cast<int32_t>(-value);
  return static_cast<int32_t>(std::min<int64_t>(value, std::numeric_limits<int32_t>::max()));
}

// Field k (1-based) of a ";"-separated argument, trimmed; empty when missing.
std::string_view field(std::string_view argument, int k) {
  size_t begin = 0;
  for (int i = 1;; ++i) {
    size_t end = argument.find(';', begin);
    if (i == k) return Trim(argument.substr(begin, end == std::string_view::npos ? std::string_view::npos : end - begin));
    if (end == std::string_view::npos) return {};
    begin = end + 1;
  }
}

// The plural form (1 one, 2 few, 3 many) for a number; remainders keep the number's sign.
int plural_form(int32_t value) {
  const int32_t by100 = value % 100;
  if (by100 >= 10 && by100 <= 20) return 3;
  const int32_t by10 = value % 10;
  if (by10 == 1) return 1;
  if (by10 >= 2 && by10 <= 4) return 2;
  return 3;
}

struct Directive {
  int32_t number = 0;  // 0 when none was given
  std::string argument;
};

struct PhraseRecord {  // one per ^P directive
  uint8_t gender;      // 0 none, 1 masculine, 2 feminine, 3 neuter
  uint8_t case_number;
};

struct Declined {
  std::string text;
  uint8_t gender = 0;
  bool euphony = false;
};

struct PhraseMatch {
  const THashNode* node = nullptr;
  uint8_t gender = 0;
  size_t words = 0;
};

// The longest run of up to six words from `from` that a gender table knows (masculine, then
// feminine, then neuter for each length); no node when none.
PhraseMatch MatchLongestPhrase(const std::vector<Word>& words, size_t from) {
  const GrammarTables& tables = CurrentGrammarTables();
  for (size_t count = std::min(LONGEST_PHRASE, words.size() - from); count >= 1; --count) {
    std::string key = words[from].upper;
    for (size_t k = 1; k < count; ++k) {
      key += ' ';
      key += words[from + k].upper;
    }
    const uint32_t hash = THashTable::Hash(key);
    for (uint8_t gender = 1; gender <= 3; ++gender)
      if (const THashNode* node = tables.names[gender].FindByHash(hash, key)) return {node, gender, count};
  }
  return {};
}

// The form in lower case, the first letter of its k-th word upper-cased when the k-th source
// word began with a capital.
std::string RestoreCapitals(std::string_view form, const std::vector<Word>& source, size_t first, size_t count) {
  std::string result(form);
  LowerCaseText(result);
  const auto form_words = SplitWords(result);
  for (size_t k = 0; k < form_words.size() && k < count; ++k)
    if (source[first + k].capital) {
      char& c = result[form_words[k].start];
      c = static_cast<char>(UpCaseChar(static_cast<unsigned char>(c)));
    }
  return result;
}

// The recognised words and phrases of a text replaced by their forms in a case.
Declined DeclinePhrase(std::string_view text, int case_number) {
  Declined result;
  result.text.assign(text);
  const auto words = SplitWords(text);
  bool first_hit = true;
  int64_t shift = 0;  // length change of the result so far
  for (size_t w = 0; w < words.size();) {
    const PhraseMatch match = MatchLongestPhrase(words, w);
    if (!match.node) {
      ++w;
      continue;
    }
    if (first_hit) {
      result.gender = match.gender;
      first_hit = false;
    }
    // No seventh form: the word keeps its nominative rather than vanishing.
    std::string_view form = match.node->forms[case_number].text;
    if (form.empty()) form = match.node->forms[1].text;
    const std::string replacement = RestoreCapitals(form, words, w, match.words);
    const Word& last = words[w + match.words - 1];
    const size_t begin = static_cast<size_t>(static_cast<int64_t>(words[w].start) + shift);
    const size_t length = last.start + last.length - words[w].start;
    result.text.replace(begin, length, replacement);
    shift += static_cast<int64_t>(replacement.size()) - static_cast<int64_t>(length);
    if (w == 0 && match.words == 1 && match.node->has_euphony(case_number)) result.euphony = true;
    w += match.words;
  }
  return result;
}

class DirectiveText {
 public:
  explicit DirectiveText(std::string text) : text_(std::move(text)) {}

  std::string Run() {
    ProcessNumberDirectives();
    ProcessPluralDirectives();
    ProcessCaseDirectives();
    ProcessGenderDirectives();
    return std::move(text_);
  }

 private:
  // Finds the first directive of a letter from the start of the text, removes it and returns its
  // number and argument; false when there is none left.
  bool FindDirective(char letter, bool with_case, Directive& found) {
    size_t caret = 0;
    for (size_t scan = 0;; scan = caret + 1) {
      caret = text_.find('^', scan);
      if (caret == std::string::npos) return false;
      if (caret + 1 < text_.size() && ascii_upper(text_[caret + 1]) == letter) break;
    }
    pos_ = caret;
    size_t i = caret + 2;
    int64_t number = 0;
    size_t case_index = std::string_view::npos;
    if (with_case && i < text_.size()) case_index = CASE_LETTERS.find(ascii_upper(text_[i]));
    if (case_index != std::string_view::npos) {
      number = static_cast<int64_t>(case_index) + 1;
      ++i;
    } else {
      number = read_digits(text_, i);
    }
    if (i >= text_.size() || text_[i] != '[') FatalError("Missing \"[\" symbol: ", "\r\n" + text_);
    size_t close = i;
    for (int64_t depth = 0; close < text_.size(); ++close) {
      if (text_[close] == '[') ++depth;
      else if (text_[close] == ']' && --depth == 0) break;
    }
    if (close >= text_.size()) FatalError("Unbalanced brackets []: ", "\r\n" + text_);
    // A case outside 1..7 has no forms to take.
    if (with_case && (number < 1 || number > CASE_COUNT)) FatalError("No case specified: ", text_);
    found.number = static_cast<int32_t>(number);
    found.argument.assign(text_, i + 1, close - i - 1);
    text_.erase(caret, close - caret + 1);
    return true;
  }

  void InsertReplacement(std::string_view replacement) { text_.insert(pos_, replacement); }

  void ProcessNumberDirectives() {
    Directive d;
    while (FindDirective('I', false, d)) {
      InsertReplacement(d.argument);
      numbers_.push_back(number_value(d.argument));
    }
  }

  void ProcessPluralDirectives() {
    Directive d;
    size_t next = 0;  // numberless ^L directives take the numbers in turn
    while (FindDirective('L', false, d)) {
      const size_t index = d.number == 0 ? next++ : static_cast<size_t>(d.number) - 1;
      if (index < numbers_.size()) InsertReplacement(field(d.argument, plural_form(numbers_[index])));
    }
  }

  void ProcessCaseDirectives() {
    Directive d;
    while (FindDirective('P', true, d)) {
      const Declined declined = DeclinePhrase(d.argument, d.number);
      phrases_.push_back({declined.gender, static_cast<uint8_t>(d.number)});
      const bool vowel = !declined.text.empty() && IsVowel(static_cast<unsigned char>(declined.text[0]));
      if (vowel || declined.euphony) FixPreposition(d.number, declined.euphony, vowel);
      InsertReplacement(declined.text);
    }
  }

  void ProcessGenderDirectives() {
    Directive d;
    size_t next = 0;  // numberless ^R directives take the phrases in turn
    while (FindDirective('R', false, d)) {
      const size_t index = d.number == 0 ? next++ : static_cast<size_t>(d.number) - 1;
      if (index >= phrases_.size()) continue;
      const int gender = phrases_[index].gender;
      InsertReplacement(field(d.argument, gender <= 1 ? 1 : gender));
    }
  }

  // Adjusts the word before the directive: о becomes об before a vowel, and a preposition of the
  // case becomes euphonic (с -> со, под -> подо ...) when the declined word asks for it.
  void FixPreposition(int case_number, bool euphony, bool vowel) {
    size_t end = pos_;
    while (end > 0 && IsBlank(static_cast<unsigned char>(text_[end - 1]))) --end;
    size_t begin = end;
    while (begin > 0 && static_cast<unsigned char>(text_[begin - 1]) >= 192) --begin;
    if (begin == end) return;
    std::string word = text_.substr(begin, end - begin);
    UpperCaseText(word);
    if (vowel && word == plat::cp1251_sv<"О">()) {
      text_.insert(end, 1, plat::cp1251_sv<"б">()[0]);
      ++pos_;
    }
    if (euphony) {
      const auto& list = CurrentGrammarTables().prepositions[case_number];
      if (std::find(list.begin(), list.end(), word) != list.end()) {
        text_.insert(end, 1, plat::cp1251_sv<"о">()[0]);
        ++pos_;
      }
    }
  }

  std::string text_;
  size_t pos_ = 0;                     // where the last found directive began
  std::vector<int32_t> numbers_;       // TDynamicCountProperties
  std::vector<PhraseRecord> phrases_;  // TDynamicSentProperties
};

}  // namespace

std::string ApplyDirectives(std::string text) { return DirectiveText(std::move(text)).Run(); }

}  // namespace orvtext
