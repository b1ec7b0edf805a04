// The pages of the trunk-group sheet and the two code dialogs of its access-code page. Each page
// edits the edited copies of the sheet's bindings (sheet.h); only the sheet writes.
#pragma once

#include <array>
#include <map>
#include <string>
#include <vector>

#include "frvbundledlg/sheet.h"
#include "frvtools/call_number_edit.h"
#include "platform/com/runtime.h"
#include "ui/dialog.h"

namespace frvbundledlg {

// Every page of the sheet: its trunk-group id, its header (string 102) and the fatal-error
// handling that closes the sheet as cancelled.
class BndlPage : public platform::ui::PropertyPage {
 public:
  BndlPage(int template_id, CBndlSheet* sheet);
  CBndlSheet* Sheet() const { return owner_; }
  void SetBndlId(const vs_id_t& id) { id_ = id; }
  // Set at the end of the page's first activation; the sheet's write reads it.
  bool Shown() const { return shown_; }

 protected:
  bool on_apply() override;
  // Refuses id 0 (fatal text 105) and sets header 223 from the trunk-group record.
  void Header();
  // Shows a fatal text (string 118, caption 131) and ends the sheet as cancelled.
  void Fatal(const std::string& text);
  // Shows a service error and ends the sheet as cancelled.
  void ServiceFailure(const platform::com::ComError& e);

  vs_id_t id_{};
  bool shown_ = false;

 private:
  CBndlSheet* owner_;
};

// General (template 204): access type, access call number or tie-line name, traffic
// direction, overflow group and the feature switches.
class CBndlPageAllg : public BndlPage {
 public:
  explicit CBndlPageAllg(CBndlSheet* sheet);
  // The access call number as the page loaded it.
  const vs_intrnr_t& LoadedIntrnr() const { return intrnr_; }

 protected:
  bool on_init_dialog() override;
  bool on_command(int id, unsigned code) override;
  bool on_kill_active() override;

 private:
  void Fill();
  void Values();
  void AccessTypeChanged();
  void ShowNumberFields(bool number);
  void DdiChanged();

  vs_intrnr_t intrnr_{};
  vs_antyp_t shown_antyp_ = VS_ANTYP_NONE;
  bool loading_ = false;
};

// Access codes (template 209): the access codes and the backward-seizure codes.
class CBndlPageBelkz : public BndlPage {
 public:
  explicit CBndlPageBelkz(CBndlSheet* sheet);

  // The codes of access codes added in this opening.
  const std::vector<vs_tlnrnr_t>& AddedCodes() const { return added_belkz_; }
  // The firms (1..4, ascending) whose connection type in `record` conflicts with those of the
  // other backward-seizure codes (all but the one with `old_code`).
  int GetConflictingFirms(const vs_tlnrnr_t& old_code, const vs_rbelkzinfo_t& record, std::vector<int>& firms) const;

 protected:
  bool on_init_dialog() override;
  bool on_set_active() override;
  bool on_command(int id, unsigned code) override;
  intptr_t on_notify(int id, const platform::ui::NotifyBase& block) override;

 private:
  void Columns();
  void Fill();
  void UpdateButtons();
  unsigned MaxBelkz() const;
  unsigned MaxRbelkz() const;
  void AddBelkz();
  void EditBelkz();
  void RemoveBelkz();
  void AddRbelkz();
  void EditRbelkz();
  void RemoveRbelkz();
  void SortAndSet(bool backward);
  void AddRbelkzCode(const vs_tlnrnr_t& code);
  void DropRbelkzCode(const vs_tlnrnr_t& code);
  bool RbelkzAdded(const vs_tlnrnr_t& code) const;

  bool digital_ = false;
  bool descending_[2] = {false, false};
  std::vector<vs_tlnrnr_t> added_belkz_;
  std::vector<std::string> added_rbelkz_;  // sorted by LessHex4, no repeats
};

// The firm numbers of the system and their firm ids (faidlist_get, firmainfo_get).
std::map<unsigned, vs_id_t> ReadFirms();

// Expanded, analogue trunks (template 211).
class CBndlPageHkz : public BndlPage {
 public:
  explicit CBndlPageHkz(CBndlSheet* sheet);

 protected:
  bool on_init_dialog() override;
  bool on_command(int id, unsigned code) override;
  bool on_kill_active() override;

 private:
  std::map<unsigned, vs_id_t> firms_;
  bool loading_ = false;
};

// Expanded, digital trunks (template 210).
class CBndlPageSxx : public BndlPage {
 public:
  explicit CBndlPageSxx(CBndlSheet* sheet);

 protected:
  bool on_init_dialog() override;
  bool on_set_active() override;
  bool on_command(int id, unsigned code) override;
  bool on_kill_active() override;
  void do_data_exchange(platform::ui::DataExchange& dx) override;

 private:
  void FillControls();
  void FillProtocols();
  int FillProtocolExtensions();
  void FillLayers();
  void ShowRecord();

  std::map<unsigned, vs_id_t> firms_;
  vs_intrnr_t loaded_eurornr_{};
  bool loading_ = false;
  bool id_edited_ = false;
};

// The access-code dialog (template 202): mode 1 adds from the service's default, 2 edits.
class CBelkzDialog : public platform::ui::Dialog {
 public:
  CBelkzDialog();
  int mode = 0;
  vs_belkzinfo_t record{};
  vs_bndlinfoX_t bundle{};
  vs_belkzinfo_t ReadFields() const;

 protected:
  bool on_init_dialog() override;
  void do_data_exchange(platform::ui::DataExchange& dx) override;
  bool on_command(int id, unsigned code) override;

 private:
  CACEdit edit_;
  std::string code_, kind_;
  std::array<bool, 7> boxes_{};
  unsigned long version_ = 1;
};

// The backward-seizure dialog (template 205), opened from the access-code page.
class CRbelkzDialog : public platform::ui::Dialog {
 public:
  explicit CRbelkzDialog(const CBndlPageBelkz& page, const std::vector<vs_belkzinfo_t>& listed);
  int mode = 0;
  vs_rbelkzinfo_t record{};
  vs_bndlinfoX_t bundle{};
  vs_rbelkzinfo_t ReadFields() const;

 protected:
  bool on_init_dialog() override;
  void do_data_exchange(platform::ui::DataExchange& dx) override;
  bool on_command(int id, unsigned code) override;
  void on_ok() override;

 private:
  const CBndlPageBelkz& page_;
  const std::vector<vs_belkzinfo_t>& listed_;
  std::vector<std::string> candidates_;
  std::string code_, firms_[4];
};

}  // namespace frvbundledlg
