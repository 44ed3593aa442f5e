#include "PaneEngine.h"

#include "Support/AppIconProvider.h"
#include "Support/Localization.h"
#include "Support/PendingLoads.h"
#include "Privacy/Framework/ServiceIconProvider.h"
#include "Security/Sections/Advanced/DiagnosticsModeIconProvider.h"

#include "Platform/Look/PendingLoad.h"
#include "Platform/Look/WidgetStyle.h"
#include "Platform/SheetLook.h"

#include <QFontDatabase>
#include <QQmlEngine>
#include <QThreadPool>
#include <QtQml/QQmlExtensionPlugin>

#include <memory>

#ifdef SENTIVA_STATIC_PANE
Q_IMPORT_QML_PLUGIN(Dovra_LookPlugin)
#endif

namespace Sentiva {

void preparePaneEngine(QQmlEngine* engine)
{
    loadCatalogue();
    // A view's PendingLoad (a page's list, a row's icon) is a load of the pane's.
    PendingLoad::setTracker([](const QString& what) -> PendingLoad::Token {
        return std::make_shared<PendingLoads::Token>(PendingLoads::shared().begin(what));
    });
    // The Widgets windows over the pane, the platform's prompts and the engine's sheets, are drawn
    // in the pane's look.
    WidgetStyle::setReceiver([](const QObject* theme) { Platform::SheetLook::useTheme(theme); });
    engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
    if (!engine->imageProvider(QStringLiteral("appicon")))
        engine->addImageProvider(QStringLiteral("appicon"), new AppIconProvider);
    if (!engine->imageProvider(QStringLiteral("serviceicon")))
        engine->addImageProvider(QStringLiteral("serviceicon"), new ServiceIconProvider);
    if (!engine->imageProvider(QStringLiteral("diagnosticsmode")))
        engine->addImageProvider(QStringLiteral("diagnosticsmode"), new DiagnosticsModeIconProvider);
}

void readFontsAhead()
{
    static const bool started = [] {
        QThreadPool::globalInstance()->start([] { QFontDatabase::families(); });
        return true;
    }();
    Q_UNUSED(started);
}

QUrl viewUrl(const QString& file)
{
    return QUrl(QStringLiteral("qrc:/qt/qml/Sentiva/") + file);
}

} // namespace Sentiva
