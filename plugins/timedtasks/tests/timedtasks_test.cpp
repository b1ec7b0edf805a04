// The timed-task report's rows, and the folder over FakeTelvo with the dialog fakes: its rows,
// drawing, menus by row kind and the dialogs its commands open.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "frvtools/testing/folder_rows.h"
#include "core_fixture.h"
#include "record_values.h"
#include "ferovan/folder_interfaces.h"
#include "ferovan/pidl.h"
#include "frvtools/server_choice.h"
#include "frvtools/testing/fake_dialogs.h"
#include "frvtools/testing/online_system.h"
#include "platform/registry/test_support.h"
#include "platform/shell/constants.h"
#include "platform/shell/context_menu.h"
#include "platform/shell/folder.h"
#include "platform/shell/notify.h"
#include "timedtasks.h"
#include "ui/menu.h"
#include "ui/resources.h"
#include "ui/scripted_host.h"

namespace {

using namespace frvtools_test;
using namespace frvtimedtasks;
using frvtimedtaskdlg::vs_ztrginfoX_t;
namespace shell = platform::shell;
namespace ui = platform::ui;

// The meaning of a, b and c depends on the type: group and direction for trunk tasks; group,
// number and action for DDI barring; tenant, switching and variant for call variants. A reset uses
// none of them. DDI barring with 2, 3 and VS_ZTRGDWSP_FREIGEBEN is the release of number 3 in
// group 2.
vs_ztrginfoX_t task(vs_ztrgtyp_t type, int a, int b, int c, unsigned hour, unsigned minute,
                    vs_wday_t from = VS_WDAY_MONDAY, vs_wday_t to = VS_WDAY_FRIDAY) {
  // Fields not set below stay zero, among them `einmaldatum`, so a reset made here counts as
  // weekly until a test sets that field.
  vs_ztrginfoX_t t{};
  t.ztrgtyp = type;
  switch (type) {
    case VS_ZTRGTYP_AMTSBERECHTIGUNG: t.grp = a, t.schalt = static_cast<vs_ztrgschalt_t>(b); break;
    case VS_ZTRGTYP_DURCHWAHLSPERRE: t.grp = a, t.dwspnum = b, t.dwsp = static_cast<vs_ztrgdwsp_t>(c); break;
    case VS_ZTRGTYP_ANRUFVARIANTE: t.fanr = a, t.schalt = static_cast<vs_ztrgschalt_t>(b), t.var = static_cast<unsigned>(c); break;
    default: break;
  }
  t.intervall.uhrzeit.std = hour;
  t.intervall.uhrzeit.min = minute;
  t.intervall.von = from;
  t.intervall.bis = to;
  return t;
}

// Calls BuildReport directly on inputs put together by hand, with no server or folder involved.
// The module scope is a member, so the module's strings can be loaded for the whole of each test.
class ReportTest : public ::testing::Test {
 protected:
  ui::ModuleScope module_{module_resources()};
  static std::vector<std::string> names(const std::vector<TaskRow>& rows) {
    std::vector<std::string> out;
    for (const TaskRow& r : rows) out.push_back(r.name);
    return out;
  }
};

// The whole report of an offline system of version 13 in tenant mode: headings, indented task
// rows with padded times and weekday texts, blank rows between groups and tenants, notes and rules.
TEST_F(ReportTest, SectionsInOrderWithTheirRows) {
  ReportInput in;
  // Version 13 lies above both limits the report checks: more than 5 gives eight switchings per
  // tenant, more than 12 admits a one-time reset.
  in.version = 13;
  in.offline = true;
  in.tenant_mode = true;
  // The tasks are deliberately not in report order, since the sections look them up by key. The
  // third one is stored but has no weekday, so "Group 1: Change down" must be missing from the
  // rows below.
  in.tasks = {task(VS_ZTRGTYP_AMTSBERECHTIGUNG, 1, 1, 0, 7, 5),
              task(VS_ZTRGTYP_AMTSBERECHTIGUNG, 2, 2, 0, 18, 0, VS_WDAY_SATURDAY, VS_WDAY_SUNDAY),
              task(VS_ZTRGTYP_AMTSBERECHTIGUNG, 1, 2, 0, 9, 0, VS_WDAY_NONE, VS_WDAY_NONE),  // not programmed
              task(VS_ZTRGTYP_DURCHWAHLSPERRE, 2, 3, VS_ZTRGDWSP_FREIGEBEN, 6, 30),
              task(VS_ZTRGTYP_ANRUFVARIANTE, 1, 1, 2, 8, 0),
              task(VS_ZTRGTYP_ANRUFVARIANTE, 3, 7, 5, 12, 15),
              task(VS_ZTRGTYP_RESET, 0, 0, 0, 3, 0, VS_WDAY_SUNDAY, VS_WDAY_SUNDAY)};
  const std::vector<TaskRow> rows = BuildReport(in);
  // The 19 names fix the row numbers used further down: headings at 0, 3, 8, 11 and 16, blank rows
  // at 5 and 13. Groups or tenants without a task leave neither a row nor a blank.
  EXPECT_EQ(names(rows), (std::vector<std::string>{
                             "System date/time", "    not available in offline mode", "----",
                             "Change trunk line access permission", "    Group 1: Change up to basic access permission", "",
                             "    Group 2: Change down to level 3/level 1 (feature 2.1).", "----",
                             "DDI barring", "    Group 2: 3.Release DDI", "----",
                             "Change call variant", "    Tenant 1: to variant 2", "", "    Tenant 3: to variant 5", "----",
                             "Reset", "    Execute PABX system reset", "----"}));
  EXPECT_EQ(rows[4], (TaskRow{"    Group 1: Change up to basic access permission", "07:05", "Monday", "Friday", kTrunk}));
  EXPECT_EQ(rows[6].from, "Saturday");
  // The other columns of a heading hold one blank each, while a blank row has empty texts.
  EXPECT_EQ(rows[0], (TaskRow{"System date/time", " ", " ", " ", kDateTime}));
  // A rule has the kind of the section it closes, here still the date and time.
  EXPECT_EQ(rows[2], (TaskRow{"----", "----", "----", "----", kDateTime}));
  EXPECT_EQ(rows[14].kind, kVariantTenant1 + 2u);  // tenant 3
  EXPECT_EQ(rows[13].kind, kVariantTenant1 + 2u);  // its blank row too
  // The stored reset has no one-time date, so even version 13 falls back to its weekly time.
  EXPECT_EQ(rows[17].time, "03:00");
  EXPECT_TRUE(IsHeading(rows[0]) && IsHeading(rows[16]));
  // Three ways of not being a heading: an indented note, a blank row and a rule.
  EXPECT_FALSE(IsHeading(rows[1]) || IsHeading(rows[5]) || IsHeading(rows[2]));
  EXPECT_TRUE(IsSeparator(rows[2]) && !IsSeparator(rows[5]));
}

// What the version and tenant mode change in the call-variant and reset sections.
TEST_F(ReportTest, VersionDecidesSwitchingsAndTheOneTimeReset) {
  // Switching 1 exists at every version, switching 3 only above version 5, and the third task
  // belongs to tenant 2, which is looked at in tenant mode alone. Together they show which limit
  // was applied.
  const auto up = task(VS_ZTRGTYP_ANRUFVARIANTE, 1, 1, 4, 8, 0);
  const auto third = task(VS_ZTRGTYP_ANRUFVARIANTE, 1, 3, 6, 9, 0);
  const auto tenant2 = task(VS_ZTRGTYP_ANRUFVARIANTE, 2, 2, 1, 10, 0);
  // Without weekdays this reset can be listed only through its one-time date; where that is not
  // read, the note must appear.
  auto once = task(VS_ZTRGTYP_RESET, 0, 0, 0, 4, 0, VS_WDAY_NONE, VS_WDAY_NONE);
  once.einmaldatum = 1767242700;  // 2026-01-01 04:45 wall-clock
  struct Case {
    const char* what;
    unsigned long version;
    // "one-time" in the reset column is a marker for the checks at the end of the loop, not an
    // expected row text. The version 12 case lies between the two limits: eight switchings, but no
    // one-time reset.
    bool tenant_mode;
    std::vector<std::string> variants, reset;
  } cases[] = {
      {"v5: up and down only", 5, true, {"    Tenant 1: Change up to variant 4", "", "    Tenant 2: Change down to variant 1"},
       {"    no time task existing"}},
      {"v13 without tenant mode: tenant 1, eight switchings", 13, false,
       {"    to variant 4", "    to variant 6"}, {"one-time"}},
      {"v12: a moment is not read", 12, false, {"    to variant 4", "    to variant 6"}, {"    no time task existing"}},
  };
  for (const Case& c : cases) {
    ReportInput in;
    in.version = c.version;
    in.tenant_mode = c.tenant_mode;
    in.tasks = {up, third, tenant2, once};
    const std::vector<TaskRow> rows = BuildReport(in);
    std::vector<std::string> variants, reset;
    for (const TaskRow& r : rows) {
      // Blank rows pass this filter, which is why the version 5 case expects an empty name between
      // its two tenants.
      if (r.kind >= kVariantTenant1 && r.kind <= kVariantTenant1 + 3 && !IsHeading(r) && !IsSeparator(r))
        variants.push_back(r.name);
      if (r.kind == kReset && !IsHeading(r) && !IsSeparator(r)) reset.push_back(r.name);
    }
    EXPECT_EQ(variants, c.variants) << c.what;
    if (c.reset[0] == "one-time") {
      ASSERT_EQ(reset.size(), 1u) << c.what;
      // Just the year is looked for, so the test does not depend on how the rest of the date is
      // written.
      EXPECT_NE(reset[0].find("2026"), std::string::npos) << reset[0];
      // The last row is the closing rule, so the reset is the one before it. The time is 04:45 in
      // whatever time zone the test runs, because the stored fields are taken as local time.
      EXPECT_EQ(rows[rows.size() - 2].time, "04:45") << c.what;
    } else {
      EXPECT_EQ(reset, c.reset) << c.what;
    }
  }
}

TEST_F(ReportTest, EmptySectionsShowTheNote) {
  ReportInput in;
  in.version = 13;
  in.offline = false;
  in.clock = 0;  // no clock: the row stays, its texts empty
  const std::vector<TaskRow> rows = BuildReport(in);
  // Five sections of heading, one row and rule make 15 rows, the shortest report there is. With an
  // empty clock text the second name is the bare indent.
  EXPECT_EQ(names(rows), (std::vector<std::string>{
                             "System date/time", "    ", "----", "Change trunk line access permission",
                             "    no time task existing", "----", "DDI barring", "    no time task existing", "----",
                             "Change call variant", "    no time task existing", "----", "Reset",
                             "    no time task existing", "----"}));
  EXPECT_EQ(rows[1].time, "");
  // Row 10 is the note of the call-variant section, which must have the kind of tenant 1.
  EXPECT_EQ(rows[10].kind, static_cast<uint32_t>(kVariantTenant1));
}

// ---- the folder over fakes

class FolderTest : public CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    platform::registry::testing::use_memory_store();
    scope_ = std::make_unique<ui::HostScope>(host);
    module_ = std::make_unique<ui::ModuleScope>(module_resources());
  }
  // Done by hand because members would otherwise be destroyed after CoreTest::TearDown. The scopes
  // go first, then the system and the pointers into it, and the base comes last.
  void TearDown() override {
    module_.reset();
    scope_.reset();
    online_.reset();
    server_.reset();
    system_.reset();
    CoreTest::TearDown();
  }

  // Puts a fake system of the given version in place. The handlers read tenant_mode, fail_read and
  // tasks when they are called, so a test can change these later and the next filling sees it.
  void online(int version) {
    online_.reset();  // the last system ends before the next begins
    online_ = std::make_unique<frvtools::testing::OnlineSystem>(version);
    server_ = online_->telvo;
    // Both features ReadReport asks for get the same answer, so one flag turns tenant mode on or
    // off.
    server_->on<&ITelvo::lminfo_get>([this](vs_lm_t* feature, vs_lminfo_t** out) {
      vs_lminfo_t info{};
      info.lm = *feature;
      info.enabled = tenant_mode ? vs_bool_true : vs_bool_false;
      // The comma expression stores the answer first and then returns S_OK. The answer is a copy
      // of its own because the reader frees it.
      return *out = task_copy(info), S_OK;
    });
    server_->on<&ITelvo::time_get>([](unsigned int** out) { return *out = task_copy(1767242700u), S_OK; });
    server_->on<&ITelvo13::ztrginfo2list_get>([this](vs_ztrgtyp_t, vs_ztrginfo2list_t** out) {
      if (fail_read) return platform::com::E_FAIL;
      auto* list = static_cast<vs_ztrginfo2list_t*>(platform::com::CoTaskMemAlloc(sizeof(vs_ztrginfo2list_t)));
      list->vs_ztrginfo2list_t_len = static_cast<u_int>(tasks.size());
      // At least one element is allocated, so an empty list still has an array of its own.
      list->vs_ztrginfo2list_t_val = static_cast<vs_ztrginfo2_t*>(
          platform::com::CoTaskMemAlloc(sizeof(vs_ztrginfo2_t) * (tasks.empty() ? 1 : tasks.size())));
      // Copies the first sizeof(vs_ztrginfo2_t) bytes of each task, so vs_ztrginfoX_t must begin
      // with the same layout.
      for (size_t i = 0; i < tasks.size(); ++i) std::memcpy(&list->vs_ztrginfo2list_t_val[i], &tasks[i], sizeof(vs_ztrginfo2_t));
      return *out = list, S_OK;
    });
    system_ = online_->system;
  }

  ComPtr<Ferovan::IFrvShellFolder2> make_folder() {
    ComPtr<Ferovan::IFrvShellFolder2> folder;
    EXPECT_EQ(CreateZtrgFolder(nullptr, Ferovan::IFrvShellFolder2::iid, folder.put_void()), S_OK);
    frvtools::testing::open_folder(folder.get());
    return folder;
  }

  // The folder's items (owned lists) and their name cells.
  std::vector<Ferovan::CPidl> items(Ferovan::IFrvShellFolder2* folder, HRESULT* answer = nullptr) {
    // A failed enumeration gives an empty vector; pass `answer` to tell it from an empty list.
    std::vector<Ferovan::CPidl> out;
    ComPtr<shell::IEnumIDList> list;
    const HRESULT hr = folder->EnumObjects(0, shell::SHCONTF_NONFOLDERS, list.put());
    if (answer) *answer = hr;
    if (FAILED(hr)) return out;
    shell::LPITEMIDLIST item = nullptr;
    ULONG fetched = 0;
    while (list->Next(1, &item, &fetched) == S_OK && fetched == 1) {
      out.push_back(Ferovan::CPidl(item));  // an owned copy
      Ferovan::ShellFree(item);
    }
    return out;
  }
  // Reads the text by way of GetListViewItem, the call that hands out a row's cells, and so covers
  // the item lookup and column_text together.
  static std::string cell(Ferovan::IFrvShellFolder2* folder, const Ferovan::CPidl& item, int column) {
    char text[256] = {};
    Ferovan::LVITEMA c;
    c.mask = Ferovan::LVIF_TEXT;
    c.iSubItem = column;
    c.pszText = text;
    c.cchTextMax = sizeof text;
    EXPECT_EQ(folder->GetListViewItem(item.list(), &c, 0), S_OK);
    return text;
  }
  // The row whose name cell is `name`.
  const Ferovan::CPidl& find(Ferovan::IFrvShellFolder2* folder, const std::vector<Ferovan::CPidl>& all,
                            const std::string& name) {
    // Returns the first match as a reference into `all`, which must therefore outlive it. `all`
    // must not be empty, since its first item is the fallback after a recorded failure.
    for (const auto& i : all)
      if (cell(folder, i, 0) == name) return i;
    ADD_FAILURE() << name;
    return all.front();
  }
  ComPtr<shell::IContextMenu> menu_of(Ferovan::IFrvShellFolder2* folder, const Ferovan::CPidl& item) {
    ComPtr<shell::IContextMenu> menu;
    shell::LPCITEMIDLIST one[] = {item.list()};
    EXPECT_EQ(folder->GetUIObjectOf(0, 1, one, shell::IContextMenu::iid, nullptr, menu.put_void()), S_OK);
    return menu;
  }
  // Runs a command by its verb, as named in the folder's verb table, and not by a menu number.
  static HRESULT invoke(shell::IContextMenu* menu, const char* verb) {
    shell::CMINVOKECOMMANDINFO info{};
    info.cbSize = sizeof info;
    info.lpVerb = verb;
    return menu->InvokeCommand(&info);
  }

  ui::ScriptedHost host;
  bool tenant_mode = true;
  bool fail_read = false;
  // These give a report of 17 rows: DDI tasks in both groups with a blank between them, and one
  // variant row for tenant 3 that shows in tenant mode only.
  std::vector<vs_ztrginfoX_t> tasks = {task(VS_ZTRGTYP_DURCHWAHLSPERRE, 1, 1, VS_ZTRGDWSP_SPERREN, 22, 0),
                                       task(VS_ZTRGTYP_DURCHWAHLSPERRE, 2, 2, VS_ZTRGDWSP_FREIGEBEN, 6, 0),
                                       task(VS_ZTRGTYP_ANRUFVARIANTE, 3, 1, 2, 8, 0)};
  ComPtr<FakeTelvo> server_;
  ComPtr<FakeSystem> system_;

 private:
  std::unique_ptr<ui::HostScope> scope_;
  std::unique_ptr<ui::ModuleScope> module_;
  std::unique_ptr<frvtools::testing::OnlineSystem> online_;
};

