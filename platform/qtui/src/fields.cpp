// Line fields that refuse in words what they cannot hold, and the IP-address control.
#include "fields.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QMenu>
#include <QPointer>
#include <QRegularExpression>
#include <QScreen>
#include <QTimer>
#include <QToolTip>
#include <algorithm>
#include <utility>

#include "ui/host.h"
#include "ui/resources.h"
#include "ui/types.h"

namespace platform::qtui {

QString field_text(FieldText which) {
  struct Texts {
    const char *en, *de, *fr;
  };
  static const Texts texts[] = {
      {"Please enter no more than %1 characters.", "Geben Sie nicht mehr als %1 Zeichen ein.",
       "Veuillez saisir au plus %1 caractères."},
      {"The pasted text has %1 characters; this field holds no more than %2. Nothing was pasted.",
       "Der eingefügte Text hat %1 Zeichen; dieses Feld fasst höchstens %2. Es wurde nichts eingefügt.",
       "Le texte collé compte %1 caractères ; ce champ en contient au plus %2. Rien n'a été collé."},
      {"Only digits can be entered here.", "Hier können nur Ziffern eingegeben werden.",
       "Seuls des chiffres peuvent être saisis ici."},
      {"%1 is not a valid entry. Enter a number from %2 to %3.",
       "%1 ist kein gültiger Eintrag. Geben Sie eine Zahl von %2 bis %3 ein.",
       "%1 n'est pas une entrée valide. Saisissez un nombre de %2 à %3."},
      {"\"%1\" is not an IP address; nothing was pasted.", "„%1“ ist keine IP-Adresse; es wurde nichts eingefügt.",
       "« %1 » n'est pas une adresse IP ; rien n'a été collé."},
      {"The IP address is incomplete: enter all four numbers (for example 192.168.1.10).",
       "Die IP-Adresse ist unvollständig: Geben Sie alle vier Zahlen ein (zum Beispiel 192.168.1.10).",
       "L'adresse IP est incomplète : saisissez les quatre nombres (par exemple 192.168.1.10)."},
      {"\"%1\" cannot be entered here; this field takes only %2.",
       "„%1“ kann hier nicht eingegeben werden; dieses Feld nimmt nur %2 auf.",
       "« %1 » ne peut pas être saisi ici ; ce champ n'accepte que %2."},
      {"A number that starts with a digit takes only digits here.",
       "Eine Nummer, die mit einer Ziffer beginnt, nimmt hier nur Ziffern auf.",
       "Un numéro qui commence par un chiffre n'accepte ici que des chiffres."},
      {"Please enter no more than 1 character.", "Geben Sie nicht mehr als 1 Zeichen ein.",
       "Veuillez saisir au plus 1 caractère."},
  };
  const Texts& t = texts[static_cast<int>(which)];
  switch (ui::language()) {
    case ui::Lang::De: return QString::fromUtf8(t.de);
    case ui::Lang::Fr: return QString::fromUtf8(t.fr);
    case ui::Lang::En: break;
  }
  return QString::fromUtf8(t.en);
}

namespace {

// The balloon that says what a field refused: one at a time, in the field's window, under the
// field; it goes after a while, when its window goes, when the focus moves on from the field
// and when the person types or clicks elsewhere.
QPointer<QLabel>& balloon() {
  static QPointer<QLabel> shown;
  return shown;
}

// The field the balloon speaks of.
QPointer<QWidget>& balloon_field() {
  static QPointer<QWidget> field;
  return field;
}

constexpr int kBalloonMs = 8000;
int g_beeps = 0;

// Whether `w` is the balloon's field or inside it (an address control's fields are one field).
bool in_balloon_field(const QObject* w) {
  const QWidget* field = balloon_field();
  for (const QObject* o = w; field && o; o = o->parent())
    if (o == field) return true;
  return false;
}

// Takes the balloon away once the person has gone on: a key or click in another widget, or the
// focus elsewhere.
class BalloonWatch : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    const QEvent::Type t = event->type();
    if ((t == QEvent::KeyPress || t == QEvent::MouseButtonPress) && watched->isWidgetType() && balloon() &&
        balloon()->isVisible() && watched != balloon() && !in_balloon_field(watched))
      hide_refusal();
    return false;
  }
};

