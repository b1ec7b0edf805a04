// The list view's life (window creation, the open-view count and closing the connections), its
// view ids, and its list control: columns, sorting, header marks, stored column state, label
// editing and the rows' answers to change notifications.
#include "view_fixture.h"

namespace listpane_test {
namespace {

using frvlistpane::OpenViewCount;

TEST_F(ViewTest, ClosingTheLastOfTwoViewsClosesTheConnectionsOnce) {
  auto first = open(folder_.get(), browser_.get());
  auto second = open(folder_.get(), browser_.get());
  EXPECT_EQ(OpenViewCount(), 2);
  first->DestroyViewWindow();
  EXPECT_EQ(manager_->logoffs, 0);
  second->DestroyViewWindow();
  EXPECT_EQ(manager_->logoffs, 1);
  EXPECT_EQ(OpenViewCount(), 0);
}

TEST_F(ViewTest, OnlyViewsWhoseWindowWasMadeCount) {
  // A browser without a window: creation fails and must not hold the count up.
  auto broken = frvtools::testing::make_fake<FakeBrowser>();
  broken->has_window = false;
  HRESULT hr = S_OK;
  auto failed = open(folder_.get(), broken.get(), &hr);
  EXPECT_EQ(hr, com::E_FAIL);
  EXPECT_EQ(failed->view_window(), nullptr);
  EXPECT_EQ(OpenViewCount(), 0);

  // Before Initialize: E_UNEXPECTED and no window either.
  ComPtr<Ferovan::IFrvShellView> bare;
  ASSERT_EQ(com::CoCreateInstance(frvlistpane::CLSID_FrvShellListView, nullptr, com::CLSCTX_INPROC_SERVER,
                                  Ferovan::IFrvShellView::iid, bare.put_void()),
            S_OK);
  sh::HWND window = 99;
  EXPECT_EQ(bare->CreateViewWindow3(browser_.get(), nullptr, 0, 0, 0, 0, nullptr, nullptr, &window),
            com::E_UNEXPECTED);
  EXPECT_EQ(window, 0u);
  EXPECT_EQ(OpenViewCount(), 0);

  auto good = open(folder_.get(), browser_.get());
  good->DestroyViewWindow();
  EXPECT_EQ(manager_->logoffs, 1);
  failed->DestroyViewWindow();  // its window never existed: nothing more to close
  EXPECT_EQ(manager_->logoffs, 1);
}

TEST_F(ViewTest, ReleasingAnOpenViewStillClosesTheConnections) {
  auto view = open(folder_.get(), browser_.get());
  EXPECT_EQ(OpenViewCount(), 1);
  view.reset();
  EXPECT_EQ(OpenViewCount(), 0);
  EXPECT_EQ(manager_->logoffs, 1);
}

TEST_F(ViewTest, TheWindowCarriesTheViewAndItsClass) {
  auto view = open(folder_.get(), browser_.get());
  ui::Window* window = view->view_window();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->class_name(), "NUV View");
  EXPECT_EQ(window->parent(), &browser_->frame);
  EXPECT_EQ(window->user_data, reinterpret_cast<uintptr_t>(static_cast<com::IUnknown*>(
                                   static_cast<Ferovan::IFrvShellView*>(view.get()))));
  // The options ask for a fresh read when a folder opens.
  EXPECT_EQ(folder_->invalidations, 1);
  view->DestroyViewWindow();
}

// The window takes drops through the target of the folder's own item as its parent gives it
// (a file-system folder below another, a group of the catalogue); where the parent gives none
// (the system folder answers E_NOTIMPL for Backup and Software) through the folder's own.
TEST_F(ViewTest, TheWindowTakesDropsThroughTheTargetOfTheFolderItselfWhateverItsParentAnswers) {
  struct Case {
    const char* folder;
    HRESULT parent_answer;  // the parent's answer when it gives no target
    bool parent_gives, folder_gives;
    int registered;  // 0: none, 1: the parent's, 2: the folder's own
  };
  const Case cases[] = {
      {"a file-system folder, a catalogue group", S_OK, true, false, 1},
      {"Backup, Software (the system folder answers E_NOTIMPL)", com::E_NOTIMPL, false, true, 2},
      {"a catalogue top level, whose parent knows no such item", com::E_INVALIDARG, false, true, 2},
      {"a folder both offer one for", S_OK, true, true, 1},
      {"a folder that takes no drops", com::E_NOINTERFACE, false, false, 0},
  };
  auto parent = frvtools::testing::make_fake<FakeFolder>();
  sh::set_desktop_folder(parent.get());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder);
    auto folder = frvtools::testing::make_fake<FakeFolder>();
    parent->item_drop = c.parent_gives ? frvtools::testing::make_fake<FakeDrop>() : ComPtr<FakeDrop>{};
    parent->item_drop_answer = c.parent_answer;
    folder->own_drop = c.folder_gives ? frvtools::testing::make_fake<FakeDrop>() : ComPtr<FakeDrop>{};
    auto view = open(folder.get(), browser_.get());
    ASSERT_TRUE(view && view->view_window());
    const sh::HWND window = view->view_window()->handle();
    const sh::IDropTarget* expected = c.registered == 1   ? parent->item_drop.get()
                                      : c.registered == 2 ? folder->own_drop.get()
                                                          : nullptr;
    EXPECT_EQ(sh::drop_target_of(window).get(), expected);
    if (c.registered == 2) EXPECT_EQ(folder->drop_owner, window);
    view->DestroyViewWindow();
    EXPECT_EQ(sh::drop_target_of(window).get(), nullptr);
  }
  sh::set_desktop_folder(nullptr);
}

