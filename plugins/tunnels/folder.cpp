// The VPN folder, its cache and menus, the commands and the two pages.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>

#include "ferovan/display_name.h"
#include "ferovan/row_folder.h"
#include "ferovan/folder_icons.h"
#include "ferovan/guards.h"
#include "ferovan/item_menu.h"
#include "ferovan/record_sheet.h"
#include "frvtools/call_number_edit.h"
#include "frvtools/error.h"
#include "frvtools/record_text.h"
#include "frvtools/report.h"
#include "frvtools/service_calls.h"
#include "frvtools/service_session.h"
#include "frvtools/sysparams.h"
#include "frvtools/validators.h"
#include "frvtools/xml_document.h"
#include "platform/atomic_file.h"
#include "platform/shell/constants.h"
#include "platform/shell/strret.h"
#include "tunnels.h"
#include "ui/data_exchange.h"
#include "ui/host.h"
#include "ui/property_sheet.h"

namespace frvtunnels {

namespace com = platform::com;
namespace shell = platform::shell;
namespace ui = platform::ui;
using com::ComError;
using com::ComPtr;
using com::E_FAIL;
using com::E_INVALIDARG;
using com::E_POINTER;
using com::S_FALSE;
using com::S_OK;
using Ferovan::CPidl;
using Ferovan::FolderColumn;

namespace {

// The first four bytes of an item's payload, ahead of the eight key bytes. IsVpnItem tells the
// folder's own items from others by them, so CreateVpnItem, key_of_item and DeleteZiel all count
// their offsets from a tag of this length.
constexpr uint8_t kTag[4] = {'v', 'p', 'n', 1};

template <class T>
using VarArray = Ferovan::CAutoCoTaskMemFreeVarArray<T>;

std::string load(int id) { return ui::load_string(id); }
ui::ResourceRef own() { return ui::ResourceRef{&module_resources()}; }

template <size_t N>
std::string field(const char (&f)[N]) {
  return frvtools::record_text(f);
}
// Takes the bytes as they stand up to the first zero. A field filled to its last byte has no zero,
// so the length is bounded by N and the read stays inside the array.
template <size_t N>
std::string raw(const char (&f)[N]) {
  return std::string(f, strnlen(f, N));
}

// Room for 1024 bytes, which is passed on as the limit. The buffer starts zeroed, so a call that
// writes nothing gives an empty string.
std::string format(int id, const std::string& insert) {
  char text[1024] = {};
  Ferovan::FormatResourceString(text, sizeof text, id, insert.c_str());
  return text;
}

}  // namespace

// ============================================================ items and cache

VpnKey KeyOf(const vs_vpnzielinfo_t& r) {
  // Bytes 0 to 3 hold the id, bytes 4 to 7 the dialling, zero padding included. The fixed split
  // keeps id "1" with dialling "23" apart from id "12" with dialling "3", although both read "123"
  // when joined.
  VpnKey k{};
  std::memcpy(k.data(), r.vpnid.tlnrnr, 4);
  std::memcpy(k.data() + 4, r.vpnwahl.tlnrnr, 4);
  return k;
}

namespace {

// Copies the eight bytes behind the tag without looking at the item's size or tag. Callers first
// make sure that the item is one of the folder's own: GetInfo through IsVpnItem, name_of through
// GetInfo.
VpnKey key_of_item(LPCITEMIDLIST pidl) {
  VpnKey k{};
  std::memcpy(k.data(), pidl->mkid.abID + 4, 8);
  return k;
}

// Keys in the order of their texts: the id (up to its first zero) then the dialling.
struct KeyTextLess {
  // Each half is bounded to four bytes, because an id of four digits has no closing zero and would
  // otherwise run on into the dialling. Id "12" and dialling "345" give "12345".
  static std::string text(const VpnKey& k) {
    return std::string(k.data(), strnlen(k.data(), 4)) + std::string(k.data() + 4, strnlen(k.data() + 4, 4));
  }
  // An order for showing, not a test of identity: two different keys whose joined texts are equal
  // count as equivalent here, and a sort may leave them in either order.
  bool operator()(const VpnKey& a, const VpnKey& b) const { return text(a) < text(b); }
};

}  // namespace

// Builds a payload of 12 bytes, the tag and then the key; the rest of the record stays in the
// container and is looked up by that key. The caller owns the item that is returned, and gets null
// when it could not be made.
LPITEMIDLIST CreateVpnItem(const vs_vpnzielinfo_t& record) {
  uint8_t payload[12];
  std::memcpy(payload, kTag, 4);
  const VpnKey k = KeyOf(record);
  std::memcpy(payload + 4, k.data(), 8);
  CPidl item;
  if (!item.Create(payload, sizeof payload)) return nullptr;
  return item.Detach();
}

bool IsVpnItem(LPCITEMIDLIST pidl) {
  // 14 is the item's own two-byte size field plus the 12 payload bytes. The size is compared
  // before the tag, so a shorter item is turned away before its bytes are read. Null gives false.
  return pidl && shell::item_cb(pidl) == 14 && std::memcmp(pidl->mkid.abID, kTag, sizeof kTag) == 0;
}

HRESULT CVpnPidlContainer::GetPidls(HWND window, Ferovan::DWORD flags, std::vector<LPITEMIDLIST>& items) {
  // Destinations are not folders, so a request for folders alone adds nothing and leaves the
  // cached records as they are. Past this line the cache is emptied, and it stays empty if the
  // read then fails.
  if (!(flags & shell::SHCONTF_NONFOLDERS)) return S_OK;
  records_.clear();
  std::vector<vs_vpnzielinfo_t> read;
  try {
    frvtools::with_session<telvo::ITelvo2>([&](telvo::ITelvo2* t) {
      vs_vpnzielinfolist_t* list = nullptr;
      HRESULT hr = t->vpnzielinfolist_get(&list);
      // The guard takes the list before the result is checked, so that the list is freed even when
      // check_call throws. For the same reason the records are copied into `read`, which outlives
      // both the list and the session.
      VarArray<vs_vpnzielinfolist_t> guard(list);
      frvtools::check_call(hr);
      for (u_int i = 0; list && i < list->vs_vpnzielinfolist_t_len; ++i) read.push_back(list->vs_vpnzielinfolist_t_val[i]);
    });
  } catch (const ComError& e) {
    FrvReportError(window, e);
    return e.error();
  }
  // Sorted before the items are made, because `items` takes them in this order. A destination that
  // AddInfo brings in later goes to the end instead.
  std::sort(read.begin(), read.end(), [](const auto& a, const auto& b) { return KeyTextLess{}(KeyOf(a), KeyOf(b)); });
  for (const vs_vpnzielinfo_t& r : read) {
    LPITEMIDLIST item = CreateVpnItem(r);
    if (!item) return com::E_OUTOFMEMORY;
    items.push_back(item);
    records_[KeyOf(r)] = r;
  }
  return S_OK;
}

// Returns a copy made under the lock, so a later SetInfo does not change what the caller holds. A
// foreign item and an item whose key is no longer cached both throw e_unknown_pidl; callers that
// can go on without the record catch it.
vs_vpnzielinfo_t CVpnPidlContainer::GetInfo(LPCITEMIDLIST item) const {
  if (!IsVpnItem(item)) throw e_unknown_pidl();
  std::lock_guard hold(lock_);
  auto it = records_.find(key_of_item(item));
  if (it == records_.end()) throw e_unknown_pidl();
  return it->second;
}

// Replaces a known record and never adds one: a record without an item in the list would be cached
// but not shown. False tells the caller that the key is not in the cache.
bool CVpnPidlContainer::SetInfo(const vs_vpnzielinfo_t& record) {
  std::lock_guard hold(lock_);
  auto it = records_.find(KeyOf(record));
  if (it == records_.end()) return false;
  it->second = record;
  return true;
}

void CVpnPidlContainer::AddInfo(const vs_vpnzielinfo_t& record) {
  std::lock_guard hold(lock_);
  // Looked up before the assignment below, which would make every key known. A record that is
  // already cached is replaced without a second item, and as long as the list is not filled only
  // the record is stored.
  const bool known = records_.count(KeyOf(record)) != 0;
  records_[KeyOf(record)] = record;
  if (!known && filled_)
    if (LPITEMIDLIST item = CreateVpnItem(record)) items_.push_back(item);
}

// ============================================================ several destinations at once

namespace {

template <size_t N>
void clear_if_differs(char (&merged)[N], const char (&other)[N]) {
  // The comparison ends at the first zero, so leftover bytes behind a text do not count as a
  // difference. Once cleared, a field stays empty through the remaining records: "12", "12", "13"
  // gives an empty field, and so does "12", "13", "12".
  if (std::strncmp(merged, other, N) != 0) std::memset(merged, 0, N);
}
template <size_t N>
void take_if_edited(char (&out)[N], const char (&merged)[N], const char (&edited)[N]) {
  // Compared with what the page showed at first, not with the destination's own value. A field
  // that differed among the destinations was shown empty, and left empty it keeps each one's text.
  // Emptying a field that showed "5" is an edit and is copied as such.
  if (std::strncmp(merged, edited, N) != 0) std::memcpy(out, edited, N);
}

}  // namespace

// Starts from the first record and clears whatever another one contradicts. One record comes back
// unchanged, and an empty list gives a record of zeros. ApplyEdits later needs this same result as
// its base for telling what was edited.
vs_vpnzielinfo_t MergedRecord(const std::vector<vs_vpnzielinfo_t>& records) {
  vs_vpnzielinfo_t m = records.empty() ? vs_vpnzielinfo_t{} : records.front();
  for (size_t i = 1; i < records.size(); ++i) {
    const vs_vpnzielinfo_t& r = records[i];
    clear_if_differs(m.vpnid.tlnrnr, r.vpnid.tlnrnr);
    clear_if_differs(m.vpnwahl.tlnrnr, r.vpnwahl.tlnrnr);
    clear_if_differs(m.vpnname.tlnname, r.vpnname.tlnname);
    clear_if_differs(m.belegung.tlnrnr, r.belegung.tlnrnr);
    clear_if_differs(m.rnr.tbedialnr, r.rnr.tbedialnr);
    clear_if_differs(m.dw1.tlnrnr, r.dw1.tlnrnr);
  }
  return m;
}

vs_vpnzielinfo_t ApplyEdits(const vs_vpnzielinfo_t& own, const vs_vpnzielinfo_t& merged, const vs_vpnzielinfo_t& edited) {
  // The key fields are left out on purpose: the result keeps its own id and dialling and so still
  // addresses its own destination. With names "A" and "B" the merged name is empty; if only the
  // number is changed to "99", both destinations get "99" and keep their names.
  vs_vpnzielinfo_t out = own;
  take_if_edited(out.vpnname.tlnname, merged.vpnname.tlnname, edited.vpnname.tlnname);
  take_if_edited(out.belegung.tlnrnr, merged.belegung.tlnrnr, edited.belegung.tlnrnr);
  take_if_edited(out.rnr.tbedialnr, merged.rnr.tbedialnr, edited.rnr.tbedialnr);
  take_if_edited(out.dw1.tlnrnr, merged.dw1.tlnrnr, edited.dw1.tlnrnr);
  return out;
}

// ============================================================ the file

std::string ExportDocument(const std::vector<vs_vpnzielinfo_t>& records) {
  FrvXmlDocument doc;
  // The empty string stands for failure, and Export treats it so. An empty list of records still
  // gives a document, with a `vpn` element that has no `ziel` in it.
  if (com::FAILED(FrvCreateDocument(&doc))) return {};
  xmlNode* root = xmlDocGetRootElement(doc.get());
  // Declared once on the root and handed to each element below, so that `vpn`, the `ziel` elements
  // and their children all belong to the same namespace.
  xmlNs* ns = xmlNewNs(root, reinterpret_cast<const xmlChar*>(kVpnNamespace), reinterpret_cast<const xmlChar*>("vpn"));
  xmlNode* vpn = xmlNewChild(root, ns, reinterpret_cast<const xmlChar*>("vpn"), nullptr);
  for (const vs_vpnzielinfo_t& r : records) {
    xmlNode* z = xmlNewChild(vpn, ns, reinterpret_cast<const xmlChar*>("ziel"), nullptr);
    const std::pair<const char*, std::string> children[] = {
        {"id", field(r.vpnid.tlnrnr)},       {"wahl", field(r.vpnwahl.tlnrnr)}, {"name", field(r.vpnname.tlnname)},
        {"belegung", field(r.belegung.tlnrnr)}, {"rnr", field(r.rnr.tbedialnr)},  {"dw1", field(r.dw1.tlnrnr)}};
    // xmlNewTextChild escapes characters such as & and < in the text; xmlNewChild, used above for
    // elements without text, would read an & as the start of an entity.
    for (const auto& [name, text] : children)
      xmlNewTextChild(z, ns, reinterpret_cast<const xmlChar*>(name), reinterpret_cast<const xmlChar*>(text.c_str()));
  }
  return FrvSerializeDocument(*doc, "UTF-16");
}

bool RecordOf(const VpnFileEntry& e, vs_vpnzielinfo_t& r, std::string& message) {
  // Zeroed first, so nothing from an earlier use of `r` stays in it. On false the fields before
  // the refused one are already filled, so the caller must drop the record and use only `message`.
  r = vs_vpnzielinfo_t{};
  // Pairs each array with its size, because the loop sees only a pointer. Every text is then
  // checked against the length of the very field it goes into, before it is stored there.
  const std::pair<std::pair<char*, size_t>, const std::string*> fields[] = {
      {{r.vpnid.tlnrnr, sizeof r.vpnid.tlnrnr}, &e.id},          {{r.vpnwahl.tlnrnr, sizeof r.vpnwahl.tlnrnr}, &e.wahl},
      {{r.vpnname.tlnname, sizeof r.vpnname.tlnname}, &e.name},  {{r.belegung.tlnrnr, sizeof r.belegung.tlnrnr}, &e.belegung},
      {{r.rnr.tbedialnr, sizeof r.rnr.tbedialnr}, &e.rnr},       {{r.dw1.tlnrnr, sizeof r.dw1.tlnrnr}, &e.dw1}};
  for (const auto& [f, text] : fields) {
    const frvtools::RecordTextCheck check = frvtools::check_record_text(*text, f.second);
    if (check.fault != frvtools::RecordTextFault::None) {
      message = "\"" + *text + "\": " + frvtools::record_text_message(check);
      return false;
    }
    frvtools::put_record_text(f.first, f.second, *text);
  }
  return true;
}

// ============================================================ pages

namespace {

using ApplyHandler = std::function<bool(const vs_vpnzielinfo_t&)>;

template <size_t N>
void put_text(char (&f)[N], const std::string& text) {
  frvtools::put_record_text(f, text);
}

// The destination page over `record`. `write` writes what OK or Apply took (false: refused, the
// sheet stays with what was typed). `keyed` (Properties): the key fields are shown, not typed.
class CVpnZielPage final : public ui::PropertyPage {
 public:
  // The record is held by reference: the page reads it when it opens and writes it back after a
  // successful apply, so it must outlive the sheet. NewZiel and ShowProperties both keep it as a
  // local around do_modal.
  CVpnZielPage(vs_vpnzielinfo_t& record, ApplyHandler write, bool keyed)
      : PropertyPage(own(), IDD_DESTINATION), record_(record), apply_(std::move(write)), keyed_(keyed) {}

