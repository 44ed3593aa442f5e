// The checks of dovractl's arguments (Verbs.h): numbers in their range, free texts of a bounded
// length without control characters, files and passwords as they may be given.

#include "Verbs.h"

#include "../MachineFile.h"
#include "../SimulatedDirectoryService.h"
#include "../SimulatedDefaults.h"
#include "../StateFile.h"
#include "../StoredValue.h"

#include "Platform/SafeText.h"
#include "Platform/Secret.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cmath>

#include <unistd.h>
#include <limits>

namespace Dovractl {

// The patterns decide what counts as a number, since toLongLong() by itself would also take "+5"
// or surrounding spaces. Hexadecimal is accepted only when the caller asks for it, needs its
// prefix and has no sign: "0x1F" loses two characters and "1F" is read as 31.
qint64 integer(const QString& text, qint64 min, qint64 max, const QString& what, bool hexadecimal)
{
    static const QRegularExpression decimal(QRegularExpression::anchoredPattern(u"-?[0-9]+"_qs));
    static const QRegularExpression hex(QRegularExpression::anchoredPattern(u"0[xX][0-9a-fA-F]+"_qs));
    bool ok = false;
    qint64 value = 0;
    if (decimal.match(text).hasMatch())
        value = text.toLongLong(&ok, 10);
    else if (hexadecimal && hex.match(text).hasMatch())
        value = text.mid(2).toLongLong(&ok, 16);
    // ok is still false when neither pattern matched and becomes false when the digits overflow
    // qint64, so malformed, overflowing and out-of-range texts share one message.
    if (!ok || value < min || value > max)
        throw Failure(QStringLiteral("%1 must be a whole number from %2 to %3, got %4")
                          .arg(what)
                          .arg(min)
                          .arg(max)
                          .arg(Platform::SafeText::quoted(text)));
    return value;
}

int nonNegative(const QString& text, const QString& what)
{
    // The upper bound is the largest int, so the cast cannot truncate.
    return int(integer(text, 0, std::numeric_limits<int>::max(), what));
}

qint64 seconds(const QString& text, const QString& what)
{
    return integer(text, 0, kMaxSeconds, what);
}

double real(const QString& text, double min, double max, const QString& what)
{
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok || !std::isfinite(value) || value < min || value > max)
        throw Failure(QStringLiteral("%1 must be a number from %2 to %3, got %4")
                          .arg(what)
                          .arg(min, 0, 'g', 17)
                          .arg(max, 0, 'g', 17)
                          .arg(Platform::SafeText::quoted(text)));
    return value;
}

// Returns the text unchanged or throws. Emptiness is settled first, since only some callers allow
// it. The length is counted in UTF-16 units.
QString text(const QString& value, const QString& what, bool mayBeEmpty)
{
    if (value.isEmpty()) {
        if (mayBeEmpty)
            return value;
        throw Failure(QStringLiteral("%1 cannot be empty").arg(what));
    }
    if (value.size() > kMaxTextLength)
        throw Failure(QStringLiteral("%1 is longer than %2 characters").arg(what).arg(kMaxTextLength));
    // Refusing surrogates also refuses characters beyond the Basic Multilingual Plane, such as
    // most emoji, with the same message. Tabs and line breaks fall under the control category.
    for (const QChar c : value) {
        if (c.category() == QChar::Other_Control || c == QChar::LineSeparator || c == QChar::ParagraphSeparator
            || c.isSurrogate())
            throw Failure(QStringLiteral("%1 cannot hold control characters").arg(what));
    }
    return value;
}

QString checkedName(const QString& text, const QString& what)
{
    QString reason;
    if (!Platform::SafeText::isValidIdentifier(text, what, &reason))
        throw Failure(reason);
    return text;
}

// Looks at the first character only and returns the path as typed, without normalizing it or
// asking whether it exists.
QString absolutePath(const QString& text, const QString& what)
{
    if (!checkedName(text, what).startsWith(QLatin1Char('/')))
        throw Failure(QStringLiteral("%1 must be an absolute path, got %2").arg(what, Platform::SafeText::quoted(text)));
    return text;
}

// When the key has a known kind, the word must convert to that kind or the verb fails with the
// kind's name. For other keys the type is left to parsePreferenceValue(). An empty value passes
// the first check and is judged by whichever conversion follows.
QVariant preferenceValue(const QString& domain, const QString& key, const QString& value)
{
    const QString checked = text(value, QStringLiteral("VALUE"), true);
    const std::optional<Simulated::StoredValue::Kind> kind = Simulated::StoredValue::preferenceKind(domain, key);
    if (!kind)
        return Simulated::parsePreferenceValue(checked);
    QString reason;
    const std::optional<QVariant> typed = Simulated::StoredValue::fromWord(checked, *kind, &reason);
    if (!typed)
        throw Failure(QStringLiteral("%1 of %2 holds %3: %4").arg(key, domain, Simulated::StoredValue::kindName(*kind), reason));
    return *typed;
}

