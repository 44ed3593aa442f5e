// The devices section on screen: pairing with the code the machine is set to, a wrong code,
// "Cancel" in the code prompt, unpairing the only paired device, the hovered row's "Pair"
// button, the lists as drawn, and the code field's looks.

#include "AlertLayout.h"
#include "QmlTestView.h"
#include "TestMachine.h"

#include "Platform/Simulated/SimulatedDeviceRegistry.h"
#include "Platform/Simulated/SimulatedFeatureFlags.h"
#include "Privacy/KonsaServiceDeveloperTools/KonsaServiceDeveloperTools.h"
#include "Support/PendingLoads.h"

#include <QColor>
#include <QImage>
#include <QQmlContext>
#include <QAccessible>
#include <QQmlExpression>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QtQuickTest/quicktest.h>

#include <algorithm>
#include <cmath>

namespace {

QString text(const QmlTestView& view, const QString& name)
{
    const QQuickItem* item = view.find(name);
    return item ? item->property("text").toString() : QString();
}

// The alert's body begins where its title does.
bool inLine(const QmlTestView& view, const QString& name)
{
    QString why;
    const bool inLine = bodyInLineWithTitle(view.root()->findChild<QObject*>(name), &why);
    if (!inLine)
        qWarning("%s: %s", qPrintable(name), qPrintable(why));
    return inLine;
}

bool shown(const QmlTestView& view, const QString& name)
{
    const QQuickItem* item = view.find(name);
    return item && item->isVisible();
}

// Typed on the window's keyboard, one key at a time.
void type(QWindow* window, const QString& keys)
{
    for (const QChar key : keys)
        QTest::keyClick(window, key.toLatin1());
}

QStringList rowNames(const DeviceListModel* model)
{
    QStringList names;
    for (const DeviceListModel::Row& row : model->rows())
        names.append(row.name);
    return names;
}

} // namespace

class TestDevicesView : public QObject {
    Q_OBJECT

    std::unique_ptr<TestMachine> machine;
    std::unique_ptr<KonsaServiceDeveloperTools> service;
    std::unique_ptr<QmlTestView> view;

    bool loadView()
    {
        service = std::make_unique<KonsaServiceDeveloperTools>();
        view = std::make_unique<QmlTestView>();
        if (!view->load(u"Extension/Privacy/KonsaServiceDeveloperTools/Views/DevicesView.qml"_qs,
                        {{u"service"_qs, QVariant::fromValue<QObject*>(service.get())}}))
            return false;
        view->window()->resize(700, 900);
        view->root()->setSize(QSizeF(700, 900));
        return QTest::qWaitFor([&] { return PendingLoads::shared().settled() && service->pairableDevicesModel()->count() == 2; });
    }
    // "Pair" on the row, then "Pair" in the confirmation: the code field is up.
    void openCodePrompt(const QString& name)
    {
        QmlTestView::click(view->find(name + u"_Pair"_qs));
        QTRY_VERIFY(shown(*view, u"PairAlertConfirm"_qs));
        QVERIFY(inLine(*view, u"PairAlert"_qs));
        QCOMPARE(text(*view, u"PairAlertTitle"_qs), u"Pair with “%1”?"_qs.arg(name));
        QmlTestView::click(view->find(u"PairAlertConfirm"_qs));
        QTRY_VERIFY(shown(*view, u"PinField"_qs));
        // No title: the message stands as far in as the other alerts' texts do.
        QCOMPARE(bodyIndent(view->root()->findChild<QObject*>(u"CodePrompt"_qs)), 16.0);
        QCOMPARE(text(*view, u"CodePromptMessage"_qs), u"Enter the verification code displayed on “%1”."_qs.arg(name));
        QTRY_VERIFY(view->find(u"PinField"_qs)->hasActiveFocus());
        QVERIFY(service->currentPairingMediator());
    }

private slots:
    void init()
    {
        machine = std::make_unique<TestMachine>();
        QCOMPARE(machine->dovractl({u"pairing"_qs, u"code"_qs, u"031415"_qs}), 0);
    }
    void cleanup()
    {
        view.reset();
        service.reset();
        QTRY_VERIFY(PendingLoads::shared().settled());
        machine.reset();
    }

