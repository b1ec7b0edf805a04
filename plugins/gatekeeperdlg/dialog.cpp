/*
 * Edits the codec settings of one or several H.323 records in a one-page property sheet and writes
 * them back through a Telvo session. CH323Dialog passes its records to CH323Sheet, which merges
 * them into one working record that CH323PageAllg edits by reference. The caller's records change
 * only in on_applied, which copies the codec fields into each and sends it. That step relies on
 * the page having already stored its controls in the shared working record.
 */
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ferovan/dialog_classes.h"
#include "ferovan/manage_system.h"
#include "frvgatekeeperdlg_res.h"
#include "frvtools/codecs.h"
#include "frvtools/error.h"
#include "frvtools/report.h"
#include "frvtools/service_calls.h"
#include "frvtools/service_session.h"
#include "gatekeeperdlg.h"
#include "h323_common.h"
#include "h323_dialog.h"
#include "ui/data_exchange.h"
#include "ui/host.h"
#include "ui/property_sheet.h"
#include "ui/types.h"

namespace frvgatekeeperdlg {

namespace com = platform::com;
namespace ui = platform::ui;
using com::HRESULT;
using frvtools::check_call;
using Record = vs_h323info_t;

const ui::ModuleResources& module_resources() { return frvgatekeeperdlg_resources(); }

namespace {

ui::ResourceRef Module() { return ui::ResourceRef{&module_resources()}; }

// A single record is returned whole. With several, only codecinfo is filled, and a field on which
// they disagree gets a marker: sizes 20, 20 and 40 give -1, while a codec shared by all is kept.
Record Merge(const std::vector<Record>& records) {
  if (records.size() == 1) return records[0];
  Record page{};
  if (records.empty()) return page;
  vs_codecinfo_t& c = page.codecinfo;
  const vs_codecinfo_t& first = records[0].codecinfo;
  c = first;
  c.id = vs_id_t{};
  for (const Record& r : records) {
    // Each record is compared with the first, not with the merged value, so a marker stays once
    // set: codecs 1, 2, 1 give 0 at the second record, and the third leaves it alone.
    if (r.codecinfo.codec != first.codec) c.codec = static_cast<vs_voipcodec_t>(0);
    if (r.codecinfo.packetsize != first.packetsize) c.packetsize = -1;
    if (r.codecinfo.vad != first.vad) c.vad = VS_TRISTATE_INDETERMINATE;
    if (r.codecinfo.oblig != first.oblig) c.oblig = VS_TRISTATE_INDETERMINATE;
  }
  return page;
}

std::string CodecName(vs_voipcodec_t codec) {
  char name[200] = {};
  FrvGetStringFromVoipcodec(name, sizeof name, codec);
  return name;
}

// Holds a reference to the sheet's working record, which must stay valid while the page is in use.
// The two check boxes are kept as box states and turned back into tristates only on saving.
class CH323PageAllg : public ui::PropertyPage {
 public:
  explicit CH323PageAllg(Record& record) : PropertyPage(Module(), IDD_GENERAL), record_(record) {
    vad_ = frvh323::BoxFromTristate(record.codecinfo.vad);
    oblig_ = frvh323::BoxFromTristate(record.codecinfo.oblig);
  }

