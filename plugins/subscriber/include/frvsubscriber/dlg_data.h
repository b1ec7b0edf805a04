// CTlnDlgData: everything one subscriber sheet shows and edits for its terminals. One binding
// per terminal and kind of record, loaded when the first page needing it asks (behind a
// progress window), and written back in one fixed order by Apply.
//
// Apply order: key lists; second numbers (at most system parameter 64 per number, asked when a
// number has more); the number-rename table is cleared; access rights and, from interface
// version 10, add-on keypad labels in one session; terminal records; settings; attendant
// records; key lists read again when a hardware type, adapter or attendant record changed;
// pending second numbers. Apply answers true only when every write succeeded: a binding whose
// write failed has shown its error and keeps its edits for the next Apply.
#pragma once

#include <telvoidl/telvo.h>

#include <list>
#include <map>
#include <memory>
#include <vector>

#include "frvsubscriber/policies.h"
#include "frvsubscriber/rows.h"
#include "ui/types.h"

namespace frvsubscriber {

struct TaData;

// Call numbers changed in an open sheet, process-wide: the number as read from the system (under
// which the second-number bindings hold its second numbers) to its current number.
namespace NumberRenameTable {
// When an entry's current number is `old_number`, it becomes `new_number`; else the entry
// old -> new is added.
void Record(const vs_tlnrnr_t& old_number, const vs_tlnrnr_t& new_number);
// The read number of the first entry (in the table's order) whose current number is `number`;
// `number` itself when none is.
vs_tlnrnr_t ReadNumberOf(const vs_tlnrnr_t& number);
void Clear();
size_t Size();
}  // namespace NumberRenameTable

// Maps ordered by call number: by value, equal values by their texts (a strict order).
struct NumberOrder {
  bool operator()(const vs_tlnrnr_t& a, const vs_tlnrnr_t& b) const;
};

class CTlnDlgData {
 public:
  CTlnDlgData();
  virtual ~CTlnDlgData();
  CTlnDlgData(const CTlnDlgData&) = delete;
  CTlnDlgData& operator=(const CTlnDlgData&) = delete;

  // Takes the terminal ids in the given order and the owner of progress windows and messages,
  // and reads the interface version (an error is shown; the version then stays 0).
  void SetEgIds(uint32_t count, const vs_id_t* ids, platform::ui::Handle owner);

  // Load steps: true when the data is there. Each runs once (a cancelled load counts as run:
  // the terminals not reached stay without a binding); all but LoadEgInfo load the terminal
  // records first, LoadZwRnrInfo the keys. LoadVtelInfo and LoadZwRnrInfo stay unloaded after a
  // failed read, so a later call tries again.
  bool LoadEgInfo();
  bool LoadBerInfo();
  bool LoadTaInfo();
  bool LoadEgEinst();
  bool LoadVtelInfo();
  bool LoadZwRnrInfo();

  // Writes every edit in the fixed order above; true when every write succeeded.
  bool Apply();

  // The id of the first key (terminal order, then list order of the edited key lists) whose call
  // number is the first four characters of `number`; 0 when none.
  vs_id_t FindTaIdByRnr(const char* number) const;
  // The key ids of the loaded keys: kind 1 every key; any other kind the keys with a type, and
  // function keys only with features.
  void GetTaIdList(std::list<vs_id_t>& ids, int kind);

  const std::list<vs_id_t>& EgIds() const { return eg_ids_; }
  uint32_t InterfaceVersion() const { return version_; }
  platform::ui::Handle Owner() const { return owner_; }

  // The bindings of one terminal (null when not loaded for it).
  EgInfoBinding* EgInfo(const vs_id_t& egid) const { return find(eg_info_, egid); }
  EgEinstBinding* EgEinst(const vs_id_t& egid) const { return find(eg_einst_, egid); }
  VtelInfoBinding* VtelInfo(const vs_id_t& egid) const { return find(vtel_info_, egid); }
  BerInfoBinding* BerInfo(const vs_id_t& egid) const { return find(ber_info_, egid); }
  TaInfoBinding* TaInfo(const vs_id_t& egid) const { return find(ta_info_, egid); }
  ZwRnrBinding* ZwRnrInfo(const vs_tlnrnr_t& number) const;
  // Add-on keypad labels of a terminal (read from interface version 10); all zero when absent.
  // Apply writes every stored record.
  vs_egbeistinfo_t GetBeistInfo(const vs_id_t& egid) const;
  void SetBeistInfo(const vs_id_t& egid, const vs_egbeistinfo_t& labels) { beist_info_[egid] = labels; }
  // Second numbers to write at the end of Apply for key `taid`, whose number has no binding.
  std::vector<vs_zwrnrinfo_t>& PendingZwRnr(const vs_id_t& taid) { return pending_zwrnr_[taid]; }

