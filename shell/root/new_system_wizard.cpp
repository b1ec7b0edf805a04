// The new-system wizard (pages 143, 249, 247, 248) and the opening of a backup file as a
// temporary offline system over the same sheet.
#include "frvtop/new_system_wizard.h"

#include "frvtools/telvo13.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ferovan/guards.h"
#include "frvtools/addresses.h"
#include "frvtools/description_files.h"
#include "frvtools/enumtexts.h"
#include "frvtools/error.h"
#include "frvtools/report.h"
#include "frvtools/server_choice.h"
#include "frvtools/session.h"
#include "frvtools/zip.h"
#include "frvtop_res.h"
#include "platform/paths.h"
#include "platform/trace.h"
#include "ui/host.h"
#include "ui/property_sheet.h"
#include "ui/resources.h"
#include "ui/window.h"

namespace ui = platform::ui;
using namespace platform::com;
using systems::ISystem;
using systems::ISystemGroup;
using systems::ISystemStore;
using systems::SYSTEMINFO;

namespace {

// Strings.
constexpr int kIdsNewSystem = 126, kIdsOpen = 257, kIdsNoValidBackup = 160;
constexpr int kIdsNoRelease = 24701, kIdsNoBaseNumber = 24702, kIdsNameTooLong = 24703;
// Type page.
constexpr int kIdName = 224, kIdOffline = 1046, kIdOnline = 1047;
// Import page.
constexpr int kIdNewConfig = 249, kIdImport = 250, kIdPath = 245, kIdBrowse = 233;
// Offline page.
constexpr int kIdRelease = 1019, kIdType = 1037, kIdCountry = 1020, kIdLanguage = 1021, kIdBaseNumber = 1058,
              kIdNoRelease = 1108;
// Online page.
constexpr int kIdEthernet = 204, kIdS0 = 205, kIdIsdn = 206, kIdV24 = 207, kIdAddress = 224, kIdS0Number = 209,
              kIdIsdnNumber = 210;

// Page indexes in the four-page form.
constexpr int kTypeIndex = 0, kImportIndex = 1, kOfflineIndex = 2, kOnlineIndex = 3;

// The major number sits in the high 16 bits, so plain integer comparison orders releases: 2.0 is
// 0x20000, 3.1 is 0x30001, and 3.1 compares greater. This holds while the minor number stays below
// 65536.
constexpr uint32_t release_word(uint32_t major, uint32_t minor) { return major << 16 | minor; }

ui::ResourceRef root_module() { return ui::ResourceRef{&frvtop_resources()}; }
std::string text_of(int id) { return ui::load_string(root_module(), id); }

// The channel is registered on the first call and kept in a static, so later calls reuse it.
platform::TraceChannel trace_channel() {
  static const platform::TraceChannel channel = platform::trace_register("frvtop");
  return channel;
}

// Raises a failed result with the thread's error object.
void check_thread(HRESULT hr) {
  // Success codes other than S_OK, such as S_FALSE, pass through without an exception.
  if (FAILED(hr)) throw FrvComError::from_thread(hr);
}

// Copies UTF-8 text into a wide field; false (field untouched) when it does not fit with its
// terminator.
template <size_t N>
bool copy_wide(WCHAR (&field)[N], const std::string& text) {
  // The fit is measured in UTF-16 units after conversion, so a character outside the basic plane
  // counts as two. A field of 64 takes at most 63 units.
  const std::u16string wide = utf8_to_utf16(text);
  if (wide.size() >= N) return false;
  // Clearing the whole field first supplies the terminator and removes the tail of a longer text
  // stored before.
  std::fill(std::begin(field), std::end(field), WCHAR(0));
  std::copy(wide.begin(), wide.end(), field);
  return true;
}

class SysWizSheet;

// Common base: the sheet the page belongs to, as the wizard's own type.
class WizardPage : public ui::PropertyPage {
 public:
  WizardPage(SysWizSheet& sheet, int template_id, const std::string& caption)
      : ui::PropertyPage(root_module(), template_id, caption), wizard_(sheet) {}

 protected:
  // The pages hand their results to each other through this sheet, so it must outlive them; the
  // sheet creates the pages itself and passes *this.
  SysWizSheet& wizard_;
};

// Holds the state the pages share and does the actual creation. Pages fill info, importing,
// backup_path and release_db_version on the way; a Finish then calls create(), which reads them
// together with the page's record.
class SysWizSheet : public ui::PropertySheet {
 public:
  SysWizSheet(ISystemStore* store, const GUID& group, const char* backup_path);

  // The creation step for the record a page built: true when the system exists (restored, when
  // importing) and the store was saved; otherwise the failure was shown and nothing is left.
  bool create(const SYSTEMINFO& record);

