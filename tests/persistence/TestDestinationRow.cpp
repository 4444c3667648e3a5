// The destination row of the conversion window: choosing a folder through the
// chooser, the label's fitting of long paths, "X", and the label's colours.

#include "conversion/DestinationChooser.h"
#include "conversion/main.h"
#include "settings/ResourcesFolder.h"
#include "TestFiles.h"
#include "WidgetChecks.h"
#include "WindowDriver.h"

#include <QDir>
#include <QFile>
#include <QFontMetricsF>
#include <QTemporaryDir>
#include <QtTest>

using namespace tq::test;

namespace {

// What the chooser was asked, and what it answers next.
struct ChooserScript
{
    QStringList answers; // consumed in order; empty text = cancelled
    QStringList prompts;
    QStringList startFolders;
    int calls = 0;
};

// Appends to `base` a folder name of narrow and wide characters so that the
// first `count` - 1 characters are the shortest prefix wider than `limit` in
// `font`: the count that the label's measuring must find.
QString pathMeasuredAs(const QString& base, int count, const QFont& font, int limit)
{
    const QFontMetricsF metrics(font);
    auto width = [&](const QString& text) { return int(metrics.horizontalAdvance(text)); };
    QChar wide = QLatin1Char('W');
    for (const QChar c : QStringLiteral("@M"))
        if (width(c) > width(wide))
            wide = c;
    const int prefixLength = count - 2; // the widest prefix that still fits
    const QString head = base + QLatin1Char('/');
    // After the head, k narrow characters, then wide ones. Each narrow one more takes less than
    // a wide character's width off, so the first k whose prefix fits leaves less than a wide
    // character to the limit, and one more wide character goes over it, whatever the font
    // and the temporary folder's name.
    for (int k = 0; head.size() + k <= prefixLength; ++k) {
        const QString path = head + QString(k, QLatin1Char('i')) +
                             QString(prefixLength - head.size() - k, wide) + wide;
        if (width(path.left(prefixLength)) <= limit)
            return path;
    }
    return QString();
}

} // namespace

class TestDestinationRow : public QObject
{
    Q_OBJECT

    QTemporaryDir m_resources;
    // A short name, so that wide characters after it can always reach the label's width.
    QTemporaryDir m_folders{QDir::tempPath() + QStringLiteral("/dr-XXXXXX")};
    ChooserScript m_script;
    QScopedPointer<WindowDriver> m_driver;

    // A real folder under the temporary folder, made on demand.
    QString folder(const QString& relative)
    {
        const QString path = m_folders.filePath(relative);
        QDir().mkpath(path);
        return path;
    }