TEST_F(ViewTest, GetViewNamesFourViewsAndTheCurrentOne) {
  auto view = open(folder_.get(), browser_.get());
  struct Case {
    uint32_t view;
    HRESULT result;
    uint32_t mode;
  } cases[] = {
      {0, S_OK, 1}, {1, S_OK, 2}, {2, S_OK, 3}, {3, S_OK, 4}, {4, com::E_FAIL, 0}, {7, com::E_UNEXPECTED, 0},
      {frvlistpane::SV2GV_DEFAULTVIEW, S_OK, 4}, {frvlistpane::SV2GV_CURRENTVIEW, S_OK, 4},
  };
  for (const Case& c : cases) {
    com::GUID vid{};
    EXPECT_EQ(view->GetView(&vid, c.view), c.result) << c.view;
    if (c.result == S_OK) {
      EXPECT_EQ(frvlistpane::ViewModeFromVid(&vid), c.mode) << c.view;
    }
  }
  view->DestroyViewWindow();
}

TEST_F(ViewTest, StylesAreFixedOnceTheControlExists) {
  ComPtr<Ferovan::IFrvShellView> view;
  ASSERT_EQ(com::CoCreateInstance(frvlistpane::CLSID_FrvShellListView, nullptr, com::CLSCTX_INPROC_SERVER,
                                  Ferovan::IFrvShellView::iid, view.put_void()),
            S_OK);
  ASSERT_EQ(view->Initialize(folder_.get(), as_list(kFolderList)), S_OK);
  // The view type bits and full-row selection are never taken from the folder.
  EXPECT_EQ(view->SetListViewStyle(0, frvlistpane::LVS_EDITLABELS | frvlistpane::LVS_LIST), S_OK);
  EXPECT_EQ(view->SetListViewExStyle(0, frvlistpane::LVS_EX_FULLROWSELECT), S_OK);
  sh::FOLDERSETTINGS settings{sh::FVM_DETAILS, 0};
  sh::HWND window = 0;
  ASSERT_EQ(view->CreateViewWindow(nullptr, &settings, browser_.get(), nullptr, &window), S_OK);
  auto* list_view = static_cast<CShellListView*>(view.get());
  EXPECT_EQ(list_view->list_style() & frvlistpane::LVS_TYPEMASK, frvlistpane::LVS_REPORT);
  EXPECT_TRUE(list_view->list()->style.edit_labels);
  EXPECT_FALSE(list_view->list()->style.full_row_select);
  EXPECT_EQ(view->SetListViewStyle(0, frvlistpane::LVS_SINGLESEL), com::E_UNEXPECTED);
  EXPECT_FALSE(list_view->list()->style.single_sel);
  EXPECT_EQ(view->CreateViewWindow(nullptr, nullptr, browser_.get(), nullptr, &window), com::E_INVALIDARG);
  view->DestroyViewWindow();
}

TEST_F(ViewTest, RowsSortByTheShortInTheLowWordOfCompareIDs) {
  auto view = open(folder_.get(), browser_.get());
  // The folder's answers carry a high word; a reading of the whole 32-bit value would leave
  // the enumeration order.
  EXPECT_EQ(rows(*view.get()), (std::vector<std::string>{"alpha", "beta", "gamma"}));
  EXPECT_EQ(view->list()->item_text(0, 2), "alpha/2");
  EXPECT_EQ(view->list()->column_count(), 3);
  EXPECT_EQ(view->list()->column(1).text, "Column 1");
  view->DestroyViewWindow();
}

