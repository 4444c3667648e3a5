#include "options/opt.h"
#include "settings/ResourcesFolder.h"
#include "TestFiles.h"
#include "WidgetChecks.h"
#include "widgets/WindowControls.h"

#include <QAccessible>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace tq;
using namespace tq::test;

namespace {

// The interface language the dialogs are built for: French unless a test says otherwise.
bool dialogFrench = true;

// A dialog from opt::instance() with a spy on levelChosen attached before it opened.
struct Opened
{
    opt* dialog = nullptr;
    std::unique_ptr<QSignalSpy> levels;
};

Opened openDialog()
{
    Opened opened;
    opened.dialog = opt::instance(dialogFrench, [&opened](opt* dialog) {
        opened.levels = std::make_unique<QSignalSpy>(dialog, &opt::levelChosen);
    });
    return opened;
}

QRadioButton* levelButton(opt* dialog, int index)
{
    switch (index) {
    case 1:
        return dialog->rad1();
    case 2:
        return dialog->rad2();
    default:
        return dialog->rad3();
    }
}

QList<int> levelsOf(const QSignalSpy& spy)
{
    QList<int> levels;
    for (const QList<QVariant>& call : spy)
        levels.append(call.at(0).toInt());
    return levels;
}

// The widget alone on a white ground.
QImage rendering(QWidget* widget)
{
    QImage image(widget->size(), QImage::Format_RGB32);
    image.fill(Qt::white);
    widget->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// A dialog opened as the user opens it, active and ready for keys.
Opened openActiveDialog()
{
    Opened opened = openDialog();
    opened.dialog->activateWindow();
    if (!QTest::qWaitForWindowActive(opened.dialog))
        qWarning("the options dialog did not become active");
    return opened;
}

// A key through the dialog's window, to whichever control has the focus.
void press(opt* dialog, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QTest::keyClick(dialog->windowHandle(), key, modifiers);
}

QString focusName()
{
    const QWidget* focus = QApplication::focusWidget();
    return focus ? focus->objectName() : QStringLiteral("(nothing)");
}

int visibleOptWindows()
{
    int count = 0;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (qobject_cast<opt*>(widget) && widget->isVisible())
            ++count;
    return count;
}

} // namespace

class TestOpt : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void oneInstance();
    void controlsInWindowCoordinates_data();
    void controlsInWindowCoordinates();
    void texts_data();
    void texts();
    void descriptionShowsThreeLines_data();
    void descriptionShowsThreeLines();
    void levelIsSetAtThePress_data();
    void levelIsSetAtThePress();
    void pressReleasedOutside();
    void firstOpenWithoutFile();
    void selectionSurvivesReopen_data();
    void selectionSurvivesReopen();
    void savedLevel_data();
    void savedLevel();
    void levelsFromTheKeyboard();
    void tabOrder_data();
    void tabOrder();
    void closedFromTheKeyboard_data();
    void closedFromTheKeyboard();
    void namesForScreenReaders_data();
    void namesForScreenReaders();

private:
    // Selects the level button with a real click, closes the dialog by "OK".
    void saveSelection(int index);

    std::unique_ptr<QTemporaryDir> m_resources;
};

void TestOpt::init()
{
    m_resources = std::make_unique<QTemporaryDir>();
    QVERIFY(m_resources->isValid());
    SetResourcesFolderOverride(m_resources->path());
    dialogFrench = true;
}

void TestOpt::cleanup()
{
    if (opt* dialog = opt::existing())
        dialog->close();
    flushDeletions();
    SetResourcesFolderOverride(QString());
    m_resources.reset();
}

void TestOpt::saveSelection(int index)
{
    opt* dialog = opt::instance(dialogFrench);
    QRadioButton* button = levelButton(dialog, index);
    clickIndicator(button);
    QVERIFY(button->isChecked());
    QTest::mouseClick(dialog->BevelButton1(), Qt::LeftButton);
    QCOMPARE(opt::existing(), nullptr);
    flushDeletions();
}

