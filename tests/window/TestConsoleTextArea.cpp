// The console on its own, without a window: what it reports of drags and drops and what it
// tells the drag source; selecting, copying and saving its text; where the view stays while
// text comes; which lines it keeps.

#include "conversion/ConsoleTextArea.h"
#include "DropActions.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QtTest>

namespace {

QMimeData* fileDrag(const QList<QUrl>& urls)
{
    auto* data = new QMimeData;
    data->setUrls(urls);
    return data;
}

// A console shown in a window of its own, after a line edit that comes before it in the focus
// chain, as the window's other controls do.
struct ShownConsole
{
    QWidget window;
    QLineEdit* before = new QLineEdit(&window);
    tq::ConsoleTextArea* console = new tq::ConsoleTextArea(&window);

    ShownConsole()
    {
        window.resize(506, 190);
        before->setGeometry(0, 0, 506, 24);
        console->setGeometry(0, 32, 506, 158);
        window.show();
        window.activateWindow();
    }
};

// The text of the first line the view shows.
QString TopLine(const tq::ConsoleTextArea& console)
{
    return console.cursorForPosition(QPoint(8, 8)).block().text();
}

// Lines "line first\n" ... "line last\n".
QString Lines(int first, int last)
{
    QString text;
    for (int n = first; n <= last; ++n)
        text += QStringLiteral("line %1\n").arg(n);
    return text;
}

void AppendLines(tq::ConsoleTextArea& console, int first, int last)
{
    for (int n = first; n <= last; ++n)
        console.appendText(QStringLiteral("line %1\n").arg(n));
}

// Opens the context menu as a right click at pos does, and answers it.
QMenu* OpenMenu(tq::ConsoleTextArea& console, QPoint pos = QPoint(20, 20))
{
    QContextMenuEvent event(QContextMenuEvent::Mouse, pos, console.viewport()->mapToGlobal(pos));
    QApplication::sendEvent(console.viewport(), &event);
    return qobject_cast<QMenu*>(QApplication::activePopupWidget());
}

QStringList ItemTexts(const QMenu& menu)
{
    QStringList texts;
    for (const QAction* action : menu.actions())
        if (!action->isSeparator())
            texts.append(action->text());
    return texts;
}

QAction* Item(const QMenu& menu, const QString& text)
{
    for (QAction* action : menu.actions())
        if (action->text() == text)
            return action;
    return nullptr;
}

// Clicks the menu's item of that text; false when it is missing or disabled.
bool Click(QMenu* menu, const QString& text)
{
    QAction* action = Item(*menu, text);
    if (!action || !action->isEnabled())
        return false;
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
    return QTest::qWaitFor([] { return !QApplication::activePopupWidget(); });
}

QWheelEvent Wheel(const QWidget* viewport, int notches)
{
    const QPointF at(50, 50);
    return QWheelEvent(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, 120 * notches),
                       Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
}

struct MenuTexts
{
    QString copy, selectAll, saveLog, caption;
};

MenuTexts Texts(bool french)
{
    if (french)
        return {QStringLiteral("Copier"), QStringLiteral("Tout sélectionner"),
                QStringLiteral("Enregistrer le journal..."),
                QStringLiteral("Enregistrer le journal")};
    return {QStringLiteral("Copy"), QStringLiteral("Select All"), QStringLiteral("Save Log..."),
            QStringLiteral("Save Log")};
}

} // namespace

class TestConsoleTextArea : public QObject
{
    Q_OBJECT

private slots:
    void dragAndDropAreSignalled_data() { tq::test::addOfferedDropActionRows(); }

