// The three layouts of the SIP provider record and the conversions between them (target first;
// every field two layouts share keeps its value), and the two layouts of the SIP account record.
// The account dialog and wizard link them as well.
#pragma once

#include <telvoidl/telvo.h>

namespace frvprovider {

// The record every part of the plug-in keeps, and the two older layouts of the service.
using ProviderRecord = vs_sipproviderinfo3_t;
static_assert(sizeof(vs_sipproviderinfo_t) == 496);
static_assert(sizeof(vs_sipproviderinfo2_t) == 520);
static_assert(sizeof(vs_sipproviderinfo3_t) == 772);

void CopyProviderRecord(vs_sipproviderinfo2_t& to, const vs_sipproviderinfo_t& from);
void CopyProviderRecord2To1(vs_sipproviderinfo_t& to, const vs_sipproviderinfo2_t& from);
void CopyProviderRecord2To3(vs_sipproviderinfo3_t& to, const vs_sipproviderinfo2_t& from);
void CopyProviderRecord3To2(vs_sipproviderinfo2_t& to, const vs_sipproviderinfo3_t& from);
// The two steps together, each way.
ProviderRecord WidenRecord(const vs_sipproviderinfo_t& from);
ProviderRecord WidenRecord(const vs_sipproviderinfo2_t& from);
vs_sipproviderinfo2_t NarrowRecord2(const ProviderRecord& from);
vs_sipproviderinfo_t NarrowRecord1(const ProviderRecord& from);

// The SIP account record the plug-ins keep (348 bytes, 64-character user name) and the service's
// older 316-byte one, each way.
using AccountRecord = vs_sipaccountinfo2_t;
void CopyAccountRecord(AccountRecord& to, const vs_sipaccountinfo_t& from);
void CopyAccountRecordBack(vs_sipaccountinfo_t& to, const AccountRecord& from);

}  // namespace frvprovider
