// The install program from start to end, offscreen, with scripted dialogs
// and message boxes: a two-disk product from a temporary source tree into a
// temporary target.
#include "support/Files.h"
#include "LzhufPack.h"
#include "support/TestApp.h"
#include "installer/gui/InstallDialogs.h"
#include "installer/gui/InstallWindow.h"
#include "platform/InstallWindowServer.h"
#include "support/ScriptedMessages.h"
#include "support/TempDir.h"

#include <QApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

namespace lumora::installer {
namespace {

using lumora::testing::ScriptedMessages;
using lumora::testing::TempDir;

using testfiles::readAll;
using testfiles::writeAll;


struct ScriptedDialogs : InstallDialogs {
    std::optional<std::string> installDirectory(const std::string& product, const std::string& dir) override
    {
        calls.push_back("INSTALLDIR " + product + " " + dir);
        windowFindable = platform::installWindowExists();
        return directoryAnswer;
    }
    std::optional<std::vector<bool>> fileGroups(int freeSpace, const NumberedList& groups) override
    {
        calls.push_back("G" + std::to_string(groups.size()) + " " + std::to_string(freeSpace));
        return groupAnswer;
    }
    std::optional<std::string> newDisk(const std::string& label, const std::string& source) override
    {
        calls.push_back("NEWDISK " + label + "|" + source);
        if (diskAnswers.empty())
            return std::nullopt;
        auto a = diskAnswers.front();
        diskAnswers.erase(diskAnswers.begin());
        return a;
    }
    std::vector<std::string> calls;
    std::optional<std::string> directoryAnswer;
    std::optional<std::vector<bool>> groupAnswer = std::vector<bool>{true, true};
    std::vector<std::optional<std::string>> diskAnswers;
    bool windowFindable = false;
};

class Installer : public ::testing::Test {
protected:
    TempDir dir;
    std::filesystem::path disk1 = dir / "disk1";
    std::filesystem::path disk2 = dir / "disk2";
    std::filesystem::path target = dir / "target";
    std::filesystem::path system = dir / "system";
    std::string readme = "Read me first.\r\nThe lamps go on at sunset.\r\n";
    std::shared_ptr<ScriptedDialogs> dialogs = std::make_shared<ScriptedDialogs>();
    ScriptedMessages messages;

    void SetUp() override
    {
        lumora::testing::testApp();
        ::setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
        ::setenv("XDG_RUNTIME_DIR", dir.path().c_str(), 1);
        std::filesystem::create_directories(system);
        writeAll(disk1 / "install.inf", inf());
        writeAll(disk1 / "PROG.EXE", std::string(70000, 'P'));
        writeAll(disk1 / "LUMDRV.DLL", "driver");
        writeAll(disk1 / "RECORD.SH",
                 "[ \"$1\" = first ] && sleep 0.3\n"
                 "echo \"$1\" >> \"$(dirname \"$0\")/ran.log\"\n");
        const auto packed = *tools::packFile(std::vector<std::uint8_t>(readme.begin(), readme.end()), "README.TXT");
        writeAll(disk2 / "extra" / "README.TX$", std::string(packed.begin(), packed.end()));
        dialogs->diskAnswers.push_back(disk2.string());
    }
    void TearDown() override
    {
        ::unsetenv("XDG_DATA_HOME");
        ::unsetenv("XDG_CONFIG_HOME");
        ::unsetenv("XDG_RUNTIME_DIR");
    }

    virtual std::string application()
    {
        return "[Application]\r\nName=Lumora Test\r\ndirectory=" + target.string() +
               "\r\npm group=Lumora Test\r\nFree Space=123\r\n";
    }
    std::string inf()
    {
        return application() +
               "[Disks]\r\n1=Lumora disk 1\r\n2=Lumora disk 2\r\n"
               "[Directories]\r\n1=.\r\n2=doc\r\n"
               "[SourceDirs]\r\n1=.\r\n2=extra\r\n"
               "[FileGroups]\r\n1=Program files\r\n2=Documentation\r\n"
               "[Files1]\r\nProgram=PROG.EXE 1 1 1 N\r\nScript=RECORD.SH 1 1 1\r\n"
               "[Files2]\r\nRead me=README.TX$ 2 2 2 Y\r\n"
               "[Windows Files]\r\nDriver=LUMDRV.DLL 0 1 1\r\n"
               "[PM Group]\r\nLumora={1}PROG.EXE\r\nRead me={2}README.TXT\r\n"
               "[Execution]\r\n"
               "w=/bin/sh {1}RECORD.SH first\r\n"
               "?='Run the third one?'=/bin/sh {1}RECORD.SH third\r\n"
               "=/bin/sh {1}RECORD.SH second\r\n";
    }

