// Converters between older and newer record layouts.
#include "legacy.h"

#include <utility>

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

bool convert(vs_rainfo_t* d, const vs_rainfo2_t* s) {
  *d = vs_rainfo_t{};
  F(raid); F(ranr); F(ratyp); F(maxbg); F(anzbg); F(turmnr); F(etagennr); F(serno1); F(serno2); F(status);
  return true;
}

bool convert(vs_appwecken_t* d, const vs_appwecken2_t* s) {
  *d = vs_appwecken_t{};
  F(rufwieder); F(rufpause); F(alarmrnr); F(egname); F(egtyp);
  return true;
}

bool convert(vs_apppinpar_t* d, const vs_apppinpar2_t* s) {
  *d = vs_apppinpar_t{};
  for (auto [to, from] : {std::pair{&d->personal_pin, &s->personal_pin}, std::pair{&d->projekt_pin, &s->projekt_pin},
                          std::pair{&d->patienten_pin, &s->patienten_pin}}) {
    to->stellen = from->stellen;
    to->ueberwachung = from->ueberwachung;
    to->verarbeitung = from->verarbeitung;
    to->pinverdeckt = from->pinverdeckt;
  }
  F(verbin2minuten);
  return true;
}

bool convert(vs_rpportinfo2_t* d, const vs_rpportinfo_t* s) {
  *d = vs_rpportinfo2_t{};
  F(rpportid); F(rpnr); F(bgid); F(rea); F(standort); F(standort2); F(status); F(vannr); F(active); F(flags);
  return true;  // no reflection flags in the older record
}

// Later terminal records. Each layout step marks the DECT flags it does not carry over: reading
// (older to newer) clears 0x3E0 into version 11, 0xC00 into 12 and 0x1000 into 15; writing
// (newer to older) clears 0x1000, 0xC00 and 0x060 on the way down. The bytes an older record
// lacks are zero; the version-15 record holds the end of the version-12 extension (its bytes 148
// to 167) at 188.
namespace {

template <class D, class S>
void eginfo_later_common(D* d, const S* s) {
  eginfo_common(d, s);
  F(eginfoip); F(eginfodect2); F(adapter); F(rea); F(flags); F(voipinfo);
}

void eginfo4_from_eginfo5(vs_eginfo4_t* d, const vs_eginfo5_t* s) {
  *d = vs_eginfo4_t{};
  eginfo_later_common(d, s);
  static_assert(sizeof s->ext3a + sizeof s->ext3b == sizeof d->ext3, "version-11 extension");
  std::memcpy(d->ext3, s->ext3a, sizeof s->ext3a);
  std::memcpy(d->ext3 + sizeof s->ext3a, s->ext3b, sizeof s->ext3b);
  A(ext4);
  d->eginfodect2.flags &= ~0x1000u;
}

void eginfo5_from_eginfo4(vs_eginfo5_t* d, const vs_eginfo4_t* s) {
  *d = vs_eginfo5_t{};
  eginfo_later_common(d, s);
  std::memcpy(d->ext3a, s->ext3, sizeof d->ext3a);
  std::memcpy(d->ext3b, s->ext3 + sizeof d->ext3a, sizeof d->ext3b);
  A(ext4);
  d->eginfodect2.flags &= ~0x1000u;
}

}  // namespace

bool convert(vs_eginfo3_t* d, const vs_eginfo2_t* s) {
  *d = vs_eginfo3_t{};
  eginfo_later_common(d, s);
  d->eginfodect2.flags &= ~0x3E0u;
  return true;
}

bool convert(vs_eginfo2_t* d, const vs_eginfo3_t* s) {
  *d = vs_eginfo2_t{};
  eginfo_later_common(d, s);
  d->eginfodect2.flags &= ~0x060u;
  return true;
}

bool convert(vs_eginfo4_t* d, const vs_eginfo2_t* s) {
  vs_eginfo3_t e3;
  convert(&e3, s);
  *d = vs_eginfo4_t{};
  eginfo_later_common(d, &e3);
  std::memcpy(d->ext3, e3.ext3, sizeof d->ext3);
  d->eginfodect2.flags &= ~0xC00u;
  return true;
}

bool convert(vs_eginfo2_t* d, const vs_eginfo4_t* s) {
  vs_eginfo3_t e3{};
  eginfo_later_common(&e3, s);
  std::memcpy(e3.ext3, s->ext3, sizeof e3.ext3);
  e3.eginfodect2.flags &= ~0xC00u;
  return convert(d, &e3);
}

bool convert(vs_eginfo5_t* d, const vs_eginfo2_t* s) {
  vs_eginfo4_t e4;
  convert(&e4, s);
  eginfo5_from_eginfo4(d, &e4);
  return true;
}

