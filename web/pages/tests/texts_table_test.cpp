// The German and French text tables as built: every text translated, with the placeholders,
// markup and line breaks of its English text, within the fields that hold it, and every text
// that a form sends back still read back to its code.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "../texts_data.h"
#include "web/rights.h"
#include "web/texts.h"

namespace {

using namespace web::texts_data;

struct Table {
  const char* name;
  const char* const* english;
  const char* const* german;
  const char* const* french;
  int count;
};

const Table kTables[] = {{"page", kPageEnglish, kPageGerman, kPageFrench, kPageCount},
                         {"portal", kPortalEnglish, kPortalGerman, kPortalFrench, kPortalCount}};

// What a translation must carry over from its English text.
struct Marks {
  std::vector<std::string> printf_args;  // in order: the arguments bind by position
  std::multiset<std::string> numbered;   // %1, %1!s!: may move within the sentence
  std::multiset<std::string> tags;       // upper-cased
  std::set<std::string> entities;        // &nbsp; may be used more or less often
  int mnemonics = 0, line_breaks = 0, tabs = 0;

  bool operator==(const Marks& o) const {
    return printf_args == o.printf_args && numbered == o.numbered && tags == o.tags && entities == o.entities &&
           mnemonics == o.mnemonics && line_breaks == o.line_breaks && tabs == o.tabs;
  }
};

Marks marks_of(const std::string& text) {
  Marks m;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\n') {
      ++m.line_breaks;
    } else if (c == '\t') {
      ++m.tabs;
    } else if (c == '%' && i + 1 < text.size()) {
      size_t j = i + 1;
      if (std::isdigit(static_cast<unsigned char>(text[j]))) {
        while (j < text.size() && std::isdigit(static_cast<unsigned char>(text[j]))) ++j;
        if (j < text.size() && text[j] == '!') j = text.find('!', j + 1) + 1;
        m.numbered.insert(text.substr(i, j - i));
      } else {
        while (j < text.size() && std::strchr("-+ #0123456789.hlL", text[j])) ++j;
        if (j < text.size()) m.printf_args.push_back(text.substr(i, j - i + 1));
      }
      i = j;
    } else if (c == '<') {
      size_t end = text.find('>', i);
      std::string tag = text.substr(i, end == std::string::npos ? std::string::npos : end - i + 1);
      for (char& t : tag) t = static_cast<char>(std::toupper(static_cast<unsigned char>(t)));
      m.tags.insert(tag);
      if (end != std::string::npos) i = end;
    } else if (c == '&') {
      size_t j = i + 1;
      if (j < text.size() && text[j] == '#') ++j;
      while (j < text.size() && std::isalnum(static_cast<unsigned char>(text[j]))) ++j;
      if (j > i + 1 && j < text.size() && text[j] == ';') {
        m.entities.insert(text.substr(i, j - i + 1));
        i = j;
      } else {
        ++m.mnemonics;
      }
    }
  }
  return m;
}

// A sentence (not a name, a code or a one-word label): must read differently in another language.
bool is_sentence(const std::string& text) {
  int words = 0;
  bool in_word = false;
  for (char c : text) {
    bool space = c == ' ' || c == '\n';
    if (!space && !in_word) ++words;
    in_word = !space;
  }
  size_t last = text.find_last_not_of(' ');
  bool closed = last != std::string::npos && std::strchr(".!?:", text[last]);
  return words >= 6 || (words >= 2 && closed);
}

// Page texts whose English entry already holds German wording.
bool english_holds_german(const Table& t, int number) {
  return t.english == kPageEnglish && (number == 755 || number == 756);
}

TEST(TextTables, EveryEnglishTextHasAGermanAndAFrenchTextWithItsMarks) {
  for (const Table& t : kTables) {
    for (int n = 0; n < t.count; ++n) {
      const std::string en = t.english[n];
      for (const auto& [lang, table] : {std::pair{"de", t.german}, std::pair{"fr", t.french}}) {
        SCOPED_TRACE(std::string(t.name) + " " + std::to_string(n) + " " + lang + ": " + en);
        const char* text = table[n];
        if (en.empty()) {
          EXPECT_TRUE(text == nullptr || !*text);
          continue;
        }
        ASSERT_TRUE(text != nullptr && *text) << "not translated";
        EXPECT_TRUE(marks_of(en) == marks_of(text)) << text;
        if (is_sentence(en) && !(lang == std::string("de") && english_holds_german(t, n))) {
          EXPECT_NE(en, text) << "left in English";
        }
      }
    }
  }
}

