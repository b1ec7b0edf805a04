// The print device over a QPrinter (a PDF file or a printer the person chose), painted with
// QPainter. Coordinates are device
// pixels relative to the printable area, as the print device's users expect.
#include "qtui/pdf_printer.h"

#include "printer_device.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>

#include <vector>

namespace platform::qtui {
namespace {

// The painter's activity marks an open document: the first start_page() begins it and end_doc()
// ends it, so one document runs start_doc(), then start_page(), drawing and end_page() for each
// page, then end_doc(). The drawing calls refuse to work between pages.
class PrinterDevice : public ui::PrintDevice {
 public:
  // The printer must not be null, as the reference is bound to it at once; owned_ is declared
  // before printer_ so that it is filled first.
  explicit PrinterDevice(std::unique_ptr<QPrinter> printer) : owned_(std::move(printer)), printer_(*owned_) {}

  // The offsets are the unprintable margin: a left margin of 5 mm at 600 dpi gives a
  // PhysicalOffsetX of about 118 pixels.
  int caps(ui::DeviceCap cap) override {
    const QRect paper = printer_.paperRect(QPrinter::DevicePixel).toRect();
    const QRect page = printer_.pageRect(QPrinter::DevicePixel).toRect();
    switch (cap) {
      case ui::DeviceCap::LogPixelsX: return printer_.logicalDpiX();
      case ui::DeviceCap::LogPixelsY: return printer_.logicalDpiY();
      case ui::DeviceCap::PhysicalWidth: return paper.width();
      case ui::DeviceCap::PhysicalHeight: return paper.height();
      case ui::DeviceCap::PhysicalOffsetX: return page.x() - paper.x();
      case ui::DeviceCap::PhysicalOffsetY: return page.y() - paper.y();
      case ui::DeviceCap::HorzRes: return page.width();
      case ui::DeviceCap::VertRes: return page.height();
    }
    return 0;
  }

  // The number returned is the font's place in fonts_ plus one, as 0 stands for the default font.
  // The sign of the height is dropped, so -40 and 40 both give 40 pixels, and 0 becomes 1. Weights
  // below 700 are drawn as normal.
  int create_font(const ui::LogicalFont& wanted) override {
    QFont font(wanted.face.empty() ? QStringLiteral("DejaVu Sans") : QString::fromStdString(wanted.face));
    font.setPixelSize(std::max(1, wanted.height < 0 ? -wanted.height : wanted.height));
    font.setWeight(wanted.weight >= 700 ? QFont::Bold : QFont::Normal);
    font.setItalic(wanted.italic);
    font.setUnderline(wanted.underline);
    fonts_.push_back(font);
    return static_cast<int>(fonts_.size());
  }

  // 0 goes back to the default font; an unknown number leaves the selection as it was. Before the
  // first page there is no active painter, so only the number is kept and draw_text() applies it.
  bool select_font(int font) override {
    if (font < 0 || font > static_cast<int>(fonts_.size())) return false;
    font_ = font;
    if (painter_.isActive()) painter_.setFont(current());
    return true;
  }

  // Measured against the printer, not the screen, so the sizes are in its pixels. This works
  // outside a page too; an empty text has width 0 and the font's full height.
  ui::Size text_extent(std::string_view utf8) override {
    const QFontMetrics fm(current(), &printer_);
    const QString text = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
    return ui::Size{fm.horizontalAdvance(text), fm.height()};
  }

  // The lowest byte of the colour is red: 0x0000FF fills red, 0xFF0000 blue.
  bool fill_rect(const ui::Rect& r, uint32_t colour) override {
    if (!in_page_) return false;
    painter_.fillRect(QRect(r.left, r.top, r.width(), r.height()),
                      QColor(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF));
    return true;
  }

  bool line(ui::Point a, ui::Point b) override {
    if (!in_page_) return false;
    painter_.drawLine(a.x, a.y, b.x, b.y);
    return true;
  }

  // With DT_CALCRECT only the font's height comes back, also outside a page, and nothing is drawn.
  // Right wins over centre, and bottom over vertical centre, when both flags are given.
  int draw_text(const ui::Rect& r, std::string_view utf8, unsigned flags) override {
    const QFontMetrics fm(current(), &printer_);
    if (flags & ui::DT_CALCRECT) return fm.height();
    if (!in_page_) return 0;
    int align = (flags & ui::DT_RIGHT) ? Qt::AlignRight : (flags & ui::DT_CENTER) ? Qt::AlignHCenter : Qt::AlignLeft;
    align |= (flags & ui::DT_BOTTOM) ? Qt::AlignBottom : (flags & ui::DT_VCENTER) ? Qt::AlignVCenter : Qt::AlignTop;
    QString text = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
    if (flags & ui::DT_END_ELLIPSIS) text = fm.elidedText(text, Qt::ElideRight, r.width());
    painter_.setFont(current());
    painter_.drawText(QRect(r.left, r.top, r.width(), r.height()), align, text);
    return fm.height();
  }

  // Nothing is opened yet; the name has to be set before the painter begins on the printer.
  bool start_doc(std::string_view name) override {
    if (painter_.isActive()) return false;
    printer_.setDocName(QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())));
    first_page_ = true;
    return true;
  }

  bool start_page() override {
    if (in_page_) return false;
    if (first_page_) {
      if (!painter_.begin(&printer_)) return false;
      first_page_ = false;
    } else if (!printer_.newPage()) {
      return false;
    }
    // Set on each page and only after begin(), which resets the painter's pen. The width grows
    // with the resolution: 600 dpi gives 4 pixels, and anything below 288 gives 1.
    painter_.setPen(QPen(Qt::black, std::max(1, printer_.logicalDpiX() / 144)));
    in_page_ = true;
    return true;
  }

  // The sheet is not ejected here: the next start_page() asks for a new one, so the last page is
  // not followed by a blank one.
  bool end_page() override {
    if (!in_page_) return false;
    in_page_ = false;
    return true;
  }

  bool end_doc() override {
    if (in_page_) return false;
    // A document without pages writes no file, as a printer ejects nothing for it.
    if (!painter_.isActive()) return true;
    return painter_.end();
  }

  void abort_doc() override {
    if (painter_.isActive()) printer_.abort();
    in_page_ = false;
  }

 private:
  // Font 1 is fonts_[0].
  QFont current() const { return font_ > 0 ? fonts_[static_cast<size_t>(font_ - 1)] : QFont(QStringLiteral("DejaVu Sans")); }

  std::unique_ptr<QPrinter> owned_;
  QPrinter& printer_;
  QPainter painter_;
  std::vector<QFont> fonts_;
  int font_ = 0;
  bool in_page_ = false, first_page_ = true;
};

}  // namespace

std::unique_ptr<ui::PrintDevice> make_printer_device(std::unique_ptr<QPrinter> printer) {
  return std::make_unique<PrinterDevice>(std::move(printer));
}

// The margins shrink the printable area, so coordinate 0,0 lies 5 mm inside the A4 sheet.
std::unique_ptr<ui::PrintDevice> make_pdf_printer(const std::string& path, int dpi) {
  auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
  printer->setResolution(dpi);
  printer->setOutputFormat(QPrinter::PdfFormat);
  printer->setOutputFileName(QString::fromStdString(path));
  printer->setPageSize(QPageSize(QPageSize::A4));
  printer->setPageMargins(QMarginsF(5, 5, 5, 5), QPageLayout::Millimeter);
  return make_printer_device(std::move(printer));
}

}  // namespace platform::qtui
