// The catalogue's texts and insert words as a person reads them: every word spelled in its
// language, inserts well formed and alike in a message's languages, no verb cut short.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "ui/text_check.h"

namespace ui = platform::ui;

namespace {

TEST(TableTexts, Messages) {
  std::map<std::string, ui::TextRow> by_code;
  std::vector<std::string> order;
  for (const ui::TableLine& line : ui::read_table(MESSAGES_TABLE)) {
    ASSERT_EQ(line.cells.size(), 3u) << "messages.tsv line " << line.line;
    ui::TextRow& row = by_code[line.cells[0]];
    if (row.name.empty()) {
      row.name = "message " + line.cells[0];
      order.push_back(line.cells[0]);
    }
    const std::string& lang = line.cells[1];
    ASSERT_TRUE(lang == "en" || lang == "de" || lang == "fr")
        << "messages.tsv line " << line.line << ": no language '" << lang << "'";
    (lang == "en" ? row.en : lang == "de" ? row.de
                                          : row.fr) = line.cells[2];
  }
  std::vector<ui::TextRow> rows;
  for (const std::string& code : order) rows.push_back(by_code[code]);
  for (const std::string& fault : ui::text_faults(rows)) ADD_FAILURE() << fault;
}

TEST(TableTexts, InsertWords) {
  std::vector<ui::TextRow> rows;
  for (const ui::TableLine& line : ui::read_table(FIELDS_TABLE)) {
    ASSERT_EQ(line.cells.size(), 4u) << "fields.tsv line " << line.line;
    rows.push_back({"field '" + line.cells[0] + "'", line.cells[1], line.cells[2], line.cells[3]});
  }
  for (const std::string& fault : ui::text_faults(rows)) ADD_FAILURE() << fault;
}

}  // namespace
