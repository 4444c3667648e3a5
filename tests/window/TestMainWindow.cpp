// The conversion window as it opens: its controls in both languages, its look,
// its placement, the console taking drops, and closing it.

#include "app/MenuBar1.h"
#include "conversion/main.h"
#include "DropActions.h"
#include "settings/ResourcesFolder.h"
#include "TestFiles.h"
#include "widgets/WindowControls.h"
#include "WindowDriver.h"

#include <QAccessible>
#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QMenuBar>
#include <QMimeData>
#include <QScreen>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QtTest>

using namespace tq::test;

namespace {

// Names in the depth-first order of the object tree, so a nested control comes right after its
// parent: im follows OutputField, txt follows Rectangle1, lchem follows Rectangle2.
// creationOrderIsChildOrder uses the list both as a filter and as the expected result, so a
// control added, moved or reparented must be changed here too.
const QStringList creationOrder = {"WinShell",   "OutputField", "im",       "nfo",  "btnopt",
                                   "bar",        "Timer1",      "droplst",  "Rad1", "lbenc",
                                   "Rad2",       "Rectangle1",  "txt",      "Rad3", "btndest",
                                   "Rectangle2", "lchem",       "btnadest", "wsize"};

// Every control through its accessor, by name.
QObject* control(const tq::main& w, const QString& name)
{
    // Each entry calls the real accessor, so a lookup also tests that the accessor returns the
    // object of that name. The values are plain QObject pointers because Timer1 is no widget;
    // callers that need a widget cast the result.
    const QHash<QString, QObject*> byName = {{"WinShell", w.WinShell()},
                                             {"OutputField", w.OutputField()},
                                             {"im", w.im()},
                                             {"nfo", w.nfo()},
                                             {"btnopt", w.btnopt()},
                                             {"bar", w.bar()},
                                             {"Timer1", w.Timer1()},
                                             {"droplst", w.droplst()},
                                             {"Rad1", w.Rad1()},
                                             {"lbenc", w.lbenc()},
                                             {"Rad2", w.Rad2()},
                                             {"Rectangle1", w.Rectangle1()},
                                             {"txt", w.txt()},
                                             {"Rad3", w.Rad3()},
                                             {"btndest", w.btndest()},
                                             {"Rectangle2", w.Rectangle2()},
                                             {"lchem", w.lchem()},
                                             {"btnadest", w.btnadest()},
                                             {"wsize", w.wsize()}};
    // An unknown name gives null, as does an accessor that returns null, so callers check the
    // result before using it.
    return byName.value(name);
}

// A widget's rectangle in the coordinates of its top-level window, whatever its parent. txt, for
// example, is a child of Rectangle1, which starts at -5,61; the expected 0,63 for txt is therefore
// 5,2 inside its parent.
QRect inWindow(const QWidget* widget)
{
    return {widget->mapTo(widget->window(), QPoint(0, 0)), widget->size()};
}

// Only labels and buttons have a text here. Any other widget gives an empty string, which is why
// the rows for the console, the bar, the list and the canvases expect "".
QString textOf(const QWidget* widget)
{
    if (const auto* label = qobject_cast<const QLabel*>(widget))
        return label->text();
    if (const auto* button = qobject_cast<const QAbstractButton*>(widget))
        return button->text();
    return {};
}

// The console is disabled for the user (no typing, no selecting) although it
// stays enabled for drops.
bool enabledForUser(const QWidget* widget)
{
    // The console counts as enabled when either typing or some interaction with its text is
    // possible. consoleAndBandsLook requires it to be read-only, so the true expected for
    // OutputField has to come from its interaction flags.
    if (const auto* console = qobject_cast<const tq::ConsoleTextArea*>(widget))
        return !console->isReadOnly() || console->textInteractionFlags() != Qt::NoTextInteraction;
    return widget->isEnabled();
}

// The window with what its console reports recorded instead of handled: the window's own
// handlers are disconnected, so that a drop starts no batch.
class RecordingWindow : public tq::main
{
public:
    // Tests create this window directly on the stack instead of opening it through m_driver, so it
    // lives only as long as the test function.
    RecordingWindow() : tq::main(tq::Environment())
    {
        Open();
        // Cuts every connection from the console to this window. It has to come before the two
        // connects below: they use this window as their context object and would be cut as well.
        OutputField()->disconnect(this);
        connect(OutputField(), &tq::ConsoleTextArea::dragOver, this,
                [this](const QPoint&, const QList<QUrl>& items, Qt::DropAction) {
                    // One entry is added for each dragOver signal, not for each file, so an enter
                    // followed by a move leaves two entries with the same URLs.
                    draggedOver.append(items);
                });
        connect(OutputField(), &tq::ConsoleTextArea::dropped, this,
                [this](const QList<QUrl>& items) { dropped.append(items); });
    }

