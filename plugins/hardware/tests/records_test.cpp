// The service record adapters over servers of every interface version, and the same reads
// through the real offline class compared with the version-10 methods.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "hardware_fixture.h"
#include "records.h"

namespace hardware_test {
namespace {

using namespace frvhardware;

// The data calls a server saw (session calls left out).
std::vector<std::string> data_calls(FakeTelvo& server) {
  // The order of the calls is kept, because the version test compares the start of this list with
  // an expected sequence.
  std::vector<std::string> out;
  for (const auto& c : server.calls())
    if (c.name.find("Session") == std::string::npos) out.push_back(c.name);
  return out;
}

template <class T>
T filled(uint8_t byte) {
  T r;
  // The fill covers padding too, so filled records can be compared with memcmp. A 32-bit field
  // filled with 0x55 reads 0x55555555, and a fill of 0 gives a cleared record.
  std::memset(static_cast<void*>(&r), byte, sizeof r);
  return r;
}

// Every generation of every method the adapters use answers: the oldest records filled with
// 0x11, each newer one with a higher byte, so that a widened answer shows where each byte came
// from; the set methods echo what they were sent.
void script_all(FakeTelvo& s) {
  // Handlers are installed for old and new generations alike, whatever version the server plays;
  // that is set by answers_of() where the server is made. A call to the wrong generation is
  // therefore answered, and shows up in the call log and in the fill bytes.
  s.on<&ITelvo::rainfolist_get>([](vs_rainfolist_t** out) {
    *out = task_list<vs_rainfolist_t>(std::vector<vs_rainfo_t>{filled<vs_rainfo_t>(0x11)});
    return S_OK;
  });
  s.on<&ITelvo5::rainfo2list_get>([](vs_rainfo2list_t** out) {
    *out = task_list<vs_rainfo2list_t>(std::vector<vs_rainfo2_t>{filled<vs_rainfo2_t>(0x55)});
    return S_OK;
  });
  // The comma expression stores the record first and then yields S_OK as the result of the call.
  s.on<&ITelvo::ra_default>([](vs_rainfo_t** out) { return *out = task_copy(filled<vs_rainfo_t>(0x11)), S_OK; });
  s.on<&ITelvo5::ra_default2>([](vs_rainfo2_t** out) { return *out = task_copy(filled<vs_rainfo2_t>(0x55)), S_OK; });
  // An echo makes the conversions visible: what comes back has been narrowed for sending and
  // widened again by the adapter, and the server has added nothing.
  s.on<&ITelvo::ra_create>([](vs_rainfo_t* in, vs_rainfo_t** out) { return *out = task_copy(*in), S_OK; });
  s.on<&ITelvo5::ra_create2>([](vs_rainfo2_t* in, vs_rainfo2_t** out) { return *out = task_copy(*in), S_OK; });
  s.on<&ITelvo::rainfo_set>([](vs_rainfo_t* in, vs_rainfo_t** out) { return *out = task_copy(*in), S_OK; });
  s.on<&ITelvo5::rainfo2_set>([](vs_rainfo2_t* in, vs_rainfo2_t** out) { return *out = task_copy(*in), S_OK; });
  s.on<&ITelvo::bginfo_get>([](vs_id_t, vs_bginfo_t** out) { return *out = task_copy(filled<vs_bginfo_t>(0x11)), S_OK; });
  // Both hex digits of a fill byte are the interface version that brought the record: 0x33 for
  // version 3, 0x88 for version 8, 0xCC for version 12.
  s.on<&ITelvo3::bginfo2_get>([](vs_id_t, vs_bginfo2_t** out) { return *out = task_copy(filled<vs_bginfo2_t>(0x33)), S_OK; });
  s.on<&ITelvo8::bginfo3_get>([](vs_id_t, vs_bginfo3_t** out) { return *out = task_copy(filled<vs_bginfo3_t>(0x88)), S_OK; });
  s.on<&ITelvo::sbginfo_get>([](vs_id_t, vs_sbginfo_t** out) { return *out = task_copy(filled<vs_sbginfo_t>(0x11)), S_OK; });
  s.on<&ITelvo3::sbginfo2_get>([](vs_id_t, vs_sbginfo2_t** out) {
    return *out = task_copy(filled<vs_sbginfo2_t>(0x33)), S_OK;
  });
  s.on<&ITelvo5::sbginfo3_get>([](vs_id_t, vs_sbginfo3_t** out) {
    return *out = task_copy(filled<vs_sbginfo3_t>(0x55)), S_OK;
  });
  s.on<&ITelvo12::sbginfo4_get>([](vs_id_t, vs_sbginfo4_t** out) {
    return *out = task_copy(filled<vs_sbginfo4_t>(0xCC)), S_OK;
  });
  s.on<&ITelvo::sbginfo_set>([](vs_sbginfo_t* in, vs_sbginfo_t** out) { return *out = task_copy(*in), S_OK; });
  s.on<&ITelvo3::sbginfo2_set>([](vs_sbginfo2_t* in, vs_sbginfo2_t** out) { return *out = task_copy(*in), S_OK; });
  s.on<&ITelvo5::sbginfo3_set>([](vs_sbginfo3_t* in, vs_sbginfo3_t** out) { return *out = task_copy(*in), S_OK; });
  s.on<&ITelvo12::sbginfo4_set>([](vs_sbginfo4_t* in, vs_sbginfo4_t** out) { return *out = task_copy(*in), S_OK; });
  s.on<&ITelvo3::dhcpinfo_get>([](vs_id_t, vs_dhcpinfo_t** out) { return *out = task_copy(filled<vs_dhcpinfo_t>(0x33)), S_OK; });
  s.on<&ITelvo11::dhcpinfo2_get>([](vs_id_t, vs_dhcpinfo2_t** out) {
    return *out = task_copy(filled<vs_dhcpinfo2_t>(0xBB)), S_OK;
  });
  s.on<&ITelvo13::dhcpinfo3_get>([](vs_id_t, vs_dhcpinfo3_t** out) {
    return *out = task_copy(filled<vs_dhcpinfo3_t>(0xDD)), S_OK;
  });
  s.on<&ITelvo3::dhcpinfo_set>([](vs_dhcpinfo_t* in, vs_dhcpinfo_t** out) { return *out = task_copy(*in), S_OK; });
  s.on<&ITelvo11::dhcpinfo2_set>([](vs_dhcpinfo2_t* in, vs_dhcpinfo2_t** out) { return *out = task_copy(*in), S_OK; });
  s.on<&ITelvo13::dhcpinfo3_set>([](vs_dhcpinfo3_t* in, vs_dhcpinfo3_t** out) { return *out = task_copy(*in), S_OK; });
  s.on<&ITelvo::eginfo_get>([](vs_id_t, vs_eginfo_t** out) { return *out = task_copy(filled<vs_eginfo_t>(0x11)), S_OK; });
  s.on<&ITelvo3::eginfo2_get>([](vs_id_t, vs_eginfo2_t** out) { return *out = task_copy(filled<vs_eginfo2_t>(0x33)), S_OK; });
  s.on<&ITelvo11::eginfo3_get>([](vs_id_t, vs_eginfo3_t** out) {
    return *out = task_copy(filled<vs_eginfo3_t>(0xBB)), S_OK;
  });
  s.on<&ITelvo12::eginfo4_get>([](vs_id_t, vs_eginfo4_t** out) {
    return *out = task_copy(filled<vs_eginfo4_t>(0xCC)), S_OK;
  });
  s.on<&ITelvo15::eginfo5_get>([](vs_id_t, vs_eginfo5_t** out) {
    return *out = task_copy(filled<vs_eginfo5_t>(0xFF)), S_OK;
  });
  // There is no write handler for vs_eginfo3_t: version 11 brings only its read method, so a
  // version 11 server is read with eginfo3_get and written with eginfo2_set.
  s.on<&ITelvo::eginfo_set>([](vs_eginfo_t* in, vs_eginfo_t** out) { return *out = task_copy(*in), S_OK; });
  s.on<&ITelvo3::eginfo2_set>([](vs_eginfo2_t* in, vs_eginfo2_t** out) { return *out = task_copy(*in), S_OK; });
  s.on<&ITelvo12::eginfo4_set>([](vs_eginfo4_t* in, vs_eginfo4_t** out) { return *out = task_copy(*in), S_OK; });
  s.on<&ITelvo15::eginfo5_set>([](vs_eginfo5_t* in, vs_eginfo5_t** out) { return *out = task_copy(*in), S_OK; });
}

// The method names expected of the adapters for one interface version. The seven from frames to
// controller_set stand in the order in which the test makes the calls, and the test builds its
// expected sequence from them.
struct VersionRow {
  int version;
  const char* frames;
  const char* defaults;
  const char* create;
  const char* write;
  const char* module;
  const char* controller_get;
  const char* controller_set;
  const char* dhcp_get;  // null: the server has no DHCP method
  const char* terminal_get;
  const char* terminal_set;
};

// The rows change at versions 3, 5, 8, 11, 12, 13 and 15; the others repeat the row before them,
// which proves that an adapter falls back to the newest method at or below the server's version.
// Version 4, for example, still uses sbginfo2_get, and version 5 moves to sbginfo3_get.
const VersionRow kVersions[] = {
    {1, "rainfolist_get", "ra_default", "ra_create", "rainfo_set", "bginfo_get", "sbginfo_get", "sbginfo_set", nullptr,
     "eginfo_get", "eginfo_set"},
    {2, "rainfolist_get", "ra_default", "ra_create", "rainfo_set", "bginfo_get", "sbginfo_get", "sbginfo_set", nullptr,
     "eginfo_get", "eginfo_set"},
    {3, "rainfolist_get", "ra_default", "ra_create", "rainfo_set", "bginfo2_get", "sbginfo2_get", "sbginfo2_set",
     "dhcpinfo_get", "eginfo2_get", "eginfo2_set"},
    {4, "rainfolist_get", "ra_default", "ra_create", "rainfo_set", "bginfo2_get", "sbginfo2_get", "sbginfo2_set",
     "dhcpinfo_get", "eginfo2_get", "eginfo2_set"},
    {5, "rainfo2list_get", "ra_default2", "ra_create2", "rainfo2_set", "bginfo2_get", "sbginfo3_get", "sbginfo3_set",
     "dhcpinfo_get", "eginfo2_get", "eginfo2_set"},
    {6, "rainfo2list_get", "ra_default2", "ra_create2", "rainfo2_set", "bginfo2_get", "sbginfo3_get", "sbginfo3_set",
     "dhcpinfo_get", "eginfo2_get", "eginfo2_set"},
    {7, "rainfo2list_get", "ra_default2", "ra_create2", "rainfo2_set", "bginfo2_get", "sbginfo3_get", "sbginfo3_set",
     "dhcpinfo_get", "eginfo2_get", "eginfo2_set"},
    {8, "rainfo2list_get", "ra_default2", "ra_create2", "rainfo2_set", "bginfo3_get", "sbginfo3_get", "sbginfo3_set",
     "dhcpinfo_get", "eginfo2_get", "eginfo2_set"},
    {9, "rainfo2list_get", "ra_default2", "ra_create2", "rainfo2_set", "bginfo3_get", "sbginfo3_get", "sbginfo3_set",
     "dhcpinfo_get", "eginfo2_get", "eginfo2_set"},
    {10, "rainfo2list_get", "ra_default2", "ra_create2", "rainfo2_set", "bginfo3_get", "sbginfo3_get", "sbginfo3_set",
     "dhcpinfo_get", "eginfo2_get", "eginfo2_set"},
    {11, "rainfo2list_get", "ra_default2", "ra_create2", "rainfo2_set", "bginfo3_get", "sbginfo3_get", "sbginfo3_set",
     "dhcpinfo2_get", "eginfo3_get", "eginfo2_set"},
    {12, "rainfo2list_get", "ra_default2", "ra_create2", "rainfo2_set", "bginfo3_get", "sbginfo4_get", "sbginfo4_set",
     "dhcpinfo2_get", "eginfo4_get", "eginfo4_set"},
    {13, "rainfo2list_get", "ra_default2", "ra_create2", "rainfo2_set", "bginfo3_get", "sbginfo4_get", "sbginfo4_set",
     "dhcpinfo3_get", "eginfo4_get", "eginfo4_set"},
    {14, "rainfo2list_get", "ra_default2", "ra_create2", "rainfo2_set", "bginfo3_get", "sbginfo4_get", "sbginfo4_set",
     "dhcpinfo3_get", "eginfo4_get", "eginfo4_set"},
    {15, "rainfo2list_get", "ra_default2", "ra_create2", "rainfo2_set", "bginfo3_get", "sbginfo4_get", "sbginfo4_set",
     "dhcpinfo3_get", "eginfo5_get", "eginfo5_set"},
};

class RecordsTest : public HardwareTest {};

TEST_F(RecordsTest, EachReadAndWriteTakesTheNewestMethodAndWidensTheAnswer) {
  for (const VersionRow& row : kVersions) {
    SCOPED_TRACE("interface version " + std::to_string(row.version));
    // A new server for each row starts with an empty call log, which the exact counts at the end
    // of the loop rely on.
    auto server = make_fake<FakeTelvo>(answers_of(row.version));
    script_all(*server.get());
    // The adapters are handed the oldest interface, so they have to find out for themselves which
    // newer ones the server answers. The cast by way of ITelvo15 names one path to that base.
    ITelvo* t = static_cast<ITelvo*>(static_cast<ITelvo15*>(server.get()));
    const bool v5 = row.version >= 5;
    const vs_id_t id = id_of(7);

    // Frames: an older server's records get every flag and no control sections.
    std::vector<vs_rainfo2_t> list = ReadFrameList(t);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].flags, v5 ? 0x55555555u : 0x5FFu);
    EXPECT_EQ(list[0].stainfo1, v5 ? 0x55555555u : 0u);
    // The frame number exists in both generations, so it shows which answer was used: 0x11 bytes
    // from the old list, 0x55 bytes from the new one.
    EXPECT_EQ(list[0].ranr, v5 ? 0x55555555u : 0x11111111u);
    vs_rainfo2_t defaults{};
    // A marker value: ReadFrameDefaults() works on the caller's record, and a server below version
    // 5 has no control sections to put over it.
    defaults.stainfo2 = 0xAB;
    ReadFrameDefaults(t, defaults);
    EXPECT_EQ(defaults.flags, v5 ? 0x55555555u : 0x5FFu);
    EXPECT_EQ(defaults.stainfo2, v5 ? 0x55555555u : 0xABu);  // kept from the caller's record
    vs_rainfo2_t mine = frame(9, 4);
    mine.stainfo3 = 0x70;
    // Declarators in one declaration are evaluated from left to right, so the create call is
    // logged before the write call, as the expected sequence requires.
    const vs_rainfo2_t created = CreateFrame(t, mine), written = WriteFrame(t, mine);
    for (const vs_rainfo2_t& r : {created, written}) {
      EXPECT_EQ(r.ranr, 4u);
      // From version 5 the echo returns the record whole, with flags 3 as frame() made them. Below
      // that the narrow record carries neither flags nor control sections, so widening yields
      // 0x5FF and 0.
      EXPECT_EQ(r.flags, v5 ? 3u : 0x5FFu);
      EXPECT_EQ(r.stainfo3, v5 ? 0x70u : 0u);
    }

