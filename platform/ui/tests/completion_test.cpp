#include <gtest/gtest.h>

#include "ui/completion.h"
#include "ui/window.h"

namespace {

using namespace platform::ui;

struct Names : Completion {
  std::vector<std::string> matches(std::string_view) override { return {"Ada"}; }
};

TEST(Completion, GoesWithTheEditItIsAttachedTo) {
  Window dialog("Dialog");
  Control& edit = dialog.add(100, Kind::Edit);
  Control& other = dialog.add(101, Kind::Edit);
  const Handle h = edit.handle();
  auto names = std::make_shared<Names>();
  ASSERT_TRUE(set_completion(h, names));
  ASSERT_TRUE(set_completion(other.handle(), std::make_shared<Names>()));
  EXPECT_EQ(completion_of(h), names);
  EXPECT_EQ(completion_count(), 2u);
  EXPECT_FALSE(set_completion(0xDEAD, names));  // no such window

  dialog.destroy();  // the edits go with their dialog
  EXPECT_EQ(completion_of(h), nullptr);
  EXPECT_EQ(completion_count(), 0u);
  EXPECT_EQ(names.use_count(), 1);
}

}  // namespace
