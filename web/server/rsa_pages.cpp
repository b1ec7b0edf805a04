// The remote-service pages below "/rsa": the frameset and navigation, the remote-service settings
// (view and form) and the list of client IP addresses (list, form, delete list, import). Only the
// full level writes addresses and settings; the remote-service supervisor switches the access
// flag and nothing else, whatever else the form sends. Names from an import are shown escaped
// like every other text, and the imported file never leaves the private spool.
#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "feature_common.h"
#include "kfgr/kfgr_vs.h"
#include "kfgr/system.h"
#include "web/feature_pages.h"
#include "web/program.h"
#include "web/routines.h"
#include "web/texts.h"

namespace web {

namespace {

using namespace feature;
using Entry = vs_rsaipadrinfo_t;

constexpr uint32_t kCategoryRsa = 25;
// These are compared by value in rsa_rights_check, not as bit masks or by size, so a new level
// needs its own case there as well as a constant here.
constexpr uint32_t kRsaActive = 15, kRsaSupervisor = 7, kRsaPersonal = 3;

int db() { return webs_db_open(); }

// Each level lists the requirements it meets: 15 meets every one, 7 meets 7, 3 and 0, and 3 meets
// 3 and 0. A level outside the four cases is refused even where 0 is required, so a value such as
// 8 opens nothing. Both page families register this as their `allowed` test.
bool rsa_rights_check(uint32_t required, uint32_t level) {
  switch (level) {
    case kRsaActive: return true;
    case kRsaSupervisor: return required == 7 || required == 3 || required == 0;
    case kRsaPersonal: return required == 3 || required == 0;
    case 0: return required == 0;
    default: return false;
  }
}

// Zero and negative numbers give text 110, and anything from 1 up gives text 111.
std::string yes_no(uint32_t language, int32_t v) { return page_text(language, v >= 1 ? 111 : 110); }

// Collects the whole list in rounds of up to 20. The result is empty when the database does not
// open or the search does not begin, so a caller cannot tell these from a list without entries.
// When a later round fails, the entries gathered so far are returned.
std::vector<Entry> entries() {
  std::vector<Entry> out;
  if (!db()) return out;
  auto begun = kfgr__vs_rsaipadrsearch_begin();
  if (!begun.ok) return out;
  Cookie cookie;
  cookie.keep(begun.value);
  for (;;) {
    auto next = kfgr__vs_rsaipadrsearch_next(cookie.get(), 20);
    // The loop is left before the cookie is renewed, so the search is ended with the cookie of the
    // last round that brought entries, or with the first one if none did.
    if (!next.ok || next.value.count == 0 || !next.value.list) break;
    // The cap keeps the copy within the 20 entries asked for, whatever count comes back.
    out.insert(out.end(), next.value.list, next.value.list + std::min<uint32_t>(next.value.count, 20));
    cookie.keep(next.value.cookie);
  }
  // Reached after a failed round as well as after the last one, so a search that was begun is
  // closed.
  kfgr__vs_rsaipadrsearch_end(cookie.get());
  return out;
}

// ---------------------------------------------------------------------------------------------
// IP addresses

Entry entry_from_form(const httpkit::Request& request) {
  // Zeroed first, so the id stays 0 until the caller sets it: ipaddr_action does so before it
  // checks or writes, and the change page uses the entry for display alone.
  Entry e{};
  put_text(e.ipaddr, sizeof e.ipaddr, request.get_var("RsaIpAdr"), 16);
  put_text(e.name, sizeof e.name, request.get_var("RsaIpNme"), 26);
  e.aktiv = static_cast<int32_t>(number_of(request, "RsaIpAkt"));
  return e;
}

// One line of an import file: address, name and marker, separated by ';' or white space; each
// field at most its width (what is longer starts the next field). False for fewer than three.
bool import_line(std::string line, Entry* e) {
  if (line.size() > 254) line.resize(254);
  // With ';' turned into a tab, one white-space test finds both separators. A run of separators
  // counts as one, so an empty field cannot be expressed: "A;;x" yields the two fields "A" and
  // "x", and the line is refused for lack of a third.
  for (char& c : line)
    if (c == ';') c = '\t';
  const size_t widths[3] = {16, 26, 3};
  std::string fields[3];
  size_t at = 0;
  for (int f = 0; f < 3; ++f) {
    while (at < line.size() && std::isspace(static_cast<unsigned char>(line[at]))) ++at;
    // The entry is filled in after all three fields were found, so a refused line leaves *e as it
    // was.
    if (at >= line.size()) return false;
    size_t start = at;
    while (at < line.size() && at - start < widths[f] && !std::isspace(static_cast<unsigned char>(line[at]))) ++at;
    // A field that stops at its width leaves `at` inside the word, and the next round goes on from
    // there. A first word of 20 characters gives 16 to the address, and the other 4 become the
    // name.
    fields[f] = line.substr(start, at - start);
  }
  *e = Entry{};
  put_text(e->ipaddr, sizeof e->ipaddr, fields[0], 16);
  put_text(e->name, sizeof e->name, fields[1], 26);
  // The comparison is exact: "X" or "xx" leaves the entry inactive, and the line is accepted all
  // the same.
  e->aktiv = fields[2] == "x" ? 1 : 0;
  return true;
}

// Reads the import's file into the list; the refusal when no file was taken (the list unchanged).
UploadRefusal import_file(httpkit::Request& request) {
  Upload* upload = upload_of(request);
  // Nothing is read from the spool until the upload reports result 1 and has a path.
  if (!upload || upload->result() != 1 || upload->spool_path().empty()) {
    const UploadRefusal why = upload ? upload->spool_refusal() : kUploadNoFile;
    // kUploadStoredOrNone is the value that tests as false and stands for success in the caller.
    // When no file was taken it is therefore turned into kUploadNoFile, or ipaddr_action would
    // redirect to the list as after a good import.
    return why == kUploadStoredOrNone ? kUploadNoFile : why;
  }
  std::ifstream in(upload->spool_path());
  if (!in) return kUploadFailed;
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    Entry e{};
    // Lines stand alone: one that import_line refuses is passed over and reading goes on with the
    // next.
    if (import_line(line, &e) && db()) kfgr__vs_rsaipadr_create(e);
  }
  // The spool file goes with the request's upload.
  return kUploadStoredOrNone;
}

// Declared ahead because ipaddr_action answers a refused file with this form, which is defined
// after it.
void ipaddr_import_form(httpkit::Request& request, UploadRefusal refused);

// The status of a routine that refused (never 0).
uint32_t refused_status(uint32_t code) { return code ? code : 11; }

// The address form again with the values sent: `bits` of the check, or the status of the routine
// that refused them.
std::string form_url(const httpkit::Request& request, uint32_t bits, const Entry& e, uint32_t refused = 0) {
  Query q("/rsa/ipaddr/change.html");
  // Both error variables are left out when 0, because the change page takes the mere presence of
  // RsaIpErr as an error and then fills its fields from the request instead of from the database.
  if (bits) q.add("RsaIpErr", bits);
  if (refused) q.add("kfgrerr", refused);
  q.add("uid", request.get_var("uid")).add("RsaIpId", request.get_var("RsaIpId"));
  q.add("RsaIpAdr", text_of(e.ipaddr, 16)).add("RsaIpNme", text_of(e.name, 26)).add("RsaIpAkt", e.aktiv >= 1 ? 1 : 0);
  return q.str();
}

// Carries out the action sent with a request, if there is one. True means that the answer has been
// made and the page must write nothing more; false means that the page goes on and shows itself.
// Each address page calls it before any output, since a redirect or an error status has to come
// before the page's text. The edit and import forms post to view.html, so a false after a good
// write shows the list with the change in it.
bool ipaddr_action(httpkit::Request& request) {
  const std::string* action = request.find_var("Action");
  if (!action || action->empty()) return false;
  int code = page_action_code(*action);
  // Code 3 deletes the ticked entries, 8 and 9 import a file, and 1 and 2 store the one entry in
  // the form.
  if (code != 1 && code != 2 && code != 3 && code != 8 && code != 9) return false;
  // view.html is registered for the personal level too, so an action can arrive here from someone
  // who may just read. The row's level does not cover this case; without this test such a request
  // would go on to the writes.
  if (word_of(request, "RsaIpPerm") != kRsaActive) return false;
  // The comma operator sends the 403 and then yields true, so the calling page adds nothing to it.
  // The token is tested before the first write or import.
  if (!action_token_ok(request)) return request.error(403, "Form token missing or wrong"), true;
  if (code == 8 || code == 9) {
    // A file that was not taken is told on the import's page, never answered as stored.
    if (const UploadRefusal refused = import_file(request)) {
      ipaddr_import_form(request, refused);
      return true;
    }
    // The answer is a redirect to the list and not the list itself, so reloading the page shown
    // afterwards does not send the file again.
    request.redirect(with_uid(request, "/rsa/ipaddr/view.html"));
    return true;
  }
  if (code == 3) {
    // The delete page numbers its checkboxes from 1 and a browser leaves out those not ticked.
    // With three rows and the second one ticked, RsaIpId2 arrives, and the rounds for 1 and 3 are
    // skipped below. The cap bounds the loop whatever number the request gives.
    uint32_t n = std::min<uint32_t>(number_of(request, "nElem"), 1000);
    int result = 0;
    for (uint32_t i = 1; i <= n; ++i) {
      uint32_t id = 0;
      if (!request_id(request, "RsaIpId" + std::to_string(i), &id) || !db()) continue;
      result = kfgr__vs_rsaipadr_delete(id).ok ? 0 : 634;
    }
    // The error is put into the current request because ipaddr_view_page looks for this variable
    // after its table and adds the alert there; no redirect takes part.
    if (result) request.set_var("RsaIpErr", std::to_string(result));
    return false;
  }
  // The id decides between the two kinds of write. It stays 0 for a new entry, for which the form
  // sends "0"; then the check runs with 1 and the create routine follows. Any other id is checked
  // with 2 and overwritten by the set routine.
  uint32_t id = 0;
  request_id(request, "RsaIpId", &id);
  Entry e = entry_from_form(request);
  e.id = id;
  if (!db()) return false;
  auto check = kfgr__vs_rsaipadrinfo_check({id ? 2u : 1u, e});
  // Two kinds of failure are kept apart. Here the check itself did not run through, and its status
  // travels as kfgrerr; below it ran and found faults in the values, and its bits travel as
  // RsaIpErr.
  if (!check.ok) return request.redirect(form_url(request, 0, e, refused_status(check.errorinfo.code))), true;
  if (check.value) {
    request.redirect(form_url(request, check.value, e));
    return true;
  }
  auto written = id ? kfgr__vs_rsaipadrinfo_set(e) : kfgr__vs_rsaipadr_create(e);
  // Not stored: the form again with the values and the reason, not the list as if it had been.
  if (!written.ok) return request.redirect(form_url(request, 0, e, refused_status(written.errorinfo.code))), true;
  // False lets the page go on; it reads the entries after this call, so the stored one is among
  // them.
  return false;
}

void ipaddr_view_page(httpkit::Request& request) {
  if (ipaddr_action(request)) return;
  uint32_t language = language_of(request);
  uint32_t level = word_of(request, "RsaIpPerm");
  PageHead head;
  head.title = page_text(language, 639);
  head.header_text = html_escape(head.title);
  page_write_head(request, head);
  // Read after the action has run, so that an entry just stored or deleted shows correctly.
  std::vector<Entry> list = entries();
  if (level == kRsaActive) {
    page_write_script_start(request);
    page_write_link_function(request, "FunctionCreate", "window", with_uid(request, "/rsa/ipaddr/change.html"));
    page_write_link_function(request, "FunctionImport", "window", with_uid(request, "/rsa/ipaddr/import.html"));
    if (!list.empty())
      page_write_link_function(request, "FunctionDelete", "window", with_uid(request, "/rsa/ipaddr/delete.html"));
    page_write_script_end(request);
    // The 4 is left out under the same condition as FunctionDelete above; the two have to be
    // changed together.
    page_write_buttons(request, 2 | 0x1000 | (list.empty() ? 0 : 4), language);
  }
  // An empty list gets this sentence and still the header row of the table below.
  if (list.empty()) request.write("<P>%s</P>\n", html_escape(page_text(language, 727)).c_str());
  table_start(request);
  list_write_cells(request, "DEDEDE",
                   {{page_text(language, 633), "", "", 30}, {page_text(language, 631), "", "", 40},
                    {page_text(language, 632), "", "", 15}},
                   true);
  for (size_t row = 0; row < list.size(); ++row) {
    const Entry& e = list[row];
    // Below the full level the link is an empty string, since change.html is registered for the
    // full level.
    std::string link =
        level == kRsaActive
            ? with_uid(request, Query("/rsa/ipaddr/change.html").add("RsaIpId", e.id).add("Item", 2 * row + 1).str())
            : "";
    row_start(request, row);
    cell_text(request, text_of(e.ipaddr, 16), link);
    cell_text(request, text_of(e.name, 26), link);
    cell_text(request, yes_no(language, e.aktiv));
    row_end(request);
  }
  page_write_table_end(request);
  if (request.find_var("RsaIpErr")) {
    page_write_script_start(request);
    page_write_alert(request, page_text(language, 634));
    page_write_script_end(request);
  }
  page_write_end(request);
}

// Picks one text for a set of error bits: the first match in the order of the table wins, so 0xC0
// gives 645 and not 630. Bits above the low 16 are masked off, and a set without any listed bit
// falls to 629.
int ipaddr_error_text(uint32_t bits) {
  for (const auto& [bit, text] : {std::pair{0x40u, 645}, {0x80u, 630}, {0x100u, 724}, {0x200u, 725}})
    if (bits & 0xFFFF & bit) return text;
  return 629;
}

void ipaddr_change_page(httpkit::Request& request) {
  if (ipaddr_action(request)) return;
  uint32_t language = language_of(request);
  uint32_t level = word_of(request, "RsaIpPerm");
  uint32_t id = 0;
  const std::string* id_text = request.find_var("RsaIpId");
  // An id that is present but does not parse ends the request with 400 before any output. A
  // missing or empty one leaves id at 0, which means a new entry.
  if (id_text && !id_text->empty() && !parse_id(*id_text, &id)) return request.error(400, "Bad id");
  const std::string* err = request.find_var("RsaIpErr");
  const uint32_t refused = number_of(request, "kfgrerr");
  Entry e{};
  // After a refusal the fields repeat what the user sent, as form_url passed it on, so nothing has
  // to be typed again. Otherwise they come from the stored entry or, for id 0, from the defaults;
  // if that read fails they stay blank.
  if (err || refused) {
    e = entry_from_form(request);
  } else if (db()) {
    auto got = id ? kfgr__vs_rsaipadrinfo_get(id) : kfgr__vs_rsaipadrinfo_default();
    if (got.ok) e = got.value;
  }
  PageHead head;
  head.title = page_text(language, id_text ? 638 : 640);
  head.header_text = html_escape(head.title);
  page_write_head(request, head);
  page_write_script_start(request);
  page_write_link_function(request, "FunctionCancel", "window", with_uid(request, "/rsa/ipaddr/view.html"));
  page_write_script_end(request);
  page_write_form_start(request, "FormChange", "POST", with_uid(request, "/rsa/ipaddr/view.html"), "");
  page_write_buttons(request, level == kRsaActive || level == kRsaSupervisor ? 16 | 1 : 1, language);
  bool full = level == kRsaActive;
  std::vector<FormField> fields{
      text_field(page_text(language, 636), "RsaIpAdr", text_of(e.ipaddr, 16), 15, 16, !full),
      text_field(page_text(language, 637), "RsaIpNme", text_of(e.name, 26), 15, 26, !full),
  };
  if (full) fields.push_back(check_field(page_text(language, 635), "RsaIpAkt", e.aktiv == 1));
  else
    fields.push_back(text_field(page_text(language, 635), "RsaIpAktText",
                                e.aktiv == 0 ? page_text(language, 110) : e.aktiv == 1 ? page_text(language, 111) : "???",
                                5, 0, true));
  page_write_form_table(request, page_text(language, 614), fields);
  // Action follows the presence of RsaIpId, but which routine stores the entry follows the value
  // of RsaIpId sent beside it, where "0" stands for a new one.
  page_write_hidden(request, "Action", id_text ? "Set" : "Create");
  page_write_hidden(request, "RsaIpId", id_text ? *id_text : "0");
  page_write_form_end(request);
  if (err || refused) {
    page_write_script_start(request);
    // A routine's status takes precedence over check bits when both are present.
    page_write_alert(request, refused ? config_error_text(language, refused)
                                      : page_text(language, ipaddr_error_text(number_of(request, "RsaIpErr"))));
    page_write_script_end(request);
  }
  page_write_end(request);
}

// Lists the entries with a checkbox per row. The form posts to view.html, where ipaddr_action does
// the deleting before the list is shown again.
void ipaddr_delete_page(httpkit::Request& request) {
  if (ipaddr_action(request)) return;
  uint32_t language = language_of(request);
  PageHead head;
  head.title = page_text(language, 641);
  head.header_text = html_escape(head.title);
  page_write_head(request, head);
  page_write_script_start(request);
  page_write_link_function(request, "FunctionCancel", "window", with_uid(request, "/rsa/ipaddr/view.html"));
  page_write_script_end(request);
  page_write_form_start(request, "FormChange", "POST", "/rsa/ipaddr/view.html", "");
  page_write_buttons(request, 16 | 1, language);
  table_start(request);
  list_write_cells(request, "DEDEDE",
                   {{page_text(language, 636), "", "", 25}, {page_text(language, 637), "", "", 35},
                    {page_text(language, 635), "", "", 15}, {page_text(language, 243), "", "", 15}},
                   true);
  std::vector<Entry> list = entries();
  for (size_t row = 0; row < list.size(); ++row) {
    row_start(request, row);
    cell_text(request, text_of(list[row].ipaddr, 16));
    cell_text(request, text_of(list[row].name, 26));
    cell_text(request, yes_no(language, list[row].aktiv));
    // The name carries the row number, counted from 1 as the delete loop in ipaddr_action counts,
    // and the value carries the entry's id. Deletion goes by that id, so a list that changed since
    // the page was shown does not shift the choice to another entry.
    cell_checkbox(request, "RsaIpId" + std::to_string(row + 1), std::to_string(list[row].id));
    row_end(request);
  }
  page_write_table_end(request);
  delete_list_end(request, list.size());
}

void ipaddr_import_page(httpkit::Request& request) {
  if (ipaddr_action(request)) return;
  // The zero value means that there is no refusal to tell, which gives the plain form.
  ipaddr_import_form(request, kUploadStoredOrNone);
}

// The import's form, after a file that was not taken with the reason in words above it.
void ipaddr_import_form(httpkit::Request& request, UploadRefusal refused) {
  uint32_t language = language_of(request);
  PageHead head;
  head.title = page_text(language, 652);
  head.header_text = html_escape(head.title);
  page_write_head(request, head);
  page_write_script_start(request);
  // The script reaches the form by the name userForm, which has to match the NAME written below.
  request.write("function FunctionUpload() { document.userForm.submit(); }\n");
  page_write_link_function(request, "FunctionCancel", "window", with_uid(request, "/rsa/ipaddr/view.html"));
  page_write_script_end(request);
  if (refused) request.write("<P>%s</P>\n", html_escape(upload_refusal_text(language, refused)).c_str());
  std::string action = with_uid(request, "/rsa/ipaddr/view.html?Action=Import");
  request.write("<FORM NAME='userForm' ACTION='%s' ENCTYPE='multipart/form-data' METHOD='POST'>\n",
                html_escape(action).c_str());
  // This form is written by hand for its multipart encoding, without page_write_form_start, so it
  // has to carry the token itself: ipaddr_action asks for one before it reads the file. Without a
  // page session none is written.
  if (const PageSession* session = current_page_session()) page_write_hidden(request, "csrf", session->csrf);
  page_write_buttons(request, 0x800 | 1, language);
  request.write("<INPUT TYPE='file' NAME='__file_upload_' SIZE='50' style='width:400px'>\n");
  page_write_hidden(request, "Action", "Import");
  request.write("</FORM>\n");
  // The plain form ends like any other page. After a refusal the closing tags are written here,
  // because the request has to be finished with the status that belongs to the refusal.
  if (!refused) return page_write_end(request);
  request.write("</BODY>\n</HTML>\n");
  request.done(upload_refusal_status(refused));
}

// ---------------------------------------------------------------------------------------------
// Remote-service settings

struct Settings {
  // The parameters and the service numbers are two records, read and written by separate routines.
  // Both start zeroed, so a page can still be drawn when they could not be read.
  vs_serviceparameter2_t params{};
  vs_servicernrinfovec_t numbers{};
};

// Reads the settings from the form's variables. The change page uses it too, on the query that
// rasset_action builds after a refusal, so the names here, in that query and in the form have to
// agree.
Settings settings_from_form(const httpkit::Request& request) {
  Settings s;
  vs_serviceparameter2_t& p = s.params;
  put_text(p.srnr.tlnrnr, 4, request.get_var("Srnr"));
  // The form speaks in minutes and the record in seconds. The cap comes before the multiplication:
  // 5 becomes 300, and 250 is cut to 99 and becomes 5940. The pages divide by 60 again to show it.
  p.timeout = static_cast<int>(std::min<uint32_t>(number_of(request, "Tio"), 99) * 60);
  put_text(p.rasipadr.ipaddr, 16, request.get_var("RasIpAdr"), 15);
  // A browser sends nothing for a box that is not ticked, so a missing variable means off.
  p.rasallowed = flag_of(request, "RasAlwd") ? VS_TRISTATE_ON : VS_TRISTATE_OFF;
  p.checkrnr = flag_of(request, "Chrnr") ? VS_TRISTATE_ON : VS_TRISTATE_OFF;
  p.betriebsarttele = static_cast<vs_betriebsarttele_t>(number_of(request, "Bat"));
  std::string am = request.get_var("Am", "-1");
  // -1 is recognised as text because number_of yields unsigned numbers here. A missing Am counts
  // as -1 as well, through the default above.
  p.activemodem = am == "-1" ? -1 : static_cast<int>(number_of(request, "Am"));
  // The 16 slots are told apart by a suffix from 0 to 15, as in Atr0, Sid0 and Sen0. A slot with
  // nothing sent becomes an empty number with its enabled mark off.
  for (int i = 0; i < 16; ++i) {
    vs_servicernrinfo_t& e = s.numbers.srnr[i];
    put_text(e.rnr.zielrnr, 25, request.get_var("Atr" + std::to_string(i)), 25);
    e.id = vs_id(number_of(request, "Sid" + std::to_string(i)));
    e.enabled = flag_of(request, "Sen" + std::to_string(i)) ? vs_bool_true : vs_bool_false;
  }
  return s;
}

// Both records have to be read for this to succeed; otherwise *s is left as the caller had it,
// never half filled.
bool stored_settings(Settings* s) {
  if (!db()) return false;
  auto p = kfgr__vs_serviceparameter2_get();
  auto n = kfgr__vs_servicernrinfovec_get();
  if (!p.ok || !n.ok) return false;
  s->params = p.value;
  s->numbers = n.value;
  return true;
}

// The settings write; the error bits of a failed check, or in `refused` the status of a routine
// that refused them (both 0 when written).
uint32_t rasset_write(httpkit::Request& request, uint32_t level, uint32_t* refused) {
  Settings stored;
  // The comma operator sets the status to 11 and returns 0 as the bits; the caller sees a failure
  // when either of the two is not 0.
  if (!stored_settings(&stored)) return *refused = 11, 0;
  Settings form = settings_from_form(request);
  vs_serviceparameter2_t rec;
  if (level == kRsaActive) {
    rec = form.params;
    // The form has no field for pwneu, so the stored value is carried over; otherwise the zeroed
    // one from settings_from_form would be written.
    rec.pwneu = stored.params.pwneu;
  } else {
    // The remote-service supervisor switches access and nothing else.
    rec = stored.params;
    rec.rasallowed = form.params.rasallowed;
  }
  // Emptied for both levels after the record has been chosen, so that a list held by the stored
  // record is not handed on. Length and pointer have to be cleared together.
  rec.modemlist.vs_modemlist_t_len = 0;
  rec.modemlist.vs_modemlist_t_val = nullptr;
  if (!db()) return *refused = 11, 0;
  // The whole record is checked before anything is written, so a refusal or error bits up to here
  // leave the stored settings unchanged.
  auto check = kfgr__vs_serviceparameter2_check(1, rec);
  if (!check.ok) return *refused = refused_status(check.errorinfo.code), 0;
  if (check.value) return check.value;
  auto written = kfgr__vs_serviceparameter2_set(rec);
  if (!written.ok) return *refused = refused_status(written.errorinfo.code), 0;
  // The supervisor stops here, so service numbers in that request are ignored.
  if (level != kRsaActive) return 0;
  auto numbers = kfgr__vs_servicernrinfovec_set(form.numbers);
  // The parameters are already stored at this point; a refusal of the numbers does not take them
  // back.
  if (!numbers.ok) *refused = refused_status(numbers.errorinfo.code);
  return 0;
}

// Follows the same contract as ipaddr_action: true when the answer is made, false when the page is
// to show itself, which after a good write is the settings view with the new values.
bool rasset_action(httpkit::Request& request) {
  const std::string* action = request.find_var("Action");
  if (!action || (*action != "Set" && *action != "Create")) return false;
  uint32_t level = word_of(request, "rassetperm");
  // Unlike the addresses, the settings accept an action from the supervisor; rasset_write then
  // limits what that level changes.
  if (level != kRsaActive && level != kRsaSupervisor) return false;
  if (!action_token_ok(request)) return request.error(403, "Form token missing or wrong"), true;
  uint32_t refused = 0;
  uint32_t bits = rasset_write(request, level, &refused);
  if (!bits && !refused) return false;
  // The form again with everything sent, the service numbers with it.
  Query q("/rsa/rasset/change.html");
  // Err is added even when it is 0, because its presence makes the change page take its values
  // from the request. With a status of 11 and no bits the query holds Err=0 and kfgrerr=11, and
  // the alert then goes by the status.
  q.add("Err", bits).add("uid", request.get_var("uid")).add("Srnr", request.get_var("Srnr"));
  if (refused) q.add("kfgrerr", refused);
  // Leaving out "0" and empty values shortens the query. Reading it back loses nothing for Sid and
  // Sen, since a missing one counts as 0 or off.
  for (int i = 0; i < 16; ++i)
    for (const char* field : {"Atr", "Sid", "Sen"})
      if (const std::string* v = request.find_var(field + std::to_string(i)); v && !v->empty() && *v != "0")
        q.add(field + std::to_string(i), *v);
  q.add("Tio", request.get_var("Tio")).add("RasIpAdr", request.get_var("RasIpAdr"));
  q.add("RasAlwd", flag_of(request, "RasAlwd")).add("Chrnr", flag_of(request, "Chrnr"));
  q.add("Bat", request.get_var("Bat", "0")).add("Am", request.get_var("Am", "-1"));
  request.redirect(q.str());
  return true;
}

void rasset_view_page(httpkit::Request& request) {
  if (rasset_action(request)) return;
  uint32_t language = language_of(request);
  uint32_t level = word_of(request, "rassetperm");
  PageHead head;
  head.title = page_text(language, 613);
  head.header_text = html_escape(page_text(language, 617));
  page_write_head(request, head);
  if (level == kRsaActive || level == kRsaSupervisor) {
    page_write_script_start(request);
    page_write_link_function(request, "FunctionChange", "window", with_uid(request, "/rsa/rasset/change.html"));
    page_write_script_end(request);
    page_write_buttons(request, 8, language);
  }
  page_write_form_start(request, "FormChange", "POST", with_uid(request, "/rsa/rasset/view.html"), "");
  Settings s;
  bool ok = stored_settings(&s);
  const vs_serviceparameter2_t& p = s.params;
  // Builds a read-only field that stays empty when the settings could not be read. The value is
  // worked out by the caller in either case, from the zeroed record if need be, and dropped here.
  auto ro = [&](int label, const std::string& name, const std::string& value) {
    return text_field(page_text(language, label), name, ok ? value : "", 25, 0, true);
  };
  std::vector<FormField> fields{
      ro(619, "RasAlwd", page_text(language, p.rasallowed == VS_TRISTATE_ON ? 111 : 110)),
      ro(620, "RasIpAdr", text_of(p.rasipadr.ipaddr, 16)),
      ro(621, "Srnr", text_of(p.srnr.tlnrnr, 4)),
      ro(622, "Tio", std::to_string(p.timeout / 60) + " " + page_text(language, 451)),
      ro(623, "Chrnr", page_text(language, p.checkrnr == VS_TRISTATE_ON ? 111 : 110)),
  };
  page_write_form_table(request, page_text(language, 618), fields);
  std::vector<FormField> numbers;
  for (int i = 0; i < 16; ++i) {
    numbers.push_back(text_field(" ", "Atr" + std::to_string(i), ok ? text_of(s.numbers.srnr[i].rnr.zielrnr, 25) : "",
                                 24, 0, true));
  }
  page_write_form_table(request, page_text(language, 624), numbers);
  page_write_form_end(request);
  page_write_end(request);
}

int rasset_error_text(uint32_t bits) {
  // The order is one of precedence, not of bit value: 0x10 and 0x20 stand before 0x2. Bits 0x22
  // therefore give 610 and not 642, while 0x3 gives 611. Without a listed bit the result is 609.
  static const std::pair<uint32_t, int> kOrder[] = {{0x1, 611},  {0x10, 612}, {0x20, 610},  {0x2, 642},  {0x4, 643},
                                                    {0x8, 644},  {0x40, 645}, {0x80, 630}, {0x100, 724}, {0x200, 725}};
  for (const auto& [bit, text] : kOrder)
    if (bits & bit) return text;
  return 609;
}

void rasset_change_page(httpkit::Request& request) {
  if (rasset_action(request)) return;
  uint32_t language = language_of(request);
  uint32_t level = word_of(request, "rassetperm");
  const std::string* err = request.find_var("Err");
  Settings s;
  // The presence of Err means that rasset_action sent the user back here, so the fields repeat
  // what was sent; otherwise they show the stored settings.
  if (err) {
    s = settings_from_form(request);
  } else if (!stored_settings(&s)) {
    s = {};
  }
  const vs_serviceparameter2_t& p = s.params;
  PageHead head;
  head.title = page_text(language, 613);
  head.header_text = html_escape(page_text(language, 616));
  page_write_head(request, head);
  page_write_script_start(request);
  page_write_link_function(request, "FunctionCancel", "window", with_uid(request, "/rsa/rasset/view.html"));
  page_write_script_end(request);
  page_write_form_start(request, "FormChange", "POST", with_uid(request, "/rsa/rasset/view.html"), "");
  // A writer may submit the form, but fields other than the access flag can be edited at the full
  // level alone. This mirrors the split in rasset_write.
  bool writer = level == kRsaActive || level == kRsaSupervisor;
  bool full = level == kRsaActive;
  page_write_buttons(request, writer ? 16 | 1 : 1, language);
  // Whole minutes, computed once for the visible field and for the supervisor's hidden one.
  std::string tio = std::to_string(p.timeout / 60);
  std::vector<FormField> fields;
  if (writer) fields.push_back(check_field(page_text(language, 619), "RasAlwd", p.rasallowed == VS_TRISTATE_ON));
  else
    fields.push_back(text_field(page_text(language, 619), "RasAlwdText",
                                p.rasallowed == VS_TRISTATE_ON ? page_text(language, 111)
                                : p.rasallowed == VS_TRISTATE_OFF ? page_text(language, 110)
                                                                  : "???",
                                5, 0, true));
  fields.push_back(text_field(page_text(language, 620), "RasIpAdr", text_of(p.rasipadr.ipaddr, 16), 15, 15, !full));
  fields.push_back(text_field(page_text(language, 621), "Srnr", text_of(p.srnr.tlnrnr, 4), 4, 4, !full));
  FormField t = text_field(page_text(language, 622), "Tio", tio, 2, 2, !full);
  t.suffix = page_text(language, 451);
  fields.push_back(t);
  if (full) fields.push_back(check_field(page_text(language, 623), "Chrnr", p.checkrnr == VS_TRISTATE_ON));
  else
    fields.push_back(text_field(page_text(language, 623), "ChrnrText",
                                page_text(language, p.checkrnr == VS_TRISTATE_ON ? 111 : 110), 5, 0, true));
  page_write_form_table(request, page_text(language, 618), fields);
  std::vector<FormField> numbers;
  for (int i = 0; i < 16; ++i)
    numbers.push_back(text_field(" ", "Atr" + std::to_string(i), text_of(s.numbers.srnr[i].rnr.zielrnr, 25), 24, 24, !full));
  page_write_form_table(request, page_text(language, 624), numbers);
  page_write_hidden(request, "Action", "Set");
  // For the supervisor rasset_write takes nothing but the access flag from the form. These values
  // are sent along so that rasset_action can put them into its query and the form shows them again
  // after a refusal.
  if (level == kRsaSupervisor) {
    page_write_hidden(request, "RasIpAdr", text_of(p.rasipadr.ipaddr, 16));
    page_write_hidden(request, "Srnr", text_of(p.srnr.tlnrnr, 4));
    page_write_hidden(request, "Tio", tio);
    page_write_hidden(request, "Chrnr", p.checkrnr == VS_TRISTATE_ON ? "1" : "0");
  }
  // The mode and the modem have no visible field, yet a full-level write takes them from the form.
  // Without the hidden Am, saving any other setting would store -1 for the modem.
  page_write_hidden(request, "Bat", std::to_string(static_cast<int>(p.betriebsarttele)));
  page_write_hidden(request, "Am", std::to_string(p.activemodem));
  // The same holds for the id and the enabled mark of the 16 numbers: they travel hidden beside
  // the visible Atr fields, and a missing Sen would store its number as disabled.
  for (int i = 0; i < 16; ++i) {
    page_write_hidden(request, "Sid" + std::to_string(i), std::to_string(id_value(s.numbers.srnr[i].id)));
    page_write_hidden(request, "Sen" + std::to_string(i), s.numbers.srnr[i].enabled ? "1" : "0");
  }
  page_write_form_end(request);
  if (err) {
    const uint32_t refused = number_of(request, "kfgrerr");
    page_write_script_start(request);
    page_write_alert(request, refused ? config_error_text(language, refused)
                                      : page_text(language, rasset_error_text(number_of(request, "Err"))));
    page_write_script_end(request);
  }
  page_write_end(request);
}

void rsa_nav_page(httpkit::Request& request) {
  uint32_t language = language_of(request);
  uint32_t level = word_of(request, "rassetperm");
  std::vector<NavItem> items;
  // The entries follow the levels in the rows of register_rsa_pages, so a user is not offered a
  // page that would be refused: level 3 sees the address list alone.
  if (level == kRsaActive || level == kRsaSupervisor)
    items.push_back({0, page_text(language, 613), with_uid(request, "/rsa/rasset/view.html")});
  if (level == kRsaActive || level == kRsaSupervisor || level == kRsaPersonal)
    items.push_back({0, page_text(language, 614), with_uid(request, "/rsa/ipaddr/view.html")});
  page_write_nav_page(request, "/rsa/nav.html", items);
}

void rsa_root_page(httpkit::Request& request) {
  uint32_t level = word_of(request, "rassetperm");
  // The personal level starts on the address list because the settings view requires the
  // supervisor level.
  const char* start = level == kRsaActive || level == kRsaSupervisor ? "/rsa/rasset/view.html" : "/rsa/ipaddr/view.html";
  page_write_frameset(request, with_uid(request, "/top-bar.html"), with_uid(request, "/rsa/nav.html"),
                      with_uid(request, start), language_of(request));
}

}  // namespace

