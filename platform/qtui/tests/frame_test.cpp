// The browser frame: what it draws from its content, and the events a person's clicks raise,
// each after the Qt event that caused it, with the content drawn again afterwards.
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QCursor>
#include <QDialog>
#include <QEventLoop>
#include <QDir>
#include <QDropEvent>
#include <QImage>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QScreen>
#include <QStatusBar>
#include <QTest>
#include <xcb/xcb.h>
#include <QTimer>
#include <QToolBar>
#include <QHeaderView>
#include <QTreeWidget>
#include <QUrl>
#include <QWindow>
#include <QLineEdit>
#include <QStyle>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <thread>
#include <functional>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "columns.h"
#include "form.h"
#include "frame_access.h"
#include "gallery_res.h"
#include "platform/paths.h"
#include "frvtop_res.h"
#include "qtui/frame.h"
#include "qtui/qt_host.h"
#include "qtui/frame_driver.h"
#include "qtui/render.h"
#include "qtui/system_wait.h"
#include "ui/dialog.h"
#include "ui/list_control.h"
#include "ui/window.h"

namespace {

using namespace platform;

// A view window that records what its list tells it.
struct View : ui::Window {
  std::vector<int> codes;
  std::vector<ui::Point> context_menus;
  int bold_row = -1;  // a row its custom draw makes bold
  View() : Window("View") {}
  int cells_asked = 0;  // texts the list asked for (rows whose texts are callbacks)
  intptr_t on_notify(int, const ui::NotifyBase& block) override {
    if (block.code == ui::LVN_GETDISPINFOA) {
      auto& cell = const_cast<ui::NotifyDispInfo&>(dynamic_cast<const ui::NotifyDispInfo&>(block));
      ++cells_asked;
      cell.text = "row " + std::to_string(cell.item) + "/" + std::to_string(cell.subitem);
      return 0;
    }
    codes.push_back(block.code);
    if (const auto* n = dynamic_cast<const ui::NotifyListView*>(&block)) {
      if (block.code == ui::LVN_COLUMNCLICK && on_column_click) on_column_click(n->subitem);
      if (block.code == ui::NM_CLICK) clicks.push_back(n->item);
      if (block.code == ui::LVN_BEGINDRAG) drags.push_back(n->item);
    }
    if (block.code != ui::NM_CUSTOMDRAW || bold_row < 0) return 0;
    auto& draw = const_cast<ui::NotifyCustomDraw&>(dynamic_cast<const ui::NotifyCustomDraw&>(block));
    if (draw.stage != (ui::CDDS_ITEMPREPAINT | ui::CDDS_SUBITEM)) return ui::CDRF_NOTIFYSUBITEMDRAW;
    if (draw.item != bold_row) return ui::CDRF_DODEFAULT;
    draw.bold = true;
    return ui::CDRF_NEWFONT;
  }
  void on_context_menu(ui::Handle, ui::Point screen) override {
    context_menus.push_back(screen);
    if (on_menu) on_menu();
  }
  std::function<void(int column)> on_column_click;
  std::function<void()> on_menu;  // as a context menu is asked for
  std::vector<int> clicks;        // the rows NM_CLICK told
  std::vector<int> drags;         // the rows LVN_BEGINDRAG told
};

class FrameTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { qtui::testing::start_offscreen_application("platform_qtui_tests"); }

  View view;
  ui::ListControl* list = nullptr;
  std::shared_ptr<ui::Menu> menu = std::make_shared<ui::Menu>();
  std::vector<unsigned> commands;
  std::vector<int> selected, expanded, collapsed;
  bool may_close = false;
  int contents = 0;
  ui::IconRef folder_icon;  // the tree's second row
  std::function<ui::IconRef(int row)> row_icon;  // the owner's icon of a list row (unset: none)
  bool folder_selected = true;
  int list_id = 1;  // the view's control that holds `list`
  bool shows_view = true;  // false: the frame's content names no view window
  std::string status = "2 object(s)";  // the status text the content gives

  void SetUp() override {
    list = view.add(1, ui::Kind::ListView).list.get();
    list->insert_column(0, ui::ListColumn{"Name", 0, 120, 0});
    list->insert_column(1, ui::ListColumn{"Number", 1, 60, 0});
    for (const char* name : {"Alpha", "Archive"}) {
      ui::ListRow row;
      row.texts = {name, "1"};
      list->insert_item(list->count(), row);
    }
    auto file = std::make_shared<ui::Menu>();
    file->append(ui::MenuItem::command(0xA012, "&New Window"));
    menu->append(ui::MenuItem::popup("&File", file, 0x8000));
  }

  std::unique_ptr<qtui::Frame> make_frame(const std::function<void(qtui::FrameEvents&)>& more = {}) {
    qtui::FrameEvents events;
    events.command = [this](unsigned id) { commands.push_back(id); };
    events.tree_select = [this](int row) { selected.push_back(row); };
    events.tree_expand = [this](int row) { expanded.push_back(row); };
    events.tree_collapse = [this](int row) { collapsed.push_back(row); };
    events.close = [this] { return may_close; };
    if (more) more(events);
    return std::make_unique<qtui::Frame>(events, [this] {
      ++contents;
      qtui::FrameContent c;
      c.title = "Demo Folder";
      c.menu = menu.get();
      c.toolbar = {{14, 14, false, true, false}, {0, 0, true, true, false}, {16, 10, false, false, false}};
      c.tree = {{0, "Desktop", true, true, false}, {1, "Demo Folder", false, false, folder_selected, folder_icon}};
      c.list = list;
      c.view = shows_view ? &view : nullptr;
      c.list_id = list_id;
      c.row_icon = row_icon;
      c.status = status;
      return c;
    });
  }

  static QMainWindow* main_window() {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* m = qobject_cast<QMainWindow*>(w); m && m->windowTitle() == QStringLiteral("Demo Folder")) return m;
    return nullptr;
  }
  static QTreeWidget* tree_pane(QMainWindow* w) { return w->findChild<QTreeWidget*>(); }
  // The list pane: the item view over the list's rows.
  static QTreeView* list_pane(QMainWindow* w) {
    for (auto* t : w->findChildren<QTreeView*>())
      if (!qobject_cast<QTreeWidget*>(t)) return t;
    return nullptr;
  }
  static QString cell(QTreeView* rows, int row, int column) {
    return rows->model()->index(row, column).data(Qt::DisplayRole).toString();
  }
  static bool bold(QTreeView* rows, int row) { return rows->model()->index(row, 0).data(Qt::FontRole).value<QFont>().bold(); }
};

// Cell texts reach the description as JSON strings: quotes, backslashes and control characters
// escaped wherever they stand, the text around them whole, non-ASCII text as it is.
TEST_F(FrameTest, TheDescriptionEscapesCellTextsWhereverTheEscapesStand) {
  const std::pair<std::string, std::string> cells[] = {
      {"say \"hi\"", R"("say \"hi\"")"},
      {"C:\\dir\\", R"("C:\\dir\\")"},
      {"\ttab\nend\x1f", R"("\u0009tab\u000aend\u001f")"},
      {"M\xc3\xbcller", "\"M\xc3\xbcller\""},
      {"", R"("")"},
      // The same where they stand past the first eight bytes, and at their ends.
      {"abcdefgh\"ij", R"("abcdefgh\"ij")"},
      {"abcdefg\\", R"("abcdefg\\")"},
      {"0123456789abcde\x01", R"("0123456789abcde\u0001")"},
      {"0123456789abcdef", R"("0123456789abcdef")"},
      {"abcdefghi\xc3\xa4", "\"abcdefghi\xc3\xa4\""},
      {"~~~~~~~~!", R"("~~~~~~~~!")"},
  };
  for (const auto& [text, json] : cells) {
    ui::ListRow row;
    row.texts = {text, "x"};
    list->insert_item(list->count(), row);
  }
  auto frame = make_frame();
  const std::string json = frame->to_json();
  for (const auto& [text, want] : cells) EXPECT_NE(json.find("[" + want + ",\"x\"]"), std::string::npos) << want << "\n"
                                                                                                         << json;
}

TEST_F(FrameTest, DrawsItsContentAndTurnsClicksIntoEventsAfterwards) {
  auto frame = make_frame();
  QMainWindow* window = main_window();
  ASSERT_NE(window, nullptr);
  const std::string json = frame->to_json();
  for (const char* want : {"\"name\":\"Print\",\"enabled\":true", "\"name\":\"Properties\",\"enabled\":false",
                           "\"text\":\"Demo Folder\",\"selected\":true", "[\"Archive\",\"1\"]",
                           "\"id\":40978,\"text\":\"&New Window\"", "\"status\":\"2 object(s)\""})
    EXPECT_NE(json.find(want), std::string::npos) << want << "\n" << json;

  // A menu item and a toolbar button: the command arrives once the click's event has ended.
  QAction* item = window->menuBar()->actions().at(0)->menu()->actions().at(0);
  item->trigger();
  EXPECT_TRUE(commands.empty());
  QApplication::processEvents();
  EXPECT_EQ(commands, std::vector<unsigned>{0xA012});
  QToolBar* toolbar = window->findChild<QToolBar*>();
  ASSERT_NE(toolbar, nullptr);
  QList<QAction*> buttons = toolbar->actions();
  ASSERT_EQ(buttons.size(), 3);
  EXPECT_EQ(buttons[0]->text(), QStringLiteral("Print"));
  EXPECT_TRUE(buttons[1]->isSeparator());
  EXPECT_FALSE(buttons[2]->isEnabled());
  buttons[0]->trigger();
  QApplication::processEvents();
  EXPECT_EQ(commands, (std::vector<unsigned>{0xA012, 14}));

  // Tree rows by their pre-order index; the list's clicks go to the view's list control.
  QTreeWidget* tree = tree_pane(window);
  QTreeView* rows = list_pane(window);
  ASSERT_TRUE(tree && rows);
  emit tree->itemClicked(tree->topLevelItem(0)->child(0), 0);
  emit tree->itemCollapsed(tree->topLevelItem(0));
  emit tree->itemExpanded(tree->topLevelItem(0));
  emit rows->doubleClicked(rows->model()->index(1, 0));
  emit rows->customContextMenuRequested(QPoint(5, 5));
  const int before = contents;
  QApplication::processEvents();
  EXPECT_EQ(selected, std::vector<int>{1});
  EXPECT_EQ(collapsed, std::vector<int>{0});
  EXPECT_EQ(expanded, std::vector<int>{0});
  EXPECT_NE(std::find(view.codes.begin(), view.codes.end(), ui::NM_DBLCLK), view.codes.end());
  EXPECT_EQ(view.context_menus.size(), 1u);
  EXPECT_EQ(contents, before + 5);  // drawn again after each event

  // Closing asks first; a disposed frame closes without asking and raises nothing more.
  EXPECT_FALSE(window->close());
  item->trigger();
  qtui::Frame::dispose(std::move(frame));
  QApplication::processEvents();
  EXPECT_EQ(commands.size(), 2u);
  EXPECT_EQ(main_window(), nullptr);
}

// A command clicked just before a command's work put up its progress window does not run inside
// that work (the window's polls pump Qt events): it runs once the window has gone.
TEST_F(FrameTest, ACommandQueuedBeforeAProgressWindowWaitsUntilTheWindowHasGone) {
  auto frame = make_frame();
  QMainWindow* window = main_window();
  ASSERT_NE(window, nullptr);
  QAction* item = window->menuBar()->actions().at(0)->menu()->actions().at(0);
  qtui::QtHost host;
  {
    item->trigger();
    auto progress = host.progress("Saving", 0);
    EXPECT_FALSE(progress->cancelled());
    progress->set_progress(1, 2);
    {
      auto inner = host.progress("Copy...", 0);  // one inside another: the last one to go counts
      EXPECT_FALSE(inner->cancelled());
    }
    QApplication::processEvents();
    EXPECT_TRUE(commands.empty());
  }
  QApplication::processEvents();
  EXPECT_EQ(commands, std::vector<unsigned>{0xA012});
  qtui::Frame::dispose(std::move(frame));
  QApplication::processEvents();
}

