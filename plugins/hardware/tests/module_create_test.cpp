// Creating objects on ports over a fake service server: the ports of a module's container are
// handed to the creation commands as the module menu hands them.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "frame_folder.h"
#include "frvtools/testing/fake_dialogs.h"
#include "frvtools/error.h"
#include "hardware_fixture.h"
#include "module_create.h"
#include "module_items.h"
#include "ui/dialog.h"

namespace hardware_test {
namespace {

using namespace frvhardware;
namespace com = platform::com;
using com::E_FAIL;

class ModuleCreateTest : public HardwareTest {
 protected:
  virtual int version() const { return 10; }
  void SetUp() override {
    HardwareTest::SetUp();
    online(version());
    server_->on<&ITelvo::sysparam_get>([](vs_sysparam_t p, unsigned int** out) {
      const unsigned value = p == VS_SYSPARAM_MAX_TLNNAME_LEN ? 16 : p == VS_SYSPARAM_MIN_IPUI_LEN ? 13
                             : p == VS_SYSPARAM_MAX_IPUI_LEN ? 16 : p == VS_SYSPARAM_MIN_AC_LEN ? 4
                             : p == VS_SYSPARAM_MAX_AC_LEN ? 8 : 0;
      *out = task_copy(value);
      return S_OK;
    });
    // Ports 1 and 2 of module 31 in slot 4 of frame 11, held by the module's container.
    std::lock_guard hold(ModuleRegistryLock());
    for (uint32_t p = 1; p <= 2; ++p) {
      LPITEMIDLIST header = CBaugruppenPidl::CreatePortItem(kKindPortHeader, p, 0);
      CBaugruppenItem row(header, kKindPortHeader, id_of(31));
      row.records.port = p;
      GetModuleContainer(key_).InsertItem(header, row);  // the container owns the list now
      headers_.push_back(header);
    }
    header_ = const_cast<LPITEMIDLIST>(headers_[0]);
  }
  void TearDown() override {
    ResetModuleRegistry();
    {
      std::lock_guard hold(FrameRegistryLock());
      GetFrameContainer(id_of(11)).ClearAll();
    }
    HardwareTest::TearDown();
  }
  // Terminal creation: the handset types are the DECT ones; a proposal names module, port and
  // type and what `propose` adds; every created record is kept in `made`.
  void serve_terminals(std::function<void(vs_eginfo2_t&)> propose) {
    server_->on<&ITelvo3::egtyplist_get_cand2>([](vs_id_t, unsigned, unsigned, vs_egtyplist_t** out) {
      *out = task_list<vs_egtyplist_t>(std::vector<vs_egtyp_t>{VS_EGTYP_PP_GAP});
      return S_OK;
    });
    server_->on<&ITelvo3::eg_default2>([propose](vs_id_t bgid, unsigned port, vs_egtyp_t type, vs_eginfo2_t** out) {
      vs_eginfo2_t e{};
      e.bgid = bgid;
      e.annr = port;
      e.egtyp = type;
      propose(e);
      *out = task_copy(e);
      return S_OK;
    });
    server_->on<&ITelvo3::eg_create2>([this](vs_eginfo2_t* in, vs_eginfo2_t** out) {
      in->egid = id_of(100 + in->annr);
      made.push_back(*in);
      *out = task_copy(*in);
      return S_OK;
    });
  }
  PortSelection ports() {
    return {id_of(31), key_, {header_}, 0, [this](LPCITEMIDLIST item) { announced.push_back(item); }};
  }

