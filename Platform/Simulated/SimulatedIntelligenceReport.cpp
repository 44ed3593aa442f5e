/*
 * Keeps the settings in a property list and the report's bytes in a file of their own. Each getter
 * reads the state file again rather than a member, and the setters of single settings all go
 * through change(), which alters one key. m_mutex covers both files, so reads and writes made
 * through one object take turns, including an export running on a pool thread.
 */
#include "SimulatedIntelligenceReport.h"
#include "StoredValue.h"

#include "MachineFile.h"

#include "StateFile.h"

#include <QFileInfo>
#include <QtConcurrent/QtConcurrentRun>

#include <cmath>

namespace Simulated {

const QString SimulatedIntelligenceReport::kDurationKey = QStringLiteral("Duration");
const QString SimulatedIntelligenceReport::kEligibleKey = QStringLiteral("Eligible");
const QString SimulatedIntelligenceReport::kExportFailsKey = QStringLiteral("ExportFails");

SimulatedIntelligenceReport::SimulatedIntelligenceReport(const Machine& machine)
    : m_machine(machine), m_file(machine.path(QStringLiteral("intelligencereport.plist")))
{
}

SimulatedIntelligenceReport::~SimulatedIntelligenceReport() = default;

QString SimulatedIntelligenceReport::reportFile() const
{
    return m_machine.path(QStringLiteral("intelligencereport/report.json"));
}

double SimulatedIntelligenceReport::duration() const
{
    QMutexLocker lock(&m_mutex);
    const double seconds =
        StoredValue::real(m_file.read().values.value(kDurationKey), m_file.path(), kDurationKey).value_or(0);
    // A stored duration that is negative, infinite or not a number reads as 0: -5 gives 0, while
    // 2.5 stays 2.5.
    return std::isfinite(seconds) && seconds >= 0 ? seconds : 0;
}

bool SimulatedIntelligenceReport::setDuration(double seconds)
{
    // This form has no way to hand a reason back, so the reason goes to the log.
    QString error;
    if (!setDuration(seconds, &error)) {
        qCWarning(lcMachineState).noquote() << error;
        return false;
    }
    return true;
}

bool SimulatedIntelligenceReport::setDuration(double seconds, QString* error)
{
    if (!std::isfinite(seconds) || seconds < 0) {
        if (error)
            *error = QStringLiteral("a duration is a number of seconds of at least 0");
        return false;
    }
    // Taken and cleared in one atomic step, so one armed failure refuses one write. The range
    // check comes first: a negative duration is refused without using the failure up.
    if (m_failNextWrite.exchange(false)) {
        if (error)
            *error = QStringLiteral("cannot write %1 now").arg(m_file.path());
        return false;
    }
    if (!change(kDurationKey, seconds, error))
        return false;
    // Counted only once change() has succeeded; refused and failed writes leave the count alone.
    ++m_writes;
    return true;
}

bool SimulatedIntelligenceReport::eligible() const
{
    QMutexLocker lock(&m_mutex);
    return m_file.read().boolean(kEligibleKey).value_or(false);
}

bool SimulatedIntelligenceReport::exportFails() const
{
    QMutexLocker lock(&m_mutex);
    return m_file.read().boolean(kExportFailsKey).value_or(false);
}

bool SimulatedIntelligenceReport::setEligible(bool eligible, QString* error)
{
    return change(kEligibleKey, eligible, error);
}

bool SimulatedIntelligenceReport::setExportFails(bool fails, QString* error)
{
    return change(kExportFailsKey, fails, error);
}

bool SimulatedIntelligenceReport::change(const QString& key, const QVariant& value, QString* error)
{
    QMutexLocker lock(&m_mutex);
    return succeeded(m_file.update([&](QVariantMap& values) {
        // Only this key is put into the map, so the other settings in it stay as they are.
        values.insert(key, value);
        return true;
    }),
                     error);
}

bool SimulatedIntelligenceReport::setReport(const QByteArray& bytes, QString* error)
{
    QMutexLocker lock(&m_mutex);
    return writeOwnerOnlyFile(reportFile(), bytes, error);
}

// Must be called on an object owned by a std::shared_ptr; otherwise shared_from_this() throws
// std::bad_weak_ptr.
QFuture<Platform::IntelligenceReportStore::ExportResult> SimulatedIntelligenceReport::exportReport()
{
    // The store stays alive until the export ends.
    return QtConcurrent::run([self = shared_from_this()]() -> ExportResult {
        // Asked before the lock below: exportFails() takes m_mutex itself, and the mutex is not
        // recursive, so the other order would deadlock.
        if (self->exportFails())
            return {{}, Platform::Error{QString::fromLatin1(errorDomain), unavailable,
                                        QStringLiteral("The report cannot be produced now.")}};
        QMutexLocker lock(&self->m_mutex);
        QByteArray bytes;
        QString error;
        switch (MachineFile::read(self->reportFile(), Platform::SafeFile::kMaxReportBytes, &bytes, &error)) {
        case Platform::SafeFile::Found::Missing:
            return {QByteArrayLiteral("[]"), std::nullopt};
        // A file that is refused ends in an error with its reason, unlike a missing one, so it
        // cannot pass for an empty report.
        case Platform::SafeFile::Found::Refused:
            return {{}, Platform::Error{QString::fromLatin1(errorDomain), unreadable, error}};
        case Platform::SafeFile::Found::File:
            break;
        }
        return {std::move(bytes), std::nullopt};
    });
}

Platform::EligibilityService::Answer SimulatedIntelligenceReport::answer(int domain) const
{
    if (domain != intelligenceReportDomain)
        return {-1, 0};
    return {0, eligible() ? eligibleAnswer : ineligibleAnswer};
}

} // namespace Simulated
