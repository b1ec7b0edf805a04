// The fixture with which uishot draws the wizard's pages through its own class over the dialog
// tests' fake server ("connection"): a system of interface version 11 for most pages, 10 for the
// first bandwidth page, 12 for the second and 4 for the fatal-error page. uishot presses Next
// until the page asked for shows.
#include "ferovan/dialog_classes.h"
#include "peer_fixture.h"
#include "uishot_modules.h"
#include "wizard.h"

namespace peerassist_test {
namespace {

using namespace peerdlg_test;

class Fixture : public PeerTest {
 public:
  explicit Fixture(int version) {
    SetUp();
    release_host();
    online(version);
    auto& s = *server_.get();
    s.on<&ITelvo11::qsigipinfo3_default>([](vs_qsigipinfo2_default_arg_t*, vs_qsigipinfo3_t** out) {
      vs_qsigipinfo3_t r = connection(0, "Branch office", 4);
      r.qsigipid = vs_id_t{};
      r.belkzinfo_default.belkz = code("85");
      *out = task_copy(r);
      return S_OK;
    });
    s.on<&ITelvo8::qsigipinfo2_default>([](vs_qsigipinfo2_default_arg_t*, vs_qsigipinfo2_t** out) {
      vs_qsigipinfo2_t r{};
      frvpeerdlg::ReduceQsigipRecordEx(r, connection(0, "Branch office", 4));
      *out = task_copy(r);
      return S_OK;
    });
    s.on<&ITelvo6::bglist_get_cand>([](vs_bgmask_cand_t, vs_bglist_t** out) {
      vs_bg_t bg{};
      bg.bgid = id_of(31);
      bg.r = 1;
      bg.e = 5;
      bg.typ = static_cast<vs_bgtyp_t>(1);
      *out = task_list<vs_bglist_t>(std::vector<vs_bg_t>{bg});
      return S_OK;
    });
    s.on<&ITelvo5::belkzlist_get_cand>([](vs_belkzlist_get_cand_arg_t*, vs_tlnrnrlist_t** out) {
      *out = task_list<vs_tlnrnrlist_t>(std::vector<vs_tlnrnr_t>{code("81"), code("82")});
      return S_OK;
    });
  }
  ~Fixture() override { TearDown(); }
  void TestBody() override {}
};

bool wizard_pages(UishotOpen& open) {
  using namespace frvpeerassist;
  const int t = open.template_id;
  if (t != IDD_WELCOME && t != IDD_COMPLETION && t != IDD_FATAL && t != IDD_GENERAL && t != IDD_CODEC &&
      t != IDD_BW && t != IDD_BW_REL5 && t != IDD_BNDL && t != IDD_BELKZ)
    return false;
  Fixture fixture(t == IDD_FATAL ? 4 : t == IDD_BW ? 10 : t == IDD_BW_REL5 ? 12 : 11);
  platform::com::ComPtr<Ferovan::IFrvQsigipWizard> wizard;
  if (platform::com::FAILED(CreateQsigipWizard(nullptr, Ferovan::IFrvQsigipWizard::iid, wizard.put_void())))
    return false;
  wizard->DoModal(0);
  return true;
}

[[maybe_unused]] const bool registered = uishot_register_module("frvpeerassist", &frvpeerassist::module_resources) &&
                                         uishot_register_fixture("frvpeerassist", "connection", wizard_pages);

}  // namespace
}  // namespace peerassist_test
