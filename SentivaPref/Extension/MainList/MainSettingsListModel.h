#pragma once

#include "MainListDestination.h"
#include "Support/PendingLoads.h"
#include "Support/ScrollNavKey.h"

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include "Support/AlertManager.h"
#include "Authentication/AuthenticationWindowHost.h"
#include "Privacy/Location/LocationAccessReportService.h"
#include "Privacy/OtherSettings/Blocklist/BlocklistService.h"
#include "Privacy/OtherSettings/CloudSearchReportService.h"
#include "Privacy/OtherSettings/OrvaneIntelligenceReportService.h"
#include "Privacy/OtherSettings/PrivacyNudityDetectionService.h"
#include "Privacy/Framework/PrivacyService.h"
#include "Privacy/Framework/PrivacyServicesProvider.h"
#include "Security/SecurityItemsManager.h"
#include "SentivaModel.h"

#include <QQuickItem>

class QWindow;

// The decisions of the pane's main list: which sections and rows it shows, what a row does,
// what the navigation stack shows for each value of the pane model's navigation path, and the
// one-shot requests a reveal leaves in the pane model (scroll, switch to another extension).
// The view (MainSettingsList.qml) declares one inside its root item and follows it.
class MainSettingsListModel : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(Sentiva::Model* sharedModel READ sharedModel WRITE setSharedModel NOTIFY sharedModelChanged FINAL)
    Q_PROPERTY(PrivacyServicesProvider* privacyProvider READ privacyProvider NOTIFY sharedModelChanged FINAL)
    Q_PROPERTY(PrivacyNudityDetectionService* nudityDetectionService READ nudityDetectionService NOTIFY sharedModelChanged FINAL)
    Q_PROPERTY(BlocklistService* blocklistService READ blocklistService NOTIFY sharedModelChanged FINAL)
    Q_PROPERTY(OrvaneIntelligenceReportService* orvaneIntelligenceReport READ orvaneIntelligenceReport NOTIFY sharedModelChanged FINAL)
    Q_PROPERTY(CloudSearchReportService* cloudSearchReport READ cloudSearchReport NOTIFY sharedModelChanged FINAL)
    Q_PROPERTY(LocationAccessReportService* locationAccessReport READ locationAccessReport NOTIFY sharedModelChanged FINAL)
    Q_PROPERTY(AlertManager* alertManager READ alertManager CONSTANT FINAL)
    // The security rows' manager: the shared one unless another was given.
    Q_PROPERTY(SecurityItemsManager* securityItemsManager READ securityItemsManager WRITE setSecurityItemsManager
                   NOTIFY securityItemsManagerChanged FINAL)
    Q_PROPERTY(AuthenticationWindowHost* authenticationWindowHost READ authenticationWindowHost CONSTANT FINAL)
    Q_PROPERTY(QString regionCode READ regionCode NOTIFY sharedModelChanged FINAL)
    // The scroll reader of the form: an object with a function scrollToIdentity(identity).
    Q_PROPERTY(QObject* scrollProxy READ scrollProxy WRITE setScrollProxy NOTIFY scrollProxyChanged FINAL)

    // ---- what the form shows ----
    Q_PROPERTY(bool vyndoEnabled READ vyndoEnabled NOTIFY vyndoEnabledChanged FINAL)
    Q_PROPERTY(QString placardSubtitle READ placardSubtitle CONSTANT FINAL)
    Q_PROPERTY(QList<PrivacyService*> locationSectionServices READ locationSectionServices NOTIFY sectionServicesChanged FINAL)
    Q_PROPERTY(QList<PrivacyService*> subtitledSectionServices READ subtitledSectionServices NOTIFY sectionServicesChanged FINAL)
    Q_PROPERTY(bool showsSensitiveContent READ showsSensitiveContent NOTIFY contentChanged FINAL)
    Q_PROPERTY(QString sensitiveContentTooltip READ sensitiveContentTooltip NOTIFY contentChanged FINAL)
    Q_PROPERTY(bool showsBlocklist READ showsBlocklist NOTIFY contentChanged FINAL)
    Q_PROPERTY(bool showsReportSection READ showsReportSection NOTIFY contentChanged FINAL)
    Q_PROPERTY(bool showsIntelligenceReportRow READ showsIntelligenceReportRow NOTIFY contentChanged FINAL)
    Q_PROPERTY(QString intelligenceReportState READ intelligenceReportState NOTIFY contentChanged FINAL)
    Q_PROPERTY(bool showsCloudSearchRow READ showsCloudSearchRow NOTIFY contentChanged FINAL)
    Q_PROPERTY(QString cloudSearchState READ cloudSearchState NOTIFY contentChanged FINAL)
    Q_PROPERTY(bool showsLocationAccessReportRow READ showsLocationAccessReportRow NOTIFY contentChanged FINAL)
    Q_PROPERTY(QString locationAccessReportState READ locationAccessReportState NOTIFY contentChanged FINAL)
    Q_PROPERTY(QString securityHelpUrl READ securityHelpUrl CONSTANT FINAL)
    Q_PROPERTY(QString advancedHelpUrl READ advancedHelpUrl CONSTANT FINAL)
    // Everything the pane shows has loaded (PendingLoads): the sections have their final places.
    Q_PROPERTY(bool paneLoaded READ paneLoaded NOTIFY paneLoadedChanged FINAL)

