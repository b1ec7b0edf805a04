// IP devices: the entries of the MAC translation table with the object each belongs to (an IP
// terminal, the IP interface of a module, or an IP object with its name record).
#include <algorithm>
#include <vector>

#include "kfgr/web_keys.h"
#include "kfgr/web_terminals.h"
#include "network.h"

using namespace kfgr::net;

namespace {

// Keeps the entries of the MAC translation table in step with the terminal, module or IP object
// behind them. An entry is read together with its network server into one byte buffer, which
// info_of turns into the interface record for both the single get and the search. Create, set and
// delete do their writes inside a transaction and leave before the commit when a step fails. The
// search carries its position in the cookie; its results and the candidate types lie in static
// arrays that the next such call overwrites.
constexpr uint32_t kAddressInUse = 433;
constexpr uint32_t kVdlInUse = 347;
constexpr uint32_t kNoTerminalCode = 20;  // kfgr_sipphone_remove: no such telephone
constexpr uint32_t kSearchCap = 10;
constexpr uint32_t kSearchLimit = 1000;
constexpr uint32_t kPortFirst = 169, kPortLast = 186;  // virtual ports of IP terminals
constexpr uint32_t kPortRoom = 59;  // a port holding 59 terminals takes no more
constexpr uint32_t kMaxBaseStations = 255;

// Entry as the by-id and by-MAC reads give it: found word of the server, entry, server.
constexpr size_t kEntryAt = 4, kServerAt = 4 + DBX__R30601_MAC_TRANS_TAB_SIZE;
using EntryWithServer = uint8_t[kServerAt + DBX__R30701_IP_SERVER_SIZE];
using ObjectExt = uint8_t[DBX__R31301_IP_OBJ_EXT_SIZE];

// These four tests put each type from 1 to 35 into exactly one class: terminal, object, module or
// variant. Type 0 and types above 35 belong to none, and the callers' final else branches rely on
// that.
bool is_terminal(uint32_t t) { return t == 1 || t == 2 || t == 8 || t == 9 || t == 13 || t == 16 || t == 17; }
bool is_object(uint32_t t) { return t == 3 || t == 14 || t == 15; }
bool is_module_type(uint32_t t) { return (t >= 4 && t <= 7) || (t >= 10 && t <= 12); }
bool is_variant(uint32_t t) { return t >= 18 && t <= 35; }
// A subset of the module types. In a change, these are the modules that have their network
// component checked and can get a reset request.
bool is_ethernet_type(uint32_t t) { return t == 7 || t == 11; }

// Terminal hardware type of an IP-hardware type (0 for none); a variant gives the terminal
// hardware type of the same name, so that it reads back as set.
uint32_t terminal_hw(uint32_t t) {
  // The two variant ranges have different offsets: 19 to 26 become 29 to 36, and 28 to 35 become
  // 37 to 44. Types 18 and 27 lie outside both and are listed singly. variant_of is the inverse
  // for variants and must be changed together with this table.
  switch (t) {
    case 1: return 11;
    case 2: return 9;
    case 8: return 15;
    case 9: return 16;
    case 13: return 20;
    case 16: return 27;
    case 17: return 28;
    case 18: return 22;
    case 27: return 26;
    default:
      if (t >= 19 && t <= 26) return t + 10;
      if (t >= 28 && t <= 35) return t + 9;
      return 0;
  }
}

// The stored type of an entry set to type t (variants are never stored); `stored` when the
// variant has no plain type of its own.
uint32_t stored_type(uint32_t t, uint32_t stored) {
  // Variant 22 is stored as 1, for example. Variants 18, 21, 24, 27, 30 and 33 have no plain type
  // here, so the entry keeps the type it had.
  switch (t) {
    case 19: case 22: case 25: return 1;
    case 20: case 23: case 26: return 2;
    case 28: case 31: case 34: return 16;
    case 29: case 32: case 35: return 17;
    default: return is_variant(t) ? stored : t;
  }
}

// The terminal variant a terminal hardware type reports, 0 for none.
uint32_t variant_of(uint32_t hw) {
  // Undoes terminal_hw for variants only: 29 gives 19 and 44 gives 35. The hardware type of a
  // plain terminal, such as 11, gives 0, and info_of then keeps the stored type.
  if (hw == 22) return 18;
  if (hw == 26) return 27;
  if (hw >= 29 && hw <= 36) return hw - 10;
  if (hw >= 37 && hw <= 44) return hw - 9;
  return 0;
}

// Types whose network component must serve the object's own frame and slot.
bool component_checked(uint32_t t) {
  // Left out are the IP objects, module types 4, 5, 6, 10 and 12, and the six variants that
  // stored_type cannot map to a plain type. For those a change accepts any component id, 0
  // included.
  switch (t) {
    case 1: case 2: case 7: case 8: case 9: case 11: case 13: case 16: case 17: case 19: case 20:
    case 22: case 23: case 25: case 26: case 28: case 29: case 31: case 32: case 34: case 35: return true;
    default: return false;
  }
}

// A terminal's user name holds 16 characters: a longer device name is refused, not cut.
constexpr size_t kTerminalName = sizeof(vs_tlnname_t::tlnname);
bool name_fits_terminal(const vs_iphwname_t& name) { return strnlen(name.iphwname, sizeof(name.iphwname)) <= kTerminalName; }

// The buffer must have the size of EntryWithServer. Its first four bytes tell whether a server was
// found, and the server part may be used only when they are not 0.
uint32_t read_entry(uint32_t id, uint8_t* out) { return dbv306__03_get_mactt_ips_by_id(&id, out, client()); }

// Gives 0 both for an unknown address and for a failed read. The callers use it to learn the id of
// an entry just created, because kfgr_mactt_create reports success or failure but no id.
uint32_t entry_id_by_mac(const uint8_t mac[6]) {
  uint8_t e[DBX__R30601_MAC_TRANS_TAB_SIZE];
  return dbv306__05_get_mac_tt_by_mac(mac, e, client()) == DBV_OK ? get_u32(e, DBX__A30601_ID_OFFSET) : 0;
}

// IP objects of a type (14 mobility manager, 15 IP base station); the view result.
uint32_t count_objects(uint8_t type, uint32_t* count) {
  *count = 0;
  uint8_t key[2] = {1, type};  // {aktiv, obj_typ}
  // Space for 255 records after a 16-byte head. The total is passed in a 16-bit field, so a higher
  // limit must still fit in that.
  std::vector<uint8_t> list(16 + kMaxBaseStations * DBX__R31301_IP_OBJ_EXT_SIZE);
  put_u16(list.data(), 0, static_cast<uint16_t>(list.size()));
  uint32_t res = dbv313__01_fgt_ip_object(key, list.data(), 0, client());
  if (res == DBV_NOT_FOUND) return DBV_OK;
  // Only the count in the head is used; the records themselves are not looked at.
  if (res == DBV_OK) *count = get_u32(list.data(), 4);
  return res;
}

// The name record of an IP object.
void object_ext(uint8_t* ext, uint32_t id, const uint8_t mac[6], const vs_iphwname_t& name, uint32_t type) {
  // Cleared first, so that a short name is followed by zeros.
  std::memset(ext, 0, DBX__R31301_IP_OBJ_EXT_SIZE);
  put_u32(ext, DBX__A31301_ID_OFFSET, id);
  std::memcpy(ext + DBX__A31301_MAC_ADDRESS_OFFSET, mac, 6);
  std::memcpy(ext + DBX__A31301_OBJ_NAME_OFFSET, name.iphwname, strnlen(name.iphwname, sizeof(name.iphwname)));
  bool dect = type == 14 || type == 15;
  // Type 3 is recorded with object type 0 and not active. count_objects asks for active records of
  // a given type, so these objects never count as managers or base stations.
  ext[DBX__A31301_OBJ_TYP_OFFSET] = dect ? static_cast<uint8_t>(type) : 0;
  ext[DBX__A31301_AKTIV_OFFSET] = dect ? 1 : 0;
}

// Virtual port of a controller for one more IP terminal: the first with the fewest terminals.
// 0 or the status (14 when none is free).
uint32_t choose_port(uint8_t frame, uint8_t slot, uint8_t* port) {
  Module m;
  // A module that cannot be read or is no controller is reported like a full one, with kMaximum.
  if (read_module(frame, slot, m) != DBV_OK || !is_controller(m[DBX__A01201_TYP_OFFSET])) return kMaximum;
  if (!kfgr_eg_port_count_check(frame, slot) || !kfgr_eg_count_check(frame, slot)) return kMaximum;
  // One more than a full port, so a port holding 59 can still become the best and is then refused
  // at the end. If no port can be read, the value stays 60 and is refused too.
  uint32_t best = kPortRoom + 1;
  // The search stops at the first empty port, since no later one can hold fewer.
  for (uint32_t p = kPortFirst; p <= kPortLast && best > 0; ++p) {
    uint8_t key[3] = {frame, slot, static_cast<uint8_t>(p)};
    uint8_t list[16] = {};
    put_u16(list, 0, sizeof(list));
    Port image;
    // A port that cannot be read is passed over, whereas a failed read of its terminals ends the
    // whole search.
    if (dbv013__01_get_anschluss(key, image, client()) != DBV_OK) continue;
    uint32_t res = dbv013__01_get_anschl_ass_endg(key, list, client());
    if (res != DBV_OK && res != DBV_NOT_FOUND) return kViewFailed;
    // The 16-byte list is there for its head alone: the terminals on the port are the sum of the
    // two counts at bytes 4 and 8.
    uint32_t on_port = res == DBV_OK ? get_u32(list, 4) + get_u32(list, 8) : 0;
    // The strict comparison keeps the lowest port on a tie: with 3, 1 and 1 terminals on ports
    // 169, 170 and 171 the choice is 170.
    if (on_port < best) best = on_port, *port = static_cast<uint8_t>(p);
  }
  return best < kPortRoom ? 0 : kMaximum;
}

// The get record of an entry read with its server: 0 or the status.
uint32_t info_of(const uint8_t* read, vs_iphwinfo3_t& v) {
  const uint8_t* e = read + kEntryAt;
  const uint8_t* s = read + kServerAt;
  v = vs_iphwinfo3_t{};
  uint32_t type = e[DBX__A30601_TYPE_OFFSET], object = get_u32(e, DBX__A30601_OBJECT_ID_OFFSET);
  v.iphwid = make_id(get_u32(e, DBX__A30601_ID_OFFSET));
  v.statipaddr = static_cast<vs_bool_t>(e[DBX__A30601_STAT_IP_ADDR_OFFSET] ? 1 : 0);
  vs_voipinfo_t& vi = v.voipinfo;
  vi.hwtyp = static_cast<vs_iphwtyp_t>(type);
  vi.refid = make_id(object);
  mac_text(vi.mac, e + DBX__A30601_MAC_ADDRESS_OFFSET);
  ip_text(v.ipaddr, e + DBX__A30601_IP_ADDRESS_OFFSET);
  // Without a server the component id, netmask and gateway stay empty from the reset above.
  if (get_u32(read, 0)) {
    vi.ncid = make_id(get_u32(s, DBX__A30701_ID_OFFSET));
    ip_text(vi.netmask, s + DBX__A30701_IP_NETZ_MASKE_OFFSET);
    ip_text(vi.defgw, s + DBX__A30701_IP_DEFAULT_GW_OFFSET);
  }
  if (is_object(type)) {
    ObjectExt ext;
    // A missing name record is not an error: the object is still reported, with an empty name.
    if (dbv313__01_get_ip_obj_ext(&object, ext, client()) == DBV_OK) {
      std::memcpy(v.name.iphwname, ext + DBX__A31301_OBJ_NAME_OFFSET,
                  strnlen(reinterpret_cast<const char*>(ext + DBX__A31301_OBJ_NAME_OFFSET), sizeof(v.name.iphwname)));
      // An object has no address of its own apart from the entry's; the 8 bytes include the
      // terminator.
      std::memcpy(vi.ipaddr.ipaddr, "0.0.0.0", 8);
    }
  } else if (is_module_type(type)) {
    if (get_u32(read, 0)) shown_name(s, v.name.iphwname, sizeof v.name.iphwname);
    Module m;
    // In contrast to the other branches, an owner that cannot be read fails the whole record here,
    // because frame and slot are needed for the address.
    if (read_module_by_id(object, m) != DBV_OK) return kViewFailed;
    uint8_t frame = m[DBX__A01201_RAHMENNR_OFFSET], slot = m[DBX__A01201_EINBAUPLATZ_OFFSET];
    // Types 7, 11 and 12 take their own address from the media gateway record, types 4, 5, 6 and
    // 10 from the module's VoIP record. If that record is missing, the address stays empty.
    if (type == 7 || type == 11 || type == 12) {
      uint8_t key[3] = {frame, slot, 1}, gw[DBX__R30101_MEDIA_GATEWAY_SIZE];
      if (dbv301__01_get_media_gw(key, gw, client()) == DBV_OK) ip_text(vi.ipaddr, gw + DBX__A30101_IP_ADDRESS_OFFSET);
    } else {
      uint8_t voip[DBX__R03408_SBG_ZUSATZ_VOIP_SIZE];
      if (read_voip(frame, slot, voip) == DBV_OK) ip_text(vi.ipaddr, voip + DBX__A03408_IPA_CONTROL_OFFSET);
    }
  } else if (is_terminal(type)) {
    // If the terminal cannot be read, the entry is still reported without name, number and own
    // address.
    auto eg = kfgr__vs_eginfo2_get(make_id(object));
    if (eg.ok) {
      std::memcpy(v.name.iphwname, eg.value.username.tlnname, sizeof(eg.value.username.tlnname));
      v.rnr = eg.value.rnr;
      vi.ipaddr = eg.value.voipinfo.ipaddr;
      // Variants are not stored in the entry, so the terminal's hardware type decides: an entry of
      // type 1 whose terminal has hardware type 29 is shown as 19.
      if (uint32_t variant = variant_of(eg.value.egtyphw)) vi.hwtyp = static_cast<vs_iphwtyp_t>(variant);
    }
  } else {
    return kBadInput;
  }
  return 0;
}

// An unknown id is reported as kViewFailed, the same as a failed read.
uint32_t read_info(uint32_t id, vs_iphwinfo3_t& v) {
  EntryWithServer read;
  if (read_entry(id, read) != DBV_OK) return kViewFailed;
  return info_of(read, v);
}

// Writes the entry's static-address flag.
uint32_t write_static(uint32_t entry_id, vs_bool_t flag) {
  // The raw view result is returned here, not a status code, so callers compare it with DBV_OK.
  uint8_t value = flag ? 1 : 0;
  return dbv306__02_set_stat_ip_addr(&entry_id, &value, client());
}

// An address change must not take another device's or the remote service access's address:
// 0 or the status.
uint32_t address_free(const uint8_t ip[4]) {
  uint8_t other[DBX__R30601_MAC_TRANS_TAB_SIZE];
  // Must be asked for a changed address only: the entry's own current address would be found here
  // and refused as taken.
  uint32_t res = dbv306__02_get_mac_tt_by_ip(ip, other, client());
  if (res == DBV_OK) return kBadInput;
  if (res != DBV_NOT_FOUND) return kViewFailed;
  auto rsa = kfgr_rsa_ip_check(ip);
  if (!rsa.ok) return rsa.errorinfo.code;
  return rsa.value ? kAddressInUse : 0;
}

uint32_t mac_free(const uint8_t mac[6]) {
  EntryWithServer other;
  // As with the address, any hit counts as another device, so an unchanged MAC address must not be
  // passed in.
  uint32_t res = dbv306__01_get_mactt_ass_ipserv(mac, other, client());
  return res == DBV_OK ? kBadInput : res == DBV_NOT_FOUND ? 0 : kViewFailed;
}

uint32_t create_terminal(const vs_iphwinfo3_t& in, vs_iphwinfo3_t& out) {
  if (!name_fits_terminal(in.name)) return kBadInput;
  // The network component decides where the terminal goes: its frame and slot select the
  // controller, and its netmask and gateway are copied to the terminal.
  auto nc = kfgr__vs_ncinfo3_get(in.voipinfo.ncid);
  if (!nc.ok) return kMissing;
  uint8_t frame = static_cast<uint8_t>(nc.value.sbg.r), slot = static_cast<uint8_t>(nc.value.sbg.e);
  uint8_t port = 0;
  if (uint32_t code = choose_port(frame, slot, &port)) return code;
  Module m;
  if (read_module(frame, slot, m) != DBV_OK) return kViewFailed;
  // A new terminal goes to tenant number 1; the terminal record wants that tenant's id, hence the
  // read.
  uint8_t tenant_nr = 1, tenant[DBX__R07201_FIRMA_SIZE];
  if (dbv072__01_get_firma(&tenant_nr, tenant, client()) != DBV_OK) return kViewFailed;
  vs_eginfo2_t eg{};
  eg.bgid = make_id(get_u32(m, DBX__A01201_ID_OFFSET));
  // Ports 169 to 186 give connection numbers 25 to 42.
  eg.annr = port - 144u;
  eg.rnr = in.rnr;
  // The shown number starts equal to the call number. A later change of number moves it along only
  // while the two are still equal.
  eg.clip = in.rnr;
  eg.egtyp = VS_EGTYP_KEYTEL_IP;
  eg.egtyphw = static_cast<vs_egtyphw_t>(terminal_hw(in.voipinfo.hwtyp));
  eg.faid = make_id(get_u32(tenant, DBX__A07201_ID_OFFSET));
  // Copies the whole 16-character field, which cuts nothing because longer names were refused at
  // the start.
  std::memcpy(eg.username.tlnname, in.name.iphwname, sizeof(eg.username.tlnname));
  eg.protokoll = static_cast<vs_protokoll_t>(0);
  eg.rea = {frame, slot, port};
  eg.flags = 1;
  eg.voipinfo.mac = in.voipinfo.mac;
  eg.voipinfo.ipaddr = in.ipaddr;
  eg.voipinfo.netmask = nc.value.netmask;
  eg.voipinfo.defgw = nc.value.defgw;
  eg.voipinfo.hwtyp = in.voipinfo.hwtyp;
  eg.voipinfo.ncid = nc.value.ncid;
  auto created = kfgr__vs_eg_create2(eg);
  if (!created.ok) return created.errorinfo.code;
  uint8_t mac[6];
  // The creation returns the terminal's id but not the entry's, so the entry is looked up by its
  // MAC address.
  if (mac_bytes(in.voipinfo.mac, mac) == 0) out.iphwid = make_id(entry_id_by_mac(mac));
  out.voipinfo.refid = created.value.egid;
  // The static flag is written only when it is set and the entry was found.
  if (uint32_t id = get_u32(out.iphwid.id, 0); id && in.statipaddr && write_static(id, in.statipaddr) != DBV_OK)
    return kViewFailed;
  return 0;
}

uint32_t create_object(const vs_iphwinfo3_t& in, vs_iphwinfo3_t& out) {
  uint8_t mac[6];
  // Converted before an object number is taken, so that a malformed MAC address uses up none.
  if (uint32_t code = mac_bytes(in.voipinfo.mac, mac)) return code;
  uint32_t object = kfgr_freie_nummer_take(KFGR_IDKIND_LONG);
  if (!object) return kViewFailed;
  vs_voipinfo_t vi = in.voipinfo;
  // The entry gets the address from the record's own ipaddr, not from the one inside voipinfo.
  vi.ipaddr = in.ipaddr;
  vi.refid = make_id(object);
  kfgr_status_t st;
  if (!kfgr_mactt_create(st, vi)) return st.errorinfo.code;
  ObjectExt ext;
  object_ext(ext, object, mac, in.name, in.voipinfo.hwtyp);
  if (dbv313__01_crt_ip_obj_ext(ext, client()) != DBV_OK) return kViewFailed;
  uint32_t entry = entry_id_by_mac(mac);
  // Here the new entry must be found, and the static flag is written whether set or not.
  if (!entry || write_static(entry, in.statipaddr) != DBV_OK) return kViewFailed;
  out.iphwid = make_id(entry);
  out.voipinfo.refid = make_id(object);
  return 0;
}

// Removes an IP object's name record and its entry, giving both ids back: 0 or the status.
uint32_t delete_object(uint32_t object, const uint8_t* entry) {
  uint32_t res = dbv313__01_del_ip_obj_ext(&object, client());
  if (res == DBV_OK) {
    // A number is given back only when its record was really deleted. A record that is already
    // gone is passed over, so an object with just one of the two can still be removed.
    if (!kfgr_freie_nummer_put(KFGR_IDKIND_LONG, object)) return kViewFailed;
  } else if (res != DBV_NOT_FOUND) {
    return kViewFailed;
  }
  res = dbv306__01_del_mac_trans_tab(entry + DBX__A30601_MAC_ADDRESS_OFFSET, client());
  if (res == DBV_OK) {
    if (!kfgr_freie_nummer_put(KFGR_IDKIND_LONG, get_u32(entry, DBX__A30601_ID_OFFSET))) return kViewFailed;
  } else if (res != DBV_NOT_FOUND) {
    return kViewFailed;
  }
  return 0;
}

// The steps of a change, all inside the caller's transaction: 0 or the status.
uint32_t change(const vs_iphwinfo3_t& in, const uint8_t* read, uint32_t* entry_id) {
  const uint8_t* e = read + kEntryAt;
  const uint32_t type = in.voipinfo.hwtyp, stored = e[DBX__A30601_TYPE_OFFSET];
  const uint32_t object = get_u32(e, DBX__A30601_OBJECT_ID_OFFSET);
  uint8_t mac[6], ip[4];
  if (uint32_t code = mac_bytes(in.voipinfo.mac, mac)) return code;
  if (uint32_t code = ip_bytes(in.ipaddr, ip)) return code;
  // Compared as bytes, so the same address spelt differently does not count as a change.
  const bool mac_changed = std::memcmp(mac, e + DBX__A30601_MAC_ADDRESS_OFFSET, 6) != 0;
  const bool ip_changed = std::memcmp(ip, e + DBX__A30601_IP_ADDRESS_OFFSET, 4) != 0;
  if (mac_changed)
    if (uint32_t code = mac_free(mac)) return code;
  if (ip_changed)
    if (uint32_t code = address_free(ip)) return code;

  uint8_t frame = 0, slot = 0;
  // Set when a module has to take over new network values; the request itself is written at the
  // very end.
  bool reset = false;
  if (is_object(type)) {
    // An object keeps its type for life: a manager cannot be turned into a base station by a
    // change.
    if (type != stored) return kBadInput;
    // The name record is replaced as a whole under the same object id, so the number is not given
    // back. A record that was missing is simply created.
    uint32_t res = dbv313__01_del_ip_obj_ext(&object, client());
    if (res != DBV_OK && res != DBV_NOT_FOUND) return kViewFailed;
    ObjectExt ext;
    object_ext(ext, object, mac, in.name, type);
    if (dbv313__01_crt_ip_obj_ext(ext, client()) != DBV_OK) return kViewFailed;
  } else if (is_terminal(type) || is_variant(type)) {
    // A terminal may change to another terminal type or to a variant, but an object or module
    // entry cannot become a terminal.
    if (!is_terminal(stored) || !name_fits_terminal(in.name)) return kBadInput;
    uint8_t eg[DBX__R04001_ENDGERAET_SIZE];
    uint32_t egid = object;
    if (dbv040__01_get_endgeraet_by_id(&egid, eg, client()) != DBV_OK) return kViewFailed;
    // Frame and slot are kept for the component check below, which ties the terminal to a
    // component on its own module.
    frame = eg[DBX__A04001_RAHMENNR_OFFSET];
    slot = eg[DBX__A04001_EINBAUPLATZ_OFFSET];
    auto t = kfgr__vs_eginfo2_get(make_id(object));
    if (!t.ok) return kViewFailed;
    const uint32_t wanted = terminal_hw(type);
    // Number and hardware type are the two values held by the terminal itself; if both are
    // unchanged, the terminal is not written.
    if (std::memcmp(in.rnr.tlnrnr, t.value.rnr.tlnrnr, 4) != 0 || wanted != static_cast<uint32_t>(t.value.egtyphw)) {
      vs_eginfo2_t w = t.value;
      // With number and shown number both 1234, a change to 1300 moves both; a shown number of
      // 1000 would stay. The test must come before the number is overwritten in the next step.
      if (std::memcmp(w.clip.tlnrnr, w.rnr.tlnrnr, 4) == 0) w.clip = in.rnr;
      w.rnr = in.rnr;
      w.egtyphw = static_cast<vs_egtyphw_t>(wanted);
      if (!kfgr__vs_eginfo2_set(w).ok) return kViewFailed;
    }
    uint8_t ipdata[DBX__R04701_ENDG_IP_SIZE];
    // A check only: the terminal's IP data must exist under the old MAC address, which is still
    // the valid key here.
    if (dbv047__02_get_eg_ip(e + DBX__A30601_MAC_ADDRESS_OFFSET, ipdata, client()) != DBV_OK) return kViewFailed;
  } else if (is_module_type(type)) {
    if (type != stored) return kBadInput;
    if (is_ethernet_type(type)) {
      Module m;
      if (read_module_by_id(object, m) != DBV_OK) return kViewFailed;
      frame = m[DBX__A01201_RAHMENNR_OFFSET];
      slot = m[DBX__A01201_EINBAUPLATZ_OFFSET];
      // The caller's flag is brought to 0 or 1 before it is compared with the stored byte. A new
      // component is a further reason for a reset and is tested later.
      reset = ip_changed || (in.statipaddr ? 1 : 0) != e[DBX__A30601_STAT_IP_ADDR_OFFSET];
    }
  } else {
    return kBadInput;
  }

  const uint32_t ncid = id_of(in.voipinfo.ncid);
  if (component_checked(type)) {
    uint8_t server[DBX__R30701_IP_SERVER_SIZE];
    uint32_t key = ncid;
    // The chosen component must exist and sit in the frame and slot found above. Id 0 is refused
    // for these types.
    if (!ncid || dbv307__02_get_ip_server(&key, server, client()) != DBV_OK ||
        server[DBX__A30701_RAHMENNR_OFFSET] != frame || server[DBX__A30701_EINBAUPLATZ_OFFSET] != slot)
      return kBadInput;
  }

  // The entry again with the new values; its owner stays the stored object.
  vs_macaddr_t old_mac;
  mac_text(old_mac, e + DBX__A30601_MAC_ADDRESS_OFFSET);
  kfgr_status_t st;
  // The old entry must go first: when the MAC address is unchanged, old and new entry share it.
  if (!kfgr_mactt_delete(st, old_mac)) return st.errorinfo.code;
  vs_voipinfo_t vi = in.voipinfo;
  vi.ipaddr = in.ipaddr;
  // The plain type is stored, not the variant asked for: type 22 goes in as 1, and the terminal's
  // hardware type set above remembers the variant.
  vi.hwtyp = static_cast<vs_iphwtyp_t>(stored_type(type, stored));
  vi.refid = make_id(object);
  if (!kfgr_mactt_create(st, vi)) return st.errorinfo.code;
  *entry_id = entry_id_by_mac(mac);
  // The entry has been created anew, so its id is read again and passed to the caller. The static
  // flag has to be written again for the same reason.
  if (!*entry_id || write_static(*entry_id, in.statipaddr) != DBV_OK) return kViewFailed;

  if ((is_terminal(type) || is_variant(type)) && mac_changed) {
    // The terminal's IP data is found by its MAC address: it moves with it.
    if (dbv000__01_gen_set_one_attr(DBX__A04701_MAC_ADDRESS, 6, e + DBX__A30601_MAC_ADDRESS_OFFSET,
                                    DBX__A04701_MAC_ADDRESS, 6, mac, 47, 98, 0, client()) != DBV_OK)
      return kViewFailed;
    uint8_t one = 1;
    uint32_t egid = object;
    if (dbv040__16_set_serv_anfo(&egid, &one, client()) != DBV_OK) return kViewFailed;
  }
  if (is_ethernet_type(type)) {
    // An entry without a server counts as component 0, so assigning its first component also leads
    // to a reset.
    uint32_t server = get_u32(read, 0) ? get_u32(read + kServerAt, DBX__A30701_ID_OFFSET) : 0;
    if (ncid != server) reset = true;
    uint8_t re[2] = {frame, slot}, one = 1;
    if (reset && dbv012__06_set_reset_anfo(re, &one, client()) != DBV_OK) return kViewFailed;
  }
  return 0;
}

// Search state, carried whole by the cookie.
struct SearchState {
  // While first is 1 the download is called with start flag 0, afterwards with 1 and last_mac as
  // the key to go on from. The filter travels along because a later call gets nothing but the
  // cookie.
  uint8_t first;
  uint8_t filter;
  uint8_t last_mac[6];
  uint8_t spare[8];
};
// Incoming cookies are checked by their length alone, so the size is part of the interface; a new
// field must come out of spare.
static_assert(sizeof(SearchState) == 16, "cookie size");

// Storage for the cookie handed out. The next step reads its state from the caller's cookie, not
// from here.
SearchState g_cookie;
vs_iphwinfo3_t g_found[kSearchCap];
// Context 1 of the candidate list fills all 35 places.
vs_iphwtyp_t g_types[35];
kfgr_result_t<vs_iphwinfo3_t> g_info;

// Clears the shared result first, so that an earlier error does not stick. The value is passed on
// even with an error, which is how callers get their own input back.
kfgr_result_t<vs_iphwinfo3_t>& answer(const vs_iphwinfo3_t& value, uint32_t code) {
  g_info = {};
  g_info.value = value;
  if (code) kfgr_status_set_error(g_info, code);
  return g_info;
}

}  // namespace

