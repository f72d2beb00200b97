// The Units window on its own, in a small MDI frame, in demo mode: commands
// come straight back as emulated echoes. With an empty [Units] section a
// sample house is written first. --screenshot FILE renders the frame to a
// PNG and ends.
#include "core/ConfigKeys.h"
#include "core/ConfigStore.h"
#include "core/Settings.h"
#include "monitor/ApplyFunction.h"
#include "platform/MessageBox.h"
#include "tools/units-demo/DemoEchoSink.h"
#include "units/gui/UnitsGui.h"
#include "units/gui/UnitsWindow.h"

#include <QApplication>
#include <QFileDialog>
#include <QImageReader>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QTimer>

namespace {

// The key is a house letter followed by the unit number, and seedSampleHouse splits it after the
// first character.
struct Sample {
    const char* key;
    const char* type;
    const char* location;
    const char* description;
};

constexpr Sample kSampleHouse[] = {
    {"A1", "Lamp", "Living room", "Reading lamp"}, {"A2", "FloorLamp", "Living room", "Corner"},
    {"A3", "TV", "Living room", "Television"},     {"A4", "Stereo", "Den", "Hi-fi"},
    {"A5", "Fan", "Bedroom", "Ceiling fan"},       {"A6", "DeskLamp", "Study", "Desk"},
    {"A7", "Coffee", "Kitchen", "Coffee maker"},   {"A8", "Toaster", "Kitchen", ""},
    {"B1", "Lampost", "Drive", "Post light"},      {"B2", "GarageOpener", "Garage", "Door"},
    {"B3", "Sprinkler", "Garden", "Lawn"},         {"B4", "Fountain", "Garden", "Pond"},
    {"B5", "HotTub", "Deck", "Spa heater"},        {"C1", "Fireplace", "Lounge", "Gas fire"},
};

void seedSampleHouse(lumora::ConfigStore& config)
{
    // A single existing key is enough to skip the seeding, so units from an earlier run are never
    // overwritten.
    if (!config.sectionKeys(lumora::SEC_UNITS).empty())
        return;
    for (const Sample& s : kSampleHouse) {
        // "B3" is split into house letter B and unit 3; a letter that gives no house code falls
        // back to 0.
        const auto house = lumora::houseFromLetter(s.key[0]).value_or(0);
        config.noteWrite(
            lumora::WriteUnitEntry(config, house, std::atoi(s.key + 1), s.type, s.description, s.location));
    }
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QString screenshot;
    bool sampleState = false;
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        // The option takes the next argument as its file. As the last argument it has none,
        // matches neither branch and is ignored.
        if (arg == QStringLiteral("--screenshot") && i + 1 < argc)
            screenshot = QString::fromLocal8Bit(argv[++i]);
        else if (arg == QStringLiteral("--sample-state"))
            sampleState = true;
    }

    QMainWindow frame;
    // Being static, the pointer can be used in the lambda below without a capture.
    static QMainWindow* owner = &frame;
    lumora::platform::installQtMessageBoxes([]() -> QWidget* { return owner; });

    lumora::ConfigStore config = lumora::ConfigStore::x10Ini();
    // Must come before LoadIconTypes and GetUnits read the configuration, or a first run would
    // open without the sample units.
    seedSampleHouse(config);
    // QImage reports a missing or unreadable file as a null image, which is turned into an empty
    // optional here.
    lumora::IconFileLoader loader = [](const QString& path) -> std::optional<QImage> {
        QImage image(path);
        if (image.isNull())
            return std::nullopt;
        return image;
    };
    lumora::IconTypeList types;
    // The icon types are loaded first because GetUnits takes them when it fills the table.
    lumora::LoadIconTypes(types, config, lumora::qtIconSources(loader));
    lumora::UnitTable table;
    lumora::UnitStateTable states;
    const lumora::UnitFont font = lumora::makeUnitFont(lumora::unitQFont());
    lumora::GetUnits(table, types, config, font, lumora::IconMetrics{});
    // The sink keeps references to both tables, so its echoes change the same objects that the
    // window is given through ctx.
    lumora::DemoEchoSink sink(table, states);
    sink.base = lumora::configuredBaseHouse(config);

    lumora::UnitsWindowContext ctx{table,
                                   types,
                                   states,
                                   config,
                                   sink,
                                   loader,
                                   [](QWidget* owner) {
                                       return QFileDialog::getOpenFileName(owner, QString(), QString(),
                                                                           QStringLiteral("Icons (*.ICO)"));
                                   },
                                   true};
    // No parent is given here: the area takes over the window in addSubWindow, and the frame takes
    // over the area as its central widget.
    auto* units = new lumora::UnitsWindow(ctx);
    auto* area = new QMdiArea;
    frame.setCentralWidget(area);
    QMdiSubWindow* sub = area->addSubWindow(units);
    frame.setMenuBar(units->moduleMenuBar());
    units->moduleMenuBar()->show();
    frame.setWindowTitle(QStringLiteral("LUMORA"));
    frame.resize(760, 520);
    sub->resize(720, 440);
    sub->show();
    frame.show();

    // A screenshot implies the sample state, so --sample-state is needed only to see it
    // interactively.
    if (sampleState || !screenshot.isEmpty()) {
        // Some units on, one lamp dimmed, as the monitor would leave them.
        using namespace lumora;
        // Goes straight to ApplyFunction instead of through the sink, whose echo would wait for
        // the event loop. Each key gives one house and one unit bit, so "A7" switches unit 7
        // alone.
        for (const char* key : {"A1", "A3", "A5", "B1", "B3", "C1", "A7"})
            ApplyFunction(table, states, houseFromLetter(key[0]).value_or(0), unitBit(std::atoi(key + 1)), tracked::On,
                          0);
        // Level 8 goes into the table before the dim report is applied; the report itself passes 0
        // as its last argument, as the sink's echoes do.
        table[*FindUnit(table, 0, 2)].commandedLevel = 8;
        ApplyFunction(table, states, 0, unitBit(2), tracked::ReportDim, 0);
        table.setCurrentIndex(4);
        // Only schedules a repaint; the drawing happens once the event loop runs.
        units->viewport()->update();
    }
    if (!screenshot.isEmpty()) {
        // The timer fires only inside app.exec() below, which leaves the loop 300 ms to lay out
        // and paint the frame. Capturing by reference works because main's locals live until exec
        // returns, and quit() is what makes it return.
        QTimer::singleShot(300, [&] {
            frame.grab().save(screenshot);
            app.quit();
        });
    }
    // The sink's posted echoes are delivered from this loop too.
    return app.exec();
}