 protected:
  bool on_init_dialog() override {
    const bool r = PropertyPage::on_init_dialog();
    // The order of the entries is a rule: index 0 is no digit, 1 to 9 are the digits themselves
    // and 10 is "0". The selection below and on_apply both count on it, so a new entry has to be
    // worked into both.
    ui::Control& list = ctl(IDC_DW1);
    list.reset_content();
    list.add_string("<Keine>");
    for (char d = '1'; d <= '9'; ++d) list.add_string(std::string(1, d));
    list.add_string("0");
    set_text(IDC_VPNID, field(record_.vpnid.tlnrnr));
    set_text(IDC_VPNWAHL, field(record_.vpnwahl.tlnrnr));
    set_text(IDC_NAME, field(record_.vpnname.tlnname));
    set_text(IDC_RNR, field(record_.rnr.tbedialnr));
    const std::string dw1 = raw(record_.dw1.tlnrnr);
    int index = -1;
    if (dw1.empty()) {
      index = 0;
    } else if (!std::isdigit(static_cast<unsigned char>(dw1[0]))) {
      index = 10;
    } else {
      // "5" selects index 5 and "0" selects 10, where the list has its zero. "12" fits no entry
      // and gives -1, no selection, which on_apply takes as a sign to leave the stored text alone.
      const int n = std::atoi(dw1.c_str());
      index = n == 0 ? 10 : n <= 9 ? n : -1;
    }
    set_cur_sel(IDC_DW1, index);
    // Properties finds the destination by these two fields, in the system as well as in the cache,
    // so they cannot be changed here.
    if (keyed_) {
      enable(IDC_VPNID, false);
      enable(IDC_VPNWAHL, false);
    }
    // The label is shown, not typed: greyed, so that it does not look as if it took input.
    enable(IDC_NAME, false);
    trunk_.Attach(*this, IDC_BELEGUNG);
    set_text(IDC_BELEGUNG, field(record_.belegung.tlnrnr));
    trunk_.Init(VS_RNRCANDTYP_BELKZ_BELEGT, 7, field(record_.belegung.tlnrnr), nullptr);
    // Has to come last: filling the edit fields can raise the same change notices as typing, and
    // on_command turns those into a modified page.
    set_modified(false);
    return r;
  }

