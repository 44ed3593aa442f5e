/*
 * Drives the simulated assessment and execution policy services from the command line. One verb
 * sets the restriction level and records, shows or clears the last rejected item; the other sets
 * whether "anywhere" can be selected and whether overrides are offered. Paths are checked and made
 * absolute before they enter a rejection, and its time is derived from the platform's clock. Wrong
 * shapes of arguments end in a usage message, while refusals by a service are thrown with the
 * service's own text.
 */
#include "Verbs.h"

#include "../SimulatedAssessmentService.h"
#include "../SimulatedClock.h"
#include "../SimulatedConfigurationProfiles.h"
#include "../SimulatedExecutionPolicyService.h"

#include "Platform/SafeText.h"

#include <QDateTime>
#include <QFileInfo>

namespace Dovractl {

namespace {

using Simulated::SimulatedAssessmentService;

const QString kAssessmentUsage = QStringLiteral(
    "assessment level 0|1|3 | assessment show | assessment clear | assessment reject PATH [--script] "
    "[--direct-approval] [--host APP_PATH] [--weak-signature] [--age SECONDS]");
const QString kPolicyUsage = QStringLiteral("policy anywhere allow|forbid | policy override available|unavailable");

[[noreturn]] void usage(const QString& line)
{
    throw Failure(QStringLiteral("usage: dovractl --machine DIR ") + line);
}

// An existing item named on the command line, made absolute.
QString existingPath(const QString& path, const QString& what)
{
    const QFileInfo info(checkedName(path, what));
    // exists() follows a symbolic link and is false when the target is gone, so the second test
    // lets a dangling link through as an item of its own.
    if (!info.exists() && !info.isSymLink())
        throw Failure(QStringLiteral("%1 %2 does not exist").arg(what, Platform::SafeText::quoted(path)));
    // Relative paths are resolved against the current directory, but links are not followed, so
    // the link itself is what gets named.
    return info.absoluteFilePath();
}

// The path a bookmark of the record stands for; "-" when the record has none.
QString bookmarkPath(const QVariantMap& record, const QString& key)
{
    const QVariant data = record.value(key);
    // The bytes are read as UTF-8 text of a path. A value stored as a string is not converted and
    // prints as "-" too.
    return data.typeId() == QMetaType::QByteArray ? QString::fromUtf8(data.toByteArray()) : QStringLiteral("-");
}

void show(SimulatedAssessmentService& assessment)
{
    // The level is fetched without a place for an error, so an unreadable state file must be
    // refused before it is asked for.
    requireReadable(assessment.stateFile());
    print({QStringLiteral("level"), QString::number(assessment.restrictionLevel())});
    const std::optional<QVariantMap> record = assessment.lastRejectionRecord();
    // Having no rejection is an ordinary state: the output is then the level line alone.
    if (!record)
        return;
    // The record as the pane reads it: a key of another kind counts as absent.
    const auto number = [&](const QString& key) {
        const QVariant value = record->value(key);
        // The type is compared first because toLongLong() alone would also convert the text "3" to
        // 3. Anything but a LongLong gives -1.
        return value.typeId() == QMetaType::LongLong ? value.toLongLong() : -1;
    };
    const auto flag = [&](const QString& key) {
        const QVariant value = record->value(key);
        // The && binds before the ?:, so "yes" needs a real Bool that is true; the number 1 or the
        // text "true" gives "no".
        return value.typeId() == QMetaType::Bool && value.toBool() ? QStringLiteral("yes") : QStringLiteral("no");
    };
    const QVariant timestamp = record->value(SimulatedAssessmentService::kTimestampKey);
    // A single row holds the whole record. Any prompt type other than the script one prints as
    // "app", and any malware type other than the weak-signature one prints as "no". The time is
    // converted to UTC so that the line does not depend on the local time zone.
    print({QStringLiteral("rejected"), bookmarkPath(*record, SimulatedAssessmentService::kBookmarkDataKey),
                      number(SimulatedAssessmentService::kPromptTypeKey) == SimulatedAssessmentService::kScriptPromptType
                          ? QStringLiteral("script")
                          : QStringLiteral("app"),
                      QStringLiteral("direct-approval=") + flag(SimulatedAssessmentService::kDirectApprovalKey),
                      QStringLiteral("weak-signature=")
                          + (number(SimulatedAssessmentService::kMalwareTypeKey)
                                     == SimulatedAssessmentService::kWeakSignatureMalwareType
                                 ? QStringLiteral("yes")
                                 : QStringLiteral("no")),
                      QStringLiteral("host=") + bookmarkPath(*record, SimulatedAssessmentService::kAppBookmarkDataKey),
                      QStringLiteral("at=")
                          + (timestamp.typeId() == QMetaType::QDateTime
                                 ? timestamp.toDateTime().toUTC().toString(Qt::ISODate)
                                 : QStringLiteral("-"))});
}

void reject(Context& context, const QStringList& args)
{
    SimulatedAssessmentService::Rejection rejection;
    // The caller has made sure that there are at least two arguments; index 0 is "reject" itself,
    // so options start at index 2.
    rejection.path = existingPath(args.value(1), QStringLiteral("PATH"));
    qint64 age = 0;
    // Options may come in any order, and a repeated one with a value overwrites the earlier value.
    // Those that take a value consume it with ++i after checking that it exists. With "--age" last
    // at i = 2 and three arguments, 3 < 3 is false and the chain ends in the usage message.
    for (qsizetype i = 2; i < args.size(); ++i) {
        const QString& option = args.at(i);
        if (option == QLatin1String("--script")) {
            rejection.script = true;
        } else if (option == QLatin1String("--direct-approval")) {
            rejection.directApproval = true;
        } else if (option == QLatin1String("--weak-signature")) {
            rejection.weakSignature = true;
        } else if (option == QLatin1String("--host") && i + 1 < args.size()) {
            rejection.hostAppPath = existingPath(args.at(++i), QStringLiteral("APP_PATH"));
        } else if (option == QLatin1String("--age") && i + 1 < args.size()) {
            // Negative: a record from the future, as a clock set back leaves it.
            age = integer(args.at(++i), -kMaxSeconds, kMaxSeconds, QStringLiteral("--age"));
        } else {
            usage(kAssessmentUsage);
        }
    }
    auto& platform = context.platform();
    // The age is subtracted from the platform's clock: 60 puts the record one minute before its
    // current time, -60 one minute after.
    rejection.timestamp = platform.clock().now().addSecs(-age);
    QString error;
    if (!platform.assessment().recordRejection(rejection, &error))
        throw Failure(error);
}

void assessment(Context& context, const QStringList& args)
{
    const QString sub = args.value(0);
    QString error;
    if (sub == QLatin1String("level") && args.size() == 2) {
        // The range still lets 2 through, which is no level, so the service's own test has to
        // follow.
        const int level = int(integer(args.at(1), 0, 3, QStringLiteral("the level")));
        if (!SimulatedAssessmentService::isRestrictionLevel(level))
            throw Failure(QStringLiteral("the level is 0, 1 or 3"));
        if (!context.platform().assessment().setRestrictionLevel(level, &error))
            throw Failure(error);
    } else if (sub == QLatin1String("show") && args.size() == 1) {
        show(context.platform().assessment());
    } else if (sub == QLatin1String("clear") && args.size() == 1) {
        if (!context.platform().assessment().clearRejection(&error))
            throw Failure(error);
    } else if (sub == QLatin1String("reject") && args.size() >= 2) {
        reject(context, args);
    } else {
        usage(kAssessmentUsage);
    }
}

void policy(Context& context, const QStringList& args)
{
    expectArgs(args, 2, 2, kPolicyUsage);
    auto& executionPolicy = context.platform().executionPolicy();
    const QString& value = args.at(1);
    QString error;
    bool written = false;
    // Both words are checked together, so a valid setting with a wrong value reaches usage() and
    // nothing is written. The comparison passed to the setter can then only mean the one or the
    // other allowed word.
    if (args.at(0) == QLatin1String("anywhere") && (value == QLatin1String("allow") || value == QLatin1String("forbid")))
        written = executionPolicy.setAnywhereSelectable(value == QLatin1String("allow"), &error);
    else if (args.at(0) == QLatin1String("override")
             && (value == QLatin1String("available") || value == QLatin1String("unavailable")))
        written = executionPolicy.setOffersOverrides(value == QLatin1String("available"), &error);
    else
        usage(kPolicyUsage);
    // usage() does not return, so at this point one of the setters has run and its result is what
    // is tested.
    if (!written)
        throw Failure(error);
}

} // namespace

void addAppSourcesVerbs(VerbTable& table)
{
    table.push_back({QStringLiteral("assessment"), kAssessmentUsage, assessment});
    table.push_back({QStringLiteral("policy"), kPolicyUsage, policy});
}

} // namespace Dovractl