    void code_data()
    {
        QTest::addColumn<bool>("printed");
        QTest::newRow("the printed code") << true;
        QTest::newRow("another code") << false;
    }
    // The code dovractl prints pairs the chosen device: it moves to the paired devices, in name
    // order. Another code closes the prompt and changes nothing.
    void code()
    {
        QFETCH(bool, printed);
        QString out;
        QCOMPARE(machine->dovractl({u"pairing"_qs, u"code"_qs}, &out), 0);
        const QString code = printed ? out.trimmed() : u"999999"_qs;
        QCOMPARE(out.trimmed(), u"031415"_qs);
        QVERIFY(loadView());
        QCOMPARE(text(*view, u"PairableDevicesTitle"_qs), u"Other Devices"_qs);
        QCOMPARE(rowNames(service->pairedDevicesModel()), (QStringList{u"Dovra 2"_qs, u"Dovra Number Three"_qs, u"My Dovra 1"_qs}));

        openCodePrompt(u"My Dev Dovra 2"_qs);
        type(view->window(), code);
        QTRY_VERIFY(!shown(*view, u"PinField"_qs));
        QTRY_VERIFY(!service->hasCurrentPairingTask());
        QVERIFY(!service->currentPairingMediator());
        QVERIFY(!service->selectedPairableDevice());
        if (printed) {
            QCOMPARE(rowNames(service->pairedDevicesModel()),
                     (QStringList{u"Dovra 2"_qs, u"Dovra Number Three"_qs, u"My Dev Dovra 2"_qs, u"My Dovra 1"_qs}));
            QCOMPARE(rowNames(service->pairableDevicesModel()), QStringList{u"Pairable Dovra 1"_qs});
            QTRY_VERIFY(view->find(u"My Dev Dovra 2_PairedRow"_qs));
            QCOMPARE(text(*view, u"My Dev Dovra 2_Status"_qs), u"Connected"_qs);
        } else {
            QCOMPARE(service->pairedDevices().size(), 3);
            QCOMPARE(service->pairableDevices().size(), 2);
        }
    }

    // "Cancel" in the code prompt: no mediator, no selected device, no task; nothing paired.
    void cancelCodePrompt()
    {
        QVERIFY(loadView());
        openCodePrompt(u"Pairable Dovra 1"_qs);
        type(view->window(), u"0314"_qs);
        QmlTestView::click(view->find(u"CodePromptCancel"_qs));
        QTRY_VERIFY(!service->isPairing());
        QTRY_VERIFY(!service->currentPairingMediator());
        QVERIFY(!service->selectedPairableDevice());
        QVERIFY(!service->hasCurrentPairingTask());
        QCOMPARE(service->pairedDevices().size(), 3);
        QVERIFY(!shown(*view, u"PinField"_qs));
    }

    // Unpairing the only paired device closes the sheet; the paired section goes and the other
    // section is "Devices" again. The device is not offered for pairing again.
    void unpairOnlyDevice()
    {
        QVERIFY(loadView());
        const PairedRecord only{u"Lone Dovra"_qs, false, QDateTime::fromSecsSinceEpoch(0, Qt::UTC), std::nullopt,
                                u"0A1B2C3D"_qs, u"Nodevice1,1"_qs};
        service->setPairedDevices({only});
        QTRY_VERIFY(view->find(u"Lone Dovra_Info"_qs));
        QmlTestView::click(view->find(u"Lone Dovra_Info"_qs));
        QTRY_VERIFY(shown(*view, u"DeviceDetailLastUsed"_qs));
        QCOMPARE(text(*view, u"DeviceDetailLastUsed"_qs), u"Never"_qs);
        QCOMPARE(text(*view, u"DeviceDetailSerialNumber"_qs), u"0A1B2C3D"_qs);

        QmlTestView::click(view->find(u"UnpairButton"_qs));
        QTRY_VERIFY(shown(*view, u"UnpairAlertConfirm"_qs));
        QCOMPARE(text(*view, u"UnpairAlertTitle"_qs), u"Are you sure you want to unpair “Lone Dovra”?"_qs);
        QVERIFY(inLine(*view, u"UnpairAlert"_qs));
        // Cancel, then the button it declines, on the right, once the alert is laid out.
        QTRY_VERIFY(view->find(u"UnpairAlertCancel"_qs)->mapToScene({0, 0}).x() < view->find(u"UnpairAlertConfirm"_qs)->mapToScene({0, 0}).x());
        QmlTestView::click(view->find(u"UnpairAlertConfirm"_qs));
        QTRY_VERIFY(!service->hasSelectedPairedDevice());
        QTRY_VERIFY(!shown(*view, u"DeviceDetailLastUsed"_qs));
        QVERIFY(!service->confirmingUnpair());
        QVERIFY(service->pairedDevices().isEmpty());
        QTRY_COMPARE(text(*view, u"PairableDevicesTitle"_qs), u"Devices"_qs);
        QVERIFY(!shown(*view, u"PairedDevicesSection"_qs));
        QCOMPARE(service->pairableDevices().size(), 2);

        // With nothing to pair, the section says it is searching.
        QVERIFY(!shown(*view, u"SearchingLabel"_qs));
        service->setPairableDevices({});
        QTRY_VERIFY(shown(*view, u"SearchingLabel"_qs));
        QCOMPARE(text(*view, u"SearchingLabel"_qs), u"Searching…"_qs);
        QVERIFY(shown(*view, u"PairableDevicesProgress"_qs));
    }