kfgr_result_t<vs_iphwinfo3_t> kfgr__vs_iphw_create3(vs_iphwinfo3_t in) {
  vs_iphwinfo3_t out = in;
  const uint32_t type = in.voipinfo.hwtyp;
  // Module entries cannot be created here, nor can variants: a new terminal starts with a plain
  // type and becomes a variant through a later change.
  if (!is_terminal(type) && !is_object(type)) return answer(in, kBadInput);
  kfgr_transaction tx;
  if (!tx_usable(tx)) return answer(in, kfgr_dbv_error_map(tx.begin_result()));
  uint32_t code = is_terminal(type) ? create_terminal(in, out) : create_object(in, out);
  // The untouched input is returned, not out, which may already hold ids of records that were
  // never committed.
  if (code) return answer(in, code);
  if (tx.commit() != DBV_OK) return answer(in, kViewFailed);
  return answer(out, 0);
}

kfgr_result_t<vs_bool_t> kfgr__vs_iphw_delete(vs_id_t id) {
  kfgr_result_t<vs_bool_t> r;
  r.value = vs_bool_true;
  EntryWithServer read;
  uint32_t res = read_entry(id_of(id), read);
  // Takes back the true set at the start, so that a failure does not carry a positive value.
  auto failed = [&](uint32_t code) {
    r.value = vs_bool_t{};
    kfgr_status_set_error(r, code);
    return r;
  };
  if (res == DBV_NOT_FOUND) {
    // A SIP telephone has no entry of the MAC table: it goes with its keys and settings.
    kfgr_transaction tx;
    if (!tx_usable(tx)) return failed(kfgr_dbv_error_map(tx.begin_result()));
    const uint32_t code = kfgr_sipphone_remove(id_of(id));
    if (code == kNoTerminalCode) return r;  // nothing of that id: done, as before
    if (code) return failed(code);
    if (uint32_t keys = kfgr_sipphonekeys_delete(id_of(id))) return failed(keys);
    if (tx.commit() != DBV_OK) return failed(kViewFailed);
    return r;
  }
  if (res != DBV_OK) return failed(kViewFailed);
  const uint8_t* e = read + kEntryAt;
  const uint32_t type = e[DBX__A30601_TYPE_OFFSET], object = get_u32(e, DBX__A30601_OBJECT_ID_OFFSET);
  // An entry that belongs to a module is left in place, and the call still reports success.
  if (is_module_type(type)) return r;
  if (is_terminal(type)) {
    // The device's SIP keys go with it, in the same transaction.
    kfgr_transaction tx;
    if (!tx_usable(tx)) return failed(kfgr_dbv_error_map(tx.begin_result()));
    // Keys and settings are filed under the id of the entry, while the terminal is deleted by the
    // object id stored in it.
    if (uint32_t code = kfgr_sipphonekeys_delete(id_of(id))) return failed(code);
    if (uint32_t code = kfgr_iphw_settings_remove(id_of(id))) return failed(code);
    if (!kfgr__vs_eg_delete(make_id(object)).ok) return failed(kViewFailed);
    if (tx.commit() != DBV_OK) return failed(kViewFailed);
    return r;
  }
  if (!is_object(type)) return failed(kViewFailed);
  // A manager cannot be removed while active base stations exist. This is tested before the
  // transaction begins, so a refusal has nothing to undo.
  if (type == 14) {
    uint32_t base_stations = 0;
    if (count_objects(15, &base_stations) != DBV_OK) return failed(kViewFailed);
    if (base_stations) return failed(kVdlInUse);
  }
  kfgr_transaction tx;
  if (!tx_usable(tx)) return failed(kfgr_dbv_error_map(tx.begin_result()));
  if (uint32_t code = kfgr_sipphonekeys_delete(id_of(id))) return failed(code);
  if (uint32_t code = kfgr_iphw_settings_remove(id_of(id))) return failed(code);
  if (uint32_t code = delete_object(object, e)) return failed(code);
  if (tx.commit() != DBV_OK) return failed(kViewFailed);
  return r;
}

