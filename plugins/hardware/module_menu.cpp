/*
 * Builds and runs the context menu for the rows selected in a module folder. InitSelection sorts
 * the selection by kind into id lists and flags; from these QueryContextMenu picks the creation
 * form when just port headers are selected, else a fixed row menu trimmed to what the rows allow.
 * The creation form keeps its terminal and line types with their command numbers in four lists,
 * where OnCommand looks first, so those commands need the menu built on the same object
 * beforehand. Records are fetched from the module registry as copies when needed. Delete and Open
 * go to the service or dialog first, then update the registry, then announce the change.
 */
#include "module_menu.h"

#include <algorithm>
#include <cstring>

#include "ferovan/dialog_classes.h"
#include "ferovan/dialog_opener.h"
#include "ferovan/folder_icons.h"
#include "ferovan/guards.h"
#include "frame_folder.h"
#include "module_create.h"
#include "frvtools/converters.h"
#include "frvtools/enumtexts.h"
#include "frvtools/menu.h"
#include "frvtools/report.h"
#include "frvtools/service_calls.h"
#include "frvtools/service_session.h"
#include "frvtools/server_choice.h"
#include "frvtools/system.h"
#include "platform/shell/constants.h"
#include "port_sheet.h"
#include "records.h"
#include "ui/host.h"
#include "ui/menu.h"

