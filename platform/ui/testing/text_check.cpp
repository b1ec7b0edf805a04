// The faults a person would read in a table's texts: unknown words, broken or differing inserts,
// quoted names of no button, verbs cut short at a clause's end.
#include "ui/text_check.h"

#include <hunspell.hxx>

#include <algorithm>
#include <array>
#include <cctype>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string_view>
#include <unordered_map>

#include "ui/access_letters.h"
#include "ui/letter_check.h"
#include "ui/window.h"
#include "ui_standard_res.h"

namespace platform::ui {

namespace {

constexpr std::array<Lang, 3> kLangs{Lang::En, Lang::De, Lang::Fr};
constexpr std::array<const char*, 3> kLangNames{"en", "de", "fr"};
constexpr std::array<const char*, 3> kDictionaries{"en_US", "de_DE", "fr"};

const std::string& text_of(const TextRow& row, Lang lang) {
  return lang == Lang::En ? row.en : lang == Lang::De ? row.de
                                                      : row.fr;
}

// The project's word list: "word" for every language, "<lang> word" for one, "name <lang> text"
// for a quoted name that stands for a button under another caption.
struct ProjectWords {
  std::array<std::set<std::string>, 3> words;
  std::array<std::set<std::string>, 3> names;
};

int lang_index(std::string_view name) {
  for (size_t i = 0; i < kLangNames.size(); ++i)
    if (name == kLangNames[i]) return static_cast<int>(i);
  return -1;
}

ProjectWords read_project_words() {
  std::ifstream in(TEXT_CHECK_WORDS);
  if (!in) throw std::runtime_error(std::string("text check: cannot read the word list ") + TEXT_CHECK_WORDS);
  ProjectWords out;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    const size_t space = line.find(' ');
    const std::string first = line.substr(0, space);
    if (first == "name" && space != std::string::npos) {
      const size_t second = line.find(' ', space + 1);
      const int lang = lang_index(line.substr(space + 1, second - space - 1));
      if (lang < 0 || second == std::string::npos) throw std::runtime_error("text check: bad word list line: " + line);
      out.names[lang].insert(line.substr(second + 1));
    } else if (space != std::string::npos && lang_index(first) >= 0) {
      out.words[lang_index(first)].insert(line.substr(space + 1));
    } else {
      for (auto& words : out.words) words.insert(line);
    }
  }
  return out;
}

// The three dictionaries and the word list, loaded once a program; each word's answer is kept.
class Speller {
 public:
  Speller() : project_(read_project_words()) {
    for (size_t i = 0; i < kDictionaries.size(); ++i) {
      const std::string base = std::string(TEXT_CHECK_DICTIONARIES) + "/" + kDictionaries[i];
      for (const char* ext : {".aff", ".dic"})
        if (!std::ifstream(base + ext))
          throw std::runtime_error("text check: the dictionary " + base + ext +
                                   " is missing (packages hunspell-en-us, hunspell-de-de, hunspell-fr)");
      hunspell_[i] = std::make_unique<Hunspell>((base + ".aff").c_str(), (base + ".dic").c_str());
    }
  }

  bool known(Lang lang, const std::string& word) {
    const auto i = static_cast<size_t>(lang);
    if (project_.words[i].count(word)) return true;
    std::lock_guard lock(mutex_);
    auto [it, added] = seen_[i].try_emplace(word, false);
    if (added) it->second = hunspell_[i]->spell(word);
    return it->second;
  }
  // Whether the language's dictionary itself has the word (the project's list holds
  // abbreviations too).
  bool in_dictionary(Lang lang, const std::string& word) {
    std::lock_guard lock(mutex_);
    return hunspell_[static_cast<size_t>(lang)]->spell(word);
  }
  // The dictionary's descriptions of a word ("po:adj is:sg"); the French one has them.
  std::vector<std::string> analyze(Lang lang, const std::string& word) {
    std::lock_guard lock(mutex_);
    return hunspell_[static_cast<size_t>(lang)]->analyze(word);
  }
  bool listed(Lang lang, const std::string& word) const { return project_.words[static_cast<size_t>(lang)].count(word); }
  bool named(Lang lang, const std::string& name) const { return project_.names[static_cast<size_t>(lang)].count(name); }

 private:
  ProjectWords project_;
  std::array<std::unique_ptr<Hunspell>, 3> hunspell_;
  std::array<std::unordered_map<std::string, bool>, 3> seen_;
  std::mutex mutex_;
};

Speller& speller() {
  static Speller instance;
  return instance;
}

// One code point of UTF-8 text at `i` (advanced past it); a stray byte stands for itself.
char32_t next_code_point(std::string_view s, size_t& i) {
  const auto b = static_cast<unsigned char>(s[i]);
  int extra = b >= 0xF0 ? 3 : b >= 0xE0 ? 2
                          : b >= 0xC0   ? 1
                                        : 0;
  char32_t cp = extra == 3 ? b & 0x07 : extra == 2 ? b & 0x0F
                                    : extra == 1   ? b & 0x1F
                                                   : b;
  ++i;
  while (extra-- > 0 && i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80)
    cp = (cp << 6) | (static_cast<unsigned char>(s[i++]) & 0x3F);
  return cp;
}

bool is_letter(char32_t c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= 0xC0 && c < 0x2000 && c != 0xD7 && c != 0xF7);
}
bool is_word_char(char32_t c) { return is_letter(c) || (c >= '0' && c <= '9') || c == '_'; }
bool is_apostrophe(char32_t c) { return c == '\'' || c == 0x2019 || c == 0xB4; }

// The text as shown: single '&' access marks dropped ("&&" is a '&'), a web page's entity
// ("&nbsp;") a space.
std::string shown(std::string_view text) {
  static const std::regex entity("&[a-z]+;");
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    std::match_results<std::string_view::const_iterator> m;
    if (text[i] == '&' && std::regex_search(text.begin() + static_cast<std::ptrdiff_t>(i), text.end(), m, entity,
                                            std::regex_constants::match_continuous)) {
      out += ' ';
      i += static_cast<size_t>(m.length(0)) - 1;
      continue;
    }
    if (text[i] == '&') {
      if (i + 1 < text.size() && text[i + 1] == '&') out += '&', ++i;
      continue;
    }
    out += text[i];
  }
  return out;
}

struct Word {
  std::string text;
  size_t begin, end;  // byte offsets in the shown text
  bool checked;       // a word of the language (no digit, no insert, no file or code name)
};

