/*
 * Tests a container that reads item lists from a service once and caches them, the enumerators it
 * hands to the shell, and the lookup of one container per system. CreateEnum fills the cache
 * through GetPidls when it is empty or was filled for other flags, then gives the enumerator its
 * own copies. Next copies once more, and the caller frees what it receives. Allocation failures,
 * the event log and the current system are process-wide, so tests that change them must reset them
 * for those that follow.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ferovan/container.h"
#include "frvtools/test_support.h"
#include "frvtools/testing/fake_systems.h"
#include "platform/com/runtime.h"
#include "platform/com/test_support.h"
#include "platform/eventlog.h"
#include "platform/eventlog_test_support.h"
#include "platform/shell/constants.h"

namespace {

using namespace Ferovan;
using platform::com::E_FAIL;
using platform::com::E_INVALIDARG;
using platform::com::E_POINTER;
using platform::com::S_FALSE;
using platform::com::S_OK;
using platform::shell::SHCONTF_FOLDERS;
using platform::shell::SHCONTF_NONFOLDERS;

// A one-item list holding `text`, allocated as GetPidls allocates.
LPITEMIDLIST make_item(const std::string& text) {
  // Detach gives up ownership, so the list outlives the local wrapper. The receiver must free it:
  // the container for items put in by GetPidls, the test with ShellFree otherwise.
  CPidl p;
  EXPECT_TRUE(p.Create(text.data(), static_cast<uint16_t>(text.size())));
  return p.Detach();
}

// The item's size counts its own two leading bytes, so the text starts at offset 2 and is cb - 2
// long: "one" has a cb of 5. The length is needed because the text has no terminator of its own.
std::string text_of(LPCITEMIDLIST p) {
  auto* b = reinterpret_cast<const char*>(p);
  return std::string(b + 2, platform::shell::item_cb(p) - 2u);
}

// A container whose service answers `names`, counting the reads; `fail` makes the next read
// fail after it added one item.
struct FakeContainer : CPidlContainer {
  std::vector<std::string> names{"one", "two", "three"};
  int reads = 0;
  HRESULT fail = S_OK;
  HRESULT GetPidls(HWND, DWORD, std::vector<LPITEMIDLIST>& items) override {
    ++reads;
    if (FAILED(fail)) {
      items.push_back(make_item("half"));
      // exchange returns the error and sets fail back to S_OK in one step, so exactly one read
      // fails. The item pushed before it belongs to the container, which must free it even though
      // the read failed.
      return std::exchange(fail, S_OK);
    }
    for (const auto& n : names) items.push_back(make_item(n));
    return S_OK;
  }
};

// A folder stand-in that counts its references.
struct Owner : platform::com::ComObject<Owner, platform::com::IUnknown> {
  HRESULT query(platform::com::REFIID riid, void** ppv) {
    return platform::com::qi_lookup({{&platform::com::IUnknown::iid, this}}, riid, ppv);
  }
  // Makes the protected count visible, so a test can see whether an enumerator took or leaked a
  // reference to its folder.
  ULONG refs() const { return ref_count(); }
};

// The returned pointer holds the only reference, so a count of 1 is the baseline the tests compare
// with.
platform::com::ComPtr<Owner> make_owner() {
  platform::com::ComPtr<Owner> owner;
  EXPECT_EQ(Owner::create_instance(nullptr, platform::com::IUnknown::iid, owner.put_void()), S_OK);
  return owner;
}

// Fetches one item at a time until Next answers anything but S_OK, and frees each copy after
// taking its text. An error also ends the loop, so a failing enumerator shows up as a list that is
// too short.
std::vector<std::string> drain(IEnumIDList* e) {
  std::vector<std::string> out;
  LPITEMIDLIST item = nullptr;
  ULONG fetched = 0;
  while (e->Next(1, &item, &fetched) == S_OK) {
    out.push_back(text_of(item));
    ShellFree(item);
  }
  return out;
}

// The flags are part of what is cached: the same flags reuse the first read, wider ones cause a
// second, and Clear causes a third although the flags did not change.
TEST(PidlContainer, ReadsTheServiceOncePerFlagSet) {
  FakeContainer c;
  auto owner = make_owner();
  platform::com::ComPtr<IEnumIDList> e;
  ASSERT_EQ(c.CreateEnum(owner.get(), 0, SHCONTF_FOLDERS, e.put()), S_OK);
  EXPECT_EQ(drain(e.get()), (std::vector<std::string>{"one", "two", "three"}));
  ASSERT_EQ(c.CreateEnum(owner.get(), 0, SHCONTF_FOLDERS, e.put()), S_OK);
  EXPECT_EQ(c.reads, 1);
  ASSERT_EQ(c.CreateEnum(owner.get(), 0, SHCONTF_FOLDERS | SHCONTF_NONFOLDERS, e.put()), S_OK);
  EXPECT_EQ(c.reads, 2);
  EXPECT_EQ(c.content_flags(), SHCONTF_FOLDERS | SHCONTF_NONFOLDERS);

  c.Clear();  // invalidated: the next enumeration reads again, and the flags stay
  EXPECT_FALSE(c.filled());
  EXPECT_EQ(c.content_flags(), SHCONTF_FOLDERS | SHCONTF_NONFOLDERS);
  ASSERT_EQ(c.CreateEnum(owner.get(), 0, SHCONTF_FOLDERS | SHCONTF_NONFOLDERS, e.put()), S_OK);
  EXPECT_EQ(c.reads, 3);
}

TEST(PidlContainer, AFailedReadLeavesItEmptyAndTheNextCallReadsAgain) {
  FakeContainer c;
  auto owner = make_owner();
  c.fail = E_FAIL;
  // Starts as a non-null dummy, so the null check below proves that a failed call really writes
  // the output pointer.
  IEnumIDList* e = reinterpret_cast<IEnumIDList*>(1);
  EXPECT_EQ(c.CreateEnum(owner.get(), 0, SHCONTF_FOLDERS, &e), E_FAIL);
  EXPECT_EQ(e, nullptr);
  EXPECT_FALSE(c.filled());
  EXPECT_EQ(c.size(), 0u);  // the half-read item is freed (ASan reports a leak otherwise)
  EXPECT_EQ(owner->refs(), 1u);

  platform::com::ComPtr<IEnumIDList> ok;
  ASSERT_EQ(c.CreateEnum(owner.get(), 0, SHCONTF_FOLDERS, ok.put()), S_OK);
  EXPECT_EQ(c.reads, 2);
  EXPECT_EQ(c.size(), 3u);
}

// A request for zero items and a missing output are errors, while running out is S_FALSE, with the
// count telling how many items were delivered.
TEST(PidlEnum, NextSkipResetFollowTheEnumeratorRules) {
  FakeContainer c;
  auto owner = make_owner();
  platform::com::ComPtr<IEnumIDList> e;
  ASSERT_EQ(c.CreateEnum(owner.get(), 0, SHCONTF_FOLDERS, e.put()), S_OK);
  LPITEMIDLIST items[3] = {};
  ULONG fetched = 99;
  EXPECT_EQ(e->Next(0, items, &fetched), E_INVALIDARG);
  EXPECT_EQ(fetched, 0u);
  // The count may not be left out here: with more than one item requested, the caller could not
  // tell how many it got.
  EXPECT_EQ(e->Next(2, items, nullptr), E_POINTER);
  EXPECT_EQ(e->Next(1, nullptr, &fetched), E_POINTER);
  EXPECT_EQ(e->Skip(0), E_INVALIDARG);

  ASSERT_EQ(e->Skip(1), S_OK);
  // S_FALSE still delivers the two remaining items, and the caller owns them and has to free them.
  ASSERT_EQ(e->Next(3, items, &fetched), S_FALSE);  // two were left
  ASSERT_EQ(fetched, 2u);
  EXPECT_EQ(text_of(items[0]), "two");
  EXPECT_EQ(text_of(items[1]), "three");
  for (ULONG i = 0; i < fetched; ++i) ShellFree(items[i]);
  EXPECT_EQ(e->Next(1, items, &fetched), S_FALSE);
  EXPECT_EQ(fetched, 0u);
  EXPECT_EQ(e->Skip(1), S_FALSE);

  ASSERT_EQ(e->Reset(), S_OK);
  EXPECT_EQ(drain(e.get()), (std::vector<std::string>{"one", "two", "three"}));
}

// Next either delivers everything it can or nothing: the first copy is taken back and the position
// stays at the start, so the drain afterwards sees all three items.
TEST(PidlEnum, AFailedCopyGivesNothingAndSkipsNothing) {
  FakeContainer c;
  auto owner = make_owner();
  platform::com::ComPtr<IEnumIDList> e;
  ASSERT_EQ(c.CreateEnum(owner.get(), 0, SHCONTF_FOLDERS, e.put()), S_OK);
  LPITEMIDLIST items[3] = {};
  ULONG fetched = 0;
  platform::com::testing::fail_task_alloc_after(1);  // the second copy of this call fails
  EXPECT_EQ(e->Next(3, items, &fetched), platform::com::E_OUTOFMEMORY);
  EXPECT_EQ(fetched, 0u);
  // The injected failure must be lifted first, because drain needs copies of its own.
  platform::com::testing::reset_com_state();
  EXPECT_EQ(drain(e.get()), (std::vector<std::string>{"one", "two", "three"}));
}

// The cache is already filled, so the failing allocation hits the copies made for the new
// enumerator. The cached items are not touched and the half-built enumerator gives back its
// reference to the folder.
TEST(PidlContainer, AFailedCopyForTheShellIsReportedAndKeepsTheCache) {
  platform::eventlog::testing::use_memory_log();
  FakeContainer c;
  auto owner = make_owner();
  platform::com::ComPtr<IEnumIDList> e;
  ASSERT_EQ(c.CreateEnum(owner.get(), 0, SHCONTF_FOLDERS, e.put()), S_OK);
  platform::com::testing::fail_task_alloc_after(1);  // the enumerator's second copy fails
  EXPECT_EQ(c.CreateEnum(owner.get(), 0, SHCONTF_FOLDERS, e.put()), platform::com::E_OUTOFMEMORY);
  platform::com::testing::reset_com_state();
  EXPECT_EQ(e.get(), nullptr);
  EXPECT_EQ(owner->refs(), 1u);
  EXPECT_TRUE(c.filled());
  EXPECT_EQ(c.size(), 3u);

  std::vector<platform::eventlog::Event> events;
  platform::eventlog::log().read_all(&events);
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.back().id, 0xC0000007u);
  // The event's text names the step that failed, which sets it apart from a failed read of the
  // service.
  EXPECT_EQ(events.back().texts, std::vector<std::string>{"CPidlEnum::Init"});
  platform::eventlog::testing::reset_eventlog_state();
}

// A clone starts at the position of its original, here after "one". It shares the original's
// copies and must keep them and the folder alive on its own.
TEST(PidlEnum, ClonesOutliveTheCacheAndTheirOriginal) {
  FakeContainer c;
  auto owner = make_owner();
  platform::com::ComPtr<IEnumIDList> e;
  ASSERT_EQ(c.CreateEnum(owner.get(), 0, SHCONTF_FOLDERS, e.put()), S_OK);
  EXPECT_EQ(owner->refs(), 2u);  // the enumerator keeps its folder alive
  ASSERT_EQ(e->Skip(1), S_OK);
  platform::com::ComPtr<IEnumIDList> clone;
  EXPECT_EQ(e->Clone(nullptr), E_POINTER);
  ASSERT_EQ(e->Clone(clone.put()), S_OK);

  c.Clear();   // the cache goes ...
  e.reset();   // ... and so does the enumerator that owns the copies the clone reads
  EXPECT_EQ(drain(clone.get()), (std::vector<std::string>{"two", "three"}));
  clone.reset();
  // Back to the baseline: neither the original nor the clone kept a reference.
  EXPECT_EQ(owner->refs(), 1u);
}

TEST(PidlContainer, RemoveEditsTheFilledCache) {
  FakeContainer c;
  c.names = {"only"};
  auto owner = make_owner();
  platform::com::ComPtr<IEnumIDList> e;
  ASSERT_EQ(c.CreateEnum(owner.get(), 0, SHCONTF_FOLDERS, e.put()), S_OK);
  LPITEMIDLIST other = make_item("other");
  // Remove compares contents, not addresses: the argument is a separate allocation that stays with
  // the caller, which is why both lists are freed further down.
  EXPECT_FALSE(c.Remove(other));
  EXPECT_EQ(c.size(), 1u);
  LPITEMIDLIST only = make_item("only");
  EXPECT_TRUE(c.Remove(only));
  EXPECT_EQ(c.size(), 0u);
  // An empty cache can still be a filled one. Removing the last item must not look like an
  // invalidation, or the next enumeration would read the service again.
  EXPECT_TRUE(c.filled());
  ShellFree(other);
  ShellFree(only);

  FakeContainer three;
  ASSERT_EQ(three.CreateEnum(owner.get(), 0, SHCONTF_FOLDERS, e.put()), S_OK);
  LPITEMIDLIST first = make_item("one");
  EXPECT_TRUE(three.Remove(first));  // the last moves into the freed place
  ShellFree(first);
  ASSERT_EQ(three.CreateEnum(owner.get(), 0, SHCONTF_FOLDERS, e.put()), S_OK);
  // "three" took the place of "one", so the order changes. A new read would have brought back all
  // three names, so this also shows that the edited cache was used.
  EXPECT_EQ(drain(e.get()), (std::vector<std::string>{"three", "two"}));
}

// The same GUID always leads to the same object and different ones to different objects, so
// filling or clearing one system's cache leaves the other alone.
TEST(PidlContainer, EverySystemHasItsOwnContainer) {
  const auto a = platform::com::make_guid("11111111-0000-0000-0000-000000000001");
  const auto b = platform::com::make_guid("11111111-0000-0000-0000-000000000002");
  FakeContainer& ca = GetSystemContainer<FakeContainer>(a);
  FakeContainer& cb = GetSystemContainer<FakeContainer>(b);
  ASSERT_NE(&ca, &cb);
  EXPECT_EQ(&GetSystemContainer<FakeContainer>(a), &ca);

  auto owner = make_owner();
  platform::com::ComPtr<IEnumIDList> e;
  ASSERT_EQ(ca.CreateEnum(owner.get(), 0, SHCONTF_FOLDERS, e.put()), S_OK);
  EXPECT_TRUE(ca.filled());
  EXPECT_FALSE(cb.filled());
  ASSERT_EQ(cb.CreateEnum(owner.get(), 0, SHCONTF_FOLDERS, e.put()), S_OK);
  ca.Clear();
  EXPECT_TRUE(cb.filled());
  e.reset();
  // The containers live on after this test, so the cached items are released here.
  cb.Clear();
}

// A container type of its own, so that the map is fresh for this test.
struct CurrentContainer : FakeContainer {};

TEST(PidlContainer, TheCurrentSystemChoosesTheContainer) {
  using frvtools::testing::FakeSystem;
  const auto id_a = platform::com::make_guid("22222222-0000-0000-0000-00000000000A");
  const auto id_b = platform::com::make_guid("22222222-0000-0000-0000-00000000000B");
  auto a = frvtools::testing::make_fake<FakeSystem>(frvtools::testing::make_system_info(id_a, u"A", true));
  auto b = frvtools::testing::make_fake<FakeSystem>(frvtools::testing::make_system_info(id_b, u"B", true));

  CurrentContainer& none = GetCurrentSystemContainer<CurrentContainer>();
  // With no current system set, the lookup uses the all-zero GUID, which has a container of its
  // own like any other.
  EXPECT_EQ(&none, &GetSystemContainer<CurrentContainer>(platform::com::GUID{}));

  ASSERT_EQ(FrvSetCurrentSystem(a.get()), S_OK);
  CurrentContainer& of_a = GetCurrentSystemContainer<CurrentContainer>();
  EXPECT_EQ(&of_a, &GetSystemContainer<CurrentContainer>(id_a));
  {
    // Inside a call of an object that captured B, B's container is the current one.
    FrvSystemToken token = 0;
    ASSERT_EQ(FrvPushSystem(b.get(), &token), S_OK);
    EXPECT_EQ(&GetCurrentSystemContainer<CurrentContainer>(), &GetSystemContainer<CurrentContainer>(id_b));
    ASSERT_EQ(FrvPopSystem(token), S_OK);
  }
  // Popping the token brings A back: the push covered B's container only for the time of the call.
  EXPECT_EQ(&GetCurrentSystemContainer<CurrentContainer>(), &of_a);
  EXPECT_NE(&of_a, &none);
  // The current system is shared by the whole process and would otherwise carry over into later
  // tests.
  frvtools::testing::reset_current_systems();
}

// The exception is built from another one and keeps its text, so the original reason reaches
// whoever catches it.
TEST(PidlContainer, UnknownPidlCarriesItsMessage) {
  std::runtime_error cause("no hardware item for this list");
  CPidlContainer::e_unknown_pidl e(cause);
  EXPECT_STREQ(e.what(), "no hardware item for this list");
}

}  // namespace
