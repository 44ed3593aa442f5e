// The export buttons in their own views, with the platform's save panel as a person uses it: a
// press opens it over the view's window in the user's Documents; Return saves there; the panel
// asks before it replaces what it sees; a save that fails is said on screen and can go elsewhere;
// the focus comes back to the button.

#include "FileBytes.h"
#include "FullDisk.h"
#include "LogCapture.h"
#include "QmlTestView.h"
#include "SavePanelWindow.h"
#include "TestMachine.h"

#include "Export/FileExportButton.h"
#include "Export/JSONDataExportButton.h"
#include "Support/Localization.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QAbstractItemView>
#include <QAction>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include <sys/stat.h>

namespace {

const QByteArray kReport = "{\"report\":[1,2]}";

// One export button in its own view, on a machine of its own, exporting a report made in a
// temporary folder.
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
        if (!view.load(u"Extension/Export/JSONDataExportButtonView.qml"_qs,
                       {{u"button"_qs, QVariant::fromValue<QObject*>(button.get())}}))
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

    TestMachine machine;
    QTemporaryDir dir;
    std::unique_ptr<ExportButton> button;
    QmlTestView view;  // goes first: it shows the button
};

// Replaces the whole name in the panel, as a person selects it all and types.
void retype(const QString& name)
{
    SavePanelWindow::press(Qt::Key_A, Qt::ControlModifier);
    SavePanelWindow::type(name);
}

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

    // Every opening shows the user's Documents folder and the proposed name, its name part
    // selected for typing, under a "Save" button, window-modal over the view's window and inside
    // it, with the user's places that exist. Escape cancels; typing replaces the name part and
    // Return saves.
    void pressOpensThePanelAndSaveWritesTheFile_data() { kinds_data(); }
    void pressOpensThePanelAndSaveWritesTheFile()
    {
        QFETCH(QString, kind);
        TemporaryDocuments documents;
        QVERIFY(QDir(documents.home()).mkdir(u"Downloads"_qs));
        ExportView f(kind);
        QVERIFY(f.load());
        f.view.window()->resize(480, 600);
        LogCapture log;
        const QString proposed = kind == u"json" ? u"Report.json"_qs : u"made.json"_qs;

        for (int opening = 0; opening < 2; ++opening) {
            QVERIFY(f.press());
            QFileDialog* panel = SavePanelWindow::shown();
            QVERIFY(!f.exportButton()->isEnabled());
            QCOMPARE(panel->windowModality(), Qt::WindowModal);
            QCOMPARE(panel->windowHandle()->transientParent(), f.view.window());
            QVERIFY2(f.view.window()->geometry().contains(panel->frameGeometry()), qPrintable(QString::number(panel->width())));
            QCOMPARE(SavePanelWindow::folder(), documents.path());
            QCOMPARE(SavePanelWindow::name(), proposed);
            QCOMPARE(SavePanelWindow::selectedName(), proposed.chopped(u".json"_qs.size()));
            QCOMPARE(SavePanelWindow::saveTitle(), u"Save"_qs);
            QVERIFY(SavePanelWindow::saveEnabled());
            QCOMPARE(SavePanelWindow::places(), (QList<QUrl>{QUrl::fromLocalFile(documents.home()),
                                                              QUrl::fromLocalFile(documents.path()),
                                                              QUrl::fromLocalFile(documents.home() + u"/Downloads"_qs)}));
            if (opening == 0) {
                SavePanelWindow::type(u"other"_qs);
                SavePanelWindow::press(Qt::Key_Escape);
                QTRY_VERIFY(f.ended());
                QVERIFY(f.exportButton()->isEnabled());
                QVERIFY(log.contains(u"User cancelled export"_qs, QtInfoMsg));
            }
        }
        SavePanelWindow::type(u"saved"_qs);
        QCOMPARE(SavePanelWindow::name(), u"saved.json"_qs);
        QCOMPARE(SavePanelWindow::save(), QString());
        QTRY_VERIFY(f.ended());
        const QString target = documents.filePath(u"saved.json"_qs);
        QCOMPARE(FileBytes::read(target), kReport);
        QVERIFY(log.contains(u"Exported to "_qs + QUrl::fromLocalFile(target).toString(), QtInfoMsg));
        QCOMPARE(QDir(documents.path()).entryList(QDir::Files | QDir::Hidden), QStringList{u"saved.json"_qs});
    }

    // Something at the place the panel sees (a file, a hidden one as much as any, a link to a
    // file) is replaced only once the user agreed in the panel's question; "No" keeps it, and the
    // panel with it. A link is written through: the file it leads to is replaced, the link stays.
    void replacingAsksFirst_data()
    {
        QTest::addColumn<QString>("name");   // typed; empty: the proposed one
        QTest::addColumn<QString>("target"); // the file that holds the old contents
        QTest::newRow("the proposed file") << QString() << u"Report.json"_qs;
        QTest::newRow("a hidden file typed") << u".settings.json"_qs << u".settings.json"_qs;
        QTest::newRow("a link to a file") << u"Linked.json"_qs << u"elsewhere/target.json"_qs;
    }
    void replacingAsksFirst()
    {
        QFETCH(QString, name);
        QFETCH(QString, target);
        TemporaryDocuments documents;
        QVERIFY(QDir(documents.path()).mkdir(u"elsewhere"_qs));
        QVERIFY(FileBytes::write(documents.filePath(target), "old"));
        if (name == u"Linked.json")
            QVERIFY(QFile::link(documents.filePath(target), documents.filePath(name)));
        ExportView f(u"json"_qs);
        QVERIFY(f.load());

        QVERIFY(f.press());
        if (!name.isEmpty())
            retype(name);
        QVERIFY(SavePanelWindow::save(false).contains(u"already exists"_qs));
        QVERIFY(SavePanelWindow::shown());
        QCOMPARE(FileBytes::read(documents.filePath(target)), QByteArray("old"));

        QVERIFY(SavePanelWindow::save(true).contains(u"already exists"_qs));
        QTRY_VERIFY(f.ended());
        QCOMPARE(f.failure(), QString());
        QCOMPARE(FileBytes::read(documents.filePath(target)), kReport);
        if (name == u"Linked.json")
            QVERIFY(QFileInfo(documents.filePath(name)).isSymLink());
    }

    // A save that fails is said over the page with its reason, the log line kept, and nothing is
    // written: a link to nothing (which the panel sees as free), a named pipe (which it asks
    // about), a name longer than the folder takes, the shown folder taken away while the panel is
    // up, a full disk. "Choose Another Place…" opens the panel again, for the same report.
    void aSaveThatFailsIsSaidOnScreen_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("reason");
        QTest::newRow("a link to nothing") << u"link"_qs << u"a symbolic link to a file that does not exist"_qs;
        QTest::newRow("a named pipe") << u"pipe"_qs << u"a named pipe, not a file"_qs;
        QTest::newRow("a name too long") << u"long"_qs << u"File name too long"_qs;
        QTest::newRow("the folder taken away") << u"gone"_qs << u"No such file or directory"_qs;
        QTest::newRow("a full disk") << u"full"_qs << u"File too large"_qs;
    }
    void aSaveThatFailsIsSaidOnScreen()
    {
        QFETCH(QString, what);
        QFETCH(QString, reason);
        TemporaryDocuments documents;
        const QString shownFolder = documents.filePath(u"Reports"_qs);
        QVERIFY(QDir().mkpath(shownFolder));
        const QString place = shownFolder + u"/Report.json"_qs;
        if (what == u"link")
            QVERIFY(QFile::link(shownFolder + u"/missing.json"_qs, place));
        if (what == u"pipe")
            QCOMPARE(::mkfifo(QFile::encodeName(place).constData(), 0600), 0);
        ExportView f(u"json"_qs);
        QVERIFY(f.load());
        LogCapture log;

        QVERIFY(f.press());
        retype(u"Reports/Report.json"_qs);
        if (what == u"long")
            retype(u"Reports/"_qs + QString(86, u'\u20ac') + u".json"_qs);
        if (what == u"gone")
            QVERIFY(QDir(shownFolder).removeRecursively());
        std::optional<FullDisk::InThisProcess> full;
        if (what == u"full")
            full.emplace(8);
        SavePanelWindow::save(true);
        QTRY_VERIFY(f.failure().contains(reason));
        full.reset();
        QVERIFY2(log.contains(u"Failed to export "_qs + reason, QtCriticalMsg), qPrintable(log.messages().join(u'\n')));
        QVERIFY(!SavePanelWindow::shown());
        QVERIFY(QDir(shownFolder).entryList(QDir::Files | QDir::Hidden).isEmpty() || what == u"link" || what == u"pipe");
        QCOMPARE(QDir(documents.path()).entryList(QDir::Files | QDir::Hidden), QStringList());

        QmlTestView::click(f.view.find(u"ExportFailedAlertConfirm"_qs));
        QTRY_VERIFY(SavePanelWindow::shown());
        QTRY_COMPARE(f.failure(), QString());
        retype(u"elsewhere.json"_qs);
        SavePanelWindow::save();
        QTRY_VERIFY(f.ended());
        QCOMPARE(FileBytes::read(documents.filePath(u"elsewhere.json"_qs)), kReport);
        QCOMPARE(f.failure(), QString());
    }

    // A place that was free when the user chose it and is taken when the report is written (a
    // file of that name came meanwhile) is not replaced: the file that came stays, and the user
    // is told.
    void aFileThatCameMeanwhileIsKept()
    {
        TemporaryDocuments documents;
        ExportView f(u"json"_qs);
        QVERIFY(f.load());
        const QString place = documents.filePath(u"Report.json"_qs);
        QVERIFY(f.press());
        QObject::connect(SavePanelWindow::shown(), &QFileDialog::fileSelected, [&place] { FileBytes::write(place, "someone's"); });
        QCOMPARE(SavePanelWindow::save(), QString());
        QTRY_VERIFY(f.failure().contains(u"appeared"_qs));
        QCOMPARE(FileBytes::read(place), QByteArray("someone's"));
        QCOMPARE(QDir(documents.path()).entryList(QDir::Files | QDir::Hidden), QStringList{u"Report.json"_qs});
    }

    // Places typed as a desktop's save panel takes them: a path from the home folder, an
    // absolute path, a path into a folder of the one shown, a name without its suffix, a name as
    // long as the folder takes.
    void typedPlacesAreSavedThere_data()
    {
        QTest::addColumn<QString>("typed");  // "HOME" stands for the home folder
        QTest::addColumn<QString>("saved");  // from the home folder
        QTest::newRow("~/x.json") << u"~/x.json"_qs << u"x.json"_qs;
        QTest::newRow("an absolute path") << u"HOME/elsewhere/x.json"_qs << u"elsewhere/x.json"_qs;
        QTest::newRow("sub/x.json") << u"sub/x.json"_qs << u"Documents/sub/x.json"_qs;
        QTest::newRow("no suffix") << u"x"_qs << u"Documents/x.json"_qs;
        const QString longest = QString(250, u'a') + u".json"_qs;
        QTest::newRow("255 bytes") << longest << u"Documents/"_qs + longest;
    }
    void typedPlacesAreSavedThere()
    {
        QFETCH(QString, typed);
        QFETCH(QString, saved);
        TemporaryDocuments documents;
        QVERIFY(QDir(documents.home()).mkdir(u"elsewhere"_qs) && QDir(documents.path()).mkdir(u"sub"_qs));
        ExportView f(u"json"_qs);
        QVERIFY(f.load());
        QVERIFY(f.press());
        retype(typed.replace(u"HOME"_qs, documents.home()));
        QTRY_VERIFY(SavePanelWindow::saveEnabled());
        QCOMPARE(SavePanelWindow::save(), QString());
        QTRY_VERIFY(f.ended());
        QCOMPARE(f.failure(), QString());
        QCOMPARE(FileBytes::read(QDir(documents.home()).filePath(saved)), kReport);
    }

    // The panel's list by the keys: hidden files shown (Ctrl+H), a hidden folder entered, a folder
    // made there and named; the report is saved in the folder made.
    void hiddenFoldersAndNewFoldersByTheKeys()
    {
        TemporaryDocuments documents;
        QVERIFY(QDir(documents.path()).mkdir(u".private"_qs));
        ExportView f(u"json"_qs);
        QVERIFY(f.load());
        QVERIFY(f.press());
        QFileDialog* panel = SavePanelWindow::shown();
        // Hidden files shown, as in the list's menu, from where the panel opens: its name field.
        QAction* hidden = panel->findChild<QAction*>(u"qt_show_hidden_action"_qs);
        QVERIFY(hidden && !hidden->isChecked());
        QCOMPARE(panel->focusWidget(), panel->findChild<QWidget*>(u"fileNameEdit"_qs));
        SavePanelWindow::press(Qt::Key_H, Qt::ControlModifier);
        QTRY_VERIFY(hidden->isChecked());
        QCOMPARE(SavePanelWindow::name(), u"Report.json"_qs);

        // The folder's entries, in whichever of its two views the panel shows.
        QAbstractItemView* list = nullptr;
        for (const QString& name : {u"listView"_qs, u"treeView"_qs})
            if (auto* view = panel->findChild<QAbstractItemView*>(name); view && view->isVisible())
                list = view;
        QVERIFY(list);
        for (int presses = 0; presses < 20 && panel->focusWidget() != list; ++presses)
            SavePanelWindow::press(Qt::Key_Tab);
        QCOMPARE(panel->focusWidget(), list);

        // ".private", found by typing its name, entered with Return.
        SavePanelWindow::type(u".private"_qs);
        QTRY_COMPARE(list->currentIndex().data().toString(), u".private"_qs);
        SavePanelWindow::press(Qt::Key_Return);
        QTRY_COMPARE(SavePanelWindow::folder(), documents.filePath(u".private"_qs));

        // New Folder, named as it is made.
        QWidget* newFolder = panel->findChild<QWidget*>(u"newFolderButton"_qs);
        for (int presses = 0; presses < 20 && panel->focusWidget() != newFolder; ++presses)
            SavePanelWindow::press(Qt::Key_Tab);
        QCOMPARE(panel->focusWidget(), newFolder);
        SavePanelWindow::press(Qt::Key_Space);
        QTRY_VERIFY(QFileInfo(documents.filePath(u".private/New Folder"_qs)).isDir());
        SavePanelWindow::nameNewFolder(u"Reports"_qs);
        QTRY_VERIFY(QFileInfo(documents.filePath(u".private/Reports"_qs)).isDir());

        QWidget* name = panel->findChild<QWidget*>(u"fileNameEdit"_qs);
        for (int presses = 0; presses < 20 && panel->focusWidget() != name; ++presses)
            SavePanelWindow::press(Qt::Key_Tab);
        QCOMPARE(panel->focusWidget(), name);
        retype(u"Reports/x.json"_qs);
        SavePanelWindow::save();
        QTRY_VERIFY(f.ended());
        QCOMPARE(FileBytes::read(documents.filePath(u".private/Reports/x.json"_qs)), kReport);
    }

    // Once an export has ended, the focus the keys left on the button is back on it, drawn as
    // focus, in the active window: after Escape, after Save.
    void theFocusComesBackToTheButton()
    {
        TemporaryDocuments documents;
        ExportView f(u"json"_qs);
        QVERIFY(f.load());
        QQuickWindow* window = f.view.window();
        for (int presses = 0; presses < 5 && window->activeFocusItem() != f.exportButton(); ++presses)
            QTest::keyClick(window, Qt::Key_Tab);
        QCOMPARE(window->activeFocusItem(), f.exportButton());
        const auto focusBack = [&] {
            return QGuiApplication::focusWindow() == window && window->activeFocusItem() == f.exportButton()
                   && f.exportButton()->property("visualFocus").toBool();
        };

        QTest::keyClick(window, Qt::Key_Space);
        QTRY_VERIFY(SavePanelWindow::shown());
        SavePanelWindow::press(Qt::Key_Escape);
        QTRY_VERIFY(f.ended());
        QTRY_VERIFY(focusBack());

        QTest::keyClick(window, Qt::Key_Space);
        QTRY_VERIFY(SavePanelWindow::shown());
        SavePanelWindow::save();
        QTRY_VERIFY(f.ended());
        QTRY_VERIFY(focusBack());
        QCOMPARE(FileBytes::read(documents.filePath(u"Report.json"_qs)), kReport);
    }
};

QTEST_MAIN(TestExportButtonViews)
#include "tst_ExportButtonViews.moc"
