// The terminal record through the older layouts: what the user did not edit comes back to the
// server as it was read, a DECT handset's identity and access code and the terminal's eid among it.
#include <gtest/gtest.h>

#include <cstring>

#include "fake_pbx.h"
#include "frvsubscriber/module.h"
#include "frvsubscriber/policies.h"

namespace subscriber_test {
namespace {

using namespace frvsubscriber;

class Conversions : public SubscriberTest {};

TEST_F(Conversions, HandsetIdentityAccessCodeAndEidSurviveAnEdit) {
  for (unsigned version : {1u, 3u, 10u}) {
    SCOPED_TRACE("interface version " + std::to_string(version));
    pbx.add_terminal(7, "31", "Handset");
    vs_eginfo2_t& stored = pbx.terminals[7];
    std::memcpy(stored.eginfodect2.ipui.ipui, "\x10\x22\x33\x44\x55\x66\x77\x88\x99\xAA\xBB\xCC\xDD\xEE\xF0\x01", 16);
    std::memcpy(stored.eginfodect2.ac.ac, "\x01\x02\x03\x04\x05\x06\x07\x08", 8);
    stored.eginfodect2.ppnr = 4;
    stored.eid = 0x00C0FFEE;
    use_version(version);

    EgInfoBinding terminal;
    ASSERT_TRUE(terminal.Init(id(7), true));
    vs_eginfo_t t = *terminal.Get(true);
    EXPECT_EQ(std::memcmp(t.eginfodect.ipui.ipui, stored.eginfodect2.ipui.ipui, 16), 0);
    EXPECT_EQ(std::memcmp(t.eginfodect.ac.ac, stored.eginfodect2.ac.ac, 8), 0);
    EXPECT_EQ(t.eid, 0x00C0FFEEu);
    put(t.username.tlnname, "Porter");
    terminal.Set(t);
    ASSERT_TRUE(terminal.Apply());

    const vs_eginfo2_t& written = pbx.terminals[7];
    EXPECT_EQ(get(written.username.tlnname), "Porter");
    EXPECT_EQ(std::memcmp(written.eginfodect2.ipui.ipui, "\x10\x22\x33\x44\x55\x66\x77\x88\x99\xAA\xBB\xCC\xDD\xEE\xF0\x01", 16), 0);
    EXPECT_EQ(std::memcmp(written.eginfodect2.ac.ac, "\x01\x02\x03\x04\x05\x06\x07\x08", 8), 0);
    EXPECT_EQ(written.eginfodect2.ppnr, 4u);
    EXPECT_EQ(written.eid, 0x00C0FFEEu);
  }
}

}  // namespace
}  // namespace subscriber_test
