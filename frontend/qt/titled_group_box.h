// A group box whose title sits in its frame's top line, half a line below the
// box's top, where the dialog templates' layout expects the frame.
#pragma once

#include <QGroupBox>

class TitledGroupBox : public QGroupBox {
    Q_OBJECT

  public:
    using QGroupBox::QGroupBox;

  protected:
    // Drawn here rather than through a style sheet: one turned every widget of
    // the window over to Qt's style sheet style, at every start.
    void paintEvent(QPaintEvent* event) override;
};
