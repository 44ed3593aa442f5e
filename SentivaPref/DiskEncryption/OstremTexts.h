#pragma once

#include <QString>
#include <QStringList>

// The disk-encryption texts that both the Ostrem model and the engine show: the administrator
// prompts' titles, the users-without-password alert and the recovery-key status labels. Each is
// looked up in the pane's catalogue and filled in one pass, so that nothing in a name can be
// taken for a placeholder.
namespace OstremTexts {

QString enablePromptTitle();
QString disablePromptTitle();
QString enableUsersPromptTitle();

QString emptyPasswordAlertTitle();
// The alert's text for the administrator who asked, alone without a password.
QString administratorWithoutPasswordText(const QString& fullName);
// The alert's text for these users (full names, in the service's order; at least one).
QString usersWithoutPasswordText(const QStringList& fullNames);
QString cancelButton();

// The recovery-key status labels.
QString legacyRecoveryKeyLabel();
QString institutionalRecoveryKeyLabel();

} // namespace OstremTexts
