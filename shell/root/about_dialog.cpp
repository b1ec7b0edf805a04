// The About box (template 221) with its class, and the collect-systems dialog (template 263).
#include "frvtop/about_dialog.h"

#include <arpa/inet.h>
#include <dlfcn.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <cstdio>
#include <filesystem>

#include "ferovan/folder_interfaces.h"
#include "ferovan/manage_system.h"
#include "frvtools/addresses.h"
#include "frvtop_res.h"
#include "ui/host.h"
#include "ui/resources.h"

namespace ui = platform::ui;
using namespace platform::com;

namespace frvtop {
namespace {

constexpr int kAboutTemplate = 221, kCollectTemplate = 263;
constexpr int kIdVersion = 234, kIdLicence = 282, kIdAddress = 269;
constexpr int kIdsVersion = 57345, kIdsNoBroadcast = 48101;
constexpr const char* kLicenceFile = "QY4hEULA.rtf";

ui::ResourceRef root_module() { return ui::ResourceRef{&frvtop_resources()}; }

class AboutDialog : public ui::Dialog {
 public:
  AboutDialog() : ui::Dialog(root_module(), kAboutTemplate) {}

 protected:
  bool on_init_dialog() override {
    ui::Dialog::on_init_dialog();
    set_text(kIdVersion, about_version_line());
    return true;
  }

  intptr_t on_notify(int id, const ui::NotifyBase& block) override {
    // The box stays open whatever happens to the document: a missing licence file is not reported.
    if (id == kIdLicence && block.code == ui::NM_CLICK) {
      if (auto file = licence_file()) ui::host().open_document(*file);
    }
    return 0;
  }
};

class CFrvAboutDialog : public ComObject<CFrvAboutDialog, Ferovan::IFrvDialog>, public CFrvManageSystem {
 public:
  HRESULT query(REFIID riid, void** ppv) { return qi_lookup({qi_entry<Ferovan::IFrvDialog>(this)}, riid, ppv); }

  HRESULT DoModal(platform::shell::HWND parent) override {
    CallScope scope(*this);
    try {
      AboutDialog dialog;
      return static_cast<HRESULT>(dialog.do_modal(parent));
    } catch (const std::exception&) {
      return E_FAIL;
    }
  }
};

HRESULT create_about_dialog(IUnknown* outer, REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  if (outer) return CLASS_E_NOAGGREGATION;
  auto* object = new CFrvAboutDialog;
  object->AddRef();
  HRESULT hr = object->QueryInterface(riid, ppv);
  object->Release();
  return hr;
}

const ClassInfo kClasses[] = {
    {CLSID_FrvAboutDialog, "FrvAboutDialog.1", "FrvAboutDialog", "FrvAboutDialog Class", "Apartment",
     &create_about_dialog, nullptr},
};

}  // namespace

std::span<const ClassInfo> about_dialog_classes() { return kClasses; }

std::string about_version_line() {
  char version[5] = {};
  FrvGetZltVersionFromRegistry(version, sizeof version);
  std::string line = ui::load_string(root_module(), kIdsVersion);
  if (auto at = line.find("%s"); at != std::string::npos) line.replace(at, 2, version);
  if constexpr (sizeof(void*) == 8) line += " (x64)";
  return line;
}

std::optional<std::string> licence_file() {
  Dl_info info{};
  if (!::dladdr(reinterpret_cast<void*>(&licence_file), &info) || !info.dli_fname || !*info.dli_fname)
    return std::nullopt;
  std::error_code ec;
  auto module = std::filesystem::absolute(info.dli_fname, ec);
  if (ec) return std::nullopt;
  return (module.parent_path() / ".." / kLicenceFile).lexically_normal().string();
}

std::array<uint8_t, 4> proposed_broadcast(std::optional<uint32_t> host_address) {
  const uint32_t a = host_address.value_or(0);
  return {static_cast<uint8_t>(a >> 24), static_cast<uint8_t>(a >> 16), 255, 255};
}

std::optional<uint32_t> first_host_address() {
  ifaddrs* list = nullptr;
  if (::getifaddrs(&list) != 0) return std::nullopt;
  std::optional<uint32_t> found;
  for (ifaddrs* it = list; it && !found; it = it->ifa_next) {
    if (!it->ifa_addr || it->ifa_addr->sa_family != AF_INET) continue;
    if ((it->ifa_flags & IFF_LOOPBACK) || !(it->ifa_flags & IFF_UP)) continue;
    const uint32_t address = ntohl(reinterpret_cast<const sockaddr_in*>(it->ifa_addr)->sin_addr.s_addr);
    if ((address >> 24) == 127) continue;
    found = address;
  }
  ::freeifaddrs(list);
  return found;
}

CollectSystemsDialog::CollectSystemsDialog(std::optional<uint32_t> host_address)
    : ui::Dialog(root_module(), kCollectTemplate), host_address_(host_address) {}

bool CollectSystemsDialog::on_init_dialog() {
  ui::Dialog::on_init_dialog();
  set_address(kIdAddress, proposed_broadcast(host_address_));
  return true;
}

void CollectSystemsDialog::on_ok() {
  const ui::Control& field = ctl(kIdAddress);
  // An emptied control would send the search to 0.0.0.0; the user is asked for an address instead.
  if (field.ip_blank) {
    ui::message_box(handle(), ui::load_string(root_module(), kIdsNoBroadcast), title(), ui::MB_OK | ui::MB_ICONWARNING);
    set_focus(kIdAddress);
    return;
  }
  char text[16];
  std::snprintf(text, sizeof text, "%u.%u.%u.%u", field.ip[0], field.ip[1], field.ip[2], field.ip[3]);
  address = text;
  end_dialog(ui::IDOK);
}

}  // namespace frvtop