  // Holds a reference of its own, taken in the constructor. It may be null, in which case create()
  // fails with E_POINTER.
  ComPtr<ISystemStore> store;
  GUID parent_group{};
  // Gathers the name and flags before the last page. create() works on a copy and writes the
  // result back only on success.
  SYSTEMINFO info{};
  vs_backupinfo_t backup_info{};
  uint32_t release_db_version = 0;  // a database version of the release chosen for the new system
  // Set by the import page, or by the constructor when a backup path is given. It makes the
  // offline page offer just the backup's release and makes create() run restore().
  bool importing = false;
  std::string backup_path;
  // Gets its value only after the store was saved, so the callers at the end of the file can take
  // it as proof of success.
  std::optional<GUID> created;
  bool failed = false;  // the creation step failed and was taken back

 private:
  // The two reference parameters are outputs that must be valid even when restore() throws,
  // because create() passes them on to roll_back().
  void restore(const GUID& id, std::string& database_folder, bool& folder_was_there);
  void roll_back(const GUID& id, const std::string& database_folder, bool folder_was_there);
  // Ends the wizard without Finish after a failed creation (the page's Finish then fails).
  bool end_failed() {
    // Pressing Cancel alone would look like the user giving up; this flag lets RunBackupOpenWizard
    // tell a failure (E_FAIL) from a cancel (S_FALSE).
    failed = true;
    press(ui::SheetButton::Cancel);
    return false;
  }
};

// ---- Type page --------------------------------------------------------------------------------

class TypePage : public WizardPage {
 public:
  using WizardPage::WizardPage;

 protected:
  bool on_init_dialog() override {
    // The limit on the edit does not replace the check in on_wizard_next, which measures the
    // converted text against the record's field.
    limit_text(kIdName, 63);
    // Offline is chosen from the start, so at first just the empty name holds back Next.
    check_radio(kIdOffline, kIdOnline, kIdOffline);
    return true;
  }
  // The wizard buttons belong to the sheet and other pages change them, so they are set again each
  // time this page is shown.
  bool on_set_active() override {
    update_buttons();
    return true;
  }
  bool on_command(int id, unsigned code) override {
    if ((id == kIdOffline || id == kIdOnline) && code == ui::BN_CLICKED) {
      check_radio(kIdOffline, kIdOnline, id);
      update_buttons();
      return true;
    }
    if (id == kIdName && code == ui::EN_CHANGE) {
      update_buttons();
      return true;
    }
    return false;
  }
  // Returns the index of the page to go to, or -1 to stay here. The name is stored before leaving,
  // since create() takes it from the shared info.
  int on_wizard_next() override {
    if (!copy_wide(wizard_.info.szName, text(kIdName))) {
      ui::message_box(handle(), text_of(kIdsNameTooLong), {}, ui::MB_OK | ui::MB_ICONWARNING);
      set_focus(kIdName);
      return -1;
    }
    wizard_.info.flags |= systems::SIF_NAME;
    // An online system has no backup to import, so that choice jumps over the import and offline
    // pages.
    return check_state(kIdOnline) == 1 ? kOnlineIndex : kImportIndex;
  }

 private:
  void update_buttons() {
    const bool chosen = check_state(kIdOffline) == 1 || check_state(kIdOnline) == 1;
    // The name's length counts: a name of blanks is a name.
    sheet()->set_wizard_buttons(chosen && !text(kIdName).empty() ? ui::PSWIZB_NEXT : 0);
  }
};

// ---- Import page ------------------------------------------------------------------------------

class ImportPage : public WizardPage {
 public:
  using WizardPage::WizardPage;

 protected:
  bool on_init_dialog() override {
    check_radio(kIdNewConfig, kIdImport, kIdNewConfig);
    return true;
  }
  bool on_set_active() override {
    update();
    return true;
  }
  bool on_command(int id, unsigned code) override {
    if ((id == kIdNewConfig || id == kIdImport) && code == ui::BN_CLICKED) {
      check_radio(kIdNewConfig, kIdImport, id);
      update();
      return true;
    }
    if (id == kIdBrowse && code == ui::BN_CLICKED) {
      browse();
      return true;
    }
    return false;
  }
  // The backup's description is read here, so an unusable file is reported while its path can
  // still be changed.
  int on_wizard_next() override {
    if (check_state(kIdImport) == 1) {
      const std::string path = text(kIdPath);
      // Parsed into a local first: when parsing fails, the sheet keeps the values it had.
      vs_backupinfo_t description{};
      if (FAILED(FrvParseBackupIni(path.c_str(), &description))) {
        ui::message_box(handle(), text_of(kIdsNoValidBackup), {}, ui::MB_OK | ui::MB_ICONERROR);
        return -1;
      }
      wizard_.backup_info = description;
      wizard_.importing = true;
      wizard_.backup_path = path;
    } else {
      // Undoes an import chosen on an earlier visit to this page. The offline page and create()
      // both go by importing, so leaving it set would restore the old backup into the new system.
      wizard_.importing = false;
      wizard_.backup_path.clear();
    }
    return kOfflineIndex;
  }
  int on_wizard_back() override { return kTypeIndex; }