// A picture run's host: every box is answered at once with its default button (a box seen again
// with the button that does nothing, so a retry loop ends), a dialog is drawn and cancelled
// without saving, each is written to standard error, and the frame draws and lists them.
TEST_F(FrameTest, AScreenshotHostAnswersEveryModalAtOnceAndTheFrameShowsThem) {
  qtui::ScreenshotHost host;
  ui::HostScope scope(host);
  ::testing::internal::CaptureStderr();
  const struct {
    unsigned mb;
    const char* text;
    int answer;
  } boxes[] = {
      {ui::MB_OK | ui::MB_ICONERROR, "Class not registered", ui::IDOK},
      {ui::MB_YESNO | ui::MB_ICONQUESTION | ui::MB_DEFBUTTON2, "Remove the system?", ui::IDNO},
      {ui::MB_YESNOCANCEL | ui::MB_DEFBUTTON3, "Save the changes?", ui::IDCANCEL},
      {ui::MB_OKCANCEL, "Go on?", ui::IDOK},
      {ui::MB_RETRYCANCEL, "The system does not answer.", ui::IDRETRY},
      {ui::MB_RETRYCANCEL, "The system does not answer.", ui::IDCANCEL},  // the same again
  };
  for (const auto& b : boxes) EXPECT_EQ(ui::message_box(0, b.text, "Question", b.mb), b.answer) << b.text;

  // A dialog is made (its fields filled) and cancelled: its OK never runs.
  struct Named : ui::Dialog {
    bool saved = false;
    Named() : Dialog(ui::ResourceRef{&gallery_resources()}, 2) {}
    void on_ok() override { saved = true; }
  } dialog;
  EXPECT_EQ(dialog.do_modal(), ui::IDCANCEL);
  EXPECT_FALSE(dialog.saved);
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("message \"Question\": Remove the system? [Yes, No] answered No"), std::string::npos) << err;
  EXPECT_NE(err.find("dialog \"Edit fields\""), std::string::npos) << err;
  ASSERT_EQ(host.shown().size(), std::size(boxes) + 1);
  EXPECT_EQ(host.shown().back().kind, "dialog");
  EXPECT_EQ(host.shown().back().answer, "Cancel");

  // The picture with the modals differs from the one without them where they are drawn; the
  // JSON lists them.
  auto frame = make_frame();
  const std::string dir = platform::make_temp_dir("frame-modals");
  ASSERT_TRUE(frame->save_png(dir + "/plain.png"));
  frame->show_modals(&host);
  ASSERT_TRUE(frame->save_png(dir + "/boxes.png"));
  const std::string json = frame->to_json();
  frame->show_modals(nullptr);
  EXPECT_EQ(frame->to_json().find("\"boxes\""), std::string::npos);
  for (const char* want :
       {"\"boxes\":[{\"kind\":\"message\",\"caption\":\"Question\",\"text\":\"Class not registered\",\"buttons\":[\"OK\"],\"answer\":\"OK\"}",
        "\"text\":\"Save the changes?\",\"buttons\":[\"Yes\",\"No\",\"Cancel\"],\"answer\":\"Cancel\"",
        "{\"kind\":\"dialog\",\"caption\":\"Edit fields\""})
    EXPECT_NE(json.find(want), std::string::npos) << want << "\n" << json;
  const QImage plain(QString::fromStdString(dir + "/plain.png")), drawn(QString::fromStdString(dir + "/boxes.png"));
  ASSERT_EQ(plain.size(), drawn.size());
  const QPoint middle(plain.width() / 2, plain.height() / 2);
  EXPECT_NE(plain.pixel(middle), drawn.pixel(middle));
  platform::remove_tree(dir);
  qtui::Frame::dispose(std::move(frame));
  QApplication::processEvents();
}

// Pixels of `rect` (x, y, width, height) in its left `width` pixels that are coloured and differ
// from the row's background, which is taken at the rectangle's right end. (Rows that are not
// selected: the edges of a text on the selection's colour are coloured too.)
int icon_pixels(const QImage& picture, const std::vector<int>& rect, int width = 22) {
  const QColor back = picture.pixelColor(rect[0] + rect[2] - 2, rect[1] + rect[3] / 2);
  int count = 0;
  for (int y = rect[1]; y < rect[1] + rect[3]; ++y)
    for (int x = rect[0]; x < rect[0] + width; ++x) {
      const QColor c = picture.pixelColor(x, y);
      const int spread = std::max({c.red(), c.green(), c.blue()}) - std::min({c.red(), c.green(), c.blue()});
      const int off = std::abs(c.red() - back.red()) + std::abs(c.green() - back.green()) + std::abs(c.blue() - back.blue());
      if (spread > 50 && off > 60) ++count;
    }
  return count;
}

// The "rect" that follows `after` in the JSON text; empty when there is none.
std::vector<int> rect_after(const std::string& json, const std::string& after) {
  size_t at = json.find(after);
  if (at == std::string::npos) return {};
  at = json.find("\"rect\":[", at);
  if (at == std::string::npos || json.find('}', json.find(after)) < at) return {};
  std::vector<int> r(4);
  if (std::sscanf(json.c_str() + at, "\"rect\":[%d,%d,%d,%d]", &r[0], &r[1], &r[2], &r[3]) != 4) return {};
  return r;
}

// Tree rows and list rows draw the icons the modules embed, and the description names them: a
// row with an icon carries its file and rectangle, and its icon cell holds the picture; a row
// without one draws nothing there.
TEST_F(FrameTest, TreeAndListRowsDrawTheirModulesIcons) {
  folder_icon = ui::IconRef{ui::ResourceRef{&frvtop_resources()}, 211, 16};  // group.png
  folder_selected = false;
  auto images = std::make_shared<ui::ImageList>(16);
  images->add(ui::IconRef{ui::ResourceRef{&frvtop_resources()}, 243, 16});  // system_offline.png
  list->small_images = images;  // both rows show image 0
  auto frame = make_frame();
  const std::string dir = platform::make_temp_dir("frame-icons");
  const std::string png = dir + "/icons.png";
  ASSERT_TRUE(frame->save_png(png));
  const std::string json = frame->to_json();
  EXPECT_NE(json.find("\"text\":\"Demo Folder\",\"icon\":\"group.png\",\"rect\":["),
            std::string::npos) << json;
  EXPECT_NE(json.find("\"row_icons\":[\"system_offline.png\",\"system_offline.png\"]"), std::string::npos) << json;
  EXPECT_EQ(rect_after(json, "\"text\":\"Desktop\""), std::vector<int>{}) << json;

  QImage picture(QString::fromStdString(png));
  ASSERT_FALSE(picture.isNull());
  const std::vector<int> with = rect_after(json, "\"text\":\"Demo Folder\"");
  ASSERT_EQ(with.size(), 4u) << json;
  EXPECT_GT(icon_pixels(picture, with), 20);
  // The row above it, as tall and as wide, has none.
  EXPECT_EQ(icon_pixels(picture, {with[0] - 20, with[1] - with[3], with[2], with[3]}), 0);
  platform::remove_tree(dir);
  qtui::Frame::dispose(std::move(frame));
  QApplication::processEvents();
}

// A fill of a list that shows its rows already keeps the view's rows (its selection and scroll
// stay); a new text or look is drawn, and the description tells what the rows draw.
TEST_F(FrameTest, AFillKeepsTheRowsOfAnUnchangedListAndDrawsChangedOnes) {
  auto frame = make_frame();
  QTreeView* rows = list_pane(main_window());
  ASSERT_NE(rows, nullptr);
  ASSERT_EQ(rows->model()->rowCount(), 2);
  int resets = 0;
  QObject::connect(rows->model(), &QAbstractItemModel::modelReset, rows, [&resets] { ++resets; });
  frame->refresh();
  EXPECT_EQ(resets, 0);

  list->set_item_text(1, 1, "2");
  frame->refresh();
  EXPECT_EQ(cell(rows, 1, 1), QStringLiteral("2"));
  view.bold_row = 0;
  frame->refresh();
  EXPECT_TRUE(bold(rows, 0));
  EXPECT_FALSE(bold(rows, 1));
  const std::string json = frame->to_json();
  EXPECT_NE(json.find("\"rows\":[[\"Alpha\",\"1\"],[\"Archive\",\"2\"]]"), std::string::npos) << json;
  EXPECT_NE(json.find("\"row_marks\":[\"bold\",\"\"]"), std::string::npos) << json;
  view.bold_row = -1;
  frame->refresh();
  EXPECT_FALSE(bold(rows, 0));
  EXPECT_EQ(resets, 0);

  // A row that goes leaves the columns as wide as they were.
  rows->setColumnWidth(0, 150);
  list->delete_item(0);
  frame->refresh();
  ASSERT_EQ(rows->model()->rowCount(), 1);
  EXPECT_EQ(cell(rows, 0, 0), QStringLiteral("Archive"));
  EXPECT_EQ(rows->columnWidth(0), 150);
  qtui::Frame::dispose(std::move(frame));
  QApplication::processEvents();
}

// A long list's rows stay in the list: the view reads the rows it draws (and the widening of the
// columns a screenful more), not every row, on the open and on every fill after it; the
// description still lists every row.
TEST_F(FrameTest, AFillReadsOnlyTheRowsItDraws) {
  for (int r = 0; r < 5000; ++r) {
    ui::ListRow row;
    row.text_callback = true;
    list->insert_item(list->count(), row);
  }
  auto frame = make_frame();
  frame->show();
  frame->refresh();
  QApplication::processEvents();
  // Each fill of an item per row read all 10,004 cells; the widening reads 2 * kWidenedRows.
  static_assert(qtui::kWidenedRows <= 200);
  EXPECT_LT(view.cells_asked, 3000) << view.cells_asked;
  const int before = view.cells_asked;
  frame->refresh();
  EXPECT_LT(view.cells_asked - before, 1000) << view.cells_asked - before;
  const std::string json = frame->to_json();
  EXPECT_NE(json.find("[\"row 5001/0\",\"row 5001/1\"]]"), std::string::npos);
  qtui::Frame::dispose(std::move(frame));
  QApplication::processEvents();
}

// A person's clicks on a row's check box and on a column's header reach the list; the list's
// selection is the view's; a list that has gone is not read by a view that draws before the
// next fill.
TEST_F(FrameTest, ChecksHeaderClicksAndSelectionGoThroughTheList) {
  list->style.check_boxes = true;
  list->set_check(1, true);
  list->select_only(1);
  auto frame = make_frame();
  QTreeView* rows = list_pane(main_window());
  ASSERT_NE(rows, nullptr);
  QAbstractItemModel* model = rows->model();
  EXPECT_EQ(model->index(1, 0).data(Qt::CheckStateRole).toInt(), Qt::Checked);
  EXPECT_EQ(model->index(0, 0).data(Qt::CheckStateRole).toInt(), Qt::Unchecked);
  EXPECT_FALSE(model->index(0, 1).data(Qt::CheckStateRole).isValid());
  EXPECT_TRUE(rows->selectionModel()->isRowSelected(1, {}));
  EXPECT_FALSE(rows->selectionModel()->isRowSelected(0, {}));

  EXPECT_TRUE(model->setData(model->index(0, 0), Qt::Checked, Qt::CheckStateRole));
  EXPECT_FALSE(list->checked(0));  // once the click's event has ended
  QApplication::processEvents();
  EXPECT_TRUE(list->checked(0));
  EXPECT_EQ(model->index(0, 0).data(Qt::CheckStateRole).toInt(), Qt::Checked);

  view.codes.clear();
  emit rows->header()->sectionClicked(1);
  QApplication::processEvents();
  EXPECT_NE(std::find(view.codes.begin(), view.codes.end(), ui::LVN_COLUMNCLICK), view.codes.end());

  list->select_only(0);
  frame->refresh();
  EXPECT_TRUE(rows->selectionModel()->isRowSelected(0, {}));
  EXPECT_FALSE(rows->selectionModel()->isRowSelected(1, {}));

  view.remove(1);
  list = nullptr;
  EXPECT_FALSE(model->index(0, 0).data(Qt::DisplayRole).isValid());
  rows->viewport()->grab();  // draws without reading the list that went
  qtui::Frame::dispose(std::move(frame));
  QApplication::processEvents();
}

