// Offline start-up, the free-id pool and the terminal reads against a real engine and database.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <set>
#include <vector>
#include <string>
#include <tuple>
#include <utility>

#include "database.h"
#include "dbv/recaccess.h"
#include "dbx_schema.h"
#include "kfgr/helpers.h"
#include "kfgr/kfgr_vs.h"
#include "kfgr/test_support.h"
#include "platform/bytes.h"
#include "platform/paths.h"
#include "recstore/test_support.h"
#include "records.h"

namespace {

using platform::get_u32;
using platform::put_u32;

// Runs the configuration routines against an engine and database opened by the base fixture, whose
// client() handle the direct dbv calls use. Each test begins with an offline start-up call that
// seeds the database, builds the further records it needs with raw record calls, and then compares
// what the kfgr functions return with what the records hold. Most tests get their terminals from
// add_terminal, which also draws on the free-id pool, so start-up has to come before it.
class Offline : public RoutinesDatabase {
 protected:
  // Records of the kinds the initial records hold, counted through downloads.
  uint32_t count_records() {
    uint32_t total = 0;
    // Room for a 12-byte lead and 400 rows of 332 bytes, 132,812 bytes in all, kept in static
    // storage instead of on the stack. The downloads share the buffer, so a count has to be read
    // before the next one runs.
    static uint8_t list[12 + 400 * 332];
    auto count = [&](auto download) {
      // Clearing the first 16 bytes wipes the count of the previous download at offset 4, so an
      // old number cannot be read as a new one. The rows behind it may stay, since they are not
      // looked at.
      std::memset(list, 0, 16);
      platform::put_u16(list, 0, 0x7FFF);
      uint32_t r = download();
      // A download that returns non-zero adds 0, so a failing kind shows up as a total that is too
      // small and not as an error of its own.
      return r == 0 ? get_u32(list, 4) : 0u;
    };
    total += count([&] {
      uint32_t none = 0;
      return dbv000__01_gen_dld_get_recs(DBX__A07201_ID, &none, 4, DBX__R07201_FIRMA_SIZE, 100, 0, list, client());
    });
    total += count([&] { return dbv240__01_dld_benutzer_grp(nullptr, list, 100, 0, client()); });
    total += count([&] { return dbv092__01_dld_get_all_rnr(nullptr, list, 100, 0, client()); });
    total += count([&] {
      uint32_t none = 0;
      return dbv000__01_gen_dld_get_recs(DBX__A01201_ID, &none, 4, DBX__R01201_BAUGRUPPE_SIZE, 100, 0, list, client());
    });
    total += count([&] {
      uint8_t none[3] = {};
      // Ports get a limit of 400 where the other kinds get 100: a seeded database already holds
      // 109 + 16 + 8 = 133 of them.
      return dbv000__01_gen_dld_get_recs(DBX__C01301_REA, none, 3, DBX__R01301_ANSCHLUSS_SIZE, 400, 0, list,
                                         client());
    });
    return total;
  }

  // A terminal of a type on a seeded port, with its number, optional name and tenant.
  uint32_t add_terminal(uint8_t slot, uint8_t port, uint8_t part, uint8_t type, const char* number,
                        const char* name = nullptr, uint8_t tenant = 0, uint32_t parallel_of = 0,
                        uint8_t index_code = 0) {
    // The steps run in dependency order: terminal record, number record, link from number to port,
    // then the optional name and tenant, since a link names records that must exist already. The
    // EXPECT checks do not stop the helper, so after a failed step it carries on and still returns
    // the id.
    uint32_t id = kfgr_freie_nummer_take(KFGR_IDKIND_LONG);
    EXPECT_NE(id, 0u);
    uint8_t eg[DBX__R04001_ENDGERAET_SIZE] = {};
    put_u32(eg, DBX__A04001_ID_OFFSET, id);
    put_u32(eg, DBX__A04001_PARALLEL_EG_ID_OFFSET, parallel_of);
    // The record starts zero-filled, so copying the digits without a terminator leaves the rest of
    // both number fields zero.
    std::memcpy(eg + DBX__A04001_RNR_OFFSET, number, std::strlen(number));
    std::memcpy(eg + DBX__A04001_ID_RNR_OFFSET, number, std::strlen(number));
    // An explicit index code wins. Without one, a part that names a parallel terminal gets '1' and
    // any other terminal '0'.
    eg[DBX__A04001_PAR_EG_INDEX_OFFSET] = index_code ? index_code : parallel_of ? '1' : '0';
    eg[DBX__A04001_TYP_OFFSET] = type;
    eg[DBX__A04001_BT_ZUSTAND_OFFSET] = 1;
    eg[DBX__A04001_HW_EG_TYP_OFFSET] = 6;
    // Bytes 174 to 177 are the terminal's position: frame, slot, port and part. add_terminal(3, 2,
    // 0, ...) stores 1, 3, 2, 0, the same four bytes that serve as its key in the link calls
    // below.
    eg[174] = 1;
    eg[175] = slot;
    eg[176] = port;
    eg[177] = part;
    EXPECT_EQ(dbv040__01_crt_endgeraet(eg, client()), 0u);
    // A parallel part goes by the number of its main terminal, so it gets no number record, link
    // or table entry of its own. A name or tenant passed along with parallel_of is ignored.
    if (parallel_of) return id;
    char key[9] = {};
    std::memcpy(key, number, std::strlen(number));
    uint8_t rnr[DBX__R09201_RNR_SIZE] = {};
    put_u32(rnr, DBX__A09201_ID_OFFSET, kfgr_freie_nummer_take(KFGR_IDKIND_LONG));
    std::memcpy(rnr + DBX__A09201_RNR_OFFSET, number, std::strlen(number));
    rnr[DBX__A09201_RNR_ZIFF_BEW_GRP_OFFSET] = 1;
    // Says what sort of owner the number leads to: 1 here for a terminal. The tests below store 2
    // for a number connected to a key and 3 for one connected to a hunt group.
    rnr[DBX__A09201_RNR_BEW_ERG_OFFSET] = 1;
    rnr[DBX__A09201_RNR_TYP_OFFSET] = 1;
    EXPECT_EQ(dbv092__01_crt_rnr(rnr, client()), 0u);
    uint8_t reac[4] = {1, slot, port, part};
    EXPECT_EQ(dbv092__01_conn_rnr_to_endg(number_key(1, key), reac, client()), 0u);
    // The in-memory number table takes exactly four bytes, padded with zeros: "123" is entered as
    // its three digits and a zero byte. The number passed in may therefore have at most four
    // characters.
    char slot4[4] = {};
    std::memcpy(slot4, number, std::strlen(number));
    kfgr_rnrtab_add(slot4, 1);
    // A name is a record of its own that hangs on the number, not on the terminal, so it can only
    // be connected once the number record exists.
    if (name) {
      uint8_t tb[DBX__R09101_TBUCH_SIZE] = {};
      uint32_t tid = kfgr_freie_nummer_take(KFGR_IDKIND_LONG);
      put_u32(tb, DBX__A09101_ID_OFFSET, tid);
      std::memcpy(tb + DBX__A09101_TB_NAME_OFFSET, name, std::strlen(name));
      tb[DBX__A09101_TB_NAMETYP_OFFSET] = 1;
      EXPECT_EQ(dbv091__01_crt_name(tb, client()), 0u);
      EXPECT_EQ(dbv091__01_conn_name_to_rnr(number_key(1, key), &tid, client()), 0u);
    }
    // Tenant number 0 stands for no tenant and leaves the terminal unconnected.
    if (tenant) {
      uint8_t k[4] = {1, slot, port, part};
      EXPECT_EQ(dbv072__01_conn_firma_to_endg(&tenant, k, client()), 0u);
    }
    return id;
  }

  // The key image of a call number {group, 9 characters}, valid until the next call.
  static const uint8_t* number_key(uint8_t group, const char number[9]) {
    // All calls share this buffer, so one database call must not be given two of these keys: both
    // pointers would show the number converted last.
    static uint8_t key[sizeof(kfgr::rec::RnrKey::bytes)];
    std::memcpy(key, kfgr::rec::RnrKey(group, number).bytes, sizeof(key));
    return key;
  }

  // A tenant record by its tenant number.
  uint32_t get_firma(uint8_t tenant_number, uint8_t* image) {
    return dbv072__01_get_firma(&tenant_number, image, client());
  }

  // Packs a number into the four-byte id structure with put_u32, the counterpart of the get_u32
  // that the checks use to read ids back.
  static vs_id_t id(uint32_t v) {
    vs_id_t i{};
    put_u32(i.id, 0, v);
    return i;
  }

  std::string dir_;
};

// The first start-up on an empty database writes the initial records and the variant; the same
// call again must add nothing. Of the arguments, the first chooses country and language, the third
// is the start number and the fourth the system type.
TEST_F(Offline, NewDatabaseIsSeededOnceWithTheVariant) {
  ASSERT_EQ(kfgr__offline_init3(1, 1, "100", 1), 1);
  uint32_t seeded = count_records();
  // 4 tenants, 2 user groups, the access code, 3 modules, the controller's 109 ports (128-254
  // without the virtual 148-165) and the line modules' 16 + 8.
  EXPECT_EQ(seeded, 4u + 2 + 1 + 3 + 109 + 16 + 8);

  EXPECT_EQ(kfgr_anlage_dect_kind_get(), 2u);
  EXPECT_EQ(kfgr_anlage_typ_get(), 1u);
  // The trunk access code "0" is kept in the number table under kind 3, whereas terminal numbers
  // go in under kind 1.
  EXPECT_EQ(kfgr_rnrtab_contains("0\0\0\0", 3), 1u);
  kfgr_default_image_t* image = kfgr_g1__get_fsptr(2);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(image->bytes + kfgr_image::kStartNumber), 3), "100");
  EXPECT_EQ(kfgr_default_u8(kfgr_image::kLanguage), 1u);
  uint8_t tenant[DBX__R07201_FIRMA_SIZE];
  ASSERT_EQ(get_firma(4, tenant), 0u);
  EXPECT_STREQ(reinterpret_cast<char*>(tenant + DBX__A07201_NAME_OFFSET), "Firma 4");
  // The controller sits in its frame's controller slot, the system module's slot.
  uint8_t re[2] = {1, 17};
  uint8_t module[DBX__R01201_BAUGRUPPE_SIZE];
  ASSERT_EQ(dbv012__01_get_baugruppe(re, module, client()), 0u);
  EXPECT_EQ(module[DBX__A01201_TYP_OFFSET], 1u);
  EXPECT_EQ(kfgr_system_slot_get(), 17u);

  // Taking an id and giving it straight back reveals the next short id without using it up. If the
  // second start-up drew ids for new records, the take after it would return a different one.
  uint32_t next_short = kfgr_freie_nummer_take(KFGR_IDKIND_SHORT);
  kfgr_freie_nummer_put(KFGR_IDKIND_SHORT, next_short);
  ASSERT_EQ(kfgr__offline_init3(1, 1, "100", 1), 1);
  EXPECT_EQ(count_records(), seeded);
  EXPECT_EQ(kfgr_freie_nummer_take(KFGR_IDKIND_SHORT), next_short);

  size_t rows = 0;
  const kfgr_seed_row_t* table = kfgr_seed_rows(&rows);
  // Pins the size of the seed table, so a row that is added or dropped has to be changed here as
  // well.
  EXPECT_EQ(rows, 11u);
  EXPECT_STREQ(table[0].what, "system records");
}

