/*
 * Feeds short texts to the install file parser and compares each stage of its output with fixed
 * values. InstallInf::parse splits the text into lines and answers lookups by section and key;
 * describe gathers these into one description with defaults filled in, and buildCopyList narrows
 * and orders its files by the chosen groups. The helpers for file lines, macros and execution
 * lines are also called directly on single strings, so a failing row points at one step. The tests
 * share no fixture, but one of them changes HOME for the whole process and sets it again at its
 * end.
 */
#include "installer/InstallInf.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <unistd.h>

namespace lumora::installer {
namespace {

TEST(InstallInf, KeyNeedsTheEqualsSignDirectlyAndCommentsAreCutAnywhere)
{
    // The directory value loses its comment and the blanks before it, and a drive path is put in
    // capitals. Trailing blanks and the CR go as well, while a blank after the equals sign belongs
    // to the value, as " X" below shows.
    const auto inf = InstallInf::parse("[Application]\r\n"
                                       "Name = X\r\n"
                                       "directory=c:\\prog ; comment\r\n"
                                       "pm group=Lumora   \r\n");
    const auto d = describe(inf);
    EXPECT_EQ(d.productName, "") << "a blank before the equals sign is not the key Name";
    EXPECT_EQ(d.installDirectory, "C:\\PROG");
    EXPECT_EQ(d.groupName, "Lumora");
    EXPECT_EQ(InstallInf::parse("[Application]\nName= X\n").text("Application", "Name", "?"), " X");
}

TEST(InstallInf, DefaultsForMissingKeysAndNonIntegers)
{
    // "lots" is no integer, so Free Space reads as 0. With neither Name nor pm group given, the
    // group becomes INSTALL, and the proposed directory is built from an empty product name and
    // that group.
    const auto d = describe(InstallInf::parse("[Application]\nFree Space=lots\n"));
    EXPECT_EQ(d.installDirectory, defaultInstallDirectory("", "INSTALL"));
    EXPECT_EQ(d.groupName, "INSTALL");
    EXPECT_EQ(d.freeSpace, 0);
    EXPECT_FALSE(d.trace);
    EXPECT_TRUE(describe(InstallInf::parse("[application]\nDebug Mode=1\n")).trace);
}

TEST(InstallInf, TheProposedDirectoryIsAnAbsolutePathOfThisSystem)
{
    const char* oldHome = std::getenv("HOME");
    // Copied into a string because the setenv below may invalidate the pointer getenv returned.
    const std::string saved = oldHome ? oldHome : "";
    ::setenv("HOME", "/home/me", 1);
    // The proposal depends on who runs the test: root gets /opt, an ordinary user a directory
    // below HOME.
    const std::string base = ::geteuid() == 0 ? "/opt/" : "/home/me/.local/opt/";
    EXPECT_EQ(describe(InstallInf::parse("[Application]\nName=Lumora Test\n")).installDirectory, base + "LumoraTest");
    // Without a Name the group supplies the directory name, and its blanks and slash are dropped:
    // "X10 / Tools" becomes X10Tools. In the next case ".." leaves no usable name, so "install"
    // takes its place.
    EXPECT_EQ(describe(InstallInf::parse("[Application]\npm group=X10 / Tools\n")).installDirectory, base + "X10Tools");
    EXPECT_EQ(describe(InstallInf::parse("[Application]\nName=..\n")).installDirectory, base + "install");
    // Only a leading slash makes an answer absolute. Everything else lands below HOME, even a
    // drive path, which is an ordinary relative name here; a leading ~ stands for HOME, and an
    // empty answer gives HOME itself.
    const struct {
        const char* typed;
        const char* used;
    } answers[] = {
        {"/opt/x", "/opt/x"},
        {"C:\\INSTALL", "/home/me/C:\\INSTALL"},
        {"lumora", "/home/me/lumora"},
        {"~/apps/l", "/home/me/apps/l"},
        {"~", "/home/me"},
        {"", "/home/me"},
    };
    for (const auto& a : answers)
        EXPECT_EQ(absoluteInstallDirectory(a.typed), a.used) << a.typed;
    ::setenv("HOME", saved.c_str(), 1);
}

TEST(InstallInf, AbsolutePathOfThisSystemKeepsItsCase)
{
    EXPECT_EQ(describe(InstallInf::parse("[Application]\ndirectory=/opt/Lumora\n")).installDirectory, "/opt/Lumora");
}

TEST(InstallInf, FirstOfDuplicateSectionsAndKeysWinsAndSectionsFoldCp437)
{
    // In code page 437, 82h and 90h are the small and capital e with acute, and both fold to E.
    // The second section is therefore a duplicate of the first, and its "third" is never found.
    const auto inf = InstallInf::parse("[Caf\x82]\nkey=first\nkey=second\n[CAF\x90]\nkey=third\n"
                                       "[\x84rger]\nx=1\n");
    EXPECT_EQ(inf.text("cafe", "KEY", ""), "first");
    EXPECT_EQ(inf.text("CAF\x82", "key", ""), "first");
    EXPECT_EQ(inf.text("ARGER", "x", ""), "1") << "84h folds to A";
    EXPECT_EQ(toCapitals("\x87\x81\xA4\xE1z"), "CUNSZ");
}

TEST(InstallInf, LfOnlyLinesAndOverlongLinesAreRead)
{
    // The k line has 302 characters and is cut to 255, then its value to 80. The directory of 151
    // characters lies between the two limits, so it shows that paths escape the shorter one. The
    // last line counts although no LF ends it.
    const std::string longValue(300, 'v');
    const auto inf = InstallInf::parse("[A]\nk=" + longValue + "\nnext=1");
    EXPECT_EQ(inf.lines().size(), 3u);
    EXPECT_EQ(inf.lines()[1].size(), 255u);
    EXPECT_EQ(inf.text("A", "k", "").size(), 80u) << "values hold at most 80 characters";
    const std::string longPath = "/" + std::string(150, 'd');
    EXPECT_EQ(describe(InstallInf::parse("[Application]\ndirectory=" + longPath + "\n")).installDirectory, longPath)
        << "a path is bounded by the line only";
    EXPECT_EQ(inf.text("A", "next", ""), "1");
}

TEST(InstallInf, IntegersTakeOneSignAndStayInRange)
{
    // Blanks around the number are allowed, a second sign is not. Both int limits are read and the
    // values one beyond them fall back; the 20-digit row would overflow 64 bits too. The lowest
    // int is written as -2147483647 - 1 because 2147483648 does not fit an int.
    const struct {
        const char* value;
        int read;  // 7 is the fallback
    } cases[] = {
        {"5", 5},
        {"+5", 5},
        {"-5", -5},
        {" 12 ", 12},
        {"--5", 7},
        {"-+5", 7},
        {"+-5", 7},
        {"++5", 7},
        {"-", 7},
        {"5x", 7},
        {"2147483647", 2147483647},
        {"-2147483648", -2147483647 - 1},
        {"2147483648", 7},
        {"--2147483648", 7},
        {"-2147483649", 7},
        {"99999999999999999999", 7},
    };
    for (const auto& c : cases)
        EXPECT_EQ(InstallInf::parse(std::string("[A]\nn=") + c.value + "\n").integer("A", "n", 7), c.read) << c.value;
    EXPECT_EQ(describe(InstallInf::parse("[Application]\nFree Space=65535\n")).freeSpace, 65535);
    EXPECT_EQ(describe(InstallInf::parse("[Application]\nFree Space=65536\n")).freeSpace, 0)
        << "out of the 16-bit range is not a valid value";
    EXPECT_EQ(describe(InstallInf::parse("[Application]\nFree Space=-1\n")).freeSpace, 0);
    EXPECT_FALSE(describe(InstallInf::parse("[Application]\nDebug Mode=--1\n")).trace);
    // List numbers are signed 16-bit values: "--1" and 32768 are skipped, and only -32768 remains.
    // The numbers of a file line keep to the same range.
    const auto disks = InstallInf::parse("[Disks]\n--1=two signs\n32768=too big\n-32768=lowest\n").numbered("Disks");
    ASSERT_EQ(disks.size(), 1u);
    EXPECT_EQ(disks[0].number, -32768);
    EXPECT_FALSE(parseFileLine("Two signs=A.EXE --1 1 1", 1));
    EXPECT_FALSE(parseFileLine("Too big=A.EXE 1 70000 1", 1));
    EXPECT_TRUE(parseFileLine("Edge=A.EXE 1 32767 -32768", 1));
}

TEST(InstallInf, NamesThatStayBelowTheirDirectory)
{
    for (const char* good : {".", "doc", "Bit maps", "data/icons", "a..b", "..."})
        EXPECT_TRUE(isContainedPath(good)) << good;
    // Any whole component ".." is refused, even in "a/..", which would end up at the directory
    // itself. Names that merely contain dots, such as "a..b" and "...", pass above.
    for (const char* bad : {"", "..", "../OUT", "doc/../../x", "a/..", "/etc", "//x"})
        EXPECT_FALSE(isContainedPath(bad)) << bad;
}

TEST(InstallInf, NumberedListsAreSortedAndSkipBadNumbers)
{
    // Only x is skipped. Both entries numbered 1 stay, in file order, so the list runs -1, 1, 1, 2
    // and entryText finds "Disk one" first. An absent number gives an empty text.
    const auto inf = InstallInf::parse("[Disks]\n2=Disk two\nx=bad\n1=Disk one\n-1=minus\n1=later one\n");
    const auto disks = inf.numbered("Disks");
    ASSERT_EQ(disks.size(), 4u);
    EXPECT_EQ(disks[0].number, -1);
    EXPECT_EQ(entryText(disks, 1), "Disk one");
    EXPECT_EQ(entryText(disks, 2), "Disk two");
    EXPECT_EQ(entryText(disks, 7), "");
}

TEST(InstallInf, FileLines)
{
    struct Case {
        const char* line;
        bool kept;
        const char* name;
        const char* description;
        int target, source, disk;
        bool packed;
    };
    // The three numbers are target, source and disk in that order, and all must be present and
    // valid. Name and description are put in capitals, and the name is cut to 12 characters, so 16
    // letters end at L. A missing last letter means not packed.
    const Case cases[] = {
        {"Main program=PROG.EXE 1 1 1 N", true, "PROG.EXE", "MAIN PROGRAM", 1, 1, 1, false},
        {"Help=lumora.hl$   2  3   4   y  ", true, "LUMORA.HL$", "HELP", 2, 3, 4, true},
        {"Empty name= 1 2 3 Y", true, "", "EMPTY NAME", 1, 2, 3, true},
        {"Two ints=A.EXE 1 2", false, "", "", 0, 0, 0, false},
        {"Bad int=A.EXE 1 x 2", false, "", "", 0, 0, 0, false},
        {"Long=ABCDEFGHIJKLMNOP 1 1 1", true, "ABCDEFGHIJKL", "LONG", 1, 1, 1, false},
        {"no equals sign", false, "", "", 0, 0, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const auto r = parseFileLine(c.line, 1);
        ASSERT_EQ(r.has_value(), c.kept);
        if (!r)
            continue;
        EXPECT_EQ(r->name, c.name);
        EXPECT_EQ(r->description, c.description);
        EXPECT_EQ(r->target, c.target);
        EXPECT_EQ(r->source, c.source);
        EXPECT_EQ(r->disk, c.disk);
        EXPECT_EQ(r->packed, c.packed);
    }
}

// Entry 1 is the home directory itself; the blank in entry 2 shows that expansion removes blanks
// from directory names.
NumberedList homeDirectories()
{
    return {{1, "."}, {2, "Bit maps"}};
}

TEST(InstallInf, MacroExpansionAndItsStopRules)
{
    // A known number becomes its directory with a slash at the end, an unknown one becomes
    // nothing. {x} vanishes but ends the expansion, so the {2} after it stays as typed; {123}, {}
    // and an unclosed brace stay in the text themselves.
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"{2}X.EXE", "/home/Bitmaps/X.EXE"},
        {"{1}X.EXE", "/home/X.EXE"},
        {"{3}X.EXE", "X.EXE"},
        {"{123}X.EXE", "{123}X.EXE"},
        {"{1}A {x}B {2}C", "/home/A B {2}C"},
        {"{1}A {} {2}", "/home/A {} {2}"},
        {"{1}A {2", "/home/A {2"},
        {"no macro", "no macro"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(expandMacros(c.in, homeDirectories(), "/home"), c.out) << c.in;
    EXPECT_EQ(expandMacros("{1}", homeDirectories(), "/my home"), "/myhome/") << "blanks of the path go";
    NumberedList ten;
    for (int n = 1; n <= 10; ++n)
        ten.push_back({n, "d" + std::to_string(n)});
    EXPECT_EQ(expandMacros("{10}X.EXE {09}Y", ten, "/home"), "/home/d10/X.EXE /home/d9/Y") << "two digits";
    EXPECT_EQ(expandMacros("{11}X.EXE", ten, "/home"), "X.EXE");
}

TEST(InstallInf, ExecutionLines)
{
    const auto dirs = homeDirectories();
    // The part before the first equals sign outside quotes holds the flags: ? asks, w or W waits,
    // and other letters are ignored. The quoted question may stand before or after them.
    const struct {
        const char* line;
        bool kept, ask, wait;
        const char* question;
        const char* command;
    } cases[] = {
        {"?W='Read the notes now?'={1}NOTES.EXE", true, true, true, "Read the notes now?", "/home/NOTES.EXE"},
        {"w={1}LUMCONF {1}", true, false, true, "", "/home/LUMCONF /home/"},
        {"?=setup.exe", true, true, false, "", "setup.exe"},
        {"'Run it?'?=prog", true, true, false, "Run it?", "prog"},
        {"?=prog 'unclosed", false, false, false, "", ""},
        {"?=prog'", true, true, false, "", "prog'"},
        {"no equals", false, false, false, "", ""},
        {"xyz=prog a=b", true, false, false, "", "prog a=b"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const auto e = parseExecutionLine(c.line, dirs, "/home");
        ASSERT_EQ(e.has_value(), c.kept);
        if (!e)
            continue;
        EXPECT_EQ(e->ask, c.ask);
        EXPECT_EQ(e->wait, c.wait);
        EXPECT_EQ(e->question, c.question);
        EXPECT_EQ(e->commandLine, c.command);
    }
}

TEST(InstallInf, ProgramManagerItemsExpandMacrosAndKeepFileOrder)
{
    const auto inf = InstallInf::parse("[PM Group]\nLumora={1}lumora\nSetup={2}lumconf {1}\n");
    const auto items = inf.pmItems(homeDirectories(), "/home");
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].name, "Lumora");
    EXPECT_EQ(items[0].commandLine, "/home/lumora");
    // {2} gives /home/Bitmaps/ and the closing {1} gives /home/, so a macro used as an argument
    // keeps its slash.
    EXPECT_EQ(items[1].commandLine, "/home/Bitmaps/lumconf /home/");
}

TEST(InstallInf, CopyListFollowsGroupFlagsAndSortsByDiskThenDescription)
{
    // Sorted by number, groups 1 to 5 are kept and 6 is dropped. Group 2 has no files section and
    // adds nothing.
    const auto d = describe(InstallInf::parse("[FileGroups]\n4=Four\n1=One\n2=Two\n6=Six\n5=Five\n3=Three\n"
                                              "[Files1]\nZeta=Z.EXE 1 1 2\nAlpha=A.EXE 1 1 2\nBeta=B.EXE 1 1 1\n"
                                              "[Files3]\nThird=C.EXE 1 1 1\n"
                                              "[Files4]\nFourth=D.EXE 1 1 1\n"
                                              "[Files5]\nFifth=E.EXE 1 1 1\n"
                                              "[Windows Files]\nDriver=X.DRV 0 1 1\n"));
    ASSERT_EQ(d.fileGroups.size(), 5u) << "only the first five groups in number order";
    EXPECT_EQ(d.fileGroups.back().number, 5);
    // Flags go by position, so the third one leaves out C.EXE. X.DRV belongs to group 0, which has
    // no flag, and is included anyway. Disk 1 comes first with Beta, Driver, Fifth, Fourth, then
    // disk 2 with Alpha, Zeta.
    const auto list = buildCopyList(d, {true, true, false, true, true});
    std::vector<std::string> names;
    for (const auto& f : list)
        names.push_back(f.name + "/" + std::to_string(f.group));
    EXPECT_EQ(names, (std::vector<std::string>{"B.EXE/1", "X.DRV/0", "E.EXE/5", "D.EXE/4", "A.EXE/1", "Z.EXE/1"}));
}

TEST(InstallInf, EqualKeysKeepTheirFileOrder)
{
    // Disk and description are equal in all three, so the sort must be stable: ordering by name
    // would give ABC.
    const auto files = InstallInf::parse("[Files1]\nSame=B 1 1 1\nSame=A 1 1 1\nSame=C 1 1 1\n").files("Files1", 1);
    ASSERT_EQ(files.size(), 3u);
    EXPECT_EQ(files[0].name + files[1].name + files[2].name, "BAC");
}

}  // namespace
}  // namespace lumora::installer
