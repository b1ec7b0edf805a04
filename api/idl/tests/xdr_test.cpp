// Wire form of the type library: worked encodings, wire sizes, the fields that
// travel differently from their declaration, and decoding bounds.
#include <telvoidl/telvo.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

extern "C" {
// Defined in header_c_test.c and compiled as C, hence the C linkage; the last test compares their
// results with what C++ computes.
size_t telvoidl_c_sizeof_errormsginfo(void);
size_t telvoidl_c_sizeof_eginfo2(void);
size_t telvoidl_c_sizeof_bool_res(void);
size_t telvoidl_c_offsetof_bg_master(void);
}

namespace {

using Bytes = std::vector<std::uint8_t>;

// Big-endian 32-bit words.
Bytes words(std::initializer_list<std::uint32_t> ws) {
    Bytes b;
    for (std::uint32_t w : ws) {
        // The most significant byte goes first, as XDR sends integers: 105 becomes 00 00 00 69.
        b.push_back(static_cast<std::uint8_t>(w >> 24));
        b.push_back(static_cast<std::uint8_t>(w >> 16));
        b.push_back(static_cast<std::uint8_t>(w >> 8));
        b.push_back(static_cast<std::uint8_t>(w));
    }
    return b;
}

Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Encodes into a scratch buffer of 1 MiB and cuts it to the bytes written. A refusal gives an
// empty optional, which equals no byte string, so a plain EXPECT_EQ against the expected wire also
// catches a failed encode.
template <class T>
std::optional<Bytes> encode(bool_t (*proc)(XDR*, T*), T& v) {
    Bytes buf(1 << 20);
    XDR x;
    xdrmem_create(&x, reinterpret_cast<char*>(buf.data()), static_cast<u_int>(buf.size()), XDR_ENCODE);
    if (!proc(&x, &v)) return std::nullopt;
    buf.resize(xdr_getpos(&x));
    return buf;
}

// A decoded value that releases what decoding allocated.
template <class T>
struct Decoded {
    explicit Decoded(bool_t (*p)(XDR*, T*), const Bytes& wire) : proc(p) {
        // The value must start as zeros: XDR decoders allocate where a pointer is null and write
        // through one that is not. The destructor also walks the value after a failed decode, so
        // pointers that were never reached have to be null.
        std::memset(&value, 0, sizeof value);
        XDR x;
        // The const_cast is there because xdrmem_create takes a plain char*; a stream opened with
        // XDR_DECODE only reads the buffer.
        xdrmem_create(&x, reinterpret_cast<char*>(const_cast<std::uint8_t*>(wire.data())),
                      static_cast<u_int>(wire.size()), XDR_DECODE);
        ok = proc(&x, &value);
        used = xdr_getpos(&x);
    }
    // Runs after a failed decode too, which releases the blocks a half-read value already holds.
    ~Decoded() { xdr_free(reinterpret_cast<xdrproc_t>(proc), &value); }
    // A copy would share the decoded pointers, and both destructors would free them.
    Decoded(const Decoded&) = delete;
    Decoded& operator=(const Decoded&) = delete;

    bool_t (*proc)(XDR*, T*);
    T value;
    bool ok = false;
    u_int used = 0;
};

// Measures an all-zero value. Fixed arrays count in full, lists count as empty, and a result union
// is measured in its arm for ok 0.
template <class T>
u_long wire_size(bool_t (*proc)(XDR*, T*)) {
    T v;
    std::memset(&v, 0, sizeof v);
    return xdr_sizeof(reinterpret_cast<xdrproc_t>(proc), &v);
}

// Parameter number 1, an integer of value 3; the fields left at zero make up the last 24 of its 36
// wire bytes.
kfgr_msgparam_t param105() {
    kfgr_msgparam_t p;
    std::memset(&p, 0, sizeof p);
    p.number = 1;
    p.type = KFGR_MSGPARAM_INT;
    p.value = 3;
    return p;
}

// In order: ok 0, code 105, one parameter, then its number 1, type 1 and value 3, and 24 zero
// bytes for the rest of the parameter. That makes 12 + 36 = 48 bytes.
const Bytes kError105 = words({0, 105, 1, 1, 1, 3}) + Bytes(24, 0);

}  // namespace

