// The file drop target kit: which drags it takes, the effect the keys and the source allow, and
// what a drop hands on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ferovan/file_drop_target.h"
#include "frvtools/testing/file_list_data.h"
#include "platform/shell/constants.h"

namespace drop_test {
namespace {

namespace com = platform::com;
namespace shell = platform::shell;
using com::E_FAIL;
using com::S_OK;
using frvtools::testing::FileListData;

const platform::ui::ModuleResources kDropModule{"droptest", {}, {}, {}, {}, {}, {}};
using Uploads = std::vector<std::vector<std::string>>;

// Takes "*.pkg" files and records each upload; the system refuses an upload of "/refused.pkg".
class PackageDrop final : public Ferovan::FileDropTarget<PackageDrop> {
 public:
  explicit PackageDrop(Uploads* uploads) : uploads_(uploads) {}
  static const platform::ui::ModuleResources& module_resources() { return kDropModule; }
  static bool Accepts(const std::string& file) { return file.ends_with(".pkg"); }
  com::HRESULT Upload(const std::vector<std::string>& files) {
    uploads_->push_back(files);
    return files.front() == "/refused.pkg" ? com::E_FAIL : S_OK;
  }

 private:
  Uploads* uploads_;
};

// A data object that offers a file list and then cannot give it.
class UnreadableList final : public com::ComObject<UnreadableList, shell::IDataObject> {
 public:
  com::HRESULT query(com::REFIID riid, void** ppv) {
    return com::qi_lookup({com::qi_entry<shell::IDataObject>(this)}, riid, ppv);
  }
  com::HRESULT GetData(shell::FORMATETC*, shell::STGMEDIUM*) override { return com::E_OUTOFMEMORY; }
  com::HRESULT GetDataHere(shell::FORMATETC*, shell::STGMEDIUM*) override { return com::E_NOTIMPL; }
  com::HRESULT QueryGetData(shell::FORMATETC*) override { return S_OK; }
  com::HRESULT GetCanonicalFormatEtc(shell::FORMATETC*, shell::FORMATETC*) override { return com::E_NOTIMPL; }
  com::HRESULT SetData(shell::FORMATETC*, shell::STGMEDIUM*, com::BOOL) override { return com::E_NOTIMPL; }
  com::HRESULT EnumFormatEtc(com::DWORD, shell::IEnumFORMATETC**) override { return com::E_NOTIMPL; }
  com::HRESULT DAdvise(shell::FORMATETC*, com::DWORD, shell::IAdviseSink*, com::DWORD*) override { return com::E_NOTIMPL; }
  com::HRESULT DUnadvise(com::DWORD) override { return com::E_NOTIMPL; }
  com::HRESULT EnumDAdvise(shell::IEnumSTATDATA**) override { return com::E_NOTIMPL; }
};

class FileDropTargetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(PackageDrop::create_instance(nullptr, shell::IDropTarget::iid, target.put_void(), &uploads), S_OK);
  }
  static com::ComPtr<shell::IDataObject> files(std::vector<std::string> names) {
    com::ComPtr<shell::IDataObject> d;
    FileListData::create_instance(nullptr, shell::IDataObject::iid, d.put_void(), std::move(names));
    return d;
  }
  // The effect DragEnter answers for `data` with `keys`, the source allowing copy and move.
  com::DWORD enter(shell::IDataObject* data, com::DWORD keys = 0) {
    com::DWORD effect = shell::DROPEFFECT_COPY | shell::DROPEFFECT_MOVE;
    EXPECT_EQ(target->DragEnter(data, keys, shell::POINTL{}, &effect), S_OK);
    return effect;
  }
  com::ComPtr<shell::IDropTarget> target;
  Uploads uploads;
};