TEST_F(Offline, SystemTypeTwoAndDefaultsAndBadVariants) {
  // A start number of five digits and one with a letter in it are both refused with 0.
  EXPECT_EQ(kfgr__offline_init3(1, 1, "12345", 1), 0);
  EXPECT_EQ(kfgr__offline_init3(1, 1, "1a", 1), 0);
  EXPECT_EQ(count_records(), 0u);  // a refused variant writes nothing
  // The refused calls left the database unseeded, so this is still its first start-up and the
  // variant given here is the one that is stored.
  ASSERT_EQ(kfgr__offline_init3(3, 0, "", 2), 1);
  EXPECT_EQ(kfgr_anlage_typ_get(), 2u);
  EXPECT_EQ(kfgr_default_u8(kfgr_image::kLanguage), 3u);
  uint8_t re[2] = {1, 1};
  uint8_t module[DBX__R01201_BAUGRUPPE_SIZE];
  ASSERT_EQ(dbv012__01_get_baugruppe(re, module, client()), 0u);
  // System type 2 has a module of type 24 in slot 1 as its system module, where system type 1 has
  // type 1 in slot 17.
  EXPECT_EQ(module[DBX__A01201_TYP_OFFSET], 24u);
  EXPECT_EQ(kfgr_system_slot_get(), 1u);
  auto free_number = kfgr_default_rnr_free_get();
  ASSERT_EQ(free_number.ok, 1u);
  EXPECT_STREQ(free_number.value.text, "100");
}

// The country a new database is made for is the one its version record reports: given by its
// number or by its dialling code; no country at all makes the default variant's.
TEST_F(Offline, NewDatabaseRecordsItsCountryForTheVersionRecord) {
  const struct {
    uint32_t given;
    vs_country_t recorded;
  } cases[] = {{1, VS_COUNTRY_DEU}, {5, VS_COUNTRY_FRA}, {25, VS_COUNTRY_TWN}, {49, VS_COUNTRY_DEU}, {33, VS_COUNTRY_FRA}, {41, VS_COUNTRY_CHE}, {0, VS_COUNTRY_DEU}, {26, VS_COUNTRY_DEU}, {999, VS_COUNTRY_DEU}};
  // France is reached by 5 and by 33, Germany by 1 and by 49. The values 0, 26 and 999 match no
  // country, and start-up still succeeds with the default instead of refusing them.
  for (const auto& c : cases) {
    ASSERT_EQ(kfgr__offline_init3(c.given, 1, "10", 1), 1) << c.given;
    const auto v = kfgr__vs_versioninfo_get();
    ASSERT_TRUE(v.ok) << c.given;
    EXPECT_EQ(v.value.country, c.recorded) << c.given;
    // The next variant goes into a database of its own.
    close();
    // Each case needs an empty database, because a stored variant wins over the one passed to
    // start-up. The old database is closed before its directory is removed, and the new directory
    // is in place before open() runs.
    reset();
    // The base class name is needed here because the fixture declares a dir_ of its own, which
    // would hide the base's member.
    platform::remove_tree(RoutinesDatabase::dir_);
    RoutinesDatabase::dir_ = platform::make_temp_dir("kfgr-db");
    open();
  }
}

// A new database reads its settings' factory values, each inside the range its page accepts:
// wake-up pause 1 minute and three repetitions (the page takes 0 to 9), PIN codes of four
// digits, a pulse value of 1, a firmware URL for the desk phones.
TEST_F(Offline, NewDatabaseHoldsTheSettingsFactoryValues) {
  ASSERT_EQ(kfgr__offline_init3(1, 1, "100", 1), 1);
  const auto wake = kfgr__vs_appwecken2_get();
  ASSERT_EQ(wake.ok, 1u);
  EXPECT_EQ(wake.value.rufpause, 1u);
  EXPECT_EQ(wake.value.rufwieder, 3u);
  EXPECT_GE(wake.value.rufzeit, 10u);
  EXPECT_LE(wake.value.rufzeit, 120u);
  EXPECT_GE(wake.value.gespraechszeit, 10u);
  EXPECT_LE(wake.value.gespraechszeit, 300u);
  const auto pins = kfgr__vs_apppinpar2_get();
  ASSERT_EQ(pins.ok, 1u);
  for (const vs_pinpar2_t* kind : {&pins.value.personal_pin, &pins.value.projekt_pin, &pins.value.patienten_pin})
    EXPECT_EQ(kind->stellen, 4u);
  EXPECT_EQ(pins.value.personal_pin.pinverdeckt, vs_bool_true);
  const auto charges = kfgr__vs_geballg2_get();
  ASSERT_EQ(charges.ok, 1u);
  EXPECT_EQ(charges.value.steigung, 1u);
  EXPECT_EQ(charges.value.gebtyp, VS_GEB_OHNE);
  // The factory currencies: call-data recording is switched on as read, without a currency typed.
  EXPECT_EQ(charges.value.egwaehrung, VS_GEB_EUR_EG_WAEHRUNG);
  // The currency field is four bytes wide, so the length is bounded in case the text fills it
  // without a terminator.
  EXPECT_EQ(std::string(charges.value.waehrung1, strnlen(charges.value.waehrung1, 4)), "EUR");
  vs_geballg2_t recording = charges.value;
  recording.gebtyp = VS_GEB_ERFASSUNG;
  const auto set = kfgr__vs_geballg2_set(recording);
  EXPECT_EQ(set.ok, 1u) << set.errorinfo.code;
  EXPECT_EQ(kfgr__vs_geballg2_get().value.gebtyp, VS_GEB_ERFASSUNG);
  // The message dialer proposes a queue its dialog accepts (1 to 500 mails).
  EXPECT_EQ(kfgr__vs_mdinfo_default().value.max_anz_queued, 100u);
  // A new handset takes the factory access code, which its sheet requires.
  uint16_t key = 1;
  uint8_t dect[DBX__R00103_ANLAGE_DECT_SIZE] = {};
  ASSERT_EQ(dbv001__03_get_anlage_dect(&key, dect, client()), 0u);
  // The code is compared over its full eight bytes, four digits and four zero bytes. The explicit
  // length is needed because a string built from the literal alone would end at the first zero
  // byte.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(dect + DBX__A00103_DECT_ACODE_OFFSET), 8), std::string("0000\0\0\0\0", 8));
  const auto sip = kfgr__vs_sipinterninfo3_get();
  ASSERT_EQ(sip.ok, 1u);
  // 744 is counted from the start of a vs_sipinterninfo2_t. Subtracting the size of that structure
  // turns it into an index into the reserve field, so the position holds even if the structure's
  // size changes.
  const char* firmware = sip.value.reserve + 744 - sizeof(vs_sipinterninfo2_t);
  EXPECT_STREQ(firmware, "tftp://TFTP-Server/");
  // The surcharge still reads "no curve" beside the PIN switch in the same record.
  EXPECT_EQ(kfgr__vs_gebzuschlag_get().value.krvprivat, VS_KURVE_OHNE);
}

TEST_F(Offline, ReopenRebuildsTheNumberTablesFromTheDatabase) {
  ASSERT_EQ(kfgr__offline_init(), 1);
  // add_terminal puts "123" both in the database and in the number table, so the check after
  // reopen() shows that the table entry is gone while the record remains to be read back.
  add_terminal(3, 1, 0, 1, "123");
  ASSERT_EQ(kfgr_rnrtab_contains("123\0", 1), 1u);
  reopen();
  EXPECT_EQ(kfgr_rnrtab_contains("123\0", 1), 0u);
  // Deliberately passes a different variant from the default one stored by the first start-up:
  // language 2, start number "200" and system type 2. The values 1 and "100" checked below can
  // then only come from the database.
  ASSERT_EQ(kfgr__offline_init3(2, 2, "200", 1), 1);
  EXPECT_EQ(kfgr_rnrtab_contains("123\0", 1), 1u);
  // A system telephone of hardware type 6 is in the tables 14, 15, 17 and 18, not 16.
  for (uint32_t kind : {14u, 15u, 17u, 18u}) EXPECT_EQ(kfgr_rnrtab_contains("123\0", kind), 1u) << kind;
  EXPECT_EQ(kfgr_rnrtab_contains("123\0", 16), 0u);
  EXPECT_EQ(kfgr_rnrtab_contains("0\0\0\0", 3), 1u);
  // The stored variant wins over the caller's.
  EXPECT_EQ(kfgr_default_u8(kfgr_image::kLanguage), 1u);
  auto free_number = kfgr_default_rnr_free_get();
  ASSERT_EQ(free_number.ok, 1u);
  EXPECT_STREQ(free_number.value.text, "100");
}

TEST_F(Offline, FreeIdPoolKeepsItsKindsApart) {
  ASSERT_EQ(kfgr__offline_init(), 1);
  uint32_t s1 = kfgr_freie_nummer_take(KFGR_IDKIND_SHORT);
  uint32_t s2 = 0;
  // This two-argument form returns a status, 0 for success, and hands the id out through the
  // pointer. The one-argument form returns the id itself, with 0 for failure, so the meaning of 0
  // is reversed between them.
  ASSERT_EQ(kfgr_freie_nummer_take(KFGR_IDKIND_SHORT, &s2), 0u);
  EXPECT_EQ(s2, s1 + 1);
  EXPECT_LT(s2, 0x10000u);
  uint32_t l1 = kfgr_freie_nummer_take(KFGR_IDKIND_LONG);
  // The two ranges do not overlap: short ids stay below 0x10000 and long ids lie above 0xFFFF, so
  // the value of an id alone shows which pool it belongs to.
  EXPECT_GT(l1, 0xFFFFu);
  EXPECT_EQ(kfgr_freie_nummer_take(2), 0u);
  // Starts at 7 so the check can tell that a refused kind actively sets the result to 0 and does
  // not merely leave it alone.
  uint32_t none = 7;
  EXPECT_NE(kfgr_freie_nummer_take(3, &none), 0u);
  EXPECT_EQ(none, 0u);

  // A 32-bit id given back under kind 1 still lands in the kind-4 pool.
  EXPECT_EQ(kfgr_freie_nummer_put(KFGR_IDKIND_SHORT, l1), 1u);
  EXPECT_EQ(kfgr_freie_nummer_put(kfgr_freie_nummer_t{s1, KFGR_IDKIND_SHORT}), 1u);
  EXPECT_EQ(kfgr_freie_nummer_put(KFGR_IDKIND_SHORT, s1), 0u);  // already free
  EXPECT_EQ(kfgr_freie_nummer_put(KFGR_IDKIND_SHORT, 0), 0u);
  // Ids given back are handed out before the counter moves on: s1 comes first, and only then s2 +
  // 1. Had the second put of s1 been accepted, s1 would be handed out twice and two records could
  // end up with the same id.
  EXPECT_EQ(kfgr_freie_nummer_take(KFGR_IDKIND_SHORT), s1);
  EXPECT_EQ(kfgr_freie_nummer_take(KFGR_IDKIND_SHORT), s2 + 1);
  EXPECT_EQ(kfgr_freie_nummer_take(KFGR_IDKIND_LONG), l1);

  // The 16-bit counter stops short of the 32-bit range.
  uint8_t kind = KFGR_IDKIND_SHORT;
  uint8_t head[DBX__R08601_FREIE_NR_LISTE_SIZE] = {};
  // With 0xFFFF as the last id used, the next would be 0x10000, outside the short range, so the
  // take must give 0. No short id is waiting in the pool at this point, because s1 has been taken
  // again; otherwise it would be handed out here.
  put_u32(head, DBX__A08601_LETZT_BELEGT_OFFSET, 0xFFFF);
  head[DBX__A08601_LISTENART_OFFSET] = kind;
  ASSERT_EQ(dbv086__01_set_freie_nr_liste(&kind, head, client()), 0u);
  EXPECT_EQ(kfgr_freie_nummer_take(KFGR_IDKIND_SHORT), 0u);
}