public:
    enum class ServiceViewStyle { labeled, subtitled };
    Q_ENUM(ServiceViewStyle)

    // Where a link goes: handled by the pane, or opened by the system.
    enum class LinkResult { handled, systemAction };
    Q_ENUM(LinkResult)

    static const QString kHelpBook;            // "com.orvane.dovrahelp"
    static const QString kPrivacyHelpAnchor;   // the privacy overview
    static const QString kSecurityHelpAnchor;  // the security settings topic
    static const QString kAdvancedHelpAnchor;  // the Advanced sheet's topic

    // The view identity of a scroll target: the service id, or "ScrollNavKey.<case>".
    static QString viewIdentity(const ScrollNavKey& key);
    static QString helpUrl(const QString& anchor);

    explicit MainSettingsListModel(QObject* parent = nullptr);
    // Bound to that pane model at once (tests).
    explicit MainSettingsListModel(Sentiva::Model* model, QObject* parent = nullptr);
    ~MainSettingsListModel() override;

    void classBegin() override {}
    void componentComplete() override;

    Sentiva::Model* sharedModel() const { return m_model; }
    void setSharedModel(Sentiva::Model* model);
    PrivacyServicesProvider* privacyProvider() const;
    PrivacyNudityDetectionService* nudityDetectionService() const { return m_nudityDetectionService; }
    BlocklistService* blocklistService() const { return m_blocklistService; }
    OrvaneIntelligenceReportService* orvaneIntelligenceReport() const { return m_orvaneIntelligenceReport; }
    CloudSearchReportService* cloudSearchReport() const { return m_cloudSearchReport; }
    LocationAccessReportService* locationAccessReport() const { return m_locationAccessReport; }
    AlertManager* alertManager() const;
    SecurityItemsManager* securityItemsManager() const;
    void setSecurityItemsManager(SecurityItemsManager* manager);
    AuthenticationWindowHost* authenticationWindowHost() const { return m_authenticationWindowHost; }
    const QString& regionCode() const { return m_regionCode; }
    QObject* scrollProxy() const { return m_scrollProxy; }
    void setScrollProxy(QObject* proxy);

    bool vyndoEnabled() const { return m_vyndoEnabled; }
    QString placardSubtitle() const;
    const QList<PrivacyService*>& locationSectionServices() const { return m_locationSectionServices; }
    const QList<PrivacyService*>& subtitledSectionServices() const { return m_subtitledSectionServices; }
    bool showsSensitiveContent() const;
    QString sensitiveContentTooltip() const;
    bool showsBlocklist() const;
    bool showsReportSection() const;
    bool showsIntelligenceReportRow() const;
    QString intelligenceReportState() const;
    bool showsCloudSearchRow() const;
    QString cloudSearchState() const;
    bool showsLocationAccessReportRow() const;
    QString locationAccessReportState() const;
    QString securityHelpUrl() const { return helpUrl(kSecurityHelpAnchor); }
    QString advancedHelpUrl() const { return helpUrl(kAdvancedHelpAnchor); }
    bool paneLoaded() const;

    // ---- rows ----
    // A service row: switches the host to the service's extension when it names one, else
    // pushes the service's id.
    Q_INVOKABLE void activateServiceRow(PrivacyService* service);
    // A plain link or status row: always pushes the id.
    Q_INVOKABLE void pushServiceID(const QString& id);
    // A security row: pushes its type, or asks the host (through the pane model) to switch to the
    // settings extension it stands for.
    Q_INVOKABLE void activateSecurityItem(SecurityItem* item);
    // A page that leads to a further page of its own (a page that declares a `navigator`
    // property gets this list in it): pushes that page, showing the model, with that title.
    Q_INVOKABLE void pushPage(const QUrl& source, QObject* model, const QString& title);
    // The stack's back button.
    Q_INVOKABLE void pop();
    Q_INVOKABLE void showAdvancedSheet();

    // ---- the navigation stack ----
    // The destination for one value of the navigation path.
    MainListDestination destination(const QVariant& value) const;
    Q_INVOKABLE MainListDestination destinationAt(int index) const;
    // Called by the view when the path changed: how many pages above the form stay. Pages past
    // that are popped, and destinationAt() of the rest of the path is pushed.
    Q_INVOKABLE int syncStack();
    // Makes the page of a destination under a parent item (null for an empty destination).
    QQuickItem* createPage(const MainListDestination& destination, QQuickItem* parentItem);
    Q_INVOKABLE QQuickItem* createPageAt(int index, QQuickItem* parentItem) { return createPage(destinationAt(index), parentItem); }
    Q_INVOKABLE QString titleAt(int index) const { return destinationAt(index).title; }
    Q_INVOKABLE int pathLength() const;

    // ---- reveal requests ----
    void scroll(const ScrollNavKey& key, QObject* proxy);
    void switchToSubpane();

    // ---- lifecycle ----
    // The list came on screen: register the window host, carry out a pending scroll and switch.
    Q_INVOKABLE void appear();
    Q_INVOKABLE void disappear();
    // The form is shown again (the list came on screen with no page over it, or Back returned to
    // it): the load task re-reads the report rows, once per showing.
    Q_INVOKABLE void formShown();
    // Refreshes the sensitive-content service, the intelligence report and the cloud-search
    // report, one after the other.
    QCoro::Task<> refreshReportRows();

    // ---- links ----
    LinkResult handleURL(const QString& url);
    // Hands a link of the pane's texts to the handler; what it does not handle goes to the system.
    Q_INVOKABLE void openLink(const QString& url);
    // The window the list is shown in, or null.
    QWindow* currentWindow() const;
    static void presentPrivacyDisclosure(QWindow* window, const QStringList& identifiers);

