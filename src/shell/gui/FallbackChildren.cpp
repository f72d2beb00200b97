/*
 * Provides plain Units and Monitor windows built on standard Qt widgets. UnitsList rebuilds its
 * icon list from the unit table and the tracked states whenever a unit changes, and turns
 * double-clicks and menu commands into commands on the link. MonitorText passes incoming reports
 * to a MonitorModel and redraws its text from the model's ring. Without HAVE_LUMORA_MONITOR the
 * Monitor window shows no reports, but a CP290 report is still read off the link.
 */
#include "shell/gui/FallbackChildren.h"

#include "core/ConfigKeys.h"
#include "cp290/Cp290Link.h"
#include "core/CommandIds.h"
#include "shell/gui/MainFrame.h"
#include "units/UnitState.h"
#include "units/UnitTable.h"

#ifdef HAVE_LUMORA_UNITS_GUI
#include "units/gui/BuiltinIcons.h"
#endif
#ifdef HAVE_LUMORA_MONITOR
#include "monitor/MonitorLinkWiring.h"
#include "monitor/MonitorModel.h"
#endif

#include <QFontDatabase>
#include <QListWidget>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollBar>

namespace lumora {
namespace {

QIcon unitIcon(const UnitRecord& unit, bool on)
{
#ifdef HAVE_LUMORA_UNITS_GUI
    // Both the type and its picture for this state may be missing; either case falls through to
    // the drawn square.
    if (unit.type) {
        const IconRef& picture = on ? unit.type->onIcon : unit.type->offIcon;
        if (picture)
            return QIcon(QPixmap::fromImage(pictureToImage(*picture)));
    }
#endif
    // A plain lamp-coloured square when the type has no picture.
    QPixmap pixmap(32, 32);
    // A new QPixmap has undefined contents, so it is cleared before the square is drawn.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(on ? QColor(0xff, 0xd2, 0x3f) : QColor(0x9a, 0xa0, 0xa6));
    p.setPen(QColor(0x40, 0x40, 0x40));
    // The half-pixel offsets centre the one-pixel outline on whole pixels: it covers 4 to 5 on one
    // side and 27 to 28 on the other, leaving a margin of 4 all round in the 32-pixel icon.
    p.drawRoundedRect(QRectF(4.5, 4.5, 23, 23), 4, 4);
    return QIcon(pixmap);
}

class UnitsList : public FrameChild {
public:
    explicit UnitsList(ShellContext& context) : context_(context)
    {
        list_ = new QListWidget;
        list_->setViewMode(QListView::IconMode);
        list_->setResizeMode(QListView::Adjust);
        list_->setMovement(QListView::Static);
        list_->setIconSize(QSize(32, 32));
        list_->setGridSize(QSize(120, 86));
        list_->setWordWrap(true);
        list_->setSpacing(4);
        QObject::connect(list_, &QListWidget::itemDoubleClicked, list_, [this](QListWidgetItem* item) {
            toggle(item->data(Qt::UserRole).toInt());
        });
        // The index of the changed unit is ignored and the whole list is rebuilt.
        context_.unitStates.onUnitChanged = [this](int) { reload(); };
        reload();
    }

    ChildKind childKind() const override { return ChildKind::Units; }
    QWidget* widget() override { return list_; }
    QString title() const override { return QStringLiteral("Units"); }
    const char* placementKey() const override { return KEY_UnitsWindow; }

    bool command(int id) override
    {
        const UnitRecord* unit = current();
        // With no unit selected the command is reported as not handled.
        if (!unit)
            return false;
        if (id == cmd::On || id == cmd::Off || id == cmd::Fade || id == cmd::Up) {
            context_.link.sendUnitCommand(list_, id, unit->house, unit->mask(), 0);
            return true;
        }
        // The offset from DimLevel0 is the level sent: DimLevel0 + 5 sends 5 and DimLevel0 + 15
        // sends 15, while DimLevel0 + 16 is outside the range and is not handled.
        if (id >= cmd::DimLevel0 && id < cmd::DimLevel0 + 16) {
            context_.link.sendUnitCommand(list_, 225, unit->house, unit->mask(), id - cmd::DimLevel0);
            return true;
        }
        return false;
    }

