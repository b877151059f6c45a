/*
 * Gives each kind of temporaries a readable name, for values printed by the test framework and for
 * parameterized test names.
 */
#include "tests/support/host_faults.h"

namespace test_support {

void PrintTo(Temporaries kind, std::ostream* os) { *os << (kind == Temporaries::Named ? "Named" : "Unnamed"); }

std::string temporariesName(const testing::TestParamInfo<Temporaries>& info) {
    return info.param == Temporaries::Named ? "NamedTemporaries" : "UnnamedFiles";
}

}  // namespace test_support
