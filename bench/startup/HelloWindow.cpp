// The yardsticks of the start-up benchmark, built with the same compiler and
// flags as lumora: the smallest Qt Widgets program that maps a main window
// (bench_startup_hello, which draws no text at all), and the same window
// saying hello in one label (bench_startup_hello_text): the least any window
// that shows a word pays before it maps, the font set-up and a first text
// layout.
#include <QApplication>
#include <QMainWindow>
#ifdef HELLO_TEXT
#include <QLabel>
#endif

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("hello"));
    window.resize(960, 680);
#ifdef HELLO_TEXT
    window.setCentralWidget(new QLabel(QStringLiteral("Hello, world")));
#endif
    window.show();
    return app.exec();
}
