// The window as desktops show it, on a real X display: with the desktop's font set the way a
// desktop's platform theme sets it (the application's font, and that of the controls'
// classes), at the run's scale factor (QT_SCALE_FACTOR). Every caption lies in its box,
// radio indicators included, and no control's text runs into another; every column of each
// format button's indicator and caption selects that button; the hint picture is drawn
// pixel for pixel at scales 1 and 2.
//
// Each measured control prints one line of the fit table. With TQ_SCREENSHOTS set to a
// folder, the screen is also captured there (ImageMagick's import) for each font and language.

#include "conversion/WindowTexts.h"
#include "options/opt.h"
#include "WidgetChecks.h"
#include "WindowDriver.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>

using namespace tq::test;

namespace {

// A desktop's font setting: a family and a size in points; no family is Qt's own default.
struct DesktopFont
{
    QString name;
    QString family;
    qreal points = 0;
};

const QList<DesktopFont> desktopFonts = {
    {QStringLiteral("Qt default"), QString(), 0},
    {QStringLiteral("DejaVu Sans 9"), QStringLiteral("DejaVu Sans"), 9},
    {QStringLiteral("DejaVu Sans 10"), QStringLiteral("DejaVu Sans"), 10},
    {QStringLiteral("DejaVu Sans 11"), QStringLiteral("DejaVu Sans"), 11},
    {QStringLiteral("Cantarell 11"), QStringLiteral("Cantarell"), 11},
    {QStringLiteral("Noto Sans 10"), QStringLiteral("Noto Sans"), 10},
};

// How a control draws its text: where (its layout area), with which flags and font. The
// rectangles are in window coordinates.
struct TextPlace
{
    QString control;
    QString text;
    QRect box;     // the whole control
    QRect area;    // where the style lays out the text
    int flags = 0; // the drawing flags the style uses
    QFont font;
    QRect indicator;    // a radio button's indicator; null for other controls
    bool bevel = false; // a push button: its whole box is drawn
};

QRect inWindow(const QWidget* widget, const QRect& local)
{
    return local.translated(widget->mapTo(widget->window(), QPoint(0, 0)));
}

TextPlace labelPlace(const QLabel* label, const QString& name, const QString& text)
{
    int flags = int(label->alignment());
    if (label->wordWrap())
        flags |= Qt::TextWordWrap;
    QString shown = text;
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n')); // the dialog's French line breaks
    return {name,
            shown,
            inWindow(label, label->rect()),
            inWindow(label, label->contentsRect()),
            flags,
            label->font(),
            QRect(),
            false};
}

TextPlace radioPlace(const QRadioButton* button, const QString& name)
{
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    const QStyle* style = button->style();
    return {
        name,
        button->text(),
        inWindow(button, button->rect()),
        inWindow(button, style->subElementRect(QStyle::SE_RadioButtonContents, &option, button)),
        Qt::AlignLeft | Qt::AlignVCenter | Qt::TextShowMnemonic,
        button->font(),
        inWindow(button, style->subElementRect(QStyle::SE_RadioButtonIndicator, &option, button)),
        false};
}

TextPlace buttonPlace(const QPushButton* button, const QString& name)
{
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    return {name,
            button->text(),
            inWindow(button, button->rect()),
            inWindow(button, button->style()->subElementRect(QStyle::SE_PushButtonContents, &option,
                                                             button)),
            Qt::AlignCenter | Qt::TextShowMnemonic,
            button->font(),
            QRect(),
            true};
}

// Where the text's pixels fall, in window coordinates: drawn as the style draws it, in its
// area, at the screen's device pixel ratio, but without clipping. A pixel counts when any of
// its channels is below 224 (an eighth of full ink).
QRectF inkOf(const TextPlace& place, qreal ratio)
{
    const int margin = 40;
    const QSize logical = place.area.size() + QSize(2 * margin, 2 * margin);
    QImage image(QSize(qCeil(logical.width() * ratio), qCeil(logical.height() * ratio)),
                 QImage::Format_RGB32);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        painter.setFont(place.font);
        painter.setPen(Qt::black);
        painter.drawText(QRect(QPoint(margin, margin), place.area.size()),
                         place.flags | Qt::TextDontClip, place.text);
    }
    int left = image.width(), right = -1, top = image.height(), bottom = -1;
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = row[x];
            if (qRed(pixel) < 224 || qGreen(pixel) < 224 || qBlue(pixel) < 224) {
                left = qMin(left, x);
                right = qMax(right, x);
                top = qMin(top, y);
                bottom = qMax(bottom, y);
            }
        }
    }
    if (right < 0)
        return {};
    const QPointF origin = QPointF(place.area.topLeft()) - QPointF(margin, margin);
    return QRectF(QPointF(left / ratio, top / ratio) + origin,
                  QPointF((right + 1) / ratio, (bottom + 1) / ratio) + origin);
}