// The rows come in order as a stable sort puts them (equal rows keep the enumeration's order),
// and a list that comes nearly in order, or in reverse, costs about one comparison per row.
TEST_F(ViewTest, TheFillSortsStablyWithFewComparisonsForListsNearlyInOrder) {
  struct Case {
    std::vector<std::string> names;
    size_t chars;  // compared characters (0: whole names)
    std::vector<std::string> sorted;
  } cases[] = {
      {{"b1", "a1", "b2", "a2", "a3", "c1", "b3"}, 1, {"a1", "a2", "a3", "b1", "b2", "b3", "c1"}},
      {{"e", "d", "c", "b", "a"}, 0, {"a", "b", "c", "d", "e"}},
      // Equal rows in a falling run are no reversed run: they keep their order.
      {{"b2", "b1", "a1"}, 1, {"a1", "b2", "b1"}},
      {{"c", "a", "b", "b", "a"}, 0, {"a", "a", "b", "b", "c"}},
      {{"only"}, 0, {"only"}},
      {{}, 0, {}},
  };
  // Pairs, keys made once per row (no pair asked), and keys that fail (pairs again): one order,
  // and its reverse after a second click on the column.
  for (const HRESULT keys : {com::E_NOTIMPL, S_OK, com::E_FAIL})
    for (const Case& c : cases) {
      folder_->names = c.names;
      folder_->compare_chars = c.chars;
      folder_->sort_keys = keys;
      folder_->compares = folder_->key_calls = 0;
      auto view = open(folder_.get(), browser_.get());
      EXPECT_EQ(rows(*view.get()), c.sorted) << ::testing::PrintToString(c.names) << keys;
      if (keys == S_OK) {
        EXPECT_EQ(folder_->compares, 0);
      } else if (c.names.size() > 1) {
        EXPECT_GT(folder_->compares, 0);
      }
      EXPECT_EQ(folder_->key_calls, c.names.size() > 1 ? 1 : 0);
      view->list()->column_click(0);
      std::vector<std::string> down = rows(*view.get());
      std::reverse(down.begin(), down.end());
      // Equal rows keep the enumeration's order both ways.
      if (c.chars == 0) {
        EXPECT_EQ(down, c.sorted) << ::testing::PrintToString(c.names) << keys;
      }
      if (c.chars == 1 && c.names.size() == 7) {
        EXPECT_EQ(rows(*view.get()), (std::vector<std::string>{"c1", "b1", "b2", "b3", "a1", "a2", "a3"})) << keys;
      }
      view->DestroyViewWindow();
    }
  folder_->sort_keys = com::E_NOTIMPL;
  // 200 rows in order but for one out of place, and 200 in reverse.
  folder_->compare_chars = 0;
  std::vector<std::string> near, reverse;
  for (int i = 0; i < 200; ++i) near.push_back("r" + std::to_string(1000 + i));
  std::swap(near[50], near[51]);
  for (int i = 199; i >= 0; --i) reverse.push_back("r" + std::to_string(1000 + i));
  for (const auto& names : {near, reverse}) {
    folder_->names = names;
    folder_->compares = 0;
    auto view = open(folder_.get(), browser_.get());
    const std::vector<std::string> shown = rows(*view.get());
    EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end()));
    EXPECT_EQ(shown.size(), 200u);
    EXPECT_LT(folder_->compares, 2 * 200 + 20);  // a full sort asks about 1,500
    view->DestroyViewWindow();
  }
}

TEST_F(ViewTest, ClickingAColumnTwiceSortsBothWaysWithItsHeaderMark) {
  auto view = open(folder_.get(), browser_.get());
  ui::ListControl& list = *view->list();
  EXPECT_EQ(list.column(0).bitmap, 0);  // the first sort has no mark

  list.column_click(1);
  EXPECT_EQ(list.column(1).bitmap, frvlistpane::IDB_SORT_UP);
  EXPECT_EQ(rows(*view.get()), (std::vector<std::string>{"alpha", "beta", "gamma"}));
  list.column_click(1);
  EXPECT_EQ(list.column(1).bitmap, frvlistpane::IDB_SORT_DOWN);
  EXPECT_TRUE(list.column(1).fmt & ui::HDF_BITMAP_ON_RIGHT);
  EXPECT_EQ(rows(*view.get()), (std::vector<std::string>{"gamma", "beta", "alpha"}));

  list.column_click(2);
  EXPECT_EQ(list.column(1).bitmap, 0);
  EXPECT_FALSE(list.column(1).fmt & ui::HDF_BITMAP);
  EXPECT_EQ(list.column(2).bitmap, frvlistpane::IDB_SORT_UP);
  EXPECT_EQ(rows(*view.get()), (std::vector<std::string>{"alpha", "beta", "gamma"}));
  view->DestroyViewWindow();
}

// The list made again (a refresh) and the rows read again keep the order a person chose, with
// its mark, and the rows they selected, by their items wherever those now stand.
TEST_F(ViewTest, TheOrderChosenAndTheSelectedItemsOutliveARefreshAndARefill) {
  auto view = open(folder_.get(), browser_.get());
  view->list()->column_click(1);
  view->list()->column_click(1);
  view->list()->user_select(1);
  ASSERT_EQ(rows(*view.get()), (std::vector<std::string>{"gamma", "beta", "alpha"}));
  auto selected = [&] {
    std::vector<std::string> out;
    const ui::ListControl& list = *view->list();
    for (int r = list.next_selected(-1); r >= 0; r = list.next_selected(r)) out.push_back(rows(*view.get())[r]);
    return out;
  };
  folder_->names = {"beta", "alpha", "gamma", "delta"};
  ASSERT_EQ(view->Refresh(), S_OK);
  EXPECT_EQ(rows(*view.get()), (std::vector<std::string>{"gamma", "delta", "beta", "alpha"}));
  EXPECT_EQ(view->list()->column(1).bitmap, frvlistpane::IDB_SORT_DOWN);
  EXPECT_EQ(view->list()->column(0).bitmap, 0);
  EXPECT_EQ(selected(), std::vector<std::string>{"beta"});
  EXPECT_TRUE(view->list()->item_state(2) & ui::LVIS_FOCUSED);
  folder_->names = {"alpha", "beta"};
  ASSERT_TRUE(view->FillList());
  EXPECT_EQ(rows(*view.get()), (std::vector<std::string>{"beta", "alpha"}));
  EXPECT_EQ(selected(), std::vector<std::string>{"beta"});
  // The selected item gone, nothing is selected.
  folder_->names = {"alpha"};
  ASSERT_EQ(view->Refresh(), S_OK);
  EXPECT_TRUE(selected().empty());
  view->DestroyViewWindow();
}

