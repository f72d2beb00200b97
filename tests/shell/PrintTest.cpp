// Printouts to PDF files read back with pdftotext: the units list and the
// event lists from their windows inside the real frame, page breaks at a
// fixed number of lines per page, Cancel between pages, and failures that
// leave nothing under the chosen name.
#include "core/CommandIds.h"
#include "events/EventBuilder.h"
#include "events/EventList.h"
#include "events/gui/EventPrint.h"
#include "events/gui/EventWindow.h"
#include "platform/Printing.h"
#include "shell/gui/EventChildren.h"
#include "shell/gui/FrameLinkHost.h"
#include "shell/gui/MainFrame.h"
#include "support/BackgroundProgram.h"
#include "support/FakeChannel.h"
#include "support/Files.h"
#include "support/RunProgram.h"
#include "support/ScopedTimeZone.h"
#include "support/ScriptedMessages.h"
#include "support/TempDir.h"
#include "units/UnitsPrintLayout.h"
#include "units/gui/UnitsPrint.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QTest>
#include <QFontMetrics>
#include <QLibrary>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <regex>
#include <iostream>
#include <fstream>
#include <sstream>
#include <pwd.h>
#include <sys/resource.h>
#include <thread>

namespace lumora {
namespace {

namespace fs = std::filesystem;
using testing::EventBuilder;

// 21 Dec 1992 14:05:09 UTC, a Monday.
constexpr std::time_t kJobTime = 724946709;
// This is kJobTime written out in UTC: day 8390 after 1 January 1970 plus 50709 seconds, which is
// 14:05:09. It matches the printed heading only while the process runs in UTC, which the fixture's
// utc member sees to.
constexpr const char* kJobDate = "Mon Dec 21 14:05:09 1992";

// The paths are the same fixed ones that pageLines, pageCount and pageWords run, so a copy of the
// tools elsewhere on PATH does not count.
bool haveTools()
{
    return fs::exists("/usr/bin/pdftotext") && fs::exists("/usr/bin/pdfinfo");
}

// The text of one page as pdftotext lays it out, one string per line.
std::vector<std::string> pageLines(const fs::path& pdf, int page)
{
    // Equal -f and -l values limit the output to one page, "-" sends it to standard output, and
    // -layout keeps blank rows and spacing, so that an index into the result can stand for a
    // printer row.
    const auto r = testing::runProgram(
        "/usr/bin/pdftotext", {"-layout", "-f", std::to_string(page), "-l", std::to_string(page), pdf.string(), "-"});
    std::vector<std::string> lines;
    std::istringstream in(r.out);
    for (std::string line; std::getline(in, line);) {
        // pdftotext ends a page with a form feed, which getline leaves on the last piece. Left
        // there, it would count as text and keep a blank last line alive.
        if (!line.empty() && line.back() == '\f')
            line.pop_back();
        lines.push_back(line);
    }
    // Only blank lines at the end go. Blank lines at the top and in between stay, so line n is
    // still row n, and the size tells where the last printed row is. A page without text gives an
    // empty vector.
    while (!lines.empty() && lines.back().find_first_not_of(' ') == std::string::npos)
        lines.pop_back();
    return lines;
}

// Returns -1 when pdfinfo prints no page count, for example because the file is missing, so a
// comparison with a real count fails instead of throwing. "Pages:" is six characters long, and
// stoi skips the blanks after it.
int pageCount(const fs::path& pdf)
{
    const auto r = testing::runProgram("/usr/bin/pdfinfo", {pdf.string()});
    const auto at = r.out.find("Pages:");
    return at == std::string::npos ? -1 : std::stoi(r.out.substr(at + 6));
}

// A word of a page where it stands: its character column and printer line
// (from the page's top-left word, "Units" or "Event" at column 0, row 0),
// and where it ends, in columns.
struct Word {
    int column = 0;
    int row = 0;
    // Kept as a fraction, so that a text running slightly past a column limit is noticed and not
    // rounded back inside it.
    double endColumn = 0;
    std::string text;
    double exactColumn = 0;  // where it starts, not rounded
};

// Turns the positions pdftotext reports, in points of 1/72 inch, into the character grid of the
// printout. The metrics and resolution must be those the file was printed with. With a charWidth
// of 100 at 1200 dots per inch, a character is 6 points wide, so a word starting 30 points right
// of the first word is at column 5.
std::vector<Word> pageWords(const fs::path& pdf, int page, const platform::PrintMetrics& m, int resolution)
{
    const auto r = testing::runProgram(
        "/usr/bin/pdftotext", {"-bbox", "-f", std::to_string(page), "-l", std::to_string(page), pdf.string(), "-"});
    // The raw string needs its own delimiter "re" because the pattern itself contains a
    // parenthesis followed by a quote, which would end a plain raw string. yMax is matched but not
    // captured: rows are told by the top edge alone.
    const std::regex word(
        R"re(<word xMin="([0-9.]+)" yMin="([0-9.]+)" xMax="([0-9.]+)" yMax="[0-9.]+">([^<]*)</word>)re");
    struct Raw {
        double x, y, xEnd;
        std::string text;
    };
    std::vector<Raw> raw;
    for (auto it = std::sregex_iterator(r.out.begin(), r.out.end(), word); it != std::sregex_iterator(); ++it)
        raw.push_back({std::stod((*it)[1]), std::stod((*it)[2]), std::stod((*it)[3]), (*it)[4]});
    std::vector<Word> words;
    if (raw.empty())
        return words;
    // The printable area's corner: the page's first word is at column 0 of
    // row 0 on every page these tests print.
    const double x0 = raw.front().x, y0 = raw.front().y;
    // Device units become points by multiplying with 72 and dividing by the printer's resolution,
    // the unit of the bounding boxes.
    const double cw = m.charWidth * 72.0 / resolution, lh = m.lineHeight * 72.0 / resolution;
    // Rounding to the nearest cell absorbs small shifts of up to half a character. The unrounded
    // values go along for the tests that check with a tighter tolerance.
    for (const Raw& w : raw)
        words.push_back({static_cast<int>(std::lround((w.x - x0) / cw)), static_cast<int>(std::lround((w.y - y0) / lh)),
                         (w.xEnd - x0) / cw, w.text, (w.x - x0) / cw});
    return words;
}

// A negative row searches the whole page. The match is on the complete word, and the first one in
// pdftotext's order wins. The pointer leads into the caller's vector, so that vector must outlive
// it.
const Word* findWord(const std::vector<Word>& words, const std::string& text, int row = -1)
{
    for (const Word& w : words)
        if (w.text == text && (row < 0 || w.row == row))
            return &w;
    return nullptr;
}

// Runs f on the next modal dialog once it is open.
void whenModal(std::function<void(QWidget*)> f)
{
    // The timer fires in whichever event loop runs next, including the one a dialog runs while it
    // blocks its caller. So whenModal must be called before the code that opens the dialog. It
    // arms itself again until a modal widget is up, then serves that one only.
    QTimer::singleShot(0, [f = std::move(f)]() mutable {
        if (QWidget* dialog = QApplication::activeModalWidget())
            f(dialog);
        else
            whenModal(std::move(f));
    });
}

// Lines of a page that hold some text, without the empty ones.
std::vector<std::string> textLines(const std::vector<std::string>& lines)
{
    std::vector<std::string> out;
    for (const auto& l : lines)
        if (l.find_first_not_of(' ') != std::string::npos)
            out.push_back(l);
    return out;
}

// Looks within single lines, so a text that was split over two rows is not found.
bool contains(const std::vector<std::string>& lines, const std::string& text)
{
    for (const auto& l : lines)
        if (l.find(text) != std::string::npos)
            return true;
    return false;
}

// The job's temporary files left in a folder.
std::vector<fs::path> partFiles(const fs::path& dir)
{
    // Goes by the extension alone and does not descend into subfolders. Tests compare the result
    // with an empty vector, so a failure shows the names that were left behind.
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(dir))
        if (entry.path().extension() == ".part")
            found.push_back(entry.path());
    return found;
}

class PrintTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A skip in SetUp keeps the test body from running, but TearDown still runs, with frame
        // not yet created.
        if (!haveTools())
            GTEST_SKIP() << "pdftotext/pdfinfo (poppler-utils) are not installed";
    }

    // The argument is raw INI text placed right after the [Units] header. It can therefore list
    // unit keys first and then open sections of its own, as unitsIni() does.
    void start(const std::string& units = "")
    {
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before the store is opened below.
        std::ofstream(dir / "X10.INI") << "[Options]\nFirstTime=1\n[Units]\n" << units;
        config = std::make_unique<ConfigStore>(ConfigStore::x10Ini());
        ChildFactories factories;
        addEventWindows(factories, {});
        auto fake = std::make_unique<testing::FakeChannel>(testing::FakeChannel::AnsweringPort{});
        frame = std::make_unique<MainFrame>(*config, factories, std::move(fake));
        frame->resize(1000, 700);
        frame->show();
        ASSERT_TRUE(frame->startUp({dir.path(), nullptr}));
        settle();
        // Whatever was shown during start-up is dropped, so that tests can count from zero the
        // messages their own printing causes.
        messages.shown.clear();
        platform::PrintSettings& s = frame->printSettings();
        s.clock = [] { return kJobTime; };
        // The lambda reads pdf and chooseOk when it is called, so a test may change either after
        // start(). It sets the file name even when it goes on to return false, so a cancelled
        // dialog still leaves a name in the printer.
        s.chooser = [this](QPrinter& printer, QWidget*) {
            ++dialogs;
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(QString::fromStdString(pdf.string()));
            return chooseOk;
        };
    }
    void TearDown() override
    {
        // LUMORA_PRINT_KEEP=folder keeps each test's printout to look at.
        if (const char* keep = std::getenv("LUMORA_PRINT_KEEP"); keep && fs::exists(pdf)) {
            // The error code is ignored on purpose of the call form: a copy that fails, for
            // example because the folder is missing, does not throw and so does not fail the test.
            std::error_code ec;
            fs::copy_file(pdf,
                          fs::path(keep) /
                              (std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + ".pdf"),
                          fs::copy_options::overwrite_existing, ec);
        }
        // frame is null when the test was skipped before start().
        if (frame)
            frame->hide();
        // The frame goes here, while the config it was given a reference to, the messages and the
        // folder all still exist.
        frame.reset();
    }
    // Handling one event can post others, so the queue is run through several times. It does not
    // wait for timers that are due later.
    void settle()
    {
        for (int i = 0; i < 10; ++i)
            QCoreApplication::processEvents();
    }

    // A page exactly `lines` printer lines high (and a half to spare).
    void fixLinesPerPage(int lines)
    {
        // Works out the paper height from the font, so it needs start() first and must come before
        // the printing. The height is (lines + 0.5) line heights in points, plus 72 for the two
        // margins of 36. With a line height of 200 units at 1200 dots per inch, a line is 12
        // points, and 60 lines need 60.5 * 12 + 72 = 798 points. The spare half line keeps
        // rounding from losing the last row.
        QPrinter& printer = frame->printSettings().printer();
        printer.setOutputFormat(QPrinter::PdfFormat);
        // The resolution is set before the font is measured, because QFontMetrics gives its sizes
        // in the units of the device it is given.
        printer.setResolution(1200);
        const QFontMetrics fm(frame->printSettings().font(), &printer);
        const double lineHeight = fm.height() + std::max(0, fm.leading());
        const double heightPoints = (lines + 0.5) * lineHeight * 72.0 / printer.resolution() + 72.0;
        printer.setPageLayout(QPageLayout(QPageSize(QSizeF(612, heightPoints), QPageSize::Point), QPageLayout::Portrait,
                                          QMarginsF(36, 36, 36, 36), QPageLayout::Point));
        // Confirms that the program's own calculation comes to the same count, since the page
        // numbers the tests expect are derived from it.
        ASSERT_EQ(platform::printMetrics(frame->printSettings().font(), printer).linesPerPage, lines);
    }

    // Measures with the font and resolution the settings hold now, so a test must not change them
    // between printing and reading back.
    std::vector<Word> words(int page)
    {
        QPrinter& printer = frame->printSettings().printer();
        return pageWords(pdf, page, platform::printMetrics(frame->printSettings().font(), printer),
                         printer.resolution());
    }
    // "text" at (column, row) of the page's words.
    static ::testing::AssertionResult at(const std::vector<Word>& words, const std::string& text, int column, int row)
    {
        // When a word stands twice on a row, the leftmost reported one is compared, so callers ask
        // for words that are distinct on their row.
        const Word* w = findWord(words, text, row);
        if (!w)
            return ::testing::AssertionFailure() << "\"" << text << "\" is not on row " << row;
        if (w->column != column)
            return ::testing::AssertionFailure() << "\"" << text << "\" at column " << w->column << ", not " << column;
        return ::testing::AssertionSuccess();
    }

    // The Print command goes to the active window, so the units window has to be made active
    // first; the event loop runs in between to let the activation take effect.
    void unitsPrint()
    {
        frame->mdiArea()->setActiveSubWindow(frame->subWindowOf(frame->child(ChildKind::Units)));
        settle();
        frame->command(cmd::Print);
        settle();
    }

    // Returns null when the active child is not an event window, which callers can check before
    // they use the result.
    EventWindow* newEventWindow()
    {
        frame->command(cmd::NewEventWindow);
        settle();
        return qobject_cast<EventWindow*>(frame->activeChild()->widget());
    }
    // Writes the events over the first slots and leaves later slots as they are, so it suits a new
    // window. The list's lines are built from the slots only by refillList, so without that call
    // the model would not show the new events.
    static void fill(EventWindow* w, const std::vector<TimerEvent>& events)
    {
        for (std::size_t i = 0; i < events.size(); ++i)
            w->data().eventSlots()[i] = events[i];
        w->refillList(kKeepSelectedEvent);
    }

    // As the first member it is constructed before the others and destroyed after them, so the
    // zone holds for the whole life of the frame.
    testing::ScopedTimeZone utc{"UTC0"};
    testing::TempDir dir;
    testing::ScriptedMessages messages;
    std::unique_ptr<ConfigStore> config;
    std::unique_ptr<MainFrame> frame;
    // Initialised from dir and therefore declared after it. Tests may point it elsewhere before
    // they print.
    fs::path pdf = dir.path() / "out.pdf";
    bool chooseOk = true;
    int dialogs = 0;
};