void watch_balloon() {
  static BalloonWatch* watch = [] {
    auto* w = new BalloonWatch(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(w);
    QObject::connect(qApp, &QApplication::focusChanged, w, [](QWidget*, QWidget* now) {
      if (balloon() && balloon()->isVisible() && now && !in_balloon_field(now)) hide_refusal();
    });
    return w;
  }();
  (void)watch;
}

}  // namespace

int refusal_beeps() { return g_beeps; }

void say_refused(QWidget* field, const QString& text) {
  ++g_beeps;
  QApplication::beep();
  watch_balloon();
  // An address control's balloon speaks of the whole control.
  QWidget* speaks_of = field;
  for (QWidget* p = field->parentWidget(); p; p = p->parentWidget())
    if (dynamic_cast<AddressBox*>(p)) speaks_of = p;
  balloon_field() = speaks_of;
  QPointer<QLabel>& b = balloon();
  if (b && b->parentWidget() != field->window()) delete b.data();
  if (!b) {
    b = new QLabel(field->window(), Qt::ToolTip);
    b->setObjectName(QStringLiteral("refusal"));
    b->setPalette(QToolTip::palette());
    b->setFont(QToolTip::font());
    b->setForegroundRole(QPalette::ToolTipText);
    b->setBackgroundRole(QPalette::ToolTipBase);
    b->setAutoFillBackground(true);
    b->setFrameStyle(QFrame::Box | QFrame::Plain);
    b->setMargin(3);
    b->setWordWrap(true);
    b->setMaximumWidth(360);
    auto* timer = new QTimer(b);
    timer->setObjectName(QStringLiteral("refusal-timer"));
    timer->setSingleShot(true);
    QObject::connect(timer, &QTimer::timeout, b, &QWidget::hide);
  }
  b->setText(text);
  b->adjustSize();
  const QPoint below = field->mapToGlobal(QPoint(0, field->height()));
  b->move(below);
  b->show();
  // Kept on the field's screen with its frame (known once shown): at the screen's right edge it
  // moves left, at its foot it goes above the field.
  QRect at(below, b->frameGeometry().size());
  if (const QScreen* screen = field->screen()) {
    const QRect room = screen->availableGeometry();
    if (at.bottom() > room.bottom()) at.moveBottom(field->mapToGlobal(QPoint(0, 0)).y() - 1);
    at.moveLeft(std::max(room.left(), std::min(at.left(), room.right() - at.width() + 1)));
    at.moveTop(std::max(room.top(), std::min(at.top(), room.bottom() - at.height() + 1)));
  }
  b->move(at.topLeft());
  b->raise();
  b->findChild<QTimer*>(QStringLiteral("refusal-timer"))->start(kBalloonMs);
}

QString refusal_shown() {
  const QPointer<QLabel>& b = balloon();
  return b && b->isVisible() ? b->text() : QString();
}

void hide_refusal() {
  if (QPointer<QLabel>& b = balloon()) b->hide();
}

