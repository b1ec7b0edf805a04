// Converters between older and newer record layouts.
#include "legacy.h"

#include <cstring>

#include "platform/com/runtime.h"

namespace telvo {
namespace {

#define F(x) d->x = s->x
#define A(x)                                                          \
  static_assert(sizeof d->x == sizeof s->x, "same array on both sides"); \
  std::memcpy(&d->x, &s->x, sizeof d->x)

// The twelve leading terminal fields, alike in both layouts.
template <class D, class S>
void eginfo_common(D* d, const S* s) {
  F(egid); F(bgid); F(annr); F(rnr); F(egtyp); F(egtyphw); F(faid); F(username); F(protokoll); F(eid); F(clip);
  F(status);
}

template <class D, class S>
void bginfo_common(D* d, const S* s) {
  F(bgid); F(ebplnr); F(bgtyp); F(versionstr); F(serno); F(anzan); F(sizean); F(totalobj); F(bgcap); F(status);
}

template <class D, class S>
void talminfo_common(D* d, const S* s) {
  F(talabel); F(lm); F(verbart); F(zielrnr); F(umlart); F(reftaid); F(verzoeg); F(lmvollst);
}

template <class D, class S>
void sasinfo_common(D* d, const S* s) {
  F(sasid); F(sasrnr); F(sastyp); F(sasname); F(sasart); F(suchart); F(zielrnrtyp); F(umleitziel);
}

template <class D, class S>
void bndlinfo_common(D* d, const S* s) {
  F(bndlid); F(xltgtyp); F(antyp); F(intrnr); F(gegenanlage); F(vkr); F(bndlnr); F(ubndlnr); F(anzxltg);
  F(anzbelkz); A(arrbelkz); F(anzrbelkz); A(arrrbelkz); F(fvlayer);
}

template <class D, class S>
void aktlm_common(D* d, const S* s) {
  F(objectid); F(react); F(name); F(rnr); F(type); F(infostruct); F(vertretung); F(vertretungrnr);
  F(vertretungsperren); F(vertretungsperrenrnr); F(rufzusch); F(messageohneton); F(sasheraus); A(saslist);
  F(sasanz);
}

// Key records: the common fields and, for a function key with entries, a converted list.
template <class D, class S, class DE>
bool tainfo_common(D* d, const S* s, u_int& d_len, DE*& d_val, u_int s_len, const auto* s_val) {
  F(taid); F(egid); F(pos); F(typ); F(talabel); F(gtaattr);
  d->ftaattr.verknart = s->ftaattr.verknart;
  // No list unless one is made, and then no count either: a count never goes without its list.
  d_len = 0;
  d_val = nullptr;
  if (s->typ != VS_TATYP_FKT || s_len == 0) return true;
  auto* list = static_cast<DE*>(platform::com::CoTaskMemAlloc(sizeof(DE) * s_len));
  if (!list) return false;
  for (u_int i = 0; i < s_len; ++i) {
    list[i] = DE{};
    convert(&list[i], &s_val[i]);
  }
  d_len = s_len;
  d_val = list;
  return true;
}

// Voice-mail records: cleared, the common fields, the language list copied.
template <class D, class S>
bool ivminfo_common(D* d, const S* s) {
  F(ivmid); F(ivmname); F(ivmrnr); F(re); F(flashcardkap); F(belflashcard); F(maxanznachr); F(abwurfrnr); F(btzus);
  const u_int n = s->langlist.vs_ivmlanglist_t_len;
  if (n == 0) return true;
  auto* list = static_cast<vs_language_t*>(platform::com::CoTaskMemAlloc(sizeof(vs_language_t) * n));
  if (!list) return false;  // no list and no count: never a length without its list
  std::memcpy(list, s->langlist.vs_ivmlanglist_t_val, sizeof(vs_language_t) * n);
  d->langlist.vs_ivmlanglist_t_len = n;
  d->langlist.vs_ivmlanglist_t_val = list;
  return true;
}

}  // namespace

bool convert(vs_eginfo_t* d, const vs_eginfo2_t* s) {
  *d = vs_eginfo_t{};
  eginfo_common(d, s);
  F(eginfoip);
  d->eginfodect.ppnr = s->eginfodect2.ppnr;
  d->eginfodect.ipui = s->eginfodect2.ipui;
  d->eginfodect.ac = s->eginfodect2.ac;
  F(adapter); F(rea);
  return true;
}

bool convert(vs_eginfo2_t* d, const vs_eginfo_t* s) {
  // Fields the older record does not have stay zero; the flags word marks the record.
  *d = vs_eginfo2_t{};
  eginfo_common(d, s);
  d->eginfodect2.ppnr = s->eginfodect.ppnr;
  d->eginfodect2.ipui = s->eginfodect.ipui;
  d->eginfodect2.ac = s->eginfodect.ac;
  d->eginfodect2.flags = 7;
  F(adapter); F(rea);
  d->flags = 0xFBFF;
  return true;
}

bool convert(vs_teamtlninfo_t* d, const vs_teamtlninfo2_t* s) {
  *d = vs_teamtlninfo_t{};
  F(teamid); F(teamtlntyp);
  convert(&d->eginfo, &s->eginfo2);
  A(pos); F(anz_teamrnr);
  return true;
}

bool convert(vs_teamtlninfo2_t* d, const vs_teamtlninfo_t* s) {
  *d = vs_teamtlninfo2_t{};
  F(teamid); F(teamtlntyp);
  convert(&d->eginfo2, &s->eginfo);
  A(pos); F(anz_teamrnr);
  return true;
}

bool convert(vs_teamtlninfo2_arg_t* d, const vs_teamtlninfo_arg_t* s) {
  *d = vs_teamtlninfo2_arg_t{};
  convert(&d->teamtlninfo2, &s->teamtlninfo);
  F(gap);
  return true;
}

bool convert(vs_bginfo_t* d, const vs_bginfo3_t* s) {
  *d = vs_bginfo_t{};
  bginfo_common(d, s);
  return true;
}

bool convert(vs_bginfo2_t* d, const vs_bginfo3_t* s) {
  *d = vs_bginfo2_t{};
  bginfo_common(d, s);
  F(flags); F(voipinfo);
  return true;
}

bool convert(vs_talminfo_t* d, const vs_talminfo2_t* s) {
  *d = vs_talminfo_t{};
  talminfo_common(d, s);
  return true;
}

bool convert(vs_talminfo2_t* d, const vs_talminfo_t* s) {
  *d = vs_talminfo2_t{};
  talminfo_common(d, s);
  d->firmanr = 0;
  return true;
}

bool convert(vs_tainfo_t* d, const vs_tainfo2_t* s) {
  *d = vs_tainfo_t{};
  return tainfo_common(d, s, d->ftaattr.infolist.vs_talminfolist_t_len, d->ftaattr.infolist.vs_talminfolist_t_val,
                       s->ftaattr.infolist.vs_talminfo2list_t_len, s->ftaattr.infolist.vs_talminfo2list_t_val);
}

bool convert(vs_tainfo2_t* d, const vs_tainfo_t* s) {
  *d = vs_tainfo2_t{};
  return tainfo_common(d, s, d->ftaattr.infolist.vs_talminfo2list_t_len, d->ftaattr.infolist.vs_talminfo2list_t_val,
                       s->ftaattr.infolist.vs_talminfolist_t_len, s->ftaattr.infolist.vs_talminfolist_t_val);
}

bool convert(vs_firminfo_t* d, const vs_firminfo3_t* s) {
  *d = vs_firminfo_t{};
  F(firm_id); A(name); F(variante);
  return true;
}

bool convert(vs_firminfo3_t* d, const vs_firminfo_t* s) {
  *d = vs_firminfo3_t{};
  F(firm_id); A(name); F(variante);
  d->moh_kanal = VS_ACDGRPMOH_NONE;
  return true;
}

bool convert(vs_firminfoarr_t* d, const vs_firminfo3arr_t* s) {
  for (int i = 0; i < 4; ++i) convert(&d->firmarr[i], &s->firmarr[i]);
  return true;
}

bool convert(vs_firm_t* d, const vs_firm2_t* s) {
  *d = vs_firm_t{};
  F(lm_firmentrennung); F(lm_anrufvertjefirma); F(firms);
  return true;
}

template <class D, class S>
void firm_flags(D* d, const S* s) {
  F(lm_dwzrnrjefirma); F(lm_arsjefirma); F(lm_mohjefirma); F(lm_reserve2); F(lm_reserve3); F(lm_reserve4);
  F(lm_reserve5);
}

bool convert(vs_firm2_t* d, const vs_firm3_t* s) {
  *d = vs_firm2_t{};
  F(lm_firmentrennung); F(lm_anrufvertjefirma);
  for (int i = 0; i < 4; ++i) convert(&d->firms.firmarr[i], &s->firms.firmarr[i]);
  firm_flags(d, s);
  return true;
}

bool convert(vs_firm3_t* d, const vs_firm2_t* s) {
  *d = vs_firm3_t{};
  F(lm_firmentrennung); F(lm_anrufvertjefirma);
  for (int i = 0; i < 4; ++i) convert(&d->firms.firmarr[i], &s->firms.firmarr[i]);
  firm_flags(d, s);
  return true;
}

bool convert(vs_sasinfo_t* d, const vs_sasinfo2_t* s) {
  *d = vs_sasinfo_t{};
  sasinfo_common(d, s);
  return true;
}

bool convert(vs_sasinfo2_t* d, const vs_sasinfo_t* s) {
  *d = vs_sasinfo2_t{};
  sasinfo_common(d, s);
  d->sasanrufschutz = VS_SASANRUFSCHUTZART_NONE;
  d->saszeitgeber = 1;
  return true;
}

bool convert(vs_bndlinfo_t* d, const vs_bndlinfo2_t* s) {
  *d = vs_bndlinfo_t{};
  bndlinfo_common(d, s);
  return true;
}

bool convert(vs_bndlinfo2_t* d, const vs_bndlinfo_t* s) {
  *d = vs_bndlinfo2_t{};  // the tri-states the older record lacks: all VS_TRISTATE_OFF (0)
  bndlinfo_common(d, s);
  return true;
}

bool convert(vs_ivminfo_t* d, const vs_ivminfo2_t* s) {
  *d = vs_ivminfo_t{};
  return ivminfo_common(d, s);
}

bool convert(vs_ivminfo2_t* d, const vs_ivminfo_t* s) {
  *d = vs_ivminfo2_t{};
  return ivminfo_common(d, s);
}

bool convert(vs_aktlmanrufeinfo_t* d, const vs_aktlmanrufeinfo2_t* s) {
  *d = vs_aktlmanrufeinfo_t{};
  aktlm_common(d, s);
  return true;
}

bool convert(vs_aktlmanrufeinfo2_t* d, const vs_aktlmanrufeinfo_t* s) {
  *d = vs_aktlmanrufeinfo2_t{};
  aktlm_common(d, s);
  d->pickupdisplay.typ = VS_VERBINDUNGSART_NONE;
  d->pickupdisplay.state = VS_TRISTATE_INDETERMINATE;
  d->pickupakustik.typ = VS_VERBINDUNGSART_NONE;
  d->pickupakustik.state = VS_TRISTATE_INDETERMINATE;
  d->ee_oad = VS_TRISTATE_INDETERMINATE;
  return true;
}

bool convert(vs_rpportinfo2_t* d, const vs_rpportinfo_t* s) {
  *d = vs_rpportinfo2_t{};
  F(rpportid); F(rpnr); F(bgid); F(rea); F(standort); F(standort2); F(status); F(vannr); F(active); F(flags);
  return true;  // no reflection flags in the older record
}

bool convert(vs_egsearch_next2_arg_t* d, const vs_egsearch_next_arg_t* s) {
  F(cookie); F(n);  // the cookie's bytes stay the caller's
  return true;
}

bool convert(vs_teamtlninfo2_get_arg_t* d, const vs_teamtlninfo_get_arg_t* s) {
  F(egid); F(teamid);
  return true;
}

void release(vs_tainfo_t* r) {
  platform::com::CoTaskMemFree(r->ftaattr.infolist.vs_talminfolist_t_val);
  r->ftaattr.infolist.vs_talminfolist_t_val = nullptr;
  r->ftaattr.infolist.vs_talminfolist_t_len = 0;
}
void release(vs_tainfo2_t* r) {
  platform::com::CoTaskMemFree(r->ftaattr.infolist.vs_talminfo2list_t_val);
  r->ftaattr.infolist.vs_talminfo2list_t_val = nullptr;
  r->ftaattr.infolist.vs_talminfo2list_t_len = 0;
}
void release(vs_ivminfo_t* r) {
  platform::com::CoTaskMemFree(r->langlist.vs_ivmlanglist_t_val);
  r->langlist.vs_ivmlanglist_t_val = nullptr;
  r->langlist.vs_ivmlanglist_t_len = 0;
}
void release(vs_ivminfo2_t* r) {
  platform::com::CoTaskMemFree(r->langlist.vs_ivmlanglist_t_val);
  r->langlist.vs_ivmlanglist_t_val = nullptr;
  r->langlist.vs_ivmlanglist_t_len = 0;
}

#undef F
#undef A

// ---- applications and the PIN-code application's call number -----------------------------

bool convert(vs_app_t* d, const vs_app2_t* s) {
  *d = s->app;
  return true;
}

bool convert(vs_apppinrnr1_t* d, const vs_apppinrnr_t* s) {
  *d = vs_apppinrnr1_t{};
  d->applikation = 3;
  d->rnr = s->rnr;
  d->mitrnr = s->mitrnr;
  return true;
}

bool convert(vs_apppinrnr_t* d, const vs_apppinrnr1_t* s) {
  *d = vs_apppinrnr_t{};
  d->word0 = 3;
  d->word1 = 1;
  d->rnr = s->rnr;
  d->mitrnr = s->mitrnr;
  d->faid = 1;
  return true;
}

bool convert(vs_apppinrnr2_t* d, const vs_apppinrnr_t* s) {
  *d = vs_apppinrnr2_t{};
  convert(&d->apppinrnr1, s);
  d->mitbelegung = s->mitbelegung;
  d->belegung = s->belegung;
  d->belegungintern = s->belegungintern;
  return true;
}

bool convert(vs_apppinrnr_t* d, const vs_apppinrnr2_t* s) {
  convert(d, &s->apppinrnr1);
  d->word1 = 2;
  d->mitbelegung = s->mitbelegung;
  d->belegung = s->belegung;
  d->belegungintern = s->belegungintern;
  return true;
}

}  // namespace telvo
