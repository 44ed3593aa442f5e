#include "SheetLook.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QHash>
#include <QLabel>
#include <QListView>
#include <QMessageBox>
#include <QPainter>
#include <QPointer>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScopedValueRollback>
#include <QStyleOptionButton>
#include <QStyledItemDelegate>
#include <QVariant>
#include <QWindow>

#include <algorithm>

namespace Platform::SheetLook {

namespace {

// What the windows take from the theme handed over.
struct Look {
    QString styleSheet;
    int windowMargin = 0;
    int dialogPadding = 0;
    int alertWidth = 0;
    int rowHeight = 0;
    int rowPadding = 0;
    int separatorInset = 0;
    int listMaximumHeight = 0;
    int focusBorderWidth = 0;
    int focusRingOffset = 0;
    int focusRingRadius = 0;
    int buttonRadius = 0;
    QColor focusRing;
    QColor separator;
    QColor shade;
};

Look& look()
{
    static Look current;
    return current;
}

// The look's focus ring within `bounds`, its stroke inside them.
void drawFocusRing(QPainter& painter, const QRectF& bounds, qreal radius)
{
    const qreal width = look().focusBorderWidth;
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(look().focusRing, width));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(bounds.adjusted(width / 2, width / 2, -width / 2, -width / 2), radius, radius);
}

// The rules, each %name% one of the theme's values (or one worked out from them below). A
// highlighted button keeps the face of the others and marks itself by its frame, as the look's
// buttons do; a help button (the property "help") is round; a field has the card's face and takes
// the accent while it has the keys; a chosen radio button is the accent with a light dot. The
// toolkit's own focus frame is never drawn: the focus ring is (see FocusRing).
const char* const kRules = R"qss(
QDialog, QMessageBox { background-color: %dialogColor%; border: 1px solid %buttonBorder%; }
QLabel, QRadioButton { color: %textPrimary%; background: transparent; }
QCheckBox { color: %textPrimary%; }
QLabel:disabled, QRadioButton:disabled, QCheckBox:disabled { color: %textDisabled%; }
QLabel[problem="true"] { color: %destructive%; }
QLabel[heading="true"], QMessageBox QLabel#qt_msgbox_label { font-weight: bold; font-size: %dialogTitleFontSize%px; }
QPushButton { background-color: %buttonFace%; color: %textPrimary%; border: 1px solid %buttonBorder%;
  border-radius: %buttonRadius%px; padding: %buttonVerticalPadding%px %buttonHorizontalPadding%px;
  min-width: %buttonContentWidth%px; outline: none; }
QPushButton:pressed { background-color: %buttonFacePressed%; }
QPushButton:default { border: %focusBorderWidth%px solid %accent%;
  padding: %buttonVerticalPaddingInside%px %buttonHorizontalPaddingInside%px; }
QPushButton:disabled { background-color: %buttonFaceDisabled%; color: %textDisabled%;
  border: 1px solid %borderDisabled%; padding: %buttonVerticalPadding%px %buttonHorizontalPadding%px; }
QPushButton[help="true"] { min-width: %helpContentWidth%px; padding: %buttonVerticalPadding%px 0;
  border-radius: %helpRadius%px; }
QRadioButton, QCheckBox { spacing: %controlLabelSpacing%px; outline: none; }
QRadioButton::indicator { width: %radioInside%px; height: %radioInside%px; border-radius: %radioRadius%px;
  border: 1px solid %switchOff%; background-color: %buttonFace%; }
QRadioButton::indicator:checked { border: 1px solid %accent%;
  background-color: qradialgradient(cx: 0.5, cy: 0.5, radius: 0.5, fx: 0.5, fy: 0.5, stop: 0 %switchKnob%,
  stop: %radioDot% %switchKnob%, stop: %radioRing% %accent%, stop: 1 %accent%); }
QRadioButton::indicator:disabled { border: 1px solid %borderDisabled%; background-color: %fieldDisabled%; }
QLineEdit { background-color: %cardColor%; color: %textPrimary%; border: 1px solid %buttonBorder%;
  border-radius: %buttonRadius%px; padding: 0 %controlLabelSpacing%px; min-height: %fieldHeight%px;
  selection-background-color: %accent%; selection-color: %cardColor%; }
QLineEdit:focus { border: %focusBorderWidth%px solid %accent%; padding: 0 %controlLabelSpacingInside%px; }
QLineEdit:disabled { background-color: %fieldDisabled%; color: %textDisabled%; border: 1px solid %borderDisabled%; }
QListView { background-color: %cardColor%; color: %textPrimary%; border: 1px solid %separator%;
  border-radius: %cardRadius%px; selection-background-color: %rowSelected%; selection-color: %textPrimary%; }
QProgressBar { background-color: %separator%; border: none; border-radius: %smallSpacing%px; }
QProgressBar::chunk { background-color: %accent%; border-radius: %smallSpacing%px; }
)qss";

