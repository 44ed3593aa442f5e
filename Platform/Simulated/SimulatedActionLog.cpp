#include "SimulatedActionLog.h"

#include <QFile>

namespace Simulated {

void SimulatedActionLog::record(const QString& action)
{
    std::function<void(const QString&)> observer;
    {
        QMutexLocker lock(&m_mutex);
        QFile file(m_machine.actionsFile());
        if (file.open(QIODevice::Append))
            file.write(action.toUtf8() + '\n');
        observer = m_observer;
    }
    if (observer)
        observer(action);
}

QStringList SimulatedActionLog::recorded() const
{
    QMutexLocker lock(&m_mutex);
    QFile file(m_machine.actionsFile());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

void SimulatedActionLog::setObserver(std::function<void(const QString&)> observer)
{
    QMutexLocker lock(&m_mutex);
    m_observer = std::move(observer);
}

} // namespace Simulated
