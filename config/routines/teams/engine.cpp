// The team key-layout engine's run: the checks of a join request, the per-kind key layouts of
// every member and, in commit mode, the membership and the keys written in one transaction.
#include <algorithm>
#include <map>
#include <string>

#include "layout_internal.h"

using platform::get_u16;
using platform::get_u32;

namespace kfgr::teams {

// The buffer is cleared and at most 31 bytes are copied, so the label ends in a zero. The user
// name is preferred; the call number stands in when the name is empty.
void label_with(char out[32], const char* prefix, const vs_eginfo2_t& other) {
  std::memset(out, 0, 32);
  std::string text(prefix, strnlen(prefix, 31));
  if (other.username.tlnname[0])
    text.append(other.username.tlnname, strnlen(other.username.tlnname, 16));
  else
    text.append(other.rnr.tlnrnr, strnlen(other.rnr.tlnrnr, 4));
  std::memcpy(out, text.data(), std::min<size_t>(text.size(), 31));
}

void number_label(char out[32], const vs_teamrnrinfo_t& number) {
  std::memset(out, 0, 32);
  // A named number is shown by its name alone; the prefix is used only with bare digits.
  if (number.teamrnrname.tlnname[0]) {
    std::memcpy(out, number.teamrnrname.tlnname, strnlen(number.teamrnrname.tlnname, 16));
    return;
  }
  std::string text(image_text(image::kTeamNrPrefix));
  text.append(number.teamrnr.tlnrnr, strnlen(number.teamrnr.tlnrnr, 4));
  std::memcpy(out, text.data(), std::min<size_t>(text.size(), 31));
}

// Writes the collected keys one by one and stops at the first failure. Keys written before it are
// not undone here: the caller then leaves without committing its transaction.
uint32_t team_taste_commit(uint32_t team_id, std::vector<Placed>& keys) {
  dbv_client_t* c = client();
  uint8_t team[kTeam];
  if (team_read(team_id, team) != DBV_OK) return codes::kViewFailed;
  const uint8_t kind = team[DBX__A05201_TEAM_ART_OFFSET];
  uint8_t team_nr = team[DBX__A05201_TEAM_NR_OFFSET];
  // Parking is allowed on number keys only in teams of kinds 2 and 4 whose parking timer is not
  // zero.
  const bool parking = (kind == 2 || kind == 4) && get_u16(team, DBX__A05201_PARKEN_TIMER_OFFSET) != 0;
  for (Placed& p : keys) {
    uint32_t egid = id_of(p.info.egid);
    uint8_t eg[kEg];
    if (dbv040__01_get_endgeraet_by_id(&egid, eg, c) != DBV_OK) return codes::kViewFailed;
    // The list pointer is set just before the write, after the last move of the key between
    // vectors, so it points at the entries this element owns now.
    p.info.ftaattr.infolist.vs_talminfo2list_t_len = static_cast<uint32_t>(p.entries.size());
    p.info.ftaattr.infolist.vs_talminfo2list_t_val = p.entries.empty() ? nullptr : p.entries.data();
    kfgr_result_t<vs_bool_t> w = kfgr__vs_tainfo2_set(p.info);
    // The write can fail in two ways, with an error status or with a false value, and both must
    // stop the run.
    if (!w.ok) return w.errorinfo.code;
    if (!w.value) return codes::kViewFailed;
    uint32_t taid = id_of(p.info.taid);
    const uint32_t type = p.info.typ;
    if (parking && (type == 4 || type == 5)) {
      const uint8_t allowed = 1;
      if (kfgr_taste_attr_set_all(DBX__A04101_ID, &taid, DBX__A04101_BER_PARKEN, &allowed)) return codes::kViewFailed;
    }
    // Only a key that was given a partner during the run has a non-zero id here.
    if (type == 8 && id_of(p.info.gtaattr.partnerid)) {
      uint8_t partner[4];
      std::memcpy(partner, p.info.gtaattr.partnerid.id, 4);
      if (kfgr_taste_attr_set_all(DBX__A04101_ID, &taid, DBX__A04101_DP_TASTE, partner, 4)) return codes::kViewFailed;
    }
    // Keys of types 0 and 9 are not tied to the team. For the others the address is four bytes of
    // the terminal record from the frame number on, then the key position.
    if (type != 0 && type != 9) {
      uint8_t pos[5];
      std::memcpy(pos, eg + DBX__A04001_RAHMENNR_OFFSET, 4);
      pos[4] = static_cast<uint8_t>(p.info.pos);
      if (dbv041__03_conn_taste_to_team(pos, &team_nr, c) != DBV_OK) return codes::kViewFailed;
    }
  }
  return 0;
}

}  // namespace kfgr::teams

using namespace kfgr::teams;
namespace codes = kfgr::codes;

