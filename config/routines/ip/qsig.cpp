// Q.SIG-over-IP connections: a trunk group of line type Q.SIG-IP whose id is the connection's id,
// with five IP-trunk channels on free ports 187 to 240 of one controller module. Creation,
// change and deletion are each one all-or-nothing write.
#include <algorithm>
#include <cstddef>
#include <cstdio>

#include "../sip/later_data.h"
#include "ip.h"

using namespace kfgr::ip;

namespace {

// Channel k (0 to 4) uses the connection's two UDP port numbers plus k, so own port 10000 occupies
// 10000 to 10004. A changed count changes that range for new connections too.
constexpr uint32_t kQsigChannels = 5;
constexpr uint32_t kNoSuperior = 16;
constexpr uint32_t kQsigNoFreeId = 174;
constexpr uint32_t kTooShort = 108;
constexpr uint32_t kOverDialling = 107;
constexpr uint32_t kQsigNotDeleted = 226;
constexpr uint32_t kBadAddress = 284;
constexpr uint8_t kPortTypeQsig = 19;
constexpr size_t kQsigNameWidth = sizeof(vs_qsigipname_t::qsigipname);  // 24 characters, no terminator
constexpr uint32_t kQsigListMax = 10;
// Byte offset in the module record. kfgr__vs_qsigipinfo2_default passes over a module whose byte
// here is not 0.
constexpr size_t kQsigModuleRedundancy = 45;

// read_connection maps 1 back to VS_FVLAYER_XXM and other values to VS_FVLAYER_XXS. input_check
// admits just these two, so what is written reads back unchanged.
uint8_t layer3_of(vs_fvlayer_t f) { return f == VS_FVLAYER_XXM ? 1 : 2; }

// The comparison is bounded by the field width, because an address text that fills the field need
// not be terminated.
bool is_loopback(const vs_ipaddr_t& a) { return strncmp(a.ipaddr, "127.0.0.1", sizeof(a.ipaddr)) == 0; }

// Dotted text to the four stored bytes; false when the text is no address.
bool addr_bytes(const vs_ipaddr_t& a, uint8_t out[4]) {
  // At most 15 characters are copied into 16 cleared bytes, so the converter gets a terminated
  // text even from a field without a terminator.
  char text[16] = {};
  std::memcpy(text, a.ipaddr, strnlen(a.ipaddr, 15));
  // The first member sets the direction: 0 turns text into bytes here, 1 turns bytes into text in
  // addr_text.
  kfgr_convert_status_t cs{0, 0};
  return kfgr_ipaddr_convert(cs, text, out) != 0;
}
// A failing conversion is not reported: the caller gets an empty address text.
vs_ipaddr_t addr_text(const uint8_t* bytes) {
  vs_ipaddr_t a{};
  uint8_t b[4];
  std::memcpy(b, bytes, 4);
  kfgr_convert_status_t cs{1, 0};
  char text[16] = {};
  if (kfgr_ipaddr_convert(cs, text, b)) std::memcpy(a.ipaddr, text, 16);
  return a;
}

// Port settings shared by creation and change.
void port_fill(uint8_t* rec, const vs_ipbndlinfo_t& b, const char euro[28]) {
  // Overwrites these fields and leaves the rest of the record alone. The caller therefore has to
  // pass a record just read from the port, or the port type and the service request would be lost
  // on writing.
  std::memcpy(rec + DBX__A01301_EURO_RNR_OFFSET, euro, 28);
  rec[DBX__A01301_LAYER_12_OFFSET] = static_cast<uint8_t>(b.betriebsart);
  rec[DBX__A01301_PROT_STD_OFFSET] = static_cast<uint8_t>(b.protokoll);
  rec[DBX__A01301_PROT_ZUSATZ_OFFSET] = static_cast<uint8_t>(b.protokollex);
  rec[DBX__A01301_TERM_END_ID_OFFSET] = static_cast<uint8_t>(b.tei);
  rec[DBX__A01301_KONF_PTP_PTMP_OFFSET] = static_cast<uint8_t>(b.konfig);
  rec[DBX__A01301_LAYER_3_OFFSET] = layer3_of(b.fvlayer);
}

// Trunk-group settings shared by creation and change.
void trunk_fill(uint8_t* t, const vs_qsigipinfo2_t& in, const char euro[28]) {
  const vs_ipbndlinfo_t& b = in.ipbndlinfo;
  // The 28-byte field is cleared first because the name has at most 24 characters and is stored
  // without its length. A shorter new name would otherwise keep the tail of the old one.
  std::memset(t + DBX__A07001_ANSCHLUSS_RNR_OFFSET, 0, 28);
  std::memcpy(t + DBX__A07001_ANSCHLUSS_RNR_OFFSET, in.name.qsigipname, strnlen(in.name.qsigipname, kQsigNameWidth));
  std::memcpy(t + DBX__A07001_EURO_RNR_OFFSET, euro, 28);
  // A connection that is not permanently active is stored with 0, whatever keepalive the caller
  // sent, and reads back with 0.
  put_u32(t, DBX__A07001_IP_KEEP_ALIVE_OFFSET, b.betriebsart == VS_BETRIEBSART_NICHT_DAUERAKTIV ? 0 : b.keepalive);
  t[DBX__A07001_BER_AMT_OFFSET] = static_cast<uint8_t>(b.amtsber);
  t[DBX__A07001_GRP_NR_GASPERRE_OFFSET] = static_cast<uint8_t>(b.gganr);
  t[DBX__A07001_LAYER_12_OFFSET] = static_cast<uint8_t>(b.betriebsart);
  t[DBX__A07001_PROT_STANDARD_OFFSET] = static_cast<uint8_t>(b.protokoll);
  t[DBX__A07001_PROT_ZUSATZ_OFFSET] = static_cast<uint8_t>(b.protokollex);
  t[DBX__A07001_TEI_OFFSET] = static_cast<uint8_t>(b.tei);
  t[DBX__A07001_KONF_PTP_PTMP_OFFSET] = static_cast<uint8_t>(b.konfig);
  t[DBX__A07001_LAYER3_OFFSET] = layer3_of(b.fvlayer);
  t[kDisplayOffset] = display_byte(b.reserve4);
}

// Time synchronisation moves to this trunk group when asked for; switching it off here leaves it.
uint32_t time_sync_take(uint8_t* t, const vs_ipbndlinfo_t& b) {
  // Nothing to do when synchronisation is not asked for or this trunk group already has it, which
  // spares the clearing and rewriting of the flag.
  if (b.reserve1 != VS_TRISTATE_ON || t[DBX__A07001_TIME_SYNC_OFFSET] != 0) return 0;
  // The clear comes before the flag is set, so that no second trunk group keeps it. Here t is a
  // copy in memory: the new flag takes effect when the caller writes the trunk group.
  if (time_sync_clear() != DBV_OK) return kViewFailed;
  t[DBX__A07001_TIME_SYNC_OFFSET] = 1;
  return 0;
}

// The settings passed to the route chain after creation and after a change. The values are those
// written to the IP trunks, with the partner address already converted by input_check.
kfgr_ip_trunk_settings_t settings_of(const vs_qsigipinfo2_t& in, const uint8_t partner[4]) {
  kfgr_ip_trunk_settings_t s{};
  s.bandwidth = in.bandbreite;
  // Kinds 1 and 2 both limit the bandwidth and are stored as 1; kind 4 gives 0.
  s.limit = in.guetekontext == 1 || in.guetekontext == 2 ? 1 : 0;
  std::memcpy(s.partner, partner, 4);
  s.codec = static_cast<uint8_t>(in.codecinfo.codec);
  s.packet = static_cast<uint16_t>(in.codecinfo.packetsize);
  s.vad = static_cast<uint8_t>(in.codecinfo.vad);
  s.vif = static_cast<uint8_t>(in.codecinfo.oblig);
  return s;
}

// Input checks of creation and change: what must hold before anything is written.
uint32_t input_check(const vs_qsigipinfo2_t& in, uint8_t partner[4]) {
  // Runs before the transaction starts, so a refusal needs no abort. On success `partner` holds
  // the four address bytes that the later steps write.
  const vs_ipbndlinfo_t& b = in.ipbndlinfo;
  if (b.fvlayer != VS_FVLAYER_XXS && b.fvlayer != VS_FVLAYER_XXM) return kBadInput;
  if (b.vkr != VS_VERK_GEH_KOM_E && b.vkr != VS_VERK_GEH_KOM_F) return kBadInput;
  // The context must be exactly the Q.SIG one. A codec record taken from another kind of
  // connection is refused even if its values are in range.
  if (!codec_valid(in.codecinfo, VS_CODECCONTEXT_QSIGIP)) return kBadInput;
  // Tested ahead of the conversion, because the loopback address is a well-formed text and would
  // pass it. It gets its own status, while a text that is no address ends in kProgramError.
  if (is_loopback(in.partner_ipaddr)) return kBadAddress;
  if (!addr_bytes(in.partner_ipaddr, partner)) return kProgramError;
  return 0;
}

// Turns the number-plan answer into a status: 1 and 2 accept the code, 3 means too short, 4 means
// over-dialling, and other answers are plain bad input.
uint32_t seizure_check(const vs_tlnrnr_t& code) {
  kfgr_rnp_check_t plan{};
  switch (kfgr_rnp_check(plan, Code(code.tlnrnr).text, 1, 4)) {
    case 1:
    case 2: return 0;
    case 3: return kTooShort;
    case 4: return kOverDialling;
    default: return kBadInput;
  }
}

// The IP trunks of the trunk group (3-byte port keys); the status of a failing list.
uint32_t channels_list(uint32_t trunk_id, std::vector<uint8_t>& list, uint32_t* count) {
  uint32_t res = trunk_ip_trunks(trunk_id, list, count);
  if (res == DBV_OK) return 0;
  if (res == DBV_NOT_FOUND) return kMissing;
  return kViewFailed;
}

// Filled as the steps go on: the id right after the trunk group exists, the number once its record
// has been read. The caller uses them after a successful creation.
struct Created {
  uint32_t id = 0;
  uint8_t nr = 0;
};

// Creates channel k of the connection. All settings but the two UDP port numbers are the same for
// the five channels. ip_channel_create picks the controller port and the trunk number, so the
// channels need not lie on neighbouring ports.
uint32_t channel_create(const vs_qsigipinfo2_t& in, uint8_t frame, uint8_t slot, uint32_t k, const uint8_t local[4],
                        const uint8_t partner[4], const char euro[28], uint8_t trunk_nr) {
  const vs_ipbndlinfo_t& b = in.ipbndlinfo;
  IpChannel c;
  c.frame = frame;
  c.slot = slot;
  c.trunk_group_nr = trunk_nr;
  // Trunk numbers are tried from 241 in steps of 30, so the last one tried is 241 + 30 * 255 =
  // 7891.
  c.last_k = 255;
  // Running out of ports and running out of trunk numbers give the caller the same status, 174.
  c.none = kQsigNoFreeId;
  c.port_type = kPortTypeQsig;
  c.layer_12 = static_cast<uint8_t>(b.betriebsart);
  c.prot_std = static_cast<uint8_t>(b.protokoll);
  c.set_prot_zusatz = true;
  c.prot_zusatz = static_cast<uint8_t>(b.protokollex);
  c.term_end_id = static_cast<uint8_t>(b.tei);
  c.konfig = static_cast<uint8_t>(b.konfig);
  c.layer_3 = layer3_of(b.fvlayer);
  c.euro = euro;
  uint8_t* t = c.trunk;
  std::memcpy(t + DBX__A30001_IP_ADDRESS_OFFSET, local, 4);
  std::memcpy(t + DBX__A30001_PARTNER_IP_ADDR_OFFSET, partner, 4);
  // Own and partner port move together: with 10000 and 20000, channel 2 talks from 10002 to 20002.
  put_u16(t, DBX__A30001_IP_PORTNR_OFFSET, static_cast<uint16_t>(in.portnr + k));
  put_u16(t, DBX__A30001_PARTNER_IP_PORT_OFFSET, static_cast<uint16_t>(in.partner_portnr + k));
  put_u32(t, DBX__A30001_BANDBREITE_OFFSET, in.bandbreite);
  t[DBX__A30001_GUETE_KONTEXT_OFFSET] = in.guetekontext == 1 || in.guetekontext == 2 ? 1 : 0;
  put_u16(t, DBX__A30001_CODEC_PAKET_GR_OFFSET, static_cast<uint16_t>(in.codecinfo.packetsize));
  t[DBX__A30001_CODEC_OFFSET] = static_cast<uint8_t>(in.codecinfo.codec);
  t[DBX__A30001_VAD_OFFSET] = static_cast<uint8_t>(in.codecinfo.vad);
  t[DBX__A30001_VIF_OFFSET] = static_cast<uint8_t>(in.codecinfo.oblig);
  t[DBX__A30001_LTG_KANAL_TYP_OFFSET] = static_cast<uint8_t>(b.xltgtyp);
  return ip_channel_create(c);
}

// Runs inside the caller's transaction and returns at the first failing step without undoing
// anything; the caller aborts. The trunk group has to come first, since the seizure code needs its
// id and the channels its number.
uint32_t qsig_create_steps(const vs_qsigipinfo2_t& in, uint8_t frame, uint8_t slot, const uint8_t partner[4],
                           Created& out) {
  const vs_ipbndlinfo_t& ib = in.ipbndlinfo;
  vs_bndlinfo2_t b{};
  b.xltgtyp = ib.xltgtyp;
  b.antyp = ib.antyp;
  b.vkr = ib.vkr;
  b.bndlnr = ib.bndlnr;
  b.fvlayer = ib.fvlayer;
  // The name is copied into the location field as raw characters, so a narrower field must stop
  // the build rather than be overrun.
  static_assert(sizeof(b.gegenanlage) >= kQsigNameWidth, "partner name fits the location");
  std::memcpy(&b.gegenanlage, in.name.qsigipname, strnlen(in.name.qsigipname, kQsigNameWidth));
  b.anzbelkz = 1;
  b.arrbelkz[0] = in.belkzinfo_default.belkz;
  b.reserve2 = ib.reserve1;
  // A refusal that carries no code becomes kViewFailed below, because returning 0 would count as
  // success.
  auto created = kfgr__vs_bndl_create2(b);
  // The trunk group's own refusal (number or seizure code taken, ...) is the caller's answer.
  if (!created.ok) return created.errorinfo.code ? created.errorinfo.code : kViewFailed;
  out.id = id_of(created.value.bndlid);
  Trunk t;
  if (read_trunk_by_id(out.id, t) != DBV_OK) return kViewFailed;
  out.nr = t_nr(t);
  // Creation took the bare digits of the code. This second step stores its remaining settings, and
  // it needs the id that the trunk group has just received.
  vs_belkzinfo_t code = in.belkzinfo_default;
  code.bndlid = make_id(out.id);
  auto set = kfgr__vs_belkzinfo_set(code);
  if (!set.ok) return set.errorinfo.code;
  // Read again because the seizure-code step may have changed the trunk group. Writing back the
  // copy from before it would undo that change.
  if (read_trunk_by_id(out.id, t) != DBV_OK) return kViewFailed;
  char euro[28] = {};
  intrnr_join(euro, ib.eurornr);
  trunk_fill(t, in, euro);
  // time_sync_take does nothing when the flag is already set. Clearing it in the copy makes sure
  // the other holder is cleared whenever synchronisation is asked for, and that 0 is stored when
  // it is not.
  t[DBX__A07001_TIME_SYNC_OFFSET] = 0;
  if (uint32_t st = time_sync_take(t, ib)) return st;
  if (write_trunk(t) != DBV_OK) return kViewFailed;

  uint8_t local[4] = {};
  if (!addr_bytes(in.bg_ipaddr, local)) return kProgramError;
  // The channels are created in rising k. Each takes the lowest free trunk number, so channel 0
  // with the base UDP ports gets the smallest one, and read_connection relies on that.
  for (uint32_t k = 0; k < kQsigChannels; ++k)
    if (uint32_t st = channel_create(in, frame, slot, k, local, partner, euro, out.nr)) return st;
  if (read_trunk(out.nr, t) != DBV_OK) return kViewFailed;
  if (!kfgr_route_chain_ip_update(out.id, settings_of(in, partner))) return kProgramError;
  return 0;
}

// Gives a failed port step the status of this family. Other results, among them 0 for a trunk
// group without channels, pass through.
uint32_t channels_remove(uint32_t trunk_id) {
  uint32_t st = ip_channels_remove(trunk_id);
  return st == kChannelNotRemoved ? kQsigNotDeleted : st;
}

// Operating state of the channels' ports, in list order.
int32_t ports_state(const std::vector<uint8_t>& list, uint32_t count) {
  // One state stands for all channels. The walk stops at the first port that is not locked or is
  // about to lock; otherwise the last port decides. Ports locked, locked, not locked thus report
  // not locked. An empty list gives 0.
  int32_t state = 0;
  for (uint32_t i = 0; i < count; ++i) {
    uint8_t rec[kPortSize];
    // A port that cannot be read ends the walk with this state instead of an error, so the
    // connection itself still reads.
    if (dbv013__01_get_anschluss(member_at(list, 3, i), rec, client()) != DBV_OK) return VS_BTZUS_FREIGABE;
    state = kfgr_btzus_map(rec[DBX__A01301_SERVICE_ANFO_OFFSET], rec[DBX__A01301_BT_ZUSTAND_OFFSET]);
    if (state == VS_BTZUS_NICHT_GESPERRT || state == VS_BTZUS_SPERREN) break;
  }
  return state;
}

// Builds the record from the trunk group, its channels, the controller module and the ports. On
// failure v may be partly filled, so it is usable only after a 0.
uint32_t read_connection(uint32_t id, vs_qsigipinfo2_t& v) {
  v = vs_qsigipinfo2_t{};
  Trunk t;
  uint32_t res = read_trunk_by_id(id, t);
  if (res != DBV_OK) return res == DBV_NOT_FOUND ? kMissing : kViewFailed;
  auto b = kfgr__vs_bndlinfo2_get(make_id(id));
  if (!b.ok) return b.errorinfo.code;
  vs_ipbndlinfo_t& bi = v.ipbndlinfo;
  bi.bndlid = make_id(id);
  bi.bndlnr = b.value.bndlnr;
  bi.xltgtyp = b.value.xltgtyp;
  bi.antyp = b.value.antyp;
  bi.gegenanlage = b.value.gegenanlage;
  bi.reserve4 = b.value.reserve4;
  bi.vkr = b.value.vkr;
  // One byte more than the 28-byte fields copied into it, so the text stays terminated even when a
  // field is full.
  char text[29] = {};
  std::memcpy(text, t + DBX__A07001_ANSCHLUSS_RNR_OFFSET, 28);
  intrnr_split(bi.intrnr, text);
  // The same stored field serves twice: split as a number into intrnr, and taken as the
  // connection's name, which is how trunk_fill writes it.
  std::memcpy(v.name.qsigipname, text, strnlen(text, kQsigNameWidth));
  std::memcpy(text, t + DBX__A07001_EURO_RNR_OFFSET, 28);
  intrnr_split(bi.eurornr, text);
  bi.protokoll = static_cast<vs_protokoll_t>(t[DBX__A07001_PROT_STANDARD_OFFSET]);
  bi.protokollex = static_cast<vs_protokollex_t>(t[DBX__A07001_PROT_ZUSATZ_OFFSET]);
  bi.konfig = static_cast<vs_konfig_t>(t[DBX__A07001_KONF_PTP_PTMP_OFFSET]);
  std::memcpy(bi.swschalter2.swschalter2, t + DBX__A07001_SW_SCHALTER_OFFSET,
              std::min<size_t>(sizeof(bi.swschalter2.swschalter2), 32));
  bi.tei = t[DBX__A07001_TEI_OFFSET];
  bi.betriebsart = static_cast<vs_betriebsart_t>(t[DBX__A07001_LAYER_12_OFFSET]);
  bi.amtsber = static_cast<vs_amtsber_t>(t[DBX__A07001_BER_AMT_OFFSET]);
  bi.gganr = t[DBX__A07001_GRP_NR_GASPERRE_OFFSET];
  bi.fvlayer = t[DBX__A07001_LAYER3_OFFSET] == 1 ? VS_FVLAYER_XXM : VS_FVLAYER_XXS;
  bi.keepalive = get_u32(t, DBX__A07001_IP_KEEP_ALIVE_OFFSET);
  bi.reserve1 = t[DBX__A07001_TIME_SYNC_OFFSET] == 1 ? VS_TRISTATE_ON : VS_TRISTATE_OFF;
  // Capped at three codes per list, which also bounds the two copying loops below.
  v.anzbelkz = std::min<u_int>(b.value.anzbelkz, 3);
  v.anzrbelkz = std::min<u_int>(b.value.anzrbelkz, 3);
  for (u_int i = 0; i < v.anzbelkz; ++i) v.arrbelkz[i] = b.value.arrbelkz[i];
  for (u_int i = 0; i < v.anzrbelkz; ++i) v.arrrbelkz[i] = b.value.arrrbelkz[i];

  std::vector<uint8_t> list;
  uint32_t count = 0;
  if (uint32_t st = channels_list(id, list, &count)) return st;
  // The reference channel: the smallest trunk number (of equal ones, the later in the list).
  uint8_t ref[kIpTrunkSize] = {};
  bool have = false;
  for (uint32_t i = 0; i < count; ++i) {
    uint8_t rec[kIpTrunkSize];
    res = dbv300__03_get_ip_trunk(member_at(list, 3, i), rec, client());
    if (res != DBV_OK) return res == DBV_NOT_FOUND ? kMissing : kViewFailed;
    // The smallest trunk number belongs to the channel created first, which carries the base UDP
    // ports. Taking another one would report them too high: channel 3 of a connection at 10000 has
    // 10003.
    if (!have || get_u16(rec, DBX__A30001_TRUNK_NR_OFFSET) <= get_u16(ref, DBX__A30001_TRUNK_NR_OFFSET)) {
      std::memcpy(ref, rec, kIpTrunkSize);
      have = true;
    }
  }
  // A connection without channels still reads successfully; module, addresses, ports and codec
  // then stay zero.
  if (have) {
    uint8_t m[kModuleSize];
    // The port key starts with frame and slot, and these two bytes are the key of the module.
    res = dbv012__01_get_baugruppe(ref + DBX__A30001_RAHMENNR_OFFSET, m, client());
    if (res != DBV_OK) return res == DBV_NOT_FOUND ? kMissing : kViewFailed;
    v.bg.bgid = make_id(get_u32(m, DBX__A01201_ID_OFFSET));
    auto sbg = kfgr__vs_sbginfo3_get(v.bg.bgid);
    if (!sbg.ok) return sbg.errorinfo.code;
    v.bg.r = m[DBX__A01201_RAHMENNR_OFFSET];
    v.bg.e = m[DBX__A01201_EINBAUPLATZ_OFFSET];
    v.bg.typ = static_cast<vs_bgtyp_t>(m[DBX__A01201_TYP_OFFSET]);
    v.bg.master = v.bg.r == 1;  // the controller of the base frame leads
    // The own address comes from the module as it is now, not from the copy stored in the channel.
    v.bg_ipaddr = sbg.value.sbgipinfo2.voipinfo.ipaddr;

    v.partner_ipaddr = addr_text(ref + DBX__A30001_PARTNER_IP_ADDR_OFFSET);
    v.portnr = get_u16(ref, DBX__A30001_IP_PORTNR_OFFSET);
    v.partner_portnr = get_u16(ref, DBX__A30001_PARTNER_IP_PORT_OFFSET);
    v.portnr_schritt = 1;
    v.bandbreite = get_u32(ref, DBX__A30001_BANDBREITE_OFFSET);
    // Kind 2 was stored as 1, so a connection created with kind 2 reads back as kind 1. A stored 0
    // reads as 4, no limit.
    v.guetekontext = ref[DBX__A30001_GUETE_KONTEXT_OFFSET] == 1 ? 1 : 4;
    v.voipcodec = static_cast<vs_voipcodec_t>(ref[DBX__A30001_CODEC_OFFSET]);
    v.packetsize = get_u16(ref, DBX__A30001_CODEC_PAKET_GR_OFFSET);
    // The last argument selects the direction: 2 asks how many connections fit into a bandwidth, 1
    // asks which bandwidth a number of connections needs. Without a stored bandwidth the answer is
    // 0 and no calculation is made.
    v.maxipconn = v.bandbreite ? kfgr_voip_bandwidth_calc(v.voipcodec, static_cast<uint32_t>(v.packetsize),
                                                          v.bandbreite, 2)
                               : 0;
    v.codecinfo.context = VS_CODECCONTEXT_QSIGIP;
    v.codecinfo.codec = v.voipcodec;
    v.codecinfo.packetsize = v.packetsize;
    v.codecinfo.vad = static_cast<vs_tristate_t>(ref[DBX__A30001_VAD_OFFSET]);
    v.codecinfo.oblig = static_cast<vs_tristate_t>(ref[DBX__A30001_VIF_OFFSET]);
  }
  v.codecinfo.id = make_id(id);
  v.status.btzus = static_cast<vs_btzus_t>(ports_state(list, count));
  v.qsigipid = make_id(id);
  return 0;
}

// Changes an existing connection in place, inside the caller's transaction: first IP trunk and
// port of each channel, then the trunk group, then the lock state, and last the route chain.
// Channels are neither added nor removed.
uint32_t qsig_change_steps(const vs_qsigipinfo2_t& in, uint32_t id, const uint8_t partner[4]) {
  std::vector<uint8_t> list;
  uint32_t count = 0;
  // The caller has already found the trunk group, so a missing list counts as a failed view here,
  // and so does an empty one.
  if (uint32_t st = channels_list(id, list, &count)) return st == kMissing ? kViewFailed : st;
  if (count == 0) return kViewFailed;
  const vs_ipbndlinfo_t& b = in.ipbndlinfo;
  char euro[28] = {};
  intrnr_join(euro, b.eurornr);
  for (uint32_t k = 0; k < count; ++k) {
    const uint8_t* key = member_at(list, 3, k);
    uint8_t rec[kIpTrunkSize];
    if (dbv300__03_get_ip_trunk(key, rec, client()) != DBV_OK) return kViewFailed;
    // Layout of the address block: own address (4 bytes), own port (2), partner address (4),
    // partner port (2). The own address is taken over from the stored record, so a change does not
    // move it.
    uint8_t addr[12];
    std::memcpy(addr, rec + DBX__A30001_IP_ADDRESS_OFFSET, 4);
    put_u16(addr, 4, static_cast<uint16_t>(in.portnr + k));
    std::memcpy(addr + 6, partner, 4);
    put_u16(addr, 10, static_cast<uint16_t>(in.partner_portnr + k));
    // Bandwidth in four bytes, then the limit flag, which kind 4 switches off.
    uint8_t bb[5];
    put_u32(bb, 0, in.bandbreite);
    bb[4] = in.guetekontext == 4 ? 0 : 1;
    // Packet size in two bytes, then codec, voice activity and obligatory flag, one byte each.
    uint8_t codec[5];
    put_u16(codec, 0, static_cast<uint16_t>(in.codecinfo.packetsize));
    codec[2] = static_cast<uint8_t>(in.codecinfo.codec);
    codec[3] = static_cast<uint8_t>(in.codecinfo.vad);
    codec[4] = static_cast<uint8_t>(in.codecinfo.oblig);
    // The address view is keyed by the trunk number, the other two by the port key. That is why
    // the record had to be read first.
    if (dbv300__04_set_ip_tr_addr(rec + DBX__A30001_TRUNK_NR_OFFSET, addr, client()) != DBV_OK ||
        dbv300__05_set_ip_trunk_bb(key, bb, client()) != DBV_OK ||
        dbv300__06_set_codec_vad_vif(key, codec, client()) != DBV_OK)
      return kViewFailed;
    uint8_t port[kPortSize];
    if (dbv013__01_get_anschluss(key, port, client()) != DBV_OK) return kViewFailed;
    port_fill(port, b, euro);
    if (dbv013__01_set_anschluss(key, port, client()) != DBV_OK) return kViewFailed;
  }
  Trunk t;
  if (read_trunk_by_id(id, t) != DBV_OK) return kViewFailed;
  trunk_fill(t, in, euro);
  // trunk_fill leaves the direction out, because at creation the trunk group's own creation
  // receives it. A change has to store it here.
  t[DBX__A07001_RICHTUNG_OFFSET] = static_cast<uint8_t>(b.vkr);
  if (uint32_t st = time_sync_take(t, b)) return st;
  if (write_trunk(t) != DBV_OK) return kViewFailed;
  // A second pass for the lock state. Each port is read afresh, so the settings written above are
  // kept. A requested state other than locked or not locked leaves the ports as they are.
  for (uint32_t k = 0; k < count; ++k) {
    const uint8_t* key = member_at(list, 3, k);
    if (in.status.btzus == VS_BTZUS_GESPERRT) {
      if (!kfgr_anschluss_serv_anfo_set(key)) return kViewFailed;
    } else if (in.status.btzus == VS_BTZUS_NICHT_GESPERRT) {
      uint8_t port[kPortSize];
      if (dbv013__01_get_anschluss(key, port, client()) != DBV_OK) return kViewFailed;
      // A port without a service request is already in the wanted state and is not written again.
      if (!port[DBX__A01301_SERVICE_ANFO_OFFSET]) continue;
      port[DBX__A01301_SERVICE_ANFO_OFFSET] = 0;
      // The reason belongs to the request and is cleared with it, so that no reason stays behind
      // on an unlocked port.
      port[DBX__A01301_SPERR_ANFO_GRUND_OFFSET] = 0;
      if (dbv013__01_set_anschluss(key, port, client()) != DBV_OK) return kViewFailed;
    }
  }
  if (!kfgr_route_chain_ip_update(id, settings_of(in, partner))) return kProgramError;
  return 0;
}

// Forgets a seizure code the aborted creation put into the number table.
void forget_code(const vs_tlnrnr_t& code, bool known) {
  if (!known) kfgr_rnrtab_remove(code.tlnrnr, 3);
}

// Buffers shared by the calls of this family. Most answers are copied out of them, but the search
// hands out pointers to g_qsig_list and g_qsig_state, whose contents last until the next search
// call writes them.
vs_qsigipinfo2_t g_qsig_default, g_qsig_info, g_stored;
vs_qsigipinfo_t g_qsig_bw;
vs_qsigipinfo3_t g_qsig_bw2;
vs_qsigipinfo_t g_qsig_list[kQsigListMax];
uint8_t g_qsig_state[8];  // {first, last trunk-group number looked at}

// Bandwidth of n connections in kbit/s, by the one rule of every VoIP bandwidth.
uint32_t qsigip_bandwidth(uint32_t codec, uint32_t packet, uint32_t n) {
  return kfgr_voip_bandwidth_calc(codec, packet, n, 1);
}

}  // namespace

