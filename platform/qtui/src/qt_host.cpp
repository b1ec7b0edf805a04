// The drawing host: modal steps run in a nested event loop (exec) until the model ends them.
#include "qtui/qt_host.h"

#include <QApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QFileDialog>
#include <QFontMetrics>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPointer>
#include <QPrinter>
#include <QPushButton>
#include <QStackedWidget>
#include <QKeyEvent>
#include <QTabWidget>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <map>
#include <set>
#include <cstdio>
#include <cstdlib>
#include <exception>

#include "fields.h"
#include "form.h"
#include "live_views.h"
#include "printer_device.h"
#include "qt_clock.h"
#include "progress_window.h"
#include "screenshot_pictures.h"
#include "platform/proc.h"
#include "platform/trace.h"
#include "platform/system_wait.h"
#include "qtui/pdf_printer.h"
#include "ui/dialog.h"
#include "ui/menu.h"
#include "ui/property_sheet.h"
#include "ui/standard_texts.h"

namespace platform::qtui {

namespace {

// A dialog whose Escape and close button go to the model as IDCANCEL, and that closes only when
// the model has ended.
class ModelDialog : public QDialog {
 public:
  std::function<void()> on_close;
  void reject() override {
    if (on_close) on_close();
  }
  void accept() override {}
};

// Runs a user action; a refused action (disabled or hidden control) changes nothing. The time
// the person took before it was theirs: the waits it starts have their action's whole bound.
void guarded(const std::function<void()>& f) {
  platform::person_answered();
  try {
    f();
  } catch (const std::logic_error&) {
  }
}

// The window that had the keys when a modal window opened has them again once it closed. A
// window manager gives them back to the window below a closed one; without one (a bare X
// server) no window would be active, and the menu key, which Qt hands to the active window's
// focus, would open nothing (the other keys still reach the window's focus widget).
class KeysBack {
 public:
  KeysBack() : had_(QApplication::activeWindow()) {}
  KeysBack(const KeysBack&) = delete;
  KeysBack& operator=(const KeysBack&) = delete;
  ~KeysBack() {
    QWidget* now = QApplication::activeWindow();
    if (!had_ || now == had_ || !had_->isVisible() || (now && now->isVisible())) return;
    had_->activateWindow();
  }

 private:
  QPointer<QWidget> had_;
};

// Widgets are made on the GUI thread alone: what another thread asks for is refused, reported
// (fatal with thread checks on, as in tests) and answered as the non-interactive host answers.
bool off_gui_thread(const char* what) {
  if (!qApp || QThread::currentThread() == qApp->thread()) return false;
  std::fprintf(stderr, "ui: %s asked for off the GUI thread: refused\n", what);
  if (ui::thread_checks()) std::abort();
  return true;
}

// Counts the person's actions (platform::person_action): a key or mouse button pressed while
// no modal window and no menu is open.
class PersonActions : public QObject {
 public:
  using QObject::QObject;
  static void install() {
    if (!qApp) return;
    static PersonActions* counter = [] {
      auto* c = new PersonActions(qApp);
      qApp->installEventFilter(c);
      platform::count_person_actions();
      return c;
    }();
    (void)counter;
  }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    const QEvent::Type t = event->type();
    if ((t == QEvent::KeyPress || t == QEvent::MouseButtonPress || t == QEvent::MouseButtonDblClick) &&
        !QApplication::activeModalWidget() && !QApplication::activePopupWidget())
      platform::count_person_action();
    return false;
  }
};

}  // namespace

QtHost::QtHost() : clock_(std::make_unique<QtClock>()) { PersonActions::install(); }
QtHost::~QtHost() = default;

ui::Clock& QtHost::clock() { return *clock_; }

