// The port property sheet: the objects on a module's ports (terminals, external lines, DECT
// fixed parts, radio-part ports, the controller's interfaces) selected in a module folder, shown
// in one sheet. The selection is merged into one working record per record type, in which a
// field that differs between the selected objects holds its mixed value ("leave unchanged");
// the pages edit the working records, and one apply writes to each object exactly the fields
// whose working value is not mixed and differs from the object's own, through the newest set
// method the service offers.
#pragma once

#include <optional>
#include <vector>

#include <telvoidl/telvo.h>
#include <telvoidl/telvo_interfaces.h>

#include "frvtools/error.h"
#include "module_items.h"
#include "platform/shell/folder.h"
#include "ui/property_sheet.h"

namespace frvhardware {

// The text of a mixed `username` or `clip`: one line-feed character.
inline constexpr char kMixedText = '\n';

class CBgItemSheet : public platform::ui::PropertySheet {
 public:
  // Merges `items` (at least one). `folder` is the module folder (told of every changed row; may
  // be null), kept without a reference for the sheet's life. The caption names the first row.
  CBgItemSheet(platform::shell::IShellFolder* folder, std::vector<CBaugruppenItem> items);

  // The key of the module's row container; while its frame id is zero the container is not
  // updated after a write.
  ModuleKey key{};

  // Writes every changed item in one service session and tells the folder; false (the error
  // shown over the sheet) when a service call failed; the items written before stay written.
  bool ApplyItems();
  // Writes one item when a working field differs from it; true when something was written.
  bool ApplyItem(telvo::ITelvo* server, CBaugruppenItem& item);

  // After a page wrote a terminal itself (unsubscribe): every item takes the working record of
  // its kind, and the rows are refreshed; no service call.
  void RefreshItems();

  const std::vector<CBaugruppenItem>& items() const { return items_; }
  // The failure of the last ApplyItems (empty after one that succeeded), and whether any
  // ApplyItems wrote an item.
  std::optional<FrvComError> write_error;
  bool wrote = false;
  // The portable-part page changed a handset switch (never encrypt, wideband): only then are
  // they written, so that a multi-selection does not give every handset the first one's.
  bool dect_switches_edited = false;

  // The working records the pages edit.
  vs_eginfo5_t terminal{};
  vs_xltginfo_t line{};
  vs_bndlinfo_t group{};
  vs_fpinfo_t fixed_part{};
  vs_rpportinfo2_t radio_part_port{};
  vs_btzus_t own_lock = VS_BTZUS_GESPERRT;  // the lock of a mixed selection: shown, never written

  // Selection counts.
  size_t terminals = 0, lines = 0, fixed_parts = 0, radio_part_ports = 0, v24 = 0, usb = 0, ethernet = 0, others = 0;
  size_t portable_parts = 0, ip_terminals = 0, grouped_lines = 0;
  std::vector<vs_id_t> terminal_ids, line_ids;

 protected:
  // One write after every page has put its controls into the working records; a failed write
  // keeps the sheet open with its pages modified, for OK as for Apply.
  bool on_applied() override;

 private:
  void Merge();
  void RefreshRow(const CBaugruppenItem& item);
  bool UpdateCachedGroup(vs_id_t bndlid);

  platform::shell::IShellFolder* folder_;
  std::vector<CBaugruppenItem> items_;
  bool merged_group_ = false;
};

// Adds the pages the selection calls for and shows the sheet modally over `parent`; the
// sheet's end code.
int RunPortSheet(CBgItemSheet& sheet, platform::shell::IShellFolder* folder, platform::shell::HWND parent);

// Shows the sheet over `items` (rows of the module `key`) modally over `parent`; the pages
// follow the selection. S_OK whatever the sheet ended with.
platform::com::HRESULT ShowPortSheet(platform::shell::IShellFolder* folder, platform::shell::HWND parent, const ModuleKey& key,
                                     std::vector<CBaugruppenItem> items);

}  // namespace frvhardware
