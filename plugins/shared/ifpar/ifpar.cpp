/*
 * Carries interface records between the plug-ins' single newest layout and the four record layouts
 * of the service interfaces. An operation picks its road from the interface version, asks the
 * server for that road's interface, cuts the record to the layout's leading bytes, makes the call
 * and widens the answer with zeros. This works only while each older layout is an exact prefix of
 * the newest, which the assertions below pin down. No state is kept between calls, and a failed
 * call leaves through the exception of check_call.
 */
#include "ifpar.h"

#include <cstring>

#include "ferovan/guards.h"
#include "frvtools/service_calls.h"
#include "frvtools/service_session.h"
#include "frvtools/telvo_for.h"

namespace frvifpar {

namespace com = platform::com;
using frvtools::check_call;
using namespace telvo;

// Narrow and Widen copy raw bytes, so a changed size or offset would shift fields without any
// error at run time.
static_assert(sizeof(vs_ifpar_t) == 132 && sizeof(vs_ifpar2_t) == 140 && sizeof(vs_ifpar3_t) == 180 &&
              sizeof(vs_ifpar4_t) == 244);
// The call number, name and purposes end within the first 132 bytes, so all four generations carry
// them. `ipaddr` starts at 140, just where generation 2 ends, so it is empty in records from
// versions 1 and 2.
static_assert(offsetof(vs_ifpar3_t, egrnr) == 72 && offsetof(vs_ifpar3_t, egname) == 76 &&
              offsetof(vs_ifpar3_t, applikationen) == 124 && offsetof(vs_ifpar3_t, ipaddr) == 140 &&
              offsetof(vs_ifpar4_t, ifname) == 180);

namespace {

// One generation's interface, record, list and methods.
template <class I, class R, class L, auto ListM, auto GetM, auto SetM, auto CreateM, auto DeleteM, auto DefaultM>
struct Road {
  using Interface = I;
  using Rec = R;
  using List = L;
  static constexpr auto list = ListM;
  static constexpr auto get = GetM;
  static constexpr auto set = SetM;
  static constexpr auto create = CreateM;
  static constexpr auto remove = DeleteM;
  static constexpr auto defaults = DefaultM;
};

using Road1 = Road<ITelvo, vs_ifpar_t, vs_ifparlist_t, &ITelvo::ifparlist_get, &ITelvo::ifpar_get, &ITelvo::ifpar_set,
                   &ITelvo::ifpar_create, &ITelvo::ifpar_delete, &ITelvo::ifpar_default>;
using Road2 = Road<ITelvo2, vs_ifpar2_t, vs_ifparlist2_t, &ITelvo2::ifparlist2_get, &ITelvo2::ifpar2_get,
                   &ITelvo2::ifpar2_set, &ITelvo2::ifpar2_create, &ITelvo2::ifpar2_delete, &ITelvo2::ifpar2_default>;
using Road3 = Road<ITelvo3, vs_ifpar3_t, vs_ifparlist3_t, &ITelvo3::ifparlist3_get, &ITelvo3::ifpar3_get,
                   &ITelvo3::ifpar3_set, &ITelvo3::ifpar3_create, &ITelvo3::ifpar3_delete, &ITelvo3::ifpar3_default>;
using Road4 = Road<ITelvo13, vs_ifpar4_t, vs_ifparlist4_t, &ITelvo13::ifparlist4_get, &ITelvo13::ifpar4_get,
                   &ITelvo13::ifpar4_set, &ITelvo13::ifpar4_create, &ITelvo13::ifpar4_delete,
                   &ITelvo13::ifpar4_default>;

// The interface of road R on `server`: ITelvo itself for the first, asked for the others.
template <class R>
com::ComPtr<typename R::Interface> InterfaceOf(ITelvo* server) {
  // A server without the interface makes check_call throw, so callers can use the returned pointer
  // without testing it.
  com::ComPtr<typename R::Interface> p;
  check_call(frvtools::TelvoFor<typename R::Interface>(server, &p));
  return p;
}

// Runs f(road) with the road of `version`.
template <class F>
decltype(auto) OnRoad(com::ULONG version, F&& f) {
  // `f` is compiled for all four roads, and the deduced return type must be the same for each.
  // That is why the operations return Record and not the road's own type.
  switch (Generation(version)) {
    case 1: return f(Road1{});
    case 2: return f(Road2{});
    case 3: return f(Road3{});
    default: return f(Road4{});
  }
}

// The prefix of `r` in the layout of R.
template <class R>
R Narrow(const Record& r) {
  // Fills every byte of `out` from the start of `r`; fields past the layout are dropped. For
  // version 2, 140 bytes are sent and `ipaddr` is lost.
  R out;
  std::memcpy(static_cast<void*>(&out), &r, sizeof out);
  return out;
}

template <class R>
Record Widened(const frvtools::TaskBlock<R>& answer) {
  return Widen(&answer.get(), sizeof(R));
}

// strnlen stops at the field's end, so a full field without a terminator, such as "4711" in four
// bytes, is read whole and no further.
std::string Bounded(const char* field, size_t size) { return std::string(field, strnlen(field, size)); }

}  // namespace

int Generation(com::ULONG version) {
  // Version 0 matches none of the tests and falls through to 4, like 13 and above.
  if (version == 1) return 1;
  if (version == 2) return 2;
  if (version >= 3 && version <= 12) return 3;
  return 4;
}

size_t RecordSize(com::ULONG version) {
  return OnRoad(version, [](auto road) { return sizeof(typename decltype(road)::Rec); });
}

// A size above 244 is cut to the record, so longer input cannot write past it.
Record Widen(const void* data, size_t size) {
  Record r{};
  std::memcpy(static_cast<void*>(&r), data, size < sizeof r ? size : sizeof r);
  return r;
}

std::string CallNumber(const Record& r) { return Bounded(r.ifpar3.egrnr.tlnrnr, sizeof r.ifpar3.egrnr.tlnrnr); }
std::string TerminalName(const Record& r) { return Bounded(r.ifpar3.egname.tlnname, sizeof r.ifpar3.egname.tlnname); }
std::string IpAddress(const Record& r) {
  return Bounded(r.ifpar3.ipaddr.ipaddr, sizeof r.ifpar3.ipaddr.ipaddr);
}

void SetCallNumber(Record& r, const std::string& text) {
  char (&field)[sizeof r.ifpar3.egrnr.tlnrnr] = r.ifpar3.egrnr.tlnrnr;
  // Clears the old number first, so a shorter one leaves no digits behind: "21" over "4711" gives
  // "21". A longer "47110" is stored as "4711".
  std::memset(field, 0, sizeof field);
  std::memcpy(field, text.data(), text.size() < sizeof field ? text.size() : sizeof field);
}

std::vector<Record> List(ITelvo* server, com::ULONG version) {
  return OnRoad(version, [server](auto road) {
    using R = decltype(road);
    auto p = InterfaceOf<R>(server);
    // Frees the list and its array on every way out, also when check_call throws, so the records
    // are copied out before the return.
    Ferovan::CAutoCoTaskMemFreeVarArray<typename R::List> list(nullptr);
    check_call((p.get()->*R::list)(&list.value));
    std::vector<Record> records;
    if (list.value) {
      // Binds by position, count before pointer, since one body serves all four list types. A null
      // list or null array gives an empty vector.
      auto& [count, items] = *list.value;
      if (items) {
        records.reserve(count);
        // The elements have the road's size, 132 to 244 bytes, so they are widened one at a time.
        for (u_int i = 0; i < count; ++i) records.push_back(Widen(&items[i], sizeof items[i]));
      }
    }
    return records;
  });
}

Record Get(ITelvo* server, com::ULONG version, const Record& in) {
  return OnRoad(version, [&](auto road) {
    using R = decltype(road);
    auto p = InterfaceOf<R>(server);
    // The call takes a pointer to this local copy, so `in` stays unchanged whatever the server
    // does with it.
    typename R::Rec sent = Narrow<typename R::Rec>(in);
    frvtools::TaskBlock<typename R::Rec> answer;
    check_call((p.get()->*R::get)(&sent, answer.out()));
    return Widened(answer);
  });
}

void Set(ITelvo* server, com::ULONG version, const Record& in) {
  OnRoad(version, [&](auto road) {
    using R = decltype(road);
    auto p = InterfaceOf<R>(server);
    typename R::Rec sent = Narrow<typename R::Rec>(in);
    // Receives the status block so that it is freed; success is judged by the call's result.
    frvtools::TaskBlock<vs_bool_t> status;
    check_call((p.get()->*R::set)(&sent, status.out()));
  });
}

Record Create(ITelvo* server, com::ULONG version, const Record& in) {
  return OnRoad(version, [&](auto road) {
    using R = decltype(road);
    auto p = InterfaceOf<R>(server);
    typename R::Rec sent = Narrow<typename R::Rec>(in);
    // The answer is the record as the server returns it, so callers should go on with it and not
    // with `in`.
    frvtools::TaskBlock<typename R::Rec> answer;
    check_call((p.get()->*R::create)(&sent, answer.out()));
    return Widened(answer);
  });
}

void Delete(ITelvo* server, com::ULONG version, uint32_t ifid, uint32_t bits) {
  // Apart from the interface number and the purpose bits the record goes out as zeros.
  Record r{};
  r.ifpar3.ifid = ifid;
  r.ifpar3.applikationen = bits;
  OnRoad(version, [&](auto road) {
    using R = decltype(road);
    auto p = InterfaceOf<R>(server);
    typename R::Rec sent = Narrow<typename R::Rec>(r);
    frvtools::TaskBlock<vs_bool_t> status;
    check_call((p.get()->*R::remove)(&sent, status.out()));
  });
}

Record Default(ITelvo* server, com::ULONG version, uint32_t art, uint32_t typ) {
  // Only `art` and `typ` are filled in as the question; the server's answer supplies the rest.
  Record r{};
  r.ifpar3.art = static_cast<vs_ifart_t>(art);
  r.ifpar3.typ = static_cast<vs_iftyp_t>(typ);
  return OnRoad(version, [&](auto road) {
    using R = decltype(road);
    auto p = InterfaceOf<R>(server);
    typename R::Rec sent = Narrow<typename R::Rec>(r);
    frvtools::TaskBlock<typename R::Rec> answer;
    check_call((p.get()->*R::defaults)(&sent, answer.out()));
    return Widened(answer);
  });
}

}  // namespace frvifpar
