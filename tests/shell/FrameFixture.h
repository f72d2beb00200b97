// A started frame over a private Windows directory, a fake serial port and
// scripted message boxes, with child windows that say yes or no to closing.
#pragma once

#include "core/ConfigKeys.h"
#include "support/FakeChannel.h"
#include "shell/gui/FrameLinkHost.h"
#include "shell/gui/MainFrame.h"
#include "support/ScriptedMessages.h"
#include "support/TempDir.h"

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QWidget>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace lumora::testing {

// Records what the frame asks of it so that tests can assert on it. The counters die with the
// child, so a test that closes the frame has to read the save count through savedOut.
class TestChild : public FrameChild {
public:
    TestChild(ChildKind kind, QString title, bool refuse = false)
        : kind_(kind), title_(std::move(title)), refuse_(refuse)
    {
        // Created without a parent and not deleted by this class, so its lifetime depends on
        // whoever takes it through widget().
        widget_ = new QWidget;
    }
    ChildKind childKind() const override { return kind_; }
    QWidget* widget() override { return widget_; }
    QString title() const override { return title_; }
    bool queryClose() override
    {
        // Counted before the answer is given, so a refused request counts as well.
        ++asked;
        return !refuse_;
    }
    void savePlacement(QMdiSubWindow*, ConfigStore&) override
    {
        ++saved;
        if (savedOut)
            ++*savedOut;
    }
    void linkTimeout() override { ++timeouts; }
    bool command(int id) override
    {
        commands.push_back(id);
        return true;
    }
    int asked = 0;
    int saved = 0;
    int timeouts = 0;
    int* savedOut = nullptr;  // outlives the window
    std::vector<int> commands;

private:
    ChildKind kind_;
    QString title_;
    bool refuse_;
    QWidget* widget_;
};

inline std::string readFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class FrameFixture : public ::testing::Test {
protected:
    // The temporary stream closes at the end of the statement, so the text is on disk when this
    // returns.
    void writeIni(const std::string& text) { std::ofstream(dir / "X10.INI") << text; }

    // Starts the frame; refuseCurrent makes the current-events window say
    // no when asked to close.
    void start(bool refuseCurrent = false, const char* commandLine = nullptr)
    {
        config = std::make_unique<ConfigStore>(ConfigStore::x10Ini());
        auto fake = std::make_unique<FakeChannel>(FakeChannel::AnsweringPort{});
        // The raw pointer is taken before the channel moves into the frame, and is usable only as
        // long as the frame keeps the channel.
        channel = fake.get();
        ChildFactories factories;
        factories.current = [this, refuseCurrent](ShellContext&) {
            auto c = std::make_unique<TestChild>(ChildKind::Current, QStringLiteral("Current"), refuseCurrent);
            current = c.get();
            c->savedOut = &currentSaved;
            return c;
        };
        factories.eventFile = [this](ShellContext&, const std::string& path, EventWindowRole) {
            auto c = std::make_unique<TestChild>(ChildKind::EventFile, path.empty() ? QStringLiteral("Untitled")
                                                                                    : QString::fromStdString(path));
            // Entries stay in opening order and are not removed when a window closes, so use one
            // only while its window is open.
            eventWindows.push_back(c.get());
            return c;
        };
        frame = std::make_unique<MainFrame>(*config, factories, std::move(fake));
        // A failure here returns from start() only, and the calling test goes on.
        ASSERT_TRUE(frame->startUp({dir.path(), commandLine}));
        settle();
    }

    void settle()
    {
        // Handling one event can post another, and the further passes pick those up.
        for (int i = 0; i < 10; ++i)
            QCoreApplication::processEvents();
    }

    void activate(FrameChild* child)
    {
        QMdiSubWindow* window = frame->subWindowOf(child);
        // Restored first, because an earlier step may have left the window minimized.
        window->showNormal();
        frame->mdiArea()->setActiveSubWindow(window);
        settle();
    }

    std::vector<std::string> barTitles() const
    {
        std::vector<std::string> titles;
        for (QAction* a : frame->menuBar()->actions())
            titles.push_back(a->text().toStdString());
        return titles;
    }

    std::vector<int> checkedPortItems() const
    {
        std::vector<int> ids;
        // Demo must have a higher id than the COM ports for this range to hold them all. The
        // result comes back in ascending order.
        for (int id = cmd::Com1; id <= cmd::Demo; ++id)
            if (frame->isCheckedEverywhere(id))
                ids.push_back(id);
        return ids;
    }

    // Members are destroyed in reverse order, so the frame goes while the configuration it was
    // given, the scripted messages and the directory still exist.
    TempDir dir;
    ScriptedMessages messages;
    std::unique_ptr<ConfigStore> config;
    FakeChannel* channel = nullptr;
    std::unique_ptr<MainFrame> frame;
    TestChild* current = nullptr;
    int currentSaved = 0;
    std::vector<TestChild*> eventWindows;
};

}  // namespace lumora::testing
