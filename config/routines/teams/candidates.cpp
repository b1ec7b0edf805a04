// Whether a terminal can take part in a team: in a team still being planned, or in an existing
// team (the key-layout engine's trial run). Neither writes anything.
#include "layout_internal.h"

using namespace kfgr::teams;
namespace codes = kfgr::codes;

kfgr_result_t<unsigned int> kfgr__vs_eg_teamable(vs_eg_teamable_arg_t arg) {
  kfgr_result_t<unsigned int> r;
  // Two ways out: answer() gives a capability, also a refusing one, as a valid result; error()
  // means the question itself could not be settled.
  auto answer = [&](uint32_t cap) {
    r.value = cap;
    return r;
  };
  auto error = [&](uint32_t code) { return kfgr_status_set_error(r, code), r; };
  kfgr_result_t<vs_eginfo2_t> eg = kfgr__vs_eginfo2_get(arg.egid);
  if (!eg.ok) return error(eg.errorinfo.code);
  // Only the low byte of the team type counts.
  const uint32_t kind = static_cast<uint32_t>(arg.teamtyp) & 0xFF;
  if (!kfgr_teamtyp_valid(kind)) return error(codes::kBadInput);
  if (uint32_t suit = kfgr_eg_team_suit_check(eg.value); suit != KFGR_TEAMCAP_FITS) return answer(suit);
  if (kind == 1 && kfgr_rnr_user_flag_get(eg.value.rnr.tlnrnr) == 1) return error(361);
  kfgr_result_t<uint32_t> limit = kfgr_team_pos_max_get(kind);
  if (!limit.ok) return error(limit.errorinfo.code);
  // The terminal would come on top of those already planned, so with a limit of 8, seven planned
  // members pass and eight are full.
  if (arg.anz_neue_teamtln >= limit.value) return answer(KFGR_TEAMCAP_FULL);
  // The position list ends at its first zero.
  for (int i = 0; i < 3 && arg.pos_im_team[i]; ++i)
    if (arg.pos_im_team[i] > limit.value) return error(35);
  if (arg.anz_neue_teamtln >= 1)
    for (int i = 0; i < 3 && arg.pos_im_team[i]; ++i)
      if (arg.pos_im_team[i] == arg.pos_anderer_teamtln[i]) return answer(KFGR_TEAMCAP_TAKEN);
  uint32_t numbers = arg.anz_teamrnr;
  if ((kind == 2 || kind == 4) && numbers > 30) return error(codes::kBadInput);
  // Teams of kinds 1 and 3 have no number keys, so a count given by the caller must not enter the
  // capacity check.
  if (kind == 1 || kind == 3) numbers = 0;
  kfgr_result_t<uint32_t> room = kfgr_eg_team_capacity_check(eg.value, arg.anz_neue_teamtln, numbers, kind);
  if (!room.ok) return error(room.errorinfo.code);
  if (room.value != KFGR_TEAMCAP_FITS) return answer(room.value);
  // Planned teams of kinds 1-4 check every hardware class the same way; console teams are not
  // planned here.
  if (kind == 5 || hw_class(static_cast<uint32_t>(eg.value.egtyphw)) == kNoClass) return error(35);
  kfgr_result_t<uint32_t> free = free_key_count(eg.value);
  if (!free.ok) return error(free.errorinfo.code);
  // With nobody else planned there is no need to search for keys.
  if (arg.anz_neue_teamtln == 0) return answer(KFGR_TEAMCAP_FITS);
  // Both searches share this state and the claimed set, so the second one goes on from the first.
  Search st;
  std::set<uint32_t> claimed;
  for (uint32_t start : {2u, 3u}) {
    Placed p;
    bool found = false;
    if (uint32_t e = free_taste_find(st, kind, start, eg.value, false, claimed, p, found)) return error(e);
    if (!found) return answer(KFGR_TEAMCAP_NO_KEYS);
  }
  return answer(st.s ? KFGR_TEAMCAP_SHIFTED : KFGR_TEAMCAP_FITS);
}

kfgr_result_t<vs_eg_teamcaplist_t> kfgr__vs_eg_is_teamcand(vs_eg_is_teamcand_arg_t arg) {
  kfgr_result_t<vs_eg_teamcaplist_t> r;
  kfgr_result_t<vs_eginfo2_t> eg = kfgr__vs_eginfo2_get(arg.egid);
  if (!eg.ok) return kfgr_status_set_error(r, eg.errorinfo.code), r;
  kfgr_result_t<vs_teaminfo_t> team = kfgr__vs_teaminfo_get(arg.teamid);
  if (!team.ok) return kfgr_status_set_error(r, team.errorinfo.code), r;
  // Zeroed first, so a team type that matches no case below leaves the member type and number
  // count at 0.
  vs_teamtlninfo2_arg_t request{};
  vs_teamtlninfo2_t& q = request.teamtlninfo2;
  q.teamid = arg.teamid;
  q.eginfo2 = eg.value;
  for (int i = 0; i < 3; ++i) q.pos[i] = arg.pos_im_team[i];
  switch (static_cast<int32_t>(team.value.teamtyp)) {
    case 0: return kfgr_status_set_error(r, 24), r;
    // In a team of kind 1, positions 1 to 3 are managers and higher ones secretaries.
    case 1: q.teamtlntyp = arg.pos_im_team[0] <= 3 ? VS_TEAMTLNTYP_CHEF : VS_TEAMTLNTYP_SEK; break;
    case 2: q.teamtlntyp = VS_TEAMTLNTYP_MAKLER; q.anz_teamrnr = arg.anz_teamrnr; break;
    case 3: q.teamtlntyp = VS_TEAMTLNTYP_TOP; break;
    case 4: q.teamtlntyp = VS_TEAMTLNTYP_REIHE; q.anz_teamrnr = arg.anz_teamrnr; break;
    default: break;
  }
  // The 1 selects the trial run, which answers with one capability per terminal and returns before
  // the writing part.
  return kfgr_team_layout_build(&request, 1);
}
