// Data exchange between a window's controls and its member values, with validation.
//
// do_data_exchange runs a sequence of exchanges; each one first marks its control as the one
// being prepared. A validator that finds a bad value shows its message through the Host and calls
// fail(), which ends the whole exchange: update_data then moves the focus to the last prepared
// control and returns false, so the first failure is the only one the user sees.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "ui/window.h"

namespace platform::ui {

class DataExchange {
 public:
  DataExchange(Window& window, bool saving) : window_(window), saving_(saving) {}

  bool saving() const { return saving_; }
  Window& window() const { return window_; }

  void text(int id, std::string& v);
  void check(int id, int& v);
  // Radio group starting at `first_id`: v is the index of the checked button, -1 for none.
  void radio(int first_id, int& v);
  void cb_index(int id, int& v);
  // Load selects the first item starting with v (the selection stays when none does); save
  // reads the selected item's text (a combo box: its edit text).
  void cb_string(int id, std::string& v);
  // Address a<<24|b<<16|c<<8|d; `blank` is the control's empty state.
  void ip(int id, uint32_t& v, bool& blank);
  void datetime(int id, int64_t& utc_seconds);
  // Load: limits the edit to n characters. Save: a longer value shows "Please enter no more
  // than n characters." and fails.
  void max_chars(int id, const std::string& v, size_t n);

  // Marks `id` as the control a following validator checks; throws std::out_of_range when the
  // window has no such control.
  void prepare(int id);
  int last_prepared() const { return last_; }
  // Ends the exchange as failed (throws ExchangeFailed).
  [[noreturn]] void fail();

 private:
  Window& window_;
  bool saving_;
  int last_ = 0;
};

}  // namespace platform::ui
