// The timed-task record that the timed-task dialog and the timed-task folder share, the key rule
// that finds a task in a sequence, and the one read of every task of the current system.
#pragma once

#include <cstddef>
#include <vector>

#include <telvoidl/telvo.h>

#include "frvtools/service_session.h"

namespace frvtimedtaskdlg {

// The task record of the dialog and the folder: the 48 bytes of vs_ztrginfo_t and the moment of a
// one-time execution (seconds since 1970 in local wall-clock time; 0 none), as vs_ztrginfo2_t.
struct vs_ztrginfoX_t {
  vs_ztrgtyp_t ztrgtyp;
  int grp;
  int fanr;
  vs_ztrgschalt_t schalt;
  int dwspnum;
  vs_ztrgdwsp_t dwsp;
  unsigned var;
  vs_ztrgintervall_t intervall;
  unsigned einmaldatum;
};
static_assert(sizeof(vs_ztrginfoX_t) == 52 && sizeof(vs_ztrginfo_t) == 48 && sizeof(vs_ztrginfo2_t) == 52);
static_assert(offsetof(vs_ztrginfoX_t, intervall) == 28 && offsetof(vs_ztrginfoX_t, einmaldatum) == 48);

using ZtrgSequence = std::vector<vs_ztrginfoX_t>;

// The first record of `tasks` matching `key` by its type's key fields (1: type, group, switching;
// 2: type, group, window, bar/release; 3: type, tenant, switching; 4 and 5: type alone; any other
// type matches nothing). On a match the record is copied into `key` and its position returned,
// else tasks.size().
size_t FindTimedTask(const ZtrgSequence& tasks, vs_ztrginfoX_t& key);

// Every task of `type` (0: all) in the order received, in a session of the caller: ztrginfo2list_get
// when the server answers ITelvo13 (*moments set), else ztrginfolist_get widened with a zero
// moment. Throws ComError.
ZtrgSequence ReadTimedTasks(frvtools::TelvoSession& session, vs_ztrgtyp_t type, bool* moments);

}  // namespace frvtimedtaskdlg