 private:
  // The path and Browse are usable only for an import, and Next is withheld while an import has no
  // path. A new configuration can go on at once.
  void update() {
    const bool import = check_state(kIdImport) == 1;
    enable(kIdPath, import);
    enable(kIdBrowse, import);
    sheet()->set_wizard_buttons(import && text(kIdPath).empty() ? ui::PSWIZB_BACK
                                                                : ui::PSWIZB_BACK | ui::PSWIZB_NEXT);
  }

  void browse() {
    ui::FileDialogRequest request;
    request.owner = handle();
    request.default_ext = "qyb";
    request.must_exist = true;
    request.path_must_exist = true;
    request.initial = text(kIdPath);
    char filter[512] = {};
    // Walks pairs of strings up to an empty one. For example "Backup\0*.qyb\0\0" gives one filter,
    // description "Backup" with pattern "*.qyb". On failure or an empty buffer the fallback below
    // is used.
    if (SUCCEEDED(FrvGetQybFilter(filter, sizeof filter)) && filter[0]) {
      // "description\0pattern\0...\0"
      const char* p = filter;
      while (*p) {
        std::string description = p;
        p += description.size() + 1;
        // A description with no pattern after it is dropped and ends the walk.
        if (!*p) break;
        std::string pattern = p;
        p += pattern.size() + 1;
        request.filters.emplace_back(std::move(description), std::move(pattern));
      }
    }
    if (request.filters.empty()) request.filters.emplace_back("*.qyb", "*.qyb");
    // No value means the dialog was cancelled; the path already entered then stays. After a
    // choice, update() is needed to release Next.
    if (auto path = ui::host().file_dialog(request)) {
      set_text(kIdPath, *path);
      update();
    }
  }
};

// ---- Offline page -----------------------------------------------------------------------------

// The country list's entry for a country given by its number (1 to 25) or, as databases made
// before the number was stored name it, by its dialling code; 0 for neither.
uint32_t CountryNumber(uint32_t given) {
  // Pairs of dialling code and list entry. Entries 7 and 23 have no dialling code here, so they
  // can be reached only by their number.
  static constexpr std::pair<uint32_t, uint32_t> kDialling[] = {
      {49, 1}, {44, 2}, {41, 3}, {34, 4}, {33, 5}, {39, 6}, {32, 8}, {31, 9}, {420, 10}, {43, 11}, {45, 12}, {421, 13}, {358, 14}, {36, 15}, {48, 16}, {375, 17}, {372, 18}, {371, 19}, {370, 20}, {380, 21}, {47, 22}, {46, 24}, {886, 25}};
  // Entry numbers are tested first. The smallest code in the table is 31, so the two ranges cannot
  // be confused: 20 stays 20, 49 becomes 1, 34 becomes 4 and 99 gives 0.
  if (given >= 1 && given <= 25) return given;
  for (const auto& [dialling, number] : kDialling)
    if (given == dialling) return number;
  return 0;
}

// Picks release, type, country, language and starting number, and serves both forms of the sheet.
// The release decides what the other lists offer. For an import, values named by the export are
// held in named_ beside the visible choice, until the user picks another country or language.
class OfflinePage : public WizardPage {
 public:
  using WizardPage::WizardPage;

