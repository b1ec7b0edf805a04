// The key assignment sheet "Key data" (CTaPropSheet) that the keys page opens for the selected
// keys, and its pages: the key assignment page (CTaPropPage, dialog 209) with the call-key
// fields and the function-key features, the add-on keypad labels page (CBeistPage, dialog 304)
// and the second-number page (CZwRnrPage, dialog 212). The sheet and its pages work on the text
// form of keys (TaData) and write nothing to the system: the keys page hands the results to the
// subscriber data, whose Apply writes them.
#pragma once

#include <telvoidl/telvo.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "frvtools/codes.h"
#include "frvsubscriber/policies.h"
#include "frvtools/call_number_edit.h"
#include "frvtools/key_positions.h"
#include "ui/grid.h"
#include "ui/property_sheet.h"

namespace frvsubscriber {

class CandidateCache;

// One key in text form. Texts are display texts (the combo boxes and the keys grid edit them);
// the subscriber data turns them back into values.
struct TaData {
  vs_id_t egid{};
  std::string terminal;  // call number of the key's terminal
  std::string hardware;  // hardware type text of the terminal
  std::string label;     // at most 32 characters
  uint32_t pos = 0;      // position as the service counts it
  ZltTaPos display;      // position as the user sees it
  std::string type;      // key type text
  std::string preference, incoming, outgoing, clip, ringer, procedure, multiple;
  bool busy = false;  // "Busy indication in network" (DS keys from interface version 15)
  std::vector<vs_talminfo2_t> features;
  bool link = false;  // function key: features linked (else stacked)
};
using TaDataMap = std::map<vs_id_t, TaData, IdLess>;

// One key with the second numbers of its incoming number (kept in ZwRnrLess order).
struct TaEntry {
  vs_id_t taid{};
  uint32_t count = 0;
  TaData data;
  std::vector<vs_zwrnrinfo_t> numbers;
};
using TaEntryMap = std::map<vs_id_t, TaEntry, IdLess>;

// The order of 4-character codes and the removal of repeats are frvtools' own.
using frvtools::LessHex4;
using frvtools::UniqueCodes4;

// The three feature branches: interface version 5 or above with one key, version 3 or above
// otherwise, and below version 3.
enum class FeatureBranch { Single5, Version3, Old };

class CTaPropPage;
class CBeistPage;
class CZwRnrPage;

// Terminal types without programmable keys: their sheet holds only the second-number page.
bool HasNoProgrammableKeys(vs_egtyp_t type);

class CTaPropSheet : public platform::ui::PropertySheet {
 public:
  // `second_numbers` adds the second-number page; `terminal_type` is the terminal type of a
  // single edited key (0 for several); `flags` the terminal's add-on keypad flags. Reads the
  // interface version (an error is shown and the keypad page left out).
  CTaPropSheet(platform::ui::Handle parent, bool second_numbers, vs_egtyp_t terminal_type, uint32_t flags);
  ~CTaPropSheet() override;

  // Replaces the keys being edited and loads the key page; `variant` is the key-position
  // variant (the terminal's add-on keypad flags).
  void SetKeys(const TaDataMap& keys, uint32_t variant);
  // Replaces the key entries (one key edited) and rebuilds the number list.
  void SetKeyEntries(const TaEntryMap& entries);
  // The incoming number of the edited keys changed from `old_number` to `new_number`.
  void RenameNumber(const std::string& old_number, const std::string& new_number);
  // Adds a second number to key `taid`; false (nothing changed) when the key has it already.
  bool AddSecondNumber(const vs_id_t& taid, const vs_zwrnrinfo_t& record);

  CTaPropPage* KeyPage() const { return key_page_.get(); }
  CBeistPage* BeistPage() const { return beist_page_.get(); }
  CZwRnrPage* ZwRnrPage() const { return zwrnr_page_.get(); }

  TaDataMap keys;
  TaEntryMap entries;
  std::map<std::string, vs_id_t> number_map;  // 4-character call number -> key id
  std::vector<std::string> numbers;           // incoming numbers of the entries, LessHex4 order
  std::vector<vs_egtyphw_t> hardware_types;   // of the keys' terminals, sorted, unique
  CandidateCache* candidates = nullptr;
  uint32_t version = 0;
  uint32_t variant = 0;
  std::string subscriber_text;
  vs_tatyp_t current_type = VS_TATYP_NONE;
  platform::ui::Handle parent = 0;

 private:
  std::shared_ptr<CTaPropPage> key_page_;
  std::shared_ptr<CBeistPage> beist_page_;
  std::shared_ptr<CZwRnrPage> zwrnr_page_;
};

// The key assignment page with the function-key features.
class CTaPropPage : public platform::ui::PropertyPage {
 public:
  CTaPropPage();
  void SetKeyData(CTaPropSheet& sheet, const TaDataMap& keys);
  // Writes the page state into every key of `keys`.
  void GetKeyData(TaDataMap& keys);

