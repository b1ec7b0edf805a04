// Candidates of SIP telephone settings offered by the service.
#include "ip.h"
#include "kfgr/web_terminals.h"

using namespace kfgr::ip;

// The key modules a SIP telephone type can carry: none up to six.
kfgr_result_t<vs_keymodulelist_t> kfgr__vs_keymodulelist_get_cand(vs_iphwtyp_t type) {
  static const unsigned int kModules[] = {0, 1, 2, 3, 4, 5, 6};
  kfgr_result_t<vs_keymodulelist_t> r;
  r.value.vs_keymodulelist_t_val = const_cast<unsigned int*>(kModules);
  const uint32_t t = static_cast<uint32_t>(type);
  if (!((t >= KFGR_SIPPHONE_FIRST && t <= 42) || (t >= 45 && t <= KFGR_SIPPHONE_LAST))) return kfgr_status_set_error(r, kBadInput), r;
  r.value.vs_keymodulelist_t_len = t == KFGR_SIPPHONE_LAST ? 1 : 7;  // the soft client takes none
  return r;
}