QString makeStyleSheet(const QObject* theme)
{
    const auto number = [theme](const char* name) { return theme->property(name).toInt(); };
    // A thicker frame takes its room from the padding: a button, a field is as tall and as wide
    // in every state.
    const int thicker = number("focusBorderWidth") - 1;
    // A style sheet's widths and heights leave out the padding and the frame.
    const QHash<QString, QString> worked = {
        {u"buttonVerticalPaddingInside"_qs, QString::number(number("buttonVerticalPadding") - thicker)},
        {u"buttonHorizontalPaddingInside"_qs, QString::number(number("buttonHorizontalPadding") - thicker)},
        {u"controlLabelSpacingInside"_qs, QString::number(number("controlLabelSpacing") - thicker)},
        {u"buttonContentWidth"_qs,
         QString::number(std::max(0, number("buttonMinimumWidth") - 2 * number("buttonHorizontalPadding") - 2))},
        {u"helpContentWidth"_qs, QString::number(number("buttonHeight") - 2)},
        {u"helpRadius"_qs, QString::number(number("buttonHeight") / 2)},
        {u"fieldHeight"_qs, QString::number(number("buttonHeight") - 2)},
        {u"radioInside"_qs, QString::number(number("radioSize") - 2)},
        {u"radioRadius"_qs, QString::number(number("radioSize") / 2)},
        {u"radioDot"_qs, QString::number(double(number("radioDotSize")) / number("radioSize"), 'f', 3)},
        {u"radioRing"_qs, QString::number(double(number("radioDotSize") + 1) / number("radioSize"), 'f', 3)},
    };
    QString sheet = QString::fromLatin1(kRules);
    static const QRegularExpression value(u"%(\\w+)%"_qs);
    qsizetype at = 0;
    QRegularExpressionMatch match;
    while ((match = value.match(sheet, at)).hasMatch()) {
        const QString name = match.captured(1);
        const QVariant themed = theme->property(name.toLatin1().constData());
        const QString text = worked.contains(name)                  ? worked.value(name)
                             : themed.typeId() == QMetaType::QColor ? themed.value<QColor>().name()
                                                                    : QString::number(themed.toInt());
        sheet.replace(match.capturedStart(), match.capturedLength(), text);
        at = match.capturedStart() + text.size();
    }
    return sheet;
}

// ---- the focus ring ------------------------------------------------------------------------

// The ring around the button, radio button or check box of the window that has the focus, while
// the keys move the focus in the window (as the toolkit shows focus: after Tab or a shortcut).
// It stands the ring's offset out from the button's face (a radio button's or check box's mark),
// drawn over the nearest widget under it that holds it whole, so that no edge cuts it.
class FocusRing final : public QObject {
public:
    explicit FocusRing(QWidget* window) : QObject(window), m_window(window)
    {
        connect(qApp, &QApplication::focusChanged, this, &FocusRing::follow);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_target) {
            switch (event->type()) {
            case QEvent::Move:
            case QEvent::Resize:
            case QEvent::Show:
            case QEvent::Hide:
            case QEvent::ParentChange:
                QMetaObject::invokeMethod(this, &FocusRing::follow, Qt::QueuedConnection);
                break;
            default:
                break;
            }
            return false;
        }
        if (watched == m_canvas && event->type() == QEvent::Paint) {
            // The canvas draws itself first; the ring goes over what it drew.
            static_cast<QObject*>(m_canvas)->event(event);
            if (m_target && !m_ring.isEmpty()) {
                QPainter painter(m_canvas);
                drawFocusRing(painter, m_ring, m_radius);
            }
            return true;
        }
        return false;
    }

