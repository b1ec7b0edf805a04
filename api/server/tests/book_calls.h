// A phone-book entry added and looked up by name through a session's own calls, for the tests
// that check what a session's writes leave in the database.
#pragma once

#include <cstring>
#include <string>

#include "telvo/interfaces.h"

namespace telvo_test {

using namespace telvo;

// An entry of the kind "other" with `name` and the dial number `number`.
inline vs_tbeinfo_t book_entry(const std::string& name, const std::string& number) {
  vs_tbeinfo_t e{};
  e.tbemask = 0x000E;
  e.tbetype = VS_TBETYPE_OTHER;
  std::memcpy(e.tbename.tbename, name.data(), name.size());
  std::memcpy(e.tbedialnr.tbedialnr, number.data(), number.size());
  return e;
}

// The answer of the session's add of that entry (a number held already is refused).
inline HRESULT add_book_entry(ITelvo10* session, const std::string& name, const std::string& number) {
  vs_tbeinfo_t e = book_entry(name, number);
  vs_bool_t* done = nullptr;
  const HRESULT hr = session->tbeinfo_add(&e, &done);
  CoTaskMemFree(done);
  return hr;
}

// Whether the session finds an entry of exactly `name`.
inline bool book_holds(ITelvo10* session, const std::string& name) {
  vs_tbesearchbyname_arg_t arg{};
  arg.tberetmask = 0x16FF;
  arg.tbecount = 1;
  arg.tbedir = VS_DIR_FORWARD;
  arg.tbemask = 0x004F;
  arg.tbetype = VS_TBETYPE_ALL;
  arg.tbekwgrp = static_cast<vs_kwgrp_t>(255);
  std::memcpy(arg.tbename.tbename, name.data(), name.size());
  vs_tbenamelist_t* list = nullptr;
  if (session->tbesearchbyname(&arg, &list) != S_OK || !list) return false;
  const bool found = list->tbenamelistcount > 0 && name == list->tbeinfo[0].tbename.tbename;
  CoTaskMemFree(list);
  return found;
}

}  // namespace telvo_test
