// A telephone system with SIP providers behind a FakeTelvo, for the plug-in's tests and its
// uishot fixture: searches hand out at most 10 providers a call; creations, writes and the
// seizure-code calls are recorded, and each kind of write can be made to fail.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "frvtools/testing/fake_telvo.h"
#include "accounts.h"
#include "provider.h"
#include "record_values.h"

namespace provider_test {

using namespace frvtools_test;
using frvprovider::ProviderRecord;
using platform::com::HRESULT;
using platform::com::S_OK;

// Builds a provider in the widest record layout; fields not set here stay zero through the value
// initialisation. Trunk type 1 gives mode 1 and DDI type 3, other types give 0 and 1. The bundle
// id is 1000 + id, so provider(1) has bundle 1001, the id the seizure entries of the sheet tests
// carry.
inline ProviderRecord provider(uint32_t id, const char* name, uint32_t trunktype = 0) {
  ProviderRecord r{};
  r.id = id_of(id);
  put(r.name.sipprovidername, name);
  r.trunktype = trunktype;
  r.uamode = trunktype == 1 ? 1 : 0;
  r.dditype = trunktype == 1 ? 3 : 1;
  r.bndlinfo.bndlid = id_of(1000 + id);
  // The same board that bglist_get_cand answers below, so the provider's board is found among the
  // candidates. Its numbers 1 and 3 are what the folder's second column shows as "1/3".
  r.bg = vs_bg_t{id_of(7), 1, 3, static_cast<vs_bgtyp_t>(0), 0};
  // The count and the array go together: with anzbelkz 1 the first entry, "80", is in use and the
  // rest are blank.
  r.anzbelkz = 1;
  put(r.arrbelkz[0].tlnrnr, "80");
  r.faid_default = id_of(501);
  r.clipnoscrmode = 0;
  return r;
}

// An account of `provider` with its incoming numbers and implicit numbers.
inline frvprovider::AccountRecord account(uint32_t id, uint32_t provider, const char* name,
                                          std::vector<const char*> incoming = {}, std::vector<const char*> numbers = {}) {
  // The strings go into the slots by position, so an empty string leaves a gap: {"20", "", "21"}
  // fills slots 0 and 2. Neither list may be longer than its array in the record, because the
  // loops index the arrays directly.
  frvprovider::AccountRecord r{};
  r.id = id_of(id);
  r.providerid = id_of(provider);
  put(r.accountname.sipaccountname, name);
  put(r.username.sipusername, "user");
  put(r.password.sipaccountpassword, "secret");
  r.active = vs_bool_true;
  r.status = static_cast<vs_sipaccstatus_t>(1);
  for (size_t i = 0; i < incoming.size(); ++i) put(r.arrdurchwahl[i].tlnrnr, incoming[i]);
  for (size_t i = 0; i < numbers.size(); ++i) put(r.arrrnr[i].tlnrnr, numbers[i]);
  return r;
}

// Builds one row of a codec table. The bounds go through a cast to unsigned, so a caller passing
// -1 for hi stores the largest unsigned value in reserve2.
inline vs_codecinfo2_t codec_row(int codec, int size, int payload, int lo, int hi) {
  vs_codecinfo2_t e{};
  e.codec = static_cast<vs_voipcodec_t>(codec);
  e.packetsize = size;
  e.payloadtype = static_cast<unsigned>(payload);
  e.reserve1 = static_cast<unsigned>(lo);
  e.reserve2 = static_cast<unsigned>(hi);
  e.context = static_cast<vs_codeccontext_t>(5);
  return e;
}

// Keeps providers in the widest layout whatever interface version is asked, and converts at the
// edge of each call. The public members are the state and the failure switches; the handlers read
// them at call time, so a test may change them after construction. The handlers capture this, so
// no scripted call may arrive once the object is gone.
class ProviderServer {
 public:
  std::vector<ProviderRecord> providers;
  std::vector<frvprovider::AccountRecord> accounts;
  std::vector<uint32_t> refused_deletes;  // account ids whose delete fails
  // The size of each account answer in call order, with the closing empty one: 45 accounts give
  // 20, 20, 5, 0.
  std::vector<size_t> account_batches;
  std::vector<size_t> batch_sizes;
  // Entries stand in call order. A refused write leaves no entry, since the handlers test their
  // failure switch before they record, and deletes are not recorded here.
  std::vector<std::string> writes;  // "set 81", "unset 80", "rset 90", "record", "codecs", "switches", "create"
  std::vector<vs_belkzinfo_t> belkz;
  std::vector<vs_rbelkzinfo_t> rbelkz;
  vs_codectable_t table{};
  // A value other than S_OK is returned as it is, with no error text set and no provider removed.
  // S_FALSE therefore plays a delete that did not happen and gave no reason.
  HRESULT delete_answer = S_OK;
  // Counted down by the codec writes of both the older and the newer interface, so 1 means that
  // the first write fails and its repetition succeeds.
  int fail_codec_writes = 0;  // the next n codec writes fail
  // Covers setting and unsetting seizure codes; the backward seizure codes are written regardless.
  bool fail_seizure = false;
  bool fail_codec_read = false;
  int fail_packet_codec = -1;  // packet sizes of this codec are refused
  // The first created provider gets id 100 and bundle 2100, away from the small ids and the
  // 1000-based bundles the tests use.
  uint32_t next_id = 100;