    // Modules: an older answer has no actual type, the oldest all flags and the caller's VoIP part.
    vs_bginfo3_t module{};
    // Marks the caller's VoIP part, so that the check for versions 1 and 2 can tell a kept value
    // from a cleared one.
    module.voipinfo.mac.oui[0] = 0x42;
    ReadModuleRecord(t, id, module);
    uint32_t typist = 0;  // read as bytes: the fill is no value of the enumeration
    std::memcpy(&typist, &module.bgtypist, sizeof typist);
    EXPECT_EQ(typist, row.version >= 8 ? 0x88888888u : 0u);
    if (row.version < 3) {
      EXPECT_EQ(module.flags, 0x3FFu);
      EXPECT_EQ(module.voipinfo.mac.oui[0], 0x42);
    }

    // Controllers: without version 12 no RTP port range; the application address moves.
    const vs_sbginfo4_t controller = ReadControllerRecord(t, id);
    // For a server below version 12 the capabilities are filled in as 0x3FF by the widening and do
    // not come from the answer.
    EXPECT_EQ(controller.sbgipinfo3.ipcaps, row.version >= 12 ? 0xCCCCCCCCu : 0x3FFu);
    EXPECT_EQ(controller.sbgipinfo3.rtpportmin, row.version >= 12 ? 0xCCCCCCCCu : 0u);
    if (row.version >= 5) {
      EXPECT_EQ(uint8_t(controller.ipaddr_appl.ipaddr[0]), row.version >= 12 ? 0xCC : 0x55);
    }
    // A 0 here, and not 0x33333333, shows that the field is not taken from the vs_sbginfo2_t
    // answer of these two versions.
    if (row.version == 3 || row.version == 4) {
      EXPECT_EQ(controller.sbgipinfo3.intverbmax, 0u);
    }
    if (row.version < 3) {
      EXPECT_EQ(controller.flags, 0xFFu);
    }
    vs_sbginfo4_t send = controller;
    // Bit 8 is the difference between 0x1FF and 0xFF, so the echo tells whether it was sent. For
    // versions 1 and 2 the 0xFF is again the value that widening fills in.
    send.flags = 0x1FF;
    const vs_sbginfo4_t back = WriteControllerRecord(t, send);
    // A version-3 server is sent the controller without bit 8 of its flags; older ones know no flags.
    EXPECT_EQ(back.flags, row.version < 5 ? 0xFFu : 0x1FFu);

