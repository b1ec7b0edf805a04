// Printing the list: page breaks and the "n / m" header, column widths, grid lines, a page too
// small for one row, failures inside the job, the print dialogs, and a real PDF file.
#include "frvlistpane/print.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "platform/com/runtime.h"
#include "platform/com/types.h"
#include "platform/shell/constants.h"
#include "platform/shell/folder.h"
#include "platform/shell/notify.h"
#include "platform/shell/strret.h"
#include "ui/scripted_host.h"
#include "ui/window.h"

#ifdef PRINT_TEST_PDF
#include "platform/paths.h"
#include "qtui/frame_driver.h"
#include "qtui/pdf_printer.h"
#include "qtui/qt_host.h"
#endif

namespace {

namespace ui = platform::ui;
using platform::com::E_FAIL;
using platform::com::S_FALSE;
using platform::com::S_OK;

// The recording printer (600 dpi, A4, 100-pixel offsets, 8-point fonts 66 pixels high) holds
// (7016 - 100 - 300 - 596) / 66 = 91 rows below the column heads.
constexpr int kRowsPerPage = 91;

// The language is fixed to English because the tests compare displayed texts such as "List" and
// "too small for one row". TearDown drops that choice again.
class PrintTest : public ::testing::Test {
 protected:
  void SetUp() override { ui::set_language(ui::Lang::En); }
  void TearDown() override { ui::set_language(std::nullopt); }

  // Fills a list view whose cell texts name their own position: row 91, column 2 holds "r91c2", so
  // a recorded text operation can be traced to its cell. Column 1 is the right-aligned one. The
  // returned reference points into window_, so it is valid only as long as the fixture.
  ui::ListControl& list(std::vector<std::string> headers, int rows) {
    ui::ListControl& l = *window_.add(1, ui::Kind::ListView).list;
    for (size_t c = 0; c < headers.size(); ++c)
      l.insert_column(static_cast<int>(c), ui::ListColumn{headers[c], c == 1 ? ui::LVCFMT_RIGHT : ui::LVCFMT_LEFT});
    for (int r = 0; r < rows; ++r) {
      ui::ListRow row;
      for (size_t c = 0; c < headers.size(); ++c) row.texts.push_back("r" + std::to_string(r) + "c" + std::to_string(c));
      l.insert_item(r, std::move(row));
    }
    return l;
  }
  // The recorded operations of page `n` (1-based), from "page n" to its "end_page".
  static std::vector<std::string> page_ops(const ui::RecordingPrinter& p, int n) {
    // The match is on the whole operation, so page 1 is not confused with page 10. The "end_page"
    // entry itself is left out, and a page that was never started gives an empty result, because
    // both iterators then stand at the end.
    const auto& ops = p.ops();
    auto begin = std::find(ops.begin(), ops.end(), "page " + std::to_string(n));
    auto end = std::find(begin, ops.end(), "end_page");
    return {begin, end};
  }
  // Counts operations that contain the text, not occurrences: one operation holding it twice still
  // counts once.
  static int count_with(const std::vector<std::string>& ops, const std::string& part) {
    return static_cast<int>(std::count_if(ops.begin(), ops.end(), [&](const std::string& op) { return op.find(part) != std::string::npos; }));
  }