    // One inner list for each signal received, in order of arrival. An empty outer list means that
    // the console reported nothing.
    QList<QList<QUrl>> draggedOver;
    QList<QList<QUrl>> dropped;
};

// Delivers a drag and a drop at a window position the way the toolkit routes
// them: to the widget under the point, or the nearest parent taking drops.
struct DropOutcome
{
    // The widget the events were sent to, or null when nothing under the point takes drops. It is
    // also set when that widget then refuses the drag, which lets a test tell a refusal from a
    // missed target.
    QWidget* target = nullptr;
    bool dragAccepted = false;
    bool dropAccepted = false;
    Qt::DropAction dropAction = Qt::IgnoreAction; // what the drag source is told
};

// Sends enter, move and drop straight to the widget, without the platform's drag loop, so no
// pointer or drag source is needed. The data stays the caller's and has to outlive the call.
DropOutcome dragAndDrop(QWidget* window, QPoint atWindow, QMimeData* data,
                        Qt::DropActions offered = Qt::CopyAction)
{
    DropOutcome outcome;
    // childAt gives the deepest visible child under the point, and null where the window itself is
    // bare.
    QWidget* widget = window->childAt(atWindow);
    if (!widget)
        widget = window;
    // Climbs from that child to the first widget that accepts drops and stops at the window at the
    // latest. The test after the loop is needed because the window may not accept drops either.
    while (widget && !widget->isWindow() && !widget->acceptDrops())
        widget = widget->parentWidget();
    if (!widget || !widget->acceptDrops())
        return outcome;
    outcome.target = widget;
    // Drag events carry positions relative to the widget that receives them, so the window
    // position is converted once for all three.
    const QPoint local = widget->mapFrom(window, atWindow);

    QDragEnterEvent enter(local, offered, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &enter);
    // sendEvent returns after the handlers have run, so the answer can be read from the event at
    // once.
    outcome.dragAccepted = enter.isAccepted();
    // A refused enter ends the drag as it would for a user: neither move nor drop is sent, and the
    // outcome keeps its defaults of false and IgnoreAction.
    if (!outcome.dragAccepted)
        return outcome;
    QDragMoveEvent move(local, offered, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &move);
    QDropEvent drop(QPointF(local), offered, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &drop);
    outcome.dropAccepted = drop.isAccepted();
    // A drop event still carries an action when nobody accepted it, so the action counts only for
    // an accepted drop.
    outcome.dropAction = drop.isAccepted() ? drop.dropAction() : Qt::IgnoreAction;
    return outcome;
}

// "" when both pictures have the same pixels, else where they first differ.
QString firstDifference(const QImage& seen, const QImage& expected)
{
    // Checked first so that the loops, which run over the size of seen, never read outside
    // expected.
    if (seen.size() != expected.size())
        return QStringLiteral("sizes differ");
    // Goes row by row, so the difference reported is the topmost one and, within its row, the
    // leftmost.
    for (int y = 0; y < seen.height(); ++y) {
        for (int x = 0; x < seen.width(); ++x) {
            // A QColor made from a pixel value ignores its alpha, so only red, green and blue are
            // compared.
            if (QColor(seen.pixel(x, y)) != QColor(expected.pixel(x, y)))
                return QStringLiteral("at %1,%2: %3 instead of %4")
                    .arg(x)
                    .arg(y)
                    .arg(QColor(seen.pixel(x, y)).name(), QColor(expected.pixel(x, y)).name());
        }
    }
    return {};
}

} // namespace

// Sets up one folder of resources and one driver for the whole run, then opens a new window for
// each test or data row and destroys the shared one after it. Tests that look at raw drags and
// drops use RecordingWindow instead of the driver. Rows may run alone or in any selection, so each
// leaves img.png as it found it.
class TestMainWindow : public QObject
{
    Q_OBJECT

    QTemporaryDir m_resources;
    // Created only in initTestCase, once the folder is known to be valid, and released in
    // cleanupTestCase while the folder still exists.
    QScopedPointer<WindowDriver> m_driver;

