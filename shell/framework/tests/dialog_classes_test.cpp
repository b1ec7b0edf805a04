/*
 * Compares the binary layout of the dialog interfaces with two separate slot lists, and checks the
 * class ids, the opener and the small helpers shared by dialog classes. One slot list is pulled in
 * from an include file and one is written out by hand; each is held against the vtable slots the
 * compiler gave, then the two are held against each other, so drift in a list or an interface
 * fails with the row's name. The opener tests register a fake under a class id, create the dialog
 * through that id, and then read the fake's call record and an in-memory event log. The kit tests
 * call the answer, exception and site helpers directly, without opening a dialog.
 */
#include "ferovan/dialog_classes.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <map>
#include <new>
#include <stdexcept>
#include <set>
#include <string>
#include <vector>

#include "ferovan/dialog_class.h"
#include "ferovan/dialog_opener.h"
#include "frvtools/testing/fake_dialogs.h"
#include "platform/eventlog.h"
#include "platform/eventlog_test_support.h"
#include "ui/scripted_host.h"

namespace {

using namespace frvtools::testing;
using platform::com::ComPtr;
using platform::com::E_FAIL;
using platform::com::E_NOINTERFACE;
using platform::com::E_NOTIMPL;
using platform::com::S_OK;

// The vtable slot of a virtual member, read from its member-pointer form (Itanium C++ ABI: the
// first word is 1 + the slot's byte offset).
template <class M>
unsigned vtable_slot(M member) {
  // A member pointer must be two words here, the function word and the adjustment of this. On a
  // layout of another size the build stops instead of reading the wrong bytes.
  static_assert(sizeof(M) == 2 * sizeof(std::ptrdiff_t));
  std::ptrdiff_t words[2];
  // Copying the bytes reads the pointer's form without a cast the language forbids. The second
  // word, the adjustment, is copied along but not used.
  std::memcpy(words, &member, sizeof words);
  // An odd first word marks a virtual member. With 8-byte pointers slot 3 lies at byte offset 24
  // and is stored as 25, so (25 - 1) / 8 gives 3 again. An even word is taken as a plain function
  // address and gives ~0u, which equals no slot in the lists, so a member that stops being virtual
  // fails its row.
  return (words[0] & 1) ? static_cast<unsigned>((words[0] - 1) / static_cast<std::ptrdiff_t>(sizeof(void*))) : ~0u;
}

// One row of the shared table: table_slot is what the row claims, vtable_slot what the compiler
// laid out. Keeping both lets a test report the method by name when they differ.
struct SlotRow {
  const char* interface;
  const char* method;
  unsigned table_slot;
  unsigned vtable_slot;
};

// Must be defined before the include, which expands into one initialiser per row. Taking &I::M
// makes the compiler check that the method exists, and an overloaded name would not compile
// because the template could not choose a member.
#define DIALOG_SLOT(I, name, M, slot) {name, #M, slot, vtable_slot(&I::M)},
const std::vector<SlotRow> kSlots = {
#include "dialog_slots.inc"
};
#undef DIALOG_SLOT

// Checks the table in two directions: each row against the vtable, then each interface's declared
// slot count against the highest slot its rows name.
TEST(DialogClasses, EveryInterfaceMatchesItsRowsSlotBySlot) {
  // The three IUnknown methods fill slots 0 to 2, so the first method after them is slot 3.
  EXPECT_EQ(vtable_slot(&Ferovan::IFrvDialog::DoModal), 3u);
  std::map<std::string, unsigned> last_slot;
  for (const SlotRow& r : kSlots) {
    EXPECT_EQ(r.vtable_slot, r.table_slot) << r.interface << "::" << r.method;
    // operator[] starts a new interface at 0, so the first row always sets a usable maximum and
    // the rows may come in any order.
    last_slot[r.interface] = std::max(last_slot[r.interface], r.table_slot);
  }
  for (const auto& row : Ferovan::kDialogInterfaces) {
    // An interface without rows of its own has no highest slot to compare, so it is passed over
    // here.
    if (last_slot.count(row.name)) {
      // Slots count from 0: a highest slot of 12 means 13 slots. A method added to an interface
      // without raising its slot_count, or the reverse, shows here.
      EXPECT_EQ(row.slot_count, last_slot[row.name] + 1) << row.name;
    }
  }
  // a derived interface without methods of its own keeps its base's slots
  EXPECT_EQ(Ferovan::IFrvSipAccDialog2::slot_count, Ferovan::IFrvSipAccDialog::slot_count);
  // Three IUnknown methods, DoModal in slot 3 and the nine methods in slots 4 to 12 make 13.
  EXPECT_EQ(Ferovan::IFrvEgDialog5::slot_count, 13u);
  EXPECT_EQ(Ferovan::IFrvMOHDatDialog::slot_count, 5u);  // DoModal, SetDirectories after IUnknown
}

// The slots every caller and every class relies on, written down from the interfaces as their
// owners define them, apart from the table: a row of the table that moves, drops or inserts a
// method fails here. Reserved slots keep their place. A new method gets its row here too.
struct ContractSlot {
  // Has the same shape as SlotRow, but its slot number is kept by hand and must not be generated
  // from the table, or the two lists could no longer disagree.
  const char* interface;
  const char* method;
  unsigned slot;
  unsigned vtable_slot;
};
// The interface name becomes text here, and that text must match the name in the table's row
// exactly, since the two lists are later joined by interface and method name.
#define SLOT(I, M, slot) {#I, #M, slot, vtable_slot(&Ferovan::I::M)},
// The order of the rows has no meaning, as they end up in a set. An inherited method is listed
// under the interface that declares it, not again under those derived from it.
const ContractSlot kContract[] = {
    SLOT(IFrvTlnDialog, ShowModal, 4) SLOT(IFrvTlnDialog, ShowModeless, 5) SLOT(IFrvTlnDialog, SetStartPage, 6)
    SLOT(IFrvEgDialog, SetChangeNotify, 4) SLOT(IFrvEgDialog, SetEgInfo, 5)
    SLOT(IFrvEgDialog2, SetEgInfo2, 6)
    SLOT(IFrvEgDialog3, SetEgInfo3, 7) SLOT(IFrvEgDialog3, GetEgInfo3, 8)
    SLOT(IFrvEgDialog4, SetEgInfo4, 9) SLOT(IFrvEgDialog4, GetEgInfo4, 10)
    SLOT(IFrvEgDialog5, SetEgInfo5, 11) SLOT(IFrvEgDialog5, GetEgInfo5, 12)
    SLOT(IFrvFixedPartDialog, SetChangeNotify, 4) SLOT(IFrvFixedPartDialog, SetFixedParts, 5)
    SLOT(IFrvRPPortDialog, SetChangeNotify, 4) SLOT(IFrvRPPortDialog, SetRPPorts, 5)
    SLOT(IFrvRPPortDialog2, SetRPPorts2, 6) SLOT(IFrvRPPortDialog2, GetRPPorts2, 7)
    SLOT(IFrvBndlDialog, SetBndlId, 4) SLOT(IFrvBndlDialog, GetBndlInfo, 5) SLOT(IFrvBndlDialog, GetBndlInfo2, 6)
        SLOT(IFrvBndlDialog, GetBndlInfoX, 7)
    SLOT(IFrvXltgWizard, DoModal, 3) SLOT(IFrvXltgWizard, AddPort, 4) SLOT(IFrvXltgWizard, SetLines, 5)
        SLOT(IFrvXltgWizard, GetLines, 6)
    SLOT(IFrvIpHwImpWiz, DoModal, 3)
    SLOT(IFrvIphwDialog, SetIphws, 4) SLOT(IFrvIphwDialog, GetIphws, 5) SLOT(IFrvIphwDialog, GetIphws2, 6)
        SLOT(IFrvIphwDialog, GetIphws3, 7)
    SLOT(IFrvIphwDialog2, GetIphws4, 8)
    SLOT(IFrvNcDialog, SetComponents, 4) SLOT(IFrvNcDialog, GetComponents, 5) SLOT(IFrvNcDialog, GetComponents2, 6)
    SLOT(IFrvSipProviderDialog, SetProviderId, 4)
    SLOT(IFrvSipAccDialog, SetAccountInfo, 4) SLOT(IFrvSipAccDialog, GetAccountInfo, 5)
        SLOT(IFrvSipAccDialog, SetAccountInfo2, 6) SLOT(IFrvSipAccDialog, GetAccountInfo2, 7)
    SLOT(IFrvSipAccWizard, DoModal, 3) SLOT(IFrvSipAccWizard, GetAccountInfo, 4)
        SLOT(IFrvSipAccWizard, GetAccountInfo2, 5)
    SLOT(IFrvSipUserAccountDialog, Init, 4) SLOT(IFrvSipUserAccountDialog, GetInfo, 5)
    SLOT(IFrvSipUserAccountWizard, DoModal, 3) SLOT(IFrvSipUserAccountWizard, GetInfo, 4)
    SLOT(IFrvSipUserAccountGroupDialog, Init, 4) SLOT(IFrvSipUserAccountGroupDialog, GetInfo, 5)
    SLOT(IFrvSipUserAccountGroupWizard, DoModal, 3) SLOT(IFrvSipUserAccountGroupWizard, GetInfo, 4)
    SLOT(IFrvH323Dialog, SetSite, 4) SLOT(IFrvH323Dialog, SetData, 5) SLOT(IFrvH323Dialog, GetData, 6)
    SLOT(IFrvH323DomDialog, SetSite, 4) SLOT(IFrvH323DomDialog, SetData, 5) SLOT(IFrvH323DomDialog, GetData, 6)
    SLOT(IFrvH323DomWizard, DoModal, 3) SLOT(IFrvH323DomWizard, GetData, 4)
    SLOT(IFrvH323TlnDialog, SetSite, 4) SLOT(IFrvH323TlnDialog, SetData, 5) SLOT(IFrvH323TlnDialog, GetData, 6)
    SLOT(IFrvH323TlnWizard, DoModal, 3) SLOT(IFrvH323TlnWizard, GetData, 4)
    SLOT(IFrvQsigipDialog, SetSite, 4) SLOT(IFrvQsigipDialog, SetData, 5) SLOT(IFrvQsigipDialog, GetData, 6)
        SLOT(IFrvQsigipDialog, SetData2, 7) SLOT(IFrvQsigipDialog, SetIds, 8) SLOT(IFrvQsigipDialog, GetData2, 9)
    SLOT(IFrvQsigipDialog2, SetData3, 10)
    SLOT(IFrvQsigipWizard, DoModal, 3) SLOT(IFrvQsigipWizard, GetData, 4) SLOT(IFrvQsigipWizard, GetData2, 5)
    SLOT(IFrvactivecallsdlg, DoModalForObjects, 4)
    SLOT(IFrvactiveguarddlg, DoModalForObjects, 4)
    SLOT(IFrvactiveforwarddlg, DoModalForObjects, 4)
    SLOT(IFrvWahlkontrolleDialog, AddTrunkGroup, 4) SLOT(IFrvWahlkontrolleDialog, AddTrunkGroups, 5)
    SLOT(IFrvbarringgeneraldlg, SetTenants, 4)
    SLOT(IFrvGegeneinanderAnrufsperreDialog, Init, 4) SLOT(IFrvGegeneinanderAnrufsperreDialog, GetGroups, 5)
        SLOT(IFrvGegeneinanderAnrufsperreDialog, Term, 6)
    SLOT(IFrvcheaproutedlg, DoModal, 3)
    SLOT(IFrvaltroutedlg, DoModal, 3) SLOT(IFrvaltroutedlg, SetArea, 4) SLOT(IFrvaltroutedlg, GetArea, 5)
    SLOT(IFrvMsnTabelleDialog, SetBndlId, 4)
    SLOT(IFrvZbgDialog, EditGroups, 4)
    SLOT(IFrvLmDialog, SetLmInfoList, 4)
    SLOT(IFrvZtrgDialog, SetStartPage, 4) SLOT(IFrvZtrgDialog, SetTenant, 5) SLOT(IFrvZtrgDialog, GetTasks, 6)
    SLOT(IFrvRnpChangeDialog, ChangeNumbers, 4) SLOT(IFrvRnpChangeDialog, SetReady, 5)
        SLOT(IFrvRnpChangeDialog, AllocInfo, 6)
    SLOT(IFrvRnpDelDialog, DeleteNumber, 4) SLOT(IFrvRnpDelDialog, AllocInfo, 5)
    SLOT(IFrvMOHDatDialog, DoModal, 3) SLOT(IFrvMOHDatDialog, SetDirectories, 4)
    SLOT(IFrvVTelDialog, SetVTelInfo, 4) SLOT(IFrvVTelDialog, AddVTelInfo, 5) SLOT(IFrvVTelDialog, GetVTelInfo, 6)
    SLOT(IFrvmultikeysdlg, SetMfsInfo, 4) SLOT(IFrvmultikeysdlg, GetMfsInfo, 5)
    SLOT(IFrvAnrufvarDialog, SetStartPage, 4)
    SLOT(IFrvReihenTmDialog, SetTeamId, 4) SLOT(IFrvReihenTmDialog, GetTeamInfo, 5)
    SLOT(IFrvReihenTmDialog2, GetTeamInfoX, 6)
    SLOT(IFrvMaklerTmDialog, SetTeamId, 4) SLOT(IFrvMaklerTmDialog, GetTeamInfo, 5)
    SLOT(IFrvMaklerTmDialog2, GetTeamInfoX, 6)
    SLOT(IFrvTopTmDialog, SetTeamId, 4) SLOT(IFrvTopTmDialog, GetTeamInfo, 5)
    SLOT(IFrvTopTmDialog2, GetTeamInfo2, 6)
    SLOT(IFrvChefSekTmDialog, SetTeamId, 4) SLOT(IFrvChefSekTmDialog, GetTeamInfo, 5)
    SLOT(IFrvChefSekTmDialog2, GetTeamInfo2, 6)
    SLOT(IFrvSasParallelDialog, SetSasId, 4) SLOT(IFrvSasParallelDialog, GetSasInfo, 5)
    SLOT(IFrvparallelassist, RunWizard, 4)
    SLOT(IFrvBackupWizard, SetOwner, 4) SLOT(IFrvBackupWizard, SetFileName, 5)
    SLOT(IFrvHuntGroupDialog, SetGroupId, 4)
    SLOT(IFrvPickupGroupDialog, SetPikId, 4) SLOT(IFrvPickupGroupDialog, Reserved5, 5)
        SLOT(IFrvPickupGroupDialog, GetPikInfo, 6)
    SLOT(IFrvCentralNumberDialog, SetStartPage, 4)
    SLOT(IFrvActLmZentralDialog, DoModal, 3) SLOT(IFrvActLmZentralDialog, DoModalForItem, 4)
};
#undef SLOT

// First holds the handwritten slots against the vtable, then proves that both lists name the same
// methods.
TEST(DialogClasses, EveryMethodSitsInTheSlotItsInterfaceGives) {
  std::set<std::pair<std::string, std::string>> contract;
  for (const ContractSlot& c : kContract) {
    EXPECT_EQ(c.vtable_slot, c.slot) << c.interface << "::" << c.method;
    // The set keeps each interface and method pair once, so a row written twice by mistake does
    // not raise the count compared below.
    contract.emplace(c.interface, c.method);
  }
  // This direction finds a method that was added to the table but has no handwritten row yet.
  for (const SlotRow& r : kSlots) {
    EXPECT_TRUE(contract.count({r.interface, r.method})) << r.interface << "::" << r.method << " has no contract row";
  }
  // The loop above found a contract row for each table row. With distinct table rows, equal sizes
  // then leave no contract row without a partner, so a method dropped from the table fails here.
  EXPECT_EQ(contract.size(), kSlots.size());
}

// The class ids the openers create, as their modules register them.
TEST(DialogClasses, ClassesCarryTheirRegisteredIds) {
  using platform::com::make_guid;
  // Each case pairs a constant with its id written out again as text. In some rows the class and
  // the interface share one id, as for the multiple-line keys, and in others they differ, as 13DE
  // and 13DF for the call variants, so neither can be derived from the other.
  struct Case {
    const char* name;
    const platform::com::CLSID* clsid;
    platform::com::CLSID expected;
    const platform::com::IID* iid;
    platform::com::IID expected_iid;
  } cases[] = {
      {"internal SIP settings", &Ferovan::CLSID_SipInternDialog, make_guid("A307148F-06BD-11D3-AD86-00E02935D8C8"),
       &Ferovan::IFrvDialog::iid, make_guid("A307133C-06BD-11D3-AD86-00E02935D8C8")},
      {"multiple-line keys", &Ferovan::CLSID_Frvmultikeysdlg, make_guid("A3071412-06BD-11D3-AD86-00E02935D8C8"),
       &Ferovan::IFrvmultikeysdlg::iid, make_guid("A3071412-06BD-11D3-AD86-00E02935D8C8")},
      {"call variants", &Ferovan::CLSID_FrvAnrufvarDialog, make_guid("A30713DE-06BD-11D3-AD86-00E02935D8C8"),
       &Ferovan::IFrvAnrufvarDialog::iid, make_guid("A30713DF-06BD-11D3-AD86-00E02935D8C8")},
      {"active calls", &Ferovan::CLSID_ActLmAnrufeDialog, make_guid("A3071457-06BD-11D3-AD86-00E02935D8C8"),
       &Ferovan::IFrvactivecallsdlg::iid, make_guid("A3071458-06BD-11D3-AD86-00E02935D8C8")},
      {"active protection", &Ferovan::CLSID_ActLmSchutzDialog, make_guid("A3071459-06BD-11D3-AD86-00E02935D8C8"),
       &Ferovan::IFrvactiveguarddlg::iid, make_guid("A307145A-06BD-11D3-AD86-00E02935D8C8")},
      {"active forwarding", &Ferovan::CLSID_ActLmUmltgDialog, make_guid("A3071453-06BD-11D3-AD86-00E02935D8C8"),
       &Ferovan::IFrvactiveforwarddlg::iid, make_guid("A3071454-06BD-11D3-AD86-00E02935D8C8")},
      {"digit release", &Ferovan::CLSID_FrvWahlkontrolleDialog, make_guid("A30713A9-06BD-11D3-AD86-00E02935D8C8"),
       &Ferovan::IFrvWahlkontrolleDialog::iid, make_guid("A307139B-06BD-11D3-AD86-00E02935D8C8")},
      {"general trunk line permission", &Ferovan::CLSID_Frvbarringgeneraldlg,
       make_guid("A3071437-06BD-11D3-AD86-00E02935D8C8"), &Ferovan::IFrvbarringgeneraldlg::iid,
       make_guid("A3071437-06BD-11D3-AD86-00E02935D8C8")},
      {"group barring", &Ferovan::CLSID_FrvGegeneinanderAnrufsperreDialog,
       make_guid("A307137A-06BD-11D3-AD86-00E02935D8C8"), &Ferovan::IFrvGegeneinanderAnrufsperreDialog::iid,
       make_guid("A307139F-06BD-11D3-AD86-00E02935D8C8")},
      {"least-cost routing", &Ferovan::CLSID_Frvcheaproutedlg, make_guid("A30713B6-06BD-11D3-AD86-00E02935D8C8"),
       &Ferovan::IFrvcheaproutedlg::iid, make_guid("A30713B7-06BD-11D3-AD86-00E02935D8C8")},
      {"alternate routes", &Ferovan::CLSID_ArsDialog, make_guid("A307140E-06BD-11D3-AD86-00E02935D8C8"),
       &Ferovan::IFrvaltroutedlg::iid, make_guid("A307140E-06BD-11D3-AD86-00E02935D8C8")},
      {"direct-dial-in barring", &Ferovan::CLSID_DwspDialog, make_guid("A30713B8-06BD-11D3-AD86-00E02935D8C8"),
       &Ferovan::IFrvDwspDialog::iid, make_guid("A30713B8-06BD-11D3-AD86-00E02935D8C8")},
  };
  for (const Case& c : cases) {
    // An id with a wrong digit still compiles and links; the difference would show only when a
    // class is looked up at run time, so the values are compared here.
    EXPECT_TRUE(*c.clsid == c.expected) << c.name;
    EXPECT_TRUE(*c.iid == c.expected_iid) << c.name;
  }
}

// Every fake is created by its class id through the opener and answers its whole chain.
TEST(DialogClasses, EveryFakeIsOpenedByItsClassId) {
  // Goes through the whole list of fakes, so a fake added there is covered without a change here.
  for (const FakeDialogClass& c : kFakeDialogClasses) {
    SCOPED_TRACE(c.name);
    FakeDialogInstance fake = c.make();
    // Declared after the fake, so it is destroyed first: the class id is withdrawn while the
    // object behind it still exists.
    FakeClassRegistration registered(*c.clsid, fake.unknown.get());
    ComPtr<platform::com::IUnknown> unknown;
    // ASSERT leaves the whole test, not just this round, so the fakes after a failing one are not
    // tried; the trace above names the one that failed.
    ASSERT_EQ(Ferovan::CreateDialogObject(*c.clsid, &unknown), S_OK);
    void* p = nullptr;
    ASSERT_EQ(unknown->QueryInterface(*c.iid, &p), S_OK);
    // QueryInterface handed out a reference in a raw pointer, which has to be given back by hand.
    // The cast holds for whichever interface was asked, because every COM interface begins with
    // the IUnknown slots.
    static_cast<platform::com::IUnknown*>(p)->Release();
  }
}

// Gives each test an event log of its own in memory, so a test can count exactly the events its
// calls caused.
class DialogOpener : public ::testing::Test {
 protected:
  void SetUp() override { platform::eventlog::testing::use_memory_log(); }
  void TearDown() override { platform::eventlog::testing::reset_eventlog_state(); }
  static std::vector<platform::eventlog::Event> events() {
    std::vector<platform::eventlog::Event> log;
    platform::eventlog::log().read_all(&log);
    return log;
  }
};

TEST_F(DialogOpener, CallsReachTheFakeInSlotOrder) {
  auto fake = make_fake<FakeTlnDialog>();
  FakeClassRegistration registered(FakeTlnDialog::clsid, fake->unknown());
  vs_id_t ids[2] = {};
  // The script answers S_OK only if the count and the kind arrive as they were sent, so arguments
  // lost or swapped on the way would turn the result below into E_FAIL.
  fake->on<&Ferovan::IFrvTlnDialog::ShowModal>([](Ferovan::HWND, uint32_t count, const vs_id_t*, int32_t kind) {
    return count == 2 && kind == 1 ? S_OK : E_FAIL;
  });
  ComPtr<Ferovan::IFrvTlnDialog> dialog;
  ASSERT_EQ(Ferovan::CreateDialogObject(Ferovan::CLSID_TlnDialog, &dialog), S_OK);
  EXPECT_EQ(dialog->SetStartPage(2), E_NOTIMPL);  // unscripted
  EXPECT_EQ(dialog->ShowModal(0, 2, ids, 1), S_OK);
  // The record keeps the order of the calls, not of the slots: slot 6 was called first and stands
  // before slot 4. The unscripted call is recorded too, although it answered E_NOTIMPL.
  auto calls = fake->calls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].name, "SetStartPage");
  EXPECT_EQ(calls[0].slot, 6u);
  EXPECT_EQ(calls[1].name, "ShowModal");
  EXPECT_EQ(calls[1].slot, 4u);
  // Creating a dialog with success writes no event, nor does a method of the dialog that answers
  // with a failure.
  EXPECT_TRUE(events().empty());
}

