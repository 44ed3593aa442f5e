#include "MainSettingsListModel.h"

#include "Support/AlertManager.h"
#include "Authentication/AuthenticationWindowHost.h"
#include "Support/FeatureFlags.h"
#include "Support/Logging.h"
#include "Support/PendingLoads.h"
#include "PaneEngine.h"
#include "Platform/Platform.h"
#include "Platform/PlatformPages.h"
#include "Support/PrivacyDisclosures.h"
#include "Platform/SettingsHost.h"
#include "Platform/Workspace.h"
#include "Privacy/Location/LocationAccessReportService.h"
#include "Privacy/OtherSettings/Blocklist/BlocklistService.h"
#include "Privacy/OtherSettings/CloudSearchReportService.h"
#include "Privacy/OtherSettings/OrvaneIntelligenceReportService.h"
#include "Privacy/OtherSettings/PrivacyNudityDetectionService.h"
#include "Privacy/Framework/PrivacyService.h"
#include "Privacy/Framework/PrivacyServicesProvider.h"
#include "Security/SecurityItemsManager.h"
#include "Security/Sections/BastraMode/BastraMode.h"
#include "Security/Sections/Ostrem/Ostrem.h"
#include "SentivaModel.h"

#include <QDebug>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

const QString MainSettingsListModel::kHelpBook = QStringLiteral("com.orvane.dovrahelp");
const QString MainSettingsListModel::kPrivacyHelpAnchor = QStringLiteral("sntv-privacy-overview");
const QString MainSettingsListModel::kSecurityHelpAnchor = QStringLiteral("sntv-security-settings");
const QString MainSettingsListModel::kAdvancedHelpAnchor = QStringLiteral("sntv-advanced-settings");

namespace {
const QString kPrivacyDisclosureScheme = QStringLiteral("inductra");

QString onOff(bool on)
{
    if (on) {
        //: State of a report row
        //% "On"
        return qtTrId("ON");
    }
    //: State of a report row
    //% "Off"
    return qtTrId("OFF");
}
} // namespace

QString MainSettingsListModel::viewIdentity(const ScrollNavKey& key)
{
    if (key.kind == ScrollNavKey::Kind::privacy)
        return key.serviceID;
    return QStringLiteral("ScrollNavKey.") + key.description();
}

QString MainSettingsListModel::helpUrl(const QString& anchor)
{
    return QStringLiteral("help://") + kHelpBook + QLatin1Char('/') + anchor;
}

MainSettingsListModel::MainSettingsListModel(QObject* parent)
    : QObject(parent), m_authenticationWindowHost(new AuthenticationWindowHost(this))
{
    connect(&PendingLoads::shared(), &PendingLoads::settledChanged, this, &MainSettingsListModel::paneLoadedChanged);
}

MainSettingsListModel::MainSettingsListModel(Sentiva::Model* model, QObject* parent) : MainSettingsListModel(parent)
{
    m_model = model;
    componentComplete();
}

MainSettingsListModel::~MainSettingsListModel() = default;

void MainSettingsListModel::componentComplete()
{
    m_complete = true;
    if (!m_model)
        m_model = &Sentiva::Model::shared();
    bind();
}

void MainSettingsListModel::setSharedModel(Sentiva::Model* model)
{
    if (m_model == model || m_bound)
        return;
    m_model = model;
    emit sharedModelChanged();
}

