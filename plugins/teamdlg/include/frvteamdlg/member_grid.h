// The member grid of the team pages: one row per member (hidden terminal id, position, call
// number, name, hardware type) and, while the team has fewer than 30 members, an empty entry row
// below them. Typing a number adds or replaces a member, erasing it removes the member; the
// positions stay as they are and a new member takes the smallest free one. Leaving the page
// turns the edits into pending changes, which the telephone system checks and Apply hands to
// the team dialog data.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "frvteamdlg/team_data.h"
#include "ui/grid.h"

namespace frvteamdlg {

constexpr int kMaxMembers = 30;

// The grid's texts (the module's string table gives them in the user's language).
struct MemberGridTexts {
  std::string position = "Position", number = "Call No.", name = "Name", hardware = "Type of HW";
  std::string caption = "Team test";
  std::string duplicate = "This call number already exists in the team. ";
  std::string not_teamable = "It is not possible to set up the terminal type of %s in a team.";
  std::string title = "Team settings", checking = "Check team information...";
  std::string conflicts = "The test of the terminals revealed the following conflicts:";
  std::string cannot_set_up = "The team cannot be set up. ", cannot_expand = "The team cannot be expanded. ";
  std::string still_set_up = "Do you still want to set up the team?",
              still_expand = "Do you still want to expand the team?";
  std::map<unsigned, std::string> codes;  // conflict code -> text
};

class CReihenTmGrid : public platform::ui::Grid {
 public:
  CReihenTmGrid(CTmDlgData& data, vs_teamtyp_t team, vs_teamtlntyp_t member, MemberGridTexts texts = {});

  void FillMembers();
  bool CollectChanges();
  bool CheckNewTeam(std::string& report, bool& blocking);
  bool CheckTeamExtension(std::string& report, bool& blocking);
  void ClearPending();
  int CommitMembers();

  // Looks a terminal up by its call number into `row.terminal`; a number whose type may not be a
  // team member is refused with a message (on `owner`).
  bool FindTerminal(TeamTlnRow& row, const std::string& number, platform::ui::Handle owner);
  bool FindPosition(uint32_t egid, int& pos) const;
  int RowOfPosition(int pos) const;
  int NextFreePosition() const;

  int m_nMembers = 0;
  bool m_bDirty = false;
  bool m_bRefill = true;
  std::map<int, uint32_t> m_mapOrigPos, m_mapCurPos;
  std::vector<uint32_t> m_vecPlaced;
  std::map<uint32_t, TeamTlnRow> m_mapPending;
  std::function<void()> on_modified;     // marks the owning page modified
  std::function<uint32_t()> numbers;     // the count of team call numbers in the number grid
  platform::ui::Handle owner = 0;        // the page, for messages

 protected:
  void on_initial_update() override;
  bool on_validate_cell(int row, int col) override;
  void on_modify_cell(int row, int col) override;
  void sort_rows(platform::ui::SortRequest& request) override;

 private:
  void StyleRow(int row);
  void MarkRemoved(uint32_t egid);
  void MarkPlaced(uint32_t egid, int pos);
  bool Check(bool extension, std::string& report, bool& blocking);
  std::string TypeText(vs_teamtlntyp_t type) const;

  CTmDlgData& data_;
  vs_teamtyp_t team_;
  vs_teamtlntyp_t member_;
  MemberGridTexts texts_;
  int mask_ = 4;
};

}  // namespace frvteamdlg
