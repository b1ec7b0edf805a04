/*
 * Checks the message catalogue through KfgrLoadString, catalogue_text and field_text, and the
 * insert formatting through format_message. The Catalogue tests share a fixture that pins the
 * thread's language to English, so their results do not depend on the environment; some then
 * switch the language themselves. The environment test works without the fixture, changes LC_ALL
 * for the process and puts it back at its end. The Format tests use neither language nor
 * catalogue.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/language.h"
#include "kfgrmsg/format.h"
#include "kfgrmsg/kfgrmsg.h"
#include "kfgrmsg/test_support.h"

using kfgrmsg::Insert;
using kfgrmsg::Language;

namespace {

// Loads a text and checks that the returned count matches the place of the NUL. `size` must be at
// least 1: below that KfgrLoadString writes nothing, and strlen would find no end.
std::string load(uint32_t id, int32_t size = 8192, int32_t* result = nullptr) {
  // Filled with 'X' so that a NUL found later was written by the call and is not left over from a
  // zeroed buffer.
  std::vector<char> buf(static_cast<size_t>(size) + 1, 'X');
  int32_t n = KfgrLoadString(id, buf.data(), size);
  if (result) *result = n;
  EXPECT_EQ(std::strlen(buf.data()), static_cast<size_t>(n));
  return std::string(buf.data(), static_cast<size_t>(n));
}

// The override belongs to the thread and outlives a test, so TearDown clears it; otherwise the
// next test on this thread would inherit the language.
class Catalogue : public ::testing::Test {
 protected:
  void SetUp() override { kfgrmsg::testing::set_thread_language(Language::English); }
  void TearDown() override { kfgrmsg::testing::reset_kfgrmsg_state(); }
};

TEST_F(Catalogue, TextsComeBackUnchangedWithInsertsAndLineFeeds) {
  int32_t n = 0;
  EXPECT_EQ(load(0, 8192, &n), "No error");
  // The count is in bytes and leaves out the NUL.
  EXPECT_EQ(n, 8);
  EXPECT_EQ(load(476),
            "The specified number of IV-Keys that should be established is %1!d! too high. Please reduce the number of "
            "IV-Keys to this value.");
  EXPECT_EQ(load(98),
            "Process el_central could not be found.\nOnly possible during setting the severity\nrecording level. When "
            "this error happens a reset\nwill occur very soon.");
  EXPECT_EQ(load(489), "The IP address range %1!d! includes a too large range.");
  EXPECT_NE(load(559).find("connection  a codec"), std::string::npos);  // two blanks belong to the text
}

TEST_F(Catalogue, IdsWithoutTextGiveZero) {
  // 26 is a gap among the ids in use, 563 comes just after the range the loops here walk, and the
  // last is the largest uint32_t.
  for (uint32_t id : {26u, 563u, 100000u, 0xFFFFFFFFu}) {
    int32_t n = -1;
    EXPECT_EQ(load(id, 8192, &n), "") << id;
    EXPECT_EQ(n, 0) << id;
  }
  int ids = 0;
  // Adds 1 for each id with a text: of the 563 ids from 0 to 562, 18 have none.
  for (uint32_t id = 0; id <= 562; ++id) ids += kfgrmsg::catalogue_text(id, Language::English) != nullptr;
  EXPECT_EQ(ids, 545);
}

TEST_F(Catalogue, ShortBuffersCutTheTextAndStillTerminate) {
  int32_t n = 0;
  // Size 10 leaves 9 bytes for the text, since one is kept for the NUL.
  EXPECT_EQ(load(489, 10, &n), "The IP ad");
  EXPECT_EQ(n, 9);
  EXPECT_EQ(load(0, 1, &n), "");
  EXPECT_EQ(n, 0);
  // Called directly, not through load, because with size 0 the buffer must stay as it was, without
  // even a NUL.
  char untouched = 'Q';
  EXPECT_EQ(KfgrLoadString(0, &untouched, 0), 0);
  EXPECT_EQ(untouched, 'Q');
  EXPECT_EQ(KfgrLoadString(0, nullptr, 100), 0);
  // No text is cut by the caller's buffer of 8192 bytes.
  for (uint32_t id = 0; id <= 562; ++id)
    for (Language l : {Language::English, Language::German, Language::French})
      if (const char* t = kfgrmsg::catalogue_text(id, l)) {
        // Strictly less, as the NUL needs a byte of the 8192 too.
        ASSERT_LT(std::strlen(t), 8192u);
      }
}

TEST_F(Catalogue, CutsNeverSplitACharacter) {
  kfgrmsg::testing::set_thread_language(Language::German);
  const std::string full = load(556);
  // A byte offset: ü takes the two bytes at u and u + 1.
  size_t u = full.find("\xc3\xbc");  // the ü of "Bündel"
  // Stops here if there is no ü, since the sizes computed from npos below would wrap round to tiny
  // ones.
  ASSERT_NE(u, std::string::npos);
  int32_t n = 0;
  // A buffer whose last usable byte would be the first half of ü keeps the text before it.
  EXPECT_EQ(load(556, static_cast<int32_t>(u + 2), &n), full.substr(0, u));
  // Size u + 2 leaves u + 1 bytes, so the cut would fall on 0xBC at u + 1. That is a continuation
  // byte (0xBC & 0xC0 is 0x80), and the cut steps back to u.
  EXPECT_EQ(n, static_cast<int32_t>(u));
  // One byte more and ü fits whole, so the cut stays at u + 2.
  EXPECT_EQ(load(556, static_cast<int32_t>(u + 3), &n), full.substr(0, u + 2));
}

TEST_F(Catalogue, LanguageFollowsTheThread) {
  struct Case {
    Language lang;
    uint32_t id;
    // Some literals below are split after \xb4 because a hex escape takes in every hex digit that
    // follows, and the "e" of "erreur" or the "a" of "appels" would become part of it.
    const char* text;
  } cases[] = {
      {Language::German, 0, "kein Fehler"},
      {Language::French, 0, "Pas d\xc2\xb4" "erreur"},
      {Language::German, 66, "Fehler gemeldet von RECSTORE/DBV: Key existiert nicht"},
      {Language::French, 511, "Le changement de groupe n\xc2\xb4" "a pas pu \xc3\xaatre effectu\xc3\xa9 pour les num\xc3\xa9ros d\xc2\xb4" "appels suivants: %1!s!"},
      {Language::German, 1, "Telefonbuch ist leer"},
      {Language::French, 107, "Le num\xc3\xa9ro indiqu\xc3\xa9 entra\xc3\xaene une surnum\xc3\xa9rotation"},
      {Language::English, 107, "Given number leads to over dialling"},
  };
  for (const auto& c : cases) {
    kfgrmsg::testing::set_thread_language(c.lang);
    EXPECT_EQ(load(c.id), c.text) << c.id;
  }
}

// Every code with an English text has its German and French one, with the same inserts.
TEST_F(Catalogue, EveryCodeHasItsTextInTheThreeLanguages) {
  int codes = 0;
  for (uint32_t id = 0; id <= 562; ++id) {
    const char* en = kfgrmsg::catalogue_text(id, Language::English);
    if (!en) continue;
    ++codes;
    for (Language l : {Language::German, Language::French}) {
      const char* t = kfgrmsg::catalogue_text(id, l);
      ASSERT_NE(t, nullptr) << id;
      // Compares addresses, not wording: where a language has no text, catalogue_text falls back
      // to the English pointer itself, so the null check above would not notice the gap.
      EXPECT_NE(t, en) << id << ": no text of its own in " << static_cast<int>(l);
      for (const char* insert : {"%1!d!", "%1!s!"})
        EXPECT_EQ(std::strstr(en, insert) != nullptr, std::strstr(t, insert) != nullptr) << id << " " << insert;
    }
  }
  // Without this count the test would also pass on a catalogue with no texts, as the loop would
  // skip every id.
  EXPECT_EQ(codes, 545);
}

TEST(CatalogueEnvironment, LanguageComesFromTheLocaleVariables) {
  // An override left on this thread would hide the environment from thread_language.
  kfgrmsg::testing::reset_kfgrmsg_state();
  const char* saved = std::getenv("LC_ALL");
  // Copied because setenv may invalidate what getenv returned; from then on `saved` only tells
  // whether the variable was set.
  std::string keep = saved ? saved : "";
  // The process's one language, read again after each change here.
  for (auto [locale, expected] : {std::pair{"de_DE.UTF-8", Language::German}, std::pair{"fr_FR", Language::French},
                                  std::pair{"C", Language::English}}) {
    setenv("LC_ALL", locale, 1);
    platform::set_process_language(std::nullopt);
    EXPECT_EQ(kfgrmsg::thread_language(), expected) << locale;
  }
  kfgrmsg::testing::set_thread_language(Language::German);  // the override wins
  EXPECT_EQ(kfgrmsg::thread_language(), Language::German);
  kfgrmsg::testing::reset_kfgrmsg_state();
  // A variable that was not set is removed again, not left behind as an empty one.
  if (saved) setenv("LC_ALL", keep.c_str(), 1);
  else unsetenv("LC_ALL");
  platform::set_process_language(std::nullopt);
}

TEST(Format, InsertsAreFilledByWhatTheyHold) {
  const Insert three[] = {Insert::integer(3)};
  const Insert text[] = {Insert::of_text("R1-E2-A3")};
  const Insert neg[] = {Insert::integer(-5)};
  struct Case {
    const char* pattern;
    // Only a view: the insert arrays above must live as long as the cases.
    std::span<const Insert> ins;
    const char* want;
  } cases[] = {
      {"The IP address range %1!d! includes a too large range.", three,
       "The IP address range 3 includes a too large range."},
      {"deleted before: %1!s!", text, "deleted before: R1-E2-A3"},
      {"%1", text, "R1-E2-A3"},
      {"(QY410: 64, QY400: 256) left %1!d!.", three, "(QY410: 64, QY400: 256) left 3."},
      {"as text %1!s!", neg, "as text -5"},            // an integer for a text format
      {"as number %1!d!", text, "as number R1-E2-A3"},  // a text for a number format: never a pointer
      {"%1!x! %1!u! %1!5d!|%1!-4d!|", three, "3 3     3|3   |"},
      {"%1!.3s!", text, "R1-"},
      {"100%% sure%n%1!d!%0 ignored %5", three, "100% sure\n3"},
      {"Hallo! %1!d!!", three, "Hallo! 3!"},
  };
  // format_message returns an optional, and an empty one equals no string, so a refused pattern
  // fails here too.
  for (const auto& c : cases) EXPECT_EQ(kfgrmsg::format_message(c.pattern, c.ins), c.want) << c.pattern;
}

TEST(Format, MissingOrMalformedInsertsGiveNoText) {
  // The second insert is there but of kind Empty, so "%2!d!" fails for that reason and "%3" for
  // lying past the end. The other patterns use insert 1, which is valid, or none, so it is their
  // form that is refused.
  const Insert two[] = {Insert::integer(1), Insert{}};
  for (const char* p : {"%3", "%2!d!", "%1!q!", "%1!d", "trailing %", "%1!*d!", "%1!99999d!", "%z", "%1!ld x!"})
    EXPECT_FALSE(kfgrmsg::format_message(p, two)) << p;
  EXPECT_EQ(kfgrmsg::format_message("%1!ld!", two), "1");  // length modifiers are accepted
}

// The routines' insert words name their field in each language; a word's number stays after
// it, and a word the catalogue does not know stands as it is.
TEST_F(Catalogue, InsertWordsNameTheirFieldInEachLanguage) {
  // "firm 5" is looked up as "firm" and gets " 5" back, blank included. "odd 5" is split the same
  // way but matches no word, so the whole insert returns.
  const struct {
    const char* word;
    Language lang;
    const char* want;
  } cases[] = {
      {"search mode recall", Language::English, "distribution of the recall keys"},
      {"search mode recall", Language::German, "Verteilung der Wiederanruftasten"},
      {"search mode recall", Language::French, "répartition des touches de rappel"},
      {"firm 5", Language::German, "Mandant/Bereich 5"},
      {"key 12", Language::French, "touche 12"},
      {"firm", Language::English, "tenant/division"},
      {"odd 5", Language::German, "odd 5"},
      {"firm ", Language::English, "firm "},  // a blank with no number after it is no number
      {"", Language::German, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(kfgrmsg::field_text(c.word, c.lang), c.want) << c.word;
}

}  // namespace
