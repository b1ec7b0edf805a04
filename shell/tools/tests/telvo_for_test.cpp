/*
 * Checks that TelvoFor either fills the caller's pointer with the requested interface or leaves it
 * empty, returns E_NOINTERFACE and records an error text naming the interface. The fake server's
 * answers decide what is offered, and thread_error() reads back the text the failed call left on
 * the thread.
 */
#include "frvtools/telvo_for.h"

#include <gtest/gtest.h>

#include "frvtools/error.h"
#include "frvtools/testing/fake_telvo.h"

namespace {

using namespace frvtools::testing;
using platform::com::ComPtr;

// Must run right after the failing call, on the same thread, because fetching the error object
// also removes it.
std::string thread_error() {
  platform::com::IErrorInfo* info = nullptr;
  if (platform::com::GetErrorInfo(0, &info) != S_OK || !info) return "<none>";
  std::string text = FrvComError(E_FAIL, info).Description();
  info->Release();
  return text;
}

TEST(TelvoFor, AMissingInterfaceIsNamedNeverCalled) {
  auto server = make_fake<FakeTelvo>(TelvoAnswers{10, false, false, false});

  ComPtr<ITelvo10> telvo10;
  EXPECT_EQ(frvtools::TelvoFor(server->unknown(), &telvo10), S_OK);
  ASSERT_TRUE(telvo10);

  auto newer = make_fake<FakeTelvo>(TelvoAnswers{10, true, false, false});
  ComPtr<ITelvo13> telvo13;
  ASSERT_EQ(frvtools::TelvoFor(newer->unknown(), &telvo13), S_OK);
  // a value already in the out slot is dropped, not kept
  EXPECT_EQ(frvtools::TelvoFor(server->unknown(), &telvo13), E_NOINTERFACE);
  EXPECT_FALSE(telvo13);
  EXPECT_EQ(thread_error(), "The telephone system or component does not offer the interface ITelvo13.");

  ComPtr<ITelvo15> telvo15;
  // A null server counts as a missing interface and gives the same code and kind of text.
  EXPECT_EQ(frvtools::TelvoFor(nullptr, &telvo15), E_NOINTERFACE);
  EXPECT_FALSE(telvo15);
  EXPECT_NE(thread_error().find("ITelvo15"), std::string::npos);
}

TEST(TelvoFor, InterfacesWithoutANameAppearInRegistryForm) {
  EXPECT_EQ(frvtools::interface_name(ITelvo::iid), "ITelvo");
  EXPECT_EQ(frvtools::interface_name(platform::com::make_guid("A307148A-06BD-11D3-AD86-00E02935D8C8")), "ITelvo11");
  // An interface without a known name falls back to its id in braces.
  EXPECT_EQ(frvtools::interface_name(platform::com::IUnknown::iid), "{00000000-0000-0000-C000-000000000046}");
}

}  // namespace