TEST(TextTables, TheMarkCheckCatchesWhatATranslationCanLose) {
  struct Case {
    const char* en;
    const char* other;
    bool same;
  } cases[] = {
      {"Properties of key %s on %s (%s)", "Eigenschaften der Taste %s an %s (%s)", true},
      {"Operation failed (error %u).", "Vorgang fehlgeschlagen.", false},
      {"%s of %d", "%d von %s", false},  // printf arguments bind in order
      {"%1 of %2!s!", "%2!s! von %1", true},
      {"max.&nbsp;no.&nbsp;of&nbsp;messages", "nbre&nbsp;max.", true},
      {"Help&nbsp;index", "Hilfeindex", false},
      {"&Save", "Speichern", false},
      {"A<br>B", "A<BR>B", true},
      {"A</br>B", "A B", false},
      {"line\none", "Zeile eins", false},
  };
  for (const Case& c : cases) EXPECT_EQ(marks_of(c.en) == marks_of(c.other), c.same) << c.en << " | " << c.other;
  EXPECT_TRUE(is_sentence("Number missing."));
  EXPECT_TRUE(is_sentence("Do you really want to detach this phone?"));
  EXPECT_FALSE(is_sentence("Clarifon 56 SP GUI"));
  EXPECT_FALSE(is_sentence("max.&nbsp;no.&nbsp;of&nbsp;messages"));
  EXPECT_FALSE(is_sentence("Corvinal 5170ip/Clarifon 36 SP GUI"));
}

// A SIP key's label field holds 24 characters; the labels that name a key function by default
// must fit it in every language.
TEST(TextTables, SipKeyLabelsFitTheLabelField) {
  for (uint32_t language : {web::kLanguageGerman, web::kLanguageEnglish, web::kLanguageFrench})
    for (int n = 1364; n <= 1384; ++n) EXPECT_LE(std::strlen(web::page_text(language, n)), 24u) << language << " " << n;
}

// Forms send the shown text back; each language must read it back to the code it stands for.
TEST(TextTables, EveryTextAFormSendsReadsBackInItsLanguage) {
  const web::OptionSet* sets[] = {&web::kRightUm,   &web::kRightIvm,    &web::kRightAcd,   &web::kRightAcdStat,
                                  &web::kRightVdl,  &web::kRightAatt,   &web::kRightVexa,  &web::kRightQixo,
                                  &web::kRightOnOff, &web::kRightRsa,   &web::kRightZlt,   &web::kAcdGrpBtzus,
                                  &web::kAcdGrpAgentSuchVer, &web::kAcdGrpAnrSuchVerPrio, &web::kAcdGrpQueue,
                                  &web::kAcdGrpNbzUnterbrechbar, &web::kAcdGrpBegrText, &web::kAcdGrpVerbindungsart,
                                  &web::kAcdGrpAutoHeraus, &web::kAcdGrpMoh};
  for (uint32_t l : {web::kLanguageGerman, web::kLanguageEnglish, web::kLanguageFrench}) {
    SCOPED_TRACE(l);
    for (const web::OptionSet* set : sets)
      for (size_t i = 0; i < set->count; ++i) {
        uint32_t v = set->rows[i].value;
        if (v != 0) {
          EXPECT_EQ(web::option_parse(*set, l, web::option_text(*set, l, v)), v) << set->rows[i].text;
        }
      }
    for (uint32_t f = 1; f <= 21; ++f) EXPECT_EQ(web::sip_key_function_parse(l, web::sip_key_function_text(l, f)), f);
    for (uint32_t t = 1; t <= 7; ++t) EXPECT_EQ(web::ivm_box_type_parse(l, web::ivm_box_type_text(l, t)), t);
    for (uint32_t c = 1; c <= 10; ++c) EXPECT_EQ(web::language_parse(l, web::language_text(l, c)), c);
    for (uint32_t m = 1; m <= 3; ++m) EXPECT_EQ(web::int_ext_mode_parse(l, web::int_ext_mode_text(l, m)), m);
    for (int s : {0, 1, 3, 4, 5}) EXPECT_EQ(web::lock_state_parse(l, web::lock_state_text(l, s)), s);
    EXPECT_EQ(web::yes_no_parse(l, web::page_text(l, 111)), 1u);
    EXPECT_EQ(web::yes_no_parse(l, web::page_text(l, 110)), 0u);
    EXPECT_EQ(web::standard_personal_parse(l, web::page_text(l, 192)), 1u);
    EXPECT_EQ(web::standard_personal_parse(l, web::page_text(l, 193)), 2u);
    EXPECT_EQ(web::acdgrp_openclose_parse(l, web::acdgrp_openclose_text(l, 1)), 1u);
  }
}

}  // namespace