namespace {

constexpr char kDigitsOnly[] = "digits-only";
constexpr char kChars[] = "field-chars";
constexpr char kCallNumber[] = "call-number";

bool is_typing(const QKeyEvent& key) {
  const QString t = key.text();
  return !t.isEmpty() && t[0].isPrint() &&
         !(key.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
}

bool is_digit(QChar ch) { return ch >= QLatin1Char('0') && ch <= QLatin1Char('9'); }

// What a field that takes `chars` takes, in words: "digits, "," and blanks".
QString described(const QString& chars) {
  // A character is quoted as the sentence around it quotes (the refusal's own words).
  struct Words {
    const char *digits, *blanks, *and_, *quoted;
  };
  static const Words en{"digits", "blanks", " and ", "\"%1\""}, de{"Ziffern", "Leerzeichen", " und ", "„%1“"},
      fr{"des chiffres", "des espaces", " et ", "« %1 »"};
  const Words& w = ui::language() == ui::Lang::De ? de : ui::language() == ui::Lang::Fr ? fr
                                                                                        : en;
  QStringList parts;
  const QString all_digits = QStringLiteral("0123456789");
  const bool digits = std::all_of(all_digits.begin(), all_digits.end(), [&](QChar d) { return chars.contains(d); });
  if (digits) parts << QString::fromUtf8(w.digits);
  bool blanks = false;
  for (QChar ch : chars) {
    if (digits && is_digit(ch)) continue;
    if (ch == QLatin1Char(' '))
      blanks = true;
    else
      parts << QString::fromUtf8(w.quoted).arg(ch);
  }
  if (blanks) parts << QString::fromUtf8(w.blanks);
  if (parts.size() < 2) return parts.value(0);
  const QString last = parts.takeLast();
  return parts.join(QStringLiteral(", ")) + QString::fromUtf8(w.and_) + last;
}

// Why `edit` cannot hold `text` whole in place of its selection (`replace`) or put in at its
// cursor; "" when it can.
QString refusal_of(QLineEdit* edit, const QString& text, bool pasted, bool replace) {
  if (edit->property(kDigitsOnly).toBool())
    for (QChar ch : text)
      if (!is_digit(ch)) return field_text(FieldText::DigitsOnly);
  if (const QString chars = edit->property(kChars).toString(); !chars.isEmpty())
    for (QChar ch : text)
      if (!chars.contains(ch)) return field_text(FieldText::CharsOnly).arg(ch).arg(described(chars));
  QString after = edit->text();
  const int at = replace && edit->hasSelectedText() ? edit->selectionStart() : edit->cursorPosition();
  if (replace && edit->hasSelectedText()) after.remove(at, edit->selectedText().size());
  after.insert(at, text);
  if (edit->property(kCallNumber).toBool() && !after.isEmpty() && is_digit(after[0]) &&
      !std::all_of(after.begin(), after.end(), is_digit))
    return field_text(FieldText::DigitsAfterDigit);
  if (after.size() <= edit->maxLength()) return {};
  return pasted                   ? field_text(FieldText::PasteTooLong).arg(text.size()).arg(edit->maxLength())
         : edit->maxLength() == 1 ? field_text(FieldText::MaxOneChar)
                                  : field_text(FieldText::MaxChars).arg(edit->maxLength());
}

// Whether `edit` takes `text` whole; else says why not.
bool takes_whole(QLineEdit* edit, const QString& text, bool pasted, bool replace = true) {
  const QString why = refusal_of(edit, text, pasted, replace);
  if (why.isEmpty()) return true;
  say_refused(edit, why);
  return false;
}

// The text of the window system's selection when a middle click pastes it; none where the
// platform has no selection.
bool middle_paste(const QEvent& event) {
  if (event.type() != QEvent::MouseButtonRelease) return false;
  return static_cast<const QMouseEvent&>(event).button() == Qt::MiddleButton &&
         QGuiApplication::clipboard()->supportsSelection();
}

// The edit's own menu, its Paste going through `paste` (the edit's would cut or drop).
void menu_with_paste(QLineEdit* edit, const QContextMenuEvent& event, const std::function<void()>& paste) {
  QMenu* menu = edit->createStandardContextMenu();
  // Found by its connection to the edit's paste (as Qt made it): not every Qt names the actions.
  for (QAction* a : menu->actions())
    if (QObject::disconnect(a, &QAction::triggered, edit, &QLineEdit::paste) ||
        QObject::disconnect(a, SIGNAL(triggered()), edit, SLOT(paste())))
      QObject::connect(a, &QAction::triggered, edit, paste);
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->popup(event.globalPos());
}

class FieldGuard : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    auto* edit = qobject_cast<QLineEdit*>(watched);
    // An editable combo box holds the focus and hands its keys and its menu to its line edit
    // itself, past the edit's filters: they are weighed here for the edit.
    if (auto* box = qobject_cast<QComboBox*>(watched)) {
      if (event->type() != QEvent::KeyPress && event->type() != QEvent::ContextMenu) return false;
      edit = box->lineEdit();
    }
    if (!edit || edit->isReadOnly()) return false;
    if (event->type() == QEvent::KeyPress) {
      auto* key = static_cast<QKeyEvent*>(event);
      if (key->matches(QKeySequence::Paste)) return !takes_whole(edit, QGuiApplication::clipboard()->text(), true);
      return is_typing(*key) && !takes_whole(edit, key->text(), false);
    }
    if (event->type() == QEvent::ContextMenu) {
      menu_with_paste(edit, *static_cast<QContextMenuEvent*>(event), [edit] {
        if (takes_whole(edit, QGuiApplication::clipboard()->text(), true)) edit->paste();
      });
      return true;
    }
    // The edit pastes the selection in at its cursor, its own selection dropped.
    if (middle_paste(*event))
      return !takes_whole(edit, QGuiApplication::clipboard()->text(QClipboard::Selection), true, false);
    if (event->type() == QEvent::Drop) {
      auto* drop = static_cast<QDropEvent*>(event);
      if (drop->source() == edit || !drop->mimeData()->hasText()) return false;  // moved within
      // Put in where it is dropped, as the edit does.
      const int at = edit->cursorPositionAt(drop->position().toPoint());
      const int caret = edit->cursorPosition();
      edit->setCursorPosition(at);
      const QString why = refusal_of(edit, drop->mimeData()->text(), true, false);
      if (why.isEmpty()) return false;
      edit->setCursorPosition(caret);
      say_refused(edit, why);
      drop->setDropAction(Qt::IgnoreAction);
      drop->ignore();
      return true;
    }
    return false;
  }
};

