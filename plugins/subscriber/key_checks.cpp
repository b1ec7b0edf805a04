/*
 * Checks a number entered for a key and turns a key record back into a plain function key. Both
 * checks map the key's type text to its enumeration value, ask FrvRnrTypGet about one type bit
 * and, when that bit does not come back, warn the user through refuse, whose false becomes the
 * result. The reset works in place and frees the feature block the record holds, so a caller whose
 * record shares that block with another copy must detach it first.
 */
#include "frvsubscriber/key_checks.h"

#include <cstring>

#include "frvsubscriber/module.h"
#include "frvtools/enumtexts.h"
#include "frvtools/tokens.h"
#include "platform/com/runtime.h"
#include "ui/host.h"
#include "ui/resources.h"

namespace frvsubscriber {

namespace ui = platform::ui;

namespace {

constexpr int IDS_NUMBER_ASSIGNED = 192;
constexpr int IDS_NUMBER_NO_KEY = 193;
constexpr int IDS_NUMBER_NO_ACCESS_CODE = 194;

std::string text_of(int id) { return ui::load_string({&module_resources()}, id); }

// The argument starts zeroed, so a short number is padded with zeros. A longer one is cut at the
// field size and then has no terminating zero.
unsigned number_types(const std::string& number, unsigned mask) {
  vs_rnrtyp_get_arg_t arg{};
  std::memcpy(arg.tlnrnr.tlnrnr, number.data(), std::min(number.size(), sizeof arg.tlnrnr.tlnrnr));
  arg.rnrtypmask = mask;
  return FrvRnrTypGet(arg);
}

bool refuse(ui::Handle owner, int text) {
  ui::message_box(owner, text_of(text), text_of(IDS_ERROR), ui::MB_OK | ui::MB_ICONWARNING);
  return false;
}

}  // namespace

bool CheckKeyNumber(ui::Handle owner, const std::string& key_type, const std::string& number) {
  switch (FrvGetTatypFromString(key_type.c_str())) {
    case VS_TATYP_IX:
    case VS_TATYP_EX:
      // The mask limits the query to one bit, and the number passes only if that bit is in the
      // answer.
      return (number_types(number, 0x80000000u) & 0x80000000u) ? true : refuse(owner, IDS_NUMBER_ASSIGNED);
    case VS_TATYP_MI:
    case VS_TATYP_ME: return (number_types(number, 0x20) & 0x20) ? true : refuse(owner, IDS_NUMBER_NO_KEY);
    default: return true;
  }
}

bool CheckAccessCodeNumber(ui::Handle owner, const std::string& key_type, const std::string& number) {
  if (FrvGetTatypFromString(key_type.c_str()) != VS_TATYP_EX) return true;
  return (number_types(number, 0x4000) & 0x4000) ? true : refuse(owner, IDS_NUMBER_NO_ACCESS_CODE);
}

void ResetKeyToFunctionKey(vs_tainfo2_t& key) {
  key.typ = VS_TATYP_FKT;
  std::memset(key.talabel.talabel, 0, 4);
  vs_gesprtaattr_t& g = key.gtaattr;
  // The wipe below clears the whole attribute block, so this one setting is saved and put back.
  const vs_mehrfach_t multiple = g.mehrfach;
  std::memset(static_cast<void*>(&g), 0, sizeof g);
  g.mehrfach = multiple;
  vs_talminfo2list_t& features = key.ftaattr.infolist;
  // A list of length 0 is left alone, pointer included. DeleteKey relies on this to keep a shared
  // block from being freed.
  if (features.vs_talminfo2list_t_len) {
    features.vs_talminfo2list_t_len = 0;
    platform::com::CoTaskMemFree(features.vs_talminfo2list_t_val);
    features.vs_talminfo2list_t_val = nullptr;
  }
  key.ftaattr.verknart = static_cast<vs_talmverknart_t>(0);
}

}  // namespace frvsubscriber
