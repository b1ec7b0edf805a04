/*
 * Runs a modal property sheet that edits one traffic area: its numbers on the first page, its
 * routes on the second. CArsDialog::DoModal gives the sheet the area, access codes and settings
 * before it opens; each page loads its own rows or rules when it is initialised. Both pages work
 * on the sheet's edited_* maps, while the stored_* maps hold what the service last reported or
 * accepted. Applying runs SaveChanges, which compares the two sides and sends only the
 * differences. Page input must therefore be in the edited maps by then; the route page puts it
 * there in on_kill_active.
 */
#include "altroutedlg.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>

#include "ferovan/dialog_class.h"
#include "ferovan/folder_icons.h"
#include "ferovan/guards.h"
#include "ferovan/search.h"
#include "frvtools/enumtexts.h"
#include "frvtools/error.h"
#include "frvtools/record_text.h"
#include "frvtools/report.h"
#include "frvtools/server_choice.h"
#include "frvtools/service_calls.h"
#include "frvtools/service_session.h"
#include "platform/com/runtime.h"
#include "platform/trace.h"
#include "ui/host.h"
#include "ui/list_control.h"
#include "ui/property_sheet.h"

namespace frvaltroutedlg {

namespace com = platform::com;
namespace ui = platform::ui;
using com::HRESULT;
using com::S_FALSE;
using com::S_OK;

namespace {

// The function-local static registers the channel on the first call; later calls return the same
// one.
platform::TraceChannel channel() {
  static const platform::TraceChannel c = platform::trace_register("frvaltroutedlg");
  return c;
}

ui::ResourceRef own() { return ui::ResourceRef{&module_resources()}; }

// strchr also finds the terminating zero of this string, so code searching it has to test '\0'
// separately.
constexpr char kDialChars[] = "0123456789*#";

// An id of four zero words means "none" throughout: a new area, a rule without an id, a source
// that does not apply to a firm.
bool nonzero(const vs_id_t& id) { return id.id[0] || id.id[1] || id.id[2] || id.id[3]; }

// The firms (bits 0-3) a source's four values mark.
unsigned firm_set(const vs_id_t (&values)[4]) {
  unsigned set = 0;
  // Slot i becomes bit i: values in slots 0 and 2 give 0b0101, that is 5. Sets in this form can be
  // compared with == and joined with |.
  for (unsigned i = 0; i < 4; ++i)
    if (nonzero(values[i])) set |= 1u << i;
  return set;
}

void clear(vs_id_t (&values)[4]) { std::memset(values, 0, sizeof values); }

// The mark OnAdd puts into a source's slot for a row the service has not stored yet. firm_set and
// FindConflict only ask whether a slot is nonzero.
vs_id_t one() {
  vs_id_t id{};
  id.id[0] = 1;
  return id;
}

template <size_t N>
void put_text(char (&field)[N], std::string_view text) {
  // The whole field is zeroed first because rows and rules are later compared with memcmp, where
  // leftover bytes would make equal texts differ. Longer text is cut at N, and a text that fills
  // the field leaves no terminating zero.
  std::memset(field, 0, N);
  std::memcpy(field, text.data(), std::min(text.size(), N));
}

std::string format(int id, const std::string& text) {
  char out[512] = {};
  Ferovan::FormatResourceString(out, sizeof out, id, text);
  return out;
}

// Copies the elements into a vector while the guard holds the list. Callers run this before
// check_call, so the list already belongs to the guard when a failed call throws. A null list or a
// null array gives an empty vector.
template <class List, class T>
std::vector<T> take_list(List* list, u_int List::*len, T* List::*val) {
  Ferovan::CAutoCoTaskMemFreeVarArray<List> free(list);
  std::vector<T> out;
  if (list && list->*val) out.assign(list->*val, list->*val + list->*len);
  return out;
}

// These texts fill the route page's kind lists, and Kind turns the selected text back into the
// enum value, so both conversions have to agree.
std::string kind_text(vs_arsrulemodiart_t kind) {
  char text[256] = {};
  FrvGetStringFromARSRuleModiart(text, sizeof text, kind);
  return text;
}

// What a kind uses: the access code, the number and name.
bool uses_access(vs_arsrulemodiart_t k) { return k == VS_ARSRULEMODIART_AUSTAUSCH || k == VS_ARSRULEMODIART_BELKZERS; }
// True for each kind that uses_access accepts, plus two more. CArsRulePage::on_kill_active relies
// on this: it tests only uses_number before it stores the access code too.
bool uses_number(vs_arsrulemodiart_t k) {
  return k == VS_ARSRULEMODIART_AUSTAUSCH || k == VS_ARSRULEMODIART_ANFUEGEN || k == VS_ARSRULEMODIART_EINFUEGEN ||
         k == VS_ARSRULEMODIART_BELKZERS;
}

}  // namespace

// ---- the row model

Row RowOfRecord(const vs_arsarearnrinfo_t& r) {
  Row row{};
  row.areaid = r.areaid;
  row.areaname = r.areaname;
  row.arearnr = r.arearnr;
  row.areabelkz = r.areabelkz;
  // The record has one id with separate firm and source flags, the row has one slot per source and
  // firm. Id 7 with firms 0 and 2 and only the internal flag becomes areaziffbewintern = {7, 0, 7,
  // 0}, with the other sources zero.
  for (unsigned i = 0; i < 4; ++i) {
    if (r.areafirmarr[i] == vs_bool_false) continue;
    if (r.areaziffbewintern != vs_bool_false) row.areaziffbewintern[i] = r.arearnrid;
    if (r.areaziffbewfv != vs_bool_false) row.areaziffbewfv[i] = r.arearnrid;
    if (r.areaziffbewamt != vs_bool_false) row.areaziffbewamt[i] = r.arearnrid;
  }
  return row;
}

// The reverse of RowOfRecord, for services below version 6. The firm flags become the union over
// the sources, so the record describes the row exactly when its marked sources cover the same
// firms.
vs_arsarearnrinfo_t ToAreaNumberRecord(const Row& row) {
  vs_arsarearnrinfo_t r{};
  r.areaid = row.areaid;
  r.areaname = row.areaname;
  r.arearnr = row.arearnr;
  r.areabelkz = row.areabelkz;
  for (unsigned i = 0; i < 4; ++i) {
    auto mark = [&](const vs_id_t& value, vs_bool_t& flag) {
      if (!nonzero(value)) return;
      flag = vs_bool_true;
      r.areafirmarr[i] = vs_bool_true;
      // The record has room for a single id, so the last nonzero slot visited decides it.
      r.arearnrid = value;
    };
    mark(row.areaziffbewintern[i], r.areaziffbewintern);
    mark(row.areaziffbewamt[i], r.areaziffbewamt);
    mark(row.areaziffbewfv[i], r.areaziffbewfv);
  }
  return r;
}

std::vector<Row> SplitRecord(const Row& record) {
  const unsigned in = firm_set(record.areaziffbewintern), tl = firm_set(record.areaziffbewfv),
                 tr = firm_set(record.areaziffbewamt);
  // Also catches a record without any source: three empty sets are equal, and it is returned
  // unchanged.
  if (in == tl && in == tr) return {record};
  std::vector<Row> out;
  // The internal row takes along whichever other source has the same firm set; a source with a
  // different set is cleared here and gets its own row below.
  if (in && (in != tr || in != tl)) {
    Row r = record;
    if (in != tr) clear(r.areaziffbewamt);
    if (in != tl) clear(r.areaziffbewfv);
    out.push_back(r);
  }
  // Reached only if the trunk set did not already go into the internal row. It takes the tie line
  // along when those two sets match.
  if (tr && tr != in) {
    Row r = record;
    clear(r.areaziffbewintern);
    if (tr != tl) clear(r.areaziffbewfv);
    out.push_back(r);
  }
  // The tie line stands alone only if neither row above has carried it.
  if (tl && tl != in && tl != tr) {
    Row r = record;
    clear(r.areaziffbewintern);
    clear(r.areaziffbewamt);
    out.push_back(r);
  }
  return out;
}

// Two rows conflict when number and access code are byte for byte equal and at least one source is
// marked in both for the same firm. The same number for internal in firm 0 and internal in firm 1
// is no conflict. The answer is the first such row in key order.
std::optional<RowKey> FindConflict(const Rows& rows, const Row& row) {
  for (const auto& [key, other] : rows) {
    if (std::memcmp(&other.arearnr, &row.arearnr, sizeof row.arearnr) != 0) continue;
    if (std::memcmp(&other.areabelkz, &row.areabelkz, sizeof row.areabelkz) != 0) continue;
    for (unsigned i = 0; i < 4; ++i)
      if ((nonzero(other.areaziffbewintern[i]) && nonzero(row.areaziffbewintern[i])) ||
          (nonzero(other.areaziffbewfv[i]) && nonzero(row.areaziffbewfv[i])) ||
          (nonzero(other.areaziffbewamt[i]) && nonzero(row.areaziffbewamt[i])))
        return key;
  }
  return std::nullopt;
}

// Gives the first character that cannot be dialled: "12a4" yields 'a'. An empty number passes and
// yields 0.
char FindInvalidDialChar(std::string_view number) {
  for (char c : number)
    if (!std::strchr(kDialChars, c) || c == '\0') return c;
  return 0;
}

// Takes the leading dial characters of a list line such as "0      (type)", stopping at the first
// space, so this gives "0". More than four are cut: "012345" gives "0123". The blank entry " "
// gives an empty code.
std::string AccessCodeOfText(std::string_view text) {
  size_t n = 0;
  while (n < text.size() && text[n] != '\0' && std::strchr(kDialChars, text[n])) ++n;
  return std::string(text.substr(0, std::min<size_t>(n, 4)));
}

// Compares ids, names and numbers alike, as raw bytes. This is why rows start from Row{} and texts
// go in through put_text.
bool SameRow(const Row& a, const Row& b) { return std::memcmp(&a, &b, sizeof(Row)) == 0; }

std::vector<vs_arsrulemodiart_t> OfferedKinds(unsigned long version) {
  std::vector<vs_arsrulemodiart_t> kinds = {VS_ARSRULEMODIART_AUSTAUSCH, VS_ARSRULEMODIART_ANFUEGEN,
                                            VS_ARSRULEMODIART_TRANSPARENT, VS_ARSRULEMODIART_RELEASE};
  // A rule stored with one of these two kinds can still turn up on a lower version; the route page
  // then shows its kind list without a selection.
  if (version >= 9) {
    kinds.push_back(VS_ARSRULEMODIART_EINFUEGEN);
    kinds.push_back(VS_ARSRULEMODIART_BELKZERS);
  }
  return kinds;
}

// ---- the sheet

class CArsAreaPage;
class CArsRulePage;

// Holds the data both pages share and does all reading and writing through the service. The pages
// keep a reference to it, so it has to outlive their use.
class CArsSheet final : public ui::PropertySheet {
 public:
  CArsSheet();

