#pragma once

#include <QTest>

// A program whose cases each start processes on a machine of their own runs its cases on several
// CTest entries side by side: the entry's SENTIVA_TEST_SHARD ("K/N") makes the program run every
// Nth case (function, or row of a table) from the Kth on. Run by hand, without it, or with
// arguments of its own, the program runs as any Qt Test does.
namespace TestShards {

// Replaces the arguments with the shard's cases; call before the application is made. Exits
// with a message when the cases cannot be listed.
void select(int& argc, char**& argv);

} // namespace TestShards

#define SENTIVA_SHARDED_TEST_MAIN(TestObject) \
    QTEST_MAIN_WRAPPER(TestObject, TestShards::select(argc, argv); QTEST_MAIN_SETUP())

#define SENTIVA_SHARDED_TEST_GUILESS_MAIN(TestObject) \
    QTEST_MAIN_WRAPPER(TestObject, TestShards::select(argc, argv); QTEST_QAPP_SETUP(QCoreApplication))