  // The edited call number of a terminal (empty when its record is not loaded).
  vs_tlnrnr_t CallNumberOf(const vs_id_t& egid) const;

  // Row accessors of the grids: they read and replace the edited copies only. An unknown
  // terminal leaves the row as it is (get) or changes nothing (set).
  void GetTerminalRow(const vs_id_t& egid, TerminalRow& row) const;
  // Writes number, CLIP, name, hardware type, protocol and (from version 2) adapters back; a
  // hardware type or protocol text that names no value keeps the old value. A changed number
  // takes its second numbers along and is recorded in the rename table.
  void SetTerminalRow(const vs_id_t& egid, const TerminalRow& row);
  void GetSettingsRow(const vs_id_t& egid, SettingsRow& row) const;
  void SetSettingsRow(const vs_id_t& egid, const SettingsRow& row);
  void GetRightsRow(RightsPage page, const vs_id_t& egid, AccessRightsRow& row) const;
  void SetRightsRow(RightsPage page, const vs_id_t& egid, const AccessRightsRow& row);
  // The second numbers of a call number: those of its binding (under the number as read) and
  // the pending ones; setting them replaces the binding's, or the pending ones of the key
  // that leads to the number.
  void GetSecondNumbers(const vs_tlnrnr_t& number, std::vector<vs_zwrnrinfo_t>& entries) const;
  void SetSecondNumbers(const vs_tlnrnr_t& number, const std::vector<vs_zwrnrinfo_t>& entries);

  // Keys in text form (key_data.cpp): false when no loaded key has the id. SetTaData turns the
  // texts back into values (a text that names no value keeps the old one) and replaces the
  // edited key; DeleteKey makes the key an empty function key, which Apply unassigns.
  bool GetTaData(const vs_id_t& taid, TaData& out) const;
  void SetTaData(const vs_id_t& taid, const TaData& data);
  void DeleteKey(const vs_id_t& taid);
  // The edited terminal record of a terminal (null when not loaded).
  const vs_eginfo_t* Terminal(const vs_id_t& egid) const;

  bool EgInfoLoaded() const { return eg_loaded_; }
  bool TaInfoLoaded() const { return ta_loaded_; }
  bool VtelInfoLoaded() const { return vtel_loaded_; }

 private:
  template <class Map>
  static typename Map::mapped_type::element_type* find(const Map& map, const vs_id_t& egid) {
    auto it = map.find(egid);
    return it == map.end() ? nullptr : it->second.get();
  }
  template <class Binding>
  bool LoadPerTerminal(bool& loaded, std::map<vs_id_t, std::unique_ptr<Binding>, IdLess>& map, int title, int line,
                       bool keys);
  void RebuildKeyIds();
  vs_tainfo2_t* EditedKey(const vs_id_t& taid, const vs_tainfo2_t** read = nullptr) const;
  bool ApplyZwRnr();
  bool ApplyRightsAndLabels();
  void ReloadKeys();
  bool ApplyPending();

  bool eg_loaded_ = false;
  uint32_t version_ = 0;
  platform::ui::Handle owner_ = 0;
  bool einst_loaded_ = false;
  bool ta_loaded_ = false;
  bool ber_loaded_ = false;
  bool vtel_loaded_ = false;
  bool zwrnr_loaded_ = false;
  std::list<vs_id_t> eg_ids_;
  std::list<vs_id_t> ta_ids_;
  std::map<vs_id_t, std::unique_ptr<BerInfoBinding>, IdLess> ber_info_;
  std::map<vs_id_t, std::unique_ptr<EgInfoBinding>, IdLess> eg_info_;
  std::map<vs_id_t, std::unique_ptr<TaInfoBinding>, IdLess> ta_info_;
  std::map<vs_id_t, std::unique_ptr<EgEinstBinding>, IdLess> eg_einst_;
  std::map<vs_id_t, std::unique_ptr<VtelInfoBinding>, IdLess> vtel_info_;
  std::map<vs_tlnrnr_t, std::unique_ptr<ZwRnrBinding>, NumberOrder> zwrnr_info_;
  std::map<vs_id_t, vs_egbeistinfo_t, IdLess> beist_info_;
  std::map<vs_id_t, std::vector<vs_zwrnrinfo_t>, IdLess> pending_zwrnr_;
};

}  // namespace frvsubscriber
