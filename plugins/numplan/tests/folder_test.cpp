// The numbering-plan folder over a fake server: the list as the number search gives it, its
// order across large id differences, locking a number and the table export.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>

#include "core_fixture.h"
#include "ferovan/folder_interfaces.h"
#include "frvnfclient/fake_nfclient.h"
#include "frvtools/options.h"
#include "frvtools/server_choice.h"
#include "frvtools/test_support.h"
#include "frvtools/testing/fake_dialogs.h"
#include "numplan.h"
#include "platform/atomic_file.h"
#include "platform/registry/test_support.h"
#include "platform/shell/constants.h"
#include "platform/shell/context_menu.h"
#include "record_values.h"
#include "ui/menu.h"
#include "ui/scripted_host.h"

namespace {

using namespace frvtools_test;
namespace com = platform::com;
namespace shell = platform::shell;
namespace ui = platform::ui;
using com::S_OK;

// Builds a zeroed search record whose record id and owner id both carry rnrid. A test that needs
// an owner different from the record, such as a trunk or parallel number, overwrites identifier
// afterwards.
vs_rnpinfo_t Number(const char* rnr, uint32_t rnrid, uint32_t parid, unsigned type) {
  vs_rnpinfo_t r{};
  put(r.rnr.kw, rnr);
  r.ziffbewertgrp = VS_RNR_ZIFF_BEW_GRP_INTERN1;
  // The bytes are copied in host order, so on a little-endian machine rnrid 9 gives id[0] == 9.
  // The assertions compare that one byte, which works for ids below 256.
  std::memcpy(r.rnrid.id, &rnrid, 4);
  std::memcpy(r.identifier.id, &rnrid, 4);
  r.parid = parid;
  r.type = static_cast<vs_rnptype_t>(type);
  return r;
}

// Fixture with a scripted server behind the real folder code. The search answers from held, while
// locks and asked_batches note what the folder asked for. A test fills held, creates the folder,
// calls list() and then works on items_.
class NumplanFolderTest : public CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    // The store and the options cache are renewed together, so an option one test sets, such as
    // bProcessNotifications, does not carry over into the next.
    platform::registry::testing::use_memory_store();
    frvtools::testing::reset_options_cache();
    scope_ = std::make_unique<ui::HostScope>(host);
    TelvoAnswers a;
    a.chain = 10;
    server_ = make_fake<FakeTelvo>(a);
    server_->answer<&ITelvo::OpenSession>(S_OK);
    server_->answer<&ITelvo5::OpenSession2>(S_OK);
    server_->answer<&ITelvo::CloseSession>(S_OK);
    // Each new search rewinds next_, so a folder that reads the plan again gets held from its
    // first record, including changes made since the last search.
    server_->on<&ITelvo::rnpsearch_begin>([this](unsigned* filter, vs_cookie_t** out) {
      EXPECT_EQ(*filter, 0xFFFFFFu);
      next_ = 0;
      *out = task_copy(vs_cookie_t{});
      return S_OK;
    });
    server_->on<&ITelvo::rnpsearch_next>([this](vs_rnpsearch_next_arg_t* arg, vs_rnpsearchinfolistinfo_t** out) {
      std::vector<vs_rnpinfo_t> batch;
      asked_batches.push_back(arg->n);
      // next_ keeps the place between calls. With 45 records held and n = 20 the calls give 20,
      // 20, 5 and then 0 records.
      for (; next_ < held.size() && batch.size() < arg->n; ++next_) batch.push_back(held[next_]);
      auto* answer = task_copy(vs_rnpsearchinfolistinfo_t{});
      auto* list = task_list<vs_rnpinfolist_t>(batch);
      // This is a shallow copy: the answer takes over the pointer to the records, so only the
      // outer list block is freed here and the records go to the caller with the answer.
      answer->rnpinfolist = *list;
      com::CoTaskMemFree(list);
      *out = answer;
      return S_OK;
    });
    // The comma expression fills the out value first and then returns S_OK; the other one-line
    // handlers below use the same form.
    server_->on<&ITelvo::rnpsearch_end>([](vs_cookie_t*, vs_bool_t** out) { return *out = task_copy(vs_bool_true), S_OK; });
    server_->on<&ITelvo::lockinfo_set>([this](vs_lockinfo_t* in, vs_bool_t** out) {
      // The request is kept by value, so a test can check it after the folder has released its own
      // copy.
      locks.push_back(*in);
      return *out = task_copy(vs_bool_true), S_OK;
    });
    // One tenant with the central number 100 (no tenant separation).
    server_->on<&ITelvo3::firm_get>([](vs_firm_t** out) {
      vs_firm_t firm{};
      put(firm.firms.firmarr[0].name, "Main");
      firm.firms.firmarr[0].firm_id.id[0] = 1;
      // The second tenant has a name but a zero id, so the number lookup below gives it no central
      // number.
      put(firm.firms.firmarr[1].name, "Second");
      return *out = task_copy(firm), S_OK;
    });
    server_->on<&ITelvo::zrnrinfovec_get>([](vs_zrnrinfovec_get_arg_t* arg, vs_zrnrinfovec_t** out) {
      vs_zrnrinfovec_t vec{};
      // Just tenant id 1 gets digits; other ids get an empty vector. So 100 can be traced to
      // "Main", while 101 belongs to no tenant.
      if (arg->faid.id[0] == 1) put(vec.info[0].rnr.tlnrnr, "100");
      return *out = task_copy(vec), S_OK;
    });
    // Every feature allowed.
    server_->on<&ITelvo8::sessionperminfo_get>([](vs_id_t uid, vs_apptyp_t type, vs_sessionperminfo_t** out) {
      return *out = task_copy(vs_sessionperminfo_t{uid, type, 0xFFFFFFFF, 0xFFFFFFFF}), S_OK;
    });
    // Permissions cached from an earlier test's server must not decide which commands this test's
    // folder offers.
    frvtools::testing::reset_permission_cache();
    system_ = make_online(4, 0);
    // Registered last, when the handlers above are in place: from here on, creating the class
    // FrvGetBestTelvoCLSID() names yields this fake.
    registration_ = std::make_unique<FakeClassRegistration>(FrvGetBestTelvoCLSID(), server_->unknown());
  }
  // The registration is dropped before the fake it hands out, so the class can't be created from a
  // fake being released. The scripted host's scope ends before the base fixture is torn down.
  void TearDown() override {
    for (auto* item : items_) com::CoTaskMemFree(item);
    items_.clear();
    registration_.reset();
    server_.reset();
    system_.reset();
    scope_.reset();
    CoreTest::TearDown();
  }
  // Creates the folder and places it below a made-up parent before anything is listed. It needs
  // the server registration from SetUp, so it is called from the test body.
  ComPtr<Ferovan::IFrvShellFolder> folder() {
    ComPtr<Ferovan::IFrvShellFolder> f;
    EXPECT_EQ(frvnumplan::CreateRpAllFolder(nullptr, Ferovan::IFrvShellFolder::iid, f.put_void()), S_OK);
    ComPtr<shell::IPersistFolder> persist;
    f->QueryInterface(shell::IPersistFolder::iid, persist.put_void());
    // One shell item followed by the empty terminator: the leading 6 is the item's size as a
    // 16-bit value and counts its own two bytes, and the two zeros at the end close the list.
    const uint8_t parent[] = {6, 0, 'T', 's', 't', 1, 0, 0};
    EXPECT_EQ(persist->Initialize(reinterpret_cast<shell::LPCITEMIDLIST>(parent)), S_OK);
    // Makes the next listing run a new search. A test that changes held after listing has to call
    // this again before list().
    f->InvalidateContent();
    return f;
  }
  // Replaces items_ with a new listing. The previous items are freed first, so pointers taken from
  // items_ earlier are invalid after this call. A failed assertion leaves only this helper, so
  // check items_.size() before indexing.
  void list(Ferovan::IFrvShellFolder* f) {
    for (auto* item : items_) com::CoTaskMemFree(item);
    items_.clear();
    ComPtr<shell::IEnumIDList> e;
    ASSERT_EQ(f->EnumObjects(0, shell::SHCONTF_NONFOLDERS, e.put()), S_OK);
    shell::LPITEMIDLIST item = nullptr;
    com::ULONG got = 0;
    while (e->Next(1, &item, &got) == S_OK) items_.push_back(item);
  }
  // Reads one cell as the list view would. The result is taken from the local buffer, so the
  // folder has to write its text there and not point pszText elsewhere.
  std::string text(Ferovan::IFrvShellFolder* f, shell::LPCITEMIDLIST item, int column) {
    Ferovan::LVITEMA row{};
    char buffer[256] = {};
    row.mask = Ferovan::LVIF_TEXT;
    row.iSubItem = column;
    row.pszText = buffer;
    row.cchTextMax = sizeof buffer;
    EXPECT_EQ(f->GetListViewItem(item, &row, 0), S_OK);
    return buffer;
  }
  // Runs a command of the background menu by its verb string. If the menu can't be created, that
  // error is returned in place of the command's result.
  HRESULT folder_command(Ferovan::IFrvShellFolder* f, const char* verb) {
    ComPtr<shell::IContextMenu> menu;
    HRESULT hr = f->CreateViewObject(0, shell::IContextMenu::iid, menu.put_void());
    if (com::FAILED(hr)) return hr;
    shell::CMINVOKECOMMANDINFO info{};
    info.lpVerb = verb;
    return menu->InvokeCommand(&info);
  }
  // Runs a command on the selected items, passed in the given order. An error from building the
  // menu and one from the command come back the same way, so a test expecting failure can't tell
  // them apart by the result.
  HRESULT item_command(Ferovan::IFrvShellFolder* f, std::vector<shell::LPCITEMIDLIST> items, const char* verb) {
    ComPtr<shell::IContextMenu> menu;
    HRESULT hr = f->GetUIObjectOf(0, static_cast<com::ULONG>(items.size()), items.data(), shell::IContextMenu::iid,
                                  nullptr, menu.put_void());
    if (com::FAILED(hr)) return hr;
    shell::CMINVOKECOMMANDINFO info{};
    info.lpVerb = verb;
    return menu->InvokeCommand(&info);
  }

  // Plays the user: expected dialogs and messages are queued before the command, and pending() ==
  // 0 afterwards shows that each of them came.
  ui::ScriptedHost host;
  // What the server's search will answer. Changing it does not alter a list already read.
  std::vector<vs_rnpinfo_t> held;
  std::vector<vs_lockinfo_t> locks;
  // Owned by the fixture and freed with CoTaskMemFree, so tests must not free them or hand them to
  // something that does.
  std::vector<shell::LPITEMIDLIST> items_;
  size_t next_ = 0;
  std::vector<unsigned> asked_batches;  // the batch size of each rnpsearch_next
  std::unique_ptr<ui::HostScope> scope_;
  ComPtr<FakeTelvo> server_;
  ComPtr<FakeSystem> system_;
  std::unique_ptr<FakeClassRegistration> registration_;
};

