/*
 * Tests the main dialog and the builder that turns dialog templates into Qt widgets. Tests of the
 * running program construct a WidgetTestEnvironment, then CBoltmenderDlg, and pass RunModal a
 * callback that inspects and drives the open dialog and finally ends it. Tests of the builder
 * alone hand a template to BuildDialog with a bare QWidget and examine the controls it returns.
 * Expected positions are given in dialog units and converted by DialogUnits with the window's own
 * font, so the checks hold whatever font the desktop uses.
 */
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTest>
#include <stdexcept>

#include "frontend/qt/boltmender_dlg.h"
#include "frontend/qt/dialog_builder.h"
#include "frontend/qt/event_log_view.h"
#include "frontend/qt/long_line_edit.h"
#include "res/dialog_template.h"
#include "res/product_version.h"
#include "res/resource.h"
#include "widget_test_support.h"

namespace {

// A control's place in its window, whichever widget holds it.
QRect InWindow(const QWidget& control) {
    // A control may be the child of a group box, and its pos() would then be relative to that box.
    // Mapping to the window gives coordinates that compare directly with the template's.
    return QRect(control.mapTo(control.window(), QPoint(0, 0)), control.size());
}

// What the builder allows for the window manager's frame.
int TitleBarHeight(const QWidget& window) {
    // Added to a window's height before comparing with the screen's available height, because
    // QWidget::height() leaves the frame out.
    return window.style()->pixelMetric(QStyle::PM_TitleBarHeight);
}

}  // namespace

// Qt Test runs each private slot as a test. A slot whose name ends in _data is no test itself: it
// fills the table for the slot it is named after, which then runs once per row. The class has no
// fields, so tests share only application-wide state such as the default font.
class MainWindowTest : public QObject {
    Q_OBJECT

  private slots:
    void controlsFollowTheTemplate_data();
    void controlsFollowTheTemplate();
    void windowAndFocusFollowTheTemplate();
    void windowFlagsFollowTheDialogStyle_data();
    void windowFlagsFollowTheDialogStyle();
    void builderReadsTheBitsTheProgramsTemplatesLeaveOut();
    void layoutKeepsItsProportionsWithEveryFont();
    void staticTextsAreNeverNarrowerThanTheirTexts_data();
    void staticTextsAreNeverNarrowerThanTheirTexts();
    void anOversizedWindowGivesUpTheLogsHeight();
    void contextMenuOpensTheAboutBox();
    void keysOpenTheWindowsMenuAtTheFocusedControl_data();
    void keysOpenTheWindowsMenuAtTheFocusedControl();
    void escapeEndsTheDialog();
    void closeButtonEndsTheDialog();
};

// The QRect column carries x, y, width and height in dialog units, not pixels; the test converts
// it. The symbol is the widget's object name, by which the test finds it.
void MainWindowTest::controlsFollowTheTemplate_data() {
    QTest::addColumn<QString>("symbol");
    QTest::addColumn<QString>("className");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QRect>("dialogUnits");
    QTest::addColumn<QString>("accessibleName");
    // An edit has no caption to be announced by, so its accessible name is taken from the label
    // beside it, here "Event log:" without its colon.
    QTest::newRow("event log") << "IDC_EVENT_LOG"
                               << "EventLogView"
                               << "" << true << QRect(7, 116, 268, 169) << "Event log";
    QTest::newRow("command line") << "IDC_COMMAND_LINE"
                                  << "LongLineEdit"
                                  << "" << true << QRect(13, 28, 209, 14) << "Command line";
    QTest::newRow("browse") << "IDC_BROWSE"
                            << "QPushButton"
                            << "Browse..." << true << QRect(227, 28, 42, 14) << "Browse...";
    QTest::newRow("autostart") << "IDC_AUTO_START"
                               << "QCheckBox"
                               << "Run when I log in" << true << QRect(13, 52, 134, 18)
                               << "Run when I log in";
    QTest::newRow("start") << "IDC_START"
                           << "QPushButton"
                           << "Start and monitor" << true << QRect(7, 85, 73, 14)
                           << "Start and monitor";
    // The one control expected to be disabled when the dialog opens, as nothing is being monitored
    // yet.
    QTest::newRow("stop") << "IDC_STOP"
                          << "QPushButton"
                          << "Stop monitoring" << false << QRect(88, 85, 73, 14)
                          << "Stop monitoring";
    QTest::newRow("save") << "IDC_SAVE_SETTINGS"
                          << "QPushButton"
                          << "Save settings" << true << QRect(201, 53, 69, 14) << "Save settings";
}

