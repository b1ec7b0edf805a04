// The properties sheet (service parameter 205, service call identification 207) and the
// password sheet (service via the configuration program 206, via a system telephone 208). A
// page writes on OK and Apply; a failed write is shown and keeps the sheet open with the page's
// change, so the next OK or Apply writes again. A page whose read failed writes nothing.
#include <cstring>
#include <memory>

#include "frvtools/md5crypt.h"
#include "frvtools/report.h"
#include "frvtools/service_calls.h"
#include "serviceparams.h"
#include "ui/data_exchange.h"
#include "ui/host.h"
#include "ui/property_sheet.h"

namespace frvserviceparams {

namespace com = platform::com;
namespace ui = platform::ui;

namespace {

ui::ResourceRef own() { return ui::ResourceRef{&module_resources()}; }

// Only the first occurrence of `what` is replaced. A text without the placeholder comes back
// unchanged, so a resource string lacking it is still shown.
std::string Replace(std::string text, const std::string& what, const std::string& with) {
  const size_t at = text.find(what);
  if (at != std::string::npos) text.replace(at, what.size(), with);
  return text;
}

// The leading decimal digits of `text` as a number (0 when there are none).
int LeadingNumber(const std::string& text) {
  long value = 0;
  for (char c : text) {
    // The size test runs before the digit is added, so `value` ends at 1000000009 at most and fits
    // the int returned. "12ab" gives 12.
    if (c < '0' || c > '9' || value > 100000000) break;
    value = value * 10 + (c - '0');
  }
  return static_cast<int>(value);
}

// ---- service parameter (205)

class CSpmPage final : public ui::PropertyPage {
 public:
  CSpmPage(com::ULONG version, uint16_t focus) : PropertyPage(own(), IDD_SPM), version_(version), focus_(focus) {}

 protected:
  bool on_init_dialog() override {
    PropertyPage::on_init_dialog();
    ui::WaitCursor wait;
    try {
      kept_ = ReadServiceParameters();
      // Set only after the read succeeded. on_apply tests it, so a page that never saw the record
      // cannot write an empty one over it.
      read_ = true;
    } catch (const com::ComError& e) {
      frvtools::report_failure(trace_channel(), 0, e);
      return true;  // the controls stay unfilled and nothing is written
    }
    limit_text(IDC_SRNR, 4);
    set_text(IDC_SRNR, FieldText(kept_.record.srnr.tlnrnr, 4));
    limit_text(IDC_TIMEOUT, 2);
    // The record holds 60 times the figure shown: 180 appears as 3, and on_apply multiplies back.
    set_text(IDC_TIMEOUT, std::to_string(kept_.record.timeout / 60));
    if (version_ < 13) {
      show(IDC_DTMF, false);
    } else {
      // Only bit 0 belongs to the box; on_apply carries the other bits through untouched.
      set_check(IDC_DTMF, kept_.record.activemodem & 1);
      // A system that does not hold the remote service answers every bit set: the box shows it
      // and cannot be changed, since a change would not be stored.
      enable(IDC_DTMF, kept_.record.activemodem != -1);
    }
    // Until this point on_command ignores notifications, so filling the controls above does not
    // count as a change by the user.
    ready_ = true;
    return true;
  }
  bool on_set_active() override {
    set_focus(focus_ == 1 ? IDC_TIMEOUT : IDC_SRNR);
    return true;
  }
  bool on_command(int id, unsigned code) override {
    if (ready_ && (((id == IDC_SRNR || id == IDC_TIMEOUT) && code == ui::EN_CHANGE) ||
                   (id == IDC_DTMF && code == ui::BN_CLICKED))) {
      changed_ = true;
      set_modified();
    }
    return false;
  }
  bool on_apply() override {
    // Returning true without a write lets the sheet go on when there is nothing to store.
    if (!changed_ || !read_) return true;
    // The edit starts from the whole record as read, because the write sends the password field
    // and the modem list along with the three values shown here. `kept_` itself stays as it was
    // until the write has succeeded.
    ServiceParameters edited = kept_;
    SetField(edited.record.srnr.tlnrnr, sizeof edited.record.srnr.tlnrnr, text(IDC_SRNR).substr(0, 4));
    // "3" becomes 180. An empty field, or one that does not start with a digit, becomes 0.
    edited.record.timeout = LeadingNumber(text(IDC_TIMEOUT)) * 60;
    // The condition matches on_init_dialog: a hidden or disabled box must not alter the value.
    // Otherwise bit 0 alone follows the box, so 6 with the box ticked becomes 7, and 7 with it
    // cleared becomes 6.
    if (version_ >= 13 && kept_.record.activemodem != -1)
      edited.record.activemodem = (edited.record.activemodem & ~1) | (check_state(IDC_DTMF) == 1 ? 1 : 0);
    ui::WaitCursor wait;
    try {
      WriteServiceParameters(edited);
    } catch (const com::ComError& e) {
      frvtools::report_failure(trace_channel(), 0, e);
      return false;
    }
    kept_ = edited;
    changed_ = false;
    return true;
  }

