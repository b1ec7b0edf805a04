// The three layouts of the SIP provider record and the conversions between them, the SIP item
// and the seizure-code column text.
#include <cstddef>
#include <cstring>

#include "provider.h"

namespace frvprovider {

namespace {

// Copies the fields [first, last] of one record into the same fields of another.
template <class To, class From>
void copy_span(To& to, size_t to_first, const From& from, size_t from_first, size_t bytes) {
  std::memcpy(reinterpret_cast<char*>(&to) + to_first, reinterpret_cast<const char*>(&from) + from_first, bytes);
}

constexpr size_t kHead = offsetof(vs_sipproviderinfo_t, swschalter);  // id .. timeout
constexpr size_t kShortSwitches = sizeof(vs_swschalter3_t);           // 64 characters
// bg .. prefixbinding in the 496/520-byte layouts, bg .. authentication in the 520-byte one.
constexpr size_t kBody1 = offsetof(vs_sipproviderinfo_t, reserve1) - offsetof(vs_sipproviderinfo_t, bg);
constexpr size_t kBody2 = offsetof(vs_sipproviderinfo2_t, reserve1) - offsetof(vs_sipproviderinfo2_t, bg);
constexpr size_t kReserves = 4 * sizeof(uint32_t);

static_assert(kHead == 152 && kBody1 == 264 && kBody2 == 288);
static_assert(offsetof(vs_sipproviderinfo3_t, bg) == 280 && offsetof(vs_sipproviderinfo3_t, trunktype) == 544);
static_assert(offsetof(vs_sipproviderinfo3_t, keepalive) == 568 && offsetof(vs_sipproviderinfo3_t, ddiheadervalue) == 724);
static_assert(offsetof(vs_sipproviderinfo3_t, reserve1) == 756 && offsetof(vs_sipproviderinfo2_t, reserve1) == 504);

constexpr char kSipTag[4] = {'s', 'i', 'p', 1};

}  // namespace

void CopyProviderRecord(vs_sipproviderinfo2_t& to, const vs_sipproviderinfo_t& from) {
  to = vs_sipproviderinfo2_t{};
  copy_span(to, 0, from, 0, offsetof(vs_sipproviderinfo_t, reserve1));
  copy_span(to, offsetof(vs_sipproviderinfo2_t, reserve1), from, offsetof(vs_sipproviderinfo_t, reserve1), kReserves);
  to.trunktype = 0;
  to.uamode = 0xFFFFFFFFu;
}

void CopyProviderRecord2To1(vs_sipproviderinfo_t& to, const vs_sipproviderinfo2_t& from) {
  to = vs_sipproviderinfo_t{};
  copy_span(to, 0, from, 0, offsetof(vs_sipproviderinfo_t, reserve1));
  copy_span(to, offsetof(vs_sipproviderinfo_t, reserve1), from, offsetof(vs_sipproviderinfo2_t, reserve1), kReserves);
}

void CopyProviderRecord2To3(vs_sipproviderinfo3_t& to, const vs_sipproviderinfo2_t& from) {
  std::memset(static_cast<void*>(&to), 0, sizeof to);
  copy_span(to, 0, from, 0, kHead + kShortSwitches);
  copy_span(to, offsetof(vs_sipproviderinfo3_t, bg), from, offsetof(vs_sipproviderinfo2_t, bg), kBody2);
  copy_span(to, offsetof(vs_sipproviderinfo3_t, reserve1), from, offsetof(vs_sipproviderinfo2_t, reserve1), kReserves);
}

void CopyProviderRecord3To2(vs_sipproviderinfo2_t& to, const vs_sipproviderinfo3_t& from) {
  std::memset(static_cast<void*>(&to), 0, sizeof to);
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

uint32_t IdKey(const vs_id_t& id) {
  uint32_t k;
  std::memcpy(&k, id.id, 4);
  return k;
}
vs_id_t MakeId(uint32_t key) {
  vs_id_t id{};
  std::memcpy(id.id, &key, 4);
  return id;
}

std::string FieldText(const char* field, size_t width) { return std::string(field, strnlen(field, width)); }

void PutField(char* field, size_t width, const std::string& text) {
  std::memset(field, 0, width);
  std::memcpy(field, text.data(), std::min(text.size(), width));
}

std::string FormatSeizureCodes(uint32_t count, const vs_tlnrnr_t* codes) {
  std::string text;
  for (uint32_t i = 0; i < count && i < 3; ++i) {
    if (i) text += ',';
    text += FieldText(codes[i].tlnrnr, sizeof codes[i].tlnrnr);
  }
  if (count > 3) text += ",...";
  return text;
}

bool CSIPPidl::IsSipPidl(LPCITEMIDLIST pidl) {
  return pidl && platform::shell::item_cb(pidl) == 10 && std::memcmp(pidl->mkid.abID, kSipTag, 4) == 0;
}

LPITEMIDLIST CSIPPidl::Create(const vs_id_t& id) {
  uint8_t bytes[8];
  std::memcpy(bytes, kSipTag, 4);
  std::memcpy(bytes + 4, id.id, 4);
  Ferovan::CPidl list;
  if (!list.Create(bytes, sizeof bytes)) return nullptr;
  return list.Detach();
}

uint32_t CSIPPidl::ProviderId() const {
  if (!IsSipPidl(list())) throw Ferovan::CPidlContainer::e_unknown_pidl();
  uint32_t id;
  std::memcpy(&id, list()->mkid.abID + 4, 4);
  return id;
}

}  // namespace frvprovider
