#pragma once

#include "DropItemProvider.h"
#include "KonsaRecord.h"
#include "KonsaServiceBase.h"
#include "KonsaWrites.h"
#include "PrivacyServicesProvider.h"
#include "Support/PendingLoads.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QTimer>
#include <QUrl>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>

class OpenPanelPresenter;

// A privacy service over one consent service of the consent database: one row per app that has
// a record for it, a switch per row, and, when the service supports it, adding apps (open panel
// or drop) and removing them. The list follows the shared provider's record map.
class KonsaService : public KonsaServiceBase {
    Q_OBJECT
    Q_MOC_INCLUDE("Privacy/Framework/OpenPanelPresenter.h")
    Q_PROPERTY(QString konsaID READ konsaID CONSTANT)
    Q_PROPERTY(bool requiresAdmin READ requiresAdmin CONSTANT)
    Q_PROPERTY(bool supportsAddDeleteAction READ supportsAddDeleteAction CONSTANT)
    Q_PROPERTY(bool usesSectionLayout READ usesSectionLayout CONSTANT)
    Q_PROPERTY(QStringList selection READ selectionList NOTIFY selectionChanged)
    Q_PROPERTY(bool canRemoveSelection READ canRemoveSelection NOTIFY canRemoveSelectionChanged)
    Q_PROPERTY(bool showDragOutline READ showDragOutline WRITE setShowDragOutline NOTIFY showDragOutlineChanged)
    Q_PROPERTY(OpenPanelPresenter* openPanel READ openPanel CONSTANT)

public:
    using RecordMap = PrivacyServicesProvider::RecordMap;
    // Applied to every new row; returning null drops the row.
    using AugmentAppItem = std::function<ApplicationItem*(ApplicationItem* item)>;
    // Told whether a consent write was taken by the database.
    using ToggleDone = std::function<void(bool succeeded)>;

    static constexpr std::chrono::milliseconds kRecordsDebounce{250};
    static inline const QString kSettingsApplicationBundleID = QStringLiteral("com.orvane.zemvar");

    KonsaService(const QString& konsaID, const QString& nameLocKey, const IconSource& icon, bool promptToQuitRunningApps,
                 bool hiddenWhenEmpty, std::optional<QStringList> elementKey, AugmentAppItem augmentAppItem,
                 bool requiresAdmin, bool supportsAddDeleteAction, bool usesSectionLayout, QObject* parent = nullptr);
    // The same without augmenting rows.
    KonsaService(const QString& konsaID, const QString& nameLocKey, const IconSource& icon, bool promptToQuitRunningApps,
                 bool hiddenWhenEmpty, std::optional<QStringList> elementKey, bool requiresAdmin,
                 bool supportsAddDeleteAction, bool usesSectionLayout, QObject* parent = nullptr);
    ~KonsaService() override;

    // A generic consent service from one entry of the service list, or null (with the reason
    // logged) when a required key is missing.
    static KonsaService* fromEntry(const QVariantMap& entry);

    const QString& konsaID() const { return m_konsaID; }
    bool requiresAdmin() const { return m_requiresAdmin; }
    bool supportsAddDeleteAction() const { return m_supportsAddDeleteAction; }
    bool usesSectionLayout() const { return m_usesSectionLayout; }

    // ---- selection of the editable list (app paths) -------------------------------------
    const QSet<QString>& selection() const { return m_selection; }
    void setSelection(const QSet<QString>& selection);
    // A click on a row: alone, adding or removing it (control), or extending to it (shift).
    // Rows of managed records are not selectable.
    Q_INVOKABLE void selectRow(int row, int modifiers = 0);
    Q_INVOKABLE void clearSelection() { setSelection({}); }
    // Whether a selected row can be removed.
    bool canRemoveSelection() const;

    // True while a file is dragged over the editable list; turning it on brings the settings
    // application to the front.
    bool showDragOutline() const { return m_showDragOutline; }
    void setShowDragOutline(bool show);

    OpenPanelPresenter* openPanel() const;

    // ---- changes ------------------------------------------------------------------------
    // Grants or revokes the app's consent off the GUI thread, then offers to quit the app when
    // the service prompts to. Returns at once; `done` learns on the GUI thread whether the
    // database took the change.
    virtual void toggle(const QString& konsaID, bool enabled, const QString& path, ToggleDone done = {});
    // Rebuilds the list when this service's records differ between the two maps.
    virtual void loadAppListIfNeeded(const RecordMap& previous, const RecordMap& current);
    // The buttons of the editable list.
    Q_INVOKABLE void add();
    Q_INVOKABLE void remove();
    // Enables every dropped application or executable.
    QCoro::Task<> onDrop(QList<DropItemProvider> providers);
    // The drop target's action: authorization first when the service requires it, then onDrop.
    void performDrop(QList<DropItemProvider> providers);
    Q_INVOKABLE void dropUrls(const QList<QUrl>& urls);