private:
    // The button to ring, if any.
    QAbstractButton* ringed() const
    {
        auto* button = qobject_cast<QAbstractButton*>(QApplication::focusWidget());
        if (!button || !m_window || button->window() != m_window || !button->isVisible()
            || !m_window->testAttribute(Qt::WA_KeyboardFocusChange))
            return nullptr;
        return button;
    }

    // The face the ring stands around, in the button's coordinates, and its corners.
    static QRect face(QAbstractButton* button, qreal* radius)
    {
        QStyleOptionButton option;
        option.initFrom(button);
        if (qobject_cast<QRadioButton*>(button)) {
            const QRect mark = button->style()->subElementRect(QStyle::SE_RadioButtonIndicator, &option, button);
            *radius = mark.width() / 2.0 + look().focusRingOffset;
            return mark;
        }
        if (qobject_cast<QCheckBox*>(button)) {
            *radius = look().focusRingOffset;
            return button->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, button);
        }
        *radius = look().buttonRadius + look().focusRingOffset;
        return button->rect();
    }

    void follow()
    {
        QAbstractButton* target = ringed();
        if (m_target != target) {
            if (m_target)
                m_target->removeEventFilter(this);
            m_target = target;
            if (m_target)
                m_target->installEventFilter(this);
        }
        QWidget* canvas = nullptr;
        QRect ring;
        if (m_target) {
            const QRect around = face(m_target, &m_radius)
                                     .adjusted(-look().focusRingOffset, -look().focusRingOffset,
                                               look().focusRingOffset, look().focusRingOffset);
            // The nearest widget under the button that holds the whole ring (the window at last).
            for (canvas = m_target->parentWidget(); canvas; canvas = canvas->parentWidget()) {
                ring = QRect(m_target->mapTo(canvas, around.topLeft()), around.size());
                if (canvas == m_window || canvas->rect().contains(ring))
                    break;
            }
        }
        if (canvas == m_canvas && ring == m_ring)
            return;
        if (m_canvas) {
            m_canvas->removeEventFilter(this);
            m_canvas->update(m_ring);
        }
        m_canvas = canvas;
        m_ring = ring;
        if (m_canvas) {
            m_canvas->installEventFilter(this);
            m_canvas->update(m_ring);
        }
    }

    QPointer<QWidget> m_window;
    QPointer<QAbstractButton> m_target;
    QPointer<QWidget> m_canvas;
    QRect m_ring;  // in the canvas' coordinates
    qreal m_radius = 0;
};

// ---- the shade over a window under a sheet --------------------------------------------------

// Shades the window while a sheet over it blocks it, as the look shades what lies under a sheet:
// its buttons do not look as if they took a click.
class Shade final : public QWidget {
public:
    explicit Shade(QWidget* window) : QWidget(window)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        hide();
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != parent())
            return false;
        auto* window = static_cast<QWidget*>(watched);
        if (event->type() == QEvent::WindowBlocked) {
            setGeometry(window->rect());
            raise();
            show();
        } else if (event->type() == QEvent::WindowUnblocked) {
            hide();
        } else if (event->type() == QEvent::Resize && isVisible()) {
            setGeometry(window->rect());
        }
        return false;
    }

    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), look().shade); }
};

// ---- placing a window over another ----------------------------------------------------------

// Keeps a dressed window centred over the window it stands over as its size changes (an alert
// fixes its own size as it shows).
class Placement final : public QObject {
public:
    explicit Placement(QWidget* window) : QObject(window)
    {
        window->installEventFilter(this);
    }

    QWindow* over() const { return m_over; }
    void setOver(QWindow* over) { m_over = over; }
    void place()
    {
        auto* window = static_cast<QWidget*>(parent());
        if (!m_over)
            return;
        QRect placed(QPoint(), window->size());
        placed.moveCenter(m_over->geometry().center());
        // Where its content stands, its frame apart, as the window under it is measured.
        if (window->geometry() != placed)
            window->setGeometry(placed);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == parent() && event->type() == QEvent::Resize)
            place();
        return false;
    }

private:
    QPointer<QWindow> m_over;
};

// The window's part of that kind, if it has one.
template <typename Part>
Part* existingPart(QWidget* window)
{
    for (QObject* child : window->children()) {
        if (auto* part = dynamic_cast<Part*>(child))
            return part;
    }
    return nullptr;
}

// The window's part of that kind, made if it has none yet.
template <typename Part, typename Window>
Part* partOf(Window* window)
{
    Part* part = existingPart<Part>(window);
    return part ? part : new Part(window);
}

// The window a sheet without one of its own stands over: that of the sheet under it.
QWindow* windowUnder(const QWidget* window)
{
    for (const QWidget* parent = window->parentWidget(); parent; parent = parent->parentWidget()) {
        const QWindow* handle = parent->window()->windowHandle();
        if (handle && handle->transientParent())
            return handle->transientParent();
    }
    return nullptr;
}

// Where a sheet keeps the width of its form.
const char* const kFormWidth = "sheetLookFormWidth";