    // DHCP: the oldest record gets lease time -1.
    if (row.dhcp_get) {
      const vs_dhcpinfo3_t dhcp = ReadDhcpRecord(t, id);
      // The lease time is signed, hence the cast of the fill pattern. Versions 13 and up give 0xDD
      // bytes, 11 and 12 give 0xBB bytes, and 3 to 10 have no lease time to give.
      EXPECT_EQ(dhcp.dhcpinfo2.leasetime, row.version >= 11 ? static_cast<int>(row.version >= 13 ? 0xDDDDDDDD : 0xBBBBBBBB)
                                                             : -1);
      // The table has no name for the DHCP write, so this call only has to return without an
      // exception.
      WriteDhcpRecord(t, dhcp);
    } else {
      // Versions 1 and 2 have no method to fall back to, so the adapter reports an error and not
      // an empty record.
      EXPECT_THROW(ReadDhcpRecord(t, id), platform::com::ComError);
    }

    // Terminals: the version-1 record is widened with record flags 0xFBFF and DECT flags 7.
    const vs_eginfo5_t terminal = ReadTerminalRecord(t, id);
    if (row.version < 3) {
      EXPECT_EQ(terminal.flags, 0xFBFFu);
      EXPECT_EQ(terminal.eginfodect2.flags, 7u);
      // The address sits elsewhere in the wide record; finding the 0x11 fill here shows that it
      // was moved along with its block.
      EXPECT_EQ(uint8_t(terminal.eginfoip.ipaddr.ipaddr[0]), 0x11);
    }
    EXPECT_EQ(uint8_t(terminal.ext5a[0]), row.version >= 15 ? 0xFF : 0);  // only version 15 carries these
    WriteTerminalRecord(t, terminal);