// Checks everything it can before the transaction opens, then lets qsig_create_steps write. A
// failing step or commit leaves neither a trunk group nor channels behind.
kfgr_result_t<vs_qsigipinfo2_t> kfgr__vs_qsigip_create2(vs_qsigipinfo2_t in) {
  kfgr_result_t<vs_qsigipinfo2_t> r;
  uint32_t bgid = id_of(in.bg.bgid);
  uint8_t m[kModuleSize];
  if (bgid == 0 || in.codecinfo.context != VS_CODECCONTEXT_QSIGIP ||
      dbv012__01_get_baugruppe_by_id(&bgid, m, client()) != DBV_OK) {
    kfgr_status_set_error(r, kBadInput);
    return r;
  }
  uint8_t frame = m[DBX__A01201_RAHMENNR_OFFSET], slot = m[DBX__A01201_EINBAUPLATZ_OFFSET];
  uint32_t free_ports = 0;
  // Counting first refuses a module with, say, four free ports before anything is written, instead
  // of failing at the fifth channel.
  uint32_t st = ip_free_port_count(frame, slot, &free_ports);
  if (!st && free_ports < kQsigChannels) st = kQsigNoFreeId;
  uint8_t partner[4] = {};
  if (!st) st = input_check(in, partner);
  if (!st) st = seizure_check(in.belkzinfo_default.belkz);
  uint8_t local[4];
  // Converted here just to refuse a bad own address early; qsig_create_steps converts it again for
  // the channels.
  if (!st && !addr_bytes(in.bg_ipaddr, local)) st = kProgramError;
  if (st) {
    kfgr_status_set_error(r, st);
    return r;
  }
  kfgr_transaction tx;
  if (!tx_usable(tx)) {
    kfgr_status_set_error(r, kfgr_dbv_error_map(tx.begin_result()));
    return r;
  }
  // Must be asked before the first step: afterwards the table holds the code in either case, and
  // forget_code could not tell whose it is.
  bool code_known = kfgr_rnrtab_contains(in.belkzinfo_default.belkz.tlnrnr, 3);
  Created c;
  st = qsig_create_steps(in, frame, slot, partner, c);
  if (!st && tx.commit() != DBV_OK) st = kViewFailed;
  if (st) {
    tx.abort();
    // Needed besides the abort, because the number table is put right separately from the
    // transaction.
    forget_code(in.belkzinfo_default.belkz, code_known);
    kfgr_status_set_error(r, st);
    return r;
  }
  // The answer is the caller's record with the new ids and number filled in, not one read back. A
  // keepalive that was stored as 0, for instance, still shows the value sent.
  g_stored = in;
  // Connection, trunk group and codec record share one id, that of the trunk group.
  g_stored.qsigipid = g_stored.ipbndlinfo.bndlid = g_stored.codecinfo.id = make_id(c.id);
  g_stored.ipbndlinfo.bndlnr = c.nr;
  g_stored.belkzinfo_default.bndlid = make_id(c.id);
  r.value = g_stored;
  return r;
}

