// A text button's title, as drawn, reads against the face the style draws behind it: a plain
// button, the default (highlighted) button, a destructive one, pressed or not; and it is drawn
// as it stands.

#include "QmlTestView.h"
#include "RenderedContrast.h"

#include <QQuickItem>
#include <QTest>

class TestTextButton : public QObject {
    Q_OBJECT

private slots:
    void titleReads_data()
    {
        QTest::addColumn<bool>("highlighted");
        QTest::addColumn<bool>("destructive");
        QTest::addColumn<bool>("down");
        QTest::newRow("plain") << false << false << false;
        QTest::newRow("default") << true << false << false;
        QTest::newRow("default, pressed") << true << false << true;
        QTest::newRow("destructive") << false << true << false;
    }
    void titleReads()
    {
        QFETCH(bool, highlighted);
        QFETCH(bool, destructive);
        QFETCH(bool, down);
        QmlTestView view;
        QQuickItem* root = view.loadInline(R"(
import QtQuick
import Sentiva
Item {
    TextButton { objectName: "button"; x: 20; y: 20; text: "Not Now & Later"; font.pixelSize: 13 }
}
)");
        QVERIFY(root);
        QQuickItem* button = view.find(u"button"_qs);
        button->setProperty("highlighted", highlighted);
        button->setProperty("destructive", destructive);
        button->setProperty("down", down);
        QCOMPARE(button->property("contentItem").value<QQuickItem*>()->property("text").toString(), u"Not Now & Later"_qs);
        QTRY_VERIFY2(renderedTitleContrast(button) >= 4.5, qPrintable(QString::number(renderedTitleContrast(button))));
    }
};

QTEST_MAIN(TestTextButton)
#include "tst_TextButton.moc"
