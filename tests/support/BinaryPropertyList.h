#pragma once

#include <QByteArray>
#include <QList>
#include <QtEndian>

#include <algorithm>

// Binary property lists made by hand, object by object: the hostile shapes no writer makes
// (shared objects, nesting, references out of range). References are two bytes.
namespace BinaryPropertyList {

// A binary list of the given objects (each its marker and payload; references are two bytes).
inline QByteArray binaryList(const QList<QByteArray>& objects)
{
    QByteArray data = "bplist00";
    QList<quint32> offsets;
    for (const QByteArray& object : objects) {
        offsets.append(quint32(data.size()));
        data += object;
    }
    const quint64 table = quint64(data.size());
    for (quint32 offset : offsets) {
        char bytes[4];
        qToBigEndian(offset, bytes);
        data.append(bytes, 4);
    }
    char trailer[32] = {};
    trailer[6] = 4;  // offset size
    trailer[7] = 2;  // reference size
    qToBigEndian(quint64(objects.size()), trailer + 8);
    qToBigEndian(quint64(0), trailer + 16);
    qToBigEndian(table, trailer + 24);
    return data + QByteArray(trailer, 32);
}

inline QByteArray array(const QList<quint16>& refs)
{
    QByteArray object(1, char(0xA0 | std::min<qsizetype>(refs.size(), 0xF)));
    if (refs.size() >= 0xF) {
        // The count as a two-byte integer object of its own.
        char count[2];
        qToBigEndian(quint16(refs.size()), count);
        object += '\x11';
        object.append(count, 2);
    }
    for (quint16 ref : refs) {
        char bytes[2];
        qToBigEndian(ref, bytes);
        object.append(bytes, 2);
    }
    return object;
}

// Each array holds the next one; the last is empty.
inline QByteArray nestedBinary(int levels, int refsEach = 1)
{
    QList<QByteArray> objects;
    for (int i = 0; i + 1 < levels; ++i)
        objects.append(array(QList<quint16>(refsEach, quint16(i + 1))));
    objects.append(array({}));
    return binaryList(objects);
}

} // namespace BinaryPropertyList
