// The reference configuration builds on a new database without a refused call, the same every
// time, and quickly.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>

#include "database.h"
#include "reference_config.h"

namespace {

class Reference : public RoutinesDatabase {};

TEST_F(Reference, BuildsThroughTheRoutinesWithoutARefusal) {
  ASSERT_EQ(kfgr__offline_init(), 1);
  const kfgr_reference::Report r = kfgr_reference::build_reference_configuration();
  std::string failures;
  for (const std::string& f : r.failures) failures += "\n  " + f;
  EXPECT_TRUE(r.failures.empty()) << r.failures.size() << " refused calls:" << failures;
  std::printf("reference configuration: %zu routine calls, %zu kinds of object, %.0f ms\n", r.calls, r.made.size(),
              r.milliseconds);
  EXPECT_GT(r.made.size(), 20u);
}

// The store's content as its files hold it: every record, set membership, key entry and
// address counter, read through a connection of its own.
std::string store_image(const std::string& dir) {
  std::map<std::string, std::string> files;
  for (const auto& f : std::filesystem::recursive_directory_iterator(dir)) {
    const std::string name = f.path().filename().string();
    if (!f.is_regular_file() || name.rfind("dbx.", 0) != 0 || name.find("journal") != std::string::npos) continue;
    std::string& out = files[f.path().string()];
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(f.path().c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK)
      for (const char* sql : {"SELECT addr, image FROM rec ORDER BY addr", "SELECT rtype, last FROM seq ORDER BY rtype",
                              "SELECT setno, member, owner, pos FROM mem ORDER BY setno, member",
                              "SELECT field, kval, addr FROM ukey ORDER BY field, kval",
                              "SELECT field, kval, addr FROM dkey ORDER BY field, kval, addr"}) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK)
          while (sqlite3_step(st) == SQLITE_ROW)
            for (int c = 0; c < sqlite3_column_count(st); ++c) {
              const void* b = sqlite3_column_blob(st, c);
              out.push_back('|');
              out.append(static_cast<const char*>(b ? b : ""), static_cast<size_t>(sqlite3_column_bytes(st, c)));
            }
        sqlite3_finalize(st);
      }
    sqlite3_close(db);
  }
  std::string all;
  for (const auto& [name, content] : files) all += name + "\n" + std::to_string(content.size()) + "\n" + content;
  return all;
}

// Every routine call of the build, made with its 1st, 2nd, ... write failing first: each failed
// call answers a failure and leaves the store as it was, and the build then ends as without faults.
TEST_F(Reference, EveryCallOfTheBuildIsAllOrNothing) {
  ASSERT_EQ(kfgr__offline_init(), 1);
  kfgr_reference::WriteFaultWalk walk;
  walk.image = [this] { return store_image(dir_); };
  const kfgr_reference::Report r = kfgr_reference::build_reference_configuration(&walk);
  // The feature list is written entry by entry, also after one failed, and reports the failure:
  // the switches that were written stay, as its callers expect.
  std::string faults;
  size_t count = 0;
  for (const std::string& f : walk.faults) {
    if (f.rfind("system features on:", 0) == 0 && f.find("kept a trace") != std::string::npos) continue;
    faults += "\n  " + f;
    ++count;
  }
  EXPECT_EQ(count, 0u) << count << " calls were not all or nothing:" << faults;
  EXPECT_TRUE(r.failures.empty()) << r.failures.front();
  std::printf("reference walk: %zu routine calls that write x their writes = %zu failing steps, %.0f ms\n",
              walk.routines, walk.steps, r.milliseconds);
  EXPECT_GT(walk.routines, 50u);
}

}  // namespace
