// libFuzzer entry for the tool input check (fuzz_checks.h).
#include <cstdio>
#include <cstdlib>

#include "fuzz_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        orvel::fuzz::CheckToolInput({data, size});
    } catch (const orvel::fuzz::CheckFailure& failure) {
        std::fprintf(stderr, "MISMATCH: %s\n", failure.what());
        std::abort();
    }
    return 0;
}
