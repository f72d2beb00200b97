/*
 * Builds the installer's modal dialogs in code and returns what the user entered, or nothing when
 * a dialog is not accepted. Each method creates its dialog on the stack, fills a vertical layout
 * through the shared helpers, lets settle() size it and runs it with exec(). Text is converted
 * from the local 8-bit encoding on the way in and back on the way out. The widgets belong to the
 * dialog and are destroyed with it, so answers are read before the method returns.
 */
#include "installer/gui/InstallDialogs.h"

#include "platform/DialogLook.h"

#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <climits>

namespace lumora::installer {
namespace {

QString local(const std::string& s)
{
    return QString::fromLocal8Bit(s.data(), static_cast<qsizetype>(s.size()));
}
std::string bytes(const QString& s)
{
    return s.toLocal8Bit().toStdString();
}

// The directory fields take whole paths of this platform.
constexpr int kEditLimit = PATH_MAX;
constexpr int kGroupTextLimit = 58;

// A non-zero id becomes the object name, by which a label with changing text can be found; fixed
// texts stay unnamed.
QLabel* label(QWidget* parent, const QString& text, int id = 0)
{
    auto* l = new QLabel(text, parent);
    l->setWordWrap(true);
    if (id)
        l->setObjectName(QString::number(id));
    return l;
}

// Every dialog has at most one such field, so the fixed object name stays unique within it. The
// limit counts characters of the QString, not bytes, and also applies to the text set here.
QLineEdit* edit(QWidget* parent, const std::string& text)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QStringLiteral("102"));
    e->setMaxLength(kEditLimit);
    e->setText(local(text));
    return e;
}

// OK is the default button, so RETURN accepts the dialog from the edit field, as the prompts
// promise. Without CANCEL the dialog can still be rejected by Escape or by closing it.
QDialogButtonBox* buttons(QDialog* dialog, bool withCancel)
{
    auto* box = new QDialogButtonBox(dialog);
    auto* ok = box->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    ok->setDefault(true);
    if (withCancel)
        box->addButton(QStringLiteral("CANCEL"), QDialogButtonBox::RejectRole);
    QObject::connect(box, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(box, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return box;
}

// The texts are word-wrapped; a width of about sixty characters keeps
// each sentence on one or two lines.
void settle(QDialog& dialog)
{
    dialog.setMinimumWidth(60 * dialog.fontMetrics().averageCharWidth());
    platform::settleDialog(dialog);
}

}  // namespace

std::optional<std::string> QtInstallDialogs::installDirectory(const std::string& productName,
                                                              const std::string& directory)
{
    QDialog dialog(owner_);
    dialog.setObjectName(QStringLiteral("INSTALLDIR"));
    dialog.setWindowTitle(QStringLiteral("Install"));
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(label(&dialog, QStringLiteral("This program will install")));
    layout->addWidget(label(&dialog, local(productName), 101));
    layout->addWidget(label(&dialog, QStringLiteral("in the following directory. If you want to change the directory "
                                                    "use backspace and")));
    layout->addWidget(
        label(&dialog, QStringLiteral("type the new directory. Accept the directory by pressing RETURN.")));
    auto* dir = edit(&dialog, directory);
    layout->addWidget(dir);
    layout->addWidget(buttons(&dialog, false));
    settle(dialog);
    // InstallWindow keeps the directory from the INF file when nothing comes back, so closing this
    // dialog does not stop the installation.
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return bytes(dir->text());
}

std::optional<std::vector<bool>> QtInstallDialogs::fileGroups(int freeSpace, const NumberedList& groups)
{
    QDialog dialog(owner_);
    // The name follows the number of groups: three groups give "G3".
    dialog.setObjectName(QStringLiteral("G%1").arg(groups.size()));
    dialog.setWindowTitle(QStringLiteral("Install: select filegroups"));
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(
        label(&dialog, QStringLiteral("Please select the filegroups that will be installed on your harddisk.")));
    auto* space = new QGridLayout;
    space->addWidget(label(&dialog, QStringLiteral("You need")), 0, 0);
    space->addWidget(label(&dialog, QString::number(freeSpace).left(5), 101), 0, 1);
    space->addWidget(label(&dialog, QStringLiteral("kb free space for the complete installation.")), 0, 2);
    // The last column takes the spare width, which keeps the number close to the words around it.
    space->setColumnStretch(2, 1);
    layout->addLayout(space);
    // Borrowed pointers in group order, valid while the dialog exists.
    std::vector<QCheckBox*> boxes;
    auto* grid = new QGridLayout;
    for (std::size_t i = 0; i < groups.size(); ++i) {
        // Positions count from 1: the first group has box 111 and description 121, and grid row 0
        // stays empty.
        const int position = static_cast<int>(i) + 1;
        auto* box = new QCheckBox(&dialog);
        box->setObjectName(QString::number(110 + position));
        // All groups start selected, so a plain OK asks for the complete installation.
        box->setChecked(true);
        boxes.push_back(box);
        grid->addWidget(box, position, 0);
        // The limit is applied to the stored bytes, before they are converted to a QString.
        grid->addWidget(label(&dialog, local(groups[i].text.substr(0, kGroupTextLimit)), 120 + position), position, 1);
    }
    grid->setColumnStretch(1, 1);  // each description right beside its box
    layout->addLayout(grid);
    layout->addWidget(buttons(&dialog, true));
    settle(dialog);
    // Unlike the directory dialog, a rejection here ends the installation: InstallWindow finishes
    // without copying.
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    std::vector<bool> states;
    // The states keep the order of groups, and the caller assigns them by index, so neither side
    // may skip an entry.
    for (auto* box : boxes)
        states.push_back(box->isChecked());
    return states;
}

std::optional<std::string> QtInstallDialogs::newDisk(const std::string& diskLabel, const std::string& source)
{
    QDialog dialog(owner_);
    dialog.setObjectName(QStringLiteral("NEWDISK"));
    dialog.setWindowTitle(QStringLiteral("Install"));
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(label(&dialog, QStringLiteral("Install needs the following disk:")));
    auto* row = new QGridLayout;
    row->addWidget(label(&dialog, QStringLiteral("---->")), 0, 0);
    row->addWidget(label(&dialog, local(diskLabel), 101), 0, 1);
    row->setColumnStretch(1, 1);
    layout->addLayout(row);
    layout->addWidget(label(&dialog, QStringLiteral("If the files can be found in a different directory enter the new "
                                                    "path and press RETURN.")));
    // Starts with the present source path, so RETURN alone tries the same place again, for
    // instance after the disk was changed.
    auto* dir = edit(&dialog, source);
    layout->addWidget(dir);
    layout->addWidget(buttons(&dialog, true));
    settle(dialog);
    // exec() runs an event loop of its own, so the window's timer goes on and beeps while the
    // prompt is open. The caller treats a rejection like an empty path: both lead to the question
    // whether to abort.
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return bytes(dir->text());
}

}  // namespace lumora::installer