 private:
  com::ULONG version_;
  uint16_t focus_;
  ServiceParameters kept_;
  bool read_ = false, ready_ = false, changed_ = false;
};

// ---- service call identification (207)

class CSpmCallRnrPage final : public ui::PropertyPage {
 public:
  explicit CSpmCallRnrPage(std::optional<uint16_t> item) : PropertyPage(own(), IDD_CALLRNR), item_(item) {}

 protected:
  bool on_init_dialog() override {
    PropertyPage::on_init_dialog();
    ui::WaitCursor wait;
    unsigned limit = 25;
    try {
      // Three reads, each in its own session. `read_` is set only after the last one, so a failure
      // in any of them disables the controls and blocks the write.
      feature_ = ReadServiceCheck();
      limit = ReadMaxDestinationLength();
      numbers_ = ReadServiceNumbers();
      read_ = true;
    } catch (const com::ComError& e) {
      frvtools::report_failure(trace_channel(), 0, e);
      for (const EntryControls& c : kEntryControls) enable(c.check, false), enable(c.edit, false);
      enable(IDC_CHECKRNR, false);
      return true;
    }
    // A folder row can be turned into an entry only now that the numbers are read. Without an item
    // the focus stays on entry 0.
    if (item_) focus_entry_ = EntryOfItem(numbers_, *item_);
    set_check(IDC_CHECKRNR, feature_.enabled ? 1 : 0);
    for (int i = 0; i < 16; ++i) {
      const vs_servicernrinfo_t& e = numbers_.srnr[i];
      set_check(kEntryControls[i].check, e.enabled ? 1 : 0);
      limit_text(kEntryControls[i].edit, limit);
      set_text(kEntryControls[i].edit, FieldText(e.rnr.zielrnr, sizeof e.rnr.zielrnr));
    }
    // Must follow the loop, since it derives the state of each edit from the check boxes just set.
    Enable();
    return true;
  }
  bool on_set_active() override {
    set_focus(kEntryControls[focus_entry_].check);
    return true;
  }
  bool on_command(int id, unsigned code) override {
    if (!read_) return false;
    for (const EntryControls& c : kEntryControls) {
      if (id == c.edit && code == ui::EN_CHANGE) set_modified();
      // Enable runs first so that the entry's edit follows its box at once.
      if (id == c.check && code == ui::BN_CLICKED) Enable(), set_modified();
    }
    if (id == IDC_CHECKRNR && code == ui::BN_CLICKED) Enable(), set_modified();
    return false;
  }
  // Every number, enabled or not, holds only digits, "*", "?", "/", "-" and blanks.
  void do_data_exchange(ui::DataExchange& dx) override {
    if (!dx.saving() || !read_) return;
    for (const EntryControls& c : kEntryControls) {
      const std::string number = text(c.edit);
      // An empty number passes as well, since nothing outside the set is found in it. "0891*"
      // passes; "0891+" is refused and named in the message.
      if (number.find_first_not_of("0123456789*?/- ") == std::string::npos) continue;
      set_focus(c.edit);
      ui::message_box(handle(), Replace(ui::load_string(IDS_BAD_NUMBER), "%1!s!", number),
                      ui::load_string(IDS_BAD_NUMBER_CAPTION), ui::MB_OK);
      dx.prepare(c.edit);
      dx.fail();
    }
  }
  // Runs on every OK and Apply of a shown page; writes the switch and the numbers when they
  // differ from what the system holds.
  bool on_apply() override {
    if (!read_) return true;
    ui::WaitCursor wait;
    try {
      const vs_bool_t on = check_state(IDC_CHECKRNR) == 1 ? vs_bool_true : vs_bool_false;
      // Both sides are compared as truth values, so a stored "on" with another non-zero value does
      // not cause a write.
      if ((feature_.enabled != 0) != (on != 0)) {
        vs_lminfo_t edited = feature_;
        edited.enabled = on;
        WriteFeature(edited);
        // Updated before the numbers are tried. If their write fails, the next Apply finds the
        // switch already equal and sends only the numbers.
        feature_ = edited;
      }
      // Starting from a copy keeps every byte the page does not edit equal, which the memcmp below
      // relies on.
      vs_servicernrinfovec_t edited = numbers_;
      for (int i = 0; i < 16; ++i) {
        edited.srnr[i].enabled = check_state(kEntryControls[i].check) == 1 ? vs_bool_true : vs_bool_false;
        SetField(edited.srnr[i].rnr.zielrnr, sizeof edited.srnr[i].rnr.zielrnr, text(kEntryControls[i].edit));
      }
      // A bytewise comparison of all 16 entries. SetField zero-fills, so a stored number with
      // leftover bytes behind its end counts as different even when its text is the same.
      if (std::memcmp(&edited, &numbers_, sizeof edited) != 0) {
        WriteServiceNumbers(edited);
        numbers_ = edited;
      }
    } catch (const com::ComError& e) {
      frvtools::report_failure(trace_channel(), 0, e);
      return false;
    }
    return true;
  }