// A full plan is read twenty entries a call, the most the search answers, until a call brings
// none.
TEST_F(NumplanFolderTest, ReadsThePlanInBatchesOfTheMostTheSearchAnswers) {
  // Numbers 200 to 244 with ids 1 to 45; an id of 0 is avoided.
  for (uint32_t i = 0; i < 45; ++i) held.push_back(Number(std::to_string(200 + i).c_str(), 1 + i, 0, 1));
  auto f = folder();
  list(f.get());
  EXPECT_EQ(items_.size(), 45u);
  // Four calls and not three: the third brings 5 records, and a short batch does not end the
  // reading.
  EXPECT_EQ(asked_batches, (std::vector<unsigned>{20, 20, 20, 20}));
  EXPECT_EQ(text(f.get(), items_[44], 0), "244");
}

TEST_F(NumplanFolderTest, ListsEveryNumberOfTheSearchAndSortsAcrossLargeDifferences) {
  // More records than one batch; two numbers 65536 apart in their parent id.
  held = {Number("10", 1, 0, 1), Number("11", 2, 0, 1), Number("12", 3, 0, 1), Number("13", 4, 0, 1),
          Number("14", 5, 0, 1), Number("15", 6, 1, 6), Number("16", 7, 65537, 6), Number("E1", 8, 0, 1)};
  auto f = folder();
  list(f.get());
  ASSERT_EQ(items_.size(), 7u) << "the E number is not shown";
  EXPECT_EQ(text(f.get(), items_[0], 0), "10");
  // The parent id is shown in full after the slash, so it must survive being stored in the item as
  // more than 16 bits.
  EXPECT_EQ(text(f.get(), items_[6], 1), "/65537");
  // Rows 5 and 6 have the parent ids 1 and 65537. Their difference is -65536, whose low 16 bits
  // are zero, so returning the difference would make them look equal. Both directions are tried,
  // and the last case compares an item with itself.
  const struct {
    int column;
    size_t a, b;
    int expected;
  } cases[] = {{1, 5, 6, -1}, {1, 6, 5, 1}, {0, 0, 1, -1}, {0, 1, 0, 1}, {0, 2, 2, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.column);
    // The list view reads the low word as a signed number.
    const HRESULT hr = f->CompareIDs(c.column, items_[c.a], items_[c.b]);
    // A result of -1 has to sit in the low word as 0xFFFF without turning the whole HRESULT into a
    // failure; the cast in the next check turns 0xFFFF back into -1.
    EXPECT_TRUE(com::SUCCEEDED(hr));
    EXPECT_EQ(static_cast<int16_t>(hr & 0xFFFF), c.expected);
  }
  // A column the list doesn't have is an argument error, told apart from the failure for a foreign
  // item below.
  EXPECT_EQ(f->CompareIDs(12, items_[0], items_[1]), com::E_INVALIDARG);
  // A well-formed shell item that does not come from this folder: it must be refused before its
  // bytes are read as a number record.
  const uint8_t other[] = {10, 0, 'X', 'p', 'a', 1, 1, 0, 0, 0, 0, 0};
  EXPECT_EQ(f->CompareIDs(0, reinterpret_cast<shell::LPCITEMIDLIST>(other), items_[0]), com::E_FAIL);
}

