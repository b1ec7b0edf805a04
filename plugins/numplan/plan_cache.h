// The numbering plan of one system as the folder and the export read it: the records of the
// service's number search folded into one entry per call number.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "telvoidl/telvo.h"

namespace frvnumplan {

// The 4 bytes an entry is filed under; the map orders them as memory, first byte first.
using EntryKey = std::array<uint8_t, 4>;
// That order on the bytes read as one big-endian word (a memcmp per comparison costs a call).
struct EntryKeyLess {
  static uint32_t Word(const EntryKey& k) {
    return uint32_t{k[0]} << 24 | uint32_t{k[1]} << 16 | uint32_t{k[2]} << 8 | k[3];
  }
  bool operator()(const EntryKey& a, const EntryKey& b) const { return Word(a) < Word(b); }
};
EntryKey KeyBytes(const vs_id_t& id);
// rnrid for a number of its own or a second number, else the owning object's identifier.
EntryKey KeyOf(const vs_rnpinfo_t& r);

// One call number: its record (second-number list detached into `second`) and the type text
// the columns fill in once.
struct Entry {
  vs_rnpinfo_t record{};
  std::vector<vs_tlnrnr_t> second;
  std::string text;
};

class PlanCache {
 public:
  // Starts a fill: forgets every entry.
  void Begin() {
    entries_.clear();
    by_rnrid_.clear();
    filling_ = true;
  }
  // One record of the search, in the order received.
  void Add(const vs_rnpinfo_t& r);
  // Ends a fill: pairs trunk and tie-line numbers with their internal numbers and files every
  // entry under its own record id.
  void Finish();

  using Entries = std::map<EntryKey, Entry, EntryKeyLess>;
  const Entries& entries() const { return entries_; }
  const Entry* Find(const EntryKey& key) const;
  Entry* Find(const EntryKey& key);
  const Entry* FindByRnrId(const vs_id_t& id) const;
  void Update(const Entry& e) { entries_[KeyBytes(e.record.rnrid)] = e; }
  bool Remove(const EntryKey& key) { return entries_.erase(key) > 0; }
  // Takes a deleted number record out: entries that carried it as their trunk, tie-line or
  // internal number lose it, and what else they carried stays as its own entry.
  void RemoveRnr(const vs_id_t& id);
  // RemoveRnr only when an entry refers to the record.
  void RemoveRnrIfCached(const vs_id_t& id);

 private:
  void Merge(Entry& e);
  void Pair();
  void StoreFilled(const EntryKey& key, Entry e);
  Entries entries_;
  // While a fill runs entries are filed under their object and the record ids are looked up
  // here (record id -> the keys of the entries holding it); once filled every entry is filed
  // under its own record id.
  std::map<EntryKey, std::set<EntryKey, EntryKeyLess>, EntryKeyLess> by_rnrid_;
  bool filling_ = false;
};

bool SameId(const vs_id_t& a, const vs_id_t& b);
bool IsZeroId(const vs_id_t& a);

// A bounded character field as a string (up to its width and the first zero).
template <size_t N>
std::string Stored(const char (&field)[N]) {
  size_t n = 0;
  while (n < N && field[n]) ++n;
  return std::string(field, n);
}

// The order of two entries under the list column with title string `title`: -1, 0 or 1, never
// a raw difference (a difference of 65536 would read as equal in the list's low word).
int CompareEntries(int title, const Entry& a, const Entry& b);

// One entry's place under the column with title string `title`, made once: entries order as
// their keys do (group, number, text, tie) exactly as CompareEntries orders them pairwise.
// Nullopt for the port column, whose order of two entries depends on both of them.
struct EntryOrderKey {
  int group = 0;
  int64_t number = 0;
  std::string text;
  int64_t tie = 0;
  friend auto operator<=>(const EntryOrderKey&, const EntryOrderKey&) = default;
};
std::optional<EntryOrderKey> OrderKey(int title, const Entry& e);

// Export of the plan: the separator is ";" where the decimal point is ",", else ",".
char ListSeparator(char decimal_point);
// One field of the file: quoted (quotes doubled) when it holds the separator, a quote or a
// line break.
std::string ExportField(std::string_view text, char separator);
// The entries in file order: by stored number, digit group, parent id and record id.
std::vector<const Entry*> ExportOrder(const PlanCache& cache);

}  // namespace frvnumplan

namespace frvnumplan {

// The texts of the title and header lines, in the resources' language: the title, then the
// thirteen header texts in file order ("Internal no.", "Par.", "ID no.", ...).
struct ExportTexts {
  std::string title;
  std::vector<std::string> header;
};
// The whole file: title line, header line and one line per entry, CR LF line ends. `type_text`
// gives the "Type" field of an entry.
template <class TypeText>
std::string ExportFile(const PlanCache& cache, const ExportTexts& texts, char separator, TypeText&& type_text);
std::string ExportLine(const Entry& e, const std::string& type_text, char separator);
std::string ExportHead(const ExportTexts& texts, char separator);

template <class TypeText>
std::string ExportFile(const PlanCache& cache, const ExportTexts& texts, char separator, TypeText&& type_text) {
  std::string out = ExportHead(texts, separator);
  for (const Entry* e : ExportOrder(cache)) out += ExportLine(*e, type_text(*e), separator);
  return out;
}

// Writes the file beside its target and renames it over; "" on success, else the reason.
std::string WriteExportFile(const std::string& path, const std::string& bytes);

}  // namespace frvnumplan
