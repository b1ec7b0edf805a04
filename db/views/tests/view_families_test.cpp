// The generated list of record views: per group of families the number of views the library
// exports and their total, each one found under its plain name in the loaded library; and the table rules the
// later families use (shared operation numbers, records declared in several tables, the
// argument shapes of finds and filtered member lists).
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "dbv/recaccess.h"
#include "dbx_schema.h"
#include "fake_engine.h"
#include "platform/paths.h"

namespace {

// Names of the record views the generated header declares.
std::vector<std::string> declared_views() {
  std::ifstream header(VIEWS_HEADER);
  std::stringstream text;
  text << header.rdbuf();
  std::vector<std::string> names;
  std::regex prototype(R"(uint32_t (dbv\d{3}__?\d{2}_[a-z0-9_]+)\()");
  std::string s = text.str();
  for (std::sregex_iterator it(s.begin(), s.end(), prototype), end; it != end; ++it) names.push_back((*it)[1]);
  return names;
}

TEST(ViewFamilies, EveryGroupOfFamiliesExportsAllItsViews) {
  // Groups of families and the number of views each exports.
  struct Group {
    const char* what;
    std::vector<int> families;
    int views;
  } groups[] = {
      {"numbers", {85, 86, 91, 92, 93, 94, 95, 96}, 96},
      {"route selection", {101, 102, 103, 104, 105}, 35},
      // General data with the delete that takes a freed interface's record away.
      {"alarms, accounts, general data, macros, PINs, computer interface", {201, 202, 205, 211, 212, 214, 220, 221}, 36},
      {"users, groups, voice boxes, ACD", {240, 241, 242, 243, 244, 246, 247}, 94},
      {"IP trunks, gateways, H.323", {300, 301, 302, 303, 305, 306}, 67},
      {"IP servers, applications, remote access", {307, 308, 309, 310, 313, 314, 315}, 46},
      {"router, routes, terminations, IP interfaces", {351, 352, 353, 354, 355}, 59},
      {"SIP", {380, 381, 382}, 26},
      {"dial-in, QoS, router settings", {356, 357, 358, 362, 371, 372}, 35},
      {"VoIP connection limits", {383, 384, 385}, 13},
      {"IP telephone settings, generic data", {386, 387}, 9},
      {"SIP telephone keys, terminal feature records", {389}, 9},
      {"records of the later service interfaces", {388}, 5},
  };
  std::map<int, int> per_family;
  std::vector<std::string> names = declared_views();
  for (const std::string& name : names) ++per_family[std::stoi(name.substr(3, 3))];
  int total = 0;
  for (const Group& g : groups) {
    int n = 0;
    for (int f : g.families) n += per_family[f];
    EXPECT_EQ(n, g.views) << g.what;
    total += n;
  }
  EXPECT_EQ(total, 530);
  // With the four generic views of family 000 (declared in recaccess.h) and the four views of
  // the live forwardings (family 098) the library exports 1,246 record views.
  for (const char* generic : {"dbv000__01_gen_get_one_attr", "dbv000__02_gen_get_one_rec", "dbv000__01_gen_dld_get_recs",
                              "dbv000__01_gen_set_one_attr"})
    names.push_back(generic);
  EXPECT_EQ(names.size(), 1246u);

  // Each declared view is exported under its plain name.
  void* self = dlopen(nullptr, RTLD_NOW);
  ASSERT_NE(self, nullptr);
  for (const std::string& name : names) EXPECT_NE(dlsym(self, name.c_str()), nullptr) << name;
  dlclose(self);
}

// The one-field writes of groups, users and SIP providers send exactly the request of the generic
// one-field write called with their constants, family and operation.
TEST(ViewFamilies, OneFieldWritesSendTheGenericWritesRequest) {
  test::FakeEngine engine;
  engine.reply = [](const test::Bytes&) { return test::AnswerEntry(RECSTORE_OP_UPDATE).done(); };
  dbv_client_t client{};
  ASSERT_EQ(dbv__get_client_info(3, 1, &client), 0u);
  struct Case {
    uint32_t (*view)(const void*, const void*, dbv_client_t*);
    uint32_t key_field, field, width, family, operation, flag;
  } cases[] = {
      {dbv240__01_set_gruppen_name, DBX__A24001_ID, DBX__A24001_GRUPPEN_NAME, 17, 240, 8, 0},
      {dbv240__17_set_max_pers_tbuch, DBX__A24001_ID, DBX__A24001_MAX_PERS_TBUCH, 2, 240, 23, 0},
      {dbv241__02_set_ben_appl_zst, DBX__A24101_ID, DBX__A24101_APPL_ZST, 1, 241, 14, 1},
      {dbv380__07_set_sw_switch, DBX__A38001_ID, DBX__A38001_SW_SWITCH, 65, 380, 11, 0},
  };
  uint32_t key = 7;
  uint8_t value[65];
  for (size_t i = 0; i < sizeof value; ++i) value[i] = static_cast<uint8_t>(i + 1);
  for (const Case& c : cases) {
    ASSERT_EQ(c.view(&key, value, &client), 0u);
    test::Bytes by_view = engine.payload;
    dbv_client_t sent = engine.sent_client;
    ASSERT_EQ(dbv000__01_gen_set_one_attr(c.key_field, 4, &key, c.field, c.width, value, c.family, c.operation, c.flag,
                                          &client),
              0u);
    EXPECT_EQ(by_view, engine.payload) << c.family << "/" << c.operation;
    EXPECT_EQ(sent.view_family, c.family);
    EXPECT_EQ(sent.view_operation, c.operation);
    EXPECT_EQ(sent.state_write, c.flag);
  }
  dbv__free_client(&client);
}

class ViewTables : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = platform::make_temp_dir("gen-families"); }
  void TearDown() override { platform::remove_tree(dir_); }

  // Runs the generator over the given tables; returns its status and output.
  std::pair<int, std::string> generate(const std::vector<std::string>& tables) {
    std::string command = std::string(PYTHON3) + " " + VIEW_GENERATOR + " --out " + dir_ + "/out";
    for (size_t i = 0; i < tables.size(); ++i) {
      std::string path = dir_ + "/t" + std::to_string(i) + ".views";
      std::ofstream(path) << tables[i];
      command += " " + path;
    }
    command += " 2>&1";
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    char buffer[512];
    while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, n);
    return {pclose(pipe), output};
  }
  std::string generated(const std::string& file) {
    std::stringstream s;
    s << std::ifstream(dir_ + "/out/" + file).rdbuf();
    return s.str();
  }

  std::string dir_;
};

