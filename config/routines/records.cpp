// Stand-in views of the record families not yet generated into recaccess (see records.h).
#include "records.h"

#include <cstring>

#include "dbx_schema.h"
#include "kfgr/kfgr.h"
#include "pattern.h"
#include "platform/bytes.h"

namespace kfgr::rec {
namespace {

using dbv::RowConnect;
using dbv::RowField;
using dbv::ViewRow;

// The client pointer is asked for on every request and kept out of the static views, which are
// built once and live on.
dbv_client_t* client() { return kfgr_g1__get_dbinf_ptr(2); }

// Value-initialising r leaves connect, fields and set empty unless a function fills them in.
// Creates pass 0 for key field and key width, connects pass 0 for the image size. No two requests
// in this code share a family and operation pair, so a new view needs an unused one.
ViewRow row(uint16_t family, uint16_t operation, uint32_t record, uint16_t image, uint32_t key_field,
            uint16_t key_width) {
  ViewRow r{};
  r.family = family;
  r.operation = operation;
  r.record = record;
  r.image = image;
  r.key_field = key_field;
  r.key_width = key_width;
  return r;
}

// Number key {group, 9 characters} as the compound key lays it out.
struct RnrKey {
  uint8_t bytes[10];
  RnrKey(uint8_t group, const char number[9]) {
    bytes[0] = group;
    // Copies all 9 bytes without stopping at a terminator, so the caller's array must be that long
    // and padded as the stored number is.
    std::memcpy(bytes + 1, number, 9);
  }
};

constexpr uint16_t kEg = DBX__R04001_ENDGERAET_SIZE;
constexpr uint16_t kRnr = DBX__R09201_RNR_SIZE;

}  // namespace

// The static view is built on the first call and reused after that, as are the other static views
// below. Only values that stay the same may go into it; key and image are passed per call.
uint32_t get_endgeraet_by_id(uint32_t id, void* image) {
  static const ViewRow r = row(40, 2, DBX__R04001_ENDGERAET, kEg, DBX__A04001_ID, 4);
  return dbv::view_read(r, &id, image, client());
}

uint32_t get_endgeraet(const uint8_t key[4], void* image) {
  static const ViewRow r = row(40, 1, DBX__R04001_ENDGERAET, kEg, DBX__C04001_REAC, 4);
  return dbv::view_read(r, key, image, client());
}

uint32_t crt_endgeraet(const void* image) {
  // The create also links the new terminal to its owner. The last two numbers say that the owner's
  // key is 3 bytes long and lies at byte 174 of the image, the place where crt_taste uses a named
  // offset.
  static const RowConnect c{DBX__S01301_ANSCHL_TO_ENDG, DBX__C01301_REA, 3, 174};
  static const ViewRow r = [] {
    ViewRow v = row(40, 3, DBX__R04001_ENDGERAET, kEg, 0, 0);
    // The view keeps only a pointer, so c has to be static like the view itself.
    v.connect = &c;
    return v;
  }();
  return dbv::view_create(r, image, client());
}

// Each list element is packed from five fields given as field, width and offset: 4 bytes of id,
// then four single bytes at 4 to 7, which fills the 8-byte element. An after_id of 0 starts at the
// first terminal; passing the last id received continues behind it.
uint32_t dld_eg_keys1(uint32_t after_id, void* list, int32_t count) {
  static const RowField f[] = {{DBX__A04001_ID, 4, 0},
                               {DBX__A04001_RAHMENNR, 1, 4},
                               {DBX__A04001_EINBAUPLATZ, 1, 5},
                               {DBX__A04001_ANSCHLUSSNR, 1, 6},
                               {DBX__A04001_CRI, 1, 7}};
  static const ViewRow r = [] {
    ViewRow v = row(40, 4, DBX__R04001_ENDGERAET, kEg, DBX__A04001_ID, 4);
    v.fields = f;
    v.field_count = 5;
    v.element = 8;
    return v;
  }();
  return dbv::view_download(r, &after_id, list, count, after_id ? 1 : 0, client());
}

namespace {
// Reads the first member of the terminal's sub-record set with the given fields.
uint32_t read_subrecord(const ViewRow& r, const uint8_t key[4], uint8_t* out, size_t size) {
  uint8_t list[16 + 96] = {};
  // The list header takes 16 bytes: the total size goes in at offset 0 before the call, and the
  // member count is read at offset 8 afterwards. The 96 bytes behind it are the upper limit for
  // size.
  platform::put_u16(list, 0, sizeof(list));
  uint32_t res = dbv::view_read_members(r, key, list, client());
  if (res != DBV_OK) return res;
  if (platform::get_u32(list, 8) == 0) return DBV_NOT_FOUND;
  std::memcpy(out, list + 16, size);
  return DBV_OK;
}
}  // namespace

// Packs the MAC address (6 bytes), the IP address (4) and two single bytes into 12 bytes without
// gaps. The element size and the size given to read_subrecord have to agree.
uint32_t get_endg_ip(const uint8_t key[4], uint8_t out[12]) {
  static const RowField f[] = {{DBX__A04701_MAC_ADDRESS, 6, 0},
                               {DBX__A04701_IP_ADDRESS, 4, 6},
                               {DBX__A04701_REG_KZ, 1, 10},
                               {DBX__A04701_IP_SOFT, 1, 11}};
  static const ViewRow r = [] {
    ViewRow v = row(40, 5, DBX__R04001_ENDGERAET, kEg, DBX__C04001_REAC, 4);
    v.fields = f;
    v.field_count = 4;
    v.element = 12;
    v.set = DBX__S04002_ENDG_TO_UNTERTYP;
    return v;
  }();
  return read_subrecord(r, key, out, 12);
}

// Needs two requests: the record is created first and then linked to the terminal, because the
// connect looks the new record up by its MAC address. If the create fails, the connect is not
// tried.
uint32_t crt_endg_ip(const uint8_t key[4], const uint8_t image[12]) {
  static const ViewRow r = row(47, 1, DBX__R04701_ENDG_IP, DBX__R04701_ENDG_IP_SIZE, 0, 0);
  uint32_t res = dbv::view_create(r, image, client());
  if (res != DBV_OK) return res;
  static const RowConnect c{DBX__S04002_ENDG_TO_UNTERTYP, DBX__C04001_REAC, 4, 0};
  static const ViewRow k = [] {
    ViewRow v = row(47, 2, DBX__R04701_ENDG_IP, 0, DBX__A04701_MAC_ADDRESS, 6);
    v.connect = &c;
    v.record_arg = 1;
    return v;
  }();
  // The image serves as the key here: its first 6 bytes are the MAC address.
  return dbv::view_connect(k, image, key, client());
}

// The seven fields keep fixed places in the 90-byte result and leave gaps between them: nothing is
// mapped to bytes 10 to 69, 85 or 89. The list has room for one such element, as two would need
// 180 bytes.
uint32_t get_endg_dect2(const uint8_t key[4], uint8_t out[90]) {
  static const RowField f[] = {{DBX__A04902_PP_NR, 2, 0},
                               {DBX__A04902_AC, 8, 2},
                               {DBX__A04902_IPEI, 14, 70},
                               {DBX__A04902_PORT_NR, 1, 84},
                               {DBX__A04902_PORT_ANZAHL, 1, 86},
                               {DBX__A04902_WILDCARD, 1, 87},
                               {DBX__A04902_SUBSCR_STATE, 1, 88}};
  static const ViewRow r = [] {
    ViewRow v = row(40, 6, DBX__R04001_ENDGERAET, kEg, DBX__C04001_REAC, 4);
    v.fields = f;
    v.field_count = 7;
    v.element = 90;
    v.set = DBX__S04002_ENDG_TO_UNTERTYP;
    return v;
  }();
  uint8_t list[16 + 96] = {};
  platform::put_u16(list, 0, sizeof(list));
  uint32_t res = dbv::view_read_members(r, key, list, client());
  if (res != DBV_OK) return res;
  if (platform::get_u32(list, 8) == 0) return DBV_NOT_FOUND;
  std::memcpy(out, list + 16, 90);
  return DBV_OK;
}

// The answer is a 4-byte owner flag, the terminal image and then the tenant image, whose first 4
// bytes are taken as the id. A terminal without a tenant gives DBV_OK with *tenant_id 0.
uint32_t get_endg_ass_firma(const uint8_t key[4], uint32_t* tenant_id) {
  static const ViewRow r = [] {
    ViewRow v = row(40, 7, DBX__R04001_ENDGERAET, kEg, DBX__C04001_REAC, 4);
    v.set = DBX__S07202_FIRMA_TO_ENDG;
    v.owner_image = DBX__R07201_FIRMA_SIZE;
    return v;
  }();
  // The buffer outlives the call, so it is cleared each time, and calls must not overlap.
  static uint8_t out[4 + kEg + DBX__R07201_FIRMA_SIZE];
  std::memset(out, 0, sizeof(out));
  uint32_t res = dbv::view_read_with_owner(r, key, out, client());
  *tenant_id = 0;
  if (res == DBV_OK && platform::get_u32(out, 0) != 0) *tenant_id = platform::get_u32(out, 4 + kEg);
  return res;
}

uint32_t conn_endg_to_firma(const uint8_t key[4], uint8_t tenant_number) {
  static const RowConnect c{DBX__S07202_FIRMA_TO_ENDG, DBX__A07201_FIRMEN_NR, 1, 0};
  static const ViewRow r = [] {
    ViewRow v = row(40, 8, DBX__R04001_ENDGERAET, 0, DBX__C04001_REAC, 4);
    v.connect = &c;
    v.record_arg = 1;
    return v;
  }();
  return dbv::view_connect(r, key, &tenant_number, client());
}

uint32_t get_rnr(uint8_t group, const char number[9], void* image) {
  static const ViewRow r = row(92, 1, DBX__R09201_RNR, kRnr, DBX__C09201_RNR, 10);
  RnrKey k(group, number);
  return dbv::view_read(r, k.bytes, image, client());
}

uint32_t crt_rnr(const void* image) {
  static const ViewRow r = row(92, 2, DBX__R09201_RNR, kRnr, 0, 0);
  return dbv::view_create(r, image, client());
}

// A null after_key starts at the first number; otherwise the list goes on behind that 10-byte key,
// laid out as in RnrKey.
uint32_t dld_rnr(const uint8_t* after_key, void* list, int32_t count) {
  static const ViewRow r = row(92, 3, DBX__R09201_RNR, kRnr, DBX__C09201_RNR, 10);
  return dbv::view_download(r, after_key, list, count, after_key ? 1 : 0, client());
}

namespace {
// Shared by the functions that link a number to an owner. c and v are locals, not static, because
// the set and owner field change with each caller; the pointer in v only has to last until
// view_connect returns. owner_width must match what owner_key points to: 4 for the ids, 1 for a
// tenant number, 5 for the compound key in conn_rnr_to_taste.
uint32_t connect_rnr(uint16_t operation, uint32_t set, uint32_t owner_field, uint16_t owner_width, uint8_t group,
                     const char number[9], const void* owner_key) {
  RowConnect c{set, owner_field, owner_width, 0};
  ViewRow v = row(92, operation, DBX__R09201_RNR, 0, DBX__C09201_RNR, 10);
  v.connect = &c;
  v.record_arg = 1;
  RnrKey k(group, number);
  return dbv::view_connect(v, k.bytes, owner_key, client());
}
}  // namespace

uint32_t conn_rnr_to_endg(uint8_t group, const char number[9], uint32_t terminal_id) {
  return connect_rnr(4, DBX__S04009_ENDG_TO_RNR, DBX__A04001_ID, 4, group, number, &terminal_id);
}

uint32_t conn_rnr_to_bndl(uint8_t group, const char number[9], uint32_t trunk_group_id) {
  return connect_rnr(5, DBX__S07006_BUENDEL_TO_RNR, DBX__A07001_ID, 4, group, number, &trunk_group_id);
}

uint32_t conn_rnr_to_firma(uint8_t group, const char number[9], uint8_t tenant_number) {
  return connect_rnr(6, DBX__S07208_FIRMA_TO_RNR, DBX__A07201_FIRMEN_NR, 1, group, number, &tenant_number);
}

// Looks the number up and follows the set to its owner in one request. DBV_OK with *found 0 means
// the number exists but belongs to no terminal; terminal_image is then left alone. The answer
// holds the owner flag at 0, the number at 4 and the terminal at 4 + kRnr.
uint32_t get_rnr_ass_eg(uint8_t group, const char number[9], uint32_t* found, void* terminal_image) {
  static const ViewRow r = [] {
    ViewRow v = row(92, 7, DBX__R09201_RNR, kRnr, DBX__C09201_RNR, 10);
    v.set = DBX__S04009_ENDG_TO_RNR;
    v.owner_image = kEg;
    return v;
  }();
  uint8_t out[4 + kRnr + kEg] = {};
  RnrKey k(group, number);
  uint32_t res = dbv::view_read_with_owner(r, k.bytes, out, client());
  *found = 0;
  if (res == DBV_OK && platform::get_u32(out, 0) != 0) {
    *found = 1;
    std::memcpy(terminal_image, out + 4 + kRnr, kEg);
  }
  return res;
}

uint32_t crt_name(const void* image) {
  static const ViewRow r = row(91, 1, DBX__R09101_TBUCH, DBX__R09101_TBUCH_SIZE, 0, 0);
  return dbv::view_create(r, image, client());
}

uint32_t conn_name_to_rnr(uint32_t name_id, uint8_t group, const char number[9]) {
  return connect_rnr(8, DBX__S09101_TBUCH_TO_RNR, DBX__A09101_ID, 4, group, number, &name_id);
}

uint32_t get_name_ass_rnr(uint8_t group, const char number[9], uint32_t* found, char name[17]) {
  static const ViewRow r = [] {
    ViewRow v = row(91, 2, DBX__R09201_RNR, kRnr, DBX__C09201_RNR, 10);
    v.set = DBX__S09101_TBUCH_TO_RNR;
    v.owner_image = DBX__R09101_TBUCH_SIZE;
    return v;
  }();
  uint8_t out[4 + kRnr + DBX__R09101_TBUCH_SIZE] = {};
  RnrKey k(group, number);
  uint32_t res = dbv::view_read_with_owner(r, k.bytes, out, client());
  *found = 0;
  // The name is cleared on every path, so a missing owner or a failed read gives an empty string,
  // and the 16 bytes copied below always leave a terminator.
  std::memset(name, 0, 17);
  if (res == DBV_OK && platform::get_u32(out, 0) != 0) {
    *found = 1;
    std::memcpy(name, out + 4 + kRnr + DBX__A09101_TB_NAME_OFFSET, 16);
  }
  return res;
}

uint32_t crt_freie_nr_liste(const void* image) {
  static const ViewRow r = row(86, 1, DBX__R08601_FREIE_NR_LISTE, DBX__R08601_FREIE_NR_LISTE_SIZE, 0, 0);
  return dbv::view_create(r, image, client());
}

uint32_t get_freie_nr_liste(uint8_t kind, void* image) {
  static const ViewRow r =
      row(86, 2, DBX__R08601_FREIE_NR_LISTE, DBX__R08601_FREIE_NR_LISTE_SIZE, DBX__A08601_LISTENART, 1);
  return dbv::view_read(r, &kind, image, client());
}

uint32_t set_freie_nr_liste(uint8_t kind, uint32_t last_taken) {
  static const RowField f[] = {{DBX__A08601_LETZT_BELEGT, 4, 0}};
  static const ViewRow r = [] {
    ViewRow v = row(86, 3, DBX__R08601_FREIE_NR_LISTE, 0, DBX__A08601_LISTENART, 1);
    v.fields = f;
    v.field_count = 1;
    return v;
  }();
  return dbv::view_update_fields(r, &kind, &last_taken, client());
}

uint32_t crt_freie_nummer(const void* image) {
  static const ViewRow r = row(85, 1, DBX__R08501_FREIE_NUMMER, DBX__R08501_FREIE_NUMMER_SIZE, 0, 0);
  return dbv::view_create(r, image, client());
}

// The 8-byte key holds the kind at byte 0, zeros at 1 to 3 and the id from byte 4. The padding is
// sent as part of the key, hence the zeroed array.
uint32_t del_freie_nummer(uint8_t kind, uint32_t id) {
  static const ViewRow r = row(85, 2, DBX__R08501_FREIE_NUMMER, 0, DBX__C08501_FREIE_NUMMER, 8);
  uint8_t key[8] = {};
  key[0] = kind;
  platform::put_u32(key, 4, id);
  return dbv::view_delete(r, key, client());
}

uint32_t first_freie_nummer(uint8_t kind, void* image) {
  static const ViewRow r =
      row(85, 3, DBX__R08501_FREIE_NUMMER, DBX__R08501_FREIE_NUMMER_SIZE, DBX__C08501_FREIE_NUMMER, 8);
  // The key sorts by kind first: the first key after {kind, 0} is the kind's lowest free id when
  // it is of that kind.
  uint8_t key[8] = {};
  key[0] = kind;
  // A download list has a 12-byte header with the count at offset 4, unlike the 16-byte member
  // list header with its count at 8. The 8 bytes behind it hold exactly one record.
  uint8_t list[12 + 8] = {};
  platform::put_u16(list, 0, sizeof(list));
  uint32_t res = dbv::view_download(r, key, list, 1, 1, client());
  if (res != DBV_OK) return res;
  // In the record the kind lies at byte 4, not at byte 0 as in the key. With kind 2 used up, the
  // first key after {2, 0} may be one of kind 3, so list[16] is 3 and the result is DBV_NOT_FOUND.
  if (platform::get_u32(list, 4) == 0 || list[12 + 4] != kind) return DBV_NOT_FOUND;
  std::memcpy(image, list + 12, 8);
  return DBV_OK;
}

uint32_t crt_firma(const void* image) {
  static const ViewRow r = row(72, 1, DBX__R07201_FIRMA, DBX__R07201_FIRMA_SIZE, 0, 0);
  return dbv::view_create(r, image, client());
}

uint32_t get_firma(uint8_t tenant_number, void* image) {
  static const ViewRow r = row(72, 2, DBX__R07201_FIRMA, DBX__R07201_FIRMA_SIZE, DBX__A07201_FIRMEN_NR, 1);
  return dbv::view_read(r, &tenant_number, image, client());
}

// There is no key to continue from, so each call starts at the first tenant and count has to cover
// all the tenants wanted.
uint32_t dld_firma(void* list, int32_t count) {
  static const ViewRow r = row(72, 3, DBX__R07201_FIRMA, DBX__R07201_FIRMA_SIZE, DBX__A07201_FIRMEN_NR, 1);
  return dbv::view_download(r, nullptr, list, count, 0, client());
}

uint32_t crt_buendel(const void* image) {
  static const ViewRow r = row(70, 1, DBX__R07001_BUENDEL, DBX__R07001_BUENDEL_SIZE, 0, 0);
  return dbv::view_create(r, image, client());
}

uint32_t crt_benutzer_gruppe(const void* image) {
  static const ViewRow r = row(240, 1, DBX__R24001_BENUTZER_GRUPPE, DBX__R24001_BENUTZER_GRUPPE_SIZE, 0, 0);
  return dbv::view_create(r, image, client());
}

uint32_t dld_benutzer_gruppe(void* list, int32_t count) {
  static const ViewRow r =
      row(240, 2, DBX__R24001_BENUTZER_GRUPPE, DBX__R24001_BENUTZER_GRUPPE_SIZE, DBX__A24001_ID, 4);
  return dbv::view_download(r, nullptr, list, count, 0, client());
}

uint32_t crt_vtel_anrufvar(const void* image) {
  static const ViewRow r = row(74, 1, DBX__R07401_VTEL_ANRUFVAR, DBX__R07401_VTEL_ANRUFVAR_SIZE, 0, 0);
  return dbv::view_create(r, image, client());
}

}  // namespace kfgr::rec

