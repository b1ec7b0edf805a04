// The group-barring dialog frvmutualbardlg {a307137a-06bd-11d3-ad86-00e02935d8c8}: the masks of
// the 15 barring groups (page "Barring", a check-box matrix) and the group of every member (page
// "Groups"), read when the dialog opens and written on OK or Apply where they changed.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <telvoidl/telvo.h>

#include "ferovan/dialog_classes.h"
#include "platform/com/unknown.h"
#include "ui/grid.h"
#include "ui/property_sheet.h"
#include "ui/resources.h"

namespace frvmutualbardlg {

// Strings.
inline constexpr int IDS_CAPTION = 101;
inline constexpr int IDS_FIRST_GROUP_COLUMN = 103;  // "1" .. "15": 103..108, 110..117, 119
inline constexpr int IDS_CALL_NUMBER = 134;
inline constexpr int IDS_GROUP = 136;
inline constexpr int IDS_NAME = 137;
inline constexpr int IDS_TYPE = 139;
inline constexpr int IDS_GROUP_LABEL = 160;  // "Group barring %1!u!"

// Pages and their controls.
inline constexpr int IDD_BARRING = 218;
inline constexpr int IDD_GROUPS = 219;
inline constexpr int IDC_MATRIX_GRID = 202;
inline constexpr int IDC_MEMBER_GRID = 201;
inline constexpr int IDC_PAGE_ICON = 222;
inline constexpr int IDC_PAGE_TEXT = 223;
inline constexpr int IDI_MODULE = 201;
inline constexpr int IDI_PAGE = 208;

inline constexpr uint32_t kGroups = 15;
// The mask bits that stand for the groups 1 to 15.
inline constexpr uint32_t kGroupBits = 0xFFFEu;

const platform::ui::ModuleResources& module_resources();

// The string id of the column title of group k (1..15).
int GroupColumnString(uint32_t k);

// The groups and members as read (or as last written) and as edited.
class CGGADlgData {
 public:
  // Read the lists in sessions of their own; false after a shown failure.
  bool InitGroups();
  bool InitMembers();
  // Writes every group whose mask differs (matched by `gr`), then every member whose group
  // differs (matched by call number and digit-evaluation group), each in a session of its own.
  // A failed write is shown and the others go on; only the written records become read records,
  // so a failed one stays a difference and the next Apply writes it again. True when every
  // write succeeded.
  bool Apply();

  std::vector<vs_ggainfo_t> read_groups, groups;
  std::vector<vs_ggatlninfo_t> read_members, members;
};

// The matrix page's grid: row g is group g, column k + 1 the check box of group k.
class CGGAGrid final : public platform::ui::Grid {
 public:
  explicit CGGAGrid(platform::ui::PropertyPage& page) : page_(page) {}
  void Fill(const std::vector<vs_ggainfo_t>& groups);
  // The groups with the masks the check boxes give; the bits outside 1..15 stay as read.
  std::vector<vs_ggainfo_t> Stored() const;
  bool modified = false;
  bool needs_refill = true;

 protected:
  void on_initial_update() override;
  void on_clicked_button(int row, int col) override;

 private:
  platform::ui::PropertyPage& page_;
  std::vector<vs_ggainfo_t> groups_;
};

// The members page's grid: one row per member; column 4 its group (index 0: none).
class CGGATlnGrid final : public platform::ui::Grid {
 public:
  explicit CGGATlnGrid(platform::ui::PropertyPage& page) : page_(page) {}
  void Fill(const std::vector<vs_ggatlninfo_t>& members);
  // The members in the rows' order with the groups the rows show; a member whose group cell was
  // not changed keeps its group as read (also one outside 1..15).
  std::vector<vs_ggatlninfo_t> Stored() const;
  void sort_rows(platform::ui::SortRequest& request) override;
  bool modified = false;
  bool needs_refill = true;

 protected:
  void on_initial_update() override;
  bool on_validate_cell(int row, int col) override;

 private:
  platform::ui::PropertyPage& page_;
  std::vector<vs_ggatlninfo_t> members_;
};

class CGGADialog final
    : public platform::com::ComObject<CGGADialog, Ferovan::IFrvGegeneinanderAnrufsperreDialog> {
 public:
  platform::com::HRESULT query(platform::com::REFIID riid, void** ppv);
  static platform::com::HRESULT create(platform::com::IUnknown* outer, platform::com::REFIID riid, void** ppv);

  // Reads both lists, shows the sheet and writes on OK. S_OK after an OK whose writes all
  // succeeded and after a Cancel that followed an Apply that wrote; S_FALSE otherwise.
  platform::com::HRESULT DoModal(Ferovan::HWND owner) override;
  platform::com::HRESULT Init() override { return platform::com::S_OK; }
  // A task-memory copy of the edited groups (valid after DoModal); the caller frees it.
  platform::com::HRESULT GetGroups(vs_ggainfo_t** records, int32_t* count) override;
  platform::com::HRESULT Term() override { return platform::com::S_OK; }

  const CGGADlgData& Data() const { return data_; }

 private:
  CGGADlgData data_;
};

}  // namespace frvmutualbardlg
