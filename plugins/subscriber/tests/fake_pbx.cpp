/*
 * Scripts a FakeTelvo so that its calls are answered from a Pbx. The handlers keep a pointer to
 * the store and read it at the time of the call, so a test may change records or script failures
 * after serve has run. Terminals, settings, rights and keys are held in one newest layout; getters
 * for older interfaces cut a record down to their layout, and setters merge the older fields back
 * without touching the rest. Results leave in task memory made by task_copy or task_list, apart
 * from the store. Handlers for old and new interfaces are installed together, whatever version the
 * server stands for.
 */
#include "fake_pbx.h"

#include <algorithm>

namespace subscriber_test {

namespace {

// The failure scripted for `name`, with the error object a server leaves; S_OK when none.
HRESULT failure(Pbx& pbx, const char* name) {
  // The entry stays in the map, so a scripted failure repeats on each call until the test removes
  // it. It takes effect just for handlers that ask for their own name here; a name no handler asks
  // for changes nothing.
  auto it = pbx.failures.find(name);
  if (it == pbx.failures.end()) return S_OK;
  // The error object belongs to the calling thread and is set before the code is returned, so a
  // caller that reads it after the failed call finds this text.
  set_thread_error(u"The PABX system refused the change", u"Telvo");
  return it->second;
}

// Cuts a terminal record down to the older layout. Both layouts are taken to agree byte for byte
// up to the DECT block; from there on the offsets may differ, so the remaining fields are copied
// by name.
vs_eginfo_t reduced(const vs_eginfo2_t& r) {
  vs_eginfo_t e;
  // Zeroed first, so that padding and fields not copied below hold known bytes when task_copy
  // later copies the whole structure.
  std::memset(static_cast<void*>(&e), 0, sizeof e);
  std::memcpy(static_cast<void*>(&e), &r, offsetof(vs_eginfo_t, eginfodect));
  e.eginfodect.ppnr = r.eginfodect2.ppnr;
  e.eginfodect.ipui = r.eginfodect2.ipui;
  e.eginfodect.ac = r.eginfodect2.ac;
  e.adapter = r.adapter;
  e.rea = r.rea;
  return e;
}

// The reverse of reduced: it overwrites the fields the older layout has and leaves those that only
// the newer record holds as they were. Building a fresh record here instead would lose them on a
// write through the old interface.
void store(vs_eginfo2_t& r, const vs_eginfo_t& e) {
  std::memcpy(static_cast<void*>(&r), &e, offsetof(vs_eginfo_t, eginfodect));
  r.eginfodect2.ppnr = e.eginfodect.ppnr;
  r.eginfodect2.ipui = e.eginfodect.ipui;
  r.eginfodect2.ac = e.eginfodect.ac;
  r.adapter = e.adapter;
  r.rea = e.rea;
}

}  // namespace

void serve(FakeTelvo& server, Pbx& pbx) {
  // Captured by value in the handlers below; capturing the parameter by reference would tie them
  // to this function's scope.
  Pbx* p = &pbx;
  // The session calls just report success. No handler below checks for an open session, so the
  // store answers in any order of calls.
  server.answer<&ITelvo::OpenSession>(S_OK);
  server.answer<&ITelvo5::OpenSession2>(S_OK);
  server.answer<&ITelvo13::OpenSession3>(S_OK);
  server.answer<&ITelvo::CloseSession>(S_OK);
  // Two parameters come from the store and any other reads as 4. The literal is unsigned so that
  // task_copy yields the unsigned int pointer that the out parameter needs.
  server.on<&ITelvo::sysparam_get>([p](vs_sysparam_t param, unsigned int** out) {
    *out = task_copy(param == VS_SYSPARAM_MAX_ZWRNRANZPROTLN_VAL ? p->second_number_limit
                     : param == VS_SYSPARAM_MAX_LM_FKTTASTE      ? p->max_features
                                                                 : 4u);
    return S_OK;
  });

  // Candidates.
  server.on<&ITelvo::egtyphwlist_get_cand>([p](vs_id_t*, vs_egtyphwlist_t** out) {
    // Checked before anything is allocated, so on a failure the out pointer is left as the caller
    // passed it.
    if (HRESULT hr = failure(*p, "egtyphwlist_get_cand")) return hr;
    std::vector<vs_egtyphw_t> v;
    for (uint32_t t : p->hardware_types) v.push_back(static_cast<vs_egtyphw_t>(t));
    *out = task_list(v, &vs_egtyphwlist_t::vs_egtyphwlist_t_len, &vs_egtyphwlist_t::vs_egtyphwlist_t_val);
    return S_OK;
  });
  server.on<&ITelvo::protokolllist_get_valid>([p](vs_egidlist_t*, vs_protokolllist_t** out) {
    std::vector<vs_protokoll_t> v;
    for (uint32_t t : p->protocols) v.push_back(static_cast<vs_protokoll_t>(t));
    *out = task_list(v, &vs_protokolllist_t::vs_protokolllist_t_len, &vs_protokolllist_t::vs_protokolllist_t_val);
    return S_OK;
  });
  server.on<&ITelvo2::egadapter_get_cand>([p](vs_egtyphw_t* type, unsigned int** out) {
    // A hardware type without an entry gets 0, which means no keypad options; find is used so that
    // asking does not add entries to the map.
    auto it = p->keypad_options.find(static_cast<uint32_t>(*type));
    *out = task_copy(it == p->keypad_options.end() ? 0u : it->second);
    return S_OK;
  });
  // The older query has no answer per terminal: it is 0x1FF without bit 0x80, that is 0x17F, for
  // any argument.
  server.on<&ITelvo4::tlnhwappl_get>([](vs_tlnhwappl_get_arg_t*, unsigned int** out) {
    *out = task_copy(0x1FFu & ~0x80u);
    return S_OK;
  });
  server.on<&ITelvo6::tlnhwappl_get2>([p](vs_tlnhwappl_get2_arg_t* in, unsigned int** out) {
    // An absent entry and an entry of 0 differ: absent gives the default 0x17F, while 0 says that
    // no column applies to this terminal.
    auto it = p->applicability.find(num(in->egid));
    *out = task_copy(it == p->applicability.end() ? 0x1FFu & ~0x80u : it->second);
    return S_OK;
  });
  server.on<&ITelvo6::trmellist_get_cand>([p](vs_trmellist_get_cand_arg_t* in, vs_trmellist_t** out) {
    std::vector<vs_trmel_t> v;
    // The index operator adds an empty list for an unknown tune kind, so the answer is then a list
    // of length 0 with a null array and not an exception.
    for (uint32_t t : p->tunes[in->trart]) v.push_back(static_cast<vs_trmel_t>(t));
    *out = task_list(v, &vs_trmellist_t::vs_trmellist_t_len, &vs_trmellist_t::vs_trmellist_t_val);
    return S_OK;
  });

  // Terminal records.
  server.on<&ITelvo::eginfo_get>([p](vs_id_t egid, vs_eginfo_t** out) {
    if (HRESULT hr = failure(*p, "eginfo_get")) return hr;
    *out = task_copy(reduced(p->terminals.at(num(egid))));
    return S_OK;
  });
  server.on<&ITelvo::eginfo_set>([p](vs_eginfo_t* in, vs_eginfo_t** out) {
    if (HRESULT hr = failure(*p, "eginfo_set")) return hr;
    // Merged into the stored record, while the reply merely echoes what was sent. A test that
    // wants the merged result has to read pbx.terminals.
    store(p->terminals.at(num(in->egid)), *in);
    *out = task_copy(*in);
    return S_OK;
  });
  server.on<&ITelvo3::eginfo2_get>([p](vs_id_t egid, vs_eginfo2_t** out) {
    if (HRESULT hr = failure(*p, "eginfo2_get")) return hr;
    *out = task_copy(p->terminals.at(num(egid)));
    return S_OK;
  });
  server.on<&ITelvo3::eginfo2_set>([p](vs_eginfo2_t* in, vs_eginfo2_t** out) {
    if (HRESULT hr = failure(*p, "eginfo2_set")) return hr;
    // The newest layout replaces the record whole, with no merging.
    p->terminals.at(num(in->egid)) = *in;
    *out = task_copy(*in);
    return S_OK;
  });

  // Settings in every layout; the store holds the newest.
  auto head = [](auto& to, const auto& from) { std::memcpy(static_cast<void*>(&to), &from, sizeof(vs_egeinst_t)); };
  server.on<&ITelvo::egeinst_get>([p, head](vs_id_t egid, vs_egeinst_t** out) {
    // Zeroed, then filled by head, which copies exactly the bytes of the oldest settings layout.
    // The larger layouts are expected to begin with those bytes.
    vs_egeinst_t r{};
    head(r, p->settings.at(num(egid)));
    *out = task_copy(r);
    return S_OK;
  });
  server.on<&ITelvo::egeinst_set>([p, head](vs_egeinst_t* in, vs_egeinst_t** out) {
    // Writes just the common beginning; the flags and tunes in the store survive a write through
    // the oldest interface.
    head(p->settings.at(num(in->egid)), *in);
    *out = task_copy(*in);
    return S_OK;
  });
  server.on<&ITelvo4::egeinst2_get>([p, head](vs_id_t egid, vs_egeinst2_t** out) {
    vs_egeinst2_t r{};
    head(r, p->settings.at(num(egid)));
    // The flags lie beyond what head copies and need not sit at the same offset in each layout, so
    // they are assigned by name.
    r.flags = p->settings.at(num(egid)).flags;
    *out = task_copy(r);
    return S_OK;
  });
  server.on<&ITelvo4::egeinst2_set>([p, head](vs_egeinst2_t* in, vs_egeinst2_t** out) {
    head(p->settings.at(num(in->egid)), *in);
    // Flags are stored separately for the same reason; the tune fields, which this layout does not
    // bring, keep their values.
    p->settings.at(num(in->egid)).flags = in->flags;
    *out = task_copy(*in);
    return S_OK;
  });
  server.on<&ITelvo6::egeinst3_get>([p, head](vs_id_t egid, vs_egeinst3_t** out) {
    const vs_egeinst5_t& s = p->settings.at(num(egid));
    vs_egeinst3_t r{};
    head(r, s);
    // This layout adds the external and internal tune to the flags; all three are copied by name
    // after the common beginning.
    r.trmext = s.trmext;
    r.trmint = s.trmint;
    r.flags = s.flags;
    *out = task_copy(r);
    return S_OK;
  });
  server.on<&ITelvo6::egeinst3_set>([p, head](vs_egeinst3_t* in, vs_egeinst3_t** out) {
    vs_egeinst5_t& s = p->settings.at(num(in->egid));
    head(s, *in);
    s.trmext = in->trmext;
    s.trmint = in->trmint;
    s.flags = in->flags;
    *out = task_copy(*in);
    return S_OK;
  });
  server.on<&ITelvo8::egeinst4_get>([p](vs_id_t egid, vs_egeinst4_t** out) {
    vs_egeinst4_t r{};
    // Here the whole older structure counts as the beginning of the newest one, so a single copy
    // of its size is enough. Inserting a field into the middle of the newest layout would break
    // this.
    std::memcpy(static_cast<void*>(&r), &p->settings.at(num(egid)), sizeof r);
    *out = task_copy(r);
    return S_OK;
  });
  server.on<&ITelvo8::egeinst4_set>([p](vs_egeinst4_t* in, vs_egeinst4_t** out) {
    // Copies sizeof *in bytes over the front of the record; whatever the newest layout has after
    // them stays.
    std::memcpy(static_cast<void*>(&p->settings.at(num(in->egid))), in, sizeof *in);
    *out = task_copy(*in);
    return S_OK;
  });
  server.on<&ITelvo9::egeinst5_get>([p](vs_id_t egid, vs_egeinst5_t** out) {
    *out = task_copy(p->settings.at(num(egid)));
    return S_OK;
  });
  server.on<&ITelvo9::egeinst5_set>([p](vs_egeinst5_t* in, vs_egeinst5_t** out) {
    // Of the settings setters this is the one that honours a scripted failure; the older four
    // always store.
    if (HRESULT hr = failure(*p, "egeinst5_set")) return hr;
    p->settings.at(num(in->egid)) = *in;
    *out = task_copy(*in);
    return S_OK;
  });

  // Attendant records.
  server.on<&ITelvo::vtelinfo_get>([p](vs_id_t egid, vs_vtelinfo_t** out) {
    if (HRESULT hr = failure(*p, "vtelinfo_get")) return hr;
    *out = task_copy(p->attendants.at(num(egid)));
    return S_OK;
  });
  server.on<&ITelvo::vtelinfo_set>([p](vs_vtelinfo_t* in, vs_vtelinfo_t** out) {
    if (HRESULT hr = failure(*p, "vtelinfo_set")) return hr;
    // Unlike the read above, a write also needs the record to exist already: at() does not create
    // an attendant.
    p->attendants.at(num(in->egid)) = *in;
    *out = task_copy(*in);
    return S_OK;
  });
  server.on<&ITelvo::vtelavinfo_get>([p](vs_vtelinfo_t* in, vs_vtelavinfo_t** out) {
    *out = task_copy(vs_vtelavinfo_t{in->egid, 1, p->attendant_variant});
    return S_OK;
  });

  // Access rights.
  server.on<&ITelvo::berinfolist_get>([p](vs_id_t egid, vs_berinfolist_t** out) {
    // The old list knows a right as on or off. Enabled becomes true, and disabled and forbidden
    // both become false: add_terminal's right 3, which is forbidden, is listed here as false.
    std::vector<vs_berinfo_t> old;
    for (const auto& r : p->rights.at(num(egid)))
      old.push_back({r.state == VS_BERSTATE_ENABLED ? vs_bool_true : vs_bool_false, r.ber, r.rnrparam1, r.uparam});
    *out = task_list(old, &vs_berinfolist_t::vs_berinfolist_t_len, &vs_berinfolist_t::vs_berinfolist_t_val);
    return S_OK;
  });
  server.on<&ITelvo::berinfolist_set>([p](vs_berinfolist_set_arg_t* in, vs_bool_t** out) {
    for (u_int i = 0; i < in->berinfolist.vs_berinfolist_t_len; ++i) {
      // Entries are matched by right number, so a right the terminal does not have is ignored and
      // none is added. Parameters sent along are not stored; on this path a matched right ends up
      // enabled or disabled.
      const vs_berinfo_t& e = in->berinfolist.vs_berinfolist_t_val[i];
      for (auto& r : p->rights.at(num(in->egid)))
        if (r.ber == e.ber) r.state = e.enabled == vs_bool_true ? VS_BERSTATE_ENABLED : VS_BERSTATE_DISABLED;
    }
    *out = task_copy(vs_bool_true);
    return S_OK;
  });
  server.on<&ITelvo4::berinfo2list_get>([p](vs_id_t egid, vs_berinfo2list_t** out) {
    *out = task_list(p->rights.at(num(egid)), &vs_berinfo2list_t::vs_berinfo2list_t_len,
                     &vs_berinfo2list_t::vs_berinfo2list_t_val);
    return S_OK;
  });
  server.on<&ITelvo4::berinfo2list_set>([p](vs_berinfo2list_set_arg_t* in, vs_bool_t** out) {
    for (u_int i = 0; i < in->berinfo2list.vs_berinfo2list_t_len; ++i) {
      // The newer entry carries the full state and the parameters, so a match replaces the stored
      // right completely.
      const vs_berinfo2_t& e = in->berinfo2list.vs_berinfo2list_t_val[i];
      for (auto& r : p->rights.at(num(in->egid)))
        if (r.ber == e.ber) r = e;
    }
    *out = task_copy(vs_bool_true);
    return S_OK;
  });

  // Keys.
  auto find_key = [p](const vs_id_t& taid) -> vs_tainfo2_t* {
    // Key ids are unique across terminals (egid*10+1 and +2), so the search runs over all lists
    // and needs no terminal. The pointer leads into the stored vector and is good only until that
    // vector grows or is cleared.
    for (auto& [egid, list] : p->keys)
      for (auto& k : list)
        if (std::memcmp(k.taid.id, taid.id, 4) == 0) return &k;
    return nullptr;
  };
  server.on<&ITelvo::taidlist_get>([p](vs_id_t egid, vs_taidlist_t** out) {
    std::vector<vs_id_t> ids;
    // Ids go out in the stored order. A terminal without keys gives an empty list, as the index
    // operator creates one.
    for (const auto& k : p->keys[num(egid)]) ids.push_back(k.taid);
    *out = task_list(ids, &vs_taidlist_t::vs_taidlist_t_len, &vs_taidlist_t::vs_taidlist_t_val);
    return S_OK;
  });
  server.on<&ITelvo::tainfo_get>([find_key](vs_id_t* taid, vs_tainfo_t** out) {
    vs_tainfo2_t* k = find_key(*taid);
    if (!k) return E_FAIL;
    vs_tainfo_t old;
    std::memset(static_cast<void*>(&old), 0, sizeof old);
    // Copies up to the function-key attributes, which stay zero: the old layout answers without
    // any features.
    std::memcpy(static_cast<void*>(&old), k, offsetof(vs_tainfo_t, ftaattr));
    *out = task_copy(old);
    return S_OK;
  });
  server.on<&ITelvo::tainfo_set>([find_key](vs_tainfo_t* in, vs_bool_t** out) {
    vs_tainfo2_t* k = find_key(in->taid);
    if (!k) return E_FAIL;
    // Stops at the same member as the read, so a write through the old interface keeps the
    // function-key attributes and the separate feature list.
    std::memcpy(static_cast<void*>(k), in, offsetof(vs_tainfo_t, ftaattr));
    *out = task_copy(vs_bool_true);
    return S_OK;
  });
  server.on<&ITelvo3::tainfo2_get>([p, find_key](vs_id_t* taid, vs_tainfo2_t** out) {
    vs_tainfo2_t* k = find_key(*taid);
    if (!k) return E_FAIL;
    // Works on a copy, so that the feature pointer attached below never gets into the store.
    vs_tainfo2_t copy = *k;
    copy.ftaattr.infolist = {};
    const std::vector<vs_talminfo2_t>& f = p->features[num(*taid)];
    if (!f.empty()) {
      // The array goes out in a block of its own, because the reply may still be held when the
      // stored vector is changed or erased. Without features the list stays at length 0 with a
      // null pointer.
      auto* block = static_cast<vs_talminfo2_t*>(platform::com::CoTaskMemAlloc(sizeof(vs_talminfo2_t) * f.size()));
      std::memcpy(static_cast<void*>(block), f.data(), sizeof(vs_talminfo2_t) * f.size());
      copy.ftaattr.infolist = {static_cast<u_int>(f.size()), block};
    }
    *out = task_copy(copy);
    return S_OK;
  });
  server.on<&ITelvo3::tainfo2_set>([p, find_key](vs_tainfo2_t* in, vs_bool_t** out) {
    if (HRESULT hr = failure(*p, "tainfo2_set")) return hr;
    vs_tainfo2_t* k = find_key(in->taid);
    if (!k) return E_FAIL;
    *k = *in;
    // The record assigned above still carries the caller's array pointer. The features are copied
    // out of the caller's list, then the pointer is cleared in the stored key, which would
    // otherwise refer to memory it does not own.
    const vs_talminfo2list_t& f = in->ftaattr.infolist;
    p->features[num(in->taid)].assign(f.vs_talminfo2list_t_val, f.vs_talminfo2list_t_val + f.vs_talminfo2list_t_len);
    k->ftaattr.infolist = {};  // the features are kept apart
    *out = task_copy(vs_bool_true);
    return S_OK;
  });
  server.on<&ITelvo::tainfo_unset>([p](vs_id_t* taid, vs_bool_t** out) {
    for (auto& [egid, list] : p->keys)
      for (auto& k : list)
        if (std::memcmp(k.taid.id, taid->id, 4) == 0) {
          // The key itself stays, with its id and position; its type, general attributes and
          // features go. An unknown id is answered with true as well, where the get and set calls
          // return E_FAIL.
          k.typ = VS_TATYP_NONE;
          std::memset(static_cast<void*>(&k.gtaattr), 0, sizeof k.gtaattr);
          p->features.erase(num(*taid));
        }
    *out = task_copy(vs_bool_true);
    return S_OK;
  });

  // Key types, defaults and references.
  server.on<&ITelvo::tatyplist_get_cand>([p](vs_tatyplist_get_cand_arg_t*, vs_tatyplist_t** out) {
    std::vector<vs_tatyp_t> v;
    for (uint32_t t : p->key_types) v.push_back(static_cast<vs_tatyp_t>(t));
    *out = task_list(v, &vs_tatyplist_t::vs_tatyplist_t_len, &vs_tatyplist_t::vs_tatyplist_t_val);
    return S_OK;
  });
  server.on<&ITelvo::tainfo_default>([](vs_tatyp_t* type, vs_tainfo_t** out) {
    vs_tainfo_t k;
    // Anything not set below is zero. The default depends on the requested type alone and is not
    // stored; a key changes only when it is set.
    std::memset(static_cast<void*>(&k), 0, sizeof k);
    k.typ = *type;
    k.gtaattr.vorzug = static_cast<vs_vorzug_t>(2);
    k.gtaattr.rufameg = static_cast<vs_rufameg_t>(1);
    k.gtaattr.mehrfach = static_cast<vs_mehrfach_t>(1);
    *out = task_copy(k);
    return S_OK;
  });
  server.on<&ITelvo5::fkttarefinfolist_get_valid>([p](vs_fkttarefinfolist_get_valid_arg_t*, vs_fkttarefinfolist_t** out) {
    *out = task_list(p->references, &vs_fkttarefinfolist_t::vs_fkttarefinfolist_t_len,
                     &vs_fkttarefinfolist_t::vs_fkttarefinfolist_t_val);
    return S_OK;
  });
  server.on<&ITelvo::variantennamelist_get>([p](vs_id_t* faid, vs_variantennamelist_t** out) {
    std::vector<vs_variantenname_t> names;
    // An unknown tenant gives no names, since the index operator adds an empty entry for it.
    for (const std::string& n : p->tenants[num(*faid)].second) {
      vs_variantenname_t v{};
      // put cuts a name that is longer than the field, and one that fills it exactly gets no
      // terminator.
      put(v.variantenname, n);
      names.push_back(v);
    }
    *out = task_list(names, &vs_variantennamelist_t::vs_variantennamelist_t_len,
                     &vs_variantennamelist_t::vs_variantennamelist_t_val);
    return S_OK;
  });
  server.on<&ITelvo::firmainfo_get>([p](vs_id_t faid, vs_firmainfo_t** out) {
    *out = task_copy(vs_firmainfo_t{faid, p->tenants[num(faid)].first});
    return S_OK;
  });
  // Numbers: bit 31 "free" unless the number is in use.
  const auto number_mask = [p](const vs_tlnrnr_t& n, unsigned mask) {
    // Reads at most four characters, because a four-digit number fills the field and leaves no
    // terminator.
    const std::string text(n.tlnrnr, strnlen(n.tlnrnr, 4));
    const bool used = std::find(p->used_numbers.begin(), p->used_numbers.end(), text) != p->used_numbers.end();
    // Only bits the caller asked for come back. With mask 0x80000020, a used number gives 0x20 and
    // a free one 0x80000000; a mask without the fitting bit gives 0.
    return used ? (mask & 0x20u) : (mask & 0x80000000u);
  };
  server.on<&ITelvo::rnrtyp_get>([number_mask](vs_rnrtyp_get_arg_t arg, unsigned int** out) {
    *out = task_copy(number_mask(arg.tlnrnr, arg.rnrtypmask));
    return S_OK;
  });
  // The same answer in the wider structure, with its three other words left at zero.
  server.on<&ITelvo10::rnrtyp_get2>([number_mask](vs_rnrtyp_get2_arg_t arg, vs_rnrtypmask_t** out) {
    *out = task_copy(vs_rnrtypmask_t{number_mask(arg.tlnrnr, arg.rnrtypmask), 0, 0, 0});
    return S_OK;
  });
  server.on<&ITelvo::zwrnrinfo_default>([](vs_tlnrnr_t number, vs_zwrnrinfo_t** out) {
    *out = task_copy(vs_zwrnrinfo_t{number, vs_tlnrnr_t{}, static_cast<vs_rnprufart_t>(1)});
    return S_OK;
  });

  // Second numbers.
  server.on<&ITelvo::zwrnrinfolist_get>([p](vs_zwrnrinfolist_get_arg_t arg, vs_zwrnrinfolist_t** out) {
    // Returns the first arg.num entries of this call number in stored order: with three stored for
    // "21" and a limit of 2, the third is left out.
    std::vector<vs_zwrnrinfo_t> found;
    for (const auto& z : p->second_numbers)
      if (std::strncmp(z.ernr.tlnrnr, arg.ernr.tlnrnr, 4) == 0 && found.size() < arg.num) found.push_back(z);
    *out = task_list(found, &vs_zwrnrinfolist_t::vs_zwrnrinfolist_t_len, &vs_zwrnrinfolist_t::vs_zwrnrinfolist_t_val);
    return S_OK;
  });
  server.on<&ITelvo::zwrnrinfo_set>([p](vs_zwrnrinfo_t* in, vs_zwrnrinfo_t** out) {
    // Appended without a search, so setting the same pair twice leaves two entries.
    p->second_numbers.push_back(*in);
    *out = task_copy(*in);
    return S_OK;
  });
  server.on<&ITelvo::zwrnrinfo_unset>([p](vs_zwrnrinfo_t* in, vs_bool_t** out) {
    auto& v = p->second_numbers;
    // Removes each entry in which both numbers match, duplicates included. That nothing matched is
    // no failure: the answer is true either way.
    v.erase(std::remove_if(v.begin(), v.end(),
                           [&](const vs_zwrnrinfo_t& z) {
                             return std::strncmp(z.ernr.tlnrnr, in->ernr.tlnrnr, 4) == 0 &&
                                    std::strncmp(z.zwrnr.tlnrnr, in->zwrnr.tlnrnr, 4) == 0;
                           }),
            v.end());
    *out = task_copy(vs_bool_true);
    return S_OK;
  });

  // Add-on keypad labels.
  server.on<&ITelvo10::egbeistinfo_get>([p](vs_id_t egid, vs_egbeistinfo_t** out) {
    // A terminal without labels gets a zeroed record that carries just its id, and the map stays
    // unchanged.
    vs_egbeistinfo_t r{};
    r.egid = egid;
    if (auto it = p->labels.find(num(egid)); it != p->labels.end()) r = it->second;
    *out = task_copy(r);
    return S_OK;
  });
  server.on<&ITelvo10::egbeistinfo_set>([p](vs_egbeistinfo_t* in, vs_egbeistinfo_t** out) {
    // Creates the entry or replaces it, so labels need no preparation by add_terminal.
    p->labels[num(in->egid)] = *in;
    *out = task_copy(*in);
    return S_OK;
  });
}

}  // namespace subscriber_test
