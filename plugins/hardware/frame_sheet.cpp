#include "frame_sheet.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "ferovan/folder_icons.h"
#include "ferovan/guards.h"
#include "frvtools/converters.h"
#include "frvtools/enumtexts.h"
#include "frvtools/error.h"
#include "frvtools/help.h"
#include "frvtools/report.h"
#include "frvtools/server_choice.h"
#include "frvtools/service_calls.h"
#include "frvtools/service_session.h"
#include "hardware.h"
#include "platform/shell/constants.h"
#include "records.h"
#include "root_folder.h"
#include "ui/data_exchange.h"
#include "ui/host.h"

namespace frvhardware {

namespace com = platform::com;
namespace ui = platform::ui;
using com::ComError;
using com::ComPtr;

namespace {

constexpr int IDS_RANGE = 60002;  // "Please enter a number between %1!u! and %2!u!."

std::string format(int id, unsigned value) {
  char buffer[512] = {};
  Ferovan::FormatResourceString(buffer, sizeof buffer, id, value);
  return buffer;
}

std::string caption_for(const std::vector<Ferovan::CPidl>& items) {
  vs_rainfo2_t first{};
  if (!items.empty()) CHardwarePidlContainer::GetFrameRecord(items[0].list(), first);
  std::string frame = FrameText(first.ranr);
  if (items.size() > 1) frame += ", ...";
  char buffer[512] = {};
  Ferovan::FormatResourceString(buffer, sizeof buffer, IDS_PROPERTIES_OF, frame);
  return buffer;
}

// Context help of a page: F1 and "What's This?" show the control's topic of `topic`.
class HelpPage : public ui::PropertyPage {
 public:
  HelpPage(int template_id, const char* topic, std::vector<std::pair<uint32_t, uint32_t>> map)
      : PropertyPage(ui::ResourceRef{&module_resources()}, template_id), topic_(topic), map_(std::move(map)) {}

 protected:
  bool on_help(int control) override {
    HELPINFO info;
    info.iCtrlId = control;
    info.hItemHandle = find(control) ? find(control)->handle() : 0;
    return FrvOnHelpInfo(ui::ResourceRef{&module_resources()}, info, map_, topic_) != 0;
  }
  void on_context_menu(ui::Handle window, ui::Point screen) override {
    FrvDoWhatsThisMenu(ui::ResourceRef{&module_resources()}, window, screen, map_, topic_);
  }

 private:
  const char* topic_;
  std::vector<std::pair<uint32_t, uint32_t>> map_;
};

// The general page's controls, each its own help topic.
std::vector<std::pair<uint32_t, uint32_t>> general_help() {
  std::vector<std::pair<uint32_t, uint32_t>> map;
  for (uint32_t id : {254u, 149u, 218u, 147u, 192u, 204u, 110u, 118u, 144u}) map.emplace_back(id, 0x20000u + id);
  return map;
}

// The number typed in control `id` of `page`, which must lie in [low, high]; else the range
// message and the exchange fails, with the focus on the control.
unsigned checked_number(ui::PropertyPage& page, ui::DataExchange& dx, int id, const std::string& text, unsigned low,
                        unsigned high) {
  dx.prepare(id);
  char* end = nullptr;
  const unsigned long value = std::strtoul(text.c_str(), &end, 10);
  if (text.empty() || !end || *end != '\0' || value < low || value > high) {
    char message[256] = {};
    Ferovan::FormatResourceString(message, sizeof message, IDS_RANGE, low, high);
    ui::message_box(page.handle(), message, ui::load_string(IDS_APP_TITLE), ui::MB_OK | ui::MB_ICONWARNING);
    dx.fail();
  }
  return static_cast<unsigned>(value);
}

// Page "General": rack, floor and lock state of the selected frames.
class CRahmenPage : public HelpPage {
 public:
  explicit CRahmenPage(CRahmenSheet& sheet) : HelpPage(IDD_FRAME_GENERAL, "RahmenPage.txt", general_help()), sheet_(sheet) {}

