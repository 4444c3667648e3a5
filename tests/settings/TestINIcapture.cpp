// Which controls a settings record captures, in which order and form, and how a record
// restores them.
#include "settings/ResourcesFolder.h"
#include "SettingsTestSupport.h"
#include "TempResources.h"

#include <QButtonGroup>
#include <QDialog>
#include <QFrame>
#include <QGroupBox>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QtTest>

#include <functional>

using namespace tq;

namespace {

class Toggle : public QCheckBox
{
    Q_OBJECT
public:
    using QCheckBox::QCheckBox;
};

class Caption : public QLabel
{
    Q_OBJECT
public:
    using QLabel::QLabel;
};

// Adds one control of the named sort to the window and gives it a known state.
QWidget* addControl(form& window, const QString& sort, const QString& name)
{
    if (sort == "check") {
        auto* box = window.add<QCheckBox>(name);
        box->setChecked(true);
        return box;
    }
    if (sort == "derived check") {
        auto* box = window.add<Toggle>(name);
        box->setChecked(true);
        return box;
    }
    if (sort == "radio") {
        auto* button = window.add<QRadioButton>(name);
        button->setChecked(true);
        return button;
    }
    if (sort == "slider") {
        auto* slider = window.add<QSlider>(name);
        slider->setRange(-10, 10);
        slider->setValue(-5);
        return slider;
    }
    if (sort == "label")
        return window.add<QLabel>(name);
    if (sort == "derived label")
        return window.add<Caption>(name);
    if (sort == "line")
        return window.add<QLineEdit>(name);
    if (sort == "text area")
        return window.add<QPlainTextEdit>(name);
    if (sort == "rich text area")
        return window.add<QTextEdit>(name);
    if (sort == "button")
        return window.add<QPushButton>(name);
    return nullptr;
}

} // namespace

class TestINIcapture : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<test::TempResources> resources;

    bool readRecord(QWidget* window, const QByteArray& record)
    {
        const QString path = resources->filePath(QStringLiteral("record.ini"));
        if (!test::writeFileBytes(path, record))
            return false;
        INIclass ini;
        return ini.INIRead(window, path);
    }

