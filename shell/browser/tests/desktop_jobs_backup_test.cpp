// The backup folder's wizards in the real window, in German, with real time and real worker
// threads: the offline export (its file then made a new offline system by the desktop's New
// wizard), and online against the simulator the backup, the upload of a backup file and the
// activation of a stored backup. Each is opened as a person opens it (right click), driven by
// Qt's own input events to its last page, and its result read back through the service or from
// the file. Cancel on a page that runs a job stops it, the wizard shows how it ended, and the
// desktop goes on taking commands.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <telvoidl/telvo_interfaces.h>

#include "desktop_home.h"
#include "frvtools/description_files.h"
#include "frvtools/transfer.h"
#include "frvtools/zip.h"
#include "offline_session.h"
#include "online_desktop.h"
#include "peers/child_stop.h"
#include "peers/rpc_peer.h"
#include "peers/telsim_process.h"
#include "platform/com/runtime.h"
#include "platform/language.h"
#include "platform/paths.h"
#include "platform/registry/registry.h"
#include "qtui/qt_host.h"
#include "systems/interfaces.h"
#include "telvo_prog.h"
#include "telvorpc/connection.h"
#include "telvorpc/test_support.h"
#include "ui/host.h"
#include "ui/window.h"
#include "window_test_support.h"
#include "zltbrowser/browser.h"
#include "zltbrowser/frames.h"

namespace {

namespace fs = std::filesystem;
namespace reg = platform::registry;
using Rows = std::vector<std::string>;
using platform::qtui::testing::ModalWindow;
using zlt::testing::WindowDriver;

// What normally takes milliseconds, bounded for a loaded machine; a job that polls the system
// every two seconds until it is done gets the longer bound.
constexpr int kBound = 30000;
constexpr int kJobBound = 60000;

bool shows(const Rows& lines, const std::string& part) {
  return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(part) != std::string::npos; });
}
bool contains(const Rows& rows, const std::string& row) { return std::find(rows.begin(), rows.end(), row) != rows.end(); }
std::string text_of(const char* field, size_t size) { return std::string(field, strnlen(field, size)); }

// The database folder of the catalogue's system named `name` below `home`; "" when there is none.
std::string database_of(const std::string& home, const std::string& name) {
  const std::string store = zlt::testing::read_file(zlt::testing::tessavo_folder(home) + "/ZLT/systems.xml");
  const size_t named = store.find("<name>" + name + "</name>");
  const std::string head = "<system id=\"_";
  const size_t at = named == std::string::npos ? std::string::npos : store.rfind(head, named);
  if (at == std::string::npos) return {};
  return zlt::testing::tessavo_folder(home) + "/{" + store.substr(at + head.size(), 36) + "}";
}

// The catalogue's entry of the system named `name` below `home`; "" when there is none.
std::string catalogue_entry_of(const std::string& home, const std::string& name) {
  const std::string store = zlt::testing::read_file(zlt::testing::tessavo_folder(home) + "/ZLT/systems.xml");
  const size_t named = store.find("<name>" + name + "</name>");
  if (named == std::string::npos) return {};
  return store.substr(named, store.find("</system>", named) - named);
}

// The customer's name a release 6.2 session reads from the offline database `database`.
std::string customer_of(const std::string& database) {
  std::string customer;
  zlt::testing::in_release62_session(database, [&](telvo::ITelvo15* t) {
    vs_customerinfo_t* c = nullptr;
    ASSERT_EQ(t->customerinfo_get(&c), platform::com::S_OK);
    customer = text_of(c->name, sizeof c->name);
    platform::com::CoTaskMemFree(c);
  });
  return customer;
}

// The simulator's service as a second program asks it: what the test puts there beforehand and
// what it reads back afterwards.
class Service {
 public:
  bool connect() {
    conn_.Disconnect();  // a connection to a simulator that ended is made anew
    return conn_.Connect("127.0.0.1", 0, 10) == platform::com::S_OK;
  }
  void set_customer(const std::string& name) {
    vs_customerinfo_t c{};
    std::memcpy(c.name, name.data(), std::min(name.size(), sizeof c.name));
    vs_bool_res_t* r = vs_customerinfo_set_10(&c, conn_.handle());
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->ok, 1);
    free(reinterpret_cast<xdrproc_t>(xdr_vs_bool_res_t), r);
  }
  std::string customer() {
    vs_customerinfo_res_t* r = vs_customerinfo_get_10(nullptr, conn_.handle());
    if (!r || r->ok != 1) return "(not read)";
    const std::string name = text_of(r->vs_customerinfo_res_t_u.value.name, sizeof r->vs_customerinfo_res_t_u.value.name);
    free(reinterpret_cast<xdrproc_t>(xdr_vs_customerinfo_res_t), r);
    return name;
  }
  // A backup of the system data, its work run to its end.
  void make_backup(const std::string& label) {
    vs_backup_create_args_t args{};
    args.backuptype = 1;
    std::memcpy(args.backuplabel.backuplabel, label.data(), label.size());
    vs_backupinfo_res_t* r = vs_backup_create_10(&args, conn_.handle());
    ASSERT_NE(r, nullptr);
    ASSERT_EQ(r->ok, 1);
    free(reinterpret_cast<xdrproc_t>(xdr_vs_backupinfo_res_t), r);
    for (int poll = 0; poll < 10; ++poll) {
      vs_progressinfo_res_t* p = vs_backup_get_progressinfo_10(nullptr, conn_.handle());
      ASSERT_NE(p, nullptr);
      const bool done = p->vs_progressinfo_res_t_u.value.completed >= p->vs_progressinfo_res_t_u.value.total;
      free(reinterpret_cast<xdrproc_t>(xdr_vs_progressinfo_res_t), p);
      if (done) break;
    }
  }
  void remove_backup(const std::string& label) {
    vs_backuplabel_t l{};
    std::memcpy(l.backuplabel, label.data(), label.size());
    vs_bool_res_t* r = vs_backup_remove_10(&l, conn_.handle());
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->ok, 1);
    free(reinterpret_cast<xdrproc_t>(xdr_vs_bool_res_t), r);
  }

 private:
  template <class R>
  void free(xdrproc_t x, R* r) {
    clnt_freeres(conn_.handle(), x, reinterpret_cast<char*>(r));
  }
  telvorpc::CRpcConnection conn_;
};

class DesktopJobsBackupTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    zlt::testing::start_offscreen_application();
    made_.make("zlt-desktop-jobs-backup-made");
  }
  static void TearDownTestSuite() { made_.remove(); }

  void SetUp() override {
    ASSERT_FALSE(made_.path().empty());
    home_ = platform::make_temp_dir("zlt-desktop-jobs-backup");
    ASSERT_FALSE(home_.empty());
    zlt::testing::use_copy_of_desktop_home(made_.path(), home_);
    zlt::testing::use_connection_manager_of(home_);
    ::setenv("LANG", "de_DE.UTF-8", 1);  // the person's desktop speaks German
    platform::set_process_language(std::nullopt);
    frvtools::testing::reset_transfer_settings();  // the transfer method is read again from this home
    checks_were_ = platform::ui::thread_checks();
    platform::ui::set_thread_checks(true);  // a widget made off the GUI thread fails the test
    scope_ = std::make_unique<platform::ui::HostScope>(drawing_host_);
    database_ = database_of(home_, "Offline system");
    ASSERT_FALSE(database_.empty());
  }
  void TearDown() override {
    scope_.reset();
    zlt::testing::end_online_road(home_, simulator_);
    frvtools::testing::reset_transfer_settings();
    platform::ui::set_thread_checks(checks_were_);
    ::setenv("LANG", "C.UTF-8", 1);
    platform::set_process_language(std::nullopt);
    if (!home_.empty()) platform::remove_tree(home_);
  }

  // ---- Online: the simulator as `scripts/run simulator` starts it, a system at 127.0.0.1
  // logged on to through the login dialog, its backup folder open.
  void start_simulator(std::vector<std::string> more = {}) {
    zlt::testing::start_simulator(simulator_, home_, "6.2", "10-15", more);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(service_.connect());
  }
  // The system's next start: the desktop logged off, the simulator ended and started again on
  // its folder, the service connected anew.
  void restart_simulator() {
    log_off();
    simulator_.stop();
    start_simulator();
  }
  static void open_backup_folder(WindowDriver& window) {
    zlt::testing::make_and_log_on(window, "Simulator");
    if (HasFatalFailure()) return;
    ASSERT_TRUE(window.double_click_list_row("Datensicherung")) << ::testing::PrintToString(window.list_rows());
  }
  // Logs every system off before the window closes, as the program's end asks a person to (so
  // the window closes without its disconnect dialog).
  struct LogOffAtEnd {
    ~LogOffAtEnd() { log_off(); }
  };
  // A window as a person opens the program, logged on to the simulator's system with its backup
  // folder open (a failure to get there is the test's), every system logged off at its end.
  struct BackupFolderWindow {
    BackupFolderWindow() { open_backup_folder(window); }
    zlt::testing::RootWindow root;
    const LogOffAtEnd log_off_at_end;
    WindowDriver& window = root.window;
  };
  // The way backup files go to the system ("telvo": the service's transfer, which the simulator
  // serves), as the desktop's settings name it.
  static void use_transfer_method(const std::string& method) {
    reg::store().set_value(reg::Hive::CurrentUser, std::string(reg::kRoot) + "\\NUV\\FileTransfer", "Method",
                           reg::Value::string(method));
  }
  static void log_off() { zlt::testing::log_off_all_systems(); }
  // The backup file `name` in the home, made of the simulator's stored backup `label`, which is
  // then removed from the system.
  // With `padding` bytes the file also holds a file "padding.bin" of that size, so that its
  // upload lasts long enough for a Cancel to land in it.
  std::string backup_file(const std::string& label, const std::string& name, size_t padding = 0) {
    service_.make_backup(label);
    const std::string folder = home_ + "/simulator/files/ide/backup/" + label;
    if (padding) std::ofstream(folder + "/padding.bin", std::ios::binary) << std::string(padding, 'p');
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
    std::vector<const char*> ptrs;
    for (const std::string& n : names) ptrs.push_back(n.c_str());
    const std::string file = home_ + "/" + name;
    EXPECT_EQ(FrvZip(file.c_str(), folder.c_str(), static_cast<int>(ptrs.size()), ptrs.data()), platform::com::S_OK);
    service_.remove_backup(label);
    return file;
  }

  static inline zlt::testing::SuiteDesktopHome made_;
  std::string home_, database_;
  bool checks_were_ = false;
  peers::TelsimProcess simulator_;
  Service service_;
  platform::qtui::QtHost drawing_host_;
  std::unique_ptr<platform::ui::HostScope> scope_;
};

// ---- A person at the wizards.

// A file dialog: the name typed where the focus is, then Enter.
std::function<void(ModalWindow&)> pick_file(const std::string& path) {
  return [path](ModalWindow& f) {
    EXPECT_TRUE(f.type_focused(path)) << ::testing::PrintToString(f.page_lines());
    EXPECT_TRUE(f.press_key("Return"));
  };
}

// What a run of a wizard showed: its job page once the job had ended, its completion page.
struct Seen {
  Rows progress, completion;
  bool closed = false;
  bool greyed = false;  // a bar of the ended job page drawn greyed
};

