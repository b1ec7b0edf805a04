/*
 * Checks the translation between a key position and the module, level and key number printed on
 * the label, in both directions. Some terminal types have more than one layout, and the choice
 * between them can depend on the current system, so the fixture makes a fake one current for each
 * test. The flags passed in tell which modules are fitted or select a layout.
 */
#include <gtest/gtest.h>

#include "frvtools/key_positions.h"
#include "frvtools/system.h"
#include "frvtools/test_support.h"
#include "frvtools/testing/fake_systems.h"
#include "ui/resources.h"

using namespace frvtools::testing;
namespace com = platform::com;

namespace {

// An offline system (the new key layouts) is current.
class KeyLabelTest : public ::testing::Test {
 protected:
  KeyLabelTest() {
    platform::ui::set_language(platform::ui::Lang::En);
    system_ = make_fake<FakeSystem>(make_system_info(GUID{7, 1, 2, {3}}, u"S", true, 4, 0));
    FrvSetCurrentSystem(system_.get());
  }
  ~KeyLabelTest() override {
    // The destructor body runs before the members are destroyed, so the current system is dropped
    // while system_ still holds its reference.
    frvtools::testing::reset_current_systems();
    platform::ui::set_language(std::nullopt);
  }
  com::ComPtr<FakeSystem> system_;
};

TEST_F(KeyLabelTest, PositionToKey) {
  struct Case {
    vs_egtyphw_t type;
    uint16_t position;
    uint32_t flags;
    bool found;
    ZltTaPos key;
  };
  // In the rows for module 1, level 0, the key number is the position less 10: 12 gives key 2, 25
  // gives key 15 and 46 gives key 36.
  const Case cases[] = {
      {VS_EGTYPHW_YW56, 12, 0x200, true, {1, 0, 2}},
      {VS_EGTYPHW_YW56, 25, 0x200, false, {0, 0, 0}},      // second module not fitted
      {VS_EGTYPHW_YW56_CID, 158, 0x400, false, {0, 0, 0}},  // level 1 ends at 157
      {VS_EGTYPHW_QZ44_DATA, 1, 0, true, {0, 0, 1}},
      {VS_EGTYPHW_QZ44_DATA, 2, 0, false, {0, 0, 0}},
      {static_cast<vs_egtyphw_t>(60), 1, 0, true, {0, 0, 1}},
      {VS_EGTYPHW_YW54, 4, 0, false, {0, 0, 0}},
      {VS_EGTYPHW_YW54_IP, 5, 0, true, {0, 0, 4}},
      {VS_EGTYPHW_QZ36, 25, 0x1200, true, {1, 0, 15}},      // second layout of the QZ36 models
      {VS_EGTYPHW_QZ36, 46, 0x200, true, {1, 0, 36}},       // new layout (offline)
      {VS_EGTYPHW_QZ34, 4, 0x800, false, {0, 0, 0}},
      {VS_EGTYPHW_QZ34_IP, 203, 0x800, true, {3, 0, 1}},
      {VS_EGTYPHW_PP, 50, 0, true, {0, 0, 12}},
  };
  for (const Case& c : cases) {
    // Starting from 9, 9, 9 shows that a position without a key sets all three fields to zero and
    // does not leave the old values.
    ZltTaPos key{9, 9, 9};
    EXPECT_EQ(FrvGetZltTaPosFromVsTaPos(key, c.position, c.type, c.flags), c.found) << c.type << "/" << c.position;
    EXPECT_EQ(key.module, c.key.module) << c.type << "/" << c.position;
    EXPECT_EQ(key.level, c.key.level) << c.type << "/" << c.position;
    EXPECT_EQ(key.key, c.key.key) << c.type << "/" << c.position;
  }
}

TEST_F(KeyLabelTest, KeyToPosition) {
  uint16_t position = 0;
  EXPECT_TRUE(FrvGetVsTaPosFromZltTaPos(position, ZltTaPos{1, 1, 3}, VS_EGTYPHW_YW56, 0));
  EXPECT_EQ(position, 141);
  // When no position is found the call returns false but still writes the key number, here 7, over
  // the 141 from before.
  EXPECT_FALSE(FrvGetVsTaPosFromZltTaPos(position, ZltTaPos{9, 9, 7}, VS_EGTYPHW_YW56, 0));
  EXPECT_EQ(position, 7);
  EXPECT_FALSE(FrvGetVsTaPosFromZltTaPos(position, ZltTaPos{0, 0, 1}, VS_EGTYPHW_QZ44_DATA, 0));
  EXPECT_EQ(position, 1);
  EXPECT_TRUE(FrvGetVsTaPosFromZltTaPos(position, ZltTaPos{3, 0, 11}, VS_EGTYPHW_QZ36_IP, 0x1000));
  EXPECT_EQ(position, 64);  // the first row of that label wins
  EXPECT_TRUE(FrvGetVsTaPosFromZltTaPos(position, ZltTaPos{3, 0, 1}, VS_EGTYPHW_QZ34, 0));
  EXPECT_EQ(position, 203);  // new layout

  // Without a current system the layout cannot be chosen.
  frvtools::testing::reset_current_systems();
  // Only types whose layout depends on the system need one: QZ34 throws here, while YW56 below is
  // still answered.
  EXPECT_THROW(FrvGetVsTaPosFromZltTaPos(position, ZltTaPos{3, 0, 1}, VS_EGTYPHW_QZ34, 0), com::ComError);
  EXPECT_TRUE(FrvGetVsTaPosFromZltTaPos(position, ZltTaPos{1, 1, 3}, VS_EGTYPHW_YW56, 0));
}

}  // namespace
