// The access-rights grid pages: internal access rights (2) (dialog 205), trunk-line rights (210)
// and access-rights charges (211). One grid row per terminal of the sheet, one column per right;
// a right that is forbidden shows a grey read-only cell and keeps its state, and a right that the
// terminal's list lacks shows a grey cell that cannot be set (nothing could store it). Space on a
// whole selected check-box column inverts it, X copies the first terminal's box to all. The
// trunk-line page edits the parameters of some rights in lists (access level, change group,
// dialling group) and a four-digit code; a text that is none of a list's choices is refused and
// the right keeps its value.
#pragma once

#include <map>
#include <optional>
#include <vector>
#include <memory>
#include <span>

#include "frvsubscriber/rows.h"
#include "ui/grid.h"
#include "ui/property_sheet.h"

namespace frvsubscriber {

class CTlnSheet;

// One data column: the right it shows, its header (and the group header above it, 0: none),
// the interface version from which it exists, and whether it is never shown (its right is kept
// unchanged).
enum class RightCellType {
  Check,
  Level,          // trunk access level (uparam)
  ChangeGroup,    // access-class change group (uparam)
  DialGroup,      // dialling group (uparam)
  Code,           // four code digits (rnrparam1)
  ExternForward,  // "off" / "without internal call" / "with internal call" (state and uparam)
  TimedForward,   // "Off" / "Variant 1" / "Variant 2" (state and uparam)
  HotlineType,    // none / immediately / after a time (the states of rights 9 and 10)
  HotlineNumber,  // the hotline destination (rnrparam1 of rights 9 and 10)
};

struct RightColumn {
  int col;
  int ber;
  int header;
  int group = 0;
  uint32_t min_version = 0;
  bool hidden = false;
  RightCellType type = RightCellType::Check;
  uint32_t max_version = 99;  // the last interface version the column has this form
  uint32_t hidden_from = 99;  // from this version the column is kept but not shown
};

// The choices of a list column and the value of a choice's text (none for a text that is no
// choice).
std::vector<std::string> RightChoices(RightCellType type, uint32_t version);
std::optional<uint32_t> RightChoiceValue(RightCellType type, uint32_t version, const std::string& text);
std::string RightChoiceText(RightCellType type, uint32_t value);

class CRightsCheckPage;

class CRightsCheckGrid : public platform::ui::Grid {
 public:
  explicit CRightsCheckGrid(CRightsCheckPage& page) : page_(page) {}
  void FillRows();
  void StoreRows();
  // The terminal of a grid row (through its row number in column 0).
  const vs_id_t* TerminalOfRow(int row) const;

 protected:
  void on_initial_update() override;
  bool on_validate_cell(int row, int col) override;
  void on_clicked_button(int row, int col) override;
  bool on_left_click(int row, int col, unsigned mods) override;
  bool on_key(unsigned vk, unsigned mods) override;

 private:
  const RightColumn* column(int col) const;
  bool IsKeyColumn(int col) const;
  void SetColumn(int col, bool invert);
  bool Hidden(const RightColumn& c) const;

  CRightsCheckPage& page_;
  std::map<int, vs_id_t> rows_;
};

class CRightsCheckPage : public platform::ui::PropertyPage {
 public:
  CRightsCheckPage(CTlnSheet& sheet, int dialog, int grid_control, RightsPage kind, std::span<const RightColumn> columns,
                   int number_width, int data_width);
  CTlnSheet& Sheet() const { return sheet_; }
  RightsPage Kind() const { return kind_; }
  // The columns of the current interface version.
  std::vector<RightColumn> Columns() const;
  int LastColumn() const;
  CRightsCheckGrid& Grid() { return grid_; }
  int NumberWidth() const { return number_width_; }
  int DataWidth() const { return data_width_; }

 protected:
  bool on_init_dialog() override;
  bool on_set_active() override;
  bool on_kill_active() override;
  bool on_apply() override;

 private:
  void ShowColumns(bool on);

  CTlnSheet& sheet_;
  int grid_control_;
  RightsPage kind_;
  std::span<const RightColumn> columns_;
  int number_width_, data_width_;
  CRightsCheckGrid grid_;
};

// Internal access rights (2), dialog 205.
std::unique_ptr<platform::ui::PropertyPage> MakeBerIntern2Page(CTlnSheet& sheet);
// Internal access rights (1), dialog 108.
std::unique_ptr<platform::ui::PropertyPage> MakeBerIntern1Page(CTlnSheet& sheet);
// Trunk-line access rights, dialog 210.
std::unique_ptr<platform::ui::PropertyPage> MakeBerAmtPage(CTlnSheet& sheet);
// Access-rights charges, dialog 211.
std::unique_ptr<platform::ui::PropertyPage> MakeBerGebuehrenPage(CTlnSheet& sheet);

inline constexpr int IDD_BER_INTERN1 = 108;
inline constexpr int IDC_BER_INTERN1_GRID = 201;
inline constexpr int IDD_BER_INTERN2 = 205;
inline constexpr int IDC_BER_INTERN2_GRID = 207;
inline constexpr int IDD_BER_AMT = 210;
inline constexpr int IDC_BER_AMT_GRID = 268;
inline constexpr int IDD_BER_GEBUEHREN = 211;
inline constexpr int IDC_BER_GEBUEHREN_GRID = 275;

}  // namespace frvsubscriber
