// uishot --module frvsystems --fixture catalogue: the system and group sheets opened through
// ISystemStore::EditSystem and EditSystemGroup on a catalogue of their own (a temporary
// application-data folder and the memory registry, so nothing of the user's is read or written),
// filled with one customer's system, a QRV system and a group. The progress window "connecting"
// is the one of opening a QRV connection, against a QRV server of the fixture's own that opens
// the connection at the first poll.
#include <cstdlib>
#include <optional>
#include <string>

#include "peers/soap_peer.h"
#include "platform/com/runtime.h"
#include "platform/paths.h"
#include "platform/registry/registry.h"
#include "systems/catalogue.h"
#include "remote/qrv.h"
#include "systems/connect.h"
#include "systems/remote.h"
#include "systems/system_store.h"
#include "systems/test_support.h"
#include "uishot_modules.h"

namespace {

using namespace systems;
using platform::com::ComPtr;

class Catalogue {
 public:
  Catalogue() : dir_(platform::make_temp_dir("frvsystems-uishot")) {
    if (const char* v = std::getenv("XDG_DATA_HOME")) saved_ = v;
    ::setenv("XDG_DATA_HOME", dir_.c_str(), 1);
    platform::registry::set_store(platform::registry::make_memory_store());
    testing::ResetCatalogueState();
    CreateSystemStore(nullptr, ISystemStore2::iid, store_.put_void());
  }
  ~Catalogue() {
    store_ = nullptr;
    testing::ResetCatalogueState();
    platform::registry::set_store(nullptr);
    if (saved_) ::setenv("XDG_DATA_HOME", saved_->c_str(), 1);
    else ::unsetenv("XDG_DATA_HOME");
    platform::remove_tree(dir_);
  }
  ISystemStore2* store() const { return store_.get(); }

  GUID system(uint32_t attributes) {
    GUID top{};
    ComPtr<ISystemGroup> group;
    store_->GetSystemGroup(&top, group.put());
    SYSTEMINFO i{};
    i.conntype = CONNTYPE_ETHERNET;
    i.flags = SIF_NAME | SIF_REMARK | SIF_CUSTOMER | SIF_ETHERNETPARAM | SIF_ISDNPARAM;
    SetTextField(i.szName, u"Gebr. Hoffmann Metallbau");
    SetTextField(i.szRemark, u"Main site, maintenance on Tuesdays");
    SetTextField(i.customer.szName, u"Gebr. Hoffmann Metallbau GmbH & Co. KG");
    SetTextField(i.customer.szContact, u"Erika Mustermann");
    SetTextField(i.customer.szCallNum, u"+49 721 123456-0");
    SetTextField(i.customer.szStreet, u"Industriestra\u00dfe 12");
    SetTextField(i.customer.szZip, u"76131");
    SetTextField(i.customer.szCity, u"Karlsruhe");
    SetTextField(i.ethernetparam.szIpAddr, u"192.168.10.20");
    SetTextField(i.isdnparam.szCallNum, u"0721 98765");
    if (group) group->CreateSystem(&i);
    if (attributes) {
      std::lock_guard guard(systems::store::Lock());
      systems::store::FindSystemRecord(i.id).info.attributes = attributes;
    }
    return i.id;
  }
  GUID group() {
    GUID top{};
    ComPtr<ISystemGroup> group;
    store_->GetSystemGroup(&top, group.put());
    SYSTEMGROUPINFO g{};
    g.flags = SGIF_NAME | SGIF_REMARK;
    SetTextField(g.szName, u"Branch offices");
    SetTextField(g.szRemark, u"Systems of the branches in the south");
    if (group) group->CreateSystemGroup(&g);
    return g.id;
  }

 private:
  std::string dir_;
  std::optional<std::string> saved_;
  ComPtr<ISystemStore2> store_;
};

// A QRV server on 127.0.0.1 that makes connection 55 and reports it open at once.
class QrvServer {
 public:
  QrvServer()
      : peer_([](const peers::SoapPeer::Request& r) -> peers::SoapPeer::Answer {
          const auto answer = [&](const std::string& inner) {
            return peers::SoapPeer::Answer{
                200, peers::SoapPeer::envelope("<" + r.operation + "Response xmlns=\"" + remote::qrv::ns("/2010/01/qrv") +
                                               "\">" + inner + "</" + r.operation + "Response>")};
          };
          if (r.operation == "FindOpenConnection") return answer("<FindOpenConnectionResult>false</FindOpenConnectionResult>");
          if (r.operation == "CreateConnection") return answer("<CreateConnectionResult>55</CreateConnectionResult>");
          if (r.operation == "IsOpenConnection") return answer("<IsOpenConnectionResult>true</IsOpenConnectionResult>");
          if (r.operation == "CloseConnection") return answer("");
          return peers::SoapPeer::fault("unexpected " + r.operation);
        }) {}
  // Makes the catalogue use this server (plain HTTP, no tunnel).
  void use() {
    namespace reg = platform::registry;
    const std::string key = reg::join(reg::kRoot, "QRV");
    reg::store().set_value(reg::Hive::CurrentUser, key, "Enabled", reg::Value::dword(1));
    reg::store().set_value(reg::Hive::CurrentUser, key, "UseSshTunnel", reg::Value::dword(0));
    reg::store().set_value(reg::Hive::CurrentUser, key, "Url", reg::Value::string(peer_.url("/qrv/WebServices/qrv.asmx")));
    systems::testing::ResetRemoteSettings();
  }
  ~QrvServer() { systems::testing::ResetRemoteSettings(); }

 private:
  peers::SoapPeer peer_;
};

bool open_progress(UishotOpen& open) {
  if (open.progress != "connecting") return false;
  QrvServer server;
  Catalogue catalogue;
  server.use();
  SYSTEMINFO info{};
  info.id = catalogue.system(SYSTEM_ATTRIBUTE_QRV);
  {
    std::lock_guard guard(systems::store::Lock());
    systems::store::FindSystemRecord(info.id).qrv_system = 7;
  }
  remote_service::OpenQrvConnection(info, false);
  remote_service::CloseQrvConnection(info.id);
  return true;
}

bool open_catalogue(UishotOpen& open) {
  if (!open.progress.empty()) return open_progress(open);
  Catalogue catalogue;
  switch (open.template_id) {
    case 106: case 107: case 108: {
      GUID id = catalogue.system(0);
      catalogue.store()->EditSystem(&id);
      return true;
    }
    case 206: {
      GUID id = catalogue.system(SYSTEM_ATTRIBUTE_QRV);
      catalogue.store()->EditSystem(&id);
      return true;
    }
    case 109: {
      GUID id = catalogue.group();
      catalogue.store()->EditSystemGroup(&id);
      return true;
    }
    case 202: {
      // The login dialog of the store over one online system (drawn, then cancelled).
      catalogue.system(0);
      GUID none{};
      ComPtr<platform::com::IUnknown> connection;
      catalogue.store()->LoginDialog(&none, nullptr, connection.put());
      return true;
    }
    case 204: case 205: {
      std::string name, password;
      RunNameAndPasswordDialog(open.template_id, name, password);
      return true;
    }
    default:
      return false;
  }
}

[[maybe_unused]] const bool registered = uishot_register_module("frvsystems", &systems::SystemsResources) &&
                                         uishot_register_fixture("frvsystems", "catalogue", open_catalogue);

}  // namespace