    // Only the row under the pointer shows its "Pair" button.
    void pairButtonFollowsThePointer()
    {
        QVERIFY(loadView());
        QQuickItem* first = view->find(u"My Dev Dovra 2_Pair"_qs);
        QQuickItem* second = view->find(u"Pairable Dovra 1_Pair"_qs);
        QCOMPARE(first->opacity(), 0.0);
        QCOMPARE(second->opacity(), 0.0);
        QQuickItem* row = view->find(u"Pairable Dovra 1_PairableRow"_qs);
        QTest::mouseMove(view->window(), row->mapToScene(QPointF(10, row->height() / 2)).toPoint());
        QTRY_COMPARE(second->opacity(), 1.0);
        QCOMPARE(first->opacity(), 0.0);
        QTest::mouseMove(view->window(), QPoint(5, 5));
        QTRY_COMPARE(second->opacity(), 0.0);
    }

    // The rows' buttons read alike but for whose they are: a screen reader hears the device in
    // each Pair button's name and in each info button's, drawn as a glyph.
    void buttonsSayWhoseTheyAre()
    {
        QVERIFY(loadView());
        QTRY_VERIFY(view->find(u"Dovra Number Three_Info"_qs) && view->find(u"Pairable Dovra 1_Pair"_qs));
        const QList<std::pair<QString, QString>> named = {
            {u"My Dev Dovra 2_Pair"_qs, u"Pair My Dev Dovra 2"_qs},
            {u"Pairable Dovra 1_Pair"_qs, u"Pair Pairable Dovra 1"_qs},
            {u"Dovra Number Three_Info"_qs, u"Info about Dovra Number Three"_qs},
        };
        for (const auto& [objectName, spoken] : named) {
            QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(view->find(objectName));
            QVERIFY2(accessible, qPrintable(objectName));
            QCOMPARE(accessible->text(QAccessible::Name), spoken);
        }
    }

    // The device lists are drawn as every list: a line between two rows; the spinner beside
    // "Other Devices" is drawn at its size, not a speck.
    void listsAsDrawn()
    {
        QVERIFY(loadView());
        QTRY_VERIFY(view->find(u"Dovra Number Three_PairedRow"_qs) && view->find(u"Pairable Dovra 1_PairableRow"_qs));
        QQmlExpression read(qmlContext(view->root()), view->root(), u"Theme"_qs);
        const QObject* theme = read.evaluate().value<QObject*>();
        QVERIFY(theme);
        QQuickWindow* window = view->window();
        QQuickTest::qWaitForPolish(window);
        const QImage image = window->grabWindow().convertToFormat(QImage::Format_RGB32);
        const qreal ratio = window->effectiveDevicePixelRatio();
        const auto away = [](const QColor& a, const QColor& b) {
            return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
        };

        const QColor line = theme->property("separator").value<QColor>();
        for (const QString& row : {u"Dovra Number Three_PairedRow"_qs, u"Pairable Dovra 1_PairableRow"_qs}) {
            const QQuickItem* second = view->find(row);
            const QPointF at = second->mapToScene({second->width() / 2, 0.5}) * ratio;
            const QColor drawn(image.pixel(int(at.x()), int(at.y())));
            QVERIFY2(away(drawn, line) <= 9, qPrintable(row + u": "_qs + drawn.name()));
        }

        // The spinner's ink, against the ground at its corner, spans most of its square.
        const QQuickItem* spinner = view->find(u"PairableDevicesProgress"_qs);
        const qreal size = theme->property("smallBusyIndicatorSize").toReal();
        QCOMPARE(spinner->width(), size);
        const QPointF at = spinner->mapToScene({0, 0}) * ratio;
        const QImage drawn = image.copy(QRect(at.toPoint(), (spinner->size() * ratio).toSize()));
        const QColor ground(drawn.pixel(0, 0));
        int left = drawn.width();
        int right = -1;
        for (int y = 0; y < drawn.height(); ++y) {
            for (int x = 0; x < drawn.width(); ++x) {
                if (away(QColor(drawn.pixel(x, y)), ground) > 60) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
            }
        }
        QVERIFY2(right - left + 1 >= size * ratio / 2, qPrintable(u"ink from %1 to %2 of %3"_qs.arg(left).arg(right).arg(size)));
    }

