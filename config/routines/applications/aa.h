// Auto attendant: systems, menus, actions, routing and access lists with their entries, the
// announcement files and the (simulated) audio calls. The service records of the auto attendant
// are declared here; the type library carries only the module overview.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "kfgr/kfgr.h"

// ---- records -------------------------------------------------------------------------------
struct vs_aattsysinfo2_t {
  vs_aattid_t id;
  vs_id_t bgid;  // fixed once the system exists
  vs_tlnname_t name;
  vs_bool_t active;
  vs_tlnrnr_t rnr;
  uint32_t verz_bis_melden;  // 0-120 seconds
  vs_filename_t ansage_fname;
  uint8_t menu_id[4];  // byte-aligned behind the file name
  uint8_t routing_list_id[4];
  uint8_t access_list_id[4];
  vs_bool_t access_exclusive;
};
static_assert(offsetof(vs_aattsysinfo2_t, menu_id) == 85 && offsetof(vs_aattsysinfo2_t, access_exclusive) == 100,
              "system record layout");

// Positions in actions_spec: the DTMF keys 0-9, "*", "#", then the time-out and the error action.
constexpr uint32_t KFGR_AATT_ACTIONS = 14;
struct vs_aattmenuinfo_t {
  vs_aattid_t id;
  vs_id_t bgid;
  vs_tlnname_t name;
  vs_bool_t active;
  vs_filename_t ansage_fname;
  uint32_t timeout2action;  // 0-120 seconds
  vs_aattid_t actions_spec[KFGR_AATT_ACTIONS];
};

struct vs_aattactinfo2_t {
  vs_aattid_t id;
  vs_id_t bgid;
  vs_tlnname_t name;
  vs_bool_t active;
  uint32_t aa_action_type;  // 1-11
  vs_aattid_t next_menu_id;
  vs_aattid_t next_action_id;
  vs_filename_t ziel_fname;
  char ziel_rnr[31];  // up to 24 characters
  uint32_t durchwahl_timeout;
  vs_bool_t vorher_ansagen;
  vs_filename_t ansage_fname;
  vs_bool_t pin_aktiv;
  char pin_code[12];  // 4-10 characters of "0"-"9", "*", "#"
  uint32_t pin_timeout;
  char gebuehrenkonto[8];  // an internal number of up to 4 characters
};

struct vs_aattevallistinfo_t {
  vs_aattid_t id;
  char name[32];
  uint32_t listtyp;  // 1 routing, 2 access
  vs_bool_t active;
  vs_id_t bgid;
};

struct vs_aattevallistentryinfo_t {
  vs_aattid_t listid;
  vs_aattid_t id;
  char quelle[25];  // caller pattern of digits, "?" and "*"
  vs_bool_t active;
  char ziel[25];  // routing entries only
  vs_bool_t callback;  // access entries only
  char gebuehrenkonto[8];
  uint32_t callback_timeout;  // access entries only, 0-120 seconds
};

struct vs_aattaudinfo_t {
  uint32_t lead;  // always 0
  vs_filename_t filename;
  uint32_t filesize;
  uint32_t duration;
};

struct vs_aattaudconnstatus_t {
  uint32_t state;
  char connection[25];
};

struct vs_aattaudplaystatus_t {
  uint32_t state;
  vs_filename_t filename;
};

// A page of a search: the cookie unchanged, the records in a static array of at most 10.
template <class T>
struct kfgr_aattpage_t {
  vs_cookie_t cookie;
  uint32_t count;
  const T* list;
};

