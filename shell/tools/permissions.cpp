// Session permissions: a cache of the permission record per system, kept under the session
// lock, and the table of features with the permission bits each needs.
#include "frvtools/permissions.h"

#include <cstring>
#include <map>

#include "frvtools/server_choice.h"
#include "frvtools/service_calls.h"
#include "frvtools/session.h"
#include "frvtools/system.h"
#include "frvtools/telvo13.h"
#include "frvtools/test_support.h"
#include "platform/trace.h"
#include "session_state.h"

using namespace platform::com;

namespace {

constexpr unsigned kAll = 0xFFFFFFFF;

struct GuidBytesLess {
  bool operator()(const GUID& a, const GUID& b) const { return std::memcmp(&a, &b, sizeof(GUID)) < 0; }
};

// Filled on first use per system, emptied as a whole on disconnect; session lock.
std::map<GUID, vs_sessionperminfo_t, GuidBytesLess>& permission_cache() {
  static auto* cache = new std::map<GUID, vs_sessionperminfo_t, GuidBytesLess>;
  return *cache;
}

struct FeatureRow {
  uint32_t data1;  // of {A307xxxx-06BD-11D3-AD86-00E02935D8C8}
  uint32_t mask1, mask2;
};

// Every bit of mask 1 must be set in perm1 and every bit of mask 2 in perm2. Later rows with
// the same id replace earlier ones (the peer dialog A307140B is decided by its last row).
constexpr FeatureRow kFeatures[73] = {
    {0xA3071452, 0x00000001, 0}, {0xA3071344, 0x00000002, 0}, {0xA3071390, 0x00000004, 0},
    {0xA3071366, 0x00000008, 0}, {0xA3071363, 0x00000010, 0}, {0xA3071394, 0x00000020, 0},
    {0xA3071387, 0x00000040, 0}, {0xA307140D, 0x000000C0, 0}, {0xA307145B, 0x00000140, 0},
    {0xA307145C, 0x00000240, 0}, {0xA307145D, 0x00001040, 0}, {0xA307145E, 0x00000840, 0},
    {0xA30713B0, 0x00000440, 0}, {0xA307138F, 0x00000840, 0}, {0xA3071409, 0x00001040, 0},
    {0xA307140B, 0x00001040, 0}, {0xA30713CC, 0x00002040, 0}, {0xA307139C, 0x00004040, 0},
    {0xA307133F, 0x00008000, 0}, {0xA30713E7, 0x00018000, 0}, {0xA30713E9, 0x00038000, 0},
    {0xA30713F1, 0x00058000, 0}, {0xA30713F2, 0x00058000, 0}, {0xA30713F3, 0x00058000, 0},
    {0xA30713F4, 0x00058000, 0}, {0xA3071379, 0x00088000, 0}, {0xA3071411, 0x00108000, 0},
    {0xA307137B, 0x00208000, 0}, {0xA30713D8, 0x00408000, 0}, {0xA3071340, 0x00808000, 0},
    {0xA3071417, 0x01008000, 0}, {0xA3071377, 0x02008000, 0}, {0xA307137D, 0x06008000, 0},
    {0xA307137F, 0x0A008000, 0}, {0xA3071381, 0x12008000, 0}, {0xA3071375, 0x22008000, 0},
    {0xA3071332, 0x40000000, 0},
    {0xA30713E8, 0, 0x00000001}, {0xA3071418, 0, 0x00000003}, {0xA3071460, 0, 0x00000005},
    {0xA307145F, 0, 0x00000009}, {0xA3071480, 0, 0x10000001}, {0xA307147C, 0, 0x40000001},
    {0xA30714A9, 0, 0x80000001}, {0xA307135D, 0, 0x00000010}, {0xA307140F, 0, 0x00000020},
    {0xA3071395, 0, 0x00000040}, {0xA3071392, 0, 0x00000080}, {0xA307135C, 0, 0x00000100},
    {0xA3071397, 0, 0x00000300}, {0xA30713CA, 0, 0x00000500}, {0xA30713BD, 0, 0x00000900},
    {0xA3071422, 0, 0x00000900}, {0xA30713B1, 0, 0x00001100}, {0xA3071396, 0, 0x00002100},
    {0xA30713D9, 0, 0x00004100}, {0xA307135E, 0, 0x00008100}, {0xA307136E, 0, 0x00010100},
    {0xA30713F5, 0, 0x00020100}, {0xA3071398, 0, 0x00040100}, {0xA30713AE, 0, 0x00080100},
    {0xA30713A7, 0, 0x00100100}, {0xA30713A8, 0, 0x00100100}, {0xA3071364, 0, 0x00200000},
    {0xA3071365, 0, 0x00400000}, {0xA30713FF, 0, 0x00800000}, {0xA307146D, 0, 0x01000000},
    {0xA307146E, 0, 0x01000000}, {0xA307146F, 0, 0x01000000}, {0xA3071349, 0, 0x02000000},
    {0xA30713AB, 0, 0x04000000}, {0xA3071358, 0, 0x08000000}, {0xA307140B, 0, 0x20000000},
};

struct Masks {
  uint32_t mask1, mask2;
};

const std::map<GUID, Masks, GuidBytesLess>& feature_lookup() {
  static const auto* lookup = [] {
    auto* m = new std::map<GUID, Masks, GuidBytesLess>;
    for (const FeatureRow& row : kFeatures) {
      GUID id{row.data1, 0x06BD, 0x11D3, {0xAD, 0x86, 0x00, 0xE0, 0x29, 0x35, 0xD8, 0xC8}};
      (*m)[id] = Masks{row.mask1, row.mask2};
    }
    return m;
  }();
  return *lookup;
}

platform::TraceChannel login_channel() {
  static const platform::TraceChannel channel = platform::trace_register("frvtools.login");
  return channel;
}

// Asks the telephone system of the current online session for the permission record.
HRESULT ask_permissions(vs_sessionperminfo_t& record) {
  ComPtr<IUnknown> object;
  HRESULT hr = FrvCreateBestTelvo(IUnknown::iid, object.put_void());
  if (FAILED(hr)) return hr;
  auto telvo8 = object.as<telvo::ITelvo8>();
  if (!telvo8) return E_FAIL;
  vs_id_t uid{};
  if (FAILED(hr = FrvGetCurrentUserId(uid))) return hr;
  FrvBeginTelvoSession(object.get(), 0);
  vs_sessionperminfo_t* answer = nullptr;
  hr = telvo8->sessionperminfo_get(uid, VS_APPTYP_ZLT, &answer);
  if (FAILED(hr)) {
    telvo8->CloseSession();
    throw ComError(hr);
  }
  if (answer) record = *answer;
  CoTaskMemFree(answer);
  FrvEndTelvoSession(object.get());
  return answer ? S_OK : E_FAIL;
}

}  // namespace

