/*
 * Two counters pick the moment to capture: each change of load state moves `m_epoch` on, a frame
 * notes the epoch it began in, and a swapped frame counts only when the two agree and the pane is
 * loaded. The capture then writes the requested files and reports one status through `finished`.
 * The deadline timer is the other way to that signal, and `m_done` lets just one of the two send
 * it.
 */
#include "CaptureWhenLoaded.h"

#include "ItemTreeDump.h"
#include "WindowComposite.h"

#include "Platform/SafeFile.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImage>
#include <QJsonDocument>

#include <cstdio>

namespace {

// Whole or not at all; false with the reason.
bool writeFile(const QString& path, const QByteArray& bytes, QString* reason)
{
    return Platform::SafeFile::write(path, bytes, Platform::SafeFile::Access::AsBefore, reason);
}

// The image in the format its file's name says (PNG without one).
std::optional<QByteArray> encoded(const QImage& image, const QString& path)
{
    // The suffix is what follows the last dot: "shot.jpg" gives "jpg".
    QByteArray format = QFileInfo(path).suffix().toLatin1();
    if (format.isEmpty())
        format = "png";
    // Encoding goes to memory first, so a format Qt cannot write fails here, before the file is
    // touched.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, format.constData()))
        return std::nullopt;
    return bytes;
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
    // The render thread may emit this signal; queued, the slot runs on this object's thread, where
    // the counters change.
    connect(window, &QQuickWindow::frameSwapped, this, &CaptureWhenLoaded::frameSwapped, Qt::QueuedConnection);
    m_extension->setLoadStateObserver([this] { loadStateChanged(); });
    m_deadline.setSingleShot(true);
    m_deadline.setInterval(deadline);
    connect(&m_deadline, &QTimer::timeout, this, &CaptureWhenLoaded::giveUp);
    m_deadline.start();
    // The pane may have loaded before the observer was set. This call counts its present state as
    // a change: the epoch goes to 1 while the frame's is still 0, so a new frame is needed.
    loadStateChanged();
}

CaptureWhenLoaded::~CaptureWhenLoaded()
{
    // The observer holds `this`, so it must go first; the extension has to outlive this object.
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
    // If the state moved to epoch 5 after a frame began in 4, that frame's swap is passed over and
    // a later one is awaited.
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
        QString reason;
        if (!writeFile(m_files.tree, QJsonDocument(tree).toJson(QJsonDocument::Indented), &reason)) {
            complain(QStringLiteral("cannot write %1: %2").arg(m_files.tree, reason));
            status = 1;
        }
    }
    // Tried even when the tree failed: either failure alone makes the status 1.
    if (!m_files.screenshot.isEmpty()) {
        const std::optional<QByteArray> image = encoded(composeWindows(m_window), m_files.screenshot);
        // Stands when encoding fails, since `writeFile` is not called then; otherwise `writeFile`
        // gets the string for its own reason.
        QString reason = QStringLiteral("the image cannot be encoded in that format");
        if (!image || !writeFile(m_files.screenshot, *image, &reason)) {
            complain(QStringLiteral("cannot write %1: %2").arg(m_files.screenshot, reason));
            status = 1;
        }
    }
    emit finished(status);
}

void CaptureWhenLoaded::giveUp()
{
    if (m_done)
        return;
    m_done = true;
    const Platform::SettingsExtension::LoadState state = m_extension->loadState();
    // The interval is in milliseconds: 2500 reads as "2.5".
    const QString seconds = QString::number(double(m_deadline.interval()) / 1000.0);
    if (state.loaded)
        complain(QStringLiteral("the pane loaded, but no frame of it was drawn within %1 s").arg(seconds));
    else
        complain(QStringLiteral("the pane did not finish loading within %1 s; still loading: %2")
                     .arg(seconds, state.pending.join(QStringLiteral(", "))));
    emit finished(1);
}
