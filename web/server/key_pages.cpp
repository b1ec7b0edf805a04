// The key pages of system telephones: the key blocks of the terminal overview, the key page
// with its labels, and adding, changing and deleting the destination-key functions of a
// function key. "/um/users/keyadd.html" and its handler serve SIP telephones too: with
// "sipphid" and no terminal id they go to the SIP key editor.
#include "web/request_db.h"
#include "web/key_pages.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "feature_common.h"
#include "key_pages_internal.h"
#include "kfgr/keys.h"
#include "kfgr/terminals.h"
#include "web/rights.h"
#include "web/routines.h"
#include "web/texts.h"

namespace web {

namespace keys {

using namespace feature;

int db() { return webs_db_open(); }

bool change_level(uint32_t word) { return word == kUmOwnData || word == kUmSupervisor || word == kUmFull; }

void redirect_user_list(httpkit::Request& request) { request.redirect(with_uid(request, "/um/users/view.html")); }

void error_redirect(httpkit::Request& request, uint32_t code, const User* user, uint32_t umuerr) {
  if (!user) return redirect_user_list(request);
  User record = *user;
  std::memset(record.pwcrypted, 0, sizeof record.pwcrypted);
  std::string url = "/um/users/change.html?userid=" + std::to_string(record.uid);
  url += code ? "&kfgrerr=" + std::to_string(code) : "&umuerr=" + std::to_string(umuerr);
  url += "&data=" + url_component(record_seal(&record, sizeof record));
  request.redirect(with_uid(request, url));
}

std::string text_var(const httpkit::Request& request, const char* name) {
  const std::string* v = request.find_var(name);
  return v ? *v : std::string();
}

bool open_user(httpkit::Request& request, User* user) {
  uint32_t userid = 0;
  if (!request_id(request, "userid", &userid)) return redirect_user_list(request), false;
  // At the own-data level only the session's own keys are shown or changed: reads are checked as
  // strictly as writes.
  if (word_of(request, "umuperm") == kUmOwnData && userid != session_uid()) return redirect_user_list(request), false;
  if (!db()) return database_busy(request), false;
  auto got = kfgr__vs_userinfo3_get(userid);
  if (!got.ok) {
    User zero{};
    zero.uid = userid;
    return error_redirect(request, got.errorinfo.code, &zero), false;
  }
  *user = got.value;
  return true;
}

bool terminal_of_user(const User& user, uint32_t egid) {
  vs_tlnrnr_t rnr{};
  std::memcpy(rnr.tlnrnr, user.rnr, sizeof rnr.tlnrnr);
  if (!egid || !rnr.tlnrnr[0] || !db()) return false;
  auto list = kfgr__vs_pareginfolist_find(rnr);
  if (!list.ok) return false;
  for (u_int i = 0; i < list.value.vs_eginfo2list_t_len; ++i)
    if (id_value(list.value.vs_eginfo2list_t_val[i].egid) == egid) return true;
  return false;
}

bool key_of_device(uint32_t device, uint32_t taid) {
  if (!taid || !db()) return false;
  auto list = kfgr__vs_taidlist_get(vs_id(device));
  if (!list.ok) return false;
  for (u_int i = 0; i < list.value.vs_taidlist_t_len; ++i)
    if (id_value(list.value.vs_taidlist_t_val[i]) == taid) return true;
  return false;
}

namespace {

// ---------------------------------------------------------------------------------------------
// Positions and labels

struct Position {
  uint32_t block = 0, level = 0, key = 0;
};

bool position_parse(const std::string& text, Position* p) {
  unsigned b = 0, l = 0, k = 0;
  char tail = 0;
  if (std::sscanf(text.c_str(), "%u/ %u/ %u%c", &b, &l, &k, &tail) != 3) return false;
  *p = {b, l, k};
  return true;
}

bool modules36(const vs_eginfo2_t& eg) { return (eg.adapter & 0x2000) && (eg.adapter & 0x200); }

// The label number of a module key: 2 * level + column half.
uint32_t layer_index(const Position& p, bool wide) { return 2 * p.level + (p.key > (wide ? 18u : 10u) ? 1 : 0); }

bool layer_position(const Position& p, bool wide) {
  return p.block >= 1 && p.block <= 3 && p.level <= 2 && p.key >= 1 && p.key <= (wide ? 36u : 20u);
}

vs_beistinfo_t& module_of(vs_egbeistinfo_t& labels, uint32_t block) {
  return block == 1 ? labels.beist1 : block == 2 ? labels.beist2 : labels.beist3;
}

std::string key_layer_label_get(uint32_t egid, bool wide, const Position& p) {
  if (!layer_position(p, wide) || !db()) return "";
  auto got = kfgr__vs_egbeistinfo_get(vs_id(egid));
  if (!got.ok) return "";
  const auto& label = module_of(got.value, p.block).lbl[layer_index(p, wide)];
  return text_of(label, sizeof label);
}

std::string key_function_text(uint32_t language, const vs_tainfo2_t& key, const std::vector<vs_talminfo2_t>& fns,
                              bool with_destination) {
  if (key.typ != 9) {
    return phone_key_kind_text(language, static_cast<uint32_t>(key.typ));
  }
  if (fns.size() == 1) {
    std::string text = feature_key_function_text(language, static_cast<uint32_t>(fns[0].lm));
    if (with_destination && fns[0].lm == 35) text += ": " + text_of(fns[0].zielrnr.zielrnr, 25);
    return text;
  }
  if (fns.empty()) return page_text(language, 878);
  if (key.ftaattr.verknart == VS_TALMVERKNART_VERKETTEN) return page_text(language, 815);
  if (key.ftaattr.verknart == VS_TALMVERKNART_STAPELN) return page_text(language, 814);
  return "";
}

std::string function_kind_line(uint32_t language, const vs_tainfo2_t& key, size_t count, uint32_t number) {
  if (key.typ != 9) return "";
  if (key.ftaattr.verknart == VS_TALMVERKNART_VERKETTEN) return page_text(language, 815);
  if (key.ftaattr.verknart == VS_TALMVERKNART_STAPELN || count < number) return page_text(language, 814);
  return "";
}

}  // namespace

std::string phone_key_kind_text(uint32_t language, uint32_t kind) {
  static const char* const kTexts[] = {"",
                                       "I (internal key)",
                                       "Ix (internal key with call no.)",
                                       "MI (multiple internal key)",
                                       "Ex (external key with number)",
                                       "ME (multiple external key)",
                                       "DS (direct call with signalling)",
                                       "DT (direct call team)",
                                       "DP (direct call partner)"};
  if (kind == 0) return page_text(language, 878);
  if (kind <= 8) return kTexts[kind];
  if (kind == 10) return "(Al) Alarm key";
  return "?";
}

}  // namespace keys

std::string key_position_display(const std::string& tapos) {
  keys::Position p;
  if (!keys::position_parse(tapos, &p)) return tapos;
  std::string out = p.block >= 1 && p.block <= 3 ? std::string(1, static_cast<char>('A' + p.block - 1)) : " ";
  out += std::to_string(p.key) + "/" + (p.level ? std::to_string(p.level) : "-");
  return out;
}

namespace {

using namespace feature;
using namespace keys;

// The request's user, terminal and key, each checked against the one before.
struct Opened {
  User user{};
  vs_eginfo2_t eg{};
  uint32_t egid = 0, taid = 0;
  vs_tainfo2_t key{};
  std::vector<vs_talminfo2_t> functions;
};

bool open_terminal(httpkit::Request& request, bool with_key, Opened* o) {
  if (!open_user(request, &o->user)) return false;
  if (!request_id(request, "egid", &o->egid)) return redirect_user_list(request), false;
  if (!terminal_of_user(o->user, o->egid)) return redirect_user_list(request), false;
  if (!db()) return database_busy(request), false;
  auto eg = kfgr__vs_eginfo2_get(vs_id(o->egid));
  if (!eg.ok) return error_redirect(request, eg.errorinfo.code, &o->user), false;
  o->eg = eg.value;
  if (!with_key) return true;
  if (!request_id(request, "taid", &o->taid)) return redirect_user_list(request), false;
  if (!key_of_device(o->egid, o->taid)) return redirect_user_list(request), false;
  // The key position named on the form must be the key's own.
  Position p;
  if (const std::string* tapos = request.find_var("tapos"); tapos && !position_parse(*tapos, &p))
    return redirect_user_list(request), false;
  auto key = kfgr__vs_tainfo2_get(vs_id(o->taid));
  if (!key.ok) return error_redirect(request, key.errorinfo.code, &o->user), false;
  o->key = key.value;
  const auto& list = key.value.ftaattr.infolist;
  if (key.value.typ == 9 && list.vs_talminfo2list_t_val)
    o->functions.assign(list.vs_talminfo2list_t_val, list.vs_talminfo2list_t_val + list.vs_talminfo2list_t_len);
  return true;
}

// Writes the key with `functions` as its function list.
kfgr_result_t<vs_bool_t> key_write(vs_tainfo2_t key, std::vector<vs_talminfo2_t>& functions) {
  key.ftaattr.infolist.vs_talminfo2list_t_len = static_cast<u_int>(functions.size());
  key.ftaattr.infolist.vs_talminfo2list_t_val = functions.data();
  if (!db()) {
    kfgr_result_t<vs_bool_t> r;
    kfgr_status_set_error(r, 11);
    return r;
  }
  return kfgr__vs_tainfo2_set(key);
}

vs_talminfo2_t destination_key(const std::string& label, const std::string& destination) {
  vs_talminfo2_t f{};
  put_text(f.talabel.talabel, sizeof f.talabel.talabel, label);
  put_text(f.zielrnr.zielrnr, sizeof f.zielrnr.zielrnr, destination);
  f.lm = static_cast<vs_talm_t>(35);
  return f;
}

// The layer label of the request's position; false when the request was answered.
bool layer_label_write(httpkit::Request& request, const Opened& o, bool code_on_failure) {
  Position p;
  if (!position_parse(text_var(request, "tapos"), &p)) return true;
  const bool wide = modules36(o.eg);
  if (p.block < 1 || p.block > 3 || p.level > 2 || p.key > 36) return true;
  if (!db()) return database_busy(request), false;
  auto labels = kfgr__vs_egbeistinfo_get(vs_id(o.egid));
  if (!labels.ok) return error_redirect(request, code_on_failure ? labels.errorinfo.code : 0, &o.user), false;
  const std::string* text = request.find_var("talaylabel");
  if (!text) return true;
  auto& label = module_of(labels.value, p.block).lbl[layer_index(p, wide)];
  put_text(label, sizeof label, *text, 11);
  labels.value.egid = vs_id(o.egid);
  if (db()) kfgr__vs_egbeistinfo_set(labels.value);
  return true;
}

std::string key_link(const httpkit::Request& request, const char* page, const Opened& o, int talmpos = 0) {
  Query q(page);
  q.add("userid", o.user.uid).add("egid", o.egid).add("taid", o.taid).add("tapos", text_var(request, "tapos"));
  if (talmpos) q.add("talmpos", static_cast<uint64_t>(talmpos));
  return with_uid(request, q.str());
}

std::string egview_link(const httpkit::Request& request, const Opened& o) {
  return with_uid(request, Query("/um/users/egview.html").add("userid", o.user.uid).add("egid", o.egid).str());
}

void head(httpkit::Request& request, uint32_t language, const std::string& heading) {
  PageHead h;
  h.title = page_text(language, 341);
  h.header_text = html_escape(heading);
  page_write_head(request, h);
}

void headline(httpkit::Request& request, const std::string& text) {
  if (text.empty()) return;
  request.write("<P CLASS='headerline'>%s</P>\n", html_escape(text).c_str());
}

std::string user_terminal_line(uint32_t language, const Opened& o) {
  return std::string(page_text(language, 343)) + ": " + text_of(o.user.loginname, 8) + " / " +
         page_text(language, 30) + ": " + text_of(o.eg.rnr.tlnrnr, 4) + " / " + page_text(language, 35) + ": " +
         terminal_type_text(language, static_cast<uint32_t>(o.eg.egtyphw));
}

void hidden_key_fields(httpkit::Request& request, const Opened& o) {
  page_write_hidden(request, "userid", std::to_string(o.user.uid));
  page_write_hidden(request, "egid", std::to_string(o.egid));
  page_write_hidden(request, "taid", std::to_string(o.taid));
  page_write_hidden(request, "tapos", text_var(request, "tapos"));
  page_write_hidden(request, "uid", text_var(request, "uid"));
}

bool layer_row_shown(const httpkit::Request& request, const Opened& o) {
  Position p;
  return position_parse(text_var(request, "tapos"), &p) && p.block >= 1 && p.block <= 3 && o.eg.egtyphw != 9 &&
         o.eg.egtyphw != 6;
}

std::string current_layer_label(const httpkit::Request& request, const Opened& o) {
  Position p;
  if (!position_parse(text_var(request, "tapos"), &p)) return "";
  return key_layer_label_get(o.egid, modules36(o.eg), p);
}

bool write_allowed(httpkit::Request& request) {
  if (csrf_valid(request)) return true;
  request.error(403, "Form token missing or wrong");
  return false;
}

// ---------------------------------------------------------------------------------------------
// Key page

// A function key stores its label with its functions: without any it has nowhere to keep one.
bool takes_label(const Opened& o) { return !(o.key.typ == 9 && o.functions.empty()); }

void um_users_keyview_page(httpkit::Request& request) {
  uint32_t language = language_of(request);
  Opened o;
  if (!open_terminal(request, true, &o)) return;
  bool change = change_level(word_of(request, "umuperm"));
  bool fkey = o.key.typ == 9;
  head(request, language, plain(page_text(language, 889)) + ":   " + key_position_display(text_var(request, "tapos")));
  page_write_script_start(request);
  page_write_link_function(request, "FunctionCreate", "window",
                           key_link(request, "/um/users/keyadd.html", o, static_cast<int>(o.functions.size()) + 1));
  page_write_link_function(request, "FunctionDelete", "window", key_link(request, "/um/users/keydelete.html", o));
  page_write_link_function(request, "FunctionBack", "window", egview_link(request, o));
  page_write_script_end(request);
  headline(request, function_kind_line(language, o.key, o.functions.size(), 0));
  headline(request, std::string(page_text(language, 832)) + ": " + text_of(o.eg.rnr.tlnrnr, 4) + " (" +
                        terminal_type_text(language, static_cast<uint32_t>(o.eg.egtyphw)) + "), " +
                        page_text(language, 343) + ": " + text_of(o.user.loginname, 8));
  page_write_form_start(request, "FormChange", "POST", "/um/users/cgi-bin/umu-keyview", "");
  if (change) {
    uint32_t flags = 0x410;
    if (fkey) flags |= 0x4;
    if (fkey && o.functions.size() < 5 && o.key.ftaattr.verknart != VS_TALMVERKNART_VERKETTEN) flags |= 0x20;
    page_write_buttons(request, flags, language);
  }
  hidden_key_fields(request, o);
  std::vector<FormField> fields;
  if (!fkey)
    fields.push_back(text_field(page_text(language, 892), "", key_function_text(language, o.key, o.functions, false),
                                0, 0, true));
  if (layer_row_shown(request, o))
    fields.push_back(text_field(page_text(language, 825), "talaylabel", current_layer_label(request, o), 17, 10));
  if (takes_label(o))
    fields.push_back(text_field(plain(page_text(language, 816)), "talabel", text_of(o.key.talabel.talabel, 32), 31, 31));
  page_write_form_table(request, "", fields);
  // A write this page sent that the routine refused: its reason here, where it was typed.
  if (uint32_t code = number_of(request, "kfgrerr", 0)) page_write_config_error(request, language, code);
  if (fkey && !o.functions.empty()) {
    table_start(request);
    list_write_cells(request, "DEDEDE",
                     {{page_text(language, 892), "", "", 15}, {page_text(language, 817), "", "", 30},
                      {page_text(language, 893), "", "", 30}},
                     true);
    for (size_t n = 0; n < o.functions.size(); ++n) {
      const vs_talminfo2_t& f = o.functions[n];
      std::string link = f.lm == 35 ? key_link(request, "/um/users/keychange.html", o, static_cast<int>(n + 1)) : "";
      list_write_cells(request, row_colour(n),
                       {{feature_key_function_text(language, static_cast<uint32_t>(f.lm)), "", link, 0},
                        {text_of(f.talabel.talabel, 32), "", "", 0},
                        {text_of(f.zielrnr.zielrnr, 25), "", "", 0}},
                       false);
    }
    page_write_table_end(request);
  }
  page_write_form_end(request);
  page_write_end(request);
}

void umu_keyview_cgi(httpkit::Request& request) {
  if (!write_allowed(request)) return;
  Opened o;
  if (!open_terminal(request, true, &o)) return;
  // A refusal goes back to the key page with its reason.
  auto refused = [&](uint32_t code) {
    request.redirect(key_link(request, "/um/users/keyview.html", o) + "&kfgrerr=" + std::to_string(code));
  };
  const std::string* label = request.find_var("talabel");
  if (takes_label(o)) {
    vs_tainfo2_t key = o.key;
    if (label) put_text(key.talabel.talabel, sizeof key.talabel.talabel, *label, 32);
    auto written = key_write(key, o.functions);
    if (!written.ok) return refused(written.errorinfo.code ? written.errorinfo.code : 12);
  } else if (label && !label->empty()) {
    return refused(12);  // the page offers no label for this key
  }
  if (!layer_label_write(request, o, false)) return;
  request.redirect(egview_link(request, o));
}

// ---------------------------------------------------------------------------------------------
// Add, change and delete functions

void keyadd_terminal_page(httpkit::Request& request) {
  uint32_t language = language_of(request);
  Opened o;
  if (!open_terminal(request, true, &o)) return;
  uint32_t talmpos = number_of(request, "talmpos", 1);
  head(request, language, page_text(language, 834));
  page_write_script_start(request);
  page_write_link_function(request, "FunctionCancel", "window", egview_link(request, o));
  page_write_script_end(request);
  headline(request, user_terminal_line(language, o));
  std::string second = std::string(plain(page_text(language, 890))) + ":  " +
                       key_position_display(text_var(request, "tapos"));
  if (talmpos != 1)
    second += " " + function_kind_line(language, o.key, o.functions.size(), talmpos) + "/ " +
              page_text(language, 891) + ":  " + std::to_string(talmpos);
  headline(request, second);
  page_write_form_start(request, "FormChange", "POST", "/um/users/cgi-bin/umu-keyadd", "");
  if (change_level(word_of(request, "umuperm"))) page_write_buttons(request, 0x11, language);
  hidden_key_fields(request, o);
  if (o.functions.size() < 5) {
    std::vector<FormField> fields;
    fields.push_back(text_field(page_text(language, 892), "", page_text(language, 1347), 0, 0, true));
    if (o.key.typ != 9)
      fields.push_back(text_field(page_text(language, 892), "", key_function_text(language, o.key, o.functions, false),
                                  0, 0, true));
    if (layer_row_shown(request, o))
      fields.push_back(text_field(page_text(language, 825), "talaylabel", current_layer_label(request, o), 17, 10));
    fields.push_back(
        text_field(plain(page_text(language, 816)), "talabel", text_of(o.key.talabel.talabel, 32), 31, 31));
    fields.push_back(text_field(page_text(language, 817), "talmlabel", "", 31, 31));
    fields.push_back(text_field(page_text(language, 893), "talmdest", "", 25, 25));
    page_write_form_table(request, "", fields);
  }
  page_write_form_end(request);
  page_write_end(request);
}

void keyadd_terminal_cgi(httpkit::Request& request) {
  Opened o;
  if (!open_terminal(request, true, &o)) return;
  if (o.functions.size() < 5) {
    vs_tainfo2_t key = o.key;
    o.functions.push_back(destination_key(text_var(request, "talmlabel"), text_var(request, "talmdest")));
    key.ftaattr.verknart = VS_TALMVERKNART_STAPELN;
    if (const std::string* label = request.find_var("talabel"))
      put_text(key.talabel.talabel, sizeof key.talabel.talabel, *label, 32);
    auto written = key_write(key, o.functions);
    if (!written.ok) return error_redirect(request, written.errorinfo.code, &o.user);
  }
  if (!layer_label_write(request, o, true)) return;
  request.redirect(key_link(request, "/um/users/keyview.html", o));
}

void um_users_keychange_page(httpkit::Request& request) {
  uint32_t language = language_of(request);
  Opened o;
  if (!open_terminal(request, true, &o)) return;
  uint32_t talmpos = number_of(request, "talmpos", 1);
  size_t shown = talmpos >= 1 && talmpos <= o.functions.size() ? talmpos - 1 : 0;
  head(request, language, page_text(language, 836));
  page_write_script_start(request);
  page_write_link_function(request, "FunctionCancel", "window", key_link(request, "/um/users/keyview.html", o));
  page_write_script_end(request);
  headline(request, user_terminal_line(language, o));
  headline(request, std::string(plain(page_text(language, 889))) + ": " +
                        key_position_display(text_var(request, "tapos")));
  if (o.functions.size() != 1)
    headline(request, function_kind_line(language, o.key, o.functions.size(), talmpos - 1) + "/ " +
                          page_text(language, 891) + ": " + std::to_string(talmpos));
  page_write_form_start(request, "FormChange", "POST", "/um/users/cgi-bin/umu-keychange", "");
  if (change_level(word_of(request, "umuperm"))) page_write_buttons(request, 0x11, language);
  hidden_key_fields(request, o);
  page_write_hidden(request, "talmpos", std::to_string(talmpos));
  if (!o.functions.empty() && o.functions.size() <= 5) {
    const vs_talminfo2_t& f = o.functions[shown];
    page_write_form_table(request, "",
                          {text_field(page_text(language, 892), "", page_text(language, 1347), 0, 0, true),
                           text_field(page_text(language, 817), "talmlabel", text_of(f.talabel.talabel, 32), 32, 32),
                           text_field(page_text(language, 893), "talmdest", text_of(f.zielrnr.zielrnr, 25), 26, 26)});
  }
  page_write_form_end(request);
  page_write_end(request);
}

void umu_keychange_cgi(httpkit::Request& request) {
  if (!write_allowed(request)) return;
  Opened o;
  if (!open_terminal(request, true, &o)) return;
  uint32_t talmpos = number_of(request, "talmpos", 1);
  if (talmpos >= 1 && talmpos <= o.functions.size()) {
    vs_tainfo2_t key = o.key;
    o.functions[talmpos - 1] = destination_key(text_var(request, "talmlabel"), text_var(request, "talmdest"));
    key.ftaattr.verknart = VS_TALMVERKNART_STAPELN;
    auto written = key_write(key, o.functions);
    if (!written.ok) return error_redirect(request, written.errorinfo.code, &o.user);
  }
  request.redirect(egview_link(request, o));
}

void um_users_keydelete_page(httpkit::Request& request) {
  uint32_t language = language_of(request);
  Opened o;
  if (!open_terminal(request, true, &o)) return;
  head(request, language, page_text(language, 835));
  page_write_script_start(request);
  page_write_link_function(request, "FunctionCancel", "window", key_link(request, "/um/users/keyview.html", o));
  bool deletable = std::any_of(o.functions.begin(), o.functions.end(), [](const auto& f) { return f.lm == 35; });
  if (!deletable) page_write_alert(request, page_text(language, 283));
  page_write_script_end(request);
  headline(request, user_terminal_line(language, o));
  headline(request, std::string(plain(page_text(language, 890))) + ": " + text_var(request, "tapos"));
  headline(request, function_kind_line(language, o.key, o.functions.size(), 0));
  page_write_form_start(request, "FormChange", "POST", "/um/users/cgi-bin/umu-keydelete", "");
  if (change_level(word_of(request, "umuperm"))) page_write_buttons(request, 0x11, language);
  table_start(request);
  list_write_cells(request, "DEDEDE",
                   {{page_text(language, 892), "", "", 15}, {page_text(language, 817), "", "", 20},
                    {page_text(language, 893), "", "", 20}, {page_text(language, 243), "", "", 15}},
                   true);
  for (size_t n = 0; n < o.functions.size(); ++n) {
    const vs_talminfo2_t& f = o.functions[n];
    row_start(request, n);
    cell_text(request, feature_key_function_text(language, static_cast<uint32_t>(f.lm)));
    cell_text(request, text_of(f.talabel.talabel, 32));
    cell_text(request, text_of(f.zielrnr.zielrnr, 25));
    if (f.lm == 35) cell_checkbox(request, "talmpos" + std::to_string(n), std::to_string(n));
    else request.write("<TD>&nbsp;</TD>\n");
    row_end(request);
  }
  page_write_table_end(request);
  page_write_hidden(request, "cnt", std::to_string(o.functions.size()));
  hidden_key_fields(request, o);
  page_write_form_end(request);
  page_write_end(request);
}

void umu_keydelete_cgi(httpkit::Request& request) {
  if (!write_allowed(request)) return;
  Opened o;
  if (!open_terminal(request, true, &o)) return;
  uint32_t count = std::min<uint32_t>(number_of(request, "cnt"), static_cast<uint32_t>(o.functions.size()));
  std::vector<bool> marked(o.functions.size(), false);
  bool any = false;
  for (uint32_t n = 0; n < count; ++n) {
    const std::string* v = request.find_var("talmpos" + std::to_string(n));
    if (!v || *v == "32767") continue;
    // Only destination keys are offered for deletion.
    if (o.functions[n].lm != 35) continue;
    marked[n] = any = true;
  }
  if (any) {
    std::vector<vs_talminfo2_t> kept;
    for (size_t n = 0; n < o.functions.size(); ++n)
      if (!marked[n]) kept.push_back(o.functions[n]);
    if (!kept.empty()) {
      auto written = key_write(o.key, kept);
      if (!written.ok) return error_redirect(request, written.errorinfo.code, &o.user);
    } else {
      auto cleared = db() ? kfgr__vs_tainfo_unset(vs_id(o.taid)) : kfgr_result_t<vs_bool_t>{};
      if (!cleared.ok) return error_redirect(request, cleared.errorinfo.code ? cleared.errorinfo.code : 11, &o.user);
    }
  }
  request.redirect(egview_link(request, o));
}

// "/um/users/keyadd.html" and its handler: a system telephone by "egid", else a SIP telephone.
bool names_terminal(const httpkit::Request& request) {
  const std::string* egid = request.find_var("egid");
  return egid && !egid->empty() && *egid != "0";
}

void um_users_keyadd_page(httpkit::Request& request) {
  if (names_terminal(request)) return keyadd_terminal_page(request);
  if (request.find_var("sipphid")) return sip_key_editor_page(request);
  redirect_user_list(request);
}

void umu_keyadd_cgi(httpkit::Request& request) {
  if (!write_allowed(request)) return;
  if (names_terminal(request)) return keyadd_terminal_cgi(request);
  if (request.find_var("sipphid")) return umu_keyadd_sip(request);
  redirect_user_list(request);
}

std::shared_ptr<PageFamily> key_family() {
  auto family = std::make_shared<PageFamily>();
  family->permission_variable = "umuperm";
  family->category = kCategoryUserManagement;
  family->allowed = [](uint32_t rights, uint32_t permission) { return umuperm_admits(permission, rights); };
  family->refused_redirect = "/um/users/view.html";
  family->rows = {
      {"/um/users/keyview.html", um_users_keyview_page, kUmView},
      {"/um/users/cgi-bin/umu-keyview", umu_keyview_cgi, kUmOwnData, true},
      {"/um/users/keyadd.html", um_users_keyadd_page, kUmView},
      {"/um/users/cgi-bin/umu-keyadd", umu_keyadd_cgi, kUmOwnData, true},
      {"/um/users/keychange.html", um_users_keychange_page, kUmView},
      {"/um/users/cgi-bin/umu-keychange", umu_keychange_cgi, kUmOwnData, true},
      {"/um/users/keydelete.html", um_users_keydelete_page, kUmView},
      {"/um/users/cgi-bin/umu-keydelete", umu_keydelete_cgi, kUmOwnData, true},
  };
  return family;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Key blocks of the overview page

void egview_key_blocks(httpkit::Request& request, uint32_t language, bool label_strip, uint32_t modules,
                       const vs_eginfo2_t& eg) {
  const uint32_t egid = id_value(eg.egid);
  const bool layer_column = modules > 0 && label_strip;
  const bool wide = modules36(eg);
  uint32_t userid = 0;
  request_id(request, "userid", &userid);
  size_t row = 0;
  for (uint32_t block = 0; block <= std::min<uint32_t>(modules, 3); ++block) {
    if (!db()) return;
    auto got = kfgr__vs_talabelinfolist_get(vs_id(egid), block);
    if (!got.ok) continue;
    std::vector<kfgr_talabelinfo_t> entries(got.value.records, got.value.records + got.value.count);
    std::string heading = block == 0 ? page_text(language, 848)
                                     : std::string(page_text(language, 849)) + " " + std::to_string(block);
    request.write("<P CLASS='tableseparator'>%s</P>\n", html_escape(heading).c_str());
    request.write("<TABLE BORDER='0' CELLPADDING='0' CELLSPACING='0' WIDTH='100%%'>\n");
    std::vector<ListCell> header = {{plain(page_text(language, 889)), "", "", 15},
                                    {page_text(language, 892), "", "", layer_column ? 25 : 30},
                                    {plain(page_text(language, 816)), "", "", 30}};
    if (layer_column) header.push_back({page_text(language, 825), "", "", 30});
    list_write_cells(request, "DEDEDE", header, true);
    for (const kfgr_talabelinfo_t& e : entries) {
      uint32_t taid = id_value(e.taid);
      if (!taid || !db()) continue;
      auto key = kfgr__vs_tainfo2_get(e.taid);
      if (!key.ok) continue;
      std::vector<vs_talminfo2_t> fns;
      const auto& list = key.value.ftaattr.infolist;
      if (key.value.typ == 9 && list.vs_talminfo2list_t_val)
        fns.assign(list.vs_talminfo2list_t_val, list.vs_talminfo2list_t_val + list.vs_talminfo2list_t_len);
      Position p{e.module, e.column, e.row};
      std::string tapos = std::to_string(p.block) + "/ " + std::to_string(p.level) + "/ " + std::to_string(p.key);
      std::string shown = (p.block >= 1 && p.block <= 3 ? std::string(1, static_cast<char>('A' + p.block - 1)) : "") +
                          std::to_string(p.key) + (p.key < 10 ? " " : "") + "/" +
                          (p.level ? std::to_string(p.level) : "-");
      bool empty_fkey = key.value.typ == 9 && fns.empty();
      Query q(empty_fkey ? "/um/users/keyadd.html" : "/um/users/keyview.html");
      q.add("userid", userid).add("egid", egid).add("taid", taid).add("tapos", tapos);
      if (empty_fkey) q.add("talmpos", 1);
      std::string link = with_uid(request, q.str());
      std::vector<ListCell> cells = {{shown, "", link, 10},
                                     {key_function_text(language, key.value, fns, true), "", link, 30},
                                     {text_of(e.label, sizeof e.label), "", "", 30}};
      if (layer_column) {
        bool first_of_half = p.block >= 1 && p.key == 1;
        if (p.block >= 1 && p.key == (wide ? 19u : 11u)) first_of_half = true;
        cells.push_back({key_layer_label_get(egid, wide, p), "", first_of_half ? link : "", 30});
      }
      list_write_cells(request, row_colour(row++), cells, false);
    }
    request.write("</TABLE>\n");
  }
}

void register_key_pages(httpkit::HandlerChain& chain, const SessionSeams& seams) {
  register_family(chain, key_family(), seams);
}

}  // namespace web
