#pragma once

#include <QString>
#include <QStringList>

// Rows of a test that must also hold for a user without the superuser's rights (whom a file's
// permissions and a shared folder's protection stop), while the suite may run as the superuser.
class OrdinaryUser {
public:
    OrdinaryUser() = delete;

    // The unprivileged user `nobody`.
    static constexpr unsigned kId = 65534;

    struct Run {
        enum class Outcome { passed, failed, skipped };
        Outcome outcome = Outcome::skipped;
        QString output;  // what the row printed; skipped: why it did not run
    };

    // Whether this process runs as a user without the superuser's rights.
    static bool isThisProcess();
    // Runs the running test function's row again, in a process of its own as `nobody`, with the
    // environment variables `environment` ("NAME=value") beside the suite's own. Skipped where no
    // process can be started so (not the superuser, no setpriv, the program out of that user's
    // reach), or where the row skipped itself there.
    static Run runRow(const QStringList& environment = {});
};
