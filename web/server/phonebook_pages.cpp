#include "web/phonebook_pages.h"
#include "web/request_db.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "kfgr/personal_book.h"
#include "httpkit/serial.h"
#include "kfgr/transaction.h"
#include "web/controls.h"
#include "web/escape.h"
#include "web/program.h"
#include "web/routines.h"
#include "web/texts.h"
#include "web/uploads.h"
#include "web/writer.h"

namespace web {

namespace {

using Entry = kfgr_perstbentry_t;
using User = kfgr_web_userinfo_t;

constexpr size_t kNameMax = KFGR_PERSTB_NAME - 1;  // 16
constexpr size_t kValueMax = KFGR_PERSTB_TEXT - 1;  // 67
// The kinds the import gives the columns 3 to 6: office, mobile, private, SIP URI.
constexpr uint32_t kImportKinds[KFGR_PERSTB_SLOTS] = {2, 4, 3, 5};
// Longest line the import looks at; the rest of a longer line is ignored.
constexpr size_t kLineMax = 511;
static_assert(kPhonebookFileMax == uint64_t(65535) * (kLineMax + 2), "the file bound follows the line");

std::string text_of(const char* text, size_t width) { return std::string(text, strnlen(text, width)); }

void copy_text(char* field, size_t width, const std::string& text) {
  std::memset(field, 0, width);
  std::memcpy(field, text.data(), std::min(width - 1, text.size()));
}

uint32_t language_of(const httpkit::Request& request) {
  uint32_t language = 1;
  return request_id(request, "uilang", &language) && language ? language : 1;
}

uint32_t word_of(const httpkit::Request& request) {
  uint32_t word = 0;
  return request_id(request, "umuperm", &word) ? word : 0;
}

uint32_t session_uid() {
  const PageSession* session = current_page_session();
  return session ? session->uid : 0;
}

bool manages(uint32_t word) { return word == kUmFull || word == kUmSupervisor; }
bool edits(uint32_t word) { return manages(word) || word == kUmOwnData; }

std::string with_uid(const httpkit::Request& request, const std::string& url) {
  return url_append_vars(url, request, {"uid"});
}

const char* row_colour(size_t row) { return row % 2 ? "EEEEEE" : "FFFFFF"; }

// A search over one user's book: begun by the constructor, ended by the destructor; the entries
// arrive in batches and are handed out one by one. A batch stays where the routine answers it,
// so one search runs at a time.
class BookSearch {
 public:
  BookSearch(uint32_t uid, const std::string& text) {
    const Routines& r = routines();
    if (!r.open() || !r.perstbentrysearch_begin) return;
    kfgr_perstbfilter_t filter{};
    filter.uid = uid;
    filter.mode = text.empty() ? 0 : 2;
    copy_text(filter.name, sizeof filter.name, text);
    auto begun = r.perstbentrysearch_begin(filter);
    if (!begun.ok) return;
    keep(begun.value);
    begun_ = true;
  }
  ~BookSearch() {
    const Routines& r = routines();
    if (begun_ && r.open()) r.perstbentrysearch_end(cookie());
  }
  BookSearch(const BookSearch&) = delete;
  BookSearch& operator=(const BookSearch&) = delete;

  bool begun() const { return begun_; }
  // The next entry; false at the end of the book or when a read fails.
  bool next(Entry* entry) {
    const Entry* e = next();
    if (e) *entry = *e;
    return e != nullptr;
  }
  // The same, in place in the routine's answer: valid until the next call.
  const Entry* next() {
    if (at_ == count_) {
      if (!begun_ || finished_) return nullptr;
      const Routines& r = routines();
      at_ = count_ = 0;
      if (!r.open()) return finished_ = true, nullptr;
      auto answer = r.perstbentrysearch_next(cookie(), KFGR_PERSTB_BATCH);
      if (!answer.ok || answer.value.count == 0 || !answer.value.entries) return finished_ = true, nullptr;
      keep(answer.value.cookie);
      batch_ = answer.value.entries;
      count_ = std::min(answer.value.count, KFGR_PERSTB_BATCH);
    }
    return &batch_[at_++];
  }

 private:
  void keep(const vs_cookie_t& c) {
    bytes_.assign(c.cookie.cookie_val ? c.cookie.cookie_val : "", c.cookie.cookie_len);
  }
  vs_cookie_t cookie() {
    vs_cookie_t c{};
    c.cookie.cookie_len = static_cast<u_int>(bytes_.size());
    c.cookie.cookie_val = bytes_.data();
    return c;
  }