void TestOpt::oneInstance()
{
    QCOMPARE(opt::existing(), nullptr);
    QPointer<opt> first = opt::instance(dialogFrench);
    QVERIFY(first);
    QVERIFY(first->isVisible());
    QCOMPARE(opt::existing(), first.data());
    QCOMPARE(opt::instance(dialogFrench), first.data());
    QCOMPARE(visibleOptWindows(), 1);

    first->close();
    QCOMPARE(opt::existing(), nullptr);
    flushDeletions();
    QVERIFY2(first.isNull(), "a closed dialog must be deleted");

    QPointer<opt> second = opt::instance(dialogFrench);
    QVERIFY(second);
    QCOMPARE(visibleOptWindows(), 1);
}

void TestOpt::controlsInWindowCoordinates_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("geometry");
    // 0: the interface font's default size; -1: no text, and no font of its own
    QTest::addColumn<int>("pixelSize");
    QTest::addColumn<bool>("bold");

    QTest::newRow("Rectangle1") << "Rectangle1" << QRect(0, -5, 289, 135) << -1 << false;
    QTest::newRow("rad1") << "rad1" << QRect(15, 34, 77, 20) << 0 << true;
    QTest::newRow("Label1") << "Label1" << QRect(20, 11, 250, 20) << 0 << true;
    QTest::newRow("rad2") << "rad2" << QRect(104, 34, 77, 20) << 0 << true;
    QTest::newRow("rad3") << "rad3" << QRect(193, 34, 77, 20) << 0 << true;
    QTest::newRow("Label2") << "Label2" << QRect(12, 59, 269, 52) << 11 << false;
    QTest::newRow("BevelButton1") << "BevelButton1" << QRect(115, 105, 52, 18) << 10 << true;
}

void TestOpt::controlsInWindowCoordinates()
{
    QFETCH(QString, name);
    QFETCH(QRect, geometry);
    QFETCH(int, pixelSize);
    QFETCH(bool, bold);

    opt* dialog = opt::instance(dialogFrench);
    QCOMPARE(dialog->size(), QSize(289, 130));
    QWidget* control = dialog->findChild<QWidget*>(name);
    QVERIFY(control);
    QCOMPARE(QRect(control->mapTo(dialog, QPoint(0, 0)), control->size()), geometry);
    if (pixelSize < 0) {
        QCOMPARE(control->font(), QApplication::font());
    } else {
        QCOMPARE(control->font().families(), InterfaceFamilies());
        QCOMPARE(control->font().pixelSize(), pixelSize ? pixelSize : InterfaceDefaultSize);
    }
    QCOMPARE(control->font().bold(), bold);

    // Every control but Rectangle1 is its child, in creation order.
    const QStringList order{"rad1", "Label1", "rad2", "rad3", "Label2", "BevelButton1"};
    QStringList children;
    for (QObject* child : dialog->Rectangle1()->children())
        if (child->isWidgetType())
            children.append(child->objectName());
    QCOMPARE(children, order);
}

void TestOpt::texts_data()
{
    QTest::addColumn<bool>("fr");
    QTest::addColumn<QString>("heading");
    QTest::addColumn<QStringList>("captions");
    QTest::addColumn<QString>("description");

    QTest::newRow("French") << true << QStringLiteral("[VURirUvi] Options d'encodage :")
                            << QStringList{"Niveau 1", "Niveau 2", "Niveau 3"}
                            << QStringLiteral("Niveau 1 : taille réduite, qualité optimisée.\r"
                                              "Niveau 2 : taille élévée, qualité intermediaire.\r"
                                              "Niveau3 : taille très élevée, haute qualité.");
    QTest::newRow("English") << false << QStringLiteral("[VURirUvi] Encoding options :")
                             << QStringList{"Level 1", "Level 2", "Level 3"}
                             << QStringLiteral("Level 1: small size, optimized quality.\n"
                                               "Level 2: tall, intermediate quality.\n"
                                               "Level3: high waist, high quality.");
}

void TestOpt::texts()
{
    QFETCH(bool, fr);
    QFETCH(QString, heading);
    QFETCH(QStringList, captions);
    QFETCH(QString, description);

    dialogFrench = fr;
    opt* dialog = opt::instance(dialogFrench);
    QCOMPARE(dialog->Label1()->text(), heading);
    QCOMPARE(dialog->rad1()->text(), captions.at(0));
    QCOMPARE(dialog->rad2()->text(), captions.at(1));
    QCOMPARE(dialog->rad3()->text(), captions.at(2));
    QCOMPARE(dialog->Label2()->text(), description);
    QCOMPARE(dialog->BevelButton1()->text(), QStringLiteral("OK"));
    QCOMPARE(dialog->windowTitle(), QString());
}

