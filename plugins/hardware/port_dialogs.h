// The dialog classes other plug-ins create by class id to show objects of their own in the port
// property sheet: terminals (FrvEgDialog, in each of the five terminal record layouts), DECT
// fixed parts (FrvFixedPartDialog) and radio-part ports (FrvRPPortDialog). The caller sets its
// folder (asked for IShellFolder to name the rows, and told of every written row when it answers
// IFrvShellChangeNotify) and the records with their item lists; the dialog copies both. Each call runs on the system that was current when the object was
// made. After
// DoModal a Get method hands the records back in a task-memory array the caller frees.
#pragma once

#include <vector>

#include "ferovan/dialog_classes.h"
#include "ferovan/manage_system.h"
#include "module_items.h"
#include "platform/com/runtime.h"
#include "platform/com/unknown.h"

namespace frvhardware {

// Shows the sheet over `items` for the folder `folder` (module key zero: no module cache is
// touched). E_INVALIDARG without items, E_NOINTERFACE when the folder is no IShellFolder.
// When the sheet wrote something, `items` take the written records. The result: the failure of
// the last write when it failed (with its error object as the thread's), S_OK after OK or after
// a write, S_FALSE otherwise.
HRESULT ShowDialogSheet(platform::com::IUnknown* folder, HWND parent, std::vector<CBaugruppenItem>& items);

class CEgDialog final : public platform::com::ComObject<CEgDialog, Ferovan::IFrvEgDialog5>,
                         public CFrvManageSystem {
 public:
  ~CEgDialog() override;
  HRESULT query(platform::com::REFIID riid, void** ppv);
  static HRESULT create(platform::com::IUnknown* outer, platform::com::REFIID riid, void** ppv);

  HRESULT DoModal(Ferovan::HWND owner) override;
  HRESULT SetChangeNotify(platform::com::IUnknown* folder) override;
  HRESULT SetEgInfo(const vs_eginfo_t* records, LPCITEMIDLIST const* items, uint32_t count) override;
  HRESULT SetEgInfo2(const vs_eginfo2_t* records, LPCITEMIDLIST const* items, uint32_t count) override;
  HRESULT SetEgInfo3(const vs_eginfo3_t* records, LPCITEMIDLIST const* items, uint32_t count) override;
  HRESULT GetEgInfo3(vs_eginfo3_t** records, uint32_t* count) override;
  HRESULT SetEgInfo4(const vs_eginfo4_t* records, LPCITEMIDLIST const* items, uint32_t count) override;
  HRESULT GetEgInfo4(vs_eginfo4_t** records, uint32_t* count) override;
  HRESULT SetEgInfo5(const vs_eginfo5_t* records, LPCITEMIDLIST const* items, uint32_t count) override;
  HRESULT GetEgInfo5(vs_eginfo5_t** records, uint32_t* count) override;

  const std::vector<CBaugruppenItem>& items() const { return items_; }

 private:
  template <class Record, class Widen>
  HRESULT Set(const Record* records, LPCITEMIDLIST const* items, uint32_t count, Widen widen);
  template <class Record, class Narrow>
  HRESULT Get(Record** records, uint32_t* count, Narrow narrow) const;

  std::vector<CBaugruppenItem> items_;
  platform::com::IUnknown* folder_ = nullptr;
};

class CFixedPartDialog final : public platform::com::ComObject<CFixedPartDialog, Ferovan::IFrvFixedPartDialog>,
                                public CFrvManageSystem {
 public:
  ~CFixedPartDialog() override;
  HRESULT query(platform::com::REFIID riid, void** ppv);
  static HRESULT create(platform::com::IUnknown* outer, platform::com::REFIID riid, void** ppv);

  // Unlike the terminal dialog it hands nothing back: the caller reads its fixed parts again.
  HRESULT DoModal(Ferovan::HWND owner) override;
  HRESULT SetChangeNotify(platform::com::IUnknown* folder) override;
  HRESULT SetFixedParts(const vs_fpinfo_t* records, LPCITEMIDLIST const* items, uint32_t count) override;

  const std::vector<CBaugruppenItem>& items() const { return items_; }

 private:
  std::vector<CBaugruppenItem> items_;
  platform::com::IUnknown* folder_ = nullptr;
};

class CRPPortDialog final : public platform::com::ComObject<CRPPortDialog, Ferovan::IFrvRPPortDialog2>,
                             public CFrvManageSystem {
 public:
  ~CRPPortDialog() override;
  HRESULT query(platform::com::REFIID riid, void** ppv);
  static HRESULT create(platform::com::IUnknown* outer, platform::com::REFIID riid, void** ppv);

  HRESULT DoModal(Ferovan::HWND owner) override;
  HRESULT SetChangeNotify(platform::com::IUnknown* folder) override;
  HRESULT SetRPPorts(const vs_rpportinfo_t* records, LPCITEMIDLIST const* items, uint32_t count) override;
  HRESULT SetRPPorts2(const vs_rpportinfo2_t* records, LPCITEMIDLIST const* items, uint32_t count) override;
  HRESULT GetRPPorts2(vs_rpportinfo2_t** records, uint32_t* count) override;

  const std::vector<CBaugruppenItem>& items() const { return items_; }

 private:
  std::vector<CBaugruppenItem> items_;
  platform::com::IUnknown* folder_ = nullptr;
};

}  // namespace frvhardware