// The words of a shown text, in order. A word runs over letters, digits and '_', joined by an
// inner '-', apostrophe or '.'; one with a digit, '_' or '.', or right after '%', '!' or '\',
// names no word of the language.
std::vector<Word> words_of(const std::string& s) {
  std::vector<Word> out;
  size_t i = 0;
  while (i < s.size()) {
    size_t at = i;
    char32_t c = next_code_point(s, i);
    if (!is_word_char(c)) continue;
    const size_t begin = at;
    size_t end = i;
    bool odd = !is_letter(c);
    while (i < s.size()) {
      size_t j = i;
      c = next_code_point(s, j);
      if (is_word_char(c)) {
        odd = odd || !is_letter(c);
        i = end = j;
        continue;
      }
      if (c == '-' || is_apostrophe(c) || c == '.') {
        size_t k = j;
        if (k < s.size() && is_word_char(next_code_point(s, k))) {
          odd = odd || c == '.';
          i = j;
          continue;
        }
      }
      break;
    }
    const char before = begin > 0 ? s[begin - 1] : ' ';
    const char after = end < s.size() ? s[end] : ' ';
    odd = odd || before == '%' || before == '!' || before == '\\' || before == '$' || before == '<' || before == '\x01';
    // A letter of its own beside '/', a bracket or '°' is a code ("a/b", "F/S/A", "(s)", "N°").
    const bool one_letter = end - begin == 1 || (end - begin == 2 && static_cast<unsigned char>(s[begin]) >= 0xC0);
    odd = odd || (one_letter && (before == '/' || after == '/' || before == '(' || after == ')' ||
                                 s.compare(end, 2, "\u00B0") == 0));
    out.push_back({s.substr(begin, end - begin), begin, end, !odd});
  }
  return out;
}

std::string lower_ascii(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

// A French word after an elided article or pronoun ("l'opération": "opération").
std::string without_elision(const std::string& word) {
  static const std::set<std::string> elided{"l", "d", "n", "s", "c", "j", "m", "t", "qu", "jusqu", "lorsqu", "puisqu"};
  for (std::string_view mark : {"'", "\u2019", "\u00B4"}) {
    const size_t at = word.find(mark);
    if (at != std::string::npos && elided.count(lower_ascii(word.substr(0, at))))
      return word.substr(at + mark.size());
  }
  return word;
}

bool one_letter(const std::string& word) {
  return word.size() == 1 || (word.size() == 2 && static_cast<unsigned char>(word[0]) >= 0xC0);
}

// A word of one small letter is one only where the language has it ("a", "à"); hunspell takes any.
// A capital alone is a code ("class D", "Module (F/S)").
bool spelled(Lang lang, const std::string& word) {
  static const std::array<std::set<std::string>, 3> single{
      std::set<std::string>{"a", "A", "I"}, std::set<std::string>{}, std::set<std::string>{"a", "A", "à", "À", "y"}};
  Speller& sp = speller();
  if (one_letter(word))
    return (word[0] >= 'A' && word[0] <= 'Z') || single[static_cast<size_t>(lang)].count(word) || sp.listed(lang, word);
  if (sp.known(lang, word)) return true;
  // Each part of a compound with '-' ("SIP-Telefon", "Übertragungs-Assistent").
  if (word.find('-') != std::string::npos) {
    std::string part;
    std::istringstream parts(word);
    while (std::getline(parts, part, '-')) {
      const bool linked = part.size() > 2 && part.back() == 's' && sp.known(lang, part.substr(0, part.size() - 1));
      if (!sp.known(lang, part) && !linked) return false;
    }
    return true;
  }
  if (lang == Lang::Fr) {
    const std::string rest = without_elision(word);
    if (rest != word) return rest.empty() || sp.known(lang, rest);
  }
  return false;
}

// An insert: %1, %1!s!, %s, %02u, %%, and a letter's own (%Y, %t); a '%' that starts none of
// them is a malformed one unless it stands as a sign after a number ("50 %").
const std::regex& insert_pattern() {
  static const std::regex re(R"(%(\d+)(!([^!\s]*)!)?|%%|%[-+#0]*\d*(\.\d+)?(hh|h|ll|l|z|I64)?[A-Za-z]|%)");
  return re;
}

bool well_formed_format(const std::string& format) {
  static const std::regex re(R"([-+#0]*\d*(\.\d+)?(hh|h|ll|l|z|I64)?[diouxXcsSfeEgGp])");
  return std::regex_match(format, re);
}

// The inserts of a text, sorted; a malformed one is reported in `faults`.
std::vector<std::string> inserts_of(const std::string& text, std::vector<std::string>& faults) {
  std::vector<std::string> out;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), insert_pattern()); it != std::sregex_iterator(); ++it) {
    const std::smatch& m = *it;
    const std::string found = m.str(0);
    if (found == "%%") continue;
    if (found == "%") {
      const size_t at = static_cast<size_t>(m.position(0));
      const size_t last = at > 0 ? text.find_last_not_of(' ', at - 1) : std::string::npos;
      const bool sign = last != std::string::npos && text[last] >= '0' && text[last] <= '9';
      if (!sign) faults.push_back("a malformed insert '%" + text.substr(at + 1, 3) + "'");
      continue;
    }
    if (m[2].matched && !well_formed_format(m.str(3))) faults.push_back("a malformed insert '" + found + "'");
    out.push_back(found);
  }
  std::sort(out.begin(), out.end());
  return out;
}

// A name as a button or caption shows it, for comparing: access marks, "...", ':', "< " and " >"
// dropped.
std::string caption_name(std::string_view text) {
  std::string s = shown(text);
  auto trim = [&s] {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    while (!s.empty() && s.front() == ' ') s.erase(0, 1);
  };
  trim();
  for (std::string_view tail : {"...", "\u2026", ":", " >", ">>"})
    if (s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0) s.resize(s.size() - tail.size());
  for (std::string_view head : {"< ", "<<"})
    if (s.compare(0, head.size(), head) == 0) s.erase(0, head.size());
  trim();
  return s;
}

// The quoted names of a text, „…“, « … », "…" and “…”, each with its offset; a closing ',' or '.'
// inside the marks is no part of the name.
std::vector<std::pair<std::string, size_t>> quoted_names(const std::string& text) {
  // Non-greedy runs, not bracket sets: the marks are several bytes each.
  static const std::regex re("\u201E(.*?)\u201C|\u00AB ?(.*?) ?\u00BB|\"([^\"]*)\"|\u201C(.*?)\u201D");
  std::vector<std::pair<std::string, size_t>> out;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), re); it != std::sregex_iterator(); ++it)
    for (int g = 1; g <= 4; ++g)
      if ((*it)[g].matched) {
        std::string name = (*it)[g].str();
        while (!name.empty() && (name.back() == '.' || name.back() == ',')) name.pop_back();
        out.emplace_back(name, static_cast<size_t>(it->position(0)));
      }
  return out;
}

