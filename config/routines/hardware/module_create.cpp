// Module creation: the module record, its control section, its ports with their layer-2
// records, the system-module records of a controller and the IP records of an Ethernet module,
// all written in one transaction.
#include <cstdio>

#include "hw.h"

using namespace kfgr::hw;

namespace {

// Status for creating a module of type 21 or 28 when no controller module stands at the position
// kfgr_rahmen_kind_get gives for its slot.
constexpr uint32_t kNoController = 179;

// Result area of kfgr__vs_bg_create3, cleared and refilled on each successful creation, so it
// describes the last module created. A refused or failed creation leaves it as it was.
vs_bginfo3_t g_created;

// One row serves up to three module types that are created alike. `ports` and `port_type` steer
// which records are written, while `values` is merely reported back. The two can differ: the row
// of 21, 28 and 29 reports zeros but still writes one port.
struct CreationRow {
  // Unused places hold 0, which row_of refuses as a search value.
  uint8_t types[3];
  PortValues values;
  uint8_t ports;      // ports 1..n
  uint8_t port_type;  // 0xFF: by module type (see port_type_of)
  // When set, each port record is followed by a layer-2 services record with the same frame, slot
  // and port number.
  bool layer2;
};
// Each type number stands in one row only, so the first match is the right one. Controllers have
// no use for a row, because creation_values answers for them before it looks here. A type that is
// neither a controller nor listed is refused with kBadInput.
constexpr CreationRow kModuleCreateRows[] = {
    {{2, 0, 0}, {4, 1, 4}, 4, 1, false},
    {{3, 25, 0}, {8, 1, 4}, 8, 1, false},
    {{4, 11, 0}, {16, 1, 4}, 16, 1, false},
    {{5, 33, 0}, {4, 1, 2}, 4, 2, false},
    {{6, 0, 0}, {2, 1, 2}, 2, 2, false},
    {{34, 37, 0}, {8, 1, 2}, 8, 2, false},
    {{7, 0, 0}, {4, 18, 4}, 4, 4, true},
    {{9, 31, 36}, {8, 18, 6}, 8, 0xFF, true},
    {{8, 0, 0}, {4, 18, 5}, 4, 5, true},
    {{18, 26, 0}, {8, 18, 5}, 8, 5, true},
    {{10, 0, 0}, {16, 18, 5}, 16, 5, true},
    {{20, 0, 0}, {16, 18, 21}, 16, 5, true},
    {{27, 0, 0}, {8, 18, 21}, 8, 5, true},
    {{12, 0, 0}, {4, 2, 2}, 4, 3, true},
    {{14, 30, 0}, {1, 30, 2}, 1, 6, true},
    {{15, 0, 0}, {2, 30, 2}, 2, 6, true},
    {{16, 0, 0}, {4, 30, 2}, 4, 6, true},
    {{21, 28, 29}, {0, 0, 0}, 1, 24, false},
};

const CreationRow* row_of(uint32_t type) {
  // Type 0 has to be turned away first: the padding zeros in the rows would match it, and it would
  // get the row of type 2.
  if (type == 0) return nullptr;
  for (const CreationRow& row : kModuleCreateRows)
    for (uint8_t t : row.types)
      if (t == type) return &row;
  return nullptr;
}

// Port type of a controller port by its number.
uint8_t controller_port_type(uint32_t p) {
  // The creation loop starts at 128 and leaves out 148 to 165, so of these ranges it meets 128
  // (type 11), 129 and 166 to 168 (type 13), 132 to 147 (type 12) and everything from 169 up.
  if (p >= 123 && p <= 128) return 11;
  if (p == 129 || (p >= 148 && p <= 168)) return 13;
  if (p >= 132 && p <= 147) return 12;
  if (p >= 169 && p <= 186) return 18;
  // Type 0 marks a port that is not in use yet. These are also the ports created with layer 3 set,
  // and kfgr__vs_sbginfo3_set passes over them as long as their type is 0.
  if (p >= 187 && p <= 240) return 0;
  return 16;  // 130, 131, 241-254
}

// Default slot mask of a new control section.
uint32_t stab_default_map(uint8_t frame, uint8_t ratyp, uint8_t pos) {
  // For most frame types the whole mask belongs to one position and a section anywhere else starts
  // with 0. Frame type 8 divides it between two positions and has to look at what is already
  // taken.
  switch (ratyp) {
    case 1: case 3: return pos == 17 ? 0x03FF : 0;
    case 2: return pos == 17 ? 0x3FFF : 0;
    case 4: case 5: case 6: return pos == 17 ? 0xFFFF : 0;
    case 7: return pos == 17 ? 0x1FFF : 0;
    case 9: return pos == 9 ? 0x00FF : 0;
    // 0x1FFE sets bits 1 to 12 and 0x007E sets bits 1 to 6; bit 0 stays clear for these two frame
    // types, unlike the others.
    case 14: return pos == 1 ? 0x1FFE : 0;
    case 15: return pos == 1 ? 0x007E : 0;
    // Position 17 gets the low byte and position 18 the high byte, but only if no section at 17 to
    // 19 holds a bit of that half yet. With 0x00FF at 17, a new section at 18 gets 0xFF00; with
    // 0xFFFF at 17 it gets 0.
    case 8: {
      bool low = false, high = false;
      for (uint8_t p = 17; p <= 19; ++p) {
        Stab s;
        // A section that is absent or can't be read counts as holding no bits.
        if (read_stab(frame, p, s) != DBV_OK) continue;
        uint32_t map = get_u32(s, DBX__A02001_BG_MAP_OFFSET);
        low = low || (map & 0xFFu);
        high = high || (map & ~0xFFu);
      }
      if (pos == 17) return low ? 0 : 0x00FF;
      if (pos == 18) return high ? 0 : 0xFF00;
      return 0;
    }
    // Frame types 10 to 13 end here, and their sections start with an empty mask.
    default: return 0;
  }
}

// Position whose new section gets the BGIA_STEUERBAR flag. The 0 for other frame types matches no
// section, since stab() creates none at position 0.
uint8_t main_position(uint8_t ratyp) {
  if (ratyp >= 1 && ratyp <= 8) return 17;
  if (ratyp == 9) return 9;
  if (ratyp == 14 || ratyp == 15) return 1;
  return 0;
}

// Id of the first IP server of a controller position, 0 without one.
}  // namespace