TEST(TelvoXdr, BoolResultWithValue) {
    vs_bool_res_t r{};
    r.ok = 1;
    r.vs_bool_res_t_u.value = vs_bool_true;
    EXPECT_EQ(encode(xdr_vs_bool_res_t, r), (words({1, 1})));

    // Decoding starts from literal words rather than from the encoder's output, so a mistake made
    // alike in both directions still shows.
    Decoded<vs_bool_res_t> d(xdr_vs_bool_res_t, words({1, 1}));
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.value.ok, 1);
    EXPECT_EQ(d.value.vs_bool_res_t_u.value, vs_bool_true);
}

TEST(TelvoXdr, ListResultWithValue) {
    // The list borrows this array from the stack, so r is only encoded and never handed to
    // xdr_free; the decoded list below owns its own block.
    u_int vals[] = {7, 9};
    vs_ulist_res_t r{};
    r.ok = 1;
    r.vs_ulist_res_t_u.value.vs_ulist_t_len = 2;
    r.vs_ulist_res_t_u.value.vs_ulist_t_val = vals;
    EXPECT_EQ(encode(xdr_vs_ulist_res_t, r), (words({1, 2, 7, 9})));

    Decoded<vs_ulist_res_t> d(xdr_vs_ulist_res_t, words({1, 2, 7, 9}));
    ASSERT_TRUE(d.ok);
    const vs_ulist_t& l = d.value.vs_ulist_res_t_u.value;
    ASSERT_EQ(l.vs_ulist_t_len, 2u);
    EXPECT_EQ(l.vs_ulist_t_val[0], 7u);
    EXPECT_EQ(l.vs_ulist_t_val[1], 9u);
}

// The error block is the same whatever value the union would carry.
template <class R>
void check_error_answer(bool_t (*proc)(XDR*, R*), kfgr_errorinfo_t& (*arm)(R&)) {
    // The member that holds the error block has a different name path in each union, so the caller
    // passes arm, a function that picks it out of R. The same function serves to fill the value
    // and to read it back.
    kfgr_msgparam_t p = param105();
    R r;
    std::memset(&r, 0, sizeof r);
    r.ok = 0;
    arm(r).code = 105;
    arm(r).params.params_len = 1;
    arm(r).params.params_val = &p;
    EXPECT_EQ(encode(proc, r), kError105);

    Decoded<R> d(proc, kError105);
    ASSERT_TRUE(d.ok);
    // The decoder has to take all 48 bytes; stopping short would leave the rest to be read as the
    // next item.
    EXPECT_EQ(d.used, kError105.size());
    EXPECT_EQ(d.value.ok, 0);
    kfgr_errorinfo_t& e = arm(d.value);
    EXPECT_EQ(e.code, 105u);
    ASSERT_EQ(e.params.params_len, 1u);
    EXPECT_EQ(e.params.params_val[0].number, 1u);
    EXPECT_EQ(e.params.params_val[0].type, static_cast<u_int>(KFGR_MSGPARAM_INT));
    EXPECT_EQ(e.params.params_val[0].value, 3);
}

TEST(TelvoXdr, ErrorAnswerInEveryUnionShape) {
    // R is named explicitly because it cannot be deduced from a lambda; once it is fixed, the
    // lambda converts to the function pointer.
    check_error_answer<vs_bool_res_t>(xdr_vs_bool_res_t,
        [](vs_bool_res_t& r) -> kfgr_errorinfo_t& { return r.vs_bool_res_t_u.errorinfo; });
    check_error_answer<vs_ulist_res_t>(xdr_vs_ulist_res_t,
        [](vs_ulist_res_t& r) -> kfgr_errorinfo_t& { return r.vs_ulist_res_t_u.errorinfo; });
    check_error_answer<vs_eginfo2_res_t>(xdr_vs_eginfo2_res_t,
        [](vs_eginfo2_res_t& r) -> kfgr_errorinfo_t& { return r.vs_eginfo2_res_t_u.errorinfo; });
    check_error_answer<vs_uint_res_t>(xdr_vs_uint_res_t,
        [](vs_uint_res_t& r) -> kfgr_errorinfo_t& { return r.vs_uint_res_t_u.errorinfo; });
}