  std::string bytes_;
  const Entry* batch_ = nullptr;  // the routine's, until its next call
  uint32_t at_ = 0, count_ = 0;
  bool begun_ = false, finished_ = false;
};

// Slots whose kind names a destination but whose value is empty become "emptied" (kind 1).
void normalise(Entry* e) {
  for (auto& d : e->dest)
    if (d.type != 0 && d.text[0] == 0) d.type = 1;
}

bool has_number(const Entry& e) {
  for (const auto& d : e.dest)
    if (d.text[0] != 0) return true;
  return false;
}

bool shown_slot(const kfgr_perstbdest_t& d) { return d.type >= 2 && d.type <= 5 && d.text[0] != 0; }

// The entry `id` when it belongs to `owner`.
bool owned_entry(uint32_t id, uint32_t owner, Entry* entry, uint32_t* code = nullptr) {
  const Routines& r = routines();
  if (id == 0 || !r.open()) return false;
  auto got = r.perstbentryinfo_get(id);
  if (code) *code = got.ok ? 0 : got.errorinfo.code;
  if (!got.ok || got.value.uid != owner) return false;
  *entry = got.value;
  return true;
}

// What every page of the book starts from: the page language, the session's level and the
// owner of the book with his user record.
struct Book {
  uint32_t language = 1;
  uint32_t word = 0;
  uint32_t owner = 0;
  User user{};
};

void redirect_user_list(httpkit::Request& request) { request.redirect(with_uid(request, "/um/users/view.html")); }

// False when the request has been answered: no or a malformed "userid", an owner whose record
// cannot be read, another user's book at the own-data level, or (for a write) no form token.
bool book_start(httpkit::Request& request, Book* book, bool write) {
  book->language = language_of(request);
  book->word = word_of(request);
  if (!request_id(request, "userid", &book->owner)) return redirect_user_list(request), false;
  // At the own-data level a user reads and changes his own book only.
  if (book->word == kUmOwnData && book->owner != session_uid()) return redirect_user_list(request), false;
  if (write && !csrf_valid(request)) return request.error(403, "Form token missing or wrong"), false;
  const Routines& r = routines();
  if (!r.open()) return database_busy(request), false;
  // The pages show the owner's login name only.
  auto user = r.user_identity_get ? r.user_identity_get(book->owner) : r.userinfo3_get(book->owner);
  if (!user.ok) return redirect_user_list(request), false;
  book->user = user.value;
  return true;
}

std::string book_url(const Book& book, const std::string& path) { return path + "?userid=" + std::to_string(book.owner); }

void book_head(httpkit::Request& request, const Book& book, int heading) {
  PageHead head;
  head.title = page_text(book.language, 341);
  head.header_text =
      html_escape("[" + text_of(book.user.loginname, sizeof book.user.loginname) + "] " + page_text(book.language, heading));
  page_write_head(request, head);
}

void write_message(httpkit::Request& request, uint32_t language) {
  uint32_t kfgrerr = 0, umuerr = 0;
  request_id(request, "kfgrerr", &kfgrerr);
  request_id(request, "umuerr", &umuerr);
  static const std::pair<uint32_t, int> kMessages[] = {{4, 360}, {5, 361}, {6, 362}, {7, 363}, {8, 364}, {10, 366}};
  if (kfgrerr) return page_write_config_error(request, language, kfgrerr);
  for (const auto& [code, number] : kMessages)
    if (code == umuerr) request.write("<p><strong>%s</strong></p>\n", html_escape(page_text(language, number)).c_str());
}

void redirect_tbview(httpkit::Request& request, const Book& book) {
  request.redirect(with_uid(request, book_url(book, "/um/users/tbview.html") + "&tbechange=true"));
}

// Back to a form with the error and the entry as submitted.
void tb_error_redirect(httpkit::Request& request, const Book& book, const char* page, uint32_t kfgrerr, uint32_t umuerr,
                       const Entry& entry) {
  std::string url = book_url(book, page);
  url += kfgrerr ? "&kfgrerr=" + std::to_string(kfgrerr) : "&umuerr=" + std::to_string(umuerr);
  url += "&data=" + url_component(record_seal(&entry, sizeof entry));
  request.redirect(with_uid(request, url));
}

void tree_reload(httpkit::Request& request, const Book& book) {
  int item = book.owner == session_uid() && manages(book.word) ? 3 : 1;
  page_write_script_start(request);
  request.write("parent.FrameTree.location.href='%s';\n",
                js_escape(with_uid(request, "/um/nav.html?Item=" + std::to_string(item))).c_str());
  page_write_script_end(request);
}

// ---------------------------------------------------------------------------------------------
// The entry list

void write_book_list(httpkit::Request& request, const Book& book) {
  const uint32_t L = book.language;
  book_head(request, book, 839);
  tree_reload(request, book);
  page_write_script_start(request);
  page_write_link_function(request, "FunctionCreate", "window", with_uid(request, book_url(book, "/um/users/tbeadd.html")));
  page_write_link_function(request, "FunctionDelete", "window", with_uid(request, book_url(book, "/um/users/tbedelete.html")));
  page_write_link_function(request, "FunctionImport", "window", with_uid(request, book_url(book, "/um/users/tbimport.html")));
  page_write_link_function(request, "FunctionExport", "window", with_uid(request, book_url(book, "/um/users/tbexport.html")));
  page_write_script_end(request);
  page_write_form_start(request, "FormView", "GET", "/um/users/cgi-bin/umu-tbview", "");
  if (edits(book.word)) page_write_buttons(request, 0x31006, L);

  std::string search = request.get_var("searchstr").substr(0, kNameMax);
  FormField field;
  field.label = page_text(L, 860);
  field.name = "searchstr";
  field.kind = 1;
  field.value = search;
  field.size = field.max_length = 10;
  request.write("<TABLE CELLPADDING='1' CELLSPACING='0' WIDTH='20%%'>\n");
  page_write_form_table(request, "", {field});

  // Letter index: A to Z and "all".
  std::vector<ListCell> letters;
  for (char c = 'A'; c <= 'Z'; ++c)
    letters.push_back({std::string(1, c), "", with_uid(request, book_url(book, "/um/users/tbview.html") + "&searchstr=" + c), 0});
  letters.push_back({page_text(L, 859), "", with_uid(request, book_url(book, "/um/users/tbview.html") + "&searchstr="), 0});
  request.write("<TABLE CELLPADDING='1' CELLSPACING='0' WIDTH='40%%'>\n");
  list_write_cells(request, row_colour(0), letters, false);
  page_write_table_end(request);

  page_write_hidden(request, "userid", std::to_string(book.owner));
  page_write_hidden(request, "uid", request.get_var("uid"));

  BookSearch entries(book.owner, search);
  if (entries.begun()) {
    request.write("<TABLE CELLPADDING='0' CELLSPACING='0' WIDTH='100%%'>\n");
    list_write_cells(request, "DEDEDE",
                     {{page_text(L, 29), "", "", 15}, {page_text(L, 352), "", "", 15}, {page_text(L, 866), "", "", 10},
                      {page_text(L, 30), "", "", 30}},
                     true);
    size_t row = 0, found = 0;
    // The change link of an entry: its id between a head and a tail that are the same for all,
    // escaped once.
    const std::string plain_head = book_url(book, "/um/users/tbechange.html") + "&tbeid=";
    const std::string link_head = html_escape(plain_head);
    const std::string link_tail = html_escape(with_uid(request, plain_head + "0").substr(plain_head.size() + 1));
    // A row per shown number, the names and the link on the first: written straight from the
    // entry, nothing made per row but its link.
    const auto view = [](const char* text, size_t width) { return std::string_view(text, strnlen(text, width)); };
    std::string_view kinds[6];
    for (uint32_t kind = 2; kind <= 5; ++kind) kinds[kind] = phonebook_number_kind_text(L, kind);
    std::string link;
    ListTextRows rows(request);
    while (const Entry* next = entries.next()) {
      const Entry& e = *next;
      ++found;
      bool first = true;
      for (const auto& d : e.dest) {
        if (!shown_slot(d)) continue;
        if (first) link.assign(link_head).append(std::to_string(e.id)).append(link_tail);
        rows.row(row_colour(row++),
                 {{first ? view(e.firstname, sizeof e.firstname) : std::string_view(), first ? link : std::string_view()},
                  {first ? view(e.secondname, sizeof e.secondname) : std::string_view(), {}},
                  {kinds[d.type], {}},
                  {view(d.text, sizeof d.text), {}}});
        first = false;
      }
    }
    request.write("</TABLE>\n<BR>\n");
    if (found == 0) request.write("<P>%s</P>\n", html_escape(page_text(L, search.empty() ? 731 : 737)).c_str());
  }
  page_write_form_end(request);
  if (request.find_var("tbechange")) request.write("<P>%s</P>\n", html_escape(page_text(L, 732)).c_str());
  page_write_end(request);
}

void um_users_tbview_page(httpkit::Request& request) {
  Book book;
  if (!book_start(request, &book, false)) return;
  write_book_list(request, book);
}

// ---------------------------------------------------------------------------------------------
// Add and change

void entry_form_page(httpkit::Request& request, bool add) {
  Book book;
  if (!book_start(request, &book, false)) return;
  const uint32_t L = book.language;
  const char* form_page = add ? "/um/users/tbeadd.html" : "/um/users/tbechange.html";
  uint32_t kfgrerr = 0, umuerr = 0;
  request_id(request, "kfgrerr", &kfgrerr);
  request_id(request, "umuerr", &umuerr);
  const Routines& r = routines();
  Entry e{};
  if (kfgrerr || umuerr) {
    if (page_read_record(request, &e, sizeof e) != sizeof e) return redirect_user_list(request);
    // A record that names another owner is not shown.
    if (e.uid != 0 && e.uid != book.owner) return redirect_user_list(request);
  } else if (add) {
    auto fresh = r.perstbentryinfo_default(book.owner);
    if (!fresh.ok) return redirect_user_list(request);
    e = fresh.value;
  } else {
    uint32_t id = 0;
    uint32_t code = 0;
    if (!request_id(request, "tbeid", &id)) return request.error(400, "Invalid entry id");
    if (!owned_entry(id, book.owner, &e, &code)) {
      if (code == 0) return redirect_user_list(request);  // another user's entry
      return tb_error_redirect(request, book, form_page, code, 0, Entry{});
    }
  }
  book_head(request, book, add ? 842 : 844);
  page_write_script_start(request);
  request.write("\nfunction FunctionCheckNotEmpty(string)\n{\n   if(string.length > 0)\n   {\n      return(true);\n   }\n"
                "   return(false);\n}\n");
  page_write_file(request, "/jscripts/check_alphanum.js");
  page_write_file(request, "/jscripts/check_call_number.js");
  page_write_file(request, "/jscripts/check_uri.js");
  page_write_link_function(request, "FunctionCancel", "window", with_uid(request, book_url(book, "/um/users/tbview.html")));
  page_write_script_end(request);
  page_write_form_start(request, "FormChange", "POST", add ? "/um/users/cgi-bin/umu-tbeadd" : "/um/users/cgi-bin/umu-tbechange",
                        "return FunctionValidate()");
  if (edits(book.word)) page_write_buttons(request, 0x11, L);
  page_write_hidden(request, "userid", std::to_string(book.owner));
  page_write_hidden(request, "tbeid", std::to_string(e.id));
  page_write_record(request, &e, sizeof e);
  page_write_hidden(request, "uid", request.get_var("uid"));

  std::vector<FormField> fields, checks;
  std::string slot_checks;
  FormField name;
  name.label = std::string(page_text(L, 867)) + (add ? " *" : "");
  name.name = "lastname";
  name.kind = 1;
  name.value = text_of(e.firstname, sizeof e.firstname);
  name.size = name.max_length = static_cast<int>(kNameMax);
  fields.push_back(name);
  FormField given = name;
  given.label = page_text(L, 868);
  given.name = "firstname";
  given.value = text_of(e.secondname, sizeof e.secondname);
  fields.push_back(given);
  name.validation = 1 | 4;
  given.validation = 4;
  checks.push_back(name);
  checks.push_back(given);
  for (uint32_t i = 0; i < KFGR_PERSTB_SLOTS; ++i) {
    const auto& d = e.dest[i];
    page_write_hidden(request, "tbetyp" + std::to_string(i), std::to_string(d.type));
    if (d.type == 0) continue;
    FormField value;
    value.label = std::string(phonebook_number_kind_text(L, d.type)) + (add ? " #" : "");
    value.name = "tbeval" + std::to_string(i);
    value.kind = 1;
    value.value = text_of(d.text, sizeof d.text);
    value.size = value.max_length = d.type == 5 ? static_cast<int>(kValueMax) : 28;
    fields.push_back(value);
    // A number slot may stay empty (one number is enough); what it holds must be a number.
    if (i < 3) {
      const std::string field = "document.FormChange." + value.name;
      slot_checks += "   if (" + field + ".value != '' && !FunctionCheckCallNumber(" + field + ".value))\n   {\n      alert('" +
                     js_escape(portal_text(L, 13)) + "\\n" + js_escape(phonebook_number_kind_text(L, d.type)) + "');\n      " +
                     field + ".focus();\n      return(false);\n   }\n";
    }
  }
  page_write_form_table(request, "", fields);
  if (add) {
    request.write("<P>* %s</P>\n", html_escape(page_text(L, 872)).c_str());
    request.write("<P># %s</P>\n", html_escape(page_text(L, 873)).c_str());
  }
  write_message(request, L);
  page_write_form_end(request);
  page_write_script_start(request);
  page_write_validate_script(request, checks, slot_checks, L);
  page_write_script_end(request);
  page_write_end(request);
}

void um_users_tbeadd_page(httpkit::Request& request) { entry_form_page(request, true); }
void um_users_tbechange_page(httpkit::Request& request) { entry_form_page(request, false); }

// The message of the first flag the entry check raised.
uint32_t check_message(uint32_t flags) {
  if (flags & (KFGR_PERSTB_USER_FULL | KFGR_PERSTB_SYSTEM_FULL)) return 4;
  if (flags & KFGR_PERSTB_NO_NAME) return 5;
  if (flags & KFGR_PERSTB_NO_NUMBER) return 6;
  return 10;
}

void entry_apply(httpkit::Request& request, bool add) {
  Book book;
  if (!book_start(request, &book, true)) return;
  const char* form_page = add ? "/um/users/tbeadd.html" : "/um/users/tbechange.html";
  Entry submitted{};
  submitted.uid = book.owner;
  if (!add && !request_id(request, "tbeid", &submitted.id)) return request.error(400, "Invalid entry id");
  // Too long is an error, never cut: the form's own limits keep a browser within them.
  auto take = [&](const char* variable, char* field, size_t width) {
    const std::string text = request.get_var(variable);
    if (text.size() > width - 1) return false;
    copy_text(field, width, text);
    return true;
  };
  if (!take("lastname", submitted.firstname, sizeof submitted.firstname) ||
      !take("firstname", submitted.secondname, sizeof submitted.secondname))
    return request.error(400, "A name has at most %zu characters", kNameMax);
  for (uint32_t i = 0; i < KFGR_PERSTB_SLOTS; ++i) {
    auto& d = submitted.dest[i];
    const std::string kind = "tbetyp" + std::to_string(i);
    if (request.find_var(kind) && (!request_id(request, kind, &d.type) || d.type > 5))
      return request.error(400, "Invalid destination kind");
    if (!take(("tbeval" + std::to_string(i)).c_str(), d.text, sizeof d.text))
      return request.error(400, "A destination has at most %zu characters", kValueMax);
  }
  Entry entry = submitted;
  normalise(&entry);
  if (!has_number(entry)) return tb_error_redirect(request, book, form_page, 0, 8, submitted);
  const Routines& r = routines();
  Entry stored{};
  if (!add && !owned_entry(entry.id, book.owner, &stored)) return redirect_user_list(request);
  if (!r.open()) return database_busy(request);
  auto check = r.perstbentryinfo_check({add ? 1u : 2u, entry});
  if (!check.ok) return tb_error_redirect(request, book, form_page, check.errorinfo.code, 0, submitted);
  if (check.value.flags) return tb_error_redirect(request, book, form_page, 0, check_message(check.value.flags), submitted);
  auto written = add ? r.perstbentry_create(entry) : r.perstbentryinfo_set(entry);
  if (!written.ok) return tb_error_redirect(request, book, form_page, written.errorinfo.code, 0, submitted);
  redirect_tbview(request, book);
}

void umu_tbeadd_cgi(httpkit::Request& request) { entry_apply(request, true); }
void umu_tbechange_cgi(httpkit::Request& request) { entry_apply(request, false); }

void umu_tbview_cgi(httpkit::Request& request) { um_users_tbview_page(request); }

// ---------------------------------------------------------------------------------------------
// Deleting destinations

void um_users_tbedelete_page(httpkit::Request& request) {
  Book book;
  if (!book_start(request, &book, false)) return;
  const uint32_t L = book.language;
  book_head(request, book, 843);
  page_write_script_start(request);
  request.write("function FunctionMarkAll()\n{\n var check_row = 0;for (var i=0;;i++){check_row = "
                "document.forms['FormChange'].elements[i];if (check_row == null)break;if (check_row.type == 'checkbox'){"
                "check_row.checked = true;}}}\n");
  page_write_link_function(request, "FunctionCancel", "window", with_uid(request, book_url(book, "/um/users/tbview.html")));
  page_write_script_end(request);
  page_write_form_start(request, "FormChange", "POST", "/um/users/cgi-bin/umu-tbedelete", "");
  page_write_buttons(request, 0x40011, L);
  size_t row = 0, found = 0;
  BookSearch entries(book.owner, "");
  if (entries.begun()) {
    request.write("<TABLE CELLPADDING='0' CELLSPACING='0' WIDTH='100%%'>\n");
    list_write_cells(request, "DEDEDE",
                     {{page_text(L, 29), "", "", 15}, {page_text(L, 352), "", "", 15}, {page_text(L, 866), "", "", 10},
                      {page_text(L, 30), "", "", 30}, {page_text(L, 243), "", "", 5}},
                     true);
    Entry e{};
    while (entries.next(&e)) {
      ++found;
      bool first = true;
      for (uint32_t i = 0; i < KFGR_PERSTB_SLOTS; ++i) {
        const auto& d = e.dest[i];
        if (!shown_slot(d)) continue;
        request.write("<TR BGCOLOR='#%s'><TD><P>%s&nbsp;</P></TD><TD><P>%s&nbsp;</P></TD><TD><P>%s</P></TD><TD><P>%s</P></TD>"
                      "<TD><INPUT TYPE='checkbox' NAME='tbedest%zu' VALUE='%u/%u'></TD></TR>\n",
                      row_colour(row), first ? html_escape(text_of(e.firstname, sizeof e.firstname)).c_str() : "",
                      first ? html_escape(text_of(e.secondname, sizeof e.secondname)).c_str() : "",
                      html_escape(phonebook_number_kind_text(L, d.type)).c_str(), html_escape(text_of(d.text, sizeof d.text)).c_str(),
                      row, e.id, i);
        ++row;
        first = false;
      }
    }
  }
  page_write_hidden(request, "cnt", std::to_string(row));
  page_write_hidden(request, "userid", std::to_string(book.owner));
  page_write_hidden(request, "uid", request.get_var("uid"));
  if (entries.begun()) {
    request.write("</TABLE>\n<BR>\n");
    if (found == 0) request.write("<P>%s</P>\n", html_escape(page_text(L, 731)).c_str());
  }
  page_write_form_end(request);
  page_write_end(request);
}

// "id/slot" of a delete mark.
bool parse_mark(const std::string& mark, uint32_t* id, uint32_t* slot) {
  size_t slash = mark.find('/');
  if (slash == std::string::npos) return false;
  return parse_id(mark.substr(0, slash), id) && parse_id(mark.substr(slash + 1), slot) && *slot < KFGR_PERSTB_SLOTS;
}

void umu_tbedelete_cgi(httpkit::Request& request) {
  Book book;
  if (!book_start(request, &book, true)) return;
  uint32_t count = 0;
  if (const std::string* text = request.find_var("cnt"); text && (!parse_id(*text, &count) || count > 100000))
    return request.error(400, "Invalid row count");
  const Routines& r = routines();
  if (!r.open()) return database_busy(request);
  // The marks of one request are kept together: one commit for all of them.
  kfgr_transaction tx;
  for (uint32_t n = 0; n < count; ++n) {
    const std::string* mark = request.find_var("tbedest" + std::to_string(n));
    uint32_t id = 0, slot = 0;
    if (!mark || !parse_mark(*mark, &id, &slot)) continue;
    Entry e{};
    // Another user's entry, or one an earlier mark removed with its last number.
    if (!owned_entry(id, book.owner, &e)) continue;
    e.dest[slot].type = 1;
    std::memset(e.dest[slot].text, 0, sizeof e.dest[slot].text);
    normalise(&e);
    // An entry without any number left goes as a whole.
    if (!(has_number(e) ? r.perstbentryinfo_set(e).ok : r.perstbentry_delete(id).ok)) break;
  }
  tx.commit();
  redirect_tbview(request, book);
}

// ---------------------------------------------------------------------------------------------
// Import and export

void um_users_tbimport_page(httpkit::Request& request) {
  Book book;
  if (!book_start(request, &book, false)) return;
  const uint32_t L = book.language;
  PageHead head;
  head.title = page_text(L, 845);
  head.header_text = html_escape(page_text(L, 845));
  page_write_head(request, head);
  page_write_script_start(request);
  page_write_link_function(request, "FunctionCancel", "window", with_uid(request, book_url(book, "/um/users/tbview.html")));
  page_write_script_end(request);
  std::string action = with_uid(request, book_url(book, "/um/users/tbload.html")) + "&Action=Import";
  request.write("<FORM NAME='userForm' ACTION='%s' ENCTYPE='multipart/form-data' METHOD='POST'>\n", html_escape(action).c_str());
  // The form token comes before the file, so that it is read with the form's other fields.
  const PageSession* session = current_page_session();
  page_write_hidden(request, "csrf", session ? session->csrf : "");
  request.write("<P>%s</P>\n<P>%s</P>\n", html_escape(page_text(L, 870)).c_str(), html_escape(page_text(L, 871)).c_str());
  // A plain file for this request only: it is read from the private spool and deleted after.
  request.write("<INPUT TYPE='FILE' NAME='__file_upload_' SIZE='50' style='width:400px'><BR>\n");
  page_write_buttons(request, 0x81, L);
  // The owner and the session travel in the action's query only: a field of the same name would
  // be joined to it ("65556 65556") and name no user.
  request.write("</FORM>\n");
  page_write_end(request);
}

// Line numbers for a message, runs of consecutive lines as "first-last": the first fifty runs,
// then "...".
constexpr size_t kListedRuns = 50;
std::string line_list(const std::vector<uint32_t>& lines) {
  std::string text;
  size_t runs = 0;
  for (size_t i = 0; i < lines.size();) {
    size_t j = i;
    while (j + 1 < lines.size() && lines[j + 1] == lines[j] + 1) ++j;
    if (runs == kListedRuns) {
      text += ", ...";
      break;
    }
    text += (runs++ ? ", " : "") + std::to_string(lines[i]);
    if (j > i) text += "-" + std::to_string(lines[j]);
    i = j + 1;
  }
  return text;
}

// Each line of an import file is read on its own: as UTF-8 when all its bytes are (what Linux
// editors and spreadsheets write), and then converted to the entries' ISO-8859-1; any other line
// as the single-byte text it is. A file joined from two sources, or one whose last character was
// cut, so loses no line to the other's reading. Utf8Scan checks bytes piece by piece.
class Utf8Scan {
 public:
  void add(std::string_view bytes) {
    for (const char ch : bytes) {
      const auto c = static_cast<unsigned char>(ch);
      if (!ok_) return;
      if (need_ == 0) {
        if (c < 0x80) continue;
        // The lead byte gives the length; C0, C1 and F5..FF never lead.
        need_ = c >= 0xC2 && c <= 0xDF ? 1 : c >= 0xE0 && c <= 0xEF ? 2
                                         : c >= 0xF0 && c <= 0xF4   ? 3
                                                                    : -1;
        if (need_ < 0) ok_ = false;
        lead_ = c;
        first_ = true;
        continue;
      }
      // The byte after E0, ED, F0 and F4 is narrowed: no overlong forms, surrogates or code
      // points past U+10FFFF.
      const unsigned char low = !first_ ? 0x80 : lead_ == 0xE0 ? 0xA0
                                             : lead_ == 0xF0   ? 0x90
                                                               : 0x80;
      const unsigned char high = !first_ ? 0xBF : lead_ == 0xED ? 0x9F
                                              : lead_ == 0xF4   ? 0x8F
                                                                : 0xBF;
      if (c < low || c > high) ok_ = false;
      first_ = false;
      --need_;
    }
  }
  bool valid() const { return ok_ && need_ == 0; }
  // Valid but for a sequence cut at the end.
  bool valid_but_cut() const { return ok_; }