 protected:
  bool on_init_dialog() override {
    // The number must fit the record's wide field with its terminator.
    limit_text(kIdBaseNumber, std::size(SYSTEMINFO{}.offlineparam.szBaseNum) - 1);
    set_text(kIdBaseNumber, base_number_);
    show(kIdNoRelease, false);
    return true;
  }
  bool on_set_active() override {
    // An export names the system it was made from: the new system keeps its country, language
    // and starting number unless they are changed here.
    named_ = FrvBackupSystem{};
    // A backup that names no system is not an error: named_ is emptied and the page goes on with
    // its own defaults.
    if (wizard_.importing && FAILED(FrvParseBackupSystem(wizard_.backup_path.c_str(), &named_))) named_ = {};
    // The size is counted in UTF-8 bytes, never fewer than the UTF-16 units needed, so a number
    // that passes here also passes copy_wide at Finish. A longer one is ignored.
    if (named_.base_number && !named_.base_number->empty() &&
        named_.base_number->size() < std::size(SYSTEMINFO{}.offlineparam.szBaseNum))
      set_text(kIdBaseNumber, *named_.base_number);
    // The lists show what the new system will get: a country the export names by its dialling
    // code is shown as its entry, and one the lists cannot show is not kept.
    if (named_.country) {
      // Only country_, which drives the list, is translated. named_.country keeps the raw value:
      // for an export naming 49 the list shows entry 1, while Finish still writes 49 unless the
      // user picks a country.
      if (const uint32_t number = CountryNumber(*named_.country))
        country_ = number;
      else
        named_.country.reset();
    }
    // Zero counts as no language, so the list's choice applies instead.
    if (named_.language && !*named_.language) named_.language.reset();
    if (named_.language) language_ = *named_.language;
    // The order matters: country_ and language_ must be set before the lists are filled, and
    // release_changed() reads the selection that fill_releases() makes.
    fill_releases();
    release_changed();
    // Without a release there is nothing to create, so Finish is shown disabled.
    unsigned buttons = ctl(kIdRelease).items.empty() ? ui::PSWIZB_DISABLEDFINISH : ui::PSWIZB_FINISH;
    // When a backup file is opened directly this is the sheet's only page, and there is nothing to
    // go back to.
    if (sheet()->page_count() > 1) buttons |= ui::PSWIZB_BACK;
    sheet()->set_wizard_buttons(buttons);
    return true;
  }
  bool on_command(int id, unsigned code) override {
    if (code != ui::CBN_SELCHANGE) return false;
    if (id == kIdRelease) release_changed();
    // When nothing is selected the last choice is kept, so it can be selected again after a
    // refill.
    if (id == kIdType) type_ = selected_value(kIdType).value_or(type_);
    if (id == kIdCountry) {
      country_ = selected_value(kIdCountry).value_or(country_);
      // The user's pick replaces the export's value. Without the reset, on_wizard_finish would go
      // on preferring the named country over the list.
      named_.country.reset();
    }
    if (id == kIdLanguage) {
      language_ = selected_value(kIdLanguage).value_or(language_);
      named_.language.reset();
    }
    return id == kIdRelease || id == kIdType || id == kIdCountry || id == kIdLanguage;
  }
  int on_wizard_back() override { return kImportIndex; }
  // Returning false keeps the wizard on this page. The checks come first, so create() runs only
  // with a release and a starting number.
  bool on_wizard_finish() override {
    const int row = cur_sel(kIdRelease);
    if (row < 0) return false;
    FRVOZKRELEASEINFO release{};
    // The item's data is the row in the release table, which may differ from its position in the
    // list.
    if (FrvGetOzkReleaseInfo(ctl(kIdRelease).items[static_cast<size_t>(row)].data, release) != S_OK) return false;
    const std::string base = text(kIdBaseNumber);
    if (base.empty()) {
      ui::message_box(handle(), text_of(kIdsNoBaseNumber), {}, ui::MB_OK | ui::MB_ICONWARNING);
      set_focus(kIdBaseNumber);
      return false;
    }
    SYSTEMINFO record{};
    record.conntype = systems::CONNTYPE_OFFLINE;
    // The export's own values as it names them (a country may be named by its dialling code,
    // which no entry of the list carries), else the lists' choice.
    record.offlineparam.uCountry = named_.country.value_or(selected_value(kIdCountry).value_or(0));
    record.offlineparam.uLanguage = named_.language.value_or(selected_value(kIdLanguage).value_or(0));
    // An imported backup leaves the type list empty: the type is "none" (0).
    record.offlineparam.uSystemType = selected_value(kIdType).value_or(0);
    record.offlineparam.uOzkMajor = release.uMajor;
    record.offlineparam.uOzkMinor = release.uMinor;
    // Must be set before create(), because restore() picks the database class by it.
    wizard_.release_db_version = release.uDbVersionMin;
    if (!copy_wide(record.offlineparam.szBaseNum, base)) return false;  // the edit's limit keeps it short
    return wizard_.create(record);
  }

 private:
  // The release a backup's description names ("6.2"), nothing for a file of an earlier build.
  static std::optional<std::string> named_release(const vs_backupinfo_t& info) {
    // strnlen stops at the end of the array, so a label that fills it without a terminator is
    // still read within bounds.
    const std::string label(info.releaselabel.releaselabel,
                            strnlen(info.releaselabel.releaselabel, sizeof info.releaselabel.releaselabel));
    if (label.empty()) return std::nullopt;
    return label;
  }

  // Whether a backup's release name is the table's row: its label, or "1.1", as exports of
  // earlier builds named release 1.0 (one database version).
  static bool names_release(const std::string& named, const FRVOZKRELEASEINFO& row) {
    if (named == row.szLabel) return true;
    return named == "1.1" && row.uMajor == 1 && row.uMinor == 0;
  }

  // Gives the data of the selected item, or nothing when there is no valid selection; each caller
  // chooses its own fallback.
  std::optional<uint32_t> selected_value(int id) const {
    const ui::Control& c = ctl(id);
    if (c.cur_sel < 0 || static_cast<size_t>(c.cur_sel) >= c.items.size()) return std::nullopt;
    return static_cast<uint32_t>(c.items[static_cast<size_t>(c.cur_sel)].data);
  }

