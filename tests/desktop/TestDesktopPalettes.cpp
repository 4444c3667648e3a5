// The window and the options dialog on a desktop with a dark palette, as the X server shows
// them: the run's platform theme gives the palette (GNOME's dark preference read through Qt's
// GTK theme, or qt6ct's darker scheme; see on_display.sh --theme). Every caption and radio
// indicator must differ from its background by at least the contrast it has on a light
// desktop, measured in the same run with a light palette as the application's, and the
// keyboard focus must stand out as plainly.
//
// Contrast is WCAG's ratio of relative luminances, (L1 + 0.05) / (L2 + 0.05), between the
// commonest colour of an element's area (its background) and the pixel that differs most from
// it (the caption's ink, the indicator's ring or dot). The focus figure is the largest such
// ratio between a control's pixels with the keyboard focus and without it. One line per
// element gives both figures.
//
// With TQ_SCREENSHOTS set to a folder, the screen around both windows is kept there for each
// desktop and language, with the keyboard focus on the dialog's "OK".

#include "options/opt.h"
#include "WidgetChecks.h"
#include "WindowDriver.h"

#include <QApplication>
#include <QHash>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <memory>

using namespace tq::test;

namespace {

double channel(int value)
{
    const double c = value / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double luminance(const QColor& colour)
{
    return 0.2126 * channel(colour.red()) + 0.7152 * channel(colour.green()) +
           0.0722 * channel(colour.blue());
}

double contrast(const QColor& a, const QColor& b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// An element's look: its background, its ink and their contrast.
struct Look
{
    QColor background;
    QColor ink;
    double ratio = 0;
};

Look lookOf(const QImage& image)
{
    QHash<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ++counts[image.pixel(x, y) | 0xff000000u];
    Look look;
    int most = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > most) {
            most = it.value();
            look.background = QColor::fromRgb(it.key());
        }
    }
    look.ink = look.background;
    look.ratio = 1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        const double ratio = contrast(QColor::fromRgb(it.key()), look.background);
        if (ratio > look.ratio) {
            look.ratio = ratio;
            look.ink = QColor::fromRgb(it.key());
        }
    }
    return look;
}

// The largest contrast between a pixel with the focus and the same pixel without it.
double focusContrast(const QImage& without, const QImage& with)
{
    if (without.size() != with.size())
        return 0;
    double largest = 1;
    for (int y = 0; y < with.height(); ++y)
        for (int x = 0; x < with.width(); ++x)
            largest = std::max(largest, contrast(without.pixelColor(x, y), with.pixelColor(x, y)));
    return largest;
}