// The answer 0 covers both "no server" and a failed read. kfgr_mactt_record takes it as the sign
// to write an entry without a server link.
uint32_t kfgr::hw::first_ip_server(uint8_t frame, uint8_t slot) {
  uint8_t key[2] = {frame, slot};
  // Equal-key list, head order B: delivered count at 4, elements from 16.
  uint8_t list[16 + DBX__R30701_IP_SERVER_SIZE] = {};
  // The first two bytes tell the view how large the buffer is. There is room for one element,
  // which is all that is needed here.
  put_u16(list, 0, sizeof(list));
  if (dbv307__01_fgt_ip_server(key, list, 0, client()) != DBV_OK || get_u32(list, 4) == 0) return 0;
  return get_u32(list, 16 + DBX__A30701_ID_OFFSET);
}

namespace {

// Writes the records of one new module within the transaction that kfgr__vs_bg_create3 has open;
// it neither begins nor commits one. The order matters: stab() first, then module(), which links
// to that section, then the system records or ports that carry the module's frame and slot. The
// caller stops at the first step that does not answer 0.
class Creator {
 public:
  Creator(uint8_t frame, uint8_t slot, uint8_t type) : frame_(frame), slot_(slot), type_(type) {}

  // Each step answers 0 or the failing view result.
  uint32_t stab(const uint8_t* frame_rec, uint8_t pos) {
    // Makes sure a control section stands at `pos`. An existing one is kept, a missing one is
    // created, and any other read result ends the step.
    Stab s;
    uint32_t res = read_stab(frame_, pos, s);
    if (res == DBV_NOT_FOUND) {
      uint8_t ratyp = frame_rec[DBX__A01001_TYP_OFFSET];
      vs_bgtyp_t cand[16];
      // The range test keeps a position outside 1 to 19 away from the candidate lookup. It leaves
      // n at 0, so nothing fits and the step answers DBV_ERROR.
      uint32_t n = pos >= 1 && pos <= 19 ? kfgr_bgtyp_candidates(frame_rec, pos, cand) : 0;
      // A section is created only where a controller could be plugged, even if the module being
      // created is not one itself. Which controller type is looked for depends on the frame type:
      // below 14 one, from 14 the other.
      vs_bgtyp_t ctl = ratyp < 14 ? VS_BGTYP_WC1 : VS_BGTYP_LWC1_3;
      bool fits = false;
      for (uint32_t i = 0; i < n; ++i) fits = fits || cand[i] == ctl;
      if (!fits || ratyp < 1 || ratyp > 15) return DBV_ERROR;
      uint32_t id = kfgr_freie_nummer_take(KFGR_IDKIND_LONG);
      if (!id) return DBV_ERROR;
      Stab n_s = {};
      put_u32(n_s, DBX__A02001_ID_OFFSET, id);
      put_u32(n_s, DBX__A02001_BG_MAP_OFFSET, stab_default_map(frame_, ratyp, pos));
      // In a frame of type 8, for example, the section at 17 gets 1 and the one at 18 gets 0.
      n_s[DBX__A02001_BGIA_STEUERBAR_OFFSET] = pos == main_position(ratyp) ? 1 : 0;
      n_s[DBX__A02001_RAHMENNR_OFFSET] = frame_;
      n_s[DBX__A02001_EINBAUPLATZ_OFFSET] = pos;
      res = dbv020__01_crt_stab(n_s, client());
    }
    if (res != DBV_OK) return res;
    // A module of type 35 or 23 in slot 17 takes the whole mask when there is no section at 18. In
    // a frame of type 8 this turns the default 0x00FF into 0xFFFF, and a section created at 18
    // later then finds the high half taken and starts with 0.
    if ((type_ == 35 || type_ == 23) && slot_ == 17) {
      Stab s18;
      if (read_stab(frame_, 18, s18) == DBV_NOT_FOUND) {
        // Read again because `s` holds no record when the section was created just above; that
        // image was built in `n_s`.
        if ((res = read_stab(frame_, 17, s)) != DBV_OK) return res;
        put_u32(s, DBX__A02001_BG_MAP_OFFSET, 0xFFFF);
        uint8_t key[2] = {frame_, 17};
        if ((res = dbv020__01_set_stab(key, s, client())) != DBV_OK) return res;
      }
    }
    return DBV_OK;
  }