// The listed rows are the report of what the server holds; headings draw bold, separators as
// rules, task rows as they are; an item of a refilled list answers E_FAIL.
TEST_F(FolderTest, RowsDrawingAndStaleItems) {
  online(13);
  auto folder = make_folder();
  const auto all = items(folder.get());
  // The same values the fakes serve, so the folder is compared with BuildReport itself and the
  // wording is left to the report tests.
  ReportInput in;
  in.version = 13;
  in.offline = false;
  in.tenant_mode = true;
  in.clock = 1767242700;
  in.tasks = tasks;
  const auto expected = BuildReport(in);
  ASSERT_EQ(all.size(), expected.size());
  for (size_t i = 0; i < all.size(); ++i) {
    EXPECT_EQ(cell(folder.get(), all[i], 0), expected[i].name);
    EXPECT_EQ(cell(folder.get(), all[i], 3), expected[i].to);
  }
  // Five characters are "HH:MM"; the digits depend on the time zone and are not compared.
  EXPECT_EQ(cell(folder.get(), all[1], 1).size(), 5u);  // the clock's hours and minutes

  // The result starts as the default answer, so a changed value must come from the folder.
  auto draw = [&](const Ferovan::CPidl& item, Ferovan::NMLVCUSTOMDRAW& d, intptr_t& result) {
    d.dwDrawStage = Ferovan::CDDS_ITEMPREPAINT | Ferovan::CDDS_SUBITEM;
    result = Ferovan::CDRF_DODEFAULT;
    return folder->OnCustomDraw(&d, item.list(), &result);
  };
  Ferovan::NMLVCUSTOMDRAW heading, rule, plain;
  intptr_t r1, r2, r3;
  EXPECT_EQ(draw(find(folder.get(), all, "DDI barring"), heading, r1), S_OK);
  EXPECT_EQ(r1, Ferovan::CDRF_NEWFONT);
  EXPECT_EQ(heading.lfWeight, Ferovan::FW_BOLD);
  // Item 2 is the rule closing the date section. Its default drawing is skipped because the row
  // asks for a line instead of its dashes.
  EXPECT_EQ(draw(all[2], rule, r2), S_OK);
  EXPECT_EQ(r2, Ferovan::CDRF_SKIPDEFAULT);
  EXPECT_TRUE(rule.fDrawRule);
  EXPECT_EQ(draw(find(folder.get(), all, "    Group 1: 1.Bar DDI"), plain, r3), S_OK);
  EXPECT_EQ(r3, Ferovan::CDRF_DODEFAULT);
  EXPECT_FALSE(plain.fDrawRule || plain.lfWeight == Ferovan::FW_BOLD);

  // Sorting keeps the report's order.
  EXPECT_EQ(folder->CompareIDs(2, all[5].list(), all[3].list()), shell::make_compare_result(1));

  // An item past the refilled (shorter) list.
  tasks.clear();
  // Marks the content as outdated; the enumeration that follows reads the now empty task list and
  // gets 15 rows.
  folder->InvalidateContent();
  const auto fewer = items(folder.get());
  ASSERT_LT(fewer.size(), all.size());
  // The last of the 17 old items has number 16, while the refilled list ends at 14. An earlier
  // item would not do, because its number would find a row again.
  const Ferovan::CPidl& stale = all.back();
  Ferovan::NMLVCUSTOMDRAW d;
  intptr_t r;
  EXPECT_EQ(draw(stale, d, r), E_FAIL);
  char text[16];
  Ferovan::LVITEMA c;
  c.mask = Ferovan::LVIF_TEXT;
  c.pszText = text;
  c.cchTextMax = sizeof text;
  EXPECT_EQ(folder->GetListViewItem(stale.list(), &c, 0), E_FAIL);
}

