// The fixture with which uishot draws the telephone-book pages as a user reaches them: "book",
// an online system whose server offers one access code, and a file of three lines (one refused).
// The entry page (107) shows an external entry; the import wizard's welcome (246), file (212)
// and loading (245) pages and the export wizard's welcome (243) and file (247) pages are walked
// to with Next; the import (213) and both completion pages (244, 248) follow finished steps and
// are drawn from their templates.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "book_file.h"
#include "core_fixture.h"
#include "directory.h"
#include "entry_page.h"
#include "frvtools/server_choice.h"
#include "record_values.h"
#include "ui/property_sheet.h"
#include <optional>

#include "ui/clock.h"
#include "uishot_modules.h"
#include "wizards.h"

namespace {

namespace ui = platform::ui;
using namespace frvdirectory;

std::string BookPath() {
  static const std::string path = [] {
    // A short name in the working folder, so that the edit shows it whole.
    const std::string p = "tb" + std::to_string(getpid() % 1000) + ".csv";
    const char s = UserBookSeparator();
    std::ofstream(p, std::ios::binary) << "Ann" << s << "0301" << s << "extern\r\nBob" << s << s << "x\r\nCy" << s
                                       << "12" << s << "intern\r\n";
    return p;
  }();
  return path;
}

// An online system whose server answers the entry page's calls.
class OnlineSystem : public frvtools_test::CoreTest {
 public:
  OnlineSystem() {
    SetUp();
    using namespace frvtools::testing;
    server_ = make_fake<FakeTelvo>();
    server_->answer<&ITelvo::OpenSession>(S_OK);
    server_->answer<&ITelvo5::OpenSession2>(S_OK);
    server_->answer<&ITelvo::CloseSession>(S_OK);
    server_->on<&ITelvo::bndlidlist_get>([](vs_xltgtyp_t, vs_bndlidlist_t** out) {
      return *out = frvtools_test::task_copy(vs_bndlidlist_t{}), S_OK;
    });
    server_->on<&ITelvo::bndlinfo_default>([](vs_xltgtyp_t, vs_bndlinfo_t** out) {
      vs_bndlinfo_t d{};
      d.anzbelkz = 1;
      std::memcpy(d.arrbelkz[0].tlnrnr, "0", 1);
      return *out = frvtools_test::task_copy(d), S_OK;
    });
    // Imported entries are taken.
    server_->on<&ITelvo::tbeinfo_add>([](vs_tbeinfo_t*, vs_bool_t** out) {
      return *out = frvtools_test::task_copy(vs_bool_true), S_OK;
    });
    system_ = make_online(6, 2);
    registration_ = std::make_unique<FakeClassRegistration>(FrvGetBestTelvoCLSID(), server_->unknown());
  }
  ~OnlineSystem() override {
    registration_.reset();
    server_.reset();
    TearDown();
  }
  void TestBody() override {}

 private:
  platform::com::ComPtr<frvtools::testing::FakeTelvo> server_;
  platform::com::ComPtr<frvtools::testing::FakeSystem> system_;
  std::unique_ptr<frvtools::testing::FakeClassRegistration> registration_;
};

bool open_book(UishotOpen& open) {
  const int wanted = open.template_id;
  if (wanted == IDD_ENTRY) {
    OnlineSystem system;
    vs_tbeinfo_t entry{};
    entry.tbemask = 0x06EE;
    entry.tbetype = VS_TBETYPE_EXTERN;
    std::memcpy(entry.tbename.tbename, "Head office", 11);
    std::memcpy(entry.tbedialnr.tbedialnr, "0301234567", 10);
    std::memcpy(entry.tbebelkz.tlnrnr, "0", 1);
    std::memcpy(entry.tbekw.kw, "123", 3);
    entry.tbekwgrp = static_cast<vs_kwgrp_t>(3);
    entry.tbeprot = VS_TBEPROT_UNBEGRENZT;
    entry.tbetalk = VS_TBETALK_DIENST;
    ShowEntrySheet(0, entry, true);
    return true;
  }
  const bool import = wanted == IDD_IMP_WELCOME || wanted == IDD_IMP_PATH || wanted == IDD_IMP_LOAD ||
                      wanted == IDD_IMP_IMPORT || wanted == IDD_IMP_COMPLETION;
  const bool export_ = wanted == IDD_EXP_WELCOME || wanted == IDD_EXP_PATH || wanted == IDD_EXP_COMPLETION;
  if (!import && !export_) return false;
  const std::string path = BookPath();
  // The wizard worked as a person does: the file named, loaded, imported entry by entry on the
  // virtual clock (the import page's steps), each page reached with Next.
  open.walk = [path, wanted](ui::PropertySheet& sheet) {
    if (wanted == IDD_IMP_WELCOME || wanted == IDD_EXP_WELCOME) return;
    sheet.press(ui::SheetButton::Next);
    sheet.active_page()->type(IDC_PATH, path);
    if (wanted == IDD_IMP_PATH || wanted == IDD_EXP_PATH) return;
    if (wanted == IDD_EXP_COMPLETION) std::remove(path.c_str());  // a new file: no question
    sheet.press(ui::SheetButton::Next);
    if (wanted == IDD_IMP_LOAD || wanted == IDD_EXP_COMPLETION) return;
    // Loading and importing step on the clock until the page offers Next.
    auto next_when_offered = [&sheet] {
      for (int i = 0; i < 64 && !(sheet.wizard_buttons() & ui::PSWIZB_NEXT); ++i) platform::ui::clock().sleep(1000);
      sheet.press(ui::SheetButton::Next);
    };
    next_when_offered();
    if (wanted == IDD_IMP_COMPLETION) next_when_offered();
    // The import page drawn once every entry went in, with its log.
    for (int i = 0; wanted == IDD_IMP_IMPORT && i < 64 && !(sheet.wizard_buttons() & ui::PSWIZB_NEXT); ++i)
      platform::ui::clock().sleep(1000);
  };
  std::optional<OnlineSystem> system;
  if (wanted == IDD_IMP_IMPORT || wanted == IDD_IMP_COMPLETION) system.emplace();
  if (import)
    RunImportWizard(0);
  else
    RunExportWizard(0, [] { return std::vector<vs_tbeinfo_t>{}; });
  return true;
}

[[maybe_unused]] const bool registered = uishot_register_module("frvdirectory", &frvdirectory::module_resources) &&
                                         uishot_register_fixture("frvdirectory", "book", open_book);

}  // namespace