// Runs once per control and checks it in the open dialog, so that whatever the dialog changes
// after building its controls is covered too.
void MainWindowTest::controlsFollowTheTemplate() {
    QFETCH(QString, symbol);
    QFETCH(QString, className);
    QFETCH(QString, text);
    QFETCH(bool, enabled);
    QFETCH(QRect, dialogUnits);
    QFETCH(QString, accessibleName);
    WidgetTestEnvironment environment;
    CBoltmenderDlg dialog({});
    RunModal(dialog, [&] {
        auto* control = dialog.findChild<QWidget*>(symbol);
        QVERIFY(control);
        // Compares the exact class and not an inherited one: a plain QLineEdit, or a class derived
        // from the expected one with its own Q_OBJECT, would fail.
        QCOMPARE(control->metaObject()->className(), className);
        QString shown;
        // At most one of these three casts succeeds, since the classes are unrelated, so the text
        // comes from the control's own kind.
        if (auto* button = qobject_cast<QAbstractButton*>(control)) shown = button->text();
        if (auto* edit = qobject_cast<LongLineEdit*>(control)) shown = edit->text();
        if (auto* log = qobject_cast<EventLogView*>(control)) shown = log->PlainText();
        // A caption may be broken over several lines to fit its button; with line breaks read as
        // spaces it still matches the single line in the table.
        QCOMPARE(shown.replace('\n', ' '), text);
        QCOMPARE(control->isEnabled(), enabled);
        QCOMPARE(control->accessibleName(), accessibleName);
        // Built from the dialog's font and not the application's, because the dialog may have been
        // given another one.
        const DialogUnits units(dialog.font());
        QCOMPARE(InWindow(*control), units.ToPixels(dialogUnits.x(), dialogUnits.y(),
                                                    dialogUnits.width(), dialogUnits.height()));
        dialog.reject();
    });
}

