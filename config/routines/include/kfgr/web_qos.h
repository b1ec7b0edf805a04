// Connection limits of voice over IP for the web configurator: the system-wide limit, the
// connection count groups ("CC groups", named groups that count the connections of their trunk
// groups against a common maximum) and the group and maximum of each VoIP trunk group. Results
// follow the routines' convention: ok 1 and the value, or ok 0 and the error block.
#pragma once

#include <cstdint>

#include "kfgr/kfgr.h"

struct vs_voiplimitinfo_t {
  uint32_t on;  // 0 or 1
  uint16_t max_conn;
  uint16_t spare;
};
static_assert(sizeof(vs_voiplimitinfo_t) == 8, "VoIP limit record");

struct vs_conncountbndlinfo_t {
  uint32_t bndl_id;
  uint32_t cc_group_id;  // 0: none
  char name[20];         // the trunk group's number as text (read only)
  uint16_t max_conn;
  uint16_t spare;
};
static_assert(sizeof(vs_conncountbndlinfo_t) == 32, "trunk-group connection record");

struct vs_conncountgrpinfo_t {
  uint32_t id;
  char name[20];  // at most 16 characters and a terminating zero
  uint16_t max_conn;
  uint8_t counting;  // 0 or 1
  uint8_t spare[81];  // passed back unchanged
};
static_assert(sizeof(vs_conncountgrpinfo_t) == 108, "connection count group record");

constexpr uint32_t KFGR_CC_GROUPS = 100;
struct vs_conncountgrplist_t {
  uint32_t count;
  uint32_t ids[KFGR_CC_GROUPS];
};

kfgr_result_t<vs_voiplimitinfo_t> kfgr_web__voiplimitinfo_get();
kfgr_result_t<vs_voiplimitinfo_t> kfgr_web__voiplimitinfo_set(vs_voiplimitinfo_t info);
// Error 12 for an id that names no trunk group.
kfgr_result_t<vs_conncountbndlinfo_t> kfgr_web__conncountbndlinfo_get(const uint32_t* bndl_id);
// Error 12 for an unknown trunk group or CC group.
kfgr_result_t<vs_conncountbndlinfo_t> kfgr_web__conncountbndlinfo_set(vs_conncountbndlinfo_t info);
kfgr_result_t<vs_conncountgrplist_t> kfgr_web__conncountgrplist_get();
kfgr_result_t<vs_conncountgrpinfo_t> kfgr_web__conncountgrpinfo_get(const uint32_t* id);
// Error 12 for an empty name or one that another group has, or an unknown group.
kfgr_result_t<vs_conncountgrpinfo_t> kfgr_web__conncountgrpinfo_set(vs_conncountgrpinfo_t info);
kfgr_result_t<vs_conncountgrpinfo_t> kfgr_web__conncountgrp_default();
// The stored group with its new id; 12 as for set, 14 when 100 groups exist.
kfgr_result_t<vs_conncountgrpinfo_t> kfgr_web__conncountgrp_create(vs_conncountgrpinfo_t info);
// Deletes the group; its trunk groups count in no group afterwards.
kfgr_result_t<vs_bool_t> kfgr_web__conncountgrp_delete(const uint32_t* id);