    // Replaces img.png in the resources folder. A null array means no file at all, while bytes
    // that are no picture are still written; hintPicture needs both cases.
    void setImg(const QByteArray& bytes)
    {
        // The result is ignored on purpose: at the first call, or after a row without a picture,
        // there is no file to remove.
        QFile::remove(m_resources.filePath("img.png"));
        if (!bytes.isNull())
            QVERIFY(writeFileBytes(m_resources.filePath("img.png"), bytes));
        // Comes after the file has changed. All rows run in one process, and hintPicture depends
        // on the next window showing the new file rather than the previous row's.
        tq::forgetImg();
    }

    // Reads the picture from the source tree named by TQ_SOURCE_DIR, not from the temporary
    // folder, so it is still at hand after setImg has removed or overwritten the copy.
    static QByteArray artwork()
    {
        return fileBytes(qEnvironmentVariable("TQ_SOURCE_DIR") + "/Resources/img.png");
    }

private slots:
    // A failure here stops the run before any test function, so the tests can rely on the folder,
    // the artwork and the driver without checking them again.
    void initTestCase()
    {
        QVERIFY(m_resources.isValid());
        QVERIFY2(!artwork().isEmpty(), "Resources/img.png of the source tree is needed");
        m_driver.reset(new WindowDriver(m_resources.path()));
        setImg(artwork());
    }

    // Qt Test calls this after every test function and every data row, failed ones included, so no
    // window state passes to the next. It also runs where no shared window is left, as after
    // sharedInstance.
    void cleanup() { tq::main::destroyInstance(); }

    void cleanupTestCase() { m_driver.reset(); }

    void controlsAfterOpening_data()
    {
        QTest::addColumn<bool>("french");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("kind");
        QTest::addColumn<QRect>("geometry");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("visible");
        QTest::addColumn<bool>("enabled");

        // One control in both languages. Apart from the text, only the left edge differs between
        // them, so a full rectangle is kept for French and a single number for English.
        struct Row
        {
            const char* name;
            const char* kind;
            // In window coordinates, as inWindow returns them, even for controls nested in another
            // one.
            QRect french;
            int englishLeft;
            const char* frenchText;
            const char* englishText;
            bool visible;
            bool enabled;
        };
        // Seventeen controls, giving 34 test rows over the two languages. WinShell and Timer1 are
        // left out; creationOrderIsChildOrder covers them.
        const Row rows[] = {
            // The console's text can be selected and copied, not typed into.
            {"OutputField", "QPlainTextEdit", {0, 83, 506, 158}, 0, "", "", true, true},
            {"im", "tq::Canvas", {190, 112, 127, 100}, 190, "", "", true, true},
            {"nfo",
             "QLabel",
             {109, 253, 289, 19},
             109,
             "Opération terminée !",
             "Done!",
             false,
             true},
            {"btnopt", "QPushButton", {443, 6, 52, 18}, 428, "option", "option", true, false},
            {"bar", "QProgressBar", {0, 241, 506, 11}, 0, "", "", true, true},
            {"droplst", "QListWidget", {-1, 278, 507, 51}, -1, "", "", true, true},
            {"Rad1",
             "QRadioButton",
             {154, 6, 97, 20},
             139,
             "MP4 (h.264)",
             "MP4 (h.264)",
             true,
             true},
            {"lbenc",
             "QLabel",
             {13, 6, 136, 20},
             13,
             "Format d'encodage :",
             "Encoding format :",
             true,
             true},
            {"Rad2",
             "QRadioButton",
             {310, 6, 125, 20},
             295,
             "APPLE VURirUvi",
             "APPLE VURirUvi",
             true,
             true},
            {"Rectangle1", "tq::FilledRectangle", {-5, 61, 518, 22}, -5, "", "", true, true},
            {"txt",
             "QLabel",
             {0, 63, 506, 15},
             0,
             "Déposer votre fichier à convertir ci-dessous :",
             "Drop your file below :",
             true,
             true},
            {"Rad3", "QRadioButton", {261, 6, 43, 20}, 246, "DV", "DV", true, true},
            {"btndest",
             "QPushButton",
             {13, 31, 99, 22},
             13,
             "Destination...",
             "Destination...",
             true,
             true},
            {"Rectangle2", "tq::FilledRectangle", {120, 31, 345, 22}, 120, "", "", true, true},
            {"lchem",
             "QLabel",
             {124, 35, 341, 13},
             124,
             "Identique au(x) fichier(s)",
             "Same as destination(s) file(s)",
             true,
             true},
            {"btnadest", "QPushButton", {473, 31, 22, 22}, 473, "X", "X", true, false},
            {"wsize", "tq::Canvas", {530, 74, 63, 17}, 530, "", "", true, true},
        };
        for (const bool french : {true, false}) {
            for (const Row& row : rows) {
                QRect geometry = row.french;
                // moveLeft keeps the width. For btnopt, 443,6 52 x 18 becomes 428,6 52 x 18 in
                // English: 15 pixels to the left, the same shift as for the three format buttons.
                if (!french)
                    geometry.moveLeft(row.englishLeft);
                // The row names become "fr btnopt" or "en btnopt", so one control can be run alone
                // from the command line. The texts are read as UTF-8 because of their accents.
                QTest::addRow("%s %s", french ? "fr" : "en", row.name)
                    << french << QString(row.name) << QByteArray(row.kind) << geometry
                    << QString::fromUtf8(french ? row.frenchText : row.englishText) << row.visible
                    << row.enabled;
            }
        }
    }

