// Converters whose texts depend on the current system: its service interface version, its
// release and whether it is offline.
#include <cstring>
#include <string>

#include "core_fixture.h"
#include "frvtools/converters.h"
#include "ui/resources.h"

namespace frvtools_test {
namespace {

// Holds what the tests share: English texts, because the expected strings are the English ones,
// and trace settings that let a test search trace_text(). No system is made current here. A test
// that needs one calls offline() or a maker of the base class, and two tests depend on there being
// none.
class SystemTexts : public CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    ::setenv("FRV_TRACE", "frvtools:1", 1);
    // Must follow the setenv above, so that the reload reads the new value.
    platform::trace_reload_settings();
    platform::ui::set_language(platform::ui::Lang::En);
  }
  void TearDown() override {
    // Withdraws the language set in SetUp so that tests of other fixtures don't inherit English.
    platform::ui::set_language(std::nullopt);
    CoreTest::TearDown();
  }
  // An offline system of release major.minor made current.
  ComPtr<FakeSystem> offline(uint32_t major, uint32_t minor) {
    // The id is the same for every release, so successive systems differ in their release and not
    // in their identity.
    return make_current(make_system_info(test_id(1), u"Offline", true, major, minor));
  }
  char buf[256] = {};
};

// Walks four releases and checks both directions of the lookup. At 1.0 value 74 reads "Least Cost
// Routing" and that text reverses to 74; from 2.0 on, 74 reads "Alternate Routing Selection" and
// "Least Cost Routing" reverses to 90.
TEST_F(SystemTexts, FeaturesAndTimersFollowTheInterfaceVersion) {
  const std::string timer21_old =
      "Call forwarding after a specified time to DDI (feature 1.2 call dropping to operator) / continued search "
      "in hunt group (external)";
  struct Case {
    uint32_t major, minor;  // release -> interface version
    const char* nr74;
    const char* text74;
    int lcr_reverse;  // "Least Cost Routing" (feature 90)
    const char* text18;
    // Not a single switch: the long text holds for versions 3 and 4, and version 5 returns to the
    // text of version 1.
    std::string timer21;
  } cases[] = {
      {1, 0, "2.18", "Least Cost Routing", 74, "internal Music on hold",
       "Call forwarding after a specified time, dropping to operator, variant 1"},  // version 1
      {2, 0, "2.16", "Alternate Routing Selection", 90, "internal Music on hold", timer21_old},  // 3
      {2, 1, "2.16", "Alternate Routing Selection", 90, "internal Music on hold", timer21_old},  // 4
      {3, 0, "2.16", "Alternate Routing Selection", 90, "Music on hold at internal connections also",
       "Call forwarding after a specified time, dropping to operator, variant 1"},  // 5
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.major) + "." + std::to_string(c.minor));
    auto system = offline(c.major, c.minor);
    EXPECT_STREQ(FrvGetNrStringFromLm(buf, sizeof buf, static_cast<vs_lm_t>(74)), c.nr74);
    EXPECT_STREQ(FrvGetStringFromAnlagenLM(buf, sizeof buf, static_cast<vs_lm_t>(74)), c.text74);
    EXPECT_EQ(FrvGetAnlagenLMFromString("Least Cost Routing"), c.lcr_reverse);
    EXPECT_STREQ(FrvGetStringFromAnlagenLM(buf, sizeof buf, static_cast<vs_lm_t>(18)), c.text18);
    EXPECT_STREQ(FrvGetStringFromAnlagenZeit(buf, sizeof buf, static_cast<vs_zeiten_t>(21)), c.timer21.c_str());
    // The replacement texts reverse to their own values on every version.
    EXPECT_EQ(FrvGetAnlagenLMFromString("Music on hold at internal connections also"), 18);
    EXPECT_EQ(FrvGetAnlagenZeitFromString(timer21_old.c_str()), 21);
    // A control value whose number is the same in the four releases.
    EXPECT_STREQ(FrvGetNrStringFromLm(buf, sizeof buf, static_cast<vs_lm_t>(1)), "1.01");
  }
}

TEST_F(SystemTexts, AFailingVersionQueryIsTracedAndThePlainTextShown) {
  // No current system: the version query throws.
  EXPECT_STREQ(FrvGetNrStringFromLm(buf, sizeof buf, static_cast<vs_lm_t>(74)), "2.16");
  // Without a version the lookup acts as it does from release 2.0 on, not as at 1.0, where the
  // answer would be 74.
  EXPECT_EQ(FrvGetAnlagenLMFromString("Least Cost Routing"), 90);
  EXPECT_NE(trace_text().find("frvtools 1 "), std::string::npos) << trace_text();
}

TEST_F(SystemTexts, KeyLabelsFollowLayoutAndEquipment) {
  constexpr unsigned kThreeModules = 0x800;
  struct Case {
    const char* system;
    unsigned short key;
    unsigned flags;
    const char* qz34;
    const char* qz36end;
  } cases[] = {
      // offline and releases above 4047: the new layouts
      {"offline", 21, kThreeModules, "1.0.11", "1.0.11"},
      {"5.0.47", 21, kThreeModules, "1.0.11", "1.0.11"},
      {"4.0.47", 21, kThreeModules, "2.0.1", "2.0.1"},
      {"offline", 47, kThreeModules, "2.0.1", "2.0.1"},
      {"4.0.47", 47, kThreeModules, "", ""},
      // no key module: no physical key there
      {"offline", 21, 0, "", ""},
      // position 4 has no QZ34 label in either layout
      {"offline", 4, 0, "", "0.0.4"},
      {"4.0.47", 4, 0, "", "0.0.4"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.system) + " key " + std::to_string(c.key));
    // Only the first character of the release text is used: "5.0.47" gives make_online(5, 0). The
    // remaining digits are for the reader, and a major release of two digits would not work here.
    auto system = std::string(c.system) == "offline" ? offline(6, 2) : make_online(c.system[0] - '0', 0);
    EXPECT_STREQ(FrvGetStringFromQZ34ta(buf, sizeof buf, c.key, c.flags), c.qz34);
    EXPECT_STREQ(FrvGetStringFromQZ36endta(buf, sizeof buf, c.key, c.flags), c.qz36end);
  }
  auto system = offline(6, 2);
  // The reverse lookup follows the layout as well: "2.0.1" is key 47 in the new layout and key 21
  // in the old one, matching the forward rows above.
  EXPECT_EQ(FrvGetQZ34taFromString("2.0.1"), 47);
  EXPECT_EQ(FrvGetQZ36endtaFromString("2.0.1"), 47);
  system = make_online(4, 0);
  EXPECT_EQ(FrvGetQZ34taFromString("2.0.1"), 21);
  EXPECT_STREQ(FrvGetStringFromYW56ta(buf, sizeof buf, 11, 0), "");
  EXPECT_STREQ(FrvGetStringFromYW56ta(buf, sizeof buf, 11, 0x200), "1.0.1");
}

TEST_F(SystemTexts, KeyLabelErrorsReachTheCaller) {
  // buf starts out zeroed, so it is filled first; the empty text after the exception then proves
  // that the call itself cleared the buffer.
  std::memset(buf, 'x', sizeof buf);
  EXPECT_THROW(FrvGetStringFromQZ34ta(buf, sizeof buf, 1, 0), ComError);
  EXPECT_STREQ(buf, "");
  EXPECT_THROW(FrvGetQZ36endtaFromString("0.0.1"), ComError);
}

}  // namespace
}  // namespace frvtools_test