// Two different causes, a missing class and a class lacking the asked interface, keep their own
// result codes but are logged with the same event id.
TEST_F(DialogOpener, AFailureGivesItsResultAndOneEvent) {
  struct Case {
    const char* what;
    bool registered;
    HRESULT expected;
  } cases[] = {
      {"class not registered", false, platform::com::REGDB_E_CLASSNOTREG},
      {"class without the interface", true, E_NOINTERFACE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each round starts with an empty log. The round before has reset the log state at its end, so
    // what SetUp prepared no longer holds.
    platform::eventlog::testing::use_memory_log();
    // an older terminal dialog: the class answers the other dialog's interface only
    auto other = make_fake<FakeFrvFixedPartDialog>();
    std::unique_ptr<FakeClassRegistration> registered;
    // The pointer lets the first round run without a registration and ends the second round's
    // registration with the round.
    if (c.registered) registered = std::make_unique<FakeClassRegistration>(Ferovan::CLSID_FrvEgDialog, other->unknown());
    ComPtr<Ferovan::IFrvEgDialog5> dialog;
    EXPECT_EQ(Ferovan::CreateDialogObject(Ferovan::CLSID_FrvEgDialog, &dialog), c.expected);
    EXPECT_FALSE(dialog);
    auto log = events();
    // Must hold before the first entry is read; with an empty log the access below would be out of
    // range.
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].id, 0xC0000009u);
    platform::eventlog::testing::reset_eventlog_state();
  }
}