// Places the window `width` wide (at most, and a page margin in from the edges of `over`), as
// tall as its content then needs, centred over `over`.
void place(QWidget* window, QWindow* over, int width)
{
    Placement* placement = partOf<Placement>(window);
    if (!over)
        over = placement->over() ? placement->over() : windowUnder(window);
    if (!over)
        return;
    const int room = over->width() - 2 * look().windowMargin;
    width = std::min(width, std::max(room, 0));
    // Its least width too: its layout would otherwise set one of its own once shown.
    window->setMinimumWidth(width);
    window->ensurePolished();
    if (window->layout())
        window->layout()->activate();
    const int height = window->hasHeightForWidth() ? window->heightForWidth(width) : window->sizeHint().height();
    placement->setOver(over);
    QRect placed(0, 0, width, std::max(height, window->minimumHeight()));
    placed.moveCenter(over->geometry().center());
    window->setGeometry(placed);
}

// A message box sizes itself as it shows and whenever its layout asks, as wide as its words need
// on one line up to a limit of its own: dressed as an alert, it is as wide as the look's alerts
// instead, its title wrapped to that width.
class AlertFit final : public QObject {
public:
    explicit AlertFit(QMessageBox* box) : QObject(box), m_box(box)
    {
        box->installEventFilter(this);
    }

    void setWidth(int width)
    {
        m_width = width;
        fit();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != m_box)
            return false;
        if (event->type() == QEvent::LayoutRequest) {
            // The layout has taken it already (the box's own sizing is what is left out).
            fit();
            return true;
        }
        if (event->type() == QEvent::Resize)
            fit();
        return false;
    }

private:
    void fit()
    {
        if (m_fitting || m_width <= 0)
            return;
        const QScopedValueRollback fitting(m_fitting, true);
        if (auto* words = m_box->findChild<QLabel*>(u"qt_msgbox_label"_qs)) {
            words->setWordWrap(true);
            QSizePolicy policy(QSizePolicy::Minimum, QSizePolicy::Preferred);
            policy.setHeightForWidth(true);
            words->setSizePolicy(policy);
        }
        QLayout* layout = m_box->layout();
        if (!layout)
            return;
        layout->activate();
        const int height = layout->hasHeightForWidth() ? layout->totalHeightForWidth(m_width)
                                                       : layout->totalMinimumSize().height();
        if (m_box->size() != QSize(m_width, height))
            m_box->setFixedSize(m_width, height);
    }

    QMessageBox* m_box;
    int m_width = 0;
    bool m_fitting = false;
};

// A message box without an icon keeps no room for one, and is as wide as the look's alerts.
void shapeMessageBox(QMessageBox* box, int width)
{
    auto* grid = qobject_cast<QGridLayout*>(box->layout());
    auto* words = box->findChild<QLabel*>(u"qt_msgbox_label"_qs);
    if (grid && words && box->icon() == QMessageBox::NoIcon) {
        for (int i = 0; i < grid->count(); ++i) {
            if (QSpacerItem* indent = grid->itemAt(i)->spacerItem())
                indent->changeSize(0, 0, QSizePolicy::Fixed, QSizePolicy::Fixed);
        }
        // The words' column takes the width: the one kept for an icon has none.
        int row = 0, column = 0, rows = 0, columns = 0;
        grid->getItemPosition(grid->indexOf(words), &row, &column, &rows, &columns);
        grid->setColumnStretch(column, 1);
        grid->setHorizontalSpacing(0);
        grid->invalidate();
    }
    partOf<AlertFit>(box)->setWidth(width);
}

// Sizes each row of a list of rows: the look's row, or the row's own widget where it needs more.
// What a row without a widget of its own shows stands the row's padding in from its ends; the row
// the keys reach has the focus ring, in from its edges; a separator is drawn between two rows, in
// from the start as the look's are.
class RowDelegate final : public QStyledItemDelegate {
public:
    explicit RowDelegate(QAbstractItemView* list) : QStyledItemDelegate(list), m_list(list) {}

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const QWidget* row = m_list->indexWidget(index);
        const int own = row ? row->sizeHint().height() : QStyledItemDelegate::sizeHint(option, index).height();
        return {option.rect.width(), std::max(look().rowHeight, own)};
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        if (!m_list->indexWidget(index)) {
            // The row the keys reach is ringed below, not boxed by the toolkit.
            QStyleOptionViewItem inside(option);
            inside.state &= ~QStyle::State_HasFocus;
            inside.rect.adjust(look().rowPadding, 0, -look().rowPadding, 0);
            QStyledItemDelegate::paint(painter, inside, index);
        }
        if ((option.state & QStyle::State_HasFocus) && look().focusRing.isValid()
            && m_list->window()->testAttribute(Qt::WA_KeyboardFocusChange)) {
            painter->save();
            const int in = look().focusRingOffset;
            drawFocusRing(*painter, option.rect.adjusted(in, in, -in, -in), look().focusRingRadius);
            painter->restore();
        }
        if (index.row() + 1 < index.model()->rowCount(index.parent()) && look().separator.isValid()) {
            painter->save();
            painter->setPen(QPen(look().separator, 1));
            const int y = option.rect.bottom();
            painter->drawLine(option.rect.left() + look().separatorInset, y, option.rect.right(), y);
            painter->restore();
        }
    }

