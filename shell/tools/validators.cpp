// Field validators over the data exchange of dialog pages.
#include "frvtools/validators.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cctype>
#include <filesystem>
#include <string_view>

#include "frvtools/record_text.h"
#include "platform/error_words.h"
#include "frvtools/report.h"
#include "service_session.h"
#include "frvtools/sysparams.h"
#include "frvtools/tokens.h"
#include "frvtools_res.h"
#include "ui/host.h"
#include "ui/resources.h"
#include "ui/window.h"

namespace com = platform::com;
namespace ui = platform::ui;

namespace {

constexpr int kMsgBackupExists = 146;
constexpr int kMsgBadCharacter = 163;
constexpr int kMsgBadFileName = 164;
constexpr int kMsgNoSuchFile = 165;
constexpr int kMsgOverwrite = 166;
constexpr int kMsgIsFolder = 168;
constexpr int kMsgCannotCreateBecause = 170;
constexpr int kCaptionReplace = 169;
constexpr int kMsgMinChars = 291;
constexpr int kMsgDigitsOnly = 292;
constexpr int kMsgNumberUsed = 305;
constexpr int kMsgBadIpei = 307;
constexpr int kMsgValueRequired = 2626;

// The type bit of a free call number.
constexpr unsigned kNumberFree = 0x80000000u;

// Width of a call number in the service records.
constexpr size_t kTlnrnrWidth = 4;

// Validators resolve their message ids in this library's string table.
class FrvModule {
 public:
  FrvModule() : scope_(frvtools_resources()) {}

 private:
  ui::ModuleScope scope_;
};

std::string message(int id, std::string_view insert = {}) {
  std::string text = ui::load_string(id);
  if (auto at = text.find("%1"); at != std::string::npos) text.replace(at, 2, insert);
  return text;
}

int show(FrvDataExchange* dx, const std::string& text, unsigned buttons = ui::MB_OK) {
  return ui::message_box(dx->window().handle(), text, "", buttons | ui::MB_ICONWARNING);
}

[[noreturn]] void fail_with(FrvDataExchange* dx, const std::string& text) {
  show(dx, text);
  dx->fail();
}

// Shows a service error as every caller of the service does.
void report(const com::ComError& error) { FrvReportError(ui::Handle{}, error); }

struct Limits {
  unsigned minimum;
  unsigned maximum;
};

// The minimum and the maximum parameter of the current system; after a failing read (shown
// once) 1 and `fallback_max`, also in place of a minimum already read.
Limits read_limits(vs_sysparam_t min_param, vs_sysparam_t max_param, unsigned fallback_max) {
  try {
    Limits limits{};
    FrvGetTelvoSysParamEx(min_param, &limits.minimum, nullptr);
    FrvGetTelvoSysParamEx(max_param, &limits.maximum, nullptr);
    return limits;
  } catch (const com::ComError& error) {
    report(error);
  }
  return {1, fallback_max};
}

// The length rule of the fields with a width in the service record.
void length_rule(FrvDataExchange* dx, const std::string& text, vs_sysparam_t min_param, vs_sysparam_t max_param,
                 unsigned cap, bool optional) {
  const Limits limits = read_limits(min_param, max_param, cap);
  dx->max_chars(dx->last_prepared(), text, std::min(cap, limits.maximum));
  FRV_DDV_RecordText(dx, text, cap);
  if (dx->saving() && (!text.empty() || !optional)) {
    FRV_DDV_MinChars(dx, text, static_cast<int>(limits.minimum));
  }
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool is_hex_digit(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

// The used-number query: a failed query has been shown by FrvRnrTypGet and counts as used.
bool number_is_free(const std::string& text) {
  vs_rnrtyp_get2_arg_t arg{};
  std::copy_n(text.data(), std::min(text.size(), kTlnrnrWidth), arg.tlnrnr.tlnrnr);
  arg.rnrtypmask = kNumberFree;
  bool failed = false;
  const vs_rnrtypmask_t answer = frvtools::rnrtyp_get(arg, &failed, nullptr);
  return !failed && answer.rnrtypmask == kNumberFree;
}

// True when a backup of the current system carries `label` (compared over its 60 characters).
bool backup_label_exists(const std::string& label) {
  frvtools::TelvoSession session;
  telvo::ITelvo* server = session.telvo();
  vs_backupinfolist_t* list = nullptr;
  frvtools::check_call(server->backupinfolist_get(&list));
  bool found = false;
  if (list != nullptr) {
    const size_t width = sizeof(vs_backuplabel_t::backuplabel);
    for (u_int i = 0; i < list->vs_backupinfolist_t_len; ++i) {
      const char* stored = list->vs_backupinfolist_t_val[i].backuplabel.backuplabel;
      if (frvtools::record_text(stored, width) == label) found = true;
    }
    com::CoTaskMemFree(list->vs_backupinfolist_t_val);
    com::CoTaskMemFree(list);
  }
  return found;
}

bool exists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

}  // namespace

namespace frvtools {

bool FilterIpeiText(ui::Window& window, int id) {
  const std::string text = window.text(id);
  std::string kept;
  for (char c : text)
    if (is_digit(c) || c == '*') kept.push_back(c);
  if (kept == text) return false;
  ui::host().beep();
  window.set_text(id, kept);
  return true;
}

bool ipei_valid(std::string_view text, bool acceptZeroPadded) {
  const size_t n = text.size();
  if (acceptZeroPadded && n > 0) {
    bool padded = true;
    for (size_t i = 0; i + 1 < n && padded; ++i) {
      padded = is_digit(text[i]) && (i + 4 >= n || text[i] == '0');
    }
    if (padded) return true;
  }
  if (n == 0) return false;
  unsigned sum = 0;
  for (size_t i = 0; i + 1 < n; ++i) {
    if (!is_digit(text[i])) return false;
    sum += static_cast<unsigned>(i + 1) * static_cast<unsigned>(text[i] - '0');
  }
  const unsigned check = sum % 11;
  return text[n - 1] == (check == 10 ? '*' : static_cast<char>('0' + check));
}

std::optional<PathFault> path_fault(std::string_view path) {
  for (char c : path) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7f || c == '"' || c == '<' || c == '>' || c == '|') return PathFault{kMsgBadCharacter, c};
    if (c == '*' || c == '?') return PathFault{kMsgBadFileName, c};
  }
  return std::nullopt;
}

}  // namespace frvtools