kfgr_result_t<vs_iphwinfo3_t> kfgr__vs_iphwinfo3_default(vs_iphwtyp_t type) {
  vs_iphwinfo3_t v{};
  const uint32_t t = type;
  if (is_terminal(t) || is_variant(t)) {
    // Four characters and a terminator: the free number is searched from this start number.
    char start[5] = {};
    image_bytes(kfgr_image::kStartNumber, start, 4);
    auto number = kfgr_rnr_find_free_all(start);
    if (!number.ok) return answer(v, kViewFailed);
    std::memcpy(v.rnr.tlnrnr, number.value.text, strnlen(number.value.text, sizeof(v.rnr.tlnrnr)));
    uint8_t prefix[6] = {};
    // Three bytes of the MAC address come from the image and the rest are zero. Only the first
    // half of the text is copied, so the device part stays empty for the user to fill in.
    image_bytes(image::kMacPrefix, prefix, 3);
    vs_macaddr_t mac;
    mac_text(mac, prefix);
    std::memcpy(v.voipinfo.mac.oui, mac.oui, sizeof(mac.oui));
  }
  v.voipinfo.hwtyp = type;
  v.statipaddr = vs_bool_t{};
  // No address yet: the form every read gives for none, which creation takes as it stands.
  std::memcpy(v.voipinfo.ipaddr.ipaddr, "0.0.0.0", 8);
  std::memcpy(v.ipaddr.ipaddr, "0.0.0.0", 8);
  // The first component a new device may use (one on a module).
  vs_ncsearchfilter2_t usable{};
  usable.discr = VS_NCSF2DISCR_IPHWID;
  // If no component is found or the search fails, the id stays 0 and the defaults are still
  // returned without an error.
  auto begin = kfgr__vs_ncsearch_begin2(usable);
  if (begin.ok) {
    auto first = kfgr__vs_ncsearch_next2(vs_ncsearch_next2_arg_t{begin.value, 1});
    if (first.ok && first.value.n) v.voipinfo.ncid = first.value.ncinfo2list.vs_ncinfo2list_t_val[0].ncid;
  }
  return answer(v, 0);
}

