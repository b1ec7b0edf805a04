#include "port_pages.h"

#include <utility>
#include <vector>

#include "frvtools/help.h"
#include "hardware.h"
#include "ui/window.h"

namespace frvhardware {

namespace ui = platform::ui;

namespace {

constexpr int IDD_PORT_GENERAL = 150;
constexpr int IDC_P_ICON = 196, IDC_P_NAME = 149, IDC_P_TYPE = 218, IDC_P_LOCKED = 144;

const std::pair<uint32_t, uint32_t> kGeneralHelp[] = {
    {IDC_P_ICON, 0x80D100DC}, {IDC_P_NAME, 0x80CF00D1}, {IDC_P_TYPE, 0x80D100E4}, {IDC_P_LOCKED, 0x80CF00CF}};

int check_of(const vs_btzus_t* lock) {
  if (!lock) return 0;
  if (*lock == VS_BTZUS_GESPERRT) return 1;
  if (*lock == VS_BTZUS_NICHT_GESPERRT) return 0;
  return 2;
}

}  // namespace

CBgItemPage::CBgItemPage(CBgItemSheet& sheet, GeneralPageData data)
    : PropertyPage(ui::ResourceRef{&module_resources()}, IDD_PORT_GENERAL), sheet_(sheet), data_(std::move(data)) {}

bool CBgItemPage::on_init_dialog() {
  PropertyPage::on_init_dialog();
  loading_ = true;
  if (data_.icon) set_icon(IDC_P_ICON, ui::ResourceRef{&module_resources()}, data_.icon);
  set_text(IDC_P_NAME, data_.name);
  set_text(IDC_P_TYPE, data_.type);
  const int state = check_of(data_.lock);
  if (state == 2) ctl(IDC_P_LOCKED).style |= ui::kStyleTriState;
  set_check(IDC_P_LOCKED, state);
  if (!data_.lock) enable(IDC_P_LOCKED, false);
  loading_ = false;
  return true;
}

bool CBgItemPage::on_command(int id, unsigned code) {
  if (loading_ || id != IDC_P_LOCKED || code != ui::BN_CLICKED || !data_.lock) return false;
  ctl(IDC_P_LOCKED).style &= ~ui::kStyleTriState;
  const int state = check_state(IDC_P_LOCKED);
  *data_.lock = state == 1 ? VS_BTZUS_GESPERRT : state == 0 ? VS_BTZUS_NICHT_GESPERRT : VS_BTZUS_NONE;
  set_modified(true);
  return true;
}

void AddTerminalPages(CBgItemSheet&) {}
void AddGroupPage(CBgItemSheet&) {}

}  // namespace frvhardware
