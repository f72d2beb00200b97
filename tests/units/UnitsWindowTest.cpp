/*
 * Drives the units window, the unit dialog and the routing of dragged units with simulated mouse,
 * key and menu input, then checks the unit table, the configuration, the tracked states and the
 * pixels shown. The window fixture goes from ini text to icon types, unit table, echo sink and
 * window. A command passes from the window to the sink, and its echo changes the states only once
 * events are processed, so tests call processEvents before they read a state. Modal dialogs block
 * the call that opens them, so the code that answers them is queued on a timer beforehand.
 */
#include "UnitsFixture.h"

#include "core/ConfigKeys.h"
#include "support/TestApp.h"
#include "tools/units-demo/DemoEchoSink.h"
#include "units/gui/BuiltinIcons.h"
#include "units/gui/UnitDialog.h"
#include "units/gui/UnitsWindow.h"

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace lumora {
namespace {

// A1 lamp, A2 fan, B3 lamp in a window 400 x 300.
struct WindowFixture : testing::UnitsFixture {
    // The window is built on the sink. Members are destroyed in reverse order, so the window must
    // stay declared after the sink to go first.
    std::unique_ptr<DemoEchoSink> sink;
    std::unique_ptr<UnitsWindow> window;
    explicit WindowFixture(const std::string& ini =
                               "[Units]\nA1=\nA2=\nB3=\n[A1]\nTYPE=Lamp\nLocation=Hall\nDESCR=Ceiling\n"
                               "[A2]\nTYPE=Fan\nDESCR=Desk fan\n[B3]\nTYPE=Lamp\n")
    {
        // Qt needs the application object before the first widget is created.
        testing::testApp();
        writeIni(ini);
        // The order matters: GetUnits is handed the loaded types, and the sink and the window are
        // then built on the filled table.
        EXPECT_TRUE(LoadIconTypes(types, config, qtIconSources({})));
        GetUnits(table, types, config, font, metrics);
        sink = std::make_unique<DemoEchoSink>(table, states);
        window = std::make_unique<UnitsWindow>(UnitsWindowContext{table, types, states, config, *sink, {}, {}});
        window->resize(400, 300);
        window->show();
        // Lets the resize and show events run before a test asks for unit positions or grabs
        // pixels.
        QApplication::processEvents();
    }
    QWidget* viewport() const { return window->viewport(); }
    QPoint centreOf(int index) const { return window->unitRect(index).center(); }
    // What the icon of a unit looks like on screen now.
    QImage shownIcon(int index) const
    {
        // The same planning call gives the icon position for the current view, font and metrics,
        // so the test needs no fixed coordinates. RGB32 matches the format of expectedIcon, since
        // images of different formats do not compare equal.
        const UnitPaintPlan plan =
            planUnitPaint(table[index], states, window->view(), window->unitFont(), window->iconMetrics());
        return viewport()->grab().toImage().copy(plan.iconX, plan.iconY, 32, 32).convertToFormat(QImage::Format_RGB32);
    }
    QImage expectedIcon(const IconRef& icon) const
    {
        QImage image(32, 32, QImage::Format_RGB32);
        // The icon is drawn over the viewport's own background colour, so transparent pixels match
        // the screen as well.
        image.fill(viewport()->palette().color(QPalette::Base));
        QPainter p(&image);
        p.drawImage(0, 0, pictureToImage(*icon));
        return image;
    }
};

TEST(UnitsWindow, DoubleClickTurnsTheUnitOnThroughTheDemoEcho)
{
    WindowFixture f;
    // Fixes the starting point: the unit is shown off before any command.
    EXPECT_EQ(f.shownIcon(0), f.expectedIcon(f.table[0].type->offIcon));
    QTest::mouseDClick(f.viewport(), Qt::LeftButton, {}, f.centreOf(0));
    ASSERT_EQ(f.sink->sent.size(), 1u);
    EXPECT_EQ(f.sink->sent[0].function, 2);
    EXPECT_EQ(f.sink->sent[0].mask, 0x8000);
    EXPECT_FALSE(f.states.isOn(0, 1)) << "the icon changes only with the echo";
    QApplication::processEvents();  // the posted echo reaches the tracker
    EXPECT_TRUE(f.states.isOn(0, 1));
    QApplication::processEvents();  // and the repaint of that unit
    EXPECT_EQ(f.shownIcon(0), f.expectedIcon(f.table[0].type->onIcon));

    // No click is needed first: the key acts on the current unit, which is still A1. The unit is
    // now on, so function 3 goes out instead of 2.
    QTest::keyClick(f.window.get(), Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(f.sink->sent.back().function, 3) << "Enter toggles it off again";
    EXPECT_FALSE(f.states.isOn(0, 1));
}

TEST(UnitsWindow, ClickSelectsAndEmptySpaceAdds)
{
    WindowFixture f;
    QTest::mouseClick(f.viewport(), Qt::LeftButton, {}, f.centreOf(2));
    EXPECT_EQ(f.table.currentIndex(), 2);

    bool sawDialog = false;
    // Has to be queued before the click below, which does not return until the dialog closes; the
    // timer then fires in the dialog's event loop. Without a dialog the lambda leaves early and
    // sawDialog stays false.
    QTimer::singleShot(0, [&] {
        auto* d = qobject_cast<UnitDialog*>(QApplication::activeModalWidget());
        sawDialog = d != nullptr;
        if (!d)
            return;
        EXPECT_EQ(d->windowTitle(), "Add an X10 Unit");
        // Only the number follows B3, which is both the current and the last unit: 3 + 1 = 4. The
        // house does not, as the new unit is stored as A4.
        EXPECT_TRUE(d->unitButton(4)->isChecked()) << "after B3";
        d->descriptionEdit()->setText("Porch");
        d->findChild<QPushButton*>("id1")->click();
    });
    // The window is 400 x 300 and the three units do not reach this corner, so the click hits
    // empty space.
    QTest::mouseClick(f.viewport(), Qt::LeftButton, {}, QPoint(390, 290));
    EXPECT_TRUE(sawDialog);
    ASSERT_EQ(f.table.count(), 4);
    EXPECT_EQ(unitKeyName(f.table[3].house, f.table[3].unit), "A4");
    EXPECT_EQ(f.table[3].description, "Porch");
    EXPECT_EQ(f.table.currentIndex(), 3) << "the stored address becomes current";
    EXPECT_FALSE(f.states.isOn(0, 4));
}

TEST(UnitsWindow, EmptyTableGreysAndIgnoresKeys)
{
    // Empty ini text gives a table without units, while the icon types still load.
    WindowFixture f("");
    EXPECT_FALSE(f.window->action(cmd::Del)->isEnabled());
    EXPECT_FALSE(f.window->action(cmd::Change)->isEnabled());
    EXPECT_FALSE(f.window->directMenu()->menuAction()->isEnabled());
    EXPECT_TRUE(f.window->action(cmd::Add)->isEnabled());
    // No timer is queued here to close a dialog, so neither input may open one; the sink must stay
    // empty too.
    QTest::keyClick(f.window.get(), Qt::Key_Return);
    QTest::mouseDClick(f.viewport(), Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_TRUE(f.sink->sent.empty());
}

TEST(UnitsWindow, DeleteAsksFirst)
{
    WindowFixture f;
    // The answer is scripted before the command, because the question is asked and answered inside
    // handleCommand.
    f.messages.answer(MsgAnswer::No);
    f.window->handleCommand(cmd::Del);
    EXPECT_EQ(f.messages.shown.at(0).text, "Delete A1, Hall Ceiling?");
    EXPECT_EQ(f.messages.shown.at(0).caption, "Delete X10 Unit");
    EXPECT_EQ(f.table.count(), 3);
    f.messages.answer(MsgAnswer::Yes);
    // Index 1 is A2. After its removal A1 and B3 remain, and the current index goes to 0 rather
    // than staying on the slot B3 moved into.
    f.table.setCurrentIndex(1);
    f.window->handleCommand(cmd::Del);
    EXPECT_EQ(f.table.count(), 2);
    EXPECT_EQ(f.table.currentIndex(), 0);
    EXPECT_FALSE(f.config.hasSection("A2"));
    // Removes the two units left, with one scripted answer for each question. With the table empty
    // the current index becomes -1 and the direct menu is greyed.
    for (int i = 0; i < 2; ++i) {
        f.messages.answer(MsgAnswer::Yes);
        f.window->handleCommand(cmd::Del);
    }
    EXPECT_EQ(f.table.currentIndex(), -1);
    EXPECT_FALSE(f.window->directMenu()->menuAction()->isEnabled());
}

TEST(UnitsWindow, AddAtTheLimit)
{
    std::string ini = "[Units]\n";
    // Fills the table with 64 addresses: i = 0 gives A1, i = 16 gives B1 and i = 63 gives D16. The
    // keys alone are enough, without a section for each unit.
    for (int i = 0; i < 64; ++i)
        ini += unitKeyName(i / 16, i % 16 + 1) + "=\n";
    WindowFixture f(ini);
    // The message must come instead of the dialog, since nothing is queued to close one.
    f.window->handleCommand(cmd::Add);
    EXPECT_EQ(f.messages.texts(), std::vector<std::string>{"You have reached the limit on units."});
    EXPECT_EQ(f.messages.shown[0].caption, "Add Unit");
}

TEST(UnitsWindow, DropRepositionsTheCurrentUnit)
{
    WindowFixture f;
    f.table.setCurrentIndex(2);
    // The point lies in no unit's rectangle, so the drop gives the hint and moves nothing.
    f.window->unitDrop(2, QPoint(390, 290));
    EXPECT_EQ(f.messages.texts(),
              std::vector<std::string>{"To reposition units you must drag into the rectangle around another unit."});
    f.window->unitDrop(2, f.centreOf(2));
    EXPECT_EQ(f.messages.shown.size(), 1u) << "onto itself: nothing";
    // B3 is put in front of the unit it is dropped on: A1, A2, B3 becomes B3, A1, A2. The current
    // index follows the moved unit to 0, and the new order is written to the configuration.
    f.window->unitDrop(2, f.centreOf(0));
    EXPECT_EQ(unitKeyName(f.table[0].house, f.table[0].unit), "B3");
    EXPECT_EQ(f.table.currentIndex(), 0);
    EXPECT_EQ(f.config.sectionKeys(SEC_UNITS), (std::vector<std::string>{"B3", "A1", "A2"}));
}

TEST(UnitsWindow, ShiftClickMovesTheCurrentUnitInFront)
{
    WindowFixture f;
    f.table.setCurrentIndex(2);
    // The clicked unit is the target, not the new selection: B3, current at index 2, goes in front
    // of A2 and stays current at index 1.
    QTest::mouseClick(f.viewport(), Qt::LeftButton, Qt::ShiftModifier, f.centreOf(1));
    EXPECT_EQ(f.config.sectionKeys(SEC_UNITS), (std::vector<std::string>{"A1", "B3", "A2"}));
    EXPECT_EQ(f.table.currentIndex(), 1);
}

TEST(UnitsWindow, KeysMoveTheSelection)
{
    // The first unit is current at the start, so Tab leads from 0 to 1.
    WindowFixture f;
    QTest::keyClick(f.window.get(), Qt::Key_Tab);
    EXPECT_EQ(f.table.currentIndex(), 1);
    QTest::keyClick(f.window.get(), Qt::Key_Right);
    EXPECT_EQ(f.table.currentIndex(), 2);
    QTest::keyClick(f.window.get(), Qt::Key_Backtab);
    EXPECT_EQ(f.table.currentIndex(), 1);
}

TEST(UnitsWindow, PlixForm)
{
    WindowFixture f;
    // Reads the Dim submenu, the third entry of the direct menu, afresh at each call, because
    // setPlixMenus changes its texts.
    const auto dimTexts = [&] {
        QStringList texts;
        for (QAction* a : f.window->directMenu()->actions().at(2)->menu()->actions())
            texts << a->text();
        return texts;
    };
    EXPECT_EQ(dimTexts().first(), "&0 (100%)");
    EXPECT_FALSE(f.window->directMenu()->actions().at(3)->isEnabled()) << "Bright";
    f.window->setPlixMenus(true);
    EXPECT_EQ(dimTexts().first(), "&1 step");
    EXPECT_EQ(dimTexts().last(), "&0 (16) steps");
    // Only the label differs: the first entry still carries DimLevel0 although it now reads 1
    // step.
    EXPECT_EQ(f.window->directMenu()->actions().at(2)->menu()->actions().first()->data().toInt(), cmd::DimLevel0);
    EXPECT_TRUE(f.window->directMenu()->actions().at(3)->isEnabled());
    EXPECT_FALSE(f.window->action(cmd::Up)->isEnabled());
    for (int id : {cmd::AllUnitsOnBase, cmd::AllUnitsOnAny, cmd::AllLampsOffBase, cmd::AllLampsOffAny,
                   cmd::AllLampsFadeBase, cmd::AllLampsFadeAny, cmd::AllUnitsFadeBase, cmd::AllUnitsFadeAny})
        EXPECT_FALSE(f.window->action(id)->isEnabled()) << id;
    EXPECT_TRUE(f.window->action(cmd::AllLampsOnBase)->isEnabled());
    // Entries 2 and 11 are the two dim submenus, which have no command id of their own and so are
    // checked by position.
    EXPECT_FALSE(f.window->allUnitsMenu()->actions().at(2)->isEnabled());
    EXPECT_FALSE(f.window->allUnitsMenu()->actions().at(11)->isEnabled());
    // Switching back must restore both the labels and the enabled states.
    f.window->setPlixMenus(false);
    EXPECT_EQ(dimTexts().first(), "&0 (100%)");
    EXPECT_TRUE(f.window->action(cmd::Up)->isEnabled());
    EXPECT_TRUE(f.window->action(cmd::AllUnitsFadeAny)->isEnabled());
}

TEST(UnitsWindow, MenuIdsInResourceOrder)
{
    WindowFixture f;
    std::vector<int> ids;
    // Turns each entry into one number: 0 for a separator, -1 for a submenu, otherwise its command
    // id. A moved, missing or extra entry therefore shows up as a different list.
    for (QAction* a : f.window->allUnitsMenu()->actions())
        ids.push_back(a->isSeparator() ? 0 : a->menu() ? -1 : a->data().toInt());
    EXPECT_EQ(ids, (std::vector<int>{cmd::AllLampsOnBase, cmd::AllLampsOffBase, -1, cmd::AllLampsFadeBase, 0,
                                     cmd::AllUnitsOnBase, cmd::AllUnitsOffBase, cmd::AllUnitsFadeBase, 0,
                                     cmd::AllLampsOnAny, cmd::AllLampsOffAny, -1, cmd::AllLampsFadeAny, 0,
                                     cmd::AllUnitsOnAny, cmd::AllUnitsOffAny, cmd::AllUnitsFadeAny}));
}

TEST(UnitsWindow, DimCommandShowsTheCommandedLevel)
{
    WindowFixture f;
    // The offset from DimLevel0 is the level itself: 0 stands for 100 %, 4 for 75 %. The unit was
    // off, and dimming it also marks it as on.
    f.window->handleCommand(cmd::DimLevel0 + 4);
    QApplication::processEvents();
    EXPECT_TRUE(f.states.isOn(0, 1));
    EXPECT_EQ(f.states.trackedLevel(0, 1), 4) << "75 %";
}

TEST(UnitsWindow, CloseMinimizesAndPlacementIsSaved)
{
    WindowFixture f;
    QMdiArea area;
    area.resize(600, 400);
    area.show();
    // The MDI area takes the window over as a child while the fixture still owns it, hence the
    // detaching at the end of the test.
    QMdiSubWindow* sub = area.addSubWindow(f.window.get());
    sub->setGeometry(10, 20, 300, 200);
    sub->show();
    QApplication::processEvents();
    EXPECT_EQ(f.window->savePlacement(), 1);
    // The numbers are left, top, right and bottom, not a size: 10 + 300 = 310 and 20 + 200 = 220.
    // N marks the normal state.
    EXPECT_EQ(f.config.readString(szSec_options, KEY_UnitsWindow, ""), "N 10 20 310 220");
    // Closing must only minimize: the subwindow stays visible as an icon.
    sub->close();
    QApplication::processEvents();
    EXPECT_TRUE(sub->isMinimized());
    EXPECT_TRUE(sub->isVisible());
    f.window->savePlacement();
    // The letter changes to I, but the rectangle is still that of the normal state, not of the
    // icon, so a later restore finds the old size.
    EXPECT_EQ(f.config.readString(szSec_options, KEY_UnitsWindow, ""), "I 10 20 310 220");
    // The area is destroyed before the fixture and would delete its children, so the window is
    // detached first; otherwise the fixture's pointer would delete it a second time.
    sub->setWidget(nullptr);
    f.window->setParent(nullptr);
}

TEST(UnitsWindow, PlacementIsRestored)
{
    WindowFixture f;
    // Written before restorePlacement reads it. The rectangle is 300 x 200 at 30, 40, saved while
    // minimized.
    EXPECT_TRUE(f.config.writeString(szSec_options, KEY_UnitsWindow, std::string_view("I 30 40 330 240")));
    QMdiArea area;
    area.resize(600, 400);
    area.show();
    QMdiSubWindow* sub = area.addSubWindow(f.window.get());
    sub->show();
    f.window->restorePlacement();
    QApplication::processEvents();
    EXPECT_TRUE(sub->isMinimized());
    // Saving again gives the same text, so the normal rectangle survived being restored straight
    // into the minimized state.
    f.window->savePlacement();
    EXPECT_EQ(f.config.readString(szSec_options, KEY_UnitsWindow, ""), "I 30 40 330 240");
    sub->setWidget(nullptr);
    f.window->setParent(nullptr);
}

TEST(UnitsWindow, AllLampsDimFromBaseAndAnyMenus)
{
    for (int id : {cmd::AllLampsDimBase0 + 8, cmd::AllLampsDimAny0 + 8}) {
        // A new fixture for each id starts with all units off, so the second command cannot pass
        // on the states left by the first.
        WindowFixture f("[Units]\nA1=\nA2=\nA3=\nB3=\n[A1]\nTYPE=Lamp\n[A2]\nTYPE=Fan\n[A3]\nTYPE=DeskLamp\n"
                        "[B3]\nTYPE=Lamp\n");
        // Both menus are aimed at house A, so the same results are expected for both ids.
        f.sink->base = 0;
        f.sink->anyHouse = 0;
        f.window->handleCommand(id);
        QApplication::processEvents();
        // Offset 8 gives level 8, which is 50 %. A1 and A3 are dimmed although their types differ,
        // the fan A2 is no lamp and stays off, and B3 is a lamp in another house.
        EXPECT_EQ(levelPercent(f.states.trackedLevel(0, 1)), 50) << id;
        EXPECT_EQ(levelPercent(f.states.trackedLevel(0, 3)), 50) << id;
        EXPECT_TRUE(f.states.isOn(0, 3)) << id;
        EXPECT_FALSE(f.states.isOn(0, 2)) << id;
        EXPECT_FALSE(f.states.isOn(1, 3)) << id;
    }
}

TEST(UnitsWindow, RightDoubleClickChangesThatUnit)
{
    WindowFixture f;
    QString title;
    // Queued before the double click, which blocks while the dialog is open. If no dialog appears,
    // title stays empty and the comparison below fails.
    QTimer::singleShot(0, [&] {
        if (QWidget* d = QApplication::activeModalWidget()) {
            title = d->windowTitle();
            d->findChild<QPushButton*>("id2")->click();
        }
    });
    // The unit under the pointer counts, not the current one: A1 is current before, A2 afterwards.
    QTest::mouseDClick(f.viewport(), Qt::RightButton, {}, f.centreOf(1));
    EXPECT_EQ(title, "Change an X10 Unit");
    EXPECT_EQ(f.table.currentIndex(), 1);
    QTest::mouseDClick(f.viewport(), Qt::RightButton, {}, QPoint(390, 290));
    EXPECT_EQ(f.table.currentIndex(), 1) << "no unit: nothing";
}

// Records the last drop it receives. A unit of -1 means that none has arrived, and point is
// relative to the widget returned by unitDropClient.
struct DropWindow : QWidget, UnitDropTarget {
    int unit = -1;
    QPoint point;
    void unitDrop(int unitIndex, const QPoint& clientPoint) override
    {
        unit = unitIndex;
        point = clientPoint;
    }
    QWidget* unitDropClient() override { return this; }
};

TEST(UnitsWindow, DraggedUnitReachesTheWindowUnderThePoint)
{
    testing::ScriptedMessages messages;
    testing::testApp();
    DropWindow target;
    target.setGeometry(100, 100, 200, 150);
    target.show();
    QApplication::processEvents();
    QWidget* child = new QWidget(&target);
    // The child covers 20 to 69 in both directions, so the drop point 30, 30 lies on it and not
    // directly on the target. The drop has to be passed up to the parent.
    child->setGeometry(20, 20, 50, 50);
    child->show();
    QApplication::processEvents();
    EXPECT_TRUE(routeUnitDrop(4, target.mapToGlobal(QPoint(30, 30))));
    EXPECT_EQ(target.unit, 4);
    // The point is in the target's coordinates; in the child's it would be 10, 10.
    EXPECT_EQ(target.point, QPoint(30, 30));
    // Far from any widget of the test, so nothing takes the unit. One beep in total also shows
    // that the successful drop made none.
    EXPECT_FALSE(routeUnitDrop(4, QPoint(5000, 5000)));
    EXPECT_EQ(messages.beeps, 1);
}

// The Monitor takes no units: a unit dropped on it (or on any child window
// without a use for one) is ignored without a beep; the frame's own area
// beeps.
TEST(UnitsWindow, AUnitDroppedOnAChildThatTakesNoneIsIgnoredQuietly)
{
    testing::ScriptedMessages messages;
    testing::testApp();
    QMdiArea area;
    area.setGeometry(100, 100, 500, 400);
    QMdiSubWindow* monitor = area.addSubWindow(new QWidget);
    monitor->setGeometry(10, 10, 200, 150);
    area.show();
    monitor->show();
    QApplication::processEvents();
    EXPECT_FALSE(routeUnitDrop(2, monitor->widget()->mapToGlobal(QPoint(40, 40))));
    EXPECT_EQ(messages.beeps, 0);
    // This point is outside the monitor, which ends before 210, 160. Both drops return false, so
    // only the beep count tells the two cases apart.
    EXPECT_FALSE(routeUnitDrop(2, area.viewport()->mapToGlobal(QPoint(450, 350))));
    EXPECT_EQ(messages.beeps, 1);
}

TEST(UnitDialogWidget, AddThreeThenCancel)
{
    testing::UnitsFixture f;
    testing::testApp();
    f.writeIni("[Units]\nC14=\n");
    f.load();
    // House 2 is C, where 14 is taken, so the dialog proposes 15.
    UnitDialog d(f.table, f.types, f.states, f.config, 2, UnitDialogMode::Add, {}, {});
    EXPECT_TRUE(d.houseButton(2)->isChecked());
    EXPECT_TRUE(d.unitButton(15)->isChecked());
    EXPECT_EQ(d.typeList()->currentItem()->text(), "Lamp");
    EXPECT_EQ(d.typeList()->count(), 20);
    // Rows count from 0, so row 13 is the fourteenth type.
    d.typeList()->setCurrentRow(13);  // type 14
    EXPECT_EQ(d.model().selectedType()->name, "Fan");
    auto* add = d.findChild<QPushButton*>("id250");
    ASSERT_NE(add, nullptr);
    EXPECT_EQ(add->text(), "&Add");
    // Add stores a unit and leaves the dialog open with the next number selected: C15, C16, then
    // back to C1 in the same house, which leaves 2 selected.
    for (int i = 0; i < 3; ++i)
        add->click();
    EXPECT_TRUE(d.unitButton(2)->isChecked());
    d.findChild<QPushButton*>("id2")->click();
    EXPECT_EQ(d.storedAddress(), 2 * 256 + 2);
    // Cancelling does not undo the units already added, and new keys go to the end, so C1 comes
    // after C16.
    EXPECT_EQ(f.config.sectionKeys(SEC_UNITS), (std::vector<std::string>{"C14", "C15", "C16", "C1"}));
    EXPECT_EQ(f.config.readString("C1", KEY_TYPE, ""), "Fan");
}

TEST(UnitDialogWidget, NewIconTypeFromFiles)
{
    testing::UnitsFixture f;
    testing::testApp();
    f.load();
    const QString on = QString::fromStdString((f.dir.path() / "on.png").string());
    const QString off = QString::fromStdString((f.dir.path() / "off.png").string());
    builtinIconImage(178).save(on);
    builtinIconImage(179).save(off);
    IconFileLoader loader = [](const QString& path) -> std::optional<QImage> {
        QImage image(path);
        return image.isNull() ? std::nullopt : std::optional<QImage>(image);
    };
    QStringList choices = {on, off};
    // Hands out one path per call, in list order, and an empty one when the list is used up. It
    // refers to choices, which must outlive the dialog.
    IconFileChooser chooser = [&choices](QWidget*) { return choices.isEmpty() ? QString() : choices.takeFirst(); };
    UnitDialog d(f.table, f.types, f.states, f.config, 0, UnitDialogMode::Add, loader, chooser);
    // Queued before the click on id242, which blocks while the icon dialog is open.
    QTimer::singleShot(0, [&] {
        QWidget* icon = QApplication::activeModalWidget();
        ASSERT_NE(icon, nullptr);
        EXPECT_EQ(icon->windowTitle(), "Add New Icon");
        // The order of these two clicks matters: the first call of the chooser gives the on
        // picture, the second the off picture.
        icon->findChild<QPushButton*>("id202")->click();
        icon->findChild<QPushButton*>("id203")->click();
        icon->findChild<QRadioButton*>("id231")->click();
        auto* name = icon->findChild<QLineEdit*>("id222");
        name->setText("Heater");
        icon->findChild<QPushButton*>("id1")->click();
    });
    d.findChild<QPushButton*>("id242")->click();
    EXPECT_EQ(d.typeList()->currentItem()->text(), "Heater");
    EXPECT_EQ(d.model().selectedType()->iconClass, IconClass::Appliance);
    // The new type is stored under its name as the on path, a comma and the off path.
    EXPECT_EQ(f.config.readString("OtherIcons", "Heater", ""), (on + "," + off).toStdString());
    EXPECT_TRUE(f.messages.shown.empty());
}

}  // namespace
}  // namespace lumora
