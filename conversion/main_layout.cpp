#include "conversion/main.h"

#include "conversion/AccessibleNames.h"
#include "conversion/WindowTexts.h"
#include "widgets/TextColour.h"

#include "widgets/DesignPalette.h"
#include "widgets/KeyboardControls.h"
#include "widgets/WindowControls.h"

#include <QApplication>

namespace tq {

void main::Layout()
{
    setWindowTitle(QStringLiteral("-= Trevalo Quelvane =-"));
    // An ordinary window with minimise and close buttons, neither resizable
    // nor zoomable.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(ContentWidth, ContentHeight);
    // The colours the window was drawn for, whatever the desktop's palette (a dark one would
    // put the black captions on dark grey).
    UseDesignPalette(this);
}

void main::CreateControls()
{
    CreateControls0();
}

namespace {

// A new control named, in its own font when it has one, and placed at a rectangle in window
// coordinates: the steps every visible control of the window takes.
template <typename Control>
Control* Placed(QWidget* window, Control* control, const char* name, const QRect& where,
                const QFont* font = nullptr)
{
    control->setObjectName(QLatin1String(name));
    if (font)
        control->setFont(*font);
    PlaceInWindow(window, control, where.x(), where.y(), where.width(), where.height());
    return control;
}

// A push button of the window: black caption, never the default button, handler on click;
// Space, Return and Enter press it while it has the focus.
template <typename Handler>
QPushButton* PlacedButton(main* window, const QString& caption, const char* name, const QFont& font,
                          const QRect& where, Handler handler)
{
    auto* button = Placed(window, new QPushButton(caption, window), name, where, &font);
    QObject::connect(button, &QPushButton::clicked, window, handler);
    button->setAutoDefault(false);
    ClickOnReturn(button);
    SetTextColour(button, QPalette::ButtonText, QColor(0, 0, 0));
    return button;
}

// A label of the window. Clicks go through it to the control below: the English heading
// reaches over the MP4 button's indicator, created before it.
QLabel* PlacedLabel(QWidget* window, QWidget* parent, const QString& text, const char* name,
                    const QRect& where, const QFont& font)
{
    auto* label = Placed(window, new QLabel(text, parent), name, where, &font);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

// A format button of the window, in the plain font, handler on click.
template <typename Handler>
QRadioButton* PlacedFormatButton(main* window, const QString& caption, const char* name,
                                 const QFont& plain, const QRect& where, Handler handler)
{
    auto* button = Placed(window, new QRadioButton(caption, window), name, where, &plain);
    QObject::connect(button, &QRadioButton::clicked, window, handler);
    ClickOnReturn(button);
    return button;
}

} // namespace

void main::CreateControls0()
{
    const QFont plain = InterfaceFont(0, false);
    const QFont bold = InterfaceFont(0, true);

    m_WinShell = new WinShellRunner(this);
    m_WinShell->setObjectName(QStringLiteral("WinShell"));

    m_OutputField =
        Placed(this, new ConsoleTextArea(this), "OutputField", {0, 83, 506, 158}, &plain);

    m_im = Placed(this, new Canvas(m_OutputField), "im", {190, 112, 127, 100});
    // Clicks and drags on the hint picture belong to the console below it.
    m_im->setAttribute(Qt::WA_TransparentForMouseEvents);

    m_nfo = PlacedLabel(this, this, DoneText(true), "nfo", {109, 253, 289, 19}, bold);
    m_nfo->setAlignment(Qt::AlignCenter);
    SetTextColour(m_nfo, QPalette::WindowText, DoneColour);
    m_nfo->setVisible(false);

    m_btnopt = PlacedButton(this, QStringLiteral("option"), "btnopt", InterfaceFont(10, true),
                            {443, 6, 52, 18}, [this] { btnopt_Action(m_btnopt); });
    m_btnopt->setEnabled(false);

    m_bar = Placed(this, new QProgressBar(this), "bar", {0, 241, 506, 11});
    m_bar->setRange(0, 100);
    m_bar->setValue(0);
    m_bar->setTextVisible(false);

    m_Timer1 = new QTimer(this);
    m_Timer1->setObjectName(QStringLiteral("Timer1"));
    m_Timer1->setSingleShot(true);
    m_Timer1->setInterval(500);
    connect(m_Timer1, &QTimer::timeout, this, &main::Timer1_Action);

    m_droplst = Placed(this, new QListWidget(this), "droplst", {-1, 278, 507, 51}, &plain);
    // The queue lies below the window's edge: the focus must never go where it cannot be seen.
    m_droplst->setFocusPolicy(Qt::NoFocus);
    // Rows of one line each: the list then lays out a queue of many thousand files at once
    // instead of measuring every row again as files join (seconds for a large folder).
    m_droplst->setUniformItemSizes(true);

    m_Rad1 = PlacedFormatButton(this, QStringLiteral("MP4 (h.264)"), "Rad1", plain,
                                {154, 6, 97, 20}, [this] { Rad1_Action(m_Rad1); });
    m_Rad1->setChecked(true);

    m_lbenc = PlacedLabel(this, this, FormatHeadingText(true), "lbenc", {13, 6, 136, 20}, bold);
    m_lbenc->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    SetTextColour(m_lbenc, QPalette::WindowText, QColor(0, 0, 0));

    m_Rad2 = PlacedFormatButton(this, QStringLiteral("APPLE VURirUvi"), "Rad2", plain,
                                {310, 6, 125, 20}, [this] { Rad2_Action(m_Rad2); });

    // Wider than the window, so only its top and bottom borders show.
    m_Rectangle1 = Placed(
        this, new FilledRectangle(this, QColor(0, 0, 0), QColor(0, 0, 0), QColor(140, 140, 140)),
        "Rectangle1", {-5, 61, 518, 22});

    // 12 pixels at the top of the label's 15, not 13 pixels centred down: the descenders
    // ("g", "p", "/") would then lose their last row at scale 1.25. So the text sits in the
    // middle of the band, which runs from 62 to 81 inside its borders.
    m_txt = PlacedLabel(this, m_Rectangle1, DropHereText(true), "txt", {0, 63, 506, 15},
                        InterfaceFont(12, true));
    m_txt->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    SetTextColour(m_txt, QPalette::WindowText, QColor(255, 255, 255));

    m_Rad3 = PlacedFormatButton(this, QStringLiteral("DV"), "Rad3", plain, {261, 6, 43, 20},
                                [this] { Rad3_Action(m_Rad3); });

    m_btndest =
        PlacedButton(this, QStringLiteral("Destination..."), "btndest", InterfaceFont(12, true),
                     {13, 31, 99, 22}, [this] { btndest_Action(m_btndest); });

    m_Rectangle2 = Placed(
        this,
        new FilledRectangle(this, QColor(235, 235, 235), QColor(82, 82, 82), QColor(82, 82, 82)),
        "Rectangle2", {120, 31, 345, 22});

    // 11 pixels, not the design's 12: the parentheses of 12 pixels reach below the 13-pixel
    // label and lose their lowest row.
    m_lchem = PlacedLabel(this, m_Rectangle2, SameFolderText(true), "lchem", {124, 35, 341, 13},
                          InterfaceFont(11, false));
    m_lchem->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    SetTextColour(m_lchem, QPalette::WindowText, DestinationDefaultColour);

    m_btnadest = PlacedButton(this, QStringLiteral("X"), "btnadest", InterfaceFont(12, false),
                              {473, 31, 22, 22}, [this] { btnadest_Action(m_btnadest); });
    m_btnadest->setEnabled(false);

    m_wsize = Placed(this, new Canvas(this), "wsize", {530, 74, 63, 17});

    // The keyboard goes through the window as the eye reads it: the format buttons as one stop
    // (the arrows choose along the row), "option", "Destination...", "X", then the console
    // below them, and round again. Disabled buttons are passed over. The window opens with the
    // focus on the chosen format (restoreSettings).
    OneTabStop({m_Rad1, m_Rad3, m_Rad2});
    setTabOrder(m_Rad1, m_Rad3);
    setTabOrder(m_Rad3, m_Rad2);
    setTabOrder(m_Rad2, m_btnopt);
    setTabOrder(m_btnopt, m_btndest);
    setTabOrder(m_btndest, m_btnadest);
    setTabOrder(m_btnadest, m_OutputField);

    // Names for screen readers where the control shows no readable text, or none in the
    // interface's language, which is decided before the window is built.
    m_OutputField->setAccessibleName(ConsoleAccessibleName(m_environment.french));
    m_bar->setAccessibleName(ProgressAccessibleName(m_environment.french));
    m_im->setAccessibleName(HintPictureAccessibleName(m_environment.french));
    m_droplst->setAccessibleName(QueueAccessibleName(m_environment.french));
    m_btnopt->setAccessibleName(OptionsAccessibleName(m_environment.french));
    m_btndest->setAccessibleName(ChooseDestinationAccessibleName(m_environment.french));
    m_btnadest->setAccessibleName(ClearDestinationAccessibleName(m_environment.french));
}

void main::OutputField_Open(ConsoleTextArea* control)
{
    // Any file type may be dropped. The text area is read-only, which must not
    // stop it taking drops.
    control->setAcceptDrops(true);
    control->viewport()->setAcceptDrops(true);
}

void main::im_Open(Canvas* control)
{
    control->setBackdrop(img(), img2x);
}

void main::nfo_Open(QLabel* control)
{
    if (!m_environment.french)
        control->setText(DoneText(false));
}

void main::lbenc_Open(QLabel* control)
{
    if (!m_environment.french)
        control->setText(FormatHeadingText(false));
}

void main::txt_Open(QLabel* control)
{
    if (!m_environment.french)
        control->setText(DropHereText(false));
}

void main::lchem_Open(QLabel* control)
{
    if (!m_environment.french)
        control->setText(SameFolderText(false));
}

namespace {
// The English captions are shorter: the top row moves left to close the gap.
void shiftLeftForEnglish(QWidget* control, bool french)
{
    if (!french)
        control->move(control->x() - 15, control->y());
}
} // namespace

void main::btnopt_Open(QPushButton* control)
{
    shiftLeftForEnglish(control, m_environment.french);
}

void main::Rad1_Open(QRadioButton* control)
{
    shiftLeftForEnglish(control, m_environment.french);
}

void main::Rad2_Open(QRadioButton* control)
{
    shiftLeftForEnglish(control, m_environment.french);
}

void main::Rad3_Open(QRadioButton* control)
{
    shiftLeftForEnglish(control, m_environment.french);
}

} // namespace tq
