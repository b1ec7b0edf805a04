// The codec pages of the network-connection sheet (template 105), one per codec table.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "sheet.h"

namespace telvo {
struct ITelvo3;
}

namespace platform::ui {
class DataExchange;
}

namespace frvnodedlg {

inline constexpr int IDD_CODEC = 105;
inline constexpr int IDS_INT_CODEC = 125, IDS_NO_CODEC = 135, IDS_EXT_CODEC = 136, IDS_CODEC_TWICE = 137;
inline constexpr int IDS_PAYLOAD_TWICE = 138, IDS_DTMF_HIGHEST = 139, IDS_DTMF_LOWEST = 140, IDS_DTMF_G723 = 141;
inline constexpr int IDS_VAD_G711 = 142, IDS_QZ5X = 143;
// Row i of the table: codec 154+i, packet size 170+i, payload type 181+i, VAD 136+i, the row's
// radio button 247+i and its bandwidth 1009+i.
inline constexpr int IDC_CODEC = 154, IDC_PACKET = 170, IDC_PAYLOAD = 181, IDC_VAD = 136, IDC_ROW_RADIO = 247;
inline constexpr int IDC_BANDWIDTH = 1009, IDC_UP = 258, IDC_DOWN = 257, IDC_SORT = 1019, IDC_OBLIG = 130;
inline constexpr int IDC_OBLIG_LABEL = 240, IDC_PAYLOAD_LABEL = 241;

// The payload types offered for `codec` at interface version `version`.
std::vector<int> PayloadTypesOf(int codec, unsigned version);
// The process-wide direction of the next bandwidth sort (true: descending).
bool& CodecSortDescending();

class CodecPage final : public NcPage {
 public:
  // `table` 0: the internal table, 1: the external one.
  CodecPage(CNcSheet& sheet, int table);

  void Receive(const NcCommonInfo& common) override;
  void Collect(NcCommonInfo& common, bool& restart) override;
  int table() const { return table_; }
  // Whether the page's set-up failed part way (its table is then not written).
  bool init_failed() const { return init_failed_; }

 protected:
  void Prepare() override;
  void do_data_exchange(platform::ui::DataExchange& dx) override;
  bool on_apply() override;
  bool on_command(int id, unsigned code) override;

 private:
  struct Row {
    vs_codecinfo2_t entry{};
    double bandwidth = 0;
  };
  vs_codecinfo2_t* entries();
  vs_tristate_t& oblig();
  int visible_rows() const;
  const std::vector<unsigned>& sizes_of(telvo::ITelvo3* t3, vs_voipcodec_t codec);
  std::string codec_name(vs_voipcodec_t codec) const;
  std::string selected_text(int id) const;
  vs_voipcodec_t selected_codec(int row) const;
  void FillRows();
  void FillRow(int row);
  void UpdateRowStates();
  void CodecChanged(int row);
  void SwapRows(int a, int b);
  void Move(int step);
  void Sort();
  [[noreturn]] void Refuse(platform::ui::DataExchange& dx, int id, int text);

  int table_;
  Row rows_[10];
  std::vector<vs_voipcodec_t> candidates_;
  std::map<vs_voipcodec_t, std::vector<unsigned>> sizes_;
  int oblig_check_ = 2;
  bool init_failed_ = false;
};

}  // namespace frvnodedlg
