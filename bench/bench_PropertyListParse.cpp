// The property-list parser on lists of growing size: its time grows with the list's bytes, also
// for binary lists whose shared objects would unfold into far more values than they hold.
//
//   bench_PropertyListParse               (sizes fixed below)
//   PLIST_BENCH_RUNS=N                    timed runs per list (default 7)
//
// Three families, each at growing sizes:
//  - XML arrays of distinct strings;
//  - binary arrays of distinct strings;
//  - XML arrays nested past the limit with a wide array at the bottom (refused, and freed);
//  - binary arrays nested N deep, each holding the next one twice: 2^N values unfolded from N
//    objects (the 18-level list is about 200 bytes).
// For each list: its bytes, whether it reads (or the reason it is refused), the best and median
// time of a parse, and the best time per kilobyte. A parse linear in the bytes keeps the time per
// kilobyte flat; the nested lists are refused in microseconds, whatever their depth.

#include "BenchSupport.h"

#include "../tests/support/BinaryPropertyList.h"
#include "Platform/PropertyList.h"

#include <QCoreApplication>

#include <cstdio>

namespace {

QByteArray xmlStrings(int count)
{
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><array>";
    for (int i = 0; i < count; ++i)
        xml += "<string>entry " + QByteArray::number(i) + "</string>";
    return xml + "</array></plist>";
}

// Nested past the limit, with a wide array at the bottom: refused, and freed without recursion.
QByteArray xmlDeepAndWide(int count)
{
    constexpr int kLevels = 600;
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">";
    xml += QByteArray("<array>").repeated(kLevels) + QByteArray("<true/>").repeated(count) + QByteArray("</array>").repeated(kLevels);
    return xml + "</plist>";
}

QByteArray binaryStrings(int count)
{
    QList<quint16> refs;
    QList<QByteArray> objects{QByteArray()};
    for (int i = 0; i < count; ++i) {
        const QByteArray text = "entry " + QByteArray::number(i);
        objects.append(char(0x50 | text.size()) + text);
        refs.append(quint16(i + 1));
    }
    objects[0] = BinaryPropertyList::array(refs);
    return BinaryPropertyList::binaryList(objects);
}

void measure(const char* family, const QByteArray& bytes, int runs)
{
    QList<double> times;
    QString reason;
    bool reads = false;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer timer;
        timer.start();
        reason.clear();
        reads = Platform::PropertyList::fromData(bytes, &reason).isValid();
        times.append(Bench::millisecondsSince(timer));
    }
    const Bench::Stats s = Bench::stats(times);
    std::printf("%-18s %10lld %-42s %10.3f %10.3f %12.4f\n", family, qlonglong(bytes.size()),
                reads ? "reads" : qPrintable(reason.left(42)), s.best, s.median, s.best / (double(bytes.size()) / 1024.0));
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int runs = Bench::runs("PLIST_BENCH_RUNS");
    std::printf("%-18s %10s %-42s %10s %10s %12s\n", "list", "bytes", "result", "best ms", "median ms", "best ms/KiB");
    for (int count : {1000, 4000, 16000})
        measure("xml strings", xmlStrings(count), runs);
    for (int count : {1000, 4000, 16000})
        measure("binary strings", binaryStrings(count), runs);
    for (int count : {1000, 4000, 16000})
        measure("xml deep and wide", xmlDeepAndWide(count), runs);
    for (int levels : {8, 12, 16, 18, 24, 40, 400})
        measure(qPrintable(QStringLiteral("nested x2, %1").arg(levels)), BinaryPropertyList::nestedBinary(levels, 2), runs);
    return 0;
}