 private:
  // Switch off: every entry disabled; on: the check boxes enabled, each edit with its box.
  void Enable() {
    const bool on = check_state(IDC_CHECKRNR) == 1;
    for (const EntryControls& c : kEntryControls) {
      enable(c.check, on);
      // The check marks themselves are never altered here, so switching the check off and on again
      // brings back the same set of enabled edits.
      enable(c.edit, on && check_state(c.check) == 1);
    }
  }

  std::optional<uint16_t> item_;
  int focus_entry_ = 0;
  vs_lminfo_t feature_{};
  vs_servicernrinfovec_t numbers_{};
  bool read_ = false;
};

// ---- passwords

// The texts of a new password and its confirmation, wiped when the page goes.
struct PasswordPair {
  int edit, confirm;
  // Set by typing in either edit, and cleared once the password is written or found empty. While
  // it is false, the pair is neither checked nor sent.
  bool changed = false;
};

// Shared handling of password pairs. A derived page passes its notifications to Changed, lets
// Check decide in on_kill_active whether the page may be left, and calls Forget after a successful
// write.
class PasswordPageBase : public ui::PropertyPage {
 public:
  using PropertyPage::PropertyPage;
  ~PasswordPageBase() override {
    // The edits are found by their password style rather than by a list of ids, so a password edit
    // added to a derived page's dialog is covered too.
    for (int id : control_ids())
      if (ui::Control* c = find(id); c && (c->style & ui::kStylePassword)) Wipe(c->text);
  }

