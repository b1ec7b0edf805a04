#include "options_page.h"

#include <array>
#include <cstdio>

#include <telvoidl/telvo_interfaces.h>

#include "ferovan/bindings.h"
#include "ferovan/manage_system.h"
#include "frvfeatureview_res.h"
#include "frvtools/report.h"
#include "frvtools/server_choice.h"
#include "frvtools/service_calls.h"
#include "frvtools/telvo_for.h"
#include "platform/shell/folder.h"
#include "ui/list_control.h"

namespace frvfeatureview {

namespace com = platform::com;
namespace shell = platform::shell;
namespace ui = platform::ui;
using frvtools::check_call;
using Words = std::array<uint32_t, 4>;
using com::HRESULT;

const ui::ModuleResources& module_resources() { return frvfeatureview_resources(); }

std::vector<int> OptionRows(com::ULONG version) {
  std::vector<int> out;
  const int words = version >= 10 ? 4 : 1;
  for (int n = 1; n <= 32 * words; ++n) {
    if (version >= 10) {
      switch (n) {
        case 5: case 6: case 9: case 11: case 12: case 17: case 21: case 28: continue;
        default: break;
      }
      if (n == 35 && version >= 12) continue;
      if (n >= 44 && n <= 48 && version >= 11) continue;
      if ((n == 53 || n == 54) && version != 12) continue;
    }
    out.push_back(n);
  }
  return out;
}

namespace {

bool Bit(const Words& w, int n) { return (w[static_cast<size_t>((n - 1) / 32)] >> ((n - 1) % 32)) & 1u; }
void SetBit(Words& w, int n) { w[static_cast<size_t>((n - 1) / 32)] |= 1u << ((n - 1) % 32); }

// The option words as the system holds them, the interface version they are read and written
// through, and whether they could be read (a server without the version's interface answers
// none, and then nothing is written over the system's options).
struct OptionMask {
  Words words;
  com::ULONG version;
  bool readable;
};

// Reads the words of `version`; a failed read answers false, without a message.
struct ReadMask {
  bool operator()(com::ULONG version, OptionMask& read) const {
    read.version = version;
    try {
      frvtools::with_session<telvo::ITelvo>([&](frvtools::TelvoSession& session) {
        if (version >= 10) {
          com::ComPtr<telvo::ITelvo10> t10;
          if (com::FAILED(frvtools::TelvoFor<telvo::ITelvo10>(session.telvo(), &t10))) return;
          frvtools::TaskBlock<vs_vtoptionmask_t> mask;
          check_call(t10->vtoptionmask_get2(mask.out()));
          const vs_vtoptionmask_t& m = mask.get(com::E_POINTER);
          read.words = {m.optionmask1, m.optionmask2, m.optionmask3, m.optionmask4};
        } else {
          com::ComPtr<telvo::ITelvo4> t4;
          if (com::FAILED(frvtools::TelvoFor<telvo::ITelvo4>(session.telvo(), &t4))) return;
          frvtools::TaskBlock<unsigned int> mask;
          check_call(t4->vtoptionmask_get(mask.out()));
          read.words[0] = mask.get(com::E_POINTER);
        }
        read.readable = true;
      });
    } catch (const com::ComError&) {
      return false;
    }
    return true;
  }
};

// Writes the whole mask on every OK, also when it is unchanged; a failure or a refusal is shown.
struct WriteMask {
  bool operator()(const OptionMask&, const OptionMask& edited) const {
    if (!edited.readable) return true;
    const Words& words = edited.words;
    try {
      bool taken = false;
      if (edited.version >= 10) {
        frvtools::with_session<telvo::ITelvo10>([&](telvo::ITelvo10* t10) {
          const vs_vtoptionmask_t m{words[0], words[1], words[2], words[3]};
          frvtools::TaskBlock<vs_bool_t> ok;
          check_call(t10->vtoptionmask_set2(m, ok.out()));
          taken = ok.get(com::E_POINTER) == vs_bool_true;
        });
      } else {
        frvtools::with_session<telvo::ITelvo4>([&](telvo::ITelvo4* t4) {
          frvtools::TaskBlock<vs_bool_t> ok;
          check_call(t4->vtoptionmask_set(words[0], ok.out()));
          taken = ok.get(com::E_POINTER) == vs_bool_true;
        });
      }
      if (!taken) throw com::ComError(com::E_FAIL);
    } catch (const com::ComError& e) {
      FrvReportError(0, e);
      return false;
    }
    return true;
  }
};

using MaskBinding = vspi::VspiImpl<com::ULONG, OptionMask, ReadMask, WriteMask, ReadMask>;

// The page writes through its own binding: it sits in the system's property sheet.
class OptionsPage final : public ui::PropertyPage, public CFrvManageSystem {
 public:
  OptionsPage() : PropertyPage(ui::ResourceRef{&module_resources()}, IDD_OPTIONS) {}