kfgr_result_t<vs_bool_t> kfgr__vs_qsigip_delete(vs_id_t id_in) {
  kfgr_result_t<vs_bool_t> r;
  uint32_t id = id_of(id_in);
  Trunk t;
  uint32_t res = read_trunk_by_id(id, t);
  if (res != DBV_OK) {
    kfgr_status_set_error(r, res == DBV_NOT_FOUND ? kMissing : kViewFailed);
    return r;
  }
  kfgr_transaction tx;
  if (!tx_usable(tx)) {
    kfgr_status_set_error(r, kfgr_dbv_error_map(tx.begin_result()));
    return r;
  }
  // The channels go first, because they are found through the trunk group, which no longer exists
  // after the next step.
  uint32_t st = channels_remove(id);
  if (!st) {
    auto d = kfgr__vs_bndl_delete(id_in);
    // Whatever reason the trunk group's deletion gives, the caller sees the one status for a
    // connection that was not deleted.
    if (!d.ok) st = kQsigNotDeleted;
  }
  // The connection's codec list goes with it: a later connection of the same id starts without.
  if (!st && kfgr::later::erase(kfgr::later::kQsigRows, id) != DBV_OK) st = kViewFailed;
  if (!st && tx.commit() != DBV_OK) st = kViewFailed;
  if (st) {
    tx.abort();
    kfgr_status_set_error(r, st);
    return r;
  }
  r.value = vs_bool_true;
  return r;
}

