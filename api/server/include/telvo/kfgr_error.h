// The error block of the configuration routines, as it arrives offline and in every RPC
// result: a catalogue code and its message parameters. The record is the service type
// library's own (kfgr_errorinfo_t, kfgr_msgparam_t, KFGR_MSGPARAM_INT/TEXT).
#pragma once

#include <telvoidl/telvo.h>

static_assert(sizeof(kfgr_msgparam_t) == 36, "stored and sent layout");
