/*
 * Checks the scope guards that run a clean-up when a block ends. CAutoDestroy holds a value and
 * leaves the clean-up to its policy class, while CAutoCoTaskMemFreeVarArray frees a service record
 * together with its element block. The tests build guards in an inner block and look at the effect
 * once it has closed, through counters, a second thread, a weak pointer or the file system. Null
 * values must pass through without any clean-up.
 */
#include "ferovan/guards.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "telvoidl/telvo.h"

namespace fs = std::filesystem;
using platform::com::CoTaskMemAlloc;

namespace fake {
// Stand-ins for handle types whose clean-up function lives beside them.
struct MemHandle {
  // The guard takes this handle by value, so the count lives outside it and can still be read
  // after the guard's copy is gone.
  int* unlocked;
};
// The guards header is included before this function is declared, so a policy template can find it
// only by argument-dependent lookup. It must therefore stay in the same namespace as MemHandle.
void GlobalUnlock(MemHandle& h) { ++*h.unlocked; }
struct Medium {
  int released = 0;
};
void ReleaseStgMedium(Medium* m) { ++m->released; }
struct LogHandle {
  int* closed;
};
void CloseEventLog(LogHandle& h) { ++*h.closed; }
struct Progress {
  bool stopped = false;
  void StopProgressDialog() { stopped = true; }
};
}  // namespace fake

// A zeroed record in task memory, as the service interface hands them out.
template <class T>
T* task_record() {
  auto* r = static_cast<T*>(CoTaskMemAlloc(sizeof(T)));
  // Zeroing gives a length of 0 and a null element pointer, the state that the empty-list case
  // below relies on.
  std::memset(static_cast<void*>(r), 0, sizeof(T));
  return r;
}

// Leak and double-free checks of the sanitizer build tell whether each guard freed exactly the
// record and its element block.
TEST(Guards, ServiceArraysFreeRecordAndElements) {
  { Ferovan::CAutoCoTaskMemFreeVarArray<vs_rainfolist_t> none(nullptr); }
  {
    auto* list = task_record<vs_rainfolist_t>();
    Ferovan::CAutoCoTaskMemFreeVarArray<vs_rainfolist_t> g(list);  // null element pointer
  }
  {
    auto* list = task_record<vs_rainfolist_t>();
    list->vs_rainfolist_t_len = 3;
    list->vs_rainfolist_t_val = static_cast<vs_rainfo_t*>(CoTaskMemAlloc(3 * sizeof(vs_rainfo_t)));
    Ferovan::CAutoCoTaskMemFreeVarArray<vs_rainfolist_t> g(list);
  }
  {
    auto* cookie = task_record<vs_cookie_t>();
    cookie->cookie.cookie_len = 8;
    cookie->cookie.cookie_val = static_cast<char*>(CoTaskMemAlloc(8));
    Ferovan::CAutoCoTaskMemFreeVarArray<vs_cookie_t> g(cookie);
  }
  { Ferovan::CAutoDestroy<void*, Ferovan::CCoTaskMemFree> single(CoTaskMemAlloc(16)); }
  { Ferovan::CAutoDestroy<void*, Ferovan::CCoTaskMemFree> disarmed(nullptr); }
}

TEST(Guards, ExceptionInLockedBlockLeavesTheLock) {
  std::mutex lock;
  try {
    lock.lock();
    // The guard only leaves the lock, so the mutex has to be locked before the guard is made.
    Ferovan::CAutoDestroy<std::mutex*, Ferovan::CLeaveCriticalSection> g(&lock);
    throw platform::com::ComError(platform::com::E_FAIL);
  } catch (const platform::com::ComError&) {
  }
  bool taken = false;
  // The attempt needs another thread, because calling try_lock on a std::mutex that the same
  // thread already holds is undefined behaviour.
  std::thread other([&] {
    taken = lock.try_lock();
    if (taken) lock.unlock();
  });
  other.join();
  EXPECT_TRUE(taken);
}

struct ThrowingPolicy {
  static void Destroy(int kind) {
    if (kind == 0) throw platform::com::ComError(platform::com::E_FAIL);
    if (kind == 1) throw std::runtime_error("clean-up failed");
    // This is not a class derived from std::exception, so a handler for that type alone would miss
    // it.
    throw platform::com::E_UNEXPECTED;  // a bare HRESULT, as service callers throw them
  }
};

