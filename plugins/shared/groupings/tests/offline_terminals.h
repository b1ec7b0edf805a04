// Browser-test helpers of the grouping dialogs on the test catalogue's offline system: new system
// telephones made in a session of the test's own, and a folder command run from the list's menu.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include <telvoidl/telvo_interfaces.h>

#include "platform/com/runtime.h"
#include "ui/list_control.h"
#include "ui/scripted_host.h"
#include "zltbrowser/browser.h"

namespace groupings_test {

// `count` new system telephones on the first ports that take them, given hardware type
// `hardware` when not 0: their call numbers and terminal ids, in the order made.
inline std::vector<std::pair<std::string, vs_id_t>> make_phones(telvo::ITelvo11* server, size_t count, unsigned hardware = 0) {
  namespace com = platform::com;
  std::vector<std::pair<std::string, vs_id_t>> phones;
  vs_rainfo2list_t* frames = nullptr;
  EXPECT_EQ(server->rainfo2list_get(&frames), com::S_OK);
  if (!frames) return phones;
  vs_bginfo3list_t* modules = nullptr;
  EXPECT_EQ(server->bginfo3list_get(frames->vs_rainfo2list_t_val[0].raid, &modules), com::S_OK);
  for (u_int i = 0; modules && i < modules->vs_bginfo3list_t_len && phones.size() < count; ++i) {
    for (unsigned port = 1; port <= 8 && phones.size() < count; ++port) {
      vs_eginfo2_t* proposal = nullptr;
      if (server->eg_default2(modules->vs_bginfo3list_t_val[i].bgid, port, static_cast<vs_egtyp_t>(1), &proposal) != com::S_OK)
        break;
      vs_eginfo2_t* made = nullptr;
      if (server->eg_create2(proposal, &made) == com::S_OK && made) {
        if (hardware) {
          made->egtyphw = static_cast<vs_egtyphw_t>(hardware);
          vs_eginfo2_t* written = nullptr;
          EXPECT_EQ(server->eginfo2_set(made, &written), com::S_OK);
          com::CoTaskMemFree(written);
        }
        phones.emplace_back(std::string(made->rnr.tlnrnr, strnlen(made->rnr.tlnrnr, 4)), made->egid);
      }
      com::CoTaskMemFree(proposal);
      com::CoTaskMemFree(made);
    }
  }
  if (modules) com::CoTaskMemFree(modules->vs_bginfo3list_t_val);
  com::CoTaskMemFree(modules);
  com::CoTaskMemFree(frames->vs_rainfo2list_t_val);
  com::CoTaskMemFree(frames);
  return phones;
}

// Runs folder command `command` from the list's menu (for the selection, or the background when
// nothing is selected); `then` queues what the command shows.
template <class Then>
void list_command(platform::ui::ScriptedHost& host, zlt::Browser& browser, unsigned command, Then&& then) {
  host.expect_popup(0x1000 + (command - 0x8000));  // the list view's first folder command + the offset
  then();
  platform::ui::Window* view = platform::ui::Window::from_handle(browser.view_window());
  int list_id = 0;
  for (int id : view->control_ids())
    if (view->ctl(id).list) list_id = id;
  view->context_menu(list_id, platform::ui::Point{10, 10});
  EXPECT_EQ(host.pending(), 0u);
}

}  // namespace groupings_test
