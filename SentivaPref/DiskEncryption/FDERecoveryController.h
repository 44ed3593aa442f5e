#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <optional>

class FDEMultiUserTableDatasource;
class QAbstractAnimation;
class QButtonGroup;
class QDialog;
class QLabel;
class QListView;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QWidget;
class QWindow;
class ZVFSController;

// The sheet that asks, while encryption is being turned on, how the disk can be unlocked when a
// password is lost: its pages, buttons and page changes. What the choices do is a subclass's.
// GUI thread only.
class FDERecoveryController : public QObject {
    Q_OBJECT

public:
    ~FDERecoveryController() override;

    // Whether the sheet's form was loaded; a controller without it does nothing.
    bool isLoaded() const { return bool(m_recoveryHostSheet); }

    // Configuration, before the sheet starts. The users table, when given, is offered on a page
    // of its own.
    void setDelegate(ZVFSController* delegate) { m_delegate = delegate; }
    ZVFSController* delegate() const { return m_delegate; }
    void setNimbraID(std::optional<QString> id) { m_nimbraID = std::move(id); }
    void setRedirectLocation(std::optional<QString> location) { m_redirectLocation = std::move(location); }
    void setPreselectNimbraRadio(bool preselect) { m_preselectNimbraRadio = preselect; }
    void setMultiUsersDataSource(FDEMultiUserTableDatasource* table);
    FDEMultiUserTableDatasource* multiUsersDataSource() const { return m_multiUsersDataSource; }

    // The buttons and the choice.
    virtual void ok() = 0;
    virtual void cancel() = 0;
    virtual void back() = 0;
    virtual void storeRecovPassToggle() = 0;
    // Opens the help at the anchor of the page shown.
    void help();
    // Ends the sheet: buttons enabled again, spinner stopped, the sheet closed.
    virtual void endRestartSheet() = 0;
    // The users page shows the table's users as they are now.
    void reloadMultiUserTableView();
    // Whether the sheet was begun, on screen or not (a sheet asked for while the page was away
    // is begun and answered as Cancel).
    bool hasBegun() const { return m_begun; }

    // The sheet and what it shows (tests and the engine's password sheets read them).
    QDialog* recoveryHostSheet() const { return m_recoveryHostSheet; }
    QWidget* currentFDESheetView() const { return m_currentFDESheetView; }
    QWidget* recoveryRadioButtonsView() const { return m_recoveryRadioButtonsView; }
    QWidget* recoveryKeyView() const { return m_recoveryKeyView; }
    QWidget* institutionalRecoveryKeyView() const { return m_institutionalRecoveryKeyView; }
    QWidget* multiUsersView() const { return m_multiUsersView; }
    QPushButton* continueButton() const { return m_continueButton; }
    QPushButton* cancelButton() const { return m_cancelButton; }
    QPushButton* backButton() const { return m_backButton; }
    QPushButton* helpButton() const { return m_helpButton; }
    QProgressBar* spinner() const { return m_spinner; }
    QLabel* recoveryRadioButtonsViewTitle() const { return m_recoveryRadioButtonsViewTitle; }
    QLabel* recoveryRadioButtonsViewBody() const { return m_recoveryRadioButtonsViewBody; }
    QWidget* recoveryRadioButtonsViewMatrix() const { return m_recoveryRadioButtonsViewMatrix; }
    // A row of the options matrix: 0 or 1.
    QRadioButton* matrixRow(int row) const;
    // The row chosen in the options matrix; -1 for none.
    int selectedMatrixRow() const;
    QLabel* recoveryKeyText() const { return m_recoveryKeyText; }
    QListView* multiUsersTableView() const { return m_multiUsersTableView; }
    // The help anchors of the options page and of every other page, in the system help book.
    static const QString kHelpBook;
    static const QString kOptionsHelpAnchor;
    static const QString kHelpAnchor;

signals:
    // The sheet was shown or ended (tests wait on them).
    void sheetShown();
    void sheetEnded();

protected:
    // Loads the sheet's form; isLoaded() says whether it was.
    FDERecoveryController();

    // Shows the page in the sheet, fading it in when asked and the user default
    // "EnableFDESheetViewAnimations" is on while the sheet is on screen.
    void addFDESheetView(QWidget* page, bool animate);
    void setMatrixSelection(int row);
    void beginSheet(QWindow* window);
    // Closes the sheet when it is up.
    void orderOutSheet();
    // The page that showed the sheet went while its work ran: the sheet left the screen, and
    // is to be answered as Cancel once the work is done.
    bool wasWithdrawn() const;
    void animationDidFinish(QAbstractAnimation* animation);
    // Makes the page the one the sheet shows, without the room of the others.
    void showPage(QWidget* page);

    QPointer<ZVFSController> m_delegate;
    std::optional<QString> m_nimbraID;
    std::optional<QString> m_redirectLocation;
    bool m_preselectNimbraRadio = false;
    QPointer<FDEMultiUserTableDatasource> m_multiUsersDataSource;
    QPointer<QWindow> m_hostWindow;
    bool m_begun = false;
    bool m_up = false;  // begun and not ordered out
    QList<QWidget*> m_viewHistory;

    QPointer<QDialog> m_recoveryHostSheet;
    QStackedWidget* m_currentFDESheetViewContainer = nullptr;
    QWidget* m_currentFDESheetView = nullptr;
    QPushButton* m_continueButton = nullptr;
    QPushButton* m_cancelButton = nullptr;
    QPushButton* m_backButton = nullptr;
    QPushButton* m_helpButton = nullptr;
    QProgressBar* m_spinner = nullptr;
    QWidget* m_recoveryKeyView = nullptr;
    QLabel* m_recoveryKeyText = nullptr;
    QWidget* m_institutionalRecoveryKeyView = nullptr;
    QWidget* m_recoveryRadioButtonsView = nullptr;
    QLabel* m_recoveryRadioButtonsViewTitle = nullptr;
    QLabel* m_recoveryRadioButtonsViewBody = nullptr;
    QWidget* m_recoveryRadioButtonsViewMatrix = nullptr;
    QButtonGroup* m_matrix = nullptr;
    QWidget* m_multiUsersView = nullptr;
    QListView* m_multiUsersTableView = nullptr;
    QList<QPointer<QAbstractAnimation>> m_animationBag;
};