  // Stores the module and then links it to the control section at `pos`, which must exist by then.
  // For a controller `pos` is its own slot, so both keys hold the same two bytes.
  uint32_t module(uint32_t id, bool reset, uint8_t pos) {
    Module m = {};
    put_u32(m, DBX__A01201_ID_OFFSET, id);
    m[DBX__A01201_RAHMENNR_OFFSET] = frame_;
    m[DBX__A01201_EINBAUPLATZ_OFFSET] = slot_;
    m[DBX__A01201_TYP_OFFSET] = type_;
    m[DBX__A01201_RESET_ANFO_OFFSET] = reset ? 1 : 0;
    if (uint32_t res = dbv012__01_crt_baugruppe(m, client())) return res;
    uint8_t mkey[2] = {frame_, slot_}, skey[2] = {frame_, pos};
    return dbv020__01_conn_stab_to_bg(skey, mkey, client());  // the module's key goes second
  }

  // A record image keyed by frame and slot at `at` (device and sub-device after them when given).
  template <size_t N>
  uint32_t sbg(uint32_t (*create)(const void*, dbv_client_t*), size_t at, int device = -1, int sub = -1) {
    // `at` is the offset of the frame number; slot, device and sub-device are expected in the
    // three bytes after it. The USB record is made with 1 and 0 and the Ethernet record with 2 and
    // 0, the same keys kfgr__vs_sbginfo3_get reads them by. A negative argument leaves its byte at
    // 0.
    uint8_t image[N] = {};
    image[at] = frame_;
    image[at + 1] = slot_;
    if (device >= 0) image[at + 2] = static_cast<uint8_t>(device);
    if (sub >= 0) image[at + 3] = static_cast<uint8_t>(sub);
    return create(image, client());
  }

  // Turns a duplicate key or a missing partner record into success and passes every other result
  // on unchanged.
  static uint32_t optional(uint32_t res) {
    return res == DBV_DUPLICATE_KEY || res == DBV_NOT_FOUND ? static_cast<uint32_t>(DBV_OK) : res;
  }

  uint32_t system_records() {
    uint32_t res;
    // Both lines are needed: kfgr__vs_sbginfo3_get reports an error if either record is missing.
    for (int line = 0; line < 2; ++line) {
      uint8_t v24[DBX__R03201_SBG_INETV24_SIZE] = {};
      v24[DBX__A03201_RAHMENNR_OFFSET] = frame_;
      v24[DBX__A03201_RAHMENNR_OFFSET + 1] = slot_;
      // The byte at +2 stays 0, which gives the key {frame, slot, 0, line} that the module data
      // functions use.
      v24[DBX__A03201_RAHMENNR_OFFSET + 3] = static_cast<uint8_t>(line);
      kfgr_v24_line_defaults(v24);
      if ((res = dbv032__01_crt_sbg_inetv24(v24, client()))) return res;
    }
    Frame f;
    if ((res = read_frame(frame_, f))) return res;
    // Left out for a controller in a frame of type 8 unless it stands in slot 17; in every other
    // frame type it is written for each slot.
    if (!(f[DBX__A01001_TYP_OFFSET] == 8 && slot_ != 17)) {
      uint8_t vbgi[DBX__R03501_SBG_VBGI_SIZE] = {};
      vbgi[DBX__A03501_TYP_OFFSET] = type_;
      vbgi[DBX__A03501_RAHMENNR_OFFSET] = frame_;
      vbgi[DBX__A03501_EINBAUPLATZ_OFFSET] = slot_;
      if ((res = dbv035__01_crt_sbg_vbgi(vbgi, client()))) return res;
    }
    if ((res = sbg<DBX__R03101_SBG_GPL_SIZE>(dbv031__01_crt_sbg_gpl, DBX__A03101_RAHMENNR_OFFSET))) return res;
    if ((res = sbg<DBX__R03301_SBG_DEVTST_SIZE>(dbv033__01_crt_sbg_devtst, DBX__A03301_RAHMENNR_OFFSET, 0, 0)))
      return res;
    if ((res = sbg<DBX__R03401_SBG_ZUSATZ_DSP_SIZE>(dbv034__01_crt_sbg_zusatz_dsp, DBX__A03401_RAHMENNR_OFFSET)))
      return res;
    // One record for each of the channels 0 to 31, with the channel number as sub-device under
    // device 'P'.
    for (uint8_t ch = 0; ch < 32; ++ch) {
      uint8_t hdlc[DBX__R01101_HDLC_KANAL_SIZE] = {};
      hdlc[DBX__A01101_RAHMENNR_OFFSET] = frame_;
      hdlc[DBX__A01101_EINBAUPLATZ_OFFSET] = slot_;
      hdlc[DBX__A01101_DEVICE_OFFSET] = 'P';
      hdlc[DBX__A01101_SUBDEVICE_OFFSET] = ch;
      if ((res = dbv011__01_crt_hdlc_kanal(hdlc, client()))) return res;
    }
    // The USB and Ethernet records are optional: one that is there already (or cannot be
    // linked) is passed over, but a failing store write fails the creation like any other.
    if ((res = optional(sbg<DBX__R03407_SBG_ZUSATZ_USB_SIZE>(dbv034__07_crt_sbg_zusatz_usb,
                                                              DBX__A03407_RAHMENNR_OFFSET, 1, 0))))
      return res;
    // From here to the PCMCIA record nothing goes through optional(), so a record that exists
    // already ends the creation.
    if ((res = sbg<DBX__R03406_SBG_ZUSATZ_TAKTGEN_SIZE>(dbv034__06_crt_sbg_zusatz_takt,
                                                         DBX__A03406_RAHMENNR_OFFSET)))
      return res;
    if ((res = sbg<DBX__R03405_SBG_ZUSATZ_SBG_KF_SIZE>(dbv034__05_crt_sbg_zusatz_sbgkf,
                                                        DBX__A03405_RAHMENNR_OFFSET)))
      return res;
    if ((res = sbg<DBX__R03404_SBG_ZUSATZ_PBG_KF_SIZE>(dbv034__04_crt_sbg_zusatz_pbgkf,
                                                        DBX__A03404_RAHMENNR_OFFSET)))
      return res;
    if ((res = sbg<DBX__R03403_SBG_ZUSATZ_PCMCIA_SIZE>(dbv034__03_crt_sbg_zusatz_pcm,
                                                        DBX__A03403_RAHMENNR_OFFSET)))
      return res;
    if ((res = optional(sbg<DBX__R03402_SBG_ZUSATZ_ETH_SIZE>(dbv034__02_crt_sbg_zusatz_eth,
                                                              DBX__A03402_RAHMENNR_OFFSET, 2, 0))))
      return res;
    return ip_records();
  }