  bool on_command(int id, unsigned code) override {
    // The trunk field's helper gets its notices first and the method then goes on, so that a
    // change in that field also marks the page as modified. Losing the focus changes nothing and
    // falls through to false.
    if (id == IDC_BELEGUNG && code == ui::EN_CHANGE) trunk_.OnChange();
    if (id == IDC_BELEGUNG && code == ui::EN_KILLFOCUS) trunk_.OnKillFocus();
    if (code == ui::EN_CHANGE || (id == IDC_DW1 && code == ui::CBN_SELCHANGE)) {
      set_modified();
      return true;
    }
    return false;
  }

  void do_data_exchange(ui::DataExchange& dx) override {
    if (!dx.saving()) return;
    const std::string id = text(IDC_VPNID), wahl = text(IDC_VPNWAHL);
    // With several destinations selected, a key field that differs among them is shown empty. The
    // test for a missing key would then refuse every such edit, so the key is checked only where
    // it is typed.
    if (!keyed_) {
      dx.prepare(IDC_VPNID);
      FRV_DDV_tlnrnr(&dx, id, true, false);
      dx.prepare(IDC_VPNWAHL);
      FRV_DDV_tlnrnr(&dx, wahl, true, false);
      // The limit holds for id and dialling together. If the system cannot be asked, the error is
      // shown and 4 is set again, since the failed call may have written to `limit`. With 4, "12"
      // and "34" pass, while "12" and "345" make 5 and are refused.
      unsigned limit = 4;
      try {
        const HRESULT hr = FrvGetTelvoSysParam(VS_SYSPARAM_MAX_TLNRNR_LEN, &limit);
        if (com::FAILED(hr)) throw FrvComError::from_thread(hr);
      } catch (const ComError& e) {
        FrvReportError(0, e);
        limit = 4;
      }
      // Prepared anew, because the dialling field was the last one named and the two checks that
      // follow concern the key as a whole. Either half may be empty, but not both.
      dx.prepare(IDC_VPNID);
      if (id.empty() && wahl.empty()) {
        ui::host().message_box(handle(), load(IDS_KEY_MISSING), caption(), ui::MB_OK | ui::MB_ICONWARNING);
        dx.fail();
      }
      if (id.size() + wahl.size() > limit) {
        ui::host().message_box(handle(), format(IDS_KEY_TOO_LONG, std::to_string(limit)), caption(),
                               ui::MB_OK | ui::MB_ICONWARNING);
        dx.fail();
      }
    }
    dx.prepare(IDC_NAME);
    FRV_DDV_tlnname(&dx, text(IDC_NAME), true);
    dx.prepare(IDC_RNR);
    FRV_DDV_RecordText(&dx, text(IDC_RNR), sizeof record_.rnr.tbedialnr);
    dx.prepare(IDC_BELEGUNG);
    if (!trunk_.IsValid()) {
      // The field's check shows nothing itself: the box names the field and what it needs.
      const std::string trunk = text(IDC_BELEGUNG);
      ui::host().message_box(handle(), trunk.empty() ? load(IDS_TRUNK_MISSING) : format(IDS_TRUNK_INVALID, trunk),
                             caption(), ui::MB_OK | ui::MB_ICONWARNING);
      dx.fail();
    }
    dx.prepare(IDC_RNR);
    // The system reaches a destination by its number: one is needed, except where several
    // destinations with different numbers are edited together (an empty field keeps each one's).
    if (text(IDC_RNR).empty() && (!keyed_ || !field(record_.rnr.tbedialnr).empty())) {
      ui::host().message_box(handle(), load(IDS_NUMBER_MISSING), caption(), ui::MB_OK | ui::MB_ICONWARNING);
      dx.fail();
    }
  }

