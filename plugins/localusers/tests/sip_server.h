// What the fake server of an online system answers alike to the SIP folders, dialogs and wizards
// in their tests and pictures: user groups, sessions with every right, the user-group search, and
// the online system a picture of their pages is drawn on.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

#include "frvtools/test_support.h"
#include "frvtools/testing/fake_telvo.h"
#include "online_picture.h"
#include "platform/com/runtime.h"
#include "record_values.h"

namespace localusers_test {

// A user group of `id` named `name`, controlled by the module of id `module` (0: none).
inline vs_sipusergroupinfo_t group(uint32_t id, const char* name, uint32_t module = 0) {
  vs_sipusergroupinfo_t g{};
  g.id = frvtools_test::id_of(id);
  if (module) g.bg.bgid = frvtools_test::id_of(module);
  std::memcpy(g.name.tlnname, name, std::min(std::strlen(name), sizeof g.name.tlnname));
  return g;
}

// Sessions on `server` open and close, and the session's user has every right of the first
// word of rights and those of `rights` in the second.
inline void serve_sessions(frvtools::testing::FakeTelvo& server, uint32_t rights = 0xFFFFFFFF) {
  using namespace frvtools::testing;
  using namespace frvtools_test;
  server.answer<&ITelvo::OpenSession>(platform::com::S_OK);
  server.answer<&ITelvo5::OpenSession2>(platform::com::S_OK);
  server.answer<&ITelvo13::OpenSession3>(platform::com::S_OK);
  server.answer<&ITelvo::CloseSession>(platform::com::S_OK);
  server.on<&ITelvo8::sessionperminfo_get>([rights](vs_id_t uid, vs_apptyp_t type, vs_sessionperminfo_t** out) {
    return *out = task_copy(vs_sessionperminfo_t{uid, type, 0xFFFFFFFF, rights}), platform::com::S_OK;
  });
}

// The user-group search of `server` lists `*groups` (as they are when it runs), as many a step
// as asked; while `*broken` is set, its next step throws as a broken fake does.
inline void serve_group_search(frvtools::testing::FakeTelvo& server, const std::vector<vs_sipusergroupinfo_t>* groups,
                               const bool* broken = nullptr) {
  using namespace frvtools::testing;
  using namespace frvtools_test;
  auto next = std::make_shared<size_t>(0);
  server.on<&ITelvo11::sipusergroupsearch_begin>([next](vs_cookie_t** out) {
    *next = 0;
    return *out = task_copy(vs_cookie_t{}), platform::com::S_OK;
  });
  server.on<&ITelvo11::sipusergroupsearch_next>(
      [next, groups, broken](vs_cookie_t*, unsigned n, vs_sipusergroupsearchinfolistinfo_t** out) {
        if (broken && *broken) throw std::runtime_error("broken fake");
        std::vector<vs_sipusergroupinfo_t> batch;
        for (; *next < groups->size() && batch.size() < n; ++*next) batch.push_back((*groups)[*next]);
        auto* answer = task_copy(vs_sipusergroupsearchinfolistinfo_t{});
        auto* list = task_list<vs_sipusergroupinfolist_t>(batch);
        answer->sipusergroupinfolist = *list;
        platform::com::CoTaskMemFree(list);
        return *out = answer, platform::com::S_OK;
      });
  server.answer<&ITelvo11::sipusergroupsearch_end>(platform::com::S_OK);
}

// The online system of interface version 15 that a picture of SIP pages (uishot) is drawn on
// (online_picture.h): sessions with every right, the user groups `groups` in the search, and
// checks of users that pass. The picture's own answers are scripted on server().
class PictureSystem : public frvtools_test::OnlinePicture {
 public:
  explicit PictureSystem(std::vector<vs_sipusergroupinfo_t> groups) : OnlinePicture(15, 0x10042), groups_(std::move(groups)) {
    using namespace frvtools::testing;
    using namespace frvtools_test;
    serve_sessions(server());
    serve_group_search(server(), &groups_);
    server().on<&ITelvo11::sipuserinfo_check>([](vs_sipuserinfo_check_arg_t*, vs_sipusercheck_t** out) {
      return *out = task_copy(vs_sipusercheck_t{0}), platform::com::S_OK;
    });
  }

 private:
  std::vector<vs_sipusergroupinfo_t> groups_;
};

}  // namespace localusers_test
