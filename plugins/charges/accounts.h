// The charge account folder and its sheet: the four standard accounts (one per PIN type) and the
// individual accounts of the system, edited one at a time or several of one kind together on
// page 418, created from the standard account without PIN and deleted.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include <telvoidl/telvo.h>

#include "ferovan/container.h"
#include "ferovan/keyed_container.h"
#include "platform/com/types.h"
#include "platform/shell/idlist.h"
#include "ui/types.h"

namespace frvcharges {

// Keys of the standard accounts, by PIN type; markers of the sheet.
inline constexpr int32_t kAccountWithoutPin = -9, kAccountPersonal = -8, kAccountProject = -7, kAccountPatient = -6;
inline constexpr int32_t kSeveralStandard = -10, kSeveralIndividual = -11, kNewAccounts = -12;

inline bool IsStandardAccount(int32_t key) { return static_cast<uint32_t>(key) >= 0xFFFFFFF7u; }

// Item of the account folder: 10 bytes, tag "gkt", version 1, the account key.
platform::shell::LPITEMIDLIST MakeAccountItem(int32_t key);
// The key of `item`; throws e_unknown_pidl for an item of another kind.
int32_t AccountKey(platform::shell::LPCITEMIDLIST item);

// The accounts the last fill read for one system, and what was written since.
inline int32_t AccountKeyOf(const vs_gebkto_t& record) { return static_cast<int32_t>(record.ktoid); }

class AccountContainer final
    : public Ferovan::KeyedContainer<int32_t, vs_gebkto_t, &MakeAccountItem, &AccountKey, &AccountKeyOf> {
 public:
  platform::com::HRESULT GetPidls(platform::shell::HWND window, Ferovan::DWORD flags,
                                  std::vector<platform::shell::LPITEMIDLIST>& items) override;
  vs_gebkto_t account(int32_t key) const { return held(key); }
  std::vector<int32_t> keys() const { return held_keys(); }
};

AccountContainer& CurrentAccountContainer();

// The account sheet showing `shown` alone (kNewAccounts in its ktoid: the new-accounts sheet),
// without a folder to tell of what it wrote.
platform::com::HRESULT ShowAccountSheet(platform::ui::Handle owner, const vs_gebkto_t& shown);

// Creates the account folder for the absolute list `list`.
platform::com::HRESULT CreateAccountFolder(platform::shell::LPCITEMIDLIST list, platform::com::REFIID riid, void** ppv);

}  // namespace frvcharges