  // VoIP record, DHCP, TFTP and IP server of a controller.
  uint32_t ip_records() {
    bool main = frame_ == 1 && (type_ == 24 ? slot_ == 1 : slot_ == 17);
    uint8_t voip[DBX__R03408_SBG_ZUSATZ_VOIP_SIZE] = {};
    if (main) {
      const uint8_t loopback[4] = {127, 0, 0, 1};
      std::memcpy(voip + DBX__A03408_IPA_CONTROL_OFFSET, loopback, 4);
    }
    if (type_ == 23) {
      const uint8_t loopback[4] = {127, 0, 0, 1};
      std::memcpy(voip + DBX__A03408_IPA_APPLICATION_OFFSET, loopback, 4);
    }
    const uint8_t netmask[4] = {255, 255, 255, 0};
    std::memcpy(voip + DBX__A03408_IP_NETZ_MASKE_OFFSET, netmask, 4);
    // Each codec has a packet size field of its own. Codec 1 is selected below, so packet_size()
    // later reports the 20 of the G711 field.
    put_u16(voip, DBX__A03408_PAKET_SIZE_G711_OFFSET, 20);
    put_u16(voip, DBX__A03408_PAKET_SIZE_G723_53_OFFSET, 30);
    put_u16(voip, DBX__A03408_PAKET_SIZE_G723_63_OFFSET, 30);
    put_u16(voip, DBX__A03408_PAKET_SIZE_G729_OFFSET, 20);
    voip[DBX__A03408_VOIP_CODEC_OFFSET] = 1;
    voip[DBX__A03408_VERB_LIMIT_VOIP_OFFSET] = 1;
    voip[DBX__A03408_RAHMENNR_OFFSET] = frame_;
    voip[DBX__A03408_EINBAUPLATZ_OFFSET] = slot_;
    uint32_t res;
    // The image is still needed after this write, because the IP server record below takes its
    // addresses from it.
    if ((res = dbv034__08_crt_sbg_zusatz_voip(voip, client()))) return res;

    char name[33];
    uint8_t dhcp[DBX__R30801_BOOTP_DHCP_SERVER_SIZE] = {};
    // The DHCP, TFTP and IP server records each take a number of their own, and a number that
    // can't be had ends the creation.
    uint32_t id = kfgr_freie_nummer_take(KFGR_IDKIND_LONG);
    if (!id) return DBV_ERROR;
    put_u32(dhcp, DBX__A30801_ID_OFFSET, id);
    position_name(name, 'D', "DHCP");
    // Copied without the terminating zero, since the record image was cleared beforehand.
    std::memcpy(dhcp + DBX__A30801_DHCP_NAME_OFFSET, name, std::strlen(name));
    dhcp[DBX__A30801_RAHMENNR_OFFSET] = frame_;
    dhcp[DBX__A30801_EINBAUPLATZ_OFFSET] = slot_;
    if ((res = dbv308__01_crt_bootp_dhcp_serv(dhcp, client()))) return res;

    uint8_t tftp[DBX__R30901_TFTP_SERVER_SIZE] = {};
    if (!(id = kfgr_freie_nummer_take(KFGR_IDKIND_LONG))) return DBV_ERROR;
    put_u32(tftp, DBX__A30901_ID_OFFSET, id);
    position_name(name, 'T', "TFTP");
    std::memcpy(tftp + DBX__A30901_TFTP_NAME_OFFSET, name, std::strlen(name));
    tftp[DBX__A30901_RAHMENNR_OFFSET] = frame_;
    tftp[DBX__A30901_EINBAUPLATZ_OFFSET] = slot_;
    if ((res = dbv309__01_crt_tftp_server(tftp, client()))) return res;

    uint8_t ips[DBX__R30701_IP_SERVER_SIZE] = {};
    if (!(id = kfgr_freie_nummer_take(KFGR_IDKIND_LONG))) return DBV_ERROR;
    put_u32(ips, DBX__A30701_ID_OFFSET, id);
    put_u32(ips, DBX__A30701_KEEP_ALIVE_OFFSET, 60);
    std::memcpy(ips + DBX__A30701_IP_ADDR_1_OFFSET, voip + DBX__A03408_IPA_CONTROL_OFFSET, 4);
    // Its TFTP server is the controller's own, at the controller's address: the address stored is
    // the one that server is read with, so the connection reads back as it was written.
    std::memcpy(ips + DBX__A30701_IP_TFTP_SERVER_OFFSET, voip + DBX__A03408_IPA_CONTROL_OFFSET, 4);
    std::memcpy(ips + DBX__A30701_IP_NETZ_MASKE_OFFSET, voip + DBX__A03408_IP_NETZ_MASKE_OFFSET, 4);
    std::memcpy(ips + DBX__A30701_IP_DEFAULT_GW_OFFSET, voip + DBX__A03408_IP_DEFAULT_GW_OFFSET, 4);
    put_u16(ips, DBX__A30701_CODEC_PAKET_GR_INT_OFFSET, 20);
    put_u16(ips, DBX__A30701_CODEC_PAKET_GR_EXT_OFFSET, 20);
    ips[DBX__A30701_CODEC_INT_OFFSET] = 1;
    ips[DBX__A30701_CODEC_EXT_OFFSET] = 1;
    std::snprintf(name, sizeof(name), "%u/%u IP-Server", static_cast<unsigned>(frame_), static_cast<unsigned>(slot_));
    std::memcpy(ips + DBX__A30701_DNS_NAME_OFFSET, name, std::strlen(name));
    // Overwrites `name`, so the DNS name, for example "1/17 IP-Server", must be copied out before
    // this call.
    connection_name(frame_, slot_, name);
    std::memcpy(ips + DBX__A30701_VERB_NAME_OFFSET, name, std::strlen(name));
    ips[DBX__A30701_RAHMENNR_OFFSET] = frame_;
    ips[DBX__A30701_EINBAUPLATZ_OFFSET] = slot_;
    return dbv307__01_crt_ip_server(ips, client());
  }

