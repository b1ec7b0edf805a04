// The terminal pages of the user pages: the overview of a system telephone or of a SIP
// telephone with its picture, the SIP telephone's settings form and its handler. Every terminal
// and device id of a request must belong to the user of "userid", and at the own-data level that
// user must be the session's; otherwise nothing is shown or changed and the request goes back
// to the user list. Stored names and texts are escaped wherever they are shown.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "key_pages_internal.h"
#include "kfgr/terminals.h"
#include "terminal_common.h"
#include "web/controls.h"
#include "web/feature_pages.h"
#include "web/key_pages.h"
#include "web/routines.h"
#include "web/texts.h"

namespace web::terminal {

using namespace web::feature;

std::string field(const char* text, size_t width) { return std::string(text, strnlen(text, width)); }

void redirect_user_list(httpkit::Request& request) { request.redirect(with_uid(request, "/um/users/view.html")); }

void error_redirect(httpkit::Request& request, uint32_t code, const User* user) {
  if (!user) return redirect_user_list(request);
  User record = *user;
  std::memset(record.pwcrypted, 0, sizeof record.pwcrypted);
  Query url("/um/users/change.html");
  url.add("userid", request.get_var("userid"));
  if (code)
    url.add("kfgrerr", code);
  else
    url.add("umuerr", 0);
  url.add("data", record_seal(&record, sizeof record));
  request.redirect(with_uid(request, url.str()));
}

bool change_level(uint32_t word) { return word == kUmOwnData || word == kUmSupervisor || word == kUmFull; }

bool open_user(httpkit::Request& request, User* user) {
  uint32_t userid = 0;
  if (!request.find_var("userid")) return redirect_user_list(request), false;
  if (!request_id(request, "userid", &userid)) return request.error(400, "Bad user id"), false;
  // Own data only: another user's terminals are neither shown nor changed.
  if (word_of(request, "umuperm") == kUmOwnData && userid != session_uid()) return redirect_user_list(request), false;
  const Routines& r = routines();
  auto got = r.open() ? r.userinfo3_get(userid) : kfgr_result_t<User>{};
  if (!got.ok) {
    User empty{};
    error_redirect(request, got.errorinfo.code ? got.errorinfo.code : 11, &empty);
    return false;
  }
  *user = got.value;
  return true;
}

bool owns_terminal(const User& user, uint32_t egid) {
  if (!user.rnr[0] || !egid || !routines().open()) return false;
  vs_tlnrnr_t rnr{};
  std::memcpy(rnr.tlnrnr, user.rnr, sizeof rnr.tlnrnr);
  auto set = kfgr__vs_pareginfolist_find(rnr);
  if (!set.ok) return false;
  for (u_int i = 0; i < set.value.vs_eginfo2list_t_len; ++i)
    if (id_value(set.value.vs_eginfo2list_t_val[i].egid) == egid) return true;
  return false;
}

bool owns_line_user(const User& user, const uint32_t* lines, size_t count) {
  bool any = false;
  for (size_t n = 0; n < count; ++n) any = any || lines[n];
  if (!any || !user.rnr[0] || !routines().open()) return false;
  vs_tlnrnr_t rnr{};
  std::memcpy(rnr.tlnrnr, user.rnr, sizeof rnr.tlnrnr);
  auto set = kfgr__vs_pareginfolist_find(rnr);
  if (!set.ok) return false;
  for (u_int i = 0; i < set.value.vs_eginfo2list_t_len; ++i) {
    uint32_t egid = id_value(set.value.vs_eginfo2list_t_val[i].egid);
    for (size_t n = 0; n < count; ++n)
      if (lines[n] && lines[n] == egid) return true;
  }
  return false;
}

bool owns_device(const User& user, const vs_iphwinfo4_t& device) {
  uint32_t lines[KFGR_SIPPHONE_LINES] = {};
  for (uint32_t n = 0; n < KFGR_SIPPHONE_LINES; ++n) lines[n] = kfgr_id_value(device.lines[n].sipuserid);
  return owns_line_user(user, lines, KFGR_SIPPHONE_LINES);
}

bool open_terminal(httpkit::Request& request, const User& user, vs_eginfo2_t* eg) {
  uint32_t egid = 0;
  if (!request.find_var("egid")) return redirect_user_list(request), false;
  if (!request_id(request, "egid", &egid)) return request.error(400, "Bad terminal id"), false;
  if (!routines().open()) return error_redirect(request, 11, &user), false;
  auto got = kfgr__vs_eginfo2_get(vs_id(egid));
  if (!got.ok) return error_redirect(request, got.errorinfo.code, &user), false;
  if (!owns_terminal(user, egid)) return redirect_user_list(request), false;
  *eg = got.value;
  return true;
}

bool open_device(httpkit::Request& request, const User& user, vs_iphwinfo4_t* device) {
  uint32_t id = 0;
  if (!request.find_var("sipphid")) return redirect_user_list(request), false;
  if (!request_id(request, "sipphid", &id)) return request.error(400, "Bad device id"), false;
  const Routines& r = routines();
  if (!r.open()) return error_redirect(request, 11, &user), false;
  auto got = r.iphwinfo4_get(id);
  if (!got.ok) return error_redirect(request, got.errorinfo.code, &user), false;
  if (!owns_device(user, got.value)) return redirect_user_list(request), false;
  *device = got.value;
  return true;
}

}  // namespace web::terminal