// Makes count units, 16 to a letter: index 0 is A1, 15 is A16, 16 is B1 and 63 is D16. Even
// indexes are lamps, odd ones appliances. Room and unit numbers count from 1, so index 55 is D8
// with "Room56 Unit 56".
std::string unitsIni(int count)
{
    std::string keys, sections;
    for (int i = 0; i < count; ++i) {
        const std::string key = std::string(1, static_cast<char>('A' + i / 16)) + std::to_string(i % 16 + 1);
        keys += key + "=\n";
        sections += "[" + key + "]\nTYPE=" + (i % 2 ? "Appliance" : "Lamp") + "\nLocation=Room" +
                    std::to_string(i + 1) + "\nDESCR=Unit " + std::to_string(i + 1) + "\n";
    }
    // The keys must come first: they belong to the [Units] section that start() has opened, and
    // the first section header ends it.
    return keys + sections;
}

TEST_F(PrintTest, EmptyUnitTablePrintsTheHeadingAndRuleOnly)
{
    start();
    unitsPrint();
    EXPECT_EQ(dialogs, 1);
    ASSERT_TRUE(fs::exists(pdf)) << (messages.shown.empty() ? "" : messages.shown[0].text);
    EXPECT_EQ(pageCount(pdf), 1);
    const auto lines = textLines(pageLines(pdf, 1));
    // The heading, the column titles and the rule. The rule is on row 3 all the same, because row
    // 1 is blank and textLines drops it.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], std::string("Units defined as of ") + kJobDate);
    EXPECT_EQ(lines[2], std::string(81, '-'));
    const auto w = words(1);
    EXPECT_TRUE(at(w, "HU", 0, 2));
    EXPECT_TRUE(at(w, "Location", 5, 2));
    EXPECT_TRUE(at(w, "Type", 63, 2));  // " Type" at column 62
    EXPECT_TRUE(at(w, "Txt", 74, 2));
    EXPECT_TRUE(at(w, std::string(81, '-'), 0, 3));
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(PrintTest, FullUnitTableRunsOnToASecondPageWithoutHeading)
{
    // 64 units, the table's most, at 60 lines a page: units 1..56 on the
    // first page under the four heading rows, 57..64 from the top of the
    // second.
    start(unitsIni(kMaxUnits));
    // Has to follow start(), which creates the printer settings, and precede the printing. 60 rows
    // less 4 heading rows leave 56 units for the first page and 8 of the 64 for the second.
    fixLinesPerPage(60);
    unitsPrint();
    ASSERT_EQ(pageCount(pdf), 2);
    const auto first = pageLines(pdf, 1);
    const auto second = pageLines(pdf, 2);
    const auto firstText = textLines(first);
    // Three of the four heading rows hold text, so with 56 units there are 59 lines.
    ASSERT_EQ(firstText.size(), 3u + 56u);
    EXPECT_EQ(firstText[3].rfind("A 1", 0), 0u);
    EXPECT_NE(firstText[3].find("Room1 Unit 1"), std::string::npos);
    EXPECT_NE(firstText.back().find("Room56 Unit 56"), std::string::npos);
    EXPECT_EQ(firstText.back().rfind("D 8", 0), 0u);
    const auto secondText = textLines(second);
    ASSERT_EQ(secondText.size(), 8u);
    // Uses the page with its blank lines still in place, so it also proves that nothing, not even
    // an empty row, stands above the first unit.
    EXPECT_EQ(second.front().rfind("D 9", 0), 0u);  // the top row
    EXPECT_NE(secondText.front().find("Room57 Unit 57"), std::string::npos);
    EXPECT_NE(secondText.back().find("Room64 Unit 64"), std::string::npos);
    EXPECT_FALSE(contains(second, "Units defined"));
    EXPECT_NE(firstText[3].find("Lamp"), std::string::npos);
    EXPECT_NE(firstText[3].find("Yes"), std::string::npos);
}

TEST_F(PrintTest, LongDescriptionIsCutBeforeTheTypeColumn)
{
    // The description starts at column 10, after "Hall" at column 5 and a blank, so 52 characters
    // fit before column 62 and 60 are certain to be cut.
    start("A1=\n[A1]\nTYPE=Appliance\nLocation=Hall\nDESCR=" + std::string(60, 'x') + "\n");
    unitsPrint();
    const auto w = words(1);
    EXPECT_TRUE(at(w, "A", 0, 4));
    EXPECT_TRUE(at(w, "Hall", 5, 4));
    EXPECT_TRUE(at(w, "Appliance", 63, 4));
    EXPECT_TRUE(at(w, "Yes", 74, 4));
    // The x's that fit before column 62, none beyond.
    const Word* cut = nullptr;
    for (const Word& word : w)
        if (word.row == 4 && word.text[0] == 'x')
            cut = &word;
    ASSERT_TRUE(cut);
    // The lower limit guards against cutting far too early; the check on endColumn below guards
    // against cutting too late.
    EXPECT_GE(cut->text.size(), 50u);
    EXPECT_TRUE(at(w, cut->text, 10, 4));
    EXPECT_LE(cut->endColumn, 62.0);
}

TEST_F(PrintTest, ThePrintDialogsPdfFileIsPrintedTo)
{
    start(unitsIni(2));
    platform::PrintSettings& s = frame->printSettings();
    s.chooser = nullptr;
    s.printer().setOutputFormat(QPrinter::PdfFormat);
    s.printer().setOutputFileName(QString::fromStdString(pdf.string()));
    QString title;
    // Set up before unitsPrint(), because that call does not return until the dialog is closed.
    whenModal([&](QWidget* dialog) {
        title = dialog->windowTitle();
        // The queued call lets this callback return first; the dialog's own event loop then closes
        // it.
        QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
    });
    unitsPrint();
    EXPECT_FALSE(title.isEmpty());
    ASSERT_TRUE(fs::exists(pdf)) << (messages.shown.empty() ? "" : messages.shown[0].text);
    EXPECT_TRUE(contains(pageLines(pdf, 1), "Room2 Unit 2"));
}

TEST_F(PrintTest, ThePrintDialogProposesAFileNamedAfterTheWindow)
{
    start();
    platform::PrintSettings& s = frame->printSettings();
    s.chooser = nullptr;
    s.printer().setOutputFormat(QPrinter::PdfFormat);
    QStringList proposed;
    // Records the file name the printer holds while the dialog is open, then rejects the dialog.
    // Each whenModal call serves one dialog, so it is repeated before every choose().
    const auto look = [&](QWidget* dialog) {
        proposed << s.printer().outputFileName();
        QMetaObject::invokeMethod(dialog, "reject", Qt::QueuedConnection);
    };
    whenModal(look);
    EXPECT_FALSE(s.choose(frame.get(), QStringLiteral("Units")));
    whenModal(look);
    EXPECT_FALSE(s.choose(frame.get(), QStringLiteral("HOUSE.X10")));
    // The second proposal replaces the first, so a name that was merely proposed does not count as
    // the user's own. The window's extension gives way to .pdf: HOUSE.X10 becomes HOUSE.pdf.
    EXPECT_EQ(proposed, (QStringList{QDir::homePath() + "/Units.pdf", QDir::homePath() + "/HOUSE.pdf"}));
    // A name the user gave stays for the run.
    s.printer().setOutputFileName(QString::fromStdString(pdf.string()));
    whenModal(look);
    EXPECT_FALSE(s.choose(frame.get(), QStringLiteral("Units")));
    EXPECT_EQ(proposed.back().toStdString(), pdf.string());
}

TEST_F(PrintTest, CancelledPrintDialogPrintsNothing)
{
    start();
    chooseOk = false;
    unitsPrint();
    EXPECT_EQ(dialogs, 1);
    EXPECT_FALSE(fs::exists(pdf));
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(PrintTest, EventListWithThreeConditionsAndInactiveLines)
{
    start("A1=\n[A1]\nTYPE=Lamp\nLocation=Hall\nDESCR=Ceiling\n");
    EventsState* state = eventsStateOf(*frame);
    ASSERT_TRUE(state);
    // The names are indexed from 0 but printed from 1: indexes 0, 1 and 4 appear as [1], [2] and
    // [5]. Unnamed conditions take no place, and two go on a row, so three names fill rows 2 and
    // 3. setTrue() counts from 1, so 2 means Guests.
    state->conditions.names[0] = "Away";
    state->conditions.names[1] = "Guests";
    state->conditions.names[4] = "Winter";
    state->conditions.setTrue(2, true);
    state->offsetScale = 4;
    EventWindow* w = newEventWindow();
    ASSERT_TRUE(w);
    fill(w, {EventBuilder().at(7, 30).units({1, 2, 3}), EventBuilder().at(22, 0).freeze()});
    // The first event gives one line for each of its three units and the frozen one gives a single
    // line.
    ASSERT_EQ(w->model().lines().size(), 4u);
    frame->command(cmd::Print);
    settle();
    ASSERT_TRUE(fs::exists(pdf)) << (messages.shown.empty() ? "" : messages.shown[0].text);
    const auto lines = pageLines(pdf, 1);
    ASSERT_GE(lines.size(), 12u);
    EXPECT_EQ(lines[0], std::string("Event file Untitled printed on ") + kJobDate);
    // Qualified with this-> because the new variable already hides the member function of the same
    // name within its own initializer.
    const auto words = this->words(1);
    EXPECT_TRUE(at(words, "Conditionals:", 0, 1));
    EXPECT_TRUE(at(words, "Vacation:", 40, 1));
    EXPECT_TRUE(at(words, "Offset", 60, 1));
    EXPECT_NE(lines[1].find("Vacation: False"), std::string::npos);
    EXPECT_NE(lines[1].find("Offset scale: 4"), std::string::npos);
    EXPECT_TRUE(at(words, "[1]", 6, 2));
    EXPECT_TRUE(at(words, "[2]", 40, 2));
    EXPECT_TRUE(at(words, "[5]", 6, 3));
    EXPECT_NE(lines[2].find("[1] Away : False"), std::string::npos);
    EXPECT_NE(lines[2].find("[2] Guests : True"), std::string::npos);
    EXPECT_NE(lines[3].find("[5] Winter : False"), std::string::npos);
    EXPECT_EQ(lines[3].find("Guests"), std::string::npos);
    EXPECT_EQ(lines[4].find_first_not_of(' '), std::string::npos);
    // Rows 5, 7, 9, 11: the list's four lines, double-spaced, exactly as
    // the list orders them, each column at its printing stop; the frozen
    // event's line starts with "!".
    const auto& shown = w->model().lines();
    // Measured with a character width of 1000, so the stops are thousandths of a column and
    // dividing by 1000 gives columns, independent of the printer's resolution.
    const auto stops = tabStops(printColumnWidths(w->data().sortMode), 1000);
    for (std::size_t i = 0; i < shown.size(); ++i) {
        const int row = 5 + 2 * static_cast<int>(i);
        const std::string& text = lines[static_cast<std::size_t>(row)];
        const auto pieces = splitAtTabs(stripKeys(shown[i].text));
        EXPECT_NE(text.find(pieces.front()), std::string::npos) << text;
        const std::string firstWord = pieces.front().substr(0, pieces.front().find(' '));
        const bool marked = !shown[i].active;
        // Column 0 is kept for the mark and the text starts at column 1. A marked line has no gap
        // between "!" and its first word, so pdftotext reports them as one word starting at column
        // 0.
        EXPECT_TRUE(at(words, marked ? "!" + firstWord : firstWord, marked ? 0 : 1, row)) << text;
        // Every column at its printing stop (the font is fixed-pitch:
        // a character is a column).
        std::vector<int> widths;
        for (const auto& p : pieces)
            widths.push_back(static_cast<int>(p.size()) * 1000);
        const auto xs = tabbedPositions(widths, stops);
        for (std::size_t k = 1; k < pieces.size(); ++k) {
            // A piece that is empty or starts with a blank has no word beginning at its stop, so
            // there is nothing to look up.
            if (!pieces[k].empty() && pieces[k][0] != ' ') {
                EXPECT_TRUE(at(words, pieces[k].substr(0, pieces[k].find(' ')), 1 + xs[k] / 1000, row)) << text;
            }
        }
        EXPECT_EQ(lines[static_cast<std::size_t>(row) + 1].find_first_not_of(' '), std::string::npos);
    }
    // Makes sure the marked case above really occurred, once, for the frozen event.
    EXPECT_EQ(std::count_if(shown.begin(), shown.end(), [](const EventListLine& l) { return !l.active; }), 1);
}

// A location and description longer than their column, a long file name
// and every column filled: on A4 and on Letter each column of each row
// starts at its printing stop whatever the text before it, a text too long
// for its column is cut before the next one, and nothing passes the
// printable width.
TEST_F(PrintTest, LongTextsKeepTheirColumnsAndStayInsideTheA4AndLetterPage)
{
    start("A1=\nA2=\n[A1]\nTYPE=Lamp\nLocation=Little lit hall, till the rail\nDESCR=Standard lamp, green shade\n"
          "[A2]\nTYPE=Lamp\nLocation=Hall\nDESCR=Ceiling\n");
    EventsState* state = eventsStateOf(*frame);
    ASSERT_TRUE(state);
    // Indexes 1 and 2 print as [2] and [3]. Being the only names set, they share row 2, where the
    // first at 24 characters has to be shortened to leave room for its state.
    state->conditions.names[1] = std::string(24, 'G');
    state->conditions.names[2] = std::string(24, 'H');
    EventWindow* w = newEventWindow();
    ASSERT_TRUE(w);
    const TimerEvent everything = EventBuilder()
                                      .units({1})
                                      .at(19, 45)
                                      .sun(SunMode::SunsetPlus, 12)
                                      .days(0b0101011)
                                      .months(0b1010'1010'1011)
                                      .userConds(0xFF)
                                      .freeze()
                                      .vacation()
                                      .function(cp290fn::Dim, 3);
    fill(w, {everything, EventBuilder().units({2}).at(6, 5)});
    // With the content marked as coming from a file, the heading shows the file's name, here long
    // enough to need cutting at the page's edge as well.
    w->data().file = dir / (std::string(120, 'n') + ".x10");
    w->data().content = ContentState::FromFile;
    const auto& shown = w->model().lines();
    ASSERT_EQ(shown.size(), 2u);
    // A precondition of the test: if the description fitted its column, the checks on cutting
    // below would prove nothing.
    ASSERT_GT(splitAtTabs(stripKeys(shown[0].text))[1].size(), 21u) << "the description must pass its column";

    for (const QPageSize::PageSizeId size : {QPageSize::A4, QPageSize::Letter}) {
        SCOPED_TRACE(size == QPageSize::A4 ? "A4" : "Letter");
        QPrinter& printer = frame->printSettings().printer();
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setPageSize(QPageSize(size));
        // Removes the previous size's printout, so that the existence check below can only be met
        // by this round's.
        fs::remove(pdf);
        ASSERT_TRUE(frame->printSettings().choose(w));
        EXPECT_FALSE(printEventList(*w, frame->printSettings()));
        ASSERT_TRUE(fs::exists(pdf)) << (messages.shown.empty() ? "" : messages.shown[0].text);
        const platform::PrintMetrics m = platform::printMetrics(frame->printSettings().font(), printer);
        // The printable width in characters, with its fraction. Word ends are compared with it
        // unrounded; the 0.01 allows for the rounding in pdftotext's figures.
        const double lastColumn = static_cast<double>(m.pageWidth) / m.charWidth;
        const auto words = this->words(1);
        ASSERT_FALSE(words.empty());
        for (const Word& word : words)
            EXPECT_LE(word.endColumn, lastColumn + 0.01) << "\"" << word.text << "\" on row " << word.row;
        // The page's own width holds the printable width at its place.
        const auto bbox = testing::runProgram("/usr/bin/pdftotext", {"-bbox", "-l", "1", pdf.string(), "-"}).out;
        // The match refers to characters inside bbox, which is why the tool's output is kept in a
        // named variable.
        std::smatch page;
        ASSERT_TRUE(std::regex_search(bbox, page, std::regex(R"re(<page width="([0-9.]+)")re")));
        // The left margin is already in points, while the printable width is in device units and
        // is converted before the two are added and compared with the page's width.
        const double marginLeft = printer.pageLayout().paintRectPoints().left();
        EXPECT_LE(marginLeft + m.pageWidth * 72.0 / printer.resolution(), std::stod(page[1]) + 0.01);

        // Two long condition names on one row: the first is shortened so
        // that its state still shows before the second's column.
        EXPECT_TRUE(at(words, "[3]", 40, 2));
        const Word* firstState = nullptr;
        for (const Word& word : words)
            if (word.row == 2 && word.column < 40 && word.text == "False")
                firstState = &word;
        ASSERT_TRUE(firstState);
        EXPECT_LT(firstState->endColumn, 40.0);

        // Here the stops are in the printer's device units, so they are divided by m.charWidth
        // wherever a column is wanted.
        const auto stops = tabStops(printColumnWidths(w->data().sortMode), m.charWidth);
        for (std::size_t i = 0; i < shown.size(); ++i) {
            const int row = 4 + 2 * static_cast<int>(i);  // two named conditions: one row of them
            const auto pieces = splitAtTabs(stripKeys(shown[i].text));
            // Piece 0 starts at the left edge, and piece k starts at stops[k - 1]. The second
            // condition keeps that index within the stops.
            for (std::size_t k = 1; k < pieces.size() && k <= stops.size(); ++k) {
                if (pieces[k].empty())
                    continue;
                // The piece's first word (or what is left of it once cut)
                // nearest to where its column starts.
                const std::string first = pieces[k].substr(0, pieces[k].find(' '));
                // The 1.0 is the column in front of the text that holds the "!" mark.
                const double expected = 1.0 + static_cast<double>(stops[k - 1]) / m.charWidth;
                const Word* found = nullptr;
                // Cutting can leave just the start of a word, so the printed word has to be a
                // prefix of the expected one: "sha" would do for "shade". So short a piece may
                // match elsewhere on the row too, hence the choice of the word nearest to the
                // stop.
                for (const Word& word : words)
                    if (word.row == row && !word.text.empty() && first.rfind(word.text, 0) == 0 &&
                        (!found ||
                         std::abs(word.exactColumn - expected) < std::abs(found->exactColumn - expected)))
                        found = &word;
                ASSERT_TRUE(found) << "\"" << first << "\" on row " << row;
                EXPECT_NEAR(found->exactColumn, expected, 0.3) << "\"" << first << "\" on row " << row;
                // The last column has no stop after it; its right end is covered by the check
                // against the printable width.
                if (k < stops.size()) {
                    // Finds the furthest end among the words that start within this column. The
                    // 0.3 taken off the upper limit keeps the next column's first word out when it
                    // starts a trace early.
                    double end = 0;
                    for (const Word& word : words)
                        if (word.row == row && word.exactColumn >= found->exactColumn - 0.3 &&
                            word.exactColumn < 1.0 + static_cast<double>(stops[k]) / m.charWidth - 0.3)
                            end = std::max(end, word.endColumn);
                    EXPECT_LE(end, 1.0 + static_cast<double>(stops[k]) / m.charWidth + 0.01)
                        << "column " << k << " of row " << row;
                }
            }
        }
    }
}

TEST_F(PrintTest, TwentyEightEventLinesOnTheFirstPage)
{
    start();
    fixLinesPerPage(60);
    EventWindow* w = newEventWindow();
    std::vector<TimerEvent> events;
    // Each event has a minute of its own and one unit, so none of the 30 shares a line and the
    // list gets exactly 30 lines.
    for (int i = 0; i < 30; ++i)
        events.push_back(EventBuilder().at(i % 24, i).units({i % 16 + 1}));
    fill(w, events);
    ASSERT_EQ(w->model().lines().size(), 30u);
    // choose() gives the printer its file name. printEventList is then called directly, without
    // the Print command that would ask for itself.
    ASSERT_TRUE(frame->printSettings().choose(w));
    EXPECT_FALSE(printEventList(*w, frame->printSettings()));
    ASSERT_EQ(pageCount(pdf), 2);
    const auto first = pageLines(pdf, 1);
    // With no condition named, the events start on row 3, after the title, the row of states and a
    // blank one. Every second row is used: 3, 5 and so on to 57, which makes 28. A 29th would be
    // on row 59, and row + 2 = 61 is beyond a page of 60.
    const auto eventRows = textLines(std::vector<std::string>(first.begin() + 3, first.end()));
    EXPECT_EQ(eventRows.size(), 28u);
    EXPECT_EQ(first[2].find_first_not_of(' '), std::string::npos);
    EXPECT_NE(first[3].find_first_not_of(' '), std::string::npos);
    const auto second = pageLines(pdf, 2);
    EXPECT_EQ(textLines(second).size(), 2u);
    EXPECT_NE(second.front().find_first_not_of(' '), std::string::npos);  // row 0
}

TEST_F(PrintTest, CancelBetweenPagesRemovesThePrintout)
{
    start(unitsIni(kMaxUnits));
    // 64 units and 4 heading rows at 20 lines a page make four pages, so there are gaps between
    // pages in which the cancel can arrive.
    fixLinesPerPage(20);
    // An existing file under the chosen name lets the test tell "left alone" from "removed" or
    // "half written".
    std::ofstream(pdf) << "the old printout";
    bool disabledAfterCancel = false;
    bool boxHiddenAtOnce = false;
    bool pressed = false;
    bool closeRefused = false;
    // Presses Cancel once the first page is drawn; the job is then between
    // pages, letting the program's events through.
    std::function<void()> watch = [&] {
        // Runs from a zero timer while printUnitsList blocks below, as the job lets events
        // through. It arms itself again until the box has a finished page, and after the click it
        // returns without doing so. It captures itself and the flags by reference, which works
        // because the blocking call is made from this same function.
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<platform::PrintingDialog*>(w);
            if (box && box->isVisible() && box->pagesDone() >= 1) {
                // The window manager's close waits for the job.
                closeRefused = !frame->close();
                // A CP290 exchange's input lock lets the box's Cancel through.
                frame->linkHost().inputLock().setLocked(true);
                QTest::mouseClick(box->cancelButton(), Qt::LeftButton);
                // Unlocked directly after the click, so that the lock does not outlast the moment
                // it is meant to test.
                frame->linkHost().inputLock().setLocked(false);
                pressed = true;
                // Both flags are read inside the callback, straight after the click and before the
                // job has regained control: the box must be gone by then and the frame still
                // disabled.
                boxHiddenAtOnce = !box->isVisible();
                disabledAfterCancel = !frame->isEnabled();
                return;
            }
        }
        QTimer::singleShot(0, watch);
    };
    QTimer::singleShot(0, watch);
    platform::PrintSettings& s = frame->printSettings();
    ASSERT_TRUE(s.choose(frame.get()));
    // Returns only after the job has ended, so the flags that the callback sets can be checked
    // from here on.
    const auto outcome = printUnitsList(s, frame->child(ChildKind::Units)->widget(), frame->units());
    EXPECT_EQ(outcome, platform::PrintOutcome::Cancelled);
    EXPECT_TRUE(pressed);
    EXPECT_TRUE(closeRefused);
    EXPECT_TRUE(boxHiddenAtOnce);
    EXPECT_TRUE(disabledAfterCancel);  // the windows come back after the body stopped
    EXPECT_TRUE(frame->isEnabled());
    // The old content is untouched because the pages go to a .part file first, and the check below
    // shows that this one is removed on a cancel.
    EXPECT_EQ(testfiles::readAll(pdf), "the old printout");
    EXPECT_EQ(partFiles(dir.path()), std::vector<fs::path>{});
    EXPECT_TRUE(messages.shown.empty());
    // The box must be destroyed, not just hidden, since a hidden one would still be among the
    // top-level widgets.
    for (QWidget* w : QApplication::topLevelWidgets())
        EXPECT_FALSE(qobject_cast<platform::PrintingDialog*>(w));
}

TEST_F(PrintTest, AFontTallerThanThePageStillPrintsEveryLineOnePerPage)
{
    start(unitsIni(3));
    QFont huge = frame->printSettings().font();
    // An A4 page is 842 points high and a Letter page 792, so at most one line of this size fits.
    huge.setPointSize(700);
    frame->printSettings().setFont(huge);
    QPrinter& printer = frame->printSettings().printer();
    printer.setOutputFormat(QPrinter::PdfFormat);
    ASSERT_LE(platform::printMetrics(huge, printer).linesPerPage, 1);
    unitsPrint();
    // The heading's page, then one unit a page; no endless run of pages.
    EXPECT_EQ(pageCount(pdf), 4);

    // An event line asks for its row + 2 to be on the page, which no row
    // of a one-line page is: still one line a page.
    EventWindow* w = newEventWindow();
    fill(w, {EventBuilder().at(7, 0), EventBuilder().at(8, 0), EventBuilder().at(9, 0)});
    frame->command(cmd::Print);
    settle();
    // The second job writes over the first one's file. Four pages are again one for the heading
    // and one for each of the three lines.
    EXPECT_EQ(pageCount(pdf), 4);
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(PrintTest, PrintSetupChoosesWithoutPrinting)
{
    start(unitsIni(1));
    frame->command(cmd::PrintSetup);
    settle();
    EXPECT_EQ(dialogs, 1);
    // The setup form leaves the chosen name in the printer, but nothing is written under it.
    EXPECT_FALSE(fs::exists(pdf));
    // Without a stand-in the platform's dialog opens in its setup form.
    frame->printSettings().chooser = nullptr;
    QString title;
    bool offersPdf = false;
    whenModal([&](QWidget* dialog) {
        title = dialog->windowTitle();
        // With no printer installed, printing to a PDF file is there.
        for (QComboBox* printers : dialog->findChildren<QComboBox*>())
            for (int i = 0; i < printers->count(); ++i)
                offersPdf |= printers->itemText(i).contains(QStringLiteral("PDF"));
        QMetaObject::invokeMethod(dialog, "reject", Qt::QueuedConnection);
    });
    frame->command(cmd::PrintSetup);
    settle();
    EXPECT_EQ(title, "Print Setup");
    EXPECT_TRUE(offersPdf);
    EXPECT_FALSE(fs::exists(pdf));
}

TEST_F(PrintTest, FailuresAreReportedAndLeaveNothingUnderTheName)
{
    start(unitsIni(3));
    // A folder that is not there.
    pdf = dir.path() / "missing" / "out.pdf";
    unitsPrint();
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].caption, "Print");
    EXPECT_NE(messages.shown[0].text.find((dir.path() / "missing" / "out.pdf").string()), std::string::npos);
    EXPECT_FALSE(fs::exists(pdf));
    // The frame is disabled while a job runs, so a failure has to enable it again just as a
    // finished job does.
    EXPECT_TRUE(frame->isEnabled());

    // A folder under the chosen name stays a folder.
    pdf = dir.path() / "folder.pdf";
    // A directory of that name cannot be replaced by a file, so the job has to fail and remove its
    // own temporary file as well.
    fs::create_directory(pdf);
    unitsPrint();
    ASSERT_EQ(messages.shown.size(), 2u);
    EXPECT_NE(messages.shown[1].text.find("folder.pdf"), std::string::npos);
    EXPECT_TRUE(fs::is_directory(pdf));
    EXPECT_EQ(partFiles(dir.path()), std::vector<fs::path>{});
}

