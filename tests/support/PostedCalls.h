#pragma once

#include <QCoreApplication>
#include <QTest>

#include <memory>

// A settle point for what was posted to the GUI thread: a call posted now runs after every call
// and event posted there before it, in their order. Returns once it has run.
[[nodiscard]] inline bool waitForPostedCalls()
{
    const auto ran = std::make_shared<bool>(false);
    QMetaObject::invokeMethod(QCoreApplication::instance(), [ran] { *ran = true; }, Qt::QueuedConnection);
    return QTest::qWaitFor([&ran] { return *ran; }, TestWaits::kLimit);
}
