#pragma once

#include "Platform/DiskEncryptionService.h"

#include <QList>
#include <QString>
#include <QStringList>

// The disk-encryption texts that both the Ostrem model and the engine show: the administrator
// prompts' titles, the question before encryption is turned off, the users-without-password
// alert and the recovery-key status labels. Each is
// looked up in the pane's catalogue and filled in one pass, so that nothing in a name can be
// taken for a placeholder.
namespace OstremTexts {

QString enablePromptTitle();
QString disablePromptTitle();
QString enableUsersPromptTitle();

// The question before encryption is turned off: its title, its message and the button that
// turns it off (the other one is `cancelButton()`).
QString turnOffQuestionTitle();
QString turnOffQuestionMessage();
QString turnOffButton();

QString emptyPasswordAlertTitle();
// The alert's text for the administrator who asked, alone without a password.
QString administratorWithoutPasswordText(const QString& fullName);
// The alert's text for these users (full names, in the service's order; at least one).
QString usersWithoutPasswordText(const QStringList& fullNames);
// The alert's text for these users (in the service's order), the administrator who asked being
// `shortName`: the administrator's own text when they are the one user listed.
QString emptyPasswordText(const QList<Platform::DiskEncryptionUser>& users, const QString& shortName);
QString cancelButton();

// The recovery-key status labels.
QString legacyRecoveryKeyLabel();
QString institutionalRecoveryKeyLabel();

} // namespace OstremTexts
