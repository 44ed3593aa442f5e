#pragma once

#include <QList>
#include <QString>

class QThread;

// Records the log lines written while it lives (and passes them on to the previous handler).
class LogCapture {
public:
    struct Entry {
        QtMsgType type;
        QString category;
        QString message;
        QString function;
        QThread* thread = nullptr;  // the thread that wrote the line
    };

    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    QList<Entry> entries() const;
    QStringList messages() const;
    // Whether a line equal to the message was logged (at the type, when given).
    bool contains(const QString& message) const;
    bool contains(const QString& message, QtMsgType type) const;
    int count(const QString& message) const;
    void clear();
};

// Lets the debug lines of one logging category through while it lives: the test run turns debug
// lines off. Not nested.
class DebugLines {
public:
    explicit DebugLines(const char* category);
    ~DebugLines();
    DebugLines(const DebugLines&) = delete;
    DebugLines& operator=(const DebugLines&) = delete;
};
