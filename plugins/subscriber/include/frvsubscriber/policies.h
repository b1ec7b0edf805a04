// The record bindings of the subscriber dialog: the policies that read and write each kind of
// subscriber record through the service interface version of the current system, and the
// binding types built from them on the kit's templates (ferovan/bindings.h).
//
// Every policy call opens a service session of its own (nested in any session the caller holds),
// reads the interface version at the start, and catches every service error: the error is shown
// (FrvReportError, no owner) and the policy answers false, so the binding keeps both copies and a
// later Apply tries again.
//
//   binding         version: read / write
//   terminal        1-2 eginfo_get / eginfo_set;   3+ eginfo2_get / eginfo2_set (ITelvo3)
//   settings        1-3 egeinst_get; 4-5 egeinst2_get (ITelvo4); 6-7 egeinst3_get (ITelvo6);
//                   8 egeinst4_get (ITelvo8); 9+ egeinst5_get (ITelvo9); _set alike. A server
//                   without the version's interface is skipped without a message.
//   attendant       vtelinfo_get / vtelinfo_set
//   access rights   1-3 berinfolist_get / _set;   4+ berinfo2list_get / _set (ITelvo4)
//   keys            taidlist_get, then 1-2 tainfo_get / tainfo_set; 3+ tainfo2_get / tainfo2_set
//                   (ITelvo3); emptied function keys tainfo_unset
//   second numbers  sysparam_get 64, zwrnrinfolist_get; zwrnrinfo_unset / zwrnrinfo_set
#pragma once

#include <telvoidl/telvo.h>

#include <cstring>
#include <list>
#include <vector>

#include "ferovan/bindings.h"
#include "ferovan/guards.h"
#include "frvtools/service_calls.h"

namespace frvsubscriber {

// A counted list the server answered, held with its element block; the call's failure is
// thrown, and a success without a list as E_POINTER. `out` is read after the call has run.
template <class List>
struct OwnedList : Ferovan::CAutoCoTaskMemFreeVarArray<List> {
  OwnedList(platform::com::HRESULT hr, List*& out) : Ferovan::CAutoCoTaskMemFreeVarArray<List>(out) {
    frvtools::check_call(hr);
    if (!out) throw platform::com::ComError(platform::com::E_POINTER);
  }
};

// Terminal ids ordered by their four bytes in memory order, compared as unsigned bytes.
struct IdLess {
  bool operator()(const vs_id_t& a, const vs_id_t& b) const { return std::memcmp(a.id, b.id, sizeof a.id) < 0; }
};

// A call number's value read as hexadecimal from its first four characters (reading stops at the
// first character that is no hexadecimal digit; none gives 0).
unsigned long NumberValue(const vs_tlnrnr_t& number);
// Call numbers ordered by that value; equal values with different texts are neither before nor
// after each other.
struct NumberLess {
  bool operator()(const vs_tlnrnr_t& a, const vs_tlnrnr_t& b) const { return NumberValue(a) < NumberValue(b); }
};
inline bool SameNumber(const vs_tlnrnr_t& a, const vs_tlnrnr_t& b) {
  return std::strncmp(a.tlnrnr, b.tlnrnr, sizeof a.tlnrnr) == 0;
}
// The order of second numbers: ernr by value; with equal ernr texts, zwrnr by value, then with
// equal zwrnr texts rufart ascending.
bool ZwRnrLess(const vs_zwrnrinfo_t& a, const vs_zwrnrinfo_t& b);

using BerList = std::list<vs_berinfo2_t>;
using KeyList = std::list<vs_tainfo2_t>;
using ZwRnrVector = std::vector<vs_zwrnrinfo_t>;

struct EgInfoInit {
  bool operator()(const vs_id_t& egid, vs_eginfo_t& read) const;
};
struct EgInfoApply {
  bool operator()(const vs_eginfo_t& read, const vs_eginfo_t& edited) const;
};
struct EgInfoUpdate : EgInfoInit {};

struct EgEinstInit {
  bool operator()(const vs_id_t& egid, vs_egeinst5_t& read) const;
};
struct EgEinstApply {
  bool operator()(const vs_egeinst5_t& read, const vs_egeinst5_t& edited) const;
};
struct EgEinstUpdate : EgEinstInit {};

struct VtelInfoInit {
  bool operator()(const vs_id_t& egid, vs_vtelinfo_t& read) const;
};
struct VtelInfoApply {
  bool operator()(const vs_vtelinfo_t& read, const vs_vtelinfo_t& edited) const;
};
struct VtelInfoUpdate : VtelInfoInit {};

// Access rights: only elements that changed are sent, which needs the terminal id: the binding's
// Apply (no key) writes nothing and answers false when something changed; use ApplyToKey.
struct BerInfoListInit {
  bool operator()(const vs_id_t& egid, BerList& read) const;
};
struct BerInfoListApply {
  bool operator()(const BerList& read, const BerList& edited, const vs_id_t* egid) const;
};
struct BerInfoListUpdate : BerInfoListApply {};

// Keys: an edited key that the read list lacks rejects the whole list (nothing written; the user
// is told). Feature arrays of the records are task-memory blocks that the read and edited copies
// share until a page replaces one; ReleaseKeyFeatures frees them.
struct TaInfo2ListInit {
  bool operator()(const vs_id_t& egid, KeyList& read) const;
};
struct TaInfo2ListApply {
  bool operator()(const KeyList& read, const KeyList& edited, const vs_id_t* egid) const;
};
struct TaInfo2ListUpdate : TaInfo2ListApply {};

struct ZwRnrInfoVectorInit {
  bool operator()(const vs_tlnrnr_t& number, ZwRnrVector& read) const;
};
struct ZwRnrInfoVectorApply {
  bool operator()(const ZwRnrVector& read, const ZwRnrVector& edited, const vs_tlnrnr_t* number) const;
};
struct ZwRnrInfoVectorUpdate : ZwRnrInfoVectorApply {};

using EgInfoBinding = vspi::VspiImpl<vs_id_t, vs_eginfo_t, EgInfoInit, EgInfoApply, EgInfoUpdate>;
using EgEinstBinding = vspi::VspiImpl<vs_id_t, vs_egeinst5_t, EgEinstInit, EgEinstApply, EgEinstUpdate>;
using VtelInfoBinding = vspi::VspiImpl<vs_id_t, vs_vtelinfo_t, VtelInfoInit, VtelInfoApply, VtelInfoUpdate>;
using BerInfoBinding = vspl::VsplImpl<vs_id_t, vs_berinfo2_t, BerInfoListInit, BerInfoListApply, BerInfoListUpdate>;
using TaInfoBinding = vspl::VsplImpl<vs_id_t, vs_tainfo2_t, TaInfo2ListInit, TaInfo2ListApply, TaInfo2ListUpdate>;
using ZwRnrBinding =
    vsiseq::VsiseqImpl<ZwRnrVector, vs_tlnrnr_t, ZwRnrInfoVectorInit, ZwRnrInfoVectorApply, ZwRnrInfoVectorUpdate>;

// Frees every feature block the key binding's two copies hold (each block once) and clears the
// copies' pointers; used before a forced re-read and when the binding goes.
void ReleaseKeyFeatures(TaInfoBinding& binding);

}  // namespace frvsubscriber
