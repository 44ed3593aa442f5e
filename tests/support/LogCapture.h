#pragma once

#include <QList>
#include <QString>

// Records the log lines written while it lives (and passes them on to the previous handler).
class LogCapture {
public:
    struct Entry {
        QtMsgType type;
        QString category;
        QString message;
        QString function;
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
