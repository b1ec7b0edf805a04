// The music-channel sheet: one page (185) over a binding of one channel record, written with
// musikkanal_set on every OK and Apply; the folder's list follows every write that succeeded.
#include <cstdlib>
#include <memory>

#include "channels.h"
#include "ferovan/folder_icons.h"
#include "ferovan/guards.h"
#include "ferovan/record_sheet.h"
#include "frvtools/service_calls.h"
#include "platform/shell/constants.h"
#include "ui/data_exchange.h"
#include "ui/host.h"

namespace frvmusicchannels {

namespace com = platform::com;
namespace shell = platform::shell;
namespace ui = platform::ui;
using frvtools::check_call;
using namespace telvo;

namespace {

ui::ResourceRef own() { return ui::ResourceRef{&module_resources()}; }
std::string Load(int id) { return ui::load_string(id); }

// One byte of the record's text field stays free for the terminating zero, so 19 characters is the
// most a channel text can hold.
constexpr size_t kTextChars = sizeof(Channel::text) - 1;  // 19

// Clearing the whole field first leaves no remains of a longer earlier text and guarantees the
// terminator; a text above 19 characters is cut without notice.
void SetText(Channel& c, const std::string& text) {
  std::memset(c.text, 0, sizeof c.text);
  std::memcpy(c.text, text.data(), std::min(text.size(), kTextChars));
}

// The channel the sheet opened with is the binding's read copy.
struct HeldChannel {
  bool operator()(const Channel& held, Channel& read) const {
    read = held;
    return true;
  }
};

// Writes the channel on every OK and Apply, also when it is unchanged: a listed number is
// replaced, another one added. A refusal by the system or a failed call is shown.
struct WriteChannel {
  bool operator()(const Channel&, const Channel& edited) const {
    ui::WaitCursor wait;
    bool written = false;
    const bool called = frvtools::reported_session<ITelvo>(trace_channel(), 0, [&](ITelvo* t) {
      // The call takes a non-const pointer, so it gets a copy and the binding's edited record
      // cannot change here.
      Channel copy = edited;
      frvtools::TaskBlock<vs_bool_t> done;
      check_call(t->musikkanal_set(&copy, done.out()));
      // A missing answer counts as a refusal, just like an answer other than vs_bool_true.
      written = done && *done == vs_bool_true;
    });
    // The refusal message below is only for a call that went through; a failed call leaves here
    // with the same result, false.
    if (!called) return false;
    if (!written) {
      char text[256] = {};
      Ferovan::FormatResourceString(text, sizeof text, IDS_NOT_WRITTEN, static_cast<int>(edited.kanalnr));
      ui::message_box(0, text, Load(IDS_INPUT_ERROR), ui::MB_OK | ui::MB_ICONWARNING);
    }
    return written;
  }
};

using ChannelBinding = vspi::VspiImpl<Channel, Channel, HeldChannel, WriteChannel, HeldChannel>;

// OK and Apply write the channel; the folder's list follows every write that succeeded, and a
// refused write keeps the sheet open with the list unchanged.
class CMusikkanalSheet final : public Ferovan::RecordSheet<ChannelBinding> {
 public:
  CMusikkanalSheet(std::string caption, ChannelBinding& binding, std::vector<uint32_t> numbers,
                   const Notifier& notify)
      : RecordSheet(std::move(caption), binding), numbers_(std::move(numbers)), notify_(notify) {}

  bool read_failed = false;

 protected:
  bool on_applied() override {
    // The base step comes first: when it reports failure, neither the list nor the folder's
    // windows may change.
    if (!RecordSheet::on_applied()) return false;
    const Channel& channel = *binding().Get(false);
    ChannelList& list = CurrentChannelList();
    // Update decides between replacing and adding. With channel 4 opened and renumbered to 5, no 5
    // is listed, so 5 is added and announced as created, while 4 stays in the list and in the
    // system.
    if (list.Update(channel)) {
      // The selected items are redrawn with the new record.
      if (notify_) {
        for (uint32_t n : numbers_) notify_(static_cast<int32_t>(shell::SHCNE_UPDATEITEM), n);
        notify_(static_cast<int32_t>(shell::SHCNE_UPDATEDIR), std::nullopt);
      }
    } else {
      list.Add(channel);
      if (notify_) notify_(static_cast<int32_t>(shell::SHCNE_CREATE), channel.kanalnr);
    }
    return true;
  }

 private:
  // Numbers of the items selected when the sheet was opened; empty for a new channel.
  std::vector<uint32_t> numbers_;
  Notifier notify_;
};

// Moves one record between the binding and the controls: on_init_dialog fills them,
// do_data_exchange checks them, and on_apply puts their contents back into the binding. It keeps
// references to the sheet and the binding, so both must outlive it.
class CMusikkanalPage final : public ui::PropertyPage {
 public:
  CMusikkanalPage(CMusikkanalSheet& sheet, ChannelBinding& binding)
      : PropertyPage(own(), IDD_CHANNEL), sheet_(sheet), binding_(binding) {}