namespace {

// A message box's buttons with the answers they give, and the default one.
struct BoxButtons {
  std::vector<std::pair<QMessageBox::StandardButton, int>> buttons;
  size_t def = 0;
};

QString text_of(ui::StandardText which) { return QString::fromStdString(ui::standard_text(which)); }

// The text of a box's button in the interface language.
QString box_button_text(int id) {
  switch (id) {
    case ui::IDOK: return text_of(ui::StandardText::Ok);
    case ui::IDCANCEL: return text_of(ui::StandardText::Cancel);
    case ui::IDABORT: return text_of(ui::StandardText::Abort);
    case ui::IDRETRY: return text_of(ui::StandardText::Retry);
    case ui::IDIGNORE: return text_of(ui::StandardText::Ignore);
    case ui::IDYES: return text_of(ui::StandardText::Yes);
    case ui::IDNO: return text_of(ui::StandardText::No);
    default: return {};
  }
}

// Gives each caption of one window an access letter none of the others has, as the platform's
// boxes have them: a caption that marks one keeps it, the others take their first letter that is
// free ("&Ja", "&Nein", "&Abbrechen").
std::vector<QString> with_access_letters(std::vector<QString> captions) {
  std::set<QString> taken;
  auto marked_at = [](const QString& t) {
    for (qsizetype i = 0; i + 1 < t.size(); ++i) {
      if (t[i] != QLatin1Char('&')) continue;
      if (t[i + 1] != QLatin1Char('&')) return i + 1;
      ++i;
    }
    return qsizetype{-1};
  };
  for (const QString& t : captions)
    if (const qsizetype at = marked_at(t); at >= 0) taken.insert(t.mid(at, 1).toLower());
  for (QString& t : captions) {
    if (marked_at(t) >= 0) continue;
    for (qsizetype i = 0; i < t.size(); ++i) {
      const QString letter = t.mid(i, 1).toLower();
      if (!t[i].isLetterOrNumber() || taken.count(letter)) continue;
      taken.insert(letter);
      t.insert(i, QLatin1Char('&'));
      break;
    }
  }
  return captions;
}

// Fills `box` for style `mb` as the drawing host shows it.
BoxButtons fill_box(QMessageBox& box, std::string_view text, std::string_view caption, unsigned mb) {
  box.setWindowTitle(caption.empty() ? text_of(ui::StandardText::Error) : QString::fromUtf8(caption.data(), static_cast<qsizetype>(caption.size())));
  box.setText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
  switch (mb & ui::MB_ICONMASK) {
    case ui::MB_ICONERROR:
      box.setIcon(QMessageBox::Critical);
      break;
    case ui::MB_ICONQUESTION:
      box.setIcon(QMessageBox::Question);
      break;
    case ui::MB_ICONWARNING:
      box.setIcon(QMessageBox::Warning);
      break;
    case ui::MB_ICONINFORMATION:
      box.setIcon(QMessageBox::Information);
      break;
    default:
      break;
  }
  BoxButtons out;
  auto& buttons = out.buttons;
  switch (mb & ui::MB_TYPEMASK) {
    case ui::MB_OKCANCEL:
      buttons = {{QMessageBox::Ok, ui::IDOK}, {QMessageBox::Cancel, ui::IDCANCEL}};
      break;
    case ui::MB_ABORTRETRYIGNORE:
      buttons = {{QMessageBox::Abort, ui::IDABORT}, {QMessageBox::Retry, ui::IDRETRY}, {QMessageBox::Ignore, ui::IDIGNORE}};
      break;
    case ui::MB_YESNOCANCEL:
      buttons = {{QMessageBox::Yes, ui::IDYES}, {QMessageBox::No, ui::IDNO}, {QMessageBox::Cancel, ui::IDCANCEL}};
      break;
    case ui::MB_YESNO:
      buttons = {{QMessageBox::Yes, ui::IDYES}, {QMessageBox::No, ui::IDNO}};
      break;
    case ui::MB_RETRYCANCEL:
      buttons = {{QMessageBox::Retry, ui::IDRETRY}, {QMessageBox::Cancel, ui::IDCANCEL}};
      break;
    default:
      buttons = {{QMessageBox::Ok, ui::IDOK}};
  }
  std::vector<QString> captions;
  for (auto& [b, id] : buttons) captions.push_back(box_button_text(id));
  captions = with_access_letters(std::move(captions));
  // A letter alone presses its button, as Alt with it does.
  for (size_t i = 0; i < buttons.size(); ++i) box.addButton(buttons[i].first)->setText(captions[i]);
  const size_t def = (mb & ui::MB_DEFBUTTON3) ? 2 : (mb & ui::MB_DEFBUTTON2) ? 1 : 0;
  out.def = def < buttons.size() ? def : 0;
  box.setDefaultButton(buttons[out.def].first);
  return out;
}

}  // namespace

int QtHost::message_box(ui::Handle owner, std::string_view text, std::string_view caption, unsigned mb) {
  if (off_gui_thread("a message box")) return NonInteractiveHost::message_box(owner, text, caption, mb);
  platform::PersonWait person;  // the action around it has its whole bound again after it
  const KeysBack keys;
  QMessageBox box;
  const BoxButtons buttons = fill_box(box, text, caption, mb);
  const int pressed = box.exec();
  for (auto& [b, id] : buttons.buttons)
    if (pressed == b) return id;
  // Closed without a button: the answer a cancel would give.
  return NonInteractiveHost::do_nothing_answer(mb);
}

int QtHost::run_modal(ui::Dialog& dialog) {
  if (off_gui_thread("a dialog")) return NonInteractiveHost::run_modal(dialog);
  platform::PersonWait person;  // the action around it has its whole bound again after it
  const KeysBack keys;
  dialog.create_modal(dialog.modal_owner());
  if (dialog.ended()) return dialog.end_code();
  ModelDialog qd;
  qd.setWindowTitle(QString::fromStdString(dialog.title()));
  Form form;
  auto after = [&] {
    sync_form(dialog, form);
    if (dialog.ended()) qd.done(dialog.end_code());
  };
  const ActionRunner run = [&](const std::function<void()>& f) {
    guarded(f);
    after();
  };
  form = build_form(dialog, &ui::resolve(dialog.module()), dialog.template_id(), &qd, run);
  // What a timer of the dialog changes is drawn as a person's action's change is.
  const LiveView live([&](ui::Handle h) { return window_within(h, dialog.handle()); }, after);
  qd.on_close = [&] {
    run([&] {
      if (const ui::Control* c = dialog.find(ui::IDCANCEL); c && c->kind() == ui::Kind::Button && c->enabled && c->visible)
        dialog.click(ui::IDCANCEL);
      else
        dialog.send_message(ui::WM_COMMAND, ui::make_wparam(ui::IDCANCEL, ui::BN_CLICKED));
    });
  };
  if (!focus_first_field(dialog, form))
    for (QPushButton* b : qd.findChildren<QPushButton*>())
      if (b->isDefault() && b->isEnabled()) b->setFocus(Qt::OtherFocusReason);
  qd.exec();
  return dialog.ended() ? dialog.end_code() : ui::IDCANCEL;
}

