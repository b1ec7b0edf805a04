// The numbering plan as a text table: title, header and one line per call number.
#include <cstdio>

#include "plan_cache.h"
#include "platform/atomic_file.h"

namespace frvnumplan {

namespace {

bool In(unsigned type, std::initializer_list<unsigned> set) {
  for (unsigned t : set)
    if (t == type) return true;
  return false;
}
bool InRange(unsigned type, unsigned lo, unsigned hi) { return type >= lo && type <= hi; }

// Group types and records with no `rea.r` give an empty field. Type 13 prints two numbers and a
// dash, types 7, 23 and 36 add `cri` as a fourth part, and the rest print three.
std::string PortAddress(const vs_rnpinfo_t& r) {
  const unsigned t = r.type;
  if (In(t, {0, 10, 14, 15, 16, 17}) || InRange(t, 27, 30) || r.rea.r == 0) return {};
  char text[96] = {};
  if (t == 13)
    std::snprintf(text, sizeof text, r.morefsa ? "%u/%u/- ..." : "%u/%u/-", r.rea.r, r.rea.e);
  else if (t == 7 || t == 23 || t == 36)
    std::snprintf(text, sizeof text, "%u/%u/%u/%u", r.rea.r, r.rea.e, r.rea.a, r.cri);
  else
    std::snprintf(text, sizeof text, r.morefsa ? "%u/%u/%u ..." : "%u/%u/%u", r.rea.r, r.rea.e, r.rea.a);
  std::string s = text;
  for (size_t at = 0; (at = s.find("/0", at)) != std::string::npos; at += 2) {
    // Only a whole zero field: "/0" followed by a separator, a blank or the end.
    if (at + 2 < s.size() && s[at + 2] != '/' && s[at + 2] != ' ') continue;
    // A zero part is shown as a dash: "1/0/10" becomes "1/-/10" and "1/2/0 ..." becomes "1/2/-
    // ...". The step of 2 moves past the replaced text.
    s.replace(at, 2, "/-");
  }
  return s;
}

}  // namespace

std::string ExportHead(const ExportTexts& texts, char separator) {
  std::string out = ExportField(texts.title, separator) + separator + "\r\n";
  for (size_t i = 0; i < texts.header.size(); ++i) {
    // The first two headings share one column, as ExportLine puts the number and its parallel id
    // in `f[0]`. The 13 headings of ExportTable therefore cover the 12 fields.
    if (i == 1) out += '+';
    else if (i > 1) out += separator;
    out += ExportField(texts.header[i], separator);
  }
  return out + separator + "\r\n";
}

std::string ExportLine(const Entry& e, const std::string& type_text, char separator) {
  const vs_rnpinfo_t& r = e.record;
  const unsigned t = r.type;
  std::string f[12];
  if (r.ziffbewertgrp == VS_RNR_ZIFF_BEW_GRP_INTERN1) {
    f[0] = Stored(r.rnr.kw);
    if ((InRange(t, 1, 8) || t == 23 || t == 31 || t == 32 || InRange(t, 37, 39)) && r.parid != 0)
      f[0] += "-" + std::to_string(r.parid);
    if (t != 18 && t != 19) {
      // The joint must differ from the separator so that second numbers stay in one column. Number
      // 200 with parallel id 2 and second numbers 201 and 202 reads "200-2+201,202", or
      // "200-2+201;202" in a comma table.
      const char joint = separator == ',' ? ';' : ',';
      for (size_t i = 0; i < e.second.size(); ++i) f[0] += (i ? std::string(1, joint) : "+") + Stored(e.second[i].tlnrnr);
    }
  }
  if (InRange(t, 1, 8) || In(t, {10, 13, 24, 25, 31, 32}) || InRange(t, 37, 39)) f[1] = Stored(r.clp.tlnrnr);
  // Shown less 3 and computed signed: `cri` 5 gives "2", while 1 gives "-2" instead of wrapping.
  // From 128 on a dash stands here.
  f[2] = InRange(t, 1, 3) && r.cri < 128 ? std::to_string(static_cast<long long>(r.cri) - 3) : "-";
  if (t != 14) f[3] = Stored(r.name.tlnname);
  f[4] = type_text;
  if (t == 4) f[5] = Stored(r.infornr.natrnr.rnr.rnr);
  if (In(t, {0, 4, 5, 10, 11, 17, 19, 20, 21, 22}) || InRange(t, 27, 30) || r.interf == 0)
    f[6] = "-";
  else
    f[6] = std::to_string(static_cast<unsigned>(r.interf));
  f[7] = PortAddress(r);
  if (!(t == 0 || InRange(t, 14, 18) || InRange(t, 27, 30) || r.state == 0)) f[8] = std::to_string(static_cast<unsigned>(r.state));
  f[9] = Stored(r.amtrnr.kw);
  f[10] = Stored(r.fvrnr.kw);
  f[11] = Stored(r.nwrnr.kw);
  std::string out;
  for (const std::string& field : f) out += ExportField(field, separator) + separator;
  return out + "\r\n";
}

// An empty answer means success, so callers test for a non-empty string. Mode 0600 leaves the file
// readable and writable by its owner alone.
std::string WriteExportFile(const std::string& path, const std::string& bytes) {
  const platform::AtomicWriteStatus status = platform::write_file_atomically(path, bytes, 0600);
  return status.ok() ? std::string() : std::string("write failed");
}

}  // namespace frvnumplan
