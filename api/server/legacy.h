// Converters between the older and the newer layout of the records that older methods share
// with their successors (legacy rows) and that newer methods share with their predecessors
// (adapt rows). convert(dst, src) fills the whole destination (fields the source does
// not give are zero or the documented default) and answers false when a list it had to make
// could not be allocated (the destination then holds no list, count 0). Lists a converter makes
// come from the plain task allocator and are given back with release().
#pragma once

#include <telvoidl/telvo.h>

namespace telvo {

bool convert(vs_eginfo_t* d, const vs_eginfo2_t* s);
bool convert(vs_eginfo2_t* d, const vs_eginfo_t* s);
bool convert(vs_teamtlninfo_t* d, const vs_teamtlninfo2_t* s);
bool convert(vs_teamtlninfo2_t* d, const vs_teamtlninfo_t* s);
bool convert(vs_teamtlninfo2_arg_t* d, const vs_teamtlninfo_arg_t* s);
bool convert(vs_bginfo_t* d, const vs_bginfo3_t* s);
bool convert(vs_bginfo2_t* d, const vs_bginfo3_t* s);
bool convert(vs_talminfo_t* d, const vs_talminfo2_t* s);
bool convert(vs_talminfo2_t* d, const vs_talminfo_t* s);
bool convert(vs_tainfo_t* d, const vs_tainfo2_t* s);
bool convert(vs_tainfo2_t* d, const vs_tainfo_t* s);
bool convert(vs_firminfo_t* d, const vs_firminfo3_t* s);
bool convert(vs_firminfo3_t* d, const vs_firminfo_t* s);
bool convert(vs_firminfoarr_t* d, const vs_firminfo3arr_t* s);
bool convert(vs_firm_t* d, const vs_firm2_t* s);
bool convert(vs_firm2_t* d, const vs_firm3_t* s);
bool convert(vs_firm3_t* d, const vs_firm2_t* s);
bool convert(vs_sasinfo_t* d, const vs_sasinfo2_t* s);
bool convert(vs_sasinfo2_t* d, const vs_sasinfo_t* s);
bool convert(vs_bndlinfo_t* d, const vs_bndlinfo2_t* s);
bool convert(vs_bndlinfo2_t* d, const vs_bndlinfo_t* s);
bool convert(vs_ivminfo_t* d, const vs_ivminfo2_t* s);
bool convert(vs_ivminfo2_t* d, const vs_ivminfo_t* s);
bool convert(vs_aktlmanrufeinfo_t* d, const vs_aktlmanrufeinfo2_t* s);
bool convert(vs_aktlmanrufeinfo2_t* d, const vs_aktlmanrufeinfo_t* s);
// Applications and the PIN-code application's call number: the older records carry the
// application kind 3 in their first word. Written through the newest record, an older record
// gives the kind and its version (1 or 2) in the first two words, so that the fields it lacks
// keep their stored values.
bool convert(vs_app_t* d, const vs_app2_t* s);
bool convert(vs_apppinrnr1_t* d, const vs_apppinrnr_t* s);
bool convert(vs_apppinrnr_t* d, const vs_apppinrnr1_t* s);
bool convert(vs_apppinrnr2_t* d, const vs_apppinrnr_t* s);
bool convert(vs_apppinrnr_t* d, const vs_apppinrnr2_t* s);
// Newer records served over an older method (the adapt rows): the fields the older record does
// not have are zero.
bool convert(vs_rpportinfo2_t* d, const vs_rpportinfo_t* s);
// Later terminal records over the version-10 one (and between versions 12 and 15).
bool convert(vs_eginfo3_t* d, const vs_eginfo2_t* s);
bool convert(vs_eginfo2_t* d, const vs_eginfo3_t* s);
bool convert(vs_eginfo4_t* d, const vs_eginfo2_t* s);
bool convert(vs_eginfo2_t* d, const vs_eginfo4_t* s);
bool convert(vs_eginfo5_t* d, const vs_eginfo2_t* s);
bool convert(vs_eginfo2_t* d, const vs_eginfo5_t* s);
bool convert(vs_eginfo5_t* d, const vs_eginfo4_t* s);
bool convert(vs_eginfo4_t* d, const vs_eginfo5_t* s);
// The older records of frames, the wake-up application and the PIN parameters, as the classes of
// interface versions 1 to 4 hand them out over their successors: the leading fields, the later
// ones left out.
bool convert(vs_rainfo_t* d, const vs_rainfo2_t* s);
bool convert(vs_appwecken_t* d, const vs_appwecken2_t* s);
bool convert(vs_apppinpar_t* d, const vs_apppinpar2_t* s);
bool convert(vs_dectinfo3_t* d, const vs_dectinfo2_t* s);
bool convert(vs_dectinfo2_t* d, const vs_dectinfo3_t* s);
bool convert(vs_dectinfo4_t* d, const vs_dectinfo2_t* s);
bool convert(vs_dectinfo2_t* d, const vs_dectinfo4_t* s);
bool convert(vs_bndlinfoX_t* d, const vs_bndlinfo2_t* s);
bool convert(vs_bndlinfo2_t* d, const vs_bndlinfoX_t* s);
bool convert(vs_aktlmschutzinfoX_t* d, const vs_aktlmschutzinfo_t* s);
bool convert(vs_aktlmschutzinfo_t* d, const vs_aktlmschutzinfoX_t* s);
// A write that answers the stored record where the later method answers success.
bool convert(vs_bool_t* d, const vs_aktlmschutzinfo_t* s);
bool convert(vs_qsigipinfo3_t* d, const vs_qsigipinfo2_t* s);
bool convert(vs_qsigipinfo2_t* d, const vs_qsigipinfo3_t* s);
bool convert(vs_qsigipinfo3_t* d, const vs_qsigipinfo_t* s);
bool convert(vs_qsigipinfo_t* d, const vs_qsigipinfo3_t* s);
bool convert(vs_sbgipinfo3_t* d, const vs_sbgipinfo2_t* s);
bool convert(vs_sbgipinfo2_t* d, const vs_sbgipinfo3_t* s);
bool convert(vs_sbginfo4_t* d, const vs_sbginfo3_t* s);
bool convert(vs_sbginfo3_t* d, const vs_sbginfo4_t* s);
bool convert(vs_dhcpinfo2_t* d, const vs_dhcpinfo_t* s);
bool convert(vs_dhcpinfo_t* d, const vs_dhcpinfo2_t* s);
bool convert(vs_dhcpinfo3_t* d, const vs_dhcpinfo_t* s);
bool convert(vs_dhcpinfo_t* d, const vs_dhcpinfo3_t* s);
bool convert(vs_rpportinfo_t* d, const vs_rpportinfo2_t* s);
bool convert(vs_sipproviderinfo2_t* d, const vs_sipproviderinfo_t* s);
bool convert(vs_sipproviderinfo_t* d, const vs_sipproviderinfo2_t* s);
bool convert(vs_sipproviderinfo3_t* d, const vs_sipproviderinfo_t* s);
bool convert(vs_sipproviderinfo_t* d, const vs_sipproviderinfo3_t* s);
bool convert(vs_sipproviderinfo_check_arg_t* d, const vs_sipproviderinfo2_check_arg_t* s);
bool convert(vs_sipproviderinfo_check_arg_t* d, const vs_sipproviderinfo3_check_arg_t* s);
bool convert(vs_sipaccountinfo2_t* d, const vs_sipaccountinfo_t* s);
bool convert(vs_sipaccountinfo_t* d, const vs_sipaccountinfo2_t* s);
bool convert(vs_sipaccountinfo_check_arg_t* d, const vs_sipaccountinfo2_check_arg_t* s);
bool convert(vs_appmakro3_t* d, const vs_appmakro2_t* s);
bool convert(vs_appmakro2_t* d, const vs_appmakro3_t* s);
bool convert(vs_sipbwinfo_t* d, const vs_sipbwinfo2_t* s);
bool convert(vs_sipbwinfo2_t* d, const vs_sipbwinfo_t* s);
// Argument records that the older and the newer method declare alike.
bool convert(vs_egsearch_next2_arg_t* d, const vs_egsearch_next_arg_t* s);
bool convert(vs_teamtlninfo2_get_arg_t* d, const vs_teamtlninfo_get_arg_t* s);

// Gives back the lists a converter made (key and voice-mail records); nothing for the others.
template <class T>
void release(T*) {}
void release(vs_tainfo_t* r);
void release(vs_tainfo2_t* r);
void release(vs_ivminfo_t* r);
void release(vs_ivminfo2_t* r);

}  // namespace telvo
