// Codec settings (system-wide H.323 and per SIP provider), the SIP bandwidth settings and the
// bandwidth rule behind them.
#include "ip.h"

using namespace kfgr::ip;

namespace {

// Bit rates in bit/s by codec (1 to 4) and packet time 10 to 80 ms in steps of 10.
constexpr uint32_t kRates[4][8] = {
    {116800, 90400, 81600, 0, 0, 0, 0, 0},
    {0, 0, 22940, 0, 0, 21600, 0, 0},
    {0, 0, 24000, 0, 0, 15200, 0, 0},
    {60800, 34400, 25600, 21200, 18560, 16800, 15550, 14600},
};

bool tristate_ok(uint32_t v) { return v <= VS_TRISTATE_INDETERMINATE; }

bool same(const vs_codecinfo_t& a, const vs_codecinfo_t& b) {
  return id_of(a.id) == id_of(b.id) && a.context == b.context && a.codec == b.codec &&
         a.packetsize == b.packetsize && a.vad == b.vad && a.oblig == b.oblig;
}

vs_codecinfo_t from_fields(uint32_t id, vs_codeccontext_t context, uint8_t codec, uint16_t packet, uint8_t vad,
                           uint8_t vif) {
  vs_codecinfo_t c{};
  c.id = make_id(id);
  c.context = context;
  c.codec = static_cast<vs_voipcodec_t>(codec);
  c.packetsize = packet;
  c.vad = static_cast<vs_tristate_t>(vad);
  c.oblig = static_cast<vs_tristate_t>(vif);
  return c;
}

uint32_t read_system_h323(uint8_t* rec) {
  uint16_t key = 1;
  return dbv001__26_get_anlage_h323(&key, rec, client());
}

// The five bytes the codec views write: packet time, codec, VAD, obligatory.
void codec_block(uint8_t out[5], const vs_codecinfo_t& c) {
  put_u16(out, 0, static_cast<uint16_t>(c.packetsize));
  out[2] = static_cast<uint8_t>(c.codec);
  out[3] = static_cast<uint8_t>(c.vad);
  out[4] = static_cast<uint8_t>(c.oblig);
}

// Rank of a SIP channel's codec and packet time in the stored-bandwidth scan; -1 when unranked.
int rank_of(uint8_t codec, uint16_t packet) {
  struct Entry {
    uint8_t codec;
    uint16_t packet;
  };
  static constexpr Entry kOrder[] = {{1, 20}, {1, 30}, {4, 20}, {4, 30}, {3, 30}, {2, 30}, {4, 40},
                                     {4, 50}, {4, 60}, {4, 70}, {4, 80}, {3, 60}, {2, 60}};
  for (size_t i = 0; i < std::size(kOrder); ++i)
    if (kOrder[i].codec == codec && kOrder[i].packet == packet) return static_cast<int>(i);
  return -1;
}

vs_h323info_t g_h323;
vs_codecinfo_t g_codec;
vs_sipbwinfo_t g_bw;

}  // namespace

namespace kfgr::ip {

uint32_t bitrate(uint32_t codec, uint32_t packet) {
  if (codec < 1 || codec > 4 || packet < 10 || packet > 80 || packet % 10) return 0;
  return kRates[codec - 1][packet / 10 - 1];
}

bool packet_allowed(uint32_t codec, int32_t packet) {
  switch (codec) {
    case VS_VOIPCODEC_G711: return packet == 10 || packet == 20 || packet == 30;
    case VS_VOIPCODEC_G723_53:
    case VS_VOIPCODEC_G723_63: return packet == 30 || packet == 60;
    case VS_VOIPCODEC_G729: return packet >= 10 && packet <= 80 && packet % 10 == 0;
    default: return false;
  }
}

bool codec_valid(const vs_codecinfo_t& c, uint32_t only_context) {
  if (only_context ? static_cast<uint32_t>(c.context) != only_context
                   : (c.context < VS_CODECCONTEXT_NC_INT || c.context > VS_CODECCONTEXT_SIP))
    return false;
  return packet_allowed(c.codec, c.packetsize) && tristate_ok(c.vad) && tristate_ok(c.oblig);
}

vs_codecinfo_t codec_factory(vs_codeccontext_t context) {
  uint8_t codec = kFactoryCodec;
  return from_fields(0, context, codec, codec <= 4 ? kFactoryPacket[codec] : 0, kFactoryVad, 1);
}

uint32_t trunk_ip_trunks(uint32_t trunk_id, std::vector<uint8_t>& list, uint32_t* count) {
  return member_list_b(dbv070__12_get_bndl_ass_iptr, &trunk_id, 3, kLastIpPort - kFirstIpPort + 1, list, count);
}

}  // namespace kfgr::ip