  bool on_apply() override {
    // Starts from the stored record, so that what the page does not take from its controls goes
    // through unchanged: the name, which is greyed, and with `keyed_` also the id and the
    // dialling.
    vs_vpnzielinfo_t r = record_;
    if (!keyed_) {
      put_text(r.vpnid.tlnrnr, text(IDC_VPNID));
      put_text(r.vpnwahl.tlnrnr, text(IDC_VPNWAHL));
    }
    put_text(r.rnr.tbedialnr, text(IDC_RNR));
    put_text(r.belegung.tlnrnr, text(IDC_BELEGUNG));
    const int sel = cur_sel(IDC_DW1);
    if (sel == 0) {
      std::memset(r.dw1.tlnrnr, 0, sizeof r.dw1.tlnrnr);
    } else if (sel >= 1 && sel <= 10) {
      // The whole field is zeroed before the digit is set, so that no rest of a longer text
      // follows it. Index 3 stores '3' and index 10 stores '0'.
      std::memset(r.dw1.tlnrnr, 0, sizeof r.dw1.tlnrnr);
      r.dw1.tlnrnr[0] = sel == 10 ? '0' : static_cast<char>('0' + sel);
    }  // no selection: the stored digit stays as it is
    // The handler runs before `record_` is touched. A refusal leaves the page's record as it was
    // and keeps the sheet open; after a success the next Apply starts from what was just written.
    if (apply_ && !apply_(r)) return false;
    record_ = r;
    return true;
  }

 private:
  vs_vpnzielinfo_t& record_;
  ApplyHandler apply_;
  const bool keyed_;
  CACEdit trunk_;
};

// The system's central VPN data as it holds them; a failed read is shown.
struct ReadCentral {
  // The number is ignored, since there is just one central record. The data are copied out of
  // `got` inside the session, because `got` ends with the lambda.
  bool operator()(int, vs_vpninfo_t& read) const {
    try {
      frvtools::with_session<telvo::ITelvo2>([&](telvo::ITelvo2* t) {
        frvtools::TaskBlock<vs_vpninfo_t> got;
        frvtools::check_call(t->vpn_get(got.out()));
        if (got) read = *got;
      });
    } catch (const ComError& e) {
      FrvReportError(0, e);
      return false;
    }
    return true;
  }
};

// Writes the central data on every OK, also when unchanged (the write also marks the system as
// one in a network); a failed write is shown.
struct WriteCentral {
  bool operator()(const vs_vpninfo_t&, const vs_vpninfo_t& edited) const {
    // A copy, because vpn_set takes a pointer it may write through while the edited record is
    // const here. The unnamed first argument, the record before the edit, plays no part: nothing
    // is compared.
    vs_vpninfo_t record = edited;
    try {
      frvtools::with_session<telvo::ITelvo2>([&](telvo::ITelvo2* t) { frvtools::check_call(t->vpn_set(&record)); });
    } catch (const ComError& e) {
      FrvReportError(0, e);
      return false;
    }
    return true;
  }
};

using CentralBinding = vspi::VspiImpl<int, vs_vpninfo_t, ReadCentral, WriteCentral, ReadCentral>;

// The own VPN Id. and label, into the binding's edited copy once they passed their checks (the
// sheet writes them).
class CVpnPage final : public ui::PropertyPage {
 public:
  // The binding is only referred to and must outlive the page; EditCentralData declares it before
  // the sheet for that reason.
  explicit CVpnPage(CentralBinding& binding) : PropertyPage(own(), IDD_CENTRAL), binding_(binding) {}