    // Only the first seven calls are compared by position. The DHCP and terminal calls follow them
    // and are checked by count, since the DHCP ones are missing for versions 1 and 2.
    const std::vector<std::string> want = {
        row.frames, row.defaults, row.create, row.write, row.module, row.controller_get, row.controller_set,
    };
    std::vector<std::string> calls = data_calls(*server.get());
    // Fatal on purpose of the next statement: with fewer calls than expected, begin() plus the
    // expected size would point past the end of the list.
    ASSERT_GE(calls.size(), want.size());
    EXPECT_EQ(std::vector<std::string>(calls.begin(), calls.begin() + static_cast<long>(want.size())), want);
    // Exactly one call: an adapter that tried several generations in turn or read twice before
    // writing would change the log.
    EXPECT_EQ(server->count(row.terminal_get), 1u);
    EXPECT_EQ(server->count(row.terminal_set), 1u);
    if (row.dhcp_get) {
      EXPECT_EQ(server->count(row.dhcp_get), 1u);
    }
  }
}

TEST_F(RecordsTest, TerminalConversionsKeepEveryFieldTheLayoutsShare) {
  // vs_eginfo4_t -> vs_eginfo5_t -> vs_eginfo4_t gives the start back but for DECT flag 0x1000.
  vs_eginfo4_t four = filled<vs_eginfo4_t>(0x5A);
  const vs_eginfo4_t round = EgInfo4FromEgInfo5(EgInfo5FromEgInfo4(four));
  four.eginfodect2.flags &= ~0x1000u;
  // The whole record is compared, so a field forgotten in either conversion would fail here
  // without being named.
  EXPECT_EQ(std::memcmp(&round, &four, sizeof four), 0);

  // vs_eginfo_t widened keeps its IP address and its adapter behind the moved block.
  vs_eginfo_t one = filled<vs_eginfo_t>(0);
  std::memcpy(one.eginfoip.ipaddr.ipaddr, "10.1.2.3", 8);
  one.adapter = 77;
  // The target starts cleared, so the flags and the adapter found in it afterwards can only have
  // been put there by the conversion.
  vs_eginfo3_t three = filled<vs_eginfo3_t>(0);
  EgInfo3FromEgInfo(one, three);
  EXPECT_STREQ(reinterpret_cast<const char*>(three.eginfoip.ipaddr.ipaddr), "10.1.2.3");
  EXPECT_EQ(three.adapter, 77u);
  EXPECT_EQ(three.flags, 0xFBFFu);
  EXPECT_EQ(three.eginfodect2.flags, 7u);
  // The way back has to find the adapter at its place in the wide layout and return it to the
  // narrow one.
  EXPECT_EQ(EgInfoFromEgInfo3(three).adapter, 77u);

  // Narrowing to vs_eginfo2_t clears DECT bits 0x060; widening clears 0x3E0 and keeps the target's
  // added bytes.
  vs_eginfo3_t full = filled<vs_eginfo3_t>(0xFF);
  const vs_eginfo2_t two = EgInfo2FromEgInfo3(full);
  EXPECT_EQ(two.eginfodect2.flags, 0xFFFFFF9Fu);
  // The fill 0x21 marks the bytes that belong to the target alone. The flags come from the source:
  // 0xFFFFFF9F without 0x3E0 is 0xFFFFFC1F, while ext3, which vs_eginfo2_t cannot supply, keeps
  // 0x21.
  vs_eginfo3_t target = filled<vs_eginfo3_t>(0x21);
  CopyEgInfoRecord(two, target);
  EXPECT_EQ(target.eginfodect2.flags, 0xFFFFFC1Fu);
  EXPECT_EQ(target.ext3[0], 0x21);
  EXPECT_EQ(target.adapter, 0xFFFFFFFFu);
}

