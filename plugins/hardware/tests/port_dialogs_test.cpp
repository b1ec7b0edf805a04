// The terminal, fixed-part and radio-part port dialog classes as another plug-in uses them:
// created, given a folder and records with their item lists, shown over a fake service server,
// and asked for the records back.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "ferovan/dialog_classes.h"
#include "ferovan/folder_interfaces.h"
#include "frvtools/error.h"
#include "hardware_fixture.h"
#include "ui/letter_check.h"
#include "module_items.h"
#include "platform/shell/constants.h"
#include "platform/shell/folder.h"
#include "platform/shell/strret.h"
#include "port_dialogs.h"
#include "records.h"

namespace hardware_test {
namespace {

using namespace frvhardware;
namespace com = platform::com;
namespace shell = platform::shell;
using com::E_FAIL;
using com::S_FALSE;

// The caller's folder: names every item "Handset" and records what it is told.
class CallerFolder final : public com::ComObject<CallerFolder, shell::IShellFolder, Ferovan::IFrvShellChangeNotify> {
 public:
  // Both interfaces have to be reachable from the single pointer that caller() hands out: the
  // dialog names items through IShellFolder and reports changes through IFrvShellChangeNotify.
  HRESULT query(com::REFIID riid, void** ppv) {
    return com::qi_lookup({com::qi_entry<shell::IShellFolder>(this), com::qi_entry<Ferovan::IFrvShellChangeNotify>(this)},
                          riid, ppv);
  }
  // Everything but naming and change reports answers E_NOTIMPL, so the tests also show that the
  // dialogs get by with those two services of a folder.
  HRESULT ParseDisplayName(shell::HWND, shell::IBindCtx*, const WCHAR*, ULONG*, LPITEMIDLIST*, ULONG*) override {
    return com::E_NOTIMPL;
  }
  HRESULT EnumObjects(shell::HWND, DWORD, shell::IEnumIDList**) override { return com::E_NOTIMPL; }
  HRESULT BindToObject(LPCITEMIDLIST, shell::IBindCtx*, com::REFIID, void**) override { return com::E_NOTIMPL; }
  HRESULT BindToStorage(LPCITEMIDLIST, shell::IBindCtx*, com::REFIID, void**) override { return com::E_NOTIMPL; }
  HRESULT CompareIDs(shell::LPARAM, LPCITEMIDLIST, LPCITEMIDLIST) override { return com::E_NOTIMPL; }
  HRESULT CreateViewObject(shell::HWND, com::REFIID, void**) override { return com::E_NOTIMPL; }
  HRESULT GetAttributesOf(ULONG, LPCITEMIDLIST*, ULONG*) override { return com::E_NOTIMPL; }
  HRESULT GetUIObjectOf(shell::HWND, ULONG, LPCITEMIDLIST*, com::REFIID, ULONG*, void**) override {
    return com::E_NOTIMPL;
  }
  // The item and the flags are ignored, so one record gives the caption "Properties of Handset"
  // and two give "Properties of Handset, ...". STRRET_CSTR puts the text inside the caller's own
  // STRRET, which leaves nothing to free.
  HRESULT GetDisplayNameOf(LPCITEMIDLIST, DWORD, shell::STRRET* out) override {
    out->uType = shell::STRRET_CSTR;
    std::snprintf(out->cStr, sizeof out->cStr, "Handset");
    return S_OK;
  }
  HRESULT SetNameOf(shell::HWND, LPCITEMIDLIST, const WCHAR*, DWORD, LPITEMIDLIST*) override {
    return com::E_NOTIMPL;
  }
  // The entry goes in with an empty list and is filled in place. The second item list, which a
  // shell rename would use, is ignored.
  HRESULT OnChange(int32_t event, LPCITEMIDLIST item, LPCITEMIDLIST) override {
    changes.emplace_back(event, Ferovan::CPidl(nullptr));
    changes.back().second.Assign(item);
    return S_OK;
  }
  // Kept in order of arrival; tests match an index here with the index of the record that was set.
  std::vector<std::pair<int32_t, Ferovan::CPidl>> changes;
};

// Value-initialised, so each field not named here is zero. The tests rely on that, for instance
// for the flag words and for the ends of the text fields.
vs_eginfo5_t handset(uint32_t id, const char* rnr) {
  vs_eginfo5_t e{};
  e.egid = id_of(id);
  e.bgid = id_of(31);
  e.annr = 2;
  // Copies the digits without a terminator; the zeroed field supplies it. `rnr` must fit the
  // field, as no length is checked here.
  std::memcpy(e.rnr.tlnrnr, rnr, std::strlen(rnr));
  e.egtyp = VS_EGTYP_ANALOG;
  // Starts locked, so that the click on control 144 is a real change and the unlocked state in the
  // result proves it arrived.
  e.status.btzus = VS_BTZUS_GESPERRT;
  std::memcpy(e.username.tlnname, "Desk", 4);
  return e;
}

// The array reference gives the field's width at compile time, and strnlen stops there, so a field
// filled to its last byte without a terminator still reads correctly.
template <size_t N>
std::string text_of(const char (&field)[N]) {
  return std::string(field, strnlen(field, N));
}

// T supplies both the interface id and the pointer type, so the two cannot disagree. The check is
// an EXPECT because ASSERT cannot be used in a function that returns a value; on failure the
// caller gets an empty pointer and should test it where that matters.
template <class T>
ComPtr<T> make(HRESULT (*create)(com::IUnknown*, com::REFIID, void**)) {
  ComPtr<T> p;
  EXPECT_EQ(create(nullptr, T::iid, p.put_void()), S_OK);
  return p;
}

// Runs the dialogs against a fake server whose write handlers log the record and answer with a
// copy of it. The logs, the folder's change list and the host's scripted sheets are what the tests
// compare.
class PortDialogTest : public HardwareTest {
 protected:
  void SetUp() override {
    HardwareTest::SetUp();
    // The version decides which methods the dialogs call. At 10, terminals are written as
    // vs_eginfo2_t and radio-part ports as vs_rpportinfo_t, even when the dialog was given newer
    // layouts.
    online(10);
    server_->on<&ITelvo3::eginfo2_set>([this](vs_eginfo2_t* in, vs_eginfo2_t** out) {
      // Looked up at each call, so a script can change `refuse` between two button presses. A
      // refused write returns before it is logged, and the error text is set first so that it is
      // there when E_FAIL arrives.
      if (refuse) {
        set_thread_error(u"The terminal is busy.");
        return E_FAIL;
      }
      // Logged before the record is altered below, so `written` holds exactly what the dialog
      // sent.
      written.push_back(*in);
      in->eid = 77;  // what the system adds
      *out = task_copy(*in);
      return S_OK;
    });
    server_->on<&ITelvo::sysparam_get>([this](vs_sysparam_t p, unsigned int** out) {
      if (no_parameters) {
        set_thread_error(u"No parameters.");
        return E_FAIL;
      }
      // Limits the pages check against; parameters not listed answer 0. The busy limit of 8
      // matters: 5 would pass here, so its refusal in the test without parameters shows that the
      // default of 4 was used.
      const unsigned value = p == VS_SYSPARAM_MIN_TLNRNR_LEN ? 2 : p == VS_SYSPARAM_MAX_TLNRNR_LEN ? 4
                             : p == VS_SYSPARAM_MAX_TLNNAME_LEN ? 16 : p == VS_SYSPARAM_MAX_FPBUSYLIMIT_VAL ? 8
                             : p == VS_SYSPARAM_MIN_FPLTGLEN_VAL ? 1 : p == VS_SYSPARAM_MAX_FPLTGLEN_VAL ? 500
                             : p == VS_SYSPARAM_MAX_STANDORT_LEN ? 24 : 0;
      *out = task_copy(value);
      return S_OK;
    });
    // Has to include VS_EGTYP_ANALOG, the type handset() gives its records.
    server_->on<&ITelvo::egtyplist_get_valid>([](vs_egidlist_t*, vs_egtyplist_t** out) {
      *out = task_list<vs_egtyplist_t>(std::vector<vs_egtyp_t>{VS_EGTYP_ANALOG, VS_EGTYP_ANALOG_B});
      return S_OK;
    });
    // Succeeds with a list of no entries, which is a different answer from a null list or a
    // failure.
    server_->on<&ITelvo::protokolllist_get_valid>([](vs_egidlist_t*, vs_protokolllist_t** out) {
      *out = task_list<vs_protokolllist_t>(std::vector<vs_protokoll_t>{});
      return S_OK;
    });
    server_->on<&ITelvo3::egtyplist_get_cand2>([](vs_id_t, unsigned, unsigned, vs_egtyplist_t** out) {
      *out = task_list<vs_egtyplist_t>(std::vector<vs_egtyp_t>{});  // no portable-part types
      return S_OK;
    });
    // Has no refusal path, so an empty `fp_written` means the dialog did not call, not that the
    // service declined.
    server_->on<&ITelvo::fpinfo_set>([this](vs_fpinfo_t* in, vs_fpinfo_t** out) {
      fp_written.push_back(*in);
      *out = task_copy(*in);
      return S_OK;
    });
    server_->on<&ITelvo3::rpportinfo_set>([this](vs_rpportinfo_t* in, vs_rpportinfo_t** out) {
      rp_written.push_back(*in);
      *out = task_copy(*in);
      return S_OK;
    });
    folder = make_fake<CallerFolder>();
  }
  void TearDown() override {
    // Takes things down in the reverse order of SetUp: the folder, made last, goes first and the
    // base fixture goes last.
    folder.reset();
    ResetModuleRegistry();
    HardwareTest::TearDown();
  }

