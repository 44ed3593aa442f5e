/*
 * Appends analytics events to a state file of the simulated machine and reads them back. Sending
 * rewrites the stored list inside one file update and trims it to the newest entries. Reading
 * checks the stored entries one by one, so a malformed entry does not hide the others.
 */
#include "SimulatedAnalyticsEvents.h"

#include "StoredValue.h"

namespace Simulated {

namespace {
const QString kEvents = QStringLiteral("Events");
const QString kEvent = QStringLiteral("Event");
const QString kPayload = QStringLiteral("Payload");
constexpr qsizetype kKept = 200;
} // namespace

void SimulatedAnalyticsEvents::send(const QString& event, const std::function<QVariantMap()>& payload)
{
    // Built before the lock is taken: the mutex is not recursive, so a callback that itself sends
    // an event would otherwise deadlock.
    const QVariantMap built = payload ? payload() : QVariantMap();
    QMutexLocker lock(&m_mutex);
    m_file.updateOrWarn([&](QVariantMap& values) {
        QVariantList events = values.value(kEvents).toList();
        events.append(QVariantMap{{kEvent, event}, {kPayload, built}});
        // The oldest are at the front: with 203 events the first 3 go.
        if (events.size() > kKept)
            events.remove(0, events.size() - kKept);
        values.insert(kEvents, events);
        return true;
    });
}

QList<SimulatedAnalyticsEvents::Event> SimulatedAnalyticsEvents::events() const
{
    // An event of another kind, or with a name or a payload of another kind, is left out (said).
    QList<Event> out;
    const StateFile::Contents contents = m_file.read();
    for (const QVariant& value : contents.list(kEvents).value_or(QVariantList())) {
        const std::optional<QVariantMap> entry = StoredValue::dictionary(value, contents.path, kEvents);
        if (!entry)
            continue;
        const std::optional<QString> name = StoredValue::text(entry->value(kEvent), contents.path, kEvent);
        // A missing payload counts as an empty one; a payload of the wrong kind drops the event.
        const std::optional<QVariantMap> payload =
            entry->contains(kPayload) ? StoredValue::dictionary(entry->value(kPayload), contents.path, kPayload)
                                      : std::optional(QVariantMap());
        if (name && payload)
            out.append({*name, *payload});
    }
    return out;
}

} // namespace Simulated
