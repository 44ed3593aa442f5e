#pragma once

#include "LocationAppList.h"

#include "Privacy/Framework/PrivacyService.h"
#include "Support/LoadCompletions.h"
#include "Support/SerialQueue.h"

#include "Platform/AuthorizationServices.h"
#include "Platform/Clock.h"

#include <QPointer>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class ApplicationItem;
class PrivacyLocationSystemService;
class QWindow;

// Location services: the system-wide switch (the master switch), the apps that use location
// with a switch each, and the System Services sheet's model. Nothing changes here by itself:
// the platform's location service does, the master switch only with an administrator's
// authorization. The state follows the consent database's change notification (the list is
// rebuilt), the location menu's change notification (the switch is read again) and the location
// daemon's app-status notification (coalesced; the shown rows take the new states in place).
// Platform calls and list builds run off the GUI thread; everything here lives on it.
class PrivacyLocationService : public PrivacyService {
    Q_OBJECT
    Q_MOC_INCLUDE("Privacy/Location/PrivacyLocationSystemService.h")
    // The System Services sheet's model; made here, never replaced.
    Q_PROPERTY(PrivacyLocationSystemService* systemService READ systemService CONSTANT)
    // The system-wide switch as last read. Writing another value asks for an administrator and
    // switches; the value changes once the location service reports the new state.
    Q_PROPERTY(bool isServiceEnabled READ isServiceEnabled WRITE setIsServiceEnabled NOTIFY isServiceEnabledChanged)
    // The icon of the System Services row (the settings application's); empty until a list build
    // met the location clients.
    Q_PROPERTY(QUrl systemServicesImage READ systemServicesImage NOTIFY systemServicesImageChanged)
    // The title of the footnote's link to the location privacy disclosure, as the platform words
    // it; empty when it has none.
    Q_PROPERTY(QString disclosureButtonTitle READ disclosureButtonTitle NOTIFY disclosureButtonTitleChanged)
    Q_PROPERTY(QString systemServiceRowID READ systemServiceRowID CONSTANT)

public:
    static const QString kLocationMenuChanged;          // "com.orvane.locationmenu.menuchanged" (distributed)
    static const QString kSystemServiceRowID;           // "Privacy_SystemServices"
    static const QString kLocationServicesDisclosure;   // "com.orvane.onboarding.locationservices"
    // How long the master switch waits before it reads the state back.
    static constexpr std::chrono::milliseconds kSwitchSettleDelay{200};
    // App-status posts closer together than this lead to one update, this long after the last.
    static constexpr std::chrono::milliseconds kAppStatusDelay{1000};

    explicit PrivacyLocationService(QObject* parent = nullptr);
    ~PrivacyLocationService() override;

    PrivacyLocationSystemService* systemService() const { return m_systemService; }
    bool isServiceEnabled() const { return m_isServiceEnabled; }
    // The master switch's writer: another value than the stored one starts setService.
    void setIsServiceEnabled(bool enabled);
    const QUrl& systemServicesImage() const { return m_systemServicesImage; }
    const QString& disclosureButtonTitle() const { return m_disclosureButtonTitle; }
    static QString systemServiceRowID() { return kSystemServiceRowID; }

    // Switches location services after an administrator's authorization. Switching off while the
    // device-locating service is on asks first, unless the request comes from that warning.
    void setService(bool enabled, bool fromAlert);

    // Registers for the location daemon's app-status notification, once; later calls only log.
    void registerAppStatusNotification();
    bool isAppStatusRegistered() const { return m_notifyToken != 0; }
    // The coalescing timer's target: rebuilds the list and merges it into the shown rows.
    void updateAppStatus();

    // Builds the app list from the location clients, off the GUI thread.
    QCoro::Task<LocationAppList> buildAppList();
    // The consent-change road: rebuilds the list and shows it as a whole. The completion, when
    // given, runs once the list is shown (or the build was overtaken by a newer one).
    QCoro::Task<> loadAppList(std::function<void()> completion = {}) override;
    // Brings a rebuilt list into the shown one: when the same apps stand in the same order, the
    // shown rows stay and only take the new switch states and recent-use marks; otherwise the
    // rebuilt list replaces them.
    void mergeAppList(const QList<LocationAppRow>& rows);

    // A row's switch action: sets the app's location authorization by its bundle identifier,
    // else by its path, off the GUI thread. `done` learns on the GUI thread whether the location
    // service took it; when it did, location-state observers are told once.
    QCoro::Task<> setAppAuthorization(bool enabled, std::optional<QString> bundleIdentifier, std::optional<QString> path,
                                      std::function<void(bool taken)> done);

    ServiceContentView contentView() override;

    // The page appeared: refreshes the System Services model and its `disabled` flag, carries out
    // a pending reveal, makes sure app status is followed and loads the list for the page. The
    // load is dropped when the page goes before it ends.
    Q_INVOKABLE void appear(QObject* page);
    // The footnote's link: shows the location privacy disclosure over the window (none: nothing).
    Q_INVOKABLE void presentDisclosure(QWindow* window);

signals:
    void isServiceEnabledChanged();
    void systemServicesImageChanged();
    void disclosureButtonTitleChanged();
    // The shown page brings the row with that identifier to its top.
    void scrollToRow(const QString& rowID);

private:
    enum class Publish { replace, merge };

    QCoro::Task<> readServiceState();
    // Stores a read of the switch unless a later one was stored; whether it set the System
    // Services' `disabled` (and so refreshed them).
    bool storeServiceState(bool enabled, quint64 ticket);
    QCoro::Task<> presentLocariWarning(bool enabled, bool fromAlert, std::shared_ptr<Platform::Authorization> authorization);
    QCoro::Task<> switchLocationServices(bool enabled, std::shared_ptr<Platform::Authorization> authorization);
    QCoro::Task<> publishServiceState(bool before);

    // Builds the list and publishes it unless a newer build started meanwhile, or the page it was
    // made for (when there is one) went away. The completion runs once this build or a newer one
    // has published.
    QCoro::Task<> refreshAppList(Publish publish, std::optional<QPointer<QObject>> page = std::nullopt,
                                 std::function<void()> completion = {});
    void replaceAppList(const QList<LocationAppRow>& rows);
    ApplicationItem* makeRow(const LocationAppRow& values);
    void onAppStatus();
    // Scrolls to the System Services row and opens the sheet for its key; whether it did.
    bool revealCheck(const std::optional<QString>& key);
    QCoro::Task<> loadDisclosureButtonTitle();
    // The page that asked for the warnings went: they go, answered as Cancel.
    void withdrawWarnings();

    quint64 m_notifyToken = 0;
    std::unique_ptr<Platform::Timer> m_updateAppStatusTimer;
    PrivacyLocationSystemService* m_systemService;
    QUrl m_systemServicesImage;
    bool m_isServiceEnabled = false;
    // The master switch's and the apps' writes, one at a time in the order made.
    SerialQueue m_writes;

    // Reads of the switch are numbered; an answer older than one already stored is dropped.
    quint64 m_stateTicket = 0;
    quint64 m_storedStateTicket = 0;
    // Builds are numbered; only the newest one is shown.
    LoadCompletions m_builds;
    QPointer<QObject> m_shownPage;
    // The warnings queued before turning off, while they may be up.
    QStringList m_warnings;
    QString m_disclosureButtonTitle;
    bool m_disclosureTitleAsked = false;
};