TEST_F(NumplanFolderTest, LockAsksTheServiceForTheNumbersTerminal) {
  held = {Number("10", 1, 0, 1), Number("40", 9, 0, 4)};
  auto f = folder();
  list(f.get());
  ASSERT_EQ(items_.size(), 2u);
  EXPECT_EQ(item_command(f.get(), {items_[0], items_[1]}, "lock_rnr"), S_OK);
  ASSERT_EQ(locks.size(), 2u);
  // The kind of number picks the lock object: type 1 asks for VS_LOCKOBJ_EG, type 4 for
  // VS_LOCKOBJ_TA. One request is sent per number, in selection order, and the 9 is the id given
  // to number 40.
  EXPECT_EQ(locks[0].obj, VS_LOCKOBJ_EG);
  EXPECT_EQ(locks[1].obj, VS_LOCKOBJ_TA);
  EXPECT_EQ(locks[1].id.id[0], 9);
}

TEST_F(NumplanFolderTest, ExportWritesTheTableOrReportsAndLeavesNoFile) {
  held = {Number("20", 1, 0, 1), Number("10", 2, 0, 1)};
  auto f = folder();
  list(f.get());
  // The name has no extension, and the file is then looked for as plan.txt: the export adds the
  // ending itself.
  const std::string path = dir_ + "/plan";
  host.expect_file_dialog(path);
  EXPECT_EQ(folder_command(f.get(), "export_table"), S_OK);
  std::ifstream in(path + ".txt", std::ios::binary);
  std::string body((std::istreambuf_iterator<char>(in)), {});
  // Two rows plus the title and the header make four line ends.
  EXPECT_EQ(std::count(body.begin(), body.end(), '\n'), 4) << body;
  EXPECT_EQ(body.rfind("ZLT numbering plan", 0), 0u);
  // The search gives 20 before 10, but the table is sorted by number. The leading line break ties
  // each match to the start of a line, so digits inside other columns don't count.
  EXPECT_LT(body.find("\r\n10"), body.find("\r\n20"));

  const std::string failing = dir_ + "/failing.csv";
  // The fault stays set until it is changed, so it is put back to None right after the command;
  // otherwise later exports in this process would fail too.
  platform::testing::set_atomic_write_fault(platform::testing::AtomicWriteFault::Write);
  host.expect_file_dialog(failing);
  host.expect_message("Couldn't write the file", ui::IDOK);
  // The command succeeds even though the write failed, because the user has already been told by
  // the message box.
  EXPECT_EQ(folder_command(f.get(), "export_table"), S_OK);
  platform::testing::set_atomic_write_fault(platform::testing::AtomicWriteFault::None);
  EXPECT_EQ(host.pending(), 0u);
  EXPECT_FALSE(std::filesystem::exists(failing));
}

