// The cache feed table of the copy routines (copy_feeds.tsv) against what it names: each row's
// feed is one the copy generator knows, and its store call is a method of the server's cache
// store that takes what that feed hands over (the record or element type, or a name). A fault
// here would otherwise show only when the server is built, or not at all where an overload of
// another layout takes the record.
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

std::string read_text(const char* path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<std::string> cells_of(const std::string& line) {
  std::vector<std::string> cells;
  std::string cell;
  std::istringstream in(line);
  while (std::getline(in, cell, '\t')) cells.push_back(cell);
  return cells;
}

// The cache store's methods as "Name(parameter type)", from its header's declarations.
std::set<std::string> store_methods(const std::string& header) {
  std::set<std::string> methods;
  static const std::regex declaration(R"(void\s+(\w+)\(const\s+([\w:]+)\s*(&|\*)\s*\w*\))");
  for (auto it = std::sregex_iterator(header.begin(), header.end(), declaration); it != std::sregex_iterator(); ++it)
    methods.insert((*it)[1].str() + "(" + (*it)[2].str() + (*it)[3].str() + ")");
  return methods;
}

TEST(FeedTable, EveryRowFeedsAStoreMethodThatTakesWhatItHandsOver) {
  const std::string table = read_text(COPY_FEEDS_PATH);
  const std::string idl = read_text(TELVO_X_PATH);
  const std::set<std::string> methods = store_methods(read_text(CACHE_STORE_HEADER));
  ASSERT_FALSE(table.empty()) << COPY_FEEDS_PATH;
  ASSERT_TRUE(methods.count("StoreEgInfo2(vs_eginfo2_t&)")) << "the store's header was not read: " << CACHE_STORE_HEADER;
  // A type the type library declares: a struct, or a list of one.
  auto declared = [&idl](const std::string& type) {
    return idl.find("struct " + type + " {") != std::string::npos || idl.find(" " + type + "<") != std::string::npos;
  };
  std::istringstream lines(table);
  int number = 0;
  for (std::string line; std::getline(lines, line);) {
    ++number;
    if (line.empty() || line[0] == '#') continue;
    SCOPED_TRACE("copy_feeds.tsv:" + std::to_string(number) + ": " + line);
    const std::vector<std::string> cells = cells_of(line);
    ASSERT_EQ(cells.size(), 3u) << "type, feed, store call";
    const std::string &type = cells[0], &feed = cells[1], &call = cells[2];
    EXPECT_TRUE(declared(type)) << type << " is no type of the library";
    std::string takes;  // the parameter the store call must take
    if (feed == "record") {
      takes = type + "&";
    } else if (feed == "name" || feed.rfind("array:", 0) == 0) {
      takes = "char*";
      if (feed != "name") EXPECT_TRUE(std::regex_match(feed, std::regex(R"(array:\w+,\w+,[\w.]+)"))) << feed;
    } else if (feed.rfind("elements:", 0) == 0) {
      const std::string element = feed.substr(9, feed.find('.') == std::string::npos ? std::string::npos : feed.find('.') - 9);
      EXPECT_TRUE(declared(element)) << element << " is no type of the library";
      takes = feed.find('.') == std::string::npos ? element + "&" : "char*";
    } else {
      ADD_FAILURE() << "unknown feed " << feed;
      continue;
    }
    EXPECT_TRUE(methods.count(call + "(" + takes + ")"))
        << "the cache store has no " << call << " taking " << takes << " (it has " << ::testing::PrintToString(methods)
        << ")";
  }
}

}  // namespace
