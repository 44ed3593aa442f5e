#include "PaneEngine.h"

#include "Support/AppIconProvider.h"
#include "Support/Localization.h"
#include "Privacy/Framework/ServiceIconProvider.h"
#include "Security/Sections/Advanced/DiagnosticsModeIconProvider.h"

#include <QFontDatabase>
#include <QQmlEngine>
#include <QThreadPool>

namespace Sentiva {

void preparePaneEngine(QQmlEngine* engine)
{
    loadCatalogue();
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