// Whether the sentence before `at` asks for a click or press: its quoted names then name buttons.
bool after_click(const std::string& text, size_t at) {
  static const std::set<std::string> asking{"click", "Click", "clicking", "press", "Press", "pressing", "button",
                                            "klicken", "Klicken", "drücken", "Drücken", "Schaltfläche",
                                            "cliquez", "Cliquez", "cliquer", "appuyez", "Appuyez", "bouton",
                                            "clicked", "pressed", "geklickt", "gedrückt", "cliqué", "appuyé"};
  const size_t end = text.find_last_of(".!?", at == 0 ? 0 : at - 1);
  const size_t from = end == std::string::npos || at == 0 ? 0 : end + 1;
  for (const Word& w : words_of(text.substr(from, at - from)))
    if (asking.count(w.text)) return true;
  return false;
}

// Whether a quoted name stands for a button or caption: words of the language, the first a capital
// (not an insert, a number, a file name or a sign).
bool names_caption(const std::string& name) {
  const auto words = words_of(name);
  if (words.empty() || words.size() > 5 || words.front().begin != 0) return false;
  for (const Word& w : words)
    if (!w.checked) return false;
  const auto first = static_cast<unsigned char>(name[0]);
  return (first >= 'A' && first <= 'Z') || first == 0xC3;
}

// Whether a word starts with a small letter ("öffnen", not "Öffnen").
bool starts_small(const std::string& w) {
  const auto first = static_cast<unsigned char>(w[0]);
  return (first >= 'a' && first <= 'z') || (first == 0xC3 && w.size() > 1 && static_cast<unsigned char>(w[1]) >= 0xA0);
}

// The first word of the clause (`marks` ".,;:!?") or sentence (".!?") that word `last` ends (a
// line feed wraps a sentence in these texts; a mark right before a word, as in ".xml", ends
// nothing).
size_t clause_start(const std::vector<Word>& words, size_t last, const std::string& text,
                    const char* marks = ".,;:!?") {
  size_t k = last;
  while (k > 0) {
    std::string gap = text.substr(words[k - 1].end, words[k].begin - words[k - 1].end);
    while (!gap.empty() && std::string_view(".!").find(gap.back()) != std::string_view::npos) gap.pop_back();
    if (gap.find_first_of(marks) != std::string::npos) break;
    --k;
  }
  return k;
}

bool clause_has(const std::vector<Word>& words, size_t from, size_t last, const std::set<std::string>& wanted) {
  for (size_t k = from; k < last; ++k)
    if (wanted.count(lower_ascii(words[k].text))) return true;
  return false;
}

// The verb a clause ends with, cut short: German "zu schließe", a first-person "werde" after a
// participle or in a clause with a modal verb ("Möchten Sie ... lösche?"); French "pour continue",
// "Impossible de remplace", "Voulez-vous ... supprime ?"; English "nothing was save".
std::string clause_end_fault(Lang lang, const std::vector<Word>& words, size_t last, const std::string& text) {
  const std::string& w = words[last].text;
  if (!words[last].checked || w.size() < 3 || !starts_small(w)) return "";
  Speller& sp = speller();
  const size_t from = clause_start(words, last, text);
  const std::string prev = last > from ? lower_ascii(words[last - 1].text) : std::string();
  if (lang == Lang::De && (w.back() == 'e' || w == "sei") && sp.known(lang, w + "n")) {
    if (prev == "zu") return "'zu " + w + "' where an infinitive is wanted";
    static const std::set<std::string> not_participles{"nicht", "jetzt", "bereits", "zuerst", "zuletzt", "meist"};
    const bool after_participle = prev.size() >= 5 && starts_small(words[last - 1].text) &&
                                  (prev.back() == 't' || prev.compare(prev.size() - 2, 2, "en") == 0) &&
                                  !not_participles.count(prev);
    static const std::set<std::string> modals{"möchten", "wollen", "können", "müssen", "sollen", "dürfen", "kann",
                                              "muss", "soll", "darf", "will", "wird", "werden", "möchte"};
    static const std::set<std::string> auxiliaries{"werde", "habe", "könne", "müsse", "solle", "wolle", "dürfe"};
    const bool past = w == "wurde" || w == "würde" || (w.size() > 3 && w.compare(w.size() - 2, 2, "te") == 0);
    // A modal verb of the sentence wants the infinitive at its end ("Möchten Sie ... löschen?").
    const size_t at = text.find_first_not_of(" \"", words[last].end);
    const bool sentence_end = at == std::string::npos || std::string_view(".!?").find(text[at]) != std::string_view::npos;
    const bool modal = sentence_end && clause_has(words, clause_start(words, last, text, ".!?"), last, modals);
    // A caption ends with its command's infinitive ("SIP-Telefon öffnen"): a verb's stem form there
    // (one with "löscht" beside "lösche") is cut short.
    const size_t before = text.find_last_not_of(" \n", words[last].begin == 0 ? 0 : words[last].begin - 1);
    const bool compound_part = before != std::string::npos && text[before] == '-';  // "Einzel-\ndurchsage"
    const bool caption_end = at == std::string::npos && last + 1 == words.size() && !compound_part &&
                             (sp.known(lang, w.substr(0, w.size() - 1) + "t") || sp.known(lang, w + "t"));
    if (!past && (after_participle || auxiliaries.count(w) || modal || caption_end))
      return "a first-person '" + w + "' at the end of a clause";
  }
  if (lang == Lang::Fr && sp.known(lang, w + "r")) {
    static const std::set<std::string> pronouns{"le", "les", "l", "vous", "en", "y", "se", "s", "lui", "leur"};
    if (without_elision(w) != w) return "";  // "pour l'adresse"
    size_t k = last;
    while (k > from && k + 2 > last && pronouns.count(lower_ascii(words[k - 1].text))) --k;
    // After a pronoun that may be an article ("pour le groupe"), only a verb and no noun.
    if (k < last) {
      for (const std::string& a : sp.analyze(lang, w))
        if (a.find("po:nom") != std::string::npos) return "";
    }
    const std::string before = k > from ? lower_ascii(words[k - 1].text) : std::string();
    const bool impossible = before == "de" && k >= from + 2 && lower_ascii(words[k - 2].text) == "impossible";
    // "Voulez-vous vraiment supprimer ?": the verb after the wish and its adverbs ends the clause.
    static const std::set<std::string> wishing{"voulez-vous", "pouvez-vous", "souhaitez-vous", "veuillez"};
    static const std::set<std::string> adverbs{"vraiment", "tout", "de", "même", "plutôt", "bien", "encore"};
    size_t j = last;
    while (j > from && adverbs.count(lower_ascii(words[j - 1].text))) --j;
    const bool wished = j > from && wishing.count(lower_ascii(words[j - 1].text));
    if (before == "pour" || impossible || wished)
      return "'" + (k > from ? words[k - 1].text + " " : std::string()) + w + "' where an infinitive is wanted";
  }
  if (lang == Lang::En && (sp.known(lang, w + "d") || sp.known(lang, w + "n"))) {
    static const std::set<std::string> being{"was", "were", "been", "be", "not", "is", "are"};
    static const std::set<std::string> states{"free", "complete", "sure", "active", "inactive", "due", "true", "false",
                                              "unique", "visible", "possible", "available", "ready", "online", "offline"};
    const std::string before = last > from + 1 ? lower_ascii(words[last - 2].text) : std::string();
    const bool passive = being.count(prev) && (prev != "not" || being.count(before));
    if (passive && !states.count(w)) return "'" + prev + " " + w + "' where a participle is wanted";
  }
  return "";
}

