// Printing the list: page layout from the device's resolution and the fonts' measures.
#include "frvlistpane/print.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "frvtools/addresses.h"
#include "frvtools/notify.h"
#include "platform/com/runtime.h"
#include "platform/shell/constants.h"
#include "platform/shell/folder.h"
#include "platform/shell/strret.h"
#include "ui/host.h"
#include "ui/resources.h"

namespace ui = platform::ui;
namespace shell = platform::shell;
using namespace platform::com;

namespace frvlistpane {
namespace {

constexpr int kMargin = 36;     // points, on every side
constexpr int kFontSize = 8;    // points, all three fonts
constexpr uint32_t kBandColour = 0xC0C0C0;
constexpr size_t kMaxTitle = 259;
constexpr size_t kMaxCellText = 1024;
constexpr unsigned kTextFlags = ui::DT_SINGLELINE | ui::DT_NOPREFIX | ui::DT_END_ELLIPSIS;

// "The page is too small for one row of the list." in the interface languages.
constexpr ui::Texts kPageTooSmall{"The printable area of the page is too small for one row of the list.",
                                  "Der druckbare Bereich der Seite ist zu klein für eine Zeile der Liste.",
                                  "La zone imprimable de la page est trop petite pour une ligne de la liste."};
constexpr ui::Texts kPrintCaption{"Print", "Drucken", "Imprimer"};

int mul_div(int a, int b, int c) { return c == 0 ? 0 : static_cast<int>(static_cast<int64_t>(a) * b / c); }

struct Metrics {
  int height = 0, leading = 0, ave_width = 0;
};

struct Column {
  std::string header;
  unsigned align = ui::DT_LEFT;
  int width = 0;
};

class Layout {
 public:
  Layout(ui::ListControl& list, ui::PrintDevice& device) : list_(list), dc_(device) {
    lx_ = dc_.caps(ui::DeviceCap::LogPixelsX);
    ly_ = dc_.caps(ui::DeviceCap::LogPixelsY);
    const int w = dc_.caps(ui::DeviceCap::PhysicalWidth), h = dc_.caps(ui::DeviceCap::PhysicalHeight);
    const int ox = dc_.caps(ui::DeviceCap::PhysicalOffsetX), oy = dc_.caps(ui::DeviceCap::PhysicalOffsetY);
    body_ = make_font(false, body_m_);
    head_ = make_font(true, head_m_);
    page_ = make_font(false, page_m_);
    left_ = x(kMargin) - ox;
    right_ = w - ox - x(kMargin);
    top_ = y(kMargin) - oy;
    lh_ = body_m_.height + body_m_.leading;
    gap_ = 4 * body_m_.ave_width;
    band_ = ui::Rect{left_, top_, right_, top_ + 2 * (page_m_.height + page_m_.leading)};
    ht_ = top_ + 2 * (page_m_.height + page_m_.leading + head_m_.height);
    y0_ = ht_ + head_m_.height + head_m_.leading + body_m_.height;
    rows_per_page_ = lh_ > 0 ? (h - oy - y(kMargin) - y0_) / lh_ : 0;
  }

  int rows_per_page() const { return rows_per_page_; }

  void measure_columns() {
    const int n = list_.column_count();
    columns_.reserve(static_cast<size_t>(n));
    for (int c = 0; c < n; ++c) {
      const ui::ListColumn& lc = list_.column(c);
      Column col;
      col.header = lc.text.substr(0, kMaxCellText);
      const unsigned fmt = lc.fmt & 0x3;
      col.align = fmt == ui::LVCFMT_CENTER ? ui::DT_CENTER : fmt == ui::LVCFMT_RIGHT ? ui::DT_RIGHT : ui::DT_LEFT;
      // The list's own measure picks the widest text cheaply; the printer measures only it.
      std::string widest;
      int widest_px = -1;
      for (int r = 0; r < list_.count(); ++r) {
        std::string text = cell(r, c);
        const int px = list_.string_width(text);
        if (px > widest_px) {
          widest_px = px;
          widest = std::move(text);
        }
      }
      dc_.select_font(body_);
      const int text_w = widest.empty() ? 0 : dc_.text_extent(widest).cx;
      dc_.select_font(head_);
      const int head_w = dc_.text_extent(col.header).cx;
      col.width = std::max(text_w, head_w);
      columns_.push_back(std::move(col));
    }
    dc_.select_font(0);
  }

  // Prints the rows; false when some page step or drawing failed.
  bool print_rows(const std::string& title, uint32_t now) {
    bool ok = true;
    const int rows = list_.count();
    const unsigned pages = static_cast<unsigned>((rows + rows_per_page_ - 1) / rows_per_page_);
    unsigned page = 0;
    int on_page = 0;
    int y = y0_;
    char date[100] = {};
    FrvGetStringFromTimet(date, sizeof date, now, true);
    for (int r = 0; r < rows; ++r) {
      if (on_page == 0) {
        if (dc_.start_page()) {
          ++page;
          ok &= page_head(title, page, pages, date);
          ok &= column_heads();
          y = y0_;
        } else {
          ok = false;
        }
      }
      ++on_page;
      int x = left_;
      dc_.select_font(body_);
      for (size_t c = 0; c < columns_.size(); ++c) {
        const Column& col = columns_[c];
        ok &= dc_.draw_text(ui::Rect{x, y, x + col.width, y + lh_}, cell(r, static_cast<int>(c)), kTextFlags | col.align) > 0;
        x += col.width + gap_;
      }
      dc_.select_font(0);
      if (on_page == rows_per_page_) {
        ok &= grid(on_page);
        ok &= dc_.end_page();
        on_page = 0;
      } else {
        y += lh_;
      }
    }
    if (on_page > 0) {
      ok &= grid(on_page);
      ok &= dc_.end_page();
    }
    return ok;
  }

