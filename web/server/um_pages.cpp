/*
 * Serves the user-management pages: lists, forms and writes of user groups and users, with their
 * navigation and framesets. register_user_pages at the end hooks in two page families, whose rows
 * give each path its handler and entry level; handlers then read the permission word from the
 * request and apply the finer rules themselves. Group forms post to the list page, where
 * groups_action runs ahead of the page, while user forms post to their own page or a cgi path and
 * end in umu_user_apply. Data is reached through the routines() table after open(), and refusals
 * the user can mend travel back as a redirect with an error number and the typed values.
 */
#include "web/um_pages.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "web/controls.h"
#include "web/portal.h"
#include "web/escape.h"
#include "web/phonebook_pages.h"
#include "web/request_db.h"
#include "web/rights.h"
#include "web/routines.h"
#include "web/texts.h"
#include "web/writer.h"

namespace web {

namespace {

using Group = kfgr_web_usergrpinfo_t;
using User = kfgr_web_userinfo_t;

// Record fields have a fixed width and hold no closing zero when they are full, so the read must
// stop at the width: an 8-character login name in an 8-byte field comes back as exactly those 8
// characters.
std::string field_text(const char* text, size_t width) { return std::string(text, strnlen(text, width)); }

// Falls back to language 1 when the variable is missing, does not parse or is 0, so callers can
// use the result as a text language without a check.
uint32_t language_of(const httpkit::Request& request) {
  uint32_t language = 1;
  return request_id(request, "uilang", &language) && language ? language : 1;
}

// The callers pass "usergrpperm" on group pages and "umuperm" on user pages, the same names the
// two families set as their permission_variable. A variable that does not parse counts as word 0.
uint32_t word_of(const httpkit::Request& request, const char* variable) {
  uint32_t word = 0;
  return request_id(request, variable, &word) ? word : 0;
}

// Gives 0 without a session. Callers compare this with user ids from forms to spot a user acting
// on himself; the removal drops posted ids of 0 before that comparison, so the two cannot meet
// there.
uint32_t session_uid() {
  const PageSession* session = current_page_session();
  return session ? session->uid : 0;
}

// True for exactly two levels, supervisor and full. The view and own-data levels fail here even
// where umuperm_admits lets them open a page, so writes and edit links test this and not the
// page's entry level.
bool manages(uint32_t word) { return word == kUmFull || word == kUmSupervisor; }

// Carries the request's "uid" variable over to the next URL. Links, frames and redirects in this
// code go through here so the variable is not lost between pages; forms carry it as a hidden field
// instead.
std::string with_uid(const httpkit::Request& request, const std::string& url) {
  return url_append_vars(url, request, {"uid"});
}

// A search's cookie, kept by the page between calls.
struct Cookie {
  // Own copy of the cookie bytes, so they outlive the answer they came in.
  std::string bytes;
  // Call this with the cookie of every answer before asking for the next batch. The length is
  // taken from the answer and not from a closing zero, because cookie bytes may contain zeros.
  void keep(const vs_cookie_t& c) { bytes.assign(c.cookie.cookie_val ? c.cookie.cookie_val : "", c.cookie.cookie_len); }
  // The returned cookie only points into `bytes` and owns nothing. It is good until the next
  // keep() or the end of this object, so use it at once as a call argument and do not store or
  // free it.
  vs_cookie_t get() {
    vs_cookie_t c{};
    c.cookie.cookie_len = static_cast<u_int>(bytes.size());
    c.cookie.cookie_val = bytes.data();
    return c;
  }
};

// Every group (`filter` 1 with a user id: the groups offered to that user).
std::vector<Group> all_groups(uint32_t filter = 0, uint32_t uid = 0) {
  std::vector<Group> groups;
  const Routines& r = routines();
  // A database that does not open or a routine that is not there gives an empty list, which
  // callers cannot tell from a system without groups.
  if (!r.open() || !r.usergrpsearch_begin) return groups;
  auto begun = r.usergrpsearch_begin(filter, uid);
  if (!begun.ok) return groups;
  Cookie cookie;
  cookie.keep(begun.value);
  // Fetches batches of ten until one comes back short. With 23 groups the batches are 10, 10 and 3
  // and the third ends the loop; with 20 a third call returns 0 and ends it. The cookie is renewed
  // from each answer because the next call continues from it.
  for (;;) {
    auto next = r.usergrpsearch3_next(cookie.get(), 10);
    if (!next.ok || next.value.count == 0) break;
    cookie.keep(next.value.cookie);
    for (uint32_t i = 0; i < next.value.count && i < 10; ++i) groups.push_back(next.value.groups[i]);
    if (next.value.count < 10) break;
  }
  // Reached from each exit of the loop, also after a failed batch, so a search that began is
  // closed with the last cookie kept. The groups read until then are still returned.
  r.usergrpsearch_end(cookie.get());
  return groups;
}

// Reads the user list with the same paging as all_groups: batches of ten, the cookie renewed after
// each, the search ended on every way out of the loop. Failure to begin gives an empty list.
std::vector<User> all_users() {
  std::vector<User> users;
  const Routines& r = routines();
  if (!r.open() || !r.usersearch_begin) return users;
  auto begun = r.usersearch_begin();
  if (!begun.ok) return users;
  Cookie cookie;
  cookie.keep(begun.value);
  for (;;) {
    auto next = r.usersearch2_next(cookie.get(), 10);
    if (!next.ok || next.value.count == 0) break;
    cookie.keep(next.value.cookie);
    for (uint32_t i = 0; i < next.value.count && i < 10; ++i) users.push_back(next.value.users[i]);
    if (next.value.count < 10) break;
  }
  r.usersearch_end(cookie.get());
  return users;
}

// A fresh copy of the groups keyed by id. Look ids up with find() and not with [], which would
// insert an empty group for an unknown id and make it look like an existing one without rights.
std::map<uint32_t, Group> groups_by_id() {
  std::map<uint32_t, Group> map;
  for (const Group& g : all_groups()) map[g.gid] = g;
  return map;
}

// Level rules shared by the group and user writes.
bool full_group(const Group& g) { return g.konf_allg == 1; }
// Groups a supervisor may not touch: full user management or full configurator rights.
bool above_supervisor(const Group& g) { return g.konf_allg == 1 || g.konf_zlt == 1; }

// The users with full user-management rights that remain when `gone` users leave and the groups
// in `demoted` lose full rights.
size_t full_users_left(const std::vector<User>& users, const std::map<uint32_t, Group>& groups,
                       const std::set<uint32_t>& gone, const std::set<uint32_t>& demoted) {
  // `gone` holds user ids and `demoted` holds group ids. With users A and B in full group 1 and C
  // in plain group 2, gone {A} leaves 1 and demoted {1} leaves 0. A user whose group is not in the
  // map is not counted as full.
  size_t n = 0;
  for (const User& u : users) {
    if (gone.count(u.uid) || demoted.count(u.gid)) continue;
    auto g = groups.find(u.gid);
    if (g != groups.end() && full_group(g->second)) ++n;
  }
  return n;
}

// How much a group may do, for choosing the least privileged: its user-management right (off,
// view, own data, supervisor, full), then full configurator rights.
int group_rank(const Group& g) {
  // The stored numbers are not in order of power, hence the table: 4 ranks lowest with 0, then 2,
  // 3 and 5 with 1, 2 and 3, and 1, the full right, ranks highest with 4. An unset 0 ranks like 4.
  static const int kUmRank[] = {0, 4, 1, 2, 0, 3};  // by konf_allg 0..5
  // A value outside the table ranks like full rights, so an unknown level is not taken for the
  // least privileged.
  int um = g.konf_allg >= 0 && g.konf_allg <= 5 ? kUmRank[g.konf_allg] : 4;
  // Doubling leaves room for the configurator right to decide only between equal user-management
  // ranks: a supervisor group with it gets 3 * 2 + 1 = 7, still below a full group's 8.
  return um * 2 + (g.konf_zlt == 1 ? 1 : 0);
}

// The count before a change. The last-user checks ask for this to be above 0 first, so that a
// system which counts no full user at all does not have its changes refused.
size_t full_users(const std::vector<User>& users, const std::map<uint32_t, Group>& groups) {
  return full_users_left(users, groups, {}, {});
}

// Must be called between the script start and end. The text passes through a printf-style write,
// so the page texts go in as escaped arguments and not as part of the format. The jQuery test lets
// the page work as a plain table when the library is not loaded.
void write_table_script(httpkit::Request& request, uint32_t language, int columns) {
  std::string cols;
  // One entry per table column: 3 columns give {'sType':'html'},null,null. The first column holds
  // links and is sorted by its text without the tags; null leaves a column to the plugin's own
  // detection.
  for (int i = 0; i < columns; ++i) cols += i == 0 ? "{'sType':'html'}" : ",null";
  request.write(
      "if (window.jQuery && jQuery.fn.dataTable) { jQuery(function() { jQuery('#viewTable').dataTable({"
      "'bPaginate':false,'bLengthChange':false,'bFilter':true,'bSort':true,'bInfo':false,'bAutoWidth':false,"
      "'oLanguage':{'sSearch':'%s','sZeroRecords':'%s'},'aoColumns':[%s]}); }); }\n",
      js_escape(page_text(language, 40)).c_str(), js_escape(page_text(language, 41)).c_str(), cols.c_str());
}

// The ID is the one write_table_script looks for, so both belong to the same page. The percent
// sign is doubled because write() takes a format. The caller closes the table with
// page_write_table_end.
void write_list_table_start(httpkit::Request& request) {
  request.write("<TABLE CLASS='viewTable' ID='viewTable' CELLPADDING='1' CELLSPACING='0' WIDTH='100%%'>\n");
}

// Counted from 0, even rows are white and odd rows grey. The value has no leading #, so code that
// writes the BGCOLOR attribute by hand adds it.
const char* row_colour(size_t row) { return row % 2 ? "EEEEEE" : "FFFFFF"; }

// ---------------------------------------------------------------------------------------------
// User groups

struct RightField {
  const char* name;
  // The texts of this right's values. The same set turns a value into text for a form or URL and
  // the text back into a value, so both directions must use the same language.
  const OptionSet* set;
  // Pointer to the record field, which lets a single loop read or write every right of a group.
  int32_t Group::*member;
};

// Drives the reading of a posted form, the values sent back after a refusal and the read-only
// view. BerVexa and BerQixo have no selection on the edit form, so a post from it leaves them as
// they were. A right added to the form's kChoices needs a row here too, otherwise its posted value
// is ignored.
const RightField kRightFields[] = {
    {"BerUm", &kRightUm, &Group::konf_allg},        {"BerIvm", &kRightIvm, &Group::konf_ivm},
    {"BerAcd", &kRightAcd, &Group::konf_acd},       {"BerMd", &kRightOnOff, &Group::konf_md},
    {"BerEmail", &kRightOnOff, &Group::konf_email}, {"BerWml", &kRightOnOff, &Group::konf_wml},
    {"BerQos", &kRightOnOff, &Group::konf_qos},     {"BerAcdStat", &kRightAcdStat, &Group::konf_acdstat},
    {"BerVexa", &kRightVexa, &Group::konf_vexa},    {"BerQixo", &kRightQixo, &Group::konf_qixo},
    {"BerAatt", &kRightAatt, &Group::konf_aa},      {"BerRsa", &kRightRsa, &Group::konf_rsa},
    {"BerZtb", &kRightOnOff, &Group::konf_ztb},     {"BerZlt", &kRightZlt, &Group::konf_zlt},
    {"BerVdl", &kRightVdl, &Group::konf_vdl},
};

// The two failures are answered differently by groups_apply: a bad value is a 400 that names the
// field, while a name that is too long brings the form back with reason bit 1.
enum class FormRead { kOk, kBadValue, kNameTooLong };

// The group form into `g`. A field the form does not carry keeps the value `g` holds (the stored
// record on a change), so rights without a field on the form are never wiped.
FormRead read_group_form(const httpkit::Request& request, uint32_t language, Group* g, std::string* bad) {
  // A name exactly as long as the field is accepted and then has no closing zero, which is why
  // names are read back through field_text. The field is cleared first so that a shorter new name
  // does not keep the tail of the old one.
  if (const std::string* name = request.find_var("GrpName")) {
    if (name->size() > sizeof g->gruppen_name) return FormRead::kNameTooLong;
    std::memset(g->gruppen_name, 0, sizeof g->gruppen_name);
    std::memcpy(g->gruppen_name, name->data(), name->size());
  }
  // Set whatever the record held. A form shown again after a refusal is filled through this
  // function too, and because its kind is then 1 and not 3 it comes up editable.
  g->kind = 1;
  for (const RightField& f : kRightFields) {
    const std::string* text = request.find_var(f.name);
    if (!text) continue;
    // The form sends the option's text and not its number, so the parse only works in the language
    // the form was written in. Zero for a text that is not empty means the text is none of the
    // set's options.
    uint32_t value = option_parse(*f.set, language, *text);
    if (value == 0 && !text->empty()) {
      *bad = f.name;
      return FormRead::kBadValue;
    }
    g->*f.member = static_cast<int32_t>(value);
  }
  // An empty or missing maximum keeps the value in `g`. The limit of 9999 is what fits the form's
  // four-character input.
  if (const std::string* tb = request.find_var("TbMax"); tb && !tb->empty()) {
    uint32_t n = 0;
    if (!parse_id(*tb, &n) || n > 9999) {
      *bad = "TbMax";
      return FormRead::kBadValue;
    }
    g->max_pers_tbuch = n;
  }
  return FormRead::kOk;
}

// Sends the refused form back through the URL under the names read_group_form expects, so
// groups_change_page can fill itself by the same parser. `flags` becomes Err; the page tests that
// Err is present and not that it is non-zero, so 0 still brings the typed values back, with the
// general message. Flags 9 on a create gives Err=9&bCreate=1 and shows both reason texts.
void group_error_redirect(httpkit::Request& request, uint32_t flags, bool create, const Group& g, uint32_t language) {
  std::string url = "/um/groups/change.html?Err=" + std::to_string(flags) + "&bCreate=" + (create ? "1" : "0") +
                    "&GrpId=" + std::to_string(create ? 0 : g.gid) +
                    "&GrpName=" + url_component(field_text(g.gruppen_name, sizeof g.gruppen_name));
  // A right the group holds no value of (a new group's right without a field on the form) is left
  // out: its text would read back as no value, and the form shows its first choice as for a new
  // group.
  for (const RightField& f : kRightFields) {
    const uint32_t value = static_cast<uint32_t>(g.*f.member);
    if (value != 0) url += std::string("&") + f.name + "=" + url_component(option_text(*f.set, language, value));
  }
  url += "&TbMax=" + std::to_string(g.max_pers_tbuch);
  request.redirect(with_uid(request, url));
}

// Create or change; true when the request was answered here.
bool groups_apply(httpkit::Request& request, uint32_t word, uint32_t language) {
  const Routines& r = routines();
  // A missing or empty GrpId stays 0 and means a new group; a text that is no number is refused
  // instead of being taken as 0, which would turn a change into a create.
  uint32_t gid = 0;
  const std::string* gid_text = request.find_var("GrpId");
  if (gid_text && !gid_text->empty() && !parse_id(*gid_text, &gid)) return request.error(400, "Invalid group id"), true;
  // The id alone decides between create and change, not the name of the posted action. The create
  // form therefore sends GrpId 0.
  bool create = gid == 0;
  Group g{};
  Group stored{};
  if (!create) {
    if (!r.open()) return false;
    auto got = r.usergrpinfo3_get(gid);
    if (!got.ok) return false;  // the list shows the group is gone
    // Kept apart from `g`, which the form overwrites: the level check below needs the rights
    // before the change, and the demotion check compares both.
    stored = got.value;
    if (stored.kind == 3) return request.error(403, "Built-in groups cannot be changed"), true;
    if (word != kUmFull && above_supervisor(stored))
      return request.error(403, "This group is above your level"), true;
    g = stored;
  } else {
    // Rights without a field on the form start "off".
    g.konf_ipr = 2;
    g.konf_vexa = static_cast<int32_t>(4);
    g.konf_qixo = static_cast<int32_t>(3);
  }
  std::string bad;
  FormRead read = read_group_form(request, language, &g, &bad);
  if (read == FormRead::kBadValue) return request.error(400, "Invalid value for %s", bad.c_str()), true;
  if (read == FormRead::kNameTooLong) return group_error_redirect(request, 1, create, g, language), true;
  g.gid = gid;
  // Only a full-level user grants full user-management or configurator rights.
  if (word != kUmFull && above_supervisor(g)) return request.error(403, "This right is above your level"), true;
  // Only a change that takes full rights away from a group can remove the last full user. If group
  // 7 is the only full group with users, demoting it leaves 0 and is refused; if another full
  // group has a user, at least 1 remains and the change goes on. Renaming a full group never gets
  // here.
  if (!create && full_group(stored) && !full_group(g)) {
    auto groups = groups_by_id();
    auto users = all_users();
    if (full_users(users, groups) > 0 && full_users_left(users, groups, {}, {gid}) == 0)
      return request.error(409, "The last user with full user-management rights cannot be demoted"), true;
  }
  if (!r.open()) return false;
  // Mode 1 checks a new group and 2 a change. A non-zero answer is a set of reason bits that goes
  // unchanged into the form's Err variable. A check that could not run ends at the list without
  // writing.
  auto check = r.usergrpinfo_check4(session_uid(), create ? 1 : 2, g);
  if (!check.ok) return false;
  if (check.value != 0) return group_error_redirect(request, check.value, create, g, language), true;
  auto written = create ? r.usergrp3_create(g) : r.usergrpinfo3_set(g);
  if (written.ok) return false;
  // Refused by the routine (a right out of its range, for one): the form again with its values
  // and the reason, not the list as if the group had been stored.
  return group_error_redirect(request, 0, create, g, language), true;
}

bool groups_delete(httpkit::Request& request, uint32_t word) {
  const Routines& r = routines();
  uint32_t n = 0;
  // Without nElem the count stays 0, no row is read and the list is simply shown again.
  if (const std::string* text = request.find_var("nElem"); text && !parse_id(*text, &n))
    return request.error(400, "Invalid row count"), true;
  // The count comes from the form and drives the loop below, so it is bounded before use.
  if (n > 100000) return request.error(400, "Invalid row count"), true;
  // A set, so a group marked twice is checked and deleted once.
  std::set<uint32_t> gids;
  // Browsers do not send unmarked checkboxes, so gaps in the numbering are normal: rows 0 and 2
  // marked out of three arrive as Id0, Id2 and nElem 3.
  for (uint32_t i = 0; i < n; ++i) {
    const std::string* text = request.find_var("Id" + std::to_string(i));
    if (!text) continue;
    uint32_t gid = 0;
    if (!parse_id(*text, &gid)) return request.error(400, "Invalid group id"), true;
    if (gid) gids.insert(gid);
  }
  if (gids.empty()) return false;
  auto groups = groups_by_id();
  auto users = all_users();
  // The users who would lose their group. They count as leaving in the last-user check below,
  // because a user without a known group has no full rights.
  std::set<uint32_t> gone;
  uint32_t me = session_uid();
  // Every check runs over the whole selection before the first delete, so a refused request leaves
  // all groups in place. Ids that match no group are passed over here.
  for (uint32_t gid : gids) {
    auto g = groups.find(gid);
    if (g == groups.end()) continue;
    if (g->second.kind == 3) return request.error(403, "Built-in groups cannot be deleted"), true;
    if (word != kUmFull && above_supervisor(g->second)) return request.error(403, "This group is above your level"), true;
  }
  for (const User& u : users)
    if (gids.count(u.gid)) {
      if (u.uid == me) return request.error(409, "You cannot delete your own group"), true;
      gone.insert(u.uid);
    }
  if (full_users(users, groups) > 0 && full_users_left(users, groups, gone, {}) == 0)
    return request.error(409, "The last user with full user-management rights cannot be removed"), true;
  // Each result is left unread. Returning false makes the list page follow, and that reads the
  // groups anew and shows which ones remain.
  for (uint32_t gid : gids)
    if (r.open()) r.usergrp_delete(gid);
  return false;
}

// Runs a posted action; true when it answered the request itself.
bool groups_action(httpkit::Request& request) {
  const std::string* action = request.find_var("Action");
  // No action means a plain visit to the page. False tells group_page to write it.
  if (!action || action->empty()) return false;
  int code = page_action_code(*action);
  if (code < 1 || code > 3) return false;
  // A change is posted, its token in the body: a link never changes groups.
  if (!request.is_post()) return request.error(405, "Changes are posted"), true;
  // Method, token and level are checked in this order before anything is read or written for the
  // action.
  if (!csrf_valid(request)) return request.error(403, "Form token missing or wrong"), true;
  uint32_t word = word_of(request, "usergrpperm");
  // The list page admits the view level, and every group form posts to it, so the row's entry
  // level does not cover the writes. This check does.
  if (!manages(word)) return request.error(403, "Access denied"), true;
  // The group pages have no language of their own in the request: the session's.
  const PageSession* session = current_page_session();
  uint32_t language = session && session->language ? session->language : 1;
  // Code 3 deletes. The two other codes share groups_apply, which tells create from change by the
  // group id.
  if (code == 3) return groups_delete(request, word);
  return groups_apply(request, word, language);
}

// `flags` uses the bits of page_write_buttons: 1 cancel, 2 create, 4 delete. Pass the same word to
// both, because each button calls the function written here under its bit and does nothing without
// it. Bit 16, which the forms add, has no function here.
void groups_write_script(httpkit::Request& request, uint32_t flags, uint32_t language) {
  page_write_script_start(request);
  if (flags & 2) page_write_link_function(request, "FunctionCreate", "window", with_uid(request, "/um/groups/choice.html"));
  if (flags & 4) page_write_link_function(request, "FunctionDelete", "window", with_uid(request, "/um/groups/delete.html"));
  if (flags & 1) {
    // Cancel leads to the group list only for someone allowed to see it; anyone else would be
    // turned away there, so he goes to the start page.
    bool viewer = umuperm_admits(word_of(request, "usergrpperm"), kUmView);
    page_write_link_function(request, "FunctionCancel", "window", with_uid(request, viewer ? "/um/groups/view.html" : "/"));
  }
  write_table_script(request, language, 1);
  page_write_script_end(request);
}

// Must give the same language as groups_action. The right selections send their option texts, and
// a form written in one language and parsed in another would be refused as holding bad values.
uint32_t group_language(const httpkit::Request&) {
  const PageSession* session = current_page_session();
  return session && session->language ? session->language : 1;
}

// Reached by a plain visit and also after a posted action that did not answer by itself. The
// groups are read here, after the action, so the list shows its result.
void groups_view_page(httpkit::Request& request) {
  uint32_t language = group_language(request);
  bool manager = manages(word_of(request, "usergrpperm"));
  PageHead head;
  head.title = page_text(language, 158);
  head.script_file = "/jscripts/um.groups.view.js";
  page_write_head(request, head);
  auto groups = all_groups();
  // At the view level no button function is written, and further down the group names get no link,
  // which leaves the page read-only.
  groups_write_script(request, manager ? 2 | 4 : 0, language);
  page_write_buttons(request, manager ? 2 | 4 : 0, language);
  if (!groups.empty()) {
    write_list_table_start(request);
    list_write_cells(request, "DEDEDE", {{page_text(language, 165), "", "", 20}}, true);
    size_t row = 0;
    for (const Group& g : groups) {
      std::string link;
      if (manager)
        link = with_uid(request, "/um/groups/change.html") + "&GrpId=" + std::to_string(g.gid) + "&bCreate=0";
      list_write_cells(request, row_colour(row++), {{field_text(g.gruppen_name, 16), "", link, 0}}, false);
    }
    page_write_table_end(request);
  }
  page_write_end(request);
}

// First step of making a group: the user picks an existing group as the pattern. The link carries
// the pattern's id with bCreate=1, and the change page then asks for defaults based on that group
// instead of opening the group itself.
void groups_choice_page(httpkit::Request& request) {
  uint32_t language = group_language(request);
  PageHead head;
  head.title = page_text(language, 159);
  head.script_file = "/jscripts/um.groups.view.js";
  page_write_head(request, head);
  groups_write_script(request, 1, language);
  page_write_form_start(request, "FormChange", "POST", "/um/groups/view.html", "");
  page_write_buttons(request, 1, language);
  write_list_table_start(request);
  list_write_cells(request, "DEDEDE", {{page_text(language, 167), "", "", 20}}, true);
  size_t row = 0;
  for (const Group& g : all_groups()) {
    std::string link = with_uid(request, "/um/groups/change.html") + "&GrpId=" + std::to_string(g.gid) + "&bCreate=1";
    list_write_cells(request, row_colour(row++), {{field_text(g.gruppen_name, 16), "", link, 0}}, false);
  }
  page_write_table_end(request);
  page_write_form_end(request);
  page_write_end(request);
}

// The options of a right's selection: {text, value} in form order.
struct Choice {
  const char* name;
  int label;
  const OptionSet* set;
  // Stored values in the order they are offered. For BerUm and BerZlt the value 1 is left out
  // here, and right_select adds it for a full-level user only.
  std::vector<uint32_t> order;
  int32_t Group::*member;
};

// Builds a selection whose option values are the translated texts, not the numbers;
// read_group_form turns them back with the same option set.
FormField right_select(const Choice& c, const Group& g, uint32_t language, bool full) {
  FormField f;
  f.label = page_text(language, c.label);
  f.name = c.name;
  f.kind = 3;
  f.size = 1;
  std::vector<uint32_t> order = c.order;
  // In these two rights the value 1 puts a group above a supervisor, so only a full-level user is
  // offered it. For BerUm the order becomes 4, 2, 3, 5, 1, and a group with value 1 selects index
  // 4. This only shapes the form; groups_apply enforces the rule on the posted value.
  bool offers_active = std::string(c.name) != "BerUm" && std::string(c.name) != "BerZlt";
  if (!offers_active && full) order.push_back(1);
  uint32_t value = static_cast<uint32_t>(g.*c.member);
  for (size_t i = 0; i < order.size(); ++i) {
    f.options.push_back(option_text(*c.set, language, order[i]));
    f.option_values.push_back(f.options.back());
    if (order[i] == value) f.selected = static_cast<int>(i);
  }
  // Values 1 to 4 stand at indexes 0 to 3, and any other value selects nothing. The other rights
  // fall back to their first option when the stored value is not offered, so those selections do
  // not start empty.
  if (std::string(c.name) == "BerRsa") f.selected = value >= 1 && value <= 4 ? static_cast<int>(value) - 1 : -1;
  else if (f.selected < 0) f.selected = 0;
  return f;
}

// Shows one group from one of three sources: the values in the URL after a refusal, the defaults
// drawn from a pattern group when creating, or the stored record. If none can be read, the page
// has neither fields nor buttons.
void groups_change_page(httpkit::Request& request) {
  uint32_t language = group_language(request);
  const Routines& r = routines();
  uint32_t word = word_of(request, "usergrpperm");
  bool full = word == kUmFull;
  bool create = request.get_var("bCreate") == "1";
  uint32_t gid = 0;
  const std::string* gid_text = request.find_var("GrpId");
  if (gid_text && !gid_text->empty() && !parse_id(*gid_text, &gid)) return request.error(400, "Invalid group id");
  // Its presence marks a form that came back. The value may be 0, so test the pointer and not the
  // number.
  const std::string* err = request.find_var("Err");
  PageHead head;
  head.title = page_text(language, create ? 160 : 161);
  page_write_head(request, head);
  uint32_t flags = manages(word) ? 1 | 16 : 1;
  groups_write_script(request, flags, language);
  page_write_form_start(request, "FormChange", "POST", "/um/groups/view.html", "");
  Group g{};
  bool good = false;
  if (err) {
    std::string bad;
    good = read_group_form(request, language, &g, &bad) == FormRead::kOk;
    g.gid = gid;
  } else if (r.open()) {
    auto got = create ? r.usergrpinfo3_default(gid) : r.usergrpinfo3_get(gid);
    good = got.ok;
    g = got.value;
  }
  if (good) {
    // Built-in groups are shown but not edited. Creating from a built-in pattern is a new group,
    // so that form stays editable.
    bool read_only = g.kind == 3 && !create;
    std::vector<FormField> fields;
    if (read_only) {
      // Bit 16, the button that sends the form, is taken out, and cancel remains.
      page_write_buttons(request, flags & ~16u, language);
      auto text_field = [&](const char* name, const std::string& label, const std::string& value, int size) {
        FormField f;
        f.label = label;
        f.name = name;
        f.kind = 1;
        f.value = value;
        f.size = size;
        f.read_only = true;
        fields.push_back(f);
      };
      text_field("GrpName", page_text(language, 165), field_text(g.gruppen_name, 16), 15);
      // Gives the order and labels of the read-only rows. The inner loop finds each right's texts
      // and record field in kRightFields by name, so a name that is missing there would show no
      // row.
      static const std::pair<const char*, int> kShown[] = {
          {"BerUm", 22},       {"BerIvm", 168}, {"BerAcd", 21},  {"BerAatt", 581}, {"BerRsa", 651},
          {"BerZlt", 653},     {"BerMd", 26},   {"BerEmail", 354}, {"BerWml", 334}, {"BerQos", 332},
          {"BerAcdStat", 453}, {"BerVdl", 754}, {"BerZtb", 166}};
      for (const auto& [name, label] : kShown)
        for (const RightField& f : kRightFields)
          if (std::string(f.name) == name)
            text_field(name, page_text(language, label), option_text(*f.set, language, static_cast<uint32_t>(g.*f.member)),
                       15);
      text_field("TbMax", page_text(language, 865), std::to_string(g.max_pers_tbuch), 4);
    } else {
      page_write_buttons(request, flags, language);
      FormField name;
      name.label = page_text(language, 165);
      name.name = "GrpName";
      name.kind = 1;
      name.value = field_text(g.gruppen_name, 16);
      name.size = 16;
      name.max_length = 16;
      fields.push_back(name);
      // Each row gives the form name, the label's text number, the option set, the offered values
      // in order and the record field. The names must match kRightFields, which reads the post.
      const Choice kChoices[] = {
          {"BerUm", 22, &kRightUm, {4, 2, 3, 5}, &Group::konf_allg},
          {"BerIvm", 168, &kRightIvm, {3, 1, 2, 5, 4}, &Group::konf_ivm},
          {"BerAcd", 21, &kRightAcd, {3, 5, 2, 1, 4}, &Group::konf_acd},
          {"BerAatt", 581, &kRightAatt, {2, 1}, &Group::konf_aa},
          {"BerRsa", 651, &kRightRsa, {1, 2, 3, 4}, &Group::konf_rsa},
          {"BerZlt", 653, &kRightZlt, {3, 2, 4, 5, 6, 7}, &Group::konf_zlt},
          {"BerMd", 26, &kRightOnOff, {2, 1}, &Group::konf_md},
          {"BerEmail", 354, &kRightOnOff, {2, 1}, &Group::konf_email},
          {"BerWml", 334, &kRightOnOff, {2, 1}, &Group::konf_wml},
          {"BerQos", 332, &kRightOnOff, {2, 1}, &Group::konf_qos},
          {"BerAcdStat", 453, &kRightAcdStat, {3, 4}, &Group::konf_acdstat},
          {"BerVdl", 754, &kRightVdl, {2, 3, 4, 1}, &Group::konf_vdl},
          {"BerZtb", 166, &kRightOnOff, {2, 1}, &Group::konf_ztb},
      };
      for (const Choice& c : kChoices) fields.push_back(right_select(c, g, language, full));
      FormField tb;
      tb.label = page_text(language, 865);
      tb.name = "TbMax";
      tb.kind = 1;
      tb.value = std::to_string(g.max_pers_tbuch);
      tb.size = 4;
      tb.max_length = 4;
      fields.push_back(tb);
    }
    page_write_form_table(request, "", fields);
    if (create) {
      page_write_hidden(request, "Action", "Create");
      // The pattern's id is not passed on: with it groups_apply would change the pattern instead
      // of making a new group.
      page_write_hidden(request, "GrpId", "0");
    } else if (!read_only) {
      page_write_hidden(request, "Action", "Set");
      page_write_hidden(request, "GrpId", std::to_string(gid));
    } else {
      // Without an Action field, sending this form changes nothing and only shows the list.
      page_write_hidden(request, "GrpId", std::to_string(gid));
    }
    if (err) {
      uint32_t flags_err = 0;
      // An Err text that does not parse leaves the flags at 0, which selects the general message.
      parse_id(*err, &flags_err);
      // The check's reasons, each by its bit: 1 the name, 8 the phone-book maximum above the
      // system's; any other bit has no text of its own.
      std::string reasons;
      if (flags_err & 1) reasons = page_text(language, 284);
      if (flags_err & 8) reasons += (reasons.empty() ? "" : "\n") + std::string(page_text(language, 1408));
      page_write_script_start(request);
      page_write_alert(request, reasons.empty() ? page_text(language, 275) : reasons);
      page_write_script_end(request);
    }
  }
  // Puts the uid into the body of the post, where with_uid finds it again for the links of the
  // page that answers.
  page_write_hidden(request, "uid", request.get_var("uid", "0"));
  page_write_form_end(request);
  page_write_end(request);
}

// Lists the groups with a checkbox each. The numbering of the boxes and the count in nElem have to
// agree with the loop in groups_delete.
void groups_delete_page(httpkit::Request& request) {
  uint32_t language = group_language(request);
  uint32_t flags = manages(word_of(request, "usergrpperm")) ? 1 | 16 : 1;
  PageHead head;
  head.title = page_text(language, 162);
  head.script_file = "/jscripts/um.groups.delete.js";
  page_write_head(request, head);
  groups_write_script(request, flags, language);
  page_write_form_start(request, "FormChange", "POST", "/um/groups/view.html", "");
  page_write_buttons(request, flags, language);
  auto groups = all_groups();
  size_t row = 0;
  for (const Group& g : groups) {
    // The heading is written with the first group, so without groups no empty table appears; the
    // closing call further down depends on the same counter.
    if (row == 0) {
      write_list_table_start(request);
      list_write_cells(request, "DEDEDE", {{page_text(language, 344), "", "", 20}, {page_text(language, 243), "", "", 15}},
                       true);
    }
    request.write("<TR BGCOLOR='#%s'><TD>%s</TD><TD>", row_colour(row), html_escape(field_text(g.gruppen_name, 16)).c_str());
    // A built-in group gets no checkbox, yet its row still uses up a number. With the second of
    // three groups built in, the boxes are Id0 and Id2 and nElem is 3.
    if (g.kind != 3) request.write("<INPUT TYPE='checkbox' NAME='Id%zu' VALUE='%u'>", row, g.gid);
    request.write("</TD></TR>\n");
    ++row;
  }
  if (row) page_write_table_end(request);
  page_write_hidden(request, "uid", request.get_var("uid", "0"));
  page_write_hidden(request, "Action", "Delete");
  page_write_hidden(request, "nElem", std::to_string(row));
  page_write_form_end(request);
  page_write_end(request);
}

// Wraps a group page: a posted action runs first (every group form posts to the list).
std::function<void(httpkit::Request&)> group_page(void (*page)(httpkit::Request&)) {
  // The returned handler keeps only the function pointer, so it can outlive this call. When the
  // action has answered, with an error or a redirect, the page must not write a second answer.
  return [page](httpkit::Request& request) {
    if (groups_action(request)) return;
    page(request);
  };
}

std::shared_ptr<PageFamily> groups_family() {
  auto family = std::make_shared<PageFamily>();
  family->permission_variable = "usergrpperm";
  family->category = kCategoryUserManagement;
  // The family passes the page's required right first and the user's permission second, while
  // umuperm_admits takes them the other way round.
  family->allowed = [](uint32_t rights, uint32_t permission) { return umuperm_admits(permission, rights); };
  family->refused_redirect = "/";
  // These levels only open a page. A posted action is checked again in groups_action, because
  // view.html is open to the view level.
  family->rows = {{"/um/groups/view.html", group_page(groups_view_page), kUmView},
                  {"/um/groups/delete.html", group_page(groups_delete_page), kUmSupervisor},
                  {"/um/groups/choice.html", group_page(groups_choice_page), kUmSupervisor},
                  {"/um/groups/change.html", group_page(groups_change_page), kUmSupervisor}};
  return family;
}

// ---------------------------------------------------------------------------------------------
// The user dispatcher's own pages: entry frameset, navigation, portal framesets

std::string uid_number(const httpkit::Request&) { return std::to_string(session_uid()); }

// The entry page: a frameset of the top bar, the navigation and the group list as content.
void um_root_page(httpkit::Request& request) {
  page_write_frameset(request, with_uid(request, "/top-bar.html"), with_uid(request, "/um/nav.html"),
                      with_uid(request, "/um/groups/view.html"), language_of(request));
}

// The same frameset with the session user's own phone book as content. The user id comes from the
// session and not from the request.
void um_users_portaltelbook_page(httpkit::Request& request) {
  page_write_frameset(request, with_uid(request, "/top-bar.html"), with_uid(request, "/um/nav.html"),
                      with_uid(request, "/um/users/tbview.html?userid=" + uid_number(request)), language_of(request));
}

// The same frameset with the session user's own data page as content.
void um_users_portalmydata_page(httpkit::Request& request) {
  page_write_frameset(request, with_uid(request, "/top-bar.html"), with_uid(request, "/um/nav.html"),
                      with_uid(request, "/um/users/mydata.html?userid=" + uid_number(request)), language_of(request));
}

// Opens the frameset directly on one terminal of a user. Both ids are parsed and printed back as
// numbers, so only digits from these variables reach the frame's URL. Item=1 goes to the
// navigation and to the content page alike.
void um_users_deepeg_page(httpkit::Request& request) {
  uint32_t sipphid = 0, userid = 0;
  request_id(request, "sipphid", &sipphid);
  request_id(request, "userid", &userid);
  page_write_frameset(request, with_uid(request, "/top-bar.html"), with_uid(request, "/um/nav.html?Item=1"),
                      with_uid(request, "/um/users/egview.html?sipphid=" + std::to_string(sipphid) +
                                            "&userid=" + std::to_string(userid) + "&Item=1"),
                      language_of(request));
}

// The navigation entries of a permission word.
std::vector<NavItem> um_nav_items(const httpkit::Request& request, uint32_t word, uint32_t language) {
  // The order of the entries matters: um_users_mydata_page selects an entry by its index, counted
  // from 0, and relies on own data being third for a manager and first at the own-data level.
  std::vector<NavItem> items;
  if (word != kUmOwnData) {
    items.push_back({0, page_text(language, 431), with_uid(request, "/um/groups/view.html")});
    items.push_back({0, page_text(language, 432), with_uid(request, "/um/users/view.html")});
  }
  if (word == kUmFull || word == kUmSupervisor || word == kUmOwnData) {
    uint32_t uid = session_uid();
    // Without a session user there is no record to open, so the entry is given an empty link.
    items.push_back({0, page_text(language, 802),
                     uid ? with_uid(request, "/um/users/mydata.html?userid=" + std::to_string(uid)) : std::string()});
  }
  if (word == kUmFull) {
    items.push_back({0, page_text(language, 653), with_uid(request, "/zltperm/overview.html")});
    // Pairs of a label's text number and a berzlt value: {717, 2} becomes an entry that leads to
    // /zltperm/view.html?berzlt=2.
    static const std::pair<int, int> kPersonal[] = {{717, 2}, {718, 4}, {719, 5}, {720, 6}, {721, 7}};
    for (const auto& [text, value] : kPersonal)
      items.push_back({1, page_text(language, text), with_uid(request, "/zltperm/view.html?berzlt=" + std::to_string(value))});
  }
  return items;
}

// The navigation follows the "umuperm" word of the request, so a different level gives a different
// set of entries.
void um_nav_page(httpkit::Request& request) {
  page_write_nav_page(request, with_uid(request, "/um/nav.html"),
                      um_nav_items(request, word_of(request, "umuperm"), language_of(request)));
}

// ---------------------------------------------------------------------------------------------
// User list, removal and assignment

// `columns`: the list's, so that its sorting script reads each row whole.
void users_write_script(httpkit::Request& request, uint32_t flags, uint32_t language, int columns) {
  // `flags` are the bits also given to page_write_buttons: 1 cancel, 2 create, 64 delete, 0x80000
  // assign. Both calls need the same word, since a button without its function here does nothing.
  page_write_script_start(request);
  if (flags & 2) page_write_link_function(request, "FunctionCreate", "window", with_uid(request, "/um/users/create.html"));
  if (flags & 64) page_write_link_function(request, "FunctionDelete", "window", with_uid(request, "/um/users/delete.html"));
  if (flags & 1) page_write_link_function(request, "FunctionCancel", "window", with_uid(request, "/um/users/view.html"));
  if (flags & 0x80000)
    page_write_link_function(request, "FunctionChange", "window", with_uid(request, "/um/users/assign.html"));
  write_table_script(request, language, columns);
  page_write_script_end(request);
}

std::string group_name(const std::map<uint32_t, Group>& groups, uint32_t gid) {
  auto g = groups.find(gid);
  return g == groups.end() ? "[???]" : field_text(g->second.gruppen_name, 16);
}

// Lists all users with group and call number. What can be done from the list depends on the level:
// managers get buttons and a link on each row, the own-data level a link on its own row, and the
// view level plain text.
void um_users_view_page(httpkit::Request& request) {
  uint32_t language = language_of(request);
  uint32_t word = word_of(request, "umuperm");
  PageHead head;
  head.title = page_text(language, 341);
  head.header_text = html_escape(page_text(language, 342));
  head.script_file = "/jscripts/um.users.view.js";
  page_write_head(request, head);
  // Create and delete are for both managing levels; assigning call-number ranges is offered to the
  // full level only.
  uint32_t flags = manages(word) ? 2 | 64 : 0;
  if (word == kUmFull) flags |= 0x80000;
  if (flags) {
    users_write_script(request, flags, language, 3);
    page_write_buttons(request, flags, language);
  }
  auto users = all_users();
  auto groups = groups_by_id();
  uint32_t me = session_uid();
  if (!users.empty()) {
    write_list_table_start(request);
    list_write_cells(request, "DEDEDE",
                     {{page_text(language, 343), "", "", 20}, {page_text(language, 344), "", "", 20}, {page_text(language, 30), "", "", 20}},
                     true);
    size_t row = 0;
    for (const User& u : users) {
      std::string login = field_text(u.loginname, 8);
      std::string link;
      if (manages(word) || (word == kUmOwnData && u.uid == me))
        link = with_uid(request, "/um/users/change.html?userid=" + std::to_string(u.uid));
      // A user without a login name shows "?", so that the link still has a text to click on.
      list_write_cells(request, row_colour(row++),
                       {{login.empty() ? "?" : login, "", link, 0}, {group_name(groups, u.gid), "", "", 0}, {field_text(u.rnr, 4), "", "", 0}},
                       false);
    }
    page_write_table_end(request);
  }
  page_write_end(request);
}

// Lists the users with a checkbox each and posts the marks to umu_remove_cgi. Without users there
// is no form at all, but an error number from a refused removal is still shown at the end.
void um_users_delete_page(httpkit::Request& request) {
  uint32_t language = language_of(request);
  PageHead head;
  head.title = page_text(language, 341);
  head.header_text = html_escape(page_text(language, 347));
  head.script_file = "/jscripts/um.users.delete.js";
  page_write_head(request, head);
  auto users = all_users();
  auto groups = groups_by_id();
  size_t row = 0;
  if (!users.empty()) {
    // Removal is posted: the marked rows and the form token travel in the body.
    page_write_form_start(request, "FormChange", "POST", "/um/users/cgi-bin/umu-remove", "");
    users_write_script(request, 1, language, 4);  // the marks' column too
    // 17 is 16 + 1, the button that sends the form and cancel. Only cancel needs a script
    // function.
    page_write_buttons(request, 17, language);
    write_list_table_start(request);
    list_write_cells(request, "DEDEDE",
                     {{page_text(language, 343), "", "", 20}, {page_text(language, 344), "", "", 20},
                      {page_text(language, 30), "", "", 20}, {page_text(language, 259), "", "", 20}},
                     true);
    for (const User& u : users) {
      request.write("<TR BGCOLOR='#%s'><TD>%s</TD><TD>%s</TD><TD>%s</TD><TD>", row_colour(row),
                    html_escape(field_text(u.loginname, 8)).c_str(), html_escape(group_name(groups, u.gid)).c_str(),
                    html_escape(field_text(u.rnr, 4)).c_str());
      // Application users get no checkbox, but their rows are counted, so the numbers in the names
      // can have gaps. umu_remove_cgi refuses such a user if his id is sent all the same.
      if (u.application_user == 0) request.write("<INPUT TYPE='checkbox' NAME='userid%zu' VALUE='%u'>", row, u.uid);
      request.write("</TD></TR>\n");
      ++row;
    }
    page_write_table_end(request);
    // Counts all rows and not the marked ones, because the receiver walks the numbers from 0 to
    // this count.
    page_write_hidden(request, "cnt", std::to_string(row));
    page_write_hidden(request, "uid", request.get_var("uid"));
    page_write_form_end(request);
  }
  uint32_t err = 0;
  if (request_id(request, "kfgrerr", &err) && err) page_write_config_error(request, language, err);
  page_write_end(request);
}

// Removes the marked users. It first collects the ids, then checks them all, and only then deletes
// one after another; a successful or empty request ends at the user list.
void umu_remove_cgi(httpkit::Request& request) {
  if (!csrf_valid(request)) return request.error(403, "Form token missing or wrong");
  const Routines& r = routines();
  uint32_t word = word_of(request, "umuperm");
  uint32_t n = 0;
  // Bounds the loop below, whose count comes from the form. A missing count means no rows.
  if (const std::string* text = request.find_var("cnt"); text && (!parse_id(*text, &n) || n > 100000))
    return request.error(400, "Invalid row count");
  std::vector<uint32_t> uids;
  for (uint32_t i = 0; i < n; ++i) {
    const std::string* text = request.find_var("userid" + std::to_string(i));
    if (!text) continue;
    uint32_t uid = 0;
    if (!parse_id(*text, &uid)) return request.error(400, "Invalid user id");
    if (uid) uids.push_back(uid);
  }
  if (!uids.empty()) {
    auto users = all_users();
    auto groups = groups_by_id();
    // The pointers lead into `users`, so that vector must not be changed while the map is in use.
    std::map<uint32_t, const User*> by_uid;
    for (const User& u : users) by_uid[u.uid] = &u;
    uint32_t me = session_uid();
    std::set<uint32_t> gone;
    // Checks the whole selection before any delete, so a refusal here leaves every user in place.
    // An id that matches no user is not counted as leaving, but it still goes to the delete
    // routine, whose answer then decides.
    for (uint32_t uid : uids) {
      if (uid == me) return request.error(409, "You cannot delete yourself");
      auto u = by_uid.find(uid);
      if (u == by_uid.end()) continue;
      if (u->second->application_user) return request.error(403, "Application users cannot be removed");
      auto g = groups.find(u->second->gid);
      if (word != kUmFull && g != groups.end() && above_supervisor(g->second))
        return request.error(403, "This user is above your level");
      gone.insert(uid);
    }
    if (full_users(users, groups) > 0 && full_users_left(users, groups, gone, {}) == 0)
      return request.error(409, "The last user with full user-management rights cannot be removed");
    // Deletes in the order sent and stops at the first error, whose code the delete page then
    // shows. Users removed before that point stay removed.
    for (uint32_t uid : uids) {
      if (!r.open()) break;
      auto answer = r.user_delete2(me, uid);
      // Only a successful delete ends the user's sessions; otherwise a user who still exists would
      // be logged out.
      if (answer.ok) end_user_sessions(uid);
      if (!answer.ok) {
        request.redirect(with_uid(request, "/um/users/delete.html?kfgrerr=" + std::to_string(answer.errorinfo.code)));
        return;
      }
    }
  }
  request.redirect(with_uid(request, "/um/users/view.html"));
}

// The form that gives a group to a range of call numbers. umu_assign_cgi handles the post and
// sends a refusal back here with kfgrerr or umuerr.
void um_users_assign_page(httpkit::Request& request) {
  uint32_t language = language_of(request);
  uint32_t word = word_of(request, "umuperm");
  PageHead head;
  head.title = page_text(language, 341);
  head.header_text = html_escape(page_text(language, 351));
  page_write_head(request, head);
  page_write_script_start(request);
  std::string cancel = "/um/users/view.html";
  uint32_t userid = 0;
  // With a userid the visit came from that user's page, and cancel returns there instead of to the
  // list. umu_assign_cgi passes the id along when it sends an error back, so this survives a
  // refusal.
  if (request_id(request, "userid", &userid)) cancel = "/um/users/tbview.html?userid=" + std::to_string(userid);
  page_write_link_function(request, "FunctionCancel", "window", with_uid(request, cancel));
  page_write_script_end(request);
  page_write_form_start(request, "FormChange", "POST", "/um/users/cgi-bin/umu-assign", "");
  if (manages(word) || word == kUmOwnData) page_write_buttons(request, 17, language);
  page_write_hidden(request, "uid", request.get_var("uid"));
  if (manages(word)) {
    std::vector<FormField> fields;
    FormField start;
    start.label = page_text(language, 345);
    start.name = "start";
    start.kind = 1;
    // Four characters are also the limit umu_assign_cgi enforces. The end field below is a copy of
    // this one and takes over its kind and both sizes.
    start.size = start.max_length = 4;
    fields.push_back(start);
    FormField end = start;
    end.label = page_text(language, 346);
    end.name = "end";
    fields.push_back(end);
    FormField overwrite;
    overwrite.label = page_text(language, 430);
    overwrite.name = "overwrite";
    // A checkbox, which is missing from the post when unmarked; the receiver reads that as 0.
    overwrite.kind = 2;
    overwrite.value = "1";
    fields.push_back(overwrite);
    FormField group;
    group.label = page_text(language, 344);
    group.name = "group";
    group.kind = 3;
    group.size = 1;
    group.selected = 0;
    for (const Group& g : all_groups()) {
      group.options.push_back(field_text(g.gruppen_name, 16));
      group.option_values.push_back(std::to_string(g.gid));
    }
    fields.push_back(group);
    page_write_form_table(request, "", fields);
  }
  page_write_form_end(request);
  uint32_t kfgrerr = 0, umuerr = 0;
  request_id(request, "kfgrerr", &kfgrerr);
  request_id(request, "umuerr", &umuerr);
  if (kfgrerr) {
    page_write_config_error(request, language, kfgrerr);
  } else if (umuerr == 9) {
    std::string text = page_text(language, 365);
    // The value comes from the URL and is cut to 255 characters. It is put into the text first and
    // the whole is then escaped and written as an argument, so neither markup nor a percent sign
    // in it has an effect.
    std::string value = request.get_var("value").substr(0, 255);
    size_t at = text.find("%s");
    if (at != std::string::npos) text.replace(at, 2, value);
    request.write("<p><strong>%s</strong></p>\n", html_escape(text).c_str());
  }
  page_write_end(request);
}

// Assigns a group to a range of call numbers. Without overwrite the level check covers the target
// group only; with overwrite the users already in the range are checked too, since they change
// groups.
void umu_assign_cgi(httpkit::Request& request) {
  if (!csrf_valid(request)) return request.error(403, "Form token missing or wrong");
  const Routines& r = routines();
  uint32_t word = word_of(request, "umuperm");
  std::string start = request.get_var("start"), end = request.get_var("end");
  // The four-byte buffers further down are filled with the full length of these texts, so this
  // limit must stay ahead of the copies and must not exceed their size.
  if (start.size() > 4 || end.size() > 4) return request.error(400, "A call number has at most 4 digits");
  uint32_t gid = 0;
  if (!request_id(request, "group", &gid)) return request.error(400, "Invalid group id");
  uint32_t overwrite = 0;
  if (const std::string* text = request.find_var("overwrite"); text && !text->empty()) {
    if (!parse_id(*text, &overwrite)) return request.error(400, "Invalid value for overwrite");
    // Any non-zero number counts as yes, and the routine is given 0 or 1.
    overwrite = overwrite ? 1 : 0;
  }
  auto groups = groups_by_id();
  auto target = groups.find(gid);
  if (target != groups.end() && word != kUmFull && above_supervisor(target->second))
    return request.error(403, "This group is above your level");
  if (overwrite) {
    // Users in the range move to the group: the rules of a change apply to each of them.
    auto users = all_users();
    // An empty end makes this check treat the range as the single number in start.
    std::string first = start, last = end.empty() ? start : end;
    std::set<uint32_t> moved;
    for (const User& u : users) {
      std::string rnr = field_text(u.rnr, 4);
      // The numbers are compared as text, which agrees with their numeric order only at equal
      // length; "120" sorts between "10" and "19" but is skipped because of its length. Users
      // already in the target group do not move and are left out.
      if (rnr.empty() || rnr.size() != first.size() || rnr < first || rnr > last || u.gid == gid) continue;
      auto g = groups.find(u.gid);
      if (word != kUmFull && g != groups.end() && above_supervisor(g->second))
        return request.error(403, "A user in this range is above your level");
      moved.insert(u.uid);
    }
    // Moving users into a full group takes full rights from nobody, so the last-user check is
    // needed only for another target.
    bool target_full = target != groups.end() && full_group(target->second);
    if (!target_full && full_users(users, groups) > 0 && full_users_left(users, groups, moved, {}) == 0)
      return request.error(409, "The last user with full user-management rights cannot be demoted");
  }
  // Padded with zeros and, for a number of four digits, without a closing zero, which is the form
  // of the call-number fields in the records.
  char first[4] = {}, last[4] = {};
  std::memcpy(first, start.data(), start.size());
  std::memcpy(last, end.data(), end.size());
  if (!r.open()) return database_busy(request);
  auto answer = r.userrange_set(first, last, gid, overwrite);
  if (answer.ok) return request.redirect(with_uid(request, "/um/users/view.html"));
  std::string url = "/um/users/assign.html?";
  uint32_t userid = 0;
  if (request_id(request, "userid", &userid)) url += "userid=" + std::to_string(userid) + "&";
  // Code 511 is shown as message 9 with the first parameter of the error put into its text, if
  // there is one; all other codes go back as configuration errors.
  if (answer.errorinfo.code == 511) {
    url += "umuerr=9";
    if (answer.errorinfo.params.params_len > 0 && answer.errorinfo.params.params_val)
      url += "&value=" + url_component(field_text(answer.errorinfo.params.params_val[0].text, 24));
  } else {
    url += "kfgrerr=" + std::to_string(answer.errorinfo.code);
  }
  request.redirect(with_uid(request, url));
}


// ---------------------------------------------------------------------------------------------
// User data: create and change forms, my data, and their write

// The password fields of a change form start with these texts; their digests arriving back
// mean "unchanged".
constexpr const char* kPlaceholder1 = "kxqzvw";
// The two texts differ, so an untouched form sends two unequal digests. In umu_user_apply the test
// for "unchanged" must therefore come before the test that both passwords are equal. Typing in one
// field only breaks the pair and is reported as a mismatch.
constexpr const char* kPlaceholder2 = "wvzqxk";

// Clears the field first, so a shorter text leaves nothing of the old one behind. A longer text
// would be cut here, so umu_user_apply refuses it before calling.
void copy_field(char* field, size_t width, const std::string& text) {
  std::memset(field, 0, width);
  std::memcpy(field, text.data(), std::min(width, text.size()));
}

// Accepts exactly 32 lower-case hex digits. The length is also what allows the digest to be copied
// over the whole password field of the record; upper-case digits are refused.
bool is_md5_hex(const std::string& text) {
  if (text.size() != 32) return false;
  for (char c : text)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

// The form posts to this address and a refusal redirects to it, so the user returns to the page he
// came from.
std::string user_form_target(bool create) { return create ? "/um/users/create.html" : "/um/users/change.html"; }

// Sends a refused user form back to its page with the typed record in "data". One of the two codes
// must be non-zero: came_back_refused looks at them, and without one the page would show the
// stored record and drop what was typed. kfgrerr wins when both are set. A create with umuerr 3
// leads to /um/users/create.html?umuerr=3&data=...&focus=loginname.
void user_error_redirect(httpkit::Request& request, bool create, uint32_t kfgrerr, uint32_t umuerr, User record,
                         const std::string& focus) {
  // `record` is a copy, so clearing the password digest keeps it out of the URL without changing
  // the caller's record.
  std::memset(record.pwcrypted, 0, sizeof record.pwcrypted);
  std::string url = user_form_target(create);
  url += create ? "?" : "?userid=" + std::to_string(record.uid) + "&";
  url += kfgrerr ? "kfgrerr=" + std::to_string(kfgrerr) : "umuerr=" + std::to_string(umuerr);
  url += "&data=" + url_component(record_seal(&record, sizeof record));
  if (!focus.empty()) url += "&focus=" + focus;
  request.redirect(with_uid(request, url));
}

// The terminals that ring on the user's call number (at most five are kept).
std::vector<vs_eginfo2_t> user_terminals(const User& rec) {
  std::vector<vs_eginfo2_t> terminals;
  const Routines& r = routines();
  // A user without a call number has no terminals to look for; the routine is not asked with an
  // empty number.
  if (field_text(rec.rnr, 4).empty() || !r.pareginfolist_find || !r.open()) return terminals;
  vs_tlnrnr_t number{};
  std::memcpy(number.tlnrnr, rec.rnr, sizeof number.tlnrnr);
  auto list = r.pareginfolist_find(number);
  if (!list.ok) return terminals;
  for (u_int i = 0; i < list.value.vs_eginfo2list_t_len && terminals.size() < 5; ++i)
    terminals.push_back(list.value.vs_eginfo2list_t_val[i]);
  return terminals;
}

constexpr uint32_t kSipAccount = 45;  // hardware type of a SIP account terminal

// Copies the bytes of the id into a number in the machine's own byte order, without assuming that
// the id is aligned for one.
uint32_t id_number(const vs_id_t& id) {
  uint32_t n = 0;
  std::memcpy(&n, id.id, sizeof n);
  return n;
}

// The first SIP account terminal of the list, or null.
const vs_eginfo2_t* sip_account(const std::vector<vs_eginfo2_t>& terminals) {
  // The result points into the caller's vector, so it must not be used after that vector is
  // changed or gone.
  for (const vs_eginfo2_t& t : terminals)
    if (static_cast<uint32_t>(t.egtyphw) == kSipAccount) return &t;
  return nullptr;
}

// The IP telephones of a SIP account: the first batch of ten, the search is not continued.
std::vector<vs_iphwinfo4_t> sip_devices(uint32_t egid) {
  std::vector<vs_iphwinfo4_t> devices;
  const Routines& r = routines();
  // Every failure gives an empty list. write_terminal_rows then writes no row for the account, not
  // even its name.
  if (!r.iphwsearch_begin2 || !r.iphwsearch_next4 || !r.open()) return devices;
  auto begun = r.iphwsearch_begin2({3, 0, kfgr_id_make(egid)});
  if (!begun.ok || !r.open()) return devices;
  auto next = r.iphwsearch_next4(begun.value, 10);
  if (!next.ok || !next.value.devices) return devices;
  for (uint32_t i = 0; i < next.value.count && i < 10; ++i) devices.push_back(next.value.devices[i]);
  return devices;
}

// Takes the terminal's type (egtyp), which is counted separately from its hardware type: 45 here
// is unrelated to kSipAccount. Types without a case of their own share text 103.
const char* device_kind_text(uint32_t language, uint32_t type) {
  switch (type) {
    case 2: return page_text(language, 102);
    case 13: case 40: case 41: case 46: case 47: case 48: return page_text(language, 101);
    case 43: return page_text(language, 62);
    case 44: return page_text(language, 63);
    case 45: return page_text(language, 64);
    case 52: return page_text(language, 65);
    default: return page_text(language, 103);
  }
}

// A row of the user table whose value is a link ("" none); label and text are escaped here.
void write_link_row(httpkit::Request& request, size_t row, const std::string& label, const std::string& text,
                    const std::string& link, const std::string& image = "", const std::string& target = "") {
  page_write_label_cell(request, label, row % 2 == 0 ? "EEF5F8" : "DBECF5");
  request.write("<P>");
  if (!image.empty()) request.write("<IMG SRC='%s' ALT=''>&nbsp;", html_escape(image).c_str());
  if (link.empty()) request.write("%s", html_escape(text).c_str());
  else
    request.write("<A CLASS=list HREF='%s'%s>%s</A>", html_escape(link).c_str(),
                  target.empty() ? "" : (" TARGET='" + target + "'").c_str(), html_escape(text).c_str());
  // Closes the value cell and the row that page_write_label_cell opened above, so nothing may be
  // written between two calls that is not a row of its own.
  request.write("&nbsp;</P>\n</TD>\n</TR>\n");
}

// The terminal rows and, for a user who may keep one, the personal phone-book row.
void write_terminal_rows(httpkit::Request& request, uint32_t language, const User& rec,
                         const std::vector<vs_eginfo2_t>& terminals) {
  std::string userid = std::to_string(rec.uid);
  request.write("<TABLE CELLPADDING='0' CELLSPACING='0' WIDTH='100%%'>\n");
  // Counts the rows over all terminals and telephones. It alternates the colours and puts the
  // heading label on the very first row only; later terminal rows get a blank label.
  size_t row = 0;
  for (const vs_eginfo2_t& t : terminals) {
    uint32_t typ = static_cast<uint32_t>(t.egtyp), hw = static_cast<uint32_t>(t.egtyphw);
    std::string label = row == 0 ? page_text(language, 809) : " ";
    // A terminal without hardware, or of one of these types, has no page of its own here and is
    // shown as text without a link.
    if (hw == 0 || typ == 43 || typ == 44 || typ == 45 || typ == 52) {
      write_link_row(request, row++, label, device_kind_text(language, typ), "");
    } else if (hw == kSipAccount) {
      // One row per IP telephone of the SIP account.
      for (const vs_iphwinfo4_t& d : sip_devices(id_number(t.egid))) {
        // The label is worked out anew for each telephone, because `row` moves on inside this
        // loop: an account with two telephones at the top gives the label on row 0 and a blank on
        // row 1. The link names the telephone by sipphid, where other terminals are named by egid.
        write_link_row(request, row, row == 0 ? page_text(language, 809) : " ",
                       sip_phone_model_text(language, static_cast<char>(d.voipinfo.hwtyp)),
                       with_uid(request, "/um/users/egview.html?userid=" + userid +
                                             "&sipphid=" + std::to_string(id_number(d.iphwid))));
        ++row;
      }
    } else {
      write_link_row(request, row++, label, terminal_type_text(language, hw),
                     with_uid(request, "/um/users/egview.html?userid=" + userid + "&egid=" + std::to_string(id_number(t.egid))));
    }
  }
  // The personal phone book: offered when the user's group allows entries or he keeps some.
  auto groups = groups_by_id();
  auto g = groups.find(rec.gid);
  uint32_t count = perstb_count_entries(rec.uid);
  if ((g != groups.end() && g->second.max_pers_tbuch > 0) || count > 0) {
    // Text 861 is used for exactly one entry and 862 for every other count, 0 included.
    std::string entries = std::to_string(count) + " " + page_text(language, count == 1 ? 861 : 862);
    std::string label = page_text(language, 804), value = entries;
    uint32_t me = session_uid();
    // With bit 2 of this permission the row gets another label and text. The number of entries is
    // then added only when the user looks at his own record.
    if (session_permission(me, 26) & 2) {
      label = page_text(language, 25);
      value = page_text(language, 864);
      if (rec.uid == me) value += ", (" + entries + ")";
    }
    std::string link = std::string("http://127.0.0.1:8000/webgwt/ZIVAdiziduvi.html?locale=") + page_text(language, 24);
    write_link_row(request, row++, label, value, link, "/images/telbook.gif", "_parent");
  }
  page_write_table_end(request);
}

// The pick-up settings of the user's SIP account: false when they cannot be read.
bool read_pickup(const User& rec, const vs_eginfo2_t& account, vs_aktlmanrufeinfo2_t* info) {
  const Routines& r = routines();
  if (!r.aktlmanrufeinfo2_get || !r.open()) return false;
  // The settings are keyed by the account's id, the user's call number and type 10. apply_pickup
  // builds the same key, so a change here is needed there too, or the form would show one record
  // and write another.
  vs_aktlmid_t key{};
  key.objectid = account.egid;
  std::memcpy(key.rnr.tlnrnr, rec.rnr, sizeof key.rnr.tlnrnr);
  key.type = static_cast<vs_aktlmtyp_t>(10);
  auto got = r.aktlmanrufeinfo2_get(key);
  if (!got.ok) return false;
  *info = got.value;
  return true;
}

uint32_t pickup_kind(const vs_aktlmanrufeinfo2_t& info) {
  // Anything outside 1 to 3 counts as 0, no display. Callers add the result to a text number, so
  // it has to stay within these four values.
  uint32_t typ = static_cast<uint32_t>(info.pickupdisplay.typ);
  return typ >= 1 && typ <= 3 ? typ : 0;
}

// The pick-up section of the change form (shown only when the settings read back).
void write_pickup_section(httpkit::Request& request, uint32_t language, uint32_t word, const User& rec,
                          const vs_eginfo2_t& account) {
  vs_aktlmanrufeinfo2_t info{};
  if (!read_pickup(rec, account, &info)) return;
  uint32_t chosen = pickup_kind(info);
  // Choosing another entry reloads the page with Action=0 to 3, and that choice overrides the
  // stored one for display only. Nothing is written, because a change needs a post. An Action that
  // is a word, such as Set, does not parse and leaves the stored choice.
  if (const std::string* action = request.find_var("Action")) {
    uint32_t a = 0;
    if (parse_id(*action, &a) && a <= 3) chosen = a;
  }
  page_write_hidden(request, "egid", std::to_string(id_number(account.egid)));
  page_write_script_start(request);
  // The links stand in the order of the options, so the selected index picks its link directly.
  // Options and links must both keep running from 0 to 3.
  request.write("function FunctionPickup(n)\n{\n  var links = [");
  for (int i = 0; i < 4; ++i)
    request.write("%s'%s'", i ? "," : "",
                  js_escape(with_uid(request, "/um/users/change.html?userid=" + std::to_string(rec.uid) +
                                                  "&Action=" + std::to_string(i)))
                      .c_str());
  request.write("];\n  window.location.href = links[n];\n}\n");
  page_write_script_end(request);
  std::string title = std::string(page_text(language, 178)) + " (" + page_text(language, 30) + " " +
                      field_text(rec.rnr, 4) + ")";
  request.write("<TABLE CELLPADDING='0' CELLSPACING='0' WIDTH='100%%'>\n");
  page_write_label_cell(request, title, "DEDEDE");
  page_write_value_cell(request, "");
  page_write_label_cell(request, page_text(language, 175), "EEF5F8");
  request.write("<SELECT NAME='pickwdisp' SIZE='1' onChange='FunctionPickup(this.selectedIndex)'>\n");
  for (uint32_t i = 0; i < 4; ++i)
    request.write("<OPTION VALUE='%u'%s>%s</OPTION>\n", i, i == chosen ? " SELECTED" : "",
                  html_escape(page_text(language, 230 + static_cast<int>(i))).c_str());
  request.write("</SELECT>\n</TD>\n</TR>\n");
  // The sound setting only makes sense with a display, so its row is left out for choice 0. The
  // reload on a new choice is what makes it appear or go.
  if (chosen != 0) {
    page_write_label_cell(request, page_text(language, 177), "DBECF5");
    request.write("<INPUT TYPE='checkbox' NAME='acoustic' VALUE='1'%s>\n</TD>\n</TR>\n",
                  static_cast<int>(info.pickupakustik.state) == 1 ? " CHECKED" : "");
  }
  page_write_label_cell(request, page_text(language, 176), "EEF5F8");
  // Only the full level gets an input here, which matches the write in umu_user_apply, where the
  // field is taken at that level alone. Everyone else sees the state as text.
  if (word == kUmFull)
    request.write("<INPUT TYPE='checkbox' NAME='fernwisp' VALUE='1'%s>\n</TD>\n</TR>\n", rec.desk_phone ? " CHECKED" : "");
  else
    page_write_value_cell(request, page_text(language, rec.desk_phone ? 235 : 234));
  page_write_table_end(request);
}

// The pick-up write of a change form: the account must be the user's own SIP account. 0, or
// the error code of the read or the write.
uint32_t apply_pickup(httpkit::Request& request, const User& rec, bool* refused) {
  const std::string* pick = request.find_var("pickwdisp");
  // A form without the pick-up section sends no such field; that is a normal change with nothing
  // to do here.
  if (!pick || pick->empty() || field_text(rec.rnr, 4).empty()) return 0;
  uint32_t typ = 0, egid = 0;
  // The comma expression sets `refused` and returns 0. The caller has to look at `refused` before
  // the code, since 0 alone means success.
  if (!parse_id(*pick, &typ) || typ > 3 || !request_id(request, "egid", &egid)) return *refused = true, 0;
  // The terminal id in the form is only a claim. It must be found among the terminals of the
  // user's own call number and be a SIP account, otherwise settings of someone else's terminal
  // could be written.
  auto terminals = user_terminals(rec);
  const vs_eginfo2_t* account = nullptr;
  for (const vs_eginfo2_t& t : terminals)
    if (id_number(t.egid) == egid && static_cast<uint32_t>(t.egtyphw) == kSipAccount) account = &t;
  if (!account) return *refused = true, 0;
  vs_aktlmanrufeinfo2_t info{};
  const Routines& r = routines();
  // 11 is passed on as an error code like those of the routines and reaches the form as kfgrerr.
  if (!r.open()) return 11;
  vs_aktlmid_t key{};
  key.objectid = account->egid;
  std::memcpy(key.rnr.tlnrnr, rec.rnr, sizeof key.rnr.tlnrnr);
  key.type = static_cast<vs_aktlmtyp_t>(10);
  auto got = r.aktlmanrufeinfo2_get(key);
  if (!got.ok) return got.errorinfo.code;
  // The stored settings are the base, so everything the form does not show is written back as it
  // was.
  info = got.value;
  info.pickupdisplay.typ = static_cast<vs_verbindungsart_t>(typ);
  // Display and sound share the chosen kind but have separate states. Kind 2 with the sound box
  // marked gives kind 2 and state 1 for both; kind 0 sets the display's state to 0.
  info.pickupdisplay.state = static_cast<vs_tristate_t>(typ ? 1 : 0);
  info.pickupakustik.typ = static_cast<vs_verbindungsart_t>(typ);
  info.pickupakustik.state = static_cast<vs_tristate_t>(request.find_var("acoustic") ? 1 : 0);
  if (!r.open()) return 11;
  auto set = r.aktlmanrufeinfo2_set(info);
  return set.ok ? 0 : set.errorinfo.code;
}

// The user languages offered by the system (empty when the list cannot be read).
std::vector<uint32_t> candidate_languages() {
  // Used twice: to fill the language selection and to check the posted language against the same
  // list.
  std::vector<uint32_t> codes;
  const Routines& r = routines();
  if (!r.userlanglist_get_cand || !r.open()) return codes;
  auto list = r.userlanglist_get_cand();
  if (!list.ok) return codes;
  for (u_int i = 0; i < list.value.vs_ulist_t_len; ++i) codes.push_back(list.value.vs_ulist_t_val[i]);
  return codes;
}

// The write of a create or change form. The stored record is the base: only the fields the
// session's level may change are taken from the form, and the sealed "data" field only proves
// which record the form showed.
void umu_user_apply(httpkit::Request& request, bool create) {
  // Order matters throughout: token, level and record identity come first, then the form's fields
  // are put over the stored record, then come the rules on group, login name and password, and
  // only after all of them the write. A refusal before that write leaves the database unchanged.
  const Routines& r = routines();
  if (!csrf_valid(request)) return request.error(403, "Form token missing or wrong");
  uint32_t word = word_of(request, "umuperm");
  uint32_t me = session_uid();
  // Making a user takes a managing level. A change is open to the own-data level too, and the
  // checks below then limit it to the user's own record.
  if (create ? !manages(word) : !umuperm_admits(word, kUmOwnData)) return request.error(403, "Access denied");
  User shown{};
  // Anything but a complete record means the field is missing or was not accepted, and there is
  // then no proof of which user the form was for.
  if (page_read_record(request, &shown, sizeof shown) != sizeof shown)
    return request.redirect(with_uid(request, "/um/users/view.html"));
  User rec{};
  auto groups = groups_by_id();
  if (!create) {
    uint32_t userid = 0;
    // The id in the request and the id in the sealed record must agree, so a form shown for one
    // user cannot be sent for another.
    if (!request_id(request, "userid", &userid) || userid != shown.uid)
      return request.redirect(with_uid(request, "/um/users/view.html"));
    if (word == kUmOwnData && userid != me) return request.redirect(with_uid(request, "/um/users/view.html"));
    if (!r.open()) return database_busy(request);
    auto stored = r.userinfo3_get(userid);
    if (!stored.ok) return request.redirect(with_uid(request, "/um/users/view.html"));
    rec = stored.value;
    auto g = groups.find(rec.gid);
    // A supervisor may not change users of a group above him, his own record excepted.
    if (word != kUmFull && g != groups.end() && above_supervisor(g->second) && userid != me)
      return request.error(403, "This user is above your level");
  } else {
    if (!r.open()) return database_busy(request);
    auto fresh = r.userinfo3_default2();
    if (!fresh.ok) return request.redirect(with_uid(request, "/um/users/view.html"));
    rec = fresh.value;
  }
  // Taken before the password is cleared and before the form is applied. It later tells whether
  // the login name or the group has changed.
  const User before = rec;
  uint32_t stored_gid = rec.gid;
  std::memset(rec.pwcrypted, 0, sizeof rec.pwcrypted);  // empty: unchanged
  bool app = rec.application_user != 0;
  bool full_edit = create || manages(word);

  // Text fields: too long is an error, never cut.
  struct TextField {
    const char* name;
    char* field;
    size_t width;
    bool allowed;
  };
  // A field sent without the right to change it is skipped and not refused, so the stored value
  // stays. The own-data level can thus change names and mail address but not login name or call
  // number, and application users none of these fields.
  const TextField texts[] = {
      {"loginname", rec.loginname, sizeof rec.loginname, full_edit && !app},
      {"lastname", rec.lastname, sizeof rec.lastname, !app},
      {"firstname", rec.firstname, sizeof rec.firstname, !app},
      {"dept", rec.dept, sizeof rec.dept, !app},
      {"EMAIL", rec.email, sizeof rec.email, !app},
      {"rnr", rec.rnr, sizeof rec.rnr, full_edit && !app},
  };
  for (const TextField& t : texts) {
    const std::string* value = request.find_var(t.name);
    if (!value || !t.allowed) continue;
    // A text that exactly fills the field is allowed; it then has no closing zero.
    if (value->size() > t.width) return request.error(400, "%s is too long", t.name);
    copy_field(t.field, t.width, *value);
  }
  // Only a language from the offered list is accepted. If that list cannot be read, any posted
  // language is refused; the form shows no selection in that case and so sends none.
  if (const std::string* code = request.find_var("uilang2"); code && !app) {
    uint32_t value = 0;
    auto offered = candidate_languages();
    if (!parse_id(*code, &value) || std::find(offered.begin(), offered.end(), value) == offered.end())
      return request.error(400, "Invalid language");
    rec.language = static_cast<int32_t>(value);
  }
  for (char c : field_text(rec.rnr, 4))
    if (c < '0' || c > '9') return request.error(400, "A call number holds digits only");
  if (full_edit && !app) {
    if (const std::string* group = request.find_var("group")) {
      uint32_t gid = 0;
      if (!parse_id(*group, &gid)) return request.error(400, "Invalid group id");
      rec.gid = gid;
    }
    // An unmarked checkbox sends nothing, so for these two fields missing means off. That is why
    // they are read only at a level whose form can show them; otherwise a missing box would wipe
    // the setting.
    rec.password_locked = request.find_var("pwhidden") ? 1 : 0;
    if (word == kUmFull) rec.desk_phone = request.find_var("fernwisp") ? 1 : 0;
  }
  // The user-action rule on the new group, and the last full-level user.
  auto new_group = groups.find(rec.gid);
  // Applies only when the group changes. A supervisor whose own group lies above the limit can
  // therefore still save the rest of his record.
  if (word != kUmFull && new_group != groups.end() && above_supervisor(new_group->second) && rec.gid != stored_gid)
    return request.error(403, "This group is above your level");
  // Counted as if the user had left, because his new group does not have full rights. If he was
  // the only full user the count is 0 and the form comes back with message 11.
  if (!create && rec.gid != stored_gid) {
    auto old_group = groups.find(stored_gid);
    bool was_full = old_group != groups.end() && full_group(old_group->second);
    bool is_full = new_group != groups.end() && full_group(new_group->second);
    if (was_full && !is_full) {
      auto users = all_users();
      // Refused in words, the form back with what was typed.
      if (full_users_left(users, groups, {rec.uid}, {}) == 0)
        return user_error_redirect(request, create, 0, 11, rec, "loginname");
    }
  }
  // A refused form comes back with what was typed (the passwords aside), so every field is read
  // before the checks that send it back.
  const std::string login = field_text(rec.loginname, sizeof rec.loginname);
  // No blank nor control character (a tab, a line break): "hans" and "hans" with a tab after it
  // would be two names that look alike.
  if (std::any_of(login.begin(), login.end(), [](char c) { return static_cast<unsigned char>(c) <= ' ' || c == 0x7f; }))
    return user_error_redirect(request, create, 0, 2, rec, "loginname");
  // A login name another user has: the routine would refuse it with a bare code.
  if ((create || login != field_text(before.loginname, sizeof before.loginname)) && r.uid_get) {
    // Asked only for a new or changed login name: an unchanged one would be found as taken by the
    // user himself.
    if (!r.open()) return database_busy(request);
    auto owner = r.uid_get(rec.loginname);
    if (owner.ok && owner.value != 0)
      return user_error_redirect(request, create, 0, 3, rec, "loginname");
  }
  // Password: the browser sends the two digests; the placeholders' digests mean unchanged. The
  // page's script empties the clear-text fields before the form goes: a form that carries a
  // password in clear (its script did not run) is refused and changes nothing.
  for (const char* clear : {"passwd", "passwd2"})
    if (const std::string* value = request.find_var(clear); value && !value->empty())
      return request.error(400, "The password must not be sent in clear");
  // "a" and "b" are also what the form holds in these fields until its script replaces them. That
  // pair, like a request without the fields, means no new password.
  std::string pw1 = request.get_var("pwcrypted", "a"), pw2 = request.get_var("pwcrypted2", "b");
  bool unchanged = (pw1 == md5_hex(kPlaceholder1) && pw2 == md5_hex(kPlaceholder2)) || (pw1 == "a" && pw2 == "b");
  if (!unchanged) {
    if (pw1 != pw2) return user_error_redirect(request, create, 0, 1, rec, "passwd");
    if (!is_md5_hex(pw1)) return request.error(400, "Invalid password digest");
    // The lock binds the user himself; a managing level may still set a password. At the own-data
    // level the flag is the stored one, since the form's box is not read there.
    if (!create && !manages(word) && rec.password_locked) return request.error(403, "The password is locked");
    // Fills the whole field with the 32 digits, with no room for a closing zero. The length was
    // checked by is_md5_hex above.
    std::memcpy(rec.pwcrypted, pw1.data(), sizeof rec.pwcrypted);
  }
  if (!r.open()) return database_busy(request);
  // `me` is the acting user, not the one being written. An empty password field in `rec` tells the
  // routine to leave the password as it is.
  auto written = create ? r.user_create3(me, rec) : r.userinfo3_set2(me, rec);
  uint32_t code = written.ok ? 0 : written.errorinfo.code;
  // The pick-up settings of the user's SIP account go with a change, also after a failed user
  // write (their error then is the one shown).
  if (!create) {
    bool refused = false;
    uint32_t pickup = apply_pickup(request, rec, &refused);
    if (refused) return request.error(403, "This terminal is not the user's SIP account");
    if (pickup) code = pickup;
  }
  if (code) return user_error_redirect(request, create, code, 0, rec, "");
  // A user who is now someone else (login name, group or password) logs in again.
  if (!create && (std::strncmp(before.loginname, rec.loginname, sizeof rec.loginname) != 0 || before.gid != rec.gid ||
                  rec.pwcrypted[0])) {
    // Reached only after a write without error. A first byte in the password field means a new
    // password was set. A user who changed himself has just lost his own session, so he is sent to
    // the start page and not to a page that needs it.
    end_user_sessions(rec.uid);
    if (rec.uid == me) return request.redirect("/");
  }
  if (!create && rec.uid == me)
    return request.redirect(with_uid(request, "/um/users/mydata.html?userid=" + std::to_string(me)));
  request.redirect(with_uid(request, "/um/users/view.html"));
}

// A second way into the create write, by its cgi path; the create page itself calls the same
// function for its posts.
void umu_create_cgi(httpkit::Request& request) { umu_user_apply(request, true); }
// A second way into the change write, by its cgi path; the change page itself calls the same
// function for its posts.
void umu_change_cgi(httpkit::Request& request) { umu_user_apply(request, false); }

// Whether a user form came back refused: it then shows the record it was sent with.
bool came_back_refused(httpkit::Request& request) {
  // A code of 0 does not count, so a link with kfgrerr=0 still shows the stored record.
  uint32_t kfgrerr = 0, umuerr = 0;
  return (request_id(request, "kfgrerr", &kfgrerr) && kfgrerr) || (request_id(request, "umuerr", &umuerr) && umuerr);
}

// The record a user page shows: from "data" when the form came back refused (what was typed),
// else stored (or the default of a new user). False when there is none (the caller goes to the
// list).
bool user_page_record(httpkit::Request& request, bool create, User* rec) {
  const Routines& r = routines();
  // Only a complete sealed record is shown again; a damaged one gives false and sends the caller
  // to the list, not to a half-filled form.
  if (came_back_refused(request)) return page_read_record(request, rec, sizeof *rec) == sizeof *rec;
  if (!r.open()) return false;
  if (create) {
    auto fresh = r.userinfo3_default2();
    *rec = fresh.value;
    return fresh.ok;
  }
  uint32_t userid = 0;
  if (!request_id(request, "userid", &userid)) return false;
  auto stored = r.userinfo3_get(userid);
  *rec = stored.value;
  // `rec` has been overwritten even when this is false, so the caller must not use it then.
  return stored.ok;
}

// Shows at most one message, kfgrerr before umuerr. umu_user_apply sends umuerr 1 for unequal
// passwords, 2 for blanks in the login name, 3 for a name that is taken and 11 for the last full
// user. A number outside the table gives an empty paragraph.
void write_user_message(httpkit::Request& request, uint32_t language) {
  uint32_t kfgrerr = 0, umuerr = 0;
  request_id(request, "kfgrerr", &kfgrerr);
  request_id(request, "umuerr", &umuerr);
  static const std::pair<uint32_t, int> kMessages[] = {{1, 358}, {2, 466}, {3, 1409}, {4, 360}, {5, 361}, {6, 362}, {7, 363}, {8, 364}, {9, 365}, {10, 366}, {11, 1411}};
  if (kfgrerr) return page_write_config_error(request, language, kfgrerr);
  if (!umuerr) return;
  const char* text = "";
  for (const auto& [code, number] : kMessages)
    if (code == umuerr) text = page_text(language, number);
  request.write("<p><strong>%s</strong></p>\n", html_escape(text).c_str());
}

// Writes the create and the change form. The flags worked out at the top decide which inputs
// exist, and the same flags later choose the script checks and the field to focus, so the script
// does not name an input the form lacks.
void um_user_form_page(httpkit::Request& request, bool create) {
  uint32_t language = language_of(request);
  uint32_t word = word_of(request, "umuperm");
  uint32_t me = session_uid();
  User rec{};
  if (!user_page_record(request, create, &rec)) return request.redirect(with_uid(request, "/um/users/view.html"));
  // At the own-data level a user sees his own record only, as on his data page (the view level
  // reads the others' forms, read-only).
  if (!create && word == kUmOwnData && rec.uid != me) return request.redirect(with_uid(request, "/um/users/view.html"));
  uint32_t userid = 0;
  bool own = !create && request_id(request, "userid", &userid) && userid == me;
  bool app = rec.application_user != 0;
  bool may_edit = create || manages(word) || own;
  // A locked password hides the two fields at every level, a manager's included; he unlocks it
  // with the box below and finds them on the next visit.
  bool password_rows = may_edit && rec.password_locked == 0;
  // Login name and call number. These conditions mirror those in umu_user_apply, which decides
  // what is really taken; the form only avoids offering what would be ignored.
  bool admin_fields = (create || manages(word)) && !app;
  bool names = may_edit && !app;

  PageHead head;
  head.title = page_text(language, 341);
  head.header_text = html_escape(page_text(language, create ? 348 : 349));
  page_write_head(request, head);
  if (may_edit) {
    page_write_script_start(request);
    page_write_file(request, "/jscripts/check_number.js");
    page_write_file(request, "/jscripts/crypt2.js");
    page_write_script_end(request);
  }
  // The form posts to its own page, so no digest ever appears in a URL.
  page_write_form_start(request, "FormChange", "POST", user_form_target(create), may_edit ? "return FunctionValidate()" : "");
  std::string cancel = create ? "/um/users/view.html"
                       : own  ? "/um/users/mydata.html?userid=" + std::to_string(me)
                              : "/um/users/view.html";
  page_write_script_start(request);
  page_write_link_function(request, "FunctionCancel", "window", with_uid(request, cancel));
  page_write_script_end(request);
  page_write_buttons(request, may_edit ? 17 : 1, language);
  page_write_hidden(request, "userid", std::to_string(rec.uid));
  // Carries the shown record along with the form. umu_user_apply turns the post away without it
  // and compares its user id with the "userid" field.
  page_write_user_record(request, rec);
  // Starting values that mean no new password. FunctionValidate puts the digests in when the form
  // has password fields; otherwise they stay as they are.
  page_write_hidden(request, "pwcrypted", "a");
  page_write_hidden(request, "pwcrypted2", "b");
  page_write_hidden(request, "Action", create ? "Create" : "Set");
  page_write_hidden(request, "uid", request.get_var("uid"));

  std::vector<FormField> fields;
  // Display width and longest input are the same number, so pass the width of the record field: 8
  // for the login name, 32 for the mail address.
  auto text = [&](int label, const char* name, const std::string& value, int size, bool editable, bool password = false) {
    FormField f;
    f.label = page_text(language, label);
    f.name = name;
    f.kind = 1;
    f.value = value;
    f.size = f.max_length = size;
    f.read_only = !editable;
    f.password = password;
    fields.push_back(f);
  };
  text(343, "loginname", field_text(rec.loginname, 8), 8, admin_fields);
  text(29, "lastname", field_text(rec.lastname, 16), 16, names);
  text(352, "firstname", field_text(rec.firstname, 16), 16, names);
  text(353, "dept", field_text(rec.dept, 8), 8, names);
  if (password_rows) {
    // A new user starts with empty fields. A change shows the placeholder, whose digest is
    // recognised as unchanged when it comes back.
    text(356, "passwd", create ? "" : kPlaceholder1, 16, true, true);
    text(357, "passwd2", create ? "" : kPlaceholder2, 16, true, true);
  }
  if (manages(word) && !app) {
    FormField f;
    f.label = page_text(language, 429);
    f.name = "pwhidden";
    f.kind = 2;
    f.value = "1";
    f.checked = rec.password_locked == 1;
    fields.push_back(f);
  }
  text(354, "EMAIL", field_text(rec.email, 32), 32, names);
  if (may_edit && manages(word) && !app) {
    FormField f;
    f.label = page_text(language, 344);
    f.name = "group";
    f.kind = 3;
    f.size = 1;
    // A new user may be given any group, while for an existing one the routine is asked for the
    // groups offered to that user.
    auto offered = all_groups(create ? 0 : 1, create ? 0 : rec.uid);
    // A new user starts in the least privileged group (the first of equals); the form never
    // proposes more rights than the administrator chooses.
    uint32_t preselect = rec.gid;
    // Skipped for a form that came back, so the group the administrator had picked stays selected.
    if (create && !came_back_refused(request)) {
      const Group* least = nullptr;
      for (const Group& g : offered)
        if (!least || group_rank(g) < group_rank(*least)) least = &g;
      if (least) preselect = least->gid;
    }
    for (const Group& g : offered) {
      // The size before the push is the index this group is about to get.
      if (g.gid == preselect) f.selected = static_cast<int>(f.options.size());
      f.options.push_back(field_text(g.gruppen_name, 16));
      f.option_values.push_back(std::to_string(g.gid));
    }
    if (f.selected < 0) f.selected = 0;
    fields.push_back(f);
  } else {
    auto groups = groups_by_id();
    // Named "groupname" and not "group": the write reads only "group", so this display field
    // cannot change the user's group.
    text(344, "groupname", group_name(groups, rec.gid), 16, false);
  }
  std::vector<uint32_t> languages = may_edit && !app ? candidate_languages() : std::vector<uint32_t>{};
  if (!languages.empty()) {
    FormField f;
    f.label = page_text(language, 355);
    f.name = "uilang2";
    f.kind = 3;
    f.size = 1;
    for (uint32_t code : languages) {
      if (code == static_cast<uint32_t>(rec.language)) f.selected = static_cast<int>(f.options.size());
      f.options.push_back(language_text(language, code));
      f.option_values.push_back(std::to_string(code));
    }
    if (f.selected < 0) f.selected = 0;
    fields.push_back(f);
  } else {
    // Like the group name above, a display field under a name the write does not read.
    text(355, "languagename", language_text(language, static_cast<uint32_t>(rec.language)), 16, false);
  }
  text(30, "rnr", field_text(rec.rnr, 4), 4, admin_fields);
  page_write_form_table(request, page_text(language, 350), fields);
  if (!create && (manages(word) || own)) {
    auto terminals = user_terminals(rec);
    write_terminal_rows(request, language, rec, terminals);
    // Only the first SIP account among the terminals gets a pick-up section. A user without one
    // sends no pick-up fields, and the write then skips that step.
    if (const vs_eginfo2_t* account = sip_account(terminals))
      write_pickup_section(request, language, word, rec, *account);
  }
  page_write_form_end(request);
  if (may_edit) {
    std::vector<FormField> checks;
    if (password_rows) {
      FormField f;
      f.label = page_text(language, 356);
      f.name = "passwd";
      f.validation = 1;
      checks.push_back(f);
    }
    if (admin_fields) {
      FormField login;
      login.label = page_text(language, 343);
      login.name = "loginname";
      login.validation = 1;
      checks.push_back(login);
    }
    // A user may have no call number: the number is checked only when one is given.
    std::string extra;
    if (admin_fields)
      extra = "   if (document.FormChange.rnr.value != '' && !FunctionCheckNumber(document.FormChange.rnr.value))\n   {\n"
              "      alert('" + js_escape(portal_text(language, 13)) + "\\n" + js_escape(page_text(language, 30)) +
              "');\n      document.FormChange.rnr.focus();\n      return(false);\n   }\n";
    // Added after the other checks, so it runs only when they have passed. The digests are made
    // before the clear fields are emptied; the other way round they would be digests of an empty
    // text, and a form sent with clear passwords is refused.
    if (password_rows)
      extra +=
          "   document.FormChange.pwcrypted.value = MD5(document.FormChange.passwd.value);\n"
          "   document.FormChange.pwcrypted2.value = MD5(document.FormChange.passwd2.value);\n"
          "   document.FormChange.passwd.value = '';\n   document.FormChange.passwd2.value = '';\n";
    page_write_script_start(request);
    // The form calls FunctionValidate on sending whenever it can be edited, so the function must
    // exist even when there is nothing to check.
    if (!checks.empty()) page_write_validate_script(request, checks, extra, language);
    else request.write("function FunctionValidate()\n{\n%s   return(true);\n}\n", extra.c_str());
    // The field to focus: the one the request names when the form has it as an input, else the
    // first field the user is likely to change.
    std::vector<std::string> inputs;
    if (admin_fields) inputs.insert(inputs.end(), {"loginname", "rnr"});
    if (names) inputs.insert(inputs.end(), {"lastname", "firstname", "dept", "EMAIL"});
    if (password_rows) inputs.insert(inputs.end(), {"passwd", "passwd2"});
    // The "focus" text comes from the request and is written into the script, so it is used only
    // when it equals one of the names listed above.
    auto has_input = [&](const std::string& name) { return std::find(inputs.begin(), inputs.end(), name) != inputs.end(); };
    std::string focus = request.get_var("focus");
    if (!has_input(focus)) {
      if (app && manages(word) && password_rows) focus = "passwd";
      else if ((create || manages(word)) && has_input("loginname")) focus = "loginname";
      else if (has_input("firstname")) focus = "firstname";
      else focus = password_rows ? "passwd" : "";
    }
    if (!focus.empty()) request.write("document.FormChange.%s.focus();\n", focus.c_str());
    page_write_script_end(request);
  }
  write_user_message(request, language);
  page_write_end(request);
}

void um_users_create_page(httpkit::Request& request) {
  // A post with an action is the write, and everything else shows the form. A refused write
  // redirects back here as a plain visit with its error number.
  if (request.is_post() && request.find_var("Action")) return umu_user_apply(request, true);
  um_user_form_page(request, true);
}

void um_users_change_page(httpkit::Request& request) {
  // The post test matters: the pick-up selection reloads this page with an Action in the URL, and
  // that must only show the form.
  if (request.is_post() && request.find_var("Action")) return umu_user_apply(request, false);
  um_user_form_page(request, false);
}

// The read-only view of one user's data, with terminals and pick-up settings. Managers may open
// anyone's; all others are sent to the user list unless the record is their own.
void um_users_mydata_page(httpkit::Request& request) {
  uint32_t language = language_of(request);
  uint32_t word = word_of(request, "umuperm");
  User rec{};
  if (!user_page_record(request, false, &rec)) return request.redirect(with_uid(request, "/um/users/view.html"));
  uint32_t me = session_uid();
  if (!manages(word) && rec.uid != me) return request.redirect(with_uid(request, "/um/users/view.html"));
  PageHead head;
  head.title = page_text(language, 341);
  head.header_text = html_escape(page_text(language, 350));
  page_write_head(request, head);
  page_write_script_start(request);
  page_write_link_function(request, "FunctionChange", "window",
                           with_uid(request, "/um/users/change.html?userid=" + std::to_string(rec.uid)));
  page_write_script_end(request);
  // Button 8 calls the FunctionChange written just above, which leads to the change form.
  page_write_buttons(request, 8, language);
  auto groups = groups_by_id();
  std::vector<FormField> fields;
  auto row = [&](int label, const std::string& value) {
    FormField f;
    f.label = page_text(language, label);
    // Numbered names, v0 for the first row and so on. They are not the field names a user write
    // reads.
    f.name = "v" + std::to_string(fields.size());
    f.kind = 1;
    f.value = value;
    f.size = 16;
    f.read_only = true;
    fields.push_back(f);
  };
  row(343, field_text(rec.loginname, 8));
  row(29, field_text(rec.lastname, 16));
  row(352, field_text(rec.firstname, 16));
  row(353, field_text(rec.dept, 8));
  row(354, field_text(rec.email, 32));
  row(344, group_name(groups, rec.gid));
  row(355, language_text(language, static_cast<uint32_t>(rec.language)));
  row(30, field_text(rec.rnr, 4));
  page_write_form_table(request, page_text(language, 350), fields);
  if (manages(word) || rec.uid == me) {
    auto terminals = user_terminals(rec);
    write_terminal_rows(request, language, rec, terminals);
    vs_aktlmanrufeinfo2_t info{};
    const vs_eginfo2_t* account = sip_account(terminals);
    if (account && read_pickup(rec, *account, &info)) {
      request.write("<TABLE CELLPADDING='0' CELLSPACING='0' WIDTH='100%%'>\n");
      uint32_t kind = pickup_kind(info);
      // Text 234 stands for none, and kinds 1 to 3 use texts 236 to 238: kind 2 is 235 + 2 = 237.
      write_link_row(request, 0, page_text(language, 175), page_text(language, kind ? 235 + static_cast<int>(kind) : 234), "");
      write_link_row(request, 1, page_text(language, 177),
                     page_text(language, static_cast<int>(info.pickupakustik.state) == 1 ? 235 : 234), "");
      write_link_row(request, 2, page_text(language, 176), page_text(language, rec.desk_phone ? 235 : 234), "");
      page_write_table_end(request);
    }
  }
  write_user_message(request, language);
  // Index of the entry to mark in the navigation. A manager's list has groups at 0, users at 1 and
  // own data at 2; at the own-data level own data is the only entry, at 0. For someone else's
  // record it stays 0.
  int item = rec.uid == me && manages(word) ? 2 : 0;
  page_write_script_start(request);
  // Reloads the navigation frame of the surrounding frameset, so this page has to run inside one
  // that has a frame called FrameTree.
  request.write("parent.FrameTree.location.href='%s';\n",
                js_escape(with_uid(request, "/um/nav.html?Item=" + std::to_string(item))).c_str());
  page_write_script_end(request);
  page_write_end(request);
}

std::shared_ptr<PageFamily> users_family() {
  auto family = std::make_shared<PageFamily>();
  family->permission_variable = "umuperm";
  family->category = kCategoryUserManagement;
  // As in the group family, the arguments are swapped: the page's right comes first and the user's
  // permission second.
  family->allowed = [](uint32_t rights, uint32_t permission) { return umuperm_admits(permission, rights); };
  // change.html is open to the view level because it also serves as a read-only form; a post to it
  // is checked in umu_user_apply. The removal and assignment handlers add their own checks on who
  // may be touched, since their rows only set the entry level.
  family->rows = {
      {"/um/users/cgi-bin/umu-change", umu_change_cgi, kUmOwnData, true},
      {"/um/users/change.html", um_users_change_page, kUmView},
      {"/um/users/mydata.html", um_users_mydata_page, kUmView},
      {"/um/users/cgi-bin/umu-create", umu_create_cgi, kUmSupervisor, true},
      {"/um/users/create.html", um_users_create_page, kUmSupervisor},
      {"/um/users/cgi-bin/umu-assign", umu_assign_cgi, kUmSupervisor, true},
      {"/um/users/assign.html", um_users_assign_page, kUmSupervisor},
      {"/um/users/cgi-bin/umu-remove", umu_remove_cgi, kUmSupervisor, true},
      {"/um/users/delete.html", um_users_delete_page, kUmSupervisor},
      {"/um/users/view.html", um_users_view_page, kUmView},
      {"/um", um_root_page, kUmView},
      {"/um/users/portaltelbook.html", um_users_portaltelbook_page, kUmView},
      {"/um/users/portalmydata.html", um_users_portalmydata_page, kUmView},
      {"/um/users/deepeg.html", um_users_deepeg_page, kUmView},
      {"/um/", um_root_page, kUmView},
      {"/um/nav.html", um_nav_page, kUmView},
  };
  return family;
}

}  // namespace

// The way in from outside: nothing here is served until this has run. Both families get the same
// chain and session seams, the user family first.
void register_user_pages(httpkit::HandlerChain& chain, const SessionSeams& seams) {
  register_family(chain, users_family(), seams);
  register_family(chain, groups_family(), seams);
}

}  // namespace web
