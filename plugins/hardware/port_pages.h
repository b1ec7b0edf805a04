// The pages of the port property sheet (port_sheet.h). Each edits the sheet's working records
// in place; the sheet writes them once all pages have applied.
#pragma once

#include <string>

#include <telvoidl/telvo.h>

#include "port_sheet.h"
#include "ui/dialog.h"
#include "ui/property_sheet.h"

namespace frvhardware {

// What the General page shows: an icon resource (0: none), the name and type texts, and the
// lock value it edits (null: the Locked box is disabled).
struct GeneralPageData {
  int icon = 0;
  std::string name;
  std::string type;
  vs_btzus_t* lock = nullptr;
};

// "General" (dialog 150): icon, name, type and the Locked box. The box is three-state while the
// lock value is neither locked nor unlocked (several objects in different states, or a
// transitional state); the first click makes it two-state and stores locked or unlocked.
class CBgItemPage : public platform::ui::PropertyPage {
 public:
  CBgItemPage(CBgItemSheet& sheet, GeneralPageData data);

 protected:
  bool on_init_dialog() override;
  bool on_command(int id, unsigned code) override;
  bool on_help(int control) override;
  void on_context_menu(platform::ui::Handle window, platform::ui::Point screen) override;

 private:
  GeneralPageData data_;
  bool loading_ = true;
};

// "New portable part" (dialog 255): the IPEI of a new handset (empty, or with its check
// character), its access code (the system's length rule) and a name of at most 16 characters.
// The caller may set the access code before do_modal; after IDOK it reads the three texts.
class CNewPortablePartDialog : public platform::ui::Dialog {
 public:
  CNewPortablePartDialog();
  std::string ipei, access_code, name;
  // The handset's type takes no IPEI the system would build from its handset number: an empty
  // one is refused here, where the system would refuse the handset without saying why.
  bool ipei_needed = false;

 protected:
  bool on_init_dialog() override;
  void do_data_exchange(platform::ui::DataExchange& dx) override;
  bool on_command(int id, unsigned code) override;
};

// Adds the pages of a terminal selection: "Terminal" (and, when every terminal is a portable
// part, "Portable part").
void AddTerminalPages(CBgItemSheet& sheet);
// Adds "Group" for external lines of which at least one belongs to a trunk group.
void AddGroupPage(CBgItemSheet& sheet);

}  // namespace frvhardware
