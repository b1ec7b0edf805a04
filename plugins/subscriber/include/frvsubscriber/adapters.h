// Record version adapters of the subscriber dialog: the dialog works on the newest key record
// (vs_tainfo2_t) and terminal settings record (vs_egeinst5_t); systems of older service interface
// versions read and write older layouts, which these pure functions convert.
#pragma once

#include <telvoidl/telvo.h>

#include <cstddef>

namespace frvsubscriber {

// Key records. Only a DS key (typ 6) or a function key (typ 9) keeps its feature list; the
// target's list is a new task-memory block that the caller owns (count 0: no block). Every other
// key gets an empty list. Answers false when a non-empty list could not be copied (no memory, or
// a source that claims elements without a block): the target then has an empty list and must not
// be written or shown as the key's features, or the key would lose them.
bool TaInfoToTaInfo2(vs_tainfo2_t& target, const vs_tainfo_t& source);
bool TaInfo2ToTaInfo(vs_tainfo_t& target, const vs_tainfo2_t& source);

// Terminal settings: the 18 shared fields and `flags` unchanged, the V.24 block translated.
vs_egeinst5_t& EgEinst4ToEgEinst5(vs_egeinst5_t& target, const vs_egeinst4_t& source);
vs_egeinst4_t& EgEinst5ToEgEinst4(vs_egeinst4_t& target, const vs_egeinst5_t& source);

// The V.24 block between the older numeric coding and the enumerations.
vs_v24einst_t& V24ParamToV24Einst(vs_v24einst_t& target, const vs_v24param_t& source);
vs_v24param_t& V24EinstToV24Param(vs_v24param_t& target, const vs_v24einst_t& source);

// Where the key adapters take their feature blocks (CoTaskMemAlloc unless a test replaces it;
// null restores it).
using FeatureAllocator = void* (*)(size_t bytes);
void SetFeatureAllocator(FeatureAllocator allocate);

}  // namespace frvsubscriber
