// The policies of the subscriber record bindings. Each read or write opens its own service
// session (frvtools::TelvoSession) and chooses its method by the interface version read at the
// start of the call; every service error ends here, is shown, and makes the policy answer false.
#include "frvsubscriber/policies.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <utility>

#include "ferovan/guards.h"
#include "frvsubscriber/adapters.h"
#include "frvsubscriber/module.h"
#include "frvtools/error.h"
#include "frvtools/report.h"
#include "frvtools/server_choice.h"
#include "frvtools/service_calls.h"
#include "frvtools/service_session.h"
#include "frvtools/sysparams.h"
#include "frvtools/telvo_for.h"
#include "ui/host.h"
#include "ui/resources.h"

namespace frvsubscriber {

namespace com = platform::com;
using com::ComPtr;
using com::HRESULT;
using frvtools::TelvoSession;
using namespace telvo;

// Reads the digits as hexadecimal, so A to F count too, and stops at the first other character,
// such as the terminator. "12" gives 18 and an empty number 0. Unsigned arithmetic drops the
// highest digits once the value outgrows unsigned long.
unsigned long NumberValue(const vs_tlnrnr_t& number) {
  unsigned long value = 0;
  for (char c : number.tlnrnr) {
    int digit;
    if (c >= '0' && c <= '9') digit = c - '0';
    else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    else break;
    value = value * 16 + static_cast<unsigned long>(digit);
  }
  return value;
}

namespace {

// Equal values are told apart by their texts, so that the order is strict: "0123" and "123"
// stay two numbers.
int compare_numbers(const vs_tlnrnr_t& a, const vs_tlnrnr_t& b) {
  // By value "9" (9) comes before "10" (16), which a plain text comparison would turn round.
  const unsigned long va = NumberValue(a), vb = NumberValue(b);
  if (va != vb) return va < vb ? -1 : 1;
  return std::strncmp(a.tlnrnr, b.tlnrnr, sizeof a.tlnrnr);
}

}  // namespace

// Puts the entries of one main number together, ordered within it by second number and last by
// rufart. ZwRnrInfoVectorInit sorts with it.
bool ZwRnrLess(const vs_zwrnrinfo_t& a, const vs_zwrnrinfo_t& b) {
  if (int c = compare_numbers(a.ernr, b.ernr)) return c < 0;
  if (int c = compare_numbers(a.zwrnr, b.zwrnr)) return c < 0;
  return a.rufart < b.rufart;
}

namespace {

template <class T>
void zero(T& value) {
  std::memset(static_cast<void*>(&value), 0, sizeof value);
}

// ---- terminal record

vs_eginfo_t reduce(const vs_eginfo2_t& r) {
  // What the older record has no place for is lost here, so widen cannot give it back. eginfoip is
  // carried over for reading, although widen leaves it zero.
  vs_eginfo_t e;
  zero(e);
  e.egid = r.egid;
  e.bgid = r.bgid;
  e.annr = r.annr;
  e.rnr = r.rnr;
  e.egtyp = r.egtyp;
  e.egtyphw = r.egtyphw;
  e.faid = r.faid;
  e.username = r.username;
  e.protokoll = r.protokoll;
  e.eid = r.eid;
  e.clip = r.clip;
  e.status = r.status;
  e.eginfoip = r.eginfoip;
  e.eginfodect.ppnr = r.eginfodect2.ppnr;
  e.eginfodect.ipui = r.eginfodect2.ipui;
  e.eginfodect.ac = r.eginfodect2.ac;
  e.adapter = r.adapter;
  e.rea = r.rea;
  return e;
}

// The extended record written from version 3: the IP part, port, handset state and VoIP part
// zero, and the flags that tell the server which parts are valid.
vs_eginfo2_t widen(const vs_eginfo_t& e) {
  vs_eginfo2_t r;
  zero(r);
  r.egid = e.egid;
  r.bgid = e.bgid;
  r.annr = e.annr;
  r.rnr = e.rnr;
  r.egtyp = e.egtyp;
  r.egtyphw = e.egtyphw;
  r.faid = e.faid;
  r.username = e.username;
  r.protokoll = e.protokoll;
  r.eid = e.eid;
  r.clip = e.clip;
  r.status = e.status;
  r.eginfodect2.ppnr = e.eginfodect.ppnr;
  r.eginfodect2.ipui = e.eginfodect.ipui;
  r.eginfodect2.ac = e.eginfodect.ac;
  r.eginfodect2.flags = 7;
  r.adapter = e.adapter;
  r.rea = e.rea;
  r.flags = 0x13D8;
  return r;
}

}  // namespace

bool EgInfoInit::operator()(const vs_id_t& egid, vs_eginfo_t& read) const {
  return frvtools::reported(trace_channel(), 0, [&] {
    const unsigned version = frvtools::telvo_version();
    TelvoSession session;
    // Below version 3 the server delivers vs_eginfo_t itself; from 3 on the extended record is
    // fetched and cut down by reduce, so callers see one layout.
    if (version < 3) {
      vs_eginfo_t* out = nullptr;
      read = frvtools::take_block(session.telvo()->eginfo_get(egid, &out), out);
    } else {
      vs_eginfo2_t* out = nullptr;
      read = reduce(frvtools::take_block(frvtools::need_interface<ITelvo3>(session)->eginfo2_get(egid, &out), out));
    }
    return true;
  });
}

bool EgInfoApply::operator()(const vs_eginfo_t& read, const vs_eginfo_t& edited) const {
  // Only a changed record is sent. The comparison is made before widen, so it covers just the
  // fields that vs_eginfo_t has.
  return Ferovan::write_if_changed(read, edited, [&] {
    return frvtools::reported(trace_channel(), 0, [&] {
      const unsigned version = frvtools::telvo_version();
      TelvoSession session;
      if (version < 3) {
        vs_eginfo_t record = edited;
        vs_eginfo_t* out = nullptr;
        frvtools::take_block(session.telvo()->eginfo_set(&record, &out), out);
      } else {
        vs_eginfo2_t record = widen(edited);
        vs_eginfo2_t* out = nullptr;
        frvtools::take_block(frvtools::need_interface<ITelvo3>(session)->eginfo2_set(&record, &out), out);
      }
      return true;
    });
  });
}

// ---- terminal settings

namespace {

// The settings fields from egid to progsp, which every layout begins with.
constexpr size_t kSettingsHead = sizeof(vs_egeinst_t);
// copy_head relies on this: copying kSettingsHead bytes between two layouts hits the same fields
// only while the first field after the head starts exactly there in each of them. A field inserted
// into the head of just one layout moves that offset and stops the build.
static_assert(offsetof(vs_egeinst4_t, trmext) == kSettingsHead && offsetof(vs_egeinst3_t, trmext) == kSettingsHead &&
              offsetof(vs_egeinst2_t, flags) == kSettingsHead);

template <class Target, class Source>
void copy_head(Target& target, const Source& source) {
  std::memcpy(static_cast<void*>(&target), &source, kSettingsHead);
}

}  // namespace

bool EgEinstInit::operator()(const vs_id_t& egid, vs_egeinst5_t& read) const {
  return frvtools::reported(trace_channel(), 0, [&] {
    const unsigned version = frvtools::telvo_version();
    TelvoSession session;
    vs_egeinst4_t four;
    // Every layout before the fifth is gathered here and converted once at the end. Whatever an
    // older layout lacks stays zero: version 5 delivers the head and flags, so trmext and trmint
    // are 0.
    zero(four);
    if (version >= 9) {
      auto server = session.as<ITelvo9>();
      if (!server) return true;  // skipped: the record stays zero
      vs_egeinst5_t* out = nullptr;
      read = frvtools::take_block(server->egeinst5_get(egid, &out), out);
      return true;
    }
    if (version == 8) {
      auto server = session.as<ITelvo8>();
      if (!server) return true;
      vs_egeinst4_t* out = nullptr;
      four = frvtools::take_block(server->egeinst4_get(egid, &out), out);
    } else if (version >= 6) {
      auto server = session.as<ITelvo6>();
      if (!server) return true;
      vs_egeinst3_t* out = nullptr;
      const auto r = frvtools::take_block(server->egeinst3_get(egid, &out), out);
      copy_head(four, r);
      four.trmext = r.trmext;
      four.trmint = r.trmint;
      four.flags = r.flags;
    } else if (version >= 4) {
      auto server = session.as<ITelvo4>();
      if (!server) return true;
      vs_egeinst2_t* out = nullptr;
      const auto r = frvtools::take_block(server->egeinst2_get(egid, &out), out);
      copy_head(four, r);
      four.flags = r.flags;
    } else {
      vs_egeinst_t* out = nullptr;
      const auto r = frvtools::take_block(session.telvo()->egeinst_get(egid, &out), out);
      copy_head(four, r);
    }
    EgEinst4ToEgEinst5(read, four);
    return true;
  });
}

bool EgEinstApply::operator()(const vs_egeinst5_t& read, const vs_egeinst5_t& edited) const {
  return Ferovan::write_if_changed(read, edited, [&] {
    return frvtools::reported(trace_channel(), 0, [&] {
      const unsigned version = frvtools::telvo_version();
      TelvoSession session;
      // Mirrors EgEinstInit: from version 9 on the record goes out as it is; below that it is
      // narrowed to the fourth layout and then to the one the version takes. Version 7 thus writes
      // the head, trmext, trmint and flags.
      if (version >= 9) {
        auto server = session.as<ITelvo9>();
        if (!server) return true;  // skipped without a message
        vs_egeinst5_t record = edited;
        vs_egeinst5_t* out = nullptr;
        frvtools::take_block(server->egeinst5_set(&record, &out), out);
        return true;
      }
      vs_egeinst4_t four;
      zero(four);
      EgEinst5ToEgEinst4(four, edited);
      if (version == 8) {
        auto server = session.as<ITelvo8>();
        if (!server) return true;
        vs_egeinst4_t* out = nullptr;
        frvtools::take_block(server->egeinst4_set(&four, &out), out);
      } else if (version >= 6) {
        auto server = session.as<ITelvo6>();
        if (!server) return true;
        vs_egeinst3_t record;
        zero(record);
        copy_head(record, four);
        record.trmext = four.trmext;
        record.trmint = four.trmint;
        record.flags = four.flags;
        vs_egeinst3_t* out = nullptr;
        frvtools::take_block(server->egeinst3_set(&record, &out), out);
      } else if (version >= 4) {
        auto server = session.as<ITelvo4>();
        if (!server) return true;
        vs_egeinst2_t record;
        zero(record);
        copy_head(record, four);
        record.flags = four.flags;
        vs_egeinst2_t* out = nullptr;
        frvtools::take_block(server->egeinst2_set(&record, &out), out);
      } else {
        // Needs no zeroing: this type is exactly kSettingsHead bytes long, so copy_head fills all
        // of it.
        vs_egeinst_t record;
        copy_head(record, four);
        vs_egeinst_t* out = nullptr;
        frvtools::take_block(session.telvo()->egeinst_set(&record, &out), out);
      }
      return true;
    });
  });
}

// ---- attendant terminal

bool VtelInfoInit::operator()(const vs_id_t& egid, vs_vtelinfo_t& read) const {
  return frvtools::reported(trace_channel(), 0, [&] {
    // Every interface version uses this one layout and call, so there is no version to read and
    // nothing to convert.
    TelvoSession session;
    vs_vtelinfo_t* out = nullptr;
    read = frvtools::take_block(session.telvo()->vtelinfo_get(egid, &out), out);
    return true;
  });
}

bool VtelInfoApply::operator()(const vs_vtelinfo_t& read, const vs_vtelinfo_t& edited) const {
  return Ferovan::write_if_changed(read, edited, [&] {
    return frvtools::reported(trace_channel(), 0, [&] {
      TelvoSession session;
      vs_vtelinfo_t record = edited;
      vs_vtelinfo_t* out = nullptr;
      frvtools::take_block(session.telvo()->vtelinfo_set(&record, &out), out);
      return true;
    });
  });
}

// ---- access rights

bool BerInfoListInit::operator()(const vs_id_t& egid, BerList& read) const {
  return frvtools::reported(trace_channel(), 0, [&] {
    const unsigned version = frvtools::telvo_version();
    TelvoSession session;
    if (version < 4) {
      vs_berinfolist_t* out = nullptr;
      OwnedList<vs_berinfolist_t> list(session.telvo()->berinfolist_get(egid, &out), out);
      for (u_int i = 0; i < out->vs_berinfolist_t_len; ++i) {
        const vs_berinfo_t& old = out->vs_berinfolist_t_val[i];
        vs_berinfo2_t entry;
        zero(entry);
        // The older flag turns into a state: exactly 1 is enabled, every other value disabled.
        // Fields that the old entry lacks stay zero from the call above.
        entry.state = old.enabled == 1 ? VS_BERSTATE_ENABLED : VS_BERSTATE_DISABLED;
        entry.ber = old.ber;
        entry.rnrparam1 = old.rnrparam1;
        entry.uparam = old.uparam;
        read.push_back(entry);
      }
    } else {
      vs_berinfo2list_t* out = nullptr;
      OwnedList<vs_berinfo2list_t> list(frvtools::need_interface<ITelvo4>(session)->berinfo2list_get(egid, &out), out);
      read.insert(read.end(), out->vs_berinfo2list_t_val, out->vs_berinfo2list_t_val + out->vs_berinfo2list_t_len);
    }
    return true;
  });
}

bool BerInfoListApply::operator()(const BerList& read, const BerList& edited, const vs_id_t* egid) const {
  // The pages change entries in place only; lists of different lengths cannot be compared.
  if (read.size() != edited.size()) return false;
  std::vector<vs_berinfo2_t> changed;
  // The lists are walked in step, so entries are compared by position; the length check above
  // keeps r within read.
  auto r = read.begin();
  for (const vs_berinfo2_t& e : edited) {
    if (Ferovan::differs(*r, e)) changed.push_back(e);
    ++r;
  }
  // No change counts as success even without a terminal id; only real changes need one.
  if (changed.empty()) return true;
  if (!egid) return false;  // the binding's Apply has no terminal id to write for
  return frvtools::reported(trace_channel(), 0, [&] {
    const unsigned version = frvtools::telvo_version();
    TelvoSession session;
    vs_bool_t* out = nullptr;
    if (version < 4) {
      std::vector<vs_berinfo_t> old(changed.size());
      for (size_t i = 0; i < changed.size(); ++i) {
        zero(old[i]);
        old[i].enabled = changed[i].state == VS_BERSTATE_ENABLED ? vs_bool_true : vs_bool_false;
        old[i].ber = changed[i].ber;
        old[i].rnrparam1 = changed[i].rnrparam1;
        old[i].uparam = changed[i].uparam;
      }
      // The argument points into the local vector, which outlives the call. Only changed entries
      // go out: with two of ten rights edited, the list sent has length 2.
      vs_berinfolist_set_arg_t arg{*egid, {static_cast<u_int>(old.size()), old.data()}};
      frvtools::take_block(session.telvo()->berinfolist_set(&arg, &out), out);
    } else {
      vs_berinfo2list_set_arg_t arg{*egid, {static_cast<u_int>(changed.size()), changed.data()}};
      frvtools::take_block(frvtools::need_interface<ITelvo4>(session)->berinfo2list_set(&arg, &out), out);
    }
    return true;
  });
}

// ---- keys

namespace {

u_int feature_count(const vs_tainfo2_t& key) { return key.ftaattr.infolist.vs_talminfo2list_t_len; }
vs_talminfo2_t* features(const vs_tainfo2_t& key) { return key.ftaattr.infolist.vs_talminfo2list_t_val; }

// CoTaskMemFree accepts null, so keys without features need no check. No two keys in the list may
// share a block, or it would be freed twice.
void free_features(const KeyList& keys) {
  for (const vs_tainfo2_t& k : keys) com::CoTaskMemFree(features(k));
}

// The key list could not be written as it stands: the user is told, nothing was written.
void report_unknown_key() {
  platform::ui::message_box(0, platform::ui::load_string({&module_resources()}, IDS_KEYS_NOT_WRITTEN),
                            platform::ui::load_string({&module_resources()}, IDS_ERROR),
                            platform::ui::MB_OK | platform::ui::MB_ICONERROR | platform::ui::MB_TASKMODAL);
}

}  // namespace

bool TaInfo2ListInit::operator()(const vs_id_t& egid, KeyList& read) const {
  KeyList keys;  // owns the feature blocks until the read is complete
  const bool ok = frvtools::reported(trace_channel(), 0, [&] {
    const unsigned version = frvtools::telvo_version();
    TelvoSession session;
    vs_taidlist_t* ids = nullptr;
    OwnedList<vs_taidlist_t> list(session.telvo()->taidlist_get(egid, &ids), ids);
    ComPtr<ITelvo3> three = version >= 3 ? frvtools::need_interface<ITelvo3>(session) : ComPtr<ITelvo3>();
    for (u_int i = 0; i < ids->vs_taidlist_t_len; ++i) {
      vs_id_t taid = ids->vs_taidlist_t_val[i];
      if (version < 3) {
        vs_tainfo_t* out = nullptr;
        HRESULT hr = session.telvo()->tainfo_get(&taid, &out);
        const vs_tainfo_t old = frvtools::take_block(hr, out);
        // The converted key owns a feature block of its own; the old one is freed at the end of
        // each pass, also if the conversion fails.
        const frvtools::TaskBlock<vs_talminfo_t> old_features(old.ftaattr.infolist.vs_talminfolist_t_val);
        vs_tainfo2_t key;
        if (!TaInfoToTaInfo2(key, old)) throw com::ComError(com::E_OUTOFMEMORY);
        keys.push_back(key);
      } else {
        vs_tainfo2_t* out = nullptr;
        const vs_tainfo2_t key = frvtools::take_block(three->tainfo2_get(&taid, &out), out);
        // The feature block moves into the list; only the record block is freed here.
        if (feature_count(key) != 0 && !features(key)) throw com::ComError(com::E_POINTER);
        keys.push_back(key);
      }
    }
    return true;
  });
  if (!ok) {
    // A failed read hands over nothing: if the third of five keys fails, the blocks of the first
    // two are freed here and read stays as it was.
    free_features(keys);
    return false;
  }
  // Splicing moves the nodes without copying, so the feature blocks pass to read and keys ends up
  // empty.
  read.splice(read.end(), keys);
  return true;
}

// Sorts the changed keys into writes and removals, sends both, and only then frees feature blocks.
// The pointers in writes refer into edited, which must not change meanwhile.
bool TaInfo2ListApply::operator()(const KeyList& read, const KeyList& edited, const vs_id_t*) const {
  std::vector<const vs_tainfo2_t*> writes;
  std::vector<vs_id_t> removals;
  for (const vs_tainfo2_t& e : edited) {
    // Keys are matched by id, so the two lists may be ordered differently. An id that read lacks
    // ends the call before anything is sent.
    auto r = std::find_if(read.begin(), read.end(), [&](const vs_tainfo2_t& k) { return frvtools::same_id(k.taid, e.taid); });
    if (r == read.end()) {
      report_unknown_key();
      return false;
    }
    if (!Ferovan::differs(*r, e)) continue;
    // A changed function key that has no features left is unset on the server rather than written
    // with an empty list.
    if (e.typ == VS_TATYP_FKT && feature_count(e) == 0)
      removals.push_back(e.taid);
    else
      writes.push_back(&e);
  }
  if (writes.empty() && removals.empty()) return true;
  const bool ok = frvtools::reported(trace_channel(), 0, [&] {
    const unsigned version = frvtools::telvo_version();
    // Writes go out before removals, each group in its own session. An error leaves the loop at
    // once, and keys already sent are not taken back.
    if (!writes.empty()) {
      TelvoSession session;
      ComPtr<ITelvo3> three = version >= 3 ? frvtools::need_interface<ITelvo3>(session) : ComPtr<ITelvo3>();
      for (const vs_tainfo2_t* key : writes) {
        vs_bool_t* out = nullptr;
        if (version < 3) {
          vs_tainfo_t old;
          if (!TaInfo2ToTaInfo(old, *key)) throw com::ComError(com::E_OUTOFMEMORY);
          const frvtools::TaskBlock<vs_talminfo_t> old_features(old.ftaattr.infolist.vs_talminfolist_t_val);
          frvtools::take_block(session.telvo()->tainfo_set(&old, &out), out);
        } else {
          // The copy shares its feature block with the key, which keeps owning it, so nothing may
          // free the block through record.
          vs_tainfo2_t record = *key;
          frvtools::take_block(three->tainfo2_set(&record, &out), out);
        }
      }
    }
    if (!removals.empty()) {
      TelvoSession session;
      for (vs_id_t taid : removals) {
        vs_bool_t* out = nullptr;
        frvtools::take_block(session.telvo()->tainfo_unset(&taid, &out), out);
      }
    }
    return true;
  });
  // After a failure read stays in use, so its blocks must remain.
  if (!ok) return false;
  // The read copy is about to become the edited one: feature blocks only it holds go now.
  std::set<const void*> kept;
  for (const vs_tainfo2_t& e : edited) kept.insert(features(e));
  std::set<const void*> freed;
  // If read holds blocks A and B and edited holds A and C, only B is freed. The freed set guards
  // against two keys of read naming the same block.
  for (const vs_tainfo2_t& r : read) {
    void* block = features(r);
    if (block && !kept.count(block) && freed.insert(block).second) com::CoTaskMemFree(block);
  }
  return true;
}

void ReleaseKeyFeatures(TaInfoBinding& binding) {
  // Both copies can hold the same block, so the addresses are collected in a set and each is freed
  // once. Clear follows directly, because the keys would otherwise still point at freed memory.
  std::set<void*> blocks;
  for (bool edited : {true, false})
    for (const vs_tainfo2_t& k : *binding.Get(edited))
      if (features(k)) blocks.insert(features(k));
  for (void* block : blocks) com::CoTaskMemFree(block);
  binding.Clear();
}

// ---- second numbers

bool ZwRnrInfoVectorInit::operator()(const vs_tlnrnr_t& number, ZwRnrVector& read) const {
  return frvtools::reported(trace_channel(), 0, [&] {
    TelvoSession session;
    unsigned int limit = 0;
    FrvGetTelvoSysParam(VS_SYSPARAM_MAX_ZWRNRANZPROTLN_VAL, &limit);
    // The server is asked for at most 20 entries, fewer if the system parameter is lower: a limit
    // of 50 gives 20, and 8 gives 8.
    vs_zwrnrinfolist_get_arg_t arg{number, std::min(limit, 20u)};
    vs_zwrnrinfolist_t* out = nullptr;
    OwnedList<vs_zwrnrinfolist_t> list(session.telvo()->zwrnrinfolist_get(arg, &out), out);
    read.insert(read.end(), out->vs_zwrnrinfolist_t_val, out->vs_zwrnrinfolist_t_val + out->vs_zwrnrinfolist_t_len);
    // Entries equal in both numbers and rufart keep the order in which they arrived, because the
    // sort is stable.
    std::stable_sort(read.begin(), read.end(), ZwRnrLess);
    return true;
  });
}

bool ZwRnrInfoVectorApply::operator()(const ZwRnrVector& read, const ZwRnrVector& edited, const vs_tlnrnr_t*) const {
  auto same_numbers = [](const vs_zwrnrinfo_t& a, const vs_zwrnrinfo_t& b) {
    return SameNumber(a.ernr, b.ernr) && SameNumber(a.zwrnr, b.zwrnr);
  };
  // The two passes use unequal tests: an entry is removed only if its pair of numbers is gone, but
  // sent again if the pair or the rufart is new. Changing just the rufart therefore gives one
  // added entry and no removal.
  std::vector<vs_zwrnrinfo_t> removed, added;
  for (const auto& r : read)
    if (std::none_of(edited.begin(), edited.end(), [&](const auto& e) { return same_numbers(r, e); })) removed.push_back(r);
  for (const auto& e : edited) {
    if (e.zwrnr.tlnrnr[0] == '\0') continue;
    if (std::none_of(read.begin(), read.end(), [&](const auto& r) { return same_numbers(r, e) && r.rufart == e.rufart; }))
      added.push_back(e);
  }
  return frvtools::reported(trace_channel(), 0, [&] {
    // Removals come first, so a second number moved to another main number is taken from the old
    // one before it is set under the new one. With both lists empty no session is opened and the
    // answer is true.
    if (!removed.empty()) {
      TelvoSession session;
      for (auto entry : removed) {
        vs_bool_t* out = nullptr;
        frvtools::take_block(session.telvo()->zwrnrinfo_unset(&entry, &out), out);
      }
    }
    if (!added.empty()) {
      TelvoSession session;
      for (auto entry : added) {
        vs_zwrnrinfo_t* out = nullptr;
        try {
          frvtools::take_block(session.telvo()->zwrnrinfo_set(&entry, &out), out);
        } catch (const FrvComError& e) {
          // The service's text alone names neither the number nor the field.
          std::string text = platform::ui::load_string({&module_resources()}, IDS_SECOND_NUMBER_REFUSED);
          const std::string service = e.Description().empty() ? e.ErrorMessage() : e.Description();
          const auto number = [](const vs_tlnrnr_t& n) { return std::string(n.tlnrnr, strnlen(n.tlnrnr, sizeof n.tlnrnr)); };
          const std::string inserts[] = {number(entry.zwrnr), number(entry.ernr), service};
          // %1 becomes the second number, %2 the main number and %3 the service text; each mark is
          // replaced once, and a missing one is skipped. The service text goes in last, so a %1
          // inside it stays as it is.
          for (int i = 0; i < 3; ++i) {
            const std::string mark = "%" + std::to_string(i + 1);
            if (auto at = text.find(mark); at != std::string::npos) text.replace(at, mark.size(), inserts[i]);
          }
          FrvError(e.error(), text.c_str());
          // Passing the exception on ends the loop, so entries after the refused one are not sent,
          // and the policy answers false.
          throw;
        }
      }
    }
    return true;
  });
}

}  // namespace frvsubscriber
