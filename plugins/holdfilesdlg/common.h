// Small helpers the dialog's files share: texts of the module, record fields, error reports.
#pragma once

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

#include <telvoidl/telvo.h>

#include "ferovan/folder_icons.h"
#include "frvtools/error.h"
#include "frvtools/report.h"
#include "holdfiles.h"
#include "platform/com/runtime.h"
#include "ui/host.h"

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

// The text a report of `error` shows: the server's description where it left one.
inline std::string ErrorText(const com::ComError& error) {
  if (const auto* frv = dynamic_cast<const FrvComError*>(&error)) {
    const std::string description = frv->Description();
    if (!description.empty()) return description;
  }
  return FrvErrorMessage(error.error());
}

}  // namespace frvholdfilesdlg::detail
