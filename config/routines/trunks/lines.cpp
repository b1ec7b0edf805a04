// External lines: a line is one or two B-channel records on a trunk or S0 port, a D-channel
// record per B channel of a digital line, and the settings its trunk group gives the port and the
// port's layer-2 services. Create, delete, default, read, move/lock and list by port; every
// routine that writes does so in one transaction.
#include <algorithm>

#include "line.h"

using namespace kfgr::trunk;
using namespace kfgr::trunk::line;

namespace kfgr::trunk::line {

// Each entry is a four-byte key. The limit of 30 is the channel count of an S2M port, and
// g_lines_list is sized to match it.
uint32_t port_lines(const uint8_t key[3], std::vector<uint8_t>& list, uint32_t* count) {
  return member_list(dbv013__06_get_ans_ass_extltg, key, 4, 30, list, count);
}

uint32_t line_trunk(const uint8_t reac[4], uint8_t* trunk, bool* linked) {
  // The reply is a four-byte link word, the line record and then the trunk record.
  uint8_t rec[4 + DBX__R02401_EXTLTG_BKANAL_SIZE + kTrunkSize] = {};
  *linked = false;
  if (uint32_t res = dbv024__02_get_extltg_ass_bndl(reac, rec, client())) return res;
  *linked = get_u32(rec, 0) != 0;
  // trunk is left untouched for an unlinked channel, so callers must test *linked before using it.
  if (*linked) std::memcpy(trunk, rec + 4 + DBX__R02401_EXTLTG_BKANAL_SIZE, kTrunkSize);
  return DBV_OK;
}

}  // namespace kfgr::trunk::line