 protected:
  bool Check(PasswordPair& pair, int minimum) {
    if (!pair.changed) return true;
    std::string password = text(pair.edit), confirmation = text(pair.confirm);
    // The result is kept in a variable so that both local copies are wiped whether the pair is
    // accepted or refused.
    const bool ok = CheckPasswordPair(handle(), password, confirmation, minimum);
    Wipe(password);
    Wipe(confirmation);
    if (!ok) set_focus(pair.edit);
    return ok;
  }
  // Returns whether the notification belonged to this pair, so a page with two pairs can offer it
  // to one after the other.
  bool Changed(PasswordPair& pair, int id, unsigned code) {
    if (code != ui::EN_CHANGE || (id != pair.edit && id != pair.confirm)) return false;
    pair.changed = true;
    set_modified();
    return true;
  }
  // The typed texts go once written.
  void Forget(const PasswordPair& pair) {
    Wipe(ctl(pair.edit).text);
    Wipe(ctl(pair.confirm).text);
  }
};

// Service via the configuration program (206): the system password as its MD5-crypt text in the
// service-parameter record.
class CSpmPasswordPage final : public PasswordPageBase {
 public:
  CSpmPasswordPage() : PasswordPageBase(own(), IDD_PASSWORD) {}

 protected:
  bool on_init_dialog() override {
    PropertyPage::on_init_dialog();
    limit_text(IDC_PW_NEW, 32);
    limit_text(IDC_PW_CONFIRM, 32);
    ui::WaitCursor wait;
    try {
      // The password is one field of the service-parameter record and is written with all of it,
      // so the rest must be read first to be sent back unchanged.
      kept_ = ReadServiceParameters();
      read_ = true;
    } catch (const com::ComError& e) {
      frvtools::report_failure(trace_channel(), 0, e);
      enable(IDC_PW_NEW, false);
      enable(IDC_PW_CONFIRM, false);
    }
    return true;
  }
  bool on_command(int id, unsigned code) override {
    Changed(pair_, id, code);
    return false;
  }
  // The base class is asked only once the pair has been accepted, with at least 5 characters.
  bool on_kill_active() override { return Check(pair_, 5) && PropertyPage::on_kill_active(); }
  bool on_apply() override {
    if (!pair_.changed || !read_) return true;
    std::string password = text(IDC_PW_NEW);
    // CheckPasswordPair accepts two empty texts. They mean that no new password is wanted, so the
    // stored one stays.
    if (password.empty()) {
      pair_.changed = false;
      return true;
    }
    ServiceParameters edited = kept_;
    try {
      std::string crypted = Md5Crypt(password);
      // The plain text goes as soon as the crypted form exists, before the service call starts.
      Wipe(password);
      std::memcpy(edited.record.pwneu.pwcrypted, crypted.data(),
                  std::min(crypted.size(), sizeof edited.record.pwneu.pwcrypted));
      Wipe(crypted);
      ui::WaitCursor wait;
      WriteServiceParameters(edited);
    } catch (const com::ComError& e) {
      // Covers a failure before the wipe above; on a text already emptied it does nothing.
      Wipe(password);
      frvtools::report_failure(trace_channel(), 0, e);
      return false;
    }
    // A second Apply on the open sheet must start from the record the system now holds.
    kept_ = edited;
    pair_.changed = false;
    Forget(pair_);
    return true;
  }

 private:
  ServiceParameters kept_;
  PasswordPair pair_{IDC_PW_NEW, IDC_PW_CONFIRM};
  bool read_ = false;
};

// Service via a system telephone (208): the subscriber-service and system-service passwords, sent
// as typed, the subscriber service first.
class CPWServVudarePage final : public PasswordPageBase {
 public:
  CPWServVudarePage() : PasswordPageBase(own(), IDD_PW_PHONE) {}

