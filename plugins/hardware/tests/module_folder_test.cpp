// The module folder over a fake service server, reached as the browser reaches it: the root
// folder, frame 1, then a slot item bound through the frame folder. Rows per module type, names,
// sorting, drawing, the folder's own menu and the row menu with its commands.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "ferovan/dialog_classes.h"
#include "frame_folder.h"
#include "frvtools/enumtexts.h"
#include "frvtools/environment.h"
#include "frvtools/testing/fake_dialogs.h"
#include "hardware_fixture.h"
#include "module_folder.h"
#include "module_items.h"
#include "port_pages.h"
#include "platform/com/stream.h"
#include "platform/language.h"
#include "platform/registry/registry.h"
#include "platform/shell/constants.h"
#include "platform/shell/context_menu.h"
#include "platform/shell/desktop.h"
#include "platform/shell/folder.h"
#include "platform/shell/strret.h"
#include "root_folder.h"
#include "ui/menu.h"

namespace hardware_test {
namespace {

using namespace frvhardware;
namespace shell = platform::shell;
using platform::com::E_FAIL;
using platform::com::E_INVALIDARG;
using platform::com::E_NOINTERFACE;
using platform::com::E_UNEXPECTED;
using platform::com::S_FALSE;

// First command id handed to QueryContextMenu, with 0x1FFF as the last. The menus number their
// items from it, so an item's id is kFirst plus its command offset: the Accesses switch, offset
// 22, has the id 0x1016. `offsets` takes the base off again, and InvokeCommand and
// GetCommandString are called with the bare offset.
constexpr unsigned kFirst = 0x1000;

// Builds the record of an unlocked module. `caps` governs which records of its ports become rows:
// in the cases below 0x4 goes with terminals, 0x2 with external lines, 0x1 with fixed parts and
// 0x10 with radio-part ports, so 0x15 lists terminals, fixed parts and radio-part ports but no
// lines. The id 0 with type VS_BGTYP_NONE stands for a free slot.
vs_bginfo3_t board(uint32_t id, unsigned slot, vs_bgtyp_t type, unsigned ports, unsigned caps) {
  vs_bginfo3_t m{};
  m.bgid = id_of(id);
  m.ebplnr = slot;
  m.bgtyp = type;
  m.anzan = ports;
  m.sizean = 2;
  m.bgcap = caps;
  m.status.btzus = VS_BTZUS_NICHT_GESPERRT;
  return m;
}

// The record starts zeroed and at most four characters of `rnr` are copied, so "12" is followed by
// zeros while a four-character number fills its four places without a terminator. The call number
// gives the row its name ("Terminal 12"). The EID is the id modulo 100, so terminal 101 shows the
// EID 1.
vs_eginfo2_t terminal(uint32_t id, uint32_t bgid, unsigned port, const char* rnr, vs_egtyp_t type = VS_EGTYP_ANALOG) {
  vs_eginfo2_t e{};
  e.egid = id_of(id);
  e.bgid = id_of(bgid);
  e.annr = port;
  std::memcpy(e.rnr.tlnrnr, rnr, std::min<size_t>(4, std::strlen(rnr)));
  e.egtyp = type;
  e.eid = id % 100;
  std::memcpy(e.username.tlnname, "Desk", 4);
  return e;
}

vs_xltginfo_t line(uint32_t id, uint32_t bgid, unsigned port, unsigned knr, uint32_t group,
                   vs_xltgtyp_t type = VS_XLTGTYP_S0AS) {
  vs_xltginfo_t l{};
  l.xltgid = id_of(id);
  l.bgid = id_of(bgid);
  l.annr = port;
  l.knr = knr;
  l.xltgtyp = type;
  l.bndlid = id_of(group);
  return l;
}

// Fixture for one module folder at a time. A test fills the record members below, calls `serve`,
// which installs the fake answers and opens the frame, and then `open_module`. The answers read
// the members when the service is called, so a test may change them later; rows already held stay
// as they are until they are read again.
class ModuleFolderTest : public FrameTest {
 protected:
  // Lets go of the module folder before the base class takes down the frame and the server, on
  // which the folder depends. The record members are not cleared here, so a test that loops over
  // cases with TearDown and SetUp keeps the terminals or lines it filled in before the loop.
  void TearDown() override {
    module_.reset();
    FrameTest::TearDown();
  }
  // The rows live in the module registry and not in the folder object, so closing a folder does
  // not drop them. Without this reset a later case, which uses frame 11 and slot 3 again, could
  // meet the rows of the one before.
  void after_folders_closed() override { ResetModuleRegistry(); }

  // The fake answers for `modules` and their ports; frame 1 opened through the root folder.
  void serve(int version) {
    // The version decides which of the service's interfaces the folder finds, and with them which
    // of the answers below it uses. A version 10 server is asked for the controller through
    // sbginfo3_get, as the import test counts.
    online(version);
    // Frame number 1 has the id 11. Tests that look up a row directly therefore use the key
    // {id_of(11), slot}.
    frames = {frame(11, 1)};
    server_->on<&ITelvo8::bginfo3list_get>([this](vs_id_t, vs_bginfo3list_t** out) {
      *out = task_list<vs_bginfo3list_t>(modules);
      return S_OK;
    });
    server_->on<&ITelvo::bgnrlist_get_cand>([](vs_id_t, vs_ulist_t** out) {
      *out = task_list<vs_ulist_t>(std::vector<unsigned>{});
      return S_OK;
    });
    // The controller's record is answered in two forms, here and for ITelvo12 below, with the same
    // flags and address. A case can then change the interface version without setting up its
    // controller differently.
    server_->on<&ITelvo5::sbginfo3_get>([this](vs_id_t id, vs_sbginfo3_t** out) {
      vs_sbginfo3_t c{};
      c.bgid = id;
      c.sbgflags = controller_flags;
      std::memcpy(&c.ethernetparam.ipaddr, "10.0.0.1", 8);
      *out = task_copy(c);
      return S_OK;
    });
    server_->on<&ITelvo12::sbginfo4_get>([this](vs_id_t id, vs_sbginfo4_t** out) {
      vs_sbginfo4_t c{};
      c.bgid = id;
      c.sbgflags = controller_flags;
      std::memcpy(&c.ethernetparam.ipaddr, "10.0.0.1", 8);
      *out = task_copy(c);
      return S_OK;
    });
    // The answers for terminals, fixed parts, radio-part ports and lines go by the port and ignore
    // the module id, so two modules with the same port number are offered the same records. A port
    // without an entry gives an empty list and S_OK, because the map's operator[] creates an empty
    // vector.
    server_->on<&ITelvo3::eginfo2list_get>([this](vs_id_t, unsigned port, vs_eginfo2list_t** out) {
      *out = task_list<vs_eginfo2list_t>(terminals[port]);
      return S_OK;
    });
    server_->on<&ITelvo::fpinfolist_get>([this](vs_id_t, unsigned port, vs_fpinfolist_t** out) {
      *out = task_list<vs_fpinfolist_t>(fixed_parts[port]);
      return S_OK;
    });
    server_->on<&ITelvo3::rpportinfolist_get>([this](vs_id_t, unsigned port, vs_rpportinfolist_t** out) {
      *out = task_list<vs_rpportinfolist_t>(radio_ports[port]);
      return S_OK;
    });
    server_->on<&ITelvo::xltginfolist_get>([this](vs_id_t, unsigned port, vs_xltginfolist_t** out) {
      *out = task_list<vs_xltginfolist_t>(lines[port]);
      return S_OK;
    });
    server_->on<&ITelvo::bndlinfo_get>([this](vs_id_t id, vs_bndlinfo_t** out) {
      // Looked up with `find` and not with operator[], so that an unknown trunk group is refused
      // with E_FAIL instead of being answered as a zeroed record with number 0.
      auto it = groups.find(frvtools::id_value(id));
      if (it == groups.end()) return E_FAIL;
      *out = task_copy(it->second);
      return S_OK;
    });
    // Filter 1 asks for the handset types and gets `portable`, whatever the port; any other filter
    // gets the types set for the port.
    server_->on<&ITelvo3::egtyplist_get_cand2>([this](vs_id_t, unsigned port, unsigned filter, vs_egtyplist_t** out) {
      *out = task_list<vs_egtyplist_t>(filter == 1 ? portable : terminal_types[port]);
      return S_OK;
    });
    server_->on<&ITelvo::xltgtyplist_get_cand>([this](vs_xltgtyplist_get_cand_arg_t* arg, vs_xltgtyplist_t** out) {
      *out = task_list<vs_xltgtyplist_t>(line_types[arg->annr]);
      return S_OK;
    });
    server_->on<&ITelvo::bgitemtyplist_get_cand>([this](vs_id_t, unsigned port, vs_whatsitlist_t** out) {
      *out = task_list<vs_whatsitlist_t>(kinds[port]);
      return S_OK;
    });
    // Opened last, so that the answers above are in place before the folders begin to ask the
    // service.
    open_first_frame();
  }

  // Binds the first item `folder` lists into `out`.
  static HRESULT bind_first(shell::IShellFolder* folder, uint32_t flags, ComPtr<shell::IShellFolder>& out) {
    ComPtr<shell::IEnumIDList> e;
    HRESULT hr = folder->EnumObjects(0, flags, e.put());
    if (FAILED(hr)) return hr;
    LPITEMIDLIST item = nullptr;
    Ferovan::ULONG n = 0;
    // Next answers S_FALSE when it has fewer items than asked for, which is a success code. It is
    // turned into E_FAIL so that an empty folder does not pass for a bound one.
    if (e->Next(1, &item, &n) != S_OK) return E_FAIL;
    hr = folder->BindToObject(item, nullptr, shell::IShellFolder::iid, out.put_void());
    // The item from Next belongs to the caller and is freed whether or not the bind worked; `hr`
    // keeps the result of the bind.
    shell::free_list(item);
    return hr;
  }

  // The module folder of `slot` (bound through the frame folder as the browser binds it).
  void open_module(unsigned slot) {
    // The folder of the previous slot is released before another one is bound, so `module_` is
    // empty while the new folder is being looked up.
    module_.reset();
    // The slot's item is built from its number and not picked from the enumeration, so a test can
    // open slot 17 without knowing where it stands in the list.
    auto slot_item = CreateRahmenPidl(static_cast<uint16_t>(slot));
    ComPtr<shell::IEnumIDList> e;
    // The enumerator is not read. The call makes the frame folder go through its slots before one
    // of them is bound, which is the order in which a browser works.
    ASSERT_EQ(frame_->EnumObjects(0, shell::SHCONTF_FOLDERS, e.put()), S_OK);
    ComPtr<shell::IShellFolder> folder;
    ASSERT_EQ(frame_->BindToObject(slot_item, nullptr, shell::IShellFolder::iid, folder.put_void()), S_OK);
    shell::free_list(slot_item);
    // The bind gives a plain IShellFolder. The tests need the view's calls as well, such as
    // GetListViewItem, OnCustomDraw and CreateImageList, and reach them through this interface.
    ASSERT_EQ(folder->QueryInterface(Ferovan::IFrvShellFolder4::iid, module_.put_void()), S_OK);
  }

  // The rows as the folder enumerates them.
  std::vector<Ferovan::CPidl> items() {
    ComPtr<shell::IEnumIDList> e;
    // EXPECT and not ASSERT, because ASSERT can only be used in functions returning void. The loop
    // below therefore tests `e` itself and gives no rows if the enumeration failed.
    EXPECT_EQ(module_->EnumObjects(0, shell::SHCONTF_NONFOLDERS, e.put()), S_OK);
    std::vector<Ferovan::CPidl> out;
    LPITEMIDLIST one = nullptr;
    Ferovan::ULONG n = 0;
    while (e && e->Next(1, &one, &n) == S_OK && n == 1) {
      out.emplace_back();
      // Each list is freed right after Assign while the CPidl goes on being used. The returned
      // rows thus stay valid after the container has dropped its own, on which the test of a row
      // no longer held depends.
      out.back().Assign(one);
      shell::free_list(one);
    }
    return out;
  }