namespace {

// One run of the engine.
struct Run {
  // Belongs to the caller and must outlive the run, because joiner() and req_pos() return
  // references into it.
  vs_teamtlninfo2_arg_t* req = nullptr;
  bool trial = true;
  uint32_t team_id = 0;
  uint32_t kind = 0;                       // the layout's kind (console teams of every tenant: 5)
  uint32_t tenant = 0;                     // console teams: the tenant they belong to
  Members members;                         // deduplicated, ascending position
  std::map<uint32_t, std::vector<uint32_t>> positions;  // every position of each member terminal
  std::vector<vs_eginfo2_t> egs;           // members in position order, the joiner last
  std::vector<vs_teamrnrinfo_t> numbers;   // the team's call numbers
  uint32_t n = 0;                          // call numbers to lay out
  // Stays the number of existing members after the joiner is appended to egs, so egs[e] is the
  // joiner and a handler knows it by index == e.
  uint32_t e = 0;                          // existing members
  std::map<uint32_t, std::set<uint32_t>> claimed;  // positions given out in this run, per terminal
};

const vs_eginfo2_t& joiner(const Run& run) { return run.req->teamtlninfo2.eginfo2; }
const uint32_t* req_pos(const Run& run) { return run.req->teamtlninfo2.pos; }
bool is_manager(const Run& run) { return run.req->teamtlninfo2.teamtlntyp == VS_TEAMTLNTYP_CHEF; }

// Gives 0 for a terminal without a position; real positions count from 1, since 0 marks an empty
// slot.
uint32_t first_position(const Run& run, uint32_t egid) {
  auto at = run.positions.find(egid);
  return at == run.positions.end() || at->second.empty() ? 0 : at->second.front();
}

// The handler's key searches: each placed key becomes a record (commit mode) with the found
// key's identity.
struct EngineLayout {
  Run& run;
  // The terminal that receives the keys: the joiner or an existing member.
  const vs_eginfo2_t& m;
  std::vector<Placed>& out;
  // One search state for all keys of this terminal, so later searches build on earlier ones.
  Search st;
  uint32_t cap = KFGR_TEAMCAP_FITS;
  bool stop = false;

  // 0 with `found`, or a status. Nothing found ends the handler with cap 16.
  uint32_t place(uint32_t start, Placed& p, bool& found) {
    // The claimed set belongs to the terminal and not to this object, so it also holds what
    // intern_taste_set took for it before.
    uint32_t e = free_taste_find(st, run.kind, start, m, !run.trial, run.claimed[id_of(m.egid)], p, found);
    if (e) return e;
    if (!found) {
      // A lack of keys is an answer, not an error: the status stays 0, and the caller has to look
      // at found before it uses the key.
      cap = KFGR_TEAMCAP_NO_KEYS;
      stop = true;
      return 0;
    }
    if (st.s != 0) cap = KFGR_TEAMCAP_SHIFTED;
    return 0;
  }

