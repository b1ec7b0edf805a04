// The registered lists of folder classes and their rules per list key (see gathering.h).
#include "ferovan/gathering.h"

#include <array>
#include <optional>

#include "frvjournal/frvjournal.h"
#include "frvtools/permissions.h"
#include "frvtools/report.h"
#include "frvtools/server_choice.h"
#include "frvtools/service_calls.h"
#include "frvtools/system.h"
#include "platform/shell/localized.h"
#include "platform/registry/registry.h"
#include "platform/trace.h"

namespace Ferovan {

namespace {

namespace com = platform::com;
namespace reg = platform::registry;
using com::CLSID;
using com::HRESULT;

constexpr uint32_t kDefaultAttributes = 0xA8000000;  // has sub-folders, folder, browsable

constexpr CLSID telvo_class(uint32_t data1) {
  return CLSID{data1, 0x06BD, 0x11D3, {0xAD, 0x86, 0x00, 0xE0, 0x29, 0x35, 0xD8, 0xC8}};
}

// The network roots the network folder knows: H.323, SIP and providers, internal SIP, DHCP leases.
constexpr std::array<CLSID, 4> kNetRoots = {telvo_class(0xA3071418), telvo_class(0xA3071480),
                                            telvo_class(0xA307147C), telvo_class(0xA30714A9)};
// The external features the external folder knows: VPN, call barring, least-cost routing,
// alternate route selection.
constexpr std::array<CLSID, 4> kExternRoots = {telvo_class(0xA30713CC), telvo_class(0xA307139C),
                                               telvo_class(0xA30713B0), telvo_class(0xA307140D)};

struct Rule {
  bool offline_value = false;      // `Offline` 0 excludes on an offline system
  bool required = false;           // RequiredTelvoVersion
  bool required_max = false;       // RequiredTelvoVersionMax
  bool last_required = false;      // LastRequiredTelvoVersion
  std::span<const CLSID> authorized = {};  // classes asked of FrvIsAuthorized
};

struct KeyRow {
  ListKey key;
  const char* path;
  const char* name;
  Rule rule;
};

const KeyRow kKeys[] = {
    {ListKey::NetFolders, "NetFolders", "NetFolders", {true, true, true, false, kNetRoots}},
    {ListKey::ExternFolders, "ExternFolders", "ExternFolders", {false, true, false, false, kExternRoots}},
    {ListKey::GrpFolders, "GrpFolders", "GrpFolders", {false, true, false, false, {}}},
    {ListKey::AdtFolders, "AdtFolders", "AdtFolders", {false, true, false, true, {}}},
    {ListKey::FirmaFolders, "GrpFolders\\FirmaFolders", "FirmaFolders", {}},
    {ListKey::TeamFolders, "GrpFolders\\TeamFolders", "TeamFolders", {}},
    {ListKey::SipInternFolders, "SipInternFolders", "SipInternFolders", {}},
};
constexpr ListKey kAllKeys[] = {ListKey::NetFolders,   ListKey::ExternFolders, ListKey::GrpFolders,
                                ListKey::AdtFolders,   ListKey::FirmaFolders,  ListKey::TeamFolders,
                                ListKey::SipInternFolders};

const KeyRow& row_of(ListKey key) {
  for (const KeyRow& r : kKeys)
    if (r.key == key) return r;
  return kKeys[0];
}

platform::TraceChannel channel() {
  static const platform::TraceChannel c = platform::trace_register("frvtools");
  return c;
}

std::optional<uint32_t> read_dword(const std::string& key, const char* name) {
  auto v = reg::store().get_value(reg::Hive::ClassesRoot, key, name);
  if (!v || v->type != reg::ValueType::Dword) return std::nullopt;
  return static_cast<uint32_t>(v->number);
}

std::optional<std::string> read_text(const std::string& key, const char* name) {
  auto v = reg::store().get_value(reg::Hive::ClassesRoot, key, name);
  if (!v || (v->type != reg::ValueType::String && v->type != reg::ValueType::ExpandString)) return std::nullopt;
  return v->text;
}

// A class id in its braced registry form, and nothing else.
bool parse_braced(const std::string& name, CLSID& clsid) {
  if (name.size() != 38 || name.front() != '{' || name.back() != '}') return false;
  return com::SUCCEEDED(com::CLSIDFromString(com::utf8_to_utf16(name), &clsid));
}

bool contains(std::span<const CLSID> list, const CLSID& clsid) {
  for (const CLSID& c : list)
    if (c == clsid) return true;
  return false;
}

HRESULT gather(const KeyRow& row, std::vector<GatheredFolder>& out) {
  out.clear();
  std::vector<GatheredFolder> found;
  try {
    const bool offline = FrvIsOffline();
    com::ULONG version = 0;
    if (row.rule.required || row.rule.required_max || row.rule.last_required) version = frvtools::telvo_version();
    const std::string list_key = reg::join(reg::join(reg::kRoot, "RootFolders"), row.path);
    auto names = reg::store().value_names(reg::Hive::LocalMachine, list_key);
    if (!names) return com::S_OK;  // no list: nothing registered there
    for (const std::string& name : *names) {
      CLSID clsid{};
      if (!parse_braced(name, clsid)) {
        platform::trace(channel(), 1, "%s: value %s is no class id", row.name, name.c_str());
        FrvReportEvent(frvjournal::EVTTYPE_WARNING, frvjournal::EVTID_REG_READ_ERROR, list_key.c_str(), name.c_str(),
                       nullptr);
        continue;
      }
      const std::string class_key = "CLSID\\" + name;
      if (!reg::store().key_exists(reg::Hive::ClassesRoot, class_key)) continue;
      if (row.rule.offline_value && offline) {
        if (auto v = read_dword(class_key, "Offline"); v && *v == 0) continue;
      }
      if (row.rule.required) {
        if (auto v = read_dword(class_key, "RequiredTelvoVersion"); v && version < *v) continue;
      }
      if (row.rule.required_max) {
        if (auto v = read_dword(class_key, "RequiredTelvoVersionMax"); v && version > *v) continue;
      }
      if (row.rule.last_required) {
        if (auto v = read_dword(class_key, "LastRequiredTelvoVersion"); v && version > *v) continue;
      }
      if (contains(row.rule.authorized, clsid) && FrvIsAuthorized(clsid) != com::S_OK) continue;
      auto display = read_text(class_key, "");
      auto description = read_text(class_key, "Description");
      // In the reader's language where the registration left a reference to the module's string.
      if (display) display = platform::shell::localized_class_text(class_key, "").value_or(*display);
      if (description) description = platform::shell::localized_class_text(class_key, "Description").value_or(*description);
      if (!display || !description) {
        platform::trace(channel(), 1, "HKCR\\%s has no name or description", class_key.c_str());
        FrvReportEvent(frvjournal::EVTTYPE_ERROR, frvjournal::EVTID_REG_READ_ERROR, "HKCR", class_key.c_str(),
                       nullptr);
        return com::E_FAIL;
      }
      const auto attributes = read_dword(class_key, "Attributes");
      found.push_back({clsid, *display, *description, attributes.value_or(kDefaultAttributes), attributes.has_value()});
    }
  } catch (const com::ComError& e) {
    return e.error();
  }
  out = std::move(found);
  return com::S_OK;
}

}  // namespace

std::span<const ListKey> AllListKeys() { return kAllKeys; }
const char* ListKeyPath(ListKey key) { return row_of(key).path; }
const char* ListKeyName(ListKey key) { return row_of(key).name; }

HRESULT GatherFolders(ListKey key, std::vector<GatheredFolder>& out) { return gather(row_of(key), out); }
HRESULT GatherNetFolders(std::vector<GatheredFolder>& out) { return GatherFolders(ListKey::NetFolders, out); }
HRESULT GatherExternFolders(std::vector<GatheredFolder>& out) { return GatherFolders(ListKey::ExternFolders, out); }
HRESULT GatherGrpFolders(std::vector<GatheredFolder>& out) { return GatherFolders(ListKey::GrpFolders, out); }
HRESULT GatherAdtFolders(std::vector<GatheredFolder>& out) { return GatherFolders(ListKey::AdtFolders, out); }
HRESULT GatherFirmaFolders(std::vector<GatheredFolder>& out) { return GatherFolders(ListKey::FirmaFolders, out); }
HRESULT GatherTeamFolders(std::vector<GatheredFolder>& out) { return GatherFolders(ListKey::TeamFolders, out); }
HRESULT GatherSipInternFolders(std::vector<GatheredFolder>& out) {
  return GatherFolders(ListKey::SipInternFolders, out);
}

}  // namespace Ferovan