namespace kfgr::rec {

// Goes through the same set as get_endg_ip and get_endg_dect2; what differs is the record its
// fields belong to. The list has room for exactly one 56-byte element.
uint32_t get_endg_dect(const uint8_t key[4], uint8_t out[56]) {
  static const RowField f[] = {{DBX__A04901_PP_NR, 2, 0}, {DBX__A04901_AC, 8, 2}, {DBX__A04901_IPUI, 14, 38}};
  static const ViewRow r = [] {
    ViewRow v = row(40, 9, DBX__R04001_ENDGERAET, kEg, DBX__C04001_REAC, 4);
    v.fields = f;
    v.field_count = 3;
    v.element = 56;
    v.set = DBX__S04002_ENDG_TO_UNTERTYP;
    return v;
  }();
  uint8_t list[16 + 56] = {};
  platform::put_u16(list, 0, sizeof(list));
  uint32_t res = dbv::view_read_members(r, key, list, client());
  if (res != DBV_OK) return res;
  if (platform::get_u32(list, 8) == 0) return DBV_NOT_FOUND;
  std::memcpy(out, list + 16, 56);
  return DBV_OK;
}

// Works like get_rnr_ass_eg with a key instead of a terminal as the owner: key_image is written
// only when *found is 1.
uint32_t get_rnr_ass_taste(uint8_t group, const char number[9], uint32_t* found, void* key_image) {
  static const ViewRow r = [] {
    ViewRow v = row(92, 9, DBX__R09201_RNR, kRnr, DBX__C09201_RNR, 10);
    v.set = DBX__S04108_TASTE_TO_RNR;
    v.owner_image = DBX__R04101_TASTE_SIZE;
    return v;
  }();
  uint8_t out[4 + kRnr + DBX__R04101_TASTE_SIZE] = {};
  RnrKey k(group, number);
  uint32_t res = dbv::view_read_with_owner(r, k.bytes, out, client());
  *found = 0;
  if (res == DBV_OK && platform::get_u32(out, 0) != 0) {
    *found = 1;
    std::memcpy(key_image, out + 4 + kRnr, DBX__R04101_TASTE_SIZE);
  }
  return res;
}

// The terminal that owns the key is found from the image itself: 4 bytes from
// DBX__A04101_RAHMENNR_OFFSET form its compound key, so they must be filled in before the call.
uint32_t crt_taste(const void* image) {
  static const RowConnect c{DBX__S04001_ENDG_TO_TASTE, DBX__C04001_REAC, 4, DBX__A04101_RAHMENNR_OFFSET};
  static const ViewRow r = [] {
    ViewRow v = row(41, 1, DBX__R04101_TASTE, DBX__R04101_TASTE_SIZE, 0, 0);
    v.connect = &c;
    return v;
  }();
  return dbv::view_create(r, image, client());
}

uint32_t conn_rnr_to_taste(uint8_t group, const char number[9], const uint8_t key_key[5]) {
  return connect_rnr(10, DBX__S04108_TASTE_TO_RNR, DBX__C04101_REACT, 5, group, number, key_key);
}

uint32_t dld_buendel(uint8_t after, void* list, int32_t count) {
  static const ViewRow r = row(70, 2, DBX__R07001_BUENDEL, DBX__R07001_BUENDEL_SIZE, DBX__A07001_BUENDEL_NR, 1);
  return dbv::view_download(r, &after, list, count, after ? 1 : 0, client());
}

}  // namespace kfgr::rec

