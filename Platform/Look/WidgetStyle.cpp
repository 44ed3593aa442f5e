#include "WidgetStyle.h"

#include <QColor>
#include <QHash>
#include <QRegularExpression>
#include <QVariant>

#include <algorithm>

namespace {

struct Made {
    QString styleSheet;
    int windowMargin = 0;
};

Made& made()
{
    static Made style;
    return style;
}

// The rules, each %name% one of Theme's values (or one worked out from them below). A highlighted
// button keeps the face of the others and marks itself by its frame, as the look's buttons do; a
// help button (the property "help") is round; a field has the card's face and takes the accent
// while it has the keys; a chosen radio button is the accent with a light dot.
const char* const kRules = R"qss(
QDialog, QMessageBox { background-color: %dialogColor%; border: 1px solid %buttonBorder%; }
QLabel, QRadioButton { color: %textPrimary%; background: transparent; }
QLabel:disabled, QRadioButton:disabled { color: %textDisabled%; }
QLabel[problem="true"] { color: %destructive%; }
QPushButton { background-color: %buttonFace%; color: %textPrimary%; border: 1px solid %buttonBorder%;
  border-radius: %buttonRadius%px; padding: %buttonVerticalPadding%px %buttonHorizontalPadding%px;
  min-width: %buttonContentWidth%px; }
QPushButton:pressed { background-color: %buttonFacePressed%; }
QPushButton:default, QPushButton:focus { border: %focusBorderWidth%px solid %accent%;
  padding: %buttonVerticalPaddingInside%px %buttonHorizontalPaddingInside%px; }
QPushButton:disabled { background-color: %buttonFaceDisabled%; color: %textDisabled%;
  border: 1px solid %borderDisabled%; padding: %buttonVerticalPadding%px %buttonHorizontalPadding%px; }
QPushButton[help="true"] { min-width: %helpContentWidth%px; padding: %buttonVerticalPadding%px 0;
  border-radius: %helpRadius%px; }
QRadioButton { spacing: %controlLabelSpacing%px; }
QRadioButton::indicator { width: %radioInside%px; height: %radioInside%px; border-radius: %radioRadius%px;
  border: 1px solid %switchOff%; background-color: %buttonFace%; }
QRadioButton::indicator:checked { border: 1px solid %accent%;
  background-color: qradialgradient(cx: 0.5, cy: 0.5, radius: 0.5, fx: 0.5, fy: 0.5, stop: 0 %switchKnob%,
  stop: %radioDot% %switchKnob%, stop: %radioRing% %accent%, stop: 1 %accent%); }
QRadioButton::indicator:disabled { border: 1px solid %borderDisabled%; background-color: %fieldDisabled%; }
QRadioButton::indicator:focus { border: 1px solid %focusRing%; }
QLineEdit { background-color: %cardColor%; color: %textPrimary%; border: 1px solid %buttonBorder%;
  border-radius: %buttonRadius%px; padding: 0 %controlLabelSpacing%px; min-height: %fieldHeight%px;
  selection-background-color: %accent%; selection-color: %cardColor%; }
QLineEdit:focus { border: %focusBorderWidth%px solid %accent%; padding: 0 %controlLabelSpacingInside%px; }
QLineEdit:disabled { background-color: %fieldDisabled%; color: %textDisabled%; border: 1px solid %borderDisabled%; }
QListView { background-color: %cardColor%; color: %textPrimary%; border: 1px solid %separator%;
  border-radius: %cardRadius%px; }
QProgressBar { background-color: %separator%; border: none; border-radius: %smallSpacing%px; }
QProgressBar::chunk { background-color: %accent%; border-radius: %smallSpacing%px; }
)qss";

} // namespace

void WidgetStyle::useTheme(QObject* theme) const
{
    if (!theme)
        return;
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
        const QString text = worked.contains(name)                        ? worked.value(name)
                             : themed.typeId() == QMetaType::QColor       ? themed.value<QColor>().name()
                                                                          : QString::number(themed.toInt());
        sheet.replace(match.capturedStart(), match.capturedLength(), text);
        at = match.capturedStart() + text.size();
    }
    made() = {sheet, number("pageMargin")};
}

QString WidgetStyle::styleSheet()
{
    return made().styleSheet;
}

int WidgetStyle::windowMargin()
{
    return made().windowMargin;
}
