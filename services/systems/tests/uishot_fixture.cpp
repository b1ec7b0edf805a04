// uishot --module frvsystems --fixture catalogue: the system and group sheets opened through
// ISystemStore::EditSystem and EditSystemGroup on a catalogue of their own (a temporary
// application-data folder and the memory registry, so nothing of the user's is read or written),
// filled with one customer's system, a QRV system and a group.
#include <cstdlib>
#include <optional>
#include <string>

#include "platform/com/runtime.h"
#include "platform/paths.h"
#include "platform/registry/registry.h"
#include "systems/catalogue.h"
#include "systems/connect.h"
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

bool open_catalogue(UishotOpen& open) {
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