// Properties hands the terminal dialog one record per selected number, read from the service;
// a refused record list stops the command before the dialog shows.
TEST_F(NumplanFolderTest, PropertiesOpensTheTerminalDialogWithTheTerminalsRecords) {
  held = {Number("10", 1, 0, 1), Number("11", 2, 0, 7)};
  // Echoes the id it was asked for and derives the digits from it, so the numbers seen by the
  // dialog prove which terminals were read.
  server_->on<&ITelvo3::eginfo2_get>([](vs_id_t id, vs_eginfo2_t** out) {
    vs_eginfo2_t r{};
    r.egid = id;
    put(r.rnr.tlnrnr, id.id[0] == 1 ? "10" : "11");
    return *out = task_copy(r), S_OK;
  });
  auto f = folder();
  // set is what the dialog answers to the records, expected what the command then returns, and
  // shown how often the dialog is run.
  struct {
    HRESULT set;
    HRESULT expected;
    size_t shown;
  } cases[] = {{S_OK, S_OK, 1}, {com::E_FAIL, com::E_FAIL, 0}};
  for (const auto& c : cases) {
    list(f.get());  // a shown dialog makes the folder read the plan again
    ASSERT_EQ(items_.size(), 2u);
    // Fake and registration are made anew in each round, so the DoModal count starts at zero for
    // each case.
    auto dialog = make_fake<frvtools::testing::FakeFrvEgDialog>();
    FakeClassRegistration registered(frvtools::testing::FakeFrvEgDialog::clsid, dialog->unknown());
    dialog->answer<&Ferovan::IFrvEgDialog::SetChangeNotify>(S_OK);
    std::vector<std::string> numbers;
    dialog->on<&Ferovan::IFrvEgDialog5::SetEgInfo5>(
        [&](const vs_eginfo5_t* records, shell::LPCITEMIDLIST const*, uint32_t count) {
          for (uint32_t i = 0; i < count; ++i) numbers.push_back(records[i].rnr.tlnrnr);
          return c.set;
        });
    dialog->answer<&Ferovan::IFrvDialog::DoModal>(S_OK);
    EXPECT_EQ(item_command(f.get(), {items_[0], items_[1]}, "properties"), c.expected);
    // Holds for the refused case as well, since the records are handed over before the dialog can
    // reject them. A second hand-over would show up as repeated numbers.
    EXPECT_EQ(numbers, (std::vector<std::string>{"10", "11"}));
    EXPECT_EQ(dialog->count("DoModal"), c.shown);
  }
}

