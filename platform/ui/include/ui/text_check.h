// For a module's own tests: the faults a person would read in the texts of its tables, in each of
// the three interface languages.
//
// A text is checked for words its language's dictionary (Debian's hunspell dictionaries, loaded
// once a program) does not know, nor the project's word list beside this kit (text_words.txt:
// the product's own terms); for inserts (%1, %1!s!, %s) that are malformed or differ between the
// languages of one row; for a quoted name („Weiter“, « Suivant », "Next") that no button or
// caption of that language carries; and for a verb cut short at the end of a clause (German
// "zu schließe", a first-person "werde"; French "pour continue").
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ui/resources.h"

namespace platform::ui {

// One row of a table: its name in a fault ("STRING 108", "messages 12") and its texts; an empty
// German or French text (shown in English) is not checked.
struct TextRow {
  std::string name;
  std::string en, de, fr;
};

// Each fault of `rows` ("<name> [de]: <what>: <text>"). A quoted name must be one of the shown
// texts of `rows` and `captions` in its language (access marks, "...", ':' and "< ", " >"
// dropped). The languages of a row must also end their sentence alike (the last '.', '?', '!',
// ':' or '…', each language's spacing and quotation marks aside; a full stop of an abbreviation
// beside none), pair their quotation marks („…“, « … », "…", '…') and have as many access
// letters ('&'); the fault then names the row and gives both texts. A row of `table` (a module's
// name; none: "-") listed in text_exceptions.tsv beside this kit for that check is let be.
// Throws std::runtime_error when a dictionary or that list cannot be loaded.
std::vector<std::string> text_faults(std::span<const TextRow> rows, std::span<const TextRow> captions = {},
                                     std::string_view table = {});

// The rows of a module's resource table: its strings, dialog captions, control texts and menu
// items (the window model's own standard buttons added to its captions).
std::vector<TextRow> text_rows(const ModuleResources& module);

// text_faults over the module's rows, its captions those and the window model's standard texts,
// and the access letters two captions of one dialog share; an exception listed for the module
// that none of its rows needs is a fault too.
std::vector<std::string> module_text_faults(const ModuleResources& module);

// The rows of a resource table file (<module>.res.tsv) named as text_rows names a module's rows,
// and text_faults over them with the window model's standard texts as further captions, the
// table named `table`.
std::vector<TextRow> table_file_rows(const std::string& path);
std::vector<std::string> standard_captions_faults(std::span<const TextRow> rows, std::string_view table);
// The exceptions of text_exceptions.tsv no check of this process has let be yet ("<table> <row>
// (<check>)"): after every table was checked, the ones no table needs.
std::vector<std::string> unused_exceptions();

// The rows of a table file of the tree (tab-separated; blank lines and '#' comments skipped), each
// as its line number and cells, with \n, \t and \\ read as the tables' generators read them.
// Throws std::runtime_error when the file cannot be read.
struct TableLine {
  int line;
  std::vector<std::string> cells;
};
std::vector<TableLine> read_table(const std::string& path);

}  // namespace platform::ui