TEST(Guards, FailingCleanUpIsSwallowed) {
  for (int kind = 0; kind < 3; ++kind) {
    // The lambda makes the guard's destructor run inside EXPECT_NO_THROW. Destructors are noexcept
    // by default, so an escaping exception would normally end the process, not just fail the
    // check.
    auto scope = [kind] { Ferovan::CAutoDestroy<int, ThrowingPolicy> g(kind); };
    EXPECT_NO_THROW(scope()) << kind;
  }
}

TEST(Guards, PoliciesReachTheCleanUpBesideTheirTypes) {
  int unlocked = 0, closed = 0;
  fake::Medium medium;
  fake::Progress progress;
  {
    Ferovan::CAutoDestroy<fake::MemHandle, Ferovan::CGlobalUnlock> a(fake::MemHandle{&unlocked});
    Ferovan::CAutoDestroy<fake::Medium*, Ferovan::CReleaseStgMedium> b(&medium);
    Ferovan::CAutoDestroy<fake::LogHandle, CCloseEventLog> c(fake::LogHandle{&closed});
    Ferovan::CAutoDestroy<fake::Progress*, Ferovan::StopProgressDialog_> d(&progress);
    Ferovan::CAutoDestroy<fake::Progress*, Ferovan::StopProgressDialog_> none(nullptr);
  }
  EXPECT_EQ(unlocked, 1);
  EXPECT_EQ(medium.released, 1);
  EXPECT_EQ(closed, 1);
  EXPECT_TRUE(progress.stopped);

  auto menu = std::make_shared<int>(592);
  // The weak pointer does not keep the value alive. As menu is moved into the guard, the guard
  // holds the last reference, and expiry proves that it was released.
  std::weak_ptr<int> watch = menu;
  { Ferovan::CAutoDestroy<std::shared_ptr<int>, Ferovan::CDestroyMenu> g(std::move(menu)); }
  EXPECT_TRUE(watch.expired());
}

class GuardFiles : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = platform::make_temp_dir("guards-"); }
  void TearDown() override { platform::remove_tree(dir_); }
  std::string dir_;
};

TEST_F(GuardFiles, FilesAreClosedAndDeleted) {
  std::string path = dir_ + "/tmp.bin";
  {
    Ferovan::CAutoDestroy<std::FILE*, Ferovan::CFclose> f(std::fopen(path.c_str(), "w"));
    ASSERT_NE(f.value, nullptr);
    std::fputs("data", f.value);
  }
  std::string text;
  std::ifstream(path) >> text;
  EXPECT_EQ(text, "data");  // flushed: the guard closed the file
  {
    Ferovan::CAutoDestroy<DIR*, Ferovan::CFindClose> walk(::opendir(dir_.c_str()));
    EXPECT_NE(walk.value, nullptr);
    // Guards are destroyed in reverse order, so the file is deleted while the directory stream is
    // still open.
    Ferovan::CAutoDestroy<const char*, Ferovan::CDeleteFile> del(path.c_str());
  }
  EXPECT_FALSE(fs::exists(path));
  { Ferovan::CAutoDestroy<std::FILE*, Ferovan::CFclose> none(nullptr); }
  { Ferovan::CAutoDestroy<DIR*, Ferovan::CFindClose> none(nullptr); }
}

TEST_F(GuardFiles, DirectoryGuardNeverFollowsLinks) {
  std::string outside = dir_ + "/outside";
  ASSERT_TRUE(platform::make_directories(outside));
  std::ofstream(outside + "/precious") << "keep";

  std::string temp = dir_ + "/temp";
  ASSERT_TRUE(platform::make_directories(temp + "/sub"));
  std::ofstream(temp + "/sub/file") << "x";
  fs::create_directory_symlink(outside, temp + "/sub/link-to-dir");
  fs::create_symlink(outside + "/precious", temp + "/link-to-file");
  std::string linked_temp = dir_ + "/linked-temp";  // the guarded path itself is a link
  fs::create_directory_symlink(outside, linked_temp);
  {
    // The guarded path may be a std::string or a plain C string, and both forms are covered.
    Ferovan::CAutoDestroy<std::string, CRemoveDirectory> a(temp);
    Ferovan::CAutoDestroy<const char*, CRemoveDirectory> b(linked_temp.c_str());
    Ferovan::CAutoDestroy<const char*, CRemoveDirectory> disarmed(nullptr);
  }
  EXPECT_FALSE(fs::exists(temp));
  // is_symlink looks at the link itself; exists would follow it and also report false for a link
  // left behind with its target gone.
  EXPECT_FALSE(fs::is_symlink(linked_temp));
  // Three links lead to this directory or its file, so following any of them while deleting would
  // lose it.
  EXPECT_TRUE(fs::exists(outside + "/precious"));
}
