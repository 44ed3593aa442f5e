#pragma once

#include "Platform/Simulated/SimulatedExport.h"
#include "Machine.h"
#include "StateFile.h"
#include "Platform/IntelligenceReportStore.h"

#include <QMutex>

#include <atomic>
#include <memory>

namespace Simulated {

// The intelligence report in intelligencereport.plist: "Duration" (seconds, a real number;
// missing means 0, no report), "Eligible" (whether the device may keep the report; missing means
// not), "ExportFails" (every export fails as unavailable). The report's bytes are
// intelligencereport/report.json, handed out as they stand; without the file the report is empty
// ("[]"). Also the eligibility service: the report's domain answers eligible or not, any other
// domain fails.
class SENTIVA_SIMULATED_EXPORT SimulatedIntelligenceReport final : public Platform::IntelligenceReportStore,
                                          public Platform::EligibilityService,
                                          public std::enable_shared_from_this<SimulatedIntelligenceReport> {
public:
    static const QString kDurationKey;     // "Duration"
    static const QString kEligibleKey;     // "Eligible"
    static const QString kExportFailsKey;  // "ExportFails"
    // The eligibility answer of a device that may not keep the report.
    static constexpr int ineligibleAnswer = 3;

    explicit SimulatedIntelligenceReport(const Machine& machine);
    ~SimulatedIntelligenceReport() override;

    double duration() const override;
    bool setDuration(double seconds) override;
    QFuture<ExportResult> exportReport() override;
    Answer answer(int domain) const override;

    // What the machine's own tools do: false with the reason when the state cannot be written.
    bool setDuration(double seconds, QString* error);
    bool setEligible(bool eligible, QString* error);
    bool setExportFails(bool fails, QString* error);
    bool setReport(const QByteArray& bytes, QString* error);
    // The stored state, for `report intelligence show`.
    bool eligible() const;
    bool exportFails() const;
    const QString& stateFile() const { return m_file.path(); }
    QString reportFile() const;

    // Test controls: the next duration write is refused; how many duration writes were stored.
    void failNextWrite() { m_failNextWrite = true; }
    int writeCount() const { return m_writes; }

private:
    bool change(const QString& key, const QVariant& value, QString* error);

    Machine m_machine;
    StateFile m_file;
    mutable QMutex m_mutex;
    std::atomic<bool> m_failNextWrite = false;
    std::atomic<int> m_writes = 0;
};

} // namespace Simulated
