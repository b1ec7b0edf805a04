// The text form of keys (TaData) in the subscriber data: built from the edited key records and
// turned back into them. A key's feature array is a task-memory block that the read and the
// edited copy may share; a block is replaced only in the edited copy and freed here only when
// the read copy does not hold it.
#include <cstring>

#include "frvsubscriber/dlg_data.h"
#include "frvsubscriber/key_checks.h"
#include "frvsubscriber/key_sheet.h"
#include "frvtools/enumtexts.h"
#include "frvtools/report.h"
#include "frvtools/service_calls.h"
#include "platform/com/runtime.h"

namespace frvsubscriber {

namespace com = platform::com;

namespace {

// The record fields need not end in a zero when they are full, so the length is bounded by the
// array size.
template <size_t N>
std::string field(const char (&f)[N]) {
  return std::string(f, strnlen(f, N));
}
// Counterpart of field: the rest is zeroed, longer text is cut at N, and text of exactly N
// characters is stored without a terminator.
template <size_t N>
void put(char (&f)[N], const std::string& text) {
  std::memset(f, 0, N);
  std::memcpy(f, text.data(), std::min(text.size(), N));
}

// The display text of an enumeration value through its generated text function.
template <class E>
std::string text_of(char* (*fn)(char*, size_t, E), E value) {
  char out[201] = {};
  fn(out, sizeof out, value);
  return out;
}

// For these keys the outgoing number and the busy flag live in the first feature record instead of
// the key's own attributes.
bool destination_in_feature(const vs_tainfo2_t& key, uint32_t version) {
  return key.typ == VS_TATYP_DS && version >= 15;
}

}  // namespace

// Searches the edited lists of all loaded terminals. When the key is found, read receives its
// counterpart in the list as read, or null if there is none; when it is not found, read stays
// untouched, so callers set it to null beforehand. The result points into the binding's own list.
// SetTaData and DeleteKey therefore take just the terminal id from it and change a copy of the
// list.
vs_tainfo2_t* CTlnDlgData::EditedKey(const vs_id_t& taid, const vs_tainfo2_t** read) const {
  for (const auto& [egid, binding] : ta_info_) {
    for (const vs_tainfo2_t& key : *binding->Get(true)) {
      if (!frvtools::same_id(key.taid, taid)) continue;
      if (read) {
        *read = nullptr;
        for (const vs_tainfo2_t& r : *binding->Get(false))
          if (frvtools::same_id(r.taid, taid)) *read = &r;
      }
      return const_cast<vs_tainfo2_t*>(&key);
    }
  }
  return nullptr;
}

const vs_eginfo_t* CTlnDlgData::Terminal(const vs_id_t& egid) const {
  const EgInfoBinding* b = EgInfo(egid);
  return b ? b->Get(true) : nullptr;
}

bool CTlnDlgData::GetTaData(const vs_id_t& taid, TaData& out) const {
  const vs_tainfo2_t* key = EditedKey(taid);
  if (!key) return false;
  out = TaData{};
  out.egid = key->egid;
  if (const vs_eginfo_t* t = Terminal(key->egid)) {
    out.terminal = field(t->rnr.tlnrnr);
    out.hardware = text_of(FrvGetStringFromEgtyphw, t->egtyphw);
    // A position that cannot be converted is reported, and the remaining fields are still filled.
    try {
      FrvGetZltTaPosFromVsTaPos(out.display, static_cast<uint16_t>(key->pos), t->egtyphw, t->adapter);
    } catch (const com::ComError& e) {
      FrvReportError(0, e);
    }
  }
  out.label = field(key->talabel.talabel);
  out.pos = key->pos;
  out.type = text_of(FrvGetStringFromTatyp, key->typ);
  const vs_gesprtaattr_t& g = key->gtaattr;
  // A zero value means not set and leaves the text empty, as for the other enumerations below.
  if (g.vorzug) out.preference = text_of(FrvGetStringFromVorzug, g.vorzug);
  out.incoming = field(g.komrnr.tlnrnr);
  out.outgoing = field(g.gehrnr.tlnrnr);
  out.clip = field(g.clip.tlnrnr);
  if (g.rufameg) out.ringer = text_of(FrvGetStringFromRufameg, g.rufameg);
  if (g.rufbeiproz) out.procedure = text_of(FrvGetStringFromRufbeiproz, g.rufbeiproz);
  if (g.mehrfach) out.multiple = text_of(FrvGetStringFromMehrfach, g.mehrfach);
  const vs_talminfo2list_t& list = key->ftaattr.infolist;
  // The records are copied, so the text form stays usable after the key's block has been replaced
  // or freed.
  out.features.assign(list.vs_talminfo2list_t_val, list.vs_talminfo2list_t_val + list.vs_talminfo2list_t_len);
  out.link = key->ftaattr.verknart == VS_TALMVERKNART_VERKETTEN;
  // Replaces the outgoing number taken from the attributes above.
  if (destination_in_feature(*key, version_) && !out.features.empty()) {
    out.outgoing = field(out.features.front().zielrnr.zielrnr);
    out.busy = out.features.front().lmvollst != 0;
  }
  return true;
}

// Changes one key in a copy of its terminal's list and hands the whole list back through Set. The
// copy is shallow: each feature pointer still leads to the same block as before, which is why
// blocks are compared with the read copy before one is freed. An unknown key id changes nothing.
void CTlnDlgData::SetTaData(const vs_id_t& taid, const TaData& data) {
  const vs_tainfo2_t* read = nullptr;
  vs_tainfo2_t* key = EditedKey(taid, &read);
  if (!key) return;
  auto binding = ta_info_.find(key->egid);
  KeyList list = *binding->second->Get(true);
  for (vs_tainfo2_t& k : list) {
    if (!frvtools::same_id(k.taid, taid)) continue;
    // The type comes first because the branches below test k.typ. A text that converts to 0 keeps
    // the old value, here and for the enumerations that follow.
    if (const vs_tatyp_t t = FrvGetTatypFromString(data.type.c_str())) k.typ = t;
    put(k.talabel.talabel, data.label);
    vs_gesprtaattr_t& g = k.gtaattr;
    if (const auto v = FrvGetVorzugFromString(data.preference.c_str())) g.vorzug = v;
    put(g.komrnr.tlnrnr, data.incoming);
    put(g.clip.tlnrnr, data.clip);
    if (const auto v = FrvGetRufamegFromString(data.ringer.c_str())) g.rufameg = v;
    if (const auto v = FrvGetRufbeiprozFromString(data.procedure.c_str())) g.rufbeiproz = v;
    if (const auto v = FrvGetMehrfachFromString(data.multiple.c_str())) g.mehrfach = v;
    std::vector<vs_talminfo2_t> features;
    if (k.typ == VS_TATYP_FKT) {
      features = data.features;
      // A function key has no outgoing number of its own, so one left from an earlier type is
      // cleared.
      std::memset(g.gehrnr.tlnrnr, 0, sizeof g.gehrnr.tlnrnr);
      k.ftaattr.verknart = data.link ? VS_TALMVERKNART_VERKETTEN : VS_TALMVERKNART_STAPELN;
    } else if (destination_in_feature(k, version_)) {
      vs_talminfo2_t dest{};
      // Starting from the first record keeps its other fields; just the destination and the busy
      // flag are overwritten.
      if (!data.features.empty()) dest = data.features.front();
      put(dest.zielrnr.zielrnr, data.outgoing);
      dest.lmvollst = data.busy ? vs_bool_true : vs_bool_false;
      features.push_back(dest);
      std::memset(g.gehrnr.tlnrnr, 0, sizeof g.gehrnr.tlnrnr);
    } else {
      put(g.gehrnr.tlnrnr, data.outgoing);
    }
    // The feature block: a new one for the edited copy; the old one goes unless the read copy
    // holds it.
    vs_talminfo2list_t& fl = k.ftaattr.infolist;
    const void* read_block = read ? read->ftaattr.infolist.vs_talminfo2list_t_val : nullptr;
    // Equal length and bytes keep the present block, so an unchanged key goes on sharing it with
    // the read copy.
    const bool same = fl.vs_talminfo2list_t_len == features.size() &&
                      (features.empty() || std::memcmp(fl.vs_talminfo2list_t_val, features.data(),
                                                       features.size() * sizeof(vs_talminfo2_t)) == 0);
    if (!same) {
      // A block allocated by an earlier edit belongs to the edited copy alone and is freed here;
      // one the read copy also points to is just dropped.
      if (fl.vs_talminfo2list_t_val && fl.vs_talminfo2list_t_val != read_block) com::CoTaskMemFree(fl.vs_talminfo2list_t_val);
      fl.vs_talminfo2list_t_val = nullptr;
      fl.vs_talminfo2list_t_len = 0;
      if (!features.empty()) {
        auto* block = static_cast<vs_talminfo2_t*>(com::CoTaskMemAlloc(sizeof(vs_talminfo2_t) * features.size()));
        std::memcpy(static_cast<void*>(block), features.data(), sizeof(vs_talminfo2_t) * features.size());
        fl.vs_talminfo2list_t_val = block;
        fl.vs_talminfo2list_t_len = static_cast<u_int>(features.size());
      }
    }
  }
  binding->second->Set(list);
}

// Deleting a key keeps its record and position in the list and resets it to an empty function key.
void CTlnDlgData::DeleteKey(const vs_id_t& taid) {
  const vs_tainfo2_t* read = nullptr;
  vs_tainfo2_t* key = EditedKey(taid, &read);
  if (!key) return;
  auto binding = ta_info_.find(key->egid);
  KeyList list = *binding->second->Get(true);
  for (vs_tainfo2_t& k : list) {
    if (!frvtools::same_id(k.taid, taid)) continue;
    vs_talminfo2list_t& fl = k.ftaattr.infolist;
    // ResetKeyToFunctionKey frees a block whose length is not 0, so a shared one has to be
    // detached before the call.
    if (read && fl.vs_talminfo2list_t_val == read->ftaattr.infolist.vs_talminfo2list_t_val) {
      fl.vs_talminfo2list_t_val = nullptr;  // the read copy keeps its block
      fl.vs_talminfo2list_t_len = 0;
    }
    ResetKeyToFunctionKey(k);
  }
  binding->second->Set(list);
}

}  // namespace frvsubscriber
