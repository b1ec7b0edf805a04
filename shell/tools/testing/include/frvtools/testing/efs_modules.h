// An area of EfsFake for the module data of the backup folder: voice-mail modules (ITelvo7) and
// auto-attendant modules (ITelvo8), each with its folder on the file system, their searches in
// batches, and the operating state of a voice-mail module. Made with `efs.area<EfsModules>()`.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "frvtools/testing/efs_fake.h"
#include "frvtools/testing/efs_software.h"

namespace frvtools::testing {

// Installs handlers for ITelvo7 and ITelvo8 on the telvo fake and answers them from two lists that
// add_voice_mail and add_attendant fill. A search keeps no position here: begin hands out a cookie
// holding "0", and each next call reads its start from the cookie passed in and returns a batch
// with a new cookie for the following call. The voice-mail handlers and state() share one list, so
// a state written by ivminfo_set shows in later answers. Handlers capture this, so the object has
// to stay in place while calls can arrive.
class EfsModules {
 public:
  explicit EfsModules(EfsFake& efs) : efs_(efs) {
    auto& t = efs.telvo();
    t.on<&ITelvo7::ivmsearch_begin>([](vs_cookie_t** out) { return begin(out); });
    t.on<&ITelvo7::ivmsearch_next>([this](vs_cookie_t* c, unsigned n, vs_ivmsearchinfolistinfo_t** out) {
      const unsigned at = position(c);
      std::vector<vs_ivminfo_t> batch;
      // With five modules and n = 2 the cookies run "0", "2", "4", "5" and the batches hold 2, 2,
      // 1 and 0 records. Running past the end is no error: the batch is empty and the result is
      // still S_OK.
      for (size_t i = at; i < voice_.size() && batch.size() < n; ++i) batch.push_back(voice_[i]);
      *out = EfsFake::task_copy(vs_ivmsearchinfolistinfo_t{});
      take_list((*out)->ivminfolist, efs_detail::task_list(batch, &vs_ivminfolist_t::vs_ivminfolist_t_len,
                                                           &vs_ivminfolist_t::vs_ivminfolist_t_val));
      (*out)->n = static_cast<unsigned>(batch.size());
      put_cookie((*out)->cookie, std::to_string(at + batch.size()));
      // Counts an empty batch at the end too; attendant searches leave this number alone.
      ++ivm_batches_;
      return platform::com::S_OK;
    });
    t.on<&ITelvo7::ivmsearch_end>([](vs_cookie_t*) { return platform::com::S_OK; });
    // Builds the path from the id alone, so an id that was never added gets a path as well.
    t.on<&ITelvo7::ivmpath_get>([this](vs_id_t id, vs_path_t** out) {
      *out = EfsFake::task_copy(EfsFake::path_record(ivm_folder(id_of(id))));
      return platform::com::S_OK;
    });
    t.on<&ITelvo7::ivminfo_get>([this](vs_id_t id, vs_ivminfo_t** out) {
      for (const auto& m : voice_)
        if (id_of(m.ivmid) == id_of(id)) {
          *out = EfsFake::task_copy(m);
          return platform::com::S_OK;
        }
      return platform::com::E_INVALIDARG;
    });
    t.on<&ITelvo7::ivminfo_set>([this](vs_ivminfo_t* in, vs_ivminfo_t** out) {
      for (auto& m : voice_)
        if (id_of(m.ivmid) == id_of(in->ivmid)) {
          // Takes over the operating state alone: other fields of the request are ignored, and the
          // answer carries the stored record.
          m.btzus = in->btzus;
          // Logged even when the module was in that state already; an unknown id logs nothing.
          states_.push_back(in->btzus);
          *out = EfsFake::task_copy(m);
          return platform::com::S_OK;
        }
      return platform::com::E_INVALIDARG;
    });
    t.on<&ITelvo8::aattsearch_begin>([](vs_cookie_t** out) { return begin(out); });
    t.on<&ITelvo8::aattsearch_next>([this](vs_cookie_t* c, unsigned n, vs_aattsearchinfolistinfo_t** out) {
      const unsigned at = position(c);
      std::vector<vs_aattinfo_t> batch;
      for (size_t i = at; i < attendants_.size() && batch.size() < n; ++i) batch.push_back(attendants_[i]);
      *out = EfsFake::task_copy(vs_aattsearchinfolistinfo_t{});
      take_list((*out)->aattinfolist, efs_detail::task_list(batch, &vs_aattinfolist_t::vs_aattinfolist_t_len,
                                                            &vs_aattinfolist_t::vs_aattinfolist_t_val));
      (*out)->n = static_cast<unsigned>(batch.size());
      put_cookie((*out)->cookie, std::to_string(at + batch.size()));
      return platform::com::S_OK;
    });
    t.on<&ITelvo8::aattsearch_end>([](vs_cookie_t*) { return platform::com::S_OK; });
    t.on<&ITelvo8::aattpath_get>([this](vs_id_t id, vs_path_t** out) {
      *out = EfsFake::task_copy(EfsFake::path_record(aatt_folder(id_of(id))));
      return platform::com::S_OK;
    });
  }

