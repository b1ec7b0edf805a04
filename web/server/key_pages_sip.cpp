// The keys of SIP telephones: the key position layouts, the key tables of the overview page and
// the key editor with its handler, which builds the key's value (a call number, a parameter or
// a service URL the telephone calls) from the chosen kind.
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <optional>
#include <cstring>
#include <string>
#include <vector>

#include "feature_common.h"
#include "key_pages_internal.h"
#include "kfgr/web_terminals.h"
#include "terminal_common.h"
#include "kfgr/web_keys.h"
#include "web/key_pages.h"
#include "web/rights.h"
#include "web/texts.h"

namespace web {

namespace keys {

using namespace feature;

namespace {

// The reader lives in a function-local static, so it is built on first use and
// set_sip_phone_reader can replace it in place. The default one reads the telephone from the
// database; on failure it sets *code (11 when there is no database) and returns false before it
// touches *phone.
SipPhoneReader& reader() {
  static SipPhoneReader r = [](uint32_t id, SipPhone* phone, uint32_t* code) {
    if (!db()) return *code = 11, false;
    auto got = kfgr__vs_iphwinfo4_get(id);
    if (!got.ok) return *code = got.errorinfo.code, false;
    phone->id = id;
    phone->rnr = text_of(got.value.rnr.tlnrnr, 4);
    phone->hwtype = static_cast<uint32_t>(got.value.voipinfo.hwtyp);
    // A module value outside 0-6 becomes 0, so with this reader later code can take modules >= 4
    // to mean 748M and modules - 3 to be their number.
    phone->modules = got.value.keymodule >= 0 && got.value.keymodule <= 6 ? static_cast<uint32_t>(got.value.keymodule) : 0;
    for (uint32_t n = 0; n < KFGR_SIPPHONE_LINES; ++n) phone->lines[n] = kfgr_id_value(got.value.lines[n].sipuserid);
    return true;
  };
  return r;
}

}  // namespace

// Replaces the reader for later sip_phone_read calls. An empty function must not be passed:
// calling an empty std::function throws std::bad_function_call.
void set_sip_phone_reader(SipPhoneReader r) { reader() = std::move(r); }
bool sip_phone_read(uint32_t id, SipPhone* phone, uint32_t* code) { return reader()(id, phone, code); }

namespace {

bool in(uint32_t v, std::initializer_list<uint32_t> set) { return std::find(set.begin(), set.end(), v) != set.end(); }
bool a8(uint32_t t) { return in(t, {37, 38, 39, 40, 41, 42, 45, 46}); }
// These models are a subset of those in a8; 37, 40 and 41 are in a8 only. kind_options uses the
// two sets to decide which kinds a model is offered.
bool big_models(uint32_t t) { return in(t, {38, 39, 42, 45, 46}); }

// ---------------------------------------------------------------------------------------------
// Key positions: the name of a position in the layout of a model and its key modules ("" none).

std::string position_name(uint32_t hwtype, uint32_t modules, uint32_t pos) {
  // Page 0 is shown as "-", so the first key of the first page reads "S1/-" and the first key of
  // the next one "S1/1".
  static const char* const kPages[] = {"-", "1", "2", "3", "4"};
  // Model 42 numbers its keys differently: it has no P or T positions, its S keys run from 16 to
  // 70 in pages of 11, and its modules start at 71 instead of 46. Positions 10-15 therefore have
  // no name there.
  const bool t42 = hwtype == 42;
  if (pos >= 1 && pos <= 9) return "L" + std::to_string(pos);
  if (!t42 && pos >= 10 && pos <= 15) return "P" + std::to_string(pos - 9);
  // On the other models P7 and P8 lie behind the module range, which ends at 225 (46 + 180 - 1),
  // so their numbers cannot clash with a module key.
  if (!t42 && (pos == 226 || pos == 227)) return "P" + std::to_string(pos - 219);
  const uint32_t per_page = t42 ? 11 : 5, soft_end = t42 ? 70 : 35;
  // Example for position 23: i is 7, which gives "S3/1" with five keys per page, and "S8/-" on
  // model 42 with eleven.
  if (pos >= 16 && pos <= soft_end) {
    uint32_t i = pos - 16;
    return "S" + std::to_string(i % per_page + 1) + "/" + kPages[i / per_page];
  }
  if (!t42 && pos >= 36 && pos <= 45) return "T" + std::to_string((pos - 36) % 5 + 1) + "/" + kPages[(pos - 36) / 5];
  const uint32_t first = t42 ? 71 : 46;
  // Three modules of 60 positions each are numbered here, whatever the module type; the letter A,
  // B or C names the module.
  if (pos < first || pos >= first + 180) return "";
  const uint32_t module = (pos - first) / 60, offset = (pos - first) % 60;
  const std::string letter(1, static_cast<char>('A' + module));
  // 748M modules use all 60 positions as three pages of 20; 724M modules use the first 36 and the
  // remaining 24 have no name. Position 130 on a model starting at 46 is module B, offset 24:
  // "B5/1" on a 748M, "B25" on a 724M.
  if (modules >= 4) return letter + std::to_string(offset % 20 + 1) + "/" + kPages[offset / 20];
  return offset < 36 ? letter + std::to_string(offset + 1) : "";
}

// The parameter `name` of a key value ("...?a=1&b=2"), at most 31 characters.
std::string query_param(const std::string& value, const std::string& name) {
  size_t at = 0;
  while ((at = value.find(name + "=", at)) != std::string::npos) {
    // A hit counts only right after '?' or '&'. Without this test a search for "rnr" would stop
    // inside "accrnr=" or "targetrnr=". The first real hit wins.
    if (at > 0 && (value[at - 1] == '?' || value[at - 1] == '&')) {
      size_t start = at + name.size() + 1, end = value.find('&', start);
      // The text is returned as stored, still URL-encoded; callers that need the plain text pass
      // it through url_decode. A missing parameter and an empty one both give "".
      return value.substr(start, std::min<size_t>((end == std::string::npos ? value.size() : end) - start, 31));
    }
    at += name.size();
  }
  return "";
}

std::string url_decode(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    // '+' becomes a space and %XX its byte. A '%' without two hex digits after it is copied
    // unchanged, so std::stoi below is only reached with valid digits and cannot throw.
    if (text[i] == '+') out += ' ';
    else if (text[i] == '%' && i + 2 < text.size() + 0 && std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
             std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
      out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else out += text[i];
  }
  return out;
}

std::string cut(const std::string& text, size_t n) { return text.substr(0, n); }

std::string key_value(const vs_sipphonekeyinfo_t& k) { return text_of(k.value, sizeof k.value); }

std::string sip_key_kind_text(uint32_t language, uint32_t kind, const std::string& value) {
  // The voicemail menu, login and logout keys are all stored as kind 10 and differ only in the
  // switchparm of their URL. Any other kind 10 value gets the general text of the kind.
  if (kind == 10) {
    std::string sw = query_param(value, "switchparm");
    if (sw == "vmmenu") return page_text(language, 828);
    if (sw == "login") return page_text(language, 829);
    if (sw == "logout") return page_text(language, 830);
  }
  return sip_key_function_text(language, kind);
}

std::string sip_key_parameter_text(uint32_t language, const vs_sipphonekeyinfo_t& k) {
  // Builds the parameter column of the key tables from the stored value. Kinds without a case here
  // show nothing.
  const std::string v = key_value(k);
  std::string out;
  switch (k.kind) {
    // The stored line is the slot index plus 4 (see umu_keyadd_sip), and slots are shown counted
    // from 1, hence minus 3: slot 2 is stored as 6 and shown as "L3". The test keeps the unsigned
    // subtraction from wrapping for smaller values.
    case 2: out = "L" + std::to_string(k.line >= 3 ? k.line - 3 : 0) + ": " + v; break;
    case 3: case 5: case 10: case 13: case 18:
      out = v.find("vmmenu") != std::string::npos || v.find("login") != std::string::npos ||
                    v.find("logout") != std::string::npos
                ? " "
                : v;
      break;
    case 8:
      // Kind 8 covers two keys: a fixed forwarding ("cffunc"), whose parts are listed, and the
      // forwarding menu, which gets a fixed text.
      if (v.find("cffunc") != std::string::npos) {
        uint32_t fw = static_cast<uint32_t>(std::atoi(query_param(v, "fwtype").c_str()));
        uint32_t ct = static_cast<uint32_t>(std::atoi(query_param(v, "calltype").c_str()));
        // A value with rnr=20, fwtype=1, calltype=3 and targetrnr=30 reads "20: <kind 1> > 30,
        // <mode 3>". Numbers above 3 give an empty text; a negative one turns into a large
        // unsigned value and is caught by the same test.
        out = query_param(v, "rnr") + ": " + (fw <= 3 ? forwarding_kind_text(language, fw) : "") + " > " +
              query_param(v, "targetrnr") + ", " + (ct <= 3 ? int_ext_mode_text(language, ct) : "");
      } else out = page_text(language, 1024);
      break;
    case 14: case 15: out = query_param(v, "accrnr"); break;
    case 16: out = query_param(v, "sasrnr") + " (" + query_param(v, "accrnr") + ")"; break;
    case 17:
      out = query_param(v, "accrnr") + " -> " + query_param(v, "targetrnr") + ", \"" +
            url_decode(query_param(v, "acdmess")) + "\"";
      break;
    default: break;
  }
  return cut(out, 63);
}

// The keys of a telephone by position (positions 226 and 227 at 16 and 17 of the 18-slot table).
std::vector<std::optional<vs_sipphonekeyinfo_t>> sip_device_keys_load(const SipPhone& phone, size_t slots) {
  // The table starts with all slots empty, and empty means "no key here". Without a database or
  // key list it is returned like that, so the page still shows its positions.
  std::vector<std::optional<vs_sipphonekeyinfo_t>> table(slots);
  if (!db()) return table;
  auto ids = kfgr__vs_taidlist_get(vs_id(phone.id));
  if (!ids.ok) return table;
  std::vector<vs_id_t> list(ids.value.vs_taidlist_t_val, ids.value.vs_taidlist_t_val + ids.value.vs_taidlist_t_len);
  for (const vs_id_t& id : list) {
    auto k = kfgr__vs_sipphonekeyinfo_get(id);
    // A key that cannot be read is skipped and its position looks empty; the other keys are still
    // loaded.
    if (!k.ok) continue;
    size_t at = k.value.position;
    // 226 - 210 = 16 and 227 - 210 = 17. TableWriter::section repeats this mapping when it looks
    // keys up, so both places must change together.
    if (slots == 18 && (at == 226 || at == 227)) at -= 210;
    // Keys beyond the table are dropped. If two keys name the same position, the later one in the
    // list is shown.
    if (at < slots) table[at] = k.value;
  }
  return table;
}

// ---------------------------------------------------------------------------------------------
// Key tables

struct TableWriter {
  // The writer holds references only, so the request, telephone and key table must outlive it;
  // sip_keys_write keeps it local for that reason.
  httpkit::Request& request;
  const SipPhone& phone;
  uint32_t language;
  const std::vector<std::optional<vs_sipphonekeyinfo_t>>& keys;
  // Runs on across sections, so the row colours keep alternating from one table to the next.
  size_t row = 0;