    void dragAndDropAreSignalled()
    {
        QFETCH(int, offered);
        QFETCH(int, taken);
        const bool takes = taken != Qt::IgnoreAction;
        tq::ConsoleTextArea console;
        QSignalSpy over(&console, &tq::ConsoleTextArea::dragOver);
        QSignalSpy dropped(&console, &tq::ConsoleTextArea::dropped);
        const QList<QUrl> urls = {QUrl::fromLocalFile(QStringLiteral("/nowhere/a.mov")),
                                  QUrl::fromLocalFile(QStringLiteral("/nowhere/b.avi"))};
        QScopedPointer<QMimeData> data(fileDrag(urls));
        const auto actions = Qt::DropActions(offered);
        QWidget* viewport = console.viewport();

        QDragEnterEvent enter(QPoint(12, 34), actions, data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &enter);
        QCOMPARE(enter.isAccepted(), takes);
        QCOMPARE(over.size(), 1);
        QCOMPARE(over.at(0).at(0).value<QPoint>(), QPoint(12, 34));
        QCOMPARE(over.at(0).at(1).value<QList<QUrl>>(), urls);
        QCOMPARE(over.at(0).at(2).value<Qt::DropAction>(), enter.proposedAction());

        // The toolkit sends moves only over a widget that took the drag's entry.
        if (takes) {
            QDragMoveEvent move(QPoint(15, 36), actions, data.get(), Qt::LeftButton,
                                Qt::NoModifier);
            QApplication::sendEvent(viewport, &move);
            QVERIFY(move.isAccepted());
            QCOMPARE(over.size(), 2);
            QCOMPARE(over.at(1).at(0).value<QPoint>(), QPoint(15, 36));
        }

        QDropEvent drop(QPointF(15, 36), actions, data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &drop);
        QCOMPARE(drop.isAccepted(), takes);
        // The source is told a copy (or a link), never a move that would delete the files.
        if (takes)
            QCOMPARE(int(drop.dropAction()), taken);
        QCOMPARE(dropped.size(), takes ? 1 : 0);
        if (takes)
            QCOMPARE(dropped.at(0).at(0).value<QList<QUrl>>(), urls);
    }

    void dragWithoutFilesIsRefused()
    {
        tq::ConsoleTextArea console;
        QSignalSpy over(&console, &tq::ConsoleTextArea::dragOver);
        QSignalSpy dropped(&console, &tq::ConsoleTextArea::dropped);
        QMimeData data;
        data.setText(QStringLiteral("/nowhere/a.mov"));

        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(console.viewport(), &enter);
        QVERIFY(!enter.isAccepted());
        QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(console.viewport(), &drop);
        QVERIFY(!drop.isAccepted());
        QCOMPARE(over.size(), 0);
        QCOMPARE(dropped.size(), 0);
    }

    void receiverRefusesOne_data()
    {
        QTest::addColumn<bool>("drop"); // refused: the drop, else the drag
        QTest::newRow("drag") << false;
        QTest::newRow("drop") << true;
    }