  // A zero lcrareaid marks an area that does not exist yet; SaveChanges fills it in from the first
  // number created.
  vs_lcrareaidinfo_t area{};
  // Keyed by ruleprio. The route page shows priorities 1 to 3 as its routes 0 to 2.
  std::map<uint32_t, vs_arsruleinfo_t> stored_rules, edited_rules;
  // Both maps use the same key for the same row, handed out from next_key_.
  Rows stored_rows, edited_rows;
  // Keyed by a running index in reading order, not by the code itself.
  std::map<uint32_t, vs_belkzallinfo_t> access_codes;
  // Limit for the number fields on both pages; ReadSettings can lower it but not raise it.
  size_t max_number_length = 25;
  // Whether firms are told apart. If not, OnAdd marks a number for all four firms and the list
  // shows only the state of firm 0.
  bool firm_mode = false;
  // Decides which service interface is used and which rule kinds are offered; 1 is the fallback
  // when it cannot be read.
  unsigned long version = 1;
  bool rules_read = false;
  // Set by a save without failures and not reset by a later one. DoModal takes over the area only
  // if it is set.
  bool written = false;

  bool NewArea() const { return !nonzero(area.lcrareaid); }
  std::string AreaName() const { return frvtools::record_text(area.lcrareaname.tlnname); }

  void ReadAccessCodes();
  void ReadSettings();
  void ReadAreaNumbers();
  void ReadRules();
  // Only edited_rows gets the row, which is how SaveChanges recognises it as one to create.
  RowKey AddAreaNumber(const Row& row) {
    const RowKey key = next_key_++;
    edited_rows[key] = row;
    return key;
  }
  // The copy in stored_rows stays, and its missing partner makes SaveChanges delete the number.
  void RemoveAreaNumber(RowKey key) { edited_rows.erase(key); }
  // Writes the differences; false when any write failed (each failure shown).
  bool SaveChanges();