uint32_t kfgr_voip_bandwidth_calc(uint32_t codec, uint32_t packet, uint32_t value, uint32_t kind) {
  uint64_t rate = bitrate(codec, packet);
  if (!rate) return 0;
  uint64_t out;
  if (kind == 1) out = (uint64_t{value} * rate + 999) / 1000;
  else if (kind == 2) out = uint64_t{value} * 1000 / rate;
  else return 0;
  return out > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(out);
}

kfgr_result_t<vs_codecinfo_t> kfgr__vs_codecinfo_default(vs_codecinfo_default_arg_t arg) {
  kfgr_result_t<vs_codecinfo_t> r;
  switch (arg.codeccontext) {
    case VS_CODECCONTEXT_NC_INT:
    case VS_CODECCONTEXT_NC_EXT:
    case VS_CODECCONTEXT_QSIGIP: kfgr_status_set_error(r, kNotImplemented); return r;
    case VS_CODECCONTEXT_H323DOM: {
      if (id_of(arg.id) == 0) {
        r.value = codec_factory(VS_CODECCONTEXT_H323DOM);
        return r;
      }
      uint8_t rec[DBX__R00126_ANLAGE_H323_SIZE];
      if (read_system_h323(rec) != DBV_OK) {
        kfgr_status_set_error(r, kMissing);
        return r;
      }
      r.value = from_fields(id_of(arg.id), VS_CODECCONTEXT_H323DOM, rec[DBX__A00126_CODEC_OFFSET],
                            get_u16(rec, DBX__A00126_PACKETSIZE_OFFSET), rec[DBX__A00126_VAD_OFFSET],
                            rec[DBX__A00126_OBLIG_OFFSET]);
      return r;
    }
    case VS_CODECCONTEXT_SIP: r.value = codec_factory(VS_CODECCONTEXT_SIP); return r;
    default: kfgr_status_set_error(r, kBadInput); return r;
  }
}

kfgr_result_t<vs_codecinfo_t> kfgr__vs_codecinfo_get(vs_codecinfo_arg_t arg) {
  kfgr_result_t<vs_codecinfo_t> r;
  uint32_t id = id_of(arg.id);
  switch (arg.context) {
    case VS_CODECCONTEXT_NC_INT:
    case VS_CODECCONTEXT_NC_EXT:
    case VS_CODECCONTEXT_QSIGIP: kfgr_status_set_error(r, kNotImplemented); return r;
    case VS_CODECCONTEXT_H323DOM: {
      if (id == 0) {
        auto h = kfgr__vs_h323info_get();
        if (!h.ok) {
          kfgr_status_set_error(r, h.errorinfo.code);
          return r;
        }
        r.value = h.value.codecinfo;
        return r;
      }
      vs_codecinfo_default_arg_t d{arg.id, VS_CODECCONTEXT_H323DOM};
      return kfgr__vs_codecinfo_default(d);
    }
    case VS_CODECCONTEXT_SIP: break;
    default: kfgr_status_set_error(r, kBadInput); return r;
  }
  if (id == 0) {
    kfgr_status_set_error(r, kBadInput);
    return r;
  }
  uint8_t provider[kProviderSize];
  std::vector<uint8_t> list;
  uint32_t count = 0;
  uint8_t trunk[kIpTrunkSize];
  if (dbv380__01_get_sip_provider(&id, provider, client()) != DBV_OK || trunk_ip_trunks(id, list, &count) != DBV_OK ||
      count == 0 || dbv300__03_get_ip_trunk(member_at(list, 3, 0), trunk, client()) != DBV_OK) {
    kfgr_status_set_error(r, kMissing);
    return r;
  }
  g_codec = from_fields(id, VS_CODECCONTEXT_SIP, trunk[DBX__A30001_CODEC_OFFSET],
                        get_u16(trunk, DBX__A30001_CODEC_PAKET_GR_OFFSET), trunk[DBX__A30001_VAD_OFFSET],
                        trunk[DBX__A30001_VIF_OFFSET]);
  r.value = g_codec;
  return r;
}

