// The catalogue's files read and written without the catalogue: store documents (round trips,
// element rules, refused documents) and the ini and CSV customer lists.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "systems/catalogue_files.h"

namespace {

using namespace systems;

std::u16string U(const std::string& s) { return platform::com::utf8_to_utf16(s); }
// The result is UTF-8, so a size() taken on it counts bytes. That equals the number of UTF-16
// units only for ASCII, which is why the width checks below fill their fields with plain letters
// and digits.
std::string N(const WCHAR* s, size_t n) { return platform::com::utf16_to_utf8(FieldText(s, n)); }
template <size_t K>
std::string N(const WCHAR (&s)[K]) {
  // The width comes from the array's own type, so a check on a field cannot name the wrong length;
  // the call with two arguments picks the pointer overload above.
  return N(s, K);
}

constexpr GUID kId = platform::com::make_guid("11111111-2222-4333-8444-555555555555");
constexpr GUID kGroup = platform::com::make_guid("AAAAAAAA-2222-4333-8444-555555555555");

// Type and flags are set independently, so a case can give a system a connection type without the
// flag of its parameters, as the S0 case does with flags 0.
SYSTEMINFO system_of(conntype_t type, uint32_t flags) {
  SYSTEMINFO i{};
  i.id = kId;
  i.conntype = type;
  i.flags = flags;
  return i;
}

// Formats one system and parses the result with validation on, so whatever the writer produces
// must also satisfy the document type it writes, not just the reader.
SystemEntry round_trip(const SYSTEMINFO& info, const GUID& parent = {}) {
  StoreDocument doc;
  doc.systems.push_back({info, parent});
  // Validation refuses a parent that names no element of the document, so a system with a parent
  // needs that group written along with it. The group itself goes to the top with a zero parent.
  if (parent != GUID{}) {
    GroupEntry g;
    g.info.id = parent;
    g.parent = {};
    doc.groups.push_back(g);
  }
  StoreDocument back = ParseStoreDocument(FormatStoreDocument(doc), "round trip", true);
  EXPECT_EQ(back.systems.size(), 1u);
  // EXPECT_EQ reports a wrong count but carries on, so an empty list must not be indexed here; the
  // caller then gets a blank entry and its own checks fail as well.
  return back.systems.empty() ? SystemEntry{} : back.systems[0];
}

// A store document with the given elements inside the root, with or without the type.
std::string document(const std::string& body, bool with_type = false) {
  std::string head = "<?xml version=\"1.0\"?>\n";
  if (with_type) {
    // The head is taken from what the writer emits for an empty store, everything before the root
    // element, so validated cases are held against the writer's document type and not a copy that
    // could drift from it.
    std::string full = FormatStoreDocument({});
    head = full.substr(0, full.find("<systemstore"));
  }
  return head + "<systemstore id=\"_00000000-0000-0000-0000-000000000000\">" + body + "</systemstore>";
}

// The id is kId in the form used in the file: the underscore makes the GUID a valid XML name,
// which cannot begin with a digit. The conntype is left out on purpose, so that each case can add
// it, spoil it or omit it.
const std::string kSystemAttrs =
    "id=\"_11111111-2222-4333-8444-555555555555\" parent=\"_00000000-0000-0000-0000-000000000000\"";

TEST(StoreDocument, RoundTripsKeepWhatIsSavedAndCutTexts) {
  struct Case {
    const char* what;
    SYSTEMINFO in;
    std::string name;      // read back
    uint32_t flags;        // read back
  };
  // Sets the texts only. The flags must already be in the system passed in, which is how a case
  // can carry SIF_REMARK with an empty remark.
  auto named = [](SYSTEMINFO i, const std::string& name, const std::string& remark = {}) {
    SetTextField(i.szName, 64, U(name), 1000);
    if (!remark.empty()) SetTextField(i.szRemark, 128, U(remark), 1000);
    return i;
  };
  // No SIF_NAME here or in the next few systems: the name read back has to come from the
  // connection's own data, in this case the IP address, and SIF_NAME then appears in the flags.
  SYSTEMINFO ethernet = system_of(CONNTYPE_ETHERNET, SIF_ETHERNETPARAM);
  SetTextField(ethernet.ethernetparam.szIpAddr, u"192.168.4.20");
  SYSTEMINFO offline = system_of(CONNTYPE_OFFLINE, SIF_OFFLINEPARAM);
  // With no name given, one is made from the system type and the version figures: the 6 and the 2
  // at the end become "6.2" after "Tessavo 400".
  offline.offlineparam = {49, 1, {u'1', u'0', u'0'}, 1, 6, 2};
  SYSTEMINFO unknown_type = offline;
  // A type number without a product name yields "unknown", and the version still follows it.
  unknown_type.offlineparam.uSystemType = 9;
  SYSTEMINFO isdn = system_of(CONNTYPE_ISDN, SIF_ISDNPARAM);
  SetTextField(isdn.isdnparam.szCallNum, u"0301234");
  // The number serves as the name although SIF_INTS0PARAM is not set, but the parameter flag does
  // not appear on reading back: "77" returns with SIF_NAME alone.
  SYSTEMINFO ints0 = system_of(CONNTYPE_INTS0, 0);
  SetTextField(ints0.ints0param.szCallNum, u"77");
  SYSTEMINFO empty_remark = named(system_of(CONNTYPE_V24, SIF_NAME | SIF_REMARK), "Plain");
  SYSTEMINFO kept_attributes = named(system_of(CONNTYPE_V24, SIF_NAME), "Attrs");
  kept_attributes.attributes = SYSTEM_ATTRIBUTE_KELMORA;
  const std::string long_name(80, 'n');
  // 80 and 200 characters are more than the fields of 64 and 128 units hold. With one unit kept
  // for the terminating zero, 63 and 127 remain.
  SYSTEMINFO cut = named(system_of(CONNTYPE_V24, SIF_NAME | SIF_REMARK), long_name, std::string(200, 'r'));

  const Case cases[] = {
      {"ethernet without a name", ethernet, "192.168.4.20", SIF_NAME | SIF_ETHERNETPARAM},
      {"offline without a name", offline, "Tessavo 400 6.2", SIF_NAME | SIF_OFFLINEPARAM},
      {"offline of an unknown type", unknown_type, "unknown 6.2", SIF_NAME | SIF_OFFLINEPARAM},
      {"ISDN without a name", isdn, "0301234", SIF_NAME | SIF_ISDNPARAM},
      {"S0 without a name or its flag", ints0, "77", SIF_NAME},
      {"V.24 without a name", system_of(CONNTYPE_V24, 0), "V.24", SIF_NAME},
      {"empty remark is not read back", empty_remark, "Plain", SIF_NAME},
      {"attributes are not saved", kept_attributes, "Attrs", SIF_NAME},
      {"long texts", cut, long_name.substr(0, 63), SIF_NAME | SIF_REMARK},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // One full write and read per case. The attributes are expected to be 0 for every row,
    // including the one that set them, while type and id must come back unchanged.
    SystemEntry back = round_trip(c.in);
    EXPECT_EQ(N(back.info.szName), c.name);
    EXPECT_EQ(back.info.flags, c.flags);
    EXPECT_EQ(back.info.attributes, 0u);
    EXPECT_EQ(back.info.conntype, c.in.conntype);
    EXPECT_EQ(back.info.id, kId);
  }
  // The remark, the parent and the offline parameters have no column in the table, so they are
  // checked here on two further round trips. The second one brings a group into the document.
  SystemEntry back = round_trip(cut);
  EXPECT_EQ(N(back.info.szRemark), std::string(127, 'r'));
  back = round_trip(offline, kGroup);
  EXPECT_EQ(back.parent, kGroup);
  EXPECT_EQ(back.info.offlineparam.uCountry, 49u);
  EXPECT_EQ(N(back.info.offlineparam.szBaseNum), "100");
  EXPECT_EQ(back.info.offlineparam.uOzkMajor, 6u);
}

TEST(StoreDocument, ReadingCutsEveryFieldToItsWidth) {
  const std::string long_text(80, 'x');
  // Wraps the same 80 characters in the named element, so each text field below gets more than it
  // holds, except the remark.
  auto t = [&](const char* name) { return std::string("<") + name + ">" + long_text + "</" + name + ">"; };
  std::string xml = document("<system " + kSystemAttrs + " conntype=\"offline\">" + t("name") + t("remark") +
                             "<customer>" + t("name") + t("custno") + t("contact") + t("callnum") + t("street") +
                             t("zip") + t("city") + "</customer><ethernetparam>" + t("ipaddr") +
                             "</ethernetparam><offlineparam><country>x</country><language> +7z</language>" +
                             t("basecallnum") + "<systemtype>2</systemtype></offlineparam></system>");
  // Parsed without validation, so the texts reach the field cutting whatever the type says about
  // them. at(0) throws if no system was read, which fails the test instead of reading past the
  // end.
  SYSTEMINFO i = ParseStoreDocument(xml, "cut", false).systems.at(0).info;
  EXPECT_EQ(N(i.szName).size(), 63u);
  // The remark is the counter-check: 80 characters fit its 128 units, so it must arrive whole
  // while the fields around it are cut.
  EXPECT_EQ(N(i.szRemark).size(), 80u);
  EXPECT_EQ(N(i.customer.szStreet).size(), 63u);
  EXPECT_EQ(N(i.customer.szZip).size(), 15u);
  EXPECT_EQ(N(i.ethernetparam.szIpAddr).size(), 15u);
  EXPECT_EQ(N(i.offlineparam.szBaseNum).size(), 7u);
  EXPECT_EQ(i.offlineparam.uCountry, 0u);   // no digits
  EXPECT_EQ(i.offlineparam.uLanguage, 7u);  // blanks and a sign before the digits
  // Each part that held some text sets its flag, also the offline parameters, whose country had no
  // digits and became 0.
  EXPECT_EQ(i.flags, uint32_t(SIF_NAME | SIF_REMARK | SIF_CUSTOMER | SIF_ETHERNETPARAM | SIF_OFFLINEPARAM));
  // A character beyond the 63rd unit that would split a surrogate pair is left out whole.
  std::string emoji_name = std::string(62, 'a') + "\xF0\x9F\x98\x80";
  // The 62 letters and the two units of the emoji make 64, one more than the 63 that fit. A plain
  // cut would keep the first half of the pair; leaving the pair out gives 62.
  i = ParseStoreDocument(document("<system " + kSystemAttrs + " conntype=\"v24\"><name>" + emoji_name +
                                  "</name></system>"),
                         "pair", false)
          .systems.at(0)
          .info;
  EXPECT_EQ(N(i.szName), std::string(62, 'a'));
}

TEST(StoreDocument, ElementRules) {
  struct Case {
    const char* what;
    std::string body;
    uint32_t flags;
  };
  // The type is given as an attribute and no parameter element follows, so the expected flags
  // depend on the child elements alone. The type must survive even where the walk over the
  // children ends at once, as with the leading comment, which leaves the flags at 0.
  const std::string open = "<system " + kSystemAttrs + " conntype=\"isdn\">";
  const Case cases[] = {
      {"a comment ends the walk", open + "<!-- note --><name>A</name><remark>R</remark></system>", 0},
      {"an empty customer is passed over", open + "<name>A</name><customer><name/><zip></zip></customer></system>",
       SIF_NAME},
      {"an unknown child with text sets the customer", open + "<name>A</name><customer><x>1</x></customer></system>",
       SIF_NAME | SIF_CUSTOMER},
      {"unknown elements are passed over", open + "<name>A</name><colour>red</colour></system>", SIF_NAME},
      {"blank text between elements is no end", open + "\n  <name>A</name>\n  <remark>R</remark>\n</system>",
       SIF_NAME | SIF_REMARK},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto doc = ParseStoreDocument(document(c.body), "rules", false);
    // Must be an ASSERT, as the lines after it index the first system.
    ASSERT_EQ(doc.systems.size(), 1u);
    EXPECT_EQ(doc.systems[0].info.flags, c.flags);
    EXPECT_EQ(doc.systems[0].info.conntype, CONNTYPE_ISDN);
  }
}

TEST(StoreDocument, RefusedDocumentsSayWhy) {
  const std::string zero = "_00000000-0000-0000-0000-000000000000";
  struct Case {
    const char* what;
    std::string xml;
    bool validate;
    std::string message;
  };
  // Rows with validate set to false have to be refused by the reader's own checks. The misplaced
  // name element and the parent that names nothing are otherwise well formed, so they carry the
  // document type and turn validation on to be refused.
  const Case cases[] = {
      {"conntype in another case", document("<system " + kSystemAttrs + " conntype=\"Offline\"><name>A</name></system>"),
       false, "Invalid system specification: 'conntype' invalid"},
      {"conntype missing", document("<system " + kSystemAttrs + "><name>A</name></system>"), false,
       "Invalid system specification: 'conntype' missing"},
      {"conntype empty", document("<system " + kSystemAttrs + " conntype=\"\"/>"), false,
       "Invalid system specification: 'conntype' empty"},
      {"no attributes", document("<system><name>A</name></system>"), false,
       "Invalid system specification: no attributes"},
      {"group without a parent", document("<systemgroup id=\"_11111111-2222-4333-8444-555555555555\"/>"), false,
       "Invalid system specification: 'parent' missing"},
      {"an id that is no GUID",
       document("<system id=\"_1111-nonsense\" parent=\"" + zero + "\" conntype=\"v24\"><name>A</name></system>"),
       false, "Invalid system specification: 'id' invalid"},
      {"a group id that is no GUID",
       document("<systemgroup id=\"_G\" parent=\"" + zero + "\"><name>A</name></systemgroup>"), false,
       "Invalid system group specification: 'id' invalid"},
      {"a parent that is no GUID",
       document("<system id=\"_11111111-2222-4333-8444-555555555555\" parent=\"_x\" conntype=\"v24\"/>"), false,
       "Invalid system specification: 'parent' invalid"},
      {"not well formed", "<systemstore><system></systemstore>", false, "Error while parsing 'file.xml'"},
      {"a parent that names nothing, validated",
       document("<system id=\"_11111111-2222-4333-8444-555555555555\" parent=\"_AAAAAAAA-2222-4333-8444-555555555555\" "
                "conntype=\"v24\"><name>A</name></system>",
                true),
       true, "Error while parsing 'file.xml'"},
      {"an element the type does not allow, validated", document("<name>stray</name>", true), true,
       "Error while parsing 'file.xml'"},
      {"an entity declaration",
       "<?xml version=\"1.0\"?><!DOCTYPE systemstore [<!ENTITY a \"aaaaaaaa\">]><systemstore id=\"" + zero +
           "\"/>",
       false, "Entity declarations are not allowed."},
      {"an external document type",
       "<?xml version=\"1.0\"?><!DOCTYPE systemstore SYSTEM \"/etc/passwd\"><systemstore id=\"" + zero + "\"/>",
       true, "An external document type is not allowed."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      // The second argument is the name that parse errors quote, hence 'file.xml' in the expected
      // messages.
      ParseStoreDocument(c.xml, "file.xml", c.validate);
      // Reached only when nothing was thrown. It records the failure without leaving the loop, so
      // the remaining cases still run.
      ADD_FAILURE() << "accepted";
    } catch (const CatalogueError& e) {
      // The expected text is searched for within the message, so it may be surrounded by further
      // detail such as a position.
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
      EXPECT_TRUE(platform::com::FAILED(e.error()));
    }
  }
}

TEST(StoreDocument, ControlCharactersCannotBreakTheFile) {
  SYSTEMINFO i = system_of(CONNTYPE_V24, SIF_NAME | SIF_REMARK);
  // XML 1.0 cannot hold U+0001, not even as a character reference, so it comes back as the
  // replacement character U+FFFD, the bytes EF BF BD. The markup characters and quotes after it
  // must return unchanged, which requires escaping on writing.
  SetTextField(i.szName, u"A\x01<b>&\"c\"");
  // A tab is a control character that XML does allow, so it has to be kept and not replaced.
  SetTextField(i.szRemark, u"line\tone");
  SystemEntry back = round_trip(i);
  EXPECT_EQ(N(back.info.szName), "A\xEF\xBF\xBD<b>&\"c\"");
  EXPECT_EQ(N(back.info.szRemark), "line\tone");
}

TEST(CustomerLists, IniFiles) {
  struct Case {
    const char* what;
    std::string text;
    size_t count;
    std::string name;
    conntype_t type;
    uint32_t flags;
  };
  // Kunde fills both the system's name and the customer's, so it sets two flags. Each number or
  // address present sets its own parameter flag, but the type follows one order: IP address, then
  // ISDN, then S0, and V.24 when none has a value.
  const Case cases[] = {
      {"two systems and a section that is passed over",
       "[1]\nKunde=Meier\n[Info]\nKunde=x\n[2]\nKunde=Huber\n", 2, "Meier", CONNTYPE_V24, SIF_NAME | SIF_CUSTOMER},
      {"quoted values lose their quotes", "[1]\nKunde=\"Meier, Hans\"\nBemerkungen='a \"b\"'\n", 1, "Meier, Hans",
       CONNTYPE_V24, SIF_NAME | SIF_CUSTOMER | SIF_REMARK},
      {"a lone quote stays", "[1]\nKunde=\"Meier\n", 1, "\"Meier", CONNTYPE_V24, SIF_NAME | SIF_CUSTOMER},
      {"no keys: empty V.24 system", "[7]\n", 1, "", CONNTYPE_V24, 0},
      {"an IP address wins over both numbers",
       "[1]\r\nServiceNrInternS0=11\r\nServiceNrExternISDN=22\r\nEthernetIP=10.1.1.1\r\n", 1, "", CONNTYPE_ETHERNET,
       SIF_INTS0PARAM | SIF_ISDNPARAM | SIF_ETHERNETPARAM},
      {"ISDN over S0, keys in any case", "[1]\nservicenrinterns0=11\nSERVICENREXTERNISDN=22\n", 1, "", CONNTYPE_ISDN,
       SIF_INTS0PARAM | SIF_ISDNPARAM},
      {"empty values count as absent", "[1]\nKunde=\nEthernetIP=  \n", 1, "", CONNTYPE_V24, 0},
      {"Windows-1252 text", "[1]\nKunde=M\xFCller\n", 1, "M\xC3\xBCller", CONNTYPE_V24, SIF_NAME | SIF_CUSTOMER},
      {"no sections", "Kunde=x\n", 0, "", CONNTYPE_V24, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto list = ParseIniSystems(c.text);
    ASSERT_EQ(list.size(), c.count);
    // With no systems expected there is no first entry to look at; the name, type and flags in
    // such a row are not used.
    if (!c.count) continue;
    EXPECT_EQ(N(list[0].szName), c.name);
    EXPECT_EQ(list[0].conntype, c.type);
    EXPECT_EQ(list[0].flags, c.flags);
  }
  // Kunde is cut separately for each of its two fields. Ort stands after the overlong lines to
  // show that cutting them does not disturb the keys that follow.
  auto list = ParseIniSystems("[1]\nKunde=" + std::string(70, 'k') + "\nPlz=" + std::string(20, '9') +
                              "\nBemerkungen=" + std::string(200, 'r') + "\nOrt=Bonn\n");
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(N(list[0].szName).size(), 63u);
  EXPECT_EQ(N(list[0].customer.szName).size(), 63u);
  EXPECT_EQ(N(list[0].customer.szZip).size(), 15u);
  EXPECT_EQ(N(list[0].szRemark).size(), 127u);
  EXPECT_EQ(N(list[0].customer.szCity), "Bonn");
}

TEST(CustomerLists, CsvFiles) {
  struct Case {
    const char* what;
    std::string text;
    char16_t separator;
    std::vector<std::string> names;  // one per system
    conntype_t type;                 // of the first
    uint32_t flags;                  // of the first
  };
  // Columns count from 1: the name is in 1, the S0 number in 8, the ISDN number in 9, the IP
  // address in 11 and the remark in 12. The type follows the same order as in the ini lists, so 8
  // with 9 gives ISDN and adding 11 gives Ethernet. An unclosed quote must not swallow the next
  // line, so "B" is still a system of its own.
  const Case cases[] = {
      {"name and IP address only", "Meier,,,,,,,,,,10.0.0.1,\n", u',', {"Meier"}, CONNTYPE_ETHERNET,
       SIF_NAME | SIF_CUSTOMER | SIF_ETHERNETPARAM},
      {"14 fields: the last two are passed over", "A,,,,,,,,,,,R,extra,more\n", u',', {"A"}, CONNTYPE_V24,
       SIF_NAME | SIF_CUSTOMER | SIF_REMARK},
      {"columns 8, 9 and 11", ",,,,,,,1,2,,3.3.3.3,\n", u',', {""}, CONNTYPE_ETHERNET,
       SIF_INTS0PARAM | SIF_ISDNPARAM | SIF_ETHERNETPARAM},
      {"columns 8 and 9", ",,,,,,,1,2\n", u',', {""}, CONNTYPE_ISDN, SIF_INTS0PARAM | SIF_ISDNPARAM},
      {"column 10 is reserved", ",,,,,,,,,x\n", u',', {""}, CONNTYPE_V24, 0},
      {"semicolons", "A;B\r\nC;D\r\n", u';', {"A", "C"}, CONNTYPE_V24, SIF_NAME | SIF_CUSTOMER},
      {"quoted field with separator and quotes", "\"Meier, \"\"Hans\"\"\",2\n", u',', {"Meier, \"Hans\""},
       CONNTYPE_V24, SIF_NAME | SIF_CUSTOMER},
      {"quoted field over a line end", "\"two\nlines\",x\nB\n", u',', {"two\nlines", "B"}, CONNTYPE_V24,
       SIF_NAME | SIF_CUSTOMER},
      {"a quote inside a field is a character", "Mei\"er,x\n", u',', {"Mei\"er"}, CONNTYPE_V24,
       SIF_NAME | SIF_CUSTOMER},
      {"an unclosed quote is a character", "\"Meier,x\nB\n", u',', {"\"Meier", "B"}, CONNTYPE_V24,
       SIF_NAME | SIF_CUSTOMER},
      {"empty lines are passed over", "\n\r\nA\n\n", u',', {"A"}, CONNTYPE_V24, SIF_NAME | SIF_CUSTOMER},
      {"no line end at the end", "A", u',', {"A"}, CONNTYPE_V24, SIF_NAME | SIF_CUSTOMER},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto list = ParseCsvSystems(c.text, c.separator);
    // Stops the test before names and list are indexed side by side. The checks after the loop
    // read the first system without a further test, so a new row needs at least one name.
    ASSERT_EQ(list.size(), c.names.size());
    for (size_t k = 0; k < list.size(); ++k) EXPECT_EQ(N(list[k].szName), c.names[k]);
    EXPECT_EQ(list[0].conntype, c.type);
    EXPECT_EQ(list[0].flags, c.flags);
  }
}

TEST(CustomerLists, CsvRowsReadBackIntoTheSameColumns) {
  SYSTEMINFO i{};
  // The connection type is left unset, as a row has no column for it: ISDN must be worked out
  // again from the number in column 9.
  i.flags = SIF_CUSTOMER | SIF_REMARK | SIF_ISDNPARAM;
  SetTextField(i.customer.szName, u"Meier, \"Hans\"");
  SetTextField(i.customer.szCity, u"K\u00f6ln");
  SetTextField(i.isdnparam.szCallNum, u"0221");
  // Together with the name, this makes quoting necessary for either separator: the comma is in the
  // name, the semicolon here. The line end and the inner quotes need it in both rounds.
  SetTextField(i.szRemark, u"two\nlines; here");
  for (char16_t sep : {u',', u';'}) {
    const std::u16string row = FormatCsvRow(i, sep);
    // The row comes without a line end, so one is added here. It is passed on as UTF-8, and the ö
    // of the city must survive that.
    auto back = ParseCsvSystems(platform::com::utf16_to_utf8(row) + "\n", sep);
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(N(back[0].customer.szName), "Meier, \"Hans\"");
    EXPECT_EQ(N(back[0].customer.szCity), "K\xC3\xB6ln");
    EXPECT_EQ(N(back[0].isdnparam.szCallNum), "0221");
    EXPECT_EQ(N(back[0].szRemark), "two\nlines; here");
    EXPECT_EQ(back[0].conntype, CONNTYPE_ISDN);
  }
  // Without the customer flag the system's name goes into the first column.
  SYSTEMINFO named{};
  named.flags = SIF_NAME;
  SetTextField(named.szName, u"Plain");
  // Columns without a value are still written as empty fields, which keeps the later ones in their
  // places for the reader.
  EXPECT_EQ(FormatCsvRow(named, u','), u"Plain,,,,,,,,,,,");
}

}  // namespace