  std::shared_ptr<CArsAreaPage> area_page;
  std::shared_ptr<CArsRulePage> rule_page;

 protected:
  bool on_applied() override;

 private:
  void PutRow(const Row& row) {
    const RowKey key = next_key_++;
    stored_rows[key] = row;
    edited_rows[key] = row;
  }
  // Not reset when the rows are read again, so a key from an earlier filling does not come to mean
  // another row.
  RowKey next_key_ = 1;
};

// Reads the codes in batches of up to 10 through a search cursor. On failure the message is shown
// and the codes read so far stay usable.
void CArsSheet::ReadAccessCodes() {
  access_codes.clear();
  try {
    frvtools::with_session_waiting<telvo::ITelvo4>([&](telvo::ITelvo4* t) {
      Ferovan::SearchRange<vs_belkzallsearchinfolistinfo_t> search(
          [&](vs_cookie_t** out) { return t->belkzallsearch_begin(out); },
          [t](vs_cookie_t* cursor, vs_belkzallsearchinfolistinfo_t** out) {
            vs_belkzallsearch_next_arg_t arg{};
            arg.cookie = *cursor;
            arg.n = 10;
            return t->belkzallsearch_next(&arg, out);
          },
          [t](vs_cookie_t* cursor) {
            vs_bool_t* done = nullptr;
            const HRESULT hr = t->belkzallsearch_end(*cursor, &done);
            // The result block is freed whatever the call returned, before its code is handed
            // back.
            com::CoTaskMemFree(done);
            return hr;
          });
      uint32_t index = 0;
      for (auto batch : search)
        for (const vs_belkzallinfo_t& code : batch) {
          // Codes that begin with a letter are left out of the lists. The index advances only for
          // codes that are kept, so it has no gaps.
          const char c = code.belkz.tlnrnr[0];
          if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) continue;
          access_codes[index++] = code;
        }
      // Checked after the loop, so that a search that broke off is reported and not taken for a
      // short list.
      frvtools::check_call(search.finish());
    });
  } catch (const com::ComError& e) {
    frvtools::report_failure(channel(), 0, e);
  }
}

// Each value gets its default before the service is asked, so a failed call leaves version 1,
// length 25 and no firm mode, or whatever was read before the failure. It must run before the
// pages are initialised, since they read all three.
void CArsSheet::ReadSettings() {
  com::ULONG v = 1;
  try {
    v = frvtools::telvo_version();
  } catch (const com::ComError& e) {
    frvtools::report_failure(channel(), 0, e);
  }
  version = v;
  max_number_length = 25;
  firm_mode = false;
  try {
    frvtools::with_session_waiting<telvo::ITelvo>([&](telvo::ITelvo* t) {
      unsigned* length = nullptr;
      const HRESULT hr = t->sysparam_get(VS_SYSPARAM_MAX_ZIELRNR_LEN, &length);
      Ferovan::CAutoDestroy<void*, Ferovan::CCoTaskMemFree> free(length);
      frvtools::check_call(hr);
      // A reported 30 becomes 25, a reported 20 stays 20.
      if (length) max_number_length = std::min<size_t>(*length, 25);
      // The feature query is made only from version 5 on; below that firm_mode stays false.
      if (version > 4) {
        bool both = true;
        for (vs_lm_t feature : {VS_LM_FIRMENTRENNUNG, VS_LM_ARS_JE_FIRMA}) {
          vs_lminfo_t* info = nullptr;
          const HRESULT hr = t->lminfo_get(&feature, &info);
          Ferovan::CAutoDestroy<void*, Ferovan::CCoTaskMemFree> free(info);
          frvtools::check_call(hr);
          const bool on = info && info->enabled == vs_bool_true;
          // Firm mode needs both features: one that is off, or has no info block, switches it off.
          both = both && on;
        }
        firm_mode = both;
      }
    });
  } catch (const com::ComError& e) {
    frvtools::report_failure(channel(), 0, e);
  }
}

// Discards unsaved edits and fills both maps with the same rows, so a save straight afterwards
// finds nothing to do.
void CArsSheet::ReadAreaNumbers() {
  stored_rows.clear();
  edited_rows.clear();
  try {
    vs_id_t id = area.lcrareaid;
    if (version >= 6) {
      frvtools::with_session_waiting<telvo::ITelvo6>([&](telvo::ITelvo6* t) {
        vs_arsarearnrinfo2list_t* list = nullptr;
        const HRESULT hr = t->arsarearnrinfo2list_get(&id, &list);
        auto rows = take_list(list, &vs_arsarearnrinfo2list_t::vs_arsarearnrinfo2list_t_len,
                              &vs_arsarearnrinfo2list_t::vs_arsarearnrinfo2list_t_val);
        frvtools::check_call(hr);
        // From version 6 the service delivers Row records directly, but one record may mix sources
        // with different firms, hence the split.
        for (const Row& record : rows)
          for (const Row& row : SplitRecord(record)) PutRow(row);
      });
    } else {
      frvtools::with_session_waiting<telvo::ITelvo4>([&](telvo::ITelvo4* t) {
        vs_arsarearnrinfolist_t* list = nullptr;
        const HRESULT hr = t->arsarearnrinfolist_get(&id, &list);
        auto records = take_list(list, &vs_arsarearnrinfolist_t::vs_arsarearnrinfolist_t_len,
                                 &vs_arsarearnrinfolist_t::vs_arsarearnrinfolist_t_val);
        frvtools::check_call(hr);
        // No split is needed here: RowOfRecord applies one set of firm flags to each marked
        // source.
        for (const auto& record : records) PutRow(RowOfRecord(record));
      });
    }
  } catch (const com::ComError& e) {
    frvtools::report_failure(channel(), handle(), e);
  }
}

