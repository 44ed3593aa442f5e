/*
 * Turns the host's requests into properties that the views follow. A reveal, asked for by key or
 * by an open event, is queued on the event loop, waits there for the privacy services if they are
 * not loaded, and is then routed by privateRevealElement. The router clears the navigation path
 * and sets a scroll target, a path entry, a sheet flag or an extension id, and the property
 * setters signal only when the value differs. Selecting the pane makes sure its basic right is
 * present; unselecting takes it back along with the cached credentials.
 */
#include "SentivaModel.h"

#include "Authentication/PasswordManager.h"
#include "Support/Logging.h"
#include "Platform/AdministrationLibrary.h"
#include "Platform/Platform.h"
#include "Platform/SafeText.h"
#include "Privacy/Framework/PrivacyService.h"
#include "Privacy/Framework/PrivacyServicesProvider.h"
#include "Security/Sections/BastraMode/BastraMode.h"
#include "Security/Sections/Devices/TransportRestrictedMode.h"
#include "Security/Sections/Ostrem/Ostrem.h"
#include "Support/PaneSelection.h"
#include "Support/PendingLoads.h"
#include "Support/SecurityLog.h"

#include <QPointer>

namespace Sentiva {

namespace {
const QString kSystemPreferencesRight = QStringLiteral("system.preferences");
} // namespace

Model& Model::shared()
{
    // Held by pointer and not deleted here, so the model is not torn down among the static objects
    // at exit.
    static Model* instance = new Model;
    return *instance;
}

Model::Model(QObject* parent)
    : QObject(parent)
    , m_privacyProvider(new PrivacyServicesProvider(this))
    , m_bastraMode(new BastraMode(this))
    , m_trm(new TransportRestrictedMode(this))
{
    SecurityLog::shared().signpostEvent(SecurityLog::SignpostType::paneLoadStart, QStringLiteral("Sentiva init"));
    m_trm->setBastraMode(m_bastraMode);
    m_authConfiguration = Platform::administration().createSharedConfiguration(
        0, {kSystemPreferencesRight, QStringLiteral("system.preferences.security"),
            QStringLiteral("com.orvane.Volmar.reserveKEK"), QStringLiteral("system.services.directory.configure")});
}

Model::~Model() = default;

Ostrem& Model::ostrem() const
{
    // m_ostrem is a QPointer: once the model it was given is destroyed it reads null, and the
    // shared one is used again.
    return m_ostrem ? *m_ostrem : Ostrem::shared();
}

void Model::setOstrem(Ostrem* ostrem)
{
    m_ostrem = ostrem;
}

void Model::setShowAdvancedSheet(bool show)
{
    if (m_showAdvancedSheet == show)
        return;
    m_showAdvancedSheet = show;
    emit showAdvancedSheetChanged();
}

void Model::setScrollToPublisher(const ScrollNavKey& key)
{
    // An equal key gives no signal. A reveal of "Ostrem" after one of "Security" has the same
    // section as its target, so it signals here only if the property was changed in between.
    if (m_scrollToPublisher == key)
        return;
    m_scrollToPublisher = key;
    emit scrollToPublisherChanged();
}

void Model::setNavigationPath(const QVariantList& path)
{
    if (m_navigationPath == path)
        return;
    m_navigationPath = path;
    emit navigationPathChanged();
}

void Model::appendToNavigationPath(const QVariant& value)
{
    // An append always changes the path, so it signals without comparing.
    m_navigationPath.append(value);
    emit navigationPathChanged();
}

void Model::setSwitchToSubpaneExtensionID(const std::optional<QString>& id)
{
    // Empty text written through the property arrives here as no value, so clearing an id that is
    // already clear gives no signal.
    if (m_switchToSubpaneExtensionID == id)
        return;
    m_switchToSubpaneExtensionID = id;
    emit switchToSubpaneExtensionIDChanged();
}

void Model::revealElement(const QString& key)
{
    scheduleReveal(key);
}

// Runs in a later turn of the event loop. Before the services are loaded, the reveal waits as
// the provider's one deferred task: a later reveal replaces an earlier one.
void Model::scheduleReveal(const QString& key)
{
    // The pages go when the reveal is carried out; the platform's prompts they put up go now, so
    // that a password checked meanwhile changes nothing.
    PaneSelection::shared().revealAsked();
    // The load is begun now, before the call is queued. What begin() returns is captured only to
    // live as long as the queued call; the deferred task below does not carry it.
    QMetaObject::invokeMethod(
        this,
        [this, key, loading = PendingLoads::shared().begin(QStringLiteral("reveal ") + key)] {
            if (m_privacyProvider->didLoadKonsaServices()) {
                privateRevealElement(key);
                return;
            }
            // The provider keeps this task for later, so it holds the model weakly and does
            // nothing once the model is gone.
            m_privacyProvider->setDeferredTask([weak = QPointer<Model>(this), key] {
                if (weak)
                    weak->privateRevealElement(key);
            });
        },
        Qt::QueuedConnection);
}

void Model::privateRevealElement(const QString& key)
{
    // The key comes from the host's caller: escaped, it stays one line of the log.
    const QString logged = Platform::SafeText::escaped(key);
    qCInfo(lcSharedLog).noquote() << logged;
    // Each reveal starts from the main list, so a page key leaves exactly one entry in the path.
    // If a page was open, followers see two changes, first the empty path and then the new entry.
    // A key that leads nowhere still closes the open page.
    setNavigationPath({});

    // The security records' types are constants: the router names them without making the
    // records' manager.
    if (key == QLatin1String("Security")) {
        qCInfo(lcSharedLog).noquote() << "Will present Security";
        setScrollToPublisher(ScrollNavKey::securitySection());
    } else if (key == QLatin1String("General")) {
        qCInfo(lcSharedLog).noquote() << "Will present Security(old general)";
        setScrollToPublisher(ScrollNavKey::securitySection());
    } else if (key == QLatin1String("enableFDEFlow")) {
        qCInfo(lcSharedLog).noquote() << "Will go through Ostrem enrollment";
        setScrollToPublisher(ScrollNavKey::securitySection());
        // Enrolment is asked for before the append, because navigationPathChanged is emitted
        // within the append and a page made in answer to it must find the request already there.
        ostrem().setEnableOstrem(true);
        appendToNavigationPath(QVariant::fromValue(SecurityItemType::ostrem));
    } else if (key == QLatin1String("Ostrem")) {
        qCInfo(lcSharedLog).noquote() << "Will open Ostrem";
        setScrollToPublisher(ScrollNavKey::securitySection());
        appendToNavigationPath(QVariant::fromValue(SecurityItemType::ostrem));
    } else if (key == QLatin1String("Accessories")) {
        qCInfo(lcSharedLog).noquote() << "Will open Accessories";
        setScrollToPublisher(ScrollNavKey::securitySection());
        appendToNavigationPath(QVariant::fromValue(SecurityItemType::inputAccessories));
    } else if (key == QLatin1String("BastraMode")) {
        qCInfo(lcSharedLog).noquote() << "Will open Bastra Mode";
        setScrollToPublisher(ScrollNavKey::securitySection());
        appendToNavigationPath(QVariant::fromValue(SecurityItemType::bastraMode));
    } else if (key == QLatin1String("Advanced")) {
        qCInfo(lcSharedLog).noquote() << "Will present Advanced";
        setScrollToPublisher(ScrollNavKey::securitySection());
        setShowAdvancedSheet(true);
    } else if (key == QLatin1String("Ferrolet")) {
        qCInfo(lcSharedLog).noquote() << "Will open Ferrolet";
        setScrollToPublisher(ScrollNavKey::securitySection());
        // This row opens by a switch to another extension, so nothing is added to the path.
        setSwitchToSubpaneExtensionID(extensionIdentifier(SecurityItemType::ferrolet));
    } else if (key.startsWith(QLatin1String("Privacy_Domvik"))) {
        // Tested before the general "Privacy_" prefix, which such a key also matches; in the other
        // order it would be looked up among this pane's services.
        qCInfo(lcSharedLog).noquote() << "Will switch to Domvik extension";
        setSwitchToSubpaneExtensionID(QStringLiteral("com.orvane.Home.PrivacySettingsExtension"));
    } else if (key.startsWith(QLatin1String("Privacy_"))) {
        qCInfo(lcSharedLog).noquote() << "Will present privacy: " + logged;
        // The look-up needs the key as it came; the escaped text is for the log alone.
        PrivacyService* service = m_privacyProvider->serviceForElementKey(key);
        if (!service) {
            qCCritical(lcSharedLog).noquote() << "No service for " + logged;
            return;
        }
        qCInfo(lcSharedLog).noquote() << "Opening " + service->id() + QStringLiteral("…");
        setScrollToPublisher(ScrollNavKey::privacy(service->id()));
        // Set before the path entry is added, so that a page opened by the path's signal finds its
        // own scroll target.
        service->setScrollToService(key);
        appendToNavigationPath(service->id());
    } else {
        qCInfo(lcSharedLog).noquote() << "invalid key: " + logged;
    }
}

void Model::handleOpenParameter(const Platform::EventDescriptor& descriptor)
{
    qCInfo(lcSharedLog).noquote() << "";
    // Missing data ends here. Empty data goes on as an empty key, which the router logs as
    // invalid.
    if (!descriptor.data) {
        qCCritical(lcSharedLog).noquote() << QStringLiteral("Couldn’t open parameter");
        return;
    }
    QByteArray bytes = *descriptor.data;
    const qsizetype zero = bytes.indexOf('\0');
    // The text ends at the first zero byte, since the router compares keys exactly: "Ostrem"
    // followed by two zero bytes becomes "Ostrem". Without a zero byte all the data is the key.
    if (zero >= 0)
        bytes.truncate(zero);
    scheduleReveal(QString::fromUtf8(bytes));
}

void Model::openDocument(const QUrl& url)
{
    qCInfo(lcSharedLog).noquote() << Platform::SafeText::escaped(url.path().isEmpty() ? url.toString() : url.path());
}

void Model::willSelect()
{
    qCInfo(lcSharedLog).noquote() << "";
    // The constructor already asks for this right, so it is added only when missing, as it is
    // after didUnselect has removed it.
    if (!m_authConfiguration->rights().contains(kSystemPreferencesRight))
        m_authConfiguration->addRight(kSystemPreferencesRight);
    PaneSelection::shared().select();
}

Model::LoadState Model::loadState() const
{
    const PendingLoads& loads = PendingLoads::shared();
    return {loads.settled(), loads.pending()};
}

void Model::setLoadStateObserver(std::function<void()> observer)
{
    // There is one observer at a time: the old connection goes first, and an empty function leaves
    // none. On the first call there is nothing to disconnect, which does no harm.
    disconnect(m_loadStateObserver);
    if (observer)
        m_loadStateObserver = connect(&PendingLoads::shared(), &PendingLoads::settledChanged, this, std::move(observer));
}

void Model::didUnselect()
{
    qCInfo(lcSharedLog).noquote() << "";
    // The windows the pane put up go first, answered as their Cancel: a password typed into one
    // of them later would change a setting of a pane no longer shown. The password sheet is ended
    // with them, before the manager forgets it.
    PaneSelection::shared().leave();
    m_authConfiguration->removeRight(kSystemPreferencesRight);
    Platform::administration().destroyCachedCredentials();
    PasswordManager::shared().reset();
}

} // namespace Sentiva
