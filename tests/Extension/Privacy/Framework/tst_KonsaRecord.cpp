/*
 * Checks the value type that turns a stored platform authorization record into an access level,
 * identities and flags. The tests cover what is derived from the stored record, which fields count
 * for equality and how two records combine. One helper builds a stored platform record, the other
 * fills a KonsaRecord field by field with no stored record behind it. Access conversion and
 * merging are table-driven: a _data slot supplies rows and QTest runs the slot of the same name
 * once per row. The slots share no state, so their order does not matter.
 */
#include "MachineLayout.h"

#include "Privacy/Framework/KonsaRecord.h"
#include "Privacy/Framework/KonsaServiceIDs.h"

#include <QTest>

using Platform::KonsaAuthorizationRecord;
using Platform::KonsaIdentity;

namespace {

// The subject defaults to a bundle identity (type 0). Pass std::nullopt explicitly for a record
// without a subject; leaving the argument out gives com.a.
Platform::KonsaRecordPtr platformRecord(const QString& service, int right, std::optional<KonsaIdentity> subject = KonsaIdentity{u"com.a"_qs, 0},
                                        std::optional<KonsaIdentity> indirect = std::nullopt)
{
    auto r = std::make_shared<KonsaAuthorizationRecord>();
    r->service = service;
    // Right and value always agree here, so these tests cannot tell which of the two a conversion
    // reads.
    r->authorizationRight = r->authorizationValue = right;
    r->subject = std::move(subject);
    r->indirectObject = std::move(indirect);
    // The path stays the same whatever the subject is, even when there is none. An identifier
    // wrongly taken from it would therefore show up in the identity checks.
    r->subjectAttributedEntityPath = MachineLayout::app(u"A"_qs);
    return r;
}

// The identifier and its type are the same on every call, so two results differ only in the three
// arguments. The identity fields and konsaAuthorization keep their defaults until a test sets
// them.
KonsaRecord record(KonsaAccess access, bool managed, bool standardUser)
{
    KonsaRecord r;
    r.identifier = MachineLayout::app(u"A"_qs);
    r.identifierType = KonsaIdentifierType::path;
    r.access = access;
    r.managed = managed;
    r.allowStandardUserToSetSystemService = standardUser;
    return r;
}

} // namespace

// Lets QTest carry KonsaAccess in table columns and QFETCH. The macro specializes a Qt template,
// so it has to stand at global scope, outside the namespace above.
Q_DECLARE_METATYPE(KonsaAccess)

class TestKonsaRecord : public QObject {
    Q_OBJECT

private slots:
    void accessFromRight_data()
    {
        QTest::addColumn<QString>("service");
        QTest::addColumn<int>("right");
        QTest::addColumn<KonsaAccess>("access");
        QTest::newRow("full") << KonsaServiceID::kKonsaServicePhotos << 2 << KonsaAccess::full;
        // Right 2 depends on the service: full for Photos in the row above, addOnly here. Right 4
        // further down gives addOnly without help from the service.
        QTest::newRow("full of photos-add is add-only") << KonsaServiceID::kKonsaServicePhotosAdd << 2 << KonsaAccess::addOnly;
        QTest::newRow("limited") << KonsaServiceID::kKonsaServicePhotos << 3 << KonsaAccess::limited;
        QTest::newRow("add-only, any service") << KonsaServiceID::kKonsaServiceCamera << 4 << KonsaAccess::addOnly;
        QTest::newRow("0") << KonsaServiceID::kKonsaServiceCamera << 0 << KonsaAccess::none;
        QTest::newRow("1") << KonsaServiceID::kKonsaServiceCamera << 1 << KonsaAccess::none;
        // A number past the known rights falls back to none, so an unexpected value never grants
        // access.
        QTest::newRow("5") << KonsaServiceID::kKonsaServiceCamera << 5 << KonsaAccess::none;
    }

    void accessFromRight()
    {
        QFETCH(QString, service);
        QFETCH(int, right);
        QFETCH(KonsaAccess, access);
        QCOMPARE(KonsaRecord(service, platformRecord(service, right)).access, access);
    }