bool convert(vs_eginfo2_t* d, const vs_eginfo5_t* s) {
  vs_eginfo4_t e4;
  eginfo4_from_eginfo5(&e4, s);
  return convert(d, &e4);
}

bool convert(vs_eginfo5_t* d, const vs_eginfo4_t* s) {
  eginfo5_from_eginfo4(d, s);
  return true;
}

bool convert(vs_eginfo4_t* d, const vs_eginfo5_t* s) {
  eginfo4_from_eginfo5(d, s);
  return true;
}

// Later records whose first member is the version-10 record: the added bytes are zero.
bool convert(vs_dectinfo3_t* d, const vs_dectinfo2_t* s) { *d = vs_dectinfo3_t{}; d->dectinfo2 = *s; return true; }
bool convert(vs_dectinfo2_t* d, const vs_dectinfo3_t* s) { *d = s->dectinfo2; return true; }
bool convert(vs_dectinfo4_t* d, const vs_dectinfo2_t* s) { *d = vs_dectinfo4_t{}; d->dectinfo3.dectinfo2 = *s; return true; }
bool convert(vs_dectinfo2_t* d, const vs_dectinfo4_t* s) {
  *d = s->dectinfo3.dectinfo2;
  return true;
}
bool convert(vs_bndlinfoX_t* d, const vs_bndlinfo2_t* s) { *d = vs_bndlinfoX_t{}; d->bndlinfo2 = *s; return true; }
bool convert(vs_bndlinfo2_t* d, const vs_bndlinfoX_t* s) { *d = s->bndlinfo2; return true; }
// The stored record holds no automatic recording: it reads as unavailable, so that no change of
// it is offered that could not be stored.
bool convert(vs_aktlmschutzinfoX_t* d, const vs_aktlmschutzinfo_t* s) {
  *d = vs_aktlmschutzinfoX_t{};
  d->aktlmschutzinfo = *s;
  d->mitschneiden = VS_TRISTATE_INDETERMINATE;
  return true;
}
bool convert(vs_aktlmschutzinfo_t* d, const vs_aktlmschutzinfoX_t* s) { *d = s->aktlmschutzinfo; return true; }
bool convert(vs_bool_t* d, const vs_aktlmschutzinfo_t*) { *d = vs_bool_true; return true; }

// Q.SIG over IP: the version-11 record carries ten codec rows where the older one has one row;
// the first row is the older record's, the least number of parallel connections is 0.
namespace {
template <class D, class S>
void qsigip_common(D* d, const S* s) {
  F(qsigipid); F(name); F(bg); F(bg_ipaddr); F(partner_ipaddr); F(portnr); F(partner_portnr); F(portnr_schritt);
  F(guetekontext); F(bandbreite); F(maxipconn); F(voipcodec); F(netquality); F(packetsize); F(status);
  F(ipbndlinfo); F(belkzinfo_default); F(rbelkzinfo_default); F(anzbelkz); A(arrbelkz); F(anzrbelkz); A(arrrbelkz);
}
void codec_row(vs_codecinfo2_t* d, const vs_codecinfo_t* s) {
  *d = vs_codecinfo2_t{};
  F(id); F(context); F(codec); F(packetsize); F(vad);
}
void codec_row(vs_codecinfo_t* d, const vs_codecinfo2_t* s) {
  *d = vs_codecinfo_t{};
  F(id); F(context); F(codec); F(packetsize); F(vad);
}
}  // namespace

bool convert(vs_qsigipinfo3_t* d, const vs_qsigipinfo2_t* s) {
  *d = vs_qsigipinfo3_t{};
  qsigip_common(d, s);
  codec_row(&d->codecinfo[0], &s->codecinfo);
  return true;
}
bool convert(vs_qsigipinfo2_t* d, const vs_qsigipinfo3_t* s) {
  *d = vs_qsigipinfo2_t{};
  qsigip_common(d, s);
  codec_row(&d->codecinfo, &s->codecinfo[0]);
  return true;
}
bool convert(vs_qsigipinfo3_t* d, const vs_qsigipinfo_t* s) {
  *d = vs_qsigipinfo3_t{};
  qsigip_common(d, s);
  return true;
}
bool convert(vs_qsigipinfo_t* d, const vs_qsigipinfo3_t* s) {
  *d = vs_qsigipinfo_t{};
  qsigip_common(d, s);
  return true;
}

// Controllers: the longer IP part has the RTP port range; an older record cannot set one
// (ipcaps 0x3FF, ports 0).
namespace {
template <class D, class S>
void sbgip_common(D* d, const S* s) {
  F(bgid); F(voipinfo); F(netquality); F(packetsize); F(codec); F(vad); F(tos); F(intverbmax); F(extverbmax);
  F(verblimitvoip);
}
template <class D, class S>
void sbg_common(D* d, const S* s) {
  F(bgid); F(v24param1); F(v24param2); F(usbparam); F(ethernetparam); F(anzapp); F(anzfp); F(anzpp); F(flags);
  F(sbgcap); F(sbgflags); F(ipaddr_appl); F(macaddr_appl); F(dnsinfo2);
}
}  // namespace

