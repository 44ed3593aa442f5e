// The baseline of the start-up benchmark: an empty Qt Quick window, started the way zemvar is,
// prints "first-frame MS" (since main) on its first frame and exits.

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQuickWindow>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    QElapsedTimer sinceMain;
    sinceMain.start();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qgetenv("QT_QPA_PLATFORM") == "offscreen")
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QGuiApplication app(argc, argv);
    QQuickWindow window;
    window.resize(720, 820);
    window.setColor(QColor(0xf5, 0xf5, 0xf7));
    QObject::connect(&window, &QQuickWindow::frameSwapped, &app, [&] {
        std::printf("first-frame %.1f\n", sinceMain.nsecsElapsed() / 1e6);
        std::fflush(stdout);
        std::_Exit(0);
    }, Qt::DirectConnection);
    window.show();
    return app.exec();
}