// Delete hands the number's one owner to the delete wizard; only a confirmed delete takes the
// number out of the list. Change hands every selected number's record id (the owner's id for a
// parallel number).
TEST_F(NumplanFolderTest, DeleteAndChangeGoThroughTheNumberDialogs) {
  held = {Number("10", 1, 0, 1), Number("11", 2, 0, 1), Number("40", 9, 0, 4)};
  auto f = folder();
  using frvtools::testing::FakeFrvRnpChangeDialog;
  using frvtools::testing::FakeFrvRnpDelDialog;
  // S_FALSE stands for a wizard the user left without deleting, S_OK for a confirmed delete.
  for (HRESULT answer : {com::S_FALSE, S_OK}) {
    list(f.get());
    ASSERT_EQ(items_.size(), 3u);
    auto dialog = make_fake<FakeFrvRnpDelDialog>();
    FakeClassRegistration registered(FakeFrvRnpDelDialog::clsid, dialog->unknown());
    std::vector<std::pair<vs_rnpidtyp_t, uint8_t>> asked;
    dialog->on<&Ferovan::IFrvRnpDelDialog::DeleteNumber>([&](Ferovan::HWND, vs_rnpidtyp_t kind, const vs_id_t* id) {
      asked.emplace_back(kind, id->id[0]);
      return answer;
    });
    EXPECT_EQ(item_command(f.get(), {items_[2]}, "delete"), S_OK);
    // Two owners: no delete at all.
    EXPECT_EQ(item_command(f.get(), {items_[0], items_[1]}, "delete"), S_OK);
    // Counted after both commands: the one entry comes from number 40, so the two-owner selection
    // never reached the wizard although its command returned S_OK.
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].first, VS_RNPIDTYP_TASTE);
    EXPECT_EQ(asked[0].second, 9);
    Ferovan::LVITEMA row{};
    row.mask = Ferovan::LVIF_TEXT;
    // After S_FALSE the item can still be read; after S_OK the folder no longer knows it, even
    // though held still has the record. Only the result matters here, so no text buffer is given.
    EXPECT_EQ(f->GetListViewItem(items_[2], &row, 0) == S_OK, answer != S_OK);
  }

  // Record id 5, parent 3 and owner 7 all differ, so the key passed to the dialog shows which of
  // them was used.
  vs_rnpinfo_t parallel = Number("12", 5, 3, 6);
  parallel.identifier.id[0] = 7;
  held = {Number("10", 1, 0, 1), parallel};
  f->InvalidateContent();
  list(f.get());
  ASSERT_EQ(items_.size(), 2u);
  auto change = make_fake<FakeFrvRnpChangeDialog>();
  FakeClassRegistration registered(FakeFrvRnpChangeDialog::clsid, change->unknown());
  std::vector<uint8_t> keys;
  change->on<&Ferovan::IFrvRnpChangeDialog::ChangeNumbers>([&](Ferovan::HWND, uint32_t count, const vs_id_t* ids) {
    for (uint32_t i = 0; i < count; ++i) keys.push_back(ids[i].id[0]);
    return S_OK;
  });
  EXPECT_EQ(item_command(f.get(), {items_[0], items_[1]}, "set_rnr"), S_OK);
  // Number 10 gives its record id 1; the parallel number gives its owner's 7 and not its own 5.
  EXPECT_EQ(keys, (std::vector<uint8_t>{1, 7}));
}

