// dovractl: acts on a simulated machine as the platform's own tools and daemons would.

#include "Verbs.h"

#include <QCoreApplication>

#include <algorithm>

#include <cstdio>

namespace Dovractl {

Simulated::SimulatedPlatform& Context::platform()
{
    if (!opened) {
        if (!Simulated::Machine(machineDir).exists())
            throw Failure(QStringLiteral("no machine at %1 (create one with seed)").arg(machineDir));
        opened = std::make_unique<Simulated::SimulatedPlatform>(machineDir);
    }
    return *opened;
}

void expectArgs(const QStringList& args, qsizetype min, qsizetype max, const QString& usage)
{
    if (args.size() < min || args.size() > max)
        throw Failure(QStringLiteral("usage: dovractl --machine DIR ") + usage);
}

bool parseOnOff(const QString& text)
{
    if (text == QLatin1String("on"))
        return true;
    if (text == QLatin1String("off"))
        return false;
    throw Failure(QStringLiteral("expected on or off, got '%1'").arg(text));
}

void print(const QString& line)
{
    std::fputs(line.toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
}

QString checkedName(const QString& text, const QString& what)
{
    const bool control = std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.category() == QChar::Other_Control; });
    if (text.isEmpty() || control)
        throw Failure(QStringLiteral("%1 cannot be empty or hold control characters").arg(what));
    return text;
}

} // namespace Dovractl

namespace {

void printUsage(const Dovractl::VerbTable& table)
{
    std::fputs("usage:\n", stderr);
    for (const auto& verb : table)
        std::fprintf(stderr, "  dovractl --machine DIR %s\n", verb.usage.toUtf8().constData());
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);

    Dovractl::VerbTable table;
    Dovractl::addCoreVerbs(table);
    Dovractl::addLocationVerbs(table);
    Dovractl::addKonsaVerbs(table);
    Dovractl::addUserVerbs(table);
    Dovractl::addBookmarkVerbs(table);
    Dovractl::addSecurityVerbs(table);
    Dovractl::addDeviceVerbs(table);
    Dovractl::addAnalyticsVerbs(table);
    Dovractl::addAccountVerbs(table);
    Dovractl::addDiagnosticsVerbs(table);
    Dovractl::addExtensionVerbs(table);
    Dovractl::addPrefVerbs(table);
    Dovractl::addPhotosVerbs(table);

    QStringList args = app.arguments().mid(1);
    Dovractl::Context context;
    if (args.size() >= 2 && args.first() == QLatin1String("--machine")) {
        context.machineDir = args.at(1);
        args = args.mid(2);
    }
    if (context.machineDir.isEmpty() || args.isEmpty()) {
        std::fputs("dovractl: a machine (--machine DIR) and a verb are required\n", stderr);
        printUsage(table);
        return 2;
    }
    const QString group = args.takeFirst();
    // The verb of the group that names the next word, else the one that takes the rest.
    const Dovractl::Verb* chosen = nullptr;
    for (const auto& verb : table) {
        if (verb.group != group)
            continue;
        if (verb.subverbs.contains(args.value(0))) {
            chosen = &verb;
            break;
        }
        if (verb.subverbs.isEmpty() && !chosen)
            chosen = &verb;
    }
    const bool known = chosen != nullptr;
    try {
        if (chosen)
            chosen->run(context, args);
    } catch (const Dovractl::Failure& failure) {
        std::fprintf(stderr, "dovractl: %s\n", failure.what());
        return 1;
    }
    if (!known) {
        std::fprintf(stderr, "dovractl: unknown verb '%s'\n", group.toUtf8().constData());
        printUsage(table);
        return 2;
    }
    return 0;
}
