// Pieces the provider sheet and the provider wizard share: their control ids, the service
// session they open, the number fields, and the two seizure-code dialogs.
#pragma once

#include <string>

#include <telvoidl/telvo_interfaces.h>

#include "frvtools/service_session.h"
#include "frvtools/telvo_for.h"
#include "provider.h"
#include "ui/data_exchange.h"
#include "ui/dialog.h"

namespace frvprovider {

inline constexpr int IDD_GENERAL = 161, IDD_EXTENDED = 163, IDD_SEIZURE = 165, IDD_TRUNK_TYPE = 208;
inline constexpr int IDD_BELKZ = 203, IDD_RBELKZ = 204;
inline constexpr int IDD_WIZ_GENERAL = 157, IDD_WIZ_SEIZURE = 159, IDD_WIZ_TRUNK_TYPE = 207;
inline constexpr int IDD_WIZ_WELCOME_TRUNK = 127, IDD_WIZ_WELCOME_TIE = 209;
inline constexpr int IDD_WIZ_DONE_TRUNK = 131, IDD_WIZ_DONE_TIE = 210;

// General page (sheet and wizard).
inline constexpr int IDC_NAME = 207, IDC_DOMAIN = 208, IDC_PROXY = 209, IDC_PROXY_PORT = 239, IDC_STUN = 210,
                     IDC_STUN_PORT = 211, IDC_STUN_REQUEST = 218, IDC_SELECTION = 214, IDC_TIMEOUT = 215,
                     IDC_BOARD = 216, IDC_STUN_LABEL = 254, IDC_STUN_PORT_LABEL = 255, IDC_TIMEOUT_LABEL = 257,
                     IDC_TIMEOUT_UNIT = 256;
// Extended page.
inline constexpr int IDC_TRUNK_SWITCHES = 220, IDC_SWITCHES = 221, IDC_KEEPALIVE = 269, IDC_OWN_PORT = 268,
                     IDC_CLIR = 274, IDC_CLIP_HEADER = 275, IDC_CLIP_MODE = 277, IDC_CLIP_VALUE = 272,
                     IDC_DISPLAY = 258, IDC_DISPLAY_TEXT = 217, IDC_BUSY = 259, IDC_TENANT = 234;
// Trunk type page (sheet and wizard).
inline constexpr int IDC_TRUNK_TYPE = 243, IDC_AUTHENTICATION = 246, IDC_REGISTRATION = 244, IDC_MAX_REG_LABEL = 249,
                     IDC_MAX_REG = 245, IDC_UA_MODE = 247, IDC_UA_MODE_LABEL = 250, IDC_DDI_TYPE = 248,
                     IDC_DDI_TYPE_LABEL = 251, IDC_PREFIX_LENGTH = 272, IDC_PREFIX_LENGTH_LABEL = 273,
                     IDC_DDI_HEADER = 252, IDC_DDI_HEADER_LABEL = 270, IDC_DDI_VALUE = 269, IDC_DDI_VALUE_LABEL = 271;
// Seizure page and dialogs; the wizard's seizure page.
inline constexpr int IDC_BELKZ_LIST = 219, IDC_BELKZ_ADD = 222, IDC_BELKZ_EDIT = 225, IDC_BELKZ_DELETE = 223,
                     IDC_RBELKZ_LIST = 238, IDC_RBELKZ_ADD = 228, IDC_RBELKZ_EDIT = 235, IDC_RBELKZ_DELETE = 232;
inline constexpr int IDC_BELKZ_CODE = 219, IDC_PRIVATE = 226, IDC_INTERNAL = 230, IDC_TRUNK = 233, IDC_TIE = 236,
                     IDC_LINE_TYPE = 258, IDC_LINE_TYPE_LABEL = 259;
inline constexpr int IDC_RBELKZ_CODE = 238, IDC_CALL_TYPE = 229;
inline constexpr int IDC_WIZ_TITLE = 112;

inline constexpr uint32_t kMaskInternal = 0x01, kMaskTrunk = 0x10, kMaskTie = 0x20, kMaskPrivate = 0x40;

// The service object of one load or save: ITelvo10 and the later interfaces it answers.
struct ProviderSession {
  frvtools::TelvoSession session;
  platform::com::ComPtr<telvo::ITelvo10> t10;
  platform::com::ComPtr<telvo::ITelvo11> t11;
  platform::com::ComPtr<telvo::ITelvo14> t14;
  platform::com::ComPtr<telvo::ITelvo15> t15;
  ProviderSession();
};

// An unsigned number field: the text must be a number of at most `digits` digits, within
// [lo, hi] when `ranged`; otherwise a message and the exchange fails with the focus there.
void NumberField(platform::ui::DataExchange& dx, int id, uint32_t& value, uint32_t lo, uint32_t hi, bool ranged);

// The seizure-code dialog: the code, the four traffic kinds, and the line type for a tie line.
class BelkzDialog : public platform::ui::Dialog {
 public:
  BelkzDialog(const vs_belkzinfo_t& entry, uint32_t trunktype);
  vs_belkzinfo_t entry;

 protected:
  bool on_init_dialog() override;
  void do_data_exchange(platform::ui::DataExchange& dx) override;

 private:
  uint32_t trunktype_;
  std::string code_, line_type_;
  int checks_[4] = {};
};

// The backward seizure-code dialog: the code and the type of call of tenant 1.
class RbelkzDialog : public platform::ui::Dialog {
 public:
  explicit RbelkzDialog(const vs_rbelkzinfo_t& entry);
  vs_rbelkzinfo_t entry;

 protected:
  bool on_init_dialog() override;
  void do_data_exchange(platform::ui::DataExchange& dx) override;

 private:
  std::string code_;
  int call_ = -1;
};

}  // namespace frvprovider