    void page_data()
    {
        QTest::addColumn<bool>("flag");
        QTest::addColumn<int>("traceFlags");
        QTest::newRow("devices and trace") << true << 8;
        QTest::newRow("consent list alone") << false << 12;
    }
    // The page as the navigation stack shows it: the consent list, then the sections its
    // service decided on when the page was made.
    void page()
    {
        QFETCH(bool, flag);
        QFETCH(int, traceFlags);
        QString error;
        auto& registry = machine->platform().deviceRegistry();
        QVERIFY(registry.setTraceRegistered(true, &error) && registry.setTraceCapabilities(0, 1, traceFlags, &error)
                && registry.setTraceBuffer(0, 0, 4096, &error));
        machine->platform().featureFlags().setEnabled(u"SentivaPref"_qs, u"pairingInterface"_qs, flag);
        service = std::make_unique<KonsaServiceDeveloperTools>();
        QTRY_VERIFY(PendingLoads::shared().settled());
        const ServiceContentView content = service->contentView();
        view = std::make_unique<QmlTestView>();
        QVERIFY(view->load(content.source.toString().section(u"/Sentiva/"_qs, 1),
                           {{u"model"_qs, QVariant::fromValue<QObject*>(content.model.data())}}));
        QTRY_VERIFY(PendingLoads::shared().settled());
        QVERIFY(view->find(u"KonsaServiceView"_qs));
        QCOMPARE(view->find(u"DevicesView"_qs) != nullptr, flag);
        QCOMPARE(view->find(u"ProcessorTraceView"_qs) != nullptr, traceFlags == 8);
        if (flag)
            QTRY_VERIFY(view->find(u"My Dovra 1_PairedRow"_qs));
    }

    // The code field: digits only, six at most, at its six-digit size whatever it is offered;
    // in the colours of the palette around it (a dark one too); disabled with its parent.
    void pinField()
    {
        QmlTestView view;
        QQuickItem* root = view.loadInline("import QtQuick\n"
                                           "import QtQuick.Controls\n"
                                           "import QtQuick.Layouts\n"
                                           "import Sentiva\n"
                                           "Pane {\n"
                                           "    width: 900\n"
                                           "    palette.base: '#1c1c1e'\n"
                                           "    palette.text: '#eeeeee'\n"
                                           "    RowLayout {\n"
                                           "        width: 900\n"
                                           "        PinFieldView { objectName: 'PinField'; Layout.fillWidth: true }\n"
                                           "    }\n"
                                           "}\n");
        QVERIFY(root);
        QQuickItem* field = view.find(u"PinField"_qs);
        QCOMPARE(field->property("color").value<QColor>(), QColor(u"#eeeeee"_qs));
        QCOMPARE(field->property("background").value<QQuickItem*>()->property("color").value<QColor>(),
                 QColor(u"#1c1c1e"_qs));
        QCOMPARE(field->width(), field->implicitWidth());
        field->forceActiveFocus();
        type(view.window(), u"12ab3456789"_qs);
        QCOMPARE(field->property("text").toString(), u"123456"_qs);
        root->setEnabled(false);
        QVERIFY(!field->isEnabled());
    }
};

QTEST_MAIN(TestDevicesView)
#include "tst_DevicesView.moc"
