#include "records.h"

#include <cstdio>

namespace frvaccesscodes {

static_assert(sizeof(vs_apppinpar_t) == 52 && sizeof(vs_apppinpar2_t) == 64);
static_assert(sizeof(vs_apppinrnr_t) == 48 && offsetof(vs_apppinrnr_t, belegung) == 44);
static_assert(sizeof(vs_apppinrnr1_t) == 64 && offsetof(vs_apppinrnr1_t, mitrnr) == 40);
static_assert(sizeof(vs_apppinrnr2_t) == 76 && offsetof(vs_apppinrnr2_t, belegungintern) == 72);
static_assert(sizeof(vs_apppincode_t) == 72 && offsetof(vs_apppincode_t, egrnr) == 28 &&
              offsetof(vs_apppincode_t, kw) == 64);
static_assert(sizeof(vs_gebktodef_t) == 80 && offsetof(vs_gebktodef_t, ktopar.kstnr) == 31);
static_assert(sizeof(vs_geballg2_t) == 44);

namespace {

vs_pinpar2_t widen(const vs_pinpar_t& p) { return vs_pinpar2_t{p.stellen, p.ueberwachung, p.verarbeitung, p.pinverdeckt, vs_bool_false}; }
vs_pinpar_t narrow(const vs_pinpar2_t& p) { return vs_pinpar_t{p.stellen, p.ueberwachung, p.verarbeitung, p.pinverdeckt}; }

template <class T>
bool differs(const T& a, const T& b) {
  return std::memcmp(&a, &b, sizeof a) != 0;
}

}  // namespace

vs_apppinpar2_t WidenPinParameters(const vs_apppinpar_t& n) {
  return vs_apppinpar2_t{widen(n.personal_pin), widen(n.projekt_pin), widen(n.patienten_pin), n.verbin2minuten};
}

vs_apppinpar_t NarrowPinParameters(const vs_apppinpar2_t& w) {
  return vs_apppinpar_t{narrow(w.personal_pin), narrow(w.projekt_pin), narrow(w.patienten_pin), w.verbin2minuten};
}

vs_pinpar2_t* KindAt(vs_apppinpar2_t& r, uint32_t index) {
  switch (index) {
    case 0: return &r.personal_pin;
    case 1: return &r.projekt_pin;
    case 2: return &r.patienten_pin;
    default: return nullptr;
  }
}
const vs_pinpar2_t* KindAt(const vs_apppinpar2_t& r, uint32_t index) {
  return KindAt(const_cast<vs_apppinpar2_t&>(r), index);
}

int KindOfType(uint32_t pintyp) {
  return pintyp >= VS_PINTYP_PERSONAL && pintyp <= VS_PINTYP_PATIENT ? static_cast<int>(pintyp - VS_PINTYP_PERSONAL)
                                                                     : -1;
}

unsigned DigitsOfType(const vs_apppinpar2_t& r, uint32_t pintyp) {
  const int kind = KindOfType(pintyp);
  return kind < 0 ? 12u : KindAt(r, static_cast<uint32_t>(kind))->stellen;
}

SheetRecord MergePinCodes(std::span<const vs_apppincode_t> codes) {
  SheetRecord out;
  if (codes.empty()) return out;
  vs_apppincode_t& r = out.record;
  r = codes[0];
  out.processing = r.verarbeitung ? 1 : 0;
  out.limit = r.limite < kLimitBound ? 1 : 0;
  if (codes.size() < 2) return out;
  r.pinid = kSeveralPins;
  for (const vs_apppincode_t& c : codes.subspan(1)) {
    if (c.pintyp != r.pintyp) r.pintyp = VS_PINTYP_NONE;
    if (differs(c.pinnr, r.pinnr)) r.pinnr = {};
    if (differs(c.ktonr, r.ktonr)) r.ktonr = {};
    if (differs(c.kw, r.kw)) r.kw = {};
    if (differs(c.egname, r.egname)) r.egname = {};
    if (differs(c.egrnr, r.egrnr)) r.egrnr = {};
    if (c.egtyp != r.egtyp) r.egtyp = static_cast<vs_egtyp_t>(0);
    if (c.bindung != r.bindung) r.bindung = VS_BINDUNG_NONE;
    if (c.verarbeitung != r.verarbeitung || out.processing == kMixed) {
      r.verarbeitung = vs_bool_false;
      out.processing = kMixed;
    }
    if (c.limite != r.limite || out.limit == kMixed) {
      r.limite = kNoLimit;
      out.limit = kMixed;
    }
  }
  return out;
}

vs_apppincode_t TakeIntoCode(const vs_apppincode_t& cached, const SheetRecord& taken) {
  const vs_apppincode_t& t = taken.record;
  vs_apppincode_t out = cached;
  if (t.pintyp != VS_PINTYP_NONE) out.pintyp = t.pintyp;
  if (t.pinnr.pinnr[0]) out.pinnr = t.pinnr;
  if (t.ktonr.ktonr[0]) out.ktonr = t.ktonr;
  const vs_bindung_t link = t.bindung != VS_BINDUNG_NONE ? t.bindung : cached.bindung;
  out.bindung = link;
  if (link == VS_BINDUNG_FREI || link == VS_BINDUNG_KW) {
    out.egrnr = {};
    out.egtyp = static_cast<vs_egtyp_t>(0);
    if (link == VS_BINDUNG_KW && t.kw.kw[0]) out.kw = t.kw;
  } else {
    out.kw = {};
    if (t.egrnr.tlnrnr[0]) {
      if (differs(t.egrnr, cached.egrnr)) {
        out.egname = {};
        out.egtyp = static_cast<vs_egtyp_t>(0);
      }
      out.egrnr = t.egrnr;
    }
  }
  if (taken.processing < kMixed) out.verarbeitung = t.verarbeitung;
  if (taken.limit < kMixed) out.limite = t.limite;
  return out;
}

bool ValidLinkNumber(std::string_view text) {
  for (char c : text)
    if (!((c >= '0' && c <= '9') || c == '*' || c == '#')) return false;
  return true;
}

std::string LinkedText(const vs_apppincode_t& c, const std::string& type) {
  if (c.bindung == VS_BINDUNG_KW) return FieldText(c.kw.kw);
  const std::string number = FieldText(c.egrnr.tlnrnr);
  if (number.empty()) return {};
  const std::string name = FieldText(c.egname.tlnname);
  std::string out = number;
  if (!name.empty()) out += "/" + name;
  if (!type.empty()) out += "(" + type + ")";
  return out;
}

std::string LimitAmountText(uint32_t limit, const vs_geballg2_t& g) {
  if (limit >= kLimitBound) return {};
  const std::string w1 = FieldText(g.waehrung1), w2 = FieldText(g.waehrung2);
  char text[64];
  switch (g.kommastellen) {
    case 0: std::snprintf(text, sizeof text, "%u %s", limit, w1.c_str()); break;
    case 1: std::snprintf(text, sizeof text, "%3.1f %s", static_cast<double>(static_cast<float>(limit) / 10.0f), w1.c_str()); break;
    case 2: std::snprintf(text, sizeof text, "%4.2f %s", static_cast<double>(static_cast<float>(limit) / 100.0f), w1.c_str()); break;
    default: std::snprintf(text, sizeof text, "%u %s", limit, w2.c_str()); break;
  }
  return text;
}

}  // namespace frvaccesscodes