namespace web {

namespace {

using namespace web::feature;
using namespace web::terminal;

void write_head(httpkit::Request& request, uint32_t language, const std::string& headline) {
  PageHead head;
  head.title = page_text(language, 341);
  head.header_text = html_escape(headline);
  page_write_head(request, head);
}

std::string headline(uint32_t language, const std::string& rnr, const std::string& type, const User& user) {
  return std::string(page_text(language, 832)) + ": " + rnr + " (" + type + "), " + page_text(language, 343) + ": " +
         field(user.loginname, sizeof user.loginname);
}

std::string back_link(httpkit::Request& request, const User& user) {
  if (user.uid == session_uid()) return with_uid(request, Query("/um/users/mydata.html").add("userid", user.uid).str());
  return with_uid(request, Query("/um/users/change.html").add("userid", user.uid).str());
}

void label_strip_script(httpkit::Request& request, const std::string& url, const char* window) {
  page_write_script_start(request);
  request.write("function FunctionGoLabelStrip()\n{\n");
  if (window)
    request.write("  window.open('%s', 'LabelPrintWindow', 'resizable=yes,scrollbars=yes,%s');\n",
                  js_escape(url).c_str(), window);
  request.write("}\n");
  page_write_script_end(request);
}

// The picture cell: the telephone, then one image per key module (`module_kind` 1 724M, 2 748M,
// 3 the model's own).
void write_picture(httpkit::Request& request, const char* image, const char* alt, uint32_t modules,
                   int module_kind) {
  std::string out = "<TD CLASS='phoneimg'><IMG SRC='" + std::string(image) + "' ALT='" + alt + "'>";
  static const char* const k724[] = {"/images/724Ma.gif", "/images/724Mb.gif", "/images/724Mc.gif"};
  static const char* const k748[] = {"/images/748Ma.gif", "/images/748Mb.gif", "/images/748Mc.gif"};
  static const char* const kOwn[] = {"/images/qz56a.gif", "/images/qz56b.gif", "/images/qz56c.gif"};
  static const char* const kOwnAlt[] = {"Corvinal qz56 1. Beist", "Corvinal qz56 2. Beist", "Corvinal qz56 3. Beist"};
  for (uint32_t m = 0; m < modules && m < 3 && module_kind; ++m) {
    const char* src = module_kind == 1 ? k724[m] : module_kind == 2 ? k748[m] : kOwn[m];
    const char* text = module_kind == 1 ? "Corvinal 724M" : module_kind == 2 ? "Corvinal 748M" : kOwnAlt[m];
    out += "<IMG SRC='" + std::string(src) + "' ALT='" + text + "'>";
  }
  out += "</TD>\n";
  request.write_block(out.data(), out.size());
}

void system_picture(httpkit::Request& request, uint32_t hw, uint32_t adapter, uint32_t modules) {
  const bool bit724 = adapter & 0x2000;
  switch (hw) {
    case 4: return write_picture(request, "/images/qz52.gif", "Corvinal QZ52", 0, 0);
    case 5: case 11: return write_picture(request, "/images/qz54.gif", "Corvinal QZ54/QZ54IP", 0, 0);
    case 6: case 9: return write_picture(request, "/images/qz56.gif", "Corvinal QZ56/QZ56IP", bit724 ? 0 : modules, 3);
    case 23: return write_picture(request, "/images/qz32.gif", "Corvinal QZ32", 0, 0);
    case 24: case 27:
      return write_picture(request, "/images/qz34.gif", "Corvinal QZ34/QZ34IP", bit724 ? modules : 0, 1);
    case 25: case 28:
      return write_picture(request, "/images/qz36.gif", "Corvinal QZ36/QZ36IP", modules, bit724 ? 1 : 2);
    default: return;
  }
}

void sip_picture(httpkit::Request& request, uint32_t hw, int32_t config) {
  const uint32_t n = config >= 1 && config <= 3 ? config : config >= 4 && config <= 6 ? config - 3 : 0;
  int kind = config >= 1 && config <= 3 ? 1 : config >= 4 && config <= 6 ? 2 : 0;
  if (hw == 37 && kind == 2) kind = 0;  // 724M modules only
  switch (hw) {
    case 37: return write_picture(request, "/images/c42i.gif", "Corvinal 4142i", n, kind);
    case 38: case 45: return write_picture(request, "/images/c44i.gif", "Corvinal 4144i", n, kind);
    case 39: case 46: return write_picture(request, "/images/c46i.gif", "Corvinal 4146i", n, kind);
    case 40: return write_picture(request, "/images/c20i.gif", "Corvinal 4120/1i", 0, 0);
    case 41: return write_picture(request, "/images/c21i.gif", "Corvinal 4121/1i", 0, 0);
    case 42: return write_picture(request, "/images/c29i.gif", "Corvinal 4129i", n, kind);
    default: return;
  }
}

// The window of the label-strip page for a system telephone, nullptr when it has none.
const char* system_strip_window(uint32_t hw, uint32_t adapter) {
  switch (hw) {
    case 4: return "width=450,height=300";
    case 5: case 11: return "width=300,height=560";
    case 23: case 24: case 27: return "width=400,height=560";
    case 25: case 28: return adapter & 0x2000 ? "width=400,height=560" : nullptr;
    default: return nullptr;
  }
}

const char* sip_strip_window(uint32_t hw, int32_t modules) {
  switch (hw) {
    case 37: case 40: case 41: return "width=300,height=560";
    case 38: case 45: return "width=400,height=560";
    case 39: case 42: case 46: return modules >= 1 && modules <= 3 ? "width=400,height=560" : nullptr;
    default: return nullptr;
  }
}

void nav_cancel_script(httpkit::Request& request, const std::string& back, const std::string& change) {
  page_write_script_start(request);
  request.write("function FunctionCancel()\n{\n  window.location.href='%s';\n}\n", js_escape(back).c_str());
  if (!change.empty())
    request.write("function FunctionChange()\n{\n  window.location.href='%s';\n}\n", js_escape(change).c_str());
  page_write_script_end(request);
}

void egview_system(httpkit::Request& request, const User& user, uint32_t language) {
  vs_eginfo2_t eg{};
  if (!open_terminal(request, user, &eg)) return;
  const uint32_t hw = eg.egtyphw;
  write_head(request, language, headline(language, field(eg.rnr.tlnrnr, 4), terminal_type_text(language, hw), user));
  const std::string back = back_link(request, user);
  nav_cancel_script(request, back, "");
  const char* window = system_strip_window(hw, eg.adapter);
  label_strip_script(request, with_uid(request, Query("/um/users/labelstrip.html")
                                                    .add("userid", user.uid)
                                                    .add("egid", id_value(eg.egid))
                                                    .add("size", 10)
                                                    .str()),
                     window);
  if (change_level(word_of(request, "umuperm"))) page_write_buttons(request, 0x1 | (window ? 0x8000 : 0), language);
  uint32_t modules = 0;
  for (uint32_t bit : {0x200u, 0x400u, 0x800u}) modules += (eg.adapter & bit) ? 1 : 0;
  request.write("<TABLE BORDER='0'><TR>\n");
  system_picture(request, hw, eg.adapter, modules);
  request.write("</TR></TABLE>\n");
  egview_key_blocks(request, language, window != nullptr, modules, eg);
  page_write_end(request);
}

void settings_row(httpkit::Request& request, size_t row, const std::string& label, const std::string& value) {
  page_write_label_cell(request, label, row_colour(row));
  page_write_value_cell(request, value);
}

void egview_sip(httpkit::Request& request, const User& user, uint32_t language) {
  vs_iphwinfo4_t d{};
  if (!open_device(request, user, &d)) return;
  const uint32_t hw = d.voipinfo.hwtyp;
  const uint32_t id = id_value(d.iphwid);
  write_head(request, language,
             headline(language, field(d.rnr.tlnrnr, 4), sip_phone_model_text(language, static_cast<char>(hw)), user));
  const std::string back = back_link(request, user);
  const std::string change =
      with_uid(request, Query("/um/users/egchange.html").add("userid", user.uid).add("sipphid", id).str());
  nav_cancel_script(request, back, change);
  const char* window = sip_strip_window(hw, d.keymodule);
  label_strip_script(request, with_uid(request, Query("/um/users/labelstrip.html")
                                                    .add("userid", user.uid)
                                                    .add("sipphid", id)
                                                    .add("size", 10)
                                                    .str()),
                     window);
  if (change_level(word_of(request, "umuperm")))
    page_write_buttons(request, 0x1 | 0x8 | (window ? 0x8000 : 0), language);

  request.write("<TABLE BORDER='0'><TR><TD VALIGN='top'>\n");
  table_start(request);
  size_t row = 0;
  settings_row(request, row++, page_text(language, 1025), language_text(language, d.language));
  settings_row(request, row++, page_text(language, 1026), terminal_country_text(language, d.toneset));
  settings_row(request, row++, page_text(language, 1027), std::to_string(d.ringtone));
  settings_row(request, row++, page_text(language, 1028), d.time24 ? "24H" : "12H");
  settings_row(request, row++, page_text(language, 1029), date_format_text(language, d.dateformat));
  settings_row(request, row++, page_text(language, 1030), time_zone_text(language, d.timezone));
  settings_row(request, row++, page_text(language, 1031), dst_mode_text(language, d.dstoffset));
  const Routines& r = routines();
  for (uint32_t n = 0; n < KFGR_SIPPHONE_LINES; ++n) {
    if (!kfgr_id_value(d.lines[n].sipuserid)) continue;
    auto u = r.open() ? r.sipuserinfo_get(kfgr_id_value(d.lines[n].sipuserid)) : kfgr_result_t<vs_sipuserinfo_t>{};
    if (!u.ok) continue;  // a line whose user cannot be read is left out
    settings_row(request, row++, "L" + std::to_string(n + 1) + ":", field(u.value.rnr.tlnrnr, sizeof u.value.rnr.tlnrnr));
  }
  if (hw == 42 || hw == 47) {
    auto g = r.open() ? r.genericinfo_get(KFGR_GENERIC_PICTURE_DIR, id) : kfgr_result_t<vs_genericinfo_t>{};
    if (g.ok) {
      settings_row(request, row++, page_text(language, 1032), field(g.value.parts[0], 32));
      for (int k = 1; k < 4; ++k)
        if (g.value.parts[k][0]) settings_row(request, row++, "", field(g.value.parts[k], 32));
    }
  }
  page_write_table_end(request);
  request.write("</TD>\n");
  sip_picture(request, hw, d.keymodule);
  request.write("</TR></TABLE>\n");
  web::keys::SipPhone phone;
  phone.id = id;
  phone.rnr = field(d.rnr.tlnrnr, 4);
  phone.hwtype = hw;
  phone.modules = d.keymodule >= 0 && d.keymodule <= 6 ? static_cast<uint32_t>(d.keymodule) : 0;
  for (uint32_t n = 0; n < KFGR_SIPPHONE_LINES; ++n) phone.lines[n] = kfgr_id_value(d.lines[n].sipuserid);
  web::keys::sip_keys_write(request, phone, language);
  page_write_end(request);
}

void um_users_egview_page(httpkit::Request& request) {
  const uint32_t language = language_of(request);
  User user{};
  if (!open_user(request, &user)) return;
  if (request.find_var("egid")) return egview_system(request, user, language);
  if (request.find_var("sipphid")) return egview_sip(request, user, language);
  redirect_user_list(request);
}

FormField select_row(const std::string& label, const std::string& name, int32_t current,
                     const std::vector<std::pair<uint32_t, std::string>>& options) {
  FormField f;
  f.label = label;
  f.name = name;
  f.kind = 3;
  f.size = 1;
  for (const auto& [code, text] : options) {
    if (static_cast<int32_t>(code) == current) f.selected = static_cast<int>(f.options.size());
    f.options.push_back(text);
    f.option_values.push_back(std::to_string(code));
  }
  return f;
}

void um_users_egchange_page(httpkit::Request& request) {
  const uint32_t language = language_of(request);
  User user{};
  if (!open_user(request, &user)) return;
  vs_iphwinfo4_t d{};
  if (!open_device(request, user, &d)) return;
  const uint32_t hw = d.voipinfo.hwtyp;
  const uint32_t id = id_value(d.iphwid);
  write_head(request, language, page_text(language, 837));
  const std::string cancel =
      with_uid(request, Query("/um/users/egview.html").add("userid", user.uid).add("sipphid", id).str());
  nav_cancel_script(request, cancel, "");
  if (change_level(word_of(request, "umuperm"))) page_write_buttons(request, 0x10 | 0x1, language);
  page_write_form_start(request, "FormChange", "POST", "/um/users/cgi-bin/umu-egchange", "");

  const Routines& r = routines();
  std::vector<std::pair<uint32_t, std::string>> languages;
  auto cand = r.open() ? r.languagelist_get_cand(1, 0, hw) : kfgr_result_t<vs_languagelist_t>{};
  if (cand.ok)
    for (uint32_t i = 0; i < cand.value.count; ++i)
      languages.push_back({cand.value.codes[i], language_text(language, cand.value.codes[i])});
  auto numbered = [&](uint32_t first, uint32_t last, auto text) {
    std::vector<std::pair<uint32_t, std::string>> out;
    for (uint32_t c = first; c <= last; ++c) out.push_back({c, text(c)});
    return out;
  };
  std::vector<FormField> fields;
  fields.push_back(select_row(page_text(language, 355), "uilang2", d.language, languages));
  fields.push_back(select_row(page_text(language, 1026), "siptoneset", d.toneset,
                              numbered(1, 8, [&](uint32_t c) { return std::string(page_text(language, 1035 + c)); })));
  fields.push_back(select_row(page_text(language, 1027), "sipringtone", d.ringtone,
                              numbered(0, 5, [](uint32_t c) { return std::to_string(c); })));
  fields.push_back(select_row(page_text(language, 1028), "siptime24", d.time24 == 1 ? 1 : 0,
                              {{0, "12H"}, {1, "24H"}}));
  fields.push_back(select_row(page_text(language, 1029), "sipdateformat", d.dateformat,
                              numbered(1, 12, [&](uint32_t c) { return std::string(date_format_text(language, c)); })));
  fields.push_back(select_row(page_text(language, 1030), "siptimezone", d.timezone,
                              numbered(1, 163, [&](uint32_t c) { return std::string(time_zone_text(language, c)); })));
  fields.push_back(select_row(page_text(language, 1031), "sipdstoffset", d.dstoffset,
                              numbered(1, 4, [&](uint32_t c) { return std::string(dst_mode_text(language, c)); })));
  if (hw == 42 || hw == 47) {
    FormField pic;
    pic.label = page_text(language, 1032);
    pic.name = "picid";
    pic.kind = 1;
    pic.size = pic.max_length = 129;
    auto g = r.open() ? r.genericinfo_get(KFGR_GENERIC_PICTURE_DIR, id) : kfgr_result_t<vs_genericinfo_t>{};
    if (g.ok)
      for (const auto& part : g.value.parts) pic.value += field(part, 32);
    fields.push_back(pic);
  }
  page_write_form_table(request, page_text(language, 837), fields);
  page_write_hidden(request, "userid", request.get_var("userid"));
  page_write_hidden(request, "sipphid", request.get_var("sipphid"));
  page_write_hidden(request, "uid", request.get_var("uid"));
  page_write_form_end(request);
  page_write_end(request);
}

// A setting of the form: the number sent, or the stored value when the field is absent. A
// value that is no number is refused as a whole by the caller.
bool setting(const httpkit::Request& request, const char* name, int32_t* value) {
  const std::string* text = request.find_var(name);
  if (!text) return true;
  char* end = nullptr;
  long v = std::strtol(text->c_str(), &end, 0);
  if (text->empty() || *end || v < 0 || v > 0xFFFF) return false;
  *value = static_cast<int32_t>(v);
  return true;
}

void umu_egchange_cgi(httpkit::Request& request) {
  User user{};
  if (!open_user(request, &user)) return;
  vs_iphwinfo4_t d{};
  if (!open_device(request, user, &d)) return;
  if (!action_token_ok(request)) return request.error(403, "Form token missing or wrong");
  int32_t language = d.language;
  bool good = setting(request, "uilang2", &language) && setting(request, "siptoneset", &d.toneset) &&
              setting(request, "sipringtone", &d.ringtone) && setting(request, "siptime24", &d.time24) &&
              setting(request, "sipdateformat", &d.dateformat) && setting(request, "siptimezone", &d.timezone) &&
              setting(request, "sipdstoffset", &d.dstoffset);
  if (!good) return error_redirect(request, 12, &user);
  d.language = static_cast<vs_language_t>(language);
  const std::string picture = request.get_var("picid");
  if (picture.size() > 128) return error_redirect(request, 12, &user);
  const Routines& r = routines();
  if (!r.open()) return error_redirect(request, 11, &user);
  auto stored = r.iphwinfo4_set(d);
  if (!stored.ok) return error_redirect(request, stored.errorinfo.code, &user);
  vs_genericinfo_t g{};
  g.kind = KFGR_GENERIC_PICTURE_DIR;
  g.objid = id_value(stored.value.iphwid);
  for (size_t k = 0; k < 4 && picture.size() > 32 * k; ++k)
    std::memcpy(g.parts[k], picture.data() + 32 * k, std::min<size_t>(32, picture.size() - 32 * k));
  auto pic = r.genericinfo_set(g);
  if (!pic.ok) return error_redirect(request, pic.errorinfo.code, &user);
  request.redirect(with_uid(
      request, Query("/um/users/egview.html").add("userid", user.uid).add("sipphid", g.objid).str()));
}

std::shared_ptr<PageFamily> terminals_family() {
  auto family = std::make_shared<PageFamily>();
  family->permission_variable = "umuperm";
  family->category = kCategoryUserManagement;
  family->allowed = [](uint32_t rights, uint32_t permission) { return umuperm_admits(permission, rights); };
  family->rows = {
      {"/um/users/egview.html", um_users_egview_page, kUmView},
      {"/um/users/egchange.html", um_users_egchange_page, kUmView},
      {"/um/users/cgi-bin/umu-egchange", umu_egchange_cgi, kUmOwnData, true},
      {"/um/users/labelstrip.html", web::terminal::um_users_labelstrip_page, kUmView},
  };
  return family;
}

}  // namespace

void register_terminal_pages(httpkit::HandlerChain& chain, const SessionSeams& seams) {
  register_family(chain, terminals_family(), seams);
}

}  // namespace web