// Follows one terminal through the three ways of finding it, by id, by number and by port. The
// single reply gathers data from several records: terminal, module, tenant and name.
TEST_F(Offline, TerminalReadsBackByIdWithNameTenantAndPort) {
  ASSERT_EQ(kfgr__offline_init(), 1);
  uint32_t egid = add_terminal(3, 2, 0, 1, "101", "Meier", 2);
  uint8_t tenant[DBX__R07201_FIRMA_SIZE];
  ASSERT_EQ(get_firma(2, tenant), 0u);
  uint8_t re[2] = {1, 3};
  uint8_t module[DBX__R01201_BAUGRUPPE_SIZE];
  ASSERT_EQ(dbv012__01_get_baugruppe(re, module, client()), 0u);

  auto r = kfgr__vs_eginfo2_get(id(egid));
  ASSERT_EQ(r.ok, 1u) << r.errorinfo.code;
  const vs_eginfo2_t& e = r.value;
  EXPECT_EQ(get_u32(e.egid.id, 0), egid);
  EXPECT_EQ(get_u32(e.bgid.id, 0), get_u32(module, 0));
  EXPECT_EQ(get_u32(e.faid.id, 0), get_u32(tenant, 0));
  EXPECT_EQ(std::string(e.username.tlnname, strnlen(e.username.tlnname, 16)), "Meier");
  EXPECT_EQ(std::string(e.rnr.tlnrnr, 3), "101");
  // Equal to the call number because add_terminal writes the same digits to both number fields.
  EXPECT_EQ(std::string(e.clip.tlnrnr, 3), "101");
  EXPECT_EQ(e.egtyp, 1);
  EXPECT_EQ(e.egtyphw, 6);
  EXPECT_EQ(e.annr, 2u);
  EXPECT_EQ(e.rea.r, 1u);
  EXPECT_EQ(e.rea.e, 3u);
  EXPECT_EQ(e.rea.a, 2u);
  EXPECT_EQ(e.status.btzus, VS_BTZUS_NICHT_GESPERRT);
  EXPECT_EQ(e.adapter, 0x1000u);
  EXPECT_EQ(e.flags, 0xFBFFu);

  // Without name or tenant the fields stay empty; unknown ids are "not available".
  uint32_t plain = add_terminal(3, 3, 0, 2, "102");
  auto p = kfgr__vs_eginfo2_get(id(plain));
  ASSERT_EQ(p.ok, 1u);
  EXPECT_EQ(p.value.username.tlnname[0], 0);
  EXPECT_EQ(get_u32(p.value.faid.id, 0), 0u);
  auto missing = kfgr__vs_eginfo2_get(id(123456));
  EXPECT_EQ(missing.ok, 0u);
  // Code 20 belongs to the read by id. The search by number reports 12 and the list by module 16
  // when they find nothing.
  EXPECT_EQ(missing.errorinfo.code, 20u);

  // By number, and by port.
  vs_tlnrnr_t n{};
  std::memcpy(n.tlnrnr, "101", 3);
  auto f = kfgr__vs_eginfo2_find(n);
  ASSERT_EQ(f.ok, 1u);
  EXPECT_EQ(get_u32(f.value.egid.id, 0), egid);
  // Two bytes are copied so that the terminator cuts off the old text. With one byte the buffer
  // would go from "101" to "001" and ask for another number.
  std::memcpy(n.tlnrnr, "0", 2);  // the trunk access code is no terminal number
  EXPECT_EQ(kfgr__vs_eginfo2_find(n).errorinfo.code, 12u);
  std::memcpy(n.tlnrnr, "777", 3);
  EXPECT_EQ(kfgr__vs_eginfo2_find(n).errorinfo.code, 12u);
  auto list = kfgr__vs_eginfo2list_get(id(get_u32(module, 0)), 2);
  ASSERT_EQ(list.ok, 1u);
  ASSERT_EQ(list.value.vs_eginfo2list_t_len, 1u);
  EXPECT_EQ(get_u32(list.value.vs_eginfo2list_t_val[0].egid.id, 0), egid);
  // A port without a terminal gives an empty list, whereas a module id that does not exist is an
  // error.
  EXPECT_EQ(kfgr__vs_eginfo2list_get(id(get_u32(module, 0)), 4).value.vs_eginfo2list_t_len, 0u);
  EXPECT_EQ(kfgr__vs_eginfo2list_get(id(999), 2).errorinfo.code, 16u);
}

TEST_F(Offline, TerminalFoundThroughItsKeyNumberAndHandsetWithoutDectData) {
  ASSERT_EQ(kfgr__offline_init(), 1);
  uint32_t egid = add_terminal(3, 1, 0, 1, "110");
  // Numbers owned by keys of the terminal: a line key (type 1) and a key of another type.
  for (auto [number, type, nr] : {std::tuple{"111", 1, 1}, std::tuple{"112", 3, 2}}) {
    uint8_t taste[DBX__R04101_TASTE_SIZE] = {};
    put_u32(taste, DBX__A04101_ID_OFFSET, kfgr_freie_nummer_take(KFGR_IDKIND_SHORT));
    taste[DBX__A04101_TYP_OFFSET] = static_cast<uint8_t>(type);
    std::memcpy(taste + DBX__A04101_ENDG_RNR_OFFSET, number, 3);
    // A key is addressed by five bytes: the four of its terminal's position, here frame 1, slot 3,
    // port 1 and part 0, followed by the key number.
    uint8_t key[5] = {1, 3, 1, 0, static_cast<uint8_t>(nr)};
    std::memcpy(taste + DBX__A04101_RAHMENNR_OFFSET, key, 5);
    ASSERT_EQ(dbv041__01_crt_taste(taste, client()), 0u);
    uint8_t rnr[DBX__R09201_RNR_SIZE] = {};
    put_u32(rnr, DBX__A09201_ID_OFFSET, kfgr_freie_nummer_take(KFGR_IDKIND_LONG));
    std::memcpy(rnr + DBX__A09201_RNR_OFFSET, number, 3);
    rnr[DBX__A09201_RNR_ZIFF_BEW_GRP_OFFSET] = 1;
    rnr[DBX__A09201_RNR_BEW_ERG_OFFSET] = 2;
    ASSERT_EQ(dbv092__01_crt_rnr(rnr, client()), 0u);
    char k9[9] = {};
    std::memcpy(k9, number, 3);
    ASSERT_EQ(dbv092__01_conn_rnr_to_taste(number_key(1, k9), key, client()), 0u);
  }
  vs_tlnrnr_t n{};
  std::memcpy(n.tlnrnr, "111", 3);
  // The number "111" leads to a key, and the key's position leads to the terminal that carries it,
  // so the reply is the terminal "110".
  auto f = kfgr__vs_eginfo2_find(n);
  ASSERT_EQ(f.ok, 1u) << f.errorinfo.code;
  EXPECT_EQ(get_u32(f.value.egid.id, 0), egid);
  std::memcpy(n.tlnrnr, "112", 3);
  // "112" exists and has an owner, but its key is of type 3, so it gets a code of its own and not
  // the 12 of an unknown number.
  EXPECT_EQ(kfgr__vs_eginfo2_find(n).errorinfo.code, 143u);

  // A handset whose DECT data cannot be read is reported, not shown half empty.
  uint32_t handset = add_terminal(4, 1, 0, 10, "113");
  auto h = kfgr__vs_eginfo2_get(id(handset));
  EXPECT_EQ(h.ok, 0u);
  EXPECT_EQ(h.errorinfo.code, 11u);

  // With its second-generation DECT data the handset shows them.
  uint8_t dect[4 + DBX__R04902_ENDG_DECT2_SIZE] = {1, 4, 1, 0};
  uint8_t* pp = dect + 4;
  platform::put_u16(pp, DBX__A04902_PP_NR_OFFSET, 17);
  std::memcpy(pp + DBX__A04902_AC_OFFSET, "12345678", 8);
  std::memcpy(pp + DBX__A04902_IPEI_OFFSET, "0123456789ABCD", 14);
  pp[DBX__A04902_PORT_NR_OFFSET] = 2;
  pp[DBX__A04902_SUBSCR_STATE_OFFSET] = 1;
  ASSERT_EQ(dbv049__02_crt_endg_dect2(dect, client()), 0u);
  h = kfgr__vs_eginfo2_get(id(handset));
  ASSERT_EQ(h.ok, 1u) << h.errorinfo.code;
  EXPECT_EQ(h.value.eginfodect2.ppnr, 17u);
  EXPECT_EQ(std::string(h.value.eginfodect2.ipui.ipui, 14), "0123456789ABCD");
  EXPECT_EQ(std::string(h.value.eginfodect2.ac.ac, 8), "12345678");
  EXPECT_EQ(h.value.eginfodect2.portnr, 2u);
  EXPECT_EQ(h.value.eginfodect2.ppstate, VS_PPSTATE_SUBSCRIBED);
  EXPECT_EQ(h.value.eginfodect2.flags, 31u);
}

TEST_F(Offline, IpTelephoneShowsItsAddressesAndMacTableEntry) {
  ASSERT_EQ(kfgr__offline_init(), 1);
  uint32_t egid = add_terminal(3, 1, 0, 20, "120");
  // Stored hardware type 9 with client kind 2 shows as type 33 with IP hardware type 23.
  uint8_t eg[DBX__R04001_ENDGERAET_SIZE];
  ASSERT_EQ(dbv040__01_get_endgeraet_by_id(&egid, eg, client()), 0u);
  uint8_t key[4] = {1, 3, 1, 0};
  // The record begins with the six bytes of the MAC address 00-1A-2B-3C-4D-5E, followed by the
  // four bytes of the address 10.0.0.7. The table entry made below carries the same two values as
  // text.
  uint8_t ip[12] = {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E, 10, 0, 0, 7, 0, 2};
  uint8_t ip_record[4 + sizeof(ip)];
  std::memcpy(ip_record, key, 4);
  std::memcpy(ip_record + 4, ip, sizeof(ip));
  ASSERT_EQ(dbv047__01_crt_endg_ip(ip_record, client()), 0u);
  eg[DBX__A04001_HW_EG_TYP_OFFSET] = 9;
  // Writes this one byte of the terminal's record, found by its position key, and leaves the other
  // fields as add_terminal stored them.
  ASSERT_EQ(dbv000__01_gen_set_one_attr(DBX__C04001_REAC, 4, key, DBX__A04001_HW_EG_TYP, 1,
                                        eg + DBX__A04001_HW_EG_TYP_OFFSET, 40, 99, 0, client()),
            0u);

  vs_voipinfo_t info{};
  // The MAC address is split into two halves of eight characters with dashes. memcpy fills them
  // without a terminator, so the reads below compare exactly eight characters.
  std::memcpy(info.mac.oui, "00-1A-2B", 8);
  std::memcpy(info.mac.no, "3C-4D-5E", 8);
  std::strcpy(info.ipaddr.ipaddr, "10.0.0.7");
  info.hwtyp = static_cast<vs_iphwtyp_t>(5);
  put_u32(info.refid.id, 0, egid);
  kfgr_status_t st;
  ASSERT_EQ(kfgr_mactt_create(st, info), 1u) << st.errorinfo.code;
  // The same entry a second time is refused with 151, so a changed entry cannot simply be created
  // over the old one.
  EXPECT_EQ(kfgr_mactt_create(st, info), 0u);
  EXPECT_EQ(st.errorinfo.code, 151u);
  vs_voipinfo_t bad = info;
  bad.mac.oui[0] = 'x';
  EXPECT_EQ(kfgr_mactt_create(st, bad), 0u);
  EXPECT_EQ(st.errorinfo.code, 148u);
  bad = info;
  std::memcpy(bad.mac.no, "3C-4D-5F", 8);
  std::strcpy(bad.ipaddr.ipaddr, "10.0.0.300");
  EXPECT_EQ(kfgr_mactt_create(st, bad), 0u);
  EXPECT_EQ(st.errorinfo.code, 164u);

  auto r = kfgr__vs_eginfo2_get(id(egid));
  ASSERT_EQ(r.ok, 1u) << r.errorinfo.code;
  EXPECT_STREQ(r.value.voipinfo.ipaddr.ipaddr, "10.0.0.7");
  EXPECT_EQ(std::string(r.value.voipinfo.mac.oui, 8), "00-1A-2B");
  EXPECT_EQ(r.value.egtyphw, 33);
  EXPECT_EQ(r.value.voipinfo.hwtyp, 23);
  EXPECT_EQ(get_u32(r.value.voipinfo.refid.id, 0), egid);
  // This is the 0xFBFF of the plain terminal in the earlier test with bit 0x10000 added.
  EXPECT_EQ(r.value.flags, 0x1FBFFu);

  EXPECT_EQ(kfgr_mactt_delete(st, info.mac), 1u);
  // Deleting an entry that is already gone fails with 66. The later tests of refused entries use
  // this code to show that nothing was stored.
  EXPECT_EQ(kfgr_mactt_delete(st, info.mac), 0u);
  EXPECT_EQ(st.errorinfo.code, 66u);

  // Devices without an address yet (0.0.0.0) do not clash with each other; another device with
  // a taken address does.
  vs_voipinfo_t dhcp = info;
  std::strcpy(dhcp.ipaddr.ipaddr, "0.0.0.0");
  uint32_t object = 900;  // each entry belongs to another object
  for (const char* no : {"00-00-01", "00-00-02"}) {
    std::memcpy(dhcp.mac.no, no, 8);
    put_u32(dhcp.refid.id, 0, ++object);
    EXPECT_EQ(kfgr_mactt_create(st, dhcp), 1u) << no << ": " << st.errorinfo.code;
  }
  vs_voipinfo_t fixed = info;
  std::strcpy(fixed.ipaddr.ipaddr, "10.0.0.9");
  std::memcpy(fixed.mac.no, "00-00-03", 8);
  put_u32(fixed.refid.id, 0, ++object);
  ASSERT_EQ(kfgr_mactt_create(st, fixed), 1u);
  std::memcpy(fixed.mac.no, "00-00-04", 8);
  put_u32(fixed.refid.id, 0, ++object);
  EXPECT_EQ(kfgr_mactt_create(st, fixed), 0u);
  EXPECT_EQ(st.errorinfo.code, 151u);
  // Entries are deleted by MAC address alone, so dhcp can be reused to remove the third entry
  // although fixed created it. The refused "00-00-04" left nothing to remove.
  for (const char* no : {"00-00-01", "00-00-02", "00-00-03"}) {
    std::memcpy(dhcp.mac.no, no, 8);
    EXPECT_EQ(kfgr_mactt_delete(st, dhcp.mac), 1u);
  }

  // An entry under an IP server: a missing server leaves no entry; an existing one is shown.
  uint8_t server[DBX__R30701_IP_SERVER_SIZE] = {};
  uint32_t server_id = kfgr_freie_nummer_take(KFGR_IDKIND_LONG);
  put_u32(server, DBX__A30701_ID_OFFSET, server_id);
  // The id after the one just taken names no stored server. The server record itself is created
  // only after this refusal has been checked.
  put_u32(info.ncid.id, 0, server_id + 1);
  EXPECT_EQ(kfgr_mactt_create(st, info), 0u);
  EXPECT_EQ(st.errorinfo.code, 11u);
  // The failing delete shows that the create left no half-made entry behind when the server was
  // missing.
  EXPECT_EQ(kfgr_mactt_delete(st, info.mac), 0u);
  EXPECT_EQ(st.errorinfo.code, 66u);
  ASSERT_EQ(dbv307__01_crt_ip_server(server, client()), 0u);
  put_u32(info.ncid.id, 0, server_id);
  ASSERT_EQ(kfgr_mactt_create(st, info), 1u) << st.errorinfo.code;
  auto served = kfgr__vs_eginfo2_get(id(egid));
  ASSERT_EQ(served.ok, 1u) << served.errorinfo.code;
  // The reply finds the table entry through refid, which holds the terminal's id, and so shows the
  // server the entry hangs under.
  EXPECT_EQ(get_u32(served.value.voipinfo.ncid.id, 0), server_id);
  EXPECT_EQ(get_u32(served.value.voipinfo.refid.id, 0), egid);
}

