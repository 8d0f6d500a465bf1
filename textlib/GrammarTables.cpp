/*
 * Builds the word tables from two text files and hands out the finished set. InitGrammarTables
 * fills a fresh GrammarTables through a Loader: the names file enters words by gender, then the
 * cases file gives them forms, by exact line or by suffix rule, and a last check looks for words
 * left without forms. The order matters, since a suffix rule reaches just the words already
 * entered. Until a load has completed, CurrentGrammarTables answers with an empty set, and after
 * that with the set last moved into place.
 */
#include "orvtext/GrammarTables.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "orvtext/FatalError.h"
#include "orvtext/TextChars.h"
#include "plat/cp1251.h"
#include "plat/files.h"

namespace orvtext {

namespace {

// Null until a load completes. Moving in a new set destroys the old one, so references and nodes
// taken from the old set must not be kept across InitGrammarTables.
std::unique_ptr<GrammarTables> current_tables;

const GrammarTables& empty_tables() {
  static const GrammarTables empty;
  return empty;
}

// A file's lines without their ends (CR LF, LF or CR).
std::vector<std::string> read_lines(const std::string& path) {
  std::FILE* file = plat::open_host_file(path, "rb");
  if (!file)
    throw std::runtime_error("Unable to open file \"" + path + "\": " + std::strerror(errno));
  std::string bytes;
  char chunk[16384];
  size_t got;
  while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) bytes.append(chunk, got);
  // Asked before the close, because the stream must not be used after it.
  const bool failed = std::ferror(file) != 0;
  std::fclose(file);
  if (failed) throw std::runtime_error("Unable to read file \"" + path + "\"");

  std::vector<std::string> lines;
  size_t begin = 0;
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] != '\r' && bytes[i] != '\n') continue;
    lines.emplace_back(bytes, begin, i - begin);
    // Skips the LF of a CR LF pair, which would otherwise add an empty line and upset the line
    // numbers in messages.
    if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
    begin = i + 1;
  }
  // A last line without a line end still counts, while a file that closes with one gets no extra
  // empty line.
  if (begin < bytes.size()) lines.emplace_back(bytes, begin, std::string::npos);
  return lines;
}

// The line without its comment ("//" to the end).
std::string_view cut_comment(std::string_view line) {
  size_t mark = line.find("//");
  return mark == std::string_view::npos ? line : line.substr(0, mark);
}

// TAB-separated fields, each trimmed.
std::vector<std::string_view> split_fields(std::string_view line) {
  // Empty fields are kept so that columns hold their place: "A", two TABs and "B" give three
  // fields, the middle one empty. Even an empty line gives one field, so fields[0] can be read.
  // The views point into the caller's line.
  std::vector<std::string_view> fields;
  size_t begin = 0;
  for (;;) {
    size_t tab = line.find('\t', begin);
    fields.push_back(Trim(line.substr(begin, tab == std::string_view::npos ? std::string_view::npos : tab - begin)));
    if (tab == std::string_view::npos) break;
    begin = tab + 1;
  }
  return fields;
}

std::string upper(std::string_view text) {
  std::string result(text);
  UpperCaseText(result);
  return result;
}

// Fills the tables it was given, which must outlive it. LoadNamesFile has to run before
// LoadCasesFile, and CheckAllDeclined after both.
class Loader {
 public:
  explicit Loader(GrammarTables& tables) : tables_(tables) {}

  // Zero-based index of the line in work, or -1 while a file is being opened and read.
  int line_index() const { return line_index_; }

  void LoadNamesFile(const std::string& path) {
    line_index_ = -1;
    const auto lines = read_lines(path);
    for (size_t i = 0; i < lines.size(); ++i) {
      line_index_ = static_cast<int>(i);
      std::string_view line = Trim(lines[i]);
      std::string_view text = cut_comment(line);
      // A comment must follow its text directly or after a TAB.
      if (text.find(" \t") != std::string_view::npos || (!text.empty() && text.back() == ' '))
        FatalError("Possibly white space conflict: ", line);
      // Trimmed only after the check above, since trimming would remove the trailing blank it
      // looks for.
      text = Trim(text);
      if (text.empty()) continue;
      const auto fields = split_fields(text);
      // Columns 0 to 2 become genders 1 to 3; further fields are ignored.
      for (int column = 0; column < 3 && column < static_cast<int>(fields.size()); ++column)
        AddGenderName(fields[column], column + 1);
    }
  }