namespace {

vs_xltginfo_t g_lines_created, g_lines_default, g_lines_info, g_lines_set;
vs_xltginfo_t g_lines_list[30];

// Port type a line type gives its port; 0xFF leaves it unchanged.
uint8_t port_type_for(uint32_t type, Kind kind) {
  // The types set here are what later tells the candidate list and the free-channel search how a
  // port is used. VS_XLTGTYP_SV has no port type of its own: it becomes 23 on S0, 9 on S2M and
  // changes nothing elsewhere.
  switch (type) {
    case VS_XLTGTYP_ASH: return 2;
    case VS_XLTGTYP_S0AS: case VS_XLTGTYP_S0MSN: return 3;
    case VS_XLTGTYP_S0FV: case VS_XLTGTYP_S0FV_S: case VS_XLTGTYP_S0FV_M: return 8;
    case VS_XLTGTYP_S2MAS: return 6;
    case VS_XLTGTYP_S2MFV: return 9;
    case VS_XLTGTYP_SV: return kind == Kind::s0 ? 23 : kind == Kind::s2m ? 9 : 0xFF;
    default: return 0xFF;
  }
}

// The smallest line channel number 1-240 no B channel uses; 0 when all are used.
uint16_t ltg_kanal_find_free() {
  // Only a clear "not found" marks a number as free; a failing read gives 0 so that creation
  // stops. The number counts as taken once the line record exists, so the second channel of an S0
  // line must search after the first has been stored.
  Line l;
  for (uint16_t n = 1; n <= 240; ++n) {
    uint32_t res = dbv024__03_get_extltg_by_knr(&n, l, client());
    if (res == DBV_NOT_FOUND) return n;
    if (res != DBV_OK) return 0;
  }
  return 0;
}

// Port and trunk group number the two layer-1 sides the other way round: 1 becomes 2, 2 becomes 1
// and anything else 0. bkanal_create applies the same swap when it copies from port to trunk.
uint8_t l1_type_of(uint8_t layer1) { return layer1 == 1 ? 2 : layer1 == 2 ? 1 : 0; }

// Layer-2 settings a port's services take from its trunk group.
void l2_from_trunk(uint8_t* l2, const uint8_t* t) {
  // Only 1 and 2 are valid in the service record. Exchange lines have their trunk layers set to 0,
  // so they end up with the factory relation 2.
  uint8_t layer2 = t[DBX__A07001_LAYER2_OFFSET], konf = t[DBX__A07001_KONF_PTP_PTMP_OFFSET];
  // One trunk setting drives three flags: LAYER_12 equal to 1 turns permanent activation,
  // self-activation and state messages on together, and any other value turns them all off.
  bool active = t[DBX__A07001_LAYER_12_OFFSET] == 1;
  l2[DBX__A02101_RELATION_OFFSET] = (layer2 == 1 || layer2 == 2) ? layer2 : factory::kRelation;
  l2[DBX__A02101_CONFIGURE_OFFSET] = (konf == 1 || konf == 2) ? konf : factory::kConfigure;
  l2[DBX__A02101_PERM_ACTIVE_OFFSET] = active;
  l2[DBX__A02101_SELF_ACTIVATION_OFFSET] = active;
  l2[DBX__A02101_STATE_MSG_OFFSET] = active;
  l2[DBX__A02101_ADDR2_OFFSET] = t[DBX__A07001_TEI_OFFSET];
}

// Port settings that follow the trunk group.
void port_from_trunk(uint8_t* p, const uint8_t* t) {
  // TEI, point-to-point setting and layer-1 type are not copied here. Creation sets them itself
  // after this call, while xltg_set touches only the layer-1 type.
  p[DBX__A01301_PROT_ZUSATZ_OFFSET] = t[DBX__A07001_PROT_ZUSATZ_OFFSET];
  p[DBX__A01301_PROT_STD_OFFSET] = t[DBX__A07001_PROT_STANDARD_OFFSET];
  p[DBX__A01301_LAYER_3_OFFSET] = t[DBX__A07001_LAYER3_OFFSET];
  p[DBX__A01301_LAYER_12_OFFSET] = t[DBX__A07001_LAYER_12_OFFSET];
  std::memcpy(p + DBX__A01301_EURO_RNR_OFFSET, t + DBX__A07001_EURO_RNR_OFFSET, DBX__A01301_EURO_RNR_LENGTH);
  std::memcpy(p + DBX__A01301_SW_SCHALTER_OFFSET, t + DBX__A07001_SW_SCHALTER_OFFSET, DBX__A01301_SW_SCHALTER_LENGTH);
  p[DBX__A01301_ANS_FELD28_OFFSET] = t[DBX__A07001_DURCHWAHL_OFFSET] == 2 ? 2 : 1;
}

// State of one line creation.
struct LinesCreation {
  uint32_t type;          // line type after the mixed-module mapping
  // Stored in the trunk group and line records; here VS_XLTGTYP_S0FV_S and _M are both
  // VS_XLTGTYP_S0FV.
  uint8_t base;
  uint8_t frame, slot, port;
  // Picks the B channel on S2M modules only; on other modules the channel is the ordinal of the
  // creation loop.
  uint32_t knr;
  uint32_t module_type;
  Capacity cap;
  // Determined before creation starts and not changed when the first channel is added.
  bool trunk_had_lines;
  uint8_t crc;
  Trunk trunk;
  // Id of the first channel created, which is reported as the id of the whole line.
  uint32_t first_id = 0;
};

// One B channel (ordinal c) of a new line: 0, 1 port capacity exhausted, 2 database failure.
uint32_t bkanal_create(LinesCreation& cr, uint32_t c) {
  uint8_t key[3] = {cr.frame, cr.slot, cr.port};
  Port p;
  L2 l2 = {};
  std::vector<uint8_t> lines;
  uint32_t on_port = 0;
  bool analogue = cr.type == VS_XLTGTYP_ASH;
  // The lines are counted before this channel is added, so on_port says whether the port was
  // already in use.
  if (read_port(key, p) != DBV_OK || port_lines(key, lines, &on_port) != DBV_OK) return 2;
  if (!analogue && read_l2(key, l2) != DBV_OK) return 2;
  uint8_t ptyp = p[DBX__A01301_TYP_OFFSET];
  // Lines already on an S2M port have fixed its type, so a line of the other kind cannot join
  // them: S2MAS needs 6 and S2MFV needs 9.
  if (on_port && ((cr.type == VS_XLTGTYP_S2MAS && ptyp != 6) || (cr.type == VS_XLTGTYP_S2MFV && ptyp != 9))) return 2;
  if (!kfgr_stab_port_free(cr.frame, cr.slot, 1)) return 1;

  uint8_t* t = cr.trunk;
  // The first line shapes its trunk group. For an S0 line this block runs for both channels: on
  // the second pass on_port is set, and the trunk takes back the values the first pass wrote to
  // the port. That works only because each pass ends by writing the port.
  if (!cr.trunk_had_lines) {
    t[DBX__A07001_LEITUNGS_TYP_OFFSET] = cr.base;
    t[DBX__A07001_DURCHWAHL_OFFSET] = (cr.type == VS_XLTGTYP_ASH || cr.type == VS_XLTGTYP_S0MSN) ? 2 : 1;
    // Layers 1, 2 and 3 are handled as three adjacent bytes, so the memset calls below set all of
    // them at once.
    uint8_t* layers = t + DBX__A07001_LAYER1_OFFSET;
    // The port is already in use, so the group adopts the port's settings. The end of this
    // function copies the trunk group back to the port, and defaults would there replace the
    // settings the existing lines work with.
    if (on_port) {
      std::memcpy(t + DBX__A07001_EURO_RNR_OFFSET, p + DBX__A01301_EURO_RNR_OFFSET, DBX__A01301_EURO_RNR_LENGTH);
      std::memcpy(t + DBX__A07001_SW_SCHALTER_OFFSET, p + DBX__A01301_SW_SCHALTER_OFFSET,
                  DBX__A01301_SW_SCHALTER_LENGTH);
      t[DBX__A07001_PROT_ZUSATZ_OFFSET] = p[DBX__A01301_PROT_ZUSATZ_OFFSET];
      t[DBX__A07001_PROT_STANDARD_OFFSET] = p[DBX__A01301_PROT_STD_OFFSET];
      t[DBX__A07001_LAYER_12_OFFSET] = p[DBX__A01301_LAYER_12_OFFSET];
      t[DBX__A07001_TEI_OFFSET] = p[DBX__A01301_TERM_END_ID_OFFSET];
      t[DBX__A07001_KONF_PTP_PTMP_OFFSET] = p[DBX__A01301_KONF_PTP_PTMP_OFFSET];
      switch (cr.type) {
        case VS_XLTGTYP_S0FV: case VS_XLTGTYP_S2MFV: case VS_XLTGTYP_SV: {
          layers[2] = p[DBX__A01301_LAYER_3_OFFSET];
          uint8_t s2m = p[DBX__A01301_L1_S2M_TYPE_OFFSET];
          // Reverses l1_type_of: port value 1 becomes trunk value 2, and 2 becomes 1.
          layers[0] = s2m == 1 ? 2 : s2m == 2 ? 1 : 0;
          uint8_t rel = l2[DBX__A02101_RELATION_OFFSET];
          if (rel == 1 || rel == 2) layers[1] = rel;
          break;
        }
        case VS_XLTGTYP_S0MSN: {
          t[DBX__A07001_BER_CF_PR_OFFSET] = 0;
          uint8_t tei = p[DBX__A01301_TERM_END_ID_OFFSET];
          // A TEI outside 1 to 63 is replaced by 1, for example 0 or 64.
          t[DBX__A07001_TEI_OFFSET] = (tei >= 1 && tei <= 63) ? tei : 1;
          std::memset(layers, 0, 3);
          break;
        }
        case VS_XLTGTYP_S0FV_S: std::memset(layers, 2, 3); break;
        case VS_XLTGTYP_S0FV_M: std::memset(layers, 1, 3); break;
        default: std::memset(layers, 0, 3); break;
      }
    } else {
      std::memset(t + DBX__A07001_SW_SCHALTER_OFFSET, 0, DBX__A01301_SW_SCHALTER_LENGTH);
      t[DBX__A07001_PROT_ZUSATZ_OFFSET] = 0;
      if (cr.type == VS_XLTGTYP_S0MSN) {
        t[DBX__A07001_BER_CF_PR_OFFSET] = 0;
        t[DBX__A07001_TEI_OFFSET] = 1;
        // With LAYER_12 at 2, l2_from_trunk switches the three activation flags off for MSN lines.
        t[DBX__A07001_LAYER_12_OFFSET] = 2;
        t[DBX__A07001_KONF_PTP_PTMP_OFFSET] = 2;
      } else {
        t[DBX__A07001_LAYER_12_OFFSET] = kfgr::trunk::defaults::kLayer12;
        t[DBX__A07001_TEI_OFFSET] = kfgr::trunk::defaults::kTei;
        t[DBX__A07001_KONF_PTP_PTMP_OFFSET] = kfgr::trunk::defaults::kKonfig;
      }
      // The switch uses the base type, so the _S and _M variants arrive in the S0FV case and are
      // told apart there by cr.type.
      switch (cr.base) {
        case VS_XLTGTYP_S0FV: case VS_XLTGTYP_S2MFV: {
          t[DBX__A07001_PROT_STANDARD_OFFSET] = kfgr::trunk::defaults::kTieProtocol;
          uint8_t v;
          // The module decides the side of a tie line: 2 on S0 exchange and S2M modules, 1 on
          // subscriber modules. A mixed module can be either, so the requested variant decides;
          // this matches the values set for a port already in use.
          if (cr.module_type == 12 || is_s2m_module(cr.module_type)) v = 2;
          else if (is_mixed_s0(cr.module_type)) v = cr.type == VS_XLTGTYP_S0FV_S ? 2 : 1;
          else if (is_subscriber_s0(cr.module_type)) v = 1;
          else return 2;
          std::memset(layers, v, 3);
          break;
        }
        case VS_XLTGTYP_SV: t[DBX__A07001_PROT_STANDARD_OFFSET] = kfgr::trunk::defaults::kTieProtocol; break;
        case VS_XLTGTYP_S0AS: case VS_XLTGTYP_S2MAS: case VS_XLTGTYP_S0MSN:
          t[DBX__A07001_PROT_STANDARD_OFFSET] = kfgr::trunk::defaults::kProtocol;
          std::memset(layers, 0, 3);
          break;
        default:
          t[DBX__A07001_PROT_STANDARD_OFFSET] = 0;
          std::memset(layers, 0, 3);
          break;
      }
    }
    // The trunk is stored before the channel is built, because the line, port and layer-2 records
    // below take their values from it.
    if (write_trunk(t) != DBV_OK) return 2;
  }

  Line l = {};
  uint32_t id = kfgr_freie_nummer_take(KFGR_IDKIND_SHORT);
  uint16_t kanal = id ? ltg_kanal_find_free() : 0;
  if (!id || !kanal) return 2;
  put_u32(l, DBX__A02401_ID_OFFSET, id);
  put_u16(l, DBX__A02401_LTG_KANAL_OFFSET, kanal);
  // This field has 16 bits and takes the low half of the id.
  put_u16(l, DBX__A02401_BELEGT_REF_OFFSET, static_cast<uint16_t>(id));
  std::memcpy(l + DBX__A02401_ANSCHLUSS_RNR_OFFSET, t + DBX__A07001_ANSCHLUSS_RNR_OFFSET,
              DBX__A02401_ANSCHLUSS_RNR_LENGTH);
  std::memcpy(l + DBX__A02401_LAYER1_OFFSET, t + DBX__A07001_LAYER1_OFFSET, 3);
  l[DBX__A02401_PEGEL_VARIANTE_OFFSET] = t[DBX__A07001_PEGELVARIANTE_OFFSET];
  l[DBX__A02401_LTG_KANAL_TYP_OFFSET] = cr.base;
  l[DBX__A02401_BER_SUMME_AMT_OFFSET] = factory::kBerSummeAmt;
  // A new channel starts with its service request set, the value xltg_set writes for a locked
  // line. bndl_connect clears it once the channel belongs to a trunk group.
  l[DBX__A02401_SERVICE_ANFO_OFFSET] = 1;
  if (analogue) {
    l[DBX__A02401_AL_ERDEN_OFFSET] = t[DBX__A07001_AL_ERDEN_OFFSET];
    l[DBX__A02401_ANALOG_WAHLVERF_OFFSET] = factory::kAnalogWahlverf;
    l[DBX__A02401_ERKENNE_HOERTON_OFFSET] = factory::kErkenneHoerton;
  }
  // An S2M line is one channel chosen by the caller, and its loop runs only once. S0 lines run
  // with c = 1 and 2, analogue lines with c = 1.
  uint8_t bch = static_cast<uint8_t>(cr.cap.kind == Kind::s2m ? cr.knr : c);
  uint8_t reac[4] = {cr.frame, cr.slot, cr.port, bch};
  std::memcpy(l + DBX__A02401_RAHMENNR_OFFSET, reac, 4);
  if (dbv024__01_crt_extltg_bkanal(l, client()) != DBV_OK) return 2;
  if (!cr.first_id) cr.first_id = id;
  if (!analogue) {
    uint8_t d[DBX__R02501_DKANAL_VERB_SIZE] = {};
    std::memcpy(d + DBX__A02501_RAHMENNR_OFFSET, reac, 4);
    if (dbv025__01_crt_dkanal_verb(d, client()) != DBV_OK) return 2;
  }
  // Counted per B channel, so an S0 line adds two. channel_remove takes the count back in the same
  // steps.
  if (!kfgr_stab_port_count_inc(cr.frame, cr.slot, 1)) return 1;

  if (!analogue) {
    l2_from_trunk(l2, t);
    // The records store only the base type, so the difference between the slave and master
    // variants of a mixed module is kept in the interface setting. Other types leave that setting
    // as it was read.
    if (cr.type == VS_XLTGTYP_S0FV_S) l2[DBX__A02101_INTERFACE_OFFSET] = factory::kInterfaceSlave;
    if (cr.type == VS_XLTGTYP_S0FV_M) l2[DBX__A02101_INTERFACE_OFFSET] = factory::kInterfaceMaster;
    if (write_l2(l2) != DBV_OK) return 2;
  }
  port_from_trunk(p, t);
  // These two follow the trunk group only at creation, which is why they are not part of
  // port_from_trunk.
  p[DBX__A01301_TERM_END_ID_OFFSET] = t[DBX__A07001_TEI_OFFSET];
  p[DBX__A01301_KONF_PTP_PTMP_OFFSET] = t[DBX__A07001_KONF_PTP_PTMP_OFFSET];
  p[DBX__A01301_SERVICE_ANFO_OFFSET] = 0;
  p[DBX__A01301_SPERR_ANFO_GRUND_OFFSET] = 0;
  p[DBX__A01301_L1_S2M_TYPE_OFFSET] = l1_type_of(t[DBX__A07001_LAYER1_OFFSET]);
  uint8_t pt = port_type_for(cr.type, cr.cap.kind);
  if (pt != 0xFF) p[DBX__A01301_TYP_OFFSET] = pt;
  if (cr.type == VS_XLTGTYP_S2MAS || cr.type == VS_XLTGTYP_S2MFV) p[DBX__A01301_L1_CRC4_CHECK_OFFSET] = cr.crc;
  return write_port(p) == DBV_OK ? 0 : 2;
}

// Links a B channel to a trunk group and clears its request mark.
bool bndl_connect(const uint8_t reac[4], uint8_t trunk_nr) {
  if (dbv024__01_conn_ltg_to_bndl(reac, &trunk_nr, client()) != DBV_OK) return false;
  // The record is read to learn the channel's id, which the service request needs; the channel
  // must therefore exist before this is called.
  Line l;
  if (read_line(reac, l) != DBV_OK) return false;
  return kfgr_serv_anfo_set({0, 3, get_u32(l, DBX__A02401_ID_OFFSET)}) == 1;
}

// Deletes one B channel with its D channel and gives the id back; the port count follows the D
// channel (analogue lines have none). 0 or the status.
uint32_t channel_remove(const uint8_t* l) {
  uint8_t reac[4];
  std::memcpy(reac, reac_of(l), 4);
  if (dbv024__01_del_extltg_bkanal(reac, client()) != DBV_OK) return kViewFailed;
  kfgr_freie_nummer_put(KFGR_IDKIND_SHORT, get_u32(l, DBX__A02401_ID_OFFSET));
  bool counted = l[DBX__A02401_LTG_KANAL_TYP_OFFSET] == VS_XLTGTYP_ASH;
  if (!counted) {
    // No D channel is no failure; a D channel that could not be deleted is.
    const uint32_t res = dbv025__01_del_dkanal_verb(reac, client());
    if (res != DBV_OK && res != DBV_NOT_FOUND) return kViewFailed;
    counted = res == DBV_OK;
  }
  if (counted && !kfgr_stab_port_count_dec(reac[0], reac[1], 1)) return kViewFailed;
  return 0;
}

// Removes a line given its first B-channel record. 0 or the status.
uint32_t xltg_remove(const uint8_t* first) {
  uint8_t reac[4];
  std::memcpy(reac, reac_of(first), 4);
  Trunk t;
  bool linked = false;
  // The link has to be read before the channel is deleted, since the channel's key is what leads
  // to the trunk group.
  uint32_t res = line_trunk(reac, t, &linked);
  if (res != DBV_OK) return kViewFailed;
  if (linked) {
    // LETZTE_LTG is set to 0 whenever a line leaves its trunk group, here and in xltg_set.
    put_u16(t, DBX__A07001_LETZTE_LTG_OFFSET, 0);
    if (write_trunk(t) != DBV_OK) return kViewFailed;
  }
  if (uint32_t st = channel_remove(first)) return st;

  // The port and module decide what the port becomes and whether the line's second channel
  // goes too; both must be readable (a line always sits on an existing port of a module).
  uint8_t type = first[DBX__A02401_LTG_KANAL_TYP_OFFSET];
  if (type == VS_XLTGTYP_ASH || (type != VS_XLTGTYP_S0AS && type != VS_XLTGTYP_S0MSN && type != VS_XLTGTYP_S0FV &&
                                 type != VS_XLTGTYP_S2MAS && type != VS_XLTGTYP_S2MFV && type != VS_XLTGTYP_SV))
    return 0;
  Module m;
  Port p;
  if (read_module(reac[0], reac[1], m) != DBV_OK || read_port(reac, p) != DBV_OK) return kViewFailed;
  uint8_t mt = m_type(m);
  // Gives a meaningful answer only after the channel has been removed, because it counts what is
  // left. The return value reports whether the read worked; the answer itself is in *empty.
  auto port_left_empty = [&](bool* empty) {
    std::vector<uint8_t> list;
    uint32_t n = 0;
    if (port_lines(reac, list, &n) != DBV_OK) return false;
    *empty = n == 0;
    return true;
  };
  // Cases that return are complete with one channel; those that break go on to remove the second
  // channel of an S0 line.
  switch (type) {
    case VS_XLTGTYP_S0AS: case VS_XLTGTYP_S0MSN:
    case VS_XLTGTYP_S0FV:
      if (is_mixed_s0(mt)) {
        // Type 0 makes a mixed port undecided again, so the candidate list offers both the slave
        // and the master variant for its next line.
        p[DBX__A01301_SERVICE_ANFO_OFFSET] = 1;
        p[DBX__A01301_TYP_OFFSET] = 0;
      } else if (type == VS_XLTGTYP_S0FV) {
        p[DBX__A01301_TYP_OFFSET] = is_subscriber_s0(mt) ? 4 : 3;
      } else {
        // Exchange and MSN lines leave the port type of a pure S0 module as it is.
        break;
      }
      if (write_port(p) != DBV_OK) return kViewFailed;
      break;
    case VS_XLTGTYP_S2MAS: {
      bool empty = false;
      if (!port_left_empty(&empty)) return kViewFailed;
      uint8_t one = 1;
      // An S2M exchange port keeps its type 6 and is only locked, once its last line has gone.
      if (empty && dbv013__20_set_sperr_anfo(reac, &one, client()) != DBV_OK) return kViewFailed;
      return 0;
    }
    case VS_XLTGTYP_S2MFV: case VS_XLTGTYP_SV:
      if (type == VS_XLTGTYP_S2MFV || is_s2m_module(mt)) {
        bool empty = false;
        if (!port_left_empty(&empty)) return kViewFailed;
        if (empty) {
          // The last tie line turns the port back to type 6, which brings its channels back into
          // the system-wide free-channel search, where type 9 is left out.
          p[DBX__A01301_TYP_OFFSET] = 6;
          p[DBX__A01301_SERVICE_ANFO_OFFSET] = 1;
          if (write_port(p) != DBV_OK) return kViewFailed;
        }
        return 0;
      }
      if (mt == 12) p[DBX__A01301_TYP_OFFSET] = 3;
      if (write_port(p) != DBV_OK) return kViewFailed;
      break;
    default: return 0;
  }
  // The second channel of an S0 line.
  uint8_t other[4] = {reac[0], reac[1], reac[2], static_cast<uint8_t>(reac[3] == 1 ? 2 : 1)};
  // The other channel is 2 for 1 and 1 for 2, so a line can be removed through the record of
  // either channel. A missing second record is accepted.
  Line l2;
  res = read_line(other, l2);
  if (res == DBV_NOT_FOUND) return 0;
  if (res != DBV_OK) return kViewFailed;
  return channel_remove(l2);
}

// Fills an interface record from a B-channel record. 0 or the status.
uint32_t info_of(const uint8_t* l, vs_xltginfo_t& v) {
  v = vs_xltginfo_t{};
  const uint8_t* reac = reac_of(l);
  v.xltgid = make_id(get_u32(l, DBX__A02401_ID_OFFSET));
  v.xltgtyp = static_cast<vs_xltgtyp_t>(l[DBX__A02401_LTG_KANAL_TYP_OFFSET]);
  v.rea = {reac[0], reac[1], reac[2]};
  v.annr = reac[2];
  v.knr = reac[3];
  v.status.btzus = static_cast<vs_btzus_t>(
      kfgr_btzus_map(l[DBX__A02401_SERVICE_ANFO_OFFSET], l[DBX__A02401_BT_ZUSTAND_OFFSET]));
  v.status.vtzus = static_cast<vs_vtzus_t>(l[DBX__A02401_VT_BEL_ZUSTAND_OFFSET]);
  Trunk t;
  bool linked = false;
  uint32_t res = line_trunk(reac, t, &linked);
  // A line without a trunk group is reported as missing here, while the search over all lines
  // lists it with an empty trunk id.
  if (res == DBV_NOT_FOUND || (res == DBV_OK && !linked)) return kMissing;
  if (res != DBV_OK) return kViewFailed;
  v.bndlid = make_id(t_id(t));
  Module m;
  res = read_module(reac[0], reac[1], m);
  if (res == DBV_NOT_FOUND) return kMissing;
  if (res != DBV_OK) return kViewFailed;
  v.bgid = make_id(m_id(m));
  return 0;
}

template <class T>
kfgr_result_t<T> lines_failed(uint32_t code) {
  kfgr_result_t<T> r;
  kfgr_status_set_error(r, code);
  return r;
}

}  // namespace