// A terminal of three parts on ports 1-3 of slot 4: a ring main -> part 1 -> part 2 -> main,
// each with key 1 (the parts' keys linked to the main's key).
struct Ring {
  // Index 0 is the main part. Part i sits on port 1 + i, and key_ids[i] is the id of its key 1.
  uint32_t ids[3];
  uint32_t key_ids[3];
};

TEST_F(Offline, TerminalPartsAreWalkedAndWrittenTogether) {
  ASSERT_EQ(kfgr__offline_init(), 1);
  Ring ring{};
  ring.ids[0] = add_terminal(4, 1, 0, 1, "130");
  // The 1 passed as parallel_of only needs to be non-zero, so that a part without number records
  // is made. The real links are written in the next loop, because a ring can be closed only when
  // all three ids are known.
  for (int i = 1; i < 3; ++i) ring.ids[i] = add_terminal(4, static_cast<uint8_t>(1 + i), 0, 24, "130", nullptr, 0, 1,
                                                      static_cast<uint8_t>('0' + i));
  auto set_field = [&](int part, uint32_t field, uint32_t width, const void* value) {
    // A failed ASSERT in here ends only the lambda, not the test, so the loop would carry on with
    // the next part.
    uint8_t key[4] = {1, 4, static_cast<uint8_t>(1 + part), 0};
    ASSERT_EQ(dbv000__01_gen_set_one_attr(DBX__C04001_REAC, 4, key, field, width, value, 40, 99, 0, client()), 0u);
  };
  for (int i = 0; i < 3; ++i) {
    // The remainder closes the ring: part 0 points to 1, part 1 to 2, and part 2 to (2 + 1) % 3 =
    // 0, the main part again.
    uint32_t next = ring.ids[(i + 1) % 3];
    set_field(i, DBX__A04001_PARALLEL_EG_ID, 4, &next);
    uint8_t code = static_cast<uint8_t>('0' + i);
    set_field(i, DBX__A04001_PAR_EG_INDEX, 1, &code);
    uint8_t taste[DBX__R04101_TASTE_SIZE] = {};
    ring.key_ids[i] = kfgr_freie_nummer_take(KFGR_IDKIND_SHORT);
    put_u32(taste, DBX__A04101_ID_OFFSET, ring.key_ids[i]);
    // The main part's key links to nothing and the others link to key_ids[0]. That id is taken in
    // the first round, so the loop has to begin with the main part.
    put_u32(taste, DBX__A04101_SW_PAR_TASTE_OFFSET, i ? ring.key_ids[0] : 0);
    taste[DBX__A04101_TYP_OFFSET] = 1;
    taste[DBX__A04101_PAR_EG_INDEX_OFFSET] = code;
    uint8_t pos[5] = {1, 4, static_cast<uint8_t>(1 + i), 0, 1};
    std::memcpy(taste + DBX__A04101_RAHMENNR_OFFSET, pos, 5);
    ASSERT_EQ(dbv041__01_crt_taste(taste, client()), 0u);
  }
  {
    char k9[9] = {'1', '3', '0'};
    // Number "131" is connected to key 1 of the main part only. The keys on the other parts have
    // no number of their own and reach it through their link to this key.
    uint8_t pos[5] = {1, 4, 1, 0, 1};
    uint8_t rnr[DBX__R09201_RNR_SIZE] = {};
    put_u32(rnr, DBX__A09201_ID_OFFSET, kfgr_freie_nummer_take(KFGR_IDKIND_LONG));
    std::memcpy(rnr + DBX__A09201_RNR_OFFSET, "131", 3);
    rnr[DBX__A09201_RNR_ZIFF_BEW_GRP_OFFSET] = 1;
    rnr[DBX__A09201_RNR_BEW_ERG_OFFSET] = 2;
    ASSERT_EQ(dbv092__01_crt_rnr(rnr, client()), 0u);
    k9[2] = '1';
    ASSERT_EQ(dbv092__01_conn_rnr_to_taste(number_key(1, k9), pos, client()), 0u);
  }

  // Walking from any part finds all three, each in the slot of its code.
  kfgr_eg_part_table_t parts = {{1, 4, 3, 0}};
  ASSERT_EQ(kfgr_eg_parts_get(parts, client()), 3u);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(parts[i][2], 1 + i) << i;
  EXPECT_EQ(parts[3][0], 0);
  // Goes in as the position of the third part and is rewritten in place to that of the main part.
  // The calls further down that use key as the main part's key depend on this.
  uint8_t key[4] = {1, 4, 3, 0};
  EXPECT_EQ(kfgr_eg_master_id_get(key), 1u);
  EXPECT_EQ(key[2], 1);
  // A terminal without parallel parts counts as its own main part, so its position comes back
  // unchanged.
  uint8_t single[4] = {1, 3, 1, 0};
  add_terminal(3, 1, 0, 1, "140");
  EXPECT_EQ(kfgr_eg_master_id_get(single), 1u);
  EXPECT_EQ(single[2], 1);
  uint8_t summaries[6][48] = {};
  EXPECT_EQ(kfgr_eg_parts_read(key, 0, summaries, client()), 3u);
  // Summary rows have 48 bytes with the terminal's id at offset 4, and follow the part order: row
  // 2 is the part with code '2'.
  EXPECT_EQ(get_u32(summaries[2], 4), ring.ids[2]);

  // Settings written on the main part reach every part; each keeps who it is.
  uint8_t main_rec[DBX__R04001_ENDGERAET_SIZE];
  ASSERT_EQ(dbv040__01_get_endgeraet(key, main_rec, client()), 0u);
  // main_rec is a full record with the main part's id, index code and port. The update has to keep
  // those fields of each part and spread only the settings; otherwise three records would claim
  // the same position.
  main_rec[97] = 5;  // a setting byte
  ASSERT_EQ(kfgr_endg_chain_update(key, main_rec), 0u);
  for (int i = 0; i < 3; ++i) {
    uint8_t rec[DBX__R04001_ENDGERAET_SIZE];
    ASSERT_EQ(dbv040__01_get_endgeraet_by_id(&ring.ids[i], rec, client()), 0u);
    EXPECT_EQ(rec[97], 5);
    EXPECT_EQ(rec[DBX__A04001_PAR_EG_INDEX_OFFSET], '0' + i);
    EXPECT_EQ(rec[176], 1 + i);
  }
  uint8_t barring = 7;
  // The starting point need not be the main part: this names port 2, the second part, and the
  // value still has to reach the main part and the third one.
  uint8_t key5[5] = {1, 4, 2, 0, 0};
  ASSERT_EQ(kfgr_eg_attr_set_all(DBX__C04001_REAC, key5, DBX__A04001_GRP_NR_SPERRE, &barring, client()), 0u);
  for (int i = 0; i < 3; ++i) {
    uint8_t rec[DBX__R04001_ENDGERAET_SIZE];
    ASSERT_EQ(dbv040__01_get_endgeraet_by_id(&ring.ids[i], rec, client()), 0u);
    EXPECT_EQ(rec[DBX__A04001_GRP_NR_SPERRE_OFFSET], 7);
  }
  // No terminal sits on slot 9, port 9, so the call reports 13 instead of succeeding with nothing
  // written.
  uint8_t nowhere[5] = {1, 9, 9, 0, 0};
  EXPECT_EQ(kfgr_eg_attr_set_all(DBX__C04001_REAC, nowhere, DBX__A04001_GRP_NR_SPERRE, &barring, client()), 13u);

  // Summary round trip.
  uint8_t s[48], copy[DBX__R04001_ENDGERAET_SIZE] = {};
  kfgr_endg_summary_get(s, main_rec);
  kfgr_endg_summary_put(copy, s, 1);
  // The 48-byte summary cannot carry the whole record, so the comparison is limited to offsets
  // whose values come back through it. The target starts zeroed, so a byte that is not copied
  // would show wherever the original is not zero.
  for (size_t at : {0, 4, 33, 44, 46, 89, 97, 132, 174, 177}) EXPECT_EQ(copy[at], main_rec[at]) << at;

  // Keys: the parts' keys operate on the main key; writing one writes all.
  EXPECT_EQ(kfgr_taste_master_id_get(ring.key_ids[2]), ring.key_ids[0]);
  EXPECT_EQ(kfgr_taste_master_id_get(ring.key_ids[0]), ring.key_ids[0]);
  // An id that belongs to no key is returned as it was given, so callers cannot use the result to
  // tell whether the key exists.
  EXPECT_EQ(kfgr_taste_master_id_get(424242), 424242u);
  uint8_t pos[5] = {1, 4, 1, 0, 1};
  uint8_t taste[DBX__R04101_TASTE_SIZE];
  ASSERT_EQ(dbv041__01_get_taste(pos, taste, client()), 0u);
  taste[DBX__A04101_AKUSTIK_INT_OFFSET] = 3;
  // Puts a foreign link into the buffer before writing. Links and ids belong to the single key,
  // and the lookup of "131" through the second part's key further down depends on the keys keeping
  // their own.
  put_u32(taste, DBX__A04101_SW_PAR_TASTE_OFFSET, 1);
  ASSERT_EQ(kfgr_taste_set_all(pos, taste, client()), 0u);
  uint8_t value = 9;
  // This form finds the key by its id, not by position, and starts at the second part's key; the
  // main key and the third one must change too.
  ASSERT_EQ(kfgr_taste_attr_set_all(DBX__A04101_ID, &ring.key_ids[1], DBX__A04101_AKUSTIK_EXT, &value), 0u);
  for (int i = 0; i < 3; ++i) {
    uint8_t at[5] = {1, 4, static_cast<uint8_t>(1 + i), 0, 1};
    uint8_t t[DBX__R04101_TASTE_SIZE];
    ASSERT_EQ(dbv041__01_get_taste(at, t, client()), 0u);
    EXPECT_EQ(t[DBX__A04101_AKUSTIK_INT_OFFSET], 3);
    EXPECT_EQ(t[DBX__A04101_AKUSTIK_EXT_OFFSET], 9);
    EXPECT_EQ(get_u32(t, DBX__A04101_ID_OFFSET), ring.key_ids[i]);
  }

  uint8_t numbers[40];
  uint32_t count = 0;
  ASSERT_EQ(kfgr_eg_taste_pos_list(key, numbers, &count), 1u);
  EXPECT_EQ(count, 1u);
  EXPECT_EQ(numbers[0], 1);
  kfgr_taste_rnr_t number;
  ASSERT_EQ(kfgr_taste_rnr_get(pos, number, client()), 0u);
  EXPECT_STREQ(number.number, "131");
  uint8_t other[5] = {1, 4, 2, 0, 1};
  ASSERT_EQ(kfgr_taste_rnr_get(other, number, client()), 0u);  // through the main-set key
  EXPECT_STREQ(number.number, "131");
}