  // Writes one table with a row for each listed position, whether or not a key is stored there.
  // `defaults` gives text numbers for the labels of positions without a key; a stored key shows
  // its own label, even an empty one.
  void section(const std::string& heading, int first_column, const std::vector<uint32_t>& positions,
               const std::vector<std::pair<uint32_t, int>>& defaults = {}) {
    request.write("<P CLASS='tableseparator'>%s</P>\n", html_escape(heading).c_str());
    request.write("<TABLE BORDER='0' CELLPADDING='0' CELLSPACING='0' WIDTH='100%%'>\n");
    list_write_cells(request, "DEDEDE",
                     {{plain(page_text(language, first_column)), "", "", 15}, {page_text(language, 810), "", "", 25},
                      {page_text(language, 811), "", "", 30}, {page_text(language, 812), "", "", 30}},
                     true);
    for (uint32_t pos : positions) {
      // Same shift as in sip_device_keys_load: in the 18-slot table positions 226 and 227 are
      // found at 16 and 17.
      size_t slot = keys.size() == 18 && pos >= 226 ? pos - 210 : pos;
      // The two branches differ in type, so the result is a temporary optional, a copy of the
      // slot; binding it to a const reference keeps it alive for the rest of the loop body.
      const auto& key = slot < keys.size() ? keys[slot] : std::nullopt;
      std::string label, kind = "-", parameter;
      if (key) {
        label = cut(text_of(key->label, sizeof key->label), 24);
        kind = sip_key_kind_text(language, key->kind, key_value(*key));
        parameter = sip_key_parameter_text(language, *key);
      } else {
        for (auto [p, text] : defaults)
          if (p == pos) label = page_text(language, text);
      }
      // A key of kind 5 can be opened, and its parameter seen, only at the full level.
      // kind_options applies the same rule to the choice of kinds, so the two should stay in step.
      bool linked = !key || key->kind != 5 || word_of(request, "umuperm") == kUmFull;
      if (key && key->kind == 5 && !linked) parameter.clear();
      std::string link;
      if (linked) {
        uint32_t userid = 0;
        request_id(request, "userid", &userid);
        // taid 0 tells the editor that the position has no key yet; open_sip then takes the
        // position from tapos.
        link = with_uid(request, Query("/um/users/keyadd.html")
                                     .add("userid", userid)
                                     .add("sipphid", phone.id)
                                     .add("taid", key ? key->taid : 0)
                                     .add("tapos", pos)
                                     .str());
      }
      list_write_cells(request, row_colour(row++),
                       {{position_name(phone.hwtype, phone.modules, pos), "", link, 10}, {kind, "", link, 30},
                        {label, "", "", 30}, {parameter, "", "", 30}},
                       false);
    }
    request.write("</TABLE>\n");
  }