  std::string name_of(LPCITEMIDLIST item) {
    shell::STRRET s;
    // A name the folder refuses reads as "?", which no expected list contains, so the failure
    // shows up in the comparison of names.
    if (module_->GetDisplayNameOf(item, shell::SHGDN_INFOLDER, &s) != S_OK) return "?";
    char text[300] = {};
    shell::StrRetToBufA(&s, item, text, sizeof text);
    return text;
  }

  // Columns count from 0 in the order of `column_titles`, so an index means different things per
  // module type: for the UPN module 2 is the ID call number and 4 the name, for the analogue
  // module 2 is the name. The buffer starts zeroed, so a text the folder leaves alone reads as "".
  std::string cell(LPCITEMIDLIST item, int column) {
    char text[300] = {};
    Ferovan::LVITEMA lv;
    lv.mask = Ferovan::LVIF_TEXT;
    lv.iSubItem = column;
    lv.pszText = text;
    lv.cchTextMax = sizeof text;
    EXPECT_EQ(module_->GetListViewItem(item, &lv, 0), S_OK);
    return text;
  }

  std::vector<std::string> names(const std::vector<Ferovan::CPidl>& rows) {
    std::vector<std::string> out;
    for (const auto& r : rows) out.push_back(name_of(r.list()));
    return out;
  }

  // The rows in the order the view puts them when sorting by `column`.
  std::vector<std::string> sorted(int column) {
    auto rows = items();
    // The sort is stable, so rows that compare equal stay in the order of the enumeration.
    std::stable_sort(rows.begin(), rows.end(), [&](const Ferovan::CPidl& a, const Ferovan::CPidl& b) {
      // CompareIDs gives its order in the low 16 bits, to be read as a signed number: 0xFFFF is -1
      // and puts `a` first. An error code such as E_FAIL (0x80004005) leaves 0x4005, which is
      // positive and counts as "not before".
      return static_cast<int16_t>(module_->CompareIDs(column, a.list(), b.list()) & 0xFFFF) < 0;
    });
    return names(rows);
  }

  // Asks for columns from 0 upwards until the folder answers something other than S_OK. The loop
  // has no other end, so it relies on the S_FALSE the folder gives for the index after its last
  // column.
  std::vector<std::string> column_titles() {
    std::vector<std::string> out;
    for (int i = 0;; ++i) {
      char title[100] = {};
      Ferovan::LVCOLUMNA c;
      c.pszText = title;
      c.cchTextMax = sizeof title;
      if (module_->GetListViewColumn(i, &c) != S_OK) break;
      out.push_back(title);
    }
    return out;
  }

  // `lists` only points into `selected`. Callers often pass rows that are temporaries and invoke
  // the menu in a later statement, so the menu has to work from lists of its own. The order of
  // `selected` is kept and can be seen in the caption "Properties of Terminal 12, ...".
  ComPtr<shell::IContextMenu> row_menu(const std::vector<Ferovan::CPidl>& selected) {
    std::vector<LPCITEMIDLIST> lists;
    for (auto& p : selected) lists.push_back(p.list());
    ComPtr<shell::IContextMenu> menu;
    EXPECT_EQ(module_->GetUIObjectOf(0, static_cast<Ferovan::ULONG>(lists.size()), lists.data(), shell::IContextMenu::iid,
                                     nullptr, menu.put_void()),
              S_OK);
    return menu;
  }

  // The folder's own menu comes from the folder object itself by QueryInterface, whereas the menu
  // for rows comes from GetUIObjectOf.
  ComPtr<shell::IContextMenu> own_menu() {
    ComPtr<shell::IContextMenu> menu;
    EXPECT_EQ(module_->QueryInterface(shell::IContextMenu::iid, menu.put_void()), S_OK);
    return menu;
  }

  // The command offsets of the menu's items (with a popup's items behind it).
  static std::vector<unsigned> offsets(const ui::Menu& menu) {
    // Walks the menu depth first. A popup adds the offsets of its items and not its own, and
    // separators add nothing, so the result reads like the menu from top to bottom.
    std::vector<unsigned> out;
    for (size_t i = 0; i < menu.count(); ++i) {
      const ui::MenuItem& m = menu.at(i);
      if (m.submenu) {
        for (unsigned o : offsets(*m.submenu)) out.push_back(o);
      } else if (!m.separator) {
        out.push_back(m.id - kFirst);
      }
    }
    return out;
  }

  // `verb` is either a name such as "open" or a command offset wrapped by make_intresource; the
  // menu has to tell the two apart. A named verb can be invoked without QueryContextMenu first, as
  // the delete and properties tests do.
  static HRESULT invoke(shell::IContextMenu* menu, const char* verb) {
    shell::CMINVOKECOMMANDINFO info;
    info.lpVerb = verb;
    return menu->InvokeCommand(&info);
  }

  // Enumerates the folder again on each call and returns the first row with that name, so the
  // result belongs to the folder's present content. The blank rows between ports all share the
  // name " ", and the first of them is returned.
  Ferovan::CPidl find(const std::string& name) {
    for (auto& r : items())
      if (name_of(r.list()) == name) return r;
    ADD_FAILURE() << name << " not listed";
    return {};
  }

