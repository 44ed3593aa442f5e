/*
 * Captures log lines through Qt's process-wide message handler, and switches on debug output for a
 * chosen category. All captures share one list under one mutex, since lines can come from several
 * threads. The first capture installs the handler and the last one restores the previous handler.
 */
#include "LogCapture.h"

#include <QLoggingCategory>
#include <QMutex>
#include <QThread>

namespace {
QMutex mutex;
QList<LogCapture::Entry> captured;
QtMessageHandler previous = nullptr;
int active = 0;

void handler(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    {
        // The lock ends with this block, so the previous handler runs without holding it.
        QMutexLocker lock(&mutex);
        captured.append({type, QString::fromUtf8(context.category), message, QString::fromUtf8(context.function),
                         QThread::currentThread()});
    }
    if (previous)
        previous(type, context, message);
}
} // namespace

LogCapture::LogCapture()
{
    QMutexLocker lock(&mutex);
    // A nested capture neither clears the list nor installs the handler again, so it also sees
    // lines recorded before it began.
    if (active++ == 0) {
        captured.clear();
        previous = qInstallMessageHandler(handler);
    }
}

LogCapture::~LogCapture()
{
    QMutexLocker lock(&mutex);
    if (--active == 0)
        qInstallMessageHandler(previous);
}

QList<LogCapture::Entry> LogCapture::entries() const
{
    QMutexLocker lock(&mutex);
    return captured;
}

QStringList LogCapture::messages() const
{
    QStringList out;
    // Iterates over a copy, so logging may continue meanwhile.
    for (const Entry& e : entries())
        out.append(e.message);
    return out;
}

bool LogCapture::contains(const QString& message) const
{
    return messages().contains(message);
}

bool LogCapture::contains(const QString& message, QtMsgType type) const
{
    for (const Entry& e : entries())
        if (e.type == type && e.message == message)
            return true;
    return false;
}

int LogCapture::count(const QString& message) const
{
    return int(messages().count(message));
}

void LogCapture::clear()
{
    QMutexLocker lock(&mutex);
    captured.clear();
}

namespace {
QByteArray debugCategory;
QLoggingCategory::CategoryFilter previousFilter = nullptr;

void debugFilter(QLoggingCategory* category)
{
    // The earlier filter goes first, so that it cannot undo the enabling below.
    if (previousFilter)
        previousFilter(category);
    if (debugCategory == category->categoryName())
        category->setEnabled(QtDebugMsg, true);
}
} // namespace

DebugLines::DebugLines(const char* category)
{
    // Set before installing, because installFilter runs the new filter over the existing
    // categories at once.
    debugCategory = category;
    previousFilter = QLoggingCategory::installFilter(debugFilter);
}

DebugLines::~DebugLines()
{
    debugCategory.clear();
    QLoggingCategory::installFilter(previousFilter);
}