// A dialog a person chose that cannot be made is told in a box under the command's caption;
// one that opens shows none.
TEST_F(DialogOpener, AChosenDialogThatCannotBeMadeIsToldInABox) {
  platform::ui::ScriptedHost host;
  // Destroyed before the host it points to, since it is declared after it.
  platform::ui::HostScope scope(host);
  constexpr const char* kText = "No module of this system offers the subscriber dialog.";
  // The box is announced in advance with the exact text and the button that answers it.
  host.expect_message(kText, platform::ui::IDOK);
  ComPtr<Ferovan::IFrvTlnDialog> dialog;
  EXPECT_EQ(Ferovan::OpenDialogObject(Ferovan::CLSID_TlnDialog, &dialog, 0, kText, "Subscribers"),
            platform::com::REGDB_E_CLASSNOTREG);
  EXPECT_FALSE(dialog);
  // The transcript holds the boxes shown so far, so its entry gives the caption and style that the
  // announcement did not fix.
  ASSERT_EQ(host.transcript().size(), 1u);
  EXPECT_EQ(host.transcript()[0].caption, "Subscribers");
  EXPECT_EQ(host.transcript()[0].style, platform::ui::MB_OK | platform::ui::MB_ICONERROR);

  auto fake = make_fake<FakeTlnDialog>();
  FakeClassRegistration registered(FakeTlnDialog::clsid, fake->unknown());
  EXPECT_EQ(Ferovan::OpenDialogObject(Ferovan::CLSID_TlnDialog, &dialog, 0, kText, "Subscribers"), S_OK);
  EXPECT_TRUE(dialog);
  // The transcript still counts the box from the failed attempt, so an unchanged 1 means the
  // successful opening showed none.
  EXPECT_EQ(host.transcript().size(), 1u);
}

