// The fixture with which uishot draws page 114 through its own class over the fake server of
// the tests: "group", a group of master key 201 with further keys on two terminals.
#include "multikeys_fixture.h"
#include "multikeysdlg.h"
#include "uishot_modules.h"

namespace multikeys_test {
namespace {

class Fixture : public MultikeysTest {
 public:
  Fixture() {
    use_scripted_host = false;
    SetUp();
    terminal("20", "Reception", VS_EGTYP_KEYTEL);
    terminal("11", "Hall");
    terminal("12", "Laboratory");
  }
  ~Fixture() override { TearDown(); }
  void TestBody() override {}
  void run() {
    const Group g = group(1, "201", "20", {"11", "12"}, VS_TEAMTYP_NONE, "Anna Berger");
    com::ComPtr<Ferovan::IFrvmultikeysdlg> d;
    frvmultikeysdlg::CMfsDialog::create(nullptr, Ferovan::IFrvmultikeysdlg::iid, d.put_void());
    vs_mfsinfo_t r = g.info;
    std::vector<vs_mfsta_t> keys = g.keys;
    r.mehrfachtalist = {static_cast<u_int>(keys.size()), keys.data()};
    d->SetMfsInfo(&r);
    d->DoModal(0);
  }
};

bool open_template(UishotOpen& open) {
  if (open.template_id != frvmultikeysdlg::IDD_PAGE) return false;
  Fixture fixture;
  fixture.run();
  return true;
}

[[maybe_unused]] const bool registered =
    uishot_register_module("frvmultikeysdlg", &frvmultikeysdlg::module_resources) &&
    uishot_register_fixture("frvmultikeysdlg", "group", open_template, {{114, {125}}});

}  // namespace
}  // namespace multikeys_test
