/* Fuzz target for the decoders of the result unions.
 *
 * Input: two bytes that choose the result union, then the bytes of an answer.
 * A decoder must fail cleanly or produce a value that encodes and decodes to
 * the same bytes again; whatever it allocated is released. */
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <telvoidl/telvo.h>

struct result_kind {
    bool_t (*decode)(XDR*, void*);
    xdrproc_t proc;
    size_t size;
};

#define TELVO_RESULT(T) \
    static bool_t call_##T(XDR* x, void* v) { return xdr_##T(x, (T*)v); }
#include "telvo_results.inc"
#undef TELVO_RESULT

#define TELVO_RESULT(T) {call_##T, (xdrproc_t)xdr_##T, sizeof(T)},
static const struct result_kind kinds[] = {
#include "telvo_results.inc"
};
#undef TELVO_RESULT

enum { KIND_COUNT = sizeof kinds / sizeof kinds[0] };

static char* encode(const struct result_kind* k, void* v, u_int* len) {
    u_long n = xdr_sizeof(k->proc, v);
    char* buf = malloc(n ? n : 1);
    XDR x;
    xdrmem_create(&x, buf, (u_int)n, XDR_ENCODE);
    if (!k->decode(&x, v) || xdr_getpos(&x) != n) abort();
    *len = (u_int)n;
    return buf;
}

int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2 || size > 0x1000000) return 0;
    const struct result_kind* k = &kinds[(((size_t)data[0] << 8) | data[1]) % KIND_COUNT];
    void* v = calloc(1, k->size);
    XDR x;
    xdrmem_create(&x, (char*)(uintptr_t)(data + 2), (u_int)(size - 2), XDR_DECODE);
    if (k->decode(&x, v)) {
        u_int n1 = 0, n2 = 0;
        char* first = encode(k, v, &n1);
        void* w = calloc(1, k->size);
        xdrmem_create(&x, first, n1, XDR_DECODE);
        if (!k->decode(&x, w) || xdr_getpos(&x) != n1) abort();
        char* second = encode(k, w, &n2);
        if (n1 != n2 || memcmp(first, second, n1) != 0) abort();
        xdr_free(k->proc, w);
        free(w);
        free(first);
        free(second);
    }
    xdr_free(k->proc, v);
    free(v);
    return 0;
}