// Called when the route page is initialised. If that page is never opened, edited_rules stays
// empty and SaveChanges sends no rule.
void CArsSheet::ReadRules() {
  stored_rules.clear();
  edited_rules.clear();
  rules_read = true;
  try {
    vs_id_t id = area.lcrareaid;
    frvtools::with_session_waiting<telvo::ITelvo4>([&](telvo::ITelvo4* t) {
      vs_arsruleinfolist_t* list = nullptr;
      const HRESULT hr = t->arsruleinfolist_get(&id, &list);
      auto rules = take_list(list, &vs_arsruleinfolist_t::vs_arsruleinfolist_t_len,
                             &vs_arsruleinfolist_t::vs_arsruleinfolist_t_val);
      frvtools::check_call(hr);
      for (const auto& rule : rules) {
        edited_rules[rule.ruleprio] = rule;
        // A rule without an id can be shown and edited but not yet written. SaveChanges looks for
        // its id later, once the area exists.
        if (nonzero(rule.ruleid)) stored_rules[rule.ruleprio] = rule;
      }
    });
  } catch (const com::ComError& e) {
    frvtools::report_failure(channel(), handle(), e);
  }
}

// Deletes first, then creates, then writes rules. A row replaced through OnAdd is thus deleted
// before its successor is created, and a new area has its id before its rules are handled. Each
// failure is reported and the rest still runs.
bool CArsSheet::SaveChanges() {
  bool ok = true;
  // Deletions.
  for (auto it = stored_rows.begin(); it != stored_rows.end();) {
    const Row& row = it->second;
    // Matched by content, not by key.
    const bool kept = std::any_of(edited_rows.begin(), edited_rows.end(),
                                  [&](const auto& e) { return SameRow(e.second, row); });
    if (kept) {
      ++it;
      continue;
    }
    try {
      if (version >= 6) {
        frvtools::with_session_waiting<telvo::ITelvo6>([&](telvo::ITelvo6* t) {
          Row copy = row;
          vs_bool_t* done = nullptr;
          const HRESULT hr = t->arsarearnr2_delete(&copy, &done);
          com::CoTaskMemFree(done);
          frvtools::check_call(hr);
        });
      } else {
        frvtools::with_session_waiting<telvo::ITelvo4>([&](telvo::ITelvo4* t) {
          // Below version 6 a number is deleted by its id alone, which the conversion finds in the
          // row's marked slots.
          vs_id_t id = ToAreaNumberRecord(row).arearnrid;
          vs_bool_t* done = nullptr;
          const HRESULT hr = t->arsarearnr_delete(&id, &done);
          com::CoTaskMemFree(done);
          frvtools::check_call(hr);
        });
      }
      // Forgotten only after the service has confirmed. A failed deletion stays in stored_rows, so
      // the next save tries it again.
      it = stored_rows.erase(it);
    } catch (const com::ComError& e) {
      frvtools::report_failure(channel(), handle(), e);
      ok = false;
      ++it;
    }
  }
  // Creations.
  for (auto it = edited_rows.begin(); it != edited_rows.end();) {
    Row row = it->second;
    const bool stored = std::any_of(stored_rows.begin(), stored_rows.end(),
                                    [&](const auto& s) { return SameRow(s.second, row); });
    if (stored) {
      ++it;
      continue;
    }
    // Rows added while the area was new carry no area id. Once the first of them has been created,
    // the following ones get the new id here and join the same area.
    if (!nonzero(row.areaid) && !NewArea()) row.areaid = area.lcrareaid;
    if (NewArea() || !nonzero(row.areaid)) row.areaname = area.lcrareaname;
    try {
      Row created{};
      if (version >= 6) {
        frvtools::with_session_waiting<telvo::ITelvo6>([&](telvo::ITelvo6* t) {
          Row* out = nullptr;
          const HRESULT hr = t->arsarearnr2_create(&row, &out);
          // On failure the block is freed here, because check_call throws before take_block can
          // take it over.
          if (com::FAILED(hr)) com::CoTaskMemFree(out);
          frvtools::check_call(hr);
          created = frvtools::take_block(out);
        });
      } else {
        frvtools::with_session_waiting<telvo::ITelvo4>([&](telvo::ITelvo4* t) {
          vs_arsarearnrinfo_t record = ToAreaNumberRecord(row);
          vs_arsarearnrinfo_t* out = nullptr;
          const HRESULT hr = t->arsarearnr_create(&record, &out);
          if (com::FAILED(hr)) com::CoTaskMemFree(out);
          frvtools::check_call(hr);
          created = RowOfRecord(frvtools::take_block(out));
        });
      }
      // The first number created for a new area also brings the area into being. From here on
      // NewArea() is false and the sheet works with the id and name the service returned.
      if (NewArea()) {
        area.lcrareaid = created.areaid;
        area.lcrareaname = created.areaname;
      }
      stored_rows[it->first] = created;
      // Both maps take the row as the service returned it, so the next save sees it as stored and
      // does not create it twice.
      it->second = created;
      ++it;
    } catch (const com::ComError& e) {
      frvtools::report_failure(channel(), handle(), e);
      ok = false;
      // A row that could not be created disappears from the edited rows too; on_applied refills
      // the list so that the page shows this.
      it = edited_rows.erase(it);
    }
  }
  // Rule ids of a new area, or of one whose rules were stored without ids.
  if (stored_rules.empty() && !NewArea()) {
    try {
      vs_id_t id = area.lcrareaid;
      frvtools::with_session_waiting<telvo::ITelvo4>([&](telvo::ITelvo4* t) {
        vs_arsruleinfolist_t* list = nullptr;
        const HRESULT hr = t->arsruleinfolist_get(&id, &list);
        auto rules = take_list(list, &vs_arsruleinfolist_t::vs_arsruleinfolist_t_len,
                               &vs_arsruleinfolist_t::vs_arsruleinfolist_t_val);
        frvtools::check_call(hr);
        for (const auto& rule : rules) {
          if (!nonzero(rule.ruleid)) continue;
          stored_rules[rule.ruleprio] = rule;
          auto edited = edited_rules.find(rule.ruleprio);
          // Only the id is taken over. The other fields keep the user's edits, and their
          // difference from the stored rule triggers the write below.
          if (edited != edited_rules.end()) edited->second.ruleid = rule.ruleid;
        }
      });
    } catch (const com::ComError& e) {
      frvtools::report_failure(channel(), handle(), e);
      ok = false;
    }
  }
  // Rules.
  for (auto& edited : edited_rules) {
    const auto& prio = edited.first;
    auto& rule = edited.second;
    auto stored = stored_rules.find(prio);
    // Without a stored counterpart there is no id to write to, so the rule is passed over.
    if (stored == stored_rules.end()) continue;
    vs_arsruleinfo_t a = rule, b = stored->second;
    // Ids are blanked in both copies, so that only a change the user can make counts as a
    // difference.
    a.ruleid = b.ruleid = vs_id_t{};
    if (std::memcmp(&a, &b, sizeof a) == 0) continue;
    try {
      frvtools::with_session_waiting<telvo::ITelvo4>([&](telvo::ITelvo4* t) {
        vs_arsruleinfo_t copy = rule;
        copy.ruleid = stored->second.ruleid;
        vs_bool_t* done = nullptr;
        const HRESULT hr = t->arsrule_set(&copy, &done);
        com::CoTaskMemFree(done);
        frvtools::check_call(hr);
        // Reached only on success, since check_call throws otherwise; the edited rule then carries
        // the stored id as well.
        rule = copy;
      });
      stored->second = rule;
    } catch (const com::ComError& e) {
      frvtools::report_failure(channel(), handle(), e);
      ok = false;
      // A rejected change is taken back in the edited rule, which then matches the stored one
      // again.
      rule = stored->second;
    }
  }
  return ok;
}

