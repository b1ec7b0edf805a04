/*
 * Two property pages edit one trunk bundle, an analogue and a digital one, with shared helpers
 * that fill combo boxes and select entries by text. Opening a page loads its record through the
 * sheet, fills the lists and shows the values; leaving it copies the controls back with Set. The
 * digital page also works on the bundle record, which the General page can change in between, so
 * it fills its protocol and layer lists again at each activation. Lists must be filled before
 * values are shown, because a selection is found by its text. While loading_ is set, control
 * notifications are ignored.
 */
#include <cstdlib>
#include <cstring>

#include "frvbundledlg/pages.h"
#include "frvtools/combo.h"
#include "frvtools/enumtexts.h"
#include "frvtools/report.h"
#include "frvtools/service_calls.h"
#include "pages_common.h"
#include "ui/data_exchange.h"

namespace frvbundledlg {

namespace com = platform::com;
namespace ui = platform::ui;

namespace {

constexpr int IDD_HKZ = 211, IDD_SXX = 210;
// Analogue page.
constexpr int IDC_H_AMTSBER = 204, IDC_H_PEGEL = 205, IDC_H_GGANR = 213, IDC_H_FIRM = 212, IDC_H_ENQUIRY = 214,
              IDC_H_DTMF = 215, IDC_H_CPT = 216, IDC_H_DIRECT = 201;
// Digital page.
constexpr int IDC_S_PROTOCOL = 227, IDC_S_PROTOCOLEX = 231, IDC_S_COUNTRY = 207, IDC_S_AREA = 208, IDC_S_NUMBER = 210,
              IDC_S_KONFIG = 206, IDC_S_TEI = 211, IDC_S_SWITCH = 202, IDC_S_AMTSBER = 204, IDC_S_MODE = 228,
              IDC_S_FIRM = 229, IDC_S_LAYER = 230, IDC_S_PARTIAL = 245, IDC_S_CRC4 = 256;
constexpr int IDS_INPUT_ERROR = 149, IDS_NO_PROTOCOL = 150, IDS_TEI_MIN = 162;

// Selects the first entry that find_string returns for the text. An empty list or an empty text
// leaves the selection alone, so a value without a text selects nothing.
void select_prefix(ui::Window& w, int id, const std::string& text) {
  if (w.ctl(id).items.empty() || text.empty()) return;
  w.set_cur_sel(id, w.ctl(id).find_string(text));
}
// Used where one entry may begin with the text of another: firm "1" must not select "10" when firm
// 1 is absent from the list.
void select_exact(ui::Window& w, int id, const std::string& text) {
  if (w.ctl(id).items.empty() || text.empty()) return;
  w.set_cur_sel(id, w.ctl(id).find_string_exact(text));
}

// Fills a combo from enum values, with the text as the entry and the value as its item data. The
// pages later turn the selected text back into the enum, so the texts must come from the converter
// that matches the reading function.
template <class T>
void add_texts(ui::Window& w, int id, char* (*to_text)(char*, size_t, T), const std::vector<T>& values) {
  ui::Control& c = w.ctl(id);
  c.reset_content();
  // The cast passes through the signed pointer-sized type, so a negative enum value is widened
  // with its sign before it becomes item data.
  for (T v : values) c.add_string(FrvEnumText(to_text, v), static_cast<uintptr_t>(static_cast<intptr_t>(v)));
  AdjustComboDropHeight(c, w);
}

// Entries appear in ascending order of firm number, because the map is sorted by key. The item
// data is the number, not the id; on leaving, the pages look the id up in the same map.
void add_firms(ui::Window& w, int id, const std::map<unsigned, vs_id_t>& firms) {
  ui::Control& c = w.ctl(id);
  c.reset_content();
  for (const auto& [number, faid] : firms) c.add_string(std::to_string(number), number);
  AdjustComboDropHeight(c, w);
}

// Partial rerouting is kept for exchange lines on an S0 or S2M access alone: the system clears
// it on every other trunk type, an MSN group's too, so the box is not offered there.
bool partial_rerouting_kept(unsigned long version, vs_xltgtyp_t type) {
  return version > 1 && (type == VS_XLTGTYP_S0AS || type == VS_XLTGTYP_S2MAS);
}

// Reverse lookup from id to firm number by a linear search over the map. It returns 0 when no firm
// has the id, and the callers take 0 as "select nothing", which later leaves the stored id
// unchanged.
unsigned firm_of(const std::map<unsigned, vs_id_t>& firms, const vs_id_t& faid) {
  for (const auto& [number, id] : firms)
    if (frvtools::same_id(id, faid)) return number;
  return 0;
}

}  // namespace

// Reads the list of firm ids, then one info record per id, and keys the result by firm number. Two
// records with the same number would leave the later one in the map. A failed call ends the whole
// read, so callers get no partial map.
std::map<unsigned, vs_id_t> ReadFirms() {
  std::map<unsigned, vs_id_t> firms;
  frvtools::as_com_error([&] {
    frvtools::TelvoSession session;
    telvo::ITelvo* t = session.telvo();
    for (vs_id_t faid : ReadCounted(&vs_faidlist_t::vs_faidlist_t_val, &vs_faidlist_t::vs_faidlist_t_len,
                                    [&](vs_faidlist_t** o) { return t->faidlist_get(o); })) {
      vs_firmainfo_t* info = nullptr;
      const com::HRESULT hr = t->firmainfo_get(faid, &info);
      if (com::SUCCEEDED(hr) && info) firms[info->fanr] = info->faid;
      // The buffer is released before the result is checked, so leaving the loop through
      // check_call cannot leak it. CoTaskMemFree accepts a null pointer, which covers a call that
      // returned nothing.
      com::CoTaskMemFree(info);
      frvtools::check_call(hr);
    }
    session.end();
  });
  return firms;
}

// ---- analogue

CBndlPageHkz::CBndlPageHkz(CBndlSheet* sheet) : BndlPage(IDD_HKZ, sheet) {}

// Loads the record first, then fills every list and limit, and selects the values last. Each way
// out resets loading_, because on_command ignores all input while it is set.
bool CBndlPageHkz::on_init_dialog() {
  set_icon(IDC_ICON, Res(), ICON_PAGE);
  loading_ = true;
  try {
    if (frvtools::id_is_zero(id_)) throw std::runtime_error(Str(IDS_NO_ID));
    // Fatal with an empty text closes the sheet without a message box of its own.
    if (!Sheet()->Hkz()->Init(id_, false)) {
      loading_ = false;
      Fatal("");
      return false;
    }
    firms_ = ReadFirms();
    Header();
    const unsigned long v = frvtools::as_com_error([] { return frvtools::telvo_version(); });
    unsigned lo = 0, hi = 0;
    frvtools::as_com_error([&] {
      // One session serves all three parameters. The group number range is carried out through lo
      // and hi, since the list is built after the session has ended.
      frvtools::TelvoSession session;
      limit_text(IDC_H_DIRECT, SysParam(session.telvo(), VS_SYSPARAM_MAX_TLNRNR_LEN));
      lo = SysParam(session.telvo(), VS_SYSPARAM_MIN_GGAGRNR_VAL);
      hi = SysParam(session.telvo(), VS_SYSPARAM_MAX_GGAGRNR_VAL);
      session.end();
    });
    std::vector<vs_amtsber_t> levels;
    for (int i = VS_AMTSBER_STUFE0; i <= VS_AMTSBER_STUFE7; ++i) levels.push_back(static_cast<vs_amtsber_t>(i));
    add_texts(*this, IDC_H_AMTSBER, FrvGetStringFromAmtsber, levels);
    std::vector<vs_pegelvar_t> pegel;
    for (int i = 1; i <= 3; ++i) pegel.push_back(static_cast<vs_pegelvar_t>(i));
    add_texts(*this, IDC_H_PEGEL, FrvGetStringFromPegelvar, pegel);
    ui::Control& groups = ctl(IDC_H_GGANR);
    groups.reset_content();
    // The range is inclusive and capped at 10000 entries: 1 to 16 gives 16 entries, while 0 to
    // 4294967295 stops after 9999. The cap also ends the loop when hi is the largest unsigned
    // value, where n <= hi could never become false. With lo above hi the list stays empty.
    for (unsigned n = lo; n <= hi && n - lo < 10000; ++n) groups.add_string(std::to_string(n), n);
    AdjustComboDropHeight(groups, *this);
    add_firms(*this, IDC_H_FIRM, firms_);
    // The DTMF and CPT boxes stay visible but greyed below version 3, whereas the enquiry box is
    // hidden altogether below version 4.
    enable(IDC_H_DTMF, v >= 3);
    enable(IDC_H_CPT, v >= 3);
    show(IDC_H_ENQUIRY, v >= 4);
    const vs_hkzbndlinfoex_t& h = *Sheet()->Hkz()->Get(true);
    select_prefix(*this, IDC_H_AMTSBER, FrvEnumText(FrvGetStringFromAmtsber, h.amtsber));
    select_prefix(*this, IDC_H_PEGEL, FrvEnumText(FrvGetStringFromPegelvar, h.pegelvar));
    // Numbers are listed in ascending order, so a prefix search for "1" meets "1" before "10" as
    // long as 1 is within the range.
    select_prefix(*this, IDC_H_GGANR, std::to_string(h.gganr));
    if (const unsigned firm = firm_of(firms_, h.faid); firm != 0) select_exact(*this, IDC_H_FIRM, std::to_string(firm));
    set_text(IDC_H_DIRECT, FieldText(h.tlnrnr.tlnrnr));
    set_check(IDC_H_ENQUIRY, h.amtlerd ? 1 : 0);
    set_check(IDC_H_DTMF, h.mfvwahl ? 1 : 0);
    set_check(IDC_H_CPT, h.hterk ? 1 : 0);
  } catch (const com::ComError& e) {
    loading_ = false;
    ServiceFailure(e);
    return false;
  } catch (const std::runtime_error& e) {
    loading_ = false;
    Fatal(e.what());
    return false;
  }
  loading_ = false;
  return true;
}

// Only marks the page as modified; no value is read here, since on_kill_active collects them all.
// The loading_ test keeps the filling of the controls from counting as an edit.
bool CBndlPageHkz::on_command(int id, unsigned code) {
  if (loading_) return false;
  if ((id == IDC_H_DIRECT && code == ui::EN_CHANGE) ||
      (code == ui::CBN_SELCHANGE && (id == IDC_H_AMTSBER || id == IDC_H_PEGEL || id == IDC_H_FIRM || id == IDC_H_GGANR)) ||
      (code == ui::BN_CLICKED && (id == IDC_H_ENQUIRY || id == IDC_H_DTMF || id == IDC_H_CPT))) {
    set_modified(true);
    return true;
  }
  return false;
}

// Works on a copy of the record and hands it over with one Set at the end. When the base class
// refuses to let the page go, nothing is written.
bool CBndlPageHkz::on_kill_active() {
  if (!PropertyPage::on_kill_active()) return false;
  vs_hkzbndlinfoex_t h = *Sheet()->Hkz()->Get(true);
  StoreText(h.tlnrnr.tlnrnr, text(IDC_H_DIRECT).substr(0, 4));
  // A combo without a selection leaves its field as loaded. That keeps a stored value which has no
  // entry in the list, instead of replacing it with whatever an empty text would convert to.
  if (cur_sel(IDC_H_AMTSBER) >= 0) h.amtsber = FrvGetAmtsberFromString(text(IDC_H_AMTSBER).c_str());
  if (cur_sel(IDC_H_PEGEL) >= 0) h.pegelvar = FrvGetPegelvarFromString(text(IDC_H_PEGEL).c_str());
  if (const int sel = cur_sel(IDC_H_GGANR); sel >= 0) h.gganr = static_cast<unsigned>(ctl(IDC_H_GGANR).items[sel].data);
  if (const int sel = cur_sel(IDC_H_FIRM); sel >= 0) {
    // The item data is the firm number; the id that the record needs comes from the map read when
    // the page was opened.
    const auto found = firms_.find(static_cast<unsigned>(ctl(IDC_H_FIRM).items[sel].data));
    if (found != firms_.end()) h.faid = found->second;
  }
  h.amtlerd = check_state(IDC_H_ENQUIRY) == 1 ? vs_bool_true : vs_bool_false;
  h.mfvwahl = check_state(IDC_H_DTMF) == 1 ? vs_bool_true : vs_bool_false;
  h.hterk = check_state(IDC_H_CPT) == 1 ? vs_bool_true : vs_bool_false;
  Sheet()->Hkz()->Set(h);
  return true;
}

// ---- digital

CBndlPageSxx::CBndlPageSxx(CBndlSheet* sheet) : BndlPage(IDD_SXX, sheet) {}

// Offers the protocols that the service allows for the trunk type now in the bundle record. The
// type can change on the General page, which is why on_set_active calls this again.
void CBndlPageSxx::FillProtocols() {
  const vs_xltgtyp_t type = Sheet()->Bndl().Get(true)->bndlinfo2.xltgtyp;
  frvtools::TelvoSession session;
  add_texts(*this, IDC_S_PROTOCOL, FrvGetStringFromProtokoll,
            ReadCounted(&vs_protokolllist_t::vs_protokolllist_t_val, &vs_protokolllist_t::vs_protokolllist_t_len,
                        [&](vs_protokolllist_t** o) { return session.telvo()->protokolllist_get_cand(type, o); }));
  session.end();
}

// Fills the extension list for the current trunk type and returns its length, which on_set_active
// uses to grey a list with a single choice. It needs the ITelvo5 interface, so both callers test
// for version 5 first.
int CBndlPageSxx::FillProtocolExtensions() {
  const vs_xltgtyp_t type = Sheet()->Bndl().Get(true)->bndlinfo2.xltgtyp;
  frvtools::TelvoSession session(0, telvo::ITelvo5::iid);
  auto t5 = session.as<telvo::ITelvo5>();
  const auto list =
      ReadCounted(&vs_protokollexlist_t::vs_protokollexlist_t_val, &vs_protokollexlist_t::vs_protokollexlist_t_len,
                  [&](vs_protokollexlist_t** o) { return t5->protokollexlist_get_cand(type, o); });
  session.end();
  add_texts(*this, IDC_S_PROTOCOLEX, FrvGetStringFromProtokollex, list);
  vs_sxxbndlinfoex3_t d = *Sheet()->Sxx()->Get(true);
  const std::string current = FrvEnumText(FrvGetStringFromProtokollex, d.protokollex);
  // A stored extension that the trunk type does not allow is replaced by the first candidate: with
  // candidates A and B and a stored C, the record gets A. With no candidates the record stays as
  // it is.
  if (!list.empty() && ctl(IDC_S_PROTOCOLEX).find_string_exact(current) < 0) {
    d.protokollex = list.front();
    Sheet()->Sxx()->Set(d);
  }
  return static_cast<int>(list.size());
}

// Builds the layer list from one of three sources: both fixed sets for S0FV at version 5, the one
// fixed set that holds the current layer for other trunk types outside S2M, or the service's
// candidates for the two S2M types.
void CBndlPageSxx::FillLayers() {
  const vs_bndlinfo2_t& b = Sheet()->Bndl().Get(true)->bndlinfo2;
  vs_sxxbndlinfoex3_t d = *Sheet()->Sxx()->Get(true);
  // The bundle record decides the layer. The General page resets it there when the trunk type
  // changes, so it is copied into the digital record before ShowRecord selects from that record.
  d.fvlayer = b.fvlayer;
  Sheet()->Sxx()->Set(d);
  const unsigned long v = frvtools::telvo_version();
  std::vector<vs_fvlayer_t> layers;
  const std::vector<int> low = {0, 1, 16, 17}, high = {256, 257, 272, 273};
  auto has = [&](const std::vector<int>& set) { return std::find(set.begin(), set.end(), b.fvlayer) != set.end(); };
  if (b.xltgtyp == VS_XLTGTYP_S0FV && v == 5) {
    for (int l : low) layers.push_back(static_cast<vs_fvlayer_t>(l));
    for (int l : high) layers.push_back(static_cast<vs_fvlayer_t>(l));
  } else if (b.xltgtyp != VS_XLTGTYP_S2MAS && b.xltgtyp != VS_XLTGTYP_S2MFV) {
    // Layer 17 offers 0, 1, 16 and 17; layer 272 offers 256, 257, 272 and 273. A layer in neither
    // set leaves the list empty, and on_kill_active then keeps the stored layer.
    const std::vector<int>* set = has(low) ? &low : has(high) ? &high : nullptr;
    if (set)
      for (int l : *set) layers.push_back(static_cast<vs_fvlayer_t>(l));
  } else {
    frvtools::TelvoSession session;
    for (vs_fvlayer_t l :
         ReadCounted(&vs_fvlayerlist_t::vs_fvlayerlist_t_val, &vs_fvlayerlist_t::vs_fvlayerlist_t_len,
                     [&](vs_fvlayerlist_t** o) { return session.telvo()->fvlayerlist_get_cand(b.xltgtyp, o); }))
      if (l != VS_FVLAYER_NONE) layers.push_back(l);
    session.end();
  }
  add_texts(*this, IDC_S_LAYER, FrvGetStringFromFvlayer, layers);
}

// Fills limits and lists and decides which boxes are shown, but selects nothing; ShowRecord does
// that afterwards. Service errors are not caught here, so callers wrap it in as_com_error. firms_
// must have been read before.
void CBndlPageSxx::FillControls() {
  loading_ = true;
  Header();
  const vs_bndlinfo2_t& b = Sheet()->Bndl().Get(true)->bndlinfo2;
  const unsigned long v = frvtools::telvo_version();
  {
    frvtools::TelvoSession session;
    telvo::ITelvo* t = session.telvo();
    limit_text(IDC_S_COUNTRY, SysParam(t, VS_SYSPARAM_MAX_LKZ_LEN));
    limit_text(IDC_S_AREA, SysParam(t, VS_SYSPARAM_MAX_ONKZ_LEN));
    limit_text(IDC_S_NUMBER, SysParam(t, VS_SYSPARAM_MAX_RNR_LEN));
    limit_text(IDC_S_SWITCH, SysParam(t, VS_SYSPARAM_MAX_SWSCHALTER_LEN));
    limit_text(IDC_S_TEI, SysParam(t, VS_SYSPARAM_MAX_TEI_LEN));
    session.end();
  }
  // Trunks of other access types keep the protocol list as it is, and do_data_exchange refuses an
  // empty protocol text.
  if (b.antyp == VS_ANTYP_AS || b.antyp == VS_ANTYP_FV || b.antyp == VS_ANTYP_S0MSN) FillProtocols();
  // Before version 5 there is no candidate query for extensions, so the two values 0 and 1 are
  // offered as a fixed list.
  if (v >= 5)
    FillProtocolExtensions();
  else
    add_texts(*this, IDC_S_PROTOCOLEX, FrvGetStringFromProtokollex,
              std::vector<vs_protokollex_t>{static_cast<vs_protokollex_t>(0), static_cast<vs_protokollex_t>(1)});
  {
    frvtools::TelvoSession session;
    // Candidates with the value 0 are dropped, so the list offers no entry for them and a record
    // holding 0 shows no selection.
    std::vector<vs_konfig_t> konfig;
    for (vs_konfig_t k : ReadCounted(&vs_konfiglist_t::vs_konfiglist_t_val, &vs_konfiglist_t::vs_konfiglist_t_len,
                                     [&](vs_konfiglist_t** o) { return session.telvo()->konfiglist_get_cand(b.xltgtyp, o); }))
      if (k != 0) konfig.push_back(k);
    session.end();
    add_texts(*this, IDC_S_KONFIG, FrvGetStringFromKonfig, konfig);
  }
  add_texts(*this, IDC_S_MODE, FrvGetStringFromBetriebsart,
            std::vector<vs_betriebsart_t>{static_cast<vs_betriebsart_t>(1), static_cast<vs_betriebsart_t>(2)});
  std::vector<vs_amtsber_t> levels;
  for (int i = 1; i <= 8; ++i) levels.push_back(static_cast<vs_amtsber_t>(i));
  add_texts(*this, IDC_S_AMTSBER, FrvGetStringFromAmtsber, levels);
  FillLayers();
  add_firms(*this, IDC_S_FIRM, firms_);
  const vs_xltgtyp_t t = b.xltgtyp;
  show(IDC_S_PARTIAL, partial_rerouting_kept(v, t));
  // The CRC4 box needs both version 6 and an S2M trunk: version 5 with S2MAS hides it, version 6
  // with S2MAS shows it, version 6 with S0AS hides it.
  show(IDC_S_CRC4, !(v < 6 || (t != VS_XLTGTYP_S2MAS && t != VS_XLTGTYP_S2MFV)));
  loading_ = false;
}

// Copies the held records into the controls. The lists must already be filled, since an entry is
// found by its exact text. loading_ is set because writing the number fields would otherwise count
// as a user's edit and set id_edited_.
void CBndlPageSxx::ShowRecord() {
  loading_ = true;
  const vs_bndlinfo2_t& b = Sheet()->Bndl().Get(true)->bndlinfo2;
  const vs_sxxbndlinfoex3_t& d = *Sheet()->Sxx()->Get(true);
  const unsigned long v = frvtools::telvo_version();
  select_exact(*this, IDC_S_PROTOCOL, FrvEnumText(FrvGetStringFromProtokoll, d.protokoll));
  select_exact(*this, IDC_S_PROTOCOLEX, FrvEnumText(FrvGetStringFromProtokollex, d.protokollex));
  select_exact(*this, IDC_S_KONFIG, FrvEnumText(FrvGetStringFromKonfig, d.konfig));
  select_exact(*this, IDC_S_MODE, FrvEnumText(FrvGetStringFromBetriebsart, d.betriebsart));
  select_exact(*this, IDC_S_AMTSBER, FrvEnumText(FrvGetStringFromAmtsber, d.amtsber));
  select_exact(*this, IDC_S_LAYER, FrvEnumText(FrvGetStringFromFvlayer, d.fvlayer));
  if (const unsigned firm = firm_of(firms_, d.faid_default); firm != 0) select_exact(*this, IDC_S_FIRM, std::to_string(firm));
  set_text(IDC_S_COUNTRY, FieldText(d.eurornr.lkz.lkz));
  set_text(IDC_S_AREA, FieldText(d.eurornr.natrnr.onkz.onkz));
  set_text(IDC_S_NUMBER, FieldText(d.eurornr.natrnr.rnr.rnr));
  // For AS and S0MSN the identification is tied to the access call number, so its three fields are
  // read-only. The style is cleared again for the other types, because the access type can change
  // while the sheet is open.
  const bool follows = b.antyp == VS_ANTYP_AS || b.antyp == VS_ANTYP_S0MSN;
  for (int id : {IDC_S_COUNTRY, IDC_S_AREA, IDC_S_NUMBER}) {
    if (follows)
      ctl(id).style |= ui::kStyleReadOnly;
    else
      ctl(id).style &= ~ui::kStyleReadOnly;
  }
  // From version 10 the switch text lives in a record of its own, if the sheet has one; otherwise
  // it is part of the digital record. on_kill_active makes the same choice and must stay in step
  // with this test.
  if (v >= 10 && Sheet()->Switches())
    set_text(IDC_S_SWITCH, FieldText(Sheet()->Switches()->Get(true)->swschalter.swschalter));
  else
    set_text(IDC_S_SWITCH, FieldText(d.swschalter2.swschalter2));
  set_text(IDC_S_TEI, std::to_string(d.tei));
  // The trunk type may have changed on the General page since the page was filled.
  show(IDC_S_PARTIAL, partial_rerouting_kept(v, b.xltgtyp));
  // A flag still set in the record shows as unchecked when the box is hidden, which matches what
  // on_kill_active writes for a hidden box.
  if (v > 1) set_check(IDC_S_PARTIAL, d.partial_rerouting && ctl(IDC_S_PARTIAL).visible ? 1 : 0);
  // The CRC4 state is kept in reserve1 of the bundle record, not in the digital record. Any value
  // other than VS_TRISTATE_ON shows as unchecked.
  if (v >= 6) set_check(IDC_S_CRC4, b.reserve1 == VS_TRISTATE_ON ? 1 : 0);
  loading_ = false;
}

// Loads the records, reads the firms and fills the lists. Values are not shown here; that happens
// in on_set_active, which needs the lists and loaded_eurornr_ prepared by this method.
bool CBndlPageSxx::on_init_dialog() {
  set_icon(IDC_ICON, Res(), ICON_PAGE);
  try {
    if (frvtools::id_is_zero(id_)) throw std::runtime_error(Str(IDS_NO_ID));
    frvtools::as_com_error([&] {
      if (!Sheet()->Sxx()->Init(id_, false) ||
          (frvtools::telvo_version() >= 10 && Sheet()->Switches() && !Sheet()->Switches()->Init(id_, false)))
        throw std::runtime_error("");
      // Kept as the starting point for on_set_active, which compares it with the access number
      // that the General page loaded.
      loaded_eurornr_ = Sheet()->Sxx()->Get(true)->eurornr;
      firms_ = ReadFirms();
      FillControls();
    });
  } catch (const com::ComError& e) {
    loading_ = false;
    ServiceFailure(e);
    return false;
  } catch (const std::runtime_error& e) {
    loading_ = false;
    Fatal(e.what());
    return false;
  }
  // Cleared only after the controls have been filled, so the page starts with an identification
  // that counts as unedited.
  id_edited_ = false;
  return PropertyPage::on_init_dialog();
}

// Brings the page into line with what the General page may have changed since the last visit.
// Lists are rebuilt and the records adjusted first, and ShowRecord comes after, so that it selects
// from current lists and current values.
bool CBndlPageSxx::on_set_active() {
  try {
    frvtools::as_com_error([&] {
      const unsigned long v = frvtools::telvo_version();
      const vs_bndlinfo2_t& b = Sheet()->Bndl().Get(true)->bndlinfo2;
      const bool exchange = b.antyp == VS_ANTYP_AS || b.antyp == VS_ANTYP_S0MSN;
      if (v < 5) {
        if (exchange) enable(IDC_S_PROTOCOLEX, true);
        if (b.antyp == VS_ANTYP_FV) enable(IDC_S_PROTOCOLEX, false);
      } else {
        // With exactly one candidate there is nothing to choose, so the combo is greyed. An empty
        // list leaves it enabled.
        enable(IDC_S_PROTOCOLEX, FillProtocolExtensions() != 1);
      }
      if (exchange || b.antyp == VS_ANTYP_FV) FillProtocols();
      // The identification follows a changed access call number while it still shows the
      // number loaded.
      const CBndlPageAllg* general = Sheet()->General();
      // All conditions must hold. If identification and access number were both loaded as 1234 and
      // the access number is now 5678, the identification becomes 5678. If it was loaded as 9999,
      // or the user has typed in it, it stays.
      if (exchange && !id_edited_ && general &&
          std::memcmp(&loaded_eurornr_, &general->LoadedIntrnr(), sizeof loaded_eurornr_) == 0 &&
          std::memcmp(&b.intrnr, &general->LoadedIntrnr(), sizeof b.intrnr) != 0) {
        vs_sxxbndlinfoex3_t d = *Sheet()->Sxx()->Get(true);
        d.eurornr = b.intrnr;
        Sheet()->Sxx()->Set(d);
      }
      FillLayers();
      ShowRecord();
      // Defaults of the trunk type when the layer list contradicts the access type.
      const bool layers = ctl(IDC_S_LAYER).enabled;
      if ((layers && exchange) || (!layers && b.antyp == VS_ANTYP_FV)) {
        vs_sxxbndlinfoex3_t def{};
        if (SxxBndlInfo3Init{}(vs_id_t{}, def)) {
          vs_sxxbndlinfoex3_t d = *Sheet()->Sxx()->Get(true);
          d.protokoll = def.protokoll;
          d.protokollex = def.protokollex;
          d.fvlayer = def.fvlayer;
          Sheet()->Sxx()->Set(d);
          FillControls();
          ShowRecord();
        }
      }
    });
  } catch (const com::ComError& e) {
    ServiceFailure(e);
    return false;
  }
  shown_ = true;
  return PropertyPage::on_set_active();
}

// Checks the input only and stores nothing; on_kill_active does the storing. Nothing is checked
// when data flows towards the controls.
void CBndlPageSxx::do_data_exchange(ui::DataExchange& dx) {
  if (!dx.saving()) return;
  if (text(IDC_S_PROTOCOL).empty()) {
    Message(handle(), Str(IDS_NO_PROTOCOL), IDS_INPUT_ERROR, ui::MB_OK);
    dx.prepare(IDC_S_PROTOCOL);
    dx.fail();
  }
  if (Sheet()->Bndl().Get(true)->bndlinfo2.antyp == VS_ANTYP_S0MSN) {
    unsigned minimum = 0;
    frvtools::as_com_error([&] {
      frvtools::TelvoSession session;
      minimum = SysParam(session.telvo(), VS_SYSPARAM_MIN_MSN_TEI_VAL);
      session.end();
    });
    // Applies to MSN groups alone. With a minimum of 5 a TEI of 4 is refused and 5 passes. Text
    // that does not start with a number reads as 0, so it is refused unless the minimum is 0.
    if (minimum > std::strtoul(text(IDC_S_TEI).c_str(), nullptr, 10)) {
      Message(handle(), Format(IDS_TEI_MIN, minimum), IDS_INPUT_ERROR, ui::MB_OK);
      dx.prepare(IDC_S_TEI);
      dx.fail();
    }
  }
}

// Collects all controls into copies of the digital, switch and bundle records. The base call
// stands in a try block because the checks in do_data_exchange ask the service for a parameter and
// can fail with a ComError.
bool CBndlPageSxx::on_kill_active() {
  try {
    if (!PropertyPage::on_kill_active()) return false;
  } catch (const com::ComError& e) {
    ServiceFailure(e);
    return false;
  }
  const unsigned long v = frvtools::as_com_error([] { return frvtools::telvo_version(); });
  vs_sxxbndlinfoex3_t d = *Sheet()->Sxx()->Get(true);
  StoreText(d.eurornr.lkz.lkz, text(IDC_S_COUNTRY));
  StoreText(d.eurornr.natrnr.onkz.onkz, text(IDC_S_AREA));
  StoreText(d.eurornr.natrnr.rnr.rnr, text(IDC_S_NUMBER));
  if (v >= 10 && Sheet()->Switches()) {
    BndlSwSchalter sw = *Sheet()->Switches()->Get(true);
    StoreText(sw.swschalter.swschalter, text(IDC_S_SWITCH));
    Sheet()->Switches()->Set(sw);
  } else {
    StoreText(d.swschalter2.swschalter2, text(IDC_S_SWITCH));
  }
  // Reading stops at the first character that is no digit, so "12a" gives 12 and an empty field
  // gives 0.
  d.tei = static_cast<unsigned>(std::strtoul(text(IDC_S_TEI).c_str(), nullptr, 10));
  if (cur_sel(IDC_S_PROTOCOL) >= 0) d.protokoll = FrvGetProtokollFromString(text(IDC_S_PROTOCOL).c_str());
  if (cur_sel(IDC_S_PROTOCOLEX) >= 0) d.protokollex = FrvGetProtokollexFromString(text(IDC_S_PROTOCOLEX).c_str());
  if (cur_sel(IDC_S_KONFIG) >= 0) d.konfig = FrvGetKonfigFromString(text(IDC_S_KONFIG).c_str());
  if (cur_sel(IDC_S_MODE) >= 0) d.betriebsart = FrvGetBetriebsartFromString(text(IDC_S_MODE).c_str());
  if (cur_sel(IDC_S_AMTSBER) >= 0) d.amtsber = FrvGetAmtsberFromString(text(IDC_S_AMTSBER).c_str());
  if (const int sel = cur_sel(IDC_S_FIRM); sel >= 0) {
    const auto found = firms_.find(static_cast<unsigned>(ctl(IDC_S_FIRM).items[sel].data));
    if (found != firms_.end()) d.faid_default = found->second;
  }
  // A hidden box stores false, so a flag left over from another trunk type is cleared here.
  // Version 1 leaves the field untouched.
  if (v > 1)
    d.partial_rerouting = ctl(IDC_S_PARTIAL).visible && check_state(IDC_S_PARTIAL) == 1 ? vs_bool_true : vs_bool_false;
  vs_bndlinfoX_t r = *Sheet()->Bndl().Get(true);
  if (cur_sel(IDC_S_LAYER) >= 0) {
    // The layer goes into both records. FillLayers copies the bundle's layer over the digital one
    // at the next activation, so a choice stored in the digital record alone would be lost.
    d.fvlayer = FrvGetFvlayerFromString(text(IDC_S_LAYER).c_str());
    r.bndlinfo2.fvlayer = d.fvlayer;
  }
  Sheet()->Sxx()->Set(d);
  if (v >= 6) r.bndlinfo2.reserve1 = check_state(IDC_S_CRC4) == 1 ? VS_TRISTATE_ON : VS_TRISTATE_OFF;
  Sheet()->Bndl().Set(r);
  return true;
}

// Marks the page as modified. An edit of the three identification fields also sets id_edited_,
// which stops on_set_active from replacing the user's number with the access number.
bool CBndlPageSxx::on_command(int id, unsigned code) {
  if (loading_) return false;
  if (code == ui::EN_CHANGE && (id == IDC_S_COUNTRY || id == IDC_S_AREA || id == IDC_S_NUMBER)) {
    id_edited_ = true;
    set_modified(true);
    return true;
  }
  if ((code == ui::EN_CHANGE && (id == IDC_S_SWITCH || id == IDC_S_TEI)) ||
      (code == ui::CBN_SELCHANGE && (id == IDC_S_PROTOCOL || id == IDC_S_PROTOCOLEX || id == IDC_S_KONFIG ||
                                     id == IDC_S_FIRM || id == IDC_S_LAYER || id == IDC_S_MODE || id == IDC_S_AMTSBER)) ||
      (code == ui::BN_CLICKED && (id == IDC_S_CRC4 || id == IDC_S_PARTIAL))) {
    set_modified(true);
    return true;
  }
  return false;
}

}  // namespace frvbundledlg
