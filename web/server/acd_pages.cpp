// The call-distribution pages below "/acd": the frameset with its navigation tree, the group
// list, form and delete list, and the agent list, forms and removal. The level rules are applied
// on the server: a supervisor changes only the state of the groups he supervises and only the
// exclusion of agents in those groups, an agent only his own exclusion where he may switch
// himself, and only the full level creates or deletes.
#include "web/feature_pages.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "feature_common.h"
#include "kfgr/applications.h"
#include "kfgr/kfgr_vs.h"
#include "kfgr/terminals.h"
#include "web/rights.h"
#include "web/routines.h"
#include "web/texts.h"

namespace web {

namespace {

using namespace feature;
using Agent = kfgr_acdagentinfo2_t;
using GroupRec = vs_acdgrpinfo2_t;

// The levels are compared for equality and never by size. A value other than these four sees no
// groups in acd_groups_list and passes no page in acd_rights_check. A new level must therefore be
// added in both places and in the pages that test for a level.
constexpr uint32_t kAcdActive = 126, kAcdSupervisor = 98, kAcdAgent = 64, kAcdPassive = 1;
constexpr uint32_t kCategoryAcd = 10;

// ---------------------------------------------------------------------------------------------
// Look-ups

int db() { return webs_db_open(); }

// The user's role in a group (0 when he is no member or his agent record cannot be read).
uint32_t acd_role(uint32_t uid, uint32_t grpid) {
  // A missing user, a closed database and a failed read all end as role 0, so callers need no
  // error path: an unreadable agent record simply gives no rights.
  if (!uid || !db()) return 0;
  auto a = kfgr__vs_acdagentinfo2_get(uid);
  if (!a.ok) return 0;
  // The membership slots are a fixed array with gaps. A slot counts only when its group name is
  // non-empty, the same test as used(), so a matching id in an unused slot gives no role.
  for (const auto& m : a.value.grp)
    if (m.grpid == grpid && m.grpname[0]) return m.acdagrol;
  return 0;
}
// Roles 2 and 3 both count as supervising; role 1 and a missing membership do not. The agent
// record is read again on each call, so a changed role takes effect with the next request, at the
// price of one read per listed row.
bool supervises(uint32_t uid, uint32_t grpid) {
  uint32_t role = acd_role(uid, grpid);
  return role == 2 || role == 3;
}

// The groups a level sees: every group for the full and the view level, the groups the user
// refers to for the supervisor and agent levels; nothing for other levels.
std::vector<GroupRec> acd_groups_list(uint32_t level) {
  std::vector<GroupRec> out;
  vs_acdgrpsearchfilter_t filter{};
  // The filter also decides the second argument: the full and the view level search without a user
  // id, the other two pass the session's user. An unknown level leaves here, before the database
  // is touched.
  if (level == kAcdActive || level == kAcdPassive) filter.acdgrpsearch = VS_ACDGRPSEARCH_ALL;
  else if (level == kAcdSupervisor) filter = {VS_ACDGRPSEARCH_USER, vs_id(session_uid())};
  else if (level == kAcdAgent) filter = {VS_ACDGRPSEARCH_AGENT, vs_id(session_uid())};
  else return out;
  if (!db()) return out;
  auto begun = kfgr__vs_acdgrpsearch_begin(filter);
  if (!begun.ok) return out;
  // The search is a begin, next, end sequence tied together by a cookie. Each answer's cookie
  // replaces the one kept before, so the following call must use the newest one, and the end call
  // gets the last one.
  Cookie cookie;
  cookie.keep(begun.value);
  for (;;) {
    vs_acdgrpsearch_next2_arg_t arg{cookie.get(), 10};
    auto next = kfgr__vs_acdgrpsearch_next2(arg);
    // An empty batch is the normal end. A failed call ends the loop too, and the groups read so
    // far are still returned. Both leave by break, not by return, so that the end call below is
    // reached.
    if (!next.ok || next.value.acdgrpinfo2list.vs_acdgrpinfo2list_t_len == 0) break;
    cookie.keep(next.value.cookie);
    const auto& list = next.value.acdgrpinfo2list;
    // The batch is appended before the next call is made, so out keeps the order of the search.
    // The group list and the navigation tree both number their entries by that order.
    out.insert(out.end(), list.vs_acdgrpinfo2list_t_val, list.vs_acdgrpinfo2list_t_val + list.vs_acdgrpinfo2list_t_len);
  }
  kfgr__vs_acdgrpsearch_end(cookie.get());
  return out;
}

// Agents of one group (`grpid` 0: every agent).
std::vector<Agent> acd_agents_list(uint32_t grpid) {
  std::vector<Agent> out;
  if (!db()) return out;
  // The first argument chooses the kind of search, 1 for one group and 0 for all agents, and must
  // agree with grpid. The rest follows the same cookie sequence as acd_groups_list.
  auto begun = kfgr__vs_acdagentsearch_begin(grpid ? 1 : 0, grpid);
  if (!begun.ok) return out;
  Cookie cookie;
  cookie.keep(begun.value);
  for (;;) {
    auto next = kfgr__vs_acdagentsearch_next2(cookie.get(), 10);
    if (!next.ok || next.value.count == 0) break;
    cookie.keep(next.value.cookie);
    // The copy is limited to the ten entries asked for, so a larger count in the answer cannot
    // make the insert read past them.
    out.insert(out.end(), next.value.agents, next.value.agents + std::min<uint32_t>(next.value.count, 10));
  }
  kfgr__vs_acdagentsearch_end(cookie.get());
  return out;
}

// The rule of both areas: the full level sees every page, the others the pages of their level
// and below.
bool acd_rights_check(uint32_t required, uint32_t level) {
  // Required is the level in a page's table row, level is what the user has. A supervisor
  // therefore passes a row marked kAcdAgent but not one marked kAcdActive. What he may change on a
  // page he can open is decided again in the handlers.
  switch (level) {
    case kAcdActive: return true;
    case kAcdSupervisor: return required == kAcdSupervisor || required == kAcdAgent || required == kAcdPassive;
    case kAcdAgent: return required == kAcdAgent || required == kAcdPassive;
    case kAcdPassive: return required == kAcdPassive;
    default: return false;
  }
}

// ---------------------------------------------------------------------------------------------
// Group texts: the form's fields as the page shows and sends them.

using Texts = std::vector<std::pair<std::string, std::string>>;

// Returns a reference, either into texts or to a static empty string, so a missing name reads as
// empty and the result stays valid while texts lives unchanged. With duplicate names the first
// entry wins.
const std::string& text_in(const Texts& texts, const std::string& name) {
  static const std::string kEmpty;
  for (const auto& [n, v] : texts)
    if (n == name) return v;
  return kEmpty;
}

// Counts bytes, not characters. A text shorter than width comes back whole, since substr stops at
// the end of the string.
std::string cut(const std::string& text, size_t width) { return text.substr(0, width); }

// The order of the error redirect.
const char* const kGroupFields[] = {"AcdGrpName", "AcdGrpRnr", "AgentAnz", "AgSv",  "AnSv",       "Queue", "QueueFill",
                                    "Wplanz",     "Nbz",       "Rnz",      "VbRnz", "Rso",        "VbRso", "Rsb",
                                    "VbRsb",      "Rsg",       "VbRsg",    "Rbt",   "VbRbt",      "AcdGrpBtzus",
                                    "Nbzz",       "Moh",       "AutHe",    "GrpBerOpCl", "Wsz",   "Wrzag", "Wrzws"};

// Turns a stored record into the form's texts; group_from_texts is the way back. Enumerations
// become words in the given language, so both directions must run with the same language or the
// parse functions will not meet the words they know.
Texts group_to_texts(const GroupRec& g, uint32_t language) {
  auto conn = [&](vs_verbindungsart_t v) { return std::string(option_text(kAcdGrpVerbindungsart, language, v)); };
  return {
      {"AcdGrpName", text_of(g.name.acdgrpname, 7)},
      {"AcdGrpRnr", text_of(g.grprnr.tlnrnr, 4)},
      {"AgentAnz", std::to_string(g.agentanz)},
      {"AgSv", option_text(kAcdGrpAgentSuchVer, language, g.agentsuchver)},
      {"AnSv", option_text(kAcdGrpAnrSuchVerPrio, language, g.anrsuchverprio)},
      {"Queue", option_text(kAcdGrpQueue, language, g.queue)},
      {"QueueFill", std::to_string(g.queuefill)},
      {"Wplanz", std::to_string(g.warteplanz)},
      {"Nbz", std::to_string(g.nachbearbzeit)},
      {"Rnz", text_of(g.rufumlnz.zielrnr, 25)},
      {"VbRnz", conn(g.vbrufumlnz)},
      {"Rso", text_of(g.rufumlsof.zielrnr, 25)},
      {"VbRso", conn(g.vbrufumlsof)},
      {"Rsb", text_of(g.rufumlsofbb.zielrnr, 25)},
      {"VbRsb", conn(g.vbrufumlsofbb)},
      {"Rsg", text_of(g.rufumlsofgs.zielrnr, 25)},
      {"VbRsg", conn(g.vbrufumlsofgs)},
      {"Rbt", text_of(g.rnrbegrtext.zielrnr, 25)},
      {"VbRbt", conn(g.vbrnrbegrtext)},
      {"AcdGrpBtzus", option_text(kAcdGrpBtzus, language, g.btzus)},
      {"Nbzz", std::to_string(g.nachbearbzeitzus)},
      {"Moh", option_text(kAcdGrpMoh, language, g.moh)},
      {"AutHe", option_text(kAcdGrpAutoHeraus, language, g.autoheraus)},
      {"GrpBerOpCl", acdgrp_openclose_text(language, g.grpberopenclose)},
      {"Wsz", std::to_string(g.wszeit)},
      {"Wrzag", std::to_string(g.wrzeitagent)},
      {"Wrzws", std::to_string(g.wrzeitws)},
  };
}

// The form's fields from the request; a missing field is empty, the counts "0". Each text is cut
// to the width of its field.
Texts group_texts_from_request(const httpkit::Request& request) {
  // The widths belong to the texts, not to the page's input sizes: the texts of the enumerations
  // need up to 39 bytes although the record holds only a number. For the plain text fields they
  // equal the lengths that group_from_texts passes to put_text.
  static const std::pair<const char*, size_t> kWidths[] = {
      {"AcdGrpName", 7}, {"AcdGrpRnr", 4}, {"AgentAnz", 4}, {"AgSv", 39},   {"AnSv", 19},       {"Queue", 7},
      {"QueueFill", 4},  {"Wplanz", 4},    {"Nbz", 4},      {"Rnz", 25},    {"VbRnz", 19},      {"Rso", 25},
      {"VbRso", 19},     {"Rsb", 25},      {"VbRsb", 19},   {"Rsg", 25},    {"VbRsg", 19},      {"Rbt", 25},
      {"VbRbt", 19},     {"AcdGrpBtzus", 19}, {"Nbzz", 4},  {"Moh", 19},    {"AutHe", 7},       {"GrpBerOpCl", 7},
      {"Wsz", 4},        {"Wrzag", 4},     {"Wrzws", 4}};
  Texts texts;
  for (const auto& [name, width] : kWidths) {
    // These six names get "0" when missing; the other numbers stay empty. For the record this
    // makes no difference, as decimal reads an empty text as 0, but the form shows the text as it
    // stands here.
    bool zero = !std::strcmp(name, "AgentAnz") || !std::strcmp(name, "AgSv") || !std::strcmp(name, "AnSv") ||
                !std::strcmp(name, "Queue") || !std::strcmp(name, "Wplanz") || !std::strcmp(name, "QueueFill");
    // Cutting here means that the record, the error redirect and the refilled form all work with
    // the same shortened text.
    texts.emplace_back(name, cut(request.get_var(name, zero ? "0" : ""), width));
  }
  return texts;
}

// Reads the leading digits and ignores the rest: "12a" gives 12, while "" and "-5" give 0. Nothing
// is reported, so a caller cannot tell a bad text from a real zero.
uint32_t decimal(const std::string& text) {
  uint32_t v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') break;
    v = v * 10 + static_cast<uint32_t>(c - '0');
    // Stops before the value can wrap. At most 100000000 goes into another round, which yields
    // 1000000009 at the highest and still fits 32 bits. "4294967297" ends after nine digits as
    // 429496729.
    if (v > 100000000) break;
  }
  return v;
}

GroupRec group_from_texts(const Texts& t, uint32_t language) {
  // Starts from a zeroed record, so members that the form does not carry stay zero. The group id
  // is one of them; acd_groups_write fills it in afterwards.
  GroupRec g{};
  put_text(g.name.acdgrpname, 7, text_in(t, "AcdGrpName"));
  put_text(g.grprnr.tlnrnr, 4, text_in(t, "AcdGrpRnr"));
  g.agentanz = decimal(text_in(t, "AgentAnz"));
  // The form posts the words shown in its lists, not numbers, so each enumeration is parsed back
  // in the language of the request.
  g.agentsuchver = static_cast<vs_acdagentsuchver_t>(acdgrp_agentsuchver_parse(language, text_in(t, "AgSv")));
  g.anrsuchverprio = static_cast<vs_acdanrsuchverprio_t>(acdgrp_anrsuchverprio_parse(language, text_in(t, "AnSv")));
  g.queue = static_cast<vs_acdgrpqueue_t>(acdgrp_queue_parse(language, text_in(t, "Queue")));
  g.queuefill = decimal(text_in(t, "QueueFill"));
  g.warteplanz = decimal(text_in(t, "Wplanz"));
  g.nachbearbzeit = decimal(text_in(t, "Nbz"));
  g.nachbearbzeitzus = decimal(text_in(t, "Nbzz"));
  // Shared by the five connection fields, each of which belongs to the number field set just
  // before it.
  auto conn = [&](const char* name) {
    return static_cast<vs_verbindungsart_t>(acdgrp_verbindungsart_parse(language, text_in(t, name)));
  };
  put_text(g.rufumlnz.zielrnr, 25, text_in(t, "Rnz"));
  g.vbrufumlnz = conn("VbRnz");
  put_text(g.rufumlsof.zielrnr, 25, text_in(t, "Rso"));
  g.vbrufumlsof = conn("VbRso");
  put_text(g.rufumlsofbb.zielrnr, 25, text_in(t, "Rsb"));
  g.vbrufumlsofbb = conn("VbRsb");
  put_text(g.rufumlsofgs.zielrnr, 25, text_in(t, "Rsg"));
  g.vbrufumlsofgs = conn("VbRsg");
  put_text(g.rnrbegrtext.zielrnr, 25, text_in(t, "Rbt"));
  g.vbrnrbegrtext = conn("VbRbt");
  g.btzus = static_cast<vs_acdgrpbtzus_t>(acdgrp_btzus_parse(language, text_in(t, "AcdGrpBtzus")));
  g.moh = static_cast<vs_acdgrpmoh_t>(acdgrp_moh_parse(language, text_in(t, "Moh")));
  g.autoheraus = static_cast<vs_acdgrpautoheraus_t>(acdgrp_autoheraus_parse(language, text_in(t, "AutHe")));
  g.grpberopenclose = static_cast<vs_bool_t>(acdgrp_openclose_parse(language, text_in(t, "GrpBerOpCl")));
  g.wszeit = decimal(text_in(t, "Wsz"));
  g.wrzeitagent = decimal(text_in(t, "Wrzag"));
  g.wrzeitws = decimal(text_in(t, "Wrzws"));
  return g;
}

// ---------------------------------------------------------------------------------------------
// Group actions

// The group write: 0 when done or not done without a message, else the check's error bits.
// Throws nothing; a refused write answers the request itself (true in *answered).
uint32_t acd_groups_write(httpkit::Request& request, uint32_t level, bool create, uint32_t grpid, const Texts& texts,
                          bool* answered) {
  uint32_t language = language_of(request);
  GroupRec g{};
  // Only the full and the supervisor level get here, because acd_groups_action turns the others
  // away. The else branch is thus the full level, which may set the whole record from the form.
  if (level == kAcdSupervisor) {
    // A supervisor changes the state of a group he supervises, and nothing else.
    if (create || !supervises(session_uid(), grpid)) {
      request.error(403, "Access denied");
      *answered = true;
      return 0;
    }
    if (!db()) return 0;
    // The stored record is the base, so whatever other fields a supervisor's request contains are
    // ignored and keep their stored values.
    auto stored = kfgr__vs_acdgrpinfo2_get(vs_id(grpid));
    if (!stored.ok) return 0;
    g = stored.value;
    g.btzus = static_cast<vs_acdgrpbtzus_t>(acdgrp_btzus_parse(language, text_in(texts, "AcdGrpBtzus")));
  } else {
    g = group_from_texts(texts, language);
  }
  // The id is set last, after both branches, so that the record is tied to the group that was
  // checked above and not to anything in the texts. A new group goes in with id 0.
  g.grpid = vs_id(create ? 0 : grpid);
  if (!db()) return 0;
  // The check runs before the write and is told by 1 or 2 whether the record is to be created or
  // changed. Its non-zero bits go back to acd_groups_action, which shows the form again, and
  // nothing is written in that case.
  auto check = kfgr__vs_acdgrpinfo2_check(create ? 1 : 2, g);
  // A check that could not be carried out is not an error of the form: the function returns 0
  // without writing, and the caller goes on to show the page.
  if (!check.ok) return 0;
  if (check.value) return check.value;
  if (create) kfgr__vs_acdgrp_create2(g);
  else kfgr__vs_acdgrpinfo2_set(g);
  return 0;
}

// Deletes the marked groups; the text number of the last failure (440, 449) or 0.
int acd_groups_delete_marked(const httpkit::Request& request) {
  // The names Id0, Id1 and so on are the checkboxes written by acd_groups_delete_page. The loop
  // includes n itself and is capped at 1000, so a huge posted number cannot keep the server busy.
  uint32_t n = number_of(request, "nElem");
  int result = 0;
  for (uint32_t i = 0; i <= n && i <= 1000; ++i) {
    uint32_t id = 0;
    // A browser sends nothing for an unticked box, so gaps are normal. With three rows and the
    // middle one unticked, Id0 and Id2 arrive and index 1 is skipped.
    if (!request_id(request, "Id" + std::to_string(i), &id)) continue;
    if (!db()) break;
    auto r = kfgr__vs_acdgrp_delete(vs_id(id));
    result = r.ok ? 0 : r.errorinfo.code == 368 ? 440 : 449;
  }
  return result;
}

// Runs the request's action; true when the request was answered.
bool acd_groups_action(httpkit::Request& request) {
  // Returning false means that the calling page goes on and draws itself, also after a successful
  // write. True means that an error or a redirect has already been sent and the page must write
  // nothing more.
  const std::string* action = request.find_var("Action");
  if (!action || action->empty()) return false;
  int code = page_action_code(*action);
  if (code < 1 || code > 3) return false;
  uint32_t level = word_of(request, "acdgrpperm");
  // Code 1 is the one action open to a supervisor, and acd_groups_write narrows it to the state of
  // his own groups. Codes 2 and 3 need the full level.
  bool allowed = code == 1 ? level == kAcdActive || level == kAcdSupervisor : level == kAcdActive;
  if (!allowed) return false;  // not for this level: the page is shown as without action
  // The form token is tested before anything is written or deleted. It comes after the level test,
  // so a user without the right sees the plain page rather than this error.
  if (!action_token_ok(request)) return request.error(403, "Form token missing or wrong"), true;
  if (code == 3) {
    // The text number is put into the request itself, where the page that runs next finds it as
    // Err and shows the alert, just as if it had come in the address.
    if (int err = acd_groups_delete_marked(request)) request.set_var("Err", std::to_string(err));
    return false;
  }
  uint32_t grpid = 0;
  const std::string* id_text = request.find_var("AcdGrpId");
  // A missing or empty id leaves grpid at 0, which stands for a new group. Only a text that is
  // present and cannot be parsed is refused.
  if (id_text && !id_text->empty() && !parse_id(*id_text, &grpid)) return request.error(400, "Bad group id"), true;
  // The id, not the action code, decides between create and change. Code 2 with a valid non-zero
  // id therefore changes that group.
  bool create = grpid == 0;
  // A supervisor who sends no group id gets the page without action; without this line the request
  // would go on to acd_groups_write and end in its 403.
  if (code == 1 && create && level != kAcdActive) return false;
  Texts texts = group_texts_from_request(request);
  bool answered = false;
  uint32_t bits = acd_groups_write(request, level, create, grpid, texts, &answered);
  if (answered) return true;
  if (bits == 0) return false;
  // The refused input travels back to the form in the address. Err carries the check's bits, and
  // its presence makes acd_groups_change_page refill the fields from the request instead of from
  // the stored group.
  Query url("/acd/groups/change.html");
  url.add("Err", bits).add("uid", request.get_var("uid")).add("AcdGrpId", id_text ? *id_text : "");
  for (const char* name : kGroupFields) url.add(name, text_in(texts, name));
  request.redirect(url.str());
  return true;
}

// ---------------------------------------------------------------------------------------------
// Group pages

void nav_reload(httpkit::Request& request, const std::string& item) {
  // Writes a complete script block, so it must be called after the page head and outside any other
  // script block. Item tells the tree which entry to mark; the numbers are those given out by
  // acd_nav_page.
  page_write_script_start(request);
  // The item may come straight from the request, so it is encoded twice and in this order: first
  // as part of an address, then the finished address as a script string.
  request.write("parent.FrameTree.location.href='%s';\n",
                js_escape(with_uid(request, "/acd/nav.html?Item=" + url_component(item))).c_str());
  page_write_script_end(request);
}

void acd_groups_view_page(httpkit::Request& request) {
  // The action must run before the first byte of the page, since it may answer with a redirect or
  // an error. The change form and the delete list post to this page, so this is where their writes
  // normally happen.
  if (acd_groups_action(request)) return;
  uint32_t language = language_of(request);
  uint32_t level = word_of(request, "acdgrpperm");
  PageHead head;
  head.title = page_text(language, 209);
  head.header_text = html_escape(page_text(language, 209));
  // Among the pages here only this list sets a refresh. On a form it would throw away input that
  // has not been sent yet.
  head.refresh_s = 20;
  page_write_head(request, head);
  // Reloading the tree brings it in line with groups that were just created, renamed or deleted.
  // The other two levels cannot change groups, so their tree is left alone.
  if (level == kAcdActive || level == kAcdSupervisor) nav_reload(request, "0");
  page_write_script_start(request);
  page_write_link_function(request, "FunctionCreate", "window", with_uid(request, "/acd/groups/change.html"));
  if (level == kAcdActive)
    page_write_link_function(request, "FunctionDelete", "window", with_uid(request, "/acd/groups/delete.html"));
  page_write_script_end(request);
  std::vector<GroupRec> groups = acd_groups_list(level);
  uint32_t me = session_uid();
  if (groups.empty()) {
    request.write("<P>%s</P>\n", html_escape(page_text(language, 730)).c_str());
    page_write_buttons(request, level == kAcdActive ? 2 : 0, language);
  } else {
    page_write_buttons(request, level == kAcdActive ? 2 | 4 : 0, language);
    table_start(request);
    list_write_cells(request, "DEDEDE",
                     {{page_text(language, 244), "", "", 20},
                      {page_text(language, 245), "", "", 15},
                      {page_text(language, 246), "", "", 15},
                      {page_text(language, 249), "", "", 15},
                      {page_text(language, 250), "", "", 15},
                      {page_text(language, 251), "", "", 15},
                      {page_text(language, 252), "", "", 15},
                      {page_text(language, 247), "", "", 15}},
                     true);
    size_t row = 0;
    for (const GroupRec& g : groups) {
      uint32_t id = id_value(g.grpid);
      // The link is offered only where the form would be editable. This is a convenience for the
      // user; the right itself is tested again when the form is sent.
      bool linked = level == kAcdActive || (level == kAcdSupervisor && supervises(me, id));
      // The item number must match the tree, which gives each group two entries after entry 0. Row
      // 0 is item 1 and row 2 is item 5. This holds because both pages take their groups from
      // acd_groups_list with the same level.
      std::string link = linked ? with_uid(request, Query("/acd/groups/change.html")
                                                        .add("AcdGrpId", id)
                                                        .add("Item", 2 * row + 1)
                                                        .str())
                                : "";
      Texts t = group_to_texts(g, language);
      row_start(request, row);
      cell_text(request, text_in(t, "AcdGrpName"), link);
      cell_text(request, text_in(t, "AcdGrpRnr"), link);
      for (const char* name : {"AgentAnz", "Wplanz", "QueueFill", "Nbz"}) cell_text(request, text_in(t, name));
      // This column is taken straight from the record because begrtext has no counterpart among
      // the form's texts.
      cell_text(request, option_text(kAcdGrpBegrText, language, g.begrtext));
      cell_text(request, text_in(t, "AcdGrpBtzus"));
      row_end(request);
      ++row;
    }
    page_write_table_end(request);
  }
  // Err comes either from the delete action in this same request or from the address. Only "440"
  // selects its own text; any other non-empty value shows text 449.
  if (const std::string* err = request.find_var("Err"); err && !err->empty()) {
    page_write_script_start(request);
    page_write_alert(request, page_text(language, *err == "440" ? 440 : 449));
    page_write_script_end(request);
  }
  page_write_end(request);
}

// The entry with value 0 is left out unless with_zero is set, so a list made without it cannot
// offer zero as a choice. The connection and Moh lists ask for it.
std::vector<std::string> texts_of(const OptionSet& set, uint32_t language, bool with_zero = false) {
  std::vector<std::string> out;
  for (size_t i = 0; i < set.count; ++i)
    if (with_zero || set.rows[i].value != 0) out.push_back(page_text(language, set.rows[i].text));
  return out;
}

// Several bits can be set at once, but one message is shown: the first match in the order of the
// table, which is not the numeric order. For 0x240 the bit 0x200 is met before 0x40 and gives text
// 450. A value with none of the listed bits gives 275.
int group_check_text(uint32_t bits) {
  static const std::pair<uint32_t, int> kOrder[] = {{1, 266},     {2, 267},     {4, 268},     {8, 269},
                                                    {0x10, 270},  {0x20, 271},  {0x200, 450}, {0x40, 272},
                                                    {0x80, 273},  {0x100, 274}, {0x800, 587}, {0x1000, 588},
                                                    {0x2000, 589}};
  for (const auto& [bit, text] : kOrder)
    if (bits & bit) return text;
  return 275;
}

void acd_groups_change_page(httpkit::Request& request) {
  if (acd_groups_action(request)) return;
  uint32_t language = language_of(request);
  uint32_t level = word_of(request, "acdgrpperm");
  const std::string* id_text = request.find_var("AcdGrpId");
  uint32_t grpid = 0;
  if (id_text && !id_text->empty() && !parse_id(*id_text, &grpid)) return request.error(400, "Bad group id");
  const std::string* err = request.find_var("Err");
  bool existing = id_text != nullptr;
  PageHead head;
  head.title = page_text(language, existing ? 239 : 240);
  head.header_text = html_escape(head.title);
  page_write_head(request, head);
  // Links from the list and the tree carry Item, so the tree can mark this group. Without it the
  // tree is not reloaded.
  if (const std::string* item = request.find_var("Item")) nav_reload(request, *item);
  page_write_script_start(request);
  page_write_link_function(request, "FunctionCancel", "window", with_uid(request, "/acd/groups/view.html"));
  const char* anchors[] = {"weitersuchzeit", "weiterrufzeit-agent", "weiterrufzeit-ws"};
  // Writes PopupHelp1 to PopupHelp3, one for each anchor in the order of the array.
  for (int i = 0; i < 3; ++i)
    request.write("function PopupHelp%d() { window.open('%s'); }\n", i + 1,
                  js_escape(help_path(language, std::string("acd-groups-change.html#") + anchors[i])).c_str());
  page_write_script_end(request);
  // A supervisor edits (the state of) the groups he supervises only.
  bool editable = level == kAcdActive || (level == kAcdSupervisor && existing && supervises(session_uid(), grpid));
  // The form is sent to the list page, which carries out the action and then shows the list. Only
  // a refused check leads back here, by redirect.
  page_write_form_start(request, "FormChange", "POST", with_uid(request, "/acd/groups/view.html"), "");
  page_write_buttons(request, editable ? 16 | 1 : 1, language);
  Texts texts;
  // After a refused check the user's own input is shown again, not the stored values. If no record
  // can be read, texts stays empty and the fields come out blank, because text_in returns an empty
  // text for unknown names.
  if (err && !err->empty()) {
    texts = group_texts_from_request(request);
  } else if (db()) {
    auto got = existing ? kfgr__vs_acdgrpinfo2_get(vs_id(grpid)) : kfgr__vs_acdgrpinfo2_default();
    if (got.ok) texts = group_to_texts(got.value, language);
  }
  // Two rights are kept apart here: editable opens the form and its state field, full opens the
  // remaining fields as well. A supervisor in his own group has the first without the second.
  bool full = level == kAcdActive;
  auto text = [&](int label, const char* name, int size, int max, bool always_ro = false) {
    return text_field(page_text(language, label), name, text_in(texts, name), size, max, always_ro || !full);
  };
  // Without the full level a list turns into a read-only text showing the current word, so the
  // options are used only where a choice can be made.
  auto choice = [&](int label, const char* name, std::vector<std::string> options) {
    if (!full) return text_field(page_text(language, label), name, text_in(texts, name), 15, 0, true);
    return select_field(page_text(language, label), name, options, text_in(texts, name));
  };
  std::vector<std::string> conn = texts_of(kAcdGrpVerbindungsart, language, true);
  std::vector<std::string> autohe;
  // These choices are asked from the configuration at run time instead of being taken from the
  // whole option table. If the call fails the list is empty.
  if (db()) {
    auto cand = kfgr__vs_acdgrpautoherauslist_get_cand();
    if (cand.ok)
      for (uint32_t i = 0; i < cand.value.count; ++i)
        autohe.push_back(option_text(kAcdGrpAutoHeraus, language, cand.value.values[i]));
  }
  // Built apart from the choice helper because that one locks the field for everyone below the
  // full level, while a supervisor must be able to change this state.
  FormField state = select_field(page_text(language, 197), "AcdGrpBtzus", texts_of(kAcdGrpBtzus, language),
                                 text_in(texts, "AcdGrpBtzus"));
  if (!editable) state = text_field(state.label, "AcdGrpBtzus", text_in(texts, "AcdGrpBtzus"), 15, 0, true);
  std::vector<FormField> group{
      text(194, "AcdGrpName", 15, 7),
      text(195, "AcdGrpRnr", 15, 4),
      text(196, "AgentAnz", 15, 4, true),
      state,
      choice(203, "AgSv", texts_of(kAcdGrpAgentSuchVer, language)),
      text(584, "Wsz", 15, 3),
      choice(204, "AnSv", texts_of(kAcdGrpAnrSuchVerPrio, language)),
      text(200, "QueueFill", 15, 4, true),
      text(199, "Wplanz", 15, 2),
      text(201, "Nbz", 15, 3),
      text(598, "Nbzz", 15, 3),
      choice(582, "AutHe", autohe),
      choice(606, "GrpBerOpCl", {page_text(language, 111), page_text(language, 110)}),
  };
  // The suffix is set by position: 9 is Nbz and 10 is Nbzz in the list above. Adding, removing or
  // moving a field before them means changing these indexes.
  group[9].suffix = group[10].suffix = page_text(language, 452);
  page_write_form_table(request, page_text(language, 210), group);
  page_write_form_table(request, page_text(language, 424),
                        {choice(388, "VbRso", conn), text(423, "Rso", 24, 24), choice(206, "VbRsb", conn),
                         text(423, "Rsb", 24, 24), choice(205, "VbRnz", conn), text(423, "Rnz", 24, 24),
                         text(585, "Wrzag", 15, 3), text(586, "Wrzws", 15, 3)});
  std::vector<std::string> moh = texts_of(kAcdGrpMoh, language, true);
  page_write_form_table(request, page_text(language, 422),
                        {choice(208, "VbRbt", conn), text(425, "Rbt", 24, 24), choice(207, "VbRsg", conn),
                         text(425, "Rsg", 24, 24), choice(583, "Moh", moh)});
  if (editable) {
    // Without Action the posted form does nothing, as acd_groups_action returns at once. A form
    // that is only for reading therefore gets neither Action nor the group id.
    page_write_hidden(request, "Action", existing ? "Set" : "Create");
    page_write_hidden(request, "AcdGrpId", existing ? *id_text : "0");
  }
  // The number of agents can be edited at no level, yet group_texts_from_request reads it, so it
  // is sent along as a hidden field.
  page_write_hidden(request, "AgentAnz", text_in(texts, "AgentAnz"));
  if (const std::string* item = request.find_var("Item")) page_write_hidden(request, "Item", *item);
  page_write_form_end(request);
  if (err && !err->empty()) {
    page_write_script_start(request);
    // Err holds the check's bits as a decimal number, as written by acd_groups_action;
    // group_check_text picks the one message to show.
    page_write_alert(request, page_text(language, group_check_text(decimal(*err))));
    page_write_script_end(request);
  }
  page_write_end(request);
}

void acd_groups_delete_page(httpkit::Request& request) {
  if (acd_groups_action(request)) return;
  uint32_t language = language_of(request);
  PageHead head;
  head.title = page_text(language, 241);
  head.header_text = html_escape(head.title);
  page_write_head(request, head);
  page_write_script_start(request);
  page_write_link_function(request, "FunctionCancel", "window", with_uid(request, "/acd/groups/view.html"));
  page_write_script_end(request);
  page_write_form_start(request, "FormChange", "POST", "/acd/groups/view.html", "");
  page_write_buttons(request, 16 | 1, language);
  // The level is fixed to the full one because the page table admits no other to this page, so
  // every group is offered for deletion.
  std::vector<GroupRec> groups = acd_groups_list(kAcdActive);
  size_t row = 0;
  if (!groups.empty()) {
    table_start(request);
    list_write_cells(request, "DEDEDE",
                     {{page_text(language, 194), "", "", 20},
                      {page_text(language, 195), "", "", 15},
                      {page_text(language, 196), "", "", 15},
                      {page_text(language, 199), "", "", 15},
                      {page_text(language, 197), "", "", 20},
                      {page_text(language, 243), "", "", 15}},
                     true);
    for (const GroupRec& g : groups) {
      Texts t = group_to_texts(g, language);
      row_start(request, row);
      for (const char* name : {"AcdGrpName", "AcdGrpRnr", "AgentAnz", "Wplanz", "AcdGrpBtzus"})
        cell_text(request, text_in(t, name));
      // The row number forms the name and the group id is the value. acd_groups_delete_marked
      // rebuilds the same names, so the prefix and the count from 0 must stay equal on both sides.
      cell_checkbox(request, "Id" + std::to_string(row), std::to_string(id_value(g.grpid)));
      row_end(request);
      ++row;
    }
    page_write_table_end(request);
  }
  delete_list_end(request, row);
}

void acd_nav_page(httpkit::Request& request) {
  uint32_t language = language_of(request);
  uint32_t level = word_of(request, "acdgrpperm");
  std::vector<NavItem> items{{0, page_text(language, 209), with_uid(request, "/acd/groups/view.html")}};
  uint32_t me = session_uid();
  // Entry 0 is the group list; after it each group takes two numbers, one for itself and one for
  // its agents. The second group has 3 and 4. The Item values in links elsewhere rely on this
  // scheme.
  int j = 1;
  for (const GroupRec& g : acd_groups_list(level)) {
    uint32_t id = id_value(g.grpid);
    std::string name = text_of(g.name.acdgrpname, 7);
    // Any membership is enough for a supervisor to reach the form here, even with role 1. The form
    // then decides with supervises whether it is editable or only shows the values.
    bool form = level == kAcdActive || (level == kAcdSupervisor && acd_role(me, id) != 0);
    std::string target = form ? "/acd/groups/change.html" : "/acd/groups/view.html";
    items.push_back({1, std::string(page_text(language, 210)) + " '" + name + "'",
                     with_uid(request, Query(target).add("Item", j).add("AcdGrpId", id).str())});
    items.push_back({2, std::string("    ") + page_text(language, 387) + " '" + name + "'",
                     with_uid(request, Query("/acd/agents/view.html").add("Item", j + 1).add("AcdGrpId", id).str())});
    j += 2;
  }
  page_write_nav_page(request, "/acd/nav.html", items);
}

void acd_root_page(httpkit::Request& request) {
  page_write_frameset(request, with_uid(request, "/top-bar.html"), with_uid(request, "/acd/nav.html"),
                      with_uid(request, "/acd/groups/view.html"), language_of(request));
}

// ---------------------------------------------------------------------------------------------
// Agents

std::string agent_link_vars(const httpkit::Request& request, const std::string& url) {
  // Carries the group and the session's uid from one agent page to the next, so that the user
  // returns to the list of the same group after a form, a removal or an error.
  return url_append_vars(url, request, {"AcdGrpId", "uid"});
}

// Values other than 0 and 1 are shown as question marks instead of being taken for yes.
std::string yes_no(uint32_t language, uint32_t v) {
  return v == 0 ? page_text(language, 110) : v == 1 ? page_text(language, 111) : "???";
}
std::string role_text(uint32_t language, uint32_t role) {
  switch (role) {
    case 0: return "-";
    case 1: return page_text(language, 107);
    case 2: return page_text(language, 108);
    case 3: return page_text(language, 109);
    default: return "[???]";
  }
}
// An ordinal above 20 is shown as empty. The agent form uses the same limit to decide whether the
// number can be edited, so the two must be changed together.
std::string ordinal_text(uint32_t ordinal) { return ordinal <= 20 ? std::to_string(ordinal) : ""; }

// What the agent pages need to know about a terminal: the text for its column and whether two of
// the settings are to be left out. The list, the form and the delete page obtain it through
// terminal_kind.
struct TerminalKind {
  std::string text;
  bool special = false;  // type 45 with a single terminal: no intercept or talk-along settings
};

TerminalKind terminal_kind(uint32_t language, const Agent& a) {
  TerminalKind k;
  vs_eginfo2_t e{};
  vs_tlnrnr_t rnr{};
  // Both structures start zeroed. If the agent has no number or the terminal is not found, e stays
  // zero and the function falls through to text 103 with special unset.
  std::memcpy(rnr.tlnrnr, a.rnr, 4);
  if (a.rnr[0] && db()) {
    auto found = kfgr__vs_eginfo2_find(rnr);
    if (found.ok) e = found.value;
  }
  // A non-zero egtyphw names the terminal directly. Otherwise egtyp is reduced to three texts: 2
  // gives 102, the listed types such as 13 or 40 give 101, and everything else, 45 included, gives
  // 103.
  if (e.egtyphw != 0) {
    k.text = terminal_type_text(language, e.egtyphw);
  } else {
    uint32_t type = e.egtyp;
    k.text = page_text(language, type == 2 ? 102 : (type == 13 || type == 40 || type == 41 || type == 46 ||
                                                     type == 47 || type == 48)
                                                        ? 101
                                                        : 103);
  }
  // Tested apart from the text, so a terminal that got its name from egtyphw can still be special.
  k.special = e.egtyp == 45;
  return k;
}

// The membership array has a fixed size and unused slots may lie between used ones, so loops must
// test each slot and cannot stop at the first empty one.
bool used(const kfgr_acdagentgrp_t& m) { return m.grpname[0] != 0; }

// Defines the script functions for the page's buttons. Cancel leads the full and the supervisor
// level back to the agent list, and the others to the start page.
void acd_agents_nav_script(httpkit::Request& request, uint32_t level) {
  page_write_script_start(request);
  page_write_link_function(request, "FunctionCreate", "window", agent_link_vars(request, "/acd/agents/add.html"));
  page_write_link_function(request, "FunctionDelete", "window", agent_link_vars(request, "/acd/agents/delete.html"));
  page_write_link_function(request, "FunctionCancel", "window",
                           agent_link_vars(request, level == kAcdActive || level == kAcdSupervisor
                                                        ? "/acd/agents/view.html"
                                                        : "/"));
  page_write_script_end(request);
}

void acd_agents_view_page(httpkit::Request& request) {
  uint32_t language = language_of(request);
  uint32_t level = word_of(request, "acdagperm");
  uint32_t grpid = 0;
  const std::string* grp_text = request.find_var("AcdGrpId");
  if (grp_text && !grp_text->empty() && !parse_id(*grp_text, &grpid)) return request.error(400, "Bad group id");
  uint32_t me = session_uid();
  // This concerns the one group being shown. In the list of all agents grpid is 0, so a supervisor
  // finds only his own row linked there.
  bool supervisor = grpid && supervises(me, grpid);
  PageHead head;
  head.title = page_text(language, 39);
  head.header_text = html_escape(page_text(language, 260));
  page_write_head(request, head);
  std::vector<Agent> agents = acd_agents_list(grpid);
  if (level == kAcdActive) {
    acd_agents_nav_script(request, level);
    page_write_buttons(request, 0x20 | 0x40, language);
  }
  if (!agents.empty()) {
    table_start(request);
    std::vector<ListCell> header{{page_text(language, 29), "", "", 20}};
    for (int t : {30, 33, 34, 35, 242, 435, 599, 600, 601, 602}) header.push_back({page_text(language, t), "", "", 15});
    list_write_cells(request, "DEDEDE", header, true);
    size_t row = 0;
    for (const Agent& a : agents) {
      TerminalKind kind = terminal_kind(language, a);
      // An agent may always open his own record. Whether he can change anything in it is decided
      // per membership in the form and again when it is written.
      bool linked = level == kAcdActive || supervisor || a.uid == me;
      std::string link = linked ? agent_link_vars(request, Query("/acd/agents/change.html").add("acdagtid", a.uid).str())
                                : "";
      // One entry per membership goes into each of these lists, so the lines of the columns stand
      // side by side. A value that does not apply is added as an empty text, not skipped, or the
      // lines below it would move up.
      std::vector<std::string> roles, names, st, ord, pwa, mon, prot, talk;
      for (const auto& m : a.grp) {
        if (!used(m)) continue;
        roles.push_back(role_text(language, m.acdagrol));
        names.push_back(text_of(m.grpname, 7));
        st.push_back(yes_no(language, m.acdagst));
        ord.push_back(ordinal_text(m.ordinal));
        pwa.push_back(yes_no(language, m.acdagpwa));
        mon.push_back(kind.special ? "" : yes_no(language, m.acdagmon));
        prot.push_back(yes_no(language, m.acdagprot));
        talk.push_back(kind.special ? "" : yes_no(language, m.acdagtalk));
      }
      row_start(request, row++);
      cell_text(request, text_of(a.name, 64), link);
      cell_text(request, text_of(a.rnr, 4), link);
      cell_lines(request, roles);
      cell_lines(request, names);
      cell_text(request, kind.text);
      for (const auto* lines : {&st, &ord, &pwa, &mon, &prot, &talk}) cell_lines(request, *lines);
      row_end(request);
    }
    page_write_table_end(request);
  }
  page_write_end(request);
}

// The agent form (add or change).
void acd_agents_form(httpkit::Request& request, bool add) {
  uint32_t language = language_of(request);
  uint32_t level = word_of(request, "acdagperm");
  uint32_t me = session_uid();
  Agent a{};
  uint32_t agent_id = 0, grpid = 0;
  request_id(request, "AcdGrpId", &grpid);
  bool have = false;
  // After a failed write the refused record comes back with the request and is shown again, so the
  // user's changes are not lost. This must be tested first, ahead of both the default and the
  // stored record.
  if (number_of(request, "kfgrerr") != 0) {
    have = page_read_record(request, &a, sizeof a) == sizeof a;
  } else if (add) {
    if (db()) {
      // The group id is handed to the default, so a new agent opened from a group's list starts
      // from a record made for that group.
      auto d = kfgr__vs_acdagentinfo2_default(grpid);
      have = d.ok;
      if (have) a = d.value;
    }
  } else if (request_id(request, "acdagtid", &agent_id) && db()) {
    auto got = kfgr__vs_acdagentinfo2_get(agent_id);
    have = got.ok;
    if (have) a = got.value;
  }
  // Covers every failure above: no id, no database, an unknown agent or a returned record of the
  // wrong size. It must come before the page head, as a redirect is no longer possible once the
  // page has begun.
  if (!have) return request.redirect(agent_link_vars(request, "/acd/agents/view.html"));
  TerminalKind kind = terminal_kind(language, a);
  PageHead head;
  head.title = page_text(language, 39);
  head.header_text = html_escape(page_text(language, add ? 263 : 262));
  page_write_head(request, head);
  if (add) {
    page_write_script_start(request);
    page_write_file(request, "/jscripts/check_number.js");
    page_write_script_end(request);
  }
  page_write_form_start(request, "FormChange", "POST", add ? "/acd/agents/cgi-bin/acdag-add" : "/acd/agents/cgi-bin/acdag-change",
                        add ? "return FunctionValidate()" : "");
  acd_agents_nav_script(request, level);
  page_write_buttons(request, 16 | 1, language);
  page_write_hidden(request, "acdagtid", std::to_string(a.uid));
  // The whole record travels with the form and is read back by acd_agents_write. When adding it is
  // the base of the new agent; when changing below the full level only its uid is used.
  page_write_record(request, &a, sizeof a);
  for (const char* name : {"AcdGrpId", "uid"})
    if (const std::string* v = request.find_var(name)) page_write_hidden(request, name, *v);
  std::vector<FormField> top;
  if (!add) top.push_back(text_field(page_text(language, 29), "name", text_of(a.name, 64), 20, 0, true));
  // The number can be entered only while adding; for an existing agent the field is read-only and
  // acd_agents_write takes no number from the form.
  top.push_back(text_field(page_text(language, 30), "acdagrnr", text_of(a.rnr, 4), 4, 4, !add));
  page_write_form_table(request, "", top);
  table_start(request);
  std::vector<ListCell> header{{page_text(language, 194), "", "", kind.special ? 30 : 20}};
  for (int t : {195, 242, 33, 36, 435, 599}) header.push_back({page_text(language, t), "", "", 15});
  // For a special terminal this column and the one for text 602 stay in place but lose their
  // heading and shrink to width 1, so that the cells of each row still line up.
  header.push_back({kind.special ? "" : page_text(language, 600), "", "", kind.special ? 1 : 15});
  header.push_back({page_text(language, 601), "", "", 15});
  header.push_back({kind.special ? "" : page_text(language, 602), "", "", kind.special ? 1 : 15});
  list_write_cells(request, "DEDEDE", header, true);
  bool full = level == kAcdActive;
  bool own = a.uid == me;
  // A value that may not be edited is shown as text and sent as a hidden field of the same name,
  // so the posted form carries it either way. Only a value of exactly 1 is shown ticked.
  auto box = [&](const std::string& name, uint32_t value, bool editable) {
    if (editable) {
      request.write("<TD ALIGN=center><INPUT TYPE='checkbox' NAME='%s' VALUE='1'%s></TD>\n", name.c_str(),
                    value == 1 ? " CHECKED" : "");
    } else {
      cell_text(request, yes_no(language, value));
      page_write_hidden(request, name, std::to_string(value));
    }
  };
  size_t row = 0;
  // The field names use the slot number n, not the row. With slots 0 and 2 in use the table has
  // two rows, but the fields are acdagst0 and acdagst2, which is how acd_agents_write finds the
  // right slot again.
  for (size_t n = 0; n < KFGR_ACDAGENT_GROUPS; ++n) {
    const auto& m = a.grp[n];
    if (!used(m)) continue;
    std::string k = std::to_string(n);
    row_start(request, row++);
    cell_text(request, text_of(m.grpname, 7));
    cell_text(request, text_of(m.grprnr, 4));
    // Three ways to the exclusion box: the full level, a supervisor in a group he supervises, or
    // an agent in his own record where acdagacsw is 1. acd_agents_write applies the same rule to
    // the stored record, so a change here needs one there.
    bool may_exclude = full || (level == kAcdSupervisor && supervises(me, m.grpid)) ||
                       (level == kAcdAgent && own && m.acdagacsw == 1);
    box("acdagst" + k, m.acdagst, may_exclude);
    if (full) {
      request.write("<TD ALIGN=center><SELECT NAME='acdagrol%s' SIZE='1'>", k.c_str());
      // Only the roles 1 to 3 are offered. Role 0 cannot be chosen, and the write takes a posted 0
      // to mean no change.
      for (uint32_t r = 1; r <= 3; ++r)
        request.write("<OPTION %sVALUE='%u'>%s</OPTION>", m.acdagrol == r ? "SELECTED " : "", r,
                      html_escape(role_text(language, r)).c_str());
      request.write("</SELECT></TD>\n");
    } else {
      cell_text(request, role_text(language, m.acdagrol));
      page_write_hidden(request, "acdagrol" + k, std::to_string(m.acdagrol));
    }
    box("acdagacsw" + k, m.acdagacsw, full);
    // Only an ordinal up to 20 gets an input field. A larger one is shown as empty, but its real
    // value goes along hidden, so that saving the form does not lose it.
    if (full && m.ordinal <= 20) {
      request.write("<TD ALIGN=center><INPUT TYPE='text' NAME='ordinal%s' VALUE='%u' SIZE='4' MAXLENGTH='2'></TD>\n",
                    k.c_str(), m.ordinal);
    } else {
      cell_text(request, ordinal_text(m.ordinal));
      page_write_hidden(request, "ordinal" + k, std::to_string(m.ordinal));
    }
    box("acdagpwa" + k, m.acdagpwa, full);
    // For a special terminal an empty cell keeps the columns in line, and no field of this name is
    // sent, neither as a box nor hidden.
    if (kind.special) cell_text(request, "");
    else box("acdagmon" + k, m.acdagmon, full);
    box("acdagprot" + k, m.acdagprot, full);
    if (kind.special) cell_text(request, "");
    else box("acdagtalk" + k, m.acdagtalk, full);
    row_end(request);
  }
  page_write_table_end(request);
  page_write_form_end(request);
  // Only the add form has a number to type in, so only it defines the check that its submit
  // handler calls. The name given here must be that of the input field above.
  if (add) {
    FormField number;
    number.label = page_text(language, 30);
    number.name = "acdagrnr";
    number.validation = 1 | 2;
    page_write_script_start(request);
    page_write_validate_script(request, {number}, "", language);
    request.write("document.FormChange.acdagrnr.focus();\n");
    page_write_script_end(request);
  }
  if (uint32_t code = number_of(request, "kfgrerr")) page_write_config_error(request, language, code);
  page_write_end(request);
}

void acd_agents_add_page(httpkit::Request& request) { acd_agents_form(request, true); }
void acd_agents_change_page(httpkit::Request& request) { acd_agents_form(request, false); }

// The add and change actions.
void acd_agents_write(httpkit::Request& request, bool add) {
  std::string list = agent_link_vars(request, "/acd/agents/view.html");
  // Tested before the record is read, so a request without a valid form token changes nothing at
  // any level.
  if (!action_token_ok(request)) return request.error(403, "Form token missing or wrong");
  uint32_t level = word_of(request, "acdagperm");
  uint32_t me = session_uid();
  Agent posted{};
  // A record is accepted only with exactly the size of the structure; anything shorter would leave
  // part of posted zeroed.
  if (page_read_record(request, &posted, sizeof posted) != sizeof posted) return request.redirect(list);
  Agent rec = posted;
  if (add) {
    // The page table already asks for the full level here; the test is repeated so that the create
    // call does not depend on that table alone.
    if (level != kAcdActive) return request.redirect(list);
    put_text(rec.rnr, 4, request.get_var("acdagrnr"));
  }
  // A cleared checkbox is missing from the request, so each flag is asked for by name in every
  // slot; there is no other sign that the user has removed the tick.
  auto form_flag = [&](const char* name, size_t n) { return flag_of(request, name + std::to_string(n)); };
  if (level == kAcdActive) {
    for (size_t n = 0; n < KFGR_ACDAGENT_GROUPS; ++n) {
      auto& m = rec.grp[n];
      m.acdagst = form_flag("acdagst", n);
      m.acdagacsw = form_flag("acdagacsw", n);
      // Zero or a missing field leaves the role that came with the record, since 0 is not a role
      // the form can offer.
      if (uint32_t role = number_of(request, "acdagrol" + std::to_string(n))) m.acdagrol = role;
      // Here 0 can be a real entry, so the presence of the field is tested instead of its value.
      // Without the field the record's ordinal is kept.
      if (request.find_var("ordinal" + std::to_string(n))) m.ordinal = number_of(request, "ordinal" + std::to_string(n));
      m.acdagpwa = form_flag("acdagpwa", n);
      m.acdagmon = form_flag("acdagmon", n);
      m.acdagprot = form_flag("acdagprot", n);
      m.acdagtalk = form_flag("acdagtalk", n);
    }
  } else {
    // Below the full level the stored record is the base, and only the exclusion of the
    // memberships the user may switch comes from the form.
    if (!db()) return request.redirect(list);
    // Only the uid is taken from the posted record. All that is written back comes from the stored
    // one, so other posted values have no effect at these levels.
    auto stored = kfgr__vs_acdagentinfo2_get(posted.uid);
    if (!stored.ok) return request.redirect(list);
    rec = stored.value;
    // An agent reaches only his own record, whatever uid was posted. A supervisor passes here and
    // is limited by group in the loop below.
    if (level == kAcdAgent && rec.uid != me) return request.redirect(list);
    bool changed = false;
    for (size_t n = 0; n < KFGR_ACDAGENT_GROUPS; ++n) {
      auto& m = rec.grp[n];
      if (!used(m)) continue;
      // The right is judged by the stored membership, not by what the form showed. If the agent's
      // permission to switch was withdrawn while the form was open, the slot is skipped.
      bool may = level == kAcdSupervisor ? supervises(me, m.grpid) : m.acdagacsw == 1;
      if (!may) continue;
      uint32_t v = form_flag("acdagst", n);
      changed = changed || v != m.acdagst;
      m.acdagst = v;
    }
    // Without a real difference nothing is written, which also covers a user who may not switch
    // any of the memberships.
    if (!changed) return request.redirect(list);
  }
  if (!db()) return request.redirect(list);
  uint32_t grpid = 0;
  request_id(request, "AcdGrpId", &grpid);
  auto result = add ? kfgr__vs_acdagent_create2(rec, grpid) : kfgr__vs_acdagentinfo2_set(rec);
  if (result.ok) return request.redirect(list);
  Query url(add ? "/acd/agents/add.html" : "/acd/agents/change.html");
  // Packs the refused record into the address next to the error code. The form sees kfgrerr,
  // unpacks the record and shows the message, which closes the loop back to the user.
  url.add("kfgrerr", result.errorinfo.code).add("data", record_seal(&rec, sizeof rec));
  // A new agent has no record to look up, so the id is added only for a change.
  if (!add) url.add("acdagtid", rec.uid);
  request.redirect(agent_link_vars(request, url.str()));
}

void acd_agents_add_cgi(httpkit::Request& request) { acd_agents_write(request, true); }
void acd_agents_change_cgi(httpkit::Request& request) { acd_agents_write(request, false); }

void acd_agents_delete_page(httpkit::Request& request) {
  uint32_t language = language_of(request);
  uint32_t level = word_of(request, "acdagperm");
  uint32_t grpid = 0;
  request_id(request, "AcdGrpId", &grpid);
  PageHead head;
  head.title = page_text(language, 39);
  head.header_text = html_escape(page_text(language, 261));
  page_write_head(request, head);
  // With a group id only that group's agents are listed; without a valid one grpid stays 0 and the
  // list holds every agent.
  std::vector<Agent> agents = acd_agents_list(grpid);
  page_write_form_start(request, "FormChange", "POST", "/acd/agents/cgi-bin/acdag-remove", "");
  acd_agents_nav_script(request, level);
  page_write_buttons(request, 16 | 1, language);
  size_t row = 0;
  if (!agents.empty()) {
    table_start(request);
    std::vector<ListCell> header{{page_text(language, 29), "", "", 22}};
    for (int t : {30, 33, 34, 35, 36, 259}) header.push_back({page_text(language, t), "", "", 13});
    list_write_cells(request, "DEDEDE", header, true);
    for (const Agent& a : agents) {
      std::vector<std::string> roles, names, sw;
      for (const auto& m : a.grp) {
        if (!used(m)) continue;
        roles.push_back(role_text(language, m.acdagrol));
        names.push_back(text_of(m.grpname, 7));
        sw.push_back(yes_no(language, m.acdagacsw));
      }
      row_start(request, row);
      cell_text(request, text_of(a.name, 64));
      cell_text(request, text_of(a.rnr, 4));
      cell_lines(request, roles);
      cell_lines(request, names);
      cell_text(request, terminal_kind(language, a).text);
      cell_lines(request, sw);
      // The row number makes the name and the uid the value. The number of rows follows in
      // acdagcnt, so acd_agents_remove_cgi knows how many names to try.
      cell_checkbox(request, "acdagtid" + std::to_string(row), std::to_string(a.uid));
      row_end(request);
      ++row;
    }
    page_write_table_end(request);
  }
  page_write_hidden(request, "acdagcnt", std::to_string(row));
  for (const char* name : {"AcdGrpId", "uid"})
    if (const std::string* v = request.find_var(name)) page_write_hidden(request, name, *v);
  page_write_form_end(request);
  if (uint32_t code = number_of(request, "kfgrerr")) page_write_config_error(request, language, code);
  page_write_end(request);
}

void acd_agents_remove_cgi(httpkit::Request& request) {
  if (!action_token_ok(request)) return request.error(403, "Form token missing or wrong");
  uint32_t grpid = 0;
  request_id(request, "AcdGrpId", &grpid);
  // The count comes from the request and is capped, which bounds the loop whatever number is sent.
  // With no count nothing is removed.
  uint32_t count = std::min<uint32_t>(number_of(request, "acdagcnt"), 10000);
  for (uint32_t n = 0; n < count; ++n) {
    uint32_t uid = 0;
    // Skips the rows that were not ticked, for which the browser sends no field, as well as an id
    // of 0.
    if (!request_id(request, "acdagtid" + std::to_string(n), &uid) || uid == 0) continue;
    if (!db()) break;
    // The group goes along with the uid and is 0 when the page was opened for all agents.
    auto r = kfgr__vs_acdagent_delete(uid, grpid);
    // The first failure ends the run. Agents removed before it stay removed, and the delete page
    // is opened again with the error code and a freshly read list.
    if (!r.ok)
      return request.redirect(agent_link_vars(
          request, Query("/acd/agents/delete.html").add("kfgrerr", r.errorinfo.code).str()));
  }
  request.redirect(agent_link_vars(request, "/acd/agents/view.html"));
}

std::shared_ptr<PageFamily> groups_family() {
  auto family = std::make_shared<PageFamily>();
  // This must be the name that the group handlers pass to word_of, because they take the user's
  // level from it. The agent pages have a variable of their own, so a user can hold different
  // levels in the two areas.
  family->permission_variable = "acdgrpperm";
  family->category = kCategoryAcd;
  family->allowed = acd_rights_check;
  // Each row ties a path to its handler and to the lowest level admitted, which acd_rights_check
  // compares with the user's level. The change page is open from the supervisor level, so an agent
  // cannot reach it although he sees his groups in the list.
  family->rows = {
      {"/acd/groups/view.html", acd_groups_view_page, kAcdPassive},
      {"/acd/groups/change.html", acd_groups_change_page, kAcdSupervisor},
      {"/acd/groups/delete.html", acd_groups_delete_page, kAcdActive},
      {"/acd", acd_root_page, kAcdPassive},
      {"/acd/nav.html", acd_nav_page, kAcdPassive},
  };
  return family;
}

std::shared_ptr<PageFamily> agents_family() {
  auto family = std::make_shared<PageFamily>();
  family->permission_variable = "acdagperm";
  family->category = kCategoryAcd;
  family->allowed = acd_rights_check;
  // Changing starts at the agent level, since an agent may switch himself, while adding and
  // removing need the full level. A form and the action it posts to carry the same level and
  // should be changed as a pair.
  family->rows = {
      {"/acd/agents/cgi-bin/acdag-change", acd_agents_change_cgi, kAcdAgent, true},
      {"/acd/agents/change.html", acd_agents_change_page, kAcdAgent},
      {"/acd/agents/cgi-bin/acdag-add", acd_agents_add_cgi, kAcdActive, true},
      {"/acd/agents/add.html", acd_agents_add_page, kAcdActive},
      {"/acd/agents/cgi-bin/acdag-remove", acd_agents_remove_cgi, kAcdActive, true},
      {"/acd/agents/delete.html", acd_agents_delete_page, kAcdActive},
      {"/acd/agents/view.html", acd_agents_view_page, kAcdPassive},
  };
  return family;
}

}  // namespace

// The single entry point of this code: it hooks both page families into the handler chain with the
// same session seams. Everything else stands in the unnamed namespace and is reached only through
// the paths in the two tables.
void register_acd_pages(httpkit::HandlerChain& chain, const SessionSeams& seams) {
  register_family(chain, groups_family(), seams);
  register_family(chain, agents_family(), seams);
}

}  // namespace web
