/*
 * Appends each diagnostic message to a journal as one compact JSON line and parses those lines
 * back into messages on request. Writing and reading each build a short-lived LineJournal on the
 * same path, so the file is the only store and no message is cached. The mutex keeps a read from
 * overlapping an append made through the same object.
 */
#include "SimulatedDiagnosticMessages.h"

#include "LineJournal.h"
#include "StateFile.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace Simulated {

SimulatedDiagnosticMessages::SimulatedDiagnosticMessages(const Machine& machine)
    : m_path(machine.path(QStringLiteral("diagnostics.log")))
{
}

void SimulatedDiagnosticMessages::log(const QString& domain, int level, const Pairs& pairs)
{
    QJsonArray jsonPairs;
    for (const auto& [key, value] : pairs)
        jsonPairs.append(QJsonArray{key, value});
    const QJsonObject message{{QStringLiteral("domain"), domain},
                              {QStringLiteral("level"), level},
                              {QStringLiteral("pairs"), jsonPairs}};
    // One write of one line: lines of several processes never interleave.
    const QByteArray line = QJsonDocument(message).toJson(QJsonDocument::Compact);
    QMutexLocker lock(&m_mutex);
    QString error;
    // A failed append only leaves a warning, because log() has no way to tell its caller.
    if (!LineJournal(m_path).append(line, &error))
        qCWarning(lcMachineState).noquote() << error;
}

QList<SimulatedDiagnosticMessages::Message> SimulatedDiagnosticMessages::messages() const
{
    QMutexLocker lock(&m_mutex);
    const std::optional<QList<QByteArray>> lines = LineJournal(m_path).readAll();
    QList<Message> messages;
    for (const QByteArray& line : lines.value_or(QList<QByteArray>())) {
        const QJsonObject object = QJsonDocument::fromJson(line).object();
        // A line that does not parse as JSON yields an empty object, so it is dropped by this same
        // test.
        if (!object.value(QStringLiteral("domain")).isString())
            continue;
        Message message{object.value(QStringLiteral("domain")).toString(), object.value(QStringLiteral("level")).toInt(), {}};
        // A pair with fewer than two elements does not stop the read: an index past the end of a
        // QJsonArray gives an undefined value, which becomes an empty string.
        for (const QJsonValue& pair : object.value(QStringLiteral("pairs")).toArray())
            message.pairs.append({pair.toArray().at(0).toString(), pair.toArray().at(1).toString()});
        messages.append(message);
    }
    return messages;
}

} // namespace Simulated
