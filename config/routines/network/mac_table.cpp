// The MAC translation table: which VoIP device a MAC address and an IP address belong to.
#include <cstring>

#include "dbv/recaccess.h"
#include "dbx_schema.h"
#include "internal.h"
#include "kfgr/helpers.h"
#include "kfgr/web_terminals.h"
#include "platform/bytes.h"

uint32_t kfgr_mactt_create(kfgr_status_t& status, const vs_voipinfo_t& info) {
  kfgr_convert_status_t conv{0, 0};
  uint8_t entry[DBX__R30601_MAC_TRANS_TAB_SIZE] = {};
  vs_macaddr_t mac = info.mac;
  if (!kfgr_macaddr_convert(conv, mac, entry + DBX__A30601_MAC_ADDRESS_OFFSET)) {
    kfgr_status_set_error(status, conv.code);
    return 0;
  }
  char ip_text[16];
  std::memcpy(ip_text, info.ipaddr.ipaddr, sizeof(ip_text));
  ip_text[15] = 0;
  if (!kfgr_ipaddr_convert(conv, ip_text, entry + DBX__A30601_IP_ADDRESS_OFFSET)) {
    kfgr_status_set_error(status, conv.code);
    return 0;
  }
  uint8_t existing[DBX__R30601_MAC_TRANS_TAB_SIZE];
  uint32_t by_mac = dbv306__05_get_mac_tt_by_mac(entry + DBX__A30601_MAC_ADDRESS_OFFSET, existing, kfgr::client());
  // 0.0.0.0 is no address yet (the device takes one by DHCP): any number of devices may have it.
  const bool unassigned = platform::get_u32(entry, DBX__A30601_IP_ADDRESS_OFFSET) == 0;
  uint32_t by_ip = unassigned ? static_cast<uint32_t>(DBV_NOT_FOUND)
                              : dbv306__02_get_mac_tt_by_ip(entry + DBX__A30601_IP_ADDRESS_OFFSET, existing, kfgr::client());
  if (by_mac == DBV_OK || by_ip == DBV_OK) {
    kfgr_status_set_error(status, 151);
    return 0;
  }
  if (by_mac != DBV_NOT_FOUND || by_ip != DBV_NOT_FOUND) {
    kfgr_status_set_error(status, 11);
    return 0;
  }
  uint32_t id = kfgr_freie_nummer_take(KFGR_IDKIND_LONG);
  if (!id) {
    kfgr_status_set_error(status, 7);
    return 0;
  }
  platform::put_u32(entry, DBX__A30601_ID_OFFSET, id);
  platform::put_u32(entry, DBX__A30601_OBJECT_ID_OFFSET, platform::get_u32(info.refid.id, 0));
  entry[DBX__A30601_TYPE_OFFSET] = static_cast<uint8_t>(info.hwtyp);
  // With an IP server the entry is created under it in the same request, so that a missing
  // server leaves no entry behind; the server's id goes before the image.
  uint32_t ncid = platform::get_u32(info.ncid.id, 0);
  uint32_t res;
  if (ncid) {
    uint8_t block[4 + DBX__R30601_MAC_TRANS_TAB_SIZE];
    platform::put_u32(block, 0, ncid);
    std::memcpy(block + 4, entry, sizeof(entry));
    res = dbv306__01_crt_mac_trans_tab(block, kfgr::client());
  } else {
    res = dbv306__02_crt_mactt_lonely(entry, kfgr::client());
  }
  if (res != DBV_OK) {
    kfgr_freie_nummer_put(KFGR_IDKIND_LONG, id);
    kfgr_status_set_error(status, 11);
    return 0;
  }
  return 1;
}

uint32_t kfgr_mactt_delete(kfgr_status_t& status, const vs_macaddr_t& text, bool settings_too) {
  kfgr_convert_status_t conv{0, 0};
  vs_macaddr_t copy = text;
  uint8_t mac[6];
  if (!kfgr_macaddr_convert(conv, copy, mac)) {
    kfgr_status_set_error(status, conv.code);
    return 0;
  }
  uint8_t entry[DBX__R30601_MAC_TRANS_TAB_SIZE];
  uint32_t res = dbv306__05_get_mac_tt_by_mac(mac, entry, kfgr::client());
  if (res == DBV_NOT_FOUND) {
    kfgr_status_set_error(status, 66);
    return 0;
  }
  if (res != DBV_OK || dbv306__01_del_mac_trans_tab(mac, kfgr::client()) != DBV_OK ||
      (settings_too && kfgr_iphw_settings_remove(platform::get_u32(entry, DBX__A30601_ID_OFFSET)) != 0)) {
    kfgr_status_set_error(status, 11);
    return 0;
  }
  kfgr_freie_nummer_put(KFGR_IDKIND_LONG, platform::get_u32(entry, DBX__A30601_ID_OFFSET));
  return 1;
}
