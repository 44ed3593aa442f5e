/*
 * Drives one export from the press to its outcome: the subclass makes the report, the presenter
 * asks for a place and a pool thread writes the file. Control passes from press() through run()
 * and presentExporter() to save(), and each step carries the generation number it started with.
 * After a wait, a step goes on only if that number still equals m_generation, so cancel() ends an
 * export by moving the number on. finish() ends a save that succeeded or failed, while a cancelled
 * dialog or an empty result just clears the busy flag.
 */
#include "ExportButton.h"

#include "Support/Logging.h"

#include <QDir>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

ExportButton::ExportButton(QString label, std::function<void()> onCompletion, FileExporterPresenter* presenter,
                           QObject* parent)
    : QObject(parent)
    , m_label(std::move(label))
    , m_onCompletion(std::move(onCompletion))
    , m_presenter(presenter ? presenter : new DialogFileExporterPresenter(this))
{
}

void ExportButton::press()
{
    if (m_busy)
        return;
    setBusy(true);
    run(++m_generation);
}

void ExportButton::cancel()
{
    // Steps still waiting are stopped by this alone: an export started as generation 3 finds 4
    // when it resumes and returns without touching the state. A write already running on the pool
    // is not interrupted, only its result is ignored.
    ++m_generation;
    setPresentExporter(false);
    setBusy(false);
    setFailure({});
}

void ExportButton::chooseAnotherPlace()
{
    if (m_busy || m_failure.isEmpty())
        return;
    setFailure({});
    setBusy(true);
    // produce() is not run again, since the subclass still holds what it made; only the dialog and
    // the write are repeated.
    presentExporter(++m_generation);
}

void ExportButton::dismissFailure()
{
    setFailure({});
}

QCoro::Task<> ExportButton::run(quint64 generation)
{
    // The button can be destroyed while the coroutine is suspended, so self has to be tested
    // before m_generation is read through this.
    QPointer<ExportButton> self(this);
    const bool ready = co_await produce();
    if (!self || generation != m_generation)
        co_return;
    if (!ready) {
        setBusy(false);
        co_return;
    }
    presentExporter(generation);
}

void ExportButton::presentExporter(quint64 generation)
{
    setPresentExporter(true);
    if (!m_presenter) {
        finish();
        return;
    }
    QPointer<ExportButton> self(this);
    m_presenter->present(defaultFilename(), [self, generation](const FileExporterPresenter::Outcome& outcome) {
        if (self && generation == self->m_generation)
            self->save(generation, outcome);
    });
}

// The outcome is taken by value because the coroutine outlives the presenter's callback, whose
// reference may be gone after the first wait.
QCoro::Task<> ExportButton::save(quint64 generation, FileExporterPresenter::Outcome outcome)
{
    QPointer<ExportButton> self(this);
    setPresentExporter(false);
    switch (outcome.kind) {
    case FileExporterPresenter::Outcome::Kind::cancelled:
        qCInfo(lcSharedLog).noquote() << "User cancelled export";
        setBusy(false);
        co_return;
    case FileExporterPresenter::Outcome::Kind::failed:
        qCCritical(lcSharedLog).noquote() << QStringLiteral("Failed to export ") + outcome.error;
        finish();
        setFailure(outcome.error);
        co_return;
    case FileExporterPresenter::Outcome::Kind::chosen:
        break;
    }
    // writer() is called on the GUI thread while the lambda is being built; the pool thread only
    // runs the callable it returned.
    const QString path = outcome.url.toLocalFile();
    // A named future: a temporary with captures in the awaited expression is destroyed twice by
    // some compilers.
    QFuture<std::optional<QString>> writing = QtConcurrent::run(
        [write = writer(), path, replacing = outcome.replacing] { return write(path, replacing); });
    const std::optional<QString> error = co_await writing;
    if (!self || generation != m_generation)
        co_return;
    if (!error) {
        qCInfo(lcSharedLog).noquote() << QStringLiteral("Exported to ") + outcome.url.toString();
        finish();
        co_return;
    }
    qCCritical(lcSharedLog).noquote() << QStringLiteral("Failed to export ") + *error;
    finish();
    //: Why an export's file could not be saved, under "The report could not be saved."; %1 is the
    //: chosen file, %2 the reason
    //% "“%1”: %2."
    setFailure(qtTrId("EXPORT_WRITE_FAILED").arg(QDir::toNativeSeparators(path), *error));
}

void ExportButton::finish()
{
    setBusy(false);
    if (m_onCompletion)
        m_onCompletion();
}

void ExportButton::setBusy(bool busy)
{
    if (m_busy == busy)
        return;
    m_busy = busy;
    emit busyChanged();
}

void ExportButton::setFailure(const QString& failure)
{
    if (m_failure == failure)
        return;
    m_failure = failure;
    emit failureChanged();
}

void ExportButton::setPresentExporter(bool present)
{
    if (m_presentExporter == present)
        return;
    m_presentExporter = present;
    emit presentExporterChanged();
}