// ---- the traffic-area page

class CArsAreaPage final : public ui::PropertyPage {
 public:
  explicit CArsAreaPage(CArsSheet& sheet) : PropertyPage(own(), IDD_AREA), sheet_(sheet) {}

  void FillList();
  void UpdateControls();
  void Refresh() {
    set_modified(false);
    FillList();
    UpdateControls();
  }

 protected:
  bool on_init_dialog() override;
  bool on_set_active() override {
    // The firm check boxes are shown only in firm mode; without it OnAdd ignores their state.
    for (int id : IDC_FIRM) show(id, sheet_.firm_mode);
    UpdateControls();
    return true;
  }
  bool on_kill_active() override { return CheckInput(); }
  bool on_command(int id, unsigned code) override;
  intptr_t on_notify(int id, const ui::NotifyBase&) override {
    // Removing is possible only while a row is selected. ready_ keeps notifications that arrive
    // while the page is being set up from doing anything.
    if (id == IDC_LIST && ready_) enable(IDC_REMOVE, ctl(IDC_LIST).list->next_selected(-1) >= 0);
    return 0;
  }

 private:
  // Requires a name and at least one number and puts the focus on the field to fill in. It also
  // passes the typed name to the sheet, where SaveChanges and both page titles read it.
  bool CheckInput() {
    if (text(IDC_AREA_NAME).empty()) {
      set_focus(IDC_AREA_NAME);
      ui::message_box(handle(), ui::load_string(IDS_NO_NAME), ui::load_string(IDS_INCOMPLETE), ui::MB_OK);
      return false;
    }
    if (ctl(IDC_LIST).list->count() == 0) {
      set_focus(IDC_AREA_ACCESS);
      ui::message_box(handle(), ui::load_string(IDS_NO_NUMBERS), ui::load_string(IDS_INCOMPLETE), ui::MB_OK);
      return false;
    }
    // A new area takes the typed name.
    if (sheet_.NewArea()) put_text(sheet_.area.lcrareaname.tlnname, text(IDC_AREA_NAME));
    UpdateControls();
    return true;
  }
  void OnAdd();
  void OnRemove();

  CArsSheet& sheet_;
  // False until on_init_dialog is done, so that changes it makes to the controls are not handled
  // as user input.
  bool ready_ = false;
};

bool CArsAreaPage::on_init_dialog() {
  PropertyPage::on_init_dialog();
  set_icon(IDC_PAGE_ICON, own(), IDI_PAGE);
  sheet_.ReadAreaNumbers();
  limit_text(IDC_AREA_NAME, 16);
  set_text(IDC_AREA_NAME, sheet_.AreaName());
  ui::Control& access = ctl(IDC_AREA_ACCESS);
  access.reset_content();
  for (const auto& [index, code] : sheet_.access_codes) {
    char type[128] = {}, line[160] = {};
    FrvGetStringFromXltgtyp(type, sizeof type, code.xltgtyp);
    std::snprintf(line, sizeof line, "%-6s (%s)", frvtools::record_text(code.belkz.tlnrnr).c_str(), type);
    access.add_string(line);
  }
  if (!sheet_.access_codes.empty()) {
    int pick = 0;
    // Preselects the code "0", or the first entry if there is none. The entries are selected one
    // by one and read back as text, so the search does not depend on the list keeping the order of
    // access_codes.
    for (int i = 0; i < static_cast<int>(sheet_.access_codes.size()); ++i) {
      set_cur_sel(IDC_AREA_ACCESS, i);
      if (AccessCodeOfText(text(IDC_AREA_ACCESS)) == "0") {
        pick = i;
        break;
      }
    }
    set_cur_sel(IDC_AREA_ACCESS, pick);
  }
  limit_text(IDC_AREA_NUMBER, sheet_.max_number_length);
  for (int id : {IDC_INTERNAL, IDC_TIELINE, IDC_TRUNK, IDC_FIRM[0], IDC_FIRM[1], IDC_FIRM[2], IDC_FIRM[3]})
    set_check(id, 1);
  enable(IDC_ADD, false);
  enable(IDC_REMOVE, false);
  ui::ListControl& list = *ctl(IDC_LIST).list;
  list.insert_column(0, {ui::load_string(IDS_COL_ACCESS), ui::LVCFMT_LEFT, 60});
  list.insert_column(1, {ui::load_string(IDS_COL_NUMBER), ui::LVCFMT_LEFT, 160});
  list.insert_column(2, {ui::load_string(IDS_COL_INT), ui::LVCFMT_CENTER, 35});
  list.insert_column(3, {ui::load_string(IDS_COL_TL), ui::LVCFMT_CENTER, 35});
  list.insert_column(4, {ui::load_string(IDS_COL_TRUNK), ui::LVCFMT_CENTER, 35});
  // FillList has to supply its texts in this same column order, with the four firm columns present
  // only in firm mode.
  if (sheet_.firm_mode)
    for (int i = 0; i < 4; ++i) list.insert_column(5 + i, {ui::load_string(IDS_COL_FIRM1 + i), ui::LVCFMT_CENTER, 35});
  FillList();
  ready_ = true;
  return true;
}

