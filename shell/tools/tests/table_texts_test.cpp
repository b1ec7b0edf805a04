// The enumeration texts as a person reads them in a list or a box: every word spelled in its
// language, inserts alike in a row's languages, no verb cut short. An 'untranslated' row's
// German and French (the English text) are not read as German or French.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/text_check.h"

namespace ui = platform::ui;

namespace {

TEST(TableTexts, EnumerationTexts) {
  std::vector<ui::TextRow> rows;
  for (const ui::TableLine& line : ui::read_table(ENUMTEXTS_TABLE)) {
    if (line.cells[0] == "table") continue;  // the heading
    ASSERT_GE(line.cells.size(), 6u) << "enumtexts.tsv line " << line.line;
    const bool untranslated = line.cells.size() > 6 && line.cells[6].find("untranslated") != std::string::npos;
    rows.push_back({"enumtexts.tsv line " + std::to_string(line.line), line.cells[3], untranslated ? "" : line.cells[4],
                    untranslated ? "" : line.cells[5]});
  }
  for (const std::string& fault : ui::text_faults(rows)) ADD_FAILURE() << fault;
}

}  // namespace