  void fill_releases() {
    ui::Control& list = ctl(kIdRelease);
    // The page can be entered several times, with a different backup or none, so the list is
    // rebuilt each time.
    list.reset_content();
    FRVOZKRELEASEINFO row{};
    // A backup names its release; one of an earlier build only its database version.
    const std::optional<std::string> named = named_release(wizard_.backup_info);
    // Rows are read until the table reports no more. Each item carries its table row i: an import
    // that matches row 4 has one item at position 0 with data 4.
    for (size_t i = 0; FrvGetOzkReleaseInfo(i, row) == S_OK; ++i) {
      if (wizard_.importing) {
        const uint32_t version = wizard_.backup_info.recstorever;
        // The release name decides when there is one. Otherwise the backup's database version must
        // lie in the row's range, both ends included: a range of 5 to 7 accepts 5, 6 and 7.
        if (named ? names_release(*named, row) : row.uDbVersionMin <= version && version <= row.uDbVersionMax) {
          set_cur_sel(kIdRelease, list.add_string(row.szLabel, i));
          // The first match is taken alone, so an import cannot be given another release.
          break;
        }
      } else {
        list.add_string(row.szLabel, i);
      }
    }
    // A new configuration starts with the last row of the table selected.
    if (!wizard_.importing && !list.items.empty()) set_cur_sel(kIdRelease, static_cast<int>(list.items.size()) - 1);
    const bool none = list.items.empty();
    if (none) {
      std::string reason = text_of(kIdsNoRelease);
      // The placeholder is replaced by the backup's release name or, without one, its database
      // version. A text without the placeholder is shown unchanged.
      if (auto at = reason.find("%1"); at != std::string::npos)
        reason.replace(at, 2, named ? *named : std::to_string(wizard_.backup_info.recstorever));
      set_text(kIdNoRelease, reason);
    }
    show(kIdNoRelease, none);
  }

  // Refills `id` with `values` (texts by `text_for`) and selects `current`, else the first entry.
  template <class F>
  void fill(int id, const std::vector<uint32_t>& values, uint32_t current, F text_for) {
    ui::Control& list = ctl(id);
    list.reset_content();
    for (uint32_t v : values) list.add_string(text_for(v), v);
    // Position 0 stands when `current` is not among the values, as when the chosen release no
    // longer offers it.
    int at = 0;
    for (size_t i = 0; i < list.items.size(); ++i)
      if (list.items[i].data == current) at = static_cast<int>(i);
    set_cur_sel(id, list.items.empty() ? -1 : at);
  }

  // Rebuilds the lists that depend on the release, keeping the earlier choices where the new
  // release offers them, and sets whether the starting number can be edited.
  void release_changed() {
    const int row = cur_sel(kIdRelease);
    FRVOZKRELEASEINFO release{};
    // With no usable release the dependent lists are emptied, so choices of an earlier release do
    // not linger.
    if (row < 0 || FrvGetOzkReleaseInfo(ctl(kIdRelease).items[static_cast<size_t>(row)].data, release) != S_OK) {
      for (int id : {kIdType, kIdCountry, kIdLanguage}) ctl(id).reset_content();
      return;
    }
    const uint32_t r = release_word(release.uMajor, release.uMinor);
    // "above" leaves the named release out, "from" includes it. For release 2.0, above(2, 0) is
    // false and from(2, 0) is true.
    auto above = [r](uint32_t major, uint32_t minor) { return r > release_word(major, minor); };
    auto from = [r](uint32_t major, uint32_t minor) { return r >= release_word(major, minor); };

    std::vector<uint32_t> types;
    // Releases before 3.0 offer type 1, 3.0 itself only type 2, and later ones both. type_ starts
    // as 2, so a later release has type 2 selected at first, while 2.0 falls back to type 1.
    if (r == release_word(3, 0)) {
      types = {2};
    } else {
      types = {1};
      if (from(3, 0)) types.push_back(2);
    }
    fill(kIdType, types, type_, [](uint32_t v) {
      char text[64] = {};
      return std::string(FrvGetStringFromAnlagentyp(text, sizeof text, static_cast<vs_anlagentyp_t>(v)));
    });
    if (wizard_.importing) {
      // Has to come after fill(), which selects an entry. With the selection cleared,
      // on_wizard_finish writes type 0.
      set_cur_sel(kIdType, -1);
      enable(kIdType, false);
    } else {
      enable(kIdType, true);
    }

    // The order of adding is the order shown. Release 1.1 gets entries 1 and 3; release 2.0 gets
    // 1, 3, 2 and 8.
    std::vector<uint32_t> countries = {1};
    if (above(1, 0)) countries.push_back(3);
    if (above(1, 1)) countries.push_back(2);
    if (from(2, 0)) countries.push_back(8);
    if (above(2, 0)) countries.insert(countries.end(), {9, 6, 4, 24, 11});
    if (above(3, 1)) countries.push_back(25);
    // A country or language the export names is offered even where the release's list lacks it.
    if (named_.country && std::find(countries.begin(), countries.end(), country_) == countries.end())
      countries.push_back(country_);
    fill(kIdCountry, countries, country_, [](uint32_t v) {
      char text[64] = {};
      return std::string(FrvGetStringFromCountry(text, sizeof text, static_cast<vs_country_t>(v)));
    });

    // Built like the countries: release 1.0 offers only 1, release 1.1 offers 1, 4, 3 and 2, and
    // release 2.0 adds 7.
    std::vector<uint32_t> languages = {1};
    if (above(1, 0)) languages.insert(languages.end(), {4, 3, 2});
    if (from(2, 0)) languages.push_back(7);
    if (above(2, 0)) languages.insert(languages.end(), {10, 5});
    if (named_.language && std::find(languages.begin(), languages.end(), language_) == languages.end())
      languages.push_back(language_);
    fill(kIdLanguage, languages, language_, [](uint32_t v) {
      char text[64] = {};
      return std::string(FrvGetStringFromLanguage(text, sizeof text, static_cast<vs_language_t>(v)));
    });

    ui::Control& number = ctl(kIdBaseNumber);
    if (r == release_word(1, 0)) {
      // Release 1.0 has no starting number of its own choice: 100, or the one its export names.
      const bool exported = wizard_.importing && named_.base_number && !named_.base_number->empty() &&
                            named_.base_number->size() < std::size(SYSTEMINFO{}.offlineparam.szBaseNum);
      set_text(kIdBaseNumber, exported ? *named_.base_number : std::string("100"));
      number.style |= ui::kStyleReadOnly;
    } else {
      // Only the style bit is taken back; the text stays as it was, so a number set for release
      // 1.0 remains and can now be edited.
      number.style &= ~ui::kStyleReadOnly;
    }
  }

