// The tests' own system bus is made before the first test and ended after the
// last, while the application object still lives.
#include "support/system_bus_fakes.h"

#include <gtest/gtest.h>

namespace sentrel::test {
namespace {

class SystemBusEnvironment : public ::testing::Environment
{
public:
    void SetUp() override { FakeSystemBus::instance(); }
    void TearDown() override { FakeSystemBus::end(); }
};

[[maybe_unused]] const ::testing::Environment *const environment
    = ::testing::AddGlobalTestEnvironment(new SystemBusEnvironment);

} // namespace
} // namespace sentrel::test
