/*
 * Holds what the subscriber dialog reads and edits, as maps of bindings keyed by terminal id or
 * call number. Pages call the Load methods, which read a set once and then answer from memory;
 * Get(false) is the record as read and Get(true) the edited one. Terminal data is loaded before
 * the other sets, and keys before second numbers, because the later ones walk the earlier. Apply
 * writes everything back in a fixed order and rereads the keys when a written change alters their
 * layout. A process-wide rename table links numbers edited meanwhile to the numbers that were
 * read.
 */
#include "frvsubscriber/dlg_data.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "ferovan/folder_icons.h"
#include "ferovan/guards.h"
#include "frvsubscriber/module.h"
#include "frvtools/key_positions.h"
#include "frvtools/report.h"
#include "frvtools/service_calls.h"
#include "frvtools/service_session.h"
#include "frvtools/sysparams.h"
#include "ui/host.h"
#include "ui/resources.h"

namespace frvsubscriber {

namespace com = platform::com;
namespace ui = platform::ui;
using frvtools::TelvoSession;

// Equal values are told apart by their text, so two different spellings of one value stay separate
// map keys. The compare is bounded by the field size because a number that fills the field has no
// terminator.
bool NumberOrder::operator()(const vs_tlnrnr_t& a, const vs_tlnrnr_t& b) const {
  const unsigned long va = NumberValue(a), vb = NumberValue(b);
  if (va != vb) return va < vb;
  return std::strncmp(a.tlnrnr, b.tlnrnr, sizeof a.tlnrnr) < 0;
}

// ---- NumberRenameTable

namespace NumberRenameTable {
namespace {
// Lives for the whole process and is shared by all users of the namespace; it is built on first
// use.
std::multimap<vs_tlnrnr_t, vs_tlnrnr_t, NumberOrder>& table() {
  static std::multimap<vs_tlnrnr_t, vs_tlnrnr_t, NumberOrder> t;
  return t;
}
}  // namespace

// Follows chains of edits, so each entry leads from the number as read straight to the current
// one. Changing 100 to 200 and then 200 to 300 leaves the single entry 100 -> 300, and
// ReadNumberOf(300) gives 100. Only the mapped value is rewritten; the key must not change inside
// the map.
void Record(const vs_tlnrnr_t& old_number, const vs_tlnrnr_t& new_number) {
  for (auto& [read, current] : table()) {
    if (SameNumber(current, old_number)) {
      current = new_number;
      return;
    }
  }
  table().emplace(old_number, new_number);
}

// A number that was not renamed comes back unchanged, so callers need no check of their own.
vs_tlnrnr_t ReadNumberOf(const vs_tlnrnr_t& number) {
  for (const auto& [read, current] : table())
    if (SameNumber(current, number)) return read;
  return number;
}

void Clear() { table().clear(); }
size_t Size() { return table().size(); }
}  // namespace NumberRenameTable

// ---- CTlnDlgData

namespace {

// The progress line of a load step: its text with the running number in place of "%d".
std::string progress_line(std::string text, uint64_t n) {
  // The marker is replaced as plain text, not through printf, so a translated string without "%d"
  // is simply shown without a number.
  if (auto at = text.find("%d"); at != std::string::npos) text.replace(at, 2, std::to_string(n));
  return text;
}

std::string text_of(int id) { return ui::load_string({&module_resources()}, id); }

constexpr unsigned kProgressFlags = 12;  // no time estimate, no minimise button

using ProgressGuard = Ferovan::CAutoDestroy<Ferovan::CStopProgress*, Ferovan::StopProgressDialog_>;

}  // namespace

// The rename table outlives this object; entries left from an earlier dialog would map numbers
// wrongly in this one.
CTlnDlgData::CTlnDlgData() { NumberRenameTable::Clear(); }

CTlnDlgData::~CTlnDlgData() {
  // The feature lists of the keys are released explicitly, before the map destroys the bindings
  // that refer to them.
  for (auto& [egid, binding] : ta_info_) ReleaseKeyFeatures(*binding);
}

void CTlnDlgData::SetEgIds(uint32_t count, const vs_id_t* ids, ui::Handle owner) {
  // Ids are appended, so a second call extends the selection. With null ids only the owner window
  // and the version are renewed.
  if (ids) eg_ids_.insert(eg_ids_.end(), ids, ids + count);
  owner_ = owner;
  try {
    // If the version cannot be read, the error is shown and version_ keeps its former value. Both
    // exception forms are caught, as the call is not wrapped in as_com_error here.
    version_ = frvtools::telvo_version();
  } catch (const com::ComError& e) {
    FrvReportError(0, e);
  } catch (com::HRESULT hr) {
    FrvReportError(0, com::ComError(hr));
  }
}

template <class Binding>
bool CTlnDlgData::LoadPerTerminal(bool& loaded, std::map<vs_id_t, std::unique_ptr<Binding>, IdLess>& map, int title,
                                  int line, bool keys) {
  // Each caller passes its own flag, so a set is read once however many pages ask for it.
  if (loaded) return true;
  // Terminal data must be there before any other set. LoadEgInfo itself comes through here, and
  // comparing the address of the flag keeps it from calling itself without end.
  if (&loaded != &eg_loaded_ && !LoadEgInfo()) return false;
  Ferovan::CStopProgress progress;
  ProgressGuard stop(&progress);
  progress.StartProgressDialog(text_of(title), kProgressFlags);
  const std::string format = text_of(line);
  try {
    frvtools::as_com_error([&] {
      TelvoSession session;  // keeps the system open while every terminal is read
      // Label records exist only from version 10 on and are read along with the keys. For the
      // other sets the pointer stays null and the block below is skipped.
      com::ComPtr<telvo::ITelvo10> labels = keys && version_ > 9 ? session.as<telvo::ITelvo10>() : nullptr;
      uint64_t n = 0;
      for (const vs_id_t& egid : eg_ids_) {
        progress.SetLine(1, progress_line(format, ++n));
        auto binding = std::make_unique<Binding>();
        binding->Init(egid, true);  // a failed read has shown its error and leaves the binding empty
        if constexpr (std::is_same_v<Binding, TaInfoBinding>) {
          // A retry after an aborted load can find a binding from the first attempt. Its feature
          // lists must go before the assignment below destroys it.
          if (auto old = map.find(egid); old != map.end()) ReleaseKeyFeatures(*old->second);
        }
        map[egid] = std::move(binding);
        if (labels) {
          // The inner try keeps an error on one terminal's labels from ending the loop; the error
          // is shown and the next terminal is read.
          try {
            vs_egbeistinfo_t* out = nullptr;
            frvtools::check_call(labels->egbeistinfo_get(egid, &out));
            if (out) beist_info_[egid] = *out;
            com::CoTaskMemFree(out);
          } catch (const com::ComError& e) {
            FrvReportError(0, e);
          }
        }
        progress.SetProgress(n, eg_ids_.size());
        // Cancel leaves the loop normally, so the set counts as loaded with the terminals read so
        // far. The rest have no map entry, and lookups must cope with that.
        if (progress.HasUserCancelled()) break;
      }
    });
  } catch (const com::ComError& e) {
    // The system could not be reached: nothing is marked loaded, the next page tries again.
    FrvReportError(0, e);
    return false;
  }
  if (keys) RebuildKeyIds();
  loaded = true;
  return true;
}

bool CTlnDlgData::LoadEgInfo() {
  return LoadPerTerminal(eg_loaded_, eg_info_, IDS_LOAD_TERMINALS, IDS_LOAD_TERMINALS_LINE, false);
}
bool CTlnDlgData::LoadBerInfo() {
  return LoadPerTerminal(ber_loaded_, ber_info_, IDS_LOAD_RIGHTS, IDS_LOAD_RIGHTS_LINE, false);
}
bool CTlnDlgData::LoadTaInfo() { return LoadPerTerminal(ta_loaded_, ta_info_, IDS_LOAD_KEYS, IDS_LOAD_KEYS_LINE, true); }
bool CTlnDlgData::LoadEgEinst() {
  return LoadPerTerminal(einst_loaded_, eg_einst_, IDS_LOAD_SETTINGS, IDS_LOAD_SETTINGS_LINE, false);
}

// Unlike LoadPerTerminal, the first failed read stops everything and leaves the set unloaded.
// Bindings stored by then stay in the map and are replaced on the next attempt.
bool CTlnDlgData::LoadVtelInfo() {
  if (!LoadEgInfo()) return false;
  if (vtel_loaded_) return true;
  try {
    return frvtools::as_com_error([&] {
      TelvoSession session;
      for (const vs_id_t& egid : eg_ids_) {
        auto binding = std::make_unique<VtelInfoBinding>();
        if (!binding->Init(egid, true)) return false;
        vtel_info_[egid] = std::move(binding);
      }
      vtel_loaded_ = true;
      return true;
    });
  } catch (const com::ComError& e) {
    FrvReportError(0, e);
    return false;
  }
}

bool CTlnDlgData::LoadZwRnrInfo() {
  if (!LoadTaInfo()) return false;
  if (zwrnr_loaded_) return true;
  Ferovan::CStopProgress progress;
  ProgressGuard stop(&progress);
  progress.StartProgressDialog(text_of(IDS_LOAD_ZWRNR), kProgressFlags);
  progress.SetLine(1, text_of(IDS_LOAD_ZWRNR_LINE));
  try {
    const bool ok = frvtools::as_com_error([&] {
      TelvoSession session;
      uint64_t n = 0;
      for (const vs_id_t& taid : ta_ids_) {
        for (const auto& [egid, binding] : ta_info_) {
          for (const vs_tainfo2_t& key : *binding->Get(true)) {
            if (!frvtools::same_id(key.taid, taid)) continue;
            const bool numbered = key.typ == VS_TATYP_I || key.typ == VS_TATYP_IX || key.typ == VS_TATYP_EX;
            // Second numbers belong to a call number, which is also the map key, so keys of other
            // types and keys without a number are passed over.
            if (!numbered || key.gtaattr.komrnr.tlnrnr[0] == '\0') continue;
            auto seq = std::make_unique<ZwRnrBinding>();
            // A failed read gives up with zwrnr_loaded_ still false, so the next call reads the
            // numbers again.
            if (!seq->Init(key.gtaattr.komrnr, true)) return false;
            zwrnr_info_[key.gtaattr.komrnr] = std::move(seq);
          }
        }
        progress.SetProgress(++n, ta_ids_.size());
        if (progress.HasUserCancelled()) break;
      }
      return true;
    });
    if (!ok) return false;
  } catch (const com::ComError& e) {
    FrvReportError(0, e);
  }
  zwrnr_loaded_ = true;
  return true;
}

// Must follow each change to ta_info_, since second numbers and GetTaIdList walk ta_ids_. The
// order is that of the terminals in the map, then of the keys within each.
void CTlnDlgData::RebuildKeyIds() {
  ta_ids_.clear();
  for (const auto& [egid, binding] : ta_info_)
    for (const vs_tainfo2_t& key : *binding->Get(true)) ta_ids_.push_back(key.taid);
}

// Returns null for a number whose second numbers were not read; the binding stays owned by the
// map.
ZwRnrBinding* CTlnDlgData::ZwRnrInfo(const vs_tlnrnr_t& number) const {
  auto it = zwrnr_info_.find(number);
  return it == zwrnr_info_.end() ? nullptr : it->second.get();
}

// A terminal without a label record yields one filled with zeros, so the caller cannot tell "none"
// from "empty".
vs_egbeistinfo_t CTlnDlgData::GetBeistInfo(const vs_id_t& egid) const {
  auto it = beist_info_.find(egid);
  if (it != beist_info_.end()) return it->second;
  vs_egbeistinfo_t none;
  std::memset(static_cast<void*>(&none), 0, sizeof none);
  return none;
}

// Gives the edited number, not the one read, and an empty number when the terminal is not loaded.
vs_tlnrnr_t CTlnDlgData::CallNumberOf(const vs_id_t& egid) const {
  if (const EgInfoBinding* b = EgInfo(egid)) return b->Get(true)->rnr;
  return vs_tlnrnr_t{};
}

vs_id_t CTlnDlgData::FindTaIdByRnr(const char* number) const {
  vs_tlnrnr_t wanted{};
  // strncpy fills the rest of the field with zeros and adds no terminator when the number takes up
  // the whole field. Null is treated as an empty string.
  std::strncpy(wanted.tlnrnr, number ? number : "", sizeof wanted.tlnrnr);
  for (const auto& [egid, binding] : ta_info_)
    for (const vs_tainfo2_t& key : *binding->Get(true))
      if (SameNumber(key.gtaattr.komrnr, wanted)) return key.taid;
  return vs_id_t{};
}

// Kind 1 takes each key, kind 2 those that have hardware. Other kinds take assigned keys, leaving
// out type NONE and function keys without features, and kind 4 also demands hardware. An FKT key
// with an empty feature list thus appears for kind 2, if it has hardware, but not for kind 4.
void CTlnDlgData::GetTaIdList(std::list<vs_id_t>& ids, int kind) {
  LoadTaInfo();
  ids.clear();
  for (const vs_id_t& taid : ta_ids_) {
    for (const auto& [egid, binding] : ta_info_) {
      for (const vs_tainfo2_t& key : *binding->Get(true)) {
        if (!frvtools::same_id(key.taid, taid)) continue;
        bool without_hardware = false;
        if (kind == 2 || kind == 4) {
          // When the terminal's own data is not loaded, the question stays open and the key counts
          // as having hardware.
          if (const EgInfoBinding* terminal = EgInfo(key.egid)) {
            const vs_eginfo_t* t = terminal->Get(true);
            without_hardware = FrvIsQzKeyWoHw(t->egtyphw, static_cast<uint16_t>(key.pos), t->adapter);
          }
        }
        bool take;
        if (kind == 1)
          take = true;
        else if (kind == 2)
          take = !without_hardware;
        else
          take = key.typ != VS_TATYP_NONE &&
                 (key.typ != VS_TATYP_FKT || key.ftaattr.infolist.vs_talminfo2list_t_len != 0) &&
                 !(kind == 4 && without_hardware);
        if (take) ids.push_back(taid);
      }
    }
  }
}

// ---- Apply

bool CTlnDlgData::ApplyZwRnr() {
  unsigned int limit = 8;
  try {
    frvtools::as_com_error([&] { FrvGetTelvoSysParam(VS_SYSPARAM_MAX_ZWRNRANZPROTLN_VAL, &limit); });
  } catch (const com::ComError& e) {
    FrvReportError(0, e);
    // Set again because the failed call may have touched the variable.
    limit = 8;
  }
  bool ok = true;
  for (auto& [number, binding] : zwrnr_info_) {
    if (binding->Get(true)->size() > limit) {
      const int answer = ui::message_box(owner_, text_of(IDS_ZWRNR_TOO_MANY), text_of(IDS_ZWRNR_ERROR_CAPTION),
                                         ui::MB_YESNO | ui::MB_ICONWARNING);
      if (answer == ui::IDYES) continue;  // this number's second numbers are left out
      break;                              // no further second numbers are written
    }
    // Apply stands left of && on purpose: with the operands swapped, one failure would keep the
    // remaining bindings from being written.
    ok = binding->Apply() && ok;
  }
  return ok;
}

bool CTlnDlgData::ApplyRightsAndLabels() {
  // Returns before a session is opened when there is nothing to write.
  if (ber_info_.empty() && (version_ <= 9 || beist_info_.empty())) return true;
  try {
    return frvtools::as_com_error([&] {
      bool ok = true;
      TelvoSession session;
      for (auto& [egid, binding] : ber_info_) ok = binding->ApplyToKey() && ok;
      if (version_ > 9 && !beist_info_.empty()) {
        if (auto labels = session.as<telvo::ITelvo10>()) {
          for (auto& [egid, record] : beist_info_) {
            // The map key decides which terminal is written, whatever egid the record holds.
            // Working on a copy leaves the stored record as it is.
            vs_egbeistinfo_t write = record;
            write.egid = egid;
            vs_egbeistinfo_t* out = nullptr;
            frvtools::check_call(labels->egbeistinfo_set(&write, &out));
            com::CoTaskMemFree(out);
          }
        }
      }
      return ok;
    });
  } catch (const com::ComError& e) {
    FrvReportError(0, e);
    return false;
  }
}

// Only terminals whose keys were read before are read again. The old feature lists are released
// before Init fills the binding anew, and the id list is rebuilt afterwards, as the keys may have
// changed.
void CTlnDlgData::ReloadKeys() {
  for (const auto& [egid, terminal] : eg_info_) {
    auto it = ta_info_.find(egid);
    if (it == ta_info_.end()) continue;
    ReleaseKeyFeatures(*it->second);
    it->second->Init(egid, true);
  }
  RebuildKeyIds();
}

bool CTlnDlgData::ApplyPending() {
  bool ok = true;
  for (auto it = pending_zwrnr_.begin(); it != pending_zwrnr_.end();) {
    try {
      frvtools::as_com_error([&] {
        TelvoSession session;
        // Each record is copied because the call takes a pointer to a modifiable one; the stored
        // list must stay intact for a repeat.
        for (vs_zwrnrinfo_t record : it->second) {
          vs_zwrnrinfo_t* out = nullptr;
          frvtools::check_call(session.telvo()->zwrnrinfo_set(&record, &out));
          com::CoTaskMemFree(out);
        }
      });
      // An entry goes only after its whole list was set. erase returns the next position, which
      // keeps the loop valid.
      it = pending_zwrnr_.erase(it);
    } catch (const com::ComError& e) {
      // Kept for the next Apply; what was set before the error is set again then.
      FrvReportError(0, e);
      ok = false;
      ++it;
    }
  }
  return ok;
}

// Failures are collected, not fatal: each later step still runs and the result is true only if all
// succeeded. The rename table is cleared after keys and second numbers are written, whether or not
// that worked, and pending second numbers come last, after any rereading of keys.
bool CTlnDlgData::Apply() {
  bool ok = true;
  for (auto& [egid, binding] : ta_info_) ok = binding->Apply() && ok;
  ok = ApplyZwRnr() && ok;
  NumberRenameTable::Clear();
  ok = ApplyRightsAndLabels() && ok;
  // A terminal's key layout follows its hardware: a written change of hardware type, adapters
  // or attendant record makes the keys be read again.
  bool reload = false;
  for (auto& [egid, binding] : eg_info_) {
    const vs_eginfo_t* read = binding->Get(false);
    const vs_eginfo_t* edited = binding->Get(true);
    // Compared before Apply, since writing may bring the two copies into line and hide the change.
    const bool layout = read->egtyphw != edited->egtyphw || read->adapter != edited->adapter;
    const bool written = binding->Apply();
    // A change that could not be written leaves the layout on the system as it was, so it asks for
    // no rereading.
    reload = reload || (layout && written);
    ok = written && ok;
  }
  for (auto& [egid, binding] : eg_einst_) ok = binding->Apply() && ok;
  for (auto& [egid, binding] : vtel_info_) {
    const bool changed = Ferovan::differs(*binding->Get(false), *binding->Get(true));
    const bool written = binding->Apply();
    reload = reload || (changed && written);
    ok = written && ok;
  }
  // Done once, after both loops had their chance to ask for it, and skipped when no page has
  // loaded the keys.
  if (reload && ta_loaded_) ReloadKeys();
  ok = ApplyPending() && ok;
  return ok;
}

}  // namespace frvsubscriber
