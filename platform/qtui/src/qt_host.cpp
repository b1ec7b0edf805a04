// The drawing host: modal steps run in a nested event loop (exec) until the model ends them.
#include "qtui/qt_host.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFontMetrics>
#include <QMenu>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QVBoxLayout>
#include <cstdlib>
#include <exception>

#include "form.h"
#include "printer_device.h"
#include "qtui/pdf_printer.h"
#include "ui/dialog.h"
#include "ui/menu.h"
#include "ui/property_sheet.h"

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

// Runs a user action; a refused action (disabled or hidden control) changes nothing.
void guarded(const std::function<void()>& f) {
  try {
    f();
  } catch (const std::logic_error&) {
  }
}

}  // namespace

int QtHost::message_box(ui::Handle, std::string_view text, std::string_view caption, unsigned mb) {
  QMessageBox box;
  box.setWindowTitle(caption.empty() ? QStringLiteral("Error") : QString::fromUtf8(caption.data(), static_cast<qsizetype>(caption.size())));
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
  std::vector<std::pair<QMessageBox::StandardButton, int>> buttons;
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
  for (auto& [b, id] : buttons) box.addButton(b);
  const size_t def = (mb & ui::MB_DEFBUTTON3) ? 2 : (mb & ui::MB_DEFBUTTON2) ? 1 : 0;
  if (def < buttons.size()) box.setDefaultButton(buttons[def].first);
  const int pressed = box.exec();
  for (auto& [b, id] : buttons)
    if (pressed == b) return id;
  // Closed without a button: the answer a cancel would give.
  return NonInteractiveHost::do_nothing_answer(mb);
}

int QtHost::run_modal(ui::Dialog& dialog) {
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
  qd.on_close = [&] {
    run([&] {
      if (const ui::Control* c = dialog.find(ui::IDCANCEL); c && c->kind() == ui::Kind::Button && c->enabled && c->visible)
        dialog.click(ui::IDCANCEL);
      else
        dialog.send_message(ui::WM_COMMAND, ui::make_wparam(ui::IDCANCEL, ui::BN_CLICKED));
    });
  };
  qd.exec();
  return dialog.ended() ? dialog.end_code() : ui::IDCANCEL;
}

