// Reading and splitting the block list, beside the bare simulated reads of the same data.
//
//   bench_Blocklist [HANDLES CONTACTS]   (default 10000 blocked handles, 2000 blocked contacts)
//   BLOCKLIST_BENCH_RUNS=N               timed runs (default 7)
//
// The machine holds CONTACTS contacts (two phone numbers and an address each), all of them
// blocked, and HANDLES blocked handles (phone numbers in several notations, some addresses). For
// each run, the best and median of:
//  - the bare reads: the blocked handles, the blocked contacts, and one contact-store lookup per
//    blocked contact, as the model asks them;
//  - the model's read: BlocklistViewModel::reload() until both lists are applied;
// and the GUI thread's own CPU time during the model's read (applying the lists; the rest runs on
// pool threads).

#include "BenchStats.h"

#include "Platform/BlockList.h"
#include "Platform/ContactStore.h"
#include "Platform/Simulated/DemoMachine.h"
#include "Platform/Simulated/JsonStateFile.h"
#include "Platform/Simulated/SimulatedContactStore.h"
#include "Platform/Simulated/SimulatedPlatform.h"
#include "Privacy/OtherSettings/Blocklist/BlocklistViewModel.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QJsonArray>
#include <QLoggingCategory>
#include <QSemaphore>
#include <QTemporaryDir>

#include <qcoro/qcorotask.h>

#include <algorithm>
#include <cstdio>

namespace {

// Joins the area code and seven zero-padded digits without separators: number(415, 12) gives
// "4155550012". The last four digits come from i % 10000, so the result repeats once i passes
// 9999.
QString number(int area, int i)
{
    return QStringLiteral("%1%2").arg(area).arg(5550000 + i % 10000, 7, 10, QLatin1Char('0'));
}

// Contacts go in through the platform's contact store, the block list straight into the machine's
// JSON file. A failure of either ends the process, so no run measures a partly filled machine.
void fill(Simulated::SimulatedPlatform& platform, const QString& machine, int handles, int contacts)
{
    QList<Platform::Contact> list;
    QJsonArray blockedContacts;
    for (int i = 0; i < contacts; ++i) {
        // The same identifier names the contact in the store and in the block list, which is what
        // lets a lookup of a blocked contact succeed.
        const QString id = QStringLiteral("contact-%1").arg(i, 6, 10, QLatin1Char('0'));
        // Contact 12 gets "(212) 555-0012" and "+44 20 7012 0012". Some contacts share a number
        // with a blocked handle in another notation: contact 215 has "(415) 555-0215", and handle
        // 215 below is "4155550215".
        list.append({id, QStringLiteral("Given%1").arg(i), {}, QStringLiteral("Family%1").arg(i),
                     {QStringLiteral("(%1) %2-%3").arg(200 + i % 700).arg(555).arg(i % 10000, 4, 10, QLatin1Char('0')),
                      QStringLiteral("+44 20 %1 %2").arg(7000 + i % 1000).arg(i % 10000, 4, 10, QLatin1Char('0'))},
                     {QStringLiteral("person%1@example.com").arg(i)}});
        blockedContacts.append(id);
    }
    QString error;
    if (!platform.contacts().putContacts(list, &error))
        qFatal("contacts: %s", qPrintable(error));

    QJsonArray blockedHandles;
    for (int i = 0; i < handles; ++i) {
        QString value;
        QString kind = QStringLiteral("phone");
        // The notations rotate, so a fifth of the handles are addresses and the rest phone
        // numbers. The first three notations repeat after 10000 handles; the last two use the
        // whole of i and stay distinct.
        switch (i % 5) {
        case 0: value = number(415, i); break;
        case 1: value = QStringLiteral("+1 ") + number(212, i); break;
        case 2: value = QStringLiteral("(650) 555-%1").arg(i % 10000, 4, 10, QLatin1Char('0')); break;
        case 3: value = QStringLiteral("+33 1 84 %1").arg(i, 6, 10, QLatin1Char('0')); break;
        default:
            value = QStringLiteral("sender%1@example.net").arg(i);
            kind = QStringLiteral("email");
        }
        blockedHandles.append(QJsonObject{{QStringLiteral("kind"), kind}, {QStringLiteral("value"), value}});
    }
    if (!Simulated::JsonStateFile::write(machine + QStringLiteral("/blocklist.json"),
                                         {{QStringLiteral("handles"), blockedHandles},
                                          {QStringLiteral("contacts"), blockedContacts}},
                                         &error))
        qFatal("block list: %s", qPrintable(error));
}

// The reads the model makes, each answered as the platform answers it.
qsizetype bareReads()
{
    Platform::Error error;
    const auto handles = Platform::blockList().blockedHandles(&error);
    // The answer arrives in a callback, so the semaphore turns the request into a blocking read.
    // This thread runs no event loop while it waits, so the callback must not depend on one here.
    QSemaphore answered;
    QList<Platform::Contact> blocked;
    Platform::blockList().blockedContacts([&](std::optional<QList<Platform::Contact>> contacts, std::optional<Platform::Error>) {
        // No answer counts as an empty list. Writing to the captured locals is sound because the
        // function does not go on before the release.
        blocked = contacts.value_or(QList<Platform::Contact>());
        answered.release();
    });
    answered.acquire();
    qsizetype found = 0;
    for (const Platform::Contact& contact : std::as_const(blocked))
        found += Platform::contacts().unifiedContact(contact.identifier, &error) ? 1 : 0;
    // A failed read of the handles adds nothing, so the total falls short and the caller ends the
    // process instead of timing it.
    return (handles ? handles->size() : 0) + found;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("com.orvane.zemvar.shared=false"));
    const QStringList args = app.arguments().mid(1);
    // Both sizes are taken only when exactly two arguments are given; with any other number of
    // them both defaults apply.
    const int handles = args.size() == 2 ? args.at(0).toInt() : 10000;
    const int contacts = args.size() == 2 ? args.at(1).toInt() : 2000;
    const int runs = qEnvironmentVariableIntValue("BLOCKLIST_BENCH_RUNS") > 0 ? qEnvironmentVariableIntValue("BLOCKLIST_BENCH_RUNS")
                                                                              : 7;