kfgr_result_t<vs_iphwinfo3_t> kfgr__vs_iphwinfo3_get(vs_id_t id) {
  vs_iphwinfo3_t v{};
  uint32_t code = read_info(id_of(id), v);
  // On an error an empty record is returned, not the one read_info may have filled in part.
  return answer(code ? vs_iphwinfo3_t{} : v, code);
}

kfgr_result_t<vs_iphwinfo3_t> kfgr__vs_iphwinfo3_set(vs_iphwinfo3_t in) {
  uint8_t probe[6], ip[4];
  // Both conversions only test the input before the database is used; change converts again for
  // its own use.
  if (uint32_t code = mac_bytes(in.voipinfo.mac, probe)) return answer(in, code);
  if (uint32_t code = ip_bytes(in.ipaddr, ip)) return answer(in, code);
  EntryWithServer read;
  if (read_entry(id_of(in.iphwid), read) != DBV_OK) return answer(in, kViewFailed);
  const uint32_t type = in.voipinfo.hwtyp;
  if (type == 0 || type > 35) return answer(in, kBadInput);
  // Delete and re-create of the entry, the name record and the terminal's data are one write:
  // a failure anywhere leaves the device as it was.
  kfgr_transaction tx;
  if (!tx_usable(tx)) return answer(in, kfgr_dbv_error_map(tx.begin_result()));
  uint32_t entry_id = 0;
  if (uint32_t code = change(in, read, &entry_id)) return answer(in, code);
  if (tx.commit() != DBV_OK) return answer(in, kViewFailed);
  vs_iphwinfo3_t out = in;
  // The entry was deleted and created again, so its id can differ from the one passed in. Callers
  // must go on with the returned id.
  out.iphwid = make_id(entry_id);
  return answer(out, 0);
}

