// The two event-logger classes, the module's class table, entry points and registration.
#include "frvjournal/frvjournal.h"

#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iterator>
#include <mutex>

#include "frvjournal/eventfile.h"
#include "frvjournal/export.h"
#include "frvjournal/test_support.h"
#include "platform/error_words.h"
#include "platform/eventlog.h"
#include "platform/language.h"
#include "platform/registry/registry.h"

namespace frvjournal {

using namespace platform::com;
namespace reg = platform::registry;

namespace {

// Counts the living objects of both logger classes; CanUnloadNow reads it.
ModuleCounter g_module;

// Guards the clock and identity overrides below, which the functions in the testing namespace set
// while loggers may be reading them.
std::mutex g_state_mu;
uint32_t (*g_clock)() = nullptr;
bool g_identity_set = false;
std::string g_computer, g_user;

// The replacement clock runs with the mutex held, so it must not call set_clock, set_identity or
// reset_journal_state: the mutex is not recursive and the thread would block itself.
uint32_t now() {
  std::lock_guard g(g_state_mu);
  return g_clock ? g_clock() : static_cast<uint32_t>(std::time(nullptr));
}

// The short host name, at most 15 characters as a network name; empty when unknown.
std::string computer_name() {
  {
    // The inner block releases the lock before the system is asked for the name. An identity that
    // has been set is returned as it is, without the length rule below.
    std::lock_guard g(g_state_mu);
    if (g_identity_set) return g_computer;
  }
  char buf[256] = {};
  // The zeroed buffer and the size less one keep the name terminated even if the system cuts it
  // short.
  if (::gethostname(buf, sizeof buf - 1) != 0) return {};
  std::string name(buf);
  // Without a dot, find returns npos and substr keeps the whole name. "ws12.example.local" becomes
  // "ws12"; a first part of 16 characters gives an empty name, not a shortened one.
  name = name.substr(0, name.find('.'));
  return name.size() <= 15 ? name : std::string();
}

// Takes the name of the effective user from the password database, then $USER, then an empty
// string.
std::string user_name() {
  {
    std::lock_guard g(g_state_mu);
    if (g_identity_set) return g_user;
  }
  struct passwd pw, *found = nullptr;
  char buf[4096];
  // getpwuid_r returns 0 with a null `found` when the user has no entry, so both are tested. The
  // name lies in `buf` and is copied into the returned string before the buffer goes away.
  if (::getpwuid_r(::geteuid(), &pw, buf, sizeof buf, &found) == 0 && found) return found->pw_name;
  const char* u = std::getenv("USER");
  return u ? u : "";
}

// A null entry becomes an empty string instead of being dropped, so that the texts after it keep
// their insert numbers.
std::vector<std::string> narrow_texts(uint16_t count, const WCHAR* const* texts) {
  std::vector<std::string> out;
  out.reserve(count);
  for (uint16_t i = 0; i < count; ++i) out.push_back(texts[i] ? utf16_to_utf8(texts[i]) : std::string());
  return out;
}

// An empty file succeeds with no bytes, which decode_records accepts as zero records.
bool read_file(const std::string& path, std::vector<uint8_t>* out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

// Shared by both classes: QI table and the aggregation rule (both are aggregatable).
template <class Derived>
class EventLogBase : public ComObject<Derived, IFrvEventLog2> {
 public:
  // Constructor and destructor keep g_module in step with the living objects; a missed count would
  // let the module be unloaded under an object or keep it loaded for good.
  EventLogBase() { g_module.object_created(); }
  ~EventLogBase() override { g_module.object_destroyed(); }
  HRESULT query(REFIID riid, void** ppv) {
    return qi_lookup({qi_entry<IFrvEventLog2>(this), qi_entry<IFrvEventLog>(this)}, riid, ppv);
  }
};

// Events in monthly files.
class FrvEventLog final : public EventLogBase<FrvEventLog> {
 public:
  // Appends one record to the file of the current month and creates folder and file when they are
  // missing. The texts are stored without the formatted message, which is formed only at export,
  // in the language of the exporting process.
  HRESULT ReportFrvEvent(EventType type, EventID id, uint16_t count, const WCHAR* const* texts) override {
    if (count && !texts) return E_POINTER;
    std::string folder;
    if (!log_folder(true, &folder)) return E_FAIL;
    EventRecord r;
    // The clock is read once and this value also picks the file name below, so a record written at
    // the turn of the month still lies in the file its time belongs to.
    r.time = now();
    r.id = id;
    r.type = static_cast<uint16_t>(type);
    r.computer = utf8_to_utf16(computer_name());
    r.user = utf8_to_utf16(user_name());
    for (uint16_t i = 0; i < count; ++i) r.texts.push_back(texts[i] ? std::u16string(texts[i]) : std::u16string());
    std::vector<uint8_t> bytes = encode_record(r);
    // The length word in the record has 32 bits; a larger record would carry a wrong length and
    // make the file unreadable from there on.
    if (bytes.size() > UINT32_MAX) return E_INVALIDARG;
    std::string path = folder + "/" + event_file_name(r.time);
    // With O_APPEND each write goes to the current end of the file, whichever process wrote last.
    // Only the owner can read a newly created file.
    int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return E_FAIL;
    // One write call per record, so that records of several processes never interleave.
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n > 0 && n < static_cast<ssize_t>(bytes.size())) {
      // A record cut short (disk full) would end every later export: take it back when no
      // other writer has appended since.
      struct stat sb;
      // After the write the offset stands just behind our bytes. If 40 of 100 bytes went into a
      // file of 1000, `end` is 1040; a file size of 1040 means nobody has followed and the file is
      // cut back to 1000. A size of 1140 means another record has followed, and the file is left
      // alone.
      off_t end = ::lseek(fd, 0, SEEK_CUR);
      if (end >= n && ::fstat(fd, &sb) == 0 && sb.st_size == end) (void)::ftruncate(fd, end - n);
    }
    ::close(fd);
    // A failed write (-1) and a short one both report E_FAIL, also when the short record was taken
    // back.
    return n == static_cast<ssize_t>(bytes.size()) ? S_OK : E_FAIL;
  }

  // Reads the event files in the log folder one after another into a single document. The file
  // names are not compared with the time range; each record is tested by its own time.
  HRESULT Export(const WCHAR* file_name, uint32_t time1, uint32_t time2) override {
    if (!file_name) return E_POINTER;
    std::string folder;
    // An export creates no log folder. If there is none, opendir fails, the file list stays empty
    // and a document without records is saved.
    if (!log_folder(false, &folder)) return E_FAIL;
    std::vector<std::string> files;
    if (DIR* d = ::opendir(folder.c_str())) {
      while (struct dirent* e = ::readdir(d)) {
        std::string name = e->d_name;
        if (name.size() > 4 && name.ends_with(".evl")) files.push_back(folder + "/" + name);
      }
      ::closedir(d);
    }
    // readdir gives no fixed order. Sorting puts "zlt-2401.evl" before "zlt-2402.evl", so within a
    // century the months come out in order.
    std::sort(files.begin(), files.end());
    ExportDocument doc;
    for (const auto& path : files) {
      std::vector<uint8_t> bytes;
      std::vector<EventRecord> records;
      // One unreadable or damaged file ends the whole export. As save has not run yet, an earlier
      // export at the target stays as it was.
      if (!read_file(path, &bytes) || !decode_records(bytes, &records)) return E_FAIL;
      for (const auto& r : records) {
        // Both limits are included. If time1 is greater than time2, no record passes.
        if (r.time < time1 || r.time > time2) continue;
        std::vector<std::string> texts;
        for (const auto& t : r.texts) texts.push_back(utf16_to_utf8(t));
        doc.add_record(r.type, r.id, r.time, utf16_to_utf8(r.computer), utf16_to_utf8(r.user), texts);
      }
    }
    return doc.save(utf16_to_utf8(file_name)) ? S_OK : E_FAIL;
  }
};

// Why a store could not be read, in the process's language (en, de, fr).
std::string unreadable_reason(const platform::eventlog::ReadFailure& failure) {
  // The language value is used directly as an index, so the order of the texts here and in
  // unreadable_log must follow the order of the enum.
  const int lang = static_cast<int>(platform::process_language());
  // French puts a space before the colon.
  const std::string colon = platform::process_language() == platform::Language::French ? " : " : ": ";
  // An empty file name means that no folder could be determined, so there is no path or system
  // error to name.
  if (failure.file.empty()) {
    static constexpr const char* kNoFolder[] = {"there is no folder to keep the events in ($XDG_STATE_HOME or $HOME)",
                                                "es gibt keinen Ordner für die Ereignisse ($XDG_STATE_HOME oder $HOME)",
                                                "aucun dossier pour conserver les événements ($XDG_STATE_HOME ou $HOME)"};
    return kNoFolder[lang];
  }
  return failure.file + colon + platform::error_reason(failure.error, platform::process_language());
}

// E_FAIL with a description that says why the system log's events could not be read, in the
// process's language, for the box the caller shows.
HRESULT unreadable_log(const platform::eventlog::ReadFailure& failure) {
  static constexpr const char* kText[] = {"The event log cannot be read", "Das Ereignisprotokoll kann nicht gelesen werden",
                                          "Le journal des événements ne peut pas être lu"};
  ComPtr<ICreateErrorInfo> create;
  // If no error object can be created, the caller still gets E_FAIL, only without a description.
  if (SUCCEEDED(CreateErrorInfo(create.put())) && create) {
    const bool french = platform::process_language() == platform::Language::French;
    const std::string text = std::string(kText[static_cast<int>(platform::process_language())]) +
                             (french ? " : " : ": ") + unreadable_reason(failure) + ".";
    create->SetGUID(IFrvEventLog2::iid);
    create->SetDescription(utf8_to_utf16(text).c_str());
    // SetErrorInfo takes its own reference, so the temporary pointer may release its one at the
    // end of the statement.
    SetErrorInfo(0, create.as<IErrorInfo>().get());
  }
  return E_FAIL;
}

// Events in the system log.
class FrvEventLogNT final : public EventLogBase<FrvEventLogNT> {
 public:
  // Unlike the file logger, this one stores the finished message beside the raw texts, in the
  // language of the reporting process.
  HRESULT ReportFrvEvent(EventType type, EventID id, uint16_t count, const WCHAR* const* texts) override {
    if (count && !texts) return E_POINTER;
    platform::eventlog::Event e;
    e.source = kEventSource;
    // Any type other than error or warning is stored as Information.
    e.severity = type == EVTTYPE_ERROR     ? platform::eventlog::Severity::Error
                 : type == EVTTYPE_WARNING ? platform::eventlog::Severity::Warning
                                           : platform::eventlog::Severity::Information;
    e.id = id;
    e.user = user_name();
    e.texts = narrow_texts(count, texts);
    // An id without a table row leaves the message empty, but the event is still written with its
    // id and texts.
    e.message = format_event_message(id, e.texts);
    return platform::eventlog::log().write(e) ? S_OK : E_FAIL;
  }