namespace {

// Ctrl+Tab and Ctrl+Shift+Tab turn a sheet's pages from whichever of its controls has the focus,
// as the platform's sheets do: a list, a date field or a drop list would keep the key to itself.
class PageKeys : public QObject {
 public:
  PageKeys(QWidget* sheet, QTabWidget* tabs) : QObject(tabs), sheet_(sheet), tabs_(tabs) { qApp->installEventFilter(this); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::KeyPress) return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    if (!(key->modifiers() & Qt::ControlModifier) || (key->key() != Qt::Key_Tab && key->key() != Qt::Key_Backtab)) return false;
    auto* w = qobject_cast<QWidget*>(watched);
    if (!w || (w != sheet_ && !sheet_->isAncestorOf(w)) || tabs_->count() < 2) return false;
    const bool back = key->key() == Qt::Key_Backtab || (key->modifiers() & Qt::ShiftModifier);
    tabs_->setCurrentIndex((tabs_->currentIndex() + (back ? tabs_->count() - 1 : 1)) % tabs_->count());
    return true;
  }

 private:
  QWidget* sheet_;
  QTabWidget* tabs_;
};

// The widgets of a running sheet or wizard: a tab per page (a stack of framed pages in a wizard)
// and the sheet's buttons, kept in step with the model after every user action.
class SheetView {
 public:
  explicit SheetView(ui::PropertySheet& sheet) : sheet_(&sheet) {
    dialog_.setWindowTitle(QString::fromStdString(sheet.title()));
    auto* outer = new QVBoxLayout(&dialog_);
    if (sheet.wizard())
      outer->addWidget(stack_ = new QStackedWidget(&dialog_));
    else
      outer->addWidget(tabs_ = new QTabWidget(&dialog_));
    if (tabs_) new PageKeys(&dialog_, tabs_);
    forms_.resize(static_cast<size_t>(sheet.page_count()));
    built_.assign(static_cast<size_t>(sheet.page_count()), false);
    // The buttons in the order the platform's sheets and wizards have them, at the right, all as
    // wide as the widest: a wizard's Finish stands in Next's place when it takes over on the last
    // page, so that a click where Next stood never goes back a page.
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    outer->addLayout(row);
    auto add = [&](ui::SheetButton which, const QString& text) {
      auto* button = new QPushButton(text, &dialog_);
      click_on_access_letter(button);
      buttons_.push_back({which, button});
      row->addWidget(button);
      // Named for tests, which find a button by its part whatever the language.
      static const char* const names[] = {"sheet-ok", "sheet-apply", "sheet-cancel", "sheet-back", "sheet-next", "sheet-finish"};
      button->setObjectName(QString::fromLatin1(names[static_cast<int>(which)]));
    };
    if (sheet.wizard()) {
      add(ui::SheetButton::Back, text_of(ui::StandardText::Back));
      add(ui::SheetButton::Next, text_of(ui::StandardText::Next));
      add(ui::SheetButton::Finish, text_of(ui::StandardText::Finish));
      add(ui::SheetButton::Cancel, text_of(ui::StandardText::Cancel));
    } else {
      add(ui::SheetButton::Ok, text_of(ui::StandardText::Ok));
      add(ui::SheetButton::Cancel, text_of(ui::StandardText::Cancel));
      add(ui::SheetButton::Apply, text_of(ui::StandardText::Apply));
    }
    int widest = 0;
    for (const auto& b : buttons_) widest = std::max(widest, b.button->sizeHint().width());
    for (const auto& b : buttons_) b.button->setMinimumWidth(widest);

    // A page gets its controls when it is first shown; its widgets are made then (see after()).
    // Until then its place holds the room its template needs, so that the sheet opens large
    // enough for its largest page.
    for (int i = 0; i < sheet.page_count(); ++i) {
      ui::PropertyPage& page = sheet.page(i);
      auto* w = new QWidget;
      if (const QSize room = template_room(page); room.isValid()) w->setMinimumSize(room);
      roots_.push_back(w);
      if (tabs_) tabs_->addTab(w, QString::fromStdString(page.caption()));
      if (stack_) stack_->addWidget(wrap_wizard_page(page, stack_, w));
    }
    for (auto& b : buttons_) {
      const ui::SheetButton which = b.which;
      QObject::connect(b.button, &QPushButton::clicked, &dialog_, [this, which] {
        // A page's incomplete address is not taken on (its fields say so), nor its sheet closed.
        const bool taking = which != ui::SheetButton::Back && which != ui::SheetButton::Cancel;
        if (taking && sheet_ && refuse_incomplete_address(current_root())) return;
        this->run([this, which] {
          // A press a page refused leaves the focus where the page put it (the field it names).
          if (!sheet_->press(which)) refused_ = true;
        });
        // A Cancel the wizard refused keeps no focus: Enter goes on with the default button
        // (Next or Finish) as soon as the page offers it.
        if (which == ui::SheetButton::Cancel && sheet_ && sheet_->wizard() && !sheet_->ended()) give_focus_to_default();
      });
    }
    if (tabs_)
      QObject::connect(tabs_, &QTabWidget::currentChanged, &dialog_, [this](int index) {
        if (syncing_) return;
        bool refused = false;
        this->run([this, index, &refused] { refused = !sheet_->select_page(index); });
        // A change the page refused (its box said why) is turned back while Qt is still making
        // it: once Qt is done, the page that stays is the one drawn, not the one asked for, with
        // the focus in the field its box named.
        if (!refused) return;
        QMetaObject::invokeMethod(
            &dialog_, [this] { show_active_page(); }, Qt::QueuedConnection);
      });
    dialog_.on_close = [this] { this->run([this] { sheet_->press(ui::SheetButton::Cancel); }); };
    after();
  }