  static std::vector<uint32_t> range(uint32_t first, uint32_t last) {
    std::vector<uint32_t> v;
    for (uint32_t p = first; p <= last; ++p) v.push_back(p);
    return v;
  }

  void modules(bool only_724) {
    // Module values 4-6 mean one to three 748M modules: 5 gives a count of 2. Values 1-3 are
    // already the count of 724M modules.
    const uint32_t count = phone.modules >= 4 ? phone.modules - 3 : phone.modules;
    const bool m748 = phone.modules >= 4;
    // Model 37 passes true and so gets no tables for 748M modules.
    if (m748 && only_724) return;
    const uint32_t first = phone.hwtype == 42 ? 71 : 46;
    for (uint32_t m = 0; m < count && m < 3; ++m) {
      // Modules lie 60 positions apart even when only 36 are used. Two 724M modules on a model
      // starting at 46 give the ranges 46-81 and 106-141; two 748M modules on model 42 give 71-130
      // and 131-190.
      uint32_t start = first + 60 * m;
      section(std::string(page_text(language, 850)) + " " + std::to_string(m + 1), m748 ? 890 : 813,
              range(start, start + (m748 ? 59 : 35)));
    }
  }
};

}  // namespace

void sip_keys_write(httpkit::Request& request, const SipPhone& phone, uint32_t language) {
  const uint32_t t = phone.hwtype;
  // The size must exceed the highest position listed for the model, or a stored key there would
  // show as empty. Model 42 ends at 71 + 180 - 1 = 250 and needs 251 slots; 40 and 41 manage with
  // 18 because of the shift of 226 and 227. Size 0 marks a model without tables.
  size_t slots = in(t, {40, 41}) ? 18 : t == 37 ? 204 : in(t, {38, 45, 39, 46}) ? 228 : t == 42 ? 251 : 0;
  if (!slots) return;
  auto keys = sip_device_keys_load(phone, slots);
  TableWriter w{request, phone, language, keys};
  if (in(t, {40, 41})) {
    auto positions = TableWriter::range(10, 15);
    positions.push_back(226);
    positions.push_back(227);
    // Positions 14 and 15 show these default labels as long as no key is stored on them; on model
    // 37 the same two texts belong to 10 and 11.
    w.section(page_text(language, 851), 813, positions, {{14, 896}, {15, 895}});
  } else if (t == 37) {
    w.section(page_text(language, 851), 813, TableWriter::range(10, 15), {{10, 896}, {11, 895}});
    w.modules(true);
  } else if (in(t, {38, 45})) {
    w.section(page_text(language, 851), 813, TableWriter::range(10, 15));
    w.section(page_text(language, 852), 890, TableWriter::range(16, 35));
    w.modules(false);
  } else if (in(t, {39, 46})) {
    w.section(page_text(language, 853), 890, TableWriter::range(36, 45));
    w.section(page_text(language, 852), 890, TableWriter::range(16, 35));
    w.modules(false);
  } else {
    // Only model 42 gets here, as models without a slot count have already returned.
    w.section(page_text(language, 852), 890, TableWriter::range(16, 70));
    w.modules(false);
  }
}

// ---------------------------------------------------------------------------------------------
// Editor

namespace {

// The telephone is the user's when a line of it is a terminal of the user's SIP account.
bool phone_of_user(const User& user, const SipPhone& phone) {
  return web::terminal::owns_line_user(user, phone.lines, KFGR_SIPPHONE_LINES);
}

// Opens user, telephone and key of the editor and its handler; false when answered.
struct SipOpened {
  User user{};
  SipPhone phone;
  // taid stays 0 for a position without a key. The position then comes from the request; otherwise
  // it comes from the stored key.
  uint32_t taid = 0, position = 0;
  vs_sipphonekeyinfo_t key{};
};

// The checks build on each other: the user is needed for the error redirects, the telephone for
// the ownership test, and the telephone's id for the key test. When this returns false a redirect
// has been issued, so the caller must return without writing anything. `write` is true for the
// handler, which is stricter about taid.
bool open_sip(httpkit::Request& request, bool write, SipOpened* o) {
  if (!open_user(request, &o->user)) return false;
  uint32_t sipphid = 0, code = 0;
  if (!request_id(request, "sipphid", &sipphid)) return redirect_user_list(request), false;
  if (!sip_phone_read(sipphid, &o->phone, &code)) return error_redirect(request, code, &o->user), false;
  if (!phone_of_user(o->user, o->phone)) return redirect_user_list(request), false;
  const std::string* taid = request.find_var("taid");
  if (taid && *taid != "0") {
    // The key must belong to this telephone; otherwise a request could pair the user's own
    // telephone with a key id of another device.
    if (!request_id(request, "taid", &o->taid) || !key_of_device(sipphid, o->taid))
      return redirect_user_list(request), false;
    auto got = db() ? kfgr__vs_sipphonekeyinfo_get(vs_id(o->taid)) : kfgr_result_t<vs_sipphonekeyinfo_t>{};
    // The handler reports a failed read with umuerr 10, the editor page with 0.
    if (!got.ok) return error_redirect(request, 0, &o->user, write ? 10 : 0), false;
    o->key = got.value;
    o->position = o->key.position;
  } else {
    // The editor may be opened without a taid and then treats the position as empty. The handler
    // insists on the parameter, which the editor's form sends as "0" for a new key.
    if (write && !taid) return redirect_user_list(request), false;
    o->position = number_of(request, "tapos");
    o->key.position = o->position;
  }
  // The position must lie in the telephone's layout.
  uint32_t tapos = number_of(request, "tapos", o->position);
  // An existing key cannot be moved: with a key stored at 12, a request with tapos=13 goes back to
  // the user list. A missing tapos counts as the key's own position.
  if (position_name(o->phone.hwtype, o->phone.modules, tapos).empty() || (o->taid && tapos != o->position))
    return redirect_user_list(request), false;
  return true;
}

// With 724M modules only the module positions count, from 71 on model 42 and from 46 on the
// others; in all other cases everything above 15 does. A key of kind 4 at such a position gets
// neither a label field nor a default label.
bool soft_position(const SipPhone& phone, uint32_t pos) {
  if (phone.modules >= 1 && phone.modules <= 3) return pos > (phone.hwtype == 42 ? 70u : 45u);
  return pos > 15;
}

// Sets the slot range of the model's additional lines in every case and returns whether one of
// them has a SIP user. The editor calls it for the range alone and ignores the result.
bool has_extra_lines(const SipPhone& phone, uint32_t* first, uint32_t* last) {
  uint32_t t = phone.hwtype;
  *first = in(t, {40, 41}) ? 2 : in(t, {37, 42}) ? 3 : in(t, {38, 39, 45, 46}) ? 4 : 0;
  *last = in(t, {40, 41}) ? 5 : 8;
  for (uint32_t s = *first; s <= *last; ++s)
    if (phone.lines[s]) return true;
  return false;
}

// *ok separates "no such user or not readable" from a user whose number reads as empty; the
// returned text alone could not tell them apart.
std::string sip_user_number(uint32_t id, bool* ok) {
  *ok = false;
  if (!id) return "";
  vs_eginfo2_t eg{};
  if (!db()) return "";
  auto got = kfgr__vs_eginfo2_get(vs_id(id));
  if (!got.ok) return "";
  eg = got.value;
  *ok = true;
  return text_of(eg.rnr.tlnrnr, 4);
}

// The casts are required, as a braced initializer does not allow narrowing to uint8_t. The fourth
// byte is eid + 3, the same sum the editor uses for accid.
kfgr_ts_address_t terminal_address(const vs_eginfo2_t& eg) {
  return {{static_cast<uint8_t>(eg.rea.r), static_cast<uint8_t>(eg.rea.e), static_cast<uint8_t>(eg.rea.a),
           static_cast<uint8_t>(eg.eid + 3)}};
}

// The ACD groups of a line's terminal that have a readable hunt group.
std::vector<uint32_t> counting_groups(uint32_t terminal, vs_eginfo2_t* eg) {
  std::vector<uint32_t> out;
  if (!terminal || !db()) return out;
  auto got = kfgr__vs_eginfo2_get(vs_id(terminal));
  // *eg is filled only once the terminal has been read, but then also when no group is found.
  // Callers pass a zeroed struct and use it only for the groups returned.
  if (!got.ok) return out;
  *eg = got.value;
  auto list = kfgr__ts_eg_acd_liste_get(terminal_address(*eg));
  if (!list.ok) return out;
  for (uint32_t i = 0; i < list.value.count && i < KFGR_TS_ACD_MAX; ++i)
    if (kfgr__vs_sasinfo2_get(vs_id(list.value.entries[i].sas_id)).ok) out.push_back(list.value.entries[i].sas_id);
  return out;
}

// Reads the database line by line and stops at the first line with a group. kind_options tests the
// model first so that other models skip these reads.
bool has_acd_agent(const SipPhone& phone) {
  for (uint32_t s = 0; s < 9; ++s) {
    vs_eginfo2_t eg{};
    if (!counting_groups(phone.lines[s], &eg).empty()) return true;
  }
  return false;
}

// One entry of the editor's kind list. The entry feeds both the select box and the link that
// reloads the page when the kind is chosen.
struct KindOption {
  int text;
  // The number the form submits. 23-26 exist only in the editor: umu_keyadd_sip stores 23 as kind
  // 8 and 24-26 as kind 10, and the page derives them again from the stored URL.
  uint32_t value;
  const char* keyparam;
  const char* link_kind;  // kind text of the link ("" the option's own)
  // Appended to the link unencoded, so it has to be empty or begin with '&'.
  const char* extra;
};

// The order of the entries matters, as an entry's index links its select option, its reload link
// and the selidx parameter.
std::vector<KindOption> kind_options(const SipPhone& phone, uint32_t word, uint32_t current, const std::string& sw) {
  const uint32_t t = phone.hwtype;
  uint32_t f = 0, l = 0;
  const bool extra_lines = has_extra_lines(phone, &f, &l);
  const bool acd = in(t, {37, 38, 39, 42, 45, 46}) && has_acd_agent(phone);
  std::vector<KindOption> o;
  auto add = [&](bool when, KindOption k) {
    if (when) o.push_back(k);
  };
  add(true, {986, 0, "", "", ""});
  add(a8(t) && extra_lines, {988, 2, "kprnr", "", ""});
  add(true, {989, 3, "kprnr", "", ""});
  add(true, {990, 4, "kplabel", "", ""});
  add(word == kUmFull, {991, 5, "kprnr", "", ""});
  add(big_models(t), {992, 6, "kplabel", "", ""});
  add(a8(t), {993, 7, "kplabel", "", ""});
  // This entry and the next share the kind text 994, so only the cfswitch in the link tells the
  // reloaded page which of the two was chosen.
  add(big_models(t), {826, 8, "kpcf", "994", "&cfswitch=cfmenu"});
  add(a8(t), {827, 23, "kpcf", "994", "&cfswitch=cffunc"});
  add(true, {996, 10, "kpxml", "", "&switchparm=switchparm"});
  // The voicemail menu is offered only while it is the current choice, so an existing key of this
  // sort can still be shown and saved.
  add(big_models(t) && current == 10 && sw == "vmmenu", {828, 24, "kpxml", "996", "&switchparm=vmmenu"});
  add(t == 37, {997, 11, "kplabel", "", ""});
  add(t == 37, {998, 12, "kplabel", "", ""});
  add(a8(t), {829, 25, "kpxml", "996", "&switchparm=login"});
  add(a8(t), {830, 26, "kpxml", "996", "&switchparm=logout"});
  add(true, {999, 13, "kprnr", "", ""});
  add(acd, {1000, 16, "kprnr", "", ""});
  add(acd, {1001, 17, "kprnr", "", ""});
  add(acd, {1002, 15, "kprnr", "", ""});
  add(acd, {1003, 14, "kprnr", "", ""});
  add(true, {1004, 18, "kprnr", "", ""});
  add(a8(t), {1005, 19, "kplabel", "", ""});
  add(a8(t), {1006, 21, "kplabel", "", ""});
  return o;
}

// The data behind one option of the "acdkey" list. The page writes each entry as numbered hidden
// fields, and the handler picks the set whose number was submitted.
struct AcdEntry {
  std::string sasid, accid, accrnr, sasrnr;
};

// texts and values run in parallel: choosing texts[i] submits values[i]. `selected` is an index
// into them, not a value; the callers pass -1 when nothing stored matches.
FormField select_numbers(const std::string& label, const std::string& name, const std::vector<std::string>& texts,
                         const std::vector<std::string>& values, int selected) {
  FormField f;
  f.label = label;
  f.name = name;
  f.kind = 3;
  f.size = 1;
  f.options = texts;
  f.option_values = values;
  f.selected = selected;
  return f;
}

FormField line_select(uint32_t language, const SipPhone& phone, uint32_t first, uint32_t last, int stored_slot) {
  std::vector<std::string> texts, values;
  int selected = -1;
  for (uint32_t s = first; s <= last && s < 9; ++s) {
    bool ok = false;
    std::string number = sip_user_number(phone.lines[s], &ok);
    if (!ok) continue;
    // Lines that cannot be read are left out, so list index and slot can differ. With slots 0 and
    // 2 readable and slot 2 stored, the selected index is 1, while the submitted value stays the
    // slot, 2.
    if (static_cast<int>(s) == stored_slot) selected = static_cast<int>(texts.size());
    texts.push_back("L" + std::to_string(s + 1) + ": " + number);
    values.push_back(std::to_string(s));
  }
  return select_numbers(page_text(language, 824), "lineno", texts, values, selected);
}

}  // namespace

// Shows the stored key overlaid with what the request carries. Choosing another kind reloads this
// page with spkeytype and, for some kinds, cfswitch or switchparm, and the fields are then built
// for that kind; nothing is saved until the form is posted to umu_keyadd_sip.
void sip_key_editor_page(httpkit::Request& request) {
  uint32_t language = language_of(request);
  request.set_var("egid", "");
  SipOpened o;
  if (!open_sip(request, false, &o)) return;
  const SipPhone& phone = o.phone;
  const uint32_t word = word_of(request, "umuperm");
  const std::string stored = key_value(o.key);
  uint32_t kind = o.key.kind;
  // In these links spkeytype is the text of the kind in the user's language and must be parsed
  // back. In the posted form the field of the same name is a number.
  if (const std::string* t = request.find_var("spkeytype")) kind = sip_key_function_parse(language, *t);
  const std::string* req_cf = request.find_var("cfswitch");
  const std::string* req_sw = request.find_var("switchparm");
  const std::string cf = req_cf ? *req_cf : query_param(stored, "cfswitch");
  const std::string sw = req_sw ? *req_sw : query_param(stored, "switchparm");
  // Maps the stored kind to the editor's own numbers: kind 10 with switchparm=login is shown as
  // 25, and kind 8 with anything but cfmenu as 23.
  uint32_t shown = kind;
  if (kind == 8) shown = cf == "cfmenu" ? 8 : 23;
  if (kind == 10) shown = sw == "vmmenu" ? 24 : sw == "login" ? 25 : sw == "logout" ? 26 : 10;

  PageHead h;
  h.title = page_text(language, 341);
  h.header_text = html_escape(std::string(page_text(language, 833)) + ": " +
                              position_name(phone.hwtype, phone.modules, o.position));
  page_write_head(request, h);
  request.write("<P CLASS='headerline'>%s</P>\n",
                html_escape(std::string(page_text(language, 832)) + ": " + phone.rnr + " (" +
                            sip_phone_model_text(language, static_cast<char>(phone.hwtype)) + "), " +
                            page_text(language, 343) + ": " + text_of(o.user.loginname, 8))
                    .c_str());

  auto options = kind_options(phone, word, o.key.kind == 10 || kind == 10 ? 10 : kind, sw);
  std::vector<std::string> links;
  int selected = -1;
  for (size_t i = 0; i < options.size(); ++i) {
    const KindOption& k = options[i];
    std::string url = Query("/um/users/keyadd.html")
                          .add("userid", o.user.uid)
                          .add("sipphid", phone.id)
                          .add("taid", o.taid)
                          .add("tapos", o.position)
                          .str();
    if (*k.keyparam) url += std::string("&keyparam=") + k.keyparam;
    url += "&spkeytype=" + url_component(*k.link_kind ? page_text(language, std::atoi(k.link_kind))
                                                      : page_text(language, k.text));
    url += k.extra;
    url += "&selidx=" + std::to_string(i);
    links.push_back(with_uid(request, url));
    if (k.value == shown) selected = static_cast<int>(i);
  }
  // The index of the entry just clicked overrides the match by kind; an index outside the list is
  // ignored.
  if (request.find_var("selidx")) {
    uint32_t i = number_of(request, "selidx", 0);
    if (i < options.size()) selected = static_cast<int>(i);
  }

  page_write_script_start(request);
  request.write("function FunctionEventLink(index) {\n var links = [");
  // The links stand inside single-quoted script strings, hence js_escape. Entry i belongs to
  // option i of the select box.
  for (size_t i = 0; i < links.size(); ++i) request.write("%s'%s'", i ? "," : "", js_escape(links[i]).c_str());
  // An index out of range falls back to the first link, which exists because the entry for kind 0
  // is added unconditionally.
  request.write("];\n window.location.href = links[index >= 0 && index < links.length ? index : 0];\n}\n");
  request.write("function FunctionCheckNotEmpty(s) { return s != ''; }\n");
  page_write_link_function(request, "FunctionCancel", "window",
                           with_uid(request, Query("/um/users/egview.html")
                                                 .add("userid", o.user.uid)
                                                 .add("sipphid", phone.id)
                                                 .str()));
  // The same condition decides below whether the form calls FunctionValidate, so both must change
  // together. The typeof test leaves just the check for an empty value when the number check is
  // not defined.
  if (shown == 3 || shown == 5)
    request.write(
        "function FunctionValidate() { var v = document.FormChange.value.value; "
        "return FunctionCheckNotEmpty(v) && (typeof FunctionCheckCallNumber != 'function' || "
        "FunctionCheckCallNumber(v)); }\n");
  page_write_file(request, "/jscripts/check_call_number.js");
  page_write_script_end(request);

  page_write_form_start(request, "FormChange", "POST", "/um/users/cgi-bin/umu-keyadd",
                        shown == 3 || shown == 5 ? "return FunctionValidate()" : "");
  if (change_level(word)) page_write_buttons(request, 0x11, language);
  std::vector<FormField> fields;
  {
    std::vector<std::string> texts, values;
    for (const KindOption& k : options) {
      texts.push_back(page_text(language, k.text));
      values.push_back(std::to_string(k.value));
    }
    FormField f = select_numbers(page_text(language, 822), "spkeytype", texts, values, selected);
    f.events = 2;  // choosing a kind reloads the page for it
    fields.push_back(f);
  }
  const uint32_t t = phone.hwtype;
  // Kinds 0, 1 and 9 have no label field, nor has kind 4 at a position where soft_position holds.
  if (!(kind == 0 || kind == 1 || kind == 9 || (kind == 4 && soft_position(phone, o.position)))) {
    // Up to 24 characters fit on model 42 below position 71 and on 724M module keys; elsewhere the
    // field takes 10. On a telephone with one 724M module, position 50 allows 24 and position 12
    // only 10.
    bool wide = (t == 42 && o.position < 71) || (o.position > 45 && in(phone.modules, {1, 2, 3, 7, 8, 9}));
    fields.push_back(text_field(page_text(language, 818), "talabel", text_of(o.key.label, sizeof o.key.label),
                                wide ? 24 : 10, wide ? 24 : 10));
  }
  // Undoes the handler's lineno + 4. Smaller stored values mean no line and give -1, so no option
  // is preselected.
  const int stored_slot = o.key.line >= 4 ? static_cast<int>(o.key.line) - 4 : -1;
  std::vector<AcdEntry> acd;
  switch (shown) {
    case 2: {
      uint32_t f = 0, l = 0;
      has_extra_lines(phone, &f, &l);
      fields.push_back(line_select(language, phone, f, l, stored_slot));
      break;
    }
    case 3: case 5:
      // Kinds 3 and 5 both hold a call number, so switching between them keeps it; the value of
      // another kind would be a URL or a different parameter and is not carried over.
      fields.push_back(text_field(page_text(language, 820), "value",
                                  o.key.kind == 3 || o.key.kind == 5 ? stored : "", 25, 25));
      fields.push_back(line_select(language, phone, 0, 8, stored_slot));
      break;
    case 7:
      if (in(t, {37, 40, 41}))
        fields.push_back(select_numbers(page_text(language, 1022), "cltype",
                                        {page_text(language, 1033), page_text(language, 1034)}, {"0", "1"},
                                        std::atoi(query_param(stored, "cltype").c_str()) == 1 ? 1 : 0));
      break;
    case 23: {
      std::vector<std::string> texts, values;
      int sel = -1;
      for (uint32_t s = 0; s < 9; ++s) {
        bool ok = false;
        std::string number = sip_user_number(phone.lines[s], &ok);
        if (!ok) continue;
        if (std::to_string(phone.lines[s]) == query_param(stored, "accid")) sel = static_cast<int>(texts.size());
        texts.push_back("L" + std::to_string(s + 1) + ": " + number);
        // Here the option submits the SIP user's id instead of the slot number that line_select
        // submits; the handler looks that id up among the telephone's lines.
        values.push_back(std::to_string(phone.lines[s]));
      }
      fields.push_back(select_numbers(page_text(language, 824), "accid", texts, values, sel));
      int fw = std::atoi(query_param(stored, "fwtype").c_str()), ct = std::atoi(query_param(stored, "calltype").c_str());
      // fwtype counts from 1 and the option index from 0: a stored 2 selects index 1. A missing
      // parameter reads as 0 and gives -1, no selection. calltype works the same way.
      fields.push_back(select_numbers(page_text(language, 1021), "fwtype",
                                      {page_text(language, 295), page_text(language, 296), page_text(language, 297)},
                                      {"1", "2", "3"}, fw - 1));
      fields.push_back(text_field(page_text(language, 823), "value", query_param(stored, "targetrnr"), 25, 25));
      fields.push_back(select_numbers(page_text(language, 1023), "calltype",
                                      {page_text(language, 231), page_text(language, 232), page_text(language, 233)},
                                      {"1", "2", "3"}, ct - 1));
      if (big_models(t))
        fields.push_back(check_field(page_text(language, 1020), "infopage", std::atoi(query_param(stored, "infopage").c_str()) != 0));
      break;
    }
    case 10:
      // The stored URL is filled in only when the page was opened without a switchparm; once the
      // kind has been chosen from the list, the field starts empty.
      fields.push_back(text_field(page_text(language, 819), "value", !req_sw && o.key.kind == 10 ? stored : "", 64, 1023));
      break;
    case 13: case 18:
      fields.push_back(line_select(language, phone, 0, 8, stored_slot));
      break;
    case 14: case 15: case 16: case 17: {
      if (shown == 17) {
        fields.push_back(text_field(page_text(language, 820), "value", query_param(stored, "targetrnr"), 25, 25));
        fields.push_back(text_field(page_text(language, 821), "acdmess", url_decode(query_param(stored, "acdmess")), 24, 24));
      }
      std::vector<std::string> texts, values;
      int sel = -1;
      // Kind 16 gets one option for each line and hunt group, since the key needs both. The other
      // three kinds need only the line and get one option per line that has a group.
      for (uint32_t s = 0; s < 9; ++s) {
        vs_eginfo2_t eg{};
        auto groups = counting_groups(phone.lines[s], &eg);
        // Packs the terminal's address into one number, a byte for each part: r=1, e=2, a=3 and
        // eid=4 give bytes 1, 2, 3 and 7, which is 16909063.
        const std::string accid = std::to_string(((uint32_t(eg.rea.r) * 256 + eg.rea.e) * 256 + eg.rea.a) * 256 + eg.eid + 3);
        const std::string accrnr = text_of(eg.rnr.tlnrnr, 4);
        for (uint32_t g : groups) {
          auto group = kfgr__ts_acd_group_get(g);
          if (shown == 16 && !group.ok) continue;
          std::string grnr = group.ok ? text_of(group.value.rnr, 4) : "";
          if (shown == 16) {
            // One group can appear under several lines and one line under several groups, so both
            // numbers must match to preselect the option.
            if (grnr == query_param(stored, "sasrnr") && accrnr == query_param(stored, "accrnr"))
              sel = static_cast<int>(texts.size());
            texts.push_back(std::string(page_text(language, 831)) + " " + cut(group.value.name, 8) + " (" + grnr +
                            ") / L" + std::to_string(s + 1) + ": " + accrnr);
          } else {
            if (accrnr == query_param(stored, "accrnr")) sel = static_cast<int>(texts.size());
            texts.push_back("L" + std::to_string(s + 1) + ": " + accrnr);
          }
          // The option's value is the index its entry is about to get in acd, so this line has to
          // come before the push_back.
          values.push_back(std::to_string(acd.size()));
          acd.push_back({std::to_string(g), accid, accrnr, shown == 16 ? grnr : ""});
          if (shown != 16) break;  // one option per line
          if (acd.size() >= 60) break;
        }
      }
      fields.push_back(select_numbers(shown == 16 ? page_text(language, 831) : page_text(language, 824), "acdkey",
                                      texts, values, sel));
      break;
    }
    default: break;
  }
  page_write_form_table(request, "", fields);
  page_write_hidden(request, "userid", std::to_string(o.user.uid));
  page_write_hidden(request, "sipphid", std::to_string(phone.id));
  page_write_hidden(request, "tapos", std::to_string(o.position));
  // A page opened without a taid posts "0", because open_sip turns the handler's request away when
  // the field is missing.
  page_write_hidden(request, "taid", text_var(request, "taid").empty() ? "0" : text_var(request, "taid"));
  for (size_t n = 0; n < acd.size(); ++n) {
    page_write_hidden(request, "sasid" + std::to_string(n), acd[n].sasid);
    page_write_hidden(request, "accid" + std::to_string(n), acd[n].accid);
    page_write_hidden(request, "accrnr" + std::to_string(n), acd[n].accrnr);
    page_write_hidden(request, "sasrnr" + std::to_string(n), acd[n].sasrnr);
  }
  page_write_hidden(request, "uid", text_var(request, "uid"));
  page_write_form_end(request);
  page_write_end(request);
}

// Builds the key from the posted kind, writes it and redirects to the overview. The steps depend
// on their order: the value is built first, the editor's kinds 23-26 become stored kinds on the
// way, and the default label is then derived from the final kind and value.
void umu_keyadd_sip(httpkit::Request& request) {
  uint32_t language = language_of(request);
  SipOpened o;
  if (!open_sip(request, true, &o)) return;
  const SipPhone& phone = o.phone;
  // An existing key starts from its stored data, so fields the form does not cover keep their
  // content; a new key starts zeroed.
  vs_sipphonekeyinfo_t k = o.taid ? o.key : vs_sipphonekeyinfo_t{};
  k.sipphid = phone.id;
  k.position = o.position;
  k.taid = o.taid;
  uint32_t kind = number_of(request, "spkeytype");
  std::string label = cut(text_var(request, "talabel"), 24);
  const uint32_t lineno = number_of(request, "lineno");
  if (in(kind, {2, 3, 5, 13, 18})) k.line = lineno + 4;
  auto var = [&](const std::string& name) { return text_var(request, name.c_str()); };
  const std::string n = var("acdkey"), sipphid = std::to_string(phone.id);
  std::string value;
  switch (kind) {
    case 2: {
      bool ok = false;
      // The number is looked up from the slot rather than taken from the form. The test against 9
      // guards the array access, since lineno comes from the request.
      std::string number = lineno < 9 ? sip_user_number(phone.lines[lineno], &ok) : "";
      if (ok) value = number;
      break;
    }
    case 6: {
      // The group number comes from the user's terminal when it has an entry with ber 37; if there
      // are several, the last one wins, and without one it stays 0.
      std::string group = "0";
      vs_tlnrnr_t rnr{};
      std::memcpy(rnr.tlnrnr, o.user.rnr, 4);
      auto own = db() ? kfgr__vs_eginfo2_find(rnr) : kfgr_result_t<vs_eginfo2_t>{};
      if (own.ok && own.value.egtyphw == 45) {
        auto auths = kfgr__vs_berinfo2list_get(own.value.egid);
        for (u_int i = 0; auths.ok && i < auths.value.vs_berinfo2list_t_len; ++i)
          if (auths.value.vs_berinfo2list_t_val[i].ber == 37)
            group = std::to_string(auths.value.vs_berinfo2list_t_val[i].uparam);
      }
      value = "http:///c3xi.xml/?what=pb&loginname=" + text_of(o.user.loginname, 8) + "&groupno=" + group;
      break;
    }
    case 7:
      value = "http:///c3xi.xml/?what=cl&phoneid=" + sipphid + "&cltype=" + var("cltype");
      if (in(phone.hwtype, {37, 40, 41})) {
        vs_tlnrnr_t rnr{};
        std::memcpy(rnr.tlnrnr, o.user.rnr, 4);
        auto own = db() ? kfgr__vs_eginfo2_find(rnr) : kfgr_result_t<vs_eginfo2_t>{};
        if (own.ok && own.value.egtyphw == 45) {
          auto lm = kfgr__ts_eg_lm_get(terminal_address(own.value));
          if (lm.ok) {
            lm.value.bytes[12] |= var("cltype") == "1" ? 0x86 : 0x0f;
            kfgr__ts_eg_lm_set(terminal_address(own.value), lm.value);
          }
        }
      }
      break;
    case 8: value = "http:///c3xi.xml/?what=cf&cfswitch=cfmenu&phoneid=" + sipphid; break;
    case 14: value = "http:///c3xi.xml/?what=acdreworkstop&accid=" + var("accid" + n) + "&accrnr=" + var("accrnr" + n); break;
    case 15: value = "http:///c3xi.xml/?what=acdreworkextend&accid=" + var("accid" + n) + "&accrnr=" + var("accrnr" + n); break;
    case 16:
      value = "http:///c3xi.xml/?what=acdinout&accid=" + var("accid" + n) + "&accrnr=" + var("accrnr" + n) +
              "&sasid=" + var("sasid" + n) + "&sasrnr=" + var("sasrnr" + n) + "&line=0&implicit=0";
      break;
    case 17:
      value = "http:///c3xi.xml/?what=acdhelp&accid=" + var("accid" + n) + "&accrnr=" + var("accrnr" + n) +
              "&targetrnr=" + var("value") + "&acdmess=" + url_component(var("acdmess"));
      break;
    case 19: value = "http:///c3xi.xml/?what=mw&phoneid=" + sipphid; break;
    case 21: value = "http:///c3xi.xml/?what=vmail&phoneid=" + sipphid; break;
    case 23: {
      uint32_t accid = 0;
      bool ok = false;
      std::string number = request_id(request, "accid", &accid) ? sip_user_number(accid, &ok) : "";
      // Only a line of this telephone may be forwarded.
      if (ok && std::find(std::begin(phone.lines), std::end(phone.lines), accid) == std::end(phone.lines)) ok = false;
      // The kind changes to 8 only after the line has been confirmed. The rnr in the URL is the
      // number read from the database for that line, not one sent by the form.
      if (ok) {
        kind = 8;
        std::string info = var("infopage").empty() ? "0" : var("infopage");
        value = "http:///c3xi.xml/?what=cf&cfswitch=cffunc&phoneid=" + sipphid + "&fwtype=" + var("fwtype") +
                "&calltype=" + var("calltype") + "&rnr=" + number + "&accid=" + var("accid") +
                "&targetrnr=" + var("value") + "&infopage=" + info;
      }
      break;
    }
    // 24-26 need no input from the form: the switchparm in the fixed URL is what later tells them
    // apart, both for the editor and for the default label below.
    case 24: kind = 10, value = "http:///c3xi.xml/?what=vmmenu&switchparm=vmmenu"; break;
    case 25: kind = 10, value = "http:///c3xi.xml/?what=login&switchparm=login"; break;
    case 26: kind = 10, value = "http:///c3xi.xml/?what=logout&switchparm=logout"; break;
    default: value = var("value"); break;
  }
  if (value.size() > 1024) return error_redirect(request, 0, &o.user, 10);  // never stored cut
  k.kind = kind;
  // An empty label is replaced by a default for the kind. Where `text` stays 0 and no label is
  // set, the key is stored without one.
  if (label.empty()) {
    const std::string cfs = request.find_var("cfswitch") ? var("cfswitch") : query_param(value, "cfswitch");
    const std::string sws = query_param(value, "switchparm");
    int text = 0;
    switch (kind) {
      // Matches the editor, which offers no label field for kind 4 at these positions.
      case 4: text = soft_position(phone, k.position) ? 0 : 1364; break;
      case 6: text = 1365; break;
      case 7: text = 1366; break;
      case 8:
        if (cfs == "cfmenu") text = 1367;
        else label = "div " + query_param(value, "targetrnr");
        break;
      case 9: text = 1369; break;
      // Example: 25 was turned into kind 10 with switchparm=login, so it gets text 1374; an
      // ordinary URL has none of the three values and gets 1370.
      case 10: text = sws == "login" ? 1374 : sws == "logout" ? 1375 : sws == "vmmenu" ? 1373 : 1370; break;
      case 11: text = 1371; break;
      case 12: text = 1372; break;
      case 13: text = 1376; break;
      case 14: text = 1380; break;
      case 15: text = 1379; break;
      case 16: {
        uint32_t sas = static_cast<uint32_t>(std::strtoul(query_param(value, "sasid").c_str(), nullptr, 10));
        auto group = db() ? kfgr__ts_acd_group_get(sas) : kfgr_result_t<kfgr_ts_acd_group_t>{};
        // The label is the group's name; if the group cannot be read or has no name, it is the
        // group's number from the URL.
        label = group.ok && group.value.name[0] ? cut(group.value.name, 24) : query_param(value, "sasrnr");
        break;
      }
      case 17: text = 1378; break;
      case 18: text = 1381; break;
      case 19: text = 1382; break;
      case 20: text = 1383; break;
      case 21: text = 1384; break;
      default: break;
    }
    if (text) label = page_text(language, text);
    if (kind == 8 && cfs != "cfmenu" && label.rfind("div ", 0) == 0) {
      std::string fmt = page_text(language, 1368);
      size_t at = fmt.find("%s");
      // The target number is put in by hand at "%s" instead of through a printf call, so other '%'
      // signs in the text do no harm. With "X %s" and target 30 the label is "X 30"; a text
      // without "%s" is used as it is.
      label = at == std::string::npos ? fmt : fmt.substr(0, at) + query_param(value, "targetrnr") + fmt.substr(at + 2);
    }
  }
  // Cut again, because the default labels set above have not been through the limit applied to the
  // posted one.
  put_text(k.label, sizeof k.label, cut(label, 24));
  put_text(k.value, sizeof k.value, value);
  auto written = db() ? kfgr__vs_sipphonekeyinfo_set(k) : kfgr_result_t<vs_sipphonekeyinfo_t>{};
  if (!written.ok) {
    uint32_t code = written.errorinfo.code;
    // These codes are passed on to the user's page as they are; any other failure is reported as
    // umuerr 10.
    if (in(code, {335, 380, 381, 382, 527})) return error_redirect(request, code, &o.user);
    return error_redirect(request, 0, &o.user, 10);
  }
  request.redirect(with_uid(request, Query("/um/users/egview.html")
                                         .add("userid", o.user.uid)
                                         .add("sipphid", phone.id)
                                         .add("taid", written.value.taid)
                                         .add("tapos", k.position)
                                         .str()));
}

}  // namespace keys

}  // namespace web