const char kDisc[] =
    "record DBX__R10501_ARS_ZEITEN image=16\n"
    "view dbv105__01_disc_a no=8 flag=0 kind=disconnect rec=DBX__R10501_ARS_ZEITEN key=id:4 "
    "set=DBX__S10301_PROVIDER_TO_ZEITEN\n";

TEST_F(ViewTables, AViewSharesAnOperationNumberOnlyByNamingItsHolder) {
  auto ok = generate({std::string(kDisc) +
                      "view dbv105__02_disc_b no=8 flag=0 kind=disconnect rec=DBX__R10501_ARS_ZEITEN key=id:4 "
                      "set=DBX__S10201_REGEL_TO_ZEITEN shares=dbv105__01_disc_a\n"});
  EXPECT_EQ(ok.first, 0) << ok.second;
  struct Case {
    const char* row;
    const char* message;
  } cases[] = {
      {"view dbv105__02_disc_b no=8 flag=0 kind=disconnect rec=DBX__R10501_ARS_ZEITEN key=id:4 "
       "set=DBX__S10201_REGEL_TO_ZEITEN\n",
       "operation 8 of family 105 is taken by dbv105__01_disc_a"},
      {"view dbv105__02_disc_b no=9 flag=0 kind=disconnect rec=DBX__R10501_ARS_ZEITEN key=id:4 "
       "set=DBX__S10201_REGEL_TO_ZEITEN shares=dbv105__01_disc_a\n",
       "shares operation 9 with dbv105__01_disc_a"},
  };
  for (const Case& c : cases) {
    auto run = generate({std::string(kDisc) + c.row});
    EXPECT_NE(run.first, 0) << c.row;
    EXPECT_NE(run.second.find(c.message), std::string::npos) << run.second;
  }
}

TEST_F(ViewTables, CompoundWordsOfARecordDeclaredInTwoTablesAddUp) {
  auto run = generate({"record DBX__R30801_BOOTP_DHCP_SERVER image=40\n"
                       "view dbv012__04_get_x no=21 flag=0 kind=read rec=DBX__R30801_BOOTP_DHCP_SERVER key=id:4\n",
                       "record DBX__R30801_BOOTP_DHCP_SERVER image=40 compound=re\n"
                       "view dbv308__03_get_dhcp_by_re no=7 flag=0 kind=read rec=DBX__R30801_BOOTP_DHCP_SERVER key=re:2\n"});
  ASSERT_EQ(run.first, 0) << run.second;
  EXPECT_NE(generated("views_308.cpp").find("DBX__C30801_RE, 2"), std::string::npos);
  // A different image size still stops the build.
  auto bad = generate({"record DBX__R30801_BOOTP_DHCP_SERVER image=40\n",
                       "record DBX__R30801_BOOTP_DHCP_SERVER image=44 compound=re\n"});
  EXPECT_NE(bad.first, 0);
  EXPECT_NE(bad.second.find("differs from"), std::string::npos) << bad.second;
}

TEST_F(ViewTables, FindsAndFilteredListsTakeTheirOwnArguments) {
  auto run = generate({"record DBX__R30701_IP_SERVER image=112 compound=re\n"
                       "record DBX__R35401_L12_TERMINIERUNG image=24 compound=l12_rei\n"
                       "record DBX__R09201_RNR image=24 compound=rnr\n"
                       "view dbv307__01_fgt_ip_server no=9 flag=0 kind=hand rec=DBX__R30701_IP_SERVER key=re:2 "
                       "args=key_list_flag hand=equal_keys\n"
                       "view dbv354__02_fgt_l12term_re no=11 flag=0 kind=hand rec=DBX__R35401_L12_TERMINIERUNG "
                       "key=l12_rei:3 args=range hand=find_range_12\n"
                       "view dbv092__08_get_rnr_ass_tvc_div1 no=35 flag=0 kind=hand rec=DBX__R09201_RNR key=rnr:10 "
                       "args=key_value_list hand=get_rnr_ass_tvc_div1\n"});
  ASSERT_EQ(run.first, 0) << run.second;
  std::string header = generated("dbv/views.h");
  EXPECT_NE(header.find("uint32_t dbv307__01_fgt_ip_server(const void* key, void* list, int32_t flag, dbv_client_t* client);"),
            std::string::npos);
  EXPECT_NE(header.find("uint32_t dbv354__02_fgt_l12term_re(const void* lower, const void* upper, void* list, int32_t flag, "
                        "dbv_client_t* client);"),
            std::string::npos);
  EXPECT_NE(header.find("uint32_t dbv092__08_get_rnr_ass_tvc_div1(const void* key, const void* value, void* list, "
                        "dbv_client_t* client);"),
            std::string::npos);
}

}  // namespace
