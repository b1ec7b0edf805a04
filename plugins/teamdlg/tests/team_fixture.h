// The fixture of the team dialog tests: a recording fake server that holds one row team (id 7,
// number 3, "Sales") with members 11 (position 1) and 12 (position 2), terminals 11 to 14 with
// the numbers 100 to 103, two team call numbers and a hold time, and writes every write call to
// `log` (with the session's time-out where it matters); calls can fail by name or by count.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core_fixture.h"
#include "frvteamdlg/team_data.h"
#include "frvtools/server_choice.h"
#include "frvtools/service_calls.h"
#include "ui/scripted_host.h"

namespace teamdlg_test {

using namespace frvtools_test;
using namespace frvtools::testing;
using namespace frvteamdlg;
namespace ui = platform::ui;
namespace com = platform::com;

template <size_t N>
inline void put(char (&field)[N], const char* text) {
  std::memset(field, 0, N);
  std::memcpy(field, text, std::min(N, std::strlen(text)));
}
template <size_t N>
inline std::string text(const char (&field)[N]) {
  return std::string(field, strnlen(field, N));
}

inline const HRESULT E_REFUSED = com::make_hresult(0x80040155);

// A host that records every progress value and line, and presses Cancel at a chosen poll.
class RecordingHost : public ui::ScriptedHost {
 public:

