// The modules a terminal of a type can be created on (context 16): every module with a port
// whose terminal-type candidates hold the type. Only reads.
#include <algorithm>
#include <vector>

#include "eg_internal.h"

namespace {

using platform::get_u32;
using platform::put_u16;
using namespace kfgr::eg;

constexpr uint32_t kContextCreate = 16;
constexpr uint32_t kControllerPorts = 56;  // interface ports 1-56 of a controller

struct Module {
  uint32_t id;
  uint8_t frame, slot, type;
};

// Every module in id order. 0, or 11.
uint32_t modules(std::vector<Module>& out) {
  // A page holds a 12-byte head and up to 30 entries of 8 bytes; the buffer's own size goes into
  // its first bytes before each call.
  uint8_t list[12 + 30 * 8];
  uint32_t after = 0;
  // The first page is asked for with mode 0, each later one with mode 1 and the last id seen in
  // `after`. With 60 modules the third call finds nothing and ends the list normally.
  for (int mode = 0;; mode = 1) {
    std::memset(list, 0, sizeof list);
    put_u16(list, 0, sizeof list);
    const uint32_t res = dbv012__01_dld_bg_keys1(&after, list, 30, mode, kfgr::client());
    if (res == DBV_NOT_FOUND) return 0;
    if (res != DBV_OK) return kfgr::codes::kViewFailed;
    // The reported count is capped at the 30 entries the buffer has room for, so the loop cannot
    // read past it.
    const uint32_t n = std::min<uint32_t>(get_u32(list, 4), 30);
    for (uint32_t i = 0; i < n; ++i) {
      const uint8_t* e = list + 12 + i * 8;
      after = get_u32(e, 0);
      out.push_back({after, e[4], e[5], e[6]});
    }
    if (n < 30) return 0;
  }
}

// The port numbers of a module other than a controller. 0, or 11.
uint32_t module_ports(const Module& m, std::vector<uint32_t>& out) {
  uint8_t after[3] = {m.frame, m.slot, 0};
  for (;;) {
    uint8_t list[12 + 10 * 7] = {};
    put_u16(list, 0, sizeof list);
    const uint32_t res = dbv013__02_dld_anschluss_div(after, list, 10, 1, kfgr::client());
    if (res == DBV_NOT_FOUND) return 0;
    if (res != DBV_OK) return kfgr::codes::kViewFailed;
    const uint32_t n = std::min<uint32_t>(get_u32(list, 4), 10);
    for (uint32_t i = 0; i < n; ++i) {
      const uint8_t* e = list + 12 + i * 7;
      // The view is not bound to one module, so the first entry of another frame or slot ends the
      // list.
      if (e[0] != m.frame || e[1] != m.slot) return 0;
      out.push_back(e[2]);
      std::memcpy(after, e, 3);
    }
    if (n < 10) return 0;
  }
}

bool offers(const vs_egtyplist_t& l, uint32_t type) {
  for (u_int i = 0; i < l.vs_egtyplist_t_len; ++i)
    if (static_cast<uint32_t>(l.vs_egtyplist_t_val[i]) == type) return true;
  return false;
}

// Backs the list handed to the caller: the result points into this vector, so it is valid only
// until the next call clears it.
std::vector<vs_egbginfo_t> g_module_lists_list;

}  // namespace

kfgr_result_t<vs_egbglist_t> kfgr__vs_egbglist_get_cand(vs_egbglist_get_cand_arg_t arg) {
  kfgr_result_t<vs_egbglist_t> r;
  g_module_lists_list.clear();
  r.value.vs_egbglist_t_val = nullptr;
  if (arg.kontext != kContextCreate || arg.egtyp == VS_EGTYP_NONE) return kfgr_status_set_error(r, kfgr::codes::kBadInput), r;
  std::vector<Module> all;
  if (uint32_t st = modules(all)) return kfgr_status_set_error(r, st), r;
  for (const Module& m : all) {
    std::vector<uint32_t> ports;
    // A controller's ports are not read from the database; the numbers 1 to 56 are simply tried
    // one by one.
    if (is_controller(m.type)) {
      for (uint32_t p = 1; p <= kControllerPorts; ++p) ports.push_back(p);
    } else if (uint32_t st = module_ports(m, ports)) {
      return kfgr_status_set_error(r, st), r;
    }
    for (uint32_t p : ports) {
      // A port whose candidates cannot be determined is passed over like one that lacks the type;
      // it does not fail the whole request.
      auto cand = kfgr__vs_egtyplist_get_cand2(make_id(m.id), p, 0);
      if (!cand.ok || !offers(cand.value, arg.egtyp)) continue;
      vs_egbginfo_t e{};
      e.bgid = make_id(m.id);
      e.r = m.frame;
      e.e = m.slot;
      e.bgtyp = static_cast<vs_bgtyp_t>(m.type);
      g_module_lists_list.push_back(e);
      // One fitting port is enough; going on would list the same module once per port.
      break;
    }
  }
  r.value.vs_egbglist_t_len = static_cast<u_int>(g_module_lists_list.size());
  // The pointer is taken after the last push_back, because growing the vector can move its
  // elements.
  r.value.vs_egbglist_t_val = g_module_lists_list.data();
  return r;
}