void CArsAreaPage::FillList() {
  ui::ListControl& list = *ctl(IDC_LIST).list;
  list.delete_all();
  auto mark = [](bool on) { return std::string(on ? "X" : ""); };
  for (const auto& [key, row] : sheet_.edited_rows) {
    ui::ListRow line;
    line.data.resize(sizeof key);
    // The row's key travels in the item data, because sorting breaks any link between list
    // position and map order. OnRemove reads it back from there.
    std::memcpy(line.data.data(), &key, sizeof key);
    const unsigned in = firm_set(row.areaziffbewintern), tl = firm_set(row.areaziffbewfv),
                   tr = firm_set(row.areaziffbewamt);
    line.texts = {frvtools::record_text(row.areabelkz.tlnrnr), frvtools::record_text(row.arearnr.tbedialnr)};
    if (sheet_.firm_mode) {
      line.texts.push_back(mark(in));
      line.texts.push_back(mark(tl));
      line.texts.push_back(mark(tr));
      // A firm is marked if any source covers it: internal 0b0001 and trunk 0b0001 mark the first
      // firm column only.
      for (unsigned i = 0; i < 4; ++i) line.texts.push_back(mark(((in | tl | tr) >> i) & 1));
    } else {
      // Without firm mode bit 0 speaks for all four firms, since OnAdd then sets all four slots
      // alike.
      line.texts.push_back(mark(in & 1));
      line.texts.push_back(mark(tl & 1));
      line.texts.push_back(mark(tr & 1));
    }
    list.insert_item(list.count(), std::move(line));
  }
  list.sort([](const ui::ListRow& a, const ui::ListRow& b) { return a.texts[0] < b.texts[0]; });
}

// Derives the enabled state of the controls from the current input. The name can be edited only
// for a new area, and adding needs a name, an access code, a source and, in firm mode, a firm.
void CArsAreaPage::UpdateControls() {
  const bool named = !text(IDC_AREA_NAME).empty();
  enable(IDC_AREA_NAME, sheet_.NewArea());
  enable(IDC_AREA_ACCESS, named);
  enable(IDC_AREA_NUMBER, named);
  bool source = check_state(IDC_INTERNAL) == 1 || check_state(IDC_TIELINE) == 1 || check_state(IDC_TRUNK) == 1;
  if (sheet_.firm_mode)
    source = source && std::any_of(std::begin(IDC_FIRM), std::end(IDC_FIRM), [&](int id) { return check_state(id) == 1; });
  enable(IDC_ADD, named && !text(IDC_AREA_ACCESS).empty() && source);
  // Switched off on each update; selecting a list row switches it on again in on_notify.
  enable(IDC_REMOVE, false);
  if (!sheet_.AreaName().empty()) set_text(IDC_AREA_TITLE, format(IDS_AREA_TITLE, sheet_.AreaName()));
}

bool CArsAreaPage::on_command(int id, unsigned code) {
  if (!ready_) return false;
  if (id == IDC_ADD && code == ui::BN_CLICKED) {
    OnAdd();
    return true;
  }
  if (id == IDC_REMOVE && code == ui::BN_CLICKED) {
    OnRemove();
    return true;
  }
  // The last condition is a range test: it counts on the source and firm check boxes having ids
  // from IDC_INTERNAL to IDC_FIRM[3].
  if ((id == IDC_AREA_NAME && code == ui::EN_CHANGE) || (id == IDC_AREA_ACCESS && code == ui::CBN_SELCHANGE) ||
      (id == IDC_AREA_NUMBER && code == ui::EN_CHANGE) || (id >= IDC_INTERNAL && id <= IDC_FIRM[3])) {
    UpdateControls();
    return true;
  }
  return false;
}

// Builds a row from the controls, checks it against the edited rows and adds it. A bad character,
// or any answer but Yes to the overwrite question, leaves the rows as they were.
void CArsAreaPage::OnAdd() {
  Row row{};
  row.areaid = sheet_.area.lcrareaid;
  put_text(row.areaname.tlnname, text(IDC_AREA_NAME));
  put_text(row.areabelkz.tlnrnr, AccessCodeOfText(text(IDC_AREA_ACCESS)));
  const std::string number = text(IDC_AREA_NUMBER);
  if (const char bad = FindInvalidDialChar(number)) {
    set_focus(IDC_AREA_NUMBER);
    char message[512] = {};
    Ferovan::FormatResourceString(message, sizeof message, IDS_INVALID_CHAR, number, bad);
    ui::message_box(handle(), message, ui::load_string(IDS_INVALID), ui::MB_OK);
    return;
  }
  put_text(row.arearnr.tbedialnr, number);
  const std::pair<int, vs_id_t (Row::*)[4]> sources[] = {
      {IDC_INTERNAL, &Row::areaziffbewintern}, {IDC_TRUNK, &Row::areaziffbewamt}, {IDC_TIELINE, &Row::areaziffbewfv}};
  // Each checked source gets a mark in the slot of each chosen firm. Internal with firms 0 and 1
  // checked gives areaziffbewintern = {1, 1, 0, 0}, shown by the first word of each id; without
  // firm mode all four slots are set.
  for (const auto& [control, field] : sources) {
    if (check_state(control) != 1) continue;
    for (int i = 0; i < 4; ++i)
      if (!sheet_.firm_mode || check_state(IDC_FIRM[i]) == 1) (row.*field)[i] = one();
  }
  if (auto conflict = FindConflict(sheet_.edited_rows, row)) {
    set_focus(IDC_AREA_NUMBER);
    if (ui::message_box(handle(), ui::load_string(IDS_OVERWRITE), ui::load_string(IDS_INVALID),
                        ui::MB_YESNOCANCEL) != ui::IDYES)
      return;
    // The old row goes before the new one is added, so the replacement reaches SaveChanges as one
    // deletion and one creation.
    sheet_.RemoveAreaNumber(*conflict);
  }
  sheet_.AddAreaNumber(row);
  set_focus(IDC_AREA_ACCESS);
  set_text(IDC_AREA_NUMBER, "");
  FillList();
  UpdateControls();
  set_modified();
}

void CArsAreaPage::OnRemove() {
  ui::ListControl& list = *ctl(IDC_LIST).list;
  // Only the map changes during this loop. The list keeps its rows until FillList, so the indexes
  // from next_selected stay valid.
  for (int index = list.next_selected(-1); index >= 0; index = list.next_selected(index)) {
    RowKey key = 0;
    std::memcpy(&key, list.row(index).data.data(), sizeof key);
    sheet_.RemoveAreaNumber(key);
  }
  enable(IDC_REMOVE, false);
  set_focus(IDC_AREA_ACCESS);
  FillList();
  // With the last number gone the page is not marked as modified; CheckInput does not accept an
  // empty list either.
  set_modified(list.count() > 0);
}

