// Offline start-up: seed a new database, or have the in-memory state rebuilt from an existing one
// when it is first needed.
#include <cstring>
#include <utility>
#include <vector>

#include "dbv/recaccess.h"
#include "dbx_schema.h"
#include "internal.h"
#include "kfgr/app_settings.h"
#include "kfgr/helpers.h"
#include "kfgr/terminals.h"
#include "platform/bytes.h"
#include "seed.h"

// The dialling codes of the countries the service record numbers 1 to 25 (Russia's 7 is its
// number too).
uint32_t kfgr_country_number(uint32_t code) {
  static constexpr std::pair<uint32_t, uint32_t> kDialling[] = {
      {49, 1}, {44, 2}, {41, 3}, {34, 4}, {33, 5}, {39, 6}, {32, 8}, {31, 9}, {420, 10}, {43, 11}, {45, 12}, {421, 13}, {358, 14}, {36, 15}, {48, 16}, {375, 17}, {372, 18}, {371, 19}, {370, 20}, {380, 21}, {47, 22}, {46, 24}, {886, 25}};
  if (code >= 1 && code <= 25) return code;
  for (const auto& [dialling, number] : kDialling)
    if (code == dialling) return number;
  return 0;
}

namespace kfgr {

void default_image_fill(kfgr_default_image_t& image, uint32_t, uint32_t language, const char* base_number,
                        uint32_t) {
  std::memset(&image, 0, sizeof(image));
  uint8_t* b = image.bytes;
  b[3004] = static_cast<uint8_t>(language);               // default user language
  std::memcpy(b + 4952, base_number, std::strlen(base_number));  // start number of new terminals
  b[3334] = 1;                                             // MSN port protocol
  platform::put_u32(b, 5260, 9600);                        // terminal baud rate
  b[5727] = 1;                                             // layer-2 service id
  b[4932] = 0;                                             // DECT enrolment state
  std::memcpy(b + 6100, "800", 3);                         // start number of new hunt groups
  b[6104] = 1;                                             // hunt-group waiting kind
  b[6105] = 1;                                             // hunt-group search kind
  platform::put_u16(b, 6106, 20);                          // hunt-group minimum ring time
  platform::put_u32(b, 6108, 1);                           // hunt-group member may switch out
  // Network defaults: new DHCP and TFTP entries, the codec of new network components and the
  // MAC prefix proposed for new IP terminals (a locally administered one).
  std::memcpy(b + 11800, "DHCP-Server", 11);
  b[11832] = 1;
  std::memcpy(b + 11840, "TFTP-Server", 11);
  b[11872] = 1;
  b[11873] = 10;                                           // parallel TFTP transfers
  b[11876] = 1;                                            // G.711
  platform::put_u16(b, 11878, 20);                         // packet time, ms
  b[11880] = 0x02;
  // Packet times offered per codec (ms, up to ten each): those the codec check accepts.
  const std::pair<size_t, std::vector<uint32_t>> packet_times[] = {
      {kfgr_image::kCodecList1, {10, 20, 30}},
      {kfgr_image::kCodecList2, {30, 60}},
      {kfgr_image::kCodecList4, {10, 20, 30, 40, 50, 60, 70, 80}},
  };
  for (const auto& [at, times] : packet_times)
    for (size_t i = 0; i < times.size(); ++i) platform::put_u32(b, at + 4 * i, times[i]);
  // Labels of team keys, 32-byte slots (German for language 1, else English; Windows-1252).
  struct TeamLabel {
    size_t offset;
    const char* german;
    const char* english;
  };
  static constexpr TeamLabel kTeamLabels[] = {
      {3589, "Intern: ", "Internal: "},        {3621, "Extern: ", "External: "},
      {3781, "Pers\xF6nlich", "Personal"},     {3813, "Geb\xFChren", "Call cost"},
      {3845, "Anrufvariante", "Call variant"}, {3877, "\xDC" "bergabe", "Call transfer"},
      {3909, "Anrufliste", "Call list"},       {3941, "Verm.-Tel.", "Terminal active"},
      {4005, "Direkt: ", "Direct: "},
  };
  for (const TeamLabel& l : kTeamLabels) {
    const char* text = language == 1 ? l.german : l.english;
    std::memcpy(b + l.offset, text, std::strlen(text));
  }
  for (uint32_t n = 1; n <= kTimerCount; ++n) platform::put_u32(b, kImageTimers + 4 * (n - 1), timer_default_ms(n));
  kfgr_app_settings_image_fill(b);
}

namespace {

// Language of a country variant when the caller gives none.
uint32_t language_of(uint32_t country) {
  switch (country) {
    case 1: return 1;  // German
    case 3: return 3;  // French
    default: return 2; // English
  }
}

bool valid_base_number(const char* text) {
  size_t n = strnlen(text, 5);
  if (n == 0 || n > 4) return false;
  for (size_t i = 0; i < n; ++i)
    if (text[i] < '0' || text[i] > '9') return false;
  return true;
}

// Fills the number tables from the call-number records: seizure codes go to table 3, every
// other number of digit-evaluation group 1 to table 1.
bool rebuild_number_tables() {
  constexpr int32_t kBatch = 100;
  static uint8_t list[12 + kBatch * DBX__R09201_RNR_SIZE];
  uint8_t after[10] = {};
  bool first = true;
  for (;;) {
    std::memset(list, 0, sizeof(list));
    platform::put_u16(list, 0, sizeof(list));
    uint32_t res = dbv092__01_dld_get_all_rnr(after, list, kBatch, first ? 0 : 1, client());
    if (res == DBV_NOT_FOUND) return true;
    if (res != DBV_OK) return false;
    uint32_t count = platform::get_u32(list, 4);
    if (count == 0) return true;
    for (uint32_t i = 0; i < count; ++i) {
      const uint8_t* r = list + 12 + i * DBX__R09201_RNR_SIZE;
      const char* number = reinterpret_cast<const char*>(r + DBX__A09201_RNR_OFFSET);
      if (r[DBX__A09201_RNR_ZIFF_BEW_GRP_OFFSET] == 1 && strnlen(number, 9) <= 4) {
        char slot[4] = {};
        std::memcpy(slot, number, strnlen(number, 4));
        uint8_t result = r[DBX__A09201_RNR_BEW_ERG_OFFSET];
        kfgr_rnrtab_add(slot, result == 4 || result == 5 ? 3 : 1);
      }
      after[0] = r[DBX__A09201_RNR_ZIFF_BEW_GRP_OFFSET];
      std::memcpy(after + 1, number, 9);
    }
    first = false;
    if (count < static_cast<uint32_t>(kBatch)) return true;
  }
}

// Terminal numbers also go into the tables of their terminal kind.
bool add_terminal_numbers() {
  constexpr int32_t kBatch = 50;
  static uint8_t list[12 + kBatch * DBX__R04001_ENDGERAET_SIZE];
  uint32_t after = 0;
  for (;;) {
    std::memset(list, 0, 12);
    platform::put_u16(list, 0, sizeof(list));
    uint32_t res = dbv000__01_gen_dld_get_recs(DBX__A04001_ID, &after, 4, DBX__R04001_ENDGERAET_SIZE, kBatch,
                                               after ? 1 : 0, list, client());
    if (res == DBV_NOT_FOUND) return true;
    if (res != DBV_OK) return false;
    uint32_t count = platform::get_u32(list, 4);
    for (uint32_t i = 0; i < count; ++i) {
      const uint8_t* eg = list + 12 + i * DBX__R04001_ENDGERAET_SIZE;
      after = platform::get_u32(eg, DBX__A04001_ID_OFFSET);
      uint8_t type = eg[DBX__A04001_TYP_OFFSET];
      char number[4] = {};
      std::memcpy(number, eg + DBX__A04001_RNR_OFFSET, strnlen(reinterpret_cast<const char*>(eg + DBX__A04001_RNR_OFFSET), 4));
      if (type == 24 || number[0] == 0) continue;  // parallel parts share their main part's number
      kfgr_rnrtab_add_terminal(number, type, eg[DBX__A04001_HW_EG_TYP_OFFSET]);
    }
    if (count < static_cast<uint32_t>(kBatch)) return true;
  }
}

// Both, when a number table is first asked for.
bool build_number_tables() { return rebuild_number_tables() && add_terminal_numbers(); }

}  // namespace
}  // namespace kfgr

