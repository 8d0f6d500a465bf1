/*
 * Turns two built-in UTF-8 word lists into the text of two grammar files. Each builder reads its
 * list line by line, checks it, assembles the output in UTF-8 and converts it to cp1251 as the
 * last step. A malformed line goes through fail, which reports it and ends the builder before its
 * output string is touched. write_grammar_files builds both texts before it touches the disk, so a
 * bad list leaves existing files as they were.
 */
#include "datagen/grammar.h"

#include <array>
#include <cstdio>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <vector>

#include "datagen/grammar_words.inc"
#include "plat/cp1251.h"
#include "plat/files.h"

namespace datagen {

namespace {

constexpr std::string_view CRLF = "\r\n";

// The result holds views into `text`, so the source must outlive them. A final line break adds no
// empty line: "a\r\nb\n" gives "a" and "b".
std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    // Must come before the next step: without a line break `end` is npos, and npos + 1 wraps to 0,
    // so nothing would be removed and the loop would not end.
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

std::string_view trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// UTF-8 text of the word lists as cp1251; false when a character has no cp1251 code.
bool to_cp1251(std::string_view utf8, std::string& out) {
  out = plat::utf8_to_cp1251(utf8);
  // Converting back and comparing reveals any character that was lost or replaced on the way.
  return plat::cp1251_to_utf8(out) == utf8;
}

// Returns false in every case, so a caller can report and give up in one return statement. The
// length is passed to the format because a string_view need not end in a zero byte.
bool fail(const char* what, std::string_view line) {
  std::fprintf(stderr, "grammar word list: %s: %.*s\n", what, static_cast<int>(line.size()), line.data());
  return false;
}

// "teqtext.non": a header comment, then per line the next masculine, feminine and neuter word.
bool make_names(std::string& out) {
  std::array<std::vector<std::string_view>, 3> words;  // masculine, feminine, neuter
  int section = -1;
  for (std::string_view line : lines_of({grammar_words_genders, grammar_words_genders_size})) {
    line = trim(line);
    if (line.empty() || line.front() == '#') continue;
    if (line == "[masculine]") section = 0;
    else if (line == "[feminine]") section = 1;
    else if (line == "[neuter]") section = 2;
    else if (section < 0 || line.find('\t') != std::string_view::npos || line.find("//") != std::string_view::npos)
      return fail("word outside a section or with a TAB or comment mark", line);
    else words[section].push_back(line);
  }
  // A line may not start with an empty column: the masculine list is the longest.
  if (words[0].size() < words[1].size() || words[0].size() < words[2].size())
    return fail("the masculine list must be the longest", "");

  std::string utf8 = "//Мужской\tЖенский\tСредний";
  utf8 += CRLF;
  for (size_t row = 0; row < words[0].size(); ++row) {
    std::string line(words[0][row]);
    // The last column with a word in this row, so a line has no trailing TABs. With a neuter word
    // but no feminine one it is 2 and the line becomes "m", TAB, TAB, "n"; with only a feminine
    // one it is 1.
    size_t last = row < words[2].size() ? 2 : row < words[1].size() ? 1 : 0;
    for (size_t column = 1; column <= last; ++column) {
      line += '\t';
      if (row < words[column].size()) line += words[column][row];
    }
    utf8 += line;
    utf8 += CRLF;
  }
  return to_cp1251(utf8, out) || fail("a character without a cp1251 code", "genders.txt");
}

// "teqtext.cas": the lines of the list with TABs between fields; "#" comments become "//".
bool make_cases(std::string& out) {
  std::string utf8 = "//Род\tИ\tР\tД\tВ\tТ\tП\tX";
  utf8 += CRLF;
  // Each list line gives one output line, blank lines and comments included, so after the header
  // both keep the same order and spacing.
  for (std::string_view line : lines_of({grammar_words_cases, grammar_words_cases_size})) {
    line = trim(line);
    if (line.empty()) {
      utf8 += CRLF;
      continue;
    }
    if (line.front() == '#') {
      utf8 += "//";
      utf8 += line.substr(1);
      utf8 += CRLF;
      continue;
    }
    std::vector<std::string_view> fields;
    // Splits at each bar: "M|a|b" gives three fields. A bar at the end of the line gives an empty
    // last field, which the check below rejects.
    for (size_t begin = 0;;) {
      size_t bar = line.find('|', begin);
      fields.push_back(trim(line.substr(begin, bar == std::string_view::npos ? bar : bar - begin)));
      if (bar == std::string_view::npos) break;
      begin = bar + 1;
    }
    // The gender counts as a field, hence 7 or 8 for six or seven forms.
    if (fields.size() < 7 || fields.size() > 8) return fail("a line needs a gender and six or seven forms", line);
    if (fields[0] != "M" && fields[0] != "F" && fields[0] != "U") return fail("gender is M, F or U", line);
    for (std::string_view field : fields)
      if (field.empty() || field.find('\t') != std::string_view::npos || field.find("//") != std::string_view::npos)
        return fail("an empty field or one with a TAB or comment mark", line);
    for (size_t i = 0; i < fields.size(); ++i) {
      if (i > 0) utf8 += '\t';
      utf8 += fields[i];
    }
    utf8 += CRLF;
  }
  return to_cp1251(utf8, out) || fail("a character without a cp1251 code", "cases.txt");
}

}  // namespace

std::string grammar_names_text() {
  std::string text;
  make_names(text);
  return text;
}

std::string grammar_cases_text() {
  std::string text;
  make_cases(text);
  return text;
}

bool write_grammar_files(const std::string& folder) {
  std::string names, cases;
  // The names go to disk first, so if writing the cases fails, the new names file stays in place
  // and the function still returns false.
  if (!make_names(names) || !make_cases(cases)) return false;
  // With an error code the call reports failure here instead of throwing; a folder that already
  // exists is not an error.
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) return false;
  const std::filesystem::path base(folder);
  return plat::write_file_atomic((base / "teqtext.non").string(), names.data(), names.size()) &&
         plat::write_file_atomic((base / "teqtext.cas").string(), cases.data(), cases.size());
}

}  // namespace datagen
