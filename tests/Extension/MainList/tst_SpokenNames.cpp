// What a screen reader says of the pane's controls, page by page as a person opens them from the
// main list: every control it can reach has a name, the words drawn on it or the title of its
// row, never the identifier that tests and the item tree find it by, and a link reads as its
// words without Markdown or address. A control drawn as a glyph has a name from the catalogue;
// controls that read alike say whose they are; a row is a button only where it is a link, and
// what it shows beside its title, as a picker's choice, is its description.

#include "PaneGallery.h"

#include "Support/PendingLoads.h"

#include <QAccessible>
#include <QMetaEnum>
#include <QQuickItem>
#include <QRegularExpression>
#include <QTest>

#include <chrono>
#include <functional>

using namespace Gallery;

namespace {

QString spokenName(QQuickItem* item)
{
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(item);
    return accessible ? accessible->text(QAccessible::Name) : QString();
}

// Whether a screen reader reaches the item, going down from the window.
bool reached(QAccessibleInterface* from, const QObject* item)
{
    if (from->object() == item)
        return true;
    for (int i = 0; i < from->childCount(); ++i) {
        if (QAccessibleInterface* child = from->child(i); child && reached(child, item))
            return true;
    }
    return false;
}

// How a screen reader announces the item: its role, its name, then its description if it has
// one; or that it passes over it.
QString announced(QQuickItem* item)
{
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(item);
    if (!accessible)
        return QString();
    if (!reached(QAccessible::queryAccessibleInterface(item->window()), item))
        return u"passed over"_qs;
    const QString role = QString::fromLatin1(QMetaEnum::fromType<QAccessible::Role>().valueToKey(accessible->role()));
    const QString description = accessible->text(QAccessible::Description);
    return role + u": "_qs + accessible->text(QAccessible::Name) + (description.isEmpty() ? QString() : u" / "_qs + description);
}

// What the control draws in words: a button's title, a picker's choice, a link's text.
QString drawnText(const QQuickItem* item)
{
    if (item->inherits("QQuickComboBox"))
        return item->property("displayText").toString();
    if (item->inherits("QQuickTextInput"))
        return QString();  // what was typed: none of the control's own words
    return item->property("text").toString();
}

// A control that a screen reader announces: anything Tab reaches, and every button, switch, row,
// picker and field, reachable or not.
bool isControl(const QQuickItem* item)
{
    return item->activeFocusOnTab() || item->inherits("QQuickAbstractButton") || item->inherits("QQuickComboBox")
           || item->inherits("QQuickTextInput");
}

void collectControls(QQuickItem* item, QList<QQuickItem*>& controls)
{
    if (!item->isVisible() || item->width() <= 0 || item->height() <= 0)
        return;
    if (isControl(item)) {
        controls.append(item);
        if (item->inherits("QQuickComboBox") || item->inherits("QQuickTextInput"))
            return;  // a picker's or a field's own parts are not announced apart
    }
    for (QQuickItem* child : item->childItems())
        collectControls(child, controls);
}

qsizetype controlsOn(QQuickItem* page)
{
    QList<QQuickItem*> controls;
    collectControls(page, controls);
    return controls.size();
}

QString describe(QQuickItem* item)
{
    return u"%1 \"%2\" showing \"%3\" is called \"%4\""_qs.arg(QString::fromLatin1(item->metaObject()->className()),
                                                                 item->objectName(), drawnText(item), spokenName(item));
}

// What is wrong with what the control is called, or nothing. Only a button that draws no words
// (a glyph or an icon) may be called by its identifier; a switch is called by its row's title, a
// picker by its label, a link by its words.
QString fault(QQuickItem* item)
{
    const QString name = spokenName(item);
    if (name.trimmed().isEmpty())
        return u"has no name"_qs;
    if (name.contains(u"]("_qs) || name.contains(u"://"_qs))
        return u"reads Markdown or an address"_qs;
    static const QRegularExpression words(u"[\\p{L}\\p{N}]"_qs);
    const bool drawsWords = drawnText(item).contains(words);
    const bool choice = item->property("checkable").toBool() || item->inherits("QQuickComboBox")
                        || item->inherits("QQuickTextInput");
    if (name == item->objectName() && (drawsWords || choice))
        return u"is called by its identifier"_qs;
    return QString();
}

// The item of that objectName on the page (or in the window's bar), or the row that holds it.
QQuickItem* locate(QQuickItem* page, const QString& objectName, bool itsRow)
{
    QQuickItem* found = nullptr;
    const std::function<void(QQuickItem*)> search = [&](QQuickItem* item) {
        if (!found && item->isVisible() && item->objectName() == objectName)
            found = item;
        for (QQuickItem* child : item->childItems())
            search(child);
    };
    search(page);
    if (!found)
        search(page->window()->contentItem());
    for (QQuickItem* holder = found ? found->parentItem() : nullptr; itsRow && holder; holder = holder->parentItem()) {
        if (holder->inherits("QQuickAbstractButton"))
            return holder;
    }
    return itsRow ? nullptr : found;
}

struct Named {
    QString objectName;
    bool itsRow;  // the row that holds the item, rather than the item
    QString expected;
    // How it is announced ("Role: name / description"), where that is checked.
    QString announced = QString();
};
using NamedList = QList<Named>;

} // namespace

