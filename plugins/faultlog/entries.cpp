// The filter store, the texts of one listed entry, its export line and the time text.
#include <ctime>

#include "faultlog.h"
#include "frvtools/addresses.h"
#include "frvtools/enumtexts.h"
#include "frvtools/record_text.h"
#include "platform/registry/registry.h"

namespace frvfaultlog {

namespace reg = platform::registry;
namespace ui = platform::ui;

namespace {

// Each registry access below goes through this hive, so the settings belong to the current user.
constexpr reg::Hive kUser = reg::Hive::CurrentUser;

// Accepts a number stored either as a DWORD or as four binary bytes, lowest byte first: 0E 00 00
// 00 reads as 14. Any other type or length counts as missing, just as an absent value does.
std::optional<uint32_t> read_dword(const std::string& key, const std::string& name) {
  std::optional<reg::Value> v = reg::store().get_value(kUser, key, name);
  if (!v) return std::nullopt;
  if (v->type == reg::ValueType::Dword) return static_cast<uint32_t>(v->number);
  if (v->type == reg::ValueType::Binary && v->bytes.size() == 4)
    return uint32_t{v->bytes[0]} | (uint32_t{v->bytes[1]} << 8) | (uint32_t{v->bytes[2]} << 16) |
           (uint32_t{v->bytes[3]} << 24);
  return std::nullopt;
}

// Never creates a key, so CreateDiagnoseKeys or InitDiagnoseFilter has to run before a setting can
// be kept; until then the value is dropped without a word to the caller.
void write(const std::string& key, const std::string& name, const reg::Value& value) {
  if (!reg::store().key_exists(kUser, key)) return;  // a key that cannot be opened: skipped
  reg::store().set_value(kUser, key, name, value);
}

// Lowest byte first, whatever the machine's byte order: id 134 becomes 86 00 00 00. The eight ids
// give 32 bytes, the one length read_ids accepts, so the two must change together.
std::vector<uint8_t> bytes_of(const TextIds& ids) {
  std::vector<uint8_t> out;
  for (uint32_t id : ids)
    for (int b = 0; b < 4; ++b) out.push_back(static_cast<uint8_t>(id >> (8 * b)));
  return out;
}

// Leaves `ids` as the caller filled it when the value is missing, not binary or not 32 bytes long,
// so defaults set beforehand survive.
void read_ids(const char* name, TextIds& ids) {
  std::optional<reg::Value> v = reg::store().get_value(kUser, FilterKey(), name);
  if (!v || v->type != reg::ValueType::Binary || v->bytes.size() != 32) return;
  for (size_t i = 0; i < 8; ++i)
    ids[i] = uint32_t{v->bytes[4 * i]} | (uint32_t{v->bytes[4 * i + 1]} << 8) | (uint32_t{v->bytes[4 * i + 2]} << 16) |
             (uint32_t{v->bytes[4 * i + 3]} << 24);
}

// Id 0 stands for "no text" in the id tables and gives an empty string without a resource lookup.
std::string string_of(uint32_t id) {
  return id ? ui::load_string(ui::ResourceRef{&module_resources()}, static_cast<int>(id)) : std::string();
}

}  // namespace

std::string DiagnoseKey() { return reg::join(reg::kRoot, "Diagnose"); }
std::string FilterKey() { return reg::join(DiagnoseKey(), "Filter"); }
// The key's mere existence switches the mode; no value in it is read. It is looked up on each
// call, so a change counts from the next one.
bool ExpertMode() { return reg::store().key_exists(kUser, reg::join(DiagnoseKey(), "ZltExpert")); }

void CreateDiagnoseKeys() { reg::store().create_key(kUser, FilterKey()); }

TextIdTables DefaultTextIds(bool expert) {
  TextIdTables t;
  t.severity = {134, 133, 139, 135, 136, 137, 153, 0};
  // Positions are cause values. Outside expert mode the unknown (145) and software (148) causes
  // get id 0, matching AcceptDiagnoseRecord, which drops those two causes when the expert bit is
  // off.
  t.cause = {expert ? 145u : 0u, 146, 147, expert ? 148u : 0u, 149, 150, 164, 0};
  t.action = {140, 141, 142, 143, 144, 151, 167, 165};
  return t;
}

void InitDiagnoseFilter() {
  const bool expert = ExpertMode();
  if (!reg::store().key_exists(kUser, FilterKey())) {
    // The key must exist before WriteDiagnoseFilter runs, since write() skips a missing one.
    CreateDiagnoseKeys();
    vs_errormsgsearchfilter_t f{};
    // 14 is cause 2 + severity 4 + action 8; 30 adds the expert bit 16. With all three criteria at
    // ALL, the default filter holds back only the unknown and software causes, and in expert mode
    // nothing.
    f.errorlogsearchmask = expert ? 30 : 14;
    f.cause = VS_ERRORLOGCAUSE_ALL;
    f.severity = VS_ERRORLOGSEV_ALL;
    f.action = VS_ERRORLOGACTION_ALL;
    WriteDiagnoseFilter(f);
  }
  // Rewritten on each call because the ids depend on expert mode, which may have changed since the
  // filter was stored.
  WriteDiagnoseTextIds(DefaultTextIds(expert));
}

// On false, `f` may be partly overwritten: with Severity present and Action missing, the severity
// is already the stored one and the rest is still the caller's.
bool ReadDiagnoseFilter(vs_errormsgsearchfilter_t& f) {
  const std::string key = FilterKey();
  std::optional<uint32_t> v;
  if (!(v = read_dword(key, "Severity"))) return false;
  f.severity = static_cast<vs_errorlogsev_t>(*v);
  if (!(v = read_dword(key, "Action"))) return false;
  f.action = static_cast<vs_errorlogaction_t>(*v);
  if (!(v = read_dword(key, "Cause"))) return false;
  f.cause = static_cast<vs_errorlogcause_t>(*v);
  if (!(v = read_dword(key, "Mask"))) return false;
  f.errorlogsearchmask = *v;
  return true;
}

void WriteDiagnoseFilter(const vs_errormsgsearchfilter_t& f) {
  const std::string key = FilterKey();
  write(key, "Severity", reg::Value::dword(static_cast<uint32_t>(f.severity)));
  write(key, "Cause", reg::Value::dword(static_cast<uint32_t>(f.cause)));
  write(key, "Action", reg::Value::dword(static_cast<uint32_t>(f.action)));
  write(key, "Mask", reg::Value::dword(f.errorlogsearchmask));
  // Happens even if the key was missing and the four writes were skipped.
  Exports().counter = 0;
}

void ReadDiagnoseTextIds(TextIdTables& t) {
  read_ids("Logiciel1", t.severity);
  read_ids("Logiciel2", t.cause);
  read_ids("Logiciel3", t.action);
}

void WriteDiagnoseTextIds(const TextIdTables& t) {
  write(FilterKey(), "Logiciel1", reg::Value::binary(bytes_of(t.severity)));
  write(FilterKey(), "Logiciel2", reg::Value::binary(bytes_of(t.cause)));
  write(FilterKey(), "Logiciel3", reg::Value::binary(bytes_of(t.action)));
}

void WriteDiagnoseValue(const std::string& name, uint32_t value) { write(DiagnoseKey(), name, reg::Value::dword(value)); }
void WriteDiagnoseString(const std::string& name, const std::string& text) {
  write(DiagnoseKey(), name, reg::Value::string(text));
}
// `value` keeps the caller's default when false is returned.
bool ReadDiagnoseValue(const std::string& name, uint32_t& value) {
  std::optional<uint32_t> v = read_dword(DiagnoseKey(), name);
  if (v) value = *v;
  return v.has_value();
}

ExportLines& Exports() {
  static ExportLines lines;
  return lines;
}

std::string FormatDiagnoseTime(uint32_t t) {
  // The unsigned count is widened before conversion, so times from 0x80000000 on do not turn
  // negative. 3661 gives the clock 01:01:01.
  const std::time_t when = static_cast<std::time_t>(t);
  std::tm tm{};
  if (!::gmtime_r(&when, &tm)) return ui::load_string(ui::ResourceRef{&module_resources()}, IDS_TIME_ERROR);
  char clock[16] = {};
  std::snprintf(clock, sizeof clock, "%02d:%02d:%02d", tm.tm_hour, tm.tm_min, tm.tm_sec);
  return frvtools::FormatDate(tm, true, ui::language()) + " " + clock;
}

bool AcceptDiagnoseRecord(const vs_errormsgsearchfilter_t& f, const vs_errormsginfo_t& r) {
  const bool severity_on = f.errorlogsearchmask & kMaskSeverity, cause_on = f.errorlogsearchmask & kMaskCause,
             action_on = f.errorlogsearchmask & kMaskAction;
  // Tested before the ALL shortcut, so that a filter set to ALL still hides these two causes
  // unless the expert bit is set.
  if (!(f.errorlogsearchmask & kMaskExpert) && (r.cause == VS_ERRORLOGCAUSE_UNKNOWN || r.cause == VS_ERRORLOGCAUSE_SW))
    return false;
  // One switched-on criterion at ALL is enough to keep the record; the others are then not
  // compared.
  if ((severity_on && f.severity == VS_ERRORLOGSEV_ALL) || (action_on && f.action == VS_ERRORLOGACTION_ALL) ||
      (cause_on && f.cause == VS_ERRORLOGCAUSE_ALL))
    return true;
  // A criterion that is switched off passes. With mask 4 only the severity has to match.
  return (!severity_on || r.severity == f.severity) && (!cause_on || r.cause == f.cause) &&
         (!action_on || r.action == f.action);
}

namespace {

// The fields of a location record in their order, and how many there are.
std::vector<int32_t> location_fields(const vs_errormsginfo_t& r) {
  const vs_errorlogparamtext_t& t = r.text;
  // The tag decides which member of the text is valid to read. The order within each list is a
  // contract: the text table's parameter numbers count these positions from 1.
  switch (r.tag) {
    case VS_ERRMSG_ELTAG_RE: return {t.re.frame, t.re.slot};
    case VS_ERRMSG_ELTAG_RETYP: return {t.retyp.frame, t.retyp.slot, t.retyp.boardtyp};
    case VS_ERRMSG_ELTAG_REA: return {t.rea.frame, t.rea.slot, t.rea.access};
    case VS_ERRMSG_ELTAG_REARE:
      return {t.reare.frame, t.reare.slot, t.reare.access, t.reare.frame_tg, t.reare.slot_tg};
    case VS_ERRMSG_ELTAG_REARNR: return {t.rearnr.frame, t.rearnr.slot, t.rearnr.access, t.rearnr.rnr};
    case VS_ERRMSG_ELTAG_REATYP: return {t.reatyp.frame, t.reatyp.slot, t.reatyp.access, t.reatyp.atyp};
    default: return {};
  }
}

// A text composed from the system's bytes (code page 1252) as UTF-8 for the desktop.
std::string shown(const std::string& system_text) { return frvtools::record_text(system_text.data(), system_text.size()); }

}  // namespace

DiagnoseEntry ComposeDiagnoseEntry(const vs_errormsginfo_t& r, uint32_t index, const TextTable& table,
                                   const TextIds& action_ids) {
  DiagnoseEntry e;
  char serial[16] = {};
  // The precision pads to at least six digits: index 0 gives "000001". Larger numbers simply grow
  // longer.
  std::snprintf(serial, sizeof serial, "%.6u", index + 1);
  e.serial = serial;
  e.date_time = FormatDiagnoseTime(r.time);
  e.time = r.time;
  const auto action = static_cast<uint32_t>(r.action);
  // An action outside the table, negative ones included through the unsigned cast, gets an empty
  // text.
  e.action = action < action_ids.size() ? string_of(action_ids[action]) : std::string();
  char buffer[200] = {};
  e.severity = FrvGetStringFromErrorlogsev(buffer, sizeof buffer, r.severity);
  // Emptied so that no severity text is left in the buffer for the cause.
  buffer[0] = '\0';
  e.cause = FrvGetStringFromErrorlogcause(buffer, sizeof buffer, r.cause);
  e.local = r.local;
  e.line = r.line;
  e.tag = r.tag;
  e.process = frvtools::record_text(r.prozess);
  e.module = frvtools::record_text(r.modul);

  static const TextRow kEmpty{};
  const TextRow* row = table.row(r.number);
  // An unknown number falls back to an empty row, so the branches below can use the pattern,
  // explanation and parameters without a null check.
  if (!row) row = &kEmpty;
  const std::string& pattern = row->columns[0];
  const std::string& explanation = row->columns[1];
  e.text_number = r.number;
  const uint32_t tag = static_cast<uint32_t>(r.tag);
  if (tag == VS_ERRMSG_ELTAG_NOPARAM) {
    // A pattern with slots needs values this record does not carry, so a fixed message replaces it
    // and the explanation stays empty.
    if (CountSlots(pattern) > 0) {
      e.text = "Die Versorgung der NOPARAM Diagnose Meldung stimmt nicht!!!";
    } else {
      e.text = shown(FillTemplate(pattern, {}));
      e.explanation = shown(FillTemplate(explanation, {}));
    }
  } else if (tag == VS_ERRMSG_ELTAG_TEXT) {
    const std::string own = FieldText(r.text.array.c, sizeof r.text.array.c);
    if (r.cause == VS_ERRORLOGCAUSE_UNKNOWN || r.cause == VS_ERRORLOGCAUSE_SW) {
      e.text = shown(own);  // the record's own text, a percent sign staying one
      e.text_number = 0;
      std::copy(std::begin(r.text.array.c), std::end(r.text.array.c), e.chars.begin());
    } else if (r.number == 0) {
      // Number 0 has no table text, so both fields say so. Above 256 neither branch applies and
      // both stay empty, while text_number keeps the number.
      e.text = e.explanation = string_of(IDS_INVALID_NUMBER);
    } else if (r.number <= 256) {
      e.text = shown(FillTemplate(pattern, SplitParameters(own)));
      e.explanation = shown(FillTemplate(explanation, {}));
    }
  } else if (tag == VS_ERRMSG_ELTAG_OCTETT) {
    // Only the raw bytes are carried over; number 0 tells that no table text belongs to the entry.
    e.text_number = 0;
    std::copy(std::begin(r.text.array.uc), std::end(r.text.array.uc), e.bytes.begin());
  } else if (tag == VS_ERRMSG_ELTAG_LONG) {
    e.text_number = 0;
    std::copy(std::begin(r.text.array.l), std::end(r.text.array.l), e.longs.begin());
  } else if (tag >= VS_ERRMSG_ELTAG_RE && tag <= VS_ERRMSG_ELTAG_REATYP) {
    const std::vector<int32_t> fields = location_fields(r);
    std::vector<std::string> inserts;
    // The row's parameters choose and reorder the fields: frame 2, slot 5, access 7 with
    // parameters 3, 1 insert "7", then "2". A number outside 1 to 3 inserts an empty string, so
    // that later inserts keep their slots.
    for (size_t k = 0; k < fields.size() && k < row->params.size(); ++k) {
      const int number = row->params[k];
      inserts.push_back(number >= 1 && static_cast<size_t>(number) <= fields.size()
                            ? std::to_string(fields[static_cast<size_t>(number - 1)])
                            : std::string());
    }
    e.text = shown(FillTemplate(pattern, inserts));
    e.explanation = shown(FillTemplate(explanation, {}));
  } else if (tag == VS_ERRMSG_ELTAG_B) {
    // no texts
  } else {
    e.text = string_of(IDS_TAG_UNDEFINED);
    e.text_number = 0;
  }
  return e;
}

std::string ExportLine(const DiagnoseEntry& e) {
  // A copy, so the listed entry keeps its line breaks while the exported record's text stays on
  // one line.
  std::string text = e.text;
  for (char& c : text)
    if (c == '\n') c = '\t';
  return e.serial + "; " + e.date_time + "; " + text + "; " + e.severity + "; " + e.cause + "; " + e.action + "; " +
         e.explanation + "; \n";
}

// Finds the value by producing each severity's text again and comparing, so `text` must be worded
// exactly as ComposeDiagnoseEntry got it from the same function. Hint is value 1 and yields image
// 3.
int SeverityImage(const std::string& text) {
  static const int kImages[] = {4, 3, 2, 1, 0, 5};  // debug, hint, warning, error, fatal, journal
  for (int v = 0; v <= 5; ++v) {
    char buffer[200] = {};
    FrvGetStringFromErrorlogsev(buffer, sizeof buffer, static_cast<vs_errorlogsev_t>(v));
    if (text == buffer) return kImages[v];
  }
  return -1;
}

}  // namespace frvfaultlog