    void controlsAfterOpening()
    {
        QFETCH(bool, french);
        QFETCH(QString, name);
        QFETCH(QByteArray, kind);
        QFETCH(QRect, geometry);
        QFETCH(QString, text);
        QFETCH(bool, visible);
        QFETCH(bool, enabled);

        tq::main& window = m_driver->open(french);
        auto* widget = qobject_cast<QWidget*>(control(window, name));
        QVERIFY2(widget, qPrintable(name));
        QCOMPARE(widget->objectName(), name);
        // inherits accepts the class itself or any base class by name, so OutputField, a
        // tq::ConsoleTextArea, passes as QPlainTextEdit.
        QVERIFY2(widget->inherits(kind), widget->metaObject()->className());
        QCOMPARE(inWindow(widget), geometry);
        QCOMPARE(textOf(widget), text);
        // Asks whether the widget would show if the window did, without regard to clipping.
        // droplst and wsize therefore count as visible although they lie outside the content area,
        // and only nfo is hidden.
        QCOMPARE(widget->isVisibleTo(&window), visible);
        QCOMPARE(enabledForUser(widget), enabled);
        QVERIFY(widget->toolTip().isEmpty());
    }

    void creationOrderIsChildOrder()
    {
        tq::main& window = m_driver->open(true);
        QStringList walked;
        // findChildren walks depth first, in creation order.
        for (QObject* child : window.findChildren<QObject*>()) {
            // Leaves out objects that are not in the list, such as the viewport and scroll bars Qt
            // creates inside the console.
            if (creationOrder.contains(child->objectName()))
                walked << child->objectName();
        }
        QCOMPARE(walked, creationOrder);
        for (const QString& name : creationOrder)
            QVERIFY2(control(window, name), qPrintable(name));
        // The walk alone can't tell a first child from a following sibling, so the three nestings
        // are checked directly.
        QCOMPARE(window.txt()->parentWidget(), window.Rectangle1());
        QCOMPARE(window.lchem()->parentWidget(), window.Rectangle2());
        QCOMPARE(window.im()->parentWidget(), window.OutputField());
    }

    void windowProperties()
    {
        tq::main& window = m_driver->open(false);
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(window.windowTitle(), QStringLiteral("-= Trevalo Quelvane =-"));
        QCOMPARE(window.size(), QSize(506, 274));
        // Equal minimum, maximum and current sizes mean that the user can't resize the window.
        QCOMPARE(window.minimumSize(), QSize(506, 274));
        QCOMPARE(window.maximumSize(), QSize(506, 274));
        const Qt::WindowFlags flags = window.windowFlags();
        QVERIFY(flags.testFlag(Qt::WindowMinimizeButtonHint));
        QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
        QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
        // The menu bar holds nothing and takes no room in the content area.
        QVERIFY(tq::MenuBar1::shared().actions().isEmpty());
        QVERIFY(window.findChildren<QMenuBar*>().isEmpty());
        // droplst and wsize lie outside the content area.
        QVERIFY(!window.rect().intersects(inWindow(window.droplst())));
        // The content area is 506 x 274. droplst starts at y 278, below it, and wsize at x 530, to
        // its right.
        QVERIFY(!window.rect().intersects(inWindow(window.wsize())));
    }