  // The service's side of the fixture. Apart from `modules`, `groups`, `portable` and the flags,
  // the members are keyed by port number, counted from 1; `groups` is keyed by the trunk group's
  // id, not by its number.
  std::vector<vs_bginfo3_t> modules;
  std::map<unsigned, std::vector<vs_eginfo2_t>> terminals;
  std::map<unsigned, std::vector<vs_fpinfo_t>> fixed_parts;
  std::map<unsigned, std::vector<vs_rpportinfo_t>> radio_ports;
  std::map<unsigned, std::vector<vs_xltginfo_t>> lines;
  std::map<uint32_t, vs_bndlinfo_t> groups;
  std::map<unsigned, std::vector<vs_egtyp_t>> terminal_types;
  std::map<unsigned, std::vector<vs_xltgtyp_t>> line_types;
  std::map<unsigned, std::vector<vs_whatsit_t>> kinds;
  std::vector<vs_egtyp_t> portable = {VS_EGTYP_PP_GAP};
  // Flags of the controller's record. They steer the Import command of the folder's menu: with 1
  // it can be used, with 3 it is greyed.
  unsigned controller_flags = 0;
  ComPtr<Ferovan::IFrvShellFolder4> module_;
};

// For each kind of module: the rows (as named) with the switch on and off, and its columns.
TEST_F(ModuleFolderTest, RowsAndColumnsPerModuleType) {
  // `on` and `off` are the names sorted by column 0 with the switch for the accesses on and off.
  struct Case {
    const char* what;
    vs_bginfo3_t module;
    std::vector<std::string> on, off, columns;
  };
  // With the switch on the rows stay grouped by port: the header, the port's own rows, then a
  // blank row before the next port, with none after the last. With it off the headers and blank
  // rows are gone and the rest forms a single order, so "Ethernet" moves from the end to the
  // front.
  const Case cases[] = {
      {"analogue subscriber module",
       board(31, 3, VS_BGTYP_WS_A16, 3, 0x4),
       {"Access 1", "Terminal *13", "Terminal 12", " ", "Access 2", " ", "Access 3", "Terminal 30"},
       {"Terminal *13", "Terminal 12", "Terminal 30"},
       {"Object", "Status", "Name", "Type of terminal"}},
      {"controller",
       board(31, 3, VS_BGTYP_WC1, 2, 0),
       {"Access 1", "V.24 no. 1", " ", "Access 2", "V.24 no. 2", "USB", "Ethernet"},
       {"Ethernet", "USB", "V.24 no. 1", "V.24 no. 2"},
       {"Interface", "Function", "Parameter(s)"}},
      {"UPN module with a fixed part and a radio-part port",
       board(31, 3, VS_BGTYP_WS_UPN16, 2, 0x11),
       {"Access 1", " ", "Access 2", "FP 7", "RPP 1/3/2"},
       {"FP 7", "RPP 1/3/2"},
       {"Object", "Status", "ID call number", "EID", "Name", "Type of terminal", "Protocol", "FP/RP no.", "Location",
        "Line length"}},
      {"digital trunk module", board(31, 3, VS_BGTYP_WT_S2M1, 1, 0x2), {"Access 1", "Line 1", "Line 2"},
       {"Line 1", "Line 2"},
       {"B-channel", "Seizure", "Status", "Call number", "Remote system", "Trunk group number", "Type",
        "Traffic direction", "Tie line layer"}},
      {"module type without a table", board(31, 3, VS_BGTYP_WS_ETH1_1, 1, 0), {"Access 1"}, {}, {"Access", "Status"}},
      {"free slot", board(0, 3, VS_BGTYP_NONE, 0, 0), {}, {}, {"Access", "Status"}},
  };
  // These records are served in all the cases, and the module's capabilities pick from them. Port
  // 1 has terminals and lines at once, yet the analogue module (0x4) lists only the terminals and
  // the trunk module (0x2) only the lines. Port 2 has no terminals, which gives a header followed
  // directly by a blank row.
  terminals[1] = {terminal(101, 31, 1, "12"), terminal(102, 31, 1, "*13")};
  terminals[3] = {terminal(103, 31, 3, "30")};
  vs_fpinfo_t fp{};
  fp.fpid = id_of(201);
  fp.bgid = id_of(31);
  fp.fpnr = 7;
  // A fixed part is named by its number, "FP 7", but a radio-part port by this address: {1, 3, 2}
  // gives "RPP 1/3/2", while its number 4 does not appear in the name.
  fp.rea = {1, 3, 2};
  fixed_parts[2] = {fp};
  vs_rpportinfo_t rp{};
  rp.rpportid = id_of(301);
  rp.bgid = id_of(31);
  rp.rpnr = 4;
  rp.rea = {1, 3, 2};
  rp.flags = 0x100;
  radio_ports[2] = {rp};
  lines[1] = {line(401, 31, 1, 2, 0), line(402, 31, 1, 1, 0)};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    modules = {c.module};
    serve(10);
    open_module(3);
    EXPECT_EQ(sorted(0), c.on);
    EXPECT_EQ(column_titles(), c.columns);
    // Setting the switch directly does not touch the rows already made. InvalidateContent drops
    // them, so that the next enumeration makes them with the new setting.
    SetShowAccesses(false);
    module_->InvalidateContent();
    EXPECT_EQ(sorted(0), c.off);
    // Gives the next case a new server and empty registries. Its first expectation needs the
    // accesses shown again, so it counts on the pair to undo the switch as well. The record maps
    // survive, since neither function clears them.
    TearDown();
    SetUp();
  }
}

// One port with a terminal, a fixed part and a radio-part port, so that one table of ten columns
// can be checked for several kinds of row. Columns that have no meaning for a kind stay empty or
// show "n/a".
TEST_F(ModuleFolderTest, CellTextsOfEachKindOfRow) {
  modules = {board(31, 3, VS_BGTYP_WS_UPN16, 1, 0x15)};
  terminals[1] = {terminal(101, 31, 1, "12", VS_EGTYP_ANALOG)};
  std::memcpy(terminals[1][0].clip.tlnrnr, "4711", 4);  // four characters, no terminator
  // Fourteen one-byte characters and the terminator make the 15 bytes. The cell is expected in
  // UTF-8, where the single byte 0xFC becomes the pair 0xC3 0xBC.
  std::memcpy(terminals[1][0].username.tlnname, "M\xFCller-Empfang", 15);  // the system's code page
  vs_fpinfo_t fp{};
  fp.fpid = id_of(201);
  fp.bgid = id_of(31);
  fp.fpnr = 7;
  fp.rea = {1, 3, 1};
  std::memcpy(fp.standort.standort, "Hall", 4);
  fixed_parts[1] = {fp};
  vs_rpportinfo_t rp{};
  rp.rpportid = id_of(301);
  rp.bgid = id_of(31);
  rp.rpnr = 4;
  rp.rea = {1, 3, 1};
  rp.flags = 0x100;
  radio_ports[1] = {rp};
  serve(10);
  open_module(3);
  CBaugruppenItem row;
  // Takes the row's record straight from the container by frame id and slot, because flags that
  // were cleared on reading cannot be seen in the column texts.
  ASSERT_EQ(GetModuleItem({id_of(11), 3}, find("RPP 1/3/1").list(), row), S_OK);
  EXPECT_EQ(row.records.radio_part_port.flags, 0u) << "bit 0x100 of an older record is cleared";
  EXPECT_EQ(row.records.radio_part_port.reflectflags, 0u);
  // The column shows the ID call number, whereas the row's name keeps the terminal's own number
  // 12. Four characters without a terminator must not run on into the next field.
  EXPECT_EQ(cell(find("Terminal 12").list(), 2), "4711");
  EXPECT_EQ(cell(find("Terminal 12").list(), 3), "1");  // EID
  EXPECT_EQ(cell(find("Terminal 12").list(), 4), "M\xC3\xBCller-Empfang");
  EXPECT_EQ(cell(find("FP 7").list(), 7), "7");
  EXPECT_EQ(cell(find("FP 7").list(), 8), "Hall");
  EXPECT_EQ(cell(find("FP 7").list(), 9), "") << "line length 0 shows nothing";
  EXPECT_EQ(cell(find("RPP 1/3/1").list(), 7), "n/a") << "a radio-part port without bit 0x1";
  EXPECT_EQ(cell(find("Access 1").list(), 1), "") << "a header has no status";
  Ferovan::LVITEMA lv;
  lv.mask = Ferovan::LVIF_IMAGE;
  ASSERT_EQ(module_->GetListViewItem(find("Terminal 12").list(), &lv, 0), S_OK);
  EXPECT_EQ(lv.iImage, 8) << "an analogue telephone";
  ASSERT_EQ(module_->GetListViewItem(find("Access 1").list(), &lv, 0), S_OK);
  EXPECT_EQ(lv.iImage, 0);
}

// External lines: the trunk groups are read once each and give their columns; sorting by
// trunk-group number and by B-channel goes by the numbers, with the switch off; with it on the
// rows stay with their ports, port 10 after port 9.
TEST_F(ModuleFolderTest, TrunkGroupColumnsAndTheSortOrder) {
  // The counter is compared with its value at the start and not with 0, so violations counted
  // before this point do not fail the test.
  const size_t violations = LockOrderViolations();
  // Ten ports are the smallest number that tells numeric from textual order, as "10" sorts before
  // "9" as text.
  modules = {board(31, 3, VS_BGTYP_WT_S2M1, 10, 0x2)};
  vs_bndlinfo_t five{}, twelve{};
  five.bndlid = id_of(501);
  five.bndlnr = 5;
  // Only a group of this type shows a remote system. Group 12 keeps the zero type, and its lines
  // show none.
  five.antyp = VS_ANTYP_FV;
  std::memcpy(five.gegenanlage.standort, "Branch", 6);
  twelve.bndlid = id_of(502);
  twelve.bndlnr = 12;
  groups = {{501, five}, {502, twelve}};
  // Channels 10, 9 and 3 are served out of order, and each has a different group: 12, 5 and none.
  lines[1] = {line(401, 31, 1, 10, 502), line(402, 31, 1, 9, 501), line(403, 31, 1, 3, 0)};
  lines[9] = {line(404, 31, 9, 1, 502)};
  lines[10] = {line(405, 31, 10, 2, 501)};
  serve(10);
  open_module(3);
  auto rows = items();
  // The five lines name the groups 502, 501, 0, 502 and 501. That makes two different groups to
  // read; the line without a group causes no call, and the repeated ones are answered from what
  // was read before.
  EXPECT_EQ(server_->count("bndlinfo_get"), 2u) << "each trunk group once";
  EXPECT_EQ(cell(find("Line 9").list(), 5), "5");
  EXPECT_EQ(cell(find("Line 9").list(), 4), "Branch") << "remote system of a tie-line group";
  EXPECT_EQ(cell(find("Line 10").list(), 4), "") << "no remote system for another kind of group";
  EXPECT_EQ(cell(find("Line 3").list(), 5), "") << "no trunk group";

  EXPECT_EQ(sorted(0), (std::vector<std::string>{"Access 1", "Line 3", "Line 9", "Line 10", " ", "Access 2", " ",
                                                 "Access 3", " ", "Access 4", " ", "Access 5", " ", "Access 6", " ",
                                                 "Access 7", " ", "Access 8", " ", "Access 9", "Line 1", " ",
                                                 "Access 10", "Line 2"}));
  SetShowAccesses(false);
  module_->InvalidateContent();
  EXPECT_EQ(sorted(5), (std::vector<std::string>{"Line 3", "Line 9", "Line 2", "Line 10", "Line 1"}))
      << "no group first, then 005 before 012";
  EXPECT_EQ(sorted(0), (std::vector<std::string>{"Line 1", "Line 2", "Line 3", "Line 9", "Line 10"}))
      << "B-channel by number, not by name";
  EXPECT_EQ(LockOrderViolations(), violations) << "fills, names and sorting keep the lock order";
}

// The header names of a controller depend on the interface version. From version 13 some ports
// carry a system number and a purpose; with version 10 they show the plain port number.
TEST_F(ModuleFolderTest, ControllerPortsAreNamedByTheSystemsInterfaceVersion) {
  struct Case {
    int version;
    std::map<unsigned, std::string> names;
  };
  // There is no single distance between port and shown number: 5 becomes 128 and 9 becomes 132,
  // but 30 becomes 246, while port 3 stays 3. A change to the naming should be checked against
  // each of these.
  const Case cases[] = {
      {13,
       {{3, "Access 3"}, {5, "Access 128 (CSTA)"}, {6, "Access 129 (ICT)"}, {9, "Access 132 (Portable part)"},
        {30, "Access 246 (Software subscriber)"}}},
      {10, {{5, "Access 5"}, {30, "Access 30"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    modules = {board(31, 3, VS_BGTYP_WC2, 38, 0)};
    serve(c.version);
    open_module(3);
    // Not used by name, but needed: the enumeration fills the container, and a header that is not
    // held has no name.
    auto rows = items();
    for (const auto& [port, name] : c.names) {
      // An item built from the same kind, port and zero is enough to find the held row; it need
      // not be the container's own list. It belongs to the test, which frees it.
      auto header = CBaugruppenPidl::CreatePortItem(kKindPortHeader, port, 0);
      EXPECT_EQ(name_of(header), name);
      shell::free_list(header);
    }
    TearDown();
    SetUp();
  }
}

// A row the container no longer holds (its content was invalidated) has no name: the folder
// answers E_UNEXPECTED and an empty name instead of naming it.
TEST_F(ModuleFolderTest, ARowNoLongerHeldIsAnsweredAsUnexpectedWithAnEmptyName) {
  modules = {board(31, 3, VS_BGTYP_WS_A16, 1, 0x4)};
  terminals[1] = {terminal(101, 31, 1, "12")};
  serve(10);
  open_module(3);
  Ferovan::CPidl row = find("Terminal 12");
  // `row` keeps its own list, so it is still a valid item; only the container has lost the row
  // that belongs to it.
  ASSERT_EQ(module_->InvalidateContent(), S_OK);
  shell::STRRET s;
  // Filled beforehand, so that the empty text further down shows that the folder cleared the name
  // and did not merely return an error.
  std::strcpy(s.cStr, "stale");
  EXPECT_EQ(module_->GetDisplayNameOf(row.list(), shell::SHGDN_INFOLDER, &s), E_UNEXPECTED);
  char text[64] = {};
  shell::StrRetToBufA(&s, row.list(), text, sizeof text);
  EXPECT_STREQ(text, "");
  Ferovan::LVITEMA lv;
  lv.mask = Ferovan::LVIF_TEXT;
  EXPECT_EQ(module_->GetListViewItem(row.list(), &lv, 0), E_UNEXPECTED);
  Ferovan::ULONG attributes = shell::SFGAO_CANDELETE;
  LPCITEMIDLIST one = row.list();
  EXPECT_EQ(module_->GetAttributesOf(1, &one, &attributes), E_UNEXPECTED);
  // Even a row compared with itself fails, since the order is taken from the held records and not
  // from the bytes of the lists.
  EXPECT_EQ(module_->CompareIDs(0, row.list(), row.list()), E_FAIL);
  // Enumerated again, it is named.
  EXPECT_EQ(names(items()), (std::vector<std::string>{"Access 1", "Terminal 12"}));
  // Both attributes are asked for and only deletion remains: a terminal can be deleted but not
  // renamed in the folder.
  attributes = shell::SFGAO_CANDELETE | shell::SFGAO_CANRENAME;
  EXPECT_EQ(module_->GetAttributesOf(1, &one, &attributes), S_OK);
  EXPECT_EQ(attributes, shell::SFGAO_CANDELETE);
}

// The drawing answers by stage: the folder must first ask to be told about items, and then treats
// header, blank and special rows each in its own way. Two ports are served because a blank row
// appears only between ports.
TEST_F(ModuleFolderTest, HeaderAndSeparatorRowsAreDrawnAsReportRows) {
  modules = {board(31, 3, VS_BGTYP_WT_S2M1, 2, 0x2)};
  lines[1] = {line(401, 31, 1, 1, 0, VS_XLTGTYP_SV)};
  serve(10);
  open_module(3);
  // An empty name draws without an item, as the list does for the stage before the first row.
  // `result` starts at -1, which equals none of the expected answers, so one that was not written
  // is noticed.
  auto draw = [&](const std::string& name, uint32_t stage, Ferovan::NMLVCUSTOMDRAW& d) {
    d.dwDrawStage = stage;
    intptr_t result = -1;
    EXPECT_EQ(module_->OnCustomDraw(&d, name.empty() ? nullptr : find(name).list(), &result), S_OK);
    return result;
  };
  Ferovan::NMLVCUSTOMDRAW d;
  // Without this answer the list sends no notifications for single rows, and none of the later
  // stages would be reached.
  EXPECT_EQ(draw("", Ferovan::CDDS_PREPAINT, d), Ferovan::CDRF_NOTIFYITEMDRAW);
  const uint32_t sub = Ferovan::CDDS_ITEMPREPAINT | Ferovan::CDDS_SUBITEM;
  Ferovan::NMLVCUSTOMDRAW header, separator, special;
  EXPECT_EQ(draw("Access 1", sub, header), Ferovan::CDRF_NEWFONT);
  EXPECT_EQ(header.lfWeight, Ferovan::FW_BOLD);
  // The folder draws the blank row itself as a rule and tells the list to leave out its own
  // drawing.
  EXPECT_EQ(draw(" ", sub, separator), Ferovan::CDRF_SKIPDEFAULT);
  EXPECT_TRUE(separator.fDrawRule);
  EXPECT_EQ(draw("Line 1", sub, special), Ferovan::CDRF_NEWFONT) << "a special line is set off too";
  // For a stage the folder does not handle it answers S_FALSE and must leave the result as it is,
  // here 7.
  intptr_t untouched = 7;
  d.dwDrawStage = 0x10002;  // post-paint
  EXPECT_EQ(module_->OnCustomDraw(&d, nullptr, &untouched), S_FALSE);
  EXPECT_EQ(untouched, 7);
}

// The folder's own menu: Import only below interface version 11 and there only with Voice over
// IP on; Accesses checked by the switch, which it turns and stores; verbs by name are refused.
TEST_F(ModuleFolderTest, TheFoldersOwnMenu) {
  struct Case {
    int version;
    unsigned flags;
    std::vector<unsigned> offsets;
    bool import_enabled;
  };
  // Offset 22 is the Accesses switch and 38 is Import. Version 13 has no Import whatever the flags
  // are. With version 10 it is listed in both cases, and flag 0x2 turns it grey.
  const Case cases[] = {{13, 1, {22, 10}, false}, {10, 1, {22, 10, 38}, true}, {10, 3, {22, 10, 38}, false},
                  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    controller_flags = c.flags;
    modules = {board(31, 3, VS_BGTYP_WC1, 1, 0)};
    serve(c.version);
    open_module(3);
    ui::Menu menu;
    ASSERT_TRUE(platform::com::SUCCEEDED(own_menu()->QueryContextMenu(menu, 0, kFirst, 0x1FFF, 0)));
    EXPECT_EQ(offsets(menu), c.offsets);
    EXPECT_TRUE(menu.find(kFirst + 22)->checked);
    // Item 38 is looked up only where it is expected, because `find` has nothing to point to in
    // the menu without Import.
    if (c.offsets.size() == 3) {
      EXPECT_EQ(!menu.find(kFirst + 38)->grayed, c.import_enabled);
    }
    TearDown();
    SetUp();
  }
  modules = {board(31, 3, VS_BGTYP_WS_A16, 2, 0x4)};
  serve(10);
  open_module(3);
  // Two ports without terminals give two headers and one blank row between them.
  EXPECT_EQ(items().size(), 3u);
  auto menu = own_menu();
  EXPECT_EQ(invoke(menu.get(), "properties"), E_INVALIDARG);
  char text[64];
  // The folder's own commands have no verb name, only a help text, so asking for the verb fails
  // while the same offset answers with its help.
  EXPECT_EQ(menu->GetCommandString(22, shell::GCS_VERBA, nullptr, text, sizeof text), E_FAIL);
  ASSERT_EQ(menu->GetCommandString(22, shell::GCS_HELPTEXTA, nullptr, text, sizeof text), S_OK);
  EXPECT_STREQ(text, "Switches the display of accesses on or off.");
  ASSERT_EQ(invoke(menu.get(), shell::make_intresource(22)), S_OK);
  // Nothing is invalidated by the test here: the command itself has to drop the rows. As both
  // ports are empty, no row is left without the headers.
  EXPECT_TRUE(items().empty());
  FrvRegistryKey key;
  ASSERT_EQ(FrvOpenRegistry(KEY_READ, &key), S_OK);
  const std::string hardware = platform::registry::join(key.path, "Hardware");
  // The command also stores the switch, as a number under the Hardware key, from where
  // LoadShowAccesses takes it at the next start.
  EXPECT_EQ(platform::registry::get_dword(key.hive, hardware, "ShowAccesses"), 0u);
  ASSERT_EQ(invoke(menu.get(), shell::make_intresource(22)), S_OK);
  EXPECT_EQ(items().size(), 3u) << "twice gives the rows of the start";
  // Read at load: a value of another type leaves the switch on.
  platform::registry::store().set_value(key.hive, hardware, "ShowAccesses", platform::registry::Value::dword(0));
  LoadShowAccesses();
  EXPECT_FALSE(ShowAccesses());
  platform::registry::store().set_value(key.hive, hardware, "ShowAccesses", platform::registry::Value::string("0"));
  // Only a stored number counts. If the text "0" were converted to a number the switch would go
  // off, so this value tells the two readings apart.
  LoadShowAccesses();
  EXPECT_TRUE(ShowAccesses());
}

// The import wizard gets the module's id; finishing it reads the rows again.
TEST_F(ModuleFolderTest, ImportRunsTheWizardForTheModule) {
  controller_flags = 1;
  modules = {board(31, 3, VS_BGTYP_WC1, 1, 0)};
  serve(10);
  open_module(3);
  auto wizard = make_fake<FakeFrvIpHwImpWiz>();
  // Registers the fake under the wizard's class id, so that the command creates this object. It
  // has to be in place before the command is invoked, and it ends with the test.
  FakeClassRegistration registered(FakeFrvIpHwImpWiz::clsid, wizard->unknown());
  uint32_t module_id = 0;
  wizard->on<&Ferovan::IFrvIpHwImpWiz::DoModal>([&](Ferovan::HWND, vs_id_t id) {
    module_id = frvtools::id_value(id);
    return S_FALSE;  // cancelled
  });
  // One header and four interface rows: two V.24 interfaces, USB and Ethernet. A single port has
  // no blank row.
  EXPECT_EQ(items().size(), 5u);
  // Forgets the calls made while the rows were first read, so the count at the end covers only
  // what the command causes.
  server_->clear_calls();
  EXPECT_EQ(invoke(own_menu().get(), shell::make_intresource(38)), S_OK);
  EXPECT_EQ(module_id, 31u);
  EXPECT_EQ(items().size(), 5u);
  // The rows are read again although the wizard answered S_FALSE, and the command itself returned
  // S_OK.
  EXPECT_EQ(server_->count("sbginfo3_get"), 1u) << "the rows were read again";
}

// Two modules of one type in slots 3 and 4 share one stored view state. What the folder of slot 3
// writes is read back through the folder of slot 4.
TEST_F(ModuleFolderTest, TheViewStateIsOneValuePerModuleType) {
  modules = {board(31, 3, VS_BGTYP_WS_A16, 1, 0x4), board(32, 4, VS_BGTYP_WS_A16, 1, 0x4)};
  serve(10);
  open_module(3);
  ComPtr<platform::com::IStream> stream;
  // The state is opened with 1 for writing here and with 0 for reading below.
  ASSERT_EQ(module_->GetViewStateStream(1, stream.put()), S_OK);
  const uint8_t bytes[] = {1, 2, 3};
  ASSERT_EQ(stream->Write(bytes, 3, nullptr), S_OK);
  // The writing stream is released before the same state is opened again, so the bytes are handed
  // over by the time the second folder reads them.
  stream.reset();
  open_module(4);
  ASSERT_EQ(module_->GetViewStateStream(0, stream.put()), S_OK);
  uint8_t read[3] = {};
  platform::com::ULONG n = 0;
  ASSERT_EQ(stream->Read(read, 3, &n), S_OK);
  EXPECT_EQ(n, 3u);
  EXPECT_EQ(read[2], 3);
  FrvRegistryKey key;
  ASSERT_EQ(FrvOpenRegistry(KEY_READ, &key), S_OK);
  EXPECT_TRUE(platform::registry::store().key_exists(key.hive, key.path + "\\Hardware\\Streams\\M4"));
}

// The row menu: which commands a selection gets, Open handing the terminals to the subscriber
// dialog and reading them again, and the delete questions.
// The row menu by what is selected, and the folder's Delete answer for the same rows.
TEST_F(ModuleFolderTest, TheRowMenuBySelection) {
  modules = {board(31, 3, VS_BGTYP_WT_S2M1, 2, 0x6)};
  terminals[1] = {terminal(101, 31, 1, "12"), terminal(102, 31, 1, "13", VS_EGTYP_MUSIK)};
  lines[2] = {line(401, 31, 2, 1, 0, VS_XLTGTYP_SV), line(402, 31, 2, 2, 0)};
  serve(10);
  open_module(3);
  // The subscriber dialog's class is registered for all the cases, so a greyed Open comes from the
  // selection and not from a missing dialog.
  auto dialog = make_fake<FakeTlnDialog>();
  FakeClassRegistration registered(FakeTlnDialog::clsid, dialog->unknown());
  struct Case {
    std::vector<std::string> rows;
    std::vector<unsigned> offsets;
    bool open_default;
  };
  // Offset 19 is Open and 9 is Delete. A header or a special line beside a terminal takes away
  // everything but Open, which then works on the terminal alone. A line by itself has no Open, so
  // `open_default` says nothing in that case.
  const Case cases[] = {
      {{"Terminal 12"}, {19, 9, 10}, true},
      {{"Terminal 13"}, {19, 9, 10}, false},  // music: Open greyed
      {{"Terminal 12", "Access 1"}, {19}, true},
      {{"Terminal 12", "Line 1"}, {19}, true},
      {{"Line 2"}, {9, 10}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rows[0] + (c.rows.size() > 1 ? ", " + c.rows[1] : ""));
    std::vector<Ferovan::CPidl> selected;
    for (const auto& r : c.rows) selected.push_back(find(r));
    ui::Menu menu;
    ASSERT_EQ(row_menu(selected)->QueryContextMenu(menu, 0, kFirst, 0x1FFF, 0), S_OK);
    EXPECT_EQ(offsets(menu), c.offsets);
    // The folder says of the rows what their menu offers: Delete (9) only where it can take
    // them all, never for a selection with a port's header or a special line.
    std::vector<LPCITEMIDLIST> lists;
    for (const auto& p : selected) lists.push_back(p.list());
    Ferovan::ULONG attributes = shell::SFGAO_CANDELETE;
    ASSERT_EQ(module_->GetAttributesOf(static_cast<Ferovan::ULONG>(lists.size()), lists.data(), &attributes), S_OK);
    // The expected attribute is derived from the menu's offsets, which ties the two answers
    // together: whoever changes when Delete is offered must change GetAttributesOf along with it.
    const bool offers_delete = std::find(c.offsets.begin(), c.offsets.end(), 9u) != c.offsets.end();
    EXPECT_EQ(attributes, offers_delete ? shell::SFGAO_CANDELETE : 0u);
    // Where there is an Open, being the default item and being enabled go together; a greyed Open
    // must not be what a double click runs.
    if (menu.find(kFirst + 19)) {
      EXPECT_EQ(menu.default_item() == std::optional<unsigned>(kFirst + 19), c.open_default);
      EXPECT_EQ(menu.find(kFirst + 19)->grayed, !c.open_default);
    }
  }
  char text[64];
  auto menu = row_menu({find("Terminal 12")});
  ASSERT_EQ(menu->GetCommandString(9, shell::GCS_HELPTEXTA, nullptr, text, sizeof text), S_OK);
  EXPECT_STREQ(text, "Deletes the selection.");
  // Offset 48 belongs to the creation commands of header rows, so the menu of a terminal has no
  // help for it.
  EXPECT_EQ(menu->GetCommandString(48, shell::GCS_HELPTEXTA, nullptr, text, sizeof text), E_INVALIDARG);
  ASSERT_EQ(menu->GetCommandString(19, shell::GCS_VERBA, nullptr, text, sizeof text), S_OK);
  EXPECT_STREQ(text, "open");
}

// The dialog's answer decides what follows: a confirmed dialog makes the folder read the terminal
// again, and a cancelled one causes no call to the service.
TEST_F(ModuleFolderTest, OpenHandsTheTerminalsToTheSubscriberDialogAndReadsThemAgain) {
  modules = {board(31, 3, VS_BGTYP_WS_A16, 1, 0x4)};
  terminals[1] = {terminal(101, 31, 1, "12"), terminal(102, 31, 1, "13")};
  serve(10);
  open_module(3);
  auto dialog = make_fake<FakeTlnDialog>();
  FakeClassRegistration registered(FakeTlnDialog::clsid, dialog->unknown());
  std::vector<uint32_t> passed;
  int32_t mode = -1;
  HRESULT answer = S_OK;
  // `answer` is captured by reference, so the test can switch from cancelling to confirming
  // without installing the handler again.
  dialog->on<&Ferovan::IFrvTlnDialog::ShowModal>([&](Ferovan::HWND, uint32_t n, const vs_id_t* ids, int32_t kind) {
    for (uint32_t i = 0; i < n; ++i) passed.push_back(frvtools::id_value(ids[i]));
    mode = kind;
    return answer;
  });
  server_->on<&ITelvo3::eginfo2_get>([](vs_id_t id, vs_eginfo2_t** out) {
    vs_eginfo2_t e = terminal(frvtools::id_value(id), 31, 1, "12");
    // The list of the port still holds the name "Desk". Only a record read through eginfo2_get has
    // "Renamed", so the cell shows where the row's data came from.
    std::memcpy(e.username.tlnname, "Renamed", 7);
    *out = task_copy(e);
    return S_OK;
  });
  // Cancelled: nothing read again.
  answer = S_FALSE;
  // The header stands between the two terminals and is passed over: the dialog gets 101 and 102 in
  // the order of the selection.
  auto menu = row_menu({find("Terminal 12"), find("Access 1"), find("Terminal 13")});
  EXPECT_EQ(invoke(menu.get(), "open"), S_OK);
  EXPECT_EQ(passed, (std::vector<uint32_t>{101, 102}));
  EXPECT_EQ(mode, 0);
  EXPECT_EQ(server_->count("eginfo2_get"), 0u);
  // Confirmed: the rows show what the service now holds.
  answer = S_OK;
  EXPECT_EQ(invoke(row_menu({find("Terminal 12")}).get(), "open"), S_OK);
  EXPECT_EQ(server_->count("eginfo2_get"), 1u);
  EXPECT_EQ(cell(find("Terminal 12").list(), 2), "Renamed");
  // Without terminals Open fails.
  EXPECT_EQ(invoke(row_menu({find("Access 1")}).get(), "open"), E_FAIL);
}

// The question goes by the selection: one terminal by its name, several of one kind by number and
// kind, and mixed kinds as "objects". No makes the command answer S_FALSE, and a deletion the
// service refuses makes it E_FAIL.
TEST_F(ModuleFolderTest, DeleteAsksByWhatIsSelectedAndDeletesAfterYes) {
  modules = {board(31, 3, VS_BGTYP_WS_UPN16, 1, 0x7)};
  terminals[1] = {terminal(101, 31, 1, "12"), terminal(102, 31, 1, "13")};
  vs_fpinfo_t fp{};
  fp.fpid = id_of(201);
  fp.bgid = id_of(31);
  fp.fpnr = 7;
  fp.rea = {1, 3, 1};
  fixed_parts[1] = {fp};
  serve(10);
  open_module(3);
  // Both delete handlers write into this one list, so it also shows the order of the deletions
  // across the kinds.
  std::vector<uint32_t> deleted;
  server_->on<&ITelvo::eg_delete>([&](vs_id_t id) {
    deleted.push_back(frvtools::id_value(id));
    return S_OK;
  });
  server_->on<&ITelvo::fp_delete>([&](vs_id_t id) {
    deleted.push_back(frvtools::id_value(id));
    return S_OK;
  });
  host.expect_message("Do you really want to delete the terminal 12?", ui::IDNO);
  EXPECT_EQ(invoke(row_menu({find("Terminal 12")}).get(), "delete"), S_FALSE);
  EXPECT_TRUE(deleted.empty());
  host.expect_message("Do you really want to delete these 2 terminals?", ui::IDNO);
  EXPECT_EQ(invoke(row_menu({find("Terminal 12"), find("Terminal 13")}).get(), "delete"), S_FALSE);
  host.expect_message("Do you really want to delete these 2 objects?", ui::IDYES);
  EXPECT_EQ(invoke(row_menu({find("Terminal 13"), find("FP 7")}).get(), "delete"), S_OK);
  EXPECT_EQ(deleted, (std::vector<uint32_t>{102, 201}));
  // The handlers do not take anything out of `terminals` or `fixed_parts`. The rows are gone
  // because the command removed them from the container, not because the port was read again.
  EXPECT_EQ(names(items()), (std::vector<std::string>{"Access 1", "Terminal 12"}));
  // The verb on a selection with a port among the objects (its menu offers no Delete): nothing
  // is asked and nothing goes.
  EXPECT_EQ(invoke(row_menu({find("Access 1"), find("Terminal 12")}).get(), "delete"), E_FAIL);
  EXPECT_EQ(deleted, (std::vector<uint32_t>{102, 201}));
  EXPECT_EQ(names(items()), (std::vector<std::string>{"Access 1", "Terminal 12"}));
  // A deletion the service refuses leaves the row.
  server_->answer<&ITelvo::eg_delete>(S_FALSE);
  host.expect_message("Do you really want to delete the terminal 12?", ui::IDYES);
  EXPECT_EQ(invoke(row_menu({find("Terminal 12")}).get(), "delete"), E_FAIL);
  EXPECT_EQ(names(items()), (std::vector<std::string>{"Access 1", "Terminal 12"}));
  // All the expected questions were asked, and the selection with a header added none.
  EXPECT_EQ(host.pending(), 0u);
}

// Header rows alone get the creation menu from the candidates every selected port offers.
TEST_F(ModuleFolderTest, HeaderRowsGetTheCreationMenuOfTheirCommonCandidates) {
  modules = {board(31, 3, VS_BGTYP_WS_UPN16, 2, 0x7)};
  // Port 1 alone offers a fixed part, so it must be missing when both ports are selected.
  kinds[1] = {VS_WHATSIT_EG, VS_WHATSIT_XLTG, VS_WHATSIT_FP};
  kinds[2] = {VS_WHATSIT_EG, VS_WHATSIT_XLTG};
  // The two ports list their types in different order, and each has one the other lacks (1 and 9).
  // What remains is the analogue type and the IP telephone.
  terminal_types[1] = {VS_EGTYP_ANALOG, static_cast<vs_egtyp_t>(1), VS_EGTYP_KEYTEL_IP};
  terminal_types[2] = {VS_EGTYP_KEYTEL_IP, VS_EGTYP_ANALOG, static_cast<vs_egtyp_t>(9)};
  line_types[1] = line_types[2] = {VS_XLTGTYP_S0AS};
  serve(10);
  open_module(3);
  ui::Menu menu;
  ASSERT_EQ(row_menu({find("Access 1"), find("Access 2")})->QueryContextMenu(menu, 0, kFirst, 0x1FFF, 0), S_OK);
  ASSERT_EQ(menu.count(), 3u);
  EXPECT_EQ(menu.at(0).text, "&New");
  EXPECT_EQ(menu.at(1).text, "&Replenish");
  EXPECT_EQ(menu.at(2).text, "&Wizard");
  // New: the two common terminal types ascending (13 and 20), the line type; no fixed part, as
  // port 2 offers none. Replenish: without the IP system telephone. Wizard: the line wizard.
  EXPECT_EQ(offsets(*menu.at(0).submenu), (std::vector<unsigned>{48, 49, 32}));
  // Replenish numbers its commands apart from New: terminals from 96 where New has 48, and lines
  // from 80 where New has 32.
  EXPECT_EQ(offsets(*menu.at(1).submenu), (std::vector<unsigned>{96, 80}));
  EXPECT_EQ(offsets(*menu.at(2).submenu), (std::vector<unsigned>{1}));
  EXPECT_TRUE(menu.at(2).submenu->at(0).grayed) << "no line wizard installed";
  // Each type is an item with its letter, as the module's table names it for menus.
  const ui::Menu& created = *menu.at(0).submenu;
  // One popup for the terminal types and one for the line types.
  ASSERT_EQ(created.count(), 2u);
  EXPECT_EQ(created.at(0).submenu->at(0).text, "&Analogue");
  EXPECT_EQ(created.at(0).submenu->at(1).text, "&IP VudAre");
  EXPECT_EQ(created.at(1).submenu->at(0).text, "S&0AS");
  EXPECT_EQ(menu.at(1).submenu->at(0).submenu->at(0).text, "&Analogue") << "Replenish alike";
  // Port 1 alone also offers a fixed part.
  ui::Menu one;
  ASSERT_EQ(row_menu({find("Access 1")})->QueryContextMenu(one, 0, kFirst, 0x1FFF, 0), S_OK);
  // The offset is the place in the list and not the type. With port 1 alone type 1 comes first as
  // 48 and the analogue type moves to 49, though it was 48 for both ports together. A command
  // therefore has to be run with the same selection its menu was made for.
  EXPECT_EQ(offsets(*one.at(0).submenu), (std::vector<unsigned>{48, 49, 50, 32, 16}));
  // Nothing possible: S_FALSE and no item.
  kinds[1] = {};
  ui::Menu none;
  // The service is asked again when the menu is built, so emptying `kinds` takes effect without
  // opening the folder anew.
  EXPECT_EQ(row_menu({find("Access 1")})->QueryContextMenu(none, 0, kFirst, 0x1FFF, 0), S_FALSE);
  EXPECT_EQ(none.count(), 0u);
}

// A module's line types are offered in the window's language with their letters, in New and in
// Replenish alike.
TEST_F(ModuleFolderTest, TheLineTypeItemsAreNamedInTheWindowsLanguage) {
  struct Case {
    platform::Language language;
    std::vector<std::string> items;
  };
  const Case cases[] = {
      {platform::Language::English, {"S&0AS", "H.323 (&Trunk)", "S&IP"}},
      {platform::Language::German, {"S&0AS", "H.323 (Am&t)", "S&IP"}},
      {platform::Language::French, {"S&0AS", "H.323 (&réseau)", "S&IP"}},
  };
  modules = {board(31, 3, VS_BGTYP_WS_S04, 1, 0x2)};
  kinds[1] = {VS_WHATSIT_XLTG};
  // Served in another order than the menu shows: S0 comes first, then H.323, then SIP, in each
  // language.
  line_types[1] = {VS_XLTGTYP_SIP, VS_XLTGTYP_S0AS, VS_XLTGTYP_H323_T};
  serve(10);
  open_module(3);
  // Looked up before the language changes, because the search goes by the English name "Access 1".
  const Ferovan::CPidl access = find("Access 1");
  // Puts the process language back at the end of the scope, also when an ASSERT leaves the test
  // early, so the following tests find their English texts.
  const platform::ProcessLanguageReset restore;
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.language));
    platform::set_process_language(c.language);
    ui::Menu menu;
    ASSERT_EQ(row_menu({access})->QueryContextMenu(menu, 0, kFirst, 0x1FFF, 0), S_OK);
    ASSERT_GE(menu.count(), 2u);
    // Item 0 is New and item 1 is Replenish.
    for (size_t k : {0u, 1u}) {
      ASSERT_TRUE(menu.at(k).submenu);
      ASSERT_EQ(menu.at(k).submenu->count(), 1u) << "only the line-type submenu";
      const ui::Menu& types = *menu.at(k).submenu->at(0).submenu;
      std::vector<std::string> shown;
      for (size_t i = 0; i < types.count(); ++i) shown.push_back(types.at(i).text);
      EXPECT_EQ(shown, c.items) << menu.at(k).text;
    }
  }
}

// A new S0 line is two records (its two B channels), of which the service answers the first:
// both rows are listed at once, as a new reading of the folder lists them, and none twice.
TEST_F(ModuleFolderTest, ANewS0LineListsBothOfItsRecordsAtOnce) {
  modules = {board(31, 3, VS_BGTYP_WS_S04, 1, 0x7)};
  kinds[1] = {VS_WHATSIT_XLTG};
  line_types[1] = {VS_XLTGTYP_S0AS};
  // The proposed line already names this trunk group, so no group of its own has to be made for
  // it, and the rows can read the group's record.
  vs_bndlinfo_t group{};
  group.bndlid = id_of(512);
  group.bndlnr = 5;
  groups[512] = group;
  serve(10);
  open_module(3);
  server_->on<&ITelvo::xltginfo_default>([](vs_id_t bgid, unsigned port, vs_xltgtyp_t type, vs_xltginfo_t** out) {
    *out = task_copy(line(0, frvtools::id_value(bgid), port, 0, 512, type));
    return S_OK;
  });
  server_->on<&ITelvo::xltg_create>([this](vs_xltginfo_t* in, vs_xltginfo_t** out) {
    lines[in->annr] = {line(401, 31, in->annr, 1, 512), line(402, 31, in->annr, 2, 512)};
    *out = task_copy(lines[in->annr][0]);
    return S_OK;
  });
  auto menu = row_menu({find("Access 1")});
  ui::Menu shown;
  ASSERT_EQ(menu->QueryContextMenu(shown, 0, kFirst, 0x1FFF, 0), S_OK);
  // Offset 32 is the first line type under New, here the only command there.
  ASSERT_EQ(offsets(*shown.at(0).submenu), std::vector<unsigned>{32});
  shell::CMINVOKECOMMANDINFO info;
  info.lpVerb = shell::make_intresource(32);
  ASSERT_EQ(menu->InvokeCommand(&info), S_OK);
  const std::vector<std::string> listed = names(items());
  EXPECT_EQ(listed, (std::vector<std::string>{"Access 1", "Line 1", "Line 2"}));

  // The folder is released first and the registry emptied after it; only then does opening the
  // module read the rows from the service instead of finding the ones held.
  module_.reset();
  ResetModuleRegistry();
  open_module(3);
  EXPECT_EQ(names(items()), listed) << "a new reading lists the same rows";
}

// Answers to calls with which the view finds out what the folder can do. The error codes matter,
// because they tell "not offered" from "wrong argument".
TEST_F(ModuleFolderTest, TheFoldersInterfacesAnswerAsTheViewExpects) {
  modules = {board(31, 3, VS_BGTYP_WS_A16, 1, 0x4)};
  serve(10);
  open_module(3);
  // Must stay alive as long as `one` is used, as that only points into the first row.
  auto rows = items();
  LPCITEMIDLIST one = rows[0].list();
  void* p = nullptr;
  EXPECT_EQ(module_->GetUIObjectOf(0, 1, &one, shell::IExtractIconA::iid, nullptr, &p), E_NOINTERFACE);
  EXPECT_EQ(module_->GetUIObjectOf(0, 0, &one, shell::IContextMenu::iid, nullptr, &p), E_INVALIDARG);
  Ferovan::HIMAGELIST images = nullptr;
  EXPECT_EQ(module_->CreateImageList(&images, 2), E_INVALIDARG);
  ASSERT_EQ(module_->CreateImageList(&images, Ferovan::kImageListSmall), S_OK);
  // The list is created for the caller, who has to delete it.
  delete images;
  Ferovan::LVCOLUMNA past;
  // The analogue table has the columns 0 to 3, so 4 is the first index past its end. S_FALSE is
  // the end mark that `column_titles` waits for.
  EXPECT_EQ(module_->GetListViewColumn(4, &past), S_FALSE);
  EXPECT_EQ(module_->BindToObject(one, nullptr, shell::IShellFolder::iid, &p), E_UNEXPECTED);
  platform::com::CLSID clsid;
  ComPtr<shell::IPersistFolder> persist;
  module_->QueryInterface(shell::IPersistFolder::iid, persist.put_void());
  EXPECT_EQ(persist->GetClassID(&clsid), E_UNEXPECTED);
}

// ---- the port property sheet

class PortSheetTest : public ModuleFolderTest {
 protected:
  void serve_terminals() {
    // Module 31 in slot 3 has the terminals and module 32 in slot 4 the line. Both use port 1 of
    // the fake service, and their capabilities 0x4 and 0x2 keep the rows apart.
    modules = {board(31, 3, VS_BGTYP_WS_A16, 2, 0x4), board(32, 4, VS_BGTYP_WT_S2M1, 1, 0x2)};
    // The two terminals differ in number, name, ID call number, type, protocol and lock, so none
    // of these fields has a common value when both are selected.
    vs_eginfo2_t a = terminal(101, 31, 1, "12", VS_EGTYP_ANALOG), b = terminal(102, 31, 1, "13", VS_EGTYP_ANALOG_B);
    std::memcpy(a.username.tlnname, "Hall", 4);
    std::memcpy(a.clip.tlnrnr, "4711", 4);
    std::memcpy(b.clip.tlnrnr, "99", 2);
    a.status.btzus = VS_BTZUS_GESPERRT;
    b.status.btzus = VS_BTZUS_NICHT_GESPERRT;
    a.protokoll = static_cast<vs_protokoll_t>(1);
    b.protokoll = static_cast<vs_protokoll_t>(2);
    terminals[1] = {a, b};
    lines[1] = {line(401, 32, 1, 1, 0)};
    serve(10);
    server_->on<&ITelvo3::eginfo2_set>([this](vs_eginfo2_t* in, vs_eginfo2_t** out) {
      // A refused write leaves a text for the message box and is not kept in `written`. The server
      // still counts the call, so the two figures can differ.
      if (refuse) {
        set_thread_error(u"The terminal is busy.");
        return E_FAIL;
      }
      written.push_back(*in);
      *out = task_copy(*in);
      return S_OK;
    });
    server_->on<&ITelvo::sysparam_get>([](vs_sysparam_t p, unsigned int** out) {
      // Length limits the pages check against: call numbers of 2 to 4 characters, names up to 16,
      // an IPEI of 13 to 16 and an access code of 4 to 8. Other parameters are answered with 0.
      const unsigned value = p == VS_SYSPARAM_MIN_TLNRNR_LEN ? 2 : p == VS_SYSPARAM_MAX_TLNRNR_LEN ? 4
                             : p == VS_SYSPARAM_MAX_TLNNAME_LEN ? 16 : p == VS_SYSPARAM_MIN_IPUI_LEN ? 13
                             : p == VS_SYSPARAM_MAX_IPUI_LEN ? 16 : p == VS_SYSPARAM_MIN_AC_LEN ? 4
                             : p == VS_SYSPARAM_MAX_AC_LEN ? 8 : 0;
      *out = task_copy(value);
      return S_OK;
    });
    server_->on<&ITelvo::egtyplist_get_valid>([](vs_egidlist_t*, vs_egtyplist_t** out) {
      *out = task_list<vs_egtyplist_t>(std::vector<vs_egtyp_t>{VS_EGTYP_ANALOG, VS_EGTYP_ANALOG_B, VS_EGTYP_DURCHSAGE});
      return S_OK;
    });
    server_->on<&ITelvo::protokolllist_get_valid>([](vs_egidlist_t*, vs_protokolllist_t** out) {
      *out = task_list<vs_protokolllist_t>(std::vector<vs_protokoll_t>{static_cast<vs_protokoll_t>(1), static_cast<vs_protokoll_t>(2)});
      return S_OK;
    });
  }
  // The sheet runs inside the invoke: the steps given to expect_sheet are carried out before this
  // returns. `selected` holds the rows until then.
  HRESULT properties(const std::vector<std::string>& rows) {
    std::vector<Ferovan::CPidl> selected;
    for (const auto& r : rows) selected.push_back(find(r));
    return invoke(row_menu(selected).get(), "properties");
  }
  // Record fields may be filled to their full width without a terminator, so the length is bounded
  // by `width`.
  static std::string text_of(const char* field, size_t width) { return std::string(field, strnlen(field, width)); }
  // Presses OK on the sheet: with `message` (the refusal shown) the sheet stays open and is then
  // cancelled; without one the sheet takes the change.
  void press_ok(ui::PropertySheet& sheet, const char* message) {
    if (message) {
      // The expected message is queued before the button is pressed, because the box appears
      // during the press. Afterwards the sheet has to be cancelled, or the modal call would not
      // return.
      host.expect_message(message, ui::IDOK);
      EXPECT_FALSE(sheet.press(ui::SheetButton::Ok));
      EXPECT_FALSE(sheet.ended());
      sheet.press(ui::SheetButton::Cancel);
    } else {
      EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
    }
  }

