// The export buttons in their own views: a press opens the save dialog, the answer writes the
// file, and a dialog that cannot be shown fails the export instead of leaving it waiting.

#include "LogCapture.h"
#include "QmlTestView.h"

#include "Export/FileExportButton.h"
#include "Export/JSONDataExportButton.h"
#include "Support/Localization.h"

#include <QFile>
#include <QQuickItem>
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

// The first visible button showing that text.
QQuickItem* findByText(QQuickItem* item, const QString& text)
{
    if (!item->isVisible())
        return nullptr;
    if (item->inherits("QQuickAbstractButton") && item->property("text").toString() == text)
        return item;
    for (QQuickItem* child : item->childItems()) {
        if (QQuickItem* found = findByText(child, text))
            return found;
    }
    return nullptr;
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

    void pressOpensTheDialogAndTheAnswerWritesTheFile_data() { kinds_data(); }
    void pressOpensTheDialogAndTheAnswerWritesTheFile()
    {
        QFETCH(QString, kind);
        ExportView f(kind);
        QVERIFY(f.load());
        LogCapture log;

        QmlTestView::click(f.exportButton());
        auto* dialog = f.view.root()->findChild<QObject*>(u"ExportFileDialog"_qs);
        QVERIFY(dialog);
        QTRY_VERIFY(dialog->property("visible").toBool());
        QVERIFY(!f.exportButton()->isEnabled());

        // Answered as a person would: a folder, a name, the Save button.
        const QString target = f.dir.filePath(u"saved.json"_qs);
        dialog->setProperty("currentFolder", QUrl::fromLocalFile(f.dir.path()));
        QQuickItem* name = f.view.find(u"fileNameTextField"_qs);
        QVERIFY(name && name->isVisible());
        QmlTestView::click(name);
        QQuickWindow* window = f.view.window();
        QTest::keyClick(window, Qt::Key_A, Qt::ControlModifier);
        for (const char c : QByteArray("saved.json"))
            QTest::keyClick(window, c);
        QTest::keyClick(window, Qt::Key_Return);  // takes the typed name
        // The dialog's accepting button (Qt 6.4 labels it "Open" in save mode too).
        QQuickItem* save = findByText(window->contentItem(), u"Save"_qs);
        if (!save)
            save = findByText(window->contentItem(), u"Open"_qs);
        QVERIFY(save);
        QmlTestView::click(save);
        QTRY_VERIFY(f.exportButton()->isEnabled());
        QCOMPARE(readAll(target), kReport);
        QVERIFY(log.contains(u"Exported to "_qs + QUrl::fromLocalFile(target).toString(), QtInfoMsg));
    }
};

QTEST_MAIN(TestExportButtonViews)
#include "tst_ExportButtonViews.moc"
