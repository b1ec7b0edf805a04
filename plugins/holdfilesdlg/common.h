// Small helpers the dialog's files share: texts of the module, record fields, error reports.
#pragma once

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include <telvoidl/telvo.h>

#include "ferovan/folder_icons.h"
#include "frvtools/error.h"
#include "frvtools/report.h"
#include "holdfiles.h"
#include "platform/com/runtime.h"
#include "ui/host.h"
#include "ui/list_control.h"
#include "ui/property_sheet.h"

namespace frvholdfilesdlg::detail {

namespace com = platform::com;
namespace ui = platform::ui;

inline ui::ResourceRef Res() { return ui::ResourceRef{&module_resources()}; }
inline std::string Str(int id) { return ui::load_string(Res(), id); }

template <class... A>
std::string Format(int id, const A&... inserts) {
  char text[1024] = {};
  Ferovan::FormatResourceString(text, sizeof text, id, inserts...);
  return text;
}

template <size_t N>
std::string Field(const char (&f)[N]) {
  return std::string(f, strnlen(f, N));
}
template <size_t N>
void Put(char (&f)[N], const std::string& text) {
  std::memset(f, 0, N);
  std::memcpy(f, text.data(), std::min(N - 1, text.size()));
}
inline vs_path_t PathRecord(const std::string& path) {
  vs_path_t p{};
  Put(p.path, path);
  return p;
}

// Whether a path fits a vs_path_t with its terminator (a longer one is refused, never cut).
inline bool FitsPath(const std::string& path) { return path.size() < sizeof(vs_path_t::path); }

inline bool SameNoCase(std::string a, std::string b) {
  auto lower = [](std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
  };
  return lower(std::move(a)) == lower(std::move(b));
}
inline std::string Extension(const std::string& name) {
  const size_t dot = name.find_last_of('.');
  const size_t slash = name.find_last_of("/\\");
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
  return name.substr(dot);
}
inline std::string BaseName(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const std::string ext = Extension(name);
  return name.substr(0, name.size() - ext.size());
}

inline int Box(ui::Handle owner, int text, int caption, unsigned mb) {
  return ui::message_box(owner, Str(text), Str(caption), mb);
}

inline void ReportComError(ui::Handle owner, const com::ComError& e) {
  platform::trace(trace_channel(), 1, "%s", e.what());
  FrvReportError(owner, e);
}

// What the three pages of template 121 share: the list with its Add and Remove buttons, Add
// enabled while the list holds fewer rows than the page's limit, Remove while a row is selected.
class ListPage : public ui::PropertyPage {
 public:
  explicit ListPage(int caption) : PropertyPage(Res(), IDD_FILES, Str(caption)) {}
  void EvaluateAdd() {
    if (is_created()) enable(IDC_ADD, static_cast<uint32_t>(ctl(IDC_LIST).list->count()) < most_);
  }

 protected:
  // The heading picture and the folder; both buttons off until the list says otherwise.
  void InitControls(const std::string& dir) {
    set_icon(IDC_ICON, Res(), kIconFiles);
    set_text(IDC_DIRECTORY, dir);
    enable(IDC_REMOVE, false);
    enable(IDC_ADD, false);
  }
  bool on_set_active() override {
    EvaluateAdd();
    return true;
  }
  bool on_kill_active() override {
    EvaluateAdd();
    return true;
  }
  bool on_command(int id, unsigned code) override {
    if (code != ui::BN_CLICKED) return false;
    if (id == IDC_ADD) return Add(), true;
    if (id == IDC_REMOVE) return Remove(), true;
    return false;
  }
  intptr_t on_notify(int id, const ui::NotifyBase& n) override {
    // a click, or a selection changed by the keyboard
    if (id == IDC_LIST && (n.code == ui::NM_CLICK || n.code == ui::LVN_ITEMCHANGED))
      enable(IDC_REMOVE, ctl(IDC_LIST).list->next_selected(-1) >= 0);
    return 0;
  }
  virtual void Add() = 0;
  virtual void Remove() = 0;
  // The row's item data: the key of its entry.
  static uint32_t KeyOf(const ui::ListRow& row) {
    uint32_t key = 0;
    if (row.data.size() == sizeof key) std::memcpy(&key, row.data.data(), sizeof key);
    return key;
  }
  static std::vector<uint8_t> KeyData(uint32_t key) {
    std::vector<uint8_t> data(sizeof key);
    std::memcpy(data.data(), &key, sizeof key);
    return data;
  }

  uint32_t most_ = 0;
};

}  // namespace frvholdfilesdlg::detail
