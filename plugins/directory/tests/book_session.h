// A session of release 6.2 on an offline database, as the folder's tests open one beside it.
#pragma once

#include <cstring>
#include <string>

#include "platform/com/runtime.h"
#include "telvo_classes.h"

namespace frvdirectory::testing {

// A session of release 6.2 on the database in `dir`; null when none opens.
inline platform::com::ComPtr<telvo::ITelvo15> open_offline(const std::string& dir) {
  using namespace telvo;
  platform::com::ComPtr<ITelvo15> session;
  if (CTelvoOffline::create_instance(nullptr, ITelvo15::iid, session.put_void(), 15u) != platform::com::S_OK)
    return nullptr;
  platform::com::ComPtr<ITelvoInit> init;
  session->QueryInterface(ITelvoInit::iid, init.put_void());
  const std::u16string path = platform::com::utf8_to_utf16(dir);
  if (!init || init->SetDatabasePath(path.c_str()) != platform::com::S_OK) return nullptr;
  TELVOSESSION2 s{};
  s.uTelvoVersion = 15;
  s.uCountry = 49;
  s.uLanguage = 1;
  std::memcpy(s.szBaseNum, "10", 2);
  s.uSystemType = 1;
  return session->OpenSession2(&s) == platform::com::S_OK ? session : nullptr;
}

}  // namespace frvdirectory::testing
