#include "data.h"

#include "callvariantsdlg.h"

#include <cstring>
#include <set>
#include <type_traits>

#include "ferovan/guards.h"
#include "ferovan/search.h"
#include "frvtools/report.h"
#include "frvtools/server_choice.h"
#include "frvtools/service_calls.h"
#include "frvtools/service_session.h"
#include "frvtools/tokens.h"
#include "ui/resources.h"

namespace frvcallvariantsdlg {

namespace com = platform::com;
using frvcallvariants::FixedText;
using frvtools::check_call;
using namespace telvo;

namespace {

// A service result block, freed with everything it points to when the holder goes.
template <class T>
struct Result {
  T* p = nullptr;
  ~Result() {
    if constexpr (std::is_class_v<T>) Ferovan::CCoTaskMemFreeVarArray::Destroy(p);
    else com::CoTaskMemFree(p);
  }
};

com::ULONG Version() {
  com::ULONG version = frvtools::telvo_version();
  return version;
}

bool SameDestination(const vs_anrufvarziel_t& a, const vs_anrufvarziel_t& b) {
  return a.zielart == b.zielart && std::memcmp(a.tlnrnr.tlnrnr, b.tlnrnr.tlnrnr, sizeof a.tlnrnr.tlnrnr) == 0;
}

}  // namespace

bool SameRow(const DlgRow& a, const DlgRow& b) {
  if (a.variantNames != b.variantNames) return false;
  for (size_t v = 0; v < kVariants; ++v)
    if (!SameDestination(a.destinations[v], b.destinations[v])) return false;
  return true;
}

void AnrufvarData::Load() {
  m_read.clear();
  try {
    frvtools::TelvoSession session(300000);
    DlgRow names;
    names.firma = m_firmId;
    names.variantNames = frvcallvariants::ReadVariantNames(session.telvo(), m_firmId);
    m_read[0] = names;
    frvcallvariants::TableOptions options;
    options.tenantNo = m_tenantNo;
    options.ownAnalogueOnly = true;
    options.internalText = platform::ui::load_string(platform::ui::ResourceRef{&module_resources()}, IDS_INTERNAL);
    options.chargesText = platform::ui::load_string(platform::ui::ResourceRef{&module_resources()}, IDS_CHARGES);
    frvcallvariants::ReadCallRows(session.telvo(), Version(), m_firmId, options, [&](frvcallvariants::CallRow call) {
      DlgRow row;
      row.typeText = std::move(call.typeText);
      row.numberText = std::move(call.numberText);
      row.firma = m_firmId;
      row.bndlid = call.bndlid;
      row.callKind = call.callKind;
      row.destinations = call.destinations;
      m_read[static_cast<int32_t>(m_read.size())] = std::move(row);
    });
  } catch (const com::ComError& e) {
    FrvReportError(platform::ui::Handle{}, e);
  }
  m_rowCount = static_cast<int32_t>(m_read.size());
  m_edited = m_read;
}

bool AnrufvarData::Apply() {
  bool all = true;
  for (auto& [key, read] : m_read) {
    auto edited = m_edited.find(key);
    if (edited == m_edited.end() || SameRow(read, edited->second)) continue;
    if (key == 0) {
      // The read names are kept: a later Apply writes them again only when they differ anew.
      if (WriteVariantNames(edited->second)) read = edited->second;
      else all = false;
    } else if (WriteVariants(edited->second)) {
      read = edited->second;
    } else {
      all = false;
    }
  }
  return all;
}

bool AnrufvarData::WriteVariants(const DlgRow& row) {
  try {
    frvtools::TelvoSession session(0);
    Destinations list = row.destinations;
    vs_varianten_set_arg_t arg{};
    arg.firma = row.firma;
    arg.bndlid = row.bndlid;
    arg.anrufart = row.callKind;
    arg.anrufvarziellist.vs_anrufvarziellist_t_len = static_cast<u_int>(kVariants);
    arg.anrufvarziellist.vs_anrufvarziellist_t_val = list.data();
    Result<vs_bool_t> done;
    check_call(session.telvo()->varianten_set(&arg, &done.p));
    return true;
  } catch (const com::ComError& e) {
    FrvReportError(platform::ui::Handle{}, e);
    return false;
  }
}

bool AnrufvarData::WriteVariantNames(const DlgRow& row0) {
  try {
    frvtools::TelvoSession session(0);
    std::array<vs_variantenname_t, kVariants> names{};
    for (size_t v = 0; v < kVariants; ++v) {
      const std::string& text = row0.variantNames[v == 0 ? kVariants - 1 : v - 1];
      std::memcpy(names[v].variantenname, text.data(), std::min(text.size(), sizeof names[v].variantenname));
    }
    vs_variantennamelist_set_arg_t arg{};
    arg.firma = m_firmId;
    arg.variantennamelist.vs_variantennamelist_t_len = static_cast<u_int>(kVariants);
    arg.variantennamelist.vs_variantennamelist_t_val = names.data();
    Result<vs_bool_t> done;
    check_call(session.telvo()->variantennamelist_set(&arg, &done.p));
    return true;
  } catch (const com::ComError& e) {
    FrvReportError(platform::ui::Handle{}, e);
    return false;
  }
}

void AnrufvarData::LoadVtelNumbers() {
  try {
    if (Version() < 3) {
      frvtools::TelvoSession session(0);
      Result<vs_rnrlist_t> list;
      check_call(session.telvo()->rnrlist_get(vs_rnrlist_get_arg_t{4, 16}, &list.p));
      std::set<std::string> taken;
      const u_int n = list.p && list.p->vs_rnrlist_t_val ? list.p->vs_rnrlist_t_len : 0;
      for (u_int i = 0; i < n; ++i) {
        const std::string number = FixedText(list.p->vs_rnrlist_t_val[i].tlnrnr);
        if (number.empty() || number[0] == 'c' || !taken.insert(number).second) continue;
        m_standbyVtel.push_back(number);
      }
      return;
    }
    frvtools::TelvoSession session(0, ITelvo3::iid);
    ITelvo3* t = session.as<ITelvo3>().get();
    Ferovan::SearchRange<vs_vteldatsearchinfo_t> search(
        [&](vs_cookie_t** out) { return t->vteldatsearch_begin(out); },
        [&](vs_cookie_t* c, vs_vteldatsearchinfo_t** out) {
          vs_vteldatsearch_next_arg_t arg{*c, 8};
          return t->vteldatsearch_next(&arg, out);
        },
        [&](vs_cookie_t* c) {
          Result<vs_bool_t> done;
          return t->vteldatsearch_end(*c, &done.p);
        });
    for (auto batch : search)
      for (const vs_vteldatinfo_t& info : batch)
        if (info.firmainfo.fanr == m_tenantNo && info.vtelartmask == VS_VTELART_ERSATZ)
          m_standbyVtel.push_back(FixedText(info.egrnr.tlnrnr));
    check_call(search.finish());
  } catch (const com::ComError& e) {
    FrvReportError(platform::ui::Handle{}, e);
  }
}

bool AnrufvarData::HasVtelGroup() {
  try {
    frvtools::TelvoSession session(0);
    Result<vs_vtelgrpinfo_t> info;
    check_call(session.telvo()->vtelgrpinfo_get(m_tenantNo, &info.p));
    return info.p && info.p->vtelanz != 0;
  } catch (const com::ComError& e) {
    FrvReportError(platform::ui::Handle{}, e);
    return false;
  }
}

bool AnrufvarData::IsValidDestination(vs_anrufvarzielart_t kind, const std::string& number) {
  vs_rnrtyp_get2_arg_t arg{};
  std::memcpy(arg.tlnrnr.tlnrnr, number.data(), std::min(number.size(), sizeof arg.tlnrnr.tlnrnr));
  arg.rnrtypmask = kind == VS_ANRUFVARZIELART_VTEL     ? 0x00000008u
                   : kind == VS_ANRUFVARZIELART_EXTERN ? 0x00044000u
                                                       : 0x80000000u;
  bool failed = false;
  const unsigned flags = frvtools::rnrtyp_get(arg, &failed, nullptr).rnrtypmask;
  // The check has shown its failure; an unchecked number is no destination.
  if (failed) return false;
  if (kind == VS_ANRUFVARZIELART_VTEL) return (flags & 0x00000008u) != 0;
  if (kind == VS_ANRUFVARZIELART_EXTERN) return (flags & 0x00044000u) != 0;
  return (flags & 0x80000000u) == 0;
}

}  // namespace frvcallvariantsdlg
