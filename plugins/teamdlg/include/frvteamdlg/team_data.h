// The team dialog data: one team read with its member terminals, their member records and its
// team call numbers, the rows the grids exchange, and the write of it all in the order the
// telephone system needs (removals, the member at position 1 last; placements, with the
// terminals barred meanwhile on an online system; then the numbers).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "frvteamdlg/bindings.h"

namespace platform::ui {
class Progress;
}

namespace frvteamdlg {

// One member as the member grid shows it.
struct TeamTlnRow {
  std::string number;    // at most 4 characters
  std::string name;      // at most 16 characters
  std::string type;      // member type text; that of VS_TEAMTLNTYP_NONE marks a removal
  std::string hardware;  // hardware type text
  uint32_t numbers = 0;  // team call numbers of the team
  vs_eginfo_t terminal{};
  bool valid = false;
  uint32_t pos[3] = {0, 0, 0};
};

// One team call number as the number grid shows it.
struct TeamRnrRow {
  std::string number;
  std::string name;
  uint32_t flag = 1;
};

// The kind of team a dialog edits and the texts of its progress window.
struct TeamKind {
  vs_teamtyp_t team = VS_TEAMTYP_REIHE;
  vs_teamtlntyp_t member = VS_TEAMTLNTYP_REIHE;
  bool top = false;  // the top-team form: no team call numbers, no member kept for the end
  // The manager/secretary form: no team call numbers, managers written before secretaries,
  // a cancel while reading ignored.
  bool boss = false;
  std::string title = "Team settings";
  std::string updating = "Update team information...";
  std::string reading = "Read team information...";
  std::string cancelled = "You cancelled the search, please wait...";
};

class CTmDlgData {
 public:
  explicit CTmDlgData(TeamKind kind = {});
  virtual ~CTmDlgData();
  CTmDlgData(const CTmDlgData&) = delete;
  CTmDlgData& operator=(const CTmDlgData&) = delete;

  bool Load(const vs_egsearchfilter_t& members, const vs_teamrnrsearchfilter_t& numbers);
  bool Load(const vs_egsearchfilter_t& members);  // top-team form
  virtual bool Apply();

  bool ReadMemberList();
  bool ReadTeamRecord();
  bool ReadMemberRecords();
  bool ReadNumbers();
  bool ApplyRemovals(platform::ui::Progress* progress);
  bool ApplyPlacements(vs_teamtlntyp_t type, platform::ui::Progress* progress);
  bool ApplyNumbers(platform::ui::Progress* progress);

  void FillRow(uint32_t egid, TeamTlnRow& row);
  static void RowFromTerminal(TeamTlnRow& row, const vs_eginfo_t& terminal);
  void SetMemberRecord(uint32_t egid, const TeamTlnRow& row);
  bool MarkMemberChanged(uint32_t egid);
  bool MarkMemberRemoved(uint32_t egid);
  void GetMemberRecords(std::vector<vs_teamtlninfo_t>& out);
  void GetNumberRows(std::vector<TeamRnrRow>& out);
  void SetNumberRows(const std::vector<TeamRnrRow>& rows);
  void SetMemberNumberCount(uint32_t count);

  TeamBinding* team() { return team_.get(); }
  MemberBinding* member(uint32_t egid);
  uint32_t team_id() const { return team_id_; }
  const std::vector<uint32_t>& loaded_members() const { return members_; }
  const std::vector<uint32_t>& changed_members() const { return changed_; }
  bool members_known = false;
  bool pages_valid = true;

 private:
  bool Loaded(bool ok);
  uint32_t Total() const;
  bool WriteMember(uint32_t egid);

  TeamKind kind_;
  uint32_t team_id_ = 0;
  std::vector<uint32_t> members_;
  std::unique_ptr<TeamBinding> team_;
  std::unique_ptr<MemberListBinding> list_;
  std::map<uint32_t, std::unique_ptr<MemberBinding>> records_;
  std::vector<uint32_t> changed_;
  std::vector<vs_teamtlninfo_t> scratch_;
  std::unique_ptr<NumberBinding> numbers_;
  vs_egsearchfilter_t member_filter_{};
  vs_teamrnrsearchfilter_t number_filter_{};
};

}  // namespace frvteamdlg
