// Clean-up guards: one small owner template, parameterised by a clean-up policy.
//
// Every module releases locks, task-memory blocks, files, temporary folders, menus and the
// counted arrays of the service interface through these guards, so that the resource goes on
// every path out of a block, also when an exception leaves it. A guard owns its value from
// construction to destruction; it is a plain stack object and is never copied. Setting `value`
// to null disarms a guard whose policy skips null.
//
// A policy is a struct with one static operation `Destroy(value)`. A failing clean-up is
// silent: whatever the policy throws is swallowed, nothing leaves a destructor.
#pragma once

#include <cstdio>
#include <dirent.h>
#include <string>
#include <type_traits>
#include <unistd.h>
#include <utility>

#include "platform/com/runtime.h"
#include "platform/paths.h"

namespace Ferovan {

template <class T, class Policy>
class CAutoDestroy {
 public:
  explicit CAutoDestroy(T v) : value(std::move(v)) {}
  ~CAutoDestroy() {
    try {
      Policy::Destroy(value);
    } catch (...) {
      // A clean-up that fails has nowhere to report to; the block that ends must not fail.
    }
  }
  CAutoDestroy(const CAutoDestroy&) = delete;
  CAutoDestroy& operator=(const CAutoDestroy&) = delete;

  T value;
};

// A block of task memory (CoTaskMemAlloc); null is passed on and ignored there.
struct CCoTaskMemFree {
  static void Destroy(void* block) { platform::com::CoTaskMemFree(block); }
};

// A lock the caller has already entered (anything with unlock(), e.g. std::recursive_mutex).
// The guard is constructed only after the lock was taken, and ends on the same thread.
struct CLeaveCriticalSection {
  template <class Lock>
  static void Destroy(Lock* lock) {
    lock->unlock();
  }
};

// The following three call the clean-up function that is declared beside the held type
// (found by argument-dependent lookup): GlobalUnlock of a memory handle, ReleaseStgMedium of a
// storage medium, CloseEventLog of an event-log handle.
struct CGlobalUnlock {
  template <class Handle>
  static void Destroy(Handle& h) {
    GlobalUnlock(h);
  }
};

struct CReleaseStgMedium {
  template <class Medium>
  static void Destroy(Medium* medium) {
    ReleaseStgMedium(medium);
  }
};

// A temporary file, removed by path. A null path disarms the guard.
struct CDeleteFile {
  static void Destroy(const char* path) {
    if (path) ::unlink(path);
  }
  static void Destroy(const std::string& path) {
    if (!path.empty()) ::unlink(path.c_str());
  }
};

// A directory walk (opendir). Null skipped.
struct CFindClose {
  static void Destroy(DIR* dir) {
    if (dir) ::closedir(dir);
  }
};

// An open C file. Null skipped.
struct CFclose {
  static void Destroy(std::FILE* file) {
    if (file) std::fclose(file);
  }
};

// A menu loaded for one use (context menus): the guard drops its reference, which destroys
// the menu unless someone else still holds it.
struct CDestroyMenu {
  template <class MenuPtr>
  static void Destroy(MenuPtr& menu) {
    menu = MenuPtr();
  }
};

// A running progress dialog (anything with StopProgressDialog()); null skipped.
struct StopProgressDialog_ {
  template <class Dialog>
  static void Destroy(Dialog* dialog) {
    if (dialog) dialog->StopProgressDialog();
  }
};

// The blocks a record of the service interface embeds. The records come in a few shapes: a
// counted list (length, pointer to the elements), the search cursor (its bytes in the member
// `cookie`, itself such a pair), and a search batch that carries both a cursor and a list
// ({cookie, list}, {cookie, n, list}, {cookie, count, elements}). Every pointer found in the
// record's members, and in the members of its aggregate members, is one block to free; what the
// elements themselves point to is not followed. Specialise for any other shape.
namespace detail {

// Converts to any member type; counts the members of an aggregate.
struct AnyMember {
  template <class T>
  constexpr operator T() const noexcept;
};

template <class T, class... A>
constexpr size_t member_count() {
  if constexpr (sizeof...(A) < 6 && requires { T{A{}..., AnyMember{}}; })
    return member_count<T, A..., AnyMember>();
  else
    return sizeof...(A);
}

template <class T>
void free_embedded(T& value);

template <class T>
void free_members(T& record) {
  constexpr size_t n = member_count<T>();
  if constexpr (n == 1) {
    auto& [a] = record;
    free_embedded(a);
  } else if constexpr (n == 2) {
    auto& [a, b] = record;
    free_embedded(a), free_embedded(b);
  } else if constexpr (n == 3) {
    auto& [a, b, c] = record;
    free_embedded(a), free_embedded(b), free_embedded(c);
  } else if constexpr (n == 4) {
    auto& [a, b, c, d] = record;
    free_embedded(a), free_embedded(b), free_embedded(c), free_embedded(d);
  }
  // Larger records are plain records without blocks of their own.
}

template <class T>
void free_embedded(T& value) {
  if constexpr (std::is_pointer_v<T>) {
    platform::com::CoTaskMemFree(const_cast<void*>(static_cast<const void*>(value)));
    value = nullptr;
  } else if constexpr (std::is_class_v<T> && std::is_aggregate_v<T>) {
    free_members(value);
  }
}

}  // namespace detail

template <class Record>
struct VarArrayTraits {
  static_assert(detail::member_count<Record>() >= 1 && detail::member_count<Record>() <= 4,
                "a counted record, cursor or search batch; specialise VarArrayTraits for other shapes");
  // Frees every block the record embeds and clears their pointers.
  static void free_elements(Record& r) { detail::free_members(r); }
};

// A counted record that the service interface allocated whole with CoTaskMemAlloc, together
// with its embedded blocks: frees those blocks (a batch's cursor bytes and its list), then the
// record. Null skipped; null pointers inside are skipped.
struct CCoTaskMemFreeVarArray {
  template <class Record>
  static void Destroy(Record* record) {
    if (!record) return;
    VarArrayTraits<Record>::free_elements(*record);
    platform::com::CoTaskMemFree(record);
  }
};

template <class T>
struct CAutoCoTaskMemFreeVarArray : CAutoDestroy<T*, CCoTaskMemFreeVarArray> {
  explicit CAutoCoTaskMemFreeVarArray(T* record) : CAutoDestroy<T*, CCoTaskMemFreeVarArray>(record) {}
};

}  // namespace Ferovan

// An event-log handle (found beside its type, as above).
struct CCloseEventLog {
  template <class Handle>
  static void Destroy(Handle& h) {
    CloseEventLog(h);
  }
};

// A temporary folder: removed with everything below it. Symbolic links inside it are removed
// as links; what they point to is never touched. A null or empty path disarms the guard.
struct CRemoveDirectory {
  static void Destroy(const char* path) {
    if (path && *path) platform::remove_tree(path);
  }
  static void Destroy(const std::string& path) {
    if (!path.empty()) platform::remove_tree(path);
  }
};
