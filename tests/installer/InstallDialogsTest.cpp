// The real dialogs: their names, texts, control ids and answers.
#include "support/TestApp.h"
#include "installer/gui/InstallDialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <QTest>

#include <climits>
#include <functional>
#include <gtest/gtest.h>

namespace lumora::installer {
namespace {

// Runs act on the dialog once it is open.
void whenOpen(std::function<void(QDialog*)> act)
{
    // A zero timer fires only once an event loop runs, so whenOpen has to be called before the
    // dialog call it serves: that call blocks in its own loop, which then delivers act. The
    // visibility test passes over hidden dialogs that still exist.
    QTimer::singleShot(0, [act] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible())
                return act(d);
        // The return above ends the lambda at the first visible dialog, so this is reached only
        // when none was found and act did not run.
        ADD_FAILURE() << "no dialog open";
    });
}

QStringList labels(QDialog* d)
{
    QStringList texts;
    for (auto* l : d->findChildren<QLabel*>())
        texts << l->text();
    return texts;
}

void press(QDialog* d, const QString& text)
{
    // Matches the button text exactly and clicks at most one button. click() emits its signals
    // before it returns, so the answer is given by the time act ends.
    for (auto* b : d->findChildren<QPushButton*>())
        if (b->text() == text)
            return b->click();
    ADD_FAILURE() << "no button " << text.toStdString();
}

TEST(InstallDialogs, DirectoryDialogReturnsTheEditedDirectoryOnOk)
{
    lumora::testing::testApp();
    QtInstallDialogs dialogs(nullptr);
    whenOpen([](QDialog* d) {
        EXPECT_EQ(d->objectName(), "INSTALLDIR");
        EXPECT_EQ(d->windowTitle(), "Install");
        EXPECT_TRUE(labels(d).contains("This program will install"));
        EXPECT_EQ(d->findChild<QLabel*>("101")->text(), "Lumora");
        // Changing the field before OK shows that the answer is read from it and is not just the
        // proposal handed in.
        auto* edit = d->findChild<QLineEdit*>("102");
        EXPECT_EQ(edit->text(), "/opt/lumora");
        EXPECT_EQ(edit->maxLength(), PATH_MAX) << "paths are bounded by the platform only";
        edit->setText("/home/me/lumora");
        press(d, "OK");
    });
    EXPECT_EQ(dialogs.installDirectory("Lumora", "/opt/lumora"), "/home/me/lumora");
    whenOpen([](QDialog* d) { d->reject(); });
    EXPECT_FALSE(dialogs.installDirectory("Lumora", "/opt/lumora")) << "closed otherwise: the directory stays";
}

TEST(InstallDialogs, GroupDialogHasOneCheckBoxPerGroup)
{
    lumora::testing::testApp();
    QtInstallDialogs dialogs(nullptr);
    // Number 3 is missing, so list position and group number differ for the last entry. The second
    // text has 70 characters, to go past the 58 that its label 122 shows.
    const NumberedList groups = {{1, "Program"}, {2, std::string(70, 'x')}, {4, "Icons"}};
    whenOpen([](QDialog* d) {
        EXPECT_EQ(d->objectName(), "G3");
        EXPECT_EQ(d->windowTitle(), "Install: select filegroups");
        EXPECT_EQ(d->findChild<QLabel*>("101")->text(), "512");
        EXPECT_EQ(d->findChild<QLabel*>("122")->text().size(), 58);
        EXPECT_EQ(d->findChildren<QCheckBox*>().size(), 3);
        auto* second = d->findChild<QCheckBox*>("112");
        EXPECT_TRUE(second->isChecked());
        second->setChecked(false);
        press(d, "OK");
    });
    // One flag per entry in list order: the two untouched boxes are still checked, so only the
    // second flag is false.
    EXPECT_EQ(dialogs.fileGroups(512, groups), (std::vector<bool>{true, false, true}));
    whenOpen([](QDialog* d) { press(d, "CANCEL"); });
    EXPECT_FALSE(dialogs.fileGroups(512, groups));
}

TEST(InstallDialogs, DiskPromptShowsTheLabelAndTakesANewPath)
{
    lumora::testing::testApp();
    QtInstallDialogs dialogs(nullptr);
    whenOpen([](QDialog* d) {
        EXPECT_EQ(d->objectName(), "NEWDISK");
        EXPECT_TRUE(labels(d).contains("Install needs the following disk:"));
        EXPECT_EQ(d->findChild<QLabel*>("101")->text(), "Disk 2");
        d->findChild<QLineEdit*>("102")->setText("/media/disk2");
        press(d, "OK");
    });
    EXPECT_EQ(dialogs.newDisk("Disk 2", "/media/disk1"), "/media/disk2");
    whenOpen([](QDialog* d) { press(d, "CANCEL"); });
    EXPECT_FALSE(dialogs.newDisk("Disk 2", "/media/disk1"));

    // A 97-character path typed in full, and a long one shown in full.
    const std::string typed = "/media/" + std::string(90, 'p');
    ASSERT_EQ(typed.size(), 97u);
    // The old path is 200 characters long and must appear uncut. keyClicks then sends one key
    // event per character, so input limits act as they do on typing; 7 + 90 gives the 97.
    whenOpen([typed](QDialog* d) {
        auto* edit = d->findChild<QLineEdit*>("102");
        EXPECT_EQ(edit->text().size(), 200);
        edit->clear();
        QTest::keyClicks(edit, QString::fromStdString(typed));
        press(d, "OK");
    });
    EXPECT_EQ(dialogs.newDisk("Disk 2", "/" + std::string(199, 'q')), typed);
}

}  // namespace
}  // namespace lumora::installer
