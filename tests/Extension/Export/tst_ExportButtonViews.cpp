// The export buttons in their own views, with the platform's save panel as a person uses it: a
// press opens it over the view's window in the user's Documents; Return saves there; the panel
// asks before it replaces what it sees; a save that fails is said on screen and can go elsewhere;
// the focus comes back to the button.

#include "ExportView.h"
#include "FullDisk.h"
#include "LogCapture.h"

#include "Support/Localization.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QTreeView>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include <sys/stat.h>

namespace {

// Presses Tab in the panel until the widget has the focus; whether it came.
bool tabTo(QFileDialog* panel, QWidget* widget)
{
    for (int presses = 0; presses < 20 && widget && panel->focusWidget() != widget; ++presses)
        SavePanelWindow::press(Qt::Key_Tab);
    return widget && panel->focusWidget() == widget;
}

// The folder's entries, in whichever of its two views the panel shows.
QAbstractItemView* shownList(QFileDialog* panel)
{
    for (const QString& name : {u"listView"_qs, u"treeView"_qs})
        if (auto* view = panel->findChild<QAbstractItemView*>(name); view && view->isVisible())
            return view;
    return nullptr;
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
    // panel with it. A link of the user's own is written through: the question names the file it
    // leads to, that file is replaced, the link stays.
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
        const QString question = SavePanelWindow::save(false);
        QVERIFY2(question.contains(u"already exists"_qs), qPrintable(question));
        if (name == u"Linked.json")
            QVERIFY2(question.contains(u"is a link to “"_qs + documents.filePath(target) + u"”"_qs)
                         && question.contains(u"replace “target.json”"_qs),
                     qPrintable(question));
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
    // written: a link to nothing or to itself (which the panel sees as free), a named pipe (which
    // it asks about), a name longer than the folder takes (in characters of several bytes or of
    // one), the shown folder taken away while the panel is up, a full disk. "Choose Another
    // Place…" opens the panel again, for the same report.
    void aSaveThatFailsIsSaidOnScreen_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("reason");
        QTest::newRow("a link to nothing") << u"link"_qs << u"a symbolic link to a file that does not exist"_qs;
        QTest::newRow("a link to itself") << u"loop"_qs << u"a link that leads nowhere"_qs;
        QTest::newRow("a named pipe") << u"pipe"_qs << u"a named pipe, not a file"_qs;
        QTest::newRow("a name too long") << u"long"_qs << u"File name too long"_qs;
        QTest::newRow("a name too long in one-byte characters") << u"long ASCII"_qs << u"File name too long"_qs;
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
        if (what == u"loop")
            QVERIFY(QFile::link(place, place));
        if (what == u"pipe")
            QCOMPARE(::mkfifo(QFile::encodeName(place).constData(), 0600), 0);
        ExportView f(u"json"_qs);
        QVERIFY(f.load());
        LogCapture log;

        QVERIFY(f.press());
        retype(u"Reports/Report.json"_qs);
        if (what == u"long")
            retype(u"Reports/"_qs + QString(86, u'\u20ac') + u".json"_qs);
        if (what == u"long ASCII")
            retype(u"Reports/"_qs + QString(256, u'a') + u".json"_qs);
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
        QVERIFY(QDir(shownFolder).entryList(QDir::Files | QDir::Hidden).isEmpty() || what == u"link" || what == u"loop"
                || what == u"pipe");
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

        QAbstractItemView* list = shownList(panel);
        QVERIFY(tabTo(panel, list));

        // ".private", found by typing its name, entered with Return.
        SavePanelWindow::type(u".private"_qs);
        QTRY_COMPARE(list->currentIndex().data().toString(), u".private"_qs);
        SavePanelWindow::press(Qt::Key_Return);
        QTRY_COMPARE(SavePanelWindow::folder(), documents.filePath(u".private"_qs));

        // New Folder, named as it is made.
        QVERIFY(tabTo(panel, panel->findChild<QWidget*>(u"newFolderButton"_qs)));
        SavePanelWindow::press(Qt::Key_Space);
        QTRY_VERIFY(QFileInfo(documents.filePath(u".private/New Folder"_qs)).isDir());
        SavePanelWindow::nameNewFolder(u"Reports"_qs);
        QTRY_VERIFY(QFileInfo(documents.filePath(u".private/Reports"_qs)).isDir());

        QVERIFY(tabTo(panel, panel->findChild<QWidget*>(u"fileNameEdit"_qs)));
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

    // The page goes (a reveal of another pane) or the host leaves the pane while the user is in
    // the middle of something in the panel's list: nothing the user left unfinished is done. A
    // file whose delete question is up stays, a name half typed over a file's or a new folder's
    // is not given (the folder the panel made under its own name may stay), and the export is
    // answered as cancelled. The road comes as the host's calls come, through the event loop,
    // also through the loop a question of the toolkit's runs.
    void unfinishedWorkGoesWithThePage_data()
    {
        QTest::addColumn<QString>("work");
        QTest::addColumn<QString>("road");
        for (const QString& work : {u"delete"_qs, u"rename"_qs, u"new folder"_qs})
            for (const QString& road : {u"the page goes"_qs, u"the host leaves"_qs})
                QTest::addRow("%s, %s", qPrintable(work), qPrintable(road)) << work << road;
    }
    void unfinishedWorkGoesWithThePage()
    {
        QFETCH(QString, work);
        QFETCH(QString, road);
        TemporaryDocuments documents;
        QVERIFY(FileBytes::write(documents.filePath(u"x.json"_qs), "keep"));
        ExportView f(u"json"_qs);
        QVERIFY(f.load());
        QVERIFY(f.press());
        QFileDialog* panel = SavePanelWindow::shown();
        // As the host's call comes.
        const auto goes = [&f, road] { QMetaObject::invokeMethod(qApp, [&f, road] { f.takeAway(road); }, Qt::QueuedConnection); };
        QStringList left{u"x.json"_qs};
        if (work == u"new folder") {
            QVERIFY(tabTo(panel, panel->findChild<QWidget*>(u"newFolderButton"_qs)));
            SavePanelWindow::press(Qt::Key_Space);
            QTRY_VERIFY(QFileInfo(documents.filePath(u"New Folder"_qs)).isDir());
            SavePanelWindow::type(u"Half"_qs);
            goes();
            left.append(u"New Folder"_qs);
        } else {
            QAbstractItemView* list = shownList(panel);
            QVERIFY(tabTo(panel, list));
            SavePanelWindow::type(u"x.json"_qs);
            QTRY_COMPARE(list->currentIndex().data().toString(), u"x.json"_qs);
            if (work == u"delete") {
                QCOMPARE(SavePanelWindow::pressWhileAsked(Qt::Key_Delete, goes), u"Are you sure you want to delete 'x.json'?"_qs);
            } else {
                SavePanelWindow::press(Qt::Key_F2);
                QTRY_VERIFY(list->viewport()->findChild<QLineEdit*>() && list->viewport()->findChild<QLineEdit*>()->isVisible());
                SavePanelWindow::type(u"Half"_qs);
                goes();
            }
        }
        QTRY_VERIFY(f.ended());
        QVERIFY(!SavePanelWindow::question());
        QCOMPARE(FileBytes::read(documents.filePath(u"x.json"_qs)), QByteArray("keep"));
        left.sort();
        QCOMPARE(QDir(documents.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name), left);
    }

    // The page goes, or the host leaves the pane, while the question before replacing a file is
    // up, and the test waits for it with Qt Test's waits as the question stands: the question and
    // the panel go, the file stays, the export is answered as cancelled.
    void theReplaceQuestionGoesWithThePage_data()
    {
        QTest::addColumn<QString>("road");
        QTest::newRow("the page goes") << u"the page goes"_qs;
        QTest::newRow("the host leaves") << u"the host leaves"_qs;
    }
    void theReplaceQuestionGoesWithThePage()
    {
        QFETCH(QString, road);
        TemporaryDocuments documents;
        QVERIFY(FileBytes::write(documents.filePath(u"Report.json"_qs), "old"));
        ExportView f(u"json"_qs);
        QVERIFY(f.load());
        QVERIFY(f.press());
        const QString question = SavePanelWindow::pressWhileAsked(Qt::Key_Return, [&] {
            f.takeAway(road);
            QTRY_VERIFY(!SavePanelWindow::shown());
            QTRY_VERIFY(!SavePanelWindow::question());
        });
        QVERIFY(question.contains(u"already exists"_qs));
        QTRY_VERIFY(!f.button->busy());
        QCOMPARE(FileBytes::read(documents.filePath(u"Report.json"_qs)), QByteArray("old"));
        QCOMPARE(f.failure(), QString());
    }

    // A folder named in the name field opens, as a desktop's save panel opens it: by its name in
    // the folder shown, without a dot, or with a slash; from the home folder; a slash after a
    // name that is no folder is said. The proposed name comes back, to save there.
    void aFolderTypedByNameOpens_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("opens");  // from the Documents folder; empty: none
        QTest::newRow("Zed") << u"Zed"_qs << u"Zed"_qs;
        QTest::newRow("Zed/") << u"Zed/"_qs << u"Zed"_qs;
        QTest::newRow("Zed/Inner") << u"Zed/Inner"_qs << u"Zed/Inner"_qs;
        QTest::newRow("~/Documents/Zed") << u"~/Documents/Zed"_qs << u"Zed"_qs;
        QTest::newRow("no such folder/") << u"Nope/"_qs << QString();
    }
    void aFolderTypedByNameOpens()
    {
        QFETCH(QString, typed);
        QFETCH(QString, opens);
        TemporaryDocuments documents;
        QVERIFY(QDir(documents.path()).mkpath(u"Zed/Inner"_qs));
        ExportView f(u"json"_qs);
        QVERIFY(f.load());
        QVERIFY(f.press());
        retype(typed);
        const QString said = SavePanelWindow::save();
        QVERIFY(SavePanelWindow::shown());
        QCOMPARE(QDir(documents.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
        QCOMPARE(QDir(documents.filePath(u"Zed"_qs)).entryList(QDir::Files | QDir::Hidden), QStringList());
        if (opens.isEmpty()) {
            QVERIFY2(said.contains(u"There is no folder"_qs), qPrintable(said));
            SavePanelWindow::answer(QMessageBox::Ok);
            QTRY_VERIFY(!SavePanelWindow::question());
            QCOMPARE(SavePanelWindow::folder(), documents.path());
            SavePanelWindow::press(Qt::Key_Escape);
            QTRY_VERIFY(f.ended());
            return;
        }
        QCOMPARE(said, QString());
        QCOMPARE(SavePanelWindow::folder(), documents.filePath(opens));
        QCOMPARE(SavePanelWindow::name(), u"Report.json"_qs);
        QCOMPARE(SavePanelWindow::selectedName(), u"Report"_qs);
        QCOMPARE(SavePanelWindow::save(), QString());
        QTRY_VERIFY(f.ended());
        QCOMPARE(FileBytes::read(documents.filePath(opens + u"/Report.json"_qs)), kReport);
    }

    // The places of the side bar by the keys: the arrows move along them from the one shown,
    // never past the ends, without opening one; Space and Return open the one the keys are on,
    // as a click does, and Return saves nothing there. A click opens a place as before.
    void placesByTheKeys()
    {
        TemporaryDocuments documents;
        QVERIFY(QDir(documents.home()).mkdir(u"Downloads"_qs));
        const QString downloads = documents.home() + u"/Downloads"_qs;
        ExportView f(u"json"_qs);
        QVERIFY(f.load());
        QVERIFY(f.press());
        QFileDialog* panel = SavePanelWindow::shown();
        auto* places = panel->findChild<QListView*>(u"sidebar"_qs);
        QVERIFY(places);
        QVERIFY(tabTo(panel, places));
        const auto keysOn = [places] { return places->currentIndex().row(); };
        QCOMPARE(keysOn(), 1);  // Documents, shown

        SavePanelWindow::press(Qt::Key_Down);
        QCOMPARE(keysOn(), 2);
        SavePanelWindow::press(Qt::Key_Down);
        QCOMPARE(keysOn(), 2);
        SavePanelWindow::press(Qt::Key_Up);
        SavePanelWindow::press(Qt::Key_Up);
        SavePanelWindow::press(Qt::Key_Up);
        QCOMPARE(keysOn(), 0);
        QCOMPARE(SavePanelWindow::folder(), documents.path());
        QVERIFY(places->selectionModel()->isSelected(places->currentIndex()));

        SavePanelWindow::press(Qt::Key_Space);
        QTRY_COMPARE(SavePanelWindow::folder(), documents.home());
        QCOMPARE(keysOn(), 0);
        SavePanelWindow::press(Qt::Key_Down);
        SavePanelWindow::press(Qt::Key_Down);
        QCOMPARE(keysOn(), 2);
        SavePanelWindow::press(Qt::Key_Return);
        QTRY_COMPARE(SavePanelWindow::folder(), downloads);
        QVERIFY(SavePanelWindow::shown());
        QCOMPARE(QDir(downloads).entryList(QDir::Files | QDir::Hidden), QStringList());
        QCOMPARE(panel->focusWidget(), places);

        QTest::mouseClick(places->viewport(), Qt::LeftButton, {}, places->visualRect(places->model()->index(1, 0)).center());
        QTRY_COMPARE(SavePanelWindow::folder(), documents.path());
        QTest::mouseClick(places->viewport(), Qt::LeftButton, {}, places->visualRect(places->model()->index(2, 0)).center());
        QTRY_COMPARE(SavePanelWindow::folder(), downloads);
        SavePanelWindow::press(Qt::Key_Escape);
        QTRY_VERIFY(f.ended());
    }

    // The panel offers the type the report is saved as first, then every file; the columns of
    // its list fit its width, each showing the whole of what it says of a file, the name taking
    // the rest: all of them in a panel over a window of 720×820, the name and what fits beside it
    // over one of 480×600.
    void theTypeAndTheColumnsFitThePanel_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<int>("columns");
        QTest::newRow("720×820") << QSize(720, 820) << 4;
        QTest::newRow("480×600") << QSize(480, 600) << 2;
    }
    void theTypeAndTheColumnsFitThePanel()
    {
        QFETCH(QSize, window);
        QFETCH(int, columns);
        TemporaryDocuments documents;
        QVERIFY(FileBytes::write(documents.filePath(u"Quarterly.json"_qs), QByteArray(200000, ' ')));
        QVERIFY(QDir(documents.path()).mkdir(u"Folder"_qs));
        ExportView f(u"json"_qs);
        QVERIFY(f.load());
        f.view.window()->resize(window);
        QVERIFY(f.press());
        QFileDialog* panel = SavePanelWindow::shown();
        auto* types = panel->findChild<QComboBox*>(u"fileTypeCombo"_qs);
        QVERIFY(types);
        QCOMPARE(types->count(), 2);
        QCOMPARE(types->itemText(0), u"JSON document (*.json)"_qs);
        QCOMPARE(types->currentIndex(), 0);

        auto* list = panel->findChild<QTreeView*>(u"treeView"_qs);
        QVERIFY(list && list->isVisible());
        QTRY_COMPARE(list->model()->rowCount(list->rootIndex()), 2);
        QHeaderView* header = list->header();
        int shown = 0;
        for (int column = 0; column < header->count(); ++column)
            shown += header->isSectionHidden(column) ? 0 : 1;
        QVERIFY2(shown >= columns, qPrintable(QString::number(shown)));
        QVERIFY(!header->isSectionHidden(0));
        QVERIFY(header->sectionSize(0) >= list->fontMetrics().averageCharWidth() * 16);
        for (int row = 0; row < 2; ++row) {
            for (int column = 1; column < header->count(); ++column) {
                if (header->isSectionHidden(column))
                    continue;
                const QModelIndex index = list->model()->index(row, column, list->rootIndex());
                const QString text = index.data().toString();
                const QRect drawn = list->visualRect(index);
                QVERIFY2(drawn.right() <= list->viewport()->width(), qPrintable(text));
                QVERIFY2(list->fontMetrics().horizontalAdvance(text) < drawn.width(),
                         qPrintable(u"%1: %2 in %3"_qs.arg(text).arg(list->fontMetrics().horizontalAdvance(text)).arg(drawn.width())));
            }
        }
        SavePanelWindow::press(Qt::Key_Escape);
        QTRY_VERIFY(f.ended());
    }
};

QTEST_MAIN(TestExportButtonViews)
#include "tst_ExportButtonViews.moc"