signals:
    void sharedModelChanged();
    void scrollProxyChanged();
    void securityItemsManagerChanged();
    // Each list and flag announces only its own changes, so that the rows are remade only when
    // their list changed.
    void contentChanged();
    void vyndoEnabledChanged();
    void sectionServicesChanged();
    // The load task finished.
    void loaded();
    void paneLoadedChanged();

private:
    void bind();
    void rebuildContent();
    // Rebuilds the content on the next turn of the event loop, once however many changes came.
    void scheduleRebuild();

    QPointer<Sentiva::Model> m_model;
    bool m_complete = false;
    bool m_bound = false;
    PrivacyNudityDetectionService* m_nudityDetectionService = nullptr;
    BlocklistService* m_blocklistService = nullptr;
    OrvaneIntelligenceReportService* m_orvaneIntelligenceReport = nullptr;
    CloudSearchReportService* m_cloudSearchReport = nullptr;
    LocationAccessReportService* m_locationAccessReport = nullptr;
    AuthenticationWindowHost* m_authenticationWindowHost;
    QString m_regionCode;
    QPointer<QObject> m_scrollProxy;
    bool m_vyndoEnabled = false;
    QList<PrivacyService*> m_locationSectionServices;
    QList<PrivacyService*> m_subtitledSectionServices;
    mutable QPointer<SecurityItemsManager> m_securityItemsManager;
    QVariantList m_shownPath;
    PendingLoads::Token m_rebuildQueued;  // held while a rebuild is queued
};
