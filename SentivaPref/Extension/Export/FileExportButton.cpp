/*
 * Exports a JSON file that an action has already put on disk: produce() runs the action and keeps
 * the file's URL, and writer() turns it into a copy to the chosen place.
 */
#include "FileExportButton.h"

#include "FileExportWriter.h"
#include "Support/Logging.h"

#include <QPointer>

FileExportButton::FileExportButton(QString label, Action action, std::function<void()> onCompletion,
                                   FileExporterPresenter* presenter, QObject* parent)
    : ExportButton(std::move(label), std::move(onCompletion), presenter, parent), m_action(std::move(action))
{
}

QCoro::Task<bool> FileExportButton::produce()
{
    if (!m_action)
        co_return false;
    QPointer<FileExportButton> self(this);
    const ActionResult result = co_await m_action();
    if (!self)
        co_return false;
    if (result.error) {
        qCCritical(lcSharedLog).noquote() << QStringLiteral("Export failed with error ") + *result.error;
        co_return false;
    }
    // Copying needs a path on disk, so a missing or non-local URL ends the export before the
    // dialog.
    if (!result.url || !result.url->isLocalFile())
        co_return false;
    m_file = JSONFile{*result.url};
    co_return true;
}

ExportButton::Writer FileExportButton::writer() const
{
    // The path is captured by value, so the pool thread never reads m_file.
    const QString source = m_file ? m_file->url.toLocalFile() : QString();
    return [source](const QString& path, const FileExportWriter::Agreed& replacing) {
        return FileExportWriter::copy(source, path, replacing);
    };
}