    void choose(tq::main& window, const QString& answer)
    {
        m_script.answers.append(answer);
        QTest::mouseClick(window.btndest(), Qt::LeftButton);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_resources.isValid());
        QVERIFY(m_folders.isValid());
        m_driver.reset(new WindowDriver(m_resources.path()));
        tq::SetFolderChooser([this](QWidget*, const QString& prompt, const QString& start) {
            ++m_script.calls;
            m_script.prompts.append(prompt);
            m_script.startFolders.append(start);
            return m_script.answers.isEmpty() ? QString() : m_script.answers.takeFirst();
        });
    }

    void init()
    {
        m_script = {};
        QFile::remove(m_resources.filePath("main.ini"));
    }

    void cleanup() { tq::main::destroyInstance(); }

    void cleanupTestCase()
    {
        tq::SetFolderChooser({});
        m_driver.reset();
    }

    // The label shows a fitting path whole, a long one as its head, "(...)" and
    // its tail; the count comes from the label's own font and width.
    void chosenFolderIsShown_data()
    {
        QTest::addColumn<int>("count"); // 0: a short path; -1: only the whole path is too wide
        QTest::addColumn<int>("head");
        QTest::addColumn<int>("tail");

        QTest::newRow("short path") << 0 << -1 << -1;
        QTest::newRow("only the whole path is too wide") << -1 << -1 << -1;
        QTest::newRow("count 51") << 51 << 21 << 25;
        QTest::newRow("count 50") << 50 << 21 << 25;
    }

    void chosenFolderIsShown()
    {
        QFETCH(int, count);
        QFETCH(int, head);
        QFETCH(int, tail);
        tq::main& window = m_driver->open(true);
        QLabel* label = window.lchem();
        const int limit = label->width() - 8;
        QCOMPARE(limit, 333);
        const QFontMetricsF metrics(label->font());
        auto width = [&](const QString& text) { return int(metrics.horizontalAdvance(text)); };

        QString path;
        if (count == 0) {
            path = folder("short");
        } else if (count < 0) {
            // Its prefix one character short still fits.
            path = pathMeasuredAs(m_folders.filePath("whole"), 60, label->font(), limit);
            QVERIFY2(width(path.chopped(1)) <= limit && width(path) > limit,
                     "the test path is not measured as intended");
        } else {
            path = pathMeasuredAs(m_folders.filePath(QString::number(count)), count, label->font(),
                                  limit);
            QVERIFY2(width(path.left(count - 2)) <= limit && width(path.left(count - 1)) > limit,
                     "the test path is not measured as intended");
            path += QString(30, 'x');
        }
        QVERIFY(QDir().mkpath(path));

        choose(window, path);
        QCOMPARE(m_script.calls, 1);
        QCOMPARE(window.tmpdoss, path);
        QVERIFY(window.newdest);
        QVERIFY(window.btnadest()->isEnabled());
        QCOMPARE(textColour(label), chosenBlue);
        if (head < 0) {
            QCOMPARE(label->text(), path);
            QCOMPARE(window.WsizeInt, int(path.size()));
        } else {
            QCOMPARE(window.WsizeInt, count);
            QCOMPARE(label->text(), path.left(head) + "(...)" + path.right(tail));
            QCOMPARE(label->text().size(), 51);
            // The width holder keeps the width of the last prefix measured.
            QVERIFY2(window.wsize()->width() > limit,
                     qPrintable(QString::number(window.wsize()->width())));
        }
    }

    // A cancelled chooser, or an answer that is not a folder, changes nothing.
    void noFolderChangesNothing_data()
    {
        QTest::addColumn<bool>("chosenBefore");
        QTest::addColumn<bool>("answerIsFile");
        QTest::newRow("cancel, nothing chosen") << false << false;
        QTest::newRow("cancel, folder chosen") << true << false;
        QTest::newRow("a file, folder chosen") << true << true;
    }

    void noFolderChangesNothing()
    {
        QFETCH(bool, chosenBefore);
        QFETCH(bool, answerIsFile);
        tq::main& window = m_driver->open(false);
        if (chosenBefore)
            choose(window, folder("kept"));
        const QString text = window.lchem()->text();
        const QColor colour = textColour(window.lchem());
        const QString tmpdoss = window.tmpdoss;
        const bool xEnabled = window.btnadest()->isEnabled();

        QString answer;
        if (answerIsFile) {
            answer = m_folders.filePath("a file.mov");
            QVERIFY(writeFileBytes(answer));
        }
        choose(window, answer);

        QCOMPARE(m_script.calls, chosenBefore ? 2 : 1);
        QCOMPARE(window.lchem()->text(), text);
        QCOMPARE(textColour(window.lchem()), colour);
        QCOMPARE(window.tmpdoss, tmpdoss);
        QCOMPARE(window.newdest, chosenBefore);
        QCOMPARE(window.btnadest()->isEnabled(), xEnabled);
    }

    // "X" returns to writing beside the source but remembers the folder, where
    // the next chooser opens; the prompt follows the language.
    void clearKeepsTheFolder_data()
    {
        QTest::addColumn<bool>("french");
        QTest::addColumn<QString>("defaultText");
        QTest::addColumn<QString>("prompt");
        QTest::newRow("French") << true << "Identique au(x) fichier(s)"
                                << "Choisir un dossier de destination :";
        QTest::newRow("English") << false << "Same as destination(s) file(s)"
                                 << "Choose a destination directory :";
    }

    void clearKeepsTheFolder()
    {
        QFETCH(bool, french);
        QFETCH(QString, defaultText);
        QFETCH(QString, prompt);
        tq::main& window = m_driver->open(french);
        const QString chosen = folder("cleared");
        choose(window, chosen);
        QCOMPARE(textColour(window.lchem()), chosenBlue);

        QTest::mouseClick(window.btnadest(), Qt::LeftButton);
        QCOMPARE(window.lchem()->text(), defaultText);
        QCOMPARE(textColour(window.lchem()), defaultGrey);
        QVERIFY(!window.btnadest()->isEnabled());
        QVERIFY(!window.newdest);
        QCOMPARE(window.tmpdoss, chosen);

        choose(window, QString());
        QCOMPARE(m_script.prompts, QStringList({prompt, prompt}));
        QCOMPARE(m_script.startFolders.last(), chosen);

        // A remembered folder that has gone: the chooser opens where it likes.
        QVERIFY(QDir(chosen).removeRecursively());
        choose(window, QString());
        QCOMPARE(m_script.startFolders.last(), QString());
    }

    // After a batch "X" is enabled with no folder chosen: it puts the default
    // text back and disables itself.
    void clearWithoutFolder()
    {
        tq::main& window = m_driver->open(false);
        window.lchem()->setText(QStringLiteral("something else"));
        window.btnadest()->setEnabled(true);
        QTest::mouseClick(window.btnadest(), Qt::LeftButton);
        QCOMPARE(window.lchem()->text(), QStringLiteral("Same as destination(s) file(s)"));
        QCOMPARE(textColour(window.lchem()), defaultGrey);
        QVERIFY(!window.btnadest()->isEnabled());
        QVERIFY(!window.newdest);
    }

    void newFolderReplacesTheOld()
    {
        tq::main& window = m_driver->open(true);
        const QString longPath = folder(QString(150, 'a'));
        choose(window, longPath);
        QVERIFY(window.lchem()->text().contains("(...)"));
        const int longCount = window.WsizeInt;

        const QString shortPath = folder("b");
        choose(window, shortPath);
        QCOMPARE(window.tmpdoss, shortPath);
        QCOMPARE(window.lchem()->text(), shortPath);
        QCOMPARE(window.WsizeInt, int(shortPath.size()));
        QVERIFY(window.WsizeInt != longCount);
        QVERIFY(window.btnadest()->isEnabled());
        QVERIFY(window.newdest);
        QCOMPARE(m_script.startFolders.last(), longPath);
    }
};

QTEST_MAIN(TestDestinationRow)
#include "TestDestinationRow.moc"