// ---- the dialog-class kit

TEST(DialogClassKit, DoModalAnswersByTheOneRule) {
  // The rows cover the button and the written flag together: OK gives S_OK either way, while for
  // other codes the flag decides. A caller can therefore read S_FALSE as nothing changed.
  struct Case {
    int code;
    bool wrote;
    HRESULT expected;
  } cases[] = {
      {platform::ui::IDOK, false, S_OK},      // OK that found nothing to write
      {platform::ui::IDOK, true, S_OK},       // OK that wrote
      {platform::ui::IDCANCEL, true, S_OK},   // Cancel after an Apply that wrote
      {platform::ui::IDCANCEL, false, platform::com::S_FALSE},
      {0, false, platform::com::S_FALSE},     // closed without a button
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "code " << c.code << (c.wrote ? ", wrote" : ""));
    EXPECT_EQ(Ferovan::ModalAnswer(c.code, c.wrote), c.expected);
  }
  // A wizard: Finish, or a cancel after it had written on its way.
  EXPECT_EQ(Ferovan::WizardAnswer(platform::ui::ID_WIZFINISH), S_OK);
  // Without the second argument the wizard counts as not having written, so a cancel answers
  // S_FALSE.
  EXPECT_EQ(Ferovan::WizardAnswer(platform::ui::IDCANCEL), platform::com::S_FALSE);
  EXPECT_EQ(Ferovan::WizardAnswer(platform::ui::IDCANCEL, true), S_OK);
  EXPECT_EQ(Ferovan::WizardAnswer(platform::ui::IDOK), platform::com::S_FALSE) << "a wizard ends with Finish only";
}

