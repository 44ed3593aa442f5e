/*
 * Keeps the report's state as one word in a state file and serves it in two ways. status() reads
 * the file on a pool thread and maps the state to a platform status, while the page shows
 * m_pageState, a copy that changes only in refresh(). Reads and writes of the file take the same
 * mutex, since the two sides can run at once.
 */
#include "SimulatedCloudSearchReport.h"

#include <QtConcurrent/QtConcurrentRun>

namespace Simulated {

const QString SimulatedCloudSearchReport::kStatusKey = QStringLiteral("Status");

namespace {
// The order must match the State enumeration, because both conversions use the index: "off" stands
// at 1 and State(1) is State::off.
const char* const kWords[] = {"hidden", "off", "on", "fails"};
}

SimulatedCloudSearchReport::SimulatedCloudSearchReport(const Machine& machine)
    : m_file(machine.path(QStringLiteral("cloudsearchreport.plist")))
{
}

SimulatedCloudSearchReport::~SimulatedCloudSearchReport() = default;

std::optional<SimulatedCloudSearchReport::State> SimulatedCloudSearchReport::stateOfWord(const QString& word)
{
    for (int i = 0; i < 4; ++i) {
        if (word == QLatin1String(kWords[i]))
            return State(i);
    }
    return std::nullopt;
}

QString SimulatedCloudSearchReport::wordOfState(State state)
{
    return QString::fromLatin1(kWords[int(state)]);
}

SimulatedCloudSearchReport::State SimulatedCloudSearchReport::state() const
{
    // The mutex is not recursive, so neither state() nor setState() may be called with it held.
    QMutexLocker lock(&m_mutex);
    const std::optional<QString> word = m_file.read().text(kStatusKey);
    return word ? stateOfWord(*word).value_or(State::hidden) : State::hidden;
}

bool SimulatedCloudSearchReport::setState(State state, QString* error)
{
    QMutexLocker lock(&m_mutex);
    return succeeded(m_file.update([&](QVariantMap& values) {
        values.insert(kStatusKey, wordOfState(state));
        return true;
    }),
                     error);
}

QFuture<Platform::CloudSearchReport::StatusResult> SimulatedCloudSearchReport::status()
{
    // The captured shared pointer keeps the object alive until the task ends. It also means the
    // object must already be owned by a std::shared_ptr when status() is called.
    return QtConcurrent::run([self = shared_from_this()]() -> StatusResult {
        switch (self->state()) {
        case State::hidden:
            return {Status::hidden, std::nullopt};
        case State::off:
            return {Status::visibleOff, std::nullopt};
        case State::on:
            return {Status::visibleOn, std::nullopt};
        // Leaves the switch for the error result below, where the hidden status only accompanies
        // the error.
        case State::fails:
            break;
        }
        return {Status::hidden, Platform::Error{QString::fromLatin1(errorDomain), unreachable,
                                                QStringLiteral("The account’s services did not answer.")}};
    });
}

QString SimulatedCloudSearchReport::statusWord() const
{
    return wordOfState(m_pageState);
}

void SimulatedCloudSearchReport::refresh()
{
    m_pageState = state();
    emit changed();
}

void SimulatedCloudSearchReport::setReportOn(bool on)
{
    QString error;
    if (!setState(on ? State::on : State::off, &error))
        qCWarning(lcMachineState).noquote() << error;
    // Runs after a failed write too, so the page goes back to what the file holds.
    refresh();
}

} // namespace Simulated
