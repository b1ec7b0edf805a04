// The configurator permission pages below "/zltperm": the permissions of a personal configurator
// level (two words, one bit or bit group per folder or dialog of the configuration program),
// shown as a list and edited as check boxes. Only users whose own configurator right is full
// use them. The navigation frame of the area answers at once with an empty page.
#include <cstdint>
#include <string>
#include <vector>

#include "feature_common.h"
#include "kfgr/users.h"
#include "web/feature_pages.h"
#include "web/texts.h"

namespace web {

namespace {

using namespace feature;

constexpr uint32_t kCategoryConfigurator = 18;
constexpr uint32_t kConfiguratorFull = 0xFFFFFFFF;

struct Permission {
  const char* field;
  int text;
  int word;  // 1 or 2
  uint32_t mask;
};

// In form order; a sub-item's mask holds the bit of its group.
const Permission kPermissions[] = {
    {"AkL", 646, 1, 0x1},        {"AlD", 654, 1, 0x2},         {"AVa", 655, 1, 0x4},        {"App", 656, 1, 0x8},
    {"Dec", 657, 1, 0x10},       {"Dia", 658, 1, 0x20},        {"Ext", 659, 1, 0x40},       {"Ars", 660, 1, 0xC0},
    {"Bdl", 661, 1, 0x140},      {"Xlt", 662, 1, 0x240},       {"Lcr", 663, 1, 0x440},      {"LmE", 664, 1, 0x840},
    {"Qsi", 665, 1, 0x1040},     {"Vpn", 666, 1, 0x2040},      {"Wk", 667, 1, 0x4040},      {"Grp", 668, 1, 0x8000},
    {"Fa", 669, 1, 0x18000},     {"Faa", 670, 1, 0x38000},     {"Fae", 671, 1, 0x58000},    {"Gga", 672, 1, 0x88000},
    {"Mfs", 673, 1, 0x108000},   {"Peg", 674, 1, 0x208000},    {"Pik", 675, 1, 0x408000},   {"Sas", 676, 1, 0x808000},
    {"Sap", 677, 1, 0x1008000},  {"Tea", 678, 1, 0x2008000},   {"Cst", 679, 1, 0x6008000},  {"MkT", 680, 1, 0xA008000},
    {"ReT", 681, 1, 0x12008000}, {"ToT", 682, 1, 0x22008000},  {"Hw", 683, 1, 0x40000000},  {"Net", 684, 2, 0x1},
    {"DHC", 686, 2, 0x80000001}, {"IpH", 687, 2, 0x5},         {"SiP", 688, 2, 0x10000001}, {"SiPu", 689, 2, 0x40000001},
    {"Nc", 690, 2, 0x9},         {"RpA", 691, 2, 0x10},        {"Pg", 692, 2, 0x20},        {"Bak", 693, 2, 0x40},
    {"Sw", 694, 2, 0x80},        {"Adt", 695, 2, 0x100},       {"EgM", 696, 2, 0x300},      {"Zei", 697, 2, 0x500},
    {"Mus", 698, 2, 0x900},      {"MuK", 699, 2, 0x1100},      {"PiC", 700, 2, 0x2100},     {"Pro", 701, 2, 0x4100},
    {"Spm", 702, 2, 0x8100},     {"Alm", 703, 2, 0x10100},     {"VTe", 704, 2, 0x20100},    {"Wek", 705, 2, 0x40100},
    {"Ztg", 706, 2, 0x80100},    {"Znr", 707, 2, 0x100100},    {"TlB", 708, 2, 0x200000},   {"Geb", 709, 2, 0x400000},
    {"Url", 710, 2, 0x800000},   {"RtM", 711, 2, 0x1000000},   {"Tln", 712, 2, 0x2000000},  {"ZbD", 713, 2, 0x4000000},
    {"BdD", 714, 2, 0x8000000},  {"QiD", 715, 2, 0x20000000},
};

bool granted(const Permission& p, uint32_t word1, uint32_t word2) {
  uint32_t word = p.word == 1 ? word1 : word2;
  return (word & p.mask) == p.mask;
}

uint32_t level_of(const httpkit::Request& request) { return number_of(request, "berzlt"); }

kfgr_zltperminfo_t stored(uint32_t level) {
  kfgr_zltperminfo_t info{};
  if (!webs_db_open()) return info;
  auto got = kfgr__vs_zltperminfo_get(level);
  if (got.ok) info = got.value;
  return info;
}

std::string links(const httpkit::Request& request, const std::string& url) {
  return url_append_vars(url, request, {"uid", "berzlt"});
}

// The permissions the form's check boxes give.
kfgr_zltperminfo_t from_form(const httpkit::Request& request) {
  kfgr_zltperminfo_t info{};
  info.level = level_of(request);
  for (const Permission& p : kPermissions)
    if (flag_of(request, p.field)) (p.word == 1 ? info.perm1 : info.perm2) |= p.mask;
  return info;
}

// The write; the status of the routine when it refused (0 when written).
uint32_t zltperm_write(httpkit::Request& request) {
  if (!webs_db_open()) return 11;
  auto written = kfgr__vs_zltperminfo_set(from_form(request));
  if (written.ok) return 0;
  return written.errorinfo.code ? written.errorinfo.code : 11;
}

// Runs "Set"; true when the request was answered (a refused write: the form again, as it was
// sent, with the reason).
bool zltperm_action(httpkit::Request& request) {
  if (request.get_var("Action") != "Set") return false;
  if (!action_token_ok(request)) return request.error(403, "Form token missing or wrong"), true;
  const uint32_t refused = zltperm_write(request);
  if (!refused) return false;
  Query q("/zltperm/change.html");
  q.add("uid", request.get_var("uid")).add("berzlt", request.get_var("berzlt")).add("kfgrerr", refused);
  for (const Permission& p : kPermissions)
    if (flag_of(request, p.field)) q.add(p.field, 1);
  request.redirect(q.str());
  return true;
}

void zltperm_change_page(httpkit::Request& request) {
  if (zltperm_action(request)) return;
  uint32_t language = language_of(request);
  PageHead head;
  head.title = page_text(language, 647);
  head.header_text = html_escape(head.title);
  page_write_head(request, head);
  page_write_script_start(request);
  page_write_link_function(request, "FunctionCancel", "window", links(request, "/zltperm/view.html"));
  page_write_script_end(request);
  page_write_form_start(request, "FormChange", "POST", "/zltperm/view.html", "");
  page_write_buttons(request, 16 | 1, language);
  const uint32_t refused = number_of(request, "kfgrerr");
  kfgr_zltperminfo_t info = refused ? from_form(request) : stored(level_of(request));
  std::vector<FormField> fields;
  for (const Permission& p : kPermissions)
    fields.push_back(check_field(page_text(language, p.text), p.field, granted(p, info.perm1, info.perm2)));
  page_write_form_table(request, page_text(language, 647), fields);
  if (const std::string* level = request.find_var("berzlt")) page_write_hidden(request, "berzlt", *level);
  page_write_hidden(request, "Action", "Set");
  page_write_form_end(request);
  if (refused) page_write_config_error(request, language, refused);
  page_write_end(request);
}

void zltperm_view_page(httpkit::Request& request) {
  if (zltperm_action(request)) return;
  uint32_t language = language_of(request);
  PageHead head;
  head.title = page_text(language, 650);
  head.header_text = html_escape(head.title);
  page_write_head(request, head);
  page_write_script_start(request);
  page_write_link_function(request, "FunctionChange", "window", links(request, "/zltperm/change.html"));
  page_write_script_end(request);
  page_write_buttons(request, 8, language);
  kfgr_zltperminfo_t info = stored(level_of(request));
  table_start(request);
  list_write_cells(request, "DEDEDE", {{page_text(language, 648), "", "", 60}, {page_text(language, 649), "", "", 40}},
                   true);
  size_t row = 0;
  for (const Permission& p : kPermissions) {
    if (std::string(p.field) == "Faa") continue;  // the list has no row for the tenant settings
    row_start(request, row++);
    cell_text(request, page_text(language, p.text));
    cell_text(request, page_text(language, granted(p, info.perm1, info.perm2) ? 111 : 110));
    row_end(request);
  }
  page_write_table_end(request);
  page_write_end(request);
}

void zltperm_overview_page(httpkit::Request& request) {
  PageHead head;
  head.title = page_text(language_of(request), 647);
  page_write_head(request, head);
  page_write_end(request);
}

// The navigation frame of the area has no content; it answers at once with an empty page.
void zltperm_nav_page(httpkit::Request& request) { request.done(200); }

}  // namespace

void register_zltperm_pages(httpkit::HandlerChain& chain, const SessionSeams& seams) {
  auto family = std::make_shared<PageFamily>();
  family->permission_variable = "Perm";
  family->category = kCategoryConfigurator;
  family->allowed = [](uint32_t, uint32_t permission) { return permission == kConfiguratorFull; };
  family->refused_redirect = "/";
  family->rows = {
      {"/zltperm/change.html", zltperm_change_page, kConfiguratorFull},
      {"/zltperm/overview.html", zltperm_overview_page, kConfiguratorFull},
      {"/zltperm/view.html", zltperm_view_page, kConfiguratorFull},
      {"/zltperm/nav.html", zltperm_nav_page, kConfiguratorFull},
  };
  register_family(chain, family, seams);
}

}  // namespace web
