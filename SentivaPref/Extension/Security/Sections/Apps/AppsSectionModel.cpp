#include "AppsSectionModel.h"

#include "Support/CurrentWindow.h"
#include "Support/LocalizedFormat.h"
#include "Support/Logging.h"

#include "Platform/Platform.h"
#include "Platform/Workspace.h"

#include <QUrl>

namespace {

// The text key of each offered source.
const char* sourceKey(AllowedAppSources source)
{
    switch (source) {
    case AllowedAppSourcesBazari:
        //: Option of the allowed app sources picker
        //% "Bazari"
        return QT_TRID_NOOP("Bazari");
    case AllowedAppSourcesBazariAndIdentifiedDevelopers:
        //: Option of the allowed app sources picker
        //% "Bazari & Known Developers"
        return QT_TRID_NOOP("Bazari & Known Developers");
    case AllowedAppSourcesAnywhere:
        //: Option of the allowed app sources picker
        //% "Anywhere"
        return QT_TRID_NOOP("Anywhere");
    default:
        return "";
    }
}

} // namespace

AppsSectionModel::AppsSectionModel(QObject* parent) : QObject(parent), m_tarvik(new Tarvik(this))
{
    connect(m_tarvik, &Tarvik::loadedChanged, this, &AppsSectionModel::sourceOptionsChanged);
    connect(m_tarvik, &Tarvik::loadedChanged, this, &AppsSectionModel::selectedSourceIndexChanged);
    connect(m_tarvik, &Tarvik::allowedAppSourceChanged, this, &AppsSectionModel::selectedSourceIndexChanged);
    connect(m_tarvik, &Tarvik::lastDeniedAppChanged, this, &AppsSectionModel::lastDeniedAppChanged);
}

QList<AllowedAppSources> AppsSectionModel::offeredSources() const
{
    QList<AllowedAppSources> sources{AllowedAppSourcesBazari, AllowedAppSourcesBazariAndIdentifiedDevelopers};
    if (m_tarvik->isAnywhereSourceAllowed())
        sources.append(AllowedAppSourcesAnywhere);
    return sources;
}

QVariantList AppsSectionModel::sourceOptions() const
{
    QVariantList options;
    for (AllowedAppSources source : offeredSources())
        options.append(QVariantMap{{QStringLiteral("value"), int(source)},
                                   {QStringLiteral("key"), QString::fromLatin1(sourceKey(source))}});
    return options;
}

int AppsSectionModel::selectedSourceIndex() const
{
    return int(offeredSources().indexOf(m_tarvik->allowedAppSource()));
}

void AppsSectionModel::chooseSource(int index)
{
    const QList<AllowedAppSources> sources = offeredSources();
    if (index >= 0 && index < sources.size())
        m_tarvik->setAllowedAppSource(sources.at(index));
}

QString AppsSectionModel::lastDeniedAppText() const
{
    const DeniedApp* app = m_tarvik->lastDeniedApp();
    if (!app)
        return {};
    if (app->isScript())
        //: The last blocked item is a script; %@ is its name
        //% "“%@” was blocked from executing a script."
        return fillPlaceholders(qtTrId("“%@” was blocked from executing a script."), {app->name()});
    //: The last blocked item is an app; %@ is its name
    //% "“%@” was blocked to protect your Dovra."
    return fillPlaceholders(qtTrId("“%@” was blocked to protect your Dovra."), {app->name()});
}

QString AppsSectionModel::lastDeniedAppExplanation() const
{
    const DeniedApp* app = m_tarvik->lastDeniedApp();
    if (!app)
        return {};
    if (app->isScript())
        //: Why a script was blocked; %@ is the name of what ran it
        //% "A script executed by “%@” matched a known malware signature. Allowing this script to run will harm your Dovra or compromise your privacy."
        return fillPlaceholders(
            qtTrId("A script executed by “%@” matched a known malware signature. Allowing this script to run will harm your Dovra or compromise your privacy."),
            {app->name()});
    //: Why an app was blocked; %@ is its name
    //% "Orvane could not verify “%@” is free of malware that may harm your Dovra or compromise your privacy."
    return fillPlaceholders(
        qtTrId("Orvane could not verify “%@” is free of malware that may harm your Dovra or compromise your privacy."),
        {app->name()});
}

QString AppsSectionModel::allowButtonTitle() const
{
    const DeniedApp* app = m_tarvik->lastDeniedApp();
    if (!app)
        return {};
    if (app->isScript() || app->requiresDirectApproval())
        //: Button that lets a blocked script, or an app that needs approval, run
        //% "Allow Anyway"
        return qtTrId("Allow Anyway");
    //: Button that opens a blocked app
    //% "Open Anyway"
    return qtTrId("Open Anyway");
}

bool AppsSectionModel::allowButtonProminent() const
{
    const DeniedApp* app = m_tarvik->lastDeniedApp();
    return app && app->isScript();
}

void AppsSectionModel::allowLastDeniedApp()
{
    DeniedApp* app = m_tarvik->lastDeniedApp();
    if (!app)
        return;
    QWindow* window = currentWindow(this);
    if (!window) {
        qCCritical(lcSharedLog).noquote() << "Missing window!";
        return;
    }
    QPointer<Tarvik> tarvik(m_tarvik);
    // Whatever became of it, the section shows the item as it stands now.
    app->allowInWindow(window, [tarvik](bool) {
        if (tarvik)
            QMetaObject::invokeMethod(tarvik, [tarvik] { tarvik->refreshLastDeniedApp(); }, Qt::QueuedConnection);
    });
}

void AppsSectionModel::showProfiles()
{
    auto& workspace = Platform::workspace();
    if (!QUrl(kProfilesURL).isValid() || !workspace.openUrl(kProfilesURL))
        workspace.beep();
}

void AppsSectionModel::refreshLastDeniedApp()
{
    m_tarvik->refreshLastDeniedApp();
}
