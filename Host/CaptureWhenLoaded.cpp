#include "CaptureWhenLoaded.h"

#include "ItemTreeDump.h"
#include "WindowComposite.h"

#include <QJsonDocument>
#include <QSaveFile>

#include <cstdio>

namespace {

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
}

void complain(const QString& line)
{
    std::fprintf(stderr, "zemvar: %s\n", line.toUtf8().constData());
}

} // namespace

CaptureWhenLoaded::CaptureWhenLoaded(QQuickWindow* window, Platform::SettingsExtension* extension, Files files,
                                     std::chrono::milliseconds deadline, QObject* parent)
    : QObject(parent), m_window(window), m_extension(extension), m_files(std::move(files))
{
    // A frame begun after the last change of state has laid out (polished) what that state
    // shows: the lists' visible rows exist once it has been drawn.
    connect(window, &QQuickWindow::afterAnimating, this, [this] { m_frameEpoch = m_epoch; }, Qt::DirectConnection);
    connect(window, &QQuickWindow::frameSwapped, this, &CaptureWhenLoaded::frameSwapped, Qt::QueuedConnection);
    m_extension->setLoadStateObserver([this] { loadStateChanged(); });
    m_deadline.setSingleShot(true);
    m_deadline.setInterval(deadline);
    connect(&m_deadline, &QTimer::timeout, this, &CaptureWhenLoaded::giveUp);
    m_deadline.start();
    loadStateChanged();
}

CaptureWhenLoaded::~CaptureWhenLoaded()
{
    m_extension->setLoadStateObserver({});
}

void CaptureWhenLoaded::loadStateChanged()
{
    ++m_epoch;
    if (m_extension->loadState().loaded && m_window)
        m_window->update();  // a frame after the change, even when nothing on screen changed
}

void CaptureWhenLoaded::frameSwapped()
{
    if (m_done || m_frameEpoch != m_epoch || !m_extension->loadState().loaded)
        return;
    capture();
}

void CaptureWhenLoaded::capture()
{
    m_done = true;
    m_deadline.stop();
    int status = 0;
    if (!m_files.tree.isEmpty()) {
        const QJsonObject tree = dumpWindows(m_window);
        if (!writeFile(m_files.tree, QJsonDocument(tree).toJson(QJsonDocument::Indented))) {
            complain(QStringLiteral("cannot write %1").arg(m_files.tree));
            status = 1;
        }
    }
    if (!m_files.screenshot.isEmpty() && !composeWindows(m_window).save(m_files.screenshot)) {
        complain(QStringLiteral("cannot write %1").arg(m_files.screenshot));
        status = 1;
    }
    emit finished(status);
}

void CaptureWhenLoaded::giveUp()
{
    if (m_done)
        return;
    m_done = true;
    const Platform::SettingsExtension::LoadState state = m_extension->loadState();
    const QString seconds = QString::number(double(m_deadline.interval()) / 1000.0);
    if (state.loaded)
        complain(QStringLiteral("the pane loaded, but no frame of it was drawn within %1 s").arg(seconds));
    else
        complain(QStringLiteral("the pane did not finish loading within %1 s; still loading: %2")
                     .arg(seconds, state.pending.join(QStringLiteral(", "))));
    emit finished(1);
}
