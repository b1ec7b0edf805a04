// The charge interface folder and its sheet as a user works them, over a FakeTelvo.
#include <gtest/gtest.h>

#include <cstring>

#include "charges_fixture.h"
#include "ferovan/folder_interfaces.h"
#include "interfaces.h"
#include "platform/shell/constants.h"
#include "platform/shell/context_menu.h"
#include "platform/shell/desktop.h"
#include "platform/shell/folder.h"
#include "ui/menu.h"
#include "ui/property_sheet.h"

namespace charges_test {
namespace {

namespace shell = platform::shell;
using namespace frvcharges;
using frvifpar::Record;

// Works the interface folder, its context menu commands and the interface sheet against the
// simulated system of the fixture. A test fills the general record and the map of interfaces,
// calls online() with a version, opens the folder, and registers handlers for the sheets and
// messages before it runs the command that raises them. The checks then compare the system's map,
// the create, set and delete counts, and the container behind the folder. The purpose bits run
// through most tests: an interface may also serve other purposes, and those must survive whatever
// is done here.
constexpr int kArt = 465, kTyp = 498, kModule = 182, kFormat = 479;

// The defaults describe a printer on V24-1 in frame 1, slot 17, the place the sheet offers as "1 /
// 17 (Control)". `purposes` is a bit set: 0x1 is recording, 0x1000 the printer purpose, 0x200
// wake-up.
Record Interface(uint32_t ifid, uint32_t purposes, uint32_t art = VS_IFART_DRUCKER, uint32_t typ = VS_IFTYP_V24_1,
                 uint32_t ra = 1, uint32_t eb = 17) {
  // Zeroing the whole record matters to the tests that copy text into it without a terminator.
  Record r{};
  auto& h = r.ifpar3;
  h.ifid = ifid;
  h.applikationen = purposes;
  h.art = static_cast<vs_ifart_t>(art);
  h.typ = static_cast<vs_iftyp_t>(typ);
  h.ra = ra;
  h.eb = eb;
  h.ifstate = VS_IFSTATE_OK;
  h.einzelzaehlung = VS_IFBETRIEB_HAUPT;
  h.summenzaehlung = h.monatsreport = VS_IFBETRIEB_OHNE;
  h.format = VS_EZFORMAT_0;
  h.leerzeichen = 2;
  return r;
}

// Chooses an entry as a user does, by its text, so tests do not depend on list positions. If the
// text is not offered, the selection stays unchanged and -1 comes back; callers that need the
// entry check for >= 0.
int SelectText(ui::PropertyPage& page, int id, const std::string& text) {
  const int index = page.ctl(id).find_string_exact(text);
  if (index >= 0) page.select(id, index);
  return index;
}

// Rows are addressed by interface id; the items for the folder are built from the ids for each
// call.
class InterfacesTest : public ChargeListTest {
 protected:
  // The interface folder as a user reaches it: the root, "Call data recording", "Output interfaces".
  ComPtr<shell::IShellFolder> InterfaceFolder() { return ListFolder(2); }
  std::vector<uint32_t> Numbers(shell::IShellFolder* folder) { return ListedKeys(folder, &InterfaceNumber); }
  std::string Cell(shell::IShellFolder* folder, uint32_t ifid, int column) {
    return ListCell(folder, MakeInterfaceItem(ifid), column);
  }
  HRESULT Command(shell::IShellFolder* folder, std::vector<uint32_t> numbers, const char* verb) {
    std::vector<shell::LPITEMIDLIST> owned;
    // The items keep the order of the ids, and the delete test relies on it when it expects
    // interface 3 as the second one deleted.
    for (uint32_t n : numbers) owned.push_back(MakeInterfaceItem(n));
    return ListCommand(folder, owned, verb);
  }
};

// Versions 1 and 2 know only the recording purpose; from version 3 the printer purpose counts too.
TEST_F(InterfacesTest, TheFolderListsTheInterfacesOfTheChargePurposes) {
  struct Case {
    int version;
    std::vector<uint32_t> listed;
  } cases[] = {{1, {1, 3}}, {2, {1, 3}}, {5, {1, 3, 4}}, {13, {1, 3, 4}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    record = general(4);
    // One interface for each combination: recording only, a foreign purpose, both charge purposes,
    // printer only. Interface 4 is the one that separates the versions, and interface 3 must
    // appear once although two bits match.
    interfaces = {{1, Interface(1, 0x1)}, {2, Interface(2, 0x80)}, {3, Interface(3, 0x1001)}, {4, Interface(4, 0x1000)}};
    online(c.version);
    auto folder = InterfaceFolder();
    EXPECT_EQ(Numbers(folder.get()), c.listed);
  }
}

// The column set follows the recording type when a folder is made, for both folders that have two.
TEST_F(InterfacesTest, AFolderMadeAfterARecordingTypeChangeHasTheOtherColumns) {
  for (uint32_t type : {4u, 3u}) {
    SCOPED_TRACE(type);
    record = general(type);
    online(5);
    auto folder = InterfaceFolder();
    ComPtr<Ferovan::IFrvShellFolder> frv;
    folder->QueryInterface(Ferovan::IFrvShellFolder::iid, frv.put_void());
    // Type 4 has 16 columns and type 3 has 12; "Status" is last in both, at index 15 or 11.
    const int count = type == 4 ? 16 : 12;
    char title[128];
    Ferovan::LVCOLUMNA column;
    column.pszText = title;
    column.cchTextMax = sizeof title;
    EXPECT_EQ(frv->GetListViewColumn(count - 1, &column), S_OK);
    EXPECT_EQ(std::string(title), "Status");
    // S_FALSE is how the folder reports the end of its columns. It is a success code, so a caller
    // that only tests for failure would not notice the end.
    EXPECT_EQ(frv->GetListViewColumn(count, &column), S_FALSE);
  }
}

// Interface 3 carries 0x1201, that is recording, wake-up and printer. Delete passes 0x1001 to the
// system, which leaves 0x200 behind.
TEST_F(InterfacesTest, DeleteTakesOnlyTheChargePurposesAway) {
  for (int version : {5, 13}) {
    SCOPED_TRACE(version);
    record = general(4);
    interfaces = {{1, Interface(1, 0x1)}, {2, Interface(2, 0x80)}, {3, Interface(3, 0x1201)}};
    // The list of deletions grows across passes, so it is emptied here to keep the count of 2
    // valid for each version.
    deleted.clear();
    online(version);
    auto folder = InterfaceFolder();
    Numbers(folder.get());
    host.expect_message("Do you really want to delete the interface V24-1 (1/17) ?", ui::IDNO);
    // Answering No is not an error: the command returns S_FALSE and sends nothing to the system.
    EXPECT_EQ(Command(folder.get(), {3}, "delete"), S_FALSE);
    EXPECT_TRUE(deleted.empty());
    host.expect_message("Do you really want to delete the interface", ui::IDYES);
    EXPECT_EQ(Command(folder.get(), {1, 3}, "delete"), S_OK);
    ASSERT_EQ(deleted.size(), 2u);
    EXPECT_EQ(deleted[1].ifpar3.ifid, 3u);
    EXPECT_EQ(deleted[1].ifpar3.applikationen, 0x1001u);
    // Version 13 deletes through the ifpar4 call and version 5 through ifpar3, once per interface;
    // the rest of the result must be the same for both.
    EXPECT_EQ(calls(version == 13 ? "ifpar4_delete" : "ifpar3_delete"), 2u);
    // Interface 1 had no purpose but recording and disappears; 2 was not selected, and 3 lives on
    // for its other purpose.
    ASSERT_EQ(interfaces.size(), 2u);
    EXPECT_EQ(interfaces[3].ifpar3.applikationen, 0x200u) << "the wake-up purpose stays";
    // The container holds only interfaces with a charge purpose, so 3 has to leave it although the
    // system still has it.
    EXPECT_TRUE(CurrentInterfaceContainer().numbers().empty());
  }
}

TEST_F(InterfacesTest, TheRowsShowWhatTheOutputTypeHas) {
  record = general(4);
  Record computer = Interface(1, 0x1, VS_IFART_COMPUTER, VS_IFTYP_ETHERNET);
  // The address has exactly 8 characters; the zeroed record supplies the terminator.
  std::memcpy(computer.ifpar3.ipaddr.ipaddr, "10.0.0.5", 8);
  computer.ifpar3.port = 2000;
  // An output type of 0 stands for none, which leaves column 0 empty while the place is still
  // shown.
  Record silent = Interface(2, 0x1, 0);
  Record phone = Interface(3, 0x1001, VS_IFART_DRUCKER, VS_IFTYP_EGV24);
  std::memcpy(phone.ifpar3.egrnr.tlnrnr, "2104", 4);  // not terminated, as the service hands it out
  // No terminator is copied after the 16 characters, so the expected cell shows that the name ends
  // after them and does not run on.
  std::memset(phone.ifpar3.egname.tlnname, 'R', 16);
  interfaces = {{1, computer}, {2, silent}, {3, phone}};
  online(5);
  auto folder = InterfaceFolder();
  Numbers(folder.get());
  EXPECT_EQ(Cell(folder.get(), 1, 1), "Ethernet (10.0.0.5:2000)");
  // Columns that do not apply to a computer show a dash instead of a value left in the record.
  for (int column : {4, 5, 13, 14}) EXPECT_EQ(Cell(folder.get(), 1, column), "-") << column;
  EXPECT_EQ(Cell(folder.get(), 2, 0), "") << "no output type: only the interface is shown";
  EXPECT_EQ(Cell(folder.get(), 2, 1), "V24-1 (1/17 - 1)");
  EXPECT_EQ(Cell(folder.get(), 3, 1), "V24 terminal (2104/" + std::string(16, 'R') + ")");
  EXPECT_EQ(Cell(folder.get(), 3, 13), "2");
}

// The kind decides first: Ethernet, V24-1, V24-2, then the telephones. Among those, call numbers
// compare as numbers, so 9 comes before 10, where a text comparison would put 10 first.
TEST_F(InterfacesTest, InterfacesSortByKindThenPlace) {
  record = general(4);
  auto phone = [](uint32_t ifid, const char* number) {
    Record r = Interface(ifid, 0x1, VS_IFART_DRUCKER, VS_IFTYP_EGV24);
    std::memcpy(r.ifpar3.egrnr.tlnrnr, number, std::strlen(number));
    return r;
  };
  interfaces = {{1, phone(1, "10")}, {2, phone(2, "9")}, {3, Interface(3, 0x1, VS_IFART_COMPUTER, VS_IFTYP_ETHERNET)},
                {4, Interface(4, 0x1, VS_IFART_DRUCKER, VS_IFTYP_V24_2, 2, 17)},
                {5, Interface(5, 0x1, VS_IFART_DRUCKER, VS_IFTYP_V24_1, 1, 18)}};
  online(5);
  auto folder = InterfaceFolder();
  std::vector<uint32_t> numbers = Numbers(folder.get());
  std::sort(numbers.begin(), numbers.end(), [&](uint32_t a, uint32_t b) {
    shell::LPITEMIDLIST x = MakeInterfaceItem(a), y = MakeInterfaceItem(b);
    const HRESULT hr = folder->CompareIDs(1, x, y);
    shell::free_list(x);
    shell::free_list(y);
    // The order sits in the low 16 bits as a signed number, so 0xFFFF means -1. Testing the whole
    // HRESULT for a negative value would test for failure instead.
    return static_cast<int16_t>(hr & 0xFFFF) < 0;
  });
  EXPECT_EQ(numbers, (std::vector<uint32_t>{3, 5, 4, 2, 1}));
  shell::LPITEMIDLIST x = MakeInterfaceItem(1), y = MakeInterfaceItem(2);
  // Columns count from 0, so 15 is the last valid one.
  EXPECT_EQ(folder->CompareIDs(16, x, y), E_INVALIDARG) << "the 16-column set has no column 16";
  shell::free_list(x);
  shell::free_list(y);
}

// A new interface: created where the place is free, the ticket format of a computer made one
// of the computer formats; Apply then OK writes the created interface with set.
TEST_F(InterfacesTest, ANewComputerInterfaceIsCreatedOnceAndThenSet) {
  for (int version : {5, 13}) {
    SCOPED_TRACE(version);
    record = general(4);
    interfaces.clear();
    // Both counters run on across passes and would otherwise reach 2 in the second version.
    interface_creates = interface_writes = 0;
    online(version);
    auto folder = InterfaceFolder();
    Numbers(folder.get());
    host.expect_sheet("New interface", [&](ui::PropertySheet& sheet) {
      ui::PropertyPage& page = sheet.page(0);
      // The output type comes first because the connection types on offer depend on it: a
      // computer, for example, gets no "V24 terminal".
      EXPECT_GE(SelectText(page, kArt, "Computer"), 0);
      EXPECT_GE(SelectText(page, kTyp, "V24-1"), 0);
      EXPECT_GE(SelectText(page, kModule, "1 / 18"), 0);
      // Apply creates the interface and keeps the sheet open. From then on the sheet has to treat
      // it as existing, or OK would create it a second time.
      EXPECT_TRUE(sheet.press(ui::SheetButton::Apply));
      EXPECT_FALSE(page.is_enabled(kArt)) << "the place is fixed once created";
      EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
    });
    ComPtr<shell::IContextMenu> background;
    ASSERT_EQ(folder->CreateViewObject(0, shell::IContextMenu::iid, background.put_void()), S_OK);
    ui::Menu menu;
    // The menu is filled before a command is invoked, with command ids starting at 1.
    ASSERT_TRUE(platform::com::SUCCEEDED(background->QueryContextMenu(menu, 0, 1, 0x7FFF, 0)));
    shell::CMINVOKECOMMANDINFO info;
    // The command is given as a number in the pointer instead of a verb string; by shell
    // convention it counts from the first id passed to QueryContextMenu.
    info.lpVerb = shell::make_intresource(12);
    EXPECT_EQ(background->InvokeCommand(&info), S_OK);
    EXPECT_EQ(interface_creates, 1);
    EXPECT_EQ(interface_writes, 1);
    ASSERT_EQ(interfaces.size(), 1u);
    const auto& h = interfaces.begin()->second.ifpar3;
    EXPECT_EQ(h.ra, 1u);
    // The chosen text "1 / 18" is split into frame 1 and slot 18.
    EXPECT_EQ(h.eb, 18u);
    EXPECT_EQ(h.format, VS_EZFORMAT_10) << "format 0 is no computer format";
    // A new interface gets the recording purpose alone, not the printer purpose 0x1000.
    EXPECT_EQ(h.applikationen, 0x1u);
    // The system assigns the id, and the container must know it without the folder being listed
    // again.
    EXPECT_EQ(CurrentInterfaceContainer().numbers(), std::vector<uint32_t>{h.ifid});
  }
}

TEST_F(InterfacesTest, APlaceInUseIsTakenOverOrRefusedByItsOutputType) {
  struct Case {
    uint32_t existing_art;
    const char* refused;
  } cases[] = {
      {VS_IFART_COMPUTER, "already configured as a computer interface"},
      {VS_IFART_DRUCKER, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.existing_art);
    record = general(4);
    // The interface serves only wake-up, so the folder does not list it, yet its place 1/17 is
    // occupied. The sheet therefore has to look at all interfaces of the system, not just at the
    // listed ones.
    interfaces = {{6, Interface(6, 0x200, c.existing_art, VS_IFTYP_V24_1, 1, 17)}};
    interface_creates = interface_writes = 0;
    online(5);
    auto folder = InterfaceFolder();
    EXPECT_TRUE(Numbers(folder.get()).empty());
    host.expect_sheet("New interface", [&](ui::PropertySheet& sheet) {
      ui::PropertyPage& page = sheet.page(0);
      SelectText(page, kArt, "Printer");
      SelectText(page, kTyp, "V24-1");
      SelectText(page, kModule, "1 / 17 (Control)");
      if (c.refused) {
        host.expect_message(c.refused, ui::IDOK);
        EXPECT_FALSE(sheet.press(ui::SheetButton::Ok));
        sheet.press(ui::SheetButton::Cancel);
      } else {
        EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
      }
    });
    shell::CMINVOKECOMMANDINFO info;
    info.lpVerb = shell::make_intresource(12);
    ComPtr<shell::IContextMenu> background;
    folder->CreateViewObject(0, shell::IContextMenu::iid, background.put_void());
    ui::Menu menu;
    background->QueryContextMenu(menu, 0, 1, 0x7FFF, 0);
    EXPECT_EQ(background->InvokeCommand(&info), S_OK);
    EXPECT_EQ(interface_creates, 0);
    // Taking over is a set on the existing interface, never a create; a refusal writes nothing.
    EXPECT_EQ(interface_writes, c.refused ? 0 : 1);
    // The recording bit is added to what is there, 0x200 | 0x1 = 0x201, so the wake-up purpose is
    // kept.
    EXPECT_EQ(interfaces[6].ifpar3.applikationen, c.refused ? 0x200u : 0x201u);
    EXPECT_EQ(CurrentInterfaceContainer().numbers(), c.refused ? std::vector<uint32_t>{} : std::vector<uint32_t>{6});
  }
}

// Places out of range are refused with their message and the sheet stays open.
TEST_F(InterfacesTest, PlacesOutOfRangeAreRefused) {
  // Each value lies outside its range: frame 5 against 1 to 4, slot 16 against 17 to 19, port 80
  // against 1025 to 65000. Under version 1 the place is typed into fields, while the later
  // versions tested here choose it from a list.
  struct Case {
    int version;
    const char* art;
    const char* typ;
    int field;
    const char* typed;
    const char* message;
  } cases[] = {
      {1, "Printer", "V24-1", 499, "5", "A value between 1 and 4 must be entered as the frame."},
      {1, "Printer", "V24-2", 500, "16", "The interfaces are only present on the modules with slots 17 to 19 ."},
      {5, "Computer", "Ethernet", 507, "80", "A value between 1025 and 65000 must be entered as the port."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    record = general(4);
    interfaces.clear();
    interface_creates = 0;
    online(c.version);
    host.expect_sheet("New interface", [&](ui::PropertySheet& sheet) {
      ui::PropertyPage& page = sheet.page(0);
      // A failing ASSERT leaves only this handler, not the test, so the lines after the sheet
      // would still run.
      ASSERT_GE(SelectText(page, kArt, c.art), 0);
      ASSERT_GE(SelectText(page, kTyp, c.typ), 0);
      page.type(c.field, c.typed);
      host.expect_message(c.message, ui::IDOK);
      EXPECT_FALSE(sheet.press(ui::SheetButton::Ok));
      // The focus must land on the refused field, so the user can correct it at once.
      EXPECT_EQ(page.focus(), c.field);
      sheet.press(ui::SheetButton::Cancel);
    });
    // The sheet is opened directly with the id that marks a new interface; no folder or menu is
    // involved.
    Record fresh = Interface(frvifpar::kNewIfid, 0, VS_IFART_DRUCKER, VS_IFTYP_V24_1);
    ShowInterfaceSheet(0, fresh);
    EXPECT_EQ(interface_creates, 0);
  }
}

// A printer on a telephone's V.24 port: only the two models with that port are taken.
TEST_F(InterfacesTest, OnlyATelephoneWithAV24PortCarriesAnInterface) {
  record = general(4);
  // 2104 is a model with the port and 2105 one without; 3000, tried below, is no terminal at all.
  terminals = {{"2104", VS_EGTYPHW_YW54}, {"2105", VS_EGTYPHW_YW56_IP}};
  online(3);
  auto folder = InterfaceFolder();
  Numbers(folder.get());
  host.expect_sheet("New interface", [&](ui::PropertySheet& sheet) {
    ui::PropertyPage& page = sheet.page(0);
    SelectText(page, kArt, "Printer");
    ASSERT_GE(SelectText(page, kTyp, "V24 terminal"), 0);
    // A wrong model and an unknown number get the same message, and the sheet stays open after
    // each, so one sheet carries all three attempts.
    for (const char* refused : {"2105", "3000"}) {
      page.type(495, refused);
      host.expect_message(std::string("The terminal ") + refused + " cannot be used as an interface.", ui::IDOK);
      EXPECT_FALSE(sheet.press(ui::SheetButton::Ok));
    }
    page.type(495, "2104");
    // The name is filled in as soon as the number is typed, before OK.
    EXPECT_EQ(page.text(496), "Desk") << "the terminal's name";
    EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
  });
  ComPtr<shell::IContextMenu> background;
  folder->CreateViewObject(0, shell::IContextMenu::iid, background.put_void());
  ui::Menu menu;
  background->QueryContextMenu(menu, 0, 1, 0x7FFF, 0);
  shell::CMINVOKECOMMANDINFO info;
  info.lpVerb = shell::make_intresource(12);
  EXPECT_EQ(background->InvokeCommand(&info), S_OK);
  ASSERT_EQ(interfaces.size(), 1u);
  EXPECT_EQ(frvifpar::CallNumber(interfaces.begin()->second), "2104");
  EXPECT_EQ(interfaces.begin()->second.ifpar3.typ, VS_IFTYP_EGV24);
}

TEST_F(InterfacesTest, NoInterfaceIsCreatedBeyondTheMaximum) {
  record = general(4);
  // The system is filled with wake-up interfaces, which the folder does not list but which count
  // towards the maximum. They all sit on 1/17, so the place 1/18 chosen below is free and only the
  // maximum can cause the refusal.
  for (uint32_t i = 1; i <= interface_maximum; ++i) interfaces[i] = Interface(i, 0x200, VS_IFART_DRUCKER, VS_IFTYP_USB);
  online(5);
  auto folder = InterfaceFolder();
  Numbers(folder.get());
  host.expect_sheet("New interface", [&](ui::PropertySheet& sheet) {
    SelectText(sheet.page(0), kModule, "1 / 18");
    // The text contains the number itself, so it matches only while the fixture's maximum is 8.
    host.expect_message("The maximum number of 8 interfaces has been reached.", ui::IDOK);
    EXPECT_FALSE(sheet.press(ui::SheetButton::Ok));
    sheet.press(ui::SheetButton::Cancel);
  });
  ComPtr<shell::IContextMenu> background;
  folder->CreateViewObject(0, shell::IContextMenu::iid, background.put_void());
  ui::Menu menu;
  background->QueryContextMenu(menu, 0, 1, 0x7FFF, 0);
  shell::CMINVOKECOMMANDINFO info;
  info.lpVerb = shell::make_intresource(12);
  EXPECT_EQ(background->InvokeCommand(&info), S_OK);
  // The limit is checked before the system is asked, so not even an attempt to create is made.
  EXPECT_EQ(calls("ifpar3_create"), 0u);
}

TEST_F(InterfacesTest, AComputerOffersItsFormatsAndNoTerminal) {
  record = general(4);
  interfaces = {{3, Interface(3, 0x1, VS_IFART_COMPUTER, VS_IFTYP_V24_1)}};
  // This format is not among those a computer can use, so the sheet has to show another one in its
  // place.
  interfaces[3].ifpar3.format = VS_EZFORMAT_2;
  online(6);
  auto folder = InterfaceFolder();
  Numbers(folder.get());
  host.expect_sheet("Output interface No. 3", [&](ui::PropertySheet& sheet) {
    ui::PropertyPage& page = sheet.page(0);
    // As after Apply on a new interface, the output type of an existing one can no longer be
    // changed.
    EXPECT_FALSE(page.is_enabled(kArt));
    EXPECT_EQ(page.ctl(kTyp).find_string_exact("V24 terminal"), -1);
    EXPECT_GE(page.ctl(kTyp).find_string_exact("Ethernet"), 0);
    sheet.select_page(1);
    ui::PropertyPage& output = sheet.page(1);
    EXPECT_EQ(output.ctl(kFormat).items.size(), 3u);
    // The format list has no entry for the stored value; index 1 is the fallback, not the first
    // entry.
    EXPECT_EQ(output.cur_sel(kFormat), 1) << "a format no computer takes shows the standard CI format";
    sheet.press(ui::SheetButton::Cancel);
  });
  // Closing the sheet with Cancel still counts as a command carried out, hence S_OK and not the
  // S_FALSE of a declined delete.
  EXPECT_EQ(Command(folder.get(), {3}, "properties"), S_OK);
}

}  // namespace
}  // namespace charges_test
