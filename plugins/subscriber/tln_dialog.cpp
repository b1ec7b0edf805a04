/*
 * Opens the subscriber sheet for a set of terminals, either modal or modeless. Both public calls
 * end in Show, which first turns the given ids into a list of distinct terminals, looking them up
 * through the service when the ids are those of keys, and then builds the sheet and its pages. A
 * modal sheet lives on the stack and its outcome becomes the return value. A modeless one lives on
 * the heap and holds a reference to the dialog object, so the object outlasts the call. The start
 * page is remembered between calls and has to be set before the sheet is shown.
 */
#include "frvsubscriber/tln_dialog.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "ferovan/dialog_class.h"
#include "frvsubscriber/module.h"
#include "frvsubscriber/policies.h"
#include "frvsubscriber/sheet.h"
#include "frvtools/error.h"
#include "frvtools/report.h"
#include "frvtools/service_calls.h"
#include "frvtools/service_session.h"
#include "ui/resources.h"

namespace frvsubscriber {

namespace com = platform::com;
namespace ui = platform::ui;
using com::E_FAIL;
using com::HRESULT;
using com::S_FALSE;
using com::S_OK;

namespace {

// The terminals of the keys `ids`, in one service session: sorted by their bytes, each once.
// False (after showing the error) when a key cannot be read.
bool terminals_of_keys(uint32_t count, const vs_id_t* ids, std::vector<vs_id_t>& terminals) {
  try {
    frvtools::as_com_error([&] {
      frvtools::TelvoSession session;
      for (uint32_t i = 0; i < count; ++i) {
        vs_id_t taid = ids[i];
        vs_tainfo_t* key = nullptr;
        const HRESULT hr = session.telvo()->tainfo_get(&taid, &key);
        if (key) {
          // The list hangs off the key, so it goes first; its pointer is lost once the key is
          // freed.
          com::CoTaskMemFree(key->ftaattr.infolist.vs_talminfolist_t_val);
          if (com::SUCCEEDED(hr)) terminals.push_back(key->egid);
          com::CoTaskMemFree(key);
        }
        // The result is checked only after the memory is released, because the check leaves the
        // loop by an exception and a key returned with a failure would leak.
        frvtools::check_call(hr);
        // A call that succeeds without delivering a key counts as a failure too, otherwise its
        // terminal would be missing without notice.
        if (!key) throw com::ComError(com::E_POINTER);
      }
    });
  } catch (const com::ComError& e) {
    FrvReportError(0, e);
    return false;
  }
  // std::unique drops only equal neighbours, so the sort must come first. Keys on terminals 5, 3
  // and 5 give 3 and 5.
  std::sort(terminals.begin(), terminals.end(), IdLess{});
  terminals.erase(std::unique(terminals.begin(), terminals.end(), frvtools::same_id), terminals.end());
  return true;
}

// The terminals given by id, in the caller's order, each once: a terminal given twice would
// get two sets of bindings that write over each other.
std::vector<vs_id_t> distinct_terminals(uint32_t count, const vs_id_t* ids) {
  std::vector<vs_id_t> terminals;
  // The search through the result keeps the order of first appearance: 7, 3, 7 becomes 7, 3. It is
  // quadratic in the number of ids.
  for (uint32_t i = 0; i < count; ++i)
    if (std::none_of(terminals.begin(), terminals.end(), [&](const vs_id_t& t) { return frvtools::same_id(t, ids[i]); }))
      terminals.push_back(ids[i]);
  return terminals;
}

}  // namespace

CTlnDialog::CTlnDialog() = default;
CTlnDialog::~CTlnDialog() = default;

HRESULT CTlnDialog::query(com::REFIID riid, void** ppv) {
  return com::qi_lookup({com::qi_entry<Ferovan::IFrvTlnDialog>(this), com::qi_entry<Ferovan::IFrvDialog>(this)}, riid,
                        ppv);
}

HRESULT CTlnDialog::create(com::IUnknown* outer, com::REFIID riid, void** ppv) {
  return create_instance(outer, riid, ppv);
}

// This entry takes no terminals, so there is nothing it could show; callers use ShowModal or
// ShowModeless.
HRESULT CTlnDialog::DoModal(Ferovan::HWND) { return com::E_NOTIMPL; }

// The index is stored unchecked, since the number of pages is known only once Show has built the
// sheet. An index past the last page is ignored there.
HRESULT CTlnDialog::SetStartPage(int32_t index) {
  start_page_ = index;
  return S_OK;
}

HRESULT CTlnDialog::ShowModal(Ferovan::HWND owner, uint32_t count, const vs_id_t* ids, int32_t kind) {
  return Show(owner, count, ids, kind, false);
}

HRESULT CTlnDialog::ShowModeless(Ferovan::HWND owner, uint32_t count, const vs_id_t* ids, int32_t kind) {
  return Show(owner, count, ids, kind, true);
}

HRESULT CTlnDialog::Show(Ferovan::HWND owner, uint32_t count, const vs_id_t* ids, int32_t kind, bool modeless) {
  if (count == 0 || !ids) return E_FAIL;
  ui::ModuleScope scope(module_resources());
  std::vector<vs_id_t> terminals;
  // Kind 1 means that the ids name keys; with any other value they are the terminals themselves.
  if (kind == 1) {
    if (!terminals_of_keys(count, ids, terminals)) return E_FAIL;
  } else {
    terminals = distinct_terminals(count, ids);
  }
  const std::string title = ui::load_string({&module_resources()}, IDS_SUBSCRIBER);
  const auto n = static_cast<uint32_t>(terminals.size());
  if (!modeless) {
    CTlnSheet sheet(title, owner);
    sheet.CreatePages(n, terminals.data(), nullptr);
    if (sheet.page_count() == 0) return E_FAIL;
    if (start_page_ < sheet.page_count()) sheet.set_start_page(start_page_);
    const int code = sheet.do_modal(owner);
    // The answer depends on Applied() as well as on the closing button, as changes may have been
    // applied before the sheet was closed.
    return Ferovan::ModalAnswer(code, sheet.Applied());
  }
  // The reference is taken before the sheet exists, so that deleting the sheet on the path without
  // pages has one to give back.
  AddRef();  // released by the sheet when it closes
  auto* sheet = new CTlnModelessSheet(title, owner);
  sheet->CreatePages(n, terminals.data(), static_cast<Ferovan::IFrvTlnDialog*>(this));
  if (sheet->page_count() == 0) {
    delete sheet;  // releases the reference
    return E_FAIL;
  }
  if (start_page_ < sheet->page_count()) sheet->set_start_page(start_page_);
  return sheet->create_modeless(0) ? S_OK : E_FAIL;
}

}  // namespace frvsubscriber
