// The operations written by hand (named in api/idl/telvo.ops).
#include <cstring>
#include <string>

#include "kfgr/users.h"
#include "operations.h"

namespace telvo {

// Offline customerinfo_set: the customer-data flag is set before anything else, whatever the
// outcome, so that closing the last session rewrites the customer fields of "backup.ini".
HRESULT CTelvoOffline::customerinfo_set(vs_customerinfo_t* a1, vs_bool_t** ppRet) {
  if (!a1 || !ppRet) return E_POINTER;
  customer_data_ = true;
  static constexpr char kName[] = "kfgr__vs_customerinfo_set";
  NotifyHooks(TELVOEVENT_PRECALL, kName);
  const auto r = kfgr__vs_customerinfo_set(*a1);
  NotifyHooks(TELVOEVENT_POSTCALL, kName);
  if (!r.ok) return ReportKfgrError(class_id(), kName, &r.errorinfo);
  *ppRet = copy_vs_bool_t(&r.value);
  return *ppRet ? S_OK : E_FAIL;
}

// Online tavkn_create: the system's answer carries no error block; a refusal (ok 0) is a
// failure with an error object, never a success with identifier 0.
HRESULT CTelvoOnline::tavkn_create(vs_tavkninfo_t* a1, vs_id_t** ppRet) {
  if (!a1 || !ppRet) return E_POINTER;
  static constexpr char kName[] = "vs_tavkn_create_10";
  CLIENT* const clnt = client();
  if (!clnt) return ReportNotConnected(kName);
  NotifyHooks(TELVOEVENT_PRECALL, kName);
  vs_tavkn_create_res_t* const res = vs_tavkn_create_10(a1, clnt);
  NotifyHooks(TELVOEVENT_POSTCALL, kName);
  if (!res) return RpcErrorText(kName, clnt);
  const xdrproc_t xdr = reinterpret_cast<xdrproc_t>(xdr_vs_tavkn_create_res_t);
  if (!res->ok) {
    FreeRpcResult(clnt, xdr, res);
    const std::u16string text = utf8_to_utf16("tavkn_create refused by the telephone system");
    SetTelvoErrorInfo(CLSID_Telvo10Online, ITelvo::iid, text.c_str());
    return E_FAIL;
  }
  *ppRet = copy_vs_id_t(&res->vs_tavkn_create_res_t_u.value);
  FreeRpcResult(clnt, xdr, res);
  return *ppRet ? S_OK : E_FAIL;
}

// Offline userid_get: the id of the user with that login name (0 for none) as an id block whose
// first word is the id. A name longer than a login name can be is refused, never shortened into
// another user's name.
namespace {

constexpr size_t kLoginNameChars = 8;

// A login name longer than a login name can be, refused with its error object.
HRESULT RefuseLongLoginName(REFCLSID clsid) {
  const std::u16string text = utf8_to_utf16("userid_get: the login name is longer than 8 characters");
  SetTelvoErrorInfo(clsid, ITelvo13::iid, text.c_str());
  return E_INVALIDARG;
}

}  // namespace

HRESULT CTelvoOffline::userid_get(const char* a1, vs_id_t** ppRet) {
  if (!a1 || !ppRet) return E_POINTER;
  static constexpr char kName[] = "kfgr__vs_uid_get";
  char login[kLoginNameChars] = {};
  const size_t length = std::strlen(a1);
  if (length > sizeof login) return RefuseLongLoginName(CLSID_Telvo10Offline);
  std::memcpy(login, a1, length);
  NotifyHooks(TELVOEVENT_PRECALL, kName);
  const auto r = kfgr__vs_uid_get(login);
  NotifyHooks(TELVOEVENT_POSTCALL, kName);
  if (!r.ok) return ReportKfgrError(class_id(), kName, &r.errorinfo);
  vs_id_t id{};
  for (int i = 0; i < 4; ++i) id.id[i] = static_cast<char>(r.value >> (8 * i));
  *ppRet = copy_vs_id_t(&id);
  return *ppRet ? S_OK : E_FAIL;
}

// Online userid_get: a name too long for a login is refused as the offline class refuses it,
// before the system is asked.
HRESULT CTelvoOnline::userid_get(const char* a1, vs_id_t** ppRet) {
  if (!a1 || !ppRet) return E_POINTER;
  static constexpr char kName[] = "vs_userid_get_10";
  CLIENT* const clnt = client();
  if (!clnt) return ReportNotConnected(kName);
  if (std::strlen(a1) > kLoginNameChars) return RefuseLongLoginName(CLSID_Telvo10Online);
  vs_lpstr_t arg = const_cast<char*>(a1);
  NotifyHooks(TELVOEVENT_PRECALL, kName);
  vs_id_res_t* const res = vs_userid_get_10(&arg, clnt);
  NotifyHooks(TELVOEVENT_POSTCALL, kName);
  if (!res) return RpcErrorText(kName, clnt);
  const xdrproc_t xdr = reinterpret_cast<xdrproc_t>(xdr_vs_id_res_t);
  if (!res->ok) {
    const HRESULT hr = ReportKfgrError(class_id(), kName, &res->vs_id_res_t_u.errorinfo);
    FreeRpcResult(clnt, xdr, res);
    return hr;
  }
  *ppRet = copy_vs_id_t(&res->vs_id_res_t_u.value);
  FreeRpcResult(clnt, xdr, res);
  return *ppRet ? S_OK : E_FAIL;
}

}  // namespace telvo
