// User functions on call numbers and the telephone book, called through the views.
#include <algorithm>
#include "handlers.h"
#include "uf_fixture.h"

namespace uf_test {
namespace {

class Numbers : public UserFunctionTest {};

TEST_F(Numbers, NumbersWithoutFunctionAnswerNoOutputAndTheResultWordAsSent) {
  for (uint32_t number : {6u, 22u, 33u, 35u, 1000u}) {
    Out out = call(number, Bytes(8));
    EXPECT_EQ(out.result, 0u) << number;
    EXPECT_EQ(out.size(), 0u) << number;
  }
}

TEST_F(Numbers, FunctionsOnAConnectionWithoutDatabaseAnswerNothing) {
  recstore__connection(1)->task = nullptr;
  Out out = call(RECSTORE_UF_ANALYSE_NUMBER, Bytes().u8(0, 1).str(1, "12"));
  EXPECT_EQ(out.result, 0u);
  EXPECT_EQ(out.size(), 0u);
}

// --- 0 ---------------------------------------------------------------------------------------------

class Analyse : public UserFunctionTest {
 protected:
  void SetUp() override {
    UserFunctionTest::SetUp();
    terminal_ = add_terminal(7, 1, 2, 3, 0);
    number_ = add_number(1, 1, "123", 1);
    connect(terminal_, DBX__S04009_ENDG_TO_RNR, number_);
    name_ = add_name(50, "Meier", 2);
    connect(name_, DBX__S09101_TBUCH_TO_RNR, number_);
    Address group = add_trunk_group(9, 4);
    Address line_number = add_number(2, 1, "0", 4);  // leads to a trunk group
    connect(group, DBX__S07006_BUENDEL_TO_RNR, line_number);
    add_number(3, 1, "130", 1);
  }
  Out analyse(uint8_t group, const char* digits) {
    return call(RECSTORE_UF_ANALYSE_NUMBER, Bytes(10).u8(0, group).str(1, digits));
  }
  Address terminal_ = 0, number_ = 0, name_ = 0;
};

TEST_F(Analyse, ExactNumberAnswersItsImageOwnerAndName) {
  Out out = analyse(1, "123");
  ASSERT_EQ(out.size(), UF0_SIZE);
  EXPECT_EQ(out.u32(UF0_STATUS), 2u);
  EXPECT_EQ(out.u32(UF0_COUNT), 3u);
  EXPECT_EQ(out.u8(UF0_GROUP), 1u);
  EXPECT_EQ(out.bytes(UF0_RNR, RECSTORE_UF_RNR), image(number_));
  EXPECT_EQ(out.bytes(UF0_OWNER, DBX__R04001_ENDGERAET_SIZE), image(terminal_));
  EXPECT_EQ(out.str(UF0_TB_NAME, RECSTORE_UF_TB_NAME), "Meier");
}

TEST_F(Analyse, StatusesAndCountsAroundKnownNumbers) {
  struct Case {
    uint8_t group;
    const char* digits;
    uint32_t status, count;
    uint8_t group_used;
  } cases[] = {
      {1, "12", 1, 2, 1},      // begins a longer number
      {1, "12345", 3, 3, 1},   // a known number followed by more digits
      {1, "125", 0, 3, 1},     // departs from 123 at the third digit
      {1, "", 0, 0, 1},        // nothing dialled
      {3, "123", 2, 3, 1},     // known only in group 1, leads to a terminal
      {3, "0", 0, 1, 1},       // known only in group 1, leads to a trunk group: no match
      {5, "123", 0, 0, 5},     // group 5 is not retried in group 1
  };
  for (const Case& c : cases) {
    Out out = analyse(c.group, c.digits);
    EXPECT_EQ(out.u32(UF0_STATUS), c.status) << int(c.group) << " " << c.digits;
    EXPECT_EQ(out.u32(UF0_COUNT), c.count) << int(c.group) << " " << c.digits;
    EXPECT_EQ(out.u8(UF0_GROUP), c.group_used) << int(c.group) << " " << c.digits;
  }
}

TEST_F(Analyse, ShorterNumberMatchResolvesItsOwner) {
  Out out = analyse(1, "1234");
  EXPECT_EQ(out.u32(UF0_STATUS), 3u);
  EXPECT_EQ(out.bytes(UF0_RNR, RECSTORE_UF_RNR), image(number_));
  EXPECT_EQ(out.bytes(UF0_OWNER, DBX__R04001_ENDGERAET_SIZE), image(terminal_));
}

TEST_F(Analyse, ExternalDestinationWithItsCarrierOrStatus4) {
  Bytes d;
  d.u32(DBX__A09301_ID_OFFSET, 70).u32(DBX__A09301_BUENDEL_LW_ID_OFFSET, 1).str(DBX__A09301_ZIEL_RNR_OFFSET, "0301234");
  Address dest = add(DBX__R09301_EXT_ZIEL, d);
  Address vpn = add_number(10, 1, "77", 9);
  connect(dest, DBX__S09302_EXT_ZIEL_TO_RNR, vpn);
  EXPECT_EQ(analyse(1, "77").u32(UF0_STATUS), 4u);  // in neither VPN set

  Address route = add_route(40, 3);
  connect(route, DBX__S07108_LW_TO_VPN_KRNR, vpn);
  Out out = analyse(1, "77");
  EXPECT_EQ(out.u32(UF0_STATUS), 2u);
  EXPECT_EQ(out.bytes(UF0_OWNER, RECSTORE_UF_EXT_ZIEL), image(dest));
  EXPECT_EQ(out.u32(UF0_DEST_FLAG), 1u);
  EXPECT_EQ(out.bytes(UF0_DEST_CARRIER, DBX__R07101_LEITWEG_SIZE), image(route));
}

// --- 2 ---------------------------------------------------------------------------------------------

class Phonebook : public UserFunctionTest {
 protected:
  void SetUp() override {
    UserFunctionTest::SetUp();
    // Names in key order: Abel(1), Bauer(2), Becker(3, type 4: no bit of mask 2), Berg(4), Zoll(5).
    const char* names[] = {"Abel", "Bauer", "Becker", "Berg", "Zoll"};
    for (uint32_t i = 0; i < 5; ++i) {
      Address n = add_name(i + 1, names[i], i == 2 ? 4 : 2);
      Address r = add_number(100 + i, 1, std::to_string(200 + i).c_str(), 1);
      connect(n, DBX__S09101_TBUCH_TO_RNR, r);
      numbers_.push_back(r);
    }
  }
  Out search(uint32_t wanted, const char* prefix, uint8_t mask, uint32_t after_id = 0, uint32_t direction = 1) {
    return call(RECSTORE_UF_SEARCH_PHONEBOOK,
                Bytes(34).u32(0, wanted).str(4, prefix).u8(21, mask).u32(24, after_id).u32(28, direction).u8(33, 1));
  }
  std::vector<std::string> names(const Out& out) {
    std::vector<std::string> v;
    for (uint32_t i = 0; i < out.u32(UF2_COUNT); ++i)
      v.push_back(out.str(UF2_ENTRIES + i * UF2_ENTRY + UF2_E_TBUCH + DBX__A09101_TB_NAME_OFFSET, 17));
    return v;
  }
  std::vector<Address> numbers_;
};

TEST_F(Phonebook, SearchStartsBetweenKeysAndSkipsNamesOutsideTheMask) {
  Out out = search(3, "Bb", 2);
  ASSERT_EQ(out.size(), UF2_SIZE);
  EXPECT_EQ(names(out), (std::vector<std::string>{"Berg", "Zoll"}));
  out = search(2, "B", 2);
  EXPECT_EQ(names(out), (std::vector<std::string>{"Bauer", "Berg"}));
  // The entry carries the whole 28-byte name image and the number behind it.
  size_t e = UF2_ENTRIES;
  EXPECT_EQ(out.u32(e + UF2_E_FLAGS), 1u);
  EXPECT_EQ(out.u32(e + UF2_E_TBUCH + DBX__A09101_ID_OFFSET), 2u);
  EXPECT_EQ(out.bytes(e + UF2_E_RNR, RECSTORE_UF_RNR), image(numbers_[1]));
}

TEST_F(Phonebook, ContinuationGoesOnAfterTheGivenIdInEitherDirection) {
  EXPECT_EQ(names(search(10, "Bauer", 2, 2, 1)), (std::vector<std::string>{"Berg", "Zoll"}));
  EXPECT_EQ(names(search(10, "Berg", 2, 4, 0)), (std::vector<std::string>{"Bauer", "Abel"}));
  EXPECT_EQ(names(search(10, "Zz", 2)), std::vector<std::string>{});
}

// Paging as the book's routine pages: one entry more than it lists, the next batch after the last
// listed entry. The second batch goes on from where the first left its walk and must give what a
// fresh search gives, also across a name outside the mask, a changed argument and a write.
TEST_F(Phonebook, BatchesAfterTheLastListedEntryMatchAFreshSearch) {
  const std::vector<std::string> first{"Abel", "Bauer", "Berg"};
  EXPECT_EQ(names(search(3, "", 2)), first);
  EXPECT_EQ(names(search(3, "Bauer", 2, 2, 1)), (std::vector<std::string>{"Berg", "Zoll"}));
  // The walk was moved by the continuation: the same continuation again still answers alike.
  EXPECT_EQ(names(search(3, "Bauer", 2, 2, 1)), (std::vector<std::string>{"Berg", "Zoll"}));
  // Another mask after the batch: Becker (type 4) now counts.
  EXPECT_EQ(names(search(3, "", 2)), first);
  EXPECT_EQ(names(search(3, "Bauer", 6, 2, 1)), (std::vector<std::string>{"Becker", "Berg", "Zoll"}));
  // Backward after a forward batch.
  EXPECT_EQ(names(search(3, "", 2)), first);
  EXPECT_EQ(names(search(3, "Bauer", 2, 2, 0)), std::vector<std::string>{"Abel"});
  // Writes between the batches: a name comes in before the entry the walk stood on, or that
  // entry goes.
  EXPECT_EQ(names(search(3, "", 2)), first);
  connect(add_name(6, "Bb", 2), DBX__S09101_TBUCH_TO_RNR, add_number(106, 1, "206", 1));
  EXPECT_EQ(names(search(3, "Bauer", 2, 2, 1)), (std::vector<std::string>{"Bb", "Berg", "Zoll"}));
  EXPECT_EQ(names(search(3, "Bauer", 2, 2, 1)), (std::vector<std::string>{"Bb", "Berg", "Zoll"}));
  // The first batch now ends on Bb; Bb goes before the next.
  Address bb = 0;
  EXPECT_EQ(names(search(3, "", 2)), (std::vector<std::string>{"Abel", "Bauer", "Bb"}));
  ASSERT_EQ(task_->current_address(&bb), 0);
  ASSERT_EQ(task_->make_current(bb), 0);
  ASSERT_EQ(task_->disconnect_and_delete(), 0);
  EXPECT_EQ(names(search(3, "Bauer", 2, 2, 1)), (std::vector<std::string>{"Berg", "Zoll"}));
}

// A book of entries of types 1 and 8 with and without a destination (group 0 or 5), with and
// without a number, and a run of type-4 names longer than the destination's walk steps over.
class PhonebookDestinations : public UserFunctionTest {
 protected:
  struct Entry {
    std::string name;
    uint8_t type;
    Address address;
    Address dest;  // 0: none
    bool number;
    uint8_t dest_group;
  };
  void SetUp() override {
    UserFunctionTest::SetUp();
    uint32_t id = 10;
    auto add_entry = [&](const std::string& name, uint8_t type, int dest_group, bool number) {
      Entry e{name, type, add_name(id, name.c_str(), type), 0, number, uint8_t(dest_group < 0 ? 0 : dest_group)};
      if (dest_group >= 0) {
        Bytes d;
        d.u32(DBX__A09301_ID_OFFSET, id).u8(DBX__A09301_GRUPPE_OFFSET, e.dest_group);
        d.str(DBX__A09301_ZIEL_RNR_OFFSET, name.c_str());
        e.dest = add(DBX__R09301_EXT_ZIEL, d);
        connect(e.dest, DBX__S09303_EXT_ZIEL_TO_TBUCH, e.address);
      }
      if (number) connect(e.address, DBX__S09101_TBUCH_TO_RNR, add_number(id, 1, std::to_string(id).c_str(), 1));
      ++id;
      book_.push_back(e);
    };
    for (int i = 0; i < 30; ++i) {
      char name[8];
      std::snprintf(name, sizeof name, "N%02d", i);
      switch (i % 5) {
        case 0: add_entry(name, 8, 0, false); break;
        case 1: add_entry(name, 8, -1, false); break;  // no destination: not listed
        case 2: add_entry(name, 1, 5, false); break;   // listed where the filter lets group 5 pass
        case 3: add_entry(name, 1, -1, true); break;
        default: add_entry(name, 1, 0, true); break;
      }
      if (i == 14)
        for (int j = 0; j < 20; ++j) add_entry("N14_" + std::to_string(10 + j), 4, -1, true);
    }
    std::sort(book_.begin(), book_.end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });
  }

