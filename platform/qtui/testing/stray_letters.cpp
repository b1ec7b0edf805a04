// Alt and letters that name nothing, pressed in every field of a drawn window.
#include "qtui/stray_letters.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QTest>
#include <set>

#include "form.h"
#include "ui/property_sheet.h"
#include "ui/standard_texts.h"

namespace platform::qtui::testing {
namespace {

// Draws a window as a dialog, gives the focus to each enabled input control in turn and presses
// Alt with letters that no caption claims, then tells which presses changed what the fields show.
// The letters of the keyboard language, less the keys claimed by captions, are worked out once
// after the dialog is shown. For each control a snapshot of all fields is taken, and after each
// press a new one is compared with it. The dialog must be active before the first press, since the
// keys go to the widget that has the focus.
struct Letter {
  Qt::Key key;
  QString text;
};

// German gives 26 + 10 + 4 = 40 entries, French 26 + 4 = 30, any other language 36.
std::vector<Letter> keyboard_letters(ui::Lang lang) {
  std::vector<Letter> out;
  for (int i = 0; i < 26; ++i) out.push_back({Qt::Key(Qt::Key_A + i), QString(QChar('a' + i))});
  if (lang != ui::Lang::Fr)  // a French keyboard types digits with Shift
    for (int i = 0; i < 10; ++i) out.push_back({Qt::Key(Qt::Key_0 + i), QString(QChar('0' + i))});
  static const std::pair<Qt::Key, char16_t> german[] = {
      {Qt::Key_Adiaeresis, u'ä'}, {Qt::Key_Odiaeresis, u'ö'}, {Qt::Key_Udiaeresis, u'ü'}, {Qt::Key_ssharp, u'ß'}};
  static const std::pair<Qt::Key, char16_t> french[] = {
      {Qt::Key_Eacute, u'é'}, {Qt::Key_Egrave, u'è'}, {Qt::Key_Ccedilla, u'ç'}, {Qt::Key_Agrave, u'à'}};
  if (lang == ui::Lang::De)
    for (const auto& [key, ch] : german) out.push_back({key, QString(QChar(ch))});
  if (lang == ui::Lang::Fr)
    for (const auto& [key, ch] : french) out.push_back({key, QString(QChar(ch))});
  return out;
}

// The keys of the access letters Qt's shortcut map holds for enabled, visible widgets of
// `root`: buttons, group boxes, tabs and labels that name an enabled field.
std::set<int> named_keys(QWidget* root, const std::vector<std::string>& reserved) {
  std::set<int> out;
  auto add = [&](const QString& caption) {
    // "&Save" gives Alt+S, and key() drops the Alt, so the set holds the bare Key_S. A caption
    // without an access letter gives an empty sequence, which has no k[0] to read.
    const QKeySequence k = QKeySequence::mnemonic(caption);
    if (!k.isEmpty()) out.insert(k[0].key());
  };
  // Reserved captions count without any widget bearing them.
  for (const std::string& caption : reserved) add(QString::fromStdString(caption));
  for (QWidget* w : root->findChildren<QWidget*>()) {
    // isVisible() is false for everything until the dialog is shown, so calling this earlier would
    // leave only the reserved letters.
    if (!w->isVisible() || !w->isEnabled()) continue;
    if (auto* b = qobject_cast<QAbstractButton*>(w)) add(b->text());
    if (auto* g = qobject_cast<QGroupBox*>(w)) add(g->title());
    if (auto* l = qobject_cast<QLabel*>(w); l && l->buddy() && l->buddy()->isEnabled()) add(l->text());
    if (auto* t = qobject_cast<QTabBar*>(w))
      for (int i = 0; i < t->count(); ++i)
        if (t->isTabEnabled(i)) add(t->tabText(i));
  }
  return out;
}

// What a person sees each input widget of `root` hold.
std::vector<std::pair<QWidget*, QString>> field_states(QWidget* root) {
  std::vector<std::pair<QWidget*, QString>> out;
  // The order of findChildren stays the same while the widget tree does, which lets two snapshots
  // be compared index by index. Inner widgets are listed too, such as the line edit of a spin box.
  for (QWidget* w : root->findChildren<QWidget*>()) {
    QString s;
    if (auto* e = qobject_cast<QLineEdit*>(w))
      s = "\"" + e->text() + "\"";
    else if (auto* p = qobject_cast<QPlainTextEdit*>(w))
      s = "\"" + p->toPlainText() + "\"";
    else if (auto* c = qobject_cast<QComboBox*>(w))
      s = QString("entry %1 \"%2\"").arg(c->currentIndex()).arg(c->currentText());
    else if (auto* b = qobject_cast<QAbstractButton*>(w); b && b->isCheckable())
      s = b->isChecked() ? "checked" : "unchecked";
    else if (auto* spin = qobject_cast<QAbstractSpinBox*>(w))
      s = "\"" + spin->text() + "\"";
    else if (auto* v = qobject_cast<QAbstractItemView*>(w)) {
      // Without a current entry this reads "current -1/-1".
      s = QString("current %1/%2, selected").arg(v->currentIndex().row()).arg(v->currentIndex().column());
      if (v->selectionModel())
        for (const QModelIndex& i : v->selectionModel()->selectedIndexes()) s += QString(" %1/%2").arg(i.row()).arg(i.column());
    } else if (auto* t = qobject_cast<QTabBar*>(w))
      s = QString("tab %1").arg(t->currentIndex());
    else
      continue;
    out.emplace_back(w, s);
  }
  return out;
}

std::string control_name(const Form& form, QWidget* w) {
  // Climbs from an inner widget to the nearest ancestor the form knows, so a part of a composite
  // control is reported under that control's id.
  for (QWidget* at = w; at; at = at->parentWidget())
    for (const auto& [id, widget] : form.widgets)
      if (widget == at) return "control " + std::to_string(id);
  return "a widget";
}

}  // namespace

std::vector<std::string> press_stray_letters(ui::Window& window, const ui::ModuleResources& module, int template_id,
                                             ui::Lang lang) {
  QDialog dialog;
  std::vector<std::string> reserved;
  if (auto* page = dynamic_cast<ui::PropertyPage*>(&window); page && page->sheet()) {
    if (page->sheet()->wizard())
      for (ui::StandardText t : {ui::StandardText::Back, ui::StandardText::Next}) reserved.push_back(ui::standard_text(t));
    else
      reserved.push_back(ui::standard_text(ui::StandardText::Apply));
  }
  Form form = build_form(window, &module, template_id, &dialog, {}, reserved);
  dialog.show();
  dialog.activateWindow();
  QApplication::processEvents();
  std::vector<std::string> out;
  // Reported as a finding, so that a window never tested does not come back as an empty list.
  if (!QTest::qWaitForWindowActive(&dialog, 5000)) {
    out.push_back("the window was not made active within 5 s");
    return out;
  }
  const std::set<int> named = named_keys(&dialog, reserved);
  // Letters go through the same mnemonic parsing as captions, so the keys compare alike: with
  // "&Save" in the window, "s" gives Key_S and is left out.
  std::vector<Letter> letters;
  for (const Letter& l : keyboard_letters(lang))
    if (!named.count(QKeySequence::mnemonic("&" + l.text)[0].key())) letters.push_back(l);
  for (const auto& [id, w] : form.widgets) {
    const ui::Control& c = window.ctl(id);
    const bool field = c.kind() != ui::Kind::Static && c.kind() != ui::Kind::Group && c.kind() != ui::Kind::Icon &&
                       c.kind() != ui::Kind::Progress;
    if (!field || !w->isVisible() || !w->isEnabled()) continue;
    // A composite control may not take Tab itself; then its first visible, enabled child that does
    // stands in for it.
    QWidget* target = w->focusPolicy() & Qt::TabFocus ? w : nullptr;
    for (QWidget* child : w->findChildren<QWidget*>())
      if (!target && child->isVisible() && child->isEnabled() && (child->focusPolicy() & Qt::TabFocus)) target = child;
    if (!target) continue;
    target->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    // With everything selected, a letter that gets typed replaces the text, which shows even in a
    // field already at its maximum length.
    if (auto* e = qobject_cast<QLineEdit*>(QApplication::focusWidget())) e->selectAll();
    // Taken once the focus events have run, so a change made by focusing is not blamed on a
    // letter.
    auto before = field_states(&dialog);
    for (const Letter& l : letters) {
      // Read again for each press, because an earlier one may have moved the focus without
      // changing any field's state.
      QWidget* focused = QApplication::focusWidget();
      if (!focused) break;
      QTest::sendKeyEvent(QTest::Click, focused, l.key, l.text, Qt::AltModifier);
      QApplication::processEvents();
      auto after = field_states(&dialog);
      if (after == before) continue;
      std::string change;
      // Only indexes present in both snapshots are compared. If just the number of fields differs,
      // the text stays empty and the general message is used.
      for (size_t i = 0; i < after.size() && i < before.size(); ++i)
        if (after[i] != before[i])
          change += (change.empty() ? "" : "; ") + control_name(form, after[i].first) + " " +
                    before[i].second.toStdString() + " -> " + after[i].second.toStdString();
      out.push_back("Alt+" + l.text.toUpper().toStdString() + " in control " + std::to_string(id) + ": " +
                    (change.empty() ? "a field came or went" : change));
      break;  // one press told for each field; the next field starts from what the window shows then
    }
  }
  dialog.hide();
  return out;
}

}  // namespace platform::qtui::testing
