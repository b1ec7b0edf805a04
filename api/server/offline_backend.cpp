/*
 * Keeps one process-wide table of engine entry points, filled with the dbv and kfgr routines at
 * first use and changeable entry by entry.
 */
#include "offline_backend.h"

namespace telvo {
namespace {

HRESULT customerinfo_of(ITelvo* offline, vs_customerinfo_t** record) { return offline->customerinfo_get(record); }

// Entries are matched by position: free_client and dump share a signature, so swapping them would
// still compile.
OfflineBackend defaults() {
  return OfflineBackend{dbv__win32_recstore_open,
                        dbv__win32_recstore_close,
                        dbv__get_client_info,
                        dbv__free_client,
                        dbv__win32_recstore_dump,
                        dbv__win32_recstore_export,
                        dbv__win32_recstore_load,
                        dbv__win32_recstore_get_versions,
                        kfgr__offline_init,
                        kfgr__offline_init3,
                        kfgr_g1__get_dbinf_ptr,
                        kfgr_g1__get_fsptr,
                        customerinfo_of};
}

}  // namespace

OfflineBackend& offline_backend() {
  static OfflineBackend backend = defaults();
  return backend;
}

// Assigns into the existing table, so references already held stay valid.
void reset_offline_backend() { offline_backend() = defaults(); }

}  // namespace telvo
