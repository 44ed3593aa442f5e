/*
 * Appends each action as an escaped line to the machine's journal and passes the same line to an
 * observer. One mutex covers the journal, the observer and the kept failure, so lines from several
 * threads are written one after another.
 */
#include "SimulatedActionLog.h"

#include "LineJournal.h"
#include "Platform/SafeText.h"
#include "Platform/SharedLog.h"

#include <utility>

namespace Simulated {

void SimulatedActionLog::record(const QString& action)
{
    // One line per action, whatever the paths and names in it hold.
    const QString line = Platform::SafeText::escaped(action);
    std::function<void(const QString&)> observer;
    {
        QMutexLocker lock(&m_mutex);
        QString error;
        // A failed append is logged and, if it is the first, kept for takeUnrecorded(); the
        // observer gets the line all the same.
        if (!LineJournal(m_machine.actionsFile()).append(line.toUtf8(), &error)) {
            qCWarning(lcSharedLog).noquote() << QStringLiteral("cannot record the action %1: %2")
                                                    .arg(Platform::SafeText::quoted(line), error);
            if (!m_unrecorded)
                m_unrecorded = QStringLiteral("the action %1 could not be recorded: %2")
                                   .arg(Platform::SafeText::quoted(line), error);
        }
        // Copied so that it is called without the lock; an observer may then use recorded() or
        // setObserver() itself.
        observer = m_observer;
    }
    if (observer)
        observer(line);
}

std::optional<QString> SimulatedActionLog::takeUnrecorded()
{
    QMutexLocker lock(&m_mutex);
    // The exchange leaves the slot empty, where a plain move would leave it filled and block the
    // next failure from being kept.
    return std::exchange(m_unrecorded, std::nullopt);
}

QStringList SimulatedActionLog::recorded() const
{
    QMutexLocker lock(&m_mutex);
    QString error;
    // Read from the file at each call, so a failed append is missing here.
    const std::optional<QList<QByteArray>> lines = LineJournal(m_machine.actionsFile()).readAll(&error);
    if (!lines) {
        qCWarning(lcSharedLog).noquote() << error;
        return {};
    }
    QStringList actions;
    actions.reserve(lines->size());
    for (const QByteArray& line : *lines)
        actions.append(QString::fromUtf8(line));
    return actions;
}

void SimulatedActionLog::setObserver(std::function<void(const QString&)> observer)
{
    QMutexLocker lock(&m_mutex);
    m_observer = std::move(observer);
}

} // namespace Simulated
