// Record adapters over the service interface generations 1 to 15. The byte ranges below are the
// ones the records share; the static_asserts tie them to the generated record layouts.
#include "records.h"

#include <cstddef>
#include <cstring>
#include <memory>

#include "ferovan/guards.h"
#include "frvtools/service_calls.h"
#include "frvtools/service_session.h"
#include "frvtools/sysparams.h"
#include "platform/com/runtime.h"

namespace frvhardware {

namespace com = platform::com;
using namespace telvo;
using frvtools::check_call;

// The 16 bytes an older frame lacks are 60-75: the flags, then the three masks. The first 60 bytes
// are the same in both layouts, so frames convert with one copy from offset 0.
static_assert(sizeof(vs_rainfo_t) == 60 && sizeof(vs_rainfo2_t) == 76);
static_assert(offsetof(vs_rainfo2_t, flags) == 60 && offsetof(vs_rainfo2_t, stainfo3) == 72);
static_assert(sizeof(vs_sbginfo_t) == 84 && sizeof(vs_sbginfo2_t) == 196 && sizeof(vs_sbginfo3_t) == 528 &&
              sizeof(vs_sbginfo4_t) == 540 && sizeof(vs_sbgipinfo3_t) == 124);
// The newest controller layout inserts 12 bytes at 208, starting with `ipcaps`: what stood at 208
// in vs_sbginfo3_t stands at 220. The tails are equally long, 528 - 208 = 540 - 220 = 320 bytes.
// The last line ties `intverbmax` to 196, where vs_sbginfo2_t ends.
static_assert(offsetof(vs_sbginfo3_t, ipaddr_appl) == 208 && offsetof(vs_sbginfo4_t, ipaddr_appl) == 220 &&
              offsetof(vs_sbginfo4_t, sbgipinfo3) + offsetof(vs_sbgipinfo3_t, ipcaps) == 208 &&
              offsetof(vs_sbginfo3_t, sbgipinfo2) + offsetof(vs_sbgipinfo2_t, intverbmax) == 196);
static_assert(sizeof(vs_dhcpinfo_t) == 40 && sizeof(vs_dhcpinfo2_t) == 372 && sizeof(vs_dhcpinfo3_t) == 388 &&
              offsetof(vs_dhcpinfo2_t, leasetime) == 40);
// In the oldest terminal record `adapter` stands at 108, the place that holds the DECT flags from
// vs_eginfo2_t on. A straight prefix copy between the two must therefore stop at 108.
static_assert(sizeof(vs_eginfo_t) == 124 && offsetof(vs_eginfo_t, adapter) == 108);
static_assert(sizeof(vs_eginfo2_t) == 216 && offsetof(vs_eginfo2_t, eginfodect2) == 80 &&
              offsetof(vs_eginfo2_t, adapter) == 120 && offsetof(vs_eginfo2_t, flags) == 136 &&
              offsetof(vs_eginfo2_t, voipinfo) == 140);
// From `adapter` to the end, each layout from vs_eginfo2_t on has the same 96 bytes: 216 - 120,
// 256 - 160, 264 - 168 and 308 - 212. The terminal conversions move this tail as one block.
static_assert(sizeof(vs_eginfo3_t) == 256 && offsetof(vs_eginfo3_t, adapter) == 160 && offsetof(vs_eginfo3_t, flags) == 176);
static_assert(sizeof(vs_eginfo4_t) == 264 && offsetof(vs_eginfo4_t, adapter) == 168 && offsetof(vs_eginfo4_t, flags) == 184);
static_assert(sizeof(vs_eginfo5_t) == 308 && offsetof(vs_eginfo5_t, ext3b) == 188 && offsetof(vs_eginfo5_t, adapter) == 212 &&
              offsetof(vs_eginfo5_t, flags) == 228);
static_assert(offsetof(vs_eginfo2_t, eginfodect2) + offsetof(vs_eginfodect2_t, flags) == 108);

namespace {

// Queries for a newer interface. The result code is dropped on purpose of the test that follows:
// an empty pointer means that the server does not offer the interface, or that `server` is null.
// The ComPtr releases the interface when the caller's scope ends, also by an exception.
template <class I>
com::ComPtr<I> ask(ITelvo* server) {
  com::ComPtr<I> p;
  if (server) server->QueryInterface(I::iid, p.put_void());
  return p;
}

// The first query of every adapter goes through here, so a null server throws E_POINTER before a
// later `server->` call could use it. An interface that is not offered is no error: the pointer
// comes back empty and the caller tries the next older one.
template <class I>
com::ComPtr<I> need(ITelvo* server) {
  if (!server) throw com::ComError(com::E_POINTER);
  return ask<I>(server);
}

// Copies `n` bytes from `from` at `from_at` into `to` at `to_at`.
template <class To, class From>
void move_bytes(To& to, size_t to_at, const From& from, size_t from_at, size_t n) {
  // Only the types are checked here, not the ranges: the caller must keep `to_at + n` and `from_at
  // + n` inside their records. The layout assertions above are what the numbers rest on.
  static_assert(std::is_trivially_copyable_v<To> && std::is_trivially_copyable_v<From>);
  std::memcpy(reinterpret_cast<uint8_t*>(&to) + to_at, reinterpret_cast<const uint8_t*>(&from) + from_at, n);
}

// Gives a field by its offset, so that one constant serves several layouts. `at` must be the start
// of a 32-bit field inside the record.
template <class T>
uint32_t& word_at(T& record, size_t at) {
  return *reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(&record) + at);
}

constexpr size_t kDectFlags = 108;  // the DECT flags in every terminal layout from vs_eginfo2_t

}  // namespace

