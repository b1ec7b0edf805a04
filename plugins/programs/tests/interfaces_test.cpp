// The application interface folder, its commands and the computer-interface sheet as a user
// works them, over a FakeTelvo.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/language.h"
#include "programs_fixture.h"

namespace programs_test {
namespace {

using namespace frvprograms;

// `interfaces` is the server's side and CurrentAppIfContainer() the plug-in's cache. Each test
// lists the folder through Numbers after online() and before it uses a cell, a command or a sheet.
// A listing after Clear() loads the records anew, so a test that rearranges `interfaces` and wants
// the cache to follow does both.
class InterfacesTest : public ProgramsTest {
 protected:
  std::vector<uint32_t> Numbers(shell::IShellFolder* folder) { return Listed(folder, &AppIfNumber); }
  std::string IfCell(shell::IShellFolder* folder, uint32_t ifid, int column) {
    return Cell(folder, MakeAppIfItem(ifid), column);
  }
  // Builds a fresh item for each number, in the order given, which is also the order of the
  // selection. Command frees them, so nothing is released here.
  HRESULT IfCommand(shell::IShellFolder* folder, std::vector<uint32_t> numbers, const char* verb, ui::Menu* shown = nullptr) {
    std::vector<shell::LPITEMIDLIST> owned;
    for (uint32_t n : numbers) owned.push_back(MakeAppIfItem(n));
    return Command(folder, owned, verb, shown);
  }
  // The sheet of a new interface from the folder's background menu, `script` working its page.
  void AddInterface(shell::IShellFolder* folder, std::function<void(ui::PropertySheet&, ui::PropertyPage&)> script,
                    const char* caption = "New interface") {
    ComPtr<shell::IContextMenu> menu;
    ASSERT_EQ(folder->CreateViewObject(0, shell::IContextMenu::iid, menu.put_void()), S_OK);
    ui::Menu popup;
    ASSERT_TRUE(platform::com::SUCCEEDED(menu->QueryContextMenu(popup, 0, 1, 0x7FFF, 0)));
    // The script has to be registered before InvokeCommand, because the sheet opens and is worked
    // while that call runs. It is captured by reference, so it has to be used up before this
    // helper returns.
    host.expect_sheet(caption, [&](ui::PropertySheet& sheet) { script(sheet, sheet.page(0)); });
    shell::CMINVOKECOMMANDINFO info;
    // A command can be invoked by number instead of by a verb string: the number travels in the
    // pointer value. It is the offset from the first id given to QueryContextMenu, so the 1 passed
    // there is not added.
    info.lpVerb = reinterpret_cast<const char*>(uintptr_t{ID_NEW_INTERFACE - 0x8000});
    EXPECT_EQ(menu->InvokeCommand(&info), S_OK);
    // Nothing may be left in the host's queue. A message box that a script expected but that did
    // not come up therefore fails here, even if the script itself ran through.
    EXPECT_EQ(host.pending(), 0u);
  }
  static void Choose(ui::PropertyPage& page, const std::string& application) {
    const int row = page.ctl(IDC_IF_APPS).find_string_exact(application);
    // A fatal assertion leaves only Choose. The calling script goes on without a selection, so
    // failures reported after this one may merely follow from it.
    ASSERT_GE(row, 0) << application;
    page.select_items(IDC_IF_APPS, {row});
  }
};

// The application list is searched by the text the product's own string function gives, so the
// tests hold no copy of the names and work in the current language.
std::string AppText(uint32_t type) { return TextOf(FrvGetStringFromApptyp, static_cast<vs_lizenz_t>(type)); }

TEST_F(InterfacesTest, TheFolderListsEveryInterfaceWithTheColumnsOfItsVersion) {
  // The three versions meet the three record generations the fixture scripts: ifpar2 at version 2,
  // ifpar3 at 12 and ifpar4 at 13.
  for (int version : {2, 12, 13}) {
    SCOPED_TRACE(version);
    Record printer = Interface(3, 0x1000, VS_IFART_DRUCKER, VS_IFTYP_V24_2, 2, 18);
    printer.ifpar3.summenzaehlung = VS_IFBETRIEB_HAUPT;
    // Interface 2 has no application bit at all (purposes 0) and interface 3 is a printer. Both
    // have to be listed, since neither the use nor the kind filters the folder.
    interfaces = {{1, Interface(1, 0x80)}, {2, Interface(2, 0, 0)}, {3, printer}};
    online(version);
    auto folder = InterfaceFolder();
    EXPECT_EQ(Numbers(folder.get()), (std::vector<uint32_t>{1, 2, 3})) << "printers and unused ones too";
    EXPECT_EQ(g_interface_count, 3u);
    // Records of versions 1 and 2 carry no tenant: the cache gives them tenant 1.
    EXPECT_EQ(CurrentAppIfContainer().record(1).ifpar3.appfirma, version == 2 ? 1u : 0u);
    ComPtr<Ferovan::IFrvShellFolder> frv;
    folder->QueryInterface(Ferovan::IFrvShellFolder::iid, frv.put_void());
    char title[64];
    Ferovan::LVCOLUMNA column;
    column.pszText = title;
    column.cchTextMax = sizeof title;
    // Version 13 has one column more, so the last one, "Status", moves from index 10 to 11. The
    // index after it has to give S_FALSE, which tells the caller that the columns end there.
    EXPECT_EQ(frv->GetListViewColumn(version == 13 ? 11 : 10, &column), S_OK);
    EXPECT_EQ(std::string(title), "Status");
    EXPECT_EQ(frv->GetListViewColumn(version == 13 ? 12 : 11, &column), platform::com::S_FALSE);
    // The additional column of version 13 lies before the sum charging, so this index moves by one
    // as well, from 8 to 9.
    const int sum = version == 13 ? 9 : 8;
    // The cell is built from type, place and port: V24-2 with ra 2 and eb 18 gives "2/18", and the
    // second port adds "-2". Interface 2 below, with the fixture's defaults, gives "1/17-1" in the
    // same way.
    EXPECT_EQ(IfCell(folder.get(), 3, 1), "V24-2 (2/18-2)");
    EXPECT_EQ(IfCell(folder.get(), 3, sum), TextOf(FrvGetStringFromIfBetrieb, VS_IFBETRIEB_HAUPT));
    EXPECT_EQ(IfCell(folder.get(), 1, sum), "-") << "a computer interface has no sum charging";
    EXPECT_EQ(IfCell(folder.get(), 2, 0), "") << "no use: only the interface is shown";
    EXPECT_EQ(IfCell(folder.get(), 2, 1), "V24-1 (1/17-1)");
  }
}

// Ethernet first (by the text of port and address), then module ports, then terminal ports.
TEST_F(InterfacesTest, SortingByInterfacePutsEthernetFirstAndTerminalsLast) {
  // `b` is copied before the ports are set, so the two Ethernet records differ in number and port
  // alone.
  Record a = Interface(1, 0x80, VS_IFART_COMPUTER, VS_IFTYP_ETHERNET), b = a;
  a.ifpar3.port = 10000;
  b.ifpar3.ifid = 2;
  b.ifpar3.port = 5000;
  Record terminal = Interface(3, 0x80, VS_IFART_COMPUTER, VS_IFTYP_EGV24);
  // A terminal port is placed by the number of its terminal, not by ra and eb, and so the cell
  // shows "(21)" at the end of this test.
  put(terminal.ifpar3.egrnr.tlnrnr, "21");
  Record module = Interface(4, 0x80);
  interfaces = {{1, a}, {2, b}, {3, terminal}, {4, module}};
  online(13);
  auto folder = InterfaceFolder();
  Numbers(folder.get());
  auto order = [&](uint32_t x, uint32_t y) {
    shell::LPITEMIDLIST p = MakeAppIfItem(x), q = MakeAppIfItem(y);
    // CompareIDs returns the order in the low 16 bits of its result. Without the cast to a signed
    // 16-bit value, "before" would read as 65535 instead of -1. The first argument, 1, chooses the
    // interface column.
    const int16_t r = static_cast<int16_t>(folder->CompareIDs(1, p, q) & 0xFFFF);
    shell::free_list(p);
    shell::free_list(q);
    return r;
  };
  // The order is that of text, not of numbers: '1' comes before '5', so port 10000 stands ahead of
  // port 5000.
  EXPECT_EQ(order(1, 2), -1) << "\"10000 (...)\" before \"5000 (...)\"";
  EXPECT_EQ(order(2, 4), -1);
  EXPECT_EQ(order(4, 3), -1);
  EXPECT_EQ(IfCell(folder.get(), 3, 1), "V24 terminal (21)");
}

TEST_F(InterfacesTest, APrinterInterfaceHasNoPropertiesCommand) {
  interfaces = {{1, Interface(1, 0x80)}, {2, Interface(2, 0x1000, VS_IFART_DRUCKER)}};
  online(13);
  auto folder = InterfaceFolder();
  Numbers(folder.get());
  ui::Menu computer, printer;
  IfCommand(folder.get(), {1}, nullptr, &computer);
  IfCommand(folder.get(), {2}, nullptr, &printer);
  // In the filled menu an entry's id is the first id, 1, plus the command's offset. The position
  // found in the computer's menu is used for the printer's menu too, so the test also relies on
  // both having the same layout.
  const size_t at = *computer.position_of(1 + (ID_IF_PROPERTIES - 0x8000));
  EXPECT_TRUE(computer.at(at).is_default);
  EXPECT_TRUE(printer.at(at).grayed);
  EXPECT_FALSE(printer.at(at).is_default);
  shell::LPITEMIDLIST item = MakeAppIfItem(2);
  shell::LPCITEMIDLIST items[] = {item};
  // The mask goes in as the question and comes back as the answer. Both bits are asked for, and
  // the property sheet bit has to be cleared for a printer while the delete bit stays.
  Ferovan::ULONG asked = shell::SFGAO_CANDELETE | shell::SFGAO_HASPROPSHEET;
  EXPECT_EQ(folder->GetAttributesOf(1, items, &asked), S_OK);
  EXPECT_EQ(asked, static_cast<Ferovan::ULONG>(shell::SFGAO_CANDELETE));
  shell::free_list(item);
  EXPECT_EQ(IfCommand(folder.get(), {1}, "Properties"), platform::com::E_INVALIDARG) << "verbs are case-sensitive";
}

// The confirmation names the first interface and warns of its charge and wake-up output; every
// selected interface is then deleted for all applications.
TEST_F(InterfacesTest, DeleteWarnsOfChargeOutputAndRemovesEveryUse) {
  interfaces = {{1, Interface(1, 0x80 | 0x1000)}, {2, Interface(2, 0x80)}, {3, Interface(3, 0x80)}};
  online(13);
  auto folder = InterfaceFolder();
  Numbers(folder.get());
  // Answering No ends the command with S_FALSE before the first delete, so the server still holds
  // its three records.
  host.expect_message("Charges are also output via this interface", ui::IDNO);
  EXPECT_EQ(IfCommand(folder.get(), {1, 2, 3}, "delete"), platform::com::S_FALSE);
  EXPECT_EQ(interfaces.size(), 3u);
  // Interfaces 1 and 2 are deleted and the third fails, so the command ends with E_FAIL. What was
  // deleted before the failure stays deleted: two requests are logged and one record is left on
  // the server and in the cache.
  fail_delete_of = 3;
  // The confirmation names the place without the port, "1/17", while the folder's column shows
  // "1/17-1".
  host.expect_message("Do you still want to delete the interface V24-1 (1/17) ?", ui::IDYES);
  host.expect_message("", ui::IDOK);
  EXPECT_EQ(IfCommand(folder.get(), {1, 2, 3}, "delete"), platform::com::E_FAIL);
  ASSERT_EQ(deleted.size(), 2u);
  // The request carries every application bit, although interface 1 was stored with just 0x80 and
  // 0x1000. This removes the interface for each application, not for a single one.
  EXPECT_EQ(deleted[0].ifpar3.applikationen, 0xFFFFFFFFu);
  EXPECT_EQ(CurrentAppIfContainer().numbers(), std::vector<uint32_t>{3}) << "the failing one and those after stay";
  EXPECT_EQ(interfaces.size(), 1u);

  interfaces = {{4, Interface(4, 0x200 | 0x1)}};
  // The new record was arranged behind the plug-in's back. The cache has to be emptied and the
  // folder listed again before item 4 can be used.
  CurrentAppIfContainer().Clear();
  Numbers(folder.get());
  // The text depends on the stored bits: 0x1000 brought the warning about charges above, while
  // 0x200 together with 0x1 brings the one that names wake-up data too.
  host.expect_message("Charges and wake-up data are also output via this interface", ui::IDNO);
  IfCommand(folder.get(), {4}, "delete");
}

// A refill replaces the records: an interface removed by another program since keeps none.
TEST_F(InterfacesTest, ARefillKeepsNoRecordOfAnInterfaceRemovedMeanwhile) {
  interfaces = {{1, Interface(1, 0x80)}, {2, Interface(2, 0x80)}};
  online(13);
  auto folder = InterfaceFolder();
  EXPECT_EQ(Numbers(folder.get()), (std::vector<uint32_t>{1, 2}));
  // Erasing from the fake's map stands for another program's delete, since the plug-in gets no
  // notice of it.
  interfaces.erase(2);
  CurrentAppIfContainer().Clear();
  EXPECT_EQ(Numbers(folder.get()), std::vector<uint32_t>{1});
  EXPECT_EQ(CurrentAppIfContainer().record(1).ifpar3.ifid, 1u);
  // Asking for an unknown number throws, while update() below reports it as false and does not add
  // the record. A late answer for a removed interface therefore cannot bring it back.
  EXPECT_THROW(CurrentAppIfContainer().record(2), Ferovan::CPidlContainer::e_unknown_pidl);
  EXPECT_FALSE(CurrentAppIfContainer().update(Interface(2, 0x80))) << "no record left to update";
}

// A new interface at a place where a computer interface stands joins it: its applications are
// added; a different application number is asked about; the merge is told in a box, with what
// became of the typed label (taken where the stored interface has none, else the stored kept).
TEST_F(InterfacesTest, ANewInterfaceAtAnOccupiedPlaceIsMerged) {
  struct Case {
    int answer;
    const char* number;  // the stored interface's application number afterwards
    uint32_t applications;
    const char* stored_label;
    const char* label;  // the stored interface's label afterwards
    const char* told;   // the end of the box after the merge; null: none
  } cases[] = {
      {ui::IDCANCEL, "300", 0x80, "", "", nullptr},
      {ui::IDYES, "301", 0x80 | 0x2, "", "Kasse", "stay as stored. It takes the label \"Kasse\"."},
      {ui::IDNO, "300", 0x80 | 0x2, "Hotel", "Hotel",
       "stay as stored. The label \"Kasse\" was not taken: the interface keeps its label \"Hotel\"."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    apps = {App(1, "", true), App(13, "", true)};
    // The stored interface uses the fixture's default place, V24-1 at 1/17, which is also what the
    // fake offers as the default record. The new sheet therefore opens on an occupied place
    // without the script choosing one.
    Record stored = Interface(1, 0x80);
    put(stored.ifpar3.apprnr.tlnrnr, "300");
    put(stored.ifname.ifname, c.stored_label);
    // This differs from the default of 9600 that the sheet shows, so a merge that wrote the
    // sheet's settings over the stored ones would be noticed.
    stored.ifpar3.baudrate = VS_BAUD_1200;
    interfaces = {{1, stored}};
    // The three cases share one fixture object, so the counters have to start again at zero for
    // the checks after each sheet to hold.
    interface_writes = interface_creates = 0;
    online(13);
    auto folder = InterfaceFolder();
    Numbers(folder.get());
    AddInterface(folder.get(), [&](ui::PropertySheet& sheet, ui::PropertyPage& page) {
      EXPECT_EQ(page.text(IDC_IF_BAUD), "9600 bd");
      // Application 1 has the bit 0x2 and the stored interface 0x80 for application 13. After a
      // merge the mask is 0x80 | 0x2 = 0x82, so the old use is kept beside the new one.
      Choose(page, AppText(1));
      page.type(IDC_IF_APPNR, "301");
      page.type(IDC_IF_LABEL, "Kasse");
      // The boxes are queued in the order they come up: first the question about the number, then
      // the report of the merge. With Cancel there is no report, and nothing may be written.
      host.expect_message("Should the existing call number 300 be overwritten by the call number 301?", c.answer);
      if (c.told) host.expect_message(std::string("merged into interface No. 1, which now serves its applications too. ") +
                                          "Its type, place, baud rate and names " + c.told,
                                      ui::IDOK);
      ASSERT_TRUE(sheet.press(ui::SheetButton::Ok));
    });
    ASSERT_EQ(interfaces.size(), 1u);
    EXPECT_EQ(interface_creates, 0);
    // Yes and No both lead to one write, because the application is added in either case. They
    // differ in the number alone: 301 after Yes, 300 after No.
    EXPECT_EQ(interface_writes, c.answer == ui::IDCANCEL ? 0 : 1);
    const auto& h = interfaces[1].ifpar3;
    // The length is capped at four characters, so the comparison does not depend on a terminator
    // after a number that fills them.
    EXPECT_EQ(std::string(h.apprnr.tlnrnr, strnlen(h.apprnr.tlnrnr, 4)), c.number);
    EXPECT_EQ(h.applikationen, c.applications);
    EXPECT_EQ(h.baudrate, VS_BAUD_1200) << "the stored settings stay";
    EXPECT_EQ(std::string(interfaces[1].ifname.ifname), c.label);
  }
}

// A new V.24 interface names the module it needs: none chosen, or none the system offers.
TEST_F(InterfacesTest, ANewV24InterfaceWithoutItsModuleIsRefusedNamingTheField) {
  apps = {App(13)};
  for (const bool offered : {true, false}) {
    SCOPED_TRACE(offered);
    interfaces = {};
    // The fixture's modules 1/17 and 1/18 have to go. Otherwise the default place 1/17 would be in
    // the list and the sheet would open with a module chosen.
    boards.clear();
    // The single module is 1/19 while the default record asks for 1/17. The list then has an entry
    // but no selection, which is the first of the two refusals.
    if (offered) boards.push_back({{}, 1, 19, static_cast<vs_bgtyp_t>(1), 0});
    interface_writes = interface_creates = 0;
    online(13);
    auto folder = InterfaceFolder();
    Numbers(folder.get());
    AddInterface(folder.get(), [&](ui::PropertySheet& sheet, ui::PropertyPage& page) {
      Choose(page, AppText(13));
      ASSERT_EQ(page.ctl(IDC_IF_MODULE).cur_sel, -1) << "the default's place is not offered";
      host.expect_message(offered ? "Choose under \"Module (F/S)\" the module whose V.24 port the interface uses."
                                  : "\"Module (F/S)\" offers no module: the system has no module with a free V.24 port.",
                          ui::IDOK);
      // A refused OK returns false and leaves the sheet open for correction. The script then has
      // to end it with Cancel, and neither a create nor a write may have happened.
      EXPECT_FALSE(sheet.press(ui::SheetButton::Ok));
      EXPECT_FALSE(sheet.ended());
      sheet.press(ui::SheetButton::Cancel);
    });
    EXPECT_EQ(interface_creates + interface_writes, 0);
  }
}

TEST_F(InterfacesTest, ANewInterfaceIsRefusedAtAPrinterAndBeyondTheLimit) {
  apps = {App(13)};
  // The printer takes 1/17, the place a new interface starts at, so the first sheet runs into it
  // without choosing a module. The computer interface takes 1/18.
  interfaces = {{1, Interface(1, 0x1000, VS_IFART_DRUCKER)}, {2, Interface(2, 0x80, VS_IFART_COMPUTER, VS_IFTYP_V24_1, 1, 18)}};
  sysparams[VS_SYSPARAM_MAX_IFPAR_VAL] = 2;
  online(13);
  auto folder = InterfaceFolder();
  Numbers(folder.get());
  AddInterface(folder.get(), [&](ui::PropertySheet& sheet, ui::PropertyPage& page) {
    Choose(page, AppText(13));
    host.expect_message("has already been configured as a printer interface", ui::IDOK);
    ASSERT_TRUE(sheet.press(ui::SheetButton::Apply));
    page.select(IDC_IF_MODULE, 1);  // a free place: 1/18 is taken too, so 1/17 ... the list holds 1/17, 1/18
    sheet.press(ui::SheetButton::Cancel);
  });
  interfaces.erase(2);
  // Module 1/19 is a place no interface uses. Neither the printer's refusal nor a merge can then
  // come first, and the limit of 2 is what the sheet reports.
  boards.push_back({{}, 1, 19, static_cast<vs_bgtyp_t>(1), 0});
  AddInterface(folder.get(), [&](ui::PropertySheet& sheet, ui::PropertyPage& page) {
    Choose(page, AppText(13));
    page.select(IDC_IF_MODULE, page.ctl(IDC_IF_MODULE).find_string_exact("1 / 19"));
    host.expect_message("The maximum number of 2 interfaces has been reached.", ui::IDOK);
    ASSERT_TRUE(sheet.press(ui::SheetButton::Ok));
  });
  EXPECT_EQ(interface_creates, 0);
  EXPECT_EQ(interface_writes, 0);
}

// The add action asks the version's default record of a computer interface on V.24 port 1 and
// opens the sheet on it; Cancel changes nothing.
TEST_F(InterfacesTest, AddAsksTheDefaultRecordOfTheVersionAndCancelChangesNothing) {
  apps = {App(13)};
  online(2);
  auto folder = InterfaceFolder();
  Numbers(folder.get());
  AddInterface(folder.get(), [&](ui::PropertySheet& sheet, ui::PropertyPage& page) {
    EXPECT_EQ(page.text(IDC_IF_TYP), "V24-1");
    EXPECT_TRUE(page.is_enabled(IDC_IF_MODULE)) << "a new interface may choose its place";
    sheet.press(ui::SheetButton::Cancel);
  });
  // The count by name shows which generation was asked: a system of version 2 has to be asked
  // through ifpar2_default, and once only.
  EXPECT_EQ(calls("ifpar2_default"), 1u);
  // The fake keeps the request it was given, so these two lines check the question the plug-in
  // asked, not the default record it got back.
  EXPECT_EQ(asked_default.ifpar3.art, VS_IFART_COMPUTER);
  EXPECT_EQ(asked_default.ifpar3.typ, VS_IFTYP_V24_1);
  EXPECT_EQ(interface_creates + interface_writes, 0);
  EXPECT_TRUE(CurrentAppIfContainer().numbers().empty());
}

// An application reached through its own number and lines: its number field opens when it is
// chosen, and its line settings only for a free, valid number.
TEST_F(InterfacesTest, TheLineSettingsOpenOnlyForAFreeApplicationNumber) {
  // Application 13 brings its own number and line setting, which the page has to take over as the
  // starting value. Application 1 in the list has neither.
  vs_app2_t statistics = App(13, "", true);
  statistics.mitbelegung = vs_bool_true;
  statistics.belegungintern = vs_bool_true;
  apps = {App(1), statistics};
  // "12" is entered without the bit for a free number and so counts as assigned. "390" is not
  // entered, and the fake answers bit 31 for it, which means free.
  number_types = {{"12", 0}};
  online(3);
  auto folder = InterfaceFolder();
  Numbers(folder.get());
  AddInterface(folder.get(), [&](ui::PropertySheet& sheet, ui::PropertyPage& page) {
    EXPECT_FALSE(page.is_enabled(IDC_IF_APPNR));
    Choose(page, AppText(13));
    EXPECT_TRUE(page.is_enabled(IDC_IF_APPNR));
    EXPECT_FALSE(page.is_enabled(IDC_IF_INTERNAL)) << "no number yet";
    page.type(IDC_IF_APPNR, "390");
    EXPECT_TRUE(page.is_enabled(IDC_IF_INTERNAL));
    EXPECT_EQ(page.check_state(IDC_IF_INTERNAL), 1) << "the application's own line setting";
    EXPECT_TRUE(page.is_enabled(IDC_IF_APPNAME));
    page.type(IDC_IF_APPNR, "12");
    EXPECT_FALSE(page.is_enabled(IDC_IF_INTERNAL)) << "an assigned number";
    EXPECT_FALSE(page.is_enabled(IDC_IF_EXTERNAL));
    // Going back from the assigned number to the free one has to open the line settings again. The
    // number typed last is the one stored.
    page.type(IDC_IF_APPNR, "390");
    ASSERT_TRUE(sheet.press(ui::SheetButton::Ok));
  });
  ASSERT_EQ(interfaces.size(), 1u);
  const auto& h = interfaces.begin()->second.ifpar3;
  EXPECT_EQ(h.belegungintern, vs_bool_true);
  EXPECT_EQ(std::string(h.apprnr.tlnrnr, 3), "390");
  EXPECT_EQ(h.appfirma, 1u) << "without tenant separation the first tenant";
}

// The page of a new interface as a reader meets it in each language: the captions of its fields
// below the applications, their access letters ('&') among them, the column headings of the
// message destination, and the fields an older version does not show (name, tenant, label) left
// out there.
TEST_F(InterfacesTest, TheInterfacePageReadsInEachLanguage) {
  // The language belongs to the whole process. The guard puts it back when the test ends, also
  // when an assertion leaves early, so later tests are not read in French or German.
  const platform::ProcessLanguageReset restore;
  const struct {
    platform::Language language;
    int version;
    const char* sheet;
    const char* shown;
  } cases[] = {
      {platform::Language::English, 13, "New interface",
       "No.: | Application &No.: | Nam&e: | Line: | E&xternal: | In&ternal | Outgoing &seizure as: | Call No. | "
       "Name: | Type: | Message &dest.: | &Label:"},
      {platform::Language::German, 13, "Neue Schnittstelle",
       "Nr.: | Applikations&nummer: | Na&me: | Leitung: | E&xtern: | In&tern | &Gehende Belegung als: | Rufnummer | "
       "Name: | Typ: | Meldungs&ziel: | Beze&ichnung:"},
      {platform::Language::French, 13, "Nouvelle interface",
       "N° : | &N° d'application : | N&om : | Ligne : | E&xterne : | In&terne | Prise &sortante en tant que : | "
       "Numéro d'appel | Nom : | Type : | Destination des messa&ges : | Li&bellé :"},
      {platform::Language::German, 2, "Neue Schnittstelle",
       "Nr.: | Applikations&nummer: | Leitung: | E&xtern: | In&tern | Rufnummer | Name: | Typ: | Meldungs&ziel:"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.version);
    platform::set_process_language(c.language);
    apps = {App(13)};
    online(c.version);
    auto folder = InterfaceFolder();
    Numbers(folder.get());
    std::string shown;
    AddInterface(
        folder.get(), [&](ui::PropertySheet& sheet, ui::PropertyPage& page) {
          // Collecting starts at the application list in the page's control order and stays on
          // from there, so captions above the list are left out. Hidden controls are skipped,
          // which is how version 2 comes to a shorter text.
          bool below = false;
          for (int id : page.control_ids()) {
            const ui::Control& ctl = page.ctl(id);
            below = below || id == IDC_IF_APPS;
            if (below && ctl.visible && (ctl.kind() == ui::Kind::Static || ctl.kind() == ui::Kind::Radio))
              shown += (shown.empty() ? "" : " | ") + ctl.text;
          }
          sheet.press(ui::SheetButton::Cancel);
        },
        c.sheet);
    EXPECT_EQ(shown, c.shown);
    // Each case gets a freshly set-up fixture, so nothing loaded in one language is carried into
    // the next. The framework's own TearDown then matches the last SetUp made here.
    TearDown();
    SetUp();
  }
}

// Apply creates the interface; OK afterwards takes the update path and writes only changes.
TEST_F(InterfacesTest, ApplyThenOkCreatesTheInterfaceOnce) {
  apps = {App(13)};
  online(13);
  auto folder = InterfaceFolder();
  EXPECT_TRUE(Numbers(folder.get()).empty());
  AddInterface(folder.get(), [&](ui::PropertySheet& sheet, ui::PropertyPage& page) {
    page.type(IDC_IF_LABEL, "Statistics PC");
    host.expect_message("No application was selected.", ui::IDOK);
    // Without an application Apply is refused and returns false, but the label typed before stays
    // in the page and is stored by the second Apply.
    EXPECT_FALSE(sheet.press(ui::SheetButton::Apply));
    Choose(page, AppText(13));
    ASSERT_TRUE(sheet.press(ui::SheetButton::Apply));
    EXPECT_EQ(sheet.caption(), "New interface");
    EXPECT_FALSE(page.is_enabled(IDC_IF_TYP)) << "a stored interface keeps its type";
    // The first Apply has given the interface its number. OK therefore has to treat it as stored:
    // a second create would leave two interfaces, and an update without changes must not write.
    ASSERT_TRUE(sheet.press(ui::SheetButton::Ok));
  });
  EXPECT_EQ(interface_creates, 1);
  EXPECT_EQ(interface_writes, 0) << "nothing changed after the create";
  ASSERT_EQ(interfaces.size(), 1u);
  EXPECT_EQ(interfaces[1].ifpar3.applikationen, 0x80u);
  EXPECT_EQ(interfaces[1].ifpar3.art, VS_IFART_COMPUTER);
  EXPECT_EQ(std::string(interfaces[1].ifname.ifname), "Statistics PC");
  // The folder is not listed again after the create, so the sheet itself has to enter the new
  // record in the cache and raise the count.
  EXPECT_EQ(CurrentAppIfContainer().numbers(), std::vector<uint32_t>{1});
  EXPECT_EQ(g_interface_count, 1u);
}

}  // namespace
}  // namespace programs_test
