// The display rows of the subscriber grids: the text form of one terminal, its settings, and its
// access rights as one page shows them. CTlnDlgData fills them from the edited copies of its
// bindings and writes them back (row accessors); nothing reaches the system before Apply.
#pragma once

#include <telvoidl/telvo.h>

#include <cstdint>
#include <map>
#include <string>

namespace frvsubscriber {

// One terminal as the hardware grid shows it.
struct TerminalRow {
  std::string number;    // rnr, at most 4 characters
  std::string clip;      // at most 4 characters
  uint32_t eid = 0;
  std::string name;      // username, at most 16 characters
  std::string hardware;  // hardware type text
  std::string protocol;  // protocol text
  std::string position;  // "frame/slot/port"
  std::string keypads;   // add-on keypad text: "0", "n", "n With a display", "n Without a display"
  uint32_t adapter = 0;
  vs_egtyp_t egtyp{};
};

// A terminal's settings: every word of vs_egeinst5_t but egid, and its call number.
struct SettingsRow {
  vs_egeinst5_t settings{};  // egid not used
  std::string number;
};

// One access right of a row: its state and, where the page shows one, its parameter.
struct RightCell {
  vs_berstate_t state = VS_BERSTATE_DISABLED;
  uint32_t uparam = 0;
  std::string text;  // rnrparam1, at most 25 characters
};

// The rights of one terminal as one access-rights page shows them: only the rights of the
// page's kind that the terminal's list holds are present (a right it lacks cannot be set).
struct AccessRightsRow {
  std::string number;
  std::map<int, RightCell> rights;  // by vs_ber_t
  bool has(int ber) const { return rights.count(ber) != 0; }
};

enum class RightsPage { Intern1, Intern2, Trunk, Charges };

// The add-on keypad text of adapter flags (bits 9 to 13), and the flags of such a text; a text
// whose leading number is not 1 to 3 gives 0.
std::string AdapterText(uint32_t adapter);
uint32_t ParseAdapterText(const std::string& text);

}  // namespace frvsubscriber
