// zemvar: the settings host stand-in. It owns one window, installs the simulated platform over a
// machine directory, loads the pane plugin and drives it through the host protocol.

#include "CaptureWhenLoaded.h"
#include "HostController.h"
#include "QuitOnSignal.h"
#include "StartupProbe.h"
#include "WindowComposite.h"

#include "Platform/ActionLog.h"
#include "Platform/SafeText.h"
#include "Platform/Simulated/DemoMachine.h"
#include "Platform/Simulated/SimulatedPlatform.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QPluginLoader>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlExpression>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStandardPaths>
#include <QThreadPool>

#include <cstdio>
#include <memory>
#include <utility>

#if defined(__SANITIZE_ADDRESS__)
// Sanitized builds: at exit Qt Quick still holds the pixmaps and scene-graph textures of the
// icons its images showed when the leak check runs.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:QImageData::create\n"
           "leak:QRasterPaintEngine::QRasterPaintEngine\n"
           "leak:QSGTexture::QSGTexture\n"
           "leak:QPixmap::fromImage\n";
}
#endif

namespace {

void printLine(const QString& line)
{
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

bool hasDisplay()
{
    return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

QString defaultMachineDir()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/zemvar/machine");
}

} // namespace

int main(int argc, char** argv)
{
    // Start-up measurement: ZEMVAR_FIRST_FRAME_EXIT=1 prints "first-frame MS" (since main) on
    // the first frame that shows the main list's service rows and exits; ZEMVAR_LOADED_EXIT=1
    // also prints "loaded MS rss-kb KB" once the pane has loaded and a frame of it was drawn (with
    // the resident memory then), and exits then.
    QElapsedTimer sinceMain;
    sinceMain.start();
    const bool exitAfterFirstFrame = qEnvironmentVariableIntValue("ZEMVAR_FIRST_FRAME_EXIT") == 1;
    const bool exitAfterLoad = qEnvironmentVariableIntValue("ZEMVAR_LOADED_EXIT") == 1;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && !hasDisplay())
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const bool offscreen = qgetenv("QT_QPA_PLATFORM") == "offscreen";
    if (offscreen)
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("zemvar"));
    // A quit asked from outside (Ctrl+C, the session's end) ends the pane as the window's does,
    // at any moment: one asked while starting is taken once the event loop runs.
    // The pane is ended once, by whichever road comes first: the window, a quit asked from
    // outside, or a finished capture; a signal after the event loop only waits for the end.
    Platform::SettingsExtension* extension = nullptr;
    const auto endPane = [&extension] {
        if (Platform::SettingsExtension* ending = std::exchange(extension, nullptr))
            ending->didUnselect();
    };
    QuitOnSignal quitOnSignal([&] {
        endPane();
        QCoreApplication::exit(0);
    });

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("The settings host, showing the privacy and security pane."));
    parser.addHelpOption();
    const QCommandLineOption machineOption(QStringLiteral("machine"), QStringLiteral("The simulated machine directory."),
                                           QStringLiteral("DIR"), defaultMachineDir());
    const QCommandLineOption revealOption(QStringLiteral("reveal"), QStringLiteral("Reveal an element by key (repeatable)."),
                                          QStringLiteral("KEY"));
    const QCommandLineOption openOption(QStringLiteral("open-parameter"), QStringLiteral("Pass an open parameter."),
                                        QStringLiteral("TEXT"));
    const QCommandLineOption screenshotOption(QStringLiteral("screenshot"), QStringLiteral("Write a screenshot once loaded."),
                                              QStringLiteral("FILE.png"));
    const QCommandLineOption dumpOption(QStringLiteral("dump-tree"), QStringLiteral("Write the item tree once loaded."),
                                        QStringLiteral("FILE.json"));
    const QCommandLineOption quitOption(QStringLiteral("quit-after-load"), QStringLiteral("Quit once loaded and written."));
    const QCommandLineOption timeoutOption(QStringLiteral("load-timeout"),
                                           QStringLiteral("Give up (exit 1) when the pane has not loaded after S seconds."),
                                           QStringLiteral("S"), QStringLiteral("30"));
    parser.addOptions({machineOption, revealOption, openOption, screenshotOption, dumpOption, quitOption, timeoutOption});
    parser.process(app);
    bool validTimeout = false;
    const double loadTimeout = parser.value(timeoutOption).toDouble(&validTimeout);
    if (!validTimeout || !(loadTimeout > 0) || loadTimeout > 86400) {
        std::fprintf(stderr, "zemvar: --load-timeout takes a number of seconds above 0\n");
        return 2;
    }

    // The machine: seeded with the demo content the first time.
    const QString machineDir = QDir(parser.value(machineOption)).absolutePath();
    const Simulated::Machine machine(machineDir);
    if (const std::optional<QString> unreachable = machine.exists() ? std::nullopt : machine.unreachable()) {
        // A folder that cannot be looked into is not an empty one: nothing is seeded there.
        std::fprintf(stderr, "zemvar: %s\n", Platform::SafeText::oneLine(*unreachable).toUtf8().constData());
        return 1;
    } else if (!machine.exists()) {
        QString error;
        if (!Simulated::DemoMachine::seed(machine, {}, &error)) {
            std::fprintf(stderr, "zemvar: %s\n", error.toUtf8().constData());
            return 1;
        }
        std::fprintf(stderr, "zemvar: seeded the demo machine in %s\n", machineDir.toUtf8().constData());
    } else if (const std::optional<QString> problem = machine.formatProblem()) {
        std::fprintf(stderr, "zemvar: %s\n", Platform::SafeText::oneLine(*problem).toUtf8().constData());
        return 1;
    }
    // The screenshot draws the windows over the pane as they stack.
    if (parser.isSet(screenshotOption))
        followWindowStacking();
    Simulated::SimulatedPlatform platform(machineDir);
    platform.install();
    Platform::actions().setObserver([](const QString& action) { printLine(QStringLiteral("action: ") + action); });

    QPluginLoader loader(QCoreApplication::applicationDirPath() + QStringLiteral("/SentivaExtension"));
    auto* plugin = qobject_cast<Platform::SettingsExtensionPlugin*>(loader.instance());
    if (!plugin) {
        std::fprintf(stderr, "zemvar: cannot load the pane: %s\n", loader.errorString().toUtf8().constData());
        return 1;
    }

    // The engine outlives the window, so that the window's textures go before the images they show.
    QQmlEngine engine;
    QQuickWindow window;
    window.setTitle(QStringLiteral("Privacy & Security"));
    window.resize(720, 820);
    HostController host(&window);
    extension = plugin->extension();
    extension->setSettingsHost(&host);

    QQuickItem* view = plugin->createMainView(&engine);
    if (!view) {
        std::fprintf(stderr, "zemvar: the pane's main view failed to load\n");
        return 1;
    }
    view->setParentItem(window.contentItem());
    // The window's ground is the pane's page colour, so that a resize never shows another.
    const QColor ground = QQmlExpression(qmlContext(view), view, QStringLiteral("Theme.pageBackground")).evaluate().value<QColor>();
    if (ground.isValid())
        window.setColor(ground);
    auto fit = [&] { view->setSize(window.size()); };
    QObject::connect(&window, &QWindow::widthChanged, view, fit);
    QObject::connect(&window, &QWindow::heightChanged, view, fit);
    fit();

    std::unique_ptr<StartupProbe> probe;
    std::unique_ptr<CaptureWhenLoaded> loadProbe;
    if (exitAfterFirstFrame || exitAfterLoad) {
        probe = std::make_unique<StartupProbe>(&window, sinceMain);
        if (exitAfterFirstFrame)
            QObject::connect(probe.get(), &StartupProbe::firstFrame, &app, [] { std::_Exit(0); });
        else
            loadProbe = std::make_unique<CaptureWhenLoaded>(&window, extension, CaptureWhenLoaded::Files{},
                                                            std::chrono::milliseconds(qint64(loadTimeout * 1000)));
    }
    window.show();
    extension->willSelect();
    for (const QString& key : parser.values(revealOption))
        extension->revealElement(key);
    if (parser.isSet(openOption))
        extension->handleOpenParameter(Platform::EventDescriptor{parser.value(openOption).toUtf8()});

    if (loadProbe)
        QObject::connect(loadProbe.get(), &CaptureWhenLoaded::finished, &app, [&](int status) {
            if (status == 0)
                printLine(QStringLiteral("loaded %1 rss-kb %2")
                              .arg(probe->elapsed(), 0, 'f', 1)
                              .arg(StartupProbe::residentKilobytes()));
            std::_Exit(status);
        });

    // The captures wait until the pane says it has loaded.
    std::unique_ptr<CaptureWhenLoaded> capture;
    if (parser.isSet(dumpOption) || parser.isSet(screenshotOption) || parser.isSet(quitOption)) {
        capture = std::make_unique<CaptureWhenLoaded>(
            &window, extension, CaptureWhenLoaded::Files{parser.value(dumpOption), parser.value(screenshotOption)},
            std::chrono::milliseconds(qint64(loadTimeout * 1000)));
        QObject::connect(capture.get(), &CaptureWhenLoaded::finished, &app, [&](int status) {
            if (!parser.isSet(quitOption) && status == 0)
                return;  // written; the window stays
            endPane();
            QCoreApplication::exit(status);
        });
    }
    QObject::connect(&app, &QGuiApplication::lastWindowClosed, &app, endPane);

    const int status = app.exec();
    delete view;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Background reads use the platform: let them end before it goes away. What they hand back
    // to this thread is delivered while they run (a step may wait for its answer), so that the
    // tasks waiting on it finish instead of staying suspended for good (a load still running at
    // quit); each round may start the next step.
    QThreadPool* pool = QThreadPool::globalInstance();
    QAbstractEventDispatcher* dispatcher = QCoreApplication::eventDispatcher();
    constexpr int kMaxRounds = 1000;
    for (int round = 0; round < kMaxRounds; ++round) {
        while (!pool->waitForDone(10))
            dispatcher->processEvents(QEventLoop::AllEvents);
        if (!dispatcher->processEvents(QEventLoop::AllEvents))
            break;
    }
    return status;
}