TEST(TelvoXdr, ErrorAnswerWithoutParametersIsTwelveBytes) {
    vs_eginfo2_res_t r;
    std::memset(&r, 0, sizeof r);
    // The memset has already set ok to 0 and the parameter count to 0, so the wire is ok, code and
    // an empty count.
    r.vs_eginfo2_res_t_u.errorinfo.code = 7;
    EXPECT_EQ(encode(xdr_vs_eginfo2_res_t, r), (words({0, 7, 0})));
}

TEST(TelvoXdr, CookieIsCountedBytes) {
    char bytes[] = {1, 2, 3, 4, 5};
    vs_cookie_t c{};
    c.cookie.cookie_len = 5;
    c.cookie.cookie_val = bytes;
    // Five bytes are padded with zeros to the next multiple of four: 4 for the count and 8 for the
    // data, 12 in all. The padding is not part of the count.
    EXPECT_EQ(encode(xdr_vs_cookie_t, c), (words({5}) + Bytes{1, 2, 3, 4, 5, 0, 0, 0}));

    vs_cookie_t empty{};
    EXPECT_EQ(encode(xdr_vs_cookie_t, empty), (words({0})));
}

TEST(TelvoXdr, WireSizes) {
    struct Case {
        const char* type;
        u_long size;
        u_long expected;
    };
    // Measured rather than written as a number, so the list's row below checks only its shape: one
    // count word and five entries, even for a zeroed value.
    const u_long tbeinfo = wire_size(xdr_vs_tbeinfo_t);
    // The sizes show how characters travel: pwcrypted sends 32 characters as a word each (128),
    // username sends 32 as plain bytes (32), and beistinfo pads each of its 6 rows from 11 to 12
    // bytes (72).
    const Case cases[] = {
        {"vs_lcrprovinfo_t", wire_size(xdr_vs_lcrprovinfo_t), 60},
        {"vs_pwcrypted_t", wire_size(xdr_vs_pwcrypted_t), 128},
        {"vs_maintenanceloginfo_t", wire_size(xdr_vs_maintenanceloginfo_t), 360},
        {"vs_errormsginfo_t", wire_size(xdr_vs_errormsginfo_t), 2976},
        {"vs_variantenname_t", wire_size(xdr_vs_variantenname_t), 20},
        {"vs_username_t (char[32] as bytes)", wire_size(xdr_vs_username_t), 32},
        {"vs_beistinfo_t (char[6][11])", wire_size(xdr_vs_beistinfo_t), 72},
        {"kfgr_msgparam_t", wire_size(xdr_kfgr_msgparam_t), 36},
        {"vs_errorlogmessage_t", wire_size(xdr_vs_errorlogmessage_t), 3 * 864},
        {"empty vs_ulist_t", wire_size(xdr_vs_ulist_t), 4},
        {"vs_tbeinfolist_t (five entries always)", wire_size(xdr_vs_tbeinfolist_t), 4 + 5 * tbeinfo},
        {"vs_tavkn_create_res_t with ok 0", wire_size(xdr_vs_tavkn_create_res_t), 4},
    };
    for (const Case& c : cases) EXPECT_EQ(c.size, c.expected) << c.type;
}

