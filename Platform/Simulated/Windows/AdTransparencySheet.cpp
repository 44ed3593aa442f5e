// The ad-transparency sheet: a window of the platform's own, drawn with the look
// (AdTransparencySheet.qml), standing over the window it is a sheet of until its Done button
// (Return, Enter or Escape) closes it.

#include "Platform/Simulated/SimulatedAdTracking.h"

#include <QCoreApplication>
#include <QDebug>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlError>
#include <QQuickItem>
#include <QQuickWindow>

#include <memory>

namespace {

// The sheet as the look draws it, compiled once with the engine that makes every sheet shown.
QQmlComponent* sheetComponent()
{
    static QPointer<QQmlComponent> component;
    if (!component) {
        auto* engine = new QQmlEngine(QCoreApplication::instance());
        engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
        component = new QQmlComponent(engine, QUrl(QStringLiteral("qrc:/dovra/windows/AdTransparencySheet.qml")), engine);
    }
    return component;
}

class AdTransparencySheet final : public QQuickWindow {
public:
    AdTransparencySheet()
    {
        setObjectName(QStringLiteral("AdTransparencySheet"));
        setTitle(QStringLiteral("Ad Information"));
        setFlags(Qt::Dialog);
        QQmlComponent* component = sheetComponent();
        m_sheet.reset(qobject_cast<QQuickItem*>(component->create()));
        if (!m_sheet) {
            for (const QQmlError& error : component->errors())
                qWarning().noquote() << error.toString();
            return;
        }
        m_sheet->setParentItem(contentItem());
        connect(m_sheet.get(), SIGNAL(done()), this, SLOT(close()));
        // The window is as large as the sheet it draws, whose width follows the window it stands
        // over.
        connect(m_sheet.get(), &QQuickItem::widthChanged, this, &AdTransparencySheet::place);
        connect(m_sheet.get(), &QQuickItem::heightChanged, this, &AdTransparencySheet::place);
        connect(this, &QWindow::transientParentChanged, this, &AdTransparencySheet::follow);
        place();
    }
    bool made() const { return m_sheet != nullptr; }

protected:
    void showEvent(QShowEvent* event) override
    {
        place();
        QQuickWindow::showEvent(event);
        requestActivate();
    }

private:
    // Follows the window it is a sheet of, wherever it goes and whatever size it takes.
    void follow(QWindow* over)
    {
        for (const QMetaObject::Connection& connection : std::as_const(m_following))
            disconnect(connection);
        m_following.clear();
        if (!over)
            return;
        for (auto changed : {&QWindow::xChanged, &QWindow::yChanged, &QWindow::widthChanged, &QWindow::heightChanged})
            m_following.append(connect(over, changed, this, &AdTransparencySheet::place));
        place();
    }

    // As wide as the window it stands over has room for, as tall as the sheet then is, centred
    // over that window: in one move.
    void place()
    {
        if (!m_sheet)
            return;
        const QWindow* over = transientParent();
        if (over)
            m_sheet->setProperty("roomWidth", over->width());
        QRect placed(QPoint(0, 0), m_sheet->size().toSize());
        placed.moveCenter(over ? over->geometry().center() : geometry().center());
        if (placed != geometry())
            setGeometry(placed);
    }

    std::unique_ptr<QQuickItem> m_sheet;
    QList<QMetaObject::Connection> m_following;
};

std::unique_ptr<QWindow> makeSheet()
{
    auto sheet = std::make_unique<AdTransparencySheet>();
    if (!sheet->made())
        return nullptr;
    return sheet;
}

[[maybe_unused]] const bool registered = [] {
    Simulated::SimulatedAdTracking::setSheetWindowMaker(&makeSheet);
    return true;
}();

} // namespace
