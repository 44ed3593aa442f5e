#pragma once

#include "MachineCopies.h"

#include <QObject>
#include <QStringList>

#include <functional>

// The stores of a machine, each damaged every way a file can be. A test class derives from it,
// names the stores it covers, and runs the shared test: every dovractl verb of the store fails
// with one line naming the file and leaves the file as it was; the pane's services say what
// failed and refuse to write over it.
class DamagedMachineTest : public QObject {
    Q_OBJECT

public:
    // A file damaged in its bytes, or something other than a file of the machine in its place: a
    // named pipe (never opened: it would wait for a writer), a link to a device that never ends,
    // a link to a file outside the machine (which must stay as it is), a file past the size a
    // store reads.
    enum class Damage { Truncated, Garbage, Empty, WrongType, MisShaped, Folder, DeepNesting, NamedPipe, DeviceLink, LinkOut,
                        TooLarge };
    Q_ENUM(Damage)

    struct Store {
        const char* name;
        QString file;              // relative to the machine
        bool list = false;         // its root is an array
        QByteArray misShaped;      // the right root with the wrong inside (empty: no shape beyond the root)
        QList<QStringList> verbs;  // the dovractl verbs that read or change it
        // A query of the pane's services that must report the failure (as its result or in the
        // log), and a write that must be refused; either may be empty.
        std::function<QString()> query;
        std::function<bool()> write;
    };
    static QList<Store> allStores();

    explicit DamagedMachineTest(QStringList storeNames) : m_storeNames(std::move(storeNames)) {}

    // What is at the path: a hash of the file, or a mark for a folder and its entries.
    static QByteArray snapshot(const QString& path);
    // Damages the store's file at `file` that way; `outside`: where a file outside the machine may
    // be put, `scratch`: a file the damage may use on its way.
    static void spoil(const QString& file, const Store& store, Damage how, const QString& scratch, const QString& outside);

protected:
    // A copy of the demo machine in which every store exists.
    QString freshMachine(const QString& name);
    // Runs dovractl on the machine; its exit code, with its standard error in *err.
    static int runDovractl(const QString& machine, const QStringList& args, QString* err);

private slots:
    void initTestCase();
    void everyVerbLeavesTheFileAsItWas_data();
    void everyVerbLeavesTheFileAsItWas();

private:

    QStringList m_storeNames;
    MachineCopies m_copies;
};
