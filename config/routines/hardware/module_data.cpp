// System-module data of a controller: serial, USB and Ethernet interfaces, DNS, the VoIP record
// and the counts of what the controller serves; read and written as one record.
#include <algorithm>

#include "hw.h"

using namespace kfgr::hw;

namespace {

// Covers the control and application addresses and both DNS addresses; netmask and gateway have a
// status of their own.
constexpr uint32_t kInvalidIp = 149;
constexpr uint32_t kInvalidNetmask = 157;
constexpr uint32_t kInvalidGateway = 158;

// Work area of kfgr__vs_sbginfo3_get, cleared once the controller has been found. A read that
// fails halfway leaves it partly filled, but the caller then gets the error status.
vs_sbginfo3_t g_sbg;

using Voip = uint8_t[DBX__R03408_SBG_ZUSATZ_VOIP_SIZE];

// Codes 1 to 4 stand for 4 to 7 data bits, and any other code is read as 8.
uint32_t databits_of(uint8_t code) { return code >= 1 && code <= 4 ? code + 3 : 8; }
// The reverse of databits_of(): 7 bits become code 4 and are read back as 7. Everything outside 4
// to 7 becomes code 5, so a request for 9 bits is read back as 8.
uint8_t databits_code(uint32_t bits) { return bits >= 4 && bits <= 7 ? static_cast<uint8_t>(bits - 3) : 5; }

// Terminal types that dect_counts() counts as handsets. The ranges have gaps: 28 and 29, for
// example, are not among them.
bool is_handset(uint8_t t) {
  return (t >= 9 && t <= 12) || (t >= 25 && t <= 27) || (t >= 30 && t <= 33) || t == 39;
}

// Leaves the text empty if the bytes can't be converted. The first status field sets the
// direction, 1 for text here and 0 for bytes in module_data_ip_bytes().
void module_data_ip_text(vs_ipaddr_t& out, const uint8_t* bytes) {
  kfgr_convert_status_t to_text{1, 0};
  char text[16] = {};
  out = vs_ipaddr_t{};
  if (kfgr_ipaddr_convert(to_text, text, const_cast<uint8_t*>(bytes))) std::memcpy(out.ipaddr, text, sizeof(text));
}

bool module_data_ip_bytes(const vs_ipaddr_t& in, uint8_t* bytes) {
  kfgr_convert_status_t to_bytes{0, 0};
  char text[16];
  std::memcpy(text, in.ipaddr, sizeof(text));
  text[15] = 0;
  return kfgr_ipaddr_convert(to_bytes, text, bytes) != 0;
}

// Each codec keeps its packet size in its own field; a codec outside 1 to 4 has none and gives 0.
uint16_t packet_size(const uint8_t* voip, uint8_t codec) {
  switch (codec) {
    case 1: return get_u16(voip, DBX__A03408_PAKET_SIZE_G711_OFFSET);
    case 2: return get_u16(voip, DBX__A03408_PAKET_SIZE_G723_53_OFFSET);
    case 3: return get_u16(voip, DBX__A03408_PAKET_SIZE_G723_63_OFFSET);
    case 4: return get_u16(voip, DBX__A03408_PAKET_SIZE_G729_OFFSET);
    default: return 0;
  }
}

// The controller module by id: 0, or the status to report.
uint32_t controller(uint32_t id, uint8_t* m) {
  // Fills the caller's `m` as well. A module that exists but is no controller is reported as
  // kMissing, just like an unknown id.
  uint32_t res = read_module_by_id(id, m);
  if (res != DBV_OK) return res == DBV_NOT_FOUND ? kMissing : kViewFailed;
  return is_controller(m[DBX__A01201_TYP_OFFSET]) ? 0 : kMissing;
}

// MAC address text of the controller's MAC table entry of a type (empty without one).
void module_data_mac_text(uint32_t module_id, uint8_t type, vs_macaddr_t& out) {
  out = vs_macaddr_t{};
  // The key is the module id followed by the entry type, padded to eight bytes, as
  // kfgr_mactt_record builds it.
  uint8_t objref[8] = {};
  put_u32(objref, 0, module_id);
  objref[4] = type;
  uint8_t entry[DBX__R30601_MAC_TRANS_TAB_SIZE];
  kfgr_convert_status_t to_text{1, 0};
  if (dbv306__04_get_mactt_by_objref(objref, entry, client()) == DBV_OK)
    kfgr_macaddr_convert(to_text, out, entry + DBX__A30601_MAC_ADDRESS_OFFSET);
}

// Counts of base stations and radio parts (anzfp) and DECT handsets (anzpp) on the module's ports.
uint32_t dect_counts(uint8_t fr, uint8_t slot, uint32_t* fps, uint32_t* handsets) {
  *fps = *handsets = 0;
  // The ports come as a list of three-byte port keys after a 16-byte head, so each element can be
  // handed on directly as the key for the lookups below. A module without ports gives zero counts
  // and no error.
  uint8_t key[2] = {fr, slot};
  uint8_t list[16 + 128 * 3] = {};
  put_u16(list, 0, sizeof(list));
  uint32_t res = dbv012__01_get_bg_ass_anschl(key, list, client());
  if (res == DBV_NOT_FOUND) return 0;
  if (res != DBV_OK) return kViewFailed;
  // The count is limited to the 128 elements the buffer can hold, so that the loop never reads
  // past its end.
  uint32_t n = std::min<uint32_t>(get_u32(list, 8), 128);
  for (uint32_t i = 0; i < n; ++i) {
    const uint8_t* p = list + 16 + i * 3;
    // A key with frame 0 ends the whole count with kBadInput.
    if (p[0] == 0) return kBadInput;
    uint8_t fp[16] = {}, rp[DBX__R02601_RADIO_PART_SIZE];
    put_u16(fp, 0, sizeof(fp));
    // Two counts from the head are added up, and a radio part record on the port adds one more. A
    // failing lookup in these two steps adds nothing and is not reported, while one for the
    // terminals below is.
    if (dbv013__01_get_anschl_ass_fp(p, fp, client()) == DBV_OK) *fps += get_u32(fp, 4) + get_u32(fp, 8);
    if (dbv026__01_get_rp(p, rp, client()) == DBV_OK) ++*fps;
    uint8_t eg[16 + 64 * 5] = {};
    put_u16(eg, 0, sizeof(eg));
    res = dbv013__01_get_anschl_ass_endg(p, eg, client());
    if (res == DBV_NOT_FOUND) continue;
    if (res != DBV_OK) return kViewFailed;
    // Limited to 64 elements of five bytes, with the terminal type in the last byte: for k = 2
    // that is offset 16 + 10 + 4 = 30.
    for (uint32_t k = 0; k < std::min<uint32_t>(get_u32(eg, 8), 64); ++k)
      if (is_handset(eg[16 + k * 5 + 4])) ++*handsets;
  }
  return 0;
}

// Writes the configuration and connection-limit parts of a VoIP record image.
bool write_shared(const uint8_t key[2], const uint8_t* voip) {
  // The view wants the fields packed: three single bytes, a zero, the two delay bytes at 4 and 5,
  // and the extra byte at 6.
  uint8_t config[7] = {voip[DBX__A03408_SILENCE_DETECTION_OFFSET], voip[DBX__A03408_VOIP_CODEC_OFFSET],
                       voip[DBX__A03408_VOIP_TOS_OFFSET], 0, 0, 0, voip[DBX__A03408_VOIP_CFG_EXTRA_OFFSET]};
  std::memcpy(config + 4, voip + DBX__A03408_VOIP_DELAY_OFFSET, 2);
  uint8_t verb[5];
  // Copied as one run of four bytes from the internal maximum on, which also takes in the external
  // one; this depends on how the two lie in the record.
  std::memcpy(verb, voip + DBX__A03408_INT_VERB_MAX_OFFSET, 4);
  verb[4] = voip[DBX__A03408_VERB_LIMIT_VOIP_OFFSET];
  return dbv034__08_set_sbg_voip_config(key, config, client()) == DBV_OK &&
         dbv034__08_set_sbg_voip_verb(key, verb, client()) == DBV_OK;
}

}  // namespace

