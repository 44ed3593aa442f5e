/*
 * Exports JSON bytes held in memory: produce() awaits the action, has the bytes checked as UTF-8
 * on a pool thread and keeps them as a document, and writer() hands those bytes to the file
 * writer. Only the encoding is checked, not the JSON syntax.
 */
#include "JSONDataExportButton.h"

#include "FileExportWriter.h"
#include "Support/Logging.h"

#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

JSONDataExportButton::JSONDataExportButton(QString label, QString defaultFilename, Action action,
                                           std::function<void()> onCompletion, FileExporterPresenter* presenter,
                                           QObject* parent)
    : ExportButton(std::move(label), std::move(onCompletion), presenter, parent)
    , m_defaultFilename(std::move(defaultFilename))
    , m_action(std::move(action))
{
}

QCoro::Task<bool> JSONDataExportButton::produce()
{
    if (!m_action)
        co_return false;
    QPointer<JSONDataExportButton> self(this);
    const ActionResult result = co_await m_action();
    if (!self)
        co_return false;
    if (result.error) {
        qCCritical(lcSharedLog).noquote() << QStringLiteral("Export failed with error ") + *result.error;
        co_return false;
    }
    if (!result.data)
        co_return false;
    // Saving an empty file in place of the report would pass a failure off as an export. A
    // report can be large: it is checked off the GUI thread.
    QFuture<std::optional<JsonDocument>> checking = QtConcurrent::run([bytes = *result.data] { return JsonDocument::checked(bytes); });
    // This is a second suspension, so the button's existence has to be tested again after it.
    std::optional<JsonDocument> document = co_await checking;
    if (!self)
        co_return false;
    if (!document) {
        //% "The report is not valid UTF-8 text."
        qCCritical(lcSharedLog).noquote() << QStringLiteral("Export failed with error ") + qtTrId("EXPORT_INVALID_UTF8");
        co_return false;
    }
    // Reached only after every check has passed, so a failed attempt leaves the previous document
    // in place.
    m_file = std::move(document);
    co_return true;
}

ExportButton::Writer JSONDataExportButton::writer() const
{
    // The byte array is implicitly shared, so this copy is cheap even for a large report, and a
    // later change of m_file does not alter a write under way.
    const QByteArray contents = m_file ? m_file->fileContents() : QByteArray();
    return [contents](const QString& path, const FileExportWriter::Agreed& replacing) {
        return FileExportWriter::write(path, contents, replacing);
    };
}
