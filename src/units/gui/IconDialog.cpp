/*
 * Shows the icon type dialog and keeps it in step with an IconDialogModel, which holds the
 * choices. Edits travel from the widgets to the model through connected signals; pictures and file
 * names travel back through showIcons, which runs once at construction and again after a file the
 * model accepted. OK reads the name once more and closes only when the model answers Close, with
 * the model's result as the dialog's own. Each way of cancelling tells the model first and ends
 * with 2.
 */
#include "units/gui/IconDialog.h"

#include "platform/DialogLook.h"
#include "units/gui/BuiltinIcons.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace lumora {

namespace {

// Takes only the file half of the sources. The model's loader thus yields a null picture both for
// an absent loader and for a file that could not be read.
IconDialogModel::Loader toModelLoader(IconFileLoader loader)
{
    IconSources s = qtIconSources(std::move(loader));
    return s.fromFile;
}

// The label starts without a parent. The dialog becomes its owner once the grid holding it is
// placed in the dialog's layout.
QLabel* iconFrame(const char* name)
{
    auto* l = new QLabel;
    l->setObjectName(QString::fromLatin1(name));
    l->setFixedSize(36, 36);
    l->setFrameShape(QFrame::Box);
    l->setAlignment(Qt::AlignCenter);
    return l;
}

}  // namespace

IconDialog::IconDialog(IconTypeList& types, ConfigStore& config, IconType* type, IconFileLoader loader,
                       IconFileChooser chooser, QWidget* parent)
    : QDialog(parent), model_(types, config, type, toModelLoader(std::move(loader))), chooser_(std::move(chooser))
{
    setWindowTitle(QString::fromStdString(model_.caption()));
    auto* grid = new QGridLayout;
    onIcon_ = iconFrame("id240");
    offIcon_ = iconFrame("id241");
    onFile_ = new QLabel;
    onFile_->setObjectName(QStringLiteral("id200"));
    offFile_ = new QLabel;
    offFile_->setObjectName(QStringLiteral("id201"));
    onFile_->setMinimumWidth(200);
    auto* onButton = new QPushButton(QStringLiteral("Select file with \"on\" icon"));
    onButton->setObjectName(QStringLiteral("id202"));
    auto* offButton = new QPushButton(QStringLiteral("Select file with \"off\" icon"));
    offButton->setObjectName(QStringLiteral("id203"));
    grid->addWidget(new QLabel(QStringLiteral("Icon")), 0, 0);
    grid->addWidget(onIcon_, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("File:")), 0, 2);
    grid->addWidget(onFile_, 0, 3);
    grid->addWidget(onButton, 1, 1, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("Icon")), 2, 0);
    grid->addWidget(offIcon_, 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("File:")), 2, 2);
    grid->addWidget(offFile_, 2, 3);
    grid->addWidget(offButton, 3, 1, 1, 3);

    lampType_ = new QRadioButton(QStringLiteral("Lamp-type (dims)"));
    lampType_->setObjectName(QStringLiteral("id230"));
    applianceType_ = new QRadioButton(QStringLiteral("Appliance-type"));
    applianceType_->setObjectName(QStringLiteral("id231"));
    (model_.iconClass() == IconClass::Lamp ? lampType_ : applianceType_)->setChecked(true);
    auto* classes = new QHBoxLayout;
    classes->addWidget(lampType_);
    classes->addWidget(applianceType_);

    name_ = new QLineEdit(QString::fromStdString(model_.name()));
    name_->setObjectName(QStringLiteral("id222"));
    // Setting the limit also cuts a longer name already in the field. No textEdited is sent for
    // that, but pressOk takes the text from the field as it then stands.
    name_->setMaxLength(79);
    auto* nameRow = new QHBoxLayout;
    nameRow->addWidget(new QLabel(QStringLiteral("Descr:")));
    nameRow->addWidget(name_);

    auto* ok = new QPushButton(QStringLiteral("OK"));
    ok->setObjectName(QStringLiteral("id1"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"));
    cancel->setObjectName(QStringLiteral("id2"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);

    // Installed on the dialog, this layout makes the widgets of the nested layouts children of the
    // dialog, so they are deleted with it.
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(classes);
    layout->addLayout(nameRow);
    layout->addLayout(buttons);

    connect(onButton, &QPushButton::clicked, this, &IconDialog::chooseOn);
    connect(offButton, &QPushButton::clicked, this, &IconDialog::chooseOff);
    // clicked, unlike toggled, is not sent for the button that goes off, so one choice gives one
    // setClass call.
    connect(lampType_, &QRadioButton::clicked, this, [this] { model_.setClass(IconClass::Lamp); });
    connect(applianceType_, &QRadioButton::clicked, this, [this] { model_.setClass(IconClass::Appliance); });
    connect(name_, &QLineEdit::textEdited, this, [this](const QString& t) { model_.setName(t.toStdString()); });
    platform::settleDialog(*this, platform::DialogSizing::Growing);
    connect(ok, &QPushButton::clicked, this, &IconDialog::pressOk);
    connect(cancel, &QPushButton::clicked, this, &IconDialog::pressCancel);
    showIcons();
}

// Redraws both sides whichever one changed. A null picture becomes an empty pixmap, which clears
// what the label showed before.
void IconDialog::showIcons()
{
    auto show = [](QLabel* label, const IconRef& icon) {
        label->setPixmap(icon ? QPixmap::fromImage(pictureToImage(*icon)) : QPixmap());
    };
    show(onIcon_, model_.shownOnIcon());
    show(offIcon_, model_.shownOffIcon());
    // Only the label gets the shortened path; the model keeps its own.
    onFile_->setText(QString::fromStdString(shortenIconPath(model_.onPath())));
    offFile_->setText(QString::fromStdString(shortenIconPath(model_.offPath())));
}

// An absent chooser counts as a cancelled one: both give an empty path, and nothing changes. A
// path the model turns down leaves the labels as they were, since showIcons runs only after a true
// answer.
void IconDialog::chooseOn()
{
    const QString path = chooser_ ? chooser_(this) : QString();
    if (!path.isEmpty() && model_.chooseOnFile(path.toStdString()))
        showIcons();
}

void IconDialog::chooseOff()
{
    const QString path = chooser_ ? chooser_(this) : QString();
    if (!path.isEmpty() && model_.chooseOffFile(path.toStdString()))
        showIcons();
}

void IconDialog::pressOk()
{
    // Text set by code sends no textEdited, so the field is read again to give the model what the
    // user sees.
    model_.setName(name_->text().toStdString());
    // With an answer other than Close the dialog stays open and keeps its entries for another try.
    if (model_.ok() == IconDialogModel::Next::Close)
        done(model_.result());
}

// Esc and the close box arrive here too, through reject. The 2 differs from the 0 that QDialog's
// own reject would give, so callers can rely on 1 or 2 as documented for the result.
void IconDialog::pressCancel()
{
    model_.cancel();
    done(2);
}

}  // namespace lumora
