// The keys page (dialog 207) of the subscriber sheet: one grid row per key of the terminals,
// filtered by "all"/"assigned" and "not useable"; label and seizure numbers are edited in place,
// "Delete" unassigns the selected keys and "Properties" opens the key assignment sheet for them.
// Every change goes into the subscriber data at once; the sheet's Apply writes it.
#pragma once

#include <list>
#include <map>
#include <memory>
#include <vector>

#include "frvsubscriber/key_sheet.h"
#include "ui/grid.h"
#include "ui/property_sheet.h"

namespace frvsubscriber {

class CTlnSheet;

inline constexpr int IDD_TASTEN = 207;
inline constexpr int IDC_TASTEN_ALL = 254;
inline constexpr int IDC_TASTEN_ASSIGNED = 255;
inline constexpr int IDC_TASTEN_UNUSABLE = 240;
inline constexpr int IDC_TASTEN_GRID = 220;
inline constexpr int IDC_TASTEN_PROPERTIES = 277;
inline constexpr int IDC_TASTEN_DELETE = 276;

class CTastenPage;

class CTastenGrid : public platform::ui::Grid {
 public:
  explicit CTastenGrid(CTastenPage& page) : page_(page) {}
  void FillRows();
  bool CanEditKey(int row, size_t selected) const;
  bool CanDeleteKey(int row) const;
  std::vector<vs_id_t> GetSelectedKeys() const;
  const vs_id_t* KeyOfRow(int row) const;
  // The button states for the current selection.
  void UpdateButtons();

 protected:
  void on_initial_update() override;
  bool on_validate_cell(int row, int col) override;
  void on_changed_selection() override;
  void on_double_click(int row, int col) override;
  void sort_rows(platform::ui::SortRequest& request) override;

 private:
  void ApplyRowStyles();

  CTastenPage& page_;
  std::map<int, vs_id_t> rows_;  // row key -> key id
};

class CTastenPage : public platform::ui::PropertyPage {
 public:
  explicit CTastenPage(CTlnSheet& sheet);
  CTlnSheet& Sheet() const { return sheet_; }
  CTastenGrid& Grid() { return grid_; }
  int Filter() const { return filter_; }
  const std::list<vs_id_t>& Keys() const { return keys_; }
  void FetchKeys();
  // "Properties": the key assignment sheet for the selected keys.
  void OnProperties();
  void OnDelete();

 protected:
  bool on_init_dialog() override;
  void do_data_exchange(platform::ui::DataExchange& dx) override;
  bool on_set_active() override;
  bool on_kill_active() override;
  bool on_command(int id, unsigned code) override;

 private:
  void UpdateFilter();

  int radio_ = 1;
  CTlnSheet& sheet_;
  CTastenGrid grid_;
  int filter_ = 4;
  std::list<vs_id_t> keys_;
};

std::unique_ptr<platform::ui::PropertyPage> MakeTastenPage(CTlnSheet& sheet);

}  // namespace frvsubscriber
