// DECT base stations, lock requests, music channels and version information.
#include <string>
#include <vector>

#include "hardware_fixture.h"

namespace {

using hwtest::Hardware;
using hwtest::id_of;
using hwtest::make_id;

// Both frames are rebuilt for every test, so ids and counts from one test never reach the next.
// up_ is the id that the default, list and create routines take as their module.
class Dect : public Hardware {
 protected:
  // Frame 1 of type F and frame 2 of type B with a UP0 module in slot 1.
  void SetUp() override {
    // The base set-up opens the database and initialises the routines, and clear_hardware() needs
    // both: it reads through client() and deletes modules with the kfgr routines.
    Hardware::SetUp();
    clear_hardware();
    // The order matters: in a system without frames a type B frame does not fit as number 1, so
    // the type F frame has to exist before frame 2 is made.
    make_frame(1, VS_RATYP_F);
    f2_ = make_frame(2, VS_RATYP_B);
    up_ = module(f2_, 1, VS_BGTYP_WS_UP08);
  }
  // Reads the stored record afresh on each call, so a test can compare the value before and after
  // a step. It uses EXPECT because the ASSERT macros cannot be used in a function that returns a
  // value.
  uint16_t system_dect_count() {
    uint16_t key = 1;
    uint8_t sonst[DBX__R00114_ANLAGE_SONST_SIZE];
    EXPECT_EQ(dbv001__14_get_anlage_sonst(&key, sonst, client()), 0u);
    return platform::get_u16(sonst, DBX__A00114_FP_PORTS_IST_OFFSET);
  }
  uint32_t f2_ = 0, up_ = 0;
};

// One base station is followed from proposal to deletion. It is created on port 3 but occupies
// ports 3 and 4, so both port records are checked after each transition.
TEST_F(Dect, BaseStationTurnsItsPortPairIntoType10AndBackTo5) {
  auto d = kfgr__vs_fpinfo_default(make_id(up_), 3);
  ASSERT_EQ(d.ok, 1u);
  EXPECT_EQ(d.value.fpnr, 1u);
  EXPECT_EQ(d.value.busylimit, 4u);
  EXPECT_EQ(d.value.rea.e, 1u);
  d.value.ltglaenge = 200;
  // Taken before the creation, because the test compares against it twice: one more after the
  // creation, equal again after the deletion.
  uint16_t dect_before = system_dect_count();
  auto c = kfgr__vs_fp_create(d.value);
  ASSERT_EQ(c.ok, 1u) << c.errorinfo.code;
  EXPECT_NE(id_of(c.value.fpid), 0u);
  EXPECT_EQ(c.value.status.btzus, VS_BTZUS_FREIGABE);
  uint8_t port[DBX__R01301_ANSCHLUSS_SIZE];
  ASSERT_TRUE(read_port(2, 1, 3, port));
  EXPECT_EQ(port[DBX__A01301_TYP_OFFSET], 10);
  // The two ports point at each other: port 3 stores 4 and port 4 stores 3. After the deletion
  // each stores its own number again.
  EXPECT_EQ(port[DBX__A01301_VERB_ANR_OFFSET], 4);
  ASSERT_TRUE(read_port(2, 1, 4, port));
  EXPECT_EQ(port[DBX__A01301_TYP_OFFSET], 10);
  EXPECT_EQ(port[DBX__A01301_VERB_ANR_OFFSET], 3);
  EXPECT_EQ(system_dect_count(), dect_before + 1);
  // Cable 200 on a UP08: delay 10, length 200.
  auto listed = kfgr__vs_fpinfolist_get(make_id(up_), 3).value;
  ASSERT_EQ(listed.vs_fpinfolist_t_len, 1u);
  EXPECT_EQ(listed.vs_fpinfolist_t_val[0].ltglaenge, 200u);
  uint8_t fp[DBX__R02201_FIXED_PART_SIZE];
  // The id arrives as a byte array, while the record access takes the address of a plain 32-bit
  // key, hence the local copy.
  uint32_t fpid = id_of(c.value.fpid);
  ASSERT_EQ(dbv022__02_get_fixed_part(&fpid, fp, client()), 0u);
  EXPECT_EQ(fp[DBX__A02201_KABELLAUFZEIT_OFFSET], 10);
  // The pair is taken now, and the next number is proposed.
  EXPECT_EQ(kfgr__vs_fp_create(d.value).errorinfo.code, 18u);
  // The call above repeated both the number and the port and was answered with 18. With a new
  // number only the port pair still clashes, and the answer becomes 12.
  d.value.fpnr = 2;
  EXPECT_EQ(kfgr__vs_fp_create(d.value).errorinfo.code, 12u);
  EXPECT_EQ(kfgr__vs_fpinfo_default(make_id(up_), 5).value.fpnr, 2u);

  // Changes: number and location; a release needs DECT kind 1 (a new database has kind 2).
  vs_fpinfo_t change = c.value;
  // The copy carries the fpid from the creation, which is how the set routine finds the base
  // station even though its number changes from 1 to 7.
  change.fpnr = 7;
  // Six bytes are the five letters and the terminator, which the string comparison further down
  // relies on.
  std::memcpy(change.standort.standort, "Lager", 6);
  change.busylimit = 5;
  EXPECT_EQ(kfgr__vs_fpinfo_set(change).errorinfo.code, 12u);
  // Back to a permitted limit, so that the requested release is the only thing left to refuse and
  // 166 can be told from the 12 above.
  change.busylimit = 3;
  change.status.btzus = VS_BTZUS_NICHT_GESPERRT;
  EXPECT_EQ(kfgr__vs_fpinfo_set(change).errorinfo.code, 166u);
  change.status.btzus = VS_BTZUS_GESPERRT;
  auto changed = kfgr__vs_fpinfo_set(change);
  ASSERT_EQ(changed.ok, 1u) << changed.errorinfo.code;
  EXPECT_EQ(changed.value.status.btzus, VS_BTZUS_GESPERRT);
  // Read again through the list, which shows that the change was stored and not merely echoed in
  // the result of the set call.
  listed = kfgr__vs_fpinfolist_get(make_id(up_), 3).value;
  ASSERT_EQ(listed.vs_fpinfolist_t_len, 1u);
  EXPECT_EQ(listed.vs_fpinfolist_t_val[0].fpnr, 7u);
  EXPECT_STREQ(listed.vs_fpinfolist_t_val[0].standort.standort, "Lager");
  EXPECT_EQ(listed.vs_fpinfolist_t_val[0].busylimit, 3u);

  ASSERT_EQ(kfgr__vs_fp_delete(c.value.fpid).ok, 1u);
  for (uint8_t p : {3, 4}) {
    ASSERT_TRUE(read_port(2, 1, p, port));
    EXPECT_EQ(port[DBX__A01301_TYP_OFFSET], 5);
    EXPECT_EQ(port[DBX__A01301_VERB_ANR_OFFSET], p);
  }
  // Created and deleted: the DECT count is back where it was.
  EXPECT_EQ(system_dect_count(), dect_before);
  EXPECT_EQ(kfgr__vs_fp_delete(c.value.fpid).ok, 1u);  // already gone
}

TEST_F(Dect, RefusedBaseStations) {
  vs_fpinfo_t d = kfgr__vs_fpinfo_default(make_id(up_), 1).value;
  struct Case {
    uint32_t port, length, busy, code;
  };
  // Each row breaks one value of an otherwise valid proposal. Port 2 is even and cannot start a
  // pair, since pairs begin at 1, 3, 5 and 7. Ports 9 and 15 are odd, so it is their position
  // behind the pair 7/8 that rules them out.
  const Case cases[] = {{2, 0, 4, 12}, {1, 4637, 4, 12}, {1, 0, 5, 12}, {9, 0, 4, 12}, {15, 0, 4, 12}};
  for (const Case& c : cases) {
    // A fresh copy for each row keeps the wrong value of one case out of the next.
    vs_fpinfo_t in = d;
    in.rea.a = c.port;
    in.ltglaenge = c.length;
    in.busylimit = c.busy;
    EXPECT_EQ(kfgr__vs_fp_create(in).errorinfo.code, c.code) << c.port << " " << c.length;
  }
  // Counts the stored records themselves, so a refusal that left a half-made base station behind
  // would show up here.
  EXPECT_EQ(count_fps(), 0u);
  // A module that exists but has the wrong type answers 17, while an id without a module answers
  // 16.
  uint32_t a8 = module(f2_, 2, VS_BGTYP_WS_A8);
  EXPECT_EQ(kfgr__vs_fpinfo_default(make_id(a8), 1).errorinfo.code, 17u);
  EXPECT_EQ(kfgr__vs_fpinfo_default(make_id(999), 1).errorinfo.code, 16u);
}

TEST_F(Dect, SearchReturnsAtMostTenAndCarriesThePositionInItsCookie) {
  // Base stations 1-8 on two further UP08 modules, 20-23 on the first.
  for (uint32_t slot : {2u, 3u}) {
    uint32_t up = module(f2_, slot, VS_BGTYP_WS_UP08);
    vs_fpinfo_t d = kfgr__vs_fpinfo_default(make_id(up), 1).value;
    for (uint32_t i = 0; i < 4; ++i) {
      // Slot 2 yields numbers 1 to 4 and slot 3 yields 5 to 8: for slot 3 and i = 2 this is 1 * 4
      // + 1 + 2 = 7, on port 1 + 2 * 2 = 5.
      d.fpnr = (slot - 2) * 4 + 1 + i;
      d.rea.a = 1 + 2 * i;
      ASSERT_EQ(kfgr__vs_fp_create(d).ok, 1u) << i;
    }
  }
  vs_fpinfo_t d;
  d = kfgr__vs_fpinfo_default(make_id(up_), 1).value;
  for (uint32_t i = 0; i < 4; ++i) {
    // The gap from 9 to 19 makes the number of a base station differ from its place in the list,
    // so the cookie check below can tell which of the two is carried.
    d.fpnr = 20 + i;
    d.rea.a = 1 + 2 * i;
    ASSERT_EQ(kfgr__vs_fp_create(d).ok, 1u) << i;
  }
  auto begin = kfgr__vs_fpsearch_begin().value;
  auto first = kfgr__vs_fpsearch_next(begin, 25);
  ASSERT_EQ(first.ok, 1u);
  // Twelve exist and 25 are asked for, yet ten come back: numbers 1 to 8, then 20 and 21.
  ASSERT_EQ(first.value.fpinfolist.vs_fpinfolist_t_len, 10u);
  ASSERT_EQ(first.value.cookie.cookie.cookie_len, 3u);
  // The third byte is the number of the last base station returned, 21, not the count of 10. The
  // cast keeps the comparison independent of whether char is signed.
  EXPECT_EQ(static_cast<uint8_t>(first.value.cookie.cookie.cookie_val[2]), 21);
  // Copied with an explicit length because the bytes are binary and may contain zeros. The test's
  // own string then backs the next request.
  std::string cookie(first.value.cookie.cookie.cookie_val, 3);
  vs_cookie_t next{};
  next.cookie.cookie_len = 3;
  next.cookie.cookie_val = cookie.data();
  auto second = kfgr__vs_fpsearch_next(next, 25).value;
  ASSERT_EQ(second.fpinfolist.vs_fpinfolist_t_len, 2u);
  EXPECT_EQ(second.fpinfolist.vs_fpinfolist_t_val[1].fpnr, 23u);
  // Assigning may move the string's buffer, so the pointer in the request is set again afterwards.
  // The length stays 3.
  cookie.assign(second.cookie.cookie.cookie_val, 3);
  next.cookie.cookie_val = cookie.data();
  EXPECT_EQ(kfgr__vs_fpsearch_next(next, 25).value.fpinfolist.vs_fpinfolist_t_len, 0u);
}

class Locks : public Hardware {};

TEST_F(Locks, LockRequestsByObjectKind) {
  uint32_t raid = kfgr_raid_get(1);
  vs_lockinfo_t lock{VS_LOCKOBJ_RA, make_id(raid), VS_LOCKTYPE_NONE};
  EXPECT_EQ(kfgr__vs_lockinfo_set(lock).errorinfo.code, 12u);
  lock.type = VS_LOCKTYPE_USUAL;
  ASSERT_EQ(kfgr__vs_lockinfo_set(lock).ok, 1u);
  EXPECT_EQ(kfgr__vs_rainfo2_get(make_id(raid)).value.status.btzus, VS_BTZUS_GESPERRT);
  vs_unlockinfo_t unlock{VS_LOCKOBJ_RA, make_id(raid), VS_UNLOCKTYPE_USUAL};
  ASSERT_EQ(kfgr__vs_lockinfo_unset(unlock).ok, 1u);
  EXPECT_EQ(kfgr__vs_rainfo2_get(make_id(raid)).value.status.btzus, VS_BTZUS_FREIGABE);
  // A base-station port is addressed as frame * 65536 + slot * 256 + port.
  lock = {VS_LOCKOBJ_RFP, make_id(1u << 16 | 3u << 8 | 2u), VS_LOCKTYPE_USUAL};
  ASSERT_EQ(kfgr__vs_lockinfo_set(lock).ok, 1u);
  uint8_t port[DBX__R01301_ANSCHLUSS_SIZE];
  ASSERT_TRUE(read_port(1, 3, 2, port));
  EXPECT_EQ(port[DBX__A01301_SERVICE_ANFO_OFFSET], 1);

  vs_lockinfo_t two[2] = {lock, lock};
  vs_lock_begin_arg_t arg{VS_BTZUS_GESPERRT, {2, two}};
  EXPECT_EQ(kfgr__vs_lock_begin(arg).errorinfo.code, 35u);
  arg = {VS_BTZUS_NICHT_GESPERRT, {1, two}};
  EXPECT_EQ(kfgr__vs_lock_begin(arg).errorinfo.code, 35u);
  arg = {VS_BTZUS_GESPERRT, {1, two}};
  EXPECT_EQ(kfgr__vs_lock_begin(arg).errorinfo.code, 35u);  // kind 9
  // arg points at this array, so changing the entry in place changes the request without building
  // it again.
  two[0].obj = static_cast<vs_lockobj_t>(13);
  EXPECT_EQ(kfgr__vs_lock_begin(arg).errorinfo.code, 12u);
  two[0] = {VS_LOCKOBJ_QSIGIP, make_id(777), VS_LOCKTYPE_USUAL};
  EXPECT_EQ(kfgr__vs_lock_begin(arg).errorinfo.code, 12u);  // no such trunk group
  vs_lock_next_arg_t forged{};
  // Five bytes cannot be a cookie of this routine: lock_begin hands out 28, as the next test
  // checks.
  char junk[5] = {1, 2, 3, 4, 5};
  forged.cookie.cookie.cookie_len = 5;
  forged.cookie.cookie.cookie_val = junk;
  EXPECT_EQ(kfgr__vs_lock_next(forged).errorinfo.code, 12u);
}

// The lock advances one step per call, and its progress travels in the cookie: each call must be
// given the cookie returned by the one before.
TEST_F(Locks, TrunkGroupLockIsDoneOnTheSixthCall) {
  // The seeded controller's port 187 as a Q.SIG-over-IP channel of trunk group 1, in operation.
  uint8_t key[3] = {1, 17, 187}, values[2] = {187, 19};
  ASSERT_EQ(dbv013__14_set_ans_typ_verbanr(key, values, client()), 0u);
  uint8_t trunk[DBX__R30001_IP_TRUNK_SIZE] = {};
  trunk[DBX__A30001_RAHMENNR_OFFSET] = 1;
  trunk[DBX__A30001_EINBAUPLATZ_OFFSET] = 17;
  trunk[DBX__A30001_ANSCHLUSSNR_OFFSET] = 187;
  platform::put_u16(trunk, DBX__A30001_TRUNK_NR_OFFSET, 1);
  ASSERT_EQ(dbv300__01_crt_ip_trunk(trunk, client()), 0u);
  uint8_t bundle_nr = 1;
  ASSERT_EQ(dbv300__01_conn_ip_tr_to_bndl(key, &bundle_nr, client()), 0u);
  uint8_t bndl[DBX__R07001_BUENDEL_SIZE];
  ASSERT_EQ(dbv070__01_get_buendel(&bundle_nr, bndl, client()), 0u);
  // The lock request names the trunk group by its record id, not by the number 1 used to connect
  // the channel.
  uint32_t bndl_id = platform::get_u32(bndl, DBX__A07001_ID_OFFSET);

  vs_lockinfo_t entry{VS_LOCKOBJ_QSIGIP, make_id(bndl_id), VS_LOCKTYPE_USUAL};
  vs_lock_begin_arg_t arg{VS_BTZUS_GESPERRT, {1, &entry}};
  auto begin = kfgr__vs_lock_begin(arg);
  ASSERT_EQ(begin.ok, 1u) << begin.errorinfo.code;
  ASSERT_EQ(begin.value.cookie.cookie_len, 28u);
  std::string cookie(begin.value.cookie.cookie_val, begin.value.cookie.cookie_len);
  for (int call = 1; call <= 6; ++call) {
    vs_lock_next_arg_t next{};
    next.cookie.cookie.cookie_len = static_cast<u_int>(cookie.size());
    next.cookie.cookie.cookie_val = cookie.data();
    auto r = kfgr__vs_lock_next(next);
    ASSERT_EQ(r.ok, 1u) << call << " " << r.errorinfo.code;
    // n is 1 while work remains, on calls 1 to 5, and 0 on the sixth. Only then is the list of
    // locked objects checked.
    EXPECT_EQ(r.value.n, call < 6 ? 1u : 0u) << call;
    cookie.assign(r.value.cookie.cookie.cookie_val, r.value.cookie.cookie.cookie_len);
    if (call == 6) {
      ASSERT_EQ(r.value.lockinfolist.vs_lockinfolist_t_len, 1u);
      EXPECT_EQ(id_of(r.value.lockinfolist.vs_lockinfolist_t_val[0].id), bndl_id);
    }
  }
  uint8_t read[DBX__R01301_ANSCHLUSS_SIZE];
  // The lock must reach the channel's port record as well, with the same mark that the
  // base-station port lock leaves.
  ASSERT_TRUE(read_port(1, 17, 187, read));
  EXPECT_EQ(read[DBX__A01301_SERVICE_ANFO_OFFSET], 1);
}

class Music : public Hardware {};

TEST_F(Music, ChannelsAndTheirSourcePorts) {
  vs_musikkanal_t ch{};
  ch.kanalnr = 3;
  // Copies the first 20 of 24 characters and therefore no terminator, so the text is compared
  // below by length and not as a C string.
  std::memcpy(ch.text, "Programm mit 25 Zeichen!", 20);
  ch.rea = {1, 3, 2};  // port 2 of the seeded analogue module (16 ports)
  ch.typ = VS_MUSIKTYP_MOH;
  // Each refused record starts as a copy of the valid one with a single field changed, so the
  // refusal can only come from that field.
  vs_musikkanal_t bad = ch;
  bad.typ = VS_MUSIKTYP_NONE;
  EXPECT_EQ(kfgr__vs_musikkanal_set(bad).errorinfo.code, 12u);
  bad = ch;
  bad.rea.a = 17;
  EXPECT_EQ(kfgr__vs_musikkanal_set(bad).errorinfo.code, 12u);
  bad = ch;
  bad.kanalnr = 0;  // would be stored but never listed nor deletable
  EXPECT_EQ(kfgr__vs_musikkanal_set(bad).errorinfo.code, 12u);
  EXPECT_EQ(kfgr__vs_musikkanal_delete(bad).errorinfo.code, 12u);
  EXPECT_EQ(kfgr__vs_musikkanallist_get().value.vs_musikkanallist_t_len, 0u);

  ASSERT_EQ(kfgr__vs_musikkanal_set(ch).ok, 1u);
  auto list = kfgr__vs_musikkanallist_get().value;
  ASSERT_EQ(list.vs_musikkanallist_t_len, 1u);
  EXPECT_EQ(list.vs_musikkanallist_t_val[0].kanalnr, 3u);
  EXPECT_EQ(list.vs_musikkanallist_t_val[0].rea.a, 2u);
  EXPECT_EQ(std::string(list.vs_musikkanallist_t_val[0].text, 20), std::string("Programm mit 25 Zeic"));
  auto sources = kfgr__vs_musikrealist_get().value;
  ASSERT_EQ(sources.vs_musikrealist_t_len, 1u);
  EXPECT_EQ(sources.vs_musikrealist_t_val[0].rea.e, 3u);

  ASSERT_EQ(kfgr__vs_musikkanal_delete(ch).ok, 1u);
  EXPECT_EQ(kfgr__vs_musikkanallist_get().value.vs_musikkanallist_t_len, 0u);
  EXPECT_EQ(kfgr__vs_musikrealist_get().value.vs_musikrealist_t_len, 1u);  // stays a source
  // Deleting a channel that is no longer stored is refused with 11, unlike a base station, whose
  // repeated deletion reports success. Channel number 0 answered 12 above.
  EXPECT_EQ(kfgr__vs_musikkanal_delete(ch).errorinfo.code, 11u);
}

TEST_F(Music, VersionInformation) {
  uint16_t key = 1;
  uint8_t service[DBX__R00101_ANLAGE_SERVICE_SIZE];
  // The whole record is read, changed in one byte and written back, so its other fields keep their
  // values. The buffer is used again for the country cases at the end.
  ASSERT_EQ(dbv001__01_get_anlage_service(&key, service, client()), 0u);
  service[DBX__A00101_ANL_LAND_OFFSET] = 26;
  ASSERT_EQ(dbv001__01_set_anlage_service(&key, service, client()), 0u);
  uint8_t re[2] = {1, 3}, m[DBX__R01201_BAUGRUPPE_SIZE];
  ASSERT_EQ(dbv012__01_get_baugruppe(re, m, client()), 0u);
  // The text fills all 20 bytes without a terminator. The reported version keeps 19 characters and
  // gives up the final 0 to make room for one.
  std::memcpy(m + DBX__A01201_SW_VERS_OFFSET, "V1.2.3.4.5.6.7.8.9.0", 20);
  ASSERT_EQ(dbv012__01_set_baugruppe(re, m, client()), 0u);
  auto v = kfgr__vs_versioninfo_get();
  ASSERT_EQ(v.ok, 1u);
  EXPECT_EQ(v.value.country, VS_COUNTRY_NONE);
  EXPECT_EQ(v.value.typ, 1);
  EXPECT_EQ(std::string(v.value.macaddr.oui, 8), "00-00-00");
  ASSERT_EQ(v.value.details.vs_versionlist_t_len, 3u);
  EXPECT_STREQ(v.value.details.vs_versionlist_t_val[0].bgversion.versionstr, "V1.2.3.4.5.6.7.8.9.");  // slot 3 first
  clear_hardware();
  v = kfgr__vs_versioninfo_get();
  ASSERT_EQ(v.ok, 1u);
  EXPECT_EQ(v.value.details.vs_versionlist_t_len, 0u);
  // A database that stored its country as a dialling code reports the country.
  for (const auto& [stored, country] : {std::pair{49, VS_COUNTRY_DEU}, std::pair{33, VS_COUNTRY_FRA},
                                        std::pair{7, static_cast<vs_country_t>(7)}, std::pair{0, VS_COUNTRY_NONE}}) {
    // 49 and 33 are translated, 7 is passed on as it is and 0 means no country. The 26 stored
    // earlier was reported as no country too.
    service[DBX__A00101_ANL_LAND_OFFSET] = static_cast<uint8_t>(stored);
    ASSERT_EQ(dbv001__01_set_anlage_service(&key, service, client()), 0u);
    v = kfgr__vs_versioninfo_get();
    ASSERT_EQ(v.ok, 1u);
    EXPECT_EQ(v.value.country, country) << stored;
  }
}

}  // namespace