void TestOpt::descriptionShowsThreeLines_data()
{
    QTest::addColumn<bool>("fr");
    QTest::newRow("French, carriage returns") << true;
    QTest::newRow("English, line feeds") << false;
}

void TestOpt::descriptionShowsThreeLines()
{
    QFETCH(bool, fr);
    dialogFrench = fr;
    QLabel* description = opt::instance(dialogFrench)->Label2();

    // The same text in an ordinary label of the same make and size.
    auto reference = [description](const QString& text) {
        QLabel label;
        label.setFont(description->font());
        label.setPalette(description->palette());
        label.setAlignment(description->alignment());
        label.setWordWrap(description->wordWrap());
        label.resize(description->size());
        label.setText(text);
        return rendering(&label);
    };
    const QStringList lines = description->text().split(QRegularExpression("\r|\n"));
    QCOMPARE(lines.size(), 3);

    QCOMPARE(rendering(description), reference(lines.join(QLatin1Char('\n'))));

    // Wide enough that only the line ends break lines: the three lines show, and
    // the rendering tells them from one long line.
    description->resize(2000, 200);
    QCOMPARE(rendering(description), reference(lines.join(QLatin1Char('\n'))));
    QVERIFY(reference(lines.join(QLatin1Char('\n'))) != reference(lines.join(QLatin1Char(' '))));
}

void TestOpt::levelIsSetAtThePress_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("level");
    QTest::newRow("Niveau 1") << 1 << 0;
    QTest::newRow("Niveau 2") << 2 << 2;
    QTest::newRow("Niveau 3") << 3 << 3;
}

void TestOpt::levelIsSetAtThePress()
{
    QFETCH(int, index);
    QFETCH(int, level);

    Opened opened = openDialog();
    QRadioButton* other = levelButton(opened.dialog, index == 3 ? 2 : 3);
    clickIndicator(other);
    QVERIFY(other->isChecked());
    opened.levels->clear();

    QRadioButton* button = levelButton(opened.dialog, index);
    QTest::mousePress(button, Qt::LeftButton, {}, onIndicator(button));
    QCOMPARE(levelsOf(*opened.levels), QList<int>{level});
    QVERIFY2(!button->isChecked(), "the selection must wait for the release");

    QTest::mouseRelease(button, Qt::LeftButton, {}, onIndicator(button));
    QVERIFY(button->isChecked());
    QVERIFY(!other->isChecked());
    QCOMPARE(levelsOf(*opened.levels), QList<int>{level});
}

void TestOpt::pressReleasedOutside()
{
    Opened opened = openDialog();
    QRadioButton* button = opened.dialog->rad3();
    QTest::mousePress(button, Qt::LeftButton, {}, onIndicator(button));
    QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(-20, -20));
    QCOMPARE(levelsOf(*opened.levels), QList<int>{3});
    QVERIFY(!button->isChecked());
    QVERIFY(opened.dialog->rad1()->isChecked());
}

void TestOpt::firstOpenWithoutFile()
{
    QVERIFY(!QFile::exists(m_resources->filePath("opt.ini")));
    Opened opened = openDialog();
    QVERIFY(opened.dialog->rad1()->isChecked());
    QVERIFY(!opened.dialog->rad2()->isChecked());
    QVERIFY(!opened.dialog->rad3()->isChecked());
    QCOMPARE(opened.levels->count(), 0);
}

void TestOpt::selectionSurvivesReopen_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("level");
    QTest::addColumn<bool>("byOk");
    QTest::newRow("Niveau 1, OK") << 1 << 0 << true;
    QTest::newRow("Niveau 2, window closed") << 2 << 2 << false;
    QTest::newRow("Niveau 3, OK") << 3 << 3 << true;
    QTest::newRow("Niveau 3, window closed") << 3 << 3 << false;
}

