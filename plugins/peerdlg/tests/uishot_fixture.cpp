// The fixture with which uishot draws the module's templates through its own classes over the
// fake server of the tests: "connection" opens the sheet of one connection with two occupancy
// codes and a backward seizure (interface version 10 for the first bandwidth page, 12 for the
// second, 11 for the rest), and the two code dialogs in edit mode.
#include "frvpeerdlg/pages.h"
#include "frvpeerdlg/sheet.h"
#include "peer_fixture.h"
#include "uishot_modules.h"

namespace peerdlg_test {
namespace {

class Fixture : public PeerTest {
 public:
  explicit Fixture(int version) {
    SetUp();
    release_host();
    vs_belkzinfo_t b{};
    b.bndlid = id_of(104);
    b.belegungsart = static_cast<vs_belegungsart_t>(2);
    b.wahlbewmask = 1 | 16;
    b.belkz = code("81");
    belkz.push_back(b);
    b.belkz = code("82");
    b.wahlbewmask = 32;
    belkz.push_back(b);
    vs_rbelkzinfo_t r{};
    r.bndlid = id_of(104);
    r.rbelkz = code("81");
    r.vbfirma1 = 1;
    rbelkz.push_back(r);
    online(version);
  }
  ~Fixture() override { TearDown(); }
  using PeerTest::belkz;
  using PeerTest::rbelkz;
  void TestBody() override {}

  frvpeerdlg::QsigipLists lists() const {
    auto r = connection(1, "Branch office", 4);
    r.codecinfo[1].codec = VS_VOIPCODEC_G729;
    r.codecinfo[1].packetsize = 20;
    r.codecinfo[1].payloadtype = 18;
    r.guetekontext = 1;
    r.bandbreite = 500;
    frvpeerdlg::QsigipLists l;
    l.entries.push_back(frvpeerdlg::EntryOf(r));
    l.belkz = belkz;
    l.rbelkz = rbelkz;
    vs_swschalter3_t sw{};
    std::memcpy(sw.swschalter, "0110", 4);
    l.switches.push_back(sw);
    return l;
  }
};

bool connection_pages(UishotOpen& open) {
  const int t = open.template_id;
  if (t != 100 && t != 101 && t != 102 && t != 103 && t != 104 && t != 105 && t != 108 && t != 248) return false;
  Fixture fixture(t == 104 ? 10 : t == 248 ? 12 : 11);
  platform::ui::ModuleScope scope(frvpeerdlg::module_resources());
  frvpeerdlg::CQsigipSheet sheet(nullptr, 0, fixture.lists());
  if (t == 100) {
    frvpeerdlg::CBelkzDialog dialog;
    dialog.mode = 2;
    dialog.record = fixture.belkz[0];
    dialog.bundle.xltgtyp = VS_XLTGTYP_QSIGIP;
    dialog.do_modal(0);
  } else if (t == 108) {
    frvpeerdlg::CRbelkzDialog dialog(static_cast<frvpeerdlg::CQsigipPageBelkz&>(sheet.page(sheet.page_count() - 1)));
    dialog.mode = 2;
    dialog.record = fixture.rbelkz[0];
    dialog.bundle.xltgtyp = VS_XLTGTYP_QSIGIP;
    dialog.do_modal(0);
  } else {
    sheet.do_modal(0);
  }
  return true;
}

[[maybe_unused]] const bool registered = uishot_register_module("frvpeerdlg", &frvpeerdlg::module_resources) &&
                                         uishot_register_fixture("frvpeerdlg", "connection", connection_pages,
                                                                 {{102, {227, 228}}});

}  // namespace
}  // namespace peerdlg_test