// Collects the data from several records. The two serial lines and the system's application record
// must exist, or the call fails. The USB, Ethernet, DNS and VoIP records may be missing, and their
// fields then stay cleared.
kfgr_result_t<vs_sbginfo3_t> kfgr__vs_sbginfo3_get(vs_id_t bgid) {
  kfgr_result_t<vs_sbginfo3_t> r;
  Module m;
  if (uint32_t code = controller(id_of(bgid), m)) {
    kfgr_status_set_error(r, code);
    return r;
  }
  uint8_t type = m[DBX__A01201_TYP_OFFSET], fr = m[DBX__A01201_RAHMENNR_OFFSET], slot = m[DBX__A01201_EINBAUPLATZ_OFFSET];
  vs_sbginfo3_t& v = g_sbg;
  v = vs_sbginfo3_t{};
  v.bgid = bgid;
  auto fail = [&](uint32_t code) {
    kfgr_status_set_error(r, code);
    return r;
  };
  // The third byte is the device: 1 for USB, changed to 2 below for Ethernet.
  uint8_t key[4] = {fr, slot, 1, 0};
  uint8_t usb[DBX__R03407_SBG_ZUSATZ_USB_SIZE];
  uint32_t res = dbv034__07_get_sbg_zusatz_usb(key, usb, client());
  if (res == DBV_OK) {
    v.usbparam.func = static_cast<vs_intfunc_t>(usb[DBX__A03407_SBG_USB_FUNKTION_OFFSET]);
    v.usbparam.usbrate = static_cast<vs_usbrate_t>(usb[DBX__A03407_SBG_USB_SPEED_OFFSET]);
  } else if (res != DBV_NOT_FOUND) {
    return fail(kViewFailed);
  }
  key[2] = 2;
  uint8_t eth[DBX__R03402_SBG_ZUSATZ_ETH_SIZE];
  res = dbv034__02_get_sbg_zusatz_eth(key, eth, client());
  if (res == DBV_OK) {
    v.ethernetparam.func = static_cast<vs_intfunc_t>(eth[DBX__A03402_SBG_ETH_FUNKTION_OFFSET]);
    // Stored as 16 bytes of text and copied as it stands, unlike the DNS and VoIP addresses, which
    // are four bytes and are converted.
    std::memcpy(v.ethernetparam.ipaddr.ipaddr, eth + DBX__A03402_SBG_ETH_IP_ADDR_OFFSET, 16);
  } else if (res != DBV_NOT_FOUND) {
    return fail(kViewFailed);
  }
  for (uint8_t line = 0; line < 2; ++line) {
    uint8_t v24[DBX__R03201_SBG_INETV24_SIZE];
    uint8_t k[4] = {fr, slot, 0, line};
    res = dbv032__01_get_sbg_inetv24(k, v24, client());
    // For the first line, "not found" is told apart from other failures; for the second, any
    // failure is reported as kMissing.
    if (res != DBV_OK) return fail(line == 1 || res == DBV_NOT_FOUND ? kMissing : kViewFailed);
    vs_v24param_t& p = line == 0 ? v.v24param1 : v.v24param2;
    p.func = static_cast<vs_intfunc_t>(v24[DBX__A03201_SBG_V24_FUNKTION_OFFSET]);
    p.parity = static_cast<vs_parity_t>(v24[DBX__A03201_SBG_V24_PARITAET_OFFSET]);
    p.stopbits = static_cast<vs_stopbits_t>(v24[DBX__A03201_SBG_V24_STOPBITS_OFFSET]);
    p.baudrate = get_u32(v24, DBX__A03201_SBG_V24_BAUDRATE_OFFSET);
    p.databits = databits_of(v24[DBX__A03201_SBG_V24_DATABITS_OFFSET]);
  }
  if (uint32_t code = dect_counts(fr, slot, &v.anzfp, &v.anzpp)) return fail(code);
  uint16_t sys = 1;
  uint8_t appl[DBX__R00120_ANLAGE_APPL_SIZE];
  res = dbv001__20_get_anl_appl(&sys, appl, client());
  if (res != DBV_OK) return fail(res == DBV_NOT_FOUND ? kMissing : kViewFailed);
  v.anzapp = appl[DBX__A00120_ANZ_CSTA_SAS_APPL_OFFSET];
  uint8_t dkey[2] = {fr, slot}, dns[DBX__R00123_ANLAGE_DNS_SIZE];
  // Keyed by the controller's frame and slot. If it can't be read, the DNS fields stay empty
  // without an error.
  if (dbv001__23_get_anlage_dns(dkey, dns, client()) == DBV_OK) {
    module_data_ip_text(v.dnsinfo2.ipaddr, dns + DBX__A00123_IP_ADDR_OFFSET);
    module_data_ip_text(v.dnsinfo2.ipaddr_alt, dns + DBX__A00123_IP_ADDR_ALT_OFFSET);
    std::memcpy(v.dnsinfo2.longdomainname.longdomainname, dns + DBX__A00123_DOMAIN_NAME_OFFSET, 256);
  }
  bool main = fr == 1 && (type == 24 ? slot == 1 : slot == 17);
  // The two values differ in bit 0x100, the bit set again below where the application address of a
  // type 23 controller is filled in.
  v.flags = type == 23 ? 0x377 : 0x277;
  v.sbgflags = main ? 4 : 0;
  v.sbgcap = 1;
  v.sbgipinfo2.bgid = bgid;
  Voip voip;
  // Without a VoIP record sbgcap becomes 2 and the IP part holds no more than the module id. With
  // one, sbgcap stays 1 and bit 0x1 is set in sbgflags.
  if (dbv034__08_get_sbg_zusatz_voip(dkey, voip, client()) != DBV_OK) {
    v.sbgcap = 2;
  } else {
    vs_voipinfo_t& vi = v.sbgipinfo2.voipinfo;
    // The MAC table entry is looked up by type: 4 for controller type 1, 10 for type 24 and 5 for
    // the others. Type 23 has a second entry of type 6 for its application address.
    module_data_mac_text(id_of(bgid), type == 1 ? 4 : type == 24 ? 10
                                                                 : 5,
                         vi.mac);
    module_data_ip_text(vi.ipaddr, voip + DBX__A03408_IPA_CONTROL_OFFSET);
    module_data_ip_text(vi.netmask, voip + DBX__A03408_IP_NETZ_MASKE_OFFSET);
    module_data_ip_text(vi.defgw, voip + DBX__A03408_IP_DEFAULT_GW_OFFSET);
    v.sbgipinfo2.netquality = static_cast<vs_netquality_t>(get_u16(voip, DBX__A03408_VOIP_DELAY_OFFSET));
    uint8_t codec = voip[DBX__A03408_VOIP_CODEC_OFFSET];
    // An unknown codec is not passed on; codec and packet size then both stay at their cleared
    // values.
    if (codec >= 1 && codec <= 4) {
      v.sbgipinfo2.codec = static_cast<vs_voipcodec_t>(codec);
      v.sbgipinfo2.packetsize = packet_size(voip, codec);
    }
    v.sbgipinfo2.tos = voip[DBX__A03408_VOIP_TOS_OFFSET];
    v.sbgipinfo2.intverbmax = get_u16(voip, DBX__A03408_INT_VERB_MAX_OFFSET);
    v.sbgipinfo2.extverbmax = get_u16(voip, DBX__A03408_EXT_VERB_MAX_OFFSET);
    v.sbgipinfo2.verblimitvoip = static_cast<vs_verblimitvoip_t>(voip[DBX__A03408_VERB_LIMIT_VOIP_OFFSET]);
    v.sbgipinfo2.vad = static_cast<vs_tristate_t>(voip[DBX__A03408_SILENCE_DETECTION_OFFSET]);
    v.sbgflags |= 0x1;
    if (type == 23) {
      v.flags |= 0x100;
      module_data_mac_text(id_of(bgid), 6, v.macaddr_appl);
      module_data_ip_text(v.ipaddr_appl, voip + DBX__A03408_IPA_APPLICATION_OFFSET);
    }
  }
  r.value = v;
  return r;
}

