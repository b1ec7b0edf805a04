// The context menu of the rows of a module folder. A selection of port header rows only gets
// the creation menu ("New", "Replenish", "Wizard", offered from the candidates the service
// names for the selected ports); any other selection gets "Open" (the subscriber dialog for the
// selected terminals), "Delete" (after confirmation) and "Properties" (the port sheet). The
// verbs "open", "delete" and "properties" are answered by name too.
#pragma once

#include <string>
#include <vector>

#include <telvoidl/telvo.h>

#include "ferovan/item_menu.h"
#include "hardware.h"
#include "module_items.h"

namespace frvhardware {

// Whether the rows `items` of the module `key` may go together, as Delete on them deletes: each an
// object of the module (a terminal, a line, a fixed part, a radio part's port), and no port's
// header, computer interface's terminal or special line among them. A port's separator counts as
// no row. What the rows' menu offers as Delete and what the folder answers as SFGAO_CANDELETE.
bool ModuleRowsDeletable(const ModuleKey& key, uint32_t count, const LPCITEMIDLIST* items);

// Command ids of the row menu (0x8000 + offset).
inline constexpr unsigned ID_LINE_WIZARD = 32769;
inline constexpr unsigned ID_NEW_FIXED_PART = 32784;
inline constexpr unsigned ID_NEW_RADIO_PART_PORT = 32785;
inline constexpr unsigned ID_NEW_LINE_FIRST = 32800;      // + k, 16 line types
inline constexpr unsigned ID_NEW_TERMINAL_FIRST = 32816;  // + k, 32 terminal types
inline constexpr unsigned kReplenishShift = 48;           // replenish ids: the new ids + 48

class CBaugruppenContextMenu final : public Ferovan::CItemMenu<CBaugruppenContextMenu> {
 public:
  static std::span<const Ferovan::MenuVerb> verbs();
  static const platform::ui::ModuleResources& module_resources() { return frvhardware::module_resources(); }

  CBaugruppenContextMenu(vs_id_t module, ModuleKey key) : module_(module), key_(key) {}

  // Takes the rows of `items` in order (separator rows left out), stopping at the first the
  // module's container does not hold.
  void InitSelection(uint32_t count, const LPCITEMIDLIST* items);

  HRESULT QueryContextMenu(platform::ui::Menu& menu, uint32_t index, uint32_t first, uint32_t last,
                           uint32_t flags) override;
  HRESULT OnCommand(HWND invoking, unsigned command);

  // One candidate of the creation menu: its command id, the type and its text.
  struct Candidate {
    unsigned command;
    unsigned type;
    std::string text;
  };

 private:
  HRESULT QueryCreationMenu(platform::ui::Menu& menu, uint32_t first);
  HRESULT GetCreatableKinds(bool& terminals, bool& lines, bool& fixed_parts, bool& radio_part_ports);
  HRESULT CollectTypes(bool terminals, std::vector<Candidate>& list);
  void InsertSubmenus(platform::ui::Menu& popup, uint32_t first, const std::vector<Candidate>& terminals,
                      const std::vector<Candidate>& lines);
  HRESULT DeleteSelection(HWND invoking);
  bool Deletable();
  HRESULT OpenTerminals(HWND invoking);
  HRESULT ShowProperties(HWND invoking);
  void Announce(int32_t event, LPCITEMIDLIST item);

  vs_id_t module_{};
  ModuleKey key_{};
  std::vector<vs_id_t> terminals_, fixed_parts_, radio_part_ports_, lines_;
  unsigned headers_ = 0, special_lines_ = 0;
  bool music_ = false, computer_interface_ = false;
  std::vector<Candidate> new_terminals_, replenish_terminals_, new_lines_, replenish_lines_;
};

}  // namespace frvhardware