 protected:
  bool on_init_dialog() override {
    const bool r = PropertyPage::on_init_dialog();
    const vs_vpninfo_t& record = *binding_.Get(false);
    set_text(IDC_VPNID, field(record.vpnid.tlnrnr));
    set_text(IDC_NAME, field(record.vpnname.tlnname));
    // The hint is visible just while the id field holds text. on_command repeats this test on each
    // change of the field, so both places must use the same condition.
    show(IDC_HINT, !text(IDC_VPNID).empty());
    set_modified(false);
    return r;
  }
  bool on_command(int id, unsigned code) override {
    if (code != ui::EN_CHANGE) return false;
    if (id == IDC_VPNID) show(IDC_HINT, !text(IDC_VPNID).empty());
    set_modified();
    return true;
  }
  void do_data_exchange(ui::DataExchange& dx) override {
    if (!dx.saving()) return;
    dx.prepare(IDC_VPNID);
    FRV_DDV_tlnrnr(&dx, text(IDC_VPNID), true, false);
    dx.prepare(IDC_NAME);
    FRV_DDV_tlnname(&dx, text(IDC_NAME), true);
    // Reached after both texts were checked. It begins with the record the binding holds, so that
    // members this page does not show are handed back unchanged.
    vs_vpninfo_t edited = *binding_.Get(true);
    put_text(edited.vpnid.tlnrnr, text(IDC_VPNID));
    put_text(edited.vpnname.tlnname, text(IDC_NAME));
    binding_.Set(edited);
  }

 private:
  CentralBinding& binding_;
};

// ============================================================ folder and menus

class CVpnPidl : public CPidl {
 public:
  using CPidl::CPidl;
};

// The position in this table is the column number that column_text and compare receive. They go on
// by title, so columns can be reordered here without touching column_field.
const FolderColumn kColumns[] = {{IDS_COL_ID, 0, 100},       {IDS_COL_WAHL, 0, 100}, {IDS_COL_NAME, 0, 100},
                                 {IDS_COL_BELEGUNG, 0, 100}, {IDS_COL_RNR, 0, 100},  {IDS_COL_DW1, 0, 100}};
constexpr int kIcons[] = {IDI_FOLDER};
// Only these two commands can be called by name. Export is in the item menu too, but is reached by
// its command number alone.
const Ferovan::MenuVerb kItemVerbs[] = {{"delete", ID_DELETE}, {"properties", ID_PROPERTIES}};

// The text of the column whose title is `title`.
std::string column_field(const vs_vpnzielinfo_t& r, int title) {
  switch (title) {
    case IDS_COL_ID:
      return field(r.vpnid.tlnrnr);
    case IDS_COL_WAHL:
      return field(r.vpnwahl.tlnrnr);
    case IDS_COL_NAME:
      return field(r.vpnname.tlnname);
    case IDS_COL_BELEGUNG:
      return field(r.belegung.tlnrnr);
    case IDS_COL_RNR:
      return field(r.rnr.tbedialnr);
    // Takes every title without a case of its own, at present IDS_COL_DW1. A new column therefore
    // needs its own case, or it would show this field.
    default:
      return field(r.dw1.tlnrnr);
  }
}

class CVpnFolder;

// The menu of the folder's background: it is created without items, has no named verbs, and hands
// each command to the folder.
class CVpnFolderMenu final : public Ferovan::CItemMenu<CVpnFolderMenu> {
 public:
  static std::span<const Ferovan::MenuVerb> verbs() { return {}; }
  static const ui::ModuleResources& module_resources() { return frvtunnels::module_resources(); }
  explicit CVpnFolderMenu(CVpnFolder* folder) : folder_(folder) {}
  HRESULT QueryContextMenu(ui::Menu& menu, uint32_t index, uint32_t first, uint32_t, uint32_t flags) override {
    // A caller that asks only for the default entry, as on a double click, gets nothing added,
    // because the background menu has no default.
    if (flags & shell::CMF_DEFAULTONLY) return S_OK;
    return FrvLoadAndInstallMenu(menu, index, true, own(), IDM_FOLDER, first, Ferovan::kMenuCommandBase);
  }
  HRESULT OnCommand(HWND invoking, unsigned command);

 private:
  CVpnFolder* folder_;  // kept alive by the reference SetFolder holds
};

class CVpnContextMenu final : public Ferovan::CItemMenu<CVpnContextMenu> {
 public:
  static std::span<const Ferovan::MenuVerb> verbs() { return kItemVerbs; }
  static const ui::ModuleResources& module_resources() { return frvtunnels::module_resources(); }
  explicit CVpnContextMenu(CVpnFolder* folder) : folder_(folder) {}
  HRESULT QueryContextMenu(ui::Menu& menu, uint32_t index, uint32_t first, uint32_t, uint32_t) override {
    HRESULT hr = FrvLoadAndInstallMenu(menu, index, true, own(), IDM_ITEM, first, Ferovan::kMenuCommandBase);
    // The installed entries are numbered from `first`, so the resource's number has to be moved by
    // the same distance. If ID_PROPERTIES lies 2 above the base and `first` is 500, the default
    // entry is 502. The flags are not looked at, so a double click finds this default.
    if (com::SUCCEEDED(hr)) menu.set_default(first + (ID_PROPERTIES - Ferovan::kMenuCommandBase));
    return hr;
  }
  HRESULT OnCommand(HWND invoking, unsigned command);

