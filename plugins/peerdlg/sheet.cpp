/*
 * Shows one or several connections in a single property sheet and writes the edits back to each.
 * The constructor merges the entries into merged_, with a mark and a flag where they differ, and
 * then builds pages that work on merged_ through pointers. Save passes to WriteChanges, which
 * spreads merged_ over the entries, leaves alone what is still marked, and sends each entry in the
 * form the server's interface takes. Codes are not merged: the Add and Remove methods queue them,
 * and WriteChanges sends the queues after the records.
 */
#include "frvpeerdlg/sheet.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <memory>

#include "frvpeerdlg/module.h"
#include "frvpeerdlg/pages.h"
#include "frvtools/error.h"
#include "frvtools/help.h"
#include "frvtools/report.h"
#include "frvtools/server_choice.h"
#include "frvtools/service_calls.h"
#include "frvtools/service_session.h"
#include "frvtools/telvo_for.h"
#include "platform/shell/folder.h"
#include "ui/resources.h"

namespace frvpeerdlg {

namespace com = platform::com;
namespace ui = platform::ui;

namespace {

constexpr int IDS_CAPTION = 247;

// A field of the merge: its place in the record, its width and what it becomes when the
// connections differ (a 32-bit number, or all bytes 0 when `none` is empty).
struct MergeField {
  size_t offset;
  size_t size;
  bool number;
  int32_t none;
};

constexpr size_t kBndl = offsetof(vs_qsigipinfo3_t, ipbndlinfo);
// A field's position here is also its index in field_differs_. With several connections, a field
// outside this table, the codec rows and oblig stays 0 in merged_ and is not written back, so each
// connection keeps its own name and trunk-group number.
const MergeField kMergeFields[] = {
    {offsetof(vs_qsigipinfo3_t, partner_ipaddr), 16, false, 0},
    // The barred state the General page shows and sets for all (-1: they differ).
    {offsetof(vs_qsigipinfo3_t, status) + offsetof(vs_status_t, btzus), 4, true, VS_BTZUS_NONE},
    {kBndl + offsetof(vs_ipbndlinfo_t, vkr), 4, true, VS_VERK_NONE},
    {kBndl + offsetof(vs_ipbndlinfo_t, eurornr), 24, false, 0},
    {kBndl + offsetof(vs_ipbndlinfo_t, protokoll), 4, true, VS_PROTOKOLL_NONE},
    {kBndl + offsetof(vs_ipbndlinfo_t, protokollex), 4, true, VS_PROTOKOLLEX_NONE},
    {kBndl + offsetof(vs_ipbndlinfo_t, konfig), 4, true, VS_KONFIG_NONE},
    {kBndl + offsetof(vs_ipbndlinfo_t, swschalter2), 32, false, 0},
    {kBndl + offsetof(vs_ipbndlinfo_t, tei), 4, true, 0},
    {kBndl + offsetof(vs_ipbndlinfo_t, betriebsart), 4, true, VS_BETRIEBSART_NONE},
    {kBndl + offsetof(vs_ipbndlinfo_t, amtsber), 4, true, VS_AMTSBER_NONE},
    {kBndl + offsetof(vs_ipbndlinfo_t, gganr), 4, true, 0},
    {kBndl + offsetof(vs_ipbndlinfo_t, fvlayer), 4, true, VS_FVLAYER_NONE},
    {kBndl + offsetof(vs_ipbndlinfo_t, keepalive), 4, true, 0},
    {kBndl + offsetof(vs_ipbndlinfo_t, rrrufuml), 4, true, VS_TRISTATE_INDETERMINATE},
    {kBndl + offsetof(vs_ipbndlinfo_t, rruebergabe), 4, true, VS_TRISTATE_INDETERMINATE},
    {kBndl + offsetof(vs_ipbndlinfo_t, reserve3), 4, true, VS_TRISTATE_INDETERMINATE},
};
// The merge copies raw bytes by offset, so a shift in the record's layout has to stop the build.
static_assert(kBndl + offsetof(vs_ipbndlinfo_t, vkr) == 188 && kBndl + offsetof(vs_ipbndlinfo_t, fvlayer) == 276 &&
              kBndl + offsetof(vs_ipbndlinfo_t, reserve3) == 300);

unsigned char* at(vs_qsigipinfo3_t& r, size_t offset) { return reinterpret_cast<unsigned char*>(&r) + offset; }
const unsigned char* at(const vs_qsigipinfo3_t& r, size_t offset) {
  return reinterpret_cast<const unsigned char*>(&r) + offset;
}

void set_none(vs_qsigipinfo3_t& r, const MergeField& f) {
  // A number field must have size 4: the copy writes four bytes whatever `size` says.
  if (f.number)
    std::memcpy(at(r, f.offset), &f.none, 4);
  else
    std::memset(at(r, f.offset), 0, f.size);
}

// Whether the field still holds what stands for "different".
bool is_none(const vs_qsigipinfo3_t& r, const MergeField& f) {
  vs_qsigipinfo3_t none{};
  set_none(none, f);
  return std::memcmp(at(r, f.offset), at(none, f.offset), f.size) == 0;
}

// A codec row compared over context, codec, packet size, vad and payload type.
bool same_row(const vs_codecinfo2_t& a, const vs_codecinfo2_t& b) {
  // The id is left out, so rows that differ only in their id count as shared.
  return a.context == b.context && a.codec == b.codec && a.packetsize == b.packetsize && a.vad == b.vad &&
         a.payloadtype == b.payloadtype;
}

vs_codecinfo2_t none_row() {
  vs_codecinfo2_t row{};
  row.context = VS_CODECCONTEXT_QSIGIP;
  return row;
}

bool same_code(const vs_tlnrnr_t& a, const vs_tlnrnr_t& b) { return std::memcmp(a.tlnrnr, b.tlnrnr, 4) == 0; }

// The member pointer lets one template serve both kinds of code record. A code that is not in the
// list leaves it unchanged.
template <class R>
void drop_code(std::vector<R>& list, const vs_tlnrnr_t& code, vs_tlnrnr_t R::*field) {
  list.erase(std::remove_if(list.begin(), list.end(), [&](const R& r) { return same_code(r.*field, code); }),
             list.end());
}

// Makes the call `f` and frees the block it answers unread.
template <class Out, class F>
void call_unread(F&& f) {
  Out* out = nullptr;
  const com::HRESULT hr = f(&out);
  // Freed before the result is checked, so that an exception from the check cannot leak the block.
  // A call that answered no block is fine, as CoTaskMemFree accepts null.
  com::CoTaskMemFree(out);
  frvtools::check_call(hr);
}

}  // namespace

std::string SheetCaption(const std::vector<QsigipEntry>& entries) {
  std::string caption = ui::load_string({&module_resources()}, IDS_CAPTION);
  // One connection of trunk group 12 ends the caption in " (12)"; several end it in " ...".
  if (entries.size() == 1)
    caption += " (" + std::to_string(entries[0].info.ipbndlinfo.bndlnr) + ")";
  else
    caption += " ...";
  return caption;
}

QsigipPage::QsigipPage(int template_id, CQsigipSheet* sheet, const char* topic, HelpMap map)
    : PropertyPage(ui::ResourceRef{&module_resources()}, template_id), owner_(sheet), topic_(topic), map_(map) {}

QsigipPage::QsigipPage(ui::ResourceRef module, int template_id, CQsigipSheet* sheet, const char* topic, HelpMap map)
    : PropertyPage(module, template_id), owner_(sheet), topic_(topic), map_(map) {}

bool QsigipPage::on_help(int control) {
  // A page without a topic leaves the help request unhandled.
  if (!topic_) return false;
  HELPINFO info;
  info.iCtrlId = control;
  info.hItemHandle = find(control) ? find(control)->handle() : 0;
  return FrvOnHelpInfo(module(), info, map_, topic_) != 0;
}

void QsigipPage::on_context_menu(ui::Handle window, ui::Point screen) {
  if (topic_) FrvDoWhatsThisMenu(module(), window, screen, map_, topic_);
}

// The caption is built from the parameter because the base class is constructed before lists_
// exists. In the body, version_ has to be set before Merge and AddPages, which both depend on it.
CQsigipSheet::CQsigipSheet(com::IUnknown* site, ui::Handle parent, const QsigipLists& lists)
    : PropertySheet(SheetCaption(lists.entries)), parent_(parent), lists_(lists) {
  set_help_button(false);
  com::ULONG version = frvtools::telvo_version();
  version_ = version;
  if (site) {
    com::ComPtr<platform::shell::IShellFolder> folder;
    const com::HRESULT hr = site->QueryInterface(platform::shell::IShellFolder::iid, folder.put_void());
    // A site that is no shell folder is accepted; another failure keeps the sheet from being
    // built.
    if (com::FAILED(hr) && hr != com::E_NOINTERFACE) throw FrvComError::from_thread(hr);
  }
  Merge();
  AddPages();
}

CQsigipSheet::~CQsigipSheet() = default;

void CQsigipSheet::Merge() {
  merged_ = {};
  merged_switch_ = {};
  field_differs_.assign(std::size(kMergeFields), false);
  std::fill(std::begin(row_differs_), std::end(row_differs_), false);
  oblig_differs_ = switch_differs_ = false;
  const bool switches = version_ >= 10;
  // A single connection is taken whole, including the fields outside the table. The difference
  // flags stay false, so WriteChanges holds nothing back.
  if (lists_.entries.size() == 1) {
    merged_ = lists_.entries[0];
    if (switches && !lists_.switches.empty()) merged_switch_ = lists_.switches[0];
    return;
  }
  for (size_t i = 0; i < lists_.entries.size(); ++i) {
    const QsigipEntry& e = lists_.entries[i];
    // Null below interface 10, or when the list of switches is shorter than that of the entries.
    const vs_swschalter3_t* sw = switches && i < lists_.switches.size() ? &lists_.switches[i] : nullptr;
    if (i == 0) {
      for (const MergeField& f : kMergeFields) std::memcpy(at(merged_.info, f.offset), at(e.info, f.offset), f.size);
      std::memcpy(merged_.info.codecinfo, e.info.codecinfo, sizeof merged_.info.codecinfo);
      merged_.oblig = e.oblig;
      if (sw) merged_switch_ = *sw;
      continue;
    }
    for (size_t k = 0; k < std::size(kMergeFields); ++k) {
      const MergeField& f = kMergeFields[k];
      if (field_differs_[k] || std::memcmp(at(merged_.info, f.offset), at(e.info, f.offset), f.size) == 0) continue;
      set_none(merged_.info, f);
      // The flag tells a mark from a real value. Keepalives of 30, 30 and 60 give 0 with the flag
      // set at the third entry, while 0 in all of them gives 0 with the flag clear, and that 0 is
      // written as a shared value.
      field_differs_[k] = true;
    }
    for (int r = 0; r < 10; ++r)
      if (!row_differs_[r] && !same_row(merged_.info.codecinfo[r], e.info.codecinfo[r])) {
        merged_.info.codecinfo[r] = none_row();
        row_differs_[r] = true;
      }
    if (!oblig_differs_ && merged_.oblig != e.oblig) merged_.oblig = VS_TRISTATE_INDETERMINATE, oblig_differs_ = true;
    if (sw && !switch_differs_ && std::memcmp(&merged_switch_, sw, sizeof *sw) != 0)
      merged_switch_ = {}, switch_differs_ = true;
  }
}

void CQsigipSheet::AddPages() {
  const uint32_t n = Count();
  auto add = [this](std::unique_ptr<QsigipPage> page, bool record) {
    // The plain pointer is taken before the move empties the unique_ptr. WriteChanges later asks
    // these pointers whether a page was modified, so they must not outlive the pages.
    if (record) record_pages_.push_back(page.get());
    else belkz_page_ = page.get();
    add_page(ui::make_page_handle(std::move(page), {}));
  };
  add(std::make_unique<CQsigipPageAllg>(this, n, &merged_), true);
  add(std::make_unique<CQsigipPageCodec>(this, n, &merged_), true);
  // The bandwidth page depends on the interface: one form up to 10, another for 11 and 12, and
  // none from 13 on.
  if (version_ < 11)
    add(std::make_unique<CQsigipPageBwLimit>(this, n, &merged_), true);
  else if (version_ <= 12)
    add(std::make_unique<QsigipPageBwLimitRel5>(this, n, &merged_), true);
  add(std::make_unique<CQsigipPageBndl>(this, n, &merged_, version_ >= 10 ? &merged_switch_ : nullptr), true);
  // Codes belong to one connection, so with several there is no such page and WriteChanges finds
  // no codes to send.
  if (n == 1) add(std::make_unique<CQsigipPageBelkz>(this, &lists_.belkz, &lists_.rbelkz), false);
}

bool CQsigipSheet::Save() {
  try {
    return WriteChanges();
  } catch (const com::ComError& e) {
    FrvReportError(0, e);
    return false;
  }
}

bool CQsigipSheet::WriteChanges() {
  const bool records = std::any_of(record_pages_.begin(), record_pages_.end(), [](QsigipPage* p) { return p->modified(); });
  const bool codes = belkz_page_ && belkz_page_->modified();
  // With nothing modified the answer is success, and no session is opened.
  if (!records && !codes) return true;
  frvtools::as_com_error([&] {
    // Asked afresh, since version_ dates from the construction of the sheet.
    com::ULONG version = frvtools::telvo_version();
    // A server below interface 5 cannot take the write: the error names the interface and the
    // pages stay modified.
    frvtools::TelvoSession session(0, telvo::ITelvo5::iid);
    com::ComPtr<telvo::ITelvo5> t5 = session.as<telvo::ITelvo5>();
    const size_t n = lists_.entries.size();
    // The loop below copies only the table's fields, the rows and oblig. Without this whole copy,
    // a new name typed for a single connection would be lost.
    if (n == 1) {
      lists_.entries[0] = merged_;
      if (version >= 10 && !lists_.switches.empty()) lists_.switches[0] = merged_switch_;
    }
    // A value the connections did not share and that no page set is left to each of them: the
    // mark for "different" is no value to write.
    const vs_codecinfo2_t none = none_row();
    const vs_swschalter3_t no_switch{};
    for (size_t i = 0; i < n; ++i) {
      QsigipEntry& e = lists_.entries[i];
      // Switches that differed and are still all zero were set by no page, so each connection
      // keeps its own.
      if (version >= 10 && i < lists_.switches.size() &&
          !(switch_differs_ && std::memcmp(&merged_switch_, &no_switch, sizeof no_switch) == 0))
        lists_.switches[i] = merged_switch_;
      for (size_t k = 0; k < std::size(kMergeFields); ++k) {
        const MergeField& f = kMergeFields[k];
        // Keepalives of 30 and 60 leave 0 and the flag in the merge, so both stay as they are; if
        // a page puts 45 there, both become 45.
        if (field_differs_[k] && is_none(merged_.info, f)) continue;
        std::memcpy(at(e.info, f.offset), at(merged_.info, f.offset), f.size);
      }
      for (int r = 0; r < 10; ++r) {
        const vs_codecinfo2_t& m = merged_.info.codecinfo[r];
        if (row_differs_[r] && m.context == none.context && m.codec == none.codec && m.packetsize == none.packetsize &&
            m.vad == none.vad)
          continue;
        vs_codecinfo2_t& row = e.info.codecinfo[r];
        // The row's id is not copied, so with several connections each row keeps its own.
        row.context = m.context;
        row.codec = m.codec;
        row.packetsize = m.packetsize;
        row.vad = m.vad;
        // The payload type goes with the row as the Codec page gives it (the codec's own when
        // a codec was chosen), so that one set for several connections is written to each.
        row.payloadtype = m.payloadtype;
      }
      if (!(oblig_differs_ && merged_.oblig == VS_TRISTATE_INDETERMINATE)) e.oblig = merged_.oblig;
      if (codes) {
        // Works out the codes as they will stand after the write. The record takes their full
        // count but only the first three: five loaded, one removed and two new ones added give a
        // count of 6 and three codes.
        std::vector<vs_tlnrnr_t> current;
        for (const vs_belkzinfo_t& b : lists_.belkz)
          if (std::none_of(removed_belkz_.begin(), removed_belkz_.end(),
                           [&](const vs_belkzinfo_t& r) { return same_code(r.belkz, b.belkz); }))
            current.push_back(b.belkz);
        for (const vs_belkzinfo_t& a : added_belkz_)
          if (std::none_of(current.begin(), current.end(), [&](const vs_tlnrnr_t& c) { return same_code(c, a.belkz); }))
            current.push_back(a.belkz);
        e.info.anzbelkz = static_cast<unsigned>(current.size());
        for (size_t k = 0; k < 3 && k < current.size(); ++k) e.info.arrbelkz[k] = current[k];
      }
      // When only codes changed, the entry has been brought up to date above but no record is
      // sent; the codes follow after the loop.
      if (!records) continue;
      com::ULONG now = frvtools::telvo_version();
      if (now < 8) {
        vs_qsigipinfo2_t wide{};
        vs_qsigipinfo_t narrow{};
        // Reduced in two steps, by way of the middle layout. Of the codec part, only row 0's codec
        // and packet size reach such a server.
        ReduceQsigipRecord(narrow, ReduceQsigipRecordEx(wide, e.info));
        call_unread<vs_qsigipinfo_t>([&](vs_qsigipinfo_t** o) { return t5->qsigipinfo_set(&narrow, o); });
        written_ = true;
        continue;
      }
      // The switches travel in a call of their own, keyed by bndlid. If it fails, this
      // connection's record is not sent.
      if (auto t10 = session.as<telvo::ITelvo10>(); t10 && i < lists_.switches.size())
        call_unread<vs_swschalter3_t>([&](vs_swschalter3_t** o) {
          return t10->swschalter3_set(e.info.ipbndlinfo.bndlid, &lists_.switches[i], o);
        });
      // Interface 11 takes all codec rows. Below it, Record2Of sends row 0 together with oblig,
      // which is kept outside e.info and so goes out only on that path.
      if (auto t11 = session.as<telvo::ITelvo11>()) {
        call_unread<vs_qsigipinfo3_t>([&](vs_qsigipinfo3_t** o) { return t11->qsigipinfo3_set(&e.info, o); });
      } else {
        com::ComPtr<telvo::ITelvo8> t8;
        com::check(frvtools::TelvoFor<telvo::ITelvo8>(session.telvo(), &t8));
        vs_qsigipinfo2_t record = Record2Of(e);
        call_unread<vs_qsigipinfo2_t>([&](vs_qsigipinfo2_t** o) { return t8->qsigipinfo2_set(&record, o); });
      }
      // Set after each connection and not once at the end: if the third of five fails, the first
      // two calls have already succeeded.
      written_ = true;
    }
    if (codes) {
      telvo::ITelvo* t = session.telvo();
      // The Add and Remove methods keep a code in at most one of the two queues, so a removal and
      // an addition sent here do not cancel each other.
      for (vs_belkzinfo_t r : removed_belkz_)
        call_unread<vs_bool_t>([&](vs_bool_t** o) { return t->belkzinfo_unset(&r, o); });
      for (vs_belkzinfo_t r : added_belkz_)
        call_unread<vs_bool_t>([&](vs_bool_t** o) { return t->belkzinfo_set(&r, o); });
      for (vs_rbelkzinfo_t r : removed_rbelkz_)
        call_unread<vs_bool_t>([&](vs_bool_t** o) { return t->rbelkzinfo_unset(&r, o); });
      for (vs_rbelkzinfo_t r : added_rbelkz_)
        call_unread<vs_bool_t>([&](vs_bool_t** o) { return t->rbelkzinfo_set(&r, o); });
    }
    // Reached only when every call succeeded; an error leaves the block before it.
    session.end();
  });
  return true;
}

// The last action on a code wins. It is dropped from both queues first, so adding it twice queues
// one record, the newer, and adding it after a removal leaves only the addition.
void CQsigipSheet::AddBelkz(const vs_belkzinfo_t& r) {
  drop_code(added_belkz_, r.belkz, &vs_belkzinfo_t::belkz);
  drop_code(removed_belkz_, r.belkz, &vs_belkzinfo_t::belkz);
  added_belkz_.push_back(r);
}

void CQsigipSheet::RemoveBelkz(const vs_belkzinfo_t& r) {
  drop_code(added_belkz_, r.belkz, &vs_belkzinfo_t::belkz);
  drop_code(removed_belkz_, r.belkz, &vs_belkzinfo_t::belkz);
  removed_belkz_.push_back(r);
}

// Follows the same rule as AddBelkz on a separate pair of queues, so an equal code in the other
// pair is not touched.
void CQsigipSheet::AddRbelkz(const vs_rbelkzinfo_t& r) {
  drop_code(added_rbelkz_, r.rbelkz, &vs_rbelkzinfo_t::rbelkz);
  drop_code(removed_rbelkz_, r.rbelkz, &vs_rbelkzinfo_t::rbelkz);
  added_rbelkz_.push_back(r);
}

void CQsigipSheet::RemoveRbelkz(const vs_rbelkzinfo_t& r) {
  drop_code(added_rbelkz_, r.rbelkz, &vs_rbelkzinfo_t::rbelkz);
  drop_code(removed_rbelkz_, r.rbelkz, &vs_rbelkzinfo_t::rbelkz);
  removed_rbelkz_.push_back(r);
}

}  // namespace frvpeerdlg
