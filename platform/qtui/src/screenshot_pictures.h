// Private to qtui: the pictures of the modals a ScreenshotHost answered, by their order.
#pragma once

#include <QImage>
#include <vector>

#include "qtui/qt_host.h"

namespace platform::qtui {

struct ScreenshotHost::Pictures {
  std::vector<QImage> images;  // one per shown(); null where nothing could be drawn
};

}  // namespace platform::qtui
