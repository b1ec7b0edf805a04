// Terminal settings, add-on labels, type lists and the DECT data and handset search.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "terminals_fixture.h"

namespace {

using Settings = TerminalsDatabase;

// Runs the terminal routines against a real test database and checks them from two sides. Each
// test first creates terminals with kfgr__vs_eg_create2, then sets or reads through the kfgr__
// calls. Where the stored form matters, the raw record is fetched through the dbv calls on
// client() and its bytes compared. Tests of refusals and of pure reads take census() before and
// after, so an unwanted write shows as a difference. set_hw() changes the hardware of an existing
// terminal, and types() turns a list answer into a vector that can be compared in order.
void set_hw(dbv_client_t* c, uint32_t egid, uint8_t hw) {
  uint8_t eg[DBX__R04001_ENDGERAET_SIZE];
  // A failing ASSERT here leaves only set_hw(), not the calling test, which goes on although it is
  // marked as failed.
  ASSERT_EQ(dbv040__01_get_endgeraet_by_id(&egid, eg, c), 0u);
  // The write is keyed by bytes of the record just read, so the read has to come first.
  ASSERT_EQ(dbv040__08_set_eg_hw_eg_typ(eg + 174, &hw, c), 0u);
}

TEST_F(Settings, HeadsetAndAddOnEquipmentFollowTheHardware) {
  auto a = kfgr__vs_eg_create2(info(digital_id_, 1, 1, "901"));
  ASSERT_EQ(a.ok, 1u) << a.errorinfo.code;
  uint32_t egid = id_of(a.value.egid);
  // stored_at does double duty: it is the byte to inspect and, further down, the switch for the
  // mask and for the headset value expected back.
  struct Case {
    uint8_t hw;
    uint32_t headset, stored_at, expect_byte;
  };
  // Hardware 25 keeps the headset volume in a nibble of byte 103; hardware 4 in bits 6-7 of
  // byte 139, capped at 3, beside the add-on equipment bit.
  for (const Case& c : {Case{25, 5, 103, 5}, Case{4, 5, 139, (3u << 6) | 8u}}) {
    // Both passes use the same terminal, so hardware 4 starts from the record that the hardware 25
    // pass wrote.
    set_hw(client(), egid, c.hw);
    // Read after the hardware change, so the fields left alone go back as the terminal has them
    // now.
    vs_egeinst5_t s = kfgr__vs_egeinst5_get(a.value.egid).value;
    s.lsheadset = c.headset;
    s.zusger = static_cast<vs_zusger_t>(4);
    s.flags = 0x8 | 0x100;
    auto w = kfgr__vs_egeinst5_set(s);
    ASSERT_EQ(w.ok, 1u) << w.errorinfo.code;
    uint8_t eg[DBX__R04001_ENDGERAET_SIZE];
    ASSERT_EQ(dbv040__01_get_endgeraet_by_id(&egid, eg, client()), 0u);
    // For hardware 25 just the low nibble counts and must be 5. For hardware 4 the whole byte must
    // be 200: headset 5 capped to 3 gives 192, plus 8 for the equipment bit.
    EXPECT_EQ(eg[c.stored_at] & (c.stored_at == 103 ? 0x0F : 0xFF), c.expect_byte);
    auto back = kfgr__vs_egeinst5_get(a.value.egid);
    EXPECT_EQ(back.value.zusger, static_cast<vs_zusger_t>(4));
    // The cap is applied when storing, so hardware 4 reads back 3 and the 5 handed in is gone.
    EXPECT_EQ(back.value.lsheadset, c.stored_at == 103 ? 5u : 3u);
  }
}

TEST_F(Settings, RefusedSettingsWriteNothing) {
  auto a = kfgr__vs_eg_create2(info(digital_id_, 1, 1, "902"));
  ASSERT_EQ(a.ok, 1u);
  vs_egeinst5_t good = kfgr__vs_egeinst5_get(a.value.egid).value;
  auto before = census();
  // The lambdas capture nothing and so convert to plain function pointers, which lets one table
  // hold the change beside the code it must cause.
  struct Bad {
    void (*change)(vs_egeinst5_t&);
    uint32_t code;
  };
  const Bad cases[] = {
      {[](vs_egeinst5_t& s) { s.lstonruf = 10; }, 32},
      {[](vs_egeinst5_t& s) { s.progsp = static_cast<vs_bool_t>(2); }, 32},
      {[](vs_egeinst5_t& s) { s.v24einst.v24mode = static_cast<vs_v24mode_t>(4); }, 418},
      {[](vs_egeinst5_t& s) { s.v24einst.databits = static_cast<vs_databits_t>(3); }, 421},
      {[](vs_egeinst5_t& s) { s.v24einst.stopbits = static_cast<vs_stopbits_t>(4); }, 422},
  };
  for (const Bad& b : cases) {
    // Every case starts from the accepted settings, so exactly one field is wrong and the code
    // belongs to that field.
    vs_egeinst5_t s = good;
    s.flags = 0x3FFFF;
    b.change(s);
    auto r = kfgr__vs_egeinst5_set(s);
    EXPECT_EQ(r.ok, 0u);
    EXPECT_EQ(r.errorinfo.code, b.code);
  }
  // One comparison after the loop covers all five refusals.
  EXPECT_EQ(census(), before);
  // Baud rates: 600 reads as such, an unknown stored rate reads as none, none stores 0.
  uint32_t egid = id_of(a.value.egid);
  uint8_t eg[DBX__R04001_ENDGERAET_SIZE];
  ASSERT_EQ(dbv040__01_get_endgeraet_by_id(&egid, eg, client()), 0u);
  uint32_t rate = 600;
  // Stored past kfgr__vs_egeinst5_set, so the getter's step from number to enum value is tested
  // alone.
  ASSERT_EQ(dbv040__01_gen_set_eg_attr(DBX__C04001_REAC, eg + 174, 63002, &rate, client()), 0u);
  EXPECT_EQ(kfgr__vs_egeinst5_get(a.value.egid).value.v24einst.baudrate, VS_BAUD_600);
  rate = 57600;
  ASSERT_EQ(dbv040__01_gen_set_eg_attr(DBX__C04001_REAC, eg + 174, 63002, &rate, client()), 0u);
  EXPECT_EQ(kfgr__vs_egeinst5_get(a.value.egid).value.v24einst.baudrate, VS_BAUD_NONE);
}

TEST_F(Settings, AddOnLabelsAdapterCandidatesAndCapabilities) {
  auto a = kfgr__vs_eg_create2(info(digital_id_, 1, 1, "903"));
  ASSERT_EQ(a.ok, 1u);
  auto empty = kfgr__vs_egbeistinfo_get(a.value.egid);
  ASSERT_EQ(empty.ok, 1u);
  EXPECT_EQ(empty.value.beist3.lbl[5][0], 0);
  // What an unchanged sheet hands back makes no record.
  uint32_t egid = id_of(a.value.egid);
  uint8_t eg[DBX__R04001_ENDGERAET_SIZE], rec[DBX__R04601_BEISTELLUNG_SIZE];
  ASSERT_EQ(dbv040__01_get_endgeraet_by_id(&egid, eg, client()), 0u);
  // Hands the empty answer straight back; the lookup that follows must still find no record.
  ASSERT_EQ(kfgr__vs_egbeistinfo_set(empty.value).ok, 1u);
  EXPECT_EQ(dbv046__01_get_beistellung(eg + DBX__A04001_RAHMENNR_OFFSET, rec, client()), uint32_t{DBV_NOT_FOUND});
  // Zeroed first because the labels are copied in without a terminator and the whole struct is
  // compared byte by byte at the end.
  vs_egbeistinfo_t labels{};
  labels.egid = a.value.egid;
  std::memcpy(labels.beist1.lbl[0], "First", 5);
  std::memcpy(labels.beist3.lbl[5], "Last label", 10);
  ASSERT_EQ(kfgr__vs_egbeistinfo_set(labels).ok, 1u);
  // The first set created the record, so this one takes the path that changes an existing record,
  // and the two older labels must survive it.
  std::memcpy(labels.beist2.lbl[2], "Middle", 6);
  ASSERT_EQ(kfgr__vs_egbeistinfo_set(labels).ok, 1u);
  auto back = kfgr__vs_egbeistinfo_get(a.value.egid);
  EXPECT_EQ(std::memcmp(&back.value, &labels, sizeof(labels)), 0);
  EXPECT_EQ(dbv046__01_get_beistellung(eg + DBX__A04001_RAHMENNR_OFFSET, rec, client()), 0u);
  EXPECT_EQ(kfgr__vs_egbeistinfo_get(id(0xFFFFF)).errorinfo.code, 20u);

  EXPECT_EQ(kfgr__vs_egadapter_get_cand(static_cast<vs_egtyphw_t>(26)).value, 0u);
  // The answer is a bit mask: 0x1E00 has bits 9 to 12 set, and 0x3E00 for hardware 41 adds bit 13.
  EXPECT_EQ(kfgr__vs_egadapter_get_cand(static_cast<vs_egtyphw_t>(9)).value, 0x1E00u);
  EXPECT_EQ(kfgr__vs_egadapter_get_cand(static_cast<vs_egtyphw_t>(41)).value, 0x3E00u);
  // Offline there are no capabilities: a status, not an untouched answer.
  auto cap = kfgr__vs_egcap_get(a.value.egid);
  EXPECT_EQ(cap.ok, 0u);
  EXPECT_EQ(cap.errorinfo.code, 35u);
}

// Copies the counted array into a vector of its own, so the numbers outlive the temporary answer
// they came from. A length of 0 gives an empty vector.
std::vector<uint32_t> types(const vs_egtyplist_t& l) {
  return std::vector<uint32_t>(l.vs_egtyplist_t_val, l.vs_egtyplist_t_val + l.vs_egtyplist_t_len);
}

TEST_F(Settings, TypeListsOnlyRead) {
  auto before = census();
  EXPECT_EQ(types(kfgr__vs_egtyplist_get_cand2(id(0), 0, 1).value),
            (std::vector<uint32_t>{26, 31, 32, 39, 25, 10, 11, 27, 33, 30}));
  EXPECT_EQ(types(kfgr__vs_egtyplist_get_cand2(id(controller_id_), 9, 0).value),
            (std::vector<uint32_t>{26, 31, 32, 39, 25, 10, 11, 27, 33, 30}));
  // Having no candidate is an empty list, while the unknown id further down gets error 17.
  EXPECT_TRUE(types(kfgr__vs_egtyplist_get_cand2(id(controller_id_), 6, 0).value).empty());
  EXPECT_EQ(types(kfgr__vs_egtyplist_get_cand2(id(controller_id_), 25, 0).value), (std::vector<uint32_t>{20}));
  EXPECT_EQ(types(kfgr__vs_egtyplist_get_cand2(id(digital_id_), 1, 0).value), (std::vector<uint32_t>{1, 2}));
  auto analog = types(kfgr__vs_egtyplist_get_cand2(id(analog_id_), 1, 0).value);
  EXPECT_EQ(analog, (std::vector<uint32_t>{13, 40, 41, 34, 35, 36, 37, 38, 15, 18}));
  EXPECT_EQ(kfgr__vs_egtyplist_get_cand2(id(0xFFFFF), 1, 0).errorinfo.code, 17u);
  // Reading the lists changed nothing in the database (no trial counts were stored).
  EXPECT_EQ(census(), before);

  auto a = kfgr__vs_eg_create2(info(analog_id_, 1, 13, "911"));
  auto b = kfgr__vs_eg_create2(info(analog_id_, 2, 40, "912"));
  auto c = kfgr__vs_eg_create2(info(digital_id_, 1, 1, "913"));
  ASSERT_TRUE(a.ok && b.ok && c.ok);
  vs_id_t pair[2] = {a.value.egid, b.value.egid};
  vs_egidlist_t ids{2, pair};
  // The same list as for the empty analog place above, but without its last entry, 18.
  EXPECT_EQ(types(kfgr__vs_egtyplist_get_valid(ids).value), (std::vector<uint32_t>{13, 40, 41, 34, 35, 36, 37, 38, 15}));
  // ids points at pair, so this assignment already changes the list passed to the next call.
  pair[1] = c.value.egid;
  auto mixed = kfgr__vs_egtyplist_get_valid(ids);
  // An analog and a digital terminal share no type; that is a valid, empty answer and no error.
  EXPECT_EQ(mixed.ok, 1u);
  EXPECT_TRUE(types(mixed.value).empty());
  auto hw = kfgr__vs_egtyphwlist_get_cand(c.value.egid);
  ASSERT_EQ(hw.ok, 1u);
  EXPECT_EQ(std::vector<uint32_t>(hw.value.vs_egtyphwlist_t_val, hw.value.vs_egtyphwlist_t_val + hw.value.vs_egtyphwlist_t_len),
            (std::vector<uint32_t>{1, 2, 3}));
  EXPECT_EQ(kfgr__vs_egtyphwlist_get_cand(id(0xFFFFF)).errorinfo.code, 20u);
}

TEST_F(Settings, DectDataAndHandsetSearch) {
  // Without identity bytes there are no central DECT data.
  EXPECT_EQ(kfgr__vs_dectinfo2_get().errorinfo.code, 115u);
  uint16_t key = 1;
  uint8_t dect[DBX__R00103_ANLAGE_DECT_SIZE];
  // The whole record is read, six bytes are replaced and it is written back, so the rest of it
  // stays as it was.
  ASSERT_EQ(dbv001__03_get_anlage_dect(&key, dect, client()), 0u);
  const uint8_t ident[6] = {31, 0x01, 0x23, 0x45, 0x67, 0x89};
  std::memcpy(dect + 12, ident, 6);
  ASSERT_EQ(dbv001__03_set_anlage_dect(&key, dect, client()), 0u);
  auto d = kfgr__vs_dectinfo2_get();
  ASSERT_EQ(d.ok, 1u) << d.errorinfo.code;
  // The digits are those of the nibbles from the low half of 0x01 to the high half of 0x45.
  EXPECT_EQ(std::string(d.value.emc.emc, 4), "1234");
  EXPECT_EQ(strnlen(d.value.park.park, 16), 14u);  // 2 + 11 + 1
  EXPECT_EQ(d.value.flags, 0x7FFu);

  vs_dectinfo2_t w = d.value;
  // Everything else in w comes from a good answer, so the letter alone causes the refusal.
  std::memcpy(w.ac.ac, "12a45678", 8);
  EXPECT_EQ(kfgr__vs_dectinfo2_set(w).errorinfo.code, 12u);
  std::memcpy(w.ac.ac, "87654321", 8);
  w.flags = 0x8;
  auto set = kfgr__vs_dectinfo2_set(w);
  ASSERT_EQ(set.ok, 1u) << set.errorinfo.code;
  EXPECT_EQ(std::string(set.value.ac.ac, 8), "87654321");

  // Handsets: at most 10 per batch, never the number marker.
  for (int i = 0; i < 12; ++i) {
    char nr[5];
    std::snprintf(nr, sizeof(nr), "%d", 930 + i);
    // Twelve handsets, numbers 930 to 941, are two more than one batch holds.
    auto h = kfgr__vs_eg_create2(info(controller_id_, i < 8 ? 9 : 10, 26, nr));
    ASSERT_EQ(h.ok, 1u) << h.errorinfo.code << " " << i;
  }
  auto begin = kfgr__vs_ppsearch_begin();
  // Asking for 25 is cut to 10 and not refused. Each later call must pass the cookie from the
  // answer before it: 10, then 2, then none.
  auto first = kfgr__vs_ppsearch_next2(begin.value, 25);
  ASSERT_EQ(first.ok, 1u) << first.errorinfo.code;
  EXPECT_EQ(first.value.ppinfo2list.vs_ppinfo2list_t_len, 10u);
  auto second = kfgr__vs_ppsearch_next2(first.value.cookie, 25);
  ASSERT_EQ(second.ok, 1u);
  EXPECT_EQ(second.value.ppinfo2list.vs_ppinfo2list_t_len, 2u);
  for (uint32_t i = 0; i < second.value.ppinfo2list.vs_ppinfo2list_t_len; ++i)
    EXPECT_NE(second.value.ppinfo2list.vs_ppinfo2list_t_val[i].eginfodect2.ppnr, 0xFFFFu);
  auto end = kfgr__vs_ppsearch_next2(second.value.cookie, 25);
  EXPECT_EQ(end.value.ppinfo2list.vs_ppinfo2list_t_len, 0u);
}

}  // namespace