 protected:
  bool on_init_dialog() override {
    // Keeps on_command from treating notifications raised while the controls are filled as user
    // edits.
    loading_ = true;
    PropertyPage::on_init_dialog();
    set_icon(IDC_ICON, Module(), IDI_PAGE);
    std::vector<vs_voipcodec_t> codecs;
    std::vector<unsigned> sizes;
    try {
      // The inner handlers each replace just the list that failed, so one failed query doesn't
      // cost the other. If no session can be opened, both lists stay empty.
      frvtools::TelvoSession session(0, telvo::ITelvo3::iid);
      auto t3 = session.as<telvo::ITelvo3>();
      try {
        vs_voipcodeclist_get_cand_arg_t arg{3};
        vs_voipcodeclist_t* list = nullptr;
        check_call(t3->voipcodeclist_get_cand(&arg, &list));
        for (u_int i = 0; list && i < list->vs_voipcodeclist_t_len; ++i) codecs.push_back(list->vs_voipcodeclist_t_val[i]);
        // The array is a separate block whose pointer lives in the list structure, so it has to be
        // freed first.
        if (list) com::CoTaskMemFree(list->vs_voipcodeclist_t_val);
        com::CoTaskMemFree(list);
      } catch (const com::ComError& e) {
        FrvReportError(0, e);
        // Drops whatever was collected before the failure, so the fallback codecs 1 to 4 don't
        // appear twice.
        codecs.clear();
        for (int c = 1; c <= 4; ++c) codecs.push_back(static_cast<vs_voipcodec_t>(c));
      }
      try {
        sizes = PacketSizes(t3.get(), record_.codecinfo.codec);
      } catch (const com::ComError& e) {
        FrvReportError(0, e);
        sizes = {20, 40, 100};
      }
      session.end();
    } catch (const com::ComError& e) {
      FrvReportError(0, e);
    }
    // The codec value travels as item data; saving reads it from there and not from the displayed
    // name.
    for (vs_voipcodec_t c : codecs) ctl(IDC_CODEC).add_string(CodecName(c), static_cast<uintptr_t>(c));
    set_cur_sel(IDC_CODEC, ctl(IDC_CODEC).find_string_exact(CodecName(record_.codecinfo.codec)));
    FillSizes(sizes);
    set_cur_sel(IDC_SIZE, ctl(IDC_SIZE).find_string_exact(std::to_string(static_cast<unsigned>(record_.codecinfo.packetsize))));
    // The third state is offered only when the records start out mixed (box value 2), so a uniform
    // setting can't be clicked into an indeterminate one.
    if (vad_ == 2) ctl(IDC_VAD).style |= ui::kStyleTriState;
    if (oblig_ == 2) ctl(IDC_OBLIG).style |= ui::kStyleTriState;
    set_check(IDC_VAD, vad_);
    set_check(IDC_OBLIG, oblig_);
    loading_ = false;
    return true;
  }
  void do_data_exchange(ui::DataExchange& dx) override {
    dx.check(IDC_VAD, vad_);
    dx.check(IDC_OBLIG, oblig_);
    if (!dx.saving()) return;
    const int sel = cur_sel(IDC_CODEC);
    // Without a selection the record keeps its codec, including the 0 that marks mixed records.
    if (sel >= 0 && !ctl(IDC_CODEC).items.empty())
      record_.codecinfo.codec = static_cast<vs_voipcodec_t>(ctl(IDC_CODEC).items[static_cast<size_t>(sel)].data);
    record_.codecinfo.packetsize = std::atoi(text(IDC_SIZE).c_str());
    record_.codecinfo.vad = frvh323::TristateFromBox(vad_);
    record_.codecinfo.oblig = frvh323::TristateFromBox(oblig_);
  }
  bool on_command(int id, unsigned code) override {
    if (loading_) return false;
    if (id == IDC_CODEC && code == ui::CBN_SELCHANGE) {
      CodecChanged();
      return true;
    }
    if ((id == IDC_SIZE && code == ui::CBN_SELCHANGE) || ((id == IDC_VAD || id == IDC_OBLIG) && code == ui::BN_CLICKED)) {
      set_modified();
      return true;
    }
    return false;
  }