// What a control takes on the screen: a push button its whole bevel, a radio button its
// indicator and caption, a label its caption.
QRectF occupied(const TextPlace& place, const QRectF& ink)
{
    if (place.bevel)
        return QRectF(place.box);
    if (!place.indicator.isNull())
        return QRectF(place.indicator).united(ink);
    return ink;
}

bool inside(const QRectF& inner, const QRectF& outer)
{
    // A hundredth of a pixel for the divisions by the scale factor.
    return outer.contains(inner.adjusted(0.01, 0.01, -0.01, -0.01));
}

// Checks every place: its caption inside its area and its box, its indicator inside its box,
// nothing overlapping another control. Prints one line of the fit table per place; returns
// what does not fit.
QStringList checkPlaces(const QList<TextPlace>& places, const QString& setting,
                        const QString& language, qreal ratio)
{
    QStringList faults;
    QList<QRectF> taken;
    for (const TextPlace& place : places) {
        const QFontMetricsF metrics(place.font);
        const qreal advance =
            place.flags & Qt::TextWordWrap
                ? metrics.boundingRect(QRectF(place.area), place.flags, place.text).width()
                : metrics.horizontalAdvance(place.text);
        const QRectF ink = inkOf(place, ratio);
        // The width the control needs: what lies left of its text area (an indicator and
        // its spacing, a bevel's edge) and right of it (a bevel's other edge), plus the text.
        const qreal needed = (place.area.left() - place.box.left()) + advance +
                             (place.box.right() - place.area.right());
        QStringList wrong;
        if (ink.isEmpty())
            wrong << QStringLiteral("nothing drawn");
        if (advance > place.area.width() + 0.01)
            wrong << QStringLiteral("text wider than its area");
        if (!inside(ink, QRectF(place.area)) || !inside(ink, QRectF(place.box)))
            wrong << QStringLiteral("ink outside its box");
        if (!place.indicator.isNull() && !place.box.contains(place.indicator))
            wrong << QStringLiteral("indicator outside its box");
        const QRectF mine = occupied(place, ink);
        for (int i = 0; i < taken.size(); ++i) {
            if (mine.intersects(taken.at(i)))
                wrong << QStringLiteral("overlaps %1").arg(places.at(i).control);
        }
        taken.append(mine);

        const QString line =
            QStringLiteral("fit | %1 | %2 | %3 | scale %4 | needs %5 of %6 px wide (text %7 px "
                           "in %8 px; ink x %9..%10 in %11..%12) | ink y %13..%14 in %15..%16 "
                           "| %17")
                .arg(place.control, -13)
                .arg(language, -2)
                .arg(setting, -14)
                .arg(ratio)
                .arg(needed, 0, 'f', 1)
                .arg(place.box.width())
                .arg(advance, 0, 'f', 1)
                .arg(place.area.width())
                .arg(ink.left(), 0, 'f', 1)
                .arg(ink.right(), 0, 'f', 1)
                .arg(place.area.left())
                .arg(place.area.left() + place.area.width())
                .arg(ink.top(), 0, 'f', 1)
                .arg(ink.bottom(), 0, 'f', 1)
                .arg(place.box.top())
                .arg(place.box.top() + place.box.height())
                .arg(wrong.isEmpty() ? QStringLiteral("fits") : wrong.join(QStringLiteral(", ")));
        qInfo().noquote() << line;
        if (!wrong.isEmpty())
            faults << line;
    }
    return faults;
}

QString languageName(bool french)
{
    return french ? QStringLiteral("fr") : QStringLiteral("en");
}

} // namespace

class TestWindowFit : public QObject
{
    Q_OBJECT

    QTemporaryDir m_resources;
    QScopedPointer<WindowDriver> m_driver;
    QFont m_qtDefault;

    // The desktop's font, as its platform theme hands it to the application.
    void useDesktopFont(const DesktopFont& setting)
    {
        QFont font = m_qtDefault;
        if (!setting.family.isEmpty())
            font = QFont(setting.family, 1);
        if (setting.points > 0)
            font.setPointSizeF(setting.points);
        QApplication::setFont(font);
        for (const char* kind : {"QLabel", "QRadioButton", "QPushButton", "QCheckBox"})
            QApplication::setFont(font, kind);
    }

    static qreal ratio(const QWidget& window) { return window.devicePixelRatioF(); }