// ---- systems and the module overview -------------------------------------------------------
kfgr_result_t<vs_aattsysinfo2_t> kfgr__vs_aattsysinfo2_default();
kfgr_result_t<vs_aattsysinfo2_t> kfgr__vs_aattsys_create2(vs_aattsysinfo2_t info);
kfgr_result_t<vs_aattsysinfo2_t> kfgr__vs_aattsysinfo2_get(vs_aattid_t id);
kfgr_result_t<vs_aattsysinfo2_t> kfgr__vs_aattsysinfo2_set(vs_aattsysinfo2_t info);
kfgr_result_t<vs_bool_t> kfgr__vs_aattsys_delete(vs_aattid_t id);
kfgr_result_t<vs_cookie_t> kfgr__vs_aattsyssearch_begin(vs_id_t bgid);
kfgr_result_t<kfgr_aattpage_t<vs_aattsysinfo2_t>> kfgr__vs_aattsyssearch_next2(vs_cookie_t cookie, uint32_t n);
kfgr_result_t<vs_bool_t> kfgr__vs_aattsyssearch_end(vs_cookie_t cookie);
kfgr_result_t<vs_cookie_t> kfgr__vs_aattsearch_begin();
kfgr_result_t<vs_aattsearchinfolistinfo_t> kfgr__vs_aattsearch_next(vs_cookie_t cookie, uint32_t n);
kfgr_result_t<vs_bool_t> kfgr__vs_aattsearch_end(vs_cookie_t cookie);
kfgr_result_t<vs_aattinfo_t> kfgr__vs_aattinfo_get(vs_id_t bgid);

// ---- menus and actions ---------------------------------------------------------------------
kfgr_result_t<vs_aattmenuinfo_t> kfgr__vs_aattmenuinfo_default();
kfgr_result_t<vs_aattmenuinfo_t> kfgr__vs_aattmenu_create(vs_aattmenuinfo_t info);
kfgr_result_t<vs_aattmenuinfo_t> kfgr__vs_aattmenuinfo_get(vs_aattid_t id);
kfgr_result_t<vs_aattmenuinfo_t> kfgr__vs_aattmenuinfo_set(vs_aattmenuinfo_t info);
kfgr_result_t<vs_bool_t> kfgr__vs_aattmenu_delete(vs_aattid_t id);
kfgr_result_t<vs_cookie_t> kfgr__vs_aattmenusearch_begin(vs_id_t bgid);
kfgr_result_t<kfgr_aattpage_t<vs_aattmenuinfo_t>> kfgr__vs_aattmenusearch_next(vs_cookie_t cookie, uint32_t n);
kfgr_result_t<vs_bool_t> kfgr__vs_aattmenusearch_end(vs_cookie_t cookie);
kfgr_result_t<vs_aattactinfo2_t> kfgr__vs_aattactinfo2_default();
kfgr_result_t<vs_aattactinfo2_t> kfgr__vs_aattact_create2(vs_aattactinfo2_t info);
kfgr_result_t<vs_aattactinfo2_t> kfgr__vs_aattactinfo2_get(vs_aattid_t id);
kfgr_result_t<vs_aattactinfo2_t> kfgr__vs_aattactinfo2_set(vs_aattactinfo2_t info);
kfgr_result_t<vs_bool_t> kfgr__vs_aattact_delete(vs_aattid_t id);
kfgr_result_t<vs_cookie_t> kfgr__vs_aattactsearch_begin(vs_id_t bgid);
kfgr_result_t<kfgr_aattpage_t<vs_aattactinfo2_t>> kfgr__vs_aattactsearch_next2(vs_cookie_t cookie, uint32_t n);
kfgr_result_t<vs_bool_t> kfgr__vs_aattactsearch_end(vs_cookie_t cookie);