TEST(TelvoXdr, CharactersTravelAsWordsWhereDeclared) {
    vs_pwcrypted_t pw;
    std::memset(&pw, 0, sizeof pw);
    pw.pwcrypted[0] = 'A';
    // 0xFF is expected sign-extended to FFFFFFFF; 'A' alone, with its top bit clear, could not
    // tell sign extension from zero extension.
    pw.pwcrypted[1] = static_cast<char>(0xFF);
    auto wire = encode(xdr_vs_pwcrypted_t, pw);
    ASSERT_TRUE(wire);
    // Must hold before the slice below takes the first 12 bytes, the words of three characters.
    ASSERT_EQ(wire->size(), 128u);
    EXPECT_EQ(Bytes(wire->begin(), wire->begin() + 12), (words({0x41, 0xFFFFFFFF, 0})));

    Decoded<vs_pwcrypted_t> d(xdr_vs_pwcrypted_t, *wire);
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(std::memcmp(d.value.pwcrypted, pw.pwcrypted, 32), 0);
}

TEST(TelvoXdr, BooleanFieldsTravelAsZeroOrOne) {
    struct Case {
        int declared;
        std::uint32_t sent;
    };
    // Any non-zero value is sent as 1, so 5 and -1 do not come back as they were set; 0 and 1 do.
    for (Case c : {Case{5, 1}, Case{0, 0}, Case{-1, 1}, Case{1, 1}}) {
        vs_bg_t bg;
        std::memset(&bg, 0, sizeof bg);
        bg.master = c.declared;
        auto wire = encode(xdr_vs_bg_t, bg);
        ASSERT_TRUE(wire);
        ASSERT_EQ(wire->size(), 20u);
        // master is the last of the five words, so the final four bytes are its own.
        EXPECT_EQ(Bytes(wire->end() - 4, wire->end()), (words({c.sent}))) << c.declared;
        Decoded<vs_bg_t> d(xdr_vs_bg_t, *wire);
        ASSERT_TRUE(d.ok);
        EXPECT_EQ(d.value.master, static_cast<int>(c.sent));
    }

    // A peer that sends another non-zero word is read as 1.
    Decoded<vs_bg_t> d(xdr_vs_bg_t, Bytes(4, 0) + words({0, 0, 0, 7}));
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.value.master, 1);

    // Here a round trip changes the value: 42 and -3 both return as 1, while the untouched int2
    // stays 0.
    vs_proz_t proz;
    std::memset(&proz, 0, sizeof proz);
    proz.int1 = 42;
    proz.nachwahl = -3;
    auto wire = encode(xdr_vs_proz_t, proz);
    ASSERT_TRUE(wire);
    Decoded<vs_proz_t> p(xdr_vs_proz_t, *wire);
    ASSERT_TRUE(p.ok);
    EXPECT_EQ(p.value.int1, 1);
    EXPECT_EQ(p.value.int2, 0);
    EXPECT_EQ(p.value.nachwahl, 1);
}

TEST(TelvoXdr, LongIsThirtyTwoBitsOnTheWire) {
    vs_ncinfo_t nc;
    std::memset(&nc, 0, sizeof nc);
    nc.ttl = -2;
    auto wire = encode(xdr_vs_ncinfo_t, nc);
    ASSERT_TRUE(wire);
    // ttl is the last field; -2 in two's complement is FFFFFFFE.
    EXPECT_EQ(Bytes(wire->end() - 4, wire->end()), (words({0xFFFFFFFE})));
    Decoded<vs_ncinfo_t> d(xdr_vs_ncinfo_t, *wire);
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.value.ttl, -2);
}