// The order of the steps matters: the initial focus is checked before anything moves it, the Tab
// walk starts from there, and Enter comes last because it presses a button.
void MainWindowTest::windowAndFocusFollowTheTemplate() {
    WidgetTestEnvironment environment;
    CBoltmenderDlg dialog({});
    RunModal(dialog, [&] {
        QCOMPARE(dialog.windowTitle(), QString("Boltmender Utility"));
        const DialogUnits units(dialog.font());
        QCOMPARE(dialog.size(), units.ToPixels(282, 292));
        // Equal minimum and maximum sizes are what keep the user from resizing the window.
        QCOMPARE(dialog.minimumSize(), dialog.maximumSize());
        const Qt::WindowFlags flags = dialog.windowFlags();
        // Qt::Dialog contains the Qt::Window bit, so testing that bit alone would accept a dialog.
        // Masking out the type and comparing the whole of it tells the two apart.
        QCOMPARE(flags & Qt::WindowType_Mask, Qt::Window);
        QCOMPARE(flags, WindowFlagsFor(FindDialogTemplate(IDD_MAIN)->style));
        QVERIFY(flags & Qt::WindowMinimizeButtonHint);
        QVERIFY(flags & Qt::WindowCloseButtonHint);
        QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
        QVERIFY(!dialog.windowIcon().isNull());
        for (const int size : {16, 32, 48}) {
            QVERIFY(dialog.windowIcon().availableSizes().contains(QSize(size, size)));
        }

        auto* log = dialog.findChild<EventLogView*>("IDC_EVENT_LOG");
        QCOMPARE(log->verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
        // Its lines wrap at its width: a line of many words takes several rows.
        const int start = log->CharacterCount();
        // Five characters a hundred times make 500 on one line without a break, so the last
        // character can lie below the first only if the line was wrapped.
        log->Append(QStringLiteral("word ").repeated(100));
        QVERIFY(log->CharacterRect(log->CharacterCount() - 1).top() >
                log->CharacterRect(start).top());
        QVERIFY(log->frameShape() != QFrame::NoFrame);
        auto* commandLine = dialog.findChild<LongLineEdit*>("IDC_COMMAND_LINE");
        QVERIFY(commandLine->HasFrame());
        QVERIFY(!commandLine->IsReadOnly());
        QStringList labels;
        // Object names are not unique here: both labels and the group box are called IDC_STATIC.
        // The widget type passed to findChildren is what separates them.
        for (QLabel* label : dialog.findChildren<QLabel*>("IDC_STATIC")) {
            labels << label->text();
            QCOMPARE(label->frameShape(), QFrame::NoFrame);
            QCOMPARE(label->focusPolicy(), Qt::NoFocus);
        }
        QCOMPARE(labels, QStringList({"Command line:", "Event log:"}));
        QCOMPARE(dialog.findChild<QGroupBox*>("IDC_STATIC")->title(), QString("Settings"));
        QVERIFY(dialog.findChild<QPushButton*>("IDC_START")->isDefault());
        // A window has one default button; a second one would make it unclear which Enter presses.
        for (const char* other : {"IDC_BROWSE", "IDC_STOP", "IDC_SAVE_SETTINGS"}) {
            QVERIFY(!dialog.findChild<QPushButton*>(other)->isDefault());
        }

        // The focus starts on the first control and Tab follows the template.
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(log));
        // IDC_STOP is missing because it is disabled and Tab skips disabled widgets. The sixth Tab
        // comes back to the log, where the walk began, which shows the chain is closed.
        const QStringList tabOrder = {"IDC_COMMAND_LINE", "IDC_BROWSE",        "IDC_AUTO_START",
                                      "IDC_START",        "IDC_SAVE_SETTINGS", "IDC_EVENT_LOG"};
        for (const QString& next : tabOrder) {
            // Each key goes to the widget that has the focus now, so every step starts where the
            // previous one ended. It also shows that neither edit keeps Tab for itself as text.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget()->objectName(), next);
        }

        // Enter in the command line presses the default button.
        bool pressed = false;
        connect(dialog.findChild<QPushButton*>("IDC_START"), &QPushButton::clicked, &dialog,
                [&pressed] { pressed = true; });
        commandLine->setFocus();
        // keyClick delivers the key before it returns, so the flag can be checked on the next line
        // without waiting.
        QTest::keyClick(commandLine, Qt::Key_Return);
        QVERIFY(pressed);
        dialog.reject();
    });
}