TEST_F(ViewTest, AFolderWithoutColumnsKeepsTheOldControl) {
  auto view = open(folder_.get(), browser_.get());
  ui::ListControl* before = view->list();
  folder_->columns = 0;
  EXPECT_EQ(view->Refresh(), com::E_FAIL);
  EXPECT_EQ(view->list(), before);
  EXPECT_EQ(view->view_window()->control_ids().size(), 1u);
  EXPECT_EQ(rows(*view.get()), (std::vector<std::string>{"alpha", "beta", "gamma"}));

  // A refresh that works builds a new control with the folder's new rows.
  folder_->columns = 2;
  folder_->names = {"delta"};
  EXPECT_EQ(view->Refresh(), S_OK);
  EXPECT_EQ(view->list()->column_count(), 2);
  EXPECT_EQ(rows(*view.get()), (std::vector<std::string>{"delta"}));
  // The window holds the new control only.
  ASSERT_EQ(view->view_window()->control_ids().size(), 1u);
  EXPECT_EQ(view->view_window()->find(view->view_window()->control_ids()[0]), view->list_window());
  view->DestroyViewWindow();
}

TEST_F(ViewTest, SavedColumnStateComesBackAndADamagedOrderIsIgnored) {
  auto view = open(folder_.get(), browser_.get());
  ui::ListControl& list = *view->list();
  list.column(0).width = 120;
  list.column(2).width = 33;
  ASSERT_TRUE(list.set_column_order({2, 0, 1}));
  ASSERT_EQ(view->SaveViewState(), S_OK);
  std::vector<uint8_t> saved = browser_->written_bytes();
  ASSERT_EQ(saved.size(), 32u);
  EXPECT_EQ(std::vector<uint8_t>(saved.begin(), saved.begin() + 6), (std::vector<uint8_t>{0x20, 0, 'L', 'V', 'S', 3}));
  view->DestroyViewWindow();

  browser_->state = saved;
  auto again = open(folder_.get(), browser_.get());
  EXPECT_EQ(again->list()->column(0).width, 120);
  EXPECT_EQ(again->list()->column(2).width, 33);
  EXPECT_EQ(again->list()->column_order(), (std::vector<int>{2, 0, 1}));
  again->DestroyViewWindow();

  // The order entries name column 2 twice: the widths still count, the order does not.
  saved[24] = 2;
  browser_->state = saved;
  auto damaged = open(folder_.get(), browser_.get());
  EXPECT_EQ(damaged->list()->column(0).width, 120);
  EXPECT_EQ(damaged->list()->column_order(), (std::vector<int>{0, 1, 2}));
  damaged->DestroyViewWindow();
}

TEST_F(ViewTest, StoredModeAndFlagsApplyUnlessTheBrowserForcesThem) {
  // A record in list mode (3) with FWF_SINGLESEL.
  browser_->state = {14, 0, 'L', 'V', 'S', 3, 0x40, 0, 0, 0, 3, 0, 0, 0};
  auto stored = open(folder_.get(), browser_.get());
  EXPECT_EQ(stored->folder_settings().ViewMode, sh::FVM_LIST);
  EXPECT_TRUE(stored->list()->style.single_sel);
  stored->DestroyViewWindow();

  sh::FOLDERSETTINGS settings{sh::FVM_DETAILS, 0};
  ComPtr<Ferovan::IFrvShellView> forced;
  ASSERT_EQ(com::CoCreateInstance(frvlistpane::CLSID_FrvShellListView, nullptr, com::CLSCTX_INPROC_SERVER,
                                  Ferovan::IFrvShellView::iid, forced.put_void()),
            S_OK);
  ASSERT_EQ(forced->Initialize(folder_.get(), as_list(kFolderList)), S_OK);
  sh::HWND window = 0;
  ASSERT_EQ(forced->CreateViewWindow(nullptr, &settings, browser_.get(), nullptr, &window), S_OK);
  sh::FOLDERSETTINGS now{};
  forced->GetCurrentInfo(&now);
  EXPECT_EQ(now.ViewMode, sh::FVM_DETAILS);
  EXPECT_EQ(now.fFlags, 0u);
  forced->DestroyViewWindow();
}

TEST_F(ViewTest, UnknownViewModeShowsDetails) {
  browser_->state = {14, 0, 'L', 'V', 'S', 3, 0, 0, 0, 0, 6, 0, 0, 0};  // tiles
  auto view = open(folder_.get(), browser_.get());
  EXPECT_EQ(view->folder_settings().ViewMode, sh::FVM_DETAILS);
  EXPECT_EQ(view->list()->style.view, ui::ListViewType::Report);
  view->DestroyViewWindow();
}