namespace kfgr::rec {

// A failed read returns before entry is touched. Otherwise entry is filled even when no server
// owns the record, and a *server_id of 0 tells that case apart.
uint32_t get_mactt_ass_ipserv(const uint8_t mac[6], uint8_t entry[20], uint32_t* server_id) {
  static const ViewRow r = [] {
    ViewRow v = row(306, 1, DBX__R30601_MAC_TRANS_TAB, DBX__R30601_MAC_TRANS_TAB_SIZE, DBX__A30601_MAC_ADDRESS, 6);
    v.set = DBX__S30701_IPSERV_TO_MAC_TT;
    v.owner_image = DBX__R30701_IP_SERVER_SIZE;
    return v;
  }();
  uint8_t out[4 + DBX__R30601_MAC_TRANS_TAB_SIZE + DBX__R30701_IP_SERVER_SIZE] = {};
  uint32_t res = dbv::view_read_with_owner(r, mac, out, client());
  *server_id = 0;
  if (res != DBV_OK) return res;
  std::memcpy(entry, out + 4, DBX__R30601_MAC_TRANS_TAB_SIZE);
  if (platform::get_u32(out, 0) != 0) *server_id = platform::get_u32(out, 4 + DBX__R30601_MAC_TRANS_TAB_SIZE);
  return DBV_OK;
}

uint32_t get_mactt_by_ip(const uint8_t ip[4], uint8_t entry[20]) {
  static const ViewRow r =
      row(306, 2, DBX__R30601_MAC_TRANS_TAB, DBX__R30601_MAC_TRANS_TAB_SIZE, DBX__A30601_IP_ADDRESS, 4);
  return dbv::view_read(r, ip, entry, client());
}

uint32_t crt_mactt(const uint8_t entry[20]) {
  static const ViewRow r = row(306, 3, DBX__R30601_MAC_TRANS_TAB, DBX__R30601_MAC_TRANS_TAB_SIZE, 0, 0);
  return dbv::view_create(r, entry, client());
}

uint32_t conn_mactt_to_ipserv(const uint8_t mac[6], uint32_t server_id) {
  static const RowConnect c{DBX__S30701_IPSERV_TO_MAC_TT, DBX__A30701_ID, 4, 0};
  static const ViewRow r = [] {
    ViewRow v = row(306, 4, DBX__R30601_MAC_TRANS_TAB, 0, DBX__A30601_MAC_ADDRESS, 6);
    v.connect = &c;
    v.record_arg = 1;
    return v;
  }();
  return dbv::view_connect(r, mac, &server_id, client());
}

uint32_t del_mactt(const uint8_t mac[6]) {
  static const ViewRow r = row(306, 5, DBX__R30601_MAC_TRANS_TAB, 0, DBX__A30601_MAC_ADDRESS, 6);
  return dbv::view_delete(r, mac, client());
}

}  // namespace kfgr::rec

