/*
 * Stops a test with an exception when its temporary directory cannot be made.
 */
#include "support/temp_program_dir.h"

#include <stdexcept>

namespace sentrel::test {

TempProgramDir::TempProgramDir()
{
    if (!m_dir.isValid())
        throw std::runtime_error("cannot create a temporary program directory");
}

} // namespace sentrel::test