 private:
  HRESULT ShowProperties(HWND invoking);
  HRESULT DeleteSelection(HWND invoking);
  CVpnFolder* folder_;
};

inline constexpr char kTunnelsTrace[] = "frvtunnels";
using TunnelsTraits = Ferovan::OwnMenuRowTraits<&module_resources, kTunnelsTrace>;

// Columns, sorting and names are answered from the container's cache, without a call to the
// system. The commands that change a destination keep one order: first the system, then the cache,
// then the notice to open views. A refused call thus leaves the cache and the views as they were.
class CVpnFolder final : public Ferovan::RowFolder<CVpnFolder, CVpnPidl, CVpnPidlContainer, TunnelsTraits> {
 public:
  // Each name in the string is a member defined in this class; a hook that is renamed or dropped
  // has to be changed in both places.
  static constexpr Ferovan::RowHooks kHooks{"is_item create_item_menu create_background_menu icons kNoChild"};
  static constexpr com::CLSID kClsid = CLSID_VpnFolder;
  static constexpr HRESULT kNoChild = com::E_UNEXPECTED;  // tunnels are no folders
  static const char* class_name() { return "CVpnFolder"; }
  static std::span<const FolderColumn> columns() { return kColumns; }
  static std::span<const int> icons() { return kIcons; }

  // Throws e_unknown_pidl for an item that is not in the cache; nothing is caught here.
  std::string column_text(const CVpnPidl& item, int column) {
    return column_field(GetContainer().GetInfo(item.list()), kColumns[column].title);
  }

  // "Name" as bounded text; the other columns as the numbers their texts read in base 16.
  int compare(shell::LPARAM lparam, const CVpnPidl& a, const CVpnPidl& b) {
    const vs_vpnzielinfo_t x = GetContainer().GetInfo(a.list()), y = GetContainer().GetInfo(b.list());
    // The low 16 bits of the parameter are the column number; the bits above them are masked off
    // before the table is indexed.
    const int title = kColumns[lparam & 0xFFFF].title;
    if (title == IDS_COL_NAME) return std::strncmp(x.vpnname.tlnname, y.vpnname.tlnname, sizeof x.vpnname.tlnname);
    // Read as numbers, "9" sorts before "10" (9 against 16), where a comparison of texts would
    // turn them round. An empty text reads as 0, reading stops at the first character that is no
    // hex digit, and "07" and "7" come out equal.
    const long p = std::strtol(column_field(x, title).c_str(), nullptr, 16);
    const long q = std::strtol(column_field(y, title).c_str(), nullptr, 16);
    // Compared rather than subtracted: the difference of two longs can overflow or lose its sign
    // when cut down to int.
    return p < q ? -1 : p > q ? 1 : 0;
  }

  int image_index(const CVpnPidl&) { return 0; }
  bool is_item(LPCITEMIDLIST item) const { return IsVpnItem(item); }
  // Of the attributes asked for, only the one for deleting is ever granted; renaming and the
  // folder attribute are always masked out.
  Ferovan::ULONG attributes(LPCITEMIDLIST, Ferovan::ULONG requested) { return requested & shell::SFGAO_CANDELETE; }
  std::string name_of(LPCITEMIDLIST pidl) {
    // Called only for its exception: a foreign or unknown item is refused here, before key_of_item
    // reads its bytes unchecked.
    GetContainer().GetInfo(pidl);
    return KeyTextLess::text(key_of_item(pidl));
  }
  HRESULT create_item_menu(com::ULONG count, LPCITEMIDLIST* items, com::REFIID riid, void** ppv) {
    return Ferovan::CreateItemMenu<CVpnContextMenu>(shell_folder(), AbsoluteList().list(), count, items, riid, ppv, this);
  }
  HRESULT create_background_menu(com::REFIID riid, void** ppv) {
    return Ferovan::CreateItemMenu<CVpnFolderMenu>(shell_folder(), AbsoluteList().list(), 0, nullptr, riid, ppv, this);
  }

  HRESULT OnChange(int32_t event, LPCITEMIDLIST item1, LPCITEMIDLIST item2) override {
    return AnnounceChange(event, item1, item2);
  }

  // ---- commands

  // The destination is made by the sheet's OK: a refusal is shown over the sheet, which stays
  // with what was typed. After an Apply made it, a further OK changes it.
  HRESULT NewZiel(HWND invoking) {
    vs_vpnzielinfo_t record{};
    bool made = false;
    auto write = [&](const vs_vpnzielinfo_t& typed) {
      // The calls take a pointer to a record they may change, so they get a copy. That copy, with
      // whatever the call left in it, goes into the cache and the notice, not what was typed.
      vs_vpnzielinfo_t r = typed;
      try {
        frvtools::with_session<telvo::ITelvo2>([&](telvo::ITelvo2* t) {
          frvtools::check_call(made ? t->vpnziel_set(&r) : t->vpnziel_create(&r));
        });
      } catch (const ComError& e) {
        FrvReportError(invoking, e);
        return false;
      }
      if (made) {
        GetContainer().SetInfo(r);
        Announce(shell::SHCNE_UPDATEITEM, r);
      } else {
        Added(r);
      }
      // Set only after a success, so a refused create is tried as a create again on the next OK.
      // From then on the same handler changes the destination instead of making a second one.
      made = true;
      return true;
    };
    ui::PropertySheet sheet(load(IDS_NEW_TITLE));
    sheet.add_page(ui::make_page_handle(std::make_unique<CVpnZielPage>(record, write, false), {}));
    sheet.do_modal(invoking);
    return S_OK;
  }

  HRESULT SetZiel(const vs_vpnzielinfo_t& record) {
    try {
      vs_vpnzielinfo_t r = record;
      frvtools::with_session<telvo::ITelvo2>([&](telvo::ITelvo2* t) { frvtools::check_call(t->vpnziel_set(&r)); });
    } catch (const ComError& e) {
      return FrvReportError(0, e);
    }
    // The system has already taken the change at this point. E_INVALIDARG means only that the key
    // is missing from the cache, and no notice is sent then. ShowProperties counts any result but
    // S_OK as a failure.
    if (!GetContainer().SetInfo(record)) return E_INVALIDARG;
    Announce(shell::SHCNE_UPDATEITEM, record);
    return S_OK;
  }

