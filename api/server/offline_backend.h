// What the offline session and the database object call below them: the views' administration
// entry points and the routines' start-up and buffers. Tests replace single entries (to count
// opens or to make one fail) and restore them with reset_offline_backend().
#pragma once

#include <cstdint>

#include "dbv/recaccess.h"
#include "kfgr/kfgr.h"
#include "telvo/interfaces.h"

namespace telvo {

struct OfflineBackend {
  uint32_t (*open)(const char* working_path);
  uint32_t (*close)();
  uint32_t (*get_client_info)(int32_t, int32_t, dbv_client_t*);
  uint32_t (*free_client)(dbv_client_t*);
  uint32_t (*dump)(dbv_client_t*);
  uint32_t (*export_to)(const char* target_directory, dbv_client_t*);
  uint32_t (*load)(const char* source_directory, const char* working_path, dbv_client_t*);
  uint32_t (*get_versions)(uint32_t*, uint32_t*, uint32_t*, uint32_t*);
  int (*offline_init)();
  int (*offline_init3)(uint32_t country, uint32_t language, const char* base_number, uint32_t system_type);
  kfgr_dbinf_t* (*get_dbinf_ptr)(uint32_t mode);
  kfgr_default_image_t* (*get_fsptr)(uint32_t mode);
  // The customer record of an offline object with an open session (its customerinfo_get).
  HRESULT (*customerinfo_get)(ITelvo* offline, vs_customerinfo_t** record);
};

OfflineBackend& offline_backend();
void reset_offline_backend();

}  // namespace telvo