TEST(TelvoXdr, CallVariantListsHoldAtMostTen) {
    vs_variantenname_t names[11];
    // All 11 entries are filled, so the refusal of 11 below comes from the bound and not from
    // missing data.
    std::memset(names, 'n', sizeof names);
    vs_variantennamelist_set_arg_t arg;
    std::memset(&arg, 0, sizeof arg);
    arg.variantennamelist.vs_variantennamelist_t_val = names;
    arg.variantennamelist.vs_variantennamelist_t_len = 10;
    EXPECT_TRUE(encode(xdr_vs_variantennamelist_set_arg_t, arg));
    arg.variantennamelist.vs_variantennamelist_t_len = 11;
    EXPECT_FALSE(encode(xdr_vs_variantennamelist_set_arg_t, arg));

    // An answer of varianten_get with 11 entries does not decode, and nothing is allocated.
    const u_long entry = wire_size(xdr_vs_anrufvarziel_t);
    // The answer carries all 11 entries in full, which leaves the count as the only reason to
    // fail.
    Bytes answer = words({1, 11}) + Bytes(11 * entry, 0);
    Decoded<vs_anrufvarziellist_res_t> d(xdr_vs_anrufvarziellist_res_t, answer);
    EXPECT_FALSE(d.ok);
    EXPECT_EQ(d.value.vs_anrufvarziellist_res_t_u.value.vs_anrufvarziellist_t_val, nullptr);

    // The counterpart at the bound: ten zeroed entries decode, so zeroed entries are not what made
    // the 11 fail.
    Bytes ten = words({1, 10}) + Bytes(10 * entry, 0);
    Decoded<vs_anrufvarziellist_res_t> ok(xdr_vs_anrufvarziellist_res_t, ten);
    EXPECT_TRUE(ok.ok);
    EXPECT_EQ(ok.value.vs_anrufvarziellist_res_t_u.value.vs_anrufvarziellist_t_len, 10u);
}

TEST(TelvoXdr, UnknownDiscriminantFails) {
    // Just above the two known values, then -1 and the lowest number when read as signed. Both
    // unions are tried because one has an error block for ok 0 and the other has nothing there.
    for (std::uint32_t ok : {2u, 0xFFFFFFFFu, 0x80000000u}) {
        Decoded<vs_bool_res_t> d(xdr_vs_bool_res_t, words({ok, 1}));
        EXPECT_FALSE(d.ok) << ok;
        Decoded<vs_tavkn_create_res_t> t(xdr_vs_tavkn_create_res_t, words({ok, 1}));
        EXPECT_FALSE(t.ok) << ok;
    }
}

TEST(TelvoXdr, TavknCreateErrorCarriesNothing) {
    Decoded<vs_tavkn_create_res_t> err(xdr_vs_tavkn_create_res_t, words({0}));
    ASSERT_TRUE(err.ok);
    EXPECT_EQ(err.used, 4u);
    EXPECT_EQ(err.value.ok, 0);

    // The id travels as four plain bytes, not a word per character, and has no terminating zero;
    // hence memcmp over exactly four.
    Decoded<vs_tavkn_create_res_t> val(xdr_vs_tavkn_create_res_t, words({1}) + Bytes{'a', 'b', 'c', 'd'});
    ASSERT_TRUE(val.ok);
    EXPECT_EQ(std::memcmp(val.value.vs_tavkn_create_res_t_u.value.id, "abcd", 4), 0);
}

