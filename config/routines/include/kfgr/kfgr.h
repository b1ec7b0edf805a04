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

// Exported routines that no service slot calls.
// The shared search end under the name of the numbering-plan area search: ok 1 and true.
kfgr_result_t<vs_bool_t> kfgr__vs_rnpreasearch_end(vs_cookie_t cookie);
// A routine kept for exports that are not implemented: status 35.
kfgr_result_t<kfgr_none_t> kfgr__vs_rnprnr_create();

// Every routine the offline service class calls, generated from the service slot table.
#include "kfgr/kfgr_vs.h"