// A failed read is shown once and leaves the folder empty.
TEST_F(FolderTest, AFailedReadIsShownAndListsNothing) {
  online(13);
  fail_read = true;
  // One message is scripted, and its answer is OK.
  host.expect_message("", ui::IDOK);
  auto folder = make_folder();
  // Starts as S_OK so that the E_FAIL below can only come from the enumeration.
  HRESULT answer = S_OK;
  EXPECT_TRUE(items(folder.get(), &answer).empty());
  EXPECT_EQ(answer, platform::com::E_FAIL);
}

// Properties opens the timed-task dialog on the page and tenant of the row and refreshes the
// list after Cancel too; a DDI row's default command is Groups, whose dialog refreshes nothing;
// an item the list no longer holds opens nothing.
TEST_F(FolderTest, CommandsOpenTheDialogOfTheRow) {
  online(13);
  auto folder = make_folder();
  auto all = items(folder.get());
  std::vector<int32_t> events;
  // The listener records the events the commands send. It holds a reference to the local vector,
  // so it has to be removed before the test ends.
  const uint32_t cookie = shell::add_change_listener(
      [&](int32_t event, uint32_t, const void*, const void*) { events.push_back(event); });

  auto tasks_dialog = make_fake<FakeFrvZtrgDialog>();
  // Registered under the dialog's class id, the fake is what the folder gets when it creates the
  // dialog.
  FakeClassRegistration registered(FakeFrvZtrgDialog::clsid, tasks_dialog->unknown());
  std::vector<int32_t> pages, tenants;
  tasks_dialog->on<&Ferovan::IFrvZtrgDialog::SetStartPage>([&](int32_t page) { return pages.push_back(page), S_OK; });
  tasks_dialog->on<&Ferovan::IFrvZtrgDialog::SetTenant>([&](int32_t t) { return tenants.push_back(t), S_OK; });
  // S_FALSE stands for Cancel, which must refresh the list just as OK does.
  tasks_dialog->answer<&Ferovan::IFrvDialog::DoModal>(S_FALSE);
  // The row has kind kVariantTenant1 + 2, so page 2 is expected, and tenant 2 + 1 = 3.
  EXPECT_EQ(invoke(menu_of(folder.get(), find(folder.get(), all, "    Tenant 3: to variant 2")).get(), "properties"), S_OK);
  EXPECT_EQ(pages, (std::vector<int32_t>{2}));
  EXPECT_EQ(tenants, (std::vector<int32_t>{3}));
  EXPECT_EQ(events, (std::vector<int32_t>{static_cast<int32_t>(shell::SHCNE_UPDATEDIR)}));

  // The DDI row (of the list the view reads again): menu 203 with Groups as its default.
  all = items(folder.get());
  auto ddi = menu_of(folder.get(), find(folder.get(), all, "    Group 1: 1.Bar DDI"));
  ui::Menu menu;
  ASSERT_TRUE(SUCCEEDED(ddi->QueryContextMenu(menu, 0, 100, 200, 0)));
  // The menu's commands start at 100, so 100 as the default is the first command, Groups.
  EXPECT_EQ(menu.default_item(), 100u);
  auto groups = make_fake<FakeDwspDialog>();
  FakeClassRegistration groups_registered(FakeDwspDialog::clsid, groups->unknown());
  groups->answer<&Ferovan::IFrvDialog::DoModal>(S_OK);
  // Clears the refresh of the first command, so the check below concerns the groups dialog alone.
  events.clear();
  EXPECT_EQ(invoke(ddi.get(), "groups"), S_OK);
  EXPECT_EQ(groups->count("DoModal"), 1u);
  // Even OK from the groups dialog sends no event, unlike the timed-task dialog.
  EXPECT_TRUE(events.empty());

  // A dialog that fails is the command's answer and refreshes nothing.
  tasks_dialog->answer<&Ferovan::IFrvDialog::DoModal>(platform::com::E_OUTOFMEMORY);
  EXPECT_EQ(invoke(menu_of(folder.get(), find(folder.get(), all, "Reset")).get(), "properties"),
            platform::com::E_OUTOFMEMORY);
  // The page was chosen before the dialog failed, so the start page of the Reset row is recorded
  // all the same.
  EXPECT_EQ(pages.back(), 3);
  EXPECT_TRUE(events.empty());

  // The menu is made while its item is still held, and the list shrinks from 17 rows to 15 before
  // the command runs. The command looks the row up again when invoked, so item 16 is missed there.
  auto stale_menu = menu_of(folder.get(), all.back());
  tasks.clear();
  folder->InvalidateContent();
  // Called for its effect: this enumeration refills the container, and until then the old rows
  // would still be found.
  items(folder.get());
  EXPECT_EQ(invoke(stale_menu.get(), "properties"), E_FAIL);
  shell::remove_change_listener(cookie);
}

}  // namespace