// On the job page: Cancel once when `cancel` (the wizard stays: the page shows how the job
// ended), then waits until Next is offered, reads the page, Next; reads the completion page and
// presses Finish, with the completion page's `check` box ticked first when given.
void job_to_finish(ModalWindow& w, bool cancel, Seen& seen, const std::string& check = {}) {
  if (cancel) {
    EXPECT_TRUE(w.press_sheet("cancel"));
    EXPECT_TRUE(w.open()) << "the job page closed on Cancel";
  }
  const auto ended = [&] { return w.sheet_button_enabled("next"); };
  if (!w.wait_until(ended, kJobBound)) {
    ADD_FAILURE() << "the job page never ended: " << ::testing::PrintToString(w.page_lines());
    // The page takes no Cancel (by design), so the wizard can only be left through its end: the
    // timers fire again (the road opened, the clock armed anew by a touch of its timers) until
    // the end is shown, so that the failed test ends instead of waiting for ever.
    platform::qtui::testing::cut_timer_road(false);
    platform::ui::Window poke;
    platform::ui::host().clock().kill_timer(poke, 1);
    const bool rescued = w.wait_until(ended, kBound);
    if (const char* cut = std::getenv("QTHOST_CUT_TIMER_ROAD"); cut && std::string(cut) == "1")
      platform::qtui::testing::cut_timer_road(true);
    ASSERT_TRUE(rescued) << "the job page could not be ended";
  }
  seen.progress = w.page_lines();
  seen.greyed = w.progress_greyed();
  ASSERT_TRUE(w.press_sheet("next"));
  seen.completion = w.page_lines();
  if (!check.empty()) {
    EXPECT_TRUE(w.press(check)) << ::testing::PrintToString(seen.completion);
  }
  ASSERT_TRUE(w.press_sheet("finish"));
  seen.closed = !w.open();
}

// In the desktop's New wizard: a new offline system named `name`, to be made from a file, the
// file dialog opened (the page of the file shown once it is answered).
void new_offline_system_from_file(ModalWindow& w, const std::string& name) {
  EXPECT_TRUE(w.type("Name:", name));
  EXPECT_TRUE(w.press("Offline"));
  ASSERT_TRUE(w.press_sheet("next"));
  ASSERT_TRUE(w.press("Offline-Konfiguration importieren")) << ::testing::PrintToString(w.page_lines());
  ASSERT_TRUE(w.press("Durchsuchen"));
}

// The desktop still takes commands: the folder's own menu opens and lists its entries.
void expect_desktop_usable(WindowDriver& window, const std::string& entry) {
  const Rows menu = window.menu_of("");
  EXPECT_TRUE(contains(menu, entry)) << ::testing::PrintToString(menu);
  EXPECT_TRUE(window.unexpected().empty()) << ::testing::PrintToString(window.unexpected());
}