kfgr_result_t<vs_qsigipinfo2_t> kfgr__vs_qsigipinfo2_get(vs_id_t id) {
  kfgr_result_t<vs_qsigipinfo2_t> r;
  if (uint32_t st = read_connection(id_of(id), g_qsig_info)) {
    kfgr_status_set_error(r, st);
    return r;
  }
  r.value = g_qsig_info;
  return r;
}

kfgr_result_t<vs_qsigipinfo2_t> kfgr__vs_qsigipinfo2_set(vs_qsigipinfo2_t in) {
  kfgr_result_t<vs_qsigipinfo2_t> r;
  uint32_t id = id_of(in.qsigipid);
  Trunk t;
  // An unknown id, a failing read and a trunk group of another line type are all answered as bad
  // input. The type check keeps this call from rewriting other kinds of trunk groups.
  if (read_trunk_by_id(id, t) != DBV_OK || t_type(t) != VS_XLTGTYP_QSIGIP) {
    kfgr_status_set_error(r, kBadInput);
    return r;
  }
  uint8_t partner[4] = {};
  if (uint32_t st = input_check(in, partner)) {
    kfgr_status_set_error(r, st);
    return r;
  }
  kfgr_transaction tx;
  if (!tx_usable(tx)) {
    kfgr_status_set_error(r, kfgr_dbv_error_map(tx.begin_result()));
    return r;
  }
  uint32_t st = qsig_change_steps(in, id, partner);
  if (!st && tx.commit() != DBV_OK) st = kViewFailed;
  if (st) {
    tx.abort();
    kfgr_status_set_error(r, st);
    return r;
  }
  g_stored = in;
  // The id and context are set from what was actually changed, whatever the caller's codec record
  // said.
  g_stored.codecinfo.id = make_id(id);
  g_stored.codecinfo.context = VS_CODECCONTEXT_QSIGIP;
  r.value = g_stored;
  return r;
}

