// A module whose only content is its string table, for the tests of registered texts.
#include "ui/resources.h"

namespace {
const platform::ui::StringRes kStrings[] = {
    {100, {"Things", "Dinge", "Choses"}},
    {101, {"Things to try", "Dinge zum Ausprobieren", "Choses à essayer"}},
};
const platform::ui::ModuleResources kResources{"textsmodule", {}, {}, {}, kStrings, {}, {}};
}  // namespace

extern "C" __attribute__((visibility("default"))) const platform::ui::ModuleResources* FrvModuleResources() {
  return &kResources;
}