Q_DECLARE_METATYPE(NamedList)

class TestSpokenNames : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        pane = std::make_unique<Pane>();
        // Tall enough that every row of the list and of a page is drawn without scrolling.
        pane->resize(QSize(760, 2000));
        QTRY_VERIFY_WITH_TIMEOUT(pane->view.find(u"AdvancedButton"_qs) && PendingLoads::shared().settled(), 20000);
    }
    void cleanupTestCase() { pane.reset(); }

    void everyControlOfAPage_data()
    {
        // The controls clicked one after another from the main list to open the page or sheet.
        QTest::addColumn<QStringList>("openers");
        QTest::addColumn<NamedList>("named");  // what some of its controls are called
        QTest::newRow("main list")
            << QStringList()
            << NamedList{{u"Camera_Navigator"_qs, false, u"Camera"_qs},
                         {u"Ostrem_Navigator"_qs, false, u"Ostrem"_qs},
                         {u"AdvancedButton"_qs, false, u"Advanced\u2026"_qs},
                         {u"SecurityHelpLink"_qs, false, u"Learn more about security settings\u2026"_qs},
                         {u"PrivacyPlacardSubtitle"_qs, false,
                          u"Control which apps can access your data, location, camera, and microphone, and manage "
                          "safety protections. Learn more\u2026"_qs},
                         {u"AllowedAppSourcesPicker"_qs, false, u"Allow applications from"_qs,
                          u"ComboBox: Allow applications from / Bazari & Known Developers"_qs},
                         // A link's value or subtitle is its description.
                         {u"Photos_Navigator"_qs, false, u"Photos"_qs, u"Button: Photos / 2 full access, 1 limited"_qs},
                         {u"Intelligence Report_Navigator"_qs, false, u"Intelligence Report"_qs,
                          u"Button: Intelligence Report / On"_qs}};
        QTest::newRow("Advanced sheet")
            << QStringList{u"AdvancedButton"_qs}
            << NamedList{{u"AutoLogout_Toggle"_qs, false, u"Log out automatically after inactivity"_qs},
                         {u"AdvancedSheetDone"_qs, false, u"Done"_qs},
                         {u"AdvancedSheetHelp"_qs, false, u"Help"_qs}};
        QTest::newRow("Camera") << QStringList{u"Camera_Navigator"_qs}
                                << NamedList{{u"Meetly_Toggle"_qs, false, u"Meetly"_qs},
                                             {u"Privacy Indicators_Toggle"_qs, false, u"Privacy Indicators"_qs},
                                             // The row of a switch is no button: the switch is.
                                             {u"Privacy Indicators_Toggle"_qs, true, u"Privacy Indicators"_qs,
                                              u"passed over"_qs},
                                             {u"Privacy Indicators_Toggle"_qs, false, u"Privacy Indicators"_qs,
                                              u"CheckBox: Privacy Indicators"_qs},
                                             {u"BackButton"_qs, false, u"Back"_qs, u"Button: Back"_qs}};
        QTest::newRow("Ostrem") << QStringList{u"Ostrem_Navigator"_qs}
                                << NamedList{{u"Ostrem_Toggle_Button"_qs, false, u"Turn Off\u2026"_qs}};
        QTest::newRow("Location Services")
            << QStringList{u"Location Services_Navigator"_qs}
            << NamedList{{u"Location_Services_Toggle"_qs, false, u"Location Services"_qs},
                         {u"SystemServicesDetailsButton"_qs, false, u"Details\u2026"_qs},
                         // A text that is a link as a whole is announced as a link.
                         {u"LocationDisclosureLink"_qs, false, u"About Location Services & Privacy…"_qs,
                          u"Link: About Location Services & Privacy…"_qs}};
        QTest::newRow("calendar options")
            << QStringList{u"Calendars_Navigator"_qs, u"detailsButton"_qs}
            << NamedList{{u"calendarLevel_0"_qs, false, u"Full Calendar access"_qs}, {u"doneButton"_qs, false, u"Done"_qs}};
        // Each app's "Options…" says whose it is; so does each list's "+" and "−" where a page has two.
        QTest::newRow("Calendars") << QStringList{u"Calendars_Navigator"_qs}
                                   << NamedList{{u"detailsButton"_qs, false, u"Options…, Meetly"_qs}};
        QTest::newRow("Screen & System Audio Recording")
            << QStringList{u"Screen & System Audio Recording_Navigator"_qs}
            << NamedList{{u"addButton"_qs, false, u"Add, Screen Recording"_qs},
                         {u"removeButton"_qs, false, u"Remove, Screen Recording"_qs}};
        QTest::newRow("an app's folders") << QStringList{u"Files & Folders_Navigator"_qs, u"Scribbla_Disclosure"_qs}
                                          << NamedList{{u"Scribbla_Disclosure"_qs, false, u"Scribbla"_qs},
                                                       {u"DESKTOP_FOLDER_Toggle"_qs, false, u"Desktop Folder"_qs}};
        QTest::newRow("photos options") << QStringList{u"Photos_Navigator"_qs, u"detailsButton"_qs} << NamedList();
        // Every other page of the list: its controls have names of their own.
        for (const char* row : {"Media & Music", "Photos", "Accessibility", "Automation",
                                "Developer Tools", "Full Disk Access", "Local Network", "Microphone", "Pasteboard",
                                "Sensitive Content Warning", "Blocked Contacts",
                                "Analytics & Improvements", "Advertising", "Intelligence Report",
                                "Nimbra Search Report", "Accessories", "Bastra Mode"})
            QTest::newRow(row) << QStringList{QString::fromLatin1(row) + u"_Navigator"_qs} << NamedList();
    }

    void everyControlOfAPage()
    {
        QFETCH(QStringList, openers);
        QFETCH(NamedList, named);
        Pane& f = *pane;
        QCOMPARE(f.depth(), 1);
        QQuickItem* page = f.currentPage();
        for (const QString& opener : std::as_const(openers)) {
            QQuickItem* control = f.view.find(opener);
            QVERIFY2(control && control->isVisible(), qPrintable(opener));
            const int depth = f.depth();
            const qsizetype sheets = shownPopups(f.view.window()).size();
            const qsizetype before = controlsOn(f.currentPage());
            QmlTestView::click(control);
            // The platform's clock goes on meanwhile, for a page that loads on a timer.
            QVERIFY2(QTest::qWaitFor([&] {
                f.machine.advance(std::chrono::milliseconds(100));
                // A page or a sheet, or rows a disclosure opens in place.
                const bool opened = f.depth() > depth || shownPopups(f.view.window()).size() > sheets
                                    || controlsOn(f.currentPage()) > before;
                return opened && PendingLoads::shared().settled();
            }, TestWaits::kLimit), qPrintable(opener));
            const QList<QQuickItem*> popups = shownPopups(f.view.window());
            page = popups.size() > sheets ? popups.last() : f.currentPage();
        }
        QList<QQuickItem*> controls;
        collectControls(page, controls);
        QVERIFY(!controls.isEmpty());
        QStringList faults;
        for (QQuickItem* control : std::as_const(controls)) {
            const QString wrong = fault(control);
            if (!wrong.isEmpty())
                faults.append(describe(control) + u": "_qs + wrong);
        }
        for (const Named& item : std::as_const(named)) {
            QQuickItem* control = locate(page, item.objectName, item.itsRow);
            if (!control)
                faults.append(item.objectName + u": not on the page"_qs);
            else if (spokenName(control) != item.expected)
                faults.append(describe(control) + u": should be \""_qs + item.expected + u'"');
            else if (!item.announced.isEmpty() && announced(control) != item.announced)
                faults.append(describe(control) + u": announced as \""_qs + announced(control) + u"\", not \""_qs
                              + item.announced + u'"');
        }

        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
    }

    void cleanup()
    {
        Pane& f = *pane;
        while (!shownPopups(f.view.window()).isEmpty()) {
            const qsizetype sheets = shownPopups(f.view.window()).size();
            QTest::keyClick(f.view.window(), Qt::Key_Escape);
            QTRY_VERIFY(shownPopups(f.view.window()).size() < sheets);
        }
        if (f.depth() == 2) {
            QmlTestView::click(f.view.find(u"BackButton"_qs));
            QTRY_COMPARE(f.depth(), 1);
        }
    }

private:
    std::unique_ptr<Pane> pane;
};

QTEST_MAIN(TestSpokenNames)
#include "tst_SpokenNames.moc"