kfgr_result_t<vs_qsigipinfo_t> kfgr__vs_qsigipbw_get(vs_qsigipinfo_t in) {
  kfgr_result_t<vs_qsigipinfo_t> r;
  g_qsig_bw = vs_qsigipinfo_t{};
  // A negative packet size counts as 0. Converted directly, it would become a huge unsigned
  // number.
  uint32_t packet = in.packetsize > 0 ? static_cast<uint32_t>(in.packetsize) : 0;
  // Kind 1 takes the number of connections and answers the bandwidth; kind 2 takes the bandwidth
  // and answers the number. The value given is returned beside the computed one.
  if (in.guetekontext == 1) {
    g_qsig_bw.bandbreite = kfgr_voip_bandwidth_calc(in.voipcodec, packet, in.maxipconn, 1);
    g_qsig_bw.maxipconn = in.maxipconn;
  } else if (in.guetekontext == 2) {
    g_qsig_bw.maxipconn = kfgr_voip_bandwidth_calc(in.voipcodec, packet, in.bandbreite, 2);
    g_qsig_bw.bandbreite = in.bandbreite;
  } else {
    kfgr_status_set_error(r, kBadInput);
    return r;
  }
  r.value = g_qsig_bw;
  return r;
}

// The later record asks with a limit by bandwidth (kind 1, the limit in `bandbreite`) how many
// parallel IP connections fit: the least when every call takes the dearest codec of the
// connection's list, the most when every call takes the cheapest. Rows of a codec without a rate
// of its own (DTMF) count for nothing; a list without any codec that has a rate is taken as the
// record's own codec and packet size. The answer carries the limit and the two numbers only.
kfgr_result_t<vs_qsigipinfo3_t> kfgr__vs_qsigipbw2_get(vs_qsigipinfo3_t in) {
  kfgr_result_t<vs_qsigipinfo3_t> r;
  // Here kind 1 takes `bandbreite` as the given limit, whereas in kfgr__vs_qsigipbw_get the same
  // kind computes it.
  if (in.guetekontext != 1) {
    kfgr_status_set_error(r, kBadInput);
    return r;
  }
  // Starting values that the first rated codec replaces. If the limit holds 4 calls of one codec
  // and 10 of another, the result is least 4, most 10.
  uint32_t least = 0xFFFFFFFFu, most = 0;
  bool rated = false;
  auto count = [&](uint32_t codec, int packetsize) {
    const uint32_t packet = packetsize > 0 ? static_cast<uint32_t>(packetsize) : 0;
    // The rate of a single connection tells whether the codec has one. Without this test a row
    // without a rate would pull the least number to 0.
    if (kfgr_voip_bandwidth_calc(codec, packet, 1, 1) == 0) return;
    const uint32_t n = kfgr_voip_bandwidth_calc(codec, packet, in.bandbreite, 2);
    least = std::min(least, n);
    most = std::max(most, n);
    rated = true;
  };
  for (const vs_codecinfo2_t& row : in.codecinfo) {
    if (row.codec == VS_VOIPCODEC_NONE) break;
    count(static_cast<uint32_t>(row.codec), row.packetsize);
  }
  if (!rated) count(static_cast<uint32_t>(in.voipcodec), in.packetsize);
  g_qsig_bw2 = vs_qsigipinfo3_t{};
  g_qsig_bw2.guetekontext = in.guetekontext;
  g_qsig_bw2.bandbreite = in.bandbreite;
  // With no rated codec at all, `least` still holds its starting value, so 0 is answered instead.
  g_qsig_bw2.minipconn = rated ? least : 0;
  g_qsig_bw2.maxipconn = rated ? most : 0;
  r.value = g_qsig_bw2;
  return r;
}

