// The MSN an S0 MSN trunk group shows beside its call number, as the trunk-group folders list it.
#pragma once

#include <cstring>
#include <optional>
#include <string>

#include "ferovan/guards.h"
#include "frvtools/service_session.h"

namespace Ferovan {

// The group's default MSN entry, else its first one; nullopt when the group has no entry. A
// failing call throws its ComError.
inline std::optional<std::string> DefaultGroupMsn(telvo::ITelvo5* server, const vs_id_t& bndlid) {
  vs_msnziellist_t* list = nullptr;
  vs_id_t id = bndlid;
  const platform::com::HRESULT hr = server->msnzielinfolist_get(&id, &list);
  CAutoCoTaskMemFreeVarArray<vs_msnziellist_t> guard(list);
  frvtools::check_call(hr);
  if (!list || list->vs_msnziellist_t_len == 0) return std::nullopt;
  const vs_msnziel_t* chosen = &list->vs_msnziellist_t_val[0];
  for (u_int i = 0; i < list->vs_msnziellist_t_len; ++i)
    if (list->vs_msnziellist_t_val[i].def_msn == vs_bool_true) {
      chosen = &list->vs_msnziellist_t_val[i];
      break;
    }
  return std::string(chosen->msn.msn, strnlen(chosen->msn.msn, sizeof chosen->msn.msn));
}

}  // namespace Ferovan
