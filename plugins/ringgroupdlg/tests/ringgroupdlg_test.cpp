// The parallel-ringing group dialog over a fake server: the write sequence of OK and Apply (group
// created first, second numbers, members erased and set again in position order with the new
// id), a failed create keeping the sheet open and answering no S_OK, the second-number and member
// checks with their messages, and the feature page by interface version.
#include <gtest/gtest.h>

#include "ferovan/dialog_classes.h"
#include "folder_calls.h"
#include "ringgroup.h"
#include "platform/com/test_support.h"
#include "ringgroupdlg.h"
#include "ringgroupdlg_fixture.h"
#include "ui/dialog.h"
#include "ui/list_control.h"
#include "ui/property_sheet.h"

namespace ringgroupdlg_test {
namespace {

using namespace frvringgroupdlg;
using com::ComPtr;
using Log = std::vector<std::string>;

class DialogTest : public RingGroupTest {
 protected:
  ComPtr<Ferovan::IFrvSasParallelDialog> make(uint32_t id = 0) {
    ComPtr<Ferovan::IFrvSasParallelDialog> d;
    EXPECT_EQ(CSasParallelDialog::create(nullptr, Ferovan::IFrvSasParallelDialog::iid, d.put_void()), S_OK);
    if (id) d->SetSasId(id_of(id));
    return d;
  }
  // The member dialog answered with a typed number and OK.
  // `message`: a part of the message the page then shows (answered with OK).
  void add_member(ui::PropertyPage& page, const std::string& number, bool exclude = false, const char* message = nullptr) {
    host.expect_dialog(IDD_MEMBER, [number, exclude](ui::Dialog& d) {
      EXPECT_FALSE(d.is_enabled(ui::IDOK));
      d.type(IDC_MEMBER_NUMBER, number);
      EXPECT_TRUE(d.is_enabled(ui::IDOK));
      if (exclude) d.click(IDC_MEMBER_EXCLUDE);
      d.click(ui::IDOK);
    });
    if (message) host.expect_message(message, ui::IDOK);
    page.click(IDC_ADD);
    EXPECT_EQ(host.pending(), 0u);
  }
  vs_sasinfo2_t record(Ferovan::IFrvSasParallelDialog* d) {
    vs_sasinfo2_t* r = nullptr;
    EXPECT_EQ(d->GetSasInfo(&r), S_OK);
    vs_sasinfo2_t out = r ? *r : vs_sasinfo2_t{};
    com::CoTaskMemFree(r);
    return out;
  }
};

// A new group: the default record, then OK creates it, writes its second number and its two
// members with the id the create returned, in position order; the record handed back has it.
TEST_F(DialogTest, NewGroupIsCreatedThenItsSecondNumbersThenItsMembers) {
  terminal("11", "Hall", VS_EGTYP_KEYTEL);
  terminal("12", "Lab", VS_EGTYP_ANALOG_B);
  auto d = make();
  host.expect_sheet("Properties of ring group", [this](ui::PropertySheet& sheet) {
    ui::PropertyPage& page = sheet.page(0);
    EXPECT_EQ(page.text(IDC_NUMBER), "");
    page.type(IDC_NUMBER, "300");
    page.type(IDC_NAME, "Sales");
    page.type(IDC_SECOND, "301");
    add_member(page, "11");
    add_member(page, "12", true);
    ui::ListControl& rows = *page.ctl(IDC_MEMBERS).list;
    ASSERT_EQ(rows.count(), 2);
    EXPECT_EQ(rows.item_text(1, 1), "Lab");
    EXPECT_EQ(rows.item_text(1, 3), "Yes");
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
  });
  EXPECT_EQ(d->DoModal(0), S_OK);
  EXPECT_EQ(log, (Log{"create 300", "set2 301", "member 50 1 11", "member 50 2 12"}));
  EXPECT_EQ(number_of(record(d.get()).sasid), 50u);
  EXPECT_EQ(members[50][1].sastlntyp, VS_SASTLNTYP_AB);
  EXPECT_EQ(members[50][1].hs, vs_bool_true);
  EXPECT_EQ(open_sessions(), 0);
}

// A create the system refuses: the error is shown, the sheet stays open, no member is written and
// DoModal is not S_OK, so the folder takes no record with id 0. A second OK after the system
// accepts creates the group once.
TEST_F(DialogTest, AFailedCreateKeepsTheSheetOpenAndAnswersNoOk) {
  terminal("11", "Hall", VS_EGTYP_KEYTEL);
  auto d = make();
  fail = "create";
  host.expect_sheet("Properties of ring group", [this](ui::PropertySheet& sheet) {
    ui::PropertyPage& page = sheet.page(0);
    page.type(IDC_NUMBER, "300");
    add_member(page, "11");
    host.expect_message("", ui::IDOK);
    EXPECT_FALSE(sheet.press(ui::SheetButton::Ok));
    EXPECT_FALSE(sheet.ended());
    EXPECT_TRUE(page.modified());
    EXPECT_TRUE(sheet.press(ui::SheetButton::Cancel));
  });
  EXPECT_EQ(d->DoModal(0), S_FALSE);
  EXPECT_EQ(log, Log{"create 300"});

  log.clear();
  fail.clear();
  auto again = make();
  fail = "member";
  host.expect_sheet("Properties of ring group", [this](ui::PropertySheet& sheet) {
    ui::PropertyPage& page = sheet.page(0);
    page.type(IDC_NUMBER, "300");
    add_member(page, "11");
    host.expect_message("", ui::IDOK);
    EXPECT_FALSE(sheet.press(ui::SheetButton::Ok));  // the member failed: the sheet stays
    fail.clear();
    EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
  });
  EXPECT_EQ(again->DoModal(0), S_OK);
  EXPECT_EQ(log, (Log{"create 300", "member 50 1 11", "member 50 1 11"}));
  EXPECT_EQ(groups.size(), 1u);
}

// An existing group: a name change writes the group once and no member; removing the second of
// three members erases all three (last first) and sets the other two at 1 and 2; Apply then OK
// with nothing changed in between writes nothing the second time.
TEST_F(DialogTest, ExistingGroupWritesOnlyWhatChanged) {
  group(7, "200", "Desk");
  members[7] = {member(7, 1, "11", "A"), member(7, 2, "12", "B"), member(7, 3, "13", "C")};
  auto d = make(7);
  host.expect_sheet("Properties of ring group 200", [this](ui::PropertySheet& sheet) {
    ui::PropertyPage& page = sheet.page(0);
    EXPECT_EQ(page.text(IDC_NAME), "Desk");
    page.type(IDC_NAME, "Front");
    EXPECT_TRUE(sheet.press(ui::SheetButton::Apply));
    EXPECT_EQ(log, Log{"set Front"});
    log.clear();
    ui::ListControl& rows = *page.ctl(IDC_MEMBERS).list;
    rows.user_select(1);
    EXPECT_TRUE(page.is_enabled(IDC_EDIT));
    host.expect_message("Do you really want to delete", ui::IDYES);
    page.click(IDC_REMOVE);
    ASSERT_EQ(rows.count(), 2);
    EXPECT_TRUE(sheet.press(ui::SheetButton::Apply));
    EXPECT_EQ(log, (Log{"erase 3", "erase 2", "erase 1", "member 7 1 11", "member 7 2 13"}));
    log.clear();
    EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
  });
  EXPECT_EQ(d->DoModal(0), S_OK);
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(str(record(d.get()).sasname.sasname), "Front");
}

// A double click on a member edits that member, the first one too; one below the rows adds one.
TEST_F(DialogTest, ADoubleClickEditsItsMemberOrAddsOneBelowTheRows) {
  group(7, "200", "Desk");
  members[7] = {member(7, 1, "11", "A"), member(7, 2, "12", "B")};
  auto d = make(7);
  host.expect_sheet("Properties of ring group 200", [this](ui::PropertySheet& sheet) {
    ui::PropertyPage& page = sheet.page(0);
    ui::ListControl& rows = *page.ctl(IDC_MEMBERS).list;
    const auto opened = [&](int row) {
      std::string shown = "no dialog";
      host.expect_dialog(IDD_MEMBER, [&shown](ui::Dialog& m) {
        shown = m.text(IDC_MEMBER_NUMBER);
        m.click(ui::IDCANCEL);
      });
      if (row >= 0) rows.user_select(row);
      rows.double_click(row);
      EXPECT_EQ(host.pending(), 0u);
      return shown;
    };
    EXPECT_EQ(opened(0), "11");
    EXPECT_EQ(opened(1), "12");
    EXPECT_EQ(opened(-1), "");
    EXPECT_TRUE(sheet.press(ui::SheetButton::Cancel));
  });
  EXPECT_EQ(d->DoModal(0), S_FALSE);
  EXPECT_TRUE(log.empty());
}

// Cancel after an Apply that wrote answers S_OK (the folder takes the record); Cancel alone S_FALSE.
TEST_F(DialogTest, CancelAfterAWritingApplyIsOk) {
  group(7, "200", "Desk");
  for (bool apply : {false, true}) {
    auto d = make(7);
    host.expect_sheet("Properties of ring group", [apply](ui::PropertySheet& sheet) {
      ui::PropertyPage& page = sheet.page(0);
      page.type(IDC_NAME, apply ? "Front" : "Back");
      if (apply) {
        EXPECT_TRUE(sheet.press(ui::SheetButton::Apply));
      }
      EXPECT_TRUE(sheet.press(ui::SheetButton::Cancel));
    });
    EXPECT_EQ(d->DoModal(0), apply ? S_OK : S_FALSE) << apply;
  }
}

// The second numbers: duplicates and separators fold, a known number is taken unchecked, an
// unknown one must be free and not too long; an empty group number refuses without a message.
TEST_F(DialogTest, SecondNumbersAreCheckedWhenThePageIsLeft) {
  group(7, "200", "Desk");
  vs_zwrnrinfo_t known{};
  fill(known.ernr.tlnrnr, "200");
  fill(known.zwrnr.tlnrnr, "77");
  used["77"] = 0x1;  // in use (by the group itself): never asked
  used["55"] = 0x1;
  used["5A"] = 0x40000000u;
  params[VS_SYSPARAM_MAX_TLNRNR_LEN] = 3;
  struct Case {
    const char* number;
    const char* text;
    const char* message;  // empty: accepted
    Log written{};        // on OK
  } cases[] = {
      {"200", "12, 13 12", "", {"unset2 77", "set2 12", "set2 13"}},
      {"200", "77 12", "", {"set2 12"}},
      {"200", "1234", "Call number 1234 is too long."},
      {"200", "55", "The call number 55 is already in use."},
      {"200", "5A", "The call number 5A is invalid."},
      {"", "12", nullptr, {}},  // refused without a message
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    seconds = {known};
    auto d = make(7);
    host.expect_sheet("Properties of ring group", [&](ui::PropertySheet& sheet) {
      ui::PropertyPage& page = sheet.page(0);
      EXPECT_EQ(page.text(IDC_SECOND), "77 ");
      page.type(IDC_NUMBER, c.number);
      page.type(IDC_SECOND, c.text);
      const bool accepted = c.message && !*c.message;
      if (c.message && *c.message) host.expect_message(c.message, ui::IDOK);
      EXPECT_EQ(sheet.select_page(1), accepted);
      EXPECT_EQ(host.pending(), 0u);
      EXPECT_TRUE(sheet.press(accepted ? ui::SheetButton::Ok : ui::SheetButton::Cancel));
    });
    log.clear();
    EXPECT_EQ(d->DoModal(0), c.written.empty() ? S_FALSE : S_OK);
    EXPECT_EQ(log, c.written);
  }
}

// The member checks of Add: a full list opens no member dialog; a number already in the group is
// refused; analogue members up to their maximum; a handset beyond its maximum warns and is added.
TEST_F(DialogTest, AddRefusesWhatTheGroupCannotTake) {
  group(7, "200", "Desk");
  terminal("11", "A", VS_EGTYP_ANALOG);
  terminal("21", "Ana", VS_EGTYP_ANALOG);
  terminal("22", "Pp", VS_EGTYP_PP_GAP);
  params[VS_SYSPARAM_MAX_SASTLNANZ_VAL] = 3;
  params[VS_SYSPARAM_MAX_SASPARALLEL_ANALOGTLNANZ] = 1;
  params[VS_SYSPARAM_MAX_SASPARALLEL_PPTLNANZ] = 1;
  members[7] = {member(7, 1, "11", "A", VS_SASTLNTYP_AB), member(7, 2, "12", "B", VS_SASTLNTYP_PP)};
  auto d = make(7);
  host.expect_sheet("Properties of ring group", [this](ui::PropertySheet& sheet) {
    ui::PropertyPage& page = sheet.page(0);
    ui::ListControl& rows = *page.ctl(IDC_MEMBERS).list;
    add_member(page, "11", false, "The given subscriber number is already");
    add_member(page, "21", false, "Not more than  1 analogue");
    EXPECT_EQ(rows.count(), 2);
    add_member(page, "22", false, "More than 5 PPs");
    ASSERT_EQ(rows.count(), 3);
    EXPECT_EQ(host.transcript().back().style, ui::MB_ICONWARNING);
    host.expect_message("No more than 3 ring group subscribers", ui::IDOK);
    page.click(IDC_ADD);  // no member dialog
    EXPECT_EQ(host.pending(), 0u);
    // Sorting by number twice gives the descending order.
    rows.column_click(0);
    rows.column_click(0);
    EXPECT_EQ(rows.item_text(0, 0), "22");
    EXPECT_TRUE(sheet.press(ui::SheetButton::Cancel));
  });
  EXPECT_EQ(d->DoModal(0), S_FALSE);
  EXPECT_TRUE(log.empty());
}

// The folder's New with the real dialog: a refused create adds no row (no group of id 0); a
// created group is listed with the id the system gave it.
TEST_F(DialogTest, TheFolderListsOnlyWhatWasCreated) {
  params[VS_SYSPARAM_MAX_SASANZ_VAL] = 10;
  FakeClassRegistration dialog_class(Ferovan::CLSID_FrvSasParallelDialog, [] {
    com::ComPtr<com::IUnknown> d;
    CSasParallelDialog::create(nullptr, com::IUnknown::iid, d.put_void());
    return d;
  }().get());
  Ferovan::GetCurrentSystemContainer<frvringgroup::Folder::Cache>().Clear();
  Ferovan::GetCurrentSystemContainer<frvringgroup::Folder::Cache>().MarkStale();
  auto folder = groupings_test::bound_folder(&frvringgroup::CreateFolder);
  groupings_test::Lister lister;
  EXPECT_TRUE(lister(folder.get()).empty());
  for (const char* refused : {"create", ""}) {
    fail = refused;
    host.expect_sheet("Properties of ring group", [&](ui::PropertySheet& sheet) {
      sheet.page(0).type(IDC_NUMBER, "300");
      if (*refused) {
        host.expect_message("", ui::IDOK);
        EXPECT_FALSE(sheet.press(ui::SheetButton::Ok));
        EXPECT_TRUE(sheet.press(ui::SheetButton::Cancel));
      } else {
        EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
      }
    });
    EXPECT_EQ(groupings_test::invoke_on(folder.get(), {}, 32780), *refused ? S_FALSE : S_OK) << refused;
    const auto& cache = Ferovan::GetCurrentSystemContainer<frvringgroup::Folder::Cache>();
    EXPECT_EQ(cache.size(), *refused ? 0u : 1u) << refused;
  }
  const auto items = lister(folder.get());
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(groupings_test::cell_of(folder.get(), items[0], 0), "Ring group 300");
}

// The folder's Properties with the real dialog: the row takes back what the system holds. A
// name typed and refused by a failed write, then Cancel, leaves the row at the stored name; a
// write that went through shows the new one.
TEST_F(DialogTest, TheRowShowsTheStoredNameAfterAFailedOkAndCancel) {
  params[VS_SYSPARAM_MAX_SASANZ_VAL] = 10;
  FakeClassRegistration dialog_class(Ferovan::CLSID_FrvSasParallelDialog, [] {
    com::ComPtr<com::IUnknown> d;
    CSasParallelDialog::create(nullptr, com::IUnknown::iid, d.put_void());
    return d;
  }()
                                                                              .get());
  const struct {
    const char* what;
    bool write_fails;
    const char* shown;
  } cases[] = {{"failed OK, Cancel", true, "Tag Zwei"}, {"OK", false, "Tag Drei"}};
  for (const auto& c : cases) {
    group(7, "200", "Tag Zwei");
    Ferovan::GetCurrentSystemContainer<frvringgroup::Folder::Cache>().Clear();
    Ferovan::GetCurrentSystemContainer<frvringgroup::Folder::Cache>().MarkStale();
    auto folder = groupings_test::bound_folder(&frvringgroup::CreateFolder);
    groupings_test::Lister lister;
    const auto items = lister(folder.get());
    ASSERT_EQ(items.size(), 1u) << c.what;
    fail = c.write_fails ? "set" : "";
    host.expect_sheet("Properties of ring group", [&](ui::PropertySheet& sheet) {
      sheet.page(0).type(IDC_NAME, "Tag Drei");
      if (c.write_fails) {
        host.expect_message("", ui::IDOK);
        EXPECT_FALSE(sheet.press(ui::SheetButton::Ok)) << "the sheet stays open";
        EXPECT_TRUE(sheet.press(ui::SheetButton::Cancel));
      } else {
        EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
      }
    });
    groupings_test::invoke_on(folder.get(), {items[0]}, 32782);
    EXPECT_EQ(host.pending(), 0u) << c.what;
    EXPECT_EQ(str(groups[7].sasname.sasname), c.shown) << c.what << ": the system";
    EXPECT_EQ(groupings_test::cell_of(folder.get(), items[0], 1), c.shown) << c.what << ": the row";
  }
}

// No block for the record: E_OUTOFMEMORY and no pointer, so the folder takes no record.
TEST_F(DialogTest, GetSasInfoWithoutMemoryFails) {
  auto d = make(7);
  vs_sasinfo2_t* r = reinterpret_cast<vs_sasinfo2_t*>(&r);
  com::testing::fail_next_task_allocs(1);
  EXPECT_EQ(d->GetSasInfo(&r), com::E_OUTOFMEMORY);
  EXPECT_EQ(r, nullptr);
}

// A terminal's member type: its hardware type when set, else its type.
TEST(MemberType, ComesFromHardwareTypeThenType) {
  struct Case {
    vs_egtyp_t type;
    vs_egtyphw_t hardware;
    vs_sastlntyp_t member;
  } cases[] = {
      {VS_EGTYP_ANALOG_B, static_cast<vs_egtyphw_t>(0), VS_SASTLNTYP_AB},
      {VS_EGTYP_KEYTEL_IP, static_cast<vs_egtyphw_t>(0), VS_SASTLNTYP_KEYTEL},
      {VS_EGTYP_PARALLEL_SW, static_cast<vs_egtyphw_t>(0), VS_SASTLNTYP_PAR},
      {VS_EGTYP_KEYTEL, VS_EGTYPHW_QZ42, VS_SASTLNTYP_PP_QZ42},
      {VS_EGTYP_KEYTEL, VS_EGTYPHW_YW56_IP, VS_SASTLNTYP_YW56_IP},
      {VS_EGTYP_ANALOG, static_cast<vs_egtyphw_t>(9999), VS_SASTLNTYP_NONE},
  };
  for (const Case& c : cases) EXPECT_EQ(MemberTypeOf(c.type, c.hardware), c.member) << c.type << " " << c.hardware;
}

// Positions: 0 counts as 1, past the end appends, otherwise the later members move on.
TEST(MemberPositions, InsertMovesTheLaterOnes) {
  struct Case {
    unsigned pos;
    std::vector<std::string> order;
  } cases[] = {{0, {"9", "1", "2"}}, {2, {"1", "9", "2"}}, {7, {"1", "2", "9"}}};
  for (const Case& c : cases) {
    MemberList list = {member(1, 2, "2", ""), member(1, 1, "1", "")};
    InsertAtPosition(list, member(1, c.pos, "9", ""));
    std::vector<std::string> order;
    for (size_t i = 0; i < list.size(); ++i) {
      order.push_back(str(list[i].tlnrnr.tlnrnr));
      EXPECT_EQ(list[i].pos, i + 1);
    }
    EXPECT_EQ(order, c.order) << c.pos;
  }
}

// Interface version 8 and above: only queuing is shown, and the redirection keeps what was read;
// a queuing kind 0 is written back as 1 once the page was left.
TEST_F(DialogTest, FeaturePageFollowsTheInterfaceVersion) {
  vs_sasinfo2_t& g = group(7, "200", "Desk");
  g.sasart = static_cast<vs_sasart_t>(0);
  fill(g.umleitziel.zielrnr, "0123456789012345678901234");
  auto d = make(7);
  host.expect_sheet("Properties of ring group", [](ui::PropertySheet& sheet) {
    EXPECT_TRUE(sheet.select_page(1));
    ui::PropertyPage& page = sheet.page(1);
    EXPECT_FALSE(page.ctl(IDC_REDIRECT).visible);
    EXPECT_EQ(page.check_state(IDC_QUEUING), 0);
    EXPECT_TRUE(sheet.select_page(0));
    sheet.page(0).type(IDC_NAME, "Front");
    EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
  });
  EXPECT_EQ(d->DoModal(0), S_OK);
  EXPECT_EQ(groups[7].sasart, VS_SASART_NORMOWA);
  EXPECT_EQ(std::string(groups[7].umleitziel.zielrnr, 25), "0123456789012345678901234");
}

}  // namespace
}  // namespace ringgroupdlg_test