    // Declared before the platform and the model, so the folder is removed only after both have
    // been destroyed.
    QTemporaryDir dir;
    const Simulated::Machine machine(dir.path() + QStringLiteral("/machine"));
    QString error;
    if (!Simulated::DemoMachine::seed(machine, {Simulated::DemoMachine::Content::Empty, 0}, &error))
        qFatal("seed: %s", qPrintable(error));
    Simulated::SimulatedPlatform platform(machine.root());
    platform.install();
    // The data has to be in place before the model is made, because the wait below expects its
    // first load without asking for one.
    fill(platform, machine.root(), handles, contacts);

    BlocklistViewModel model;
    while (!model.isLoaded())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    // Each handle and each contact must appear as one entry in one of the two lists: 12000 with
    // the defaults. Otherwise the timings would describe a different amount of work.
    const qsizetype listed = model.knownPersonListViewModel()->entryCount() + model.unknownPersonListViewModel()->entryCount();
    if (listed != handles + contacts)
        qFatal("listed %lld entries of %d", qint64(listed), handles + contacts);

    QList<double> bareMs, readMs, bareCpuMs, readCpuMs, guiMs;
    for (int run = 0; run <= runs; ++run) {  // run 0 warms the caches
        double cpu = processCpuMs();
        QElapsedTimer t;
        t.start();
        if (bareReads() != handles + contacts)
            qFatal("the bare reads found too little");
        const double bare = double(t.nsecsElapsed()) / 1e6;
        const double bareCpu = processCpuMs() - cpu;

        // Taken on the GUI thread, so the difference leaves out pool threads, which the
        // process-wide time includes.
        const double guiBefore = threadCpuMs();
        cpu = processCpuMs();
        t.restart();
        // Runs an event loop on this thread until the reload completes, so the lists can be
        // applied here within the timed span.
        QCoro::waitFor(model.reload());
        const double read = double(t.nsecsElapsed()) / 1e6;
        const double readCpu = processCpuMs() - cpu;
        const double gui = threadCpuMs() - guiBefore;
        if (run > 0) {
            bareMs << bare;
            readMs << read;
            bareCpuMs << bareCpu;
            readCpuMs << readCpu;
            guiMs << gui;
        }
    }
    // At least one sample is certain, since runs is never below 1; stats() needs that to read its
    // first element.
    const Stats bare = stats(bareMs), read = stats(readMs), bareCpu = stats(bareCpuMs), readCpu = stats(readCpuMs),
                gui = stats(guiMs);
    std::printf("%8s %8s | %-32s | %-32s | %s\n", "handles", "contacts", "wall ms (median): bare, read", "CPU ms (median): bare, read",
                "GUI thread CPU ms");
    std::printf("%8d %8d | %8.2f %8.2f  ratio %6.2fx | %8.2f %8.2f  ratio %6.2fx | %8.2f\n", handles, contacts, bare.median,
                read.median, read.median / bare.median, bareCpu.median, readCpu.median, readCpu.median / bareCpu.median,
                gui.median);
    // Each best is picked on its own, so the two sides of a ratio may come from different runs.
    std::printf("best of %d runs: wall %.2f / %.2f ms (%.2fx), CPU %.2f / %.2f ms (%.2fx)\n", runs, bare.best, read.best,
                read.best / bare.best, bareCpu.best, readCpu.best, readCpu.best / bareCpu.best);
    return 0;
}
