// The trunk-group property sheet: the bindings of one trunk group's records, the pages chosen
// by trunk type, and the write of every binding in a fixed order at Apply and OK.
//
// A failed write keeps the sheet open with its pages modified; the flag of a failed write stays
// set until a later write succeeds.
#pragma once

#include <memory>
#include <string>

#include "frvbundledlg/bindings.h"
#include "ui/property_sheet.h"

namespace frvbundledlg {

class CBndlPageAllg;
class CBndlPageBelkz;
class CBndlPageHkz;
class CBndlPageSxx;

// Digital trunk types: S0 and S2M exchange and tie lines and the S0 MSN group.
bool IsDigitalXltgtyp(vs_xltgtyp_t t);

class CBndlSheet : public platform::ui::PropertySheet {
 public:
  explicit CBndlSheet(std::string caption);
  ~CBndlSheet() override;

  void SetBndlId(const vs_id_t& id) { id_ = id; }
  const vs_id_t& BndlId() const { return id_; }
  // Reads the trunk group (forced) and adds General, Access codes and the digital or analogue
  // "Expanded" page by its trunk type.
  bool CreatePagesAndBindings();
  // String 101, with a blank and the trunk-group number when it is not 0.
  void UpdateTitle();
  // Writes the trunk-group record, the digital record and its switches (interface 10 on), the
  // analogue record, the access codes and the backward-seizure codes; a failed write of the
  // trunk-group, analogue or code bindings stops the sequence and answers false.
  bool ApplyAll();
  // The summary fields of the trunk-group record from the pages shown.
  void RefreshAfterApply();
  // The trunk-group record as the system holds it (read, or written since), with the summary
  // fields of the codes and the layer the system holds: never a value only typed, whether the
  // sheet was cancelled or its write failed.
  vs_bndlinfoX_t Held();

  bool ApplyFailed() const { return apply_failed_; }
  bool Written() const { return written_; }
  unsigned long Version() const { return version_; }

  BndlInfoBinding& Bndl() { return *bndl_; }
  BelKzBinding& Belkz() { return *belkz_; }
  RbelKzBinding& Rbelkz() { return *rbelkz_; }
  SxxBndlInfoBinding* Sxx() { return sxx_.get(); }
  SwSchalterBinding* Switches() { return switches_.get(); }
  HkzBndlInfoBinding* Hkz() { return hkz_.get(); }

  CBndlPageAllg* General() const { return general_; }
  CBndlPageBelkz* Codes() const { return codes_; }
  CBndlPageSxx* Digital() const { return digital_; }
  CBndlPageHkz* Analogue() const { return analogue_; }

 protected:
  bool on_applied() override;

 private:
  vs_id_t id_{};
  unsigned long version_ = 1;
  bool apply_failed_ = false;
  bool written_ = false;
  std::unique_ptr<BndlInfoBinding> bndl_;
  std::unique_ptr<SxxBndlInfoBinding> sxx_;
  std::unique_ptr<SwSchalterBinding> switches_;
  std::unique_ptr<HkzBndlInfoBinding> hkz_;
  std::unique_ptr<BelKzBinding> belkz_;
  std::unique_ptr<RbelKzBinding> rbelkz_;
  CBndlPageAllg* general_ = nullptr;
  CBndlPageBelkz* codes_ = nullptr;
  CBndlPageSxx* digital_ = nullptr;
  CBndlPageHkz* analogue_ = nullptr;
};

}  // namespace frvbundledlg
