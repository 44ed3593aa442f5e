// A fair floor for the start-up benchmark: a Qt Quick Controls window drawing a list of 25 rows
// (icon, two labels, chevron), started the way zemvar is. Prints "first-frame MS" (since main) on
// the first frame that shows the rows and exits.

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickImageProvider>
#include <QQuickItem>
#include <QQuickWindow>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

// Row icons drawn off the GUI thread, as the pane's are.
class IconProvider final : public QQuickImageProvider {
public:
    IconProvider() : QQuickImageProvider(QQuickImageProvider::Image) {}
    QImage requestImage(const QString& id, QSize* size, const QSize& requestedSize) override
    {
        // The list asks for a 44 by 44 source size, so the edge is 44 there; a request that
        // carries no size gets 32. The icon is square, so only the width is read.
        const int edge = requestedSize.isValid() ? requestedSize.width() : 32;
        QImage image(edge, edge, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        // The hash is unsigned, so the remainder stays within 0 to 359, the hue range fromHsv
        // accepts, and one id keeps one colour.
        painter.setBrush(QColor::fromHsv(int(qHash(id) % 360), 150, 210));
        painter.setPen(Qt::NoPen);
        painter.drawRoundedRect(QRectF(0, 0, edge, edge), edge / 5.0, edge / 5.0);
        if (size)
            *size = image.size();
        return image;
    }
};

// At 44 pixels a row, 25 rows need 1100 pixels, more than the 820 of the window, so the view has
// to scroll as a real list would. The object name "row" is what showsRow searches for; the two
// must change together.
const char kList[] = R"(
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

ListView {
    anchors.fill: parent
    model: 25
    delegate: ItemDelegate {
        objectName: "row"
        width: ListView.view.width
        height: 44
        contentItem: RowLayout {
            spacing: 10
            Image {
                asynchronous: true
                source: "image://icon/" + index
                sourceSize: Qt.size(44, 44)
                Layout.preferredWidth: 22
                Layout.preferredHeight: 22
            }
            ColumnLayout {
                spacing: 2
                Layout.fillWidth: true
                Label { text: "Service " + index; font.pixelSize: 13; Layout.fillWidth: true }
                Label { text: "Allowed for some apps"; font.pixelSize: 11; color: "#6e6e73"; Layout.fillWidth: true }
            }
            Label { text: "" + (index * 7 % 23); color: "#6e6e73" }
            Label { text: "\u203A"; font.pixelSize: 18; color: "#b0b0b5" }
        }
    }
}
)";

// Searches depth first through the visual children, since delegates sit below the view's own
// content item, and stops at the first match. isVisible also takes hidden ancestors into account.
bool showsRow(const QQuickItem* item)
{
    if (item->objectName() == QLatin1String("row") && item->isVisible())
        return true;
    const QList<QQuickItem*> children = item->childItems();
    return std::any_of(children.cbegin(), children.cend(), showsRow);
}

} // namespace

int main(int argc, char** argv)
{
    // Started before the application object exists, so the figure includes Qt's own start-up, the
    // QML compilation and the first rendering.
    QElapsedTimer sinceMain;
    sinceMain.start();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The graphics API has to be chosen before the first Qt Quick window is made.
    if (qgetenv("QT_QPA_PLATFORM") == "offscreen")
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QGuiApplication app(argc, argv);
    QQmlEngine engine;
    engine.addImageProvider(QStringLiteral("icon"), new IconProvider);
    QQuickWindow window;
    window.resize(720, 820);
    window.setColor(QColor(0xf5, 0xf5, 0xf7));
    QQmlComponent component(&engine);
    component.setData(kList, QUrl(QStringLiteral("qrc:/ListBaseline.qml")));
    auto* list = qobject_cast<QQuickItem*>(component.create());
    if (!list) {
        std::fprintf(stderr, "bench_ListBaseline: %s\n", qPrintable(component.errorString()));
        return 1;
    }
    list->setParentItem(window.contentItem());
    list->setSize(window.size());
    bool rowsShown = false;
    // Emitted on the GUI thread before the frame is synchronised, so rows found here belong to the
    // frame about to be drawn. Once set, the flag spares later frames the tree walk.
    QObject::connect(&window, &QQuickWindow::afterAnimating, &app, [&] {
        rowsShown = rowsShown || showsRow(window.contentItem());
    }, Qt::DirectConnection);
    // Frames swapped before a row exists are passed over. The icons load asynchronously and are
    // not waited for. The direct connection takes the time at the swap itself, even when a render
    // thread emits the signal.
    QObject::connect(&window, &QQuickWindow::frameSwapped, &app, [&] {
        if (!rowsShown)
            return;
        std::printf("first-frame %.1f\n", sinceMain.nsecsElapsed() / 1e6);
        std::fflush(stdout);
        // Leaves at once without running destructors or flushing stdio, hence the explicit flush
        // before it.
        std::_Exit(0);
    }, Qt::DirectConnection);
    window.show();
    return app.exec();
}