namespace frvhardware {

namespace com = platform::com;
namespace shell = platform::shell;
namespace ui = platform::ui;
using com::ComError;
using com::ComPtr;
using com::E_FAIL;
using com::E_INVALIDARG;
using com::E_NOTIMPL;
using com::S_FALSE;
using com::S_OK;

namespace {

constexpr int IDM_ROWS = 214;
// These must equal the command numbers in menu resource IDM_ROWS, because QueryContextMenu finds
// the entries to remove, gray or make default by number.
constexpr unsigned ID_DELETE_ROWS = 32777, ID_PROPERTIES_ROWS = 32778, ID_OPEN_ROWS = 32787;
enum : int {
  IDS_NEW = 259, IDS_TERMINAL = 262, IDS_FIXED_PART = 265, IDS_EXTERNAL_LINE = 268, IDS_RADIO_PART_PORT = 300,
  IDS_WIZARD = 316, IDS_SET_UP_LINES = 322, IDS_REPLENISH = 327,
};
// The port type's name as a menu item, with its letter.
constexpr int IDS_NEW_RADIO_PART_PORT = 309;
// A terminal type's and an external-line type's name as a menu item, with its letter: the string
// of this number plus the type.
constexpr int IDS_TERMINAL_TYPE_ITEMS = 2000, IDS_LINE_TYPE_ITEMS = 2100;
// Together 32 + 16 = 48 commands, the distance kReplenishShift puts between a New command and its
// Replenish twin. Raising a limit without checking the shift could give two entries the same
// command.
constexpr unsigned kMaxLineTypes = 16, kMaxTerminalTypes = 32;

const Ferovan::MenuVerb kVerbs[] = {{"open", ID_OPEN_ROWS}, {"delete", ID_DELETE_ROWS}, {"properties", ID_PROPERTIES_ROWS}};

// Text longer than 511 characters does not fit the buffer. It starts zeroed, so the result is an
// empty string when nothing is written.
std::string format(int id, auto... inserts) {
  char buffer[512] = {};
  Ferovan::FormatResourceString(buffer, sizeof buffer, id, inserts...);
  return buffer;
}

// Whether the subscriber dialog class can be made (asked without an event).
bool subscriber_dialog_available() {
  // Makes a real instance and drops it on return, because a registered class can still fail to
  // load. The QueryInterface below covers a class that loads but does not offer the dialog
  // interface.
  ComPtr<com::IUnknown> unknown;
  if (com::FAILED(com::CoCreateInstance(Ferovan::CLSID_TlnDialog, nullptr, com::CLSCTX_INPROC_SERVER, com::IUnknown::iid,
                                        unknown.put_void())) ||
      !unknown)
    return false;
  ComPtr<Ferovan::IFrvTlnDialog> dialog;
  return com::SUCCEEDED(unknown->QueryInterface(Ferovan::IFrvTlnDialog::iid, dialog.put_void())) && dialog;
}

}  // namespace

std::span<const Ferovan::MenuVerb> CBaugruppenContextMenu::verbs() { return kVerbs; }

void CBaugruppenContextMenu::InitSelection(uint32_t count, const LPCITEMIDLIST* items) {
  // Separators are left out of the kept items because QueryContextMenu compares their number with
  // headers_. Two headers with the separator between them keep 2 items against 2 headers and get
  // the creation form; a counted separator would make it 3 against 2.
  std::vector<LPCITEMIDLIST> kept;
  for (uint32_t i = 0; i < count; ++i) {
    CBaugruppenItem row;
    // The first item the registry does not hold ends the scan, so the selection becomes the rows
    // before it.
    if (com::FAILED(GetModuleItem(key_, items[i], row))) break;
    if (row.kind == kKindPortSeparator) continue;
    kept.push_back(items[i]);
    switch (row.kind) {
      case kKindTerminal:
        terminals_.push_back(row.records.terminal.egid);
        if (row.records.terminal.egtyp == VS_EGTYP_MUSIK) music_ = true;
        if (row.records.terminal.egtyp == VS_EGTYP_KEYTEL_CSTA || row.records.terminal.egtyp == VS_EGTYP_KEYTEL_ICT)
          computer_interface_ = true;
        break;
      case kKindExternalLine:
        lines_.push_back(row.records.line.xltgid);
        // A special line is also in lines_, so it counts as an external line; the separate counter
        // is what bars Delete and Properties.
        if (row.records.line.xltgtyp == VS_XLTGTYP_SV) ++special_lines_;
        break;
      case kKindFixedPart:
        fixed_parts_.push_back(row.records.fixed_part.fpid);
        break;
      case kKindPortHeader:
        ++headers_;
        break;
      case kKindRadioPartPort:
        radio_part_ports_.push_back(row.records.radio_part_port.rpportid);
        break;
      default:
        break;
    }
  }
  SetItems(static_cast<uint32_t>(kept.size()), kept.data());
}

HRESULT CBaugruppenContextMenu::QueryContextMenu(ui::Menu& menu, uint32_t index, uint32_t first, uint32_t, uint32_t) {
  auto call = EnterCall();
  ui::ModuleScope scope(module_resources());
  try {
    if (Items().empty()) return E_FAIL;
    // Holds when the selection is port headers alone. A header mixed with objects gets the row
    // menu below instead.
    if (Items().size() == headers_) return QueryCreationMenu(menu, first);
    HRESULT hr = FrvLoadAndInstallMenu(menu, index, true, ui::ResourceRef{&module_resources()}, IDM_ROWS, first,
                                       Ferovan::kMenuCommandBase);
    if (com::FAILED(hr)) return hr;
    // Moves a resource command number into the range starting at `first`. Distances are kept: Open
    // (32787) lands 10 above Delete (32777) whatever `first` is.
    auto id = [&](unsigned command) { return first + (command - Ferovan::kMenuCommandBase); };
    if (terminals_.empty()) menu.remove_command(id(ID_OPEN_ROWS));
    if (!Deletable()) menu.remove_command(id(ID_DELETE_ROWS));
    // One header in a mixed selection is enough to remove Properties. Delete is gone by then,
    // since Deletable() counts a header as a row but not as an object.
    if (headers_ > 0) menu.remove_command(id(ID_PROPERTIES_ROWS));
    // Deletable() already refuses a special line; what this adds is the removal of Properties.
    if (special_lines_ > 0) {
      menu.remove_command(id(ID_DELETE_ROWS));
      menu.remove_command(id(ID_PROPERTIES_ROWS));
    }
    if (!terminals_.empty()) {
      // One music terminal grays Open for the whole selection, as the dialog would be given the
      // ids of all selected terminals together. The flag is tested first, which spares creating
      // the dialog object.
      if (music_ || !subscriber_dialog_available())
        menu.enable(id(ID_OPEN_ROWS), false);
      else
        menu.set_default(id(ID_OPEN_ROWS));
    }
    FrvTidyUpMenu(menu);
    return S_OK;
  } catch (const ComError& e) {
    // Failures while building the menu become result codes without a message; OnCommand shows its
    // failures to the user.
    return e.error();
  } catch (const std::exception&) {
    return com::E_UNEXPECTED;
  }
}

// ---- the creation form

HRESULT CBaugruppenContextMenu::GetCreatableKinds(bool& terminals, bool& lines, bool& fixed_parts, bool& radio_part_ports) {
  vs_bginfo3_t module{};
  // A module whose record cannot be read counts as having no capabilities, so the result is
  // S_FALSE and no creation entries appear.
  if (com::FAILED(LoadModuleRecord(key_.raid, static_cast<uint16_t>(key_.slot & 0xFFFF), module))) module.bgcap = 0;
  // Each kind has one bit: a bgcap of 0x6 (0x4 + 0x2) allows terminals and external lines. The
  // ports can then narrow this but not widen it.
  terminals = module.bgcap & 0x4;
  lines = module.bgcap & 0x2;
  fixed_parts = module.bgcap & 0x1;
  radio_part_ports = module.bgcap & 0x10;
  if (!(terminals || lines || fixed_parts || radio_part_ports)) return S_FALSE;
  frvtools::TelvoSession session;
  for (const Ferovan::CPidl& item : Items()) {
    CBaugruppenItem row;
    // The registry is asked by key_ (frame and slot), the service by module_ (the bgid) and the
    // port number; the two are not interchangeable.
    if (com::FAILED(GetModuleItem(key_, item.list(), row))) return E_FAIL;
    vs_whatsitlist_t* list = nullptr;
    frvtools::check_call(session.telvo()->bgitemtyplist_get_cand(module_, GetPortNumber(row), &list));
    Ferovan::CAutoCoTaskMemFreeVarArray<vs_whatsitlist_t> guard(list);
    auto has = [&](vs_whatsit_t w) {
      for (u_int i = 0; list && i < list->vs_whatsitlist_t_len; ++i)
        if (list->vs_whatsitlist_t_val[i] == w) return true;
      return false;
    };
    // A kind survives when each selected port offers it. If port 1 offers terminals and lines and
    // port 2 just terminals, `lines` turns false at port 2 and stays false.
    terminals = terminals && has(VS_WHATSIT_EG);
    lines = lines && has(VS_WHATSIT_XLTG);
    fixed_parts = fixed_parts && has(VS_WHATSIT_FP);
    radio_part_ports = radio_part_ports && has(VS_WHATSIT_RPPORT);
  }
  session.end();
  return terminals || lines || fixed_parts || radio_part_ports ? S_OK : S_FALSE;
}

// The types every selected port offers, ascending: terminal types (egtyplist_get_cand2, or
// egtyplist_get_cand from a server without ITelvo3) or external-line types.
HRESULT CBaugruppenContextMenu::CollectTypes(bool terminals, std::vector<Candidate>& list) {
  std::vector<unsigned> result;
  // An empty `result` cannot stand for "no port seen yet": a first port without types must leave
  // the intersection empty, not let the second port's types in.
  bool first_item = true;
  {
    frvtools::TelvoSession session;
    auto t3 = session.as<telvo::ITelvo3>();
    for (const Ferovan::CPidl& item : Items()) {
      CBaugruppenItem row;
      if (com::FAILED(GetModuleItem(key_, item.list(), row))) return E_FAIL;
      const unsigned port = GetPortNumber(row);
      std::vector<unsigned> values;
      if (terminals) {
        vs_egtyplist_t* answer = nullptr;
        if (t3)
          frvtools::check_call(t3->egtyplist_get_cand2(module_, port, 0, &answer));
        else
          frvtools::check_call(session.telvo()->egtyplist_get_cand(module_, port, &answer));
        Ferovan::CAutoCoTaskMemFreeVarArray<vs_egtyplist_t> guard(answer);
        for (u_int i = 0; answer && i < answer->vs_egtyplist_t_len; ++i)
          values.push_back(static_cast<unsigned>(answer->vs_egtyplist_t_val[i]));
      } else {
        vs_xltgtyplist_get_cand_arg_t arg{};
        arg.mask = 1;
        arg.bgid = module_;
        arg.annr = port;
        vs_xltgtyplist_t* answer = nullptr;
        frvtools::check_call(session.telvo()->xltgtyplist_get_cand(&arg, &answer));
        Ferovan::CAutoCoTaskMemFreeVarArray<vs_xltgtyplist_t> guard(answer);
        for (u_int i = 0; answer && i < answer->vs_xltgtyplist_t_len; ++i)
          values.push_back(static_cast<unsigned>(answer->vs_xltgtyplist_t_val[i]));
      }
      // std::set_intersection needs both ranges in ascending order, and the service's order is not
      // relied on. Ports offering {5, 1, 3} and {3, 9, 5} give {3, 5}.
      std::sort(values.begin(), values.end());
      if (first_item) {
        result = values;
        first_item = false;
      } else {
        std::vector<unsigned> both;
        std::set_intersection(result.begin(), result.end(), values.begin(), values.end(), std::back_inserter(both));
        result = both;
      }
    }
    session.end();
  }
  list.clear();
  // The command range holds 32 terminal and 16 line types; further common types are not offered.
  const unsigned limit = terminals ? kMaxTerminalTypes : kMaxLineTypes;
  const unsigned base = terminals ? ID_NEW_TERMINAL_FIRST : ID_NEW_LINE_FIRST;
  // The command number comes from the position in the list, not from the type: common types 3 and
  // 5 get base and base + 1. The type is stored beside it so that OnCommand can map the command
  // back.
  for (size_t k = 0; k < result.size() && k < limit; ++k) {
    char text[201] = {};
    if (terminals)
      FrvGetStringFromEgtyp(text, sizeof text, static_cast<vs_egtyp_t>(result[k]));
    else
      FrvGetStringFromXltgtyp(text, sizeof text, static_cast<vs_xltgtyp_t>(result[k]));
    // The item with its letter where the table has one, else the type's name.
    std::string item = ui::load_string(ui::ResourceRef{&module_resources()},
                                       (terminals ? IDS_TERMINAL_TYPE_ITEMS : IDS_LINE_TYPE_ITEMS) + static_cast<int>(result[k]));
    list.push_back({base + static_cast<unsigned>(k), result[k], item.empty() ? std::string(text) : item});
  }
  return S_OK;
}

void CBaugruppenContextMenu::InsertSubmenus(ui::Menu& popup, uint32_t first, const std::vector<Candidate>& terminals,
                                            const std::vector<Candidate>& lines) {
  // An empty group adds no submenu, so a caption without entries does not appear.
  auto submenu = [&](int caption, const std::vector<Candidate>& entries) {
    if (entries.empty()) return;
    auto sub = std::make_shared<ui::Menu>();
    for (const Candidate& c : entries) sub->append(ui::MenuItem::command(first + (c.command - Ferovan::kMenuCommandBase), c.text));
    popup.append(ui::MenuItem::popup(ui::load_string(caption), sub));
  };
  submenu(IDS_TERMINAL, terminals);
  submenu(IDS_EXTERNAL_LINE, lines);
}

HRESULT CBaugruppenContextMenu::QueryCreationMenu(ui::Menu& menu, uint32_t first) {
  // Wizard, Replenish and New are each inserted at position 0, so building them in this order
  // shows them as New, Replenish, Wizard from top to bottom.
  bool terminals = false, lines = false, fixed_parts = false, radio_part_ports = false;
  HRESULT hr = GetCreatableKinds(terminals, lines, fixed_parts, radio_part_ports);
  if (hr != S_OK) return hr;
  // OnCommand resolves commands against these lists. Without clearing, a kind no longer offered
  // would keep its types from an earlier build, and the replenish lists would grow with each
  // build.
  new_terminals_.clear();
  new_lines_.clear();
  replenish_terminals_.clear();
  replenish_lines_.clear();
  // A kind that cannot be created skips its query and leaves its list empty, which the steps below
  // read as "offer nothing".
  if (terminals && com::FAILED(hr = CollectTypes(true, new_terminals_))) return hr;
  if (lines && com::FAILED(hr = CollectTypes(false, new_lines_))) return hr;
  // Wizard: set up external lines, when lines can be made.
  if (!new_lines_.empty()) {
    auto wizard = std::make_shared<ui::Menu>();
    ui::MenuItem item = ui::MenuItem::command(first + (ID_LINE_WIZARD - Ferovan::kMenuCommandBase), ui::load_string(IDS_SET_UP_LINES));
    ComPtr<com::IUnknown> unknown;
    // The wizard object is made just to learn whether the class works; when it does not, the entry
    // stays visible but grayed.
    item.grayed = com::FAILED(com::CoCreateInstance(Ferovan::CLSID_XltgWizard, nullptr, com::CLSCTX_INPROC_SERVER,
                                                    com::IUnknown::iid, unknown.put_void()));
    wizard->append(item);
    menu.insert(0, ui::MenuItem::popup(ui::load_string(IDS_WIZARD), wizard));
  }
  // Replenish: the same types shifted by 48, without IP system telephones.
  for (const Candidate& c : new_terminals_)
    if (c.type != VS_EGTYP_KEYTEL_IP) replenish_terminals_.push_back({c.command + kReplenishShift, c.type, c.text});
  for (const Candidate& c : new_lines_) replenish_lines_.push_back({c.command + kReplenishShift, c.type, c.text});
  // Replenish is absent when nothing is left for it, for instance when the IP system telephone is
  // the one common type and no lines can be made.
  if (!replenish_terminals_.empty() || !replenish_lines_.empty()) {
    auto replenish = std::make_shared<ui::Menu>();
    InsertSubmenus(*replenish, first, replenish_terminals_, replenish_lines_);
    menu.insert(0, ui::MenuItem::popup(ui::load_string(IDS_REPLENISH), replenish));
  }
  // New.
  vs_bginfo3_t module{};
  if (com::FAILED(LoadModuleRecord(key_.raid, static_cast<uint16_t>(key_.slot & 0xFFFF), module))) module.bgcap = 0;
  // 0x11 joins the fixed-part bit (0x1) and the radio-part-port bit (0x10). These kinds have no
  // type list, so two empty lists alone do not mean that there is nothing to create.
  if (new_terminals_.empty() && new_lines_.empty() && !(module.bgcap & 0x11)) return S_OK;
  auto created = std::make_shared<ui::Menu>();
  InsertSubmenus(*created, first, new_terminals_, new_lines_);
  if (fixed_parts)
    created->append(ui::MenuItem::command(first + (ID_NEW_FIXED_PART - Ferovan::kMenuCommandBase), ui::load_string(IDS_FIXED_PART)));
  if (radio_part_ports)
    created->append(
        ui::MenuItem::command(first + (ID_NEW_RADIO_PART_PORT - Ferovan::kMenuCommandBase), ui::load_string(IDS_NEW_RADIO_PART_PORT)));
  menu.insert(0, ui::MenuItem::popup(ui::load_string(IDS_NEW), created));
  return S_OK;
}

// ---- commands

HRESULT CBaugruppenContextMenu::OnCommand(HWND invoking, unsigned command) {
  try {
    PortSelection ports{module_, key_, {}, invoking, [this](LPCITEMIDLIST item) { Announce(static_cast<int32_t>(shell::SHCNE_CREATE), item); }};
    // The rows point into the lists held by Items(), so this object must outlive the creation
    // call; the callback above captures `this` for the same reason.
    for (const auto& row : Items()) ports.rows.push_back(row.list());
    // Commands are compared here in the resource numbering, without the `first` offset used in the
    // menu. When no creation form was built the four lists are empty and control falls through to
    // the switch.
    for (const Candidate& c : new_terminals_)
      if (c.command == command) return NewTerminals(ports, static_cast<vs_egtyp_t>(c.type), false);
    for (const Candidate& c : replenish_terminals_)
      if (c.command == command) return NewTerminals(ports, static_cast<vs_egtyp_t>(c.type), true);
    for (const Candidate& c : new_lines_)
      if (c.command == command) return NewExternalLines(ports, static_cast<vs_xltgtyp_t>(c.type), false);
    for (const Candidate& c : replenish_lines_)
      if (c.command == command) return NewExternalLines(ports, static_cast<vs_xltgtyp_t>(c.type), true);
    switch (command) {
      case ID_NEW_FIXED_PART:
        return NewFixedParts(ports);
      case ID_NEW_RADIO_PART_PORT:
        return NewRadioPartPorts(ports);
      case ID_DELETE_ROWS:
        return DeleteSelection(invoking);
      case ID_PROPERTIES_ROWS:
        return ShowProperties(invoking);
      case ID_OPEN_ROWS:
        return OpenTerminals(invoking);
      case ID_LINE_WIZARD:
        return RunLineWizard(ports);
      default:
        return E_INVALIDARG;
    }
  } catch (const ComError& e) {
    return FrvReportError(invoking, e);
  } catch (const std::exception&) {
    return FrvReportError(invoking, ComError(com::E_UNEXPECTED));
  }
}

void CBaugruppenContextMenu::Announce(int32_t event, LPCITEMIDLIST item) {
  ComPtr<Ferovan::IFrvShellChangeNotify> notify;
  // Without a folder, or with one that lacks the notify interface, the announcement is dropped
  // silently and the command's result is unaffected.
  if (Folder()) Folder()->QueryInterface(Ferovan::IFrvShellChangeNotify::iid, notify.put_void());
  if (notify) notify->OnChange(event, item, nullptr);
}

// Whether the selection can go: objects only (no port, no port header), no computer-interface
// terminal and no special line among them.
bool ModuleRowsDeletable(const ModuleKey& key, uint32_t count, const LPCITEMIDLIST* items) {
  // `rows` counts what is selected apart from separators, `objects` what can be deleted. A
  // terminal, a separator and a line give 2 and 2, so true; a header and a terminal give 2 and 1,
  // so false. An empty selection has no objects and gives false.
  size_t rows = 0, objects = 0;
  for (uint32_t i = 0; i < count; ++i) {
    CBaugruppenItem row;
    if (com::FAILED(GetModuleItem(key, items[i], row))) return false;
    switch (row.kind) {
      case kKindPortSeparator:
        // Goes on with the for loop, past the ++rows after the switch; a plain break would count
        // the separator and make the totals differ.
        continue;
      case kKindTerminal:
        if (row.records.terminal.egtyp == VS_EGTYP_KEYTEL_CSTA || row.records.terminal.egtyp == VS_EGTYP_KEYTEL_ICT)
          return false;
        ++objects;
        break;
      case kKindExternalLine:
        if (row.records.line.xltgtyp == VS_XLTGTYP_SV) return false;
        ++objects;
        break;
      case kKindFixedPart:
      case kKindRadioPartPort:
        ++objects;
        break;
      default:  // a port, a port's header
        break;
    }
    ++rows;
  }
  return objects > 0 && objects == rows;
}

bool CBaugruppenContextMenu::Deletable() {
  // The rows are looked up anew on each call, so a row that has left the registry since
  // InitSelection makes the selection undeletable.
  std::vector<LPCITEMIDLIST> items;
  items.reserve(Items().size());
  for (const Ferovan::CPidl& item : Items()) items.push_back(item.list());
  return ModuleRowsDeletable(key_, static_cast<uint32_t>(items.size()), items.data());
}

HRESULT CBaugruppenContextMenu::DeleteSelection(HWND invoking) {
  // The verb reaches here also where the menu offers no Delete (a port's row): nothing goes.
  if (Items().empty() || !Deletable()) return E_FAIL;
  // Supplies the name, number or radio address for the question when a single object is selected;
  // otherwise the texts use the count.
  CBaugruppenItem first;
  if (com::FAILED(GetModuleItem(key_, Items()[0].list(), first))) return E_FAIL;
  // The total equals one list's size exactly when the other three are empty, which is how the
  // branches below recognise a selection of one kind. Two terminals and a line give 3, match no
  // branch and get the general question with the count 3.
  const size_t n = terminals_.size() + fixed_parts_.size() + radio_part_ports_.size() + lines_.size();
  const unsigned count = static_cast<unsigned>(n);
  std::string caption, text;
  if (n == terminals_.size() && n > 0) {
    caption = ui::load_string(n == 1 ? 369 : 372);
    // The number field has no terminating zero when its 4 characters are used up, so the length is
    // bounded: "1234" stays 4 characters, while "12" ends at its zero.
    text = n == 1 ? format(343, std::string(first.records.terminal.rnr.tlnrnr, strnlen(first.records.terminal.rnr.tlnrnr, 4)))
                  : format(349, count);
  } else if (n == fixed_parts_.size() && n > 0) {
    caption = ui::load_string(n == 1 ? 395 : 397);
    text = n == 1 ? format(390, first.records.fixed_part.fpnr) : format(393, count);
  } else if (n == radio_part_ports_.size() && n > 0) {
    caption = ui::load_string(n == 1 ? 403 : 408);
    char rea[64] = {};
    FrvGetStringFromRea(rea, sizeof rea, first.records.radio_part_port.rea);
    text = n == 1 ? format(400, std::string(rea)) : format(405, count);
  } else if (n == lines_.size() && n > 0) {
    caption = ui::load_string(n == 1 ? 375 : 379);
    text = n == 1 ? format(355, first.records.line.knr) : format(361, count);
  } else {
    caption = ui::load_string(271);
    text = format(365, count);
  }
  // Any answer but Yes ends with S_FALSE, which is not a failure, before a session is opened.
  if (ui::message_box(invoking, text, caption, ui::MB_ICONWARNING | ui::MB_YESNO) != ui::IDYES) return S_FALSE;
  frvtools::TelvoSession session;
  // Objects go one at a time, each leaving the service, the registry and the view before the next
  // is tried. A failure at the third of five therefore leaves two properly gone and three still
  // listed.
  for (const Ferovan::CPidl& item : Items()) {
    CBaugruppenItem row;
    if (com::FAILED(GetModuleItem(key_, item.list(), row))) return E_FAIL;
    HRESULT hr = S_OK;
    switch (row.kind) {
      case kKindTerminal:
        hr = session.telvo()->eg_delete(row.records.terminal.egid);
        break;
      case kKindFixedPart:
        hr = session.telvo()->fp_delete(row.records.fixed_part.fpid);
        break;
      case kKindRadioPartPort: {
        // Radio-part ports are deleted through ITelvo3; a server without it ends the command here
        // with E_FAIL.
        ComPtr<telvo::ITelvo3> t3 = session.as<telvo::ITelvo3>();
        if (!t3) return E_FAIL;
        hr = t3->rpport_delete(row.records.radio_part_port.rpportid);
        break;
      }
      case kKindExternalLine:
        hr = session.telvo()->xltg_delete(row.records.line.xltgid);
        break;
      default:
        return E_FAIL;
    }
    frvtools::check_call(hr);
    // A deletion the service refused leaves the object and its row.
    if (hr != S_OK) return E_FAIL;
    // The row leaves the registry before the announcement, so a listener that reads the registry
    // in response no longer finds it.
    RemoveModuleItem(key_, item.list());
    Announce(static_cast<int32_t>(shell::SHCNE_DELETE), item.list());
  }
  session.end();
  return S_OK;
}

HRESULT CBaugruppenContextMenu::OpenTerminals(HWND invoking) {
  if (terminals_.empty()) return E_FAIL;
  ComPtr<Ferovan::IFrvTlnDialog> dialog;
  HRESULT hr = Ferovan::CreateDialogObject(Ferovan::CLSID_TlnDialog, &dialog);
  if (com::FAILED(hr)) return hr;
  hr = dialog->ShowModal(invoking, static_cast<uint32_t>(terminals_.size()), terminals_.data(), 0);
  // A dialog result other than S_OK skips the refresh and still counts as success, as does a
  // service version below 3, because the re-read session asks for ITelvo3.
  if (hr != S_OK || frvtools::telvo_version() < 3) return S_OK;
  frvtools::TelvoSession session(0, telvo::ITelvo3::iid);
  for (const Ferovan::CPidl& item : Items()) {
    CBaugruppenItem row;
    if (com::FAILED(GetModuleItem(key_, item.list(), row))) return E_FAIL;
    // The dialog received just the terminal ids, so other rows in a mixed selection have nothing
    // to refresh.
    if (row.kind != kKindTerminal) continue;
    row.records.terminal = ReadTerminalRecord(session.telvo(), row.records.terminal.egid);
    // The registry must hold the new record before the announcement, since names and sorting come
    // from the kept record. S_FALSE, the answer when the row is no longer held, passes this test.
    if (com::FAILED(UpdateModuleItem(key_, row))) return E_FAIL;
    Announce(static_cast<int32_t>(shell::SHCNE_UPDATEITEM), item.list());
  }
  session.end();
  return S_OK;
}

HRESULT CBaugruppenContextMenu::ShowProperties(HWND invoking) {
  // The sheet is given copies of the rows in selection order. One row missing from the registry
  // cancels the command before anything is shown.
  std::vector<CBaugruppenItem> rows;
  for (const Ferovan::CPidl& item : Items()) {
    CBaugruppenItem row;
    if (com::FAILED(GetModuleItem(key_, item.list(), row))) return E_FAIL;
    rows.push_back(std::move(row));
  }
  return ShowPortSheet(Folder(), invoking, key_, std::move(rows));
}

}  // namespace frvhardware
