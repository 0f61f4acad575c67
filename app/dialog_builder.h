// Turns a dialog template into widgets.
#pragma once

#include <QFont>
#include <QIcon>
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
    double VerticalUnit() const { return m_vertical; }

  private:
    double m_horizontal;
    double m_vertical;
};

struct BuiltControl {
    const ControlTemplate* control;
    QWidget* widget;
};

// Makes the template's controls as children of `dialog`, sized in the dialog's
// font, in template order, which is also the tab order; sets the dialog's
// fixed size and caption. Controls are named after their IDC_ symbol.
std::vector<BuiltControl> BuildDialog(QWidget& dialog, const DialogTemplate& dialogTemplate,
                                      const QIcon& icon);

// The widget of the control with that id, or null.
QWidget* FindControl(const std::vector<BuiltControl>& controls, int id);