// ---- frames

vs_rainfo2_t WidenFrame(const vs_rainfo_t& old) {
  vs_rainfo2_t r{};
  move_bytes(r, 0, old, 0, sizeof old);
  r.flags = kOldFrameFlags;
  return r;
}

// Keeps bytes 0-59. Flags and masks are not sent to an older server, and the answer widened
// afterwards shows 0x5FF and zero masks whatever the caller had set.
vs_rainfo_t NarrowFrame(const vs_rainfo2_t& record) {
  vs_rainfo_t r{};
  move_bytes(r, 0, record, 0, sizeof r);
  return r;
}

// The guard takes over the list only after the call has succeeded, and then frees it on every way
// out, also when growing the vector throws. A null list from the service gives an empty vector.
std::vector<vs_rainfo2_t> ReadFrameList(ITelvo* server) {
  std::vector<vs_rainfo2_t> out;
  if (auto t5 = need<ITelvo5>(server)) {
    vs_rainfo2list_t* list = nullptr;
    check_call(t5->rainfo2list_get(&list));
    Ferovan::CAutoCoTaskMemFreeVarArray<vs_rainfo2list_t> guard(list);
    if (list) out.assign(list->vs_rainfo2list_t_val, list->vs_rainfo2list_t_val + list->vs_rainfo2list_t_len);
    return out;
  }
  vs_rainfolist_t* list = nullptr;
  check_call(server->rainfolist_get(&list));
  Ferovan::CAutoCoTaskMemFreeVarArray<vs_rainfolist_t> guard(list);
  if (list)
    for (u_int i = 0; i < list->vs_rainfolist_t_len; ++i) out.push_back(WidenFrame(list->vs_rainfolist_t_val[i]));
  return out;
}

// `record` is both input and output: on the older path its masks survive, so the caller must pass
// an initialised record. It is assigned only after the call has succeeded; a failure leaves it as
// it was.
void ReadFrameDefaults(ITelvo* server, vs_rainfo2_t& record) {
  if (auto t5 = need<ITelvo5>(server)) {
    frvtools::TaskBlock<vs_rainfo2_t> a;
    check_call(t5->ra_default2(a.out()));
    record = a.get();
    return;
  }
  frvtools::TaskBlock<vs_rainfo_t> a;
  check_call(server->ra_default(a.out()));
  move_bytes(record, 0, a.get(), 0, sizeof(vs_rainfo_t));
  record.flags = kOldFrameFlags;
}

