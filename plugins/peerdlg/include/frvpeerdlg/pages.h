// The pages of the Q.SIG-over-IP sheet and the two code dialogs of its occupancy-code page.
// Each page edits the sheet's merged entry in place; the sheet writes it (sheet.h).
#pragma once

#include <array>
#include <map>
#include <string>
#include <vector>

#include "frvpeerdlg/records.h"
#include "frvpeerdlg/sheet.h"
#include "frvtools/call_number_edit.h"
#include "ui/dialog.h"

namespace frvpeerdlg {

// General (template 101): name, linked system's address, VoIP module, ports, barred state.
class CQsigipPageAllg : public QsigipPage {
 public:
  CQsigipPageAllg(CQsigipSheet* sheet, uint32_t count, QsigipEntry* entry);

 protected:
  bool on_init_dialog() override;
  void do_data_exchange(platform::ui::DataExchange& dx) override;
  bool on_command(int id, unsigned code) override;

 private:
  struct VoipModule {
    vs_bg_t bg;
    vs_ipaddr_t ip;
  };
  bool CollectModules();

  uint32_t count_;
  QsigipEntry* entry_;
  std::string name_;
  unsigned ref_port_, ref_partner_port_;
  bool port_confirmed_ = false;
  int barred_ = 0;
  std::map<int, VoipModule> modules_;
  bool loading_ = false;
};

// The controls and texts of a codec page: the sheet's or the wizard's.
struct CodecPageIds {
  std::array<int, 10> codec, packet, payload, vad;
  int oblig, oblig_label, payload_label, up, down, sort;
  int no_codec, twice, payload_twice, dtmf_first, dtmf_last, dtmf_g723, vad_g711, yr50;
};

// Codec (template 105): up to ten codec rows in priority order, checked by CheckRows.
class CQsigipPageCodec : public QsigipPage {
 public:
  CQsigipPageCodec(CQsigipSheet* sheet, uint32_t count, QsigipEntry* entry);

  // The rule check of a save: true when the rows may be written; else the message has been
  // shown and the failing control has the focus.
  bool CheckRows();

 protected:
  // A page on template `template_id` of `module` with the controls and texts of `ids`; the
  // wizard's page loads its rows from the entry at every activation and offers Back and Next.
  CQsigipPageCodec(platform::ui::ResourceRef module, int template_id, const CodecPageIds& ids, const char* topic,
                   QsigipEntry* entry, bool wizard);
  bool on_init_dialog() override;
  bool on_set_active() override;
  void do_data_exchange(platform::ui::DataExchange& dx) override;
  bool on_command(int id, unsigned code) override;

 private:
  int codec_id(int r) const { return ids_.codec[static_cast<size_t>(r)]; }
  int packet_id(int r) const { return ids_.packet[static_cast<size_t>(r)]; }
  int payload_id(int r) const { return ids_.payload[static_cast<size_t>(r)]; }
  int vad_id(int r) const { return ids_.vad[static_cast<size_t>(r)]; }
  std::string Text(int id) const { return platform::ui::load_string(module(), id); }
  void LoadRows();
  struct CodecRow {
    uint32_t row;
    vs_codecinfo2_t info;
    double bandwidth;
  };
  vs_voipcodec_t GetCodec(int row) const;
  void FillPacketSizes(int row, vs_voipcodec_t codec);
  void FillPayloadTypes(int row, vs_voipcodec_t codec);
  void ShowBandwidth(int row, vs_voipcodec_t codec, int packet);
  void SelectDefaultPacketSize(int row, vs_voipcodec_t codec);
  void SelectDefaultPayloadType(int row, vs_voipcodec_t codec);
  const std::vector<int>& PacketSizes(vs_voipcodec_t codec);
  void ShowRows();
  void EnableRows();
  int SelectedRowButton() const;
  void Move(int delta);
  void SortByBandwidth();
  bool Fail(int message, int focus);
  int RowCount() const { return version_ < 11 ? 1 : 10; }