// Registers two families because the pages find their level in different variables: the address
// pages in RsaIpPerm, the others in rassetperm. A page has to be in the family whose variable its
// code reads, which is why "/rsa" and its navigation stand with the settings.
void register_rsa_pages(httpkit::HandlerChain& chain, const SessionSeams& seams) {
  auto addresses = std::make_shared<PageFamily>();
  addresses->permission_variable = "RsaIpPerm";
  addresses->category = kCategoryRsa;
  addresses->allowed = rsa_rights_check;
  addresses->refused_redirect = "/";
  // The third value is the level required to open the page. It does not govern writing: the list
  // is open to the personal level and also receives the posted actions, so ipaddr_action tests the
  // level again.
  addresses->rows = {
      {"/rsa/ipaddr/view.html", ipaddr_view_page, kRsaPersonal},
      {"/rsa/ipaddr/change.html", ipaddr_change_page, kRsaActive},
      {"/rsa/ipaddr/delete.html", ipaddr_delete_page, kRsaActive},
      {"/rsa/ipaddr/import.html", ipaddr_import_page, kRsaActive},
  };
  register_family(chain, addresses, seams);
  auto settings = std::make_shared<PageFamily>();
  settings->permission_variable = "rassetperm";
  settings->category = kCategoryRsa;
  settings->allowed = rsa_rights_check;
  settings->refused_redirect = "/";
  settings->rows = {
      {"/rsa/rasset/view.html", rasset_view_page, kRsaSupervisor},
      {"/rsa/rasset/change.html", rasset_change_page, kRsaSupervisor},
      {"/rsa", rsa_root_page, kRsaPersonal},
      {"/rsa/nav.html", rsa_nav_page, kRsaPersonal},
  };
  register_family(chain, settings, seams);
}

}  // namespace web