    void identitiesFromThePlatformRecord()
    {
        // Identity type 0 is a bundle identifier, for the subject as for the indirect object. Each
        // then fills its own bundle field, and the file provider field stays empty.
        const auto bundle = KonsaRecord(u"kKonsaServiceOrvaneEvents"_qs,
                                        platformRecord(u"kKonsaServiceOrvaneEvents"_qs, 2, KonsaIdentity{u"com.a"_qs, 0},
                                                       KonsaIdentity{u"com.b"_qs, 0}));
        QCOMPARE(bundle.identifier, u"com.a"_qs);
        QCOMPARE(bundle.identifierType, KonsaIdentifierType::bundleID);
        QCOMPARE(bundle.subjectIdentityBundleIdentifier, std::optional<QString>(u"com.a"_qs));
        QCOMPARE(bundle.indirectObjectIdentityBundleIdentifier, std::optional<QString>(u"com.b"_qs));
        QVERIFY(!bundle.indirectObjectIdentityFileProviderIdentifier);
        QVERIFY(bundle.konsaAuthorization);

        // Type 1 marks a path and type 3 a file provider. The path subject must leave the
        // subject's bundle field unset, and the com.cloud.domain object must land in the file
        // provider field alone.
        const auto provider = KonsaRecord(u"kKonsaServiceFileProviderDomain"_qs,
                                          platformRecord(u"kKonsaServiceFileProviderDomain"_qs, 2, KonsaIdentity{u"/bin/x"_qs, 1},
                                                         KonsaIdentity{u"com.cloud.domain"_qs, 3}));
        QCOMPARE(provider.identifierType, KonsaIdentifierType::path);
        QVERIFY(!provider.subjectIdentityBundleIdentifier);
        QVERIFY(!provider.indirectObjectIdentityBundleIdentifier);
        QCOMPARE(provider.indirectObjectIdentityFileProviderIdentifier, std::optional<QString>(u"com.cloud.domain"_qs));

        // An identity type the conversion does not know, 7 here, yields unknown rather than an
        // error.
        QCOMPARE(KonsaRecord(u"s"_qs, platformRecord(u"s"_qs, 2, KonsaIdentity{u"x"_qs, 7})).identifierType, KonsaIdentifierType::unknown);
        // With no subject the identifier is empty, although the stored record still has an
        // attributed path.
        const auto noSubject = KonsaRecord(u"s"_qs, platformRecord(u"s"_qs, 2, std::nullopt));
        QCOMPARE(noSubject.identifier, QString());
        QCOMPARE(noSubject.identifierType, KonsaIdentifierType::unknown);
    }

    void equalityIgnoresIdentitiesAndRecord()
    {
        KonsaRecord a = record(KonsaAccess::full, false, false);
        KonsaRecord b = a;
        // These three fields are set on one side only, and the records must still compare equal.
        b.subjectIdentityBundleIdentifier = u"com.a"_qs;
        b.indirectObjectIdentityBundleIdentifier = u"com.b"_qs;
        b.konsaAuthorization = platformRecord(u"s"_qs, 2);
        QVERIFY(a == b);
        // Each change touches one compared field. It is applied to a fresh copy of a, so an
        // inequality can come from that field alone and not from an earlier change.
        for (auto change : std::initializer_list<std::function<void(KonsaRecord&)>>{
                 [](KonsaRecord& r) { r.identifier += u'x'; },
                 [](KonsaRecord& r) { r.identifierType = KonsaIdentifierType::bundleID; },
                 [](KonsaRecord& r) { r.access = KonsaAccess::limited; },
                 [](KonsaRecord& r) { r.managed = true; },
                 [](KonsaRecord& r) { r.allowStandardUserToSetSystemService = true; }}) {
            KonsaRecord c = a;
            change(c);
            QVERIFY(!(a == c));
        }
    }

