// The SIP accounts of one provider: the 348-byte account record and its older 316-byte form,
// the account items, the per-system and per-provider cache of items and records, and the
// provider folder that lists them.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

#include "provider.h"

namespace frvprovider {

static_assert(sizeof(vs_sipaccountinfo_t) == 316);
static_assert(sizeof(vs_sipaccountinfo2_t) == 348);
static_assert(offsetof(vs_sipaccountinfo_t, password) == 104);
static_assert(offsetof(vs_sipaccountinfo2_t, password) == 136);

// 316 -> 348 bytes: every field in its place, the 32 characters of the user name in the first
// half of the 64-character field. 348 -> 316: the first 32 characters of the user name.

// The ten 8-character numbers joined by ",": an empty number ends the text, or with
// `show_empty` is written as "-".
std::string JoinAccountCodes(const vs_tlnrnr2_t (&codes)[10], bool show_empty);

// ---- the account item: cb 10, "spp", version 1, the account id
class ProviderPidl : public Ferovan::CPidl {
 public:
  using CPidl::CPidl;
  static bool IsProviderPidl(LPCITEMIDLIST pidl);
  // A new 12-byte list of the record's id (shell allocator); null when memory fails.
  static LPITEMIDLIST FromAccount(const AccountRecord& record);
  // Throws CPidlContainer::e_unknown_pidl for any other item.
  uint32_t AccountId() const;
};

// The accounts of one provider of one system, in the order the service listed them.
class ProviderPidlContainer : public Ferovan::CPidlContainer {
 public:
  explicit ProviderPidlContainer(uint32_t provider) : provider_(provider) {}
  HRESULT GetPidls(platform::shell::HWND window, platform::com::DWORD flags, std::vector<LPITEMIDLIST>& items) override;
  // Throws e_unknown_pidl when the item's account has no record.
  AccountRecord GetRecord(LPCITEMIDLIST item) const;
  bool FindRecord(uint32_t account, AccountRecord& out) const;
  bool UpdateRecord(const AccountRecord& record);  // false when no record has its id
  void AddAccount(LPITEMIDLIST item, const AccountRecord& record);  // the container owns `item`
  void ClearRecords();
  uint32_t provider() const { return provider_; }

 private:
  uint32_t provider_;
  std::map<uint32_t, AccountRecord> records_;
};

// The container of the current system and `provider`, made empty on first use.
ProviderPidlContainer& GetCurrentSystemProviderContainer(uint32_t provider);
// E_FAIL when the item's account is not cached.
HRESULT GetProviderRecord(uint32_t provider, LPCITEMIDLIST item, AccountRecord* out);
HRESULT RemoveProviderItem(uint32_t provider, LPCITEMIDLIST item);
// Adds the account to its provider's container; `*item` is the caller's copy of the new item.
HRESULT AddProviderAccount(const AccountRecord& record, LPITEMIDLIST* item);

// The folder of one provider's accounts, initialised with the provider item's absolute list.
HRESULT CreateProviderFolder(uint32_t provider, LPCITEMIDLIST absolute, platform::com::REFIID riid, void** ppv);

// The provider dialog class: the provider sheet by provider id.
HRESULT CreateProviderDialog(platform::com::IUnknown* outer, platform::com::REFIID riid, void** ppv);
// The provider record in the newest layout the current system's server offers.
ProviderRecord ReadProviderRecord(uint32_t provider);

namespace testing {
void reset_accounts();
}

}  // namespace frvprovider
