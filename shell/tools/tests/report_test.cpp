// Error boxes through the Host and events through the event logger.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "frvjournal/frvjournal.h"
#include "frvtools/error.h"
#include "frvtools/report.h"
#include "frvtools/transfer.h"
#include "platform/eventlog.h"
#include "platform/eventlog_test_support.h"
#include "platform/trace.h"
#include "ui/resources.h"
#include "ui/scripted_host.h"

namespace com = platform::com;
namespace ui = platform::ui;
namespace evl = platform::eventlog;
using com::HRESULT;

namespace {

// Drives the error reporting calls against a scripted host, which records the boxes shown, and an
// in-memory event log, then compares both with exact expected texts. The fixture installs host,
// log and English texts for each test and takes log and language back afterwards. A test queues
// the box it expects, with the button to answer, before the call and then reads the transcript;
// events are read back in the order they were written. The failure paths swap the registered
// logger class for one scope and look at the trace file or the exception instead.
com::IErrorInfo* make_info(const char* source, const char* description) {
  com::ICreateErrorInfo* create = nullptr;
  EXPECT_EQ(com::CreateErrorInfo(&create), com::S_OK);
  // A null source or description leaves that field unset, which is how the cases describe an error
  // object that lacks one part.
  if (source) create->SetSource(com::utf8_to_utf16(source).c_str());
  if (description) create->SetDescription(com::utf8_to_utf16(description).c_str());
  com::IErrorInfo* info = nullptr;
  create->QueryInterface(com::IErrorInfo::iid, reinterpret_cast<void**>(&info));
  // The reference gained by QueryInterface keeps the object alive here. The caller owns that one
  // reference and has to release it.
  create->Release();
  return info;
}

// A failed read is only a non-fatal failure and the list comes back as it is, so callers check its
// size before they index it.
std::vector<evl::Event> logged() {
  std::vector<evl::Event> events;
  EXPECT_TRUE(evl::log().read_all(&events));
  return events;
}

// Puts a class of the test in place of the event logger for one scope.
class LoggerOverride {
 public:
  // The lookup runs in the initializer list, before the body registers the test's class under the
  // same id; done later it could find the test's own entry.
  explicit LoggerOverride(HRESULT (*create)(com::IUnknown*, com::REFIID, void**))
      : previous_(com::find_class(frvjournal::CLSID_FrvEventLogNT)),
        info_{frvjournal::CLSID_FrvEventLogNT, nullptr, nullptr, "test logger", "Both", create, nullptr} {
    com::register_classes(&info_, 1);
  }
  // Runs on an exception or a failed ASSERT too, so later tests get the earlier logger back. The
  // test's entry goes first because both share one class id, and nothing is restored when no
  // logger was registered before.
  ~LoggerOverride() {
    com::unregister_classes(&info_, 1);
    if (previous_) com::register_classes(previous_, 1);
  }