// The last column stretches with the window: the width it is stretched to is no width the user
// gave it and stays out of the list's column, which the view keeps in its view state.
TEST_F(FrameTest, TheWidthTheLastColumnIsStretchedToIsNotStoredAsTheUsers) {
  auto frame = make_frame();
  QMainWindow* window = main_window();
  ASSERT_NE(window, nullptr);
  window->show();
  QTreeView* rows = list_pane(window);
  window->resize(1000, 400);
  QApplication::processEvents();
  window->resize(1400, 400);  // a person widens the window
  QApplication::processEvents();
  ASSERT_GT(rows->columnWidth(1), 300) << "the last column stretches";
  EXPECT_EQ(list->column(1).width, 60);
  qtui::Frame::dispose(std::move(frame));
  QApplication::processEvents();
}

// A person clicks the check box of the last row; before the click's turn comes the row goes
// (the folder was read again). The click is dropped: no row past the end is touched.
TEST_F(FrameTest, ACheckBoxClickOnARowThatWentBeforeItsTurnIsDropped) {
  list->style.check_boxes = true;
  auto frame = make_frame();
  QMainWindow* window = main_window();
  ASSERT_NE(window, nullptr);
  window->show();
  QApplication::processEvents();
  QTreeView* rows = list_pane(window);
  const QModelIndex last = rows->model()->index(1, 0);
  QStyleOptionViewItem option = qtui::painted_option(rows, last);
  option.features |= QStyleOptionViewItem::HasCheckIndicator;
  option.checkState = Qt::Unchecked;
  const QRect box = rows->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, rows);
  ASSERT_TRUE(box.isValid());
  QTest::mouseClick(rows->viewport(), Qt::LeftButton, {}, box.center());
  ASSERT_TRUE(list->delete_item(1));
  EXPECT_NO_THROW(QApplication::processEvents());
  EXPECT_EQ(list->count(), 1);
  EXPECT_FALSE(list->checked(0));
  frame->refresh();
  // The same click on the row that stays reaches the list.
  const QRect first = rows->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, rows).translated(0, rows->visualRect(rows->model()->index(0, 0)).top() - option.rect.top());
  QTest::mouseClick(rows->viewport(), Qt::LeftButton, {}, first.center());
  QApplication::processEvents();
  EXPECT_TRUE(list->checked(0));
  qtui::Frame::dispose(std::move(frame));
  QApplication::processEvents();
}

// The label editor of a slow second click on the selected row, as a person meets it.
class FrameLabelEditTest : public FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    list->style.edit_labels = true;
    auto images = std::make_shared<ui::ImageList>(16);
    images->add(ui::IconRef{ui::ResourceRef{&frvtop_resources()}, 243, 16});  // system_offline.png
    list->small_images = images;
  }
  static QLineEdit* editor(QTreeView* rows) {
    for (QLineEdit* e : rows->viewport()->findChildren<QLineEdit*>())
      if (e->objectName() == QStringLiteral("label-editor") && e->isVisible()) return e;
    return nullptr;
  }
};

// The second click's release on the row its press was on opens the editor once the double-click
// time has gone, over the row's text: right of its icon, which stays in sight.
TEST_F(FrameLabelEditTest, ASlowSecondClickOpensTheEditorOverTheTextRightOfTheIcon) {
  auto frame = make_frame();
  qtui::testing::FrameDriver driver(*frame);
  ASSERT_TRUE(driver.slow_click_list_row("Archive"));
  EXPECT_EQ(list->editing(), 1);
  EXPECT_EQ(driver.label_editor_text(), "Archive");
  QTreeView* rows = list_pane(main_window());
  QLineEdit* open = editor(rows);
  ASSERT_NE(open, nullptr);
  const QModelIndex cell = rows->model()->index(1, 0);
  QStyleOptionViewItem option = qtui::painted_option(rows, cell);
  option.features |= QStyleOptionViewItem::HasDecoration | QStyleOptionViewItem::HasDisplay;
  option.icon = cell.data(Qt::DecorationRole).value<QIcon>();
  option.text = QStringLiteral("Archive");
  const QRect icon = rows->style()->subElementRect(QStyle::SE_ItemViewItemDecoration, &option, rows);
  ASSERT_TRUE(icon.isValid());
  EXPECT_GT(open->geometry().left(), icon.right()) << "the editor covers the icon";
  EXPECT_TRUE(rows->visualRect(cell).contains(open->geometry().topLeft()));
  EXPECT_TRUE(driver.edit_label("Attic", "Escape"));
  EXPECT_EQ(list->editing(), -1);
  qtui::Frame::dispose(std::move(frame));
  QApplication::processEvents();
}

// A second click pressed on the selected row and released on another is no slow click, nor is
// one pressed on another row, nor a right-button click on the selected row: no editor.
TEST_F(FrameLabelEditTest, ASecondClickReleasedOrPressedOnAnotherRowOpensNoEditor) {
  auto frame = make_frame();
  qtui::testing::FrameDriver driver(*frame);
  ASSERT_TRUE(driver.click_list_row("Archive"));
  QTreeView* rows = list_pane(main_window());
  const QPoint alpha = rows->visualRect(rows->model()->index(0, 0)).center();
  const QPoint archive = rows->visualRect(rows->model()->index(1, 0)).center();
  const struct {
    Qt::MouseButton button;
    QPoint press, release;
  } clicks[] = {{Qt::LeftButton, archive, alpha}, {Qt::LeftButton, alpha, archive}, {Qt::RightButton, archive, archive}};
  for (const auto& [button, press, release] : clicks) {
    if (button == Qt::RightButton) ASSERT_TRUE(driver.click_list_row("Archive"));
    QTest::mousePress(rows->viewport(), button, {}, press);
    QTest::mouseRelease(rows->viewport(), button, {}, release);
    EXPECT_FALSE(qtui::FrameAccess::play_out_label_edit_wait(*frame));
    driver.settle();
    EXPECT_EQ(list->editing(), -1);
  }
  qtui::Frame::dispose(std::move(frame));
  QApplication::processEvents();
}

// An edit of a row's name that the person leaves, by a click elsewhere or by Tab, ends with what
// was typed, in the list as in the tree: the list's owner is asked to take it (this one refuses,
// so the edit stays to be mended), the tree's name is given.
TEST_F(FrameLabelEditTest, AnEditLeftByAClickOrTabEndsWithWhatWasTyped) {
  std::vector<std::string> renamed;
  auto frame = make_frame([&](qtui::FrameEvents& events) {
    events.tree_can_rename = [](int) { return true; };
    events.tree_rename = [&](int, const std::string& name) {
      renamed.push_back(name);
      return true;
    };
  });
  qtui::testing::FrameDriver driver(*frame);
  QTreeView* rows = list_pane(main_window());
  QTreeWidget* tree = tree_pane(main_window());
  ASSERT_NE(tree, nullptr);
  auto asked = [this] { return std::count(view.codes.begin(), view.codes.end(), static_cast<int>(ui::LVN_ENDLABELEDITA)); };
  auto tree_editor = [tree]() -> QLineEdit* {
    for (QLineEdit* e : tree->viewport()->findChildren<QLineEdit*>())
      if (e->isVisible()) return e;
    return nullptr;
  };
  for (const bool by_tab : {false, true}) {
    SCOPED_TRACE(by_tab ? "Tab" : "a click");
    ASSERT_TRUE(driver.slow_click_list_row("Archive"));
    QLineEdit* open = editor(rows);
    ASSERT_NE(open, nullptr);
    const auto before = asked();
    QTest::keyClicks(open, "Attic");
    if (by_tab)
      QTest::keyClick(open, Qt::Key_Tab);
    else
      QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(tree->topLevelItem(0)).center());
    driver.settle();
    EXPECT_EQ(asked(), before + 1) << "the list's edit left did not end";
    if (editor(rows)) EXPECT_TRUE(driver.edit_label("Archive", "Escape"));
    EXPECT_EQ(list->editing(), -1);

    tree->setFocus(Qt::OtherFocusReason);
    tree->setCurrentItem(tree->topLevelItem(0));
    QTest::keyClick(tree, Qt::Key_F2);
    driver.settle();
    QLineEdit* name = tree_editor();
    ASSERT_NE(name, nullptr) << "F2 opened no editor over the tree row";
    QTest::keyClicks(name, by_tab ? "Depot" : "Lager");
    if (by_tab)
      QTest::keyClick(name, Qt::Key_Tab);
    else
      QTest::mouseClick(rows->viewport(), Qt::LeftButton, {}, rows->visualRect(rows->model()->index(0, 0)).center());
    driver.settle();
    EXPECT_EQ(renamed, std::vector<std::string>{by_tab ? "Depot" : "Lager"}) << "the tree's edit left did not end";
    EXPECT_EQ(tree_editor(), nullptr);
    renamed.clear();
  }
  qtui::Frame::dispose(std::move(frame));
  QApplication::processEvents();
}

// Another window taking the focus (a box, another program's window) does not end the list's edit:
// back in the frame, it is still open with what was typed.
TEST_F(FrameLabelEditTest, AnotherWindowTakingTheFocusLeavesTheEditOpen) {
  auto frame = make_frame();
  qtui::testing::FrameDriver driver(*frame);
  QTreeView* rows = list_pane(main_window());
  ASSERT_TRUE(driver.slow_click_list_row("Archive"));
  QLineEdit* open = editor(rows);
  ASSERT_NE(open, nullptr);
  QTest::keyClicks(open, "Attic");
  const auto before = view.codes.size();
  {
    QWidget other;
    auto* field = new QLineEdit(&other);
    field->setFocus();
    other.show();
    QApplication::setActiveWindow(&other);
    ASSERT_TRUE(field->hasFocus()) << "the other window took no focus";
    EXPECT_FALSE(open->hasFocus());
    driver.settle();
    EXPECT_EQ(std::count(view.codes.begin() + before, view.codes.end(), static_cast<int>(ui::LVN_ENDLABELEDITA)), 0)
        << "the focus going to another window ended the edit";
  }
  QApplication::setActiveWindow(main_window());
  driver.settle();
  EXPECT_EQ(list->editing(), 1);
  EXPECT_EQ(driver.label_editor_text(), "Attic");
  EXPECT_TRUE(driver.edit_label("Archive", "Escape"));
  qtui::Frame::dispose(std::move(frame));
  QApplication::processEvents();
}

// The list is read again while the slow click waits, and the row clicked has gone: the wait
// ends without an editor, and without touching a row past the end.
TEST_F(FrameLabelEditTest, ARowThatWentDuringTheDoubleClickTimeOpensNoEditor) {
  auto frame = make_frame();
  qtui::testing::FrameDriver driver(*frame);
  ASSERT_TRUE(driver.click_list_row("Archive"));
  ASSERT_TRUE(driver.click_list_row("Archive"));
  ASSERT_TRUE(list->delete_item(1));
  EXPECT_NO_THROW({
    EXPECT_TRUE(qtui::FrameAccess::play_out_label_edit_wait(*frame));
    driver.settle();
  });
  EXPECT_EQ(list->editing(), -1);
  EXPECT_EQ(driver.label_editor_text(), std::nullopt);
  qtui::Frame::dispose(std::move(frame));
  QApplication::processEvents();
}

