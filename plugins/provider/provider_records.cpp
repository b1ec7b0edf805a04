// The three layouts of the SIP provider record and the conversions between them.
#include <cstddef>
#include <cstring>

#include "provider_records.h"

namespace frvprovider {

namespace {

// Copies the fields [first, last] of one record into the same fields of another.
template <class To, class From>
void copy_span(To& to, size_t to_first, const From& from, size_t from_first, size_t bytes) {
  std::memcpy(reinterpret_cast<char*>(&to) + to_first, reinterpret_cast<const char*>(&from) + from_first, bytes);
}

// The first 152 bytes, the head, are taken from the same offsets in the three layouts, so one copy
// from offset 0 moves them.
constexpr size_t kHead = offsetof(vs_sipproviderinfo_t, swschalter);  // id .. timeout
constexpr size_t kShortSwitches = sizeof(vs_swschalter3_t);           // 64 characters
// bg .. prefixbinding in the 496/520-byte layouts, bg .. authentication in the 520-byte one.
constexpr size_t kBody1 = offsetof(vs_sipproviderinfo_t, reserve1) - offsetof(vs_sipproviderinfo_t, bg);
// Layout 2 has 24 bytes more than layout 1 ahead of the reserves: 288 - 264.
constexpr size_t kBody2 = offsetof(vs_sipproviderinfo2_t, reserve1) - offsetof(vs_sipproviderinfo2_t, bg);
constexpr size_t kReserves = 4 * sizeof(uint32_t);

// The copies below work on raw byte ranges, so a changed field would shift data silently; these
// checks stop the build instead. Layout 3 holds 128 switch characters, which puts bg at 152 + 128
// = 280, keepalive at 280 + 288 = 568 and the end of the record at 756 + 16 = 772.
static_assert(kHead == 152 && kBody1 == 264 && kBody2 == 288);
static_assert(offsetof(vs_sipproviderinfo3_t, bg) == 280 && offsetof(vs_sipproviderinfo3_t, trunktype) == 544);
static_assert(offsetof(vs_sipproviderinfo3_t, keepalive) == 568 && offsetof(vs_sipproviderinfo3_t, ddiheadervalue) == 724);
static_assert(offsetof(vs_sipproviderinfo3_t, reserve1) == 756 && offsetof(vs_sipproviderinfo2_t, reserve1) == 504);

}  // namespace

void CopyProviderRecord(vs_sipproviderinfo2_t& to, const vs_sipproviderinfo_t& from) {
  to = vs_sipproviderinfo2_t{};
  copy_span(to, 0, from, 0, offsetof(vs_sipproviderinfo_t, reserve1));
  // The reserves move from offset 480 to 504 and need a copy of their own; the 24 bytes in between
  // stay zero from the reset above, apart from uamode.
  copy_span(to, offsetof(vs_sipproviderinfo2_t, reserve1), from, offsetof(vs_sipproviderinfo_t, reserve1), kReserves);
  to.trunktype = 0;
  to.uamode = 0xFFFFFFFFu;
}

void CopyProviderRecord2To1(vs_sipproviderinfo_t& to, const vs_sipproviderinfo2_t& from) {
  to = vs_sipproviderinfo_t{};
  // Bytes 480 to 503 of the longer record have no place here and are dropped.
  copy_span(to, 0, from, 0, offsetof(vs_sipproviderinfo_t, reserve1));
  copy_span(to, offsetof(vs_sipproviderinfo_t, reserve1), from, offsetof(vs_sipproviderinfo2_t, reserve1), kReserves);
}

void CopyProviderRecord2To3(vs_sipproviderinfo3_t& to, const vs_sipproviderinfo2_t& from) {
  // Zeroing comes first because the upper 64 switch characters and the 188 bytes from keepalive to
  // ddiheadervalue (568 to 755) have no source in layout 2 and must read as empty.
  std::memset(static_cast<void*>(&to), 0, sizeof to);
  copy_span(to, 0, from, 0, kHead + kShortSwitches);
  copy_span(to, offsetof(vs_sipproviderinfo3_t, bg), from, offsetof(vs_sipproviderinfo2_t, bg), kBody2);
  copy_span(to, offsetof(vs_sipproviderinfo3_t, reserve1), from, offsetof(vs_sipproviderinfo2_t, reserve1), kReserves);
}

void CopyProviderRecord3To2(vs_sipproviderinfo2_t& to, const vs_sipproviderinfo3_t& from) {
  std::memset(static_cast<void*>(&to), 0, sizeof to);
  // Of the 128 switch characters 64 fit; a 70-character text loses its last six, and the copied
  // field then has no terminating zero.
  copy_span(to, 0, from, 0, kHead + kShortSwitches);
  copy_span(to, offsetof(vs_sipproviderinfo2_t, bg), from, offsetof(vs_sipproviderinfo3_t, bg), kBody2);
  copy_span(to, offsetof(vs_sipproviderinfo2_t, reserve1), from, offsetof(vs_sipproviderinfo3_t, reserve1), kReserves);
}

ProviderRecord WidenRecord(const vs_sipproviderinfo2_t& from) {
  ProviderRecord r;
  CopyProviderRecord2To3(r, from);
  return r;
}
ProviderRecord WidenRecord(const vs_sipproviderinfo_t& from) {
  // Going through layout 2 gives the result the defaults set there, trunktype 0 and uamode
  // 0xFFFFFFFF, instead of plain zeros.
  vs_sipproviderinfo2_t middle;
  CopyProviderRecord(middle, from);
  return WidenRecord(middle);
}
vs_sipproviderinfo2_t NarrowRecord2(const ProviderRecord& from) {
  vs_sipproviderinfo2_t r;
  CopyProviderRecord3To2(r, from);
  return r;
}
vs_sipproviderinfo_t NarrowRecord1(const ProviderRecord& from) {
  vs_sipproviderinfo_t r;
  CopyProviderRecord2To1(r, NarrowRecord2(from));
  return r;
}

void CopyAccountRecord(AccountRecord& to, const vs_sipaccountinfo_t& from) {
  to = AccountRecord{};
  to.id = from.id;
  to.providerid = from.providerid;
  to.accountname = from.accountname;
  to.description = from.description;
  // The copy length is that of the source field; the rest of the longer target keeps its zeros
  // from the reset.
  std::memcpy(to.username.sipusername, from.username.sipusername, sizeof from.username.sipusername);
  to.password = from.password;
  to.active = from.active;
  to.accselnr = from.accselnr;
  std::memcpy(to.arrrnr, from.arrrnr, sizeof to.arrrnr);
  std::memcpy(to.arrdurchwahl, from.arrdurchwahl, sizeof to.arrdurchwahl);
  to.status = from.status;
  to.selection = from.selection;
  to.prefixbinding = from.prefixbinding;
}

void CopyAccountRecordBack(vs_sipaccountinfo_t& to, const AccountRecord& from) {
  to = vs_sipaccountinfo_t{};
  to.id = from.id;
  to.providerid = from.providerid;
  to.accountname = from.accountname;
  to.description = from.description;
  // Here the shorter target sets the length, so a longer name is cut and can fill the field with
  // no terminating zero.
  std::memcpy(to.username.sipusername, from.username.sipusername, sizeof to.username.sipusername);
  to.password = from.password;
  to.active = from.active;
  to.accselnr = from.accselnr;
  std::memcpy(to.arrrnr, from.arrrnr, sizeof to.arrrnr);
  std::memcpy(to.arrdurchwahl, from.arrdurchwahl, sizeof to.arrdurchwahl);
  to.status = from.status;
  to.selection = from.selection;
  to.prefixbinding = from.prefixbinding;
}

}  // namespace frvprovider