  // The flags an entry is listed with under `filter` (0: not listed), as the book defines them.
  static uint32_t flags_of(const Entry& e, uint8_t filter) {
    uint32_t f = e.number ? 1 : 0;
    if (e.dest && (e.type != 1 || filter == 254 || e.dest_group == 0 || e.dest_group == filter)) f |= 2;
    return f;
  }

  // Pages through the whole book as the routine does: `batch` entries listed from `batch`+1
  // asked, the next search after the last one listed; `write` writes between the searches.
  // Backward from the book's last entry, which is then not listed.
  std::vector<std::vector<uint8_t>> page(uint32_t batch, uint8_t mask, uint8_t filter, bool forward, bool write) {
    std::vector<std::vector<uint8_t>> got;
    std::string after = forward ? "" : book_.back().name;
    uint32_t after_id = forward ? 0 : id_of(book_.back());
    for (int round = 0; round < 200; ++round) {
      if (write && round > 0) {
        ++writes_;
        add_number(5000 + writes_, 3, std::to_string(5000 + writes_).c_str());
      }
      Bytes in(34);
      in.u32(0, batch + 1).str(4, after.c_str()).u8(21, mask).u32(24, after_id).u32(28, forward ? 1 : 0);
      Out out = call(RECSTORE_UF_SEARCH_PHONEBOOK, in.u8(32, filter).u8(33, 1));
      uint32_t n = out.u32(UF2_COUNT);
      for (uint32_t i = 0; i < n && i < batch; ++i) got.push_back(out.bytes(UF2_ENTRIES + i * UF2_ENTRY, UF2_ENTRY));
      if (n <= batch) return got;
      size_t last = UF2_ENTRIES + (batch - 1) * UF2_ENTRY + UF2_E_TBUCH;
      after = out.str(last + DBX__A09101_TB_NAME_OFFSET, 16);
      after_id = out.u32(last + DBX__A09101_ID_OFFSET);
    }
    ADD_FAILURE() << "the paging did not end";
    return got;
  }

