#pragma once

#include "Platform/SafeFile.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

class QWindow;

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
        // chosen: what was at the place when the user was asked, which the user agreed to replace
        // (Platform::SavePanel::Answer).
        std::optional<Platform::SafeFile::Occupant> replacing = std::nullopt;
    };
    using Completion = std::function<void(const Outcome&)>;

    explicit FileExporterPresenter(QObject* parent = nullptr) : QObject(parent) {}

    // Shows the dialog proposing the file name; the completion runs once, on the GUI thread.
    virtual void present(const QString& defaultFilename, Completion completion) = 0;
};

// The presenter of the running pane: the platform's save panel (Platform::SavePanel), over the
// window of the view that shows the export button, proposing the name with "json" as the default
// suffix. The presenter lives with its button, longer than the page that shows it: a view that
// can show the panel attaches itself. When the view the panel is shown for goes while it is up,
// when the host leaves the pane, or when a press comes with no view standing, the export is
// answered as cancelled, so that its button is enabled again.
class DialogFileExporterPresenter : public FileExporterPresenter {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the export buttons")
    Q_PROPERTY(bool active READ active NOTIFY activeChanged)

public:
    explicit DialogFileExporterPresenter(QObject* parent = nullptr);

    void present(const QString& defaultFilename, Completion completion) override;
    // The panel is up, or about to be.
    bool active() const { return bool(m_completion); }

    // A view that shows the export button came, or went.
    Q_INVOKABLE void attachView(QQuickItem* view);
    Q_INVOKABLE void detachView(QQuickItem* view);

signals:
    void activeChanged();

private:
    // The first attached view on screen: in a window and shown (a page pushed over it hides it).
    QQuickItem* standingView();
    // Takes the panel away, answered as cancelled.
    void withdraw();
    void finish(const Outcome& outcome);
    // Ends the export in a later turn of the event loop, once the caller of present() is done.
    void finishLater(const Outcome& outcome);

    Completion m_completion;
    quint64 m_presentation = 0;
    QPointer<QQuickItem> m_shownFor;
    QPointer<QWindow> m_shownOver;
    QList<QPointer<QQuickItem>> m_views;
};
