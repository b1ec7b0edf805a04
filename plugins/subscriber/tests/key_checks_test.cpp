// The checks of a key's number by key type, and the reset of a key to a function key.
#include <gtest/gtest.h>

#include "fake_pbx.h"
#include "frvsubscriber/key_checks.h"
#include "frvsubscriber/module.h"
#include "frvtools/enumtexts.h"

namespace subscriber_test {
namespace {

using namespace frvsubscriber;
namespace ui = platform::ui;

// The key checks take the key type as text, not as an enum value, so the tests build it with the
// same function that yields the type texts.
std::string type_text(vs_tatyp_t t) {
  char text[201];
  return FrvGetStringFromTatyp(text, sizeof text, t);
}

class KeyChecks : public SubscriberTest {
 protected:
  void SetUp() override {
    SubscriberTest::SetUp();
    use_version(9);
    // "30" is free; "31" leads to a key and to an access code.
    server->on<&ITelvo::rnrtyp_get>([](vs_rnrtyp_get_arg_t arg, unsigned int** out) {
      // The answer is cut down to the bits the caller asked for in rnrtypmask, so a check sees a
      // meaning of the number only if its mask includes it. Numbers other than "30" and "31"
      // answer 0.
      const std::string n = get(arg.tlnrnr.tlnrnr);
      *out = task_copy(n == "30" ? 0x80000000u & arg.rnrtypmask : n == "31" ? 0x4020u & arg.rnrtypmask : 0u);
      return S_OK;
    });
  }
};

TEST_F(KeyChecks, TheNumberSuitsTheKeyTypeOrTheUserIsTold) {
  struct Case {
    vs_tatyp_t type;
    const char* number;
    bool ok;
    int message;  // 0: none
  };
  const Case cases[] = {
      {VS_TATYP_IX, "30", true, 0},   {VS_TATYP_IX, "31", false, 192}, {VS_TATYP_EX, "30", true, 0},
      {VS_TATYP_MI, "31", true, 0},   {VS_TATYP_ME, "30", false, 193}, {VS_TATYP_I, "31", true, 0},
  };
  for (const Case& c : cases) {
    // The message must be announced before the call, because the check shows it while it runs.
    if (c.message) host.expect_message_id({&module_resources()}, c.message, ui::IDOK);
    EXPECT_EQ(CheckKeyNumber(0, type_text(c.type), c.number), c.ok) << c.type << " " << c.number;
  }
  // Six cases give five queries: the VS_TATYP_I row is accepted without a look at its number.
  EXPECT_EQ(server->count("rnrtyp_get"), 5u) << "a plain I key asks nothing";
}

TEST_F(KeyChecks, OnlyAnExternalCallKeyNeedsAnAccessCode) {
  // An MI key passes even with the free number "30", and the count of 0 shows that the system was
  // not asked. The same number fails for the EX key below.
  EXPECT_TRUE(CheckAccessCodeNumber(0, type_text(VS_TATYP_MI), "30"));
  EXPECT_EQ(server->count("rnrtyp_get"), 0u);
  EXPECT_TRUE(CheckAccessCodeNumber(0, type_text(VS_TATYP_EX), "31"));
  host.expect_message_id({&module_resources()}, 194, ui::IDOK);
  EXPECT_FALSE(CheckAccessCodeNumber(0, type_text(VS_TATYP_EX), "30"));
}

TEST_F(KeyChecks, AResetKeyIsAnEmptyFunctionKeyThatKeepsItsMultipleSeizure) {
  vs_tainfo2_t key{};
  key.typ = VS_TATYP_IX;
  put(key.talabel.talabel, "Desk");
  put(key.gtaattr.komrnr.tlnrnr, "31");
  // A value other than zero, so that keeping it can be told from clearing the whole structure.
  key.gtaattr.mehrfach = static_cast<vs_mehrfach_t>(2);
  auto& list = key.ftaattr.infolist;
  list.vs_talminfo2list_t_len = 3;
  // The three entries stay uninitialised, as the task allocator does not clear memory. Only the
  // length and the pointer are checked afterwards, and both have to be reset together.
  list.vs_talminfo2list_t_val = static_cast<vs_talminfo2_t*>(platform::com::CoTaskMemAlloc(3 * sizeof(vs_talminfo2_t)));
  ResetKeyToFunctionKey(key);
  EXPECT_EQ(key.typ, VS_TATYP_FKT);
  EXPECT_EQ(get(key.talabel.talabel), "");
  EXPECT_EQ(get(key.gtaattr.komrnr.tlnrnr), "");
  EXPECT_EQ(key.gtaattr.mehrfach, static_cast<vs_mehrfach_t>(2));
  EXPECT_EQ(list.vs_talminfo2list_t_len, 0u);
  EXPECT_EQ(list.vs_talminfo2list_t_val, nullptr);
}

}  // namespace
}  // namespace subscriber_test