// A text in a fault: its line feeds as "\n".
std::string one_line(const std::string& text) {
  std::string out;
  for (char c : text) out += c == '\n' ? std::string("\\n") : std::string(1, c);
  return out;
}

bool ends_clause(const std::string& s, size_t at) {
  while (at < s.size()) {
    const char c = s[at];
    if (c == '.' || c == ',' || c == ';' || c == ':' || c == '!' || c == '?' || c == ')') return true;
    if (c != ' ' && c != '"') {
      // A closing quotation mark ("“", "»") stands before the clause's end.
      if (s.compare(at, 3, "\u201C") == 0 || s.compare(at, 2, "\u00BB") == 0) {
        at += s[at] == '\xC2' ? 2 : 3;
        continue;
      }
      return false;
    }
    ++at;
  }
  return true;
}

std::string upper_ascii(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return s;
}

// The codes of a text that every language writes alike: capitals and digits ("F5", "H.323",
// "WC1", "QZ5x") and a hexadecimal number ("0x80040154", "0x"), each part of a compound with '-' by
// itself; no insert. With `capitals`, also words of capitals alone ("SIP").
std::set<std::string> codes_of(const std::string& text, bool capitals = false) {
  static const std::regex code(R"(0x[0-9A-Fa-f]*|[a-z]\.\d+|[A-Z0-9.]*(\d[A-Z]|[A-Z]\.?\d)[A-Z0-9.]*x?)");
  static const std::regex caps("[A-Z]{2,}");
  std::set<std::string> out;
  const std::string s = shown(text);
  for (const Word& w : words_of(s)) {
    const char before = w.begin > 0 ? s[w.begin - 1] : ' ';
    if (before == '%' || before == '!') continue;
    std::string part;
    std::istringstream parts(w.text);
    while (std::getline(parts, part, '-'))
      if (std::regex_match(part, code) || (capitals && std::regex_match(part, caps))) out.insert(upper_ascii(part));
  }
  return out;
}

// The codes one text of a row has and the other lacks; a word of capitals counts only where the
// other holds it cut short ("SIP" and "SI"): names of that kind are translated (DDI, SDA).
std::vector<std::string> codes_missing(const std::string& from, const std::string& in) {
  const auto have = codes_of(in, true);
  std::vector<std::string> out;
  for (const std::string& c : codes_of(from, true)) {
    if (have.count(c)) continue;
    const bool capitals = c.find_first_of("0123456789") == std::string::npos;
    if (!capitals || have.count(c.substr(0, c.size() - 1))) out.push_back(c);
  }
  return out;
}

// Whether the sentence before `at` asks for a click or press: its quoted names then name buttons.
bool after_click(const std::string& text, size_t at);

