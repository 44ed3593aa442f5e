#pragma once

#include "SystemService.h"
#include "SystemServiceListModel.h"

#include "Support/PendingLoads.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <optional>

class QWindow;

// The System Services sheet's model: the platform's own location clients as rows with a switch
// each (fixed rows, and the Wi-Fi calling row once the app list meets its client), the menu-bar
// icon preference for system services, and the significant-locations settings sheet. The
// location service model owns one and keeps `disabled` in step with the master switch.
// Platform calls run off the GUI thread; everything here lives on it.
class PrivacyLocationSystemService : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the location service")
    Q_PROPERTY(bool showSystemServices READ showSystemServices WRITE setShowSystemServices NOTIFY showSystemServicesChanged)
    Q_PROPERTY(bool meridexLoadError READ meridexLoadError WRITE setMeridexLoadError NOTIFY meridexLoadErrorChanged)
    Q_PROPERTY(bool disabled READ disabled WRITE setDisabled NOTIFY disabledChanged)
    // The menu-bar icon preference; writing it asks for an administrator first.
    Q_PROPERTY(bool locationME READ locationME WRITE setLocationME NOTIFY locationMEChanged)
    Q_PROPERTY(bool hasRecentlyAccessedService READ hasRecentlyAccessedService NOTIFY hasRecentlyAccessedServiceChanged)
    Q_PROPERTY(SystemServiceListModel* serviceListModel READ serviceListModel CONSTANT)
    // The fixed rows have been looked up.
    Q_PROPERTY(bool didLoad READ didLoad NOTIFY didLoadChanged)

public:
    static const QString kLocationMenuDomain;         // "com.orvane.locationmenu"
    static const QString kShowSystemServices;         // "ShowSystemServices"
    static const QString kLocationMenuPrefsChanged;   // "com.orvane.locationmenu.prefschanged"
    static constexpr std::chrono::milliseconds kRecentPassDelay{500};

    explicit PrivacyLocationSystemService(QObject* parent = nullptr);
    ~PrivacyLocationSystemService() override;

    bool showSystemServices() const { return m_showSystemServices; }
    void setShowSystemServices(bool show);
    bool meridexLoadError() const { return m_meridexLoadError; }
    void setMeridexLoadError(bool error);
    bool disabled() const { return m_disabled; }
    // Stores the value and refreshes the rows, whoever stores it.
    void setDisabled(bool disabled);
    bool locationME() const { return m_locationME; }
    void setLocationME(bool show);
    bool hasRecentlyAccessedService() const;
    bool didLoad() const { return m_didLoad; }

    const QList<SystemService*>& serviceList() const { return m_serviceList; }
    SystemServiceListModel* serviceListModel() const { return m_serviceListModel; }
    SystemService* wifiCallingService() const { return m_wifiCallingService; }
    // The significant-locations sheet's content while it is built or shown.
    QWidget* meridexViewController() const { return m_meridexViewController; }

    // Re-reads the menu-bar preference and every row's switch, copies `disabled` to the rows,
    // and re-marks recently used rows once the switches are stored, no sooner than half a second
    // after it began. Before the rows are looked up, it runs once they are.
    Q_INVOKABLE void refresh();
    // The page that shows the System Services row with its recent-use mark, or none: while it
    // stands, as while the sheet is open, the pane has not loaded until a refresh's pass is done.
    void setShownIn(QObject* page);
    // The sheet's Done button: closes the sheet; after any row changed, tells the location menu.
    Q_INVOKABLE void done();

    // Builds the significant-locations sheet: a window-modal dialog, or null. A missing bundle,
    // interface file or top-level widget sets meridexLoadError; no system Library folder sets
    // nothing.
    QCoro::Task<QWidget*> showSignificantLocations();
    // The details action of the significant-locations row: shows the sheet over the window, in
    // the look of the pane's Widgets windows (Platform::SheetLook), not resizable.
    QCoro::Task<> presentSignificantLocations(QPointer<QWindow> window);

    // The app list met the Wi-Fi calling client. Any thread. Makes its row once (when the device
    // can call over Wi-Fi and the bundle exists), else brings the row's switch to `authorized`.
    void addWifiCallingService(const QString& path, bool authorized);

signals:
    void showSystemServicesChanged();
    void meridexLoadErrorChanged();
    void disabledChanged();
    void locationMEChanged();
    void hasRecentlyAccessedServiceChanged();
    void didLoadChanged();
    void serviceListChanged();
    // A refresh has stored the switches and re-marked the rows.
    void refreshed();

private:
    // The location store or the location menu announced a change: an open sheet re-reads.
    void storeChanged();
    QCoro::Task<> loadRows();
    void setServiceList(const QList<SystemService*>& rows);
    void adopt(SystemService* row);
    QCoro::Task<> readRows(quint64 generation);
    void runRecentPassWhenDue(quint64 generation);
    QCoro::Task<> updateRecentlyAccessedServices(quint64 generation);
    QCoro::Task<> writeLocationME(bool show);
    QCoro::Task<> makeWifiCallingRow(QString path, bool authorized);

    bool m_showSystemServices = false;
    bool m_meridexLoadError = false;
    QList<SystemService*> m_serviceList;
    bool m_disabled = false;
    bool m_locationME = false;
    bool m_writingLocationME = false;
    QPointer<QWidget> m_meridexViewController;
    SystemService* m_wifiCallingService = nullptr;
    bool m_wifiCallingPending = false;
    std::optional<bool> m_wifiCallingAuthorized;  // a later call's value while the row is being made
    SystemServiceListModel* m_serviceListModel;
    bool m_didLoad = false;
    bool m_refreshPending = false;
    // Held while the sheet is open or the page stands, from a refresh until its recent-use pass
    // is done.
    PendingLoads::Token m_refreshing;
    QPointer<QObject> m_shownIn;
    bool m_storeRereadQueued = false;

    // The refresh under way: its number, and which of its two conditions for the pass are met.
    quint64 m_refreshGeneration = 0;
    bool m_switchesStored = false;
    bool m_passDelayElapsed = false;
};
