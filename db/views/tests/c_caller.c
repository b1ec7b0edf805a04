/* Calls the views from C, as the system's C callers do: the headers must compile as C and the
 * exports must carry their plain names. */
#include "dbv/recaccess.h"

uint32_t c_caller_get_client(dbv_client_t* client) { return dbv__get_client_info(3, 1, client); }

uint32_t c_caller_get_board(const uint8_t re[2], uint8_t board[52], dbv_client_t* client) {
  return dbv012__01_get_baugruppe(re, board, client);
}

uint32_t c_caller_download_holidays(void* list, dbv_client_t* client) {
  return dbv003__01_dld_feiertag(0, list, 10, 0, client);
}

uint32_t c_caller_timer(dbv_client_t* client) { return dbv007__02_set_zeitgeber_wert(3, 1000, client); }
