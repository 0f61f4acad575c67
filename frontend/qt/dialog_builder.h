// Turns a dialog template into widgets.
#pragma once

#include <QFont>
#include <QRect>
#include <QSize>
#include <QWidget>
#include <vector>

#include "res/dialog_template.h"

// Dialog units of a font: a horizontal unit is a quarter of the average
// character width, a vertical unit an eighth of the character height, so a
// layout keeps its proportions with every font and every screen density.
class DialogUnits {
  public:
    explicit DialogUnits(const QFont& font);
    QRect ToPixels(int x, int y, int width, int height) const;
    QSize ToPixels(int width, int height) const;
    double HorizontalUnit() const { return m_horizontal; }

  private:
    double m_horizontal;
    double m_vertical;
};

struct BuiltControl {
    const ControlTemplate* control;
    QWidget* widget;
};

// The window type, frame and title bar buttons that the dialog style bits
// ask for.
Qt::WindowFlags WindowFlagsFor(unsigned dialogStyle);

// Gives `dialog` the template's window flags, font, caption and fixed size, and
// makes the template's controls as its children, sized in its font, in template
// order, which is also the tab order, with the texts this front end gives them
// (ControlText). Controls are named after their IDC_
// symbol. Throws std::logic_error for a control that Qt's widgets cannot make
// as the template describes it.
std::vector<BuiltControl> BuildDialog(QWidget& dialog, const DialogTemplate& dialogTemplate);

// The widget of the control with that id, or null.
QWidget* FindControl(const std::vector<BuiltControl>& controls, int id);
