#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

// The save dialog of an export: asks the user where to save a file. The export writes the file
// itself once a place was chosen.
class FileExporterPresenter : public QObject {
    Q_OBJECT

public:
    struct Outcome {
        enum class Kind { chosen, cancelled, failed };
        Kind kind = Kind::cancelled;
        QUrl url;       // chosen
        QString error;  // failed
    };
    using Completion = std::function<void(const Outcome&)>;

    explicit FileExporterPresenter(QObject* parent = nullptr) : QObject(parent) {}

    // Shows the dialog proposing the file name; the completion runs once, on the GUI thread.
    virtual void present(const QString& defaultFilename, Completion completion) = 0;
};

// The presenter of the running pane: the view's save sheet (ExportSaveSheet.qml, starting in the
// user's Documents folder with the proposed name) follows `active` and answers with
// accept()/reject().
// The presenter lives with its button, longer than the page that shows the dialog: a view that can
// show it attaches itself, and when the last one goes while the dialog is up, or a press comes with
// none, the export is answered as cancelled, so that its button is enabled again.
class DialogFileExporterPresenter : public FileExporterPresenter {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the export buttons")
    Q_PROPERTY(bool active READ active NOTIFY activeChanged)
    Q_PROPERTY(QString defaultFilename READ defaultFilename NOTIFY activeChanged)
    Q_PROPERTY(QUrl folder READ folder CONSTANT)

public:
    explicit DialogFileExporterPresenter(QObject* parent = nullptr) : FileExporterPresenter(parent) {}

    void present(const QString& defaultFilename, Completion completion) override;
    bool active() const { return bool(m_completion); }
    const QString& defaultFilename() const { return m_defaultFilename; }
    QUrl folder() const;

    // The file a name typed in a folder stands for; an empty url for a name no file can have
    // there (empty, a path, "." or "..").
    Q_INVOKABLE QUrl placeFor(const QUrl& folder, const QString& name) const;
    // The folder around a folder; an empty url for the top one.
    Q_INVOKABLE QUrl enclosingFolder(const QUrl& folder) const;
    // A folder as the sheet shows it: its path on this computer.
    Q_INVOKABLE QString displayPath(const QUrl& folder) const;

    // The chosen place: a file URL, or an absolute path; anything else fails the export.
    Q_INVOKABLE void accept(const QUrl& chosen);
    Q_INVOKABLE void reject();
    // The dialog could not be shown: the export fails with that reason.
    Q_INVOKABLE void fail(const QString& error);
    // A view that shows the dialog came, or went.
    Q_INVOKABLE void attachView(QObject* view);
    Q_INVOKABLE void detachView(QObject* view);

signals:
    void activeChanged();

private:
    void finish(const Outcome& outcome);

    bool hasView();

    QString m_defaultFilename;
    Completion m_completion;
    QList<QPointer<QObject>> m_views;
};