  // Every entry's answer as the owner lookups read it: the entries of `mask`'s types listed
  // under `filter`, in key order or backward from the book's last entry (then not listed).
  std::vector<std::vector<uint8_t>> expected(uint8_t mask, uint8_t filter, bool forward) {
    std::vector<std::vector<uint8_t>> out;
    std::vector<Entry> order = book_;
    if (!forward) {
      order.pop_back();
      std::reverse(order.begin(), order.end());
    }
    for (const Entry& e : order) {
      const uint32_t flags = flags_of(e, filter);
      if (!(e.type & mask) || flags == 0) continue;
      std::vector<uint8_t> entry(UF2_ENTRY, 0);
      auto put = [&](size_t at, const std::vector<uint8_t>& v) { std::copy(v.begin(), v.end(), entry.begin() + long(at)); };
      put(UF2_E_TBUCH, image(e.address));
      // The destination as the owner's lookup reads it; the number behind the name.
      if (Address d = owner(e.address, DBX__S09303_EXT_ZIEL_TO_TBUCH)) put(UF2_E_EXT_ZIEL, image(d));
      std::vector<Address> numbers = members(e.address, DBX__S09101_TBUCH_TO_RNR);
      if (!numbers.empty()) put(UF2_E_RNR, image(numbers.front()));
      entry[UF2_E_FLAGS] = uint8_t(flags);
      out.push_back(entry);
    }
    return out;
  }

