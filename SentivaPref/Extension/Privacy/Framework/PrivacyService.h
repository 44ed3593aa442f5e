#pragma once

#include "ServiceContentView.h"

#include <QList>
#include <QObject>
#include <QtQml/qqmlregistration.h>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class AppListModel;
class ApplicationItem;

// The root of every privacy service: what the main list needs for a row, what the reveal router
// needs to find it, what the navigation stack needs to open it, and its published app list.
class PrivacyService : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("A privacy service is made by its provider.")
    Q_MOC_INCLUDE("Privacy/Framework/AppListModel.h")
    Q_PROPERTY(QString id READ id CONSTANT FINAL)
    Q_PROPERTY(QString name READ name CONSTANT FINAL)
    Q_PROPERTY(QString nameLocKey READ nameLocKey CONSTANT FINAL)
    Q_PROPERTY(QString icon READ iconUrl CONSTANT FINAL)
    Q_PROPERTY(QString iconTypeID READ iconTypeID CONSTANT FINAL)
    Q_PROPERTY(QStringList elementKey READ elementKeyList CONSTANT FINAL)
    Q_PROPERTY(bool hiddenWhenEmpty READ hiddenWhenEmpty CONSTANT FINAL)
    Q_PROPERTY(QString extensionID READ extensionIDText NOTIFY extensionIDChanged FINAL)
    Q_PROPERTY(bool hasExtensionID READ hasExtensionID NOTIFY extensionIDChanged FINAL)
    Q_PROPERTY(bool didLoad READ didLoad WRITE setDidLoad NOTIFY didLoadChanged FINAL)
    Q_PROPERTY(QString scrollToService READ scrollToServiceText NOTIFY scrollToServiceChanged FINAL)
    Q_PROPERTY(bool appListIsReady READ appListIsReady WRITE setAppListIsReady NOTIFY appListIsReadyChanged FINAL)
    Q_PROPERTY(QString labeledContent READ labeledContentText NOTIFY labeledContentChanged FINAL)
    Q_PROPERTY(QString subtitledContent READ subtitledContentText NOTIFY subtitledContentChanged FINAL)
    // The app list for views: follows appList by difference.
    Q_PROPERTY(AppListModel* appListModel READ appListModel CONSTANT FINAL)

public:
    // The icon of a service's row.
    struct IconSource {
        enum class Kind { utType, named, bundleID, iconType, none };
        Kind kind = Kind::none;
        QString value;

        static IconSource utType(QString typeIdentifier) { return {Kind::utType, std::move(typeIdentifier)}; }
        static IconSource named(QString iconName) { return {Kind::named, std::move(iconName)}; }
        static IconSource bundleID(QString bundleIdentifier) { return {Kind::bundleID, std::move(bundleIdentifier)}; }
        static IconSource iconType(QString typeIdentifier) { return {Kind::iconType, std::move(typeIdentifier)}; }
        static IconSource none() { return {}; }
        bool operator==(const IconSource&) const = default;
    };

    static const QString kKonsaAccessChanged;         // "com.orvane.konsa.access.changed"
    static const QString kApplicationBundleTypeID;    // "com.orvane.application-bundle"

    PrivacyService(const QString& nameLocKey, const IconSource& icon, bool hiddenWhenEmpty,
                   std::optional<QStringList> elementKey, std::optional<QString> extensionID = std::nullopt,
                   QObject* parent = nullptr);
    ~PrivacyService() override;

    const QString& id() const { return m_id; }
    const QString& name() const { return m_name; }
    const QString& nameLocKey() const { return m_nameLocKey; }
    const IconSource& iconSource() const { return m_iconSource; }
    // The URL QML draws the icon from ("image://serviceicon/…").
    QString iconUrl() const;
    // The icon's type; for an app's icon, the app's location, looked up when first asked for
    // (never while the pane is being made: that lookup may have to read every installed app).
    const QString& iconTypeID() const;
    const std::optional<QStringList>& elementKey() const { return m_elementKey; }
    bool hiddenWhenEmpty() const { return m_hiddenWhenEmpty; }

    const std::optional<QString>& extensionID() const { return m_extensionID; }
    void setExtensionID(const std::optional<QString>& extensionID);

    bool didLoad() const { return m_didLoad; }
    void setDidLoad(bool didLoad);
    const std::optional<QString>& scrollToService() const { return m_scrollToService; }
    void setScrollToService(const std::optional<QString>& key);
    bool appListIsReady() const { return m_appListIsReady; }
    void setAppListIsReady(bool ready);
    const std::optional<QString>& labeledContent() const { return m_labeledContent; }
    void setLabeledContent(const std::optional<QString>& text);
    const std::optional<QString>& subtitledContent() const { return m_subtitledContent; }
    void setSubtitledContent(const std::optional<QString>& text);
    // The rows; a service that makes them only once they are wanted makes them now.
    const QList<ApplicationItem*>& appList() const
    {
        rowsWanted();
        return m_appList;
    }
    void setAppList(const QList<ApplicationItem*>& list);
    AppListModel* appListModel() const { return m_appListModel; }

    // The service's page; an empty view unless a service has one.
    Q_INVOKABLE virtual ServiceContentView contentView();
    // Reloads the app list. The completion, when given, runs once the reload has finished (the
    // base does nothing and never runs it).
    virtual QCoro::Task<> loadAppList(std::function<void()> completion = {});
    virtual bool isAppListEmpty() const { return false; }

protected:
    // Someone reads the rows. A service that makes its rows only for a page that shows them
    // makes them now; the base has them all the time.
    virtual void rowsWanted() const {}
    // The rows as they are, made or not.
    const QList<ApplicationItem*>& madeRows() const { return m_appList; }
    // Rows that left the list: deleted a while later, once the views have let go of their
    // delegates too.
    void retireRows(const QList<ApplicationItem*>& rows);
    // Retires the rows of an earlier list that the current list no longer holds.
    void retireRowsLeaving(const QList<ApplicationItem*>& earlier);

signals:
    void extensionIDChanged();
    void didLoadChanged(bool didLoad);
    void scrollToServiceChanged();
    void appListIsReadyChanged();
    void labeledContentChanged();
    void subtitledContentChanged();
    void appListChanged();
    // isAppListEmpty() may have changed while no row was made.
    void appListEmptinessChanged();

private:
    QStringList elementKeyList() const { return m_elementKey.value_or(QStringList()); }
    QString extensionIDText() const { return m_extensionID.value_or(QString()); }
    bool hasExtensionID() const { return m_extensionID.has_value(); }
    QString scrollToServiceText() const { return m_scrollToService.value_or(QString()); }
    QString labeledContentText() const { return m_labeledContent.value_or(QString()); }
    QString subtitledContentText() const { return m_subtitledContent.value_or(QString()); }

    quint64 m_notifyToken = 0;
    QString m_id;
    QString m_name;
    QString m_nameLocKey;
    IconSource m_iconSource;
    std::optional<QStringList> m_elementKey;
    bool m_hiddenWhenEmpty = false;
    mutable std::optional<QString> m_iconTypeID;
    std::optional<QString> m_extensionID;
    bool m_didLoad = false;
    std::optional<QString> m_scrollToService;
    bool m_appListIsReady = false;
    std::optional<QString> m_labeledContent;
    std::optional<QString> m_subtitledContent;
    QList<ApplicationItem*> m_appList;
    AppListModel* m_appListModel = nullptr;
};
