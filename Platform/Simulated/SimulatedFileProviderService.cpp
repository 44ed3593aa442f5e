/*
 * Keeps a dictionary from domain identifier to display name and tells monitorings when it changes.
 * A change is stored under the service's lock, then posted as a notification; the observer of each
 * live monitoring answers by queuing a report. The report reads the domains itself, so its handler
 * gets the state at that moment, not the one at the time of the change.
 */
#include "SimulatedFileProviderService.h"
#include "StoredValue.h"

#include "StateFile.h"
#include "SimulatedNotificationCenter.h"
#include "Platform/SafeText.h"

#include <QObject>

namespace Simulated {

namespace {
const QString kDomainsKey = QStringLiteral("Domains");
} // namespace

// One running monitoring: its handler, its registration for the change notification, and whether
// it has ended. A report runs under the monitoring's lock, so that ending it waits for a report
// under way and no report starts afterwards.
class SimulatedFileProviderService::Monitoring final : public Platform::FileProviderService::MonitoringContext {
public:
    explicit Monitoring(DomainsHandler handler) : handler(std::move(handler)) {}

    DomainsHandler handler;
    QMutex mutex;
    bool ended = false;
    std::unique_ptr<QObject> receiver = std::make_unique<QObject>();  // the registration's context
    quint64 token = 0;
};

SimulatedFileProviderService::SimulatedFileProviderService(const Machine& machine,
                                                           std::shared_ptr<SimulatedNotificationCenter> systemCenter)
    : m_file(machine.path(QStringLiteral("fileproviders.plist")))
    , m_systemCenter(std::move(systemCenter))
{
    // One thread runs the reports one after another, so an older state cannot reach a handler
    // after a newer one.
    m_reports.setMaxThreadCount(1);
}

SimulatedFileProviderService::~SimulatedFileProviderService()
{
    // Queued reports use this object, so they must finish before its members go.
    m_reports.waitForDone();
}

std::shared_ptr<Platform::FileProviderService::MonitoringContext>
SimulatedFileProviderService::beginMonitoringDomains(DomainsHandler handler)
{
    auto monitoring = std::make_shared<Monitoring>(std::move(handler));
    // The observer holds only a weak pointer, so the registration does not keep the monitoring
    // alive.
    std::weak_ptr<Monitoring> weak = monitoring;
    monitoring->token = m_systemCenter->addObserver(kDomainsChangedNotification, monitoring->receiver.get(),
                                                    [this, weak](const QString&, const QVariantMap&) {
                                                        if (auto current = weak.lock())
                                                            report(current);
                                                    });
    // Queued after registering, so a change in between causes an extra report, not a missed one.
    report(monitoring);
    return monitoring;
}

void SimulatedFileProviderService::endMonitoringDomains(const std::shared_ptr<MonitoringContext>& context)
{
    auto monitoring = std::dynamic_pointer_cast<Monitoring>(context);
    // Null, or a context of another class, is ignored.
    if (!monitoring)
        return;
    m_systemCenter->removeObserver(monitoring->token);
    monitoring->receiver.reset();  // on the thread that began it
    // Waits for a handler under way, so a handler must not end its own monitoring: it would wait
    // for the lock its own report holds.
    QMutexLocker lock(&monitoring->mutex);
    monitoring->ended = true;
}

void SimulatedFileProviderService::report(const std::shared_ptr<Monitoring>& monitoring)
{
    m_reports.start([this, monitoring] {
        bool fail = m_controls.enter(Call::report);  // waits while reports are held
        QMutexLocker lock(&monitoring->mutex);
        if (monitoring->ended)
            return;
        {
            QMutexLocker serviceLock(&m_mutex);
            // The exchange stands first so that the flag is cleared even if fail is already true;
            // the other way round it would stay set for the next report. The inner lock ends with
            // this block because domains() takes the same mutex.
            fail = std::exchange(m_failNextReport, false) || fail;
        }
        // Stands for a failure that was asked for; a failed read replaces it.
        QString reason = QStringLiteral("the file-provider service is not available");
        const std::optional<Domains> current = fail ? std::nullopt : domains(&reason);
        if (current)
            monitoring->handler(current, std::nullopt);
        else
            monitoring->handler(std::nullopt, Platform::Error{QString::fromLatin1(errorDomain), -1, reason});
    });
}

std::optional<Platform::FileProviderService::Domains> SimulatedFileProviderService::domains(QString* error) const
{
    QMutexLocker lock(&m_mutex);
    const StateFile::Contents state = StateFile(m_file).read();
    if (state.error) {
        if (error)
            *error = *state.error;
        return std::nullopt;
    }
    Domains domains;
    const QVariantMap stored = state.dictionary(kDomainsKey).value_or(QVariantMap());
    for (auto it = stored.cbegin(); it != stored.cend(); ++it) {
        // Entries of another shape are left out (a name of another kind said), the others still count.
        if (!Platform::SafeText::isValidIdentifier(it.key()))
            continue;
        if (const std::optional<QString> name = StoredValue::text(it.value(), state.path, it.key()))
            domains.insert(it.key(), Platform::FileProviderDomain{it.key(), *name});
    }
    return domains;
}

bool SimulatedFileProviderService::change(const std::function<bool(QVariantMap& domains, QString* error)>& edit,
                                          QString* error)
{
    {
        QMutexLocker lock(&m_mutex);
        QString refused;
        const std::optional<QString> failure = StateFile(m_file).update([&](QVariantMap& state) {
            const QVariant stored = state.value(kDomainsKey);
            // toMap() would turn a value of another type into an empty map and the write would
            // then replace it, so it is refused. A missing key is fine and starts an empty
            // dictionary.
            if (stored.isValid() && stored.typeId() != QMetaType::QVariantMap) {
                refused = QStringLiteral("%1: %2 is not a dictionary").arg(m_file, kDomainsKey);
                return false;
            }
            QVariantMap domains = stored.toMap();
            if (!edit(domains, &refused))
                return false;
            state.insert(kDomainsKey, domains);
            return true;
        });
        if (!refused.isEmpty())
            return succeeded(refused, error);
        if (failure)
            return succeeded(failure, error);
    }
    // Posted after the lock is released, so an observer may read the domains. A failure here does
    // not undo the stored change: repeating a removal would then find no such domain.
    if (QString reason; !m_systemCenter->post(kDomainsChangedNotification, {}, 0, &reason)) {
        if (error)
            *error = QStringLiteral("the change was stored, but %1 could not be posted: %2").arg(kDomainsChangedNotification, reason);
        return false;
    }
    return true;
}

bool SimulatedFileProviderService::addDomain(const QString& identifier, const QString& displayName, QString* error)
{
    using Platform::SafeText::isValidIdentifier;
    if (!isValidIdentifier(identifier, u"domain identifier", error) || !isValidIdentifier(displayName, u"domain name", error))
        return false;
    return change(
        [&](QVariantMap& domains, QString*) {
            // An identifier already present gets the new name.
            domains.insert(identifier, displayName);
            return true;
        },
        error);
}

bool SimulatedFileProviderService::removeDomain(const QString& identifier, QString* error)
{
    if (!Platform::SafeText::isValidIdentifier(identifier, u"domain identifier", error))
        return false;
    return change(
        [&](QVariantMap& domains, QString* refused) {
            // Removing an unknown identifier is refused, so nothing is posted for it.
            if (domains.remove(identifier) == 0) {
                *refused = QStringLiteral("no file-provider domain %1").arg(Platform::SafeText::quoted(identifier));
                return false;
            }
            return true;
        },
        error);
}

void SimulatedFileProviderService::failNextReport()
{
    QMutexLocker lock(&m_mutex);
    m_failNextReport = true;
}

} // namespace Simulated