    void initialState()
    {
        tq::main& window = m_driver->open(true);
        QVERIFY(window.Rad1()->isChecked());
        QVERIFY(!window.Rad2()->isChecked());
        QVERIFY(!window.Rad3()->isChecked());
        QCOMPARE(window.bar()->value(), 0);
        QCOMPARE(window.bar()->maximum(), 100);
        // Idle when the window opens; consoleDragReachesTheWindow shows that a drag over the
        // console starts it.
        QVERIFY(window.Timer1()->isSingleShot());
        QCOMPARE(window.Timer1()->interval(), 500);
        QVERIFY(!window.Timer1()->isActive());
        QCOMPARE(window.droplst()->count(), 0);
        QVERIFY(window.OutputField()->toPlainText().isEmpty());

        QVERIFY(!window.engine()->running());
        QVERIFY(!window.engine()->processing());
        QVERIFY(window.engine()->encodeArguments().isEmpty());
        QVERIFY(!window.engine()->encoding());
        QVERIFY(window.engine()->queue().isEmpty());
        QCOMPARE(window.engine()->progress().Total(), 0.0);
        QCOMPARE(window.engine()->progress().Time(), 0.0);
        QVERIFY(window.lbtmp.isEmpty());
        // Goes with Rad1, the MP4 button, being the one checked at the start.
        QCOMPARE(window.mode, QStringLiteral("mp4"));
        QVERIFY(window.isBtn);
        QVERIFY(!window.newdest);
        QCOMPARE(window.WsizeInt, 0);
        QVERIFY(window.INIoption.isEmpty());
        QCOMPARE(window.level, 0);

        // The three format buttons form one exclusive group.
        QTest::mouseClick(window.Rad3(), Qt::LeftButton, {}, QPoint(5, 10));
        QVERIFY(window.Rad3()->isChecked());
        QVERIFY(!window.Rad1()->isChecked());
    }

    void fontsAndColours_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("pixelSize"); // 0: the interface font's default size
        QTest::addColumn<bool>("bold");
        QTest::addColumn<int>("role");
        QTest::addColumn<QColor>("colour");

