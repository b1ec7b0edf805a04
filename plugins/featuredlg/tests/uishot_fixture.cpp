// The fixture with which uishot draws the feature page 215 under its six captions: "online-v10",
// an online system of interface version 10; the dialog shows features of every group.
#include <memory>
#include <vector>

#include "core_fixture.h"
#include "online_picture.h"
#include "featuredlg.h"
#include "frvtools/server_choice.h"
#include "platform/registry/test_support.h"
#include "uishot_modules.h"

namespace {

namespace com = platform::com;
using namespace frvtools_test;
using namespace frvtools::testing;

class Online : public OnlinePicture {
 public:
  Online() : OnlinePicture(10) {
  }
};

bool open_template(UishotOpen& open) {
  if (open.template_id != frvfeaturedlg::IDD_FEATURES) return false;
  Online system;
  std::vector<vs_lminfo_t> features;
  for (int lm = 1; lm < 116; ++lm) {
    vs_lminfo_t r{};
    r.lm = static_cast<vs_lm_t>(lm);
    r.enabled = lm % 3 ? vs_bool_false : vs_bool_true;
    features.push_back(r);
  }
  vs_lminfolist_t list{static_cast<u_int>(features.size()), features.data()};
  com::ComPtr<Ferovan::IFrvLmDialog> dialog;
  if (com::FAILED(frvfeaturedlg::CLmDialog::create(nullptr, Ferovan::IFrvLmDialog::iid, dialog.put_void())))
    return false;
  dialog->SetLmInfoList(&list, 0, 0, 0, 0);
  dialog->DoModal(0);
  return true;
}

[[maybe_unused]] const bool registered =
    uishot_register_module("frvfeaturedlg", &frvfeaturedlg::module_resources) &&
    uishot_register_fixture("frvfeaturedlg", "online-v10", open_template, {{215, {320}}});

}  // namespace