  // Fills three table rows and installs the handlers. A test that needs another answer calls on<>
  // on the FakeTelvo afterwards, which replaces the one set here.
  explicit ProviderServer(frvtools::testing::FakeTelvo& server) : s_(server) {
    table.codecinfo[0] = codec_row(1, 20, 8, 8, 8);
    table.codecinfo[1] = codec_row(4, 20, 18, 18, 18);
    table.codecinfo[2] = codec_row(10, 20, 101, 96, 127);
    script();
  }

 private:
  // Answers one step of the provider search, for whichever layout Convert produces. It goes on
  // from next_ and takes ten records at most; past the end it still hands out a batch, with a
  // count of 0, which is how the reader learns that the search is over. 25 providers come as 10,
  // 10, 5, 0.
  template <class Batch, class List, class Convert>
  Batch* batch(Convert convert) {
    using Record = decltype(convert(ProviderRecord{}));
    std::vector<Record> records;
    for (; next_ < providers.size() && records.size() < 10; ++next_) records.push_back(convert(providers[next_]));
    batch_sizes.push_back(records.size());
    auto* answer = task_copy(Batch{});
    List* list = task_list<List>(records);
    // Binds by position because the member names differ between the versions. Batch must have
    // exactly three members, in the order cookie, count, list, or this does not compile or fills
    // the wrong one. The bindings are references, so the assignments below reach the answer
    // itself.
    auto& [cursor, n, field] = *answer;
    (void)cursor;
    // Copies the list's length and pointer, not its elements. The element array then belongs to
    // the answer, which is why just the list struct is freed below.
    field = *list;
    n = static_cast<unsigned>(records.size());
    platform::com::CoTaskMemFree(list);
    return answer;
  }
  static vs_bool_t* yes() { return task_copy(static_cast<vs_bool_t>(1)); }
  // The text is left as the thread's error before E_FAIL goes back; the tests look for that text
  // in the message box the plug-in shows.
  HRESULT failed(const char16_t* what) {
    frvtools::testing::set_thread_error(what);
    return platform::com::E_FAIL;
  }
  // The id in the incoming record is overwritten, as the server decides it. It must be set before
  // the bundle id, which is computed from it. The stored record is returned so that the caller
  // learns its new id.
  ProviderRecord created(ProviderRecord r) {
    r.id = id_of(next_id++);
    r.bndlinfo.bndlid = id_of(2000 + number_of(r.id));
    providers.push_back(r);
    writes.push_back("create");
    return r;
  }
  // Replaces the whole record with the same id. The write is recorded even when no provider has
  // that id.
  void stored(const ProviderRecord& r) {
    writes.push_back("record");
    for (auto& p : providers)
      if (number_of(p.id) == number_of(r.id)) p = r;
  }

