#include "OstremTexts.h"

#include "Support/LocalizedFormat.h"

namespace OstremTexts {

QString enablePromptTitle()
{
    //: Title of password prompt
    //% "Enter an administrator’s name and password to enable Ostrem."
    return qtTrId("Enter an administrator’s name and password to enable Ostrem.");
}

QString disablePromptTitle()
{
    //: Title of password prompt
    //% "Enter an administrator’s name and password to disable Ostrem."
    return qtTrId("Enter an administrator’s name and password to disable Ostrem.");
}

QString enableUsersPromptTitle()
{
    //: Title of password prompt
    //% "Enter an administrator’s name and password to enable users for Ostrem."
    return qtTrId("Enter an administrator’s name and password to enable users for Ostrem.");
}

QString turnOffQuestionTitle()
{
    //: Dialog title
    //% "Are you sure you want to turn off Ostrem?"
    return qtTrId("Are you sure you want to turn off Ostrem?");
}

QString turnOffQuestionMessage()
{
    //: Dialog message
    //% "You can use your Dovra while the disk is being decrypted, and check on the progress in Sentiva settings."
    return qtTrId("You can use your Dovra while the disk is being decrypted, and check on the progress in Sentiva settings.");
}

QString turnOffButton()
{
    //: Dialog button
    //% "Turn Off Encryption"
    return qtTrId("Turn Off Encryption");
}

QString emptyPasswordAlertTitle()
{
    //: Alert title
    //% "Ostrem cannot be turned on when some users do not have passwords."
    return qtTrId("Ostrem cannot be turned on when some users do not have passwords.");
}

QString administratorWithoutPasswordText(const QString& fullName)
{
    //: Alert message with username
    //% "Ostrem couldn’t be enabled for the user “%@”. Check to make sure this user has a working password and try again."
    return fillPlaceholders(
        qtTrId("Ostrem couldn’t be enabled for the user “%@”. Check to make sure this user has a working password and try again."),
        {fullName});
}

QString usersWithoutPasswordText(const QStringList& fullNames)
{
    switch (fullNames.size()) {
    case 0:
        return QString();
    case 1:
        //: Alert message with username
        //% "The user “%@” does not have a password set. All users must have passwords before Ostrem can be turned on."
        return fillPlaceholders(
            qtTrId("The user “%@” does not have a password set. All users must have passwords before Ostrem can be turned on."),
            fullNames);
    case 2:
        // This text is used as it stands, in every language.
        return fillPlaceholders(
            QStringLiteral("The users “%@” and “%@” do not have passwords set. All users must have passwords before Ostrem can be turned on."),
            fullNames);
    case 3:
        //: Alert message with 3 username
        //% "The users “%@”, “%@”, and “%@” do not have passwords set. All users must have passwords before Ostrem can be turned on."
        return fillPlaceholders(
            qtTrId("The users “%@”, “%@”, and “%@” do not have passwords set. All users must have passwords before Ostrem can be turned on."),
            fullNames);
    default:
        //: Alert message with 2 usernames and remaining count
        //% "The users “%@”, “%@”, and %lu other users do not have passwords set. All users must have passwords before Ostrem can be turned on."
        return fillPlaceholders(
            qtTrId("The users “%@”, “%@”, and %lu other users do not have passwords set. All users must have passwords before Ostrem can be turned on."),
            {fullNames.at(0), fullNames.at(1), formattedCount(fullNames.size() - 2)});
    }
}

QString emptyPasswordText(const QList<Platform::DiskEncryptionUser>& users, const QString& shortName)
{
    if (users.size() == 1 && users.first().shortName == shortName)
        return administratorWithoutPasswordText(users.first().fullName);
    QStringList names;
    for (const Platform::DiskEncryptionUser& user : users)
        names.append(user.fullName);
    return usersWithoutPasswordText(names);
}

QString cancelButton()
{
    //: Dialog button
    //% "Cancel"
    return qtTrId("Cancel");
}

QString legacyRecoveryKeyLabel()
{
    //: Label about disk encryption
    //% "A recovery key has been set."
    return qtTrId("A recovery key has been set.");
}

QString institutionalRecoveryKeyLabel()
{
    //: Label about disk encryption
    //% "A recovery key has been set by your company, school, or institution."
    return qtTrId("A recovery key has been set by your company, school, or institution.");
}

} // namespace OstremTexts
