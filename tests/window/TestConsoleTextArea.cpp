// The console on its own, without a window: what it reports of drags and drops, and what it
// tells the drag source.

#include "conversion/ConsoleTextArea.h"
#include "DropActions.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QSignalSpy>
#include <QtTest>

namespace {

QMimeData* fileDrag(const QList<QUrl>& urls)
{
    auto* data = new QMimeData;
    data->setUrls(urls);
    return data;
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

    void receiverRefusesOneDrag()
    {
        tq::ConsoleTextArea console;
        bool refuse = true;
        connect(&console, &tq::ConsoleTextArea::dragOver, &console, [&] {
            if (refuse)
                console.refuseDrag();
        });
        QScopedPointer<QMimeData> data(
            fileDrag({QUrl::fromLocalFile(QStringLiteral("/nowhere/a.mov"))}));

        QDragEnterEvent refused(QPoint(5, 5), Qt::CopyAction, data.get(), Qt::LeftButton,
                                Qt::NoModifier);
        QApplication::sendEvent(console.viewport(), &refused);
        QVERIFY(!refused.isAccepted());

        // A refusal holds for that drag event only.
        refuse = false;
        QDragEnterEvent taken(QPoint(5, 5), Qt::CopyAction, data.get(), Qt::LeftButton,
                              Qt::NoModifier);
        QApplication::sendEvent(console.viewport(), &taken);
        QVERIFY(taken.isAccepted());
        QCOMPARE(taken.dropAction(), Qt::CopyAction);
    }
};

QTEST_MAIN(TestConsoleTextArea)
#include "TestConsoleTextArea.moc"
