// The tests' own system bus, made by the first test that asks for it, is
// ended after the last test, while the application object still lives. A test
// program that uses FakeSystemBus links this file.
#include "support/system_bus_fakes.h"

#include <gtest/gtest.h>

namespace sentrel::test {
namespace {

class SystemBusEnvironment : public ::testing::Environment
{
public:
    void TearDown() override { FakeSystemBus::end(); }
};

[[maybe_unused]] const ::testing::Environment *const environment
    = ::testing::AddGlobalTestEnvironment(new SystemBusEnvironment);

} // namespace
} // namespace sentrel::test