  // The current choices, kept outside the lists because a refill empties them. The values here are
  // what a first visit starts with.
  uint32_t type_ = 2, country_ = 1, language_ = 1;
  std::string base_number_ = "100";
  FrvBackupSystem named_;
};

// ---- Online page ------------------------------------------------------------------------------

class OnlinePage : public WizardPage {
 public:
  using WizardPage::WizardPage;

 protected:
  bool on_init_dialog() override {
    limit_text(kIdS0Number, std::size(SYSTEMINFO{}.ints0param.szCallNum) - 1);
    limit_text(kIdIsdnNumber, std::size(SYSTEMINFO{}.isdnparam.szCallNum) - 1);
    // Change notices that arrive before this point are ignored by on_command; otherwise each could
    // switch the connection kind before the user did anything.
    initialised_ = true;
    return true;
  }
  bool on_set_active() override {
    update();
    return true;
  }
  bool on_command(int id, unsigned code) override {
    if (!initialised_) return false;
    // The range test relies on the four radio buttons having consecutive ids, 204 to 207; a new
    // kind must keep the run unbroken.
    if (id >= kIdEthernet && id <= kIdV24 && code == ui::BN_CLICKED) {
      check_radio(kIdEthernet, kIdV24, id);
    } else if (id == kIdAddress && code == ui::EN_CHANGE) {
      // Typing in a kind's field also chooses that kind, here and in the two branches below. V24
      // has no field and is chosen by its button alone.
      check_radio(kIdEthernet, kIdV24, kIdEthernet);
    } else if (id == kIdS0Number && code == ui::EN_CHANGE) {
      check_radio(kIdEthernet, kIdV24, kIdS0);
    } else if (id == kIdIsdnNumber && code == ui::EN_CHANGE) {
      check_radio(kIdEthernet, kIdV24, kIdIsdn);
    } else {
      return false;
    }
    update();
    return true;
  }
  int on_wizard_back() override { return kTypeIndex; }
  bool on_wizard_finish() override {
    SYSTEMINFO record{};
    const ui::Control& address = ctl(kIdAddress);
    if (check_state(kIdEthernet) == 1) {
      record.conntype = systems::CONNTYPE_ETHERNET;
    } else if (check_state(kIdS0) == 1) {
      record.conntype = systems::CONNTYPE_INTS0;
    } else if (check_state(kIdIsdn) == 1) {
      record.conntype = systems::CONNTYPE_ISDN;
    } else if (check_state(kIdV24) == 1) {
      record.conntype = systems::CONNTYPE_V24;
    } else {
      return false;
    }
    if (!address.ip_blank && address.ip != std::array<uint8_t, 4>{0, 0, 0, 0}) {
      char dotted[16] = {};
      std::snprintf(dotted, sizeof dotted, "%u.%u.%u.%u", address.ip[0], address.ip[1], address.ip[2], address.ip[3]);
      copy_wide(record.ethernetparam.szIpAddr, dotted);
    }
    if (!copy_wide(record.ints0param.szCallNum, text(kIdS0Number)) ||
        !copy_wide(record.isdnparam.szCallNum, text(kIdIsdnNumber)))
      return false;  // the edits' limits keep them short
    return wizard_.create(record);
  }

