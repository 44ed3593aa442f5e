/*
 * Holds the values that a service's row and page bind to, with setters that signal only a real
 * change. The constructor fixes id, name and icon; the other values are filled in later.
 * setAppList() stores the rows and passes them to the AppListModel, so both hold the same rows in
 * the same order. A consent change calls the virtual loadAppList(), which does nothing here and is
 * there for subclasses to override. Rows that left the list go through retireRows(), which deletes
 * them after a delay.
 */
#include "PrivacyService.h"

#include "AppListModel.h"
#include "Privacy/Framework/Rows/ApplicationItem.h"
#include "Support/Localization.h"
#include "Support/PaneBundle.h"
#include "Platform/NotificationCenter.h"
#include "Platform/Platform.h"
#include "Platform/Workspace.h"

#include <QPointer>
#include <QSet>
#include <QTimer>
#include <QUrl>

const QString PrivacyService::kKonsaAccessChanged = QStringLiteral("com.orvane.konsa.access.changed");
const QString PrivacyService::kApplicationBundleTypeID = QStringLiteral("com.orvane.application-bundle");

// The localization key doubles as the id that the provider's serviceWithID() compares, so a
// changed key also changes how the service is found.
PrivacyService::PrivacyService(const QString& nameLocKey, const IconSource& icon, bool hiddenWhenEmpty,
                               std::optional<QStringList> elementKey, std::optional<QString> extensionID,
                               QObject* parent)
    : QObject(parent)
    , m_id(nameLocKey)
    , m_name(localized(nameLocKey))
    , m_nameLocKey(nameLocKey)
    , m_iconSource(icon)
    , m_elementKey(std::move(elementKey))
    , m_hiddenWhenEmpty(hiddenWhenEmpty)
    , m_extensionID(std::move(extensionID))
    , m_appListModel(new AppListModel(this))
{
    // Any consent change may change this service's apps.
    m_notifyToken = Platform::systemCenter().addObserver(kKonsaAccessChanged, this,
                                                        [this](const QString&, const QVariantMap&) { loadAppList(); });
}

PrivacyService::~PrivacyService() = default;

const QString& PrivacyService::iconTypeID() const
{
    if (m_iconTypeID)
        return *m_iconTypeID;
    switch (m_iconSource.kind) {
    case IconSource::Kind::utType:
    case IconSource::Kind::iconType:
        m_iconTypeID = m_iconSource.value;
        break;
    case IconSource::Kind::named:
        m_iconTypeID = kPaneBundleIdentifier + QLatin1Char('.') + m_iconSource.value;
        break;
    case IconSource::Kind::bundleID: {
        const QString path = Platform::workspace().applicationPath(m_iconSource.value);
        m_iconTypeID = path.isEmpty() ? QString() : QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded);
        break;
    }
    case IconSource::Kind::none:
        m_iconTypeID = kApplicationBundleTypeID;
        break;
    }
    return *m_iconTypeID;
}

QString PrivacyService::iconUrl() const
{
    // Indexed by the enum's number, so the order must follow IconSource::Kind: bundleID is 2 and
    // gives "bundle".
    static const char* const kinds[] = {"type", "named", "bundle", "icontype", "none"};
    const QString value = m_iconSource.kind == IconSource::Kind::none ? kApplicationBundleTypeID : m_iconSource.value;
    // Encoding turns a slash in the value into "%2F", which keeps it one URL segment. Both values
    // go into a single arg() call, since a second call would take that "%2" for a placeholder.
    return QStringLiteral("image://serviceicon/%1/%2")
        .arg(QLatin1String(kinds[int(m_iconSource.kind)]), QString::fromUtf8(QUrl::toPercentEncoding(value)));
}

// Unset and empty differ here, though QML reads "" for both; the signal is still needed for
// hasExtensionID.
void PrivacyService::setExtensionID(const std::optional<QString>& extensionID)
{
    if (m_extensionID == extensionID)
        return;
    m_extensionID = extensionID;
    emit extensionIDChanged();
}

void PrivacyService::setDidLoad(bool didLoad)
{
    if (m_didLoad == didLoad)
        return;
    m_didLoad = didLoad;
    emit didLoadChanged(didLoad);
}

void PrivacyService::setScrollToService(const std::optional<QString>& key)
{
    if (m_scrollToService == key)
        return;
    m_scrollToService = key;
    emit scrollToServiceChanged();
}

void PrivacyService::setAppListIsReady(bool ready)
{
    if (m_appListIsReady == ready)
        return;
    m_appListIsReady = ready;
    emit appListIsReadyChanged();
}

void PrivacyService::setLabeledContent(const std::optional<QString>& text)
{
    if (m_labeledContent == text)
        return;
    m_labeledContent = text;
    emit labeledContentChanged();
}

void PrivacyService::setSubtitledContent(const std::optional<QString>& text)
{
    if (m_subtitledContent == text)
        return;
    m_subtitledContent = text;
    emit subtitledContentChanged();
}

// Compares pointers and their order, so a row whose own content changed is no change here. The
// model is updated before the signal, so listeners find both in step. Dropped rows are not deleted
// here.
void PrivacyService::setAppList(const QList<ApplicationItem*>& list)
{
    if (m_appList == list)
        return;
    m_appList = list;
    m_appListModel->setRows(list);
    emit appListChanged();
}

// Call it after the new list is set. With A, B, C earlier and B, D now, A and C are retired.
void PrivacyService::retireRowsLeaving(const QList<ApplicationItem*>& earlier)
{
    const QSet<ApplicationItem*> kept(m_appList.cbegin(), m_appList.cend());
    QList<ApplicationItem*> gone;
    for (ApplicationItem* row : earlier) {
        if (!kept.contains(row))
            gone.append(row);
    }
    retireRows(gone);
}

void PrivacyService::retireRows(const QList<ApplicationItem*>& rows)
{
    if (rows.isEmpty())
        return;
    // Guarded pointers, because a row may be deleted by someone else before the timer fires.
    QList<QPointer<ApplicationItem>> retired;
    retired.reserve(rows.size());
    for (ApplicationItem* row : rows)
        retired.append(row);
    // A list view drops the delegates of removed rows when it next lays itself out.
    QTimer::singleShot(std::chrono::seconds(1), this, [retired] {
        for (const QPointer<ApplicationItem>& row : retired) {
            if (row)
                row->deleteLater();
        }
    });
}

ServiceContentView PrivacyService::contentView()
{
    return {};
}

QCoro::Task<> PrivacyService::loadAppList(std::function<void()> completion)
{
    Q_UNUSED(completion);
    // This statement makes the body a coroutine; without it a task would have to be returned by
    // hand.
    co_return;
}
