// The fixture with which uishot draws the "Codecs" page of the Network properties filled:
// "online-v15", an online system of interface version 15 whose FakeTelvo lists ten codec
// definitions; the page comes from the root's property-sheet handler.
#include <cstring>
#include <memory>

#include "core_fixture.h"
#include "frvtools/server_choice.h"
#include "lan.h"
#include "platform/registry/test_support.h"
#include "platform/shell/folder.h"
#include "ui/property_sheet.h"
#include "uishot_modules.h"

namespace {

namespace com = platform::com;
namespace ui = platform::ui;
using namespace frvtools_test;

vs_codecdefinfo_t codec(uint32_t number, const char* name, uint32_t flags, uint32_t media) {
  vs_codecdefinfo_t r{};
  char* bytes = reinterpret_cast<char*>(&r);
  std::memcpy(bytes + 8, &number, 4);
  std::memcpy(bytes + 32, name, strnlen(name, 32));
  std::memcpy(bytes + 64, name, strnlen(name, 32));
  std::memcpy(bytes + 96, &flags, 4);
  std::memcpy(bytes + 100, &media, 4);
  return r;
}

class OnlineCodecs : public CoreTest {
 public:
  OnlineCodecs() {
    SetUp();
    platform::registry::testing::use_memory_store();
    FRVOZKRELEASEINFO release{};
    FrvGetOzkReleaseInfo(14, release);
    server_ = make_fake<FakeTelvo>(TelvoAnswers{10, false, true, false, 15});
    server_->answer<&ITelvo::OpenSession>(S_OK);
    server_->answer<&ITelvo5::OpenSession2>(S_OK);
    server_->answer<&ITelvo13::OpenSession3>(S_OK);
    server_->answer<&ITelvo::CloseSession>(S_OK);
    const char* names[] = {"G.711 A-law", "G.729", "G.723", "G.711 u-law", "G.726-16",
                           "G.726-24",    "G.726-32", "G.726-40", "DTMF", "L16"};
    for (uint32_t i = 0; i < 10; ++i) codecs_.push_back(codec(i + 1, names[i], i % 3 ? 6 : 3, 1));
    server_->on<&ITelvo13::codecsearch_begin>([](unsigned, vs_cookie_t** out) {
      *out = static_cast<vs_cookie_t*>(com::CoTaskMemAlloc(sizeof(vs_cookie_t)));
      **out = vs_cookie_t{};
      return S_OK;
    });
    server_->on<&ITelvo13::codecsearch_next>([this](vs_cookie_t* c, unsigned, vs_codecsearchinfo_t** out) {
      const bool first = c->cookie.cookie_len == 0;
      auto* answer = static_cast<vs_codecsearchinfo_t*>(com::CoTaskMemAlloc(sizeof(vs_codecsearchinfo_t)));
      *answer = vs_codecsearchinfo_t{};
      answer->cookie.cookie.cookie_len = 1;
      answer->cookie.cookie.cookie_val = static_cast<char*>(com::CoTaskMemAlloc(1));
      answer->cookie.cookie.cookie_val[0] = 1;
      const size_t n = first ? codecs_.size() : 0;
      answer->codecdefinfolist.vs_codecdefinfolist_t_len = static_cast<u_int>(n);
      answer->codecdefinfolist.vs_codecdefinfolist_t_val =
          static_cast<vs_codecdefinfo_t*>(com::CoTaskMemAlloc(sizeof(vs_codecdefinfo_t) * (n + 1)));
      std::memcpy(answer->codecdefinfolist.vs_codecdefinfolist_t_val, codecs_.data(), sizeof(vs_codecdefinfo_t) * n);
      *out = answer;
      return S_OK;
    });
    server_->answer<&ITelvo13::codecsearch_end>(S_OK);
    system_ = make_online(release.uMajor, release.uMinor);
    registration_ = std::make_unique<FakeClassRegistration>(FrvGetBestTelvoCLSID(), server_->unknown());
  }
  ~OnlineCodecs() override {
    registration_.reset();
    server_.reset();
    TearDown();
  }
  void TestBody() override {}

 private:
  std::vector<vs_codecdefinfo_t> codecs_;
  com::ComPtr<FakeTelvo> server_;
  com::ComPtr<FakeSystem> system_;
  std::unique_ptr<FakeClassRegistration> registration_;
};

bool open_template(UishotOpen& open) {
  if (open.template_id != frvlan::IDD_CODECS) return false;
  OnlineCodecs system;
  com::ComPtr<platform::shell::IShellPropSheetExt> handler;
  if (com::FAILED(frvlan::CreateNetPropertySheet(nullptr, platform::shell::IShellPropSheetExt::iid, handler.put_void())))
    return false;
  ui::ModuleScope scope(frvlan::module_resources());
  ui::PropertySheet sheet(ui::load_string(frvlan::IDS_NETWORK));
  sheet.set_prop_title(true);
  handler->AddPages([&](ui::PageHandle page) { return sheet.add_page(page), true; }, 0);
  sheet.do_modal(0);
  return true;
}

[[maybe_unused]] const bool registered = uishot_register_module("frvlan", &frvlan::module_resources) &&
                                         uishot_register_fixture("frvlan", "online-v15", open_template);

}  // namespace
