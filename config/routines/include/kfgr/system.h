// Routines of the system family that no service slot calls: the web configurator's
// remote-service pages use them directly.
#pragma once

#include <cstdint>

#include "kfgr/kfgr.h"

// A client address of remote service access (52 bytes). In check calls `id` carries the kind of
// check (1 new address, 2 changed address) and `ipaddr` starts after a second word holding the
// client id: use kfgr_rsaipadrcheck_t for those.
struct vs_rsaipadrinfo_t {
  uint32_t id;
  char ipaddr[16];
  char name[28];  // at most 26 characters are kept
  int32_t aktiv;  // only the low byte is stored
};
static_assert(sizeof(vs_rsaipadrinfo_t) == 52, "remote-service client record");

// Check request: kind 1 (new address) or 2 (changed address of client `id`) and the record.
struct kfgr_rsaipadrcheck_t {
  uint32_t kind;
  vs_rsaipadrinfo_t info;
};

// One page of the client search: the cookie to pass on, the count asked for and the records.
struct kfgr_rsaipadrsearch_t {
  vs_cookie_t cookie;
  uint32_t n;
  uint32_t count;
  vs_rsaipadrinfo_t* list;  // static array of 20, overwritten by the next call
};

// Creates a client (ipaddr, name, aktiv): the record with its new id. 14 at 256 clients, 12 for
// an address in use, 18 for a duplicate, 16 without the remote-service-access record, the
// converter's code for an unreadable address.
kfgr_result_t<vs_rsaipadrinfo_t> kfgr__vs_rsaipadr_create(vs_rsaipadrinfo_t info);
kfgr_result_t<vs_bool_t> kfgr__vs_rsaipadr_delete(uint32_t id);
// Bit mask of the failing fields (0 valid): 0x40 address unreadable or in use, 0x100 no room,
// 0x200 the remote-service-access record unreadable. Status 12 for an unknown kind or client.
kfgr_result_t<uint32_t> kfgr__vs_rsaipadrinfo_check(kfgr_rsaipadrcheck_t check);
kfgr_result_t<vs_rsaipadrinfo_t> kfgr__vs_rsaipadrinfo_default();
kfgr_result_t<vs_rsaipadrinfo_t> kfgr__vs_rsaipadrinfo_get(uint32_t id);
kfgr_result_t<vs_rsaipadrinfo_t> kfgr__vs_rsaipadrinfo_set(vs_rsaipadrinfo_t info);
// One search at a time: next returns up to n (at most 20) clients from the cookie's position.
kfgr_result_t<vs_cookie_t> kfgr__vs_rsaipadrsearch_begin();
kfgr_result_t<kfgr_rsaipadrsearch_t> kfgr__vs_rsaipadrsearch_next(vs_cookie_t cookie, uint32_t n);
kfgr_result_t<vs_bool_t> kfgr__vs_rsaipadrsearch_end(vs_cookie_t cookie);

// Service parameters check (kind must be 1): bit mask of the failing fields, 0 when every value
// may be written: 0x01 to 0x08 the service number, 0x10 the time-out, 0x40 the address.
kfgr_result_t<uint32_t> kfgr__vs_serviceparameter2_check(uint32_t kind, vs_serviceparameter2_t info);
