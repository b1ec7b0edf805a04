#include "charge_data.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "charges.h"
#include "ferovan/folder_icons.h"
#include "frvtools/service_calls.h"
#include "frvtools/telvo_for.h"
#include "platform/com/runtime.h"
#include "service.h"
#include "ui/host.h"

namespace frvcharges {

namespace com = platform::com;
namespace ui = platform::ui;
using frvtools::check_call;
using namespace telvo;

static_assert(sizeof(vs_geballg_t) == 36 && sizeof(vs_geballg2_t) == 44);
static_assert(offsetof(vs_geballg2_t, gebtyp) == 24 && offsetof(vs_geballg2_t, egwaehrung) == 36 &&
              offsetof(vs_geballg2_t, genauigkeit) == 40);
static_assert(sizeof(vs_gebkurve_t) == 36);

namespace {

std::unique_ptr<CGebAlgData>& holder() {
  static std::unique_ptr<CGebAlgData> p;
  return p;
}

// The curves of one gebkurvelist_get answer, the array and the block freed.
std::vector<vs_gebkurve_t> ReadCurves(ITelvo* server) {
  Ferovan::CAutoCoTaskMemFreeVarArray<vs_gebkurvelist_t> list(nullptr);
  check_call(server->gebkurvelist_get(&list.value));
  std::vector<vs_gebkurve_t> curves;
  if (list.value && list.value->vs_gebkurvelist_t_val)
    curves.assign(list.value->vs_gebkurvelist_t_val,
                  list.value->vs_gebkurvelist_t_val + list.value->vs_gebkurvelist_t_len);
  return curves;
}

}  // namespace

int PrecisionDigits(uint32_t precision) {
  switch (precision) {
    case 2: return 1;
    case 3: return 2;
    case 4: return 3;
    default: return 0;
  }
}

std::optional<uint32_t> ConvertIncrease(uint32_t v, uint32_t from, uint32_t to) {
  const int k = PrecisionDigits(to) - PrecisionDigits(from);
  if (k == 0) return v;
  if (k > 0) {
    uint64_t out = v;
    for (int i = 0; i < k; ++i) out *= 10;
    if (out > kLargestIncrease) return std::nullopt;
    return static_cast<uint32_t>(out);
  }
  const double divided = static_cast<double>(v) / std::pow(10.0, -k) + 0.1;
  return static_cast<uint32_t>(divided);
}

std::string CurrencyText(const char (&field)[4]) { return std::string(field, strnlen(field, sizeof field)); }

CGebAlgData& CGebAlgData::Instance() {
  auto& p = holder();
  if (!p) p = std::make_unique<CGebAlgData>();
  return *p;
}

void CGebAlgData::Destroy() { holder().reset(); }

void CGebAlgData::EnsureLoaded() {
  if (!loaded_) loaded_ = Load();
}

bool CGebAlgData::Load() {
  ui::WaitCursor wait;
  record_ = vs_geballg2_t{};
  try {
    const com::ULONG version = frvtools::telvo_version();
    frvtools::TelvoSession session;
    if (version == 1) {
      frvtools::TaskBlock<vs_geballg_t> answer;
      check_call(session.telvo()->geballg_get(answer.out()));
      std::memcpy(&record_, &answer.get(), sizeof(vs_geballg_t));
      record_.genauigkeit = static_cast<vs_geb_genauigkeit_t>(1);
    } else {
      com::ComPtr<ITelvo2> telvo2;
      check_call(frvtools::TelvoFor<ITelvo2>(session.telvo(), &telvo2));
      frvtools::TaskBlock<vs_geballg2_t> answer;
      check_call(telvo2->geballg2_get(answer.out()));
      record_ = answer.get();
    }
    return true;
  } catch (const com::ComError& e) {
    platform::trace(trace_channel(), 1, "%s", e.what());
    record_ = vs_geballg2_t{};
    return false;
  }
}

bool CGebAlgData::Save(const vs_geballg2_t& record, ui::Handle owner) {
  ui::WaitCursor wait;
  try {
    const com::ULONG version = frvtools::telvo_version();
    frvtools::TelvoSession session;
    if (version == 1) {
      vs_geballg_t old{};
      std::memcpy(&old, &record, sizeof old);
      frvtools::TaskBlock<vs_bool_t> ok;
      check_call(session.telvo()->geballg_set(&old, ok.out()));
    } else {
      com::ComPtr<ITelvo2> telvo2;
      check_call(frvtools::TelvoFor<ITelvo2>(session.telvo(), &telvo2));
      // The curves of the new precision are worked out before anything is written, so that a
      // curve whose increase would not fit leaves the system as it was.
      std::vector<vs_gebkurve_t> curves;
      const uint32_t from = record_.genauigkeit, to = record.genauigkeit;
      if (from != to) {
        for (vs_gebkurve_t curve : ReadCurves(session.telvo())) {
          const vs_gebkurve_t read = curve;
          for (unsigned* v : {&curve.steigung1, &curve.steigung2, &curve.steigung3, &curve.steigung4}) {
            std::optional<uint32_t> converted = ConvertIncrease(*v, from, to);
            if (!converted) {
              char text[512];
              ui::ModuleScope scope(module_resources());
              Ferovan::FormatResourceString(text, sizeof text, IDS_CURVE_DOES_NOT_FIT, *v, curve.kurvennr);
              ui::message_box(owner, text, ui::load_string(IDS_NAME), ui::MB_OK | ui::MB_ICONERROR);
              return false;
            }
            *v = *converted;
          }
          // A curve whose increases stay as they are is not written again.
          if (std::memcmp(&curve, &read, sizeof curve) != 0) curves.push_back(curve);
        }
      }
      vs_geballg2_t copy = record;
      frvtools::TaskBlock<vs_bool_t> ok;
      check_call(telvo2->geballg2_set(&copy, ok.out()));
      for (vs_gebkurve_t& curve : curves) {
        frvtools::TaskBlock<vs_bool_t> written;
        check_call(session.telvo()->gebkurve_set(&curve, written.out()));
      }
    }
    record_ = record;
    return true;
  } catch (const com::ComError& e) {
    frvtools::report_failure(trace_channel(), owner, e);
    // What was written before the failure stands: the cache follows the system again.
    loaded_ = Load();
    return false;
  }
}

bool CGebAlgData::LimitAmountText(std::string& text, uint32_t precision) {
  const size_t point = text.rfind('.');
  size_t p = point == std::string::npos ? text.size() : point;
  const size_t t = text.size() - p;
  size_t keep_decimals;
  size_t max_integer;
  const char* largest;
  switch (precision) {
    case 2: keep_decimals = 2, max_integer = 4, largest = "999.9"; break;
    case 3: keep_decimals = 3, max_integer = 3, largest = "99.99"; break;
    case 4: keep_decimals = 4, max_integer = 2, largest = "9.999"; break;
    default: keep_decimals = 0, max_integer = 5, largest = "9999"; break;
  }
  bool unchanged = true;
  if (t >= keep_decimals + 1 && (keep_decimals > 0 || t >= 2)) {
    text.resize(p + keep_decimals);
    unchanged = false;
  }
  if (p >= max_integer) {
    text = largest;
    unchanged = false;
  }
  return unchanged;
}

bool CGebAlgData::NormalizeAmountText(std::string& text, uint32_t precision) {
  const double value = std::strtod(text.c_str(), nullptr);
  char out[64];
  switch (precision) {
    case 2: std::snprintf(out, sizeof out, "%3.1f", value > 999.9 ? 999.0 : value); break;
    case 3: std::snprintf(out, sizeof out, "%4.2f", value > 99.99 ? 99.0 : value); break;
    case 4: std::snprintf(out, sizeof out, "%4.3f", value > 9.999 ? 9.0 : value); break;
    default: std::snprintf(out, sizeof out, "%d", static_cast<int>((value > 9999 ? 9999 : value) + 0.1)); break;
  }
  if (text == out) return true;
  text = out;
  return false;
}

}  // namespace frvcharges
