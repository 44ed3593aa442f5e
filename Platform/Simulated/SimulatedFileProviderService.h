#pragma once

#include "Platform/Simulated/SimulatedExport.h"
#include "Machine.h"
#include "Platform/FileProviderService.h"
#include "SimulatedCallControls.h"

#include <QMutex>
#include <QThreadPool>

#include <memory>

namespace Simulated {

class SimulatedNotificationCenter;

// The file-provider domains of the machine, kept in fileproviders.plist
// ({ Domains: { domain identifier: display name } }). Every change posts
// kDomainsChangedNotification on the system center; each monitoring reads the domains again on
// it, on a worker thread of the service's own, one report after the other. A file that cannot be
// read is reported to the handlers as an error and refuses every change.
class SENTIVA_SIMULATED_EXPORT SimulatedFileProviderService final : public Platform::FileProviderService {
public:
    static constexpr auto errorDomain = "FileProviderService";
    static inline const QString kDomainsChangedNotification = QStringLiteral("com.orvane.fileprovider.domainsChanged");

    SimulatedFileProviderService(const Machine& machine, std::shared_ptr<SimulatedNotificationCenter> systemCenter);
    ~SimulatedFileProviderService() override;

    std::shared_ptr<MonitoringContext> beginMonitoringDomains(DomainsHandler handler) override;
    void endMonitoringDomains(const std::shared_ptr<MonitoringContext>& context) override;

    // ---- what the machine's own tools do ------------------------------------------------
    // Each returns false, with the reason, for a bad identifier or name, an unknown domain, a
    // store that cannot be read or written, or a change that could not be announced.
    bool addDomain(const QString& identifier, const QString& displayName, QString* error);
    bool removeDomain(const QString& identifier, QString* error);
    // The domains as stored; none, with the reason, when the file cannot be read.
    std::optional<Domains> domains(QString* error) const;

    // ---- test controls ------------------------------------------------------------------
    // The next report of every monitoring comes without domains, with an error.
    void failNextReport();
    enum class Call { report };
    // hold(Call::report) keeps every report back, on the service's worker thread, until released.
    SimulatedCallControls<Call>& controls() const { return m_controls; }

private:
    class Monitoring;
    bool change(const std::function<bool(QVariantMap& domains, QString* error)>& edit, QString* error);
    void report(const std::shared_ptr<Monitoring>& monitoring);

    QString m_file;
    std::shared_ptr<SimulatedNotificationCenter> m_systemCenter;
    mutable QMutex m_mutex;
    bool m_failNextReport = false;
    mutable SimulatedCallControls<Call> m_controls;
    QThreadPool m_reports;  // one thread: reports arrive in the order of the changes
};

} // namespace Simulated
