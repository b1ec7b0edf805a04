// The simulator's common answer to every procedure: fault switches first, then the routine of
// the same method (routines mode) or a deterministic synthetic answer.
#pragma once

#include <rpc/rpc.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "kfgr/kfgr.h"
#include "telvo_fill.h"
#include "telvo_prog.h"

namespace telsim {

enum class Fault { None, Refuse, Stall, Garbage, Drop, Error, Scripted };

// What the switches say about a call of `proc` (counting it for --drop-after).
Fault fault_for(uint32_t proc);
// Routines mode is on.
bool routines_mode();
// Sends the answer {ok 2}, which no result union decodes.
void send_garbage(SVCXPRT* xprt);
// Sends the --script answer of `proc` as it stands.
void send_scripted(SVCXPRT* xprt, uint32_t proc);
// Closes the caller's connection.
void drop(SVCXPRT* xprt);
// Number of procedures that the generated table serves through a routine.
unsigned routine_procedures();
// Sets the error arm that a failed allocation answers (catalogue code 30).
void out_of_memory(int* ok, kfgr_errorinfo_t* error);

// The rows served by the simulator's own functions (telsim_own.cpp): the login name's user id
// through its routine, as the offline class does it by hand, and a logged-on user's rights;
// and what only a running system
// has, its clock, its codec file and its live state, answered plausibly.
void own_userid_get(void* a, vs_id_res_t* out);
void own_sessionperminfo_get(void* a, vs_sessionperminfo_res_t* out);
void own_timeinfo_get(void* a, vs_timeinfo_res_t* out);
void own_timeinfo_set(void* a, vs_timeinfo_res_t* out);
void own_timeinfo_check(void* a, vs_uint_res_t* out);
void own_codecfile_get_path(void* a, vs_path_res_t* out);
void own_codecfile_load(void* a, vs_bool_res_t* out);
void own_quickinfo2_get(void* a, vs_quickinfo2_res_t* out);
void own_quickinfo3_get(void* a, vs_quickinfo3_res_t* out);
void own_systeminfo_get(void* a, vs_systeminfo_res_t* out);
void own_systeminfo_set(void* a, vs_systeminfo_res_t* out);
void own_time_get(void* a, vs_uint_res_t* out);
void own_time_set(void* a, vs_bool_res_t* out);
void own_quickinfo_get(void* a, vs_quickinfo_res_t* out);
void own_sysrestrictions_get(void* a, vs_uint_res_t* out);
// The change-notification switch of each profile, as the last call left it.
void own_notification_set(void* a, vs_bool_res_t* out);
// The voice-mail modules through their routines; the auto attendants, of which its records hold
// none.
void own_ivmsearch_begin(void* a, vs_cookie_res_t* out);
void own_ivmsearch_next2(void* a, vs_ivmsearchinfolistinfo2_res_t* out);
void own_ivmsearch_end(void* a, vs_bool_res_t* out);
void own_aattsearch_begin(void* a, vs_cookie_res_t* out);
void own_aattsearch_next(void* a, vs_aattsearchinfolistinfo_res_t* out);
void own_aattsearch_end(void* a, vs_bool_res_t* out);

// The rows the offline class does not serve that a running system answers (telsim_older.cpp):
// the older records over their successors' routines (what an older record does not carry keeps
// its stored value), the voice-mail modules, and the system's own diagnostic memory, traces and
// event reports.
void own_ifparlist_get(void* a, vs_ifparlist_res_t* out);
void own_ifpar_get(void* a, vs_ifpar_res_t* out);
void own_ifpar_set(void* a, vs_bool_res_t* out);
void own_ifpar_create(void* a, vs_ifpar_res_t* out);
void own_ifpar_delete(void* a, vs_bool_res_t* out);
void own_ifpar_default(void* a, vs_ifpar_res_t* out);
void own_ifparlist2_get(void* a, vs_ifparlist2_res_t* out);
void own_ifpar2_get(void* a, vs_ifpar2_res_t* out);
void own_ifpar2_set(void* a, vs_bool_res_t* out);
void own_ifpar2_create(void* a, vs_ifpar2_res_t* out);
void own_ifpar2_delete(void* a, vs_bool_res_t* out);
void own_ifpar2_default(void* a, vs_ifpar2_res_t* out);
void own_geballg_get(void* a, vs_geballg_res_t* out);
void own_geballg_set(void* a, vs_bool_res_t* out);
void own_gebzentral_get(void* a, vs_gebzentral_res_t* out);
void own_gebzentral_set(void* a, vs_bool_res_t* out);
void own_arsarearnrinfolist_get(void* a, vs_arsarearnrinfolist_res_t* out);
void own_arsarearnr_create(void* a, vs_arsarearnrinfo_res_t* out);
void own_arsarearnr_delete(void* a, vs_bool_res_t* out);
void own_sxxbndlinfoex_default(void* a, vs_sxxbndlinfoex_res_t* out);
void own_sxxbndlinfoex_get(void* a, vs_sxxbndlinfoex_res_t* out);
void own_sxxbndlinfoex_set(void* a, vs_bool_res_t* out);
void own_bglist_get(void* a, vs_bglist_res_t* out);
void own_tlnhwappl_get(void* a, vs_uint_res_t* out);
void own_bg_reset3(void* a, vs_bginfo3_res_t* out);
void own_team_reset(void* a, vs_bool_res_t* out);
void own_rnprnrsetcheck_get(void* a, vs_rnprnrsetcheckinfolist_res_t* out);
void own_ivminfo2_get(void* a, vs_ivminfo2_res_t* out);
void own_ivminfo2_set(void* a, vs_ivminfo2_res_t* out);
void own_ivmpath_get(void* a, vs_path_res_t* out);
void own_aattpath_get(void* a, vs_path_res_t* out);
void own_errormsgdefault_get(void* a, vs_errormsgdefault_res_t* out);
void own_errormsgseverity_get(void* a, vs_errorlogsev_res_t* out);
void own_errormsgseverity_set(void* a, vs_bool_res_t* out);
void own_errormsgsearch_begin(void* a, vs_cookie_res_t* out);
void own_errormsgsearch_next(void* a, vs_errormsgsearchinfolistinfo_res_t* out);
void own_errormsgsearch_end(void* a, vs_bool_res_t* out);
void own_trace(void* a, vs_bool_res_t* out);
void own_el_report(void* a, vs_bool_res_t* out);

// The system's file system and what it keeps there (telsim_files.cpp): the folder "files" in
// the simulator's database folder, its releases and backups, and the maintenance log.
void own_fsitemsearch_begin(void* a, vs_cookie_res_t* out);
void own_fsitemsearch_next(void* a, vs_fsitemsearchinfo_res_t* out);
void own_fsitemsearch_end(void* a, vs_bool_res_t* out);
void own_fsiteminfo_get(void* a, vs_fsiteminfo_res_t* out);
void own_fsiteminfo_set(void* a, vs_fsiteminfo_res_t* out);
void own_fsitem_remove(void* a, vs_bool_res_t* out);
void own_fsitem_create(void* a, vs_fsiteminfo_res_t* out);
void own_fsitem_exists(void* a, vs_bool_res_t* out);
void own_fsitemspecial_get_path(void* a, vs_path_res_t* out);
void own_fsvolumeinfo_get(void* a, vs_fsvolumeinfo_res_t* out);
void own_file_open(void* a, vs_cookie_res_t* out);
void own_file_read(void* a, vs_cookiebytelist_res_t* out);
void own_file_write(void* a, vs_cookie_res_t* out);
void own_file_close(void* a, vs_bool_res_t* out);
void own_releaseinfolist_get(void* a, vs_releaseinfolist_res_t* out);
void own_backupinfolist_get(void* a, vs_backupinfolist_res_t* out);
void own_backup_create(void* a, vs_backupinfo_res_t* out);
void own_backup_remove(void* a, vs_bool_res_t* out);
void own_backup_prepare_upload(void* a, vs_path_res_t* out);
void own_backup_get_progressinfo(void* a, vs_progressinfo_res_t* out);
void own_backup_cancel(void* a, vs_bool_res_t* out);
void own_backup_restore(void* a, vs_bool_res_t* out);
void own_systemdata_save(void* a, vs_bool_res_t* out);
void own_systemdata_clear(void* a, vs_bool_res_t* out);
void own_release_prepare_upload(void* a, vs_path_res_t* out);
void own_release_set_active(void* a, vs_bool_res_t* out);
void own_release_remove(void* a, vs_bool_res_t* out);
// The wake-up calls' announcement languages it holds, in its file system.
void own_awakeivmlist_get(void* a, vs_awakeivmlist_res_t* out);
void own_awakeivm_create(void* a, vs_awakeivm_res_t* out);
void own_awakeivm_delete(void* a, vs_bool_res_t* out);
void own_maintenancelogsearch_begin(void* a, vs_cookie_res_t* out);
void own_maintenancelogsearch_next(void* a, vs_maintenancelogsearchinfo_res_t* out);
void own_maintenancelogsearch_end(void* a, vs_bool_res_t* out);
void own_maintenancelog_create(void* a, vs_maintenanceloginfo_res_t* out);
// Saves the system's data onto its flash card (the system-data save, and a logout with the save
// bit); whether they were saved.
bool save_system_data();
// Restarts the system: a data version activated since the start (or the last restart) is loaded.
void restart_system();
// At the start: a data version activated before is loaded (true also when there is none, or
// when it cannot be loaded, which is said; false when the database cannot be opened again).
bool load_activated_data();
// At the start: what the last run left unfinished goes (a backup whose work never ended, work
// folders).
void tidy_after_last_run();
// The overview from the records: the last maintenance entry, the flash card in bytes.
vs_quickinfo_t quickinfo_records(uint32_t uptime);
// The folder of the system's files, and its own folders made where they are missing.
std::string files_root();
bool prepare_files();
// The simulator's database folder (its command line).
std::string database_folder();
// Sets the error arm of a procedure neither a routine nor the simulator serves (catalogue code
// 35, the function is not implemented).
void not_served(int* ok, kfgr_errorinfo_t* error);

// The variant the simulator's database was made in (its command line).
struct Variant {
  uint32_t country, language;
  const char* base_number;
};
Variant variant();
// The release the simulator answers (--release M.N), as major and minor.
struct Release {
  unsigned major, minor;
};
Release release();
// Starts the configuration routines on the database open, as at the simulator's start.
bool init_database();
// Opens the database folder's database again after the engine loaded another into it (or was
// refused one), with the configuration routines started on it as at the simulator's start.
bool reopen_database();
// Makes the logon's user where the database has none of that name (true without a logon).
bool make_login_user();

template <class R>
R* serve(uint32_t proc, svc_req* rq, xdrproc_t xarg, void* argp, xdrproc_t xres, R* area, bool* owned,
         void (*fill)(R*, telvofill::Rng&, int), void (*routine)(void*, R*)) {
  const Fault fault = fault_for(proc);
  switch (fault) {
    case Fault::Refuse:
      svcerr_noproc(rq->rq_xprt);
      return nullptr;
    case Fault::Stall:
      return nullptr;
    case Fault::Garbage:
      send_garbage(rq->rq_xprt);
      return nullptr;
    case Fault::Drop:
      drop(rq->rq_xprt);
      return nullptr;
    case Fault::Scripted:
      send_scripted(rq->rq_xprt, proc);
      return nullptr;
    case Fault::None:
    case Fault::Error:
      break;
  }
  // The previous answer was sent: release what it owned.
  if (*owned) xdr_free(xres, reinterpret_cast<char*>(area));
  std::memset(static_cast<void*>(area), 0, sizeof *area);
  *owned = false;
  if (routine && routines_mode() && fault == Fault::None) {
    routine(argp, area);  // the value points into the routine's own storage
    return area;
  }
  // The seed is the procedure and the argument as this side encodes it again, so the caller
  // can predict the answer only when both directions of the argument's encoding agree.
  std::vector<char> bytes;
  if (xarg) {
    const u_long size = xdr_sizeof(xarg, argp);
    bytes.resize(size);
    XDR x;
    xdrmem_create(&x, bytes.data(), static_cast<u_int>(size), XDR_ENCODE);
    if (!xarg(&x, argp)) bytes.clear();
  }
  telvofill::Rng r{telvofill::seed_of(proc, bytes.data(), bytes.size())};
  fill(area, r, fault == Fault::Error ? 0 : 1);  // --error: the error arm
  *owned = true;
  return area;
}

template <class T, class R>
void from_routine(const kfgr_result_t<T>& r, R* out, T* value, kfgr_errorinfo_t* error) {
  out->ok = r.ok ? 1 : 0;
  if (r.ok)
    *value = r.value;
  else
    *error = r.errorinfo;
}

}  // namespace telsim