namespace kfgr::rec {

uint32_t set_endgeraet(const uint8_t key[4], const void* image) {
  static const ViewRow r = row(40, 10, DBX__R04001_ENDGERAET, kEg, DBX__C04001_REAC, 4);
  return dbv::view_update(r, key, image, client());
}

uint32_t get_taste_by_id(uint32_t id, void* image) {
  static const ViewRow r = row(41, 2, DBX__R04101_TASTE, DBX__R04101_TASTE_SIZE, DBX__A04101_ID, 4);
  return dbv::view_read(r, &id, image, client());
}

uint32_t get_taste(const uint8_t key[5], void* image) {
  static const ViewRow r = row(41, 3, DBX__R04101_TASTE, DBX__R04101_TASTE_SIZE, DBX__C04101_REACT, 5);
  return dbv::view_read(r, key, image, client());
}

uint32_t set_taste(const uint8_t key[5], const void* image) {
  static const ViewRow r = row(41, 4, DBX__R04101_TASTE, DBX__R04101_TASTE_SIZE, DBX__C04101_REACT, 5);
  return dbv::view_update(r, key, image, client());
}

uint32_t get_endg_ass_taste(const uint8_t key[4], uint8_t* numbers, uint32_t max, uint32_t* count) {
  static const RowField f[] = {{DBX__A04101_TASTEN_NR, 1, 0}};
  static const ViewRow r = [] {
    ViewRow v = row(40, 11, DBX__R04001_ENDGERAET, kEg, DBX__C04001_REAC, 4);
    v.fields = f;
    v.field_count = 1;
    v.element = 1;
    v.set = DBX__S04001_ENDG_TO_TASTE;
    return v;
  }();
  uint8_t list[16 + 256] = {};
  // The size in the header states the room for one-byte elements: a max of 100 gives 16 + 100 =
  // 116, and anything from 256 up gives 272, the whole buffer.
  platform::put_u16(list, 0, static_cast<uint16_t>(16 + (max < 256 ? max : 256)));
  *count = 0;
  uint32_t res = dbv::view_read_members(r, key, list, client());
  if (res != DBV_OK) return res;
  uint32_t n = platform::get_u32(list, 8);
  std::memcpy(numbers, list + 16, n);
  *count = n;
  return DBV_OK;
}

// Follows the set of get_rnr_ass_taste in the other direction, from the key to its number. The
// five fields land at chosen offsets in an element of kRnr bytes; none of them covers bytes 14 to
// 17.
uint32_t get_taste_ass_rnr(const uint8_t key[5], uint32_t* found, void* rnr_image) {
  static const RowField f[] = {{DBX__A09201_ID, 4, 0},
                               {DBX__A09201_RNR, 9, 4},
                               {DBX__A09201_RNR_ZIFF_BEW_GRP, 1, 13},
                               {DBX__A09201_RNR_BEW_ERG, 1, 18},
                               {DBX__A09201_RNR_TYP, 1, 19}};
  static const ViewRow r = [] {
    ViewRow v = row(41, 5, DBX__R04101_TASTE, DBX__R04101_TASTE_SIZE, DBX__C04101_REACT, 5);
    v.fields = f;
    v.field_count = 5;
    v.element = kRnr;
    v.set = DBX__S04108_TASTE_TO_RNR;
    return v;
  }();
  uint8_t list[16 + kRnr] = {};
  platform::put_u16(list, 0, sizeof(list));
  *found = 0;
  uint32_t res = dbv::view_read_members(r, key, list, client());
  if (res != DBV_OK) return res;
  // A key without a number is a normal result here: DBV_OK with *found 0, where the sub-record
  // readers return DBV_NOT_FOUND.
  if (platform::get_u32(list, 8) == 0) return DBV_OK;
  *found = 1;
  std::memcpy(rnr_image, list + 16, kRnr);
  return DBV_OK;
}

}  // namespace kfgr::rec