  uint32_t port(uint8_t nr, uint8_t port_type, uint8_t partner, bool layer3, bool layer2) {
    // The port record goes in first, and the layer-2 record with the same three key bytes follows
    // only when asked for. `partner` is the port's own number or 0, as the caller decides.
    Port p = {};
    p[DBX__A01301_RAHMENNR_OFFSET] = frame_;
    p[DBX__A01301_EINBAUPLATZ_OFFSET] = slot_;
    p[DBX__A01301_ANSCHLUSSNR_OFFSET] = nr;
    p[DBX__A01301_VERB_ANR_OFFSET] = partner;
    p[DBX__A01301_TYP_OFFSET] = port_type;
    p[DBX__A01301_ART_OFFSET] = is_controller(type_) ? 2 : 1;
    p[DBX__A01301_LAYER_3_OFFSET] = layer3 ? 1 : 0;
    if (uint32_t res = dbv013__01_crt_anschluss(p, client())) return res;
    if (!layer2) return DBV_OK;
    uint8_t l2[DBX__R02101_L2_SERVICES_SIZE] = {};
    l2[DBX__A02101_RAHMENNR_OFFSET] = frame_;
    l2[DBX__A02101_EINBAUPLATZ_OFFSET] = slot_;
    l2[DBX__A02101_ANSCHLUSSNR_OFFSET] = nr;
    return dbv021__01_crt_l2_services(l2, client());
  }

  // Media gateway on port 1 of an Ethernet module.
  uint32_t media_gateway() {
    // Runs after the port loop, so that port 1, the single port of these modules, is already
    // stored.
    uint8_t mgw[DBX__R30101_MEDIA_GATEWAY_SIZE] = {};
    mgw[DBX__A30101_RAHMENNR_OFFSET] = frame_;
    mgw[DBX__A30101_EINBAUPLATZ_OFFSET] = slot_;
    mgw[DBX__A30101_ANSCHLUSSNR_OFFSET] = 1;
    return dbv301__01_crt_media_gw(mgw, client());
  }

 private:
  // Builds names such as "D1/17 DHCP" or "T1/17 TFTP". A frame above 8 is shown as "-" and a slot
  // above 19 as "--", so frame 9, slot 5 gives "D-/5 DHCP". This also keeps both parts within
  // their four-byte buffers.
  void position_name(char out[33], char lead, const char* text) {
    char fr[4], sl[4];
    if (frame_ > 8) std::snprintf(fr, sizeof(fr), "-");
    else std::snprintf(fr, sizeof(fr), "%u", static_cast<unsigned>(frame_));
    if (slot_ > 19) std::snprintf(sl, sizeof(sl), "--");
    else std::snprintf(sl, sizeof(sl), "%u", static_cast<unsigned>(slot_));
    std::snprintf(out, 33, "%c%s/%s %s", lead, fr, sl, text);
  }

