// The page writer: the pieces every page is built from (head, end, framesets, forms, hidden
// fields, scripts, label and value cells, list rows, button bars). Texts that come from the
// request or the database are escaped for their context here; the arguments documented as
// "markup" are constants of the code or the text tables and are written as they stand.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "httpkit/server.h"

namespace web {

// The web root the writer copies script files from (set by the program).
void set_page_web_root(const std::string& web_root);
const std::string& page_web_root();

struct PageHead {
  std::string title;  // "" shows the product model
  unsigned refresh_s = 0;
  bool body = true;
  std::string script_file;  // web-root path of a script copied into the head
  std::string header_text;  // markup of the header paragraph ("" none)
  bool transitional = true;
  std::string style_sheet = "/css/halbrick.css";
};

void page_write_head(httpkit::Request& request, const PageHead& head);
// "</BODY></HTML>" and the end of the request with 200.
void page_write_end(httpkit::Request& request);
// A complete page with a header paragraph and one message (both markup).
void page_write_message_page(httpkit::Request& request, const std::string& header, const std::string& message);
// The frameset of the portal: FrameTop (70 pixels), FrameTree (220 pixels) and FrameBase.
void page_write_frameset(httpkit::Request& request, const std::string& top_url, const std::string& tree_url,
                         const std::string& base_url, uint32_t language);

// A form; the session's form token goes in as the hidden field "csrf". Empty method, action or
// submit handler leave the attribute out (an empty action is written ACTION='').
void page_write_form_start(httpkit::Request& request, const std::string& name, const std::string& method,
                           const std::string& action, const std::string& on_submit);
void page_write_form_end(httpkit::Request& request);
// A hidden field; an empty value writes no VALUE attribute.
void page_write_hidden(httpkit::Request& request, const std::string& name, const std::string& value);

void page_write_script_start(httpkit::Request& request);
void page_write_script_end(httpkit::Request& request);
// alert('text') for a non-empty text.
void page_write_alert(httpkit::Request& request, const std::string& text);
// function name() { target.location.href='url'; } (no body line without a URL).
void page_write_link_function(httpkit::Request& request, const std::string& name, const std::string& target,
                              const std::string& url);
// The notice for browsers without scripts, in the portal texts of `language`.
void page_write_noscript(httpkit::Request& request, uint32_t language);
// Copies a file of the web root (path starting with '/') into the page; nothing when missing
// or when the path could leave the web root.
void page_write_file(httpkit::Request& request, const std::string& path);

// A form row's label cell: colour "DEDEDE" gives a header row, "" no colour.
void page_write_label_cell(httpkit::Request& request, const std::string& label, const std::string& colour);
// Ends a form row with a read-only value.
void page_write_value_cell(httpkit::Request& request, const std::string& text);
// "</TABLE><BR>"
void page_write_table_end(httpkit::Request& request);

struct Button {
  std::string type, name, value, on_click;  // on_click: a function name of the page ("" none)
};
void page_write_button_bar(httpkit::Request& request, const std::vector<Button>& buttons);

// The buttons of a page, chosen by flags, in the fixed order of the button bar (0x2 New, 0x10
// Accept, 0x20 Add, 0x8 Change, 0x4/0x40/0x200 Delete, 0x20000 Find, 0x800 Upload, 0x2000
// Print, 0x4000 Close, 0x8000 Print label strip, 0x80 Load, 0x1000 Import, 0x10000 Export,
// 0x100 Save, 0x40000 Mark all, 0x80000 Assign, 0x400 Back, 0x1 Cancel), in `language`.
void page_write_buttons(httpkit::Request& request, uint32_t flags, uint32_t language);

// One form field. Kinds: 0 label only, 1 text (or password), 2 check box, 3 selection, 4 radio
// button, 5 image. Option values may be left empty: the positions are used instead.
struct FormField {
  std::string label, name;
  int kind = 0;
  std::string value;
  int size = 0, max_length = 0;
  bool read_only = false, password = false, checked = false, single = true;
  int selected = -1;
  std::vector<std::string> options, option_values;
  uint32_t validation = 0, events = 0;
  uint32_t range_min = 0, range_max = 0;
  std::string image, image_alt, suffix;
};
// Ends a form row with the field's control; `form` names the form for the event handlers.
void page_write_field(httpkit::Request& request, const FormField& field, const std::string& form);
// A table of labelled fields in alternating colours; read-only fields show their value.
void page_write_form_table(httpkit::Request& request, const std::string& title, const std::vector<FormField>& fields);

// The navigation menu of a feature area (levels 0-3). The request's "Item" (a position)
// selects an item: the menu then opens the selected item's path, its siblings and children;
// without one only level-0 items show. Each item loads its URL into FrameBase and reloads
// FrameTree with `tree_url` and its position.
struct NavItem {
  int level = 0;
  std::string label, url;
};
// The positions of the items shown for a selection (-1: none), in order.
std::vector<size_t> nav_items_shown(const std::vector<NavItem>& items, int selected);
void page_write_nav_items(httpkit::Request& request, const std::string& tree_url, const std::vector<NavItem>& items);
// A whole navigation page with the menu.
void page_write_nav_page(httpkit::Request& request, const std::string& tree_url, const std::vector<NavItem>& items);

// The form's check function "FunctionValidate": one check per validation flag of every labelled
// field (0x1 not empty, 0x2 number, 0x4 alphanumeric, 0x8 IP address, 0x10 e-mail, 0x20 filter,
// 0x40 URI, 0x80 range, 0x100 voice-box number, 0x200 alphanumeric variant 2, 0x400 call
// number, 0x800 file name), then `extra_script` (markup), then the fields' values kept in the
// top frame's HiddenMem10.. fields. The check functions come from the web root's
// /jscripts/check_*.js files.
void page_write_validate_script(httpkit::Request& request, const std::vector<FormField>& fields,
                                const std::string& extra_script, uint32_t language);

// "<p><strong>" and the text of a configuration routine's error code "</strong></p>".
void page_write_config_error(httpkit::Request& request, uint32_t language, uint32_t code);
// Appends to `url` every named request variable that the request has and the URL does not name
// yet, as "?name=value" for the first and "&name=value" for the others (values URL-encoded).
std::string url_append_vars(const std::string& url, const httpkit::Request& request,
                            const std::vector<std::string>& names);
// "/help/" and the language's folder ("fr/" 3, "en/" 2, "de/" otherwise), then the page.
std::string help_path(uint32_t language, const std::string& page);

struct ListCell {
  std::string text, image, link;
  int width = 0;
};
// One list row: the header row (bold centred texts) or a data row in `colour`.
void list_write_cells(httpkit::Request& request, const std::string& colour, const std::vector<ListCell>& cells,
                      bool header);
// Data rows of texts, some with a link, each as list_write_cells writes it, for lists of
// thousands of rows: each row is made in place at the end of the answer's body. A link is given
// escaped for an attribute (a list's links differ in an id only, so the caller escapes their
// common parts once).
struct ListText {
  std::string_view text, escaped_link;
};
class ListTextRows {
 public:
  explicit ListTextRows(httpkit::Request& request) : request_(request) {}
  ListTextRows(const ListTextRows&) = delete;
  ListTextRows& operator=(const ListTextRows&) = delete;

  void row(std::string_view colour, std::initializer_list<ListText> cells);

 private:
  httpkit::Request& request_;
};

}  // namespace web
