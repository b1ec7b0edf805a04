#include "h323_common.h"

#include <cstdio>
#include <cstring>

#include "frvtools/enumtexts.h"
#include "frvtools/codecs.h"
#include "frvtools/error.h"
#include "frvtools/record_text.h"
#include "frvtools/report.h"
#include "frvtools/server_choice.h"
#include "frvtools/service_calls.h"
#include "frvtools/service_session.h"
#include "frvtools/sysparams.h"
#include "ui/host.h"
#include "ui/types.h"

namespace frvh323 {

namespace com = platform::com;
namespace ui = platform::ui;
using frvtools::check_call;

unsigned Limit(vs_sysparam_t parameter, unsigned fallback, bool report) {
  unsigned n = fallback;
  try {
    com::check(FrvGetTelvoSysParam(parameter, &n));
  } catch (const com::ComError& e) {
    if (report) FrvReportError(0, e);
    n = fallback;
  }
  return n;
}

std::string Field(const char* field, size_t width) { return frvtools::record_text(field, width); }

bool Put(char* field, size_t width, const std::string& text) {
  return frvtools::put_record_text(field, width, text);
}

std::string PutFault(const std::string& text, size_t width) {
  return frvtools::record_text_message(frvtools::check_record_text(text, width));
}

int BoxFromBtzus(vs_btzus_t v) { return v == VS_BTZUS_GESPERRT ? 1 : v == VS_BTZUS_NICHT_GESPERRT ? 0 : 2; }
vs_btzus_t BtzusFromBox(int box) {
  return box == 1 ? VS_BTZUS_GESPERRT : box == 0 ? VS_BTZUS_NICHT_GESPERRT : VS_BTZUS_NONE;
}
int BoxFromTristate(vs_tristate_t v) { return v == VS_TRISTATE_ON ? 1 : v == VS_TRISTATE_OFF ? 0 : 2; }
vs_tristate_t TristateFromBox(int box) {
  return box == 1 ? VS_TRISTATE_ON : box == 0 ? VS_TRISTATE_OFF : VS_TRISTATE_INDETERMINATE;
}

bool FillModules(const vs_id_t& bgid, std::vector<ModuleEntry>& out) {
  out.clear();
  try {
    frvtools::TelvoSession session;
    std::vector<vs_bg_t> candidates;
    if (auto t6 = session.as<telvo::ITelvo6>()) {
      vs_bglist_t* list = nullptr;
      check_call(t6->bglist_get_cand(vs_bgmask_cand_t{bgid, 1}, &list));
      for (u_int i = 0; list && i < list->vs_bglist_t_len; ++i) candidates.push_back(list->vs_bglist_t_val[i]);
      if (list) com::CoTaskMemFree(list->vs_bglist_t_val);
      com::CoTaskMemFree(list);
    }
    if (auto t5 = session.as<telvo::ITelvo5>()) {
      static const vs_id_t none{};
      for (const vs_bg_t& bg : candidates) {
        if (std::memcmp(bg.bgid.id, none.id, sizeof none.id) == 0) continue;
        vs_sbginfo3_t* info = nullptr;
        check_call(t5->sbginfo3_get(bg.bgid, &info));
        if (info && (info->sbgflags & 1u)) out.push_back({bg, info->sbgipinfo2.voipinfo.ipaddr});
        com::CoTaskMemFree(info);
      }
    }
    session.end();
  } catch (const com::ComError& e) {
    FrvReportError(0, e);
    return false;
  }
  return !out.empty();
}

std::string ModuleLine(const ModuleEntry& m) {
  char type[200] = {};
  FrvGetStringFromBgtyp(type, sizeof type, m.bg.typ);
  char line[320];
  std::snprintf(line, sizeof line, "%s (Frame:%u/Slot:%u), %s", type, m.bg.r, m.bg.e, Field(m.ip.ipaddr).c_str());
  return line;
}

void ShowCodecSettings(ui::Window& page, const CodecControls& ids) {
  const unsigned v = frvtools::telvo_version();
  if (v < 8) {
    for (int id : {ids.codec_label, ids.size_label, ids.codec, ids.size, ids.vad, ids.oblig}) page.show(id, false);
    return;
  }
  page.ctl(ids.codec).reset_content();
  page.ctl(ids.size).reset_content();
  try {
    vs_codecinfo_t c{};
    {
      frvtools::TelvoSession session(0, telvo::ITelvo8::iid);
      auto t8 = session.as<telvo::ITelvo8>();
      vs_h323info_t* info = nullptr;
      check_call(t8->h323info_get(&info));
      if (!info) throw com::ComError(com::E_FAIL);
      c = info->codecinfo;
      com::CoTaskMemFree(info);
      session.end();
    }
    char name[200] = {};
    FrvGetStringFromVoipcodec(name, sizeof name, c.codec);
    page.set_cur_sel(ids.codec, page.ctl(ids.codec).add_string(name));
    page.set_cur_sel(ids.size, page.ctl(ids.size).add_string(std::to_string(c.packetsize)));
    page.set_check(ids.vad, c.vad == VS_TRISTATE_ON ? 1 : 0);
    if (v >= 11)
      page.show(ids.oblig, false);
    else
      page.set_check(ids.oblig, c.oblig == VS_TRISTATE_ON ? 1 : 0);
  } catch (const com::ComError& e) {
    FrvReportError(0, e);
  }
}

std::string Format(std::string text, const std::vector<std::string>& args) {
  for (size_t i = args.size(); i-- > 0;) {
    const std::string mark = "%" + std::to_string(i + 1);
    for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + args[i].size())) {
      size_t len = mark.size();
      if (text.compare(at + len, 3, "!u!") == 0 || text.compare(at + len, 3, "!s!") == 0) len += 3;
      text.replace(at, len, args[i]);
    }
  }
  return text;
}

int Message(ui::Window& owner, ui::ResourceRef module, int text, int caption, unsigned style) {
  return ui::message_box(owner.handle(), ui::load_string(module, text), ui::load_string(module, caption), style);
}

}  // namespace frvh323
