// A second program on an offline system's database: a service session of its own, opened
// through the offline class on the database folder, to read back what a user did in a window.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include <telvoidl/telvo_interfaces.h>

#include "platform/com/runtime.h"

namespace zlt::testing {

// The class that serves the test catalogue's offline systems of release 10.
inline constexpr platform::com::CLSID kTelvo10Offline =
    platform::com::make_guid("A3071471-06BD-11D3-AD86-00E02935D8C8");

// The database folder of the test catalogue's "Head office (offline)" below the application data.
inline std::string head_office_database(const std::string& data) {
  return data + "/Halbrick/Tessavo/{5A1D0046-7E57-4D00-8A00-000000000002}";
}

// Runs `body(I*)` in a session of its own (release 10, country 49, base number 100) on the
// database in `dir`.
template <class I, class Body>
void in_offline_session(const std::string& dir, Body&& body) {
  platform::com::ComPtr<I> server;
  ASSERT_EQ(platform::com::CoCreateInstance(kTelvo10Offline, nullptr, platform::com::CLSCTX_INPROC_SERVER, I::iid,
                                            server.put_void()),
            platform::com::S_OK);
  platform::com::ComPtr<telvo::ITelvoInit> init;
  server->QueryInterface(telvo::ITelvoInit::iid, init.put_void());
  std::u16string wide(dir.begin(), dir.end());
  ASSERT_EQ(init->SetDatabasePath(wide.c_str()), platform::com::S_OK);
  telvo::TELVOSESSION2 session{};
  session.uTelvoVersion = 10;
  session.uCountry = 49;
  session.uLanguage = 1;
  std::memcpy(session.szBaseNum, "100", 3);
  session.uSystemType = 1;
  ASSERT_EQ(server->OpenSession2(&session), platform::com::S_OK);
  body(server.get());
  EXPECT_EQ(server->CloseSession(), platform::com::S_OK);
}

// Frees a list answer of the service: its array and the list.
template <class T>
void free_list_answer(T* list) {
  if (!list) return;
  struct Raw {
    u_int len;
    void* val;
  };
  platform::com::CoTaskMemFree(reinterpret_cast<Raw*>(list)->val);
  platform::com::CoTaskMemFree(list);
}

}  // namespace zlt::testing
