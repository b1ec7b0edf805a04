// The member grid of the manager/secretary team: three groups side by side, each a manager
// position (1 to 3) with its secretary position (k + 3), shown as call number, name and
// hardware type one below the other. Every pair is complete or empty; a secretary may stand at
// up to three secretary positions, a manager at up to three manager positions from interface
// version 10 on (one below), and no terminal has both roles.
#pragma once

#include "frvteamdlg/member_grid.h"

namespace frvteamdlg {

constexpr int kBossPositions = 6;

class CChefSekTmGrid : public CTmGridBase {
 public:
  CChefSekTmGrid(CTmDlgData& data, MemberGridTexts texts = {}, std::string manager = "Manager",
                 std::string secretary = "Secretary");

  void FillMembers();
  bool CollectChanges();
  void ClearNumberCells();
  bool IsPairComplete(int row) const;

  // Cell of position p (its call-number row and column) and the position of a cell (0: none).
  static void CellOf(int pos, int& row, int& col);
  static int PositionOf(int row, int col);

  bool m_bComplete = true;
  // The service interface version; read when the grid is set up.
  unsigned long version = 0;

 protected:
  void on_initial_update() override;
  bool on_validate_cell(int row, int col) override;
  const char* Separator() const override { return "\n"; }
  unsigned CheckTimeout(bool extension, unsigned pending) const override;
  void OtherPositions(const TeamTlnRow& row, uint32_t (&slots)[30], int& used) const override;

 private:
  void AddMember(uint32_t egid, int pos);
  void RemoveMember(uint32_t egid);
  void UpdateComplete();
  std::string manager_, secretary_;
};


}  // namespace frvteamdlg
