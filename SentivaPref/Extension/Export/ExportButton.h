#pragma once

#include "FileExportWriter.h"
#include "FileExporterPresenter.h"

#include <QObject>
#include <QPointer>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

// What the export buttons share: the press that runs the action, the save dialog, the write off
// the GUI thread and the outcome's log lines. The button is disabled from the press until the
// export ended, whichever way it ended. A save that failed is said where the user looks: its
// reason stays in `failure` until the user answers it, by choosing another place for the same
// report or by leaving it.
class ExportButton : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString label READ label CONSTANT)
    Q_PROPERTY(QString defaultFilename READ defaultFilename NOTIFY presentExporterChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    Q_PROPERTY(bool presentExporter READ presentExporter NOTIFY presentExporterChanged)
    Q_PROPERTY(FileExporterPresenter* presenter READ presenter CONSTANT)
    Q_PROPERTY(QString failure READ failure NOTIFY failureChanged)

public:
    const QString& label() const { return m_label; }
    virtual QString defaultFilename() const = 0;
    // An export is under way: the button is disabled.
    bool busy() const { return m_busy; }
    bool presentExporter() const { return m_presentExporter; }
    FileExporterPresenter* presenter() const { return m_presenter; }
    // Why the last save failed, while the user has not answered it; empty otherwise.
    const QString& failure() const { return m_failure; }

    Q_INVOKABLE void press();
    // Abandons the export under way (the view went away); the button is enabled again.
    Q_INVOKABLE void cancel();
    // The answers to a failure: the save dialog again, for what was made; or nothing more.
    Q_INVOKABLE void chooseAnotherPlace();
    Q_INVOKABLE void dismissFailure();

signals:
    void busyChanged();
    void presentExporterChanged();
    void failureChanged();

protected:
    // Without a presenter the button uses the view's save dialog.
    ExportButton(QString label, std::function<void()> onCompletion, FileExporterPresenter* presenter, QObject* parent);

    // Runs the action and keeps what it made. False when there is nothing to save (any failure
    // already logged).
    virtual QCoro::Task<bool> produce() = 0;
    // Writes what was made to the chosen path; runs off the GUI thread. An error or none.
    // `replacing`: what the user agreed to replace (FileExportWriter).
    using Writer = std::function<std::optional<QString>(const QString& path, const FileExportWriter::Agreed& replacing)>;
    virtual Writer writer() const = 0;

private:
    QCoro::Task<> run(quint64 generation);
    void presentExporter(quint64 generation);
    QCoro::Task<> save(quint64 generation, FileExporterPresenter::Outcome outcome);
    void setBusy(bool busy);
    void setPresentExporter(bool present);
    void setFailure(const QString& failure);
    void finish();

    QString m_label;
    std::function<void()> m_onCompletion;
    QPointer<FileExporterPresenter> m_presenter;
    bool m_busy = false;
    bool m_presentExporter = false;
    QString m_failure;
    quint64 m_generation = 0;
};