// Open chooses the owner's dialog by the kind of number; a mixed selection opens nothing, a
// dialog class that is not installed shows no message.
TEST_F(NumplanFolderTest, OpenReachesTheOwnersDialog) {
  // The group id replaces the owner id, so a trunk number is looked up by group (50 or 51) and not
  // by its record id (3 or 4).
  auto trunk = [](uint32_t id, uint32_t group) {
    vs_rnpinfo_t r = Number("0", id, 0, VS_RNPAMTSRNR);
    std::memcpy(r.identifier.id, &group, 4);
    return r;
  };
  held = {Number("70", 1, 0, 33), Number("71", 2, 0, 27), trunk(3, 50), trunk(4, 51), Number("10", 5, 0, 1),
          Number("72", 6, 0, VS_RNPSAS)};
  server_->on<&ITelvo5::bndlinfo2_get>([](vs_id_t id, vs_bndlinfo2_t** out) {
    vs_bndlinfo2_t r{};
    r.bndlid = id;
    // Group 50 has a dialog here; group 51 is H.323, for which opening must do nothing.
    r.xltgtyp = id.id[0] == 50 ? VS_XLTGTYP_QSIGIP : VS_XLTGTYP_H323;
    return *out = task_copy(r), S_OK;
  });
  // Notes the groups whose connection record is read. Group 51 must not appear, since its type
  // rules the dialog out first.
  std::vector<uint8_t> connections;
  server_->on<&ITelvo8::qsigipinfo2_get>([&](vs_id_t id, vs_qsigipinfo2_t** out) {
    vs_qsigipinfo2_t r{};
    r.qsigipid = id;
    connections.push_back(id.id[0]);
    return *out = task_copy(r), S_OK;
  });
  auto f = folder();
  list(f.get());
  ASSERT_EQ(items_.size(), 6u);
  using namespace frvtools::testing;
  auto provider = make_fake<FakeFrvSipProviderDialog>();
  auto parallel = make_fake<FakeFrvSasParallelDialog>();
  auto qsigip = make_fake<FakeFrvQsigipDialog>();
  FakeClassRegistration r1(FakeFrvSipProviderDialog::clsid, provider->unknown());
  FakeClassRegistration r2(FakeFrvSasParallelDialog::clsid, parallel->unknown());
  FakeClassRegistration r3(FakeFrvQsigipDialog::clsid, qsigip->unknown());
  std::vector<uint8_t> set;
  provider->on<&Ferovan::IFrvSipProviderDialog::SetProviderId>([&](vs_id_t id) { return set.push_back(id.id[0]), S_OK; });
  parallel->on<&Ferovan::IFrvSasParallelDialog::SetSasId>([&](vs_id_t id) { return set.push_back(id.id[0]), S_OK; });
  // Starts at a value SetData3 is not expected to pass, so the later check for 1 also proves that
  // the call was made.
  uint32_t records = 9;
  qsigip->on<&Ferovan::IFrvQsigipDialog2::SetData3>(
      [&](const vs_qsigipinfo3_t* r, shell::LPCITEMIDLIST const*, uint32_t count) {
        records = count;
        if (count) set.push_back(r[0].qsigipid.id[0]);
        return S_OK;
      });
  // The three fakes have different types, so they are handled through their common base Scripted.
  for (auto* d : std::initializer_list<Scripted*>{provider.get(), parallel.get(), qsigip.get()})
    d->answer<&Ferovan::IFrvDialog::DoModal>(S_OK);
  // Each command reads the plan again: the items are listed anew in the same order.
  for (size_t i : {0u, 1u, 2u, 3u}) {
    EXPECT_EQ(item_command(f.get(), {items_[i]}, "open"), S_OK);
    list(f.get());
  }
  EXPECT_EQ(item_command(f.get(), {items_[0], items_[4]}, "open"), S_OK);
  // The hunt-group dialog class is not installed: written as an event, no message box.
  EXPECT_EQ(item_command(f.get(), {items_[5]}, "open"), S_OK);
  EXPECT_EQ(host.pending(), 0u);
  // The calls in order: row 0 sets provider 1, row 1 sets parallel id 2, row 2 sets connection 50,
  // and row 3, the H.323 trunk, sets nothing.
  EXPECT_EQ(set, (std::vector<uint8_t>{1, 2, 50}));
  EXPECT_EQ(records, 1u);
  EXPECT_EQ(connections, (std::vector<uint8_t>{50}));
  EXPECT_EQ(provider->count("DoModal") + parallel->count("DoModal") + qsigip->count("DoModal"), 3u);
}

// With the longer texts a trunk number names its line type, read once per fill.
TEST_F(NumplanFolderTest, AccessCodeInformationReadsTheLineTypeOnce) {
  vs_rnpinfo_t r = Number("0", 3, 0, VS_RNPAMTSRNR);
  r.identifier.id[0] = 50;
  put(r.infornr.natrnr.rnr.rnr, "5551");
  put(r.name.tlnname, "Line 1");
  held = {r};
  int reads = 0;
  server_->on<&ITelvo5::bndlinfo2_get>([&](vs_id_t, vs_bndlinfo2_t** out) {
    ++reads;
    vs_bndlinfo2_t g{};
    g.xltgtyp = VS_XLTGTYP_S0FV;
    return *out = task_copy(g), S_OK;
  });
  auto f = folder();
  list(f.get());
  ASSERT_EQ(items_.size(), 1u);
  EXPECT_EQ(text(f.get(), items_[0], 5), "Access code");
  // The short text needs no line type, so the trunk group must not have been read up to here.
  EXPECT_EQ(reads, 0);
  EXPECT_EQ(folder_command(f.get(), "set_expand"), S_OK);
  // The name column comes first and already knows the line type.
  EXPECT_EQ(text(f.get(), items_[0], 4), "Line 1");
  EXPECT_EQ(text(f.get(), items_[0], 5), "Access code S0FV 5551");
  EXPECT_EQ(text(f.get(), items_[0], 5), "Access code S0FV 5551");
  // Three cells were read after expanding, yet the group was asked for once.
  EXPECT_EQ(reads, 1);
  EXPECT_EQ(folder_command(f.get(), "set_expand"), S_OK);
}

