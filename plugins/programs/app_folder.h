// The application folder "Applications": the "Interfaces" row, a separator row and one row per
// application the system serves through its computer interfaces. Its container caches, per
// system, what the application sheet starts from: the CI-Voice kind, the CI-Net client record,
// the CI-Net server connections and the interface records.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "ferovan/container.h"
#include "ifpar.h"
#include "platform/com/types.h"
#include "platform/shell/idlist.h"
#include "programs.h"

namespace frvprograms {

inline constexpr uint16_t kInterfacesKey = 999;
inline constexpr uint16_t kSeparatorKey = 1000;

// One application row: its key (the type, or one of the two keys above), the creation flag and
// the application record (a version-1 record fills its leading part).
struct AppEntry {
  uint16_t key = 0;
  uint8_t created = 0;
  vs_app2_t app{};
};

using ServerMap = std::map<uint32_t, vs_cinetserver_t>;

// Item of the application folder: 8 bytes, tag "app", version 1, the key.
platform::shell::LPITEMIDLIST MakeAppItem(uint16_t key);
uint16_t AppKey(platform::shell::LPCITEMIDLIST item);  // throws e_unknown_pidl for another item

class AppContainer final : public Ferovan::CPidlContainer {
 public:
  platform::com::HRESULT GetPidls(platform::shell::HWND window, Ferovan::DWORD flags,
                                  std::vector<platform::shell::LPITEMIDLIST>& items) override;
  // The entry of `key`; throws e_unknown_pidl when there is none.
  AppEntry entry(uint16_t key) const;
  // Overwrites the entry of the same key; false (and nothing changed) when there is none.
  bool update(const AppEntry& entry);
  // The keys of the items, in order.
  std::vector<uint16_t> keys() const;

  uint32_t voice_kind = 0;
  vs_cinetclient_t client{};
  ServerMap servers;
  std::map<uint32_t, frvifpar::Record> interfaces;

 private:
  std::map<uint16_t, AppEntry> entries_;
};

AppContainer& CurrentAppContainer();

// The "Appl. No." text of an entry: the application numbers of the cached interfaces 0 to 19
// that serve it, joined by "; "; "-" for an application reached without them.
std::string AppNumberText(const AppContainer& container, const AppEntry& entry);

// The interface bit of an application type (0 for none).
uint32_t PurposeOfType(uint32_t type);

// Creates the application folder (the class factory of CLSID_OstivaConfigureApplikationen).
platform::com::HRESULT CreateAppFolder(platform::com::IUnknown* outer, platform::com::REFIID riid, void** ppv);

}  // namespace frvprograms
