// What a user meets of the catalogue's files: the connection type an imported system gets from
// its parameters, texts that survive a save and a load, and fields filled to their full width.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "systems/catalogue_files.h"

namespace {

using namespace systems;

std::string N(const WCHAR* s, size_t n) { return platform::com::utf16_to_utf8(FieldText(s, n)); }
template <size_t K>
std::string N(const WCHAR (&s)[K]) {
  return N(s, K);
}

constexpr GUID kSystem = platform::com::make_guid("11111111-2222-4333-8444-555555555555");
constexpr GUID kGroup = platform::com::make_guid("AAAAAAAA-2222-4333-8444-555555555555");

// The parameters alone decide: each kind by itself gives its own connection type.
TEST(CatalogueImports, EachParameterAloneGivesItsConnectionType) {
  struct Case {
    const char* what;
    std::string ini, csv;
    conntype_t type;
    uint32_t flags;
  };
  const Case cases[] = {
      {"S0 number", "ServiceNrInternS0=11", ",,,,,,,11", CONNTYPE_INTS0, SIF_INTS0PARAM},
      {"ISDN number", "ServiceNrExternISDN=22", ",,,,,,,,22", CONNTYPE_ISDN, SIF_ISDNPARAM},
      {"IP address", "EthernetIP=10.0.0.1", ",,,,,,,,,,10.0.0.1", CONNTYPE_ETHERNET, SIF_ETHERNETPARAM},
      {"none", "Ort=Bonn", ",,,,,,Bonn", CONNTYPE_V24, SIF_CUSTOMER},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto ini = ParseIniSystems("[1]\n" + c.ini + "\n");
    const auto csv = ParseCsvSystems(c.csv + "\n", u',');
    for (const auto* list : {&ini, &csv}) {
      ASSERT_EQ(list->size(), 1u);
      EXPECT_EQ((*list)[0].conntype, c.type);
      EXPECT_EQ((*list)[0].flags, c.flags);
    }
  }
}

// An imported ISDN system's number and a group's remark are written by a save and read by a load,
// twice over.
TEST(CatalogueImports, IsdnNumberAndGroupRemarkSurviveSaveAndLoad) {
  const auto imported = ParseCsvSystems("Meier,,,,,,,,0301234,,,Notes\n", u',');
  ASSERT_EQ(imported.size(), 1u);
  StoreDocument doc;
  SystemEntry s{imported[0], kGroup};
  s.info.id = kSystem;
  doc.systems.push_back(s);
  GroupEntry g;
  g.info.id = kGroup;
  g.info.flags = SGIF_NAME | SGIF_REMARK;
  SetTextField(g.info.szName, u"Customers");
  SetTextField(g.info.szRemark, u"Key accounts");
  doc.groups.push_back(g);
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    doc = ParseStoreDocument(FormatStoreDocument(doc), "catalogue", true);
    ASSERT_EQ(doc.systems.size(), 1u);
    ASSERT_EQ(doc.groups.size(), 1u);
    const SYSTEMINFO& i = doc.systems[0].info;
    EXPECT_EQ(i.conntype, CONNTYPE_ISDN);
    EXPECT_TRUE(i.flags & SIF_ISDNPARAM);
    EXPECT_EQ(N(i.isdnparam.szCallNum), "0301234");
    EXPECT_EQ(N(i.szRemark), "Notes");
    EXPECT_EQ(N(doc.groups[0].info.szRemark), "Key accounts");
    EXPECT_TRUE(doc.groups[0].info.flags & SGIF_REMARK);
    EXPECT_EQ(N(doc.groups[0].info.szName), "Customers");
  }
}

// A field without a terminator ends at its width: the export writes it and nothing of the field
// behind it.
TEST(CatalogueExports, FieldsFilledToTheirWidthEndThere) {
  SYSTEMINFO i{};
  i.id = kSystem;
  i.conntype = CONNTYPE_ISDN;
  i.flags = SIF_NAME | SIF_REMARK | SIF_ISDNPARAM;
  std::fill(std::begin(i.szName), std::end(i.szName), u'n');
  std::fill(std::begin(i.szRemark), std::end(i.szRemark), u'r');
  std::fill(std::begin(i.isdnparam.szCallNum), std::end(i.isdnparam.szCallNum), u'9');
  SetTextField(i.customer.szName, u"BEHIND");  // the field after the remark
  i.offlineparam.uCountry = u'X';              // the field after the ISDN number
  const std::u16string row = FormatCsvRow(i, u',');
  EXPECT_EQ(row, std::u16string(64, u'n') + u",,,,,,,," + std::u16string(64, u'9') + u",,," +
                     std::u16string(128, u'r'));
  const std::string xml = FormatStoreDocument({{{i, {}}}, {}});
  EXPECT_EQ(xml.find("BEHIND"), std::string::npos);
  EXPECT_NE(xml.find(std::string(64, '9') + "<"), std::string::npos);
  EXPECT_EQ(xml.find(std::string(64, '9') + "X"), std::string::npos);
  EXPECT_NE(xml.find(std::string(128, 'r') + "<"), std::string::npos);
}

}  // namespace
