// Thousands of random and mutated settings files, plain and encrypted, from a fixed seed:
// a read never crashes or hangs, and either takes nothing or restores only what the
// record names.
#include "SettingsTestSupport.h"

#include <QPushButton>
#include <QRandomGenerator>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

using namespace tq;

namespace {

const QList<QByteArray> validRecords = {
    "form-->ckA:1#radB:1#slC:-5#lbD:SGk=#txtE:QW5u|w:int;;1#s:str;;SGk=#c:color;;1,2,3#\n",
    "FORM-->muteBox:1|\n",
    "form-->ckA:0#slC:999|b:bool;;1#d:double;;0.25#\n",
    "form-->txtE:RMOpasOgIHZ1#lbD:|t:single;;1e+10#\n",
};

const QList<QByteArray> tokens = {"-->",     "|",
                                  "#",       ":",
                                  ";;",      "form",
                                  "ckA",     "radB",
                                  "slC",     "lbD",
                                  "txtE",    "btnF",
                                  "muteBox", "1",
                                  "0",       "-7",
                                  "QW5u",    "=",
                                  "\n",      "\r\n",
                                  "str",     "int",
                                  "color",   "1,2",
                                  "\xff",    QByteArray(1, '\0')};

class Generator
{
public:
    explicit Generator(quint32 seed) : rng(seed) {}

    int below(int n) { return int(rng.bounded(quint32(n))); }

    QByteArray randomBytes(int maxLength)
    {
        QByteArray bytes(below(maxLength + 1), '\0');
        for (char& c : bytes)
            c = char(below(256));
        return bytes;
    }

    QByteArray tokenSoup()
    {
        QByteArray text;
        for (int i = below(24); i > 0; --i)
            text += tokens.at(below(tokens.size()));
        return text;
    }

    QByteArray mutate(QByteArray data)
    {
        for (int step = 1 + below(4); step > 0; --step) {
            const int at = below(data.size() + 1);
            switch (below(7)) {
            case 0:
                if (at < data.size())
                    data[at] = char(data[at] ^ (1 << below(8)));
                break;
            case 1:
                if (at < data.size())
                    data[at] = char(below(256));
                break;
            case 2:
                data.insert(at, char(below(256)));
                break;
            case 3:
                data.insert(at, tokens.at(below(tokens.size())));
                break;
            case 4:
                data.remove(at, below(8));
                break;
            case 5:
                data.insert(at, data.mid(below(data.size() + 1), below(16)));
                break;
            default:
                data.truncate(at);
                break;
            }
        }
        return data;
    }

    QByteArray anyRecordText()
    {
        switch (below(3)) {
        case 0:
            return randomBytes(96);
        case 1:
            return "form-->" + tokenSoup();
        default:
            return mutate(validRecords.at(below(validRecords.size())));
        }
    }

private:
    QRandomGenerator rng;
};

struct Controls
{
    explicit Controls(form& window)
    {
        ck = window.add<QCheckBox>(QStringLiteral("ckA"));
        rad = window.add<QRadioButton>(QStringLiteral("radB"));
        sl = window.add<QSlider>(QStringLiteral("slC"));
        sl->setRange(-1000, 1000);
        lb = window.add<QLabel>(QStringLiteral("lbD"));
        txt = window.add<QLineEdit>(QStringLiteral("txtE"));
        mute = window.add<QCheckBox>(QStringLiteral("muteBox"));
        btn = window.add<QPushButton>(QStringLiteral("btnF"));
        btn->setCheckable(true);
    }

    void reset()
    {
        ck->setChecked(false);
        rad->setChecked(false);
        sl->setValue(0);
        lb->setText(QStringLiteral("base"));
        txt->setText(QStringLiteral("base"));
        mute->setChecked(false);
        btn->setChecked(false);
    }

    // Lower-case names of the controls that differ from the state reset() gives.
    QSet<QString> changed() const
    {
        QSet<QString> names;
        if (ck->isChecked())
            names << "cka";
        if (rad->isChecked())
            names << "radb";
        if (sl->value() != 0)
            names << "slc";
        if (lb->text() != QLatin1String("base"))
            names << "lbd";
        if (txt->text() != QLatin1String("base"))
            names << "txte";
        if (mute->isChecked())
            names << "mutebox";
        if (btn->isChecked())
            names << "btnf";
        return names;
    }