// Runs a body once normally and then with one thrown type after another, each of which has to come
// back as a result code, because an exception must not cross a COM method.
TEST(DialogClassKit, NothingThrownLeavesTheClass) {
  static const platform::ui::ModuleResources module{"kit-test", {}, {}, {}, {}, {}, {}};
  const platform::ui::ModuleResources* during = nullptr;
  EXPECT_EQ(Ferovan::RunDialog(module,
                               [&] {
                                 // Notes the current resources from inside the body, so they can
                                 // be compared after the call has ended.
                                 during = platform::ui::ModuleScope::current();
                                 return platform::com::S_FALSE;
                               }),
            platform::com::S_FALSE);
  EXPECT_EQ(during, &module) << "the body runs in the module's resources";
  // The scope must be undone on return, or later code would load its strings and menus from this
  // module.
  EXPECT_NE(platform::ui::ModuleScope::current(), &module) << "and only there";

  // Replaces just the answer for anything not recognised; the other members keep their defaults.
  const Ferovan::DialogErrors unexpected{.other = platform::com::E_UNEXPECTED};
  // The return type is spelled out because a lambda that only throws would otherwise be deduced to
  // return void.
  EXPECT_EQ(Ferovan::RunDialog(module, []() -> HRESULT { throw platform::com::ComError(E_NOTIMPL); }), E_NOTIMPL);
  EXPECT_EQ(Ferovan::RunDialog(module, []() -> HRESULT { throw HRESULT{E_NOINTERFACE}; }), E_NOINTERFACE)
      << "an HRESULT thrown as an integer";
  EXPECT_EQ(Ferovan::RunDialog(module, []() -> HRESULT { throw std::bad_alloc(); }), platform::com::E_OUTOFMEMORY);
  EXPECT_EQ(Ferovan::RunDialog(module, []() -> HRESULT { throw std::runtime_error("x"); }), E_FAIL);
  // A double is neither an HRESULT nor a std::exception, so it reaches the last resort and gets
  // the answer chosen above instead of E_FAIL.
  EXPECT_EQ(Ferovan::RunDialog(module, []() -> HRESULT { throw 1.5; }, unexpected), platform::com::E_UNEXPECTED);
}

// Follows the site's reference count through setting, setting again, clearing and destroying the
// holder.
TEST(DialogClassKit, TheSiteIsHeldWithOneReference) {
  auto fake = make_fake<FakeFrvFixedPartDialog>();
  platform::com::IUnknown* site = fake->unknown();
  const auto count = [&] {  // the references the site has now
    // AddRef followed by Release leaves the count as it was, and Release returns the count after
    // it, which is how the number can be read.
    site->AddRef();
    return site->Release();
  };
  // The checks compare with this starting value, so they do not depend on how many references the
  // fake holds itself.
  const auto before = count();
  {
    Ferovan::DialogSite held;
    EXPECT_EQ(held.SetSite(site), S_OK);
    // Setting the same site twice must not leave a second reference behind, which nobody would
    // release.
    EXPECT_EQ(held.SetSite(site), S_OK) << "the same site again";
    EXPECT_EQ(held.get(), site);
    EXPECT_EQ(count(), before + 1);
    held.SetSite(nullptr);
    EXPECT_EQ(count(), before);
    // Set once more so that the destructor has a reference to release at the end of the block.
    held.SetSite(site);
  }
  EXPECT_EQ(count(), before) << "released with the holder";
}

}  // namespace