enum class Wizard {
  Export,
  Backup,
  Upload,
  Restore,
};
struct Case {
  Wizard wizard;
  bool cancel;  // Cancel on the job page
  const char* name;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class BackupWizardRun : public DesktopJobsBackupTest, public ::testing::WithParamInterface<Case> {
 protected:
  void run_export();
  void run_backup(bool cancel);
  void run_upload(bool cancel);
  void run_restore(bool cancel);
};

// Export of the offline system: the file it writes holds the data, and the desktop's New wizard
// makes a new offline system from it whose database has them.
void BackupWizardRun::run_export() {
  zlt::testing::in_release62_session(database_, [](telvo::ITelvo15* t) {
    vs_customerinfo_t c{};
    std::memcpy(c.name, "Export GmbH", 11);
    vs_bool_t* done = nullptr;
    ASSERT_EQ(t->customerinfo_set(&c, &done), platform::com::S_OK);
    platform::com::CoTaskMemFree(done);
    // Two IP devices, which a system of an earlier release would not show.
    for (const char* name : {"Empfang", "Lager"}) {
      vs_iphwinfo3_t* proposal = nullptr;
      ASSERT_EQ(t->iphwinfo3_default(VS_IPHWTYP_EXTERN, &proposal), platform::com::S_OK);
      vs_iphwinfo3_t in = *proposal;
      platform::com::CoTaskMemFree(proposal);
      std::memcpy(in.name.iphwname, name, std::strlen(name));
      std::memcpy(in.voipinfo.mac.oui, "00-1A-E8", 8);
      std::memcpy(in.voipinfo.mac.no, name[0] == 'E' ? "40-00-01" : "40-00-02", 8);
      vs_iphwinfo3_t* made = nullptr;
      ASSERT_EQ(t->iphw_create3(&in, &made), platform::com::S_OK) << name;
      platform::com::CoTaskMemFree(made);
    }
  });
  if (HasFatalFailure()) return;
  const std::string file = home_ + "/offline.qyb";
  zlt::testing::RootWindow root;
  auto& window = root.window;
  Seen seen;
  window.handle_modal([&](ModalWindow& w) {
    ASSERT_TRUE(w.press_sheet("next"));  // welcome
    ASSERT_TRUE(w.press("Durchsuchen")) << ::testing::PrintToString(w.page_lines());
    ASSERT_TRUE(w.press_sheet("next")) << ::testing::PrintToString(w.page_lines());  // the file
    ASSERT_TRUE(w.press_sheet("next"));                                              // system data
    ASSERT_TRUE(w.type("Name:", "Export")) << ::testing::PrintToString(w.page_lines());
    ASSERT_TRUE(w.press_sheet("next"));
    job_to_finish(w, false, seen);
  });
  window.handle_modal(pick_file(file));
  ASSERT_TRUE(window.context_menu("Offline system", "Exportieren...")) << ::testing::PrintToString(window.last_menu());
  EXPECT_TRUE(seen.closed);
  EXPECT_TRUE(shows(seen.progress, "Der Export ist abgeschlossen.")) << ::testing::PrintToString(seen.progress);
  EXPECT_TRUE(shows(seen.completion, "Der Datenstand wurde erfolgreich exportiert."))
      << ::testing::PrintToString(seen.completion);
  ASSERT_TRUE(fs::is_regular_file(file));

  // New > Anlage... from the file: the new offline system has what was exported.
  Rows import_page;
  window.handle_modal([&](ModalWindow& w) {
    ASSERT_NO_FATAL_FAILURE(new_offline_system_from_file(w, "Aus Export"));
    import_page = w.page_lines();
    ASSERT_TRUE(w.press_sheet("next")) << ::testing::PrintToString(import_page);
    for (int page = 0; page < 4 && w.open() && !w.press_sheet("finish"); ++page)
      ASSERT_TRUE(w.press_sheet("next")) << ::testing::PrintToString(w.page_lines());
  });
  window.handle_modal(pick_file(file));
  ASSERT_TRUE(window.context_menu("", "Neu > Anlage...")) << ::testing::PrintToString(window.last_menu());
  ASSERT_TRUE(contains(window.list_rows(), "Aus Export")) << ::testing::PrintToString(window.list_rows());
  const std::string made = database_of(home_, "Aus Export");
  ASSERT_FALSE(made.empty());
  EXPECT_EQ(customer_of(made), "Export GmbH");

  // The new system is of the source's release, with its country and starting number, and its
  // IP hardware is listed as the source's is.
  const std::string entry = catalogue_entry_of(home_, "Aus Export");
  ASSERT_FALSE(entry.empty());
  for (const char* part : {"<major>6</major>", "<minor>2</minor>", "<country>49</country>", "<basecallnum>10</basecallnum>"})
    EXPECT_NE(entry.find(part), std::string::npos) << part << " in " << entry;
  const auto ip_hardware = [&](const char* system) {
    for (const char* step : {system, "Netzwerk", "IP-Hardware"})
      EXPECT_TRUE(window.double_click_list_row(step)) << step << ": " << ::testing::PrintToString(window.list_rows());
    Rows rows = window.list_rows();
    for (int up = 0; up < 3; ++up) window.press_key("Backspace");
    return rows;
  };
  const Rows made_devices = ip_hardware("Aus Export");
  EXPECT_EQ(made_devices, (Rows{"Extern", "Extern"})) << "the two devices, by their kind";
  EXPECT_EQ(made_devices, ip_hardware("Offline system"));
  expect_desktop_usable(window, "Neu");
}

// The online backup: listed in the backup folder once the wizard has ended, kept on the system;
// cancelled before the system's end, the wizard says so and no backup is kept.
void BackupWizardRun::run_backup(bool cancel) {
  start_simulator();
  if (HasFatalFailure()) return;
  const BackupFolderWindow folder;
  auto& window = folder.window;
  if (HasFatalFailure()) return;
  Seen seen;
  window.handle_modal([&](ModalWindow& w) {
    ASSERT_TRUE(w.press_sheet("next"));                                              // welcome
    ASSERT_TRUE(w.press_sheet("next")) << ::testing::PrintToString(w.page_lines());  // the data
    ASSERT_TRUE(w.type("Name:", "Montag")) << ::testing::PrintToString(w.page_lines());
    ASSERT_TRUE(w.press_sheet("next"));
    job_to_finish(w, cancel, seen);
  });
  ASSERT_TRUE(window.context_menu("", "Datenstand sichern...")) << ::testing::PrintToString(window.last_menu());
  EXPECT_TRUE(seen.closed);
  const bool kept = fs::exists(home_ + "/simulator/files/ide/backup/Montag/backup.ini");
  if (cancel) {
    EXPECT_TRUE(shows(seen.progress, "Der Vorgang wurde abgebrochen.")) << ::testing::PrintToString(seen.progress);
    EXPECT_TRUE(shows(seen.completion, "Der Datenstand wurde nicht erfolgreich gesichert."));
    EXPECT_FALSE(kept);
    EXPECT_FALSE(contains(window.list_rows(), "Montag")) << ::testing::PrintToString(window.list_rows());
  } else {
    EXPECT_TRUE(shows(seen.progress, "Die Datensicherung ist abgeschlossen.")) << ::testing::PrintToString(seen.progress);
    EXPECT_TRUE(shows(seen.completion, "Der Datenstand wurde erfolgreich gesichert."));
    EXPECT_TRUE(kept);
    EXPECT_TRUE(contains(window.list_rows(), "Montag")) << ::testing::PrintToString(window.list_rows());
  }
  expect_desktop_usable(window, "Datenstand sichern...");
}

// The upload of a backup file with its activation (the service's transfer, which the simulator
// serves): the data version is listed and its data are the system's.
void BackupWizardRun::run_upload(bool cancel) {
  use_transfer_method("telvo");
  start_simulator();
  if (HasFatalFailure()) return;
  service_.set_customer("Aus der Datei");
  // Cancelled, the file is large: the Cancel comes while it goes, whatever the machine's speed.
  const std::string file = backup_file("Dienstag", "dienstag.qyb", cancel ? 24u * 1024u * 1024u : 0);
  service_.set_customer("Vor dem Upload");
  if (HasFatalFailure()) return;
  const BackupFolderWindow folder;
  auto& window = folder.window;
  if (HasFatalFailure()) return;
  Seen seen;
  window.handle_modal([&](ModalWindow& w) {
    ASSERT_TRUE(w.press_sheet("next"));  // welcome: upload and activate
    ASSERT_TRUE(w.press("Durchsuchen")) << ::testing::PrintToString(w.page_lines());
    ASSERT_TRUE(w.press_sheet("next"));
    EXPECT_TRUE(w.shows("Dienstag")) << ::testing::PrintToString(w.page_lines());  // what the file holds
    const Rows info = w.page_lines();
    const auto issue = std::find(info.begin(), info.end(), "SW-Ausgabe:");
    EXPECT_TRUE(issue != info.end() && issue + 1 != info.end() && issue[1] == "6.2")  // the release it was made on
        << ::testing::PrintToString(info);
    ASSERT_TRUE(w.press_sheet("next"));
    job_to_finish(w, cancel, seen);
  });
  window.handle_modal(pick_file(file));
  ASSERT_TRUE(window.context_menu("", "Übertragungs-Assistent...")) << ::testing::PrintToString(window.last_menu());
  EXPECT_TRUE(seen.closed);
  // The transfer's bar stays where it came, drawn as it was: full once all was sent.
  EXPECT_FALSE(seen.greyed) << ::testing::PrintToString(seen.progress);
  if (!cancel) EXPECT_TRUE(shows(seen.progress, "progress 100/100")) << ::testing::PrintToString(seen.progress);
  if (cancel) {
    // Stopped in the transfer: the page says so, the partly sent data version is gone, it is
    // not listed, and nothing was activated (a finished run leaves all of them, below).
    EXPECT_TRUE(shows(seen.progress, "abgebrochen")) << ::testing::PrintToString(seen.progress);
    EXPECT_TRUE(shows(seen.completion, "Die Übertragung wurde nicht erfolgreich abgeschlossen."))
        << ::testing::PrintToString(seen.completion);
    EXPECT_FALSE(shows(seen.completion, "TK-Anlage neu starten."));
    EXPECT_FALSE(fs::exists(home_ + "/simulator/files/ide/backup/Dienstag"));
    EXPECT_FALSE(contains(window.list_rows(), "Dienstag")) << ::testing::PrintToString(window.list_rows());
    EXPECT_EQ(service_.customer(), "Vor dem Upload");
  } else {
    EXPECT_TRUE(shows(seen.progress, "Die Übertragung ist abgeschlossen.")) << ::testing::PrintToString(seen.progress);
    EXPECT_TRUE(shows(seen.completion, "erfolgreich abgeschlossen")) << ::testing::PrintToString(seen.completion);
    EXPECT_TRUE(contains(window.list_rows(), "Dienstag")) << ::testing::PrintToString(window.list_rows());
  }
  expect_desktop_usable(window, "Übertragungs-Assistent...");
  if (!cancel) {
    // The activated version is the system's data from its next start.
    EXPECT_EQ(service_.customer(), "Vor dem Upload");
    restart_simulator();
    EXPECT_EQ(service_.customer(), "Aus der Datei");
  }
}

// The activation of a stored backup: the outcome page, and the backup's data read back through
// the service; cancelled while it waits, the page says the system goes on with it.
void BackupWizardRun::run_restore(bool cancel) {
  start_simulator();
  if (HasFatalFailure()) return;
  service_.set_customer("Stand Montag");
  service_.make_backup("Montag");
  service_.set_customer("Stand Dienstag");
  if (HasFatalFailure()) return;
  const BackupFolderWindow folder;
  auto& window = folder.window;
  if (HasFatalFailure()) return;
  Seen seen;
  window.handle_modal([&](ModalWindow& w) {
    ASSERT_TRUE(w.press_sheet("next"));                                              // welcome
    ASSERT_TRUE(w.press_sheet("next")) << ::testing::PrintToString(w.page_lines());  // system data
    job_to_finish(w, cancel, seen);
  });
  ASSERT_TRUE(window.context_menu("Montag", "Aktivieren...")) << ::testing::PrintToString(window.last_menu());
  EXPECT_TRUE(seen.closed);
  if (cancel) {
    EXPECT_TRUE(shows(seen.progress, "Die Aktivierung wird in der Anlage fortgesetzt. Sie dauert einige Minuten."))
        << ::testing::PrintToString(seen.progress);
    EXPECT_TRUE(shows(seen.completion, "Der Vorgang dauert noch einige Minuten.")) << ::testing::PrintToString(seen.completion);
    EXPECT_FALSE(shows(seen.completion, "TK-Anlage neu starten."));
  } else {
    EXPECT_TRUE(shows(seen.progress, "Die Aktivierung ist abgeschlossen.")) << ::testing::PrintToString(seen.progress);
    EXPECT_TRUE(shows(seen.completion, "Die Aktivierung wurde erfolgreich abgeschlossen."))
        << ::testing::PrintToString(seen.completion);
  }
  expect_desktop_usable(window, "Datenstand sichern...");
  // The system took the activation either way (a cancel only ends the waiting): its data are its
  // own until its next start, and the backup's from then on.
  EXPECT_EQ(service_.customer(), "Stand Dienstag");
  restart_simulator();
  EXPECT_EQ(service_.customer(), "Stand Montag");
}

TEST_P(BackupWizardRun, RunsToItsLastPageAndItsResultIsThere) {
  switch (GetParam().wizard) {
    case Wizard::Export: return run_export();
    case Wizard::Backup: return run_backup(GetParam().cancel);
    case Wizard::Upload: return run_upload(GetParam().cancel);
    case Wizard::Restore: return run_restore(GetParam().cancel);
  }
}

INSTANTIATE_TEST_SUITE_P(Wizards, BackupWizardRun,
                         ::testing::Values(Case{Wizard::Export, false, "Export"},
                                           Case{Wizard::Backup, false, "Backup"}, Case{Wizard::Backup, true, "BackupCancel"},
                                           Case{Wizard::Upload, false, "Upload"}, Case{Wizard::Upload, true, "UploadCancel"},
                                           Case{Wizard::Restore, false, "Restore"},
                                           Case{Wizard::Restore, true, "RestoreCancel"}),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// The first backup of a fresh desktop, the system slow to answer as the job begins (the window
// waiting for it): Escape, pressed 0.3 s after Next (where the focus is, as a person's key goes),
// is taken (the page says the backup was cancelled and no backup is kept) or refused in words; it
// is never lost, with the backup then said to be saved.
TEST_F(DesktopJobsBackupTest, EscapeJustAfterTheFirstBackupBeginsIsTakenOrRefusedInWords) {
  start_simulator();
  if (HasFatalFailure()) return;
  const BackupFolderWindow folder;
  auto& window = folder.window;
  if (HasFatalFailure()) return;
  Seen seen;
  const auto pressed = std::make_shared<bool>(false);
  bool answers_again = false;
  window.handle_modal([&](ModalWindow& w) {
    ASSERT_TRUE(w.press_sheet("next"));                                              // welcome
    ASSERT_TRUE(w.press_sheet("next")) << ::testing::PrintToString(w.page_lines());  // the data
    ASSERT_TRUE(w.type("Name:", "Frisch")) << ::testing::PrintToString(w.page_lines());
    // The system is slow to answer as the job begins: it answers again just after the Escape.
    ASSERT_TRUE(peers::set_child_stopped(simulator_.pid(), true, false));
    w.press_key_later("Escape", 300, pressed, [pid = simulator_.pid(), &answers_again] {
      answers_again = peers::set_child_stopped(pid, false, true);
    });
    ASSERT_TRUE(w.press_sheet("next"));
    job_to_finish(w, false, seen);
  });
  ASSERT_TRUE(window.context_menu("", "Datenstand sichern...")) << ::testing::PrintToString(window.last_menu());
  ASSERT_TRUE(*pressed);
  ASSERT_TRUE(answers_again);
  const bool kept = fs::exists(home_ + "/simulator/files/ide/backup/Frisch/backup.ini");
  if (shows(seen.progress, "Der Vorgang wurde abgebrochen.")) {
    EXPECT_TRUE(shows(seen.completion, "Der Datenstand wurde nicht erfolgreich gesichert."));
    EXPECT_FALSE(kept);
  } else {
    // Not taken: then said in words, as a box over the wizard.
    EXPECT_FALSE(window.unexpected().empty()) << "the Escape was lost: " << ::testing::PrintToString(seen.progress);
  }
}

// The default transfer method (FTP, which the simulator does not serve) and a copy to a PC
// folder: the copy ends with one box of the failure, OK only (a copy has nothing to send again),
// naming the method and where it is set; nothing is left in the folder.
TEST_F(DesktopJobsBackupTest, ACopyWithTheDefaultMethodEndsWithOneBoxNamingTheMethod) {
  {
    const int probe = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in ftp{};
    ftp.sin_family = AF_INET;
    ftp.sin_port = htons(21);
    ftp.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool served = ::connect(probe, reinterpret_cast<const sockaddr*>(&ftp), sizeof ftp) == 0;
    ::close(probe);
    if (served) GTEST_SKIP() << "an FTP server answers on 127.0.0.1 here";
  }
  start_simulator();
  if (HasFatalFailure()) return;
  service_.make_backup("Kopie");
  if (HasFatalFailure()) return;
  const BackupFolderWindow folder;
  auto& window = folder.window;
  if (HasFatalFailure()) return;
  const size_t before = window.modals().size();
  window.handle_modal(pick_file(home_));
  window.answer_modal("OK");
  ASSERT_TRUE(window.context_menu("Kopie", "In Ordner kopieren...")) << ::testing::PrintToString(window.last_menu());
  ASSERT_EQ(window.modals().size(), before + 2) << ::testing::PrintToString(window.modals());
  const std::string box = window.modals()[before + 1];
  EXPECT_EQ(window.modal_buttons()[before + 1], std::vector<std::string>{"OK"}) << box;
  EXPECT_NE(box.find("FTP (curlftp)"), std::string::npos) << box;
  EXPECT_NE(box.find("„Method“"), std::string::npos) << box;
  EXPECT_NE(box.find("NUV\\FileTransfer"), std::string::npos) << box;
  EXPECT_FALSE(fs::exists(home_ + "/Kopie.qyb"));
  EXPECT_TRUE(window.unexpected().empty()) << ::testing::PrintToString(window.unexpected());
}

// A backup names its release on the simulator's road too: one made on a 6.2 system and copied
// to a PC folder names 6.2. A 4.0 system refuses it in words that name both releases, before
// anything changes, on each road that would load it: the upload with its activation, and the
// activation of it as a stored data version; its data stay its own after a restart. A new offline
// system made from the file is one of 6.2 with the backup's data.
TEST_F(DesktopJobsBackupTest, AnotherReleasesBackupIsRefusedOnEveryRoadThatLoadsIt) {
  use_transfer_method("telvo");
  start_simulator();
  if (HasFatalFailure()) return;
  service_.set_customer("Stand 6.2");
  service_.make_backup("Release62");
  if (HasFatalFailure()) return;
  const BackupFolderWindow folder;
  auto& window = folder.window;
  if (HasFatalFailure()) return;
  window.handle_modal(pick_file(home_));
  ASSERT_TRUE(window.context_menu("Release62", "In Ordner kopieren...")) << ::testing::PrintToString(window.last_menu());
  const std::string file = home_ + "/Release62.qyb";
  vs_backupinfo_t info{};
  ASSERT_EQ(FrvParseBackupIni(file.c_str(), &info), platform::com::S_OK);
  EXPECT_EQ(text_of(info.releaselabel.releaselabel, sizeof info.releaselabel), "6.2");
  EXPECT_TRUE(info.recstorever >= 62000 && info.recstorever <= 62999) << info.recstorever;
  for (int up = 0; up < 2; ++up) window.press_key("Backspace");

  // The 4.0 system, a simulator of its own in a folder of its own.
  log_off();
  simulator_.stop();
  peers::TelsimProcess release40;
  const std::string home40 = home_ + "/r40";
  zlt::testing::start_simulator(release40, home40, "4.0", "10-10");
  if (HasFatalFailure()) return;
  ASSERT_TRUE(service_.connect());
  service_.set_customer("Stand 4.0");
  zlt::testing::make_and_log_on(window, "Anlage 4.0");
  if (HasFatalFailure()) return;
  ASSERT_TRUE(window.double_click_list_row("Datensicherung")) << ::testing::PrintToString(window.list_rows());
  Rows refusals;
  const auto take_refusal = [&refusals](ModalWindow& box) {
    refusals.push_back(box.box_text());
    EXPECT_TRUE(box.press("OK")) << box.box_text();
  };
  bool still_on_the_file = false;
  window.handle_modal([&](ModalWindow& w) {
    ASSERT_TRUE(w.press_sheet("next"));  // welcome: upload and activate
    ASSERT_TRUE(w.press("Durchsuchen")) << ::testing::PrintToString(w.page_lines());
    ASSERT_TRUE(w.press_sheet("next"));  // refused: the page stays
    still_on_the_file = w.open() && w.shows("Dateiname");
    ASSERT_TRUE(w.press_sheet("cancel"));
  });
  window.handle_modal(pick_file(file));
  window.handle_modal(take_refusal);
  ASSERT_TRUE(window.context_menu("", "Übertragungs-Assistent...")) << ::testing::PrintToString(window.last_menu());
  EXPECT_TRUE(still_on_the_file);
  EXPECT_FALSE(fs::exists(home40 + "/simulator/files/ide/backup/Release62")) << "sent although refused";

  // The same data version stored on the 4.0 system (as a card moved over would bring it).
  fs::copy(home_ + "/simulator/files/ide/backup/Release62", home40 + "/simulator/files/ide/backup/Release62");
  window.press_key("Backspace");
  ASSERT_TRUE(window.double_click_list_row("Datensicherung")) << ::testing::PrintToString(window.list_rows());
  window.handle_modal(take_refusal);
  ASSERT_TRUE(window.context_menu("Release62", "Aktivieren...")) << ::testing::PrintToString(window.last_menu());
  ASSERT_EQ(refusals.size(), 2u) << ::testing::PrintToString(window.modals());
  EXPECT_NE(refusals[0].find("Release 6.2"), std::string::npos) << refusals[0];
  EXPECT_NE(refusals[0].find("Release 4.0"), std::string::npos) << refusals[0];
  EXPECT_NE(refusals[0].find(file), std::string::npos) << refusals[0];
  EXPECT_NE(refusals[1].find("„Release62“"), std::string::npos) << refusals[1];
  EXPECT_NE(refusals[1].find("Release 6.2"), std::string::npos) << refusals[1];
  EXPECT_NE(refusals[1].find("Release 4.0"), std::string::npos) << refusals[1];
  // The 4.0 system's data, also after its next start.
  EXPECT_EQ(service_.customer(), "Stand 4.0");
  log_off();
  release40.stop();
  zlt::testing::start_simulator(release40, home40, "4.0", "10-10");
  if (HasFatalFailure()) return;
  ASSERT_TRUE(service_.connect());
  EXPECT_EQ(service_.customer(), "Stand 4.0");
  release40.stop();
  for (int up = 0; up < 2; ++up) window.press_key("Backspace");

  // A new offline system from the file is of its release, with its data.
  Rows release_page;
  window.handle_modal([&](ModalWindow& w) {
    ASSERT_NO_FATAL_FAILURE(new_offline_system_from_file(w, "Aus 6.2"));
    ASSERT_TRUE(w.press_sheet("next"));
    release_page = w.page_lines();
    ASSERT_TRUE(w.press_sheet("finish")) << ::testing::PrintToString(release_page);
  });
  window.handle_modal(pick_file(file));
  ASSERT_TRUE(window.context_menu("", "Neu > Anlage...")) << ::testing::PrintToString(window.last_menu());
  EXPECT_TRUE(shows(release_page, "6.2")) << ::testing::PrintToString(release_page);
  const std::string made = database_of(home_, "Aus 6.2");
  ASSERT_FALSE(made.empty()) << ::testing::PrintToString(window.list_rows());
  EXPECT_EQ(customer_of(made), "Stand 6.2");
  const std::string entry = catalogue_entry_of(home_, "Aus 6.2");
  ASSERT_FALSE(entry.empty());
  for (const char* part : {"<major>6</major>", "<minor>2</minor>"}) EXPECT_NE(entry.find(part), std::string::npos) << entry;
}

// The export into a pipe whose reader (the test) holds it back: the pipe holds one page, and
// the test reads only when it says. A Cancel through the button while the archive goes stops the
// export at its next piece: the page says it was cancelled, and what the reader got is no whole
// archive. A Cancel once the reader has had the whole archive comes too late: the page says the
// export was written, and the reader holds the archive. Either way the reader goes on reading
// after the Cancel, so that an export that does not stop for it ends as written.
struct PipeCase {
  const char* name;
  bool late;  // Cancel once the reader has had everything
};
void PrintTo(const PipeCase& c, std::ostream* os) { *os << c.name; }
class ExportIntoAPipe : public DesktopJobsBackupTest, public ::testing::WithParamInterface<PipeCase> {};

TEST_P(ExportIntoAPipe, CancelStopsItAtTheNextPieceOrComesTooLate) {
  const std::string pipe = home_ + "/export.qyb";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  const int reader = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  const struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{reader};
  const int room = ::fcntl(reader, F_SETPIPE_SZ, 4096);
  ASSERT_GT(room, 0);
  std::string got;
  bool ended = false;  // the writer closed its end after writing
  // Reads what the pipe holds now, at most `most` bytes.
  const auto read_some = [&](size_t most) {
    char buffer[4096];
    while (most > 0) {
      const ssize_t n = ::read(reader, buffer, std::min(sizeof buffer, most));
      if (n > 0) {
        got.append(buffer, static_cast<size_t>(n));
        most -= static_cast<size_t>(n);
        continue;
      }
      if (n == 0 && !got.empty()) ended = true;  // before the writer came, 0 means no writer yet
      return;
    }
  };
  zlt::testing::RootWindow root;
  auto& window = root.window;
  Seen seen;
  bool writing_at_cancel = false;
  window.handle_modal([&](ModalWindow& w) {
    ASSERT_TRUE(w.press_sheet("next"));  // welcome
    ASSERT_TRUE(w.press("Durchsuchen")) << ::testing::PrintToString(w.page_lines());
    ASSERT_TRUE(w.press_sheet("next")) << ::testing::PrintToString(w.page_lines());  // the file
    ASSERT_TRUE(w.press_sheet("next"));                                              // system data
    ASSERT_TRUE(w.type("Name:", "Export")) << ::testing::PrintToString(w.page_lines());
    ASSERT_TRUE(w.press_sheet("next"));
    if (GetParam().late) {
      ASSERT_TRUE(w.wait_until([&] { return read_some(SIZE_MAX), ended; }, kJobBound))
          << got.size() << " bytes: " << ::testing::PrintToString(w.page_lines());
    } else {
      // The first bytes are there: the export writes, held back by the full pipe.
      ASSERT_TRUE(w.wait_until([&] { return read_some(1), !got.empty(); }, kJobBound))
          << ::testing::PrintToString(w.page_lines());
      writing_at_cancel = !ended && !w.sheet_button_enabled("next");
    }
    EXPECT_TRUE(w.press_sheet("cancel"));
    EXPECT_TRUE(w.open()) << "the job page closed on Cancel";
    const auto job_ended = [&] {
      read_some(SIZE_MAX);
      return w.sheet_button_enabled("next");
    };
    ASSERT_TRUE(w.wait_until(job_ended, kJobBound)) << ::testing::PrintToString(w.page_lines());
    seen.progress = w.page_lines();
    ASSERT_TRUE(w.press_sheet("next"));
    seen.completion = w.page_lines();
    ASSERT_TRUE(w.press_sheet("finish"));
    seen.closed = !w.open();
  });
  window.handle_modal([&](ModalWindow& f) {
    EXPECT_TRUE(f.type_focused(pipe)) << ::testing::PrintToString(f.page_lines());
    window.handle_modal([](ModalWindow& box) { EXPECT_TRUE(box.press("Yes")) << box.box_text(); });
    EXPECT_TRUE(f.press_key("Return"));
  });
  ASSERT_TRUE(window.context_menu("Offline system", "Exportieren...")) << ::testing::PrintToString(window.last_menu());
  EXPECT_TRUE(seen.closed);
  read_some(SIZE_MAX);
  const std::string copy = home_ + "/got.qyb";
  std::ofstream(copy, std::ios::binary) << got;
  vs_backupinfo_t info{};
  if (GetParam().late) {
    EXPECT_TRUE(shows(seen.progress, "Der Export ist abgeschlossen.")) << ::testing::PrintToString(seen.progress);
    EXPECT_TRUE(shows(seen.completion, "Der Datenstand wurde erfolgreich exportiert."))
        << ::testing::PrintToString(seen.completion);
    ASSERT_EQ(FrvParseBackupIni(copy.c_str(), &info), platform::com::S_OK) << got.size() << " bytes";
    EXPECT_EQ(text_of(info.backuplabel.backuplabel, sizeof info.backuplabel.backuplabel), "Export");
    // The archive is several times what the pipe holds: a Cancel after the first bytes lands
    // while most of it is still to be written.
    EXPECT_GT(got.size(), 4u * static_cast<size_t>(room));
  } else {
    EXPECT_TRUE(writing_at_cancel) << "Cancel came after the export had ended";
    EXPECT_TRUE(shows(seen.progress, "Der Vorgang wurde abgebrochen.")) << ::testing::PrintToString(seen.progress);
    EXPECT_TRUE(shows(seen.completion, "Der Export wurde nicht erfolgreich abgeschlossen."))
        << ::testing::PrintToString(seen.completion);
    EXPECT_NE(FrvParseBackupIni(copy.c_str(), &info), platform::com::S_OK) << got.size() << " bytes";
  }
  struct stat st {};
  ASSERT_EQ(::lstat(pipe.c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode)) << "the pipe is written into, not replaced";
  expect_desktop_usable(window, "Neu");
}

INSTANTIATE_TEST_SUITE_P(Cancels, ExportIntoAPipe,
                         ::testing::Values(PipeCase{"WhileItWrites", false}, PipeCase{"AfterTheLastPiece", true}),
                         [](const ::testing::TestParamInfo<PipeCase>& info) { return std::string(info.param.name); });

// The transfer fails: its Retry/Cancel box comes from the worker to the GUI thread, Retry tries
// again, Cancel stops it; the run ends as interrupted (never as a completed upload), the partly
// sent data version is gone, and the desktop goes on. Once through the service's transfer with
// the system refusing every write, once through the desktop's default transfer (FTP), which the
// simulator does not serve.
struct FailingTransfer {
  const char* method;  // the FileTransfer method set, "" for the default
  std::vector<std::string> simulator;
  const char* name;
};
void PrintTo(const FailingTransfer& c, std::ostream* os) { *os << c.name; }
class FailingUpload : public DesktopJobsBackupTest, public ::testing::WithParamInterface<FailingTransfer> {};

TEST_P(FailingUpload, AsksRetryOrCancelAndEndsInterrupted) {
  if (*GetParam().method)
    use_transfer_method(GetParam().method);
  start_simulator(GetParam().simulator);
  if (HasFatalFailure()) return;
  const std::string file = backup_file("Mittwoch", "mittwoch.qyb");
  if (HasFatalFailure()) return;
  const BackupFolderWindow folder;
  auto& window = folder.window;
  if (HasFatalFailure()) return;
  Seen seen;
  Rows boxes;
  window.handle_modal([&](ModalWindow& w) {
    ASSERT_TRUE(w.press_sheet("next"));
    ASSERT_TRUE(w.press("Durchsuchen"));
    ASSERT_TRUE(w.press_sheet("next"));
    ASSERT_TRUE(w.press_sheet("next"));
    job_to_finish(w, false, seen);
  });
  window.handle_modal(pick_file(file));
  for (const char* answer : {"Wiederholen", "Abbrechen"})
    window.handle_modal([&boxes, answer](ModalWindow& box) {
      boxes.push_back(box.box_text());
      EXPECT_TRUE(box.press(answer)) << box.box_text();
    });
  ASSERT_TRUE(window.context_menu("", "Übertragungs-Assistent...")) << ::testing::PrintToString(window.last_menu());
  ASSERT_EQ(boxes.size(), 2u) << ::testing::PrintToString(window.modals());
  // In the window's language: it names the button that sends again, and no English is left.
  EXPECT_TRUE(shows(boxes, "„Wiederholen“")) << boxes[0];
  EXPECT_FALSE(shows(boxes, "Click")) << boxes[0];
  EXPECT_TRUE(seen.closed);
  EXPECT_TRUE(shows(seen.progress, "Die Übertragung wurde abgebrochen.")) << ::testing::PrintToString(seen.progress);
  EXPECT_TRUE(shows(seen.completion, "Die Übertragung wurde nicht erfolgreich abgeschlossen."))
      << ::testing::PrintToString(seen.completion);
  EXPECT_FALSE(shows(seen.completion, "TK-Anlage neu starten."));
  EXPECT_FALSE(contains(window.list_rows(), "Mittwoch")) << ::testing::PrintToString(window.list_rows());
  EXPECT_FALSE(fs::exists(home_ + "/simulator/files/ide/backup/Mittwoch"));
  expect_desktop_usable(window, "Übertragungs-Assistent...");
}

INSTANTIATE_TEST_SUITE_P(Transfers, FailingUpload,
                         ::testing::Values(FailingTransfer{"telvo", {"--error", "41"}, "WritesRefused"},
                                           FailingTransfer{"", {}, "NoFtpServer"}),
                         [](const ::testing::TestParamInfo<FailingTransfer>& info) { return std::string(info.param.name); });

}  // namespace
