#include "StartupProbe.h"

#include <QFile>
#include <QQuickItem>

#include <algorithm>
#include <cstdio>

namespace {

bool isService(const QVariant& value)
{
    const QObject* object = value.value<QObject*>();
    return object && object->inherits("PrivacyService");
}

// A service row of the main list: a row named "<name>_Navigator" that shows a privacy service
// (a service view's `service`, a plain link row's `modelData`).
bool showsServiceRow(const QQuickItem* item)
{
    if (!item->isVisible())
        return false;
    if (item->objectName().endsWith(QLatin1String("_Navigator")) &&
        (isService(item->property("service")) || isService(item->property("modelData"))))
        return true;
    const QList<QQuickItem*> children = item->childItems();
    return std::any_of(children.cbegin(), children.cend(), showsServiceRow);
}

} // namespace

StartupProbe::StartupProbe(QQuickWindow* window, QElapsedTimer sinceMain, QObject* parent)
    : QObject(parent), m_window(window), m_sinceMain(sinceMain)
{
    // Polished by then: the rows a frame draws exist once it has animated.
    connect(
        window, &QQuickWindow::afterAnimating, this,
        [this] {
            if (!m_printed && !m_rowsInFrame && m_window)
                m_rowsInFrame = showsServiceRow(m_window->contentItem());
        },
        Qt::DirectConnection);
    connect(window, &QQuickWindow::frameSwapped, this, &StartupProbe::frameSwapped, Qt::DirectConnection);
}

void StartupProbe::frameSwapped()
{
    if (m_printed || !m_rowsInFrame)
        return;
    m_printed = true;
    std::printf("first-frame %.1f\n", elapsed());
    std::fflush(stdout);
    emit firstFrame();
}

qint64 StartupProbe::residentKilobytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    // "VmRSS:     123456 kB"
    for (QByteArray line = status.readLine(); !line.isEmpty(); line = status.readLine()) {
        if (!line.startsWith("VmRSS:"))
            continue;
        const QList<QByteArray> fields = line.mid(6).simplified().split(' ');
        bool ok = false;
        const qint64 kilobytes = fields.value(0).toLongLong(&ok);
        return ok ? kilobytes : -1;
    }
    return -1;
}