FieldGuard* field_guard() {
  static FieldGuard* guard = new FieldGuard(QCoreApplication::instance());
  return guard;
}

}  // namespace

void guard_field(QLineEdit* edit, bool digits_only) {
  edit->setProperty(kDigitsOnly, digits_only);
  edit->setAcceptDrops(true);
  edit->removeEventFilter(field_guard());
  edit->installEventFilter(field_guard());
  if (auto* box = qobject_cast<QComboBox*>(edit->parentWidget()); box && box->lineEdit() == edit) {
    box->removeEventFilter(field_guard());
    box->installEventFilter(field_guard());
  }
}

void set_field_chars(QLineEdit* edit, const QString& chars) { edit->setProperty(kChars, chars); }

void set_call_number_rule(QLineEdit* edit, bool on) { edit->setProperty(kCallNumber, on); }

// ---- The IP-address control.

enum class Caret { SelectAll,
                   Start,
                   End };

class AddressField : public QLineEdit {
 public:
  AddressField(AddressBox* box, int index) : QLineEdit(box), box_(box), index_(index) {
    setMaxLength(3);
    setValidator(new QIntValidator(0, 255, this));
    setAlignment(Qt::AlignCenter);
    // One tab stop for the control: Tab reaches the first field and leaves from any.
    setFocusPolicy(index == 0 ? Qt::StrongFocus : Qt::ClickFocus);
    setAcceptDrops(true);
  }

