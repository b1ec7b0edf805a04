// uishot's "controls" fixture of the gallery: fills the templates of the tree, list-box, up-down
// and tab controls (14), the list with check boxes (15), the report list whose owner draws
// heading rows bold and separator rows as rules (16), and opens the two-page wizard (17: welcome
// page without header, 18: page with header and subtitle).
#include <string>
#include <vector>

#include "gallery_res.h"
#include "ui/dialog.h"
#include "ui/list_control.h"
#include "ui/property_sheet.h"
#include "ui/tree_control.h"
#include "uishot_modules.h"

namespace ui = platform::ui;

namespace {

// Registers open_controls during static initialization; when called, it builds the dialog or
// wizard for the requested template id and runs it modally, or returns false for an id it does not
// know. One dialog class serves three templates, and template_id() decides in on_init_dialog which
// fill runs. For the report, fill_report and on_notify share a one-byte row kind: the fill stores
// it as row data and the draw notification reads it back. Both wizard pages work on the one sheet
// and set its buttons whenever they become active.
ui::ResourceRef gallery() { return ui::ResourceRef{&gallery_resources()}; }
std::string str(int id) { return ui::load_string(gallery(), id); }

class ControlsDialog : public ui::Dialog {
 public:
  explicit ControlsDialog(int template_id) : Dialog(gallery(), template_id) {}

 protected:
  bool on_init_dialog() override {
    if (template_id() == 14) fill_controls();
    if (template_id() == 15) fill_checked();
    if (template_id() == 16) fill_report();
    return Dialog::on_init_dialog();
  }

  // Heading rows bold, note rows italic, separator rows as rules: the answers a folder gives its
  // list view.
  intptr_t on_notify(int id, const ui::NotifyBase& n) override {
    if (template_id() != 16 || id != 1001 || n.code != ui::NM_CUSTOMDRAW) return 0;
    // The block arrives const, but the answer goes back through its bold, italic and rule fields,
    // so the constness is cast away. The cast is to a reference, so a block of another type would
    // throw std::bad_cast.
    auto& draw = const_cast<ui::NotifyCustomDraw&>(dynamic_cast<const ui::NotifyCustomDraw&>(n));
    // Row kinds are looked at only in the combined item and subitem stage below; this answer to
    // the two earlier stages asks for those calls.
    if (draw.stage == ui::CDDS_PREPAINT || draw.stage == ui::CDDS_ITEMPREPAINT) return ui::CDRF_NOTIFYSUBITEMDRAW;
    // Rows without data are left to default drawing; the empty test must come before the read of
    // byte 0.
    if (draw.stage != (ui::CDDS_ITEMPREPAINT | ui::CDDS_SUBITEM) || !draw.data || draw.data->empty()) return 0;
    // Plain 'r' rows have no case of their own and take the default.
    switch ((*draw.data)[0]) {
      case 'h':
        draw.bold = true;
        return ui::CDRF_NEWFONT;
      case 's':
        draw.rule = true;
        return ui::CDRF_SKIPDEFAULT;
      case 'i':
        draw.italic = true;
        return ui::CDRF_NEWFONT;
      default:
        return ui::CDRF_DODEFAULT;
    }
  }