kfgr_result_t<vs_cookie_t> kfgr__vs_iphwsearch_begin(vs_iphwsearchfilter_t filter) {
  kfgr_result_t<vs_cookie_t> r;
  g_cookie = SearchState{};
  g_cookie.first = 1;
  g_cookie.filter = static_cast<uint8_t>(filter);
  r.value.cookie.cookie_len = sizeof(g_cookie);
  r.value.cookie.cookie_val = reinterpret_cast<char*>(&g_cookie);
  return r;
}

kfgr_result_t<vs_iphwsearchinfo3listinfo_t> kfgr__vs_iphwsearch_next3(vs_iphwsearch_next3_arg_t arg) {
  kfgr_result_t<vs_iphwsearchinfo3listinfo_t> r;
  // More than 1000 is refused, while a permitted larger number is answered with at most 10
  // devices: a request for 50 needs further calls with the returned cookie.
  if (arg.n > kSearchLimit) {
    kfgr_status_set_error(r, kBadInput);
    return r;
  }
  if (arg.cookie.cookie.cookie_len == 0) return r;  // the search has ended
  if (arg.cookie.cookie.cookie_len != sizeof(SearchState) || !arg.cookie.cookie.cookie_val) {
    kfgr_status_set_error(r, kBadInput);
    return r;
  }
  SearchState st;
  std::memcpy(&st, arg.cookie.cookie.cookie_val, sizeof(st));
  // Any filter other than the one for all devices gives an empty list and no cookie, which ends
  // the search.
  if (st.filter != VS_IPHWSEARCHMASK_ALL) return r;
  const uint32_t wanted = std::min(arg.n, kSearchCap);
  // Size of one list element; the MAC address stands at byte 0 and the type at byte 10.
  constexpr size_t kElem = 72;
  uint32_t found = 0;
  bool end = false;
  // Module interfaces are not listed here; batches go on until enough devices are found.
  while (found < wanted && !end) {
    // Asks for no more than is still missing. If 3 of the first 10 entries are skipped, the next
    // batch asks for 3, so no entry is fetched that could not be delivered.
    const uint32_t batch = wanted - found;
    uint8_t list[12 + kSearchCap * kElem] = {};
    put_u16(list, 0, static_cast<uint16_t>(12 + batch * kElem));
    uint32_t res = dbv306__01_dld_mactt_ass_ipserv(st.last_mac, list, static_cast<int32_t>(batch), st.first ? 0 : 1,
                                                   client());
    if (res == DBV_NOT_FOUND) {
      end = true;
      break;
    }
    if (res != DBV_OK) {
      kfgr_status_set_error(r, kViewFailed);
      return r;
    }
    st.first = 0;
    uint32_t n = std::min(get_u32(list, 4), batch);
    // A batch that comes back short was the last one and saves another call.
    end = n < batch;
    for (uint32_t i = 0; i < n; ++i) {
      const uint8_t* el = list + 12 + i * kElem;
      // Moved on before the type is tested; otherwise a batch ending in skipped entries would be
      // read again.
      std::memcpy(st.last_mac, el, 6);
      uint32_t type = el[10];
      // Types 7 and 11 pass although they belong to modules; the other five module types are
      // skipped.
      if (type < 1 || type > 17 || type == 4 || type == 5 || type == 6 || type == 10 || type == 12) continue;
      EntryWithServer read;
      // The list element gives only key and type, so the entry is read again in the form info_of
      // expects. One failure ends the call without any results.
      if (dbv306__01_get_mactt_ass_ipserv(el, read, client()) != DBV_OK ||
          info_of(read, g_found[found]) != 0) {
        kfgr_status_set_error(r, kViewFailed);
        return r;
      }
      ++found;
    }
  }
  g_cookie = st;
  r.value.n = found;
  r.value.iphwinfo3list.vs_iphwinfo3list_t_len = found;
  r.value.iphwinfo3list.vs_iphwinfo3list_t_val = g_found;
  // If the table ends after some devices were found, the cookie is still returned; the next call
  // then finds nothing and returns none. A request for 0 devices gives the position back
  // unchanged.
  if (found || !end) {
    r.value.cookie.cookie.cookie_len = sizeof(g_cookie);
    r.value.cookie.cookie.cookie_val = reinterpret_cast<char*>(&g_cookie);
  }
  return r;
}