void check_text(const TextRow& row, Lang lang, const std::map<std::string, bool>& captions,
                std::vector<std::string>& faults) {
  constexpr char kInsert = '\x01';  // what an insert's bytes become: no word, no mark
  const std::string shown_text = shown(text_of(row, lang));
  // The words and clauses read with the inserts blanked out ("„%2!s!“ wirklich löschen?"); a fault
  // shows the text as it stands.
  std::string text = shown_text;
  for (auto it = std::sregex_iterator(shown_text.begin(), shown_text.end(), insert_pattern()); it != std::sregex_iterator(); ++it)
    text.replace(static_cast<size_t>(it->position(0)), static_cast<size_t>(it->length(0)), static_cast<size_t>(it->length(0)), kInsert);
  auto fault = [&](const std::string& what) {
    faults.push_back(row.name + " [" + kLangNames[static_cast<size_t>(lang)] + "]: " + what + ": " + one_line(shown_text));
  };
  const auto words = words_of(text);
  for (size_t i = 0; i < words.size(); ++i) {
    // An abbreviation stands with its '.' ("Nr.", "bzw.").
    // A letter alone ends no text as an abbreviation ("melden Sie sich a.").
    const bool dotted = text.compare(words[i].end, 1, ".") == 0 &&
                        (!one_letter(words[i].text) || text.find_first_not_of(". ", words[i].end) != std::string::npos);
    if (words[i].checked && !spelled(lang, words[i].text) && !(dotted && speller().known(lang, words[i].text + ".")))
      fault("'" + words[i].text + "' is no word");
    // A compound with a code in it ("Q.SIG-IP-resource"): its small words by themselves.
    if (!words[i].checked && words[i].text.find('-') != std::string::npos) {
      std::string part;
      std::istringstream parts(words[i].text);
      while (std::getline(parts, part, '-')) {
        const bool letters = std::all_of(part.begin(), part.end(), [](char c) { return std::isalpha(static_cast<unsigned char>(c)) || (c & 0x80); });
        if (letters && part.size() >= 3 && starts_small(part) && !spelled(lang, part)) fault("'" + part + "' is no word");
      }
    }
    if (ends_clause(text, words[i].end)) {
      const std::string why = clause_end_fault(lang, words, i, text);
      if (!why.empty()) fault(why);
    }
  }
  // After a plural article its noun is plural ("plusieurs minutes", "vos autres modifications";
  // "several minutes").
  static const std::array<std::set<std::string>, 3> plural{
      std::set<std::string>{"several", "many", "various", "both"},
      std::set<std::string>{},
      std::set<std::string>{"des", "ces", "vos", "nos", "mes", "ses", "leurs", "plusieurs", "quelques", "aux"}};
  static const std::set<std::string> before_noun{"autres", "other", "nouveaux", "nouvelles", "premiers", "premières",
                                                 "derniers", "dernières"};
  for (size_t i = 0; i + 1 < words.size(); ++i) {
    if (!plural[static_cast<size_t>(lang)].count(lower_ascii(words[i].text))) continue;
    size_t k = i + 1;
    if (before_noun.count(words[k].text) && k + 1 < words.size()) ++k;
    const std::string& w = words[k].text;
    const bool next = text.find_first_not_of(' ', words[k - 1].end) == words[k].begin;
    const char end = w.back();
    // An English noun before another names its kind ("many file directories").
    const bool modifier = lang == Lang::En && k + 1 < words.size() && starts_small(words[k + 1].text) &&
                          text.find_first_not_of(' ', words[k].end) == words[k + 1].begin;
    if (next && !modifier && words[k].checked && starts_small(w) && end != 's' && end != 'x' && end != 'z' &&
        speller().known(lang, w + "s"))
      fault("'" + words[i].text + " " + w + "' where a plural is wanted");
  }
  // A French adjective after a plural noun is plural ("des touches externes").
  for (size_t i = 2; lang == Lang::Fr && i < words.size(); ++i) {
    static const std::set<std::string> articles{"des", "les", "ces", "vos", "nos", "mes", "ses", "leurs", "aux"};
    const std::string& noun = words[i - 1].text;
    const bool joined = text.find_first_not_of(' ', words[i - 2].end) == words[i - 1].begin &&
                        text.find_first_not_of(' ', noun.size() + words[i - 1].begin) == words[i].begin;
    if (!joined || !articles.count(lower_ascii(words[i - 2].text)) || (noun.back() != 's' && noun.back() != 'x') ||
        !words[i].checked || !starts_small(words[i].text))
      continue;
    // An adjective of both genders ("externe", "valide"), never a preposition: a noun used as a
    // modifier ("comptes utilisateur") and a participle agreeing with the head ("longueur des
    // données dépassée") stay as they are.
    bool adjective = false, plural_form = false;
    for (const std::string& a : speller().analyze(lang, words[i].text)) {
      if (a.find("po:adj") != std::string::npos && a.find("is:epi") != std::string::npos) adjective = true;
      if (a.find("is:pl") != std::string::npos || a.find("is:inv") != std::string::npos ||
          a.find("po:prep") != std::string::npos)
        plural_form = true;
    }
    if (adjective && !plural_form) fault("'" + noun + " " + words[i].text + "' where a plural is wanted");
  }
  // After an elided article a French noun stands, not a participle ("Menu d'entrée", not "d'entré").
  for (size_t i = 0; lang == Lang::Fr && i < words.size(); ++i) {
    const std::string& w = words[i].text;
    const std::string rest = without_elision(w);
    const std::string article = lower_ascii(w.substr(0, w.size() - rest.size()));
    if (rest == w || rest.empty() || (article != "d'" && article != "l'") || !words[i].checked) continue;
    bool participle = false, noun = false;
    for (const std::string& a : speller().analyze(lang, rest)) {
      participle = participle || a.find("po:ppas") != std::string::npos;
      noun = noun || a.find("po:nom") != std::string::npos;
    }
    if (participle && !noun) fault("'" + w + "' where a noun is wanted");
  }
  // French "Impossible de/d'" takes an infinitive wherever it stands ("Impossible de remplacer « %1 »").
  for (size_t i = 1; lang == Lang::Fr && i < words.size(); ++i) {
    if (lower_ascii(words[i - 1].text) != "impossible" ||
        text.find_first_not_of(' ', words[i - 1].end) != words[i].begin)
      continue;
    std::string verb = words[i].text == "de" && i + 1 < words.size() ? words[i + 1].text : without_elision(words[i].text);
    if (verb == words[i].text && words[i].text != "de") continue;  // no "de" after it
    const auto ends = [&verb](std::string_view e) { return verb.size() > e.size() && verb.compare(verb.size() - e.size(), e.size(), e) == 0; };
    if (!ends("er") && !ends("ir") && !ends("re") && !ends("oir")) fault("'Impossible de " + verb + "' where an infinitive is wanted");
  }
  // English names a button without marks too: "click Finish", "Press Browse".
  for (size_t i = 0; lang == Lang::En && i + 1 < words.size(); ++i) {
    const std::string verb = lower_ascii(words[i].text);
    size_t k = i + 1;
    if ((verb != "click" && verb != "press") || text.find_first_not_of(' ', words[i].end) != words[k].begin) continue;
    if (words[k].text == "on" && k + 1 < words.size()) ++k;
    const Word& name = words[k];
    const bool capital = name.text[0] >= 'A' && name.text[0] <= 'Z';
    const bool quoted = name.begin > 0 && (text[name.begin - 1] == '"' || text[name.begin - 1] == '\'');
    if (capital && !quoted && name.checked && !captions.count(name.text) && !speller().named(lang, name.text))
      fault("no button or caption \"" + name.text + "\"");
  }
  for (const auto& [name, at] : quoted_names(text)) {
    if (!names_caption(name) || !after_click(text, at)) continue;
    if (!captions.count(caption_name(name)) && !speller().named(lang, name))
      fault("no button or caption \"" + name + "\"");
  }
}

bool starts_capital_umlaut(const std::string& w) {
  if (w.size() < 2 || static_cast<unsigned char>(w[0]) != 0xC3) return false;
  const auto c = static_cast<unsigned char>(w[1]);
  return c == 0x84 || c == 0x96 || c == 0x9C;
}

// Whether the last word of a text reads as a plural (1), a singular (-1) or neither (0): English
// and French "keys", "touches" (a form with -s or -x whose stem is a word) against "key"; a German
// plural "Amtstasten" beside them.
int last_number(Lang lang, const std::string& text) {
  const auto words = words_of(shown(text));
  if (words.empty() || !words.back().checked || words.back().text.size() < 4) return 0;
  const std::string& w = words.back().text;
  Speller& sp = speller();
  const std::string stem = w.substr(0, w.size() - 1);
  if (lang == Lang::De) {
    if (!(w[0] >= 'A' && w[0] <= 'Z') && !starts_capital_umlaut(w)) return 0;
    // A German singular in -e reads like a plural ("Symbole"): only the plural in -en counts.
    return w.back() == 'n' && stem.back() == 'e' && sp.known(lang, stem) ? 1 : 0;
  }
  // A French complement ("touches de rappel") and an uncountable English word tell no number.
  static const std::set<std::string> complements{"de", "d", "du", "en", "à", "contre"};
  const std::string before = words.size() > 1 ? lower_ascii(words[words.size() - 2].text) : "";
  if (lang == Lang::Fr && (complements.count(before) || without_elision(w) != w)) return 0;
  // "Aucun détail supplémentaire": a French "aucun" wants the singular.
  if (lang == Lang::Fr && (lower_ascii(text).find("aucun") != std::string::npos)) return 0;
  if (lang == Lang::En && (w == "information" || w == "version")) return 0;
  if ((w.back() == 's' || w.back() == 'x') && stem.back() != 's' && sp.known(lang, stem)) return 1;
  if (w.back() != 's' && w.back() != 'x' && sp.known(lang, w + "s")) return -1;
  return 0;
}


// ---- what a row's languages share: the end of the sentence, the quotation marks, the access letters

