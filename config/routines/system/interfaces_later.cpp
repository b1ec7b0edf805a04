// Interfaces with their names, as the later service records carry them: the version-10
// interface record and the name kept in the generic record of the interface.
#include <algorithm>
#include <cstring>

#include "kfgr/transaction.h"
#include "kfgr/web_terminals.h"

namespace {

constexpr uint32_t kInterfacesLaterViewFailed = 11;
static_assert(sizeof(vs_ifname_t::ifname) <= sizeof(vs_genericinfo_t::parts), "a name fits the parts");

bool read_name(uint32_t ifid, vs_ifname_t& name) {
  name = vs_ifname_t{};
  if (!ifid) return true;
  auto g = kfgr__vs_genericinfo_get(KFGR_GENERIC_INTERFACE_NAME, ifid);
  if (!g.ok) return false;
  std::memcpy(name.ifname, g.value.parts, sizeof name.ifname);
  return true;
}

// Inside the caller's transaction; an empty name removes the record.
bool write_name(uint32_t ifid, const vs_ifname_t& name) {
  vs_genericinfo_t g{};
  g.kind = KFGR_GENERIC_INTERFACE_NAME;
  g.objid = ifid;
  std::memcpy(g.parts, name.ifname, sizeof name.ifname);
  return kfgr__vs_genericinfo_set(g).ok != 0;
}

template <class T>
kfgr_result_t<T> failed(const kfgr_status_t& from) {
  kfgr_result_t<T> r;
  static_cast<kfgr_status_t&>(r) = from;
  return r;
}

}  // namespace

kfgr_result_t<vs_ifparlist4_t> kfgr__vs_ifparlist4_get() {
  static vs_ifpar4_t list[16];
  auto l = kfgr__vs_ifparlist3_get();
  if (!l.ok) return failed<vs_ifparlist4_t>(l);
  kfgr_result_t<vs_ifparlist4_t> r;
  const u_int count = std::min<u_int>(l.value.vs_ifparlist3_t_len, sizeof list / sizeof list[0]);
  for (u_int i = 0; i < count; ++i) {
    list[i].ifpar3 = l.value.vs_ifparlist3_t_val[i];
    if (!read_name(list[i].ifpar3.ifid, list[i].ifname)) return kfgr_status_set_error(r, kInterfacesLaterViewFailed), r;
  }
  r.value.vs_ifparlist4_t_len = count;
  r.value.vs_ifparlist4_t_val = list;
  return r;
}

kfgr_result_t<vs_ifpar4_t> kfgr__vs_ifpar4_get(vs_ifpar4_t ifpar4) {
  auto g = kfgr__vs_ifpar3_get(ifpar4.ifpar3);
  if (!g.ok) return failed<vs_ifpar4_t>(g);
  kfgr_result_t<vs_ifpar4_t> r;
  r.value.ifpar3 = g.value;
  if (!read_name(g.value.ifid, r.value.ifname)) return kfgr_status_set_error(r, kInterfacesLaterViewFailed), r;
  return r;
}

kfgr_result_t<vs_ifpar4_t> kfgr__vs_ifpar4_default(vs_ifpar4_t ifpar4) {
  auto d = kfgr__vs_ifpar3_default(ifpar4.ifpar3);
  if (!d.ok) return failed<vs_ifpar4_t>(d);
  kfgr_result_t<vs_ifpar4_t> r;
  r.value.ifpar3 = d.value;
  return r;
}

kfgr_result_t<vs_bool_t> kfgr__vs_ifpar4_set(vs_ifpar4_t ifpar4) {
  kfgr_result_t<vs_bool_t> r;
  kfgr_transaction tx;
  if (!tx_usable(tx)) return kfgr_status_set_error(r, kfgr_dbv_error_map(tx.begin_result())), r;
  auto set = kfgr__vs_ifpar3_set(ifpar4.ifpar3);
  if (!set.ok) return set;
  if (!write_name(ifpar4.ifpar3.ifid, ifpar4.ifname)) return kfgr_status_set_error(r, kInterfacesLaterViewFailed), r;
  if (uint32_t v = tx.commit()) return kfgr_status_set_error(r, kfgr_dbv_error_map(v)), r;
  r.value = vs_bool_true;
  return r;
}

kfgr_result_t<vs_ifpar4_t> kfgr__vs_ifpar4_create(vs_ifpar4_t ifpar4) {
  kfgr_result_t<vs_ifpar4_t> r;
  kfgr_transaction tx;
  if (!tx_usable(tx)) return kfgr_status_set_error(r, kfgr_dbv_error_map(tx.begin_result())), r;
  auto made = kfgr__vs_ifpar3_create(ifpar4.ifpar3);
  if (!made.ok) return failed<vs_ifpar4_t>(made);
  if (!write_name(made.value.ifid, ifpar4.ifname)) return kfgr_status_set_error(r, kInterfacesLaterViewFailed), r;
  if (uint32_t v = tx.commit()) return kfgr_status_set_error(r, kfgr_dbv_error_map(v)), r;
  r.value.ifpar3 = made.value;
  r.value.ifname = ifpar4.ifname;
  return r;
}

// The name goes with the interface once no application uses it any more.
kfgr_result_t<vs_bool_t> kfgr__vs_ifpar4_delete(vs_ifpar4_t ifpar4) {
  kfgr_result_t<vs_bool_t> r;
  kfgr_transaction tx;
  if (!tx_usable(tx)) return kfgr_status_set_error(r, kfgr_dbv_error_map(tx.begin_result())), r;
  auto gone = kfgr__vs_ifpar3_delete(ifpar4.ifpar3);
  if (!gone.ok) return gone;
  vs_ifpar3_t probe{};
  probe.ifid = ifpar4.ifpar3.ifid;
  auto left = kfgr__vs_ifpar3_get(probe);
  if (left.ok && left.value.applikationen == 0 && !write_name(probe.ifid, vs_ifname_t{}))
    return kfgr_status_set_error(r, kInterfacesLaterViewFailed), r;
  if (uint32_t v = tx.commit()) return kfgr_status_set_error(r, kfgr_dbv_error_map(v)), r;
  r.value = vs_bool_true;
  return r;
}
