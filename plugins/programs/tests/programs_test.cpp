// The application folder and the application sheet with its pages and dialogs as a user works
// them, over a FakeTelvo of the interface version each case names.
#include <gtest/gtest.h>

#include <cstring>

#include "frvtools/md5crypt.h"
#include "programs_fixture.h"
#include "ui/dialog.h"
#include "ui/list_control.h"

namespace programs_test {
namespace {

using namespace frvprograms;

// Takes the expected name from the same text function for application types instead of a literal,
// so a check against it does not depend on the wording.
std::string TypeText(uint32_t type) { return TextOf(FrvGetStringFromApptyp, static_cast<vs_lizenz_t>(type)); }

// A case first fills the fake's state in the fixture members (apps, client, servers, voice_kind),
// then calls online with an interface version, and only then makes a folder. Keys enumerates the
// folder before cells are read or a sheet is opened. What a sheet wrote is checked afterwards in
// those members or in the write logs.
class AppFolderTest : public ProgramsTest {
 protected:
  // Returns the row keys in the order of the enumeration, so a comparison checks the order as well
  // as the content. Key 999 is the Interfaces row, 1000 the separator, and an application row has
  // its type number as key.
  std::vector<uint16_t> Keys(shell::IShellFolder* folder, uint32_t flags = shell::SHCONTF_FOLDERS | shell::SHCONTF_NONFOLDERS) {
    return Listed(folder, &AppKey, flags);
  }
  std::string AppCell(shell::IShellFolder* folder, uint16_t key, int column) { return Cell(folder, MakeAppItem(key), column); }
  // Opens the sheet of row `key` from its menu; `script` works the sheet.
  void OpenSheet(shell::IShellFolder* folder, uint16_t key, ui::ScriptedHost::SheetScript script) {
    // The script has to be queued before the command, because the sheet runs inside the call of
    // Command.
    host.expect_sheet("Adapt application", std::move(script));
    EXPECT_EQ(Command(folder, {MakeAppItem(key)}, "properties"), S_OK);
    // A script still pending means that no sheet was opened. Without this check a command that
    // only returned S_OK would pass, and the expectations inside the script would never run.
    EXPECT_EQ(host.pending(), 0u);
  }
};

// Versions 2 and later skip PIN codes, wake-up, paging and the two call-data rows; version 1 lists
// all but PIN codes and wake-up. A type listed twice gives two rows of one entry.
TEST_F(AppFolderTest, TheFolderListsInterfacesASeparatorAndTheApplications) {
  // Of the seven types set below, version 1 drops 3 and 4, while versions 3 and 13 drop 18 and 19
  // as well. Both rows of 13 stay in each version.
  struct Case {
    int version;
    std::vector<uint16_t> keys;
  } cases[] = {{1, {999, 1000, 1, 19, 13, 18, 13}}, {3, {999, 1000, 1, 13, 13}}, {13, {999, 1000, 1, 13, 13}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    apps = {App(1), App(3), App(4), App(19), App(13), App(18), App(13)};
    online(c.version);
    auto folder = AppFolder();
    EXPECT_EQ(Keys(folder.get()), c.keys);
    EXPECT_EQ(AppCell(folder.get(), 999, 0), "Interfaces");
    EXPECT_EQ(AppCell(folder.get(), 1000, 0), "--");
    EXPECT_EQ(AppCell(folder.get(), 13, 0), TypeText(13));
  }
}

TEST_F(AppFolderTest, AnEnumerationOfFoldersOnlyListsInterfacesWithoutAServiceCall) {
  apps = {App(1)};
  online(13);
  auto folder = AppFolder();
  // Interfaces is the one row that counts as a folder. The separator is left out here just like
  // the applications.
  EXPECT_EQ(Keys(folder.get(), shell::SHCONTF_FOLDERS), std::vector<uint16_t>{999});
  EXPECT_EQ(calls("applist2_get"), 0u);
}

// The application numbers come from the interfaces 0 to 19 that serve the application.
TEST_F(AppFolderTest, TheApplNoJoinsTheNumbersOfTheInterfacesThatServeTheApplication) {
  // The third argument decides what a row without numbers shows: 6 with false gives "-", while 12
  // with true gives an empty cell because no interface adds a number for it.
  apps = {App(13, "", true), App(6, "", false), App(12, "", true)};
  // All three interfaces carry bit 0x80, the one that ties them to application 13 here, so only
  // the missing number of 5 and the position of 20 keep them out of the cell.
  Record two = Interface(2, 0x80), five = Interface(5, 0x80 | 0x40), twenty = Interface(20, 0x80);
  put(two.ifpar3.apprnr.tlnrnr, "310");
  put(twenty.ifpar3.apprnr.tlnrnr, "999");
  interfaces = {{2, two}, {5, five}, {20, twenty}};
  online(13);
  auto folder = AppFolder();
  Keys(folder.get());
  EXPECT_EQ(AppCell(folder.get(), 13, 1), "310") << "interface 5 has no number, 20 is beyond 19";
  EXPECT_EQ(AppCell(folder.get(), 6, 1), "-");
  EXPECT_EQ(AppCell(folder.get(), 12, 1), "");
  // The container is cleared so that the second enumeration starts from the changed interface 5.
  // Its number then joins behind that of interface 2.
  put(interfaces[5].ifpar3.apprnr.tlnrnr, "311");
  CurrentAppContainer().Clear();
  Keys(folder.get());
  EXPECT_EQ(AppCell(folder.get(), 13, 1), "310; 311");
}

TEST_F(AppFolderTest, TheDetailsShowTheVoiceKindTheClientAndTheNumberOfServerConnections) {
  apps = {App(5), App(16), App(17)};
  voice_kind = 3;
  servers = {{1, Server(1, "Branch")}, {2, Server(2, "Depot")}};
  // Channel 1 needs a number: without one the cell is empty even with port 4000, and port 0 drops
  // the brackets. Channel 2 ignores the port, and channel 3 shows the port alone, or nothing when
  // it is 0.
  struct Case {
    uint32_t channel;
    const char* number;
    uint32_t port;
    std::string details;
  } cases[] = {{1, "77", 4000, "B-channel client call No.: 77 (4000)"},
               {1, "77", 0, "B-channel client call No.: 77"},
               {1, "", 4000, ""},
               {2, "78", 4000, "D-channel client call No.: 78"},
               {3, "", 4000, "IP-client port: 4000"},
               {3, "", 0, ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.details);
    client = {static_cast<vs_cinetchanneltype_t>(c.channel), {}, c.port};
    put(client.client_rnr.tlnrnr, c.number);
    online(13);
    auto folder = AppFolder();
    Keys(folder.get());
    EXPECT_EQ(AppCell(folder.get(), 16, 2), c.details);
    EXPECT_EQ(AppCell(folder.get(), 5, 2), TextOf(FrvGetStringFromAppCIVoiceart, static_cast<vs_appcivoiceart_t>(3)));
    EXPECT_EQ(AppCell(folder.get(), 17, 2), "Number of clients: 2");
  }
}

// The Interfaces and separator rows come before every application in every column, in this order.
TEST_F(AppFolderTest, InterfacesAndTheSeparatorSortFirstInEveryColumn) {
  apps = {App(1), App(13)};
  online(13);
  auto folder = AppFolder();
  Keys(folder.get());
  for (int column = 0; column < 3; ++column) {
    SCOPED_TRACE(column);
    // Each pair is written with the row that must come first on the left. The last pair fixes the
    // order of the two special rows between themselves.
    for (auto [a, b] : {std::pair<uint16_t, uint16_t>{999, 1}, {1000, 13}, {999, 1000}}) {
      shell::LPITEMIDLIST x = MakeAppItem(a), y = MakeAppItem(b);
      // Both directions are asked, since a comparison that answered -1 for either order would pass
      // a check of one direction alone.
      const HRESULT forward = folder->CompareIDs(column, x, y), backward = folder->CompareIDs(column, y, x);
      // CompareIDs returns the order in the low 16 bits of the HRESULT as a signed number, so a
      // low word of 0xFFFF has to be read as -1.
      EXPECT_EQ(static_cast<int16_t>(forward & 0xFFFF), -1);
      EXPECT_EQ(static_cast<int16_t>(backward & 0xFFFF), 1);
      shell::free_list(x);
      shell::free_list(y);
    }
  }
  shell::LPITEMIDLIST x = MakeAppItem(1), y = MakeAppItem(13);
  // The columns are 0 to 2, so 3 is the first one that must be refused.
  EXPECT_EQ(folder->CompareIDs(3, x, y), platform::com::E_INVALIDARG);
  shell::free_list(x);
  shell::free_list(y);
}

TEST_F(AppFolderTest, TheSeparatorRowHasNoCommandsAndAnApplicationRowOnlyProperties) {
  apps = {App(1)};
  online(13);
  auto folder = AppFolder();
  Keys(folder.get());
  ui::Menu separator, application, interfaces_row;
  // No verb is given, as the case looks only at how many entries the menu of each row gets.
  Command(folder.get(), {MakeAppItem(1000)}, nullptr, &separator);
  Command(folder.get(), {MakeAppItem(1)}, nullptr, &application);
  Command(folder.get(), {MakeAppItem(999)}, nullptr, &interfaces_row);
  EXPECT_EQ(separator.count(), 0u);
  EXPECT_EQ(application.count(), 1u);
  EXPECT_EQ(interfaces_row.count(), 2u);
}

// ---- the sheet

// Below version 4 the old record knows two kinds: kind 2 is written as mailrufzeit 1.
TEST_F(AppFolderTest, TheVoiceKindIsWrittenWithTheRecordOfTheVersion) {
  // `offered` is the number of kinds in the list, two below version 4 and four from then on.
  // `chosen` is the kind itself, counted from 1.
  struct Case {
    int version;
    size_t offered;
    uint32_t chosen;
  } cases[] = {{2, 2, 2}, {3, 2, 1}, {13, 4, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    apps = {App(5)};
    // The saved kind must differ from the chosen one, because choosing the saved kind writes
    // nothing. For `chosen` 1 the system starts with 2, otherwise with 1.
    voice_kind = c.chosen == 1 ? 2 : 1;
    // The rounds share one fixture, so the logs are emptied or a write of the round before would
    // be counted again.
    written_old_voice.clear();
    written_voice.clear();
    online(c.version);
    auto folder = AppFolder();
    Keys(folder.get());
    OpenSheet(folder.get(), 5, [&](ui::PropertySheet& sheet) {
      ASSERT_EQ(sheet.page_count(), 2);
      EXPECT_EQ(sheet.active_index(), 1) << "the type's page in front";
      ui::PropertyPage& page = sheet.page(1);
      ASSERT_EQ(page.ctl(IDC_VOICE_KIND).items.size(), c.offered);
      // The list index is the kind minus one: kind 4 is index 3.
      page.select(IDC_VOICE_KIND, static_cast<int>(c.chosen - 1));
      ASSERT_TRUE(sheet.press(ui::SheetButton::Apply));
      ASSERT_TRUE(sheet.press(ui::SheetButton::Ok));
    });
    if (c.version < 4) {
      // Kind 1 becomes false and kind 2 true. Comparing the whole log also proves that there was
      // exactly one write, although both Apply and OK were pressed.
      EXPECT_EQ(written_old_voice, std::vector<vs_bool_t>{c.chosen == 1 ? vs_bool_false : vs_bool_true});
      EXPECT_TRUE(written_voice.empty());
    } else {
      EXPECT_EQ(written_voice, std::vector<uint32_t>{c.chosen}) << "Apply and OK write once";
    }
  }
}

TEST_F(AppFolderTest, ChoosingTheSavedVoiceKindWritesNothing) {
  apps = {App(5)};
  voice_kind = 3;
  online(13);
  auto folder = AppFolder();
  Keys(folder.get());
  OpenSheet(folder.get(), 5, [&](ui::PropertySheet& sheet) {
    // Index 2 is kind 3, which is what the system already holds, so OK finds no difference to
    // write.
    sheet.page(1).select(IDC_VOICE_KIND, 2);
    ASSERT_TRUE(sheet.press(ui::SheetButton::Ok));
  });
  EXPECT_TRUE(written_voice.empty());
}

// When the interface version cannot be read at write time no road is known: the error is shown,
// nothing is written and the sheet stays open with its change.
TEST_F(AppFolderTest, AnUnreadableVersionShowsTheErrorAndWritesNothing) {
  apps = {App(5)};
  voice_kind = 1;
  online(13);
  auto folder = AppFolder();
  Keys(folder.get());
  OpenSheet(folder.get(), 5, [&](ui::PropertySheet& sheet) {
    sheet.page(1).select(IDC_VOICE_KIND, 3);
    // The version is lost only after the sheet has opened and the kind was changed, so the failure
    // meets the write and not the loading of the page.
    lose_version();
    host.expect_message("", ui::IDOK);
    EXPECT_FALSE(sheet.press(ui::SheetButton::Ok));
    EXPECT_FALSE(sheet.ended());
    // The refused OK left the sheet open, so the script has to end it with Cancel.
    sheet.press(ui::SheetButton::Cancel);
  });
  EXPECT_TRUE(written_voice.empty());
  EXPECT_TRUE(written_old_voice.empty());
}

// The connection type decides which of number and port the record carries; a port out of the
// system's range is refused only when the user typed it.
TEST_F(AppFolderTest, TheClientPageWritesWhatItsConnectionTypeShows) {
  // The first case leaves port 70000 untouched and expects it back unchanged. The second types
  // 1024, is refused, and then stores 4000. Channel 2 stores port 0, and channel 3 stores an empty
  // number although "77" was there before.
  struct Case {
    int channel;
    std::string number;
    uint32_t port;
    bool type_port;
  } cases[] = {{1, "77", 70000, false}, {1, "77", 4000, true}, {2, "77", 0, true}, {3, "", 4000, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.channel);
    apps = {App(16)};
    // Set anew in each round, since the sheet of the round before has written its own values into
    // this record.
    client = {VS_CINET_CHANELTYPE_CHB, {}, 70000};  // a port beyond the range, from the system
    put(client.client_rnr.tlnrnr, "77");
    online(13);
    auto folder = AppFolder();
    Keys(folder.get());
    OpenSheet(folder.get(), 16, [&](ui::PropertySheet& sheet) {
      ui::PropertyPage& page = sheet.page(1);
      EXPECT_EQ(page.text(IDC_CLIENT_PORT), "70000");
      page.select(IDC_CLIENT_TYPE, c.channel - 1);
      EXPECT_EQ(page.ctl(IDC_CLIENT_NUMBER).visible, c.channel != 3);
      EXPECT_EQ(page.ctl(IDC_CLIENT_PORT).visible, c.channel != 2);
      // On channel 2 the port field is hidden, so nothing is typed there even though `type_port`
      // is set.
      if (c.channel != 2 && c.type_port) {
        // 1024 lies just below the lowest accepted port, 1025.
        page.type(IDC_CLIENT_PORT, "1024");
        host.expect_message("A value between 1025 and 65000 must be entered as the port.", ui::IDOK);
        EXPECT_FALSE(sheet.press(ui::SheetButton::Ok));
        page.type(IDC_CLIENT_PORT, "4000");
      }
      ASSERT_TRUE(sheet.press(ui::SheetButton::Ok));
    });
    EXPECT_EQ(client.server_channeltype, static_cast<uint32_t>(c.channel));
    EXPECT_EQ(std::string(client.client_rnr.tlnrnr, strnlen(client.client_rnr.tlnrnr, 4)), c.number);
    EXPECT_EQ(client.client_port, c.port);
  }
}

TEST_F(AppFolderTest, TheClientNumberMustBeFreeAndValidUnlessItIsTheStoredOne) {
  // The sheet starts with the stored number 77. A refused number must leave 77 in the system, and
  // an accepted one must replace it.
  struct Case {
    const char* typed;
    const char* refusal;  // empty: accepted
  } cases[] = {{"12", "The call number 12 is already assigned."},
               {"99", "The call number was not entered correctly."},
               {"77", ""},   // the stored number is not asked about
               {"13", ""}};  // bit 0: an assigned number that may be used
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    apps = {App(16)};
    client = {VS_CINET_CHANELTYPE_CHD, {}, 0};
    put(client.client_rnr.tlnrnr, "77");
    // Type 0 is an assigned number, which is why 12 is refused. 77 has type 0 as well, so its
    // acceptance shows that the stored number is let through without this check. 13 differs from
    // 12 only in bit 0, and 99 stands for a number the system calls invalid.
    number_types = {{"77", 0}, {"12", 0}, {"13", 1}, {"99", 0x40000000}};
    online(13);
    auto folder = AppFolder();
    Keys(folder.get());
    OpenSheet(folder.get(), 16, [&](ui::PropertySheet& sheet) {
      ui::PropertyPage& page = sheet.page(1);
      EXPECT_EQ(page.text(IDC_CLIENT_PORT), "8888") << "no port: the default";
      page.type(IDC_CLIENT_NUMBER, c.typed);
      if (*c.refusal) {
        host.expect_message(c.refusal, ui::IDOK);
        EXPECT_FALSE(sheet.press(ui::SheetButton::Ok));
        sheet.press(ui::SheetButton::Cancel);
      } else {
        EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
      }
    });
    EXPECT_EQ(std::string(client.client_rnr.tlnrnr, 2), *c.refusal ? "77" : c.typed);
  }
}

// ---- the CI-Net server page

class ServerPageTest : public AppFolderTest {
 protected:
  void SetUp() override {
    AppFolderTest::SetUp();
    apps = {App(17)};
  }
  // The server sheet from the folder, `script` working its page.
  void OnServerPage(std::function<void(ui::PropertySheet&, ui::PropertyPage&)> script) {
    // Each call goes online and makes a new folder, so a case can open the sheet a second time and
    // find what the first one left in `servers`.
    online(13);
    auto folder = AppFolder();
    Keys(folder.get());
    OpenSheet(folder.get(), 17, [&](ui::PropertySheet& sheet) { script(sheet, sheet.page(1)); });
  }
  static ui::ListControl& List(ui::PropertyPage& page) { return *page.ctl(IDC_SERVER_LIST).list; }
  // Finds the row by the number in column 0, not by position, since adding and removing move the
  // rows. The text is padded on the left, which strtoul skips. The result is -1 when the
  // connection is not listed.
  static int Row(ui::PropertyPage& page, uint32_t id) {
    ui::ListControl& list = List(page);
    for (int i = 0; i < list.count(); ++i)
      if (std::strtoul(list.item_text(i, 0).c_str(), nullptr, 10) == id) return i;
    return -1;
  }
  // Edits connection `id` in the dialog with `script`, which presses OK or Cancel.
  void EditRow(ui::PropertyPage& page, uint32_t id, ui::ScriptedHost::DialogScript script) {
    // Edit works on the selected row, and its dialog runs inside the click, so both the selection
    // and the script must be in place before the click.
    List(page).user_select(Row(page, id));
    host.expect_dialog(IDD_SERVER_CONNECTION, std::move(script));
    page.click(IDC_SERVER_EDIT);
  }
};

TEST_F(ServerPageTest, AddTakesTheLowestFreeNumberAndStopsAtTheMaximum) {
  // Numbers 1, 2 and 4 are taken, so the new connection gets 3. That makes four, and the second
  // Add is answered with the message instead of a dialog.
  servers = {{1, Server(1, "One")}, {2, Server(2, "Two")}, {4, Server(4, "Four")}};
  OnServerPage([&](ui::PropertySheet& sheet, ui::PropertyPage& page) {
    // The number is padded to three characters.
    EXPECT_EQ(List(page).item_text(0, 0), "  1");
    host.expect_dialog(IDD_SERVER_CONNECTION, [](ui::Dialog& d) {
      d.type(IDC_CON_NAME, "Three");
      d.select(IDC_CON_TYPE, 1);
      d.type(IDC_CON_NUMBER, "0405");
      d.type(IDC_CON_PASSWORD, "pass");
      d.click(ui::IDOK);
    });
    page.click(IDC_SERVER_ADD);
    EXPECT_EQ(List(page).item_text(Row(page, 3), 1), "Three");
    host.expect_message("The maximum number of 4 connections to the clients has been reached.", ui::IDOK);
    page.click(IDC_SERVER_ADD);
    ASSERT_TRUE(sheet.press(ui::SheetButton::Ok));
  });
  // The three untouched connections must not be written, so the log holds the one create and
  // nothing else.
  EXPECT_EQ(server_log, std::vector<std::string>{"create 3 Three"});
  ASSERT_TRUE(servers.count(3));
  EXPECT_EQ(servers[3].filter.fbyte[0], 0x0Fu) << "a new connection starts with the first default filter";
  EXPECT_EQ(std::string(servers[3].client_passwort.pwcrypted, 32), Md5Crypt("pass"));
}

// A change of the filter alone is set; any other change deletes the connection and creates it
// anew; untouched, the stored crypted password stays.
TEST_F(ServerPageTest, AFilterChangeIsSetAndARenameIsCreatedAnew) {
  servers = {{1, Server(1, "Branch")}, {2, Server(2, "Depot")}};
  // A copy taken before the sheet runs, because the fake's own record is replaced by the write.
  const vs_cinetserver_t depot = servers[2];
  OnServerPage([&](ui::PropertySheet& sheet, ui::PropertyPage& page) {
    EditRow(page, 1, [&](ui::Dialog& d) {
      // The filter dialog opens on top of the connection dialog, so its script is queued from
      // within the outer one, before the button is clicked.
      host.expect_dialog(IDD_FILTER, [](ui::Dialog& f) {
        f.click(IDC_FILTER_FIRST_CATEGORY + 2);  // "Names"
        f.click(ui::IDOK);
      });
      d.click(IDC_CON_FILTER_BUTTON);
      d.click(ui::IDOK);
    });
    EditRow(page, 2, [](ui::Dialog& d) {
      d.type(IDC_CON_NAME, "Store");
      d.click(ui::IDOK);
    });
    ASSERT_TRUE(sheet.press(ui::SheetButton::Ok));
  });
  // Delete has to come before create, since both use number 2.
  EXPECT_EQ(server_log, (std::vector<std::string>{"set 1", "delete 2", "create 2 Store"}));
  EXPECT_EQ(servers[1].filter.fbyte[0], 0x03u) << "a category click rebuilds the filter from the ticked ones";
  EXPECT_EQ(servers[1].filter.fbyte[2], 0x0Fu);
  EXPECT_EQ(std::memcmp(servers[2].client_passwort.pwcrypted, depot.client_passwort.pwcrypted, 32), 0);
}

// A rename whose create fails puts the old connection back under its number.
TEST_F(ServerPageTest, ARenameWhoseCreateFailsKeepsTheOldConnection) {
  servers = {{1, Server(1, "Branch")}, {2, Server(2, "Depot")}};
  const vs_cinetserver_t depot = servers[2];
  // The fake now refuses to create a connection of this name. The sheet deletes 2, fails to create
  // "Store" and has to create "Depot" again from the old record.
  fail_create_named = {"Store"};
  OnServerPage([&](ui::PropertySheet& sheet, ui::PropertyPage& page) {
    EditRow(page, 2, [](ui::Dialog& d) {
      d.type(IDC_CON_NAME, "Store");
      d.click(ui::IDOK);
    });
    // Two messages follow each other: the error of the failed create, then what became of the old
    // connection.
    host.expect_message("", ui::IDOK);
    host.expect_message("The connection 2 (Depot) was kept as it was.", ui::IDOK);
    EXPECT_FALSE(sheet.press(ui::SheetButton::Ok));
    sheet.press(ui::SheetButton::Cancel);
  });
  ASSERT_EQ(servers.size(), 2u);
  ASSERT_TRUE(servers.count(2));
  // The whole record is compared, so the restored connection must match the old one in every
  // field, including password and filter.
  EXPECT_EQ(std::memcmp(&servers[2], &depot, sizeof depot), 0);

  // When the old one cannot be put back either, the message names it.
  fail_create_named = {"Store", "Depot"};
  OnServerPage([&](ui::PropertySheet& sheet, ui::PropertyPage& page) {
    EditRow(page, 2, [](ui::Dialog& d) {
      d.type(IDC_CON_NAME, "Store");
      d.click(ui::IDOK);
    });
    host.expect_message("", ui::IDOK);
    host.expect_message("The connection 2 (Depot) could not be stored again", ui::IDOK);
    EXPECT_FALSE(sheet.press(ui::SheetButton::Ok));
    sheet.press(ui::SheetButton::Cancel);
  });
  EXPECT_FALSE(servers.count(2));
}

TEST_F(ServerPageTest, ANewPasswordIsStoredAsItsHashAndRemoveDeletesEverySelectedConnection) {
  servers = {{1, Server(1, "Branch")}, {2, Server(2, "Depot")}, {3, Server(3, "Yard", 3, "")}};
  OnServerPage([&](ui::PropertySheet& sheet, ui::PropertyPage& page) {
    EXPECT_EQ(List(page).item_text(Row(page, 3), 3), "") << "an IP connection shows its address";
    EditRow(page, 1, [](ui::Dialog& d) {
      d.type(IDC_CON_PASSWORD, "geheim");
      d.click(ui::IDOK);
    });
    List(page).user_select(Row(page, 2));
    // Adds row 3 to the selection that user_select made, so that Remove works on two rows after a
    // single question.
    List(page).set_item_state(Row(page, 3), ui::LVIS_SELECTED, ui::LVIS_SELECTED);
    host.expect_message("Are you that you want to delete the connection to the client?", ui::IDYES);
    page.click(IDC_SERVER_REMOVE);
    // The rows leave the list at once. The system is checked only after OK.
    EXPECT_EQ(List(page).count(), 1);
    ASSERT_TRUE(sheet.press(ui::SheetButton::Ok));
  });
  ASSERT_EQ(servers.size(), 1u);
  EXPECT_EQ(std::string(servers[1].client_passwort.pwcrypted, 32), Md5Crypt("geheim"));
}

// A connection of the D-channel shows no port and stores port 0; an IP connection needs an address.
TEST_F(ServerPageTest, TheDialogRefusesMissingEntriesAndStoresWhatItsTypeShows) {
  servers = {{1, Server(1, "Branch", 1)}};
  // A port other than 0 is stored first, so that the 0 expected at the end proves that it was
  // written.
  servers[1].client_port = 4000;
  OnServerPage([&](ui::PropertySheet& sheet, ui::PropertyPage& page) {
    EditRow(page, 1, [&](ui::Dialog& d) {
      // The first OK is refused because of the name and the second because of the missing address.
      // Each time the dialog stays open with the focus on the field at fault, so the script can
      // carry on in the same dialog.
      d.type(IDC_CON_NAME, "Filiale \u2605");  // a star, which the system's code page lacks
      host.expect_message("\u2605", ui::IDOK);
      d.click(ui::IDOK);
      EXPECT_EQ(d.focus(), IDC_CON_NAME);
      d.type(IDC_CON_NAME, "Filiale S\u00FCd");
      d.select(IDC_CON_TYPE, 2);  // IP connection
      host.expect_message("Mandatory input.", ui::IDOK);
      d.click(ui::IDOK);
      EXPECT_EQ(d.focus(), IDC_CON_IP);
      d.select(IDC_CON_TYPE, 1);  // D-channel
      EXPECT_FALSE(d.ctl(IDC_CON_PORT).visible);
      d.click(ui::IDOK);
    });
    ASSERT_TRUE(sheet.press(ui::SheetButton::Ok));
  });
  EXPECT_EQ(servers[1].client_channeltype, VS_CINET_CHANELTYPE_CHD);
  // The literal is split because a hex escape takes in every hex digit that follows, and "d" is
  // one.
  EXPECT_EQ(std::string(servers[1].client_name), "Filiale S\xFC" "d") << "stored in the system's code page";
  EXPECT_EQ(servers[1].client_port, 0u);
}

// ---- the filter dialog

TEST_F(ServerPageTest, TheFilterFollowsItsCategoriesAndItsBitFields) {
  // The filter dialog is opened directly here, without a folder or sheet, so the case goes online
  // itself.
  online(13);
  host.expect_dialog(IDD_FILTER, [](ui::Dialog& d) {
    d.click(IDC_FILTER_FIRST_CATEGORY + 2);  // "Names": record 2 (value 2 0x0F, value 0 0x03)
    EXPECT_EQ(d.text(IDC_FILTER_TEXT), "0300;0F00;0000;0000;0000;0000;0000;0000");
    // A category counts as ticked only when all its bits are set. 0x03 is just a part of 0x0F, so
    // Charges stays off.
    EXPECT_EQ(d.check_state(IDC_FILTER_FIRST_CATEGORY), 0) << "Charges needs 0x0F in value 0";
    d.click(IDC_FILTER_FIRST_CATEGORY + 2);
    EXPECT_EQ(d.text(IDC_FILTER_TEXT), "0000;0000;0000;0000;0000;0000;0000;0000");
    // A field takes its byte as binary digits with the highest bit first: "10000000" is 0x80, the
    // first byte of the text.
    d.type(kFilterFields[0], "10000000");
    EXPECT_EQ(d.text(IDC_FILTER_TEXT), "8000;0000;0000;0000;0000;0000;0000;0000");
    d.type(kFilterFields[1], "");
    EXPECT_EQ(d.text(kFilterFields[1]), "") << "an emptied field keeps its empty text";
    d.click(ui::IDOK);
  });
  vs_cinetfilter_t filter{};
  ASSERT_EQ(ShowFilterDialog(0, filter), ui::IDOK);
  EXPECT_EQ(filter.fbyte[0], 0x80u);

  // The second dialog starts from the 0x80 the first one stored, and its category click must not
  // reach `filter`.
  host.expect_dialog(IDD_FILTER, [](ui::Dialog& d) {
    d.click(IDC_FILTER_FIRST_CATEGORY);
    d.click(ui::IDCANCEL);
  });
  ASSERT_EQ(ShowFilterDialog(0, filter), ui::IDCANCEL);
  EXPECT_EQ(filter.fbyte[0], 0x80u) << "Cancel leaves the filter";
}

}  // namespace
}  // namespace programs_test