// Spaces a language sets before its marks (French " :", " ?", « … »), line ends included.
bool is_space(char32_t c) { return c == ' ' || c == 0xA0 || c == 0x202F || c == 0x2009 || c == '\n' || c == '\r' || c == '\t'; }
bool is_quote(char32_t c) {
  return c == '"' || c == 0x201C || c == 0x201D || c == 0x201E || c == 0xAB || c == 0xBB || c == 0x2018 || c == 0x2019 ||
         c == 0x201A || c == '\'';
}

// A text's last code point before `end` (moved to its start); 0 at the text's start.
char32_t code_point_before(std::string_view s, size_t& end) {
  if (end == 0) return 0;
  size_t at = end - 1;
  while (at > 0 && (static_cast<unsigned char>(s[at]) & 0xC0) == 0x80) --at;
  size_t i = at;
  const char32_t c = next_code_point(s, i);
  end = at;
  return c;
}

// How a text's sentence ends: its last mark (".", "?", "!", ":" or "…", with "..." read as "…"),
// after which only spaces, quotation marks and brackets stand; "" for none. A full stop that ends
// an abbreviation ("call No.", "sél. dir.", "Nr.") rather than a sentence is "abbreviation", which
// stands beside a text without a mark.
std::string sentence_end(Lang lang, const std::string& raw) {
  std::string text = shown(raw);
  // Inserts end in '!' ("%1!d!"): they stand for no mark.
  for (auto it = std::sregex_iterator(text.begin(), text.end(), insert_pattern()); it != std::sregex_iterator(); ++it)
    text.replace(static_cast<size_t>(it->position(0)), static_cast<size_t>(it->length(0)),
                 static_cast<size_t>(it->length(0)), '\x01');
  size_t end = text.size();
  bool bracket = false;  // the mark stands inside a closing bracket: "(MSN seul.)"
  for (;;) {
    size_t at = end;
    const char32_t c = code_point_before(text, at);
    if (c == 0) return "";
    if (is_space(c) || is_quote(c) || c == ')' || c == ']') {
      bracket = bracket || c == ')' || c == ']';
      end = at;
      continue;
    }
    if (c == 0x2026) return "\u2026";
    if (c == '?' || c == '!' || c == ':') return std::string(1, static_cast<char>(c));
    if (c != '.') return "";
    if (at >= 2 && text.compare(at - 2, 2, "..") == 0) return "\u2026";
    // The stop after a bracket, a quotation mark or an insert ends a sentence; after a word, one
    // that is no word of the language's dictionary ("sél. dir.", "Nr.") or is written short
    // ("call No."), inside a bracket or in a label of one or two words, is an abbreviation's.
    size_t before_stop = at;
    const char32_t last = code_point_before(text, before_stop);
    if (last == ')' || last == ']' || last == '\x01' || is_quote(last)) return ".";
    const auto words = words_of(text.substr(0, at));
    if (words.empty() || words.back().end != at) return ".";
    // A label of one or two words ends in a stop only as an abbreviation ("Rufnr.", "Min.").
    if (words.size() < 3 || bracket) return "abbreviation";
    const std::string& w = words.back().text;
    static const std::set<std::string> shortened{"No", "no", "Nr", "nr", "etc", "usw", "bzw", "ca", "sec", "min", "max",
                                                 "ext", "int", "var", "tel", "Tel", "Var", "gr", "act", "dir",
                                                 "proc", "suppl", "add", "addtl"};
    if (!words.back().checked || shortened.count(w) || one_letter(w) || !speller().in_dictionary(lang, w))
      return "abbreviation";
    return ".";
  }
}

// An abbreviation's stop may end the sentence too, or only the abbreviation.
bool ends_alike(const std::string& a, const std::string& b) {
  if (a == b) return true;
  const auto loose = [](const std::string& s) { return s.empty() || s == "." || s == "abbreviation"; };
  return (a == "abbreviation" || b == "abbreviation") && loose(a) && loose(b);
}

std::string end_words(const std::string& end) {
  return end.empty() ? "no mark" : end == "abbreviation" ? "an abbreviation's '.'"
                                                         : "'" + end + "'";
}

// What is wrong with a text's quotation marks: an opening mark („ « “ " ') without its closing
// one, or a closing one without its opening one; "" when they pair. An apostrophe inside a word
// (l'opération, don't) is none of them.
std::string unpaired_quotes(const std::string& raw) {
  const std::string text = shown(raw);
  std::vector<char32_t> cps;
  for (size_t i = 0; i < text.size();) cps.push_back(next_code_point(text, i));
  int low = 0, guillemet = 0, curly = 0, straight = 0, single = 0;
  bool low_open = false;
  for (size_t i = 0; i < cps.size(); ++i) {
    const char32_t c = cps[i];
    const char32_t before = i > 0 ? cps[i - 1] : ' ', after = i + 1 < cps.size() ? cps[i + 1] : ' ';
    if (c == 0x201E)
      ++low, low_open = true;
    else if (c == 0x201C && low_open)
      --low, low_open = low > 0;
    else if (c == 0x201C)
      ++curly;
    else if (c == 0x201D)
      --curly;
    else if (c == 0xAB)
      ++guillemet;
    else if (c == 0xBB)
      --guillemet;
    else if (c == '"')
      ++straight;
    else if (c == '\'' || c == 0x2018 || c == 0x2019) {
      if (is_word_char(before) && is_word_char(after)) continue;  // an apostrophe in a word
      const bool opens = (is_space(before) || before == '(' || before == '[' || i == 0) && !is_space(after);
      const bool closes = !is_space(before) && !is_word_char(after);
      if (opens && !closes) {
        ++single;
      } else if (closes && !opens) {
        if (single == 0 && (before == 's' || before == 'S')) continue;  // a plural's possessive ("users'")
        --single;
      }
    }
    if (low < 0 || guillemet < 0 || curly < 0 || single < 0) return "a closing quotation mark without its opening one";
  }
  if (low || guillemet || curly || single || straight % 2) return "a quotation mark without its closing one";
  return "";
}

// The access letters of a text: its single '&' (a doubled one shows as '&', an entity is a space).
int access_letters(const std::string& text) {
  static const std::regex entity("&[a-z]+;");
  const std::string plain = std::regex_replace(text, entity, " ");
  int n = 0;
  for (size_t i = 0; i < plain.size(); ++i) {
    if (plain[i] != '&') continue;
    if (i + 1 < plain.size() && plain[i + 1] == '&') {
      ++i;
      continue;
    }
    ++n;
  }
  return n;
}

// Rows whose languages differ on purpose, from the list beside this kit (text_exceptions.tsv:
// table, row, check, reason). The table is a module's name, or "-" for rows a caller names itself.
struct Exception {
  std::string table, row, check;
  mutable bool used = false;
};