  const CodecPageIds& ids_;
  bool wizard_;
  QsigipEntry* entry_;
  unsigned long version_ = 1;
  int oblig_ = 0;
  std::vector<CodecRow> rows_;
  std::vector<vs_voipcodec_t> codecs_;
  std::map<int, std::vector<int>> packet_sizes_;
  bool initialised_ = false;
  bool loading_ = false;
  int fail_focus_ = 0;
};

// The wizard's codec page (template 246 of `module`, the wizard's control and string ids).
class CQsigipWizCodecPage : public CQsigipPageCodec {
 public:
  CQsigipWizCodecPage(platform::ui::ResourceRef module, QsigipEntry* entry);
};

// Trunk group (template 103): the connection's IP trunk group and its switch text.
struct BndlPageIds {
  int country, location, access, vkr, mode, gganr, keepalive, switch_text, protocol, protocolex, konfig, amtsber;
  int tei, fvlayer, timesync, show, shown, linked, rr_cf, rr_ho, busy, prefix1, prefix2, icon;  // 0: none
};

class CQsigipPageBndl : public QsigipPage {
 public:
  CQsigipPageBndl(CQsigipSheet* sheet, uint32_t count, QsigipEntry* entry, vs_swschalter3_t* switch_text);

 protected:
  // A page on template `template_id` of `module` with the controls of `ids`. The wizard's page
  // selects the record's values at every activation and offers Back and Next; it writes neither
  // the display flag nor the busy indication.
  CQsigipPageBndl(platform::ui::ResourceRef module, int template_id, const BndlPageIds& ids, QsigipEntry* entry,
                  vs_swschalter3_t* switch_text, bool wizard);
  bool on_init_dialog() override;
  bool on_set_active() override;
  void do_data_exchange(platform::ui::DataExchange& dx) override;
  bool on_command(int id, unsigned code) override;

 private:
  void FillLists();
  void SelectValues();
  void EnableMonitoring();

  const BndlPageIds& ids_;
  bool wizard_;
  QsigipEntry* entry_;
  vs_swschalter3_t* switch_;
  unsigned long version_ = 1;
  std::string country_, location_, access_, keepalive_, switch_text_, tei_, linked_, shown_;
  int time_sync_ = 0, show_ = 0, rerouting_cf_ = 0, rerouting_ho_ = 0, busy_ = 0;
  bool loading_ = false;
};

// The wizard's trunk-group page (template 213 of `module`); `switch_text` is null below
// interface version 10.
class CQsigipWizBndlPage : public CQsigipPageBndl {
 public:
  CQsigipWizBndlPage(platform::ui::ResourceRef module, QsigipEntry* entry, vs_swschalter3_t* switch_text);
};

// The controls and texts of a bandwidth page: the sheet's or the wizard's.
struct BwPageIds {
  int limit, by_bandwidth, bandwidth, by_connections, connections;
  int activate, activate_caption, too_many, too_many_caption;
};

// Bandwidth, first generation (sheet template 104; the wizard's twin CQsigipWizBwLimitPage on
// template 247 of the wizard's module): a limit by bandwidth or by number of connections, each
// computed from the other.
class CQsigipPageBwLimit : public QsigipPage {
 public:
  CQsigipPageBwLimit(CQsigipSheet* sheet, uint32_t count, QsigipEntry* entry);

 protected:
  CQsigipPageBwLimit(platform::ui::ResourceRef module, int template_id, const BwPageIds& ids, const char* topic,
                     HelpMap map, QsigipEntry* entry, bool wizard);
  bool on_init_dialog() override;
  void do_data_exchange(platform::ui::DataExchange& dx) override;
  bool on_command(int id, unsigned code) override;
  // The opening steps: limits, maximum, mode and feature flag. The sheet's page opens silently;
  // the wizard's shows each error and takes 9999 as the maximum when it cannot be read.
  bool Open();

 private:
  void BandwidthMode();
  void ConnectionsMode();
  void LimitChanged();
  void Compute(bool from_bandwidth);

  const BwPageIds& ids_;
  bool wizard_;
  QsigipEntry* entry_;
  int check_ = 0;
  bool by_bandwidth_ = true, by_connections_ = false;
  unsigned max_connections_ = 0;
  bool max_known_ = false;
  int feature_ = 2;
  std::string bandwidth_, connections_;
  bool loading_ = false;
};

// The wizard's first-generation page (template 247 of `module`): opened at its first
// activation; every activation offers Back and Next.
class CQsigipWizBwLimitPage : public CQsigipPageBwLimit {
 public:
  CQsigipWizBwLimitPage(platform::ui::ResourceRef module, QsigipEntry* entry);

 protected:
  bool on_init_dialog() override;
  bool on_set_active() override;

