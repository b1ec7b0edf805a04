// The codec rules page: up to ten codec rows of a SIP trunk or tie line (codec, packet size,
// payload type, VAD, the bandwidth a row costs) under the rules of the service interface
// version, as the "Codec" tab of the provider sheet and as the codec step of the provider wizard.
// Other plug-ins with codec pages of the same design link it and carry the same template ids of
// their own module: the page's strings are looked up in the module the page is made for.
#pragma once

#include <vector>

#include <telvoidl/telvo.h>

#include "ui/property_sheet.h"

namespace frvprovider {

// The codec settings a sheet or wizard keeps: one record below interface version 11, the
// ten-row table from 11 on.
struct CodecData {
  vs_codecinfo_t info{};
  vs_codectable_t table{};
};

// String ids of the page in its module.
inline constexpr int IDS_NO_CODEC = 101;
inline constexpr int IDS_CODEC_TWICE = 118;
inline constexpr int IDS_PAYLOAD_TWICE = 120;
inline constexpr int IDS_DTMF_FIRST = 122;
inline constexpr int IDS_DTMF_LAST = 123;
inline constexpr int IDS_DTMF_G723 = 125;
inline constexpr int IDS_G711_VAD = 131;
inline constexpr int IDS_CODEC_TITLE = 149;
inline constexpr int IDS_YR50 = 150;
inline constexpr int IDS_CODEC_SUBTITLE = 151;

// Control ids of the page's templates.
inline constexpr int IDD_CODEC_SHEET = 206;
inline constexpr int IDD_CODEC_WIZARD = 199;
inline constexpr int kCodecBoxes[10] = {169, 171, 172, 175, 177, 179, 181, 183, 193, 196};
inline constexpr int kPacketBoxes[10] = {170, 173, 174, 176, 178, 180, 182, 184, 194, 197};
inline constexpr int kPayloadBoxes[10] = {152, 153, 154, 155, 156, 158, 160, 162, 164, 166};
inline constexpr int kVadBoxes[10] = {185, 187, 186, 188, 189, 190, 191, 192, 195, 198};
inline constexpr int kFirstPriority = 247, kLastPriority = 256;
inline constexpr int kFirstBandwidth = 1009;
inline constexpr int IDC_CODEC_UP = 258, IDC_CODEC_DOWN = 257, IDC_CODEC_SORT = 1019, IDC_CODEC_OBLIG = 200;
inline constexpr int IDC_CODEC_OBLIG_LABEL = 240, IDC_CODEC_PAYLOAD_LABEL = 242;

class CodecRulesPage : public platform::ui::PropertyPage {
 public:
  // `data` belongs to the sheet or wizard. The wizard page writes into it when it is left; the
  // sheet page hands its rows over through ReadCodecInfo/ReadCodecTable when the sheet saves.
  CodecRulesPage(platform::ui::ResourceRef module, CodecData& data, bool wizard);

  // True once the page was filled completely; a page whose filling failed has nothing to save.
  bool loaded() const { return loaded_; }
  // The sheet page's own change mark (set by every edit), cleared by the sheet after the write.
  bool changed() const { return changed_; }
  void clear_changed() {
    changed_ = false;
    set_modified(false);
  }
  vs_codecinfo_t ReadCodecInfo() const;
  vs_codectable_t ReadCodecTable() const;

 protected:
  bool on_init_dialog() override;
  void do_data_exchange(platform::ui::DataExchange& dx) override;
  bool on_command(int id, unsigned code) override;
  bool on_set_active() override;
  bool on_kill_active() override;
  bool on_apply() override;

 private:
  struct Row {
    int number;
    vs_codecinfo2_t entry;
    double bandwidth;
  };
  int RowOfBox(int id, const int (&boxes)[10]) const;
  int CodecOfRow(int row) const;
  void ShowRows();
  void UpdateRowStates();
  void CodecChanged(int row);
  void Move(int by);
  void Sort();
  void Changed();
  void Validate(platform::ui::DataExchange& dx);
  [[noreturn]] void Fail(platform::ui::DataExchange& dx, int message, int focus);
  int CheckedRow() const;
  bool& SortHighestFirst() const;

  CodecData& data_;
  bool wizard_;
  unsigned version_ = 10;
  int oblig_ = 0;
  std::vector<Row> rows_;
  bool loaded_ = false;
  bool changed_ = false;
};

}  // namespace frvprovider
