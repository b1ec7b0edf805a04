/*
 * Converts key, V.24 and terminal settings records between an older and a newer layout, in both
 * directions. Key conversion clears the target, copies the shared fields and then deep-copies the
 * feature list into a fresh block, so it can fail and returns bool. V.24 and settings conversion
 * only fills the record the caller passes in and returns a reference to it. The block allocator is
 * one setting shared by both key conversions, so it has to be set before the first of them if
 * CoTaskMemAlloc is not wanted.
 */
#include "frvsubscriber/adapters.h"

#include <cstring>

#include "platform/com/runtime.h"

namespace frvsubscriber {

namespace {

// While this is null, feature blocks come from CoTaskMemAlloc. Whoever frees a block must use the
// counterpart of the allocator that was set when the block was made.
FeatureAllocator g_allocate = nullptr;

void* allocate(size_t bytes) {
  return g_allocate ? g_allocate(bytes) : platform::com::CoTaskMemAlloc(bytes);
}

bool keeps_features(vs_tatyp_t type) { return type == VS_TATYP_DS || type == VS_TATYP_FKT; }

// Copies the fields both key layouts share.
template <class Target, class Source>
void copy_key_fields(Target& target, const Source& source) {
  // Clears the whole record, so fields without a counterpart in the other layout read as zero. A
  // feature list pointer already in the target is overwritten, not freed, so the target must not
  // own one.
  std::memset(static_cast<void*>(&target), 0, sizeof target);
  target.taid = source.taid;
  target.egid = source.egid;
  target.pos = source.pos;
  target.typ = source.typ;
  target.talabel = source.talabel;
  target.gtaattr = source.gtaattr;
  target.ftaattr.verknart = source.ftaattr.verknart;
}

// The feature list of `source` (count, elements) copied into a new block of `Out` elements by
// `convert`; false when it cannot be had. An empty or not kept list is no failure.
template <class Out, class In, class Convert>
bool copy_features(vs_tatyp_t type, u_int count, const In* in, u_int& out_count, Out*& out, Convert convert) {
  // The outputs are emptied first and filled in only after the last element is converted, so a
  // false return leaves a count of 0 and a null pointer, never a half-filled block.
  out_count = 0;
  out = nullptr;
  // Only DS and FKT keys carry features. For another type the list is dropped even when count is
  // not 0, and that still counts as success.
  if (!keeps_features(type) || count == 0) return true;
  if (!in) return false;
  auto* block = static_cast<Out*>(allocate(sizeof(Out) * count));
  if (!block) return false;
  for (u_int i = 0; i < count; ++i) convert(block[i], in[i]);
  out = block;
  out_count = count;
  return true;
}

}  // namespace

void SetFeatureAllocator(FeatureAllocator allocate_block) { g_allocate = allocate_block; }

bool TaInfoToTaInfo2(vs_tainfo2_t& target, const vs_tainfo_t& source) {
  copy_key_fields(target, source);
  const auto& in = source.ftaattr.infolist;
  auto& out = target.ftaattr.infolist;
  return copy_features(source.typ, in.vs_talminfolist_t_len, in.vs_talminfolist_t_val, out.vs_talminfo2list_t_len,
                       out.vs_talminfo2list_t_val, [](vs_talminfo2_t& to, const vs_talminfo_t& from) {
                         std::memset(static_cast<void*>(&to), 0, sizeof to);
                         std::memcpy(static_cast<void*>(&to), &from, sizeof from);
                         to.firmanr = 0;
                       });
}

bool TaInfo2ToTaInfo(vs_tainfo_t& target, const vs_tainfo2_t& source) {
  copy_key_fields(target, source);
  const auto& in = source.ftaattr.infolist;
  auto& out = target.ftaattr.infolist;
  return copy_features(source.typ, in.vs_talminfo2list_t_len, in.vs_talminfo2list_t_val, out.vs_talminfolist_t_len,
                       out.vs_talminfolist_t_val, [](vs_talminfo_t& to, const vs_talminfo2_t& from) {
                         // Copies just the leading part that both elements share. The tenant
                         // number behind it is lost, so a record converted down and up again comes
                         // back with firmanr 0.
                         std::memcpy(static_cast<void*>(&to), &from, sizeof to);
                       });
}

// vs_talminfo2_t is vs_talminfo_t followed by the tenant number; the copies above rely on it.
static_assert(offsetof(vs_talminfo2_t, firmanr) == sizeof(vs_talminfo_t));

// Translates the plain numbers of the old record into enum values; a number without a case becomes
// the NONE or NOPARITY value. For example func 2 gives TAPI, while func 1 gives VS_V24MODE_NONE.
vs_v24einst_t& V24ParamToV24Einst(vs_v24einst_t& target, const vs_v24param_t& source) {
  switch (static_cast<int>(source.func)) {
    case 0: target.v24mode = VS_V24MODE_OFF; break;
    case 2: target.v24mode = VS_V24MODE_TAPI; break;
    case 3: target.v24mode = VS_V24MODE_DRUCKER; break;
    default: target.v24mode = VS_V24MODE_NONE; break;
  }
  switch (source.baudrate) {
    case 300: target.baudrate = VS_BAUD_300; break;
    case 600: target.baudrate = VS_BAUD_600; break;
    case 1200: target.baudrate = VS_BAUD_1200; break;
    case 2400: target.baudrate = VS_BAUD_2400; break;
    case 4800: target.baudrate = VS_BAUD_4800; break;
    case 9600: target.baudrate = VS_BAUD_9600; break;
    default: target.baudrate = VS_BAUD_NONE; break;
  }
  switch (static_cast<int>(source.parity)) {
    case 1: target.parity = VS_PARITY_ODD; break;
    case 2: target.parity = VS_PARITY_EVEN; break;
    default: target.parity = VS_PARITY_NOPARITY; break;
  }
  switch (source.databits) {
    case 0: target.databits = VS_DATABITS_7; break;
    case 1: target.databits = VS_DATABITS_8; break;
    default: target.databits = VS_DATABITS_NONE; break;
  }
  switch (static_cast<int>(source.stopbits)) {
    case 0: target.stopbits = VS_STOPBITS_1; break;
    case 1: target.stopbits = VS_STOPBITS_2; break;
    default: target.stopbits = VS_STOPBITS_NONE; break;
  }
  return target;
}

// Reverse of V24ParamToV24Einst, though not for each value: mode NONE is written as 0, which reads
// back as OFF, and unset data bits are written as 0, which reads back as 7 bits.
vs_v24param_t& V24EinstToV24Param(vs_v24param_t& target, const vs_v24einst_t& source) {
  target.func = static_cast<vs_intfunc_t>(source.v24mode == VS_V24MODE_TAPI      ? 2
                                          : source.v24mode == VS_V24MODE_DRUCKER ? 3
                                                                                 : 0);
  switch (source.baudrate) {
    case VS_BAUD_1200: target.baudrate = 1200; break;
    case VS_BAUD_2400: target.baudrate = 2400; break;
    case VS_BAUD_4800: target.baudrate = 4800; break;
    case VS_BAUD_9600: target.baudrate = 9600; break;
    case VS_BAUD_300: target.baudrate = 300; break;
    case VS_BAUD_600: target.baudrate = 600; break;
    default: target.baudrate = 0; break;
  }
  target.parity = static_cast<vs_parity_t>(source.parity == VS_PARITY_EVEN ? 2 : source.parity == VS_PARITY_ODD ? 1 : 0);
  target.databits = source.databits == VS_DATABITS_8 ? 1 : 0;
  // Here -1 stands for "not set". The forward switch has no case for it and yields
  // VS_STOPBITS_NONE, so this state survives a round trip.
  target.stopbits = static_cast<vs_stopbits_t>(source.stopbits == VS_STOPBITS_1   ? 0
                                               : source.stopbits == VS_STOPBITS_2 ? 1
                                                                                  : -1);
  return target;
}

namespace {
// Copies the 18 settings fields both layouts share (egid .. mfvauto) and the flags word.
template <class Target, class Source>
void copy_settings(Target& target, const Source& source) {
  // One byte count serves both directions below, which works only while the V.24 part starts at
  // the same offset in both records. A field added to one layout alone stops the build here.
  static_assert(offsetof(vs_egeinst4_t, v24param) == offsetof(vs_egeinst5_t, v24einst));
  std::memcpy(static_cast<void*>(&target), &source, offsetof(vs_egeinst4_t, v24param));
  target.flags = source.flags;
}
}  // namespace

// Target bytes outside the copied prefix, the flags and the V.24 part keep what the caller had in
// them, as the target is not cleared first.
vs_egeinst5_t& EgEinst4ToEgEinst5(vs_egeinst5_t& target, const vs_egeinst4_t& source) {
  copy_settings(target, source);
  V24ParamToV24Einst(target.v24einst, source.v24param);
  return target;
}

vs_egeinst4_t& EgEinst5ToEgEinst4(vs_egeinst4_t& target, const vs_egeinst5_t& source) {
  copy_settings(target, source);
  V24EinstToV24Param(target.v24param, source.v24einst);
  return target;
}

}  // namespace frvsubscriber