// The service gets a local copy, as in the other write functions, because the call takes a pointer
// to a modifiable record and the caller's is const. The caller must go on with the returned
// record, which is the server's answer.
vs_rainfo2_t CreateFrame(ITelvo* server, const vs_rainfo2_t& record) {
  if (auto t5 = need<ITelvo5>(server)) {
    vs_rainfo2_t in = record;
    frvtools::TaskBlock<vs_rainfo2_t> a;
    check_call(t5->ra_create2(&in, a.out()));
    return a.get();
  }
  vs_rainfo_t in = NarrowFrame(record);
  frvtools::TaskBlock<vs_rainfo_t> a;
  check_call(server->ra_create(&in, a.out()));
  return WidenFrame(a.get());
}

vs_rainfo2_t WriteFrame(ITelvo* server, const vs_rainfo2_t& record) {
  if (auto t5 = need<ITelvo5>(server)) {
    vs_rainfo2_t in = record;
    frvtools::TaskBlock<vs_rainfo2_t> a;
    check_call(t5->rainfo2_set(&in, a.out()));
    return a.get();
  }
  vs_rainfo_t in = NarrowFrame(record);
  frvtools::TaskBlock<vs_rainfo_t> a;
  check_call(server->rainfo_set(&in, a.out()));
  return WidenFrame(a.get());
}

// ---- modules

void ReadModuleRecord(ITelvo* server, vs_id_t bgid, vs_bginfo3_t& record) {
  // The order matters: the first interface that answers wins, so the newest has to be asked first,
  // or a newer server would be read through a record with fewer fields.
  if (auto t8 = need<ITelvo8>(server)) {
    frvtools::TaskBlock<vs_bginfo3_t> a;
    check_call(t8->bginfo3_get(bgid, a.out()));
    record = a.get();
  } else if (auto t3 = ask<ITelvo3>(server)) {
    frvtools::TaskBlock<vs_bginfo2_t> a;
    check_call(t3->bginfo2_get(bgid, a.out()));
    move_bytes(record, 0, a.get(), 0, sizeof(vs_bginfo2_t));
    record.bgtypist = VS_BGTYP_NONE;
  } else {
    frvtools::TaskBlock<vs_bginfo_t> a;
    check_call(server->bginfo_get(bgid, a.out()));
    move_bytes(record, 0, a.get(), 0, sizeof(vs_bginfo_t));
    // The older record carries no flags, so the ten low bits are set here. Only the bytes of
    // vs_bginfo_t and these two fields are written; anything else in `record` stays.
    record.flags = 0x3FF;
    record.bgtypist = VS_BGTYP_NONE;
  }
}

namespace {

// Unlike ReadModuleRecord, the overloads start from a zeroed record, so nothing of a caller's
// earlier record shows through in the fields that the older layout lacks.
vs_bginfo3_t widen_module(const vs_bginfo2_t& r) {
  vs_bginfo3_t out{};
  move_bytes(out, 0, r, 0, sizeof r);
  out.bgtypist = VS_BGTYP_NONE;
  return out;
}

vs_bginfo3_t widen_module(const vs_bginfo_t& r) {
  vs_bginfo3_t out{};
  move_bytes(out, 0, r, 0, sizeof r);
  out.flags = 0x3FF;
  out.bgtypist = VS_BGTYP_NONE;
  return out;
}

// Cuts the record to the older layout. `bgtypist` is lost on the way: a module written through
// here comes back from widen_module with VS_BGTYP_NONE.
vs_bginfo2_t narrow2(const vs_bginfo3_t& r) {
  vs_bginfo2_t out{};
  move_bytes(out, 0, r, 0, sizeof out);
  return out;
}

vs_bginfo_t narrow1(const vs_bginfo3_t& r) {
  vs_bginfo_t out{};
  move_bytes(out, 0, r, 0, sizeof out);
  return out;
}

// Takes ownership of a service list and hands its elements to `add` in order. The guard stands
// before the null test and frees the list even when `add` throws. `add` must copy what it keeps,
// since the elements are gone on return.
template <class List, class Out>
void take_list(List* list, Out&& add) {
  Ferovan::CAutoCoTaskMemFreeVarArray<List> guard(list);
  if (!list) return;
  // The binding goes by position, so one template serves lists whose members have different names.
  // It needs a list type with exactly two members, the length first and the array second.
  const auto& [len, val] = *list;
  for (u_int i = 0; i < len; ++i) add(val[i]);
}

}  // namespace