kfgr_result_t<vs_qsigipinfo2_t> kfgr__vs_qsigipinfo2_default(vs_qsigipinfo2_default_arg_t) {
  kfgr_result_t<vs_qsigipinfo2_t> r;
  vs_qsigipinfo2_t v{};
  // Module masks in order of preference. Of each list the first module alone is looked at; if it
  // is unreadable or its redundancy byte is set, the next mask is tried.
  static const vs_bgmask2_t masks[] = {{3, 0}, {0x2001, 0}, {0x200001, 0}, {0, 3}};
  bool found = false;
  for (const vs_bgmask2_t& mask : masks) {
    auto bgs = kfgr__vs_bglist_get2(mask);
    if (!bgs.ok || bgs.value.vs_bglist_t_len == 0) continue;
    vs_bg_t e = bgs.value.vs_bglist_t_val[0];
    uint8_t key[2] = {static_cast<uint8_t>(e.r), static_cast<uint8_t>(e.e)};
    uint8_t m[kModuleSize];
    if (dbv012__01_get_baugruppe(key, m, client()) != DBV_OK || m[kQsigModuleRedundancy] != 0) continue;
    v.bg = e;
    found = true;
    break;
  }
  // Without a suitable module the defaults are still answered, but the module id stays empty, and
  // kfgr__vs_qsigip_create2 refuses such a record until the caller fills it in.
  if (!found) {
    v.bg.typ = static_cast<vs_bgtyp_t>(22);
    v.bg.master = 1;
  }
  std::strcpy(v.bg_ipaddr.ipaddr, "000.000.000.000");
  std::strcpy(v.partner_ipaddr.ipaddr, "000.000.000.000");
  v.partner_portnr = 10000;
  v.portnr_schritt = 1;
  v.status.vtzus = static_cast<vs_vtzus_t>(3);
  if (found) {
    uint32_t bgid = id_of(v.bg.bgid);
    uint8_t m[kModuleSize];
    uint32_t res = dbv012__01_get_baugruppe_by_id(&bgid, m, client());
    if (res != DBV_OK) {
      kfgr_status_set_error(r, res == DBV_NOT_FOUND ? kNoSuperior : kViewFailed);
      return r;
    }
    uint8_t re[2] = {static_cast<uint8_t>(v.bg.r), static_cast<uint8_t>(v.bg.e)};
    uint8_t voip[DBX__R03408_SBG_ZUSATZ_VOIP_SIZE];
    // Failing to read the module's VoIP settings is no error: the network quality is marked bad
    // and the codec, packet size and bandwidth stay 0.
    if (dbv034__08_get_sbg_zusatz_voip(re, voip, client()) == DBV_OK) {
      // Indexed by codec number. Entry 0 is a filler and is not read, because codec 0 gets packet
      // size 0 below.
      static constexpr size_t kPacketAt[5] = {0, DBX__A03408_PAKET_SIZE_G711_OFFSET,
                                              DBX__A03408_PAKET_SIZE_G723_53_OFFSET,
                                              DBX__A03408_PAKET_SIZE_G723_63_OFFSET, DBX__A03408_PAKET_SIZE_G729_OFFSET};
      uint8_t codec = voip[DBX__A03408_VOIP_CODEC_OFFSET];
      v.maxipconn = 1;
      v.guetekontext = 4;
      v.netquality = VS_NETQUALITY_GOOD;
      // A stored codec outside 1 to 4 becomes 0, which also keeps the index into kPacketAt in
      // range.
      v.voipcodec = static_cast<vs_voipcodec_t>(codec >= 1 && codec <= 4 ? codec : 0);
      v.packetsize = v.voipcodec ? voip[kPacketAt[v.voipcodec]] : 0;
      v.bandbreite = qsigip_bandwidth(v.voipcodec, static_cast<uint32_t>(v.packetsize), 1);
    } else {
      v.netquality = VS_NETQUALITY_BAD;
    }
  }
  kfgr_ipbndlinfo_default_fill(v.ipbndlinfo);
  v.belkzinfo_default.belegungsart = VS_BELART_MIT_NACHWAHL_ALLGEMEIN;
  v.belkzinfo_default.wahlbewmask = kfgr_default_wahlbewmask(4);
  v.rbelkzinfo_default.vbfirma1 = 4;
  auto number = kfgr_default_rnr_free_get();
  if (!number.ok) {
    kfgr_status_set_error(r, kMaximum);
    return r;
  }
  std::memcpy(v.belkzinfo_default.belkz.tlnrnr, number.value.text, strnlen(number.value.text, 4));
  // The codec record starts from the factory values and not from the module, so it can differ from
  // `voipcodec` and `packetsize` above.
  v.codecinfo = codec_factory(VS_CODECCONTEXT_QSIGIP);
  v.codecinfo.oblig = VS_TRISTATE_OFF;
  g_qsig_default = v;
  r.value = g_qsig_default;
  return r;
}

