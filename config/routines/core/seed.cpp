// The seed of a new configuration database: the least content every routine needs, written by
// one table of builders. Offline start-up runs it on a database without a system record.
#include "seed.h"

#include <cstdio>
#include <iterator>
#include <utility>
#include <cstring>

#include "dbv/recaccess.h"
#include "dbx_schema.h"
#include "internal.h"
#include "../charges/charges.h"
#include "../ip/ip.h"
#include "kfgr/app_settings.h"
#include "kfgr/hardware.h"
#include "kfgr/helpers.h"
#include "kfgr/kfgr_vs.h"
#include "kfgr/test_support.h"
#include "kfgr/transaction.h"
#include "platform/bytes.h"
#include "records.h"

namespace kfgr {
namespace {

using platform::put_u16;
using platform::put_u32;

// The personal telephone-book entries a new system holds across all its users.
constexpr uint16_t kPersonalEntriesMax = 1000;

// One system record: its size, where its system key lies, and its creating view.
struct SystemRecord {
  uint16_t size;
  uint16_t key_offset;
  uint32_t (*create)(const void*, dbv_client_t*);
};

const SystemRecord kSystemRecords[] = {
    {DBX__R00102_ANLAGE_BGE_TIMER_SIZE, DBX__A00102_ANLAGEN_KEY_OFFSET, dbv001__02_crt_anlage_bge_timer},
    {DBX__R00104_ANLAGE_DSP_SIZE, DBX__A00104_ANLAGEN_KEY_OFFSET, dbv001__04_crt_anlage_dsp},
    {DBX__R00106_ANLAGE_GPL_TIMER_SIZE, DBX__A00106_ANLAGEN_KEY_OFFSET, dbv001__06_crt_anlage_gpl_timer},
    {DBX__R00107_ANLAGE_HKAS_SIZE, DBX__A00107_ANLAGEN_KEY_OFFSET, dbv001__07_crt_anlage_hkas},
    {DBX__R00108_ANLAGE_ABTS_SIZE, DBX__A00108_ANLAGEN_KEY_OFFSET, dbv001__08_crt_anlage_abts},
    {DBX__R00109_ANLAGE_L1_SIZE, DBX__A00109_ANLAGEN_KEY_OFFSET, dbv001__09_crt_anlage_l1},
    {DBX__R00110_ANLAGE_L2_LAN_SIZE, DBX__A00110_ANLAGEN_KEY_OFFSET, dbv001__10_crt_anlage_l2_lan},
    {DBX__R00111_ANLAGE_L2_LAPD_SIZE, DBX__A00111_ANLAGEN_KEY_OFFSET, dbv001__11_crt_anlage_l2_lapd},
    {DBX__R00112_ANLAGE_PBG_SIZE, DBX__A00112_ANLAGEN_KEY_OFFSET, dbv001__12_crt_anlage_pbg},
    {DBX__R00113_ANLAGE_KUNDE_SIZE, DBX__A00113_ANLAGEN_KEY_OFFSET, dbv001__13_crt_anlage_kunde},
    {DBX__R00115_ANLAGE_VPN_SIZE, DBX__A00115_ANLAGEN_KEY_OFFSET, dbv001__15_crt_anlage_vpn},
    {DBX__R00116_ANLAGE_BSE_SIZE, DBX__A00116_ANLAGEN_KEY_OFFSET, dbv001__16_crt_anlage_bse},
    {DBX__R00117_ANLAGE_WATCHDOG_SIZE, DBX__A00117_ANLAGEN_KEY_OFFSET, dbv001__17_crt_anlage_watchdog},
    {DBX__R00118_ANLAGE_FERNVW_SIZE, DBX__A00118_ANLAGEN_KEY_OFFSET, dbv001__18_crt_anlage_fernvw},
    {DBX__R00120_ANLAGE_APPL_SIZE, DBX__A00120_ANLAGEN_KEY_OFFSET, dbv001__20_crt_anl_appl},
    // Remote service access: no address, access not allowed.
    {DBX__R31401_RSA_SIZE, DBX__A31401_RSA_KEY_OFFSET, dbv314__01_crt_rsa},
};

// First frame and modules of the two system types, made through the hardware routines so that a
// new database holds exactly what a technician would get by creating them: the controller in
// its frame's controller slot, an analogue subscriber module in slot 3 and a mixed S0 module
// (subscribers and trunks) in slot 4. The first frame is a large one: small frames only join a
// large one.
struct ModulePlan {
  uint8_t slot;
  uint8_t type;
};
struct FramePlan {
  vs_ratyp_t frame_type;
  ModulePlan modules[3];
};
const FramePlan kFrames[2] = {
    {static_cast<vs_ratyp_t>(8), {{17, 1}, {3, 4}, {4, 36}}},  // system type 1: controller type 1
    {static_cast<vs_ratyp_t>(14), {{1, 24}, {3, 25}, {4, 31}}},  // system type 2: controller type 24
};

const char* const kUserGroups[2] = {"Administratoren", "Benutzer"};


uint32_t seed_fail(uint32_t res) { return res == 0 ? static_cast<uint32_t>(DBV_ERROR) : res; }

uint32_t take_id(uint8_t kind, uint32_t* id) {
  *id = kfgr_freie_nummer_take(kind);
  return *id ? 0u : static_cast<uint32_t>(DBV_ERROR);
}

// ---- builders ----------------------------------------------------------------------------

uint32_t seed_system(SeedContext& s, uint32_t* made) {
  dbv_client_t* c = client();
  uint8_t service[DBX__R00101_ANLAGE_SERVICE_SIZE] = {};
  put_u16(service, DBX__A00101_ANLAGEN_KEY_OFFSET, 1);
  std::memcpy(service + DBX__A00101_ANL_NUMMER_OFFSET, s.base_number, std::strlen(s.base_number));
  service[DBX__A00101_ANL_SPRACH_KNG_OFFSET] = static_cast<uint8_t>(s.language);
  service[DBX__A00101_ANL_LAND_OFFSET] = static_cast<uint8_t>(s.country);
  if (uint32_t r = dbv001__01_crt_anlage_service(service, c)) return r;
  ++*made;
  for (const SystemRecord& rec : kSystemRecords) {
    uint8_t image[512] = {};
    put_u16(image, rec.key_offset, 1);
    if (uint32_t r = rec.create(image, c)) return r;
    ++*made;
  }
  uint8_t sonst[DBX__R00114_ANLAGE_SONST_SIZE] = {};
  put_u16(sonst, DBX__A00114_ANLAGEN_KEY_OFFSET, 1);
  sonst[DBX__A00114_ANL_TYP_OFFSET] = static_cast<uint8_t>(s.system_type);
  // Room for personal telephone-book entries across all users (no entries yet).
  put_u16(sonst, DBX__A00114_MAX_PERS_ANZAHL_OFFSET, kPersonalEntriesMax);
  if (uint32_t r = dbv001__14_crt_anlage_sonst(sonst, c)) return r;
  ++*made;
  return 0;
}

uint32_t seed_free_lists(SeedContext&, uint32_t* made) {
  // Kind 1 counts up from 0; kind 4 from just below its range.
  const std::pair<uint8_t, uint32_t> heads[] = {{KFGR_IDKIND_SHORT, 0}, {KFGR_IDKIND_LONG, 0xFFFFu}};
  for (auto [kind, last] : heads) {
    uint8_t image[DBX__R08601_FREIE_NR_LISTE_SIZE] = {};
    put_u32(image, DBX__A08601_LETZT_BELEGT_OFFSET, last);
    image[DBX__A08601_LISTENART_OFFSET] = kind;
    if (uint32_t r = dbv086__01_crt_freie_nr_liste(image, client())) return r;
    ++*made;
  }
  return 0;
}

// The system's H.323 settings with the factory codec (the record the H.323 settings, the domain
// proposals and the codec reads start from).
uint32_t seed_h323(SeedContext&, uint32_t* made) {
  uint8_t h323[DBX__R00126_ANLAGE_H323_SIZE] = {};
  put_u16(h323, DBX__A00126_ANLAGEN_KEY_OFFSET, 1);
  const uint8_t codec = kfgr::ip::kFactoryCodec;
  put_u16(h323, DBX__A00126_PACKETSIZE_OFFSET, codec <= 4 ? kfgr::ip::kFactoryPacket[codec] : 0);
  h323[DBX__A00126_CODEC_OFFSET] = codec;
  h323[DBX__A00126_VAD_OFFSET] = kfgr::ip::kFactoryVad;
  h323[DBX__A00126_OBLIG_OFFSET] = 1;
  if (uint32_t r = dbv001__26_crt_anlage_h323(h323, client())) return r;
  ++*made;
  return 0;
}

uint32_t seed_dect(SeedContext&, uint32_t* made) {
  uint8_t dect[DBX__R00103_ANLAGE_DECT_SIZE] = {};
  put_u16(dect, DBX__A00103_ANLAGEN_KEY_OFFSET, 1);
  dect[DBX__A00103_DECT_NET_TYPE_OFFSET] = 2;  // second-generation DECT
  dect[DBX__A00103_DECT_RAHMENNR_OFFSET] = 1;
  // The factory access code, which new handsets take and their sheets require.
  if (const kfgr_default_image_t* image = kfgr_g1__get_fsptr(2))
    std::memcpy(dect + DBX__A00103_DECT_ACODE_OFFSET, image->bytes + kfgr_image::kHandsetAccessCode, 8);
  if (uint32_t r = dbv001__03_crt_anlage_dect(dect, client())) return r;
  ++*made;
  return 0;
}

uint32_t seed_frame(SeedContext& s, uint32_t* made) {
  const FramePlan& plan = kFrames[s.system_type == 2 ? 1 : 0];
  vs_rainfo2_t frame{};
  frame.ranr = 1;
  frame.ratyp = plan.frame_type;
  auto f = kfgr__vs_ra_create2(frame);
  if (!f.ok) return static_cast<uint32_t>(DBV_ERROR);  // the step's name reports it
  ++*made;
  for (const ModulePlan& m : plan.modules) {
    vs_bginfo3_t info{};
    info.ebplnr = m.slot;
    info.bgtyp = static_cast<vs_bgtyp_t>(m.type);
    auto module = kfgr__vs_bg_create3(f.value.raid, info);
    if (!module.ok) return static_cast<uint32_t>(DBV_ERROR);
    ++*made;
  }
  return 0;
}

uint32_t seed_tenants(SeedContext&, uint32_t* made) {
  for (uint8_t t = 1; t <= 4; ++t) {
    uint8_t firma[DBX__R07201_FIRMA_SIZE] = {};
    uint32_t id;
    if (uint32_t r = take_id(KFGR_IDKIND_LONG, &id)) return r;
    put_u32(firma, DBX__A07201_ID_OFFSET, id);
    std::snprintf(reinterpret_cast<char*>(firma + DBX__A07201_NAME_OFFSET), DBX__A07201_NAME_LENGTH, "Firma %u",
                  static_cast<unsigned>(t));
    firma[DBX__A07201_FIRMEN_NR_OFFSET] = t;
    firma[DBX__A07201_AKT_VTEL_ANRUVAR_OFFSET] = 1;
    // Exchange-line permissions: the attendant at level 0, and a call switched from origin
    // level n keeps level n (the least a level may be given), so the record reads back valid.
    firma[DBX__A07201_BER_VTEL_AMT_OFFSET] = VS_AMTSBER_STUFE0;
    for (uint8_t level = 1; level <= 7; ++level)
      firma[DBX__A07201_BER_ZUTEILUNG_AL_OFFSET + level] = static_cast<uint8_t>(VS_AMTSBER_STUFE0 + level);
    if (uint32_t r = dbv072__01_crt_firma(firma, client())) return r;
    ++*made;
    // All ten call variants (0-9) of the tenant: their names and destinations are read and
    // written ten at a time.
    for (uint8_t v = 0; v <= 9; ++v) {
      uint8_t variant[DBX__R07401_VTEL_ANRUFVAR_SIZE] = {};
      variant[DBX__A07401_FIRMENNUMMER_OFFSET] = t;
      variant[DBX__A07401_VARIANTENNR_OFFSET] = v;
      std::snprintf(reinterpret_cast<char*>(variant + DBX__A07401_VARIANTENNAME_OFFSET),
                    DBX__A07401_VARIANTENNAME_LENGTH, "Variante %u", static_cast<unsigned>(v));
      if (uint32_t r = dbv074__01_crt_vavar(variant, client())) return r;
      ++*made;
    }
  }
  return 0;
}

uint32_t seed_trunk_group(SeedContext&, uint32_t* made) {
  uint8_t bndl[DBX__R07001_BUENDEL_SIZE] = {};
  uint32_t id;
  if (uint32_t r = take_id(KFGR_IDKIND_LONG, &id)) return r;
  put_u32(bndl, DBX__A07001_ID_OFFSET, id);
  bndl[DBX__A07001_BUENDEL_NR_OFFSET] = 1;
  bndl[DBX__A07001_LEITUNGS_TYP_OFFSET] = 1;
  bndl[DBX__A07001_ZIFF_BEW_GRP_OFFSET] = 1;
  bndl[DBX__A07001_RICHTUNG_OFFSET] = 3;
  if (uint32_t r = dbv070__01_crt_buendel(bndl, client())) return r;
  ++*made;

  // Its access code "0" in digit-evaluation group 1, seizing the trunk group.
  uint8_t rnr[DBX__R09201_RNR_SIZE] = {};
  uint32_t rid;
  if (uint32_t r = take_id(KFGR_IDKIND_LONG, &rid)) return r;
  put_u32(rnr, DBX__A09201_ID_OFFSET, rid);
  rnr[DBX__A09201_RNR_OFFSET] = '0';
  rnr[DBX__A09201_RNR_ZIFF_BEW_GRP_OFFSET] = 1;
  rnr[DBX__A09201_RNR_BEW_ERG_OFFSET] = 4;
  rnr[DBX__A09201_RNR_TYP_OFFSET] = 4;
  rnr[DBX__A09201_RNR_UR_GRP_OFFSET] = 1;
  rnr[DBX__A09201_RNR_KURZW_GRP_OFFSET] = 255;
  if (uint32_t r = dbv092__01_crt_rnr(rnr, client())) return r;
  ++*made;
  const char number[9] = {'0'};
  if (uint32_t r = dbv070__02_conn_buendel_to_rnr(&id, rec::RnrKey(1, number).bytes, client())) return r;
  return kfgr_rnrtab_add("0\0\0\0", 3) ? 0u : static_cast<uint32_t>(DBV_ERROR);
}

uint32_t seed_user_groups(SeedContext&, uint32_t* made) {
  for (uint8_t role = 1; role <= 2; ++role) {
    uint8_t grp[DBX__R24001_BENUTZER_GRUPPE_SIZE] = {};
    uint32_t id;
    if (uint32_t r = take_id(KFGR_IDKIND_LONG, &id)) return r;
    put_u32(grp, DBX__A24001_ID_OFFSET, id);
    std::snprintf(reinterpret_cast<char*>(grp + DBX__A24001_GRUPPEN_NAME_OFFSET), DBX__A24001_GRUPPEN_NAME_LENGTH,
                  "%s", kUserGroups[role - 1]);
    grp[DBX__A24001_GRP_KENNZ_OFFSET] = 3;  // built-in group
    grp[DBX__A24001_KONF_ALLG_OFFSET] = role;
    // A standard group cannot be changed: its members may keep as many personal telephone-book
    // entries as the system holds, so that the first administrator can keep a book (a group of
    // one's own sets a smaller limit).
    put_u16(grp, DBX__A24001_MAX_PERS_TBUCH_OFFSET, kPersonalEntriesMax);
    // Administrators may configure everything; users their own settings only. Each right has
    // its own value for "active": 4 for voice mail, call distribution, its statistics, the
    // queue application and remote service, 1 for the others.
    for (size_t off = DBX__A24001_KONF_IVM_OFFSET; off <= DBX__A24001_KONF_RSA_OFFSET; ++off)
      grp[off] = role == 1 ? 1 : 0;
    if (role == 1)
      for (size_t off : {DBX__A24001_KONF_IVM_OFFSET, DBX__A24001_KONF_ACD_OFFSET, DBX__A24001_KONF_ACDSTAT_OFFSET,
                         DBX__A24001_KONF_QIXO_OFFSET, DBX__A24001_KONF_RSA_OFFSET})
        grp[off] = 4;
    if (uint32_t r = dbv240__01_crt_benutzer_gruppe(grp, client())) return r;
    ++*made;
  }
  return 0;
}

// The general-data records the settings routines read: blank fixed-position texts, as a new
// system holds them (application settings, charge recording and printing, charge curves and
// accounts). A routine that finds its record missing answers 11, so a new database has them.
constexpr uint16_t kGeneralDataRecords[] = {32,  48,  64,  65,  66,  80,  81,  82,  83,  84,  85,  86,  87,  88,
                                            89,  90,  91,  92,  93,  94,  95,  128, 144, 176, 180, 181, 182, 192};

uint32_t seed_general_data(SeedContext& s, uint32_t* made) {
  for (uint16_t number : kGeneralDataRecords) {
    uint8_t rec[DBX__R21101_ALLG_GP_DATEN_SIZE] = {};
    std::memcpy(rec + DBX__A21101_ID_OFFSET, &number, 2);
    uint8_t* d = rec + DBX__A21101_DATEN_OFFSET;
    std::memset(d, ' ', DBX__A21101_DATEN_LENGTH);
    // The charge print format a new system starts with, so that its format reads: charge
    // records and monthly reports by tenant ("0"), counters not shared ("N"), the system's
    // language, no page length (no form feed) and empty header lines.
    if (number == 48) std::memcpy(d + 4, "00N", 3);
    if (number == 32) d[4] = static_cast<uint8_t>('0' + s.language % 10);
    if (number == 64 || number == 65 || number == 66) d[5] = 0;
    if (uint32_t r = dbv211__01_crt_allg_gp_daten(rec, client())) return r;
    ++*made;
  }
  // The settings these records hold take the factory values of the image, as the routines'
  // defaults give them: the wake-up settings, the PIN parameters and the charge pulse value.
  if (!kfgr__vs_appwecken2_set(kfgr__vs_appwecken2_default().value).ok) return static_cast<uint32_t>(DBV_ERROR);
  if (!kfgr__vs_apppinpar2_set(kfgr__vs_apppinpar2_default().value).ok) return static_cast<uint32_t>(DBV_ERROR);
  return charges::settings_seed();
}

// The system timers 1-63 with their factory values.
uint32_t seed_timers(SeedContext&, uint32_t* made) {
  for (uint32_t n = 1; n <= kTimerCount; ++n) {
    uint8_t rec[DBX__R00701_ZEITGEBER_SIZE] = {};
    put_u32(rec, DBX__A00701_ZG_WERT_OFFSET, timer_default_ms(n));
    rec[DBX__A00701_ZG_ART_OFFSET] = static_cast<uint8_t>(n);
    if (uint32_t r = dbv007__01_crt_zeitgeber(rec, client())) return r;
    ++*made;
  }
  return 0;
}

// The 50 timed-task slots a system holds from its creation, all switched off (no time, no
// weekdays): trunk permission up and down for groups 1-2, DDI bar and release of windows 1-3 for
// groups 1-2, switchings 1-8 of tenants 1-4, deleting callbacks and the reset. The routines only
// change existing slots.
uint32_t seed_timed_tasks(SeedContext&, uint32_t* made) {
  auto make = [&](uint8_t type, uint8_t group, uint8_t direction, uint8_t interval) -> uint32_t {
    uint8_t rec[DBX__R00601_ZEITAUFTRAG_SIZE] = {};
    rec[DBX__A00601_ZA_AUFTRAG_OFFSET] = type;
    rec[DBX__A00601_ZA_BU_GRUPPE_OFFSET] = group;
    rec[DBX__A00601_ZA_RICHTUNG_OFFSET] = direction;
    rec[DBX__A00601_ZA_INTERVALL_NR_OFFSET] = interval;
    if (uint32_t r = dbv006__01_crt_zeitauftrag(rec, client())) return r;
    ++*made;
    return 0;
  };
  for (uint8_t group = 1; group <= 2; ++group)
    for (uint8_t direction = 1; direction <= 2; ++direction)
      if (uint32_t r = make(1, group, direction, 0)) return r;
  for (uint8_t group = 1; group <= 2; ++group)
    for (uint8_t action = 1; action <= 2; ++action)
      for (uint8_t window = 1; window <= 3; ++window)
        if (uint32_t r = make(2, group, action, window)) return r;
  for (uint8_t tenant = 1; tenant <= 4; ++tenant)
    for (uint8_t switching = 1; switching <= 8; ++switching)
      if (uint32_t r = make(3, tenant, switching, 0)) return r;
  if (uint32_t r = make(4, 0, 0, 0)) return r;
  return make(5, 0, 0, 0);
}

struct SeedStep {
  kfgr_seed_row_t row;
  uint32_t (*build)(SeedContext&, uint32_t* made);
};

// Order matters: the system record first (its presence marks a seeded database), the free-id
// lists before anything that takes an id.
const SeedStep kSteps[] = {
    {{"system records", 18}, seed_system},
    {{"free-id list heads", 2}, seed_free_lists},
    {{"DECT system record", 1}, seed_dect},
    {{"system H.323 settings", 1}, seed_h323},
    {{"frame 1 with its controller and line modules", 4}, seed_frame},
    {{"tenants 1-4 with call variants 0-9", 44}, seed_tenants},
    {{"trunk group 1 with access code 0", 2}, seed_trunk_group},
    {{"standard user groups", 2}, seed_user_groups},
    {{"general-data records of the settings", static_cast<uint32_t>(std::size(kGeneralDataRecords))}, seed_general_data},
    {{"system timers 1-63", kTimerCount}, seed_timers},
    {{"timed-task slots, switched off", 50}, seed_timed_tasks},
};

}  // namespace

uint32_t seed_build(SeedContext& s) {
  s.records = 0;
  // One transaction: the initial records cost one durable commit, and a failure leaves the database empty.
  kfgr_transaction tx;
  if (!tx.active()) {
    s.failed_step = "transaction";
    return seed_fail(tx.begin_result());
  }
  for (const SeedStep& step : kSteps) {
    uint32_t made = 0;
    uint32_t r = step.build(s, &made);
    s.records += made;
    if (r != 0) {
      s.failed_step = step.row.what;
      s.records = 0;
      return seed_fail(r);
    }
  }
  if (uint32_t r = tx.commit()) {
    s.failed_step = "commit";
    s.records = 0;
    return seed_fail(r);
  }
  return 0;
}

}  // namespace kfgr

const kfgr_seed_row_t* kfgr_seed_rows(size_t* count) {
  static kfgr_seed_row_t rows[std::size(kfgr::kSteps)];
  for (size_t i = 0; i < std::size(kfgr::kSteps); ++i) rows[i] = kfgr::kSteps[i].row;
  if (count) *count = std::size(rows);
  return rows;
}