std::vector<vs_bginfo3_t> ReadModuleList(ITelvo* server, vs_id_t raid) {
  std::vector<vs_bginfo3_t> out;
  if (auto t8 = need<ITelvo8>(server)) {
    vs_bginfo3list_t* list = nullptr;
    check_call(t8->bginfo3list_get(raid, &list));
    take_list(list, [&](const vs_bginfo3_t& r) { out.push_back(r); });
  } else if (auto t3 = ask<ITelvo3>(server)) {
    vs_bginfo2list_t* list = nullptr;
    check_call(t3->bginfo2list_get(raid, &list));
    take_list(list, [&](const vs_bginfo2_t& r) { out.push_back(widen_module(r)); });
  } else {
    vs_bginfolist_t* list = nullptr;
    check_call(server->bginfolist_get(raid, &list));
    take_list(list, [&](const vs_bginfo_t& r) { out.push_back(widen_module(r)); });
  }
  return out;
}

vs_bginfo3_t CreateModule(ITelvo* server, vs_id_t raid, const vs_bginfo3_t& record) {
  if (auto t8 = need<ITelvo8>(server)) {
    vs_bginfo3_t in = record;
    frvtools::TaskBlock<vs_bginfo3_t> a;
    check_call(t8->bg_create3(raid, &in, a.out()));
    return a.get();
  }
  if (auto t3 = ask<ITelvo3>(server)) {
    vs_bginfo2_t in = narrow2(record);
    frvtools::TaskBlock<vs_bginfo2_t> a;
    check_call(t3->bg_create2(raid, &in, a.out()));
    return widen_module(a.get());
  }
  vs_bginfo_t in = narrow1(record);
  frvtools::TaskBlock<vs_bginfo_t> a;
  check_call(server->bg_create(raid, &in, a.out()));
  return widen_module(a.get());
}

vs_bginfo3_t WriteModuleRecord(ITelvo* server, const vs_bginfo3_t& record) {
  if (auto t8 = need<ITelvo8>(server)) {
    vs_bginfo3_t in = record;
    frvtools::TaskBlock<vs_bginfo3_t> a;
    check_call(t8->bginfo3_set(&in, a.out()));
    return a.get();
  }
  if (auto t3 = ask<ITelvo3>(server)) {
    vs_bginfo2_t in = narrow2(record);
    frvtools::TaskBlock<vs_bginfo2_t> a;
    check_call(t3->bginfo2_set(&in, a.out()));
    return widen_module(a.get());
  }
  vs_bginfo_t in = narrow1(record);
  frvtools::TaskBlock<vs_bginfo_t> a;
  check_call(server->bginfo_set(&in, a.out()));
  return widen_module(a.get());
}

vs_bginfo3_t ResetModule(ITelvo* server, vs_id_t bgid) {
  if (auto t8 = need<ITelvo8>(server)) {
    frvtools::TaskBlock<vs_bginfo3_t> a;
    check_call(t8->bg_reset3(bgid, a.out()));
    return a.get();
  }
  // There is no older way to reset: a server with ITelvo3 but not ITelvo4 can still be read and
  // written by the functions above, but ends here with E_NOINTERFACE.
  auto t4 = ask<ITelvo4>(server);
  if (!t4) throw com::ComError(com::E_NOINTERFACE);
  frvtools::TaskBlock<vs_bginfo2_t> a;
  check_call(t4->bg_reset(bgid, a.out()));
  return widen_module(a.get());
}

// ---- controllers
// ---- controllers

vs_sbginfo4_t Sbginfo4FromSbginfo3(const vs_sbginfo3_t& r) {
  // Opens the 12-byte gap: bytes 0-207 stay, 208-527 move to 220-539. In the gap `ipcaps` gets its
  // ten low bits set and the rest stays zero. One straight copy would put the old `ipaddr_appl`
  // into `ipcaps`.
  vs_sbginfo4_t out{};
  move_bytes(out, 0, r, 0, 208);
  out.sbgipinfo3.ipcaps = 0x3FF;
  move_bytes(out, 220, r, 208, sizeof r - 208);
  return out;
}