  uint32_t id_of(const Entry& e) {
    std::vector<uint8_t> tb = image(e.address);
    return uint32_t(tb[DBX__A09101_ID_OFFSET]) | uint32_t(tb[DBX__A09101_ID_OFFSET + 1]) << 8;
  }

  std::vector<Entry> book_;
  uint32_t writes_ = 0;
};

// Every entry's answer against the destination a lookup of its owner reads, for batch sizes
// that put the batch boundaries everywhere, both directions, masks with and without type 4,
// filters that let group 5 through or not, continuing the walk or after a write each time.
TEST_F(PhonebookDestinations, EachListedEntryHasTheDestinationItsOwnerLookupReads) {
  for (uint8_t mask : {9, 13})
    for (uint8_t filter : {0, 5, 254})
      for (bool forward : {true, false}) {
        const std::vector<std::vector<uint8_t>> expected = this->expected(mask, filter, forward);
        ASSERT_GT(expected.size(), 10u);
        for (uint32_t batch : {1u, 2u, 5u})
          for (bool write : {false, true}) {
            std::vector<std::vector<uint8_t>> got = page(batch, mask, filter, forward, write);
            size_t same = 0;
            while (same < got.size() && same < expected.size() && got[same] == expected[same]) ++same;
            EXPECT_TRUE(same == got.size() && same == expected.size())
                << "mask " << int(mask) << " filter " << int(filter) << " forward " << forward << " batch " << batch
                << " write " << write << ": " << got.size() << " entries for " << expected.size() << ", the same up to "
                << same;
          }
      }
}

// The destinations read in one go are found by the entry's address: through a table by sequence
// number where the addresses are dense, by a search where they are not. Entries added to the
// book above with deleted names between them (holes in the table), and, in the sparse layout,
// one far above the rest; entries without a destination fall in the holes and outside the span.
class PhonebookDestinationAddresses : public PhonebookDestinations, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    PhonebookDestinations::SetUp();
    const bool sparse = GetParam();
    uint32_t id = 500;
    for (int i = 0; i < 24; ++i) {
      for (int hole = 0; hole < i % 4; ++hole) {
        ASSERT_EQ(task_->make_current(add_name(id++, "gone", 8)), 0);
        ASSERT_EQ(task_->delete_record(), 0);
      }
      char name[8];
      std::snprintf(name, sizeof name, "G%02d", i);
      const bool far = sparse && i == 12;
      Address at = far ? add_name_at(id, name, 8, 0x100000) : add_name(id, name, i % 3 == 1 ? 1 : 8);
      Entry e{name, uint8_t(far || i % 3 != 1 ? 8 : 1), at, 0, false, 0};
      if (i % 3 != 2) {  // every third without a destination
        Bytes d;
        d.u32(DBX__A09301_ID_OFFSET, id).str(DBX__A09301_ZIEL_RNR_OFFSET, name);
        e.dest = add(DBX__R09301_EXT_ZIEL, d);
        connect(e.dest, DBX__S09303_EXT_ZIEL_TO_TBUCH, e.address);
      }
      ++id;
      book_.push_back(e);
    }
    std::sort(book_.begin(), book_.end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });
  }
  // A name at the sequence number `above` higher than the last one handed out.
  Address add_name_at(uint32_t id, const char* name, uint8_t type, uint32_t above) {
    uint32_t last = 0;
    EXPECT_EQ(task_->last_sequence(DBX__R09101_TBUCH, &last), 0);
    const Address any = book_.front().address;
    Bytes b;
    b.u32(DBX__A09101_ID_OFFSET, id).str(DBX__A09101_TB_NAME_OFFSET, name).u8(DBX__A09101_TB_NAMETYP_OFFSET, type);
    b.grow(size_of(DBX__R09101_TBUCH));
    const Address at = (any & 0xFF000000u) | (last + above);
    EXPECT_EQ(task_->create_record_at(at, b.b.data()), 0);
    return at;
  }
};