  static void go(AddressBox& box, int i, Caret caret) {
    QLineEdit* f = box.field(i);
    f->setFocus(Qt::OtherFocusReason);
    if (caret == Caret::SelectAll)
      f->selectAll();
    else
      f->setCursorPosition(caret == Caret::Start ? 0 : static_cast<int>(f->text().size()));
  }

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    AddressBox& box = *box_;
    // A key that neither types nor moves keeps what the last key did (a third digit's move).
    if (inert(*event)) return QLineEdit::keyPressEvent(event);
    const bool advanced = std::exchange(box.advanced_, false);
    if (event->matches(QKeySequence::Paste)) return box.paste_into(index_, QGuiApplication::clipboard()->text());
    if (event->matches(QKeySequence::SelectAll)) return box.select_whole();
    if (box.whole_) {
      if (event->matches(QKeySequence::Copy)) {
        QGuiApplication::clipboard()->setText(dotted());
        return;
      }
      if (event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Delete) {
        box.clear_all();
        go(box, 0, Caret::Start);
        box.typed_ = true;
        box.edited();
        return;
      }
      if (is_typing(*event) && is_digit(event->text()[0])) {
        box.clear_all();
        go(box, 0, Caret::Start);
        box.take_digit(0, event->text()[0]);
        return;
      }
      box.drop_whole();
    }
    const bool bare = event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier;
    const int at = cursorPosition();
    switch (event->key()) {
      case Qt::Key_Backspace:
        if (bare && at == 0 && !hasSelectedText() && index_ > 0) return go(box, index_ - 1, Caret::End);
        break;
      case Qt::Key_Left:
        if (bare && at == 0 && !hasSelectedText() && index_ > 0) return go(box, index_ - 1, Caret::End);
        break;
      case Qt::Key_Right:
        if (bare && advanced) return;  // the move a third digit made
        if (bare && at == text().size() && !hasSelectedText() && index_ < 3) return go(box, index_ + 1, Caret::Start);
        break;
      default:
        break;
    }
    if (separator(*event)) {
      // Goes on once: not again right after a third digit went on, nor from an empty field.
      if (!advanced && !text().isEmpty() && index_ < 3) {
        go(box, index_ + 1, Caret::SelectAll);
        box.typed_ = true;
      }
      return;
    }
    if (is_typing(*event)) {
      const QChar ch = event->text()[0];
      if (is_digit(ch))
        box.take_digit(index_, ch);
      else
        say_refused(this, field_text(FieldText::DigitsOnly));
      return;
    }
    const QString before = text();
    QLineEdit::keyPressEvent(event);
    if (text() != before) {
      box.typed_ = true;
      box.own_[static_cast<size_t>(index_)] = true;
      box.edited();
    }
  }

  // Tab goes on to the next field while the person types an address (as "." does; right after
  // a third digit moved on it is spent), else, and past the last field, to the next control.
  bool focusNextPrevChild(bool next) override {
    const bool advanced = std::exchange(box_->advanced_, false);
    box_->drop_whole();
    // Right after a third digit moved on, Tab is spent, in the last field too.
    if (next && box_->typed_ && (index_ < 3 || advanced)) {
      if (!advanced) go(*box_, index_ + 1, Caret::SelectAll);
      return true;
    }
    return QLineEdit::focusNextPrevChild(next);
  }

  void focusOutEvent(QFocusEvent* event) override {
    // The visit ends when the focus goes to another control (not to a menu or another window
    // for a while).
    const bool away = event->reason() != Qt::PopupFocusReason && event->reason() != Qt::ActiveWindowFocusReason;
    if (away && !box_->isAncestorOf(QApplication::focusWidget())) box_->end_visit();
    QLineEdit::focusOutEvent(event);
  }

  void mousePressEvent(QMouseEvent* event) override {
    box_->advanced_ = false;
    box_->drop_whole();
    QLineEdit::mousePressEvent(event);
  }

  // The middle button pastes the window system's selection, as Ctrl+V the clipboard.
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (event->button() == Qt::MiddleButton && QGuiApplication::clipboard()->supportsSelection()) {
      setFocus(Qt::MouseFocusReason);
      box_->paste_into(index_, QGuiApplication::clipboard()->text(QClipboard::Selection));
      return;
    }
    QLineEdit::mouseReleaseEvent(event);
  }

  void dragEnterEvent(QDragEnterEvent* event) override {
    if (event->mimeData()->hasText()) event->acceptProposedAction();
  }
  void dragMoveEvent(QDragMoveEvent* event) override {
    if (event->mimeData()->hasText()) event->acceptProposedAction();
  }
  // A text dropped is taken as a paste into this field.
  void dropEvent(QDropEvent* event) override {
    const int refusals = g_beeps;
    setFocus(Qt::MouseFocusReason);
    box_->paste_into(index_, event->mimeData()->text());
    if (g_beeps != refusals) {
      event->setDropAction(Qt::IgnoreAction);
      event->ignore();
      return;
    }
    event->acceptProposedAction();
  }

  void contextMenuEvent(QContextMenuEvent* event) override {
    menu_with_paste(this, *event, [this] { box_->paste_into(index_, QGuiApplication::clipboard()->text()); });
  }

 private:
  // Keys that type nothing and move nothing: modifiers and locks, alone.
  static bool inert(const QKeyEvent& key) {
    switch (key.key()) {
      case Qt::Key_Shift:
      case Qt::Key_Control:
      case Qt::Key_Alt:
      case Qt::Key_AltGr:
      case Qt::Key_Meta:
      case Qt::Key_Super_L:
      case Qt::Key_Super_R:
      case Qt::Key_Hyper_L:
      case Qt::Key_Hyper_R:
      case Qt::Key_Mode_switch:
      case Qt::Key_NumLock:
      case Qt::Key_CapsLock:
      case Qt::Key_ScrollLock: return true;
      default: return false;
    }
  }
  // ".", a blank, or the keypad's decimal key (which types "," on some layouts).
  static bool separator(const QKeyEvent& key) {
    if ((key.modifiers() & Qt::KeypadModifier) && (key.key() == Qt::Key_Period || key.key() == Qt::Key_Comma))
      return true;
    if (!is_typing(key)) return false;
    const QChar ch = key.text()[0];
    return ch == QLatin1Char('.') || ch == QLatin1Char(' ');
  }
  QString dotted() const {
    QStringList parts;
    for (int i = 0; i < 4; ++i) parts << box_->field(i)->text();
    return parts.join(QLatin1Char('.'));
  }

  AddressBox* box_;
  int index_;
};