private:
    QAbstractItemView* m_list;
};

// Keeps a list as tall as its rows, a few at most.
void fitToRows(QAbstractItemView* list)
{
    const QAbstractItemModel* model = list->model();
    const int rows = model ? model->rowCount() : 0;
    int height = 0;
    for (int row = 0; row < rows; ++row) {
        const int next = height + list->sizeHintForRow(row);
        if (look().listMaximumHeight > 0 && next > look().listMaximumHeight)
            break;
        height = next;
    }
    // An empty list keeps the room of one row, and a list of rows too tall for it that of one.
    if (height == 0)
        height = rows > 0 ? list->sizeHintForRow(0) : look().rowHeight;
    list->setFixedHeight(height + 2 * list->frameWidth());
}

} // namespace

void markProblem(QLabel* label)
{
    label->setProperty("problem", true);
    label->setPalette(problemPalette(label->palette()));
}

void useTheme(const QObject* theme)
{
    if (!theme)
        return;
    const auto number = [theme](const char* name) { return theme->property(name).toInt(); };
    const auto colour = [theme](const char* name) { return theme->property(name).value<QColor>(); };
    look() = {
        .styleSheet = makeStyleSheet(theme),
        .windowMargin = number("pageMargin"),
        .dialogPadding = number("dialogPadding"),
        .alertWidth = number("alertWidth"),
        .rowHeight = number("rowHeight"),
        .rowPadding = number("rowHorizontalPadding"),
        .separatorInset = number("separatorInset"),
        .listMaximumHeight = number("embeddedListMaximumHeight"),
        .focusBorderWidth = number("focusBorderWidth"),
        .focusRingOffset = number("focusRingOffset"),
        .focusRingRadius = number("focusRingRadius"),
        .buttonRadius = number("buttonRadius"),
        .focusRing = colour("focusRing"),
        .separator = colour("separator"),
        .shade = colour("sheetShade"),
    };
}

void formLoaded(QWidget* sheet)
{
    sheet->setProperty(kFormWidth, sheet->width());
}

void style(QWidget* window)
{
    if (look().styleSheet.isEmpty())
        return;
    if (window->styleSheet() != look().styleSheet)
        window->setStyleSheet(look().styleSheet);
    if (QLayout* layout = window->layout()) {
        const int padding = look().dialogPadding;
        layout->setContentsMargins(padding, padding, padding, padding);
    }
    for (QListView* list : window->findChildren<QListView*>())
        listOfRows(list);
    partOf<FocusRing>(window);
    partOf<Shade>(window);
}

void dress(QWidget* sheet, QWindow* over)
{
    if (look().styleSheet.isEmpty())
        return;
    style(sheet);
    // The width its form gave it is the most a sheet takes, each time it shows; a narrower window
    // takes it in.
    const QVariant formWidth = sheet->property(kFormWidth);
    place(sheet, over, formWidth.isValid() ? formWidth.toInt() : sheet->width());
}

void dressAlert(QWidget* alert, QWindow* over)
{
    if (look().styleSheet.isEmpty())
        return;
    style(alert);
    const Placement* placement = partOf<Placement>(alert);
    if (!over)
        over = placement->over();
    if (!over && QGuiApplication::focusWindow() != alert->windowHandle())
        over = QGuiApplication::focusWindow();
    if (!over)
        return;
    const int width = std::min(look().alertWidth, std::max(over->width() - 2 * look().windowMargin, 0));
    if (auto* box = qobject_cast<QMessageBox*>(alert))
        shapeMessageBox(box, width);
    place(alert, over, width);
}

void listOfRows(QAbstractItemView* list)
{
    if (!dynamic_cast<RowDelegate*>(list->itemDelegate()))
        list->setItemDelegate(new RowDelegate(list));
    if (!look().styleSheet.isEmpty())
        fitToRows(list);
}

} // namespace Platform::SheetLook