TEST_P(PhonebookDestinationAddresses, PagingAnswersWhatTheOwnerLookupsRead) {
  for (uint8_t filter : {0, 254})
    for (bool forward : {true, false}) {
      const std::vector<std::vector<uint8_t>> expected = this->expected(9, filter, forward);
      for (uint32_t batch : {1u, 5u}) {
        std::vector<std::vector<uint8_t>> got = page(batch, 9, filter, forward, false);
        EXPECT_TRUE(got == expected) << "filter " << int(filter) << " forward " << forward << " batch " << batch << ": "
                                     << got.size() << " entries for " << expected.size();
      }
    }
}

INSTANTIATE_TEST_SUITE_P(Layouts, PhonebookDestinationAddresses, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& p) { return p.param ? "Sparse" : "DenseWithHoles"; });

// --- 3, 4, 8 -------------------------------------------------------------------------------------

TEST_F(Numbers, CreateInSelectedGroupsFillsOnlyTheirBlocks) {
  add_number(1, 3, "55");
  Bytes rnr(RECSTORE_UF_RNR);
  rnr.u32(DBX__A09201_ID_OFFSET, 0).str(DBX__A09201_RNR_OFFSET, "55");
  Out out = call(RECSTORE_UF_CREATE_NUMBERS, Bytes(rnr).u8(RECSTORE_UF_RNR, 0x85));  // groups 1 and 3; bit 7 ignored
  ASSERT_EQ(out.size(), UF_RESULT_TABLE);
  EXPECT_EQ(out.u32(0), 0u);
  EXPECT_EQ(out.u32(UF_RESULT_MAPPED), 0u);
  EXPECT_EQ(out.u32(2 * UF_RESULT_BLOCK + UF_RESULT_MAPPED), 4u);  // already there in group 3
  for (size_t i : {1u, 3u, 4u, 5u, 6u, 7u}) EXPECT_EQ(out.u32(i * UF_RESULT_BLOCK + UF_RESULT_MAPPED), 0u) << i;
  uint8_t key[10] = {1, '5', '5'};
  EXPECT_EQ(task_->key_find(DBX__C09201_RNR, key), 0);

  // In two new groups at once with an identifier already used: each copy gets the next free one.
  rnr.str(DBX__A09201_RNR_OFFSET, "66");
  out = call(RECSTORE_UF_CREATE_NUMBERS, Bytes(rnr).u8(RECSTORE_UF_RNR, 0x05));
  EXPECT_EQ(out.u32(UF_RESULT_MAPPED), 0u);
  EXPECT_EQ(out.u32(2 * UF_RESULT_BLOCK + UF_RESULT_MAPPED), 0u);
  uint8_t in3[10] = {3, '6', '6'};
  ASSERT_EQ(task_->key_find(DBX__C09201_RNR, in3), 0);
  uint32_t id = 0;
  ASSERT_EQ(task_->read_field(DBX__A09201_ID, &id), 0);
  EXPECT_EQ(id, 3u);  // 0 and 1 were used, group 1 took 2
}

