// System parameters of the current system, the file block size and the IP bandwidth.
//
// The parameters are remembered per system: the cache is keyed by the system's GUID and the
// parameter, so that a value read for one system is never answered for another. Reads and inserts
// are serialised; the service call runs outside the lock.
#include "frvtools/sysparams.h"

#include <cstdint>
#include <cstring>
#include <map>
#include <mutex>
#include <utility>

#include "frvtools/report.h"
#include "frvtools/system.h"
#include "service_session.h"

namespace com = platform::com;

namespace {

struct Key {
  com::GUID system;
  int parameter;
  bool operator<(const Key& other) const {
    const int c = std::memcmp(&system, &other.system, sizeof system);
    return c != 0 ? c < 0 : parameter < other.parameter;
  }
};

std::mutex& cache_lock() {
  static std::mutex m;
  return m;
}

std::map<Key, unsigned>& cache() {
  static std::map<Key, unsigned> c;
  return c;
}

unsigned read_from_system(vs_sysparam_t parameter) {
  frvtools::TelvoSession session;
  unsigned* block = nullptr;
  frvtools::check_call(session.telvo()->sysparam_get(parameter, &block));
  const unsigned value = block != nullptr ? *block : 0;
  com::CoTaskMemFree(block);
  session.end();
  return value;
}

// Bit/s per voice channel by codec and packet size.
struct Rate {
  int codec;
  int packet;
  unsigned bits;
};

constexpr Rate kRates[] = {
    {1, 10, 116800}, {1, 20, 90400}, {1, 30, 81600}, {2, 30, 22940}, {2, 60, 21600}, {3, 30, 24000},
    {3, 60, 15200},  {4, 10, 60800}, {4, 20, 34400}, {4, 30, 25600}, {4, 40, 21200}, {4, 50, 18560},
    {4, 60, 16800},  {4, 70, 15550}, {4, 80, 14600},
};

}  // namespace

com::HRESULT FrvGetTelvoSysParamEx(vs_sysparam_t parameter, unsigned int* value, telvo::ITelvo* /*server*/) {
  com::GUID system{};
  com::check(FrvGetCurrentSystemId(system));
  const Key key{system, parameter};
  {
    std::lock_guard<std::mutex> lock(cache_lock());
    auto it = cache().find(key);
    if (it != cache().end()) {
      if (value != nullptr) *value = it->second;
      return com::S_OK;
    }
  }
  const unsigned read = read_from_system(parameter);
  {
    std::lock_guard<std::mutex> lock(cache_lock());
    cache()[key] = read;
  }
  if (value != nullptr) *value = read;
  return com::S_OK;
}

com::HRESULT FrvGetTelvoSysParam(vs_sysparam_t parameter, unsigned int* value) {
  return FrvGetTelvoSysParamEx(parameter, value, nullptr);
}

com::HRESULT FrvGetTelvoMaxFileBufSize(unsigned int* size, telvo::ITelvo* /*server*/) {
  if (size != nullptr) *size = 1024;
  return com::S_OK;
}

vs_qsigipinfo_t& FrvGetTelvoQsigipBwVal(vs_qsigipinfo_t& info) {
  try {
    frvtools::TelvoSession session;
    telvo::ITelvo6* telvo6 = session.query<telvo::ITelvo6>();
    if (telvo6 != nullptr) {
      vs_qsigipinfo_t* block = nullptr;
      const com::HRESULT hr = telvo6->qsigipbw_get(&info, &block);
      telvo6->Release();
      frvtools::check_call(hr);
      if (block != nullptr) {
        std::memcpy(&info, block, sizeof info);
        com::CoTaskMemFree(block);
      }
      session.end();
      return info;
    }
    session.end();
  } catch (const com::ComError& error) {
    FrvReportError(platform::ui::Handle{}, error);
  }
  frvtools::compute_qsigip_bandwidth(info);
  return info;
}

namespace frvtools {

void compute_qsigip_bandwidth(vs_qsigipinfo_t& info) {
  const Rate* rate = nullptr;
  for (const Rate& r : kRates) {
    if (r.codec == info.voipcodec && r.packet == info.packetsize) rate = &r;
  }
  if (rate == nullptr) return;
  if (info.guetekontext == 1) {
    info.bandbreite = static_cast<u_int>((uint64_t{info.maxipconn} * rate->bits + 999) / 1000);
  } else if (info.guetekontext == 2) {
    info.maxipconn = static_cast<u_int>(uint64_t{info.bandbreite} * 1000 / rate->bits);
  }
}

namespace testing {

void reset_sysparam_cache() {
  std::lock_guard<std::mutex> lock(cache_lock());
  cache().clear();
}

}  // namespace testing

}  // namespace frvtools
