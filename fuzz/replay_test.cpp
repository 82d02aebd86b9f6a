// Replays every saved fuzz input through its check, in the normal build and
// without libFuzzer: the regression cases a fuzz run left in
// fuzz/regressions/<target>/ and the seed corpora in fuzz/corpus/<target>/.
// Files are found when the test runs, so a new case needs no rebuild.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "checks/fuzz_checks.h"

namespace orvel::fuzz {

// Found by GoogleTest through the argument's namespace: rows show their name.
void PrintTo(const NamedCheck& check, std::ostream* os) {
    *os << check.name;
}

namespace {

namespace fs = std::filesystem;

std::vector<fs::path> CasesOf(const std::string& target) {
    std::vector<fs::path> files;
    for (const char* kind : {"regressions", "corpus"}) {
        const fs::path dir = fs::path(ORVEL_FUZZ_DIR) / kind / target;
        if (!fs::is_directory(dir)) {
            continue;
        }
        for (const fs::directory_entry& entry : fs::directory_iterator(dir)) {
            if (entry.is_regular_file() && entry.path().filename().string()[0] != '.') {
                files.push_back(entry.path());
            }
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

class Replay : public ::testing::TestWithParam<NamedCheck> {};

TEST_P(Replay, EverySavedInputPassesItsCheck) {
    const NamedCheck& check = GetParam();
    const std::vector<fs::path> files = CasesOf(check.name);
    EXPECT_FALSE(files.empty()) << "no seed corpus for " << check.name;
    for (const fs::path& file : files) {
        std::ifstream in(file, std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(in), {}};
        try {
            check.check({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
        } catch (const CheckFailure& failure) {
            ADD_FAILURE() << file << ":\n" << failure.what();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Checks, Replay,
                         ::testing::ValuesIn(AllChecks().begin(), AllChecks().end()),
                         [](const ::testing::TestParamInfo<NamedCheck>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
}  // namespace orvel::fuzz