  void script() {
    using namespace telvo;
    using frvprovider::NarrowRecord1;
    using frvprovider::NarrowRecord2;
    using frvprovider::WidenRecord;
    s_.answer<&ITelvo::OpenSession>(S_OK);
    s_.answer<&ITelvo5::OpenSession2>(S_OK);
    s_.answer<&ITelvo13::OpenSession3>(S_OK);
    s_.answer<&ITelvo::CloseSession>(S_OK);
    // The position lives in next_ and not in the cookie, which is empty and ignored by the later
    // calls. Two provider searches at the same time would therefore disturb each other.
    s_.on<&ITelvo10::sipprovidersearch_begin>([this](vs_sipprovidersearchfilter_t*, vs_cookie_t** out) {
      next_ = 0;
      *out = task_copy(vs_cookie_t{});
      return S_OK;
    });
    s_.on<&ITelvo10::sipprovidersearch_end>([](vs_cookie_t*) { return S_OK; });
    s_.on<&ITelvo10::sipprovidersearch_next>([this](vs_cookie_t*, unsigned, vs_sipprovidersearchinfolistinfo_t** out) {
      *out = batch<vs_sipprovidersearchinfolistinfo_t, vs_sipproviderinfolist_t>(&NarrowRecord1);
      return S_OK;
    });
    s_.on<&ITelvo11::sipprovidersearch_next2>([this](vs_cookie_t*, unsigned, vs_sipprovidersearchinfo2listinfo_t** out) {
      *out = batch<vs_sipprovidersearchinfo2listinfo_t, vs_sipproviderinfo2list_t>(&NarrowRecord2);
      return S_OK;
    });
    s_.on<&ITelvo15::sipprovidersearch_next3>([this](vs_cookie_t*, unsigned, vs_sipprovidersearchinfo3listinfo_t** out) {
      *out = batch<vs_sipprovidersearchinfo3listinfo_t, vs_sipproviderinfo3list_t>(+[](const ProviderRecord& r) { return r; });
      return S_OK;
    });
    s_.on<&ITelvo10::sipaccountsearch_begin>([this](vs_sipaccountsearchfilter_t* f, vs_cookie_t** out) {
      next_account_ = 0;
      // The following calls get no filter, so the provider asked for is remembered here for
      // account_batch.
      searched_ = number_of(f->sipproviderid);
      *out = task_copy(vs_cookie_t{});
      return S_OK;
    });
    s_.on<&ITelvo10::sipaccountsearch_end>([](vs_cookie_t*) { return S_OK; });
    s_.on<&ITelvo10::sipaccountsearch_next>([this](vs_cookie_t*, unsigned n, vs_sipaccountsearchinfolistinfo_t** out) {
      *out = account_batch<vs_sipaccountsearchinfolistinfo_t, vs_sipaccountinfolist_t>(n, [](const frvprovider::AccountRecord& r) {
        // The older record holds 32 characters of the user name, so a name of 40 digits reaches an
        // interface-10 reader as its first 32.
        vs_sipaccountinfo_t o;
        frvprovider::CopyAccountRecordBack(o, r);
        return o;
      });
      return S_OK;
    });
    s_.on<&ITelvo15::sipaccountsearch_next2>([this](vs_cookie_t*, unsigned n, vs_sipaccountsearchinfo2listinfo_t** out) {
      *out = account_batch<vs_sipaccountsearchinfo2listinfo_t, vs_sipaccountinfo2list_t>(
          n, [](const frvprovider::AccountRecord& r) { return r; });
      return S_OK;
    });
    // A refused account stays in the list and the error text is set. An id that is not in the list
    // answers S_OK and removes nothing.
    s_.on<&ITelvo10::sipaccount_delete>([this](vs_id_t id) {
      if (std::find(refused_deletes.begin(), refused_deletes.end(), number_of(id)) != refused_deletes.end())
        return failed(u"account delete refused");
      accounts.erase(std::remove_if(accounts.begin(), accounts.end(),
                                    [&](const frvprovider::AccountRecord& r) { return number_of(r.id) == number_of(id); }),
                     accounts.end());
      return S_OK;
    });
    s_.on<&ITelvo15::sipproviderinfo3_get>([this](vs_id_t id, vs_sipproviderinfo3_t** out) {
      for (const auto& p : providers)
        if (number_of(p.id) == number_of(id)) return *out = task_copy(p), S_OK;
      return failed(u"no such provider");
    });
    // the SIP bandwidth: 512 kbit/s for 5 calls, a limiter of 800 kbit/s
    s_.on<&ITelvo10::sipbwinfo_get>([](vs_sipbwinfo_t*, vs_sipbwinfo_t** out) {
      *out = task_copy(vs_sipbwinfo_t{2, 512, 5, {}});
      return S_OK;
    });
    s_.on<&ITelvo11::sipbwinfo2_get>([](vs_sipbwinfo2_t*, vs_sipbwinfo2_t** out) {
      vs_sipbwinfo2_t r{};
      r.reserve[0] = 1;
      r.reserve[8] = static_cast<char>(0x20);
      r.reserve[9] = 3;
      r.reserve[12] = 4;
      r.reserve[16] = 8;
      *out = task_copy(r);
      return S_OK;
    });
    s_.on<&ITelvo10::sipprovider_delete>([this](vs_id_t id) {
      if (delete_answer != S_OK) return delete_answer;
      providers.erase(std::remove_if(providers.begin(), providers.end(),
                                     [&](const ProviderRecord& r) { return number_of(r.id) == number_of(id); }),
                      providers.end());
      return S_OK;
    });
    // defaults and creation
    s_.on<&ITelvo10::sipproviderinfo_default>([](vs_sipproviderinfo_t** out) {
      *out = task_copy(NarrowRecord1(provider(0, "SIP-Provider 1")));
      return S_OK;
    });
    s_.on<&ITelvo11::sipproviderinfo2_default>([](vs_sipproviderinfo2_t** out) {
      *out = task_copy(NarrowRecord2(provider(0, "SIP-Provider 1")));
      return S_OK;
    });
    s_.on<&ITelvo15::sipproviderinfo3_default>([](vs_sipproviderinfo3_t** out) {
      // The id stays 0, as the record has not been created yet. Selection 1 is proposed by this
      // version's default alone; the two older defaults keep the 0 from provider().
      ProviderRecord r = provider(0, "SIP-Provider 1");
      r.selection = static_cast<vs_sipaccountselection_t>(1);
      *out = task_copy(r);
      return S_OK;
    });
    // The record is widened for storing and narrowed again for the answer, so a test reads
    // fake->providers in the same way for each version.
    s_.on<&ITelvo10::sipprovider_create>([this](vs_sipproviderinfo_t* in, vs_sipproviderinfo_t** out) {
      *out = task_copy(NarrowRecord1(created(WidenRecord(*in))));
      return S_OK;
    });
    s_.on<&ITelvo11::sipprovider2_create>([this](vs_sipproviderinfo2_t* in, vs_sipproviderinfo2_t** out) {
      *out = task_copy(NarrowRecord2(created(WidenRecord(*in))));
      return S_OK;
    });
    s_.on<&ITelvo15::sipprovider3_create>([this](vs_sipproviderinfo3_t* in, vs_sipproviderinfo3_t** out) {
      *out = task_copy(created(*in));
      return S_OK;
    });
    s_.on<&ITelvo11::sipproviderinfo2_check>([](vs_sipproviderinfo2_check_arg_t*, vs_sipproviderinfocheck_t** out) {
      *out = task_copy(vs_sipproviderinfocheck_t{});
      return S_OK;
    });
    s_.on<&ITelvo15::sipproviderinfo3_check>([](vs_sipproviderinfo3_check_arg_t*, vs_sipproviderinfocheck_t** out) {
      *out = task_copy(vs_sipproviderinfocheck_t{});
      return S_OK;
    });
    // writes of the sheet
    s_.on<&ITelvo10::sipproviderinfo_set>([this](vs_sipproviderinfo_t* in, vs_sipproviderinfo_t** out) {
      // Widening fills in what the older layout lacks, so this write also resets those fields in
      // the stored provider, for example the mode to 0xFFFFFFFF.
      stored(WidenRecord(*in));
      *out = task_copy(*in);
      return S_OK;
    });
    s_.on<&ITelvo11::sipproviderinfo2_set>([this](vs_sipproviderinfo2_t* in, vs_sipproviderinfo2_t** out) {
      stored(WidenRecord(*in));
      *out = task_copy(*in);
      return S_OK;
    });
    s_.on<&ITelvo15::sipproviderinfo3_set>([this](vs_sipproviderinfo3_t* in, vs_sipproviderinfo3_t** out) {
      stored(*in);
      *out = task_copy(*in);
      return S_OK;
    });
    s_.on<&ITelvo10::swschalter3_get>([](vs_id_t, vs_swschalter3_t** out) {
      *out = task_copy(vs_swschalter3_t{});
      return S_OK;
    });
    // The write is recorded and echoed but not kept: swschalter3_get goes on answering zeros.
    s_.on<&ITelvo10::swschalter3_set>([this](vs_id_t, vs_swschalter3_t* in, vs_swschalter3_t** out) {
      writes.push_back("switches");
      *out = task_copy(*in);
      return S_OK;
    });
    // codecs
    s_.on<&ITelvo8::codecinfo_default>([](vs_codecinfo_default_arg_t*, vs_codecinfo_t** out) {
      vs_codecinfo_t info{};
      info.codec = static_cast<vs_voipcodec_t>(1);
      info.packetsize = 20;
      *out = task_copy(info);
      return S_OK;
    });
    s_.on<&ITelvo8::codecinfo_get>([this](vs_codecinfo_arg_t*, vs_codecinfo_t** out) {
      if (fail_codec_read) return failed(u"codec read refused");
      vs_codecinfo_t info{};
      info.codec = static_cast<vs_voipcodec_t>(1);
      info.packetsize = 20;
      *out = task_copy(info);
      return S_OK;
    });
    s_.on<&ITelvo8::codecinfo_set>([this](vs_codecinfo_t* in, vs_codecinfo_t** out) {
      // The comma expression counts the failure down and returns the E_FAIL of failed(). The write
      // is neither recorded nor kept.
      if (fail_codec_writes > 0) return --fail_codec_writes, failed(u"codec write refused");
      writes.push_back("codecs");
      *out = task_copy(*in);
      return S_OK;
    });
    s_.on<&ITelvo11::codectable_default>([this](vs_codecinfo_arg_t*, vs_codectable_t** out) {
      *out = task_copy(table);
      return S_OK;
    });
    s_.on<&ITelvo11::codectable_get>([this](vs_codecinfo_arg_t*, vs_codectable_t** out) {
      *out = task_copy(table);
      return S_OK;
    });
    s_.on<&ITelvo11::codectable_set>([this](vs_codectable_t* in, vs_codectable_t** out) {
      if (fail_codec_writes > 0) return --fail_codec_writes, failed(u"codec write refused");
      writes.push_back("codecs");
      // Later reads see the written table, and so does codectable_default, which answers from the
      // same member.
      table = *in;
      *out = task_copy(*in);
      return S_OK;
    });
    s_.on<&ITelvo3::voipcodeclist_get_cand>([this](vs_voipcodeclist_get_cand_arg_t*, vs_voipcodeclist_t** out) {
      if (fail_codec_read) return failed(u"codec list refused");
      std::vector<vs_voipcodec_t> codecs;
      // Codecs 8 and 9 are missing from the candidates; the sheet tests use 9 as a codec that the
      // plug-in does not find in this list.
      for (int c : {1, 2, 3, 4, 5, 6, 10}) codecs.push_back(static_cast<vs_voipcodec_t>(c));
      *out = task_list<vs_voipcodeclist_t>(codecs);
      return S_OK;
    });
    s_.on<&ITelvo3::packetsizelist_get_cand>([this](vs_voipcodec_t codec, vs_packetsizelist_t** out) {
      // The default of -1 matches none of the codecs, so packet sizes 20 and 30 are then offered
      // for whichever codec is asked.
      if (static_cast<int>(codec) == fail_packet_codec) return failed(u"packet sizes refused");
      *out = task_list<vs_packetsizelist_t>(std::vector<unsigned>{20, 30});
      return S_OK;
    });
    // the system's codec names (none of its own: the built-in names stay)
    s_.on<&ITelvo13::codecsearch_begin>([](unsigned, vs_cookie_t** out) {
      *out = task_copy(vs_cookie_t{});
      return S_OK;
    });
    s_.on<&ITelvo13::codecsearch_next>([](vs_cookie_t*, unsigned, vs_codecsearchinfo_t** out) {
      auto* answer = task_copy(vs_codecsearchinfo_t{});
      vs_codecdefinfolist_t* list = task_list<vs_codecdefinfolist_t>(std::vector<vs_codecdefinfo_t>{});
      answer->codecdefinfolist = *list;
      platform::com::CoTaskMemFree(list);
      *out = answer;
      return S_OK;
    });
    s_.answer<&ITelvo13::codecsearch_end>(S_OK);
    // boards, tenants, seizure codes
    s_.on<&ITelvo6::bglist_get_cand>([](vs_bgmask_cand_t, vs_bglist_t** out) {
      *out = task_list<vs_bglist_t>(std::vector<vs_bg_t>{vs_bg_t{id_of(7), 1, 3, static_cast<vs_bgtyp_t>(0), 0}});
      return S_OK;
    });
    s_.on<&ITelvo5::sbginfo3_get>([](vs_id_t id, vs_sbginfo3_t** out) {
      vs_sbginfo3_t info{};
      info.bgid = id;
      info.sbgflags = 1;
      put(info.sbgipinfo2.voipinfo.ipaddr.ipaddr, "192.168.1.20");
      *out = task_copy(info);
      return S_OK;
    });
    s_.on<&ITelvo::faidlist_get>([](vs_faidlist_t** out) {
      *out = task_list<vs_faidlist_t>(std::vector<vs_id_t>{id_of(501), id_of(502)});
      return S_OK;
    });
    // The tenant ids 501 and 502 become the numbers 1 and 2.
    s_.on<&ITelvo::firmainfo_get>([](vs_id_t id, vs_firmainfo_t** out) {
      *out = task_copy(vs_firmainfo_t{id, number_of(id) - 500});
      return S_OK;
    });
    s_.on<&ITelvo::sysparam_get>([](vs_sysparam_t, unsigned** out) {
      *out = task_copy(16u);
      return S_OK;
    });
    s_.on<&ITelvo::belegungsartlist_get_cand>([](vs_xltgtyp_t, vs_belegungsartlist_t** out) {
      std::vector<vs_belegungsart_t> kinds;
      for (int k = 1; k <= 6; ++k) kinds.push_back(static_cast<vs_belegungsart_t>(k));
      *out = task_list<vs_belegungsartlist_t>(kinds);
      return S_OK;
    });
    // Answers what belkz holds at the time of the call. The set and unset handlers below record
    // their calls but leave this list unchanged.
    s_.on<&ITelvo::belkzinfolist_get>([this](vs_id_t, vs_belkzinfolist_t** out) {
      *out = task_list<vs_belkzinfolist_t>(belkz);
      return S_OK;
    });
    s_.on<&ITelvo::rbelkzinfolist_get>([this](vs_id_t, vs_rbelkzinfolist_t** out) {
      *out = task_list<vs_rbelkzinfolist_t>(rbelkz);
      return S_OK;
    });
    // A code of four digits such as "1111" fills its field without a terminator, hence the bounded
    // length. The handlers copy this lambda, because they are called after script() has returned.
    const auto code = [](const vs_tlnrnr_t& c) { return std::string(c.tlnrnr, strnlen(c.tlnrnr, 4)); };
    s_.on<&ITelvo::belkzinfo_set>([this, code](vs_belkzinfo_t* e, vs_bool_t** out) {
      if (fail_seizure) return failed(u"seizure code refused");
      writes.push_back("set " + code(e->belkz));
      *out = yes();
      return S_OK;
    });
    s_.on<&ITelvo::belkzinfo_unset>([this, code](vs_belkzinfo_t* e, vs_bool_t** out) {
      if (fail_seizure) return failed(u"seizure code refused");
      writes.push_back("unset " + code(e->belkz));
      *out = yes();
      return S_OK;
    });
    s_.on<&ITelvo::rbelkzinfo_set>([this, code](vs_rbelkzinfo_t* e, vs_bool_t** out) {
      writes.push_back("rset " + code(e->rbelkz));
      *out = yes();
      return S_OK;
    });
    s_.on<&ITelvo::rbelkzinfo_unset>([this, code](vs_rbelkzinfo_t* e, vs_bool_t** out) {
      writes.push_back("runset " + code(e->rbelkz));
      *out = yes();
      return S_OK;
    });
  }