TEST_F(Numbers, DeleteRemovesNumbersWithAndWithoutName) {
  Address named = add_number(1, 1, "42");
  Address plain = add_number(2, 2, "42");
  Address name = add_name(9, "Kurz", 2);
  connect(name, DBX__S09101_TBUCH_TO_RNR, named);
  Out out = call(RECSTORE_UF_DELETE_NUMBERS, Bytes(10).str(0, "42").u8(9, 0x07));
  EXPECT_FALSE(exists(named));
  EXPECT_FALSE(exists(plain));
  EXPECT_TRUE(exists(name));
  EXPECT_EQ(out.u32(0), 0u);
  EXPECT_EQ(out.u32(8), 0u);    // disconnected from its name
  EXPECT_EQ(out.u32(UF_RESULT_BLOCK + 4), uint32_t(netdb::S_NOTMEMBER));  // no name to leave
  EXPECT_EQ(out.u32(UF_RESULT_BLOCK + UF_RESULT_MAPPED), 0u);
  EXPECT_EQ(out.u32(2 * UF_RESULT_BLOCK), uint32_t(netdb::S_NOTFOUND));
  EXPECT_EQ(out.u32(2 * UF_RESULT_BLOCK + UF_RESULT_MAPPED), 1u);
}

TEST_F(Numbers, LinkConnectsTheNumberInEachGroupToTheName) {
  Address a = add_number(1, 1, "42"), b = add_number(2, 2, "42");
  Address name = add_name(9, "Kurz", 2);
  Out out = call(RECSTORE_UF_LINK_NUMBERS, Bytes(17).str(0, "42").u32(12, 9).u8(16, 0x07));
  EXPECT_EQ(members(name, DBX__S09101_TBUCH_TO_RNR).size(), 2u);
  EXPECT_EQ(owner(a, DBX__S09101_TBUCH_TO_RNR), name);
  EXPECT_EQ(owner(b, DBX__S09101_TBUCH_TO_RNR), name);
  EXPECT_EQ(out.u32(UF_RESULT_MAPPED), 0u);
  EXPECT_EQ(out.u32(2 * UF_RESULT_BLOCK + 8), uint32_t(netdb::S_NOTFOUND));
  EXPECT_EQ(out.u32(2 * UF_RESULT_BLOCK + UF_RESULT_MAPPED), 1u);
}

// --- 5 ---------------------------------------------------------------------------------------------

