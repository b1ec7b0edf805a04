/*
 * Assembles the subscriber sheet from a fixed set of pages and those that SheetPageRegistration
 * objects have added, ordered by tab number. CreatePages first hands the terminal ids to the
 * sheet's data object, then adds each page whose condition holds. The pages reach that one object
 * through the sheet, and on_applied applies it as a whole.
 */
#include "frvsubscriber/sheet.h"

#include <algorithm>
#include <map>
#include <vector>

#include "frvsubscriber/candidates.h"
#include "frvsubscriber/hw_pages.h"
#include "frvsubscriber/keys_page.h"
#include "frvsubscriber/rights_pages.h"
#include "frvsubscriber/vtel_page.h"
#include "ui/host.h"

namespace frvsubscriber {

namespace ui = platform::ui;

namespace {

// The pages every sheet has; the grid and key pages are added here as they are built.
std::vector<SheetPage> fixed_pages() {
  return {
      {1, nullptr, MakeHwPage},
      {2, nullptr, MakeEinstellungenPage},
      {3, nullptr, MakeTastenPage},
      {4, nullptr, MakeBerIntern1Page},
      {5, nullptr, MakeBerIntern2Page},
      {6, nullptr, MakeBerAmtPage},
      {7, nullptr, MakeBerGebuehrenPage},
      {8, [](const CTlnSheet& s) { return s.InterfaceVersion() <= 2; },
       [](CTlnSheet&) -> std::unique_ptr<ui::PropertyPage> { return std::make_unique<CVtelPage>(); }},
  };
}

std::map<int, SheetPage>& registered() {
  // Created on first use, so a registration made during static initialisation of another source
  // file finds it ready.
  static std::map<int, SheetPage> pages;
  return pages;
}

}  // namespace

SheetPageRegistration::SheetPageRegistration(SheetPage page) {
  static int next = 0;
  token_ = ++next;
  registered().emplace(token_, std::move(page));
}

// The token removes just this registration's page, even if others share its tab number.
SheetPageRegistration::~SheetPageRegistration() { registered().erase(token_); }

CTlnSheet::CTlnSheet(std::string title, ui::Handle parent) : PropertySheet(std::move(title)), parent_(parent) {
  set_help_button(false);
}

CTlnSheet::~CTlnSheet() = default;

CandidateCache& CTlnSheet::Candidates() {
  if (!candidates_) candidates_ = std::make_unique<CandidateCache>(data_);
  return *candidates_;
}

void CTlnSheet::CreatePages(uint32_t count, const vs_id_t* ids, platform::com::IUnknown*) {
  data_.SetEgIds(count, ids, parent_);
  std::vector<SheetPage> pages = fixed_pages();
  for (const auto& [token, page] : registered()) pages.push_back(page);
  // Stable, so pages with the same tab number keep their order: fixed ones first, then registered
  // ones in order of registration.
  std::stable_sort(pages.begin(), pages.end(), [](const SheetPage& a, const SheetPage& b) { return a.tab < b.tab; });
  for (const SheetPage& p : pages) {
    // An empty condition means the page is always included.
    if (p.present && !p.present(*this)) continue;
    add_page(ui::make_page_handle(p.make(*this), {}));
  }
}

void CTlnSheet::on_apply_start() {
  hardware_changed = 0;
  applying = true;
}

bool CTlnSheet::on_applied() {
  applying = false;
  ui::WaitCursor wait;
  // On failure applied_ keeps its earlier value.
  if (!data_.Apply()) return false;
  applied_ = true;
  return true;
}

void CTlnModelessSheet::CreatePages(uint32_t count, const vs_id_t* ids, platform::com::IUnknown* owner) {
  // No AddRef happens here: the callback gives back a reference the caller has taken.
  if (owner) set_release([owner] { owner->Release(); });
  CTlnSheet::CreatePages(count, ids, owner);
}

}  // namespace frvsubscriber