  ui::ScriptedHost host_;
  // Declared after host_ and before window_. Members are destroyed in reverse order, so the window
  // goes first, then the scope, and the host they rely on last.
  ui::HostScope scope_{host_};
  ui::Window window_;
};

TEST_F(PrintTest, OneRowMoreThanAPageHoldsMakesASecondPageWithThatRow) {
  // 92 rows: r0 to r90 fill the first page and r91 is alone on the second.
  ui::ListControl& l = list({"Name", "Number", "Notice"}, kRowsPerPage + 1);
  ui::RecordingPrinter printer;
  EXPECT_EQ(frvlistpane::PrintList(l, printer, ""), S_OK);
  EXPECT_EQ(printer.pages(), 2);
  EXPECT_TRUE(printer.finished());
  EXPECT_EQ(printer.ops().front().substr(0, 4), "font");
  EXPECT_EQ(count_with(printer.ops(), "doc List"), 1);  // no folder title: "List"

  const auto first = page_ops(printer, 1), second = page_ops(printer, 2);
  EXPECT_EQ(count_with(first, " 1 / 2"), 1);
  EXPECT_EQ(count_with(second, " 2 / 2"), 1);
  // Column heads are text operations too, but "Name" does not end in "c0", so this counts data
  // rows only.
  auto cells_of_column0 = [](const std::vector<std::string>& ops) {
    return std::count_if(ops.begin(), ops.end(), [](const std::string& op) { return op.starts_with("text ") && op.ends_with("c0"); });
  };
  EXPECT_EQ(cells_of_column0(first), kRowsPerPage);
  EXPECT_EQ(cells_of_column0(second), 1);
  EXPECT_EQ(count_with(second, "r91c2"), 1);
  // Two vertical lines (three columns), ending one line below the first row's top (596 + 66).
  EXPECT_EQ(count_with(second, "line "), 3);
  // The trailing space picks out the vertical lines. Text operations on the same height, such as
  // "text 200,464,1058,530", have a comma after 464 and do not match.
  EXPECT_EQ(count_with(second, ",464 "), 2);
  EXPECT_EQ(count_with(second, ",662"), 2 + 3);  // the lines and the row's three cells
  EXPECT_EQ(count_with(first, "line "), 3);
  // The right-aligned column keeps its alignment in heads and cells.
  EXPECT_EQ(count_with(second, "0x8822 r91c1"), 1);
}

TEST_F(PrintTest, ColumnWidthsComeFromThePrintedTexts) {
  ui::ListControl& l = list({"A very long column heading"}, 3);
  ui::RecordingPrinter printer;
  ASSERT_EQ(frvlistpane::PrintList(l, printer, "Systems"), S_OK);
  // The recorded page begins at its "page 1" entry, so the title found in it below is the one
  // drawn on the page, not the name of the print job.
  const auto page = page_ops(printer, 1);
  // 26 characters at 33 pixels from the left edge 200: the header's width, not the cells'.
  EXPECT_EQ(count_with(page, "text 200,464,1058,530 0x8820 A very long column heading"), 1);
  // The cell has the same left and right edges as its head, 200 to 200 + 26 * 33 = 1058, although
  // its own four characters need only 132 pixels. Its top is 596 and its bottom 596 + 66 = 662.
  EXPECT_EQ(count_with(page, "text 200,596,1058,662 0x8820 r0c0"), 1);
  EXPECT_EQ(count_with(page, "line "), 1);  // one column: the head line only
  EXPECT_EQ(count_with(page, "Systems"), 1);
}

TEST_F(PrintTest, AnEmptyListOpensNoPage) {
  ui::ListControl& l = list({"Name"}, 0);
  ui::RecordingPrinter printer;
  // With no rows the job still succeeds and counts as finished; it just has no pages.
  EXPECT_EQ(frvlistpane::PrintList(l, printer, "Empty"), S_OK);
  EXPECT_EQ(printer.pages(), 0);
  EXPECT_TRUE(printer.finished());
}

// A device whose printable area ends right below the column heads, or which refuses a page.
class SmallPrinter : public ui::RecordingPrinter {
 public:
  // The default equals the recording printer's A4 height, so a test that sets only refuse_page
  // keeps the usual 91 rows per page.
  int height = 7016;
  // 1-based number of the start_page call to refuse. The count is raised before the comparison, so
  // 0 never matches and refuses nothing.
  int refuse_page = 0;
  int caps(ui::DeviceCap cap) override {
    return cap == ui::DeviceCap::PhysicalHeight ? height : ui::RecordingPrinter::caps(cap);
  }
  bool start_page() override {
    // Refused calls are counted as well, so only that one attempt fails and later pages go through
    // to the recorder.
    if (++started_ == refuse_page) return false;
    return ui::RecordingPrinter::start_page();
  }

