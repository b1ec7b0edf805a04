// A disk that starts failing in the middle of a write: the write reports a damaged status, and
// once the disk works again every file is sound and each write happened completely or not at all.
#include <sqlite3.h>

#include "fixture.h"

namespace netdb::test {
namespace {

// A VFS in front of the default one whose writes, syncs and truncations fail once a countdown
// has run out, until it is disarmed.
struct FaultVfs {
  static inline sqlite3_vfs* real = nullptr;
  static inline sqlite3_vfs vfs{};
  static inline sqlite3_io_methods methods{};
  static inline bool armed = false;
  static inline int countdown = 0;
  static inline int failures = 0;

  struct File {
    sqlite3_file base;
    sqlite3_file* real;
  };
  static sqlite3_file* inner(sqlite3_file* f) { return reinterpret_cast<File*>(f)->real; }
  static bool fail_now() {
    if (!armed) return false;
    if (countdown > 0) {
      --countdown;
      return false;
    }
    ++failures;
    return true;
  }

  static int open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* out) {
    File* file = reinterpret_cast<File*>(f);
    file->real = reinterpret_cast<sqlite3_file*>(file + 1);
    int rc = real->xOpen(real, name, file->real, flags, out);
    file->base.pMethods = file->real->pMethods ? &methods : nullptr;
    return rc;
  }

  static void install() {
    real = sqlite3_vfs_find(nullptr);
    vfs = *real;
    vfs.zName = "fault";
    vfs.szOsFile = static_cast<int>(sizeof(File)) + real->szOsFile;
    vfs.xOpen = open;
    methods = sqlite3_io_methods{};
    methods.iVersion = 1;
    methods.xClose = [](sqlite3_file* f) {
      int rc = inner(f)->pMethods->xClose(inner(f));
      return rc;
    };
    methods.xRead = [](sqlite3_file* f, void* p, int n, sqlite3_int64 o) {
      return inner(f)->pMethods->xRead(inner(f), p, n, o);
    };
    methods.xWrite = [](sqlite3_file* f, const void* p, int n, sqlite3_int64 o) {
      return fail_now() ? SQLITE_IOERR_WRITE : inner(f)->pMethods->xWrite(inner(f), p, n, o);
    };
    methods.xTruncate = [](sqlite3_file* f, sqlite3_int64 size) {
      return fail_now() ? SQLITE_IOERR_TRUNCATE : inner(f)->pMethods->xTruncate(inner(f), size);
    };
    methods.xSync = [](sqlite3_file* f, int flags) {
      return fail_now() ? SQLITE_IOERR_FSYNC : inner(f)->pMethods->xSync(inner(f), flags);
    };
    methods.xFileSize = [](sqlite3_file* f, sqlite3_int64* size) {
      return inner(f)->pMethods->xFileSize(inner(f), size);
    };
    methods.xLock = [](sqlite3_file* f, int l) { return inner(f)->pMethods->xLock(inner(f), l); };
    methods.xUnlock = [](sqlite3_file* f, int l) { return inner(f)->pMethods->xUnlock(inner(f), l); };
    methods.xCheckReservedLock = [](sqlite3_file* f, int* r) {
      return inner(f)->pMethods->xCheckReservedLock(inner(f), r);
    };
    methods.xFileControl = [](sqlite3_file* f, int op, void* arg) {
      return inner(f)->pMethods->xFileControl(inner(f), op, arg);
    };
    methods.xSectorSize = [](sqlite3_file* f) { return inner(f)->pMethods->xSectorSize(inner(f)); };
    methods.xDeviceCharacteristics = [](sqlite3_file* f) {
      return inner(f)->pMethods->xDeviceCharacteristics(inner(f));
    };
    sqlite3_vfs_register(&vfs, 1);
  }
  static void remove() {
    sqlite3_vfs_register(real, 1);
    sqlite3_vfs_unregister(&vfs);
  }
};

class FaultTest : public TempDb {
 protected:
  void SetUp() override {
    TempDb::SetUp();
    FaultVfs::install();
  }
  void TearDown() override {
    FaultVfs::armed = false;
    FaultVfs::remove();
    TempDb::TearDown();
  }