    void reload()
    {
        // clear() loses the selection, so the row is remembered and selected again below, unless
        // the list has become too short for it.
        const int row = list_->currentRow();
        list_->clear();
        for (int i = 0; i < context_.units.count(); ++i) {
            const UnitRecord& u = context_.units[i];
            const int level = context_.unitStates.trackedLevel(u.house, u.unit);
            QString text = QString::fromStdString(unitKeyName(u.house, u.unit));
            // Only lamps with a level from 1 to 16 get a percentage; any other value leaves the
            // name alone.
            if (u.isLamp() && level >= 1 && level <= 16)
                text += QStringLiteral(" %1%").arg(levelPercent(level));
            if (!u.location.empty())
                text += QLatin1Char('\n') + QString::fromStdString(u.location);
            if (!u.description.empty())
                text += QLatin1Char('\n') + QString::fromStdString(u.description);
            // Passing list_ to the constructor adds the item to the list, which then owns it.
            auto* item = new QListWidgetItem(unitIcon(u, context_.unitStates.isOn(u.house, u.unit)), text, list_);
            // Keeps the table index with the item, so that a click or command can find the unit
            // again.
            item->setData(Qt::UserRole, i);
            item->setTextAlignment(Qt::AlignHCenter | Qt::AlignTop);
        }
        if (row >= 0 && row < list_->count())
            list_->setCurrentRow(row);
    }

private:
    const UnitRecord* current() const
    {
        const QListWidgetItem* item = list_->currentItem();
        if (!item)
            return nullptr;
        const int index = item->data(Qt::UserRole).toInt();
        // The table may have shrunk since the list was last built, so the stored index is checked
        // before use.
        return context_.units.valid(index) ? &context_.units[index] : nullptr;
    }

    void toggle(int index)
    {
        if (!context_.units.valid(index))
            return;
        const UnitRecord& u = context_.units[index];
        // A unit tracked at kFullyDimmed counts as on even if isOn() says otherwise, so a
        // double-click sends Off to it.
        const bool on = context_.unitStates.isOn(u.house, u.unit) ||
                        context_.unitStates.trackedLevel(u.house, u.unit) == kFullyDimmed;
        context_.link.sendUnitCommand(list_, on ? cmd::Off : cmd::On, u.house, u.mask(), 0);
    }

    ShellContext& context_;
    QListWidget* list_;
};

class MonitorText : public FrameChild {
public:
    explicit MonitorText(ShellContext& context) : context_(context)
#ifdef HAVE_LUMORA_MONITOR
        , model_(context.units, context.unitStates)
#endif
    {
        text_ = new QPlainTextEdit;
        text_->setReadOnly(true);
        text_->setLineWrapMode(QPlainTextEdit::NoWrap);
        text_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
        // Beyond 100 lines the widget drops the oldest ones.
        text_->setMaximumBlockCount(100);
#ifdef HAVE_LUMORA_MONITOR
        connectMonitorToLink(model_, context.link);
#endif
    }

    ChildKind childKind() const override { return ChildKind::Monitor; }
    QWidget* widget() override { return text_; }
    QString title() const override { return QStringLiteral("Monitor"); }
    const char* placementKey() const override { return KEY_MonitorWindow; }

    void activated() override
    {
#ifdef HAVE_LUMORA_MONITOR
        // The marks are shared by all menu bars, so this window's settings are written again each
        // time it becomes active.
        for (int id : {300, 301, 305, 306, 307})
            context_.frame.setCheckEverywhere(id, model_.isChecked(id));
#endif
    }

    bool command(int id) override
    {
#ifdef HAVE_LUMORA_MONITOR
        if (id == 302) {
            model_.clearScreen();
            // The widget holds its own copy of the text, so clearing the model alone would leave
            // the old lines on screen.
            show();
            return true;
        }
        if (id == 300 || id == 301 || id == 305 || id == 306 || id == 307) {
            model_.toggle(id);
            // Read back after the toggle, so the mark shows what the model now holds.
            context_.frame.setCheckEverywhere(id, model_.isChecked(id));
            return true;
        }
#endif
        return false;
    }

    void cp290Report() override
    {
#ifdef HAVE_LUMORA_MONITOR
        // The text is redrawn only when the model returns true for the report.
        if (model_.onCp290Report())
            show();
#else
        // Nothing to show the report with; it is still read off the link.
        for (int i = 0; i < 12; ++i)
            context_.link.reportByte();
#endif
    }

    void plixFrame(long frame) override
    {
#ifdef HAVE_LUMORA_MONITOR
        // long can be wider than 32 bits; the cast keeps the low 32.
        if (model_.onPlixReport(static_cast<std::uint32_t>(frame)))
            show();
#endif
    }

private:
    void show()
    {
#ifdef HAVE_LUMORA_MONITOR
        QString all;
        // The whole text is rebuilt from the ring each time, so lines that have left the ring
        // disappear from the window as well.
        for (int i = 0; i < model_.ring().count(); ++i)
            all += QString::fromStdString(model_.ring().line(i).text()) + QLatin1Char('\n');
        text_->setPlainText(all);
        // setPlainText() goes back to the top, so the view is scrolled down to the newest line.
        text_->verticalScrollBar()->setValue(text_->verticalScrollBar()->maximum());
#endif
    }

    ShellContext& context_;
#ifdef HAVE_LUMORA_MONITOR
    MonitorModel model_;
#endif
    QPlainTextEdit* text_;
};

}  // namespace

std::unique_ptr<FrameChild> makeFallbackUnitsWindow(ShellContext& context)
{
    return std::make_unique<UnitsList>(context);
}

std::unique_ptr<FrameChild> makeFallbackMonitorWindow(ShellContext& context)
{
    return std::make_unique<MonitorText>(context);
}

}  // namespace lumora
