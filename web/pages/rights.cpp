/*
 * Turns small setting numbers into texts of a given language and such texts back into numbers.
 * Private row tables pair a value with a page text number, the named sets wrap them, and
 * option_text and option_parse walk whichever set they are given. The words themselves come from
 * page_text, so a text must be read back in the language it was shown in. One open/close pair has
 * no table and is handled by its own two functions.
 */
#include "web/rights.h"

#include "web/texts.h"

namespace web {

namespace {

// N is deduced from the array, so the count follows when a row is added. The set refers to the
// rows without copying them, so the array must have static storage, as those below do.
template <size_t N>
constexpr OptionSet set_of(const OptionRow (&rows)[N]) {
  return OptionSet{rows, N};
}

// A value has a meaning only within its set: text 303 is value 4 here, 3 in kIvm and 2 in kOnOff.
constexpr OptionRow kUm[] = {{0, 307}, {1, 305}, {2, 304}, {3, 306}, {4, 303}, {5, 726}};
constexpr OptionRow kIvm[] = {{0, 307}, {1, 304}, {2, 306}, {3, 303}, {4, 301}, {5, 302}};
constexpr OptionRow kAcd[] = {{0, 307}, {1, 298}, {2, 299}, {3, 303}, {4, 300}, {5, 304}};
constexpr OptionRow kAcdStat[] = {{0, 307}, {1, 298}, {2, 299}, {3, 303}, {4, 325}, {5, 304}};
constexpr OptionRow kVdl[] = {{0, 307}, {1, 750}, {2, 751}, {3, 753}, {4, 752}};
constexpr OptionRow kAatt[] = {{0, 603}, {1, 605}, {2, 604}};
constexpr OptionRow kVexa[] = {{0, 461}, {1, 465}, {2, 464}, {3, 463}, {4, 462}};
constexpr OptionRow kQixo[] = {{0, 456}, {1, 458}, {2, 459}, {3, 457}, {4, 460}};
constexpr OptionRow kOnOff[] = {{0, 307}, {1, 305}, {2, 303}};
constexpr OptionRow kRsa[] = {{0, 307}, {1, 303}, {2, 306}, {3, 716}, {4, 305}};
constexpr OptionRow kZlt[] = {{0, 307}, {1, 305}, {2, 717}, {3, 303}, {4, 718}, {5, 719}, {6, 720}, {7, 721}};

constexpr OptionRow kBtzus[] = {{0, 211}, {1, 212}, {2, 213}};
constexpr OptionRow kAgentSuchVer[] = {{0, 214}, {1, 215}, {2, 216}};
constexpr OptionRow kAnrSuchVerPrio[] = {{0, 217}, {1, 218}, {2, 219}, {3, 220}};
constexpr OptionRow kQueue[] = {{0, 221}, {1, 222}, {2, 223}};
constexpr OptionRow kNbz[] = {{0, 224}, {1, 225}, {2, 226}};
constexpr OptionRow kBegrText[] = {{0, 227}, {1, 228}, {2, 229}};
constexpr OptionRow kVerbindungsart[] = {{0, 230}, {1, 231}, {2, 232}, {3, 233}};
constexpr OptionRow kAutoHeraus[] = {{0, 595}, {1, 596}, {2, 597}};
constexpr OptionRow kMoh[] = {{0, 590}, {1, 591}, {2, 592}, {3, 593}, {4, 594}};

}  // namespace

const OptionSet kRightUm = set_of(kUm), kRightIvm = set_of(kIvm), kRightAcd = set_of(kAcd),
                kRightAcdStat = set_of(kAcdStat), kRightVdl = set_of(kVdl), kRightAatt = set_of(kAatt),
                kRightVexa = set_of(kVexa), kRightQixo = set_of(kQixo), kRightOnOff = set_of(kOnOff),
                kRightRsa = set_of(kRsa), kRightZlt = set_of(kZlt);
const OptionSet kAcdGrpBtzus = set_of(kBtzus), kAcdGrpAgentSuchVer = set_of(kAgentSuchVer),
                kAcdGrpAnrSuchVerPrio = set_of(kAnrSuchVerPrio), kAcdGrpQueue = set_of(kQueue),
                kAcdGrpNbzUnterbrechbar = set_of(kNbz), kAcdGrpBegrText = set_of(kBegrText),
                kAcdGrpVerbindungsart = set_of(kVerbindungsart), kAcdGrpAutoHeraus = set_of(kAutoHeraus),
                kAcdGrpMoh = set_of(kMoh);

const char* option_text(const OptionSet& set, uint32_t language, uint32_t value) {
  for (size_t i = 0; i < set.count; ++i)
    if (set.rows[i].value == value) return page_text(language, set.rows[i].text);
  return "";
}

// The first match wins. Since 0 is also the answer for no match, rows of value 0 are skipped: with
// kUm, text 304 gives 2 and an unknown word gives 0.
uint32_t option_parse(const OptionSet& set, uint32_t language, const std::string& text) {
  for (size_t i = 0; i < set.count; ++i)
    if (set.rows[i].value != 0 && text == page_text(language, set.rows[i].text)) return set.rows[i].value;
  return 0;
}

const char* acdgrp_openclose_text(uint32_t language, uint32_t value) {
  if (value == 0) return page_text(language, 110);
  if (value == 1) return page_text(language, 111);
  return "???";
}

uint32_t acdgrp_openclose_parse(uint32_t language, const std::string& text) {
  return text == page_text(language, 111) ? 1 : 0;
}

}  // namespace web
