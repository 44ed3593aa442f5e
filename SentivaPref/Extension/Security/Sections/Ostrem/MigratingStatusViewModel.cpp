/*
 * Turns the model's conversion state into one display row and announces that row only when it
 * differs from the last. A change in any of the four model values it listens to leads to update(),
 * which reads all four again and passes them to the static row(). There the status text, the time
 * left and the paused reason are put together. Because the whole row is rebuilt each time, the
 * order in which the model's signals arrive does not matter to the final result.
 */
#include "MigratingStatusViewModel.h"

#include "Ostrem.h"

#include "Support/TimeRemainingFormatter.h"

#include <algorithm>

namespace {

using Kind = OstremMigrationStatus::Kind;
using Substate = OstremMigrationStatus::RunningStatus;

// A time left at or under this is no estimate.
constexpr double kLeastTimeRemaining = 0.001;

bool isConverting(const OstremMigrationStatus& status)
{
    return status.kind == Kind::converting || status.kind == Kind::reverting;
}

// A finished kind alone does not mean that a conversion took place, since the model also starts
// out as finishedReverting. Callers need hasCompletedMigration to tell the two apart.
bool isFinished(const OstremMigrationStatus& status)
{
    return !isConverting(status);
}

QString statusTextOf(const OstremMigrationStatus& status, bool hasCompletedMigration)
{
    // Every other substate reads as paused here, including pausedUnknown.
    const bool running = status.substate == Substate::running;
    switch (status.kind) {
    case Kind::converting:
        if (running) {
            //: Short label about disk
            //% "Encrypting…"
            return qtTrId("Encrypting…");
        }
        //: Short label about disk
        //% "Encryption paused"
        return qtTrId("Encryption paused");
    case Kind::reverting:
        if (running) {
            //: Short label about disk
            //% "Decrypting…"
            return qtTrId("Decrypting…");
        }
        //: Short label about disk
        //% "Decryption paused"
        return qtTrId("Decryption paused");
    case Kind::finishedConverting:
        if (!hasCompletedMigration)
            return QString();
        //: Short label about disk
        //% "Encryption finished."
        return qtTrId("Encryption finished.");
    case Kind::finishedReverting:
        if (!hasCompletedMigration)
            return QString();
        //: Short label about disk
        //% "Decryption finished."
        return qtTrId("Decryption finished.");
    }
    return QString();
}

} // namespace

std::optional<QString> MigratingStatusViewModel::pausedReason(const OstremMigrationStatus& status)
{
    // The substate of a finished status is never looked at, so a leftover paused value gives no
    // reason.
    if (!isConverting(status))
        return std::nullopt;
    const bool encrypting = status.kind == Kind::converting;
    switch (status.substate) {
    case Substate::running: return std::nullopt;
    case Substate::pausedOnBattery:
        if (encrypting) {
            //: Short label about disk
            //% "Connect power adapter to resume encryption"
            return qtTrId("Connect power adapter to resume encryption");
        }
        //: Short label about disk
        //% "Connect power adapter to resume decryption"
        return qtTrId("Connect power adapter to resume decryption");
    case Substate::pausedThermal:
        if (encrypting) {
            //: Short label about disk
            //% "Dovra needs to cool down for encryption to resume"
            return qtTrId("Dovra needs to cool down for encryption to resume");
        }
        //: Short label about disk
        //% "Dovra needs to cool down for decryption to resume"
        return qtTrId("Dovra needs to cool down for decryption to resume");
    // An empty text is not the same as none: row() shows it as it is, where none would bring up
    // the estimating text.
    case Substate::pausedUnknown: return QString();
    }
    return std::nullopt;
}

MigratingStatusViewModel::Row MigratingStatusViewModel::row(const OstremMigrationStatus& status,
                                                            bool hasCompletedMigration, std::optional<double> progress,
                                                            double timeRemaining)
{
    Row row;
    row.shown = isConverting(status) || hasCompletedMigration;
    // A hidden row keeps its default fields, so two hidden states compare equal and update() stays
    // silent between them.
    if (!row.shown)
        return row;
    row.statusText = statusTextOf(status, hasCompletedMigration);

    const bool moving = (isConverting(status) && status.substate == Substate::running) || isFinished(status);
    // A paused conversion is kept out even if it still carries an estimate. Running at 42 percent
    // with 600 seconds left gives a determinate bar at 42, provided the formatter returns a text;
    // with 0 seconds left it falls through to the estimating text.
    if (moving && progress && timeRemaining > kLeastTimeRemaining) {
        if (std::optional<QString> left = TimeRemainingFormatter::shared().string(timeRemaining)) {
            row.progressCell = ProgressCell::Determinate;
            row.progressValue = std::min(*progress, 100.0);
            row.progressText = *left;
            return row;
        }
    }
    // A completed conversion without a usable time left skips this and shows its status text with
    // no bar. Whatever enters is still converting or reverting, as other states were returned as
    // hidden above, so a missing paused reason means that it is running.
    if (!hasCompletedMigration) {
        row.progressCell = ProgressCell::Indeterminate;
        if (std::optional<QString> reason = pausedReason(status)) {
            row.progressText = *reason;
        } else {
            //: Short label at encryption/decryption start
            //% "Estimating time remaining…"
            row.progressText = qtTrId("Estimating time remaining…");
        }
    }
    return row;
}

MigratingStatusViewModel::MigratingStatusViewModel(QObject* parent) : QObject(parent) {}

QObject* MigratingStatusViewModel::ostremObject() const
{
    return m_ostrem;
}

void MigratingStatusViewModel::setOstremObject(QObject* ostrem)
{
    // An object of another type casts to null, which detaches the current model.
    setOstrem(qobject_cast<Ostrem*>(ostrem));
}

void MigratingStatusViewModel::setOstrem(Ostrem* ostrem)
{
    if (ostrem == m_ostrem)
        return;
    // The old model's connections go first, so that it can no longer drive update() once another
    // model is set.
    for (const QMetaObject::Connection& connection : std::as_const(m_connections))
        disconnect(connection);
    m_connections.clear();
    m_ostrem = ostrem;
    if (ostrem) {
        m_connections = {
            connect(ostrem, &Ostrem::migrationStatusChanged, this, &MigratingStatusViewModel::update),
            connect(ostrem, &Ostrem::hasCompletedMigrationChanged, this, &MigratingStatusViewModel::update),
            connect(ostrem, &Ostrem::migrationProgressChanged, this, &MigratingStatusViewModel::update),
            connect(ostrem, &Ostrem::migrationTimeRemainingChanged, this, &MigratingStatusViewModel::update),
        };
    }
    emit ostremChanged();
    // The connections report later changes only, so the new model's present state is read here;
    // with no model the row goes back to hidden.
    update();
}

void MigratingStatusViewModel::update()
{
    const Row next = m_ostrem ? row(m_ostrem->migrationStatus(), m_ostrem->hasCompletedMigration(),
                                    m_ostrem->migrationProgress(), m_ostrem->migrationTimeRemaining())
                              : Row{};
    if (next == m_row)
        return;
    m_row = next;
    emit rowChanged();
}
