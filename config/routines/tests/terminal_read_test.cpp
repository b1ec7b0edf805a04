// The interface record of a terminal at the edges of its tables: hardware types by IP client
// kind, port numbers on controller modules, the DECT and analogue types, music on hold, the port
// lists' limits and the search batch.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "database.h"
#include "dbv/recaccess.h"
#include "dbx_schema.h"
#include "kfgr/helpers.h"
#include "platform/bytes.h"

namespace {

using platform::get_u32;
using platform::put_u32;

// Slots of the seeded frame of system type 1: the controller (module type 1) in slot 17, line
// modules in slots 3 and 4.
constexpr uint8_t kController = 17, kLineSlot = 4;

// Stores terminals directly as database records and checks how the interface routines present
// them, singly, in port lists and in search batches. A test adds the ports it needs with
// add_port(), places terminals on them with add_terminal() and reads them back by the returned id.
// Writing the records directly lets a test store combinations of type, port and hardware byte of
// its own choosing. Modules are addressed by id in the interface, so module_id() translates a slot
// first.
class TerminalRead : public RoutinesDatabase {
 protected:
  void SetUp() override {
    RoutinesDatabase::SetUp();
    ASSERT_EQ(kfgr__offline_init(), 1);
  }

  // A port of a seeded module (made, or the module's own port rewritten), with its analogue
  // sub-kind and protocol bytes.
  void add_port(uint8_t slot, uint8_t port, uint8_t sub_kind = 0, uint8_t protocol = 0) {
    uint8_t p[DBX__R01301_ANSCHLUSS_SIZE] = {};
    const uint8_t key[3] = {1, slot, port};
    // The lookup also fills p with the stored record, so rewriting an existing port keeps the
    // fields that are not set below. The result then selects between set and create.
    bool exists = dbv013__01_get_anschluss(key, p, client()) == 0;
    std::memcpy(p + DBX__A01301_RAHMENNR_OFFSET, key, 3);
    p[DBX__A01301_BT_ZUSTAND_OFFSET] = 1;
    p[DBX__A01301_DIP_SWITCH_OFFSET] = sub_kind;
    p[DBX__A01301_PROT_STD_OFFSET] = protocol;
    uint32_t r = exists ? dbv013__01_set_anschluss(key, p, client()) : dbv013__01_crt_anschluss(p, client());
    ASSERT_EQ(r, 0u) << int(slot) << "/" << int(port);
  }

  // A terminal on an existing port; `client_kind` >= 0 adds its IP sub-record.
  uint32_t add_terminal(uint8_t slot, uint8_t port, uint8_t part, uint8_t type, uint8_t hw = 6,
                        int client_kind = -1, uint8_t tenant = 0) {
    // Id 0 stands for failure here.
    uint32_t id = kfgr_freie_nummer_take(KFGR_IDKIND_LONG);
    EXPECT_NE(id, 0u);
    uint8_t eg[DBX__R04001_ENDGERAET_SIZE] = {};
    put_u32(eg, DBX__A04001_ID_OFFSET, id);
    // Each terminal its own number: 2000, 2001, ...
    char number[5];
    // Four digits and the terminator just fill the buffer. The number goes into both number fields
    // of the record.
    std::snprintf(number, sizeof number, "%04u", 2000u + next_number_++);
    std::memcpy(eg + DBX__A04001_RNR_OFFSET, number, 4);
    std::memcpy(eg + DBX__A04001_ID_RNR_OFFSET, number, 4);
    eg[DBX__A04001_PAR_EG_INDEX_OFFSET] = '0';
    eg[DBX__A04001_TYP_OFFSET] = type;
    eg[DBX__A04001_BT_ZUSTAND_OFFSET] = 1;
    eg[DBX__A04001_HW_EG_TYP_OFFSET] = hw;
    const uint8_t key[4] = {1, slot, port, part};
    std::memcpy(eg + DBX__A04001_RAHMENNR_OFFSET, key, 4);
    EXPECT_EQ(dbv040__01_crt_endgeraet(eg, client()), 0u) << int(slot) << "/" << int(port) << "/" << int(part);
    // Kind 0 is a real client kind, so only a negative value means that there is no IP sub-record.
    // This and the tenant link use the terminal's key and therefore follow its creation.
    if (client_kind >= 0) {
      // Key, then MAC address (unique per terminal), IP address and client kind.
      uint8_t ip[4 + 12] = {1, slot, port, part, 0x00, 0x1A, 0x2B, slot, port, part, 10, 0, 0, 7, 0,
                            static_cast<uint8_t>(client_kind)};
      EXPECT_EQ(dbv047__01_crt_endg_ip(ip, client()), 0u);
    }
    if (tenant) {
      uint8_t k[4] = {1, slot, port, part};
      EXPECT_EQ(dbv072__01_conn_firma_to_endg(&tenant, k, client()), 0u);
    }
    return id;
  }

