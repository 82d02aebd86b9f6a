// A test with a folder of its own under the system's temporary folder, and
// programs (a shell script each) made in folders below it: where the help
// channel's client looks for the viewer and starts it.
#pragma once

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include <gtest/gtest.h>

namespace orvel::testing {

class ScratchFolder : public ::testing::Test {
  protected:
    void SetUp() override {
        root_ = std::filesystem::temp_directory_path() /
                ("orvel-help-" + std::to_string(std::random_device{}()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(root_);
        ASSERT_TRUE(std::filesystem::create_directories(root_));
    }
    void TearDown() override {
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }
    std::filesystem::path Program(const std::filesystem::path& folder,
                                  const std::string& name = "lhelp") {
        std::filesystem::create_directories(root_ / folder);
        const std::filesystem::path path = root_ / folder / name;
        std::ofstream(path) << "#!/bin/sh\n";
        std::filesystem::permissions(path, std::filesystem::perms::owner_all);
        return path;
    }
    std::filesystem::path root_;
};

}  // namespace orvel::testing