// Takes the provider's special services as they are now and follows every object the form
// reads.
void MainSettingsListModel::bind()
{
    if (m_bound || !m_model)
        return;
    m_bound = true;
    // The security rows' models are the list's from the start, although their section is drawn
    // after the first frame: the disk-encryption model waits half a second before it first reads
    // the volume, and that wait starts no later than the list (the pane starts it sooner).
    securityItemsManager();
    PrivacyServicesProvider* provider = m_model->privacyProvider();
    m_nudityDetectionService = provider->nudityDetectionService();
    m_blocklistService = provider->blocklistService();
    m_orvaneIntelligenceReport = provider->orvaneIntelligenceReport();
    m_cloudSearchReport = provider->cloudSearchReport();
    m_locationAccessReport = provider->locationAccessReport();
    m_regionCode = provider->regionCode();

    // A burst of changes (the services loading one after another) rebuilds the content once.
    auto rebuild = [this] { scheduleRebuild(); };
    connect(provider, &PrivacyServicesProvider::locationServicesChanged, this, rebuild);
    connect(provider, &PrivacyServicesProvider::subtitledServicesChanged, this, rebuild);
    connect(provider, &PrivacyServicesProvider::privacyServicesChanged, this, rebuild);
    connect(provider, &PrivacyServicesProvider::analysisServicesChanged, this, rebuild);
    connect(provider, &PrivacyServicesProvider::didLoadKonsaServicesChanged, this, rebuild);
    connect(m_nudityDetectionService, &PrivacyNudityDetectionService::isAvailableChanged, this, rebuild);
    connect(m_nudityDetectionService, &PrivacyNudityDetectionService::rowEnabledChanged, this, rebuild);
    connect(m_nudityDetectionService, &PrivacyNudityDetectionService::mainFooterTextChanged, this, rebuild);
    connect(m_orvaneIntelligenceReport, &OrvaneIntelligenceReportService::isAvailableChanged, this, rebuild);
    connect(m_orvaneIntelligenceReport, &OrvaneIntelligenceReportService::isAllowedChanged, this, rebuild);
    connect(m_orvaneIntelligenceReport, &OrvaneIntelligenceReportService::durationChanged, this, rebuild);
    connect(m_cloudSearchReport, &CloudSearchReportService::statusChanged, this, rebuild);
    connect(m_locationAccessReport->viewModel(), &LocationAccessReportModel::currentStateChanged, this, rebuild);

    // Later requests of a reveal; the ones already pending are carried out on appearance.
    connect(m_model, &Sentiva::Model::scrollToPublisherChanged, this,
            [this] { scroll(m_model->scrollToPublisher(), m_scrollProxy); });
    connect(m_model, &Sentiva::Model::switchToSubpaneExtensionIDChanged, this, [this] { switchToSubpane(); });

    emit sharedModelChanged();
    rebuildContent();
}

void MainSettingsListModel::scheduleRebuild()
{
    if (m_rebuildQueued.isActive())
        return;
    m_rebuildQueued = PendingLoads::shared().begin(QStringLiteral("main list content"));
    QMetaObject::invokeMethod(this, [this] { rebuildContent(); }, Qt::QueuedConnection);
}

// The flag is asked again on every build of the content.
void MainSettingsListModel::rebuildContent()
{
    // Held until the content below is announced, so that the list never looks settled before it.
    const PendingLoads::Token queued = std::exchange(m_rebuildQueued, {});
    const bool vyndo = FeatureFlag::isEnabled(FeatureFlags::Vyndo);
    if (vyndo != m_vyndoEnabled) {
        m_vyndoEnabled = vyndo;
        emit vyndoEnabledChanged();
    }
    QList<PrivacyService*> location;
    QList<PrivacyService*> subtitled;
    if (PrivacyServicesProvider* provider = privacyProvider()) {
        for (const QString& id : provider->locationServices())
            if (PrivacyService* service = provider->serviceWithID(id))
                location.append(service);
        for (const QString& id : provider->subtitledServices())
            if (PrivacyService* service = provider->serviceWithID(id))
                subtitled.append(service);
    }
    if (location != m_locationSectionServices || subtitled != m_subtitledSectionServices) {
        m_locationSectionServices = location;
        m_subtitledSectionServices = subtitled;
        emit sectionServicesChanged();
    }
    emit contentChanged();
}

PrivacyServicesProvider* MainSettingsListModel::privacyProvider() const
{
    return m_model ? m_model->privacyProvider() : nullptr;
}

