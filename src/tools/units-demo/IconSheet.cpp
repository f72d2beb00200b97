// Writes the built-in unit pictures as PNG files (one per picture, named by
// type and state) and a contact sheet that shows every pair side by side,
// at 1x and 3x, for looking them over.
#include "units/IconTypes.h"
#include "units/gui/BuiltinIcons.h"

#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QPainter>

#include <cstdio>

int main(int argc, char** argv)
{
    // Drawing text needs the font database, which exists only once the application object does.
    QGuiApplication app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    QDir().mkpath(out);
    const int scale = 3;
    // At scale 3 a cell is 192 + 40 + 64 + 16 = 312 wide and 96 + 24 = 120 high. The last small
    // picture ends at 8 + 216 + 36 + 32 = 292, inside the cell.
    const int cellW = 32 * scale * 2 + 40 + 64 + 16;
    const int cellH = 32 * scale + 24;
    const int columns = 3;
    // Rounds up so that a partly filled last row gets its space: 7 types in 3 columns give (7 + 2)
    // / 3 = 3 rows.
    const int rows = (lumora::kBuiltinIconTypeCount + columns - 1) / columns;
    QImage sheet(columns * cellW, rows * cellH, QImage::Format_ARGB32);
    sheet.fill(QColor(255, 255, 255));
    QPainter p(&sheet);
    QFont f("Sans Serif");
    f.setPixelSize(12);
    p.setFont(f);
    for (int k = 0; k < lumora::kBuiltinIconTypeCount; ++k) {
        const auto& type = lumora::kBuiltinIconTypes[k];
        const QImage on = lumora::builtinIconImage(type.resourceId);
        // The off picture has the resource number right after the on picture's.
        const QImage off = lumora::builtinIconImage(type.resourceId + 1);
        on.save(out + QStringLiteral("/%1_on.png").arg(QString::fromLatin1(type.name).toLower()));
        off.save(out + QStringLiteral("/%1_off.png").arg(QString::fromLatin1(type.name).toLower()));
        // Fills row by row: k = 4 is column 1, row 1, so x = 320 and y = 124.
        const int x = (k % columns) * cellW + 8;
        const int y = (k / columns) * cellH + 4;
        p.drawText(x, y + 12, QString::fromLatin1(type.name));
        p.drawImage(QRect(x, y + 18, 32 * scale, 32 * scale), on);
        p.drawImage(QRect(x + 32 * scale + 8, y + 18, 32 * scale, 32 * scale), off);
        p.drawImage(x + 2 * 32 * scale + 24, y + 18, on);
        p.drawImage(x + 2 * 32 * scale + 24 + 36, y + 18, off);
    }
    // The painter must let go of the sheet before it is saved.
    p.end();
    sheet.save(out + QStringLiteral("/contact-sheet.png"));
    std::printf("%s\n", qPrintable(out));
    return 0;
}