namespace kfgr::rec {

uint32_t del_rnr(uint8_t group, const char number[9]) {
  static const uint32_t sets[] = {DBX__S09201_RNR_QUELL_TO_TVC, DBX__S09202_RNR_ZIEL_TO_TVC, DBX__S09203_RNR_TO_MSN};
  static const ViewRow r = [] {
    ViewRow v = row(92, 11, DBX__R09201_RNR, kRnr, DBX__C09201_RNR, 10);
    v.sets = sets;
    v.set_count = 3;
    return v;
  }();
  RnrKey k(group, number);
  return dbv::view_delete(r, k.bytes, client());
}

uint32_t get_leitweg(uint8_t route, void* image) {
  static const ViewRow r = row(71, 1, DBX__R07101_LEITWEG, DBX__R07101_LEITWEG_SIZE, DBX__A07101_LW_NR, 1);
  return dbv::view_read(r, &route, image, client());
}

uint32_t crt_leitweg(const void* image) {
  static const ViewRow r = row(71, 2, DBX__R07101_LEITWEG, DBX__R07101_LEITWEG_SIZE, 0, 0);
  return dbv::view_create(r, image, client());
}

}  // namespace kfgr::rec

#include "request.h"

namespace kfgr::rec {

uint32_t crt_team(const void* image) {
  static const ViewRow r = row(52, 1, DBX__R05201_TEAM, DBX__R05201_TEAM_SIZE, 0, 0);
  return dbv::view_create(r, image, client());
}

// Built by hand because the new membership gets two owners, the team and the terminal, while a
// ViewRow holds a single connect pointer. The body is written in sequence, so the calls must keep
// their order: the 2-byte image, the owner count 2, then for each owner the set, its key field,
// the key width, a zero and the key bytes.
uint32_t crt_team_eg(uint32_t team_id, const uint8_t terminal_key[4], uint8_t position, uint8_t kind) {
  dbv::EntryBuilder b(client(), 52, 2, 0, RECSTORE_OP_CREATE);
  uint8_t image[2] = {position, kind};
  b.head_u32(8, DBV_ERROR);
  b.head_u32(28, DBX__R05101_TEAM_EG);
  b.head_u16(32, sizeof(image));
  b.bytes(image, sizeof(image));
  b.head_u32(16, 1);
  b.u16(2);
  b.u32(DBX__S05201_TEAM_TO_TEAM_EG);
  b.u32(DBX__A05201_ID);
  b.u16(4);
  b.u16(0);
  b.bytes(&team_id, 4);
  b.u32(DBX__S04004_ENDG_TO_TEAM_EG);
  b.u32(DBX__C04001_REAC);
  b.u16(4);
  b.u16(0);
  b.bytes(terminal_key, 4);
  return b.send().result();
}

// Starts at the team, walks its memberships and steps from each one to its terminal, all in one
// request. Entries beyond max are read and dropped with DBV_OK as the result, so a *count equal to
// max may mean there are more.
uint32_t get_team_ass_eg(uint32_t team_id, TeamMember* out, uint32_t max, uint32_t* count) {
  *count = 0;
  dbv::EntryBuilder b(client(), 52, 4, 0, RECSTORE_OP_READ);
  dbv::start_read(b, DBX__A05201_ID, 4, &team_id);
  b.action(RECSTORE_ACTION_NOTHING, 0);
  b.u16(0);  // no owner steps
  b.u16(1);  // one member step: the memberships, each with its terminal
  // The first set leads from a membership to its other owner, the second from the team to its
  // memberships; get_eg_ass_team_art swaps them to start from a terminal.
  b.u32(DBX__S04004_ENDG_TO_TEAM_EG);
  b.u32(DBX__S05201_TEAM_TO_TEAM_EG);
  b.u32(0);
  b.action(RECSTORE_ACTION_FIELDS, 1);
  b.action(RECSTORE_ACTION_FIELDS, 1);
  // The specs follow the order of the two FIELDS actions: the first is read from the membership,
  // the second from the terminal.
  b.spec(DBX__A05101_STATUS_IM_TEAM, 1);
  b.spec(DBX__A04001_ID, 4);
  dbv::Answer a = b.send();
  dbv::AnswerReader r(a);
  if (r.result() != DBV_OK) return r.result();
  const uint8_t* step = nullptr;
  if (!r.skip(8 + 2 + 2) || !(step = r.take(12)) || !r.skip(8 + 8)) return DBV_ERROR;
  uint32_t members = platform::get_u16(step, 8);
  for (uint32_t i = 0; i < members; ++i) {
    // One member takes 21 bytes: 8 bytes ahead of the membership field, the status at 8, 8 more
    // bytes, and the terminal id at 17. A changed spec width has to change this sum and the
    // offsets.
    const uint8_t* m = r.take(8 + 1 + 8 + 4);
    if (!m) return DBV_ERROR;
    if (*count < max) out[(*count)++] = TeamMember{platform::get_u32(m, 17), m[8]};
  }
  return DBV_OK;
}

}  // namespace kfgr::rec