TEST_F(Offline, NumberingPlanAnswers) {
  ASSERT_EQ(kfgr__offline_init(), 1);
  add_terminal(3, 1, 0, 1, "123");
  // The answers: 1 is free, 2 taken, 3 the beginning of a longer number, 4 the continuation of a
  // shorter one, 0 a refused question. With "0" and "123" present, "12" gives 3 because "123"
  // begins with it, and "01" and "1234" give 4. "0" is free in group 2 because it was entered in
  // group 1.
  struct Case {
    const char* number;
    uint32_t group, purpose, code;
  } cases[] = {{"0", 1, 0, 2},   {"01", 1, 0, 4},  {"12", 1, 0, 3},  {"123", 1, 0, 2}, {"124", 1, 0, 1},
               {"1234", 1, 0, 4}, {"0", 2, 0, 1},  {"", 1, 0, 0},    {"1", 8, 0, 0},   {"1", 2, 1, 0},
               {"1", 6, 8, 0},    {"1", 5, 2, 0},  {"1", 5, 0, 1},   {"1", 1, 14, 0},  {"123456789", 1, 0, 0}};
  for (const Case& c : cases) {
    kfgr_rnp_check_t out;
    EXPECT_EQ(kfgr_rnp_check(out, c.number, c.group, c.purpose), c.code) << c.number << " " << c.group;
    EXPECT_EQ(out.code, c.code);
  }
  kfgr_rnp_check_t out;
  ASSERT_EQ(kfgr_rnp_check(out, "123", 1, 0), 2u);
  // For a taken number the reply also holds the number record, with the digits starting at byte 4.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(out.record + 4), 3), "123");

  auto a = kfgr_rnr_find_free("122");
  ASSERT_EQ(a.ok, 1u);
  EXPECT_STREQ(a.value.text, "122");
  a = kfgr_rnr_find_free_all("123");
  ASSERT_EQ(a.ok, 1u);
  // The search begins at the number given and counts up: "122" is free and comes back itself,
  // whereas "123" is taken, so the next one is offered.
  EXPECT_STREQ(a.value.text, "124");
  EXPECT_EQ(kfgr_rnr_find_free("x").errorinfo.code, 14u);
  EXPECT_STREQ(kfgr_rnr_find_free("0").value.text, "2");  // "1" is too short: "123" begins with it
}

TEST_F(Offline, NumberRecordsOwnersSplitsAndRoutes) {
  ASSERT_EQ(kfgr__offline_init(), 1);
  uint32_t egid = add_terminal(3, 1, 0, 1, "160");
  uint8_t key[4] = {};
  // The return value only says that the question could be answered; found says whether a terminal
  // owns the number. "999" therefore gives 1 with found 0. The start value 9 shows that found is
  // really written.
  uint32_t found = 9;
  ASSERT_EQ(kfgr_rnr_owner_get(1, "160", key, &found), 1u);
  EXPECT_EQ(found, 1u);
  EXPECT_EQ(key[1], 3);
  ASSERT_EQ(kfgr_rnr_owner_get(1, "999", key, &found), 1u);
  EXPECT_EQ(found, 0u);
  ASSERT_EQ(kfgr_rnr_owner_get(1, "0", key, &found), 1u);  // a trunk code has no terminal
  EXPECT_EQ(found, 0u);
  auto info = kfgr_rnr_eginfo_get("160");
  ASSERT_EQ(info.ok, 1u);
  EXPECT_EQ(info.value.found, 1u);
  EXPECT_EQ(info.value.egid, egid);
  EXPECT_EQ(get_u32(info.value.eginfo.egid.id, 0), egid);
  EXPECT_EQ(kfgr_rnr_eginfo_get("161").value.found, 0u);

  auto f = kfgr_rnr_find_free2("160", 1);
  ASSERT_EQ(f.ok, 1u);
  EXPECT_STREQ(f.value.text, "161");
  // The second argument is the number group. "160" exists in group 1, where the search moves on to
  // "161", but not in group 6, where it is still free.
  EXPECT_STREQ(kfgr_rnr_find_free2("160", 6).value.text, "160");
  EXPECT_EQ(kfgr_rnr_find_free2("160", 9).ok, 0u);

  // A leading trunk code is split off: "0891234" becomes "0" and "891234". A number that begins
  // with a terminal's number has no lead and stays whole, as "1605" does with terminal "160". "55"
  // fits neither and leaves both parts empty.
  struct Split {
    const char* digits;
    const char* lead;
    const char* rest;
  } splits[] = {{"0891234", "0", "891234"}, {"1605", "", "1605"}, {"55", "", ""}, {"", "", ""}};
  for (const Split& c : splits) {
    kfgr_rnr_split_t out;
    kfgr_rnr_prefix_split(out, c.digits);
    EXPECT_STREQ(out.lead, c.lead) << c.digits;
    EXPECT_STREQ(out.rest, c.rest) << c.digits;
  }

  // Linked numbers in the three groups, once; deleting gives the number free again.
  uint8_t tkey[4] = {1, 3, 2, 0};
  add_terminal(3, 2, 0, 1, "170");
  // One call enters "171" in groups 1, 6 and 7 and in the number table and connects it to the
  // terminal at tkey. A repeated call, or one without a terminal key, is refused with 0.
  ASSERT_EQ(kfgr_rnr_create_linked("171", tkey, 0), 1u);
  EXPECT_EQ(kfgr_rnr_create_linked("171", tkey, 0), 0u);
  kfgr_rnp_check_t check;
  for (uint32_t group : {1u, 6u, 7u}) EXPECT_EQ(kfgr_rnp_check(check, "171", group, 0), 2u) << group;
  EXPECT_EQ(kfgr_rnrtab_contains("171\0", 1), 1u);
  ASSERT_EQ(kfgr_rnr_owner_get(6, "171", key, &found), 1u);
  EXPECT_EQ(found, 1u);
  EXPECT_EQ(key[2], 2);
  EXPECT_EQ(kfgr_rnr_create_linked("172", nullptr, 0), 0u);

  // A number that a multiple subscriber number or a connection configuration hangs on stays.
  char k171[9] = {'1', '7', '1'};
  uint8_t msn[DBX__R09601_ISDN_MSN_SIZE] = {};
  put_u32(msn, DBX__A09601_ID_OFFSET, kfgr_freie_nummer_take(KFGR_IDKIND_LONG));
  std::memcpy(msn + DBX__A09601_MSN_OFFSET, "4711", 4);
  ASSERT_EQ(dbv096__01_crt_isdn_msn(msn, client()), 0u);
  ASSERT_EQ(dbv096__02_conn_msn_to_rnr(msn + DBX__A09601_MSN_OFFSET, number_key(1, k171), client()), 0u);
  // Code 5 means that something still hangs on the number and nothing was deleted, as opposed to 1
  // for a number that does not exist.
  EXPECT_EQ(kfgr_rnr_delete(1, "171"), 5u);
  // The MSN has to be disconnected first, so that the next refusal can only come from the
  // connection configuration.
  ASSERT_EQ(dbv096__02_disc_msn_from_rnr(msn + DBX__A09601_MSN_OFFSET, client()), 0u);
  uint8_t tvc[DBX__R08001_TLN_VERB_CFG_SIZE] = {};
  put_u32(tvc, DBX__A08001_QUELL_ID_OFFSET, 77);
  uint8_t tvc_key[DBX__C08001_TLN_VERB_CFG_LENGTH] = {};
  std::memcpy(tvc_key, tvc, 6);  // source id, connection kind, call-back variant
  ASSERT_EQ(dbv080__01_crt_tvc(tvc, client()), 0u);
  ASSERT_EQ(dbv080__04_conn_tvc_to_rnr_q(tvc_key, number_key(1, k171), client()), 0u);
  EXPECT_EQ(kfgr_rnr_delete(1, "171"), 5u);
  EXPECT_EQ(kfgr_rnp_check(check, "171", 1, 0), 2u);
  // This time the connected record itself is deleted, which releases the number just as
  // disconnecting the MSN did.
  ASSERT_EQ(dbv080__01_del_tvc(tvc_key, client()), 0u);
  ASSERT_EQ(kfgr_rnr_delete(1, "171"), 0u);
  EXPECT_EQ(kfgr_rnp_check(check, "171", 1, 0), 1u);
  EXPECT_EQ(kfgr_rnrtab_contains("171\0", 1), 0u);
  EXPECT_EQ(kfgr_rnr_delete(1, "171"), 1u);

  // Routes: 3 -> 2 -> 1 (head); 5 names a missing 4; 6 and 7 name each other.
  const uint8_t routes[][4] = {{1, 0}, {2, 1}, {3, 2}, {5, 4}, {6, 7}, {7, 6}};
  for (const auto& r : routes) {
    uint8_t lw[DBX__R07101_LEITWEG_SIZE] = {};
    put_u32(lw, 0, kfgr_freie_nummer_take(KFGR_IDKIND_LONG));
    lw[DBX__A07101_LW_NR_OFFSET] = r[0];
    lw[DBX__A07101_LW_NR_RUECKWAERTS_OFFSET] = r[1];
    ASSERT_EQ(dbv071__01_crt_leitweg(lw, client()), 0u);
  }
  uint8_t head = 0;
  // Route 3 names 2 as its predecessor and 2 names 1, which names none, so 1 is the head. A route
  // without a predecessor is its own head.
  EXPECT_EQ(kfgr_leitweg_check(3, &head), 0u);
  EXPECT_EQ(head, 1);
  EXPECT_EQ(kfgr_leitweg_check(1, &head), 0u);
  EXPECT_EQ(head, 1);
  // A starting route that does not exist gives 8. A chain that breaks further on gives 7, and so
  // does the loop between 6 and 7: the walk must stop with an error there and not go round for
  // ever.
  EXPECT_EQ(kfgr_leitweg_check(9, &head), 8u);
  EXPECT_EQ(kfgr_leitweg_check(5, &head), 7u);
  EXPECT_EQ(kfgr_leitweg_check(6, &head), 7u);
}

