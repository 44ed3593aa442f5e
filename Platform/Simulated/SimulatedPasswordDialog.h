#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QWindow;

namespace Simulated {

// The password prompt the simulated platform shows: a user name and a password, window-modal over
// the window it asks for (application-modal when it asks for none), drawn in the application's
// look as its alerts are (Platform::SheetLook) and placed over that window. It only collects;
// whoever opened it checks what was typed.
class SimulatedPasswordDialog final : public QDialog {
    Q_OBJECT

public:
    SimulatedPasswordDialog(QWindow* over, const QString& title, const QString& message, bool showsUserName);

    // While the typed credentials are being checked the fields are read-only.
    void setBusy(bool busy);
    // The name the dialog starts with, and whether the user may change it.
    void setUserName(const QString& name, bool editable);
    void setOkTitle(const QString& title);
    // Shows why the last try failed and lets the user try again.
    void showProblem(const QString& problem);
    // Closing is refused while the typed credentials are being checked.
    void reject() override;

signals:
    // The password is wiped once the signal returns: keep a copySecret() of it, not a copy.
    void submitted(const QString& userName, QByteArray password);
    void cancelled();

private:
    void submit();

    QLineEdit* m_userName = nullptr;
    QLineEdit* m_password = nullptr;
    QLabel* m_problem = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
    bool m_busy = false;
    bool m_userNameEditable = true;
};

} // namespace Simulated