  ModelDialog& dialog() { return dialog_; }
  // The captions the sheet shows around its pages: its buttons and tabs.
  std::vector<std::string> own_captions() const {
    std::vector<std::string> out;
    for (const auto& b : buttons_) out.push_back(b.button->text().toStdString());
    for (int i = 0; tabs_ && i < tabs_->count(); ++i) out.push_back(tabs_->tabText(i).toStdString());
    return out;
  }
  // The place of the page shown.
  QWidget* current_root() const {
    const int at = sheet_ ? sheet_->active_index() : -1;
    return at >= 0 && static_cast<size_t>(at) < roots_.size() ? roots_[static_cast<size_t>(at)] : &const_cast<ModelDialog&>(dialog_);
  }
  // A modeless sheet closed: nothing of it may be touched any more.
  void forget_sheet() { sheet_ = nullptr; }
  bool gone() const { return sheet_ == nullptr; }

 private:
  struct Btn {
    ui::SheetButton which;
    QPushButton* button;
  };

  void run(const std::function<void()>& f) {
    if (!sheet_) return;
    guarded(f);
    after();
  }

  void after() {
    if (!sheet_) {
      dialog_.hide();
      return;
    }
    ui::PropertySheet& sheet = *sheet_;
    syncing_ = true;
    for (int i = 0; i < sheet.page_count(); ++i) {
      ui::PropertyPage& page = sheet.page(i);
      const auto at = static_cast<size_t>(i);
      if (!page.is_created()) continue;
      if (!built_[at]) {
        // First shown: the page's own controls, as its window has them now; kept from here on.
        // The room kept for it until now gives way to what its controls need as they are.
        const ActionRunner run = [this](const std::function<void()>& f) { this->run(f); };
        roots_[at]->setMinimumSize(0, 0);
        forms_[at] = build_form(page, module_of(page), page.template_id(), roots_[at], run, own_captions());
        built_[at] = true;
        // Enter is the sheet's: a page's own button is pressed by it only while it has the focus.
        for (QPushButton* b : roots_[at]->findChildren<QPushButton*>()) b->setDefault(false);
      } else {
        sync_form(page, forms_[at]);
      }
      if (stack_) update_header(page, stack_->widget(i));
    }
    if (tabs_) tabs_->setCurrentIndex(sheet.active_index());
    if (stack_) stack_->setCurrentIndex(sheet.active_index());
    const unsigned wiz = sheet.wizard_buttons();
    // A button with the focus that goes grey or away hands it to the sheet's default button, as
    // the platform's sheets do, not to the next button (Enter would press Cancel there).
    QPushButton* focused = nullptr;
    for (auto& b : buttons_)
      if (b.button->hasFocus()) focused = b.button;
    for (auto& b : buttons_) {
      switch (b.which) {
        case ui::SheetButton::Apply:
          b.button->setEnabled(sheet.apply_enabled());
          break;
        case ui::SheetButton::Ok:
          b.button->setEnabled(sheet.ok_enabled());
          break;
        case ui::SheetButton::Back:
          b.button->setEnabled((wiz & ui::PSWIZB_BACK) != 0);
          break;
        case ui::SheetButton::Next:
          b.button->setVisible((wiz & (ui::PSWIZB_FINISH | ui::PSWIZB_DISABLEDFINISH)) == 0);
          b.button->setEnabled((wiz & ui::PSWIZB_NEXT) != 0);
          break;
        case ui::SheetButton::Finish:
          b.button->setVisible((wiz & (ui::PSWIZB_FINISH | ui::PSWIZB_DISABLEDFINISH)) != 0);
          b.button->setEnabled((wiz & ui::PSWIZB_FINISH) != 0);
          break;
        default:
          break;
      }
    }
    // Enter presses the sheet's default button: Next, Finish in its place on the last page, OK
    // on a property sheet. A page newly shown has the focus on its first field, so that a person
    // types there and Enter goes on (a button that had the focus may have gone or gone grey).
    const bool finishing = (wiz & (ui::PSWIZB_FINISH | ui::PSWIZB_DISABLEDFINISH)) != 0;
    const ui::SheetButton def = !sheet.wizard() ? ui::SheetButton::Ok : finishing ? ui::SheetButton::Finish
                                                                                  : ui::SheetButton::Next;
    for (auto& b : buttons_)
      if (b.which == def && !b.button->isDefault()) b.button->setDefault(true);
    // A wizard page that has just ended (its Next or Finish offered again) takes Enter for that
    // button, also when another of the sheet's buttons kept the focus meanwhile (a Cancel the
    // page refused while its job ran).
    const unsigned offers = wiz & (ui::PSWIZB_NEXT | ui::PSWIZB_FINISH);
    const bool newly_offered = sheet.wizard() && offers && !(offered_ & offers);
    offered_ = offers;
    if (newly_offered && focused) {
      for (auto& b : buttons_)
        if (b.which == def && b.button->isEnabled() && b.button->isVisible() && b.button != focused)
          b.button->setFocus(Qt::OtherFocusReason);
      focused = nullptr;
    }
    if (focused && (!focused->isEnabled() || !focused->isVisible())) {
      QPushButton* to = nullptr;
      for (auto& b : buttons_)
        if (b.which == def && b.button->isEnabled() && b.button->isVisible()) to = b.button;
      if (to)
        to->setFocus(Qt::OtherFocusReason);
      else
        dialog_.setFocus(Qt::OtherFocusReason);  // Enter waits for the default button
    }
    // The focus goes to a page's first field when the page is shown and its widgets are made
    // (a sheet's first page may get its controls after the sheet first shows it).
    if (sheet.active_index() >= 0 && sheet.active_index() != focused_page_ &&
        built_[static_cast<size_t>(sheet.active_index())]) {
      focused_page_ = sheet.active_index();
      if (!focus_first_field(sheet.page(focused_page_), forms_[static_cast<size_t>(focused_page_)]))
        for (auto& b : buttons_)
          if (b.button->isDefault() && b.button->isEnabled()) b.button->setFocus(Qt::OtherFocusReason);
    }
    if (refused_ && !sheet.ended() && sheet.active_index() >= 0 && built_[static_cast<size_t>(sheet.active_index())]) {
      ui::PropertyPage& page = sheet.page(sheet.active_index());
      if (page.focus()) focus_first_field(page, forms_[static_cast<size_t>(sheet.active_index())]);
    }
    refused_ = false;
    fit_pages();
    syncing_ = false;
    if (sheet.ended() && !sheet.modeless()) dialog_.done(sheet.end_code());
  }