 private:
  // Finish depends on the chosen kind's own field: an address or a number must be entered for it,
  // while V24 needs nothing more.
  void update() {
    unsigned buttons = ui::PSWIZB_BACK;
    if (check_state(kIdEthernet) == 1 && !ctl(kIdAddress).ip_blank) buttons |= ui::PSWIZB_FINISH;
    if (check_state(kIdS0) == 1 && !text(kIdS0Number).empty()) buttons |= ui::PSWIZB_FINISH;
    if (check_state(kIdIsdn) == 1 && !text(kIdIsdnNumber).empty()) buttons |= ui::PSWIZB_FINISH;
    if (check_state(kIdV24) == 1) buttons |= ui::PSWIZB_FINISH;
    sheet()->set_wizard_buttons(buttons);
  }

  bool initialised_ = false;
};

// ---- The sheet --------------------------------------------------------------------------------

SysWizSheet::SysWizSheet(ISystemStore* s, const GUID& group, const char* path)
    : ui::PropertySheet(text_of(path ? kIdsOpen : kIdsNewSystem), true), parent_group(group) {
  // attach() takes over a reference without adding one, so the AddRef before it gives the sheet
  // its own and leaves the caller's untouched.
  if (s) s->AddRef();
  store = ComPtr<ISystemStore>::attach(s);
  if (path) {
    const std::filesystem::path p(path);
    // The file's base name, cut between characters to what the record holds.
    const std::string stem = p.stem().string();
    // Starts with the longest prefix the field could hold and shortens it until copy_wide accepts
    // it.
    for (size_t n = std::size(info.szName) - 1; !copy_wide(info.szName, ui::utf8_prefix(stem, n)); --n) {
    }
    // The type and import pages do not exist in this form, so what they would have stored (name,
    // flag, import and path) is set here. backup_info is filled in by RunBackupOpenWizard.
    info.flags |= systems::SIF_NAME;
    info.attributes |= systems::SYSTEM_ATTRIBUTE_TEMPORARY;
    importing = true;
    backup_path = path;
    add_page(std::make_shared<OfflinePage>(*this, frvtop::kWizOfflinePage, text_of(kIdsOpen)));
  } else {
    const std::string caption = text_of(kIdsNewSystem);
    // The pages must be added in the order of the index constants kTypeIndex to kOnlineIndex,
    // because the pages return those as their next or previous page.
    add_page(std::make_shared<TypePage>(*this, frvtop::kWizTypePage, caption));
    add_page(std::make_shared<ImportPage>(*this, frvtop::kWizImportPage, caption));
    add_page(std::make_shared<OfflinePage>(*this, frvtop::kWizOfflinePage, caption));
    add_page(std::make_shared<OnlinePage>(*this, frvtop::kWizOnlinePage, caption));
  }
}

bool SysWizSheet::create(const SYSTEMINFO& record) {
  // Works on a copy, so a failed attempt leaves info as the pages set it.
  SYSTEMINFO next = info;
  next.conntype = record.conntype;
  if (record.conntype == systems::CONNTYPE_OFFLINE) {
    next.flags |= systems::SIF_OFFLINEPARAM;
    next.offlineparam = record.offlineparam;
  } else {
    // Each of the three parameter blocks is taken when it holds data, even if it is not the chosen
    // kind: an address entered before switching to V24 is still stored, with conntype V24. The
    // flags tell which blocks are filled.
    if (record.ethernetparam.szIpAddr[0]) {
      next.flags |= systems::SIF_ETHERNETPARAM;
      next.ethernetparam = record.ethernetparam;
    }
    if (record.ints0param.szCallNum[0]) {
      next.flags |= systems::SIF_INTS0PARAM;
      next.ints0param = record.ints0param;
    }
    if (record.isdnparam.szCallNum[0]) {
      next.flags |= systems::SIF_ISDNPARAM;
      next.isdnparam = record.isdnparam;
    }
  }

  std::optional<GUID> made;
  std::string database_folder;
  // Starts as true so that a failure before restore() has looked at the folder never leads
  // roll_back() to delete it.
  bool folder_was_there = true;
  try {
    if (!store) throw ComError(E_POINTER);
    ComPtr<ISystemGroup> group;
    GUID parent = parent_group;
    check_thread(store->GetSystemGroup(&parent, group.put()));
    if (!group) throw ComError(E_UNEXPECTED);
    check_thread(group->CreateSystem(&next));
    // Set as soon as the system exists in the group. From here on a failure must be rolled back;
    // before it there is nothing to remove.
    made = next.id;
    // The restore runs before Save(), so the new entry is saved only once its data is in place.
    if (importing) restore(next.id, database_folder, folder_was_there);
    check_thread(store->Save());
  } catch (const ComError& e) {
    FrvReportError(0, e);
    if (made) roll_back(*made, database_folder, folder_was_there);
    return end_failed();
  }
  // Reached only when each step succeeded; the shared state is updated last.
  info = next;
  created = next.id;
  return true;
}

// Restores the imported backup into the new system's offline database folder.
void SysWizSheet::restore(const GUID& id, std::string& database_folder, bool& folder_was_there) {
  ui::WaitCursor wait;
  CLSID clsid{};
  try {
    // The database class of the new system's release, which refuses another release's data.
    clsid = FrvGetTelvoDatabaseCLSID(release_db_version ? release_db_version : backup_info.recstorever);
  } catch (HRESULT hr) {
    // The class lookup throws a bare HRESULT, which the handler in create() would not catch;
    // turned into a ComError it is reported and rolled back like other failures.
    throw ComError(hr);
  }
  ComPtr<telvo::ITelvoDatabase> database;
  check_thread(CoCreateInstance(clsid, nullptr, FrvGetTelvoClsctx(), telvo::ITelvoDatabase::iid, database.put_void()));
  if (!database) {
    platform::trace(trace_channel(), 1, "cannot get ITelvoDatabase interface");
    throw ComError(E_UNEXPECTED);
  }
  // The same database object is used through two interfaces: ITelvoInit sets its folder and
  // ITelvoDatabase restores into it.
  ComPtr<telvo::ITelvoInit> init = database.as<telvo::ITelvoInit>();
  if (!init) {
    platform::trace(trace_channel(), 1, "cannot get ITelvoInit interface");
    throw ComError(E_UNEXPECTED);
  }
  ComPtr<ISystem> system;
  GUID key = id;
  check_thread(store->GetSystem(&key, system.put()));
  check_thread(FrvGetDatabasePath(database_folder, system.get()));
  std::error_code ec;
  // Checked before the database is given the path, as the folder may be made later. If the check
  // itself fails, the folder counts as already there, so that roll_back() leaves it alone.
  folder_was_there = std::filesystem::exists(database_folder, ec) || ec;

  char folder[kFrvMaxPath] = {};
  check_thread(FrvUnzip(backup_path.c_str(), folder));
  // Removes the unpacked files when the function is left, also when one of the calls below throws.
  Ferovan::CAutoDestroy<std::string, CRemoveDirectory> temp(folder);
  // The target folder must be set before RestoreBackup, which is given only the source.
  check_thread(init->SetDatabasePath(utf8_to_utf16(database_folder).c_str()));
  check_thread(database->RestoreBackup(utf8_to_utf16(temp.value).c_str()));
}

// Takes back what a failed creation made: the catalogue entry (saved again without it) and the
// database folder when the restore created it.
void SysWizSheet::roll_back(const GUID& id, const std::string& database_folder, bool folder_was_there) {
  GUID key = id;
  const HRESULT removed = store->RemoveSystem(&key);
  // The store is saved only if the entry was really removed; otherwise the removal's error is
  // carried on to the trace.
  const HRESULT saved = SUCCEEDED(removed) ? store->Save() : removed;
  // Only traced, since create() has already shown the user the failure that led here. The folder
  // is dealt with in either case.
  if (FAILED(saved)) platform::trace(trace_channel(), 1, "removing the failed new system: 0x%08x", static_cast<unsigned>(saved));
  if (!database_folder.empty() && !folder_was_there) platform::remove_tree(database_folder);
}

}  // namespace

