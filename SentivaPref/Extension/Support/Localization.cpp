/*
 * Looks up texts by id in a catalogue that is read once from the pane's bundle. Call
 * loadCatalogue() after the application object exists and before texts are needed; without a
 * translation, localized() returns the key itself.
 */
#include "Localization.h"

#include "Platform/Bundle.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTranslator>

QString localized(const QString& key)
{
    const QByteArray id = key.toUtf8();
    return qtTrId(id.constData());
}

QString bundleResourcePath(const QString& name)
{
    // Beside the binaries in a build; SENTIVA_BUNDLE overrides for an installed pane.
    QString bundle = qEnvironmentVariable("SENTIVA_BUNDLE");
    if (bundle.isEmpty()) {
        const QString besideApp = QCoreApplication::applicationDirPath() + QStringLiteral("/SentivaPref.bundle");
        bundle = QFileInfo::exists(besideApp) ? besideApp : QStringLiteral(SENTIVA_BUNDLE_DIR);
    }
    return Platform::Bundle::materialPath(bundle, name);
}

void loadCatalogue()
{
    static bool loaded = false;
    if (loaded)
        return;
    // Set before loading, so a failed load is not tried again.
    loaded = true;
    auto* translator = new QTranslator(QCoreApplication::instance());
    if (translator->load(bundleResourcePath(QStringLiteral("sentiva_en.qm"))))
        QCoreApplication::installTranslator(translator);
}
