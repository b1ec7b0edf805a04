// The record of family 388: one image per (kind, object id).
#include "later_data.h"

#include <algorithm>
#include <cstring>

namespace kfgr::later {

namespace {

constexpr size_t kLaterDataRecord = DBX__R38801_LATER_DATA_SIZE;
constexpr uint32_t kLaterDataBatch = 10;

// The kind comes first in the key, which lets ids_after treat the first record of another kind as
// the end of its own.
void later_data_key_of(uint8_t key[8], uint32_t kind, uint32_t id) {
  put_u32(key, 0, kind);
  put_u32(key, 4, id);
}

}  // namespace

uint32_t read(uint32_t kind, uint32_t id, void* out, size_t size) {
  uint8_t key[8], rec[kLaterDataRecord];
  later_data_key_of(key, kind, id);
  // Cleared before the view is called, so a missing record or a failure leaves zeros;
  // kfgr__vs_doainfo2_get answers these when nothing is stored.
  std::memset(out, 0, size);
  const uint32_t res = dbv388__01_get_later_data(key, rec, client());
  if (res == DBV_OK) std::memcpy(out, rec + DBX__A38801_IMAGE_OFFSET, std::min(size, kImageSize));
  return res;
}

uint32_t write(uint32_t kind, uint32_t id, const void* in, size_t size) {
  // Zeroed so that an image shorter than kImageSize is padded, with nothing left of a longer one
  // it replaces.
  uint8_t key[8], rec[kLaterDataRecord] = {};
  later_data_key_of(key, kind, id);
  put_u32(rec, DBX__A38801_KIND_OFFSET, kind);
  put_u32(rec, DBX__A38801_OBJ_ID_OFFSET, id);
  std::memcpy(rec + DBX__A38801_IMAGE_OFFSET, in, std::min(size, kImageSize));
  uint8_t old[kLaterDataRecord];
  // Read only to choose between replacing and creating; the old content is not used.
  const uint32_t res = dbv388__01_get_later_data(key, old, client());
  if (res == DBV_OK) return dbv388__01_set_later_data(key, rec, client());
  if (res != DBV_NOT_FOUND) return res;
  return dbv388__01_crt_later_data(rec, client());
}

uint32_t erase(uint32_t kind, uint32_t id) {
  uint8_t key[8], rec[kLaterDataRecord];
  later_data_key_of(key, kind, id);
  uint32_t res = dbv388__01_get_later_data(key, rec, client());
  if (res == DBV_NOT_FOUND) return DBV_OK;
  if (res != DBV_OK) return res;
  return dbv388__01_del_later_data(key, client());
}

uint32_t ids_after(uint32_t kind, uint32_t after, uint32_t max, std::vector<uint32_t>& ids) {
  ids.clear();
  std::vector<uint8_t> list(sizeof(dbv_list_t) + kLaterDataBatch * kLaterDataRecord);
  uint8_t from[8];
  later_data_key_of(from, kind, after);
  while (ids.size() < max) {
    std::fill(list.begin(), list.end(), 0);
    put_u16(list.data(), 0, static_cast<uint16_t>(list.size()));
    const uint32_t res = dbv388__01_dld_later_data(from, list.data(), kLaterDataBatch, 1, client());
    if (res == DBV_NOT_FOUND) return DBV_OK;
    if (res != DBV_OK) return res;
    // Capped at the batch size so that the loop stays inside the buffer.
    const uint32_t n = std::min<uint32_t>(get_u32(list.data(), 4), kLaterDataBatch);
    for (uint32_t i = 0; i < n; ++i) {
      const uint8_t* rec = list.data() + sizeof(dbv_list_t) + i * kLaterDataRecord;
      if (get_u32(rec, DBX__A38801_KIND_OFFSET) != kind) return DBV_OK;
      const uint32_t id = get_u32(rec, DBX__A38801_OBJ_ID_OFFSET);
      // The last id taken becomes the next start key; the loop relies on the view beginning behind
      // that key, or the id would be listed twice.
      std::memcpy(from + 4, rec + DBX__A38801_OBJ_ID_OFFSET, 4);
      ids.push_back(id);
      if (ids.size() == max) return DBV_OK;
    }
    // A short batch is the last one. With 20 ids and a max of 64, two full batches are followed by
    // a third call that adds nothing.
    if (n < kLaterDataBatch) return DBV_OK;
  }
  return DBV_OK;
}

}  // namespace kfgr::later