// ---- the route page

class CArsRulePage final : public ui::PropertyPage {
 public:
  explicit CArsRulePage(CArsSheet& sheet) : PropertyPage(own(), IDD_ROUTE), sheet_(sheet) {}

 protected:
  bool on_init_dialog() override;
  bool on_set_active() override {
    UpdateControls();
    return true;
  }
  bool on_kill_active() override;
  bool on_command(int id, unsigned code) override;

 private:
  // The kind a route's list shows; nothing when it shows none.
  std::optional<vs_arsrulemodiart_t> Kind(int route) const {
    if (cur_sel(IDC_KIND[route]) < 0) return std::nullopt;
    return FrvGetARSRuleModiartFromString(text(IDC_KIND[route]).c_str());
  }
  // Enables the fields the kind uses and empties those it does not, so a value from a previously
  // chosen kind does not linger.
  void SetRoute(int route, vs_arsrulemodiart_t kind);
  void SetRouteEnabled(int route, bool on) {
    for (int id : {IDC_KIND[route], IDC_ACCESS[route], IDC_NUMBER[route], IDC_NAME[route]}) enable(id, on);
  }
  void UpdateControls();
  void OnRouteChange();
  bool CheckInput();

  CArsSheet& sheet_;
  bool ready_ = false;
  // Tells which routes have a rule behind them; for the others even the kind list stays disabled.
  std::array<bool, 3> has_rule_{};
};

bool CArsRulePage::on_init_dialog() {
  PropertyPage::on_init_dialog();
  set_icon(IDC_PAGE_ICON, own(), IDI_PAGE);
  sheet_.ReadRules();
  const auto kinds = OfferedKinds(sheet_.version);
  for (int route = 0; route < 3; ++route) {
    // Route 0 belongs to the rule with priority 1, route 2 to priority 3.
    auto it = sheet_.edited_rules.find(static_cast<uint32_t>(route + 1));
    set_text(IDC_ACCESS[route], " ");
    if (it == sheet_.edited_rules.end()) continue;
    has_rule_[static_cast<size_t>(route)] = true;
    const vs_arsruleinfo_t& rule = it->second;
    ui::Control& kind = ctl(IDC_KIND[route]);
    kind.reset_content();
    for (vs_arsrulemodiart_t k : kinds) kind.add_string(kind_text(k));
    // A kind that is not offered gives no selection. Kind then returns nothing and the rule is
    // left alone: an EINFUEGEN rule on version 8, for example.
    const int at = std::find(kinds.begin(), kinds.end(), rule.rulemodiart) != kinds.end()
                       ? kind.find_string_exact(kind_text(rule.rulemodiart))
                       : -1;
    set_cur_sel(IDC_KIND[route], at);
    ui::Control& access = ctl(IDC_ACCESS[route]);
    access.reset_content();
    access.add_string(" ");
    static const vs_tlnrnr_t kNone{};
    // Three cases: a rule without a code selects the blank entry, a known code selects its line,
    // and a code missing from access_codes leaves the text empty and so the list without a
    // selection.
    std::string chosen = std::memcmp(rule.rulebelkz.tlnrnr, kNone.tlnrnr, 4) == 0 ? " " : "";
    for (const auto& [index, code] : sheet_.access_codes) {
      char type[128] = {}, line[160] = {};
      FrvGetStringFromXltgtyp(type, sizeof type, code.xltgtyp);
      std::snprintf(line, sizeof line, "%-6s (%s)", frvtools::record_text(code.belkz.tlnrnr).c_str(), type);
      access.add_string(line);
      if (std::memcmp(code.belkz.tlnrnr, rule.rulebelkz.tlnrnr, 4) == 0) chosen = line;
    }
    // The list is sorted: the chosen entry is found by its text.
    set_cur_sel(IDC_ACCESS[route], chosen.empty() ? -1 : access.find_string_exact(chosen));
    limit_text(IDC_NUMBER[route], sheet_.max_number_length);
    set_text(IDC_NUMBER[route], frvtools::record_text(rule.rulernr.tbedialnr));
    limit_text(IDC_NAME[route], 16);
    set_text(IDC_NAME[route], frvtools::record_text(rule.rulename.tlnname));
  }
  ready_ = true;
  return true;
}

void CArsRulePage::SetRoute(int route, vs_arsrulemodiart_t kind) {
  enable(IDC_KIND[route], true);
  const bool access = uses_access(kind), number = uses_number(kind);
  enable(IDC_ACCESS[route], access);
  // Selecting the blank entry makes on_kill_active store an empty code for kinds that use a number
  // but no access code.
  if (!access) set_cur_sel(IDC_ACCESS[route], ctl(IDC_ACCESS[route]).find_string_exact(" "));
  enable(IDC_NUMBER[route], number);
  enable(IDC_NAME[route], number);
  if (!number) {
    set_text(IDC_NUMBER[route], "");
    set_text(IDC_NAME[route], "");
  }
}

void CArsRulePage::UpdateControls() {
  const bool was = ready_;
  // Setting texts and selections below could come back as change commands; with ready_ off
  // on_command ignores them. The former value is put back at the end, which also suits a nested
  // call.
  ready_ = false;
  for (int route = 0; route < 3; ++route) {
    // An untouched list whose stored kind is not offered shows its route as it is.
    const std::optional<vs_arsrulemodiart_t> kind = Kind(route);
    if (kind) SetRoute(route, *kind);
    else {
      enable(IDC_KIND[route], has_rule_[static_cast<size_t>(route)]);
      for (int id : {IDC_ACCESS[route], IDC_NUMBER[route], IDC_NAME[route]}) enable(id, false);
    }
    // Nothing can follow a release, so the later routes are disabled and their kinds no longer
    // looked at. With release on route 0, routes 1 and 2 are locked.
    if (kind == VS_ARSRULEMODIART_RELEASE) {
      for (int later = route + 1; later < 3; ++later) SetRouteEnabled(later, false);
      break;
    }
  }
  if (!sheet_.AreaName().empty()) set_text(IDC_ROUTE_TITLE, format(IDS_ROUTE_TITLE, sheet_.AreaName()));
  ready_ = was;
}