TEST_F(Numbers, ListExactNumberWithOwnersAndNextNumbersFromBetweenKeys) {
  Address n1 = add_number(1, 1, "20", 9);
  add_number(2, 1, "21", 1);  // other evaluation result
  Address n3 = add_number(3, 1, "22", 9);
  add_number(4, 2, "23", 9);  // other group
  Bytes d;
  d.u32(DBX__A09301_ID_OFFSET, 70).str(DBX__A09301_ZIEL_RNR_OFFSET, "0301");
  Address dest = add(DBX__R09301_EXT_ZIEL, d);
  connect(dest, DBX__S09302_EXT_ZIEL_TO_RNR, n1);
  Address group = add_trunk_group(5, 2);
  connect(group, DBX__S07008_BUENDEL_TO_VPN_KRNR, n1);
  Address name = add_name(9, "Nord", 2);
  connect(name, DBX__S09101_TBUCH_TO_RNR, n3);

  auto list = [&](uint32_t count, const char* digits) {
    return call(RECSTORE_UF_LIST_NUMBERS, Bytes(22).u32(0, count).str(4, digits).u8(20, 1).u8(21, 9));
  };
  Out out = list(1, "20");
  ASSERT_EQ(out.size(), UF5_SIZE);
  EXPECT_EQ(out.u32(UF5_COUNT), 1u);
  EXPECT_EQ(out.u32(UF5_ENTRIES + UF5_E_FLAGS), 1u | 2u | 8u);
  EXPECT_EQ(out.bytes(UF5_ENTRIES + UF5_E_EXT_ZIEL, RECSTORE_UF_EXT_ZIEL), image(dest));
  EXPECT_EQ(out.bytes(UF5_ENTRIES + UF5_E_BUENDEL, DBX__R07001_BUENDEL_SIZE), image(group));

  out = list(1, "205");  // not there: count 0, the next number of the group and result in slot 0
  EXPECT_EQ(out.u32(UF5_COUNT), 0u);
  EXPECT_EQ(out.bytes(UF5_ENTRIES + UF5_E_RNR, RECSTORE_UF_RNR), image(n3));

  out = list(5, "1");  // starts between keys, before 20
  ASSERT_EQ(out.u32(UF5_COUNT), 2u);
  EXPECT_EQ(out.bytes(UF5_ENTRIES + UF5_E_RNR, RECSTORE_UF_RNR), image(n1));
  EXPECT_EQ(out.bytes(UF5_ENTRIES + UF5_ENTRY + UF5_E_RNR, RECSTORE_UF_RNR), image(n3));
  EXPECT_EQ(out.u32(UF5_ENTRIES + UF5_ENTRY + UF5_E_FLAGS), 1u | 4u);
  EXPECT_EQ(out.bytes(UF5_ENTRIES + UF5_ENTRY + UF5_E_TBUCH, RECSTORE_UF_TBUCH), image(name));
}

// --- 7, 9, 10 -----------------------------------------------------------------------------------------

TEST_F(Numbers, RenameNumberEntrySearchesTheGroupsAndStopsAtTheFirstFailingStep) {
  Address n = add_number(1, 4, "31");
  Address name = add_name(9, "Alt", 2);
  connect(name, DBX__S09101_TBUCH_TO_RNR, n);
  Out out = call(RECSTORE_UF_RENAME_NUMBER_ENTRY, Bytes(27).u8(0, 0).str(1, "31").str(10, "Neu"));
  ASSERT_EQ(out.size(), UF7_SIZE);
  EXPECT_EQ(out.str(UF7_TBUCH + DBX__A09101_TB_NAME_OFFSET, 17), "Alt");
  EXPECT_EQ(out.u32(UF7_BLOCK + UF_RESULT_MAPPED), 0u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(image(name).data() + DBX__A09101_TB_NAME_OFFSET)), "Neu");

  add_number(2, 1, "32");  // no name: the owner search fails, nothing is written
  out = call(RECSTORE_UF_RENAME_NUMBER_ENTRY, Bytes(27).u8(0, 1).str(1, "32").str(10, "X"));
  EXPECT_EQ(out.u32(UF7_BLOCK), 0u);
  EXPECT_EQ(out.u32(UF7_BLOCK + 12), uint32_t(netdb::S_EOS));
  EXPECT_EQ(out.u32(UF7_BLOCK + UF_RESULT_MAPPED), 2u);

  // The highest group searches that group alone and answers (its counter does not wrap).
  out = call(RECSTORE_UF_RENAME_NUMBER_ENTRY, Bytes(27).u8(0, 255).str(1, "31").str(10, "Y"));
  EXPECT_EQ(out.u32(UF7_BLOCK), uint32_t(netdb::S_NOTFOUND));
  add_number(3, 255, "33");
  out = call(RECSTORE_UF_RENAME_NUMBER_ENTRY, Bytes(27).u8(0, 255).str(1, "33").str(10, "Y"));
  EXPECT_EQ(out.u32(UF7_BLOCK), 0u);
}