QByteArray fileArgument(const QString& path)
{
    const QFileInfo info(path);
    QFile file(path);
    // isFile() is tested before open(), so a directory or a named pipe is never opened; opening a
    // pipe for reading could wait for a writer.
    if (!info.isFile() || !file.open(QIODevice::ReadOnly))
        throw Failure(QStringLiteral("cannot read %1").arg(Platform::SafeText::quoted(path)));
    if (info.size() > kMaxFileBytes)
        throw Failure(QStringLiteral("%1 is larger than %2 bytes").arg(Platform::SafeText::quoted(path)).arg(kMaxFileBytes));
    // Asks for one byte more than allowed, so a file that grew after its size was checked is
    // noticed below instead of being cut at the limit.
    QByteArray bytes = file.read(kMaxFileBytes + 1);
    if (file.error() != QFileDevice::NoError)
        throw Failure(QStringLiteral("cannot read %1: %2").arg(Platform::SafeText::quoted(path), file.errorString()));
    if (bytes.size() > kMaxFileBytes)
        throw Failure(QStringLiteral("%1 is larger than %2 bytes").arg(Platform::SafeText::quoted(path)).arg(kMaxFileBytes));
    return bytes;
}

// Takes the argument itself as UTF-8, or one line of standard input when it is "-". Both ways end
// in the same checks, and the limit counts bytes, not characters. The caller receives the bytes
// and has to wipe them when done.
QByteArray password(const QString& argument)
{
    QByteArray bytes;
    if (argument != QLatin1String("-")) {
        bytes = argument.toUtf8();
    } else {
        // Byte by byte up to the line's end: a line reader would stop at a NUL and take what
        // stands before it for the whole password.
        QFile in;
        if (!in.open(STDIN_FILENO, QIODevice::ReadOnly | QIODevice::Unbuffered))
            throw Failure(QStringLiteral("cannot read the password from standard input"));
        bytes.reserve(kMaxTextLength + 2);  // never moved, so no copy is left behind
        char c = 0;
        // With a limit of L the loop can append at size L + 1 and stops at L + 2, which is just
        // what was reserved. That leaves room for L bytes and a carriage return, and an overlong
        // line is still seen: L + 2 bytes less a final '\r' are L + 1, which is refused.
        while (bytes.size() <= kMaxTextLength + 1 && in.getChar(&c) && c != '\n')
            bytes.append(c);
        // Input with CRLF line ends leaves a carriage return that is no part of the password. Just
        // one is removed, and an argument given directly keeps its own.
        if (bytes.endsWith('\r'))
            bytes.chop(1);
    }
    // Wipes the buffer before throwing, so a refused password does not stay in it. Refusals after
    // reading should go through this.
    const auto refuse = [&bytes](const QString& reason) {
        Platform::wipe(bytes);
        throw Failure(reason);
    };
    if (bytes.contains('\0'))
        refuse(QStringLiteral("a password cannot hold a NUL character"));
    if (bytes.size() > kMaxTextLength)
        refuse(QStringLiteral("a password is longer than %1 bytes").arg(kMaxTextLength));
    return bytes;
}

void requireUser(Context& context, const QString& name)
{
    checkedName(name, QStringLiteral("user"));
    QString error;
    const auto accounts = context.platform().directory().accounts(&error);
    if (!accounts)
        throw Failure(error);
    for (const auto& account : *accounts) {
        // The match is exact and case-sensitive, against the record name alone.
        if (account.record.name == name)
            return;
    }
    throw Failure(QStringLiteral("no user named %1").arg(Platform::SafeText::quoted(name)));
}

void requireReadable(const QString& file)
{
    // The contents are dropped; the read is made only for its error.
    const Simulated::StateFile::Contents contents = Simulated::StateFile(file).read();
    if (contents.error)
        throw Failure(*contents.error);
}

void requireRegularFile(const QString& file)
{
    // An empty text means that nothing speaks against using the file.
    if (const QString unusable = Simulated::MachineFile::unusable(file); !unusable.isEmpty())
        throw Failure(QStringLiteral("cannot read %1: %2").arg(file, unusable));
}

} // namespace Dovractl