  void LoadCasesFile(const std::string& path) {
    line_index_ = -1;
    const auto lines = read_lines(path);
    for (size_t i = 0; i < lines.size(); ++i) {
      line_index_ = static_cast<int>(i);
      // Counts from 1, unlike line_index_: the third line is "3" here and 2 there.
      const std::string line_number = std::to_string(i + 1);
      std::string_view line = Trim(lines[i]);
      std::string_view text = Trim(cut_comment(line));
      if (text.empty()) continue;
      const auto fields = split_fields(text);

      int gender = 0;
      if (fields[0].size() == 1) {
        switch (fields[0][0]) {
          case 'M': case 'm': gender = 1; break;
          case 'F': case 'f': gender = 2; break;
          case 'U': case 'u': gender = 3; break;
          default: break;
        }
      }
      if (gender == 0) FatalError("No valid genger specified on line: ", line_number);
      if (fields.size() < 2 || fields[1].empty())
        FatalError("Missing main case description on line: ", line_number);
      const std::string nominative = upper(fields[1]);

      if (nominative.find('*') != std::string::npos) {
        ApplySuffixRule(gender, nominative, fields, line);
        continue;
      }
      // A word absent from the names file is added here. A later exact line for the same word
      // overwrites its forms, including those a suffix rule has set.
      THashNode* node = tables_.names[gender].FindOrAdd(WordKey(nominative));
      SetCaseForm(*node, 1, nominative, line);
      // Field 0 is the gender and field 1 the nominative, so the form of case c sits in field c.
      for (int c = 2; c <= 6; ++c) {
        std::string_view form = c < static_cast<int>(fields.size()) ? fields[c] : std::string_view();
        // A lone euphony mark is no form either.
        if (form.empty() || form == "@") FatalError("Missing details for: ", line);
        SetCaseForm(*node, c, form, line);
      }
      // Case 7 may be missing; its form is then stored empty, and DeclinePhrase falls back to form
      // 1.
      SetCaseForm(*node, 7, fields.size() > 7 ? fields[7] : std::string_view(), line);
    }
  }

  void CheckAllDeclined(int gender) {
    std::as_const(tables_.names[gender]).ForEach([](const THashNode& node) {
      if (!node.declined()) FatalError("Undefined cases for: ", node.key);
    });
  }

 private:
  void AddGenderName(std::string_view field, int gender) {
    const std::string key = WordKey(field);
    if (key.empty()) return;
    // Searches every gender, its own included, so a word listed twice is fatal even within one
    // column.
    for (const THashTable& table : tables_.names)
      if (table.Find(key)) FatalError("Gender string conflict: ", key);
    tables_.names[gender].FindOrAdd(key);
  }

  // Sets a form; a leading "@" marks the case for the euphonic preposition and is dropped.
  static void SetCaseForm(THashNode& node, int case_number, std::string_view text, std::string_view line) {
    // Case c uses bit c; case 7 gives 128, the highest bit that fits the byte.
    const uint8_t bit = static_cast<uint8_t>(1u << case_number);
    if (!text.empty() && text[0] == '@') {
      node.euphony |= bit;
      text.remove_prefix(1);
    } else {
      // Clears a mark left by an earlier line when the form is overwritten.
      node.euphony &= static_cast<uint8_t>(~bit);
    }
    // A form holding a directive mark would be rewritten again and again.
    if (text.find('^') != std::string_view::npos) FatalError("Directive mark in case form: ", line);
    node.forms[case_number].text.assign(text);
  }

  static bool MatchWildcard(std::string_view word, std::string_view pattern, std::string_view& stem) {
    const size_t first = pattern.find('*');
    if (first == std::string_view::npos) FatalError("Wildcard does not contain asterisk symbol: ", pattern);
    const size_t last = pattern.rfind('*');
    const std::string_view prefix = pattern.substr(0, first), suffix = pattern.substr(last + 1);
    // Keeps prefix and suffix from overlapping and the subtractions below from wrapping: the
    // pattern "AB*BA" needs four characters, so "ABA" is refused although both ends fit.
    if (word.size() < prefix.size() + suffix.size()) return false;
    if (word.substr(0, prefix.size()) != prefix || word.substr(word.size() - suffix.size()) != suffix)
      return false;
    stem = word.substr(prefix.size(), word.size() - prefix.size() - suffix.size());
    return true;
  }

