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

// The first four characters of a typed call number, without blanks.
std::string TypedNumber(std::string_view text);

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

// What every member grid shares: the members by position as read and as edited, the pending
// member rows that leaving the page collects, the terminal look-up, the two checks the telephone
// system runs on the pending rows, and the hand-over of those rows to the team data.
class CTmGridBase : public platform::ui::Grid {
 public:
  CTmGridBase(CTmDlgData& data, vs_teamtyp_t team, MemberGridTexts texts);

  bool CheckNewTeam(std::string& report, bool& blocking);
  bool CheckTeamExtension(std::string& report, bool& blocking);
  void ClearPending();
  // Hands the pending rows to the team data (StorePending).
  int CommitMembers();

  // Looks a terminal up by its call number into `row.terminal`; a number whose type may not be a
  // team member is refused with a message (on `owner`).
  bool FindTerminal(TeamTlnRow& row, const std::string& number, platform::ui::Handle owner);
  bool FindPosition(uint32_t egid, int& pos) const;
  // A member's row from its record; a record without call number is looked up again by the
  // number its terminal record keeps.
  TeamTlnRow MemberRow(const vs_teamtlninfo_t& record);
  // Runs the team check on the pending rows: a fatal report is shown (`show`) and keeps the page,
  // a warning is asked about (`refused`) and a refusal keeps it too; the pending rows are then
  // dropped. The result is the page's validity, also kept in the team data.
  bool AcceptCheck(const std::function<void(const std::string&)>& show,
                   const std::function<bool(const std::string&)>& refused);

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
  void on_modify_cell(int row, int col) override;
  void MarkRemoved(uint32_t egid);
  std::string TypeText(vs_teamtlntyp_t type) const;
  void ReadMask();
  // The grid's particulars of the checks: the line separator of the report, the session
  // time-out, the positions of the other pending rows a new-team check sends.
  virtual const char* Separator() const { return "\r\n"; }
  virtual unsigned CheckTimeout(bool extension, unsigned pending) const;
  virtual void OtherPositions(const TeamTlnRow& row, uint32_t (&slots)[30], int& used) const;

  CTmDlgData& data_;
  vs_teamtyp_t team_;
  MemberGridTexts texts_;
  int mask_ = 4;

 private:
  bool Check(bool extension, std::string& report, bool& blocking);
};

// The grid of the row, broker and top teams: one row per member (hidden terminal id, position,
// call number, name, hardware type) and an entry row below fewer than 30 members.
class CReihenTmGrid : public CTmGridBase {
 public:
  CReihenTmGrid(CTmDlgData& data, vs_teamtyp_t team, vs_teamtlntyp_t member, MemberGridTexts texts = {});

  void FillMembers();
  bool CollectChanges();
  int RowOfPosition(int pos) const;
  int NextFreePosition() const;

 protected:
  void on_initial_update() override;
  bool on_validate_cell(int row, int col) override;
  void sort_rows(platform::ui::SortRequest& request) override;

 private:
  void StyleRow(int row);
  void MarkPlaced(uint32_t egid, int pos);
  bool CollectPositions();

  vs_teamtlntyp_t member_;
};

}  // namespace frvteamdlg
