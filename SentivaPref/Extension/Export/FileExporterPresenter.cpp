#include "FileExporterPresenter.h"

#include "Support/PaneSelection.h"

#include "Platform/Platform.h"
#include "Platform/SavePanel.h"

#include <QQuickItem>
#include <QQuickWindow>

DialogFileExporterPresenter::DialogFileExporterPresenter(QObject* parent) : FileExporterPresenter(parent)
{
    connect(&PaneSelection::shared(), &PaneSelection::left, this, &DialogFileExporterPresenter::withdraw);
}

void DialogFileExporterPresenter::present(const QString& defaultFilename, Completion completion)
{
    if (m_completion)
        finish({Outcome::Kind::cancelled, {}, {}});
    m_completion = std::move(completion);
    ++m_presentation;
    emit activeChanged();
    // No view to show the panel over (its page went while the export was being made, or is
    // covered): cancelled.
    QQuickItem* view = standingView();
    if (!view) {
        finishLater({Outcome::Kind::cancelled, {}, {}});
        return;
    }
    m_shownFor = view;
    m_shownOver = view->window();
    Platform::SavePanel::Request request;
    //% "Save Report"
    request.title = qtTrId("EXPORT_SAVE_PANEL_TITLE");
    request.proposedName = defaultFilename;
    request.defaultSuffix = QStringLiteral("json");
    //: The type of file a report is saved as, offered first in the save panel
    //% "JSON document"
    request.typeName = qtTrId("EXPORT_SAVE_PANEL_TYPE");
    QPointer<DialogFileExporterPresenter> self(this);
    const bool shown = Platform::savePanel().begin(
        m_shownOver, request, [self](std::optional<Platform::SavePanel::Answer> answer) {
            if (!self)
                return;
            if (answer)
                self->finish({Outcome::Kind::chosen, QUrl::fromLocalFile(answer->path), {}, answer->replacing});
            else
                self->finish({Outcome::Kind::cancelled, {}, {}});
        });
    if (!shown) {
        //% "The save dialog could not be shown."
        const QString error = qtTrId("EXPORT_SAVE_DIALOG_UNAVAILABLE");
        finishLater({Outcome::Kind::failed, {}, error});
    }
}

QQuickItem* DialogFileExporterPresenter::standingView()
{
    m_views.removeAll(nullptr);
    for (const QPointer<QQuickItem>& view : std::as_const(m_views))
        if (view->window() && view->isVisible())
            return view;
    return nullptr;
}

void DialogFileExporterPresenter::attachView(QQuickItem* view)
{
    if (view && !m_views.contains(view))
        m_views.append(view);
}

void DialogFileExporterPresenter::detachView(QQuickItem* view)
{
    m_views.removeAll(view);
    if (view == m_shownFor)
        withdraw();
}

void DialogFileExporterPresenter::withdraw()
{
    if (!m_completion)
        return;
    // The platform answers the panel it takes away as cancelled; one it no longer has (its
    // answer on the way) is answered here, and the platform's answer comes to nothing.
    if (m_shownOver)
        Platform::savePanel().withdraw(m_shownOver);
    finish({Outcome::Kind::cancelled, {}, {}});
}

void DialogFileExporterPresenter::finishLater(const Outcome& outcome)
{
    QMetaObject::invokeMethod(
        this,
        [this, outcome, presentation = m_presentation] {
            // Unless it ended meanwhile.
            if (m_completion && presentation == m_presentation)
                finish(outcome);
        },
        Qt::QueuedConnection);
}

void DialogFileExporterPresenter::finish(const Outcome& outcome)
{
    m_shownFor = nullptr;
    m_shownOver = nullptr;
    Completion completion = std::exchange(m_completion, {});
    emit activeChanged();
    if (completion)
        completion(outcome);
}
