// The label-strip page: the paper strips of a telephone's programmable keys and one sheet per
// key module, sized in millimetres for the telephone's family, with a font-size choice, print
// and close. Labels are escaped; the terminal must belong to the user of the request.
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "kfgr/keys.h"
#include "kfgr/terminals.h"
#include "kfgr/web_keys.h"
#include "terminal_common.h"
#include "web/controls.h"
#include "web/routines.h"
#include "web/texts.h"

namespace web::terminal {

namespace {

using namespace web::feature;

// The class names here are repeated as literals in the writers below, so a rename has to be made
// in both places. Sizes are in millimetres because the printout has to fit paper strips. The 10px
// font is just the cell default: the SPAN written by Strip::cell overrides it.
constexpr const char* kStyles = R"(<STYLE TYPE='text/css'>
table.ls { table-layout: fixed; border-collapse: collapse; border: 1pt solid black; }
table.ls84 { width: 84mm; } table.ls91 { width: 91mm; } table.ls74 { width: 74mm; } table.ls55 { width: 55mm; }
table.ls td, table.labelstripextension td { font-family: Verdana, Arial, sans-serif; font-size: 10px; text-align: center; padding: 0; }
td.lscol { border: 1pt solid black; border-bottom-style: dotted; text-align: left; }
td.ls4first, td.ls4last { width: 20mm; height: 12mm; border: 1pt solid black; border-right-style: dotted; }
td.ls4mid { width: 19mm; height: 12mm; border: 1pt solid black; border-right-style: dotted; }
td.ls4last { border-right-style: solid; }
td.ls5 { width: 26mm; height: 14mm; border: 1pt solid black; border-bottom-style: dotted; }
td.ls5last { width: 26mm; height: 14mm; border: 1pt solid black; }
td.lspct { height: 8mm; padding-left: 2mm; padding-bottom: 2mm; vertical-align: bottom; text-align: left; }
td.lsampl { width: 33.5mm; height: 8mm; padding-left: 2mm; padding-bottom: 2mm; vertical-align: bottom; text-align: left; }
td.lsampr { width: 33.5mm; height: 8mm; padding-right: 2mm; padding-bottom: 2mm; vertical-align: bottom; text-align: right; }
td.lsparl { width: 25mm; height: 10.5mm; padding-left: 1mm; padding-bottom: 1mm; vertical-align: middle; text-align: left; }
td.lsparr { width: 25mm; height: 10.5mm; padding-right: 1mm; padding-bottom: 1mm; vertical-align: middle; text-align: right; }
table.labelstripextension { table-layout: fixed; border-collapse: collapse; }
td.labelstrippaperextension, td.labelstrippaperextensionright { width: 41mm; height: 8.2mm; border: 1pt solid black; border-bottom-style: dotted; text-align: left; }
td.labelstrippaperextensionfirst, td.labelstrippaperextensionrightfirst { width: 41mm; height: 8.2mm; border: 1pt solid black; border-bottom-style: dotted; text-align: left; }
td.labelstrippaperextensionhead, td.labelstrippaperextensionheadright { width: 41mm; height: 18mm; border: 1pt solid black; border-bottom-width: 2pt; text-align: center; font-size: 14px; font-weight: bold; }
td.labelstrippaperextensionspacing { width: 3mm; height: 8.2mm; border: none; }
td.labelstrippaperextensionlast, td.labelstrippaperextensionrightlast { width: 41mm; height: 5mm; border-left: 1pt solid black; border-right: 1pt solid black; border-bottom: 1pt solid black; }
td.labelstrippaperextensionspacinglast { width: 3mm; height: 5mm; border: none; }
</STYLE>
)";

// Binds the request to the font size read once per page part, so the cells of a strip and of its
// module sheets share one size.
struct Strip {
  httpkit::Request& request;
  uint32_t size;
  // The label arrives as raw text and is escaped here, so callers must not escape it first. css
  // and extra go into the tag unescaped and must stay fixed text from the code. extra follows the
  // closing quote of the class directly, so it has to begin with a space.
  void cell(const char* css, const std::string& label, const std::string& extra = "") {
    std::string out = "<TD CLASS='" + std::string(css) + "'" + extra + "><SPAN STYLE='font-size: " +
                      std::to_string(size) + "px'>" + (label.empty() ? "&nbsp;" : html_escape(label)) +
                      "</SPAN></TD>\n";
    // Written as a block with its length, so a percent sign in a label is never taken for a format
    // directive.
    request.write_block(out.data(), out.size());
  }
};

// A missing or unreadable size, or one outside 5 to 15, becomes 10: size=4 gives 10, size=15 stays
// 15. The range must match the options offered in write_common.
uint32_t font_size(const httpkit::Request& request) {
  uint32_t size = 10;
  if (!request_id(request, "size", &size) || size < 5 || size > 15) size = 10;
  return size;
}

// Style rules, the page's scripts, the title line, the button bar and the font-size choice.
void write_common(httpkit::Request& request, uint32_t language, const User& user, const std::string& terminal_text,
                  const char* id_name) {
  request.write("%s", kStyles);
  // The address for a size change carries the user and the terminal id under the same parameter
  // name that selected the branch in um_users_labelstrip_page, so the reload lands on the same
  // terminal. The current size is left out because the script appends the new one with an
  // ampersand, which relies on a query already being there.
  std::string reload = with_uid(request, Query("/um/users/labelstrip.html")
                                             .add("userid", request.get_var("userid"))
                                             .add(id_name, request.get_var(id_name))
                                             .str());
  page_write_script_start(request);
  // document.font.size refers to the form named font and its select named size, written further
  // down; renaming either breaks the choice. The text is a format string whose one directive takes
  // the script-escaped address.
  request.write(
      "function FunctionWindowPrint()\n{\n  window.print();\n}\n"
      "function FunctionWindowClose()\n{\n  window.close();\n}\n"
      "function FunctionLabelStripSizeChange()\n{\n"
      "  var s = document.font.size;\n"
      "  window.location.href='%s' + '&size=' + s.options[s.selectedIndex].value;\n}\n",
      js_escape(reload).c_str());
  page_write_script_end(request);
  // The terminal text is escaped at this point, so both callers pass it plain.
  std::string title = "<P><B>" + html_escape(field(user.loginname, sizeof user.loginname)) + " - " +
                      html_escape(terminal_text) + "</B></P>\n";
  request.write_block(title.data(), title.size());
  page_write_buttons(request, 0x2000 | 0x4000, language);
  const uint32_t size = font_size(request);
  request.write("<FORM NAME='font' METHOD='GET'><B>%s</B> <SELECT NAME='size' SIZE='1' "
                "ONCHANGE='FunctionLabelStripSizeChange()'>\n",
                html_escape(page_text(language, 808)).c_str());
  // Marks the size in effect, which is 10 after a rejected value, so the list agrees with the
  // strips below it.
  for (uint32_t s = 5; s <= 15; ++s)
    request.write("<OPTION VALUE='%u'%s>%u</OPTION>\n", s, s == size ? " SELECTED" : "", s);
  request.write("</SELECT></FORM>\n");
}

void write_head(httpkit::Request& request, uint32_t language) {
  PageHead head;
  head.title = page_text(language, 341);
  head.header_text = html_escape(page_text(language, 807));
  page_write_head(request, head);
  std::string tip = "<P>" + html_escape(page_text(language, 806)) + "</P>\n";
  request.write_block(tip.data(), tip.size());
}

// Reports an error code handed over in the address; a missing code or 0 writes nothing.
void write_message(httpkit::Request& request, uint32_t language) {
  uint32_t code = 0;
  if (request_id(request, "kfgrerr", &code) && code) page_write_config_error(request, language, code);
}

// A module sheet: heading, title row, 18 rows of two labels, the last row.
template <class Label>
void module_sheet(Strip& s, uint32_t language, uint32_t m, bool page_break, const std::string& left_title,
                  const std::string& right_title, Label label) {
  httpkit::Request& request = s.request;
  // The page break sits on the heading paragraph, so heading and table move to the new sheet
  // together.
  request.write("<P ALIGN='center'%s><B>%s %u</B></P>\n", page_break ? " STYLE='page-break-before: always'" : "",
                html_escape(page_text(language, 105)).c_str(), m);
  request.write("<TABLE CLASS='labelstripextension' ALIGN='center' CELLSPACING='0' CELLPADDING='0'>\n<TR>");
  std::string head = "<TD CLASS='labelstrippaperextensionhead'>" +
                     (left_title.empty() ? std::string("&nbsp;") : html_escape(left_title)) +
                     "</TD><TD CLASS='labelstrippaperextensionspacing'></TD><TD "
                     "CLASS='labelstrippaperextensionheadright'>" +
                     (right_title.empty() ? std::string("&nbsp;") : html_escape(right_title)) + "</TD></TR>\n";
  request.write_block(head.data(), head.size());
  // The left column holds positions 1 to 18 and the right one 19 to 36: row 1 shows 1 and 19, row
  // 18 shows 18 and 36. The label callable therefore has to accept 1 to 36 and return an empty
  // string for a key without a label.
  for (uint32_t r = 1; r <= 18; ++r) {
    request.write("<TR>");
    s.cell(r == 1 ? "labelstrippaperextensionfirst" : "labelstrippaperextension", label(r));
    request.write("<TD CLASS='labelstrippaperextensionspacing'></TD>");
    s.cell(r == 1 ? "labelstrippaperextensionrightfirst" : "labelstrippaperextensionright", label(r + 18));
    request.write("</TR>\n");
  }
  // Label rows end in a dotted line; this shorter row without labels closes both columns with a
  // solid one.
  request.write("<TR><TD CLASS='labelstrippaperextensionlast'></TD><TD CLASS='labelstrippaperextensionspacinglast'>"
                "</TD><TD CLASS='labelstrippaperextensionrightlast'></TD></TR>\n</TABLE>\n");
}

// Labels of one block by key position (the position of the label strip: the telephone's keys
// count from 0, a module's from 1).
std::map<uint32_t, std::string> block_labels(uint32_t egid, uint32_t block) {
  // A failed read returns an empty map, and the strip is then printed with blank cells instead of
  // being dropped.
  std::map<uint32_t, std::string> out;
  auto list = kfgr__vs_talabelinfolist_get(vs_id(egid), block);
  if (!list.ok) return out;
  for (uint32_t i = 0; i < list.value.count; ++i) {
    const kfgr_talabelinfo_t& e = list.value.records[i];
    // The position comes from the record's index in the list, so records not found leave a gap and
    // do not shift later keys. Index 2 is position 2 in block 0 but position 3 in a module block.
    if (e.found) out[block == 0 ? i : i + 1] = field(e.label, sizeof e.label);
  }
  return out;
}

// A position without an entry yields an empty string, which Strip::cell turns into a non-breaking
// space so the cell keeps its content box.
std::string at(const std::map<uint32_t, std::string>& labels, uint32_t position) {
  auto it = labels.find(position);
  return it == labels.end() ? std::string() : it->second;
}

void write_system(httpkit::Request& request, uint32_t language, const vs_eginfo2_t& eg) {
  Strip s{request, font_size(request)};
  const uint32_t hw = eg.egtyphw, egid = id_value(eg.egid);
  // Hardware types outside this list get no strip for the telephone itself, though their module
  // sheets are still written.
  const bool strip = hw == 4 || hw == 5 || hw == 11 || hw == 23 || hw == 24 || hw == 27;
  if (strip) {
    request.write("<P><B>%s</B></P>\n", html_escape(page_text(language, 106)).c_str());
    const auto labels = block_labels(egid, 0);
    if (hw == 4) {
      request.write("<TABLE CLASS='ls' CELLSPACING='0' CELLPADDING='0'><TR>\n");
      // Type 4 has one horizontal strip for positions 2 to 6. The last cell has its own class
      // because its right border is solid where the others are dotted.
      for (uint32_t p = 2; p <= 6; ++p) s.cell(p == 2 ? "ls4first" : p == 6 ? "ls4last" : "ls4mid", at(labels, p));
      request.write("</TR></TABLE>\n");
    } else if (hw == 5 || hw == 11) {
      request.write("<TABLE CLASS='ls' CELLSPACING='0' CELLPADDING='0'>\n");
      for (uint32_t p = 4; p <= 8; ++p) {
        request.write("<TR>");
        s.cell(p == 8 ? "ls5last" : "ls5", at(labels, p));
        request.write("</TR>\n");
      }
      request.write("</TABLE>\n");
    } else {
      // Types 23, 24 and 27 arrive here. Type 23 takes positions 2 to 6 on an 84 mm strip, the
      // other two positions 4 to 8 on a 91 mm strip; the blank rows above and below differ as
      // well.
      const bool t23 = hw == 23;
      const uint32_t first = t23 ? 2 : 4;
      request.write("<TABLE CLASS='ls %s' CELLSPACING='0' CELLPADDING='0'>\n<TR><TD STYLE='height: %s; "
                    "border-bottom: none'></TD></TR>\n",
                    t23 ? "ls84" : "ls91", t23 ? "12mm" : "16mm");
      for (uint32_t p = first; p < first + 5; ++p) {
        request.write("<TR>");
        s.cell("lscol", at(labels, p),
               std::string(" STYLE='padding-left: ") + (t23 ? "14mm" : "10mm") + "; height: 8mm'");
        request.write("</TR>\n");
      }
      request.write("<TR><TD STYLE='height: %s'></TD></TR>\n</TABLE>\n", t23 ? "2mm" : "0.1mm");
    }
  }
  uint32_t modules = 0;
  // The masks share bit 0x2000, so the comparison with the whole mask matters: a plain non-zero
  // test would count all three once that bit is set. An adapter value of 0x2600 matches the first
  // two masks and gives two modules.
  for (uint32_t mask : {0x2200u, 0x2400u, 0x2800u}) modules += (eg.adapter & mask) == mask ? 1 : 0;
  // Zeroed first, so a failed read of the titles still leaves defined data and the sheets are
  // printed regardless.
  vs_egbeistinfo_t titles{};
  if (modules) {
    auto b = kfgr__vs_egbeistinfo_get(eg.egid);
    if (b.ok) titles = b.value;
  }
  // m serves both as the printed module number and as the label block, since block 0 is the
  // telephone. It cannot pass 3 because three masks are counted, which is why the last title needs
  // no test of its own.
  for (uint32_t m = 1; m <= modules; ++m) {
    const auto labels = block_labels(egid, m);
    const vs_beistinfo_t& b = m == 1 ? titles.beist1 : m == 2 ? titles.beist2 : titles.beist3;
    // The first module starts a new page only if a strip was printed before it; later modules
    // always do.
    module_sheet(s, language, m, strip || m > 1, field(b.lbl[0], 11), field(b.lbl[1], 11),
                 [&](uint32_t p) { return at(labels, p); });
  }
}

// The SIP key labels of a device by key position: empty until the SIP key records exist.
// The labels of a SIP telephone's keys by position, read from its key records.
std::map<uint32_t, std::string> sip_labels(uint32_t sipphid) {
  std::map<uint32_t, std::string> labels;
  // An id of 0 ends here without trying to open the routines; the key calls below are reached only
  // after a successful open.
  if (!sipphid || !routines().open()) return labels;
  std::vector<uint32_t> ids(251);
  uint32_t count = 0;
  if (kfgr_sipphonekey_ids(sipphid, ids.data(), static_cast<uint32_t>(ids.size()), &count) != 0) return labels;
  // Bounded by the buffer as well as the reported count, so a count above 251 cannot read past the
  // ids.
  for (uint32_t i = 0; i < count && i < ids.size(); ++i) {
    auto key = kfgr__vs_sipphonekeyinfo_get(vs_id(ids[i]));
    // One unreadable key record costs its own label, not the rest.
    if (!key.ok) continue;
    std::string label = field(key.value.label, sizeof key.value.label);
    // Empty labels are not stored, so they cannot replace a text already held for that position.
    // Of two non-empty labels for one position, the later record wins.
    if (!label.empty()) labels[key.value.position] = label;
  }
  return labels;
}

void write_sip(httpkit::Request& request, uint32_t language, const vs_iphwinfo4_t& d) {
  Strip s{request, font_size(request)};
  const char code = static_cast<char>(d.voipinfo.hwtyp);
  const auto slots = sip_labels(id_value(d.iphwid));
  // Labels are cut to the first 24 characters of the string. The standard texts put in for empty
  // keys below are added after this cut and keep their full length.
  auto label = [&](uint32_t position) { return at(slots, position).substr(0, 24); };
  // These three models print no strip, which also lets their first module sheet stay on the
  // opening page.
  const bool no_strip = code == '\'' || code == '*' || code == '.';
  if (!no_strip) {
    request.write("<P><B>%s</B></P>\n", html_escape(page_text(language, 106)).c_str());
    if (code == '%') {
      request.write("<TABLE CLASS='ls ls74' CELLSPACING='0' CELLPADDING='0'>\n");
      for (uint32_t p = 10; p <= 15; ++p) {
        std::string l = label(p);
        // Positions 10 and 11 fall back to a standard text in the user's language when they have
        // no label; positions 12 to 15 stay blank.
        if (l.empty() && p == 10) l = page_text(language, 896);
        if (l.empty() && p == 11) l = page_text(language, 895);
        request.write("<TR>");
        s.cell("lspct", l);
        request.write("</TR>\n");
      }
      request.write("</TABLE>\n");
    } else if (code == '&' || code == '-') {
      request.write("<TABLE CLASS='ls ls74' CELLSPACING='0' CELLPADDING='0'>\n");
      // Three rows with two keys side by side: 10 and 13, then 11 and 14, then 12 and 15.
      for (uint32_t k = 0; k < 3; ++k) {
        request.write("<TR>");
        s.cell("lsampl", label(10 + k));
        s.cell("lsampr", label(13 + k));
        request.write("</TR>\n");
      }
      request.write("</TABLE>\n");
    } else if (code == '(' || code == ')') {
      request.write("<TABLE CLASS='ls ls55' CELLSPACING='0' CELLPADDING='0'>\n");
      // Four rows pair positions 10 to 13 on the left with 14 to 17 on the right. Here the
      // standard texts belong to positions 14 and 15, the first two on the right.
      for (uint32_t k = 0; k < 4; ++k) {
        std::string right = label(14 + k);
        if (right.empty() && k == 0) right = page_text(language, 896);
        if (right.empty() && k == 1) right = page_text(language, 895);
        request.write("<TR>");
        s.cell("lsparl", label(10 + k));
        s.cell("lsparr", right);
        request.write("</TR>\n");
      }
      request.write("</TABLE>\n");
    } else {
      request.write("<TABLE CLASS='ls' CELLSPACING='0' CELLPADDING='0'></TABLE>\n");
    }
  }
  // Values outside 1 to 3 count as no module.
  const uint32_t modules = d.keymodule >= 1 && d.keymodule <= 3 ? static_cast<uint32_t>(d.keymodule) : 0;
  // Models not listed here get a numbered heading per module, without a table of keys.
  const bool rows = code == '%' || code == '&' || code == '\'' || code == '*' || code == '-' || code == '.';
  for (uint32_t n = 1; n <= modules; ++n) {
    // First key position of module n, 60 apart from one module to the next. For code * module 1
    // starts at 71 and module 2 at 131; for the others at 46 and 106. A sheet reads 36 positions
    // from there, so module 1 covers 46 to 81 in the second case.
    const uint32_t start = code == '*' ? 60 * n + 11 : 60 * n - 14;
    if (rows)
      module_sheet(s, language, n, !no_strip || n > 1, "", "",
                   [&](uint32_t r) { return label(start + r - 1); });
    else
      request.write("<P ALIGN='center'%s><B>%s %u</B></P>\n", !no_strip || n > 1 ? " STYLE='page-break-before: always'" : "",
                    html_escape(page_text(language, 105)).c_str(), n);
  }
}

}  // namespace

void um_users_labelstrip_page(httpkit::Request& request) {
  const uint32_t language = language_of(request);
  User user{};
  if (!open_user(request, &user)) return;
  // With both ids in the request, egid decides and sipphid is ignored.
  if (request.find_var("egid")) {
    vs_eginfo2_t eg{};
    // The terminal is opened before any page output, so a refusal ends the request with no
    // half-written page from here.
    if (!open_terminal(request, user, &eg)) return;
    write_head(request, language);
    write_common(request, language, user, terminal_type_text(language, eg.egtyphw), "egid");
    write_system(request, language, eg);
  } else if (request.find_var("sipphid")) {
    vs_iphwinfo4_t d{};
    if (!open_device(request, user, &d)) return;
    write_head(request, language);
    write_common(request, language, user, sip_phone_model_text(language, static_cast<char>(d.voipinfo.hwtyp)),
                 "sipphid");
    write_sip(request, language, d);
  } else {
    // Nothing has been written at this point, which a redirect needs; the return also skips the
    // message and the page end below.
    return redirect_user_list(request);
  }
  write_message(request, language);
  page_write_end(request);
}

}  // namespace web::terminal