int QtHost::run_sheet(ui::PropertySheet& sheet) {
  sheet.create_sheet(sheet.modal_owner());
  ModelDialog qd;
  qd.setWindowTitle(QString::fromStdString(sheet.title()));
  auto* outer = new QVBoxLayout(&qd);
  QTabWidget* tabs = nullptr;
  QStackedWidget* stack = nullptr;
  if (sheet.wizard())
    outer->addWidget(stack = new QStackedWidget(&qd));
  else
    outer->addWidget(tabs = new QTabWidget(&qd));
  std::vector<Form> forms(static_cast<size_t>(sheet.page_count()));
  auto* box = new QDialogButtonBox(&qd);
  outer->addWidget(box);
  struct Btn {
    ui::SheetButton which;
    QPushButton* button;
  };
  std::vector<Btn> buttons;
  auto add = [&](ui::SheetButton which, const QString& text, QDialogButtonBox::ButtonRole role) {
    buttons.push_back({which, box->addButton(text, role)});
  };
  if (sheet.wizard()) {
    add(ui::SheetButton::Back, QStringLiteral("< Back"), QDialogButtonBox::ActionRole);
    add(ui::SheetButton::Next, QStringLiteral("Next >"), QDialogButtonBox::ActionRole);
    add(ui::SheetButton::Finish, QStringLiteral("Finish"), QDialogButtonBox::AcceptRole);
  } else {
    add(ui::SheetButton::Ok, QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
  }
  add(ui::SheetButton::Cancel, QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
  if (!sheet.wizard()) add(ui::SheetButton::Apply, QStringLiteral("Apply"), QDialogButtonBox::ApplyRole);

  bool syncing = false;
  auto after = [&] {
    syncing = true;
    for (int i = 0; i < sheet.page_count(); ++i) sync_form(sheet.page(i), forms[static_cast<size_t>(i)]);
    if (tabs) tabs->setCurrentIndex(sheet.active_index());
    if (stack) stack->setCurrentIndex(sheet.active_index());
    const unsigned wiz = sheet.wizard_buttons();
    for (auto& b : buttons) {
      switch (b.which) {
        case ui::SheetButton::Apply:
          b.button->setEnabled(sheet.apply_enabled());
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
    syncing = false;
    if (sheet.ended()) qd.done(sheet.end_code());
  };
  const ActionRunner run = [&](const std::function<void()>& f) {
    guarded(f);
    after();
  };
  for (int i = 0; i < sheet.page_count(); ++i) {
    ui::PropertyPage& page = sheet.page(i);
    auto* w = new QWidget;
    forms[static_cast<size_t>(i)] = build_form(page, ui::ModuleScope::current(), page.template_id(), w, run);
    if (tabs) tabs->addTab(w, QString::fromStdString(page.caption()));
    if (stack) stack->addWidget(w);
  }
  for (auto& b : buttons) {
    const ui::SheetButton which = b.which;
    QObject::connect(b.button, &QPushButton::clicked, &qd, [&sheet, run, which] { run([&] { sheet.press(which); }); });
  }
  if (tabs)
    QObject::connect(tabs, &QTabWidget::currentChanged, &qd, [&](int index) {
      if (!syncing) run([&] { sheet.select_page(index); });
    });
  qd.on_close = [&] { run([&] { sheet.press(ui::SheetButton::Cancel); }); };
  after();
  if (!sheet.ended()) qd.exec();
  if (!sheet.ended()) sheet.press(ui::SheetButton::Cancel);
  return sheet.end_code();
}

std::optional<std::string> QtHost::file_dialog(const ui::FileDialogRequest& request) {
  QFileDialog fd(nullptr, QString::fromStdString(request.title), QString::fromStdString(request.initial));
  fd.setOption(QFileDialog::DontUseNativeDialog);
  fd.setAcceptMode(request.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  fd.setFileMode(request.save || !request.must_exist ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  if (!request.overwrite_prompt) fd.setOption(QFileDialog::DontConfirmOverwrite);
  if (!request.default_ext.empty()) fd.setDefaultSuffix(QString::fromStdString(request.default_ext));
  QStringList filters;
  for (const auto& [text, pattern] : request.filters)
    filters << QStringLiteral("%1 (%2)").arg(QString::fromStdString(text), QString::fromStdString(pattern).replace(';', ' '));
  fd.setNameFilters(filters);
  if (request.filter_index >= 1 && request.filter_index <= filters.size()) fd.selectNameFilter(filters[request.filter_index - 1]);
  if (fd.exec() != QDialog::Accepted || fd.selectedFiles().isEmpty()) return std::nullopt;
  return fd.selectedFiles().front().toStdString();
}

std::unique_ptr<ui::PrintDevice> QtHost::print_dialog(ui::Handle, bool use_default_only) {
  if (const char* file = std::getenv("OSTIVA_PRINT_TO"); file && *file) return make_pdf_printer(file);
  auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
  if (use_default_only) return printer->isValid() ? make_printer_device(std::move(printer)) : nullptr;
  QPrintDialog dialog(printer.get(), QApplication::activeWindow());
  dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
  dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
  if (dialog.exec() != QDialog::Accepted) return nullptr;
  return make_printer_device(std::move(printer));
}

int QtHost::text_width(std::string_view, std::string_view text) {
  return QFontMetrics(QApplication::font()).horizontalAdvance(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
}

void QtHost::wait_cursor(bool on) {
  if (on)
    QApplication::setOverrideCursor(Qt::WaitCursor);
  else
    QApplication::restoreOverrideCursor();
}

void QtHost::beep() { QApplication::beep(); }

namespace {

void add_popup_items(QMenu* target, const ui::Menu& menu) {
  for (const auto& m : menu.items()) {
    if (m.separator) {
      target->addSeparator();
    } else if (m.submenu) {
      add_popup_items(target->addMenu(display_text(m.text)), *m.submenu);
    } else {
      QAction* a = target->addAction(display_text(m.text));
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

unsigned QtHost::track_popup(const ui::Menu& menu, ui::Point screen, ui::Handle, unsigned, const ui::Rect*) {
  QMenu popup;
  add_popup_items(&popup, menu);
  QAction* chosen = popup.exec(QPoint(screen.x, screen.y));
  return chosen ? chosen->data().toUInt() : 0u;
}

}  // namespace platform::qtui
