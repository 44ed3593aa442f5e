#include "ScriptMessages.h"

#include <QMessageLogContext>
#include <QRegularExpression>

#include <mutex>

namespace {

// A position in a QML file ("qrc:/…/Page.qml:12:5: …", "file:///…/Page.qml:12: …") opens every
// runtime message of the engine; the texts below are the ones that may come without it.
const QRegularExpression& scriptPattern()
{
    static const QRegularExpression pattern(
        QStringLiteral(R"(\.qml:\d+(:\d+)?:|\bTypeError\b|\bReferenceError\b|\bRangeError\b|\bSyntaxError\b|)"
                       R"(Cannot read property|Unable to assign|Binding loop detected|is not a function|)"
                       R"(Required property .* was not initialized|Could not set initial property)"));
    return pattern;
}

QtMessageHandler previous = nullptr;

void handler(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    // Qt Test fails the running test on warnings only: a script error said as critical becomes one.
    if (type == QtCriticalMsg && isScriptProblem(type, context.category, message))
        type = QtWarningMsg;
    if (previous)
        previous(type, context, message);
}

} // namespace

bool isScriptProblem(QtMsgType type, const char* category, const QString& message)
{
    if (type != QtWarningMsg && type != QtCriticalMsg)
        return false;
    const QLatin1StringView name(category ? category : "");
    return name == QLatin1StringView("qml") || name == QLatin1StringView("js") || name.startsWith(QLatin1StringView("qt.qml"))
           || scriptPattern().match(message).hasMatch();
}

void failOnScriptProblems()
{
    static std::once_flag once;
    std::call_once(once, [] { previous = qInstallMessageHandler(handler); });
}

QStringList scriptProblems(const QString& standardError, const QString& expected)
{
    const QRegularExpression expectedPattern(expected);
    QStringList problems;
    for (const QString& line : standardError.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        if (!scriptPattern().match(line).hasMatch())
            continue;
        if (!expected.isEmpty() && expectedPattern.match(line).hasMatch())
            continue;
        problems.append(line);
    }
    return problems;
}