    void receiverRefusesOne()
    {
        QFETCH(bool, drop);
        tq::ConsoleTextArea console;
        bool refuse = true;
        connect(&console, &tq::ConsoleTextArea::dragOver, &console, [&] {
            if (refuse && !drop)
                console.refuseDrag();
        });
        QSignalSpy dropped(&console, &tq::ConsoleTextArea::dropped);
        connect(&console, &tq::ConsoleTextArea::dropped, &console, [&] {
            if (refuse && drop)
                console.refuseDrop();
        });
        QScopedPointer<QMimeData> data(
            fileDrag({QUrl::fromLocalFile(QStringLiteral("/nowhere/a.mov"))}));
        // A drop comes after the drag's entry, as the toolkit sends them.
        const auto send = [&]() -> std::pair<bool, Qt::DropAction> {
            const Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction;
            QDragEnterEvent enter(QPoint(5, 5), offered, data.get(), Qt::LeftButton,
                                  Qt::NoModifier);
            QApplication::sendEvent(console.viewport(), &enter);
            if (!drop)
                return {enter.isAccepted(), enter.dropAction()};
            QDropEvent event(QPointF(5, 5), offered, data.get(), Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(console.viewport(), &event);
            return {event.isAccepted(), event.dropAction()};
        };

        // The source is told that nothing was taken; a dropped signal was still sent.
        const auto [refusedTaken, refusedAction] = send();
        QVERIFY(!refusedTaken);
        if (drop) {
            QCOMPARE(refusedAction, Qt::IgnoreAction);
            QCOMPARE(dropped.size(), 1);
        }

        // A refusal holds for that event only.
        refuse = false;
        const auto [taken, action] = send();
        QVERIFY(taken);
        QCOMPARE(action, Qt::CopyAction);
    }

    void takesTheFocusButNoTyping()
    {
        ShownConsole shown;
        QVERIFY(QTest::qWaitForWindowActive(&shown.window));
        tq::ConsoleTextArea& console = *shown.console;
        console.appendText(QStringLiteral("frame=1 time=00:00:01.00"));
        const auto frameColour = [&] {
            return console.viewport()->grab().toImage().pixelColor(0, 0);
        };
        const QColor black(0, 0, 0);
        const QColor highlight = console.palette().color(QPalette::Highlight);
        QVERIFY(highlight != black);

        // Tab from the control before it, and the focus shows.
        shown.before->setFocus();
        QTRY_VERIFY(shown.before->hasFocus());
        QCOMPARE(frameColour(), black);
        QTest::keyClick(shown.before, Qt::Key_Tab);
        QTRY_VERIFY(console.hasFocus());
        QCOMPARE(frameColour(), highlight);
        // ... and Tab leaves it again.
        QTest::keyClick(&console, Qt::Key_Tab);
        QTRY_VERIFY(shown.before->hasFocus());
        QTest::keyClick(shown.before, Qt::Key_Tab);
        QTRY_VERIFY(console.hasFocus());

        // A click takes it too.
        shown.before->setFocus();
        QTRY_VERIFY(!console.hasFocus());
        QCOMPARE(frameColour(), black);
        QTest::mouseClick(console.viewport(), Qt::LeftButton, {}, QPoint(30, 30));
        QTRY_VERIFY(console.hasFocus());

        // Keys that would edit change nothing.
        QGuiApplication::clipboard()->setText(QStringLiteral("pasted"));
        QTest::keyClicks(&console, QStringLiteral("abc"));
        for (const QKeyCombination key :
             {QKeyCombination(Qt::Key_Backspace), QKeyCombination(Qt::Key_Delete),
              QKeyCombination(Qt::Key_Return), Qt::CTRL | Qt::Key_V, Qt::CTRL | Qt::Key_X})
            QTest::keyClick(&console, key.key(), key.keyboardModifiers());
        QCOMPARE(console.toPlainText(), QStringLiteral("frame=1 time=00:00:01.00"));
        QVERIFY(console.isEnabled());
    }

    void selectAndCopy_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("copied");

        QTest::newRow("Ctrl+A") << "keys: select all"
                                << "Input #0\nframe=1\nframe=2 é";
        QTest::newRow("Shift+End") << "keys: line"
                                   << "Input #0";
        QTest::newRow("Shift+Down") << "keys: down"
                                    << "Input #0\n";
        QTest::newRow("mouse over two lines") << "mouse"
                                              << "Input #0\nframe=1";
    }