void TestOpt::selectionSurvivesReopen()
{
    QFETCH(int, index);
    QFETCH(int, level);
    QFETCH(bool, byOk);

    {
        Opened opened = openDialog();
        // Start from another selection so that the chosen one is a change.
        QRadioButton* other = levelButton(opened.dialog, index == 1 ? 3 : 1);
        clickIndicator(other);
        QRadioButton* button = levelButton(opened.dialog, index);
        clickIndicator(button);
        QVERIFY(button->isChecked());
        QCOMPARE(levelsOf(*opened.levels).constLast(), level);

        QPointer<opt> closing = opened.dialog;
        if (byOk)
            QTest::mouseClick(opened.dialog->BevelButton1(), Qt::LeftButton);
        else
            opened.dialog->close(); // what the window's close button does
        QCOMPARE(opt::existing(), nullptr);
        flushDeletions();
        QVERIFY(closing.isNull());
    }

    QFile file(m_resources->filePath("opt.ini"));
    QVERIFY2(file.open(QIODevice::ReadOnly), "closing must write opt.ini");
    const QByteArray stored = file.readAll();
    QVERIFY(!stored.isEmpty());
    QVERIFY2(!stored.contains("opt-->") && !stored.contains("rad"),
             qPrintable("opt.ini must be encrypted, holds: " + QString::fromLatin1(stored)));

    Opened reopened = openDialog();
    for (int i = 1; i <= 3; ++i)
        QCOMPARE(levelButton(reopened.dialog, i)->isChecked(), i == index);
    // The restored selection is reported, so the level matches what is shown.
    QCOMPARE(levelsOf(*reopened.levels), QList<int>{level});
}

void TestOpt::savedLevel_data()
{
    QTest::addColumn<int>("savedIndex");         // 0: nothing saved by the dialog
    QTest::addColumn<QByteArray>("fileContent"); // written over opt.ini when not empty
    QTest::addColumn<int>("level");

    QTest::newRow("no file") << 0 << QByteArray() << 0;
    QTest::newRow("Niveau 1 saved") << 1 << QByteArray() << 0;
    QTest::newRow("Niveau 2 saved") << 2 << QByteArray() << 2;
    QTest::newRow("Niveau 3 saved") << 3 << QByteArray() << 3;
    QTest::newRow("garbage") << 3 << QByteArray("\x01\x02 not a settings file \xff") << 0;
    QTest::newRow("plain record where a cipher text belongs")
        << 3 << QByteArray("opt-->rad1:0#rad2:0#rad3:1|\n") << 0;
}

void TestOpt::savedLevel()
{
    QFETCH(int, savedIndex);
    QFETCH(QByteArray, fileContent);
    QFETCH(int, level);

    if (savedIndex)
        saveSelection(savedIndex);
    if (!fileContent.isEmpty())
        QVERIFY(writeFileBytes(m_resources->filePath("opt.ini"), fileContent));

    QCOMPARE(opt::SavedLevel(), level);
    QCOMPARE(opt::existing(), nullptr);
    QCOMPARE(visibleOptWindows(), 0);
}

// The arrows move the choice along the levels, as clicks do: each new level is reported once.
void TestOpt::levelsFromTheKeyboard()
{
    Opened opened = openActiveDialog();
    QCOMPARE(focusName(), QStringLiteral("rad1"));
    press(opened.dialog, Qt::Key_Right);
    QVERIFY(opened.dialog->rad2()->isChecked());
    QCOMPARE(focusName(), QStringLiteral("rad2"));
    press(opened.dialog, Qt::Key_Right);
    QVERIFY(opened.dialog->rad3()->isChecked());
    press(opened.dialog, Qt::Key_Right); // the last level: nothing further
    QVERIFY(opened.dialog->rad3()->isChecked());
    press(opened.dialog, Qt::Key_Left);
    QVERIFY(opened.dialog->rad2()->isChecked());
    press(opened.dialog, Qt::Key_Space); // the chosen one again: no new level
    QVERIFY(opened.dialog->rad2()->isChecked());
    QCOMPARE(levelsOf(*opened.levels), (QList<int>{2, 3, 2}));

    // A click reports its level once, at the press, as before.
    opened.levels->clear();
    clickIndicator(opened.dialog->rad1());
    QCOMPARE(levelsOf(*opened.levels), QList<int>{0});
}