 protected:
  bool on_init_dialog() override {
    HelpPage::on_init_dialog();
    loading_ = true;
    const vs_rainfo2_t& r = sheet_.merged;
    set_icon(IDC_ICON, ui::ResourceRef{&module_resources()}, IDI_FRAME_PAGE);
    set_text(IDC_NAME, sheet_.count() == 1 ? FrameText(r.ranr)
                                           : format(IDS_N_FRAMES_SELECTED, static_cast<unsigned>(sheet_.count())));
    char text[201] = {};
    if (r.ratyp == VS_RATYP_NONE)
      set_text(IDC_TYPE, ui::load_string(IDS_MORE_THAN_ONE_TYPE));
    else
      set_text(IDC_TYPE, FrvGetStringFromRatyp(text, sizeof text, r.ratyp));
    set_text(IDC_CONTENT, format(sheet_.total_modules == 1 ? IDS_ONE_MODULE : IDS_N_MODULES, sheet_.total_modules));
    char serno[64] = {};
    set_text(IDC_SERNO1, FrvGetStringFromSerno(serno, sizeof serno, r.serno1));
    set_text(IDC_SERNO2, FrvGetStringFromSerno(serno, sizeof serno, r.serno2));
    limit_text(IDC_RACK, 2);
    limit_text(IDC_FLOOR, 2);
    const int state = sheet_.btzus_mixed                     ? 2
                      : r.status.btzus == VS_BTZUS_GESPERRT       ? 1
                      : r.status.btzus == VS_BTZUS_NICHT_GESPERRT ? 0
                                                                  : 2;
    if (state == 2) ctl(IDC_LOCKED).style |= ui::kStyleTriState;
    set_check(IDC_LOCKED, state);

    RackFloorLimits& limits = limits_;
    try {
      limits = ReadRackFloorLimits(frvtools::telvo_version());
    } catch (const ComError& e) {
      limits = RackFloorLimits{};
      FrvReportError(0, e);
    }
    set_buddy(IDC_RACK_SPIN, IDC_RACK);
    set_buddy(IDC_FLOOR_SPIN, IDC_FLOOR);
    set_range(IDC_RACK_SPIN, 1, static_cast<int>(limits.rack));
    set_range(IDC_FLOOR_SPIN, 1, static_cast<int>(limits.floor));
    // The texts after the spins, which write their position into their buddies.
    set_text(IDC_RACK, r.turmnr ? std::to_string(r.turmnr) : "");
    set_text(IDC_FLOOR, r.etagennr ? std::to_string(r.etagennr) : "");
    loading_ = false;
    return true;
  }

  bool on_command(int id, unsigned code) override {
    if (loading_) return false;
    if (id == IDC_LOCKED && code == ui::BN_CLICKED) {
      ctl(IDC_LOCKED).style &= ~ui::kStyleTriState;
      const int state = check_state(IDC_LOCKED);
      // Indeterminate leaves every frame's state as it is.
      sheet_.btzus_mixed = state == 2;
      if (state != 2) sheet_.merged.status.btzus = state == 1 ? VS_BTZUS_GESPERRT : VS_BTZUS_NICHT_GESPERRT;
      set_modified(true);
      return true;
    }
    if ((id == IDC_RACK || id == IDC_FLOOR) && code == ui::EN_CHANGE) {
      const unsigned value = static_cast<unsigned>(std::atoi(ui::utf8_prefix(text(id), 200).c_str()));
      (id == IDC_RACK ? sheet_.merged.turmnr : sheet_.merged.etagennr) = value;
      set_modified(true);
      return true;
    }
    return false;
  }

  // A rack or floor the system does not have is refused with its range, never cut or written;
  // an empty field leaves every frame's value as it is.
  void do_data_exchange(ui::DataExchange& dx) override {
    if (!dx.saving()) return;
    const std::string rack = text(IDC_RACK), floor = text(IDC_FLOOR);
    if (!rack.empty()) checked_number(*this, dx, IDC_RACK, rack, 1, limits_.rack);
    if (!floor.empty()) checked_number(*this, dx, IDC_FLOOR, floor, 1, limits_.floor);
  }

  // A failed write keeps the sheet open with the page still modified.
  bool on_apply() override { return sheet_.ApplyChanges(); }

 private:
  CRahmenSheet& sheet_;
  RackFloorLimits limits_;
  bool loading_ = true;
};

// Page "Control sections": the three control-section masks of one frame as slot ranges.
class CStaPage : public HelpPage {
 public:
  explicit CStaPage(CRahmenSheet& sheet) : HelpPage(IDD_CONTROL_SECTIONS, "StaPage.txt", {}), sheet_(sheet) {
    const uint32_t masks[3] = {sheet.merged.stainfo1, sheet.merged.stainfo2, sheet.merged.stainfo3};
    for (int i = 0; i < 3; ++i) std::tie(from_[i], to_[i]) = MaskToRange(masks[i]);
  }