// ---- routing and access lists --------------------------------------------------------------
kfgr_result_t<vs_aattevallistinfo_t> kfgr__vs_aattevallistinfo_default(uint32_t listtyp);
kfgr_result_t<vs_aattevallistinfo_t> kfgr__vs_aattevallist_create(vs_aattevallistinfo_t info);
kfgr_result_t<vs_aattevallistinfo_t> kfgr__vs_aattevallistinfo_get(vs_aattid_t id);
kfgr_result_t<vs_aattevallistinfo_t> kfgr__vs_aattevallistinfo_set(vs_aattevallistinfo_t info);
kfgr_result_t<vs_bool_t> kfgr__vs_aattevallist_delete(vs_aattid_t id);
kfgr_result_t<vs_cookie_t> kfgr__vs_aattevallistsearch_begin(vs_id_t bgid, uint32_t listtyp);
kfgr_result_t<kfgr_aattpage_t<vs_aattevallistinfo_t>> kfgr__vs_aattevallistsearch_next(vs_cookie_t cookie, uint32_t n);
kfgr_result_t<vs_bool_t> kfgr__vs_aattevallistsearch_end(vs_cookie_t cookie);
kfgr_result_t<vs_aattevallistentryinfo_t> kfgr__vs_aattevallistentryinfo_default(vs_aattid_t listid);
kfgr_result_t<vs_aattevallistentryinfo_t> kfgr__vs_aattevallistentry_create(vs_aattevallistentryinfo_t info);
kfgr_result_t<vs_aattevallistentryinfo_t> kfgr__vs_aattevallistentryinfo_get(vs_aattid_t id);
kfgr_result_t<vs_aattevallistentryinfo_t> kfgr__vs_aattevallistentryinfo_set(vs_aattevallistentryinfo_t info);
kfgr_result_t<vs_bool_t> kfgr__vs_aattevallistentry_delete(vs_aattid_t id);
kfgr_result_t<vs_cookie_t> kfgr__vs_aattevallistentrysearch_begin(vs_aattid_t listid);
kfgr_result_t<kfgr_aattpage_t<vs_aattevallistentryinfo_t>> kfgr__vs_aattevallistentrysearch_next(vs_cookie_t cookie,
                                                                                                   uint32_t n);
kfgr_result_t<vs_bool_t> kfgr__vs_aattevallistentrysearch_end(vs_cookie_t cookie);

// ---- announcement files and audio calls ----------------------------------------------------
kfgr_result_t<vs_bool_t> kfgr__vs_aattaud_delete(vs_id_t bgid, vs_filename_t filename);
kfgr_result_t<vs_bool_t> kfgr__vs_aattaud_rename(vs_id_t bgid, vs_filename_t old_name, vs_filename_t new_name);
kfgr_result_t<vs_cookie_t> kfgr__vs_aattaudsearch_begin(vs_id_t bgid);
kfgr_result_t<kfgr_aattpage_t<vs_aattaudinfo_t>> kfgr__vs_aattaudsearch_next(vs_cookie_t cookie, uint32_t n);
kfgr_result_t<vs_bool_t> kfgr__vs_aattaudsearch_end(vs_cookie_t cookie);
kfgr_result_t<vs_bool_t> kfgr__vs_aattaudconn_establish(uint32_t lead, vs_id_t bgid, const char* text);
kfgr_result_t<vs_bool_t> kfgr__vs_aattaudconn_terminate();
kfgr_result_t<vs_aattaudconnstatus_t> kfgr__vs_aattaudconnstatus_get();
kfgr_result_t<vs_bool_t> kfgr__vs_aattaudplay_start(uint32_t lead, const char* filename);
kfgr_result_t<vs_bool_t> kfgr__vs_aattaudplay_stop();
kfgr_result_t<vs_aattaudplaystatus_t> kfgr__vs_aattaudplaystatus_get();
kfgr_result_t<vs_bool_t> kfgr__vs_aattaudrec_start(uint32_t lead, const char* filename);
kfgr_result_t<vs_bool_t> kfgr__vs_aattaudrec_stop();

// The clock the simulated status routines read: the seconds (0-59) of the current local time.
// Null restores the local clock (tests set a fixed second).
using kfgr_aatt_seconds_fn = uint32_t (*)();
void kfgr_aatt_clock_set(kfgr_aatt_seconds_fn fn);

