#include "ui/data_exchange.h"

#include "ui/host.h"
#include "ui/resources.h"
#include "ui_strings.h"

namespace platform::ui {

void DataExchange::prepare(int id) {
  window_.ctl(id);
  last_ = id;
}

void DataExchange::fail() { throw ExchangeFailed(); }

void DataExchange::text(int id, std::string& v) {
  prepare(id);
  if (saving_) {
    v = window_.text(id);
  } else {
    window_.set_text(id, v);
  }
}

void DataExchange::check(int id, int& v) {
  prepare(id);
  if (saving_) {
    v = window_.check_state(id);
  } else {
    window_.set_check(id, v);
  }
}

void DataExchange::radio(int first_id, int& v) {
  prepare(first_id);
  const auto& ids = window_.control_ids();
  bool in_group = false;
  int index = 0;
  if (saving_) v = -1;
  for (int id : ids) {
    Control& c = window_.ctl(id);
    if (id == first_id) {
      in_group = true;
    } else if (in_group && (c.kind() != Kind::Radio || (c.style & kStyleGroup))) {
      break;
    }
    if (!in_group) continue;
    if (saving_) {
      if (c.check == 1 && v < 0) v = index;
    } else {
      c.check = index == v ? 1 : 0;
    }
    ++index;
  }
}

void DataExchange::cb_index(int id, int& v) {
  prepare(id);
  if (saving_) {
    v = window_.cur_sel(id);
  } else {
    window_.set_cur_sel(id, v);
  }
}

void DataExchange::cb_string(int id, std::string& v) {
  prepare(id);
  Control& c = window_.ctl(id);
  if (saving_) {
    v = window_.text(id);
    return;
  }
  const int found = c.find_string(v);
  if (found >= 0) {
    window_.set_cur_sel(id, found);
  } else if (c.kind() == Kind::ComboBox) {
    c.text = v;
  }
}

void DataExchange::ip(int id, uint32_t& v, bool& blank) {
  prepare(id);
  Control& c = window_.ctl(id);
  if (saving_) {
    v = c.address();
    blank = c.ip_blank;
  } else if (blank) {
    window_.clear_address(id);
  } else {
    window_.set_address(id, {static_cast<uint8_t>(v >> 24), static_cast<uint8_t>(v >> 16),
                             static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)});
  }
}

void DataExchange::datetime(int id, int64_t& utc_seconds) {
  prepare(id);
  if (saving_) {
    utc_seconds = window_.ctl(id).datetime;
  } else {
    window_.set_datetime(id, utc_seconds);
  }
}

void DataExchange::max_chars(int id, const std::string& v, size_t n) {
  prepare(id);
  if (!saving_) {
    window_.limit_text(id, n);
    return;
  }
  if (utf8_length(v) <= n) return;
  std::string msg = ui_string(n == 1 ? kStrMaxOneChar : kStrMaxChars);
  if (auto at = msg.find("%1"); at != std::string::npos) msg.replace(at, 2, std::to_string(n));
  message_box(window_.handle(), msg, "", MB_OK | MB_ICONWARNING);
  fail();
}

}  // namespace platform::ui