TEST_F(ViewTest, LabelEditsRenameThroughTheFolderInUtf16) {
  ComPtr<Ferovan::IFrvShellView> view;
  ASSERT_EQ(com::CoCreateInstance(frvlistpane::CLSID_FrvShellListView, nullptr, com::CLSCTX_INPROC_SERVER,
                                  Ferovan::IFrvShellView::iid, view.put_void()),
            S_OK);
  ASSERT_EQ(view->Initialize(folder_.get(), as_list(kFolderList)), S_OK);
  view->SetListViewStyle(0, frvlistpane::LVS_EDITLABELS);
  sh::FOLDERSETTINGS settings{sh::FVM_DETAILS, 0};
  sh::HWND window = 0;
  ASSERT_EQ(view->CreateViewWindow(nullptr, &settings, browser_.get(), nullptr, &window), S_OK);
  auto& v = *static_cast<CShellListView*>(view.get());

  const auto beta = item_bytes("beta");
  // SelectItem begins an edit only when asked to: a plain selection is none.
  EXPECT_EQ(view->SelectItem(as_list(beta), sh::SVSI_SELECT), S_OK);
  EXPECT_FALSE(v.label_editing());
  EXPECT_EQ(view->SelectItem(as_list(beta), sh::SVSI_EDIT), S_OK);
  EXPECT_TRUE(v.label_editing());
  EXPECT_FALSE(v.list()->end_label_edit(1, std::nullopt));
  EXPECT_TRUE(folder_->renamed.empty());

  v.list()->select_only(0);
  EXPECT_EQ(view->EditItemLabel(as_list(beta)), S_OK);
  EXPECT_TRUE(v.label_editing());
  // The row whose name is edited (a new folder's, say) is the one selected.
  EXPECT_EQ(v.list()->next_selected(-1), 1);
  EXPECT_EQ(v.list()->next_selected(1), -1);
  EXPECT_TRUE(v.list()->end_label_edit(1, std::string("Zürich")));
  EXPECT_FALSE(v.label_editing());
  EXPECT_EQ(folder_->renamed, (std::vector<std::u16string>{u"Zürich"}));

  // Cancelled: nothing reaches the folder.
  ASSERT_TRUE(v.list()->begin_label_edit(0));
  EXPECT_FALSE(v.list()->end_label_edit(0, std::nullopt));
  EXPECT_EQ(folder_->renamed.size(), 1u);

  // Items the folder does not let rename refuse the edit.
  folder_->attributes = 0;
  EXPECT_FALSE(v.list()->begin_label_edit(0));
  EXPECT_EQ(view->EditItemLabel(as_list(item_bytes("nobody"))), com::E_FAIL);
  view->DestroyViewWindow();
}

TEST_F(ViewTest, ChangeNotificationsUpdateTheRows) {
  ComPtr<Ferovan::IFrvShellView> iview;
  ASSERT_EQ(com::CoCreateInstance(frvlistpane::CLSID_FrvShellListView, nullptr, com::CLSCTX_INPROC_SERVER,
                                  Ferovan::IFrvShellView::iid, iview.put_void()),
            S_OK);
  ASSERT_EQ(iview->Initialize(folder_.get(), as_list(kFolderList)), S_OK);
  iview->SetSortedInsert(1);
  sh::FOLDERSETTINGS settings{sh::FVM_DETAILS, 0};
  sh::HWND window = 0;
  ASSERT_EQ(iview->CreateViewWindow(nullptr, &settings, browser_.get(), nullptr, &window), S_OK);
  auto& view = *static_cast<CShellListView*>(iview.get());
  auto notify = [](uint32_t event, const std::vector<uint8_t>& a, const std::vector<uint8_t>* b = nullptr) {
    FrvSHChangeNotify(static_cast<int32_t>(event), sh::SHCNF_IDLIST, a.data(), b ? b->data() : nullptr);
  };

  // Through the change-notification hub, as folders announce their changes.
  notify(sh::SHCNE_CREATE, child("bravo"));
  EXPECT_EQ(rows(view), (std::vector<std::string>{"alpha", "beta", "bravo", "gamma"}));
  view.list()->set_item_state(2, ui::LVIS_SELECTED, ui::LVIS_SELECTED);
  const auto renamed = child("zulu");
  notify(sh::SHCNE_RENAMEITEM, child("bravo"), &renamed);
  EXPECT_EQ(rows(view), (std::vector<std::string>{"alpha", "beta", "zulu", "gamma"}));
  EXPECT_TRUE(view.list()->item_state(2) & ui::LVIS_SELECTED);
  notify(sh::SHCNE_DELETE, child("beta"));
  EXPECT_EQ(rows(view), (std::vector<std::string>{"alpha", "zulu", "gamma"}));
  // A grandchild is not this folder's: nothing changes.
  auto deeper = child("alpha");
  deeper.pop_back();
  deeper.pop_back();
  const auto more = item_bytes("x");
  deeper.insert(deeper.end(), more.begin(), more.end());
  notify(sh::SHCNE_DELETE, deeper);
  EXPECT_EQ(view.list()->count(), 3);

  EXPECT_EQ(view.OnChange(static_cast<int32_t>(sh::SHCNE_ATTRIBUTES), nullptr, nullptr), com::E_INVALIDARG);
  const int before = folder_->invalidations;
  EXPECT_EQ(view.OnChange(static_cast<int32_t>(sh::SHCNE_UPDATEDIR), as_list(kFolderList), nullptr), S_OK);
  EXPECT_EQ(folder_->invalidations, before + 1);
  EXPECT_EQ(rows(view), (std::vector<std::string>{"alpha", "beta", "gamma"}));

  // Without sorted insert a new row goes to the end.
  iview->SetSortedInsert(0);
  EXPECT_TRUE(view.AddItem(as_list(child("aaa"))));
  EXPECT_EQ(rows(view).back(), "aaa");
  iview->DestroyViewWindow();
}

