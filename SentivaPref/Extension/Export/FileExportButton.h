#pragma once

#include "ExportButton.h"

#include <QUrl>
#include <QtQml/qqmlregistration.h>

// A button that makes a JSON file, asks where to save a copy of it and writes the copy.
class FileExportButton : public ExportButton {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the report panes")

public:
    // A JSON file handed over as it is.
    struct JSONFile {
        QUrl url;
        static QString exportedContentType() { return QStringLiteral("orvane.json"); }
    };
    // The file to save, none, or why there is none.
    struct ActionResult {
        std::optional<QUrl> url;
        std::optional<QString> error;
    };
    using Action = std::function<QCoro::Task<ActionResult>()>;

    // Without a presenter the button uses the view's save dialog.
    FileExportButton(QString label, Action action, std::function<void()> onCompletion = {},
                     FileExporterPresenter* presenter = nullptr, QObject* parent = nullptr);

    // The file's own name once there is a file.
    QString defaultFilename() const override { return m_file ? m_file->url.fileName() : QString(); }
    // The last file handed to the exporter.
    const std::optional<JSONFile>& file() const { return m_file; }

protected:
    QCoro::Task<bool> produce() override;
    Writer writer() const override;

private:
    Action m_action;
    std::optional<JSONFile> m_file;
};
