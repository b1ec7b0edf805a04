// The team property sheet shared by the team dialogs: the General page (team label, team name,
// hold time where the server keeps one, member grid) and, except for top teams, the Team Call
// Numbers page with its number grid. The sheet reads the team before each opening and writes it
// from OK and Apply; a failed write keeps the sheet open with its pages modified.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "frvteamdlg/boss_grid.h"
#include "frvteamdlg/member_grid.h"
#include "frvteamdlg/team_data.h"
#include "ui/property_sheet.h"

namespace frvteamdlg {

// String and control ids the team modules' resource tables share.
enum : int {
  IDS_CAPTION = 101, IDS_TEAM_LABEL = 109, IDS_COL_NUMBER = 134, IDS_COL_POSITION = 136, IDS_COL_NAME = 137,
  IDS_COL_HARDWARE = 139, IDS_CANNOT_SET_UP = 140, IDS_CANNOT_EXPAND = 141, IDS_CODE8 = 142, IDS_CODE16 = 143,
  IDS_CODE32 = 144, IDS_CODE64 = 145, IDS_CONFLICTS = 150, IDS_STILL_SET_UP = 151, IDS_STILL_EXPAND = 152,
  IDS_NOT_TEAMABLE = 153, IDS_TEAM_TEST = 155, IDS_DUPLICATE = 158, IDS_INCOMPLETE = 159, IDS_SETTINGS = 160,
  IDS_UPDATING = 161, IDS_READING = 162, IDS_CHECKING = 164, IDS_CODE4000 = 165, IDS_CODE8000 = 166,
  IDS_CODE10000 = 167, IDS_CANCELLED = 168, IDS_RANGE = 170,
  IDD_GENERAL = 218, IDD_NUMBERS = 219,
  // The check texts of the top-team and manager/secretary modules.
  IDS_CODE2 = 157, IDS_CODE4 = 156, IDS_TEAM_CHECKING = 163, IDS_TEAM_CODE4000 = 164, IDS_TEAM_CODE8000 = 165,
  IDS_TEAM_CODE10000 = 166,
  // The manager/secretary team's own ids.
  IDS_MANAGER = 132, IDS_SECRETARY = 133, IDS_BOSS_NAME_LABEL = 136, IDS_BOSS_HARDWARE = 138,
  IDC_BOSS_GRID = 228, IDC_SWITCH_INTERNAL = 230, IDC_BOSS_NAME = 231,
  IDC_NUMBER_GRID = 201, IDC_MEMBER_GRID = 202, IDC_HOLD = 204, IDC_HOLD_TIME = 205, IDC_HOLD_LABEL = 207,
  IDC_HOLD_UNIT = 208, IDC_TEAM_NAME = 209, IDC_TEAM_LABEL = 223,
};

// What differs between the team dialogs.
struct TeamDialogKind {
  vs_teamtyp_t team = VS_TEAMTYP_REIHE;
  vs_teamtlntyp_t member = VS_TEAMTLNTYP_REIHE;
  bool top = false;
  bool boss = false;  // the manager/secretary team: its own General page, no numbers page
};

class CTeamSheet;

// The team call number grid: number and name per row, an entry row below fewer than 30.
class CTeamNumberGrid : public platform::ui::Grid {
 public:
  explicit CTeamNumberGrid(CTeamSheet& sheet) : sheet_(sheet) {}
  void FillNumbers();
  bool IsRowComplete(int row) const;
  bool ContainsNumber(const std::string& number, int except_row) const;
  std::vector<TeamRnrRow> Rows() const;
  int m_nNumbers = 0;
  bool m_bDirty = false;
  bool m_bRefill = true;
  platform::ui::Handle owner = 0;

 protected:
  void on_initial_update() override;
  bool on_validate_cell(int row, int col) override;
  void on_modify_cell(int row, int col) override;

 private:
  void StyleRow(int row);
  CTeamSheet& sheet_;
};

class CTeamPageAllg;
class CTeamPageNumbers;
class CChefSekPageAllg;

class CTeamSheet : public platform::ui::PropertySheet {
 public:
  CTeamSheet(std::string caption, TeamDialogKind kind);
  ~CTeamSheet() override;

  void SetTeamId(uint32_t id) { team_id_ = id; }
  uint32_t TeamId() const { return team_id_; }
  // Reads the team (and its hold time where the server keeps one) and adds the pages; false
  // when the team cannot be read.
  bool PrepareSheet();
  // Writes the team; false when a write failed.
  bool SaveSheet();

  CTmDlgData& Data() { return data_; }
  const TeamDialogKind& Kind() const { return kind_; }
  vs_teaminfoex_t* HoldRecord() { return has_hold_ ? &hold_ : nullptr; }
  unsigned TeamNumberCount() const;
  bool Written() const { return written_; }
  CTeamPageAllg* General() const { return general_; }
  CTeamPageNumbers* Numbers() const { return numbers_; }
  CChefSekPageAllg* Boss() const { return boss_; }

 protected:
  bool on_applied() override;

 private:
  TeamDialogKind kind_;
  CTmDlgData data_;
  uint32_t team_id_ = 0;
  vs_teaminfoex_t hold_{};
  bool has_hold_ = false;
  bool written_ = false;
  CTeamPageAllg* general_ = nullptr;
  CTeamPageNumbers* numbers_ = nullptr;
  CChefSekPageAllg* boss_ = nullptr;
};

class CTeamPageAllg : public platform::ui::PropertyPage {
 public:
  explicit CTeamPageAllg(CTeamSheet& sheet);
  CReihenTmGrid& Grid() { return grid_; }

 protected:
  bool on_init_dialog() override;
  bool on_set_active() override;
  bool on_kill_active() override;
  bool on_apply() override;
  bool on_command(int id, unsigned code) override;

 private:
  CTeamSheet& sheet_;
  CReihenTmGrid grid_;
};

class CTeamPageNumbers : public platform::ui::PropertyPage {
 public:
  explicit CTeamPageNumbers(CTeamSheet& sheet);
  CTeamNumberGrid& Grid() { return grid_; }

 protected:
  bool on_init_dialog() override;
  bool on_set_active() override;
  bool on_kill_active() override;
  bool on_apply() override;

 private:
  CTeamSheet& sheet_;
  CTeamNumberGrid grid_;
};

// The manager/secretary team's General page: team label, name, switching to an internal key
// (kept in the extended record's hold-time field) and the pairs of managers and secretaries.
class CChefSekPageAllg : public platform::ui::PropertyPage {
 public:
  explicit CChefSekPageAllg(CTeamSheet& sheet);
  CChefSekTmGrid& Grid() { return grid_; }

 protected:
  bool on_init_dialog() override;
  bool on_set_active() override;
  bool on_kill_active() override;
  bool on_apply() override;
  bool on_command(int id, unsigned code) override;

 private:
  CTeamSheet& sheet_;
  CChefSekTmGrid grid_;
};

}  // namespace frvteamdlg