  HRESULT DeleteZiel(LPCITEMIDLIST item) {
    vs_vpnzielidwahl_t key{};
    // The id lies behind the four tag bytes and the dialling four bytes further on, as
    // CreateVpnItem laid them out. The item is not checked here; DeleteSelection passes only items
    // that IsVpnItem accepts.
    std::memcpy(key.vpnid.tlnrnr, item->mkid.abID + 4, 4);
    std::memcpy(key.vpnwahl.tlnrnr, item->mkid.abID + 8, 4);
    try {
      frvtools::with_session<telvo::ITelvo2>([&](telvo::ITelvo2* t) { frvtools::check_call(t->vpnziel_delete(&key)); });
    } catch (const ComError& e) {
      return FrvReportError(0, e);
    }
    // Taken out of the cache before the notice goes out, so that a view which reads again because
    // of it no longer finds the destination.
    GetContainer().Remove(item);
    AnnounceItemChange(static_cast<int32_t>(shell::SHCNE_DELETE), item);
    return S_OK;
  }

  HRESULT Export(HWND invoking, const std::vector<vs_vpnzielinfo_t>& records) {
    ui::FileDialogRequest request;
    request.save = true;
    request.owner = invoking;
    request.filters = {{load(IDS_FILTER_XML), "*.xml"}};
    request.default_ext = "xml";
    request.overwrite_prompt = true;
    const std::optional<std::string> path = ui::host().file_dialog(request);
    // Cancelling the dialog also returns E_FAIL, but without a message box.
    if (!path) return E_FAIL;
    const std::string text = ExportDocument(records);
    platform::AtomicFile file(*path, 0600);
    // The order matters: commit runs only when there is a document and all of it was written. Any
    // of the three failing ends in the same message.
    if (text.empty() || !file.write(text) || !file.commit()) {
      ui::host().message_box(invoking, format(IDS_EXPORT_FAILED, file.status().message), load(IDS_IMPORT_CAPTION),
                             ui::MB_OK | ui::MB_ICONWARNING);
      return E_FAIL;
    }
    return S_OK;
  }

  HRESULT ExportAll(HWND invoking) {
    // The records come from the cache, so it is filled before the enumeration starts, and a failed
    // load ends the export before a file name is asked for.
    HRESULT hr = GetContainer().EnsureItemsLoaded(shell_folder(), invoking, shell::SHCONTF_NONFOLDERS);
    if (com::FAILED(hr)) return hr;
    std::vector<vs_vpnzielinfo_t> records;
    ComPtr<shell::IEnumIDList> e;
    hr = EnumObjects(invoking, shell::SHCONTF_NONFOLDERS, e.put());
    if (com::FAILED(hr)) return hr;
    shell::LPITEMIDLIST item = nullptr;
    com::ULONG got = 0;
    while (e->Next(1, &item, &got) == S_OK) {
      // Caught inside the loop, so that an item which has left the cache is passed over and the
      // others are still exported. The item from Next belongs to this loop and is freed below in
      // either case.
      try {
        records.push_back(GetContainer().GetInfo(item));
      } catch (const Ferovan::CPidlContainer::e_unknown_pidl&) {
      }
      com::CoTaskMemFree(item);
    }
    return Export(invoking, records);
  }

  // Reads the whole file and checks every text before the first destination is created.
  HRESULT Import(HWND invoking) {
    ui::FileDialogRequest request;
    request.owner = invoking;
    request.filters = {{load(IDS_FILTER_XML), "*.xml"}};
    request.default_ext = "xml";
    request.must_exist = true;
    request.path_must_exist = true;
    const std::optional<std::string> path = ui::host().file_dialog(request);
    if (!path) return E_FAIL;
    // Opened as binary, so that no line-end conversion changes the bytes; in a UTF-16 document,
    // such as Export writes, that would shift everything behind it.
    std::ifstream in(*path, std::ios::binary);
    std::ostringstream bytes;
    if (in) bytes << in.rdbuf();
    const VpnFileRead read = in ? ReadVpnFile(bytes.str()) : VpnFileRead{};
    if (!read.ok) {
      ui::host().message_box(invoking, format(IDS_IMPORT_REFUSED, *path), load(IDS_IMPORT_CAPTION), ui::MB_OK | ui::MB_ICONWARNING);
      return E_FAIL;
    }
    std::vector<vs_vpnzielinfo_t> records;
    for (size_t i = 0; i < read.entries.size(); ++i) {
      vs_vpnzielinfo_t r{};
      std::string why;
      if (!RecordOf(read.entries[i], r, why)) {
        char text[1024] = {};
        // Entries are counted from 1 for the user: a fault in entries[0] is reported as number 1.
        Ferovan::FormatResourceString(text, sizeof text, IDS_IMPORT_FIELD, static_cast<int>(i + 1), why.c_str());
        ui::host().message_box(invoking, text, load(IDS_IMPORT_CAPTION), ui::MB_OK | ui::MB_ICONWARNING);
        return E_FAIL;
      }
      records.push_back(r);
    }
    // Each destination is created in a session of its own and is cached and announced at once. If
    // the third of five is refused, the first two are in the system and in the view, and the last
    // two are not tried.
    for (vs_vpnzielinfo_t& r : records) {
      try {
        frvtools::with_session<telvo::ITelvo2>([&](telvo::ITelvo2* t) { frvtools::check_call(t->vpnziel_create(&r)); });
      } catch (const ComError& e) {
        return FrvReportError(invoking, e);  // the destinations created before stay
      }
      Added(r);
    }
    return S_OK;
  }

  // Central data that could not be read are shown as an error and never offered for writing; a
  // failed write keeps the sheet open with the change.
  HRESULT EditCentralData(HWND invoking) {
    // Declared before the sheet, because the sheet and its page both refer to it and must be gone
    // first. The 0 is a key that the reading and writing policies ignore.
    CentralBinding binding;
    if (!binding.Init(0, true)) return S_OK;  // shown by the policy
    Ferovan::RecordSheet<CentralBinding> sheet(load(IDS_CENTRAL_TITLE), binding);
    sheet.add_page(ui::make_page_handle(std::make_unique<CVpnPage>(binding), {}));
    sheet.do_modal(invoking);
    return S_OK;
  }

