// The connection-limit pages of voice over IP below "/qos": the frameset, navigation, welcome and
// introduction pages, the list of VoIP trunk groups and connection count groups ("CC groups")
// with their forms, and the VoIP link page. Only users with full user-management rights use the
// area; everyone else is sent to the start page.
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "dbv/recaccess.h"
#include "feature_common.h"
#include "kfgr/web_qos.h"
#include "web/feature_pages.h"
#include "web/routines.h"
#include "web/texts.h"

namespace web {

namespace {

using namespace feature;

// The area's own texts in English, German and French (Latin-1, as the pages are sent). The pages
// choose the language of the request's session before they write (select_qos_language).
struct QosText {
  // The key qos_text compares against. The numbers have gaps and are not positions in the table,
  // so entries may stand in any order, but a number listed twice would give the text of its first
  // entry.
  int number;
  const char *english, *german, *french;
};
// The language qos_text answers in, kept per thread so that texts can be fetched without a request
// at hand. It keeps its value after a request, so each page has to run behind the wrapper in
// register_qos_pages, which sets it anew.
thread_local uint32_t t_qos_language = kLanguageEnglish;

void select_qos_language(const httpkit::Request& request) { t_qos_language = language_of(request); }

// Searches the table from the start and returns a pointer into static strings, so callers may keep
// it without copying. The text is raw Latin-1: where it goes into markup it needs qos_html or
// html_escape, where it goes into a script or a list cell the writing function receives it
// unescaped.
const char* qos_text(int number) {
  // Some French words are split into two literals, as in "Donn\xe9" "es". A hex escape takes every
  // hex digit that follows, so the letter e after \xe9 would be read as part of the number. Keep
  // such a split whenever the next letter is one of a to f or a digit.
  static const QosText kTexts[] = {
      {4, "New CCG",
       "Neue VZ-Gruppe",
       "Nouveau groupe CC"},
      {6, "Delete CCG",
       "VZ-Gruppe l\xf6schen",
       "Supprimer groupe CC"},
      {7, "Welcome to the Configurator",
       "Willkommen im Konfigurator",
       "Bienvenue dans le configurateur"},
      {12, "Conn. Count.",
       "Verb.-Z\xe4hl.",
       "Compt. comm."},
      {13, "Trunk groups",
       "B\xfcndel",
       "Faisceaux"},
      {15, "CC group",
       "VZ-Gruppe",
       "Groupe CC"},
      {18, "F&nbsp;/&nbsp;S",
       "R&nbsp;/&nbsp;S",
       "C&nbsp;/&nbsp;E"},
      {23, "IP addr.",
       "IP-Adr.",
       "Adr. IP"},
      {34, "max. conn.",
       "max. Verb.",
       "comm. max."},
      {37, "Conn. no.",
       "Verb.-Anz.",
       "Nbre comm."},
      {44, "Quality of Service",
       "Dienstg\xfcte",
       "Qualit\xe9 de service"},
      {45, "Qsig-IP",
       "Qsig-IP",
       "Qsig-IP"},
      {55, "SIP-Tieline",
       "SIP-Querverbindung",
       "Liaison SIP"},
      {56, "SIP-Trunk",
       "SIP-Trunk",
       "Trunk SIP"},
      {60, "Type",
       "Typ",
       "Type"},
      {63, "Connection Management",
       "Verbindungsverwaltung",
       "Gestion des communications"},
      {64, "Exclusions",
       "Ausschl\xfcsse",
       "Exclusions"},
      {65, "General Data",
       "Allgemeine Daten",
       "Donn\xe9" "es g\xe9n\xe9rales"},
      {66, "Measuring Results",
       "Messergebnisse",
       "R\xe9sultats de mesure"},
      {67, "VoIP trunk groups/CC groups",
       "VoIP-B\xfcndel/VZ-Gruppen",
       "Faisceaux VoIP/groupes CC"},
      {68, "Quality Measuring",
       "Qualit\xe4tsmessung",
       "Mesure de la qualit\xe9"},
      {71, "VoIP Links",
       "VoIP-Verbindungen",
       "Connexions VoIP"},
      {73, "Invalid data !",
       "Ung\xfcltige Daten !",
       "Donn\xe9" "es non valides !"},
      {75, "No memory available !",
       "Kein Speicher verf\xfcgbar !",
       "M\xe9moire insuffisante !"},
      {84, "User ID missing !",
       "Benutzerkennung fehlt !",
       "Identifiant utilisateur manquant !"},
      {95, "This page lists all VoIP (Q.SIG-IP and SIP) trunk groups in the system.",
       "Diese Seite listet alle VoIP-B\xfcndel (Q.SIG-IP und SIP) des Systems auf.",
       "Cette page liste tous les faisceaux VoIP (Q.SIG-IP et SIP) du syst\xe8me."},
      {98, "Under VoIP Links you will find the configured limits and the current number of links.",
       "Unter VoIP-Verbindungen finden Sie die eingerichteten Grenzen und die aktuelle Zahl der Verbindungen.",
       "Sous Connexions VoIP, vous trouverez les limites configur\xe9" "es et le nombre actuel de connexions."},
      {99, "On the left-hand side, please treat the submenus for Bandwidth Management and Quality Measuring according to your requirements.",
       "Bearbeiten Sie links die Untermen\xfcs f\xfcr die Bandbreitenverwaltung und die Qualit\xe4tsmessung nach Ihren Anforderungen.",
       "\xc0 gauche, veuillez traiter les sous-menus Gestion de la bande passante et Mesure de la qualit\xe9 selon vos besoins."},
  };
  // Only German and French are tested for; a session in any other language reads the English text.
  for (const QosText& t : kTexts)
    if (t.number == number)
      return t_qos_language == kLanguageGerman ? t.german : t_qos_language == kLanguageFrench ? t.french : t.english;
  // An unknown number gives an empty text, not a null pointer, so the result can go straight into
  // a %s or a std::string.
  return "";
}
// Texts with markup (the non-breaking spaces of text 18) are constants: written as they stand.
std::string qos_html(int number) { return number == 18 ? qos_text(18) : html_escape(qos_text(number)); }

// Callers use the result only as a yes or no: zero means there is no database to ask, and they
// then return an empty list or leave their fields unfilled.
int db() { return webs_db_open(); }

// ---------------------------------------------------------------------------------------------
// The VoIP trunk groups, read from the engine's user function 35 in pieces of at most 10.

struct TrunkEntry {
  // The id by which the change form addresses the trunk group; it is separate from `number`, which
  // is shown beside the name and serves to spot repeated entries.
  uint32_t bndl_id = 0;
  // A `number` of 0 marks an entry without a trunk group, whose trunk cells the list leaves blank.
  // `frame`, `slot` and `third` together form the key from which the next piece of the reading
  // continues.
  uint8_t number = 0, type = 0, counting = 0, frame = 0, slot = 0, third = 0;
  std::string name, ip;
  uint16_t max_conn = 0, cur_conn = 0;
  // 0 means that the entry belongs to no CC group; the cc_ fields below are then not shown.
  uint32_t cc_id = 0;
  std::string cc_name;
  uint16_t cc_max = 0, cc_cur = 0;
};

constexpr uint32_t kTrunkFunction = 35;
// The answer buffer holds the head and ten entries: 12 + 10 * 76 = 772. The three values belong
// together, and the limit of 10 in the reading loop must follow if the piece size changes.
constexpr size_t kEntry = 76, kHead = 12, kAnswer = 772;

// Decodes one entry from its fixed byte offsets. Numbers are put together byte by byte, lowest
// first, so the result depends neither on the host's byte order nor on alignment: e[52] = 0x2C and
// e[53] = 0x01 give a max_conn of 300. The caller must provide a whole entry of kEntry bytes, as
// no length is checked here.
TrunkEntry entry_from(const uint8_t* e) {
  TrunkEntry t;
  // The top byte is widened to uint32_t before the shift; as a plain int, a value of 128 or more
  // would be shifted into the sign bit.
  t.bndl_id = e[0] | e[1] << 8 | e[2] << 16 | uint32_t(e[3]) << 24;
  t.number = e[37];
  t.type = e[38];
  t.counting = e[39];
  t.frame = e[40];
  t.slot = e[41];
  t.third = e[42];
  // The text fields are cut out by their widths: 9 bytes from offset 43 end right before max_conn
  // at 52, and the 16 bytes of the address from offset 4 end right before the CC group's name at
  // 20.
  t.name = text_of(reinterpret_cast<const char*>(e + 43), 9);
  t.ip = text_of(reinterpret_cast<const char*>(e + 4), 16);
  t.max_conn = static_cast<uint16_t>(e[52] | e[53] << 8);
  t.cur_conn = static_cast<uint16_t>(e[54] | e[55] << 8);
  t.cc_id = e[56] | e[57] << 8 | e[58] << 16 | uint32_t(e[59]) << 24;
  t.cc_name = text_of(reinterpret_cast<const char*>(e + 20), 17);
  t.cc_max = static_cast<uint16_t>(e[60] | e[61] << 8);
  t.cc_cur = static_cast<uint16_t>(e[62] | e[63] << 8);
  return t;
}

// Every VoIP trunk group entry; an engine without the function lists none.
std::vector<TrunkEntry> trunk_entries() {
  // The list is built up piece by piece, and a reading that breaks off returns the entries
  // gathered until then. The caller cannot tell an unreachable database from a system without VoIP
  // trunk groups: both give an empty list.
  std::vector<TrunkEntry> out;
  if (!db()) return out;
  // A client block of the reading's own, freed when the list is read.
  struct Client {
    // `block` has to stay declared before `filled`, because members are initialized in that order
    // and the initializer of `filled` writes into `block`.
    dbv_client_t block{};
    bool filled = dbv__get_client_info(0, 0, &block) == 0;
    // Runs on each way out of trunk_entries, including the return from inside the inner loop, and
    // frees the block only if it was filled.
    ~Client() {
      if (filled) dbv__free_client(&block);
    }
  } reader;
  if (!reader.filled) return out;
  dbv_client_t& client = reader.block;
  // Frame, slot and third of the last entry read. Three zeros ask for the first piece.
  uint8_t key[3] = {0, 0, 0};
  // An int, so that -1 can stand for "none yet" without matching any 8-bit trunk group number.
  int last_number = -1;
  std::set<uint8_t> seen;
  // Bounds the reading to 1000 calls, for an engine that keeps answering with entries whose number
  // is 0: those are not entered in `seen` and so would not end it.
  for (int guard = 0; guard < 1000; ++guard) {
    uint8_t request[16] = {};
    request[0] = 9;
    request[7] = key[0];
    request[8] = key[1];
    request[9] = key[2];
    // Tells the engine the size of the answer buffer, low byte first: 772 is 0x0304, so byte 12
    // becomes 4 and byte 13 becomes 3.
    request[12] = kAnswer & 0xFF;
    request[13] = kAnswer >> 8;
    uint8_t answer[kAnswer] = {};
    // Goes in as the length of the request and is read after the call as the length of the answer,
    // so it must be set again for each round.
    uint32_t length = sizeof request;
    // An answer shorter than its head is dropped here, since the count is read from bytes 8 and 9
    // of that head.
    if (dbv__user_function(&client, kTrunkFunction, request, answer, &length) != 0 || length < kHead) break;
    uint32_t count = answer[8] | answer[9] << 8;
    if (count == 0) break;
    size_t taken = 0;
    // An entry is decoded only if it lies wholly within the answer, whatever count the engine
    // states. With a length of 164, two entries fit (12 + 2 * 76 = 164) and a third, ending at
    // 240, is left out. The limit of 10 keeps the reading inside the buffer even if the length
    // came back larger than it.
    for (uint32_t i = 0; i < count && i < 10 && kHead + (i + 1) * kEntry <= length; ++i) {
      TrunkEntry t = entry_from(answer + kHead + i * kEntry);
      // The key moves on before the checks below may skip the entry; otherwise a piece that holds
      // nothing but repeats would be requested again and again.
      key[0] = t.frame;
      key[1] = t.slot;
      key[2] = t.third;
      ++taken;
      // Repeats are dropped only where they follow each other; entries with number 0 are kept one
      // by one, as each may stand for a different CC group.
      if (t.number != 0 && t.number == last_number) continue;  // one row per trunk group
      // A number met earlier, but not directly before, shows that the engine has started over.
      // Numbers 3, 3, 5, 3 give the rows 3 and 5 and end the reading at the last 3.
      if (t.number != 0 && !seen.insert(t.number).second) return out;  // the reading came round
      last_number = t.number;
      out.push_back(t);
    }
    // The answer stated entries but was too short for even one (less than 88 bytes). The key has
    // not moved, so another call would only repeat this one.
    if (taken == 0) break;
  }
  return out;
}

// A type without a name of its own is shown as its number, so an unfamiliar trunk group still
// appears in the list.
std::string type_text(uint8_t type) {
  switch (type) {
    case 7: return qos_text(45);
    case 13: return qos_text(56);
    case 14: return qos_text(55);
    default: return std::to_string(type);
  }
}

// ---------------------------------------------------------------------------------------------
// Pages

void qos_head(httpkit::Request& request, const std::string& title, const std::string& script = "") {
  PageHead head;
  head.title = title;
  head.header_text = html_escape(title);
  head.script_file = script;
  page_write_head(request, head);
}

// The form's check on sending, with the check functions it calls (not-empty and range).
void check_script(httpkit::Request& request, std::vector<FormField> checks, uint32_t language) {
  // Writes the check functions and the validation built on them into one script block. `checks`
  // should be the same field objects the form was drawn with, so that names, labels and limits
  // agree. The check in the browser is a convenience only: the posted values are tested again by
  // max_of and name_of.
  page_write_script_start(request);
  page_write_file(request, "/jscripts/check_number.js");
  page_write_validate_script(request, checks, "", language);
  page_write_script_end(request);
}

void qos_home_page(httpkit::Request& request) {
  page_write_frameset(request, with_uid(request, "/top-bar.html"), with_uid(request, "/qos/nav_bar.html"),
                      with_uid(request, "/qos/welcome.html"), language_of(request));
}

void qos_nav_page(httpkit::Request& request) {
  // The Item values in the addresses are the places of the two headings in this list, counted from
  // 0: 0 for connection management and 3 for quality measuring. qos_intro_page counts on from
  // them, so inserting or moving an entry means adjusting both.
  page_write_nav_page(request, "/qos/nav_bar.html",
                      {{0, qos_text(63), with_uid(request, "/qos/bandwidth_mgm_intro.html?Item=0")},
                       {1, qos_text(71), with_uid(request, "/qos/voip_link_view.html")},
                       {1, qos_text(67), with_uid(request, "/qos/qsig_iptrunk_view.html")},
                       {0, qos_text(68), with_uid(request, "/qos/quality_meas_intro.html?Item=3")},
                       {1, qos_text(65), with_uid(request, "/qos/general_data_view.html")},
                       {1, qos_text(64), with_uid(request, "/qos/exclusion_view.html")},
                       {1, qos_text(66), with_uid(request, "/qos/meas_result_view.html")}});
}

void qos_welcome_page(httpkit::Request& request) {
  PageHead head;
  head.header_text = html_escape(std::string(qos_text(7)) + " " + qos_text(44));
  // The text is handed over as an argument and not built into the format string, where a percent
  // sign would be taken for a conversion; for the same reason the literal widths are written with
  // %%.
  page_write_head(request, head);
  request.write("<TABLE WIDTH='90%%'><TR><TD><IMG SRC='/images/pin.gif' ALT='Pin'></TD><TD><P>%s</P></TD></TR></TABLE>\n",
                qos_html(99).c_str());
  page_write_end(request);
}

void qos_intro_page(httpkit::Request& request) {
  PageHead head;
  head.header_text = html_escape(qos_text(63));
  page_write_head(request, head);
  uint32_t item = 0;
  // The head is already sent at this point, so a missing or unreadable Item can only be reported
  // by an alert inside the page, which is then closed properly.
  if (!request_id(request, "Item", &item)) {
    page_write_script_start(request);
    page_write_alert(request, qos_text(73));
    page_write_script_end(request);
    return page_write_end(request);
  }
  auto entry = [&](int text, const char* url, uint32_t nav_item, int description) {
    // One click does two things: the link loads the page, and the script reloads the navigation
    // frame with the matching item. The navigation address sits in a script string inside an HTML
    // attribute, so it is escaped for the script first and for HTML second; the browser undoes the
    // two in the opposite order.
    request.write("<P><A HREF='%s' ONCLICK=\"parent.FrameTree.location.href='%s';\">%s</A><BR>%s</P>\n",
                  html_escape(with_uid(request, url)).c_str(),
                  html_escape(js_escape(with_uid(request, "/qos/nav_bar.html?Item=" + std::to_string(nav_item)))).c_str(),
                  qos_html(text).c_str(), qos_html(description).c_str());
  };
  // The two links are the entries right after the heading in the navigation list: with Item=0 they
  // select items 1 and 2.
  entry(71, "/qos/voip_link_view.html", item + 1, 98);
  entry(67, "/qos/qsig_iptrunk_view.html", item + 2, 95);
  page_write_end(request);
}

// A connection maximum of a form: decimal digits within 0 to 65535 (the forms check the same);
// false for anything else, which is refused rather than cut to 16 bits.
bool max_of(const httpkit::Request& request, const std::string& name, uint16_t* max) {
  const std::string text = request.get_var(name);
  // The tests before the conversion keep std::stoul from throwing: an empty text has no digits to
  // convert, and five digits cannot overflow. Signs and blanks are refused as well, so "-1" does
  // not turn into a large number.
  if (text.empty() || text.size() > 5 || text.find_first_not_of("0123456789") != std::string::npos) return false;
  uint32_t value = static_cast<uint32_t>(std::stoul(text));
  // Five digits still reach 99999: "65535" passes and "65536" is refused. In that case *max keeps
  // its earlier value.
  if (value > 65535) return false;
  *max = static_cast<uint16_t>(value);
  return true;
}

// A name of a CC group: at most 16 characters are stored, a longer one is refused.
bool name_of(const httpkit::Request& request, char* field, size_t width) {
  const std::string text = request.get_var("vzgrpname");
  // Tested before put_text, which is given the same limit of 16, so a name is either stored as
  // typed or not at all.
  if (text.size() > 16) return false;
  put_text(field, width, text, 16);
  return true;
}

// Invalid data (alert text 73) in a form's answer, and the status of a refused routine call.
constexpr uint32_t kInvalidData = 5;
// A refused call that carries no code is reported as 11, because a kfgrerr of 0 reads as "no
// error" in form_error and on the list page and the refusal would go unnoticed.
uint32_t refusal(uint32_t code) { return code ? code : 11; }

// The form of an action again, with the values sent and why they were not stored: `status` is
// kInvalidData or, with `routine`, the routine's status.
void form_again(httpkit::Request& request, const std::string& action, uint32_t status, bool routine) {
  // The values travel in the address of a redirect, and the form pages take them up through
  // answered(). For example, a new group with a maximum of 70000 returns to vzgroup_view.html with
  // verbzlg=70000 and Err=5, so the user sees the rejected input beside the alert.
  Query q(action == "SetBndl" ? "/qos/bndl_view.html" : "/qos/vzgroup_view.html");
  if (action == "SetBndl") {
    q.add("bndlid", request.get_var("bndlid")).add("vzgrp", request.get_var("vzgrp"));
  } else {
    // The id is sent only for an existing group; without it qos_ccgroup_page shows the form for a
    // new one, which is where CreateVzGroup came from.
    if (action == "SetVzGroup") q.add("vzgrpid", request.get_var("vzgrpid"));
    q.add("vzgrpname", request.get_var("vzgrpname")).add("verbzlgonoff", flag_of(request, "verbzlgonoff"));
  }
  // The name of the last variable tells the two kinds of failure apart: kfgrerr holds a routine's
  // code, Err holds kInvalidData. form_error reads them under the same names.
  q.add("verbzlg", request.get_var("verbzlg")).add(routine ? "kfgrerr" : "Err", status);
  request.redirect(with_uid(request, q.str()));
}

// Runs the list page's action; a stored write is answered by the list itself, a refused one by
// its form again.
void qos_action(httpkit::Request& request) {
  const std::string action = request.get_var("Action");
  // A request without one of these actions is a plain view of the list. It leaves before the token
  // check, so opening the page by a link needs no token.
  if (action != "CreateVzGroup" && action != "SetBndl" && action != "SetVzGroup") return;
  if (!action_token_ok(request)) return request.error(403, "Form token missing or wrong");
  if (action == "CreateVzGroup" && !request.find_var("vzgrpname")) return;
  uint16_t max = 0;
  // The maximum is common to the three forms and is checked before the database is touched, so a
  // bad number causes no read or write.
  if (!max_of(request, "verbzlg", &max)) return form_again(request, action, kInvalidData, false);
  if (!db()) return;
  if (action == "CreateVzGroup") {
    // A new group starts from the default record and only the form's three values are replaced, so
    // the remaining fields hold what the routine supplied.
    auto d = kfgr_web__conncountgrp_default();
    if (!d.ok) return form_again(request, action, refusal(d.errorinfo.code), true);
    vs_conncountgrpinfo_t g = d.value;
    if (!name_of(request, g.name, sizeof g.name)) return form_again(request, action, kInvalidData, false);
    g.max_conn = max;
    g.counting = static_cast<uint8_t>(flag_of(request, "verbzlgonoff"));
    auto made = kfgr_web__conncountgrp_create(g);
    if (!made.ok) return form_again(request, action, refusal(made.errorinfo.code), true);
  } else if (action == "SetBndl") {
    uint32_t id = 0;
    if (!request_id(request, "bndlid", &id)) return form_again(request, action, kInvalidData, false);
    // The stored record is read first and written back with two fields changed; building it from
    // the form alone would lose the fields the form does not show.
    auto b = kfgr_web__conncountbndlinfo_get(&id);
    if (!b.ok) return form_again(request, action, refusal(b.errorinfo.code), true);
    uint32_t group = 0;
    // An empty group means none, as does the "0" of the form's "-" entry. A text that is not an id
    // is refused and not taken as 0, which would quietly remove the trunk group from its CC group.
    if (!request.get_var("vzgrp").empty() && !request_id(request, "vzgrp", &group))
      return form_again(request, action, kInvalidData, false);
    b.value.cc_group_id = group;
    b.value.max_conn = max;
    auto set = kfgr_web__conncountbndlinfo_set(b.value);
    if (!set.ok) return form_again(request, action, refusal(set.errorinfo.code), true);
  } else if (action == "SetVzGroup") {
    uint32_t id = 0;
    if (!request_id(request, "vzgrpid", &id)) return form_again(request, action, kInvalidData, false);
    auto g = kfgr_web__conncountgrpinfo_get(&id);
    if (!g.ok) return form_again(request, action, refusal(g.errorinfo.code), true);
    // name_of writes straight into the record just read; if it refuses the name, the function
    // returns before the set call, so nothing is stored.
    if (!name_of(request, g.value.name, sizeof g.value.name)) return form_again(request, action, kInvalidData, false);
    g.value.max_conn = max;
    g.value.counting = static_cast<uint8_t>(flag_of(request, "verbzlgonoff"));
    auto set = kfgr_web__conncountgrpinfo_set(g.value);
    if (!set.ok) return form_again(request, action, refusal(set.errorinfo.code), true);
  }
}

// What a form's answer reports: the routine's refusal, or invalid data.
void form_error(httpkit::Request& request, uint32_t language) {
  // A variable that is absent reads as 0, so a form opened for the first time passes both tests
  // without a message. The pages call this after the form is written.
  if (uint32_t code = number_of(request, "kfgrerr")) page_write_config_error(request, language, code);
  if (number_of(request, "Err") == kInvalidData) {
    page_write_script_start(request);
    page_write_alert(request, qos_text(73));
    page_write_script_end(request);
  }
}

// Whether the request is a form's answer, whose values the form shows again.
bool answered(const httpkit::Request& request) { return request.find_var("kfgrerr") || request.find_var("Err"); }

std::vector<vs_conncountgrpinfo_t> cc_groups() {
  std::vector<vs_conncountgrpinfo_t> out;
  if (!db()) return out;
  auto list = kfgr_web__conncountgrplist_get();
  if (!list.ok) return out;
  // The count comes from the routine, and the second bound keeps the index within KFGR_CC_GROUPS
  // whatever it states.
  for (uint32_t i = 0; i < list.value.count && i < KFGR_CC_GROUPS; ++i) {
    uint32_t id = list.value.ids[i];
    auto g = kfgr_web__conncountgrpinfo_get(&id);
    // A group that cannot be read is left out and the others are still listed, for instance when
    // it was deleted after the list of ids was fetched.
    if (g.ok) out.push_back(g.value);
  }
  return out;
}

// Used for current connections, where 0 appears as "-". Maxima are written with std::to_string
// instead, so that a limit of 0 remains visible as a number.
std::string count_text(uint16_t n) { return n ? std::to_string(n) : "-"; }
const char* check_image(bool on) { return on ? "/images/check_green.gif" : "/images/check_red.gif"; }

void qos_list_page(httpkit::Request& request) {
  // The action runs before the first byte of the page, because it may answer with a redirect or an
  // error; is_done() then stops the page from being written after that answer. After a successful
  // write the list below already reads the new values.
  qos_action(request);
  if (request.is_done()) return;
  PageHead head;
  head.header_text = html_escape(qos_text(67));
  head.script_file = "/jscripts/qos.web.bv.js";
  page_write_head(request, head);
  // Set by qos_delete_exe when a group could not be deleted; refused forms go back to their own
  // page instead.
  if (uint32_t code = number_of(request, "kfgrerr")) page_write_config_error(request, language_of(request), code);
  page_write_script_start(request);
  page_write_link_function(request, "FunctionCreate", "window", with_uid(request, "/qos/vzgroup_view.html"));
  page_write_link_function(request, "FunctionDelete", "window", with_uid(request, "/qos/vzgroup_delete.html"));
  page_write_script_end(request);
  page_write_form_start(request, "FormView", "", "", "");
  page_write_button_bar(request, {{"BUTTON", "ButtonCreate", qos_text(4), "javascript:FunctionCreate"},
                                  {"BUTTON", "ButtonDelete", qos_text(6), "javascript:FunctionDelete"}});
  request.write("<TABLE CLASS='viewTable' BORDER='0' CELLPADDING='1' CELLSPACING='0' WIDTH='100%%'>\n<TR class='header'>");
  // Ten headings in the order of the cells below: four for the trunk group, four for its CC group,
  // then position and address. A number that occurs twice, such as 37 and 34, heads the same value
  // once for each of the two. Every row must write ten cells, which is why missing halves are
  // filled with four empty ones.
  for (int t : {13, 60, 37, 34, 15, 12, 37, 34, 18, 23})
    request.write("<TD ALIGN=center WIDTH='10%%'><B>%s</B></TD>", qos_html(t).c_str());
  request.write("</TR>\n");
  // Read once and used twice, for the rows here and for the current connections in the second
  // table, so both tables show the same state.
  std::vector<TrunkEntry> trunks = trunk_entries();
  size_t row = 0;
  for (const TrunkEntry& t : trunks) {
    row_start(request, row++);
    if (t.number) {
      cell_text(request, t.name + " (" + std::to_string(t.number) + ")",
                with_uid(request, Query("/qos/bndl_view.html").add("bndlid", t.bndl_id).str()));
      cell_text(request, type_text(t.type));
      cell_text(request, count_text(t.cur_conn));
      cell_text(request, std::to_string(t.max_conn));
    } else {
      for (int i = 0; i < 4; ++i) cell_text(request, "");
    }
    if (t.cc_id) {
      cell_text(request, t.cc_name, with_uid(request, Query("/qos/vzgroup_view.html").add("vzgrpid", t.cc_id).str()));
      request.write("<TD ALIGN=center><IMG SRC='%s'></TD>\n", check_image(t.counting));
      cell_text(request, count_text(t.cc_cur));
      cell_text(request, std::to_string(t.cc_max));
    } else {
      for (int i = 0; i < 4; ++i) cell_text(request, "");
    }
    cell_text(request, t.number ? std::to_string(t.frame) + " / " + std::to_string(t.slot) : "");
    cell_text(request, t.ip);
    row_end(request);
  }
  if (trunks.empty()) {
    request.write("<TR BGCOLOR='EEF5F8'>");
    for (int i = 0; i < 10; ++i) request.write("<TD ALIGN=center><P>-</P></TD>");
    request.write("</TR>\n");
  }
  request.write("</TABLE>\n");
  page_write_form_end(request);
  // The CC groups with the current connections the trunk list gave for them.
  std::map<uint32_t, uint16_t> current;
  // emplace keeps the first value for a group that several trunk groups share. The map stops
  // growing at 100 groups.
  for (const TrunkEntry& t : trunks)
    if (t.cc_id && current.size() < 100) current.emplace(t.cc_id, t.cc_cur);
  request.write("<TABLE CLASS='viewTable2' BORDER='0' CELLPADDING='1' CELLSPACING='0' WIDTH='60%%'>\n<TR class='header'>"
                "<TD WIDTH='40%%'><B>%s</B></TD><TD WIDTH='18%%'><B>%s</B></TD><TD WIDTH='21%%'><B>%s</B></TD>"
                "<TD WIDTH='21%%'><B>%s</B></TD></TR>\n",
                qos_html(15).c_str(), qos_html(12).c_str(), qos_html(37).c_str(), qos_html(34).c_str());
  row = 0;
  for (const vs_conncountgrpinfo_t& g : cc_groups()) {
    row_start(request, row++);
    cell_text(request, text_of(g.name, 16), with_uid(request, Query("/qos/vzgroup_view.html").add("vzgrpid", g.id).str()));
    request.write("<TD ALIGN=center><IMG SRC='%s'></TD>\n", check_image(g.counting));
    // A group that no trunk group entry mentioned has no current value and is shown with "-".
    auto it = current.find(g.id);
    cell_text(request, count_text(it == current.end() ? 0 : it->second));
    cell_text(request, std::to_string(g.max_conn));
    row_end(request);
  }
  request.write("</TABLE>\n");
  page_write_end(request);
}

// The limits are the ones max_of applies to the posted text; change both together, or the browser
// and the server will disagree on what is valid.
FormField range_field(const std::string& label, const std::string& name, const std::string& value, int size) {
  FormField f = text_field(label, name, value, size, size);
  f.validation = 1 | 0x80;
  f.range_min = 0;
  f.range_max = 65535;
  return f;
}

// Leaves the form open: the caller adds its fields, closes it with page_write_form_end and then
// calls check_script for the validation that the submit handler names. The form posts to the list
// page, where qos_action picks the write by `action`.
void qos_form_start(httpkit::Request& request, const std::string& title, const std::string& action) {
  qos_head(request, title);
  page_write_script_start(request);
  page_write_link_function(request, "FunctionCancel", "window", with_uid(request, "/qos/qsig_iptrunk_view.html"));
  page_write_script_end(request);
  // The action travels once, in the body: a variable both in the address and in the body would
  // reach the page as the two values joined, and no action would run.
  page_write_form_start(request, "FormChange", "POST", with_uid(request, "/qos/qsig_iptrunk_view.html"),
                        "return FunctionValidate()");
  page_write_hidden(request, "Action", action);
  page_write_buttons(request, 16 | 1, language_of(request));
}

void qos_bndl_page(httpkit::Request& request) {
  uint32_t language = language_of(request);
  uint32_t id = 0;
  // Has to come before qos_form_start, since a redirect is no longer possible once the page's head
  // has been written.
  if (!request_id(request, "bndlid", &id)) return request.redirect(with_uid(request, "/qos/qsig_iptrunk_view.html"));
  qos_form_start(request, page_text(language, 1389), "SetBndl");
  page_write_hidden(request, "bndlid", std::to_string(id));
  vs_conncountbndlinfo_t b{};
  bool ok = false;
  if (db()) {
    auto got = kfgr_web__conncountbndlinfo_get(&id);
    ok = got.ok;
    if (ok) b = got.value;
  }
  // A record that could not be read leaves the field empty; a 0 would look like a stored limit.
  std::string max_text = ok ? std::to_string(b.max_conn) : "";
  if (answered(request)) {
    // After a refusal the sent values replace the stored ones. The maximum is taken as text and
    // not as a number, so that input such as "12a" comes back exactly as typed.
    b.cc_group_id = number_of(request, "vzgrp");
    max_text = request.get_var("verbzlg");
  }
  // The two lists run in parallel, name and value of each option. The first option, "-" with the
  // value "0", stands for no group.
  std::vector<std::string> names{"-"}, ids{"0"};
  int selected = 0;
  for (const vs_conncountgrpinfo_t& g : cc_groups()) {
    // The size before the push is the index this group is about to get: 1 for the first group,
    // after "-". If the stored group is not in the list, `selected` stays 0.
    if (g.id == b.cc_group_id) selected = static_cast<int>(names.size());
    names.push_back(text_of(g.name, 16));
    ids.push_back(std::to_string(g.id));
  }
  FormField max = range_field(page_text(language, 1397), "verbzlg", max_text, 10);
  FormField group = select_field(page_text(language, 1395), "vzgrp", names, "", ids);
  group.selected = selected;
  page_write_form_table(request, page_text(language, 1390), {max, group});
  page_write_form_end(request);
  check_script(request, {max}, language);
  form_error(request, language);
  page_write_end(request);
}

void qos_ccgroup_page(httpkit::Request& request) {
  uint32_t language = language_of(request);
  uint32_t id = 0;
  // One page serves both forms: a missing, unreadable or zero id means a new group. This choice
  // decides the title, the action and where the first values come from.
  bool existing = request_id(request, "vzgrpid", &id) && id != 0;
  qos_form_start(request, page_text(language, existing ? 1392 : 1393), existing ? "SetVzGroup" : "CreateVzGroup");
  page_write_hidden(request, "vzgrpid", std::to_string(id));
  vs_conncountgrpinfo_t g{};
  bool ok = false;
  if (db()) {
    // A new group is prefilled from the same default record that qos_action later starts from, so
    // the form shows the values that will apply if left unchanged.
    auto got = existing ? kfgr_web__conncountgrpinfo_get(&id) : kfgr_web__conncountgrp_default();
    ok = got.ok;
    if (ok) g = got.value;
  }
  std::string name_text = ok ? text_of(g.name, 16) : "", max_text = ok ? std::to_string(g.max_conn) : "";
  bool counting = ok && g.counting;
  if (answered(request)) {
    name_text = request.get_var("vzgrpname");
    max_text = request.get_var("verbzlg");
    // The box is restored from the answer too; form_again always sends its state for this form, so
    // a cleared box does not fall back to the stored setting.
    counting = flag_of(request, "verbzlgonoff");
  }
  FormField name = text_field(page_text(language, 1399), "vzgrpname", name_text, 16, 16);
  name.validation = 1;
  FormField max = range_field(page_text(language, 1397), "verbzlg", max_text, 10);
  page_write_form_table(request, page_text(language, 1391),
                        {name, check_field(page_text(language, 1396), "verbzlgonoff", counting), max});
  page_write_form_end(request);
  check_script(request, {name, max}, language);
  form_error(request, language);
  page_write_end(request);
}

void qos_delete_page(httpkit::Request& request) {
  uint32_t language = language_of(request);
  qos_head(request, page_text(language, 1385), "/jscripts/um.users.delete.js");
  page_write_script_start(request);
  page_write_link_function(request, "FunctionCancel", "window", with_uid(request, "/qos/qsig_iptrunk_view.html"));
  page_write_script_end(request);
  page_write_form_start(request, "FormChange", "POST",
                        with_uid(request, "/qos/vzgroup_delete_exe.html?Action=DeleteVzGroup"), "");
  page_write_buttons(request, 16 | 1, language);
  std::vector<vs_conncountgrpinfo_t> groups = cc_groups();
  // Tells qos_delete_exe how many numbered boxes to look for. The groups are read once above, so
  // the count and the rows cannot differ.
  page_write_hidden(request, "vzgrpcount", std::to_string(groups.size()));
  table_start(request, "viewTable");
  list_write_cells(request, "DEDEDE", {{page_text(language, 1386), "", "", 60}, {page_text(language, 259), "", "", 20}},
                   true);
  for (size_t row = 0; row < groups.size(); ++row) {
    row_start(request, row);
    cell_text(request, text_of(groups[row].name, 16));
    // The row number goes into the name and the group's id into the value. Deleting therefore goes
    // by id and still hits the chosen groups if the list has changed since it was shown.
    cell_checkbox(request, "vzgrpid" + std::to_string(row), std::to_string(groups[row].id));
    row_end(request);
  }
  page_write_table_end(request);
  page_write_form_end(request);
  page_write_end(request);
}

void qos_delete_exe(httpkit::Request& request) {
  if (!action_token_ok(request)) return request.error(403, "Form token missing or wrong");
  // The count is posted by the browser, so it is capped at the greatest number of groups before it
  // controls the loop.
  uint32_t n = std::min<uint32_t>(number_of(request, "vzgrpcount"), KFGR_CC_GROUPS);
  uint32_t refused = 0;
  for (uint32_t i = 0; i < n; ++i) {
    uint32_t id = 0;
    // A browser sends only ticked boxes. With three groups and the second one ticked, the count is
    // 3 but only vzgrpid1 arrives, and rows 0 and 2 are passed over here.
    if (!request_id(request, "vzgrpid" + std::to_string(i), &id) || !id || !db()) continue;
    auto done = kfgr_web__conncountgrp_delete(&id);
    // One refusal does not stop the others from being deleted; the first code is kept and shown by
    // the list page.
    if (!done.ok && !refused) refused = refusal(done.errorinfo.code);
  }
  Query list("/qos/qsig_iptrunk_view.html");
  if (refused) list.add("kfgrerr", refused);
  request.redirect(with_uid(request, list.str()));
}

// On failure the returned record is all zeros, which is also a possible setting, so callers have
// to look at `ok` before they show a value.
vs_voiplimitinfo_t voip_limit(bool* ok) {
  vs_voiplimitinfo_t v{};
  *ok = false;
  if (!db()) return v;
  auto got = kfgr_web__voiplimitinfo_get();
  *ok = got.ok;
  return got.ok ? got.value : v;
}

void qos_voip_view_page(httpkit::Request& request) {
  uint32_t language = language_of(request);
  qos_head(request, page_text(language, 1388));
  page_write_script_start(request);
  page_write_link_function(request, "FunctionChange", "window", with_uid(request, "/qos/voip_link_change.html"));
  page_write_script_end(request);
  page_write_form_start(request, "FormChange", "POST", with_uid(request, "/qos/voip_link_change.html"), "");
  page_write_buttons(request, 8, language);
  bool ok = false;
  // If the limits cannot be read, the on/off text and the maximum stay blank and are not shown as
  // "off" and 0.
  vs_voiplimitinfo_t v = voip_limit(&ok);
  page_write_form_table(
      request, page_text(language, 1387),
      {text_field(page_text(language, 1394), "voiplimit", ok ? page_text(language, v.on ? 1400 : 1401) : "", 10, 0, true),
       text_field(page_text(language, 1397), "conncount", ok ? std::to_string(v.max_conn) : "", 10, 0, true),
       text_field(page_text(language, 1398), "curconn", "0", 10, 0, true)});
  page_write_form_end(request);
  page_write_end(request);
}

void qos_voip_change_page(httpkit::Request& request) {
  uint32_t language = language_of(request);
  qos_head(request, page_text(language, 1388));
  page_write_script_start(request);
  page_write_link_function(request, "FunctionCancel", "window", with_uid(request, "/qos/voip_link_view.html"));
  page_write_script_end(request);
  page_write_form_start(request, "FormChange", "POST", with_uid(request, "/qos/voip_link_exe.html"),
                        "return FunctionValidate()");
  page_write_buttons(request, 16 | 1, language);
  bool ok = false;
  vs_voiplimitinfo_t v = voip_limit(&ok);
  std::string max_text = ok ? std::to_string(v.max_conn) : "";
  bool on = ok && v.on;
  // As in the other forms, the values sent win over the stored ones when qos_voip_exe has returned
  // here with an error.
  if (answered(request)) {
    max_text = request.get_var("conncount");
    on = flag_of(request, "voiplimit");
  }
  FormField max = range_field(page_text(language, 1397), "conncount", max_text, 20);
  page_write_form_table(request, page_text(language, 1387), {check_field(page_text(language, 1394), "voiplimit", on), max});
  page_write_form_end(request);
  check_script(request, {max}, language);
  form_error(request, language);
  page_write_end(request);
}

void qos_voip_exe(httpkit::Request& request) {
  if (!action_token_ok(request)) return request.error(403, "Form token missing or wrong");
  vs_voiplimitinfo_t v{};
  // Set before the first check, because `again` captures `v` by reference and sends this flag back
  // to the form.
  v.on = flag_of(request, "voiplimit");
  // Returns to the change form with the input as it was typed: conncount is taken from the request
  // and not from v.max_conn, which holds no usable value when max_of has refused the text.
  auto again = [&](const char* kind, uint32_t status) {
    request.redirect(with_uid(request, Query("/qos/voip_link_change.html")
                                           .add("voiplimit", v.on)
                                           .add("conncount", request.get_var("conncount"))
                                           .add(kind, status)
                                           .str()));
  };
  if (!max_of(request, "conncount", &v.max_conn)) return again("Err", kInvalidData);
  if (!db()) return;
  auto set = kfgr_web__voiplimitinfo_set(v);
  if (!set.ok) return again("kfgrerr", refusal(set.errorinfo.code));
  // A redirect and not a page, so that reloading the view in the browser does not send the form a
  // second time.
  request.redirect(with_uid(request, "/qos/voip_link_view.html"));
}

}  // namespace

void register_qos_pages(httpkit::HandlerChain& chain, const SessionSeams& seams) {
  auto family = std::make_shared<PageFamily>();
  family->permission_variable = "qosperm";
  family->category = kCategoryUserManagement;
  // Tests for exactly the full level, not for a minimum, so each other permission value is
  // refused. The first argument plays no part in the decision.
  family->allowed = [](uint32_t, uint32_t permission) { return permission == kUmFull; };
  family->refused_redirect = "/";
  family->rows = {
      {"/qos/home.html", qos_home_page, kUmFull},
      {"/qos/nav_bar.html", qos_nav_page, kUmFull},
      {"/qos/welcome.html", qos_welcome_page, kUmFull},
      {"/qos/bandwidth_mgm_intro.html", qos_intro_page, kUmFull},
      {"/qos/qsig_iptrunk_view.html", qos_list_page, kUmFull},
      {"/qos/bndl_view.html", qos_bndl_page, kUmFull},
      {"/qos/vzgroup_delete.html", qos_delete_page, kUmFull},
      {"/qos/vzgroup_delete_exe.html", qos_delete_exe, kUmFull, true},
      {"/qos/vzgroup_view.html", qos_ccgroup_page, kUmFull},
      {"/qos/voip_link_view.html", qos_voip_view_page, kUmFull},
      {"/qos/voip_link_change.html", qos_voip_change_page, kUmFull},
      {"/qos/voip_link_exe.html", qos_voip_exe, kUmFull, true},
  };
  // Every page writes in its session's language.
  for (auto& row : family->rows)
    row.page = [page = row.page](httpkit::Request& request) {
      // `page` is the wrapper's own copy of the handler, taken before row.page is overwritten.
      // Reaching it through `row` instead would make the wrapper call itself.
      select_qos_language(request);
      page(request);
    };
  // Comes after the loop, so that the family is registered with the wrapped handlers and no page
  // writes in the language left by an earlier request on its thread.
  register_family(chain, family, seams);
}

}  // namespace web