// Checks and converts everything first, then writes all records in one transaction and returns the
// data as read back. The VoIP record must exist here, although the read function can do without
// it.
kfgr_result_t<vs_sbginfo3_t> kfgr__vs_sbginfo3_set(vs_sbginfo3_t info) {
  kfgr_result_t<vs_sbginfo3_t> r;
  // The casts to unsigned also catch negative values.
  auto bad_v24 = [](const vs_v24param_t& p) {
    return static_cast<uint32_t>(p.func) > 3 || static_cast<uint32_t>(p.parity) > 5 ||
           static_cast<uint32_t>(p.stopbits) > 3;
  };
  if (bad_v24(info.v24param1) || bad_v24(info.v24param2) || static_cast<uint32_t>(info.usbparam.func) > 3 ||
      static_cast<uint32_t>(info.usbparam.usbrate) > 2 || static_cast<uint32_t>(info.ethernetparam.func) > 3) {
    kfgr_status_set_error(r, kBadInput);
    return r;
  }
  Module m;
  uint32_t id = id_of(info.bgid);
  if (uint32_t code = controller(id, m)) {
    kfgr_status_set_error(r, code);
    return r;
  }
  uint8_t type = m[DBX__A01201_TYP_OFFSET], fr = m[DBX__A01201_RAHMENNR_OFFSET], slot = m[DBX__A01201_EINBAUPLATZ_OFFSET];
  // Every conversion before the first write: a bad address changes nothing.
  const vs_voipinfo_t& vi = info.sbgipinfo2.voipinfo;
  uint8_t dkey[2] = {fr, slot};
  Voip voip, old;
  if (dbv034__08_get_sbg_zusatz_voip(dkey, voip, client()) != DBV_OK) {
    kfgr_status_set_error(r, kViewFailed);
    return r;
  }
  // The state before the change, compared further down to decide whether other controllers must be
  // updated and whether a reset is requested.
  std::memcpy(old, voip, sizeof(voip));
  uint8_t control[4], appl[4], mask[4], gw[4];
  // Preset with the stored address, so for a controller other than type 23 the later write puts
  // back what was there.
  std::memcpy(appl, voip + DBX__A03408_IPA_APPLICATION_OFFSET, 4);
  bool zero_mask = std::strncmp(reinterpret_cast<const char*>(vi.netmask.ipaddr), "0.0.0.0", 16) == 0;
  uint32_t code = 0;
  if ((type == 23 && !module_data_ip_bytes(info.ipaddr_appl, appl)) || !module_data_ip_bytes(vi.ipaddr, control))
    code = kInvalidIp;
  else if (!zero_mask && !module_data_ip_bytes(vi.netmask, mask))
    code = kInvalidNetmask;
  else if (!module_data_ip_bytes(vi.defgw, gw))
    code = kInvalidGateway;
  uint8_t dns1[4] = {}, dns2[4] = {};
  const vs_dnsinfo2_t& dns = info.dnsinfo2;
  // One filled field is enough to count as given, and then both addresses have to convert. If all
  // three are empty, the stored DNS record is left alone.
  bool dns_given = dns.ipaddr.ipaddr[0] || dns.ipaddr_alt.ipaddr[0] || dns.longdomainname.longdomainname[0];
  if (!code && dns_given && (!module_data_ip_bytes(dns.ipaddr, dns1) || !module_data_ip_bytes(dns.ipaddr_alt, dns2))) code = kInvalidIp;
  if (code) {
    kfgr_status_set_error(r, code);
    return r;
  }
  if (zero_mask) {
    const uint8_t factory[4] = {255, 255, 255, 0};
    std::memcpy(mask, factory, 4);
  }

  kfgr_transaction tx;
  if (!tx_usable(tx)) {
    kfgr_status_set_error(r, kfgr_dbv_error_map(tx.begin_result()));
    return r;
  }
  auto fail = [&](uint32_t c) {
    kfgr_status_set_error(r, c);
    return r;
  };
  // Each line is read, changed and written back, so that fields the caller doesn't supply, such as
  // the protocol, are kept.
  for (uint8_t line = 0; line < 2; ++line) {
    const vs_v24param_t& p = line == 0 ? info.v24param1 : info.v24param2;
    uint8_t k[4] = {fr, slot, 0, line}, v24[DBX__R03201_SBG_INETV24_SIZE];
    uint32_t res = dbv032__01_get_sbg_inetv24(k, v24, client());
    if (res != DBV_OK) return fail(res == DBV_NOT_FOUND ? kMissing : kViewFailed);
    put_u32(v24, DBX__A03201_SBG_V24_BAUDRATE_OFFSET, p.baudrate);
    v24[DBX__A03201_SBG_V24_FUNKTION_OFFSET] = static_cast<uint8_t>(p.func);
    v24[DBX__A03201_SBG_V24_PARITAET_OFFSET] = static_cast<uint8_t>(p.parity);
    v24[DBX__A03201_SBG_V24_DATABITS_OFFSET] = databits_code(p.databits);
    v24[DBX__A03201_SBG_V24_STOPBITS_OFFSET] = static_cast<uint8_t>(p.stopbits);
    if (dbv032__01_set_sbg_inetv24(k, v24, client()) != DBV_OK) return fail(kViewFailed);
  }
  uint8_t ukey[4] = {fr, slot, 1, 0}, usb[DBX__R03407_SBG_ZUSATZ_USB_SIZE] = {};
  // The record is optional at creation, so a controller without one is passed over silently; the
  // Ethernet record below is treated the same way.
  if (dbv034__07_get_sbg_zusatz_usb(ukey, usb, client()) == DBV_OK) {
    usb[DBX__A03407_SBG_USB_FUNKTION_OFFSET] = static_cast<uint8_t>(info.usbparam.func);
    usb[DBX__A03407_SBG_USB_SPEED_OFFSET] = static_cast<uint8_t>(info.usbparam.usbrate);
    if (dbv034__07_set_sbg_zusatz_usb(ukey, usb, client()) != DBV_OK) return fail(kViewFailed);
  }
  uint8_t ekey[4] = {fr, slot, 2, 0}, eth[DBX__R03402_SBG_ZUSATZ_ETH_SIZE] = {};
  if (dbv034__02_get_sbg_zusatz_eth(ekey, eth, client()) == DBV_OK) {
    eth[DBX__A03402_SBG_ETH_FUNKTION_OFFSET] = static_cast<uint8_t>(info.ethernetparam.func);
    if (dbv034__02_set_sbg_zusatz_eth(ekey, eth, client()) != DBV_OK) return fail(kViewFailed);
    uint8_t addr[16];
    std::memcpy(addr, info.ethernetparam.ipaddr.ipaddr, 16);
    uint32_t res = dbv034__02_set_ethernet_ip_addr(ekey, addr, client());
    // The address is written by a call of its own, whose DBV_ERROR is reported as kExists.
    if (res != DBV_OK) return fail(res == DBV_ERROR ? kExists : res == DBV_NOT_FOUND ? kMissing : kViewFailed);
  }
  if (dns_given) {
    uint8_t rec[DBX__R00123_ANLAGE_DNS_SIZE] = {};
    // Decides between update and creation. On an update, `rec` already holds the stored record and
    // only the DNS fields and the key are replaced.
    bool exists = dbv001__23_get_anlage_dns(dkey, rec, client()) == DBV_OK;
    std::memcpy(rec + DBX__A00123_IP_ADDR_OFFSET, dns1, 4);
    std::memcpy(rec + DBX__A00123_IP_ADDR_ALT_OFFSET, dns2, 4);
    std::memcpy(rec + DBX__A00123_DOMAIN_NAME_OFFSET, dns.longdomainname.longdomainname, 256);
    rec[DBX__A00123_RAHMENNR_OFFSET] = fr;
    rec[DBX__A00123_EINBAUPLATZ_OFFSET] = slot;
    uint32_t res = exists ? dbv001__23_set_anlage_dns(dkey, rec, client()) : dbv001__23_crt_anlage_dns(rec, client());
    if (res != DBV_OK) return fail(kViewFailed);
  }
  // The VoIP record as one write.
  std::memcpy(voip + DBX__A03408_IPA_CONTROL_OFFSET, control, 4);
  std::memcpy(voip + DBX__A03408_IPA_APPLICATION_OFFSET, appl, 4);
  std::memcpy(voip + DBX__A03408_IP_NETZ_MASKE_OFFSET, mask, 4);
  std::memcpy(voip + DBX__A03408_IP_DEFAULT_GW_OFFSET, gw, 4);
  uint16_t quality = static_cast<uint16_t>(info.sbgipinfo2.netquality);
  // A quality of 0 keeps the stored delay, and a connection limit of NONE keeps the stored limit.
  // Type of service and the two maxima have no such value: a 0 in them is stored as 0.
  if (quality != 0) put_u16(voip, DBX__A03408_VOIP_DELAY_OFFSET, quality);
  voip[DBX__A03408_VOIP_TOS_OFFSET] = static_cast<uint8_t>(info.sbgipinfo2.tos);
  put_u16(voip, DBX__A03408_INT_VERB_MAX_OFFSET, static_cast<uint16_t>(info.sbgipinfo2.intverbmax));
  put_u16(voip, DBX__A03408_EXT_VERB_MAX_OFFSET, static_cast<uint16_t>(info.sbgipinfo2.extverbmax));
  if (info.sbgipinfo2.verblimitvoip != VS_VERBLIMITVOIP_NONE)
    voip[DBX__A03408_VERB_LIMIT_VOIP_OFFSET] = static_cast<uint8_t>(info.sbgipinfo2.verblimitvoip);
  // Both calls are given a pointer into the record image, so all four addresses must be in place
  // before them.
  if (dbv034__08_set_sbg_voip_ip_addr(dkey, voip + DBX__A03408_IPA_CONTROL_OFFSET, client()) != DBV_OK ||
      dbv034__08_set_sbg_voip_msk_gw(dkey, voip + DBX__A03408_IP_NETZ_MASKE_OFFSET, client()) != DBV_OK)
    return fail(kViewFailed);
  // IP trunks of the controller follow its control address.
  for (uint32_t p = 187; p <= 240; ++p) {
    uint8_t pkey[3] = {fr, slot, static_cast<uint8_t>(p)};
    Port image;
    // Type 0 is what ports 187 to 240 are created with, so those are skipped, as are ports without
    // a trunk record.
    if (read_port(fr, slot, static_cast<uint8_t>(p), image) != DBV_OK || image[DBX__A01301_TYP_OFFSET] == 0) continue;
    uint8_t trunk[DBX__R30001_IP_TRUNK_SIZE];
    if (dbv300__03_get_ip_trunk(pkey, trunk, client()) != DBV_OK) continue;
    // Twelve bytes: own address, own port, partner address and partner port. All but the own
    // address are taken unchanged from the stored trunk.
    uint8_t block[12];
    std::memcpy(block, control, 4);
    std::memcpy(block + 4, trunk + DBX__A30001_IP_PORTNR_OFFSET, 2);
    std::memcpy(block + 6, trunk + DBX__A30001_PARTNER_IP_ADDR_OFFSET, 4);
    std::memcpy(block + 10, trunk + DBX__A30001_PARTNER_IP_PORT_OFFSET, 2);
    // The trunk is read by its port position but written by its trunk number.
    uint8_t trunk_nr[2];
    std::memcpy(trunk_nr, trunk + DBX__A30001_TRUNK_NR_OFFSET, 2);
    if (dbv300__04_set_ip_tr_addr(trunk_nr, block, client()) != DBV_OK) return fail(kViewFailed);
  }
  // Delay, type of service and connection limits are system-wide: every controller's VoIP record.
  bool config_changed = std::memcmp(voip + DBX__A03408_VOIP_DELAY_OFFSET, old + DBX__A03408_VOIP_DELAY_OFFSET, 2) ||
                        voip[DBX__A03408_VOIP_TOS_OFFSET] != old[DBX__A03408_VOIP_TOS_OFFSET];
  bool limits_changed =
      std::memcmp(voip + DBX__A03408_INT_VERB_MAX_OFFSET, old + DBX__A03408_INT_VERB_MAX_OFFSET, 4) ||
      voip[DBX__A03408_VERB_LIMIT_VOIP_OFFSET] != old[DBX__A03408_VERB_LIMIT_VOIP_OFFSET];
  if (config_changed || limits_changed) {
    uint8_t keys[12 + 30 * 4] = {};
    put_u16(keys, 0, sizeof(keys));
    uint8_t none[2] = {};
    // If the list can't be read, n is 0 and the loop below still serves this controller.
    uint32_t n = dbv020__01_dld_stab_ext_ports(none, keys, 30, 0, client()) == DBV_OK
                     ? std::min<uint32_t>(get_u32(keys, 4), 30)
                     : 0;
    bool own = false;
    // Runs once more than there are keys. With two keys, i = 2 stands for this controller's own
    // position and is dropped by the break if one of the two was already it, so it is written once
    // either way.
    for (uint32_t i = 0; i <= n; ++i) {
      // The section keys, and this controller's own position in any case.
      const uint8_t* k = i < n ? keys + 12 + i * 4 : dkey;
      if (i == n && own) break;
      own = own || (k[0] == fr && k[1] == slot);
      Voip other;
      uint8_t okey[2] = {k[0], k[1]};
      // Positions without a readable VoIP record are skipped.
      if (dbv034__08_get_sbg_zusatz_voip(okey, other, client()) != DBV_OK) continue;
      // Only the shared fields are replaced. write_shared() also sends silence detection and
      // codec, and because these come from the record just read, each controller keeps its own.
      put_u16(other, DBX__A03408_VOIP_DELAY_OFFSET, get_u16(voip, DBX__A03408_VOIP_DELAY_OFFSET));
      other[DBX__A03408_VOIP_TOS_OFFSET] = voip[DBX__A03408_VOIP_TOS_OFFSET];
      std::memcpy(other + DBX__A03408_INT_VERB_MAX_OFFSET, voip + DBX__A03408_INT_VERB_MAX_OFFSET, 4);
      other[DBX__A03408_VERB_LIMIT_VOIP_OFFSET] = voip[DBX__A03408_VERB_LIMIT_VOIP_OFFSET];
      if (!write_shared(okey, other)) return fail(kViewFailed);
    }
  }
  // A reset is requested only if control address, netmask or gateway really changed. A new
  // application address, delay or limit alone doesn't cause one.
  if (std::memcmp(control, old + DBX__A03408_IPA_CONTROL_OFFSET, 4) ||
      std::memcmp(mask, old + DBX__A03408_IP_NETZ_MASKE_OFFSET, 4) ||
      std::memcmp(gw, old + DBX__A03408_IP_DEFAULT_GW_OFFSET, 4)) {
    uint8_t reset = 1;
    if (dbv012__06_set_reset_anfo(dkey, &reset, client()) != DBV_OK) return fail(kViewFailed);
  }
  if (tx.commit() != DBV_OK) return fail(kViewFailed);
  // Read back after the commit, so the caller sees the stored values, for example 8 data bits
  // after asking for 9. An error from this read doesn't undo the change.
  return kfgr__vs_sbginfo3_get(info.bgid);
}

kfgr_result_t<vs_sbgipinfo2_t> kfgr__vs_sbgipinfo2_default() {
  // Needs no module and reads no record. Codec G711 with packet size 20 agrees with what
  // ip_records() writes for a new controller.
  kfgr_result_t<vs_sbgipinfo2_t> r;
  // The VoIP defaults a new controller gets.
  r.value.netquality = VS_NETQUALITY_NONE;
  r.value.codec = VS_VOIPCODEC_G711;
  r.value.packetsize = 20;
  r.value.vad = static_cast<vs_tristate_t>(0);
  r.value.verblimitvoip = VS_VERBLIMITVOIP_KEINS;
  return r;
}
