// Router, route, termination and IP interface views, and the dial-in access, QoS and router
// settings views, against the engine and a real configuration database; the route updates that
// run the engine's route function against a stand-in engine.
#include <gtest/gtest.h>

#include "database_fixture.h"
#include "fake_engine.h"
#include "view_test_support.h"

namespace {

using viewtest::Bytes;
using viewtest::list_block;

// Create blocks start with the owner's key in 4 bytes and carry the record image behind it, so
// image offset x sits at block offset 4 + x. The void helpers use ASSERT, which on failure leaves
// just the helper; the calling test runs on.
class RouterViews : public ViewsDatabase {
 protected:
  // The routing record 1 and the router `id` on board (1, slot).
  void router(uint32_t id, uint8_t slot, const std::string& name) {
    // A test that makes two routers comes through here twice, and the second time routing record 1
    // is already there; that is why 4 is accepted beside 0.
    Bytes routing = Bytes(6).u16(0, 1).u16(2, 160);
    uint32_t created = dbv351__01_crt_routing(routing.data(), &client_);
    ASSERT_TRUE(created == 0 || created == 4);
    // Owner key 1 in front, then the 644-byte router image: id at image offset 0, board key at
    // 4-5, name from 6 and status 'B' at 87. The tests read these same image offsets back.
    Bytes block = Bytes(4 + 644).u16(0, 1);
    block.u32(4, id).u8(8, 1).u8(9, slot).text(10, name).u8(4 + 87, 'B');
    ASSERT_EQ(dbv352__01_crt_router(block.data(), &client_), 0u);
  }
  static Bytes route(uint32_t id, uint8_t slot, uint8_t net, uint8_t status) {
    return Bytes(28).u32(0, id).u8(4, 1).u8(5, slot).raw(8, {10, net, 0, 0}).raw(12, {10, 0, 0, 1}).u8(24, status);
  }
  // Holds the board key and destination that route() puts at 4-5 and 8-11, here at 0-1 and 4-7. So
  // ziel(5, 2) finds the route made by route(11, 5, 2, ...).
  static Bytes ziel(uint8_t slot, uint8_t net) { return Bytes(8).u8(0, 1).u8(1, slot).raw(4, {10, net, 0, 0}); }
  // QoS data `id` and an IP interface `id` + 100 under it on router slot `slot`.
  void interface(uint32_t id, uint8_t slot, const std::string& name) {
    // The value at 8 is derived from the id so that a read back through another record shows which
    // QoS data it met: id 1 gives 1001.
    Bytes qos = Bytes(52).u32(0, id).u32(8, 1000 + id);
    ASSERT_EQ(dbv358__01_crt_qos_ph_data(qos.data(), &client_), 0u);
    // The QoS id is the owner key here, so the QoS data must be created first. With id 1 the
    // interface becomes 101, number 1, at 192.168.0.1. The number and the last address byte take
    // only the low 8 bits of the id.
    Bytes block = Bytes(4 + 40).u32(0, id);
    block.u32(4, id + 100).u8(8, 1).u8(9, slot).u8(10, static_cast<uint8_t>(id)).raw(12, {192, 168, 0, static_cast<uint8_t>(id)})
        .text(24, name);
    ASSERT_EQ(dbv355__01_crt_ip_interface(block.data(), &client_), 0u);
  }
  // A termination `id` on router slot `slot`, interface number `n`, under IP interface `ip_if`.
  uint32_t termination(uint32_t id, uint8_t slot, uint8_t n, uint32_t ip_if, uint8_t kind = 1) {
    // The code is returned rather than asserted, because one test creates under an interface that
    // does not exist and expects 3. The number n also ends the address, 172.16.0.n, so
    // terminations of one test differ in both.
    Bytes block = Bytes(4 + 24).u32(0, ip_if);
    block.u32(4, id).u8(8, 1).u8(9, slot).u8(10, n).u8(12, kind).raw(16, {172, 16, 0, n});
    return dbv354__01_crt_l12_term(block.data(), &client_);
  }
};

// The router with the higher id sits on the lower slot (id 2 on slot 3, id 1 on slot 5), so the
// list order tells sorting by slot from sorting by id or by creation.
TEST_F(RouterViews, RoutingOwnsTheRoutersAndRefusesItsDeleteWhileItDoes) {
  router(1, 5, "rt-a");
  router(2, 3, "rt-b");
  uint16_t key = 1;
  Bytes routing(6);
  ASSERT_EQ(dbv351__01_get_routing(&key, routing.data(), &client_), 0u);
  routing.u8(4, 1);
  ASSERT_EQ(dbv351__01_set_routing(&key, routing.data(), &client_), 0u);

  // Own image at 2, counters from 8, routers of 20 bytes from 20 (ascending by slot).
  Bytes block = list_block(20 + 2 * 20);
  // The three counters are the routers that did not fit, those delivered and the offset of the
  // first. In a 20-byte item the id is at 0, the board key at 4-5, the name at 6 and the status at
  // 19, hence 25, 26 and 39 for the first one.
  ASSERT_EQ(dbv351__02_get_routing_ass_rtr(&key, block.data(), &client_), 0u);
  EXPECT_TRUE(block.same(2, routing, 0, 6));
  EXPECT_EQ(block.get32(8), 0u);
  ASSERT_EQ(block.get32(12), 2u);
  EXPECT_EQ(block.get32(16), 20u);
  EXPECT_EQ(block.get32(20), 2u);
  EXPECT_EQ(block.b[25], 3u);
  EXPECT_EQ(block.str(26, 4), "rt-b");
  EXPECT_EQ(block.b[39], 'B');
  // Room for one router only.
  Bytes small = list_block(20 + 20 + 19);
  // The second item lacks one byte of its 20. It is left out whole and counted at 8, and the call
  // still answers 0, so a caller has to look at that counter to notice a shortened list.
  ASSERT_EQ(dbv351__02_get_routing_ass_rtr(&key, small.data(), &client_), 0u);
  EXPECT_EQ(small.get32(8), 1u);
  EXPECT_EQ(small.get32(12), 1u);

  // 5 is the refusal while members exist. The routers have to go first, after which the same
  // delete answers 0 and a read answers 1 for a record that is not there.
  EXPECT_EQ(dbv351__01_del_routing(&key, &client_), 5u);
  uint32_t r1 = 1, r2 = 2;
  ASSERT_EQ(dbv352__01_del_router(&r1, &client_), 0u);
  ASSERT_EQ(dbv352__01_del_router(&r2, &client_), 0u);
  ASSERT_EQ(dbv351__01_del_routing(&key, &client_), 0u);
  EXPECT_EQ(dbv351__01_get_routing(&key, routing.data(), &client_), 1u);
}

TEST_F(RouterViews, RouterFieldsAndItsRoutes) {
  router(1, 5, "rt-a");
  // The owner key 9 names a routing record that was never created, and the create answers 3 for
  // the missing owner.
  Bytes orphan = Bytes(4 + 644).u16(0, 9).u32(4, 3).u8(8, 1).u8(9, 6).text(10, "rt-x");
  EXPECT_EQ(dbv352__01_crt_router(orphan.data(), &client_), 3u);
  uint32_t id = 1;
  uint8_t status = 'E';
  ASSERT_EQ(dbv352__01_set_router_status(&id, &status, &client_), 0u);
  EXPECT_EQ(client_.previous_state_write, 1u);
  // The update blocks have layouts of their own that differ from the image. The text at 2 of this
  // block is read back at image offset 22, byte 67 at 21 and the word at 68 at 108.
  Bytes counters = Bytes(70).u8(0, 2).u8(1, 3).text(2, "xyz").u8(67, 9).u16(68, 512);
  ASSERT_EQ(dbv352__02_set_router_cntr(&id, counters.data(), &client_), 0u);
  Bytes qos = Bytes(5).raw(0, {1, 2, 3, 4, 5});
  ASSERT_EQ(dbv352__03_set_router_qos(&id, qos.data(), &client_), 0u);
  Bytes ph = Bytes(16).u8(0, 0xB8).u32(4, 100).u32(8, 50).u32(12, 7);
  ASSERT_EQ(dbv352__04_set_router_ph(&id, ph.data(), &client_), 0u);
  // The text at 388 of this block comes back at image offset 498 and the number at 520 at 628, so
  // the distance between block and image offsets is not constant and has to be taken field by
  // field.
  Bytes alarm = Bytes(528).u8(0, 1).text(1, "a@x").text(130, "b@x").text(259, "c@x").text(388, "Alarm").u32(520, 42)
                    .raw(524, {1, 1, 1, 1});
  ASSERT_EQ(dbv352__05_set_router_alarm(&id, alarm.data(), &client_), 0u);
  Bytes log = Bytes(5).raw(0, {1, 0, 1, 0, 1});
  ASSERT_EQ(dbv352__06_set_router_log(&id, log.data(), &client_), 0u);
  uint8_t forwarding = 1;
  ASSERT_EQ(dbv352__07_set_router_div1(&id, &forwarding, &client_), 0u);

  // One read after the whole row of updates also shows that a later update did not wipe the fields
  // of an earlier one. For bytes 19 and 20 the sum 2 + 3 is compared, which leaves their order
  // open.
  Bytes read(644);
  ASSERT_EQ(dbv352__04_get_router_by_id(&id, read.data(), &client_), 0u);
  EXPECT_EQ(read.b[87], 'E');
  EXPECT_EQ(read.b[19] + read.b[20], 5);
  EXPECT_EQ(read.str(22, 3), "xyz");
  EXPECT_EQ(read.b[21], 9u);
  EXPECT_EQ(read.get16(108), 512u);
  EXPECT_EQ(read.b[92], 5u);
  EXPECT_EQ(read.b[93], 0xB8u);
  EXPECT_EQ(read.get32(104), 7u);
  EXPECT_EQ(read.str(498, 5), "Alarm");
  EXPECT_EQ(read.get32(628), 42u);
  EXPECT_EQ(read.b[635], 1u);
  EXPECT_EQ(read.b[640], 1u);
  EXPECT_EQ(read.b[641], 1u);
  Bytes name = Bytes(13).text(0, "rt-a"), by_name(644);
  ASSERT_EQ(dbv352__05_get_router_by_name(name.data(), by_name.data(), &client_), 0u);
  EXPECT_EQ(by_name.b, read.b);

  // Routes: created under the router found by their own bytes 4-5.
  ASSERT_EQ(dbv353__01_crt_route(route(10, 5, 1, 'U').data(), &client_), 0u);
  ASSERT_EQ(dbv353__01_crt_route(route(11, 5, 2, 'D').data(), &client_), 0u);
  // No router stands on slot 7, so this create fails with 3 like the router without its routing
  // record, and route 12 does not show up in the counts below.
  EXPECT_EQ(dbv353__01_crt_route(route(12, 7, 3, 'U').data(), &client_), 3u);
  uint8_t re[2] = {1, 5};
  Bytes routes = list_block(16 + 2 * 28);
  // Lists of an owner's members have the delivered count at 8 and items from 16. Downloads and
  // finds, further down, have the count at 4, the item offset at 8 and items from 12.
  ASSERT_EQ(dbv352__03_get_router_ass_routen(re, routes.data(), &client_), 0u);
  EXPECT_EQ(routes.get32(8), 2u);
  EXPECT_EQ(routes.get32(16), 10u);

  uint32_t route_id = 10;
  Bytes with(28 + 4 + 644);
  // The route image fills 0-27, the word at 28 tells that a router was found, and the router image
  // follows from 32, equal to the one read by id.
  ASSERT_EQ(dbv353__03_get_route_ass_router(&route_id, with.data(), &client_), 0u);
  EXPECT_EQ(with.get32(0), 10u);
  EXPECT_EQ(with.get32(28), 1u);
  EXPECT_TRUE(with.same(32, read, 0, 644));
  Bytes key = ziel(5, 2), got(28);
  ASSERT_EQ(dbv353__02_get_route_by_ziel(key.data(), got.data(), &client_), 0u);
  EXPECT_EQ(got.get32(0), 11u);
  ASSERT_EQ(dbv353__01_get_route_by_id(&route_id, got.data(), &client_), 0u);

  // Download with the router's key; finds by gateway and by router and status.
  Bytes list = list_block(12 + 2 * 36);
  // The null key starts the download at the beginning, and the 5 asked for exceeds the two routes
  // there are. An item of 36 bytes is the route image, a found word at 28 and the router's board
  // key at 32-33.
  ASSERT_EQ(dbv353__01_dld_route_ass_re(nullptr, list.data(), 5, 0, &client_), 0u);
  ASSERT_EQ(list.get32(4), 2u);
  EXPECT_EQ(list.get32(12 + 28), 1u);
  EXPECT_EQ(list.b[12 + 32], 1u);
  EXPECT_EQ(list.b[12 + 33], 5u);
  Bytes gate = Bytes(8).u8(0, 1).u8(1, 5).raw(4, {10, 0, 0, 1});
  Bytes found = list_block(12 + 2 * 28);
  ASSERT_EQ(dbv353__01_fgt_route_by_gate(gate.data(), found.data(), 1, &client_), 0u);
  EXPECT_EQ(found.get32(4), 2u);
  EXPECT_EQ(found.get32(8), 12u);
  // The last argument before the client chooses between the matches: with 1 both routes through
  // this gateway came back, with 0 just one of the two.
  ASSERT_EQ(dbv353__01_fgt_route_by_gate(gate.data(), found.data(), 0, &client_), 0u);
  EXPECT_EQ(found.get32(4), 1u);
  uint8_t re_status[3] = {1, 5, 'D'};
  ASSERT_EQ(dbv353__02_fgt_routen_by_flag(re_status, found.data(), 1, &client_), 0u);
  EXPECT_EQ(found.get32(4), 1u);
  EXPECT_EQ(found.get32(12), 11u);
  Bytes backup = Bytes(8).u8(0, 1).u8(1, 5);
  // The address part of the key is left zero. Both routes were created with zero bytes at 20-23,
  // so both match.
  ASSERT_EQ(dbv353__03_fgt_by_bakup_gate(backup.data(), found.data(), 1, &client_), 0u);
  EXPECT_EQ(found.get32(4), 2u);

  // The router refuses its delete while it has routes.
  EXPECT_EQ(dbv352__01_del_router(&id, &client_), 5u);
  ASSERT_EQ(dbv353__01_del_route(&route_id, &client_), 0u);
  ASSERT_EQ(dbv353__02_del_route_by_ziel(key.data(), &client_), 0u);
  EXPECT_EQ(dbv353__02_get_route_by_ziel(key.data(), got.data(), &client_), 1u);
  ASSERT_EQ(dbv352__01_del_router(&id, &client_), 0u);
  uint8_t gone[2] = {1, 5};
  EXPECT_EQ(dbv352__01_get_router(gone, read.data(), &client_), 1u);
}

TEST_F(RouterViews, RouteUpdatesChangeTheOneListedField) {
  router(1, 5, "rt-a");
  ASSERT_EQ(dbv353__01_crt_route(route(10, 5, 1, 'U').data(), &client_), 0u);
  Bytes key = ziel(5, 1), image = route(10, 5, 1, 'D');
  // The view takes the route's key and a full 28-byte image. Here the image differs from the
  // stored route in its status alone, so the whole record can be compared afterwards.
  ASSERT_EQ(dbv353__02_set_route_status(key.data(), image.data(), &client_), 0u);
  Bytes got(28);
  ASSERT_EQ(dbv353__02_get_route_by_ziel(key.data(), got.data(), &client_), 0u);
  EXPECT_EQ(std::memcmp(got.data(), route(10, 5, 1, 'D').data(), 28), 0);
  // No such route: the function's 2 becomes the views' 1.
  Bytes other = ziel(5, 9);
  EXPECT_EQ(dbv353__02_set_route_status(other.data(), image.data(), &client_), 1u);
}

TEST_F(RouterViews, TerminationsUnderRouterAndIpInterface) {
  router(1, 5, "rt-a");
  interface(1, 5, "eth0");
  // The two terminations differ in number and in kind, and both hang on interface 101. The lists,
  // finds and ranges below count on exactly these two.
  ASSERT_EQ(termination(20, 5, 1, 101), 0u);
  ASSERT_EQ(termination(21, 5, 2, 101, 2), 0u);
  // An IP interface that does not exist: 3, and no termination remains.
  EXPECT_EQ(termination(22, 5, 3, 199), 3u);
  uint32_t missing = 22;
  Bytes read(24);
  EXPECT_EQ(dbv354__03_get_l12term_by_id(&missing, read.data(), &client_), 1u);

  uint8_t rei[3] = {1, 5, 1};
  // The key is the board key followed by the interface number, so {1, 5, 1} means termination 20.
  ASSERT_EQ(dbv354__01_get_l12_term(rei, read.data(), &client_), 0u);
  EXPECT_EQ(read.get32(0), 20u);
  uint8_t status = 'A';
  ASSERT_EQ(dbv354__01_set_l12t_status(rei, &status, &client_), 0u);
  uint8_t mgm[2] = {3, 4};
  ASSERT_EQ(dbv354__03_set_l12t_mgm_data(rei, mgm, &client_), 0u);
  uint32_t id = 20;
  uint8_t remote[4] = {172, 16, 9, 9};
  // This has to come before the read by remote address, which finds termination 20 only by the
  // value stored here. The same read then shows the status at 7 and the two management bytes at 9
  // and 11.
  ASSERT_EQ(dbv354__02_set_l12t_remote_addr(&id, remote, &client_), 0u);
  ASSERT_EQ(dbv354__05_get_by_remote_ip_addr(remote, read.data(), &client_), 0u);
  EXPECT_EQ(read.b[7], 'A');
  EXPECT_EQ(read.b[9], 3u);
  EXPECT_EQ(read.b[11], 4u);

  // The router's status and, in the same request, every termination's.
  uint8_t re[2] = {1, 5};
  uint8_t states[2] = {'X', 'Y'};
  // The first byte goes to the router and the second to its terminations. Termination 21 was never
  // given a status on its own, so the 'Y' read from it below can only come from this call.
  ASSERT_EQ(dbv352__08_set_router_stat_ass_l12(re, states, &client_), 0u);
  Bytes router_read(644);
  ASSERT_EQ(dbv352__01_get_router(re, router_read.data(), &client_), 0u);
  EXPECT_EQ(router_read.b[87], 'X');
  uint32_t other = 21;
  ASSERT_EQ(dbv354__03_get_l12term_by_id(&other, read.data(), &client_), 0u);
  EXPECT_EQ(read.b[7], 'Y');

  // The router's terminations behind its image (image at 4, counters from 648, items from 660).
  Bytes block = list_block(660 + 8, 0xEE);
  // There is room for one 8-byte item while the router has two terminations, hence 1 left out, 1
  // delivered and items from 660. An item holds the id at 0 and the interface number at 6.
  ASSERT_EQ(dbv352__02_get_router_ass_l12t(re, block.data(), &client_), 0u);
  EXPECT_TRUE(block.same(4, router_read, 0, 644));
  EXPECT_EQ(block.get32(648), 1u);
  EXPECT_EQ(block.get32(652), 1u);
  EXPECT_EQ(block.get32(656), 660u);
  EXPECT_EQ(block.get32(660), 20u);
  EXPECT_EQ(block.b[666], 1u);

  // Finds by router and subtype, ranges of the termination key, the download.
  uint8_t filter[3] = {1, 5, 2};
  Bytes found = list_block(12 + 2 * 24);
  ASSERT_EQ(dbv354__01_fgt_l12term_by_reut(filter, found.data(), 1, &client_), 0u);
  ASSERT_EQ(found.get32(4), 1u);
  EXPECT_EQ(found.get32(12), 21u);
  uint8_t lower[3] = {1, 5, 0}, upper[3] = {1, 5, 9}, above[3] = {1, 6, 0};
  ASSERT_EQ(dbv354__02_fgt_l12term_re(lower, upper, found.data(), 1, &client_), 0u);
  EXPECT_EQ(found.get32(4), 2u);
  ASSERT_EQ(dbv354__02_fgt_l12term_re(lower, upper, found.data(), 0, &client_), 0u);
  EXPECT_EQ(found.get32(4), 1u);
  // A range without a termination in it is no error: the call answers 0 with a count of 0, where a
  // read of a single missing record answers 1.
  ASSERT_EQ(dbv354__02_fgt_l12term_re(above, above, found.data(), 1, &client_), 0u);
  EXPECT_EQ(found.get32(4), 0u);
  Bytes all = list_block(12 + 2 * 24);
  ASSERT_EQ(dbv354__01_dld_l12term(nullptr, all.data(), 5, 0, &client_), 0u);
  EXPECT_EQ(all.get32(4), 2u);

  // The IP interface: its terminations and its QoS data.
  Bytes ip_if(4 + 40 + 52);
  ASSERT_EQ(dbv354__04_get_l12t_ass_ip_if(&id, ip_if.data(), &client_), 0u);
  EXPECT_EQ(ip_if.get32(0), 1u);
  EXPECT_EQ(ip_if.get32(4), 101u);
  uint8_t address[4] = {192, 168, 0, 1};
  Bytes terms = list_block(16 + 2 * 8);
  ASSERT_EQ(dbv355__05_get_ipi_ass_l12t(address, terms.data(), &client_), 0u);
  EXPECT_EQ(terms.get32(8), 2u);
  EXPECT_EQ(terms.get32(16), 20u);
  EXPECT_EQ(terms.b[22], 1u);
  // The interface image starts at 4 and the QoS image at 4 + 40 = 44. Its id 1 is therefore at 44,
  // and the 1000 + 1 that interface() stored at QoS offset 8 is at 52.
  ASSERT_EQ(dbv355__03_get_ipi_ass_qos_by_addr(address, ip_if.data(), &client_), 0u);
  EXPECT_EQ(ip_if.get32(0), 1u);
  EXPECT_EQ(ip_if.get32(44), 1u);
  EXPECT_EQ(ip_if.get32(52), 1001u);
  Bytes name = Bytes(19).u8(0, 1).u8(1, 5).text(2, "eth0");
  ASSERT_EQ(dbv355__02_get_ipi_ass_qos_by_name(name.data(), ip_if.data(), &client_), 0u);
  uint32_t if_id = 101;
  ASSERT_EQ(dbv355__01_get_ipi_ass_qos(&if_id, ip_if.data(), &client_), 0u);
  uint8_t state = 'S';
  ASSERT_EQ(dbv355__01_set_ip_interf_div1(&if_id, &state, &client_), 0u);
  Bytes remote_values = Bytes(5).raw(0, {10, 9, 9, 9}).u8(4, 1);
  // The block is an address and one more byte, which appears at image offset 7. The read by remote
  // address takes the same block, as the address stands at its start.
  ASSERT_EQ(dbv355__02_set_ip_interf_div2(&if_id, remote_values.data(), &client_), 0u);
  Bytes if_read(40);
  ASSERT_EQ(dbv355__07_get_by_remote_ip_addr(remote_values.data(), if_read.data(), &client_), 0u);
  EXPECT_EQ(if_read.b[37], 'S');
  EXPECT_EQ(if_read.b[7], 1u);
  ASSERT_EQ(dbv355__04_get_ip_interface(&if_id, if_read.data(), &client_), 0u);
  ASSERT_EQ(dbv355__06_get_ipi_by_ip_addr(address, if_read.data(), &client_), 0u);
  uint32_t qos_id = 1;
  Bytes per_if = list_block(16 + 3);
  // The items are just 3 bytes, the board key and the interface number, here {1, 5, 1} for
  // interface 101.
  ASSERT_EQ(dbv358__02_get_qos_ph_ass_rei(&qos_id, per_if.data(), &client_), 0u);
  EXPECT_EQ(per_if.get32(8), 1u);
  EXPECT_EQ(per_if.b[16], 1u);
  EXPECT_EQ(per_if.b[17], 5u);
  EXPECT_EQ(per_if.b[18], 1u);

  // HDLC channels hang on the termination and go with it; the interface refuses first.
  for (uint8_t dev = 1; dev <= 2; ++dev) {
    Bytes channel = Bytes(4 + 16).u32(0, 20);
    channel.u32(4, 40 + dev).u8(8, 1).u8(9, 5).u8(10, dev).u8(11, 0).u8(12, 64);
    ASSERT_EQ(dbv362__01_crt_router_hdlc(channel.data(), &client_), 0u);
  }
  // The termination still belongs to interface 101, hence 5. After the disconnect a second one
  // answers 2, for a connection that no longer exists, and the delete then succeeds and takes the
  // channels along.
  EXPECT_EQ(dbv354__01_del_l12_term(&id, &client_), 5u);
  ASSERT_EQ(dbv354__02_disc_l12t_from_ipi(&id, &client_), 0u);
  EXPECT_EQ(dbv354__02_disc_l12t_from_ipi(&id, &client_), 2u);
  ASSERT_EQ(dbv354__01_del_l12_term(&id, &client_), 0u);
  uint8_t channel_key[4] = {1, 5, 1, 0};
  Bytes channel(16);
  EXPECT_EQ(dbv362__01_get_router_hdlc(channel_key, channel.data(), &client_), 1u);
  // Termination 21 was created under this interface and never disconnected, yet the delete answers
  // 0. Unlike the routing, router and access deletes, this one is not held back by what hangs on
  // the record.
  EXPECT_EQ(dbv355__01_del_ip_interf(&if_id, &client_), 0u);
  EXPECT_EQ(dbv355__04_get_ip_interface(&if_id, if_read.data(), &client_), 1u);
}

TEST_F(RouterViews, TerminationBlockWithItsOwnersAndATooSmallCapacity) {
  router(1, 5, "rt-a");
  interface(1, 5, "eth0");
  ASSERT_EQ(termination(20, 5, 1, 101), 0u);
  for (uint8_t dev = 1; dev <= 3; ++dev) {
    Bytes channel = Bytes(4 + 16).u32(0, 20);
    channel.u32(4, 40 + dev).u8(8, 1).u8(9, 5).u8(10, dev).u32(16, 0x0A000000u + dev);
    ASSERT_EQ(dbv362__01_crt_router_hdlc(channel.data(), &client_), 0u);
  }
  Bytes access = Bytes(56).u32(0, 7).text(4, "9001");
  ASSERT_EQ(dbv356__01_crt_wahlzugang(access.data(), &client_), 0u);
  uint32_t term_id = 20, access_id = 7;
  ASSERT_EQ(dbv354__01_conn_l12t_to_wahlz(&term_id, &access_id, &client_), 0u);

  // Room for two of the three channels.
  uint8_t rei[3] = {1, 5, 1};
  // The head takes 108 bytes and a channel 16, so the last 8 of these 148 bytes cannot hold the
  // third channel. The 0xEE fill shows which bytes the view left alone.
  Bytes block = list_block(108 + 2 * 16 + 8, 0xEE);
  ASSERT_EQ(dbv354__02_get_l12t_ass_div1(rei, block.data(), &client_), 0u);
  EXPECT_EQ(block.get32(4), 20u);
  EXPECT_EQ(block.get32(28), 1u);
  EXPECT_EQ(block.get32(32), 101u);
  EXPECT_EQ(block.b[39], 1u);
  EXPECT_EQ(block.str(40, 4), "eth0");
  // The interface part and the access part each come with a found word before them (28 and 64) and
  // their own offset behind them (60 holds 32, 80 holds 68).
  EXPECT_EQ(block.get32(60), 32u);
  EXPECT_EQ(block.get32(64), 1u);
  EXPECT_EQ(block.get32(68), 7u);
  EXPECT_EQ(block.str(72, 4), "9001");
  EXPECT_EQ(block.get32(80), 68u);
  // Two counter triples close the head: left out, delivered, offset. The channels give 1, 2 and
  // 108. The second list is empty, and its offset still points behind the channels, to 108 + 2 *
  // 16 = 140.
  EXPECT_EQ(block.get32(84), 1u);
  EXPECT_EQ(block.get32(88), 2u);
  EXPECT_EQ(block.get32(92), 108u);
  EXPECT_EQ(block.get32(96), 0u);
  EXPECT_EQ(block.get32(100), 0u);
  EXPECT_EQ(block.get32(104), 140u);
  EXPECT_EQ(block.get32(108), 41u);
  EXPECT_EQ(block.get32(124), 42u);
  EXPECT_EQ(block.b[140], 0xEE);

  // Below the head: refused, nothing written.
  Bytes tiny = list_block(100, 0xEE);
  EXPECT_EQ(dbv354__02_get_l12t_ass_div1(rei, tiny.data(), &client_), 13u);
  EXPECT_EQ(tiny.b[4], 0xEE);

  // Without IP interface and dial-in access: owners' places untouched, found words 0.
  ASSERT_EQ(termination(21, 5, 2, 101), 0u);
  uint32_t lonely = 21;
  // A termination cannot be created without an existing interface, so one without it is made by
  // creating it under 101 and disconnecting it.
  ASSERT_EQ(dbv354__02_disc_l12t_from_ipi(&lonely, &client_), 0u);
  uint8_t rei2[3] = {1, 5, 2};
  Bytes bare = list_block(108, 0xEE);
  ASSERT_EQ(dbv354__02_get_l12t_ass_div1(rei2, bare.data(), &client_), 0u);
  EXPECT_EQ(bare.get32(28), 0u);
  EXPECT_EQ(bare.get32(64), 0u);
  // The offset words at 60 and 80 stay as the caller left them too, so they mean something only
  // after the found words at 28 and 64 have been checked.
  for (size_t at : {32u, 60u, 68u, 80u}) EXPECT_EQ(bare.get32(at), 0xEEEEEEEEu) << at;
  EXPECT_EQ(bare.get32(88), 0u);
  EXPECT_EQ(bare.get32(104), 108u);

  // Channels by download, with the termination's subtype.
  Bytes channels = list_block(12 + 3 * 24);
  // An item is the 16-byte channel, a found word for its termination at 16 and that termination's
  // subtype at 20, which makes 24 bytes.
  ASSERT_EQ(dbv362__01_dld_router_hdlc_channel(nullptr, channels.data(), 5, 0, &client_), 0u);
  ASSERT_EQ(channels.get32(4), 3u);
  EXPECT_EQ(channels.get32(12 + 16), 1u);
  EXPECT_EQ(channels.b[12 + 20], 1u);
  uint8_t channel_key[4] = {1, 5, 2, 0};
  Bytes channel(16);
  ASSERT_EQ(dbv362__01_get_router_hdlc(channel_key, channel.data(), &client_), 0u);
  EXPECT_EQ(channel.get32(0), 42u);
}

// Adds nothing to the base; it gives the dial-in tests a suite name of their own and lets them use
// router(), interface() and termination().
class DialInViews : public RouterViews {};

TEST_F(DialInViews, AccessesWithTheirUsersQosDataAndTerminations) {
  router(1, 5, "rt-a");
  Bytes access = Bytes(56).u32(0, 7).text(4, "9001").u8(9, 3);
  ASSERT_EQ(dbv356__01_crt_wahlzugang(access.data(), &client_), 0u);
  uint32_t id = 7;
  Bytes multilink = Bytes(12).u32(0, 99).u16(4, 5).u16(6, 6).raw(8, {1, 2, 3, 4});
  // The 12 bytes land at image offsets 12-23: the 99 is read back at 12 and the last address byte,
  // 4, at 23.
  ASSERT_EQ(dbv356__02_set_wahlz_div1(&id, multilink.data(), &client_), 0u);
  Bytes read(56);
  ASSERT_EQ(dbv356__03_get_wahlzugang_by_id(&id, read.data(), &client_), 0u);
  EXPECT_EQ(read.get32(12), 99u);
  EXPECT_EQ(read.b[23], 4u);
  read.u8(24, 'C');
  // The image written is the one just read with one byte changed, so the values set before are
  // carried along. The read by number then has to match it in all 56 bytes.
  ASSERT_EQ(dbv356__01_set_wahlzugang(&id, read.data(), &client_), 0u);
  Bytes number = Bytes(5).text(0, "9001");
  Bytes got(56);
  ASSERT_EQ(dbv356__01_get_wahlzugang(number.data(), got.data(), &client_), 0u);
  EXPECT_EQ(got.b, read.b);
  Bytes accesses = list_block(12 + 56);
  ASSERT_EQ(dbv356__01_dld_wahlzugang(nullptr, accesses.data(), 5, 0, &client_), 0u);
  EXPECT_EQ(accesses.get32(4), 1u);

  // Router of the access: flag, then its id, key and name.
  Bytes owner(23, 0xEE);
  // An access without a router is no failure: the call answers 0, sets the flag to 0 and leaves
  // the bytes behind it unwritten.
  ASSERT_EQ(dbv356__04_get_wahlz_ass_router(&id, owner.data(), &client_), 0u);
  EXPECT_EQ(owner.get32(0), 0u);
  EXPECT_EQ(owner.b[4], 0xEE);
  uint8_t re[2] = {1, 5};
  ASSERT_EQ(dbv356__01_conn_wahlz_to_router(&id, re, &client_), 0u);
  ASSERT_EQ(dbv356__04_get_wahlz_ass_router(&id, owner.data(), &client_), 0u);
  EXPECT_EQ(owner.get32(0), 1u);
  EXPECT_EQ(owner.get32(4), 1u);
  EXPECT_EQ(owner.b[9], 5u);
  EXPECT_EQ(owner.str(10, 4), "rt-a");
  uint32_t router_id = 1;
  Bytes by_router = list_block(16 + 56);
  ASSERT_EQ(dbv352__06_get_router_ass_wahlz(&router_id, by_router.data(), &client_), 0u);
  EXPECT_EQ(by_router.get32(8), 1u);

  // Users of the access.
  for (uint32_t u = 1; u <= 2; ++u) {
    Bytes block = Bytes(4 + 96).u32(0, 7);
    block.u32(4, 30 + u).text(8, "dial" + std::to_string(u)).text(21, "0301");
    ASSERT_EQ(dbv357__01_crt_wahlz_user(block.data(), &client_), 0u);
  }
  Bytes outsider = Bytes(96).u32(0, 33).text(4, "solo");
  Bytes outsider_block(4 + 96);
  outsider_block.u32(0, 99);
  std::copy(outsider.b.begin(), outsider.b.end(), outsider_block.b.begin() + 4);
  // Access 99 does not exist, so the user is refused with 3. The two downloads below, which would
  // list user 33 too, count on it not being stored.
  EXPECT_EQ(dbv357__01_crt_wahlz_user(outsider_block.data(), &client_), 3u);
  Bytes users = list_block(16 + 2 * 96);
  ASSERT_EQ(dbv356__01_get_wahlz_ass_wuser(number.data(), users.data(), &client_), 0u);
  EXPECT_EQ(users.get32(8), 2u);
  uint32_t user = 31;
  Bytes with(4 + 96 + 56);
  ASSERT_EQ(dbv357__01_get_wahlz_user_ass_wahlz(&user, with.data(), &client_), 0u);
  EXPECT_EQ(with.get32(0), 1u);
  EXPECT_EQ(with.get32(100), 7u);
  Bytes user_name = Bytes(13).text(0, "dial2");
  ASSERT_EQ(dbv357__02_get_wuser_ass_wahlz_by_name(user_name.data(), with.data(), &client_), 0u);
  EXPECT_EQ(with.get32(4), 32u);
  Bytes user_image(96);
  // The user image lies at 4-99, between the leading word and the access image. It is copied out
  // so that one value can change and the whole image be written back.
  std::copy(with.b.begin() + 4, with.b.begin() + 100, user_image.b.begin());
  user_image.u16(44, 300);
  uint32_t user2 = 32;
  ASSERT_EQ(dbv357__01_set_wahlz_user(&user2, user_image.data(), &client_), 0u);
  Bytes dld = list_block(12 + 2 * 112, 0xEE);
  // An item is the 96-byte user, a found word at 96, the access id at 100 and its number at 104,
  // together 112 bytes. The second item thus starts at 12 + 112 = 124, which is where the changed
  // 300 is looked for.
  ASSERT_EQ(dbv357__01_dld_wuser_ass_wahlz(nullptr, dld.data(), 5, 0, &client_), 0u);
  ASSERT_EQ(dld.get32(4), 2u);
  EXPECT_EQ(dld.get32(12 + 96), 1u);
  EXPECT_EQ(dld.get32(12 + 100), 7u);
  EXPECT_EQ(dld.str(12 + 104, 4), "9001");
  EXPECT_EQ(dld.get16(124 + 44), 300u);

  // The access refuses its delete while it has users; so does the checked user delete.
  EXPECT_EQ(dbv356__01_del_wahlzugang(&id, &client_), 5u);
  EXPECT_EQ(dbv357__02_del_wahlz_user(&user, &client_), 5u);
  // This delete does not check: user 31 is still connected to the access, which made the call
  // before it answer 5, and it is removed all the same.
  ASSERT_EQ(dbv357__01_del_wahlz_user(&user, &client_), 0u);
  ASSERT_EQ(dbv357__01_disc_wahlz_user(&user2, &client_), 0u);
  ASSERT_EQ(dbv357__01_dld_wuser_ass_wahlz(nullptr, dld.data(), 5, 0, &client_), 0u);
  ASSERT_EQ(dld.get32(4), 1u);
  EXPECT_EQ(dld.get32(12 + 96), 0u);
  // The block is reused and still holds access 7 from the first download at this place, so the
  // zeros show that the view clears it when a user has no access.
  EXPECT_EQ(dld.str(12 + 100, 9), std::string(9, '\0'));
  // Not connected any more: the disconnect answers 2 and the delete goes ahead.
  ASSERT_EQ(dbv357__03_del_wahlz_user(&user2, &client_), 0u);
  EXPECT_EQ(dbv357__01_get_wahlz_user_ass_wahlz(&user2, with.data(), &client_), 1u);
  // The access is still connected to router 1. Only its users held the delete back; the router
  // connection does not.
  ASSERT_EQ(dbv356__01_del_wahlzugang(&id, &client_), 0u);
  EXPECT_EQ(dbv356__03_get_wahlzugang_by_id(&id, read.data(), &client_), 1u);
}

TEST_F(DialInViews, AccessBlockWithQosDataAndTerminationsAtATooSmallCapacity) {
  router(1, 5, "rt-a");
  interface(1, 5, "eth0");
  Bytes access = Bytes(56).u32(0, 7).text(4, "9001");
  ASSERT_EQ(dbv356__01_crt_wahlzugang(access.data(), &client_), 0u);
  uint32_t id = 7;
  // The ids start at 2 because interface() has already created QoS data 1 for its own use.
  for (uint32_t q = 2; q <= 3; ++q) {
    Bytes qos = Bytes(52).u32(0, q).u32(8, 100 * q);
    ASSERT_EQ(dbv358__01_crt_qos_ph_data(qos.data(), &client_), 0u);
    ASSERT_EQ(dbv358__01_conn_qos_to_wahlz(&q, &id, &client_), 0u);
  }
  for (uint8_t n = 1; n <= 2; ++n) {
    ASSERT_EQ(termination(20 + n, 5, n, 101), 0u);
    uint32_t term = 20u + n;
    ASSERT_EQ(dbv354__01_conn_l12t_to_wahlz(&term, &id, &client_), 0u);
  }
  Bytes number = Bytes(5).text(0, "9001");

  // Capacity 84: the head only; both lists counted as not fitting.
  Bytes head = list_block(84, 0xEE);
  // The access image fills 4-59. Then come two triples of left out, delivered and offset, for the
  // QoS data at 60 and the terminations at 72. With nothing delivered both offsets are 84, the end
  // of the head.
  ASSERT_EQ(dbv356__02_get_wahlz_ass_div1(number.data(), head.data(), &client_), 0u);
  EXPECT_EQ(head.get32(4), 7u);
  EXPECT_EQ(head.get32(60), 2u);
  EXPECT_EQ(head.get32(64), 0u);
  EXPECT_EQ(head.get32(68), 84u);
  EXPECT_EQ(head.get32(72), 2u);
  EXPECT_EQ(head.get32(76), 0u);
  EXPECT_EQ(head.get32(80), 84u);

  // Both QoS records and one termination.
  Bytes block = list_block(84 + 2 * 52 + 8 + 7, 0xEE);
  // The two QoS records end at 84 + 2 * 52 = 188, where the one termination starts. The 7 bytes
  // behind it are one short of a second. Byte 195, the last of the item, is not written by the
  // view and keeps its 0xEE.
  ASSERT_EQ(dbv356__02_get_wahlz_ass_div1(number.data(), block.data(), &client_), 0u);
  EXPECT_EQ(block.get32(64), 2u);
  EXPECT_EQ(block.get32(84), 2u);
  EXPECT_EQ(block.get32(84 + 52), 3u);
  EXPECT_EQ(block.get32(72), 1u);
  EXPECT_EQ(block.get32(76), 1u);
  EXPECT_EQ(block.get32(80), 188u);
  EXPECT_EQ(block.get32(188), 21u);
  EXPECT_EQ(block.b[194], 1u);
  EXPECT_EQ(block.b[195], 0xEE);
  Bytes tiny = list_block(83, 0xEE);
  EXPECT_EQ(dbv356__02_get_wahlz_ass_div1(number.data(), tiny.data(), &client_), 13u);

  // QoS data: whole and by its packet sizes.
  uint32_t qos_id = 2;
  Bytes sizes = Bytes(6).u16(0, 1500).u16(2, 576).u16(4, 128);
  ASSERT_EQ(dbv358__02_set_act_pack_size(&qos_id, sizes.data(), &client_), 0u);
  uint32_t bandwidth = 2048;
  ASSERT_EQ(dbv358__03_set_ethernet_eff_bandbreite(&qos_id, &bandwidth, &client_), 0u);
  // Reading the access block again shows the updates inside QoS data 2, the first item at 84: the
  // bandwidth replaces the 200 at offset 8, and the packet sizes start at offset 44.
  ASSERT_EQ(dbv356__02_get_wahlz_ass_div1(number.data(), block.data(), &client_), 0u);
  EXPECT_EQ(block.get32(84 + 8), 2048u);
  EXPECT_EQ(block.get16(84 + 44), 1500u);
  EXPECT_EQ(block.get16(84 + 48), 128u);
  Bytes qos = Bytes(52).u32(0, 2).u8(4, 50);
  ASSERT_EQ(dbv358__01_set_qos_ph_data(&qos_id, qos.data(), &client_), 0u);
  // The QoS data is still connected to the access and its delete is not refused; the access block
  // then lists only the remaining one.
  ASSERT_EQ(dbv358__01_del_qos_ph_data(&qos_id, &client_), 0u);
  ASSERT_EQ(dbv356__02_get_wahlz_ass_div1(number.data(), block.data(), &client_), 0u);
  EXPECT_EQ(block.get32(64), 1u);

  // The access refuses its delete while terminations hang on it.
  EXPECT_EQ(dbv356__01_del_wahlzugang(&id, &client_), 5u);
}

TEST_F(DialInViews, FactorySettingsWithTheirQualitySets) {
  Bytes factory = Bytes(152).u16(0, 1).u16(2, 160);
  ASSERT_EQ(dbv371__01_crt_ipr_fact_set(factory.data(), &client_), 0u);
  uint16_t key = 1;
  factory.u8(140, 0x5A);
  ASSERT_EQ(dbv371__01_set_ipr_fact_set(&key, factory.data(), &client_), 0u);
  // The sets are created out of order so that the ascending list below cannot be a mere result of
  // the order of creation.
  for (uint8_t level : {3, 1, 2}) {
    Bytes block = Bytes(4 + 148).u16(0, 1);
    block.u8(4, level).u32(8, 10u * level);
    ASSERT_EQ(dbv372__01_crt_ipr_qual_set(block.data(), &client_), 0u);
  }
  // There are factory settings with key 1 only, so owner key 2 gives 3 and level 9 must not appear
  // in the counts.
  Bytes stray = Bytes(4 + 148).u16(0, 2).u8(4, 9);
  EXPECT_EQ(dbv372__01_crt_ipr_qual_set(stray.data(), &client_), 3u);
  uint8_t level = 2;
  Bytes set = Bytes(148).u8(0, 2).u32(4, 99);
  ASSERT_EQ(dbv372__01_set_ipr_qual_set(&level, set.data(), &client_), 0u);

  // Ascending by quality level; room for two of three.
  Bytes block = list_block(168 + 2 * 148, 0xEE);
  // Of the three levels, 1 and 2 fit and 3 is counted as left out at 156. The second item starts
  // at 168 + 148, and its value at 4 is the 99 of the update, not the 20 it was created with.
  ASSERT_EQ(dbv371__01_get_ipr_fact_set(&key, block.data(), &client_), 0u);
  EXPECT_TRUE(block.same(4, factory, 0, 152));
  EXPECT_EQ(block.get32(156), 1u);
  EXPECT_EQ(block.get32(160), 2u);
  EXPECT_EQ(block.get32(164), 168u);
  EXPECT_EQ(block.b[168], 1u);
  EXPECT_EQ(block.b[168 + 148], 2u);
  EXPECT_EQ(block.get32(168 + 148 + 4), 99u);
}

// The route updates' input block for the engine's route function and the mapping of its code.
TEST(RouteFunctionViews, SendTheRouteBlockAndMapTheFunctionsCode) {
  test::FakeEngine engine;
  uint32_t code = 0;
  // The answer is the request's first 12 bytes with the function's code behind them and the length
  // at 4 corrected to 16. The code is captured by reference, so changing it between calls changes
  // the next answer.
  engine.reply = [&](const test::Bytes& p) {
    test::Bytes out(p.begin(), p.begin() + 12);
    uint8_t word[4];
    platform::put_u32(word, 0, code);
    out.insert(out.end(), word, word + 4);
    platform::put_u16(out.data(), 4, static_cast<uint16_t>(out.size()));
    return out;
  };
  dbv_client_t client{};
  ASSERT_EQ(dbv__get_client_info(3, 1, &client), 0u);
  Bytes key = Bytes(8).u8(0, 1).u8(1, 5).raw(4, {10, 1, 0, 0});
  // A uniform fill makes the copied image visible by its first and last byte, 28 and 55 of the
  // block.
  Bytes image(28, 0x33);
  ASSERT_EQ(dbv353__02_set_route_status(key.data(), image.data(), &client), 0u);
  const test::Bytes& in = engine.payload;
  ASSERT_GE(in.size(), 12u + 60u);
  EXPECT_EQ(platform::get_u16(in.data(), 4), 12u + 60u);
  EXPECT_EQ(platform::get_u32(in.data(), 0), 34u);
  const uint8_t* b = in.data() + 12;
  EXPECT_EQ(platform::get_u32(b, 0), 2u);
  EXPECT_EQ(platform::get_u32(b, 4), 160008u);
  // These three words are offsets into the block itself: the key at 20, 8 bytes long, the route
  // image at 28, 28 bytes long, and the closing number at 56, which brings the block to 60 bytes.
  EXPECT_EQ(platform::get_u16(b, 8), 20u);
  EXPECT_EQ(platform::get_u16(b, 10), 28u);
  EXPECT_EQ(platform::get_u16(b, 12), 56u);
  EXPECT_EQ(platform::get_u16(b, 14), 1u);
  EXPECT_EQ(platform::get_u16(b, 16), 100u);
  EXPECT_EQ(b[18], 0u);
  EXPECT_EQ(b[19], 1u);
  EXPECT_EQ(std::memcmp(b + 20, key.data(), 8), 0);
  EXPECT_EQ(b[28], 0x33u);
  EXPECT_EQ(b[55], 0x33u);
  EXPECT_EQ(platform::get_u32(b, 56), 160007u);
  EXPECT_EQ(engine.sent_client.view_operation, 54u);

  uint32_t gateway = 0x0A000009;
  // The function's 2 reaches the caller as 1, the views' code for a record not found; the 7 tried
  // last comes back as 13.
  code = 2;
  EXPECT_EQ(dbv353__03_set_backup_gateway(key.data(), &gateway, &client), 1u);
  // The pointer is taken anew because the second request has replaced the payload, and the old one
  // may point into released memory.
  b = engine.payload.data() + 12;
  EXPECT_EQ(b[19], 0u);
  // This view builds the route image itself: the gateway goes to image offset 20 and the id at 0
  // is zero. The closing number and byte 19 also differ from those of the status update.
  EXPECT_EQ(platform::get_u32(b, 28 + 20), gateway);
  EXPECT_EQ(platform::get_u32(b, 28), 0u);
  EXPECT_EQ(platform::get_u32(b, 56), 160006u);
  code = 7;
  EXPECT_EQ(dbv353__03_set_backup_gateway(key.data(), &gateway, &client), 13u);
  dbv__free_client(&client);
}

}  // namespace
