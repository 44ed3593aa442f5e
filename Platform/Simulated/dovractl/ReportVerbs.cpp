/*
 * Sets up what the simulated intelligence and cloud-search reports will answer, and prints the
 * intelligence report's state. Both handlers receive their own word as the first argument, so
 * argument counts and indexes include it. Arguments are parsed first and the state file is checked
 * next where a verb needs it, with the change stored last.
 */
#include "Verbs.h"

#include "../SimulatedCloudSearchReport.h"
#include "../SimulatedIntelligenceReport.h"

#include "Platform/SafeText.h"

#include <QFileInfo>

namespace Dovractl {

namespace {

const QString kIntelligenceUsage = QStringLiteral(
    "report intelligence eligible|ineligible | report intelligence duration SECONDS | report intelligence show"
    " | report intelligence data FILE | report intelligence export-fails on|off");
const QString kCloudSearchUsage = QStringLiteral("report cloud-search hidden|off|on|fails");

// Being noreturn, it lets callers carry on after a failed check without a return of their own.
[[noreturn]] void usage(const QString& line)
{
    throw Failure(QStringLiteral("usage: dovractl --machine DIR ") + line);
}

void intelligence(Context& context, const QStringList& args)
{
    // args: intelligence VERB …
    if (args.size() < 2)
        usage(kIntelligenceUsage);
    Simulated::SimulatedIntelligenceReport& report = context.platform().intelligenceReport();
    const QString& verb = args.at(1);
    QString error;
    // Starts as true because show stores nothing and must pass the common check at the end.
    bool stored = true;
    if (verb == QLatin1String("eligible") || verb == QLatin1String("ineligible")) {
        // Two counts "intelligence" and the verb; verbs with a value of their own expect three.
        expectArgs(args, 2, 2, kIntelligenceUsage);
        // This file also holds the settings that are not being changed, so it must be readable
        // before one of them is stored.
        requireReadable(report.stateFile());
        stored = report.setEligible(verb == QLatin1String("eligible"), &error);
    } else if (verb == QLatin1String("duration")) {
        expectArgs(args, 3, 3, kIntelligenceUsage);
        // Zero is allowed, negative numbers are not, and kMaxSeconds is the upper limit.
        const double seconds = real(args.at(2), 0, double(kMaxSeconds), QStringLiteral("SECONDS"));
        requireReadable(report.stateFile());
        stored = report.setDuration(seconds, &error);
    } else if (verb == QLatin1String("export-fails")) {
        expectArgs(args, 3, 3, kIntelligenceUsage);
        const bool fails = parseOnOff(args.at(2));
        requireReadable(report.stateFile());
        stored = report.setExportFails(fails, &error);
    } else if (verb == QLatin1String("data")) {
        expectArgs(args, 3, 3, kIntelligenceUsage);
        stored = report.setReport(fileArgument(args.at(2)), &error);
    } else if (verb == QLatin1String("show")) {
        expectArgs(args, 2, 2, kIntelligenceUsage);
        requireReadable(report.stateFile());
        print({QStringLiteral("eligible"), report.eligible() ? QStringLiteral("yes") : QStringLiteral("no")});
        // 17 significant digits are enough to give back the exact double. The price is that 0.1
        // prints as 0.10000000000000001.
        print({QStringLiteral("duration"), QString::number(report.duration(), 'g', 17)});
        print({QStringLiteral("export"), report.exportFails() ? QStringLiteral("fails") : QStringLiteral("works")});
        // Only a regular file of the machine has a size to tell.
        const QFileInfo data(report.reportFile());
        // Must come before size() is asked. After it, a missing file prints "none" while an empty
        // one prints "0 bytes".
        requireRegularFile(data.filePath());
        print({QStringLiteral("data"), data.exists() ? QString::number(data.size()) + QStringLiteral(" bytes") : QStringLiteral("none")});
    } else {
        usage(kIntelligenceUsage);
    }
    // One check serves all the storing branches, each of which leaves its outcome in stored and
    // its text in error.
    if (!stored)
        throw Failure(error);
}

void cloudSearch(Context& context, const QStringList& args)
{
    // args: cloud-search STATE
    expectArgs(args, 2, 2, kCloudSearchUsage);
    // An unknown word gives no state, and is refused before the report or its file is touched.
    const auto state = Simulated::SimulatedCloudSearchReport::stateOfWord(args.at(1));
    if (!state)
        throw Failure(QStringLiteral("expected hidden, off, on or fails, got %1").arg(Platform::SafeText::quoted(args.at(1))));
    Simulated::SimulatedCloudSearchReport& report = context.platform().cloudSearchReport();
    requireReadable(report.stateFile());
    QString error;
    if (!report.setState(*state, &error))
        throw Failure(error);
}

} // namespace

void addReportVerbs(VerbTable& table)
{
    // Two rows share the verb "report"; the first argument in the last field tells them apart, and
    // each row brings its own usage line.
    table.push_back({QStringLiteral("report"), kIntelligenceUsage, intelligence, {QStringLiteral("intelligence")}});
    table.push_back({QStringLiteral("report"), kCloudSearchUsage, cloudSearch, {QStringLiteral("cloud-search")}});
}

} // namespace Dovractl