  static vs_id_t id(uint32_t v) {
    vs_id_t i{};
    put_u32(i.id, 0, v);
    return i;
  }

  // Starts at 0 for each test, because the test framework builds a new fixture object every time;
  // the music on hold test relies on its first number being "2000".
  unsigned next_number_ = 0;

  uint32_t module_id(uint8_t slot) {
    uint8_t re[2] = {1, slot};
    uint8_t module[DBX__R01201_BAUGRUPPE_SIZE];
    EXPECT_EQ(dbv012__01_get_baugruppe(re, module, client()), 0u);
    return get_u32(module, DBX__A01201_ID_OFFSET);
  }
};

// Each row stores a type, a hardware byte and a client kind and expects two shown values. For type
// 20 with hardware 9, kind 1 gives 30 and 20, while kinds 4 and 255 give 9 and 2 just as kind 0
// does.
TEST_F(TerminalRead, HardwareTypeFollowsTheStoredTypeAndTheIpClientKind) {
  struct Case {
    uint8_t type, hw;
    int client_kind;
    uint32_t egtyphw, iphw;
  } cases[] = {
      // IP system telephones: the client kind picks the column; kinds beyond 3 count as 0.
      {20, 0, 0, 0, 0},   {20, 0, 1, 16, 0},  {20, 0, 2, 15, 0},  {20, 0, 3, 20, 0},
      {20, 9, 0, 9, 2},   {20, 9, 1, 30, 20}, {20, 9, 2, 33, 23}, {20, 9, 3, 36, 26},
      {20, 9, 4, 9, 2},   {20, 9, 255, 9, 2}, {20, 11, 1, 29, 19}, {20, 11, 4, 11, 1},
      {20, 22, 0, 0, 0},  {20, 22, 1, 22, 18}, {20, 26, 2, 39, 30}, {20, 26, 0, 0, 0},
      {20, 27, 3, 43, 34}, {20, 27, 4, 27, 16}, {20, 28, 0, 28, 17}, {20, 28, 2, 41, 32},
      {20, 13, 2, 12, 0}, {20, 19, 1, 18, 0}, {20, 6, 3, 6, 0},
      // Other terminals have no client kind.
      {1, 9, -1, 9, 0},   {1, 13, -1, 12, 0}, {1, 19, -1, 18, 0}, {1, 22, -1, 0, 0}, {1, 27, -1, 27, 0},
  };
  int i = 0;
  for (const Case& c : cases) {
    // Spreads the terminals over ports 1 to 8 and moves to the next part after eight, so no two
    // share a key: i = 7 is port 8 part 0, i = 8 is port 1 part 1.
    const uint8_t port = static_cast<uint8_t>(i % 8 + 1), part = static_cast<uint8_t>(i / 8);
    ++i;
    const uint32_t egid = add_terminal(kLineSlot, port, part, c.type, c.hw, c.client_kind);
    auto r = kfgr__vs_eginfo2_get(id(egid));
    SCOPED_TRACE(testing::Message() << "type " << int(c.type) << " hw " << int(c.hw) << " kind " << c.client_kind);
    ASSERT_EQ(r.ok, 1u) << r.errorinfo.code;
    EXPECT_EQ(static_cast<uint32_t>(r.value.egtyphw), c.egtyphw);
    EXPECT_EQ(static_cast<uint32_t>(r.value.voipinfo.hwtyp), c.iphw);
  }
}

// The shift from stored to shown port depends on the type: 150 becomes 6 for type 20 (minus 144),
// 151 becomes 10 for type 28 (minus 141) and 130 becomes 7 for type 8 (minus 123). Type 22 has two
// shifts: 240 becomes 117 (minus 123), but 250 becomes 52 (minus 198). Types 1 and 13 keep their
// low ports.
TEST_F(TerminalRead, PortsOfControllerModulesAreShownByTerminalType) {
  struct Case {
    uint8_t slot, type, port;
    uint32_t annr;
    int client_kind;
  } cases[] = {
      {kController, 20, 150, 6, 0},  {kController, 22, 250, 52, -1}, {kController, 22, 240, 117, -1},
      {kController, 22, 200, 77, -1}, {kController, 8, 130, 7, -1},   {kController, 23, 124, 1, -1},
      {kController, 28, 151, 10, -1},  {kController, 6, 131, 8, -1},   {kController, 1, 5, 5, -1},
      {kController, 13, 6, 6, -1},
      // On a line module the stored port is the port.
      {kLineSlot, 28, 40, 40, -1},    {kLineSlot, 22, 250, 250, -1},
  };
  std::set<std::pair<int, int>> ports;
  for (const Case& c : cases) {
    // The slot belongs in the key because port 250 is used on both modules.
    if (ports.insert({c.slot, c.port}).second) add_port(c.slot, c.port);
    const uint32_t egid = add_terminal(c.slot, c.port, 0, c.type, 6, c.client_kind);
    auto r = kfgr__vs_eginfo2_get(id(egid));
    SCOPED_TRACE(testing::Message() << "slot " << int(c.slot) << " type " << int(c.type) << " port " << int(c.port));
    ASSERT_EQ(r.ok, 1u) << r.errorinfo.code;
    EXPECT_EQ(r.value.annr, c.annr);
    EXPECT_EQ(r.value.rea.a, c.annr);
    EXPECT_EQ(r.value.rea.e, c.slot);
    EXPECT_EQ(get_u32(r.value.bgid.id, 0), module_id(c.slot));
  }
}

TEST_F(TerminalRead, PortListsMapControllerPortsAndStopAtTheirLimits) {
  add_port(kController, 130);
  const uint32_t on_controller = add_terminal(kController, 130, 0, 8);
  // Stored port 127 is where shown port 4 would map to: the controller's own ports stay empty.
  add_port(kController, 127);
  add_terminal(kController, 127, 0, 8);
  const uint32_t on_line = add_terminal(kLineSlot, 2, 0, 1);
  // Asks by shown port and returns the terminal ids. A port without terminals must still answer ok
  // with an empty list, so the check on ok holds for every row.
  auto list = [&](uint8_t slot, uint32_t annr) {
    auto r = kfgr__vs_eginfo2list_get(id(module_id(slot)), annr);
    EXPECT_EQ(r.ok, 1u) << r.errorinfo.code;
    std::vector<uint32_t> ids;
    for (uint32_t i = 0; i < r.value.vs_eginfo2list_t_len; ++i)
      ids.push_back(get_u32(r.value.vs_eginfo2list_t_val[i].egid.id, 0));
    return ids;
  };
  struct Case {
    uint8_t slot;
    uint32_t annr;
    std::vector<uint32_t> ids;
  } cases[] = {
      {kController, 7, {on_controller}},  // shown port 7 is stored port 130
      {kController, 4, {}},               // the controller's own ports 1-4 carry no terminals
      {kController, 1, {}},
      {kController, 130, {}},
      {kLineSlot, 2, {on_line}},
      {kLineSlot, 2 + 256, {}},           // no port beyond 255, not port 2 again
      {kLineSlot, 0x10002, {}},
  };
  // Asking for 130 finds nothing, since a stored number is not accepted as a shown one. 258 and
  // 0x10002 both have 2 as their low byte, so cutting the port down to a byte would wrongly find
  // the terminal on port 2.
  for (const Case& c : cases) EXPECT_EQ(list(c.slot, c.annr), c.ids) << int(c.slot) << "/" << c.annr;
  EXPECT_EQ(kfgr__vs_eginfo2list_get(id(module_id(kController)), 7).value.vs_eginfo2list_t_val[0].annr, 7u);
}

// Sub-kinds 1 to 5 of the analogue types show as 33 plus the sub-kind, so type 13 with 5 becomes
// 38; 0, 6 and 255 leave type 13 as it is, and type 6 ignores the sub-kind. For type 1, part 5
// gives eid 2 and part 3 gives 0.
TEST_F(TerminalRead, AnalogueSubKindsAndTypeDependentFields) {
  struct Case {
    uint8_t type, sub_kind, part;
    uint32_t egtyp, eid, protokoll;
  } cases[] = {
      {13, 0, 0, 13, 0, 0}, {13, 1, 0, 34, 0, 0}, {13, 5, 0, 38, 0, 0}, {13, 6, 0, 13, 0, 0}, {13, 255, 0, 13, 0, 0},
      {15, 2, 0, 35, 0, 0}, {40, 3, 0, 36, 0, 0}, {41, 4, 0, 37, 0, 0}, {6, 2, 0, 6, 0, 0},
      {2, 2, 0, 2, 0, 7},   {1, 2, 5, 1, 2, 0},   {1, 2, 3, 1, 0, 0},
  };
  uint8_t port = 20;
  for (const Case& c : cases) {
    // Every port stores protocol 7, so an expected 0 shows that the type hides it; only the type 2
    // row shows it. Each row takes a port of its own because the sub-kind is kept in the port
    // record.
    add_port(kLineSlot, port, c.sub_kind, 7);
    const uint32_t egid = add_terminal(kLineSlot, port++, c.part, c.type);
    auto r = kfgr__vs_eginfo2_get(id(egid));
    SCOPED_TRACE(testing::Message() << "type " << int(c.type) << " sub-kind " << int(c.sub_kind));
    ASSERT_EQ(r.ok, 1u) << r.errorinfo.code;
    EXPECT_EQ(static_cast<uint32_t>(r.value.egtyp), c.egtyp);
    EXPECT_EQ(r.value.eid, c.eid);
    EXPECT_EQ(static_cast<uint32_t>(r.value.protokoll), c.protokoll);
    // The low sixteen bits are set except 0x0400.
    EXPECT_EQ(r.value.flags, 0xFBFFu);
  }
}

TEST_F(TerminalRead, HandsetTypesNeedTheirDectDataOthersDoNot) {
  const std::set<uint8_t> handsets = {9, 10, 11, 12, 25, 26, 27, 30, 31, 32, 33, 39};
  int i = 0;
  // The types lie on both sides of each edge of the handset ranges, such as 8 and 9, 12 and 13 or
  // 24 and 25. add_terminal() stores no DECT data, so the handsets must fail with 11.
  for (uint8_t type : {8, 9, 12, 13, 24, 25, 27, 28, 29, 30, 33, 34, 38, 39, 40}) {
    const uint8_t port = static_cast<uint8_t>(i % 8 + 1), part = static_cast<uint8_t>(i / 8);
    ++i;
    auto r = kfgr__vs_eginfo2_get(id(add_terminal(kLineSlot, port, part, type)));
    if (handsets.count(type)) {
      EXPECT_EQ(r.ok, 0u) << int(type);
      EXPECT_EQ(r.errorinfo.code, 11u) << int(type);
    } else {
      EXPECT_EQ(r.ok, 1u) << int(type) << ": " << r.errorinfo.code;
    }
  }
}

TEST_F(TerminalRead, MusicOnHoldShowsOnlyItsEssentials) {
  add_port(kController, 150);
  // Hardware 9 and tenant 2 are stored on purpose: the zeros expected below then mean that the
  // read leaves them out, not that they were never set.
  const uint32_t egid = add_terminal(kController, 150, 0, 18, 9, -1, 2);
  auto r = kfgr__vs_eginfo2_get(id(egid));
  ASSERT_EQ(r.ok, 1u) << r.errorinfo.code;
  const vs_eginfo2_t& e = r.value;
  EXPECT_EQ(get_u32(e.egid.id, 0), egid);
  EXPECT_EQ(get_u32(e.bgid.id, 0), module_id(kController));
  EXPECT_EQ(e.annr, 150u);  // the stored port, not mapped
  EXPECT_EQ(std::string(e.rnr.tlnrnr, 4), "2000");
  EXPECT_EQ(static_cast<uint32_t>(e.egtyp), 18u);
  EXPECT_EQ(e.status.btzus, VS_BTZUS_NICHT_GESPERRT);
  EXPECT_EQ(e.flags, 0xFBFFu);
  // Nothing else: no hardware type, tenant, caller number or position.
  EXPECT_EQ(static_cast<uint32_t>(e.egtyphw), 0u);
  EXPECT_EQ(get_u32(e.faid.id, 0), 0u);
  EXPECT_EQ(e.clip.tlnrnr[0], 0);
  EXPECT_EQ(e.rea.a, 0u);
  EXPECT_EQ(e.adapter, 0u);
}

TEST_F(TerminalRead, SearchHandsOutAtMostTwentyAndRefusesMoreThanAThousand) {
  std::set<uint32_t> all;
  for (int i = 0; i < 25; ++i)
    all.insert(add_terminal(kLineSlot, static_cast<uint8_t>(i % 8 + 1), static_cast<uint8_t>(i / 8), 1));
  // Returns the error code, or 0, with the ids of the batch. The cookie is replaced only after
  // success, so a refused call leaves the caller's copy usable for the next one.
  auto next = [](std::vector<uint8_t>& cookie, uint32_t n) {
    vs_egsearch_next2_arg_t arg{};
    arg.cookie.cookie.cookie_len = static_cast<u_int>(cookie.size());
    arg.cookie.cookie.cookie_val = reinterpret_cast<char*>(cookie.data());
    arg.n = n;
    auto r = kfgr__vs_egsearch_next2(arg);
    std::vector<uint32_t> ids;
    if (!r.ok) return std::make_pair(r.errorinfo.code, ids);
    for (uint32_t k = 0; k < r.value.eginfo2list.vs_eginfo2list_t_len; ++k)
      ids.push_back(get_u32(r.value.eginfo2list.vs_eginfo2list_t_val[k].egid.id, 0));
    cookie.assign(r.value.cookie.cookie.cookie_val, r.value.cookie.cookie.cookie_val + r.value.cookie.cookie.cookie_len);
    return std::make_pair(0u, ids);
  };
  auto begin = [] {
    vs_egsearchfilter_t filter{};
    auto b = kfgr__vs_egsearch_begin(filter);
    return std::vector<uint8_t>(b.value.cookie.cookie_val, b.value.cookie.cookie_val + b.value.cookie.cookie_len);
  };
  std::vector<uint8_t> cookie = begin();
  // 1001 is refused and 1000 accepted below, which puts the limit on the request at 1000; the
  // batch itself is capped at 20.
  EXPECT_EQ(next(cookie, 1001).first, 12u);
  EXPECT_EQ(next(cookie, 0xFFFFFFFFu).first, 12u);
  // The refusals left the cursor where it was.
  auto first = next(cookie, 1000);
  ASSERT_EQ(first.first, 0u);
  EXPECT_EQ(first.second.size(), 20u);
  auto second = next(cookie, 1000);
  ASSERT_EQ(second.first, 0u);
  EXPECT_EQ(second.second.size(), 5u);
  std::set<uint32_t> seen(first.second.begin(), first.second.end());
  seen.insert(second.second.begin(), second.second.end());
  // Batches of 20 and 5 that together equal the 25 stored ids leave no room for a repeated or
  // skipped terminal.
  EXPECT_EQ(seen, all);
  EXPECT_EQ(next(cookie, 1000).second.size(), 0u);

  cookie = begin();
  // A request below the cap is honoured exactly, and the next batch continues after it: 25 less 19
  // leaves 6.
  EXPECT_EQ(next(cookie, 19).second.size(), 19u);
  EXPECT_EQ(next(cookie, 20).second.size(), 6u);
}

}  // namespace