  uint8_t frame_, slot_, type_;
};

}  // namespace

// False means the type can't be created. kfgr__vs_bg_create3 calls this before its transaction and
// later relies on it: a type that passes and is not a controller is sure to have a table row.
bool kfgr::hw::creation_values(uint32_t type, PortValues* v) {
  if (is_controller(type)) {
    *v = {56, 97, 4};
    return true;
  }
  const CreationRow* row = row_of(type);
  if (!row) return false;
  *v = row->values;
  return true;
}

// Gives an Ethernet module its MAC table entry and answers 1, or 0 on any failure. The module must
// be stored already, as it is read back here. Old entries are deleted before the new one is
// written and no transaction is opened here, so undoing a half-done change rests on the caller's.
uint32_t kfgr_mactt_record(uint8_t frame, uint8_t slot) {
  Module m;
  if (read_module(frame, slot, m) != DBV_OK) return 0;
  uint8_t type = m[DBX__A01201_TYP_OFFSET];
  if (!is_ethernet(type)) return 0;
  // These three codes, 7, 11 and 12, are also the ones accepted further down for an entry that
  // already has this address.
  uint8_t hwtyp = type == 21 ? 7 : type == 28 ? 11 : 12;
  uint32_t module_id = get_u32(m, DBX__A01201_ID_OFFSET);
  uint32_t section = kfgr_rahmen_kind_get(slot, frame);
  uint32_t server = section ? first_ip_server(frame, static_cast<uint8_t>(section)) : 0;
  // The provisional address follows from the position alone: frame 1, slot 5 gives 01 05 00 00 00
  // 00. A module created later in the same slot therefore arrives at the same address.
  uint8_t mac[6] = {frame, slot, 0, 0, 0, 0};
  uint8_t entry[DBX__R30601_MAC_TRANS_TAB_SIZE];
  uint32_t res = dbv306__05_get_mac_tt_by_mac(mac, entry, client());
  if (res == DBV_OK) {
    // The provisional address is already known: it must be an Ethernet module's, and it moves
    // to this module.
    uint8_t t = entry[DBX__A30601_TYPE_OFFSET];
    if (t != 7 && t != 11 && t != 12) return 0;
    // The entry is deleted and written anew below instead of being updated, because its server
    // link is made at creation. It keeps its own id; the object it points to changes.
    if (dbv306__01_del_mac_trans_tab(mac, client()) != DBV_OK) return 0;
    put_u32(entry, DBX__A30601_OBJECT_ID_OFFSET, module_id);
  } else {
    // Only "not found" shows that the address is free; any other result ends here before something
    // is changed.
    if (res != DBV_NOT_FOUND) return 0;
    std::memset(entry, 0, sizeof(entry));
    uint8_t objref[8] = {};  // {object id, type}, padded to the key width
    put_u32(objref, 0, module_id);
    objref[4] = hwtyp;
    uint8_t old[DBX__R30601_MAC_TRANS_TAB_SIZE];
    // The module may have an entry under another address. Its IP address is carried over, the
    // entry is removed and its number is given back before a new one is taken.
    if (dbv306__04_get_mactt_by_objref(objref, old, client()) == DBV_OK) {
      std::memcpy(entry + DBX__A30601_IP_ADDRESS_OFFSET, old + DBX__A30601_IP_ADDRESS_OFFSET, 4);
      if (dbv306__01_del_mac_trans_tab(old + DBX__A30601_MAC_ADDRESS_OFFSET, client()) != DBV_OK) return 0;
      kfgr_freie_nummer_put(KFGR_IDKIND_LONG, get_u32(old, DBX__A30601_ID_OFFSET));
    }
    uint32_t id = kfgr_freie_nummer_take(KFGR_IDKIND_LONG);
    if (!id) return 0;
    put_u32(entry, DBX__A30601_ID_OFFSET, id);
    put_u32(entry, DBX__A30601_OBJECT_ID_OFFSET, module_id);
    std::memcpy(entry + DBX__A30601_MAC_ADDRESS_OFFSET, mac, 6);
    entry[DBX__A30601_TYPE_OFFSET] = hwtyp;
  }
  entry[DBX__A30601_STAT_IP_ADDR_OFFSET] = 1;
  // With a server, its id goes in four bytes ahead of the entry and the view gets both as one
  // block. Without one, the entry is stored unlinked through a different view.
  if (server) {
    uint8_t block[4 + DBX__R30601_MAC_TRANS_TAB_SIZE];
    put_u32(block, 0, server);
    std::memcpy(block + 4, entry, sizeof(entry));
    res = dbv306__01_crt_mac_trans_tab(block, client());
  } else {
    res = dbv306__02_crt_mactt_lonely(entry, client());
  }
  return res == DBV_OK ? 1 : 0;
}