 private:
  const com::ClassInfo* previous_;
  com::ClassInfo info_;
};

// An event logger whose log refuses every event, leaving an error object.
class RefusingLog : public com::ComObject<RefusingLog, frvjournal::IFrvEventLog> {
 public:
  HRESULT query(com::REFIID riid, void** ppv) {
    return com::qi_lookup({com::qi_entry<frvjournal::IFrvEventLog>(this)}, riid, ppv);
  }
  HRESULT ReportFrvEvent(frvjournal::EventType, frvjournal::EventID, uint16_t, const com::WCHAR* const*) override {
    // SetErrorInfo takes its own reference, so the one from make_info is released here. The object
    // stays in the thread's error slot, from where the reporting code picks up "log full".
    com::IErrorInfo* info = make_info("FrvEventLog", "log full");
    com::SetErrorInfo(0, info);
    info->Release();
    return com::E_FAIL;
  }
};

class ReportError : public ::testing::Test {
 protected:
  // The expected texts are English, so the language is fixed rather than taken from the
  // environment.
  void SetUp() override {
    evl::testing::use_memory_log();
    ui::set_language(ui::Lang::En);
  }
  void TearDown() override {
    evl::testing::reset_eventlog_state();
    ui::set_language(std::nullopt);
  }
  // Declared before the scope that refers to it: members are destroyed in reverse order, so the
  // scope ends while the host still exists.
  ui::ScriptedHost host_;
  ui::HostScope scope_{host_};
};

TEST_F(ReportError, ComErrorBoxTextAndStyle) {
  struct Case {
    const char* source;
    const char* description;
    bool with_info;
    HRESULT hr;
    std::string text;
  };
  // The box text is the source, a colon, an empty line and the description. A missing description
  // is replaced by the system text of the HRESULT, and a source that is a program id is dropped
  // together with its colon.
  const Case cases[] = {
      {"Telvo", "The database is locked.", true, com::E_FAIL, "Telvo:\r\n\r\nThe database is locked."},
      {nullptr, "No backup data.", true, com::E_FAIL, "No backup data."},
      // A class's program id says nothing to the person: the description alone.
      {"Telvo15.TelvoOffline.1", "Object already exists", true, com::E_FAIL, "Object already exists"},
      {"Telvo15.TelvoOffline.1", nullptr, true, com::E_INVALIDARG, "The parameter is incorrect."},
      // A source with an empty description: the system text takes the description's place.
      {"Telvo", nullptr, true, com::E_INVALIDARG, "Telvo:\r\n\r\nThe parameter is incorrect."},
      // Without an error object only the system text of the HRESULT is shown.
      {nullptr, nullptr, false, com::REGDB_E_CLASSNOTREG, "Class not registered"},
      {nullptr, nullptr, false, com::make_hresult(0x8abc0001), "Unknown error 0x8ABC0001"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    com::IErrorInfo* info = c.with_info ? make_info(c.source, c.description) : nullptr;
    FrvComError error(c.hr, info);
    // Released before the report, so the error must hold on to the object by itself until its text
    // is built.
    if (info) info->Release();
    host_.expect_message(c.text, ui::IDOK);
    EXPECT_EQ(FrvReportError(42, error), c.hr);
    // Fatal on purpose: back() on an empty transcript would be undefined.
    ASSERT_FALSE(host_.transcript().empty());
    const auto& shown = host_.transcript().back();
    EXPECT_EQ(shown.text, c.text);
    EXPECT_EQ(shown.caption, "");
    EXPECT_EQ(shown.style, ui::MB_TASKMODAL | ui::MB_ICONERROR);
  }
  // A plain ComError (as check() throws it) has no error object.
  host_.expect_message("Unspecified error", ui::IDOK);
  EXPECT_EQ(FrvReportError(0, com::ComError(com::E_FAIL)), com::E_FAIL);
  EXPECT_EQ(host_.transcript().back().text, "Unspecified error");
  // A transfer's failure is told with its words where it happened: passed on bare it is not
  // shown again as a number; with its words it is shown.
  const size_t boxes = host_.transcript().size();
  // No box is queued for this call. The code still comes back to the caller; only the display is
  // left out.
  EXPECT_EQ(FrvReportError(0, com::ComError(FRV_E_TRANSFER)), FRV_E_TRANSFER);
  EXPECT_EQ(host_.transcript().size(), boxes);
  com::IErrorInfo* info = make_info(nullptr, "Couldn't connect to server");
  FrvComError told(FRV_E_TRANSFER, info);
  info->Release();
  host_.expect_message("Couldn't connect to server", ui::IDOK);
  EXPECT_EQ(FrvReportError(0, told), FRV_E_TRANSFER);
  EXPECT_EQ(host_.transcript().size(), boxes + 1);
}

TEST_F(ReportError, LongDescriptionIsCutToTheBoxLimit) {
  com::IErrorInfo* info = make_info("S", std::string(20000, 'x').c_str());
  FrvComError error(com::E_FAIL, info);
  info->Release();
  host_.expect_message("S:", ui::IDOK);
  FrvReportError(0, error);
  // The limit covers the whole text, not just the description: "S:" and two line breaks take 6
  // characters, so 16378 of the 20000 x remain.
  EXPECT_EQ(host_.transcript().back().text.size(), 16384u);
}

TEST_F(ReportError, ReportComponentShowsAndAnswers) {
  host_.expect_message("Save the data?", ui::IDNO);
  // With the last argument true the box asks Yes or No. No answers S_FALSE, which is a success
  // code too, so a caller has to compare with S_OK; a SUCCEEDED check would take both answers for
  // Yes.
  EXPECT_EQ(FrvReportError(7, "Backup", "Save the data?", true), com::S_FALSE);
  EXPECT_EQ(host_.transcript().back().caption, "Backup");
  EXPECT_EQ(host_.transcript().back().style & ui::MB_TYPEMASK, ui::MB_YESNO);

  host_.expect_message("Save the data?", ui::IDYES);
  EXPECT_EQ(FrvReportError(7, "Backup", "Save the data?", true), com::S_OK);

  // The short form: the library's caption, OK only.
  host_.expect_message("Nothing selected.", ui::IDOK);
  EXPECT_EQ(FrvReportError(7, "Nothing selected."), com::S_OK);
  EXPECT_EQ(host_.transcript().back().caption, "Error report");
  // The whole style is compared: unlike the box for a thrown error, this one has no MB_TASKMODAL.
  EXPECT_EQ(host_.transcript().back().style, ui::MB_OK | ui::MB_ICONERROR);
}

TEST_F(ReportError, EventIdsAndTexts) {
  const com::CLSID clsid = com::make_guid("A307134F-06BD-11D3-AD86-00E02935D8C8");
  const com::IID iid = com::make_guid("a3071350-06bd-11d3-ad86-00e02935d8c8");
  FrvReportCIErrorEvent(clsid, iid, com::REGDB_E_CLASSNOTREG);
  // A small code shows that the HRESULT is written in hex without leading zeros: "0x5".
  FrvReportCIErrorEvent(clsid, iid, com::make_hresult(0x5));
  FrvReportOutOfMemoryEvent(1048576);
  FrvReportWin32ErrorEvent("open", ENOENT);
  // A number without a system text still gives three texts, the last being a placeholder, so the
  // event keeps its shape.
  FrvReportWin32ErrorEvent("CreateDirectory", 100000);
  // The form without a number reads errno, so nothing that could change it may come between these
  // two lines.
  errno = EACCES;
  FrvReportWin32ErrorEvent("rename");
  FrvReportEvent(frvjournal::EVTTYPE_INFORMATION, frvjournal::EVTID_SYSTEM_RESET, "192.168.0.1", nullptr);
  // Only the null pointer ends the list of texts; the empty string before it is logged as a text
  // of its own. The umlaut checks that UTF-8 survives the way into the log and back.
  FrvReportEvent(frvjournal::EVTTYPE_ERROR, frvjournal::EVTID_KFGR_DEFECT, "GetFrame", "büro.cpp", "", nullptr);

  struct Want {
    uint32_t id;
    evl::Severity severity;
    std::vector<std::string> texts;
  };
  // The top two bits of an id carry the severity: 0xC... is an error, 0x4... information. Rows
  // stand in the order of the calls above.
  const Want want[] = {
      {0xC0000009, evl::Severity::Error,
       {"{A307134F-06BD-11D3-AD86-00E02935D8C8}", "{A3071350-06BD-11D3-AD86-00E02935D8C8}", "0x80040154"}},
      {0xC0000009, evl::Severity::Error,
       {"{A307134F-06BD-11D3-AD86-00E02935D8C8}", "{A3071350-06BD-11D3-AD86-00E02935D8C8}", "0x5"}},
      {0xC0000004, evl::Severity::Error, {"1048576"}},
      {0xC000000C, evl::Severity::Error, {"open", "2", "No such file or directory"}},
      {0xC000000C, evl::Severity::Error, {"CreateDirectory", "100000", "<no info available>"}},
      {0xC000000C, evl::Severity::Error, {"rename", "13", "Permission denied"}},
      {0x4000000D, evl::Severity::Information, {"192.168.0.1"}},
      {0xC000000A, evl::Severity::Error, {"GetFrame", "büro.cpp", ""}},
  };
  std::vector<evl::Event> events = logged();
  // Fatal, because the loop indexes the expected rows by the number of events read.
  ASSERT_EQ(events.size(), std::size(want));
  for (size_t i = 0; i < events.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(events[i].id, want[i].id);
    EXPECT_EQ(events[i].severity, want[i].severity);
    EXPECT_EQ(events[i].texts, want[i].texts);
  }
}

TEST_F(ReportError, MissingLoggerIsTracedAndLoggerFailureThrown) {
  // A writable array, since mkdtemp replaces the X characters in place.
  char dir[] = "/tmp/frvreportXXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  std::string trace_file = std::string(dir) + "/trace.log";
  setenv("FRV_TRACE", "frvtools:1", 1);
  setenv("FRV_TRACE_FILE", trace_file.c_str(), 1);
  // The variables take effect through this reload, so they are set before it; the same holds for
  // removing them below.
  platform::trace_reload_settings();
  {
    // Behaves like a class that is not registered. A lambda without captures is needed, as the
    // override takes a plain function pointer.
    LoggerOverride missing([](com::IUnknown*, com::REFIID, void** ppv) {
      *ppv = nullptr;
      return com::REGDB_E_CLASSNOTREG;
    });
    // A missing logger must not turn the report of one error into another: the event is only
    // traced. The export, which has a result to give, answers E_FAIL instead.
    EXPECT_NO_THROW(FrvReportOutOfMemoryEvent(64));
    EXPECT_EQ(FrvExportEventLog((std::string(dir) + "/x.xml").c_str(), 0, 0xFFFFFFFF), com::E_FAIL);
  }
  {
    LoggerOverride refusing([](com::IUnknown* outer, com::REFIID riid, void** ppv) {
      return RefusingLog::create_instance(outer, riid, ppv);
    });
    try {
      // Here the logger exists but refuses the event, and that is thrown with the description from
      // the logger's own error object.
      FrvReportEvent(frvjournal::EVTTYPE_ERROR, frvjournal::EVTID_FUNCTION_FAILED, "SHGetMalloc", nullptr);
      ADD_FAILURE() << "no exception";
    } catch (const FrvComError& e) {
      EXPECT_EQ(e.error(), com::E_FAIL);
      EXPECT_EQ(e.Description(), "log full");
    }
  }
  unsetenv("FRV_TRACE");
  unsetenv("FRV_TRACE_FILE");
  platform::trace_reload_settings();

  std::ifstream in(trace_file);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_NE(text.str().find("event logger not available (0x80040154): event 0xc0000004 not written"), std::string::npos)
      << text.str();
  // Neither the event without a logger nor the refused one reached the memory log.
  EXPECT_TRUE(logged().empty());
  // The file goes first because rmdir removes only an empty directory.
  std::remove(trace_file.c_str());
  rmdir(dir);
}

TEST_F(ReportError, ExportWritesTheLoggedEvents) {
  char dir[] = "/tmp/frvexportXXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  FrvReportOutOfMemoryEvent(99);
  std::string file = std::string(dir) + "/log.xml";
  EXPECT_EQ(FrvExportEventLog(file.c_str(), 0, 0xFFFFFFFF), com::S_OK);
  std::ifstream in(file, std::ios::binary);
  // The extra parentheses around the first iterator keep this from being parsed as a function
  // declaration.
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_FALSE(bytes.empty());
  std::remove(file.c_str());
  rmdir(dir);
}

}  // namespace
