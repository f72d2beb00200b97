#include "installer/InstallPlan.h"

#include <gtest/gtest.h>

namespace lumora::installer {
namespace {

const NumberedList kDirs = {{1, "."}, {2, "Bit maps"}, {3, "data/icons"}};

TEST(InstallPlan, SourceAndTargetDirectories)
{
    EXPECT_EQ(sourceDirectoryFor("/media/disk1", "."), "/media/disk1/");
    EXPECT_EQ(sourceDirectoryFor("/media/disk1/", "sub"), "/media/disk1/sub/");
    FileRecord f;
    f.group = 1;
    f.target = 2;
    EXPECT_EQ(targetDirectoryFor(f, "/opt/x", "/sys", kDirs), "/opt/x/Bit maps/");
    f.target = 1;
    EXPECT_EQ(targetDirectoryFor(f, "/opt/x", "/sys", kDirs), "/opt/x/");
    f.group = 0;
    EXPECT_EQ(targetDirectoryFor(f, "/opt/x", "/win/system", kDirs), "/win/system/");
    EXPECT_EQ(expansionDirectory("/opt/x/Bit maps/README.TX$"), "/opt/x/Bit maps/");
}

TEST(InstallPlan, DirectoriesAreCreatedLevelByLevel)
{
    EXPECT_EQ(directoriesToCreate("/tmp/a", kDirs),
              (std::vector<std::string>{"/tmp", "/tmp/a", "/tmp/a/Bit maps", "/tmp/a/data", "/tmp/a/data/icons"}));
}

TEST(InstallPlan, SourceAndDestinationTheSame)
{
    EXPECT_TRUE(sourceIsDestination("/setup/", sourceDirectoryFor("/SETUP", ".")));
    EXPECT_FALSE(sourceIsDestination("/setup", sourceDirectoryFor("/setup", ".")));
}

TEST(InstallPlan, OneExecuteStringForTheGroup)
{
    EXPECT_EQ(programManagerCommands("Lumora", {{"Lumora", "/opt/l/lumora"}, {"Setup", "/opt/l/lumconf /opt/l/"}}),
              "[CreateGroup(Lumora)][AddItem(/opt/l/lumora,Lumora)][AddItem(/opt/l/lumconf /opt/l/,Setup)]");
}

TEST(InstallPlan, Percentage)
{
    EXPECT_EQ(copyPercentage(1, 3), 33);
    EXPECT_EQ(copyPercentage(2, 3), 67);
    EXPECT_EQ(copyPercentage(3, 3), 100);
}

}  // namespace
}  // namespace lumora::installer