kfgr_result_t<vs_cookie_t> kfgr__vs_qsigipsearch_begin(vs_qsigipsearchfilter_t filter) {
  kfgr_result_t<vs_cookie_t> r;
  if (filter.qsigipsearch != VS_QSIGIPSEARCH_ALL) {
    kfgr_status_set_error(r, kBadInput);
    return r;
  }
  // Resets the shared state to the start of the trunk groups; the cookie points straight at it.
  std::memset(g_qsig_state, 0, sizeof(g_qsig_state));
  put_u32(g_qsig_state, 0, 1);
  r.value.cookie.cookie_len = sizeof(g_qsig_state);
  r.value.cookie.cookie_val = reinterpret_cast<char*>(g_qsig_state);
  return r;
}

kfgr_result_t<vs_qsigipsearchinfolistinfo_t> kfgr__vs_qsigipsearch_next(vs_qsigipsearch_next_arg_t arg) {
  kfgr_result_t<vs_qsigipsearchinfolistinfo_t> r;
  const char* c = arg.cookie.cookie.cookie_val;
  if (!c || arg.cookie.cookie.cookie_len != sizeof(g_qsig_state)) {
    kfgr_status_set_error(r, kBadInput);
    return r;
  }
  // Copied before the walk, because the cookie may point at g_qsig_state itself, which is
  // rewritten at the end.
  uint8_t state[sizeof(g_qsig_state)];
  std::memcpy(state, c, sizeof(state));
  bool first = get_u32(state, 0) != 0;
  uint8_t after = state[4];
  // A request for 0 means as many as possible. Larger requests are cut to the ten places of
  // g_qsig_list.
  uint32_t want = std::min<uint32_t>(arg.n ? arg.n : kQsigListMax, kQsigListMax);
  uint32_t delivered = 0;
  bool done = false;
  std::vector<uint8_t> list(sizeof(dbv_list_t) + 10 * kTrunkSize);
  while (delivered < want && !done) {
    std::fill(list.begin(), list.end(), 0);
    put_u16(list.data(), 0, static_cast<uint16_t>(list.size()));
    // Reads up to ten trunk groups, from the beginning in mode 0 or behind the number `after` in
    // mode 1.
    uint32_t res = dbv070__01_dld_get_all_bndl(&after, list.data(), 10, first ? 0 : 1, client());
    if (res == DBV_NOT_FOUND) break;
    if (res != DBV_OK) {
      kfgr_status_set_error(r, kViewFailed);
      return r;
    }
    uint32_t n = std::min<uint32_t>(get_u32(list.data(), 4), 10);
    done = n < 10;
    for (uint32_t i = 0; i < n && delivered < want; ++i) {
      const uint8_t* t = list.data() + sizeof(dbv_list_t) + i * kTrunkSize;
      // Advanced for each trunk group looked at, before the filters below, so skipped ones are not
      // visited again. If the wanted number is reached at the fourth of ten, the next call goes on
      // with the fifth.
      after = t_nr(t);
      first = false;
      // The number is one byte, so nothing can follow 255.
      if (after == 255) done = true;
      if (t_type(t) != VS_XLTGTYP_QSIGIP) continue;
      vs_qsigipinfo2_t v;
      if (read_connection(t_id(t), v) != 0) continue;  // only connections that read completely
      // Copies just the leading part of the newer record, as long as the older record that the
      // list is made of.
      std::memcpy(&g_qsig_list[delivered++], &v, sizeof(vs_qsigipinfo_t));
    }
    if (n == 0) break;
  }
  // The end of the search is not marked in the state. A further call looks behind the last number,
  // finds nothing and delivers 0 connections.
  std::memset(g_qsig_state, 0, sizeof(g_qsig_state));
  put_u32(g_qsig_state, 0, first ? 1 : 0);
  g_qsig_state[4] = after;
  r.value.cookie.cookie.cookie_len = sizeof(g_qsig_state);
  r.value.cookie.cookie.cookie_val = reinterpret_cast<char*>(g_qsig_state);
  r.value.n = delivered;
  r.value.qsigipinfolist.vs_qsigipinfolist_t_len = delivered;
  r.value.qsigipinfolist.vs_qsigipinfolist_t_val = g_qsig_list;
  return r;
}

kfgr_result_t<vs_bool_t> kfgr__vs_qsigipsearch_end(vs_cookie_t) {
  kfgr_result_t<vs_bool_t> r;
  // Closing holds nothing to free; the answer is false whatever the cookie, as callers expect.
  r.value = vs_bool_false;
  return r;
}

// ---- connections in the record of the later interfaces -------------------------------------