namespace kfgr::rec {
namespace {

// Shared reader for both sastln views, whose elements must be 12 bytes. At most 250 elements fit:
// a max of 10 gives a size of 16 + 120 = 136, one of 250 or more gives 3016. The buffer is static,
// so calls must not overlap, and clearing its header removes the count left by the call before.
uint32_t sastln(const ViewRow& r, const void* key, uint8_t* out, uint32_t max, uint32_t* count) {
  *count = 0;
  static uint8_t list[16 + 250 * 12];
  uint32_t room = max < 250 ? max : 250;
  std::memset(list, 0, 16);
  platform::put_u16(list, 0, static_cast<uint16_t>(16 + room * 12));
  uint32_t res = dbv::view_read_members(r, key, list, client());
  if (res != DBV_OK) return res;
  *count = platform::get_u32(list, 8);
  std::memcpy(out, list + 16, *count * 12);
  return DBV_OK;
}

// Both views below use these offsets, so one change alters the output of each; bytes 7 to 11 of an
// element have no field.
const RowField kSasTln[] = {{DBX__A06101_SAS_ID, 4, 0},
                            {DBX__A06101_POSITION, 1, 4},
                            {DBX__A06101_HERAUSGESCHALTET, 1, 5},
                            {DBX__A06101_BER_HERAUSSCH, 1, 6}};

}  // namespace

uint32_t get_endg_ass_sastln(const uint8_t key[4], uint8_t* out, uint32_t max, uint32_t* count) {
  static const ViewRow r = [] {
    ViewRow v = row(40, 12, DBX__R04001_ENDGERAET, kEg, DBX__C04001_REAC, 4);
    v.fields = kSasTln;
    v.field_count = 4;
    v.element = 12;
    v.set = DBX__S04005_ENDG_TO_SAS_TLN;
    return v;
  }();
  return sastln(r, key, out, max, count);
}

uint32_t get_taste_ass_sastln(const uint8_t key[5], uint8_t* out, uint32_t max, uint32_t* count) {
  static const ViewRow r = [] {
    ViewRow v = row(41, 9, DBX__R04101_TASTE, DBX__R04101_TASTE_SIZE, DBX__C04101_REACT, 5);
    v.fields = kSasTln;
    v.field_count = 4;
    v.element = 12;
    v.set = DBX__S04104_TASTE_TO_SAS_TLN;
    return v;
  }();
  return sastln(r, key, out, max, count);
}

// Goes the other way from get_team_ass_eg: from the terminal through its memberships to the teams.
// A terminal in two teams yields two entries, and equal kinds are not merged.
uint32_t get_eg_ass_team_art(const uint8_t key[4], uint8_t* kinds, uint32_t max, uint32_t* count) {
  *count = 0;
  dbv::EntryBuilder b(client(), 40, 13, 0, RECSTORE_OP_READ);
  dbv::start_read(b, DBX__C04001_REAC, 4, key);
  b.action(RECSTORE_ACTION_NOTHING, 0);
  b.u16(0);
  b.u16(1);
  b.u32(DBX__S05201_TEAM_TO_TEAM_EG);
  b.u32(DBX__S04004_ENDG_TO_TEAM_EG);
  b.u32(0);
  b.action(RECSTORE_ACTION_FIELDS, 1);
  b.action(RECSTORE_ACTION_FIELDS, 1);
  b.spec(DBX__A05101_POS_IM_TEAM, 1);
  b.spec(DBX__A05201_TEAM_ART, 1);
  dbv::Answer a = b.send();
  dbv::AnswerReader r(a);
  if (r.result() != DBV_OK) return r.result();
  const uint8_t* step = nullptr;
  if (!r.skip(8 + 2 + 2) || !(step = r.take(12)) || !r.skip(8 + 8)) return DBV_ERROR;
  uint32_t members = platform::get_u16(step, 8);
  for (uint32_t i = 0; i < members; ++i) {
    // A member takes 8 + 1 + 8 + 1 = 18 bytes: the position in the team at 8 and the team's kind
    // at 17, the only byte kept.
    const uint8_t* m = r.take(8 + 1 + 8 + 1);
    if (!m) return DBV_ERROR;
    if (*count < max) kinds[(*count)++] = m[17];
  }
  return DBV_OK;
}

}  // namespace kfgr::rec