 protected:
  bool on_init_dialog() override {
    const Channel& r = *binding_.Get(true);
    set_icon(IDC_HEADER_ICON, own(), IDI_CHANNEL);
    ui::WaitCursor wait;
    const bool read = frvtools::reported_session<ITelvo>(trace_channel(), 0, [&](ITelvo* t) {
      vs_musikrealist_t* list = nullptr;
      // The result is checked only after the list has an owner, so the list is freed whichever way
      // check_call leaves.
      const HRESULT hr = t->musikrealist_get(&list);
      Ferovan::CAutoCoTaskMemFreeVarArray<vs_musikrealist_t> held(list);
      check_call(hr);
      if (!list) return;
      for (u_int i = 0; i < list->vs_musikrealist_t_len; ++i) accesses_.push_back(list->vs_musikrealist_t_val[i].rea);
    });
    if (!read) {
      // ready_ is still false on this path, so later checks and on_apply return at once and
      // nothing from the half-filled page reaches the binding.
      sheet_.read_failed = true;
      sheet_.end_sheet(ui::IDCANCEL);
      return true;
    }
    // Without any access the page still opens, but OK cannot succeed, because do_data_exchange
    // insists on a selected access.
    if (accesses_.empty()) {
      ui::message_box(handle(), Load(IDS_NO_ACCESS), Load(IDS_NO_ACCESS_CAPTION), ui::MB_OK | ui::MB_ICONINFORMATION);
      for (int id : {IDC_NUMBER, IDC_TEXT, IDC_INDUSTRY, IDC_HOTEL}) enable(id, false);
    }
    ui::Control& box = ctl(IDC_ACCESS);
    for (const vs_rea_t& a : accesses_) box.add_string(AccessText(a));
    // An access that is not in the box, as with the zero record of a new channel, leaves nothing
    // selected.
    set_cur_sel(IDC_ACCESS, box.find_string_exact(AccessText(r.rea)));
    box.drop_rows = 3 * static_cast<int>(accesses_.size());
    const ChannelList& list = CurrentChannelList();
    const uint32_t maximum = GetMaxMusikkanal();
    const std::optional<uint32_t> free = list.Free(1, maximum);
    limit_text(IDC_NUMBER, 1);
    // An existing channel shows its own number and a new one the lowest free number; the field
    // stays empty when none is free.
    set_text(IDC_NUMBER, r.kanalnr ? std::to_string(r.kanalnr) : free ? std::to_string(*free)
                                                                      : "");
    // Only typing by the user may mark the number as changed, because do_data_exchange skips the
    // range and duplicate checks for an unmodified field.
    ctl(IDC_NUMBER).modified = false;
    limit_text(IDC_TEXT, kTextChars);
    std::string text = TextOf(r);
    // In the hotel version an empty text starts with the free number and a blank: with channels 1
    // and 2 listed it becomes "3 ".
    if (text.empty() && list.IsHotelversion() && free) text = std::to_string(*free) + " ";
    set_text(IDC_TEXT, text);
    // Called directly because on_command ignores change notifications until ready_ is set.
    Functionality();
    ready_ = true;
    return true;
  }

  bool on_command(int id, unsigned code) override {
    if (!ready_) return false;
    if ((id == IDC_HOTEL || id == IDC_INDUSTRY) && code == ui::BN_CLICKED) {
      std::string text = this->text(IDC_TEXT);
      // Hotel adds only what the prefix lacks: "Lobby" becomes "1Lobby" and then "1 Lobby",
      // "1Lobby" gets just the blank, and an empty text becomes "1 ". Industry removes the two
      // characters only if the full prefix is there.
      if (check_state(IDC_HOTEL) == 1) {
        if (text.empty() || text[0] != '1') text.insert(0, "1");
        if (text.size() < 2 || text[1] != ' ') text.insert(1, " ");
      } else if (IsHotelText(text)) {
        text.erase(0, 2);
      }
      // With ready_ off, the change notification from set_text cannot re-enter this handler. The
      // cut matters because a 19-character text grows to 21 with the prefix and then loses its
      // last two characters.
      ready_ = false;
      set_text(IDC_TEXT, text.substr(0, kTextChars));
      ready_ = true;
      Functionality();
      set_modified();
      return true;
    }
    if ((id == IDC_NUMBER || id == IDC_TEXT) && code == ui::EN_CHANGE) {
      Functionality();
      set_modified();
    }
    if (id == IDC_ACCESS && code == ui::CBN_SELCHANGE) set_modified();
    return false;
  }

