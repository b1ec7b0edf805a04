// The message-dialer sheet: five pages over the one message-dialer record. OK and Apply write the
// record when a field differs from what the system holds (creating the message dialer on the
// first write when the system had none); a failed write is shown and keeps the sheet open with
// the change, so the next OK or Apply writes it again.
#include <climits>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <memory>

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

inline constexpr int IDS_NEED_INTEGER = 129;
inline constexpr int IDS_INTEGER_RANGE = 130;

// The radio buttons of `server_access` 0, 1 and 2, and the Connection page's controls that only
// "via ISP" enables.
inline constexpr int kAccessRadios[3] = {245, 244, 252};
inline constexpr int kIspControls[] = {258, 259, 260, 261, 262, 236, 237, 238, 239};
inline constexpr int IDC_POP3 = 235;

enum class Kind { Text, Int, Unsigned };

// One field of the record and the control that edits it.
struct Field {
  int page, id;
  Kind kind;
  size_t offset, size;  // Text: the field's width; numbers: 4
  long long lo = 0, hi = 0;
};

#define MD_TEXT(page, id, member) \
  Field { page, id, Kind::Text, offsetof(vs_mdinfo_t, member), sizeof(vs_mdinfo_t::member) }
const Field kFields[] = {
    MD_TEXT(IDD_MD_GENERAL, 248, mail_from),
    MD_TEXT(IDD_MD_CONN, 236, einwahl_rnr),
    MD_TEXT(IDD_MD_CONN, 237, ppp_auth_user),
    MD_TEXT(IDD_MD_CONN, 238, ppp_auth_password),
    {IDD_MD_CONN, 239, Kind::Int, offsetof(vs_mdinfo_t, standby_time), 4, INT_MIN, INT_MAX},
    MD_TEXT(IDD_MD_SERVER, 242, mail_srv_smtp),
    MD_TEXT(IDD_MD_SERVER, 243, mail_srv_pop3imap),
    MD_TEXT(IDD_MD_SERVER, 245, mail_srv_user),
    MD_TEXT(IDD_MD_SERVER, 246, mail_srv_password),
    MD_TEXT(IDD_MD_MAIL, 249, mail_to),
    MD_TEXT(IDD_MD_MAIL, 252, mail_cc),
    MD_TEXT(IDD_MD_MAIL, 253, mail_subject),
    MD_TEXT(IDD_MD_MAIL, 237, mail_body),
    {IDD_MD_EXPANDED, 240, Kind::Int, offsetof(vs_mdinfo_t, waiting_time), 4, 0, 172800},
    {IDD_MD_EXPANDED, 241, Kind::Unsigned, offsetof(vs_mdinfo_t, max_anz_queued), 4, 1, 500},
};
#undef MD_TEXT

std::string FieldOf(const vs_mdinfo_t& r, const Field& f) {
  const auto* at = reinterpret_cast<const char*>(&r) + f.offset;
  if (f.kind == Kind::Text) return FieldText(at, f.size);
  int32_t v;
  std::memcpy(&v, at, 4);
  return f.kind == Kind::Int ? std::to_string(v) : std::to_string(static_cast<uint32_t>(v));
}

// The number typed in a numeric field, or nothing when it is no integer in the field's range.
std::optional<long long> NumberOf(const std::string& text, const Field& f) {
  if (text.empty() || text.size() > 12) return std::nullopt;
  char* end = nullptr;
  const long long v = std::strtoll(text.c_str(), &end, 10);
  if (*end != '\0' || v < f.lo || v > f.hi) return std::nullopt;
  return v;
}

class CMDSheet final : public ui::PropertySheet {
 public:
  CMDSheet(std::string caption, const vs_mdinfo_t& kept, bool exists, bool read)
      : PropertySheet(std::move(caption)), kept(kept), edited(kept), exists(exists), read(read) {}
  ~CMDSheet() override {
    explicit_bzero(&kept, sizeof kept);
    explicit_bzero(&edited, sizeof edited);
  }

  vs_mdinfo_t kept, edited;  // as the system holds it, as the pages make it
  bool exists, read;

 protected:
  bool on_applied() override {
    if (!read || std::memcmp(&edited, &kept, sizeof edited) == 0) return true;
    ui::WaitCursor wait;
    try {
      WriteMessageDialer(edited, exists);
    } catch (const com::ComError& e) {
      frvtools::report_failure(trace_channel(), 0, e);
      return false;  // the kept record stays, so the next OK or Apply writes again
    }
    exists = true;
    kept = edited;
    return true;
  }
};

class MDPage final : public ui::PropertyPage {
 public:
  MDPage(CMDSheet& sheet, int dialog) : PropertyPage(own(), dialog), sheet_(sheet), dialog_(dialog) {}

