// The Q.SIG-over-IP property sheet: one merged working entry for all selected connections, the
// pages that edit it, the pending occupancy-code changes, and the write of everything on OK or
// Apply in a fixed order.
//
// A failed write keeps the sheet open with its pages modified (OK does not end it); `written`
// tells whether any connection record reached the telephone system.
#pragma once

#include <span>
#include <string>
#include <utility>
#include <vector>

#include "frvpeerdlg/records.h"
#include "platform/com/unknown.h"
#include "ui/property_sheet.h"

namespace frvpeerdlg {

// What the dialog object hands the sheet: the connections, their switch texts (interface 10
// on) and the occupancy codes of the only connection's trunk group.
struct QsigipLists {
  std::vector<QsigipEntry> entries;
  std::vector<vs_swschalter3_t> switches;
  std::vector<vs_belkzinfo_t> belkz;
  std::vector<vs_rbelkzinfo_t> rbelkz;
};

class QsigipPage;

class CQsigipSheet : public platform::ui::PropertySheet {
 public:
  // Throws a ComError when `site` answers the IShellFolder query with an error other than
  // E_NOINTERFACE, or when the interface version cannot be read.
  CQsigipSheet(platform::com::IUnknown* site, platform::ui::Handle parent, const QsigipLists& lists);
  ~CQsigipSheet() override;

  // The write; a service error is shown and answers false.
  bool Save();
  // The write itself; service failures are thrown as ComErrors.
  bool WriteChanges();

  // Pending occupancy-code changes: each drops the pending changes of the same code first.
  void AddBelkz(const vs_belkzinfo_t& r);
  void RemoveBelkz(const vs_belkzinfo_t& r);
  void AddRbelkz(const vs_rbelkzinfo_t& r);
  void RemoveRbelkz(const vs_rbelkzinfo_t& r);

  QsigipEntry& Merged() { return merged_; }
  vs_swschalter3_t& MergedSwitch() { return merged_switch_; }
  // The connections, as written by the last save.
  const QsigipLists& Lists() const { return lists_; }
  QsigipLists& Lists() { return lists_; }
  unsigned long InterfaceVersion() const { return version_; }
  uint32_t Count() const { return static_cast<uint32_t>(lists_.entries.size()); }
  bool Written() const { return written_; }
  platform::ui::Handle Parent() const { return parent_; }

  const std::vector<vs_belkzinfo_t>& AddedBelkz() const { return added_belkz_; }
  const std::vector<vs_belkzinfo_t>& RemovedBelkz() const { return removed_belkz_; }
  const std::vector<vs_rbelkzinfo_t>& AddedRbelkz() const { return added_rbelkz_; }
  const std::vector<vs_rbelkzinfo_t>& RemovedRbelkz() const { return removed_rbelkz_; }

 protected:
  bool on_applied() override { return Save(); }

 private:
  void Merge();
  void AddPages();

  platform::ui::Handle parent_;
  unsigned long version_ = 1;
  bool written_ = false;
  QsigipLists lists_;
  QsigipEntry merged_{};
  vs_swschalter3_t merged_switch_{};
  // Over several connections, what differed among them (each merge field, each codec row, the
  // obligation, the switch text): left to each connection while it still shows as different.
  std::vector<bool> field_differs_;
  bool row_differs_[10] = {};
  bool oblig_differs_ = false, switch_differs_ = false;
  std::vector<vs_belkzinfo_t> added_belkz_, removed_belkz_;
  std::vector<vs_rbelkzinfo_t> added_rbelkz_, removed_rbelkz_;
  std::vector<QsigipPage*> record_pages_;
  QsigipPage* belkz_page_ = nullptr;
};

// The sheet's caption: "Properties of Q.SIG-IP" with " (<trunk-group number>)" for one
// connection, else " ...".
std::string SheetCaption(const std::vector<QsigipEntry>& entries);

// Every page of the sheet: it knows the sheet it belongs to and gives its controls' help from
// its topic file.
class QsigipPage : public platform::ui::PropertyPage {
 public:
  using HelpMap = std::span<const std::pair<uint32_t, uint32_t>>;
  QsigipPage(int template_id, CQsigipSheet* sheet, const char* topic = nullptr, HelpMap map = {});
  // A page on a template of another module (the wizard's pages).
  QsigipPage(platform::ui::ResourceRef module, int template_id, CQsigipSheet* sheet, const char* topic, HelpMap map);
  CQsigipSheet* Sheet() const { return owner_; }

 protected:
  bool on_help(int control) override;
  void on_context_menu(platform::ui::Handle window, platform::ui::Point screen) override;

 private:
  CQsigipSheet* owner_;
  const char* topic_;
  HelpMap map_;
};

}  // namespace frvpeerdlg