  const std::vector<vs_tatyp_t>& Candidates() const { return candidate_types_; }
  unsigned MaxFeatures() const { return max_features_; }
  FeatureBranch Branch() const;
  // Rows of the programmed-features list as the store reads them (for a function key).
  std::vector<vs_talminfo2_t> StoreFeatureList();

 protected:
  bool on_init_dialog() override;
  void do_data_exchange(platform::ui::DataExchange& dx) override;
  bool on_set_active() override;
  bool on_kill_active() override;
  bool on_command(int id, unsigned code) override;
  intptr_t on_notify(int id, const platform::ui::NotifyBase& block) override;

 private:
  void FillKeyTypes();
  void OnKeyTypeChanged();
  void SwitchToCallKey();
  void SwitchToFunctionKey();
  void EnableCallFields(vs_tatyp_t type);
  void ApplyDetails();
  // Features.
  void BuildTree();
  void BuildColumns();
  void FillFeatureList();
  void AddFeature();
  void DeleteFeatures();
  void MoveFeature(int delta);
  void UpdateFeatureDetails();
  void RowSelected(int row);
  void FillReferenceList(vs_talm_t feature);
  void WriteDetail(int column, const std::string& text);
  int SelectedRow() const;
  std::string FormatReference(vs_talm_t feature, const vs_id_t& refid);
  void UpdateAddButton();

  CTaPropSheet* sheet_ = nullptr;
  uint32_t version_ = 1;
  unsigned max_features_ = 5;
  vs_tatyp_t type_ = VS_TATYP_NONE;
  std::string label_, type_text_, preference_, ringer_, procedure_, multiple_, incoming_, outgoing_, clip_;
  std::string extension_, position_;
  std::string loaded_incoming_;
  bool incoming_edited_ = false;
  vs_id_t egid_{};
  int link_index_ = -1;
  int busy_ = 0;
  std::vector<vs_tatyp_t> candidate_types_;
  std::vector<vs_talminfo2_t> features_;
  std::map<uintptr_t, vs_talminfo2_t> feature_table_;
  uintptr_t counter_ = 0;
  bool populating_ = false;
  bool initialised_ = false;
  CACEdit incoming_edit_, outgoing_edit_;
};

// The labels of up to three add-on keypads: per keypad three levels of two labels.
class CBeistPage : public platform::ui::PropertyPage {
 public:
  CBeistPage(int caption, uint32_t flags);
  void SetBeistInfo(const vs_egbeistinfo_t& record);
  void GetBeistInfo(vs_egbeistinfo_t& record) const;
  const std::string& Label(int k) const { return labels_[k]; }

 protected:
  bool on_init_dialog() override;
  void do_data_exchange(platform::ui::DataExchange& dx) override;

 private:
  bool Shown(int k) const;
  std::string labels_[18];
  std::string selected_;
  bool second_ = false, third_ = false, levels_ = true;
};

class CZwRnrPage;

class CZwRnrGrid : public platform::ui::Grid {
 public:
  explicit CZwRnrGrid(CZwRnrPage& page) : page_(page) {}
  void FillRows();
  // The rows (all or only the selected ones) as second-number records by key id.
  std::map<vs_id_t, std::vector<vs_zwrnrinfo_t>, IdLess> CollectRows(bool selected_only) const;

 protected:
  void on_initial_update() override;
  bool on_validate_cell(int row, int col) override;
  void on_changed_selection() override;
  void on_clicked_button(int row, int col) override;

 private:
  CZwRnrPage& page_;
};

// The second numbers of the edited keys.
class CZwRnrPage : public platform::ui::PropertyPage {
 public:
  explicit CZwRnrPage(CTaPropSheet& sheet);
  CTaPropSheet& Sheet() const { return sheet_; }
  CZwRnrGrid& Grid() { return grid_; }
  unsigned Limit() const { return limit_; }

 protected:
  bool on_init_dialog() override;
  void do_data_exchange(platform::ui::DataExchange& dx) override;
  bool on_set_active() override;
  bool on_kill_active() override;
  bool on_apply() override;
  bool on_command(int id, unsigned code) override;

 private:
  friend class CZwRnrGrid;
  bool Load();
  void Refresh();
  void Enter();
  void Delete();
  void StoreRows();

  CTaPropSheet& sheet_;
  CZwRnrGrid grid_;
  bool loaded_ = false;
  unsigned limit_ = 8;
  unsigned count_ = 0;
  vs_zwrnrinfo_t default_{};
};

// The maximum call-number length the second-number grids check against (system parameter 4).
unsigned SecondNumberMaxLength();

}  // namespace frvsubscriber