  std::vector<vs_eginfo2_t> written;
  bool refuse = false;
};

// Two terminals that differ in number, name, ID call number, type, protocol and lock: the pages
// start with those fields empty; confirming after unlocking writes the lock alone and no mark.
TEST_F(PortSheetTest, UntouchedMixedFieldsReachNoTerminal) {
  serve_terminals();
  open_module(3);
  host.expect_sheet("Properties of Terminal 12, ...", [&](ui::PropertySheet& sheet) {
    ASSERT_EQ(sheet.page_count(), 2);
    ui::PropertyPage& general = sheet.page(0);
    EXPECT_EQ(general.text(149), "2 terminals selected");
    EXPECT_EQ(general.text(218), "More than one terminal type");
    // State 2 is the undecided one: one terminal is locked and the other is not. State 1 means
    // locked and 0 unlocked.
    EXPECT_EQ(general.check_state(144), 2);
    ASSERT_TRUE(sheet.select_page(1));
    ui::PropertyPage& page = sheet.page(1);
    EXPECT_EQ(page.caption(), "Terminal");
    EXPECT_EQ(page.text(215), "");
    EXPECT_EQ(page.text(207), "");
    EXPECT_EQ(page.text(199), "");
    // A choice list without a common value has nothing selected, which is -1 and not the first
    // entry.
    EXPECT_EQ(page.cur_sel(222), -1);
    EXPECT_EQ(page.cur_sel(211), -1);
    ASSERT_TRUE(sheet.select_page(0));
    general.click(144);  // unlocked
    EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
  });
  EXPECT_EQ(properties({"Terminal 12", "Terminal 13"}), S_OK);
  EXPECT_EQ(host.pending(), 0u);
  // Terminal 102 was unlocked already, so only 101 changes. The checks below make sure that the
  // fields shown empty did not overwrite its own values.
  ASSERT_EQ(written.size(), 1u) << "the unlocked terminal is left as it was";
  const vs_eginfo2_t& w = written[0];
  EXPECT_EQ(frvtools::id_value(w.egid), 101u);
  EXPECT_EQ(w.status.btzus, VS_BTZUS_NICHT_GESPERRT);
  EXPECT_EQ(text_of(w.rnr.tlnrnr, 4), "12");
  EXPECT_EQ(text_of(w.username.tlnname, 16), "Hall");
  EXPECT_EQ(text_of(w.clip.tlnrnr, 4), "4711");
  EXPECT_EQ(w.egtyp, VS_EGTYP_ANALOG);
  EXPECT_EQ(w.protokoll, static_cast<vs_protokoll_t>(1));
}

// A value typed for several terminals goes to each; what stays untouched stays theirs.
TEST_F(PortSheetTest, ATypedIdCallNumberGoesToEveryTerminalAndTheTypeNoteFollowsTheType) {
  serve_terminals();
  open_module(3);
  host.expect_sheet("Properties of", [&](ui::PropertySheet& sheet) {
    ASSERT_TRUE(sheet.select_page(1));
    ui::PropertyPage& page = sheet.page(1);
    page.set_text(199, "55");
    // Terminal 12 has this type already and terminal 13 gets it. The type is chosen by its text,
    // since its place depends on the list the service gives.
    page.select(222, page.ctl(222).find_string_exact("Analogue"));
    EXPECT_NE(page.text(435).find("Line Reversal"), std::string::npos) << page.text(435);
    EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
  });
  EXPECT_EQ(properties({"Terminal 12", "Terminal 13"}), S_OK);
  ASSERT_EQ(written.size(), 2u);
  for (const vs_eginfo2_t& w : written) {
    EXPECT_EQ(text_of(w.clip.tlnrnr, 4), "55");
    EXPECT_EQ(w.egtyp, VS_EGTYP_ANALOG);
    // The name was not touched and differs per terminal: "Hall" was set for 101, and 102 has the
    // "Desk" it was built with.
    EXPECT_EQ(text_of(w.username.tlnname, 16), frvtools::id_value(w.egid) == 101 ? "Hall" : "Desk");
  }
  EXPECT_EQ(cell(find("Terminal 13").list(), 3), "Analogue") << "the row shows what was written";
}

// A failed write keeps the sheet open and modified, for OK as for Apply; a later OK writes.
TEST_F(PortSheetTest, AFailedWriteKeepsTheSheetOpen) {
  serve_terminals();
  open_module(3);
  refuse = true;
  host.expect_sheet("Properties of Terminal 12", [&](ui::PropertySheet& sheet) {
    ui::PropertyPage& general = sheet.page(0);
    EXPECT_EQ(general.check_state(144), 1);
    general.click(144);
    host.expect_message("The terminal is busy.", ui::IDOK);
    EXPECT_FALSE(sheet.press(ui::SheetButton::Ok));
    EXPECT_FALSE(sheet.ended());
    // A refused OK must leave the changes pending, or the user could not try again with Apply.
    EXPECT_TRUE(sheet.apply_enabled());
    host.expect_message("The terminal is busy.", ui::IDOK);
    EXPECT_FALSE(sheet.press(ui::SheetButton::Apply));
    EXPECT_TRUE(sheet.apply_enabled());
    refuse = false;
    EXPECT_TRUE(sheet.press(ui::SheetButton::Apply));
    EXPECT_FALSE(sheet.apply_enabled());
    // Nothing changed since: OK writes nothing more.
    EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
  });
  EXPECT_EQ(properties({"Terminal 12"}), S_OK);
  EXPECT_EQ(host.pending(), 0u);
  EXPECT_EQ(written.size(), 1u);
  // Three calls reached the service: the refused OK, the refused Apply and the accepted Apply. The
  // last OK added none, and only one record was written.
  EXPECT_EQ(server_->count("eginfo2_set"), 3u);
}

// What the General page shows for a selection that is no kind of its own, and for interfaces.
TEST_F(PortSheetTest, TheGeneralPageOfMixedAndInterfaceSelections) {
  serve_terminals();
  open_module(3);
  host.expect_sheet("Properties of", [&](ui::PropertySheet& sheet) {
    // A terminal together with a header has no page but General, because the other pages need rows
    // of one kind.
    ASSERT_EQ(sheet.page_count(), 1);
    ui::PropertyPage& general = sheet.page(0);
    EXPECT_EQ(general.text(149), "2 objects selected");
    EXPECT_EQ(general.text(218), "");
    EXPECT_TRUE(general.is_enabled(144));
    EXPECT_EQ(general.check_state(144), 1);
    general.click(144);
    EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
  });
  EXPECT_EQ(properties({"Terminal 12", "Access 1"}), S_OK);
  EXPECT_TRUE(written.empty()) << "the lock of a mixed selection belongs to no object";
  // Starts over in the middle of the test, as the second half needs a controller in slot 17 in
  // place of the two modules.
  TearDown();
  SetUp();
  modules = {board(31, 17, VS_BGTYP_WC1, 1, 0)};
  serve(10);
  open_module(17);
  host.expect_sheet("Properties of V.24 no. 1, ...", [&](ui::PropertySheet& sheet) {
    ui::PropertyPage& general = sheet.page(0);
    EXPECT_EQ(general.text(149), "V.24");
    // An interface cannot be locked, so the box is greyed and unchecked.
    EXPECT_FALSE(general.is_enabled(144));
    EXPECT_EQ(general.check_state(144), 0);
    sheet.press(ui::SheetButton::Cancel);
  });
  EXPECT_EQ(properties({"V.24 no. 1", "V.24 no. 2"}), S_OK);
  EXPECT_EQ(host.pending(), 0u);
}

// External lines and radio-part ports are written with their own set methods; a service of
// interface version 10 takes the older radio-part port record.
TEST_F(PortSheetTest, LinesAndRadioPartPortsAreWrittenWithTheirSetMethods) {
  modules = {board(31, 3, VS_BGTYP_WS_UPN16, 1, 0x12)};
  lines[1] = {line(401, 31, 1, 1, 0), line(402, 31, 1, 2, 0)};
  lines[1][0].status.btzus = VS_BTZUS_GESPERRT;
  lines[1][1].status.btzus = VS_BTZUS_NICHT_GESPERRT;
  vs_rpportinfo_t rp{};
  rp.rpportid = id_of(301);
  rp.bgid = id_of(31);
  rp.rea = {1, 3, 1};
  rp.status.btzus = VS_BTZUS_NICHT_GESPERRT;
  radio_ports[1] = {rp};
  serve(10);
  std::vector<vs_xltginfo_t> line_writes;
  server_->on<&ITelvo::xltginfo_set>([&](vs_xltginfo_t* in, vs_xltginfo_t** out) {
    line_writes.push_back(*in);
    *out = task_copy(*in);
    return S_OK;
  });
  std::vector<vs_rpportinfo_t> port_writes;
  server_->on<&ITelvo3::rpportinfo_set>([&](vs_rpportinfo_t* in, vs_rpportinfo_t** out) {
    port_writes.push_back(*in);
    *out = task_copy(*in);
    return S_OK;
  });
  open_module(3);
  host.expect_sheet("Properties of Line 1, ...", [&](ui::PropertySheet& sheet) {
    ui::PropertyPage& general = sheet.page(0);
    EXPECT_EQ(general.text(149), "2 lines selected");
    EXPECT_EQ(general.check_state(144), 2);
    EXPECT_TRUE(sheet.press(ui::SheetButton::Ok)) << "untouched: nothing to write";
  });
  EXPECT_EQ(properties({"Line 1", "Line 2"}), S_OK);
  EXPECT_TRUE(line_writes.empty());
  host.expect_sheet("Properties of Line 1, ...", [&](ui::PropertySheet& sheet) {
    // The box goes from undecided to unchecked and then to checked, hence two clicks to lock.
    sheet.page(0).click(144);  // unchecked
    sheet.page(0).click(144);  // checked: locked
    EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
  });
  EXPECT_EQ(properties({"Line 1", "Line 2"}), S_OK);
  ASSERT_EQ(line_writes.size(), 1u);
  EXPECT_EQ(frvtools::id_value(line_writes[0].xltgid), 402u);
  EXPECT_EQ(line_writes[0].status.btzus, VS_BTZUS_GESPERRT);
  host.expect_sheet("Properties of RPP 1/3/1", [&](ui::PropertySheet& sheet) {
    sheet.page(0).click(144);
    EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
  });
  EXPECT_EQ(properties({"RPP 1/3/1"}), S_OK);
  ASSERT_EQ(port_writes.size(), 1u);
  EXPECT_EQ(port_writes[0].status.btzus, VS_BTZUS_GESPERRT);
  EXPECT_EQ(host.pending(), 0u);
}

// The Group page of external lines: the valid trunk groups by number, the lines' group chosen;
// OK puts every selected line into it. Without the trunk-group dialog class Properties stays
// disabled, with no error box; with it, the dialog edits the group shown.
TEST_F(PortSheetTest, TheGroupPageMovesTheLinesIntoTheChosenTrunkGroup) {
  modules = {board(31, 3, VS_BGTYP_WT_S2M1, 1, 0x2)};
  // The ids 501, 502 and 503 have the numbers 12, 3 and 7. The list goes by number, so it reads 3,
  // 7, 12 and group 503 stands at index 1, which neither the order of the ids nor a textual order
  // would give.
  for (auto [id, number] : {std::pair{501u, 12u}, {502u, 3u}, {503u, 7u}}) {
    vs_bndlinfo_t g{};
    g.bndlid = id_of(id);
    g.bndlnr = number;
    g.anzxltg = id == 503 ? 1 : 2;  // one line reads in the singular
    groups[id] = g;
  }
  // One line is in group 503 and the other in none, so the page can show a group that only part of
  // the selection belongs to.
  lines[1] = {line(401, 31, 1, 1, 503), line(402, 31, 1, 2, 0)};
  serve(10);
  server_->on<&ITelvo::bndlidlist_get_valid>([](vs_xltgidlist_t* ids, vs_bndlidlist_t** out) {
    EXPECT_GE(ids->vs_xltgidlist_t_len, 1u);
    *out = task_list<vs_bndlidlist_t>(std::vector<vs_id_t>{id_of(501), id_of(502), id_of(503)});
    return S_OK;
  });
  std::vector<vs_xltginfo_t> line_writes;
  server_->on<&ITelvo::xltginfo_set>([&](vs_xltginfo_t* in, vs_xltginfo_t** out) {
    line_writes.push_back(*in);
    *out = task_copy(*in);
    return S_OK;
  });
  open_module(3);
  host.expect_sheet("Properties of Line 1, ...", [&](ui::PropertySheet& sheet) {
    ASSERT_EQ(sheet.page_count(), 2);
    ASSERT_TRUE(sheet.select_page(1));
    ui::PropertyPage& page = sheet.page(1);
    EXPECT_EQ(page.caption(), "Group");
    ASSERT_EQ(page.ctl(229).items.size(), 3u);
    EXPECT_EQ(page.ctl(229).items[0].text, "3");
    EXPECT_EQ(page.ctl(229).items[2].text, "12");
    EXPECT_EQ(page.cur_sel(229), 1) << "trunk group 7";
    EXPECT_EQ(page.text(248), "Call &number:");
    EXPECT_EQ(page.text(243), "1 line");
    // The button for the trunk group's properties is disabled, as no class for its dialog is
    // registered yet.
    EXPECT_FALSE(page.is_enabled(233));
    EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
  });
  EXPECT_EQ(properties({"Line 1", "Line 2"}), S_OK);
  EXPECT_EQ(host.pending(), 0u) << "no error box";
  ASSERT_EQ(line_writes.size(), 1u);
  EXPECT_EQ(frvtools::id_value(line_writes[0].xltgid), 402u);
  EXPECT_EQ(frvtools::id_value(line_writes[0].bndlid), 503u);
  EXPECT_EQ(cell(find("Line 2").list(), 5), "7") << "the row shows its trunk group";

  auto dialog = make_fake<FakeFrvBndlDialog>();
  FakeClassRegistration registered(FakeFrvBndlDialog::clsid, dialog->unknown());
  uint32_t edited = 0;
  dialog->on<&Ferovan::IFrvBndlDialog::SetBndlId>([&](vs_id_t id) {
    edited = frvtools::id_value(id);
    return S_OK;
  });
  // The dialog reports Cancel, yet the page asks it for its record all the same.
  dialog->answer<&Ferovan::IFrvDialog::DoModal>(S_FALSE);
  dialog->on<&Ferovan::IFrvBndlDialog::GetBndlInfo>([&](vs_bndlinfo_t** out) {
    // A copy: the service goes on answering one line for the group, so the 5 seen below can only
    // come from the dialog.
    vs_bndlinfo_t g = groups[503];
    g.anzxltg = 5;
    *out = task_copy(g);
    return S_OK;
  });
  host.expect_sheet("Properties of Line 2", [&](ui::PropertySheet& sheet) {
    ASSERT_TRUE(sheet.select_page(1));
    ui::PropertyPage& page = sheet.page(1);
    ASSERT_TRUE(page.is_enabled(233));
    page.click(233);
    EXPECT_EQ(page.text(243), "5 lines") << "the record the dialog returned, after its Cancel too";
    EXPECT_TRUE(sheet.apply_enabled());
    EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
  });
  EXPECT_EQ(properties({"Line 2"}), S_OK);
  EXPECT_EQ(edited, 503u);
  vs_bndlinfo_t cached{};
  // Reads the trunk group as the rows see it. If the page kept the returned record to itself, the
  // rows would go on showing the old one.
  ASSERT_EQ(GetTrunkGroupRecord(0, id_of(503), cached), S_OK);
  EXPECT_EQ(cached.anzxltg, 5u) << "the rows show the trunk group as the dialog left it";
}

// The device number of one handset, by subscription state: what passes is written, what does
// not shows its message and writes nothing.
TEST_F(PortSheetTest, TheDeviceNumberIsCheckedByTheHandsetsState) {
  struct Case {
    const char* what;
    vs_ppstate_t state;
    const char* typed;
    const char* message;  // null: accepted
    const char* written;  // the IPEI written, null: nothing written
  };
  // The last place is a check character: the twelve digits, each times its position, summed modulo
  // 11. For 012345678901 the sum is 342, which leaves 1, so an ending 1 passes and an ending 2
  // does not. For 000000000012 it is 35, which leaves 2, so the ending 3 is wrong and accepted
  // only before the subscription.
  const Case cases[] = {
      {"good", VS_PPSTATE_SUBSCRIBED, "0123456789011", nullptr, "0123456789011"},
      {"bad check character", VS_PPSTATE_SUBSCRIBED, "0123456789012", "Not a valid IPEI", nullptr},
      {"short", VS_PPSTATE_SUBSCRIBED, "12345", "13", nullptr},
      {"zero-padded, not yet subscribed", VS_PPSTATE_UNSUBSCRIBED, "0000000000123", nullptr, "0000000000123"},
      {"zero-padded, subscribed", VS_PPSTATE_SUBSCRIBED, "0000000000123", "Not a valid IPEI", nullptr},
      {"empty, not yet subscribed", VS_PPSTATE_UNSUBSCRIBED, "", nullptr, nullptr},
      {"empty, subscribed", VS_PPSTATE_SUBSCRIBED, "", "Enter no fewer than 13", nullptr},
      {"letters dropped", VS_PPSTATE_SUBSCRIBED, "0123x456789011", nullptr, "0123456789011"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // `written` belongs to the fixture and is not emptied by TearDown, so each case clears it.
    written.clear();
    serve_terminals();
    vs_eginfo2_t handset = terminal(110, 31, 2, "20", VS_EGTYP_PP_GAP);
    handset.eginfodect2.ppstate = c.state;
    std::memcpy(handset.eginfodect2.ipui.ipui, "0000000000999", 13);
    std::memcpy(handset.eginfodect2.ac.ac, "1234", 4);
    // Port 2 is filled after `serve` but before the module is opened, in time for the first
    // reading of the rows.
    terminals[2] = {handset};
    open_module(3);
    host.expect_sheet("Properties of Terminal 20", [&](ui::PropertySheet& sheet) {
      ASSERT_EQ(sheet.page_count(), 3);
      ASSERT_TRUE(sheet.select_page(2));
      ui::PropertyPage& page = sheet.page(2);
      EXPECT_EQ(page.caption(), "Portable part");
      EXPECT_EQ(page.text(312), "0000000000999");
      EXPECT_FALSE(page.ctl(436).visible) << "not offered for this handset";
      EXPECT_FALSE(page.ctl(430).visible);
      page.type(312, c.typed);
      press_ok(sheet, c.message);
    });
    EXPECT_EQ(properties({"Terminal 20"}), S_OK);
    EXPECT_EQ(host.pending(), 0u);
    if (c.written) {
      ASSERT_EQ(written.size(), 1u);
      EXPECT_EQ(text_of(written[0].eginfodect2.ipui.ipui, 16), c.written);
    } else {
      EXPECT_TRUE(written.empty());
    }
    TearDown();
    SetUp();
  }
}

// The access code of the handset page: one handset's code is checked (emptied or too short it
// is refused in words, nothing written); with two handsets whose codes differ the field starts
// empty, and left so (the device number too) it is no error and each keeps its own; one typed
// goes to both, each with its own device number.
TEST_F(PortSheetTest, TheAccessCodeIsCheckedForOneHandsetAndLeftEmptyKeepsEachOfSeveral) {
  struct Case {
    const char* what;
    size_t handsets;
    const char* typed;                 // null: left as shown
    const char* message;               // null: accepted
    std::vector<std::string> written;  // the access code each handset written holds
  };
  // A refused or untouched code leaves the list of written codes empty; a code typed for two
  // handsets appears once for each.
  const Case cases[] = {
      {"one handset, emptied", 1, "", "Enter no fewer than 4", {}},
      {"one handset, too short", 1, "12", "Enter no fewer than 4", {}},
      {"one handset, another code", 1, "4321", nullptr, {"4321"}},
      {"two handsets, left empty", 2, nullptr, nullptr, {}},  // nothing changed, nothing written
      {"two handsets, one code typed", 2, "2468", nullptr, {"2468", "2468"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    written.clear();
    serve_terminals();
    std::vector<vs_eginfo2_t> handsets;
    for (size_t i = 0; i < c.handsets; ++i) {
      vs_eginfo2_t h = terminal(110 + static_cast<uint32_t>(i), 31, 2, i ? "21" : "20", VS_EGTYP_PP_GAP);
      h.eginfodect2.ppstate = VS_PPSTATE_SUBSCRIBED;
      // The handsets differ in device number as well, so both fields of the page start empty. Both
      // numbers are valid ones, which leaves the access code as the only thing to check.
      std::memcpy(h.eginfodect2.ipui.ipui, i ? "0123456789100" : "0123456789011", 13);
      std::memcpy(h.eginfodect2.ac.ac, i ? "5678" : "1234", 4);
      handsets.push_back(h);
    }
    terminals[2] = handsets;
    open_module(3);
    host.expect_sheet("Properties of Terminal 20", [&](ui::PropertySheet& sheet) {
      ASSERT_TRUE(sheet.select_page(2));
      ui::PropertyPage& page = sheet.page(2);
      ASSERT_EQ(page.caption(), "Portable part");
      EXPECT_EQ(page.text(317), c.handsets > 1 ? "" : "1234");
      if (c.typed) page.type(317, c.typed);
      press_ok(sheet, c.message);
    });
    EXPECT_EQ(properties(c.handsets > 1 ? std::vector<std::string>{"Terminal 20", "Terminal 21"}
                                        : std::vector<std::string>{"Terminal 20"}),
              S_OK);
    EXPECT_EQ(host.pending(), 0u);
    std::vector<std::string> codes;
    // Read with the full width of 8, so leftovers of a longer code would be noticed.
    for (const vs_eginfo2_t& w : written) codes.push_back(text_of(w.eginfodect2.ac.ac, 8));
    EXPECT_EQ(codes, c.written);
    for (const vs_eginfo2_t& w : written)
      EXPECT_EQ(text_of(w.eginfodect2.ipui.ipui, 16), frvtools::id_value(w.egid) == 110 ? "0123456789011" : "0123456789100");
    TearDown();
    SetUp();
  }
}

// "New portable part": the IPEI field takes digits and '*' only; OK checks the IPEI and the
// access code.
TEST_F(PortSheetTest, TheNewPortablePartDialogChecksItsIpei) {
  serve_terminals();
  struct Case {
    const char* typed;
    const char* shown;
    const char* message;
  };
  // The second entry loses its space and its letter while being typed, and the 13 digits left are
  // valid. An empty IPEI is accepted, as the device number may be left open for a new handset.
  const Case cases[] = {{"0123456789011", "0123456789011", nullptr},
                        {"01234 5678a9011", "0123456789011", nullptr},
                        {"0123456789012", "0123456789012", "Not a valid IPEI"},
                        {"", "", nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    // The host's count goes on through all the cases, so each takes its own starting value.
    const int beeps = host.beeps();
    CNewPortablePartDialog dialog;
    // Four characters meet the lower limit for the code, so a refusal can only be due to the IPEI.
    dialog.access_code = "1234";
    host.expect_dialog(255, [&](ui::Dialog& d) {
      d.type(312, c.typed);
      EXPECT_EQ(d.text(312), c.shown);
      d.type(427, "A name of seventeen");
      // Nineteen characters are typed and the field stops at 16, the limit the service gives for
      // names.
      EXPECT_EQ(d.text(427).size(), 16u);
      if (c.message) {
        host.expect_message(c.message, ui::IDOK);
        d.click(1);
        EXPECT_FALSE(d.ended());
        d.click(2);
      } else {
        d.click(1);
      }
    });
    const int result = dialog.do_modal(0);
    EXPECT_EQ(result, c.message ? ui::IDCANCEL : ui::IDOK);
    if (!c.message) {
      EXPECT_EQ(dialog.ipei, c.shown);
    }
    // A beep is expected exactly where characters of the IPEI were dropped. Neither the shortened
    // name nor a refused OK may beep.
    EXPECT_EQ(host.beeps() > beeps, std::string(c.typed) != c.shown);
    EXPECT_EQ(host.pending(), 0u);
  }
}

// Unsubscribe on an interface-15 server: one eginfo5_set with an empty IPEI; the page shows the
// service's answer and the row takes it.
TEST_F(PortSheetTest, UnsubscribeWritesTheHandsetWithoutItsIpeiAtOnce) {
  modules = {board(31, 3, VS_BGTYP_WS_UPN16, 1, 0x4)};
  vs_eginfo2_t handset = terminal(110, 31, 1, "20", VS_EGTYP_PP_GAP);
  handset.eginfodect2.ppstate = VS_PPSTATE_SUBSCRIBED;
  std::memcpy(handset.eginfodect2.ipui.ipui, "0123456789011", 13);
  terminals[1] = {handset};
  serve(15);
  server_->on<&ITelvo::egtyplist_get_valid>([](vs_egidlist_t*, vs_egtyplist_t** out) {
    *out = task_list<vs_egtyplist_t>(std::vector<vs_egtyp_t>{VS_EGTYP_PP_GAP});
    return S_OK;
  });
  server_->on<&ITelvo::protokolllist_get_valid>([](vs_egidlist_t*, vs_protokolllist_t** out) {
    *out = task_list<vs_protokolllist_t>(std::vector<vs_protokoll_t>{});
    return S_OK;
  });
  std::vector<vs_eginfo5_t> sets;
  server_->on<&ITelvo15::eginfo5_set>([&](vs_eginfo5_t* in, vs_eginfo5_t** out) {
    sets.push_back(*in);
    vs_eginfo5_t answer = *in;
    // The answer differs from the record sent in its state. The page and the row can show
    // "unsubscribed" only if they take over what the service returned.
    answer.eginfodect2.ppstate = VS_PPSTATE_UNSUBSCRIBED;
    *out = task_copy(answer);
    return S_OK;
  });
  open_module(3);
  host.expect_sheet("Properties of Terminal 20", [&](ui::PropertySheet& sheet) {
    ASSERT_TRUE(sheet.select_page(2));
    ui::PropertyPage& page = sheet.page(2);
    ASSERT_TRUE(page.ctl(439).visible);
    page.click(439);
    EXPECT_EQ(page.text(312), "");
    char state[201] = {};
    // The expected text comes from the same function that names the states, so the check does not
    // depend on the wording.
    EXPECT_EQ(page.text(326), FrvGetStringFromPpstate(state, sizeof state, VS_PPSTATE_UNSUBSCRIBED));
    // The handset was written when the button was clicked. Cancel closes the sheet and takes
    // nothing back, so one write remains and the row keeps the new state.
    sheet.press(ui::SheetButton::Cancel);
  });
  EXPECT_EQ(properties({"Terminal 20"}), S_OK);
  ASSERT_EQ(sets.size(), 1u);
  EXPECT_EQ(text_of(sets[0].eginfodect2.ipui.ipui, 16), "");
  CBaugruppenItem row;
  ASSERT_EQ(GetModuleItem({id_of(11), 3}, find("Terminal 20").list(), row), S_OK);
  EXPECT_EQ(row.records.terminal.eginfodect2.ppstate, VS_PPSTATE_UNSUBSCRIBED);
}

}  // namespace
}  // namespace hardware_test