// The levels are one stop of the Tab key, at the selected level, then "OK".
void TestOpt::tabOrder_data()
{
    QTest::addColumn<int>("savedIndex"); // 0: nothing saved
    QTest::addColumn<QStringList>("order");
    QTest::newRow("first opening") << 0 << QStringList{"rad1", "BevelButton1"};
    QTest::newRow("Niveau 3 saved") << 3 << QStringList{"rad3", "BevelButton1"};
}

void TestOpt::tabOrder()
{
    QFETCH(int, savedIndex);
    QFETCH(QStringList, order);
    if (savedIndex)
        saveSelection(savedIndex);
    Opened opened = openActiveDialog();
    QStringList forward{focusName()};
    for (int i = 0; i < order.size(); ++i) {
        press(opened.dialog, Qt::Key_Tab);
        forward << focusName();
    }
    QCOMPARE(forward, order + QStringList{order.first()});
    press(opened.dialog, Qt::Key_Tab, Qt::ShiftModifier);
    QCOMPARE(focusName(), order.last());
}

// Return is "OK" wherever the focus is, Space presses "OK" when it has the focus: the dialog
// closes and saves the level chosen with the arrows.
void TestOpt::closedFromTheKeyboard_data()
{
    QTest::addColumn<bool>("onOk");
    QTest::addColumn<int>("key");
    QTest::newRow("Return on a level") << false << int(Qt::Key_Return);
    QTest::newRow("Enter on a level") << false << int(Qt::Key_Enter);
    QTest::newRow("Return on OK") << true << int(Qt::Key_Return);
    QTest::newRow("Space on OK") << true << int(Qt::Key_Space);
}

void TestOpt::closedFromTheKeyboard()
{
    QFETCH(bool, onOk);
    QFETCH(int, key);
    Opened opened = openActiveDialog();
    QPointer<opt> dialog = opened.dialog;
    press(dialog, Qt::Key_Right);
    press(dialog, Qt::Key_Right);
    if (onOk) {
        press(dialog, Qt::Key_Tab);
        QCOMPARE(focusName(), QStringLiteral("BevelButton1"));
    }
    press(dialog, Qt::Key(key));
    QCOMPARE(opt::existing(), nullptr);
    flushDeletions();
    QVERIFY(dialog.isNull());
    QCOMPARE(levelsOf(*opened.levels), (QList<int>{2, 3}));
    QCOMPARE(opt::SavedLevel(), 3);
}

// Screen readers name the dialog by its heading and each control by its caption, in the
// interface's language; every control that takes the focus has a name.
void TestOpt::namesForScreenReaders_data()
{
    QTest::addColumn<bool>("fr");
    QTest::addColumn<QString>("dialogName");
    QTest::addColumn<QStringList>("levelNames");
    QTest::newRow("French") << true << QStringLiteral("[VURirUvi] Options d'encodage :")
                            << QStringList{"Niveau 1", "Niveau 2", "Niveau 3"};
    QTest::newRow("English") << false << QStringLiteral("[VURirUvi] Encoding options :")
                             << QStringList{"Level 1", "Level 2", "Level 3"};
}

void TestOpt::namesForScreenReaders()
{
    QFETCH(bool, fr);
    QFETCH(QString, dialogName);
    QFETCH(QStringList, levelNames);
    dialogFrench = fr;
    opt* dialog = opt::instance(dialogFrench);
    auto spoken = [](QWidget* widget) {
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
        return accessible ? accessible->text(QAccessible::Name) : QStringLiteral("(none)");
    };
    QCOMPARE(spoken(dialog), dialogName);
    for (int i = 1; i <= 3; ++i)
        QCOMPARE(spoken(levelButton(dialog, i)), levelNames.at(i - 1));
    QCOMPARE(spoken(dialog->BevelButton1()), QStringLiteral("OK"));
    for (QWidget* control : dialog->findChildren<QWidget*>()) {
        if (control->focusPolicy() != Qt::NoFocus)
            QVERIFY2(!spoken(control).isEmpty(), qPrintable(control->objectName()));
    }
}

QTEST_MAIN(TestOpt)
#include "TestOpt.moc"