namespace kfgr::rec {

uint32_t crt_sas_grp(const void* image) {
  static const ViewRow r = row(60, 1, DBX__R06001_SAS_GRP, DBX__R06001_SAS_GRP_SIZE, 0, 0);
  return dbv::view_create(r, image, client());
}

// Written in the same order as crt_team_eg, again with two owners. The group is found by the id
// inside the image, so that id must name an existing group; the terminal is found by terminal_key.
uint32_t crt_sas_tln_eg(const uint8_t image[12], const uint8_t terminal_key[4]) {
  dbv::EntryBuilder b(client(), 61, 1, 0, RECSTORE_OP_CREATE);
  b.head_u32(8, DBV_ERROR);
  b.head_u32(28, DBX__R06101_SAS_TLN);
  b.head_u16(32, DBX__R06101_SAS_TLN_SIZE);
  b.bytes(image, DBX__R06101_SAS_TLN_SIZE);
  b.head_u32(16, 1);
  b.u16(2);
  b.u32(DBX__S06001_SAS_TO_SAS_TLNEG);
  b.u32(DBX__A06001_ID);
  b.u16(4);
  b.u16(0);
  b.bytes(image + DBX__A06101_SAS_ID_OFFSET, 4);
  b.u32(DBX__S04005_ENDG_TO_SAS_TLN);
  b.u32(DBX__C04001_REAC);
  b.u16(4);
  b.u16(0);
  b.bytes(terminal_key, 4);
  return b.send().result();
}

}  // namespace kfgr::rec