void FRV_DDV_RecordText(FrvDataExchange* dx, const std::string& text, size_t width) {
  if (!dx->saving()) return;
  const frvtools::RecordTextCheck check = frvtools::check_record_text(text, width);
  if (check.fault != frvtools::RecordTextFault::None) fail_with(dx, frvtools::record_text_message(check));
}

void FRV_DDV_MinChars(FrvDataExchange* dx, const std::string& text, int minimum) {
  FrvModule module;
  if (!dx->saving() || minimum <= 0 || ui::utf8_length(text) >= static_cast<size_t>(minimum)) return;
  if (minimum == 1) fail_with(dx, message(kMsgValueRequired));
  fail_with(dx, message(kMsgMinChars, std::to_string(minimum)));
}

#define FRV_LENGTH_VALIDATOR(name, min_param, max_param, cap)                             \
  void name(FrvDataExchange* dx, const std::string& text, bool allowEmpty) {              \
    FrvModule module;                                                                      \
    length_rule(dx, text, min_param, max_param, cap, allowEmpty);                          \
  }

FRV_LENGTH_VALIDATOR(FRV_DDV_tlnname, VS_SYSPARAM_MIN_TLNNAME_LEN, VS_SYSPARAM_MAX_TLNNAME_LEN, 16)
FRV_LENGTH_VALIDATOR(FRV_DDV_customername, VS_SYSPARAM_MIN_KUNDEN_NAME_LEN, VS_SYSPARAM_MAX_KUNDEN_NAME_LEN, 52)
FRV_LENGTH_VALIDATOR(FRV_DDV_customerzipcode, VS_SYSPARAM_MIN_KUNDEN_PLZ_LEN, VS_SYSPARAM_MAX_KUNDEN_PLZ_LEN, 8)
FRV_LENGTH_VALIDATOR(FRV_DDV_customerbranchno, VS_SYSPARAM_MIN_KUNDEN_BRANCHNO_LEN,
                     VS_SYSPARAM_MAX_KUNDEN_BRANCHNO_LEN, 12)
FRV_LENGTH_VALIDATOR(FRV_DDV_customercity, VS_SYSPARAM_MIN_KUNDEN_ORT_LEN, VS_SYSPARAM_MAX_KUNDEN_ORT_LEN, 28)
FRV_LENGTH_VALIDATOR(FRV_DDV_customertelephone, VS_SYSPARAM_MIN_KUNDEN_RNR_LEN, VS_SYSPARAM_MAX_KUNDEN_RNR_LEN, 28)
FRV_LENGTH_VALIDATOR(FRV_DDV_customernumber, VS_SYSPARAM_MIN_KUNDEN_NR_LEN, VS_SYSPARAM_MAX_KUNDEN_NR_LEN, 12)
FRV_LENGTH_VALIDATOR(FRV_DDV_customerstreet, VS_SYSPARAM_MIN_KUNDEN_STR_LEN, VS_SYSPARAM_MAX_KUNDEN_STR_LEN, 24)
FRV_LENGTH_VALIDATOR(FRV_DDV_backupcomment, VS_SYSPARAM_MIN_BACKUPCOMMENT_LEN, VS_SYSPARAM_MAX_BACKUPCOMMENT_LEN,
                     60)