// Closes the gap again, so 220-539 return to 208-527 and `ipcaps` is dropped. Going to
// vs_sbginfo3_t and back therefore always yields `ipcaps` 0x3FF, not the value that was there
// before.
vs_sbginfo3_t Sbginfo3FromSbginfo4(const vs_sbginfo4_t& r) {
  vs_sbginfo3_t out{};
  move_bytes(out, 0, r, 0, 208);
  move_bytes(out, 208, r, 220, sizeof out - 208);
  return out;
}

// The 196 copied bytes are the whole older record, and what follows, from `intverbmax` on, reads
// as zero.
vs_sbginfo3_t Sbginfo3FromSbginfo2(const vs_sbginfo2_t& r) {
  vs_sbginfo3_t out{};
  move_bytes(out, 0, r, 0, sizeof r);
  out.sbgipinfo2.intverbmax = 0;
  out.sbgipinfo2.extverbmax = 0;
  out.sbgipinfo2.verblimitvoip = vs_verblimitvoip_t{};
  return out;
}

vs_sbginfo2_t Sbginfo2FromSbginfo3(const vs_sbginfo3_t& r) {
  vs_sbginfo2_t out{};
  move_bytes(out, 0, r, 0, sizeof out);
  // Flag 0x100 is not passed on in the older layout: 0x1FF goes out as 0xFF. The other bits pass
  // unchanged.
  out.flags &= ~0x100u;
  return out;
}

// Only 84 bytes come from the server. The flags are set to 0xFF, the eight bits below 0x100, and
// everything else apart from `ipcaps` is zero.
vs_sbginfo4_t Sbginfo4FromSbginfo(const vs_sbginfo_t& r) {
  vs_sbginfo4_t out{};
  move_bytes(out, 0, r, 0, sizeof r);
  out.flags = 0xFF;
  out.sbgipinfo3.ipcaps = 0x3FF;
  return out;
}

vs_sbginfo4_t ReadControllerRecord(ITelvo* server, vs_id_t bgid) {
  if (auto t12 = need<ITelvo12>(server)) {
    frvtools::TaskBlock<vs_sbginfo4_t> a;
    check_call(t12->sbginfo4_get(bgid, a.out()));
    return a.get();
  }
  if (auto t5 = ask<ITelvo5>(server)) {
    frvtools::TaskBlock<vs_sbginfo3_t> a;
    check_call(t5->sbginfo3_get(bgid, a.out()));
    return Sbginfo4FromSbginfo3(a.get());
  }
  if (auto t3 = ask<ITelvo3>(server)) {
    frvtools::TaskBlock<vs_sbginfo2_t> a;
    check_call(t3->sbginfo2_get(bgid, a.out()));
    // Widens in two steps, so the result has both sets of defaults: the limits zero from the first
    // step, `ipcaps` 0x3FF from the second.
    return Sbginfo4FromSbginfo3(Sbginfo3FromSbginfo2(a.get()));
  }
  frvtools::TaskBlock<vs_sbginfo_t> a;
  check_call(server->sbginfo_get(bgid, a.out()));
  return Sbginfo4FromSbginfo(a.get());
}

vs_sbginfo4_t WriteControllerRecord(ITelvo* server, const vs_sbginfo4_t& record) {
  if (auto t12 = need<ITelvo12>(server)) {
    vs_sbginfo4_t in = record;
    frvtools::TaskBlock<vs_sbginfo4_t> a;
    check_call(t12->sbginfo4_set(&in, a.out()));
    return a.get();
  }
  // Both the ITelvo5 and the ITelvo3 path start from this record, the latter narrowing it once
  // more.
  vs_sbginfo3_t three = Sbginfo3FromSbginfo4(record);
  if (auto t5 = ask<ITelvo5>(server)) {
    frvtools::TaskBlock<vs_sbginfo3_t> a;
    check_call(t5->sbginfo3_set(&three, a.out()));
    return Sbginfo4FromSbginfo3(a.get());
  }
  if (auto t3 = ask<ITelvo3>(server)) {
    vs_sbginfo2_t two = Sbginfo2FromSbginfo3(three);
    frvtools::TaskBlock<vs_sbginfo2_t> a;
    check_call(t3->sbginfo2_set(&two, a.out()));
    return Sbginfo4FromSbginfo3(Sbginfo3FromSbginfo2(a.get()));
  }
  // The oldest layout is taken straight from the newest: its 84 bytes lie well before offset 208,
  // where the layouts begin to differ.
  vs_sbginfo_t one{};
  move_bytes(one, 0, record, 0, sizeof one);
  frvtools::TaskBlock<vs_sbginfo_t> a;
  check_call(server->sbginfo_set(&one, a.out()));
  return Sbginfo4FromSbginfo(a.get());
}