bool convert(vs_sbgipinfo3_t* d, const vs_sbgipinfo2_t* s) {
  *d = vs_sbgipinfo3_t{};
  sbgip_common(d, s);
  d->ipcaps = 0x3FF;
  return true;
}
bool convert(vs_sbgipinfo2_t* d, const vs_sbgipinfo3_t* s) {
  *d = vs_sbgipinfo2_t{};
  sbgip_common(d, s);
  return true;
}
bool convert(vs_sbginfo4_t* d, const vs_sbginfo3_t* s) {
  *d = vs_sbginfo4_t{};
  sbg_common(d, s);
  convert(&d->sbgipinfo3, &s->sbgipinfo2);
  return true;
}
bool convert(vs_sbginfo3_t* d, const vs_sbginfo4_t* s) {
  *d = vs_sbginfo3_t{};
  sbg_common(d, s);
  convert(&d->sbgipinfo2, &s->sbgipinfo3);
  return true;
}

// DHCP servers: an older record has no lease fields; its lease time reads -1 (not set).
bool convert(vs_dhcpinfo2_t* d, const vs_dhcpinfo_t* s) {
  *d = vs_dhcpinfo2_t{};
  F(dhcpid); F(name); F(aktiv);
  d->leasetime = -1;
  return true;
}
bool convert(vs_dhcpinfo_t* d, const vs_dhcpinfo2_t* s) {
  *d = vs_dhcpinfo_t{};
  F(dhcpid); F(name); F(aktiv);
  return true;
}
bool convert(vs_dhcpinfo3_t* d, const vs_dhcpinfo_t* s) {
  *d = vs_dhcpinfo3_t{};
  return convert(&d->dhcpinfo2, s);
}
bool convert(vs_dhcpinfo_t* d, const vs_dhcpinfo3_t* s) { return convert(d, &s->dhcpinfo2); }

bool convert(vs_rpportinfo_t* d, const vs_rpportinfo2_t* s) {
  *d = vs_rpportinfo_t{};
  F(rpportid); F(rpnr); F(bgid); F(rea); F(standort); F(standort2); F(status); F(vannr); F(active); F(flags);
  return true;
}

// SIP providers: version 11 adds the trunk fields (an older provider is a SIP trunk without a
// user-agent mode), version 15 the longer software switches and the header settings.
namespace {
template <class D, class S>
void provider_common(D* d, const S* s) {
  F(id); F(name); F(domain); F(proxyserver); F(proxyserverport); F(stunserver); F(stunserverport); F(stunrequest);
  F(selection); F(timeout); F(bg); F(ipaddr); F(bndlinfo); F(anzbelkz); A(arrbelkz); F(anzrbelkz); A(arrrbelkz);
  F(faid_default); F(ubndlnr); F(prefixbinding); F(reserve1); F(reserve2); F(reserve3); F(reserve4);
}
template <class D, class S>
void provider_trunk(D* d, const S* s) {
  F(trunktype); F(uamode); F(dditype); F(maxregistrations); F(registration); F(authentication);
}
}  // namespace

bool convert(vs_sipproviderinfo2_t* d, const vs_sipproviderinfo_t* s) {
  *d = vs_sipproviderinfo2_t{};
  provider_common(d, s);
  F(swschalter);
  d->uamode = 0xFFFFFFFFu;
  return true;
}
bool convert(vs_sipproviderinfo_t* d, const vs_sipproviderinfo2_t* s) {
  *d = vs_sipproviderinfo_t{};
  provider_common(d, s);
  F(swschalter);
  return true;
}
bool convert(vs_sipproviderinfo3_t* d, const vs_sipproviderinfo_t* s) {
  vs_sipproviderinfo2_t v2;
  convert(&v2, s);
  *d = vs_sipproviderinfo3_t{};
  provider_common(d, &v2);
  provider_trunk(d, &v2);
  static_assert(sizeof d->swschalter.swschalter > sizeof s->swschalter.swschalter, "longer switches");
  std::memcpy(d->swschalter.swschalter, s->swschalter.swschalter, sizeof s->swschalter.swschalter);
  return true;
}
bool convert(vs_sipproviderinfo_t* d, const vs_sipproviderinfo3_t* s) {
  *d = vs_sipproviderinfo_t{};
  provider_common(d, s);
  std::memcpy(d->swschalter.swschalter, s->swschalter.swschalter, sizeof d->swschalter.swschalter);
  return true;
}
bool convert(vs_sipproviderinfo_check_arg_t* d, const vs_sipproviderinfo2_check_arg_t* s) {
  F(context);
  return convert(&d->sipproviderinfo, &s->sipproviderinfo2);
}
bool convert(vs_sipproviderinfo_check_arg_t* d, const vs_sipproviderinfo3_check_arg_t* s) {
  F(context);
  return convert(&d->sipproviderinfo, &s->sipproviderinfo3);
}