  // The tab of the active page and the page itself shown, whatever a change of Qt's left, and
  // the focus where the page has it.
  void show_active_page() {
    if (!sheet_ || !tabs_) return;
    const int at = sheet_->active_index();
    if (at < 0 || static_cast<size_t>(at) >= roots_.size()) return;
    syncing_ = true;
    tabs_->setCurrentIndex(at);
    if (tabs_->currentWidget() != roots_[static_cast<size_t>(at)])
      if (auto* pages = tabs_->findChild<QStackedWidget*>("qt_tabwidget_stackedwidget", Qt::FindDirectChildrenOnly))
        pages->setCurrentWidget(roots_[static_cast<size_t>(at)]);
    syncing_ = false;
    ui::PropertyPage& page = sheet_->page(at);
    if (built_[static_cast<size_t>(at)] && page.focus()) focus_first_field(page, forms_[static_cast<size_t>(at)]);
  }

  // The focus on the wizard's Next, or Finish in its place, when that is offered; else on the
  // sheet itself, where Enter waits for it (see after()).
  void give_focus_to_default() {
    const unsigned wiz = sheet_->wizard_buttons();
    const bool finishing = (wiz & (ui::PSWIZB_FINISH | ui::PSWIZB_DISABLEDFINISH)) != 0;
    const ui::SheetButton def = finishing ? ui::SheetButton::Finish : ui::SheetButton::Next;
    for (auto& b : buttons_)
      if (b.which == def && b.button->isEnabled() && b.button->isVisible()) {
        b.button->setFocus(Qt::OtherFocusReason);
        return;
      }
    dialog_.setFocus(Qt::OtherFocusReason);
  }

  // A page whose texts need more lines than its place has now (wrapped labels at the width the
  // sheet gives them, a text a page set as it ran) gets them: its place grows, and the sheet with
  // it; it never shrinks back, so that the sheet keeps still while a person works in it.
  void fit_pages() {
    for (size_t i = 0; i < roots_.size(); ++i) {
      QLayout* layout = built_[i] ? roots_[i]->layout() : nullptr;
      if (!layout) continue;
      layout->activate();
      const int width = std::max(roots_[i]->width(), layout->minimumSize().width());
      const int need = layout->hasHeightForWidth() ? layout->totalHeightForWidth(width) : layout->totalMinimumSize().height();
      if (need > roots_[i]->minimumHeight() && need > roots_[i]->height()) roots_[i]->setMinimumHeight(need);
    }
  }

 public:
  // Lays the sheet out for its first showing: as large as its largest page needs at the width
  // it is given.
  void size_for_showing() {
    dialog_.adjustSize();
    fit_pages();
    dialog_.adjustSize();
  }

 private:
  static const ui::ModuleResources* module_of(ui::PropertyPage& page) {
    return page.module().module ? page.module().module : ui::ModuleScope::current();
  }