    QCheckBox* ck;
    QRadioButton* rad;
    QSlider* sl;
    QLabel* lb;
    QLineEdit* txt;
    QCheckBox* mute;
    QPushButton* btn;
};

// Lower-case names of the control entries in a record text that names the window.
QSet<QString> namedControls(const QByteArray& text)
{
    const QStringList record = QString::fromUtf8(text).split(QStringLiteral("-->"));
    QSet<QString> names;
    if (record.size() < 2)
        return names;
    const QString field = record.at(1).split(QLatin1Char('|')).first();
    for (const QString& entry : field.split(QLatin1Char('#')))
        names << entry.split(QLatin1Char(':')).first().toLower();
    return names;
}

} // namespace

class TestINIrobustness : public QObject
{
    Q_OBJECT

private slots:
    void readNeverFailsAndRestoresOnlyNamedControls_data()
    {
        QTest::addColumn<bool>("encrypted");
        QTest::addColumn<quint32>("seed");
        QTest::newRow("plain") << false << 20261213u;
        QTest::newRow("encrypted") << true << 31122026u;
    }
    void readNeverFailsAndRestoresOnlyNamedControls()
    {
        QFETCH(bool, encrypted);
        QFETCH(quint32, seed);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString path = folder.filePath(QStringLiteral("form.ini"));
        form window;
        Controls controls(window);
        Generator generate(seed);
        int taken = 0;
        int restoredSomething = 0;
        const int files = 4000;

        for (int i = 0; i < files; ++i) {
            INIclass ini;
            ini.isCrypted = encrypted;
            QByteArray file = generate.anyRecordText();
            if (encrypted) {
                // Mostly well-formed cipher text of odd records, sometimes damaged bytes.
                QByteArray plain = file;
                file = INIclassTestAccess::CKData(ini, plain, QStringLiteral("out"), {});
                if (generate.below(4) == 0)
                    file = generate.mutate(file);
            }
            QVERIFY(test::writeFileBytes(path, file));
            QByteArray parsed = file;
            if (encrypted)
                parsed = INIclassTestAccess::CKData(ini, parsed, QStringLiteral("in"), {});

            controls.reset();
            ini.INIOption = QStringLiteral("stale");
            const bool ok = ini.INIRead(&window, path);
            const QSet<QString> changed = controls.changed();
            if (!ok) {
                QVERIFY2(changed.isEmpty(), file.toHex().constData());
                QVERIFY2(ini.INIOption.isEmpty(), file.toHex().constData());
                continue;
            }
            ++taken;
            restoredSomething += changed.isEmpty() ? 0 : 1;
            QVERIFY2(parsed.toLower().startsWith("form-->"), parsed.toHex().constData());
            QVERIFY2(namedControls(parsed).contains(changed), parsed.toHex().constData());
            QVERIFY(!changed.contains(QStringLiteral("btnf")));
            for (const char* name : {"w", "s", "c", "b", "d", "t", ""})
                ini.INIoptionIN(ini.INIOption, QString::fromLatin1(name));
        }
        qInfo("%d files, %d taken, %d of them restored controls", files, taken, restoredSomething);
        // The corpus must reach the restore step often enough to mean something.
        QVERIFY2(taken > files / 10, qPrintable(QString::number(taken)));
        QVERIFY2(restoredSomething > files / 20, qPrintable(QString::number(restoredSomething)));
    }

    void lookupNeverFailsOnRandomText()
    {
        Generator generate(7);
        INIclass ini;
        for (int i = 0; i < 20000; ++i) {
            const QString options = QString::fromUtf8(generate.anyRecordText());
            const Variant value = ini.INIoptionIN(
                options, QString::fromLatin1(tokens.at(generate.below(tokens.size()))));
            // Numbers always come back as double, whatever the text.
            QVERIFY(value.kind() != Variant::Kind::Int32 && value.kind() != Variant::Kind::Single &&
                    value.kind() != Variant::Kind::Int64);
        }
    }
};

QTEST_MAIN(TestINIrobustness)
#include "TestINIrobustness.moc"
