/*
 * Holds the state of one list row and turns user changes into callback calls. The user setters
 * store the new value, mark the row as processing and pass the callback a completion that clears
 * the mark; the raw setters store and signal without calling back. The other setters signal after
 * storing, and only on a real change, so handlers read the new value. Both lock getters are
 * computed from these fields, so a setter that touches one of their inputs also emits
 * locksChanged.
 */
#include "PrivacyItem.h"

#include "Support/AppIconProvider.h"
#include "Support/Logging.h"

#include <QCoreApplication>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <memory>

PrivacyItem::PrivacyItem(const QString& name, const QUrl& image, const RowValues& values, QObject* parent)
    : QObject(parent),
      m_name(name),
      m_whiteListed(values.whiteListed),
      m_missing(values.missing),
      m_image(image),
      m_detailsButtonTitle(values.detailsButtonTitle),
      m_allowStandardUserToSetSystemService(values.allowStandardUserToSetSystemService),
      m_hideControl(values.hideControl),
      m_controlType(values.controlType),
      m_recentlyAccessed(values.recentlyAccessed),
      m_status(values.status),
      m_enabled(values.enabled),
      m_privacyState(values.privacyState),
      m_privacyStateBeforeChange(values.privacyState),
      m_detailsButtonAlwaysEnabled(values.detailsButtonAlwaysEnabled)
{
}

PrivacyItem::PrivacyItem(const QString& name, AppIcon image, const RowValues& values, QObject* parent)
    : PrivacyItem(name, QUrl(), values, parent)
{
    // The delegated constructor got an empty URL, so image() builds the icon URL from this path.
    m_appIconPath = std::move(image.path);
}

PrivacyItem::~PrivacyItem() = default;

const QUrl& PrivacyItem::image() const
{
    // The result is kept in the mutable m_image, so later calls skip the provider. A row made with
    // a URL has no icon path and returns that URL unchanged.
    if (m_image.isEmpty() && !m_appIconPath.isEmpty())
        m_image = AppIconProvider::url(m_appIconPath);
    return m_image;
}

void PrivacyItem::setIsManaged(bool managed)
{
    if (m_isManaged == managed)
        return;
    m_isManaged = managed;
    emit isManagedChanged();
    emit locksChanged();
}

void PrivacyItem::setAllowStandardUserToSetSystemService(bool allow)
{
    if (m_allowStandardUserToSetSystemService == allow)
        return;
    m_allowStandardUserToSetSystemService = allow;
    emit allowStandardUserToSetSystemServiceChanged();
    emit locksChanged();
}

void PrivacyItem::setRecentlyAccessed(bool recentlyAccessed)
{
    if (m_recentlyAccessed == recentlyAccessed)
        return;
    m_recentlyAccessed = recentlyAccessed;
    emit recentlyAccessedChanged();
}

void PrivacyItem::setStatus(const std::optional<QString>& status)
{
    if (m_status == status)
        return;
    m_status = status;
    emit statusChanged();
}

void PrivacyItem::setDisabled(bool disabled)
{
    if (m_disabled == disabled)
        return;
    m_disabled = disabled;
    emit disabledChanged();
    emit locksChanged();
}

void PrivacyItem::setDetailsButtonAlwaysEnabled(bool alwaysEnabled)
{
    if (m_detailsButtonAlwaysEnabled == alwaysEnabled)
        return;
    m_detailsButtonAlwaysEnabled = alwaysEnabled;
    emit detailsButtonAlwaysEnabledChanged();
    emit locksChanged();
}

void PrivacyItem::setDetailsView(const std::optional<DetailsView>& view)
{
    // Only two absent views count as unchanged. Replacing one present view with another signals
    // even if both are alike.
    if (!m_detailsView && !view)
        return;
    m_detailsView = view;
    emit detailsViewChanged();
}

PrivacyItem::Completion PrivacyItem::makeCompletion()
{
    QPointer<PrivacyItem> self(this);
    // Copies of the returned function share this flag, and the atomic exchange lets just one
    // caller through even when two threads race.
    auto called = std::make_shared<std::atomic_bool>(false);
    return [self, called] {
        if (called->exchange(true))
            return;  // a second call must not end a later change
        auto finish = [self] {
            if (self)
                self->m_processing = false;
        };
        // The mark is cleared on the application's thread. The call is queued on the application
        // object rather than the row, which may be gone by then; the weak pointer is tested when
        // the call runs.
        QCoreApplication* app = QCoreApplication::instance();
        if (!app || QThread::currentThread() == app->thread())
            finish();
        else
            QMetaObject::invokeMethod(app, finish, Qt::QueuedConnection);
    };
}

