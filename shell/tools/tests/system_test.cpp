// The current system: set system, per-thread stack, and the guard's out-of-order ending.
#include <gtest/gtest.h>

#include <thread>

#include "frvtools/manage_system.h"
#include "frvtools/system.h"
#include "frvtools/test_support.h"
#include "frvtools/testing/fake_systems.h"

using namespace frvtools::testing;
using platform::com::ComPtr;

namespace {

constexpr HRESULT kDenied = platform::com::make_hresult(0x80070005);

GUID id_of(int n) { return GUID{static_cast<uint32_t>(n), 0x1111, 0x4222, {0x83, 0, 0, 0, 0, 0, 0, 0}}; }

ComPtr<FakeSystem> system_no(int n, bool offline = true) {
  return make_fake<FakeSystem>(make_system_info(id_of(n), u"S", offline));
}

// The Data1 of the current system's id, 0 when there is none.
uint32_t current() {
  GUID id;
  return SUCCEEDED(FrvGetCurrentSystemId(id)) ? id.Data1 : 0;
}

class CurrentSystemTest : public ::testing::Test {
 protected:
  void TearDown() override { frvtools::testing::reset_current_systems(); }
};

TEST_F(CurrentSystemTest, StackTopWinsOverTheSetSystem) {
  auto a = system_no(1), b = system_no(2);
  EXPECT_EQ(current(), 0u);
  ISystem* none = nullptr;
  EXPECT_EQ(FrvGetCurrentSystem(&none), E_FAIL);
  EXPECT_EQ(none, nullptr);

  ASSERT_EQ(FrvSetCurrentSystem(a.get()), S_OK);
  ASSERT_EQ(FrvSetCurrentSystem(a.get()), S_OK);  // twice: still one reference held
  ASSERT_EQ(FrvPushSystem(b.get()), S_OK);
  EXPECT_EQ(current(), 2u);
  EXPECT_EQ(FrvPopSystem(), S_OK);
  EXPECT_EQ(current(), 1u);
  EXPECT_EQ(FrvPopSystem(), E_FAIL);  // empty stack: the set system stays
  EXPECT_EQ(current(), 1u);
  EXPECT_EQ(FrvPushSystem(nullptr), E_POINTER);

  ISystem* raw = a.get();
  raw->AddRef();
  EXPECT_EQ(raw->Release(), 2u);  // ours and the set system's, no more
  ASSERT_EQ(FrvSetCurrentSystem(nullptr), S_OK);
  raw->AddRef();
  EXPECT_EQ(raw->Release(), 1u);
  EXPECT_EQ(current(), 0u);
}

TEST_F(CurrentSystemTest, QuestionsAboutTheCurrentSystem) {
  EXPECT_THROW(FrvIsOffline(), platform::com::ComError);
  EXPECT_THROW(FrvIsLoggedIn(), platform::com::ComError);

  auto online = system_no(3, false);
  FrvSetCurrentSystem(online.get());
  EXPECT_FALSE(FrvIsOffline());
  EXPECT_EQ(FrvIsLoggedIn(), S_FALSE);
  online->logged_in = true;
  EXPECT_EQ(FrvIsLoggedIn(), S_OK);

  online->failure = kDenied;
  GUID id{};
  EXPECT_EQ(FrvGetCurrentSystemId(id), kDenied);
  try {
    FrvIsOffline();
    ADD_FAILURE() << "no exception";
  } catch (const platform::com::ComError& e) {
    EXPECT_EQ(e.error(), kDenied);
  }
}

TEST_F(CurrentSystemTest, GuardsEndingOutOfOrderRestoreTheStackWithNoStrangerInBetween) {
  auto set = system_no(1), a = system_no(2), b = system_no(3);
  FrvSetCurrentSystem(set.get());
  FrvPushSystem(a.get());  // an outer bracket that is not a guard
  {
    auto first = std::make_unique<CFrvManageSystem>();  // captures a
    FrvSystemToken call;
    FrvPushSystem(b.get(), &call);                       // a call made with b current...
    auto second = std::make_unique<CFrvManageSystem>();  // ...creates an object that captures b
    EXPECT_EQ(FrvPopSystem(call), S_OK);
    EXPECT_EQ(current(), 3u);
    first.reset();             // out of order: the first guard ends while the second lives
    EXPECT_EQ(current(), 3u);  // the second guard's system stays current, not a
    second.reset();
    EXPECT_EQ(current(), 2u);  // back to the state before either guard
  }
  EXPECT_EQ(FrvPopSystem(), S_OK);
  EXPECT_EQ(current(), 1u);
  EXPECT_EQ(FrvPopSystem(), E_FAIL);
}

TEST_F(CurrentSystemTest, CallBracketShowsTheObjectsOwnSystem) {
  {
    CFrvManageSystem empty;  // made with no current system: holds and pushes nothing
    EXPECT_EQ(empty.GetSystem(), nullptr);
    auto scope = empty.EnterCall();
    EXPECT_EQ(FrvPopSystem(), E_FAIL);
  }
  auto a = system_no(4), b = system_no(5);
  FrvSetCurrentSystem(a.get());
  CFrvManageSystem object;  // captures a
  FrvSetCurrentSystem(b.get());
  FrvSystemToken other;
  FrvPushSystem(b.get(), &other);
  {
    auto scope = object.EnterCall();
    EXPECT_EQ(current(), 4u);
  }
  EXPECT_EQ(current(), 5u);
  FrvPopSystem(other);
}

// An object's calls ask for the current system's id once per row of a big list: the system is
// asked once, and each system still answers its own id.
TEST_F(CurrentSystemTest, EachCallOfAnObjectAsksTheSystemForItsIdOnce) {
  auto a = system_no(6), b = system_no(7);
  FrvSetCurrentSystem(a.get());
  CFrvManageSystem object;  // captures a
  for (int call = 0; call < 100; ++call) {
    auto scope = object.EnterCall();
    EXPECT_EQ(current(), 6u);
  }
  EXPECT_EQ(a->count("GetSystemInfo"), 1u);
  FrvSystemToken other;
  FrvPushSystem(b.get(), &other);
  EXPECT_EQ(current(), 7u);
  {
    auto scope = object.EnterCall();
    EXPECT_EQ(current(), 6u);
  }
  FrvPopSystem(other);
  EXPECT_EQ(a->count("GetSystemInfo"), 1u);
  EXPECT_EQ(b->count("GetSystemInfo"), 1u);
}

TEST_F(CurrentSystemTest, EachThreadHasItsOwnStackAndSharesTheSetSystem) {
  auto set = system_no(6), mine = system_no(7);
  FrvSetCurrentSystem(set.get());
  FrvPushSystem(mine.get());
  uint32_t seen = 99;
  std::thread other([&] {
    seen = current();
    EXPECT_EQ(FrvPopSystem(), E_FAIL);  // nothing of this thread's to pop
  });
  other.join();
  EXPECT_EQ(seen, 6u);
  EXPECT_EQ(current(), 7u);
  FrvPopSystem();
}

}  // namespace