 private:
  static std::vector<unsigned> PacketSizes(telvo::ITelvo3* t3, vs_voipcodec_t codec) {
    std::vector<unsigned> sizes;
    vs_packetsizelist_t* list = nullptr;
    check_call(t3->packetsizelist_get_cand(codec, &list));
    for (u_int i = 0; list && i < list->vs_packetsizelist_t_len; ++i) sizes.push_back(list->vs_packetsizelist_t_val[i]);
    if (list) com::CoTaskMemFree(list->vs_packetsizelist_t_val);
    com::CoTaskMemFree(list);
    return sizes;
  }
  void FillSizes(const std::vector<unsigned>& sizes) {
    ctl(IDC_SIZE).reset_content();
    for (unsigned s : sizes) ctl(IDC_SIZE).add_string(std::to_string(s));
  }
  // From version 8 a new codec brings its packet sizes; the first is taken at once.
  void CodecChanged() {
    if (frvtools::telvo_version() < 8) return;
    const int sel = cur_sel(IDC_CODEC);
    if (sel < 0 || ctl(IDC_CODEC).items.empty()) return;
    const auto codec = static_cast<vs_voipcodec_t>(ctl(IDC_CODEC).items[static_cast<size_t>(sel)].data);
    try {
      frvtools::TelvoSession session(0, telvo::ITelvo3::iid);
      const std::vector<unsigned> sizes = PacketSizes(session.as<telvo::ITelvo3>().get(), codec);
      session.end();
      // Reached only once the new sizes are fetched, so a failed call leaves the old list in the
      // box.
      FillSizes(sizes);
    } catch (const com::ComError& e) {
      FrvReportError(0, e);
      return;
    }
    set_cur_sel(IDC_SIZE, 0);
    record_.codecinfo.packetsize = std::atoi(text(IDC_SIZE).c_str());
    set_modified();
  }
  Record& record_;
  int vad_ = 0, oblig_ = 0;
  bool loading_ = false;
};

// page_record_ is the copy being edited; records_ belongs to the caller and receives the results.
class CH323Sheet : public ui::PropertySheet {
 public:
  explicit CH323Sheet(std::vector<Record>& records)
      : PropertySheet(ui::load_string(Module(), IDS_CAPTION)), records_(records), page_record_(Merge(records)) {
    set_help_button(false);
    add_page(ui::make_page_handle(std::make_unique<CH323PageAllg>(page_record_), {}));
  }
  bool wrote() const { return wrote_; }

 protected:
  // Writes the codec settings into every record; a failure keeps the sheet open.
  bool on_applied() override {
    ui::ModuleScope scope(module_resources());
    if (page_count() == 0 || !page(0).is_created() || !page(0).modified()) return true;
    try {
      frvtools::TelvoSession session(0, telvo::ITelvo8::iid);
      auto t8 = session.as<telvo::ITelvo8>();
      // A single record takes over the whole working copy. Several records receive just the four
      // codec fields below, because the merged copy lacks their ids and other data.
      if (records_.size() == 1) records_[0] = page_record_;
      const vs_codecinfo_t& p = page_record_.codecinfo;
      for (Record& r : records_) {
        r.codecinfo.codec = p.codec;
        r.codecinfo.packetsize = p.packetsize;
        r.codecinfo.vad = p.vad;
        r.codecinfo.oblig = p.oblig;
        Record* answer = nullptr;
        check_call(t8->h323info_set(&r, &answer));
        // A call can succeed yet deliver no block; this turns that into an error before the
        // dereference.
        if (!answer) throw com::ComError(com::E_FAIL);
        r = *answer;
        com::CoTaskMemFree(answer);
        // Set per record: if the second of three fails, the first stays written and wrote() is
        // true although the sheet remains open.
        wrote_ = true;
      }
      session.end();
    } catch (const com::ComError& e) {
      FrvReportError(handle(), e);
      return false;
    }
    return true;
  }

 private:
  std::vector<Record>& records_;
  Record page_record_;
  bool wrote_ = false;
};

// Without records the system's settings are read first; when they cannot be read the error is
// shown and its result returned (no sheet). S_OK after OK or after a write, else S_FALSE.
class CH323Dialog final
    : public frvh323::RecordDialog<CH323Dialog, Ferovan::IFrvH323Dialog, Record, CH323Sheet, module_resources> {
 public:
  // Supplied records are used as they are. A record read here makes the list one long, so Merge
  // returns it unchanged.
  HRESULT BeforeSheet(Ferovan::HWND owner) {
    if (!records_.empty()) return com::S_OK;
    try {
      records_.push_back(frvtools::with_session<telvo::ITelvo8>([](telvo::ITelvo8* t8) {
        Record* answer = nullptr;
        return frvtools::take_block(t8->h323info_get(&answer), answer, com::E_FAIL);
      }));
    } catch (const com::ComError& e) {
      return FrvReportError(static_cast<ui::Handle>(owner), e);
    }
    return com::S_OK;
  }
};

}  // namespace

HRESULT CreateH323Dialog(com::IUnknown* outer, com::REFIID riid, void** ppv) {
  // Cleared first so the caller finds null if creation fails before storing an object.
  if (ppv) *ppv = nullptr;
  return CH323Dialog::create_instance(outer, riid, ppv);
}

}  // namespace frvgatekeeperdlg