namespace kfgr::rec {

uint32_t get_sas_by_rnr(const char number[5], void* image) {
  static const ViewRow r = row(60, 2, DBX__R06001_SAS_GRP, DBX__R06001_SAS_GRP_SIZE, DBX__A06001_SAS_RNR, 5);
  return dbv::view_read(r, number, image, client());
}

uint32_t get_rnr_ass_benutzer(uint8_t group, const char number[9], uint32_t* found, void* user_image) {
  static const ViewRow r = [] {
    ViewRow v = row(92, 21, DBX__R09201_RNR, kRnr, DBX__C09201_RNR, 10);
    v.set = DBX__S24103_BEN_TO_RNR;
    v.owner_image = DBX__R24101_BENUTZER_SIZE;
    return v;
  }();
  uint8_t out[4 + kRnr + DBX__R24101_BENUTZER_SIZE] = {};
  RnrKey k(group, number);
  uint32_t res = dbv::view_read_with_owner(r, k.bytes, out, client());
  *found = 0;
  if (res == DBV_OK && platform::get_u32(out, 0) != 0) {
    *found = 1;
    std::memcpy(user_image, out + 4 + kRnr, DBX__R24101_BENUTZER_SIZE);
  }
  return res;
}

uint32_t crt_benutzer(const void* image) {
  static const ViewRow r = row(241, 1, DBX__R24101_BENUTZER, DBX__R24101_BENUTZER_SIZE, 0, 0);
  return dbv::view_create(r, image, client());
}

uint32_t conn_rnr_to_benutzer(uint8_t group, const char number[9], uint32_t user_id) {
  return connect_rnr(12, DBX__S24103_BEN_TO_RNR, DBX__A24101_ID, 4, group, number, &user_id);
}

uint32_t conn_rnr_to_sas(uint8_t group, const char number[9], uint32_t sas_id) {
  return connect_rnr(13, DBX__S06006_SAS_TO_RNR, DBX__A06001_ID, 4, group, number, &sas_id);
}

// Two steps over the same numbers in one request, joined here by id. Step 1 supplies every number
// with its full record, step 2 only the ids that have a group, each with the group record. With
// numbers 5, 7 and 9 and a step 2 entry for 7, out[1] gets has_group 1 and the others keep 0.
uint32_t get_firma_ass_rnr_sas(uint8_t tenant_number, TenantNumber* out, uint32_t max, uint32_t* count) {
  *count = 0;
  dbv::EntryBuilder b(client(), 72, 7, 0, RECSTORE_OP_READ);
  dbv::start_read(b, DBX__A07201_FIRMEN_NR, 1, &tenant_number);
  b.action(RECSTORE_ACTION_NOTHING, 0);
  b.u16(0);
  b.u16(2);
  // Step 1: every number; step 2: the numbers that belong to a hunt group, with the group.
  b.u32(0);
  b.u32(DBX__S07208_FIRMA_TO_RNR);
  b.u32(0);
  b.action(RECSTORE_ACTION_RECORD, kRnr);
  b.u32(DBX__S06006_SAS_TO_RNR);
  b.u32(DBX__S07208_FIRMA_TO_RNR);
  b.u32(0);
  b.action(RECSTORE_ACTION_FIELDS, 1);
  b.action(RECSTORE_ACTION_RECORD, DBX__R06001_SAS_GRP_SIZE);
  b.spec(DBX__A09201_ID, 4);
  dbv::Answer a = b.send();
  dbv::AnswerReader r(a);
  if (r.result() != DBV_OK) return r.result();
  const uint8_t* step = nullptr;
  if (!r.skip(8 + 2 + 2) || !(step = r.take(12)) || !r.skip(8)) return DBV_ERROR;
  uint32_t numbers = platform::get_u16(step, 8);
  for (uint32_t i = 0; i < numbers; ++i) {
    const uint8_t* n = r.take(kRnr);
    if (!n) return DBV_ERROR;
    // Numbers beyond max still have to be taken from the reader, because step 2 lies behind them
    // in the answer.
    if (*count < max) {
      // Clearing first leaves has_group 0 and the group empty for numbers that step 2 does not
      // mention.
      std::memset(&out[*count], 0, sizeof(TenantNumber));
      std::memcpy(out[(*count)++].rnr, n, kRnr);
    }
  }
  if (!(step = r.take(12)) || !r.skip(8 + 8)) return DBV_ERROR;
  uint32_t grouped = platform::get_u16(step, 8);
  for (uint32_t i = 0; i < grouped; ++i) {
    const uint8_t* m = r.take(8 + 4 + DBX__R06001_SAS_GRP_SIZE);
    if (!m) return DBV_ERROR;
    uint32_t id = platform::get_u32(m, 8);
    for (uint32_t k = 0; k < *count; ++k)
      if (platform::get_u32(out[k].rnr, 0) == id) {
        out[k].has_group = 1;
        std::memcpy(out[k].group, m + 12, DBX__R06001_SAS_GRP_SIZE);
      }
  }
  return DBV_OK;
}

}  // namespace kfgr::rec

namespace kfgr::rec {
// The group and number arguments find the record to change, while the image carries its new
// contents.
uint32_t set_rnr(uint8_t group, const char number[9], const void* image) {
  static const ViewRow r = row(92, 14, DBX__R09201_RNR, kRnr, DBX__C09201_RNR, 10);
  RnrKey k(group, number);
  return dbv::view_update(r, k.bytes, image, client());
}
}  // namespace kfgr::rec
