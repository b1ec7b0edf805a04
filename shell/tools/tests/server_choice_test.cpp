// The release table and the server classes chosen for the current system.
#include "frvtools/server_choice.h"

#include "../early_release.h"
#include "core_fixture.h"

namespace frvtools_test {
namespace {

using platform::com::CO_E_NOT_SUPPORTED;

// Checks how the release of the current system decides the interface version, the server, database
// and cache classes, the release number and the early-release label. Most tests first make a fake
// system current, offline or online, because the calls take no system argument and read the
// current one; the lookups by database version and by row index need none. Failures arrive in two
// forms, a ComError or, from the database class lookups, a bare HRESULT, so the catch clauses
// differ and are not interchangeable.
class ServerChoiceTest : public CoreTest {};

TEST_F(ServerChoiceTest, ReleasesMapToInterfaceVersions) {
  struct Case {
    uint32_t major, minor;
    ULONG version;
  } cases[] = {{1, 0, 1}, {1, 2, 2}, {3, 4, 9}, {4, 0, 10}, {6, 2, 15}};
  for (const Case& c : cases) {
    make_current(make_system_info(test_id(1), u"Offline", true, c.major, c.minor));
    // A start value that no row expects, so a call that answers S_OK without writing the version
    // is noticed.
    ULONG version = 99;
    EXPECT_EQ(FrvGetTelvoVersion(&version), S_OK);
    EXPECT_EQ(version, c.version) << c.major << "." << c.minor;
  }
}

TEST_F(ServerChoiceTest, AnUnknownReleaseIsNotSupportedAndNamedInTheTrace) {
  // Release 1.1 lies between the known 1.0 and 1.2, so the lookup has to match exactly and not
  // settle for a neighbour.
  make_current(make_system_info(test_id(1), u"Offline", true, 1, 1));
  ULONG version = 0;
  try {
    FrvGetTelvoVersion(&version);
    ADD_FAILURE() << "no exception";
  } catch (const ComError& e) {
    EXPECT_EQ(e.error(), CO_E_NOT_SUPPORTED);
  }
  EXPECT_NE(trace_text().find("unknown/unsupported OZK version: 1.1"), std::string::npos) << trace_text();
}

TEST_F(ServerChoiceTest, VersionLookupFailures) {
  ULONG version = 0;
  // Has to come before the first make_current, while there is still no current system.
  EXPECT_THROW(FrvGetTelvoVersion(&version), ComError);  // no current system

  auto s = make_current(make_system_info(test_id(1), u"Offline", true));
  // The fake now refuses the interface that tells the release, and that error reaches the caller
  // unchanged.
  s->answers_system3 = false;
  try {
    FrvGetTelvoVersion(&version);
    ADD_FAILURE() << "no exception";
  } catch (const ComError& e) {
    EXPECT_EQ(e.error(), E_NOINTERFACE);
  }

  // A system that knows no release has version 0, which no class serves.
  s->answers_system3 = true;
  s->ozk_known = false;
  // Set away from 0 again, so the 0 below is known to have been written by the call.
  version = 99;
  EXPECT_EQ(FrvGetTelvoVersion(&version), S_OK);
  EXPECT_EQ(version, 0u);
  EXPECT_THROW(FrvGetBestTelvoCLSID(), ComError);
  try {
    FrvGetBestTelvoDatabaseCLSID();
    // Thrown as a plain HRESULT; a ComError would pass this clause and fail the test.
    ADD_FAILURE() << "no exception";
  } catch (HRESULT hr) {
    EXPECT_EQ(hr, E_FAIL);
  }
  EXPECT_NE(trace_text().find("bad TELVO version: 0"), std::string::npos);
}

TEST_F(ServerChoiceTest, BestClassesFollowVersionAndConnectionKind) {
  struct Case {
    bool offline;
    uint32_t major, minor;
    uint32_t server, database, cache;
  } cases[] = {
      {true, 6, 2, 0xA30714B7, 0xA30714B9, 0xA30714B8},  // from version 13 on offline is the higher
      {false, 6, 2, 0xA30714B6, 0xA30714B9, 0xA30714B8},
      {true, 4, 0, 0xA3071471, 0xA3071470, 0xA3071474},
      {false, 4, 0, 0xA3071472, 0xA3071470, 0xA3071474},
      {true, 3, 4, 0xA3071461, 0xA3071465, 0xA3071474},  // cache shared by versions 9 and 10
  };
  for (const Case& c : cases) {
    if (c.offline)
      make_current(make_system_info(test_id(1), u"Offline", true, c.major, c.minor));
    else
      make_online(c.major, c.minor);
    EXPECT_EQ(FrvGetBestTelvoCLSID(), telvo_class(c.server)) << c.major << "." << c.minor;
    EXPECT_EQ(FrvGetBestTelvoDatabaseCLSID(), telvo_class(c.database));
    EXPECT_EQ(FrvGetBestTelvoCacheCLSID(), telvo_class(c.cache));
  }
  // The member of one version answers only for a system of that version (3.4 is version 9).
  EXPECT_EQ(FrvGetTelvo9CLSID(), telvo_class(0xA3071461));
  try {
    FrvGetTelvo10CLSID();
    ADD_FAILURE() << "no exception";
  } catch (const ComError& e) {
    EXPECT_EQ(e.error(), E_NOTIMPL);
  }
  EXPECT_EQ(FrvGetTelvoClsctx(), 0x40004u);
}

TEST_F(ServerChoiceTest, DatabaseClassOfADatabaseVersion) {
  EXPECT_EQ(FrvGetTelvoDatabaseCLSID(13), telvo_class(0xA30713A0));
  EXPECT_EQ(FrvGetTelvoDatabaseCLSID(14), telvo_class(0xA30713D4));
  // Five-digit versions are matched by range: 34500 gives the database class of release 3.4, and
  // 62999 still belongs to 6.2, whose range starts at 62000.
  EXPECT_EQ(FrvGetTelvoDatabaseCLSID(34500), telvo_class(0xA3071465));
  EXPECT_EQ(FrvGetTelvoDatabaseCLSID(62999), telvo_class(0xA30714B9));
  // Numbers outside the known ranges; 63000 is the first one past those of 6.2.
  for (unsigned v : {20u, 19999u, 63000u}) {
    try {
      FrvGetTelvoDatabaseCLSID(v);
      ADD_FAILURE() << v;
    } catch (HRESULT hr) {
      EXPECT_EQ(hr, CO_E_NOT_SUPPORTED);
    }
  }
  // The trace carries 0, the interface version found, and not the database version that was asked
  // for.
  EXPECT_NE(trace_text().find("unknown/unsupported TELVO version: 0"), std::string::npos);
}

TEST_F(ServerChoiceTest, ReleaseRowsAreHandedOutByIndex) {
  FRVOZKRELEASEINFO info{};
  // Index 14 is the last row, as 15 answers S_FALSE below. ASSERT is used because the fields are
  // read right after.
  ASSERT_EQ(FrvGetOzkReleaseInfo(14, info), S_OK);
  EXPECT_STREQ(info.szLabel, "6.2");
  EXPECT_EQ(info.uTelvoVersion, 15u);
  EXPECT_EQ(info.uDbVersionMin, 62000u);
  ASSERT_EQ(FrvGetOzkReleaseInfo(0, info), S_OK);
  EXPECT_STREQ(info.szLabel, "1.0");  // release 1.0 by its own name
  EXPECT_EQ(info.uMinor, 0u);
  // The same structure is passed again without clearing it, so the label of row 0 shows that a
  // miss writes nothing.
  EXPECT_EQ(FrvGetOzkReleaseInfo(15, info), S_FALSE);
  EXPECT_STREQ(info.szLabel, "1.0");  // untouched
}

TEST_F(ServerChoiceTest, ReleaseNumberOfOfflineAndOnlineSystems) {
  make_current(make_system_info(test_id(1), u"Offline", true, 6, 1));
  ULONG release = 0;
  EXPECT_EQ(FrvGetOzkReleaseVersion(&release), S_OK);
  // Computed from the release for an offline system: 6 * 1000 + 1 * 100.
  EXPECT_EQ(release, 6100u);

  auto online = make_online(4, 0);
  EXPECT_EQ(FrvGetOzkReleaseVersion(&release), S_OK);
  // An online system answers from the details of its connection, hence 4047 and not the 4000 that
  // the release alone would give.
  EXPECT_EQ(release, 4047u);
  online->connection->logged_in = false;  // the connection holds no details
  // Without those details the call throws; it does not fall back to the computed number.
  EXPECT_THROW(FrvGetOzkReleaseVersion(&release), ComError);
}

// The releases of interface versions 1 to 4 are the early ones, named by their release; from
// version 5 (release 3.0) on a system is not.
TEST_F(ServerChoiceTest, ReleasesUpToInterfaceVersionFourAreEarly) {
  struct Case {
    uint32_t major, minor;
    const char* label;  // empty: not an early release
    uint32_t version;
  } cases[] = {{1, 0, "1.0", 1}, {1, 2, "1.2", 2}, {2, 0, "2.0", 3}, {2, 1, "2.1", 4}, {3, 0, "", 0}, {3, 1, "", 0}, {4, 0, "", 0}, {6, 2, "", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.major) + "." + std::to_string(c.minor));
    make_current(make_system_info(test_id(1), u"Offline", true, c.major, c.minor));
    // Starts at 0, which is also what the rows that are not early expect, so those rows hold
    // whether the call writes 0 or leaves the value alone.
    uint32_t version = 0;
    EXPECT_EQ(frvtools::early_release_label(&version), c.label);
    EXPECT_EQ(version, c.version);
  }
  // Drops the system left by the last row. The label is then empty, where the version lookup would
  // throw, and the version argument may be omitted.
  frvtools::testing::reset_current_systems();
  EXPECT_EQ(frvtools::early_release_label(), "");  // no current system
}

}  // namespace
}  // namespace frvtools_test
