// The import wizard as a person goes through it, over a fake server: the file chosen, its lines
// loaded against the system's connections, the entries created (terminals up to version 10,
// IP devices from 11), the failures counted and the completion's text.
#include <gtest/gtest.h>
#include <malloc.h>

#include <thread>

#include "wizard_fixture.h"

namespace {

using namespace netdevimport_test;

// Version 12: five lines become IP devices through the later default; two are refused by the
// system, which the log sums up and the completion page reports.
TEST_F(WizardTest, ImportCreatesIpDevicesAndReportsTheRefusedOnes) {
  system(12);
  write_file("1;201;QZ-IPC;00-11-22-33-44-01;10.0.0.1;C25\n"
             "2;202;QZ-IPC;00-11-22-33-44-02\n"
             "3;203;qz-ipc;00-11-22-33-44-03\n"
             "\n"
             "5;205;SIP4140I;00-11-22-33-44-05;10.0.0.5\n"
             "6;206;QZ-IPC;00-11-22-33-44-06\n");
  refused_a = "202";
  refused_b = "206";
  const std::string base = path_.substr(0, path_.size() - 4);  // typed without ".csv"
  std::string load_log, import_log, result;
  EXPECT_EQ(run([&](ui::PropertySheet& sheet) {
              to_loading(sheet, base, host);
              ui::PropertyPage& load = *sheet.active_page();
              EXPECT_EQ(load.text(IDC_ACCEPTED), "5");
              EXPECT_EQ(load.text(IDC_LINES_WORD), "Lines");
              EXPECT_EQ(load.text(IDC_ERRORS), "1");
              load_log = load.text(IDC_LOG);
              EXPECT_EQ(sheet.wizard_buttons(), ui::PSWIZB_BACK | ui::PSWIZB_NEXT);
              ASSERT_TRUE(sheet.press(ui::SheetButton::Next));
              EXPECT_EQ(sheet.wizard_buttons(), 0u);
              EXPECT_FALSE(sheet.press(ui::SheetButton::Cancel));  // refused during the import
              host.advance(200);
              import_log = sheet.active_page()->text(IDC_LOG);
              EXPECT_EQ(sheet.wizard_buttons(), ui::PSWIZB_NEXT);
              EXPECT_FALSE(sheet.press(ui::SheetButton::Cancel));  // and after it
              ASSERT_TRUE(sheet.press(ui::SheetButton::Next));
              result = sheet.active_page()->text(IDC_RESULT);
              ASSERT_TRUE(sheet.press(ui::SheetButton::Finish));
            }),
            S_OK);
  EXPECT_NE(load_log.find("Error in line 3: invalid type: qz-ipc"), std::string::npos) << load_log;
  EXPECT_NE(load_log.find("No number specified"), std::string::npos) << load_log;
  ASSERT_EQ(devices.size(), 5u);
  EXPECT_EQ(defaults, std::vector<std::string>(5, "default"));  // version 12 has no ITelvo13
  EXPECT_EQ(devices[0].voipinfo.hwtyp, 8);
  EXPECT_EQ(devices[0].voipinfo.ncid.id[0], 25);
  EXPECT_STREQ(devices[0].ipaddr.ipaddr, "10.0.0.1");
  EXPECT_EQ(devices[0].linecount, 2u);  // the rest of the initial record stays
  EXPECT_EQ(devices[3].voipinfo.hwtyp, 36);
  EXPECT_NE(import_log.find("ERROR: number 202 is in use"), std::string::npos) << import_log;
  EXPECT_NE(import_log.find("Import finished:\r\n  3 entries added\r\n  2 entries rejected"), std::string::npos)
      << import_log;
  EXPECT_EQ(result, "Import is interrupted due to an error.");
  EXPECT_TRUE(terminals.empty());
}

// Each entry made gives back the records the system answered for it, the proposed one and the
// one made: a second import of the same 200 entries leaves the heap as the first left it (the
// first warms what stays), for terminals (version 10) as for IP devices (13).
TEST_F(WizardTest, ImportedEntriesKeepNoAnsweredRecordsInMemory) {
#if defined(PROJECT_SANITIZED_ADDRESS) || defined(PROJECT_SANITIZED_THREAD)
  GTEST_SKIP() << "the checking builds' allocator is their own; the leak check covers this there";
#endif
  constexpr int kEntries = 200;
  std::string lines;
  for (int i = 1; i <= kEntries; ++i) lines += std::to_string(i) + ";" + std::to_string(1000 + i) + ";QZ-IPC;00-11-22-33-44-01\n";
  const std::string all_added = "\r\n  " + std::to_string(kEntries) + " entries added\r\n";
  for (const int version : {10, 13}) {
    SCOPED_TRACE("version " + std::to_string(version));
    registration_.reset();
    system(version);
    write_file(lines);
    terminals.clear();
    devices.clear();
    terminals.reserve(2 * kEntries);
    devices.reserve(2 * kEntries);
    defaults.reserve(2 * kEntries);
    // Each import on a host of its own, whose transcript (the sheet's log among it) goes with it;
    // the fakes' records of the calls are dropped before each count.
    const auto import = [&] {
      ui::ScriptedHost own;
      ui::HostScope scope(own);
      bool added = false;
      own.expect_sheet("Import Wizard", [&](ui::PropertySheet& sheet) {
        to_loading(sheet, path_, own);
        ASSERT_TRUE(sheet.press(ui::SheetButton::Next));
        own.advance(200);
        added = sheet.active_page()->text(IDC_LOG).find(all_added) != std::string::npos;
        ASSERT_TRUE(sheet.press(ui::SheetButton::Next));
        ASSERT_TRUE(sheet.press(ui::SheetButton::Finish));
      });
      {
        com::ComPtr<Ferovan::IFrvIpHwImpWiz> wizard;
        EXPECT_EQ(CreateIpHwImpWiz(nullptr, Ferovan::IFrvIpHwImpWiz::iid, wizard.put_void()), S_OK);
        EXPECT_EQ(wizard->DoModal(0, vs_id_t{}), S_OK);
      }
      EXPECT_TRUE(added) << "not all " << kEntries << " entries were added";
    };
    const auto in_use = [&] {
      server_->clear_calls();
      system_->clear_names();
      system_->connection->clear_names();
      return mallinfo2().uordblks;
    };
    import();
    const size_t before = in_use();
    import();
    const size_t after = in_use();
    EXPECT_EQ(terminals.size() + devices.size(), 2u * kEntries);
    const size_t kept = after > before ? after - before : 0;
    const size_t record = version <= 10 ? sizeof(vs_eginfo2_t) : sizeof(vs_iphwinfo4_t);
    EXPECT_LT(kept, kEntries * record / 2) << "the import of " << kEntries << " entries kept " << kept
                                           << " bytes more in the heap";
  }
}

// Version 10: the same line makes a terminal through the terminal default; an empty file
// leaves only Back; a file that is not there keeps the path page.
TEST_F(WizardTest, UpToVersion10ATerminalIsCreatedAndAnEmptyFileOffersOnlyBack) {
  system(10);
  write_file("");
  std::string ending, import_log;
  EXPECT_EQ(run([&](ui::PropertySheet& sheet) {
              to_loading(sheet, path_, host);
              EXPECT_EQ(sheet.wizard_buttons(), ui::PSWIZB_BACK);
              ending = sheet.active_page()->text(IDC_END_TEXT);
              ASSERT_TRUE(sheet.press(ui::SheetButton::Back));
              write_file("7;301;QZ-IPC;00-11-22-33-44-55\n");
              ASSERT_TRUE(sheet.press(ui::SheetButton::Next));
              host.advance(200);
              EXPECT_EQ(sheet.active_page()->text(IDC_ACCEPTED), "1");
              EXPECT_EQ(sheet.active_page()->text(IDC_LINES_WORD), "Line");
              ASSERT_TRUE(sheet.press(ui::SheetButton::Next));
              host.advance(200);
              import_log = sheet.active_page()->text(IDC_LOG);
              ASSERT_TRUE(sheet.press(ui::SheetButton::Next));
              EXPECT_EQ(sheet.active_page()->text(IDC_RESULT), "The VudAre IP data file was successfully imported.");
              ASSERT_TRUE(sheet.press(ui::SheetButton::Finish));
            }),
            S_OK);
  EXPECT_EQ(ending, "The file contains no entries. Click Back to select another file.");
  EXPECT_NE(import_log.find("1 entry added\r\n  0 entries rejected"), std::string::npos) << import_log;
  ASSERT_EQ(terminals.size(), 1u);
  EXPECT_EQ(terminals[0].egtyp, 20);
  EXPECT_EQ(terminals[0].egtyphw, 15);
  EXPECT_EQ(terminals[0].annr, 7u);
  EXPECT_EQ(std::string(terminals[0].clip.tlnrnr, 3), "301");
  EXPECT_TRUE(devices.empty());

  std::remove(path_.c_str());
  EXPECT_EQ(run([&](ui::PropertySheet& sheet) {
              ASSERT_TRUE(sheet.press(ui::SheetButton::Next));
              sheet.active_page()->type(IDC_PATH, path_);
              host.expect_message("", ui::IDOK);  // the file does not exist
              EXPECT_FALSE(sheet.press(ui::SheetButton::Next));
              EXPECT_EQ(sheet.active_index(), 1);
              ASSERT_TRUE(sheet.press(ui::SheetButton::Cancel));
            }),
            S_FALSE);
  EXPECT_EQ(host.pending(), 0u);
}


// With the worker on its own thread: when the service cannot be reached for an entry, the import
// stops and its error is shown once, on the wizard's thread, never from the import's thread.
TEST_F(WizardTest, AnUnreachableServiceIsReportedOnTheWizardsThread) {
  system(12);
  write_file("1;201;QZ-IPC;00-11-22-33-44-01\n2;202;QZ-IPC;00-11-22-33-44-02\n");
  host.workers_inline = false;
  const auto until = [&](ui::PropertySheet& sheet, unsigned buttons) {
    for (int i = 0; i < 1000000 && sheet.wizard_buttons() != buttons; ++i) {
      host.advance(100);
      std::this_thread::yield();
    }
  };
  std::string result;
  EXPECT_EQ(run([&](ui::PropertySheet& sheet) {
              ASSERT_TRUE(sheet.press(ui::SheetButton::Next));
              sheet.active_page()->type(IDC_PATH, path_);
              ASSERT_TRUE(sheet.press(ui::SheetButton::Next));
              until(sheet, ui::PSWIZB_BACK | ui::PSWIZB_NEXT);
              registration_.reset();  // the server is gone
              host.expect_message("", ui::IDOK);
              ASSERT_TRUE(sheet.press(ui::SheetButton::Next));
              until(sheet, ui::PSWIZB_NEXT);
              ASSERT_TRUE(sheet.press(ui::SheetButton::Next));
              result = sheet.active_page()->text(IDC_RESULT);
              ASSERT_TRUE(sheet.press(ui::SheetButton::Finish));
            }),
            S_OK);
  EXPECT_TRUE(devices.empty());
  ASSERT_EQ(host.box_threads.size(), 1u);
  EXPECT_EQ(host.box_threads[0], std::this_thread::get_id());
  EXPECT_EQ(result, "Import is interrupted due to an error.");
  EXPECT_EQ(host.pending(), 0u);
}

// Loaded again after Back, the count starts at 0 with its plural word, not the word of the count
// shown before ("0 Line" after "1 Line"); the word is in the window's language.
TEST_F(WizardTest, ALoadAgainStartsAtZeroLinesWhateverTheCountBefore) {
  struct Restore {
    ~Restore() { ui::set_language(std::nullopt); }
  } restore;
  struct Case {
    ui::Lang lang;
    const char* caption;
    const char* one;
    const char* many;
  };
  const Case cases[] = {{ui::Lang::En, "Import Wizard", "Line", "Lines"},
                        {ui::Lang::De, "Import-Assistent", "Zeile", "Zeilen"},
                        {ui::Lang::Fr, "Assistant d'importation", "ligne", "lignes"}};
  system(12);
  for (const Case& c : cases) {
    ui::set_language(c.lang);
    write_file("1;201;QZ-IPC;00-11-22-33-44-01\n");
    const std::string one = std::string("1 ") + c.one, zero = std::string("0 ") + c.many, two = std::string("2 ") + c.many;
    EXPECT_EQ(run([&](ui::PropertySheet& sheet) {
                to_loading(sheet, path_, host);
                ui::PropertyPage& load = *sheet.active_page();
                EXPECT_EQ(load.text(IDC_ACCEPTED) + " " + load.text(IDC_LINES_WORD), one);
                ASSERT_TRUE(sheet.press(ui::SheetButton::Back));
                write_file("1;201;QZ-IPC;00-11-22-33-44-01\n2;202;QZ-IPC;00-11-22-33-44-02\n");
                ASSERT_TRUE(sheet.press(ui::SheetButton::Next));
                EXPECT_EQ(load.text(IDC_ACCEPTED) + " " + load.text(IDC_LINES_WORD), zero)
                    << "before the file's first line was read";
                host.advance(200);
                EXPECT_EQ(load.text(IDC_ACCEPTED) + " " + load.text(IDC_LINES_WORD), two);
                ASSERT_TRUE(sheet.press(ui::SheetButton::Cancel));
              },
                  c.caption),
              S_FALSE);
  }
}

}  // namespace
