/*
 * Runs the program through the headless host with an empty program directory and checks that the
 * failure reaches the exit code, the error stream and the screen alike.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "host/run/headless_run.h"
#include "support/test_files.h"

namespace {

// Matches a whole row exactly, so text with anything added before or after it does not count.
bool HasRow(const host::RunResult& r, const std::string& text) {
  return std::find(r.screen_rows.begin(), r.screen_rows.end(), text) != r.screen_rows.end();
}

TEST(ViewsProgram, AMissingLibraryEndsStartUpWithTheDosError2Report) {
  std::filesystem::path dir = testsupport::TestFilesDir() / "no_library";
  // Files left by an earlier run are removed, since a library among them would let the start
  // succeed.
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  host::RunContext context;
  context.program_dir = dir.string();
  host::RunResult r = host::HeadlessRun({"--time-limit", "10"}, context);
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.stderr_text, "qvmod: Error #2 Could not locate the requested file.\n");
  EXPECT_TRUE(HasRow(r, "The following error occured in unit UNKNOWN."));
  EXPECT_TRUE(HasRow(r, "Error #2"));
  EXPECT_TRUE(HasRow(r, "Could not locate the requested file."));
  // The text is searched for anywhere in a row, because this report must not give an address.
  for (const std::string& row : r.screen_rows)
    EXPECT_EQ(row.find("Address ="), std::string::npos) << row;
}

}  // namespace