AlertManager* MainSettingsListModel::alertManager() const
{
    return &AlertManager::shared();
}

SecurityItemsManager* MainSettingsListModel::securityItemsManager() const
{
    if (!m_securityItemsManager)
        m_securityItemsManager = &SecurityItemsManager::shared();
    return m_securityItemsManager;
}

void MainSettingsListModel::setSecurityItemsManager(SecurityItemsManager* manager)
{
    if (!manager || m_securityItemsManager == manager)
        return;
    m_securityItemsManager = manager;
    emit securityItemsManagerChanged();
}

void MainSettingsListModel::setScrollProxy(QObject* proxy)
{
    if (m_scrollProxy == proxy)
        return;
    m_scrollProxy = proxy;
    emit scrollProxyChanged();
}

// ---- content ------------------------------------------------------------------------------

QString MainSettingsListModel::placardSubtitle() const
{
    //% "Control which apps can access your data, location, camera, and microphone, and manage safety protections. [Learn more…](%1)"
    return qtTrId("PRIVACY_PLACARD_SUBTITLE").arg(helpUrl(kPrivacyHelpAnchor));
}



bool MainSettingsListModel::showsSensitiveContent() const
{
    return m_nudityDetectionService && m_nudityDetectionService->isAvailable();
}

QString MainSettingsListModel::sensitiveContentTooltip() const
{
    if (!m_nudityDetectionService || m_nudityDetectionService->rowEnabled())
        return {};
    return m_nudityDetectionService->mainFooterText();
}

bool MainSettingsListModel::showsBlocklist() const
{
    return m_blocklistService && m_blocklistService->isAvailable();
}

bool MainSettingsListModel::showsReportSection() const
{
    return showsIntelligenceReportRow() || showsCloudSearchRow();
}

bool MainSettingsListModel::showsIntelligenceReportRow() const
{
    return m_orvaneIntelligenceReport && m_orvaneIntelligenceReport->isAvailable();
}

QString MainSettingsListModel::intelligenceReportState() const
{
    if (!m_orvaneIntelligenceReport)
        return onOff(false);
    return onOff(m_orvaneIntelligenceReport->isAllowed() && m_orvaneIntelligenceReport->duration().committedValue != 0);
}

bool MainSettingsListModel::showsCloudSearchRow() const
{
    return m_cloudSearchReport && m_cloudSearchReport->isReportVisible();
}

QString MainSettingsListModel::cloudSearchState() const
{
    return onOff(m_cloudSearchReport && m_cloudSearchReport->isReportOn());
}

// The provider's own condition (the feature flag and the region): the row shows exactly when
// the report's page can be opened.
bool MainSettingsListModel::showsLocationAccessReportRow() const
{
    const PrivacyServicesProvider* provider = privacyProvider();
    return m_locationAccessReport && provider && provider->locationAccessReportListed();
}

QString MainSettingsListModel::locationAccessReportState() const
{
    return onOff(m_locationAccessReport && m_locationAccessReport->viewModel()->isOn());
}


bool MainSettingsListModel::paneLoaded() const
{
    return PendingLoads::shared().settled();
}

// ---- rows ---------------------------------------------------------------------------------

void MainSettingsListModel::activateServiceRow(PrivacyService* service)
{
    if (!service || !m_model)
        return;
    if (const std::optional<QString>& extensionID = service->extensionID()) {
        qCInfo(lcSharedLog).noquote() << QStringLiteral("Switching to ") + *extensionID + QStringLiteral(" for service ")
                                             + service->name();
        if (Platform::SettingsHost* host = m_model->settingsHost())
            host->switchToExtension(*extensionID);
        return;
    }
    pushServiceID(service->id());
}

void MainSettingsListModel::pushServiceID(const QString& id)
{
    if (!m_model)
        return;
    QVariantList path = m_model->navigationPath();
    path.append(id);
    m_model->setNavigationPath(path);
}

