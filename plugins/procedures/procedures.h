// The procedure-code plug-in frvprocedures: the folder "Procedures" below the feature overview,
// its row table (one row per procedure code, and one per procedure that may have a code but
// has none), the item menu and the procedure-code sheet.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <telvoidl/telvo_interfaces.h>

#include "ferovan/container.h"
#include "frvprocedures_classes.h"
#include "platform/trace.h"
#include "ui/resources.h"

namespace frvprocedures {

using platform::com::HRESULT;
using platform::shell::HWND;
using platform::shell::LPCITEMIDLIST;
using platform::shell::LPITEMIDLIST;

// Strings.
inline constexpr int IDS_COL_FEATURE = 101;
inline constexpr int IDS_COL_INTERNAL = 102;
inline constexpr int IDS_COL_CO = 103;
inline constexpr int IDS_NAME = 104;
inline constexpr int IDS_DESCRIPTION = 105;
inline constexpr int IDS_COL_TIE = 107;
inline constexpr int IDS_COL_POST = 108;
inline constexpr int IDS_COL_DEFAULT = 109;
inline constexpr int IDS_ENTRY_ERROR = 110;
inline constexpr int IDS_CODE_MISSING = 111;
inline constexpr int IDS_NO_VALIDITY = 112;
inline constexpr int IDS_CODE_IN_USE = 113;
inline constexpr int IDS_CONFIRM_DELETE = 116;
inline constexpr int IDS_DELETE_QUESTION = 117;  // "%1!s!" the code
inline constexpr int IDS_PROPERTIES_CAPTION = 118;
inline constexpr int IDS_NEW_CAPTION = 119;
inline constexpr int IDS_CODE_INVALID = 120;
// Icons, the item menu and its commands, the page and its controls.
inline constexpr int IDI_FOLDER = 201;
inline constexpr int IDI_FOLDER_OPEN = 202;
inline constexpr int IDI_PROCEDURE = 131;
inline constexpr int IDM_ROWS = 130;
inline constexpr unsigned ID_PROPERTIES = 32772;
inline constexpr unsigned ID_NEW = 32773;
inline constexpr unsigned ID_DELETE = 32774;
inline constexpr int IDD_PROCEDURE = 121;
inline constexpr int IDC_CODE = 120;
inline constexpr int IDC_STANDARD = 122;
inline constexpr int IDC_INTERNAL = 127;
inline constexpr int IDC_CO = 126;
inline constexpr int IDC_TIE = 129;
inline constexpr int IDC_POST = 132;
inline constexpr int IDC_PROC_NAME = 128;
inline constexpr int IDC_PROC_ICON = 280;

const platform::ui::ModuleResources& module_resources();
platform::TraceChannel trace_channel();

// The seven validity groups in the order of vs_proz_t's fields: int1-int4, amt, fv, nachwahl.
inline constexpr size_t kGroups = 7;
using Groups = std::array<bool, kGroups>;
// The group index of a numbering-plan evaluation group (1-7), or none.
std::optional<size_t> GroupIndex(uint32_t ziffbewertgrp);

struct ProzEntry {
  uint32_t key = 0;
  vs_rnpproz_t typ = VS_RNPPROZ_NONE;
  char rnr[4] = {};     // the row's code, NUL-padded; empty when none
  char def_rnr[4] = {}; // the procedure's default code
  Groups cand{}, valid{}, def_valid{};
  std::array<vs_id_t, kGroups> id{};
  uint32_t count = 0;   // code counter of the procedure, the same on all its rows
};
std::string CodeOf(const char (&field)[4]);
// A stored code as shown: a/A as '*', b/B as '#'.
std::string ShownCode(const char (&field)[4]);
bool AnyGroup(const Groups& g);
// The groups of a candidate or default record (a value above 0 counts).
Groups GroupsOf(const vs_prozinfo_t& q);
// The service record of a row (its ids only with `with_ids`), and the groups and ids of an
// answer taken into a row.
vs_proz_t RecordOf(const ProzEntry& e, bool with_ids);
void TakeAnswer(ProzEntry& e, const vs_proz_t& p);

// Items: cb 8, "Pro", version 1, the 16-bit row key.
inline constexpr char kTag[] = "Pro";
LPITEMIDLIST MakeProzItem(uint32_t key);
std::optional<uint32_t> ProzKey(LPCITEMIDLIST item);

class NotHeld : public Ferovan::CPidlContainer::e_unknown_pidl {};

class ProzContainer final : public Ferovan::CPidlContainer {
 public:
  HRESULT GetPidls(HWND window, Ferovan::DWORD flags, std::vector<LPITEMIDLIST>& items) override;
  // Gives the record the next key, appends its item and stores it; the new key.
  uint32_t Add(ProzEntry& entry);
  bool Update(const ProzEntry& entry);
  ProzEntry Get(uint32_t key) const;  // throws NotHeld
  void Remove(uint32_t key);          // throws NotHeld
  // The row of `typ` whose code (its default code when it has none) is `code`, else the
  // procedure's last row; none when the procedure has no row.
  std::optional<ProzEntry> Find(const std::string& code, vs_rnpproz_t typ) const;
  uint32_t IncCount(vs_rnpproz_t typ);
  uint32_t DecCount(vs_rnpproz_t typ);
  void Forget();  // the records and the items

 private:
  void AddInto(std::vector<LPITEMIDLIST>& items, ProzEntry& entry);
  uint32_t Bump(vs_rnpproz_t typ, int by);

  std::map<uint32_t, ProzEntry> rows_;
  uint32_t next_ = 0;
  std::vector<LPITEMIDLIST>* filling_ = nullptr;  // the fill's item list while it runs
};

ProzContainer& CurrentProzContainer();

// Opens the procedure sheet on `entry`: change mode edits it, new mode adds a further code of its
// procedure. `notify` announces the folder's change (UPDATEDIR) with the row's item. IDOK or
// IDCANCEL.
using Notifier = std::function<void(int32_t event, LPCITEMIDLIST item)>;
int RunProzSheet(platform::ui::Handle owner, const ProzEntry& entry, bool new_mode, const Notifier& notify);

HRESULT CreateProzFolder(platform::com::IUnknown* outer, platform::com::REFIID riid, void** ppv);

}  // namespace frvprocedures