  // True when the file passes SQLite's integrity check.
  static bool sound(const std::string& path) {
    sqlite3* db = nullptr;
    bool ok = false;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
      sqlite3_stmt* st = nullptr;
      if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &st, nullptr) == SQLITE_OK &&
          sqlite3_step(st) == SQLITE_ROW)
        ok = std::string(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))) == "ok";
      sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return ok;
  }

  // Runs `work` with the disk failing after n writes, for n = 0, 1, ... until it succeeds; after
  // each run `check` sees the reopened database.
  void sweep(const std::function<int(Task&)>& work, const std::function<void(Task&, bool)>& check) {
    for (int n = 0;; ++n) {
      ASSERT_LT(n, 200) << "the work never succeeded";
      bool done;
      errors_.clear();
      {
        Task t;
        open(t);
        FaultVfs::failures = 0;
        FaultVfs::countdown = n;
        FaultVfs::armed = true;
        int st = work(t);
        FaultVfs::armed = false;
        done = st == S_OKAY;
        if (!done) {
          EXPECT_LE(st, S_DAMAGED_FIRST) << "after " << n << " writes";
          EXPECT_FALSE(errors_.empty()) << "after " << n << " writes";
          errors_.clear();
        } else {
          EXPECT_EQ(FaultVfs::failures, 0);
        }
      }
      {
        // Opening recovers what the failed write left (its journals); then the files are sound.
        Task t;
        open(t);
        EXPECT_TRUE(errors_.empty()) << "after " << n << " writes: " << last_error_;
        check(t, done);
      }
      for (const char* f : {"/test.d01", "/test.k01"}) EXPECT_TRUE(sound(data_dir_ + f)) << n;
      if (done) {
        EXPECT_GT(n, 0) << "the work wrote nothing";
        return;
      }
    }
  }
};

TEST_F(FaultTest, FailingDiskLeavesEachWriteWholeOrAbsent) {
  {
    Task t;
    open(t);
    ASSERT_EQ(t.initialize(), S_OKAY);
    OwnerImage o = owner_image(1, "owner");
    ASSERT_EQ(t.create_record(OWNER, &o), S_OKAY);
  }
  // A create with its keys in the key file, then a connect, outside a transaction.
  sweep(
      [](Task& t) {
        ItemImage i = item_image(7, "abc", 3);
        int st = t.create_record(ITEM, &i);
        if (st) return st;
        int32_t id = 1;
        if ((st = t.key_find(OWNER_ID, &id))) return st;
        if ((st = t.set_owner_from_current(ITEMS_LAST))) return st;
        int16_t num = 7;
        if ((st = t.key_find(ITEM_NUM, &num))) return st;
        return t.connect(ITEMS_LAST);
      },
      [](Task& t, bool done) {
        int16_t num = 7;
        int found = t.key_find(ITEM_NUM, &num);
        TagNum tn = tag_num("abc", 7);
        int found_compound = t.key_find(ITEM_TAGNUM, &tn);
        int32_t prio = 3;
        int found_dup = t.key_find(ITEM_PRIO, &prio);
        EXPECT_EQ(found_compound, found);  // all key entries, or none
        EXPECT_EQ(found_dup, found);
        if (done) {
          EXPECT_EQ(found, S_OKAY);
        }
        if (found == S_OKAY) {
          ItemImage back{};
          EXPECT_EQ(t.read_record(&back), S_OKAY);
          EXPECT_EQ(back.prio, 3);
        }
        // A second round of the work must start from nothing: undo what a failed round kept.
        if (!done && found == S_OKAY) {
          EXPECT_EQ(t.disconnect_and_delete(), S_OKAY);
        }
      });

  // Two creates and a key change in one transaction: all of them or none.
  sweep(
      [](Task& t) {
        int st = t.begin_transaction();
        for (int32_t id = 10; !st && id < 12; ++id) {
          OwnerImage o = owner_image(id, "in a transaction");
          st = t.create_record(OWNER, &o);
        }
        int32_t one = 1, renamed = 100;
        if (!st) st = t.key_find(OWNER_ID, &one);
        if (!st) st = t.write_field(OWNER_ID, &renamed);
        if (!st) st = t.commit_transaction();
        return st;
      },
      [](Task& t, bool done) {
        int32_t ten = 10, eleven = 11, hundred = 100, one = 1;
        int a = t.key_find(OWNER_ID, &ten), b = t.key_find(OWNER_ID, &eleven);
        int c = t.key_find(OWNER_ID, &hundred), d = t.key_find(OWNER_ID, &one);
        EXPECT_EQ(a, b);
        EXPECT_EQ(a, c);
        EXPECT_EQ(d, a == S_OKAY ? S_NOTFOUND : S_OKAY);
        if (done) {
          EXPECT_EQ(a, S_OKAY);
        }
        if (!done && a == S_OKAY) ADD_FAILURE() << "a failed commit kept its changes";
      });
}

}  // namespace
}  // namespace netdb::test
