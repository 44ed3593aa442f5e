#pragma once

#include "ExportButton.h"
#include "JsonDocument.h"

#include <QtQml/qqmlregistration.h>

// A button that makes a report's JSON bytes, asks where to save them and writes the file.
class JSONDataExportButton : public ExportButton {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the report panes")

public:
    // The bytes to save, none, or why there are none.
    struct ActionResult {
        std::optional<QByteArray> data;
        std::optional<QString> error;
    };
    using Action = std::function<QCoro::Task<ActionResult>()>;

    // Without a presenter the button uses the view's save dialog.
    JSONDataExportButton(QString label, QString defaultFilename, Action action, std::function<void()> onCompletion = {},
                         FileExporterPresenter* presenter = nullptr, QObject* parent = nullptr);

    QString defaultFilename() const override { return m_defaultFilename; }
    // The last document handed to the exporter.
    const std::optional<JsonDocument>& file() const { return m_file; }

protected:
    QCoro::Task<bool> produce() override;
    Writer writer() const override;

private:
    QString m_defaultFilename;
    Action m_action;
    std::optional<JsonDocument> m_file;
};
