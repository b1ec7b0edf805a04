// Renumbering terminals through the record writer: a number change moves the terminal it was
// asked for and nothing else. A free number moves the terminal alone (a member of a parallel
// connection leaves the connection with it); a number of another terminal's call key joins that
// terminal in parallel; a number that cannot be shared is refused without a change. Every
// terminal reads back whole afterwards: its record, its settings and its rights.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "terminals_fixture.h"

namespace {

using Renumber = TerminalsDatabase;

vs_eginfo2_t renumber_with_ip(vs_eginfo2_t e, const char* mac_no, const char* ip, uint32_t server) {
  std::memcpy(e.voipinfo.mac.oui, "00-1A-E8", 8);
  std::memcpy(e.voipinfo.mac.no, mac_no, std::strlen(mac_no));
  std::memcpy(e.voipinfo.ipaddr.ipaddr, ip, std::strlen(ip));
  platform::put_u32(e.voipinfo.ncid.id, 0, server);
  return e;
}

std::string renumber_text(const char* field, size_t n) { return std::string(field, strnlen(field, n)); }

// What a technician reads of one terminal: its number, caller identity, name and types, and
// whether its settings and rights read, with the rights themselves.
struct Seen {
  bool record = false, settings = false, rights = false;
  std::string number, clip, name;
  uint32_t type = 0, hardware = 0;
  std::vector<std::tuple<uint32_t, uint32_t, uint32_t, std::string>> bers;
  bool operator==(const Seen&) const = default;
};

Seen seen(const vs_id_t& id) {
  Seen s;
  auto e = kfgr__vs_eginfo2_get(id);
  s.record = e.ok == 1;
  if (s.record) {
    s.number = renumber_text(e.value.rnr.tlnrnr, 4);
    s.clip = renumber_text(e.value.clip.tlnrnr, 4);
    s.name = renumber_text(e.value.username.tlnname, 16);
    s.type = e.value.egtyp;
    s.hardware = e.value.egtyphw;
  }
  s.settings = kfgr__vs_egeinst5_get(id).ok == 1;
  auto b = kfgr__vs_berinfo2list_get(id);
  s.rights = b.ok == 1;
  if (s.rights)
    for (uint32_t i = 0; i < b.value.vs_berinfo2list_t_len; ++i) {
      const vs_berinfo2_t& x = b.value.vs_berinfo2list_t_val[i];
      s.bers.emplace_back(x.ber, x.state, x.uparam, renumber_text(x.rnrparam1.zielrnr, 24));
    }
  return s;
}

std::ostream& operator<<(std::ostream& o, const Seen& s) {
  return o << "{record " << s.record << " settings " << s.settings << " rights " << s.rights << " number '"
           << s.number << "' clip '" << s.clip << "' name '" << s.name << "' type " << s.type << "/" << s.hardware
           << " rights " << s.bers.size() << "}";
}

vs_tlnrnr_t renumber_number(const char* t) {
  vs_tlnrnr_t n{};
  std::memcpy(n.tlnrnr, t, std::strlen(t));
  return n;
}

class RenumberTable : public Renumber {
 protected:
  void SetUp() override {
    Renumber::SetUp();
    if (HasFatalFailure()) return;
    add("system", info(digital_id_, 1, 1, "100", 6));
    add("system2", info(digital_id_, 2, 1, "101", 6));
    add("analogue", info(analog_id_, 1, 13, "102"));
    add("analogue2", info(analog_id_, 2, 13, "103"));
    vs_eginfo2_t isdn = info(digital_id_, 3, 2, "104");
    isdn.protokoll = static_cast<vs_protokoll_t>(1);
    add("isdn", isdn);
    add("ip", renumber_with_ip(info(controller_id_, 25, 20, "105", 9), "00-00-05", "10.0.0.55", server_id_));
    add("dect", info(controller_id_, 9, 26, "106"));
  }
  void add(const char* name, vs_eginfo2_t in) {
    std::memcpy(in.username.tlnname, name, std::strlen(name));
    auto made = kfgr__vs_eg_create2(in);
    ASSERT_EQ(made.ok, 1u) << name << " " << made.errorinfo.code;
    ids_[name] = made.value.egid;
    // Rights that differ from the defaults, so a record written over another shows.
    auto bers = kfgr__vs_berinfo2list_get(made.value.egid);
    ASSERT_EQ(bers.ok, 1u) << name;
    std::vector<vs_berinfo2_t> list(bers.value.vs_berinfo2list_t_val,
                                    bers.value.vs_berinfo2list_t_val + bers.value.vs_berinfo2list_t_len);
    for (vs_berinfo2_t& b : list)
      if (b.ber == VS_BER_ANKLOPFEN && b.state != 2) b.state = static_cast<vs_berstate_t>(1);
    vs_berinfo2list_set_arg_t arg{};
    arg.egid = made.value.egid;
    arg.berinfo2list.vs_berinfo2list_t_len = static_cast<u_int>(list.size());
    arg.berinfo2list.vs_berinfo2list_t_val = list.data();
    ASSERT_EQ(kfgr__vs_berinfo2list_set(arg).ok, 1u) << name;
  }
  std::map<std::string, Seen> all() {
    std::map<std::string, Seen> out;
    for (const auto& [name, id] : ids_) out[name] = seen(id);
    return out;
  }
  // Sets the number of one terminal as the subscriber sheet writes it (the caller identity
  // follows the number when it was the number); the status code, 0 on success.
  uint32_t renumber(const std::string& who, const char* to) {
    vs_eginfo2_t e = kfgr__vs_eginfo2_get(ids_.at(who)).value;
    const bool clip_follows = std::memcmp(e.clip.tlnrnr, e.rnr.tlnrnr, 4) == 0;
    e.rnr = renumber_number(to);
    if (clip_follows) e.clip = renumber_number(to);
    auto w = kfgr__vs_eginfo2_set(e);
    return w.ok ? 0 : w.errorinfo.code;
  }
  std::map<std::string, vs_id_t> ids_;
};

TEST_F(RenumberTable, ANumberChangeMovesOnlyTheTerminalAsked) {
  struct Step {
    const char* who;
    const char* to;
    uint32_t status;      // 0 written, else the refusal
    const char* partner;  // the terminal whose number it now shares, or none
  };
  // Forward onto another terminal's number, then back to its own, for every kind of terminal;
  // in between a second terminal joins the same connection and leaves it again.
  const Step steps[] = {
      {"system", "101", 0, "system2"},     {"analogue", "101", 0, "system2"}, {"system", "100", 0, nullptr},
      {"analogue", "102", 0, nullptr},     {"analogue", "103", 0, "analogue2"}, {"analogue", "102", 0, nullptr},
      {"system2", "100", 0, "system"},     {"system2", "101", 0, nullptr},    {"ip", "100", 0, "system"},
      {"ip", "105", 0, nullptr},           {"dect", "101", 0, "system2"},     {"dect", "106", 0, nullptr},
      {"isdn", "100", 90, nullptr},       {"system", "104", 309, nullptr},   {"system", "150", 0, nullptr},
      {"system", "100", 0, nullptr},
  };
  const Census start = lasting_census();
  for (const Step& s : steps) {
    SCOPED_TRACE(std::string(s.who) + " -> " + s.to);
    auto before = all();
    ASSERT_EQ(renumber(s.who, s.to), s.status);
    auto after = all();
    for (const auto& [name, was] : before) {
      SCOPED_TRACE(name);
      const Seen& now = after[name];
      EXPECT_TRUE(now.record && now.settings && now.rights) << now;
      if (name == s.who && s.status == 0) {
        EXPECT_EQ(now.number, s.to);
        EXPECT_EQ(now.bers, was.bers);
        if (s.partner) {
          // The name is the shared number's.
          EXPECT_EQ(now.name, before[s.partner].name);
          auto members = kfgr__vs_pareginfolist_find(renumber_number(s.to));
          ASSERT_EQ(members.ok, 1u);
          std::set<uint32_t> in;
          for (uint32_t i = 0; i < members.value.vs_eginfo2list_t_len; ++i)
            in.insert(id_of(members.value.vs_eginfo2list_t_val[i].egid));
          EXPECT_TRUE(in.count(id_of(ids_[s.who])) && in.count(id_of(ids_[s.partner])));
        } else {
          EXPECT_EQ(now.name, was.name);
          EXPECT_EQ(kfgr__vs_eginfo2_find(renumber_number(s.to)).ok, 1u);
          auto members = kfgr__vs_pareginfolist_find(renumber_number(s.to));
          ASSERT_EQ(members.ok, 1u);
          EXPECT_EQ(members.value.vs_eginfo2list_t_len, 1u);
        }
      } else if (s.partner && name == s.partner) {
        EXPECT_EQ(now.number, was.number);
        EXPECT_EQ(now.name, was.name);
        EXPECT_EQ(now.bers, was.bers);
      } else {
        EXPECT_EQ(now, was);
      }
    }
  }
  // Every terminal is back at its own number: the database holds what it held before.
  const Census end = lasting_census();
  for (const auto& [k, v] : end)
    if (!start.count(k) || start.at(k) != v)
      ADD_FAILURE() << (k.first ? "set " : "record type ") << k.second + 10000 << ": " << v << ", was "
                    << (start.count(k) ? start.at(k) : 0);
  for (const auto& [k, v] : start)
    if (!end.count(k)) ADD_FAILURE() << (k.first ? "set " : "record type ") << k.second + 10000 << " gone, was " << v;
}

}  // namespace