  static vs_id_t id_record(unsigned id) {
    vs_id_t r{};
    // Lowest byte first, whatever the host's byte order: 0x01020304 is stored as 04 03 02 01,
    // which id_of reads back.
    for (int i = 0; i < 4; ++i) r.id[i] = static_cast<char>(id >> (8 * i));
    return r;
  }
  static unsigned id_of(const vs_id_t& id) {
    // Read as unsigned bytes, since a signed char of 0x80 or more would sign-extend and spoil the
    // bytes above it.
    const auto* b = reinterpret_cast<const unsigned char*>(id.id);
    return b[0] | b[1] << 8 | b[2] << 16 | static_cast<unsigned>(b[3]) << 24;
  }

  // A voice-mail module in service, its folder holding `files` (name below the folder, bytes).
  void add_voice_mail(unsigned id, const std::string& name, const std::map<std::string, std::string>& files = {}) {
    vs_ivminfo_t m{};
    m.ivmid = id_record(id);
    efs_detail::put_text(m.ivmname.ivmname, name);
    m.btzus = VS_BTZUS_FREIGABE;
    // Ids are not compared with those present: one added twice appears twice in a search, while
    // ivminfo_get, ivminfo_set and state() reach the first.
    voice_.push_back(m);
    efs_.add_folder(ivm_folder(id));
    for (const auto& [file, data] : files) efs_.add_file(ivm_folder(id) + "/" + file, data);
  }
  void add_attendant(unsigned id, unsigned f, unsigned s, const std::map<std::string, std::string>& files = {}) {
    vs_aattinfo_t a{};
    a.id = id_record(id);
    a.f = f;
    a.s = s;
    attendants_.push_back(a);
    efs_.add_folder(aatt_folder(id));
    for (const auto& [file, data] : files) efs_.add_file(aatt_folder(id) + "/" + file, data);
  }
  std::string ivm_folder(unsigned id) const { return "/hd/ivm/" + std::to_string(id); }
  std::string aatt_folder(unsigned id) const { return "/hd/aatt/" + std::to_string(id); }
  vs_btzus_t state(unsigned id) const {
    for (const auto& m : voice_)
      if (id_of(m.ivmid) == id) return m.btzus;
    // An unknown id gives the same answer as a module whose stored state is VS_BTZUS_NONE.
    return VS_BTZUS_NONE;
  }
  // Every operating state written by ivminfo_set, in order.
  const std::vector<vs_btzus_t>& states() const { return states_; }
  unsigned ivm_batches() const { return ivm_batches_; }

 private:
  // Moves a counted list made in task memory into the batch's own member.
  template <class List>
  static void take_list(List& into, List* made) {
    // Copies the count and the element pointer, not the elements. The array now belongs to the
    // batch, so just the outer block is freed.
    into = *made;
    platform::com::CoTaskMemFree(made);
  }
  // A search cursor holding the position of the next record as text.
  static void put_cookie(vs_cookie_t& c, const std::string& text) {
    // The text has no terminator; its length travels beside it. The cookie must not own a buffer
    // yet, because the pointer is overwritten without freeing.
    c.cookie.cookie_len = static_cast<u_int>(text.size());
    c.cookie.cookie_val = static_cast<char*>(platform::com::CoTaskMemAlloc(text.size()));
    std::memcpy(c.cookie.cookie_val, text.data(), text.size());
  }
  static HRESULT begin(vs_cookie_t** out) {
    *out = EfsFake::task_copy(vs_cookie_t{});
    put_cookie(**out, "0");
    return platform::com::S_OK;
  }
  static unsigned position(const vs_cookie_t* c) {
    // A missing or empty cookie starts the search at the first record.
    if (!c || !c->cookie.cookie_val) return 0;
    return static_cast<unsigned>(std::stoul(std::string(c->cookie.cookie_val, c->cookie.cookie_len))); }

  EfsFake& efs_;
  std::vector<vs_ivminfo_t> voice_;
  std::vector<vs_aattinfo_t> attendants_;
  std::vector<vs_btzus_t> states_;
  unsigned ivm_batches_ = 0;
};

}  // namespace frvtools::testing
