#pragma once

#include "Platform/Simulated/SimulatedExport.h"
#include "Machine.h"
#include "StateFile.h"
#include "Platform/CloudSearchReport.h"

#include <QMutex>
#include <QObject>

#include <memory>
#include <optional>

namespace Simulated {

// The cloud account's search report in cloudsearchreport.plist: "Status" is "hidden" (the
// default), "off", "on", or "fails" (the account's services do not answer the status query).
//
// The object is also the model of the platform's search-report page, which reads the state when
// it is made (refresh()) and switches the report on and off.
class SENTIVA_SIMULATED_EXPORT SimulatedCloudSearchReport final : public QObject,
                                         public Platform::CloudSearchReport,
                                         public std::enable_shared_from_this<SimulatedCloudSearchReport> {
    Q_OBJECT
    Q_PROPERTY(QString status READ statusWord NOTIFY changed)

public:
    enum class State { hidden, off, on, fails };
    static const QString kStatusKey;  // "Status"

    explicit SimulatedCloudSearchReport(const Machine& machine);
    ~SimulatedCloudSearchReport() override;

    QFuture<StatusResult> status() override;

    State state() const;
    // What the machine's own tools do: false with the reason when the state cannot be written.
    bool setState(State state, QString* error);
    static std::optional<State> stateOfWord(const QString& word);
    static QString wordOfState(State state);
    const QString& stateFile() const { return m_file.path(); }

    // The page: the state as last read, read again, and the report switched on or off.
    QString statusWord() const;
    Q_INVOKABLE void refresh();
    Q_INVOKABLE void setReportOn(bool on);

signals:
    void changed();

private:
    StateFile m_file;
    mutable QMutex m_mutex;
    State m_pageState = State::hidden;
};

} // namespace Simulated
