#include "ferovan/dialog_classes.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "ferovan/dialog_opener.h"
#include "frvtools/testing/fake_dialogs.h"
#include "platform/eventlog.h"
#include "platform/eventlog_test_support.h"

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
  static_assert(sizeof(M) == 2 * sizeof(std::ptrdiff_t));
  std::ptrdiff_t words[2];
  std::memcpy(words, &member, sizeof words);
  return (words[0] & 1) ? static_cast<unsigned>((words[0] - 1) / static_cast<std::ptrdiff_t>(sizeof(void*))) : ~0u;
}

struct SlotRow {
  const char* interface;
  const char* method;
  unsigned table_slot;
  unsigned vtable_slot;
};

#define DIALOG_SLOT(I, name, M, slot) {name, #M, slot, vtable_slot(&I::M)},
const std::vector<SlotRow> kSlots = {
#include "dialog_slots.inc"
};
#undef DIALOG_SLOT

TEST(DialogClasses, EveryInterfaceMatchesItsRowsSlotBySlot) {
  EXPECT_EQ(vtable_slot(&Ferovan::IFrvDialog::DoModal), 3u);
  std::map<std::string, unsigned> last_slot;
  for (const SlotRow& r : kSlots) {
    EXPECT_EQ(r.vtable_slot, r.table_slot) << r.interface << "::" << r.method;
    last_slot[r.interface] = std::max(last_slot[r.interface], r.table_slot);
  }
  for (const auto& row : Ferovan::kDialogInterfaces) {
    if (last_slot.count(row.name)) {
      EXPECT_EQ(row.slot_count, last_slot[row.name] + 1) << row.name;
    }
  }
  // a derived interface without methods of its own keeps its base's slots
  EXPECT_EQ(Ferovan::IFrvSipAccDialog2::slot_count, Ferovan::IFrvSipAccDialog::slot_count);
  EXPECT_EQ(Ferovan::IFrvEgDialog5::slot_count, 13u);
  EXPECT_EQ(Ferovan::IFrvMOHDatDialog::slot_count, 5u);  // DoModal, SetDirectories after IUnknown
}

// Every fake is created by its class id through the opener and answers its whole chain.
TEST(DialogClasses, EveryFakeIsOpenedByItsClassId) {
  for (const FakeDialogClass& c : kFakeDialogClasses) {
    SCOPED_TRACE(c.name);
    FakeDialogInstance fake = c.make();
    FakeClassRegistration registered(*c.clsid, fake.unknown.get());
    ComPtr<platform::com::IUnknown> unknown;
    ASSERT_EQ(Ferovan::CreateDialogObject(*c.clsid, &unknown), S_OK);
    void* p = nullptr;
    ASSERT_EQ(unknown->QueryInterface(*c.iid, &p), S_OK);
    static_cast<platform::com::IUnknown*>(p)->Release();
  }
}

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
  fake->on<&Ferovan::IFrvTlnDialog::ShowModal>([](Ferovan::HWND, uint32_t count, const vs_id_t*, int32_t kind) {
    return count == 2 && kind == 1 ? S_OK : E_FAIL;
  });
  ComPtr<Ferovan::IFrvTlnDialog> dialog;
  ASSERT_EQ(Ferovan::CreateDialogObject(Ferovan::CLSID_TlnDialog, &dialog), S_OK);
  EXPECT_EQ(dialog->SetStartPage(2), E_NOTIMPL);  // unscripted
  EXPECT_EQ(dialog->ShowModal(0, 2, ids, 1), S_OK);
  auto calls = fake->calls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].name, "SetStartPage");
  EXPECT_EQ(calls[0].slot, 6u);
  EXPECT_EQ(calls[1].name, "ShowModal");
  EXPECT_EQ(calls[1].slot, 4u);
  EXPECT_TRUE(events().empty());
}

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
    platform::eventlog::testing::use_memory_log();
    // an older terminal dialog: the class answers the other dialog's interface only
    auto other = make_fake<FakeFrvFixedPartDialog>();
    std::unique_ptr<FakeClassRegistration> registered;
    if (c.registered) registered = std::make_unique<FakeClassRegistration>(Ferovan::CLSID_FrvEgDialog, other->unknown());
    ComPtr<Ferovan::IFrvEgDialog5> dialog;
    EXPECT_EQ(Ferovan::CreateDialogObject(Ferovan::CLSID_FrvEgDialog, &dialog), c.expected);
    EXPECT_FALSE(dialog);
    auto log = events();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].id, 0xC0000009u);
    platform::eventlog::testing::reset_eventlog_state();
  }
}

}  // namespace