    static void screenshot(const QWidget& top, const QWidget* below, const QString& name)
    {
        const QString folder = qEnvironmentVariable("TQ_SCREENSHOTS");
        if (folder.isEmpty())
            return;
        QDir().mkpath(folder);
        QRect area = top.frameGeometry();
        if (below)
            area = area.united(below->frameGeometry());
        area.adjust(-4, -4, 4, 4);
        const qreal scale = ratio(top);
        const QRect pixels(QPoint(qFloor(area.left() * scale), qFloor(area.top() * scale)),
                           QSize(qCeil(area.width() * scale), qCeil(area.height() * scale)));
        const QString geometry = QStringLiteral("%1x%2+%3+%4")
                                     .arg(pixels.width())
                                     .arg(pixels.height())
                                     .arg(qMax(0, pixels.left()))
                                     .arg(qMax(0, pixels.top()));
        QProcess::execute(QStringLiteral("import"),
                          {QStringLiteral("-window"), QStringLiteral("root"),
                           QStringLiteral("-crop"), geometry,
                           QDir(folder).filePath(name + QStringLiteral(".png"))});
    }

    static void settle()
    {
        QApplication::processEvents();
        QTest::qWait(150);
    }

private slots:
    void initTestCase()
    {
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        QVERIFY(m_resources.isValid());
        const QString source = qEnvironmentVariable("TQ_SOURCE_DIR") + "/Resources/";
        for (const char* picture : {"img.png", "img@2x.png"})
            QVERIFY2(QFile::copy(source + picture, m_resources.filePath(picture)), picture);
        m_driver.reset(new WindowDriver(m_resources.path()));
        m_qtDefault = QApplication::font();
        for (const DesktopFont& setting : desktopFonts) {
            if (!setting.family.isEmpty())
                QVERIFY2(QFontDatabase::hasFamily(setting.family),
                         qPrintable(setting.family + " is not installed"));
        }
        qInfo().noquote() << "scale factor" << qEnvironmentVariable("QT_SCALE_FACTOR")
                          << "| Qt's default font" << m_qtDefault.family()
                          << m_qtDefault.pointSizeF() << "pt, drawn in"
                          << QFontInfo(m_qtDefault).family() << "| style"
                          << QApplication::style()->name();
    }

    void cleanup()
    {
        if (tq::opt* dialog = tq::opt::existing())
            dialog->close();
        flushDeletions();
        tq::main::destroyInstance();
        QApplication::setFont(m_qtDefault);
    }

    void cleanupTestCase() { m_driver.reset(); }

    void captionsFit_data()
    {
        QTest::addColumn<int>("setting");
        QTest::addColumn<bool>("french");
        for (int i = 0; i < desktopFonts.size(); ++i) {
            for (const bool french : {true, false}) {
                QTest::addRow("%s, %s", qPrintable(desktopFonts.at(i).name),
                              qPrintable(languageName(french)))
                    << i << french;
            }
        }
    }

