// The About box of the program (template 221) and its class CFrvAboutDialog, which any plug-in
// opens by class id through IFrvDialog, and the collect-systems dialog (template 263) that asks
// for the broadcast address before the root folder searches the LAN for telephone systems.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "platform/com/runtime.h"
#include "ui/dialog.h"

namespace frvtop {

inline constexpr platform::com::CLSID CLSID_FrvAboutDialog =
    platform::com::make_guid("A307133B-06BD-11D3-AD86-00E02935D8C8");

// The class rows of the About box for the module's object map.
std::span<const platform::com::ClassInfo> about_dialog_classes();

// The version line of the About box: "Version: _ZLT<version>" (string 57345) and " (x64)" in a
// 64-bit build.
std::string about_version_line();

// The licence agreement beside the module's folder: "<module dir>/../QY4hEULA.rtf"; nothing when
// the module's file cannot be found.
std::optional<std::string> licence_file();

// The proposed broadcast address for an interface address a.b.c.d (a<<24|...): a.b.255.255;
// 0.0.255.255 when the computer has no address.
std::array<uint8_t, 4> proposed_broadcast(std::optional<uint32_t> host_address);
// The first IPv4 address of an interface that is up and not a loopback, from getifaddrs.
std::optional<uint32_t> first_host_address();

// Asks for the broadcast address. After IDOK, `address` holds it as "a.b.c.d".
class CollectSystemsDialog : public platform::ui::Dialog {
 public:
  explicit CollectSystemsDialog(std::optional<uint32_t> host_address = first_host_address());
  std::string address;

 protected:
  bool on_init_dialog() override;
  void on_ok() override;

 private:
  std::optional<uint32_t> host_address_;
};

}  // namespace frvtop