 private:
  int started_ = 0;
};

TEST_F(PrintTest, APageTooSmallForOneRowFailsWithAMessageAndPrintsNothing) {
  ui::ListControl& l = list({"Name"}, 5);
  SmallPrinter printer;
  // The height left for rows is 65 pixels, and 65 / 66 gives 0 rows per page. One more pixel would
  // give 1.
  printer.height = 100 + 300 + 596 + 65;  // one pixel short of a row
  host_.expect_message("too small for one row", ui::IDOK);
  EXPECT_EQ(frvlistpane::PrintList(l, printer, "Tiny"), E_FAIL);
  // No document was started, so the size check has to come before the job is opened on the device.
  EXPECT_EQ(count_with(printer.ops(), "doc "), 0);
}

TEST_F(PrintTest, AFailedPageFailsTheJobAfterItRanToItsEnd) {
  // 183 rows need three pages, and the last one holds only r182.
  ui::ListControl& l = list({"Name"}, 2 * kRowsPerPage + 1);
  SmallPrinter printer;
  printer.refuse_page = 2;
  EXPECT_EQ(frvlistpane::PrintList(l, printer, "Job"), E_FAIL);
  EXPECT_TRUE(printer.finished());
  EXPECT_EQ(count_with(printer.ops(), " 3 / 3"), 0);  // the page number counts printed pages
  // The last row is still printed once: the rows of the refused second page are passed over, not
  // moved on to the third page.
  EXPECT_EQ(count_with(printer.ops(), "r182c0"), 1);
}

TEST_F(PrintTest, ThePrintDialogsDecideWhetherAnythingIsPrinted) {
  ui::ListControl& l = list({"Name"}, 1);
  // Each expect_print supplies the answer to one printer request, in order. A null first answer
  // ends DoPrint with E_FAIL; a printer followed by null gives S_FALSE; only two printers in a row
  // lead to S_OK.
  host_.expect_print([] { return nullptr; });
  EXPECT_EQ(frvlistpane::DoPrint(l, "x", 0), E_FAIL);  // no default printer
  host_.expect_print([] { return std::make_unique<ui::RecordingPrinter>(); });
  host_.expect_print([] { return nullptr; });
  EXPECT_EQ(frvlistpane::DoPrint(l, "x", 0), S_FALSE);  // cancelled
  host_.expect_print([] { return std::make_unique<ui::RecordingPrinter>(); });
  host_.expect_print([] { return std::make_unique<ui::RecordingPrinter>(); });
  EXPECT_EQ(frvlistpane::DoPrint(l, "x", 0), S_OK);
  EXPECT_EQ(frvlistpane::print_title(nullptr), "List");
}

// The desktop of the title test: it names its items, or refuses to.
struct NamingDesktop : platform::com::ComObject<NamingDesktop, platform::shell::IShellFolder> {
  using HWND = platform::shell::HWND;
  using REFIID = platform::com::REFIID;
  using HRESULT = platform::com::HRESULT;
  // An empty name makes GetDisplayNameOf fail, which is how the test plays a desktop that refuses
  // to name an item.
  std::string name;
  explicit NamingDesktop(std::string n) : name(std::move(n)) {}
  // Offers IShellFolder as its only table entry. Of the folder methods only GetDisplayNameOf does
  // any work; the others answer E_NOTIMPL, so a title lookup that depended on them would fail.
  HRESULT query(REFIID riid, void** ppv) {
    return platform::com::qi_lookup({platform::com::qi_entry<platform::shell::IShellFolder>(this)}, riid, ppv);
  }
  HRESULT ParseDisplayName(HWND, platform::shell::IBindCtx*, const platform::com::WCHAR*, platform::com::ULONG*,
                           platform::shell::LPITEMIDLIST*, platform::com::ULONG*) override {
    return platform::com::E_NOTIMPL;
  }
  HRESULT EnumObjects(HWND, platform::com::DWORD, platform::shell::IEnumIDList**) override { return platform::com::E_NOTIMPL; }
  HRESULT BindToObject(platform::shell::LPCITEMIDLIST, platform::shell::IBindCtx*, REFIID, void**) override {
    return platform::com::E_NOTIMPL;
  }
  HRESULT BindToStorage(platform::shell::LPCITEMIDLIST, platform::shell::IBindCtx*, REFIID, void**) override {
    return platform::com::E_NOTIMPL;
  }
  HRESULT CompareIDs(platform::shell::LPARAM, platform::shell::LPCITEMIDLIST, platform::shell::LPCITEMIDLIST) override {
    return platform::com::E_NOTIMPL;
  }
  HRESULT CreateViewObject(HWND, REFIID, void**) override { return platform::com::E_NOTIMPL; }
  HRESULT GetAttributesOf(platform::com::ULONG, platform::shell::LPCITEMIDLIST*, platform::com::ULONG*) override {
    return platform::com::E_NOTIMPL;
  }
  HRESULT GetUIObjectOf(HWND, platform::com::ULONG, platform::shell::LPCITEMIDLIST*, REFIID, platform::com::ULONG*,
                        void**) override {
    return platform::com::E_NOTIMPL;
  }
  HRESULT GetDisplayNameOf(platform::shell::LPCITEMIDLIST, platform::com::DWORD flags, platform::shell::STRRET* out) override {
    if (name.empty()) return E_FAIL;
    // Checks the caller's request from inside the fake: the title has to be asked for in its
    // address bar form. The refusing case returns before this line.
    EXPECT_EQ(flags, platform::shell::SHGDN_FORADDRESSBAR);
    out->uType = platform::shell::STRRET_CSTR;
    // The type set above tells the caller to read cStr. snprintf cuts a name that is too long to
    // the buffer and still terminates it.
    std::snprintf(out->cStr, sizeof out->cStr, "%s", name.c_str());
    return S_OK;
  }
  HRESULT SetNameOf(HWND, platform::shell::LPCITEMIDLIST, const platform::com::WCHAR*, platform::com::DWORD,
                    platform::shell::LPITEMIDLIST*) override {
    return platform::com::E_NOTIMPL;
  }
};

TEST_F(PrintTest, TheTitleIsTheFoldersAddressBarName) {
  // One item ("ABC" payload) below the desktop, then the terminating zero.
  const uint8_t folder[] = {5, 0, 'A', 'B', 'C', 0, 0};
  // The leading 5, 0 is the item's size in little-endian order and includes its own two bytes: 2 +
  // 3 payload bytes. The next size, 0, ends the list.
  const auto* list = reinterpret_cast<platform::shell::LPCITEMIDLIST>(folder);
  // The first round expects the desktop's own name. In the second the desktop refuses, and the
  // title falls back to "List".
  for (const std::string& name : {std::string("PBX-Main"), std::string()}) {
    platform::com::ComPtr<platform::shell::IShellFolder> desktop;
    ASSERT_EQ(NamingDesktop::create_instance(nullptr, platform::shell::IShellFolder::iid, desktop.put_void(), name), S_OK);
    // Set anew in each round and cleared at its end, while the ComPtr still holds the object, so
    // no later code meets a desktop that has gone.
    platform::shell::set_desktop_folder(desktop.get());
    EXPECT_EQ(frvlistpane::print_title(list), name.empty() ? "List" : name);
    platform::shell::set_desktop_folder(nullptr);
  }
}

#ifdef PRINT_TEST_PDF
// Counts the pages it passes on and remembers the last "n / m" text.
class CountingDevice : public ui::PrintDevice {
 public:
  // Keeps only a reference, so the wrapped printer must outlive every forwarded call.
  explicit CountingDevice(ui::PrintDevice& inner) : inner_(inner) {}
  int pages = 0;
  std::string last_numbers;
  int caps(ui::DeviceCap cap) override { return inner_.caps(cap); }
  int create_font(const ui::LogicalFont& f) override { return inner_.create_font(f); }
  bool select_font(int f) override { return inner_.select_font(f); }
  ui::Size text_extent(std::string_view t) override { return inner_.text_extent(t); }
  bool fill_rect(const ui::Rect& r, uint32_t c) override { return inner_.fill_rect(r, c); }
  bool line(ui::Point a, ui::Point b) override { return inner_.line(a, b); }
  int draw_text(const ui::Rect& r, std::string_view t, unsigned f) override {
    // Cell texts and column heads here contain no " / ", so only the page header matches. Each
    // page overwrites the one before, leaving the last page's numbers. The string takes a copy,
    // since the view may not outlast the call.
    if (t.find(" / ") != std::string_view::npos) last_numbers = t;
    return inner_.draw_text(r, t, f);
  }
  bool start_doc(std::string_view n) override { return inner_.start_doc(n); }
  // Counts before asking the inner device, so a page it refused would be counted too.
  bool start_page() override { return ++pages, inner_.start_page(); }
  bool end_page() override { return inner_.end_page(); }
  bool end_doc() override { return inner_.end_doc(); }
  void abort_doc() override { inner_.abort_doc(); }