kfgr_result_t<vs_iphwtyplist_t> kfgr__vs_iphwtyplist_get_cand(vs_iphwtyplist_get_cand_arg_t arg) {
  static const uint8_t kAll[] = {16, 17, 1, 2, 3, 14, 15, 4, 5, 6, 7, 9, 8, 13, 18, 19, 20, 21,
                                 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 10, 11, 12};
  static const uint8_t kTerminals[] = {16, 17, 1, 2, 9, 8, 13};
  static_assert(sizeof(kAll) == 35, "every type once");
  kfgr_result_t<vs_iphwtyplist_t> r;
  uint32_t n = 0;
  // Adds without a bounds check, so a longer list needs a larger g_types.
  auto add = [&](uint32_t t) { g_types[n++] = static_cast<vs_iphwtyp_t>(t); };
  switch (arg.kontext) {
    case 1: for (uint8_t t : kAll) add(t); break;
    case 2: for (uint8_t t : kTerminals) add(t); break;
    case 4:  // the SIP telephones, as the SIP telephone pages ask for them (43 and 44 are IP-DECT)
      for (uint32_t t = KFGR_SIPPHONE_FIRST; t <= KFGR_SIPPHONE_LAST; ++t)
        if (t != 43 && t != 44) add(t);
      break;
    case 3: {
      add(VS_IPHWTYP_EXTERN);
      uint32_t managers = 0, base_stations = 0;
      // If the objects cannot be counted, the list is empty, without even the external type, and
      // no error is set.
      if (count_objects(14, &managers) != DBV_OK || count_objects(15, &base_stations) != DBV_OK) {
        n = 0;
        break;
      }
      // Base stations are offered once a manager exists and fewer than 255 of them are active. A
      // manager is offered only while there is none and the system's DECT maximum is below 31.
      if (managers) {
        if (base_stations < kMaxBaseStations) add(VS_IPHWTYP_IP_RFP);
      } else {
        uint16_t key = 1;
        uint8_t dect[DBX__R00103_ANLAGE_DECT_SIZE];
        if (dbv001__03_get_anlage_dect(&key, dect, client()) == DBV_OK && dect[DBX__A00103_DECT_FP_MAX_OFFSET] < 31)
          add(VS_IPHWTYP_VDL);
      }
      break;
    }
    default: {
      // (type x 65536) + 5: the types an existing device of that type is shown with, its own.
      const uint32_t type = arg.kontext >> 16;
      // Type 16 is asked for as 16 x 65536 + 5 = 1048581: the upper half gives 16 and the lower
      // half must be 5. A type that is not in kAll is refused.
      if ((arg.kontext & 0xFFFF) != 5 || std::find(std::begin(kAll), std::end(kAll), type) == std::end(kAll)) {
        kfgr_status_set_error(r, kBadInput);
        return r;
      }
      add(type);
      break;
    }
  }
  r.value.vs_iphwtyplist_t_len = n;
  r.value.vs_iphwtyplist_t_val = g_types;
  return r;
}