TEST_F(PrintTest, ASymlinkIsPrintedThrough)
{
    start(unitsIni(1));
    const fs::path real = dir.path() / "real.pdf";
    // The link points to a file that does not exist yet, so the printing has to create the target.
    fs::create_symlink(real, pdf);
    unitsPrint();
    // Putting a finished file in the link's own place would turn the link into a plain file; it
    // must still be a link, with the PDF at its target.
    EXPECT_TRUE(fs::is_symlink(pdf));
    ASSERT_TRUE(fs::exists(real));
    EXPECT_TRUE(platform::pdfComplete(QString::fromStdString(real.string())));
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(PrintTest, FullDiskKeepsTheOldFile)
{
    start(unitsIni(kMaxUnits));
    std::ofstream(pdf) << "the old printout";
    // The disk runs full after 2 KB: writes beyond it fail (EFBIG).
    rlimit old{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    // A write past the limit also raises SIGXFSZ, whose default action ends the process. With the
    // signal ignored, the write fails with an error the program can report.
    const auto oldSignal = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    // Only the soft limit is lowered. It can be raised again up to the hard limit without special
    // rights, so the old value can be put back afterwards.
    small.rlim_cur = 2048;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    platform::PrintSettings& s = frame->printSettings();
    ASSERT_TRUE(s.choose(frame.get()));
    const auto outcome = printUnitsList(s, frame->child(ChildKind::Units)->widget(), frame->units());
    ::setrlimit(RLIMIT_FSIZE, &old);
    // Limit and signal are restored before the checks, because they hold for the whole process and
    // would affect later tests and the test program's own output.
    std::signal(SIGXFSZ, oldSignal);
    EXPECT_EQ(outcome, platform::PrintOutcome::Failed);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_NE(messages.shown[0].text.find("out.pdf"), std::string::npos);
    EXPECT_EQ(testfiles::readAll(pdf), "the old printout");
    EXPECT_EQ(partFiles(dir.path()), std::vector<fs::path>{});
}

TEST_F(PrintTest, PrinterQueueGetsTheFinishedPdfAndItsRefusalIsReported)
{
    start(unitsIni(2));
    platform::PrintSettings& s = frame->printSettings();
    std::vector<platform::SpoolRequest> queued;
    std::string queuedText;
    QString refusal;
    // Stands in for the step that hands the file to the queue. The text has to be read here,
    // because the temporary file is deleted once printDocument returns. An empty result means that
    // the queue took the job; otherwise it is the reason for the refusal.
    s.spool = [&](const platform::SpoolRequest& r) {
        queued.push_back(r);
        queuedText = testing::runProgram("/usr/bin/pdftotext", {"-layout", r.file.toStdString(), "-"}).out;
        return refusal;
    };
    // Passed to printDocument explicitly, so the job goes to the queue whatever file name the
    // printer settings hold.
    platform::PrintTarget laser;
    laser.file = false;
    laser.queue.printerName = QStringLiteral("hall-laser");
    laser.queue.copies = 2;
    QWidget* units = frame->child(ChildKind::Units)->widget();
    const auto body = [this](const platform::PrintMetrics& m, const std::string& date) {
        return layoutUnitsList(frame->units(), date, m.linesPerPage);
    };
    EXPECT_EQ(platform::printDocument(s, {QStringLiteral("Units"), units}, body, laser),
              platform::PrintOutcome::Printed);
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_EQ(queued[0].title, "Units");
    EXPECT_EQ(queued[0].printerName, "hall-laser");
    EXPECT_EQ(queued[0].copies, 2);
    EXPECT_NE(queuedText.find("Room2 Unit 2"), std::string::npos);
    EXPECT_FALSE(fs::exists(queued[0].file.toStdString()));  // the temporary file is gone
    EXPECT_TRUE(messages.shown.empty());

    // The spool lambda holds refusal by reference, so this assignment alone makes the next job
    // fail.
    refusal = QStringLiteral("The printer or class does not exist");
    EXPECT_EQ(platform::printDocument(s, {QStringLiteral("Units"), units}, body, laser),
              platform::PrintOutcome::Failed);
    ASSERT_EQ(messages.shown.size(), 1u);
    // The queue's reason is put into the sentence as it stands, and the message adds the full
    // stop.
    EXPECT_EQ(messages.shown[0].text, "Cannot print \"Units\" on hall-laser: The printer or class does not exist.");
    EXPECT_FALSE(fs::exists(queued.back().file.toStdString()));
    EXPECT_TRUE(frame->isEnabled());
}

// A CUPS server of the test's own on a local socket, with one cups-pdf
// queue: the whole road of a printer job (libcups, the scheduler, its
// filters and a backend) that a real printer takes. cups-pdf writes the
// job into the submitting user's ~/PDF.
class CupsServer {
public:
    // Returns the reason why the server cannot run here, or an empty string when it can. It is
    // static so that a test can skip before it constructs anything.
    static std::string unavailable()
    {
        if (::geteuid() != 0)
            return "needs root (the cups-pdf backend runs as root)";
        for (const char* need : {"/usr/sbin/cupsd", "/usr/sbin/lpadmin", "/usr/lib/cups/backend/cups-pdf",
                                 "/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd", "/usr/lib/cups/filter/pdftops"})
            if (!fs::exists(need))
                return std::string(need) + " is not installed (Debian's cups and printer-driver-cups-pdf)";
        return {};
    }
    explicit CupsServer(const fs::path& root) : root_(root)
    {
        for (const char* d : {"etc", "spool/tmp", "cache", "state", "log", "run"})
            fs::create_directories(root_ / d);
        // The scheduler runs filters under an unprivileged user, who must be able to enter this
        // folder to reach the spool and cache below it.
        fs::permissions(root_, fs::perms(0755));
        // The server listens on the socket in its own folder and on no network port. The stream
        // closes at the end of the statement, so the file is complete before cupsd reads it.
        std::ofstream(root_ / "etc/cupsd.conf") << "Listen " << socket().string()
                                                << "\nLogLevel info\nDefaultAuthType None\nWebInterface No\n"
                                                   "Browsing No\n<Location />\n  Order allow,deny\n  Allow all\n"
                                                   "</Location>\n<Policy default>\n  <Limit All>\n"
                                                   "    Order deny,allow\n    Allow all\n  </Limit>\n</Policy>\n";
        // Directs the spool, cache, state and logs into root_, so that queues and jobs stay apart
        // from those of a CUPS installed on the machine. Only the programs and data files come
        // from the system.
        std::ofstream(root_ / "etc/cups-files.conf")
            << "ServerRoot " << (root_ / "etc").string() << "\nRequestRoot " << (root_ / "spool").string()
            << "\nTempDir " << (root_ / "spool/tmp").string() << "\nCacheDir " << (root_ / "cache").string()
            << "\nStateDir " << (root_ / "state").string() << "\nErrorLog " << (root_ / "log/error_log").string()
            << "\nAccessLog " << (root_ / "log/access_log").string() << "\nPageLog "
            << (root_ / "log/page_log").string()
            << "\nServerBin /usr/lib/cups\nDataDir /usr/share/cups\nSystemGroup root\nSandboxing Relaxed\n";
        // With -f the server stays in the foreground, so the process started here is the scheduler
        // itself and its pid is the right one to signal in the destructor.
        cupsd_ = std::make_unique<testing::BackgroundProgram>(
            "/usr/sbin/cupsd", std::vector<std::string>{"-f", "-c", (root_ / "etc/cupsd.conf").string(), "-s",
                                                        (root_ / "etc/cups-files.conf").string()});
        // Waits up to 100 times 50 ms, 5 seconds, for the socket to appear. The constructor does
        // not report a timeout; callers ask running().
        for (int i = 0; i < 100 && !fs::exists(socket()); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ~CupsServer()
    {
        // SIGTERM asks the scheduler to end in an orderly way before the object that owns the
        // process is released. The folder given to the constructor must outlive this.
        if (cupsd_ && cupsd_->started())
            ::kill(cupsd_->pid(), SIGTERM);
        cupsd_.reset();
    }
    fs::path socket() const { return root_ / "run/cups.sock"; }
    // Tells that the socket file exists, which is the same sign the constructor waits for.
    bool running() const { return fs::exists(socket()); }
    // Returns an empty string on success and lpadmin's output otherwise. -h with the socket's path
    // addresses this server and not the system's. The position of -E matters: after -p it enables
    // the queue and lets it accept jobs, while before it the option would ask for encryption.
    std::string addPdfQueue(const std::string& name, const std::vector<std::string>& options) const
    {
        std::vector<std::string> args = {"-h", socket().string(), "-p", name, "-v", "cups-pdf:/", "-P",
                                         "/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd", "-E"};
        args.insert(args.end(), options.begin(), options.end());
        const auto r = testing::runProgram("/usr/sbin/lpadmin", args);
        return r.exitCode == 0 ? std::string() : r.out + r.err;
    }
    std::string log() const { return testfiles::readAll(root_ / "log/error_log"); }

private:
    fs::path root_;
    std::unique_ptr<testing::BackgroundProgram> cupsd_;
};

// The folder's PDF files whose names start with prefix.
std::vector<fs::path> cupsPdfOutput(const fs::path& folder, const std::string& prefix)
{
    std::vector<fs::path> found;
    // With the error code a folder that does not exist gives an empty result instead of an
    // exception, so the caller can poll before cups-pdf has created it.
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(folder, ec))
        if (e.path().filename().string().rfind(prefix, 0) == 0 && e.path().extension() == ".pdf")
            found.push_back(e.path());
    return found;
}

TEST_F(PrintTest, AnEventListGoesThroughARealCupsServerToACupsPdfQueue)
{
    if (const std::string why = CupsServer::unavailable(); !why.empty())
        GTEST_SKIP() << "no CUPS server can run here: " << why;
    // Declared before the server, so it is destroyed after it and the scheduler still has its
    // folder while it shuts down.
    testing::TempDir cupsRoot(false);
    CupsServer cups(cupsRoot.path());
    ASSERT_TRUE(cups.running()) << cups.log();
    // The queue's default renderer (Ghostscript) keeps the glyphs but not
    // what letters they are; pdftocairo keeps both, so the page that comes
    // out can be read back.
    ASSERT_EQ(cups.addPdfQueue("LumoraPDF", {"-o", "pdftops-renderer-default=pdftocairo"}), "");
    // libcups and Qt's CUPS support ask the server in CUPS_SERVER.
    const char* oldServer = std::getenv("CUPS_SERVER");
    // Copied at once, because the pointer from getenv may no longer be valid after the setenv
    // below.
    const std::string keepServer = oldServer ? oldServer : "";
    ::setenv("CUPS_SERVER", cups.socket().c_str(), 1);
    using SetServer = void (*)(const char*);
    // libcups remembers the server it has settled on, so the environment variable could come too
    // late in a process that has used it before. cupsSetServer changes it directly; if the library
    // or function cannot be found, the variable alone remains.
    QLibrary libcups(QStringLiteral("cups"), 2);
    if (const auto setServer = reinterpret_cast<SetServer>(libcups.resolve("cupsSetServer")))
        setServer(cups.socket().c_str());

    start("A1=\n[A1]\nTYPE=Lamp\nLocation=Hall\nDESCR=Ceiling\n");
    // The output lands in the user's real PDF folder, so the process id in the name tells this
    // run's file from others there.
    const std::string prefix = "lumoracups" + std::to_string(::getpid());
    EventWindow* w = newEventWindow();
    ASSERT_TRUE(w);
    fill(w, {EventBuilder().at(7, 30).sun(SunMode::SunsetPlus, 3), EventBuilder().at(22, 0)});
    w->data().file = dir / (prefix + ".x10");
    w->data().content = ContentState::FromFile;
    frame->printSettings().chooser = [](QPrinter& printer, QWidget*) {
        printer.setOutputFormat(QPrinter::NativeFormat);
        printer.setPrinterName(QStringLiteral("LumoraPDF"));
        printer.setPageSize(QPageSize(QPageSize::A4));
        return true;
    };
    // cups-pdf's "Out ${HOME}/PDF": the home folder of the job's user.
    const passwd* me = ::getpwuid(::geteuid());
    ASSERT_TRUE(me);
    const fs::path out = fs::path(me->pw_dir) / "PDF";
    // Remembered so that the clean-up removes the folder only if this job caused it to be created.
    const bool hadFolder = fs::exists(out);
    ASSERT_TRUE(frame->printSettings().choose(w));
    // If Qt did not know the queue, the job could go to a file, and the wait below would then end
    // without a useful reason.
    ASSERT_FALSE(platform::targetOf(frame->printSettings().printer()).file) << "Qt does not see the queue";
    EXPECT_FALSE(printEventList(*w, frame->printSettings()));
    EXPECT_TRUE(messages.shown.empty()) << messages.shown.front().text;

    std::vector<fs::path> printed;
    // The queue works on after printEventList has returned, so the output is awaited for up to 300
    // times 100 ms, 30 seconds.
    for (int i = 0; i < 300 && printed.empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        printed = cupsPdfOutput(out, prefix);
    }
    ::unsetenv("CUPS_SERVER");
    if (!keepServer.empty())
        ::setenv("CUPS_SERVER", keepServer.c_str(), 1);
    ASSERT_EQ(printed.size(), 1u) << cups.log();
    // The page that came out of the queue holds what was printed.
    std::vector<std::string> lines;
    // The file's name can appear before its content is complete, so reading is repeated for up to
    // 5 seconds until some text comes out.
    for (int i = 0; i < 50 && lines.empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        lines = textLines(pageLines(printed[0], 1));
    }
    // Cleaned up before the content is checked, since a failed ASSERT leaves the test at once.
    for (const fs::path& p : printed)
        fs::remove(p);
    if (!hadFolder)
        fs::remove(out);
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[0].rfind("Event file " + prefix + ".x10 printed on " + kJobDate, 0), 0u) << lines[0];
    EXPECT_TRUE(contains(lines, "A 1 Hall Ceiling"));
    EXPECT_TRUE(contains(lines, "ss+03"));
}

TEST(PrintQueue, APrinterThatIsGoneRefusesTheJob)
{
    // The 2 is the library's major version. Loading it here turns a machine without libcups into a
    // skip and not a failure.
    if (!QLibrary(QStringLiteral("cups"), 2).load())
        GTEST_SKIP() << "libcups.so.2 is not installed";
    testing::TempDir dir(false);
    const fs::path file = dir.path() / "job.pdf";
    std::ofstream(file) << "%PDF-1.4\n%%EOF\n";
    platform::SpoolRequest request;
    request.printerName = QStringLiteral("lumora-no-such-printer");
    request.file = QString::fromStdString(file.string());
    request.title = QStringLiteral("Units");
    EXPECT_FALSE(platform::spoolToCups(request).isEmpty());
}

TEST(PrintPdf, IncompleteFileIsNoPrintout)
{
    testing::TempDir dir(false);
    const fs::path cut = dir.path() / "cut.pdf";
    // Starts like a PDF but has no %%EOF mark at its end, as a file would whose writing broke off.
    std::ofstream(cut) << "%PDF-1.4\n1 0 obj\n<< >>\nendobj\n";
    EXPECT_FALSE(platform::pdfComplete(QString::fromStdString(cut.string())));
    // Appends to the same file, so the only difference between the two checks is the trailer with
    // the end mark.
    std::ofstream(cut, std::ios::app) << "trailer\n<< >>\n%%EOF\n";
    EXPECT_TRUE(platform::pdfComplete(QString::fromStdString(cut.string())));
}

}  // namespace
}  // namespace lumora
