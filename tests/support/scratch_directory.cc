/*
 * Makes a folder named after the process id, suite and test, so parallel test processes stay
 * apart. It has to be created inside a running test, since current_test_info() is null elsewhere.
 */
#include "tests/support/scratch_directory.h"

#include <gtest/gtest.h>
#include <unistd.h>

namespace wintext::testing {

ScratchDirectory::ScratchDirectory()
    : path_(std::filesystem::temp_directory_path() /
            ("wintext-" + std::to_string(::getpid()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->test_suite_name() + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name())) {
  std::filesystem::create_directories(path_);
}

ScratchDirectory::~ScratchDirectory() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

}  // namespace wintext::testing