// SIP accounts: the later record's user name has 64 characters, the older one's 32; the way
// back keeps its first 32. Only the check goes this way (it does not look at the user name); the
// account rows of the later record have routines that keep the whole name.
bool convert(vs_sipaccountinfo2_t* d, const vs_sipaccountinfo_t* s) {
  *d = vs_sipaccountinfo2_t{};
  F(id); F(providerid); F(accountname); F(description);
  static_assert(sizeof s->username.sipusername * 2 == sizeof d->username.sipusername);
  std::memcpy(d->username.sipusername, s->username.sipusername, sizeof s->username.sipusername);
  F(password); F(active); F(accselnr); F(status); F(selection); F(prefixbinding);
  static_assert(sizeof d->arrrnr == sizeof s->arrrnr && sizeof d->arrdurchwahl == sizeof s->arrdurchwahl);
  std::memcpy(d->arrrnr, s->arrrnr, sizeof d->arrrnr);
  std::memcpy(d->arrdurchwahl, s->arrdurchwahl, sizeof d->arrdurchwahl);
  return true;
}
bool convert(vs_sipaccountinfo_t* d, const vs_sipaccountinfo2_t* s) {
  *d = vs_sipaccountinfo_t{};
  constexpr size_t kShort = sizeof d->username.sipusername;
  F(id); F(providerid); F(accountname); F(description);
  std::memcpy(d->username.sipusername, s->username.sipusername, kShort);
  F(password); F(active); F(accselnr); F(status); F(selection); F(prefixbinding);
  static_assert(sizeof d->arrrnr == sizeof s->arrrnr && sizeof d->arrdurchwahl == sizeof s->arrdurchwahl);
  std::memcpy(d->arrrnr, s->arrrnr, sizeof d->arrrnr);
  std::memcpy(d->arrdurchwahl, s->arrdurchwahl, sizeof d->arrdurchwahl);
  return true;
}
bool convert(vs_sipaccountinfo_check_arg_t* d, const vs_sipaccountinfo2_check_arg_t* s) {
  F(context);
  return convert(&d->sipaccountinfo, &s->sipaccountinfo2);
}

// Macros: the later record has the text in its own field and a label the older one lacks.
bool convert(vs_appmakro3_t* d, const vs_appmakro2_t* s) {
  *d = vs_appmakro3_t{};
  F(nr);
  static_assert(sizeof d->makro.makro == sizeof s->makro, "same macro text");
  std::memcpy(d->makro.makro, s->makro, sizeof s->makro);
  return true;
}
bool convert(vs_appmakro2_t* d, const vs_appmakro3_t* s) {
  *d = vs_appmakro2_t{};
  F(nr);
  std::memcpy(d->makro, s->makro.makro, sizeof d->makro);
  return true;
}

// SIP bandwidth: the later record holds five 32-bit words (little-endian) {limiter on, tie lines
// counted, limit in kbit/s, least and most connections}; the version-10 record a quality
// context (2 the limit applies, 4 it does not, 0 asks for the stored setting) with the limit and
// the connections it allows. Tie lines and the least number are not kept there: 0.
namespace {
uint32_t word_at(const char* b, int i) {
  const auto* u = reinterpret_cast<const unsigned char*>(b) + 4 * i;
  return u[0] | (u[1] << 8) | (u[2] << 16) | (static_cast<uint32_t>(u[3]) << 24);
}
void put_word(char* b, int i, uint32_t v) {
  for (int k = 0; k < 4; ++k) b[4 * i + k] = static_cast<char>(v >> (8 * k));
}
}  // namespace

bool convert(vs_sipbwinfo_t* d, const vs_sipbwinfo2_t* s) {
  *d = vs_sipbwinfo_t{};
  const uint32_t on = word_at(s->reserve, 0), limit = word_at(s->reserve, 2);
  d->guetekontext = on ? 2 : (limit ? 4 : 0);
  d->bandbreite = limit;
  return true;
}
bool convert(vs_sipbwinfo2_t* d, const vs_sipbwinfo_t* s) {
  *d = vs_sipbwinfo2_t{};
  put_word(d->reserve, 0, s->guetekontext == 2 ? 1 : 0);
  put_word(d->reserve, 2, s->bandbreite);
  put_word(d->reserve, 4, s->maxsipipconn);
  return true;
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
