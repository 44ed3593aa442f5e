#pragma once

#include <QByteArray>
#include <QMap>
#include <QStringList>
#include <QTemporaryDir>

// Copies of one demo machine, seeded once: each case of a table starts from a machine of its own
// in which every store of the demo exists, without seeding (and hashing passwords) again.
class MachineCopies {
public:
    // Seeds the demo machine the copies are made from; false with the reason.
    bool seed(QString* error);
    // A new copy of it, under the name.
    QString fresh(const QString& name) const;
    // Where the demo machine is (change it before making copies, never after).
    QString templatePath() const { return m_dir.filePath(QStringLiteral("template")); }

    struct Run {
        int exitCode = -1;  // -1: it crashed or did not end
        QString out;
        QString err;
    };
    // Runs dovractl on a machine, with the bytes on its standard input.
    static Run dovractl(const QString& machine, const QStringList& args, const QByteArray& input = {});

    // Every file of the machine with a hash of its bytes (the database's side files and the
    // locks left out), and every folder.
    static QMap<QString, QByteArray> snapshot(const QString& machine);

private:
    QTemporaryDir m_dir;
};