 protected:
  bool on_init_dialog() override {
    auto call = EnterCall();
    ui::ModuleScope scope(module_resources());
    ui::ListControl& list = *ctl(IDC_OPTION_LIST).list;
    list.style.view = ui::ListViewType::List;
    list.style.single_sel = true;
    list.style.check_boxes = true;
    try {
      version_ = frvtools::telvo_version();
    } catch (const com::ComError& e) {
      FrvReportError(0, e);
      if (sheet()) sheet()->end_sheet(ui::IDCANCEL);
      return false;
    }
    if (!binding_.Init(version_, true)) {
      if (sheet()) sheet()->end_sheet(ui::IDCANCEL);
      return PropertyPage::on_init_dialog();
    }
    const Words& words = binding_.Get(false)->words;
    filling_ = true;
    const std::string option = ui::load_string(IDS_OPTION);
    int index = 0;
    for (int n : OptionRows(version_)) {
      char text[64];
      std::snprintf(text, sizeof text, "%s %d", option.c_str(), n);
      ui::ListRow row;
      row.texts = {text};
      row.data = {static_cast<uint8_t>(n)};
      const int at = list.insert_item(index, std::move(row));
      list.set_item_state(at, index % 2 == 0 ? ui::LVIS_SELECTED : 0, ui::LVIS_SELECTED);
      list.set_check(at, Bit(words, n));
      ++index;
    }
    filling_ = false;
    show(IDC_OBSOLETE_4_TITLE, version_ >= 10);
    show(IDC_OBSOLETE_4, version_ >= 10);
    return PropertyPage::on_init_dialog();
  }

  intptr_t on_notify(int id, const ui::NotifyBase& n) override {
    if (id != IDC_OPTION_LIST || n.code != ui::LVN_ITEMCHANGED || filling_) return 0;
    const auto& note = static_cast<const ui::NotifyListView&>(n);
    if (ui::state_image_of(note.new_state) != ui::state_image_of(note.old_state)) set_modified();
    return 0;
  }

  // OK and Apply write the whole mask; options without a row are written as 0 bits. Without the
  // interface the version needs nothing was read, so nothing is written over the system's
  // options. A failed write is shown and keeps the sheet open with the page modified.
  bool on_apply() override {
    auto call = EnterCall();
    OptionMask edited = *binding_.Get(false);
    if (!edited.readable) return true;
    ui::ListControl& list = *ctl(IDC_OPTION_LIST).list;
    edited.words = {};
    for (int i = 0; i < list.count(); ++i)
      if (list.checked(i) && !list.row(i).data.empty()) SetBit(edited.words, list.row(i).data[0]);
    binding_.Set(edited);
    return binding_.Apply();
  }

 private:
  MaskBinding binding_;
  com::ULONG version_ = 0;
  bool filling_ = false;
};

class AdtSheet final : public com::ComObject<AdtSheet, shell::IShellPropSheetExt>, public CFrvManageSystem {
 public:
  HRESULT query(com::REFIID riid, void** ppv) {
    return com::qi_lookup({com::qi_entry<shell::IShellPropSheetExt>(this)}, riid, ppv);
  }
  // The "Advanced" page from interface version 4 on; E_FAIL (no page) below.
  HRESULT AddPages(const shell::AddPropSheetPageProc& add, shell::LPARAM) override {
    auto call = EnterCall();
    if (frvtools::telvo_version() < 4) return com::E_FAIL;
    ui::ModuleScope scope(module_resources());
    ui::PageHandle page = ui::make_page_handle(MakeOptionsPage(), [] {});
    if (!add || !add(page)) return com::E_FAIL;
    return com::S_OK;
  }
  HRESULT ReplacePage(uint32_t, const shell::AddPropSheetPageProc&, shell::LPARAM) override { return com::E_NOTIMPL; }
};

}  // namespace

std::unique_ptr<ui::PropertyPage> MakeOptionsPage() { return std::make_unique<OptionsPage>(); }

HRESULT CreateAdtSheet(com::IUnknown* outer, com::REFIID riid, void** ppv) {
  if (ppv) *ppv = nullptr;
  if (outer) return com::CLASS_E_NOAGGREGATION;
  return AdtSheet::create_instance(nullptr, riid, ppv);
}

}  // namespace frvfeatureview
