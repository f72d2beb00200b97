/*
 * Checks small helpers that stand in for Windows calls: writing a number to an INI file, changing
 * directory and shifting rectangles between coordinate systems.
 */
#include "shared/winextra.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace lumora {
namespace {

TEST(Winextra, WritePrivateProfileIntWritesDecimalText)
{
    testing::TempDir dir;
    ConfigStore config(dir / "X10.INI");
    ASSERT_TRUE(WritePrivateProfileInt(config, "Options", "Use3D", -12));
    EXPECT_EQ(config.readString("Options", "Use3D"), "-12");
}

TEST(Winextra, MychdirChangesDirectoryAndTakesADriveAsTheRoot)
{
    testing::TempDir dir;
    const auto sub = dir.path() / "data";
    std::filesystem::create_directory(sub);
    ASSERT_EQ(mychdir(sub.string()), 0);
    // The system reports the directory with symbolic links resolved, hence canonical().
    EXPECT_EQ(std::filesystem::current_path(), std::filesystem::canonical(sub));
    EXPECT_LT(mychdir((dir.path() / "missing").string()), 0);
    // Only a bare drive means the root; a path behind it is not translated.
    EXPECT_LT(mychdir("C:\\X10"), 0);
    ASSERT_EQ(mychdir("C:"), 0);
    EXPECT_EQ(std::filesystem::current_path(), std::filesystem::path("/"));
}

TEST(Winextra, RectangleCornersMoveBetweenScreenAndClient)
{
    Rect r{110, 220, 150, 260};
    // Subtracts the client origin from both corners: 110 - 100 = 10, 260 - 200 = 60.
    ScreenToClientRect(Point{100, 200}, r);
    EXPECT_EQ(r, (Rect{10, 20, 50, 60}));
    ClientToScreenRect(Point{100, 200}, r);
    EXPECT_EQ(r, (Rect{110, 220, 150, 260}));
}

}  // namespace
}  // namespace lumora