  void keep(Placed& p, vs_tatyp_t type, const char label[32], const char* komrnr, const char* gehrnr,
            const char* clip, vs_rufameg_t ring, vs_rufbeiproz_t delay, vs_mehrfach_t multiple) {
    // A trial run needs only the capability, so no record is made and out stays empty.
    if (run.trial) return;
    p.info.typ = type;
    std::memcpy(p.info.talabel.talabel, label, 32);
    vs_gesprtaattr_t& g = p.info.gtaattr;
    // Saved first, because the next statement wipes all attributes the search brought along.
    const vs_rufbeiproz_t found_delay = g.rufbeiproz;
    g = vs_gesprtaattr_t{};
    g.vorzug = VS_VORZUG_KOM;
    if (komrnr) std::memcpy(g.komrnr.tlnrnr, komrnr, 4);
    if (gehrnr) std::memcpy(g.gehrnr.tlnrnr, gehrnr, 4);
    if (clip) std::memcpy(g.clip.tlnrnr, clip, 4);
    g.rufameg = ring;
    // Fixed ringing without a delay of its own takes the delay found on the key; procedure ringing
    // keeps the delay passed in.
    g.rufbeiproz = delay == VS_RUFBEIPROZ_NONE && ring == VS_RUFAMEG_FEST ? found_delay : delay;
    g.mehrfach = multiple;
    // The key is moved away here, so callers must take its position before they call keep().
    out.push_back(std::move(p));
  }
};

// The personal key of the joining terminal at the wanted position (commit mode): moved there when
// the free-key search lands on it, given the ringing of a manager or a team member.
uint32_t intern_taste_set(Run& run, const vs_eginfo2_t& m, uint32_t wanted);

// Direct and internal keys of a manager/secretary team.
uint32_t layout_chefsek(Run& run, size_t index, std::vector<Placed>& out, uint32_t& cap) {
  const vs_eginfo2_t& m = run.egs[index];
  EngineLayout l{run, m, out, Search{}};
  const vs_eginfo2_t& j = joiner(run);
  const uint32_t* jp = req_pos(run);
  char label[32];
  // The joiner gets a pair of keys, internal and direct, for each existing member; an existing
  // member gets one pair for the joiner.
  if (index == run.e) {
    // Has to come before the searches below, since the personal key may claim position 1.
    if (!run.trial)
      if (uint32_t e = intern_taste_set(run, m, 1)) return e;
    // Number of positions the joiner takes. Two keys per position are set aside for partners ahead
    // of the other members' pairs.
    uint32_t c = 0;
    for (int i = 0; i < 3; ++i) c += jp[i] != 0;
    uint32_t x = 0, non_partners = 0;
    const bool shifted_pairs = eight_key_type(static_cast<uint32_t>(j.egtyphw));
    for (size_t k = 0; k < run.e && !l.stop; ++k) {
      const vs_eginfo2_t& xm = run.egs[k];
      const uint32_t xpos = run.members.list[k].pos;
      // Index of the joiner's position that lies three above the member's, as secretary 4 belongs
      // to manager 1; -1 when there is none.
      int partner = -1;
      for (int i = 0; i < 3; ++i)
        if (jp[i] && jp[i] == xpos + 3) partner = i;
      if (shifted_pairs && (partner >= 0 ? partner >= 1 : k >= 1)) x = 1;
      // With st.s and x at 0, a joiner at positions 4 and 5 starts at 2 for manager 1 and at 4 for
      // manager 2. Manager 3 is no partner and starts at 2 * 2 + 2 = 6.
      const uint32_t start =
          partner >= 0 ? 2 + 2 * partner + l.st.s + x : 2 * c + 2 + 2 * non_partners + l.st.s + x;
      if (partner < 0) ++non_partners;
      Placed p;
      bool found = false;
      if (uint32_t e = l.place(start, p, found)) return e;
      if (!found) break;
      // The secretary's key to her manager rings at once; other internal keys by procedure.
      bool my_manager = false;
      // Looks at all positions of the member, not only the one kept in the deduplicated list, so a
      // manager with several positions is recognised by each of them.
      for (uint32_t xp : run.positions[id_of(xm.egid)])
        for (int i = 0; i < 3; ++i) my_manager |= xp <= 3 && jp[i] && xp + 3 == jp[i];
      const bool fixed = !is_manager(run) && my_manager;
      // The direct key is searched from behind the place where the internal key really landed,
      // which need not be the start asked for.
      const uint32_t next = p.info.pos + 1;
      label_with(label, image_text(image::kInternPrefix), xm);
      l.keep(p, VS_TATYP_MI, label, xm.rnr.tlnrnr, nullptr, j.rnr.tlnrnr, fixed ? VS_RUFAMEG_FEST : VS_RUFAMEG_PROZEDUR,
             fixed ? VS_RUFBEIPROZ_NONE : VS_RUFBEIPROZ_AUS, VS_MEHRFACH_MIT_BESETZT);
      Placed d;
      if (uint32_t e = l.place(next, d, found)) return e;
      if (!found) break;
      label_with(label, image_text(image::kDirectPrefix), xm);
      l.keep(d, VS_TATYP_DP, label, nullptr, xm.rnr.tlnrnr, j.rnr.tlnrnr, VS_RUFAMEG_PROZEDUR, VS_RUFBEIPROZ_AUS,
             VS_MEHRFACH_NONE);
    }
  } else {
    // From here on the terminal is an existing member and needs a pair for the joiner only.
    const uint32_t xfirst = first_position(run, id_of(m.egid));
    uint32_t start = 0;
    bool partner = false;
    for (int i = 0; i < 3; ++i) partner |= jp[i] && jp[i] == xfirst + 3;
    if (partner) {
      start = 2;
    } else {
      start = 2 * run.e;
      bool has_secretary = false;
      for (const auto& [egid, list] : run.positions)
        has_secretary |= std::find(list.begin(), list.end(), xfirst + 3) != list.end();
      // A manager without a secretary keeps 2 and 3 free: with one existing member his pair starts
      // at 4, not 2. A secretary who joins later takes the partner branch and starts at 2.
      if (xfirst <= 3 && !has_secretary) start += 2;
    }
    Placed p;
    bool found = false;
    if (uint32_t e = l.place(start, p, found)) return e;
    if (found) {
      const uint32_t next = p.info.pos + 1;
      label_with(label, image_text(image::kInternPrefix), j);
      l.keep(p, VS_TATYP_MI, label, j.rnr.tlnrnr, nullptr, m.rnr.tlnrnr, VS_RUFAMEG_PROZEDUR, VS_RUFBEIPROZ_AUS,
             VS_MEHRFACH_MIT_BESETZT);
      Placed d;
      if (uint32_t e = l.place(next, d, found)) return e;
      if (found) {
        label_with(label, image_text(image::kDirectPrefix), j);
        l.keep(d, VS_TATYP_DP, label, nullptr, j.rnr.tlnrnr, m.rnr.tlnrnr, VS_RUFAMEG_PROZEDUR, VS_RUFBEIPROZ_AUS,
               VS_MEHRFACH_NONE);
      }
    }
  }
  // The capability is handed over even when a key was missing; the return value reports errors
  // only.
  cap = l.cap;
  return 0;
}

// Number keys of the joining terminal (broker, row and console teams): n searches, each from
// first + i + s; records only when the team has numbers.
uint32_t number_keys(EngineLayout& l, uint32_t first, bool console) {
  Run& run = l.run;
  const vs_eginfo2_t& j = joiner(run);
  // Position 1 gets different key types from the rest of the team: EX and IX in place of ME and
  // MI.
  const bool line = req_pos(run)[0] == 1;
  char label[32];
  for (uint32_t i = 0; i < run.n && !l.stop; ++i) {
    Placed p;
    bool found = false;
    if (uint32_t e = l.place(first + i + l.st.s, p, found)) return e;
    // A team without numbers still runs all searches, because the count from the request must be
    // shown to fit; there is just nothing to record.
    if (!found || run.numbers.empty() || i >= run.numbers.size()) continue;
    const vs_teamrnrinfo_t& nr = run.numbers[i];
    vs_tatyp_t type = line ? VS_TATYP_EX : VS_TATYP_ME;
    // On a console the first three numbers keep the EX or ME type; from the fourth on they become
    // IX or MI.
    if (console && i >= 3) type = line ? VS_TATYP_IX : VS_TATYP_MI;
    number_label(label, nr);
    l.keep(p, type, label, nr.teamrnr.tlnrnr, nullptr, console ? j.rnr.tlnrnr : nr.teamrnr.tlnrnr, VS_RUFAMEG_FEST,
           VS_RUFBEIPROZ_NONE, console ? VS_MEHRFACH_MIT_FREI : VS_MEHRFACH_MIT_BESETZT);
  }
  return 0;
}

// Direct keys of the joiner to every existing member from `first` + k + s, and one direct key
// to the joiner on an existing member from `start`.
uint32_t direct_keys(EngineLayout& l, uint32_t first, vs_tatyp_t type) {
  Run& run = l.run;
  const vs_eginfo2_t& j = joiner(run);
  char label[32];
  for (size_t k = 0; k < run.e && !l.stop; ++k) {
    Placed p;
    bool found = false;
    if (uint32_t e = l.place(first + static_cast<uint32_t>(k) + l.st.s, p, found)) return e;
    if (!found) break;
    // The key belongs to the joiner, so it carries the member's name and number, with the joiner's
    // own number as clip.
    label_with(label, image_text(image::kDirectPrefix), run.egs[k]);
    l.keep(p, type, label, nullptr, run.egs[k].rnr.tlnrnr, j.rnr.tlnrnr, VS_RUFAMEG_PROZEDUR, VS_RUFBEIPROZ_AUS,
           VS_MEHRFACH_NONE);
  }
  return 0;
}

uint32_t direct_key_to_joiner(EngineLayout& l, uint32_t start, vs_tatyp_t type) {
  const vs_eginfo2_t& j = joiner(l.run);
  char label[32];
  Placed p;
  bool found = false;
  if (uint32_t e = l.place(start, p, found)) return e;
  // place() has already put the missing key into l.cap, which the handler passes on.
  if (!found) return 0;
  label_with(label, image_text(image::kDirectPrefix), j);
  l.keep(p, type, label, nullptr, j.rnr.tlnrnr, l.m.rnr.tlnrnr, VS_RUFAMEG_PROZEDUR, VS_RUFBEIPROZ_AUS,
         VS_MEHRFACH_NONE);
  return 0;
}

// Only the joiner gets keys, one per team number from position 2. Existing members need none and
// report that they fit.
uint32_t layout_makler(Run& run, size_t index, std::vector<Placed>& out, uint32_t& cap) {
  EngineLayout l{run, run.egs[index], out, Search{}};
  if (index == run.e) {
    if (!run.trial)
      if (uint32_t e = intern_taste_set(run, l.m, 1)) return e;
    if (uint32_t e = number_keys(l, 2, false)) return e;
  }
  cap = l.cap;
  return 0;
}

// The joiner gets a direct key to each member from 2 on. A member already has keys to the e - 1
// others, so its new one starts at e + 1: with three members, 2 and 3 are taken and the search
// begins at 4.
uint32_t layout_top(Run& run, size_t index, std::vector<Placed>& out, uint32_t& cap) {
  EngineLayout l{run, run.egs[index], out, Search{}};
  if (index == run.e) {
    if (!run.trial)
      if (uint32_t e = intern_taste_set(run, l.m, 1)) return e;
    if (uint32_t e = direct_keys(l, 2, VS_TATYP_DT)) return e;
  } else if (uint32_t e = direct_key_to_joiner(l, run.e + 1, VS_TATYP_DT)) {
    return e;
  }
  cap = l.cap;
  return 0;
}

// Number keys come first and direct keys behind them. With four numbers and two members the joiner
// starts numbers at 2 and direct keys at 6 and 7. A member has the other one at 6, so its key to
// the joiner is sought from 4 + 2 + 1 = 7.
uint32_t layout_reihe(Run& run, size_t index, std::vector<Placed>& out, uint32_t& cap) {
  EngineLayout l{run, run.egs[index], out, Search{}};
  if (index == run.e) {
    if (!run.trial)
      if (uint32_t e = intern_taste_set(run, l.m, 1)) return e;
    if (uint32_t e = number_keys(l, 2, false)) return e;
    if (uint32_t e = direct_keys(l, 2 + run.n, VS_TATYP_DT)) return e;
  } else if (uint32_t e = direct_key_to_joiner(l, run.n + run.e + 1, VS_TATYP_DT)) {
    return e;
  }
  cap = l.cap;
  return 0;
}

uint32_t layout_console(Run& run, size_t index, std::vector<Placed>& out, uint32_t& cap) {
  EngineLayout l{run, run.egs[index], out, Search{}};
  if (index == run.e) {
    // On a console the personal key belongs at 6, not 1, because the number keys start at 1.
    if (!run.trial)
      if (uint32_t e = intern_taste_set(run, l.m, 6)) return e;
    if (uint32_t e = number_keys(l, 1, true)) return e;
    // Without number keys the function keys start unshifted.
    if (run.n == 0) l.st.f = true;
    struct Feature {
      vs_talm_t lm;
      size_t label;
      vs_bool_t complete;
    };
    // The order of the rows is the order on the console, as each search starts behind the key
    // before it.
    static constexpr Feature kFeatures[5] = {
        {static_cast<vs_talm_t>(13), image::kCallCost, static_cast<vs_bool_t>(0)},
        {static_cast<vs_talm_t>(37), image::kCallVariant, static_cast<vs_bool_t>(0)},
        {static_cast<vs_talm_t>(32), image::kTransfer, static_cast<vs_bool_t>(1)},
        {static_cast<vs_talm_t>(38), image::kCallList, static_cast<vs_bool_t>(0)},
        {static_cast<vs_talm_t>(39), image::kConsole, static_cast<vs_bool_t>(1)},
    };
    uint32_t start = 2 * l.st.s + 7;
    for (const Feature& f : kFeatures) {
      if (l.stop) break;
      Placed p;
      bool found = false;
      if (uint32_t e = l.place(start, p, found)) return e;
      if (!found) break;
      // Must happen before the trial check, so that a trial run walks through the same positions
      // as a real one.
      start = p.info.pos + 1;
      if (run.trial) continue;
      p.info.typ = VS_TATYP_FKT;
      std::memset(p.info.talabel.talabel, 0, 32);
      std::memcpy(p.info.talabel.talabel, image_text(f.label), strnlen(image_text(f.label), 31));
      p.info.ftaattr.verknart = VS_TALMVERKNART_VERKETTEN;
      vs_talminfo2_t entry{};
      entry.lm = f.lm;
      // The pointer to this entry is not set yet; team_taste_commit does that once the key has
      // stopped moving.
      entry.lmvollst = f.complete;
      // The call-variant switch acts on the console team's own tenant.
      if (entry.lm == VS_TALM_ANRVAR_UMST) entry.firmanr = run.tenant;
      p.entries.push_back(entry);
      out.push_back(std::move(p));
    }
    l.st.f = true;
    if (uint32_t e = direct_keys(l, 15, VS_TATYP_DP)) return e;
  } else {
    l.st.f = true;
    // Matches the joiner's layout, where direct keys begin at 15: with one existing member the
    // search starts at 15, with two at 16.
    if (uint32_t e = direct_key_to_joiner(l, run.e + 14, VS_TATYP_DP)) return e;
  }
  cap = l.cap;
  return 0;
}

using Handler = uint32_t (*)(Run&, size_t, std::vector<Placed>&, uint32_t&);

// Rows: team kinds 1-5; columns: hardware classes 0-8.
Handler g_handlers[5][9];

// Every run fills the table anew with the same values. For consoles only classes 5 and 8 have a
// layout; the null in the others makes the run fail with 35.
void handlers_fill() {
  for (int cls = 0; cls < 9; ++cls) {
    g_handlers[0][cls] = layout_chefsek;
    g_handlers[1][cls] = layout_makler;
    g_handlers[2][cls] = layout_top;
    g_handlers[3][cls] = layout_reihe;
    g_handlers[4][cls] = cls == 5 || cls == 8 ? layout_console : nullptr;
  }
}

// Kind and class are checked before they index the table, so an unknown one gives null and no
// access outside it.
Handler handler_get(uint32_t kind, uint32_t hw) {
  const uint32_t cls = hw_class(hw);
  if (kind < 1 || kind > 5 || cls == kNoClass) return nullptr;
  return g_handlers[kind - 1][cls];
}

// Shared by all runs. Results point into it, so a caller must read the list before the next run
// clears it.
vs_eg_teamcap_t g_caps[30];

kfgr_result_t<vs_eg_teamcaplist_t> caps_result(uint32_t count) {
  kfgr_result_t<vs_eg_teamcaplist_t> r;
  r.value.vs_eg_teamcaplist_t_len = count;
  r.value.vs_eg_teamcaplist_t_val = g_caps;
  return r;
}

// A refusal is a valid result with a single entry, the joiner and the reason. Entries filled in
// earlier are wiped.
kfgr_result_t<vs_eg_teamcaplist_t> refusal(const vs_eginfo2_t& j, uint32_t cap) {
  std::memset(g_caps, 0, sizeof(g_caps));
  std::memcpy(g_caps[0].rnr.tlnrnr, j.rnr.tlnrnr, 4);
  g_caps[0].cap = cap;
  return caps_result(1);
}

kfgr_result_t<vs_eg_teamcaplist_t> failure(uint32_t code) {
  kfgr_result_t<vs_eg_teamcaplist_t> r;
  kfgr_status_set_error(r, code);
  return r;
}

bool old_generation(uint32_t hw) { return hw == 2 || hw == 3; }
// Compares the class, whereas old_generation() compares the hardware type itself; the two number
// ranges must not be mixed up.
bool new_generation(uint32_t hw) {
  const uint32_t cls = hw_class(hw);
  return cls >= 3 && cls <= 8;
}

}  // namespace