 private:
  int x(int pt) const { return mul_div(pt, lx_, 72); }
  int y(int pt) const { return mul_div(pt, ly_, 72); }

  int make_font(bool italic, Metrics& m) {
    ui::LogicalFont wanted;
    wanted.height = -mul_div(kFontSize, ly_, 72);
    wanted.weight = 400;
    wanted.italic = italic;
    const int font = dc_.create_font(wanted);
    dc_.select_font(font);
    static constexpr const char* kAlphabet = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    const ui::Size s = dc_.text_extent(kAlphabet);
    m.height = s.cy;
    m.leading = 0;
    m.ave_width = (s.cx / 26 + 1) / 2;
    dc_.select_font(0);
    return font;
  }

  std::string cell(int row, int column) { return list_.item_text(row, column).substr(0, kMaxCellText); }

  bool page_head(const std::string& title, unsigned page, unsigned pages, const char* date) {
    bool ok = dc_.fill_rect(band_, kBandColour);
    dc_.select_font(page_);
    ok &= dc_.draw_text(band_, title, kTextFlags | ui::DT_LEFT) > 0;
    const std::string numbers = std::to_string(page) + " / " + std::to_string(pages);
    ok &= dc_.draw_text(band_, numbers, kTextFlags | ui::DT_RIGHT) > 0;
    ok &= dc_.draw_text(band_, date, kTextFlags | ui::DT_LEFT | ui::DT_BOTTOM) > 0;
    dc_.select_font(0);
    return ok;
  }

  bool column_heads() {
    bool ok = true;
    dc_.select_font(head_);
    int x = left_;
    for (const Column& col : columns_) {
      ok &= dc_.draw_text(ui::Rect{x, ht_, x + col.width, ht_ + lh_}, col.header, kTextFlags | col.align) > 0;
      x += col.width + gap_;
    }
    dc_.select_font(0);
    return ok;
  }

  bool grid(int on_page) {
    const int line_y = ht_ + head_m_.height + (y0_ - ht_ - head_m_.height) / 2;
    bool ok = dc_.line(ui::Point{left_, line_y}, ui::Point{right_, line_y});
    if (columns_.size() >= 2) {
      int x = left_;
      for (size_t c = 0; c + 1 < columns_.size(); ++c) {
        const int at = x + columns_[c].width + gap_ / 2;
        ok &= dc_.line(ui::Point{at, ht_}, ui::Point{at, y0_ + on_page * lh_});
        x += columns_[c].width + gap_;
      }
    }
    return ok;
  }

  ui::ListControl& list_;
  ui::PrintDevice& dc_;
  int lx_ = 0, ly_ = 0;
  int body_ = 0, head_ = 0, page_ = 0;
  Metrics body_m_, head_m_, page_m_;
  int left_ = 0, right_ = 0, top_ = 0, lh_ = 0, gap_ = 0, ht_ = 0, y0_ = 0;
  ui::Rect band_;
  int rows_per_page_ = 0;
  std::vector<Column> columns_;
};

}  // namespace

std::string print_title(shell::LPCITEMIDLIST folder) {
  if (!folder) return kDefaultPrintTitle;
  ComPtr<shell::IShellFolder> parent;
  shell::LPCITEMIDLIST last = nullptr;
  if (FAILED(FrvSHBindToParent(folder, shell::IShellFolder::iid, parent.put_void(), &last)) || !parent)
    return kDefaultPrintTitle;
  shell::STRRET name{};
  if (FAILED(parent->GetDisplayNameOf(last, shell::SHGDN_FORADDRESSBAR, &name))) return kDefaultPrintTitle;
  std::array<char, kMaxTitle + 1> buffer{};
  if (FAILED(shell::StrRetToBufA(&name, last, buffer.data(), buffer.size())) || buffer[0] == '\0')
    return kDefaultPrintTitle;
  return buffer.data();
}

HRESULT PrintList(ui::ListControl& list, ui::PrintDevice& device, const std::string& title, ui::Handle owner) {
  Layout layout(list, device);
  // Without room for one row the page breaks and the page count have no meaning.
  if (layout.rows_per_page() < 1) {
    ui::message_box(owner, kPageTooSmall.in(ui::language()), kPrintCaption.in(ui::language()),
                    ui::MB_OK | ui::MB_ICONERROR);
    return E_FAIL;
  }
  layout.measure_columns();
  const std::string name = title.empty() ? std::string(kDefaultPrintTitle) : title.substr(0, kMaxTitle);
  if (!device.start_doc(name)) return E_FAIL;
  const bool pages_ok = layout.print_rows(name, ui::clock().wall_time());
  if (!device.end_doc()) return E_FAIL;
  return pages_ok ? S_OK : E_FAIL;
}

HRESULT DoPrint(ui::ListControl& list, const std::string& title, ui::Handle owner) {
  if (!ui::host().print_dialog(owner, true)) return E_FAIL;
  std::unique_ptr<ui::PrintDevice> device = ui::host().print_dialog(owner, false);
  if (!device) return S_FALSE;
  return PrintList(list, *device, title, owner);
}

}  // namespace frvlistpane