  ModuleKey key_{id_of(11), 4};
  LPITEMIDLIST header_ = nullptr;
  std::vector<LPCITEMIDLIST> headers_;
  std::vector<LPCITEMIDLIST> announced;
  std::vector<vs_eginfo2_t> made;
};

// A line whose proposal names no trunk group gets one of its own; when the line then cannot be
// made, that group is removed again and the line's error is raised.
TEST_F(ModuleCreateTest, ATrunkGroupMadeForAFailedLineIsRemovedAgain) {
  server_->on<&ITelvo::xltginfo_default>([](vs_id_t bgid, unsigned port, vs_xltgtyp_t type, vs_xltginfo_t** out) {
    vs_xltginfo_t l{};
    l.bgid = bgid;
    l.annr = port;
    l.xltgtyp = type;
    *out = task_copy(l);
    return S_OK;
  });
  server_->on<&ITelvo5::bndlinfo2_default>([](vs_xltgtyp_t, vs_bndlinfo2_t** out) {
    *out = task_copy(vs_bndlinfo2_t{});
    return S_OK;
  });
  server_->on<&ITelvo5::bndl_create2>([](vs_bndlinfo2_t* in, vs_bndlinfo2_t** out) {
    in->bndlid = id_of(512);
    *out = task_copy(*in);
    return S_OK;
  });
  bool refuse = true;
  std::vector<vs_xltginfo_t> lines;
  server_->on<&ITelvo::xltg_create>([&](vs_xltginfo_t* in, vs_xltginfo_t** out) {
    if (refuse) {
      set_thread_error(u"No channels left.");
      return E_FAIL;
    }
    in->xltgid = id_of(401);
    lines.push_back(*in);
    *out = task_copy(*in);
    return S_OK;
  });
  std::vector<uint32_t> removed;
  server_->on<&ITelvo::bndl_delete>([&](vs_id_t id, vs_bool_t** out) {
    removed.push_back(frvtools::id_value(id));
    *out = task_copy(vs_bool_true);
    return S_OK;
  });

  try {
    NewExternalLines(ports(), VS_XLTGTYP_S0AS, false);
    ADD_FAILURE() << "the failure of the line is raised";
  } catch (const FrvComError& e) {
    EXPECT_EQ(e.error(), E_FAIL);
    EXPECT_EQ(e.Description(), "No channels left.");
  }
  EXPECT_EQ(removed, std::vector<uint32_t>{512});
  EXPECT_TRUE(announced.empty());

  refuse = false;
  EXPECT_EQ(NewExternalLines(ports(), VS_XLTGTYP_S0AS, false), S_OK);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(frvtools::id_value(lines[0].bndlid), 512u) << "the line is put into its new group";
  EXPECT_EQ(removed.size(), 1u);
  EXPECT_EQ(announced.size(), 1u);
}

// A handset on two ports: its dialog is shown once per port; cancelling the first still asks for
// the second, whose IPEI, access code and name reach the new terminal.
TEST_F(ModuleCreateTest, EachNewHandsetAsksForItsIpeiAndACancelSkipsOnlyItsPort) {
  serve_terminals([](vs_eginfo2_t& e) {
    std::memcpy(e.rnr.tlnrnr, e.annr == 1 ? "31" : "32", 2);
    std::memcpy(e.eginfodect2.ac.ac, "4711", 4);
  });
  host.expect_dialog(255, [&](ui::Dialog& d) {
    EXPECT_EQ(d.text(317), "4711") << "the proposed access code";
    d.click(2);
  });
  host.expect_dialog(255, [&](ui::Dialog& d) {
    d.type(312, "0123456789011");
    d.type(427, "Warehouse");
    d.click(1);
  });
  PortSelection both = ports();
  both.rows = headers_;
  EXPECT_EQ(NewTerminals(both, VS_EGTYP_PP_GAP, false), S_OK);
  EXPECT_EQ(host.pending(), 0u);
  ASSERT_EQ(made.size(), 1u);
  EXPECT_EQ(made[0].annr, 2u);
  EXPECT_EQ(std::string(made[0].eginfodect2.ipui.ipui, 13), "0123456789011");
  EXPECT_EQ(std::string(made[0].eginfodect2.ac.ac, 4), "4711");
  EXPECT_EQ(std::string(made[0].username.tlnname, 9), "Warehouse");
  ASSERT_EQ(announced.size(), 1u);
  CBaugruppenItem row;
  EXPECT_EQ(GetModuleItem(key_, announced[0], row), S_OK) << "the new row is held by the container";
  EXPECT_EQ(frvtools::id_value(row.records.terminal.egid), 102u);
}

// An IP system telephone on two ports: "New IP Terminal" is shown once per port with the proposed
// number; the first is cancelled, the second creates the telephone with the number as its ID call
// number, the chosen type and its hardware type, MAC address and connection.
TEST_F(ModuleCreateTest, EachNewIpTelephoneAsksForItsAddressesAndACancelSkipsOnlyItsPort) {
  serve_two_network_connections();
  serve_free_numbers();
  free_numbers = {"41", "4201"};
  serve_ip_telephone_types();
  serve_terminals([](vs_eginfo2_t& e) {
    std::memcpy(e.rnr.tlnrnr, e.annr == 1 ? "41" : "4201", e.annr == 1 ? 2 : 4);
    e.clip = e.rnr;
    e.voipinfo.hwtyp = static_cast<vs_iphwtyp_t>(1);
  });
  host.expect_dialog(339, [&](ui::Dialog& d) {
    EXPECT_EQ(d.text(340), "41");
    d.click(2);
  });
  host.expect_dialog(339, [&](ui::Dialog& d) {
    EXPECT_EQ(d.text(340), "4201");
    EXPECT_EQ(d.cur_sel(352), 0);
    d.select(352, 1);
    d.select(359, 1);
    d.type(333, "00-1a-2b-3c-4d-5e");
    d.click(1);
  });
  PortSelection both = ports();
  both.rows = headers_;
  EXPECT_EQ(NewTerminals(both, VS_EGTYP_KEYTEL_IP, false), S_OK);
  EXPECT_EQ(host.pending(), 0u);
  ASSERT_EQ(made.size(), 1u);
  EXPECT_EQ(made[0].annr, 2u);
  EXPECT_EQ(std::string(made[0].rnr.tlnrnr, 4), "4201");
  EXPECT_EQ(std::string(made[0].clip.tlnrnr, 4), "4201");
  EXPECT_EQ(static_cast<unsigned>(made[0].voipinfo.hwtyp), 2u);
  EXPECT_EQ(static_cast<unsigned>(made[0].egtyphw), 9u);
  EXPECT_EQ(std::string(made[0].voipinfo.mac.oui, 8) + std::string(made[0].voipinfo.mac.no, 8), "00-1A-2B3C-4D-5E");
  EXPECT_EQ(frvtools::id_value(made[0].voipinfo.ncid), 2u);
  ASSERT_EQ(announced.size(), 1u);
  CBaugruppenItem row;
  ASSERT_EQ(GetModuleItem(key_, announced[0], row), S_OK);
  EXPECT_EQ(frvtools::id_value(row.records.terminal.egid), 102u);
  EXPECT_EQ(std::string(row.records.terminal.voipinfo.mac.oui, 8), "00-1A-2B");
}

// "Set up external lines": the wizard gets every selected port; after Cancel nothing is added,
// after Finish the lines it made become rows.
TEST_F(ModuleCreateTest, TheLineWizardGetsThePortsAndItsLinesBecomeRows) {
  auto wizard = make_fake<FakeXltgWizard>();
  FakeClassRegistration registered(FakeXltgWizard::clsid, wizard->unknown());
  std::vector<uint32_t> added;
  wizard->on<&Ferovan::IFrvXltgWizard::AddPort>([&](vs_id_t, uint32_t port) {
    added.push_back(port);
    return S_OK;
  });
  com::HRESULT ended = S_FALSE;
  wizard->on<&Ferovan::IFrvXltgWizard::DoModal>([&](Ferovan::HWND) { return ended; });
  wizard->on<&Ferovan::IFrvXltgWizard::GetLines>([](vs_xltginfo_t** records, uint32_t* count) {
    auto* lines = static_cast<vs_xltginfo_t*>(com::CoTaskMemAlloc(2 * sizeof(vs_xltginfo_t)));
    for (uint32_t i = 0; i < 2; ++i) {
      lines[i] = vs_xltginfo_t{};
      lines[i].xltgid = id_of(401 + i);
      lines[i].bgid = id_of(31);
      lines[i].annr = 1 + i;
      lines[i].knr = 1;
    }
    *records = lines;
    *count = 2;
    return S_OK;
  });
  PortSelection both = ports();
  both.rows = headers_;
  EXPECT_EQ(RunLineWizard(both), S_FALSE);
  EXPECT_EQ(added, (std::vector<uint32_t>{1, 2}));
  EXPECT_TRUE(announced.empty());
  EXPECT_EQ(wizard->count("GetLines"), 0u);

  ended = S_OK;
  EXPECT_EQ(RunLineWizard(both), S_OK);
  ASSERT_EQ(announced.size(), 2u);
  CBaugruppenItem row;
  ASSERT_EQ(GetModuleItem(key_, announced[1], row), S_OK);
  EXPECT_EQ(frvtools::id_value(row.records.line.xltgid), 402u);
}

// A fixed part and a radio-part port per port; a server without ITelvo12 makes the older radio-part
// port record, kept without the reflective-environment bits.
TEST_F(ModuleCreateTest, FixedPartsAndRadioPartPortsOnAnOlderServer) {
  std::vector<uint32_t> fixed_ports;
  server_->on<&ITelvo::fpinfo_default>([](vs_id_t bgid, unsigned port, vs_fpinfo_t** out) {
    vs_fpinfo_t fp{};
    fp.bgid = bgid;
    fp.rea = {1, 4, static_cast<u_int>(port)};
    *out = task_copy(fp);
    return S_OK;
  });
  server_->on<&ITelvo::fp_create>([&](vs_fpinfo_t* in, vs_fpinfo_t** out) {
    in->fpid = id_of(200 + in->rea.a);
    fixed_ports.push_back(in->rea.a);
    *out = task_copy(*in);
    return S_OK;
  });
  server_->on<&ITelvo3::rpportinfo_default>([](vs_id_t bgid, unsigned port, vs_rpportinfo_t** out) {
    vs_rpportinfo_t rp{};
    rp.bgid = bgid;
    rp.rea = {1, 4, static_cast<u_int>(port)};
    rp.flags = 0x181;
    *out = task_copy(rp);
    return S_OK;
  });
  server_->on<&ITelvo3::rpport_create>([](vs_rpportinfo_t* in, vs_rpportinfo_t** out) {
    in->rpportid = id_of(300 + in->rea.a);
    *out = task_copy(*in);
    return S_OK;
  });
  PortSelection both = ports();
  both.rows = headers_;
  EXPECT_EQ(NewFixedParts(both), S_OK);
  EXPECT_EQ(fixed_ports, (std::vector<uint32_t>{1, 2}));
  EXPECT_EQ(NewRadioPartPorts(both), S_OK);
  ASSERT_EQ(announced.size(), 4u);
  CBaugruppenItem row;
  ASSERT_EQ(GetModuleItem(key_, announced[3], row), S_OK);
  EXPECT_EQ(row.kind, static_cast<uint32_t>(kKindRadioPartPort));
  EXPECT_EQ(frvtools::id_value(row.records.radio_part_port.rpportid), 302u);
  EXPECT_EQ(row.records.radio_part_port.flags, 0x81u);
  EXPECT_EQ(row.records.radio_part_port.reflectflags, 0u);
}

// A server without ITelvo3 proposes the older record: an IP telephone is made as proposed without
// a dialog, a handset still asks for its identity and keeps the name typed there.
class OlderModuleCreateTest : public ModuleCreateTest {
 protected:
  int version() const override { return 2; }
};

TEST_F(OlderModuleCreateTest, AnIpTelephoneAsksNothingAndAHandsetKeepsItsName) {
  server_->on<&ITelvo::eg_default>([](vs_id_t bgid, unsigned port, vs_egtyp_t type, vs_eginfo_t** out) {
    vs_eginfo_t e{};
    e.bgid = bgid;
    e.annr = port;
    e.egtyp = type;
    std::memcpy(e.rnr.tlnrnr, "51", 2);
    std::memcpy(e.eginfodect.ac.ac, "4711", 4);
    *out = task_copy(e);
    return S_OK;
  });
  std::vector<vs_eginfo_t> old_made;
  server_->on<&ITelvo::eg_create>([&](vs_eginfo_t* in, vs_eginfo_t** out) {
    in->egid = id_of(100 + static_cast<uint32_t>(old_made.size()));
    old_made.push_back(*in);
    *out = task_copy(*in);
    return S_OK;
  });
  EXPECT_EQ(NewTerminals(ports(), VS_EGTYP_KEYTEL_IP, false), S_OK);
  EXPECT_EQ(host.pending(), 0u);
  host.expect_dialog(255, [&](ui::Dialog& d) {
    d.type(427, "Stores");
    d.click(1);
  });
  EXPECT_EQ(NewTerminals(ports(), VS_EGTYP_PP_GAP, false), S_OK);
  EXPECT_EQ(host.pending(), 0u);
  ASSERT_EQ(old_made.size(), 2u);
  EXPECT_EQ(old_made[0].egtyp, VS_EGTYP_KEYTEL_IP);
  EXPECT_EQ(std::string(old_made[0].rnr.tlnrnr, 2), "51");
  EXPECT_EQ(std::string(old_made[1].username.tlnname, strnlen(old_made[1].username.tlnname, 16)), "Stores");
  EXPECT_EQ(std::string(old_made[1].eginfodect.ac.ac, 4), "4711");
  EXPECT_EQ(announced.size(), 2u);
}

// A device made in two parts on a server without ITelvo3: the data part, which the older list of
// the port names beside the voice part, is a row at once, with the record the list gave, also
// when the system put it on the module's other port.
TEST_F(OlderModuleCreateTest, TheDataPartOfATwoPartDeviceIsListedFromTheOlderList) {
  // The frame's reading gives module 31 in slot 4, with two ports.
  server_->on<&ITelvo::bginfolist_get>([](vs_id_t, vs_bginfolist_t** out) {
    vs_bginfo_t m{};
    m.bgid = id_of(31);
    m.ebplnr = 4;
    m.anzan = 2;
    m.bgcap = 0x4;
    *out = task_list<vs_bginfolist_t>(std::vector<vs_bginfo_t>{m});
    return S_OK;
  });
  server_->on<&ITelvo::bgnrlist_get_cand>([](vs_id_t, vs_ulist_t** out) {
    *out = task_list<vs_ulist_t>(std::vector<unsigned>{});
    return S_OK;
  });
  {
    std::lock_guard hold(FrameRegistryLock());
    std::vector<LPITEMIDLIST> slots;
    ASSERT_EQ(GetFrameContainer(id_of(11)).GetPidls(0, platform::shell::SHCONTF_FOLDERS, slots), S_OK);
    for (LPITEMIDLIST item : slots) platform::shell::free_list(item);
  }
  server_->on<&ITelvo::eg_default>([](vs_id_t bgid, unsigned port, vs_egtyp_t type, vs_eginfo_t** out) {
    vs_eginfo_t e{};
    e.bgid = bgid;
    e.annr = port;
    e.egtyp = type;
    std::memcpy(e.rnr.tlnrnr, "61", 2);
    *out = task_copy(e);
    return S_OK;
  });
  std::vector<vs_eginfo_t> on_port[3];  // what the server lists on ports 1 and 2
  unsigned data_port = 1;
  server_->on<&ITelvo::eg_create>([&](vs_eginfo_t* in, vs_eginfo_t** out) {
    in->egid = id_of(100);
    vs_eginfo_t data = *in;
    data.egid = id_of(101);
    data.annr = data_port;
    data.egtyphw = VS_EGTYPHW_QZ44_DATA;
    std::memcpy(data.rnr.tlnrnr, "62", 2);
    std::memcpy(data.username.tlnname, "Fax", 3);
    on_port[in->annr].push_back(*in);
    on_port[data_port].push_back(data);
    *out = task_copy(*in);
    return S_OK;
  });
  server_->on<&ITelvo::eginfolist_get>([&](vs_id_t, unsigned port, vs_eginfolist_t** out) {
    *out = task_list<vs_eginfolist_t>(port <= 2 ? on_port[port] : std::vector<vs_eginfo_t>{});
    return S_OK;
  });
  for (unsigned where : {1u, 2u}) {
    SCOPED_TRACE("the data part on port " + std::to_string(where));
    data_port = where;
    on_port[1].clear();
    on_port[2].clear();
    announced.clear();
    ResetModuleRegistry();
    {
      std::lock_guard hold(ModuleRegistryLock());
      LPITEMIDLIST header = CBaugruppenPidl::CreatePortItem(kKindPortHeader, 1, 0);
      CBaugruppenItem row(header, kKindPortHeader, id_of(31));
      row.records.port = 1;
      GetModuleContainer(key_).InsertItem(header, row);
      header_ = header;
    }
    EXPECT_EQ(NewTerminals(ports(), VS_EGTYP_PP_QZ44_DATA, false), S_OK);
    ASSERT_EQ(announced.size(), 2u) << "the voice part and the data part";
    CBaugruppenItem voice, data;
    ASSERT_EQ(GetModuleItem(key_, announced[0], voice), S_OK);
    ASSERT_EQ(GetModuleItem(key_, announced[1], data), S_OK);
    EXPECT_EQ(frvtools::id_value(voice.records.terminal.egid), 100u);
    const vs_eginfo5_t& d = data.records.terminal;
    EXPECT_EQ(frvtools::id_value(d.egid), 101u);
    EXPECT_EQ(frvtools::id_value(d.bgid), 31u);
    EXPECT_EQ(d.annr, where);
    EXPECT_EQ(d.egtyp, VS_EGTYP_PP_QZ44_DATA);
    EXPECT_EQ(d.egtyphw, VS_EGTYPHW_QZ44_DATA);
    EXPECT_EQ(std::string(d.rnr.tlnrnr, strnlen(d.rnr.tlnrnr, sizeof d.rnr.tlnrnr)), "62");
    EXPECT_EQ(std::string(d.username.tlnname, strnlen(d.username.tlnname, sizeof d.username.tlnname)), "Fax");
  }
}

}  // namespace
}  // namespace hardware_test
