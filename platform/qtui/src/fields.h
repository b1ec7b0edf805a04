// Private to qtui: the line fields a person types into, which refuse in words what they cannot
// hold instead of dropping it, and the IP-address control made of four of them.
#pragma once

#include <QLineEdit>
#include <QWidget>
#include <array>
#include <cstdint>
#include <functional>
#include <vector>

namespace platform::qtui {

// Texts the fields say of their own, in the interface language.
enum class FieldText {
  MaxChars,      // %1: the field's limit
  PasteTooLong,  // %1: characters pasted, %2: the limit
  DigitsOnly,
  FieldRange,  // %1: the number, %2 and %3: the range
  NoAddress,   // %1: the text pasted
  Incomplete,
  CharsOnly,         // %1: the character refused, %2: what the field takes
  DigitsAfterDigit,  // a call number that starts with a digit
  MaxOneChar,        // MaxChars for a limit of one
};
QString field_text(FieldText which);

// Shows `text` in a balloon under `field` and beeps: what the field refused, and why. The
// balloon goes after some seconds, or sooner when the focus moves on from the field or the
// person types elsewhere. refusal_shown() is the text shown now ("" when none); hide_refusal()
// takes it away. refusal_beeps() counts the beeps so far.
void say_refused(QWidget* field, const QString& text);
QString refusal_shown();
void hide_refusal();
int refusal_beeps();

// Makes `edit` refuse, in words, text it cannot hold whole, however it comes: a key, Ctrl+V,
// the edit's menu, the middle-click paste of the selection, a drop. Refused are text past its
// maximum length, a character other than a digit where `digits_only`, one that set_field_chars
// does not name, and a non-digit in a call number that starts with a digit
// (set_call_number_rule): what a person types is never cut or dropped without a word.
void guard_field(QLineEdit* edit, bool digits_only);
// The characters a guarded edit takes (empty: any).
void set_field_chars(QLineEdit* edit, const QString& chars);
// A call number's rule: a text that starts with a digit takes only digits (one that starts with
// a letter, '*' or '#' any).
void set_call_number_rule(QLineEdit* edit, bool on);

// The IP-address control as the platform has it: four number fields (0-255) behind one tab
// stop. Its rule, held from every state the person can reach:
// - A field that holds a value the person did not type in this visit to the control (the 0 of a
//   new object, a stored number, what an earlier visit left) is replaced by the first digit
//   typed into it, wherever the caret stands (a click may have put it before or after the
//   number); from then on digits go in at the caret.
// - A field's third digit goes on to the next field, its text selected. A separator (".", the
//   keypad's decimal key, which types "," on some layouts, Tab, Right at a field's end, a blank)
//   right after such a move is spent: it stands for the move made, never a second one. Keys
//   that neither type nor move (modifiers, NumLock, Caps Lock and the like) keep it so; any
//   other key or a click ends it.
// - Otherwise ".", the keypad's decimal key and a blank go on to the next field from one that
//   holds a number; Tab does so while the person types an address in this visit, else it leaves
//   the control (one tab stop), and Tab past the last field leaves it too. Backspace and Left at
//   a field's start go back to the end of the one before, Right at its end to the next.
// - A dotted address pasted (Ctrl+V, Shift+Insert, the menu, the middle-click paste, a drop)
//   fills all four. Ctrl+A selects the whole address: a digit then starts a new one in the first
//   field, Backspace or Delete empties all, Ctrl+C copies it dotted.
// - A number over 255 and any other character are refused in words; the focus stays.
class AddressBox : public QWidget {
 public:
  explicit AddressBox(QWidget* parent);
  // The fields go first, while the box is whole: a field that loses the focus as the window
  // goes reads the box.
  ~AddressBox() override;

  QLineEdit* field(int i) const { return fields_[static_cast<size_t>(i)]; }
  // What the fields hold, as the model takes it: blank ones are 0.
  std::array<uint8_t, 4> address() const;
  bool blank() const;     // every field empty
  bool complete() const;  // every field filled
  // Shows `address` (or empty fields) without telling on_edit.
  void show_address(const std::array<uint8_t, 4>& address, bool blank);
  // Called after a person changed what the fields hold.
  std::function<void()> on_edit;

 private:
  friend class AddressField;
  void go_to(int i, bool select_all);
  bool take_digit(int i, QChar digit);
  void paste_into(int i, const QString& pasted);
  void edited();
  // Ctrl+A: every field's text selected (whole_ true) until another key or a click.
  void select_whole();
  void drop_whole();
  void clear_all();
  void end_visit();

  std::array<QLineEdit*, 4> fields_{};
  bool typed_ = false;     // the person typed into the control since it took the focus
  // Per field: it holds what the person typed in this visit (else its first digit replaces it).
  std::array<bool, 4> own_{};
  bool advanced_ = false;  // the last digit moved on to the next field
  bool whole_ = false;     // the whole address is selected
  // What the fields last told the model (see show_address).
  bool told_ = false, told_blank_ = true;
  std::array<uint8_t, 4> told_address_{};
};

// The address controls inside `root`.
std::vector<AddressBox*> address_boxes(QWidget* root);

// When an address control in `root` holds some fields but not all: says so in a box, puts the
// focus in its first empty field and returns true (the OK or Next pressed is not taken).
bool refuse_incomplete_address(QWidget* root);

}  // namespace platform::qtui
