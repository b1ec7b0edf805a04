/*
 * Installs on the current fake server the answers that the dialog and its pages ask for. Most
 * handlers are fixed candidate lists; the others read the fixture's fields when they are called,
 * so a test can change a field after going online. Record writes of the three record types are
 * noted in sent1, sent2 or sent3 and then meet in one function that counts them, fails the chosen
 * one and updates `stored`. Reads go to the same `stored`, so a later read sees an earlier write.
 * What a handler hands out is allocated for the caller to free.
 */
#include "peer_fixture.h"

namespace peerdlg_test {

namespace {
// Besides the failing write, the record reads answer this for an id that is not in `stored`.
constexpr HRESULT E_WRITE = platform::com::make_hresult(0x80040155);
}

// Needs `server_` to be set and has to run again for each new server, as online() does. It does
// not empty the sent lists or reset the count of record writes, so both run on when a test goes
// online twice.
void PeerTest::serve() {
  FakeTelvo& s = *server_.get();
  s.answer<&ITelvo::OpenSession>(S_OK);
  s.answer<&ITelvo5::OpenSession2>(S_OK);
  s.answer<&ITelvo13::OpenSession3>(S_OK);
  s.answer<&ITelvo::CloseSession>(S_OK);
  // The call-number completion: the free numbers that begin with the typed start.
  s.on<&ITelvo6::rnrcompletionsearch_begin>([this](vs_rnrcompletionsearchfilter_t* f, vs_cookie_t** out) {
    // The length is capped at 4 because a full field need not end in a null. The start is kept in
    // the fixture since the next call receives just the cookie: "1" will find 12 and 13 among the
    // default free numbers.
    completion_start_ = std::string(f->rnrstart.tlnrnr, strnlen(f->rnrstart.tlnrnr, 4));
    vs_cookie_t c{};
    c.cookie.cookie_len = 1;
    c.cookie.cookie_val = static_cast<char*>(com::CoTaskMemAlloc(1));
    // This one byte is the whole state of the search: '0' means that nothing has been read yet,
    // '1' that the list has been handed out.
    c.cookie.cookie_val[0] = '0';
    *out = task_copy(c);
    return S_OK;
  });
  s.on<&ITelvo6::rnrcompletionsearch_next>(
      [this](vs_rnrcompletionsearch_next_arg_t* arg, vs_rnrcompletionsearchinfolistinfo_t** out) {
        const bool first = arg->cookie.cookie.cookie_val[0] == '0';
        std::vector<vs_tlnrnr_t> list;
        // The first call returns all matches together; a call with the cookie '1' gets an empty
        // list, so a caller that reads on until nothing comes does end.
        for (const std::string& n : free_numbers)
          if (first && n.starts_with(completion_start_)) list.push_back(code(n.c_str()));
        auto* info = task_copy(vs_rnrcompletionsearchinfolistinfo_t{});
        info->cookie.cookie.cookie_len = 1;
        info->cookie.cookie.cookie_val = static_cast<char*>(com::CoTaskMemAlloc(1));
        info->cookie.cookie.cookie_val[0] = '1';
        vs_rnrlist_t* l = task_list<vs_rnrlist_t>(list);
        // The answer embeds the list by value, while task_list returns a pointer to one. The list
        // structure is copied over and its own block released.
        info->rnrlist = *l;
        com::CoTaskMemFree(l);
        *out = info;
        return S_OK;
      });
  s.on<&ITelvo6::rnrcompletionsearch_end>([](vs_cookie_t*, vs_bool_t** out) { return *out = task_copy(vs_bool_true), S_OK; });
  // The system names no codec of its own: the built-in names stand.
  s.on<&ITelvo13::codecsearch_begin>([](unsigned, vs_cookie_t** out) { return *out = task_copy(vs_cookie_t{}), S_OK; });
  s.on<&ITelvo13::codecsearch_next>([](vs_cookie_t*, unsigned, telvo::vs_codecsearchinfo_t** out) {
    return *out = task_copy(telvo::vs_codecsearchinfo_t{}), S_OK;
  });
  s.answer<&ITelvo13::codecsearch_end>(S_OK);
  s.on<&ITelvo::sysparam_get>([this](vs_sysparam_t p, unsigned** out) {
    // Any parameter not named below gets 24. The length limits are 4, in line with the four
    // characters read by the number search.
    unsigned v = 24;
    if (p == VS_SYSPARAM_MAX_BELKZ_VAL || p == VS_SYSPARAM_MAX_RBELKZ_VAL) v = 64;
    if (p == VS_SYSPARAM_MAX_TLNRNR_LEN || p == VS_SYSPARAM_MAX_LKZ_LEN || p == VS_SYSPARAM_MAX_TEI_LEN) v = 4;
    if (p == VS_SYSPARAM_MAX_QSIGIPMAXIPCONN_VAL) v = max_connections;
    *out = task_copy(v);
    return S_OK;
  });
  // The argument is not looked at: each extended parameter is answered with max_connections.
  s.on<&ITelvo6::sysparamex_get>([this](vs_sysparamex_get_arg_t*, unsigned** out) {
    *out = task_copy(max_connections);
    return S_OK;
  });
  // The one module matches what connection() enters: id 31, frame 1, slot 5. Both generations of
  // the module list share this helper, which they capture by value because their handlers outlive
  // serve().
  auto modules = [](vs_bglist_t** out) {
    vs_bg_t bg{};
    bg.bgid = id_of(31);
    bg.r = 1;
    bg.e = 5;
    bg.typ = static_cast<vs_bgtyp_t>(1);
    *out = task_list<vs_bglist_t>(std::vector<vs_bg_t>{bg});
    return S_OK;
  };
  s.on<&ITelvo6::bglist_get2>([modules](vs_bgmask2_t, vs_bglist_t** out) { return modules(out); });
  s.on<&ITelvo2::bglist_get>([modules](unsigned, vs_bglist_t** out) { return modules(out); });
  s.on<&ITelvo5::sbginfo3_get>([this](vs_id_t id, vs_sbginfo3_t** out) {
    vs_sbginfo3_t info{};
    info.bgid = id;
    info.sbgflags = voip_module ? 1 : 0;
    put(info.sbgipinfo2.voipinfo.ipaddr.ipaddr, "192.168.10.30");
    *out = task_copy(info);
    return S_OK;
  });
  // Context 2 gets 5010 and 5020, any other 6000 and 6010. The port 5000 of connection() is thus
  // not among its own candidates, while its partner port 6000 is in the other list.
  s.on<&ITelvo5::portaddrlist_get_cand>([](vs_portaddrlist_get_cand_arg_t* arg, vs_ulist_t** out) {
    *out = task_list<vs_ulist_t>(arg->kontext == 2 ? std::vector<unsigned>{5010, 5020} : std::vector<unsigned>{6000, 6010});
    return S_OK;
  });
  s.on<&ITelvo3::voipcodeclist_get_cand>([this](vs_voipcodeclist_get_cand_arg_t*, vs_voipcodeclist_t** out) {
    *out = task_list<vs_voipcodeclist_t>(codecs);
    return S_OK;
  });
  s.on<&ITelvo3::packetsizelist_get_cand>([this](vs_voipcodec_t, vs_packetsizelist_t** out) {
    *out = task_list<vs_packetsizelist_t>(packet_sizes);
    return S_OK;
  });
  s.on<&ITelvo::lminfo_get>([this](vs_lm_t* lm, vs_lminfo_t** out) {
    vs_lminfo_t info{};
    info.lm = *lm;
    info.enabled = bandwidth_management ? vs_bool_true : vs_bool_false;
    *out = task_copy(info);
    return S_OK;
  });
  // Sets the same flag that lminfo_get reports, so the dialog sees its own change at the next
  // read.
  s.on<&ITelvo::lminfo_set>([this](vs_lminfo_t* in, vs_bool_t** out) {
    bandwidth_management = in->enabled == vs_bool_true;
    *out = task_copy(vs_bool_true);
    return S_OK;
  });
  // The first generation's computation: the system answers from the same rate table.
  s.on<&ITelvo6::qsigipbw_get>([](vs_qsigipinfo_t* in, vs_qsigipinfo_t** out) {
    vs_qsigipinfo_t r = *in;
    frvtools::compute_qsigip_bandwidth(r);
    *out = task_copy(r);
    return S_OK;
  });
  // Plain whole-number division and not the rate table: a bandwidth of 700 gives 7 and 14, and 750
  // would give 7 and 15.
  s.on<&ITelvo11::qsigipbw2_get>([](vs_qsigipinfo3_t* in, vs_qsigipinfo3_t** out) {
    vs_qsigipinfo3_t r = *in;
    r.minipconn = in->bandbreite / 100;
    r.maxipconn = in->bandbreite / 50;
    *out = task_copy(r);
    return S_OK;
  });
  s.on<&ITelvo5::gganrlist_get_cand>([](vs_gganrlist_get_cand_arg_t*, vs_ulist_t** out) {
    *out = task_list<vs_ulist_t>(std::vector<unsigned>{0, 1, 2});
    return S_OK;
  });
  s.on<&ITelvo5::keepalivelist_get_cand>([](vs_keepalivelist_get_cand_arg_t*, vs_ulist_t** out) {
    *out = task_list<vs_ulist_t>(std::vector<unsigned>{60, 120, 300});
    return S_OK;
  });
  s.on<&ITelvo::verkehrsrichtunglist_get_cand>([](vs_xltgtyp_t, vs_verkehrsrichtunglist_t** out) {
    *out = task_list<vs_verkehrsrichtunglist_t>(std::vector<vs_verkehrsrichtung_t>{VS_VERK_GEH_KOM_E, VS_VERK_GEH_KOM_F});
    return S_OK;
  });
  s.on<&ITelvo::protokolllist_get_cand>([](vs_xltgtyp_t, vs_protokolllist_t** out) {
    *out = task_list<vs_protokolllist_t>(std::vector<vs_protokoll_t>{VS_PROTOKOLL_PTN_QSIG});
    return S_OK;
  });
  s.on<&ITelvo5::protokollexlist_get_cand>([](vs_xltgtyp_t, vs_protokollexlist_t** out) {
    *out = task_list<vs_protokollexlist_t>(std::vector<vs_protokollex_t>{VS_PROTOKOLLEX_VPN1});
    return S_OK;
  });
  s.on<&ITelvo::konfiglist_get_cand>([](vs_xltgtyp_t, vs_konfiglist_t** out) {
    *out = task_list<vs_konfiglist_t>(std::vector<vs_konfig_t>{VS_KONFIG_PTP});
    return S_OK;
  });
  s.on<&ITelvo5::betriebsartlist_get_cand>([](vs_xltgtyp_t, vs_betriebsartlist_t** out) {
    *out = task_list<vs_betriebsartlist_t>(
        std::vector<vs_betriebsart_t>{VS_BETRIEBSART_DAUERAKTIV, VS_BETRIEBSART_NICHT_DAUERAKTIV});
    return S_OK;
  });
  s.on<&ITelvo5::amtsberlist_get_cand>([](vs_xltgtyp_t, vs_amtsberlist_t** out) {
    *out = task_list<vs_amtsberlist_t>(std::vector<vs_amtsber_t>{VS_AMTSBER_STUFE0, VS_AMTSBER_STUFE1});
    return S_OK;
  });
  s.on<&ITelvo::fvlayerlist_get_cand>([](vs_xltgtyp_t, vs_fvlayerlist_t** out) {
    *out = task_list<vs_fvlayerlist_t>(std::vector<vs_fvlayer_t>{VS_FVLAYER_XXS, VS_FVLAYER_XXM});
    return S_OK;
  });
  s.on<&ITelvo::belegungsartlist_get_cand>([](vs_xltgtyp_t, vs_belegungsartlist_t** out) {
    *out = task_list<vs_belegungsartlist_t>(
        std::vector<vs_belegungsart_t>{static_cast<vs_belegungsart_t>(2), static_cast<vs_belegungsart_t>(4)});
    return S_OK;
  });
  // The defaults of a new code: kind 2, which is in the candidate list above, and mask 1, which
  // the page shows as an "X" for tenant 1.
  s.on<&ITelvo::belkzinfo_default>([](vs_xltgtyp_t, vs_belkzinfo_t** out) {
    vs_belkzinfo_t b{};
    b.belegungsart = static_cast<vs_belegungsart_t>(2);
    b.wahlbewmask = 1;
    *out = task_copy(b);
    return S_OK;
  });
  s.on<&ITelvo::rbelkzinfo_default>([](vs_xltgtyp_t, vs_rbelkzinfo_t** out) {
    vs_rbelkzinfo_t r{};
    r.vbfirma1 = 1;
    *out = task_copy(r);
    return S_OK;
  });
  s.on<&ITelvo::rnrlist_get>([this](vs_rnrlist_get_arg_t, vs_rnrlist_t** out) {
    std::vector<vs_tlnrnr_t> codes;
    for (const auto& b : belkz) codes.push_back(b.belkz);
    *out = task_list<vs_rnrlist_t>(codes);
    return S_OK;
  });
  // The id is ignored, so a test's codes are returned whatever trunk group is asked for.
  s.on<&ITelvo::belkzinfolist_get>([this](vs_id_t, vs_belkzinfolist_t** out) {
    *out = task_list<vs_belkzinfolist_t>(belkz);
    return S_OK;
  });
  s.on<&ITelvo::rbelkzinfolist_get>([this](vs_id_t, vs_rbelkzinfolist_t** out) {
    *out = task_list<vs_rbelkzinfolist_t>(rbelkz);
    return S_OK;
  });
  // The write is noted but `belkz` stays as it was, so a list read afterwards still has the old
  // codes.
  s.on<&ITelvo::belkzinfo_set>([this](vs_belkzinfo_t* in, vs_bool_t** out) {
    belkz_set.push_back(*in);
    *out = task_copy(vs_bool_true);
    return S_OK;
  });
  s.on<&ITelvo::belkzinfo_unset>([this](vs_belkzinfo_t* in, vs_bool_t** out) {
    belkz_unset.push_back(*in);
    *out = task_copy(vs_bool_true);
    return S_OK;
  });
  // Backward seizures have no list of their own in the fixture; their writes can be seen through
  // writes().
  s.on<&ITelvo::rbelkzinfo_set>([](vs_rbelkzinfo_t*, vs_bool_t** out) { return *out = task_copy(vs_bool_true), S_OK; });
  s.on<&ITelvo::rbelkzinfo_unset>([](vs_rbelkzinfo_t*, vs_bool_t** out) { return *out = task_copy(vs_bool_true), S_OK; });
  s.on<&ITelvo10::swschalter3_get>([](vs_id_t id, vs_swschalter3_t** out) {
    vs_swschalter3_t t{};
    // The text is made from the id, so id 101 gives "SW-101".
    std::snprintf(reinterpret_cast<char*>(t.swschalter), sizeof t.swschalter, "SW-%u", key_of(id));
    *out = task_copy(t);
    return S_OK;
  });
  s.on<&ITelvo10::swschalter3_set>([this](vs_id_t, vs_swschalter3_t* in, vs_swschalter3_t** out) {
    sent_switches.push_back(*in);
    *out = task_copy(*in);
    return S_OK;
  });
  // The pointer leads into `stored` and is good only until that vector changes; callers use it at
  // once.
  auto find = [this](const vs_id_t& id) -> vs_qsigipinfo3_t* {
    for (auto& r : stored)
      if (key_of(r.qsigipid) == key_of(id)) return &r;
    return nullptr;
  };
  auto write = [this, find](const vs_qsigipinfo3_t& r) {
    // Compared before it is increased, the count makes 0 fail the first write and 1 the second;
    // the default -1 fails none. It runs across all three record types, and a failed write counts
    // too.
    if (record_writes_++ == fail_record_write_at) return E_WRITE;
    // An id that is not stored is no error: nothing is replaced, yet the write succeeds.
    if (vs_qsigipinfo3_t* old = find(r.qsigipid)) *old = r;
    return S_OK;
  };
  s.on<&ITelvo11::qsigipinfo3_get>([find](vs_id_t id, vs_qsigipinfo3_t** out) {
    const vs_qsigipinfo3_t* r = find(id);
    if (!r) return E_WRITE;
    *out = task_copy(*r);
    return S_OK;
  });
  s.on<&ITelvo8::qsigipinfo2_get>([find](vs_id_t id, vs_qsigipinfo2_t** out) {
    const vs_qsigipinfo3_t* r = find(id);
    if (!r) return E_WRITE;
    // `stored` keeps the widest record type, so this older read narrows it on the way out.
    vs_qsigipinfo2_t n{};
    *out = task_copy(frvpeerdlg::ReduceQsigipRecordEx(n, *r));
    return S_OK;
  });
  s.on<&ITelvo11::qsigipinfo3_set>([this, write](vs_qsigipinfo3_t* in, vs_qsigipinfo3_t** out) {
    // Noted before the outcome is known, so a refused write is in the list as well. `out` is
    // filled on success alone.
    sent3.push_back(*in);
    const HRESULT hr = write(*in);
    if (hr == S_OK) *out = task_copy(*in);
    return hr;
  });
  s.on<&ITelvo8::qsigipinfo2_set>([this, write](vs_qsigipinfo2_t* in, vs_qsigipinfo2_t** out) {
    sent2.push_back(*in);
    // The record is widened into a zeroed one, which then replaces the stored record whole;
    // nothing is merged with the earlier values.
    vs_qsigipinfo3_t wide{};
    const HRESULT hr = write(frvpeerdlg::CopyQsigipRecordEx(wide, *in));
    if (hr == S_OK) *out = task_copy(*in);
    return hr;
  });
  s.on<&ITelvo5::qsigipinfo_set>([this, write](vs_qsigipinfo_t* in, vs_qsigipinfo_t** out) {
    sent1.push_back(*in);
    vs_qsigipinfo2_t mid{};
    vs_qsigipinfo3_t wide{};
    // The oldest type is widened in two steps, first to the second type and then to the third, to
    // reach the common write.
    const HRESULT hr = write(frvpeerdlg::CopyQsigipRecordEx(wide, frvpeerdlg::CopyQsigipRecord(mid, *in)));
    if (hr == S_OK) *out = task_copy(*in);
    return hr;
  });
}

}  // namespace peerdlg_test