  // The room a page's template needs, measured on a window of the template's controls drawn
  // once out of sight (the page itself has no controls before it is first shown).
  static QSize template_room(ui::PropertyPage& page) {
    if (page.is_created() || page.template_id() == 0) return {};
    const ui::ModuleResources* module = module_of(page);
    if (!module || !module->find_dialog(page.template_id())) return {};
    ui::Window probe("#32770");
    if (!build_from_template(probe, page.module(), page.template_id())) return {};
    QWidget root;
    Form form = build_form(probe, module, page.template_id(), &root, ActionRunner{});
    if (form.absolute) return root.size();
    root.ensurePolished();
    return root.layout() ? root.layout()->sizeHint() : root.sizeHint();
  }

  // The wizard band shows the header the page has now (pages set it as they are shown).
  static void update_header(ui::PropertyPage& page, QWidget* frame) {
    if (!frame) return;
    if (auto* title = frame->findChild<QLabel*>(QStringLiteral("wizard-header-title")))
      title->setText(QString::fromStdString(page.header_title()));
    if (auto* subtitle = frame->findChild<QLabel*>(QStringLiteral("wizard-header-subtitle")))
      subtitle->setText(QString::fromStdString(page.header_subtitle()));
    // No header text and no picture: no band.
    const bool empty = page.header_title().empty() && page.header_subtitle().empty() &&
                       !(page.sheet() && page.sheet()->header_picture());
    for (const char* name : {"wizard-header", "wizard-header-line"})
      if (auto* w = frame->findChild<QWidget*>(QString::fromLatin1(name))) w->setVisible(!empty);
  }

  ui::PropertySheet* sheet_;
  ModelDialog dialog_;
  QTabWidget* tabs_ = nullptr;
  QStackedWidget* stack_ = nullptr;
  std::vector<QWidget*> roots_;  // each page's place
  std::vector<bool> built_;      // whether the page's widgets exist
  std::vector<Form> forms_;
  std::vector<Btn> buttons_;
  bool syncing_ = false;
  bool refused_ = false;   // the last press was refused by a page
  unsigned offered_ = 0;   // the wizard's Next and Finish as the last drawing offered them
  int focused_page_ = -1;  // the page whose first field took the focus when it was shown
  // What a timer of the sheet or its pages changes (a job's progress and end) is drawn as a
  // person's action's change is.
  LiveView live_{[this](ui::Handle h) { return sheet_ && window_within(h, sheet_->handle()); },
                 [this] {
                   if (sheet_ && !syncing_) after();
                 }};
};

// The views of the modeless sheets now open, by sheet.
std::map<ui::PropertySheet*, SheetView*>& modeless_views() {
  static std::map<ui::PropertySheet*, SheetView*> views;
  return views;
}

}  // namespace

int QtHost::run_sheet(ui::PropertySheet& sheet) {
  if (off_gui_thread("a property sheet")) return NonInteractiveHost::run_sheet(sheet);
  platform::PersonWait person;  // the action around it has its whole bound again after it
  const KeysBack keys;
  sheet.create_sheet(sheet.modal_owner());
  SheetView view(sheet);
  view.size_for_showing();
  if (!sheet.ended()) view.dialog().exec();
  if (!sheet.ended()) sheet.press(ui::SheetButton::Cancel);
  return sheet.end_code();
}

bool QtHost::show_modeless(ui::PropertySheet& sheet) {
  if (off_gui_thread("a modeless sheet")) return false;
  sheet.create_sheet(sheet.modal_owner());
  auto* view = new SheetView(sheet);
  view->size_for_showing();
  modeless_views()[&sheet] = view;
  view->dialog().setModal(false);
  view->dialog().show();
  return true;
}

void QtHost::end_modeless(ui::PropertySheet& sheet) {
  auto found = modeless_views().find(&sheet);
  if (found != modeless_views().end()) {
    SheetView* view = found->second;
    modeless_views().erase(found);
    view->forget_sheet();
    view->dialog().hide();
    // The view may be inside one of its own button handlers: it goes once they returned.
    QTimer::singleShot(0, [view] { delete view; });
  }
  sheet.close_modeless();
}