// Everything that can be refused is checked before the transaction opens. Inside it, the channels
// are created first and then linked to the trunk group; a failure returns without a commit.
kfgr_result_t<vs_xltginfo_t> kfgr__vs_xltg_create(vs_xltginfo_t in) {
  using R = vs_xltginfo_t;
  Module m;
  LinesCreation cr{};
  uint32_t res = read_module_by_id(id_of(in.bgid), m);
  if (res == DBV_OK) res = read_trunk_by_id(id_of(in.bndlid), cr.trunk);
  if (res == DBV_NOT_FOUND) return lines_failed<R>(kNoSuperior);
  if (res != DBV_OK) return lines_failed<R>(kViewFailed);
  cr.module_type = m_type(m);
  cr.cap = capacity(cr.module_type);
  cr.frame = m[DBX__A01201_RAHMENNR_OFFSET];
  cr.slot = m[DBX__A01201_EINBAUPLATZ_OFFSET];
  cr.type = in.xltgtyp;
  // On a mixed module a plain tie line has no side, so it is treated as the master variant from
  // here on.
  if (is_mixed_s0(cr.module_type) && cr.type == VS_XLTGTYP_S0FV) cr.type = VS_XLTGTYP_S0FV_M;
  cr.base = base_type(cr.type);
  // The trunk group must already have the line's base type; a first line does not change the type
  // of its group.
  if (t_type(cr.trunk) != cr.base) return lines_failed<R>(kMismatch);
  // A port the module does not have is refused as such before its candidate types are asked.
  if (in.annr < 1 || in.annr > cr.cap.ports) return lines_failed<R>(kBadInput);
  cr.port = static_cast<uint8_t>(in.annr);

  vs_xltgtyplist_get_cand_arg_t ask{};
  ask.mask = 1;
  ask.bgid = in.bgid;
  ask.annr = in.annr;
  auto cand = kfgr__vs_xltgtyplist_get_cand(ask);
  bool accepted = false;
  if (cand.ok) {
    const vs_xltgtyp_t* list = cand.value.vs_xltgtyplist_t_val;
    u_int n = cand.value.vs_xltgtyplist_t_len;
    for (u_int i = 0; i < n; ++i) accepted = accepted || static_cast<uint32_t>(list[i]) == cr.type;
    // The candidate list does not count VS_XLTGTYP_SV, so it is looked for in the place just
    // behind the last counted entry.
    if (!accepted && cr.type == VS_XLTGTYP_SV && n < 13 && list[n] == VS_XLTGTYP_SV) accepted = true;
  }
  if (!accepted) return lines_failed<R>(kMismatch);

  uint8_t nr = t_nr(cr.trunk);
  std::vector<uint8_t> first;
  uint32_t count = 0;
  if (member_list(dbv070__06_get_bndl_ass_ltg, &nr, 5, 1, first, &count) != DBV_OK) return lines_failed<R>(kBadInput);
  uint8_t k = 0, relation = 0;
  // A new group starts with the CRC4 check on. If the group has lines, the setting of its first
  // line's port is taken over, and an unreadable port counts as off.
  cr.crc = 1;
  cr.trunk_had_lines = count != 0;
  if (count) {
    if (!first_bg_info(nr, &k, &relation)) return lines_failed<R>(kViewFailed);
    Port fp;
    // The entries have five bytes here, and the line key starts at the second.
    const uint8_t* key = member_at(first, 5, 0) + 1;
    cr.crc = read_port(key, fp) == DBV_OK && fp[DBX__A01301_L1_CRC4_CHECK_OFFSET] != 0 ? 1 : 0;
  }
  if (!module_fits(cr.module_type, k, cr.type)) return lines_failed<R>(kMismatch);

  cr.knr = in.knr;
  // Only these types let the caller choose the channel, from 1 up to the module's limit. For the
  // others the requested number is ignored.
  switch (cr.type) {
    case VS_XLTGTYP_S2MAS: case VS_XLTGTYP_S2MFV: case VS_XLTGTYP_SV:
      if (cr.knr == 0 || cr.knr > cr.cap.channel_limit) return lines_failed<R>(kBadInput);
      break;
    default: cr.knr = 1; break;
  }
  Line existing;
  uint8_t at[4] = {cr.frame, cr.slot, cr.port, static_cast<uint8_t>(cr.knr)};
  res = read_line(at, existing);
  if (res != DBV_OK && res != DBV_NOT_FOUND) return lines_failed<R>(kViewFailed);
  if (res == DBV_OK && cr.type == VS_XLTGTYP_S2MAS) return lines_failed<R>(kExists);

  kfgr_transaction tx;
  if (!tx_usable(tx)) return lines_failed<R>(kfgr_dbv_error_map(tx.begin_result()));
  for (uint32_t c = 1; c <= cr.cap.channels; ++c) {
    uint32_t st = bkanal_create(cr, c);
    if (st == 1) return lines_failed<R>(kNoPorts);
    if (st) return lines_failed<R>(kViewFailed);
  }
  uint8_t reac[4] = {cr.frame, cr.slot, cr.port, static_cast<uint8_t>(cr.cap.kind == Kind::s2m ? cr.knr : 1)};
  if (!bndl_connect(reac, nr)) return lines_failed<R>(kViewFailed);
  // An S0 line has to be linked through both of its channels.
  if (cr.cap.kind == Kind::s0) {
    reac[3] = 2;
    if (!bndl_connect(reac, nr)) return lines_failed<R>(kViewFailed);
  }
  if (tx.commit() != DBV_OK) return lines_failed<R>(kViewFailed);

  kfgr_result_t<R> r;
  g_lines_created = R{};
  g_lines_created.xltgid = make_id(cr.first_id);
  g_lines_created.bgid = in.bgid;
  g_lines_created.annr = in.annr;
  g_lines_created.knr = cr.knr;
  // The answer carries the base type, so a request for the _S or _M variant comes back as
  // VS_XLTGTYP_S0FV.
  g_lines_created.xltgtyp = static_cast<vs_xltgtyp_t>(cr.base);
  g_lines_created.bndlid = in.bndlid;
  g_lines_created.rea = {cr.frame, cr.slot, cr.port};
  g_lines_created.status = {VS_BTZUS_FREIGABE, static_cast<vs_vtzus_t>(0)};
  r.value = g_lines_created;
  return r;
}