// A drawing host asks every cell several times (the widget, its picture, its description): the
// folder answers each cell once, and every change it announces, every refill and every command
// has the cells asked again.
TEST_F(ViewTest, CellsAreAskedOnceUntilSomethingMayHaveChangedThem) {
  auto view = open(folder_.get(), browser_.get());
  ui::ListControl& list = *view->list();
  auto cells = [&] {
    std::vector<std::string> out;
    for (int r = 0; r < list.count(); ++r)
      for (int c = 0; c < list.column_count(); ++c) out.push_back(list.item_text(r, c));
    return out;
  };
  const std::vector<std::string> first = {"alpha", "alpha/1", "alpha/2", "beta",  "beta/1",
                                          "beta/2",  "gamma", "gamma/1", "gamma/2"};
  folder_->cells_asked = 0;
  EXPECT_EQ(cells(), first);
  EXPECT_EQ(folder_->cells_asked, 9);
  // Selecting, focusing and sizing, as a window does before its picture, change no cell.
  list.set_item_state(1, ui::LVIS_SELECTED, ui::LVIS_SELECTED);
  view->OnMessage(ui::WM_SETFOCUS, 0, 0);
  view->OnMessage(frvlistpane::WM_SIZE, 0, (300 << 16) | 400);
  EXPECT_EQ(cells(), first);
  EXPECT_EQ(folder_->cells_asked, 9);

  // Rows put in another order behind the view's back: each text stays with its row.
  list.sort([](const ui::ListRow& a, const ui::ListRow& b) {
    return item_name(as_list(a.data)) > item_name(as_list(b.data));
  });
  EXPECT_EQ(cells(), (std::vector<std::string>{"gamma", "gamma/1", "gamma/2", "beta", "beta/1", "beta/2", "alpha",
                                               "alpha/1", "alpha/2"}));

  // A changed row, announced: the new texts show.
  folder_->cell_suffix = "*";
  FrvSHChangeNotify(static_cast<int32_t>(sh::SHCNE_UPDATEITEM), sh::SHCNF_IDLIST, child("beta").data(), nullptr);
  EXPECT_EQ(list.item_text(1, 0), "beta*");
  EXPECT_EQ(list.item_text(0, 2), "gamma*/2");  // a change may show in other rows too

  // A command through the view's menu may change rows too.
  folder_->cell_suffix = "+";
  view->OnCommandMessage(0x1000 + 7, 0);
  EXPECT_EQ(list.item_text(2, 0), "alpha+");

  // A cell the folder fails is asked again, and its answer then kept.
  folder_->cell_suffix.clear();
  folder_->cells_fail = true;
  ASSERT_EQ(view->Refresh(), S_OK);
  ui::ListControl& fresh = *view->list();
  // The first cell asked of a row asks all its cells, once each.
  const int asked = folder_->cells_asked;
  EXPECT_EQ(fresh.item_text(0, 0), "");
  EXPECT_EQ(folder_->cells_asked, asked + 3);
  EXPECT_EQ(fresh.item_text(0, 0), "");
  EXPECT_EQ(folder_->cells_asked, asked + 4);
  folder_->cells_fail = false;
  EXPECT_EQ(fresh.item_text(0, 0), "alpha");
  EXPECT_EQ(fresh.item_text(0, 0), "alpha");
  EXPECT_EQ(folder_->cells_asked, asked + 5);
  view->DestroyViewWindow();
}

// A whole read of the list (a picture's description) tells the view first: the rows' cells are
// asked in one go, through the folder's call for many rows where it has one, and read as the
// texts asked one by one read. A failed cell is asked again when it is read.
TEST_F(ViewTest, AWholeReadAsksTheRowsInOneGoAndReadsTheSameTexts) {
  for (const HRESULT many : {S_OK, com::E_NOTIMPL}) {
    SCOPED_TRACE(many);
    folder_->row_cells = many;
    folder_->failing = "beta";
    auto view = open(folder_.get(), browser_.get());
    ui::ListControl& list = *view->list();
    folder_->cells_asked = folder_->row_calls = 0;
    list.cache_hint(-5, 99);  // cut to the rows there are
    EXPECT_EQ(folder_->row_calls, 1);
    EXPECT_EQ(folder_->cells_asked, 9);
    std::vector<std::string> read;
    for (int r = 0; r < list.count(); ++r)
      for (int c = 0; c < list.column_count(); ++c) read.emplace_back(list.item_text_view(r, c));
    EXPECT_EQ(read, (std::vector<std::string>{"alpha", "alpha/1", "alpha/2", "", "", "", "gamma", "gamma/1", "gamma/2"}));
    // Only beta's three failed cells were asked again.
    EXPECT_EQ(folder_->cells_asked, 12);
    folder_->failing.clear();
    EXPECT_EQ(list.item_text(1, 2), "beta/2");
    EXPECT_EQ(list.item_text_view(1, 2), "beta/2");
    EXPECT_EQ(folder_->cells_asked, 13);
    // Rows held already are not asked again; a changed list is.
    list.cache_hint(0, 2);
    EXPECT_EQ(folder_->row_calls, 1);
    FrvSHChangeNotify(static_cast<int32_t>(sh::SHCNE_UPDATEITEM), sh::SHCNF_IDLIST, child("beta").data(), nullptr);
    list.cache_hint(1, 1);
    EXPECT_EQ(folder_->row_calls, 2);
    EXPECT_EQ(list.item_text_view(1, 0), "beta");
    view->DestroyViewWindow();
  }
}

