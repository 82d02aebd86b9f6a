// The libFuzzer entry of every target: the check named by ORVEL_FUZZ_CHECK
// (fuzz_checks.h), one program a check.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "checks/fuzz_checks.h"

namespace {

void (*TheCheck())(orvel::fuzz::Input) {
    for (const orvel::fuzz::NamedCheck& check : orvel::fuzz::AllChecks()) {
        if (std::strcmp(check.name, ORVEL_FUZZ_CHECK) == 0) {
            return check.check;
        }
    }
    std::fprintf(stderr, "no check named %s\n", ORVEL_FUZZ_CHECK);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const auto check = TheCheck();
    try {
        check({data, size});
    } catch (const orvel::fuzz::CheckFailure& failure) {
        std::fprintf(stderr, "MISMATCH: %s\n", failure.what());
        std::abort();
    }
    return 0;
}
