// The list texts of a call number: shown numbers, the address and type rules, and the type
// descriptions of trunk and second numbers read from the service.
#include "cell_texts.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <initializer_list>

#include "ferovan/guards.h"
#include "frvtools/enumtexts.h"
#include "frvtools/report.h"
#include "frvtools/service_session.h"
#include "numplan.h"

namespace frvnumplan {

namespace com = platform::com;
namespace ui = platform::ui;

namespace {

bool In(unsigned t, std::initializer_list<unsigned> set) { return std::find(set.begin(), set.end(), t) != set.end(); }
// Both ends belong to the range.
bool Between(unsigned t, unsigned lo, unsigned hi) { return t >= lo && t <= hi; }

std::string Load(int id) { return ui::load_string(ui::ResourceRef{&module_resources()}, id); }

// Runs one of the service's enum converters on a local buffer. The size passed on is capped at the
// 128 bytes of the buffer, and the zero fill gives an empty string when the converter writes
// nothing.
template <class T>
std::string Enum(char* (*convert)(char*, size_t, T), T value, size_t size) {
  char text[128] = {};
  convert(text, std::min(size, sizeof text), value);
  return text;
}
std::string TypeName(unsigned type) { return Enum(FrvGetStringFromRnptype, static_cast<vs_rnptype_t>(type), 100); }
std::string TerminalType(const vs_rnpinfo_t& r) { return Enum(FrvGetStringFromEgtyphw, r.infostruct.ktel, 100); }
std::string InfoNumber(const vs_rnpinfo_t& r) { return ShownNumber(r.infornr.natrnr.rnr.rnr); }

}  // namespace

// Uses the ITelvo5 call where the service offers that interface, else the older record. The result
// is 0 when the call succeeds without a record; a failed call leaves through check_call as a
// ComError, which FetchLineType catches.
unsigned ReadLineType(const vs_id_t& group) {
  frvtools::TelvoSession session;
  unsigned type = 0;
  if (auto t5 = session.as<telvo::ITelvo5>()) {
    vs_bndlinfo2_t* info = nullptr;
    const com::HRESULT hr = t5->bndlinfo2_get(group, &info);
    // The guard stands before check_call so that the record is freed even when that throws.
    Ferovan::CAutoDestroy<void*, Ferovan::CCoTaskMemFree> guard(info);
    frvtools::check_call(hr);
    if (info) type = info->xltgtyp;
  } else {
    vs_bndlinfo_t* info = nullptr;
    const com::HRESULT hr = session.telvo()->bndlinfo_get(group, &info);
    Ferovan::CAutoDestroy<void*, Ferovan::CCoTaskMemFree> guard(info);
    frvtools::check_call(hr);
    if (info) type = info->xltgtyp;
  }
  session.end();
  return type;
}

namespace {

}  // namespace

// Fills the line type of a trunk record once and keeps it in cri, where 0 means not read yet. True
// means that this call filled it; a type already known gives false, as do a failed read and any
// other record type. After a failure cri stays 0, so the next call asks the service again.
bool FetchLineType(Entry& e) {
  if (e.record.type != VS_RNPAMTSRNR || e.record.cri != 0) return false;
  try {
    e.record.cri = ReadLineType(e.record.identifier);
  } catch (const com::ComError& error) {
    FrvReportError(0, error);
  }
  return e.record.cri != 0;
}

namespace {

// The collapsed list shows the plain type name and needs no service call. That test comes before
// the stored text, so a long text built earlier does not appear in a collapsed list.
std::string TrunkText(Entry& e, const TextContext& ctx, bool& changed) {
  vs_rnpinfo_t& r = e.record;
  if (!ctx.expanded) return TypeName(r.type);
  if (!e.text.empty()) return e.text;
  FetchLineType(e);
  const std::string lkz = Stored(r.infornr.lkz.lkz);
  // The "#" separators appear only with a country part: "49", "89" and "1234" give "49#89#1234",
  // while an empty first part gives "891234".
  std::string text = TypeName(r.type) + " " + Enum(FrvGetStringFromXltgtyp, static_cast<vs_xltgtyp_t>(r.cri), 100) +
                     " " + lkz + (lkz.empty() ? "" : "#") + Stored(r.infornr.natrnr.onkz.onkz) +
                     (lkz.empty() ? "" : "#") + Stored(r.infornr.natrnr.rnr.rnr);
  e.text = text;
  changed = true;
  return text;
}

// Builds the text once, stores it in the entry and sets changed; later calls return the stored
// text without asking the service. A parallel number takes precedence over a key number.
std::string SecondText(Entry& e, const TextContext& ctx, bool& changed) {
  const vs_rnpinfo_t& r = e.record;
  if (!e.text.empty()) return e.text;
  const std::string first = Load(r.rufart == VS_RNPLANRUFART_SONDERRUF ? IDS_SPECIAL_CALL_TO : IDS_CALL_NO_TO);
  std::string second;
  if (r.parid != 0) {
    second = Load(IDS_PARALLEL_CALL_NO);
  } else if (r.infostruct.rnrtype == VS_RNPTASTERNR) {
    second = TypeName(VS_RNPTASTERNR);
    // The subscriber behind the key is asked for only on systems of version 4. An error is
    // reported and not passed on, and the text then goes without the subscriber part.
    if (ctx.version4) {
      try {
        frvtools::TelvoSession session;
        if (auto t4 = session.as<telvo::ITelvo4>()) {
          vs_tlnrnr_t number{};
          // The count is the size of the target field, so the copy cannot run past it.
          std::copy_n(r.rnr.kw, sizeof number.tlnrnr, number.tlnrnr);
          vs_rnrinfo_t* info = nullptr;
          const com::HRESULT hr = t4->rnrinfo_get(&number, &info);
          Ferovan::CAutoDestroy<void*, Ferovan::CCoTaskMemFree> guard(info);
          frvtools::check_call(hr);
          second += " " + Load(IDS_TO_SUBSCRIBER).substr(0, 30) + " " + (info ? Stored(info->rnr.tlnrnr) : "");
        }
        session.end();
      } catch (const com::ComError& error) {
        FrvReportError(0, error);
      }
    }
  }
  e.text = first + " " + second + " " + InfoNumber(r);
  changed = true;
  return e.text;
}

// The port address before "/0" becomes "/-"; empty when the type has none.
std::string Address(const vs_rnpinfo_t& r) {
  const unsigned t = r.type;
  if (In(t, {0, 10, 14, 15, 16, 17}) || Between(t, 27, 30) || r.rea.r == 0) return {};
  // Four fields of ten digits with three slashes take 43 characters, so the longest form fits.
  char text[64];
  const unsigned f = r.rea.r, s = r.rea.e, a = r.rea.a;
  if (t == VS_RNPCSTA) {
    std::snprintf(text, sizeof text, r.morefsa ? "%u/%u/- ..." : "%u/%u/-", f, s);
  } else if (r.morefsa || (t == VS_RNPZWEITRNR && r.parid != 0)) {
    // Here the third field is shown as a number only below 128 or from 187 to 240. With 1, 2 and 5
    // the text is "1/2/5 ...", with 1, 2 and 130 it is "1/2/- ...".
    if (a < 128 || Between(a, 187, 240)) std::snprintf(text, sizeof text, "%u/%u/%u ...", f, s, a);
    else std::snprintf(text, sizeof text, "%u/%u/- ...", f, s);
  } else if (In(t, {1, 2, 3, 4, 7, 23, 36})) {
    std::snprintf(text, sizeof text, "%u/%u/%u/%u", f, s, a, r.cri);
  } else {
    std::snprintf(text, sizeof text, "%u/%u/%u", f, s, a);
  }
  std::string out = text;
  // Fields are decimal without leading zeros, so "/0" is always a whole zero field.
  for (size_t at = out.find("/0"); at != std::string::npos; at = out.find("/0", at)) out.replace(at, 2, "/-");
  return out;
}

}  // namespace

// Picks the list image from the record alone. For a trunk number the line type in cri decides, so
// FetchLineType must have filled it before a QSIG IP line can get its own image. Types without a
// case share image 4.
int ImageIndex(const vs_rnpinfo_t& r) {
  const unsigned t = r.type;
  if (t == VS_RNPAMTSRNR) return r.cri == VS_XLTGTYP_QSIGIP ? 17 : 3;
  if (t > 39) return 4;
  switch (t) {
    case 7: return 2;
    case 33: return 3;
    case 9: return 5;
    case 10: case 24: case 36: return 6;
    case 16: return 7;
    case 12: return 8;
    case 6: case 31: case 32: case 37: case 38: case 39: return 9;
    case 15: return 10;
    case 14: return 11;
    case 4: case 5: return 12;
    case 11: return 13;
    case 19: return 14;
    case 22: return 15;
    case 17: case 27: case 28: case 29: case 30: return 16;
    default: return 4;
  }
}

// Tells whether TypeText can answer without building a trunk or second number text, which may call
// the service. It mirrors the early returns of TrunkText and SecondText, so a change there has to
// be made here too.
bool TypeTextKept(const Entry& e, const TextContext& ctx) {
  if (!e.text.empty()) return true;
  if (e.record.type == VS_RNPAMTSRNR) return !ctx.expanded;
  return e.record.type != VS_RNPZWEITRNR;
}

// Only trunk and second numbers can set changed, namely when their text was newly built and stored
// in the entry. The caller may pass null when it does not need to know.
std::string TypeText(Entry& e, const TextContext& ctx, bool* changed_out) {
  bool changed = false;
  const vs_rnpinfo_t& r = e.record;
  const unsigned t = r.type;
  std::string text;
  switch (t) {
    case 1:
    case 23: text = TerminalType(r); break;
    // From 128 up, cri marks an MSN and the terminal type is not shown; type 8 follows the same
    // rule.
    case 2: text = r.cri < 128 ? TerminalType(r) : Load(IDS_MSN); break;
    case 3: {
      const std::string kind = Load(r.infostruct.vteltyp == VS_RNPINFOSTRUCTVTELTYP_GRP ? IDS_VTEL_GROUPED : IDS_VTEL_STANDBY);
      text = kind + " (" + (r.infostruct.ktel ? TerminalType(r) : std::string()) + ")";
      break;
    }
    case 4: text = Load(IDS_KEY_ON) + " " + InfoNumber(r); break;
    case 5: text = Load(IDS_TEAM_KEY_ON) + " " + InfoNumber(r); break;
    case 7: text = Enum(FrvGetStringFromRnpif, r.interf, 30); break;
    case 8: text = r.cri < 128 ? TypeName(t) : Load(IDS_MSN); break;
    case 9: text = Load(IDS_V24_OF) + " " + InfoNumber(r); break;
    case 13: text = Enum(FrvGetStringFromApptyp, static_cast<vs_lizenz_t>(r.infostruct.cstaapp), 100); break;
    case 14: text = Enum(FrvGetStringFromRnpproz, r.infostruct.proz, 100); break;
    case 17: {
      std::string kind = Enum(FrvGetStringFromSassuchart, r.infostruct.sastyp, 100);
      // The cast to unsigned char is needed because tolower is undefined for negative values,
      // which letters outside ASCII can have in a char.
      for (char& c : kind) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      text = TypeName(t) + " " + kind;
      break;
    }
    case 18: text = TrunkText(e, ctx, changed); break;
    case 19: text = SecondText(e, ctx, changed); break;
    case 20:
      text = TypeName(t) + " " + Stored(r.infornr.lkz.lkz) + " " + Stored(r.infornr.natrnr.onkz.onkz) + " " +
             Stored(r.infornr.natrnr.rnr.rnr);
      break;
    case 21: text = TypeName(t) + " " + InfoNumber(r); break;
    case 22: {
      const unsigned g = r.infostruct.kwgrp;
      // 254 and 255 are special values, shown as the word for all groups and as a dash; 7 is shown
      // as "7".
      const std::string group = g == 254 ? Load(IDS_ALL) : g == 255 ? "-" : std::to_string(g);
      text = TypeName(t) + " " + Load(IDS_GROUP_SHORT) + " " + group + ", " + Stored(r.infornr.lkz.lkz) +
             Stored(r.infornr.natrnr.onkz.onkz) + Stored(r.infornr.natrnr.rnr.rnr);
      break;
    }
    default: text = TypeName(t);
  }
  if (changed_out) *changed_out = changed;
  return text;
}

// Gives the text of one column. The type text comes in from the caller, normally from TypeText, so
// the entry stays const and no service call is made here. An unknown column is empty.
std::string CellText(int title, const Entry& e, const std::string& type_text, const TextContext& ctx) {
  const vs_rnpinfo_t& r = e.record;
  const unsigned t = r.type;
  auto terminal_like = [&] { return Between(t, 1, 8) || In(t, {23, 31, 32}) || Between(t, 36, 39); };
  switch (title) {
    case IDS_COL_RNR: {
      if (r.ziffbewertgrp != VS_RNR_ZIFF_BEW_GRP_INTERN1) return {};
      std::string s = ShownNumber(r.rnr.kw);
      if (t != VS_RNPAMTSRNR && t != VS_RNPZWEITRNR)
        for (size_t i = 0; i < e.second.size(); ++i) s += (i ? "," : "+") + ShownNumber(e.second[i].tlnrnr);
      return s;
    }
    case IDS_COL_PAR: return terminal_like() && r.parid ? "/" + std::to_string(r.parid) : std::string();
    case IDS_COL_CLP:
      return terminal_like() || In(t, {10, 13, 24, 25}) ? ShownNumber(r.clp.tlnrnr) : std::string();
    // The value shown is cri less 3, so 5 gives "2". The cast makes the subtraction signed;
    // without it a cri below 3 would wrap to a huge number.
    case IDS_COL_EID: return Between(t, 1, 3) && r.cri < 128 ? std::to_string(static_cast<long long>(r.cri) - 3) : "-";
    case IDS_COL_NAME: {
      if (t == VS_RNPPROZEDUR) return {};
      // In the expanded list a trunk number shows its name only for these three line types, so cri
      // must be filled before this column is drawn.
      if (t == VS_RNPAMTSRNR && ctx.expanded && !In(r.cri, {VS_XLTGTYP_S0FV, VS_XLTGTYP_S2MFV, VS_XLTGTYP_QSIGIP}))
        return {};
      return Stored(r.name.tlnname);
    }
    case IDS_COL_TYPE: {
      // A main number is recognised by comparing the finished type text with the type's name. The
      // first tenant that lists the number gives the suffix.
      if (!ctx.tenant_suffix || type_text != TypeName(VS_RNPHAUPTRNR)) return type_text;
      const std::string number = Stored(r.rnr.kw);
      for (const auto& tenant : ctx.tenants)
        for (const std::string& central : tenant.numbers)
          if (central == number) return type_text + " " + tenant.name;
      return type_text;
    }
    case IDS_COL_INTERF:
      if (In(t, {0, 4, 5, 10, 11, 17, 19, 20, 21, 22}) || Between(t, 27, 30) || r.interf == 0) return "-";
      return Enum(FrvGetStringFromRnpif, r.interf, 30);
    case IDS_COL_FSA: return Address(r);
    case IDS_COL_STATE:
      if (t == 0 || Between(t, 14, 18) || Between(t, 27, 30) || r.state == 0) return {};
      return Enum(FrvGetStringFromRnpstate, r.state, 30);
    case IDS_COL_AMT: return ShownNumber(r.amtrnr.kw);
    case IDS_COL_FV: return ShownNumber(r.fvrnr.kw);
    case IDS_COL_NW: return ShownNumber(r.nwrnr.kw);
    default: return {};
  }
}

}  // namespace frvnumplan
