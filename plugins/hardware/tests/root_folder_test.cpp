// The hardware root folder over a fake service server: its columns, sorting, delete, the frame
// sheet, the frame setup wizard and the change notifications of an online system.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "frvnfclient/nfclient.h"
#include "frvtools/options.h"
#include "hardware_fixture.h"
#include "platform/shell/constants.h"
#include "platform/shell/context_menu.h"
#include "platform/shell/desktop.h"
#include "platform/shell/folder.h"
#include "platform/shell/notify.h"
#include "frame_sheet.h"
#include "root_folder.h"
#include "ui/property_sheet.h"

namespace hardware_test {
namespace {

using namespace frvhardware;
namespace shell = platform::shell;

// The frame container, the notification client and the cached options outlive a single folder, so
// this fixture clears them around each test. A test goes online and fills `frames` first, then
// calls make_folder(), and reads the list through items().
class RootFolderTest : public HardwareTest {
 protected:
  void SetUp() override {
    HardwareTest::SetUp();
    // A notification client or an options cache left by an earlier test would decide whether the
    // next folder registers for notifications.
    frvnfclient::testing::reset();
    frvtools::testing::reset_options_cache();
  }
  void TearDown() override {
    // The folder is released first, while the container and the notification client it works with
    // are still there. The base fixture is taken down last.
    folder_.reset();
    CHardwarePidlContainer::ClearAll();
    frvnfclient::testing::reset();
    HardwareTest::TearDown();
  }

  // A new root folder on the current system, initialised with an empty absolute list.
  void make_folder() {
    // A failed ASSERT leaves only this helper; the test that called it carries on.
    ASSERT_EQ(CHardwareFolder::create(nullptr, Ferovan::IFrvShellFolder::iid, folder_.put_void()), S_OK);
    // An item list ends with a two-byte size of 0, so these two bytes are a complete list without
    // items.
    static const uint8_t empty[2] = {0, 0};
    ComPtr<shell::IPersistFolder> persist;
    ASSERT_EQ(folder_->QueryInterface(shell::IPersistFolder::iid, persist.put_void()), S_OK);
    ASSERT_EQ(persist->Initialize(reinterpret_cast<LPCITEMIDLIST>(empty)), S_OK);
  }

  // The folder's items in enumeration order (owned copies).
  std::vector<Ferovan::CPidl> items() {
    ComPtr<shell::IEnumIDList> e;
    EXPECT_EQ(folder_->EnumObjects(0, shell::SHCONTF_FOLDERS, e.put()), S_OK);
    std::vector<Ferovan::CPidl> out;
    LPITEMIDLIST one = nullptr;
    Ferovan::ULONG n = 0;
    // The first test covers a failed EnumObjects(), which leaves no enumerator; the loop ends when
    // Next() no longer delivers exactly one item.
    while (e && e->Next(1, &one, &n) == S_OK && n == 1) {
      out.emplace_back();
      out.back().Assign(one);
      shell::free_list(one);
    }
    return out;
  }

  std::string cell(LPCITEMIDLIST item, int column) {
    char buffer[256] = {};
    Ferovan::LVITEMA lv{};
    lv.mask = Ferovan::LVIF_TEXT;
    lv.iSubItem = column;
    lv.pszText = buffer;
    lv.cchTextMax = sizeof buffer;
    EXPECT_EQ(folder_->GetListViewItem(item, &lv, 0), S_OK);
    return buffer;
  }

  // The array of pointers lives only for this call, and the lists it points to stay the property
  // of `selected`.
  ComPtr<shell::IContextMenu> menu_of(std::vector<Ferovan::CPidl>& selected) {
    std::vector<LPCITEMIDLIST> lists;
    for (auto& p : selected) lists.push_back(p.list());
    ComPtr<shell::IContextMenu> menu;
    EXPECT_EQ(folder_->GetUIObjectOf(0, static_cast<Ferovan::ULONG>(lists.size()), lists.data(), shell::IContextMenu::iid,
                                     nullptr, menu.put_void()),
              S_OK);
    return menu;
  }

  // Runs a command by its verb text, such as "delete"; the wizard test passes a command number in
  // the same field.
  static HRESULT invoke(shell::IContextMenu* menu, const char* verb) {
    shell::CMINVOKECOMMANDINFO info;
    info.lpVerb = verb;
    return menu->InvokeCommand(&info);
  }

