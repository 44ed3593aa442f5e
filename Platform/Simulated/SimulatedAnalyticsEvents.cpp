#include "SimulatedAnalyticsEvents.h"

namespace Simulated {

namespace {
const QString kEvents = QStringLiteral("Events");
const QString kEvent = QStringLiteral("Event");
const QString kPayload = QStringLiteral("Payload");
constexpr qsizetype kKept = 200;
} // namespace

void SimulatedAnalyticsEvents::send(const QString& event, const std::function<QVariantMap()>& payload)
{
    const QVariantMap built = payload ? payload() : QVariantMap();
    QMutexLocker lock(&m_mutex);
    m_file.updateOrWarn([&](QVariantMap& values) {
        QVariantList events = values.value(kEvents).toList();
        events.append(QVariantMap{{kEvent, event}, {kPayload, built}});
        if (events.size() > kKept)
            events.remove(0, events.size() - kKept);
        values.insert(kEvents, events);
        return true;
    });
}

QList<SimulatedAnalyticsEvents::Event> SimulatedAnalyticsEvents::events() const
{
    QList<Event> out;
    for (const QVariant& entry : m_file.read().list(kEvents).value_or(QVariantList()))
        out.append({entry.toMap().value(kEvent).toString(), entry.toMap().value(kPayload).toMap()});
    return out;
}

} // namespace Simulated
