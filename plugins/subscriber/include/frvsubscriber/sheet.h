// The subscriber property sheets: CTlnSheet (modal) and CTlnModelessSheet. A sheet owns the
// subscriber data (CTlnDlgData) and its pages, which it takes from the page list: the grid and
// key pages are added to that list by their own sources; the attendant-terminal page is present
// for interface versions up to 2.
//
// OK and Apply: the pages store their edits in the data, then the data writes everything. When
// a write fails the sheet stays open and its pages stay modified (OK does not end it), so the
// user can try again or cancel.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "frvsubscriber/dlg_data.h"
#include "platform/com/unknown.h"
#include "ui/property_sheet.h"

namespace frvsubscriber {

class CTlnSheet;
class CandidateCache;

// One entry of the page list: the tab position, whether the page belongs to a given sheet
// (null: always) and how it is made.
struct SheetPage {
  int tab = 0;
  std::function<bool(const CTlnSheet&)> present;
  std::function<std::unique_ptr<platform::ui::PropertyPage>(CTlnSheet&)> make;
};

// Adds a page to every sheet created while the registration lives.
class SheetPageRegistration {
 public:
  explicit SheetPageRegistration(SheetPage page);
  ~SheetPageRegistration();
  SheetPageRegistration(const SheetPageRegistration&) = delete;
  SheetPageRegistration& operator=(const SheetPageRegistration&) = delete;

 private:
  int token_;
};

class CTlnSheet : public platform::ui::PropertySheet {
 public:
  // `title` is the caption ("Subscriber"); `parent` owns progress windows and messages.
  CTlnSheet(std::string title, platform::ui::Handle parent);
  ~CTlnSheet() override;

  // Hands the terminal ids to the data and adds the pages of the list in tab order.
  // `owner` (modeless sheets) is the dialog object whose reference the sheet releases when it
  // closes; the modal sheet ignores it.
  virtual void CreatePages(uint32_t count, const vs_id_t* ids, platform::com::IUnknown* owner);

  CTlnDlgData& Data() { return data_; }
  const CTlnDlgData& Data() const { return data_; }
  uint32_t SubscriberCount() const { return static_cast<uint32_t>(data_.EgIds().size()); }
  uint32_t InterfaceVersion() const { return data_.InterfaceVersion(); }
  platform::ui::Handle Parent() const { return parent_; }
  // What the terminals may be, asked of the system once per key for the life of the sheet.
  CandidateCache& Candidates();

  // Set by the terminal grid when a hardware type changes; 0 whenever an apply starts.
  int hardware_changed = 0;
  // True from the start of an Apply or OK until its pages are stored: leaving the active page
  // then is no leaving that a changed hardware type must stop.
  bool applying = false;
  // True once an Apply or OK wrote successfully.
  bool Applied() const { return applied_; }

 protected:
  void on_apply_start() override;
  bool on_applied() override;

 private:
  CTlnDlgData data_;
  std::unique_ptr<CandidateCache> candidates_;
  platform::ui::Handle parent_;
  bool applied_ = false;
};

class CTlnModelessSheet : public CTlnSheet {
 public:
  using CTlnSheet::CTlnSheet;
  // Keeps `owner` (its reference was added by the caller) and releases it once when the sheet
  // closes, whether by OK or Cancel.
  void CreatePages(uint32_t count, const vs_id_t* ids, platform::com::IUnknown* owner) override;
};

}  // namespace frvsubscriber