// A header click is the list's column click; the header shows the mark of the list's sort
// bitmap: up for ascending (210), down for descending (211), on one column at a time, right of
// the header's text, which stays whole (the column widens for both). A list without a sort
// header takes no click.
TEST_F(FrameTest, AHeaderClickIsTheColumnClickAndTheMarkFollowsTheSortBitmap) {
  std::vector<int> clicked;
  view.on_column_click = [&](int column) {
    clicked.push_back(column);
    const bool down = list->column(column).bitmap == 210;
    for (int c = 0; c < list->column_count(); ++c) list->column(c).bitmap = 0, list->column(c).fmt &= ~ui::HDF_BITMAP;
    list->column(column).bitmap = down ? 211 : 210;
    list->column(column).fmt |= ui::HDF_BITMAP | ui::HDF_BITMAP_ON_RIGHT;
  };
  const std::string head = "Anzahl Anschlüsse";
  list->column(1).text = head;
  list->column(1).width = 60;  // the folder's width: too narrow for the text
  list->insert_column(2, ui::ListColumn{"Typ", 2, 60, 0});
  auto frame = make_frame();
  qtui::testing::FrameDriver driver(*frame);
  QHeaderView* header = list_pane(main_window())->header();
  EXPECT_EQ(driver.sort_mark(), "") << "the first order is unmarked";
  // Each row of the mark as drawn: how many of its pixels in the room right of the text have the
  // mark's colour, top to bottom (rows without any left out).
  auto mark_rows = [&](int section) {
    const QImage picture = header->viewport()->grab().toImage();
    const int room = header->property(qtui::kSortRoomProperty).toInt();
    const int right = header->sectionViewportPosition(section) + header->sectionSize(section);
    const QRgb ink = header->palette().color(QPalette::ButtonText).rgb();
    std::vector<int> widths;
    for (int y = 0; y < picture.height(); ++y) {
      int n = 0;
      for (int x = std::max(0, right - room); x < right && x < picture.width(); ++x) n += picture.pixel(x, y) == ink;
      if (n > 0) widths.push_back(n);
    }
    return widths;
  };
  // The first section as drawn before any mark: a mark right of it leaves it so.
  const QRect first(header->sectionViewportPosition(0), 0, header->sectionSize(0), header->viewport()->height());
  const QImage unmarked_first = header->viewport()->grab().toImage().copy(first);
  const struct {
    int section;
    std::string mark;
  } steps[] = {{1, "1 up"}, {1, "1 down"}, {0, "0 up"}, {0, "0 down"}};
  std::map<std::string, int> widest;  // each mark's widest row
  for (const auto& step : steps) {
    SCOPED_TRACE(step.mark);
    ASSERT_TRUE(driver.click_header(step.section));
    EXPECT_EQ(driver.sort_mark(), step.mark);
    if (step.section > 0) {
      EXPECT_TRUE(header->viewport()->grab().toImage().copy(first) == unmarked_first)
          << "the marked section is drawn over the first";
    }
    const std::vector<int> rows = mark_rows(step.section);
    ASSERT_GE(rows.size(), 3u) << "no mark drawn";
    widest[step.mark] = *std::max_element(rows.begin(), rows.end());
    if (step.mark.ends_with("up"))
      EXPECT_LT(rows.front(), rows.back()) << ::testing::PrintToString(rows);
    else
      EXPECT_GT(rows.front(), rows.back()) << ::testing::PrintToString(rows);
    EXPECT_TRUE(mark_rows(2).empty()) << "an unmarked column shows a mark";
    const std::vector<std::string> heads = driver.painted_heads();
    ASSERT_EQ(heads.size(), 3u);
    EXPECT_EQ(heads[1], head) << "the header's text is cut";
    EXPECT_TRUE(qtui::cut_headers(list_pane(main_window())).empty());
  }
  EXPECT_EQ(clicked, (std::vector<int>{1, 1, 0, 0}));
  // The up mark is the down one turned over: as wide at its base.
  EXPECT_EQ(widest["1 up"], widest["1 down"]);
  EXPECT_EQ(widest["0 up"], widest["0 down"]);
  list->style.no_sort_header = true;
  frame->refresh();
  ASSERT_TRUE(driver.click_header(1));
  EXPECT_EQ(clicked.size(), 4u);
  qtui::Frame::dispose(std::move(frame));
  QApplication::processEvents();
}

// The keys have a row to start from: the list's focused row is the view's current one, also
// after a refill that put a new row (focused, as a New leaves it) before the others, so that Down
// goes on from it; a list with no focused row starts at its first.
TEST_F(FrameTest, TheCurrentRowIsTheListsFocusedRowAndTheKeysGoOnFromIt) {
  for (const char* name : {"Beta", "Gamma"}) {
    ui::ListRow row;
    row.texts = {name, "1"};
    list->insert_item(list->count(), row);
  }
  auto frame = make_frame();
  qtui::testing::FrameDriver driver(*frame);
  EXPECT_EQ(driver.current_row(), "Alpha") << "a folder opened with no row current";
  EXPECT_TRUE(driver.selected_rows().empty());
  ui::ListRow made;
  made.texts = {"Neu", "1"};
  list->insert_item(2, made);
  list->select_only(2);
  frame->refresh();
  EXPECT_EQ(driver.current_row(), "Neu");
  EXPECT_EQ(driver.selected_rows(), std::vector<std::string>{"Neu"});
  driver.press_key("Down");
  EXPECT_EQ(driver.current_row(), "Beta");
  EXPECT_EQ(list->next_selected(-1), 3) << "the list's selection did not follow the key";
  // A refill that keeps the rows keeps the row the person moved to.
  frame->refresh();
  EXPECT_EQ(driver.current_row(), "Beta");
  qtui::Frame::dispose(std::move(frame));
  QApplication::processEvents();
}

// Home on the row that is current already (the first row of a folder just opened, unselected, or
// after its Ctrl+click took it out of the selection) selects it alone, and so does End on the last
// one: Enter then opens that row.
TEST_F(FrameTest, HomeOrEndOnTheCurrentRowSelectsItAndEnterOpensIt) {
  std::vector<std::pair<unsigned, int>> keys;  // the key, and the list's first selected row then
  auto frame = make_frame([&](qtui::FrameEvents& e) { e.key = [&](unsigned vk, unsigned) { keys.push_back({vk, list->next_selected(-1)}); }; });
  qtui::testing::FrameDriver driver(*frame);
  ASSERT_EQ(driver.current_row(), "Alpha");
  ASSERT_TRUE(driver.selected_rows().empty());
  driver.press_key("Home");
  EXPECT_EQ(driver.selected_rows(), std::vector<std::string>{"Alpha"});
  EXPECT_EQ(list->next_selected(-1), 0) << "the list's selection did not follow the key";
  driver.press_key("Return");
  ASSERT_EQ(keys.size(), 1u);
  EXPECT_EQ(keys[0], (std::pair<unsigned, int>{ui::VK_RETURN, 0}));
  driver.press_key("End");
  driver.click_list_row("Archive", "Ctrl");
  ASSERT_TRUE(driver.selected_rows().empty());
  driver.press_key("End");
  EXPECT_EQ(driver.selected_rows(), std::vector<std::string>{"Archive"});
  EXPECT_EQ(list->next_selected(-1), 1);
  // With Shift or Ctrl the keys do what they always do.
  driver.press_key("Ctrl+Home");
  driver.press_key("Ctrl+Space");
  driver.press_key("Ctrl+Home");
  EXPECT_EQ(driver.selected_rows(), (std::vector<std::string>{"Alpha", "Archive"}));
  qtui::Frame::dispose(std::move(frame));
  QApplication::processEvents();
}

// Letters typed in the list find the row they begin, from the current one on; one letter again
// goes to the next row it begins. A folder opened right after a letter was typed in the one
// before is searched for what is typed in it alone (within the keyboard interval the letters
// would otherwise run on from the other folder's).
TEST_F(FrameTest, TypedLettersFindARowAndAFolderOpenedAnewBeginsItsOwnSearch) {
  auto frame = make_frame();
  QMainWindow* window = main_window();
  ASSERT_NE(window, nullptr);
  QTreeView* rows = list_pane(window);
  ASSERT_NE(rows, nullptr);
  rows->setFocus();
  qtui::testing::FrameDriver driver(*frame);
  QTest::keyClick(rows, Qt::Key_A, Qt::ShiftModifier);
  EXPECT_EQ(driver.current_row(), "Archive") << "a new search begins below the current row";

  ui::ListControl* second = view.add(2, ui::Kind::ListView).list.get();
  second->insert_column(0, ui::ListColumn{"Name", 0, 120, 0});
  for (const char* name : {"Aktive", "Allgemeine Daten", "Anrufe", "Applikationen"}) {
    ui::ListRow row;
    row.texts = {name};
    second->insert_item(second->count(), row);
  }
  list = second;
  list_id = 2;
  frame->refresh();
  QTest::keyClicks(rows, QStringLiteral("Allg"));
  QApplication::processEvents();
  EXPECT_EQ(driver.current_row(), "Allgemeine Daten");
  EXPECT_EQ(driver.selected_rows(), std::vector<std::string>{"Allgemeine Daten"});
  EXPECT_EQ(list->next_selected(-1), 1) << "the folder was not told the row found";
  QTest::keyClicks(rows, QStringLiteral("x"));
  EXPECT_EQ(driver.current_row(), "Allgemeine Daten") << "letters that begin no row leave the current one";

  // Back in the first folder: "a", then "a" again, goes round its two rows beginning with it.
  list = view.find(1)->list.get();
  list_id = 1;
  frame->refresh();
  QTest::keyClicks(rows, QStringLiteral("aa"));
  EXPECT_EQ(driver.current_row(), "Alpha") << "one letter typed again goes on to the next row it begins, round";
  qtui::Frame::dispose(std::move(frame));
  QApplication::processEvents();
}

// The menu key on a tree row opens its menu at the row (below the start of its name), not at the
// place the window system gave the event; a popup of the menu bar with nothing in it is not
// shown (it would open nothing), the others are.
TEST_F(FrameTest, TheTreesMenuKeyOpensTheRowsMenuAtTheRowAndAnEmptyPopupIsNotShown) {
  menu->append(ui::MenuItem::popup("&Edit", std::make_shared<ui::Menu>(), 0x8040));
  auto help = std::make_shared<ui::Menu>();
  help->append(ui::MenuItem::make_separator());
  help->append(ui::MenuItem::command(0xA020, "&About"));
  menu->append(ui::MenuItem::popup("&Help", help, 0x8100));
  std::vector<std::pair<int, std::optional<QPoint>>> menus;
  QRect row;  // the current tree row on the screen as the menu was asked for
  auto frame = make_frame([&](qtui::FrameEvents& events) {
    events.tree_menu = [&](int at_row, const ui::Point* at) {
      menus.emplace_back(at_row, at ? std::optional<QPoint>(QPoint(at->x, at->y)) : std::nullopt);
      QTreeWidget* tree = tree_pane(main_window());
      row = tree->visualItemRect(tree->currentItem()).translated(tree->viewport()->mapToGlobal(QPoint(0, 0)));
    };
  });
  qtui::testing::FrameDriver driver(*frame);
  QMainWindow* window = main_window();
  QStringList popups;
  for (QAction* a : window->menuBar()->actions()) popups << a->text();
  EXPECT_EQ(popups, (QStringList{QStringLiteral("&File"), QStringLiteral("&Help")}));

  QTreeWidget* tree = tree_pane(window);
  QTreeWidgetItem* item = tree->topLevelItem(0)->child(0);
  ASSERT_EQ(tree->currentItem(), item);
  driver.press_key("Menu", true);
  ASSERT_EQ(menus.size(), 1u);
  EXPECT_EQ(menus[0].first, 1);
  ASSERT_TRUE(menus[0].second);
  const QPoint at = *menus[0].second;
  EXPECT_TRUE(at.x() >= row.left() && at.x() <= row.right() && at.y() >= row.center().y() && at.y() <= row.bottom() + 1)
      << at.x() << "," << at.y() << " row " << row.x() << "," << row.y() << " " << row.width() << "x" << row.height();
  qtui::Frame::dispose(std::move(frame));
  QApplication::processEvents();
}

// A right click on the empty space below the rows, with a row selected, selects nothing before
// the view is asked for its menu (the folder's own), and the view hears of the empty click, so
// that its toolbar follows.
TEST_F(FrameTest, ARightClickBelowTheRowsClearsTheSelectionBeforeTheMenu) {
  list->select_only(1);
  int selected_at_menu = -2;
  view.on_menu = [&] { selected_at_menu = list->next_selected(-1); };
  auto frame = make_frame();
  qtui::testing::FrameDriver driver(*frame);
  QTreeView* rows = list_pane(main_window());
  ASSERT_TRUE(rows->selectionModel()->isRowSelected(1, {}));
  const QPoint below(rows->viewport()->width() / 2, rows->viewport()->height() - 4);
  ASSERT_FALSE(rows->indexAt(below).isValid());
  QTest::mousePress(rows->viewport(), Qt::RightButton, {}, below);
  QTest::mouseRelease(rows->viewport(), Qt::RightButton, {}, below);
  QContextMenuEvent menu(QContextMenuEvent::Mouse, below, rows->viewport()->mapToGlobal(below));
  QApplication::sendEvent(rows->viewport(), &menu);
  driver.settle();
  EXPECT_EQ(view.context_menus.size(), 1u);
  EXPECT_EQ(selected_at_menu, -1);
  EXPECT_FALSE(rows->selectionModel()->hasSelection());
  EXPECT_EQ(view.clicks, std::vector<int>{-1});
  qtui::Frame::dispose(std::move(frame));
  QApplication::processEvents();
}