// ---- DHCP

vs_dhcpinfo3_t ConvertDhcpRecord(const vs_dhcpinfo_t& old) {
  vs_dhcpinfo3_t out{};
  move_bytes(out, 0, old, 0, sizeof old);
  // Set after the copy because the older record ends at byte 40, just where `leasetime` begins;
  // without this line it would read as 0.
  out.dhcpinfo2.leasetime = -1;
  return out;
}

namespace {
vs_dhcpinfo3_t widen_dhcp2(const vs_dhcpinfo2_t& r) {
  vs_dhcpinfo3_t out{};
  out.dhcpinfo2 = r;
  return out;
}
}  // namespace

vs_dhcpinfo3_t ReadDhcpRecord(ITelvo* server, vs_id_t dhcpid) {
  if (auto t13 = need<ITelvo13>(server)) {
    frvtools::TaskBlock<vs_dhcpinfo3_t> a;
    check_call(t13->dhcpinfo3_get(dhcpid, a.out()));
    return a.get();
  }
  if (auto t11 = ask<ITelvo11>(server)) {
    frvtools::TaskBlock<vs_dhcpinfo2_t> a;
    check_call(t11->dhcpinfo2_get(dhcpid, a.out()));
    return widen_dhcp2(a.get());
  }
  // The base interface is not tried, as DHCP records begin with ITelvo3; an older server gives
  // E_NOINTERFACE, here and when writing.
  auto t3 = ask<ITelvo3>(server);
  if (!t3) throw com::ComError(com::E_NOINTERFACE);
  frvtools::TaskBlock<vs_dhcpinfo_t> a;
  check_call(t3->dhcpinfo_get(dhcpid, a.out()));
  return ConvertDhcpRecord(a.get());
}

vs_dhcpinfo3_t WriteDhcpRecord(ITelvo* server, const vs_dhcpinfo3_t& record) {
  if (auto t13 = need<ITelvo13>(server)) {
    vs_dhcpinfo3_t in = record;
    frvtools::TaskBlock<vs_dhcpinfo3_t> a;
    check_call(t13->dhcpinfo3_set(&in, a.out()));
    return a.get();
  }
  if (auto t11 = ask<ITelvo11>(server)) {
    vs_dhcpinfo2_t in = record.dhcpinfo2;
    frvtools::TaskBlock<vs_dhcpinfo2_t> a;
    check_call(t11->dhcpinfo2_set(&in, a.out()));
    return widen_dhcp2(a.get());
  }
  auto t3 = ask<ITelvo3>(server);
  if (!t3) throw com::ComError(com::E_NOINTERFACE);
  // Only id, name and state reach such a server. A `leasetime` of 3600 in `record` is not sent,
  // and the returned record shows -1 in its place.
  vs_dhcpinfo_t in{};
  move_bytes(in, 0, record, 0, sizeof in);
  frvtools::TaskBlock<vs_dhcpinfo_t> a;
  check_call(t3->dhcpinfo_set(&in, a.out()));
  return ConvertDhcpRecord(a.get());
}

// ---- terminals
//
// vs_eginfo2_t  0-119 common, then adapter.. at 120-215
// vs_eginfo3_t  0-119 common, 120-159 added, then 160-255 (vs_eginfo2_t's 120-215)
// vs_eginfo4_t  0-159 of vs_eginfo3_t, 160-167 added, then 168-263 (vs_eginfo3_t's 160-255)
// vs_eginfo5_t  0-147 of vs_eginfo4_t, 148-187 added, 188-207 (vs_eginfo4_t's 148-167),
//               208-211 added, then 212-307 (vs_eginfo4_t's 168-263)