// An online folder listens for changes of the number plan; a deleted number empties the list
// and the views read it again. Other profiles are refused.
TEST_F(NumplanFolderTest, NumberPlanChangesEmptyTheList) {
  // The client's state is shared by the process, so it is cleared here and again at the end of the
  // test.
  frvnfclient::testing::reset();
  held = {Number("10", 1, 0, 1)};
  auto client = make_fake<FakeNfClient>();
  FakeClassRegistration registered(frvnfclient::CLSID_FrvNfClient, client->unknown());
  CFrvOptions options;
  // Set, like the client's registration above, before the folder is made, so the folder finds both
  // when it signs up for changes.
  options.bProcessNotifications = 1;
  ASSERT_EQ(FrvSetOptions(&options), S_OK);
  auto f = folder();
  list(f.get());
  ASSERT_EQ(items_.size(), 1u);
  EXPECT_EQ(client->profiles, std::vector<vs_notificationprofile_t>{VS_NOTIFICATIONPROFILE_RNRPLAN_ALL});
  // A deletion under a profile the folder didn't ask for. It must be refused and leave the list
  // alone, which the read of item 0 below confirms.
  vs_notification_long_arg_t change{VS_NOTIFICATIONPROFILE_HWRA, {}, VS_IDSTATE_DELETE};
  EXPECT_EQ(client->Fire(change), com::E_INVALIDARG);
  Ferovan::LVITEMA row{};
  char buffer[32] = {};
  row.mask = Ferovan::LVIF_TEXT;
  row.pszText = buffer;
  row.cchTextMax = sizeof buffer;
  EXPECT_EQ(f->GetListViewItem(items_[0], &row, 0), S_OK);
  change.profile = VS_NOTIFICATIONPROFILE_RNRPLAN_ALL;
  change.id.id[0] = 1;
  EXPECT_EQ(client->Fire(change), S_OK);
  // The same item and row were read with S_OK before the change, so the failure comes from the
  // emptied list.
  EXPECT_EQ(f->GetListViewItem(items_[0], &row, 0), com::E_FAIL);
  list(f.get());
  EXPECT_EQ(items_.size(), 1u) << "read again from the service";
  // Listing again must not sign up a second time, or one change would be delivered twice.
  EXPECT_EQ(client->count("FrvRegisterClient"), 1u);
  // Releasing the folder has to end its registration, so no change is sent to a folder that is
  // gone.
  f.reset();
  EXPECT_FALSE(client->registered());
  frvnfclient::testing::reset();
}

// A main call number names the tenant whose central number it is.
TEST_F(NumplanFolderTest, MainCallNumberNamesItsTenant) {
  held = {Number("100", 1, 0, VS_RNPHAUPTRNR), Number("101", 2, 0, VS_RNPHAUPTRNR), Number("102", 3, 0, 1)};
  auto f = folder();
  list(f.get());
  ASSERT_EQ(items_.size(), 3u);
  EXPECT_EQ(text(f.get(), items_[0], 5), "Central call no. Main");
  // The right type alone is not enough: no tenant has 101 as its central number, so no name
  // follows.
  EXPECT_EQ(text(f.get(), items_[1], 5), "Central call no.");
}

// Only a main call number takes its tenant's name: a row of another type with the digits of a
// central number keeps its type alone.
TEST_F(NumplanFolderTest, OnlyMainCallNumbersTakeTheTenantsName) {
  held = {Number("100", 1, 0, VS_RNPHAUPTRNR), Number("100", 2, 0, 1)};
  auto f = folder();
  list(f.get());
  ASSERT_EQ(items_.size(), 2u);
  // Both rows show the same digits, so the test doesn't rely on their order and looks for the
  // tenant's name in either.
  std::vector<std::string> types = {text(f.get(), items_[0], 5), text(f.get(), items_[1], 5)};
  const auto named = [](const std::string& t) { return t.find("Main") != std::string::npos; };
  EXPECT_EQ(std::count_if(types.begin(), types.end(), named), 1) << types[0] << " / " << types[1];
  EXPECT_NE(std::find(types.begin(), types.end(), "Central call no. Main"), types.end());
}

