#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>

#include "client/output/screenshot.hpp"
#include "commands/vm/screenshot.hpp"

namespace fs = std::filesystem;

namespace {

TEST(ShortestDecimalText, RoundTripsWithAFractionOnWholeValues) {
  const struct {
    double value;
    const char *expected;
  } rows[] = {
      {0.85, "0.85"},    {0.7, "0.7"},
      {1, "1.0"},        {2, "2.0"},
      {0.1, "0.1"},      {0, "0.0"},
      {-0.5, "-0.5"},    {100, "100.0"},
      {1e-4, "0.0001"},  {1.5e-5, "1.5e-05"},
      {1e16, "1e+16"},   {123456.75, "123456.75"},
      {0.3, "0.3"},      {1.0 / 3, "0.3333333333333333"},
      {1e300, "1e+300"}, {std::numeric_limits<double>::infinity(), "inf"},
  };
  for (const auto &row : rows)
    EXPECT_EQ(shortestDecimalText(row.value), row.expected) << row.expected;
}

class ReplaceFileContents : public testing::Test {
protected:
  void SetUp() override {
    dir =
        fs::temp_directory_path() / ("zemk-shot-" + std::to_string(getpid()) + "-" +
                                     testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }

  static std::string read(const fs::path &p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  size_t entries() const {
    return static_cast<size_t>(std::distance(fs::directory_iterator(dir), {}));
  }

  fs::path dir;
};

TEST_F(ReplaceFileContents, ReplacesAnExistingFileKeepingItsMode) {
  fs::path file = dir / "vm.png";
  std::ofstream(file) << "old contents, longer than the new";
  chmod(file.c_str(), 0640);
  EXPECT_EQ(replaceFileContents(file, std::string("\x89PNG\0new", 8)), std::nullopt);
  EXPECT_EQ(read(file), std::string("\x89PNG\0new", 8));
  struct stat st {};
  stat(file.c_str(), &st);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(entries(), 1u); // no temporary file left
}

TEST_F(ReplaceFileContents, WritesThroughASymbolicLink) {
  std::ofstream(dir / "real.png") << "old";
  fs::create_symlink("real.png", dir / "link.png");
  EXPECT_EQ(replaceFileContents(dir / "link.png", "new"), std::nullopt);
  EXPECT_TRUE(fs::is_symlink(dir / "link.png"));
  EXPECT_EQ(read(dir / "real.png"), "new");
}

TEST_F(ReplaceFileContents, AFailedWriteLeavesTheOldFileWhole) {
  fs::path file = dir / "vm.png";
  std::ofstream(file) << "old";
  // Writes beyond 4 KiB fail with EFBIG instead of raising SIGXFSZ.
  rlimit saved{};
  getrlimit(RLIMIT_FSIZE, &saved);
  auto previous = signal(SIGXFSZ, SIG_IGN);
  rlimit small = saved;
  small.rlim_cur = 4096;
  setrlimit(RLIMIT_FSIZE, &small);
  auto error = replaceFileContents(file, std::string(100000, 'x'));
  setrlimit(RLIMIT_FSIZE, &saved);
  signal(SIGXFSZ, previous);
  ASSERT_TRUE(error.has_value());
  EXPECT_EQ(*error, file.string() + ": File too large");
  EXPECT_EQ(read(file), "old");
  EXPECT_EQ(entries(), 1u);
}

TEST_F(ReplaceFileContents, ReportsAMissingDirectoryOrADirectoryInTheWay) {
  auto missing = replaceFileContents(dir / "nowhere" / "vm.png", "x");
  EXPECT_EQ(missing, (dir / "nowhere" / "vm.png").string() + ": No such file or directory");
  fs::create_directory(dir / "taken");
  auto taken = replaceFileContents(dir / "taken", "x");
  EXPECT_EQ(taken, (dir / "taken").string() + ": Is a directory");
  EXPECT_TRUE(fs::is_directory(dir / "taken"));
  EXPECT_EQ(entries(), 1u);
}

} // namespace