void CopyEgInfoRecord(const vs_eginfo2_t& from, vs_eginfo3_t& to) {
  // Bytes 120-159 of `to` are not touched. Callers rely on this: a read passes a zeroed record,
  // while WriteTerminalRecord passes the one it has just sent and so keeps its values there.
  move_bytes(to, 0, from, 0, 120);
  move_bytes(to, 160, from, 120, 96);
  // Clears DECT flag bits 5 to 9, so 0x3FF becomes 0x01F. The way back in EgInfo2FromEgInfo3
  // clears only bits 5 and 6, giving 0x39F for the same value.
  word_at(to, kDectFlags) &= ~0x3E0u;
}

vs_eginfo2_t EgInfo2FromEgInfo3(const vs_eginfo3_t& from) {
  vs_eginfo2_t to{};
  move_bytes(to, 0, from, 0, 120);
  move_bytes(to, 120, from, 160, 96);
  word_at(to, kDectFlags) &= ~0x060u;
  return to;
}

// Bytes 160-167 of `to` keep what they held, so pass a zeroed record unless they are meant to
// stay. DECT flag bits 10 and 11 are cleared in both directions between these layouts.
void EgInfo4FromEgInfo3(const vs_eginfo3_t& from, vs_eginfo4_t& to) {
  move_bytes(to, 0, from, 0, 160);
  move_bytes(to, 168, from, 160, 96);
  word_at(to, kDectFlags) &= ~0xC00u;
}

vs_eginfo3_t EgInfo3FromEgInfo4(const vs_eginfo4_t& from) {
  vs_eginfo3_t to{};
  move_bytes(to, 0, from, 0, 160);
  move_bytes(to, 160, from, 168, 96);
  word_at(to, kDectFlags) &= ~0xC00u;
  return to;
}

// Three blocks, because the new layout has two gaps: 148 + 20 + 96 = 264 bytes are copied, and the
// 40 bytes at 148 and 4 at 208 stay zero, which makes 308. For example, `adapter` goes from 168 to
// 212.
vs_eginfo5_t EgInfo5FromEgInfo4(const vs_eginfo4_t& from) {
  vs_eginfo5_t to{};
  move_bytes(to, 0, from, 0, 148);
  move_bytes(to, 188, from, 148, 20);
  move_bytes(to, 212, from, 168, 96);
  word_at(to, kDectFlags) &= ~0x1000u;
  return to;
}

// The exact reverse of the block moves above; the 44 bytes in the two gaps are dropped.
vs_eginfo4_t EgInfo4FromEgInfo5(const vs_eginfo5_t& from) {
  vs_eginfo4_t to{};
  move_bytes(to, 0, from, 0, 148);
  move_bytes(to, 148, from, 188, 20);
  move_bytes(to, 168, from, 212, 96);
  word_at(to, kDectFlags) &= ~0x1000u;
  return to;
}

void EgInfo3FromEgInfo(const vs_eginfo_t& from, vs_eginfo3_t& to) {
  vs_eginfo2_t two{};
  move_bytes(two, 0, from, 0, 108);  // up to and with the DECT part's ppnr, ipui and ac
  // The oldest record has no DECT flags, so the three lowest are set. CopyEgInfoRecord below
  // clears only bits 5 to 9, so the 7 reaches `to` unchanged.
  word_at(two, kDectFlags) = 7;
  move_bytes(two, 120, from, 108, 16);  // adapter and rea
  // All of the low 16 bits except 0x400. The 16 bytes copied before end at 136, where `flags`
  // begins, so the two do not overlap.
  two.flags = 0xFBFF;
  CopyEgInfoRecord(two, to);
}

// Goes through vs_eginfo2_t, in which `adapter` is back at 120; from there its 16 bytes move to
// 108. The DECT flags, the general flags and `voipinfo` are not carried.
vs_eginfo_t EgInfoFromEgInfo3(const vs_eginfo3_t& from) {
  const vs_eginfo2_t two = EgInfo2FromEgInfo3(from);
  vs_eginfo_t to{};
  move_bytes(to, 0, two, 0, 108);
  move_bytes(to, 108, two, 120, 16);
  return to;
}

namespace {

// `four` must start zeroed, since EgInfo4FromEgInfo3 leaves bytes 160-167 as they are.
vs_eginfo5_t widen3(const vs_eginfo3_t& three) {
  vs_eginfo4_t four{};
  EgInfo4FromEgInfo3(three, four);
  return EgInfo5FromEgInfo4(four);
}

}  // namespace

