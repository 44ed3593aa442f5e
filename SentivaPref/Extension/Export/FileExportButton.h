#pragma once

#include "FileExporterPresenter.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

// A button that makes a JSON file, asks where to save a copy of it and writes the copy. It is
// disabled from the press until the export ended, whichever way it ended.
class FileExportButton : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the report panes")
    Q_PROPERTY(QString label READ label CONSTANT)
    Q_PROPERTY(QString defaultFilename READ defaultFilename NOTIFY presentExporterChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    Q_PROPERTY(bool presentExporter READ presentExporter NOTIFY presentExporterChanged)
    Q_PROPERTY(FileExporterPresenter* presenter READ presenter CONSTANT)

public:
    // A JSON file handed over as it is.
    struct JSONFile {
        QUrl url;
        static QString exportedContentType() { return QStringLiteral("public.json"); }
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

    const QString& label() const { return m_label; }
    // The file's own name once there is a file.
    QString defaultFilename() const { return m_file ? m_file->url.fileName() : QString(); }
    // An export is under way: the button is disabled.
    bool busy() const { return m_busy; }
    bool presentExporter() const { return m_presentExporter; }
    FileExporterPresenter* presenter() const { return m_presenter; }
    // The last file handed to the exporter.
    const std::optional<JSONFile>& file() const { return m_file; }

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
    Action m_action;
    std::function<void()> m_onCompletion;
    QPointer<FileExporterPresenter> m_presenter;
    bool m_busy = false;
    bool m_presentExporter = false;
    std::optional<JSONFile> m_file;
    quint64 m_generation = 0;
};
