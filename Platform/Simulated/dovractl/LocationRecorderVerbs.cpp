#include "Verbs.h"

#include "../SimulatedLocationAccessRecorder.h"
#include "../SimulatedLocationService.h"
#include "Platform/SafeText.h"

#include <QFile>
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
        bool ok = false;
        const int days = args.at(2).toInt(&ok);
        if (!ok || days < 0)
            throw Failure(QStringLiteral("DAYS must be a non-negative number, got %1").arg(Platform::SafeText::quoted(args.at(2))));
        requireReadable(recording.stateFile());
        if (!recording.setInterval(days, &error))
            throw Failure(error);
    } else if (verb == QLatin1String("activity")) {
        expectArgs(args, 3, 3, kUsage);
        QFile file(args.at(2));
        if (!QFileInfo(file.fileName()).isFile() || !file.open(QIODevice::ReadOnly))
            throw Failure(QStringLiteral("cannot read %1").arg(Platform::SafeText::quoted(args.at(2))));
        const QByteArray activity = file.readAll();
        if (file.error() != QFileDevice::NoError)
            throw Failure(QStringLiteral("cannot read %1: %2").arg(Platform::SafeText::quoted(args.at(2)), file.errorString()));
        if (!recording.setActivity(activity, &error))
            throw Failure(error);
    } else if (verb == QLatin1String("show")) {
        expectArgs(args, 2, 2, kUsage);
        requireReadable(recording.stateFile());
        print({QStringLiteral("interval"), QString::number(recording.interval())});
        const bool recorded = QFileInfo::exists(recording.activityFile());
        print({QStringLiteral("activity"), recorded ? recording.activityFile() : QStringLiteral("none")});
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
