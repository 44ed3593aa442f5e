#pragma once

#include <QByteArray>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// The demo machine, seeded once and copied for each case that spoils or changes one: seeding
// (users' password hashes) is slow, a copy is not.
class MachineCopies {
public:
    // Seeds the template; false with the reason.
    bool seed(QString* error);
    // A fresh copy of the template, named `name` in the copies' folder.
    QString copy(const QString& name) const;
    // A fresh copy named after the test function and its current row.
    QString copyForThisRow() const;
    // Where the template and its copies are.
    QString folder() const { return m_dir.path(); }
    QString templatePath() const { return m_dir.filePath(QStringLiteral("template")); }

    // What is at the path: a hash of the file, or a mark for a folder (its entries), a link (its
    // target) or nothing.
    static QByteArray snapshot(const QString& path);
    // The names of every entry in the folder, hidden ones too (a temporary file left behind shows).
    static QStringList entries(const QString& folder);
    // Runs dovractl on the machine, with `input` on its standard input; its exit code (-1 when it
    // crashed or hung), with its standard output and error.
    static int dovractl(const QString& machine, const QStringList& args, QString* out, QString* err,
                        const QByteArray& input = {});
    // Every entry of the machine: each file with a hash of its bytes, each folder (the database's
    // side files and the locks left out).
    static QMap<QString, QByteArray> machineSnapshot(const QString& machine);

private:
    QTemporaryDir m_dir;
};

// A test whose cases each work on a copy of the demo machine: the template is seeded once, before
// the first case.
class MachineCopiesTest : public QObject {
    Q_OBJECT

protected:
    MachineCopies m_copies;

private slots:
    void initTestCase();
};
