#pragma once

// One export button in its own view, on a page that goes as a page goes, with the platform's
// save panel as a person uses it.

#include "FileBytes.h"
#include "QmlTestView.h"
#include "SavePanelWindow.h"
#include "TestMachine.h"

#include "Export/FileExportButton.h"
#include "Export/JSONDataExportButton.h"
#include "Support/PaneSelection.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

inline const QByteArray kReport = "{\"report\":[1,2]}";

// The button's view on a page of its own, which goes (`standing` false) as a reveal takes a page
// away: destroyed with what it shows.
inline constexpr char kExportPage[] = R"(
import QtQuick
import Sentiva

Item {
    id: page
    required property QtObject button
    property bool standing: true
    Loader {
        anchors.fill: parent
        active: page.standing
        sourceComponent: JSONDataExportButtonView { button: page.button }
    }
}
)";

// The button on a machine of its own, exporting a report made in a temporary folder.
struct ExportView {
    explicit ExportView(const QString& kind)
    {
        const QString source = dir.filePath(u"made.json"_qs);
        if (!FileBytes::write(source, kReport))
            qFatal("cannot write %s", qPrintable(source));
        if (kind == u"json") {
            button = std::make_unique<JSONDataExportButton>(u"Export"_qs, u"Report.json"_qs,
                                                            []() -> QCoro::Task<JSONDataExportButton::ActionResult> {
                                                                co_return JSONDataExportButton::ActionResult{kReport, std::nullopt};
                                                            });
        } else {
            button = std::make_unique<FileExportButton>(u"Export"_qs, [source]() -> QCoro::Task<FileExportButton::ActionResult> {
                co_return FileExportButton::ActionResult{QUrl::fromLocalFile(source), std::nullopt};
            });
        }
    }
    bool load()
    {
        if (!view.loadInline(kExportPage, {{u"button"_qs, QVariant::fromValue<QObject*>(button.get())}}))
            return false;
        view.window()->resize(720, 820);
        view.window()->requestActivate();
        return QTest::qWaitForWindowActive(view.window());
    }
    QQuickItem* exportButton() const { return view.find(u"ExportButton"_qs); }
    // Presses the button and waits for the panel.
    bool press() const
    {
        QmlTestView::click(exportButton());
        return QTest::qWaitFor([] { return SavePanelWindow::shown() != nullptr; });
    }
    bool ended() const { return !button->busy() && !SavePanelWindow::shown(); }
    QString failure() const
    {
        QQuickItem* message = view.find(u"ExportFailedAlertMessage"_qs);
        return message && message->isVisible() ? message->property("text").toString() : QString();
    }
    // Takes the view away: "the page goes", as a reveal of another pane takes the page away, or
    // "the host leaves" the pane (didUnselect).
    void takeAway(const QString& road) const
    {
        if (road == u"the page goes")
            view.root()->setProperty("standing", false);
        else
            PaneSelection::shared().leave();
    }

    TestMachine machine;
    QTemporaryDir dir;
    std::unique_ptr<ExportButton> button;
    QmlTestView view;  // goes first: it shows the button
};

// Replaces the whole name in the panel, as a person selects it all and types.
inline void retype(const QString& name)
{
    SavePanelWindow::press(Qt::Key_A, Qt::ControlModifier);
    SavePanelWindow::type(name);
}