std::optional<std::string> QtHost::file_dialog(const ui::FileDialogRequest& request) {
  if (off_gui_thread("a file dialog")) return NonInteractiveHost::file_dialog(request);
  platform::PersonWait person;  // the action around it has its whole bound again after it
  const KeysBack keys;
  QFileDialog fd(nullptr, QString::fromStdString(request.title), QString::fromStdString(request.initial));
  fd.setOption(QFileDialog::DontUseNativeDialog);
  fd.setLabelText(QFileDialog::LookIn, text_of(ui::StandardText::LookIn));
  fd.setLabelText(QFileDialog::FileName, text_of(request.pick_folder ? ui::StandardText::Folder : ui::StandardText::FileName));
  fd.setLabelText(QFileDialog::FileType, text_of(ui::StandardText::FileType));
  fd.setLabelText(QFileDialog::Accept, text_of(request.pick_folder ? ui::StandardText::Choose
                                               : request.save      ? ui::StandardText::Save
                                                                   : ui::StandardText::Open));
  fd.setLabelText(QFileDialog::Reject, text_of(ui::StandardText::Cancel));
  if (request.pick_folder) {
    fd.setFileMode(QFileDialog::Directory);
    fd.setOption(QFileDialog::ShowDirsOnly);
    if (fd.exec() != QDialog::Accepted || fd.selectedFiles().isEmpty()) return std::nullopt;
    return fd.selectedFiles().front().toStdString();
  }
  fd.setAcceptMode(request.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  fd.setFileMode(request.save || !request.must_exist ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  if (!request.overwrite_prompt) fd.setOption(QFileDialog::DontConfirmOverwrite);
  if (!request.default_ext.empty()) fd.setDefaultSuffix(QString::fromStdString(request.default_ext));
  // A filter's text as the dialog lists it: its patterns once, after the text unless the text
  // already ends with them in brackets (as most programs write it) or is the patterns alone.
  QStringList filters;
  for (const auto& [text, pattern] : request.filters) {
    const QString shown = QString::fromStdString(text).trimmed();
    const QString patterns = QString::fromStdString(pattern).replace(';', ' ');
    const bool named = shown.endsWith(QStringLiteral("(%1)").arg(patterns)) ||
                       shown.endsWith(QStringLiteral("(%1)").arg(QString::fromStdString(pattern)));
    if (named || shown == patterns)
      filters << shown;  // a text that is the patterns alone is both
    else
      filters << QStringLiteral("%1 (%2)").arg(shown, patterns).trimmed();
  }
  fd.setNameFilters(filters);
  if (request.filter_index >= 1 && request.filter_index <= filters.size()) fd.selectNameFilter(filters[request.filter_index - 1]);
  if (fd.exec() != QDialog::Accepted || fd.selectedFiles().isEmpty()) return std::nullopt;
  return fd.selectedFiles().front().toStdString();
}

std::unique_ptr<ui::PrintDevice> QtHost::print_dialog(ui::Handle owner, bool use_default_only) {
  if (off_gui_thread("a print dialog")) return NonInteractiveHost::print_dialog(owner, use_default_only);
  if (const char* file = std::getenv("OSTIVA_PRINT_TO"); file && *file) return make_pdf_printer(file);
  auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
  if (use_default_only) return printer->isValid() ? make_printer_device(std::move(printer)) : nullptr;
  platform::PersonWait person;
  const KeysBack keys;
  QPrintDialog dialog(printer.get(), QApplication::activeWindow());
  dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
  dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
  if (dialog.exec() != QDialog::Accepted) return nullptr;
  return make_printer_device(std::move(printer));
}

std::unique_ptr<ui::Progress> QtHost::progress(std::string_view title, unsigned flags) {
  if (off_gui_thread("a progress window")) return NonInteractiveHost::progress(title, flags);
  return make_progress_window(title, flags);
}

int QtHost::text_width(std::string_view, std::string_view text) {
  return QFontMetrics(QApplication::font()).horizontalAdvance(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
}

void QtHost::wait_cursor(bool on) {
  if (off_gui_thread("the wait cursor")) return;
  if (on)
    QApplication::setOverrideCursor(Qt::WaitCursor);
  else
    QApplication::restoreOverrideCursor();
}

void QtHost::beep() {
  if (!off_gui_thread("a beep")) QApplication::beep();
}

// The browser program: `FRV_BROWSER`, else the desktop's opener. It gets the address (or file) as
// its one argument, so nothing in it can change what runs; it is not waited for, and the ended
// ones are collected at the next start.
bool QtHost::open_document(const std::string& path) {
  for (auto it = browsers_.begin(); it != browsers_.end();) it = platform::reap_process(*it) ? browsers_.erase(it) : it + 1;
  const char* setting = std::getenv("FRV_BROWSER");
  const std::string program = setting && *setting ? setting : "/usr/bin/xdg-open";
  std::string error;
  const int pid = platform::start_process(program, {path}, "", &error);
  if (pid < 0) {
    static const platform::TraceChannel channel = platform::trace_register("qtui");
    platform::trace(channel, 1, "document %s not opened: %s", path.c_str(), error.c_str());
    return false;
  }
  browsers_.push_back(pid);
  return true;
}

namespace {

void add_popup_items(QMenu* target, const ui::Menu& menu) {
  for (const auto& m : menu.items()) {
    if (m.separator) {
      target->addSeparator();
    } else if (m.submenu) {
      // Captions keep their access letters, so that a letter chooses an entry, as in the menu bar.
      add_popup_items(target->addMenu(QString::fromStdString(m.text)), *m.submenu);
    } else {
      QAction* a = target->addAction(QString::fromStdString(m.text));
      a->setData(m.id);
      a->setEnabled(!m.grayed);
      a->setCheckable(m.checked || m.radio);
      a->setChecked(m.checked || m.radio);
      if (m.is_default) {
        QFont bold = a->font();
        bold.setBold(true);
        a->setFont(bold);
      }
    }
  }
}

}  // namespace

unsigned QtHost::track_popup(const ui::Menu& menu, ui::Point screen, ui::Handle owner, unsigned tpm,
                             const ui::Rect* exclude) {
  if (off_gui_thread("a popup menu")) return NonInteractiveHost::track_popup(menu, screen, owner, tpm, exclude);
  platform::PersonWait person;  // the action around it has its whole bound again after it
  QMenu popup;
  add_popup_items(&popup, menu);
  QAction* chosen = popup.exec(QPoint(screen.x, screen.y));
  return chosen ? chosen->data().toUInt() : 0u;
}

// ---- ScreenshotHost

namespace {

const char* button_name(int id) {
  switch (id) {
    case ui::IDOK: return "OK";
    case ui::IDCANCEL: return "Cancel";
    case ui::IDABORT: return "Abort";
    case ui::IDRETRY: return "Retry";
    case ui::IDIGNORE: return "Ignore";
    case ui::IDYES: return "Yes";
    case ui::IDNO: return "No";
    default: return "";
  }
}

// Draws a widget as it would be shown, without showing it on a screen and without running events.
QImage picture_of(QWidget& widget) {
  widget.setAttribute(Qt::WA_DontShowOnScreen);
  widget.show();
  QImage image = widget.grab().toImage();
  widget.hide();
  return image;
}

// The texts of a window's push buttons, in their order.
std::vector<std::string> button_texts(ui::Window& window) {
  std::vector<std::string> out;
  for (int id : window.control_ids())
    if (const ui::Control& c = window.ctl(id); c.kind() == ui::Kind::Button && c.visible)
      out.push_back(display_text(c.text).toStdString());
  return out;
}

}  // namespace

ScreenshotHost::ScreenshotHost() : pictures_(std::make_unique<Pictures>()) {}
ScreenshotHost::~ScreenshotHost() = default;

void ScreenshotHost::record(Shown shown) {
  std::string buttons;
  for (const auto& b : shown.buttons) buttons += (buttons.empty() ? "" : ", ") + b;
  std::fprintf(stderr, "%s \"%s\": %s [%s] answered %s\n", shown.kind.c_str(), shown.caption.c_str(), shown.text.c_str(),
               buttons.c_str(), shown.answer.c_str());
  shown_.push_back(std::move(shown));
  if (pictures_->images.size() < shown_.size()) pictures_->images.resize(shown_.size());
}

int ScreenshotHost::message_box(ui::Handle owner, std::string_view text, std::string_view caption, unsigned mb) {
  if (off_gui_thread("a message box")) return NonInteractiveHost::message_box(owner, text, caption, mb);
  QMessageBox box;
  const BoxButtons buttons = fill_box(box, text, caption, mb);
  Shown s{"message", box.windowTitle().toStdString(), std::string(text), {}, {}};
  s.error = (mb & 0xF0u) == 0x10u;  // MB_ICONERROR
  for (const auto& [b, id] : buttons.buttons) s.buttons.push_back(button_name(id));
  // A box seen before (a retry loop) gets the answer that does nothing, so that the run ends.
  bool again = false;
  for (const Shown& before : shown_)
    again = again || (before.kind == s.kind && before.caption == s.caption && before.text == s.text);
  const int answer = again ? do_nothing_answer(mb) : buttons.buttons[buttons.def].second;
  s.answer = button_name(answer);
  QImage image = picture_of(box);
  record(std::move(s));
  pictures_->images.back() = std::move(image);
  return answer;
}

int ScreenshotHost::run_modal(ui::Dialog& dialog) {
  if (off_gui_thread("a dialog")) return NonInteractiveHost::run_modal(dialog);
  dialog.create_modal(dialog.modal_owner());
  if (dialog.ended()) return dialog.end_code();
  QImage image;
  {
    ModelDialog qd;
    qd.setWindowTitle(QString::fromStdString(dialog.title()));
    Form form = build_form(dialog, &ui::resolve(dialog.module()), dialog.template_id(), &qd, ActionRunner{});
    sync_form(dialog, form);
    image = picture_of(qd);
  }
  Shown s{"dialog", dialog.title(), {}, button_texts(dialog), "Cancel"};
  dialog.end_dialog(ui::IDCANCEL);
  record(std::move(s));
  pictures_->images.back() = std::move(image);
  return ui::IDCANCEL;
}

int ScreenshotHost::run_sheet(ui::PropertySheet& sheet) {
  if (off_gui_thread("a property sheet")) return NonInteractiveHost::run_sheet(sheet);
  sheet.create_sheet(sheet.modal_owner());
  QImage image;
  if (!sheet.ended()) {
    SheetView view(sheet);
    image = picture_of(view.dialog());
  }
  if (!sheet.ended()) sheet.press(ui::SheetButton::Cancel);
  std::vector<std::string> buttons = sheet.wizard() ? std::vector<std::string>{"< Back", "Next >", "Finish", "Cancel"}
                                                    : std::vector<std::string>{"OK", "Cancel", "Apply"};
  record(Shown{"sheet", sheet.title(), {}, std::move(buttons), "Cancel"});
  pictures_->images.back() = std::move(image);
  return sheet.end_code();
}

std::optional<std::string> ScreenshotHost::file_dialog(const ui::FileDialogRequest& request) {
  record(Shown{"file", request.title, request.initial, {"Open", "Cancel"}, "Cancel"});
  return std::nullopt;
}

std::unique_ptr<ui::PrintDevice> ScreenshotHost::print_dialog(ui::Handle, bool) {
  record(Shown{"print", "Print", {}, {"Print", "Cancel"}, "Cancel"});
  return nullptr;
}

unsigned ScreenshotHost::track_popup(const ui::Menu& menu, ui::Point, ui::Handle, unsigned, const ui::Rect*) {
  Shown s{"menu", {}, {}, {}, ""};
  for (const auto& m : menu.items())
    if (!m.separator) s.buttons.push_back(display_text(m.text).toStdString());
  record(std::move(s));
  return 0;
}

}  // namespace platform::qtui
