#pragma once

#include "FileExporterPresenter.h"
#include "JsonDocument.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

// A button that makes a report's JSON bytes, asks where to save them and writes the file. It
// is disabled from the press until the export ended, whichever way it ended.
class JSONDataExportButton : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the report panes")
    Q_PROPERTY(QString label READ label CONSTANT)
    Q_PROPERTY(QString defaultFilename READ defaultFilename CONSTANT)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    Q_PROPERTY(bool presentExporter READ presentExporter NOTIFY presentExporterChanged)
    Q_PROPERTY(FileExporterPresenter* presenter READ presenter CONSTANT)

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

    const QString& label() const { return m_label; }
    const QString& defaultFilename() const { return m_defaultFilename; }
    // An export is under way: the button is disabled.
    bool busy() const { return m_busy; }
    bool presentExporter() const { return m_presentExporter; }
    FileExporterPresenter* presenter() const { return m_presenter; }
    // The last document handed to the exporter.
    const std::optional<JsonDocument>& file() const { return m_file; }

    Q_INVOKABLE void press();
    // Abandons the export under way (the view went away); the button is enabled again.
    Q_INVOKABLE void cancel();

signals:
    void busyChanged();
    void presentExporterChanged();

private:
    QCoro::Task<> run(quint64 generation);
    QCoro::Task<> save(quint64 generation, FileExporterPresenter::Outcome outcome);
    void setBusy(bool busy);
    void setPresentExporter(bool present);
    void finish();

    QString m_label;
    QString m_defaultFilename;
    Action m_action;
    std::function<void()> m_onCompletion;
    QPointer<FileExporterPresenter> m_presenter;
    bool m_busy = false;
    bool m_presentExporter = false;
    std::optional<JsonDocument> m_file;
    quint64 m_generation = 0;
};
