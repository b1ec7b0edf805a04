/*
 * Checks how the language is chosen from LC_ALL, LC_MESSAGES and LANG, and how long the process
 * holds on to that choice. The tests change the real environment of the process, so the fixture
 * saves the three variables before each test, puts them back after it and then clears the process
 * language.
 */
#include "platform/language.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace {

using platform::Language;

// Keeps the three variables and restores them after the test.
class LanguageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int i = 0; i < 3; ++i)
      if (const char* v = std::getenv(kNames[i])) saved_[i] = v;
  }
  void TearDown() override {
    for (int i = 0; i < 3; ++i) set(kNames[i], saved_[i] ? saved_[i]->c_str() : nullptr);
    // Comes after the variables are back, so that the next reading of the environment finds the
    // restored values.
    platform::set_process_language(std::nullopt);
  }
  static void set(const char* name, const char* value) {
    if (value)
      ::setenv(name, value, 1);
    else
      ::unsetenv(name);
  }
  static constexpr const char* kNames[3] = {"LC_ALL", "LC_MESSAGES", "LANG"};
  std::optional<std::string> saved_[3];
};

TEST_F(LanguageTest, TheFirstSetVariableOfLcAllLcMessagesLangDecides) {
  // A null field leaves its variable unset, while "" sets it to an empty value.
  struct Case {
    const char* lc_all;
    const char* lc_messages;
    const char* lang;
    Language expected;
  } cases[] = {
      {nullptr, nullptr, "de_DE.UTF-8", Language::German},
      {nullptr, nullptr, "fr_CH", Language::French},
      {nullptr, nullptr, "C.UTF-8", Language::English},
      {nullptr, nullptr, "es_ES.UTF-8", Language::English},
      {nullptr, nullptr, "deutsch", Language::English},
      {nullptr, nullptr, nullptr, Language::English},
      {nullptr, "fr_FR.UTF-8", "de_DE.UTF-8", Language::French},
      {"de_AT", "fr_FR", "en_US", Language::German},
      {"C", "de_DE", "de_DE", Language::English},  // C in LC_ALL is English, not skipped
      {"", "", "fr_BE@euro", Language::French},    // empty ones are skipped
      {"DE_de", nullptr, nullptr, Language::German},
      // A locale of the language alone, in each variable.
      {nullptr, nullptr, "de", Language::German},
      {"fr", nullptr, "de_DE.UTF-8", Language::French},
      {nullptr, "de", "fr_FR.UTF-8", Language::German},
      {nullptr, nullptr, "FR", Language::French},
      {"en", nullptr, "de_DE.UTF-8", Language::English},
      {nullptr, nullptr, "d", Language::English},
  };
  // Each row sets or unsets all three, so nothing carries over from the row before.
  for (const Case& c : cases) {
    set("LC_ALL", c.lc_all);
    set("LC_MESSAGES", c.lc_messages);
    set("LANG", c.lang);
    EXPECT_EQ(platform::language_from_environment(), c.expected)
        << (c.lc_all ? c.lc_all : "-") << " " << (c.lc_messages ? c.lc_messages : "-") << " " << (c.lang ? c.lang : "-");
  }
}

TEST_F(LanguageTest, TheProcessKeepsItsLanguageUntilItIsSetAgain) {
  set("LC_ALL", nullptr);
  set("LC_MESSAGES", nullptr);
  set("LANG", "de_DE.UTF-8");
  platform::set_process_language(std::nullopt);
  EXPECT_EQ(platform::process_language(), Language::German);
  set("LANG", "fr_FR.UTF-8");
  EXPECT_EQ(platform::process_language(), Language::German);  // read once
  platform::set_process_language(Language::English);
  EXPECT_EQ(platform::process_language(), Language::English);
  // Drops the fixed English; LANG still says fr_FR, so the answer is French and not the German
  // read first.
  platform::set_process_language(std::nullopt);
  EXPECT_EQ(platform::process_language(), Language::French);
}

}  // namespace