// The number menu's commands by selection: one owner class for all, one owner where the
// dialog shows one object, no dialog for an H.323 trunk number, digit groups for a speed-dial
// number from the sixth interface generation on.
TEST_F(NumplanFolderTest, TheNumberMenuOffersWhatTheSelectionAllows) {
  auto trunk = [](uint32_t id, uint32_t group) {
    vs_rnpinfo_t r = Number("0", id, 0, VS_RNPAMTSRNR);
    r.identifier.id[0] = static_cast<uint8_t>(group);
    return r;
  };
  held = {Number("10", 1, 0, 1), Number("11", 2, 0, VS_RNPVTEL), trunk(3, 50), trunk(4, 52), trunk(5, 51),
          Number("30", 6, 0, VS_RNPKWRNR)};
  // Group 51 is the H.323 one; 50 and 52 are ordinary groups, used to test one against two owners.
  server_->on<&ITelvo5::bndlinfo2_get>([](vs_id_t id, vs_bndlinfo2_t** out) {
    vs_bndlinfo2_t r{};
    r.xltgtyp = id.id[0] == 51 ? VS_XLTGTYP_H323 : VS_XLTGTYP_S0FV;
    return *out = task_copy(r), S_OK;
  });
  auto f = folder();
  list(f.get());
  ASSERT_EQ(items_.size(), 6u);
  const unsigned kOpen = 32794, kDelete = 32796, kLock = 32808, kZbg = 32838;
  com::ULONG version = 0;
  ASSERT_EQ(FrvGetTelvoVersion(&version), S_OK);
  // present tells whether the command is in the menu at all, enabled whether it can be chosen.
  // enabled is not checked for a command that is absent.
  const struct {
    const char* what;
    std::vector<size_t> rows;
    unsigned command;
    bool present, enabled;
  } cases[] = {
      {"terminal", {0}, kOpen, true, true},
      {"terminal", {0}, kDelete, true, true},
      {"terminal", {0}, kLock, true, true},
      {"terminal and virtual terminal", {0, 1}, kOpen, true, true},
      {"terminal and virtual terminal", {0, 1}, kDelete, false, false},
      {"trunk group", {2}, kOpen, true, true},
      {"two trunk groups", {2, 3}, kOpen, true, false},
      {"trunk number", {2}, kDelete, false, false},
      {"trunk number", {2}, kLock, true, false},
      {"H.323 trunk group", {4}, kOpen, true, false},
      {"terminal and trunk number", {0, 2}, kOpen, true, false},
      {"speed dial", {5}, kZbg, true, version >= 6},
      {"trunk number", {2}, kZbg, true, false},
      {"terminal", {0}, kZbg, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.what) + " " + std::to_string(c.command));
    std::vector<shell::LPCITEMIDLIST> chosen;
    for (size_t row : c.rows) chosen.push_back(items_[row]);
    ComPtr<shell::IContextMenu> menu;
    ASSERT_EQ(f->GetUIObjectOf(0, static_cast<com::ULONG>(chosen.size()), chosen.data(), shell::IContextMenu::iid,
                               nullptr, menu.put_void()),
              S_OK);
    ui::Menu shown;
    ASSERT_TRUE(com::SUCCEEDED(menu->QueryContextMenu(shown, 0, 1, 200, 0)));
    // The menu is filled with ids from 1 on, and a command's offset is its number less 0x8000.
    // Open is 32794 - 32768 = 26 and so has the id 27.
    const ui::MenuItem* m = shown.find(1 + c.command - 0x8000);
    EXPECT_EQ(m != nullptr, c.present);
    if (m) {
      EXPECT_EQ(!m->grayed, c.enabled);
    }
  }
}

// The background menu: export only with numbers, print never, the longer texts checked while on.
TEST_F(NumplanFolderTest, TheBackgroundMenuShowsTheExpandedFlag) {
  auto f = folder();
  // Asks for a new menu each time, because the grey and check marks are set when the menu is
  // filled. It is returned by value and outlives the context menu object.
  auto shown = [&] {
    ComPtr<shell::IContextMenu> menu;
    EXPECT_EQ(f->CreateViewObject(0, shell::IContextMenu::iid, menu.put_void()), S_OK);
    ui::Menu m;
    EXPECT_TRUE(com::SUCCEEDED(menu->QueryContextMenu(m, 0, 1, 200, 0)));
    return m;
  };
  list(f.get());
  ui::Menu empty = shown();
  ASSERT_TRUE(empty.find(1 + 32789 - 0x8000));
  EXPECT_TRUE(empty.find(1 + 32789 - 0x8000)->grayed);
  EXPECT_TRUE(empty.find(1 + 32788 - 0x8000)->grayed);
  EXPECT_FALSE(empty.find(1 + 32842 - 0x8000)->checked);
  held = {Number("10", 1, 0, 1)};
  // The empty plan has already been read, so without this the new number would not be listed and
  // export would stay grey.
  f->InvalidateContent();
  list(f.get());
  EXPECT_EQ(folder_command(f.get(), "set_expand"), S_OK);
  ui::Menu filled = shown();
  EXPECT_FALSE(filled.find(1 + 32789 - 0x8000)->grayed);
  EXPECT_TRUE(filled.find(1 + 32842 - 0x8000)->checked);
  // The command is grey in the menu, but its verb is still accepted when sent directly.
  EXPECT_EQ(folder_command(f.get(), "print_table"), S_OK);
  // Verbs must match exactly: one trailing space makes this an unknown command.
  EXPECT_EQ(folder_command(f.get(), "set_expand "), com::E_INVALIDARG);
}

}  // namespace
