#include "frvbundledlg/sheet.h"

#include <algorithm>
#include <cstring>

#include "frvbundledlg/pages.h"
#include "frvtools/error.h"
#include "frvtools/report.h"
#include "frvtools/server_choice.h"
#include "frvtools/service_calls.h"
#include "frvtools/service_session.h"
#include "util.h"

namespace frvbundledlg {

namespace com = platform::com;
namespace ui = platform::ui;

namespace {
// Only the trunk-group record is created when its read copy has no id; the other records of a
// trunk group not created yet are not written.
bool IsZeroIdOf(const vs_bndlinfoX_t& r) { return frvtools::id_is_zero(r.bndlinfo2.bndlid); }
template <class T>
bool IsZeroIdOf(const T&) {
  return false;
}
}  // namespace

bool IsDigitalXltgtyp(vs_xltgtyp_t t) {
  return t == VS_XLTGTYP_S0AS || t == VS_XLTGTYP_S0FV || t == VS_XLTGTYP_S2MAS || t == VS_XLTGTYP_S2MFV ||
         t == VS_XLTGTYP_S0MSN;
}

CBndlSheet::CBndlSheet(std::string caption) : PropertySheet(std::move(caption)) {}

CBndlSheet::~CBndlSheet() = default;

bool CBndlSheet::CreatePagesAndBindings() {
  try {
    com::ULONG v = frvtools::telvo_version();
    version_ = v;
  } catch (const com::ComError& e) {
    frvtools::report_failure(trace_channel(), 0, e);
  }
  auto add = [this](auto page) {
    auto* raw = page.get();
    raw->SetBndlId(id_);
    add_page(ui::make_page_handle(std::move(page), {}));
    return raw;
  };
  bndl_ = std::make_unique<BndlInfoBinding>();
  bndl_->Init(id_, true);  // a failure has been shown; the sheet goes on with the empty record
  general_ = add(std::make_unique<CBndlPageAllg>(this));
  belkz_ = std::make_unique<BelKzBinding>();
  rbelkz_ = std::make_unique<RbelKzBinding>();
  codes_ = add(std::make_unique<CBndlPageBelkz>(this));
  if (IsDigitalXltgtyp(bndl_->Get(true)->bndlinfo2.xltgtyp)) {
    sxx_ = std::make_unique<SxxBndlInfoBinding>();
    switches_ = std::make_unique<SwSchalterBinding>();
    digital_ = add(std::make_unique<CBndlPageSxx>(this));
  } else {
    hkz_ = std::make_unique<HkzBndlInfoBinding>();
    analogue_ = add(std::make_unique<CBndlPageHkz>(this));
  }
  return true;
}

void CBndlSheet::UpdateTitle() {
  std::string title = Str(IDS_TITLE);
  const unsigned number = bndl_ ? bndl_->Get(true)->bndlinfo2.bndlnr : 0;
  if (number != 0) title += " " + std::to_string(number);
  set_title(title);
}

bool CBndlSheet::on_applied() {
  const bool ok = ApplyAll();
  apply_failed_ = !ok;
  UpdateTitle();
  return ok;
}

namespace {
// Applies `binding`; `written` is set when it had something to write and the write went through.
template <class B>
bool apply_binding(B& binding, bool& written) {
  const bool changed = Ferovan::differs(*binding.Get(false), *binding.Get(true)) || IsZeroIdOf(*binding.Get(false));
  if (!binding.Apply()) return false;
  written = written || changed;
  return true;
}
}  // namespace

bool CBndlSheet::ApplyAll() {
  try {
    com::ULONG v = frvtools::telvo_version();
    if (!apply_binding(*bndl_, written_)) return false;
    if (sxx_) {
      const vs_bndlinfoX_t& bndl = *bndl_->Get(true);
      const vs_antyp_t antyp = bndl.bndlinfo2.antyp;
      if (!(digital_ && digital_->Shown()) && general_ && (antyp == VS_ANTYP_AS || antyp == VS_ANTYP_S0MSN) &&
          sxx_->Init(id_, false)) {
        // While the digital page was never opened, the identification follows a changed access
        // call number as long as it still equals the number loaded.
        vs_sxxbndlinfoex3_t copy = *sxx_->Get(true);
        const vs_intrnr_t& loaded = general_->LoadedIntrnr();
        if (std::memcmp(&copy.eurornr, &loaded, sizeof loaded) == 0 &&
            std::memcmp(&bndl.bndlinfo2.intrnr, &loaded, sizeof loaded) != 0) {
          copy.eurornr = bndl.bndlinfo2.intrnr;
          sxx_->Set(copy);
        }
      }
      // Failures of these two have been shown and do not stop the sequence.
      apply_binding(*sxx_, written_);
      if (v >= 10 && switches_) apply_binding(*switches_, written_);
    }
    if (hkz_ && !apply_binding(*hkz_, written_)) return false;
    if (!apply_binding(*belkz_, written_)) return false;
    if (!apply_binding(*rbelkz_, written_)) return false;
    RefreshAfterApply();
    return true;
  } catch (const com::ComError& e) {
    frvtools::report_failure(trace_channel(), 0, e);
    return false;
  }
}

namespace {
// The summary fields of `r` from the codes and the layer: the edited copies or the read ones.
template <class Sheet>
void summarise(vs_bndlinfoX_t& r, Sheet& sheet, bool edited) {
  if (sheet.Sxx() && sheet.Digital() && sheet.Digital()->Shown()) r.bndlinfo2.fvlayer = sheet.Sxx()->Get(edited)->fvlayer;
  if (sheet.Codes() && sheet.Codes()->Shown()) {
    const auto& codes = *sheet.Belkz().Get(edited);
    r.bndlinfo2.anzbelkz = static_cast<unsigned>(codes.size());
    std::memset(r.bndlinfo2.arrbelkz, 0, sizeof r.bndlinfo2.arrbelkz);
    for (size_t i = 0; i < codes.size() && i < 3; ++i) r.bndlinfo2.arrbelkz[i] = codes[i].belkz;
    const auto& back = *sheet.Rbelkz().Get(edited);
    r.bndlinfo2.anzrbelkz = static_cast<unsigned>(back.size());
    std::memset(r.bndlinfo2.arrrbelkz, 0, sizeof r.bndlinfo2.arrrbelkz);
    for (size_t i = 0; i < back.size() && i < 3; ++i) r.bndlinfo2.arrrbelkz[i] = back[i].rbelkz;
  }
}
}  // namespace

vs_bndlinfoX_t CBndlSheet::Held() {
  vs_bndlinfoX_t r{};
  if (!bndl_) return r;
  r = *bndl_->Get(false);
  summarise(r, *this, false);
  return r;
}

void CBndlSheet::RefreshAfterApply() {
  vs_bndlinfoX_t r = *bndl_->Get(true);
  summarise(r, *this, true);
  bndl_->Set(r);
}

}  // namespace frvbundledlg