TEST_F(Offline, NumbersMoveWithTheirTerminalOrKey) {
  ASSERT_EQ(kfgr__offline_init(), 1);
  uint32_t egid = add_terminal(3, 1, 0, 1, "200");
  // Each target breaks one rule while "200" exists: "0" is the trunk code (18), "2" is the
  // beginning of an existing number (108), "2001" continues one (107), and the empty and the
  // five-digit number have an unusable length (12).
  struct Refusal {
    const char* to;
    uint32_t code;
  } refusals[] = {{"0", 18}, {"2", 108}, {"2001", 107}, {"", 12}, {"12345", 12}};
  for (const Refusal& c : refusals) EXPECT_EQ(kfgr_rnr_assign("200", c.to, 1, nullptr).errorinfo.code, c.code) << c.to;
  EXPECT_EQ(kfgr_rnr_assign("777", "778", 1, nullptr).errorinfo.code, 12u);

  // The third argument says whose number moves, 1 for a terminal and 2 for a key further down. The
  // fourth gives the ID_RNR field a number of its own, so the terminal ends with "201" in one
  // field and "209" in the other.
  ASSERT_EQ(kfgr_rnr_assign("200", "201", 1, "209").ok, 1u);
  uint8_t eg[DBX__R04001_ENDGERAET_SIZE];
  ASSERT_EQ(dbv040__01_get_endgeraet_by_id(&egid, eg, client()), 0u);
  EXPECT_STREQ(reinterpret_cast<char*>(eg + DBX__A04001_RNR_OFFSET), "201");
  EXPECT_STREQ(reinterpret_cast<char*>(eg + DBX__A04001_ID_RNR_OFFSET), "209");
  kfgr_rnp_check_t check;
  EXPECT_EQ(kfgr_rnp_check(check, "200", 1, 0), 1u);
  EXPECT_EQ(kfgr_rnp_check(check, "201", 1, 0), 2u);
  EXPECT_EQ(kfgr_rnrtab_contains("200\0", 1), 0u);
  EXPECT_EQ(kfgr_rnrtab_contains("201\0", 1), 1u);
  vs_tlnrnr_t n{};
  std::memcpy(n.tlnrnr, "201", 3);
  EXPECT_EQ(get_u32(kfgr__vs_eginfo2_find(n).value.egid.id, 0), egid);

  // A key's number: the key and every key showing the old number take the new one.
  for (uint8_t nr = 1; nr <= 2; ++nr) {
    uint8_t taste[DBX__R04101_TASTE_SIZE] = {};
    put_u32(taste, 0, kfgr_freie_nummer_take(KFGR_IDKIND_SHORT));
    taste[DBX__A04101_TYP_OFFSET] = 1;
    // Both keys hold "210" as ID_RNR, but only key 1 holds it as TASTEN_RNR too. Fields are
    // changed only where they show the old number, so the "299" of key 2 must survive the move.
    std::memcpy(taste + DBX__A04101_TASTEN_RNR_OFFSET, nr == 1 ? "210" : "299", 3);
    std::memcpy(taste + DBX__A04101_ID_RNR_OFFSET, "210", 3);
    taste[DBX__A04101_ENDG_RNR_OFFSET] = static_cast<uint8_t>('0' + nr);
    uint8_t pos[5] = {1, 3, 1, 0, nr};
    std::memcpy(taste + DBX__A04101_RAHMENNR_OFFSET, pos, 5);
    ASSERT_EQ(dbv041__01_crt_taste(taste, client()), 0u);
  }
  uint8_t rnr[DBX__R09201_RNR_SIZE] = {};
  put_u32(rnr, 0, kfgr_freie_nummer_take(KFGR_IDKIND_LONG));
  std::memcpy(rnr + DBX__A09201_RNR_OFFSET, "210", 3);
  rnr[DBX__A09201_RNR_ZIFF_BEW_GRP_OFFSET] = 1;
  rnr[DBX__A09201_RNR_BEW_ERG_OFFSET] = 2;
  ASSERT_EQ(dbv092__01_crt_rnr(rnr, client()), 0u);
  char k9[9] = {'2', '1', '0'};
  uint8_t key1[5] = {1, 3, 1, 0, 1};
  // Only key 1 owns the number. Key 2 is not connected to it and must be found by the number
  // stored in it.
  ASSERT_EQ(dbv092__01_conn_rnr_to_taste(number_key(1, k9), key1, client()), 0u);
  ASSERT_EQ(kfgr_rnr_assign("210", "215", 2, nullptr).ok, 1u);
  for (uint8_t nr = 1; nr <= 2; ++nr) {
    uint8_t pos[5] = {1, 3, 1, 0, nr};
    uint8_t t[DBX__R04101_TASTE_SIZE];
    ASSERT_EQ(dbv041__01_get_taste(pos, t, client()), 0u);
    EXPECT_STREQ(reinterpret_cast<char*>(t + DBX__A04101_TASTEN_RNR_OFFSET), nr == 1 ? "215" : "299");
    EXPECT_STREQ(reinterpret_cast<char*>(t + DBX__A04101_ID_RNR_OFFSET), "215");
  }
  EXPECT_EQ(kfgr_rnp_check(check, "215", 1, 0), 2u);
}

TEST_F(Offline, SubrackCountsAndLimits) {
  ASSERT_EQ(kfgr__offline_init(), 1);
  EXPECT_EQ(kfgr_rahmen_kind_get(3, 1), 17u);
  EXPECT_EQ(kfgr_rahmen_kind_get(3, 2), 0u);  // no frame 2

  EXPECT_EQ(kfgr_stab_capacity_check(1, 3, 1), 1u);
  ASSERT_EQ(kfgr_stab_item_count_inc(1, 3, 1), 1u);
  ASSERT_EQ(kfgr_stab_item_count_inc(1, 3, 2), 1u);
  // The shift binds tighter than the or, so the value is 0x10001: the low half says that there is
  // room and the high half is the number of items counted so far.
  EXPECT_EQ(kfgr_stab_capacity_check(1, 3, 1), 1u | 1u << 16);  // one terminal item counted
  EXPECT_EQ(kfgr_stab_capacity_check(1, 3, 2), 1u | 1u << 16);  // one DECT item counted
  // The counters of slot 3 are kept in the control section of the controller in slot 17, so that
  // is the record to read, not one of the line module.
  uint8_t key[2] = {1, 17};
  uint8_t stab[DBX__R02001_STEUERABSCHNITT_SIZE];
  ASSERT_EQ(dbv020__01_get_stab(key, stab, client()), 0u);
  // One terminal item and one DECT item together account for 3 PP ports, while only the DECT item
  // adds to the FP ports.
  EXPECT_EQ(platform::get_u16(stab, DBX__A02001_PP_PORTS_IST_OFFSET), 3u);
  EXPECT_EQ(platform::get_u16(stab, DBX__A02001_FP_PORTS_IST_OFFSET), 1u);
  ASSERT_EQ(kfgr_stab_item_count_dec(1, 3, 2), 1u);
  ASSERT_EQ(kfgr_stab_item_count_dec(1, 3, 1), 1u);
  // The first two decrements have undone both items, so this one meets a count of 0. It still
  // reports success, and the 16-bit value must not wrap round to 65535.
  ASSERT_EQ(kfgr_stab_item_count_dec(1, 3, 1), 1u);  // never below 0
  ASSERT_EQ(dbv020__01_get_stab(key, stab, client()), 0u);
  EXPECT_EQ(platform::get_u16(stab, DBX__A02001_PP_PORTS_IST_OFFSET), 0u);
  EXPECT_EQ(kfgr_stab_capacity_check(1, 3, 3), 0u);
  EXPECT_EQ(kfgr_stab_capacity_check(2, 3, 1), 0u);

  ASSERT_EQ(kfgr_stab_port_count_inc(1, 3, 2), 1u);
  ASSERT_EQ(kfgr_stab_port_count_inc(1, 3, 1), 1u);
  ASSERT_EQ(dbv020__01_get_stab(key, stab, client()), 0u);
  EXPECT_EQ(platform::get_u16(stab, DBX__A02001_INTERN_PORTS_IST_OFFSET), 1u);
  EXPECT_EQ(platform::get_u16(stab, DBX__A02001_EXTERN_PORTS_IST_OFFSET), 1u);
  // At the limit no further port fits.
  platform::put_u16(stab, DBX__A02001_INTERN_PORTS_IST_OFFSET, 128);
  ASSERT_EQ(dbv020__01_set_stab(key, stab, client()), 0u);
  EXPECT_EQ(kfgr_stab_port_free(1, 3, 2), 0u);
  EXPECT_EQ(kfgr_stab_port_count_inc(1, 3, 2), 0u);
  EXPECT_EQ(kfgr_stab_port_count_dec(1, 3, 2), 1u);
  EXPECT_EQ(kfgr_stab_port_free(1, 3, 2), 1u);
  EXPECT_EQ(kfgr_eg_count_check(1, 3), 1u);
  EXPECT_EQ(kfgr_eg_port_count_check(1, 3), 1u);
}

