// The interface header generated against a COM layer's own header.
#include "telvo_interfaces_comtest.h"

#include <type_traits>

#include <gtest/gtest.h>

TEST(TelvoInterfaces, BuildOnANamedComLayer) {
    static_assert(std::is_base_of_v<IUnknown, ITelvo10>);
    static_assert(std::is_same_v<IID, testcom::Guid>);
    EXPECT_EQ(IID_ITelvo10.Data1, 0xA3071475u);
    EXPECT_EQ(IID_ITelvo10.Data4[7], 0xC8);
}