 protected:
  bool on_init_dialog() override {
    PropertyPage::on_init_dialog();
    // With the minimum of 4 in on_kill_active, each password is either exactly 4 characters long
    // or left empty.
    for (int id : {IDC_TLN_NEW, IDC_TLN_CONFIRM, IDC_SYS_NEW, IDC_SYS_CONFIRM}) limit_text(id, 4);
    return true;
  }
  bool on_command(int id, unsigned code) override {
    if (!Changed(subscriber_, id, code)) Changed(system_, id, code);
    return false;
  }
  bool on_kill_active() override {
    // The system pair is checked only after the subscriber pair passed, so one message at most
    // appears.
    return Check(subscriber_, 4) && Check(system_, 4) && PropertyPage::on_kill_active();
  }
  bool on_apply() override {
    // A failure in the first call keeps the second from being sent. A pair already sent has
    // `changed` cleared, so a retry after a failure in the second sends only the system password.
    return Send(subscriber_, VS_PWCHOICE_TLNSERVICE) && Send(system_, VS_PWCHOICE_SYSTEMSERVICE);
  }

 private:
  bool Send(PasswordPair& pair, vs_pwchoice_t which) {
    if (!pair.changed) return true;
    std::string password = text(pair.edit);
    if (!password.empty()) {
      try {
        // Declared inside the try block, so the wait cursor has ended before the handler reports
        // the failure.
        ui::WaitCursor wait;
        SetPassword(password, which);
      } catch (const com::ComError& e) {
        Wipe(password);
        frvtools::report_failure(trace_channel(), 0, e);
        return false;
      }
      Wipe(password);
      Forget(pair);
    }
    pair.changed = false;
    return true;
  }

  PasswordPair subscriber_{IDC_TLN_NEW, IDC_TLN_CONFIRM};
  PasswordPair system_{IDC_SYS_NEW, IDC_SYS_CONFIRM};
};

std::string SheetTitle() { return ui::load_string(IDS_SHEET).substr(0, 50); }

}  // namespace

bool CheckPasswordPair(ui::Handle owner, const std::string& password, const std::string& confirmation, int minimum) {
  if (password.empty() && confirmation.empty()) return true;
  std::string message;
  // Length is tested before equality, so a short password gets the length message even when the
  // two differ. With a minimum of 5, "abc" twice is too short, while "abcde" and "abcdf" are a
  // mismatch.
  if (password.size() < static_cast<size_t>(minimum))
    message = Replace(ui::load_string(IDS_PASSWORD_SHORT), "%d", std::to_string(minimum));
  else if (password == confirmation)
    return true;
  else
    message = ui::load_string(IDS_PASSWORD_MISMATCH);
  ui::message_box(owner, message, ui::load_string(IDS_WRONG_INPUT), ui::MB_OK | ui::MB_ICONERROR);
  return false;
}

int ShowPropertiesSheet(com::ULONG version, std::optional<uint16_t> focus_item) {
  ui::PropertySheet sheet(SheetTitle());
  const uint16_t item = focus_item.value_or(0);
  // The page knows only items 0 and 1; any other row, or none, puts the focus on the service
  // number.
  sheet.add_page(ui::make_page_handle(std::make_unique<CSpmPage>(version, item <= 1 ? item : 0), {}));
  if (version >= 2) {
    sheet.add_page(ui::make_page_handle(std::make_unique<CSpmCallRnrPage>(focus_item), {}));
    // Inside the version test because page 1 exists only there. Item 12 opens the sheet on the
    // identification page, item 1 on the first page at the time-out.
    if (item >= kItemSeparator) sheet.set_start_page(1);
  }
  return sheet.do_modal(0);
}

int ShowPasswordSheet(com::ULONG version) {
  ui::PropertySheet sheet(SheetTitle());
  // Versions 2 to 7 get both pages, lower ones only the first, and from 8 on only the telephone
  // page is left.
  if (version <= 7) sheet.add_page(ui::make_page_handle(std::make_unique<CSpmPasswordPage>(), {}));
  if (version >= 2) sheet.add_page(ui::make_page_handle(std::make_unique<CPWServVudarePage>(), {}));
  return sheet.do_modal(0);
}

}  // namespace frvserviceparams
