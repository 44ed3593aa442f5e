// The device records: equality and hashing field by field (an absent last-used date apart from a
// present one), the order by name in code points, the sample data and the last-used text.

#include "Privacy/KonsaServiceDeveloperTools/DeviceNameOrder.h"
#include "Privacy/KonsaServiceDeveloperTools/KonsaServiceDeveloperTools.h"
#include "Privacy/KonsaServiceDeveloperTools/PairableRecord.h"
#include "Privacy/KonsaServiceDeveloperTools/PairedRecord.h"

#include <QLocale>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

#include <algorithm>

namespace {

PairedRecord paired(const QString& name, std::optional<QDateTime> lastUsed = std::nullopt, const QString& serial = u"AB12CD34"_qs)
{
    return {name, false, QDateTime::fromSecsSinceEpoch(10000, Qt::UTC), lastUsed, serial, u"Cubelet 3,1"_qs};
}

QStringList names(QList<PairedRecord> records)
{
    std::stable_sort(records.begin(), records.end());
    QStringList out;
    for (const PairedRecord& record : records)
        out.append(record.name);
    return out;
}

} // namespace

class TestDeviceRecords : public QObject {
    Q_OBJECT

private slots:
    // Records differing only in an absent and a present last-used date are two elements of a
    // set; equal records are one. Dates compare as points in time.
    void equalityAndHashing()
    {
        const QDateTime used = QDateTime::fromSecsSinceEpoch(5000, Qt::UTC);
        QSet<PairedRecord> set{paired(u"A"_qs), paired(u"A"_qs, used), paired(u"A"_qs), paired(u"A"_qs, used)};
        QCOMPARE(set.size(), 2);
        QVERIFY(paired(u"A"_qs) != paired(u"A"_qs, used));
        QCOMPARE(paired(u"A"_qs, used), paired(u"A"_qs, used.toOffsetFromUtc(3600)));
        QCOMPARE(qHash(paired(u"A"_qs, used)), qHash(paired(u"A"_qs, used.toOffsetFromUtc(3600))));

        const PairableRecord p{u"Dev"_qs, u"Deskframe 7,2"_qs, u"11111111"_qs};
        QSet<PairableRecord> pairable{p, p, PairableRecord{u"Dev"_qs, u"Deskframe 7,2"_qs, u"22222222"_qs}};
        QCOMPARE(pairable.size(), 2);
    }

    void order_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QStringList>("sorted");
        QTest::newRow("samples") << QStringList{u"My Dovra 1"_qs, u"Dovra Number Three"_qs, u"Dovra 2"_qs}
                                 << QStringList{u"Dovra 2"_qs, u"Dovra Number Three"_qs, u"My Dovra 1"_qs};
        QTest::newRow("case-sensitive") << QStringList{u"b"_qs, u"a"_qs, u"A"_qs} << QStringList{u"A"_qs, u"a"_qs, u"b"_qs};
        // Code points, not UTF-16 units: U+FFFD comes before U+1F600.
        QTest::newRow("code points") << QStringList{u"\U0001F600"_qs, u"\uFFFD"_qs} << QStringList{u"\uFFFD"_qs, u"\U0001F600"_qs};
    }
    void order()
    {
        QFETCH(QStringList, names);
        QFETCH(QStringList, sorted);
        QList<PairedRecord> records;
        for (const QString& name : names)
            records.append(paired(name));
        QCOMPARE(::names(records), sorted);
    }

    // The name's NFC form decides; equal names are neither less nor greater, whatever else differs.
    void equalNamesAreUnordered()
    {
        const PairedRecord composed = paired(u"Caf\u00e9"_qs, std::nullopt, u"00000001"_qs);
        const PairedRecord decomposed = paired(u"Cafe\u0301"_qs, std::nullopt, u"00000002"_qs);
        QVERIFY(composed != decomposed);
        QVERIFY(!(composed < decomposed) && !(decomposed < composed));
        QVERIFY(composed <= decomposed && composed >= decomposed);
        QVERIFY((PairableRecord{u"My Dev Dovra 2"_qs, {}, {}} < PairableRecord{u"Pairable Dovra 1"_qs, {}, {}}));
    }

    void sampleData()
    {
        const QRegularExpression serial(QRegularExpression::anchoredPattern(u"[0-9A-F]{8}"_qs));
        const QString first = KonsaServiceDeveloperTools::sampleSerialNumber();
        QVERIFY2(serial.match(first).hasMatch(), qPrintable(first));
        QVERIFY(KonsaServiceDeveloperTools::sampleSerialNumber() != first);

        const QSet<PairedRecord> devices = KonsaServiceDeveloperTools::samplePairedDevices();
        QCOMPARE(devices.size(), 3);
        for (const PairedRecord& device : devices) {
            QVERIFY(serial.match(device.serialNumber).hasMatch());
            QCOMPARE(device.formattedDateLastUsed().has_value(), device.name == u"My Dovra 1"_qs);
            QCOMPARE(device.isConnected, device.name == u"My Dovra 1"_qs);
        }
        const auto myDovra = std::find_if(devices.cbegin(), devices.cend(), [](const PairedRecord& d) { return d.name == u"My Dovra 1"_qs; });
        QCOMPARE(myDovra->deviceModel, KonsaServiceDeveloperTools::kSampleModelA);
        QVERIFY(KonsaServiceDeveloperTools::kSampleModelA != KonsaServiceDeveloperTools::kSampleModelB);
        // Today, as a long date without the time or the weekday.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        const QDateTime now = QDateTime::currentDateTime();
        QCOMPARE(*myDovra->formattedDateLastUsed(), QLocale().toString(now.date(), u"MMMM d, yyyy"_qs));
        QCOMPARE(KonsaServiceDeveloperTools::samplePairableDevices().size(), 2);
    }
};

QTEST_GUILESS_MAIN(TestDeviceRecords)
#include "tst_DeviceRecords.moc"