namespace {

// Writes at once and not through the collected keys, so it relies on the transaction that the
// caller opened. A terminal without a personal key is left alone and is no error.
uint32_t intern_taste_set(Run& run, const vs_eginfo2_t& m, uint32_t wanted) {
  dbv_client_t* c = kfgr::client();
  std::vector<uint32_t> ids;
  if (uint32_t e = terminal_keys_get(id_of(m.egid), ids)) return e;
  uint32_t personal = 0;
  uint8_t t[kTaste];
  for (uint32_t id : ids) {
    uint32_t key = id;
    if (dbv041__01_get_taste_by_id(&key, t, c) == DBV_OK && t[DBX__A04101_TYP_OFFSET] == 1) {
      // The loop must stop here, because t has to keep the record of the personal key for the
      // lines that follow.
      personal = id;
      break;
    }
  }
  if (!personal) return 0;
  // Saved before a move, and written at the end to whatever position the key then has.
  uint8_t barring[1] = {t[DBX__A04101_DUWA_SPERR_GRP_OFFSET]};
  const bool at_wanted = t[DBX__A04101_TASTEN_NR_OFFSET] == wanted;
  const bool manager = is_manager(run);
  // A manager's key goes on even when it is in place, since its ringing still has to be changed.
  if (at_wanted && !manager) return 0;
  kfgr_result_t<vs_tainfo2_t> k = kfgr__vs_tainfo2_get(make_id(personal));
  if (!k.ok) return k.errorinfo.code;
  vs_tainfo2_t info = k.value;
  if (!at_wanted && personal_key_movable(personal)) {
    // A search state and a claimed set of its own, so this search leaves the layout's state as it
    // was.
    Search st;
    st.f = true;
    Placed p;
    bool found = false;
    std::set<uint32_t> none;
    if (uint32_t e = free_taste_find(st, run.kind, wanted, m, true, none, p, found)) return e;
    // The key moves only if the search lands exactly on the wanted place. Otherwise it stays where
    // it is and only its settings are written.
    if (found && p.info.pos == wanted) {
      if (uint32_t e = personal_key_move(personal, id_of(p.info.taid))) return e;
      // After the move the personal key goes by the id of the place found, so both the id and the
      // record to be written have to follow.
      personal = id_of(p.info.taid);
      info.taid = p.info.taid;
      info.pos = wanted;
      std::memset(info.talabel.talabel, 0, 32);
      std::memcpy(info.talabel.talabel, image_text(image::kPersonal), strnlen(image_text(image::kPersonal), 31));
      // Marks the position as given out for the handler's own searches, which run after this.
      run.claimed[id_of(m.egid)].insert(wanted);
    }
  }
  if (manager) {
    info.gtaattr.rufameg = VS_RUFAMEG_PROZEDUR;
    info.gtaattr.rufbeiproz = VS_RUFBEIPROZ_AUS;
  } else {
    info.gtaattr.rufameg = VS_RUFAMEG_FEST;
    info.gtaattr.rufbeiproz = VS_RUFBEIPROZ_NONE;
  }
  preference_fill(info);
  kfgr_result_t<vs_bool_t> w = kfgr__vs_tainfo2_set(info);
  if (!w.ok) return w.errorinfo.code;
  if (!w.value) return codes::kViewFailed;
  uint8_t pos[5];
  if (dbv041__05_get_taste_react(&personal, pos, c) != DBV_OK) return codes::kViewFailed;
  if (dbv041__11_set_taste_duwa_spgrp(pos, barring, c) != DBV_OK) return codes::kViewFailed;
  return 0;
}

}  // namespace

