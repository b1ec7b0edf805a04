// The fixture with which uishot draws the active-feature dialogs filled, as a user sees them:
// "features-v15", an online system of interface version 15 whose server is a FakeTelvo. The
// calls dialog opens for one key in two hunt groups (pages 107 and 109), the protection dialog
// for two system telephones (104), the forwarding dialog for a telephone and an MSN (107).
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "calls_dialog.h"
#include "core_fixture.h"
#include "record_values.h"
#include "forward_dialog.h"
#include "frvtools/server_choice.h"
#include "guard_dialog.h"
#include "uishot_modules.h"

namespace active_uishot {
namespace {

using namespace frvtools_test;
using namespace frvtools::testing;
namespace com = platform::com;

// Copies the four bytes of n to the start of objectid and leaves the rest zero, so keys built with
// different n never share an object id.
vs_aktlmid_t key(uint32_t n, const char* rnr, vs_aktlmtyp_t type) {
  vs_aktlmid_t k{};
  std::memcpy(&k.objectid, &n, sizeof n);
  put(k.rnr.tlnrnr, rnr);
  k.type = type;
  return k;
}

// Uses the CoreTest fixture as an ordinary object outside a test run: the constructor calls SetUp
// and the destructor TearDown, which the test runner would otherwise do. An instance must live for
// as long as the dialog is open, because the dialog's data comes from the fake server it holds.
class FeaturesSystem : public CoreTest {
 public:
  FeaturesSystem() {
    SetUp();
    FRVOZKRELEASEINFO release{};
    FrvGetOzkReleaseInfo(14, release);
    TelvoAnswers answers;
    // The release looked up for 14 only supplies the major and minor numbers for make_online
    // below; the 15 reaches the fake server through this field.
    answers.later = 15;
    server_ = make_fake<FakeTelvo>(answers);
    // All three generations of the open call succeed, so a session opens whichever of them the
    // client picks.
    server_->answer<&ITelvo::OpenSession>(S_OK);
    server_->answer<&ITelvo5::OpenSession2>(S_OK);
    server_->answer<&ITelvo13::OpenSession3>(S_OK);
    server_->answer<&ITelvo::CloseSession>(S_OK);
    // Echoes the identity of the requested key and gives every key the same states; fields not set
    // here stay zero.
    server_->on<&ITelvo10::aktlmanrufeinfo2_get>([](vs_aktlmid_t k, vs_aktlmanrufeinfo2_t** out) {
      vs_aktlmanrufeinfo2_t r{};
      r.objectid = k.objectid;
      r.rnr = k.rnr;
      r.type = k.type;
      r.rufzusch = VS_TRISTATE_ON;
      r.vertretung = VS_TRISTATE_ON;
      put(r.vertretungrnr.tlnrnr, "2050");
      r.pickupdisplay = {VS_VERBINDUNGSART_INTERN, VS_TRISTATE_OFF};
      *out = task_copy(r);
      return S_OK;
    });
    // Ignores the key, so any key belongs to the same two groups. The reply needs two allocations,
    // the list header and its entry array, since g is gone once the handler returns.
    server_->on<&ITelvo8::aktlmsaslist_get>([](vs_aktlmid_t, vs_aktlmsaslist_t** out) {
      vs_aktlmsasinfo_t g[2] = {};
      put(g[0].sasrnr.tlnrnr, "70");
      put(g[0].sasname.sasname, "Sales");
      g[0].hs = vs_bool_true;
      put(g[1].sasrnr.tlnrnr, "71");
      put(g[1].sasname.sasname, "Service desk");
      g[1].hs_zust = VS_TRISTATE_ON;
      *out = task_copy(vs_aktlmsaslist_t{});
      (*out)->vs_aktlmsaslist_t_len = 2;
      (*out)->vs_aktlmsaslist_t_val = static_cast<vs_aktlmsasinfo_t*>(com::CoTaskMemAlloc(sizeof g));
      // g is a true array, so sizeof g covers both entries; the length set above must change with
      // the array's size.
      std::memcpy(static_cast<void*>((*out)->vs_aktlmsaslist_t_val), g, sizeof g);
      return S_OK;
    });
    // Identity and most states go into the nested aktlmschutzinfo, while mitschneiden sits beside
    // it in the outer record. Keys 2011 and 2012 therefore get replies that differ in identity
    // alone.
    server_->on<&ITelvo15::aktlmschutzinfoX_get>([](vs_aktlmid_t k, vs_aktlmschutzinfoX_t** out) {
      vs_aktlmschutzinfoX_t x{};
      x.aktlmschutzinfo.objectid = k.objectid;
      x.aktlmschutzinfo.rnr = k.rnr;
      x.aktlmschutzinfo.type = k.type;
      x.aktlmschutzinfo.anrufschutz = {VS_ANRUFSCHUTZTYP_INTEXT, VS_TRISTATE_ON};
      x.aktlmschutzinfo.hotline.hotlinetyp = VS_HOTLINE_SOFORT;
      put(x.aktlmschutzinfo.hotline.zielrnr.zielrnr, "030123456");
      x.aktlmschutzinfo.hotline.state = VS_TRISTATE_ON;
      x.mitschneiden = VS_TRISTATE_OFF;
      *out = task_copy(x);
      return S_OK;
    });
    server_->on<&ITelvo8::aktlmumltginfo_get>([](vs_aktlmid_t k, vs_aktlmumltginfo_t** out) {
      vs_aktlmumltginfo_t r{};
      r.objectid = k.objectid;
      r.rnr = k.rnr;
      r.type = k.type;
      // The number starts empty in the braces and is filled by the put that follows.
      r.umltgsofort = {VS_TRISTATE_ON, VS_VERBINDUNGSART_INTEXT, {}};
      put(r.umltgsofort.zielrnr.zielrnr, "2020");
      *out = task_copy(r);
      return S_OK;
    });
    system_ = make_online(release.uMajor, release.uMinor);
    registration_ = std::make_unique<FakeClassRegistration>(FrvGetBestTelvoCLSID(), server_->unknown());
  }
  // Members are destroyed only after the destructor body, thus after TearDown, so the registration
  // and then the server reference are given up by hand first.
  ~FeaturesSystem() override {
    registration_.reset();
    server_.reset();
    TearDown();
  }
  // testing::Test declares this pure virtual; the empty body only makes the class instantiable as
  // a local variable.
  void TestBody() override {}