private slots:
    void init()
    {
        resources = std::make_unique<test::TempResources>();
        QVERIFY(resources->isValid());
    }
    void cleanup() { resources.reset(); }

    void controlStateExample()
    {
        panel saved;
        saved.ckSound->setChecked(true);
        saved.muteBox->setChecked(true);
        saved.slVolume->setValue(40);
        saved.lbHint->setText(QStringLiteral("Déjà vu"));
        saved.txtName->setText(QStringLiteral("Ann"));
        INIclass ini;
        ini.INIWrite(&saved, {});
        const QByteArray record =
            "panel-->ckSound:1#slVolume:40#lbHint:RMOpasOgIHZ1#txtName:QW5u#radFast:0|\n";
        QCOMPARE(readBytes(resources->filePath("panel.ini")), record);

        panel restored;
        restored.slVolume->setValue(7);
        restored.lbHint->setText(QStringLiteral("before"));
        restored.radFast->setChecked(true);
        QVERIFY(ini.INIRead(&restored, {}));
        QVERIFY(restored.ckSound->isChecked());
        QVERIFY(!restored.muteBox->isChecked());
        QCOMPARE(restored.slVolume->value(), 40);
        QCOMPARE(restored.lbHint->text(), QStringLiteral("Déjà vu"));
        QCOMPARE(restored.txtName->text(), QStringLiteral("Ann"));
        QVERIFY(!restored.radFast->isChecked());
    }

    void prefixAndKind_data()
    {
        QTest::addColumn<QString>("sort");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("entry");

        QTest::newRow("check box") << "check"
                                   << "ckSound"
                                   << "ckSound:1";
        QTest::newRow("check box, prefix in capitals keeps its case") << "check"
                                                                      << "CKbig"
                                                                      << "CKbig:1";
        QTest::newRow("check box named only the prefix") << "check"
                                                         << "ck"
                                                         << "ck:1";
        QTest::newRow("check box without prefix") << "check"
                                                  << "muteBox"
                                                  << "";
        QTest::newRow("check box, name shorter than prefix") << "check"
                                                             << "c"
                                                             << "";
        QTest::newRow("check box, non-ASCII K") << "check" << QString::fromUtf8("c\u212Ax") << "";
        QTest::newRow("derived check box") << "derived check"
                                           << "ckMine"
                                           << "ckMine:1";
        QTest::newRow("radio button") << "radio"
                                      << "Rad1"
                                      << "Rad1:1";
        QTest::newRow("radio button named ra") << "radio"
                                               << "ra"
                                               << "";
        QTest::newRow("radio button with check box prefix") << "radio"
                                                            << "ckRadio"
                                                            << "";
        QTest::newRow("slider") << "slider"
                                << "slVolume"
                                << "slVolume:-5";
        QTest::newRow("label") << "label"
                               << "lbHint"
                               << "lbHint:";
        QTest::newRow("derived label") << "derived label"
                                       << "LBcaption"
                                       << "LBcaption:";
        QTest::newRow("label with text field prefix") << "label"
                                                      << "txtTitle"
                                                      << "";
        QTest::newRow("text field") << "line"
                                    << "txtName"
                                    << "txtName:";
        QTest::newRow("text field with label prefix") << "line"
                                                      << "lbNote"
                                                      << "";
        QTest::newRow("text area") << "text area"
                                   << "txtLog"
                                   << "";
        QTest::newRow("rich text area") << "rich text area"
                                        << "txtLog"
                                        << "";
        QTest::newRow("button") << "button"
                                << "ckButton"
                                << "";
    }
    void prefixAndKind()
    {
        QFETCH(QString, sort);
        QFETCH(QString, name);
        QFETCH(QString, entry);
        form window;
        QVERIFY(addControl(window, sort, name));
        QCOMPARE(QString::fromUtf8(INIclassTestAccess::controlStates(&window)), entry);
    }

    void captureWalksNestedControlsInCreationOrder()
    {
        form window;
        window.add<QCheckBox>(QStringLiteral("ckFirst"));
        auto* group = window.add<QGroupBox>(QStringLiteral("grpFormat"));
        window.add<QRadioButton>(QStringLiteral("radInGroup"), group)->setChecked(true);
        auto* frame = window.add<QFrame>(QStringLiteral("frame"), group);
        window.add<QSlider>(QStringLiteral("slDeep"), frame)->setValue(3);
        window.add<QSpinBox>(QStringLiteral("spin"));
        window.add<QLineEdit>(QStringLiteral("txtLast"))->setText(QStringLiteral("x"));
        // A dialog parented to the window is a window of its own, with its own record.
        auto* dialog = new QDialog(&window);
        dialog->setObjectName(QStringLiteral("dialog"));
        window.add<QCheckBox>(QStringLiteral("ckInDialog"), dialog);

        QCOMPARE(INIclassTestAccess::controlStates(&window),
                 QByteArray("ckFirst:0#radInGroup:1#slDeep:3#txtLast:eA=="));
        QVERIFY(!INIclassTestAccess::FindControl(&window, QStringLiteral("ckInDialog")));
    }

    void twoControlsOfOneName()
    {
        form window;
        auto* first = window.add<QCheckBox>(QStringLiteral("ckDup"));
        auto* second = window.add<QCheckBox>(QStringLiteral("ckDup"));
        first->setChecked(true);
        QCOMPARE(INIclassTestAccess::controlStates(&window), QByteArray("ckDup:1#ckDup:0"));

        // Both entries go to the first control; the later one stays.
        QVERIFY(readRecord(&window, "form-->ckDup:0#ckDup:1|\n"));
        QVERIFY(first->isChecked());
        QVERIFY(!second->isChecked());
        QVERIFY(readRecord(&window, "form-->ckDup:1#ckDup:0|\n"));
        QVERIFY(!first->isChecked());
        QVERIFY(!second->isChecked());
    }

    void restoreFindsNamesIgnoringCaseAndSkipsTheRest()
    {
        form window;
        auto* sound = window.add<QCheckBox>(QStringLiteral("ckSound"));
        auto* mute = window.add<QCheckBox>(QStringLiteral("muteBox"));
        auto* name = window.add<QLineEdit>(QStringLiteral("txtName"));
        auto* volume = window.add<QSlider>(QStringLiteral("slVolume"));
        auto* hint = window.add<QLabel>(QStringLiteral("lbHint"));
        auto* go = window.add<QPushButton>(QStringLiteral("btnGo"));
        go->setCheckable(true);
        auto* list = window.add<QListWidget>(QStringLiteral("lstFiles"));
        list->addItem(QStringLiteral("a"));
        volume->setValue(12);
        hint->setText(QStringLiteral("hint"));
        name->setText(QStringLiteral("before"));

        QVERIFY(readRecord(&window, "form-->CKSOUND:1#TxtName:QW5u#muteBox:1#nothing:1##"
                                    "btnGo:1#lstFiles:1#slVolume:abc#lbHint:@@#slvolume|\n"));
        QVERIFY(sound->isChecked());
        QVERIFY(mute->isChecked()); // a restore does not test prefixes
        QCOMPARE(name->text(), QStringLiteral("Ann"));
        QVERIFY(!go->isChecked());
        QCOMPARE(list->count(), 1);
        QCOMPARE(volume->value(), 12);
        QCOMPARE(hint->text(), QStringLiteral("hint"));
    }

    void statesRoundTrip_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("separators and line ends") << "a#b|c:d-->e\r\nf\n";
        QTest::newRow("non-ASCII") << "Déjà vu ✓ 日本";
        QTest::newRow("empty") << "";
    }
    void statesRoundTrip()
    {
        QFETCH(QString, text);
        form saved;
        saved.add<QLabel>(QStringLiteral("lbText"))->setText(text);
        saved.add<QLineEdit>(QStringLiteral("txtText"))->setText(text.remove('\n').remove('\r'));
        auto* slider = saved.add<QSlider>(QStringLiteral("slValue"));
        slider->setRange(-100, 100);
        slider->setValue(-5);
        INIclass ini;
        ini.INIWrite(&saved, {});

        form restored;
        auto* label = restored.add<QLabel>(QStringLiteral("lbText"));
        auto* line = restored.add<QLineEdit>(QStringLiteral("txtText"));
        auto* restoredSlider = restored.add<QSlider>(QStringLiteral("slValue"));
        restoredSlider->setRange(-100, 100);
        label->setText(QStringLiteral("x"));
        line->setText(QStringLiteral("x"));
        QVERIFY(ini.INIRead(&restored, {}));
        QCOMPARE(label->text(), saved.findChild<QLabel*>()->text());
        QCOMPARE(line->text(), saved.findChild<QLineEdit*>()->text());
        QCOMPARE(restoredSlider->value(), -5);
    }

    // Restoring sets the recorded states exactly, also switching off the checked button
    // of an exclusive set, which Qt alone would refuse.
    void radioButtonsTakeTheRecordedStates_data()
    {
        QTest::addColumn<bool>("inButtonGroup");
        QTest::addColumn<QByteArray>("record");
        QTest::addColumn<QString>("checked");
        for (bool grouped : {false, true}) {
            const char* how = grouped ? "button group" : "auto-exclusive";
            QTest::addRow("%s, second on", how)
                << grouped << QByteArray("form-->rad1:0#rad2:1#rad3:0|\n") << "010";
            QTest::addRow("%s, all off", how)
                << grouped << QByteArray("form-->rad1:0#rad2:0#rad3:0|\n") << "000";
            QTest::addRow("%s, later entry wins", how)
                << grouped << QByteArray("form-->rad3:1#rad2:1|\n") << "010";
        }
    }
    void radioButtonsTakeTheRecordedStates()
    {
        QFETCH(bool, inButtonGroup);
        QFETCH(QByteArray, record);
        QFETCH(QString, checked);
        form window;
        QButtonGroup group;
        QList<QRadioButton*> buttons;
        for (const char* name : {"rad1", "rad2", "rad3"}) {
            buttons << window.add<QRadioButton>(QString::fromLatin1(name));
            if (inButtonGroup)
                group.addButton(buttons.last());
        }
        buttons.first()->setChecked(true);

        QVERIFY(readRecord(&window, record));
        QString states;
        for (auto* button : buttons)
            states += button->isChecked() ? '1' : '0';
        QCOMPARE(states, checked);
        QCOMPARE(buttons.first()->autoExclusive(), true);
        QCOMPARE(group.exclusive(), true);
        // The set stays exclusive after the restore.
        buttons.at(2)->setChecked(true);
        QVERIFY(!buttons.at(1)->isChecked());
    }

    // Windows rely on this: a restore fires change signals, never user-action signals.
    void restoreFiresChangeSignalsOnly()
    {
        form window;
        auto* radio = window.add<QRadioButton>(QStringLiteral("radFast"));
        auto* line = window.add<QLineEdit>(QStringLiteral("txtName"));
        auto* slider = window.add<QSlider>(QStringLiteral("slVolume"));
        QSignalSpy toggled(radio, &QRadioButton::toggled);
        QSignalSpy clicked(radio, &QRadioButton::clicked);
        QSignalSpy textChanged(line, &QLineEdit::textChanged);
        QSignalSpy textEdited(line, &QLineEdit::textEdited);
        QSignalSpy valueChanged(slider, &QSlider::valueChanged);

        QVERIFY(readRecord(&window, "form-->radFast:1#txtName:QW5u#slVolume:9|\n"));
        QCOMPARE(toggled.count(), 1);
        QCOMPARE(clicked.count(), 0);
        QCOMPARE(textChanged.count(), 1);
        QCOMPARE(textEdited.count(), 0);
        QCOMPARE(valueChanged.count(), 1);
    }
};

QTEST_MAIN(TestINIcapture)
#include "TestINIcapture.moc"
