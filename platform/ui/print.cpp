/*
 * Acts as a printer that draws nothing and writes its operations as text lines to ops_, with fixed
 * 600 dpi A4 measures. Two flags, in_doc_ and in_page_, enforce the order start_doc, start_page,
 * drawing, end_page, end_doc; a call out of turn is logged as refused and fails. Text sizes are
 * estimated from the selected font's height alone, so results do not depend on installed fonts.
 */
#include "ui/print.h"

#include <algorithm>
#include <cstdlib>

#include "ui/window.h"

namespace platform::ui {

namespace {

constexpr int kDpi = 600;
constexpr int kA4Width = 4961;   // 210 mm at 600 dpi
constexpr int kA4Height = 7016;  // 297 mm
constexpr int kOffset = 100;     // unprintable margin on every side
constexpr int kDefaultHeight = 100;

std::string rect_text(const Rect& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
         std::to_string(r.bottom);
}

std::string hex(unsigned v) {
  static const char digits[] = "0123456789abcdef";
  std::string s;
  // The loop body runs once even for 0, which gives "0x0". Digits come out lowest first and are
  // put in front: 0x1F yields 'f', then '1'.
  do {
    s.insert(s.begin(), digits[v & 0xF]);
    v >>= 4;
  } while (v);
  return "0x" + s;
}

}  // namespace

int RecordingPrinter::caps(DeviceCap cap) {
  switch (cap) {
    case DeviceCap::LogPixelsX:
    case DeviceCap::LogPixelsY: return kDpi;
    case DeviceCap::PhysicalWidth: return kA4Width;
    case DeviceCap::PhysicalHeight: return kA4Height;
    case DeviceCap::PhysicalOffsetX:
    case DeviceCap::PhysicalOffsetY: return kOffset;
    // The margin counts on both sides: 4961 - 200 = 4761 across and 7016 - 200 = 6816 down.
    case DeviceCap::HorzRes: return kA4Width - 2 * kOffset;
    case DeviceCap::VertRes: return kA4Height - 2 * kOffset;
  }
  return 0;
}

int RecordingPrinter::create_font(const LogicalFont& font) {
  fonts_.push_back(font);
  // Font numbers start at 1, being the vector's size after the push; 0 stays free for "no font
  // created here", which select_font also accepts.
  const int n = static_cast<int>(fonts_.size());
  ops_.push_back("font " + std::to_string(n) + " " + std::to_string(font.height) + " " + std::to_string(font.weight) +
                 (font.italic ? " italic" : "") + (font.underline ? " underline" : "") + " " + font.face);
  return n;
}

bool RecordingPrinter::select_font(int font) {
  if (font < 0 || font > static_cast<int>(fonts_.size())) return refuse("select " + std::to_string(font));
  font_ = font;
  ops_.push_back("select " + std::to_string(font));
  return true;
}

int RecordingPrinter::line_height() const {
  if (font_ == 0) return kDefaultHeight;
  // A height may be negative, so its absolute value counts; 0 falls back to the default of 100.
  const int h = std::abs(fonts_[static_cast<size_t>(font_ - 1)].height);
  return h ? h : kDefaultHeight;
}

Size RecordingPrinter::text_extent(std::string_view utf8) {
  // Each character counts as half a line height wide: 5 characters at height 100 measure 250 by
  // 100.
  return Size{static_cast<int>(utf8_length(utf8)) * line_height() / 2, line_height()};
}

bool RecordingPrinter::refuse(const std::string& op) {
  ops_.push_back("refused " + op);
  return false;
}

bool RecordingPrinter::fill_rect(const Rect& r, uint32_t colour) {
  if (!in_page_) return refuse("fill");
  ops_.push_back("fill " + rect_text(r) + " " + hex(colour));
  return true;
}

bool RecordingPrinter::line(Point a, Point b) {
  if (!in_page_) return refuse("line");
  ops_.push_back("line " + std::to_string(a.x) + "," + std::to_string(a.y) + " " + std::to_string(b.x) + "," +
                 std::to_string(b.y));
  return true;
}

int RecordingPrinter::draw_text(const Rect& r, std::string_view utf8, unsigned flags) {
  int height = line_height();
  if (!(flags & DT_SINGLELINE) && (flags & DT_WORDBREAK) && r.width() > 0) {
    // At width 1000 and line height 100 a line takes 1000 / 50 = 20 characters, so 45 characters
    // need (45 + 19) / 20 = 3 lines, height 300. The inner max avoids a division by zero at line
    // height 1, the outer one a zero count in a very narrow rectangle.
    const int per_line = std::max(1, r.width() / std::max(1, line_height() / 2));
    const int chars = static_cast<int>(utf8_length(utf8));
    height = std::max(1, (chars + per_line - 1) / per_line) * line_height();
  }
  // Measuring returns before the page check, so it works outside a page and leaves no line in the
  // log.
  if (flags & DT_CALCRECT) return height;
  if (!in_page_) {
    refuse("text");
    return 0;
  }
  ops_.push_back("text " + rect_text(r) + " " + hex(flags) + " " + std::string(utf8));
  return height;
}

bool RecordingPrinter::start_doc(std::string_view name) {
  if (in_doc_) return refuse("start_doc");
  in_doc_ = true;
  finished_ = false;
  ops_.push_back("doc " + std::string(name));
  return true;
}

bool RecordingPrinter::start_page() {
  if (!in_doc_ || in_page_) return refuse("start_page");
  in_page_ = true;
  // start_doc leaves pages_ alone, so numbering runs on across documents.
  ops_.push_back("page " + std::to_string(++pages_));
  return true;
}

bool RecordingPrinter::end_page() {
  if (!in_page_) return refuse("end_page");
  in_page_ = false;
  ops_.push_back("end_page");
  return true;
}

bool RecordingPrinter::end_doc() {
  if (!in_doc_ || in_page_) return refuse("end_doc");
  in_doc_ = false;
  finished_ = true;
  ops_.push_back("end_doc");
  return true;
}

void RecordingPrinter::abort_doc() {
  // Accepted in any state, even with a page open. finished_ keeps the false that start_doc gave
  // it, which tells an aborted document from an ended one.
  in_doc_ = in_page_ = false;
  ops_.push_back("abort");
}

}  // namespace platform::ui