  struct Bar : ui::Progress {
    RecordingHost* host;
    explicit Bar(RecordingHost* h) : host(h) {}
    void set_line(int line, std::string_view t) override { host->lines.push_back(std::to_string(line) + ":" + std::string(t)); }
    void set_progress(uint64_t done, uint64_t total) override {
      host->values.push_back(std::to_string(done) + "/" + std::to_string(total));
    }
    bool cancelled() override { return ++host->polls == host->cancel_at; }
  };
  std::unique_ptr<ui::Progress> progress(std::string_view, unsigned) override { return std::make_unique<Bar>(this); }
  int message_box(ui::Handle, std::string_view t, std::string_view, unsigned) override {
    messages.push_back(std::string(t));
    return 1;
  }
  std::vector<std::string> lines, values, messages;
  int polls = 0, cancel_at = -1;
};

class TeamTest : public CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    scope_ = std::make_unique<ui::HostScope>(host);
    team.teaminfo.teamid = frvtools::id_of(7);
    team.teaminfo.teamnr = 3;
    team.teaminfo.teamtyp = VS_TEAMTYP_REIHE;
    put(team.name.teamname, "Sales");
    for (uint32_t egid : {11u, 12u, 13u, 14u}) {
      vs_eginfo_t& e = terminals[egid];
      e.egid = frvtools::id_of(egid);
      put(e.rnr.tlnrnr, std::to_string(egid + 89).c_str());  // 100, 101, 102, 103
      put(e.username.tlnname, ("User " + std::to_string(egid)).c_str());
      e.status.btzus = VS_BTZUS_NICHT_GESPERRT;
    }
    member(11, 1);
    member(12, 2);
    number("200", "Day");
    number("201", "Night");
  }
  // Lets go of the recording host (uishot draws through its own).
  void release_host() { scope_.reset(); }
  void TearDown() override {
    EXPECT_EQ(host.pending(), 0u) << "every announced step was shown";
    registration_.reset();
    server_ = nullptr;
    system_ = nullptr;
    scope_.reset();
    CoreTest::TearDown();
  }

  void member(uint32_t egid, uint32_t pos) {
    vs_teamtlninfo_t& m = members[egid];
    m.teamid = frvtools::id_of(7);
    m.teamtlntyp = VS_TEAMTLNTYP_REIHE;
    m.eginfo = terminals[egid];
    m.pos[0] = pos;
    team.teaminfo.anzteamtln = static_cast<unsigned>(members.size());
  }
  void number(const char* n, const char* name) {
    vs_teamrnrinfo_t r{};
    r.teamid = frvtools::id_of(7);
    put(r.teamrnr.tlnrnr, n);
    put(r.teamrnrname.tlnname, name);
    numbers.push_back(r);
  }

  // An online (or offline) system whose server answers up to ITelvo`version`;
  // `chain` is the highest of ITelvo..ITelvo10 it answers.
  void start(bool online = true, int version = 11, int chain = 10) {
    TelvoAnswers a;
    a.chain = chain;
    a.later = version > 10 ? version : 0;
    server_ = make_fake<FakeTelvo>(a);
    serve();
    if (online)
      system_ = make_online(6, 2);
    else
      system_ = make_current(make_system_info(test_id(3), u"Offline", true));
    registration_ = std::make_unique<FakeClassRegistration>(FrvGetBestTelvoCLSID(), server_->unknown());
  }

  bool fails(const std::string& name) {
    const int n = ++calls_of[name];
    return failing.count(name) || fail_at[name] == n;
  }
  void write(std::string line) { log.push_back(line); }

  void serve() {
    FakeTelvo& s = *server_.get();
    s.on<&ITelvo::OpenSession>([this](TELVOSESSION* b) { return timeout = b->dwTimeout, S_OK; });
    s.on<&ITelvo5::OpenSession2>([this](TELVOSESSION2* b) { return timeout = b->dwTimeout, S_OK; });
    s.on<&ITelvo13::OpenSession3>([this](TELVOSESSION3* b) { return timeout = b->dwTimeout, S_OK; });
    s.answer<&ITelvo::CloseSession>(S_OK);
    auto ok = [](vs_bool_t** o) { return *o = task_new(vs_bool_t{}), S_OK; };
    s.on<&ITelvo11::teaminfo2_get>([this](vs_id_t id, vs_teaminfoX_t** o) {
      if (frvtools::id_value(id) != frvtools::id_value(team.teaminfo.teamid)) return E_REFUSED;
      return *o = task_new(team), S_OK;
    });
    s.on<&ITelvo11::teaminfo2_default>([](vs_teamtyp_t t, vs_teaminfoX_t** o) {
      vs_teaminfoX_t r{};
      r.teaminfo.teamtyp = t;
      r.teaminfo.teamnr = 9;
      return *o = task_new(r), S_OK;
    });
    s.on<&ITelvo11::team_create2>([this](vs_teaminfoX_t* in, vs_teaminfoX_t** o) {
      write("team_create2 " + text(in->name.teamname));
      team = *in;
      team.teaminfo.teamid = frvtools::id_of(70);
      return *o = task_new(team), S_OK;
    });
    s.on<&ITelvo11::teaminfo2_set>([this](vs_teaminfoX_t* in, vs_teaminfoX_t** o) {
      write("teaminfo2_set " + text(in->name.teamname));
      team = *in;
      return *o = task_new(team), S_OK;
    });
    s.on<&ITelvo::teaminfo_get>([this](vs_id_t id, vs_teaminfo_t** o) {
      if (frvtools::id_value(id) != frvtools::id_value(team.teaminfo.teamid)) return E_REFUSED;
      return *o = task_new(team.teaminfo), S_OK;
    });
    s.on<&ITelvo::teaminfo_default>([](vs_teamtyp_t t, vs_teaminfo_t** o) {
      vs_teaminfo_t r{};
      r.teamtyp = t;
      return *o = task_new(r), S_OK;
    });
    s.on<&ITelvo::team_create>([this](vs_teaminfo_t* in, vs_teaminfo_t** o) {
      write("team_create");
      team = {};
      team.teaminfo = *in;
      team.teaminfo.teamid = frvtools::id_of(71);
      return *o = task_new(team.teaminfo), S_OK;
    });
    s.on<&ITelvo::teaminfo_set>([this, ok](vs_teaminfo_t* in, vs_bool_t** o) {
      write("teaminfo_set " + std::to_string(in->teamvorzug));
      team.teaminfo = *in;
      return ok(o);
    });
    s.on<&ITelvo::teamtlninfo_get>([this](vs_teamtlninfo_get_arg_t* a, vs_teamtlninfo_t** o) {
      auto it = members.find(frvtools::id_value(a->egid));
      if (it == members.end() || fails("teamtlninfo_get")) return E_REFUSED;
      return *o = task_new(it->second), S_OK;
    });
    s.on<&ITelvo::teamtlninfo_set>([this, ok](vs_teamtlninfo_t* in, vs_bool_t** o) {
      write("set " + std::to_string(frvtools::id_value(in->eginfo.egid)) + "@" + std::to_string(in->pos[0]) + " team " +
            std::to_string(frvtools::id_value(in->teamid)));
      if (fails("teamtlninfo_set")) return E_REFUSED;
      members[frvtools::id_value(in->eginfo.egid)] = *in;
      return ok(o);
    });
    s.on<&ITelvo::teamtlninfo_unset>([this, ok](vs_teamtlninfo_arg_t* in, vs_bool_t** o) {
      write("unset " + std::to_string(frvtools::id_value(in->teamtlninfo.eginfo.egid)) + " gap " + std::to_string(in->gap));
      if (fails("teamtlninfo_unset")) return E_REFUSED;
      members.erase(frvtools::id_value(in->teamtlninfo.eginfo.egid));
      return ok(o);
    });
    s.on<&ITelvo::eginfo_set>([this](vs_eginfo_t* in, vs_eginfo_t** o) {
      write("eginfo_set " + std::to_string(frvtools::id_value(in->egid)) + " btzus " + std::to_string(in->status.btzus));
      if (fails("eginfo_set")) return E_REFUSED;
      terminals[frvtools::id_value(in->egid)] = *in;
      return *o = task_new(*in), S_OK;
    });
    // Searches: the cursor holds the index of the next record.
    auto cookie = [](vs_cookie_t** o) {
      vs_cookie_t c{};
      c.cookie.cookie_len = 4;
      c.cookie.cookie_val = static_cast<char*>(com::CoTaskMemAlloc(4));
      std::memset(c.cookie.cookie_val, 0, 4);
      return *o = task_new(c), S_OK;
    };
    s.on<&ITelvo::egsearch_begin>([cookie](vs_egsearchfilter_t*, vs_cookie_t** o) { return cookie(o); });
    s.on<&ITelvo::egsearch_next>([this](vs_egsearch_next_arg_t* a, vs_egsearchinfolistinfo_t** o) {
      if (fails("egsearch_next")) return E_REFUSED;
      std::vector<vs_eginfo_t> list;
      for (const auto& [egid, m] : members) list.push_back(terminals[egid]);
      return *o = batch<vs_egsearchinfolistinfo_t>(a->cookie, list, a->n), S_OK;
    });
    s.on<&ITelvo::egsearch_end>([](vs_cookie_t*, vs_bool_t** o) { return *o = task_new(vs_bool_t{}), S_OK; });
    s.on<&ITelvo::teamrnrsearch_begin>([cookie](vs_teamrnrsearchfilter_t*, vs_cookie_t** o) { return cookie(o); });
    s.on<&ITelvo::teamrnrsearch_next>([this](vs_teamrnrsearch_next_arg_t* a, vs_teamrnrsearchinfolistinfo_t** o) {
      return *o = batch<vs_teamrnrsearchinfolistinfo_t>(a->cookie, numbers, a->n), S_OK;
    });
    s.on<&ITelvo::teamrnrsearch_end>([](vs_cookie_t*, vs_bool_t** o) { return *o = task_new(vs_bool_t{}), S_OK; });
    s.on<&ITelvo::teamrnrinfo_set>([this, ok](vs_teamrnrinfo_t* in, vs_bool_t** o) {
      write("rnr_set " + text(in->teamrnr.tlnrnr) + " " + text(in->teamrnrname.tlnname) + " t" +
            std::to_string(timeout) + " team " + std::to_string(frvtools::id_value(in->teamid)));
      if (fails("teamrnrinfo_set")) return E_REFUSED;
      return ok(o);
    });
    // Terminal numbers 100 up are team-capable; 99 is a number of another kind.
    s.on<&ITelvo10::rnrtyp_get2>([](vs_rnrtyp_get2_arg_t a, vs_rnrtypmask_t** o) {
      const int n = std::atoi(std::string(a.tlnrnr.tlnrnr, strnlen(a.tlnrnr.tlnrnr, 4)).c_str());
      return *o = task_new(vs_rnrtypmask_t{n >= 100 ? 0x20u : 0x400u, 0, 0, 0}), S_OK;
    });
    s.on<&ITelvo::eginfo_find>([this](vs_tlnrnr_t* n, vs_eginfo_t** o) {
      for (const auto& [egid, e] : terminals)
        if (std::memcmp(e.rnr.tlnrnr, n->tlnrnr, 4) == 0) return *o = task_new(e), S_OK;
      return E_REFUSED;
    });
    s.on<&ITelvo::eg_teamable>([this](vs_eg_teamable_arg_t* a, unsigned** o) {
      write("teamable " + std::to_string(frvtools::id_value(a->egid)) + "@" + std::to_string(a->pos_im_team[0]) + " others " +
            std::to_string(a->anz_neue_teamtln));
      return *o = task_new(codes.count(frvtools::id_value(a->egid)) ? codes[frvtools::id_value(a->egid)] : 0u), S_OK;
    });
    s.on<&ITelvo::eg_is_teamcand>([this](vs_eg_is_teamcand_arg_t* a, vs_eg_teamcaplist_t** o) {
      const uint32_t egid = frvtools::id_value(a->egid);
      write("teamcand " + std::to_string(egid) + "@" + std::to_string(a->pos_im_team[0]));
      vs_eg_teamcaplist_t list{};
      list.vs_eg_teamcaplist_t_len = 1;
      list.vs_eg_teamcaplist_t_val = static_cast<vs_eg_teamcap_t*>(com::CoTaskMemAlloc(sizeof(vs_eg_teamcap_t)));
      list.vs_eg_teamcaplist_t_val[0].rnr = terminals[egid].rnr;
      list.vs_eg_teamcaplist_t_val[0].cap = codes.count(egid) ? codes[egid] : 0u;
      return *o = task_new(list), S_OK;
    });
    s.on<&ITelvo3::teaminfoex_get>([this](vs_id_t, vs_teaminfoex_t** o) { return *o = task_new(hold), S_OK; });
    s.on<&ITelvo3::teaminfoex_default>([](vs_teamtyp_t t, vs_teaminfoex_t** o) {
      return *o = task_new(vs_teaminfoex_t{frvtools::id_of(0), t, 0}), S_OK;
    });
    s.on<&ITelvo3::teaminfoex_set>([this](vs_teaminfoex_t* in, vs_teaminfoex_t** o) {
      write("teaminfoex_set " + std::to_string(in->parkzeit));
      hold = *in;
      return *o = task_new(hold), S_OK;
    });
    s.on<&ITelvo::teamrnrinfo_unset>([this, ok](vs_teamrnrinfo_arg_t* in, vs_bool_t** o) {
      write("rnr_unset " + text(in->teamrnrinfo.teamrnr.tlnrnr));
      if (fails("teamrnrinfo_unset")) return E_REFUSED;
      return ok(o);
    });
  }

  // The next batch of at most n records of `all`, from the index the cursor holds.
  template <class Batch, class T>
  static Batch* batch(const vs_cookie_t& in, const std::vector<T>& all, unsigned n) {
    uint32_t at = 0;
    std::memcpy(&at, in.cookie.cookie_val, 4);
    const size_t count = std::min<size_t>(n, all.size() > at ? all.size() - at : 0);
    Batch b{};
    b.cookie.cookie.cookie_len = 4;
    b.cookie.cookie.cookie_val = static_cast<char*>(com::CoTaskMemAlloc(4));
    const uint32_t next = at + static_cast<uint32_t>(count);
    std::memcpy(b.cookie.cookie.cookie_val, &next, 4);
    auto& [len, val] = list_of(b);
    len = static_cast<unsigned>(count);
    val = static_cast<T*>(com::CoTaskMemAlloc(sizeof(T) * (count ? count : 1)));
    std::copy(all.begin() + at, all.begin() + at + count, val);
    return task_new(b);
  }
  static auto& list_of(vs_egsearchinfolistinfo_t& b) { return b.eginfolist; }
  static auto& list_of(vs_teamrnrsearchinfolistinfo_t& b) { return b.teamrnrinfolist; }

  // A row team loaded through the data the way the sheet loads it.
  std::unique_ptr<CTmDlgData> loaded(uint32_t id = 7, TeamKind kind = {}) {
    auto d = std::make_unique<CTmDlgData>(kind);
    EXPECT_TRUE(d->Load({1, VS_TEAMTLNTYP_NONE, frvtools::id_of(id)}, {1, frvtools::id_of(id)}));
    return d;
  }
  // The row of a member moved to `pos` (0 type text: removed).
  TeamTlnRow row_of(CTmDlgData& d, uint32_t egid, uint32_t pos, bool remove = false) {
    TeamTlnRow row;
    if (d.member(egid))
      d.FillRow(egid, row);
    else {
      CTmDlgData::RowFromTerminal(row, terminals[egid]);
      row.valid = true;
      row.type = "Row";
    }
    row.pos[0] = pos;
    if (remove) row.type.clear();
    return row;
  }

  RecordingHost host;
  ComPtr<FakeTelvo> server_;
  ComPtr<FakeSystem> system_;
  vs_teaminfoX_t team{};
  std::map<uint32_t, vs_eginfo_t> terminals;
  std::map<uint32_t, vs_teamtlninfo_t> members;
  std::vector<vs_teamrnrinfo_t> numbers;
  std::set<std::string> failing;
  std::map<std::string, int> fail_at, calls_of;
  std::vector<std::string> log;
  std::map<uint32_t, unsigned> codes;  // the check's answer per terminal
  vs_teaminfoex_t hold{frvtools::id_of(7), VS_TEAMTYP_REIHE, 30};
  uint32_t timeout = 0;

 private:
  std::unique_ptr<ui::HostScope> scope_;
  std::unique_ptr<FakeClassRegistration> registration_;
};


}  // namespace teamdlg_test
