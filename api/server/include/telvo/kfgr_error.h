// The error block of the configuration routines, as it arrives offline and in every RPC
// result: a catalogue code and its message parameters. (Kept here until the service type
// library provides the record.)
#pragma once

#include <cstdint>

extern "C" {

enum kfgr_msgparam_type_t : int32_t {
  KFGR_MSGPARAM_INT = 1,   // the integer in `value`
  KFGR_MSGPARAM_TEXT = 2,  // the 24 characters of `text`
};

// One insert of an error text; 36 bytes.
struct kfgr_msgparam_t {
  uint32_t number;  // the insert it fills, 1-based
  int32_t type;     // kfgr_msgparam_type_t
  int32_t value;
  char text[24];    // system 8-bit characters, not necessarily terminated
};
static_assert(sizeof(kfgr_msgparam_t) == 36, "stored and sent layout");

struct kfgr_errorinfo_t {
  uint32_t code;  // message-catalogue id
  struct {
    uint32_t msgparam_len;
    kfgr_msgparam_t* msgparam_val;
  } msgparam;
};

}