// Every file must be taken: one refused file refuses the whole drag, wherever it stands; a list
// that cannot be read is refused too.
TEST_F(FileDropTargetTest, ADragIsTakenOnlyWhenEveryFileIs) {
  const struct {
    std::vector<std::string> names;
    com::DWORD effect;
  } cases[] = {{{"/a.pkg", "/b.pkg"}, shell::DROPEFFECT_COPY},
               {{"/a.pkg", "/notes.txt"}, shell::DROPEFFECT_NONE},
               {{"/notes.txt", "/a.pkg"}, shell::DROPEFFECT_NONE},
               {{"/a.pkg", "/notes.txt", "/b.pkg"}, shell::DROPEFFECT_NONE}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.names.back() + " of " + std::to_string(c.names.size()));
    EXPECT_EQ(enter(files(c.names).get()), c.effect);
    target->DragLeave();
  }
  com::ComPtr<shell::IDataObject> unreadable;
  UnreadableList::create_instance(nullptr, shell::IDataObject::iid, unreadable.put_void());
  EXPECT_EQ(enter(unreadable.get()), shell::DROPEFFECT_NONE);
  com::DWORD effect = shell::DROPEFFECT_COPY;
  EXPECT_EQ(target->Drop(unreadable.get(), 0, shell::POINTL{}, &effect), E_FAIL);
  EXPECT_TRUE(uploads.empty());
}

// The keys choose the effect, on entering and while the drag moves on: copy, move with Shift,
// copy with Ctrl, nothing with both.
TEST_F(FileDropTargetTest, TheKeysChooseTheEffectWhileTheDragMoves) {
  const auto data = files({"/a.pkg"});
  EXPECT_EQ(enter(data.get()), shell::DROPEFFECT_COPY);
  const struct {
    com::DWORD keys, effect;
  } cases[] = {{shell::MK_SHIFT, shell::DROPEFFECT_MOVE},
               {shell::MK_CONTROL, shell::DROPEFFECT_COPY},
               {shell::MK_SHIFT | shell::MK_CONTROL, shell::DROPEFFECT_NONE},
               {0, shell::DROPEFFECT_COPY}};
  for (const auto& c : cases) {
    com::DWORD effect = shell::DROPEFFECT_COPY | shell::DROPEFFECT_MOVE;
    EXPECT_EQ(target->DragOver(c.keys, shell::POINTL{}, &effect), S_OK);
    EXPECT_EQ(effect, c.effect) << c.keys;
  }
  EXPECT_EQ(enter(data.get(), shell::MK_CONTROL), shell::DROPEFFECT_COPY);
}

// A drop hands the files on with the chosen effect; an effect the source does not allow, or a
// refused drag, hands nothing on and answers no effect, so the source keeps its files.
TEST_F(FileDropTargetTest, ADropHandsOnTheFilesOnlyWithAnEffectTheSourceAllows) {
  const auto good = files({"/a.pkg", "/b.pkg"});
  enter(good.get(), shell::MK_SHIFT);
  com::DWORD effect = shell::DROPEFFECT_COPY;  // the source only lends its files
  EXPECT_EQ(target->Drop(good.get(), shell::MK_SHIFT, shell::POINTL{}, &effect), E_FAIL);
  EXPECT_EQ(effect, shell::DROPEFFECT_NONE);
  EXPECT_TRUE(uploads.empty());

  const auto bad = files({"/notes.txt"});
  enter(bad.get());
  effect = shell::DROPEFFECT_COPY | shell::DROPEFFECT_MOVE;
  EXPECT_EQ(target->Drop(bad.get(), shell::MK_SHIFT, shell::POINTL{}, &effect), E_FAIL);
  EXPECT_EQ(effect, shell::DROPEFFECT_NONE);
  EXPECT_TRUE(uploads.empty());

  enter(good.get(), shell::MK_SHIFT);
  effect = shell::DROPEFFECT_COPY | shell::DROPEFFECT_MOVE;
  EXPECT_EQ(target->Drop(good.get(), shell::MK_SHIFT, shell::POINTL{}, &effect), S_OK);
  EXPECT_EQ(effect, shell::DROPEFFECT_MOVE);
  EXPECT_EQ(uploads, (Uploads{{"/a.pkg", "/b.pkg"}}));

  // An upload that failed answers no effect either: a moving source must not delete its files.
  const auto refused = files({"/refused.pkg"});
  enter(refused.get(), shell::MK_SHIFT);
  effect = shell::DROPEFFECT_COPY | shell::DROPEFFECT_MOVE;
  EXPECT_EQ(target->Drop(refused.get(), shell::MK_SHIFT, shell::POINTL{}, &effect), com::E_FAIL);
  EXPECT_EQ(effect, shell::DROPEFFECT_NONE);
  EXPECT_EQ(uploads.size(), 2u);
}

}  // namespace
}  // namespace drop_test