TEST_F(Offline, SeededLookups) {
  ASSERT_EQ(kfgr__offline_init(), 1);
  auto nr = kfgr_bndl_nr_free_get();
  ASSERT_EQ(nr.ok, 1u);
  // The seeded trunk group already uses number 1, so 2 is the lowest number left.
  EXPECT_EQ(nr.value, 2u);
  auto groups = kfgr_usergrp_default_ids_get();
  ASSERT_EQ(groups.ok, 1u);
  EXPECT_NE(groups.value.role1, 0u);
  EXPECT_NE(groups.value.role2, groups.value.role1);
  uint32_t egid = add_terminal(3, 4, 0, 1, "150", nullptr, 3);
  uint8_t tenant[DBX__R07201_FIRMA_SIZE];
  ASSERT_EQ(get_firma(3, tenant), 0u);
  uint8_t key[4] = {1, 3, 4, 0};
  EXPECT_EQ(kfgr_eg_firma_get(key), get_u32(tenant, 0));
  EXPECT_EQ(kfgr_eg_firma_get(egid), get_u32(tenant, 0));
  // The tenant can be asked for by position key or by terminal id. The explicit uint32_t picks the
  // id version; an unknown id gives 0, the same as a terminal without a tenant would read.
  EXPECT_EQ(kfgr_eg_firma_get(uint32_t{987654}), 0u);
  EXPECT_NE(egid, 0u);
  uint8_t port[3] = {1, 3, 4};
  EXPECT_EQ(kfgr_anschluss_serv_anfo_set(port), 1u);
  uint8_t rec[DBX__R01301_ANSCHLUSS_SIZE];
  ASSERT_EQ(dbv013__01_get_anschluss(port, rec, client()), 0u);
  EXPECT_EQ(rec[DBX__A01301_SERVICE_ANFO_OFFSET], 1u);
  uint8_t missing[3] = {1, 9, 9};
  EXPECT_EQ(kfgr_anschluss_serv_anfo_set(missing), 0u);
  // The fields are mark on or off, kind of object, and id. For kind 9, a port, the id is its
  // packed position: 1 | 3 << 8 | 4 << 16 = 0x040301 stands for frame 1, slot 3, port 4.
  EXPECT_EQ(kfgr_serv_anfo_set({0, 9, 1u | 3u << 8 | 4u << 16}), 1u);
  ASSERT_EQ(dbv013__01_get_anschluss(port, rec, client()), 0u);
  EXPECT_EQ(rec[DBX__A01301_SERVICE_ANFO_OFFSET], 0u);
  // A mark other than 0 or 1, an id of 0 and an unknown kind are each refused.
  EXPECT_EQ(kfgr_serv_anfo_set({2, 9, 1}), 0u);
  EXPECT_EQ(kfgr_serv_anfo_set({1, 9, 0}), 0u);
  EXPECT_EQ(kfgr_serv_anfo_set({1, 99, 1}), 0u);

  // A terminal's mark goes on its main record, the lock-request reason on every part.
  uint32_t part = add_terminal(3, 3, 0, 24, "150", nullptr, 0, egid, '1');
  uint8_t main_key[4] = {1, 3, 4, 0};
  // add_terminal has pointed the part at the main terminal; this write adds the way back and
  // closes the ring. Without it, a walk that starts at the main terminal would not reach the part.
  ASSERT_EQ(dbv000__01_gen_set_one_attr(DBX__C04001_REAC, 4, main_key, DBX__A04001_PARALLEL_EG_ID, 4, &part, 40, 99,
                                        0, client()),
            0u);
  ASSERT_EQ(kfgr_serv_anfo_set({1, 4, egid}), 1u);
  uint8_t eg[DBX__R04001_ENDGERAET_SIZE];
  ASSERT_EQ(dbv040__01_get_endgeraet_by_id(&egid, eg, client()), 0u);
  EXPECT_EQ(eg[DBX__A04001_SERVICE_ANFO_OFFSET], 1u);
  EXPECT_EQ(eg[DBX__A04001_SPERR_ANFO_GRUND_OFFSET], 1u);
  ASSERT_EQ(dbv040__01_get_endgeraet_by_id(&part, eg, client()), 0u);
  EXPECT_EQ(eg[DBX__A04001_SERVICE_ANFO_OFFSET], 0u);
  EXPECT_EQ(eg[DBX__A04001_SPERR_ANFO_GRUND_OFFSET], 1u);
  EXPECT_EQ(kfgr_serv_anfo_set({1, 4, 777777}), 0u);

  // A module's mark; clearing it also clears its lock-request reason.
  uint8_t re[2] = {1, 3};
  uint8_t module[DBX__R01201_BAUGRUPPE_SIZE];
  ASSERT_EQ(dbv012__01_get_baugruppe(re, module, client()), 0u);
  uint32_t module_id = get_u32(module, 0);
  uint8_t reason = 3;
  // Stores a reason before the mark is set, to show that setting the mark leaves it at 3 and that
  // only clearing the mark takes it back to 0.
  ASSERT_EQ(dbv012__08_set_sperr_anfo_grund(re, &reason, client()), 0u);
  ASSERT_EQ(kfgr_serv_anfo_set({1, 2, module_id}), 1u);
  ASSERT_EQ(dbv012__01_get_baugruppe(re, module, client()), 0u);
  EXPECT_EQ(module[DBX__A01201_SERVICE_ANFO_OFFSET], 1u);
  EXPECT_EQ(module[DBX__A01201_SPERR_ANFO_GRUND_OFFSET], 3u);
  ASSERT_EQ(kfgr_serv_anfo_set({0, 2, module_id}), 1u);
  ASSERT_EQ(dbv012__01_get_baugruppe(re, module, client()), 0u);
  EXPECT_EQ(module[DBX__A01201_SERVICE_ANFO_OFFSET], 0u);
  EXPECT_EQ(module[DBX__A01201_SPERR_ANFO_GRUND_OFFSET], 0u);
}

TEST_F(Offline, TerminalSearchHandsOutBatchesWithoutParallelParts) {
  ASSERT_EQ(kfgr__offline_init(), 1);
  std::set<uint32_t> expected;
  for (uint8_t i = 0; i < 30; ++i) {
    // The first four terminals take ports 1 to 4 of slot 3; the other 26 fill slot 4 eight to a
    // row, with part counting the rows. For i = 13 the port is 9 % 8 + 1 = 2 and the part 9 / 8 =
    // 1, so no position is used twice.
    uint8_t slot = i < 4 ? 3 : 4;
    uint8_t port = i < 4 ? i + 1 : (i - 4) % 8 + 1;
    uint8_t part = i < 4 ? 0 : static_cast<uint8_t>((i - 4) / 8);
    char number[5];
    std::snprintf(number, sizeof(number), "%u", 200u + i);
    uint32_t egid = add_terminal(slot, port, part, 13, number);
    expected.insert(egid);
    // Six of the terminals (i = 0, 5, ... 25) get a parallel part. Adding 10 to the part number
    // keeps its position clear of the others, and its id is left out of expected because the
    // search must not report it.
    if (i % 5 == 0) add_terminal(slot, port, static_cast<uint8_t>(part + 10), 24, number, nullptr, 0, egid);
  }

  vs_egsearchfilter_t all{};
  auto begin = kfgr__vs_egsearch_begin(all);
  ASSERT_EQ(begin.ok, 1u);
  std::vector<uint8_t> cookie(begin.value.cookie.cookie_val,
                              begin.value.cookie.cookie_val + begin.value.cookie.cookie_len);
  std::set<uint32_t> seen;
  // An empty batch ends the search. The limit of ten rounds keeps a search that never finishes
  // from hanging the test.
  for (int round = 0; round < 10; ++round) {
    vs_egsearch_next2_arg_t arg{};
    arg.cookie.cookie.cookie_len = static_cast<u_int>(cookie.size());
    arg.cookie.cookie.cookie_val = reinterpret_cast<char*>(cookie.data());
    // Asks for 50, but a batch holds at most 20, so the 30 terminals need at least two rounds and
    // the cookie really has to carry the search on.
    arg.n = 50;
    auto r = kfgr__vs_egsearch_next2(arg);
    ASSERT_EQ(r.ok, 1u) << r.errorinfo.code;
    uint32_t count = r.value.eginfo2list.vs_eginfo2list_t_len;
    EXPECT_LE(count, 20u);
    if (count == 0) break;
    for (uint32_t k = 0; k < count; ++k) {
      const vs_eginfo2_t& e = r.value.eginfo2list.vs_eginfo2list_t_val[k];
      EXPECT_NE(e.egtyp, 24);
      EXPECT_NE(get_u32(e.egid.id, 0), 0u);
      // The second member is false if the id was already in the set, which catches a terminal
      // handed out twice across batches.
      EXPECT_TRUE(seen.insert(get_u32(e.egid.id, 0)).second);
    }
    // The cookie from each reply goes into the next request, replacing the one before.
    cookie.assign(r.value.cookie.cookie.cookie_val, r.value.cookie.cookie.cookie_val + r.value.cookie.cookie.cookie_len);
  }
  EXPECT_EQ(seen, expected);
  EXPECT_EQ(kfgr__vs_egsearch_end(begin.value).ok, 1u);
}

TEST_F(Offline, TeamMemberSearch) {
  ASSERT_EQ(kfgr__offline_init(), 1);
  uint32_t a = add_terminal(3, 1, 0, 1, "180");
  uint32_t b = add_terminal(3, 2, 0, 1, "181");
  uint32_t c = add_terminal(3, 3, 0, 1, "182");
  add_terminal(3, 4, 0, 24, "182", nullptr, 0, c);
  uint8_t team[DBX__R05201_TEAM_SIZE] = {};
  uint32_t team_id = kfgr_freie_nummer_take(KFGR_IDKIND_LONG);
  put_u32(team, 0, team_id);
  team[DBX__A05201_TEAM_NR_OFFSET] = 1;
  ASSERT_EQ(dbv052__01_crt_team(team, client()), 0u);
  // Memberships in team order: a (kind 2), b (kind 5), c's parallel part (kind 2), a again.
  const std::tuple<uint8_t, uint8_t, uint8_t> members[] = {{1, 1, 2}, {2, 2, 5}, {4, 3, 2}, {1, 4, 2}};
  for (auto [port, position, kind] : members) {
    uint8_t key[4] = {1, 3, port, 0};
    uint8_t membership[DBX__R05101_TEAM_EG_SIZE] = {position, kind};
    ASSERT_EQ(dbv040__01_conn_eg_to_team(membership, key, &team_id, client()), 0u);
  }

  // Runs a whole search and returns the ids in the order delivered. An error comes back as one
  // element, 0xFFFF0000 with the code in the low bits, so results and refusals can be compared in
  // the same way. team_id is captured by reference, so changing it outside affects the next run.
  auto run = [&](uint32_t mask, uint32_t kind, uint32_t n) {
    vs_egsearchfilter_t filter{};
    filter.egsearchmask = mask;
    filter.teamtlntyp = static_cast<vs_teamtlntyp_t>(kind);
    put_u32(filter.teamid.id, 0, team_id);
    auto begin = kfgr__vs_egsearch_begin(filter);
    std::vector<uint8_t> cookie(begin.value.cookie.cookie_val,
                                begin.value.cookie.cookie_val + begin.value.cookie.cookie_len);
    std::vector<uint32_t> ids;
    for (int round = 0; round < 10; ++round) {
      vs_egsearch_next2_arg_t arg{};
      arg.cookie.cookie.cookie_len = static_cast<u_int>(cookie.size());
      arg.cookie.cookie.cookie_val = reinterpret_cast<char*>(cookie.data());
      arg.n = n;
      auto r = kfgr__vs_egsearch_next2(arg);
      if (!r.ok) return std::vector<uint32_t>{0xFFFF0000u | r.errorinfo.code};
      uint32_t count = r.value.eginfo2list.vs_eginfo2list_t_len;
      EXPECT_LE(count, n);
      if (count == 0) break;
      for (uint32_t k = 0; k < count; ++k) ids.push_back(get_u32(r.value.eginfo2list.vs_eginfo2list_t_val[k].egid.id, 0));
      cookie.assign(r.value.cookie.cookie.cookie_val, r.value.cookie.cookie.cookie_val + r.value.cookie.cookie.cookie_len);
    }
    return ids;
  };
  // Terminal a is in the team twice but is reported once, and c appears although only its parallel
  // part is a member. Batches of 2 split the three results over two replies, so the rule against
  // repeats has to hold across them.
  EXPECT_EQ(run(1, 0, 2), (std::vector<uint32_t>{a, b, c}));
  // Mask 2 also filters by kind of membership: b has kind 5 and drops out, and kind 6 below
  // matches nobody, which is an empty result and not an error. Mask 3 is refused with 12.
  EXPECT_EQ(run(2, 2, 50), (std::vector<uint32_t>{a, c}));
  EXPECT_EQ(run(2, 6, 50), (std::vector<uint32_t>{}));
  EXPECT_EQ(run(3, 0, 5), (std::vector<uint32_t>{0xFFFF0000u | 12}));
  team_id = 4242;
  EXPECT_EQ(run(1, 0, 5), (std::vector<uint32_t>{0xFFFF0000u | 11}));
}

