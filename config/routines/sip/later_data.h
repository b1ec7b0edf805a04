// Records of the later service interfaces that no older record holds (SIP user groups, the
// internal SIP settings, download over the air, the SIP part of SIP users, codec definition
// flags, the codec tables of network components, the later fields of SIP providers, the long
// user names of SIP accounts): each is kept whole, as the service exchanges it, in one record of
// family 388 keyed by (kind, object id). The helpers below run inside the caller's transaction.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "../trunks/trunk.h"
#include "kfgr/transaction.h"

namespace kfgr::later {

using namespace ::kfgr::trunk;

enum Kind : uint32_t {
  kUserGroup = 1,  // vs_sipusergroupinfo_t, id the group's
  kSipIntern = 2,  // vs_sipinterninfo3_t, id 1
  kDoa = 3,        // vs_doainfo2_t, id 1
  kSipUser = 4,    // vs_sipuserinfo_t, id the user's terminal
  kCodecDef = 5,   // the switched-on flag of a codec definition, id the codec number
  kPinNumber = 6,  // vs_apppinrnr_t without its label, id the application type 3
  kCodecRows = 7,  // the two codec tables of a network component, id the component's
  kProvider = 8,   // what only the later records of a SIP provider carry, id the provider's
  kQsigRows = 9,   // the codec list of a Q.SIG-over-IP connection, id the connection's
  // the codec table of a SIP provider, id the provider's
  kProviderCodecRows = 10,
  // the whole user name of a SIP account (vs_sipusername2_t) when it is longer than the
  // account's own record holds, id the account's
  kAccountUserName = 11,
};
constexpr size_t kImageSize = DBX__R38801_LATER_DATA_SIZE - DBX__A38801_IMAGE_OFFSET;

// Reads the image of (kind, id) into `out` (`size` bytes, at most kImageSize). DBV_OK,
// DBV_NOT_FOUND, or the failing view's result.
uint32_t read(uint32_t kind, uint32_t id, void* out, size_t size);
// Creates or replaces the image of (kind, id). DBV_OK or the failing view's result.
uint32_t write(uint32_t kind, uint32_t id, const void* in, size_t size);
// Removes the record of (kind, id); DBV_OK also when there was none.
uint32_t erase(uint32_t kind, uint32_t id);
// Up to `max` object ids of a kind above `after`, in id order. DBV_OK or the view's result.
uint32_t ids_after(uint32_t kind, uint32_t after, uint32_t max, std::vector<uint32_t>& ids);

// Typed forms for one record type.
template <class T>
uint32_t read(uint32_t kind, uint32_t id, T& out) {
  static_assert(sizeof(T) <= kImageSize, "record larger than the stored image");
  return read(kind, id, &out, sizeof out);
}
template <class T>
uint32_t write(uint32_t kind, uint32_t id, const T& in) {
  static_assert(sizeof(T) <= kImageSize, "record larger than the stored image");
  return write(kind, id, &in, sizeof in);
}

// The status code of a view result: 20 for a missing record, 11 otherwise.
inline uint32_t status_of(uint32_t res) { return res == DBV_NOT_FOUND ? kMissing : kViewFailed; }

// An object's older record written by `write` (its routine) and then what only the later records
// carry written beside it by `beside(written record)` (view results), in one transaction of its
// own: the older routine's result, failed with the first failure (the transaction's, the older
// write's, the later part's as a failed view, the commit's).
template <class Write, class Beside>
auto write_with_later(const Write& write, const Beside& beside) -> decltype(write()) {
  decltype(write()) r;
  kfgr_transaction tx;
  if (!tx_usable(tx)) return kfgr_status_set_error(r, kfgr_dbv_error_map(tx.begin_result())), r;
  r = write();
  if (!r.ok) return r;
  if (beside(r.value) != DBV_OK) return kfgr_status_set_error(r, kViewFailed), r;
  if (uint32_t res = tx.commit()) return kfgr_status_set_error(r, kfgr_dbv_error_map(res)), r;
  return r;
}

}  // namespace kfgr::later