 protected:
  bool on_init_dialog() override {
    loading_ = true;
    HelpPage::on_init_dialog();
    try {
      if (frvtools::telvo_version() >= 6) {
        for (int id : kEdits) ctl(id).style |= ui::kStyleReadOnly;
      } else {
        enable(IDC_SWITCH, false);
      }
    } catch (const ComError&) {
      enable(IDC_SWITCH, false);
    }
    loading_ = false;
    return true;
  }

  void do_data_exchange(ui::DataExchange& dx) override {
    for (int i = 0; i < 3; ++i) {
      dx.text(kEdits[2 * i], from_[i]);
      dx.text(kEdits[2 * i + 1], to_[i]);
    }
    if (!dx.saving()) return;
    uint32_t masks[3] = {};
    // A mask holds 32 slots: a higher slot number is refused, never cut.
    const unsigned highest = std::min(sheet_.merged.maxbg, 32u);
    for (int i = 0; i < 3; ++i) {
      if (from_[i].empty()) continue;
      const unsigned from = checked_number(*this, dx, kEdits[2 * i], from_[i], 1, highest);
      const unsigned to =
          to_[i].empty() ? from : checked_number(*this, dx, kEdits[2 * i + 1], to_[i], from, highest);
      const unsigned n = to - from + 1;
      masks[i] = n >= 32 ? 0xFFFFFFFFu : ((1u << n) - 1u) << (from - 1);
    }
    sheet_.merged.stainfo1 = masks[0];
    sheet_.merged.stainfo2 = masks[1];
    sheet_.merged.stainfo3 = masks[2];
  }

  bool on_command(int id, unsigned code) override {
    if (id == IDC_SWITCH && code == ui::BN_CLICKED) {
      Switch();
      return true;
    }
    if (!loading_ && code == ui::EN_CHANGE && std::find(std::begin(kEdits), std::end(kEdits), id) != std::end(kEdits)) {
      set_modified(true);
      return true;
    }
    return false;
  }

  bool on_apply() override { return sheet_.ApplyChanges(); }

 private:
  static constexpr int kEdits[6] = {IDC_STA1_FROM, IDC_STA1_TO, IDC_STA2_FROM, IDC_STA2_TO, IDC_STA3_FROM, IDC_STA3_TO};

  void Switch() {
    if (!loaded_) {
      try {
        frvtools::TelvoSession session(0, telvo::ITelvo6::iid);
        vs_staconfiglist_t* list = nullptr;
        frvtools::check_call(session.as<telvo::ITelvo6>()->staconfiglist_get_cand(sheet_.merged.raid, &list));
        Ferovan::CAutoCoTaskMemFreeVarArray<vs_staconfiglist_t> guard(list);
        candidates_.clear();
        if (list)
          candidates_.assign(list->vs_staconfiglist_t_val, list->vs_staconfiglist_t_val + list->vs_staconfiglist_t_len);
        session.end();
        index_ = 0;
        loaded_ = true;
      } catch (const ComError& e) {
        FrvReportError(handle(), e);
        return;
      }
    }
    if (candidates_.empty()) {
      enable(IDC_SWITCH, false);
      return;
    }
    const vs_staconfig_t& c = candidates_[index_];
    index_ = (index_ + 1) % candidates_.size();
    std::tie(from_[0], to_[0]) = MaskToRange(c.stainfo1);
    std::tie(from_[1], to_[1]) = MaskToRange(c.stainfo2);
    std::tie(from_[2], to_[2]) = MaskToRange(c.stainfo3);
    update_data(false);
  }

