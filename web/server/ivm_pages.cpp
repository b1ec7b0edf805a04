// The voice-mail pages below "/ivm": the frameset and navigation, the voice boxes (list, form,
// delete list) and the voice-mail systems (list, form, delete list, language deletion and the
// voice-package upload). A box PIN never appears in a page: the form leaves it empty and an
// empty PIN keeps the stored one. Writes below the full level start from the stored record and
// take only the fields the form offers to that level.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "feature_common.h"
#include "kfgr/applications.h"
#include "kfgr/kfgr_vs.h"
#include "web/feature_pages.h"
#include "web/program.h"
#include "web/routines.h"
#include "web/texts.h"

namespace web {

namespace {

using namespace feature;
using Box = kfgr_ivmboxinfo_t;

// Called again before each group of kfgr__vs calls rather than once per request. A zero return
// makes readers hand back an empty result and makes writers stop before anything is stored.
int db() { return webs_db_open(); }

// The first argument is what the page asks for and the second is what the session holds; swapping
// them would turn the ranking round. The active level covers any requirement, and each level below
// it covers itself and the lower ones. A personal session passes for a page needing kIvmPassive
// but fails for one needing kIvmSupervisor. An unknown level fails even the passive pages. The
// cases are spelled out, so the numeric order of the constants does not matter.
bool ivm_rights_check(uint32_t required, uint32_t level) {
  switch (level) {
    case kIvmActive: return true;
    case kIvmSupervisor: return required == kIvmSupervisor || required == kIvmPersonal || required == kIvmPassive;
    case kIvmPersonal: return required == kIvmPersonal || required == kIvmPassive;
    case kIvmPassive: return required == kIvmPassive;
    default: return false;
  }
}
// True for the four levels known here. The script writers use it to send Cancel to the list page,
// or to "/" for a session that could not open that list.
bool has_right(uint32_t level) {
  return level == kIvmActive || level == kIvmSupervisor || level == kIvmPersonal || level == kIvmPassive;
}
// The test for changing other people's boxes and the message limits. The forms use it to choose
// buttons and read-only fields, and the write path repeats it, so both sides have to change
// together.
bool at_least_supervisor(uint32_t level) { return level == kIvmActive || level == kIvmSupervisor; }

// ---------------------------------------------------------------------------------------------
// Voice boxes

// A box with its numbers kept alive beside it (the record points into `numbers`).
struct BoxCopy {
  // After fix() its rnr_list points into `numbers` of the same object. Moving a BoxCopy keeps that
  // true, because a moved vector hands over its buffer. A plain copy would still point at the
  // source's numbers until fix() runs on it.
  Box box{};
  std::vector<kfgr_ivmboxrnr_t> numbers;
  // Copies the record first and then replaces its list pointer, so the result no longer depends on
  // the memory the routine returned.
  void take(const Box& b) {
    box = b;
    // A null list gives an empty range whatever the count says, and a count above
    // KFGR_IVMBOX_NUMBERS is cut to that limit, so no more entries are read than a box can have.
    numbers.assign(b.rnr_list, b.rnr_list + (b.rnr_list ? std::min(b.rnr_count, KFGR_IVMBOX_NUMBERS) : 0));
    fix();
  }
  // Has to run after each change to `numbers`: a push_back may move the buffer and a clear changes
  // the count. An empty list is passed on as a null pointer with count 0.
  void fix() {
    box.rnr_count = static_cast<uint32_t>(numbers.size());
    box.rnr_list = numbers.empty() ? nullptr : numbers.data();
  }
};

// The boxes a level sees: the own box for the personal level, every box otherwise.
std::vector<BoxCopy> box_list(uint32_t level) {
  // Walks a search one box at a time, handing the cookie of each step to the next. No database or
  // a failed begin gives an empty list, which the list page shows as "no boxes" and the ownership
  // test in box_write treats as a refusal.
  std::vector<BoxCopy> out;
  if (!db()) return out;
  // Level 0 is narrowed to the session's own box too, so a session without a level does not get
  // the full list.
  bool own = level == kIvmPersonal || level == 0;
  auto begun = kfgr__vs_ivmboxsearch_begin(own ? 1 : 0, own ? session_uid() : 0);
  if (!begun.ok) return out;
  Cookie cookie;
  cookie.keep(begun.value);
  for (;;) {
    auto next = kfgr__vs_ivmboxsearch_next(cookie.get(), 1);
    // A failed step ends the walk just as the end of the data does; the boxes read up to then are
    // returned.
    if (!next.ok || next.value.count == 0 || !next.value.boxes) break;
    cookie.keep(next.value.cookie);
    out.emplace_back();
    // The record is copied out before the next step is asked for, so it does not matter whether
    // the search reuses its result memory.
    out.back().take(next.value.boxes[0]);
  }
  // Closes the search with the last cookie kept. The loop leaves by break alone, so this line is
  // reached on each way out of it.
  kfgr__vs_ivmboxsearch_end(cookie.get());
  return out;
}

std::string main_number(const Box& b) {
  // A single number counts as the main one whether or not it is marked. With several, the first
  // marked primary wins: for 20 (unmarked) and 21 (primary) the list shows 21. Several numbers
  // with no mark give an empty text.
  if (b.rnr_count == 1 && b.rnr_list) return text_of(b.rnr_list[0].rnr, 24);
  for (uint32_t i = 0; b.rnr_list && i < b.rnr_count; ++i)
    if (b.rnr_list[i].primary) return text_of(b.rnr_list[i].rnr, 24);
  return "";
}

// The form's two greeting choices as text: 1 gives text 192, 2 gives text 193, anything else
// nothing. The text is what the form sends back, and box_read_form turns it into the number again
// with the same language.
const char* greeting_text(uint32_t language, uint32_t v) {
  return v == 1 ? page_text(language, 192) : v == 2 ? page_text(language, 193) : "";
}

// Whether the form sent `name` with something other than a count (digits only).
bool bad_count(const httpkit::Request& request, const char* name) {
  const std::string* text = request.find_var(name);
  // A field that was not sent is not an error, but one sent empty is. Nine digits at most keep the
  // value inside 32 bits: 999999999 passes, while 4294967296 has ten digits and is refused for its
  // length. "12a" fails on the letter.
  return text && (text->empty() || text->size() > 9 || text->find_first_not_of("0123456789") != std::string::npos);
}

// The form's fields over `box`: the fields a level may change are taken from the request.
void box_read_form(const httpkit::Request& request, uint32_t language, uint32_t level, BoxCopy* copy, bool create) {
  Box& b = copy->box;
  // A text field missing from the request leaves the record's value alone, so a form that does not
  // send a field cannot blank it.
  if (request.find_var("BoxName")) put_text(b.boxname, sizeof b.boxname, request.get_var("BoxName"), 24);
  if (request.find_var("BoxTyp")) b.boxtyp = ivm_box_type_parse(language, request.get_var("BoxTyp"));
  // The owning system is taken from the form for a new box alone. A change keeps the stored ivmid,
  // even though the form sends the id along as a hidden field.
  if (create) {
    uint32_t ivmid = 0;
    request_id(request, "IvmId", &ivmid);
    b.ivmid = ivmid;
  }
  if (std::string pin = request.get_var("BoxPin"); !pin.empty() || create) put_text(b.boxpin, sizeof b.boxpin, pin, 10);
  // The form shows these limits read-only below supervisor level, but a browser can still send
  // them, so they are skipped here as well. Creating a box needs them at whatever level is passed
  // in.
  if (at_least_supervisor(level) || create) {
    if (request.find_var("MaxAnzNachr")) b.maxanznachr = number_of(request, "MaxAnzNachr");
    if (request.find_var("MaxLenNachr")) b.maxlennachr = number_of(request, "MaxLenNachr");
  }
  // The flags are read without asking whether the field was sent: a browser leaves an unticked
  // checkbox out of the request, so its absence is how "off" arrives.
  b.sigmw = flag_of(request, "SigMw");
  b.sigemail = flag_of(request, "SigEmail");
  if (request.find_var("SigEmailAdr")) put_text(b.sigemailadr, sizeof b.sigemailadr, request.get_var("SigEmailAdr"));
  b.anstimestamp = flag_of(request, "AnsTimeStamp");
  // Sets a greeting field when its select was sent and leaves it as it was otherwise.
  auto greeting = [&](const char* name, uint32_t& field) {
    if (request.find_var(name)) field = standard_personal_parse(language, request.get_var(name));
  };
  greeting("BegrDirAnw", b.begrdiranw);
  greeting("BegrNormAnw", b.begrnormanw);
  greeting("BegrHinw", b.begrhinw);
  greeting("VerabNormAnw", b.verabnormanw);
  // The goodbye choices of voice-mail and information calls have no field: the pages send 0.
  b.begr4 = b.verab2 = 0;
  // The number and its three forwarding modes are read from the fields ending in 1. Second and
  // later numbers of the box stay as they are stored.
  std::string number = request.get_var("BoxRnr1");
  if (!number.empty()) {
    // The entry starts from the stored first number, so members without a form field, such as the
    // primary mark, survive. With 20 (primary) and 21 stored, sending 25 gives 25 (primary) and
    // 21. An empty number on a change leaves the stored list untouched.
    kfgr_ivmboxrnr_t e = copy->numbers.empty() ? kfgr_ivmboxrnr_t{} : copy->numbers[0];
    put_text(e.rnr, sizeof e.rnr, number, 24);
    e.ruml_sof = int_ext_mode_parse(language, request.get_var("RumlSof1"));
    e.ruml_nz = int_ext_mode_parse(language, request.get_var("RumlNz1"));
    e.ruml_bes = int_ext_mode_parse(language, request.get_var("RumlBes1"));
    if (copy->numbers.empty()) copy->numbers.push_back(e);
    else copy->numbers[0] = e;
  } else if (create) {
    // A new box sent without a number drops any numbers that came with the default record.
    copy->numbers.clear();
  }
  // The list may have grown or been cleared above, so the record's pointer and count are set again
  // before the caller hands it to a routine.
  copy->fix();
}

// The box form again with the values sent (never the PIN) and what was wrong: the failing field
// bits of the check, or the routine's status `refused` when the write itself was refused.
std::string box_error_url(const httpkit::Request& request, uint32_t bits, uint32_t index, uint32_t language,
                          const Box& b, uint32_t refused = 0) {
  // Choices travel as texts in the page's language and flags as 0 or 1, the shape in which the
  // form posts them, so the change page can read this address with box_read_form as if it were a
  // submitted form.
  Query q("/ivm/boxes/change.html");
  // Fehler is added even when it is 0, because its presence is what tells the change page to take
  // the values from the address. IvmBoxId goes back as it was sent: "0" keeps a new box a new box.
  q.add("Fehler", bits).add("FehlerIndex", index).add("IvmBoxId", request.get_var("IvmBoxId"));
  if (refused) q.add("kfgrerr", refused);
  q.add("BoxName", text_of(b.boxname, 24)).add("BoxTyp", ivm_box_type_text(language, b.boxtyp));
  q.add("IvmId", b.ivmid).add("IvmName", text_of(b.ivmname, 16));
  q.add("Boxsprache", language_text(language, b.boxsprache));
  q.add("MaxAnzNachr", b.maxanznachr).add("MaxLenNachr", b.maxlennachr);
  q.add("UmschAnrHinw", b.umschanrhinw ? 1 : 0).add("SigMw", b.sigmw ? 1 : 0).add("SigAnr", b.siganr ? 1 : 0);
  q.add("SigEmail", b.sigemail ? 1 : 0).add("SigEmailAdr", text_of(b.sigemailadr, 32));
  q.add("AnsTimeStamp", b.anstimestamp ? 1 : 0).add("AnsAnrRnr", b.ansanrrnr ? 1 : 0).add("AnsAnrName", b.ansanrname ? 1 : 0);
  q.add("BegrDirAnw", greeting_text(language, b.begrdiranw)).add("BegrNormAnw", greeting_text(language, b.begrnormanw));
  q.add("BegrHinw", greeting_text(language, b.begrhinw)).add("VerabNormAnw", greeting_text(language, b.verabnormanw));
  // Just the first number travels, matching what box_read_form reads. The others come from the
  // stored record when the form is built again.
  const kfgr_ivmboxrnr_t* e = b.rnr_count && b.rnr_list ? &b.rnr_list[0] : nullptr;
  q.add("BoxRnr1", e ? text_of(e->rnr, 24) : "");
  q.add("RumlSof1", e ? int_ext_mode_text(language, e->ruml_sof) : "");
  q.add("RumlNz1", e ? int_ext_mode_text(language, e->ruml_nz) : "");
  q.add("RumlBes1", e ? int_ext_mode_text(language, e->ruml_bes) : "");
  return with_uid(request, q.str());
}

// Set or Create; true when the request was answered (an error redirect or a refusal).
bool box_write(httpkit::Request& request, bool create) {
  // The order is: base record, form fields, check, write. False lets the calling page carry on,
  // which after a success shows the list with the change in it. It is also the result when there
  // is no database or no usable box id, and then nothing has been written.
  uint32_t language = language_of(request);
  uint32_t level = word_of(request, "Perm");
  BoxCopy copy;
  uint32_t boxid = 0;
  if (create) {
    if (!db()) return false;
    // The default record fills in what the form does not offer. If it cannot be read, the box
    // starts from zeros.
    auto d = kfgr__vs_ivmboxinfo_default();
    if (d.ok) copy.take(d.value);
  } else {
    // Id 0 stands for a box that does not exist yet, so a Set with it is dropped here instead of
    // reaching the routine.
    if (!request_id(request, "IvmBoxId", &boxid) || boxid == 0) return false;
    if (level == kIvmPersonal) {
      // The personal level writes its own box only.
      std::vector<BoxCopy> own = box_list(level);
      // For this level box_list holds the session's own box, and the id from the form has to match
      // it. An empty list, for a user without a box or a search that failed, is refused too.
      if (own.empty() || own[0].box.boxid != boxid) return request.error(403, "Access denied"), true;
    }
    if (!db()) return false;
    // The set routine is given a whole record, so it has to start from the stored one. Members
    // without a form field then go back unchanged, and so does the PIN when its field was left
    // empty.
    auto stored = kfgr__vs_ivmboxinfo_get(boxid);
    if (!stored.ok) return false;
    copy.take(stored.value);
  }
  box_read_form(request, language, level, &copy, create);
  // A new box goes out with id 0 whatever the default record contained; a change carries the id
  // that passed the tests above.
  copy.box.boxid = create ? 0 : boxid;
  if (!db()) return false;
  // The first argument tells the check whether the record is meant for creating (1) or for
  // changing (2).
  auto check = kfgr__vs_ivmboxinfo_check(create ? 1 : 2, copy.box);
  // A check that could not run counts as failed. With 0xFFFF set, box_error_text finds bit 0x1
  // first and the form shows text 391; the write is not tried.
  uint32_t bits = check.ok ? check.value : 0xFFFF;
  // Texts longer than their fields are refused as the check refuses them, not stored cut.
  if (request.get_var("BoxName").size() > sizeof copy.box.boxname) bits |= 0x1;
  // These bits choose the message on the form: 0x40 for the PIN leads to text 396, and 0x800 for
  // the mail address, being 0x80 shifted by 4, leads to 397 + 4 = 401. The length has to be taken
  // from the request, as the record holds the text already fitted to its field.
  if (request.get_var("BoxPin").size() > 10) bits |= 0x40;
  if (request.get_var("SigEmailAdr").size() > sizeof copy.box.sigemailadr) bits |= 0x800;
  // The same condition under which box_read_form takes the counts. A personal session's counts are
  // ignored there, so a bad one is no reason to refuse the rest of its form.
  if (at_least_supervisor(level) || create) {
    if (bad_count(request, "MaxAnzNachr")) bits |= 0x10;
    if (bad_count(request, "MaxLenNachr")) bits |= 0x20;
  }
  if (bits) {
    // A request without IvmBoxId did not come from the form, so there is no form to return to. The
    // caller shows its page and nothing is stored.
    if (!request.find_var("IvmBoxId")) return false;
    // The check reports the failing number counted from 1, with 0 for none, while FehlerIndex
    // counts from 0. An aux of 3 travels as 2, and the change page adds 1 again for its message.
    request.redirect(box_error_url(request, bits, check.aux ? check.aux - 1 : 0, language, copy.box));
    return true;
  }
  auto written = create ? kfgr__vs_ivmbox_create(copy.box) : kfgr__vs_ivmboxinfo_set(copy.box);
  // Success needs no answer of its own. For a refusal, a status of 0 is replaced by 11 below,
  // since box_error_url leaves out a zero status and the form would then come back without a
  // reason.
  if (written.ok) return false;
  // Refused by the routine (a forwarding the system does not offer, for one): the form again
  // with its values and the reason, not the list as if it had been stored.
  request.redirect(box_error_url(request, 0, 0, language, copy.box, written.errorinfo.code ? written.errorinfo.code : 11));
  return true;
}

// The box pages call this before they write anything, because a redirect or an error has to be the
// whole answer. True means the request is answered and the page must return at once.
bool box_action(httpkit::Request& request) {
  const std::string* action = request.find_var("Action");
  if (!action || action->empty()) return false;
  int code = page_action_code(*action);
  uint32_t level = word_of(request, "Perm");
  // The list page is open to passive sessions and is also where the forms post to, so the level
  // for each action has to be tested here and not just by page. Code 1 changes a box, 2 creates
  // one and 3 deletes. Any other code counts as not allowed, and the page appears as if no action
  // had been sent.
  bool allowed = code == 1 ? level == kIvmActive || level == kIvmSupervisor || level == kIvmPersonal
                           : (code == 2 || code == 3) && at_least_supervisor(level);
  if (!allowed) return false;
  // Tested after the level and before the first write, so a request without the right token
  // changes nothing.
  if (!action_token_ok(request)) return request.error(403, "Form token missing or wrong"), true;
  if (code == 3) {
    uint32_t refused = 0;
    // One refused box does not stop the others. The first status is kept for the message, and
    // boxes deleted before or after it stay deleted.
    for_each_checked_id(request, 10000, [&refused](uint32_t id) {
      auto done = kfgr__vs_ivmbox_delete(id);
      if (!done.ok && !refused) refused = done.errorinfo.code ? done.errorinfo.code : 11;
    });
    // After a clean run the calling page goes on and reads the list again, now without the deleted
    // boxes. Otherwise the redirect carries the status to the list page.
    if (!refused) return false;
    request.redirect(with_uid(request, Query("/ivm/boxes/view.html").add("kfgrerr", refused).str()));
    return true;
  }
  return box_write(request, code == 2);
}

// Writes the functions behind the page's buttons. With create_delete set it serves the list page
// and offers Create and Delete to supervisors and above; without it, it serves the form and delete
// pages, which need Cancel.
void ivm_boxes_nav_script(httpkit::Request& request, uint32_t level, bool create_delete) {
  page_write_script_start(request);
  if (create_delete && at_least_supervisor(level)) {
    page_write_link_function(request, "FunctionCreate", "window", with_uid(request, "/ivm/boxes/change.html"));
    page_write_link_function(request, "FunctionDelete", "window", with_uid(request, "/ivm/boxes/delete.html"));
  }
  if (!create_delete)
    page_write_link_function(request, "FunctionCancel", "window",
                             with_uid(request, has_right(level) ? "/ivm/boxes/view.html" : "/"));
  page_write_script_end(request);
}

void ivm_boxes_view_page(httpkit::Request& request) {
  // Comes before the list is read further down, so a box just changed, created or deleted shows
  // its new state.
  if (box_action(request)) return;
  uint32_t language = language_of(request);
  uint32_t level = word_of(request, "Perm");
  PageHead head;
  head.title = page_text(language, 146);
  head.header_text = html_escape(head.title);
  page_write_head(request, head);
  std::vector<BoxCopy> boxes = box_list(level);
  ivm_boxes_nav_script(request, level, true);
  // The status of a refused delete, put into the address by box_action.
  if (uint32_t code = number_of(request, "kfgrerr")) page_write_config_error(request, language, code);
  if (boxes.empty()) request.write("<P>%s</P>\n", html_escape(page_text(language, 728)).c_str());
  // Bits 2 and 4 are asked for under the same condition as FunctionCreate and FunctionDelete are
  // written above; the two have to stay in step, or a button would call a function the page lacks.
  page_write_buttons(request, at_least_supervisor(level) ? 2 | 4 : 0, language);
  table_start(request, "viewTable");
  list_write_cells(request, "DEDEDE",
                   {{page_text(language, 112), "", "", 20},
                    {page_text(language, 113), "", "", 20},
                    {page_text(language, 114), "", "", 20},
                    {page_text(language, 116), "", "", 20},
                    {plain(page_text(language, 117)), "", "", 20}},
                   true);
  size_t row = 0;
  // A passive session gets the names without links, since the change page asks for at least the
  // personal level.
  bool links = level == kIvmPersonal || at_least_supervisor(level);
  for (const BoxCopy& c : boxes) {
    const Box& b = c.box;
    std::string link = links ? with_uid(request, Query("/ivm/boxes/change.html").add("IvmBoxId", b.boxid).str()) : "";
    row_start(request, row++);
    cell_text(request, text_of(b.boxname, 24), link);
    cell_text(request, main_number(b), link);
    cell_text(request, ivm_box_type_text(language, b.boxtyp));
    cell_text(request, text_of(b.ivmname, 16));
    cell_text(request, std::to_string(b.maxanznachr));
    row_end(request);
  }
  page_write_table_end(request);
  page_write_end(request);
}

// Several bits can be set but one message is shown, so the order decides. 0x800000 comes right
// after 0x1 and before 0x2, out of numeric order. For 0x50 the bit 0x10 is met first and gives
// 394; the PIN message for 0x40 has to wait until that is corrected.
int box_error_text(uint32_t bits) {
  static const std::pair<uint32_t, int> kFirst[] = {{0x1, 391}, {0x800000, 390}, {0x2, 392}, {0x4, 276},
                                                    {0x8, 393}, {0x10, 394},     {0x20, 395}, {0x40, 396}};
  for (const auto& [bit, text] : kFirst)
    if (bits & bit) return text;
  // Fourteen neighbouring bits map onto fourteen neighbouring texts: 0x80 gives 397, 0x100 gives
  // 398, and so on up to 0x100000 with 410.
  for (int i = 0; i < 14; ++i)
    if (bits & (0x80u << i)) return 397 + i;
  // Text 411 has a place for the number's position, which the change page fills in. With no known
  // bit set the result is the general text 412.
  if (bits & 0x200000) return 411;
  if (bits & 0x400000) return 433;
  return 412;
}

struct IvmSystem {
  uint32_t id;
  std::string name;
};

// The same walk as box_list, for voice-mail systems. Begin and end are the plain search calls,
// while the step is the "2" variant that delivers vs_ivminfo2_t records. Without a database or a
// search the list is empty.
std::vector<vs_ivminfo2_t> ivm_list() {
  std::vector<vs_ivminfo2_t> out;
  if (!db()) return out;
  auto begun = kfgr__vs_ivmsearch_begin();
  if (!begun.ok) return out;
  Cookie cookie;
  cookie.keep(begun.value);
  for (;;) {
    auto next = kfgr__vs_ivmsearch2_next(cookie.get(), 1);
    if (!next.ok || next.value.ivminfolist.vs_ivminfo2list_t_len == 0) break;
    cookie.keep(next.value.cookie);
    const auto& l = next.value.ivminfolist;
    // One record is asked for per step, but whatever number the step returns is appended.
    out.insert(out.end(), l.vs_ivminfo2list_t_val, l.vs_ivminfo2list_t_val + l.vs_ivminfo2list_t_len);
  }
  kfgr__vs_ivmsearch_end(cookie.get());
  return out;
}

// Serves both a new and an existing box. The record comes from storage or from the defaults, and
// after a failed write the values sent are laid over it, so the form looks as the user left it.
void ivm_boxes_change_page(httpkit::Request& request) {
  if (box_action(request)) return;
  uint32_t language = language_of(request);
  uint32_t level = word_of(request, "Perm");
  uint32_t boxid = 0;
  const std::string* id_text = request.find_var("IvmBoxId");
  // No id or an empty one opens the form for a new box. Text that is no id at all is answered with
  // 400 instead of being taken for a new box.
  if (id_text && !id_text->empty() && !parse_id(*id_text, &boxid)) return request.error(400, "Bad box id");
  // Id 0 also means new: the form for a new box sends IvmBoxId 0, and the error redirect brings it
  // back.
  bool existing = id_text && boxid != 0;
  const std::string* err = request.find_var("Fehler");
  BoxCopy copy;
  if (existing && db()) {
    auto got = kfgr__vs_ivmboxinfo_get(boxid);
    if (got.ok) copy.take(got.value);
  } else if (db()) {
    auto d = kfgr__vs_ivmboxinfo_default();
    if (d.ok) copy.take(d.value);
  }
  // A personal session asking for someone else's box is sent to the list, which shows its own.
  // This has to happen before the page head is written.
  if (existing && level == kIvmPersonal) {
    std::vector<BoxCopy> own = box_list(level);
    if (own.empty() || own[0].box.boxid != boxid) return request.redirect(with_uid(request, "/ivm/boxes/view.html"));
  }
  if (err) {
    // The full level is passed so the limits sent are shown again too. This fills the form and
    // stores nothing; box_write applies the session's real level when the form is posted.
    box_read_form(request, language, kIvmActive, &copy, !existing);
    // Shown but not editable, so box_read_form does not read these two values and they are taken
    // from the address here.
    if (request.find_var("IvmName")) put_text(copy.box.ivmname, 16, request.get_var("IvmName"));
    copy.box.umschanrhinw = flag_of(request, "UmschAnrHinw");
  }
  const Box& b = copy.box;
  PageHead head;
  head.title = page_text(language, existing ? 148 : 147);
  head.header_text = html_escape(head.title);
  page_write_head(request, head);
  ivm_boxes_nav_script(request, level, false);
  page_write_script_start(request);
  page_write_file(request, "/jscripts/check_ivmboxrnr.js");
  page_write_script_end(request);
  // The form posts to the list page, where box_action handles it. After a success the user is thus
  // already on the list.
  page_write_form_start(request, "FormChange", "POST", "/ivm/boxes/view.html", "return FunctionValidate()");
  bool may_write = level == kIvmPersonal || at_least_supervisor(level);
  page_write_buttons(request, may_write ? 16 | 1 : 1, language);
  std::vector<FormField> top;
  // The system of an existing box is fixed and shown as text. For a new box it is chosen from a
  // list, with names and ids filled side by side so that equal positions belong together.
  if (existing) {
    top.push_back(text_field(page_text(language, 168), "IvmName", text_of(b.ivmname, 16), 16, 16, true));
  } else {
    std::vector<std::string> names, ids;
    for (const auto& v : ivm_list()) {
      names.push_back(text_of(v.ivmname.ivmname, 16));
      ids.push_back(std::to_string(id_value(v.ivmid)));
    }
    FormField f = select_field(page_text(language, 168), "IvmId", names, "", ids);
    // With two or more systems the second entry is preselected, otherwise the first position.
    f.selected = names.size() > 1 ? 1 : 0;
    top.push_back(f);
  }
  top.push_back(text_field(page_text(language, 112), "BoxName", text_of(b.boxname, 24), 16, 16));
  std::vector<std::string> types;
  if (db()) {
    // The types that may be chosen depend on the box, so the id of an existing one is passed, and
    // 0 for a new one.
    auto cand = kfgr__vs_ivmboxtyplist_get_cand(0, existing ? boxid : 0);
    if (cand.ok)
      for (uint32_t i = 0; i < cand.value.count; ++i) types.push_back(ivm_box_type_text(language, cand.value.values[i]));
  }
  // With no types to choose from, the present type is shown read-only, and a hidden BoxTyp after
  // the table sends it along with the form.
  if (types.empty()) {
    top.push_back(text_field(page_text(language, 114), "BoxTyp", ivm_box_type_text(language, b.boxtyp), 16, 0, true));
  } else {
    top.push_back(select_field(page_text(language, 114), "BoxTyp", types, ivm_box_type_text(language, b.boxtyp)));
    // The box's present type may not be among the candidates; a negative selection is then moved
    // to the first entry.
    if (top.back().selected < 0) top.back().selected = 0;
  }
  page_write_form_table(request, page_text(language, 149), top);
  if (types.empty()) page_write_hidden(request, "BoxTyp", ivm_box_type_text(language, b.boxtyp));
  std::vector<std::string> modes;
  for (uint32_t m = 0; m <= 3; ++m) modes.push_back(int_ext_mode_text(language, m));
  // At least one row, so that a box without a number still has an empty BoxRnr1 to fill in.
  size_t count = std::max<size_t>(copy.numbers.size(), 1);
  for (size_t n = 0; n < count; ++n) {
    kfgr_ivmboxrnr_t e = n < copy.numbers.size() ? copy.numbers[n] : kfgr_ivmboxrnr_t{};
    // Field names count from 1 while the vector counts from 0: the first number becomes BoxRnr1,
    // the name box_read_form looks for.
    std::string k = std::to_string(n + 1);
    // The primary number of an existing box cannot be edited, although its forwarding modes can.
    // The hidden field after the table sends the number, because box_read_form skips the modes
    // when BoxRnr1 is empty.
    bool main_ro = existing && e.primary;
    page_write_form_table(request, page_text(language, 427),
                          {text_field(page_text(language, 113), "BoxRnr" + k, text_of(e.rnr, 24), 24, 24, main_ro),
                           select_field(page_text(language, 388), "RumlSof" + k, modes, int_ext_mode_text(language, e.ruml_sof)),
                           select_field(page_text(language, 205), "RumlNz" + k, modes, int_ext_mode_text(language, e.ruml_nz)),
                           select_field(page_text(language, 206), "RumlBes" + k, modes, int_ext_mode_text(language, e.ruml_bes))});
    if (main_ro) page_write_hidden(request, "BoxRnr" + k, text_of(e.rnr, 24));
  }
  bool limits_ro = !at_least_supervisor(level);
  // The PIN field is never filled: an empty field keeps the stored PIN.
  FormField pin = text_field(page_text(language, 173), "BoxPin", "", 10, 10);
  pin.password = true;
  std::vector<std::string> greetings;
  // The order matters: position 0 is text 192 for value 1, and position 1 is text 193 for value 2.
  for (int t : {192, 193}) greetings.push_back(page_text(language, t));
  auto greeting = [&](int label, const char* name, uint32_t v) {
    FormField f = select_field(page_text(language, label), name, greetings, greeting_text(language, v));
    // Any value other than 1, including 0 for a greeting not set, shows the second choice.
    f.selected = v == 1 ? 0 : 1;
    return f;
  };
  std::vector<FormField> settings{
      pin,
      text_field(page_text(language, 171), "MaxAnzNachr", std::to_string(b.maxanznachr), 2, 2, limits_ro),
      text_field(page_text(language, 172), "MaxLenNachr", std::to_string(b.maxlennachr), 3, 3, limits_ro),
      text_field(page_text(language, 174), "UmschAnrHinw", page_text(language, b.umschanrhinw ? 111 : 110), 3, 0, true),
      check_field(page_text(language, 179), "SigMw", b.sigmw == 1),
      check_field(page_text(language, 181), "SigEmail", b.sigemail == 1),
      text_field(page_text(language, 182), "SigEmailAdr", text_of(b.sigemailadr, 32), 32, 32),
      check_field(page_text(language, 183), "AnsTimeStamp", b.anstimestamp == 1),
      greeting(186, "BegrDirAnw", b.begrdiranw),
      greeting(187, "BegrNormAnw", b.begrnormanw),
      greeting(188, "BegrHinw", b.begrhinw),
      greeting(190, "VerabNormAnw", b.verabnormanw),
  };
  // Index 2 is MaxLenNachr. A field put in before it in the list above would move the suffix to
  // the wrong row unless this index changes too.
  settings[2].suffix = page_text(language, 452);
  page_write_form_table(request, page_text(language, 426), settings);
  // Action decides which branch of box_action the post takes. The ids are sent along so that an
  // error redirect can rebuild the same form.
  if (existing) {
    page_write_hidden(request, "Action", "Set");
    page_write_hidden(request, "IvmBoxId", *id_text);
    page_write_hidden(request, "IvmId", std::to_string(b.ivmid));
    page_write_hidden(request, "IvmName", text_of(b.ivmname, 16));
  } else {
    page_write_hidden(request, "Action", "Create");
    // The field has to be there even though there is no id yet: box_write redirects back to the
    // form only when IvmBoxId was sent.
    page_write_hidden(request, "IvmBoxId", "0");
  }
  // A routine's status goes first. Its redirect also carries Fehler=0, which would otherwise bring
  // up the general text 412 in place of the real reason.
  if (uint32_t code = number_of(request, "kfgrerr")) {
    page_write_config_error(request, language, code);
  } else if (err) {
    uint32_t bits = number_of(request, "Fehler");
    std::string text = page_text(language, box_error_text(bits));
    if (box_error_text(bits) == 411) {
      size_t at = text.find("%d");
      // FehlerIndex counts from 0 and the user from 1, so an index of 2 reads as 3 in the message.
      if (at != std::string::npos) text.replace(at, 2, std::to_string(number_of(request, "FehlerIndex") + 1));
    }
    page_write_script_start(request);
    page_write_alert(request, text);
    page_write_script_end(request);
  }
  page_write_form_end(request);
  FormField number;
  number.label = page_text(language, 113);
  number.name = "BoxRnr1";
  // BoxRnr1 is the one field given to the browser-side validation; the rest is left to the check
  // in box_write.
  number.validation = 0x100;
  page_write_script_start(request);
  page_write_validate_script(request, {number}, "", language);
  page_write_script_end(request);
  page_write_end(request);
}

// Lists the boxes with a checkbox each and posts to the list page, where box_action deletes those
// that were ticked.
void ivm_boxes_delete_page(httpkit::Request& request) {
  if (box_action(request)) return;
  uint32_t language = language_of(request);
  uint32_t level = word_of(request, "Perm");
  PageHead head;
  head.title = page_text(language, 150);
  head.header_text = html_escape(head.title);
  page_write_head(request, head);
  ivm_boxes_nav_script(request, level, false);
  page_write_form_start(request, "FormChange", "POST", "/ivm/boxes/view.html", "");
  page_write_buttons(request, at_least_supervisor(level) ? 16 | 1 : 1, language);
  table_start(request);
  list_write_cells(request, "DEDEDE", {{page_text(language, 112), "", "", 50}, {page_text(language, 243), "", "", 15}},
                   true);
  size_t row = 0;
  for (const BoxCopy& c : box_list(level)) {
    row_start(request, row);
    cell_text(request, text_of(c.box.boxname, 24));
    // The checkbox carries the box id as its value, and the row number merely makes its name
    // unique. The numbering starts at 0 here, unlike the language deletion page.
    cell_checkbox(request, "Id" + std::to_string(row), std::to_string(c.box.boxid));
    row_end(request);
    ++row;
  }
  page_write_table_end(request);
  // By now `row` is the number of boxes written, which the closing part of the form is given.
  delete_list_end(request, row);
}

void ivm_nav_page(httpkit::Request& request) {
  uint32_t language = language_of(request);
  page_write_nav_page(request, "/ivm/nav.html",
                      {{0, page_text(language, 154), with_uid(request, "/ivm/properties/view.html")},
                       {0, page_text(language, 146), with_uid(request, "/ivm/boxes/view.html")}});
}

// Opens the systems list in the main frame; the navigation frame leads from there to the boxes.
void ivm_root_page(httpkit::Request& request) {
  page_write_frameset(request, with_uid(request, "/top-bar.html"), with_uid(request, "/ivm/nav.html"),
                      with_uid(request, "/ivm/properties/view.html"), language_of(request));
}

// ---------------------------------------------------------------------------------------------
// Voice-mail systems

std::string frame_slot(const vs_ivminfo2_t& v) { return std::to_string(v.re.r) + "/" + std::to_string(v.re.e); }

// Joined with single spaces in the order of the record. A system without languages shows text 133
// instead of an empty cell.
std::string languages_text(uint32_t language, const vs_ivminfo2_t& v) {
  std::string out;
  for (u_int i = 0; i < v.langlist.vs_ivmlanglist_t_len; ++i) {
    if (i) out += ' ';
    out += language_text(language, v.langlist.vs_ivmlanglist_t_val[i]);
  }
  return out.empty() ? page_text(language, 133) : out;
}

// The language code of a package's language text ("GER" 1 ... "SWE" 10; 0 for any other).
uint32_t ivm_lang_code(const std::string& text) {
  // The position is the code: "GER" at index 0 gives 1 and "SWE" at index 9 gives 10. New entries
  // belong at the end, with the loop bound raised to match. The comparison is exact, so "ger"
  // gives 0.
  static const char* const kCodes[] = {"GER", "ENG", "FRE", "ITA", "SPA", "DAN", "DUT", "FIN", "RUS", "SWE"};
  for (uint32_t i = 0; i < 10; ++i)
    if (text == kCodes[i]) return i + 1;
  return 0;
}

// The system form into a record (languages are read back in the request's language).
struct SystemForm {
  vs_ivminfo2_t rec{};
  // Kept beside the record because the record just holds a pointer and a count. system_read_form
  // fills this vector and leaves rec.langlist empty; system_write connects the two.
  std::vector<vs_language_t> langs;
  int barring = 0;  // 1 bar, 2 release
};

// Works from the request alone, without the stored record. system_write takes all of it for a new
// system but just a few members for a change, and the change page uses it to show the values again
// after an error.
SystemForm system_read_form(const httpkit::Request& request, uint32_t language) {
  SystemForm f;
  vs_ivminfo2_t& v = f.rec;
  uint32_t id = 0;
  request_id(request, "IvmId", &id);
  v.ivmid = vs_id(id);
  put_text(v.ivmname.ivmname, 16, request.get_var("IvmName"));
  put_text(v.ivmrnr.tlnrnr, 4, request.get_var("IvmRnr"));
  std::string fm = request.get_var("FramMod");
  size_t slash = fm.find('/');
  // The slot travels as "r/e", as frame_slot writes it: "1/3" becomes r 1 and e 3. Without a
  // slash, or with a part that is no number, the slot stays 0/0.
  if (slash != std::string::npos) {
    uint32_t r = 0, e = 0;
    if (parse_id(fm.substr(0, slash), &r) && parse_id(fm.substr(slash + 1), &e)) v.re = {r, e};
  }
  v.flashcardkap = number_of(request, "GesKapa");
  v.belflashcard = number_of(request, "BelKapa");
  v.maxanznachr = number_of(request, "IvmMaxAnzNachr");
  put_text(v.abwurfrnr.rnr, sizeof v.abwurfrnr.rnr, request.get_var("AbwurfRnr"), 11);
  int state = lock_state_parse(language, request.get_var("IvmBtzust"));
  v.btzus = static_cast<vs_btzus_t>(state);
  // Reads IvmLang1 upwards and stops at the first gap, nine at most. If IvmLang1 and IvmLang3 are
  // sent, just the first is taken.
  for (int i = 1; i <= 9; ++i) {
    std::string t = request.get_var("IvmLang" + std::to_string(i));
    if (t.empty()) break;
    f.langs.push_back(static_cast<vs_language_t>(language_parse(language, t)));
  }
  put_text(v.ivmversion.ivmversion, 60, request.get_var("IvmVersion"), 59);
  // When both boxes are ticked, barring wins over releasing.
  f.barring = flag_of(request, "IvmSperren") ? 1 : flag_of(request, "IvmFreigeben") ? 2 : 0;
  return f;
}

// Works like box_write: false lets the page carry on after a success or when there was nothing to
// work with, true means a redirect back to the form has been sent.
bool system_write(httpkit::Request& request, bool create) {
  uint32_t language = language_of(request);
  uint32_t level = word_of(request, "ivmpropperm");
  uint32_t id = 0;
  request_id(request, "IvmId", &id);
  // A Set with id 0 is treated as a Create. The next line is therefore needed although
  // system_action has tested the level, since it lets a supervisor through for Set.
  create = create || id == 0;
  if (create && level != kIvmActive) return false;
  SystemForm form = system_read_form(request, language);
  vs_ivminfo2_t rec = form.rec;
  std::vector<vs_language_t> langs = form.langs;
  if (!create) {
    // A change starts from the stored system: name (full level only), number, capacity limit,
    // drop number and the barring request come from the form.
    if (!db()) return false;
    auto stored = kfgr__vs_ivminfo2_get(vs_id(id));
    if (!stored.ok) return false;
    rec = stored.value;
    // The stored languages are copied because the form cannot change them, and rec needs a list
    // owned by this function.
    langs.assign(rec.langlist.vs_ivmlanglist_t_val, rec.langlist.vs_ivmlanglist_t_val + rec.langlist.vs_ivmlanglist_t_len);
    if (level == kIvmActive) rec.ivmname = form.rec.ivmname;
    rec.ivmrnr = form.rec.ivmrnr;
    rec.maxanznachr = form.rec.maxanznachr;
    rec.abwurfrnr = form.rec.abwurfrnr;
    // With neither box ticked the state stays as stored. A barring request below the full level is
    // passed over, just like a changed name.
    if (level == kIvmActive && form.barring == 1) rec.btzus = VS_BTZUS_GESPERRT;
    if (level == kIvmActive && form.barring == 2) rec.btzus = VS_BTZUS_NICHT_GESPERRT;
  } else if (form.barring) {
    rec.btzus = form.barring == 1 ? VS_BTZUS_GESPERRT : VS_BTZUS_NICHT_GESPERRT;
  }
  // Count and pointer are set together and the pointer is null for an empty list. `langs` must not
  // change size after this, or rec would point at an old buffer.
  rec.langlist.vs_ivmlanglist_t_len = static_cast<u_int>(langs.size());
  rec.langlist.vs_ivmlanglist_t_val = langs.empty() ? nullptr : langs.data();
  if (!db()) return false;
  auto check = kfgr__vs_ivminfo2_check(create ? 1 : 2, rec);
  // A check that could not run counts as failed: with 0xFFFF, system_error_text stops at bit 1 and
  // shows text 276.
  uint32_t bits = check.ok ? check.value : 0xFFFF;
  // Texts longer than their fields and counts that are no numbers are refused like the check
  // refuses them, not stored cut or as 0.
  if (request.get_var("IvmName").size() > sizeof rec.ivmname.ivmname) bits |= 0x1;
  // Each test sets the bit whose message fits: 0x2 leads to text 277, 0x8 to 394 and 0x10 to 279.
  // The lengths come from the request, as the record holds the texts already fitted.
  if (request.get_var("IvmRnr").size() > sizeof rec.ivmrnr.tlnrnr) bits |= 0x2;
  if (bad_count(request, "IvmMaxAnzNachr")) bits |= 0x8;
  if (request.get_var("AbwurfRnr").size() > 11) bits |= 0x10;
  uint32_t refused = 0;
  // The write is tried when neither the check nor the tests above object, so after this block
  // either `bits` or `refused` is non-zero.
  if (bits == 0) {
    auto written = create ? kfgr__vs_ivm2_create(rec) : kfgr__vs_ivminfo2_set(rec);
    if (written.ok) return false;
    // Refused by the routine: the form again with its values and the reason.
    refused = written.errorinfo.code ? written.errorinfo.code : 11;
  }
  // Without IvmId the request did not come from the form, so there is none to go back to.
  if (!request.find_var("IvmId")) return false;
  Query q("/ivm/properties/change.html");
  // Err is sent even as 0, since its presence makes the change page take the values from the
  // address. The session's uid is added here as a field, which is why the redirect below does
  // without with_uid.
  q.add("Err", bits).add("uid", request.get_var("uid")).add("IvmId", request.get_var("IvmId"));
  if (refused) q.add("kfgrerr", refused);
  q.add("IvmName", text_of(rec.ivmname.ivmname, 16)).add("IvmRnr", text_of(rec.ivmrnr.tlnrnr, 4));
  q.add("FramMod", frame_slot(rec)).add("GesKapa", rec.flashcardkap).add("BelKapa", rec.belflashcard);
  q.add("IvmMaxAnzNachr", rec.maxanznachr).add("AbwurfRnr", text_of(rec.abwurfrnr.rnr, 12));
  q.add("IvmBtzust", lock_state_text(language, rec.btzus)).add("IvmVersion", text_of(rec.ivmversion.ivmversion, 60));
  // Numbered from 1 without gaps, as system_read_form expects when it reads them back.
  for (size_t i = 0; i < langs.size(); ++i) q.add("IvmLang" + std::to_string(i + 1), language_text(language, langs[i]));
  if (form.barring) q.add(form.barring == 1 ? "IvmSperren" : "IvmFreigeben", "1");
  request.redirect(q.str());
  return true;
}

// The end of a voice-package upload: the package's language is set, and a system the upload
// barred is released. True when everything succeeded.
bool ivm_upload_finish(const httpkit::Request& request, const std::function<int(const std::string&, int)>& lock) {
  uint32_t id = 0;
  request_id(request, "IvmId", &id);
  uint32_t code = ivm_lang_code(request.get_var("language"));
  // A language text outside the known ten gives 0, and the system's language setting is then left
  // alone.
  if (code > 0 && db()) kfgr__vs_ivmini_set(vs_id(id), code);
  // "1" marks a system that was barred for the upload. One that was not barred is left as it is,
  // so a system someone barred on purpose stays barred.
  if (request.get_var("lockinfo") != "1") return true;
  // The 2 asks for the release, and 1 is the answer for success. With no lock function configured
  // the release counts as failed, so the user is told.
  return lock && lock(std::to_string(id), 2) == 1;
}

// The two server functions these pages need, filled in by register_ivm_pages. Either may be empty,
// so both are tested before they are called.
struct IvmSettings {
  std::function<int(const std::string&, int)> lock;
  std::function<std::string(const std::string&)> folder;
};

// Runs ahead of the system pages through the wrapper in register_ivm_pages. True means the request
// is answered and the page must not be written.
bool system_action(httpkit::Request& request, const IvmSettings& settings) {
  const std::string* action = request.find_var("Action");
  if (!action || action->empty()) return false;
  int code = page_action_code(*action);
  uint32_t level = word_of(request, "ivmpropperm");
  // Supervisors may change a system; creating, deleting, uploading and removing languages need the
  // full level. The test is needed here because the forms post to the list page, which passive
  // sessions may open.
  bool allowed = code == 1 ? at_least_supervisor(level) : code >= 2 && code <= 5 && level == kIvmActive;
  if (!allowed) return false;
  if (!action_token_ok(request)) return request.error(403, "Form token missing or wrong"), true;
  switch (code) {
    case 1:
    case 2: return system_write(request, code == 2);
    case 3: {
      uint32_t refused = 0;
      // Carries on after a refusal and keeps the first status, as the deletion of boxes does.
      // Systems already deleted stay deleted.
      for_each_checked_id(request, 10000, [&refused](uint32_t id) {
        auto done = kfgr__vs_ivm_delete(vs_id(id));
        if (!done.ok && !refused) refused = done.errorinfo.code ? done.errorinfo.code : 11;
      });
      if (!refused) return false;
      request.redirect(with_uid(request, Query("/ivm/properties/view.html").add("kfgrerr", refused).str()));
      return true;
    }
    case 4: {
      if (!request.find_var("IvmId")) return false;
      Upload* upload = upload_of(request);
      // Without an upload object the status becomes 7. As this is not 1, the languages page comes
      // back and shows 419, its text for codes it does not list.
      int status = upload ? upload->result() : 7;
      Query q(status == 1 ? "/ivm/properties/view.html" : "/ivm/properties/languages.html");
      if (status == 1) {
        // The package has arrived but the system could not be released. 999 sends the user to the
        // change page, which then reads the stored system and shows text 420.
        if (!ivm_upload_finish(request, settings.lock))
          q = Query("/ivm/properties/change.html"), q.add("IvmId", request.get_var("IvmId")).add("Err", 999);
      } else {
        q.add("IvmId", request.get_var("IvmId")).add("Err", status);
      }
      request.redirect(with_uid(request, q.str()));
      return true;
    }
    case 5: {
      uint32_t id = 0;
      if (!request_id(request, "IvmId", &id)) return false;
      uint32_t language = language_of(request);
      // The count comes from the form, so it is capped at 100 to bound the loop.
      uint32_t n = std::min<uint32_t>(number_of(request, "nElem"), 100);
      for (uint32_t i = 1; i <= n; ++i) {
        // The checkboxes are named from Id1, and an unticked one is not sent and is skipped. The
        // value is the language's name, so it has to be parsed in the language the page was
        // written in.
        const std::string* t = request.find_var("Id" + std::to_string(i));
        if (!t || !db()) continue;
        auto r = kfgr__vs_ivmlang_delete(vs_id(id), static_cast<vs_language_t>(language_parse(language, *t)));
        // Unlike the deletion of systems, this stops at the first refusal. Languages removed
        // before it stay removed, and the page shown next lists what is left.
        if (!r.ok) {
          request.redirect(with_uid(request, Query("/ivm/properties/langdel.html")
                                                 .add("IvmId", id)
                                                 .add("Err", r.errorinfo.code)
                                                 .str()));
          return true;
        }
      }
      return false;
    }
    default: return false;
  }
}

// The counterpart of ivm_boxes_nav_script for the system pages. Create and Delete need the full
// level here, where supervisors are enough for boxes.
void system_cancel_script(httpkit::Request& request, uint32_t level, bool create_delete) {
  page_write_script_start(request);
  if (create_delete && level == kIvmActive) {
    page_write_link_function(request, "FunctionCreate", "window", with_uid(request, "/ivm/properties/change.html"));
    page_write_link_function(request, "FunctionDelete", "window", with_uid(request, "/ivm/properties/delete.html"));
  }
  if (!create_delete)
    page_write_link_function(request, "FunctionCancel", "window",
                             with_uid(request, has_right(level) ? "/ivm/properties/view.html" : "/"));
  page_write_script_end(request);
}

// A posted action has been carried out before this runs, so the list read below shows its result.
void ivm_properties_view_page(httpkit::Request& request) {
  uint32_t language = language_of(request);
  uint32_t level = word_of(request, "ivmpropperm");
  PageHead head;
  head.title = page_text(language, 154);
  head.header_text = html_escape(head.title);
  page_write_head(request, head);
  std::vector<vs_ivminfo2_t> systems = ivm_list();
  system_cancel_script(request, level, true);
  if (uint32_t code = number_of(request, "kfgrerr")) page_write_config_error(request, language, code);
  if (systems.empty()) request.write("<P>%s</P>\n", html_escape(page_text(language, 729)).c_str());
  page_write_buttons(request, level == kIvmActive ? 2 | 4 : 0, language);
  table_start(request, "viewTable");
  list_write_cells(request, "DEDEDE",
                   {{page_text(language, 29), "", "", 20},
                    {page_text(language, 30), "", "", 15},
                    {page_text(language, 32), "", "", 15},
                    {page_text(language, 121), "", "", 15},
                    {plain(page_text(language, 31)), "", "", 35}},
                   true);
  size_t row = 0;
  for (const vs_ivminfo2_t& v : systems) {
    uint32_t id = id_value(v.ivmid);
    bool links = at_least_supervisor(level);
    std::string form = links ? with_uid(request, Query("/ivm/properties/change.html").add("IvmId", id).str()) : "";
    std::string langs = links ? with_uid(request, Query("/ivm/properties/languages.html").add("IvmId", id).str()) : "";
    row_start(request, row++);
    cell_text(request, text_of(v.ivmname.ivmname, 16), form);
    cell_text(request, text_of(v.ivmrnr.tlnrnr, 4), form);
    cell_text(request, frame_slot(v));
    cell_text(request, lock_state_text(language, v.btzus));
    cell_text(request, languages_text(language, v), langs);
    row_end(request);
  }
  page_write_table_end(request);
  page_write_end(request);
}

// Counts in decimal units and drops the remainder: 999999 stays in bytes, while 1999999 reads "1
// MB".
std::string capacity_text(uint32_t bytes) {
  if (bytes < 1000000) return std::to_string(bytes) + " BYTE";
  return std::to_string(bytes / 1000000) + " MB";
}
// The total decides the unit, so both capacity rows use the same one. The percentage is taken from
// whole megabytes: 5500000 of 16000000 gives 5 and 16, and 500 / 16 reads as "5 MB ( 31 %)".
std::string used_text(uint32_t used, uint32_t total) {
  if (total < 1000000) return std::to_string(used) + " BYTE";
  uint32_t used_mb = used / 1000000, total_mb = total / 1000000;
  uint32_t percent = total_mb ? static_cast<uint32_t>(uint64_t(used_mb) * 100 / total_mb) : 0;
  return std::to_string(used_mb) + " MB ( " + std::to_string(percent) + " %)";
}

// Shows one message for possibly several bits, the first in table order: 0x18 gives 394 for bit 8
// and leaves 0x10 for the next try. A value with none of these bits gives 275.
int system_error_text(uint32_t bits) {
  static const std::pair<uint32_t, int> kOrder[] = {{1, 276}, {2, 277}, {4, 278}, {8, 394}, {0x10, 279}, {0x20, 280}};
  for (const auto& [bit, text] : kOrder)
    if (bits & bit) return text;
  return 275;
}

void ivm_properties_change_page(httpkit::Request& request) {
  uint32_t language = language_of(request);
  uint32_t level = word_of(request, "ivmpropperm");
  uint32_t id = 0;
  const std::string* id_text = request.find_var("IvmId");
  if (id_text && !id_text->empty() && !parse_id(*id_text, &id)) return request.error(400, "Bad id");
  bool existing = id_text && id != 0;
  const std::string* err = request.find_var("Err");
  // After a failed write the address holds all the form's values. With 999, after an upload, it
  // holds little more than the id, so the system is read from storage instead.
  bool from_request = err && *err != "999";
  SystemForm form;
  std::vector<std::string> modules;
  if (from_request) {
    form = system_read_form(request, language);
  } else if (existing && db()) {
    auto got = kfgr__vs_ivminfo2_get(vs_id(id));
    if (got.ok) {
      form.rec = got.value;
      form.langs.assign(got.value.langlist.vs_ivmlanglist_t_val,
                        got.value.langlist.vs_ivmlanglist_t_val + got.value.langlist.vs_ivmlanglist_t_len);
    }
  }
  // A reference, not a copy: the defaults for a new system are put into form.rec further down, and
  // the fields have to show them.
  const vs_ivminfo2_t& v = form.rec;
  PageHead head;
  if (existing) {
    std::string title = page_text(language, 153);
    size_t at = title.find("%s");
    if (at != std::string::npos) title.replace(at, 2, text_of(v.ivmname.ivmname, 16));
    head.title = title;
  } else {
    head.title = page_text(language, 152);
  }
  head.header_text = html_escape(head.title);
  page_write_head(request, head);
  system_cancel_script(request, level, false);
  if (uint32_t code = number_of(request, "kfgrerr")) page_write_config_error(request, language, code);
  page_write_form_start(request, "FormChange", "POST", "/ivm/properties/view.html", "");
  // A new system's module choice is offered again when the form comes back with an error.
  if (!existing && level == kIvmActive && db()) {
    // At most five modules are offered, written as "r/e" so that system_read_form can parse the
    // choice.
    auto valid = kfgr__vs_ivmbginfolist_get_valid();
    if (valid.ok)
      for (uint32_t i = 0; i < valid.value.count && i < 5; ++i)
        modules.push_back(std::to_string(valid.value.modules[i].r) + "/" + std::to_string(valid.value.modules[i].e));
    // A new system needs a module to sit on. With none available the page ends here with a message
    // and the cancel button, after closing the form already opened.
    if (modules.empty()) {
      page_write_script_start(request);
      page_write_alert(request, page_text(language, 281));
      page_write_script_end(request);
      page_write_buttons(request, 1, language);
      page_write_form_end(request);
      return page_write_end(request);
    }
    // The defaults are for the first visit. After an error they would overwrite what the user had
    // entered.
    if (!from_request) {
      auto d = kfgr__vs_ivminfo2_default();
      if (d.ok) form.rec = d.value;
    }
  }
  page_write_buttons(request, at_least_supervisor(level) ? 16 | 1 : 1, language);
  bool full = level == kIvmActive;
  std::vector<FormField> fields{
      text_field(page_text(language, 29), "IvmName", text_of(v.ivmname.ivmname, 16), 16, 16, !full),
      text_field(page_text(language, 30), "IvmRnr", text_of(v.ivmrnr.tlnrnr, 4), 4, 4),
  };
  if (existing) {
    // Names ending in Text are for display and are not read back. The hidden fields after the
    // table carry the values under the names system_read_form knows.
    fields.push_back(text_field(page_text(language, 32), "FramModText", frame_slot(v), 8, 0, true));
  } else {
    FormField f = select_field(page_text(language, 32), "FramMod", modules, "");
    // As with a new box, the second of several entries is preselected. After an error the module
    // sent before replaces it, provided it is still on offer.
    f.selected = modules.size() > 1 ? 1 : 0;
    if (from_request) {
      auto sent = std::find(modules.begin(), modules.end(), request.get_var("FramMod"));
      if (sent != modules.end()) f.selected = static_cast<int>(sent - modules.begin());
    }
    fields.push_back(f);
  }
  if (existing) {
    fields.push_back(text_field(page_text(language, 118), "GesKapaText", capacity_text(v.flashcardkap), 16, 0, true));
    fields.push_back(
        text_field(page_text(language, 119), "BelKapaText", used_text(v.belflashcard, v.flashcardkap), 16, 0, true));
  }
  fields.push_back(text_field(plain(page_text(language, 117)), "IvmMaxAnzNachr", std::to_string(v.maxanznachr), 4, 4));
  fields.push_back(text_field(page_text(language, 120), "AbwurfRnr", text_of(v.abwurfrnr.rnr, 12), 12, 12));
  if (existing) {
    fields.push_back(text_field(page_text(language, 121), "IvmBtzustText", lock_state_text(language, v.btzus), 16, 0, true));
    // A barred system, or one being barred, offers the release; the check below offers barring in
    // the two opposite states. A request sent with a failed form is ticked again.
    if (full && (v.btzus == VS_BTZUS_GESPERRT || v.btzus == VS_BTZUS_SPERREN))
      fields.push_back(check_field(page_text(language, 123), "IvmFreigeben", form.barring == 2));
    if (full && (v.btzus == VS_BTZUS_NICHT_GESPERRT || v.btzus == VS_BTZUS_FREIGABE))
      fields.push_back(check_field(page_text(language, 122), "IvmSperren", form.barring == 1));
  }
  if (form.langs.empty()) {
    fields.push_back(text_field(page_text(language, 124), "IvmLangText1", page_text(language, 133), 16, 0, true));
  } else {
    for (size_t i = 0; i < form.langs.size(); ++i)
      fields.push_back(text_field(page_text(language, 124), "IvmLangText" + std::to_string(i + 1),
                                  language_text(language, form.langs[i]), 16, 0, true));
  }
  if (existing)
    fields.push_back(text_field(page_text(language, 125), "IvmVersion", text_of(v.ivmversion.ivmversion, 60), 32, 0, true));
  page_write_form_table(request, page_text(language, 154), fields);
  page_write_hidden(request, "Action", existing ? "Set" : "Create");
  // The "0" makes system_write take the request as a new system and lets it redirect back to this
  // form on an error.
  page_write_hidden(request, "IvmId", existing ? *id_text : "0");
  if (existing) page_write_hidden(request, "FramMod", frame_slot(v));
  // For a new system these hidden values bring the defaults back into the record to be created.
  // For a change system_write uses the stored values instead.
  page_write_hidden(request, "IvmBtzust", lock_state_text(language, v.btzus));
  page_write_hidden(request, "GesKapa", std::to_string(v.flashcardkap));
  page_write_hidden(request, "BelKapa", std::to_string(v.belflashcard));
  for (size_t i = 0; i < form.langs.size(); ++i)
    page_write_hidden(request, "IvmLang" + std::to_string(i + 1), language_text(language, form.langs[i]));
  page_write_form_end(request);
  page_write_script_start(request);
  // Err=0 arrives together with a routine's status, which has been reported near the top of the
  // page, so no second message is shown for it.
  if (err && *err == "999") page_write_alert(request, page_text(language, 420));
  else if (err && number_of(request, "Err") != 0) page_write_alert(request, page_text(language, system_error_text(number_of(request, "Err"))));
  if (!existing) page_write_alert(request, page_text(language, 740));
  page_write_script_end(request);
  page_write_end(request);
}

// The buttons are written without a level test, because this page is registered for the full level
// and other sessions do not get this far.
void ivm_properties_delete_page(httpkit::Request& request) {
  uint32_t language = language_of(request);
  uint32_t level = word_of(request, "ivmpropperm");
  PageHead head;
  head.title = page_text(language, 151);
  head.header_text = html_escape(head.title);
  page_write_head(request, head);
  system_cancel_script(request, level, false);
  page_write_form_start(request, "FormChange", "POST", "/ivm/properties/view.html", "");
  page_write_buttons(request, 16 | 1, language);
  table_start(request);
  list_write_cells(request, "DEDEDE", {{page_text(language, 116), "", "", 50}, {page_text(language, 243), "", "", 15}},
                   true);
  size_t row = 0;
  for (const vs_ivminfo2_t& v : ivm_list()) {
    row_start(request, row);
    cell_text(request, text_of(v.ivmname.ivmname, 16));
    cell_checkbox(request, "Id" + std::to_string(row), std::to_string(id_value(v.ivmid)));
    row_end(request);
    ++row;
  }
  page_write_table_end(request);
  delete_list_end(request, row);
}

// Puts the name in place of the first "%s". The text is not used as a format, so a percent sign in
// a name does no harm, and a text without the mark comes back unchanged.
std::string titled(uint32_t language, int text, const std::string& name) {
  std::string title = page_text(language, text);
  size_t at = title.find("%s");
  if (at != std::string::npos) title.replace(at, 2, name);
  return title;
}

// Defines validate(), which the language deletion form and the upload form call on submit. It
// starts the progress bar when its functions are loaded and returns true either way, so a missing
// script does not block the form.
void progress_script(httpkit::Request& request) {
  page_write_script_start(request);
  request.write(
      "var pbg = new Image(); pbg.src = '/images/progress_bg.gif';\n"
      "var pfg = new Image(); pfg.src = '/images/progress_fg1.gif';\n"
      "if (typeof progressBarInit == 'function') progressBarInit();\n"
      "function validate() { if (typeof showProgressBar == 'function') { showProgressBar(); startProgressBar(); }"
      " return true; }\n");
  page_write_script_end(request);
}

void ivm_properties_langdel_page(httpkit::Request& request) {
  uint32_t language = language_of(request);
  uint32_t level = word_of(request, "ivmpropperm");
  uint32_t id = 0;
  if (!request_id(request, "IvmId", &id)) return request.redirect(with_uid(request, "/ivm/properties/view.html"));
  // Stays zeroed when the system cannot be read; the page then has an empty name and no languages
  // to tick.
  vs_ivminfo2_t v{};
  if (db()) {
    auto got = kfgr__vs_ivminfo2_get(vs_id(id));
    if (got.ok) v = got.value;
  }
  std::vector<vs_language_t> langs(v.langlist.vs_ivmlanglist_t_val,
                                   v.langlist.vs_ivmlanglist_t_val + v.langlist.vs_ivmlanglist_t_len);
  PageHead head;
  head.title = titled(language, 156, text_of(v.ivmname.ivmname, 16));
  head.header_text = html_escape(head.title);
  page_write_head(request, head);
  system_cancel_script(request, level, false);
  page_write_form_start(request, "FormChange", "POST", "/ivm/properties/view.html", "return validate()");
  page_write_buttons(request, level == kIvmActive ? 16 | 1 : 1, language);
  table_start(request);
  list_write_cells(request, "DEDEDE", {{page_text(language, 124), "", "", 50}, {page_text(language, 243), "", "", 15}},
                   true);
  for (size_t i = 0; i < langs.size(); ++i) {
    row_start(request, i);
    cell_text(request, language_text(language, langs[i]));
    // Numbered from 1 to match the loop in system_action, and nElem below tells it where to stop.
    // The value is the language's name, not its code.
    cell_checkbox(request, "Id" + std::to_string(i + 1), language_text(language, langs[i]));
    row_end(request);
  }
  page_write_table_end(request);
  page_write_hidden(request, "nElem", std::to_string(langs.size()));
  page_write_hidden(request, "IvmId", std::to_string(id));
  page_write_hidden(request, "Action", "LangDel");
  page_write_form_end(request);
  if (const std::string* err = request.find_var("Err")) {
    uint32_t code = number_of(request, "Err");
    // Turns the status of a refused deletion into its message; a code not listed gives the general
    // text 275.
    int text = code == 11 ? 744 : code == 312 ? 745 : code == 343 ? 746 : code == 344 ? 747 : code == 365 ? 445 : 275;
    (void)err;
    page_write_script_start(request);
    page_write_alert(request, page_text(language, text));
    page_write_script_end(request);
  }
  progress_script(request);
  page_write_end(request);
}

void ivm_properties_languages_page(httpkit::Request& request, const IvmSettings& settings) {
  uint32_t language = language_of(request);
  uint32_t level = word_of(request, "ivmpropperm");
  uint32_t id = 0;
  if (!request_id(request, "IvmId", &id)) return request.redirect(with_uid(request, "/ivm/properties/view.html"));
  vs_ivminfo2_t v{};
  bool found = false;
  if (db()) {
    auto got = kfgr__vs_ivminfo2_get(vs_id(id));
    found = got.ok;
    if (found) v = got.value;
  }
  PageHead head;
  head.title = titled(language, 155, text_of(v.ivmname.ivmname, 16));
  head.header_text = html_escape(head.title);
  page_write_head(request, head);
  // The packages of a system always go to its folder below the database folder; the folder is
  // derived from the system's id on the server, never taken from the form.
  std::string folder = found && settings.folder ? settings.folder(std::to_string(id)) : "";
  system_cancel_script(request, level, false);
  // Empty when the system could not be read, when no folder function is configured or when that
  // function gave nothing. With nowhere to put a package, the page offers just the way back.
  if (folder.empty()) {
    page_write_buttons(request, 1, language);
    std::string text = page_text(language, 773);
    request.write("<P>%s</P>\n", html_escape(text).c_str());
    return page_write_end(request);
  }
  bool active = level == kIvmActive;
  page_write_script_start(request);
  // Deleting needs at least one installed language; the button mask further down repeats this
  // condition.
  if (active && v.langlist.vs_ivmlanglist_t_len > 0)
    page_write_link_function(request, "FunctionDelete", "window",
                             with_uid(request, Query("/ivm/properties/langdel.html").add("IvmId", id).str()));
  // The Upload button sends the form as its submit would (with the progress bar).
  if (active) request.write("function FunctionUpload() { if (validate()) document.userForm.submit(); }\n");
  page_write_script_end(request);
  // Action travels in the address together with the id, so system_action knows what the post is
  // for without the multipart body.
  std::string action = with_uid(request, Query("/ivm/properties/view.html").add("IvmId", id).add("Action", "Langupl").str());
  request.write("<FORM NAME='userForm' ACTION='%s' ONSUBMIT='return validate()' ENCTYPE='multipart/form-data' "
                "METHOD='POST'>\n",
                html_escape(action).c_str());
  // The form tag is written by hand for its multipart encoding, so the token that system_action
  // asks for is added by hand too.
  if (const PageSession* session = current_page_session()) page_write_hidden(request, "csrf", session->csrf);
  page_write_buttons(request, (active ? 0x800 : 0) | (active && v.langlist.vs_ivmlanglist_t_len ? 4 : 0) | 1, language);
  // The system's id travels in the address only (the upload is checked before its body is read);
  // a second copy in the body would reach the page as the two joined.
  request.write("<INPUT TYPE='file' NAME='__ivm_upload_ZLT_SRC__' SIZE='50' style='width:400px'>\n");
  request.write("</FORM>\n");
  if (request.find_var("Err")) {
    // The status of the failed upload as system_action passed it on. Codes without a text of their
    // own, such as 7 for no upload, give 419.
    uint32_t code = number_of(request, "Err");
    int text = code == 10 ? 417 : code == 12 ? 415 : code == 13 ? 414 : code == 14 ? 413 : code == 15 ? 416
             : code == 18 ? 418 : 419;
    page_write_script_start(request);
    page_write_alert(request, page_text(language, text));
    page_write_script_end(request);
  }
  progress_script(request);
  page_write_end(request);
}

}  // namespace

void register_ivm_pages(httpkit::HandlerChain& chain, const SessionSeams& seams, const UploadSettings& uploads) {
  auto boxes = std::make_shared<PageFamily>();
  // The name has to be the one the handlers read with word_of. The system pages use another name,
  // so the two levels are kept apart.
  boxes->permission_variable = "Perm";
  boxes->category = kCategoryVoiceMail;
  boxes->allowed = ivm_rights_check;
  boxes->refused_redirect = "/";
  // The level in a row opens the page for viewing. It is not enough for the actions posted to that
  // page, which box_action tests against its own rules.
  boxes->rows = {
      {"/ivm/boxes/change.html", ivm_boxes_change_page, kIvmPersonal},
      {"/ivm/boxes/delete.html", ivm_boxes_delete_page, kIvmSupervisor},
      {"/ivm/boxes/view.html", ivm_boxes_view_page, kIvmPassive},
      {"/ivm", ivm_root_page, kIvmPassive},
      {"/ivm/nav.html", ivm_nav_page, kIvmPassive},
  };
  register_family(chain, boxes, seams);

  // Shared with the handlers below, which outlive this call, so the two functions stay available
  // for later requests.
  auto settings = std::make_shared<IvmSettings>();
  settings->lock = uploads.ivm_lock;
  settings->folder = uploads.voice_mail_folder;
  // Runs system_action first and the page just when the request is still unanswered. The box pages
  // make the matching call themselves, so they are registered without this wrapper.
  auto with_action = [settings](void (*page)(httpkit::Request&)) {
    return [settings, page](httpkit::Request& request) {
      if (!system_action(request, *settings)) page(request);
    };
  };
  auto systems = std::make_shared<PageFamily>();
  systems->permission_variable = "ivmpropperm";
  systems->category = kCategoryVoiceMail;
  systems->allowed = ivm_rights_check;
  systems->refused_redirect = "/";
  systems->rows = {
      {"/ivm/properties/view.html", with_action(ivm_properties_view_page), kIvmPassive},
      {"/ivm/properties/change.html", with_action(ivm_properties_change_page), kIvmPassive},
      {"/ivm/properties/delete.html", with_action(ivm_properties_delete_page), kIvmActive},
      {"/ivm/properties/langdel.html", with_action(ivm_properties_langdel_page), kIvmActive},
      {"/ivm/properties/languages.html",
       [settings](httpkit::Request& request) {
         // Written out because this page takes the settings as well, for the folder, which the
         // wrapper's page type does not allow.
         if (!system_action(request, *settings)) ivm_properties_languages_page(request, *settings);
       },
       kIvmActive},
  };
  register_family(chain, systems, seams);
}

}  // namespace web