kfgr_result_t<vs_codecinfo_t> kfgr__vs_codecinfo_set(vs_codecinfo_t in) {
  kfgr_result_t<vs_codecinfo_t> r;
  if (!codec_valid(in, 0)) {
    kfgr_status_set_error(r, kBadInput);
    return r;
  }
  if (in.context <= VS_CODECCONTEXT_QSIGIP) {
    kfgr_status_set_error(r, kNotImplemented);
    return r;
  }
  auto current = kfgr__vs_codecinfo_get(vs_codecinfo_arg_t{in.id, in.context});
  if (!current.ok) {
    kfgr_status_set_error(r, kMissing);
    return r;
  }
  if (same(current.value, in)) {
    r.value = in;
    return r;
  }
  if (in.context == VS_CODECCONTEXT_H323DOM) {
    if (id_of(in.id) != 0) {
      kfgr_status_set_error(r, kNotImplemented);
      return r;
    }
    auto h = kfgr__vs_h323info_set(vs_h323info_t{in});
    if (!h.ok) {
      kfgr_status_set_error(r, h.errorinfo.code);
      return r;
    }
    r.value = h.value.codecinfo;
    return r;
  }
  // Every channel of the provider gets the settings, all or none: a failing write is reported.
  uint32_t id = id_of(in.id);
  std::vector<uint8_t> list;
  uint32_t count = 0;
  uint32_t res = trunk_ip_trunks(id, list, &count);
  if (res != DBV_OK || count == 0) {
    kfgr_status_set_error(r, kMissing);
    return r;
  }
  kfgr_transaction tx;
  if (!tx_usable(tx)) {
    kfgr_status_set_error(r, kfgr_dbv_error_map(tx.begin_result()));
    return r;
  }
  uint8_t block[5];
  codec_block(block, in);
  for (uint32_t i = 0; i < count; ++i) {
    if (dbv300__06_set_codec_vad_vif(member_at(list, 3, i), block, client()) != DBV_OK) {
      tx.abort();
      kfgr_status_set_error(r, kViewFailed);
      return r;
    }
  }
  if (tx.commit() != DBV_OK) {
    kfgr_status_set_error(r, kViewFailed);
    return r;
  }
  r.value = in;
  return r;
}

kfgr_result_t<vs_h323info_t> kfgr__vs_h323info_get() {
  kfgr_result_t<vs_h323info_t> r;
  uint8_t rec[DBX__R00126_ANLAGE_H323_SIZE];
  if (read_system_h323(rec) != DBV_OK) {
    kfgr_status_set_error(r, kMissing);
    return r;
  }
  g_h323.codecinfo = from_fields(0, VS_CODECCONTEXT_H323DOM, rec[DBX__A00126_CODEC_OFFSET],
                                 get_u16(rec, DBX__A00126_PACKETSIZE_OFFSET), rec[DBX__A00126_VAD_OFFSET],
                                 rec[DBX__A00126_OBLIG_OFFSET]);
  r.value = g_h323;
  return r;
}

