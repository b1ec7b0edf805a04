// The options sheet of the program (caption string 107): the remote-management (QRV) page with
// its service test, the Kelmora page and the advanced options page. Settings live in the user's
// registry below the installation's root (keys "QRV" and "Kelmora") and in the five user options
// of the utilities library.
#pragma once

#include <array>
#include <string>

#include "ui/property_sheet.h"

namespace frvtop {

// The QRV service URL used when none is stored.
inline constexpr const char* kDefaultQrvUrl = "https://qrv.halbrick.com/qrv/WebServices/qrv.asmx";

// What the sheet shows and writes back.
struct OptionsSettings {
  std::string qrv_url;
  int qrv_enabled = 0;
  std::string kelmora_url;
  std::array<int, 5> options{0, 1, 1, 1, 1};  // in the order of CFrvOptions, each 0 or 1
};

// Reads the settings: unusable registry values fall back to their defaults, failing options to
// (0, 1, 1, 1, 1).
OptionsSettings read_options_settings();

class CZltPropSheet : public platform::ui::PropertySheet {
 public:
  CZltPropSheet();
  ~CZltPropSheet() override;

  // Writes every setting of the pages once per OK or Apply (the first created page does it);
  // false, after showing what failed, when something could not be stored.
  bool save_from(const platform::ui::PropertyPage& page);

 private:
  class QrvPage;
  class KelmoraPage;
  class AdvancedPage;
  bool save();

  QrvPage* qrv_ = nullptr;
  KelmoraPage* kelmora_ = nullptr;
  AdvancedPage* advanced_ = nullptr;
};

// The root folder's command "ZLT &Options...": runs the sheet modally.
int ShowOptionsSheet(platform::ui::Handle parent);

}  // namespace frvtop