// The expected flags are spelled out by hand, independently of WindowFlagsFor. The rows differ by
// a few style bits each, so a failing row points at the bit that was misread.
void MainWindowTest::windowFlagsFollowTheDialogStyle_data() {
    using namespace dialog_style;
    QTest::addColumn<unsigned>("style");
    QTest::addColumn<Qt::WindowFlags>("flags");
    // Qt::CustomizeWindowHint switches off Qt's default title bar hints, which leaves just the
    // ones named. It is expected in every row; the fixed-size hint goes with kModalFrame.
    constexpr Qt::WindowFlags kFixedFrame =
        Qt::CustomizeWindowHint | Qt::MSWindowsFixedSizeDialogHint;
    constexpr Qt::WindowFlags kTitleAndClose =
        Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    // kAppWindow makes this a Qt::Window where the about box, without it, is a Qt::Dialog.
    // kCaption gives the title, kSystemMenu the menu and close button, and kMinimizeBox the
    // minimize button.
    QTest::newRow("main window") << (kCaption | kSystemMenu | kMinimizeBox | kModalFrame |
                                     kAppWindow)
                                 << (Qt::Window | kFixedFrame | kTitleAndClose |
                                     Qt::WindowMinimizeButtonHint);
    QTest::newRow("about box") << (kCaption | kSystemMenu | kModalFrame)
                               << (Qt::Dialog | kFixedFrame | kTitleAndClose);
    QTest::newRow("caption only") << (kCaption | kModalFrame)
                                  << (Qt::Dialog | kFixedFrame | Qt::WindowTitleHint);
    // The buttons live in the title bar: without it, or without the system
    // menu, there are none.
    QTest::newRow("no caption") << (kSystemMenu | kMinimizeBox | kModalFrame)
                                << (Qt::Dialog | kFixedFrame);
    // Has the caption but no system menu, so the minimize box is dropped as well. Without
    // kModalFrame the fixed-size hint is absent too.
    QTest::newRow("minimize box, no system menu")
        << (kCaption | kMinimizeBox | kAppWindow)
        << (Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
}

// Checks the conversion twice: first the function's result, then the flags a window really has
// after BuildDialog applied them.
void MainWindowTest::windowFlagsFollowTheDialogStyle() {
    QFETCH(unsigned, style);
    QFETCH(Qt::WindowFlags, flags);
    QCOMPARE(WindowFlagsFor(style), flags);
    // Qt keeps them as they are: none is added for consistency.
    QWidget window;
    // An empty control list is a valid template; only its style matters here.
    const DialogTemplate dialog{IDD_MAIN, "Flags", {kShellDialogFace, 8}, 100, 50, style, {}};
    BuildDialog(window, dialog);
    QCOMPARE(window.windowFlags(), flags);
}

// What the program's own templates never ask for: edits without a border or
// sideways scrolling, static texts with a mnemonic or a border, a named font.
void MainWindowTest::builderReadsTheBitsTheProgramsTemplatesLeaveOut() {
    using namespace control_style;
    // The order is part of the test: the second static text stands between "&Name:" and its edit,
    // so the search for the label's partner has to pass over it. The last edit stands below, with
    // no label beside it.
    constexpr ControlTemplate kControls[] = {
        {IDC_STATIC, ControlKind::Static, "&Name:", 5, 5, 40, 8, kBorder},
        {IDC_STATIC, ControlKind::Static, "Not a &mnemonic", 5, 15, 60, 8, kNoPrefix},
        {IDC_COMMAND_LINE, ControlKind::Edit, "", 50, 5, 100, 14,
         kAutoHorizontalScroll | kReadOnly | kTabStop},
        {IDC_EVENT_LOG, ControlKind::Edit, "", 5, 30, 150, 60,
         kMultiline | kAutoVerticalScroll | kAutoHorizontalScroll | kTabStop},
    };
    const DialogTemplate dialog{IDD_MAIN, "Bits", {"DejaVu Sans", 11}, 160, 100, 0, kControls};
    QWidget window;
    // The result follows the template's order. The two static texts share IDC_STATIC and are
    // therefore taken by index, while the edits have ids of their own and can be looked up.
    const std::vector<BuiltControl> controls = BuildDialog(window, dialog);
    QCOMPARE(window.font().family(), QString("DejaVu Sans"));
    QCOMPARE(window.font().pointSize(), 11);

    auto* mnemonic = qobject_cast<QLabel*>(controls[0].widget);
    auto* literal = qobject_cast<QLabel*>(controls[1].widget);
    auto* line = qobject_cast<LongLineEdit*>(FindControl(controls, IDC_COMMAND_LINE));
    auto* box = qobject_cast<QPlainTextEdit*>(FindControl(controls, IDC_EVENT_LOG));
    // The checks below dereference all four, so a control of the wrong class has to stop the test
    // here.
    QVERIFY(mnemonic && literal && line && box);
    // The mnemonic leads to the next control in tab order, past the static text.
    QCOMPARE(mnemonic->buddy(), static_cast<QWidget*>(line));
    QCOMPARE(mnemonic->frameShape(), QFrame::Box);
    // With kNoPrefix the ampersand is ordinary text, so there is no mnemonic and nothing for it to
    // lead to.
    QCOMPARE(literal->buddy(), nullptr);
    // An edit is named by its label, without the mnemonic and the colon;
    // one with no label beside it has no name.
    QCOMPARE(line->accessibleName(), QString("Name"));
    QCOMPARE(box->accessibleName(), QString());
    QCOMPARE(literal->accessibleName(), QString("Not a &mnemonic"));
    // A label's own name loses the ampersand but keeps the colon; only the name it lends to an
    // edit drops both.
    QCOMPARE(mnemonic->accessibleName(), QString("Name:"));
    QCOMPARE(literal->frameShape(), QFrame::NoFrame);
    QVERIFY(!line->HasFrame());
    QVERIFY(line->IsReadOnly());
    QCOMPARE(box->frameShape(), QFrame::NoFrame);
    // On a multi-line edit kAutoHorizontalScroll means that long lines run on sideways. The main
    // window's log wraps its lines instead.
    QCOMPARE(box->lineWrapMode(), QPlainTextEdit::NoWrap);
    // Scrolling along with the caret is separate from having a scroll bar: this edit asks for
    // kAutoVerticalScroll but for no bar, so none may show.
    QCOMPARE(box->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QVERIFY(!box->isReadOnly());

    // Qt's edits always scroll along with their caret; an edit that must not
    // is refused rather than built to behave otherwise.
    for (const unsigned style : {kBorder, kMultiline | kAutoHorizontalScroll}) {
        const ControlTemplate edit[] = {
            {IDC_EVENT_LOG, ControlKind::Edit, "", 0, 0, 10, 10, style}};
        const DialogTemplate refused{IDD_MAIN, "Refused", {kShellDialogFace, 8}, 20, 20, 0, edit};
        QWidget other;
        QVERIFY_THROWS_EXCEPTION(std::logic_error, BuildDialog(other, refused));
    }
}

// Builds the program's real template at several font sizes and compares each control with its
// converted template rectangle. The window is not shown, so this covers the builder's layout
// alone.
void MainWindowTest::layoutKeepsItsProportionsWithEveryFont() {
    const DialogTemplate& main = *FindDialogTemplate(IDD_MAIN);
    QList<QSizeF> proportions;
    for (const int pointSize : {7, 9, 14, 24}) {
        QWidget window;
        QFont font = QApplication::font();
        font.setPointSize(pointSize);
        // Set before BuildDialog, which measures its dialog units with the window's font; the
        // units below are made from the same font so that both sides agree.
        window.setFont(font);
        const std::vector<BuiltControl> controls = BuildDialog(window, main);
        const DialogUnits units(font);
        const QSize templateSize = units.ToPixels(main.width, main.height);
        QCOMPARE(window.width(), templateSize.width());
        // Only a window taller than the screen gives up height, and only the log's.
        const int givenUp = templateSize.height() - window.height();
        QVERIFY(givenUp >= 0);
        // Height is given up exactly when it has to be. With 600 pixels available and a title bar
        // of 20, a template 580 high keeps its height and one 581 high does not.
        QCOMPARE(givenUp > 0, templateSize.height() + TitleBarHeight(window) >
                                  window.screen()->availableGeometry().height());
        // Every control keeps its share of the window, to within a pixel's rounding.
        for (const BuiltControl& built : controls) {
            const QRect geometry = InWindow(*built.widget);
            const QRect share = units.ToPixels(built.control->x, built.control->y,
                                               built.control->width, built.control->height);
            QVERIFY(!share.isEmpty());
            // The log reaches from 116 to 285 of the template's 292 units, so shortening it lifts
            // its own bottom edge and moves nothing else. Adding the lost height back gives the
            // planned edge.
            const int shorter = built.control->id == IDC_EVENT_LOG ? givenUp : 0;
            // Left and bottom edges are compared but not the right one, because a static text may
            // have been widened to hold its text.
            QVERIFY(std::abs(geometry.x() - share.x()) <= 1);
            QVERIFY(std::abs(geometry.bottom() + shorter - share.bottom()) <= 1);
        }
        proportions << QSizeF(window.width(), window.height());
        // Sizes 14 and 24 are at least twice the first one, 7. Asking for 1.5 times its width
        // proves that the window scales while leaving room for rounded font metrics.
        if (pointSize >= 14) {
            QVERIFY(window.width() > proportions.first().width() * 1.5);
        }
    }
}

void MainWindowTest::staticTextsAreNeverNarrowerThanTheirTexts_data() {
    QTest::addColumn<QFont>("font");
    QTest::newRow("the desktop's font") << QApplication::font();
    // Every character as wide as the average: "Command line:" is 13 in 12's room.
    QTest::newRow("monospace") << QFont("DejaVu Sans Mono", 10);
    QTest::newRow("bold") << QFont("DejaVu Sans", 9, QFont::Bold);
}

// Checks the widening of labels, first on the real template with several fonts, then on a small
// template where neighbours limit it.
void MainWindowTest::staticTextsAreNeverNarrowerThanTheirTexts() {
    QFETCH(QFont, font);
    const DialogTemplate& main = *FindDialogTemplate(IDD_MAIN);
    QWidget window;
    window.setFont(font);
    const std::vector<BuiltControl> controls = BuildDialog(window, main);
    const DialogUnits units(window.font());
    for (const BuiltControl& built : controls) {
        // Selected by kind and not by id, because the group box also has the id IDC_STATIC but is
        // no QLabel.
        if (built.control->kind != ControlKind::Static) continue;
        const auto* label = static_cast<const QLabel*>(built.widget);
        const ControlTemplate& text = *built.control;
        const QRect planned = units.ToPixels(text.x, text.y, text.width, text.height);
        // Grown to the right only, by no more than the text needs.
        QCOMPARE(InWindow(*label).topLeft(), planned.topLeft());
        QCOMPARE(label->height(), planned.height());
        // The larger of plan and need: a label planned at 48 pixels whose text needs 52 becomes 52
        // wide, and one planned at 60 stays at 60.
        QCOMPARE(label->width(), std::max(planned.width(), label->sizeHint().width()));
        QVERIFY(label->fontMetrics().horizontalAdvance(label->text()) <= label->width());
        QVERIFY(InWindow(*label).right() < window.width());
    }

    // A control beside it on its line, or a group box's frame, is as far as it grows.
    using namespace control_style;
    // The first label is planned from 5 to 25 and the edit starts at 30, so it has five units to
    // grow into. The second is planned from 10 to 30 inside a group box that ends at 65, with
    // nothing beside it but the frame.
    constexpr ControlTemplate kCrowded[] = {
        {IDC_STATIC, ControlKind::Static, "A label far longer than its room", 5, 5, 20, 8, 0},
        {IDC_COMMAND_LINE, ControlKind::Edit, "", 30, 5, 60, 14,
         kAutoHorizontalScroll | kBorder | kTabStop},
        {IDC_STATIC, ControlKind::Static, "Another label far longer than its room", 10, 30, 20, 8,
         0},
        {IDC_STATIC, ControlKind::GroupBox, "Group", 5, 22, 60, 20, 0},
    };
    const DialogTemplate crowded{IDD_MAIN, "Crowded", {kShellDialogFace, 8}, 100, 50, 0, kCrowded};
    QWidget other;
    const std::vector<BuiltControl> built = BuildDialog(other, crowded);
    // QRect::right() is the last pixel inside the rectangle, so one more is the first pixel after
    // it: the label ends exactly where the edit begins.
    QCOMPARE(InWindow(*built[0].widget).right() + 1, InWindow(*built[1].widget).x());
    const QRect group = InWindow(*built[3].widget);
    // Wider than its planned 20 units, which shows that it did grow before the frame stopped it.
    QVERIFY(built[2].widget->width() > DialogUnits(other.font()).ToPixels(20, 8).width());
    QVERIFY(InWindow(*built[2].widget).right() < group.right());
    // The label inside the group's frame is the group's.
    QCOMPARE(built[2].widget->parentWidget(), built[3].widget);
}

void MainWindowTest::anOversizedWindowGivesUpTheLogsHeight() {
    // A font that makes the template taller than the offscreen screen.
    const QFont previous = QApplication::font();
    QFont big = previous;
    big.setPointSize(20);
    // This font applies to the whole process and has to be in place before the dialog is
    // constructed. It is put back at the end, since later tests measure with the default font; a
    // check that fails in the callback leaves only the callback, not this function.
    QApplication::setFont(big);
    WidgetTestEnvironment environment;
    CBoltmenderDlg dialog({});
    const DialogTemplate& main = *FindDialogTemplate(IDD_MAIN);
    RunModal(dialog, [&] {
        const DialogUnits units(dialog.font());
        const QSize planned = units.ToPixels(main.width, main.height);
        const QRect available = dialog.screen()->availableGeometry();
        // A precondition: if the template fitted this screen, the checks below would show nothing
        // about giving up height.
        QVERIFY(planned.height() > available.height());
        QCOMPARE(dialog.width(), planned.width());
        // The window with its title bar fills the available height exactly, so no more is taken
        // from the log than necessary.
        QCOMPARE(dialog.height() + TitleBarHeight(dialog), available.height());
        // Placed within the screen's height; its width is the template's, whatever the screen's.
        QVERIFY(dialog.geometry().top() >= available.top());
        QVERIFY(dialog.geometry().bottom() <= available.bottom());
        const int givenUp = planned.height() - dialog.height();
        for (const ControlTemplate& control : main.controls) {
            if (control.kind == ControlKind::Static) continue;  // may have grown
            const QWidget* widget = dialog.findChild<QWidget*>(
                QString::fromLatin1(ControlSymbolName(control.id).data()));
            QRect expected = units.ToPixels(control.x, control.y, control.width, control.height);
            // Only the log is shorter. A control that still has the id IDC_STATIC here is a group
            // box, and as it shares its object name with the labels, findChild may have returned
            // one of those; it is not compared.
            if (control.id == IDC_EVENT_LOG) {
                expected.setHeight(expected.height() - givenUp);
                QCOMPARE(InWindow(*widget), expected);
            } else if (control.id != IDC_STATIC) {
                QCOMPARE(InWindow(*widget), expected);
            }
        }
        dialog.reject();
    });
    QApplication::setFont(previous);
}

// Walks from the context menu to the About box and back. Each Later is queued before the action
// that opens the next window, so the step is already waiting even if that action does not return
// until the window is closed.
void MainWindowTest::contextMenuOpensTheAboutBox() {
    WidgetTestEnvironment environment;
    CBoltmenderDlg dialog({});
    // Filled in by the callbacks and compared after RunModal returns. They are declared out here
    // because deferred callbacks hold references to them and may run after the callback that
    // queued them has ended.
    QStringList menuTexts;
    QString aboutTitle;
    QStringList aboutTexts;
    Qt::WindowFlags aboutFlags;
    bool aboutIconShown = false;
    RunModal(dialog, [&] {
        // Right of the Stop button there are no controls: the window's own menu opens.
        const DialogUnits units(dialog.font());
        // Stop covers 88 to 161 across and 85 to 99 down, the Save button ends at 67 and the log
        // starts at 116, so the point 220, 92 hits none of them.
        const QPoint empty = units.ToPixels(220, 92, 1, 1).topLeft();
        Later([&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            QVERIFY(menu);
            for (QAction* action : menu->actions()) {
                menuTexts << (action->isSeparator() ? QString("-") : action->text());
            }
            Later([&] {
                // The About box is found by its title and not by a pointer, since the test has no
                // access to the object the dialog creates.
                QWidget* about = WaitForWindow("About Boltmender Utility");
                QVERIFY(about);
                aboutTitle = about->windowTitle();
                for (QLabel* label : about->findChildren<QLabel*>()) {
                    if (!label->text().isEmpty()) aboutTexts << label->text();
                }
                aboutFlags = about->windowFlags();
                // The icon is shown by a label without text, which is why the loop above leaves
                // that label out and this one looks for it.
                for (QLabel* label : about->findChildren<QLabel*>()) {
                    if (label->text().isEmpty()) aboutIconShown = !label->pixmap().isNull();
                }
                auto* ok = about->findChild<QPushButton*>("IDOK");
                QVERIFY(ok && ok->isDefault());
                ok->click();
                // Queued rather than called directly, so that the About box can finish closing
                // before the dialog below it ends.
                Later([&] { dialog.reject(); });
            });
            // About is the last entry, as the comparison of the menu's texts confirms. Triggering
            // an action from code does not close its menu, so that is done separately.
            menu->actions().last()->trigger();
            menu->close();
        });
        // The event needs the point twice: relative to the dialog that receives it and in screen
        // coordinates.
        QContextMenuEvent event(QContextMenuEvent::Mouse, empty, dialog.mapToGlobal(empty));
        QApplication::sendEvent(&dialog, &event);
    });
    QCOMPARE(menuTexts, QStringList({"Mi&nimize", "&Close", "-", "&About Boltmender..."}));
    QCOMPARE(aboutTitle, QString("About Boltmender Utility"));
    QVERIFY(aboutTexts.contains("Boltmender Utility"));
    // The version is the project's; the copyright and the licence are those of LICENSE.
    QVERIFY2(aboutTexts.contains(
                 QString("Version %1, (C) 2026 Fenwyk, MIT License").arg(kProductVersion)),
             qPrintable(aboutTexts.join(" | ")));
    // Together with the two checks above, a count of two means there is no further text in the
    // box.
    QCOMPARE(aboutTexts.size(), 2);
    // A dialog of the main window's, with a close button and nothing else.
    QCOMPARE(aboutFlags & Qt::WindowType_Mask, Qt::Dialog);
    QCOMPARE(aboutFlags, WindowFlagsFor(FindDialogTemplate(IDD_ABOUT)->style));
    QVERIFY(aboutFlags & Qt::WindowCloseButtonHint);
    QVERIFY(!(aboutFlags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
    QVERIFY(aboutIconShown);
}

// Four controls with two keys each give eight rows, every one named after its key and control.
void MainWindowTest::keysOpenTheWindowsMenuAtTheFocusedControl_data() {
    QTest::addColumn<QString>("focused");
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    // The edits first: they have context menus of their own for the mouse.
    for (const char* focused :
         {"IDC_EVENT_LOG", "IDC_COMMAND_LINE", "IDC_START", "IDC_AUTO_START"}) {
        QTest::addRow("Shift+F10 in %s", focused)
            << focused << int(Qt::Key_F10) << Qt::KeyboardModifiers(Qt::ShiftModifier);
        QTest::addRow("Menu in %s", focused)
            << focused << int(Qt::Key_Menu) << Qt::KeyboardModifiers(Qt::NoModifier);
    }
}

void MainWindowTest::keysOpenTheWindowsMenuAtTheFocusedControl() {
    QFETCH(QString, focused);
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    WidgetTestEnvironment environment;
    CBoltmenderDlg dialog({});
    QStringList menuTexts;
    QPoint menuAt;
    QRect controlOnScreen;
    RunModal(dialog, [&] {
        auto* control = dialog.findChild<QWidget*>(focused);
        control->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), control);
        // Taken in screen coordinates while the dialog is open, because the menu is a window of
        // its own and its pos() is a screen position.
        controlOnScreen = QRect(control->mapToGlobal(QPoint()), control->size());
        Later([&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            // A plain condition and not QVERIFY, which would leave the callback before the
            // dialog's end is queued. If no menu opens, the list stays empty and the comparison at
            // the end fails.
            if (menu) {
                for (QAction* action : menu->actions()) {
                    menuTexts << (action->isSeparator() ? QString("-") : action->text());
                }
                menuAt = menu->pos();
                menu->close();
            }
            Later([&] { dialog.reject(); });
        });
        // Sent only after the callback above is queued, since the key may open the menu and not
        // return until it is closed.
        QTest::keyClick(control, Qt::Key(key), modifiers);
    });
    QCOMPARE(menuTexts, QStringList({"Mi&nimize", "&Close", "-", "&About Boltmender..."}));
    QVERIFY2(controlOnScreen.contains(menuAt),
             qPrintable(QString("the menu opened at %1, %2").arg(menuAt.x()).arg(menuAt.y())));
}

// There is no reject() here: the key itself has to end RunModal, which returns the dialog's
// result.
void MainWindowTest::escapeEndsTheDialog() {
    WidgetTestEnvironment environment;
    CBoltmenderDlg dialog({});
    const int result = RunModal(dialog, [&] {
        // Also from the event log box, which has the focus first.
        auto* log = dialog.findChild<EventLogView*>("IDC_EVENT_LOG");
        log->setFocus();
        // Sent to the log and not to the dialog, so it also shows that the edit lets Escape
        // through to its window.
        QTest::keyClick(log, Qt::Key_Escape);
    });
    QCOMPARE(result, IDCANCEL);
    QVERIFY(!dialog.isVisible());
}

// Closing the window has to give the same result as Escape, so that callers see one kind of
// cancel.
void MainWindowTest::closeButtonEndsTheDialog() {
    WidgetTestEnvironment environment;
    CBoltmenderDlg dialog({});
    const int result = RunModal(dialog, [&] { dialog.close(); });
    QCOMPARE(result, IDCANCEL);
    QVERIFY(!dialog.isVisible());
}

// Supplies main(), which creates the QApplication and runs the slots. The moc output is included
// after it because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
