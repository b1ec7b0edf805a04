// A second program on an offline system's database: a service session of its own, opened
// through the offline class on the database folder, to read back what a user did in a window.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

#include <telvoidl/telvo_interfaces.h>

#include "platform/com/runtime.h"

namespace zlt::testing {

// The classes that serve the test catalogue's offline systems of release 4.0 (interface version
// 10) and 6.2 (interface version 15).
inline constexpr platform::com::CLSID kTelvo10Offline =
    platform::com::make_guid("A3071471-06BD-11D3-AD86-00E02935D8C8");
inline constexpr platform::com::CLSID kTelvo15Offline =
    platform::com::make_guid("A30714B7-06BD-11D3-AD86-00E02935D8C8");

// The database folder of the test catalogue's "Head office (offline)" below the application data.
inline std::string head_office_database(const std::string& data) {
  return data + "/Halbrick/Tessavo/{5A1D0046-7E57-4D00-8A00-000000000002}";
}

// The database folder of the test catalogue's "Head office 6.2 (offline)" (release 6.2).
inline std::string head_office_62_database(const std::string& data) {
  return data + "/Halbrick/Tessavo/{5A1D0046-7E57-4D00-8A00-000000000004}";
}

// Runs `body(I*)` in a session of its own (interface version `version`, 10 or 15, through that
// version's class; country 49, base number `base_number`) on the database in `dir`, as a second program on
// the same folder.
template <class I, class Body>
void in_offline_session_of(const std::string& dir, unsigned version, Body&& body, const char* base_number = "100") {
  platform::com::ComPtr<I> server;
  ASSERT_EQ(platform::com::CoCreateInstance(version >= 15 ? kTelvo15Offline : kTelvo10Offline, nullptr, platform::com::CLSCTX_INPROC_SERVER, I::iid,
                                            server.put_void()),
            platform::com::S_OK);
  platform::com::ComPtr<telvo::ITelvoInit> init;
  server->QueryInterface(telvo::ITelvoInit::iid, init.put_void());
  std::u16string wide(dir.begin(), dir.end());
  ASSERT_EQ(init->SetDatabasePath(wide.c_str()), platform::com::S_OK);
  telvo::TELVOSESSION2 session{};
  session.uTelvoVersion = version;
  session.uCountry = 49;
  session.uLanguage = 1;
  std::memcpy(session.szBaseNum, base_number, std::min(std::strlen(base_number), sizeof session.szBaseNum - 1));
  session.uSystemType = 1;
  ASSERT_EQ(server->OpenSession2(&session), platform::com::S_OK);
  body(server.get());
  EXPECT_EQ(server->CloseSession(), platform::com::S_OK);
}

// A session of release 10 on the database in `dir`.
template <class I, class Body>
void in_offline_session(const std::string& dir, Body&& body) {
  in_offline_session_of<I>(dir, 10, std::forward<Body>(body));
}

// A session of release 6.2 (interface version 15) on the database in `dir`, by default the
// test catalogue's release-6.2 system below the application data: the later interfaces up to
// ITelvo15 are answered, so a test reads back what a later road wrote.
template <class I = telvo::ITelvo15, class Body>
void in_release62_session(const std::string& dir, Body&& body) {
  in_offline_session_of<I>(dir, 15, std::forward<Body>(body));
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