        // The roles are kept as int to fit the column, with -1 for controls whose colour isn't
        // checked; the invalid QColor in those rows is never compared.
        const int text = QPalette::WindowText;
        const int button = QPalette::ButtonText;
        QTest::newRow("OutputField")
            << "OutputField" << 0 << false << int(QPalette::Text) << QColor(255, 255, 255);
        QTest::newRow("nfo") << "nfo" << 0 << true << text << QColor(57, 139, 31);
        QTest::newRow("btnopt") << "btnopt" << 10 << true << button << QColor(0, 0, 0);
        QTest::newRow("droplst") << "droplst" << 0 << false << -1 << QColor();
        QTest::newRow("Rad1") << "Rad1" << 0 << false << -1 << QColor();
        QTest::newRow("Rad2") << "Rad2" << 0 << false << -1 << QColor();
        QTest::newRow("Rad3") << "Rad3" << 0 << false << -1 << QColor();
        QTest::newRow("lbenc") << "lbenc" << 0 << true << text << QColor(0, 0, 0);
        QTest::newRow("txt") << "txt" << 12 << true << text << QColor(255, 255, 255);
        QTest::newRow("btndest") << "btndest" << 12 << true << button << QColor(0, 0, 0);
        QTest::newRow("lchem") << "lchem" << 11 << false << text << QColor(123, 123, 123);
        QTest::newRow("btnadest") << "btnadest" << 12 << false << button << QColor(0, 0, 0);
    }

    void fontsAndColours()
    {
        QFETCH(QString, name);
        QFETCH(int, pixelSize);
        QFETCH(bool, bold);
        QFETCH(int, role);
        QFETCH(QColor, colour);

        tq::main& window = m_driver->open(true);
        auto* widget = qobject_cast<QWidget*>(control(window, name));
        QVERIFY(widget);
        const QFont font = widget->font();
        // These are the families asked for. The check after it looks at the family actually found
        // on this machine, so the test needs one of them installed.
        QCOMPARE(font.families(), tq::InterfaceFamilies());
        // Drawn in that family indeed, not in a substitute.
        QVERIFY2(tq::InterfaceFamilies().contains(QFontInfo(font).family()),
                 qPrintable(QFontInfo(font).family()));
        QCOMPARE(font.bold(), bold);
        // A size of 0 in the row stands for InterfaceDefaultSize, so a change of the default
        // doesn't touch the rows.
        QCOMPARE(font.pixelSize(), pixelSize ? pixelSize : tq::InterfaceDefaultSize);
        if (role >= 0)
            QCOMPARE(widget->palette().color(QPalette::Active, QPalette::ColorRole(role)), colour);
    }

    // Screen readers name the controls that show no readable text, in the window's language.
    void accessibleNames_data()
    {
        QTest::addColumn<bool>("french");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("spoken");

        QTest::newRow("fr OutputField") << true << "OutputField"
                                        << "Console de l'encodeur : déposer les vidéos ici";
        QTest::newRow("fr bar") << true << "bar"
                                << "Progression de l'encodage";
        QTest::newRow("fr im") << true << "im"
                               << "Déposer les vidéos sur la console";
        QTest::newRow("fr btnadest") << true << "btnadest"
                                     << "Effacer la destination";
        QTest::newRow("en OutputField") << false << "OutputField"
                                        << "Encoder console: drop videos here";
        QTest::newRow("en bar") << false << "bar"
                                << "Encoding progress";
        QTest::newRow("en im") << false << "im"
                               << "Drop videos on the console";
        QTest::newRow("en btnadest") << false << "btnadest"
                                     << "Clear the destination";
    }

    void accessibleNames()
    {
        QFETCH(bool, french);
        QFETCH(QString, name);
        QFETCH(QString, spoken);
        tq::main& window = m_driver->open(french);
        auto* widget = qobject_cast<QWidget*>(control(window, name));
        QVERIFY(widget);
        // The interface belongs to Qt's accessibility cache and must not be deleted here.
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
        QVERIFY(accessible);
        QCOMPARE(accessible->text(QAccessible::Name), spoken);
    }

    void consoleAndBandsLook()
    {
        tq::main& window = m_driver->open(true);
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        tq::ConsoleTextArea* console = window.OutputField();
        QCOMPARE(console->frameShape(), QFrame::NoFrame);
        QCOMPARE(console->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        QCOMPARE(console->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        QVERIFY(console->isReadOnly());
        QCOMPARE(console->focusPolicy(), Qt::StrongFocus); // its text is selected from the keys too
        QCOMPARE(window.im()->focusPolicy(), Qt::NoFocus);
        QCOMPARE(window.wsize()->focusPolicy(), Qt::NoFocus);

        // What the user sees: black console, band black with a grey bottom edge
        // and white text, light grey destination box with dark grey border.
        const QImage shot = window.grab().toImage();
        // A point on the bare console, which starts at y 83, well to the left of im at x 190.
        QCOMPARE(QColor(shot.pixel(20, 100)), QColor(0, 0, 0));
        QCOMPARE(QColor(shot.pixel(20, 61)), QColor(0, 0, 0));
        // The last row of Rectangle1: it starts at y 61 and is 22 high, and 61 + 22 - 1 = 82.
        QCOMPARE(QColor(shot.pixel(20, 82)), QColor(140, 140, 140));
        // Inside Rectangle2 but also inside the box of lchem, 176 pixels right of where its text
        // starts; a much longer text could put a letter on this pixel.
        QCOMPARE(QColor(shot.pixel(300, 40)), QColor(235, 235, 235));
        // The border is sampled on the top edge here, then on the left one at x 120 and the right
        // one at 120 + 345 - 1 = 464.
        QCOMPARE(QColor(shot.pixel(300, 31)), QColor(82, 82, 82));
        QCOMPARE(QColor(shot.pixel(120, 45)), QColor(82, 82, 82));
        QCOMPARE(QColor(shot.pixel(464, 45)), QColor(82, 82, 82));
        bool whiteTextOnBand = false;
        // Row 70 runs through the box of txt, y 63 to 77. The band is black there, so a light
        // pixel can only come from the letters; the scan stops at the first one.
        for (int x = 0; x < 506 && !whiteTextOnBand; ++x)
            whiteTextOnBand = QColor(shot.pixel(x, 70)).lightness() > 200;
        QVERIFY(whiteTextOnBand);
    }

    void hintPicture_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<bool>("drawn");

        QTest::newRow("img.png present") << artwork() << true;
        // A null array, so setImg leaves no file behind.
        QTest::newRow("img.png missing") << QByteArray() << false;
        QTest::newRow("img.png unreadable") << QByteArray("not a picture") << false;
    }

    void hintPicture()
    {
        QFETCH(QByteArray, file);
        QFETCH(bool, drawn);
        setImg(file);
        // Runs on every way out, including the early return of a failed check, so that later tests
        // find the artwork again.
        auto restore = qScopeGuard([this] { setImg(artwork()); });
        // A picture missing or damaged is no fault of the user's: nothing is printed.
        QTest::failOnWarning(QRegularExpression(".*"));

        tq::main& window = m_driver->open(true);
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Both pictures are brought to the same format before they are compared, so that only
        // their content can differ.
        const QImage seen =
            window.grab(inWindow(window.im())).toImage().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(seen.size(), QSize(127, 100));
        if (drawn) {
            // Unscaled, from the top-left corner: the very pixels of the file.
            QImage expected = QImage::fromData(file).convertToFormat(QImage::Format_RGB32);
            QCOMPARE(window.im()->backdrop().size(), QSize(127, 100));
            QCOMPARE(firstDifference(seen, expected), QString());
        } else {
            // A missing and a damaged file have to end alike: no backdrop, and plain black where
            // im lies.
            QVERIFY(window.im()->backdrop().isNull());
            QImage black(seen.size(), QImage::Format_RGB32);
            black.fill(Qt::black);
            QCOMPARE(firstDifference(seen, black), QString());
        }
    }

    void dropReachesConsole_data()
    {
        QTest::addColumn<QPoint>("position"); // window coordinates

        // Inside the console, which covers y 83 to 240, and left of im, which covers x 190 to 316.
        QTest::newRow("on the console") << QPoint(40, 200);
        // The middle of im: 190 + 63 = 253 and 112 + 50 = 162.
        QTest::newRow("on the hint picture") << QPoint(253, 162);
    }

    void dropReachesConsole()
    {
        QFETCH(QPoint, position);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString path = folder.filePath("clip.xyz"); // any type is taken
        QVERIFY(writeFileBytes(path));

        RecordingWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(window.OutputField()->isEnabled()); // a disabled widget would get no drops
        // Without this the second position would prove nothing: im has to be showing there and
        // still let childAt see through it to the console's viewport.
        QVERIFY(window.im()->isVisible());

        // Nothing on the console catches the pointer before the console itself.
        QCOMPARE(window.childAt(position), window.OutputField()->viewport());

        QMimeData data;
        const QList<QUrl> urls = {QUrl::fromLocalFile(path)};
        data.setUrls(urls);
        const DropOutcome outcome = dragAndDrop(&window, position, &data);
        QVERIFY(outcome.target);
        // Either the console or a widget inside it, such as its viewport, may be the one that
        // takes the drop.
        QVERIFY2(outcome.target == window.OutputField() ||
                     window.OutputField()->isAncestorOf(outcome.target),
                 outcome.target->metaObject()->className());
        QVERIFY(outcome.dragAccepted);
        QVERIFY(outcome.dropAccepted);
        QCOMPARE(window.draggedOver, (QList<QList<QUrl>>{urls, urls})); // enter, then move
        // Exactly one report, holding the URLs unchanged.
        QCOMPARE(window.dropped, QList<QList<QUrl>>{urls});
    }

    void consoleDragReachesTheWindow()
    {
        // The window's own drag handler, reached through the console: over an empty console
        // it hides the hint picture until the drag has gone.
        tq::main& window = m_driver->open(true);
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(window.im()->isVisible());
        // The file doesn't exist, and passing over the console doesn't need it to.
        QVERIFY(passOver(window, fileUrls({QStringLiteral("/nowhere/clip.avi")})));
        QVERIFY(!window.im()->isVisible());
        // The timer is a single shot of 500 ms, so this holds only while the drag is recent; a
        // long wait before this line would break it.
        QVERIFY(window.Timer1()->isActive());
    }

    void dragWithoutFilesIsRefused()
    {
        RecordingWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QMimeData data;
        data.setText(QStringLiteral("just text"));
        const DropOutcome outcome = dragAndDrop(&window, QPoint(40, 200), &data);
        // The console does take drops in general, so the refusal comes from its answer to the
        // enter event and not from a missing target.
        QVERIFY(outcome.target);
        QVERIFY(!outcome.dragAccepted);
        QVERIFY(window.draggedOver.isEmpty());
        QVERIFY(window.dropped.isEmpty());
        QVERIFY(window.OutputField()->toPlainText().isEmpty());
    }

    void dropIsTakenAsACopy_data() { tq::test::addOfferedDropActionRows(); }

    void dropIsTakenAsACopy()
    {
        // Both columns hold Qt::DropAction values as int: what the source offers, and what it
        // should be told.
        QFETCH(int, offered);
        QFETCH(int, taken);
        RecordingWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(QStringLiteral("/nowhere/clip.avi"))});
        const DropOutcome outcome =
            dragAndDrop(&window, QPoint(40, 200), &data, Qt::DropActions(offered));
        QCOMPARE(int(outcome.dropAction), taken);
        // An ignored offer must not reach the dropped signal at all; any other is reported once.
        QCOMPARE(window.dropped.size(), taken == Qt::IgnoreAction ? 0 : 1);
    }

    void newestLineStaysInView_data()
    {
        QTest::addColumn<bool>("pieces");

        QTest::newRow("appended in pieces") << true;
        QTest::newRow("appended as paragraphs") << false;
    }

    void newestLineStaysInView()
    {
        QFETCH(bool, pieces);
        tq::main& window = m_driver->open(true);
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        tq::ConsoleTextArea* console = window.OutputField();
        for (int line = 1; line <= 60; ++line) {
            const QString text =
                QStringLiteral("frame=%1 time=00:00:%2.00").arg(line).arg(line % 60);
            if (pieces)
                console->appendText(text + (line < 60 ? "\n" : ""));
            else
                console->appendPlainText(text);
        }
        QScrollBar* scroll = console->verticalScrollBar();
        // Makes sure that the 60 lines overflow the console; otherwise value and maximum would
        // both be 0 and the next check would pass without any scrolling.
        QVERIFY(scroll->maximum() > 0);
        QTRY_COMPARE(scroll->value(), scroll->maximum());
        QVERIFY(console->toPlainText().endsWith("frame=60 time=00:00:0.00"));
        QTextCursor last(console->document());
        last.movePosition(QTextCursor::End);
        // Checks the place of the text itself, in viewport coordinates, since a scroll bar at its
        // end doesn't prove that the last line is fully in view.
        QVERIFY(console->viewport()->rect().contains(console->cursorRect(last)));
    }

    void placement_data()
    {
        QTest::addColumn<QSize>("screen");
        QTest::addColumn<QPoint>("position");

        // Centred, then raised by 100 pixels: (1024 - 506) / 2 = 259 and (768 - 274) / 2 - 100 =
        // 147.
        QTest::newRow("1024 x 768") << QSize(1024, 768) << QPoint(259, 147);
        QTest::newRow("1440 x 900") << QSize(1440, 900) << QPoint(467, 213);
        QTest::newRow("1920 x 1080") << QSize(1920, 1080) << QPoint(707, 303);
    }

    void placement()
    {
        QFETCH(QSize, screen);
        QFETCH(QPoint, position);
        QCOMPARE(tq::centredPosition(screen, QSize(506, 274)), position);
    }

    void opensAboveScreenCentre()
    {
        tq::main& window = m_driver->open(true);
        // The full screen, with any taskbar or panel included, not the area left free by them.
        const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
        const QPoint expected((screen.width() - 506) / 2, (screen.height() - 274) / 2 - 100);
        QCOMPARE(window.geometry().topLeft(), expected);
        QCOMPARE(window.geometry().topLeft(), tq::centredPosition(screen, window.size()));
    }

    void sharedInstance()
    {
        tq::main& window = m_driver->open(true);
        QCOMPARE(&tq::main::instance(), &window);
        QVERIFY(tq::main::hasInstance());
        // The reference window is dangling from here on, so only hasInstance is asked afterwards.
        tq::main::destroyInstance();
        QVERIFY(!tq::main::hasInstance());
    }

    void closingQuitsTheApplication()
    {
        tq::main& window = m_driver->open(true);
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(closeInEventLoop(window, 5000), 0); // 1: it did not quit
        // Closing hides the window but doesn't delete it, so the reference is still good here;
        // cleanup destroys it.
        QVERIFY(!window.isVisible());
    }
};

// Provides main with a QApplication and runs the private slots. The moc file is included after it
// because a class with Q_OBJECT is defined in this source file rather than in a header.
QTEST_MAIN(TestMainWindow)
#include "TestMainWindow.moc"
