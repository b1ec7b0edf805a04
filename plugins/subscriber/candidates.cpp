/*
 * Answers what a terminal or hardware type may be set to, asking the server once and keeping the
 * answer for the next caller. Each lookup follows one path: find the key in its map, otherwise
 * open a TelvoSession inside reported(), copy the answer out and store it. When a request fails,
 * the caller gets 0 or no entries and the next call asks again. Keys are deliberately coarse, such
 * as the terminal type, so one terminal's answer serves all others of its kind.
 */
#include "frvsubscriber/candidates.h"

#include <memory>

#include "ferovan/guards.h"
#include "frvsubscriber/dlg_data.h"
#include "frvsubscriber/module.h"
#include "frvtools/enumtexts.h"
#include "frvtools/error.h"
#include "frvtools/report.h"
#include "frvtools/service_calls.h"
#include "frvtools/service_session.h"
#include "frvtools/telvo_for.h"

namespace frvsubscriber {

namespace com = platform::com;
using frvtools::TelvoSession;

vs_egtyp_t CandidateCache::TerminalType(const vs_id_t& egid) const {
  TerminalRow row;
  data_.GetTerminalRow(egid, row);
  return row.egtyp;
}

vs_egtyphw_t CandidateCache::HardwareType(const vs_id_t& egid) const {
  TerminalRow row;
  data_.GetTerminalRow(egid, row);
  return FrvGetEgtyphwFromString(row.hardware.c_str());
}

// Appends to out without clearing it, so the caller passes an empty vector if it wants just the
// candidates. The first terminal of a type is the one sent to the server; later ones of that type
// get its list.
void CandidateCache::GetHardwareCandidates(const vs_id_t& egid, std::vector<vs_egtyphw_t>& out) {
  const uint32_t key = static_cast<uint32_t>(TerminalType(egid));
  if (auto it = hardware_.find(key); it != hardware_.end()) {
    out.insert(out.end(), it->second.begin(), it->second.end());
    return;
  }
  std::vector<vs_egtyphw_t> list;
  if (!frvtools::reported(trace_channel(), 0, [&] {
        TelvoSession session;
        vs_id_t id = egid;
        vs_egtyphwlist_t* answer = nullptr;
        OwnedList<vs_egtyphwlist_t> owned(session.telvo()->egtyphwlist_get_cand(&id, &answer), answer);
        // The entries are copied before the answer's owner goes out of scope at the end of the
        // lambda; the list outlives the session.
        list.assign(answer->vs_egtyphwlist_t_val, answer->vs_egtyphwlist_t_val + answer->vs_egtyphwlist_t_len);
        return true;
      }))
    return;
  // Reached only after a successful request, so an error is not remembered as an empty list.
  out.insert(out.end(), list.begin(), list.end());
  hardware_[key] = std::move(list);
}

void CandidateCache::GetProtocolCandidates(const vs_id_t& egid, std::vector<vs_protokoll_t>& out) {
  const uint32_t key = static_cast<uint32_t>(TerminalType(egid));
  if (auto it = protocols_.find(key); it != protocols_.end()) {
    out.insert(out.end(), it->second.begin(), it->second.end());
    return;
  }
  std::vector<vs_protokoll_t> list;
  if (!frvtools::reported(trace_channel(), 0, [&] {
        TelvoSession session;
        vs_id_t id = egid;
        // The request takes a list of terminals; this one has a single element that points at the
        // local copy, which must stay alive during the call.
        vs_egidlist_t ids{1, &id};
        vs_protokolllist_t* answer = nullptr;
        OwnedList<vs_protokolllist_t> owned(session.telvo()->protokolllist_get_valid(&ids, &answer), answer);
        list.assign(answer->vs_protokolllist_t_val, answer->vs_protokolllist_t_val + answer->vs_protokolllist_t_len);
        return true;
      }))
    return;
  out.insert(out.end(), list.begin(), list.end());
  protocols_[key] = std::move(list);
}

uint32_t CandidateCache::GetCellApplicability(const vs_id_t& egid, vs_egtyp_t egtyp, vs_egtyphw_t hardware) {
  const uint32_t version = data_.InterfaceVersion();
  // Up to version 3 there is no such request, so bits 0 to 15 are all set and no column is barred.
  if (version <= 3) return 0xFFFF;
  const uint32_t key = static_cast<uint32_t>(hardware);
  // Up to version 5 the request names no single terminal, so its answer can be shared. From
  // version 6 on it carries the egid, the answer may differ between terminals of one hardware
  // type, and it is fetched each time.
  if (version <= 5)
    if (auto it = applicability_.find(key); it != applicability_.end()) return it->second;
  uint32_t flags = 0;
  if (!frvtools::reported(trace_channel(), 0, [&] {
        TelvoSession session;
        unsigned int* answer = nullptr;
        if (version <= 5) {
          vs_tlnhwappl_get_arg_t arg{egtyp, hardware};
          flags = frvtools::take_block(frvtools::need_interface<telvo::ITelvo4>(session)->tlnhwappl_get(&arg, &answer), answer);
        } else {
          vs_tlnhwappl_get2_arg_t arg{egid, egtyp, hardware};
          flags = frvtools::take_block(frvtools::need_interface<telvo::ITelvo6>(session)->tlnhwappl_get2(&arg, &answer), answer);
        }
        return true;
      }))
    return 0;
  if (version <= 5) applicability_[key] = flags;
  return flags;
}

uint32_t CandidateCache::GetKeypadOptions(vs_egtyphw_t hardware) {
  // The request needs ITelvo2, so below version 2 no options are reported and no session is
  // opened.
  if (data_.InterfaceVersion() <= 1) return 0;
  const uint32_t key = static_cast<uint32_t>(hardware);
  if (auto it = keypads_.find(key); it != keypads_.end()) return it->second;
  uint32_t flags = 0;
  if (!frvtools::reported(trace_channel(), 0, [&] {
        TelvoSession session;
        unsigned int* answer = nullptr;
        vs_egtyphw_t type = hardware;
        flags = frvtools::take_block(frvtools::need_interface<telvo::ITelvo2>(session)->egadapter_get_cand(&type, &answer), answer);
        return true;
      }))
    return 0;
  // A successful answer of 0 is stored too and not asked for again, unlike the 0 returned after an
  // error.
  keypads_[key] = flags;
  return flags;
}

// A return of 0 can mean either a parameter value of 0 or a failed request; callers that need a
// usable limit must allow for it.
uint32_t CandidateCache::GetSystemParameter(vs_sysparam_t parameter) {
  const uint32_t key = static_cast<uint32_t>(parameter);
  if (auto it = sysparams_.find(key); it != sysparams_.end()) return it->second;
  uint32_t value = 0;
  if (!frvtools::reported(trace_channel(), 0, [&] {
        TelvoSession session;
        unsigned int* answer = nullptr;
        value = frvtools::take_block(session.telvo()->sysparam_get(parameter, &answer), answer);
        return true;
      }))
    return 0;
  sysparams_[key] = value;
  return value;
}

std::vector<std::string> CandidateCache::GetTuneList(const vs_id_t& egid, uint32_t kind) {
  const auto key = std::make_pair(static_cast<uint32_t>(HardwareType(egid)), kind);
  // Indexing creates the entry at once, so an empty entry means "nothing known yet" rather than
  // "no tunes". A server that offers none is therefore asked on each call.
  std::vector<std::string>& entry = tunes_[key];
  if (!entry.empty()) return entry;
  std::vector<std::string> texts;
  frvtools::reported(trace_channel(), 0, [&] {
    TelvoSession session;
    com::ComPtr<telvo::ITelvo6> telvo6;
    // A server without tunes answers an empty list without a message.
    if (com::FAILED(frvtools::TelvoFor<telvo::ITelvo6>(session.telvo(), &telvo6))) return true;
    vs_trmellist_get_cand_arg_t arg{egid, kind};
    vs_trmellist_t* answer = nullptr;
    OwnedList<vs_trmellist_t> owned(telvo6->trmellist_get_cand(&arg, &answer), answer);
    // One buffer serves all entries; emplace_back makes a string of its own from it before the
    // next pass overwrites it.
    char text[201];
    for (u_int i = 0; i < answer->vs_trmellist_t_len; ++i)
      texts.emplace_back(FrvGetStringFromTrmel(text, sizeof text, answer->vs_trmellist_t_val[i]));
    return true;
  });
  entry = texts;
  return entry;
}

}  // namespace frvsubscriber
