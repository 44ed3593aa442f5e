// What a screen reader says of the pane's controls, page by page as a person opens them from the
// main list: every control it can reach has a name, the words drawn on it or the title of its
// row, never the identifier that tests and the item tree find it by, and a link reads as its
// words without Markdown or address. A control drawn as a glyph has a name from the catalogue;
// controls that read alike say whose they are; a row is a button only where it is a link, and
// what it shows beside its title, as a picker's choice, is its description. A control that takes
// no input says so, and the reason a tooltip gives is its description. Walking the page, a
// screen reader meets no glyph read as a character and no Markdown.

#include "PaneGallery.h"
#include "ScreenReader.h"

#include "Platform/Defaults.h"
#include "Platform/Simulated/SimulatedDefaults.h"
#include "Platform/Simulated/SimulatedFeatureFlags.h"
#include "Platform/Simulated/SimulatedSensitiveContentPreferences.h"
#include "Security/Sections/Advanced/AutoLogOut.h"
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

// How a screen reader announces the item: its role, its name, then its description if it has
// one, and that it is disabled; or that it passes over it.
QString announced(QQuickItem* item)
{
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(item);
    if (!accessible || !ScreenReader::reaches(QAccessible::queryAccessibleInterface(item->window()), item))
        return u"passed over"_qs;
    const QString role = QString::fromLatin1(QMetaEnum::fromType<QAccessible::Role>().valueToKey(accessible->role()));
    const QString description = accessible->text(QAccessible::Description);
    return role + u": "_qs + accessible->text(QAccessible::Name) + (description.isEmpty() ? QString() : u" / "_qs + description)
           + (accessible->state().disabled ? u" (disabled)"_qs : QString());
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
// picker by its label, a link by its words. A control that takes no input says so.
QString fault(QQuickItem* item)
{
    const QString name = spokenName(item);
    if (name.trimmed().isEmpty())
        return u"has no name"_qs;
    if (!item->isEnabled() && !QAccessible::queryAccessibleInterface(item)->state().disabled)
        return u"is heard as usable, though it takes no input"_qs;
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

// What a screen reader that walks the page meets and should not: a glyph read as a character (a
// chevron, an arrow), Markdown read aloud.
void collectHeardFaults(QAccessibleInterface* node, const QQuickItem* page, QStringList& faults)
{
    static const QRegularExpression words(u"[\\p{L}\\p{N}]"_qs);
    const auto* item = qobject_cast<const QQuickItem*>(node->object());
    if (node->state().invisible)
        return;
    if (item && (item == page || page->isAncestorOf(item))) {
        const QString name = node->text(QAccessible::Name).trimmed();
        const QString heard = QString::fromLatin1(item->metaObject()->className()) + u" \""_qs + item->objectName()
                              + u"\" is heard as \""_qs + name + u'"';
        if (!name.isEmpty() && !name.contains(words))
            faults.append(heard + u": a glyph read as a character"_qs);
        if (name.contains(u"**"_qs) || name.contains(u"]("_qs))
            faults.append(heard + u": Markdown read aloud"_qs);
    }
    for (int i = 0; i < node->childCount(); ++i) {
        if (QAccessibleInterface* child = node->child(i))
            collectHeardFaults(child, page, faults);
    }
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
        // As while a screen reader runs: the texts of the window are told to it too.
        QAccessible::setActive(true);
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
                         // A text that is a link as a whole is announced as a link.
                         {u"SecurityHelpLink"_qs, false, u"Learn more about security settings\u2026"_qs,
                          u"Link: Learn more about security settings\u2026"_qs},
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
                                          // The pointer's disclosure is passed over: the row itself opens.
                                          << NamedList{{u"Scribbla_Disclosure"_qs, false, QString(), u"passed over"_qs},
                                                       // A row of an app's group says whose it is.
                                                       {u"DESKTOP_FOLDER_Toggle"_qs, false, u"Desktop Folder, Scribbla"_qs}};
        QTest::newRow("an app's apps") << QStringList{u"Automation_Navigator"_qs, u"Codelane_Disclosure"_qs}
                                       << NamedList{{u"Linewright_Toggle"_qs, false, u"Linewright, Codelane"_qs}};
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
        QCOMPARE(pane->depth(), 1);
        heardAsNamed(*pane, openers, named);
    }

    // Where the machine makes a control unusable or a window asks for something: a control that a
    // profile set is heard as disabled, with the reason its tooltip gives; so is a row that cannot
    // be opened; the prompt for the pairing code is announced by what it asks; a report's text is
    // read without its Markdown.
    void statesAsHeard_data()
    {
        QTest::addColumn<QString>("machine");  // how the demo machine differs
        QTest::addColumn<QStringList>("openers");
        QTest::addColumn<NamedList>("named");  // an empty objectName: the sheet or page opened
        const QString managed = u"This setting has been configured by a profile."_qs;
        QTest::newRow("Advanced sheet, managed")
            << u"managed"_qs << QStringList{u"AdvancedButton"_qs}
            << NamedList{{u"AutoLogout_Toggle"_qs, false, u"Log out automatically after inactivity"_qs,
                          u"CheckBox: Log out automatically after inactivity / "_qs + managed + u" (disabled)"_qs},
                         {u"AutoLogoutMinutes"_qs, false, u"Log out after"_qs,
                          u"EditableText: Log out after / "_qs + managed + u" (disabled)"_qs},
                         {u"PreferenceLock_Toggle"_qs, false,
                          u"Require an administrator password to unlock each Zemvar pane"_qs,
                          u"CheckBox: Require an administrator password to unlock each Zemvar pane / Some system "
                          "settings will be unlocked by default"_qs}};
        QTest::newRow("sensitive content, restricted")
            << u"restricted"_qs << QStringList()
            << NamedList{{u"Sensitive Content Warning_Navigator"_qs, false, u"Sensitive Content Warning"_qs,
                          u"Button: Sensitive Content Warning / On\nSensitive Content Warning is managed by the content "
                          "restrictions of this Dovra. (disabled)"_qs}};
        QTest::newRow("pairing code prompt")
            << u"pairing"_qs
            << QStringList{u"Developer Tools_Navigator"_qs, u"Pairable Dovra 1_Pair"_qs, u"PairAlertConfirm"_qs}
            << NamedList{{QString(), false, u"Enter the verification code displayed on \u201cPairable Dovra 1\u201d."_qs,
                          u"Dialog: Enter the verification code displayed on \u201cPairable Dovra 1\u201d."_qs}};
        QTest::newRow("location access report")
            << u"KH"_qs << QStringList{u"Location Access Report_Navigator"_qs}
            << NamedList{{u"LocationAccessReportDescription"_qs, false,
                          u"Your Dovra keeps a record of which apps and services used your location. You can export it "
                          "to review it."_qs}};
        QTest::newRow("intelligence report")
            << QString() << QStringList{u"Intelligence Report_Navigator"_qs}
            << NamedList{{u"OrvaneIntelligenceReportDescription"_qs, false,
                          u"Your Dovra can keep a report of the requests its intelligence features handled, on the "
                          "device and on Orvane’s servers. Export the report to review it."_qs}};
    }
    void statesAsHeard()
    {
        QFETCH(QString, machine);
        QFETCH(QStringList, openers);
        QFETCH(NamedList, named);
        DemoPane f({.size = QSize(760, 2000),
                    .region = machine == u"KH"_qs ? Region::KH : Region::elsewhere,
                    .prepare = [&machine](Simulated::SimulatedPlatform& p) {
                        using Preferences = Simulated::SimulatedSensitiveContentPreferences;
                        QString unannounced;
                        if (machine == u"managed"_qs)
                            QVERIFY(p.defaults().force(Platform::Defaults::kAnyApplication, AutoLogOut::kDelayKey, qint64(900)));
                        else if (machine == u"restricted"_qs)
                            QVERIFY(p.sensitiveContent().setValue(Preferences::kFeatureEnabledKey, true, nullptr, &unannounced)
                                    && p.sensitiveContent().setValue(Preferences::kRowEnabledKey, false, nullptr, &unannounced));
                        else if (machine == u"pairing"_qs)
                            p.featureFlags().setEnabled(u"SentivaPref"_qs, u"pairingInterface"_qs, true);
                    }});
        QTRY_VERIFY_WITH_TIMEOUT(f.loaded(), 20000);
        heardAsNamed(f, openers, named);
    }

    void cleanup()
    {
        if (!pane)
            return;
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
    // Clicks the controls one after another from the main list, as a person opens the page or
    // sheet; `page` is what the last opened (the page, or the sheet over it).
    static bool open(DemoPane& f, const QStringList& openers, QQuickItem*& page)
    {
        page = f.currentPage();
        for (const QString& opener : openers) {
            QQuickItem* control = nullptr;
            if (!QTest::qWaitFor([&] { return (control = f.onScreen(opener)) && control->isEnabled(); })) {
                qWarning().noquote() << opener << u"is not there to click"_qs;
                return false;
            }
            const int depth = f.depth();
            const QList<QQuickItem*> sheets = shownPopups(f.view.window());
            const qsizetype before = controlsOn(f.currentPage());
            QmlTestView::click(control);
            // The platform's clock goes on meanwhile, for a page that loads on a timer.
            QQuickItem* sheet = nullptr;
            const bool opened = QTest::qWaitFor([&] {
                f.machine.advance(std::chrono::milliseconds(100));
                // A page or a sheet, or rows a disclosure opens in place.
                for (QQuickItem* shown : shownPopups(f.view.window()))
                    sheet = sheets.contains(shown) ? sheet : shown;
                const bool came = f.depth() > depth || sheet || controlsOn(f.currentPage()) > before;
                return came && PendingLoads::shared().settled();
            }, TestWaits::kLimit);
            if (!opened) {
                qWarning().noquote() << opener << u"opened nothing"_qs;
                return false;
            }
            page = sheet ? sheet : f.depth() > depth || sheets.isEmpty() ? f.currentPage() : sheets.last();
        }
        return true;
    }

    // Opens the page or sheet through the openers; a screen reader hears its controls and texts
    // rightly, and those named as named.
    static void heardAsNamed(DemoPane& f, const QStringList& openers, const NamedList& named)
    {
        QQuickItem* page = nullptr;
        QVERIFY(open(f, openers, page));
        const QStringList faults = faultsOf(page, named);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
    }

    // What is wrong with what a screen reader says of the page's (or sheet's) controls and texts.
    static QStringList faultsOf(QQuickItem* page, const NamedList& named)
    {
        QList<QQuickItem*> controls;
        collectControls(page, controls);
        QStringList faults;
        if (controls.isEmpty())
            faults.append(u"no controls"_qs);
        QAccessibleInterface* window = QAccessible::queryAccessibleInterface(page->window());
        for (QQuickItem* control : std::as_const(controls)) {
            // What neither Tab nor a screen reader's walk meets is announced nowhere.
            if (!control->activeFocusOnTab() && !ScreenReader::reaches(window, control))
                continue;
            const QString wrong = fault(control);
            if (!wrong.isEmpty())
                faults.append(describe(control) + u": "_qs + wrong);
        }
        collectHeardFaults(window, page, faults);
        for (const Named& item : std::as_const(named)) {
            QQuickItem* control = item.objectName.isEmpty() ? page : locate(page, item.objectName, item.itsRow);
            if (!control)
                faults.append(item.objectName + u": not on the page"_qs);
            else if (spokenName(control) != item.expected)
                faults.append(describe(control) + u": should be \""_qs + item.expected + u'"');
            else if (!item.announced.isEmpty() && announced(control) != item.announced)
                faults.append(describe(control) + u": announced as \""_qs + announced(control) + u"\", not \""_qs
                              + item.announced + u'"');
        }
        return faults;
    }

    std::unique_ptr<Pane> pane;
};

QTEST_MAIN(TestSpokenNames)
#include "tst_SpokenNames.moc"