TEST_F(Offline, GroupMembershipsTeamKindsAndMainTrunkGroup) {
  ASSERT_EQ(kfgr__offline_init(), 1);
  add_terminal(3, 1, 0, 1, "190");
  add_terminal(3, 2, 0, 1, "191");
  uint8_t a[4] = {1, 3, 1, 0}, b[4] = {1, 3, 2, 0};
  uint32_t kind = 9;
  EXPECT_EQ(kfgr_eg_team_kind_get(&kind, a), 0u);
  EXPECT_EQ(kind, 0u);
  // Team kinds: a is in a plain team (kind 3) and a team of kind 1; b in kinds 1 and 6.
  const std::pair<uint8_t, uint8_t> teams[] = {{1, 3}, {2, 1}, {3, 6}};
  uint32_t ids[3];
  for (int i = 0; i < 3; ++i) {
    uint8_t team[DBX__R05201_TEAM_SIZE] = {};
    ids[i] = kfgr_freie_nummer_take(KFGR_IDKIND_LONG);
    put_u32(team, 0, ids[i]);
    team[DBX__A05201_TEAM_NR_OFFSET] = teams[i].first;
    team[DBX__A05201_TEAM_ART_OFFSET] = teams[i].second;
    ASSERT_EQ(dbv052__01_crt_team(team, client()), 0u);
  }
  auto add_to_team = [&](uint32_t team_id, const uint8_t* key, uint8_t position) {
    uint8_t membership[DBX__R05101_TEAM_EG_SIZE] = {position, 0};
    return dbv040__01_conn_eg_to_team(membership, key, &team_id, client());
  };
  // The answer depends on the mix of teams: 0 with none, 1 with only the plain team, 2 once a
  // joins the team of kind 1 as well, and 4 for b, which is in kinds 1 and 6. The memberships are
  // added in between to see each step.
  ASSERT_EQ(add_to_team(ids[0], a, 1), 0u);
  EXPECT_EQ(kfgr_eg_team_kind_get(&kind, a), 0u);
  EXPECT_EQ(kind, 1u);
  ASSERT_EQ(add_to_team(ids[1], a, 1), 0u);
  ASSERT_EQ(add_to_team(ids[2], b, 1), 0u);
  ASSERT_EQ(add_to_team(ids[1], b, 2), 0u);
  EXPECT_EQ(kfgr_eg_team_kind_get(&kind, a), 0u);
  EXPECT_EQ(kind, 2u);
  EXPECT_EQ(kfgr_eg_team_kind_get(&kind, b), 0u);
  EXPECT_EQ(kind, 4u);

  // Hunt-group memberships of a terminal.
  uint8_t grp[DBX__R06001_SAS_GRP_SIZE] = {};
  uint32_t gid = kfgr_freie_nummer_take(KFGR_IDKIND_LONG);
  put_u32(grp, 0, gid);
  std::memcpy(grp + DBX__A06001_SAS_RNR_OFFSET, "300", 3);
  ASSERT_EQ(dbv060__01_crt_sas(grp, client()), 0u);
  for (uint8_t pos = 1; pos <= 2; ++pos) {
    uint8_t tln[DBX__R06101_SAS_TLN_SIZE] = {};
    put_u32(tln, DBX__A06101_SAS_ID_OFFSET, gid);
    tln[DBX__A06101_POSITION_OFFSET] = pos;
    tln[DBX__A06101_HERAUSGESCHALTET_OFFSET] = pos == 2;
    ASSERT_EQ(dbv060__01_conn_sas_to_endg(tln, grp + DBX__A06001_SAS_RNR_OFFSET, pos == 1 ? a : b, client()), 0u);
  }
  // Holds up to 250 entries of 12 bytes, each starting with the group id in four bytes, then the
  // position and the switched-out flag. For b these are gid, 2 and 1.
  uint8_t entries[250 * 12];
  uint32_t count = 0;
  ASSERT_EQ(kfgr_eg_sastln_list(b, entries, &count), 1u);
  ASSERT_EQ(count, 1u);
  EXPECT_EQ(get_u32(entries, 0), gid);
  EXPECT_EQ(entries[4], 2);
  EXPECT_EQ(entries[5], 1);
  uint8_t nowhere[4] = {1, 9, 9, 9};
  EXPECT_EQ(kfgr_eg_sastln_list(nowhere, entries, &count), 0u);
  uint32_t member = 9;
  ASSERT_EQ(kfgr_eg_sas_member_check(gid, a, &member), 1u);
  EXPECT_EQ(member, 1u);
  // A group that does not exist is a valid question with the answer "not a member", so the call
  // still returns 1.
  ASSERT_EQ(kfgr_eg_sas_member_check(gid + 1, a, &member), 1u);
  EXPECT_EQ(member, 0u);
  auto type = kfgr_sas_typ_get("300");
  ASSERT_EQ(type.ok, 1u);
  EXPECT_EQ(type.value, 0u);
  EXPECT_EQ(kfgr_sas_typ_get("301").errorinfo.code, 20u);

  // The tenant's own hunt group is found through the tenant's numbers.
  uint8_t own[DBX__R06001_SAS_GRP_SIZE] = {};
  uint32_t own_id = kfgr_freie_nummer_take(KFGR_IDKIND_LONG);
  put_u32(own, 0, own_id);
  std::memcpy(own + DBX__A06001_SAS_RNR_OFFSET, "c1", 2);
  own[DBX__A06001_SAS_TYP_OFFSET] = VS_SASTYP_TLN;
  ASSERT_EQ(dbv060__01_crt_sas(own, client()), 0u);
  uint8_t tenant1[DBX__R07201_FIRMA_SIZE];
  ASSERT_EQ(get_firma(1, tenant1), 0u);
  uint32_t tenant1_id = get_u32(tenant1, DBX__A07201_ID_OFFSET);
  // Both numbers are connected to the tenant and to the group, and differ in type: "c1" has type 1
  // and is the group's own number, "c2" has type 2. The one with type 2 is created first.
  for (const char* n : {"c2", "c1"}) {
    uint8_t rnr[DBX__R09201_RNR_SIZE] = {};
    put_u32(rnr, 0, kfgr_freie_nummer_take(KFGR_IDKIND_LONG));
    std::memcpy(rnr + DBX__A09201_RNR_OFFSET, n, 2);
    rnr[DBX__A09201_RNR_ZIFF_BEW_GRP_OFFSET] = 1;
    rnr[DBX__A09201_RNR_BEW_ERG_OFFSET] = 3;
    rnr[DBX__A09201_RNR_TYP_OFFSET] = n[1] == '1' ? 1 : 2;
    ASSERT_EQ(dbv092__01_crt_rnr(rnr, client()), 0u);
    char k9[9] = {n[0], n[1]};
    uint32_t rnr_id = get_u32(rnr, DBX__A09201_ID_OFFSET);
    ASSERT_EQ(dbv092__06_conn_rnr_to_firma(&rnr_id, &tenant1_id, client()), 0u);
    ASSERT_EQ(dbv092__02_conn_rnr_to_sas(number_key(1, k9), &own_id, client()), 0u);
  }
  uint32_t found_group = 0;
  ASSERT_EQ(kfgr_firma_rnr_list_get(&found_group, 1), 1u);
  EXPECT_EQ(found_group, own_id);
  // Tenant 2 has no number that leads to a hunt group, so the call reports 0.
  EXPECT_EQ(kfgr_firma_rnr_list_get(&found_group, 2), 0u);

  // A user with the distribution-member property behind a number.
  uint8_t user[DBX__R24101_BENUTZER_SIZE] = {};
  uint32_t uid = kfgr_freie_nummer_take(KFGR_IDKIND_LONG);
  put_u32(user, 0, uid);
  put_u32(user, 4, uid);
  std::memcpy(user + DBX__A24101_LOGINNAME_OFFSET, "190", 3);
  user[DBX__A24101_EIGENSCHAFT_OFFSET] = 1;
  ASSERT_EQ(dbv241__01_crt_benutzer(user, client()), 0u);
  char k190[9] = {'1', '9', '0'};
  ASSERT_EQ(dbv092__12_conn_rnr_to_benutzer(number_key(1, k190), &uid, client()), 0u);
  EXPECT_EQ(kfgr_rnr_user_flag_get("190"), 1u);
  EXPECT_EQ(kfgr_rnr_user_flag_get("191"), 0u);

  // Line keys: only keys with a tenant byte of 1-4.
  for (uint8_t nr = 1; nr <= 2; ++nr) {
    uint8_t taste[DBX__R04101_TASTE_SIZE] = {};
    put_u32(taste, 0, kfgr_freie_nummer_take(KFGR_IDKIND_SHORT));
    // Key 1 gets tenant byte 2 and key 2 gets 0, so only key 1 counts as a line key and the list
    // has one entry.
    taste[DBX__A04101_ART_OFFSET] = nr == 1 ? 2 : 0;
    taste[DBX__A04101_ENDG_RNR_OFFSET] = static_cast<uint8_t>('0' + nr);
    uint8_t pos[5] = {1, 3, 1, 0, nr};
    std::memcpy(taste + DBX__A04101_RAHMENNR_OFFSET, pos, 5);
    ASSERT_EQ(dbv041__01_crt_taste(taste, client()), 0u);
  }
  // Room for 40 entries of 104 bytes. Each has the key number at byte 4 and the key's record from
  // byte 8 on, which is why the record offset below is added to 8.
  uint8_t lines[40 * 104];
  ASSERT_EQ(kfgr_eg_line_keys_get(a, lines, &count), 1u);
  ASSERT_EQ(count, 1u);
  vs_tlnrnr_t n190{};
  std::memcpy(n190.tlnrnr, "190", 3);
  uint32_t a_id = get_u32(kfgr__vs_eginfo2_find(n190).value.egid.id, 0);
  ASSERT_EQ(kfgr_eg_line_keys_get(a_id, lines, &count), 1u);
  EXPECT_EQ(count, 1u);
  EXPECT_EQ(kfgr_eg_line_keys_get(uint32_t{987654}, lines, &count), 0u);
  // Read after the refused call for an unknown terminal, so these checks also expect that call to
  // have left the earlier entries in the buffer alone.
  EXPECT_EQ(lines[4], 1);
  EXPECT_EQ(lines[8 + DBX__A04101_ART_OFFSET], 2);

  // The seeded trunk group does not synchronise the time; a second one does.
  auto none = kfgr_bndl_main_find();
  ASSERT_EQ(none.ok, 1u);
  EXPECT_EQ(none.value.found, 0u);
  uint8_t bndl[DBX__R07001_BUENDEL_SIZE] = {};
  uint32_t bid = kfgr_freie_nummer_take(KFGR_IDKIND_LONG);
  put_u32(bndl, 0, bid);
  bndl[DBX__A07001_BUENDEL_NR_OFFSET] = 5;
  bndl[DBX__A07001_TIME_SYNC_OFFSET] = 1;
  ASSERT_EQ(dbv070__01_crt_buendel(bndl, client()), 0u);
  auto main_group = kfgr_bndl_main_find();
  ASSERT_EQ(main_group.ok, 1u);
  EXPECT_EQ(main_group.value.found, 1u);
  EXPECT_EQ(main_group.value.id, bid);
  // The new group took number 5, which leaves a gap: the lowest unused number is still 2, not 6.
  EXPECT_EQ(kfgr_bndl_nr_free_get().value, 2u);
}

TEST_F(Offline, SearchRefusesForgedCookiesAndOversizedBatches) {
  ASSERT_EQ(kfgr__offline_init(), 1);
  auto begin = kfgr__vs_egsearch_begin(vs_egsearchfilter_t{});
  ASSERT_EQ(begin.ok, 1u);
  // The first four bytes of a cookie are the number of the running search. The cookies below are
  // built from it.
  uint32_t live = get_u32(begin.value.cookie.cookie_val, 0);

  uint8_t forged[4];
  for (uint32_t bogus : {0u, live + 1000u, 0xFFFFFFFFu}) {
    put_u32(forged, 0, bogus);
    vs_egsearch_next2_arg_t arg{};
    arg.cookie.cookie.cookie_len = 4;
    arg.cookie.cookie.cookie_val = reinterpret_cast<char*>(forged);
    arg.n = 5;
    auto r = kfgr__vs_egsearch_next2(arg);
    EXPECT_EQ(r.ok, 0u);
    EXPECT_EQ(r.errorinfo.code, 27u) << bogus;
  }
  // Carries the number of a live search but has eight bytes, so the refusal shows that the length
  // is checked as well as the content.
  vs_egsearch_next2_arg_t wrong_size{};
  uint8_t eight[8] = {};
  put_u32(eight, 0, live);
  wrong_size.cookie.cookie.cookie_len = 8;
  wrong_size.cookie.cookie.cookie_val = reinterpret_cast<char*>(eight);
  EXPECT_EQ(kfgr__vs_egsearch_next2(wrong_size).errorinfo.code, 27u);
  EXPECT_EQ(kfgr__vs_egsearch_next2(vs_egsearch_next2_arg_t{}).errorinfo.code, 27u);

  vs_egsearch_next2_arg_t big{};
  big.cookie = begin.value;
  // 1001 is too many to ask for and is refused with 12. The 50 in the batch test was accepted and
  // merely cut down to 20.
  big.n = 1001;
  EXPECT_EQ(kfgr__vs_egsearch_next2(big).errorinfo.code, 12u);

  // A cookie of a search that was reset names nothing any more.
  kfgr_reset_for_tests();
  // With an acceptable batch size again, the refusal can only come from the cookie, whose search
  // went away with the reset.
  big.n = 1;
  EXPECT_EQ(kfgr__vs_egsearch_next2(big).errorinfo.code, 27u);
}

}  // namespace
