// The files of the system catalogue: the store document (systems.xml, also the XML form of
// import and export), the ini and CSV customer lists, and the text forms they share.
//
// Nothing here touches the catalogue or the file system: readers take the bytes of a file and
// give records, writers take records and give bytes. A reader either answers every record of the
// file or throws CatalogueError; it never answers part of a file.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "systems/interfaces.h"
#include "systems/text_fields.h"

namespace systems {

// A failure that carries its description (the text the user is shown) with its HRESULT.
class CatalogueError : public std::runtime_error {
 public:
  CatalogueError(HRESULT hr, const std::string& description) : std::runtime_error(description), hr_(hr) {}
  HRESULT error() const { return hr_; }

 private:
  HRESULT hr_;
};

// One system or group of a document with the id of its parent group (all zero: the top level).
struct SystemEntry {
  SYSTEMINFO info{};
  GUID parent{};
};
struct GroupEntry {
  SYSTEMGROUPINFO info{};
  GUID parent{};
};
struct StoreDocument {
  std::vector<SystemEntry> systems;
  std::vector<GroupEntry> groups;
};

// "_" followed by the registry form of the GUID without braces, upper case.
std::string GuidToXmlId(const GUID& id);
// The GUID of an id text (its first character is not looked at); nothing when the rest is not
// a well-formed GUID.
std::optional<GUID> XmlIdToGuid(std::string_view text);
// "offline", "ethernet", "ints0", "isdn", "v24"; "?" for any other type.
const char* ConnTypeToText(int32_t conntype);
// The name a system without SIF_NAME is shown and saved with.
std::u16string GetDefaultSystemName(const SYSTEMINFO& info);

// Parses a store document. `name` names the file in messages. With `validate` the document must
// be valid against the store's document type (which the store checks itself, whatever the file
// declares); a file that declares entities or an external document type is refused either way,
// and nothing is ever fetched. Ids that are not well-formed GUIDs are refused. Throws
// CatalogueError with the parse or validation message.
StoreDocument ParseStoreDocument(std::string_view bytes, const std::string& name, bool validate);

// The text (UTF-8) of a store document with its document type, systems first, then groups.
std::string FormatStoreDocument(const StoreDocument& document);

// Each entry as it reads back after being written (names a system without one is saved with,
// parts that write nothing dropped, unsaved fields cleared), so that entries of memory and of a
// file compare equal exactly when they would be saved alike. An entry that would not read back
// stays as it is.
StoreDocument NormalizeStoreDocument(const StoreDocument& document);

// Whether two entries are saved alike (compare normalized entries).
bool SameEntry(const SystemEntry& a, const SystemEntry& b);
bool SameEntry(const GroupEntry& a, const GroupEntry& b);

// Text of an ini or CSV file: UTF-8 when the bytes are valid UTF-8, else Windows-1252.
std::u16string DecodeListText(std::string_view bytes);

// The systems of an ini customer list (one per section whose name starts with a digit), with
// flags and connection type set as their keys say; ids are left zero.
std::vector<SYSTEMINFO> ParseIniSystems(std::string_view bytes);

// The systems of a CSV customer list, one per non-empty line; ids are left zero.
std::vector<SYSTEMINFO> ParseCsvSystems(std::string_view bytes, char16_t separator);

// One CSV row of a system (12 columns, no line end).
std::u16string FormatCsvRow(const SYSTEMINFO& info, char16_t separator);

// The list separator of the user's locale: ';' where the decimal separator is a comma, else ','.
char16_t CsvSeparator();

}  // namespace systems
