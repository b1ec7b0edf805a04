// The offline configuration routines kfgr: the shared status record, the process-wide client
// block and factory-default image, the offline start-up and the shared search end.
//
// Every exported routine takes its arguments by value and returns a kfgr_result_t by value.
// Results that hold lists point into static storage of the routine's family, which the next
// call of that family reuses. The library is not re-entrant: callers serialise (session lock).
#pragma once

#include <cstdint>

#include <telvoidl/telvo.h>

#include "dbv/wire.h"

// Status part of every result: ok 1 with the value valid, or ok 0 with the error block valid.
// `aux` carries the index of the failing field in its low byte for the routines that report
// one; it stays in process and is never sent.
struct kfgr_status_t {
  uint32_t ok = 1;
  kfgr_errorinfo_t errorinfo{};
  uint32_t aux = 0;
};

// Result of a routine whose value is a T: the status part, then the value.
template <class T>
struct kfgr_result_t : kfgr_status_t {
  T value{};
};

// Value of routines that report a status only.
struct kfgr_none_t {};

// Sets r to failure {ok 0, code, no parameters, aux 0} and returns it.
kfgr_status_t& kfgr_status_set_error(kfgr_status_t& r, uint32_t code);
// Sets ok 0 and code, puts the field index into the low byte of aux (other aux bytes kept).
kfgr_status_t& kfgr_status_set_error_at(kfgr_status_t& r, uint32_t code, uint8_t field_index);
// Sets r to success {ok 1, code 0, no parameters}.
kfgr_status_t& kfgr_status_set_ok(kfgr_status_t& r);

// Message-catalogue code of a view result: 1-19 give 66-84, 21 gives 85, any other 11.
uint32_t kfgr_dbv_error_map(uint32_t view_result);
// Catalogue code of a view error kind by table (1 66, 2 and 3 68, ..., 21 85); 0 for others.
uint32_t kfgr_recstore_error_code(uint32_t view_result);

// The factory-default image of the open database's country and language variant.
struct kfgr_default_image_t {
  uint8_t bytes[13040];
};
static_assert(sizeof(kfgr_default_image_t) == 13040, "default image size");

// The library's database client block: the views' client block.
using kfgr_dbinf_t = dbv_client_t;

// The process-wide client block of the views. Mode 1 allocates and fills it (null when one
// exists), 2 hands out the existing one (setting one up when there is none), 3 frees it (null);
// other modes null.
kfgr_dbinf_t* kfgr_g1__get_dbinf_ptr(uint32_t mode);
// The process-wide default image. Mode 1 allocates it zeroed (null when one exists), 2 hands it
// out (null when none), 3 frees it (null); other modes null.
kfgr_default_image_t* kfgr_g1__get_fsptr(uint32_t mode);

// Prepares the opened offline database for country 1, language 1, base number "100", system
// type 1. Returns 1 on success, 0 on failure.
int kfgr__offline_init();
// Prepares the opened offline database: a database without a system record gets the initial records of
// the given variant; an existing one has its in-memory number tables and counters rebuilt.
// language 0 derives the language from the country; an empty base number selects "100"; system
// type 2 selects the other first frame and module type. Returns 1 on success, 0 on failure.
int kfgr__offline_init3(uint32_t country, uint32_t language, const char* base_number, uint32_t system_type);

// The shared search end, exported under every family's name: ok 1 and true whatever the cookie.
kfgr_result_t<vs_bool_t> kfgr__vs_xltgsearch_end(vs_cookie_t cookie);
kfgr_result_t<vs_bool_t> kfgr__vs_aktlmanrufesearch_end(vs_cookie_t cookie);
kfgr_result_t<vs_bool_t> kfgr__vs_aktlmschutzsearch_end(vs_cookie_t cookie);
kfgr_result_t<vs_bool_t> kfgr__vs_aktlmumltgsearch_end(vs_cookie_t cookie);
kfgr_result_t<vs_bool_t> kfgr__vs_apppincodesearch_end(vs_cookie_t cookie);
kfgr_result_t<vs_bool_t> kfgr__vs_belkzallsearch_end(vs_cookie_t cookie);
kfgr_result_t<vs_bool_t> kfgr__vs_egsearch_end(vs_cookie_t cookie);
kfgr_result_t<vs_bool_t> kfgr__vs_firmequipsearch_end(vs_cookie_t cookie);
kfgr_result_t<vs_bool_t> kfgr__vs_fpsearch_end(vs_cookie_t cookie);
kfgr_result_t<vs_bool_t> kfgr__vs_gebktosearch_end(vs_cookie_t cookie);
kfgr_result_t<vs_bool_t> kfgr__vs_ggatlnsearch_end(vs_cookie_t cookie);
kfgr_result_t<vs_bool_t> kfgr__vs_h323domsearch_end(vs_cookie_t cookie);
kfgr_result_t<vs_bool_t> kfgr__vs_iphwsearch_end(vs_cookie_t cookie);
kfgr_result_t<vs_bool_t> kfgr__vs_lock_end(vs_cookie_t cookie);
kfgr_result_t<vs_bool_t> kfgr__vs_ncsearch_end(vs_cookie_t cookie);
kfgr_result_t<vs_bool_t> kfgr__vs_pgegsearch_end(vs_cookie_t cookie);
kfgr_result_t<vs_bool_t> kfgr__vs_ppsearch_end(vs_cookie_t cookie);
kfgr_result_t<vs_bool_t> kfgr__vs_rnpreasearch_end(vs_cookie_t cookie);
kfgr_result_t<vs_bool_t> kfgr__vs_rnpsearch_end(vs_cookie_t cookie);
kfgr_result_t<vs_bool_t> kfgr__vs_rnrcompletionsearch_end(vs_cookie_t cookie);
kfgr_result_t<vs_bool_t> kfgr__vs_rpportsearch_end(vs_cookie_t cookie);
kfgr_result_t<vs_bool_t> kfgr__vs_sipprovidersearch_end(vs_cookie_t cookie);
kfgr_result_t<vs_bool_t> kfgr__vs_teamrnrsearch_end(vs_cookie_t cookie);
kfgr_result_t<vs_bool_t> kfgr__vs_teamsearch_end(vs_cookie_t cookie);
kfgr_result_t<vs_bool_t> kfgr__vs_vteldatsearch_end(vs_cookie_t cookie);

// A routine kept for exports that are not implemented: status 35.
kfgr_result_t<kfgr_none_t> kfgr__vs_rnprnr_create();

// Terminals: read one by id, find one by call number, list a port's terminals, search.
kfgr_result_t<vs_eginfo2_t> kfgr__vs_eginfo2_get(vs_id_t egid);
kfgr_result_t<vs_eginfo2_t> kfgr__vs_eginfo2_find(vs_tlnrnr_t rnr);
kfgr_result_t<vs_eginfo2list_t> kfgr__vs_eginfo2list_get(vs_id_t bgid, uint32_t annr);
kfgr_result_t<vs_cookie_t> kfgr__vs_egsearch_begin(vs_egsearchfilter_t filter);
kfgr_result_t<vs_egsearchinfo2listinfo_t> kfgr__vs_egsearch_next2(vs_egsearch_next2_arg_t arg);
