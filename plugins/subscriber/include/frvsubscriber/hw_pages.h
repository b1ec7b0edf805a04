// The hardware page (dialog 109) and the settings page (dialog 206) of the subscriber sheet:
// one grid row per terminal. The hardware page edits call number, second numbers, ID number,
// name, hardware type, protocol and add-on keypads; which cells a terminal may change comes
// from the system. A changed number, ID number, hardware type or keypad keeps the user on the
// page until Apply, with a note. The settings page edits volumes, tunes, display, language,
// blocks and the V.24 port; a terminal's flags word decides which cells it offers.
//
// List cells take only their choices: a pasted or typed text that is none of them is refused
// and the cell keeps its value.
#pragma once

#include <map>
#include <optional>
#include <memory>
#include <string>
#include <vector>

#include "frvsubscriber/rows.h"
#include "ui/dialog.h"
#include "ui/grid.h"
#include "ui/property_sheet.h"

namespace frvsubscriber {

class CTlnSheet;

inline constexpr int IDD_HW = 109;
inline constexpr int IDC_HW_GRID = 206;
inline constexpr int IDD_EINSTELLUNGEN = 206;
inline constexpr int IDC_EINSTELLUNGEN_GRID = 208;
inline constexpr int IDD_EGTYPHW_CHANGED = 213;

// The user's choices under Software\...\CurrentVersion\Teilnehmerdialog (HKCU): a missing key
// or value counts as 0; a failed write is ignored.
inline constexpr const char* kParallelWarningValue = "DontShowParallelWarningAgain";
inline constexpr const char* kEgtyphwWarningValue = "DontShowEgtyphwWarningAgain";
bool DontShowAgain(const char* value);
void SetDontShowAgain(const char* value);

// The note with a "Don't show this dialogue again" box (dialog 213).
class CEgtyphwchangedDlg : public platform::ui::Dialog {
 public:
  explicit CEgtyphwchangedDlg(std::string message);
  bool dont_show_again() const { return dont_show_ != 0; }

 protected:
  void do_data_exchange(platform::ui::DataExchange& dx) override;

 private:
  std::string message_;
  int dont_show_ = 0;
};

class CHwPage;

class CHwGrid : public platform::ui::Grid {
 public:
  explicit CHwGrid(CHwPage& page) : page_(page) {}
  void FillRows();
  void StoreRows();
  const vs_id_t* TerminalOfRow(int row) const;
  // The add-on keypad choices of a hardware type.
  std::vector<std::string> KeypadChoices(const std::string& hardware);

 protected:
  void on_initial_update() override;
  bool on_validate_cell(int row, int col) override;
  void on_modify_cell(int row, int col) override;
  void on_clicked_button(int row, int col) override;
  void on_start_auto_fill(unsigned& flags) override;
  bool can_change_auto_fill(const platform::ui::Range& reached, const platform::ui::Range& source) override;
  void do_auto_fill(const platform::ui::Range& source, const platform::ui::Range& reached, unsigned flags) override;

 private:
  void ApplyCellChange(int row, int col, const std::string& text);
  void SetRowAccess(int row, const vs_id_t& egid, const TerminalRow& data);
  void UpdateKeypadChoices(int row, const std::string& hardware);

  CHwPage& page_;
  std::map<int, vs_id_t> rows_;
  std::map<int, std::string> second_texts_;  // column 2 as the fill wrote it, by row key
  unsigned fill_flags_ = 0;
  bool lists_built_ = false;
};

class CHwPage : public platform::ui::PropertyPage {
 public:
  explicit CHwPage(CTlnSheet& sheet);
  CTlnSheet& Sheet() const { return sheet_; }
  CHwGrid& Grid() { return grid_; }
  void SetApplyPending(bool pending);
  bool ApplyPending() const { return apply_pending_; }

 protected:
  bool on_init_dialog() override;
  bool on_set_active() override;
  bool on_kill_active() override;
  bool on_apply() override;

 private:
  CTlnSheet& sheet_;
  CHwGrid grid_;
  bool apply_pending_ = false;
};

class CEinstellungenPage;

class CEinstellungenGrid : public platform::ui::Grid {
 public:
  explicit CEinstellungenGrid(CEinstellungenPage& page) : page_(page) {}
  void FillRows();
  void StoreRows();
  const vs_id_t* TerminalOfRow(int row) const;
  void ShowColumns(bool on);

 protected:
  void on_initial_update() override;
  bool on_validate_cell(int row, int col) override;
  void on_modify_cell(int row, int col) override;
  void on_clicked_button(int row, int col) override;
  bool on_key(unsigned vk, unsigned mods) override;
  void on_start_auto_fill(unsigned& flags) override;
  bool can_change_auto_fill(const platform::ui::Range& reached, const platform::ui::Range& source) override;
  void do_auto_fill(const platform::ui::Range& source, const platform::ui::Range& reached, unsigned flags) override;

 private:
  void UpdateBar(int row, int col, const std::string& text);
  void SetCellAccess(int row, const vs_id_t& egid, uint32_t flags);

  CEinstellungenPage& page_;
  std::map<int, vs_id_t> rows_;
  unsigned fill_flags_ = 0;
};

class CEinstellungenPage : public platform::ui::PropertyPage {
 public:
  explicit CEinstellungenPage(CTlnSheet& sheet);
  CTlnSheet& Sheet() const { return sheet_; }
  CEinstellungenGrid& Grid() { return grid_; }

 protected:
  bool on_init_dialog() override;
  bool on_set_active() override;
  bool on_kill_active() override;
  bool on_apply() override;

 private:
  CTlnSheet& sheet_;
  CEinstellungenGrid grid_;
};

// The choices of a settings list column (15, 16, 17, 23 to 27) for an interface version, and
// the value of one of its texts (none for a text that is no choice).
std::vector<std::string> SettingsChoices(int col, uint32_t version);
std::optional<uint32_t> SettingsChoiceValue(int col, uint32_t version, const std::string& text);

std::unique_ptr<platform::ui::PropertyPage> MakeHwPage(CTlnSheet& sheet);
std::unique_ptr<platform::ui::PropertyPage> MakeEinstellungenPage(CTlnSheet& sheet);

}  // namespace frvsubscriber