TEST_F(Numbers, RenameDestinationEntry) {
  Bytes d;
  d.u32(DBX__A09301_ID_OFFSET, 70).u32(DBX__A09301_BUENDEL_LW_ID_OFFSET, 5).str(DBX__A09301_ZIEL_RNR_OFFSET, "0301");
  Address dest = add(DBX__R09301_EXT_ZIEL, d);
  Address name = add_name(9, "Amt", 1);
  connect(dest, DBX__S09303_EXT_ZIEL_TO_TBUCH, name);
  Out out = call(RECSTORE_UF_RENAME_DESTINATION_ENTRY, Bytes(49).u32(0, 5).str(4, "0301").str(32, "Zentrale"));
  EXPECT_EQ(out.u32(UF7_BLOCK + UF_RESULT_MAPPED), 0u);
  EXPECT_EQ(out.str(UF7_TBUCH + DBX__A09101_TB_NAME_OFFSET, 17), "Amt");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(image(name).data() + DBX__A09101_TB_NAME_OFFSET)), "Zentrale");
}

TEST_F(Numbers, NamesOfANumberInSeveralGroupsWithinTheCapacity) {
  Address a = add_number(1, 1, "77"), b = add_number(2, 2, "77");
  add_number(3, 3, "77");
  add_number(4, 1, "771");
  Address na = add_name(9, "Eins", 2), nb = add_name(10, "Zwei", 2);
  connect(na, DBX__S09101_TBUCH_TO_RNR, a);
  connect(nb, DBX__S09101_TBUCH_TO_RNR, b);
  Out out = call(RECSTORE_UF_NAMES_OF_NUMBER, Bytes(12).str(0, "77").u16(10, 1000));
  EXPECT_EQ(out.u32(0), 0u);
  ASSERT_EQ(out.u16(4), 2u);
  EXPECT_EQ(out.u16(6), 0u);
  ASSERT_EQ(out.size(), UF_LIST_HEAD + 2 * UF10_ENTRY);
  EXPECT_EQ(out.u8(UF_LIST_HEAD), 1u);
  EXPECT_EQ(out.str(UF_LIST_HEAD + 1, 9), "77");
  EXPECT_EQ(out.bytes(UF_LIST_HEAD + UF10_E_TBUCH, RECSTORE_UF_TBUCH), image(na));
  EXPECT_EQ(out.bytes(UF_LIST_HEAD + UF10_ENTRY + UF10_E_TBUCH, RECSTORE_UF_TBUCH), image(nb));

  out = call(RECSTORE_UF_NAMES_OF_NUMBER, Bytes(12).str(0, "77").u16(10, UF_LIST_HEAD + UF10_ENTRY));
  EXPECT_EQ(out.u16(4), 1u);
  EXPECT_EQ(out.u16(6), 1u);

  out = call(RECSTORE_UF_NAMES_OF_NUMBER, Bytes(12).str(0, "78").u16(10, 1000));
  EXPECT_EQ(out.u32(0), 1u);
  EXPECT_EQ(out.size(), UF_LIST_HEAD);
}

}  // namespace
}  // namespace uf_test

namespace uf_test {
namespace {

// Every function, called directly with a small output room and a large capacity, stays inside
// the room and reports a length within it.
TEST_F(UserFunctionTest, EveryFunctionStaysInsideItsOutputRoom) {
  add_number(1, 1, "1");
  add_name(1, "A", 7);
  dbv_client_t client{};
  client.client_kind = DBV_CLIENT_KIND_DIRECT;
  client.database_number = 1;
  client.connection = recstore__connection(1)->handle;
  Bytes input(64);
  input.u32(0, 10).u16(10, 0xFFFF).u16(12, 0xFFFF).u16(16, 0xFFFF).u8(24, 0x7F);
  for (uint32_t number = 0; number < 22; ++number) {
    recstore_user_function fn = recstore__user_function(number);
    if (number == 6) {
      EXPECT_EQ(fn, nullptr);
      continue;
    }
    ASSERT_NE(fn, nullptr) << number;
    for (size_t room : {0u, 7u, 16u, 100u}) {
      std::vector<uint8_t> output(room + 64, 0xEE);
      uint32_t length = 0xFFFFFFFF;
      fn(&client, input.b.data(), input.b.size(), output.data(), room, &length);
      EXPECT_LE(length, room) << number << " room " << room;
      for (size_t i = room; i < output.size(); ++i) ASSERT_EQ(output[i], 0xEE) << number << " room " << room;
    }
  }
  EXPECT_EQ(recstore__user_function(22), nullptr);
}

}  // namespace
}  // namespace uf_test