 private:
  bool ok_ = true, first_ = false;
  int need_ = 0;
  unsigned char lead_ = 0;
};

// A line of a UTF-8 file (valid but for a sequence cut by the line's length limit, which is
// dropped) in ISO-8859-1; false when it holds a character that has no place there.
bool utf8_line_to_latin1(const std::string& line, std::string* out) {
  out->clear();
  for (size_t i = 0; i < line.size();) {
    const auto c = static_cast<unsigned char>(line[i]);
    const size_t len = c < 0x80 ? 1 : c < 0xE0 ? 2
                                  : c < 0xF0   ? 3
                                               : 4;
    if (i + len > line.size()) break;
    if (len == 1) {
      out->push_back(line[i]);
    } else if (len == 2 && c <= 0xC3) {
      out->push_back(static_cast<char>(((c & 0x1F) << 6) | (static_cast<unsigned char>(line[i + 1]) & 0x3F)));
    } else {
      return false;
    }
    i += len;
  }
  return true;
}

// An import whose file was not taken: the reason in words on the import's own page, the book as it
// was.
void write_import_refused(httpkit::Request& request, const Book& book, UploadRefusal why) {
  const uint32_t L = book.language;
  PageHead head;
  head.title = page_text(L, 341);
  head.header_text = html_escape(page_text(L, 845));
  page_write_head(request, head);
  page_write_script_start(request);
  page_write_link_function(request, "FunctionBack", "window", with_uid(request, book_url(book, "/um/users/tbimport.html")));
  page_write_script_end(request);
  request.write("<P>%s</P>\n", html_escape(upload_refusal_text(L, why)).c_str());
  page_write_buttons(request, 0x400, L);
  request.write("</BODY>\n</HTML>\n");
  request.done(upload_refusal_status(why));
}

// The import replaces the book: the old entries are deleted and every good line becomes an entry,
// in one transaction. Lines that cannot be read or that the entry check refuses are left out and
// reported, with the count of entries stored and the limit that refused lines, if one did.
void um_users_tbload_page(httpkit::Request& request) {
  // The form sends its token with the file; one in the address alone (a link, a log) is refused.
  if (!request.in_body("csrf")) return request.error(403, "Form token missing or wrong");
  Book book;
  if (!book_start(request, &book, true)) return;
  const uint32_t L = book.language;
  Upload* upload = upload_of(request);
  // Only a file that the upload left in the private spool is read; its name never came from the
  // client, and the spool copy is deleted when the request ends. A file that was not taken is
  // answered in words, the book unchanged.
  if (!upload || upload->kind() != kUploadFile || upload->result() != 1 || upload->spool_path().empty() ||
      !upload->stored_path().empty()) {
    UploadRefusal why = upload ? upload->spool_refusal() : kUploadNoFile;
    if (why == kUploadStoredOrNone) why = kUploadNoFile;
    return write_import_refused(request, book, why);
  }
  int fd = ::open(upload->spool_path().c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return write_import_refused(request, book, kUploadFailed);
  std::unique_ptr<FILE, int (*)(FILE*)> file(::fdopen(fd, "rb"), ::fclose);
  if (!file) {
    ::close(fd);
    return write_import_refused(request, book, kUploadFailed);
  }
  // How the lines were read: as UTF-8 (non-ASCII only), as single-byte text (bytes past ASCII
  // only), or with characters the entries cannot hold.
  std::vector<uint32_t> corrupt, refused, utf8_lines, single_byte_lines, unheld;
  uint32_t stored = 0;
  // A limit once reached stays reached for the rest of the file: its lines are not checked again.
  bool group_full = false, system_full = false;
  {
    // From here to the commit only the database and this request's file are used: the other
    // requests are answered meanwhile (those that need the database wait for it).
    httpkit::Unserialised others_go_on;
    const Routines& r = routines();
    if (!r.open()) return database_busy(request);
    kfgr_transaction tx;
    if (!tx.active()) return database_busy(request);
    {
      std::vector<uint32_t> old;
      BookSearch all(book.owner, "");
      for (Entry e{}; all.next(&e);) old.push_back(e.id);
      for (uint32_t id : old)
        if (!r.perstbentry_delete(id).ok) return request.error(500, "The telephone book could not be emptied");
    }
    uint32_t number = 0;
    std::string line;
    bool at_end = false;
    while (!at_end) {
      line.clear();
      int c = 0;
      bool cut = false;
      // A line ends in LF, CR LF or a lone CR.
      while ((c = std::fgetc(file.get())) != EOF && c != '\n' && c != '\r') {
        if (line.size() < kLineMax) {
          line.push_back(static_cast<char>(c));
        } else {
          cut = true;
        }
      }
      if (c == '\r') {
        const int after = std::fgetc(file.get());
        if (after != '\n' && after != EOF) std::ungetc(after, file.get());
      }
      if (c == EOF) {
        at_end = true;
        if (line.empty()) break;  // the end of the last line's line end
      }
      ++number;
      if (number == 1 && line.rfind("\xEF\xBB\xBF", 0) == 0) line.erase(0, 3);  // the byte-order mark
      if (std::any_of(line.begin(), line.end(), [](char b) { return static_cast<unsigned char>(b) >= 0x80; })) {
        Utf8Scan scan;
        scan.add(line);
        // A UTF-8 sequence cut by the line's length limit is dropped with the rest of the line.
        if (cut ? scan.valid_but_cut() : scan.valid()) {
          std::string latin1;
          if (!utf8_line_to_latin1(line, &latin1)) {
            unheld.push_back(number);
            continue;
          }
          utf8_lines.push_back(number);
          line = std::move(latin1);
        } else {
          single_byte_lines.push_back(number);
        }
      }
      std::string fields[6];
      if (!phonebook_csv_split(line, fields)) {
        corrupt.push_back(number);
        continue;
      }
      Entry e{};
      e.uid = book.owner;
      copy_text(e.firstname, sizeof e.firstname, fields[0]);
      copy_text(e.secondname, sizeof e.secondname, fields[1]);
      for (uint32_t i = 0; i < KFGR_PERSTB_SLOTS; ++i) {
        e.dest[i].type = fields[2 + i].empty() ? 1 : kImportKinds[i];
        copy_text(e.dest[i].text, sizeof e.dest[i].text, fields[2 + i]);
      }
      normalise(&e);
      if (!has_number(e) || group_full || system_full) {
        refused.push_back(number);
        continue;
      }
      auto check = r.perstbentryinfo_check({1, e});
      if (check.ok && (check.value.flags & KFGR_PERSTB_USER_FULL)) group_full = true;
      if (check.ok && (check.value.flags & KFGR_PERSTB_SYSTEM_FULL)) system_full = true;
      if (!check.ok || check.value.flags || !r.perstbentry_create(e).ok) {
        refused.push_back(number);
        continue;
      }
      ++stored;
    }
    if (uint32_t failed = tx.commit())
      return request.error(500, "The telephone book could not be written (%u)", failed);
  }
  // The readings are told when the file mixed them; a file read one way throughout is as its
  // writer meant it.
  const bool mixed = !utf8_lines.empty() && !single_byte_lines.empty();
  if (corrupt.empty() && refused.empty() && unheld.empty() && !mixed) return write_book_list(request, book);
  PageHead head;
  head.title = page_text(L, 341);
  head.header_text = html_escape(page_text(L, 839));
  page_write_head(request, head);
  page_write_script_start(request);
  page_write_link_function(request, "FunctionBack", "window", with_uid(request, book_url(book, "/um/users/tbview.html")));
  page_write_script_end(request);
  request.write("<P>%s</P>\n", html_escape(page_text_with(L, 1403, stored)).c_str());
  if (!corrupt.empty())
    request.write("<P>%s %s</P>\n", html_escape(page_text_with(L, 1404, static_cast<uint32_t>(corrupt.size()))).c_str(),
                  line_list(corrupt).c_str());
  if (!refused.empty())
    request.write("<P>%s %s</P>\n", html_escape(page_text_with(L, 1405, static_cast<uint32_t>(refused.size()))).c_str(),
                  line_list(refused).c_str());
  const auto lines_paragraph = [&](int text, const std::vector<uint32_t>& lines) {
    std::string words = portal_text(L, text);
    const size_t at = words.find("%u");
    if (at != std::string::npos) words.replace(at, 2, std::to_string(lines.size()));
    request.write("<P>%s %s</P>\n", html_escape(words).c_str(), line_list(lines).c_str());
  };
  if (!unheld.empty()) lines_paragraph(kPortalTextImportUnheldLines, unheld);
  if (mixed) {
    lines_paragraph(kPortalTextImportUtf8Lines, utf8_lines);
    lines_paragraph(kPortalTextImportSingleByteLines, single_byte_lines);
  }
  if (system_full) request.write("<P>%s</P>\n", html_escape(page_text(L, 1406)).c_str());
  if (group_full) request.write("<P>%s</P>\n", html_escape(page_text(L, 1407)).c_str());
  page_write_buttons(request, 0x400, L);
  page_write_end(request);
}

void um_users_tbexport_page(httpkit::Request& request) {
  Book book;
  if (!book_start(request, &book, false)) return;
  const uint32_t L = book.language;
  PageHead head;
  head.title = page_text(L, 847);
  head.header_text = html_escape(page_text(L, 847));
  page_write_head(request, head);
  page_write_form_start(request, "FormView", "GET", "/um/users/tbsave.html", "");
  page_write_script_start(request);
  page_write_link_function(request, "FunctionCancel", "window", with_uid(request, book_url(book, "/um/users/tbview.html")));
  page_write_script_end(request);
  page_write_hidden(request, "userid", std::to_string(book.owner));
  page_write_hidden(request, "uid", request.get_var("uid"));
  page_write_buttons(request, 0x101, L);
  page_write_form_end(request);
  page_write_end(request);
}

// The export is the answer itself: the owner's entries as a download, never a file that other
// users could fetch.
void um_users_tbsave_page(httpkit::Request& request) {
  Book book;
  if (!book_start(request, &book, true)) return;
  std::string body;
  BookSearch entries(book.owner, "");
  for (Entry e{}; entries.next(&e);) {
    body += phonebook_csv_guard(text_of(e.firstname, sizeof e.firstname)) + ";";
    body += phonebook_csv_guard(text_of(e.secondname, sizeof e.secondname)) + ";";
    for (const auto& d : e.dest) body += phonebook_csv_guard(text_of(d.text, sizeof d.text)) + ";";
    body += "\n";
  }
  request.set_header("Content-Type", "text/csv; charset=iso-8859-1");
  request.set_header("Content-Disposition", "attachment; filename=\"phbook.csv\"");
  request.set_header("Cache-Control", "no-store");
  request.write_block(body.data(), body.size());
  request.done(200);
}

std::shared_ptr<PageFamily> phonebook_family() {
  auto family = std::make_shared<PageFamily>();
  family->permission_variable = "umuperm";
  family->category = kCategoryUserManagement;
  family->allowed = [](uint32_t rights, uint32_t permission) { return umuperm_admits(permission, rights); };
  family->rows = {
      {"/um/users/tbview.html", um_users_tbview_page, kUmView},
      {"/um/users/cgi-bin/umu-tbview", umu_tbview_cgi, kUmOwnData},
      {"/um/users/tbeadd.html", um_users_tbeadd_page, kUmView},
      {"/um/users/cgi-bin/umu-tbeadd", umu_tbeadd_cgi, kUmOwnData, true},
      {"/um/users/tbechange.html", um_users_tbechange_page, kUmView},
      {"/um/users/cgi-bin/umu-tbechange", umu_tbechange_cgi, kUmOwnData, true},
      {"/um/users/tbedelete.html", um_users_tbedelete_page, kUmView},
      {"/um/users/cgi-bin/umu-tbedelete", umu_tbedelete_cgi, kUmOwnData, true},
      {"/um/users/tbimport.html", um_users_tbimport_page, kUmView},
      {"/um/users/tbload.html", um_users_tbload_page, kUmOwnData},
      {"/um/users/tbexport.html", um_users_tbexport_page, kUmView},
      {"/um/users/tbsave.html", um_users_tbsave_page, kUmOwnData},
  };
  return family;
}

bool formula_start(char c) { return c == '=' || c == '+' || c == '-' || c == '@' || c == '\t' || c == '\r'; }
// A text that starts with the guard itself gets one too, so that every text reads back as written.
bool guarded_start(char c) { return formula_start(c) || c == '\''; }

}  // namespace

std::string phonebook_csv_guard(const std::string& field) {
  return !field.empty() && guarded_start(field[0]) ? "'" + field : field;
}

std::string phonebook_csv_unguard(const std::string& field) {
  return field.size() >= 2 && field[0] == '\'' && guarded_start(field[1]) ? field.substr(1) : field;
}

bool phonebook_csv_split(const std::string& line, std::string fields[6]) {
  static constexpr size_t kMax[6] = {kNameMax, kNameMax, kValueMax, kValueMax, kValueMax, kValueMax};
  size_t at = 0;
  for (int i = 0; i < 6; ++i) {
    size_t end = line.find(';', at);
    if (end == std::string::npos) return false;
    fields[i] = phonebook_csv_unguard(line.substr(at, end - at));
    if (fields[i].size() > kMax[i] || fields[i].find('\0') != std::string::npos) return false;
    at = end + 1;
  }
  return true;
}

uint32_t perstb_count_entries(uint32_t uid) {
  BookSearch entries(uid, "");
  uint32_t n = 0;
  for (Entry e{}; entries.next(&e);) ++n;
  return n;
}

void register_phonebook_pages(httpkit::HandlerChain& chain, const SessionSeams& seams) {
  register_family(chain, phonebook_family(), seams);
}

}  // namespace web