namespace {

constexpr uint32_t kBadCodec = 440;  // "The selection of the codec is invalid."
constexpr uint32_t kRows = 10;
constexpr uint32_t kMaxPayloadType = 127;
// The conversions in both directions copy everything before `codecinfo` as one block. A field
// added to just one record's head must stop the build.
static_assert(offsetof(vs_qsigipinfo3_t, codecinfo) == offsetof(vs_qsigipinfo2_t, codecinfo),
              "vs_qsigipinfo2_t and vs_qsigipinfo3_t share their head");

// A connection's codec list as the later interfaces give it: per row the codec, packet size,
// voice activity flag and payload type. The stored settings hold row 0 (without its payload
// type: without a list kept it reads as the codec's own); the whole list is kept beside them in
// the later-data record of the connection. A list whose row 0 is no longer the stored codec (an
// older interface changed it) is not used.
struct KeptRows {
  // The columns are codec, packet size, voice activity flag and payload type. An empty codec in
  // column 0 ends the list.
  uint32_t rows[kRows][4];
};

bool row_empty(const vs_codecinfo2_t& row) { return row.codec == VS_VOIPCODEC_NONE; }

// A codec of the system's codec definitions (1 to 10): the four the stored settings know at one
// of their packet sizes, the others (G.711 mu-law, G.726, DTMF) at any packet size.
bool row_codec_known(const vs_codecinfo2_t& row) {
  // The conversion to unsigned turns a negative codec into a large number, which fails both range
  // tests.
  const auto codec = static_cast<uint32_t>(row.codec);
  if (codec >= 1 && codec <= 4) return packet_allowed(codec, row.packetsize);
  return codec >= 5 && codec <= 10 && row.packetsize >= 0;
}

// The later record of a stored connection, with its kept rows. 0 or 11.
uint32_t later_connection(const vs_qsigipinfo2_t& c, vs_qsigipinfo3_t& out) {
  out = vs_qsigipinfo3_t{};
  std::memcpy(static_cast<void*>(&out), &c, offsetof(vs_qsigipinfo2_t, codecinfo));
  vs_codecinfo2_t& first = out.codecinfo[0];
  first.id = c.codecinfo.id;
  first.context = c.codecinfo.context;
  first.codec = c.codecinfo.codec;
  first.packetsize = c.codecinfo.packetsize;
  first.vad = c.codecinfo.vad;
  // A default that stands when no usable list is kept; otherwise the loop below replaces it with
  // the kept payload type.
  first.payloadtype = kfgr_rtp_payload_type(static_cast<uint32_t>(first.codec));
  KeptRows kept{};
  const uint32_t res = kfgr::later::read(kfgr::later::kQsigRows, id_of(c.qsigipid), kept);
  if (res == DBV_NOT_FOUND) return 0;
  if (res != DBV_OK) return kViewFailed;
  // Codec, packet size and voice activity must all match. If an older interface changed the packet
  // size from 20 to 30, say, the kept list is dropped from the answer and row 0 alone is shown.
  if (kept.rows[0][0] != static_cast<uint32_t>(first.codec) ||
      kept.rows[0][1] != static_cast<uint32_t>(first.packetsize) || kept.rows[0][2] != static_cast<uint32_t>(first.vad))
    return 0;
  for (uint32_t i = 0; i < kRows && kept.rows[i][0] != VS_VOIPCODEC_NONE; ++i) {
    vs_codecinfo2_t& row = out.codecinfo[i];
    row.id = first.id;
    row.context = first.context;
    row.codec = static_cast<vs_voipcodec_t>(kept.rows[i][0]);
    row.packetsize = static_cast<int>(kept.rows[i][1]);
    row.vad = static_cast<vs_tristate_t>(kept.rows[i][2]);
    row.payloadtype = kept.rows[i][3];
  }
  return 0;
}

kfgr_result_t<vs_qsigipinfo3_t> as_later(const kfgr_result_t<vs_qsigipinfo2_t>& in) {
  kfgr_result_t<vs_qsigipinfo3_t> r;
  // Takes over just the status part. On a failure the value stays empty and no kept rows are read.
  static_cast<kfgr_status_t&>(r) = in;
  if (!in.ok) return r;
  if (uint32_t code = later_connection(in.value, r.value)) kfgr_status_set_error(r, code);
  return r;
}

// The older record of a later one with the obligatory flag `oblig` (the later record carries
// none), and the rows to keep; 0, or the refusal of a list the system cannot work with: row 0
// without a codec, a row that is no codec of the system's, a codec twice, a payload type above
// 127, or a row after the first empty one. Row 0 is checked further as the stored codec.
uint32_t older_connection(const vs_qsigipinfo3_t& in, vs_tristate_t oblig, vs_qsigipinfo2_t& out, KeptRows& kept) {
  if (row_empty(in.codecinfo[0])) return kBadCodec;
  bool ended = false;
  // Cleared first, so rows after the end of the list are stored as empty and not as leftovers.
  kept = KeptRows{};
  for (uint32_t i = 0; i < kRows; ++i) {
    const vs_codecinfo2_t& row = in.codecinfo[i];
    if (row_empty(row)) {
      ended = true;
      continue;
    }
    // `ended` refuses gaps: with rows codec, empty, codec the third is rejected. Reading stops at
    // the first empty row, so such a row would be lost silently.
    if (ended || !row_codec_known(row) || static_cast<uint32_t>(row.vad) > 2 ||
        row.payloadtype > kMaxPayloadType)
      return kBadCodec;
    // Compares with the rows before it. These are all filled, since a gap was refused above.
    for (uint32_t j = 0; j < i; ++j)
      if (in.codecinfo[j].codec == row.codec) return kBadCodec;
    kept.rows[i][0] = static_cast<uint32_t>(row.codec);
    kept.rows[i][1] = static_cast<uint32_t>(row.packetsize);
    kept.rows[i][2] = static_cast<uint32_t>(row.vad);
    kept.rows[i][3] = row.payloadtype;
  }
  // The older record is built after the whole list has passed, so a refusal leaves `out`
  // untouched.
  out = vs_qsigipinfo2_t{};
  std::memcpy(static_cast<void*>(&out), &in, offsetof(vs_qsigipinfo2_t, codecinfo));
  const vs_codecinfo2_t& first = in.codecinfo[0];
  out.codecinfo.id = first.id;
  out.codecinfo.context = first.context;
  out.codecinfo.codec = first.codec;
  out.codecinfo.packetsize = first.packetsize;
  out.codecinfo.vad = first.vad;
  out.codecinfo.oblig = oblig;
  return 0;
}

// Writes the older record with `write` and the rows beside it, in one transaction.
template <class Write>
kfgr_result_t<vs_qsigipinfo3_t> write_connection(const Write& write, const KeptRows& kept) {
  // The rows are written after the connection, because a new connection gets its id only then.
  // as_later reads them back, so the answer shows what was stored.
  return as_later(kfgr::later::write_with_later(write, [&](const vs_qsigipinfo2_t& written) {
    return kfgr::later::write(kfgr::later::kQsigRows, id_of(written.qsigipid), kept);
  }));
}

}  // namespace

kfgr_result_t<vs_qsigipinfo3_t> kfgr__vs_qsigipinfo3_default(vs_qsigipinfo2_default_arg_t arg) {
  return as_later(kfgr__vs_qsigipinfo2_default(arg));
}

kfgr_result_t<vs_qsigipinfo3_t> kfgr__vs_qsigipinfo3_get(vs_id_t id) { return as_later(kfgr__vs_qsigipinfo2_get(id)); }

kfgr_result_t<vs_qsigipinfo3_t> kfgr__vs_qsigip_create3(vs_qsigipinfo3_t in) {
  kfgr_result_t<vs_qsigipinfo3_t> r;
  vs_qsigipinfo2_t older;
  KeptRows kept;
  // The later record has no obligatory flag, so a new connection starts with it off.
  if (uint32_t code = older_connection(in, VS_TRISTATE_OFF, older, kept)) return kfgr_status_set_error(r, code), r;
  return write_connection([&] { return kfgr__vs_qsigip_create2(older); }, kept);
}

// The connection keeps its stored obligatory flag.
kfgr_result_t<vs_qsigipinfo3_t> kfgr__vs_qsigipinfo3_set(vs_qsigipinfo3_t in) {
  kfgr_result_t<vs_qsigipinfo3_t> r;
  // Read for the flag alone: the older set call writes the flag it is given, so without this a
  // change would reset it. It also answers an unknown id before anything is checked or written.
  const auto stored = kfgr__vs_qsigipinfo2_get(in.qsigipid);
  if (!stored.ok) return as_later(stored);
  vs_qsigipinfo2_t older;
  KeptRows kept;
  if (uint32_t code = older_connection(in, stored.value.codecinfo.oblig, older, kept))
    return kfgr_status_set_error(r, code), r;
  return write_connection([&] { return kfgr__vs_qsigipinfo2_set(older); }, kept);
}
