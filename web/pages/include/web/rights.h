// Option lists of enumerated settings: each set is a constant table of {value, page text}. The
// forms offer the texts, the browser sends a text back, and the parse operations turn it into
// the value again (an exact, case-sensitive match in the page language; anything else gives 0).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace web {

struct OptionRow {
  uint32_t value;
  int text;  // page text number
};

struct OptionSet {
  const OptionRow* rows;
  size_t count;
};

// The text of `value` in `language`; "" for a value outside the set.
const char* option_text(const OptionSet& set, uint32_t language, uint32_t value);
// The value whose text equals `text` exactly; 0 for no match (rows of value 0 never match).
uint32_t option_parse(const OptionSet& set, uint32_t language, const std::string& text);

// User-group rights.
extern const OptionSet kRightUm, kRightIvm, kRightAcd, kRightAcdStat, kRightVdl, kRightAatt, kRightVexa,
    kRightQixo, kRightOnOff, kRightRsa, kRightZlt;
// Call-distribution group settings.
extern const OptionSet kAcdGrpBtzus, kAcdGrpAgentSuchVer, kAcdGrpAnrSuchVerPrio, kAcdGrpQueue,
    kAcdGrpNbzUnterbrechbar, kAcdGrpBegrText, kAcdGrpVerbindungsart, kAcdGrpAutoHeraus, kAcdGrpMoh;

inline const char* right_um_text(uint32_t l, uint32_t v) { return option_text(kRightUm, l, v); }
inline const char* right_ivm_text(uint32_t l, uint32_t v) { return option_text(kRightIvm, l, v); }
inline const char* right_acd_text(uint32_t l, uint32_t v) { return option_text(kRightAcd, l, v); }
inline const char* right_acdstat_text(uint32_t l, uint32_t v) { return option_text(kRightAcdStat, l, v); }
inline const char* right_vdl_text(uint32_t l, uint32_t v) { return option_text(kRightVdl, l, v); }
inline const char* right_aatt_text(uint32_t l, uint32_t v) { return option_text(kRightAatt, l, v); }
inline const char* right_vexa_text(uint32_t l, uint32_t v) { return option_text(kRightVexa, l, v); }
inline const char* right_qixo_text(uint32_t l, uint32_t v) { return option_text(kRightQixo, l, v); }
inline const char* right_onoff_text(uint32_t l, uint32_t v) { return option_text(kRightOnOff, l, v); }
inline const char* right_rsa_text(uint32_t l, uint32_t v) { return option_text(kRightRsa, l, v); }
inline const char* right_zlt_text(uint32_t l, uint32_t v) { return option_text(kRightZlt, l, v); }
inline const char* acdgrp_moh_text(uint32_t l, uint32_t v) { return option_text(kAcdGrpMoh, l, v); }

inline uint32_t right_um_parse(uint32_t l, const std::string& t) { return option_parse(kRightUm, l, t); }
inline uint32_t right_ivm_parse(uint32_t l, const std::string& t) { return option_parse(kRightIvm, l, t); }
inline uint32_t right_acd_parse(uint32_t l, const std::string& t) { return option_parse(kRightAcd, l, t); }
inline uint32_t right_acdstat_parse(uint32_t l, const std::string& t) { return option_parse(kRightAcdStat, l, t); }
inline uint32_t right_vdl_parse(uint32_t l, const std::string& t) { return option_parse(kRightVdl, l, t); }
inline uint32_t right_aatt_parse(uint32_t l, const std::string& t) { return option_parse(kRightAatt, l, t); }
inline uint32_t right_vexa_parse(uint32_t l, const std::string& t) { return option_parse(kRightVexa, l, t); }
inline uint32_t right_qixo_parse(uint32_t l, const std::string& t) { return option_parse(kRightQixo, l, t); }
inline uint32_t right_onoff_parse(uint32_t l, const std::string& t) { return option_parse(kRightOnOff, l, t); }
inline uint32_t right_rsa_parse(uint32_t l, const std::string& t) { return option_parse(kRightRsa, l, t); }
inline uint32_t right_zlt_parse(uint32_t l, const std::string& t) { return option_parse(kRightZlt, l, t); }
inline uint32_t acdgrp_btzus_parse(uint32_t l, const std::string& t) { return option_parse(kAcdGrpBtzus, l, t); }
inline uint32_t acdgrp_agentsuchver_parse(uint32_t l, const std::string& t) {
  return option_parse(kAcdGrpAgentSuchVer, l, t);
}
inline uint32_t acdgrp_anrsuchverprio_parse(uint32_t l, const std::string& t) {
  return option_parse(kAcdGrpAnrSuchVerPrio, l, t);
}
inline uint32_t acdgrp_queue_parse(uint32_t l, const std::string& t) { return option_parse(kAcdGrpQueue, l, t); }
inline uint32_t acdgrp_nbzunterbrechbar_parse(uint32_t l, const std::string& t) {
  return option_parse(kAcdGrpNbzUnterbrechbar, l, t);
}
inline uint32_t acdgrp_begrtext_parse(uint32_t l, const std::string& t) { return option_parse(kAcdGrpBegrText, l, t); }
inline uint32_t acdgrp_verbindungsart_parse(uint32_t l, const std::string& t) {
  return option_parse(kAcdGrpVerbindungsart, l, t);
}
inline uint32_t acdgrp_autoheraus_parse(uint32_t l, const std::string& t) {
  return option_parse(kAcdGrpAutoHeraus, l, t);
}
inline uint32_t acdgrp_moh_parse(uint32_t l, const std::string& t) { return option_parse(kAcdGrpMoh, l, t); }

// The open/close flag of a call-distribution group: "No" 0, "Yes" 1, any other value "???";
// only "Yes" reads back as 1.
const char* acdgrp_openclose_text(uint32_t language, uint32_t value);
uint32_t acdgrp_openclose_parse(uint32_t language, const std::string& text);

}  // namespace web