kfgr_result_t<vs_bool_t> kfgr__vs_xltg_delete(vs_id_t id) {
  kfgr_result_t<vs_bool_t> r;
  r.value = vs_bool_true;
  Line l;
  uint32_t res = read_line_by_id(id_of(id), l);
  // Deleting a line that does not exist counts as success, so a repeated delete does no harm.
  if (res == DBV_NOT_FOUND) return r;
  if (res != DBV_OK) return lines_failed<vs_bool_t>(kViewFailed);
  kfgr_transaction tx;
  if (!tx_usable(tx)) return lines_failed<vs_bool_t>(kfgr_dbv_error_map(tx.begin_result()));
  if (uint32_t st = xltg_remove(l)) return lines_failed<vs_bool_t>(st);
  if (tx.commit() != DBV_OK) return lines_failed<vs_bool_t>(kViewFailed);
  return r;
}

namespace {

// Module compatibility of a trunk group's first line with a requested module type (a group
// without lines always fits; an unreadable module never does).
bool first_line_fits(uint8_t trunk_nr, uint32_t type, uint32_t requested) {
  uint8_t m = 0, rel = 0;
  std::vector<uint8_t> list;
  uint32_t n = 0;
  if (member_list(dbv070__08_get_bndl_ass_ltg1, &trunk_nr, 4, 1, list, &n) != DBV_OK) return false;
  if (n == 0) return true;
  // 38 matches none of the module tests below, so a group whose first module cannot be read fits
  // nothing.
  if (!first_bg_info(trunk_nr, &m, &rel)) m = 38;
  // A mixed module can work on either side. Relation 2 makes it behave like the S0 exchange module
  // 12, and relation 1 like a subscriber module.
  auto like12 = [&] { return m == 12 || (is_mixed_s0(m) && rel == 2); };
  auto like_subscriber = [&] { return is_subscriber_s0(m) || (is_mixed_s0(m) && rel == 1); };
  if (is_analogue_module(requested)) return is_analogue_module(m);
  if (requested == 12) return like12();
  if (is_s2m_module(requested)) return is_s2m_module(m);
  if (is_mixed_s0(requested)) {
    if (type == 2 || type == 9 || type == 11) return like12();
    if (type == 12) return like_subscriber();
    return false;
  }
  if (is_subscriber_s0(requested)) return like_subscriber();
  return false;
}

}  // namespace