    ServiceContentView contentView() override;
    bool isAppListEmpty() const override;
    // The page's start: its rows are wanted from now on, and made off the GUI thread.
    Q_INVOKABLE void loadAppListIfNotLoaded();

signals:
    void selectionChanged();
    void canRemoveSelectionChanged();
    void showDragOutlineChanged();

protected:
    // Rows are made for a page that shows them: until the page opens or someone reads the rows, a
    // change of the records only notes that the rows are due. Reading them makes them at once.
    void rowsWanted() const override;
    bool rowsAreWanted() const { return m_rowsWanted; }
    // The delivered records give rows that were not made yet: the list is ready to be made, and
    // shows as loading again once its page asks for it.
    void setRowsDue();
    // Makes the rows the delivered records give: at once, or with the slow part off the GUI
    // thread. A service with rows of its own makes those.
    virtual void makeRows(bool now);
    // Starts making the rows unless they are wanted already.
    void wantRows(bool now);
    // The receiver of the record subscription: the previous and the current map.
    void recordsSink(const RecordMap& previous, const RecordMap& current);
    // A row for one path record, with its switch action and (when rows can be removed) its
    // forget action installed, after augmentAppItem; null when augmentAppItem dropped it.
    ApplicationItem* makeAppItem(const KonsaRecord& record, const QString& displayName);
    // The stored records behind the row of an app, as the page shows them: a change of the row
    // reaches each of them. None for an app the page does not show.
    KonsaWrites::ShownRecords shownRecords(const QString& konsaID, const QString& path) const;

    // What the service's augmentAppItem needs to know of the listed apps: app path -> fact. The
    // reader runs once per list build, off the GUI thread, beside the reading of the apps' names;
    // a shown row whose fact changed is made anew. None (the default): no facts.
    using RowFacts = QHash<QString, QVariant>;
    using RowFactsReader = std::function<RowFacts(const QStringList& paths)>;
    virtual RowFactsReader rowFactsReader() const { return {}; }
    // The fact of an app in the list build under way; what augmentAppItem reads.
    QVariant rowFact(const QString& path) const { return m_buildFacts.value(path); }

private:
    void recordsChanged();
    void readingChanged();
    void deliverRecords();
    // The apps a list build shows, worked out from the records alone.
    struct ListedApp {
        QString path;
        QString name;      // its display name
        qsizetype record;  // the record its row is built from
    };
    struct Listing {
        QList<ListedApp> order;                  // in the list's order
        QHash<QString, qsizetype> firstRecord;   // path -> the record its row is built from
        RowFacts facts;
    };
    // Safe off the GUI thread: `known` gives the names of apps already shown.
    static Listing listApps(const QList<KonsaRecord>& records, const QHash<QString, QString>& known,
                            const RowFactsReader& readFacts);
    QCoro::Task<> rebuildAppList(QList<KonsaRecord> records, bool now = false);
    // Whether the records give a row: one of an application path.
    static bool hasAppRecord(const QList<KonsaRecord>& records);
    void publishAppList(const QList<ApplicationItem*>& rows, QList<KonsaRecord> records, QHash<QString, qsizetype> recordAt);
    void installSwitchAction(ApplicationItem* row);
    QCoro::Task<> applyToggle(QString konsaID, bool enabled, QString path, ToggleDone done);
    QCoro::Task<> forget(QString path);
    void presentOpenPanel();
    // Runs the step now, or after an administrator authorized it when the service requires
    // one; a refused authorization runs nothing.
    void withAdminAuthorization(std::function<void()> step);
    QStringList selectionList() const;

    const QString m_konsaID;
    const AugmentAppItem m_augmentAppItem;
    const bool m_requiresAdmin;
    const bool m_supportsAddDeleteAction;
    const bool m_usesSectionLayout;
    QSet<QString> m_selection;
    QString m_selectionAnchor;
    bool m_showDragOutline = false;

    QMetaObject::Connection m_cancellable;
    QMetaObject::Connection m_readingWatch;
    QTimer m_recordsDebounce;
    // Held from a change of the record map until it was delivered.
    PendingLoads::Token m_recordsLoading;
    RecordMap m_deliveredRecords;
    bool m_rowsWanted = false;
    bool m_rowsDue = false;  // delivered records whose rows were not made
    // The records the shown rows were built from, and where each app's record sits among them:
    // a row whose record did not change is kept.
    QList<KonsaRecord> m_rowRecordList;
    QHash<QString, qsizetype> m_rowRecordAt;
    // The facts the shown rows were built with, and those of the build under way.
    RowFacts m_rowFacts;
    RowFacts m_buildFacts;
    quint64 m_buildGeneration = 0;
};