  // At most 20 of the searched provider's accounts a call.
  template <class Batch, class List, class Convert>
  Batch* account_batch(unsigned asked, Convert convert) {
    using Record = decltype(convert(frvprovider::AccountRecord{}));
    std::vector<Record> records;
    // The matching accounts are gathered anew on each call, and next_account_ counts within them,
    // not within accounts. The pointers are used during this call only.
    std::vector<const frvprovider::AccountRecord*> own;
    for (const auto& a : accounts)
      if (number_of(a.providerid) == searched_) own.push_back(&a);
    for (; next_account_ < own.size() && records.size() < std::min(asked, 20u); ++next_account_)
      records.push_back(convert(*own[next_account_]));
    account_batches.push_back(records.size());
    auto* answer = task_copy(Batch{});
    List* list = task_list<List>(records);
    auto& [cursor, n, field] = *answer;
    (void)cursor;
    field = *list;
    n = static_cast<unsigned>(records.size());
    platform::com::CoTaskMemFree(list);
    return answer;
  }

  frvtools::testing::FakeTelvo& s_;
  // Position of the next provider to hand out; sipprovidersearch_begin sets it back to 0.
  size_t next_ = 0;
  size_t next_account_ = 0;
  uint32_t searched_ = 0;
};

}  // namespace provider_test