// A hostile peer names a length above the bound: decoding fails before the
// element block is allocated, so the pointer stays null.
TEST(TelvoXdr, LengthAboveBoundFailsWithoutAllocating) {
    // Bytes follow each count, so that a decoder does not fail merely because the stream ends
    // there.
    const Bytes tail(64, 0);
    {
        // One above the bound is the smallest count that must be refused.
        Decoded<vs_ulist_res_t> d(xdr_vs_ulist_res_t, words({1, VS_MAXLIST + 1}) + tail);
        EXPECT_FALSE(d.ok);
        EXPECT_EQ(d.value.vs_ulist_res_t_u.value.vs_ulist_t_val, nullptr);
    }
    {
        // The largest count a word can hold; times four bytes per element it would overflow 32
        // bits, so it must be refused before a size is computed from it.
        Decoded<vs_ulist_res_t> d(xdr_vs_ulist_res_t, words({1, 0xFFFFFFFF}) + tail);
        EXPECT_FALSE(d.ok);
        EXPECT_EQ(d.value.vs_ulist_res_t_u.value.vs_ulist_t_val, nullptr);
    }
    {
        // The list is not first in this value: the words are ok, one field before the list, and
        // then the count.
        Decoded<vs_errormsgsearchinfolistinfo_res_t> d(xdr_vs_errormsgsearchinfolistinfo_res_t,
                                                       words({1, 0, VS_MAXLIST_BIG + 1}) + tail);
        EXPECT_FALSE(d.ok);
        EXPECT_EQ(d.value.vs_errormsgsearchinfolistinfo_res_t_u.value.list.vs_errormsginfolist_t_val, nullptr);
    }
    {
        Decoded<vs_cookie_t> d(xdr_vs_cookie_t, words({VS_MAXCOOKIE + 1}) + tail);
        EXPECT_FALSE(d.ok);
        EXPECT_EQ(d.value.cookie.cookie_val, nullptr);
    }
    {
        Decoded<vs_bytelist_t> d(xdr_vs_bytelist_t, words({VS_MAXBYTES + 1}) + tail);
        EXPECT_FALSE(d.ok);
        EXPECT_EQ(d.value.vs_bytelist_t_val, nullptr);
    }
    {
        // The bound also holds in the error arm, where the parameter count follows ok and the
        // code.
        Decoded<vs_bool_res_t> d(xdr_vs_bool_res_t, words({0, 105, VS_MAXMSGPARAMS + 1}) + tail);
        EXPECT_FALSE(d.ok);
        EXPECT_EQ(d.value.vs_bool_res_t_u.errorinfo.params.params_val, nullptr);
    }
    {
        // The decoded type is itself a pointer, so the value as a whole stays null.
        Decoded<vs_lpstr_t> d(xdr_vs_lpstr_t, words({VS_MAXSTRING + 1}) + tail);
        EXPECT_FALSE(d.ok);
        EXPECT_EQ(d.value, nullptr);
    }
    {
        // The length sits deep in the answer: ok, 136 zero bytes and a word of 1 come first, so it
        // starts at byte 144. A change in the size of the fields before it would move it, and the
        // test would no longer reach the string's bound.
        Decoded<vs_serviceparameter2_res_t> d(xdr_vs_serviceparameter2_res_t,
                                              words({1}) + Bytes(128 + 4 + 4, 0) + words({1, VS_MAXSTRING + 1}) + tail);
        EXPECT_FALSE(d.ok);
    }
}

// A count within the bound whose elements are missing fails; what was
// allocated is released with the value (checked by the leak detector).
TEST(TelvoXdr, TruncatedAnswersFail) {
    // Three elements are announced and one is there.
    Decoded<vs_ulist_res_t> l(xdr_vs_ulist_res_t, words({1, 3, 7}));
    EXPECT_FALSE(l.ok);
    // 44 of the 48 bytes: the count and the first fields of the parameter are read, but its end is
    // cut off.
    Decoded<vs_bool_res_t> e(xdr_vs_bool_res_t, Bytes(kError105.begin(), kError105.end() - 4));
    EXPECT_FALSE(e.ok);
    // Five bytes need eight on the wire with their padding, and only four follow.
    Decoded<vs_cookie_t> c(xdr_vs_cookie_t, words({5, 0}));
    EXPECT_FALSE(c.ok);
}

TEST(TelvoXdr, CAndCppSeeTheSameLayout) {
    EXPECT_EQ(telvoidl_c_sizeof_errormsginfo(), sizeof(vs_errormsginfo_t));
    EXPECT_EQ(telvoidl_c_sizeof_eginfo2(), sizeof(vs_eginfo2_t));
    EXPECT_EQ(telvoidl_c_sizeof_bool_res(), sizeof(vs_bool_res_t));
    // Equal sizes alone would not show two fields swapped or padded differently, so one offset is
    // compared as well.
    EXPECT_EQ(telvoidl_c_offsetof_bg_master(), offsetof(vs_bg_t, master));
    // Checked at compile time: these types take four bytes in memory, as much as one word on the
    // wire, so no ttl is cut when it is sent.
    static_assert(sizeof(vs_bool_t) == 4);
    static_assert(sizeof(vs_btzus_t) == 4);
    static_assert(sizeof(vs_ncinfo_t::ttl) == 4);
}