void MainSettingsListModel::activateSecurityItem(SecurityItem* item)
{
    if (!item || !m_model)
        return;
    if (const std::optional<QString> extensionID = extensionIdentifier(item->type())) {
        m_model->setSwitchToSubpaneExtensionID(extensionID);
        return;
    }
    QVariantList path = m_model->navigationPath();
    path.append(QVariant::fromValue(item->type()));
    m_model->setNavigationPath(path);
}

void MainSettingsListModel::pushPage(const QUrl& source, QObject* model, const QString& title)
{
    if (!m_model || source.isEmpty())
        return;
    MainListDestination page;
    page.source = source;
    page.model = model;
    page.title = title;
    QVariantList path = m_model->navigationPath();
    path.append(QVariant::fromValue(page));
    m_model->setNavigationPath(path);
}

void MainSettingsListModel::pop()
{
    if (!m_model || m_model->navigationPath().isEmpty())
        return;
    QVariantList path = m_model->navigationPath();
    path.removeLast();
    m_model->setNavigationPath(path);
}

void MainSettingsListModel::showAdvancedSheet()
{
    if (m_model)
        m_model->setShowAdvancedSheet(true);
}

// ---- lifecycle ----------------------------------------------------------------------------

void MainSettingsListModel::appear()
{
    if (!m_bound)
        componentComplete();
    m_authenticationWindowHost->registerHost();
    scroll(m_model->scrollToPublisher(), m_scrollProxy);
    switchToSubpane();
}

void MainSettingsListModel::disappear()
{
    m_authenticationWindowHost->unregisterHost();
}

void MainSettingsListModel::formShown()
{
    if (!m_bound)
        componentComplete();
    refreshReportRows();
}

QCoro::Task<> MainSettingsListModel::refreshReportRows()
{
    QPointer<MainSettingsListModel> self(this);
    const PendingLoads::Token loading = PendingLoads::shared().begin(QStringLiteral("report rows"));
    // The services belong to the provider, which lives as long as the pane model.
    QPointer<PrivacyNudityDetectionService> nudity = m_nudityDetectionService;
    QPointer<OrvaneIntelligenceReportService> report = m_orvaneIntelligenceReport;
    QPointer<CloudSearchReportService> cloud = m_cloudSearchReport;
    QPointer<LocationAccessReportService> locationReport = m_locationAccessReport;
    // Read before the services are loaded too: the row may come with them.
    const bool readLocationReport = privacyProvider() && privacyProvider()->isLocationAccessReportAvailable();
    if (nudity)
        co_await nudity->refreshNudityDetection(true);
    if (report)
        co_await report->refresh();
    if (cloud)
        co_await cloud->loadStatus();
    if (readLocationReport && locationReport)
        co_await locationReport->viewModel()->refresh();
    if (self)
        emit self->loaded();
}

// ---- links --------------------------------------------------------------------------------

MainSettingsListModel::LinkResult MainSettingsListModel::handleURL(const QString& text)
{
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty())
        return LinkResult::systemAction;
    // The scheme as written: it is compared exactly.
    if (text.section(QLatin1Char(':'), 0, 0) != kPrivacyDisclosureScheme)
        return LinkResult::systemAction;
    const QStringList identifiers = url.path(QUrl::FullyEncoded).split(QLatin1Char(','));
    presentPrivacyDisclosure(currentWindow(), identifiers);
    return LinkResult::handled;
}

void MainSettingsListModel::openLink(const QString& url)
{
    if (handleURL(url) == LinkResult::systemAction)
        Platform::workspace().openUrl(url);
}

QWindow* MainSettingsListModel::currentWindow() const
{
    return m_authenticationWindowHost->window();
}

void MainSettingsListModel::presentPrivacyDisclosure(QWindow* window, const QStringList& identifiers)
{
    PrivacyDisclosures::present(window, identifiers);
}