// ---- shared by the auto-attendant routines -------------------------------------------------
namespace kfgr::aa {

constexpr uint32_t kBadCookie = 19;       // "Program error"
constexpr uint32_t kRecordCursor = 4;     // cookie kind of the record searches
constexpr uint32_t kOverviewCursor = 12;  // cookie kind of the module overview
constexpr uint32_t kPage = 10;            // records per next

// Catalogue codes of the auto attendant.
constexpr uint32_t kNameMissing = 377, kNameExists = 379, kNoNumber = 380, kBadNumber = 381, kNumberExists = 382,
                   kNoAnnouncement = 384, kBadDelay = 385, kBadDtmfTimeout = 386, kNoDestination = 387,
                   kBadDestination = 388, kBadTimeout = 392, kNoPin = 393, kBadPin = 394, kBadPinTimeout = 395,
                   kNoSource = 427, kBadSource = 428, kNoListDestination = 429, kBadListDestination = 430,
                   kBadAccount = 431;

// Sends a request to the database's auto-attendant service (user function 38). For the name
// checks (sub-commands 1, 2, 3 with `name`, 21 and 22 with the list name in `name`): 0 the name
// is free, kNameExists taken, 11 the service could not be asked. For the clean-ups: 0 done, 11
// when the service failed (nothing was changed).
struct Request {
  uint32_t sub = 0;
  uint32_t module = 0;
  uint32_t id = 0;
  const char* name = "";
  size_t name_width = 0;
  const char* file = "";
  const char* file2 = "";
};
uint32_t service(const Request& r);

// The search holders behind the cookies: a search kind and its state, registered under a handle
// that is never reused. A cookie {cursor kind, handle} resolves only to a live holder of the same
// search kind; ended or forged cookies resolve to nothing.
enum class Search : uint32_t { Systems = 1, Menus, Actions, Lists, Entries, Audio, Overview };
struct Holder {
  virtual ~Holder() = default;
  Search search = Search::Systems;
};
// Registers the holder (taking it over) and returns its cookie, whose bytes live in a static
// buffer of the search kind that the next begin of that kind overwrites.
vs_cookie_t cookie_open(Holder* holder, Search search);
// The same for the searches that keep one library-wide holder: the holder of the previous begin
// of that search kind ends, and its cookie no longer resolves.
vs_cookie_t cookie_open_single(Holder* holder, Search search);
// The holder of a cookie, or null.
Holder* cookie_find(const vs_cookie_t& cookie, Search search);
// Ends the holder of a cookie; false when the cookie names none.
bool cookie_close(const vs_cookie_t& cookie, Search search);

// The records of a module's search, sorted by name in ascending byte order, and the read
// position of the next page.
struct RecordList : Holder {
  std::vector<std::vector<uint8_t>> records;
  size_t pos = 0;
  uint32_t listtyp = 0;
};
// Fills `list` with the module's records (`size` bytes each, read one by one; unreadable ones are
// left out) and sorts them by the name at `name_at`. 0, 11 when the id list fails, 30 or 14 when
// it cannot be held.
using ReadView = uint32_t (*)(const void*, void*, dbv_client_t*);
using EqualKeysView = uint32_t (*)(const void*, void*, int32_t, dbv_client_t*);
uint32_t record_list_fill(RecordList& list, EqualKeysView ids_view, ReadView read, size_t size, size_t name_at,
                          size_t name_width, uint32_t module);

// Module record by id: the view result.
uint32_t module_get(uint32_t id, uint8_t* image);

// Ids of the records whose module key equals `module`, through one of the family's equal-key
// views (every one, however many). The view result; not found is an empty list.
uint32_t ids_of_module(EqualKeysView view, uint32_t module, std::vector<uint32_t>& out);

// Text helpers over fixed-width fields.
inline size_t width(const char* text, size_t w) { return strnlen(text, w); }
void text_put(char* to, size_t to_size, const char* from, size_t from_width);

// Charge-account check shared by actions and list entries: empty is valid; otherwise valid
// digits of kind 1, and (with `internal`) an internal number of type 1, 2 or 3.
bool account_valid(const char* account, size_t w, bool internal);

}  // namespace kfgr::aa
