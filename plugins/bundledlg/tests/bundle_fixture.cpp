/*
 * Plays the server side of the dialog tests out of plain fixture members. SetUp fills the records,
 * then online() builds the fake server, has serve() install its answers, and registers it as the
 * class that clients create. The answers read the fixture when they are called, so a test may
 * change a record, a limit or `failing` after online(). Accepted writes mostly go back into the
 * same members, so a later read returns them. writes() and sessions() go through server_, so
 * online() must have run first.
 */
#include "bundle_fixture.h"

namespace bundledlg_test {

// Keeps three fields in step with the type. VS_XLTGTYP_S2MFV gives VS_ANTYP_FV and layer 0,
// VS_XLTGTYP_S0MSN gives VS_ANTYP_S0MSN and VS_FVLAYER_NONE, and a type named in neither test,
// such as VS_XLTGTYP_ASH, falls through to VS_ANTYP_AS with no layer.
vs_bndlinfoX_t trunk_group(vs_xltgtyp_t type) {
  vs_bndlinfoX_t r{};
  vs_bndlinfo2_t& b = r.bndlinfo2;
  b.bndlid = id_of(101);
  b.xltgtyp = type;
  const bool tie = type == VS_XLTGTYP_S0FV || type == VS_XLTGTYP_S2MFV;
  b.antyp = type == VS_XLTGTYP_S0MSN ? VS_ANTYP_S0MSN : tie ? VS_ANTYP_FV : VS_ANTYP_AS;
  put(b.intrnr.lkz.lkz, "49");
  put(b.intrnr.natrnr.onkz.onkz, "711");
  put(b.intrnr.natrnr.rnr.rnr, "4711");
  b.vkr = VS_VERK_GEH_KOM_E;
  b.bndlnr = 1;
  b.anzxltg = 2;
  b.fvlayer = tie ? static_cast<vs_fvlayer_t>(0) : VS_FVLAYER_NONE;
  b.durchwahl = VS_TRISTATE_OFF;
  return r;
}

void BundleTest::SetUp() {
  CoreTest::SetUp();
  platform::registry::testing::use_memory_store();
  // System parameters are cached across calls, so without this a limit read in an earlier test
  // would still apply. A test that changes max_codes after a sheet has been shown must reset the
  // cache again.
  frvtools::testing::reset_sysparam_cache();
  scope_ = std::make_unique<ui::HostScope>(host);
  module_ = std::make_unique<ui::ModuleScope>(frvbundledlg::module_resources());
  stored = trunk_group();
  digital.bndlid = stored.bndlinfo2.bndlid;
  // The identification starts equal to the access number. The sheet carries a changed access
  // number over to it only while the two agree, so a test of the other case must set them apart.
  digital.eurornr = stored.bndlinfo2.intrnr;
  digital.protokoll = static_cast<vs_protokoll_t>(1);
  digital.tei = 0;
  // Each position holds a different character, here and in the switches below, so a shifted or
  // swapped copy shows in a comparison.
  put(digital.swschalter2.swschalter2, "0123456789ABCDEFGHIJ");
  put(switches.swschalter, "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ");
  analogue.bndlid = stored.bndlinfo2.bndlid;
  analogue.amtsber = VS_AMTSBER_STUFE0;
  analogue.gganr = 2;
}

// Undoes the set-up backwards: the module's resources go before the host, and the registration
// goes before the server it hands out. The base class comes last.
void BundleTest::TearDown() {
  module_.reset();
  scope_.reset();
  registration_.reset();
  server_.reset();
  CoreTest::TearDown();
}

// Ends the host early, for a test that needs it gone. The reset in TearDown then finds an empty
// pointer and does nothing.
void BundleTest::release_host() { scope_.reset(); }

// May be called several times in one test. Each call makes a new server with an empty call list,
// while the records and the sent lists stay as they are, so a loop over versions must reset those
// itself.
void BundleTest::online(int version, int interfaces) {
  FRVOZKRELEASEINFO release{};
  // The release table counts from 0, so version 15 is entry 14 and version must be at least 1. A
  // failed assertion leaves only this function; the test itself runs on.
  ASSERT_EQ(FrvGetOzkReleaseInfo(static_cast<size_t>(version - 1), release), S_OK);
  // Zero for `interfaces` means those of `version`. Another value gives a system whose release and
  // whose server's interfaces disagree.
  server_ = make_fake<FakeTelvo>(answers_of(interfaces ? interfaces : version));
  serve();
  system_ = make_online(release.uMajor, release.uMinor);
  registration_ = std::make_unique<FakeClassRegistration>(FrvGetBestTelvoCLSID(), server_->unknown());
}

// Works from the server's call list, so a refused write counts too: a failing hkzbndlinfoex_set
// tried by Apply and then by OK appears twice. "_unset" needs its own test because it does not end
// in "_set".
std::vector<std::string> BundleTest::writes() const {
  std::vector<std::string> out;
  for (const auto& c : server_->calls())
    if (c.name.ends_with("_set") || c.name.ends_with("_unset") || c.name.starts_with("bndl_create")) out.push_back(c.name);
  return out;
}

// Each generation of the interface opens sessions by its own method, so the sum holds whichever
// one the client picked.
size_t BundleTest::sessions() const {
  return server_->count("OpenSession") + server_->count("OpenSession2") + server_->count("OpenSession3");
}

// Installs one answer per method. The server holds a single trunk group, so the reads of its
// records ignore the id they are given.
void BundleTest::serve() {
  FakeTelvo& s = *server_.get();
  // A refused call returns this failure code before anything is recorded or stored, and leaves its
  // out pointer untouched.
  const HRESULT E_REFUSED = com::make_hresult(0x80040155);
  // Looks the name up at the time of the call. Only answers that ask it can be made to fail:
  // naming swschalter3_set in `failing`, for instance, changes nothing here. The answers capture
  // it by value because they outlive this function.
  auto fails = [this](const char* name) { return failing.count(name) != 0; };
  s.answer<&ITelvo::OpenSession>(S_OK);
  s.answer<&ITelvo5::OpenSession2>(S_OK);
  s.answer<&ITelvo13::OpenSession3>(S_OK);
  s.answer<&ITelvo::CloseSession>(S_OK);
  // The trunk-group record in its three generations.
  s.on<&ITelvo15::bndlinfo3_get>([this](vs_id_t, vs_bndlinfoX_t** out) { return *out = task_copy(stored), S_OK; });
  // The assignment binds tighter than the comma, so the line fills the out pointer and then
  // returns S_OK. The same form is used throughout.
  s.on<&ITelvo5::bndlinfo2_get>([this](vs_id_t, vs_bndlinfo2_t** out) { return *out = task_copy(stored.bndlinfo2), S_OK; });
  s.on<&ITelvo::bndlinfo_get>([this](vs_id_t, vs_bndlinfo_t** out) {
    return *out = task_copy(frvbundledlg::Narrow1(stored)), S_OK;
  });
  // A default record is a trunk group of the asked type that does not exist yet, so its id and
  // number are cleared.
  auto fresh = [](vs_xltgtyp_t t) {
    vs_bndlinfoX_t r = trunk_group(t);
    r.bndlinfo2.bndlid = vs_id_t{};
    r.bndlinfo2.bndlnr = 0;
    return r;
  };
  s.on<&ITelvo15::bndlinfo3_default>([this, fresh](vs_xltgtyp_t t, vs_bndlinfoX_t** out) {
    defaults_asked.push_back(t);
    return *out = task_copy(fresh(t)), S_OK;
  });
  s.on<&ITelvo5::bndlinfo2_default>([this, fresh](vs_xltgtyp_t t, vs_bndlinfo2_t** out) {
    defaults_asked.push_back(t);
    return *out = task_copy(fresh(t).bndlinfo2), S_OK;
  });
  s.on<&ITelvo::bndlinfo_default>([this, fresh](vs_xltgtyp_t t, vs_bndlinfo_t** out) {
    defaults_asked.push_back(t);
    return *out = task_copy(frvbundledlg::Narrow1(fresh(t))), S_OK;
  });
  // The new record replaces the stored one and gets the next free id, 500 at first, and number 7.
  // The caller receives the completed record, not its own input.
  s.on<&ITelvo15::bndl_create3>([this, fails](vs_bndlinfoX_t* in, vs_bndlinfoX_t** out) {
    if (fails("bndl_create3")) return E_REFUSED;
    stored = *in;
    stored.bndlinfo2.bndlid = id_of(next_id++);
    stored.bndlinfo2.bndlnr = 7;
    *out = task_copy(stored);
    return S_OK;
  });
  // Shares the id counter with bndl_create3 but keeps the number the caller sent.
  s.on<&ITelvo5::bndl_create2>([this, fails](vs_bndlinfo2_t* in, vs_bndlinfo2_t** out) {
    if (fails("bndl_create2")) return E_REFUSED;
    stored = frvbundledlg::Widen(*in);
    stored.bndlinfo2.bndlid = id_of(next_id++);
    *out = task_copy(stored.bndlinfo2);
    return S_OK;
  });
  // The sent list takes accepted writes only, unlike writes(), which also names refused ones.
  s.on<&ITelvo15::bndlinfo3_set>([this, fails](vs_bndlinfoX_t* in) {
    if (fails("bndlinfo3_set")) return E_REFUSED;
    sent3.push_back(*in);
    stored = *in;
    return S_OK;
  });
  s.on<&ITelvo5::bndlinfo2_set>([this, fails](vs_bndlinfo2_t* in, vs_bool_t** out) {
    if (fails("bndlinfo2_set")) return E_REFUSED;
    sent2.push_back(*in);
    // The whole record is replaced by the widened one; nothing of the earlier record is merged in.
    stored = frvbundledlg::Widen(*in);
    return *out = task_copy(vs_bool_true), S_OK;
  });
  // The oldest form is only recorded. The stored record stays as it was, so a read after this
  // write returns the earlier values; a test checks sent1 instead.
  s.on<&ITelvo::bndlinfo_set>([this, fails](vs_bndlinfo_t* in, vs_bool_t** out) {
    if (fails("bndlinfo_set")) return E_REFUSED;
    sent1.push_back(*in);
    return *out = task_copy(vs_bool_true), S_OK;
  });
  // The digital record in its three generations and the switches.
  s.on<&ITelvo::sxxbndlinfoex_get>([this](vs_id_t, vs_sxxbndlinfoex_t** out) {
    // The digital record is held in its newest form and narrowed for each older read, so one
    // member serves all three generations.
    return *out = task_copy(frvbundledlg::NarrowSxx1(digital)), S_OK;
  });
  s.on<&ITelvo2::sxxbndlinfoex2_get>([this](vs_id_t, vs_sxxbndlinfoex2_t** out) {
    return *out = task_copy(frvbundledlg::NarrowSxx2(digital)), S_OK;
  });
  s.on<&ITelvo3::sxxbndlinfoex3_get>([this](vs_id_t, vs_sxxbndlinfoex3_t** out) { return *out = task_copy(digital), S_OK; });
  s.on<&ITelvo3::sxxbndlinfoex3_default>([this](vs_xltgtyp_t, vs_sxxbndlinfoex3_t** out) {
    vs_sxxbndlinfoex3_t d = digital;
    d.bndlid = vs_id_t{};
    return *out = task_copy(d), S_OK;
  });
  // The two older writes are recorded without touching `digital`; only sxxbndlinfoex3_set changes
  // what later reads return.
  s.on<&ITelvo::sxxbndlinfoex_set>([this](vs_sxxbndlinfoex_t* in, vs_bool_t** out) {
    sxx1.push_back(*in);
    return *out = task_copy(vs_bool_true), S_OK;
  });
  s.on<&ITelvo2::sxxbndlinfoex2_set>([this](vs_sxxbndlinfoex2_t* in, vs_bool_t** out) {
    sxx2.push_back(*in);
    return *out = task_copy(vs_bool_true), S_OK;
  });
  s.on<&ITelvo3::sxxbndlinfoex3_set>([this, fails](vs_sxxbndlinfoex3_t* in, vs_bool_t** out) {
    if (fails("sxxbndlinfoex3_set")) return E_REFUSED;
    sxx3.push_back(*in);
    digital = *in;
    return *out = task_copy(vs_bool_true), S_OK;
  });
  s.on<&ITelvo10::swschalter3_get>([this](vs_id_t, vs_swschalter3_t** out) { return *out = task_copy(switches), S_OK; });
  s.on<&ITelvo10::swschalter3_set>([this](vs_id_t, vs_swschalter3_t* in, vs_swschalter3_t** out) {
    switches = *in;
    return *out = task_copy(switches), S_OK;
  });
  // The analogue record.
  s.on<&ITelvo::hkzbndlinfoex_get>([this, fails](vs_id_t, vs_hkzbndlinfoex_t** out) {
    if (fails("hkzbndlinfoex_get")) return E_REFUSED;
    return *out = task_copy(analogue), S_OK;
  });
  s.on<&ITelvo::hkzbndlinfoex_default>([](vs_hkzbndlinfoex_t** out) { return *out = task_copy(vs_hkzbndlinfoex_t{}), S_OK; });
  s.on<&ITelvo::hkzbndlinfoex_set>([this, fails](vs_hkzbndlinfoex_t* in, vs_bool_t** out) {
    if (fails("hkzbndlinfoex_set")) return E_REFUSED;
    analogue = *in;
    return *out = task_copy(vs_bool_true), S_OK;
  });
  // Access codes and backward-seizure codes.
  s.on<&ITelvo::belkzinfolist_get>([this](vs_id_t, vs_belkzinfolist_t** out) {
    return *out = task_list<vs_belkzinfolist_t>(codes), S_OK;
  });
  s.on<&ITelvo::rbelkzinfolist_get>([this](vs_id_t, vs_rbelkzinfolist_t** out) {
    return *out = task_list<vs_rbelkzinfolist_t>(backward), S_OK;
  });
  // A code is held once: setting it drops the entry with the same code and appends the new one.
  // With 90 and 91 held, setting 90 again leaves 91, 90. The comparison covers four bytes
  // including the padding, so codes must be zero-filled as code() does, and it ignores the trunk
  // group's id.
  s.on<&ITelvo::belkzinfo_set>([this, fails](vs_belkzinfo_t* in, vs_bool_t** out) {
    if (fails("belkzinfo_set")) return E_REFUSED;
    belkz_set.push_back(*in);
    std::erase_if(codes, [&](const vs_belkzinfo_t& b) { return std::memcmp(b.belkz.tlnrnr, in->belkz.tlnrnr, 4) == 0; });
    codes.push_back(*in);
    return *out = task_copy(vs_bool_true), S_OK;
  });
  s.on<&ITelvo::belkzinfo_unset>([this](vs_belkzinfo_t* in, vs_bool_t** out) {
    // Refuses one chosen code while others can still be removed, which `failing` cannot do since
    // it works on whole methods.
    if (text_of(in->belkz.tlnrnr) == refuse_unset) return E_REFUSED;
    // The system refuses to remove a code it does not hold.
    if (std::none_of(codes.begin(), codes.end(),
                     [&](const vs_belkzinfo_t& b) { return std::memcmp(b.belkz.tlnrnr, in->belkz.tlnrnr, 4) == 0; }))
      return E_REFUSED;
    belkz_unset.push_back(*in);
    std::erase_if(codes, [&](const vs_belkzinfo_t& b) { return std::memcmp(b.belkz.tlnrnr, in->belkz.tlnrnr, 4) == 0; });
    return *out = task_copy(vs_bool_true), S_OK;
  });
  s.on<&ITelvo::rbelkzinfo_set>([this](vs_rbelkzinfo_t* in, vs_bool_t** out) {
    std::erase_if(backward, [&](const vs_rbelkzinfo_t& b) { return std::memcmp(b.rbelkz.tlnrnr, in->rbelkz.tlnrnr, 4) == 0; });
    backward.push_back(*in);
    return *out = task_copy(vs_bool_true), S_OK;
  });
  // Unlike an access code, a backward-seizure code that is not held is removed without an error.
  s.on<&ITelvo::rbelkzinfo_unset>([this](vs_rbelkzinfo_t* in, vs_bool_t** out) {
    std::erase_if(backward, [&](const vs_rbelkzinfo_t& b) { return std::memcmp(b.rbelkz.tlnrnr, in->rbelkz.tlnrnr, 4) == 0; });
    return *out = task_copy(vs_bool_true), S_OK;
  });
  // The same kind and mask that belkz() gives by default, so a code added through the dialog
  // starts like one a test puts in.
  s.on<&ITelvo::belkzinfo_default>([](vs_xltgtyp_t, vs_belkzinfo_t** out) {
    vs_belkzinfo_t b{};
    b.belegungsart = static_cast<vs_belegungsart_t>(2);
    b.wahlbewmask = 16;
    return *out = task_copy(b), S_OK;
  });
  s.on<&ITelvo::rbelkzinfo_default>([](vs_xltgtyp_t, vs_rbelkzinfo_t** out) {
    vs_rbelkzinfo_t r{};
    r.vbfirma1 = 1;
    return *out = task_copy(r), S_OK;
  });
  s.on<&ITelvo::rnrlist_get>([this](vs_rnrlist_get_arg_t, vs_rnrlist_t** out) {
    return *out = task_list<vs_rnrlist_t>(free_numbers), S_OK;
  });
  // The call-number completion: the free codes that begin with the typed start.
  s.on<&ITelvo6::rnrcompletionsearch_begin>([this](vs_rnrcompletionsearchfilter_t* f, vs_cookie_t** out) {
    completion_start_ = std::string(f->rnrstart.tlnrnr, strnlen(f->rnrstart.tlnrnr, 4));
    vs_cookie_t c{};
    c.cookie.cookie_len = 1;
    c.cookie.cookie_val = static_cast<char*>(com::CoTaskMemAlloc(1));
    c.cookie.cookie_val[0] = '0';
    return *out = task_copy(c), S_OK;
  });
  s.on<&ITelvo6::rnrcompletionsearch_next>(
      [this](vs_rnrcompletionsearch_next_arg_t* arg, vs_rnrcompletionsearchinfolistinfo_t** out) {
        // The cookie tells the rounds apart: '0' from the begin call yields the matches, '1' from
        // this answer yields an empty list. With 95 and 96 free and "9" typed, the first round
        // gives both and the next gives none.
        const bool first = arg->cookie.cookie.cookie_val[0] == '0';
        std::vector<vs_tlnrnr_t> list;
        for (const std::string& n : free_codes)
          if (first && n.starts_with(completion_start_)) list.push_back(code(n.c_str()));
        auto* info = task_copy(vs_rnrcompletionsearchinfolistinfo_t{});
        info->cookie.cookie.cookie_len = 1;
        info->cookie.cookie.cookie_val = static_cast<char*>(com::CoTaskMemAlloc(1));
        info->cookie.cookie.cookie_val[0] = '1';
        vs_rnrlist_t* l = task_list<vs_rnrlist_t>(list);
        info->rnrlist = *l;
        // Frees only the outer record. Its contents were copied into info->rnrlist, which now owns
        // what they point to.
        com::CoTaskMemFree(l);
        *out = info;
        return S_OK;
      });
  s.on<&ITelvo6::rnrcompletionsearch_end>([](vs_cookie_t*, vs_bool_t** out) { return *out = task_copy(vs_bool_true), S_OK; });
  // Candidate lists, firms and limits.
  s.on<&ITelvo6::antyplist_get_cand3>([](vs_antyplist_get_cand3_arg_t*, vs_antyplist_t** out) {
    return *out = task_list<vs_antyplist_t>(std::vector<vs_antyp_t>{VS_ANTYP_AS, VS_ANTYP_FV, VS_ANTYP_S0MSN}), S_OK;
  });
  // The older candidate roads, which the offline server does not serve.
  s.on<&ITelvo5::antyplist_get_cand2>([](vs_antyplist_get_cand2_arg_t*, vs_antyplist_t** out) {
    return *out = task_list<vs_antyplist_t>(std::vector<vs_antyp_t>{VS_ANTYP_AS, VS_ANTYP_FV}), S_OK;
  });
  s.on<&ITelvo::antyplist_get_cand>([](vs_xltgtyp_t, vs_antyplist_t** out) {
    return *out = task_list<vs_antyplist_t>(std::vector<vs_antyp_t>{VS_ANTYP_AS}), S_OK;
  });
  s.on<&ITelvo::verkehrsrichtunglist_get_cand>([](vs_xltgtyp_t, vs_verkehrsrichtunglist_t** out) {
    return *out = task_list<vs_verkehrsrichtunglist_t>(
               std::vector<vs_verkehrsrichtung_t>{VS_VERK_KOM, VS_VERK_GEH_KOM_E, VS_VERK_GEH_KOM_F}),
           S_OK;
  });
  // Leaves out 1, the number trunk_group() gives the group itself.
  s.on<&ITelvo::ubndlnrlist_get_cand>([](vs_id_t, vs_ulist_t** out) {
    return *out = task_list<vs_ulist_t>(std::vector<unsigned>{0, 2, 3}), S_OK;
  });
  s.on<&ITelvo::belegungsartlist_get_cand>([](vs_xltgtyp_t, vs_belegungsartlist_t** out) {
    return *out = task_list<vs_belegungsartlist_t>(std::vector<vs_belegungsart_t>{static_cast<vs_belegungsart_t>(2)}), S_OK;
  });
  // Must contain the protocol SetUp puts into the digital record.
  s.on<&ITelvo::protokolllist_get_cand>([](vs_xltgtyp_t, vs_protokolllist_t** out) {
    return *out = task_list<vs_protokolllist_t>(std::vector<vs_protokoll_t>{static_cast<vs_protokoll_t>(1)}), S_OK;
  });
  s.on<&ITelvo5::protokollexlist_get_cand>([](vs_xltgtyp_t, vs_protokollexlist_t** out) {
    return *out = task_list<vs_protokollexlist_t>(std::vector<vs_protokollex_t>{static_cast<vs_protokollex_t>(0)}), S_OK;
  });
  s.on<&ITelvo::konfiglist_get_cand>([](vs_xltgtyp_t, vs_konfiglist_t** out) {
    return *out = task_list<vs_konfiglist_t>(std::vector<vs_konfig_t>{static_cast<vs_konfig_t>(1)}), S_OK;
  });
  s.on<&ITelvo::fvlayerlist_get_cand>([](vs_xltgtyp_t, vs_fvlayerlist_t** out) {
    return *out = task_list<vs_fvlayerlist_t>(std::vector<vs_fvlayer_t>{VS_FVLAYER_NONE, static_cast<vs_fvlayer_t>(0)}), S_OK;
  });
  s.on<&ITelvo::faidlist_get>([](vs_faidlist_t** out) {
    return *out = task_list<vs_faidlist_t>(std::vector<vs_id_t>{id_of(61), id_of(62)}), S_OK;
  });
  // Firm ids 61 and 62 become firm numbers 1 and 2. Other ids are answered as well, so whether a
  // firm exists is decided by the list above and not by this call.
  s.on<&ITelvo::firmainfo_get>([](vs_id_t id, vs_firmainfo_t** out) {
    vs_firmainfo_t f{};
    f.faid = id;
    f.fanr = number_of(id) - 60;
    return *out = task_copy(f), S_OK;
  });
  // Parameters without a line of their own answer 24. The length limit of 4 matches the four bytes
  // compared for codes, and the range 1 to 4 gives the analogue page its four barring groups, with
  // the 2 from SetUp inside it.
  s.on<&ITelvo::sysparam_get>([this](vs_sysparam_t p, unsigned** out) {
    unsigned v = 24;
    if (p == VS_SYSPARAM_MAX_BELKZ_VAL) v = max_codes;
    if (p == VS_SYSPARAM_MAX_RBELKZ_VAL) v = max_backward;
    if (p == VS_SYSPARAM_MAX_TLNRNR_LEN || p == VS_SYSPARAM_MAX_LKZ_LEN) v = 4;
    if (p == VS_SYSPARAM_MIN_GGAGRNR_VAL) v = 1;
    if (p == VS_SYSPARAM_MAX_GGAGRNR_VAL) v = 4;
    if (p == VS_SYSPARAM_MIN_MSN_TEI_VAL) v = min_msn_tei;
    return *out = task_copy(v), S_OK;
  });
}

}  // namespace bundledlg_test
