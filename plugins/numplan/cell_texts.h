// What the numbering-plan list shows of one call number: its icon, the text of each column and
// the type description, which for trunk and second numbers reads the service once per fill.
#pragma once

#include <string>
#include <vector>

#include "plan_cache.h"

namespace frvnumplan {

// What the texts depend on besides the entry: the system cache's expanded flag ("Access code
// additional information") and whether the service answers the fourth interface generation.
struct TextContext {
  bool expanded = false;
  bool version4 = true;
  // Main call numbers name their tenant (systems from the third interface generation on): the
  // tenants looked at, in order, each with its central numbers.
  struct Tenant {
    std::vector<std::string> numbers;
    std::string name;
  };
  bool tenant_suffix = false;
  std::vector<Tenant> tenants;
};

// A stored number with 'a'/'A' shown as '*' and 'b'/'B' as '#'.
template <size_t N>
std::string ShownNumber(const char (&field)[N]) {
  std::string s = Stored(field);
  for (char& c : s) c = (c == 'a' || c == 'A') ? '*' : (c == 'b' || c == 'B') ? '#' : c;
  return s;
}

// Index into the folder's image list (19 icons, see kImageIcons) for the entry's type; a trunk
// number's line type is taken from its `cri`.
int ImageIndex(const vs_rnpinfo_t& r);
inline constexpr int kImageIcons[] = {201, 202, 218, 219, 221, 222, 220, 223, 224, 226,
                                      227, 229, 230, 234, 235, 238, 239, 242, 244};

// The line type of a trunk group, 0 when the service gives no record; service errors are thrown.
unsigned ReadLineType(const vs_id_t& group);
// A trunk number's line type read into `cri` when it is still 0; true when it changed. A
// service failure is reported and `cri` stays 0.
bool FetchLineType(Entry& e);

// The text of the column with title string `title`; the "Type" column is TypeText's answer.
std::string CellText(int title, const Entry& e, const std::string& type_text, const TextContext& ctx);

// The type description. Trunk numbers (with the expanded flag) and second numbers keep their
// text in the entry once built; `e` then holds it (and a trunk number's line type in `cri`) and
// the function answers true so that the caller stores the entry back. Service failures are
// reported and the text is built from what is at hand.
std::string TypeText(Entry& e, const TextContext& ctx, bool* changed = nullptr);
// True when TypeText reads nothing from the service and changes nothing in `e`.
bool TypeTextKept(const Entry& e, const TextContext& ctx);

}  // namespace frvnumplan
