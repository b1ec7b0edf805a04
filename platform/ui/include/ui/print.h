// The print device of the window model and a recording printer for tests.
//
// Coordinates are device pixels. A document is start_doc, then pages (start_page ... end_page),
// then end_doc; drawing outside a page is refused.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ui/types.h"

namespace platform::ui {

enum class DeviceCap { LogPixelsX, LogPixelsY, PhysicalWidth, PhysicalHeight, PhysicalOffsetX, PhysicalOffsetY, HorzRes, VertRes };

// The subset of a logical font the system's printing sets.
struct LogicalFont {
  int height = 0;     // negative: character height in pixels; positive: cell height
  int weight = 400;   // 400 normal, 700 bold
  bool italic = false;
  bool underline = false;
  std::string face;
};

struct Size {
  int cx = 0, cy = 0;
  bool operator==(const Size&) const = default;
};

// draw_text flags.
inline constexpr unsigned DT_LEFT = 0x0;
inline constexpr unsigned DT_CENTER = 0x1;
inline constexpr unsigned DT_RIGHT = 0x2;
inline constexpr unsigned DT_VCENTER = 0x4;
inline constexpr unsigned DT_BOTTOM = 0x8;
inline constexpr unsigned DT_WORDBREAK = 0x10;
inline constexpr unsigned DT_SINGLELINE = 0x20;
inline constexpr unsigned DT_NOCLIP = 0x100;
inline constexpr unsigned DT_CALCRECT = 0x400;
inline constexpr unsigned DT_NOPREFIX = 0x800;
inline constexpr unsigned DT_END_ELLIPSIS = 0x8000;

class PrintDevice {
 public:
  virtual int caps(DeviceCap cap) = 0;
  // Creates a font and returns its number (>= 1); select_font makes it current (0: the default).
  virtual int create_font(const LogicalFont& font) = 0;
  virtual bool select_font(int font) = 0;
  virtual Size text_extent(std::string_view utf8) = 0;
  virtual bool fill_rect(const Rect& r, uint32_t colour) = 0;
  virtual bool line(Point from, Point to) = 0;
  // Draws text into `r`; returns the height drawn (DT_CALCRECT measures only).
  virtual int draw_text(const Rect& r, std::string_view utf8, unsigned flags) = 0;
  virtual bool start_doc(std::string_view name) = 0;
  virtual bool start_page() = 0;
  virtual bool end_page() = 0;
  virtual bool end_doc() = 0;
  virtual void abort_doc() = 0;
  virtual ~PrintDevice() = default;
};

// A 600 dpi A4 printer that records every operation as one line of text, e.g.
// "text 100,200,900,260 0x20 Hello" or "page 1". Characters are 0.5 x the font height wide.
class RecordingPrinter : public PrintDevice {
 public:
  int caps(DeviceCap cap) override;
  int create_font(const LogicalFont& font) override;
  bool select_font(int font) override;
  Size text_extent(std::string_view utf8) override;
  bool fill_rect(const Rect& r, uint32_t colour) override;
  bool line(Point from, Point to) override;
  int draw_text(const Rect& r, std::string_view utf8, unsigned flags) override;
  bool start_doc(std::string_view name) override;
  bool start_page() override;
  bool end_page() override;
  bool end_doc() override;
  void abort_doc() override;

  const std::vector<std::string>& ops() const { return ops_; }
  int pages() const { return pages_; }
  bool finished() const { return finished_; }

 private:
  bool refuse(const std::string& op);
  int line_height() const;

  std::vector<std::string> ops_;
  std::vector<LogicalFont> fonts_;
  int font_ = 0;
  bool in_doc_ = false, in_page_ = false, finished_ = false;
  int pages_ = 0;
};

}  // namespace platform::ui
