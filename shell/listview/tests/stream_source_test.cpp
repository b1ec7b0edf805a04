// Where the view-state stream comes from: the folder's own, else the browser's.
#include <gtest/gtest.h>

#include "ferovan/folder_interfaces.h"
#include "frvlistpane/view_state.h"

namespace com = platform::com;
namespace sh = platform::shell;
using com::HRESULT;
using com::REFIID;
using com::ULONG;

namespace {

// Fakes with only the stream call alive; every other call answers E_NOTIMPL.
struct FakeFolder : Ferovan::IFrvShellFolder2 {
  // When false, QueryInterface refuses IFrvShellFolder2 but still answers the older interfaces,
  // which makes this a folder that has no stream call to offer.
  bool has_level2 = true;
  // Handed back unchanged by GetViewStateStream. A failure code wins over a stream that is set:
  // the caller then gets null.
  HRESULT answer = com::S_OK;
  // Borrowed, not owned: the test's ComPtr keeps the stream alive for longer than this fake.
  com::IStream* stream = nullptr;
  // Overwritten on each call with the mode received, so the test can see that the caller's mode
  // was passed on unchanged.
  uint32_t asked_mode = 99;

  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    *ppv = nullptr;
    // The accepted ids share one pointer, and has_level2 gates only the last of them. With it off,
    // asking for IFrvShellFolder2 ends in E_NOINTERFACE with a null pointer.
    if (riid == com::IUnknown::iid || riid == sh::IShellFolder::iid || riid == Ferovan::IFrvShellFolder::iid ||
        (has_level2 && riid == Ferovan::IFrvShellFolder2::iid)) {
      *ppv = static_cast<Ferovan::IFrvShellFolder2*>(this);
      return com::S_OK;
    }
    return com::E_NOINTERFACE;
  }
  // The counts are constant because the fake is a local variable of the test: Release must not
  // delete it, and unbalanced references would go unnoticed here.
  ULONG AddRef() override { return 1; }
  ULONG Release() override { return 1; }
  // The mode is recorded before the answer is chosen, so a refused call leaves its trace too.
  HRESULT GetViewStateStream(uint32_t mode, com::IStream** out) override {
    asked_mode = mode;
    *out = nullptr;
    if (com::FAILED(answer)) return answer;
    // The caller receives a reference of its own. In the test `got` releases it at the end of each
    // case; without this AddRef the shared stream would lose one reference per case and die while
    // later cases still use it.
    if (stream) stream->AddRef();
    *out = stream;
    return answer;
  }
  HRESULT ParseDisplayName(sh::HWND, sh::IBindCtx*, const com::WCHAR*, ULONG*, sh::LPITEMIDLIST*, ULONG*) override {
    return com::E_NOTIMPL;
  }
  HRESULT EnumObjects(sh::HWND, com::DWORD, sh::IEnumIDList**) override { return com::E_NOTIMPL; }
  HRESULT BindToObject(sh::LPCITEMIDLIST, sh::IBindCtx*, REFIID, void**) override { return com::E_NOTIMPL; }
  HRESULT BindToStorage(sh::LPCITEMIDLIST, sh::IBindCtx*, REFIID, void**) override { return com::E_NOTIMPL; }
  HRESULT CompareIDs(sh::LPARAM, sh::LPCITEMIDLIST, sh::LPCITEMIDLIST) override { return com::E_NOTIMPL; }
  HRESULT CreateViewObject(sh::HWND, REFIID, void**) override { return com::E_NOTIMPL; }
  HRESULT GetAttributesOf(ULONG, sh::LPCITEMIDLIST*, ULONG*) override { return com::E_NOTIMPL; }
  HRESULT GetUIObjectOf(sh::HWND, ULONG, sh::LPCITEMIDLIST*, REFIID, ULONG*, void**) override {
    return com::E_NOTIMPL;
  }
  HRESULT GetDisplayNameOf(sh::LPCITEMIDLIST, com::DWORD, sh::STRRET*) override { return com::E_NOTIMPL; }
  HRESULT SetNameOf(sh::HWND, sh::LPCITEMIDLIST, const com::WCHAR*, com::DWORD, sh::LPITEMIDLIST*) override {
    return com::E_NOTIMPL;
  }
  HRESULT GetListViewColumn(int, Ferovan::LVCOLUMNA*) override { return com::E_NOTIMPL; }
  HRESULT GetListViewItem(sh::LPCITEMIDLIST, Ferovan::LVITEMA*, uintptr_t) override { return com::E_NOTIMPL; }
  HRESULT CreateImageList(Ferovan::HIMAGELIST*, int) override { return com::E_NOTIMPL; }
  HRESULT InstallFolderMenus(sh::HMENU, uint32_t, uint32_t, uint32_t*) override { return com::E_NOTIMPL; }
  HRESULT GetFolderString(uint32_t, char*, uint32_t) override { return com::E_NOTIMPL; }
  HRESULT OnFolderCommand(sh::HWND, uint32_t, sh::LPARAM, bool*) override { return com::E_NOTIMPL; }
  HRESULT InvalidateContent() override { return com::E_NOTIMPL; }
  HRESULT GetToolbarButtons(sh::TBBUTTON**, uint32_t*, int, int, uint32_t, uint32_t*) override {
    return com::E_NOTIMPL;
  }
  HRESULT GetItemColors(sh::LPCITEMIDLIST, int, Ferovan::COLORREF*, Ferovan::COLORREF*) override {
    return com::E_NOTIMPL;
  }
  HRESULT OnCustomDraw(Ferovan::NMLVCUSTOMDRAW*, sh::LPCITEMIDLIST, intptr_t*) override { return com::E_NOTIMPL; }
};