    // Runs the installer until it ends; its exit code.
    int run()
    {
        InstallOptions options;
        options.sourceDirectory = disk1.string();
        options.systemDirectory = system.string();
        options.timerIntervalMs = 40;
        int code = -1;
        {
            InstallWindow window(options, dialogs);
            EXPECT_EQ(window.windowTitle(), "LumSetup");
            EXPECT_EQ(window.objectName(), "Install");
            EXPECT_FALSE(window.isVisible()) << "hidden until the copy phase";
            QEventLoop loop;
            QObject::connect(&window, &InstallWindow::ended, &loop, [&](int c) {
                code = c;
                loop.quit();
            });
            QTimer::singleShot(20000, &loop, &QEventLoop::quit);
            loop.exec();
            notInstalled = window.notInstalled();
        }
        // Programs started without waiting may still be writing.
        for (int i = 0; i < 100 && std::filesystem::exists(target / "ran.log") &&
                        readAll(target / "ran.log").find("second") == std::string::npos;
             ++i)
            QThread::msleep(20);
        return code;
    }
    std::vector<std::string> notInstalled;
};

TEST_F(Installer, TwoDiskProductFromStartToEnd)
{
    messages.answer(MsgAnswer::No);  // "Run the third one?"
    EXPECT_EQ(run(), 0);

    EXPECT_EQ(dialogs->calls, (std::vector<std::string>{"INSTALLDIR Lumora Test " + target.string(), "G2 123",
                                                        "NEWDISK Lumora disk 2|" + disk1.string()}));
    EXPECT_TRUE(dialogs->windowFindable) << "the configurator finds the window by its local server";
    EXPECT_FALSE(platform::installWindowExists());

    EXPECT_EQ(readAll(target / "PROG.EXE"), std::string(70000, 'P'));
    EXPECT_EQ(readAll(target / "RECORD.SH").substr(0, 5), "[ \"$1");
    EXPECT_EQ(readAll(target / "doc" / "README.TXT"), readme);
    EXPECT_FALSE(std::filesystem::exists(target / "doc" / "README.TX$"));
    EXPECT_EQ(readAll(system / "LUMDRV.DLL"), "driver");
    EXPECT_TRUE(notInstalled.empty());

    const auto group = dir / "data" / "applications" / "Lumora_Test";
    EXPECT_NE(readAll(group / "Lumora.desktop").find("\nExec=" + target.string() + "/PROG.EXE\n"), std::string::npos);
    EXPECT_NE(readAll(group / "Read_me.desktop").find("\nExec=" + target.string() + "/doc/README.TXT\n"),
              std::string::npos);

    EXPECT_EQ(readAll(target / "ran.log"), "first\nsecond\n")
        << "the waiting entry holds the next one back; the unanswered one does not run";
    EXPECT_EQ(messages.texts(), (std::vector<std::string>{"Run the third one?", "Installation complete"}));
    EXPECT_EQ(messages.shown.back().caption, "Install");
}

TEST_F(Installer, MissingDescriptionEndsAtOnce)
{
    std::filesystem::remove(disk1 / "install.inf");
    EXPECT_EQ(run(), 1);
    EXPECT_EQ(messages.texts(), (std::vector<std::string>{"can't find INSTALL.INF"}));
    EXPECT_TRUE(dialogs->calls.empty());
}

TEST_F(Installer, CancelInTheGroupDialogCopiesNothing)
{
    dialogs->groupAnswer.reset();
    run();
    EXPECT_FALSE(std::filesystem::exists(target));
    EXPECT_TRUE(messages.texts().empty());
}

TEST_F(Installer, UncheckedGroupIsLeftOutAndAbortAtTheDiskPromptEndsWithoutGroup)
{
    dialogs->groupAnswer = std::vector<bool>{false, true};
    dialogs->diskAnswers = {std::nullopt};
    messages.answer(MsgAnswer::Yes);  // "abort installation ?"
    EXPECT_EQ(run(), 1);
    EXPECT_EQ(readAll(system / "LUMDRV.DLL"), "driver") << "Windows files always go";
    EXPECT_FALSE(std::filesystem::exists(target / "PROG.EXE"));
    EXPECT_FALSE(std::filesystem::exists(target / "doc" / "README.TXT"));
    EXPECT_EQ(messages.texts(), (std::vector<std::string>{"abort installation ?"}));
    EXPECT_FALSE(std::filesystem::exists(dir / "data" / "applications" / "Lumora_Test"));
}

TEST_F(Installer, DamagedCompressedFileIsReportedAndNotCountedAsInstalled)
{
    auto packed = readAll(disk2 / "extra" / "README.TX$");
    packed[13] = static_cast<char>(packed[13] ^ 0x40);
    writeAll(disk2 / "extra" / "README.TX$", packed);
    messages.answer(MsgAnswer::Ok);
    messages.answer(MsgAnswer::No);
    EXPECT_EQ(run(), 0);
    ASSERT_FALSE(messages.texts().empty());
    EXPECT_EQ(messages.texts()[0], (target / "doc" / "README.TXT").string() + ": the expanded file is damaged");
    EXPECT_EQ(notInstalled, (std::vector<std::string>{"README.TX$"}));
}

TEST_F(Installer, UnreachableProgramManagerGivesBothBoxesAndGoesOn)
{
    writeAll(dir / "afile", "x");
    ::setenv("XDG_DATA_HOME", (dir / "afile").c_str(), 1);
    messages.answer(MsgAnswer::Ok);
    messages.answer(MsgAnswer::Ok);
    messages.answer(MsgAnswer::No);
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(messages.texts(),
              (std::vector<std::string>{"Cannot establish DDE link to Program Manager.",
                                        "Program Manager DDE execute failed.", "Run the third one?",
                                        "Installation complete"}));
    EXPECT_EQ(messages.shown[0].caption, "Error");
    EXPECT_EQ(messages.shown[0].icon, MsgIcon::Exclamation);
    EXPECT_EQ(readAll(target / "ran.log"), "first\nsecond\n");
}

TEST_F(Installer, NoToAbortLooksInTheRootAndAsksAgainWithAnEmptyPath)
{
    dialogs->diskAnswers = {std::nullopt, disk2.string()};
    messages.answer(MsgAnswer::No);  // "abort installation ?"
    messages.answer(MsgAnswer::No);  // "Run the third one?"
    EXPECT_EQ(run(), 0);
    ASSERT_EQ(dialogs->calls.size(), 4u);
    EXPECT_EQ(dialogs->calls[3], "NEWDISK Lumora disk 2|");
    EXPECT_EQ(readAll(target / "doc" / "README.TXT"), readme);
}

class TraceInstaller : public Installer {
protected:
    std::string application() override { return Installer::application() + "Debug Mode=1\r\n"; }
};

TEST_F(TraceInstaller, TraceModeShowsOneStepPerFileAndCopiesNothing)
{
    messages.answer(MsgAnswer::Ok);
    messages.answer(MsgAnswer::Ok);
    messages.answer(MsgAnswer::Ok);
    messages.answer(MsgAnswer::Ok);
    messages.answer(MsgAnswer::No);
    run();
    const auto texts = messages.texts();
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "Debug Mode - Trace Step"), 4);
    EXPECT_FALSE(std::filesystem::exists(target / "PROG.EXE"));
    EXPECT_FALSE(std::filesystem::exists(system / "LUMDRV.DLL"));
}

class SameDirectoryInstaller : public Installer {
protected:
    std::string application() override
    {
        return "[Application]\r\ndirectory=" + disk1.string() + "/\r\n";
    }
};

TEST_F(SameDirectoryInstaller, SourceAndDestinationTheSameIsShownForFilesOfTheStartDirectory)
{
    dialogs->diskAnswers = {std::nullopt};
    messages.answer(MsgAnswer::Ok);
    messages.answer(MsgAnswer::Yes);
    EXPECT_EQ(run(), 1);
    ASSERT_GE(messages.texts().size(), 2u);
    EXPECT_EQ(messages.texts()[0], "Source and Destination are the same!");
    EXPECT_EQ(messages.shown[0].caption, "Install ERROR");
    EXPECT_EQ(messages.texts()[1], "abort installation ?");
}

}  // namespace
}  // namespace lumora::installer
