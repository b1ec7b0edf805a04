/*
 * Fills the numbered inserts of resource strings, so that a text can place them in its own order.
 */
#include "frvpeerdlg/module.h"
#include "frvpeerdlg_res.h"
#include "page_util.h"

#include "frvtools/error.h"
#include "frvtools/server_choice.h"
#include "frvtools/service_session.h"

namespace frvpeerdlg {

const platform::ui::ModuleResources& module_resources() { return frvpeerdlg_resources(); }

std::string FormatText(std::string text, std::initializer_list<std::string> inserts) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 1 < text.size() && text[i + 1] >= '1' && text[i + 1] <= '9') {
      const size_t n = static_cast<size_t>(text[i + 1] - '1');
      i += 1;
      // Skips a format between exclamation marks: "%1!d! lines" with the insert "3" gives "3
      // lines". Without a closing mark the "!" stays as text.
      if (i + 1 < text.size() && text[i + 1] == '!') {
        const size_t end = text.find('!', i + 2);
        if (end != std::string::npos) i = end;
      }
      // A number beyond the inserts adds nothing.
      if (n < inserts.size()) out += *(inserts.begin() + static_cast<long>(n));
      continue;
    }
    out += text[i];
  }
  return out;
}

std::string FormatStr(int id, std::initializer_list<std::string> inserts) { return FormatText(Str(id), inserts); }

}  // namespace frvpeerdlg