kfgr_result_t<vs_xltginfo_t> kfgr__vs_xltginfo_default(vs_id_t bgid, unsigned int annr, vs_xltgtyp_t type) {
  using R = vs_xltginfo_t;
  Module m;
  if (read_module_by_id(id_of(bgid), m) != DBV_OK) return lines_failed<R>(kNoSuperior);
  uint8_t fr = m[DBX__A01201_RAHMENNR_OFFSET], slot = m[DBX__A01201_EINBAUPLATZ_OFFSET];
  uint32_t knr = 1, bndlid = 0;
  if (type == VS_XLTGTYP_S2MAS || type == VS_XLTGTYP_S2MFV) {
    knr = 0;
    // Looks for the lowest free channel and remembers the trunk group of the occupied ones passed
    // on the way. If channels 1 to 3 are taken and channel 3 belongs to the group with id 7, the
    // proposal is channel 4 in group 7.
    for (uint32_t c = 1; c <= 30 && !knr; ++c) {
      uint8_t reac[4] = {fr, slot, static_cast<uint8_t>(annr), static_cast<uint8_t>(c)};
      Line l;
      uint32_t res = read_line(reac, l);
      if (res == DBV_NOT_FOUND) {
        knr = c;
        break;
      }
      if (res != DBV_OK) return lines_failed<R>(kViewFailed);
      Trunk t;
      bool linked = false;
      if (line_trunk(reac, t, &linked) == DBV_OK && linked) bndlid = t_id(t);
    }
    if (!knr) return lines_failed<R>(kNoSuperior);
  } else if (type == VS_XLTGTYP_SV || type == VS_XLTGTYP_QSIGIP || type == VS_XLTGTYP_H323 ||
             type == VS_XLTGTYP_H323_T || type < 1 || type > 12) {
    knr = 0;
  }
  // Without a neighbouring line to follow, the first trunk group with the right type and a fitting
  // first module is proposed. If none fits or the groups cannot be read, the id stays 0 and the
  // call still succeeds.
  if (!bndlid) {
    std::vector<uint8_t> all;
    uint32_t count = 0;
    uint32_t want = type == VS_XLTGTYP_S0FV_S || type == VS_XLTGTYP_S0FV_M ? 3 : static_cast<uint32_t>(type);
    if (all_trunks(all, &count) == DBV_OK) {
      for (uint32_t i = 0; i < count && !bndlid; ++i) {
        const uint8_t* t = all.data() + i * kTrunkSize;
        if (t_type(t) == want && first_line_fits(t_nr(t), static_cast<uint32_t>(type), m_type(m))) bndlid = t_id(t);
      }
    }
  }
  kfgr_result_t<R> r;
  g_lines_default = R{};
  g_lines_default.bgid = bgid;
  g_lines_default.annr = annr;
  g_lines_default.knr = knr;
  g_lines_default.xltgtyp = type;
  g_lines_default.bndlid = make_id(bndlid);
  g_lines_default.rea = {fr, slot, annr};
  g_lines_default.status = {VS_BTZUS_NONE, static_cast<vs_vtzus_t>(0)};
  r.value = g_lines_default;
  return r;
}