// The texts of many rows read at once are the texts read cell by cell, with the same questions
// to the folder: one for the rows, and a failed cell asked again on its own.
TEST_F(ViewTest, TextsReadAtOnceAreTheCellsReadOneByOne) {
  for (const HRESULT many : {S_OK, com::E_NOTIMPL}) {
    SCOPED_TRACE(many);
    folder_->row_cells = many;
    std::vector<std::string> by_cell, at_once;
    int asked_by_cell = 0, asked_at_once = 0;
    for (const bool together : {false, true}) {
      folder_->failing = "beta";
      auto view = open(folder_.get(), browser_.get());
      ui::ListControl& list = *view->list();
      folder_->cells_asked = folder_->row_calls = 0;
      if (together) {
        for (std::string_view text : list.item_texts(-2, 99, 4)) at_once.emplace_back(text);
        EXPECT_EQ(folder_->row_calls, 1);
        asked_at_once = folder_->cells_asked;
      } else {
        list.cache_hint(0, list.count() - 1);
        for (int r = 0; r < list.count(); ++r)
          for (int c = 0; c < 4; ++c) by_cell.emplace_back(list.item_text_view(r, c));
        asked_by_cell = folder_->cells_asked;
      }
      view->DestroyViewWindow();
    }
    EXPECT_EQ(at_once, by_cell);
    EXPECT_EQ(at_once.size(), 12u);
    EXPECT_EQ(at_once[4], "") << "beta's cells fail";
    EXPECT_EQ(at_once[8], "gamma");
    EXPECT_EQ(asked_at_once, asked_by_cell);
  }
  folder_->failing.clear();
}

// A folder list below the root's item for a system (flag word 0) or a group (flag bit 0 set).
std::vector<uint8_t> list_below(uint16_t flags, const com::GUID& id) {
  std::vector<uint8_t> b = {24, 0, 'Z', 'L', 'T', 1, static_cast<uint8_t>(flags), static_cast<uint8_t>(flags >> 8)};
  const auto* raw = reinterpret_cast<const uint8_t*>(&id);
  b.insert(b.end(), raw, raw + 16);
  b.insert(b.end(), kFolderList.begin(), kFolderList.end());
  return b;
}

TEST_F(ViewTest, TheSystemComesFromTheRootItemInTheFolderList) {
  const com::GUID id = com::make_guid("00112233-4455-6677-8899-AABBCCDDEEFF");
  auto system = store_->add_system(frvtools::testing::make_system_info(id, u"PBX", false));
  auto current = frvtools::testing::make_fake<frvtools::testing::FakeSystem>();
  FrvSetCurrentSystem(current.get());
  auto create = [] {
    ComPtr<Ferovan::IFrvShellView> view;
    EXPECT_EQ(com::CoCreateInstance(frvlistpane::CLSID_FrvShellListView, nullptr, com::CLSCTX_INPROC_SERVER,
                                    Ferovan::IFrvShellView::iid, view.put_void()),
              S_OK);
    return ComPtr<CShellListView>::attach(static_cast<CShellListView*>(view.detach()));
  };

  auto below_system = create();
  EXPECT_EQ(below_system->Initialize(folder_.get(), as_list(list_below(0, id))), S_OK);
  EXPECT_EQ(below_system->system(), static_cast<systems::ISystem*>(system.get()));
  // A group item names no system; a list without the root's item takes the current system.
  auto below_group = create();
  EXPECT_EQ(below_group->Initialize(folder_.get(), as_list(list_below(1, id))), S_OK);
  EXPECT_EQ(below_group->system(), nullptr);
  auto plain = create();
  EXPECT_EQ(plain->Initialize(folder_.get(), as_list(kFolderList)), S_OK);
  EXPECT_EQ(plain->system(), static_cast<systems::ISystem*>(current.get()));
  // An unknown system: the store's failure is the answer.
  auto unknown = create();
  EXPECT_TRUE(com::FAILED(unknown->Initialize(folder_.get(), as_list(list_below(0, com::GUID{})))));
  EXPECT_EQ(unknown->Initialize(nullptr, as_list(kFolderList)), com::E_INVALIDARG);
}