    // Columns hold the inputs of A, the inputs of B, then the expected result. In every row both
    // flags come out as the OR of the two inputs; the access is what needs the separate cases.
    void merge_data()
    {
        QTest::addColumn<KonsaAccess>("accessA");
        QTest::addColumn<bool>("managedA");
        QTest::addColumn<bool>("standardA");
        QTest::addColumn<KonsaAccess>("accessB");
        QTest::addColumn<bool>("managedB");
        QTest::addColumn<bool>("standardB");
        QTest::addColumn<KonsaAccess>("access");
        QTest::addColumn<bool>("managed");
        QTest::addColumn<bool>("standard");
        QTest::newRow("lower access wins") << KonsaAccess::full << false << false << KonsaAccess::limited << false << false
                                           << KonsaAccess::limited << false << false;
        QTest::newRow("managed either way") << KonsaAccess::none << true << false << KonsaAccess::full << false << false
                                            << KonsaAccess::none << true << false;
        // A standard-user flag on either side makes the unmanaged record decide the access. Here A
        // is none and managed, B is full and unmanaged, so the result is full, where the
        // lower-access rule would give none. The next row swaps the sides to show that the order
        // does not matter.
        QTest::newRow("standard user: unmanaged B wins") << KonsaAccess::none << true << true << KonsaAccess::full << false << false
                                                         << KonsaAccess::full << true << true;
        QTest::newRow("standard user: unmanaged A wins") << KonsaAccess::addOnly << false << false << KonsaAccess::none << true << true
                                                         << KonsaAccess::addOnly << true << true;
        // With both managed there is no unmanaged record to prefer, so the lower access decides
        // again: full and limited give limited.
        QTest::newRow("standard user, both managed") << KonsaAccess::full << true << true << KonsaAccess::limited << true << false
                                                     << KonsaAccess::limited << true << true;
    }

    void merge()
    {
        QFETCH(KonsaAccess, accessA);
        QFETCH(bool, managedA);
        QFETCH(bool, standardA);
        QFETCH(KonsaAccess, accessB);
        QFETCH(bool, managedB);
        QFETCH(bool, standardB);
        QFETCH(KonsaAccess, access);
        QFETCH(bool, managed);
        QFETCH(bool, standard);
        KonsaRecord a = record(accessA, managedA, standardA);
        a.subjectIdentityBundleIdentifier = u"com.a"_qs;
        // The stored rights stay 2 for A and 0 for B in every row, while the access columns vary.
        // The expected access thus follows from the access fields, not from the stored records.
        a.konsaAuthorization = platformRecord(KonsaServiceID::kKonsaServiceCamera, 2);
        KonsaRecord b = record(accessB, managedB, standardB);
        // Differs from A's path type on purpose; otherwise the check that merging keeps A's type
        // would pass even if B's were copied over.
        b.identifierType = KonsaIdentifierType::bundleID;
        b.konsaAuthorization = platformRecord(KonsaServiceID::kKonsaServiceCamera, 0);
        // Merging changes a in place and leaves a's own stored record first in the list, followed
        // by b's.
        a.merge(b);
        // The merged value keeps every stored record it shows, for changes to reach them all.
        QCOMPARE(a.authorizations(), (QList<Platform::KonsaRecordPtr>{a.konsaAuthorization, b.konsaAuthorization}));
        QCOMPARE(a.access, access);
        QCOMPARE(a.managed, managed);
        QCOMPARE(a.allowStandardUserToSetSystemService, standard);
        QCOMPARE(a.identifierType, KonsaIdentifierType::path);  // nothing else changes
        QCOMPARE(a.subjectIdentityBundleIdentifier, std::optional<QString>(u"com.a"_qs));
    }

    void accessOrderAndNames()
    {
        // The order of the enumerators carries meaning: picking the lower access in a merge relies
        // on it. Note that addOnly ranks above limited, so reordering the enum would change merge
        // results.
        QVERIFY(KonsaAccess::none < KonsaAccess::limited && KonsaAccess::limited < KonsaAccess::addOnly &&
                KonsaAccess::addOnly < KonsaAccess::full);
        QCOMPARE(caseName(KonsaAccess::addOnly), u"addOnly"_qs);
    }
};

// Runs on a QCoreApplication, as nothing here needs a window. The moc include that follows is
// required because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestKonsaRecord)
#include "tst_KonsaRecord.moc"