 private:
  bool opened_ = false;
};

// Bandwidth, second generation (template 248, in the sheet's module and with other control ids
// in the wizard's): a bandwidth limit with the range of connections the service calculates.
class QsigipPageBwLimitRel5 : public QsigipPage {
 public:
  QsigipPageBwLimitRel5(CQsigipSheet* sheet, uint32_t count, QsigipEntry* entry);

 protected:
  QsigipPageBwLimitRel5(platform::ui::ResourceRef module, const BwPageIds& ids, const char* topic, HelpMap map,
                        QsigipEntry* entry);
  bool on_init_dialog() override;
  void do_data_exchange(platform::ui::DataExchange& dx) override;
  bool on_command(int id, unsigned code) override;

 private:
  void Calculate();
  void SetEnabling();

  const BwPageIds& ids_;
  QsigipEntry* entry_;
  int check_ = 0;
  int feature_ = 2;
  std::string bandwidth_;
  bool loading_ = false;
};

// The wizard's second-generation page (template 248 of `module`).
class QsigipWizBwLimitRel5Page : public QsigipPageBwLimitRel5 {
 public:
  QsigipWizBwLimitRel5Page(platform::ui::ResourceRef module, QsigipEntry* entry);

 protected:
  bool on_set_active() override;
};

// Asks to switch bandwidth management on and does so on Yes; true when it is on afterwards.
bool ActivateBandwidthManagement(QsigipPage& page, int text, int caption);

// Occupancy codes (template 102): the trunk group's access codes and backward seizures.
class CQsigipPageBelkz : public QsigipPage {
 public:
  CQsigipPageBelkz(CQsigipSheet* sheet, std::vector<vs_belkzinfo_t>* belkz, std::vector<vs_rbelkzinfo_t>* rbelkz);

  std::vector<vs_tlnrnr_t> GetNewBelkzCodes() const { return new_belkz_; }
  // The tenants (1..4, ascending) whose connection type in `record` collides with those of the
  // other backward seizures (all but the one with `old_code`).
  int FindVerbartCollisions(const vs_tlnrnr_t& old_code, const vs_rbelkzinfo_t& record, std::vector<int>& tenants) const;

 protected:
  bool on_init_dialog() override;
  bool on_command(int id, unsigned code) override;
  intptr_t on_notify(int id, const platform::ui::NotifyBase& block) override;

 private:
  unsigned Limit(bool backward) const;
  void FillBelkz(bool reset = true);
  void FillRbelkz(bool reset = true);
  void UpdateButtons();
  void AddBelkz();
  void EditBelkz();
  void RemoveBelkz();
  void AddRbelkz();
  void EditRbelkz();
  void RemoveRbelkz();
  // Sorts one list by its sort state.
  void SortBy(bool backward);

  std::vector<vs_belkzinfo_t>* belkz_;
  std::vector<vs_rbelkzinfo_t>* rbelkz_;
  std::vector<vs_tlnrnr_t> new_belkz_, new_rbelkz_;
  int key_[2] = {0, 0};
  bool descending_[2] = {false, false};
};

// The access-code dialog (template 100): mode 1 new from the service's default, 2 edit.
class CBelkzDialog : public platform::ui::Dialog {
 public:
  CBelkzDialog();
  int mode = 0;
  vs_belkzinfo_t record{};
  vs_ipbndlinfo_t bundle{};
  vs_belkzinfo_t ReadFields() const;

 protected:
  bool on_init_dialog() override;
  void do_data_exchange(platform::ui::DataExchange& dx) override;
  bool on_command(int id, unsigned code) override;

 private:
  bool ValidCode();
  CACEdit edit_;
  std::string code_, kind_;
  bool boxes_[7] = {};
  unsigned long version_ = 1;
};

// The backward-seizure dialog (template 108), opened from the occupancy-code page.
class CRbelkzDialog : public platform::ui::Dialog {
 public:
  explicit CRbelkzDialog(const CQsigipPageBelkz& page);
  int mode = 0;
  vs_rbelkzinfo_t record{};
  vs_ipbndlinfo_t bundle{};
  vs_rbelkzinfo_t ReadFields() const;

 protected:
  bool on_init_dialog() override;
  void do_data_exchange(platform::ui::DataExchange& dx) override;
  bool on_command(int id, unsigned code) override;
  void on_ok() override;

 private:
  const CQsigipPageBelkz& page_;
  std::vector<std::string> candidates_;
  std::string code_, firms_[4];
};

}  // namespace frvpeerdlg