vs_eginfo5_t ReadTerminalRecord(ITelvo* server, vs_id_t egid) {
  if (auto t15 = need<ITelvo15>(server)) {
    frvtools::TaskBlock<vs_eginfo5_t> a;
    check_call(t15->eginfo5_get(egid, a.out()));
    return a.get();
  }
  if (auto t12 = ask<ITelvo12>(server)) {
    frvtools::TaskBlock<vs_eginfo4_t> a;
    check_call(t12->eginfo4_get(egid, a.out()));
    return EgInfo5FromEgInfo4(a.get());
  }
  if (auto t11 = ask<ITelvo11>(server)) {
    frvtools::TaskBlock<vs_eginfo3_t> a;
    check_call(t11->eginfo3_get(egid, a.out()));
    return widen3(a.get());
  }
  // Zeroed because both conversions below leave bytes 120-159 alone; otherwise they would reach
  // the caller with random content.
  vs_eginfo3_t three{};
  if (auto t3 = ask<ITelvo3>(server)) {
    frvtools::TaskBlock<vs_eginfo2_t> a;
    check_call(t3->eginfo2_get(egid, a.out()));
    CopyEgInfoRecord(a.get(), three);
  } else {
    frvtools::TaskBlock<vs_eginfo_t> a;
    check_call(server->eginfo_get(egid, a.out()));
    EgInfo3FromEgInfo(a.get(), three);
  }
  return widen3(three);
}

vs_eginfo5_t WriteTerminalRecord(ITelvo* server, const vs_eginfo5_t& record) {
  if (auto t15 = need<ITelvo15>(server)) {
    vs_eginfo5_t in = record;
    frvtools::TaskBlock<vs_eginfo5_t> a;
    check_call(t15->eginfo5_set(&in, a.out()));
    return a.get();
  }
  // From here on each step narrows the result of the step before, and every step clears the DECT
  // flag bits of the layout it leaves.
  vs_eginfo4_t four = EgInfo4FromEgInfo5(record);
  if (auto t12 = ask<ITelvo12>(server)) {
    frvtools::TaskBlock<vs_eginfo4_t> a;
    check_call(t12->eginfo4_set(&four, a.out()));
    return EgInfo5FromEgInfo4(a.get());
  }
  // No set method takes vs_eginfo3_t: older servers get the version-3 or version-1 record, and
  // the answer keeps the added bytes of what was written.
  vs_eginfo3_t three = EgInfo3FromEgInfo4(four);
  if (auto t3 = ask<ITelvo3>(server)) {
    vs_eginfo2_t two = EgInfo2FromEgInfo3(three);
    frvtools::TaskBlock<vs_eginfo2_t> a;
    check_call(t3->eginfo2_set(&two, a.out()));
    // Overwrites all but bytes 120-159 of `three`, which come back as the caller sent them
    // although this server never received them. What vs_eginfo4_t and vs_eginfo5_t added comes
    // back zero.
    CopyEgInfoRecord(a.get(), three);
    return widen3(three);
  }
  vs_eginfo_t one = EgInfoFromEgInfo3(three);
  frvtools::TaskBlock<vs_eginfo_t> a;
  check_call(server->eginfo_set(&one, a.out()));
  // Here the answer goes into a new zeroed record, so bytes 120-159 are zero, unlike on the
  // ITelvo3 path.
  vs_eginfo3_t back{};
  EgInfo3FromEgInfo(a.get(), back);
  return widen3(back);
}

// ---- system parameters

RackFloorLimits ReadRackFloorLimits(unsigned long version) {
  RackFloorLimits limits;
  // Version 13 still gets 3 and 5 without any call; 14 is the first to ask the system.
  if (version <= 13) return limits;
  unsigned rack = 0, floor = 0;
  com::check(FrvGetTelvoSysParamEx(VS_SYSPARAM_MAX_RACK_VAL, &rack, nullptr));
  com::check(FrvGetTelvoSysParamEx(VS_SYSPARAM_MAX_FLOOR_VAL, &floor, nullptr));
  // The values are taken as reported, with no lower bound: a 0 from the system replaces the
  // default. If either read fails, the exception leaves and no half-filled limits are returned.
  limits.rack = rack;
  limits.floor = floor;
  return limits;
}

}  // namespace frvhardware