int kfgr__offline_init3(uint32_t country, uint32_t language, const char* base_number, uint32_t system_type) {
  const char* base = base_number && base_number[0] ? base_number : "100";
  if (!kfgr::valid_base_number(base)) return 0;
  // A country the caller names by neither number nor dialling code: the default variant's, Germany.
  country = kfgr_country_number(country);
  if (country == 0) country = 1;
  if (language == 0) language = kfgr::language_of(country);
  dbv_client_t* c = kfgr_g1__get_dbinf_ptr(2);
  if (!c) return 0;
  // The terminal counters kept beside the database are counted again from this one when first
  // needed: those of a database started earlier in the process are not its own.
  kfgr_eg_counters_forget();
  kfgr_default_image_t* image = kfgr_g1__get_fsptr(2);
  if (!image) image = kfgr_g1__get_fsptr(1);
  if (!image) return 0;

  uint8_t service[DBX__R00101_ANLAGE_SERVICE_SIZE] = {};
  uint16_t key = 1;
  uint32_t res = dbv001__01_get_anlage_service(&key, service, c);
  if (res == DBV_NOT_FOUND) {
    kfgr::rnrtab_free_all();
    kfgr::SeedContext s{country, language, base, system_type == 2 ? 2u : 1u};
    // The seed stores the settings' factory values, which the routines' defaults read here.
    kfgr_app_settings_image_fill(image->bytes);
    if (kfgr::seed_build(s) != 0) {
      kfgr::rnrtab_free_all();  // the tables named numbers the aborted seed did not keep
      return 0;
    }
    kfgr::default_image_fill(*image, country, language, base, s.system_type);
    return 1;
  }
  if (res != DBV_OK) return 0;

  // An existing database keeps its own variant: language, country and base number come from it.
  char stored_base[5] = {};
  std::memcpy(stored_base, service + DBX__A00101_ANL_NUMMER_OFFSET, 4);
  if (kfgr::valid_base_number(stored_base)) base = stored_base;
  if (service[DBX__A00101_ANL_SPRACH_KNG_OFFSET]) language = service[DBX__A00101_ANL_SPRACH_KNG_OFFSET];
  if (service[DBX__A00101_ANL_LAND_OFFSET]) country = service[DBX__A00101_ANL_LAND_OFFSET];
  kfgr::rnrtab_build_later(kfgr::build_number_tables);
  kfgr::default_image_fill(*image, country, language, base, kfgr_anlage_typ_get());
  return 1;
}

int kfgr__offline_init() { return kfgr__offline_init3(1, 1, "100", 1); }
