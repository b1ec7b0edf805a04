// The maintenance log and log export dialogs.
#include "frvtop/log_dialogs.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <limits>
#include <sys/stat.h>
#include <telvoidl/telvo_interfaces.h>

#include "frvtools/addresses.h"
#include "frvtools/enumtexts.h"
#include "frvtools/error.h"
#include "frvtools/report.h"
#include "frvtools/server_choice.h"
#include "frvtools/service_session.h"
#include "frvtools/session.h"
#include "frvtools/system.h"
#include "frvtop_res.h"
#include "platform/paths.h"
#include "ui/data_exchange.h"
#include "ui/host.h"
#include "ui/list_control.h"
#include "ui/resources.h"

namespace ui = platform::ui;
using namespace platform::com;

namespace frvtop {
namespace {

constexpr int kLogTemplate = 262, kExportTemplate = 239;
constexpr int kIdList = 264;
constexpr int kIdFrom = 230, kIdTo = 231, kIdFile = 232, kIdBrowse = 233;
constexpr unsigned kBatch = 20;
constexpr int64_t kDefaultFrom = 915145200;  // 1 January 1999, 00:00 CET
constexpr const char* kDefaultFile = "zltlog.xml";

ui::ResourceRef root_module() { return ui::ResourceRef{&frvtop_resources()}; }

// Header and the sample text whose width the column gets; the same German texts in every
// language of the program.
struct Column {
  const char* header;
  const char* sample;
};
const Column kColumns[] = {
    {"Datum", "Mittwoch, 21. November 2006XX"},
    {"Computer", "MMMMMMMMXX"},
    {"Name", "Friederike Mustermann XX"},
    {"Grund", "Hardware-DefektXX"},
    {"Notiz", "MMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMXX"},
};

std::string field(const char* text, size_t size) { return std::string(text, strnlen(text, size)); }


// The cursor's bytes as the caller keeps them between calls.
struct Cookie {
  std::vector<char> bytes;
  vs_cookie_t view() {
    vs_cookie_t c{};
    c.cookie.cookie_len = static_cast<u_int>(bytes.size());
    c.cookie.cookie_val = bytes.empty() ? nullptr : bytes.data();
    return c;
  }
  void take(const vs_cookie_t& c) {
    bytes.assign(c.cookie.cookie_val, c.cookie.cookie_val + (c.cookie.cookie_val ? c.cookie.cookie_len : 0));
  }
};

std::vector<vs_maintenanceloginfo_t> read_log() {
  frvtools::TelvoSession session(0, telvo::ITelvo10::iid);
  auto telvo10 = session.as<telvo::ITelvo10>();
  std::vector<vs_maintenanceloginfo_t> records;
  vs_cookie_t* first = nullptr;
  HRESULT hr = telvo10->maintenancelogsearch_begin(&first);
  Cookie cookie;
  if (first) {
    cookie.take(*first);
    CoTaskMemFree(first->cookie.cookie_val);
    CoTaskMemFree(first);
  }
  if (FAILED(hr)) throw FrvComError::from_thread(hr);
  for (;;) {
    vs_cookie_t current = cookie.view();
    vs_maintenancelogsearchinfo_t* batch = nullptr;
    hr = telvo10->maintenancelogsearch_next(&current, kBatch, &batch);
    size_t got = 0;
    if (batch) {
      const auto& list = batch->maintenanceloginfolist;
      got = list.vs_maintenanceloginfolist_t_val ? list.vs_maintenanceloginfolist_t_len : 0;
      records.insert(records.end(), list.vs_maintenanceloginfolist_t_val, list.vs_maintenanceloginfolist_t_val + got);
      if (SUCCEEDED(hr)) cookie.take(batch->cookie);
      CoTaskMemFree(list.vs_maintenanceloginfolist_t_val);
      CoTaskMemFree(batch->cookie.cookie.cookie_val);
      CoTaskMemFree(batch);
    }
    if (FAILED(hr)) throw FrvComError::from_thread(hr);
    if (got == 0) break;
  }
  vs_cookie_t current = cookie.view();
  hr = telvo10->maintenancelogsearch_end(&current);
  if (FAILED(hr)) throw FrvComError::from_thread(hr);
  session.end();
  return records;
}

}  // namespace

MaintenanceLogDialog::MaintenanceLogDialog() : ui::Dialog(root_module(), kLogTemplate), records_(read_log()) {}

bool MaintenanceLogDialog::on_init_dialog() {
  ui::Dialog::on_init_dialog();
  ui::ListControl& list = *ctl(kIdList).list;
  list.style.info_tip = true;
  list.style.full_row_select = true;
  for (const Column& c : kColumns)
    list.insert_column(list.column_count(), ui::ListColumn{c.header, ui::LVCFMT_LEFT, list.string_width(c.sample)});
  char cause[200];
  for (size_t i = 0; i < records_.size(); ++i) {
    const vs_maintenanceloginfo_t& r = records_[i];
    ui::ListRow row;
    const auto index = static_cast<uint32_t>(i);
    row.data.assign(reinterpret_cast<const uint8_t*>(&index), reinterpret_cast<const uint8_t*>(&index) + sizeof index);
    cause[0] = '\0';
    FrvGetStringFromMaintenanceCause(cause, sizeof cause, r.cause);
    row.texts = {frvtools::LocalLongDate(r.date),
                 field(r.clientuserinfo.computername.computername, sizeof r.clientuserinfo.computername.computername),
                 field(r.userdisplayname.username, sizeof r.userdisplayname.username), cause,
                 field(r.notice, sizeof r.notice)};
    list.insert_item(list.count(), std::move(row));
  }
  return true;
}

intptr_t MaintenanceLogDialog::on_notify(int id, const ui::NotifyBase& block) {
  if (id != kIdList || block.code != ui::LVN_GETINFOTIPA) return 0;
  auto& tip = const_cast<ui::NotifyLabel&>(dynamic_cast<const ui::NotifyLabel&>(block));
  uint32_t index = 0;
  if (!tip.data || tip.data->size() != sizeof index) return 0;
  std::memcpy(&index, tip.data->data(), sizeof index);
  if (index >= records_.size()) return 0;
  tip.text = field(records_[index].notice, sizeof records_[index].notice);
  return 0;
}

int ShowMaintenanceLog(ui::Handle parent) {
  try {
    MaintenanceLogDialog dialog;
    return dialog.do_modal(parent);
  } catch (const ComError& e) {
    FrvReportError(parent, e);
  } catch (int hr) {
    FrvReportError(parent, ComError(static_cast<HRESULT>(hr)));
  }
  return -1;
}

std::string documents_folder() {
  const char* home = std::getenv("HOME");
  const std::string home_dir = home && *home ? home : "";
  auto is_dir = [](const std::string& p) {
    struct stat st{};
    return !p.empty() && ::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
  };
  std::string config;
  try {
    config = platform::config_dir();
  } catch (const std::exception&) {
  }
  std::ifstream dirs(config.empty() ? std::string() : config + "/user-dirs.dirs");
  for (std::string line; std::getline(dirs, line);) {
    const std::string key = "XDG_DOCUMENTS_DIR=";
    if (line.rfind(key, 0) != 0) continue;
    std::string value = line.substr(key.size());
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
    if (value.rfind("$HOME", 0) == 0) {
      if (home_dir.empty()) break;
      value = home_dir + value.substr(5);
    }
    if (value.front() == '/' && is_dir(value)) return value;
    break;
  }
  return home_dir;
}

CLogExportDialog::CLogExportDialog()
    : ui::Dialog(root_module(), kExportTemplate), from(kDefaultFrom), to(ui::clock().wall_time()) {
  const std::string folder = documents_folder();
  file = folder.empty() ? kDefaultFile : folder + "/" + kDefaultFile;
}

void CLogExportDialog::do_data_exchange(ui::DataExchange& dx) {
  dx.datetime(kIdFrom, from);
  dx.datetime(kIdTo, to);
  dx.text(kIdFile, file);
}

bool CLogExportDialog::on_command(int id, unsigned code) {
  if (id == kIdFile && code == ui::EN_CHANGE) {
    enable(ui::IDOK, !text(kIdFile).empty());
    return true;
  }
  if (id == kIdBrowse && code == ui::BN_CLICKED) {
    browse();
    return true;
  }
  return false;
}

void CLogExportDialog::browse() {
  ui::FileDialogRequest request;
  request.save = true;
  request.owner = handle();
  request.filters = FrvGetFilterPairs(".xml");
  if (request.filters.empty()) return;
  request.filter_index = 1;
  request.default_ext = "xml";
  request.overwrite_prompt = true;
  if (auto path = ui::host().file_dialog(request)) {
    file = *path;
    set_text(kIdFile, file);
  }
}

void CLogExportDialog::on_ok() {
  if (!update_data(true)) return;
  auto seconds = [](int64_t t) {
    return static_cast<uint32_t>(std::clamp<int64_t>(t, 0, std::numeric_limits<uint32_t>::max()));
  };
  // A failed export is shown and the dialog stays, so the user can pick another file.
  try {
    HRESULT hr = FrvExportEventLog(file.c_str(), seconds(from), seconds(to));
    if (FAILED(hr)) {
      FrvReportError(handle(), ComError(hr));
      return;
    }
  } catch (const ComError& e) {
    FrvReportError(handle(), e);
    return;
  } catch (int hr) {
    FrvReportError(handle(), ComError(static_cast<HRESULT>(hr)));
    return;
  }
  end_dialog(ui::IDOK);
}

}  // namespace frvtop
