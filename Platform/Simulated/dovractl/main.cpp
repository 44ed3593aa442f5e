// dovractl: acts on a simulated machine as the platform's own tools and daemons would.

#include "Verbs.h"

#include "../SimulatedActionLog.h"
#include "../SimulatedNotificationCenter.h"
#include "../StoredValue.h"
#include "Platform/SafeText.h"

#include <QCoreApplication>
#include <QFile>
#include <QLoggingCategory>

#include <algorithm>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <sys/stat.h>

namespace Dovractl {

namespace {

// Why there is no machine at the directory: none there, or one that cannot be reached.
QString noMachine(const QString& dir)
{
    if (const std::optional<QString> problem = Simulated::Machine(dir).unreachable())
        return *problem;
    return QStringLiteral("no machine at %1 (create one with seed)").arg(dir);
}

} // namespace

void requireAnnounced(Context& context)
{
    if (!context.opened)
        return;
    Simulated::SimulatedPlatform& platform = *context.opened;
    for (Simulated::SimulatedNotificationCenter* center : {&platform.systemCenter(), &platform.distributedCenter()})
        if (const std::optional<QString> unposted = center->takeUnposted())
            throw Failure(QStringLiteral("the change was stored, but ") + *unposted);
    if (const std::optional<QString> unrecorded = platform.actions().takeUnrecorded())
        throw Failure(QStringLiteral("the change was stored, but ") + *unrecorded);
}

Simulated::SimulatedPlatform& Context::platform()
{
    if (!opened) {
        const Simulated::Machine machine(machineDir);
        if (!machine.exists())
            throw Failure(noMachine(machineDir));
        if (const std::optional<QString> problem = machine.formatProblem())
            throw Failure(*problem);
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
    throw Failure(QStringLiteral("expected on or off, got %1").arg(Platform::SafeText::quoted(text)));
}

void post(Simulated::SimulatedNotificationCenter& center, const QString& name)
{
    QString error;
    if (!center.post(name, {}, 0, &error))
        throw Failure(QStringLiteral("cannot post %1: %2").arg(name, error));
}

namespace {
// The lines printed so far: written out once the verb has ended well.
QByteArray& output()
{
    static QByteArray lines;
    return lines;
}
} // namespace

Field::Field(const QString& text) : m_escaped(Platform::SafeText::escaped(text)) {}

Field Field::list(const QStringList& items)
{
    QStringList escaped;
    escaped.reserve(items.size());
    for (const QString& item : items)
        escaped.append(Platform::SafeText::escaped(item).replace(QLatin1Char(','), QLatin1String("\\,")));
    Field field;
    field.m_escaped = escaped.join(QLatin1Char(','));
    return field;
}

void print(const QList<Field>& fields)
{
    QByteArray& lines = output();
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (i > 0)
            lines += '\t';
        lines += fields.at(i).escaped().toUtf8();
    }
    lines += '\n';
}

} // namespace Dovractl

namespace {

// What the services warn of while a verb runs. A failing verb says it on its own line; a verb
// that goes on says each on one line of its own.
QStringList warnings;

void collectWarning(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    // The toolkit's own warnings (a file it cannot watch: this process follows no journal) are
    // nothing the verb did or read.
    const QLatin1StringView category(context.category ? context.category : "default");
    if (type != QtFatalMsg
        && (category == QLatin1StringView("default") || category.startsWith(QLatin1StringView("qt."))))
        return;
    if (type != QtDebugMsg && type != QtInfoMsg)
        warnings.append(Platform::SafeText::oneLine(message));
}

void printUsage(const Dovractl::VerbTable& table)
{
    std::fputs("usage:\n", stderr);
    for (const auto& verb : table)
        std::fprintf(stderr, "  dovractl --machine DIR %s\n", verb.usage.toUtf8().constData());
}

} // namespace

int main(int argc, char** argv)
{
    // Arguments are decoded as UTF-8; bytes that are not would all become U+FFFD, and two
    // different identifiers one.
    for (int i = 1; i < argc; ++i) {
        if (!Platform::SafeText::isWellFormedUtf8(argv[i])) {
            std::fprintf(stderr, "dovractl: argument %d is not well-formed UTF-8\n", i);
            return 2;
        }
    }
    QCoreApplication app(argc, argv);
    // The services log what they cannot read; the verbs report it themselves, in one line.
    QLoggingCategory::setFilterRules(QStringLiteral("com.orvane.zemvar.shared*=false"));
    qInstallMessageHandler(collectWarning);
    // A verb that read a value of another kind fails: it changes nothing after such a read, so
    // that what it reports as failed has not been stored all the same.
    Simulated::StoredValue::refuseChangesAfterWrongKind();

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
    Dovractl::addContactVerbs(table);
    Dovractl::addBlockVerbs(table);
    Dovractl::addPrivacyIndicatorVerbs(table);
    Dovractl::addOverrideVerbs(table);
    Dovractl::addProfileVerbs(table);
    Dovractl::addAppSourcesVerbs(table);
    Dovractl::addPhotosVerbs(table);
    Dovractl::addFileProviderVerbs(table);
    Dovractl::addAdvancedVerbs(table);
    Dovractl::addNetconfigVerbs(table);
    Dovractl::addAdsVerbs(table);
    Dovractl::addEncryptionVerbs(table);
    Dovractl::addLocationRecorderVerbs(table);
    Dovractl::addDeviceRegistryVerbs(table);
    Dovractl::addPairingVerbs(table);
    Dovractl::addSensitiveContentVerbs(table);
    Dovractl::addReportVerbs(table);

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
        if (chosen) {
            chosen->run(context, args);
            requireAnnounced(context);
            // A value of another kind than its key holds was read as its default: what the verb
            // printed or decided on is not what the machine holds.
            if (const std::optional<QString> wrongKind = Simulated::StoredValue::takeWrongKind())
                throw Dovractl::Failure(*wrongKind);
        }
    } catch (const Dovractl::Failure& failure) {
        QString reason = Platform::SafeText::oneLine(QString::fromUtf8(failure.what()));
        // The service's own reason (a file it could not read) goes on the same line.
        if (!warnings.isEmpty() && !reason.contains(warnings.first()))
            reason += QStringLiteral(": ") + warnings.first();
        std::fprintf(stderr, "dovractl: %s\n", reason.toUtf8().constData());
        return 1;
    }
    std::fwrite(Dovractl::output().constData(), 1, size_t(Dovractl::output().size()), stdout);
    for (const QString& warning : std::as_const(warnings))
        std::fprintf(stderr, "dovractl: %s\n", warning.toUtf8().constData());
    if (!known) {
        std::fprintf(stderr, "dovractl: unknown verb %s\n", Platform::SafeText::quoted(group).toUtf8().constData());
        printUsage(table);
        return 2;
    }
    return 0;
}