namespace {

// Whether any port record stands at (frame, slot): one left there without its module would be
// made a second time by the creation.
uint32_t slot_has_ports(uint8_t frame, uint8_t slot, bool* found) {
  // Looks in two steps: port 0 by its exact key, then one record read from that key on.
  uint8_t first[3] = {frame, slot, 0};
  Port p;
  uint32_t res = dbv013__01_get_anschluss(first, p, client());
  if (res == DBV_OK) return *found = true, DBV_OK;
  if (res != DBV_NOT_FOUND) return res;
  uint8_t list[12 + DBX__R01301_ANSCHLUSS_SIZE] = {};
  put_u16(list, 0, sizeof(list));
  res = dbv000__01_gen_dld_get_recs(DBX__C01301_REA, first, 3, DBX__R01301_ANSCHLUSS_SIZE, 1, 1, list, client());
  *found = false;
  if (res == DBV_NOT_FOUND) return DBV_OK;
  if (res != DBV_OK) return res;
  // The record delivered may belong to another slot, so its frame and slot are compared before it
  // counts.
  const uint8_t* next = list + 12;
  *found = get_u32(list, 4) > 0 && next[DBX__A01301_RAHMENNR_OFFSET] == frame &&
           next[DBX__A01301_EINBAUPLATZ_OFFSET] == slot;
  return DBV_OK;
}

}  // namespace

// Sets the six line settings and nothing else; the key bytes are the caller's task.
void kfgr_v24_line_defaults(uint8_t* record) {
  put_u32(record, DBX__A03201_SBG_V24_BAUDRATE_OFFSET, 9600);
  record[DBX__A03201_SBG_V24_PROTOKOLL_OFFSET] = 0;
  record[DBX__A03201_SBG_V24_FUNKTION_OFFSET] = 1;
  // This is a code, not a number of bits: databits_of() in the module data reads 5 back as 8 data
  // bits.
  record[DBX__A03201_SBG_V24_DATABITS_OFFSET] = 5;
  record[DBX__A03201_SBG_V24_STOPBITS_OFFSET] = 1;
  record[DBX__A03201_SBG_V24_PARITAET_OFFSET] = 4;
}

namespace kfgr::hw {

// Gives, for example, "Netzwerk 1/17" for language 1. If the service record can't be read, the
// language counts as 0 and the English word is used.
void connection_name(uint8_t frame, uint8_t slot, char (&out)[33]) {
  // The database's language (1 German, 3 French, else English), which seeding sets first.
  uint8_t service[DBX__R00101_ANLAGE_SERVICE_SIZE] = {};
  uint16_t key = 1;
  const uint8_t language =
      dbv001__01_get_anlage_service(&key, service, client()) == DBV_OK ? service[DBX__A00101_ANL_SPRACH_KNG_OFFSET] : 0;
  const char* word = "Network";
  if (language == 1) word = "Netzwerk";
  // The escape is the Latin-1 e acute. It ends after E9 because the "s" behind it is no hex digit;
  // a letter from a to f there would be drawn into the escape.
  if (language == 3) word = "R\xE9seau";
  std::snprintf(out, sizeof out, "%s %u/%u", word, static_cast<unsigned>(frame), static_cast<unsigned>(slot));
}

}  // namespace kfgr::hw

