/*
 * Checks that five option flags survive a trip through the registry stream and the copy the
 * process keeps. A set writes the flags as one binary value and remembers them; a get answers from
 * that copy, or else reads the value over the defaults. Both the copy and the registry store
 * outlive a single test, so each test resets them, and a reset in mid-test stands for a new
 * process.
 */
#include "frvtools/options.h"

#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <vector>

#include "frvtools/test_support.h"
#include "platform/paths.h"
#include "platform/registry/registry.h"
#include "platform/registry/test_support.h"

namespace reg = platform::registry;
using platform::com::E_FAIL;
using platform::com::E_POINTER;
using platform::com::S_OK;

namespace {

const std::string kStreams = std::string(reg::kRoot) + "\\NUV\\Streams";
const std::string kOptionsKey = kStreams + "\\Options";

std::vector<int> flags(const CFrvOptions& o) {
  // The order is that of the flag bytes in the stream: index 0 is the byte right after the
  // four-byte length word.
  return {o.bProcessNotifications, o.bSaveSystemData, o.bMaintenanceRecords, o.bAutoRefresh, o.bCallNumberHelp};
}

std::vector<int> read_options() {
  CFrvOptions o;
  // A missing or unusable value still answers S_OK, with the defaults.
  EXPECT_EQ(FrvGetOptions(&o), S_OK);
  return flags(o);
}

const std::vector<int> kDefaults{0, 1, 1, 1, 1};

using reg::testing::RefusingStore;

class Options : public ::testing::Test {
 protected:
  void SetUp() override {
    frvtools::testing::reset_options_cache();
    reg::testing::use_memory_store();
  }
  void TearDown() override {
    reg::testing::reset_registry_state();
    frvtools::testing::reset_options_cache();
  }
  static void store_bytes(std::vector<uint8_t> bytes) {
    ASSERT_EQ(reg::store().set_value(reg::Hive::CurrentUser, kOptionsKey, "Advanced", reg::Value::binary(bytes)),
              reg::Status::Ok);
  }
};

// The stream as the user's hive file shows it, and read back by a process that starts afresh.
TEST_F(Options, WrittenToTheUserHiveAndReadBackByAFreshProcess) {
  std::string home = platform::make_temp_dir("options-");
  const char* old = std::getenv("XDG_CONFIG_HOME");
  // Copied, because the setenv below may invalidate the pointer getenv returned.
  std::string saved = old ? old : "";
  setenv("XDG_CONFIG_HOME", home.c_str(), 1);
  reg::testing::reset_registry_state();  // the file store of this configuration folder

  CFrvOptions off{0, 0, 0, 0, 0};
  EXPECT_EQ(FrvSetOptions(&off), S_OK);
  std::stringstream hive;
  hive << std::ifstream(home + "/ostiva/hkcu.reg").rdbuf();
  EXPECT_NE(hive.str().find("K \"Software\\\\Halbrick\\\\Ostiva Configure\\\\CurrentVersion\\\\NUV\\\\Streams\\\\Options\"\n"
                            "V \"Advanced\" hex 090000000000000000\n"),
            std::string::npos)
      << hive.str();

  // This process keeps what it set without asking the registry again.
  reg::store().delete_value(reg::Hive::CurrentUser, kOptionsKey, "Advanced");
  // The defaults contain ones, so five zeros with the value deleted can only come from the kept
  // copy.
  EXPECT_EQ(read_options(), (std::vector<int>{0, 0, 0, 0, 0}));
  // Puts the deleted value back in the hive for the fresh read below.
  CFrvOptions again{0, 0, 0, 0, 0};
  ASSERT_EQ(FrvSetOptions(&again), S_OK);

  frvtools::testing::reset_options_cache();
  reg::testing::reset_registry_state();
  EXPECT_EQ(read_options(), (std::vector<int>{0, 0, 0, 0, 0}));

  if (old) setenv("XDG_CONFIG_HOME", saved.c_str(), 1); else unsetenv("XDG_CONFIG_HOME");
  platform::remove_tree(home);
}

TEST_F(Options, WithoutAStoredValueTheDefaultsStandAndTheNextCallTriesAgain) {
  EXPECT_EQ(read_options(), kDefaults);
  store_bytes({9, 0, 0, 0, 1, 0, 0, 0, 0});
  // No cache reset comes before this: a read that found nothing must not pin the defaults.
  EXPECT_EQ(read_options(), (std::vector<int>{1, 0, 0, 0, 0}));
}

TEST_F(Options, StoredValuesOfOtherSizesAndTypes) {
  // Flag bytes that are present replace the defaults one by one: {9, 0, 0, 0, 1, 0} carries two,
  // so 1, 0 is followed by the default 1, 1, 1.
  struct Case {
    const char* what;
    reg::Value value;
    std::vector<int> expected;
  } cases[] = {
      {"two flags reached", reg::Value::binary({9, 0, 0, 0, 1, 0}), {1, 0, 1, 1, 1}},
      {"only part of the length word", reg::Value::binary({9, 0, 0}), kDefaults},
      {"length word not checked", reg::Value::binary({0xff, 0xff, 0, 0, 0, 0, 0, 0, 7}), {0, 0, 0, 0, 7}},
      {"longer value: first nine bytes", reg::Value::binary({9, 0, 0, 0, 1, 1, 1, 1, 1, 0, 0}), {1, 1, 1, 1, 1}},
      {"not binary", reg::Value::string("000000000"), kDefaults},
  };
  for (const auto& c : cases) {
    // Otherwise the flags read in an earlier case would answer for this one.
    frvtools::testing::reset_options_cache();
    ASSERT_EQ(reg::store().set_value(reg::Hive::CurrentUser, kOptionsKey, "Advanced", c.value), reg::Status::Ok);
    EXPECT_EQ(read_options(), c.expected) << c.what;
  }
}

TEST_F(Options, AFailedWriteIsReported) {
  auto refusing = std::make_shared<RefusingStore>();
  reg::set_store(refusing);
  // Differs from the defaults in three flags, so the reads below tell the two apart.
  CFrvOptions mine{1, 0, 1, 0, 1};
  // The key exists but the value cannot be stored: the process keeps the new options.
  EXPECT_EQ(FrvSetOptions(&mine), E_FAIL);
  EXPECT_EQ(read_options(), (std::vector<int>{1, 0, 1, 0, 1}));

  // Without the key nothing changes.
  frvtools::testing::reset_options_cache();
  // With the cache just emptied, defaults in the next read show that this failed set kept nothing.
  refusing->refuse_keys = true;
  EXPECT_EQ(FrvSetOptions(&mine), E_FAIL);
  EXPECT_EQ(read_options(), kDefaults);

  EXPECT_EQ(FrvSetOptions(nullptr), E_POINTER);
  EXPECT_EQ(FrvGetOptions(nullptr), E_POINTER);
}

}  // namespace