// A list filled anew with the same items in other rows while a wait for a system runs (its owner
// busy, so that no cell is asked): each row shows the name its item was drawn with before, not
// an empty cell nor another row's.
TEST_F(FrameTest, RowsFilledAnewDuringAWaitKeepTheirItemsNames) {
  for (int r = 0; r < list->count(); ++r) {
    const std::string name = list->item_text(r, 0);
    const_cast<ui::ListRow&>(list->row(r)).data.assign(name.begin(), name.end());
  }
  auto frame = make_frame();
  QTreeView* rows = list_pane(main_window());
  ASSERT_EQ(cell(rows, 0, 0), QStringLiteral("Alpha"));
  ASSERT_EQ(cell(rows, 1, 0), QStringLiteral("Archive"));
  QStringList during;
  std::atomic<bool> release{false};
  QTimer::singleShot(0, [&] {
    // The folder read again: the same items, the other way round, in a list made anew beside
    // the old one, which then goes.
    list = view.add(2, ui::Kind::ListView).list.get();
    list_id = 2;
    view.remove(1);
    list->insert_column(0, ui::ListColumn{"Name", 0, 120, 0});
    list->insert_column(1, ui::ListColumn{"Number", 1, 60, 0});
    for (const char* name : {"Archive", "Alpha"}) {
      ui::ListRow row;
      row.data.assign(name, name + std::strlen(name));
      row.texts = {std::string("new ") + name, "1"};  // what it would answer once asked
      list->insert_item(list->count(), row);
    }
    frame->refresh();
    for (int r = 0; r < rows->model()->rowCount(); ++r) during << cell(rows, r, 0);
    release = true;
  });
  qtui::wait_for_system([&] {
    while (!release) std::this_thread::yield(); }, [] {}, [] { return qtui::SystemWaitBox{"Demo", "busy"}; });
  EXPECT_EQ(during, (QStringList{QStringLiteral("Archive"), QStringLiteral("Alpha")}));
  qtui::Frame::dispose(std::move(frame));
  QApplication::processEvents();
}

// An owner whose row icon waits for a system (it asks the connection manager): the wait's events
// draw the list again meanwhile. Those rows are drawn with the list's own icon, without asking
// the owner in the middle of its work, and once the wait is over every row shows the owner's.
TEST_F(FrameTest, RowIconsThatWaitForASystemAreDrawnAgainAfterTheWait) {
  auto images = std::make_shared<ui::ImageList>(16);
  images->add(ui::IconRef{ui::ResourceRef{&frvtop_resources()}, 243, 16});  // system_offline.png
  list->small_images = images;
  const ui::IconRef group{ui::ResourceRef{&frvtop_resources()}, 211, 16};  // group.png
  int asked = 0, asked_during = -1, redrawn = 0, redrawn_during = -1;
  QStringList drawn_during;
  bool waited = false;
  row_icon = [&](int) {
    ++asked;
    if (waited) return group;
    waited = true;
    std::atomic<bool> release{false};
    QTimer::singleShot(0, [&] {
      // As the view's own layout timer does: every row measured and drawn, the asking one too.
      QTreeView* rows = list_pane(main_window());
      rows->doItemsLayout();
      QObject::connect(rows->model(), &QAbstractItemModel::dataChanged, [&] { ++redrawn; });
      for (int r = 0; r < rows->model()->rowCount(); ++r)
        drawn_during << rows->model()->data(rows->model()->index(r, 0), qtui::kIconRole).toString();
      for (int i = 0; i < 3; ++i) QApplication::processEvents();  // the wait's loop turns on
      asked_during = asked;
      redrawn_during = redrawn;
      release = true;
    });
    qtui::wait_for_system([&] {
      while (!release) std::this_thread::yield();
    }, [] {}, [] { return qtui::SystemWaitBox{"Demo", "busy"}; });
    return group;
  };
  auto frame = make_frame();
  EXPECT_EQ(drawn_during, (QStringList{QStringLiteral("system_offline.png"), QStringLiteral("system_offline.png")}));
  EXPECT_EQ(asked_during, 1) << "the owner was asked again while its wait ran";
  EXPECT_EQ(redrawn_during, 0) << "the rows were drawn again inside the wait";
  qtui::testing::FrameDriver(*frame).settle();
  EXPECT_GE(redrawn, 1) << "the rows were not drawn again after the wait";
  const std::string json = frame->to_json();
  EXPECT_NE(json.find("\"row_icons\":[\"group.png\",\"group.png\"]"), std::string::npos) << json;
  qtui::Frame::dispose(std::move(frame));
  QApplication::processEvents();
}

// A long list opened, a row clicked and End pressed: the owner is asked for the looks (custom
// draw, icon) of the rows drawn and measured only, not of every row as Qt asks each row's flags,
// and for each of them once per fill however often the view paints it.
TEST_F(FrameTest, AnOpenAsksTheOwnerForTheLooksOfTheRowsDrawnOnlyAndOncePerFill) {
  constexpr int kRows = 5000;
  for (int r = 0; r < kRows; ++r) {
    ui::ListRow row;
    row.text_callback = true;
    list->insert_item(list->count(), row);
  }
  std::map<int, int> asked;  // by row
  row_icon = [&](int row) {
    ++asked[row];
    return ui::IconRef{};
  };
  auto frame = make_frame();
  qtui::testing::FrameDriver driver(*frame);
  ASSERT_TRUE(driver.click_list_row("row 3/0"));
  driver.press_key("End");
  EXPECT_EQ(driver.current_row(), "row " + std::to_string(kRows + 1) + "/0");
  QTreeView* rows = list_pane(main_window());
  for (int i = 0; i < 3; ++i) rows->viewport()->repaint();
  const int fills = qtui::FrameAccess::drawings(*frame);
  // The rows measured for the columns' widths, two screens of rows drawn, and a few more.
  EXPECT_LT(asked.size(), static_cast<size_t>(2 * qtui::kWidenedRows + 200)) << asked.size();
  int most = 0;
  for (const auto& [row, n] : asked) most = std::max(most, n);
  EXPECT_LE(most, fills) << "a row's look was asked again within a fill";
  qtui::Frame::dispose(std::move(frame));
  QApplication::processEvents();
}

// A row's icon whose owner waits for a system, while the wait's events empty the list (a refill
// with fewer rows): the look is not read past the list's end (its image there would end the
// program), the rows measured stop there, and the next fill shows the list as it now is.
TEST_F(FrameTest, ARowIconThatWaitsWhileTheListIsEmptiedReadsNoRowPastItsEnd) {
  auto images = std::make_shared<ui::ImageList>(16);
  images->add(ui::IconRef{ui::ResourceRef{&frvtop_resources()}, 243, 16});
  list->small_images = images;
  int wait_on = -1;
  row_icon = [&](int row) {
    if (row != wait_on) return ui::IconRef{};
    wait_on = -1;
    std::atomic<bool> release{false};
    QTimer::singleShot(0, [&] {
      list->delete_all();
      release = true;
    });
    qtui::wait_for_system([&] {
      while (!release) std::this_thread::yield(); }, [] {}, [] { return qtui::SystemWaitBox{"Demo", "busy"}; });
    return ui::IconRef{};  // none of its own: the row's image in the list is drawn
  };
  auto frame = make_frame();
  QTreeView* rows = list_pane(main_window());
  ASSERT_EQ(rows->model()->rowCount(), 2);
  wait_on = 1;
  frame->refresh();  // the looks asked again: row 1's icon waits
  ASSERT_EQ(list->count(), 0);
  EXPECT_FALSE(rows->model()->index(1, 0).data(qtui::kIconRole).isValid());
  qtui::testing::FrameDriver(*frame).settle();
  frame->refresh();
  EXPECT_EQ(rows->model()->rowCount(), 0);
  qtui::Frame::dispose(std::move(frame));
  QApplication::processEvents();
}

// The idle look draws the window again only when it found a change, and is not taken at all
// while the window shows nothing it looks at.
TEST_F(FrameTest, TheIdleLookDrawsOnlyWhatChangedAndIsSkippedWhereNothingIsWatched) {
  int looks = 0;
  bool changed = false, watched = true;
  auto frame = make_frame([&](qtui::FrameEvents& events) {
    events.idle = [&] {
      ++looks;
      return changed;
    };
    events.idle_wanted = [&] { return watched; };
  });
  const int drawn = contents;
  for (int i = 0; i < 3; ++i) qtui::FrameAccess::idle(*frame);
  EXPECT_EQ(looks, 3);
  EXPECT_EQ(contents, drawn);
  changed = true;
  qtui::FrameAccess::idle(*frame);
  EXPECT_EQ(contents, drawn + 1);
  watched = false;
  frame->refresh();  // the window now shows nothing watched
  qtui::FrameAccess::idle(*frame);
  EXPECT_EQ(looks, 4);
  qtui::Frame::dispose(std::move(frame));
  QApplication::processEvents();
}

// How often the calling thread has waited to be woken (its voluntary context switches).
long wakes_of_this_thread() {
  std::FILE* f = std::fopen("/proc/thread-self/status", "r");
  if (!f) return -1;
  char line[256];
  long n = -1;
  while (std::fgets(line, sizeof line, f))
    if (std::strncmp(line, "voluntary_ctxt_switches:", 24) == 0) n = std::strtol(line + 24, nullptr, 10);
  std::fclose(f);
  return n;
}

