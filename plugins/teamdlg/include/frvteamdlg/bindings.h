// The team bindings: the team record, one member record per terminal, the list of member
// terminals and the team call numbers, each held by a binding whose policies read and write it
// through the service interface in a session of their own. Every policy shows a service error
// once (FrvReportError) and answers false; after a failed Apply the binding keeps its copies, so
// the next Apply offers the same writes again.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include <telvoidl/telvo.h>

#include "ferovan/bindings.h"
#include "frvtools/service_calls.h"
#include "platform/trace.h"

namespace frvteamdlg {

// The trace channel "frvteamdlg" (the failures of the team dialogs' service calls at level 1).
platform::TraceChannel trace_channel();

static_assert(sizeof(vs_teaminfo_t) == 88 && sizeof(vs_teaminfoX_t) == 120);
static_assert(sizeof(vs_teamtlninfo_t) == 148 && sizeof(vs_eginfo_t) == 124 && sizeof(vs_teamrnrinfo_t) == 24);


// Searches fetch this many records per call.
constexpr unsigned kSearchBatch = 10;

// Team record: ITelvo11 (with the team name) when the server answers it, else ITelvo; key
// `teamid` 0 reads the default record of the key's `teamtyp`.
struct TeamInfoInit {
  bool operator()(const vs_teaminfoX_t& key, vs_teaminfoX_t& read) const;
};
// Creates a team whose read copy has id 0 (the edited copy takes the stored record with its new
// id); an existing team is written when its record changed. A server without ITelvo11 gets the
// first 88 bytes (the name is not kept there).
struct TeamInfoApply {
  bool operator()(vs_teaminfoX_t& read, vs_teaminfoX_t& edited) const;
};
struct TeamInfoUpdate : TeamInfoInit {};

// Member record of terminal `egid` in team `teamid`; all zeros (no service call) while either
// is 0, for a terminal that is no member yet.
struct TeamTlnInfoInit {
  bool operator()(const vs_teamtlninfo_get_arg_t& key, vs_teamtlninfo_t& read) const;
};
// A member of type NONE, or a loaded member that changed, is removed (teamtlninfo_unset with the
// edited record); a new member is placed (teamtlninfo_set). An unchanged member is placed again
// while `written` is set: that is how a member removed by the first Apply of a move is set at
// its new place by the second. False when the last write answered no result.
struct TeamTlnInfoApply {
  bool operator()(const vs_teamtlninfo_t& read, const vs_teamtlninfo_t& edited);
  bool written = false;
};
struct TeamTlnInfoUpdate : TeamTlnInfoInit {};

// Member terminals by filter; the list is read-only (Apply answers false).
struct EgInfoSeqInit {
  bool operator()(const vs_egsearchfilter_t& filter, std::vector<vs_eginfo_t>& read) const;
};
struct EgInfoSeqApply {
  bool operator()(const std::vector<vs_eginfo_t>&, const std::vector<vs_eginfo_t>&, const vs_egsearchfilter_t*) const {
    return false;
  }
};
struct EgInfoSeqUpdate {};

// Team call numbers, matched by their number: numbers gone are unset, renamed ones set (in a
// session of 300000 ms), new ones set. Each write that went through is carried into the read
// copy at once; a failing entry is reported, the others still written, and the Apply fails,
// so the next Apply repeats only what is left.
struct TeamRNRInfoSeqInit {
  bool operator()(const vs_teamrnrsearchfilter_t& filter, std::vector<vs_teamrnrinfo_t>& read) const;
};
struct TeamRNRInfoSeqApply {
  bool operator()(std::vector<vs_teamrnrinfo_t>& read, std::vector<vs_teamrnrinfo_t>& edited,
                  const vs_teamrnrsearchfilter_t*) const;
};
struct TeamRNRInfoSeqUpdate {};

// Session time-out of renaming a team call number.
constexpr unsigned kRenameTimeoutMs = 300000;

using TeamBinding = vspi::VspiImpl<vs_teaminfoX_t, vs_teaminfoX_t, TeamInfoInit, TeamInfoApply, TeamInfoUpdate>;
using MemberBinding =
    vspi::VspiImpl<vs_teamtlninfo_get_arg_t, vs_teamtlninfo_t, TeamTlnInfoInit, TeamTlnInfoApply, TeamTlnInfoUpdate>;
using MemberListBinding =
    vsiseq::VsiseqImpl<std::vector<vs_eginfo_t>, vs_egsearchfilter_t, EgInfoSeqInit, EgInfoSeqApply, EgInfoSeqUpdate>;
using NumberBinding = vsiseq::VsiseqImpl<std::vector<vs_teamrnrinfo_t>, vs_teamrnrsearchfilter_t, TeamRNRInfoSeqInit,
                                         TeamRNRInfoSeqApply, TeamRNRInfoSeqUpdate>;

}  // namespace frvteamdlg