TEST_F(RecordsTest, ControllerConversionsMoveTheApplicationAddressAndDropTheNewFields) {
  vs_sbginfo3_t three = filled<vs_sbginfo3_t>(0);
  std::memcpy(three.ipaddr_appl.ipaddr, "192.168.0.5", 11);
  // A fill other than zero, because in an otherwise cleared record a lost DNS block would go
  // unnoticed.
  three.dnsinfo2 = filled<vs_dnsinfo2_t>(0x3C);
  const vs_sbginfo4_t four = Sbginfo4FromSbginfo3(three);
  EXPECT_STREQ(reinterpret_cast<const char*>(four.ipaddr_appl.ipaddr), "192.168.0.5");
  EXPECT_EQ(four.sbgipinfo3.ipcaps, 0x3FFu);
  EXPECT_EQ(std::memcmp(&four.dnsinfo2, &three.dnsinfo2, sizeof three.dnsinfo2), 0);
  const vs_sbginfo3_t back = Sbginfo3FromSbginfo4(four);
  // The values that widening added, such as the capabilities 0x3FF, must not leak back: the
  // narrowed record has to equal the start byte for byte.
  EXPECT_EQ(std::memcmp(&back, &three, sizeof three), 0);
}

TEST_F(RecordsTest, RackAndFloorLimitsComeFromSystemParametersFromVersion14) {
  online(14);
  // Both limits differ from the fixed 3 and 5 used below version 14, so the results show where
  // they came from.
  max_rack = 12;
  max_floor = 4;
  RackFloorLimits limits = ReadRackFloorLimits(14);
  EXPECT_EQ(limits.rack, 12u);
  EXPECT_EQ(limits.floor, 4u);
  // One parameter read for the rack and one for the floor.
  EXPECT_EQ(server_->count("sysparam_get"), 2u);
  // The version passed in decides, not the server, which is still online as version 14. The
  // unchanged call count below shows that the fixed limits are given without asking the system.
  limits = ReadRackFloorLimits(13);
  EXPECT_EQ(limits.rack, 3u);
  EXPECT_EQ(limits.floor, 5u);
  EXPECT_EQ(server_->count("sysparam_get"), 2u);
}

}  // namespace
}  // namespace hardware_test
