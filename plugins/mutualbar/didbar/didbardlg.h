// The direct-dial-in barring dialog frvdidbardlg {a30713b8-06bd-11d3-ad86-00e02935d8c8}: every
// subscriber with its DDI barring group (0: none, 1 or 2) in a grid; OK and Apply write the
// subscribers whose group changed.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include <telvoidl/telvo.h>

#include "ferovan/dialog_classes.h"
#include "platform/com/unknown.h"
#include "ui/grid.h"
#include "ui/property_sheet.h"
#include "ui/resources.h"

namespace frvdidbardlg {

inline constexpr int IDS_CAPTION = 101;
inline constexpr int IDS_CALL_NUMBER = 102;
inline constexpr int IDS_NAME = 103;
inline constexpr int IDS_TYPE = 104;
inline constexpr int IDS_GROUP = 105;
inline constexpr int IDD_GROUPS = 107;
inline constexpr int IDC_GRID = 201;
inline constexpr int IDC_PAGE_ICON = 200;
inline constexpr int IDI_MODULE = 201;
inline constexpr int IDI_PAGE = 202;

const platform::ui::ModuleResources& module_resources();

// The subscribers as last read or written and as edited, keyed 0, 1, 2, ... in reading order.
class CDwspDlgData {
 public:
  // Reads every subscriber in one session, in batches of 10; a failure is shown and the
  // subscribers read before it stay.
  void ReadSubscribers();
  // Writes every edited record that differs from its read record, in one session. A failure is
  // shown and ends the walk; the records written before it become read records, so the next
  // write starts with the one that failed. True when nothing failed.
  bool WriteChanges();
  // Sets the group of every record whose key the map names with another group.
  void MergeGroups(const std::map<int32_t, uint32_t>& groups);

  std::map<int32_t, vs_dwsptlninfo_t> read, working;
};

// The type text of a subscriber: its hardware type, else its terminal type, else its key type.
std::string TypeText(const vs_dwsptlntyp_t& type);

class CDwspTlnGrid final : public platform::ui::Grid {
 public:
  CDwspTlnGrid(platform::ui::PropertyPage& page, CDwspDlgData& data) : page_(page), data_(data) {}
  void FillRows();
  void CollectGroups();
  void sort_rows(platform::ui::SortRequest& request) override;

 protected:
  void on_initial_update() override;
  bool on_validate_cell(int row, int col) override;
  void on_clicked_button(int row, int col) override;

 private:
  platform::ui::PropertyPage& page_;
  CDwspDlgData& data_;
};

class CDwspDialog final : public platform::com::ComObject<CDwspDialog, Ferovan::IFrvDwspDialog> {
 public:
  platform::com::HRESULT query(platform::com::REFIID riid, void** ppv);
  static platform::com::HRESULT create(platform::com::IUnknown* outer, platform::com::REFIID riid, void** ppv);
  // Reads the subscribers and shows the sheet. A failed write on OK keeps the sheet open. S_OK
  // after an OK whose writes succeeded and after a Cancel that followed an Apply that wrote;
  // S_FALSE otherwise.
  platform::com::HRESULT DoModal(Ferovan::HWND owner) override;
};

}  // namespace frvdidbardlg