// The joiner is checked first, then the room in the team and on each terminal, and only then are
// keys laid out. Refusals come back as a list with reasons, failures as an error status. Both end
// the run before the commit.
kfgr_result_t<vs_eg_teamcaplist_t> kfgr_team_layout_build(vs_teamtlninfo2_arg_t* request, uint32_t trial) {
  std::memset(g_caps, 0, sizeof(g_caps));
  handlers_fill();
  if (!request) return failure(codes::kBadInput);
  Run run;
  run.req = request;
  run.trial = trial != 0;
  vs_teamtlninfo2_t& req = request->teamtlninfo2;
  run.team_id = id_of(req.teamid);
  uint8_t team[kTeam];
  if (team_read(run.team_id, team) != DBV_OK) return failure(codes::kMissing);
  run.kind = layout_kind(team[DBX__A05201_TEAM_ART_OFFSET]);
  // A console team's stored kind includes its tenant: 6 gives tenant 2. The layout itself uses
  // kind 5 for all of them.
  if (console_team(team[DBX__A05201_TEAM_ART_OFFSET])) run.tenant = team[DBX__A05201_TEAM_ART_OFFSET] - 4u;
  if (!kfgr_teamtyp_valid(run.kind)) return failure(24);
  // This changes the caller's request: the number count has no meaning in teams of kinds 1 and 3.
  if (run.kind == 1 || run.kind == 3) req.anz_teamrnr = 0;
  else if (req.anz_teamrnr > 30) return failure(codes::kBadInput);

  // Commit mode writes everything of the run together, or nothing.
  kfgr_transaction tx;
  if (!run.trial && !tx_usable(tx)) return failure(kfgr_dbv_error_map(tx.begin_result()));

  if (uint32_t e = members_get(run.team_id, true, run.members)) return failure(e);
  Members all;
  // The second reading keeps every position of a terminal, which the partner search and the check
  // for taken positions need.
  if (uint32_t e = members_get(run.team_id, false, all)) return failure(e);
  for (const Member& m : all.list) run.positions[m.egid].push_back(m.pos);
  for (const Member& m : run.members.list) {
    kfgr_result_t<vs_eginfo2_t> eg = kfgr__vs_eginfo2_get(make_id(m.egid));
    if (!eg.ok) return failure(eg.errorinfo.code);
    run.egs.push_back(eg.value);
  }
  // Fixed before the joiner is appended, because the handlers compare their index with it.
  run.e = static_cast<uint32_t>(run.egs.size());
  const vs_eginfo2_t& j = req.eginfo2;
  const uint32_t jhw = static_cast<uint32_t>(j.egtyphw);

  if (uint32_t suit = kfgr_eg_team_suit_check(j); suit != KFGR_TEAMCAP_FITS) return refusal(j, suit);
  for (const vs_eginfo2_t& m : run.egs) {
    const uint32_t hw = static_cast<uint32_t>(m.egtyphw);
    // Old and new terminals cannot share a team, whichever of the two is the one that joins.
    if ((old_generation(jhw) && new_generation(hw)) || (new_generation(jhw) && old_generation(hw)))
      return refusal(j, KFGR_TEAMCAP_GENERATION);
  }
  {
    uint32_t egid = id_of(j.egid);
    uint8_t eg[kEg];
    if (dbv040__01_get_endgeraet_by_id(&egid, eg, kfgr::client()) != DBV_OK) return failure(codes::kViewFailed);
    // Room for a 16-byte head and eight entries of eight bytes. The buffer's own size, 80, is put
    // into its first two bytes before the call.
    uint8_t teams[16 + 8 * 8] = {};
    platform::put_u16(teams, 0, sizeof(teams));
    if (dbv040__10_get_eg_ass_team_div1(eg + DBX__A04001_RAHMENNR_OFFSET, teams, kfgr::client()) != DBV_OK)
      return failure(codes::kViewFailed);
    // The terminal is already in some team. That rules out old terminals altogether and others
    // only for a console team.
    if (get_u32(teams, 8) + get_u32(teams, 12) > 0) {
      if (old_generation(jhw)) return refusal(j, KFGR_TEAMCAP_OLD_IN_TEAM);
      if (run.kind == 5) return refusal(j, KFGR_TEAMCAP_CONSOLE);
    }
  }
  kfgr_result_t<uint32_t> limit = kfgr_team_pos_max_get(run.kind);
  if (!limit.ok) return failure(limit.errorinfo.code);
  // Besides the overall limit, a team of kind 1 takes at most three managers and three
  // secretaries.
  if (run.e >= limit.value || (run.kind == 1 && run.members.chefs >= 3 && req.teamtlntyp == VS_TEAMTLNTYP_CHEF) ||
      (run.kind == 1 && run.members.secs >= 3 && req.teamtlntyp == VS_TEAMTLNTYP_SEK))
    return refusal(j, KFGR_TEAMCAP_FULL);
  for (const vs_eginfo2_t& m : run.egs)
    if (same_number(m.rnr.tlnrnr, j.rnr.tlnrnr)) return refusal(j, KFGR_TEAMCAP_TAKEN);
  for (const Member& m : all.list)
    for (int i = 0; i < 3; ++i)
      if (req.pos[i] && req.pos[i] == m.pos) return refusal(j, KFGR_TEAMCAP_TAKEN);
  if (!run.trial)
    for (int i = 0; i < 3; ++i)
      if (req.pos[i] > limit.value) return failure(2);

  if (uint32_t e = team_numbers_all(run.team_id, run.numbers)) return failure(e);
  // Numbers the team already has outweigh the request: with two numbers in the team and four
  // requested, two are laid out.
  run.n = run.numbers.empty() ? req.anz_teamrnr : static_cast<uint32_t>(run.numbers.size());

  kfgr_result_t<uint32_t> room = kfgr_eg_team_capacity_check(j, run.e, run.n, run.kind);
  if (!room.ok) return failure(room.errorinfo.code);
  if (room.value != KFGR_TEAMCAP_FITS) return refusal(j, KFGR_TEAMCAP_NO_KEYS);
  // Free keys an existing member must have: a pair in kind 1, none in kind 2, eleven in kind 5 and
  // one otherwise.
  const uint32_t per_member = run.kind == 1 ? 2 : run.kind == 5 ? 11 : run.kind == 2 ? 0 : 1;
  uint32_t short_members = 0;
  for (const vs_eginfo2_t& m : run.egs) {
    kfgr_result_t<uint32_t> free = free_key_count(m);
    if (!free.ok) return failure(free.errorinfo.code);
    if (free.value >= per_member) continue;
    std::memcpy(g_caps[short_members].rnr.tlnrnr, m.rnr.tlnrnr, 4);
    g_caps[short_members++].cap = KFGR_TEAMCAP_NO_KEYS;
  }
  // Here the list holds only the members that lack keys, packed from the front, and not the whole
  // team.
  if (short_members) return caps_result(short_members);

  run.egs.push_back(j);
  const uint32_t count = run.e + 1;
  std::vector<Placed> collected;
  std::vector<Placed> joiner_keys;
  // Runs backwards so that the joiner, who stands last, is laid out first: the members' direct
  // keys need his finished keys to find their partners.
  for (size_t i = count; i-- > 0;) {
    const vs_eginfo2_t& m = run.egs[i];
    Handler h = handler_get(run.kind, static_cast<uint32_t>(m.egtyphw));
    if (!h) return failure(35);
    std::vector<Placed> keys;
    uint32_t cap = KFGR_TEAMCAP_FITS;
    if (uint32_t e = h(run, i, keys, cap)) return failure(e);
    // Entry i belongs to egs[i], so the list comes out in member order with the joiner last,
    // although it is filled from the end.
    std::memcpy(g_caps[i].rnr.tlnrnr, m.rnr.tlnrnr, 4);
    g_caps[i].cap = cap;
    if (!run.trial && (run.kind == 1 || run.kind == 5)) {
      if (i == run.e) {
        // The joiner's own direct keys carry no partner; the link is stored only on the member's
        // side.
        for (Placed& p : keys)
          if (p.info.typ == VS_TATYP_DP) p.info.gtaattr.partnerid = vs_id_t{};
        // Copied, because the original keys are moved into collected at the end of this round.
        joiner_keys = keys;
      } else if (cap == KFGR_TEAMCAP_FITS || cap == KFGR_TEAMCAP_SHIFTED) {
        // The member's direct key to the joiner is the partner of the joiner's key to it.
        if (keys.empty()) return failure(54);
        auto own = std::find_if(keys.begin(), keys.end(), [](const Placed& p) { return p.info.typ == VS_TATYP_DP; });
        if (own != keys.end()) {
          // The partner is the joiner's direct key whose target is this member's number.
          auto partner = std::find_if(joiner_keys.begin(), joiner_keys.end(), [&](const Placed& p) {
            return p.info.typ == VS_TATYP_DP && same_number(p.info.gtaattr.gehrnr.tlnrnr, m.rnr.tlnrnr);
          });
          if (partner == joiner_keys.end()) return failure(16);
          // Changes the key inside keys, so the link travels along when the key is moved to
          // collected.
          own->info.gtaattr.partnerid = partner->info.taid;
        }
      }
    }
    for (Placed& p : keys) collected.push_back(std::move(p));
  }
  // The trial ends here with one entry for each member and the joiner, before anything is written.
  if (run.trial) return caps_result(count);
  // A member whose keys do not fit refuses the join: nothing is written.
  for (uint32_t i = 0; i < count; ++i)
    if (g_caps[i].cap != KFGR_TEAMCAP_FITS && g_caps[i].cap != KFGR_TEAMCAP_SHIFTED) return caps_result(count);

  uint32_t egid = id_of(j.egid);
  uint8_t eg[kEg];
  if (dbv040__01_get_endgeraet_by_id(&egid, eg, kfgr::client()) != DBV_OK) return failure(codes::kViewFailed);
  if (ring_main_get(eg, true)) return failure(codes::kViewFailed);
  // One membership per wanted position, so a terminal that takes two positions is connected twice.
  // Unlike in the planning check, a zero is skipped and does not end the list.
  for (int i = 0; i < 3; ++i) {
    if (!req.pos[i]) continue;
    uint8_t membership[DBX__R05101_TEAM_EG_SIZE] = {static_cast<uint8_t>(req.pos[i]),
                                                    static_cast<uint8_t>(req.teamtlntyp)};
    if (dbv040__01_conn_eg_to_team(membership, eg + DBX__A04001_RAHMENNR_OFFSET, &run.team_id, kfgr::client()) !=
        DBV_OK)
      return failure(codes::kViewFailed);
  }
  if (uint32_t e = team_taste_commit(run.team_id, collected)) return failure(e);
  // Only this makes the personal key, the memberships and the team keys lasting; each earlier
  // return leaves without it.
  if (uint32_t v = tx.commit()) return failure(kfgr_dbv_error_map(v));
  return caps_result(count);
}