  // A changed number must lie within 1 and the maximum and must not be another listed channel's
  // (writing it would overwrite that channel); an access must be selected.
  void do_data_exchange(ui::DataExchange& dx) override {
    if (!dx.saving() || !ready_) return;
    if (ctl(IDC_NUMBER).modified) {
      const std::string typed = text(IDC_NUMBER);
      // An empty or non-numeric entry converts to 0 and so fails the range check.
      const unsigned number = static_cast<unsigned>(std::strtoul(typed.c_str(), nullptr, 10));
      const uint32_t maximum = GetMaxMusikkanal();
      char message[256] = {};
      // A maximum of 0 means that no limit is known, and only the lower bound holds: 9 is refused
      // with a maximum of 8 but passes with 0. The channel's own number is exempt from the
      // duplicate check.
      if (number < 1 || (maximum > 0 && number > maximum))
        Ferovan::FormatResourceString(message, sizeof message, IDS_RANGE, 1, static_cast<int>(maximum));
      else if (number != binding_.Get(true)->kanalnr && CurrentChannelList().Has(number))
        Ferovan::FormatResourceString(message, sizeof message, IDS_NUMBER_TAKEN, static_cast<int>(number));
      if (*message) {
        dx.prepare(IDC_NUMBER);
        ui::message_box(handle(), message, Load(IDS_INPUT_ERROR), ui::MB_OK | ui::MB_ICONWARNING);
        dx.fail();
      }
    }
    if (cur_sel(IDC_ACCESS) < 0) {
      dx.prepare(IDC_ACCESS);
      ui::message_box(handle(), Load(IDS_SELECT_ACCESS), Load(IDS_INPUT_ERROR), ui::MB_OK | ui::MB_ICONWARNING);
      dx.fail();
    }
  }

  bool on_apply() override {
    if (!ready_) return true;
    // Starting from the binding's record keeps the fields that this page does not set.
    Channel c = *binding_.Get(true);
    c.kanalnr = static_cast<unsigned>(std::strtoul(text(IDC_NUMBER).c_str(), nullptr, 10));
    const auto& items = ctl(IDC_ACCESS).items;
    const int index = cur_sel(IDC_ACCESS);
    if (index >= 0 && static_cast<size_t>(index) < items.size()) {
      // The address is parsed from the selected item's text, so it does not depend on the box
      // keeping the order of accesses_. For "1 / 3 / 2", strtoul stops after 1, the blank and
      // slash are stepped over, and the next strtoul skips the remaining blank itself before
      // reading 3; 2 follows in the same way.
      const std::string& access = items[static_cast<size_t>(index)].text;
      const char* p = access.c_str();
      char* end = nullptr;
      c.rea.r = static_cast<unsigned>(std::strtoul(p, &end, 10));
      if (*end == ' ') ++end;
      if (*end == '/') ++end;
      c.rea.e = static_cast<unsigned>(std::strtoul(end, &end, 10));
      if (*end == ' ') ++end;
      if (*end == '/') ++end;
      c.rea.a = static_cast<unsigned>(std::strtoul(end, &end, 10));
    }
    c.typ = VS_MUSIKTYP_RADIO;
    SetText(c, text(IDC_TEXT));
    // This only stores the record in the binding; the call to the system is made by WriteChannel.
    binding_.Set(c);
    return true;
  }

 private:
  // Channel 1 shows the mode buttons: Hotel when its text begins with "1" and a blank.
  void Functionality() {
    const bool first = std::strtoul(text(IDC_NUMBER).c_str(), nullptr, 10) == 1 && text(IDC_NUMBER) == "1";
    for (int id : {IDC_MODE_LABEL, IDC_INDUSTRY, IDC_HOTEL}) show(id, first);
    if (first) check_radio(IDC_INDUSTRY, IDC_HOTEL, IsHotelText(text(IDC_TEXT)) ? IDC_HOTEL : IDC_INDUSTRY);
  }

  CMusikkanalSheet& sheet_;
  ChannelBinding& binding_;
  std::vector<vs_rea_t> accesses_;
  // False while the page fills or rewrites its own controls, and for good if the accesses could
  // not be read.
  bool ready_ = false;
};

}  // namespace

// With no numbers the sheet creates a channel from a zeroed record. Otherwise it edits a copy of
// the first number's record, and the other numbers only matter for the redraw after a write. The
// binding is declared before the sheet that refers to it, so it is destroyed after it.
void ShowChannelSheet(ui::Handle owner, const std::vector<uint32_t>& numbers, const Notifier& notify) {
  Channel start{};
  if (!numbers.empty()) start = CurrentChannelList().Get(numbers.front());
  ChannelBinding binding;
  binding.Init(start, true);
  CMusikkanalSheet sheet(Load(numbers.empty() ? IDS_NEW : IDS_SHEET), binding, numbers, notify);
  sheet.add_page(std::make_shared<CMusikkanalPage>(sheet, binding));
  sheet.do_modal(owner);
}

}  // namespace frvmusicchannels
