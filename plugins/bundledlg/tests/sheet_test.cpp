// The trunk-group sheet and the dialog class.
#include "bundle_fixture.h"
#include "frvbundledlg/bndl_dialog.h"
#include "frvbundledlg/pages.h"

namespace bundledlg_test {
namespace {

using namespace frvbundledlg;
using Names = std::vector<std::string>;
using ui::SheetButton;

class SheetTest : public BundleTest {
 protected:
  ComPtr<Ferovan::IFrvBndlDialog> make() {
    ComPtr<Ferovan::IFrvBndlDialog> d;
    EXPECT_EQ(CBndlDialog::create(nullptr, Ferovan::IFrvBndlDialog::iid, d.put_void()), S_OK);
    return d;
  }
};

TEST_F(SheetTest, DoModalWithoutAnIdShowsNothing) {
  online(15);
  auto d = make();
  EXPECT_EQ(d->DoModal(0), com::E_INVALIDARG);
  ASSERT_EQ(d->SetBndlId(vs_id_t{}), S_OK);
  EXPECT_EQ(d->DoModal(0), com::E_INVALIDARG);
  EXPECT_EQ(sessions(), 0u);
}

}  // namespace
}  // namespace bundledlg_test
