#pragma once

#include <QString>
#include <QStringList>

// The QML runtime's errors and warnings fail a test: a TypeError or ReferenceError in a handler or
// a binding, "Cannot read property" of null, "Unable to assign", a binding loop, a required
// property left unset. A test that expects one says so with QTest::ignoreMessage before it comes.

// Whether a message logged in this process is one of the QML runtime's errors or warnings.
bool isScriptProblem(QtMsgType type, const char* category, const QString& message);

// Installs, once a process, the handler that turns the QML runtime's errors (console.error, an
// error logged as critical) into warnings, which the running test fails on (QmlTestView asks
// for that) unless it declared them with QTest::ignoreMessage. Called by QmlTestView.
void failOnScriptProblems();

// The lines of another process's standard error (zemvar's) that are the QML runtime's errors or
// warnings, less those matching `expected` (a regular expression; empty: none is expected).
QStringList scriptProblems(const QString& standardError, const QString& expected = {});
