#pragma once

#include <QPixmap>
#include <QPointer>
#include <QWidget>

#include <memory>

class QLabel;
class QPushButton;
class ZVFSController;
struct FDEUser;

// One row of the users sheet, made from the form "FDEUserRow": the user's picture, name and
// type, and what can be done for them: "Set Password…" for a user without a password,
// "Enable User…" for one whose password was not entered yet, a tick once it was.
class FDEUserRow : public QWidget {
    Q_OBJECT

public:
    // A row from the form; none when the form cannot be loaded.
    static FDEUserRow* createFromInterfaceFile(QWidget* parent = nullptr);

    std::shared_ptr<FDEUser> user() const { return m_user; }
    void setUser(std::shared_ptr<FDEUser> user);
    // The engine the row's button hands its user to.
    void setEngine(ZVFSController* engine) { m_engine = engine; }
    // Shows the user's current state (a password entered or not).
    void refresh();

    // The user's picture: from their picture file, else the generic user picture.
    static QPixmap userImage(const FDEUser& user);
    // "Admin", "Managed User" or "Standard User".
    static QString userTypeText(const FDEUser& user);

private:
    explicit FDEUserRow(QWidget* form, QWidget* parent);
    void buttonClicked();

    std::shared_ptr<FDEUser> m_user;
    QPointer<ZVFSController> m_engine;
    QLabel* m_icon = nullptr;
    QLabel* m_userNameField = nullptr;
    QLabel* m_userTypeField = nullptr;
    QLabel* m_noPasswordWarningView = nullptr;
    QLabel* m_allGoodImage = nullptr;
    QPushButton* m_enabledUserButton = nullptr;
};
