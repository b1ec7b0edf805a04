/*
 * Maps locale names to one of three languages and keeps the process's choice in a single atomic,
 * filled from the environment on first use or set explicitly.
 */
#include "platform/language.h"

#include <atomic>
#include <cstdlib>

namespace platform {

namespace {
// -1: not chosen yet; else a Language value.
std::atomic<int> g_language{-1};
}  // namespace

std::optional<Language> language_of_locale(std::string_view locale) {
  if (locale.size() < 2) return std::nullopt;
  if (locale.size() > 2 && locale[2] != '_' && locale[2] != '-' && locale[2] != '.' && locale[2] != '@')
    return std::nullopt;
  // Setting bit 0x20 lowers ASCII letters, so "DE" matches like "de".
  const char a = static_cast<char>(locale[0] | 0x20), b = static_cast<char>(locale[1] | 0x20);
  if (a == 'd' && b == 'e') return Language::German;
  if (a == 'f' && b == 'r') return Language::French;
  if (a == 'e' && b == 'n') return Language::English;
  return std::nullopt;
}

Language language_from_environment() {
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(name);
    if (!value || !*value) continue;
    // An unrecognised value still ends the search: LC_ALL=es_ES gives English even when LANG is
    // de_DE.
    return language_of_locale(value).value_or(Language::English);
  }
  return Language::English;
}

Language process_language() {
  int l = g_language.load(std::memory_order_acquire);
  if (l < 0) {
    l = static_cast<int>(language_from_environment());
    int expected = -1;
    // When another thread stored a language first, the failed exchange puts it in `expected`, so
    // both return the same one.
    if (!g_language.compare_exchange_strong(expected, l, std::memory_order_acq_rel)) l = expected;
  }
  return static_cast<Language>(l);
}

void set_process_language(std::optional<Language> language) {
  g_language.store(language ? static_cast<int>(*language) : -1, std::memory_order_release);
}

}  // namespace platform
