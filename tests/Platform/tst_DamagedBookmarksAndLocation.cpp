// The machine's bookmarks and location clients, damaged every way a file can be (the shared test
// is in tests/support/DamagedMachine.cpp).

#include "DamagedMachine.h"
#include "TestShards.h"

#include <QTest>

class TestDamagedBookmarksAndLocation : public DamagedMachineTest {
    Q_OBJECT

public:
    TestDamagedBookmarksAndLocation() : DamagedMachineTest({u"bookmarks"_qs, u"location"_qs}) {}
};

SENTIVA_SHARDED_TEST_MAIN(TestDamagedBookmarksAndLocation)
#include "tst_DamagedBookmarksAndLocation.moc"