namespace frvtools::detail {
void clear_permission_cache() {
  std::lock_guard g(session_lock());
  permission_cache().clear();
}
}  // namespace frvtools::detail

HRESULT FrvGetCurrentPermissions(unsigned int& perm1, unsigned int& perm2) {
  GUID system{};
  HRESULT hr = FrvGetCurrentSystemId(system);
  if (FAILED(hr)) return hr;
  {
    std::lock_guard g(frvtools::detail::session_lock());
    auto it = permission_cache().find(system);
    if (it != permission_cache().end()) {
      perm1 = it->second.perm1;
      perm2 = it->second.perm2;
      return S_OK;
    }
  }
  // The telephone system is asked without a lock held.
  vs_sessionperminfo_t record{};
  record.apptyp = VS_APPTYP_ZLT;
  try {
    if (FrvIsOffline() || frvtools::telvo_version() <= 7) {
      record.perm1 = record.perm2 = kAll;
    } else if (FAILED(hr = ask_permissions(record))) {
      return hr;
    }
  } catch (const ComError& e) {
    return e.error();
  } catch (HRESULT thrown) {
    return thrown;
  }
  {
    std::lock_guard g(frvtools::detail::session_lock());
    permission_cache()[system] = record;
  }
  platform::trace(login_channel(), 3, "session permissions: %08x %08x", record.perm1, record.perm2);
  perm1 = record.perm1;
  perm2 = record.perm2;
  return S_OK;
}

HRESULT FrvIsAuthorized(const GUID& feature) {
  unsigned int perm1 = 0, perm2 = 0;
  HRESULT hr = FrvGetCurrentPermissions(perm1, perm2);
  if (FAILED(hr)) return hr;
  if (perm1 == kAll && perm2 == kAll) return S_OK;
  const auto& lookup = feature_lookup();
  auto it = lookup.find(feature);
  if (it == lookup.end()) {
    platform::trace(login_channel(), 1, "unknown feature: %s", guid_to_string(feature).c_str());
    return E_INVALIDARG;
  }
  if ((it->second.mask1 & perm1) != it->second.mask1) return S_FALSE;
  return (it->second.mask2 & perm2) == it->second.mask2 ? S_OK : S_FALSE;
}

namespace frvtools::testing {
void reset_permission_cache() { frvtools::detail::clear_permission_cache(); }
}  // namespace frvtools::testing