// The idle look's timer does not wake the program while no look would be taken: under a modal
// window over the frame, and while the frame shows nothing the look looks at. Once the modal
// window has gone, or something watched is shown again, the looks come again.
TEST_F(FrameTest, TheIdleLookDoesNotWakeTheProgramWhileNoLookWouldBeTaken) {
  int looks = 0;
  bool watched = true;
  auto frame = make_frame([&](qtui::FrameEvents& events) {
    events.idle = [&] {
      ++looks;
      return false;
    };
    events.idle_ms = 5;
    events.idle_wanted = [&] { return watched; };
  });
  frame->show();
  ASSERT_TRUE(QTest::qWaitFor([&] { return looks >= 2; }, 5000)) << "the looks do not come";
  // Over 600 ms the timer would wake the program some 120 times; the modal window's own coming
  // and going wakes it a few times offscreen, and up to about 30 times on an X server.
  const struct {
    const char* state;
    std::function<void(QEventLoop&)> rest;  // runs the event loop for 600 ms in that state
    std::function<void()> after;
  } cases[] = {
      {"under a modal window",
       [&](QEventLoop&) {
         QDialog box(main_window());
         QTimer::singleShot(600, &box, &QDialog::accept);
         box.exec();
       },
       [] {}},
      {"showing nothing watched",
       [&](QEventLoop& loop) {
         watched = false;
         frame->refresh();
         QTimer::singleShot(600, &loop, &QEventLoop::quit);
         loop.exec();
       },
       [&] {
         watched = true;
         frame->refresh();
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.state);
    QEventLoop loop;
    const int looks_before = looks;
    const long wakes_before = wakes_of_this_thread();
    c.rest(loop);
    const long wakes = wakes_of_this_thread() - wakes_before;
    EXPECT_EQ(looks, looks_before);
    EXPECT_LT(wakes, 50) << "the program was woken while no look would be taken";
    c.after();
    EXPECT_TRUE(QTest::qWaitFor([&] { return looks >= looks_before + 2; }, 5000)) << "the looks do not come again";
  }
  qtui::Frame::dispose(std::move(frame));
  QApplication::processEvents();
}

// A picture written as PNG reads back pixel for pixel, with and without an alpha channel; a
// folder that cannot be written to gives false.
TEST(FrameImages, PicturesWrittenAsPngReadBackTheSame) {
  const std::string dir = platform::make_temp_dir("picture-png");
  for (const QImage::Format format : {QImage::Format_RGB32, QImage::Format_ARGB32}) {
    QImage picture(37, 23, format);
    for (int y = 0; y < picture.height(); ++y)
      for (int x = 0; x < picture.width(); ++x)
        picture.setPixel(x, y, qRgba(x * 7, y * 11, (x * y) % 256, format == QImage::Format_ARGB32 ? (x + y) % 2 * 255 : 255));
    const std::string path = dir + "/picture.png";
    ASSERT_TRUE(qtui::write_picture_png(picture, path));
    const QImage back(QString::fromStdString(path));
    ASSERT_FALSE(back.isNull());
    EXPECT_EQ(back.hasAlphaChannel(), picture.hasAlphaChannel());
    EXPECT_EQ(back.convertToFormat(format), picture);
  }
  EXPECT_FALSE(qtui::write_picture_png(QImage(4, 4, QImage::Format_RGB32), dir + "/no/such/folder.png"));
  EXPECT_FALSE(qtui::write_picture_png(QImage(), dir + "/empty.png"));
  platform::remove_tree(dir);
}

TEST(FrameImages, BundledStripNames) {
  EXPECT_STREQ(qtui::toolbar_image_name(14), "Print");
  EXPECT_STREQ(qtui::toolbar_image_name(15 + 8), "Up One Level");
  EXPECT_STREQ(qtui::toolbar_image_name(27), "");
  EXPECT_STREQ(qtui::toolbar_image_name(-1), "");
}

// The program's own drag, its wait bounded too: Escape ends it, turned away, should the drop not
// come within 5 s.
qtui::DragGesture bounded_drag_gesture() {
  QTimer timeout;
  timeout.setSingleShot(true);
  QObject::connect(&timeout, &QTimer::timeout, [] {
    if (QWidget* w = QApplication::focusWidget()) QTest::keyClick(w, Qt::Key_Escape);
  });
  timeout.start(5000);
  return qtui::run_drag_gesture();
}

// A drag of the program's own rows let go over a list pane ends there: the pane takes it for its
// view (the pane's own item view, which knows no such rows, never sees it to turn it away), with
// the row let go on; let go on a tree row it is taken for that row's folder, and on the tree's
// space below its rows it is turned away (begun there and carried onto a folder, it is taken
// there). Real X windows only: the offscreen platform runs no drag.
TEST_F(FrameTest, AnOwnDragLetGoOverTheListPaneIsTakenForItsView) {
  if (QGuiApplication::platformName() != QStringLiteral("xcb")) GTEST_SKIP() << "drags need real X windows (under_xvfb.sh)";
  auto frame = make_frame();
  frame->show();
  QMainWindow* window = main_window();
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window, 5000)) << "the frame's window was not shown";
  QTreeView* rows = list_pane(window);
  QTreeWidget* tree = tree_pane(window);
  ASSERT_TRUE(rows && tree);
  QTreeWidgetItem* folder = tree->topLevelItem(0) ? tree->topLevelItem(0)->child(0) : nullptr;
  ASSERT_NE(folder, nullptr);
  const struct {
    const char* place;
    QWidget* pane;
    QPoint at;
    bool dropped;
    int row, tree_row;
    bool from_space = false;  // begun on the tree's space below its rows
  } cases[] = {
      {"the list's space below the rows", rows->viewport(), QPoint(rows->viewport()->width() / 2, rows->viewport()->height() - 10),
       true, -1, -1},
      {"the list's second row", rows->viewport(), rows->visualRect(rows->model()->index(1, 0)).center(), true, 1, -1},
      {"the tree's folder", tree->viewport(), tree->visualItemRect(folder).center(), true, -1, 1},
      {"the tree's first row", tree->viewport(), tree->visualItemRect(tree->topLevelItem(0)).center(), true, -1, 0},
      {"the tree's space below its rows", tree->viewport(), QPoint(tree->viewport()->width() / 2, tree->viewport()->height() - 10),
       false, -1, -1},
      {"the tree's folder, from the space below its rows", tree->viewport(), tree->visualItemRect(folder).center(), true, -1, 1,
       true},
  };
  const QPoint tree_space = tree->viewport()->mapToGlobal(QPoint(tree->viewport()->width() / 2, tree->viewport()->height() - 10));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.place);
    const QPoint to = c.pane->mapToGlobal(c.at);
    const QPoint from = c.from_space ? tree_space : to - QPoint(8, -4);
    QCursor::setPos(from);
    ASSERT_TRUE(QTest::qWaitFor([&] { return QCursor::pos() == from; }, 5000)) << "the pointer did not get there";
    QTimer::singleShot(0, window, [window, to] {
      QWindow* at = window->windowHandle();
      QTest::mouseMove(at, at->mapFromGlobal(to));
      QTest::mouseRelease(at, Qt::LeftButton, {}, at->mapFromGlobal(to));
    });
    const qtui::DragGesture gesture = bounded_drag_gesture();
    EXPECT_EQ(gesture.dropped, c.dropped) << "the pane took or turned away the program's own drag wrongly";
    EXPECT_FALSE(gesture.outside);
    if (!c.dropped) continue;
    EXPECT_EQ(gesture.target, view.handle());
    EXPECT_EQ(gesture.row, c.row);
    EXPECT_EQ(gesture.tree_row, c.tree_row);
  }
}

// A drag of the program's own rows that passes over the list pane and is let go on another window
// of the program, which takes it, ends there: it is not taken for the view of the pane it passed.
TEST_F(FrameTest, AnOwnDragLetGoOnAnotherWindowAfterTheListPaneIsNotTakenForItsView) {
  if (QGuiApplication::platformName() != QStringLiteral("xcb")) GTEST_SKIP() << "drags need real X windows (under_xvfb.sh)";
  auto frame = make_frame();
  frame->show();
  QMainWindow* window = main_window();
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window, 5000)) << "the frame's window was not shown";
  QTreeView* rows = list_pane(window);
  ASSERT_NE(rows, nullptr);
  struct Taker : QWidget {
    bool dropped = false;
    Taker() { setAcceptDrops(true); }
    void dragEnterEvent(QDragEnterEvent* event) override { event->acceptProposedAction(); }
    void dragMoveEvent(QDragMoveEvent* event) override { event->acceptProposedAction(); }
    void dropEvent(QDropEvent* event) override {
      dropped = true;
      event->acceptProposedAction();
    }
  } taker;
  // Beside the frame's window where the screen has room, else below it.
  const QRect frame_at = window->frameGeometry(), screen = window->screen()->geometry();
  const QSize size(200, 150);
  const QPoint beside = frame_at.topRight() + QPoint(40, 0);
  taker.setGeometry(QRect(screen.contains(QRect(beside, size)) ? beside : frame_at.bottomLeft() + QPoint(0, 40), size));
  taker.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&taker, 5000)) << "the other window was not shown";
  ASSERT_FALSE(taker.frameGeometry().intersects(frame_at)) << "the other window lies over the frame's";
  const QPoint on_row = rows->viewport()->mapToGlobal(rows->visualRect(rows->model()->index(1, 0)).center());
  QCursor::setPos(on_row);
  ASSERT_TRUE(QTest::qWaitFor([&] { return QCursor::pos() == on_row; }, 5000)) << "the pointer did not get there";
  QTimer::singleShot(0, window, [window, &taker, on_row] {
    QWindow* frame_window = window->windowHandle();
    QTest::mouseMove(frame_window, frame_window->mapFromGlobal(on_row + QPoint(6, 0)));
    QWindow* at = taker.windowHandle();
    const QPoint to_global = taker.mapToGlobal(QPoint(100, 75)), to = at->mapFromGlobal(to_global);
    QCursor::setPos(to_global);  // the pointer as a person's hand leaves it
    QTest::mouseMove(at, to);
    QTest::mouseRelease(at, Qt::LeftButton, {}, to);
  });
  const qtui::DragGesture gesture = bounded_drag_gesture();
  EXPECT_TRUE(gesture.dropped && taker.dropped) << "the other window did not take the drag";
  EXPECT_EQ(gesture.target, 0u) << "the drag let go on another window was taken for the view of the pane it passed";
  EXPECT_EQ(gesture.row, -1);
  qtui::Frame::dispose(std::move(frame));
  QApplication::processEvents();
}

// A row dragged with the pointer (the button held past the drag distance) begins the view's drag
// of that row: the view is told so for the row pressed.
TEST_F(FrameTest, ARowDraggedWithThePointerBeginsTheViewsDragOfIt) {
  auto frame = make_frame();
  frame->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(main_window(), 5000)) << "the frame's window was not shown";
  QTreeView* rows = list_pane(main_window());
  ASSERT_NE(rows, nullptr);
  QWidget* pane = rows->viewport();
  const QPoint archive = rows->visualRect(rows->model()->index(1, 0)).center();
  const QPoint away = archive + QPoint(QApplication::startDragDistance() + 4, 0);
  QTest::mousePress(pane, Qt::LeftButton, {}, archive);
  QTest::mouseMove(pane, archive + QPoint(1, 0));
  QTest::mouseMove(pane, away);
  QTest::mouseRelease(pane, Qt::LeftButton, {}, away);
  EXPECT_TRUE(QTest::qWaitFor([&] { return !view.drags.empty(); }, 3000))
      << "the view was not told that a drag of its rows began";
  EXPECT_EQ(view.drags, std::vector<int>{1}) << "the drag began at another row than the one pressed";
  qtui::Frame::dispose(std::move(frame));
  QApplication::processEvents();
}

// A drag's files, offered as a text/uri-list, let go over a window that takes files: it reads
// the addresses of the list without its blank lines and comments, and the offer is asked for the
// list once however often it is read. The drag ended on no frame, taken in this process.
TEST_F(FrameTest, AnOwnDragsFilesAreReadFromItsUriListWithoutBlankLinesOrComments) {
  if (QGuiApplication::platformName() != QStringLiteral("xcb")) GTEST_SKIP() << "drags need real X windows (under_xvfb.sh)";
  struct FileTaker : QWidget {
    std::vector<std::string> files;
    FileTaker() { setAcceptDrops(true); }
    void dragEnterEvent(QDragEnterEvent* event) override { event->acceptProposedAction(); }
    void dragMoveEvent(QDragMoveEvent* event) override { event->acceptProposedAction(); }
    void dropEvent(QDropEvent* event) override {
      for (const QUrl& url : event->mimeData()->urls()) files.push_back(url.toLocalFile().toStdString());
      event->mimeData()->data(QStringLiteral("text/uri-list"));
      event->acceptProposedAction();
    }
  } taker;
  taker.resize(300, 200);
  taker.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&taker, 5000)) << "the window taking files was not shown";
  int asked = 0;
  const qtui::DragOffer offer{{"text/uri-list"}, [&](const std::string&) {
                                ++asked;
                                return std::string("# two files\r\nfile:///tmp/a%20b.txt\r\n\r\nfile:///tmp/c.txt\r\n");
                              }};
  const QPoint from = taker.mapToGlobal(QPoint(150, 100));
  QCursor::setPos(from);
  ASSERT_TRUE(QTest::qWaitFor([&] { return QCursor::pos() == from; }, 5000)) << "the pointer did not get there";
  QTimer::singleShot(0, &taker, [&taker, from] {
    QWindow* at = taker.windowHandle();
    const QPoint to = at->mapFromGlobal(from + QPoint(8, -4));
    QTest::mouseMove(at, to);
    QTest::mouseRelease(at, Qt::LeftButton, {}, to);
  });
  QTimer::singleShot(5000, &taker, [] {
    if (QWidget* w = QApplication::focusWidget()) QTest::keyClick(w, Qt::Key_Escape);
  });
  const qtui::DragGesture gesture = qtui::run_drag_gesture(offer);
  EXPECT_TRUE(gesture.dropped) << "the window taking files turned the drag away";
  EXPECT_FALSE(gesture.outside);
  EXPECT_EQ(gesture.target, 0u);
  EXPECT_EQ(taker.files, (std::vector<std::string>{"/tmp/a b.txt", "/tmp/c.txt"}))
      << "the list's blank lines or comments were read as files, or its files were not";
  EXPECT_EQ(asked, 1) << "the offer was asked for the list more than once";
}