// Marks the page as modified only if each route whose number field is enabled has an access code
// or a number. A text shorter than two characters is the blank entry or no selection.
void CArsRulePage::OnRouteChange() {
  bool lacking = false;
  for (int route = 0; route < 3; ++route)
    if (is_enabled(IDC_NUMBER[route]) && text(IDC_ACCESS[route]).size() < 2 && text(IDC_NUMBER[route]).empty())
      lacking = true;
  set_modified(!lacking);
}

bool CArsRulePage::on_command(int id, unsigned code) {
  if (!ready_) return false;
  for (int route = 0; route < 3; ++route) {
    if (id == IDC_KIND[route] && code == ui::CBN_SELCHANGE) {
      // Runs before OnRouteChange, which judges a route by the enabled state set here.
      UpdateControls();
      OnRouteChange();
      return true;
    }
    if ((id == IDC_ACCESS[route] && code == ui::CBN_SELCHANGE) ||
        ((id == IDC_NUMBER[route] || id == IDC_NAME[route]) && code == ui::EN_CHANGE)) {
      OnRouteChange();
      return true;
    }
  }
  return false;
}

bool CArsRulePage::CheckInput() {
  for (int route = 0; route < 3; ++route) {
    // Only an explicitly chosen blank entry counts as missing. A list without a selection has
    // empty text and passes, since the rule then keeps its stored code.
    if (is_enabled(IDC_NUMBER[route]) && text(IDC_ACCESS[route]) == " " && text(IDC_NUMBER[route]).empty()) {
      set_focus(is_enabled(IDC_ACCESS[route]) ? IDC_ACCESS[route] : IDC_NUMBER[route]);
      char message[512] = {};
      // Users see routes counted from 1.
      Ferovan::FormatResourceString(message, sizeof message, IDS_ROUTE_INCOMPLETE, route + 1);
      ui::message_box(handle(), message, ui::load_string(IDS_INCOMPLETE), ui::MB_OK);
      return false;
    }
  }
  for (int route = 0; route < 3; ++route) {
    const std::string number = text(IDC_NUMBER[route]);
    if (const char bad = FindInvalidDialChar(number)) {
      set_focus(IDC_NUMBER[route]);
      char message[512] = {};
      Ferovan::FormatResourceString(message, sizeof message, IDS_INVALID_CHAR, number, bad);
      ui::message_box(handle(), message, ui::load_string(IDS_INVALID), ui::MB_OK);
      return false;
    }
  }
  return true;
}

// Moves the checked input into the edited rules, where SaveChanges finds it. Nothing is copied
// unless all routes pass CheckInput.
bool CArsRulePage::on_kill_active() {
  if (!CheckInput()) return false;
  for (int route = 0; route < 3; ++route) {
    auto it = sheet_.edited_rules.find(static_cast<uint32_t>(route + 1));
    if (it == sheet_.edited_rules.end()) continue;
    const std::optional<vs_arsrulemodiart_t> kind = Kind(route);
    // A list without selection was never touched: the rule keeps what it holds.
    if (!kind) continue;
    vs_arsruleinfo_t& rule = it->second;
    rule.rulemodiart = *kind;
    if (uses_number(*kind)) {
      // An access list without selection (a stored code that is not offered) keeps the code.
      if (cur_sel(IDC_ACCESS[route]) >= 0) put_text(rule.rulebelkz.tlnrnr, AccessCodeOfText(text(IDC_ACCESS[route])));
      put_text(rule.rulernr.tbedialnr, text(IDC_NUMBER[route]));
      put_text(rule.rulename.tlnname, text(IDC_NAME[route]));
    } else {
      // Kinds without a number are stored with blank fields, so that no old code, number or name
      // is sent along.
      rule.rulebelkz = vs_tlnrnr_t{};
      rule.rulernr = vs_tbedialnr_t{};
      rule.rulename = vs_arsrulename_t{};
    }
  }
  return true;
}

// ---- the sheet's pages and its writing

CArsSheet::CArsSheet() : PropertySheet(ui::load_string(IDS_CAPTION)) {
  area_page = std::make_shared<CArsAreaPage>(*this);
  rule_page = std::make_shared<CArsRulePage>(*this);
  add_page(area_page);
  add_page(rule_page);
}

// Saves, then redraws the number page, because SaveChanges may have dropped rows, taken over rows
// from the service or given the area its id. After that the name field of a new area is locked.
bool CArsSheet::on_applied() {
  const bool ok = SaveChanges();
  if (ok) written = true;
  // The controls can be filled only once the page has been created.
  if (area_page->is_created()) {
    area_page->FillList();
    area_page->UpdateControls();
  }
  return ok;
}

// ---- the dialog object

HRESULT CArsDialog::query(com::REFIID riid, void** ppv) {
  return com::qi_lookup({com::qi_entry<Ferovan::IFrvaltroutedlg>(this)}, riid, ppv);
}

HRESULT CArsDialog::create(com::IUnknown* outer, com::REFIID riid, void** ppv) { return create_instance(outer, riid, ppv); }

CArsDialog::~CArsDialog() = default;

// Keeps its own copy, so the caller's structure is not needed after the call. A zero lcrareaid
// makes the next DoModal start with a new area.
HRESULT CArsDialog::SetArea(const vs_lcrareaidinfo_t* area) {
  if (!area) return com::E_POINTER;
  area_ = *area;
  return S_OK;
}

// Hands out a copy made with CoTaskMemAlloc, which the caller releases with CoTaskMemFree. After a
// successful save it carries the id of an area created in the dialog.
HRESULT CArsDialog::GetArea(vs_lcrareaidinfo_t** area) {
  if (!area) return com::E_POINTER;
  *area = static_cast<vs_lcrareaidinfo_t*>(com::CoTaskMemAlloc(sizeof(vs_lcrareaidinfo_t)));
  if (*area) **area = area_;
  return S_OK;
}

HRESULT CArsDialog::DoModal(Ferovan::HWND owner) {
  ui::ModuleScope scope(module_resources());
  // A fresh sheet per call, so that a second call shows what the system holds now.
  CArsSheet sheet;
  sheet.set_help_button(false);
  // These steps come before do_modal because the pages use the area, the codes and the settings
  // while they are initialised.
  sheet.area = area_;
  sheet.ReadAccessCodes();
  sheet.ReadSettings();
  const int code = sheet.do_modal(owner);
  // Without a successful save the dialog object keeps the area it was given.
  if (sheet.written) area_ = sheet.area;
  return Ferovan::ModalAnswer(code, sheet.written);
}

}  // namespace frvaltroutedlg