  // The field with its first "*" replaced by the stem.
  static std::string ExpandWildcard(std::string_view stem, std::string_view field) {
    std::string result(field);
    // The field must hold a "*", as replace throws on npos; rule_field checks this before a rule
    // is applied.
    result.replace(result.find('*'), 1, stem);
    return result;
  }

  // Declines the words of one gender that fit the pattern and have no forms yet. Exact lines and
  // rules higher up in the file therefore win, so special endings belong before general ones.
  void ApplySuffixRule(int gender, const std::string& pattern, const std::vector<std::string_view>& fields,
                       std::string_view line) {
    // Every field of the rule is checked, whether or not it matches a word now.
    auto rule_field = [&](int index, bool optional) -> std::string_view {
      std::string_view field = index < static_cast<int>(fields.size()) ? fields[index] : std::string_view();
      std::string_view body = !field.empty() && field[0] == '@' ? field.substr(1) : field;
      // A lone "@" counts as empty too: fatal for cases 2 to 6, no form for case 7.
      if (body.empty()) {
        if (optional) return {};
        FatalError("Missing the detailed wildcard: ", line);
      }
      if (body.find('*') == std::string_view::npos)
        FatalError("Wildcard does not contains asterisk symbol: ", field);
      if (body.find('^') != std::string_view::npos) FatalError("Directive mark in case form: ", line);
      return field;
    };
    std::string_view forms[CASE_COUNT + 1];
    for (int c = 2; c <= 6; ++c) forms[c] = rule_field(c, false);
    forms[7] = rule_field(7, true);

    tables_.names[gender].ForEach([&](THashNode& node) {
      if (node.declined()) return;  // an earlier line or rule declined it
      std::string_view stem;
      if (!MatchWildcard(node.key, pattern, stem)) return;
      // With pattern "*KA" and field "*KI", the key "RUKA" leaves the stem "RU", so form 1 is
      // "RUKA" and the field's case gets "RUKI".
      SetCaseForm(node, 1, ExpandWildcard(stem, pattern), line);
      for (int c = 2; c <= CASE_COUNT; ++c)
        SetCaseForm(node, c, forms[c].empty() ? std::string() : SetFormFromRule(stem, forms[c]), line);
    });
  }

  // A rule's form for a stem; the euphony mark stays in front.
  static std::string SetFormFromRule(std::string_view stem, std::string_view field) {
    // The mark has to stay the first character, where SetCaseForm looks for it: stem "LB" and
    // field "@*U" give "@LBU", stored as "LBU" with the euphony bit set.
    if (field.empty() || field[0] != '@') return ExpandWildcard(stem, field);
    std::string form(1, '@');
    form += ExpandWildcard(stem, field.substr(1));
    return form;
  }

  GrammarTables& tables_;
  int line_index_ = -1;
};

std::string join_path(const std::string& folder, const char* name) {
  // An empty folder must not gain a slash, which would turn the name into a path from the root.
  if (folder.empty()) return name;
  return folder.back() == '/' ? folder + name : folder + "/" + name;
}

}  // namespace

const GrammarTables& CurrentGrammarTables() {
  return current_tables ? *current_tables : empty_tables();
}

void InitGrammarTables(const std::string& folder) {
  auto tables = std::make_unique<GrammarTables>();
  Loader loader(*tables);
  try {
    loader.LoadNamesFile(join_path(folder, "teqtext.non"));
    loader.LoadCasesFile(join_path(folder, "teqtext.cas"));
    for (int gender = 1; gender <= 3; ++gender) loader.CheckAllDeclined(gender);
  } catch (const std::exception& error) {
    char message[64];
    std::snprintf(message, sizeof message, "Error Initializing Datastreams: (%d)", loader.line_index());
    FatalError(message, error.what());
  }
  // Written in capitals because FixPreposition upper-cases the word before comparing. Cases 1, 6
  // and 7 keep empty lists, so no preposition gains a euphonic letter there.
  auto& prepositions = tables->prepositions;
  prepositions[2] = {plat::cp1251<"ОТ">()};
  prepositions[3] = {plat::cp1251<"К">()};
  prepositions[4] = {plat::cp1251<"В">()};
  prepositions[5] = {plat::cp1251<"С">(), plat::cp1251<"ПОД">(), plat::cp1251<"НАД">(), plat::cp1251<"ПЕРЕД">()};
  current_tables = std::move(tables);
}

void LibraryMain() { InitGrammarTables(plat::program_folder()); }

}  // namespace orvtext
