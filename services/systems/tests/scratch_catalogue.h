// A catalogue of a picture fixture's own (uishot): a temporary application-data folder and the
// memory registry, so that nothing of the user's is read or written, and a SystemStore made by
// its class factory entry; system() adds one customer's system (with the attributes asked for,
// QRV say), group() a group.
#pragma once

#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>

#include "platform/com/runtime.h"
#include "platform/paths.h"
#include "platform/registry/registry.h"
#include "systems/catalogue.h"
#include "systems/system_store.h"
#include "systems/test_support.h"
#include "systems/text_fields.h"

namespace systems_uishot {

using platform::com::ComPtr;
using namespace systems;

// One instance stands for one environment: the variable, the registry store and the catalogue
// state it sets belong to the whole process, so two living at once would overwrite each other's.
class Catalogue {
 public:
  Catalogue() : dir_(platform::make_temp_dir("frvsystems-uishot")) {
    // Copied before setenv replaces the value. An unset variable leaves saved_ empty, which the
    // destructor tells apart from one set to an empty text.
    if (const char* v = std::getenv("XDG_DATA_HOME")) saved_ = v;
    ::setenv("XDG_DATA_HOME", dir_.c_str(), 1);
    platform::registry::set_store(platform::registry::make_memory_store());
    // The folder and the registry are switched first, so that the store made next starts from
    // emptied state and finds both in place.
    systems::testing::ResetCatalogueState();
    CreateSystemStore(nullptr, ISystemStore2::iid, store_.put_void());
  }
  ~Catalogue() {
    // Released by hand: as a member it would go only after this body, when state, registry and
    // folder are already gone.
    store_ = nullptr;
    systems::testing::ResetCatalogueState();
    platform::registry::set_store(nullptr);
    if (saved_) ::setenv("XDG_DATA_HOME", saved_->c_str(), 1);
    else ::unsetenv("XDG_DATA_HOME");
    platform::remove_tree(dir_);
  }
  ISystemStore2* store() const { return store_.get(); }

  GUID system(uint32_t attributes) {
    // The all-zero GUID names the top level, so the new system lies directly under it.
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
    // CreateSystem has put the new id into i by now. The attributes go straight into the stored
    // record, under the store's lock; 0 leaves the record as created.
    if (attributes) {
      std::lock_guard guard(store::Lock());
      store::FindSystemRecord(i.id).info.attributes = attributes;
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

}  // namespace systems_uishot