kfgr_result_t<vs_xltginfo_t> kfgr__vs_xltginfo_get(vs_id_t id) {
  using R = vs_xltginfo_t;
  Line l;
  uint32_t res = read_line_by_id(id_of(id), l);
  if (res == DBV_NOT_FOUND) return lines_failed<R>(kMissing);
  if (res != DBV_OK) return lines_failed<R>(kViewFailed);
  if (uint32_t st = info_of(l, g_lines_info)) return lines_failed<R>(st);
  kfgr_result_t<R> r;
  r.value = g_lines_info;
  return r;
}

namespace {

// Moves a line to another trunk group and locks or releases it. 0 or the status.
uint32_t xltg_set(const vs_xltginfo_t& in) {
  Trunk t;
  Line l;
  uint32_t res = read_trunk_by_id(id_of(in.bndlid), t);
  if (res == DBV_OK) res = read_line_by_id(id_of(in.xltgid), l);
  if (res == DBV_NOT_FOUND) return kMissing;
  if (res != DBV_OK) return kViewFailed;
  uint8_t type = t_type(t);
  // The requested type is compared with the one stored in the target group, which is always a base
  // type when base_type has set it, so the _S and _M variants do not match there.
  if (type != static_cast<uint32_t>(in.xltgtyp)) return kBadInput;
  uint8_t nr = t_nr(t);
  std::vector<uint8_t> first;
  uint32_t count = 0;
  if (member_list(dbv070__06_get_bndl_ass_ltg, &nr, 5, 1, first, &count) != DBV_OK) return kBadInput;
  uint8_t k = 0, rel = 0;
  if (count && !first_bg_info(nr, &k, &rel)) return kViewFailed;
  uint8_t reac[4];
  std::memcpy(reac, reac_of(l), 4);
  Module m;
  if (read_module(reac[0], reac[1], m) != DBV_OK) return kBadInput;
  uint8_t mt = m_type(m);
  // The same idea as module_fits, but the stored type no longer tells slave from master. The
  // relation of the group's first line stands in for it: on a mixed module, 1 counts as the
  // subscriber side. An empty group leaves k and rel at 0 and passes.
  bool allowed;
  if (is_trunk_module(mt)) allowed = !is_subscriber_s0(k) && !(is_mixed_s0(k) && rel == 1);
  else if (is_subscriber_s0(mt)) allowed = k == 0 || is_subscriber_s0(k) || (is_mixed_s0(k) && rel == 1);
  else if (is_mixed_s0(mt)) allowed = (rel == 2 && is_subscriber_s0(k)) ? false
                                      : (k == 0 || is_subscriber_s0(k) || is_mixed_s0(k));
  else return kMismatch;
  if (!allowed) return kMismatch;

  bool analogue = l[DBX__A02401_LTG_KANAL_TYP_OFFSET] == VS_XLTGTYP_ASH;
  Port p;
  L2 l2;
  if (read_port(reac, p) != DBV_OK || (!analogue && read_l2(reac, l2) != DBV_OK)) return kViewFailed;
  port_from_trunk(p, t);
  switch (type) {
    case VS_XLTGTYP_S0AS: case VS_XLTGTYP_S0MSN: p[DBX__A01301_L1_S2M_TYPE_OFFSET] = 0; break;
    case VS_XLTGTYP_S0FV: case VS_XLTGTYP_S2MFV: {
      uint8_t layer1 = t[DBX__A07001_LAYER1_OFFSET];
      // Any other layer-1 value in the trunk group leaves the port's setting as it is.
      if (layer1 == 1 || layer1 == 2) p[DBX__A01301_L1_S2M_TYPE_OFFSET] = l1_type_of(layer1);
      break;
    }
    case VS_XLTGTYP_S2MAS: p[DBX__A01301_L1_S2M_TYPE_OFFSET] = factory::kS2mType; break;
    default: break;
  }
  if (write_port(p) != DBV_OK) return kViewFailed;
  if (!analogue) {
    l2_from_trunk(l2, t);
    if (write_l2(l2) != DBV_OK) return kViewFailed;
  }

  // An S0 line moves with both channels, whichever of the two ids was given; every other line is
  // the single channel of its record.
  bool s0 = type == VS_XLTGTYP_S0AS || type == VS_XLTGTYP_S0FV || type == VS_XLTGTYP_S0MSN;
  std::vector<uint8_t> channels;
  if (s0) {
    for (uint8_t c = 1; c <= 2; ++c) channels.push_back(c);
  } else {
    channels.push_back(reac[3]);
  }
  bool s2m = is_s2m_module(mt);
  for (uint8_t c : channels) {
    uint8_t key[4] = {reac[0], reac[1], reac[2], c};
    Line ch;
    res = read_line(key, ch);
    if (res == DBV_NOT_FOUND) return kMissing;
    if (res != DBV_OK) return kViewFailed;
    if (s0) {
      std::memcpy(ch + DBX__A02401_ANSCHLUSS_RNR_OFFSET, t + DBX__A07001_ANSCHLUSS_RNR_OFFSET,
                  DBX__A02401_ANSCHLUSS_RNR_LENGTH);
      std::memcpy(ch + DBX__A02401_LAYER1_OFFSET, t + DBX__A07001_LAYER1_OFFSET, 3);
      ch[DBX__A02401_PEGEL_VARIANTE_OFFSET] = t[DBX__A07001_PEGELVARIANTE_OFFSET];
    }
    // Any other status leaves the channel's lock unchanged, so a line can be moved without locking
    // or releasing it.
    if (in.status.btzus == VS_BTZUS_GESPERRT) ch[DBX__A02401_SERVICE_ANFO_OFFSET] = 1;
    if (in.status.btzus == VS_BTZUS_NICHT_GESPERRT) ch[DBX__A02401_SERVICE_ANFO_OFFSET] = 0;
    if (dbv024__01_set_extltg_bkanal(key, ch, client()) != DBV_OK) return kViewFailed;
  }
  // On S2M the port lock follows its channels. This must come after the loop above, because the
  // scan reads the new state of the channel just written.
  if (!s0 && s2m && (in.status.btzus == VS_BTZUS_GESPERRT || in.status.btzus == VS_BTZUS_NICHT_GESPERRT)) {
    uint8_t lock = 0;
    if (in.status.btzus == VS_BTZUS_GESPERRT) {
      // The port is locked unless one of its lines is still released.
      std::vector<uint8_t> list;
      uint32_t n = 0;
      bool skip = port_lines(reac, list, &n) != DBV_OK;
      for (uint32_t i = 0; i < n && !skip; ++i) {
        Line other;
        if (read_line(member_at(list, 4, i), other) == DBV_OK && other[DBX__A02401_SERVICE_ANFO_OFFSET] == 0)
          skip = true;
      }
      // 0xFF leaves the port alone. With channels 1 and 2 released, locking 1 keeps the port open
      // because 2 is still in use; locking 2 afterwards locks the port as well. Releasing any one
      // channel releases the port.
      if (skip) lock = 0xFF;
      else lock = 1;
    }
    if (lock != 0xFF && dbv013__20_set_sperr_anfo(reac, &lock, client()) != DBV_OK) return kViewFailed;
  }

  // Types without a rule for changing groups end here; the caller then returns without committing
  // the changes made above.
  if (!(type == VS_XLTGTYP_ASH || type == VS_XLTGTYP_S2MAS || type == VS_XLTGTYP_S2MFV || s0)) return kMissing;
  for (uint8_t c : channels) {
    uint8_t key[4] = {reac[0], reac[1], reac[2], c};
    Trunk old;
    bool linked = false;
    res = line_trunk(key, old, &linked);
    if (res == DBV_NOT_FOUND) return kMissing;
    if (res != DBV_OK) return kViewFailed;
    // A linked channel must leave its old group before it joins the new one; an unlinked channel
    // is simply connected.
    if (linked) {
      put_u16(old, DBX__A07001_LETZTE_LTG_OFFSET, 0);
      if (write_trunk(old) != DBV_OK) return kViewFailed;
      res = dbv024__01_disc_ltg_from_bndl(key, client());
      if (res == DBV_NOT_FOUND) return kMissing;
      if (res != DBV_OK) return kViewFailed;
    }
    res = dbv024__01_conn_ltg_to_bndl(key, &nr, client());
    if (res == DBV_NOT_FOUND) return kMissing;
    if (res != DBV_OK) return kViewFailed;
  }
  return 0;
}

}  // namespace

