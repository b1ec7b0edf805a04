// The book walked by name as the folder walks it (batches of five from the first entry), for the
// tests that read back what the system holds.
#pragma once

#include <telvoidl/telvo_interfaces.h>

#include <algorithm>

#include "platform/com/runtime.h"

namespace frvdirectory::testing {

// Calls `visit` with each entry of the book; false when a search was not answered.
template <class Server, class Visit>
bool walk_book_by_name(Server* server, Visit&& visit) {
  vs_tbesearchbyname_arg_t arg{};
  arg.tberetmask = 0x16FF;
  arg.tbecount = 5;
  arg.tbedir = VS_DIR_FORWARD;
  arg.tbemask = 0x004F;
  arg.tbetype = VS_TBETYPE_ALL;
  arg.tbekwgrp = static_cast<vs_kwgrp_t>(255);
  for (int round = 0; round < 100000; ++round) {
    vs_tbenamelist_t* list = nullptr;
    if (server->tbesearchbyname(&arg, &list) != platform::com::S_OK) return false;
    const unsigned n = list ? std::min(list->tbenamelistcount, 5u) : 0;
    for (unsigned i = 0; i < n; ++i) visit(list->tbeinfo[i]);
    const bool last = n == 0 || list->tbeinfo[n - 1].tbespecial == 1;
    if (n) {
      arg.tbeid = list->tbeinfo[n - 1].tbeid;
      arg.tbename = list->tbeinfo[n - 1].tbename;
    }
    platform::com::CoTaskMemFree(list);
    if (last) break;
  }
  return true;
}

}  // namespace frvdirectory::testing
