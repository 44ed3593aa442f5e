#pragma once

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

class QQuickItem;

// A sheet or an alert belongs to the view that shows it. Every popup of the pane that a model's
// flag presents follows the flag through this attached object, and clears it in one place:
//
//     Dialog {
//         Presentation.presented: model.showSheet
//         Presentation.onDismissed: model.showSheet = false
//     }
//
// The popup is open while `presented` holds and its view stands. Its view is the item that
// declares it, which stands while it is in a window and shown (a page pushed over it hides it),
// or, for an alert declared in a sheet, that sheet, which stands while it is open. `dismissed` is said when the popup closes (its buttons,
// Escape, the model) and at once when its view goes while it is presented: a reveal empties the
// navigation path and takes the page away with its sheets before any other page is made, a page
// pushed over the main list hides the list's sheets' view, and a sheet takes its alerts along
// when it closes. Their flags are cleared then, as the toolkit's own
// dismissal would (the popup itself closes a turn later); a view that has gone never opens the
// popup again, and a page made later opens a sheet only when its model asks for one.
//
// Set it where the popup is declared: it takes effect once the popup is complete.
class Presentation : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("an attached object of popups: Presentation.presented, Presentation.onDismissed")
    QML_ATTACHED(Presentation)
    Q_PROPERTY(bool presented READ presented WRITE setPresented NOTIFY presentedChanged)
    // The view that shows the popup stands.
    Q_PROPERTY(bool viewStands READ viewStands NOTIFY viewStandsChanged)

public:
    explicit Presentation(QObject* popup);
    static Presentation* qmlAttachedProperties(QObject* popup) { return new Presentation(popup); }

    bool presented() const { return m_presented; }
    void setPresented(bool presented);
    bool viewStands() const;

signals:
    void presentedChanged();
    void viewStandsChanged();
    // The popup closed, or its view went while it was presented.
    void dismissed();

private slots:
    void complete();
    void viewChanged();
    void popupClosed();

private:
    // Opens or closes the popup as `presented` and the view say.
    void follow();
    bool popupVisible() const;

    QPointer<QObject> m_popup;
    // The view: an item, or the sheet (a popup) the popup is declared in.
    QPointer<QQuickItem> m_viewItem;
    QPointer<QObject> m_viewPopup;
    QPointer<Presentation> m_viewPresentation;  // the sheet's own, when it has one
    bool m_presented = false;
    bool m_complete = false;
    bool m_stood = false;
    // The view went and `dismissed` was said: the popup's own closing says nothing more.
    bool m_dismissedWithView = false;
    // The popup is being closed because `presented` went false.
    bool m_closingForFlag = false;
};