TEST_F(ViewTest, TheFolderTakesPartInDrawing) {
  auto view = open(folder_.get(), browser_.get());
  struct Case {
    const char* what;
    unsigned stage;
    HRESULT draw, sub, item;
    intptr_t expected;
    uint32_t text;
  } cases[] = {
      {"prepaint unhandled", ui::CDDS_PREPAINT, com::S_FALSE, S_OK, S_OK, ui::CDRF_NOTIFYITEMDRAW, ui::CLR_DEFAULT},
      {"prepaint handled", ui::CDDS_PREPAINT, S_OK, S_OK, S_OK, ui::CDRF_SKIPDEFAULT, ui::CLR_DEFAULT},
      {"item by the folder", ui::CDDS_ITEMPREPAINT, S_OK, S_OK, S_OK, ui::CDRF_SKIPDEFAULT, ui::CLR_DEFAULT},
      {"sub-item colours first", ui::CDDS_ITEMPREPAINT, com::S_FALSE, S_OK, S_OK, ui::CDRF_NEWFONT, 0x21},
      {"item colours", ui::CDDS_ITEMPREPAINT, com::E_NOTIMPL, com::E_NOTIMPL, S_OK, ui::CDRF_NEWFONT, 0x11},
      {"no colours", ui::CDDS_ITEMPREPAINT, com::E_NOTIMPL, com::E_NOTIMPL, com::E_FAIL, 0, ui::CLR_DEFAULT},
      {"sub-item stage", ui::CDDS_ITEMPREPAINT | ui::CDDS_SUBITEM, S_OK, S_OK, S_OK, ui::CDRF_SKIPDEFAULT,
       ui::CLR_DEFAULT},
      {"sub-item stage unhandled", ui::CDDS_ITEMPREPAINT | ui::CDDS_SUBITEM, com::S_FALSE, S_OK, S_OK, 0,
       ui::CLR_DEFAULT},
  };
  for (const Case& c : cases) {
    folder_->draw_answer = c.draw;
    folder_->draw_result = ui::CDRF_SKIPDEFAULT;
    folder_->sub_colors = c.sub;
    folder_->item_colors = c.item;
    ui::NotifyCustomDraw draw;
    EXPECT_EQ(view->list()->custom_draw(c.stage, c.stage == ui::CDDS_PREPAINT ? -1 : 0, 1, draw), c.expected)
        << c.what;
    EXPECT_EQ(draw.text_colour, c.text) << c.what;
  }
  // Report rows: the folder's bold and italic fonts and rule answers reach the list's painter.
  folder_->draw_answer = S_OK;
  folder_->sub_colors = folder_->item_colors = com::E_NOTIMPL;
  folder_->draw_result = ui::CDRF_NOTIFYSUBITEMDRAW;
  folder_->draw_weight = Ferovan::FW_BOLD;
  folder_->draw_result = ui::CDRF_NOTIFYSUBITEMDRAW | ui::CDRF_NEWFONT;
  EXPECT_TRUE(view->list()->cell_look(0, 1).bold);
  EXPECT_FALSE(view->list()->cell_look(0, 1).rule);
  folder_->draw_weight = 0;
  folder_->draw_italic = true;
  EXPECT_TRUE(view->list()->cell_look(0, 1).italic);
  EXPECT_FALSE(view->list()->cell_look(0, 1).bold);
  folder_->draw_italic = false;
  folder_->draw_rule = true;
  folder_->draw_result = ui::CDRF_NOTIFYSUBITEMDRAW | ui::CDRF_SKIPDEFAULT;
  EXPECT_TRUE(view->list()->cell_look(0, 1).rule);
  EXPECT_FALSE(view->list()->cell_look(0, 1).bold);
  folder_->draw_rule = false;
  folder_->draw_result = ui::CDRF_NOTIFYSUBITEMDRAW;
  EXPECT_FALSE(view->list()->cell_look(0, 1).bold) << "a normal row";
  // Info tips come from the folder when the list shows them.
  view->list()->style.info_tip = true;
  EXPECT_EQ(view->list()->info_tip(0), "tip of alpha");
  view->DestroyViewWindow();
}

TEST_F(ViewTest, IdListAndClass) {
  auto view = open(folder_.get(), browser_.get());
  sh::LPITEMIDLIST copy = nullptr;
  ASSERT_EQ(view->GetIDList(&copy), S_OK);
  EXPECT_TRUE(Ferovan::CPidl(as_list(kFolderList)).IsEqual(copy));
  Ferovan::ShellFree(copy);
  com::CLSID clsid{};
  EXPECT_EQ(view->GetClassID(&clsid), S_OK);
  EXPECT_EQ(clsid, frvlistpane::CLSID_FrvShellListView);
  ComPtr<sh::IPersistIDList> persist;
  EXPECT_EQ(view->QueryInterface(sh::IPersistIDList::iid, persist.put_void()), S_OK);
  ComPtr<sh::IShellFolder> not_ours;
  EXPECT_EQ(view->QueryInterface(sh::IShellFolder::iid, not_ours.put_void()), com::E_NOINTERFACE);
  view->DestroyViewWindow();
}

}  // namespace
}  // namespace listpane_test