kfgr_result_t<vs_h323info_t> kfgr__vs_h323info_set(vs_h323info_t in) {
  kfgr_result_t<vs_h323info_t> r;
  auto current = kfgr__vs_h323info_get();
  if (current.ok && same(current.value.codecinfo, in.codecinfo)) {
    r.value = current.value;
    return r;
  }
  if (!codec_valid(in.codecinfo, VS_CODECCONTEXT_H323DOM)) {
    kfgr_status_set_error(r, kBadInput);
    return r;
  }
  vs_codecinfo_t c = in.codecinfo;
  c.id = make_id(0);
  uint8_t block[5];
  codec_block(block, c);
  // Domains, the system record and the H.323 channels change together; any failing write is
  // reported and leaves every setting as it was.
  kfgr_transaction tx;
  if (!tx_usable(tx)) {
    kfgr_status_set_error(r, kfgr_dbv_error_map(tx.begin_result()));
    return r;
  }
  uint32_t st = 0;
  std::vector<uint8_t> list(sizeof(dbv_list_t) + 10 * kDomainSize);
  uint8_t after = 0;
  for (int mode = 0; !st; mode = 1) {
    std::fill(list.begin(), list.end(), 0);
    put_u16(list.data(), 0, static_cast<uint16_t>(list.size()));
    uint32_t res = dbv302__02_dld_h323_domain_serv(&after, list.data(), 10, mode, client());
    if (res == DBV_NOT_FOUND) break;
    if (res != DBV_OK) {
      st = kViewFailed;
      break;
    }
    uint32_t n = std::min<uint32_t>(get_u32(list.data(), 4), 10);
    for (uint32_t i = 0; i < n && !st; ++i) {
      const uint8_t* d = list.data() + sizeof(dbv_list_t) + i * kDomainSize;
      after = d[DBX__A30201_DOM_NR_OFFSET];
      if (dbv302__07_set_codec_vad_vif(d + DBX__A30201_RAHMENNR_OFFSET, block, client()) != DBV_OK) st = kViewFailed;
    }
    if (n < 10) break;
  }
  if (!st) {
    uint8_t rec[DBX__R00126_ANLAGE_H323_SIZE] = {};
    uint16_t key = 1;
    put_u16(rec, DBX__A00126_ANLAGEN_KEY_OFFSET, 1);
    put_u16(rec, DBX__A00126_PACKETSIZE_OFFSET, static_cast<uint16_t>(c.packetsize));
    rec[DBX__A00126_CODEC_OFFSET] = static_cast<uint8_t>(c.codec);
    rec[DBX__A00126_VAD_OFFSET] = static_cast<uint8_t>(c.vad);
    rec[DBX__A00126_OBLIG_OFFSET] = static_cast<uint8_t>(c.oblig);
    uint32_t res = dbv001__26_set_anlage_h323(&key, rec, client());
    if (res == DBV_NOT_FOUND) res = dbv001__26_crt_anlage_h323(rec, client());
    if (res != DBV_OK) st = kViewFailed;
  }
  if (!st) {
    uint32_t res = for_each_ip_trunk([&](const uint8_t* t) {
      if (t[DBX__A30001_LTG_KANAL_TYP_OFFSET] != kLineKindH323) return true;
      if (dbv300__06_set_codec_vad_vif(t + DBX__A30001_RAHMENNR_OFFSET, block, client()) != DBV_OK) st = kViewFailed;
      return st == 0;
    });
    if (res != DBV_OK && !st) st = kViewFailed;
  }
  if (!st && tx.commit() != DBV_OK) st = kViewFailed;
  if (st) {
    tx.abort();
    kfgr_status_set_error(r, st);
    return r;
  }
  g_h323.codecinfo = c;
  r.value = g_h323;
  return r;
}