AddressBox::~AddressBox() {
  on_edit = nullptr;
  setFocusProxy(nullptr);
  for (QLineEdit*& f : fields_) {
    delete f;
    f = nullptr;
  }
}

AddressBox::AddressBox(QWidget* parent) : QWidget(parent) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(1);
  for (int i = 0; i < 4; ++i) {
    if (i > 0) row->addWidget(new QLabel(QStringLiteral("."), this));
    auto* f = new AddressField(this, i);
    const int digits = QFontMetrics(f->font()).horizontalAdvance(QStringLiteral("0000"));
    f->setMinimumWidth(digits);
    f->setMaximumWidth(2 * digits);
    row->addWidget(f);
    fields_[static_cast<size_t>(i)] = f;
  }
  row->addStretch(1);
  setFocusProxy(fields_[0]);
}

std::array<uint8_t, 4> AddressBox::address() const {
  std::array<uint8_t, 4> out{};
  for (size_t i = 0; i < 4; ++i) out[i] = static_cast<uint8_t>(std::min(255, fields_[i]->text().toInt()));
  return out;
}

bool AddressBox::blank() const {
  return std::all_of(fields_.begin(), fields_.end(), [](QLineEdit* f) { return f->text().isEmpty(); });
}

bool AddressBox::complete() const {
  return std::none_of(fields_.begin(), fields_.end(), [](QLineEdit* f) { return f->text().isEmpty(); });
}

void AddressBox::show_address(const std::array<uint8_t, 4>& address, bool blank) {
  // What the person typed stays as typed (an empty field of an incomplete address, "00") while
  // the model holds what it was told of it.
  if (told_ && told_blank_ == blank && (blank || told_address_ == address)) return;
  told_ = false;
  own_ = {};
  for (size_t i = 0; i < 4; ++i) fields_[i]->setText(blank ? QString() : QString::number(address[i]));
}

void AddressBox::go_to(int i, bool select_all) { AddressField::go(*this, i, select_all ? Caret::SelectAll : Caret::End); }

bool AddressBox::take_digit(int i, QChar digit) {
  QLineEdit* f = field(i);
  QString t = f->text();
  int at = f->cursorPosition();
  if (!own_[static_cast<size_t>(i)]) {
    // Not the person's own in this visit: the first digit replaces it, wherever the caret is.
    t.clear();
    at = 0;
  } else if (f->hasSelectedText()) {
    at = f->selectionStart();
    t.remove(at, f->selectedText().size());
  }
  // A full field passes a digit typed at its end on to the next one.
  if (t.size() >= 3 && at >= t.size() && i < 3) {
    go_to(i + 1, true);
    return take_digit(i + 1, digit);
  }
  t.insert(at, digit);
  if (t.size() > 3 || t.toInt() > 255) {
    say_refused(f, field_text(FieldText::FieldRange).arg(t).arg(0).arg(255));
    return false;
  }
  f->setText(t);
  f->setCursorPosition(at + 1);
  typed_ = true;
  own_[static_cast<size_t>(i)] = true;
  edited();
  if (t.size() == 3 && at + 1 == 3 && i < 3) {
    go_to(i + 1, true);
    advanced_ = true;
  }
  return true;
}