namespace {

// Returns the frame number held in the system's DECT record, where 0 means that no frame is
// entered.
uint8_t dect_frame(dbv_client_t* c) {
  uint16_t key = 1;
  uint8_t dect[DBX__R00103_ANLAGE_DECT_SIZE];
  EXPECT_EQ(dbv001__03_get_anlage_dect(&key, dect, c), 0u);
  return dect[DBX__A00103_DECT_RAHMENNR_OFFSET];
}

TEST_F(Dect, RadioPartPortsSetAndClearTheDectFrame) {
  uint16_t key = 1;
  uint8_t zero = 0;
  // Cleared first, so that the 2 found after the creations must come from them and not from the
  // seeded data.
  ASSERT_EQ(dbv001__03_set_anl_dect_rahnr(&key, &zero, client()), 0u);
  std::vector<vs_id_t> ids;
  // A radio-part port takes a single port and no pair, which is why the even port 2 is accepted
  // here but refused for a base station.
  for (uint32_t p : {2u, 5u, 7u}) {
    auto d = kfgr__vs_rpportinfo_default(make_id(up_), p);
    ASSERT_EQ(d.ok, 1u);
    auto c = kfgr__vs_rpport_create(d.value);
    ASSERT_EQ(c.ok, 1u) << p << " " << c.errorinfo.code;
    EXPECT_EQ(c.value.flags, 0x2Eu);
    ids.push_back(c.value.rpportid);
  }
  EXPECT_EQ(dect_frame(client()), 2);  // set by the first radio-part port
  uint8_t port[DBX__R01301_ANSCHLUSS_SIZE];
  ASSERT_TRUE(read_port(2, 1, 2, port));
  EXPECT_EQ(port[DBX__A01301_TYP_OFFSET], 21);
  // A radio-part port is no longer free for another one.
  EXPECT_EQ(kfgr__vs_rpport_create(kfgr__vs_rpportinfo_default(make_id(up_), 2).value).errorinfo.code, 12u);

  // Location text: written with flag 0x08, deleted again with an empty text.
  vs_rpportinfo_t info = kfgr__vs_rpportinfolist_get(make_id(up_), 2).value.vs_rpportinfolist_t_val[0];
  std::memcpy(info.standort.standort, "Halle 3", 8);
  // The flag stays set for the second call as well. There the empty text is the new value to be
  // written, which removes the stored location.
  info.flags = 0x08;
  auto set = kfgr__vs_rpportinfo_set(info);
  ASSERT_EQ(set.ok, 1u) << set.errorinfo.code;
  EXPECT_STREQ(set.value.standort.standort, "Halle 3");
  info.standort = vs_standort_t{};
  EXPECT_EQ(kfgr__vs_rpportinfo_set(info).value.standort.standort[0], 0);

  // A search with count 1 over three radio-part ports takes three calls, then answers empty.
  vs_cookie_t cookie = kfgr__vs_rpportsearch_begin().value;
  std::string held;
  for (int call = 0; call < 4; ++call) {
    auto r = kfgr__vs_rpportsearch_next(cookie, 1);
    ASSERT_EQ(r.ok, 1u);
    EXPECT_EQ(r.value.rpportinfolist.vs_rpportinfolist_t_len, call < 3 ? 1u : 0u) << call;
    // The pointer may be null when the cookie is empty, and std::string must not be given a null
    // pointer, so an empty literal takes its place.
    held.assign(r.value.cookie.cookie.cookie_val ? r.value.cookie.cookie.cookie_val : "",
                r.value.cookie.cookie.cookie_len);
    cookie.cookie.cookie_len = static_cast<u_int>(held.size());
    cookie.cookie.cookie_val = held.data();
  }

  // Radio parts are counted by the system only: deleting their ports counts nothing off.
  uint16_t dect_items = system_dect_count();
  for (const vs_id_t& id : ids) ASSERT_EQ(kfgr__vs_rpport_delete(id).ok, 1u);
  EXPECT_EQ(system_dect_count(), dect_items);
  ASSERT_TRUE(read_port(2, 1, 2, port));
  EXPECT_EQ(port[DBX__A01301_TYP_OFFSET], 5);
  EXPECT_EQ(dect_frame(client()), 0);  // the last one gives it free
}

}  // namespace