 protected:
  bool on_init_dialog() override {
    PropertyPage::on_init_dialog();
    const vs_mdinfo_t& r = sheet_.edited;
    for (const Field& f : kFields) {
      if (f.page != dialog_) continue;
      if (f.kind == Kind::Text) limit_text(f.id, f.size);
      set_text(f.id, FieldOf(r, f));
    }
    if (dialog_ == IDD_MD_CONN) {
      for (int i = 0; i < 3; ++i) set_check(kAccessRadios[i], r.server_access == static_cast<unsigned>(i));
      Enable();
    }
    if (dialog_ == IDD_MD_SERVER) {
      ctl(IDC_POP3).reset_content();
      ctl(IDC_POP3).add_string(ui::load_string(IDS_MD_IMAP));
      ctl(IDC_POP3).add_string(ui::load_string(IDS_MD_POP3));
      set_cur_sel(IDC_POP3, r.pop3 ? 1 : 0);
    }
    ready_ = true;
    return true;
  }
  bool on_command(int id, unsigned code) override {
    if (!ready_) return false;
    const bool edit = code == ui::EN_CHANGE;
    const bool click = code == ui::BN_CLICKED && (id == 245 || id == 244 || id == 252) && dialog_ == IDD_MD_CONN;
    const bool combo = id == IDC_POP3 && dialog_ == IDD_MD_SERVER &&
                       (code == ui::CBN_SELCHANGE || code == ui::CBN_EDITCHANGE);
    if (!edit && !click && !combo) return false;
    changed_ = true;
    set_modified();
    if (dialog_ == IDD_MD_CONN) Enable();
    return false;
  }
  void do_data_exchange(ui::DataExchange& dx) override {
    if (!dx.saving() || !ready_) return;
    for (const Field& f : kFields) {
      if (f.page != dialog_ || f.kind == Kind::Text) continue;
      if (NumberOf(text(f.id), f)) continue;
      dx.prepare(f.id);
      ui::message_box(handle(), RangeText(f), ui::load_string(IDS_MD_SHEET), ui::MB_OK | ui::MB_ICONWARNING);
      dx.fail();
    }
  }
  // Takes the controls' values over into the sheet's record when the page was changed.
  bool on_apply() override {
    if (!changed_) return true;
    vs_mdinfo_t& r = sheet_.edited;
    for (const Field& f : kFields) {
      if (f.page != dialog_) continue;
      char* at = reinterpret_cast<char*>(&r) + f.offset;
      std::string value = text(f.id);
      if (f.kind == Kind::Text) {
        SetField(at, f.size, value.substr(0, f.size));
      } else if (const auto n = NumberOf(value, f)) {
        const int32_t v = static_cast<int32_t>(*n);
        std::memcpy(at, &v, 4);
      }
      Wipe(value);
    }
    if (dialog_ == IDD_MD_CONN)
      for (unsigned i = 0; i < 3; ++i)
        if (check_state(kAccessRadios[i]) == 1) r.server_access = i;
    if (dialog_ == IDD_MD_SERVER && cur_sel(IDC_POP3) >= 0) r.pop3 = cur_sel(IDC_POP3) == 1 ? vs_bool_true : vs_bool_false;
    return true;
  }

 private:
  std::string RangeText(const Field& f) const {
    if (f.kind == Kind::Int && f.lo == INT_MIN) return ui::load_string(IDS_NEED_INTEGER);
    std::string text = ui::load_string(IDS_INTEGER_RANGE);
    for (auto [key, value] : {std::pair{"%1", f.lo}, std::pair{"%2", f.hi}}) {
      const size_t at = text.find(key);
      if (at != std::string::npos) text.replace(at, 2, std::to_string(value));
    }
    return text;
  }
  void Enable() {
    const bool isp = check_state(kAccessRadios[2]) == 1;
    for (int id : kIspControls) enable(id, isp);
  }

  CMDSheet& sheet_;
  int dialog_;
  bool ready_ = false, changed_ = false;
};

}  // namespace

int ShowMessageDialerSheet() {
  vs_mdinfo_t record{};
  bool exists = false, read = false;
  {
    ui::WaitCursor wait;
    try {
      record = ReadMessageDialer();
      exists = read = true;
    } catch (const com::ComError&) {
      try {
        record = ReadMessageDialerDefault();
        read = true;
      } catch (const com::ComError& e) {
        frvtools::report_failure(trace_channel(), 0, e);
      }
    }
  }
  CMDSheet sheet(ui::load_string(IDS_MD_SHEET), record, exists, read);
  explicit_bzero(&record, sizeof record);
  for (int dialog : {IDD_MD_GENERAL, IDD_MD_CONN, IDD_MD_SERVER, IDD_MD_MAIL, IDD_MD_EXPANDED})
    sheet.add_page(ui::make_page_handle(std::make_unique<MDPage>(sheet, dialog), {}));
  return sheet.do_modal(0);
}

}  // namespace frvserviceparams
