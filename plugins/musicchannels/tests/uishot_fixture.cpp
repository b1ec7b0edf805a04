// The fixture with which uishot draws the channel page as a user sees it: "channels", an online
// system whose server is a FakeTelvo with three channels and two music accesses; page 185 shows
// channel 1 in hotel mode.
#include "channels_fixture.h"
#include "uishot_modules.h"

namespace channels_test {
namespace {

class ChannelSystem : public ChannelTest {
 public:
  ChannelSystem() {
    use_scripted_host = false;
    SetUp();
    channels[1] = channel(1, "1 Lobby music", {1, 3, 2});
    channels[2] = channel(2, "Jazz", {1, 3, 3});
  }
  ~ChannelSystem() override { TearDown(); }
  void TestBody() override {}
  using ChannelTest::folder;
  using ChannelTest::list;
};

bool open_template(UishotOpen& open) {
  if (open.template_id != IDD_CHANNEL) return false;
  ChannelSystem system;
  auto f = system.folder();
  system.list(f.get());
  ShowChannelSheet(0, {1}, {});
  return true;
}

[[maybe_unused]] const bool registered =
    uishot_register_module("frvmusicchannels", &frvmusicchannels::module_resources) &&
    uishot_register_fixture("frvmusicchannels", "channels", open_template);

}  // namespace
}  // namespace channels_test