    void selectAndCopy()
    {
        QFETCH(QString, how);
        QFETCH(QString, copied);
        ShownConsole shown;
        QVERIFY(QTest::qWaitForWindowActive(&shown.window));
        tq::ConsoleTextArea& console = *shown.console;
        console.appendText(QStringLiteral("Input #0\nframe=1\rframe=2 é"));
        QTest::mouseClick(console.viewport(), Qt::LeftButton, {}, QPoint(300, 140));
        QTRY_VERIFY(console.hasFocus());
        QGuiApplication::clipboard()->clear();

        if (how == QLatin1String("keys: select all")) {
            QTest::keyClick(&console, Qt::Key_A, Qt::ControlModifier);
        } else if (how.startsWith(QLatin1String("keys"))) {
            QTest::keyClick(&console, Qt::Key_Home, Qt::ControlModifier);
            QTest::keyClick(&console,
                            how.endsWith(QLatin1String("line")) ? Qt::Key_End : Qt::Key_Down,
                            Qt::ShiftModifier);
        } else {
            // From the left of the first line to the far right of the second.
            QTextCursor first(console.document());
            const QPoint from = console.cursorRect(first).center() - QPoint(2, 0);
            first.movePosition(QTextCursor::NextBlock);
            const QPoint to(console.viewport()->width() - 10,
                            console.cursorRect(first).center().y());
            QWidget* viewport = console.viewport();
            QTest::mousePress(viewport, Qt::LeftButton, {}, from);
            QMouseEvent move(QEvent::MouseMove, QPointF(to), viewport->mapToGlobal(QPointF(to)),
                             Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(viewport, &move);
            QTest::mouseRelease(viewport, Qt::LeftButton, {}, to);
        }
        QTest::keyClick(&console, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(), copied);
    }

    void contextMenuCopiesAndSelects_data()
    {
        QTest::addColumn<bool>("french");
        QTest::newRow("English") << false;
        QTest::newRow("French") << true;
    }

    void contextMenuCopiesAndSelects()
    {
        QFETCH(bool, french);
        const MenuTexts texts = Texts(french);
        ShownConsole shown;
        QVERIFY(QTest::qWaitForWindowExposed(&shown.window));
        tq::ConsoleTextArea& console = *shown.console;
        console.setFrench(french);
        const QString text = QStringLiteral("Input #0, mov\n  Duration: 00:00:04.00\n[Completed]");

        // Nothing to copy, select or save yet.
        QMenu* menu = OpenMenu(console);
        QVERIFY(menu);
        QCOMPARE(ItemTexts(*menu), (QStringList{texts.copy, texts.selectAll, texts.saveLog}));
        QVERIFY(!Item(*menu, texts.copy)->isEnabled());
        QVERIFY(!Item(*menu, texts.selectAll)->isEnabled());
        QVERIFY(!Item(*menu, texts.saveLog)->isEnabled());
        menu->close();

        console.appendText(text);
        QGuiApplication::clipboard()->clear();
        menu = OpenMenu(console);
        QVERIFY(menu);
        QVERIFY(!Item(*menu, texts.copy)->isEnabled()); // nothing selected
        QVERIFY(Click(menu, texts.selectAll));
        QCOMPARE(console.textCursor().selectedText(),
                 QString(text).replace('\n', QChar::ParagraphSeparator));
        QVERIFY(Click(OpenMenu(console), texts.copy));
        QCOMPARE(QGuiApplication::clipboard()->text(), text);
    }

    void saveLog_data()
    {
        QTest::addColumn<bool>("french");
        QTest::addColumn<QString>("chosen"); // in the test's folder; empty: cancelled
        QTest::addColumn<bool>("saved");

        QTest::newRow("new file") << false << "log.txt" << true;
        QTest::newRow("new file, French") << true << "journal.txt" << true;
        QTest::newRow("over an earlier file") << false << "earlier.txt" << true;
        QTest::newRow("cancelled") << false << "" << false;
        QTest::newRow("folder gone") << false << "gone/log.txt" << false;
        QTest::newRow("folder gone, French") << true << "gone/log.txt" << false;
    }

    void saveLog()
    {
        QFETCH(bool, french);
        QFETCH(QString, chosen);
        QFETCH(bool, saved);
        const MenuTexts texts = Texts(french);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = chosen.isEmpty() ? QString() : dir.filePath(chosen);
        {
            QFile earlier(dir.filePath(QStringLiteral("earlier.txt")));
            QVERIFY(earlier.open(QIODevice::WriteOnly));
            earlier.write(QByteArray(100000, 'x'));
        }
        QWidget* asked = nullptr;
        QString caption;
        tq::SetLogFileChooser([&](QWidget* window, const QString& title, const QString&) {
            asked = window;
            caption = title;
            return path;
        });
        const auto restore = qScopeGuard([] { tq::SetLogFileChooser({}); });

        ShownConsole shown;
        QVERIFY(QTest::qWaitForWindowExposed(&shown.window));
        tq::ConsoleTextArea& console = *shown.console;
        console.setFrench(french);
        // Progress lines end in "\r" alone; the saved text has a line for each.
        console.appendText(QStringLiteral("Input #0, from '/home/zoé/clip.mov':\n"
                                          "frame=1 time=00:00:00.04\rframe=25 time=00:00:01.00\r"));
        console.appendKept(QStringLiteral("[Completed] \U0001F600"));

        QVERIFY(Click(OpenMenu(console), texts.saveLog));
        QCOMPARE(asked, &shown.window);
        QCOMPARE(caption, texts.caption);
        if (saved) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), QStringLiteral("Input #0, from '/home/zoé/clip.mov':\n"
                                                    "frame=1 time=00:00:00.04\n"
                                                    "frame=25 time=00:00:01.00\n"
                                                    "[Completed] \U0001F600")
                                         .toUtf8());
        } else if (!path.isEmpty()) {
            // The user is told, in the window's language; nothing is left behind.
            QMessageBox* box = nullptr;
            QTRY_VERIFY((box = shown.window.findChild<QMessageBox*>()) && box->isVisible());
            QVERIFY2(box->text().startsWith(french ? QStringLiteral("Le journal n'a pas pu")
                                                   : QStringLiteral("The log could not")),
                     qPrintable(box->text()));
            QVERIFY(box->text().contains(path));
            box->close();
            QVERIFY(!QFileInfo::exists(path));
        }
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(),
                 saved && chosen != QLatin1String("earlier.txt") ? 2 : 1);
    }

    void viewFollowsTheEndOnlyAtTheBottom_data()
    {
        QTest::addColumn<bool>("keys"); // scrolled with the keys, else the wheel
        QTest::newRow("wheel") << false;
        QTest::newRow("keys") << true;
    }

    void viewFollowsTheEndOnlyAtTheBottom()
    {
        QFETCH(bool, keys);
        ShownConsole shown;
        QVERIFY(QTest::qWaitForWindowActive(&shown.window));
        tq::ConsoleTextArea& console = *shown.console;
        QScrollBar* scroll = console.verticalScrollBar();
        AppendLines(console, 1, 1900);
        QCoreApplication::processEvents();
        QCOMPARE(scroll->value(), scroll->maximum());

        // Scrolled back a few lines: the view stays on them while text comes, also when the
        // oldest lines are dropped meanwhile (2,400 lines in all).
        if (keys) {
            QTest::mouseClick(console.viewport(), Qt::LeftButton, {}, QPoint(30, 30));
            QTRY_VERIFY(console.hasFocus());
            QTest::keyClick(&console, Qt::Key_PageUp);
        } else {
            QWheelEvent up = Wheel(console.viewport(), 3);
            QApplication::sendEvent(console.viewport(), &up);
        }
        QVERIFY(scroll->value() < scroll->maximum());
        const QString reading = TopLine(console);
        QVERIFY2(reading.startsWith(QLatin1String("line 18")), qPrintable(reading));
        AppendLines(console, 1901, 2400);
        QCoreApplication::processEvents();
        QCOMPARE(TopLine(console), reading);
        QVERIFY(scroll->value() < scroll->maximum());
        QCOMPARE(console.document()->firstBlock().text(), QStringLiteral("line 402"));

        // Back at the bottom, the view follows the end again. (Ctrl+End shows the last line
        // at the bottom, one row short of the view's last row.)
        if (keys) {
            QTest::keyClick(&console, Qt::Key_End, Qt::ControlModifier);
        } else {
            for (int n = 0; n < 1000 && scroll->value() < scroll->maximum(); ++n) {
                QWheelEvent down = Wheel(console.viewport(), -3);
                QApplication::sendEvent(console.viewport(), &down);
            }
        }
        AppendLines(console, 2401, 2450);
        QCoreApplication::processEvents();
        QCOMPARE(scroll->value(), scroll->maximum());
        QTextCursor end(console.document());
        end.movePosition(QTextCursor::End);
        end.movePosition(QTextCursor::PreviousBlock);
        QCOMPARE(end.block().text(), QStringLiteral("line 2450"));
        QVERIFY(console.viewport()->rect().contains(console.cursorRect(end)));

        // Scrolled back to the very first line when the window clears the console for a new
        // batch: the new batch's text is followed.
        for (int n = 0; n < 1000 && scroll->value() > 0; ++n) {
            QWheelEvent up = Wheel(console.viewport(), 3);
            QApplication::sendEvent(console.viewport(), &up);
        }
        QCOMPARE(scroll->value(), 0);
        console.clear();
        AppendLines(console, 1, 100);
        QCoreApplication::processEvents();
        QVERIFY(scroll->maximum() > 0);
        QCOMPARE(scroll->value(), scroll->maximum());
    }

    void keptLinesOutlastTheLimit_data()
    {
        // Steps: "lines N" appends N numbered lines, "kept ..." and "text ..." the rest of
        // the step through appendKept and appendText.
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("kept"); // the lines that stay besides the newest

        QTest::newRow("an outcome on a line of its own")
            << QStringList{"lines 10", "kept a.avi: [Failed] Invalid data found\n", "lines 5000"}
            << "a.avi: [Failed] Invalid data found\n";
        QTest::newRow("an outcome glued to the encoder's last line")
            << QStringList{"lines 10", "text frame=9", "kept [Completed]", "text \nnext file\n",
                           "lines 5000"}
            << "frame=9[Completed]\n";
        QTest::newRow("a summary of several lines")
            << QStringList{"lines 3000", "kept Failed:\n  a.avi: No such file\n  b.avi: Invalid\n",
                           "lines 5000"}
            << "Failed:\n  a.avi: No such file\n  b.avi: Invalid\n";
        QTest::newRow("outcomes between files")
            << QStringList{"lines 1500", "kept 1: [Completed]\n",
                           "lines 1500", "kept 2: [Stopped]\n",
                           "lines 1500", "kept 3: [Completed]\n",
                           "lines 5000"}
            << "1: [Completed]\n2: [Stopped]\n3: [Completed]\n";
        QTest::newRow("the last line kept, then lines")
            << QStringList{"kept [Completed]", "lines 5000"} << "[Completed]line 1\n";
    }

    void keptLinesOutlastTheLimit()
    {
        QFETCH(QStringList, steps);
        QFETCH(QString, kept);
        ShownConsole shown;
        QVERIFY(QTest::qWaitForWindowExposed(&shown.window));
        tq::ConsoleTextArea& console = *shown.console;
        int lines = 0;
        for (const QString& step : steps) {
            const QString rest = step.section(' ', 1);
            if (step.startsWith(QLatin1String("lines"))) {
                AppendLines(console, lines + 1, lines + rest.toInt());
                lines += rest.toInt();
            } else if (step.startsWith(QLatin1String("kept"))) {
                console.appendKept(rest);
            } else {
                console.appendText(rest);
            }
        }
        // The newest lines, the last of them the empty one after the last line break.
        const int newest = tq::ConsoleTextArea::KeptLines - 1;
        QCOMPARE(console.toPlainText(), kept + Lines(lines - newest + 1, lines));
        QCoreApplication::processEvents();
        QTextCursor end(console.document());
        end.movePosition(QTextCursor::End);
        QVERIFY(console.viewport()->rect().contains(console.cursorRect(end)));
    }

    void keptLinesAreBounded()
    {
        tq::ConsoleTextArea console;
        const int bound = tq::ConsoleTextArea::LastingLines;
        for (int n = 1; n <= bound + 5; ++n) {
            console.appendKept(QStringLiteral("kept %1\n").arg(n));
            if (n % 1000 == 0)
                console.appendText(QStringLiteral("line %1\n").arg(n));
        }
        QTextDocument* document = console.document();
        QCOMPARE(document->firstBlock().text(), QStringLiteral("kept 6"));
        QCOMPARE(document->blockCount(), bound + 10 + 1); // the ten lines and the last one
        QCOMPARE(document->lastBlock().previous().text(), QString("kept %1").arg(bound + 5));

        // Cleared for a new batch, the console counts afresh: its kept lines are gone.
        console.clear();
        AppendLines(console, 1, 2500);
        QCOMPARE(document->blockCount(), tq::ConsoleTextArea::KeptLines);
        QCOMPARE(document->firstBlock().text(), QStringLiteral("line 502"));
    }
};

QTEST_MAIN(TestConsoleTextArea)
#include "TestConsoleTextArea.moc"
