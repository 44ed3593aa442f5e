#include "Localization.h"

#include "Platform/Bundle.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QThread>
#include <QTranslator>

QString localized(const QString& key)
{
    // A name looked up before any view of the pane was made (the pane model made first, its
    // services made as soon as their list is read) comes from the catalogue too.
    const QCoreApplication* app = QCoreApplication::instance();
    if (app && QThread::currentThread() == app->thread())
        loadCatalogue();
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
    loaded = true;
    auto* translator = new QTranslator(QCoreApplication::instance());
    if (translator->load(bundleResourcePath(QStringLiteral("sentiva_en.qm"))))
        QCoreApplication::installTranslator(translator);
}
