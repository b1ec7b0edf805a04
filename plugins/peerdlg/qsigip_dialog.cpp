#include "frvpeerdlg/qsigip_dialog.h"

#include <cstring>

#include "ferovan/dialog_class.h"
#include "frvpeerdlg/module.h"
#include "frvtools/error.h"
#include "frvtools/report.h"
#include "frvtools/server_choice.h"
#include "frvtools/service_calls.h"
#include "frvtools/service_session.h"
#include "frvtools/telvo_for.h"
#include "ui/resources.h"

namespace frvpeerdlg {

namespace com = platform::com;
namespace ui = platform::ui;
using com::HRESULT;
using com::S_FALSE;
using com::S_OK;

namespace {

template <class T>
void free_list(T* list, auto val) {
  if (!list) return;
  com::CoTaskMemFree(list->*val);
  com::CoTaskMemFree(list);
}


}  // namespace

CQsigipDialog::CQsigipDialog() = default;
CQsigipDialog::~CQsigipDialog() = default;

HRESULT CQsigipDialog::query(com::REFIID riid, void** ppv) {
  return com::qi_lookup({com::qi_entry<Ferovan::IFrvQsigipDialog2>(this), com::qi_entry<Ferovan::IFrvQsigipDialog>(this)},
                        riid, ppv);
}

HRESULT CQsigipDialog::create(com::IUnknown* outer, com::REFIID riid, void** ppv) {
  return create_instance(outer, riid, ppv);
}

HRESULT CQsigipDialog::SetSite(com::IUnknown* site) {
  if (site) site->AddRef();
  site_ = com::ComPtr<com::IUnknown>::attach(site);
  return S_OK;
}

const std::vector<QsigipEntry>& CQsigipDialog::Current() const {
  return sheet_ ? sheet_->Lists().entries : lists_.entries;
}

HRESULT CQsigipDialog::ReadCompanions(bool switches) {
  ui::ModuleScope scope(module_resources());
  try {
    frvtools::as_com_error([&] {
      if (switches) {
        com::ULONG version = frvtools::telvo_version();
        if (version >= 10) {
          // A server that claims version 10 but lacks the interface says so by name.
          frvtools::TelvoSession session(0, telvo::ITelvo10::iid);
          auto t10 = session.as<telvo::ITelvo10>();
          for (const QsigipEntry& e : lists_.entries) {
            vs_swschalter3_t* text = nullptr;
            const HRESULT hr = t10->swschalter3_get(e.info.ipbndlinfo.bndlid, &text);
            if (com::SUCCEEDED(hr) && text) lists_.switches.push_back(*text);
            com::CoTaskMemFree(text);
            frvtools::check_call(hr);
          }
          session.end();
        }
      }
      lists_.belkz.clear();
      lists_.rbelkz.clear();
      if (lists_.entries.size() != 1) return;
      frvtools::TelvoSession session;
      const vs_id_t bndl = lists_.entries[0].info.ipbndlinfo.bndlid;
      if (frvtools::id_is_zero(bndl)) return;
      vs_belkzinfolist_t* codes = nullptr;
      HRESULT hr = session.telvo()->belkzinfolist_get(bndl, &codes);
      if (codes)
        lists_.belkz.assign(codes->vs_belkzinfolist_t_val, codes->vs_belkzinfolist_t_val + codes->vs_belkzinfolist_t_len);
      free_list(codes, &vs_belkzinfolist_t::vs_belkzinfolist_t_val);
      frvtools::check_call(hr);
      vs_rbelkzinfolist_t* back = nullptr;
      hr = session.telvo()->rbelkzinfolist_get(bndl, &back);
      if (back)
        lists_.rbelkz.assign(back->vs_rbelkzinfolist_t_val, back->vs_rbelkzinfolist_t_val + back->vs_rbelkzinfolist_t_len);
      free_list(back, &vs_rbelkzinfolist_t::vs_rbelkzinfolist_t_val);
      frvtools::check_call(hr);
      session.end();
    });
  } catch (const com::ComError& e) {
    return FrvReportError(0, e);
  }
  return S_OK;
}

HRESULT CQsigipDialog::SetData(const vs_qsigipinfo_t* records, Ferovan::LPCITEMIDLIST const*, uint32_t count) {
  lists_.entries.clear();
  for (uint32_t i = 0; i < count; ++i) lists_.entries.push_back(EntryOf(records[i]));
  return ReadCompanions(true);
}

HRESULT CQsigipDialog::SetData2(const vs_qsigipinfo2_t* records, Ferovan::LPCITEMIDLIST const*, uint32_t count) {
  lists_.entries.clear();
  for (uint32_t i = 0; i < count; ++i) lists_.entries.push_back(EntryOf(records[i]));
  return ReadCompanions(true);
}

HRESULT CQsigipDialog::SetData3(const vs_qsigipinfo3_t* records, Ferovan::LPCITEMIDLIST const*, uint32_t count) {
  lists_.entries.clear();
  for (uint32_t i = 0; i < count; ++i) lists_.entries.push_back(EntryOf(records[i]));
  return ReadCompanions(true);
}

HRESULT CQsigipDialog::SetIds(const vs_id_t* ids, int32_t count) {
  ui::ModuleScope scope(module_resources());
  com::ULONG version = 1;
  try {
    version = frvtools::telvo_version();
  } catch (const com::ComError& e) {
    return FrvReportError(0, e);
  }
  if (count <= 0 || version == 7) return S_OK;
  try {
    frvtools::as_com_error([&] {
      frvtools::TelvoSession session;
      if (auto t11 = session.as<telvo::ITelvo11>()) {
        for (int32_t i = 0; i < count; ++i) {
          vs_qsigipinfo3_t* r = nullptr;
          const HRESULT hr = t11->qsigipinfo3_get(ids[i], &r);
          if (com::SUCCEEDED(hr) && r) lists_.entries.push_back(EntryOf(*r));
          com::CoTaskMemFree(r);
          frvtools::check_call(hr);
        }
      } else if (auto t8 = session.as<telvo::ITelvo8>()) {
        for (int32_t i = 0; i < count; ++i) {
          vs_qsigipinfo2_t* r = nullptr;
          const HRESULT hr = t8->qsigipinfo2_get(ids[i], &r);
          if (com::SUCCEEDED(hr) && r) lists_.entries.push_back(EntryOf(*r));
          com::CoTaskMemFree(r);
          frvtools::check_call(hr);
        }
      }
      session.end();
    });
  } catch (const com::ComError& e) {
    return FrvReportError(0, e);
  }
  return ReadCompanions(true);
}

HRESULT CQsigipDialog::GetData(vs_qsigipinfo_t** records, uint32_t* count) {
  const auto& entries = Current();
  auto* out = static_cast<vs_qsigipinfo_t*>(com::CoTaskMemAlloc(sizeof(vs_qsigipinfo_t) * (entries.empty() ? 1 : entries.size())));
  if (!out) return com::E_OUTOFMEMORY;
  for (size_t i = 0; i < entries.size(); ++i) {
    vs_qsigipinfo2_t wide = Record2Of(entries[i]);
    ReduceQsigipRecord(out[i], wide);
  }
  *records = out;
  *count = static_cast<uint32_t>(entries.size());
  return S_OK;
}

HRESULT CQsigipDialog::GetData2(vs_qsigipinfo2_t** records, uint32_t* count) {
  const auto& entries = Current();
  auto* out = static_cast<vs_qsigipinfo2_t*>(com::CoTaskMemAlloc(sizeof(vs_qsigipinfo2_t) * (entries.empty() ? 1 : entries.size())));
  if (!out) return com::E_OUTOFMEMORY;
  for (size_t i = 0; i < entries.size(); ++i) out[i] = Record2Of(entries[i]);
  *records = out;
  *count = static_cast<uint32_t>(entries.size());
  return S_OK;
}

HRESULT CQsigipDialog::DoModal(Ferovan::HWND parent) {
  const Ferovan::DialogErrors errors{.shown = true};
  return Ferovan::RunDialog(
      module_resources(), [&] {
        if (!sheet_) sheet_ = std::make_unique<CQsigipSheet>(site_.get(), parent, lists_);
        const int code = sheet_->do_modal(parent);
        return Ferovan::ModalAnswer(code, sheet_->Written());
      },
      errors);
}

}  // namespace frvpeerdlg
