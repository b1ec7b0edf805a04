// The group sheet of frvringgroupdlg: the three bindings its pages edit and the write sequence
// that OK and Apply run.
#pragma once

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "ferovan/folder_icons.h"
#include "ringgroupdlg.h"
#include "ui/property_sheet.h"

namespace frvringgroupdlg {

// The module's resources, texts and fields, for the sheet, its pages and the member dialog.
inline platform::ui::ResourceRef own() { return platform::ui::ResourceRef{&module_resources()}; }
inline std::string Text(int id) { return platform::ui::load_string(own(), id); }

template <class... Inserts>
std::string Format(int id, const Inserts&... inserts) {
  char buffer[1024] = {};
  Ferovan::FormatResourceString(buffer, sizeof buffer, id, inserts...);
  return buffer;
}

// A fixed-width text field: the text's first N bytes, padded with zero bytes.
template <size_t N>
void Fill(char (&field)[N], const std::string& text) {
  std::memset(field, 0, N);
  std::memcpy(field, text.data(), std::min(N, text.size()));
}

template <class Get, class Value>
std::string EnumText(Get get, Value value) {
  char text[201] = {};
  return get(text, sizeof text, value);
}

class CSasParallelSheet final : public platform::ui::PropertySheet {
 public:
  CSasParallelSheet(vs_id_t key, GroupBinding& group, MemberBinding& members, SecondBinding& seconds);

  bool new_group() const;
  // Text 104 followed by the edited group's call number.
  void SetTitle();
  // Group, second numbers, then the members with the group's id; each step's error is shown by
  // its policy. True only when every step wrote.
  bool WriteAll();

  vs_id_t key;
  GroupBinding& group;
  MemberBinding& members;
  SecondBinding& seconds;
  bool wrote = false;  // the group is stored (created or written) by an OK or Apply

 protected:
  bool on_applied() override;
};

std::shared_ptr<platform::ui::PropertyPage> MakeGeneralPage(CSasParallelSheet& sheet);
std::shared_ptr<platform::ui::PropertyPage> MakeFeaturePage(CSasParallelSheet& sheet);

}  // namespace frvringgroupdlg
