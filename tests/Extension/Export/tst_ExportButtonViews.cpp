// The export buttons in their own views: a press opens the save sheet, Save writes the file, and
// a sheet that cannot be shown fails the export instead of leaving it waiting.

#include "LogCapture.h"
#include "QmlTestView.h"
#include "SaveSheet.h"

#include "Export/FileExportButton.h"
#include "Export/JSONDataExportButton.h"
#include "Support/Localization.h"

#include <QFile>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

const QByteArray kReport = "{\"report\":[1,2]}";

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// One export button in its own view, exporting a report made in a temporary folder.
struct ExportView {
    explicit ExportView(const QString& kind, const QStringList& missingModules = {}) : view(missingModules)
    {
        const QString source = dir.filePath(u"made.json"_qs);
        QFile made(source);
        if (!made.open(QIODevice::WriteOnly) || made.write(kReport) != kReport.size())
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
    bool load() { return view.load(u"Extension/Export/JSONDataExportButtonView.qml"_qs, {{u"button"_qs, QVariant::fromValue<QObject*>(button.get())}}); }
    QQuickItem* exportButton() const { return view.find(u"ExportButton"_qs); }

    QTemporaryDir dir;
    std::unique_ptr<ExportButton> button;
    QmlTestView view;  // goes first: it shows the button
};

} // namespace

class TestExportButtonViews : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { loadCatalogue(); }

    void kinds_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("JSON data") << u"json"_qs;
        QTest::newRow("file") << u"file"_qs;
    }

    // Without the dialog's module the press still ends: logged, and the button enabled again.
    // First of all: once a module has been loaded, the process finds it whatever the import paths.
    void dialogThatCannotBeShownFailsTheExport_data() { kinds_data(); }
    void dialogThatCannotBeShownFailsTheExport()
    {
        QFETCH(QString, kind);
        ExportView f(kind, {u"Qt/labs/folderlistmodel"_qs});
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"folderlistmodel"_qs));
        QVERIFY(f.load());
        LogCapture log;

        QmlTestView::click(f.exportButton());
        QTRY_VERIFY(log.contains(u"Failed to export The save dialog could not be shown."_qs, QtCriticalMsg));
        QVERIFY(f.exportButton()->isEnabled());
        QVERIFY(!f.button->busy());
        QVERIFY(!f.button->presentExporter());
        QCOMPARE(QDir(f.dir.path()).entryList(QDir::Files), QStringList{u"made.json"_qs});
    }

    // Every opening shows the user's Documents folder and the proposed name, its name part
    // selected for typing, under a "Save" button, inside the window; Save writes the file there.
    void pressOpensTheSheetAndSaveWritesTheFile_data() { kinds_data(); }
    void pressOpensTheSheetAndSaveWritesTheFile()
    {
        QFETCH(QString, kind);
        TemporaryDocuments documents;
        ExportView f(kind);
        QVERIFY(f.load());
        f.view.window()->resize(480, 600);
        SaveSheet sheet(f.view);
        LogCapture log;
        const QString proposed = kind == u"json" ? u"Report.json"_qs : u"made.json"_qs;

        for (int opening = 0; opening < 2; ++opening) {
            QmlTestView::click(f.exportButton());
            QTRY_VERIFY(sheet.shown());
            QVERIFY(!f.exportButton()->isEnabled());
            QCOMPARE(sheet.folder(), QDir::toNativeSeparators(documents.path()));
            QCOMPARE(sheet.name(), proposed);
            QTRY_COMPARE(sheet.selectedName(), proposed.chopped(u".json"_qs.size()));
            QCOMPARE(sheet.saveTitle(), u"Save"_qs);
            QTRY_VERIFY(sheet.saveEnabled());
            // Inside the window, a page margin from either edge.
            QQuickItem* frame = sheet.item(u"ExportSaveName"_qs)->window()->contentItem();
            auto* popup = f.view.root()->findChild<QObject*>(u"ExportSaveSheet"_qs);
            QVERIFY(popup);
            const qreal x = popup->property("x").toReal();
            QVERIFY2(x >= 16 && x + popup->property("width").toReal() <= frame->width() - 16, qPrintable(QString::number(x)));
            if (opening == 0) {  // looked into another folder, then cancelled
                QmlTestView::click(sheet.item(u"ExportSaveEnclosingFolder"_qs));
                QTRY_VERIFY2(sheet.folder() != QDir::toNativeSeparators(documents.path()), qPrintable(sheet.folder()));
                QmlTestView::click(sheet.item(u"ExportSaveName"_qs));
                sheet.type(u"other"_qs);
                QVERIFY(sheet.name() != proposed);
                sheet.cancel();
                QTRY_VERIFY(!sheet.shown());
                QTRY_VERIFY(f.exportButton()->isEnabled());
            }
        }
        // Typing replaces the name part; Return saves.
        sheet.type(u"saved"_qs);
        QCOMPARE(sheet.name(), u"saved.json"_qs);
        QTest::keyClick(f.view.window(), Qt::Key_Return);
        QTRY_VERIFY(f.exportButton()->isEnabled());
        QVERIFY(!sheet.shown());
        const QString target = documents.filePath(u"saved.json"_qs);
        QCOMPARE(readAll(target), kReport);
        QVERIFY(log.contains(u"Exported to "_qs + QUrl::fromLocalFile(target).toString(), QtInfoMsg));
        QCOMPARE(QDir(documents.path()).entryList(QDir::Files), QStringList{u"saved.json"_qs});
    }

    // A file of the name is there: Save asks first; Cancel keeps the file and the sheet,
    // Replace writes over it.
    void replacingAFileAsksFirst_data() { kinds_data(); }
    void replacingAFileAsksFirst()
    {
        QFETCH(QString, kind);
        TemporaryDocuments documents;
        ExportView f(kind);
        QVERIFY(f.load());
        SaveSheet sheet(f.view);
        const QString target = documents.filePath(kind == u"json" ? u"Report.json"_qs : u"made.json"_qs);
        QFile old(target);
        QVERIFY(old.open(QIODevice::WriteOnly) && old.write("old") == 3);
        old.close();

        QmlTestView::click(f.exportButton());
        QTRY_VERIFY(sheet.shown());
        QTRY_VERIFY(sheet.saveEnabled());
        sheet.save();
        QTRY_VERIFY(sheet.asksToReplace());
        QmlTestView::click(sheet.item(u"ExportReplaceAlertCancel"_qs));
        QTRY_VERIFY(!sheet.asksToReplace());
        QVERIFY(sheet.shown());
        QCOMPARE(readAll(target), QByteArray("old"));

        sheet.save();
        QTRY_VERIFY(sheet.asksToReplace());
        QmlTestView::click(sheet.item(u"ExportReplaceAlertConfirm"_qs));
        QTRY_VERIFY(f.exportButton()->isEnabled());
        QVERIFY(!sheet.shown());
        QCOMPARE(readAll(target), kReport);
    }
};

QTEST_MAIN(TestExportButtonViews)
#include "tst_ExportButtonViews.moc"
