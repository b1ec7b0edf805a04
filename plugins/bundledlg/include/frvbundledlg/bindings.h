// The trunk-group record bindings: the six service records of one trunk group that the
// trunk-group sheet and the line wizard edit, each held by a binding whose policies read it
// through the newest interface the server answers and write back only what changed.
//
// Every policy opens a service session of its own for one read or write, shows a failure once
// (FrvReportError) and answers false; an interface that the server lacks is named in that
// report (E_NOINTERFACE). Nothing is read or written for an unchanged single record.
#pragma once

#include <cstddef>
#include <vector>

#include <telvoidl/telvo.h>

#include "ferovan/bindings.h"
#include "frvtools/service_calls.h"
#include "platform/trace.h"

namespace frvbundledlg {

// The trace channel "frvbundledlg" (the failures of the trunk-group bindings' service calls at level 1).
platform::TraceChannel trace_channel();

static_assert(sizeof(vs_bndlinfo_t) == 112 && sizeof(vs_bndlinfo2_t) == 144 && sizeof(vs_bndlinfoX_t) == 168);
static_assert(sizeof(vs_sxxbndlinfoex3_t) == 100 && sizeof(vs_hkzbndlinfoex_t) == 36);
static_assert(sizeof(vs_belkzinfo_t) == 16 && sizeof(vs_rbelkzinfo_t) == 24);

// The software switches of a trunk group (64 characters) with the trunk group they belong to.
struct BndlSwSchalter {
  vs_swschalter3_t swschalter;
  vs_id_t bndlid;
};
static_assert(sizeof(BndlSwSchalter) == 68);

// The busy indication of external targets: the first word after the 144 bytes of the second
// generation.
vs_tristate_t BusyIndication(const vs_bndlinfoX_t& r);
void SetBusyIndication(vs_bndlinfoX_t& r, vs_tristate_t value);

// Widening (the bytes the older record lacks are zero) and narrowing of the trunk-group record.
vs_bndlinfoX_t Widen(const vs_bndlinfo_t& r);
vs_bndlinfoX_t Widen(const vs_bndlinfo2_t& r);
vs_bndlinfo_t Narrow1(const vs_bndlinfoX_t& r);
vs_bndlinfo2_t Narrow2(const vs_bndlinfoX_t& r);

// The digital record of the older generations and back: only the first 12 switch characters
// cross; the first generation has no partial rerouting.
vs_sxxbndlinfoex3_t Widen(const vs_sxxbndlinfoex_t& r);
vs_sxxbndlinfoex3_t Widen(const vs_sxxbndlinfoex2_t& r);
vs_sxxbndlinfoex_t NarrowSxx1(const vs_sxxbndlinfoex3_t& r);
vs_sxxbndlinfoex2_t NarrowSxx2(const vs_sxxbndlinfoex3_t& r);


// The default records of a new trunk group are those of trunk type 2.
constexpr vs_xltgtyp_t kDefaultXltgtyp = VS_XLTGTYP_S0AS;

// Trunk-group record: ITelvo15, else ITelvo5, else ITelvo; id 0 reads the default.
struct BndlInfoInit {
  bool operator()(const vs_id_t& key, vs_bndlinfoX_t& read) const;
};
// Creates the trunk group when the read copy has id 0 (the read copy takes the new id and the
// edited copy the stored record, so a failed set is retried without a second create), then
// writes the edited copy when it differs.
struct BndlInfoApply {
  bool operator()(vs_bndlinfoX_t& read, vs_bndlinfoX_t& edited) const;
};
struct BndlInfoUpdate : BndlInfoInit {};

// Digital record by interface version: 1 the first generation, 2 the second, else the third.
struct SxxBndlInfo3Init {
  bool operator()(const vs_id_t& key, vs_sxxbndlinfoex3_t& read) const;
};
struct SxxBndlInfo3Apply {
  bool operator()(const vs_sxxbndlinfoex3_t& read, const vs_sxxbndlinfoex3_t& edited) const;
};
struct SxxBndlInfo3Update : SxxBndlInfo3Init {};

// Software switches (ITelvo10); the switches the server answers replace the edited ones.
struct BndlSwSchalterInit {
  bool operator()(const vs_id_t& key, BndlSwSchalter& read) const;
};
struct BndlSwSchalterApply {
  bool operator()(BndlSwSchalter& read, BndlSwSchalter& edited) const;
};
struct BndlSwSchalterUpdate : BndlSwSchalterInit {};

// Analogue record; id 0 reads the default.
struct HkzBndlInfoInit {
  bool operator()(const vs_id_t& key, vs_hkzbndlinfoex_t& read) const;
};
struct HkzBndlInfoApply {
  bool operator()(const vs_hkzbndlinfoex_t& read, const vs_hkzbndlinfoex_t& edited) const;
};
struct HkzBndlInfoUpdate : HkzBndlInfoInit {};

// Access codes and backward-seizure codes, keyed by their four code characters: changed
// entries are set first, vanished ones unset with the record as read, new ones set last. What
// went through is kept in the read copy, so a failed Apply is resumed where it stopped.
struct BelKzInfoVectorInit {
  bool operator()(const vs_id_t& key, std::vector<vs_belkzinfo_t>& read) const;
};
struct BelKzInfoVectorApply {
  bool operator()(std::vector<vs_belkzinfo_t>& read, std::vector<vs_belkzinfo_t>& edited, const vs_id_t* key) const;
};
struct BelKzInfoVectorUpdate {};
struct RbelKzInfoVectorInit {
  bool operator()(const vs_id_t& key, std::vector<vs_rbelkzinfo_t>& read) const;
};
struct RbelKzInfoVectorApply {
  bool operator()(std::vector<vs_rbelkzinfo_t>& read, std::vector<vs_rbelkzinfo_t>& edited, const vs_id_t* key) const;
};
struct RbelKzInfoVectorUpdate {};

using BndlInfoBinding = vspi::VspiImpl<vs_id_t, vs_bndlinfoX_t, BndlInfoInit, BndlInfoApply, BndlInfoUpdate>;
using SxxBndlInfoBinding =
    vspi::VspiImpl<vs_id_t, vs_sxxbndlinfoex3_t, SxxBndlInfo3Init, SxxBndlInfo3Apply, SxxBndlInfo3Update>;
using SwSchalterBinding = vspi::VspiImpl<vs_id_t, BndlSwSchalter, BndlSwSchalterInit, BndlSwSchalterApply, BndlSwSchalterUpdate>;
using HkzBndlInfoBinding = vspi::VspiImpl<vs_id_t, vs_hkzbndlinfoex_t, HkzBndlInfoInit, HkzBndlInfoApply, HkzBndlInfoUpdate>;
using BelKzBinding = vsiseq::VsiseqImpl<std::vector<vs_belkzinfo_t>, vs_id_t, BelKzInfoVectorInit, BelKzInfoVectorApply,
                                        BelKzInfoVectorUpdate>;
using RbelKzBinding = vsiseq::VsiseqImpl<std::vector<vs_rbelkzinfo_t>, vs_id_t, RbelKzInfoVectorInit,
                                         RbelKzInfoVectorApply, RbelKzInfoVectorUpdate>;

}  // namespace frvbundledlg
