// libFuzzer target for the settings read path: INIRead on arbitrary file bytes, plain,
// encrypted as they are, or first encrypted under the settings key so that the record
// parser sees the bytes after a real decryption. The first input byte picks the way.
// A read must never crash, and a read that returns false must leave every control as
// it was and INIOption empty.
#include "cipher/Blowfish.h"
#include "settings/INIclass.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSlider>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

namespace tq {

class form : public QWidget
{
    Q_OBJECT
public:
    form()
    {
        ck = add<QCheckBox>("ckA");
        rad = add<QRadioButton>("radB");
        sl = add<QSlider>("slC");
        lb = add<QLabel>("lbD");
        txt = add<QLineEdit>("txtE");
    }
    void reset()
    {
        ck->setChecked(false);
        rad->setChecked(false);
        sl->setValue(0);
        lb->setText(QStringLiteral("base"));
        txt->setText(QStringLiteral("base"));
    }
    bool isReset() const
    {
        return !ck->isChecked() && !rad->isChecked() && sl->value() == 0 &&
               lb->text() == QLatin1String("base") && txt->text() == QLatin1String("base");
    }

private:
    template <typename W> W* add(const char* name)
    {
        auto* widget = new W(this);
        widget->setObjectName(QString::fromLatin1(name));
        return widget;
    }
    QCheckBox* ck;
    QRadioButton* rad;
    QSlider* sl;
    QLabel* lb;
    QLineEdit* txt;
};

} // namespace tq

namespace {
QTemporaryDir* folder;
tq::form* window;
QString path;
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    new QApplication(*argc, *argv);
    folder = new QTemporaryDir;
    path = folder->filePath(QStringLiteral("form.ini"));
    window = new tq::form;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const int way = data[0] % 3;
    QByteArray bytes(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    tq::INIclass ini;
    if (way == 2) {
        tq::Blowfish cipher;
        cipher.Key(ini.qCK.toUtf8());
        cipher.SetIVHex(QStringLiteral(TQ_SETTINGS_IV));
        cipher.Mode = 1;
        cipher.Encrypt(bytes);
    }
    // A new file each time: rewriting a truncated one makes ext4 flush it on close.
    QFile::remove(path);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        std::abort();
    file.close();

    window->reset();
    ini.isCrypted = way != 0;
    if (ini.INIRead(window, path)) {
        for (const char* name : {"w", "s", "c", "b", ""})
            ini.INIoptionIN(ini.INIOption, QString::fromLatin1(name));
    } else if (!window->isReset() || !ini.INIOption.isEmpty()) {
        std::abort();
    }
    return 0;
}

#include "FuzzINIRead.moc"
