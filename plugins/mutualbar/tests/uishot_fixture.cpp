// The fixture with which uishot draws the pages of the group-barring dialogs through their own
// classes over the fake server of the tests: "groups", an online system of interface version 10
// with some groups barred against others, members in groups (pages 218 and 219), 20 subscribers
// in the DDI barring groups (page 107 of frvdidbardlg) and three internal numbers with their
// exchange and tie-line numbers (page 107 of frvdigitgroupsdlg).
#include "mutualbar_fixture.h"
#include "uishot_modules.h"

namespace mutualbar_test {
namespace {

class Fixture : public MutualBarTest {
 public:
  Fixture() {
    SetUp();
    release_host();
    groups[0].ggamask = ~(1u << 2);
    groups[1].ggamask = ~(1u << 1);
    groups[4].ggamask = ~((1u << 7) | (1u << 9));
    members = {member("100", "Reception", 1), member("101", "Sales", 2), member("102", "Warehouse", 0),
               member("2400", "Conference room", 5)};
    for (int i = 0; i < 20; ++i) {
      const std::string call = std::to_string(200 + i);
      subscribers.push_back(subscriber(call.c_str(), ("Extension " + call).c_str(), static_cast<uint32_t>(i % 3)));
    }
    online();
  }
  ~Fixture() override { TearDown(); }
  void TestBody() override {}
  using MutualBarTest::barring_dialog;
  using MutualBarTest::ddi_dialog;
  using MutualBarTest::numbers_dialog;
  using MutualBarTest::members;
};

bool barring_pages(UishotOpen& open) {
  if (open.template_id != frvmutualbardlg::IDD_BARRING && open.template_id != frvmutualbardlg::IDD_GROUPS) return false;
  open.filled = {open.template_id == frvmutualbardlg::IDD_BARRING ? frvmutualbardlg::IDC_MATRIX_GRID
                                                                  : frvmutualbardlg::IDC_MEMBER_GRID};
  Fixture fixture;
  fixture.barring_dialog()->DoModal(0);
  return true;
}

// The members' page of a system whose groups have no members: the grid the "groups" fixture
// fills stays empty, which uishot --check must refuse (its own test expects the failure). The
// name sorts after "groups", so that --all without --fixture draws the page with the full data.
bool emptied_members(UishotOpen& open) {
  if (open.template_id != frvmutualbardlg::IDD_GROUPS) return false;
  open.filled = {frvmutualbardlg::IDC_MEMBER_GRID};
  Fixture fixture;
  fixture.members.clear();
  fixture.barring_dialog()->DoModal(0);
  return true;
}

bool ddi_page(UishotOpen& open) {
  if (open.template_id != frvdidbardlg::IDD_GROUPS) return false;
  open.filled = {frvdidbardlg::IDC_GRID};
  Fixture fixture;
  fixture.ddi_dialog()->DoModal(0);
  return true;
}

bool numbers_page(UishotOpen& open) {
  if (open.template_id != frvdigitgroupsdlg::IDD_NUMBERS) return false;
  open.filled = {frvdigitgroupsdlg::IDC_GRID};
  Fixture fixture;
  const std::vector<vs_rnrzbginfo_t> records = {numbers(1, "100", "5100", "7100"), numbers(2, "101", "5101", ""),
                                                numbers(3, "102", "", "7102")};
  fixture.numbers_dialog()->EditGroups(0, static_cast<uint32_t>(records.size()), records.data());
  return true;
}

[[maybe_unused]] const bool registered =
    uishot_register_module("frvmutualbardlg", &frvmutualbardlg::module_resources) &&
    uishot_register_fixture("frvmutualbardlg", "groups", barring_pages) &&
    uishot_register_fixture("frvmutualbardlg", "~emptied", emptied_members) &&
    uishot_register_module("frvdidbardlg", &frvdidbardlg::module_resources) &&
    uishot_register_fixture("frvdidbardlg", "groups", ddi_page) &&
    uishot_register_module("frvdigitgroupsdlg", &frvdigitgroupsdlg::module_resources) &&
    uishot_register_fixture("frvdigitgroupsdlg", "groups", numbers_page);

}  // namespace
}  // namespace mutualbar_test
