// User function 38, the auto-attendant service, called through the views.
#include "uf_fixture.h"

namespace uf_test {
namespace {

class AutoAttendantService : public UserFunctionTest {
 protected:
  static Bytes request(uint32_t sub, uint32_t module, uint32_t id = 0, const char* name = "", const char* file = "",
                       const char* file2 = "", const char* list = "") {
    Bytes b(UF38_REQUEST);
    b.u32(UF38_R_SUB, sub).u32(UF38_R_ID1, module).u32(UF38_R_ID2, id).u16(UF38_R_WORD, 200);
    b.str(UF38_R_NAME, name).str(UF38_R_FILE, file).str(UF38_R_FILE2, file2).str(UF38_R_LIST, list);
    return b;
  }
  Out run(const Bytes& b) { return call(RECSTORE_UF_AUTO_ATTENDANT, b); }

  Address system(uint32_t id, uint32_t module, const char* name, uint32_t menu = 0, const char* file = "",
                 uint32_t routing = 0, uint32_t access = 0) {
    Bytes b;
    b.u32(DBX__A06701_ID_OFFSET, id).u32(DBX__A06701_AATT_ID_OFFSET, module).u32(DBX__A06701_MENU_ID_OFFSET, menu);
    b.u32(DBX__A06701_ROUTING_LIST_ID_OFFSET, routing).u32(DBX__A06701_ACCESS_LIST_ID_OFFSET, access);
    b.str(DBX__A06701_AA_SYSTEM_NAME_OFFSET, name).str(DBX__A06701_ANSAGE_FNAME_OFFSET, file);
    return add(DBX__R06701_AA_SYSTEM, b);
  }
  Address menu(uint32_t id, uint32_t module, const char* name, const char* file = "",
               std::initializer_list<uint32_t> actions = {}) {
    Bytes b;
    b.u32(DBX__A06702_ID_OFFSET, id).u32(DBX__A06702_AA_SYSTEM_ID_OFFSET, module);
    b.str(DBX__A06702_AA_MENU_NAME_OFFSET, name).str(DBX__A06702_ANSAGE_FNAME_OFFSET, file);
    size_t k = 0;
    for (uint32_t a : actions) b.u32(DBX__A06702_ACTIONS_SPEC_OFFSET + 4 * k++, a);
    return add(DBX__R06702_AA_MENU, b);
  }
  Address action(uint32_t id, uint32_t module, const char* name, uint32_t next_menu = 0, uint32_t next_action = 0,
                 const char* announcement = "", const char* target = "") {
    Bytes b;
    b.u32(DBX__A06703_ID_OFFSET, id).u32(DBX__A06703_AA_MENU_ID_OFFSET, module);
    b.u32(DBX__A06703_NEXT_MENU_ID_OFFSET, next_menu).u32(DBX__A06703_NEXT_ACTION_ID_OFFSET, next_action);
    b.str(DBX__A06703_AA_ACTION_NAME_OFFSET, name).str(DBX__A06703_ANSAGE_FNAME_OFFSET, announcement);
    b.str(DBX__A06703_ZIEL_FNAME_OFFSET, target).u8(DBX__A06703_VORHER_ANSAGEN_OFFSET, announcement[0] ? 1 : 0);
    return add(DBX__R06703_AA_ACTION, b);
  }
  uint32_t u32_of(Address a, size_t at) { return platform::get_u32(image(a).data(), at); }
  std::string text_of(Address a, size_t at) { return reinterpret_cast<const char*>(image(a).data() + at); }
};

TEST_F(AutoAttendantService, NameChecksAnswerFreeOnlyWhenNoRecordOfTheModuleHoldsTheName) {
  system(1, 500, "Main");
  system(2, 501, "Other");
  menu(3, 500, "Start");
  action(4, 500, "Transfer");
  Bytes rtl;
  rtl.u32(DBX__A06704_ID_OFFSET, 5).u32(DBX__A06704_AATT_ID_OFFSET, 500).str(DBX__A06704_RTL_NAME_OFFSET, "Callers");
  add(DBX__R06704_AA_ROUTING_LIST, rtl);
  Bytes acl;
  acl.u32(DBX__A06706_ID_OFFSET, 6).u32(DBX__A06706_AATT_ID_OFFSET, 500).str(DBX__A06706_ACL_NAME_OFFSET, "Admitted");
  add(DBX__R06706_AA_ACCESS_LIST, acl);

  struct Case {
    uint32_t sub, module;
    const char *name, *list;
    uint32_t result, holder;
  };
  const Case cases[] = {
      {1, 500, "Main", "", UF38_TAKEN, 1},    {1, 501, "Main", "", UF38_FREE, 0},  // scope is the module
      {1, 500, "Mai", "", UF38_FREE, 0},      {2, 500, "Start", "", UF38_TAKEN, 3},
      {2, 500, "Main", "", UF38_FREE, 0},     {3, 500, "Transfer", "", UF38_TAKEN, 4},
      {21, 500, "", "Callers", UF38_TAKEN, 5}, {21, 500, "", "Admitted", UF38_FREE, 0},
      {22, 500, "", "Admitted", UF38_TAKEN, 6}, {22, 501, "", "Admitted", UF38_FREE, 0},
      {1, 500, "", "", UF38_REFUSED, 0},      {99, 500, "Main", "", UF38_REFUSED, 0},
  };
  for (const Case& c : cases) {
    Out out = run(request(c.sub, c.module, 0, c.name, "", "", c.list));
    ASSERT_EQ(out.size(), UF38_SIZE);
    EXPECT_EQ(out.u32(UF38_RESULT), c.result) << c.sub << " " << c.name << c.list;
    EXPECT_EQ(out.u32(UF38_VALUE), c.holder) << c.sub << " " << c.name << c.list;
  }
}

TEST_F(AutoAttendantService, DeletedMenusActionsAndListsLeaveNoReferenceBehind) {
  Address sys = system(1, 500, "Main", 10, "", 30, 31);
  Address sys2 = system(2, 501, "Other", 10);  // another module naming the same id still loses it
  Address keep = system(3, 500, "Keep", 11, "", 32, 33);
  Address m = menu(10, 500, "Start", "", {20, 21, 20});
  Address a = action(20, 500, "Go", 10, 21);
  Address b = action(21, 500, "Back", 11, 20);

  EXPECT_EQ(run(request(4, 500, 10)).u32(UF38_VALUE), 2u);
  EXPECT_EQ(run(request(5, 500, 10)).u32(UF38_VALUE), 1u);
  EXPECT_EQ(u32_of(sys, DBX__A06701_MENU_ID_OFFSET), 0u);
  EXPECT_EQ(u32_of(sys2, DBX__A06701_MENU_ID_OFFSET), 0u);
  EXPECT_EQ(u32_of(keep, DBX__A06701_MENU_ID_OFFSET), 11u);
  EXPECT_EQ(u32_of(a, DBX__A06703_NEXT_MENU_ID_OFFSET), 0u);
  EXPECT_EQ(u32_of(b, DBX__A06703_NEXT_MENU_ID_OFFSET), 11u);

  Out six = run(request(6, 500, 20));
  EXPECT_EQ(six.u32(UF38_RESULT), UF38_FREE);
  EXPECT_EQ(six.u32(UF38_VALUE), 1u);
  EXPECT_EQ(run(request(7, 500, 20)).u32(UF38_VALUE), 1u);
  EXPECT_EQ(u32_of(m, DBX__A06702_ACTIONS_SPEC_OFFSET), 0u);
  EXPECT_EQ(u32_of(m, DBX__A06702_ACTIONS_SPEC_OFFSET + 4), 21u);
  EXPECT_EQ(u32_of(m, DBX__A06702_ACTIONS_SPEC_OFFSET + 8), 0u);
  EXPECT_EQ(u32_of(b, DBX__A06703_NEXT_ACTION_ID_OFFSET), 0u);
  EXPECT_EQ(u32_of(a, DBX__A06703_NEXT_ACTION_ID_OFFSET), 21u);

  run(request(19, 500, 30));
  run(request(20, 500, 31));
  EXPECT_EQ(u32_of(sys, DBX__A06701_ROUTING_LIST_ID_OFFSET), 0u);
  EXPECT_EQ(u32_of(sys, DBX__A06701_ACCESS_LIST_ID_OFFSET), 0u);
  EXPECT_EQ(u32_of(keep, DBX__A06701_ROUTING_LIST_ID_OFFSET), 32u);
  EXPECT_EQ(u32_of(keep, DBX__A06701_ACCESS_LIST_ID_OFFSET), 33u);

  // Nothing left to clear; a zero id is refused.
  Out again = run(request(4, 500, 10));
  EXPECT_EQ(again.u32(UF38_RESULT), UF38_FREE);
  EXPECT_EQ(again.u32(UF38_VALUE), 0u);
  EXPECT_EQ(run(request(4, 500, 0)).u32(UF38_RESULT), UF38_REFUSED);
}

TEST_F(AutoAttendantService, FileNamesAreRenamedOrClearedOnTheirModuleOnly) {
  Address sys = system(1, 500, "Main", 0, "Hello");
  Address other = system(2, 501, "Other", 0, "Hello");
  Address m = menu(10, 500, "Start", "Hello");
  Address a = action(20, 500, "Play", 0, 0, "Hello", "Hello");
  Address b = action(21, 500, "Rec", 0, 0, "Intro", "Hello2");

  for (uint32_t sub : {16u, 17u, 18u}) {
    Out out = run(request(sub, 500, 0, "", "Hello", "Welcome"));
    EXPECT_EQ(out.u32(UF38_RESULT), UF38_FREE);
    EXPECT_EQ(out.u32(UF38_VALUE), 1u) << sub;
  }
  EXPECT_EQ(text_of(sys, DBX__A06701_ANSAGE_FNAME_OFFSET), "Welcome");
  EXPECT_EQ(text_of(other, DBX__A06701_ANSAGE_FNAME_OFFSET), "Hello");
  EXPECT_EQ(text_of(m, DBX__A06702_ANSAGE_FNAME_OFFSET), "Welcome");
  EXPECT_EQ(text_of(a, DBX__A06703_ANSAGE_FNAME_OFFSET), "Welcome");
  EXPECT_EQ(text_of(a, DBX__A06703_ZIEL_FNAME_OFFSET), "Welcome");
  EXPECT_EQ(text_of(b, DBX__A06703_ZIEL_FNAME_OFFSET), "Hello2");  // only the whole name matches

  for (uint32_t sub : {8u, 9u, 10u}) run(request(sub, 500, 0, "", "Welcome"));
  EXPECT_EQ(text_of(sys, DBX__A06701_ANSAGE_FNAME_OFFSET), "");
  EXPECT_EQ(text_of(m, DBX__A06702_ANSAGE_FNAME_OFFSET), "");
  EXPECT_EQ(text_of(a, DBX__A06703_ANSAGE_FNAME_OFFSET), "");
  EXPECT_EQ(text_of(a, DBX__A06703_ZIEL_FNAME_OFFSET), "");
  EXPECT_EQ(image(a)[DBX__A06703_VORHER_ANSAGEN_OFFSET], 0u);  // nothing left to play first
  EXPECT_EQ(image(b)[DBX__A06703_VORHER_ANSAGEN_OFFSET], 1u);
  EXPECT_EQ(run(request(8, 500, 0, "", "")).u32(UF38_RESULT), UF38_REFUSED);
}

TEST_F(AutoAttendantService, AFailedCommitChangesNothing) {
  Address sys = system(1, 500, "Main", 10);
  Address keep = system(2, 500, "Keep", 10);
  make_commits_fail();
  Out out = run(request(4, 500, 10));
  EXPECT_EQ(out.u32(UF38_RESULT), UF38_ROLLED_BACK);
  EXPECT_EQ(u32_of(sys, DBX__A06701_MENU_ID_OFFSET), 10u);
  EXPECT_EQ(u32_of(keep, DBX__A06701_MENU_ID_OFFSET), 10u);
  remove_transaction_entry_points();
  EXPECT_EQ(run(request(4, 500, 10)).u32(UF38_RESULT), UF38_ROLLED_BACK);
  EXPECT_EQ(u32_of(sys, DBX__A06701_MENU_ID_OFFSET), 10u);
}

}  // namespace
}  // namespace uf_test
