#include "PaneEngine.h"

#include "Support/AppIconProvider.h"
#include "Support/Localization.h"
#include "Privacy/Framework/ServiceIconProvider.h"
#include "Security/Sections/Advanced/DiagnosticsModeIconProvider.h"

#include <QQmlEngine>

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

QUrl viewUrl(const QString& file)
{
    return QUrl(QStringLiteral("qrc:/qt/qml/Sentiva/") + file);
}

} // namespace Sentiva
