/*
 * Presents one hardware module as a shell folder whose rows are the module's ports and the objects
 * on them. An item list is looked up in the module's container, and the row found there is turned
 * into a name, cell texts, an image and a sort position, with the module's type choosing the
 * columns. The container and the trunk group cache live outside the folder object, so
 * GetModuleContainer is called only with ModuleRegistryLock held, and rows are copied out to build
 * texts without the lock. Create stores the frame id and slot first, because the module record is
 * loaded by them. Changes run the other way: content is dropped or a row is reloaded, and only
 * then is the shell notified.
 */
#include "module_folder.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

#include "ferovan/dialog_classes.h"
#include "ferovan/dialog_opener.h"
#include "ferovan/folder_icons.h"
#include "frame_folder.h"
#include "frvtools/converters.h"
#include "frvtools/enumtexts.h"
#include "frvtools/environment.h"
#include "frvtools/menu.h"
#include "frvtools/notify.h"
#include "frvtools/record_text.h"
#include "frvtools/report.h"
#include "frvtools/service_session.h"
#include "frvtools/server_choice.h"
#include "frvtools/system.h"
#include "frvtools/tokens.h"
#include "module_menu.h"
#include "module_sheet.h"
#include "platform/shell/constants.h"
#include "platform/shell/desktop.h"
#include "platform/shell/idlist.h"
#include "platform/shell/strret.h"
#include "root_folder.h"
#include "ui/menu.h"