const std::vector<Exception>& exceptions() {
  static const std::vector<Exception> list = [] {
    std::vector<Exception> out;
    for (const TableLine& line : read_table(TEXT_CHECK_EXCEPTIONS)) {
      if (line.cells.size() != 4 || line.cells[3].empty() ||
          (line.cells[2] != "end" && line.cells[2] != "quotes" && line.cells[2] != "letters"))
        throw std::runtime_error("text check: " + std::string(TEXT_CHECK_EXCEPTIONS) + " line " +
                                 std::to_string(line.line) + ": want table, row, check (end, quotes or letters), reason");
      out.push_back({line.cells[0], line.cells[1], line.cells[2]});
    }
    return out;
  }();
  return list;
}

const Exception* excepted(std::string_view table, const std::string& row, const char* check) {
  const std::string_view listed = table.empty() ? std::string_view("-") : table;
  for (const Exception& e : exceptions())
    if (e.table == listed && e.row == row && e.check == check) return &e;
  return nullptr;
}

void shared_faults(const TextRow& row, std::string_view table, std::vector<std::string>& faults) {
  std::array<bool, 3> has{};
  for (Lang lang : kLangs) has[static_cast<size_t>(lang)] = !text_of(row, lang).empty();
  const auto name = [](Lang lang) { return std::string(kLangNames[static_cast<size_t>(lang)]); };
  const auto both = [&](Lang lang, Lang other) {
    return one_line(text_of(row, lang)) + " | " + name(other) + ": " + one_line(text_of(row, other));
  };
  // The language that differs: of three, the one the other two disagree with; of two, the one
  // that is not English.
  const auto odd_one = [&](const auto& same) -> std::optional<std::pair<Lang, Lang>> {
    std::vector<Lang> present;
    for (Lang lang : kLangs)
      if (has[static_cast<size_t>(lang)]) present.push_back(lang);
    if (present.size() < 2) return std::nullopt;
    for (Lang lang : present) {
      std::vector<Lang> others;
      for (Lang o : present)
        if (o != lang) others.push_back(o);
      bool against_all = true;
      for (Lang o : others) against_all = against_all && !same(lang, o);
      const bool others_agree = others.size() < 2 || same(others[0], others[1]);
      if (against_all && others_agree && (present.size() == 3 || lang != Lang::En)) return std::pair{lang, others[0]};
    }
    for (Lang a : present)
      for (Lang b : present)
        if (a != b && !same(a, b)) return std::pair{b == Lang::En ? a : b, b == Lang::En ? b : a};
    return std::nullopt;
  };

  std::array<std::string, 3> ends;
  for (Lang lang : kLangs)
    if (has[static_cast<size_t>(lang)]) ends[static_cast<size_t>(lang)] = sentence_end(lang, text_of(row, lang));
  if (const auto odd = odd_one([&](Lang a, Lang b) {
        return ends_alike(ends[static_cast<size_t>(a)], ends[static_cast<size_t>(b)]);
      })) {
    if (const Exception* e = excepted(table, row.name, "end"))
      e->used = true;
    else
      faults.push_back(row.name + " [" + name(odd->first) + "]: the sentence ends with " +
                       end_words(ends[static_cast<size_t>(odd->first)]) + " where " + name(odd->second) +
                       " ends with " + end_words(ends[static_cast<size_t>(odd->second)]) + ": " +
                       both(odd->first, odd->second));
  }
  for (Lang lang : kLangs) {
    if (!has[static_cast<size_t>(lang)]) continue;
    const std::string why = unpaired_quotes(text_of(row, lang));
    if (why.empty()) continue;
    if (const Exception* e = excepted(table, row.name, "quotes")) {
      e->used = true;
      continue;
    }
    const Lang other = lang == Lang::En ? (has[1] ? Lang::De : Lang::Fr) : Lang::En;
    faults.push_back(row.name + " [" + name(lang) + "]: " + why + ": " +
                     (has[static_cast<size_t>(other)] ? both(lang, other) : one_line(text_of(row, lang))));
  }
  // Access letters are a module's: its dialogs', menus' and strings' (the other tables' texts are
  // messages and list texts, where a '&' is one).
  if (table.empty()) return;
  std::array<int, 3> letters{};
  for (Lang lang : kLangs)
    if (has[static_cast<size_t>(lang)]) letters[static_cast<size_t>(lang)] = access_letters(text_of(row, lang));
  if (const auto odd = odd_one([&](Lang a, Lang b) { return letters[static_cast<size_t>(a)] == letters[static_cast<size_t>(b)]; })) {
    if (const Exception* e = excepted(table, row.name, "letters"))
      e->used = true;
    else
      faults.push_back(row.name + " [" + name(odd->first) + "]: " + std::to_string(letters[static_cast<size_t>(odd->first)]) +
                       " access letters where " + name(odd->second) + " has " +
                       std::to_string(letters[static_cast<size_t>(odd->second)]) + ": " + both(odd->first, odd->second));
    return;
  }
  // An access mark stands before a letter or digit: before a mark, a space or the end no key
  // reaches the control ("2&." where "&2." was meant).
  for (Lang lang : kLangs) {
    if (!has[static_cast<size_t>(lang)]) continue;
    const std::string& text = text_of(row, lang);
    static const std::regex entity("&[a-z]+;");
    const std::string plain = std::regex_replace(text, entity, " ");
    for (size_t i = 0; i < plain.size(); ++i) {
      if (plain[i] != '&') continue;
      if (i + 1 < plain.size() && plain[i + 1] == '&') {
        ++i;
        continue;
      }
      const unsigned char next = i + 1 < plain.size() ? static_cast<unsigned char>(plain[i + 1]) : 0;
      if (next >= 0x80 || std::isalnum(next)) continue;
      if (const Exception* e = excepted(table, row.name, "letters"))
        e->used = true;
      else
        faults.push_back(row.name + " [" + name(lang) + "]: an access mark before " +
                         (next ? "'" + std::string(1, static_cast<char>(next)) + "'" : std::string("the end")) +
                         ", no letter: " + one_line(text));
      break;
    }
  }
}

}  // namespace

