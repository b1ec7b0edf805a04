// CandidateCache: what the terminals of one sheet may be, asked of the system once per key and
// kept for the life of the sheet: candidate hardware types and valid protocols (per terminal
// type), which hardware-grid columns apply (per hardware type; asked per terminal from
// interface version 6), the add-on keypad options of a hardware type, system parameters, and
// the ringing tunes of a hardware type. A failed query is shown, stores nothing and answers an
// empty list or 0, so the next request asks again.
#pragma once

#include <telvoidl/telvo.h>

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace frvsubscriber {

class CTlnDlgData;

// One call variant a "switch call variant" feature may name: its display text
// "variant / Fa. tenant: name", the variant number, and the tenant's id and number.
struct CallVariantEntry {
  std::string text;
  uint32_t variant = 0;
  vs_id_t faid{};
  unsigned fanr = 0;
};

// The tune kinds of the settings page: internal and external tunes.
enum TuneKind : uint32_t { kTuneInternal = 4096, kTuneExternal = 2048 };

class CandidateCache {
 public:
  explicit CandidateCache(CTlnDlgData& data) : data_(data) {}

  void GetHardwareCandidates(const vs_id_t& egid, std::vector<vs_egtyphw_t>& out);
  void GetProtocolCandidates(const vs_id_t& egid, std::vector<vs_protokoll_t>& out);
  // Bit k set: column k+1 of the hardware grid applies.
  uint32_t GetCellApplicability(const vs_id_t& egid, vs_egtyp_t egtyp, vs_egtyphw_t hardware);
  uint32_t GetKeypadOptions(vs_egtyphw_t hardware);
  uint32_t GetSystemParameter(vs_sysparam_t parameter);
  // The texts of the tunes a terminal's hardware type offers for `kind`.
  std::vector<std::string> GetTuneList(const vs_id_t& egid, uint32_t kind);
  // The call variants of every tenant (from interface version 5), read at the first use through
  // the valid references of feature 37 of terminal `egid`; an error is shown and keeps what was
  // read so far.
  const std::vector<CallVariantEntry>& CallVariants(const vs_id_t& egid);

 private:
  vs_egtyp_t TerminalType(const vs_id_t& egid) const;
  vs_egtyphw_t HardwareType(const vs_id_t& egid) const;

  CTlnDlgData& data_;
  std::map<std::pair<uint32_t, uint32_t>, std::vector<std::string>> tunes_;
  std::map<uint32_t, std::vector<vs_egtyphw_t>> hardware_;
  std::map<uint32_t, std::vector<vs_protokoll_t>> protocols_;
  std::map<uint32_t, uint32_t> applicability_;
  std::map<uint32_t, uint32_t> keypads_;
  std::map<uint32_t, uint32_t> sysparams_;
  std::vector<CallVariantEntry> call_variants_;
};

}  // namespace frvsubscriber
