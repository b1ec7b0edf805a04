/* Compiled as C: the generated declarations must be usable from C, with the
 * same layout that C++ sees. */
#include <stddef.h>

#include <telvoidl/telvo.h>

size_t telvoidl_c_sizeof_errormsginfo(void) { return sizeof(vs_errormsginfo_t); }
size_t telvoidl_c_sizeof_eginfo2(void) { return sizeof(vs_eginfo2_t); }
size_t telvoidl_c_sizeof_bool_res(void) { return sizeof(vs_bool_res_t); }
size_t telvoidl_c_offsetof_bg_master(void) { return offsetof(vs_bg_t, master); }
