#include "FileExportButton.h"

#include "FileExportWriter.h"
#include "Logging.h"

#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

FileExportButton::FileExportButton(QString label, Action action, std::function<void()> onCompletion,
                                   FileExporterPresenter* presenter, QObject* parent)
    : QObject(parent)
    , m_label(std::move(label))
    , m_action(std::move(action))
    , m_onCompletion(std::move(onCompletion))
    , m_presenter(presenter ? presenter : new DialogFileExporterPresenter(this))
{
}

void FileExportButton::press()
{
    if (m_busy || !m_action)
        return;
    setBusy(true);
    run(++m_generation);
}

void FileExportButton::cancel()
{
    ++m_generation;
    setPresentExporter(false);
    setBusy(false);
}

QCoro::Task<> FileExportButton::run(quint64 generation)
{
    QPointer<FileExportButton> self(this);
    const ActionResult result = co_await m_action();
    if (!self || generation != m_generation)
        co_return;
    if (result.error) {
        qCCritical(lcSharedLog).noquote() << QStringLiteral("Export failed with error ") + *result.error;
        setBusy(false);
        co_return;
    }
    if (!result.url || !result.url->isLocalFile()) {
        setBusy(false);
        co_return;
    }
    m_file = JSONFile{*result.url};
    setPresentExporter(true);
    if (!m_presenter) {
        finish();
        co_return;
    }
    m_presenter->present(defaultFilename(), [self, generation](const FileExporterPresenter::Outcome& outcome) {
        if (self && generation == self->m_generation)
            self->save(generation, outcome);
    });
}

QCoro::Task<> FileExportButton::save(quint64 generation, FileExporterPresenter::Outcome outcome)
{
    QPointer<FileExportButton> self(this);
    setPresentExporter(false);
    switch (outcome.kind) {
    case FileExporterPresenter::Outcome::Kind::cancelled:
        qCInfo(lcSharedLog).noquote() << "User cancelled export";
        setBusy(false);
        co_return;
    case FileExporterPresenter::Outcome::Kind::failed:
        qCCritical(lcSharedLog).noquote() << QStringLiteral("Failed to export ") + outcome.error;
        finish();
        co_return;
    case FileExporterPresenter::Outcome::Kind::chosen:
        break;
    }
    const QString path = outcome.url.toLocalFile();
    const QString source = m_file ? m_file->url.toLocalFile() : QString();
    // A named future: a temporary with captures in the awaited expression is destroyed twice by
    // some compilers.
    QFuture<std::optional<QString>> writing = QtConcurrent::run([source, path] { return FileExportWriter::copy(source, path); });
    const std::optional<QString> error = co_await writing;
    if (!self || generation != m_generation)
        co_return;
    if (error)
        qCCritical(lcSharedLog).noquote() << QStringLiteral("Failed to export ") + *error;
    else
        qCInfo(lcSharedLog).noquote() << QStringLiteral("Exported to ") + outcome.url.toString();
    finish();
}

void FileExportButton::finish()
{
    setBusy(false);
    if (m_onCompletion)
        m_onCompletion();
}

void FileExportButton::setBusy(bool busy)
{
    if (m_busy == busy)
        return;
    m_busy = busy;
    emit busyChanged();
}

void FileExportButton::setPresentExporter(bool present)
{
    if (m_presentExporter == present)
        return;
    m_presentExporter = present;
    emit presentExporterChanged();
}