std::vector<std::string> text_faults(std::span<const TextRow> rows, std::span<const TextRow> captions,
                                     std::string_view table) {
  std::vector<std::string> faults;
  std::array<std::map<std::string, bool>, 3> names;
  for (Lang lang : kLangs) {
    for (const auto& list : {rows, captions})
      for (const TextRow& row : list)
        if (!text_of(row, lang).empty()) names[static_cast<size_t>(lang)][caption_name(text_of(row, lang))] = true;
  }
  for (const TextRow& row : rows) {
    shared_faults(row, table, faults);
    std::array<std::vector<std::string>, 3> inserts;
    for (Lang lang : kLangs) {
      const std::string& text = text_of(row, lang);
      if (text.empty()) continue;
      check_text(row, lang, names[static_cast<size_t>(lang)], faults);
      std::vector<std::string> malformed;
      inserts[static_cast<size_t>(lang)] = inserts_of(text, malformed);
      for (const std::string& m : malformed)
        faults.push_back(row.name + " [" + kLangNames[static_cast<size_t>(lang)] + "]: " + m + ": " + one_line(text));
    }
    // The languages of a row name one thing in one number: the one that differs from the other two.
    if (!row.en.empty() && !row.de.empty() && !row.fr.empty()) {
      const std::array<int, 3> n{last_number(Lang::En, row.en), last_number(Lang::De, row.de),
                                 last_number(Lang::Fr, row.fr)};
      for (size_t i = 0; i < 3; ++i) {
        const int a = n[(i + 1) % 3], b = n[(i + 2) % 3];
        if (a == 1 && b == 1 && n[i] == -1)
          faults.push_back(row.name + " [" + kLangNames[i] + "]: a singular where the other languages have a plural: " +
                           one_line(text_of(row, kLangs[i])));
      }
    }
    for (Lang lang : {Lang::De, Lang::Fr}) {
      if (text_of(row, lang).empty() || row.en.empty()) continue;
      for (const std::string& code : codes_missing(row.en, text_of(row, lang)))
        faults.push_back(row.name + " [" + kLangNames[static_cast<size_t>(lang)] + "]: the English text's '" + code +
                         "' is missing: " + one_line(text_of(row, lang)));
      for (const std::string& code : codes_missing(text_of(row, lang), row.en))
        faults.push_back(row.name + " [en]: the " + kLangNames[static_cast<size_t>(lang)] + " text's '" + code +
                         "' is missing: " + one_line(row.en));
      if (inserts[static_cast<size_t>(lang)] == inserts[0]) continue;
      std::string en, other;
      for (const auto& s : inserts[0]) en += " " + s;
      for (const auto& s : inserts[static_cast<size_t>(lang)]) other += " " + s;
      faults.push_back(row.name + " [" + kLangNames[static_cast<size_t>(lang)] + "]: inserts" +
                       (other.empty() ? " none" : other) + " where English has" + (en.empty() ? " none" : en) +
                       ": " + one_line(text_of(row, lang)));
    }
  }
  return faults;
}

std::vector<TextRow> text_rows(const ModuleResources& module) {
  std::vector<TextRow> rows;
  auto add = [&rows](std::string name, const Texts& t) {
    if (*t.en || *t.de || *t.fr) rows.push_back({std::move(name), t.en, t.de, t.fr});
  };
  for (const StringRes& s : module.strings) add("STRING " + std::to_string(s.id), s.text);
  for (const DialogRes& d : module.dialogs) add("DIALOG " + std::to_string(d.id), d.caption);
  for (const ControlRes& c : module.controls)
    add("CONTROL " + std::to_string(c.id) + " of " + std::to_string(c.dialog), c.text);
  for (const MenuItemRes& m : module.menu_items)
    add("MENUITEM " + std::to_string(m.id) + " of " + std::to_string(m.menu), m.text);
  return rows;
}

std::vector<std::string> letters_twice(const ModuleResources& module, Lang lang) {
  std::vector<std::string> out;
  for (const DialogRes& d : module.dialogs) {
    std::vector<std::string> captions;
    for (const ControlRes& c : module.controls_of(d.id))
      if (!(c.style & kStyleHidden)) captions.push_back(c.text.in(lang));
    for (const std::string& twice : repeated_access_letters(captions)) out.push_back(std::to_string(d.id) + ": " + twice);
  }
  return out;
}

std::vector<std::string> module_text_faults(const ModuleResources& module) {
  const auto rows = text_rows(module);
  const auto standard = text_rows(ui_standard_resources());
  std::vector<std::string> faults = text_faults(rows, standard, module.name);
  // Two captions of one dialog shown with one access letter: the key reaches only one of them.
  for (size_t lang = 0; lang < kLangs.size(); ++lang)
    for (const std::string& twice : letters_twice(module, kLangs[lang]))
      faults.push_back("DIALOG " + twice + " [" + kLangNames[lang] + "]");
  // An exception the module's rows no longer need is told, so that the list stays true.
  for (const Exception& e : exceptions())
    if (e.table == module.name && !e.used)
      faults.push_back(e.row + ": listed in text_exceptions.tsv (" + e.check + ") but its languages agree");
  return faults;
}

std::vector<TextRow> table_file_rows(const std::string& path) {
  const auto number = [](std::string cell) {
    cell.erase(0, cell.find_first_not_of(' '));
    cell.erase(cell.find_last_not_of(' ') + 1);
    return cell.empty() ? std::string("0") : cell;
  };
  std::vector<TextRow> rows;
  for (TableLine& line : read_table(path)) {
    line.cells.resize(8);
    const std::string& kind = line.cells[0];
    std::string name;
    if (kind == "STRING" || kind == "DIALOG")
      name = kind + " " + number(line.cells[1]);
    else if (kind == "CONTROL" || kind == "ITEM")
      name = (kind == "ITEM" ? "MENUITEM " : "CONTROL ") + number(line.cells[1]) + " of " + number(line.cells[2]);
    else
      continue;
    if (!line.cells[5].empty() || !line.cells[6].empty() || !line.cells[7].empty())
      rows.push_back({std::move(name), line.cells[5], line.cells[6], line.cells[7]});
  }
  return rows;
}

std::vector<std::string> unused_exceptions() {
  std::vector<std::string> out;
  for (const Exception& e : exceptions())
    if (!e.used) out.push_back(e.table + " " + e.row + " (" + e.check + ")");
  return out;
}

std::vector<std::string> standard_captions_faults(std::span<const TextRow> rows, std::string_view table) {
  return text_faults(rows, text_rows(ui_standard_resources()), table);
}

std::vector<TableLine> read_table(const std::string& path) {
  std::ifstream in(path);
  if (!in) throw std::runtime_error("cannot read the table " + path);
  std::vector<TableLine> out;
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    if (line.empty() || line[0] == '#') continue;
    TableLine row{number, {""}};
    for (size_t i = 0; i < line.size(); ++i) {
      const char c = line[i];
      if (c == '\t') {
        row.cells.emplace_back();
      } else if (c == '\\' && i + 1 < line.size() && (line[i + 1] == 'n' || line[i + 1] == 't' || line[i + 1] == '\\')) {
        row.cells.back() += line[i + 1] == 'n' ? '\n' : line[i + 1] == 't' ? '\t'
                                                                           : '\\';
        ++i;
      } else {
        row.cells.back() += c;
      }
    }
    out.push_back(std::move(row));
  }
  return out;
}

}  // namespace platform::ui
