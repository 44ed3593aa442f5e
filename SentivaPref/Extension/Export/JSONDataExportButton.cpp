#include "JSONDataExportButton.h"

#include "FileExportWriter.h"
#include "Logging.h"

#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

JSONDataExportButton::JSONDataExportButton(QString label, QString defaultFilename, Action action,
                                           std::function<void()> onCompletion, FileExporterPresenter* presenter,
                                           QObject* parent)
    : QObject(parent)
    , m_label(std::move(label))
    , m_defaultFilename(std::move(defaultFilename))
    , m_action(std::move(action))
    , m_onCompletion(std::move(onCompletion))
    , m_presenter(presenter ? presenter : new DialogFileExporterPresenter(this))
{
}

void JSONDataExportButton::press()
{
    if (m_busy || !m_action)
        return;
    setBusy(true);
    run(++m_generation);
}

void JSONDataExportButton::cancel()
{
    ++m_generation;
    setPresentExporter(false);
    setBusy(false);
}

QCoro::Task<> JSONDataExportButton::run(quint64 generation)
{
    QPointer<JSONDataExportButton> self(this);
    const ActionResult result = co_await m_action();
    if (!self || generation != m_generation)
        co_return;
    if (result.error) {
        qCCritical(lcSharedLog).noquote() << QStringLiteral("Export failed with error ") + *result.error;
        setBusy(false);
        co_return;
    }
    if (!result.data) {
        setBusy(false);
        co_return;
    }
    // Saving an empty file in place of the report would pass a failure off as an export.
    const std::optional<QString> text = JsonDocument::decode(*result.data);
    if (!text) {
        //% "The report is not valid UTF-8 text."
        qCCritical(lcSharedLog).noquote() << QStringLiteral("Export failed with error ") + qtTrId("EXPORT_INVALID_UTF8");
        setBusy(false);
        co_return;
    }
    m_file = JsonDocument{*text};
    setPresentExporter(true);
    if (!m_presenter) {
        finish();
        co_return;
    }
    m_presenter->present(m_defaultFilename, [self, generation](const FileExporterPresenter::Outcome& outcome) {
        if (self && generation == self->m_generation)
            self->save(generation, outcome);
    });
}

QCoro::Task<> JSONDataExportButton::save(quint64 generation, FileExporterPresenter::Outcome outcome)
{
    QPointer<JSONDataExportButton> self(this);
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
    const QByteArray contents = m_file ? m_file->fileContents() : QByteArray();
    // A named future: a temporary with captures in the awaited expression is destroyed twice by
    // some compilers.
    QFuture<std::optional<QString>> writing = QtConcurrent::run([path, contents] { return FileExportWriter::write(path, contents); });
    const std::optional<QString> error = co_await writing;
    if (!self || generation != m_generation)
        co_return;
    if (error)
        qCCritical(lcSharedLog).noquote() << QStringLiteral("Failed to export ") + *error;
    else
        qCInfo(lcSharedLog).noquote() << QStringLiteral("Exported to ") + outcome.url.toString();
    finish();
}

void JSONDataExportButton::finish()
{
    setBusy(false);
    if (m_onCompletion)
        m_onCompletion();
}

void JSONDataExportButton::setBusy(bool busy)
{
    if (m_busy == busy)
        return;
    m_busy = busy;
    emit busyChanged();
}

void JSONDataExportButton::setPresentExporter(bool present)
{
    if (m_presentExporter == present)
        return;
    m_presentExporter = present;
    emit presentExporterChanged();
}