namespace frvtop {

int RunNewSystemWizard(ui::Handle parent, ISystemStore* store, const GUID& group, GUID* created) {
  SysWizSheet sheet(store, group, nullptr);
  const int code = sheet.do_modal(parent);
  // Both the Finish code and a created id are needed; anything else is given back as a cancel, and
  // `created` is then left untouched.
  if (code != ui::ID_WIZFINISH || !sheet.created) return ui::IDCANCEL;
  if (created) *created = *sheet.created;
  return ui::ID_WIZFINISH;
}

HRESULT RunBackupOpenWizard(ui::Handle owner, ISystemStore* store, const char* path, const vs_backupinfo_t& info,
                            GUID* created) {
  if (!store || !path || !created) return E_POINTER;
  SysWizSheet sheet(store, GUID{}, path);
  // Has to be set before the sheet runs, because the offline page reads the release name and
  // database version from it when it is shown.
  sheet.backup_info = info;
  const int code = sheet.do_modal(owner);
  if (code == ui::ID_WIZFINISH && sheet.created) {
    *created = *sheet.created;
    return S_OK;
  }
  // S_FALSE means the user closed the wizard without creating anything. E_FAIL means the creation
  // failed, which create() has already reported.
  return sheet.failed ? E_FAIL : S_FALSE;
}

}  // namespace frvtop