 private:
  void fill_controls() {
    ui::Control& tabs = ctl(1006);
    for (int s : {2206, 2207, 2208}) tabs.add_string(str(s));
    set_cur_sel(1006, 1);

    ui::TreeControl& tree = *ctl(1001).tree;
    const ui::TreeItem root = tree.insert_item(ui::TVI_ROOT, str(2201), 1);
    const ui::TreeItem head = tree.insert_item(root, str(2202), 2);
    const ui::TreeItem north = tree.insert_item(root, str(2203), 3);
    tree.insert_item(root, str(2204), 4);
    tree.set_check(head, true);
    tree.set_state_image(root, 3);
    // The root is expanded once its children are in, so there is something to open.
    tree.expand(root, ui::TVE_EXPAND);
    tree.select_item(north);

    ui::Control& ranges = ctl(1002);
    for (int i = 0; i < 5; ++i) {
      const int first = 200 + i * 20;
      ranges.add_string("10.0.0." + std::to_string(first) + "\t10.0.0." + std::to_string(first + 9));
    }
    // The tab stop places the text after the "\t" in each string added above.
    set_tab_stops(1002, {77});
    set_sel_item(1002, 1, true);
    set_sel_item(1002, 3, true);

    set_range(1005, 0, 30);
    set_buddy(1005, 1004);
    // The position comes last, when the range 0 to 30 that contains 12 and the buddy are both set.
    set_pos(1005, 12);
  }

  void fill_checked() {
    ui::ListControl& list = *ctl(1001).list;
    list.insert_column(0, {str(2212), ui::LVCFMT_LEFT, 300});
    for (int i = 0; i < 6; ++i) {
      ui::ListRow row;
      row.texts = {str(2212) + " " + std::to_string(i + 1)};
      const int at = list.insert_item(i, row);
      // Uses the index insert_item returned, so the check lands on the row just added. Even i are
      // checked: the rows numbered 1, 3 and 5.
      list.set_check(at, i % 2 == 0);
    }
  }

  void fill_report() {
    ui::ListControl& list = *ctl(1001).list;
    list.insert_column(0, {str(2209), ui::LVCFMT_LEFT, 180});
    list.insert_column(1, {str(2210), ui::LVCFMT_LEFT, 120});
    struct Row {
      char kind;
      std::string name, number;
    };
    const std::vector<Row> rows = {
        {'h', str(2211) + " 1", ""}, {'r', str(2202), "100"}, {'r', str(2203), "101"}, {'s', "", ""},
        {'h', str(2211) + " 2", ""}, {'r', str(2204), "200"}, {'i', str(2203), "201"}, {'s', "", ""},
    };
    for (const Row& r : rows) {
      ui::ListRow row;
      // A new kind letter also needs a case in on_notify, or its rows draw like 'r'.
      row.data = {static_cast<uint8_t>(r.kind)};
      row.texts = {r.name, r.number};
      list.insert_item(list.count(), row);
    }
  }
};

class WelcomePage : public ui::PropertyPage {
 public:
  WelcomePage() : PropertyPage(gallery(), 17) { set_hide_header(); }

 protected:
  bool on_set_active() override {
    set_font(1001, ui::FontHint::Title);
    sheet()->set_wizard_buttons(ui::PSWIZB_NEXT);
    return true;
  }
};

class OptionsPage : public ui::PropertyPage {
 public:
  OptionsPage() : PropertyPage(gallery(), 18) { set_header(str(2213), str(2214)); }

 protected:
  bool on_set_active() override {
    // The sheet still has the buttons WelcomePage set, Next alone, so this page must replace them
    // on each activation.
    sheet()->set_wizard_buttons(ui::PSWIZB_BACK | ui::PSWIZB_FINISH);
    return true;
  }
};

bool open_controls(UishotOpen& open) {
  switch (open.template_id) {
    case 14:
    case 15:
    case 16: {
      ControlsDialog dialog(open.template_id);
      dialog.do_modal();
      return true;
    }
    case 17:
    case 18: {
      ui::PropertySheet sheet(str(2213), true);
      sheet.set_wizard_pictures(gallery(), 1, 2);
      // The order of adding is the page order that the buttons rely on: the first page offers no
      // Back, the second offers Finish.
      sheet.add_page(std::make_shared<WelcomePage>());
      sheet.add_page(std::make_shared<OptionsPage>());
      sheet.do_modal();
      return true;
    }
    default:
      return false;
  }
}

[[maybe_unused]] const bool registered = uishot_register_fixture("gallery", "controls", open_controls,
                                                                 {{15, {1001}}, {16, {1001}}});

}  // namespace