  CRahmenSheet& sheet_;
  std::string from_[3], to_[3];
  std::vector<vs_staconfig_t> candidates_;
  size_t index_ = 0;
  bool loaded_ = false;
  bool loading_ = true;
};

}  // namespace

std::pair<std::string, std::string> MaskToRange(uint32_t mask) {
  if (mask == 0) return {};
  int first = 0;
  while (!(mask & (1u << first))) ++first;
  int last = first;
  while (last < 31 && (mask & (1u << (last + 1)))) ++last;
  // Another set bit above the run: more than one run.
  if (last < 31 && (mask >> (last + 1)) != 0) return {};
  return {std::to_string(first + 1), std::to_string(last + 1)};
}

CRahmenSheet::CRahmenSheet(com::IUnknown* folder, const std::vector<Ferovan::CPidl>& items)
    : PropertySheet(caption_for(items)), folder_(folder), items_(items) {
  bool first = true;
  for (const Ferovan::CPidl& item : items) {
    vs_rainfo2_t r{};
    // A frame the container no longer holds takes no part.
    if (com::FAILED(CHardwarePidlContainer::GetFrameRecord(item.list(), r))) continue;
    if (first) {
      merged = r;
      first = false;
    } else {
      btzus_mixed = btzus_mixed || r.status.btzus != merged.status.btzus;
      if (r.ratyp != merged.ratyp) merged.ratyp = VS_RATYP_NONE;
      if (std::memcmp(&r.serno1, &merged.serno1, sizeof r.serno1) != 0) std::memset(&merged.serno1, 0xFF, sizeof r.serno1);
      if (std::memcmp(&r.serno2, &merged.serno2, sizeof r.serno2) != 0) std::memset(&merged.serno2, 0xFF, sizeof r.serno2);
      if (r.turmnr != merged.turmnr) merged.turmnr = 0;
      if (r.etagennr != merged.etagennr) merged.etagennr = 0;
      mask_mixed[0] = mask_mixed[0] || r.stainfo1 != merged.stainfo1;
      mask_mixed[1] = mask_mixed[1] || r.stainfo2 != merged.stainfo2;
      mask_mixed[2] = mask_mixed[2] || r.stainfo3 != merged.stainfo3;
    }
    total_modules += r.anzbg;
  }
  set_help_button(true);
  add_page(ui::make_page_handle(std::make_unique<CRahmenPage>(*this), {}));
  bool sections = false;
  if (items.size() == 1 && merged.ratyp != VS_RATYP_BPV && merged.ratyp != VS_RATYP_BPH) {
    try {
      sections = frvtools::telvo_version() >= 6;
    } catch (const ComError&) {
      sections = false;
    }
  }
  if (sections) add_page(ui::make_page_handle(std::make_unique<CStaPage>(*this), {}));
}

bool CRahmenSheet::ApplyChanges() {
  try {
    frvtools::TelvoSession session;
    ComPtr<Ferovan::IFrvShellChangeNotify> notify;
    if (folder_) folder_->QueryInterface(Ferovan::IFrvShellChangeNotify::iid, notify.put_void());
    for (const Ferovan::CPidl& item : items_) {
      vs_rainfo2_t r{};
      if (com::FAILED(CHardwarePidlContainer::GetFrameRecord(item.list(), r))) continue;
      bool changed = false;
      auto take = [&](unsigned& field, unsigned value, bool leave) {
        if (!leave && value != field) {
          field = value;
          changed = true;
        }
      };
      take(r.turmnr, merged.turmnr, merged.turmnr == 0);
      take(r.etagennr, merged.etagennr, merged.etagennr == 0);
      if (!btzus_mixed && merged.status.btzus != r.status.btzus) {
        r.status.btzus = merged.status.btzus;
        changed = true;
      }
      take(r.stainfo1, merged.stainfo1, mask_mixed[0]);
      take(r.stainfo2, merged.stainfo2, mask_mixed[1]);
      take(r.stainfo3, merged.stainfo3, mask_mixed[2]);
      if (!changed) continue;
      const vs_rainfo2_t answer = WriteFrame(session.telvo(), r);
      CHardwarePidlContainer::UpdateFrameRecord(answer);
      if (notify) notify->OnChange(static_cast<int32_t>(platform::shell::SHCNE_UPDATEITEM), item.list(), nullptr);
    }
    session.end();
    return true;
  } catch (const ComError& e) {
    FrvReportError(handle(), e);
    return false;
  }
}

void ShowFrameSheet(com::IUnknown* folder, platform::shell::HWND parent, const std::vector<Ferovan::CPidl>& items) {
  CRahmenSheet sheet(folder, items);
  sheet.do_modal(parent);
}

}  // namespace frvhardware