 private:
  ComPtr<FakeTelvo> server_;
  ComPtr<FakeSystem> system_;
  // Held by pointer because it can be built only once server_ exists and must end before TearDown.
  std::unique_ptr<FakeClassRegistration> registration_;
};

// Blocks until the modal dialog closes. keys is taken by value, so the array handed to the dialog
// stays valid throughout; if create fails, nothing is shown.
template <class Dialog, class I>
void Show(std::vector<vs_aktlmid_t> keys) {
  com::ComPtr<I> dialog;
  if (com::SUCCEEDED(Dialog::create(nullptr, I::iid, dialog.put_void())))
    dialog->DoModalForObjects(0, static_cast<uint32_t>(keys.size()), keys.data(), 0);
}

// Both page ids lead to the same dialog and key. Other templates are turned down before a system
// is built, and the local system outlives the modal call.
bool open_calls(UishotOpen& open) {
  if (open.template_id != frvactivecallsdlg::IDD_CALLS && open.template_id != frvactivecallsdlg::IDD_GROUPS) return false;
  FeaturesSystem system;
  Show<frvactivecallsdlg::CActLmAnrufeDialog, Ferovan::IFrvactivecallsdlg>({key(1, "2011", VS_AKTLMTYP_TASTE)});
  return true;
}
bool open_guard(UishotOpen& open) {
  if (open.template_id != frvactiveguarddlg::IDD_PROTECTION) return false;
  FeaturesSystem system;
  Show<frvactiveguarddlg::CActLmSchutzDialog, Ferovan::IFrvactiveguarddlg>(
      {key(1, "2011", VS_AKTLMTYP_VUDARE), key(2, "2012", VS_AKTLMTYP_VUDARE)});
  return true;
}
// The two keys differ in type as well as number, yet both receive the forwarding to 2020 from the
// fake server.
bool open_forward(UishotOpen& open) {
  if (open.template_id != frvactiveforwarddlg::IDD_FORWARDING) return false;
  FeaturesSystem system;
  Show<frvactiveforwarddlg::CActLmUmltgDialog, Ferovan::IFrvactiveforwarddlg>(
      {key(1, "2011", VS_AKTLMTYP_VUDARE), key(3, "2030", VS_AKTLMTYP_MSN)});
  return true;
}

// Runs during static initialisation, and the value itself is never read. The && chain fixes the
// order, each module before its fixture, and the first false result skips all later registrations.
[[maybe_unused]] const bool registered =
    uishot_register_module("frvactivecallsdlg", &frvactivecallsdlg::module_resources) &&
    uishot_register_fixture("frvactivecallsdlg", "features-v15", open_calls, {{109, {234}}}) &&
    uishot_register_module("frvactiveguarddlg", &frvactiveguarddlg::module_resources) &&
    uishot_register_fixture("frvactiveguarddlg", "features-v15", open_guard) &&
    uishot_register_module("frvactiveforwarddlg", &frvactiveforwarddlg::module_resources) &&
    uishot_register_fixture("frvactiveforwarddlg", "features-v15", open_forward);

}  // namespace
}  // namespace active_uishot