struct FakeBrowser : sh::IShellBrowser {
  com::IStream* stream = nullptr;
  com::DWORD asked_mode = 99;

  // No interface is answered at all, so code under test has to work through the IShellBrowser
  // pointer it was given.
  HRESULT QueryInterface(REFIID, void** ppv) override {
    *ppv = nullptr;
    return com::E_NOINTERFACE;
  }
  ULONG AddRef() override { return 1; }
  ULONG Release() override { return 1; }
  // A missing stream is a failure here, not a success with null. In the "neither" case this E_FAIL
  // matches the result the test expects from OpenViewStateStream.
  HRESULT GetViewStateStream(com::DWORD mode, com::IStream** out) override {
    asked_mode = mode;
    *out = stream;
    if (!stream) return com::E_FAIL;
    stream->AddRef();
    return com::S_OK;
  }
  HRESULT GetWindow(sh::HWND*) override { return com::E_NOTIMPL; }
  HRESULT ContextSensitiveHelp(com::BOOL) override { return com::E_NOTIMPL; }
  HRESULT InsertMenusSB(sh::HMENU, sh::OLEMENUGROUPWIDTHS*) override { return com::E_NOTIMPL; }
  HRESULT SetMenuSB(sh::HMENU, void*, sh::HWND) override { return com::E_NOTIMPL; }
  HRESULT RemoveMenusSB(sh::HMENU) override { return com::E_NOTIMPL; }
  HRESULT SetStatusTextSB(const com::WCHAR*) override { return com::E_NOTIMPL; }
  HRESULT EnableModelessSB(com::BOOL) override { return com::E_NOTIMPL; }
  HRESULT TranslateAcceleratorSB(sh::MSG*, uint16_t) override { return com::E_NOTIMPL; }
  HRESULT BrowseObject(sh::LPCITEMIDLIST, uint32_t) override { return com::E_NOTIMPL; }
  HRESULT GetControlWindow(uint32_t, sh::HWND*) override { return com::E_NOTIMPL; }
  HRESULT SendControlMsg(uint32_t, uint32_t, sh::WPARAM, sh::LPARAM, sh::LPARAM*) override { return com::E_NOTIMPL; }
  HRESULT QueryActiveShellView(sh::IShellView**) override { return com::E_NOTIMPL; }
  HRESULT OnViewWindowActive(sh::IShellView*) override { return com::E_NOTIMPL; }
  HRESULT SetToolbarItems(sh::TBBUTTON*, uint32_t, uint32_t) override { return com::E_NOTIMPL; }
};

// Each case builds a folder and a browser, opens the stream once and compares the result by
// address, which tells the two otherwise equal memory streams apart.
TEST(ViewStateSource, FolderStreamFirstElseBrowserStream) {
  com::ComPtr<com::IStream> folder_stream, browser_stream;
  ASSERT_EQ(com::CreateMemoryStream(folder_stream.put()), com::S_OK);
  ASSERT_EQ(com::CreateMemoryStream(browser_stream.put()), com::S_OK);

  // `want` also decides the expected result code: null stands for E_FAIL, a stream for S_OK.
  struct Case {
    const char* name;
    bool folder_present, level2;
    HRESULT folder_answer;
    bool browser_has_stream;
    com::IStream* want;
  };
  // The rows hold borrowed pointers, so the two ComPtrs above must outlive the loop. In "folder
  // refuses", for instance, the folder holds a stream but answers E_FAIL, and the browser's stream
  // is wanted.
  const Case cases[] = {
      {"folder gives one", true, true, com::S_OK, true, folder_stream.get()},
      {"folder refuses", true, true, com::E_FAIL, true, browser_stream.get()},
      {"folder without the interface", true, false, com::S_OK, true, browser_stream.get()},
      {"no folder", false, true, com::S_OK, true, browser_stream.get()},
      {"neither", true, true, com::E_FAIL, false, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Fresh fakes per case keep asked_mode from carrying over from the case before.
    FakeFolder folder;
    folder.has_level2 = c.level2;
    folder.answer = c.folder_answer;
    // Set even for the cases where the folder refuses or lacks the interface, so that taking its
    // stream by mistake would show as a wrong address.
    folder.stream = folder_stream.get();
    FakeBrowser browser;
    browser.stream = c.browser_has_stream ? browser_stream.get() : nullptr;
    com::ComPtr<com::IStream> got;
    const HRESULT hr = frvlistpane::OpenViewStateStream(c.folder_present ? &folder : nullptr, &browser,
                                                        frvlistpane::kStgmWrite, got.put());
    EXPECT_EQ(hr, c.want ? com::S_OK : com::E_FAIL);
    EXPECT_EQ(got.get(), c.want);
    // Only the source that should have served is checked for the mode. In the "neither" case
    // `want` is null and equals neither stream, so both checks are skipped.
    if (c.want == browser_stream.get()) {
      EXPECT_EQ(browser.asked_mode, frvlistpane::kStgmWrite);
    }
    if (c.want == folder_stream.get()) {
      EXPECT_EQ(folder.asked_mode, frvlistpane::kStgmWrite);
    }
  }
}

}  // namespace
