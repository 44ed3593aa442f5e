/*
 * Registers the recorder part of the location verb, which sets the recording interval, hands over
 * an activity file or shows both. The argument list still begins with the word recorder, so the
 * subverb is the second argument and the counts include that first word: set 7 arrives as three
 * arguments.
 */
#include "Verbs.h"

#include "../SimulatedLocationAccessRecorder.h"
#include "../SimulatedLocationService.h"

#include <QFileInfo>

namespace Dovractl {

namespace {

const QString kUsage = QStringLiteral("location recorder set DAYS | location recorder activity FILE.json | location recorder show");

[[noreturn]] void usage()
{
    throw Failure(QStringLiteral("usage: dovractl --machine DIR ") + kUsage);
}

void recorder(Context& context, const QStringList& args)
{
    // args: recorder VERB …
    if (args.size() < 2)
        usage();
    Simulated::SimulatedLocationAccessRecording& recording = context.platform().location().accessRecording();
    const QString& verb = args.at(1);
    QString error;
    if (verb == QLatin1String("set")) {
        expectArgs(args, 3, 3, kUsage);
        // The upper bound is kMaxSeconds in whole days, so the interval converted to seconds stays
        // within kMaxSeconds.
        const int days = int(integer(args.at(2), 0, kMaxSeconds / (24 * 3600), QStringLiteral("DAYS")));
        // Comes before the write, so that a state file refused here is left as it is.
        requireReadable(recording.stateFile());
        if (!recording.setInterval(days, &error))
            throw Failure(error);
    } else if (verb == QLatin1String("activity")) {
        expectArgs(args, 3, 3, kUsage);
        if (!recording.setActivity(fileArgument(args.at(2)), &error))
            throw Failure(error);
    } else if (verb == QLatin1String("show")) {
        expectArgs(args, 2, 2, kUsage);
        requireReadable(recording.stateFile());
        print({QStringLiteral("interval"), QString::number(recording.interval())});
        // Only a regular file of the machine is an activity to tell of.
        const QString activity = recording.activityFile();
        requireRegularFile(activity);
        print({QStringLiteral("activity"), QFileInfo::exists(activity) ? activity : QStringLiteral("none")});
    } else {
        usage();
    }
}

} // namespace

void addLocationRecorderVerbs(VerbTable& table)
{
    table.push_back({QStringLiteral("location"), kUsage, recorder, {QStringLiteral("recorder")}});
}

} // namespace Dovractl