    void captionsFit()
    {
        QFETCH(int, setting);
        QFETCH(bool, french);
        const DesktopFont& desktop = desktopFonts.at(setting);
        useDesktopFont(desktop);
        tq::main& window = m_driver->open(french);
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The window's own font does not follow the desktop's.
        QCOMPARE(QFontInfo(window.lbenc()->font()).family(), QStringLiteral("Liberation Sans"));
        const QString language = languageName(french);

        // The texts each box shows in use: the instruction and the batch position on the
        // band, the completion and the failures below the bar.
        QList<TextPlace> places = {
            labelPlace(window.lbenc(), "lbenc", window.lbenc()->text()),
            radioPlace(window.Rad1(), "Rad1"),
            radioPlace(window.Rad3(), "Rad3"),
            radioPlace(window.Rad2(), "Rad2"),
            buttonPlace(window.btnopt(), "btnopt"),
            buttonPlace(window.btndest(), "btndest"),
            labelPlace(window.lchem(), "lchem", window.lchem()->text()),
            buttonPlace(window.btnadest(), "btnadest"),
            labelPlace(window.txt(), "txt", window.txt()->text()),
            labelPlace(window.nfo(), "nfo", window.nfo()->text()),
        };
        QStringList faults = checkPlaces(places, desktop.name, language, ratio(window));
        const QList<TextPlace> inUse = {
            labelPlace(window.txt(), "txt (batch)", window.ShNfo(10, 11)),
            labelPlace(window.nfo(), "nfo (failed)", tq::FailedText(french, 12)),
        };
        faults += checkPlaces(inUse, desktop.name, language, ratio(window));

        // The options dialog, shown below the window for the screenshot.
        clickIndicator(window.Rad2());
        tq::opt* dialog = tq::opt::instance(window.environment().french);
        QVERIFY(dialog);
        dialog->move(window.x(), window.frameGeometry().bottom() + 12);
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        const QList<TextPlace> dialogPlaces = {
            radioPlace(dialog->rad1(), "opt rad1"),
            labelPlace(dialog->Label1(), "opt Label1", dialog->Label1()->text()),
            radioPlace(dialog->rad2(), "opt rad2"),
            radioPlace(dialog->rad3(), "opt rad3"),
            labelPlace(dialog->Label2(), "opt Label2", dialog->Label2()->text()),
            buttonPlace(dialog->BevelButton1(), "opt OK"),
        };
        faults += checkPlaces(dialogPlaces, desktop.name, language, ratio(*dialog));

        settle();
        screenshot(window, dialog,
                   QStringLiteral("window %1 %2 scale %3")
                       .arg(desktop.name, language, qEnvironmentVariable("QT_SCALE_FACTOR")));
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join('\n')));
    }

    // Clicks at every pixel column from a format button's indicator to the end of its caption,
    // through the window as the pointer's clicks come (the toolkit finds the control under the
    // point): each selects that button, whatever lies near it.
    void everyColumnSelectsItsButton_data()
    {
        QTest::addColumn<bool>("french");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("mode");
        for (const bool french : {true, false}) {
            const QString language = languageName(french);
            QTest::addRow("%s MP4", qPrintable(language)) << french << "Rad1"
                                                          << "mp4";
            QTest::addRow("%s DV", qPrintable(language)) << french << "Rad3"
                                                         << "dv";
            QTest::addRow("%s ProRes", qPrintable(language)) << french << "Rad2"
                                                             << "apple";
        }
    }

    void everyColumnSelectsItsButton()
    {
        QFETCH(bool, french);
        QFETCH(QString, button);
        QFETCH(QString, mode);
        tq::main& window = m_driver->open(french);
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto* target = window.findChild<QRadioButton*>(button);
        QVERIFY(target);
        // Another button, clicked before each click so that every click has work to do.
        QRadioButton* other = target == window.Rad3() ? window.Rad1() : window.Rad3();

        const TextPlace place = radioPlace(target, button);
        const QRectF ink = inkOf(place, ratio(window));
        const int y = place.indicator.center().y();
        const int first = place.indicator.left();
        const int last = qFloor(ink.right() - 0.01);
        QVERIFY(last > first + 10);
        QStringList missed;
        for (int x = first; x <= last; ++x) {
            other->click();
            QVERIFY(!target->isChecked());
            QTest::mouseClick(window.windowHandle(), Qt::LeftButton, Qt::NoModifier, QPoint(x, y));
            if (!target->isChecked() || window.mode != mode) {
                const QWidget* under = window.childAt(QPoint(x, y));
                missed << QStringLiteral("%1 (under the pointer: %2)")
                              .arg(x)
                              .arg(under ? under->objectName() : QStringLiteral("nothing"));
            }
        }
        qInfo().noquote() << QStringLiteral(
                                 "clicks | %1 | %2 | scale %3 | columns %4..%5 at y %6 | %7 missed")
                                 .arg(button, languageName(french))
                                 .arg(ratio(window))
                                 .arg(first)
                                 .arg(last)
                                 .arg(y)
                                 .arg(missed.size());
        QVERIFY2(missed.isEmpty(), qPrintable("missed columns: " + missed.join(", ")));
    }

    // The hint picture as drawn on the screen: the pixels of img.png at scale 1 and of
    // img@2x.png at scale 2, never an enlargement.
    void hintPictureIsSharp()
    {
        tq::main& window = m_driver->open(true);
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const qreal scale = ratio(window);
        if (scale != 1.0 && scale != 2.0)
            QSKIP("pixel for pixel only at whole scale factors");
        const QString file = m_resources.filePath(scale == 2.0 ? "img@2x.png" : "img.png");
        const QImage expected = QImage(file).convertToFormat(QImage::Format_RGB32);
        QImage seen = window.im()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(seen.size(), expected.size());
        seen.setDevicePixelRatio(1.0);
        int differing = 0;
        for (int y = 0; y < seen.height(); ++y)
            for (int x = 0; x < seen.width(); ++x)
                differing += seen.pixel(x, y) != expected.pixel(x, y);
        QCOMPARE(differing, 0);
    }
};

QTEST_MAIN(TestWindowFit)
#include "TestWindowFit.moc"