 private:
  ui::PrintDevice& inner_;
};

// Both PDF tests call this before they create a Qt printer or host.
void start_qt() { platform::qtui::testing::start_offscreen_application("frvlistpane_print_tests"); }

// A folder of the test's own below TMPDIR for the PDF it prints, removed with what it holds.
struct ScratchFolder {
  // Declare it before whatever writes into the folder: locals are destroyed in reverse order, so
  // the tree is removed last.
  const std::string path = platform::make_temp_dir("listprint");
  ~ScratchFolder() { platform::remove_tree(path); }
};

// Counts page objects by searching the raw bytes, which works only while the page dictionaries are
// stored uncompressed and with this exact spacing. A missing or empty file gives an empty text and
// so returns -1, like a file without the PDF signature.
int pdf_pages(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  const std::string text = bytes.str();
  if (text.rfind("%PDF", 0) != 0) return -1;
  int pages = 0;
  // The search text is also the start of "/Type /Pages", the page tree node, so 12 characters are
  // compared to leave those out. One tree node and three pages give four hits and a count of 3.
  for (size_t at = text.find("/Type /Page"); at != std::string::npos; at = text.find("/Type /Page", at + 1))
    pages += text.compare(at, 12, "/Type /Pages") != 0;
  return pages;
}

TEST_F(PrintTest, APdfOfTheListHasThePagesTheLayoutNumbered) {
  start_qt();

  const ScratchFolder dir;
  const std::string path = dir.path + "/list.pdf";
  ui::ListControl& l = list({"Name", "Number", "Notice"}, 250);
  auto pdf = platform::qtui::make_pdf_printer(path);
  CountingDevice counting(*pdf);
  ASSERT_EQ(frvlistpane::PrintList(l, counting, "Systems"), S_OK);
  // The printer is destroyed before its file is read back. From here on counting refers to a
  // printer that is gone, so only its own pages and last_numbers may be used.
  pdf.reset();

  // The real font sizes decide how many rows fit, so no exact count is expected, only that 250
  // rows need more than one page. The checks below then compare the file, the started pages and
  // the printed "n / n" with each other.
  EXPECT_GE(counting.pages, 2);
  EXPECT_EQ(pdf_pages(path), counting.pages);
  EXPECT_EQ(counting.last_numbers, std::to_string(counting.pages) + " / " + std::to_string(counting.pages));
}

// The drawing host prints into the file the environment names, without asking.
TEST_F(PrintTest, TheDrawingHostPrintsIntoTheNamedPdfFile) {
  start_qt();
  const ScratchFolder dir;
  const std::string path = dir.path + "/printed.pdf";
  // The final 1 replaces a value already in the environment. The variable has to be set before
  // DoPrint runs and is removed afterwards so that later tests do not inherit it.
  setenv("OSTIVA_PRINT_TO", path.c_str(), 1);
  platform::qtui::QtHost qt;
  {
    // Puts the Qt host in place of the fixture's scripted one for this block only; the scope ends
    // while qt is still alive.
    ui::HostScope scope(qt);
    EXPECT_EQ(frvlistpane::DoPrint(list({"Name"}, 3), "Systems", 0), S_OK);
  }
  unsetenv("OSTIVA_PRINT_TO");
  EXPECT_EQ(pdf_pages(path), 1);
}
#endif

}  // namespace
