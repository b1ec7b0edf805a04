// Music channels with their source ports, and the version information of the system.
#include <algorithm>

#include "hw.h"

using namespace kfgr::hw;

namespace {

vs_musikkanal_t g_channels[8];
vs_musikrea_t g_sources[12];
vs_bg_version_t g_versions[6 * 19];
vs_versioninfo_t g_version;

bool music_module(uint8_t type) { return type == 2 || type == 3 || type == 4 || type == 25; }

// Key of a channel record {system key 1, channel}.
void channel_key(uint8_t key[4], uint32_t channel) {
  put_u16(key, 0, 1);
  key[2] = static_cast<uint8_t>(channel);
  key[3] = 0;
}

}  // namespace

kfgr_result_t<vs_musikkanallist_t> kfgr__vs_musikkanallist_get() {
  kfgr_result_t<vs_musikkanallist_t> r;
  uint32_t n = 0;
  for (uint32_t ch = 1; ch <= 8; ++ch) {
    uint8_t key[4], rec[DBX__R00119_ANLAGE_MUSIK_SIZE];
    channel_key(key, ch);
    if (dbv001__19_get_anl_musik(key, rec, client()) != DBV_OK) continue;
    vs_musikkanal_t& c = g_channels[n++];
    c = vs_musikkanal_t{};
    c.kanalnr = rec[DBX__A00119_KANAL_OFFSET];
    std::memcpy(c.text, rec + DBX__A00119_PROGRAMM_TEXT_OFFSET, sizeof(c.text));
    c.rea = {rec[DBX__A00119_QUELL_RAHMEN_OFFSET], rec[DBX__A00119_QUELL_EINBAUPLATZ_OFFSET],
             rec[DBX__A00119_QUELL_ANSCHLUSS_OFFSET]};
    c.typ = static_cast<vs_musiktyp_t>(rec[DBX__A00119_QUELL_KENNUNG_OFFSET]);
  }
  r.value.vs_musikkanallist_t_len = n;
  r.value.vs_musikkanallist_t_val = g_channels;
  return r;
}

kfgr_result_t<vs_bool_t> kfgr__vs_musikkanal_set(vs_musikkanal_t channel) {
  kfgr_result_t<vs_bool_t> r;
  Module m;
  // Channel 0 would be stored but could neither be listed nor deleted: refused like 9.
  bool valid = channel.kanalnr >= 1 && channel.kanalnr <= 8 && channel.rea.r <= 255 && channel.rea.e <= 255 &&
               (channel.typ == VS_MUSIKTYP_RADIO || channel.typ == VS_MUSIKTYP_MOH) &&
               read_module(static_cast<uint8_t>(channel.rea.r), static_cast<uint8_t>(channel.rea.e), m) == DBV_OK &&
               music_module(m[DBX__A01201_TYP_OFFSET]) &&
               channel.rea.a <= kfgr_bgtyp_port_count(m[DBX__A01201_TYP_OFFSET]);
  if (!valid) {
    kfgr_status_set_error(r, kBadInput);
    return r;
  }
  uint8_t fr = static_cast<uint8_t>(channel.rea.r), slot = static_cast<uint8_t>(channel.rea.e);
  uint8_t port = static_cast<uint8_t>(channel.rea.a);
  uint8_t key[4], rec[DBX__R00119_ANLAGE_MUSIK_SIZE] = {};
  channel_key(key, channel.kanalnr);
  std::memcpy(rec + DBX__A00119_PROGRAMM_TEXT_OFFSET, channel.text, 20);
  put_u16(rec, DBX__A00119_ANLAGEN_KEY_OFFSET, 1);
  rec[DBX__A00119_KANAL_OFFSET] = static_cast<uint8_t>(channel.kanalnr);
  rec[DBX__A00119_QUELL_KENNUNG_OFFSET] = static_cast<uint8_t>(channel.typ);
  rec[DBX__A00119_QUELL_RAHMEN_OFFSET] = fr;
  rec[DBX__A00119_QUELL_EINBAUPLATZ_OFFSET] = slot;
  rec[DBX__A00119_QUELL_ANSCHLUSS_OFFSET] = port;
  kfgr_transaction tx;
  if (!tx_usable(tx)) {
    kfgr_status_set_error(r, kfgr_dbv_error_map(tx.begin_result()));
    return r;
  }
  uint8_t old[DBX__R00119_ANLAGE_MUSIK_SIZE];
  uint32_t res = dbv001__19_get_anl_musik(key, old, client());
  if (res == DBV_NOT_FOUND) res = dbv001__19_crt_anl_musik(rec, client());
  else if (res == DBV_OK) res = dbv001__19_set_anl_musik(key, rec, client());
  Port image;
  if (res == DBV_OK) res = read_port(fr, slot, port, image);
  if (res == DBV_OK) {
    image[DBX__A01301_TYP_OFFSET] = 15;
    uint8_t pkey[3] = {fr, slot, port};
    res = dbv013__01_set_anschluss(pkey, image, client());
  }
  if (res != DBV_OK || tx.commit() != DBV_OK) {
    kfgr_status_set_error(r, kViewFailed);
    return r;
  }
  r.value = vs_bool_true;
  return r;
}