// What the X server shows of an area of a control.
QImage onScreen(QWidget* control, const QRect& area)
{
    QWidget* window = control->window();
    const QPoint at = control->mapTo(window, area.topLeft());
    return window->screen()
        ->grabWindow(window->winId(), at.x(), at.y(), area.width(), area.height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

// The part of a control that an element is: a caption's layout area, a radio indicator.
struct Element
{
    QString name;
    QWidget* control = nullptr;
    QRect area;
};

QRect buttonArea(QAbstractButton* button, QStyle::SubElement element)
{
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    return button->style()->subElementRect(element, &option, button);
}

void addLabel(QList<Element>& elements, const QString& name, QLabel* label)
{
    elements.append({name, label, label->contentsRect()});
}

void addRadio(QList<Element>& elements, const QString& name, QRadioButton* button)
{
    elements.append({name + " caption", button,
                     buttonArea(button, QStyle::SE_RadioButtonContents) & button->rect()});
    elements.append({name + " indicator", button,
                     buttonArea(button, QStyle::SE_RadioButtonIndicator) & button->rect()});
}

void addButton(QList<Element>& elements, const QString& name, QPushButton* button)
{
    elements.append({name, button, buttonArea(button, QStyle::SE_PushButtonContents)});
}

// What one desktop shows: each element's look, and the focus figure of each control the
// keyboard reaches.
struct Seen
{
    QHash<QString, Look> looks;
    QHash<QString, double> focus;
    QStringList order;
    QStringList focusOrder;
};

QString languageName(bool french)
{
    return french ? QStringLiteral("fr") : QStringLiteral("en");
}

} // namespace

class TestDesktopPalettes : public QObject
{
    Q_OBJECT

    QTemporaryDir m_resources;
    std::unique_ptr<WindowDriver> m_driver;
    QString m_desktop;
    QPalette m_light;

    static void settle()
    {
        QApplication::processEvents();
        QTest::qWait(300);
    }

    static void screenshot(const QWidget& window, const QWidget& dialog, const QString& name)
    {
        const QString folder = qEnvironmentVariable("TQ_SCREENSHOTS");
        if (folder.isEmpty())
            return;
        QDir().mkpath(folder);
        const QRect area =
            window.frameGeometry().united(dialog.frameGeometry()).adjusted(-8, -8, 8, 8);
        window.screen()
            ->grabWindow(0, area.x(), area.y(), area.width(), area.height())
            .save(QDir(folder).filePath(name + QStringLiteral(".png")));
    }

    // Tab until control has the focus, at least once (the focus a window opens with is not
    // drawn) and at most 8 times; whether it got it.
    static bool tabTo(QWidget* window, QWidget* control)
    {
        for (int i = 0; i < 8; ++i) {
            QTest::keyClick(window->windowHandle(), Qt::Key_Tab);
            if (QApplication::focusWidget() == control)
                return true;
        }
        return false;
    }

    // For each control, its focus figure: Tab to it in its window, which draws the focus.
    static void measureFocus(QWidget* window, const QList<std::pair<QString, QWidget*>>& controls,
                             Seen& seen)
    {
        QHash<QWidget*, QImage> without;
        for (const auto& [name, control] : controls)
            without.insert(control, onScreen(control, control->rect()));
        window->activateWindow();
        const bool active = QTest::qWaitFor([window] {
            const QWidget* focus = QApplication::focusWidget();
            return window->isActiveWindow() && focus && focus->window() == window;
        });
        if (!active)
            qWarning() << window->windowTitle() << "did not take the keyboard";
        for (const auto& [name, control] : controls) {
            double figure = 0;
            if (tabTo(window, control)) {
                settle();
                figure = focusContrast(without.value(control), onScreen(control, control->rect()));
            }
            seen.focus.insert(name + " focus", figure);
            seen.focusOrder << name + " focus";
        }
    }

    // The window in ProRes with the completion label shown, and the options dialog beside it,
    // as this run's desktop palette shows them.
    Seen look(bool french, const QString& desktop)
    {
        Seen seen;
        tq::main& window = m_driver->open(french);
        if (!QTest::qWaitForWindowExposed(&window))
            qWarning("the window was not shown");
        settle(); // framed
        clickIndicator(window.Rad2());
        window.nfo()->show();
        QTest::mouseClick(window.btnopt(), Qt::LeftButton);
        tq::opt* dialog = tq::opt::existing();
        if (!dialog)
            return seen;
        // Beside the window, where the screenshot shows both whole.
        const QPoint beside = window.frameGeometry().topRight() + QPoint(16, 0);
        dialog->move(beside);
        if (!QTest::qWaitFor([&] { return dialog->frameGeometry().topLeft() == beside; }))
            qWarning("the options dialog did not move beside the window");
        if (!QTest::qWaitForWindowExposed(dialog))
            qWarning("the options dialog was not shown");
        settle();

        QList<Element> elements;
        addLabel(elements, "lbenc", window.lbenc());
        addRadio(elements, "Rad1", window.Rad1());
        addRadio(elements, "Rad3", window.Rad3());
        addRadio(elements, "Rad2", window.Rad2());
        addButton(elements, "btnopt", window.btnopt());
        addButton(elements, "btndest", window.btndest());
        addLabel(elements, "lchem", window.lchem());
        addButton(elements, "btnadest", window.btnadest());
        addLabel(elements, "txt", window.txt());
        addLabel(elements, "nfo", window.nfo());
        addLabel(elements, "opt Label1", dialog->Label1());
        addRadio(elements, "opt rad1", dialog->rad1());
        addRadio(elements, "opt rad2", dialog->rad2());
        addRadio(elements, "opt rad3", dialog->rad3());
        addLabel(elements, "opt Label2", dialog->Label2());
        addButton(elements, "opt OK", dialog->BevelButton1());
        for (const Element& element : elements) {
            seen.looks.insert(element.name, lookOf(onScreen(element.control, element.area)));
            seen.order << element.name;
        }

        measureFocus(&window,
                     {{"Rad2", window.Rad2()},
                      {"btnopt", window.btnopt()},
                      {"btndest", window.btndest()},
                      {"OutputField", window.OutputField()}},
                     seen);
        measureFocus(dialog, {{"opt rad1", dialog->rad1()}, {"opt OK", dialog->BevelButton1()}},
                     seen);
        screenshot(window, *dialog, QStringLiteral("%1 %2").arg(desktop, languageName(french)));
        dialog->close();
        flushDeletions();
        tq::main::destroyInstance();
        return seen;
    }

private slots:
    void initTestCase()
    {
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        m_desktop = qEnvironmentVariable("QT_QPA_PLATFORMTHEME");
        // The run's desktop palette must be a dark one, or nothing here is proven.
        const QColor window = QGuiApplication::palette().color(QPalette::Window);
        const QColor text = QGuiApplication::palette().color(QPalette::WindowText);
        qInfo().noquote() << "desktop" << m_desktop << "| its palette: window" << window.name()
                          << "text" << text.name() << "| style" << QApplication::style()->name();
        QVERIFY2(window.lightness() < 100 && text.lightness() > 150,
                 qPrintable("the desktop's palette is not a dark one: window " + window.name()));
        // A light desktop: the palette Qt derives from a light grey (black text on white
        // fields). Not the style's standard palette, which follows the GTK theme's dark one.
        m_light = QPalette(QColor(239, 239, 239));
        QVERIFY(m_resources.isValid());
        const QString source = qEnvironmentVariable("TQ_SOURCE_DIR") + "/Resources/img.png";
        QVERIFY2(QFile::copy(source, m_resources.filePath("img.png")), qPrintable(source));
        m_driver = std::make_unique<WindowDriver>(m_resources.path());
    }

    void cleanup()
    {
        if (tq::opt* dialog = tq::opt::existing())
            dialog->close();
        flushDeletions();
        tq::main::destroyInstance();
        QApplication::setPalette(QPalette()); // the desktop's again
    }

    void cleanupTestCase() { m_driver.reset(); }

    void contrastAsOnALightDesktop_data()
    {
        QTest::addColumn<bool>("french");
        QTest::newRow("fr") << true;
        QTest::newRow("en") << false;
    }

    void contrastAsOnALightDesktop()
    {
        QFETCH(bool, french);
        const QString language = languageName(french);
        const QString desktop = m_desktop + QStringLiteral(" dark");
        const Seen dark = look(french, desktop);
        QApplication::setPalette(m_light);
        const Seen light = look(french, QStringLiteral("light"));
        QApplication::setPalette(QPalette());
        QVERIFY2(!dark.order.isEmpty() && !light.order.isEmpty(),
                 "the options dialog did not open");

        QStringList faults;
        auto report = [&](const QString& name, double onLight, double onDark,
                          const QString& detail) {
            // A hair of tolerance for the rounding of antialiased edges.
            const bool kept = onLight > 1.0 && onDark >= onLight * 0.97;
            const QString line = QStringLiteral("contrast | %1 | %2 | light %3 | %4 %5 | %6 | %7")
                                     .arg(name, -22)
                                     .arg(language)
                                     .arg(onLight, 5, 'f', 2)
                                     .arg(desktop)
                                     .arg(onDark, 5, 'f', 2)
                                     .arg(detail)
                                     .arg(kept ? QStringLiteral("kept") : QStringLiteral("LOST"));
            qInfo().noquote() << line;
            if (!kept)
                faults << line;
        };
        for (const QString& name : light.order) {
            const Look onLight = light.looks.value(name);
            const Look onDark = dark.looks.value(name);
            report(name, onLight.ratio, onDark.ratio,
                   QStringLiteral("ink %1 on %2 (light: %3 on %4)")
                       .arg(onDark.ink.name(), onDark.background.name(), onLight.ink.name(),
                            onLight.background.name()));
        }
        for (const QString& name : light.focusOrder) {
            report(name, light.focus.value(name), dark.focus.value(name),
                   dark.focus.value(name) > 0 ? QStringLiteral("focus drawn")
                                              : QStringLiteral("never took the focus"));
        }
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join('\n')));
    }
};

QTEST_MAIN(TestDesktopPalettes)
#include "TestDesktopPalettes.moc"
