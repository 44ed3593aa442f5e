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
    QFuture<std::optional<QString>> decoding = QtConcurrent::run([bytes = *result.data] { return JsonDocument::decode(bytes); });
    const std::optional<QString> text = co_await decoding;
    if (!self)
        co_return false;
    if (!text) {
        //% "The report is not valid UTF-8 text."
        qCCritical(lcSharedLog).noquote() << QStringLiteral("Export failed with error ") + qtTrId("EXPORT_INVALID_UTF8");
        co_return false;
    }
    m_file = JsonDocument{*text};
    co_return true;
}

std::function<std::optional<QString>(const QString&)> JSONDataExportButton::writer() const
{
    // The text is encoded where the file is written, off the GUI thread.
    const JsonDocument document = m_file.value_or(JsonDocument{});
    return [document](const QString& path) { return FileExportWriter::write(path, document.fileContents()); };
}
