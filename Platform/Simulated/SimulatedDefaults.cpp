/*
 * Answers preference questions from property lists on disk, one file per domain in each scope's
 * folder, with the managed folder asked before the scopes in the ordinary lookup. Queries with an
 * error argument stop at a file they cannot read, the others count it as empty. Writes and
 * removals alike end in update(), which checks the names, applies the injected failure and changes
 * the file. m_mutex covers the file work of each call and is not recursive, so a method that holds
 * it must not call another one that takes it.
 */
#include "SimulatedDefaults.h"

#include "SimulatedDirectoryService.h"
#include "StoredValue.h"

#include "Platform/SafeText.h"
#include "Platform/SharedLog.h"


#include <cmath>

namespace Simulated {

namespace {

// The scopes of the ordinary lookup, narrowest first.
const QList<Platform::Defaults::Scope>& lookupOrder()
{
    using Platform::Defaults;
    // The first scope that holds the key ends the search, so this order decides. The user weighs
    // more than the host: a value for the current user on any host wins over one for any user on
    // this host.
    static const QList<Defaults::Scope> scopes{{Defaults::kCurrentUser, Defaults::kCurrentHost},
                                               {Defaults::kCurrentUser, Defaults::kAnyHost},
                                               {Defaults::kAnyUser, Defaults::kCurrentHost},
                                               {Defaults::kAnyUser, Defaults::kAnyHost}};
    return scopes;
}

} // namespace

// "a/b" becomes "a%2Fb.plist" and ".." becomes "%2E..plist", so no domain can step out of its
// folder.
QString SimulatedDefaults::fileName(const QString& domain)
{
    // A domain names a file of its own folder and of no other domain: letters, digits, '.', '_'
    // and '-' stand for themselves (a '.' only past the first character), every other byte of
    // the name's UTF-8 is written "%XX" ('%' itself among them).
    const QByteArray utf8 = domain.toUtf8();
    QString name;
    // The 6 is the length of ".plist"; each escaped byte takes two characters more than this
    // reserves.
    name.reserve(utf8.size() + 6);
    for (qsizetype i = 0; i < utf8.size(); ++i) {
        const char c = utf8.at(i);
        // The ranges are ASCII only, so each byte of a multi-byte character is escaped: "é" gives
        // "%C3%A9". The cast through uchar below keeps such a byte to two digits where char is
        // signed.
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_'
                           || c == '-' || (c == '.' && i > 0);
        if (plain)
            name.append(QLatin1Char(c));
        else
            name.append(QStringLiteral("%%1").arg(uint(uchar(c)), 2, 16, QLatin1Char('0')).toUpper());
    }
    return name + QStringLiteral(".plist");
}

QString SimulatedDefaults::fileFor(const QString& dir, const QString& domain)
{
    return dir + QLatin1Char('/') + fileName(domain);
}

StoreFile SimulatedDefaults::domainFile(const QString& dir, const QString& domain)
{
    // A preference takes the kind each write gives it.
    return StoreFile(fileFor(dir, domain), StoreFile::Root::Dictionary, {}, StoreFile::Kinds::Free);
}

// The host is judged before the user, so a bad host is the reason given when both are bad. Under
// the defaults folder, the current user on any host gives "/CurrentUser", any user on any host
// "/AnyComputer", and a user "guest" on this host "/Users/guest/ThisComputer".
std::optional<QString> SimulatedDefaults::scopeDir(const Scope& scope, QString* error) const
{
    const auto fail = [error](const QString& reason) -> std::optional<QString> {
        if (error)
            *error = reason;
        return std::nullopt;
    };
    const bool currentHost = scope.host == kCurrentHost;
    if (!currentHost && scope.host != kAnyHost)
        return fail(QStringLiteral("'%1' is no host scope (current or any)").arg(scope.host));
    // The folder names have no ".plist" ending, which every domain file has, so a domain in the
    // root folder cannot clash with a scope's folder.
    const QString thisComputer = currentHost ? QStringLiteral("/ThisComputer") : QString();
    const QString root = m_machine.defaultsDir();
    // The machine's own scope keeps the folder every domain lived in before there were scopes.
    if (scope.user == kAnyUser)
        return currentHost ? root : root + QStringLiteral("/AnyComputer");
    if (scope.user == kCurrentUser)
        return root + QStringLiteral("/CurrentUser") + thisComputer;
    // The name becomes a part of the path below, so it has to be checked before it is joined.
    if (!SimulatedDirectoryService::isValidUserName(scope.user))
        return fail(QStringLiteral("'%1' is no user scope (current, any or a user's name)").arg(scope.user));
    // The extra "Users" level keeps a user named "CurrentUser" apart from the scope folder of that
    // name.
    return root + QStringLiteral("/Users/") + scope.user + thisComputer;
}

QVariant SimulatedDefaults::value(const QString& domain, const QString& key) const
{
    return valueFound(domain, key).first;
}

// The path is returned so that a value of the wrong kind can be reported with its file. A key
// found nowhere gives an invalid value and an empty path.
std::pair<QVariant, QString> SimulatedDefaults::valueFound(const QString& domain, const QString& key) const
{
    QMutexLocker lock(&m_mutex);
    const StoreFile managed = domainFile(m_machine.managedDir(), domain);
    const QVariantMap forced = managed.readOrEmpty().toMap();
    if (forced.contains(key))
        return {forced.value(key), managed.path()};
    for (const Scope& scope : lookupOrder()) {
        // scopeDir() refuses none of the fixed scopes in lookupOrder(), which is what allows the
        // unchecked dereference. A named user added to that list would need a check here.
        const StoreFile file = domainFile(*scopeDir(scope), domain);
        const QVariantMap stored = file.readOrEmpty().toMap();
        if (const auto found = stored.constFind(key); found != stored.constEnd())
            return {*found, file.path()};
    }
    return {};
}

std::optional<QVariant> SimulatedDefaults::typedValue(const QString& domain, const QString& key,
                                                      StoredValue::Kind kind) const
{
    const auto [found, file] = valueFound(domain, key);
    return StoredValue::read(found, kind, file, key);
}

// The result has three states: none when a needed file cannot be read, an invalid QVariant when no
// file has the key, and otherwise the value.
std::optional<QVariant> SimulatedDefaults::lookup(const QString& domain, const QString& key, QString* error) const
{
    QMutexLocker lock(&m_mutex);
    // An unreadable managed file ends the lookup even if a scope has the key, since a forced value
    // could not be ruled out.
    const std::optional<QVariant> forced = domainFile(m_machine.managedDir(), domain).read(error);
    if (!forced)
        return std::nullopt;
    const auto typed = [&](const QVariant& found, const QString& file) {
        // A key the platform knows is read as its kind: another kind reads as none (and is kept
        // as read, for the tool to report).
        const std::optional<StoredValue::Kind> kind = StoredValue::preferenceKind(domain, key);
        // A mismatch of kind ends the lookup with an invalid value; it does not fall through to a
        // wider scope.
        return kind ? StoredValue::read(found, *kind, file, key).value_or(QVariant()) : found;
    };
    if (const QVariantMap map = forced->toMap(); map.contains(key))
        return typed(map.value(key), domainFile(m_machine.managedDir(), domain).path());
    for (const Scope& scope : lookupOrder()) {
        const StoreFile file = domainFile(*scopeDir(scope), domain);
        // Files are read only until the key is found, so an unreadable file of a wider scope goes
        // unnoticed when a narrower one has the key.
        const std::optional<QVariant> stored = file.read(error);
        if (!stored)
            return std::nullopt;
        if (const QVariantMap map = stored->toMap(); map.contains(key))
            return typed(map.value(key), file.path());
    }
    return QVariant();
}

// Looks in this one scope only and ignores forced values. A missing key is an invalid QVariant
// inside a filled optional, not none.
std::optional<QVariant> SimulatedDefaults::scopedValue(const QString& domain, const QString& key, const Scope& scope,
                                                       QString* error) const
{
    const std::optional<QString> dir = scopeDir(scope, error);
    if (!dir)
        return std::nullopt;
    QMutexLocker lock(&m_mutex);
    const std::optional<QVariant> stored = domainFile(*dir, domain).read(error);
    if (!stored)
        return std::nullopt;
    return stored->toMap().value(key);
}

std::optional<bool> SimulatedDefaults::forced(const QString& domain, const QString& key, QString* error) const
{
    QMutexLocker lock(&m_mutex);
    const std::optional<QVariant> forced = domainFile(m_machine.managedDir(), domain).read(error);
    if (!forced)
        return std::nullopt;
    return forced->toMap().contains(key);
}

// A scope that cannot be resolved reads like a key that is not set. Forced values are not
// consulted.
QVariant SimulatedDefaults::value(const QString& domain, const QString& key, const Scope& scope) const
{
    const std::optional<QString> dir = scopeDir(scope);
    if (!dir)
        return {};
    QMutexLocker lock(&m_mutex);
    return domainFile(*dir, domain).readOrEmpty().toMap().value(key);
}

bool SimulatedDefaults::setScopedValue(const QString& domain, const QString& key, const QVariant& value,
                                       const Scope& scope, QString* error)
{
    const std::optional<QString> dir = scopeDir(scope, error);
    return dir && update(*dir, domain, key, value, error);
}

bool SimulatedDefaults::setValue(const QString& domain, const QString& key, const QVariant& value, const Scope& scope)
{
    QString error;
    if (setScopedValue(domain, key, value, scope, &error))
        return true;
    qCWarning(lcSharedLog).noquote() << error;
    return false;
}

// Nothing is buffered in this class, so there is nothing to flush: the call only tells whether the
// scope's file can be read.
bool SimulatedDefaults::synchronize(const QString& domain, const Scope& scope)
{
    QString error;
    const std::optional<QString> dir = scopeDir(scope, &error);
    if (dir) {
        QMutexLocker lock(&m_mutex);
        if (domainFile(*dir, domain).read(&error))
            return true;
    }
    qCWarning(lcSharedLog).noquote() << error;
    return false;
}

// An unreadable managed file counts as not forced here; forced() tells the two cases apart.
bool SimulatedDefaults::isForced(const QString& domain, const QString& key) const
{
    QMutexLocker lock(&m_mutex);
    return domainFile(m_machine.managedDir(), domain).readOrEmpty().toMap().contains(key);
}

bool SimulatedDefaults::update(const QString& dir, const QString& domain, const QString& key, const QVariant& value,
                               QString* error)
{
    using Platform::SafeText::isValidIdentifier;
    // Names are checked before the injected failure, so a write with a bad name does not use that
    // failure up.
    if (!isValidIdentifier(domain, u"preference domain", error) || !isValidIdentifier(key, u"preference key", error))
        return false;
    QMutexLocker lock(&m_mutex);
    if (m_failNextWrite) {
        m_failNextWrite = false;
        if (error)
            *error = QStringLiteral("the preferences refused the write");
        return false;
    }
    StoreFile file = domainFile(dir, domain);
    // An invalid QVariant is the request to remove the key.
    if (!value.isValid()) {
        // A removal that removes nothing writes nothing: no file, no folder, no lock is made for
        // it. A file that cannot be read is said all the same.
        const std::optional<QVariant> stored = file.read(error);
        if (!stored)
            return false;
        if (!stored->toMap().contains(key))
            return true;
    }
    // m_mutex does not hold off other processes, so the key seen above may be gone by the time the
    // file is changed. The goal is then reached, and the result is still true.
    bool removedNothing = false;  // the key went meanwhile
    const bool changed = file.update(
        [&](QVariant& stored, QString* reason) {
            QVariantMap map = stored.toMap();
            if (value.isValid()) {
                map.insert(key, value);
            } else if (map.remove(key) == 0) {
                removedNothing = true;
                *reason = QString();
                return false;
            }
            // The caller's copy is replaced only on this path; a removal that finds nothing leaves
            // it as it was.
            stored = map;
            return true;
        },
        error);
    return changed || removedNothing;
}

// This is the folder scopeDir() gives for any user on the current host. A value in either
// current-user scope therefore still hides the one written here from the ordinary lookup.
bool SimulatedDefaults::setValue(const QString& domain, const QString& key, const QVariant& value)
{
    QString error;
    if (update(m_machine.defaultsDir(), domain, key, value, &error))
        return true;
    qCWarning(lcSharedLog).noquote() << error;
    return false;
}

bool SimulatedDefaults::force(const QString& domain, const QString& key, const QVariant& value, QString* error)
{
    return update(m_machine.managedDir(), domain, key, value, error);
}

// Releasing a key that is not forced succeeds without a write.
bool SimulatedDefaults::unforce(const QString& domain, const QString& key, QString* error)
{
    return update(m_machine.managedDir(), domain, key, QVariant(), error);
}

// The order of the attempts decides the kind: "1" is an integer and not a boolean, "1e3" is the
// real 1000, and "True" stays a text because the words are matched by exact case.
QVariant parsePreferenceValue(const QString& text)
{
    if (text == QLatin1String("true") || text == QLatin1String("YES"))
        return true;
    if (text == QLatin1String("false") || text == QLatin1String("NO"))
        return false;
    bool ok = false;
    // An integer too large for 64 bits fails here and is tried as a real: "9223372036854775808"
    // becomes about 9.22e18.
    const qlonglong i = text.toLongLong(&ok);
    if (ok)
        return i;
    // "inf" and "nan" stay texts: a stored real is a number.
    const double d = text.toDouble(&ok);
    if (ok && std::isfinite(d))
        return d;
    return text;
}

} // namespace Simulated
