// Text export and import of a database: the work of the library's utilities dbexp and dbimp.
//
// The import description "<database>.imp" names, per record type, its text file, the column
// that holds the record's database address ("create on N") and the column of each data field:
//
//   database dbx;
//   foreach "x_r00101.txt" { record DBX__R00101_ANLAGE_SERVICE { create on 1; field ... = 2; } }
//
// A record text file (ASCII, lines ending in "\n"):
//
//   #dbexp 1 <record type name> <highest sequence number handed out for the type>
//   <one line per record, in address order>
//   #end <number of record lines>
//
// A record line has comma-separated columns: the columns the descriptor gives (the address
// in decimal, each data field in its column), then one column per set in which the record type
// can be a member, in the dictionary's set order: empty when the record is not connected, else
// "<owner address>:<position>" with the record's 0-based place among its owner's members.
// Integer fields are decimal; arrays are their elements separated by single spaces. Text and
// byte fields are quoted: printable ASCII stands as it is except '"' and '\', which are escaped
// with '\'; every other byte is "\xHH"; trailing zero bytes are left out.
//
// An export followed by an import gives back the same database: the same records at the same
// addresses, every set membership in the same order, and the same address bounds.
#pragma once

#include <string>

namespace netdb::text {

// Exports database `name` whose dictionary "<name>.dbd", import description "<name>.imp" and
// data and key files lie in `dir`: writes one text file per record type into `dir`. Returns
// true, or false with `error` saying why (a missing file, a record type or field the
// descriptor leaves out, a file that cannot be written).
bool export_database(const std::string& dir, const std::string& name, std::string* error);

// Imports into the database of import description `fspec` (a plain file name in `dir`) whose
// dictionary and (empty) data and key files lie in `dir`, from the text files the descriptor
// names. All or nothing: on any fault (missing or damaged file, a value that does not fit, an
// address used twice, a broken set order) nothing is stored. Returns true, or false with `error`.
bool import_database(const std::string& dir, const std::string& fspec, std::string* error);

}  // namespace netdb::text