kfgr_result_t<vs_bool_t> kfgr__vs_musikkanal_delete(vs_musikkanal_t channel) {
  kfgr_result_t<vs_bool_t> r;
  if (channel.kanalnr < 1 || channel.kanalnr > 8) {
    kfgr_status_set_error(r, kBadInput);
    return r;
  }
  uint8_t key[4], rec[DBX__R00119_ANLAGE_MUSIK_SIZE];
  channel_key(key, channel.kanalnr);
  if (dbv001__19_get_anl_musik(key, rec, client()) != DBV_OK || dbv001__19_del_anl_musik(key, client()) != DBV_OK) {
    kfgr_status_set_error(r, kViewFailed);
    return r;
  }
  r.value = vs_bool_true;
  return r;
}

kfgr_result_t<vs_musikrealist_t> kfgr__vs_musikrealist_get() {
  kfgr_result_t<vs_musikrealist_t> r;
  uint32_t n = 0;
  for (uint8_t nr = 1; nr <= 6 && n < 12; ++nr) {
    Frame f;
    if (read_frame(nr, f) != DBV_OK) continue;
    uint32_t slots = kfgr_ratyp_slot_count(f[DBX__A01001_TYP_OFFSET]);
    for (uint8_t s = 1; s <= slots && n < 12; ++s) {
      Module m;
      if (read_module(nr, s, m) != DBV_OK || !music_module(m[DBX__A01201_TYP_OFFSET])) continue;
      uint32_t ports = kfgr_bgtyp_port_count(m[DBX__A01201_TYP_OFFSET]);
      for (uint32_t p = 1; p <= ports && n < 12; ++p) {
        Port image;
        if (read_port(nr, s, static_cast<uint8_t>(p), image) == DBV_OK && image[DBX__A01301_TYP_OFFSET] == 15)
          g_sources[n++].rea = {nr, s, p};
      }
    }
  }
  r.value.vs_musikrealist_t_len = n;
  r.value.vs_musikrealist_t_val = g_sources;
  return r;
}

kfgr_result_t<vs_versioninfo_t> kfgr__vs_versioninfo_get() {
  kfgr_result_t<vs_versioninfo_t> r;
  uint16_t key = 1;
  uint8_t sonst[DBX__R00114_ANLAGE_SONST_SIZE], service[DBX__R00101_ANLAGE_SERVICE_SIZE];
  if (dbv001__14_get_anlage_sonst(&key, sonst, client()) != DBV_OK ||
      dbv001__01_get_anlage_service(&key, service, client()) != DBV_OK) {
    kfgr_status_set_error(r, kViewFailed);
    return r;
  }
  vs_versioninfo_t& v = g_version;
  v = vs_versioninfo_t{};
  v.typ = static_cast<vs_anlagentyp_t>(sonst[DBX__A00114_ANL_TYP_OFFSET] == 1 ? 1 : 2);
  std::memcpy(v.serialno.serno, service + DBX__A00101_ANL_NUMMER_OFFSET, 24);
  std::memcpy(v.release, service + DBX__A00101_ANL_SW_REL_OFFSET, 24);
  // Databases made before the country was stored as its number hold its dialling code (49).
  v.country = static_cast<vs_country_t>(kfgr_country_number(service[DBX__A00101_ANL_LAND_OFFSET]));
  std::memcpy(v.macaddr.oui, "00-00-00", 8);
  std::memcpy(v.macaddr.no, "00-00-00", 8);
  uint32_t n = 0;
  for (uint8_t nr = 1; nr <= 6; ++nr) {
    Frame f;
    if (read_frame(nr, f) != DBV_OK) continue;
    for (uint8_t s = 1; s <= 19; ++s) {
      Module m;
      if (read_module(nr, s, m) != DBV_OK) continue;
      vs_bg_version_t& e = g_versions[n++];
      e = vs_bg_version_t{};
      e.bg.raid = make_id(get_u32(f, DBX__A01001_ID_OFFSET));
      e.bg.ebpl = s;
      e.bg.bgtyp = static_cast<vs_bgtyp_t>(m[DBX__A01201_TYP_OFFSET]);
      std::memcpy(e.bgversion.versionstr, m + DBX__A01201_SW_VERS_OFFSET, 19);
    }
  }
  v.details.vs_versionlist_t_len = n;
  v.details.vs_versionlist_t_val = g_versions;
  r.value = v;
  return r;
}
