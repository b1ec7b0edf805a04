// The service reads of the module sheet's IP pages (defaults and network connections) and the
// helpers they share: the DHCP record's opaque fields, address order, masks and address input.
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <vector>

#include "controller_pages.h"
#include "frvtools/addresses.h"
#include "frvtools/converters.h"
#include "frvtools/help.h"
#include "frvtools/report.h"
#include "frvtools/server_choice.h"
#include "frvtools/service_calls.h"
#include "frvtools/service_session.h"
#include "frvtools/system.h"
#include "hardware.h"
#include "records.h"
#include "platform/com/runtime.h"
#include "ui/host.h"
#include "ui/resources.h"

namespace frvhardware {

namespace com = platform::com;
namespace ui = platform::ui;
using frvtools::check_call;
using namespace telvo;

static_assert(sizeof(DhcpRange) == 32);
// The fields 44 to 387 lie in the opaque bytes of the generated record; the value at 40 is its
// named `leasetime`.
static_assert(offsetof(vs_dhcpinfo2_t, reserve) == 44 && sizeof(vs_dhcpinfo2_t::reserve) == 328 &&
              sizeof(vs_dhcpinfo3_t::reserve) == 16);

namespace {

constexpr int IDS_ENTER_ADDRESS = 60021, IDS_BAD_MASK = 60022;

uint32_t u32_at(const char* bytes) {
  uint32_t v = 0;
  std::memcpy(&v, bytes, 4);
  return v;
}

}  // namespace

DhcpFields GetDhcpFields(const vs_dhcpinfo3_t& record) {
  DhcpFields f;
  const vs_dhcpinfo2_t& r = record.dhcpinfo2;
  f.dhcpcap = r.leasetime;
  f.leasetime = u32_at(r.reserve);
  f.maxleasetime = u32_at(r.reserve + 4);
  std::memcpy(static_cast<void*>(f.ranges.data()), r.reserve + 8, sizeof f.ranges);
  std::memcpy(&f.startaddr, record.reserve, sizeof f.startaddr);
  return f;
}

void SetDhcpFields(vs_dhcpinfo3_t& record, const DhcpFields& f) {
  vs_dhcpinfo2_t& r = record.dhcpinfo2;
  r.leasetime = f.dhcpcap;
  std::memcpy(r.reserve, &f.leasetime, 4);
  std::memcpy(r.reserve + 4, &f.maxleasetime, 4);
  std::memcpy(r.reserve + 8, static_cast<const void*>(f.ranges.data()), sizeof f.ranges);
  std::memcpy(record.reserve, &f.startaddr, sizeof f.startaddr);
}

bool IsIPAddressLess(const char* x, const char* y) {
  auto value = [](const char* text, uint32_t& out) {
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (!text || std::sscanf(text, "%u.%u.%u.%u", &a, &b, &c, &d) != 4 || a > 255 || b > 255 || c > 255 || d > 255)
      return false;
    out = a << 24 | b << 16 | c << 8 | d;
    return true;
  };
  uint32_t vx = 0, vy = 0;
  return value(x, vx) && value(y, vy) && vx < vy;
}

bool IsContiguousMask(uint32_t mask) { return mask != 0 && ((~mask + 1) & ~mask) == 0; }

vs_sbgipinfo3_t ReadIpDefaults() {
  frvtools::TelvoSession session;
  vs_sbgipinfo3_t out{};
  if (auto t12 = session.as<ITelvo12>()) {
    frvtools::TaskBlock<vs_sbgipinfo3_t> a;
    check_call(t12->sbgipinfo3_default(a.out()));
    out = a.get();
  } else if (auto t5 = session.as<ITelvo5>()) {
    frvtools::TaskBlock<vs_sbgipinfo2_t> a;
    check_call(t5->sbgipinfo2_default(a.out()));
    std::memcpy(&out, &a.get(), sizeof(vs_sbgipinfo2_t));
    out.ipcaps = 0x3FF;
  } else if (auto t3 = session.as<ITelvo3>()) {
    frvtools::TaskBlock<vs_sbgipinfo_t> a;
    check_call(t3->sbgipinfo_default(a.out()));
    std::memcpy(&out, &a.get(), sizeof(vs_sbgipinfo_t));
    out.ipcaps = 0x3FF;
  } else {
    throw com::ComError(com::E_NOINTERFACE);
  }
  session.end();
  return out;
}

bool ReadDhcpDefaults(vs_dhcpinfo3_t& record) {
  frvtools::TelvoSession session;
  auto t3 = session.as<ITelvo3>();
  if (!t3) return false;
  if (auto t13 = session.as<ITelvo13>()) {
    frvtools::TaskBlock<vs_dhcpinfo3_t> a;
    check_call(t13->dhcpinfo3_default(a.out()));
    record = a.get();
  } else if (auto t11 = session.as<ITelvo11>()) {
    frvtools::TaskBlock<vs_dhcpinfo2_t> a;
    check_call(t11->dhcpinfo2_default(a.out()));
    record = vs_dhcpinfo3_t{};
    record.dhcpinfo2 = a.get();
  } else {
    frvtools::TaskBlock<vs_dhcpinfo_t> a;
    check_call(t3->dhcpinfo_default(a.out()));
    record = ConvertDhcpRecord(a.get());
  }
  session.end();
  return true;
}

bool ReadTftpDefaults(vs_tftpinfo_t& record) {
  frvtools::TelvoSession session;
  auto t3 = session.as<ITelvo3>();
  if (!t3) return false;
  frvtools::TaskBlock<vs_tftpinfo_t> a;
  check_call(t3->tftpinfo_default(a.out()));
  record = a.get();
  session.end();
  return true;
}

namespace {

// A search cursor kept as bytes between the calls; every cookie the server hands out is freed.
struct Cursor {
  std::vector<char> bytes;
  void take(vs_cookie_t& c) {
    bytes.assign(c.cookie.cookie_val, c.cookie.cookie_val + (c.cookie.cookie_val ? c.cookie.cookie_len : 0));
    com::CoTaskMemFree(c.cookie.cookie_val);
    c.cookie.cookie_val = nullptr;
  }
  vs_cookie_t cookie() {
    vs_cookie_t c{};
    c.cookie.cookie_len = static_cast<u_int>(bytes.size());
    c.cookie.cookie_val = bytes.data();
    return c;
  }
};

// Runs a search begun with `begin` to its end, handing every batch to `batch` (which answers
// the number of entries), and ends it, also after a failure part way.
template <class Begin, class Batch>
void RunSearch(ITelvo3* t3, Begin&& begin, Batch&& batch) {
  Cursor cursor;
  {
    vs_cookie_t* first = nullptr;
    check_call(begin(&first));
    if (!first) throw com::ComError(com::E_UNEXPECTED);
    cursor.take(*first);
    com::CoTaskMemFree(first);
  }
  auto end = [&] {
    vs_bool_t* done = nullptr;
    const com::HRESULT hr = t3->ncsearch_end(cursor.cookie(), &done);
    com::CoTaskMemFree(done);
    return hr;
  };
  try {
    while (batch(cursor) > 0) {
    }
  } catch (...) {
    end();
    throw;
  }
  check_call(end());
}

}  // namespace

bool LoadNetworkConnections(vs_ncsearchfilter2_t filter, std::map<int, vs_ncinfo2_t>& map) {
  try {
    frvtools::TelvoSession session;
    int index = map.empty() ? 0 : map.rbegin()->first + 1;
    if (auto t5 = session.as<ITelvo5>()) {
      RunSearch(
          t5.get(), [&](vs_cookie_t** out) { return t5->ncsearch_begin2(&filter, out); },
          [&](Cursor& cursor) {
            vs_ncsearch_next2_arg_t arg{cursor.cookie(), 10};
            vs_ncsearchinfo2listinfo_t* answer = nullptr;
            check_call(t5->ncsearch_next2(&arg, &answer));
            if (!answer) return 0u;
            cursor.take(answer->cookie);
            const vs_ncinfo2list_t& list = answer->ncinfo2list;
            const u_int n = list.vs_ncinfo2list_t_val ? list.vs_ncinfo2list_t_len : 0;
            for (u_int i = 0; i < n; ++i) map[index++] = list.vs_ncinfo2list_t_val[i];
            com::CoTaskMemFree(list.vs_ncinfo2list_t_val);
            com::CoTaskMemFree(answer);
            return n;
          });
    } else if (auto t3 = session.as<ITelvo3>()) {
      RunSearch(
          t3.get(),
          [&](vs_cookie_t** out) {
            vs_ncsearchfilter_t all = VS_NCSEARCHMASK_ALL;
            return t3->ncsearch_begin(&all, out);
          },
          [&](Cursor& cursor) {
            vs_ncsearch_next_arg_t arg{cursor.cookie(), 10};
            vs_ncsearchinfolistinfo_t* answer = nullptr;
            check_call(t3->ncsearch_next(&arg, &answer));
            if (!answer) return 0u;
            cursor.take(answer->cookie);
            const vs_ncinfolist_t& list = answer->ncinfolist;
            const u_int n = list.vs_ncinfolist_t_val ? list.vs_ncinfolist_t_len : 0;
            for (u_int i = 0; i < n; ++i) {
              vs_ncinfo2_t wide{};
              std::memcpy(static_cast<void*>(&wide), &list.vs_ncinfolist_t_val[i], sizeof(vs_ncinfo_t));
              map[index++] = wide;
            }
            com::CoTaskMemFree(list.vs_ncinfolist_t_val);
            com::CoTaskMemFree(answer);
            return n;
          });
    }
    session.end();
    return true;
  } catch (const com::ComError& e) {
    frvtools::report_failure(trace_channel(), 0, e);
    return false;
  }
}

namespace pages {

void ExchangeAddress(ui::Window& page, ui::DataExchange& dx, int id, vs_ipaddr_t& field, bool mask) {
  const bool empty = strnlen(field.ipaddr, sizeof field.ipaddr) == 0;
  uint32_t value = empty ? 0 : FrvParseIPAddress(field);
  bool blank = empty;
  dx.ip(id, value, blank);
  if (!dx.saving()) return;
  auto refuse = [&](int text) {
    dx.prepare(id);
    ui::message_box(page.handle(), ui::load_string(text), ui::load_string(IDS_APP_TITLE), ui::MB_OK | ui::MB_ICONWARNING);
    dx.fail();
  };
  if (blank) {
    // Nothing typed over an address that was never set keeps it unset; a cleared address is no
    // address of "0.0.0.0".
    if (empty) return;
    refuse(IDS_ENTER_ADDRESS);
  }
  if (mask && !IsContiguousMask(value)) refuse(IDS_BAD_MASK);
  vs_ipaddr_t out{};
  std::snprintf(out.ipaddr, sizeof out.ipaddr, "%u.%u.%u.%u", value >> 24, (value >> 16) & 0xFF, (value >> 8) & 0xFF,
                value & 0xFF);
  field = out;
}

void ShowAddress(ui::Window& page, int id, const vs_ipaddr_t& field) {
  if (strnlen(field.ipaddr, sizeof field.ipaddr) == 0) return;
  const uint32_t v = FrvParseIPAddress(field);
  page.set_address(id, {static_cast<uint8_t>(v >> 24), static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8),
                        static_cast<uint8_t>(v)});
}

std::string Bounded(const char* text, size_t n) { return std::string(text, strnlen(text, n)); }

void SetBounded(char* out, size_t n, const std::string& text) {
  std::memset(out, 0, n);
  std::memcpy(out, text.data(), std::min(n, text.size()));
}

unsigned long TelvoVersionOr(unsigned long fallback, bool report) {
  com::ULONG version = 0;
  try {
    version = frvtools::telvo_version();
    return version;
  } catch (const com::ComError& e) {
    if (report) FrvReportError(0, e);
    return fallback;
  }
}

bool ShowHelp(ui::Window& page, int control, const char* topic, const HelpMap& map) {
  HELPINFO info;
  info.iCtrlId = control;
  info.hItemHandle = page.find(control) ? page.find(control)->handle() : 0;
  return FrvOnHelpInfo(ui::ResourceRef{&module_resources()}, info, map, topic) != 0;
}

void WhatsThis(ui::Handle window, ui::Point screen, const char* topic, const HelpMap& map) {
  FrvDoWhatsThisMenu(ui::ResourceRef{&module_resources()}, window, screen, map, topic);
}

}  // namespace pages

}  // namespace frvhardware