void PrivacyItem::setEnabled(bool enabled)
{
    if (m_processing || enabled == m_enabled)
        return;
    // Set before the value is stored, so a handler of enabledChanged that calls setEnabled again
    // is turned away.
    m_processing = true;
    set_enabled(enabled);
    if (m_onAction)
        m_onAction(enabled, makeCompletion());
}

void PrivacyItem::set_enabled(bool enabled)
{
    if (m_enabled == enabled)
        return;
    m_enabled = enabled;
    emit enabledChanged();
    // detailsLocked() depends on the switch value.
    emit locksChanged();
}

void PrivacyItem::setPrivacyState(PrivacyStateValue state)
{
    if (m_processing) {
        // A choice made while a change is in flight is not written: the picker shows the value
        // in flight again.
        emit privacyStateChanged();
        return;
    }
    const PrivacyStateValue old = m_privacyState;
    // Signals the new value before the callback runs; for an unchanged value it does nothing, and
    // the next check returns.
    storePrivacyState(state);
    if (state == old)
        return;
    m_processing = true;
    // Kept so that a failed change can be undone with storePrivacyState().
    m_privacyStateBeforeChange = old;
    if (m_onPrivacyChange)
        m_onPrivacyChange(state, makeCompletion());
}

void PrivacyItem::storePrivacyState(PrivacyStateValue state)
{
    if (m_privacyState == state)
        return;
    m_privacyState = state;
    emit privacyStateChanged();
}

void PrivacyItem::setPrivacyStateRaw(int raw)
{
    if (const std::optional<PrivacyStateValue> state = privacyStateValueFromRaw(raw))
        setPrivacyState(*state);
    else
        qCWarning(lcSharedLog).noquote() << "Ignoring privacy state" << raw << "for" << m_name;
}

bool PrivacyItem::controlLocked() const
{
    // Management locks the control only when standard users may not set it: a managed row with
    // that permission stays usable unless it is also whitelisted or disabled.
    return m_whiteListed || m_disabled || (m_isManaged && !m_allowStandardUserToSetSystemService);
}

bool PrivacyItem::detailsLocked() const
{
    return m_disabled || (!m_enabled && !m_detailsButtonAlwaysEnabled);
}

void PrivacyItem::presentDetails(QWindow* window)
{
    if (!window) {
        qCCritical(lcSharedLog).noquote() << "Missing window!";
        return;
    }
    if (!m_onDetails) {
        setDetailsView(std::nullopt);
        return;
    }
    // The dismiss action may outlive the row, so it holds a weak pointer.
    QPointer<PrivacyItem> self(this);
    Completion dismiss = [self] {
        QCoreApplication* app = QCoreApplication::instance();
        QMetaObject::invokeMethod(app, [self] {
            if (self)
                self->setDetailsView(std::nullopt);
        }, app && QThread::currentThread() == app->thread() ? Qt::DirectConnection : Qt::QueuedConnection);
    };
    // When the callback returns no view, the sheet is closed or stays closed.
    setDetailsView(m_onDetails(window, std::move(dismiss)));
}

namespace {
bool sameName(const QString& a, const QString& b)
{
    // The plain comparison comes first and spares normalizing identical names. An "e" followed by
    // a combining acute accent matches the single character "é".
    return a == b || a.normalized(QString::NormalizationForm_C) == b.normalized(QString::NormalizationForm_C);
}
} // namespace

bool operator==(const PrivacyItem& a, const PrivacyItem& b)
{
    return sameName(a.m_name, b.m_name) && a.m_recentlyAccessed == b.m_recentlyAccessed && a.m_enabled == b.m_enabled;
}

bool operator<(const PrivacyItem& a, const PrivacyItem& b)
{
    // UTF-16 order would differ: U+1F600 starts with the unit 0xD83D and would sort before U+FF21,
    // but by code point it sorts after.
    const QList<uint> left = a.m_name.normalized(QString::NormalizationForm_C).toUcs4();
    const QList<uint> right = b.m_name.normalized(QString::NormalizationForm_C).toUcs4();
    return std::lexicographical_compare(left.begin(), left.end(), right.begin(), right.end());
}