kfgr_result_t<vs_sipbwinfo_t> kfgr__vs_sipbwinfo_get(vs_sipbwinfo_t in) {
  kfgr_result_t<vs_sipbwinfo_t> r;
  vs_sipbwinfo_t v{};
  uint32_t codec = in.codecinfo.codec, packet = static_cast<uint32_t>(in.codecinfo.packetsize);
  switch (in.guetekontext) {
    case 0: {
      // The stored setting: the SIP channel with the highest-ranked codec that has its
      // bandwidth switched on decides; without one, 91 kbit/s for G.711 at 20 ms.
      v.guetekontext = 4;
      v.bandbreite = 91;
      codec = VS_VOIPCODEC_G711;
      packet = 20;
      int highest = 0, last = 0;
      for_each_ip_trunk([&](const uint8_t* t) {
        if (t[DBX__A30001_LTG_KANAL_TYP_OFFSET] != kLineKindSip) return true;
        uint16_t p = get_u16(t, DBX__A30001_CODEC_PAKET_GR_OFFSET);
        int rank = rank_of(t[DBX__A30001_CODEC_OFFSET], p);
        if (rank < 0) rank = last;
        last = rank;
        if (rank >= highest) {
          highest = rank;
          if (t[DBX__A30001_GUETE_KONTEXT_OFFSET] == 1) {
            v.guetekontext = 2;
            v.bandbreite = get_u32(t, DBX__A30001_BANDBREITE_OFFSET);
            codec = t[DBX__A30001_CODEC_OFFSET];
            packet = p;
          }
        }
        return true;
      });
      v.maxsipipconn = kfgr_voip_bandwidth_calc(codec, packet, v.bandbreite, 2);
      break;
    }
    case 1:
      v.guetekontext = 1;
      v.maxsipipconn = in.maxsipipconn;
      v.bandbreite = kfgr_voip_bandwidth_calc(codec, packet, in.maxsipipconn, 1);
      break;
    case 2:
    case 4:
      v.guetekontext = in.guetekontext;
      v.bandbreite = in.bandbreite;
      v.maxsipipconn = kfgr_voip_bandwidth_calc(codec, packet, in.bandbreite, 2);
      break;
    default: kfgr_status_set_error(r, kBadInput); return r;
  }
  v.codecinfo.codec = static_cast<vs_voipcodec_t>(codec);
  v.codecinfo.packetsize = static_cast<int>(packet);
  g_bw = v;
  r.value = g_bw;
  return r;
}

kfgr_result_t<vs_sipbwinfo_t> kfgr__vs_sipbwinfo_set(vs_sipbwinfo_t in) {
  kfgr_result_t<vs_sipbwinfo_t> r;
  vs_sipbwinfo_t v = in;
  uint32_t codec = in.codecinfo.codec, packet = static_cast<uint32_t>(in.codecinfo.packetsize);
  if (in.guetekontext == 1) v.bandbreite = kfgr_voip_bandwidth_calc(codec, packet, in.maxsipipconn, 1);
  else if (in.guetekontext == 2 || in.guetekontext == 4)
    v.maxsipipconn = kfgr_voip_bandwidth_calc(codec, packet, in.bandbreite, 2);
  else {
    kfgr_status_set_error(r, kBadInput);
    return r;
  }
  uint8_t block[5];
  put_u32(block, 0, v.bandbreite);
  block[4] = v.guetekontext == 4 ? 0 : 1;
  kfgr_transaction tx;
  if (!tx_usable(tx)) {
    kfgr_status_set_error(r, kfgr_dbv_error_map(tx.begin_result()));
    return r;
  }
  uint32_t st = 0;
  uint32_t res = for_each_ip_trunk([&](const uint8_t* t) {
    if (t[DBX__A30001_LTG_KANAL_TYP_OFFSET] != kLineKindSip) return true;
    if (dbv300__05_set_ip_trunk_bb(t + DBX__A30001_RAHMENNR_OFFSET, block, client()) != DBV_OK) st = kViewFailed;
    return st == 0;
  });
  if (!st && res != DBV_OK) st = kViewFailed;
  if (!st && tx.commit() != DBV_OK) st = kViewFailed;
  if (st) {
    tx.abort();
    kfgr_status_set_error(r, st);
    return r;
  }
  g_bw = v;
  r.value = g_bw;
  return r;
}