  vs_vpnzielinfo_t Record(LPCITEMIDLIST item) { return GetContainer().GetInfo(item); }

 private:
  shell::IShellFolder* shell_folder() { return AsShellFolder(); }
  void Announce(uint32_t event, const vs_vpnzielinfo_t& record) {
    // The item is made only for the notice and freed right after it. If it cannot be made the
    // notice is left out, while the change itself stands.
    LPITEMIDLIST item = CreateVpnItem(record);
    if (!item) return;
    AnnounceItemChange(static_cast<int32_t>(event), item);
    com::CoTaskMemFree(item);
  }
  void Added(const vs_vpnzielinfo_t& record) {
    // Cached before the notice, because a view that reacts to it asks for the column texts, and
    // GetInfo would throw for a record not yet there.
    GetContainer().AddInfo(record);
    Announce(shell::SHCNE_CREATE, record);
  }
};

HRESULT CVpnFolderMenu::OnCommand(HWND invoking, unsigned command) {
  switch (command) {
    case ID_NEW:
      return folder_->NewZiel(invoking);
    case ID_IMPORT:
      return folder_->Import(invoking);
    case ID_EXPORT_ALL:
      return folder_->ExportAll(invoking);
    case ID_CENTRAL:
      return folder_->EditCentralData(invoking);
    default:
      return E_INVALIDARG;
  }
}

HRESULT CVpnContextMenu::OnCommand(HWND invoking, unsigned command) {
  switch (command) {
    case ID_EXPORT: {
      std::vector<vs_vpnzielinfo_t> records;
      try {
        // One item that is not in the cache ends the export before the file dialog opens.
        // ExportAll, by contrast, passes over such items.
        for (const CPidl& item : Items()) records.push_back(folder_->Record(item.list()));
      } catch (const Ferovan::CPidlContainer::e_unknown_pidl&) {
        return E_FAIL;
      }
      return folder_->Export(invoking, records);
    }
    case ID_PROPERTIES:
      return ShowProperties(invoking);
    case ID_DELETE:
      return DeleteSelection(invoking);
    default:
      return E_INVALIDARG;
  }
}

// One page for every selected destination: a field that differs among them shows empty, and OK
// writes into each destination only the fields the user changed.
HRESULT CVpnContextMenu::ShowProperties(HWND invoking) {
  std::vector<vs_vpnzielinfo_t> records;
  try {
    for (const CPidl& item : Items()) records.push_back(folder_->Record(item.list()));
  } catch (const Ferovan::CPidlContainer::e_unknown_pidl&) {
    return com::E_UNEXPECTED;
  }
  if (records.empty()) return S_OK;
  const vs_vpnzielinfo_t merged = MergedRecord(records);
  // The page works on `edited` and overwrites it after each apply, while `merged` keeps the state
  // first shown, against which ApplyEdits finds the user's changes.
  vs_vpnzielinfo_t edited = merged;
  std::string title = field(records.front().vpnid.tlnrnr);
  // Several destinations are marked by the first one's id and dots, such as "12, ...".
  if (records.size() > 1) title += ", ...";
  ui::PropertySheet sheet(title);
  sheet.set_prop_title(true);
  // Takes its own copy of `merged`, and reads each destination from the cache again on every
  // apply, so that fields changed there since the sheet opened are not set back to older values.
  auto apply = [this, merged](const vs_vpnzielinfo_t& now) {
    bool ok = true;
    for (const CPidl& item : Items()) {
      vs_vpnzielinfo_t own;
      try {
        own = folder_->Record(item.list());
      } catch (const Ferovan::CPidlContainer::e_unknown_pidl&) {
        continue;
      }
      // A failure does not end the loop: the remaining destinations are still written, and those
      // already written stay so. The false at the end keeps the sheet open, and another OK goes
      // through all of them again.
      if (folder_->SetZiel(ApplyEdits(own, merged, now)) != S_OK) ok = false;
    }
    return ok;
  };
  sheet.add_page(ui::make_page_handle(std::make_unique<CVpnZielPage>(edited, apply, true), {}));
  sheet.do_modal(invoking);
  return S_OK;
}

HRESULT CVpnContextMenu::DeleteSelection(HWND invoking) {
  std::string text, caption;
  if (Items().size() > 1) {
    text = load(IDS_DELETE_MANY);
    caption = load(IDS_DELETE_MANY_CAPTION);
  } else {
    const CPidl& one = Items().front();
    // Names the destination by its id alone, bounded to four bytes because a full id has no
    // closing zero. An item of another kind puts in an empty text, since its bytes cannot be read
    // as an id.
    text = format(IDS_DELETE_ONE, IsVpnItem(one.list()) ? std::string(reinterpret_cast<const char*>(one.list()->mkid.abID) + 4,
                                                                      strnlen(reinterpret_cast<const char*>(one.list()->mkid.abID) + 4, 4))
                                                        : std::string());
    caption = load(IDS_DELETE_ONE_CAPTION);
  }
  // Only a clear Yes goes on. S_FALSE tells the caller that nothing was deleted without counting
  // as an error.
  if (ui::host().message_box(invoking, text, caption, ui::MB_YESNO | ui::MB_ICONWARNING) != ui::IDYES) return S_FALSE;
  // The result of each call is not used: DeleteZiel shows its own error, and the remaining
  // destinations are still deleted.
  for (const CPidl& item : Items())
    if (IsVpnItem(item.list())) folder_->DeleteZiel(item.list());
  return S_OK;
}

}  // namespace

HRESULT CreateVpnFolder(com::IUnknown* outer, com::REFIID riid, void** ppv) {
  // Cleared before anything can fail, so that the caller does not find an old pointer after an
  // error. The folder cannot be part of another object, so an outer one is refused.
  if (ppv) *ppv = nullptr;
  if (outer) return com::CLASS_E_NOAGGREGATION;
  return CVpnFolder::create_instance(nullptr, riid, ppv);
}

}  // namespace frvtunnels