  // The message in the XML is formed again from id and texts by add_record; the stored one is not
  // used.
  HRESULT Export(const WCHAR* file_name, uint32_t time1, uint32_t time2) override {
    if (!file_name) return E_POINTER;
    std::vector<platform::eventlog::Event> events;
    platform::eventlog::ReadFailure failure;
    if (!platform::eventlog::log().read_all(&events, &failure)) return unreadable_log(failure);
    ExportDocument doc;
    for (const auto& e : events) {
      // The log can hold events of other sources, which are skipped. Both time limits are
      // included, as in the file logger.
      if (e.source != kEventSource || e.time_written < time1 || e.time_written > time2) continue;
      // Turns the severity back into a type number. Types that ReportFrvEvent folded into
      // Information all come out as 4.
      uint32_t type = e.severity == platform::eventlog::Severity::Error     ? 1
                      : e.severity == platform::eventlog::Severity::Warning ? 2
                                                                            : 4;
      doc.add_record(type, e.id, e.time_written, e.computer, e.user, e.texts);
    }
    return doc.save(utf16_to_utf8(file_name)) ? S_OK : E_FAIL;
  }
};

// The single list behind class lookup, registration in the process and the registry entries; a
// class added here is picked up by all of them. The lambdas capture nothing and so convert to
// plain function pointers.
const ClassInfo kClasses[] = {
    {CLSID_FrvEventLog, "Frvjournal.FrvEventLog.1", "Frvjournal.FrvEventLog", "FrvEventLog Class", "Apartment",
     [](IUnknown* outer, REFIID riid, void** ppv) { return FrvEventLog::create_instance(outer, riid, ppv); },
     &g_module},
    {CLSID_FrvEventLogNT, "Frvjournal.FrvEventLogNT.1", "Frvjournal.FrvEventLogNT", "FrvEventLogNT Class",
     "Apartment",
     [](IUnknown* outer, REFIID riid, void** ppv) { return FrvEventLogNT::create_instance(outer, riid, ppv); },
     &g_module},
};

// Loading the module makes its classes known to the process; unloading forgets them.
struct ModuleRegistration {
  // g_registration must stay below g_module and kClasses: objects in one source file are
  // initialised from top to bottom and destroyed in reverse, so the table exists for both calls.
  ModuleRegistration() { register_classes(kClasses, std::size(kClasses)); }
  ~ModuleRegistration() { unregister_classes(kClasses, std::size(kClasses)); }
} g_registration;

// dladdr looks up which loaded file contains the address of this function, which gives the module
// itself and not the program that loaded it. The path is made absolute with links resolved where
// possible, otherwise the loader's name is used; it is empty when the lookup fails.
std::string module_path() {
  Dl_info info{};
  if (!::dladdr(reinterpret_cast<void*>(&module_path), &info) || !info.dli_fname) return {};
  char resolved[PATH_MAX];
  return ::realpath(info.dli_fname, resolved) ? resolved : info.dli_fname;
}

// Parent key of the event sources. UnregisterServer deletes only the module's own source below it,
// never this key.
constexpr const char* kEventSourceKey = "SYSTEM\\CurrentControlSet\\Services\\EventLog\\Application";

bool ok(reg::Status s) { return s == reg::Status::Ok; }

}  // namespace

// Clears *ppv before the search, so a caller never sees an old pointer when the class is unknown.
HRESULT GetClassObject(REFCLSID clsid, REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  for (const auto& c : kClasses)
    if (c.clsid == clsid) return get_class_factory(c, riid, ppv);
  return CLASS_E_CLASSNOTAVAILABLE;
}

HRESULT CanUnloadNow() { return g_module.can_unload() ? S_OK : S_FALSE; }

// Writes the entries of each class, then those of the event source. The first failure ends it with
// E_FAIL and nothing is rolled back; running it again overwrites what was written.
HRESULT RegisterServer() {
  reg::Store& s = reg::store();
  const std::string path = module_path();
  const std::string libid = guid_to_lower_string(LIBID_FRVJOURNALLib);
  for (const auto& c : kClasses) {
    const std::string clsid = guid_to_lower_string(c.clsid);
    const std::string key = "CLSID\\" + clsid;
    // The result is ignored because on a first registration there is no key to delete. Without
    // this step, subkeys of an earlier registration that are not rewritten below would remain.
    s.delete_tree(reg::Hive::ClassesRoot, key);  // the class key is replaced whole
    // The && chain stops at the first value that cannot be set. ProgID and class id refer to each
    // other, and CurVer leads from the version-independent name to the versioned one.
    bool good = ok(s.set_value(reg::Hive::ClassesRoot, c.prog_id, "", reg::Value::string(c.description))) &&
                ok(s.set_value(reg::Hive::ClassesRoot, std::string(c.prog_id) + "\\CLSID", "", reg::Value::string(clsid))) &&
                ok(s.set_value(reg::Hive::ClassesRoot, c.version_independent, "", reg::Value::string(c.description))) &&
                ok(s.set_value(reg::Hive::ClassesRoot, std::string(c.version_independent) + "\\CLSID", "",
                               reg::Value::string(clsid))) &&
                ok(s.set_value(reg::Hive::ClassesRoot, std::string(c.version_independent) + "\\CurVer", "",
                               reg::Value::string(c.prog_id))) &&
                ok(s.set_value(reg::Hive::ClassesRoot, key, "", reg::Value::string(c.description))) &&
                ok(s.set_value(reg::Hive::ClassesRoot, key + "\\ProgID", "", reg::Value::string(c.prog_id))) &&
                ok(s.set_value(reg::Hive::ClassesRoot, key + "\\VersionIndependentProgID", "",
                               reg::Value::string(c.version_independent))) &&
                ok(s.set_value(reg::Hive::ClassesRoot, key + "\\InprocServer32", "", reg::Value::string(path))) &&
                ok(s.set_value(reg::Hive::ClassesRoot, key + "\\InprocServer32", "ThreadingModel",
                               reg::Value::string(c.threading_model))) &&
                ok(s.set_value(reg::Hive::ClassesRoot, key + "\\TypeLib", "", reg::Value::string(libid)));
    if (!good) return E_FAIL;
  }
  // The module path serves as message file too, so moving the module calls for a new registration.
  const std::string source = std::string(kEventSourceKey) + "\\" + kEventSource;
  if (!ok(s.set_value(reg::Hive::LocalMachine, source, "EventMessageFile",
                      reg::Value::string(path, reg::ValueType::ExpandString))) ||
      !ok(s.set_value(reg::Hive::LocalMachine, source, "TypesSupported", reg::Value::dword(7))))
    return E_FAIL;
  return S_OK;
}

// Failures to delete class keys are ignored, so a partly registered module can still be removed.
// The result depends on the event source alone: E_FAIL can be returned although the class keys are
// already gone.
HRESULT UnregisterServer() {
  reg::Store& s = reg::store();
  for (const auto& c : kClasses) {
    s.delete_tree(reg::Hive::ClassesRoot, c.prog_id);
    s.delete_tree(reg::Hive::ClassesRoot, c.version_independent);
    s.delete_tree(reg::Hive::ClassesRoot, "CLSID\\" + guid_to_lower_string(c.clsid));
  }
  if (!s.key_exists(reg::Hive::LocalMachine, kEventSourceKey)) return E_FAIL;
  auto st = s.delete_tree(reg::Hive::LocalMachine, std::string(kEventSourceKey) + "\\" + kEventSource);
  return ok(st) ? S_OK : E_FAIL;
}

namespace testing {

// Null brings back the system clock.
void set_clock(uint32_t (*clock)()) {
  std::lock_guard g(g_state_mu);
  g_clock = clock;
}

// Replaces both names at once. The flag, not the content, decides, so an empty name is returned as
// such and does not fall back to the system.
void set_identity(std::string computer, std::string user) {
  std::lock_guard g(g_state_mu);
  g_identity_set = true;
  g_computer = std::move(computer);
  g_user = std::move(user);
}

// Undoes both overrides, so the next event uses the real clock, host and user again.
void reset_journal_state() {
  std::lock_guard g(g_state_mu);
  g_clock = nullptr;
  g_identity_set = false;
  g_computer.clear();
  g_user.clear();
}

}  // namespace testing
}  // namespace frvjournal

// Standard entry points of an in-process server, found with dlsym by the component runtime.
#define FRVJOURNAL_EXPORT extern "C" __attribute__((visibility("protected")))
// C linkage leaves the four names unmangled, as a lookup by name needs. Protected visibility
// exports them but keeps calls from inside the module bound to its own definitions.
FRVJOURNAL_EXPORT frvjournal::HRESULT DllGetClassObject(platform::com::REFCLSID clsid, platform::com::REFIID riid,
                                                        void** ppv) {
  return frvjournal::GetClassObject(clsid, riid, ppv);
}
// S_FALSE tells the runtime to keep the module loaded because g_module still counts it as in use.
FRVJOURNAL_EXPORT frvjournal::HRESULT DllCanUnloadNow() { return frvjournal::CanUnloadNow(); }
FRVJOURNAL_EXPORT frvjournal::HRESULT DllRegisterServer() { return frvjournal::RegisterServer(); }
FRVJOURNAL_EXPORT frvjournal::HRESULT DllUnregisterServer() { return frvjournal::UnregisterServer(); }
