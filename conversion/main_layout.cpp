#include "conversion/main.h"

#include "widgets/TextColour.h"
#include "conversion/WindowTexts.h"

#include "app/App.h"
#include "app/MenuBar1.h"
#include "widgets/WindowControls.h"

#include <QApplication>

namespace tq {

namespace {
bool french()
{
    return App::instance().fr;
}
} // namespace

void main::Layout()
{
    MenuBar1::shared();
    setWindowTitle(QStringLiteral("-= Trevalo Quelvane =-"));
    // An ordinary window with minimise and close buttons, neither resizable
    // nor zoomable.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(ContentWidth, ContentHeight);
}

void main::CreateControls()
{
    CreateControls0();
}

void main::CreateControls0()
{
    const QFont plain = InterfaceFont(0, false);
    const QFont bold = InterfaceFont(0, true);

    m_WinShell = new WinShellRunner(this);
    m_WinShell->setObjectName(QStringLiteral("WinShell"));

    m_OutputField = new ConsoleTextArea(this);
    m_OutputField->setObjectName(QStringLiteral("OutputField"));
    m_OutputField->setFont(plain);
    PlaceInWindow(this, m_OutputField, 0, 83, 506, 158);

    m_im = new Canvas(m_OutputField);
    m_im->setObjectName(QStringLiteral("im"));
    // Clicks and drags on the hint picture belong to the console below it.
    m_im->setAttribute(Qt::WA_TransparentForMouseEvents);
    PlaceInWindow(this, m_im, 190, 112, 127, 100);

    m_nfo = new QLabel(DoneText(true), this);
    m_nfo->setObjectName(QStringLiteral("nfo"));
    m_nfo->setFont(bold);
    m_nfo->setAlignment(Qt::AlignCenter);
    SetTextColour(m_nfo, QPalette::WindowText, DoneColour);
    PlaceInWindow(this, m_nfo, 109, 253, 289, 19);
    m_nfo->setVisible(false);

    m_btnopt = new QPushButton(QStringLiteral("option"), this);
    m_btnopt->setObjectName(QStringLiteral("btnopt"));
    connect(m_btnopt, &QPushButton::clicked, this, [this] { btnopt_Action(m_btnopt); });
    m_btnopt->setFont(InterfaceFont(10, true));
    m_btnopt->setAutoDefault(false);
    SetTextColour(m_btnopt, QPalette::ButtonText, QColor(0, 0, 0));
    PlaceInWindow(this, m_btnopt, 443, 6, 52, 18);
    m_btnopt->setEnabled(false);

    m_bar = new QProgressBar(this);
    m_bar->setObjectName(QStringLiteral("bar"));
    m_bar->setRange(0, 100);
    m_bar->setValue(0);
    m_bar->setTextVisible(false);
    PlaceInWindow(this, m_bar, 0, 241, 506, 11);

    m_Timer1 = new QTimer(this);
    m_Timer1->setObjectName(QStringLiteral("Timer1"));
    m_Timer1->setSingleShot(true);
    m_Timer1->setInterval(500);
    connect(m_Timer1, &QTimer::timeout, this, &main::Timer1_Action);

    m_droplst = new QListWidget(this);
    m_droplst->setObjectName(QStringLiteral("droplst"));
    m_droplst->setFont(plain);
    PlaceInWindow(this, m_droplst, -1, 278, 507, 51);

    m_Rad1 = new QRadioButton(QStringLiteral("MP4 (h.264)"), this);
    m_Rad1->setObjectName(QStringLiteral("Rad1"));
    connect(m_Rad1, &QRadioButton::clicked, this, [this] { Rad1_Action(m_Rad1); });
    m_Rad1->setFont(plain);
    m_Rad1->setChecked(true);
    PlaceInWindow(this, m_Rad1, 154, 6, 97, 20);

    m_lbenc = new QLabel(QStringLiteral("Format d'encodage :"), this);
    m_lbenc->setObjectName(QStringLiteral("lbenc"));
    m_lbenc->setFont(bold);
    m_lbenc->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    SetTextColour(m_lbenc, QPalette::WindowText, QColor(0, 0, 0));
    PlaceInWindow(this, m_lbenc, 13, 6, 136, 20);

    m_Rad2 = new QRadioButton(QStringLiteral("APPLE VURirUvi"), this);
    m_Rad2->setObjectName(QStringLiteral("Rad2"));
    connect(m_Rad2, &QRadioButton::clicked, this, [this] { Rad2_Action(m_Rad2); });
    m_Rad2->setFont(plain);
    PlaceInWindow(this, m_Rad2, 310, 6, 125, 20);

    // Wider than the window, so only its top and bottom borders show.
    m_Rectangle1 =
        new FilledRectangle(this, QColor(0, 0, 0), QColor(0, 0, 0), QColor(140, 140, 140));
    m_Rectangle1->setObjectName(QStringLiteral("Rectangle1"));
    PlaceInWindow(this, m_Rectangle1, -5, 61, 518, 22);

    m_txt =
        new QLabel(QStringLiteral("Déposer votre fichier à convertir ci-dessous :"), m_Rectangle1);
    m_txt->setObjectName(QStringLiteral("txt"));
    m_txt->setFont(bold);
    m_txt->setAlignment(Qt::AlignCenter);
    SetTextColour(m_txt, QPalette::WindowText, QColor(255, 255, 255));
    PlaceInWindow(this, m_txt, 0, 63, 506, 15);

    m_Rad3 = new QRadioButton(QStringLiteral("DV"), this);
    m_Rad3->setObjectName(QStringLiteral("Rad3"));
    connect(m_Rad3, &QRadioButton::clicked, this, [this] { Rad3_Action(m_Rad3); });
    m_Rad3->setFont(plain);
    PlaceInWindow(this, m_Rad3, 261, 6, 43, 20);

    m_btndest = new QPushButton(QStringLiteral("Destination..."), this);
    m_btndest->setObjectName(QStringLiteral("btndest"));
    connect(m_btndest, &QPushButton::clicked, this, [this] { btndest_Action(m_btndest); });
    m_btndest->setFont(InterfaceFont(12, true));
    m_btndest->setAutoDefault(false);
    SetTextColour(m_btndest, QPalette::ButtonText, QColor(0, 0, 0));
    PlaceInWindow(this, m_btndest, 13, 31, 99, 22);

    m_Rectangle2 =
        new FilledRectangle(this, QColor(235, 235, 235), QColor(82, 82, 82), QColor(82, 82, 82));
    m_Rectangle2->setObjectName(QStringLiteral("Rectangle2"));
    PlaceInWindow(this, m_Rectangle2, 120, 31, 345, 22);

    m_lchem = new QLabel(SameFolderText(true), m_Rectangle2);
    m_lchem->setObjectName(QStringLiteral("lchem"));
    m_lchem->setFont(InterfaceFont(12, false));
    m_lchem->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    SetTextColour(m_lchem, QPalette::WindowText, DestinationDefaultColour);
    PlaceInWindow(this, m_lchem, 124, 35, 341, 13);

    m_btnadest = new QPushButton(QStringLiteral("X"), this);
    m_btnadest->setObjectName(QStringLiteral("btnadest"));
    connect(m_btnadest, &QPushButton::clicked, this, [this] { btnadest_Action(m_btnadest); });
    m_btnadest->setFont(InterfaceFont(12, false));
    m_btnadest->setAutoDefault(false);
    SetTextColour(m_btnadest, QPalette::ButtonText, QColor(0, 0, 0));
    PlaceInWindow(this, m_btnadest, 473, 31, 22, 22);
    m_btnadest->setEnabled(false);

    m_wsize = new Canvas(this);
    m_wsize->setObjectName(QStringLiteral("wsize"));
    PlaceInWindow(this, m_wsize, 530, 74, 63, 17);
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
    control->setBackdrop(img());
}

void main::nfo_Open(QLabel* control)
{
    if (!french())
        control->setText(DoneText(false));
}

void main::lbenc_Open(QLabel* control)
{
    if (!french())
        control->setText(QStringLiteral("Encoding format :"));
}

void main::txt_Open(QLabel* control)
{
    if (!french())
        control->setText(QStringLiteral("Drop your file below :"));
}

void main::lchem_Open(QLabel* control)
{
    if (!french())
        control->setText(SameFolderText(false));
}

namespace {
// The English captions are shorter: the top row moves left to close the gap.
void shiftLeftForEnglish(QWidget* control)
{
    if (!french())
        control->move(control->x() - 15, control->y());
}
} // namespace

void main::btnopt_Open(QPushButton* control)
{
    shiftLeftForEnglish(control);
}

void main::Rad1_Open(QRadioButton* control)
{
    shiftLeftForEnglish(control);
}

void main::Rad2_Open(QRadioButton* control)
{
    shiftLeftForEnglish(control);
}

void main::Rad3_Open(QRadioButton* control)
{
    shiftLeftForEnglish(control);
}

} // namespace tq
