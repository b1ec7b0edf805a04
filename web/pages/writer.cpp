/*
 * Writes the HTML of the web pages into a request's response, piece by piece: heads, forms,
 * tables, buttons, navigation, validation scripts and list rows. Many pieces leave a tag open for
 * the next one, so the order of calls matters: a page starts with page_write_head and ends with
 * page_write_end, which also finishes the request. Plain texts are escaped on the way out, while
 * arguments meant as markup or script code are written as given. The frame, form and function
 * names written by one piece are used by the scripts of others. State kept between calls is the
 * web root and one row buffer per thread.
 */
#include "web/writer.h"

#include <algorithm>
#include <cstring>

#include <fstream>

#include "web/controls.h"
#include "web/escape.h"
#include "web/texts.h"

namespace web {

namespace {

// Row pieces are appended as views of their literals: no length to count per row.
using namespace std::string_view_literals;

// Built on first use, so it doesn't depend on the start-up order of other globals. It is empty
// until set_page_web_root is called, and page_write_file writes nothing until then.
std::string& web_root() {
  static std::string root;
  return root;
}

// Writes text without formatting (texts may hold '%').
void put(httpkit::Request& request, const std::string& text) { request.write_block(text.data(), text.size()); }

// The values go between single quotes in the tags below, so this relies on html_escape covering
// the single quote as well.
std::string attr(const std::string& text) { return html_escape(text); }

// The buffer a list row is made in (kept, so that a long list allocates nothing per row).
std::string& row_buffer() {
  // Each thread has its own buffer, so requests on different threads don't mix their rows. The
  // next call on the same thread empties it, so only one row may be in the making at a time.
  static thread_local std::string row;
  row.clear();
  return row;
}

// The pieces of a data row: its start around the colour, its cells around their texts, its end.
constexpr std::string_view kRowStart = "<TR BGCOLOR='"sv, kRowStartEnd = "'>\n"sv, kRowEnd = "</TR>\n"sv;
constexpr std::string_view kRowColour = "EEF5F8"sv;  // when none is given
constexpr std::string_view kEmptyCell = "<TD><P>&nbsp;</P></TD>\n"sv;
constexpr std::string_view kLinkCellStart = "<TD ALIGN=center><A CLASS=list HREF='"sv, kLinkCellText = "'>"sv,
                           kLinkCellEnd = "</A></TD>\n"sv;
constexpr std::string_view kTextCellStart = "<TD ALIGN=center><P>"sv, kTextCellEnd = "&nbsp;</P></TD>\n"sv;

// Leaves the row open: the caller appends the cells and then the row's end.
void row_start(std::string& row, std::string_view colour) {
  row += kRowStart;
  html_escape_into(row, colour.empty() ? kRowColour : colour);
  row += kRowStartEnd;
}

// A data cell: a linked text, a text, or an empty cell.
void row_cell(std::string& row, std::string_view text, std::string_view link) {
  // The empty text is tested first, so a link without a text gives an empty cell and not a link
  // that nobody can click.
  if (text.empty()) {
    row += kEmptyCell;
  } else if (!link.empty()) {
    row += kLinkCellStart;
    html_escape_into(row, link);
    row += kLinkCellText;
    html_escape_into(row, text);
    row += kLinkCellEnd;
  } else {
    row += kTextCellStart;
    html_escape_into(row, text);
    row += kTextCellEnd;
  }
}

// Copies without a limit, so the caller must have made room for the piece. The returned position
// is where the next piece goes, which lets the calls chain.
char* put_piece(char* out, std::string_view piece) {
  std::memcpy(out, piece.data(), piece.size());
  return out + piece.size();
}

}  // namespace

// The string has no lock, so it must be set before other threads begin to read it.
void set_page_web_root(const std::string& root) { web_root() = root; }
const std::string& page_web_root() { return web_root(); }

void page_write_head(httpkit::Request& request, const PageHead& head) {
  // The header is set before the first byte of the body is written.
  request.set_header("Content-Type", "text/html; charset=iso-8859-1");
  put(request, head.transitional ? "<!DOCTYPE HTML PUBLIC '-//W3C//DTD HTML 4.01 Transitional//EN'>\n"
                                 : "<!DOCTYPE HTML PUBLIC '-//W3C//DTD HTML 4.01 Frameset//EN'>\n");
  // A page without a title shows the product model instead.
  put(request, "<HTML>\n<HEAD>\n<TITLE>" + html_escape(head.title.empty() ? kProductModel : head.title) + "</TITLE>\n");
  put(request,
      "<META HTTP-EQUIV='expires' CONTENT='-1'>\n<META HTTP-EQUIV='pragma' CONTENT='no-cache'>\n"
      "<META HTTP-EQUIV='cache-control' CONTENT='no-cache'>\n"
      "<META HTTP-EQUIV='Content-Type' CONTENT='text/html; charset=iso-8859-1'>\n");
  // A refresh of 0 leaves the tag out; 30 makes the browser reload the page every 30 seconds.
  if (head.refresh_s) request.write("<META HTTP-EQUIV='refresh' CONTENT='%u'>\n", head.refresh_s);
  put(request, "<LINK REL='stylesheet' TYPE='text/css' href='" + attr(head.style_sheet) + "'>\n");
  put(request, "<LINK REL='shortcut icon' HREF='/images/favicon.ico'>\n");
  // The script's content is copied into the page rather than linked. If the file can't be read,
  // the script element is still written, without content.
  if (!head.script_file.empty()) {
    page_write_script_start(request);
    page_write_file(request, head.script_file);
    page_write_script_end(request);
  }
  // Without body the head stays open, so that the caller can add to it and write its own end of
  // HEAD, as the frameset and the navigation page do.
  if (head.body) put(request, "</HEAD>\n<BODY BGCOLOR='FFFFFF'>\n");
  // Written as markup, not escaped. It belongs inside BODY, so a caller that sets it must leave
  // body on.
  if (!head.header_text.empty()) put(request, "<P CLASS='headerbar'>" + head.header_text + "</P>\n");
}

// Finishes the request with status 200, so it has to be the last call for a page. It fits pages
// with a BODY only; the frameset writes its own end.
void page_write_end(httpkit::Request& request) {
  put(request, "</BODY>\n</HTML>\n");
  request.done(200);
}

// Writes a complete page and finishes the request, so nothing may be written before or after it.
// Header and message go out as markup; a caller with plain text has to escape it first.
void page_write_message_page(httpkit::Request& request, const std::string& header, const std::string& message) {
  PageHead head;
  head.header_text = header;
  page_write_head(request, head);
  put(request,
      "<TABLE CELLPADDING='1' CELLSPACING='0' WIDTH='90%'>\n<TR>\n<TD COLSPAN=2>&nbsp;</TD></TR>\n"
      "<TR>\n<TD WIDTH='10%'><IMG SRC='/images/pin.gif' ALT='Pin'></TD>\n<TD><P>" +
          message + "</P></TD></TR>\n</TABLE>\n<BR>\n");
  page_write_end(request);
}

void page_write_frameset(httpkit::Request& request, const std::string& top_url, const std::string& tree_url,
                         const std::string& base_url, uint32_t language) {
  PageHead head;
  // A frameset stands in place of BODY, so the head is left open, and transitional is turned off
  // to get the Frameset document type.
  head.body = false;
  head.transitional = false;
  page_write_head(request, head);
  // If the page is opened inside a frame, such as after a link in FrameBase, it moves itself to
  // the top window, so that framesets don't nest.
  put(request, "<SCRIPT TYPE='text/javascript'>\nif(top != self)\n{\n   top.location.href = self.location\n}\n</SCRIPT>\n");
  put(request, "</HEAD>\n<FRAMESET ROWS='70,*' FRAMESPACING='0' FRAMEBORDER='0' BORDER='0'>\n");
  // The frame names are used elsewhere: the navigation links open in FrameBase and reload
  // FrameTree, and the validation script keeps values in a form of FrameTop. A new name has to be
  // changed in all of these places.
  put(request, "<FRAME SRC='" + attr(top_url) + "' NAME='FrameTop' NORESIZE SCROLLING='no'>\n");
  put(request, "<FRAMESET COLS='220,*' FRAMESPACING='0' FRAMEBORDER='0' BORDER='0'>\n");
  put(request, "<FRAME SRC='" + attr(tree_url) + "' NAME='FrameTree'>\n");
  put(request, "<FRAME SRC='" + attr(base_url) + "' NAME='FrameBase'>\n");
  put(request, std::string("</FRAMESET>\n<NOFRAMES>\n<P><B>") + portal_text(language, 16) +
                   "</B></P>\n</NOFRAMES>\n</FRAMESET>\n</HTML>\n");
  // Finished here and not through page_write_end, which would write an end of BODY that this page
  // never opened.
  request.done(200);
}

void page_write_form_start(httpkit::Request& request, const std::string& name, const std::string& method,
                           const std::string& action, const std::string& on_submit) {
  put(request, "<FORM NAME='" + attr(name) + "' ACTION='" + attr(action) + "'");
  // Without a METHOD the browser sends the form as GET.
  if (!method.empty()) put(request, " METHOD='" + attr(method) + "'");
  if (!on_submit.empty()) put(request, " ONSUBMIT='" + attr(on_submit) + "'");
  put(request, ">\n");
  // In a session that has a csrf value, the form carries it as a hidden field, so forms started
  // here need not add it themselves. Outside a session, or with an empty value, the field is left
  // out.
  if (const PageSession* session = current_page_session(); session && !session->csrf.empty())
    page_write_hidden(request, "csrf", session->csrf);
}

void page_write_form_end(httpkit::Request& request) { put(request, "</FORM>\n"); }

void page_write_hidden(httpkit::Request& request, const std::string& name, const std::string& value) {
  put(request, "<INPUT TYPE=hidden NAME='" + attr(name) + "'");
  // An empty value leaves out the VALUE attribute; the browser then sends the name with an empty
  // value.
  put(request, value.empty() ? std::string(">\n") : " VALUE='" + attr(value) + "'>\n");
}

// The HTML comment hides the code from browsers without script support. Its end is written behind
// two slashes, so that script engines skip that line.
void page_write_script_start(httpkit::Request& request) { put(request, "<SCRIPT TYPE='text/javascript'>\n<!--\n"); }
void page_write_script_end(httpkit::Request& request) { put(request, "// -->\n</SCRIPT>\n"); }

// Writes just the statement, so it must be called between page_write_script_start and
// page_write_script_end.
void page_write_alert(httpkit::Request& request, const std::string& text) {
  if (!text.empty()) put(request, "alert('" + js_escape(text) + "');\n");
}

// Name and target are written as script code, not as strings: the target parent.FrameBase gives
// parent.FrameBase.location.href. Only the url is a string and gets escaped.
void page_write_link_function(httpkit::Request& request, const std::string& name, const std::string& target,
                              const std::string& url) {
  if (name.empty() || target.empty()) return;
  put(request, "\nfunction " + name + "()\n{\n");
  // Without a url the function is still defined, with an empty body, so a button that calls it
  // does nothing instead of raising a script error.
  if (!url.empty()) put(request, "   " + target + ".location.href='" + js_escape(url) + "';\n");
  put(request, "}\n\n");
}

void page_write_noscript(httpkit::Request& request, uint32_t language) {
  // The std::string at the front makes the plus signs join strings; two bare literals could not be
  // added. The portal texts go out as markup, without escaping.
  put(request, std::string("<NOSCRIPT>\n<TABLE CELLPADDING='1' CELLSPACING='0' WIDTH='90%'>\n") +
                   "<TR>\n<TD COLSPAN=2>&nbsp;</TD></TR>\n<TR>\n<TD WIDTH='10%'><IMG SRC='/images/pin.gif' ALT='Pin'></TD>\n"
                   "<TD><P>" + portal_text(language, 17) + "</P></TD></TR>\n</TABLE>\n<BR>\n" +
                   "<TABLE CELLPADDING='1' CELLSPACING='0' WIDTH='100%'>\n" +
                   "<TR><TD ALIGN=TOP WIDTH='7%'>&nbsp;</TD><TD>" + portal_text(language, 18) + "</TD></TR>\n" +
                   "<TR><TD ALIGN=TOP WIDTH='7%'>&nbsp;</TD><TD>" + portal_text(language, 19) + "</TD></TR>\n" +
                   "</TABLE>\n</NOSCRIPT>\n");
}

void page_write_file(httpkit::Request& request, const std::string& path) {
  // The path must start with a slash and may not hold two dots in a row anywhere, not even inside
  // a file name. A refused path, an unset root or a file that can't be opened writes nothing and
  // reports nothing.
  if (path.empty() || path[0] != '/' || path.find("..") != std::string::npos || web_root().empty()) return;
  std::ifstream file(web_root() + path, std::ios::binary);
  if (!file) return;
  // The file is read anew on each call, so a changed file shows on the next page. The extra
  // parentheses around the first iterator keep the line from being read as a function declaration.
  std::string content((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  put(request, "\n" + content + "\n");
}

// Opens a row, writes the label and leaves the value's cell open. page_write_value_cell or
// page_write_field must follow to close the cell and the row. The colour DEDEDE is not written out
// but selects the header style.
void page_write_label_cell(httpkit::Request& request, const std::string& label, const std::string& colour) {
  std::string text = html_escape(label);
  if (colour == "DEDEDE")
    put(request, "<TR class='header'>\n<TD WIDTH='50%'><B>" + text + "&nbsp;</B></TD>\n");
  else if (!colour.empty())
    put(request, "<TR BGCOLOR='" + attr(colour) + "'>\n<TD WIDTH='50%'><P>" + text + "&nbsp;</P></TD>\n");
  else
    put(request, "<TR>\n<TD WIDTH='50%'><P>" + text + "&nbsp;</P></TD>\n");
  put(request, "<TD WIDTH='50%'>");
}

// Closes the cell and the row that page_write_label_cell opened. An empty text still writes a
// blank, which keeps the cell filled.
void page_write_value_cell(httpkit::Request& request, const std::string& text) {
  put(request, text.empty() ? std::string("<P>&nbsp;</P>\n") : "<P>" + html_escape(text) + "&nbsp;</P>\n");
  put(request, "</TD>\n</TR>\n");
}

void page_write_table_end(httpkit::Request& request) { put(request, "</TABLE>\n<BR>\n"); }

void page_write_button_bar(httpkit::Request& request, const std::vector<Button>& buttons) {
  put(request, "<BR>\n<TABLE CELLPADDING='1' CELLSPACING='0' WIDTH=''>\n<TR>\n");
  for (const Button& b : buttons) {
    put(request, "<TD WIDTH='120'>\n<P><INPUT TYPE='" + attr(b.type) + "' NAME='" + attr(b.name) + "' VALUE='" +
                     attr(b.value) + "' STYLE='WIDTH:90px'");
    // The parentheses are added here, so on_click holds the bare function: javascript:FunctionBack
    // becomes javascript:FunctionBack().
    if (!b.on_click.empty()) put(request, " ONCLICK='" + attr(b.on_click) + "()'");
    put(request, "></P>\n</TD>\n");
  }
  put(request, "</TR>\n</TABLE>\n<hr class='phoneimgsep'/>\n");
}

void page_write_buttons(httpkit::Request& request, uint32_t flags, uint32_t language) {
  struct Row {
    uint32_t flag;
    const char* type;
    const char* name;
    int text;
    const char* on_click;
  };
  // The order of the rows is the order on the page, not the order of the bits: flags 0x11 show
  // ButtonAccept first and ButtonCancel last. Several flags lead to the same name and function, so
  // setting 0x4 and 0x200 together shows two delete buttons.
  static const Row kRows[] = {
      {0x2, "BUTTON", "ButtonCreate", 3, "javascript:FunctionCreate"},
      {0x10, "SUBMIT", "ButtonAccept", 0, ""},
      {0x20, "BUTTON", "ButtonCreate", 265, "javascript:FunctionCreate"},
      {0x8, "BUTTON", "ButtonChange", 2, "javascript:FunctionChange"},
      {0x4, "BUTTON", "ButtonDelete", 4, "javascript:FunctionDelete"},
      {0x40, "BUTTON", "ButtonDelete", 4, "javascript:FunctionDelete"},
      {0x20000, "SUBMIT", "ButtonAccept", 15, ""},
      {0x800, "BUTTON", "ButtonUpload", 12, "javascript:FunctionUpload"},
      {0x2000, "BUTTON", "javascript:FunctionWindowPrint", 18, "javascript:FunctionWindowPrint"},
      {0x4000, "BUTTON", "javascript:FunctionWindowClose", 19, "javascript:FunctionWindowClose"},
      {0x8000, "BUTTON", "javascript:FunctionGoLabelStrip", 20, "javascript:FunctionGoLabelStrip"},
      {0x80, "SUBMIT", "ButtonUpload", 9, ""},
      {0x1000, "BUTTON", "ButtonImport", 13, "javascript:FunctionImport"},
      {0x10000, "BUTTON", "ButtonExport", 14, "javascript:FunctionExport"},
      {0x100, "SUBMIT", "ButtonSave", 10, ""},
      {0x200, "BUTTON", "ButtonDelete", 4, "javascript:FunctionDelete"},
      {0x40000, "BUTTON", "javascript:FunctionMarkAll", 16, "javascript:FunctionMarkAll"},
      {0x80000, "BUTTON", "ButtonChange", 17, "javascript:FunctionChange"},
      {0x400, "BUTTON", "ButtonBack", 11, "javascript:FunctionBack"},
      {0x1, "BUTTON", "ButtonCancel", 1, "javascript:FunctionCancel"},
  };
  std::vector<Button> buttons;
  for (const Row& row : kRows)
    if (flags & row.flag) buttons.push_back({row.type, row.name, page_text(language, row.text), row.on_click});
  // With no known flag set, the bar is still written, without buttons but with its line below.
  page_write_button_bar(request, buttons);
}

// Fills the cell opened by page_write_label_cell and closes it with its row. Each kind writes its
// control only if it has the data it needs; otherwise a blank takes its place, so the table keeps
// its shape.
void page_write_field(httpkit::Request& request, const FormField& f, const std::string& form) {
  auto end_row = [&] { put(request, "</TD>\n</TR>\n"); };
  auto suffix = [&] { put(request, f.suffix.empty() ? std::string("</P>\n") : "&nbsp;" + html_escape(f.suffix) + "</P>\n"); };
  const std::string name = attr(f.name);
  bool written = false;
  if (!f.name.empty()) {
    switch (f.kind) {
      case 1:
        // Both sizes must be above 0, or the field shows as a blank.
        if (f.size > 0 && f.max_length > 0) {
          put(request, std::string("<P><INPUT TYPE=") + (f.password ? "password" : "text") + " NAME='" + name + "' ");
          if (!f.value.empty()) put(request, "VALUE='" + attr(f.value) + "' ");
          if (f.read_only) put(request, "READONLY ");
          put(request, "SIZE='" + std::to_string(f.size) + "' MAXLENGTH='" + std::to_string(f.max_length) + "'>");
          suffix();
          written = true;
        }
        break;
      case 2:
        // A checkbox needs a value, because that is what the browser sends when it is ticked; an
        // unticked one sends nothing.
        if (!f.value.empty()) {
          put(request, std::string("<P><INPUT TYPE=checkbox ") + (f.checked ? "CHECKED " : "") + "NAME='" + name +
                           "' VALUE='" + attr(f.value) + "'");
          // Bit 2 of events reports a click to FunctionEventLink with the new state. The path to
          // the control runs through the form's name, so without one there is no event.
          if ((f.events & 2) && !form.empty())
            put(request, " ONCLICK='FunctionEventLink(document." + attr(form) + "." + name + ".checked)'");
          put(request, "></P>\n");
          written = true;
        }
        break;
      case 3:
        if (!f.options.empty() && f.size > 0) {
          put(request, "<P><SELECT NAME='" + name + "' SIZE='" + std::to_string(f.size) + "'");
          if (!f.single) put(request, " MULTIPLE");
          // As with the checkbox, but the event passes the index of the chosen option, not its
          // value.
          if ((f.events & 2) && !form.empty())
            put(request, " ONCHANGE='FunctionEventLink(document." + attr(form) + "." + name + ".selectedIndex)'");
          put(request, ">\n");
          // The first empty option ends the list: with a, an empty text and c, only a is shown.
          for (size_t i = 0; i < f.options.size() && !f.options[i].empty(); ++i) {
            // An option without a value of its own sends its index, so the third one sends 2.
            std::string value = i < f.option_values.size() && !f.option_values[i].empty() ? f.option_values[i]
                                                                                           : std::to_string(i);
            // A selected index outside the list, such as -1, marks no option.
            put(request, std::string("<OPTION ") + (static_cast<int>(i) == f.selected ? "SELECTED " : "") + "VALUE='" +
                             attr(value) + "'>" + html_escape(f.options[i]) + "</OPTION>\n");
          }
          put(request, "</SELECT>\n");
          suffix();
          written = true;
        }
        break;
      case 4:
        if (!f.value.empty()) {
          // Radio buttons of the same name form one group in the browser, so each choice is a
          // field of its own with its own value.
          put(request, std::string("<P><INPUT TYPE=radio ") + (f.checked ? "CHECKED " : "") + "NAME='" + name +
                           "' VALUE='" + attr(f.value) + "'></P>\n");
          written = true;
        }
        break;
      case 5:
        // An image sends nothing with the form, yet it needs a name as well, because nameless
        // fields don't get this far.
        if (!f.image.empty()) {
          put(request, "<P><IMG SRC='" + attr(f.image) + "'>&nbsp;</P>\n");
          written = true;
        }
        break;
      default: break;
    }
  }
  // Reached without a control for a nameless field, an unknown kind or missing data.
  if (!written) put(request, "<P>&nbsp;</P>\n");
  end_row();
}

// Writes the table only; the caller opens and ends the form around it.
void page_write_form_table(httpkit::Request& request, const std::string& title, const std::vector<FormField>& fields) {
  put(request, "<TABLE CELLPADDING='0' CELLSPACING='0' WIDTH='100%'>\n");
  if (!title.empty()) {
    page_write_label_cell(request, title, "DEDEDE");
    page_write_value_cell(request, "");
  }
  // Counts the rows written, not the fields, so the two colours keep alternating when a field
  // without a label is skipped.
  int position = 0;
  for (const FormField& f : fields) {
    if (f.label.empty()) continue;
    page_write_label_cell(request, f.label, position++ % 2 == 0 ? "EEF5F8" : "DBECF5");
    // A read-only field is shown as plain text and so is not sent with the form. The others assume
    // that the form is named FormChange, the name that the validation script uses too.
    if (f.read_only) page_write_value_cell(request, f.value);
    else page_write_field(request, f, "FormChange");
  }
  page_write_table_end(request);
}

// Takes the tree as a flat list, each item followed by its deeper ones, and returns the indexes to
// show in ascending order. With levels 0, 1, 2, 1, 0, 1 and item 1 selected, it returns 0 to 4:
// the last item stays hidden because its parent is not open.
std::vector<size_t> nav_items_shown(const std::vector<NavItem>& items, int selected) {
  std::vector<size_t> shown;
  // With nothing selected, or an index outside the list, only the top level shows.
  if (selected < 0 || static_cast<size_t>(selected) >= items.size()) {
    for (size_t i = 0; i < items.size(); ++i)
      if (items[i].level == 0) shown.push_back(i);
    return shown;
  }
  // The selected item and its ancestors: walking back, the nearest item one level higher.
  std::vector<bool> on_path(items.size(), false);
  size_t at = static_cast<size_t>(selected);
  on_path[at] = true;
  // Each round looks for the parent of the item found last. For levels 0, 1, 2 with item 2
  // selected, it marks item 1 and then item 0, where level 0 ends the loop.
  for (int level = items[at].level; level > 0 && at > 0;) {
    while (at > 0 && items[--at].level != level - 1) {
    }
    // The search also stops at the start of the list, so the level is checked again: a list
    // without a proper parent ends the path here instead of marking a wrong item.
    if (items[at].level != level - 1) break;
    on_path[at] = true;
    level = items[at].level;
  }
  // The deepest level shown at this point of the list. An item on the path raises it to one below
  // itself, which opens its children.
  int depth = 0;
  bool only_top = false;
  for (size_t i = 0; i < items.size(); ++i) {
    const int level = items[i].level;
    // Up to the selected item, an item shows if it is at the top, within the open depth or on the
    // path. The children of a branch passed earlier stay hidden as long as they are deeper than
    // that.
    if (i <= static_cast<size_t>(selected)) {
      if (level == 0 || level <= depth || on_path[i]) shown.push_back(i);
      if (on_path[i]) depth = level + 1;
    } else if (level == 0) {
      shown.push_back(i);
      // The next top-level item ends the selected branch; from here on only the top level shows.
      only_top = true;
    } else if (!only_top) {
      if (level == depth) {
        shown.push_back(i);
      } else if (level < depth) {
        // Back at a higher level, the depth drops with it, so the children of the following
        // siblings stay closed.
        shown.push_back(i);
        depth = level;
      }
    }
  }
  return shown;
}

void page_write_nav_items(httpkit::Request& request, const std::string& tree_url, const std::vector<NavItem>& items) {
  uint32_t item = 0;
  // A missing Item or one outside the list selects nothing, which shows the top level only.
  int selected = request_id(request, "Item", &item) && item < items.size() ? static_cast<int>(item) : -1;
  std::string tree = tree_url;
  const std::string uid = request.get_var("uid");
  // Prepares the address so that Item=N can be appended directly: /tree with uid 7 becomes
  // /tree?uid=7& and later /tree?uid=7&Item=3. A tree_url that holds no uid must come without a
  // query of its own.
  if (tree.find("uid") != std::string::npos) tree += "&";
  else if (!uid.empty()) tree += "?uid=" + url_component(uid) + "&";
  else tree += "?";
  for (size_t i : nav_items_shown(items, selected)) {
    const NavItem& it = items[i];
    const bool sub = it.level >= 1 && it.level <= 3;
    const bool is_selected = static_cast<int>(i) == selected;
    put(request, std::string("\n<TR CLASS='") + (sub ? "nav_sub" : "nav_main") + (is_selected ? "_sel" : "") + "'><TD>");
    // A click does two things: the link opens the page in FrameBase, and this script reloads the
    // tree with the clicked item selected. The address is escaped for the script string first and
    // for the attribute second, the reverse of the order in which the browser undoes them.
    const std::string reload = "parent.FrameTree.location.href='" + js_escape(tree + "Item=" + std::to_string(i)) + "';";
    put(request, "<A HREF='" + attr(it.url) + "' TARGET='FrameBase' ONCLICK='" + attr(reload) + "'" +
                     (is_selected ? " class='selected'" : "") + ">");
    static const char* const kIndent[] = {"&nbsp;", "&nbsp;&nbsp;&nbsp;", "&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;",
                                          "&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;"};
    // A level outside 0 to 3 is indented like the top level, which keeps the index within the
    // array.
    put(request, std::string(kIndent[it.level >= 0 && it.level <= 3 ? it.level : 0]) + html_escape(it.label) +
                     "&nbsp;</A></TD></TR>");
  }
}

void page_write_nav_page(httpkit::Request& request, const std::string& tree_url, const std::vector<NavItem>& items) {
  PageHead head;
  // The head is left open because this page writes a BODY of its own, without the background
  // colour that page_write_head would set.
  head.body = false;
  head.style_sheet = "/css/nav_bar.css";
  page_write_head(request, head);
  put(request, "</HEAD>\n<BODY>\n<TABLE CELLPADDING='0' CELLSPACING='0' WIDTH=''>\n");
  page_write_nav_items(request, tree_url, items);
  put(request, "</TABLE>\n");
  page_write_end(request);
}

// Writes the script function FunctionValidate, which checks the fields in order, stops at the
// first failure with a message, and stores the values in the top frame once all checks pass. It
// must be called inside an open script and expects a form named FormChange.
void page_write_validate_script(httpkit::Request& request, const std::vector<FormField>& fields,
                                const std::string& extra_script, uint32_t language) {
  // The first field decides: if it has no name, no function is written at all.
  if (fields.empty() || fields[0].name.empty()) return;
  put(request, "\nfunction FunctionValidate()\n{\n");
  // One field with bit 1 of events is enough to ask for this test, and the break keeps it from
  // being written again for others.
  for (const FormField& f : fields)
    if (f.events & 1) {
      put(request, "   if(top.FrameTop.document.FormTemp.HiddenMem1.value <= 0)\n   {\n");
      put(request, "      alert('" + js_escape(portal_text(language, 15)) + "');\n      return(false);\n   }\n");
      break;
    }
  struct Check {
    uint32_t flag;
    const char* function;
    int message;
  };
  // The order is the order of the checks on a field. The empty test comes first, so an empty field
  // with flags 0x3 gets message 12 and not message 13.
  static const Check kChecks[] = {{0x1, "FunctionCheckNotEmpty", 12},    {0x2, "FunctionCheckNumber", 13},
                                  {0x400, "FunctionCheckCallNumber", 13}, {0x4, "FunctionCheckAlphanum", 13},
                                  {0x200, "FunctionCheckAlphanum2", 13},  {0x10, "FunctionCheckEMail", 13},
                                  {0x8, "FunctionCheckIPAddress", 13},    {0x20, "FunctionCheckFilter", 13},
                                  {0x40, "FunctionCheckURI", 13},         {0x80, "FunctionCheckRange", 11},
                                  {0x100, "FunctionCheckIvmBoxRnr", 13},  {0x800, "FunctionCheckFilename", 13}};
  for (const FormField& f : fields) {
    if (f.label.empty() || f.name.empty() || !f.validation) continue;
    // The name becomes part of a script path without escaping, so it must be a valid script
    // identifier.
    const std::string field = "document.FormChange." + f.name;
    for (const Check& c : kChecks) {
      if (!(f.validation & c.flag)) continue;
      if (c.flag == 0x80) {
        // Limits of 0 and 0 mean that no range was given, so the check is left out.
        if (f.range_min == 0 && f.range_max == 0) continue;
        put(request, std::string("   if(!") + c.function + "(" + field + ".value, " + std::to_string(f.range_min) + ", " +
                         std::to_string(f.range_max) + "))\n    {\n");
      } else {
        put(request, std::string("   if(!") + c.function + "(" + field + ".value))\n    {\n");
      }
      // The doubled backslash puts a backslash and an n into the script, so the line break appears
      // in the message box and not inside the script's string.
      put(request, "      alert('" + js_escape(portal_text(language, c.message)) + "\\n" + js_escape(f.label) + "');\n");
      put(request, "      " + field + ".focus();\n      return(false);\n   }\n\n");
    }
  }
  // Runs inside the function, after the field checks and before anything is stored, so it can
  // still stop the form with return(false).
  put(request, extra_script);
  put(request, "\ntop.FrameTop.document.FormTemp.HiddenMem0.value = 1;\n");
  // Fields are stored in HiddenMem10 to HiddenMem60, so only the first 51 have a place.
  int number = 10;
  for (const FormField& f : fields) {
    if (number > 60) break;
    // Only a value of exactly 1 keeps a field from being stored; 3 still stores it.
    if (f.events != 1 && !f.name.empty()) {
      // What is stored depends on the control: the tick for a checkbox, the index for a list, the
      // value for the rest.
      const char* member = f.kind == 2 ? "checked" : f.kind == 3 ? "selectedIndex" : "value";
      put(request, "   top.FrameTop.document.FormTemp.HiddenMem" + std::to_string(number) + ".value = document.FormChange." +
                       f.name + "." + member + ";\n");
    }
    // Moves on for skipped fields too, so a place depends only on the position: the third field is
    // always HiddenMem12.
    ++number;
  }
  put(request, "   return(true);\n}\n\n");
}

// The text is written as markup, without escaping.
void page_write_config_error(httpkit::Request& request, uint32_t language, uint32_t code) {
  put(request, "<p><strong>" + config_error_text(language, code) + "</strong></p>\n");
}

std::string url_append_vars(const std::string& url, const httpkit::Request& request,
                            const std::vector<std::string>& names) {
  std::string out = url;
  for (const std::string& name : names) {
    const std::string* value = request.find_var(name);
    // A variable that the request lacks, or that the address already holds, is skipped. Because
    // out grows in the loop, a name listed twice is added once.
    if (!value || out.find(name + "=") != std::string::npos) continue;
    // The first variable brings the question mark and later ones an ampersand: /a with uid 7 and
    // Item 3 becomes /a?uid=7&Item=3.
    out += (out.find('?') == std::string::npos ? "?" : "&") + name + "=" + url_component(*value);
  }
  return out;
}

std::string help_path(uint32_t language, const std::string& page) {
  // An unknown language leads to the German help, unlike the page texts, which fall back to
  // English.
  return std::string("/help/") + (language == 3 ? "fr/" : language == 2 ? "en/" : "de/") + page;
}

void list_write_cells(httpkit::Request& request, const std::string& colour, const std::vector<ListCell>& cells,
                      bool header) {
  // The header writes an empty row across all columns first, then its cells with their widths in
  // percent. Without cells it writes nothing, as there would be no columns to span.
  if (header) {
    if (cells.empty()) return;
    request.write("<TR><TD COLSPAN='%zu'></TD>\n</TR>\n<TR class='header'>\n", cells.size());
    for (const ListCell& c : cells) {
      if (!c.text.empty())
        put(request, "<TD ALIGN=center WIDTH='" + std::to_string(c.width) + "%'><B>" + html_escape(c.text) + "</B></TD>\n");
      else if (c.width)
        put(request, "<TD ALIGN=center WIDTH='" + std::to_string(c.width) + "%'><P>&nbsp;</P></TD>\n");
      else
        put(request, "<TD><P>&nbsp;</P></TD>\n");
    }
  } else {
    // A list may have thousands of rows: the row is made in one reused buffer, written at once.
    std::string& row = row_buffer();
    row_start(row, colour);
    for (const ListCell& c : cells) {
      // An image shows only in a cell without text; if both are given, the text wins.
      if (c.text.empty() && !c.image.empty()) {
        row += "<TD ALIGN=center><P><IMG SRC='"sv;
        html_escape_into(row, c.image);
        row += "'>&nbsp;</P></TD>\n"sv;
      } else {
        row_cell(row, c.text, c.link);
      }
    }
    row += "</TR>\n"sv;
    // The buffer already holds the end of the row, so this path must leave before the one below,
    // which belongs to the header.
    return request.write_block(row.data(), row.size());
  }
  put(request, "</TR>\n");
}

// Makes a row directly in the request's own space, without a buffer in between: it works out the
// most the row can need, writes the pieces and then reports the length used. Unlike the cells of
// list_write_cells, the links here must come already escaped.
void ListTextRows::row(std::string_view colour, std::initializer_list<ListText> cells) {
  // The fixed text of the longest cell form, used for every cell. The check below fails the build
  // if a changed literal makes another form longer.
  constexpr size_t kCellMost = kLinkCellStart.size() + kLinkCellText.size() + kLinkCellEnd.size();
  static_assert(kCellMost >= kTextCellStart.size() + kTextCellEnd.size() && kCellMost >= kEmptyCell.size());
  // The default is put in before the size is worked out, so that its length is counted.
  if (colour.empty()) colour = kRowColour;
  size_t most = kRowStart.size() + kRowStartEnd.size() + kRowEnd.size() + colour.size() * kHtmlEscapeGrowth;
  // Each character of a text may grow by the full factor, while a link is copied as it is and
  // counts once. The sum is an upper limit, as it also counts links that are not written.
  for (const ListText& c : cells) most += kCellMost + c.escaped_link.size() + c.text.size() * kHtmlEscapeGrowth;
  // The writes below check no limit, so each piece added to them must be added to the sum as well.
  char* const begin = request_.write_space(most);
  char* out = put_piece(begin, kRowStart);
  out = html_escape_to(out, colour);
  out = put_piece(out, kRowStartEnd);
  for (const ListText& c : cells) {
    // The same choice as in row_cell, so a change to the look of a cell belongs in both.
    if (c.text.empty()) {
      out = put_piece(out, kEmptyCell);
    } else if (!c.escaped_link.empty()) {
      out = put_piece(out, kLinkCellStart);
      out = put_piece(out, c.escaped_link);
      out = put_piece(out, kLinkCellText);
      out = html_escape_to(out, c.text);
      out = put_piece(out, kLinkCellEnd);
    } else {
      out = put_piece(out, kTextCellStart);
      out = html_escape_to(out, c.text);
      out = put_piece(out, kTextCellEnd);
    }
  }
  out = put_piece(out, kRowEnd);
  // Reports the bytes really written, which are usually fewer than were asked for.
  request_.wrote(static_cast<size_t>(out - begin));
}

}  // namespace web