// Creates a module in a free slot of the frame `raid`. All checks that have a status of their own
// come before the transaction; after it has begun, every failing step leaves without a commit and
// reports kViewFailed.
kfgr_result_t<vs_bginfo3_t> kfgr__vs_bg_create3(vs_id_t raid, vs_bginfo3_t info) {
  kfgr_result_t<vs_bginfo3_t> r;
  Frame f;
  if (read_frame_by_id(id_of(raid), f) != DBV_OK) {
    kfgr_status_set_error(r, kNoSuperior);
    return r;
  }
  uint32_t type = static_cast<uint32_t>(info.bgtyp);
  // The type was converted to unsigned, so a negative value is caught here as a very large one.
  if (type > 37) {
    kfgr_status_set_error(r, kBadInput);
    return r;
  }
  uint8_t nr = f[DBX__A01001_RAHMENNR_OFFSET];
  uint8_t slot = static_cast<uint8_t>(info.ebplnr);
  Module existing;
  // The slot is tested at its full width before the narrowed copy is used, or 257 would pass as
  // slot 1. Any read result other than "not found" counts as occupied.
  if (info.ebplnr > 19 || read_module(nr, slot, existing) != DBV_NOT_FOUND) {
    kfgr_status_set_error(r, info.ebplnr > 19 ? kBadInput : kExists);
    return r;
  }
  bool ports_there = false;
  if (uint32_t res = slot_has_ports(nr, slot, &ports_there)) {
    kfgr_status_set_error(r, kfgr_dbv_error_map(res));
    return r;
  }
  if (ports_there) {
    kfgr_status_set_error(r, kExists);
    return r;
  }
  vs_bgtyp_t cand[16];
  // Slot 0 gets no candidates, so it ends with kSuperiorMismatch like a type that doesn't fit the
  // slot.
  uint32_t n = info.ebplnr >= 1 ? kfgr_bgtyp_candidates(f, slot, cand) : 0;
  bool offered = false;
  for (uint32_t i = 0; i < n; ++i) offered = offered || static_cast<uint32_t>(cand[i]) == type;
  if (!offered) {
    kfgr_status_set_error(r, kSuperiorMismatch);
    return r;
  }
  PortValues values;
  if (!creation_values(type, &values)) {
    kfgr_status_set_error(r, kBadInput);
    return r;
  }
  // Position of the control section: a controller's own slot, otherwise the one that serves this
  // slot, with 0 standing for none.
  uint8_t pos = is_controller(type) ? slot : static_cast<uint8_t>(kfgr_rahmen_kind_get(slot, nr));
  vs_voipinfo_t voip{};
  // These two types need an existing controller at that position. The test is made before the
  // transaction so that kNoController can be reported instead of the general kViewFailed.
  if (type == 21 || type == 28) {
    Module ctl;
    if (pos == 0 || read_module(nr, pos, ctl) != DBV_OK || !is_controller(ctl[DBX__A01201_TYP_OFFSET])) {
      kfgr_status_set_error(r, kNoController);
      return r;
    }
    voip.ncid = make_id(first_ip_server(nr, pos));
    voip.hwtyp = type == 21 ? VS_IPHWTYP_WS_ETH1_1 : VS_IPHWTYP_LWG_ETH1_1;
  }

  kfgr_transaction tx;
  if (!tx_usable(tx)) {
    kfgr_status_set_error(r, kfgr_dbv_error_map(tx.begin_result()));
    return r;
  }
  auto fail = [&]() {
    kfgr_status_set_error(r, kViewFailed);
    return r;
  };
  if (pos == 0) return fail();
  Creator c(nr, slot, static_cast<uint8_t>(type));
  if (c.stab(f, pos) != DBV_OK) return fail();
  uint32_t id = kfgr_freie_nummer_take(KFGR_IDKIND_LONG);
  if (!id) return fail();
  // Ten bytes take in the terminating zero, so the text must be exactly "Plug&Play" and a longer
  // version string doesn't match. Such a module is stored without a reset request, all others with
  // one.
  bool plug_and_play = std::memcmp(info.versionstr.versionstr, "Plug&Play", 10) == 0;
  if (c.module(id, !plug_and_play, pos) != DBV_OK) return fail();
  if (is_controller(type)) {
    if (c.system_records() != DBV_OK) return fail();
    // Writes 109 ports: 128 to 147 are 20 and 166 to 254 are 89. Each has its own number as
    // partner and a layer-2 record, and 187 to 240 have layer 3 set as well.
    for (uint32_t p = 128; p <= 254; ++p) {
      if (p > 147 && p < 166) continue;
      uint8_t pt = controller_port_type(p);
      if (c.port(static_cast<uint8_t>(p), pt, static_cast<uint8_t>(p), p >= 187 && p <= 240, true) != DBV_OK)
        return fail();
    }
  } else {
    // Not null here, because creation_values has accepted the type and it is not a controller.
    const CreationRow* row = row_of(type);
    // The 0xFF row holds types 9, 31 and 36: type 9 gets port type 4, the other two get 0.
    uint8_t pt = row->port_type == 0xFF ? (type == 9 ? 4 : 0) : row->port_type;
    bool partner_self = true;
    // For types 20 and 27 with DECT kind 0 or 2, a port gets its own number as partner only if a
    // DECT frame is set and is a different one. With DECT frame 2, a module in frame 1 gets
    // partner p and one in frame 2 gets 0. A record that can't be read counts as no DECT frame,
    // which also gives 0.
    if (type == 20 || type == 27) {
      uint32_t kind = kfgr_anlage_dect_kind_get();
      if (kind == 0 || kind == 2) {
        uint16_t key = 1;
        uint8_t dect[DBX__R00103_ANLAGE_DECT_SIZE];
        uint8_t df = dbv001__03_get_anlage_dect(&key, dect, client()) == DBV_OK ? dect[DBX__A00103_DECT_RAHMENNR_OFFSET] : 0;
        partner_self = df != 0 && df != nr;
      }
    }
    for (uint8_t p = 1; p <= row->ports; ++p)
      if (c.port(p, pt, partner_self ? p : 0, false, row->layer2) != DBV_OK) return fail();
    if ((type == 21 || type == 28) && c.media_gateway() != DBV_OK) return fail();
    // This call answers 1 for success, unlike the steps of Creator, where 0 is success.
    if (is_ethernet(type) && !kfgr_mactt_record(nr, slot)) return fail();
  }
  if (tx.commit() != DBV_OK) return fail();

  // Filled after the commit from the request and the values worked out above, without reading the
  // module back.
  vs_bginfo3_t& v = g_created;
  v = vs_bginfo3_t{};
  v.bgid = make_id(id);
  v.ebplnr = info.ebplnr;
  v.bgtyp = info.bgtyp;
  v.anzan = values.anzan;
  v.sizean = values.sizean;
  v.bgcap = values.bgcap;
  v.status.btzus = VS_BTZUS_FREIGABE;
  v.flags = 0x3FF;
  v.voipinfo = voip;
  if (type == 21 || type == 28) v.voipinfo.refid = v.bgid;
  r.value = v;
  return r;
}