#undef FRV_LENGTH_VALIDATOR

void FRV_DDV_ac(FrvDataExchange* dx, const std::string& text) {
  FrvModule module;
  length_rule(dx, text, VS_SYSPARAM_MIN_AC_LEN, VS_SYSPARAM_MAX_AC_LEN, 8, false);
}

void FRV_DDV_tlnrnr(FrvDataExchange* dx, const std::string& text, bool allowEmpty, bool mustBeUnused) {
  FrvModule module;
  // The maximum as read, not capped; 4 after a failing read.
  const Limits limits = read_limits(VS_SYSPARAM_MIN_TLNRNR_LEN, VS_SYSPARAM_MAX_TLNRNR_LEN, kTlnrnrWidth);
  dx->max_chars(dx->last_prepared(), text, limits.maximum);
  if (!dx->saving()) return;
  if (!text.empty() || !allowEmpty) FRV_DDV_MinChars(dx, text, static_cast<int>(limits.minimum));
  if (!std::all_of(text.begin(), text.end(), is_hex_digit)) fail_with(dx, message(kMsgDigitsOnly));
  if (mustBeUnused && !text.empty() && !number_is_free(text)) fail_with(dx, message(kMsgNumberUsed));
}

void FRV_DDV_ipei(FrvDataExchange* dx, const std::string& text) { FRV_DDV_ipei(dx, text, false, false); }

void FRV_DDV_ipei(FrvDataExchange* dx, const std::string& text, bool allowEmpty) {
  FRV_DDV_ipei(dx, text, allowEmpty, false);
}

void FRV_DDV_ipei(FrvDataExchange* dx, const std::string& text, bool allowEmpty, bool acceptZeroPadded) {
  FrvModule module;
  length_rule(dx, text, VS_SYSPARAM_MIN_IPUI_LEN, VS_SYSPARAM_MAX_IPUI_LEN, 16, allowEmpty);
  if (!dx->saving() || (text.empty() && allowEmpty)) return;
  if (!frvtools::ipei_valid(text, acceptZeroPadded)) fail_with(dx, message(kMsgBadIpei));
}

void FRV_DDV_backuplabel(FrvDataExchange* dx, const std::string& text, bool allowEmpty, bool mustBeNew) {
  FrvModule module;
  length_rule(dx, text, VS_SYSPARAM_MIN_BACKUPLABEL_LEN, VS_SYSPARAM_MAX_BACKUPLABEL_LEN, 60, allowEmpty);
  if (!dx->saving() || !mustBeNew) return;
  bool exists_already = false;
  try {
    exists_already = backup_label_exists(text);
  } catch (const com::ComError& error) {
    // The label cannot be saved unchecked.
    report(error);
    dx->fail();
  }
  if (exists_already) fail_with(dx, message(kMsgBackupExists, text));
}

void FRV_DDV_Path(FrvDataExchange* dx, const std::string& text, bool mustExist, bool confirmOverwrite,
                  bool folderMustExist) {
  FrvModule module;
  if (!dx->saving()) return;
  if (auto fault = frvtools::path_fault(text)) {
    if (fault->message == kMsgBadFileName) fail_with(dx, message(kMsgBadFileName));
    fail_with(dx, message(kMsgBadCharacter, std::string(1, fault->character)));
  }
  // A folder is never taken for the file, nor offered as one to replace.
  std::error_code folder_error;
  if (!text.empty() && std::filesystem::is_directory(text, folder_error)) fail_with(dx, message(kMsgIsFolder, text));
  if (mustExist || confirmOverwrite) {
    const bool found = exists(text);
    if (mustExist && !found) fail_with(dx, message(kMsgNoSuchFile, text));
    // Only a file is replaced: a pipe or a device at the name is written into.
    if (confirmOverwrite && found && std::filesystem::is_regular_file(text, folder_error) &&
        ui::message_box(dx->window().handle(), message(kMsgOverwrite, text), ui::load_string(kCaptionReplace),
                        ui::MB_OKCANCEL | ui::MB_ICONQUESTION) != ui::IDOK)
      dx->fail();
  }
  if (folderMustExist) {
    std::error_code ec;
    const std::filesystem::path folder = std::filesystem::absolute(text, ec).parent_path();
    if (ec || !std::filesystem::is_directory(folder, ec)) {
      // The reason, as the writes of the exports give it: no folder there, or no folder but a file.
      const bool missing = ec || !std::filesystem::exists(folder, ec);
      std::string words = message(kMsgCannotCreateBecause, text);
      if (auto at = words.find("%2"); at != std::string::npos)
        words.replace(at, 2, platform::error_reason(missing ? ENOENT : ENOTDIR, static_cast<platform::Language>(ui::language()), platform::FileUse::Write));
      fail_with(dx, words);
    }
  }
}
