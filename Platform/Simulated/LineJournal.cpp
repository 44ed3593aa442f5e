#include "LineJournal.h"

#include <QFile>
#include <QFileInfo>

namespace Simulated {

namespace {

constexpr qint64 kReadChunk = 256 * 1024;
constexpr auto kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

bool fail(QString* error, const QString& reason)
{
    if (error)
        *error = reason;
    return false;
}

} // namespace

bool LineJournal::create(QString* error) const
{
    QFile file(m_path);
    if (!file.open(QIODevice::Append | QIODevice::Unbuffered, kOwnerOnly))
        return fail(error, QStringLiteral("cannot open %1: %2").arg(m_path, file.errorString()));
    return true;
}

bool LineJournal::append(QByteArrayView line, QString* error) const
{
    if (line.contains('\n'))
        return fail(error, QStringLiteral("a line for %1 holds a line break").arg(m_path));
    if (line.size() > kMaxLineBytes)
        return fail(error, QStringLiteral("a line for %1 is longer than %2 bytes").arg(m_path).arg(kMaxLineBytes));
    QFile file(m_path);
    if (!file.open(QIODevice::ReadWrite | QIODevice::Append | QIODevice::Unbuffered, kOwnerOnly))
        return fail(error, QStringLiteral("cannot open %1: %2").arg(m_path, file.errorString()));
    QByteArray record;
    record.reserve(line.size() + 2);
    // A writer that stopped halfway left a line without its end: end it, so that ours stays whole.
    const qint64 size = file.size();
    char last = '\n';
    if (size > 0 && (!file.seek(size - 1) || file.read(&last, 1) != 1))
        return fail(error, QStringLiteral("cannot read %1: %2").arg(m_path, file.errorString()));
    if (last != '\n')
        record += '\n';
    record += line;
    record += '\n';
    if (file.write(record) != record.size())
        return fail(error, QStringLiteral("cannot write %1: %2").arg(m_path, file.errorString()));
    return true;
}

std::optional<QList<QByteArray>> LineJournal::readAll(QString* error) const
{
    if (!QFileInfo::exists(m_path))
        return QList<QByteArray>();
    QString reason;
    Reader reader(m_path, Reader::From::Start);
    QList<QByteArray> lines = reader.readNew(&reason);
    if (!reason.isEmpty()) {
        fail(error, reason);
        return std::nullopt;
    }
    return lines;
}

LineJournal::Reader::Reader(QString path, From from) : m_path(std::move(path))
{
    if (from == From::End)
        m_offset = QFileInfo(m_path).size();
}

QList<QByteArray> LineJournal::Reader::readNew(QString* error)
{
    QList<QByteArray> lines;
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        fail(error, QStringLiteral("cannot read %1: %2").arg(m_path, file.errorString()));
        return lines;
    }
    if (file.size() < m_offset) {
        m_offset = 0;
        m_partial.clear();
        m_skipping = false;
    }
    if (!file.seek(m_offset)) {
        fail(error, QStringLiteral("cannot read %1: %2").arg(m_path, file.errorString()));
        return lines;
    }
    for (;;) {
        const QByteArray chunk = file.read(kReadChunk);
        if (chunk.isEmpty()) {
            if (file.error() != QFileDevice::NoError)
                fail(error, QStringLiteral("cannot read %1: %2").arg(m_path, file.errorString()));
            break;
        }
        m_offset += chunk.size();
        qsizetype start = 0;
        while (start < chunk.size()) {
            const qsizetype newline = chunk.indexOf('\n', start);
            const qsizetype end = newline < 0 ? chunk.size() : newline;
            if (!m_skipping) {
                m_partial.append(chunk.constData() + start, end - start);
                if (m_partial.size() > kMaxLineBytes) {
                    m_partial.clear();
                    m_skipping = true;
                }
            }
            if (newline < 0)
                break;
            if (!m_skipping && !m_partial.isEmpty())
                lines.append(m_partial);
            m_partial.clear();
            m_skipping = false;
            start = newline + 1;
        }
    }
    return lines;
}

} // namespace Simulated