kfgr_result_t<vs_xltginfo_t> kfgr__vs_xltginfo_set(vs_xltginfo_t in) {
  using R = vs_xltginfo_t;
  kfgr_transaction tx;
  if (!tx_usable(tx)) return lines_failed<R>(kfgr_dbv_error_map(tx.begin_result()));
  if (uint32_t st = xltg_set(in)) return lines_failed<R>(st);
  if (tx.commit() != DBV_OK) return lines_failed<R>(kViewFailed);
  // The line is read again after the commit, so the caller gets what is stored and not a copy of
  // its own request.
  auto got = kfgr__vs_xltginfo_get(in.xltgid);
  if (!got.ok) return got;
  g_lines_set = got.value;
  kfgr_result_t<R> r;
  r.value = g_lines_set;
  return r;
}

kfgr_result_t<vs_xltginfolist_t> kfgr__vs_xltginfolist_get(vs_id_t bgid, unsigned int annr) {
  using R = vs_xltginfolist_t;
  Module m;
  uint32_t res = read_module_by_id(id_of(bgid), m);
  if (res == DBV_NOT_FOUND) return lines_failed<R>(kNoSuperior);
  if (res != DBV_OK) return lines_failed<R>(kViewFailed);
  vs_xltgtyplist_get_cand_arg_t ask{};
  ask.mask = 2;
  ask.bgtyp = static_cast<vs_bgtyp_t>(m_type(m));
  auto cand = kfgr__vs_xltgtyplist_get_cand(ask);
  // An empty candidate list means that the module type carries no lines, which is reported as an
  // error. A suitable module whose port has no lines gives an empty list instead.
  if (!cand.ok || cand.value.vs_xltgtyplist_t_len == 0) return lines_failed<R>(kNotExecuted);
  uint8_t key[3] = {m[DBX__A01201_RAHMENNR_OFFSET], m[DBX__A01201_EINBAUPLATZ_OFFSET], static_cast<uint8_t>(annr)};
  std::vector<uint8_t> list;
  uint32_t n = 0;
  // A port number that does not fit the key byte, or a list that cannot be read, is answered with
  // no lines and not with an error.
  if (annr > 255 || port_lines(key, list, &n) != DBV_OK) n = 0;
  uint32_t filled = 0;
  for (uint32_t i = 0; i < n; ++i) {
    Line l;
    if (read_line(member_at(list, 4, i), l) != DBV_OK) return lines_failed<R>(kViewFailed);
    // One line without a trunk group or module makes the whole call fail, since info_of reports it
    // as missing.
    if (uint32_t st = info_of(l, g_lines_list[filled])) return lines_failed<R>(st);
    ++filled;
  }
  kfgr_result_t<R> r;
  r.value.vs_xltginfolist_t_len = filled;
  r.value.vs_xltginfolist_t_val = g_lines_list;
  return r;
}
