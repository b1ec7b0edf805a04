// The pages' texts as a person reads them in the browser: every word spelled in its language,
// inserts alike in a row's languages, each quoted name a text of the pages, no verb cut short.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/text_check.h"

namespace ui = platform::ui;

namespace {

std::vector<ui::TextRow> rows_of(const std::string& path, const std::string& name) {
  std::vector<ui::TextRow> rows;
  for (ui::TableLine& line : ui::read_table(path)) {
    line.cells.resize(4);
    rows.push_back({name + " " + line.cells[0], line.cells[1], line.cells[2], line.cells[3]});
  }
  return rows;
}

TEST(TableTexts, PageAndPortalTexts) {
  auto rows = rows_of(PAGE_TEXTS_TABLE, "page text");
  const auto portal = rows_of(PORTAL_TEXTS_TABLE, "portal text");
  rows.insert(rows.end(), portal.begin(), portal.end());
  for (const std::string& fault : ui::text_faults(rows)) ADD_FAILURE() << fault;
}

}  // namespace