// Another program's drags over the list pane, as the handler is told them, each stage answered
// with `answer` (DROPEFFECT_COPY 1, MOVE 2); the handler is taken away with it.
struct OutsideDropsTold {
  OutsideDropsTold() {
    qtui::set_outside_drop_handler([this](const qtui::OutsideDrag& drag) {
      told.push_back(drag);
      return answer;
    });
  }
  ~OutsideDropsTold() { qtui::set_outside_drop_handler({}); }
  unsigned answer = 0;
  std::vector<qtui::OutsideDrag> told;
};

// A drag from another program over the list pane is shown a copy wherever the view's drop
// target takes it (a move too: a source may take the drag's last answer for the drop's), at the
// entry and at each move for the place under the pointer (none: the drag is turned away there);
// let go, the drop's work runs inside the drop's event with the program's own formats it carries,
// and the program is told what the work did: a move, or nothing taken when the work failed.
TEST_F(FrameTest, AnOutsideDragIsShownACopyWhereTheViewTakesItAndToldWhatTheDropsWorkDid) {
  auto frame = make_frame();
  QMainWindow* window = main_window();
  ASSERT_NE(window, nullptr);
  QTreeView* rows = list_pane(window);
  ASSERT_NE(rows, nullptr);
  OutsideDropsTold outside;
  unsigned& answer = outside.answer;
  std::vector<qtui::OutsideDrag>& told = outside.told;
  const std::string type = qtui::own_format_type("ZltSystemGroupData");
  QMimeData data;
  data.setData(QString::fromStdString(type), QByteArray("group"));
  QWidget* pane = rows->viewport();
  const QPoint alpha = rows->visualRect(rows->model()->index(0, 0)).center();
  const QPoint archive = rows->visualRect(rows->model()->index(1, 0)).center();
  answer = 1;
  QDragEnterEvent enter(alpha, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(pane, &enter);
  EXPECT_TRUE(enter.isAccepted()) << "the entry was turned away, its target answering a copy";
  EXPECT_EQ(enter.dropAction(), Qt::CopyAction);
  const struct {
    QPoint at;
    unsigned answer;
    Qt::DropAction shown;  // IgnoreAction: turned away
  } moves[] = {{archive, 2, Qt::CopyAction}, {alpha, 0, Qt::IgnoreAction}, {archive, 2, Qt::CopyAction}};
  for (const auto& m : moves) {
    answer = m.answer;
    QDragMoveEvent move(m.at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(pane, &move);
    EXPECT_EQ(move.isAccepted() ? move.dropAction() : Qt::IgnoreAction, m.shown)
        << "the move answered " << m.answer << " showed another effect";
  }
  answer = 2;
  QDropEvent drop(QPointF(archive), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(pane, &drop);
  EXPECT_TRUE(drop.isAccepted()) << "the drop was turned away, its work having moved";
  EXPECT_EQ(drop.dropAction(), Qt::MoveAction);
  std::vector<qtui::OutsideDrag::Stage> stages;
  for (const auto& d : told) stages.push_back(d.stage);
  using S = qtui::OutsideDrag::Stage;
  EXPECT_EQ(stages, (std::vector<S>{S::Enter, S::Over, S::Over, S::Over, S::Drop}))
      << "the target was not asked at each stage, or the drop's work did not run inside its event";
  EXPECT_EQ(told.back().view, view.handle());
  std::vector<int> rows_told;
  for (const auto& d : told) rows_told.push_back(d.tree_row < 0 ? d.row : -2);
  EXPECT_EQ(rows_told, (std::vector<int>{0, 1, 0, 1, 1})) << "the handler was not told the list row under the pointer";
  EXPECT_EQ(told.back().formats, (std::vector<std::pair<std::string, std::string>>{{type, "group"}}));
  // A drop whose work fails (its transfer could not reach the system) is not taken, though the
  // drag showed a copy.
  told.clear();
  answer = 1;
  QDragEnterEvent again(alpha, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(pane, &again);
  answer = 0;
  QDropEvent failed(QPointF(alpha), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(pane, &failed);
  EXPECT_FALSE(failed.isAccepted()) << "a drop whose work failed told the other program it was taken";
  ASSERT_EQ(told.size(), 2u);
  EXPECT_EQ(told.back().stage, S::Drop);
  // Moved with Shift held and let go, the drop's message arriving once Shift is up again: the
  // drop is the move the drag showed, with the keys of its last move.
  told.clear();
  answer = 2;
  QDragEnterEvent shifted(alpha, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::ShiftModifier);
  QApplication::sendEvent(pane, &shifted);
  QDragMoveEvent over(archive, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::ShiftModifier);
  QApplication::sendEvent(pane, &over);
  QDropEvent late(QPointF(archive), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(pane, &late);
  ASSERT_EQ(told.size(), 3u);
  EXPECT_EQ(told.back().stage, S::Drop);
  EXPECT_EQ(told.back().keys, 0x4u) << "the drop took the keys of the moment its message came, not those it showed";
  EXPECT_EQ(late.dropAction(), Qt::MoveAction);
  // A drop message that allows only the copy last answered: the moved work is told as the copy
  // it also is, not refused; a source that offers nothing but a move is turned away.
  told.clear();
  QDragEnterEvent moving(alpha, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::ShiftModifier);
  QApplication::sendEvent(pane, &moving);
  EXPECT_EQ(moving.dropAction(), Qt::CopyAction) << "a move was shown while dragging";
  QDropEvent narrow(QPointF(alpha), Qt::CopyAction, &data, Qt::LeftButton, Qt::ShiftModifier);
  QApplication::sendEvent(pane, &narrow);
  EXPECT_TRUE(narrow.isAccepted()) << "a drop stored was told nothing taken";
  EXPECT_EQ(narrow.dropAction(), Qt::CopyAction);
  ASSERT_EQ(told.size(), 2u);
  EXPECT_EQ(told.back().allowed, 3u) << "the drop lost the actions the drag's moves allowed";
  QDragEnterEvent only_move(alpha, Qt::MoveAction, &data, Qt::LeftButton, Qt::ShiftModifier);
  QApplication::sendEvent(pane, &only_move);
  QDragMoveEvent still(alpha, Qt::MoveAction, &data, Qt::LeftButton, Qt::ShiftModifier);
  QApplication::sendEvent(pane, &still);
  EXPECT_FALSE(still.isAccepted()) << "a source offering only a move was shown the drag taken";
  qtui::Frame::dispose(std::move(frame));
  QApplication::processEvents();
}

// The window hands a drag's moves only to a pane that took its entry. A drag from another program
// that enters the list over a place whose target turns it away, or the tree beside its folders,
// is shown turned away there by the move that follows, and is taken once it moves on to a place
// that takes it.
TEST_F(FrameTest, AnOutsideDragEnteringWhereItIsTurnedAwayIsTakenWhereItMovesOn) {
  auto frame = make_frame();
  frame->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(main_window(), 5000)) << "the frame's window was not shown";
  QTreeView* rows = list_pane(main_window());
  QTreeWidget* tree = tree_pane(main_window());
  ASSERT_NE(rows, nullptr);
  ASSERT_NE(tree, nullptr);
  OutsideDropsTold outside;
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/a.qyb"))});
  using S = qtui::OutsideDrag::Stage;
  const QPoint row = rows->visualRect(rows->model()->index(0, 0)).center();
  const QPoint below(rows->viewport()->width() / 2, rows->viewport()->height() - 10);
  const QPoint space(tree->viewport()->width() / 2, tree->viewport()->height() - 10);
  ASSERT_EQ(tree->itemAt(space), nullptr) << "the tree's rows fill its pane";
  const QPoint folder = tree->visualItemRect(tree->topLevelItem(0)).center();
  const struct {
    const char* pane;
    QWidget* viewport;
    QPoint entry, taken;
    std::vector<S> told;
  } cases[] = {{"the list, entered over a row", rows->viewport(), row, below, {S::Enter, S::Over, S::Over, S::Drop}},
               {"the tree, entered beside its folders", tree->viewport(), space, folder, {S::Enter, S::Drop}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pane);
    outside.told.clear();
    outside.answer = 0;
    QDragEnterEvent enter(c.entry, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(c.viewport, &enter);
    QDragMoveEvent there(c.entry, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    there.setDropAction(enter.dropAction());
    there.setAccepted(enter.isAccepted());
    QApplication::sendEvent(c.viewport, &there);
    EXPECT_FALSE(there.isAccepted()) << "the drag was shown taken where it was turned away";
    outside.answer = 1;
    QDragMoveEvent on(c.taken, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(c.viewport, &on);
    EXPECT_TRUE(on.isAccepted()) << "the drag moved on to a place that takes it was still turned away";
    QDropEvent drop(QPointF(c.taken), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(c.viewport, &drop);
    EXPECT_TRUE(drop.isAccepted()) << "the drop where it was shown taken was not taken";
    std::vector<S> stages;
    for (const auto& d : outside.told) stages.push_back(d.stage);
    EXPECT_EQ(stages, c.told) << "the handler was not told the drag's moves after its entry";
  }
  qtui::Frame::dispose(std::move(frame));
  QApplication::processEvents();
}

// A drag from another program whose end never came here (the program died in the middle of it)
// is not taken for the next one: after the next drag's enter message, which the window system
// brings, Qt brings that drag's moves only; its first move is its entry, with its own files, and
// the old drag is told it left.
TEST_F(FrameTest, AnOutsideDragWhoseEndNeverCameIsNotTakenForTheNextOne) {
  if (QGuiApplication::platformName() != QStringLiteral("xcb")) GTEST_SKIP() << "needs real X windows (under_xvfb.sh)";
  auto frame = make_frame();
  frame->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(main_window(), 5000)) << "the frame's window was not shown";
  QTreeView* rows = list_pane(main_window());
  ASSERT_NE(rows, nullptr);
  OutsideDropsTold outside;
  outside.answer = 1;
  QMimeData dead, next;
  dead.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/dead.726"))});
  next.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/next.726"))});
  QWidget* pane = rows->viewport();
  const QPoint at = rows->visualRect(rows->model()->index(0, 0)).center();
  QDragEnterEvent enter(at, Qt::CopyAction, &dead, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(pane, &enter);
  ASSERT_TRUE(enter.isAccepted());
  // The next drag's enter message, from the display.
  auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
  ASSERT_NE(x11, nullptr);
  xcb_connection_t* c = x11->connection();
  auto atom = [c](const char* name) {
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t a = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
    return a;
  };
  const auto window = static_cast<xcb_window_t>(main_window()->winId());
  xcb_client_message_event_t message{};
  message.response_type = XCB_CLIENT_MESSAGE;
  message.format = 32;
  message.window = window;
  message.type = atom("XdndEnter");
  message.data.data32[0] = window;    // the drag's source window
  message.data.data32[1] = 5u << 24;  // its protocol version, its types in the message
  message.data.data32[2] = atom("text/uri-list");
  const unsigned before = qtui::FrameAccess::drag_entries();
  xcb_send_event(c, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&message));
  xcb_flush(c);
  ASSERT_TRUE(QTest::qWaitFor([&] { return qtui::FrameAccess::drag_entries() != before; }, 5000))
      << "the enter message sent was never counted";
  QDragMoveEvent move(at, Qt::CopyAction, &next, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(pane, &move);
  EXPECT_TRUE(move.isAccepted());
  QDropEvent drop(QPointF(at), Qt::CopyAction, &next, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(pane, &drop);
  using S = qtui::OutsideDrag::Stage;
  std::vector<S> stages;
  for (const auto& d : outside.told) stages.push_back(d.stage);
  EXPECT_EQ(stages, (std::vector<S>{S::Enter, S::Leave, S::Enter, S::Drop})) << "the next drag was taken for the old one";
  ASSERT_FALSE(outside.told.empty());
  EXPECT_EQ(outside.told.back().files, std::vector<std::string>{"/tmp/next.726"}) << "the drop brought the old drag's files";
  qtui::Frame::dispose(std::move(frame));
  QApplication::processEvents();
}

// Another program's drag over the tree is taken on its folders only: each folder it is over is
// told with its row, and over the tree's space below its rows the drag is turned away and the
// handler told it left; back on a folder it enters again.
TEST_F(FrameTest, AnOutsideDragOverTheTreeIsToldItsFolderAndTurnedAwayBesideThem) {
  auto frame = make_frame();
  frame->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(main_window(), 5000)) << "the frame's window was not shown";
  QTreeWidget* tree = tree_pane(main_window());
  ASSERT_NE(tree, nullptr);
  QTreeWidgetItem* folder = tree->topLevelItem(0) ? tree->topLevelItem(0)->child(0) : nullptr;
  ASSERT_NE(folder, nullptr);
  OutsideDropsTold outside;
  outside.answer = 1;
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/a.726"))});
  QWidget* pane = tree->viewport();
  const QPoint top = tree->visualItemRect(tree->topLevelItem(0)).center();
  const QPoint on_folder = tree->visualItemRect(folder).center();
  const QPoint space(pane->width() / 2, pane->height() - 10);
  ASSERT_EQ(tree->itemAt(space), nullptr) << "the tree's rows fill its pane";
  QDragEnterEvent enter(top, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(pane, &enter);
  EXPECT_TRUE(enter.isAccepted()) << "the drag was turned away over the tree's first folder";
  using S = qtui::OutsideDrag::Stage;
  const struct {
    QPoint at;
    bool shown;
  } moves[] = {{on_folder, true}, {space, false}, {on_folder, true}};
  for (const auto& m : moves) {
    QDragMoveEvent move(m.at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(pane, &move);
    EXPECT_EQ(move.isAccepted(), m.shown) << "a move over the tree was taken or turned away wrongly";
  }
  QDropEvent drop(QPointF(on_folder), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(pane, &drop);
  EXPECT_TRUE(drop.isAccepted());
  std::vector<std::pair<S, int>> told;
  for (const auto& d : outside.told) told.emplace_back(d.stage, d.stage == S::Leave ? -1 : d.tree_row);
  const std::vector<std::pair<S, int>> want = {{S::Enter, 0}, {S::Over, 1}, {S::Leave, -1}, {S::Enter, 1}, {S::Drop, 1}};
  EXPECT_EQ(told, want) << "the handler was not told the tree's folders, or the space beside them";
  for (const auto& d : outside.told) EXPECT_EQ(d.row, -1) << "a drag over the tree was told a list row";
  qtui::Frame::dispose(std::move(frame));
  QApplication::processEvents();
}

// A drag from another program that leaves the list pane, or is let go where the view showed no
// effect, tells the handler it left that view: no drop comes. A leave from the pane carries
// nothing of the drag (no files, keys or allowed effects).
TEST_F(FrameTest, AnOutsideDragThatLeavesOrIsLetGoWithoutAnEffectIsToldAsALeave) {
  auto frame = make_frame();
  QTreeView* rows = list_pane(main_window());
  ASSERT_NE(rows, nullptr);
  OutsideDropsTold outside;
  unsigned& answer = outside.answer;
  std::vector<qtui::OutsideDrag>& told = outside.told;
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/a.qyb"))});
  QWidget* pane = rows->viewport();
  const QPoint at = rows->visualRect(rows->model()->index(0, 0)).center();
  using S = qtui::OutsideDrag::Stage;
  for (const bool let_go : {false, true}) {
    SCOPED_TRACE(let_go ? "let go" : "left");
    told.clear();
    answer = 1;
    QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::ShiftModifier);
    QApplication::sendEvent(pane, &enter);
    if (let_go) {
      answer = 0;
      QDragMoveEvent move(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::ShiftModifier);
      QApplication::sendEvent(pane, &move);
      QDropEvent drop(QPointF(at), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::ShiftModifier);
      QApplication::sendEvent(pane, &drop);
      EXPECT_FALSE(drop.isAccepted()) << "a drop where no effect was shown was taken";
    } else {
      QDragLeaveEvent leave;
      QApplication::sendEvent(pane, &leave);
    }
    QApplication::processEvents();
    std::vector<S> stages;
    for (const auto& d : told) stages.push_back(d.stage);
    const std::vector<S> expected = let_go ? std::vector<S>{S::Enter, S::Over, S::Leave} : std::vector<S>{S::Enter, S::Leave};
    EXPECT_EQ(stages, expected) << "the handler was not told the drag left, or was told a drop";
    ASSERT_FALSE(told.empty());
    EXPECT_EQ(told.back().view, view.handle());
    if (!let_go) {
      EXPECT_EQ(told.back().files, std::vector<std::string>{});
      EXPECT_EQ(told.back().keys, 0u);
      EXPECT_EQ(told.back().allowed, 0u) << "the leave said the drag allows effects";
    }
  }
  qtui::Frame::dispose(std::move(frame));
  QApplication::processEvents();
}

// Another program's drag over a frame that no handler takes drops for, or that shows no view, is
// turned away, no handler told; let go while a command's progress window is open, the drop's work
// does not run inside that window's work: the drop is not taken and the handler told the drag left.
TEST_F(FrameTest, AnOutsideDragIsTurnedAwayWhereNoViewCouldTakeItNow) {
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/a.qyb"))});
  using S = qtui::OutsideDrag::Stage;
  for (const bool handler : {false, true}) {
    SCOPED_TRACE(handler ? "a frame that shows no view" : "no handler");
    shows_view = !handler;  // with the handler, the frame shows no view; without, it does
    auto frame = make_frame();
    QTreeView* rows = list_pane(main_window());
    ASSERT_NE(rows, nullptr);
    std::optional<OutsideDropsTold> outside;
    if (handler) outside.emplace().answer = 1;
    const QPoint at = rows->visualRect(rows->model()->index(0, 0)).center();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(rows->viewport(), &enter);
    EXPECT_FALSE(enter.isAccepted()) << "the drag was taken where no view could take it";
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(rows->viewport(), &drop);
    EXPECT_FALSE(drop.isAccepted()) << "the drop was taken where no view could take it";
    if (outside) EXPECT_TRUE(outside->told.empty()) << "the handler was told of a drag over a frame without a view";
    qtui::Frame::dispose(std::move(frame));
    QApplication::processEvents();
  }
  shows_view = true;
  auto frame = make_frame();
  QTreeView* rows = list_pane(main_window());
  ASSERT_NE(rows, nullptr);
  OutsideDropsTold outside;
  outside.answer = 1;
  const QPoint at = rows->visualRect(rows->model()->index(0, 0)).center();
  QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(rows->viewport(), &enter);
  EXPECT_TRUE(enter.isAccepted());
  qtui::QtHost host;
  {
    auto progress = host.progress("Saving", 0);
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(rows->viewport(), &drop);
    EXPECT_FALSE(drop.isAccepted()) << "a drop let go under a progress window was taken";
    // The frame's status bar says why, as long as the progress window is open.
    EXPECT_NE(main_window()->statusBar()->currentMessage().toStdString().find("while a command is running"),
              std::string::npos)
        << main_window()->statusBar()->currentMessage().toStdString();
  }
  QApplication::processEvents();
  frame->refresh();
  EXPECT_EQ(main_window()->statusBar()->currentMessage().toStdString().find("while a command is running"),
            std::string::npos)
      << "the refused drop's notice stayed after the progress window closed";
  std::vector<S> stages;
  for (const auto& d : outside.told) stages.push_back(d.stage);
  EXPECT_EQ(stages, (std::vector<S>{S::Enter, S::Leave}))
      << "the drop's work ran under the progress window, or the handler was not told the drag left";
  qtui::Frame::dispose(std::move(frame));
  QApplication::processEvents();
}

// The notice of a drop refused under a progress window stands while the window is open: the
// statuses the program sets meanwhile do not replace it, and once the window has gone the status
// bar shows the latest of them.
TEST_F(FrameTest, ARefusedDropsNoticeStandsOverNewStatusesUntilTheProgressWindowHasGone) {
  auto frame = make_frame();
  frame->show();
  QTreeView* rows = list_pane(main_window());
  ASSERT_NE(rows, nullptr);
  OutsideDropsTold outside;
  outside.answer = 1;
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/a.qyb"))});
  const QPoint at = rows->visualRect(rows->model()->index(0, 0)).center();
  QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(rows->viewport(), &enter);
  ASSERT_TRUE(enter.isAccepted());
  const auto shown = [&] { return main_window()->statusBar()->currentMessage().toStdString(); };
  const std::string notice = "while a command is running";
  qtui::QtHost host;
  {
    auto progress = host.progress("Saving", 0);
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(rows->viewport(), &drop);
    ASSERT_NE(shown().find(notice), std::string::npos) << shown();
    for (const char* meanwhile : {"3 object(s)", "4 object(s)"}) {
      status = meanwhile;
      frame->refresh();
      QApplication::processEvents();
      EXPECT_NE(shown().find(notice), std::string::npos)
          << "the status \"" << meanwhile << "\" replaced the notice while the progress window was open: " << shown();
    }
  }
  QApplication::processEvents();
  frame->refresh();
  EXPECT_EQ(shown(), "4 object(s)") << "the latest status did not come back after the progress window";
  qtui::Frame::dispose(std::move(frame));
  QApplication::processEvents();
}

// Another program's drag over a frame that a box of the program blocks is refused there by the
// window system's messages alone; the status bar says why until the box has gone, over the
// statuses set meanwhile, and then shows the latest of them.
TEST_F(FrameTest, ARefusedDropsNoticeStandsOverNewStatusesUntilTheBoxHasGone) {
  if (QGuiApplication::platformName() != QStringLiteral("xcb")) GTEST_SKIP() << "needs real X windows (under_xvfb.sh)";
  auto frame = make_frame();
  frame->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(main_window(), 5000)) << "the frame's window was not shown";
  auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
  ASSERT_NE(x11, nullptr);
  xcb_connection_t* c = x11->connection();
  xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, 12, "XdndPosition"), nullptr);
  ASSERT_NE(reply, nullptr);
  const xcb_atom_t position = reply->atom;
  std::free(reply);
  const auto shown = [&] { return main_window()->statusBar()->currentMessage().toStdString(); };
  const std::string notice = "while another window of the program is open";
  {
    QDialog box(main_window());
    box.setWindowModality(Qt::ApplicationModal);
    box.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&box, 5000)) << "the box was not shown";
    // A drag moving over the frame, as the display tells it.
    const auto window = static_cast<xcb_window_t>(main_window()->winId());
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = position;
    message.data.data32[0] = window;  // the drag's source window
    const QPoint over = main_window()->mapToGlobal(main_window()->rect().center());
    message.data.data32[2] = static_cast<uint32_t>(over.x()) << 16 | static_cast<uint32_t>(over.y());
    xcb_send_event(c, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&message));
    xcb_flush(c);
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown().find(notice) != std::string::npos; }, 5000))
        << "the refused drag was not said: " << shown();
    for (const char* meanwhile : {"3 object(s)", "4 object(s)"}) {
      status = meanwhile;
      frame->refresh();
      QApplication::processEvents();
      EXPECT_NE(shown().find(notice), std::string::npos)
          << "the status \"" << meanwhile << "\" replaced the notice while the box was open: " << shown();
    }
  }
  QApplication::processEvents();
  EXPECT_EQ(shown(), "4 object(s)") << "the latest status did not come back when the box went";
  qtui::Frame::dispose(std::move(frame));
  QApplication::processEvents();
}

// The MIME type that carries one of the program's clipboard formats to its other processes, which
// read the format's name back from it: letters and digits as they are, without case, every other
// byte ".XX" in hex, so that no two names share a type.
TEST(FrameOwnFormats, AFormatsTypeSpellsEachByteButLettersAndDigitsInHex) {
  const struct {
    const char* name;
    const char* type;
  } cases[] = {{"ZltSystemGroupData", "application/x-zlt-format-zltsystemgroupdata"},
               {"File Group 2", "application/x-zlt-format-file.20group.202"},
               {"a!", "application/x-zlt-format-a.21"},
               {"a/b~", "application/x-zlt-format-a.2fb.7e"},
               {"\xc3\xa9", "application/x-zlt-format-.c3.a9"},
               {"", "application/x-zlt-format-"}};
  for (const auto& c : cases) EXPECT_EQ(qtui::own_format_type(c.name), c.type) << "the format named \"" << c.name << "\"";
}

}  // namespace