namespace frvhardware {

namespace com = platform::com;
namespace shell = platform::shell;
namespace ui = platform::ui;
using com::ComError;
using com::ComPtr;
using com::E_FAIL;
using com::E_INVALIDARG;
using com::E_NOINTERFACE;
using com::E_POINTER;
using com::E_UNEXPECTED;
using com::REFIID;
using com::S_FALSE;
using com::S_OK;
using Ferovan::CPidlContainer;
using Ferovan::FolderColumn;

namespace {

// Column titles (the same id is the same content in every table).
enum : int {
  // CellText switches on these ids and not on a column's position, so a table can gain or reorder
  // columns without a change there.
  COL_STATUS = 115, COL_ACCESS = 159, COL_SEIZURE = 160, COL_CALL_NUMBER = 161, COL_REMOTE = 162, COL_GROUP = 163,
  COL_DIRECTION = 164, COL_LAYER = 165, COL_CLIP = 166, COL_EID = 167, COL_NAME = 168, COL_TERMINAL_TYPE = 169,
  COL_PROTOCOL = 170, COL_FP_RP = 171, COL_LOCATION = 172, COL_LINE_LENGTH = 173, COL_TYPE = 183, COL_B_CHANNEL = 186,
  COL_INTERFACE = 217, COL_FUNCTION = 221, COL_PARAMETERS = 232, COL_OBJECT = 240,
};
// Row names.
enum : int {
  // The names ending in _N are format strings that take one insert (a number or a text); the
  // others are loaded as they stand.
  IDS_CSTA = 17, IDS_ICT = 18, IDS_SOFTWARE_SUBSCRIBER = 19, IDS_PORTABLE_PART = 20, IDS_V24_1 = 208, IDS_V24_2 = 210,
  IDS_USB = 213, IDS_ETHERNET = 227, IDS_TERMINAL_N = 245, IDS_ACCESS_N = 256, IDS_LINE_N = 276, IDS_FP_N = 381,
  IDS_RPP_N = 414, IDS_NOT_AVAILABLE = 60020,
};
// The second menu is the one installed from system version 11 on.
constexpr int IDM_MODULE_OWN = 184, IDM_MODULE_OWN_11 = 215;
// Command offsets: QueryContextMenu adds them to the first id the shell grants, and InvokeCommand
// gets them back without it. The two methods must use the same numbers.
constexpr unsigned OFFSET_PROPERTIES = 10, OFFSET_ACCESSES = 22, OFFSET_IMPORT = 38;

// The fallback for module types that ModuleColumns does not list. In each of these tables the
// position is the column index that the list view and the sort pass in, so the order of the
// entries matters.
const FolderColumn kDefault[] = {{COL_ACCESS, 0, 100}, {COL_STATUS, 0, 100}};
const FolderColumn kController[] = {{COL_INTERFACE, 0, 200}, {COL_FUNCTION, 0, 100}, {COL_PARAMETERS, 0, 100}};
const FolderColumn kAnalogueTrunk[] = {{COL_B_CHANNEL, 0, 100}, {COL_SEIZURE, 0, 100}, {COL_STATUS, 0, 100},
                                       {COL_GROUP, 0, 100},     {COL_TYPE, 0, 100},    {COL_DIRECTION, 0, 100}};
const FolderColumn kDigitalTrunk[] = {{COL_B_CHANNEL, 0, 100}, {COL_SEIZURE, 0, 100},   {COL_STATUS, 0, 100},
                                      {COL_CALL_NUMBER, 0, 100}, {COL_REMOTE, 0, 100},  {COL_GROUP, 0, 100},
                                      {COL_TYPE, 0, 100},       {COL_DIRECTION, 0, 100}, {COL_LAYER, 0, 100}};
const FolderColumn kAnalogueSubscriber[] = {
    {COL_OBJECT, 0, 100}, {COL_STATUS, 0, 100}, {COL_NAME, 0, 100}, {COL_TERMINAL_TYPE, 0, 100}};
const FolderColumn kS0[] = {{COL_OBJECT, 0, 100}, {COL_STATUS, 0, 100}, {COL_CLIP, 0, 100},     {COL_EID, 0, 100},
                            {COL_NAME, 0, 100},   {COL_TERMINAL_TYPE, 0, 100}, {COL_PROTOCOL, 0, 100}};
// The only table with the three columns that describe fixed parts and radio-part ports (number,
// location, line length).
const FolderColumn kUp0[] = {{COL_OBJECT, 0, 100},    {COL_STATUS, 0, 100},   {COL_CLIP, 0, 100},
                             {COL_EID, 0, 100},       {COL_NAME, 0, 100},     {COL_TERMINAL_TYPE, 0, 100},
                             {COL_PROTOCOL, 0, 100},  {COL_FP_RP, 0, 100},    {COL_LOCATION, 0, 100},
                             {COL_LINE_LENGTH, 0, 100}};

// Image index -> icon resource.
const int kIcons[] = {195, 151, 238, 220, 244, 284, 287, 290, 294, 301, 319, 291, 354};

// The buffer starts zeroed, so a call that writes nothing yields an empty text and not stray
// bytes.
std::string format(int id, auto... inserts) {
  char buffer[256] = {};
  Ferovan::FormatResourceString(buffer, sizeof buffer, id, inserts...);
  return buffer;
}

// Record fields have a fixed width and need not end in a zero when full: four digits in a field of
// 4 have no terminator, and strnlen stops at the width instead of reading on.
std::string fixed(const char* text, size_t width) { return std::string(text, strnlen(text, width)); }

// The trunk group of an external line, when it has one and it can be had.
bool trunk_group_of(const CBaugruppenItem& row, vs_bndlinfo_t& group) {
  // The kind is tested first because only a line row has a meaningful line record; a group id of 0
  // means the line belongs to no group.
  if (row.kind != kKindExternalLine || frvtools::id_value(row.records.line.bndlid) == 0) return false;
  // A failed lookup counts as having no group, so the group columns go blank and the row can still
  // be shown.
  return com::SUCCEEDED(GetTrunkGroupRecord(0, row.records.line.bndlid, group));
}

}  // namespace

// The map is built once, on the first call. The spans point into the constant tables above, so a
// returned span stays valid for as long as the module is loaded. A VS_BGTYP_WS_IP module, for
// example, gets the seven columns of kS0.
std::span<const FolderColumn> ModuleColumns(vs_bgtyp_t type) {
  static const std::map<vs_bgtyp_t, std::span<const FolderColumn>> tables = [] {
    std::map<vs_bgtyp_t, std::span<const FolderColumn>> t;
    for (vs_bgtyp_t b : {VS_BGTYP_WC1, VS_BGTYP_WC2, VS_BGTYP_WC2A, VS_BGTYP_LWC1_3}) t[b] = kController;
    for (vs_bgtyp_t b : {VS_BGTYP_WT_A4, VS_BGTYP_WT_A2, VS_BGTYP_LWT_A1_4, VS_BGTYP_LWT_A1_8}) t[b] = kAnalogueTrunk;
    for (vs_bgtyp_t b : {VS_BGTYP_WT_S04, VS_BGTYP_WT_S2M1, VS_BGTYP_WT_S2M2, VS_BGTYP_WT_S2M4, VS_BGTYP_LWT_S2M1_1})
      t[b] = kDigitalTrunk;
    for (vs_bgtyp_t b : {VS_BGTYP_WS_A4, VS_BGTYP_WS_A8, VS_BGTYP_WS_A16, VS_BGTYP_LWS_A1_8}) t[b] = kAnalogueSubscriber;
    for (vs_bgtyp_t b : {VS_BGTYP_WS_S04, VS_BGTYP_WS_S08, VS_BGTYP_WS_IP, VS_BGTYP_LWX_S01_8}) t[b] = kS0;
    for (vs_bgtyp_t b : {VS_BGTYP_WS_UP04, VS_BGTYP_WS_UP08, VS_BGTYP_WS_UPN16, VS_BGTYP_WS_UPN2_16, VS_BGTYP_WS_UPD16,
                         VS_BGTYP_LWS_UPN1_8, VS_BGTYP_LWS_UPN2_8})
      t[b] = kUp0;
    return t;
  }();
  // An unlisted type is no error; it gets the two default columns.
  auto it = tables.find(type);
  return it == tables.end() ? std::span<const FolderColumn>(kDefault) : it->second;
}

// The result is an index into kIcons, not a resource id: an analogue terminal gives 8, which is
// icon 294. Indexes 0 to 12 exist, so a new image needs an entry at the end of kIcons, or the
// existing numbers shift.
int ModuleRowImage(const CBaugruppenItem& row) {
  switch (row.kind) {
    case kKindPortHeader:
      return 0;
    case kKindTerminal: {
      const vs_egtyp_t type = row.records.terminal.egtyp;
      // Tested ahead of the switch, because a handset type has no label there and would end up
      // with the general terminal image 1.
      if (IsPortablePartType(type)) return 7;
      // Switching on an int lets the plain numbers 46 to 48 stand as labels beside the named
      // types.
      switch (static_cast<int>(type)) {
        case VS_EGTYP_ANALOG: case VS_EGTYP_DURCHSAGE: case VS_EGTYP_ANALOG_HOOK_FLASH: case VS_EGTYP_IVRS:
        case VS_EGTYP_IVRS_HOOK_FLASH: case VS_EGTYP_RAUMUEBERWACHUNG: case VS_EGTYP_RAUMUEBERWACHUNG_HOOK_FLASH:
        case VS_EGTYP_ANALOG_B: case VS_EGTYP_ANALOG_C: case 46: case 47: case 48:
          return 8;
        case VS_EGTYP_KEYTEL_SW:
          return 10;
        default:
          return 1;
      }
    }
    case kKindFixedPart:
      return 2;
    case kKindExternalLine:
      return row.records.line.xltgtyp == VS_XLTGTYP_ASH ? 9 : row.records.line.xltgtyp == VS_XLTGTYP_SV ? 12 : 3;
    case kKindV24First:
    case kKindV24Second:
      return 4;
    case kKindUsb:
      return 5;
    case kKindEthernet:
      return 6;
    case kKindRadioPartPort:
      return 11;
    default:
      // Separator rows and unknown kinds have no image.
      return -1;
  }
}

// The fixed answer, which does not depend on the module; shown_columns gives the table that fits
// the module's type.
std::span<const FolderColumn> CBaugruppenFolder::columns() { return kDefault; }
std::span<const int> CBaugruppenFolder::icons() { return kIcons; }

// Makes a folder for one slot of a frame. The local pointer holds the object until the last
// QueryInterface gives the caller a reference of its own, so the folder is released again on each
// failing path.
HRESULT CBaugruppenFolder::Create(vs_id_t raid, uint32_t slot, LPCITEMIDLIST absolute, REFIID riid, void** ppv) {
  ComPtr<Ferovan::IFrvShellFolder> folder;
  HRESULT hr = create_instance(nullptr, Ferovan::IFrvShellFolder::iid, folder.put_void());
  if (com::FAILED(hr)) return hr;
  auto* self = static_cast<CBaugruppenFolder*>(folder.get());
  // Set before Initialize, so that a folder with a list always knows its module as well.
  self->raid_ = raid;
  self->slot_ = slot;
  ComPtr<shell::IPersistFolder> persist;
  folder->QueryInterface(shell::IPersistFolder::iid, persist.put_void());
  // The result of the QueryInterface above is not kept. When the interface is missing, hr is still
  // a success code, and E_FAIL is answered in its place.
  if (!persist || com::FAILED(hr = persist->Initialize(absolute))) return com::FAILED(hr) ? hr : E_FAIL;
  return folder->QueryInterface(riid, ppv);
}

HRESULT CBaugruppenFolder::query(REFIID riid, void** ppv) {
  // These two interfaces are added by this class; the remaining ids, and a null ppv, go to the
  // base class.
  if (ppv && (riid == Ferovan::IFrvShellChangeNotify::iid || riid == shell::IContextMenu::iid)) {
    return com::qi_lookup({com::qi_entry<Ferovan::IFrvShellChangeNotify>(this), com::qi_entry<shell::IContextMenu>(this)},
                          riid, ppv);
  }
  return FolderBaseType::query(riid, ppv);
}

// The folder keeps no copy of the record. Its methods load it anew, so the columns and names
// follow the type that is known at that moment. Only the low 16 bits of slot_ are the slot number.
HRESULT CBaugruppenFolder::ModuleRecord(vs_bginfo3_t& record) const {
  return LoadModuleRecord(raid_, static_cast<uint16_t>(slot_ & 0xFFFF), record);
}

HRESULT CBaugruppenFolder::CreateViewObject(HWND owner, REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  // The folder's own menu is the folder object itself (the view asks it next).
  if (riid == shell::IContextMenu::iid) return E_NOINTERFACE;
  ComPtr<Ferovan::IFrvShellView> view;
  // The view is first asked for as IFrvShellView, whatever the caller wanted, because
  // SetSortedInsert must be called on it before it is handed out. The caller's own interface is
  // then queried from the finished view.
  HRESULT hr = FolderBaseType::CreateViewObject(owner, Ferovan::IFrvShellView::iid, view.put_void());
  if (com::FAILED(hr)) return hr;
  view->SetSortedInsert(1);
  return view->QueryInterface(riid, ppv);
}

Ferovan::ULONG CBaugruppenFolder::attributes_of(Ferovan::ULONG count, LPCITEMIDLIST* items, Ferovan::ULONG asked) {
  {
    // The lock covers only the lookup; the block ends before ModuleRowsDeletable is called.
    std::lock_guard hold(ModuleRegistryLock());
    try {
      CBaugruppenPidlContainer& c = GetModuleContainer(key());
      // The rows found are not used. The lookup is made because it throws for an item the
      // container does not hold, so one stale item fails the whole query.
      for (Ferovan::ULONG i = 0; i < count; ++i) c.FindItem(items[i]);
    } catch (const CPidlContainer::e_unknown_pidl&) {
      throw ComError(E_UNEXPECTED);
    }
  }
  // Rows Delete cannot take (a port, a header) say so, as their menu offers no Delete.
  if (!(asked & shell::SFGAO_CANDELETE) || !ModuleRowsDeletable(key(), count, items)) return 0;
  // The answer is for the selection as a whole: a port header among ten terminals takes Delete
  // away from all of them. No other attribute is ever reported.
  return shell::SFGAO_CANDELETE;
}

// The menu works on the module's service id (bgid) as well as on the container key, so without a
// module record there is no menu. Selection and folder are both set before the interface leaves
// this method.
HRESULT CBaugruppenFolder::create_item_menu(Ferovan::ULONG count, LPCITEMIDLIST* items, REFIID riid, void** ppv) {
  vs_bginfo3_t module{};
  if (com::FAILED(ModuleRecord(module))) return E_FAIL;
  ComPtr<shell::IContextMenu> menu;
  HRESULT hr = CBaugruppenContextMenu::create_instance(nullptr, shell::IContextMenu::iid, menu.put_void(), module.bgid, key());
  if (com::FAILED(hr)) return hr;
  auto* impl = static_cast<CBaugruppenContextMenu*>(menu.get());
  impl->InitSelection(count, items);
  impl->SetFolder(AsShellFolder(), AbsoluteList().list());
  return menu->QueryInterface(riid, ppv);
}

// No other objects; a module whose record cannot be read answers E_FAIL first.
HRESULT CBaugruppenFolder::other_object(HWND, Ferovan::ULONG, LPCITEMIDLIST*, REFIID, void**) {
  vs_bginfo3_t module{};
  return com::FAILED(ModuleRecord(module)) ? E_FAIL : E_NOINTERFACE;
}

// ---- presentation

std::string CBaugruppenFolder::DisplayName(const CBaugruppenItem& row, const vs_bginfo3_t& module, unsigned long version) {
  // Only port headers depend on the module type and the version; the other kinds are named from
  // their own record or a fixed text.
  switch (row.kind) {
    case kKindTerminal:
      return format(IDS_TERMINAL_N, fixed(row.records.terminal.rnr.tlnrnr, 4));
    case kKindExternalLine:
      return format(IDS_LINE_N, row.records.line.knr);
    case kKindFixedPart:
      return format(IDS_FP_N, row.records.fixed_part.fpnr);
    case kKindV24First:
      return ui::load_string(IDS_V24_1);
    case kKindV24Second:
      return ui::load_string(IDS_V24_2);
    case kKindUsb:
      return ui::load_string(IDS_USB);
    case kKindEthernet:
      return ui::load_string(IDS_ETHERNET);
    case kKindPortHeader: {
      const unsigned n = row.records.port;
      // Other modules, and controllers before version 11, show the port number unchanged and
      // without an addition.
      if (!IsControllerType(module.bgtyp) || version < 11) return format(IDS_ACCESS_N, n);
      // Controller ports are shown under shifted numbers: 5 to 24 become 128 to 147 and 25 to 38
      // become 241 to 254, while 1 to 4 and those above 38 stay as they are.
      const unsigned shown = n >= 5 && n <= 24 ? n + 123 : n >= 25 && n <= 38 ? n + 216 : n;
      int suffix = 0;
      // The addition is chosen by the real port number n, not by the shifted one. Port 9 is thus
      // shown as 132 with the portable part text, and port 30 as 246 with the software subscriber
      // text. Ports 1 to 4 keep suffix 0 and get no brackets.
      if (n == 5) suffix = IDS_CSTA;
      else if (n == 6) suffix = IDS_ICT;
      else if (n == 7 || n == 8 || (n >= 25 && n <= 38)) suffix = IDS_SOFTWARE_SUBSCRIBER;
      else if (n >= 9 && n <= 24) suffix = IDS_PORTABLE_PART;
      std::string name = format(IDS_ACCESS_N, shown);
      if (suffix) name += " (" + ui::load_string(suffix) + ")";
      return name;
    }
    case kKindPortSeparator:
      return " ";
    case kKindRadioPartPort: {
      char rea[64] = {};
      FrvGetStringFromRea(rea, sizeof rea, row.records.radio_part_port.rea);
      return format(IDS_RPP_N, std::string(rea));
    }
    default:
      return {};
  }
}

std::string CBaugruppenFolder::CellText(const CBaugruppenItem& row, int title, const vs_bginfo3_t& module,
                                        unsigned long version, bool for_sorting) {
  // Bound for each row kind, but read only where the row is known to be a terminal.
  const vs_eginfo5_t& eg = row.records.terminal;
  const bool terminal = row.kind == kKindTerminal, line = row.kind == kKindExternalLine;
  vs_bndlinfo_t group{};
  // Looked up once here for all the group columns, and only for external lines. Where it fails,
  // those cells stay empty.
  const bool grouped = line && trunk_group_of(row, group);
  char buffer[256] = {};
  switch (title) {
    case COL_ACCESS:
    case COL_INTERFACE:
    case COL_OBJECT:
      return DisplayName(row, module, version);
    case COL_B_CHANNEL:
      // Sort keys are compared byte by byte, so numbers are padded to three digits: 7 and 12
      // become "007" and "012", where the plain "12" would come before "7". Rows that are no lines
      // get an empty key and so come first.
      if (for_sorting && line) {
        std::snprintf(buffer, sizeof buffer, "%03u", row.records.line.knr);
        return buffer;
      }
      return for_sorting ? std::string() : DisplayName(row, module, version);
    case COL_STATUS:
      switch (row.kind) {
        case kKindTerminal:
          return FrvEnumText(FrvGetStringFromBtzus, eg.status.btzus);
        case kKindExternalLine:
          return FrvEnumText(FrvGetStringFromBtzus, row.records.line.status.btzus);
        case kKindFixedPart:
          return FrvEnumText(FrvGetStringFromBtzus, row.records.fixed_part.status.btzus);
        case kKindRadioPartPort:
          return FrvEnumText(FrvGetStringFromBtzus, row.records.radio_part_port.status.btzus);
        case kKindV24First:
        case kKindV24Second:
        case kKindUsb:
        case kKindEthernet:
          // Interface rows have no status read from their record; they show the text for
          // VS_BTZUS_NONE.
          return FrvEnumText(FrvGetStringFromBtzus, VS_BTZUS_NONE);
        default:
          return {};
      }
    case COL_SEIZURE:
      if (!grouped) return {};
      FrvMakeStringFromTlnrnrArray(group.arrbelkz, 3, group.anzbelkz, buffer);
      return buffer;
    case COL_CALL_NUMBER:
      if (terminal) return fixed(eg.rnr.tlnrnr, 4);
      // The number comes from the trunk group and not from the line, and is shown for these two
      // line types only.
      if (grouped && (row.records.line.xltgtyp == VS_XLTGTYP_S0AS || row.records.line.xltgtyp == VS_XLTGTYP_S2MAS)) {
        FrvGetStringFromIntrnr(buffer, sizeof buffer, group.intrnr);
        return buffer;
      }
      return {};
    case COL_REMOTE:
      // The cell is filled only for groups of type VS_ANTYP_FV, but the sort key is taken from
      // each grouped line. Lines with a blank cell can therefore still be ordered among
      // themselves. The layer column follows the same rule.
      return grouped && (for_sorting || group.antyp == VS_ANTYP_FV) ? frvtools::record_text(group.gegenanlage.standort) : std::string();
    case COL_GROUP:
      if (!grouped) return {};
      std::snprintf(buffer, sizeof buffer, for_sorting ? "%03u" : "%u", group.bndlnr);
      return buffer;
    case COL_DIRECTION:
      return grouped ? FrvEnumText(FrvGetStringFromVerkehrsrichtung, group.vkr) : std::string();
    case COL_LAYER:
      return grouped && (for_sorting || group.antyp == VS_ANTYP_FV) ? FrvEnumText(FrvGetStringFromFvlayer, group.fvlayer)
                                                                   : std::string();
    case COL_CLIP:
      return terminal ? fixed(eg.clip.tlnrnr, 4) : std::string();
    case COL_EID:
      if (!terminal) return {};
      // Padded for sorting in the same way as the B channel and the group number.
      std::snprintf(buffer, sizeof buffer, for_sorting ? "%03u" : "%u", eg.eid);
      return buffer;
    case COL_NAME:
      return terminal ? frvtools::record_text(eg.username.tlnname) : std::string();
    case COL_TERMINAL_TYPE:
      return terminal ? FrvEnumText(FrvGetStringFromEgtyp, eg.egtyp) : std::string();
    case COL_PROTOCOL:
      return terminal ? FrvEnumText(FrvGetStringFromProtokoll, eg.protokoll) : std::string();
    case COL_FP_RP:
      // This column and the next two sort by the row's name, not by the text in the cell.
      if (for_sorting) return DisplayName(row, module, version);
      if (row.kind == kKindFixedPart) {
        std::snprintf(buffer, sizeof buffer, "%u", row.records.fixed_part.fpnr);
        return buffer;
      }
      if (row.kind == kKindRadioPartPort) {
        // The number is shown only while bit 0x1 of the flags is set; without it the cell says
        // that none is available.
        if (!(row.records.radio_part_port.flags & 0x1)) return ui::load_string(IDS_NOT_AVAILABLE);
        std::snprintf(buffer, sizeof buffer, "%u", row.records.radio_part_port.rpnr);
        return buffer;
      }
      return {};
    case COL_LOCATION:
      if (for_sorting) return DisplayName(row, module, version);
      if (row.kind == kKindFixedPart) return fixed(row.records.fixed_part.standort.standort, 24);
      if (row.kind == kKindRadioPartPort) return fixed(row.records.radio_part_port.standort.standort, 24);
      return {};
    case COL_LINE_LENGTH:
      if (for_sorting) return DisplayName(row, module, version);
      // A length of 0 leaves the cell empty and is not shown as "0".
      if (row.kind == kKindFixedPart && row.records.fixed_part.ltglaenge != 0) {
        std::snprintf(buffer, sizeof buffer, "%u", row.records.fixed_part.ltglaenge);
        return buffer;
      }
      return {};
    case COL_TYPE:
      return line ? FrvEnumText(FrvGetStringFromXltgtyp, row.records.line.xltgtyp) : std::string();
    case COL_FUNCTION:
      switch (row.kind) {
        case kKindV24First:
        case kKindV24Second:
          // Both V.24 rows read the same record field; which interface it describes depends on the
          // row.
          return FrvEnumText(FrvGetStringFromIntfunc, row.records.v24.func);
        case kKindUsb:
          return FrvEnumText(FrvGetStringFromIntfunc, row.records.usb.func);
        case kKindEthernet:
          return FrvEnumText(FrvGetStringFromIntfunc, row.records.ethernet.func);
        default:
          return {};
      }
    case COL_PARAMETERS:
      return row.kind == kKindEthernet ? fixed(row.records.ethernet.ipaddr.ipaddr, 16) : std::string();
    default:
      return {};
  }
}

std::string CBaugruppenFolder::column_text(const CBaugruppenPidl& item, int column) {
  vs_bginfo3_t module{};
  if (com::FAILED(ModuleRecord(module))) throw ComError(E_FAIL);
  CBaugruppenItem row;
  {
    std::lock_guard hold(ModuleRegistryLock());
    // The row is copied under the lock, so the texts below, which may need a trunk group lookup,
    // are made after it is released.
    row = GetModuleContainer(key()).FindItem(item.list());
  }
  auto table = ModuleColumns(module.bgtyp);
  // A column outside the table gives an empty text here, whereas compare raises E_INVALIDARG for
  // it.
  if (column < 0 || static_cast<size_t>(column) >= table.size()) return {};
  return CellText(row, table[static_cast<size_t>(column)].title, module, frvtools::telvo_version(), false);
}

// With the accesses shown, rows are grouped by port and the column's text decides only within a
// port; otherwise the text alone decides. The result is -1, 0 or 1.
int CBaugruppenFolder::compare(shell::LPARAM column, const CBaugruppenPidl& a, const CBaugruppenPidl& b) {
  vs_bginfo3_t module{};
  com::check(ModuleRecord(module));
  CBaugruppenItem x, y;
  {
    std::lock_guard hold(ModuleRegistryLock());
    CBaugruppenPidlContainer& c = GetModuleContainer(key());
    try {
      // Both rows are fetched under one lock, so they come from the same state of the container.
      x = c.FindItem(a.list());
      y = c.FindItem(b.list());
    } catch (const CPidlContainer::e_unknown_pidl&) {
      throw ComError(E_FAIL);
    }
  }
  auto table = ModuleColumns(module.bgtyp);
  // The low word is the column index; the shell may pass flags in the high word, which must not
  // reach the range check.
  const size_t index = static_cast<size_t>(column & 0xFFFF);
  if (index >= table.size()) throw ComError(E_INVALIDARG);
  auto is = [](const CBaugruppenItem& r, uint32_t kind) { return r.kind == kind; };
  if (ShowAccesses()) {
    // The port comes before the chosen column, so that sorting by name, for instance, cannot tear
    // the objects away from their port header.
    const uint32_t p = GetPortNumber(x), q = GetPortNumber(y);
    if (p != q) return p < q ? -1 : 1;
    // Within a port the header comes first and the separator last. A header against a terminal
    // gives -1, a separator against a terminal gives 1, and two of the same kind give 0. Two
    // ordinary rows fall through to the text.
    if (is(x, kKindPortHeader)) return is(y, kKindPortHeader) ? 0 : -1;
    if (is(y, kKindPortHeader)) return 1;
    if (is(x, kKindPortSeparator)) return is(y, kKindPortSeparator) ? 0 : 1;
    if (is(y, kKindPortSeparator)) return -1;
  }
  const unsigned long version = frvtools::telvo_version();
  const std::string s = CellText(x, table[index].title, module, version, true);
  const std::string t = CellText(y, table[index].title, module, version, true);
  // A plain byte comparison over the common length, without regard to language rules. When that
  // part is equal the shorter text comes first: "12" against "123" gives -1.
  const int order = std::memcmp(s.data(), t.data(), std::min(s.size(), t.size()));
  if (order != 0) return order < 0 ? -1 : 1;
  return s.size() < t.size() ? -1 : s.size() > t.size() ? 1 : 0;
}

// Checks the form only (size and tag); whether the container still holds such a row is left to the
// lookups.
bool CBaugruppenFolder::is_item(LPCITEMIDLIST item) { return ReadModuleItem(item).has_value(); }

int CBaugruppenFolder::image_index(const CBaugruppenPidl& item) {
  CBaugruppenItem row;
  com::check(GetModuleItem(key(), item.list(), row));
  return ModuleRowImage(row);
}

std::string CBaugruppenFolder::name_of(LPCITEMIDLIST pidl) {
  vs_bginfo3_t module{};
  if (com::FAILED(ModuleRecord(module))) throw ComError(E_FAIL);
  const unsigned long version = frvtools::telvo_version();
  // A row the container no longer holds has no name: it is answered as unknown, not named.
  CBaugruppenItem row;
  if (com::FAILED(GetModuleItem(key(), pidl, row))) throw ComError(E_UNEXPECTED);
  return DisplayName(row, module, version);
}

// Must give the same table that CellText is indexed with in column_text, compare and
// GetListViewItem, or titles and cells would no longer match.
std::span<const FolderColumn> CBaugruppenFolder::shown_columns() {
  vs_bginfo3_t module{};
  if (com::FAILED(ModuleRecord(module))) throw ComError(E_FAIL);
  return ModuleColumns(module.bgtyp);
}

// Fills the fields named in the mask. Failures come back as result codes, and a row the container
// does not hold gives E_UNEXPECTED.
HRESULT CBaugruppenFolder::GetListViewItem(LPCITEMIDLIST item, Ferovan::LVITEMA* out, uintptr_t) {
  auto scope = Enter();
  if (!out) return E_POINTER;
  vs_bginfo3_t module{};
  if (com::FAILED(ModuleRecord(module))) return E_FAIL;
  CBaugruppenItem row;
  if (com::FAILED(GetModuleItem(key(), item, row))) return E_UNEXPECTED;
  if (out->mask & Ferovan::LVIF_IMAGE) out->iImage = ModuleRowImage(row);
  // Cleared up front, so the caller's buffer holds an empty text and not old content when building
  // the text fails.
  if (out->pszText && out->cchTextMax > 0) out->pszText[0] = '\0';
  if (out->mask & Ferovan::LVIF_TEXT) {
    // The version query and the text building can throw a ComError, which is turned into its code
    // here.
    try {
      auto table = ModuleColumns(module.bgtyp);
      std::string text;
      // The sign is tested before the cast, because a negative index would become a huge unsigned
      // one. An index past the table leaves the text empty.
      if (out->iSubItem >= 0 && static_cast<size_t>(out->iSubItem) < table.size())
        text = CellText(row, table[static_cast<size_t>(out->iSubItem)].title, module, frvtools::telvo_version(), false);
      if (out->cchTextMax > 0) Ferovan::CopyTextTo(text, out->pszText, static_cast<size_t>(out->cchTextMax));
    } catch (const ComError& e) {
      return e.error();
    }
  }
  return S_OK;
}

HRESULT CBaugruppenFolder::clear_items() {
  vs_bginfo3_t module{};
  if (com::FAILED(ModuleRecord(module))) return E_FAIL;
  {
    std::lock_guard hold(ModuleRegistryLock());
    GetModuleContainer(key()).ClearAll();
  }
  // Trunk groups are cached apart from the rows. Without this call a refreshed folder would still
  // show the old seizure codes, directions and group numbers.
  ClearTrunkGroupCache();
  return S_OK;
}

// Port header rows and special lines are set off in bold (the list's emphasis for a report
// row); a separator row is a rule across each cell.
HRESULT CBaugruppenFolder::OnCustomDraw(Ferovan::NMLVCUSTOMDRAW* draw, LPCITEMIDLIST item, intptr_t* result) {
  if (!draw || !result) return E_POINTER;
  auto scope = Enter();
  vs_bginfo3_t module{};
  if (com::FAILED(ModuleRecord(module))) return E_FAIL;
  // The list view draws in stages and asks about items, and then about single cells, only if told
  // to at the stage before. Without this answer the cell stage below would never be reached.
  if (draw->dwDrawStage == Ferovan::CDDS_PREPAINT || draw->dwDrawStage == Ferovan::CDDS_ITEMPREPAINT) {
    *result = Ferovan::CDRF_NOTIFYITEMDRAW;
    return S_OK;
  }
  if (draw->dwDrawStage != (Ferovan::CDDS_ITEMPREPAINT | Ferovan::CDDS_SUBITEM)) return S_FALSE;
  CBaugruppenItem row;
  if (com::FAILED(GetModuleItem(key(), item, row))) return E_UNEXPECTED;
  // CDRF_NEWFONT goes with the changed weight; it tells the list view that the font is no longer
  // the one it selected.
  if (row.kind == kKindPortHeader || (row.kind == kKindExternalLine && row.records.line.xltgtyp == VS_XLTGTYP_SV)) {
    draw->lfWeight = Ferovan::FW_BOLD;
    *result = Ferovan::CDRF_NEWFONT;
  } else if (row.kind == kKindPortSeparator) {
    // CDRF_SKIPDEFAULT keeps the list view from drawing the cell itself, so only the rule appears.
    draw->fDrawRule = true;
    *result = Ferovan::CDRF_SKIPDEFAULT;
  } else if (row.kind != kKindExternalLine) {
    *result = Ferovan::CDRF_DODEFAULT;
  }
  return S_OK;
}

// The list view's state is kept per module type: M<type> below the traits' group.
std::string CBaugruppenFolder::view_key() {
  vs_bginfo3_t module{};
  if (com::FAILED(ModuleRecord(module))) throw ComError(E_FAIL);
  // Modules of one type share their view state, which fits because they share a column table too.
  // Type 5, for example, gives "M5".
  return "M" + std::to_string(static_cast<unsigned>(module.bgtyp));
}

HRESULT CBaugruppenFolder::OnChange(int32_t event, LPCITEMIDLIST item1, LPCITEMIDLIST item2) {
  auto scope = Enter();
  // The items passed in are relative to this folder, while the shell wants absolute lists. Both
  // copies start as the folder's own list and get the item appended.
  Ferovan::CPidl one(AbsoluteList()), two(AbsoluteList());
  if (item1) one.Append(item1);
  if (item2) two.Append(item2);
  if (static_cast<uint32_t>(event) == shell::SHCNE_UPDATEITEM && item1) {
    CBaugruppenItem row;
    // A changed terminal is read again and put into the container before the notice goes out, so
    // that views redrawing the row find the new record. If the row is no terminal or cannot be
    // reloaded, the notice is sent all the same.
    if (com::SUCCEEDED(GetModuleItem(key(), item1, row)) && row.kind == kKindTerminal &&
        ReloadTerminalItem(row.kind, row.records.terminal.egid, row))
      UpdateModuleItem(key(), row);
    FrvSHChangeNotify(event, shell::SHCNF_IDLIST | shell::SHCNF_FLUSH, one.list(), nullptr);
    return S_OK;
  }
  // A missing item must be passed as null: without an appended item, the copy would name this
  // folder itself.
  FrvSHChangeNotify(event, shell::SHCNF_IDLIST | shell::SHCNF_FLUSH, item1 ? one.list() : nullptr,
                    item2 ? two.list() : nullptr);
  return S_OK;
}

HRESULT CBaugruppenFolder::Refresh() {
  // The content must be dropped before the change is announced, or views would read the old rows
  // again. If dropping it fails, nothing is announced.
  HRESULT hr = InvalidateContent();
  if (com::FAILED(hr)) return hr;
  return AnnounceFolderChange();
}

// ---- the folder's own menu

HRESULT CBaugruppenFolder::QueryContextMenu(ui::Menu& menu, uint32_t index, uint32_t first, uint32_t, uint32_t flags) {
  // The folder's menu has no default command to offer, so nothing is installed.
  if (flags & shell::CMF_DEFAULTONLY) return S_OK;
  auto scope = Enter();
  unsigned long version = 0;
  try {
    version = frvtools::telvo_version();
  } catch (const ComError& e) {
    return e.error();
  }
  HRESULT hr = FrvLoadAndInstallMenu(menu, index, true, ui::ResourceRef{&module_resources()},
                                     version >= 11 ? IDM_MODULE_OWN_11 : IDM_MODULE_OWN, first, Ferovan::kMenuCommandBase);
  if (com::FAILED(hr)) return hr;
  menu.check(first + OFFSET_ACCESSES, ShowAccesses());
  // Before version 11 the import command depends on the system: below 3 it is always disabled, and
  // from 3 to 10 the controller's flags decide. From 11 on it stays as the menu resource has it.
  if (version < 11) {
    bool voip = false;
    if (version >= 3) {
      vs_sbginfo4_t controller{};
      // The controller's record belongs to the frame's container, which has a lock of its own,
      // separate from ModuleRegistryLock.
      std::lock_guard hold(FrameRegistryLock());
      if (!GetFrameContainer(raid_).GetControllerRecord(static_cast<uint16_t>(slot_ & 0xFFFF), controller)) return E_FAIL;
      // Bit 0x1 must be set and bit 0x2 clear: flags 0x1 enable the import, 0x2 and 0x3 do not.
      voip = (controller.sbgflags & 0x1) && !(controller.sbgflags & 0x2);
    }
    if (!voip) menu.enable(first + OFFSET_IMPORT, false);
  }
  return hr;
}

HRESULT CBaugruppenFolder::InvokeCommand(shell::CMINVOKECOMMANDINFO* info) {
  // lpVerb holds either a small number or a pointer to a verb's name; only numbers are taken, so
  // the pointer is never mistaken for an offset.
  if (!info || !shell::is_intresource(info->lpVerb)) return E_INVALIDARG;
  auto scope = Enter();
  switch (shell::intresource_value(info->lpVerb)) {
    case OFFSET_PROPERTIES:
      return ShowModuleProperties(info->hwnd);
    case OFFSET_ACCESSES:
      // The switch is not kept in the folder. Since it decides how compare groups the rows, this
      // folder is read again at once.
      SetShowAccesses(!ShowAccesses());
      Refresh();
      return S_OK;
    case OFFSET_IMPORT:
      return RunImport(info->hwnd);
    default:
      return E_INVALIDARG;
  }
}

HRESULT CBaugruppenFolder::GetCommandString(uintptr_t offset, uint32_t type, uint32_t*, char* name, uint32_t size) {
  return Ferovan::MenuCommandString({}, module_resources(), offset, type, name, size);
}

// The sheet is opened as if the slot had been selected in the frame folder above, so that folder,
// the slot's item and the frame's absolute list are worked out from this folder's own list.
HRESULT CBaugruppenFolder::ShowModuleProperties(HWND invoking) {
  ComPtr<com::IUnknown> frame;
  LPCITEMIDLIST slot_item = nullptr;
  HRESULT hr = FrvSHBindToParent(AbsoluteList().list(), com::IUnknown::iid, frame.put_void(), &slot_item);
  // A call that succeeds but leaves a pointer empty is answered with E_UNEXPECTED, not with its
  // success code.
  if (com::FAILED(hr) || !frame || !slot_item) return com::FAILED(hr) ? hr : E_UNEXPECTED;
  ComPtr<shell::IShellFolder> frame_folder;
  frame->QueryInterface(shell::IShellFolder::iid, frame_folder.put_void());
  LPITEMIDLIST frame_list = nullptr;
  // CopyParent hands over a new list, which is freed below once frame_copy has been assigned from
  // it.
  if (com::FAILED(AbsoluteList().CopyParent(&frame_list))) return E_UNEXPECTED;
  Ferovan::CPidl frame_copy;
  frame_copy.Assign(frame_list);
  shell::free_list(frame_list);
  // The frame item (the last of the frame folder's list) must still be known to the root's cache.
  LPCITEMIDLIST last = frame_copy.list();
  // Walks to the last item in one step fewer than there are items: with three items it takes two
  // steps, and with one item it stays at the start.
  for (size_t n = shell::item_count(frame_copy.list()); n > 1; --n) last = shell::next_item(last);
  vs_rainfo2_t record{};
  // The record itself is not used; the call only proves that the frame is still known before a
  // sheet is opened for it.
  if (!ReadFrameItem(last) || com::FAILED(CHardwarePidlContainer::GetFrameRecord(last, record))) return E_UNEXPECTED;
  std::vector<Ferovan::CPidl> items(1);
  items[0].Assign(slot_item);
  try {
    ShowModuleSheet(frame_folder.get(), invoking, raid_, items, frame_copy.list());
  } catch (const ComError& e) {
    // The error is shown to the user here, with the invoking window passed along.
    return FrvReportError(invoking, e);
  }
  return S_OK;
}

HRESULT CBaugruppenFolder::RunImport(HWND invoking) {
  vs_bginfo3_t module{};
  if (com::FAILED(ModuleRecord(module))) return E_FAIL;
  ComPtr<Ferovan::IFrvIpHwImpWiz> wizard;
  HRESULT hr = Ferovan::CreateDialogObject(Ferovan::CLSID_FrvIpHwImpWiz, &wizard);
  if (com::FAILED(hr)) return hr;
  hr = wizard->DoModal(invoking, module.bgid);
  // S_OK and S_FALSE both lead to a refresh and count as success. Any other result is passed on,
  // and the rows stay as they are.
  if (hr != S_OK && hr != S_FALSE) return hr;
  Refresh();
  return S_OK;
}

}  // namespace frvhardware