void AddressBox::paste_into(int i, const QString& pasted) {
  const QString text = pasted.trimmed();
  static const QRegularExpression dotted(QStringLiteral("^(\\d{1,3})\\.(\\d{1,3})\\.(\\d{1,3})\\.(\\d{1,3})$"));
  static const QRegularExpression number(QStringLiteral("^\\d{1,3}$"));
  QLineEdit* f = field(i);
  if (const QRegularExpressionMatch m = dotted.match(text); m.hasMatch()) {
    for (int part = 1; part <= 4; ++part)
      if (m.captured(part).toInt() > 255) {
        say_refused(f, field_text(FieldText::FieldRange).arg(m.captured(part)).arg(0).arg(255));
        return;
      }
    whole_ = false;
    for (int part = 1; part <= 4; ++part) fields_[static_cast<size_t>(part - 1)]->setText(QString::number(m.captured(part).toInt()));
    typed_ = true;
    own_ = {true, true, true, true};
    edited();
    go_to(3, false);
    return;
  }
  if (number.match(text).hasMatch()) {
    // Over the whole address selected: a new address from its first field.
    if (whole_) {
      if (text.toInt() > 255) {
        say_refused(f, field_text(FieldText::FieldRange).arg(text).arg(0).arg(255));
        return;
      }
      clear_all();
      i = 0;
      f = field(0);
      f->setFocus(Qt::OtherFocusReason);
    }
    // As its digits typed: a field not the person's own in this visit is replaced.
    QString t = own_[static_cast<size_t>(i)] ? f->text() : QString();
    int at = 0;
    if (own_[static_cast<size_t>(i)]) {
      at = f->hasSelectedText() ? f->selectionStart() : f->cursorPosition();
      if (f->hasSelectedText()) t.remove(at, f->selectedText().size());
    }
    t.insert(at, text);
    if (t.size() <= 3 && t.toInt() <= 255) {
      f->setText(t);
      f->setCursorPosition(at + static_cast<int>(text.size()));
      typed_ = true;
      own_[static_cast<size_t>(i)] = true;
      edited();
      return;
    }
    say_refused(f, field_text(FieldText::FieldRange).arg(t).arg(0).arg(255));
    return;
  }
  say_refused(f, field_text(FieldText::NoAddress).arg(text.left(40)));
}

void AddressBox::select_whole() {
  whole_ = true;
  for (QLineEdit* f : fields_) f->selectAll();
}

void AddressBox::drop_whole() {
  if (!std::exchange(whole_, false)) return;
  for (QLineEdit* f : fields_)
    if (!f->hasFocus()) f->deselect();
}

void AddressBox::clear_all() {
  whole_ = false;
  own_ = {true, true, true, true};  // emptied by the person
  for (QLineEdit* f : fields_) f->clear();
}

void AddressBox::end_visit() {
  typed_ = advanced_ = false;
  own_ = {};
  drop_whole();
}

void AddressBox::edited() {
  told_ = true;
  told_blank_ = blank();
  told_address_ = address();
  if (on_edit) on_edit();
}

std::vector<AddressBox*> address_boxes(QWidget* root) {
  std::vector<AddressBox*> out;
  // (Not findChildren<AddressBox*>: the class has no meta-object of its own.)
  for (QWidget* w : root->findChildren<QWidget*>())
    if (auto* box = dynamic_cast<AddressBox*>(w)) out.push_back(box);
  return out;
}

bool refuse_incomplete_address(QWidget* root) {
  for (AddressBox* box : address_boxes(root)) {
    if (!box->isVisibleTo(root) || !box->isEnabled() || box->blank() || box->complete()) continue;
    ui::message_box(0, field_text(FieldText::Incomplete).toStdString(), {}, ui::MB_OK | ui::MB_ICONWARNING);
    for (int i = 0; i < 4; ++i)
      if (box->field(i)->text().isEmpty()) {
        box->field(i)->setFocus(Qt::OtherFocusReason);
        break;
      }
    return true;
  }
  return false;
}

}  // namespace platform::qtui
