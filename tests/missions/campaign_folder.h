// A game folder of a test for the campaign code: a data folder with its
// missions and campaigns folders (reached both as "DATA\missions" by the
// resource patterns and as "missions" by the data path lookup, through a
// link), the current folder moved there for the test's life, the memory
// pools up and nothing mounted.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "core/base/memory_pools.h"
#include "core/resources/resource_manager.h"
#include "core/text/command_line.h"
#include "missions/campaign/campaign.h"
#include "missions/campaign/mission_list.h"
#include "tests/support/temp_path.h"

namespace campaign_test {

namespace fs = std::filesystem;

class CampaignFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    root = UniqueTempPath("campaign_folder");
    fs::remove_all(root);
    fs::create_directories(root / "data" / "missions");
    fs::create_directories(root / "data" / "campaigns");
    fs::create_directory_symlink(root / "data" / "missions", root / "missions");
    fs::create_directory_symlink(root / "data" / "campaigns", root / "campaigns");
    before = fs::current_path();
    fs::current_path(root);
    ASSERT_EQ(InitMemoryPools(), 1);
    // The program's start-up mounts its archives (here none) first.
    MountResources("*.sqi");
    keptGameType = GameType;
    CampaignCount = 0;
    MissionListCount = 0;
    CampaignStatus = CampaignStatusRecord{};
    CampaignStatus.index = -1;
    CampaignServices = {};
  }
  void TearDown() override {
    UnmountAllResources();
    ShutdownMemoryPools();
    GameType = keptGameType;
    CampaignServices = {};
    fs::current_path(before);
    std::error_code ec;
    // Status files are read-only: the folder goes all the same.
    fs::permissions(Campaigns(), fs::perms::owner_all, fs::perm_options::add, ec);
    for (const auto& f : fs::directory_iterator(Campaigns(), ec))
      fs::permissions(f.path(), fs::perms::owner_write, fs::perm_options::add, ec);
    fs::remove_all(root, ec);
  }

  fs::path Campaigns() const { return root / "data" / "campaigns"; }
  fs::path Missions() const { return root / "data" / "missions"; }
  static void Write(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
  }
  static std::string Slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // A mission text with a date and a summary.
  static std::string Mission(const std::string& date, const std::string& summary) {
    return ".Mission\t\t0.1\n.Visibility  1\n.MissionSummary\nDate: " + date + "\n" + summary +
           "\n.EndMissionSummary\n.EndMission\n";
  }
  static bool ReadOnly(const fs::path& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && (st.st_mode & S_IWUSR) == 0;
  }

  fs::path root, before;
  int32_t keptGameType = 0;
};

}  // namespace campaign_test
