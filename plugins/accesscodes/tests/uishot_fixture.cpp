// The fixture with which uishot draws the PIN-code plug-in's pages filled, as a user sees them:
// "pins-v14", an online system of interface version 14 whose server is a FakeTelvo with one
// PIN code, three standard accounts and a call number. The central sheet shows page 201, the
// parameters sheet page 202, the account sheet page 225 and the PIN-code sheet page 226.
#include "accesscodes_fixture.h"
#include "pages.h"
#include "platform/shell/constants.h"
#include "platform/shell/desktop.h"
#include "platform/shell/folder.h"
#include "uishot_modules.h"

namespace accesscodes_test {
namespace {

namespace shell = platform::shell;

// The test fixture's set-up outside a test run, with uishot's own host left in place.
class PinSystem : public AccessCodesTest {
 public:
  PinSystem() {
    use_scripted_host = false;
    SetUp();
    number.mitrnr = vs_bool_true;
    number.mitbelegung = vs_bool_true;
    number.faid = 1;
    frvaccesscodes::SetField(number.rnr.tlnrnr, "390");
    frvaccesscodes::SetField(number.label.tlnname, "PIN desk");
    vs_apppincode_t c = code(1, "123456");
    c.bindung = VS_BINDUNG_RNR;
    frvaccesscodes::SetField(c.egrnr.tlnrnr, "12");
    frvaccesscodes::SetField(c.egname.tlnname, "Reception");
    codes = {c};
    for (uint32_t type : {2u, 3u, 4u}) {
      vs_gebktodef_t a{};
      a.pintyp = static_cast<vs_pintyp_t>(type);
      a.ktopar.kurvennr = static_cast<vs_kurve_t>(2);
      a.ktopar.format = static_cast<vs_ezformat_t>(2);
      a.ktopar.sprache = static_cast<vs_language_t>(2);
      a.ktopar.untalnrdienst = a.ktopar.untalnrprivat = static_cast<vs_ktountamt_t>(2);
      accounts.push_back(a);
    }
    frvaccesscodes::SetField(general.waehrung2, "Ct");
    online(14);
  }
  ~PinSystem() override { TearDown(); }
  void TestBody() override {}

  // Fills the container of the root's sub-folder `kind`, as opening it in the list does.
  void list(uint16_t kind) {
    ComPtr<shell::IShellFolder> root;
    frvaccesscodes::CreateRootFolder(nullptr, shell::IShellFolder::iid, root.put_void());
    ComPtr<shell::IPersistFolder> persist;
    root->QueryInterface(shell::IPersistFolder::iid, persist.put_void());
    const uint8_t empty[2] = {0, 0};
    persist->Initialize(reinterpret_cast<shell::LPCITEMIDLIST>(empty));
    shell::LPITEMIDLIST item = frvaccesscodes::MakeRootItem(kind);
    ComPtr<shell::IShellFolder> sub;
    root->BindToObject(item, nullptr, shell::IShellFolder::iid, sub.put_void());
    shell::free_list(item);
    ComPtr<shell::IEnumIDList> items;
    if (sub && sub->EnumObjects(0, shell::SHCONTF_FOLDERS | shell::SHCONTF_NONFOLDERS, items.put()) == S_OK) {
      shell::LPITEMIDLIST next = nullptr;
      platform::com::ULONG fetched = 0;
      while (items->Next(1, &next, &fetched) == S_OK && fetched == 1) shell::free_list(next);
    }
  }
};

bool open_template(UishotOpen& open) {
  PinSystem system;
  switch (open.template_id) {
    case frvaccesscodes::IDD_CENTRAL:
      frvaccesscodes::ShowCentralSheet(0, frvaccesscodes::IDS_CENTRAL_SHEET);
      return true;
    case frvaccesscodes::IDD_PARAMETERS:
      system.list(0);
      frvaccesscodes::ShowParameterSheet(0, 0);
      return true;
    case frvaccesscodes::IDD_ACCOUNT:
      system.list(1);
      frvaccesscodes::ShowAccountSheet(0, VS_PINTYP_PERSONAL);
      return true;
    case frvaccesscodes::IDD_PIN: {
      system.list(2);
      std::vector<Ferovan::CPidl> items(1);
      shell::LPITEMIDLIST item = frvaccesscodes::MakeKeyItem(frvaccesscodes::kPinTag, 1);
      items[0].Assign(item);
      shell::free_list(item);
      frvaccesscodes::ShowPinSheet(0, items, {});
      return true;
    }
    default:
      return false;
  }
}

[[maybe_unused]] const bool registered =
    uishot_register_module("frvaccesscodes", &frvaccesscodes::module_resources) &&
    uishot_register_fixture("frvaccesscodes", "pins-v14", open_template);

}  // namespace
}  // namespace accesscodes_test
