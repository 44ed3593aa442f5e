#include "SimulatedDiagnosticMessages.h"

#include "StateFile.h"

#include <QFile>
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
    const QByteArray line = QJsonDocument(message).toJson(QJsonDocument::Compact) + '\n';
    QMutexLocker lock(&m_mutex);
    QFile file(m_path);
    if (!file.open(QIODevice::Append | QIODevice::Unbuffered)
        || !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) || file.write(line) != line.size())
        qCWarning(lcMachineState).noquote() << QStringLiteral("cannot write %1: %2").arg(m_path, file.errorString());
}

QList<SimulatedDiagnosticMessages::Message> SimulatedDiagnosticMessages::messages() const
{
    QMutexLocker lock(&m_mutex);
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QList<Message> messages;
    while (!file.atEnd()) {
        const QJsonObject object = QJsonDocument::fromJson(file.readLine()).object();
        if (!object.value(QStringLiteral("domain")).isString())
            continue;
        Message message{object.value(QStringLiteral("domain")).toString(), object.value(QStringLiteral("level")).toInt(), {}};
        for (const QJsonValue& pair : object.value(QStringLiteral("pairs")).toArray())
            message.pairs.append({pair.toArray().at(0).toString(), pair.toArray().at(1).toString()});
        messages.append(message);
    }
    return messages;
}

} // namespace Simulated