  // Unlocks every terminal on the General page and confirms.
  void expect_unlock_and_ok(const std::string& caption) {
    // Only queues the script; it runs while DoModal has the sheet open, so this must be called
    // before DoModal. The result of the press is not checked here, which leaves the test to look
    // at DoModal's answer and the logs.
    host.expect_sheet(caption, [&](ui::PropertySheet& sheet) {
      sheet.page(0).click(144);
      sheet.press(ui::SheetButton::Ok);
    });
  }

  // The folder implements two COM interfaces, each with its own IUnknown base, so a direct
  // conversion would be ambiguous; the cast chooses the path through IShellFolder.
  com::IUnknown* caller() const { return static_cast<shell::IShellFolder*>(folder.get()); }

  // Held by the fixture as well as handed to the dialog, so that `changes` can be read after
  // DoModal.
  ComPtr<CallerFolder> folder;
  std::vector<vs_eginfo2_t> written;
  std::vector<vs_fpinfo_t> fp_written;
  std::vector<vs_rpportinfo_t> rp_written;
  // Read by the handlers at call time, so a test may set them after the dialog has its records.
  // Each test gets a new fixture object and starts with both off.
  bool refuse = false, no_parameters = false;
};

// Parts made here differ only in id, number, cable length and enrolment; the number follows from
// the id, 201 giving 1 and 202 giving 2. The other fields are equal, so a page over several parts
// shows them as plain values.
vs_fpinfo_t fixed_part(uint32_t id, unsigned length, vs_tristate_t enrolled) {
  vs_fpinfo_t fp{};
  fp.fpid = id_of(id);
  fp.bgid = id_of(31);
  fp.fpnr = id % 100;
  fp.ltglaenge = length;
  fp.busylimit = 2;
  fp.enrolment = enrolled;
  fp.autolaenge = VS_TRISTATE_ON;
  fp.status.btzus = VS_BTZUS_NICHT_GESPERRT;
  std::memcpy(fp.standort.standort, "Hall", 4);
  return fp;
}

// Two handsets, the second without an item list: it gets one of its own; OK writes both, the
// folder is told of each with its item, and the Get hands back the written records in order.
TEST_F(PortDialogTest, TerminalsAreShownWrittenAndHandedBack) {
  auto dialog = make<Ferovan::IFrvEgDialog5>(&CEgDialog::create);
  ASSERT_TRUE(dialog);
  ComPtr<Ferovan::IFrvDialog> base;
  // Equal addresses mean that the newest interface extends the oldest in a single line; a separate
  // base or helper object would answer with another pointer.
  ASSERT_EQ(dialog->QueryInterface(Ferovan::IFrvDialog::iid, base.put_void()), S_OK);
  EXPECT_EQ(static_cast<void*>(base.get()), static_cast<void*>(dialog.get())) << "one object, one chain";

  const vs_eginfo5_t records[2] = {handset(101, "21"), handset(102, "22")};
  Ferovan::CPidl own(CBaugruppenPidl::CreateKind1(records[0]));
  LPITEMIDLIST caller_item = own.Detach();  // the caller's own list, handed over borrowed
  // A null entry stands for one record without an item, while the other tests pass a null array
  // for records that have none at all.
  LPCITEMIDLIST lists[2] = {caller_item, nullptr};
  ASSERT_EQ(dialog->SetChangeNotify(caller()), S_OK);
  ASSERT_EQ(dialog->SetEgInfo5(records, lists, 2), S_OK);
  Ferovan::ShellFree(caller_item);  // the dialog keeps copies

  expect_unlock_and_ok("Properties of Handset, ...");
  EXPECT_EQ(dialog->DoModal(0), S_OK);
  EXPECT_EQ(host.pending(), 0u);
  ASSERT_EQ(written.size(), 2u);
  ASSERT_EQ(folder->changes.size(), 2u);
  for (const auto& [event, item] : folder->changes) {
    EXPECT_EQ(event, static_cast<int32_t>(shell::SHCNE_UPDATEITEM));
    EXPECT_FALSE(item.empty());
  }
  // The expected item is built from the record as it was set, still locked, and index 1 relies on
  // the folder being told in record order.
  Ferovan::CPidl second(CBaugruppenPidl::CreateKind1(records[1]));
  EXPECT_TRUE(folder->changes[1].second.IsEqual(second.list())) << "the null entry got a kind-1 item of its record";
  Ferovan::ShellFree(second.Detach());

  vs_eginfo5_t* back = nullptr;
  uint32_t count = 0;
  ASSERT_EQ(dialog->GetEgInfo5(&back, &count), S_OK);
  ASSERT_EQ(count, 2u);
  EXPECT_EQ(frvtools::id_value(back[0].egid), 101u);
  EXPECT_EQ(frvtools::id_value(back[1].egid), 102u);
  EXPECT_EQ(back[0].status.btzus, VS_BTZUS_NICHT_GESPERRT);
  EXPECT_EQ(back[1].eid, 77u) << "the record the service answered";
  // The answer is one block holding both records, so a single free releases it.
  com::CoTaskMemFree(back);
}

// Cancel: S_FALSE, nothing written, the records as set. Without items or without a folder
// that names them there is nothing to show.
TEST_F(PortDialogTest, CancelAndWhatCannotBeShown) {
  auto dialog = make<Ferovan::IFrvEgDialog4>(&CEgDialog::create);
  // Neither items nor a folder is set yet, and the answer is E_INVALIDARG, so the items are
  // checked before the folder.
  EXPECT_EQ(dialog->DoModal(0), com::E_INVALIDARG) << "no items";
  const vs_eginfo5_t five = handset(101, "21");
  const vs_eginfo4_t record = EgInfo4FromEgInfo5(five);
  ASSERT_EQ(dialog->SetEgInfo4(&record, nullptr, 1), S_OK);
  EXPECT_EQ(dialog->DoModal(0), com::E_NOINTERFACE) << "no folder";
  dialog->SetChangeNotify(caller());
  host.expect_sheet("Properties of Handset", [&](ui::PropertySheet& sheet) {
    sheet.page(0).click(144);
    sheet.press(ui::SheetButton::Cancel);
  });
  EXPECT_EQ(dialog->DoModal(0), S_FALSE);
  EXPECT_TRUE(written.empty());
  vs_eginfo4_t* back = nullptr;
  uint32_t count = 0;
  ASSERT_EQ(dialog->GetEgInfo4(&back, &count), S_OK);
  ASSERT_EQ(count, 1u);
  // Compares the whole record, so the unlock clicked before Cancel must have left no trace.
  EXPECT_EQ(std::memcmp(back, &record, sizeof record), 0);
  com::CoTaskMemFree(back);
}

// A write the service refuses: the sheet shows it, and after the user gave up DoModal answers
// the failure with the service's error object, not success.
TEST_F(PortDialogTest, AFailedWriteIsAnsweredAsAFailureWithItsErrorObject) {
  auto dialog = make<Ferovan::IFrvEgDialog5>(&CEgDialog::create);
  const vs_eginfo5_t record = handset(101, "21");
  dialog->SetChangeNotify(caller());
  dialog->SetEgInfo5(&record, nullptr, 1);
  refuse = true;
  host.expect_sheet("Properties of Handset", [&](ui::PropertySheet& sheet) {
    sheet.page(0).click(144);
    // Queued before the press because the message opens while the press is still running.
    host.expect_message("The terminal is busy.", ui::IDOK);
    // False means the sheet stays open after the refusal, so it needs the Cancel that follows to
    // end DoModal.
    EXPECT_FALSE(sheet.press(ui::SheetButton::Ok));
    sheet.press(ui::SheetButton::Cancel);
  });
  // Cancel alone would answer S_FALSE; the failed write before it turns the answer into E_FAIL.
  EXPECT_EQ(dialog->DoModal(0), E_FAIL);
  // Read straight after DoModal, because the error object belongs to the thread and a later call
  // may replace it.
  EXPECT_EQ(FrvComError::from_thread(E_FAIL).Description(), "The terminal is busy.");
  EXPECT_EQ(host.pending(), 0u);

  // A later successful write in the same session wins.
  host.expect_sheet("Properties of Handset", [&](ui::PropertySheet& sheet) {
    sheet.page(0).click(144);
    host.expect_message("The terminal is busy.", ui::IDOK);
    EXPECT_FALSE(sheet.press(ui::SheetButton::Apply));
    // Clearing the flag while the sheet is open lets OK send again what Apply could not.
    refuse = false;
    EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
  });
  // Neither the refused Apply nor the failure of the previous DoModal sticks.
  EXPECT_EQ(dialog->DoModal(0), S_OK);
  // One entry, not three: the two refused writes returned before the log.
  EXPECT_EQ(written.size(), 1u);
}

// Every Set layout, every Get layout: the record's identity survives, the oldest record gets
// the flag words of its era, and what a narrower layout lacks is dropped.
TEST_F(PortDialogTest, EverySetLayoutWithEveryGetLayout) {
  auto dialog = make<Ferovan::IFrvEgDialog5>(&CEgDialog::create);
  vs_eginfo5_t five = handset(101, "21");
  // 0x1C07 is 0x1C00, the newer bits that the older layout must lose, plus 0x0007, which it may
  // keep.
  five.eginfodect2.flags = 0x1C07;
  // Copies eight characters and no terminator; the zeroed record ends the text, which EXPECT_STREQ
  // below depends on.
  std::memcpy(five.eginfoip.ipaddr.ipaddr, "10.1.2.3", 8);
  // Each older layout is derived from a newer one, so all five describe terminal 101. The oldest
  // is made from layout 3, not from layout 2.
  vs_eginfo4_t four = EgInfo4FromEgInfo5(five);
  vs_eginfo3_t three = EgInfo3FromEgInfo4(four);
  vs_eginfo2_t two = EgInfo2FromEgInfo3(three);
  vs_eginfo_t one = EgInfoFromEgInfo3(three);
  struct Case {
    const char* name;
    std::function<HRESULT()> set;
    bool oldest;
  };
  // The lambdas refer to the dialog and the records above, so those must outlive the table.
  const Case cases[] = {
      {"SetEgInfo", [&] { return dialog->SetEgInfo(&one, nullptr, 1); }, true},
      {"SetEgInfo2", [&] { return dialog->SetEgInfo2(&two, nullptr, 1); }, false},
      {"SetEgInfo3", [&] { return dialog->SetEgInfo3(&three, nullptr, 1); }, false},
      {"SetEgInfo4", [&] { return dialog->SetEgInfo4(&four, nullptr, 1); }, false},
      {"SetEgInfo5", [&] { return dialog->SetEgInfo5(&five, nullptr, 1); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The same dialog is used in every round, so each Set has to replace the record of the round
    // before; otherwise the counts below would grow beyond one per Get.
    ASSERT_EQ(c.set(), S_OK);
    vs_eginfo5_t* r5 = nullptr;
    vs_eginfo4_t* r4 = nullptr;
    vs_eginfo3_t* r3 = nullptr;
    uint32_t n5 = 0, n4 = 0, n3 = 0;
    ASSERT_EQ(dialog->GetEgInfo5(&r5, &n5), S_OK);
    ASSERT_EQ(dialog->GetEgInfo4(&r4, &n4), S_OK);
    ASSERT_EQ(dialog->GetEgInfo3(&r3, &n3), S_OK);
    ASSERT_EQ(n5 + n4 + n3, 3u);
    EXPECT_EQ(frvtools::id_value(r5->egid), 101u);
    EXPECT_EQ(frvtools::id_value(r4->egid), 101u);
    EXPECT_EQ(frvtools::id_value(r3->egid), 101u);
    EXPECT_STREQ(r5->eginfoip.ipaddr.ipaddr, "10.1.2.3");
    if (c.oldest) {
      // 0xFBFF is 0xFFFF without bit 0x0400. handset() leaves this word at zero, so the value was
      // filled in on the way and did not come from the record.
      EXPECT_EQ(r5->flags, 0xFBFFu);
      EXPECT_EQ(r5->eginfodect2.flags, 7u);
    }
    // After SetEgInfo5 the dialog was given 0x1C07, and the layout 3 answer must come back without
    // 0x1C00.
    EXPECT_EQ(r3->eginfodect2.flags & 0x1C00u, 0u) << "the newer DECT bits are dropped";
    com::CoTaskMemFree(r5);
    com::CoTaskMemFree(r4);
    com::CoTaskMemFree(r3);
  }
  EXPECT_EQ(dialog->GetEgInfo5(nullptr, nullptr), com::E_POINTER);
  // A count of 1 with no records is refused instead of being taken as an empty set.
  EXPECT_EQ(dialog->SetEgInfo5(nullptr, nullptr, 1), com::E_POINTER);
}

// The fixed-part dialog shows its parts and hands nothing back; the radio-part port dialog
// widens the older record (no reflective-environment bits) and hands the records back.
TEST_F(PortDialogTest, FixedPartsAndRadioPartPorts) {
  auto fixed = make<Ferovan::IFrvFixedPartDialog>(&CFixedPartDialog::create);
  vs_fpinfo_t fp{};
  fp.fpid = id_of(201);
  fp.bgid = id_of(31);
  fp.fpnr = 4;
  fp.status.btzus = VS_BTZUS_NICHT_GESPERRT;
  fixed->SetChangeNotify(caller());
  ASSERT_EQ(fixed->SetFixedParts(&fp, nullptr, 1), S_OK);
  host.expect_sheet("Properties of Handset", [&](ui::PropertySheet& sheet) {
    // The name on the General page comes from the folder, as the record itself carries none.
    EXPECT_EQ(sheet.page(0).text(149), "Handset");
    sheet.press(ui::SheetButton::Ok);
  });
  EXPECT_EQ(fixed->DoModal(0), S_OK);

  auto ports = make<Ferovan::IFrvRPPortDialog2>(&CRPPortDialog::create);
  vs_rpportinfo_t rp[2]{};
  for (int i = 0; i < 2; ++i) {
    rp[i].rpportid = id_of(301 + static_cast<uint32_t>(i));
    rp[i].bgid = id_of(31);
    rp[i].rpnr = 7;
    // 0x181 is 0x100 + 0x80 + 0x01. Widening must clear 0x100, which has no counterpart in the
    // older record, and so gives the 0x81 expected below.
    rp[i].flags = 0x181;
    std::memcpy(rp[i].standort.standort, "Roof", 4);
  }
  // Neither a folder nor DoModal is needed to set records and read them back.
  ASSERT_EQ(ports->SetRPPorts(rp, nullptr, 2), S_OK);
  vs_rpportinfo2_t* back = nullptr;
  uint32_t count = 0;
  ASSERT_EQ(ports->GetRPPorts2(&back, &count), S_OK);
  ASSERT_EQ(count, 2u);
  for (int i = 0; i < 2; ++i) {
    // The first 88 bytes are laid out alike in both records. `flags` lies beyond them, since it
    // differs here, 0x181 against 0x81, while the comparison still finds no difference.
    EXPECT_EQ(std::memcmp(&back[i], &rp[i], 88), 0);
    EXPECT_EQ(back[i].flags, 0x81u);
    EXPECT_EQ(back[i].reflectflags, 0u);
  }
  com::CoTaskMemFree(back);
}

// Two fixed parts that differ in cable length and enrolment: both fields start mixed and reach
// no fixed part untouched; a typed length goes to both; an enrolment click makes a plain box.
TEST_F(PortDialogTest, TheFixedPartPageLeavesMixedFieldsAndWritesTypedOnes) {
  auto dialog = make<Ferovan::IFrvFixedPartDialog>(&CFixedPartDialog::create);
  const vs_fpinfo_t parts[2] = {fixed_part(201, 20, VS_TRISTATE_ON), fixed_part(202, 40, VS_TRISTATE_OFF)};
  dialog->SetChangeNotify(caller());
  dialog->SetFixedParts(parts, nullptr, 2);
  host.expect_sheet("Properties of Handset, ...", [&](ui::PropertySheet& sheet) {
    ASSERT_EQ(sheet.page_count(), 2);
    ASSERT_TRUE(sheet.select_page(1));
    ui::PropertyPage& page = sheet.page(1);
    EXPECT_EQ(page.caption(), "Fixed-Part");
    // The lengths 20 and 40 disagree, so the field is empty; the equal busy limits show as "2".
    EXPECT_EQ(page.text(286), "");
    EXPECT_EQ(page.text(289), "2");
    EXPECT_EQ(page.text(209), "Hall");
    // State 2 is the mixed box, here because one part is enrolled and the other is not.
    EXPECT_EQ(page.check_state(269), 2);
    EXPECT_EQ(page.check_state(283), 1);
    // One edited field makes OK write both parts, which lets the checks below show that the
    // untouched mixed fields kept each part's own value.
    page.set_text(209, "Roof");
    EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
  });
  EXPECT_EQ(dialog->DoModal(0), S_OK);
  ASSERT_EQ(fp_written.size(), 2u);
  EXPECT_EQ(fp_written[0].ltglaenge, 20u);
  EXPECT_EQ(fp_written[1].ltglaenge, 40u);
  EXPECT_EQ(fp_written[0].enrolment, VS_TRISTATE_ON);
  EXPECT_EQ(fp_written[1].enrolment, VS_TRISTATE_OFF);
  EXPECT_EQ(text_of(fp_written[1].standort.standort), "Roof");

  // The log would otherwise still hold the two writes of the first session. The dialog keeps its
  // records, so the second session starts with the lengths still mixed.
  fp_written.clear();
  host.expect_sheet("Properties of Handset, ...", [&](ui::PropertySheet& sheet) {
    ASSERT_TRUE(sheet.select_page(1));
    ui::PropertyPage& page = sheet.page(1);
    page.set_text(286, "30");
    page.click(269);
    EXPECT_NE(page.check_state(269), 2) << "one click leaves the mixed state";
    EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
  });
  EXPECT_EQ(dialog->DoModal(0), S_OK);
  ASSERT_EQ(fp_written.size(), 2u);
  for (const vs_fpinfo_t& w : fp_written) {
    EXPECT_EQ(w.ltglaenge, 30u);
    // Compared with the first part instead of a fixed state: what matters is that both parts get
    // the same enrolment, not which one the click leads to.
    EXPECT_EQ(w.enrolment, fp_written[0].enrolment);
  }
}

// Without readable parameters the defaults hold (busy limit 0 to 4): 5 is refused with the range
// message and nothing is written.
TEST_F(PortDialogTest, TheFixedPartBusyLimitIsCheckedAgainstTheDefaultsWhenParametersFail) {
  auto dialog = make<Ferovan::IFrvFixedPartDialog>(&CFixedPartDialog::create);
  const vs_fpinfo_t part = fixed_part(201, 0, VS_TRISTATE_ON);
  dialog->SetChangeNotify(caller());
  dialog->SetFixedParts(&part, nullptr, 1);
  no_parameters = true;
  host.expect_sheet("Properties of Handset", [&](ui::PropertySheet& sheet) {
    // Queued while the sheet is already open, so it is for the failed read when the Fixed-Part
    // page is selected.
    host.expect_message("No parameters.", ui::IDOK);
    ASSERT_TRUE(sheet.select_page(1));
    ui::PropertyPage& page = sheet.page(1);
    EXPECT_EQ(page.text(286), "") << "a length of 0 shows empty";
    page.set_text(289, "5");
    // The limits are asked for again when OK checks the entry, so the failure is reported a second
    // time before the range message.
    host.expect_message("No parameters.", ui::IDOK);
    host.expect_message("Please enter a number between 0 and 4.", ui::IDOK);
    EXPECT_FALSE(sheet.press(ui::SheetButton::Ok));
    sheet.press(ui::SheetButton::Cancel);
  });
  // A refused entry never reached the service, so Cancel answers S_FALSE and not the failure that
  // a refused write gives.
  EXPECT_EQ(dialog->DoModal(0), S_FALSE);
  EXPECT_EQ(host.pending(), 0u);
  EXPECT_TRUE(fp_written.empty());
}

// The radio-part port page: the reflective-environment box is there only for records that carry
// its bits, with the note when the radio fixed part cannot use it; a number not valid is "n/a".
TEST_F(PortDialogTest, TheRadioPartPortPageAndItsReflectiveEnvironment) {
  auto dialog = make<Ferovan::IFrvRPPortDialog2>(&CRPPortDialog::create);
  dialog->SetChangeNotify(caller());
  vs_rpportinfo2_t port{};
  port.rpportid = id_of(301);
  port.bgid = id_of(31);
  port.rpnr = 12;
  port.vannr = 3;
  port.active = VS_TRISTATE_ON;
  // Set through the newer layout, the bit 0x100 survives, and the reflective-environment box is
  // visible. The older layout would have lost it.
  port.flags = 0x181;
  port.status.btzus = VS_BTZUS_NICHT_GESPERRT;
  ASSERT_EQ(dialog->SetRPPorts2(&port, nullptr, 1), S_OK);
  host.expect_sheet("Properties of Handset", [&](ui::PropertySheet& sheet) {
    ASSERT_TRUE(sheet.select_page(1));
    ui::PropertyPage& page = sheet.page(1);
    EXPECT_EQ(page.caption(), "Radio-Part Port");
    EXPECT_EQ(page.text(315), "12");
    EXPECT_EQ(page.text(324), "3");
    EXPECT_EQ(page.text(321), "active");
    EXPECT_TRUE(page.ctl(431).visible);
    EXPECT_NE(page.text(431).find("cannot be used"), std::string::npos) << page.text(431);
    // The note does not disable the box: a click still changes the record.
    page.click(431);
    EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
  });
  EXPECT_EQ(dialog->DoModal(0), S_OK);
  ASSERT_EQ(rp_written.size(), 1u) << "version 10 writes the older record";
  vs_rpportinfo2_t* back = nullptr;
  uint32_t count = 0;
  ASSERT_EQ(dialog->GetRPPorts2(&back, &count), S_OK);
  // The older record written to the service has no place for this bit, so the dialog must keep it
  // itself when it takes over the service's answer.
  EXPECT_EQ(back[0].reflectflags, 0x1u) << "the box went into the record";
  com::CoTaskMemFree(back);

  // The number is still 12 from before, yet the page shows "n/a": the flag bit decides, not the
  // value.
  port.flags = 0x80;  // no valid number, no reflective-environment bits
  port.active = VS_TRISTATE_OFF;
  ASSERT_EQ(dialog->SetRPPorts2(&port, nullptr, 1), S_OK);
  host.expect_sheet("Properties of Handset", [&](ui::PropertySheet& sheet) {
    ASSERT_TRUE(sheet.select_page(1));
    ui::PropertyPage& page = sheet.page(1);
    EXPECT_EQ(page.text(315), "n/a");
    EXPECT_EQ(page.text(321), "inactive");
    EXPECT_FALSE(page.ctl(431).visible);
    sheet.press(ui::SheetButton::Cancel);
  });
  EXPECT_EQ(dialog->DoModal(0), S_FALSE);
}

// Every caption of the module's windows that a person reaches by a letter carries one, in each
// language (the form would give another letter than the one the page names).
TEST(HardwareLetters, EveryCaptionAPersonReachesByALetterCarriesOne) {
  for (ui::Lang lang : {ui::Lang::En, ui::Lang::De, ui::Lang::Fr}) {
    // Returns the offending captions themselves, so a failure names them; EXPECT lets the
    // remaining languages be checked too.
    const auto missing = ui::captions_without_letters(frvhardware::module_resources(), lang);
    EXPECT_TRUE(missing.empty()) << ::testing::PrintToString(missing);
  }
}

}  // namespace
}  // namespace hardware_test