  ComPtr<Ferovan::IFrvShellFolder> folder_;
};

TEST_F(RootFolderTest, ListsTheFramesInSixColumnsAndSortsEveryColumnThroughTheClamp) {
  online(10);
  // frame() takes the key, the frame number, the module count, the rack and the floor: key 11 is
  // Frame 2 without modules in tower 1, and key 12 is Frame 1 with 65536 modules and no tower or
  // floor.
  frames = {frame(11, 2, 0, 1, 3), frame(12, 1, 65536, 0, 0)};
  make_folder();
  auto list = items();
  ASSERT_EQ(list.size(), 2u);

  const std::vector<std::string> titles = {"Frame", "Type", "No. of modules", "Tower", "Floor", "Status"};
  // Runs one step past the six columns: S_FALSE for column 6 tells a caller that there are no
  // more.
  for (int c = 0; c < 7; ++c) {
    char title[64] = {};
    Ferovan::LVCOLUMNA column{};
    column.pszText = title;
    column.cchTextMax = sizeof title;
    const HRESULT hr = folder_->GetListViewColumn(c, &column);
    if (c == 6) {
      EXPECT_EQ(hr, S_FALSE);
      break;
    }
    EXPECT_EQ(hr, S_OK);
    EXPECT_EQ(title, titles[static_cast<size_t>(c)]);
    EXPECT_EQ(column.cx, 100);
  }
  // Frame 2 comes first, as the server listed it: enumeration does not sort by number.
  EXPECT_EQ(cell(list[0].list(), 0), "Frame 2");
  EXPECT_EQ(cell(list[0].list(), 1), "A1");
  EXPECT_EQ(cell(list[0].list(), 3), "1");
  EXPECT_EQ(cell(list[0].list(), 5), "In operation");
  EXPECT_EQ(cell(list[1].list(), 2), "65536");
  EXPECT_EQ(cell(list[1].list(), 3), "");  // no tower
  EXPECT_EQ(cell(list[1].list(), 4), "");

  // Frame 2 before Frame 1 in every column that differs; 0 against 65536 modules is a
  // difference whose low 16 bits are 0, which the list view would take for "equal".
  struct Case {
    int column;
    short order;
  };
  // Frame 2 has the higher number, tower and floor (1) but fewer modules (0 against 65536, hence
  // -1). Type and status are equal and must give 0.
  for (Case c : {Case{0, 1}, Case{2, -1}, Case{3, 1}, Case{4, 1}, Case{1, 0}, Case{5, 0}}) {
    SCOPED_TRACE(c.column);
    const HRESULT hr = folder_->CompareIDs(c.column, list[0].list(), list[1].list());
    // CompareIDs() returns its order in the low 16 bits of the result, so the cast to short is
    // needed to bring back the sign.
    EXPECT_EQ(static_cast<short>(hr & 0xFFFF), c.order);
    // Exchanging the items must turn the sign round, or a sort would depend on the order in which
    // it compares.
    EXPECT_EQ(static_cast<short>(folder_->CompareIDs(c.column, list[1].list(), list[0].list()) & 0xFFFF), -c.order);
  }
  EXPECT_EQ(folder_->CompareIDs(6, list[0].list(), list[1].list()), platform::com::E_INVALIDARG);
  // An item of another version is no frame item.
  std::vector<uint8_t> other(reinterpret_cast<const uint8_t*>(list[0].list()),
                             reinterpret_cast<const uint8_t*>(list[0].list()) + 28);
  // The change is made in a copy, so the listed item stays valid for the checks below.
  other[5] = 0x05;
  EXPECT_EQ(folder_->CompareIDs(0, reinterpret_cast<LPCITEMIDLIST>(other.data()), list[1].list()),
            platform::com::E_INVALIDARG);
  // The display name outside the folder: "Frame 2".
  shell::STRRET name;
  ASSERT_EQ(folder_->GetDisplayNameOf(list[0].list(), shell::SHGDN_INFOLDER, &name), S_OK);
  char text[shell::MAX_PATH] = {};
  // A STRRET may hold its text as an offset into the item, which is why the conversion needs the
  // item as well.
  ASSERT_EQ(shell::StrRetToBufA(&name, list[0].list(), text, sizeof text), S_OK);
  EXPECT_STREQ(text, "Frame 2");
}

TEST_F(RootFolderTest, DeleteAsksOnceAndDeletesEveryFrameOnlyAfterYes) {
  online(10);
  frames = {frame(11, 1), frame(12, 2), frame(13, 3)};
  make_folder();
  auto list = items();
  // The first and the third frame, so that the remaining one shows whether items were removed by
  // key or merely by position.
  std::vector<Ferovan::CPidl> two = {list[0], list[2]};
  auto menu = menu_of(two);

  // Expected dialogs are queued before the command runs, because they open and are answered inside
  // InvokeCommand().
  host.expect_message("Do you really want to delete these 2 frames and their entire contents?", ui::IDNO);
  // A refusal is no error: S_FALSE, no delete sent, and the same menu can be used again below.
  EXPECT_EQ(invoke(menu.get(), "delete"), S_FALSE);
  EXPECT_TRUE(deleted.empty());

  host.expect_message("Do you really want to delete these 2 frames and their entire contents?", ui::IDYES);
  EXPECT_EQ(invoke(menu.get(), "delete"), S_OK);
  // The keys arrive in the order of the selection.
  EXPECT_EQ(deleted, (std::vector<uint32_t>{11, 13}));
  auto left = items();
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(cell(left[0].list(), 0), "Frame 2");

  std::vector<Ferovan::CPidl> one = {left[0]};
  auto single = menu_of(one);
  // With one frame the question names its number, 2, where the question for several gives their
  // count.
  host.expect_message("Do you really want to delete frame 2 and its entire contents?", ui::IDYES);
  EXPECT_EQ(invoke(single.get(), "delete"), S_OK);
  EXPECT_TRUE(items().empty());
}

// Frame 1 is refused by the system in words: the frames deleted before it go from the list, the
// others stay, whichever order they were selected in.
TEST_F(RootFolderTest, AFrameRefusedAfterOthersLeavesTheListAsTheSystemHoldsIt) {
  online(10);
  frames = {frame(11, 1), frame(12, 2)};
  server_->on<&ITelvo::ra_delete>([this](vs_id_t id) {
    // The refusal carries its text as the thread's error, and that text is expected in the message
    // box below.
    if (frvhardware_key(id) == 11) {
      set_thread_error(u"Deletion of frame 1 is not allowed.");
      return platform::com::E_FAIL;
    }
    deleted.push_back(frvhardware_key(id));
    // Frame 12 is always at position 1, because the frame with key 11 is never deleted; the
    // statement runs once, in the second case.
    frames.erase(frames.begin() + 1);
    return S_OK;
  });
  make_folder();
  auto list = items();
  ASSERT_EQ(list.size(), 2u);
  std::vector<int32_t> events;
  const uint32_t cookie = shell::add_change_listener(
      [&](int32_t event, uint32_t, const void*, const void*) { events.push_back(event); });
  // In the first case frame 1 is selected first and refused at once, so nothing is deleted and
  // nothing announced. In the second, frame 2 is deleted and announced before the refusal. This
  // order of cases lets both use the items listed at the start, since the first case changes
  // nothing.
  const struct {
    std::vector<size_t> selected;
    std::vector<uint32_t> deleted;
    size_t removed;
  } cases[] = {{{0, 1}, {}, 0}, {{1, 0}, {12}, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.selected));
    deleted.clear();
    events.clear();
    std::vector<Ferovan::CPidl> selected;
    for (size_t at : c.selected) selected.push_back(list[at]);
    // The messages must come in this order: the question, then the system's reason.
    host.expect_message("Do you really want to delete these 2 frames and their entire contents?", ui::IDYES);
    host.expect_message("Deletion of frame 1 is not allowed.", ui::IDOK);
    EXPECT_TRUE(platform::com::FAILED(invoke(menu_of(selected).get(), "delete")));
    EXPECT_EQ(host.pending(), 0u);
    EXPECT_EQ(deleted, c.deleted);
    // Only the removals are counted, so other notifications do not disturb the result.
    EXPECT_EQ(std::count(events.begin(), events.end(), static_cast<int32_t>(shell::SHCNE_RMDIR)),
              static_cast<long>(c.removed));
  }
  // The listener refers to the local `events`, so it has to go before the test returns.
  shell::remove_change_listener(cookie);
  ASSERT_EQ(items().size(), 1u);
  EXPECT_EQ(cell(items()[0].list(), 0), "Frame 1");
}

// A delete that cannot finish fails, and the list keeps what the system holds: a selected frame
// that a new reading no longer lists is not deleted, the one before it is; a session end refused
// after the deletes is shown; a frame the system answers it did not delete stays.
TEST_F(RootFolderTest, ADeleteThatCannotFinishFailsAndTheListKeepsWhatTheSystemHolds) {
  online(10);
  frames = {frame(11, 1), frame(12, 2)};
  server_->on<&ITelvo::ra_delete>([this](vs_id_t id) {
    // S_FALSE passes the usual FAILED() test as a success, so the folder has to look at it
    // separately to know that the frame is still there.
    if (frvhardware_key(id) == 14) return platform::com::S_FALSE;  // nothing deleted
    deleted.push_back(frvhardware_key(id));
    return S_OK;
  });
  make_folder();
  auto list = items();
  ASSERT_EQ(list.size(), 2u);
  std::vector<int32_t> events;
  const uint32_t cookie = shell::add_change_listener(
      [&](int32_t event, uint32_t, const void*, const void*) { events.push_back(event); });
  // Lists `record` as the only frame and selects it, forgetting what the case before deleted
  // and announced.
  auto select_only = [&](const auto& record, std::vector<Ferovan::CPidl>& one) {
    deleted.clear();
    events.clear();
    frames = {record};
    CHardwarePidlContainer::ClearAll();
    auto again = items();
    ASSERT_EQ(again.size(), 1u);
    one = {again[0]};
  };
  {
    SCOPED_TRACE("the second frame gone from the list");
    std::vector<Ferovan::CPidl> both = {list[0], list[1]};
    // The menu is made while both frames are listed. The container is then cleared and read again,
    // so the menu still holds frame 2 although the list no longer does.
    auto menu = menu_of(both);
    frames = {frame(11, 1)};
    CHardwarePidlContainer::ClearAll();
    ASSERT_EQ(items().size(), 1u);
    host.expect_message("Do you really want to delete these 2 frames and their entire contents?", ui::IDYES);
    EXPECT_TRUE(platform::com::FAILED(invoke(menu.get(), "delete")));
    EXPECT_EQ(host.pending(), 0u);
    EXPECT_EQ(deleted, std::vector<uint32_t>{11});
    // The first frame was deleted before the second could not be found, so its removal is
    // announced even though the command fails.
    EXPECT_EQ(events, std::vector<int32_t>{static_cast<int32_t>(shell::SHCNE_RMDIR)});
  }
  {
    SCOPED_TRACE("the session's end refused");
    std::vector<Ferovan::CPidl> one;
    // An ASSERT inside the lambda leaves only the lambda; this wrapper ends the test as well.
    ASSERT_NO_FATAL_FAILURE(select_only(frame(13, 3), one));
    auto menu = menu_of(one);
    // The refusal comes after the delete has gone through, so the frame is gone and announced, yet
    // the command reports failure.
    server_->answer<&ITelvo::CloseSession>(platform::com::E_FAIL);
    host.expect_message("Do you really want to delete frame 3 and its entire contents?", ui::IDYES);
    host.expect_message("Unspecified error", ui::IDOK);  // the text of E_FAIL
    EXPECT_TRUE(platform::com::FAILED(invoke(menu.get(), "delete")));
    EXPECT_EQ(host.pending(), 0u);
    EXPECT_EQ(deleted, std::vector<uint32_t>{13});
    EXPECT_EQ(events, std::vector<int32_t>{static_cast<int32_t>(shell::SHCNE_RMDIR)});
    // Put back so that the next case fails through its delete alone and not through its session.
    server_->answer<&ITelvo::CloseSession>(S_OK);
  }
  {
    SCOPED_TRACE("the system deleted nothing");
    std::vector<Ferovan::CPidl> one;
    ASSERT_NO_FATAL_FAILURE(select_only(frame(14, 4), one));
    auto menu = menu_of(one);
    host.expect_message("Do you really want to delete frame 4 and its entire contents?", ui::IDYES);
    EXPECT_TRUE(platform::com::FAILED(invoke(menu.get(), "delete")));
    EXPECT_EQ(host.pending(), 0u);
    // No removal may be announced for a frame that the system kept, or views would drop an item
    // that still exists.
    EXPECT_TRUE(events.empty());
    ASSERT_EQ(items().size(), 1u) << "the frame the system kept left the list";
  }
  shell::remove_change_listener(cookie);
}

TEST_F(RootFolderTest, AFailedWriteKeepsTheFrameSheetOpenAndModified) {
  online(14);
  frames = {frame(11, 1, 4, 1, 2)};
  make_folder();
  auto list = items();
  // Captured by reference in the handler: clearing it while the sheet is open lets the second Ok
  // succeed on the same sheet.
  bool refuse = true;
  server_->on<&ITelvo5::rainfo2_set>([&](vs_rainfo2_t* in, vs_rainfo2_t** out) {
    if (refuse) {
      set_thread_error(u"The frame is in use.");
      return platform::com::E_FAIL;
    }
    written.push_back(*in);
    *out = task_copy(*in);
    return S_OK;
  });
  auto menu = menu_of(list);
  // The function given here runs inside the "properties" command further down, while the sheet is
  // open.
  host.expect_sheet("Properties of Frame 1", [&](ui::PropertySheet& sheet) {
    ASSERT_EQ(sheet.page_count(), 2);  // General and Control sections
    ui::PropertyPage& general = sheet.page(0);
    EXPECT_EQ(general.text(IDC_NAME), "Frame 1");
    EXPECT_EQ(general.text(IDC_CONTENT), "4 modules");
    EXPECT_EQ(general.text(IDC_RACK), "1");
    // From version 14 the spins reach the system's highest rack and floor.
    EXPECT_EQ(general.ctl(IDC_RACK_SPIN).range_hi, 7);
    EXPECT_EQ(general.ctl(IDC_FLOOR_SPIN).range_hi, 9);
    // Two steps up from rack 1 give rack 3, the value that has to reach the server.
    general.spin(IDC_RACK_SPIN, 2);
    EXPECT_EQ(general.text(IDC_RACK), "3");
    EXPECT_TRUE(general.modified());

    host.expect_message("The frame is in use.", ui::IDOK);
    // A refused write makes press() return false: the sheet stays open and the page stays
    // modified, so the input can be sent again.
    EXPECT_FALSE(sheet.press(ui::SheetButton::Ok));
    EXPECT_FALSE(sheet.ended());
    EXPECT_TRUE(general.modified());

    refuse = false;
    EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
  });
  EXPECT_EQ(invoke(menu.get(), "properties"), S_OK);
  ASSERT_EQ(written.size(), 1u);  // the second page found nothing left to write
  EXPECT_EQ(written[0].turmnr, 3u);
  // The floor was not touched and goes out with its old value.
  EXPECT_EQ(written[0].etagennr, 2u);
  EXPECT_EQ(cell(items()[0].list(), 3), "3");  // the answer went into the container
}

// The frame sheet's count of modules reads with the singular for one module (more: see above).
TEST_F(RootFolderTest, TheFrameSheetCountsOneModuleInTheSingular) {
  online(14);
  frames = {frame(11, 1, 1, 1, 2)};
  make_folder();
  auto list = items();
  auto menu = menu_of(list);
  std::string content;
  host.expect_sheet("Properties of Frame 1", [&](ui::PropertySheet& sheet) {
    // Kept in a variable and compared after the command has returned, when the sheet is closed.
    content = sheet.page(0).text(IDC_CONTENT);
    EXPECT_TRUE(sheet.press(ui::SheetButton::Cancel));
  });
  EXPECT_EQ(invoke(menu.get(), "properties"), S_OK);
  EXPECT_EQ(content, "1 module");
}

// Rack and floor take the numbers the system has (1-3 and 1-5 below version 14); anything else
// is refused with the range and the page stays, writing nothing.
TEST_F(RootFolderTest, ARackOrFloorOutsideTheSystemsRangeIsRefused) {
  online(10);
  frames = {frame(11, 1, 4, 1, 2)};
  make_folder();
  auto list = items();
  auto menu = menu_of(list);
  // The four refused inputs lie above or below the range, and the accepted ones are its upper
  // ends, 3 and 5. These stand last, so they are still in the fields when Ok writes them.
  struct Case {
    int id;
    const char* typed;
    const char* message;  // empty: accepted
  } const cases[] = {
      {IDC_RACK, "99999", "between 1 and 3"}, {IDC_FLOOR, "99", "between 1 and 5"}, {IDC_RACK, "0", "between 1 and 3"},
      {IDC_FLOOR, "6", "between 1 and 5"},    {IDC_RACK, "3", ""},                  {IDC_FLOOR, "5", ""},
  };
  host.expect_sheet("Properties of Frame 1", [&](ui::PropertySheet& sheet) {
    ui::PropertyPage& general = sheet.page(0);
    for (const Case& c : cases) {
      SCOPED_TRACE(c.typed);
      general.type(c.id, c.typed);
      if (*c.message) {
        host.expect_message(c.message, ui::IDOK);
        EXPECT_FALSE(sheet.press(ui::SheetButton::Apply));
        EXPECT_TRUE(written.empty());
        // Back to the frame's own value, 1 or 2, so that the next case is refused for its own
        // input and not for a leftover in the other field.
        general.type(c.id, c.id == IDC_RACK ? "1" : "2");
      }
    }
    EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
  });
  EXPECT_EQ(invoke(menu.get(), "properties"), S_OK);
  ASSERT_FALSE(written.empty());
  // Only the last record written is examined, as it must hold both accepted values whatever was
  // written before it.
  EXPECT_EQ(written.back().turmnr, 3u);
  EXPECT_EQ(written.back().etagennr, 5u);
}

TEST_F(RootFolderTest, SeveralFramesShareTheGeneralPageAndKeepWhatDiffers) {
  online(10);
  frames = {frame(11, 1, 2, 1, 2), frame(12, 2, 3, 2, 2)};
  // The frames now differ in rack and lock but share floor 2, so the page has to show both kinds
  // of value.
  frames[1].status.btzus = VS_BTZUS_GESPERRT;
  make_folder();
  auto list = items();
  auto menu = menu_of(list);
  host.expect_sheet("Properties of Frame 1, ...", [&](ui::PropertySheet& sheet) {
    ASSERT_EQ(sheet.page_count(), 1);
    ui::PropertyPage& general = sheet.page(0);
    EXPECT_EQ(general.text(IDC_NAME), "2 frames selected");
    // The module counts are added up: 2 + 3.
    EXPECT_EQ(general.text(IDC_CONTENT), "5 modules");
    EXPECT_EQ(general.text(IDC_RACK), "");  // differs
    EXPECT_EQ(general.text(IDC_FLOOR), "2");
    // State 2 is the third state of a check box, neither on nor off, because just one of the
    // frames is locked.
    EXPECT_EQ(general.check_state(IDC_LOCKED), 2);
    general.type(IDC_FLOOR, "4");
    EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
  });
  EXPECT_EQ(invoke(menu.get(), "properties"), S_OK);
  ASSERT_EQ(written.size(), 2u);
  // The rack field was left empty, so each frame keeps its own rack; the typed floor 4 replaces
  // the old one, and the lock of the second frame survives.
  EXPECT_EQ(written[0].turmnr, 1u);
  EXPECT_EQ(written[1].turmnr, 2u);
  EXPECT_EQ(written[1].etagennr, 4u);
  EXPECT_EQ(written[1].status.btzus, VS_BTZUS_GESPERRT);
}

TEST_F(RootFolderTest, ControlSectionsShowOneRunAndSwitchThroughTheCandidates) {
  online(10);
  frames = {frame(11, 1)};
  // Bit n - 1 stands for slot n: 0x10 is bit 4 and so slot 5, shown as a run from 5 to 5.
  frames[0].stainfo1 = 0x10;         // slot 5 alone
  frames[0].stainfo2 = 0xFFFFFFFFu;  // slots 1 to 32
  frames[0].maxbg = 32;
  make_folder();
  auto list = items();
  server_->on<&ITelvo6::staconfiglist_get_cand>([](vs_id_t id, vs_staconfiglist_t** out) {
    // Two candidates: 0x3 is slots 1 to 2 for the first section; 0xC is slots 3 to 4, with 0x30,
    // slots 5 to 6, for the second.
    vs_staconfig_t a{id, 0x3, 0, 0}, b{id, 0xC, 0x30, 0xFFFFFFFFu};
    *out = task_list<vs_staconfiglist_t>(std::vector<vs_staconfig_t>{a, b});
    return S_OK;
  });
  auto menu = menu_of(list);
  host.expect_sheet("Properties of Frame 1", [&](ui::PropertySheet& sheet) {
    ASSERT_EQ(sheet.page_count(), 2);
    ASSERT_TRUE(sheet.select_page(1));
    ui::PropertyPage& sections = sheet.page(1);
    EXPECT_EQ(sections.text(IDC_STA1_FROM), "5");
    EXPECT_EQ(sections.text(IDC_STA1_TO), "5");
    EXPECT_EQ(sections.text(IDC_STA2_FROM), "1");
    EXPECT_EQ(sections.text(IDC_STA2_TO), "32");
    // The first click takes the first candidate, the second click the other one, which is then
    // what Ok writes.
    sections.click(IDC_SWITCH);
    EXPECT_EQ(sections.text(IDC_STA1_TO), "2");
    sections.click(IDC_SWITCH);
    EXPECT_EQ(sections.text(IDC_STA1_FROM), "3");
    EXPECT_EQ(sections.text(IDC_STA2_FROM), "5");
    EXPECT_TRUE(sections.modified());
    EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
  });
  EXPECT_EQ(invoke(menu.get(), "properties"), S_OK);
  ASSERT_EQ(written.size(), 1u);
  EXPECT_EQ(written[0].stainfo1, 0xCu);
  EXPECT_EQ(written[0].stainfo2, 0x30u);
  EXPECT_EQ(written[0].stainfo3, 0xFFFFFFFFu);  // slots 1 to 32: a mask, not "leave unchanged"
  // The candidates are fetched once and then stepped through, although the button was clicked
  // twice.
  EXPECT_EQ(server_->count("staconfiglist_get_cand"), 1u);
  // 0x5 is slots 1 and 3 with a gap between them, which a from-to pair cannot express, so both
  // texts are empty.
  EXPECT_EQ(MaskToRange(0x5), (std::pair<std::string, std::string>{}));  // two runs
}

// The wizard over the fake: number 5 and type "B" chosen; a Finish the service refuses shows
// the error and keeps the wizard on its page, and the next Finish creates the frame once.
TEST_F(RootFolderTest, TheWizardKeepsItsPageWhenTheServiceRefusesTheFrame) {
  online(10);
  frames = {frame(11, 1)};
  make_folder();
  // Reads the frame list into the container beforehand, so that the count at the end can show that
  // no second reading was needed.
  items();
  server_->on<&ITelvo5::ra_default2>([](vs_rainfo2_t** out) { return *out = task_copy(frame(0, 0)), S_OK; });
  server_->on<&ITelvo::ranrlist_get_cand>([](vs_ulist_t** out) {
    *out = task_list<vs_ulist_t>(std::vector<unsigned>{2, 5});
    return S_OK;
  });
  server_->on<&ITelvo::ratyplist_get_cand>([](unsigned, vs_ratyplist_t** out) {
    *out = task_list<vs_ratyplist_t>(std::vector<vs_ratyp_t>{static_cast<vs_ratyp_t>(4), static_cast<vs_ratyp_t>(5)});
    return S_OK;
  });
  int creates = 0;
  server_->on<&ITelvo5::ra_create2>([&](vs_rainfo2_t* in, vs_rainfo2_t** out) {
    // The first call is refused; the second returns the record with the id the system has
    // assigned, and the folder works with this answer.
    if (++creates == 1) {
      set_thread_error(u"No free frame number.");
      return platform::com::E_FAIL;
    }
    vs_rainfo2_t made = *in;
    made.raid = id_of(42);
    frames.push_back(made);
    *out = task_copy(made);
    return S_OK;
  });
  host.expect_sheet("Frame Setup Wizard", [&](ui::PropertySheet& sheet) {
    ASSERT_TRUE(sheet.press(ui::SheetButton::Next));
    ui::PropertyPage& numbers = sheet.page(1);
    ASSERT_EQ(numbers.ctl(IDC_FRAME_NUMBER).items.size(), 2u);
    // Index 1 of the offered numbers 2 and 5 is number 5.
    numbers.select(IDC_FRAME_NUMBER, 1);
    ASSERT_TRUE(sheet.press(ui::SheetButton::Next));
    ui::PropertyPage& types = sheet.page(2);
    // The first allowed type, value 4, appears as "B", and it is the one found in the created
    // frame below.
    EXPECT_EQ(types.ctl(IDC_FRAME_TYPE).items[0].text, "B");
    EXPECT_EQ(types.cur_sel(IDC_FRAME_TYPE), 0);  // the default's type is not allowed: the first is taken
    ASSERT_TRUE(sheet.press(ui::SheetButton::Next));
    host.expect_message("No free frame number.", ui::IDOK);
    EXPECT_FALSE(sheet.press(ui::SheetButton::Finish));
    EXPECT_FALSE(sheet.ended());
    // The wizard stays on its fourth page with the choices kept, so Finish can simply be pressed
    // again.
    EXPECT_EQ(sheet.active_index(), 3);
    EXPECT_TRUE(sheet.press(ui::SheetButton::Finish));
  });
  ComPtr<shell::IContextMenu> background;
  // With nothing selected, the menu comes from the folder's background through CreateViewObject()
  // and not from GetUIObjectOf().
  ASSERT_EQ(folder_->CreateViewObject(0, shell::IContextMenu::iid, background.put_void()), S_OK);
  shell::CMINVOKECOMMANDINFO info;
  // A command number packed into the verb pointer, in place of a verb text.
  info.lpVerb = shell::make_intresource(13);  // New Frame...
  EXPECT_EQ(background->InvokeCommand(&info), S_OK);
  // Two attempts, but only the second added a frame.
  EXPECT_EQ(creates, 2);
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(frames[1].ranr, 5u);
  EXPECT_EQ(frames[1].ratyp, static_cast<vs_ratyp_t>(4));
  // The folder lists the new frame without reading again.
  const size_t reads = server_->count("rainfo2list_get");
  auto now = items();
  EXPECT_EQ(server_->count("rainfo2list_get"), reads);
  ASSERT_EQ(now.size(), 2u);
  EXPECT_EQ(cell(now[1].list(), 0), "Frame 5");
}

TEST_F(RootFolderTest, AnOnlineSystemRegistersForTheFrameListAndIsRefreshedWhenThePollSeesAChange) {
  online(10);
  frvnfclient::RegisterNfClientClass();
  frvnfclient::SetTablePollers();
  CFrvOptions options;
  // Notifications are switched on before the folder is made; the test after this one shows that
  // doing so later has no effect on an existing folder.
  options.bProcessNotifications = 1;
  FrvSetOptions(&options);
  server_->answer<&ITelvo::notification_set>(S_OK);
  frames = {frame(11, 1)};
  make_folder();
  EXPECT_EQ(items().size(), 1u);
  // The cast is valid because CHardwareFolder::create() made this object; it is needed to reach a
  // method that the interface lacks.
  auto* impl = static_cast<CHardwareFolder*>(folder_.get());
  EXPECT_TRUE(impl->notifications_registered());

  frvnfclient::PollNow();  // the first poll only learns the list
  frames.push_back(frame(12, 2));
  EXPECT_EQ(items().size(), 1u);  // cached
  frvnfclient::PollNow();  // the list changed: the folder forgets its frames
  EXPECT_EQ(items().size(), 2u);

  // A code that is not the frame profile is refused.
  ComPtr<Ferovan::IFrvNotificationHandler> handler;
  ASSERT_EQ(folder_->QueryInterface(Ferovan::IFrvNotificationHandler::iid, handler.put_void()), S_OK);
  EXPECT_EQ(handler->OnNotify(3), platform::com::E_INVALIDARG);
}

TEST_F(RootFolderTest, WithNotificationsSwitchedOffNoClientIsEverMade) {
  online(10);
  frvnfclient::RegisterNfClientClass();
  frames = {frame(11, 1)};
  make_folder();
  items();
  auto* impl = static_cast<CHardwareFolder*>(folder_.get());
  // The options were reset in SetUp() and not set since, and without the switch the folder does
  // not register.
  EXPECT_FALSE(impl->notifications_registered());
  CFrvOptions options;
  options.bProcessNotifications = 1;
  FrvSetOptions(&options);
  // Listing again after the switch is turned on does not make the existing folder register.
  items();
  EXPECT_FALSE(impl->notifications_registered());
}

}  // namespace
}  // namespace hardware_test
