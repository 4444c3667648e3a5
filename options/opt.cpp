#include "options/opt.h"

#include "cipher/AsciiCase.h"
#include "options/OptTexts.h"
#include "settings/INIclass.h"
#include "settings/RecordText.h"
#include "widgets/DesignPalette.h"
#include "widgets/FilledRectangle.h"
#include "widgets/KeyboardControls.h"
#include "widgets/TextColour.h"
#include "widgets/WindowControls.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>

namespace tq {

namespace {

opt* s_current = nullptr;

// Layer: options dialog (tq_options), private to opt; depends on Qt Widgets only.
// A label that also breaks its lines at a bare carriage return, which the
// French description uses between its lines; text() keeps the text as set.
class MultiLineLabel : public QLabel
{
public:
    using QLabel::QLabel;

protected:
    void paintEvent(QPaintEvent* /*event*/) override
    {
        QPainter painter(this);
        drawFrame(&painter);
        QString shown = text();
        shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
        const int m = margin();
        const QRect area = contentsRect().adjusted(m, m, -m, -m);
        int flags = int(QStyle::visualAlignment(layoutDirection(), alignment()));
        if (wordWrap())
            flags |= Qt::TextWordWrap;
        style()->drawItemText(&painter, area, flags, palette(), isEnabled(), shown,
                              foregroundRole());
    }
};

const QString kHeadingPrefix = QStringLiteral("[VURirUvi] ");

} // namespace

opt* opt::instance(bool french, const Prepare& prepare)
{
    if (s_current)
        return s_current;
    auto* dialog = new opt(french);
    s_current = dialog;
    if (prepare)
        prepare(dialog);
    dialog->Event_Open();
    dialog->show();
    return dialog;
}

opt* opt::existing()
{
    return s_current;
}

int opt::SavedLevel()
{
    INIrecord store;
    store.isCrypted = true;
    const std::optional<QList<INIentry>> entries =
        store.ReadRecord(QStringLiteral("opt"), QString());
    if (!entries)
        return 0;
    // The level buttons as an opening leaves them: the first on until the record says
    // otherwise; a button restored on turns the others off, one restored off is only off.
    bool on[3] = {true, false, false};
    for (const INIentry& entry : *entries) {
        if (!entry.value)
            continue;
        for (int button = 0; button < 3; ++button) {
            if (!ascii::equal(entry.name, QStringLiteral("rad%1").arg(button + 1)))
                continue;
            if (isOne(*entry.value)) {
                on[0] = on[1] = on[2] = false;
                on[button] = true;
            } else {
                on[button] = false;
            }
        }
    }
    return on[2] ? 3 : on[1] ? 2 : 0;
}

opt::opt(bool french) : m_french(french)
{
    Layout();
    CreateControls();
    rad1_Open(m_rad1);
    Label1_Open(m_Label1);
    rad2_Open(m_rad2);
    rad3_Open(m_rad3);
    Label2_Open(m_Label2);
}

opt::~opt()
{
    if (s_current == this)
        s_current = nullptr;
}

void opt::Layout()
{
#ifdef Q_OS_MACOS
    setWindowFlags(Qt::Sheet | Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint |
                   Qt::WindowMinimizeButtonHint);
#else
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint);
#endif
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QString());
    resize(289, 130);
    setMinimumSize(64, 64);
    setMaximumSize(32000, 32000);
    // The design's colours on white, whatever the desktop's palette: a dark one would put
    // white level captions on the white panel and "OK" on a dark button.
    UseDesignPalette(this, QColor(255, 255, 255));
    setAutoFillBackground(true);
}

void opt::CreateControls()
{
    CreateControls0();
}

void opt::CreateControls0()
{
    const QColor black(0, 0, 0);

    m_Rectangle1 = new FilledRectangle(this, QColor(255, 255, 255), black, black);
    m_Rectangle1->setObjectName(QStringLiteral("Rectangle1"));
    PlaceInWindow(this, m_Rectangle1, 0, -5, 289, 135);

    auto makeLevelButton = [&](const char* name, const QString& caption, int left) {
        auto* button = new QRadioButton(caption, m_Rectangle1);
        button->setObjectName(QLatin1String(name));
        PlaceInWindow(this, button, left, 34, 77, 20);
        button->setFont(InterfaceFont(0, true));
        button->installEventFilter(this);
        return button;
    };

    m_rad1 = makeLevelButton("rad1", LevelButtonText(true, 1), 15);
    m_rad1->setChecked(true);

    m_Label1 = new QLabel(m_Rectangle1);
    m_Label1->setObjectName(QStringLiteral("Label1"));
    PlaceInWindow(this, m_Label1, 20, 11, 250, 20);
    m_Label1->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_Label1->setFont(InterfaceFont(0, true));
    SetTextColour(m_Label1, QPalette::WindowText, black);
    // Labels let clicks through to the controls below them.
    m_Label1->setAttribute(Qt::WA_TransparentForMouseEvents);

    m_rad2 = makeLevelButton("rad2", LevelButtonText(true, 2), 104);
    m_rad3 = makeLevelButton("rad3", LevelButtonText(true, 3), 193);

    m_Label2 = new MultiLineLabel(m_Rectangle1);
    m_Label2->setObjectName(QStringLiteral("Label2"));
    PlaceInWindow(this, m_Label2, 12, 59, 269, 52);
    m_Label2->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_Label2->setWordWrap(true);
    m_Label2->setFont(InterfaceFont(11, false));
    SetTextColour(m_Label2, QPalette::WindowText, black);
    m_Label2->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_Label2->setText(LevelsDescriptionText(true));

    m_BevelButton1 = new QPushButton(QStringLiteral("OK"), m_Rectangle1);
    m_BevelButton1->setObjectName(QStringLiteral("BevelButton1"));
    PlaceInWindow(this, m_BevelButton1, 115, 105, 52, 18);
    m_BevelButton1->setFont(InterfaceFont(10, true));
    SetTextColour(m_BevelButton1, QPalette::ButtonText, black);
    m_BevelButton1->setAutoDefault(false);
    connect(m_BevelButton1, &QPushButton::clicked, this,
            [this] { BevelButton1_Action(m_BevelButton1); });

    // The levels are one stop of the Tab key, "OK" the next (creation order). A level chosen
    // from the keyboard (the arrows, Space) is reported at its click; one chosen with the mouse
    // was reported at the press already.
    OneTabStop({m_rad1, m_rad2, m_rad3});
    connect(m_rad1, &QRadioButton::clicked, this, [this] { reportLevel(0); });
    connect(m_rad2, &QRadioButton::clicked, this, [this] { reportLevel(2); });
    connect(m_rad3, &QRadioButton::clicked, this, [this] { reportLevel(3); });
}

void opt::reportLevel(int level)
{
    if (level == m_reported)
        return;
    m_reported = level;
    emit levelChosen(level);
}

int opt::selectedLevel() const
{
    if (m_rad3->isChecked())
        return 3;
    if (m_rad2->isChecked())
        return 2;
    return 0;
}

void opt::rad1_Open(QRadioButton* button)
{
    if (!m_french)
        button->setText(LevelButtonText(false, 1));
}

bool opt::rad1_MouseDown(QRadioButton* /*button*/)
{
    m_reported = 0;
    emit levelChosen(0);
    return false;
}

void opt::Label1_Open(QLabel* label)
{
    label->setText(kHeadingPrefix + OptionsHeadingText(m_french));
    // The dialog has no title: screen readers name it by its heading.
    setAccessibleName(label->text());
}

void opt::rad2_Open(QRadioButton* button)
{
    if (!m_french)
        button->setText(LevelButtonText(false, 2));
}

bool opt::rad2_MouseDown(QRadioButton* /*button*/)
{
    m_reported = 2;
    emit levelChosen(2);
    return false;
}

void opt::rad3_Open(QRadioButton* button)
{
    if (!m_french)
        button->setText(LevelButtonText(false, 3));
}

bool opt::rad3_MouseDown(QRadioButton* /*button*/)
{
    m_reported = 3;
    emit levelChosen(3);
    return false;
}

void opt::Label2_Open(QLabel* label)
{
    if (!m_french)
        label->setText(LevelsDescriptionText(false));
}

void opt::BevelButton1_Action(QPushButton* /*button*/)
{
    close();
}

void opt::Event_Open()
{
    INIclass store;
    store.isCrypted = true;
    // The main window's level follows the selection shown, so a restored
    // selection is reported as a choice; with nothing read, nothing changes.
    if (store.INIRead(this, QString())) {
        m_reported = selectedLevel();
        emit levelChosen(m_reported);
    }
}

void opt::Event_Close()
{
    INIclass store;
    store.isCrypted = true;
    store.INIWrite(this, QString());
}

bool opt::eventFilter(QObject* watched, QEvent* event)
{
    // The level is taken at the press, before the button's own click handling,
    // which still follows: the press is never consumed.
    if (event->type() == QEvent::MouseButtonPress &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        if (watched == m_rad1)
            return rad1_MouseDown(m_rad1);
        if (watched == m_rad2)
            return rad2_MouseDown(m_rad2);
        if (watched == m_rad3)
            return rad3_MouseDown(m_rad3);
    }
    return QWidget::eventFilter(watched, event);
}

namespace {
bool isPlainEscape(const QKeyEvent* key)
{
    return key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier;
}

bool isPlainReturn(const QKeyEvent* key)
{
    return (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
           !(key->modifiers() & ~Qt::KeypadModifier);
}
} // namespace

bool opt::event(QEvent* event)
{
    if (event->type() == QEvent::ShortcutOverride &&
        isPlainEscape(static_cast<QKeyEvent*>(event))) {
        event->accept();
        return true;
    }
    return QWidget::event(event);
}

void opt::keyPressEvent(QKeyEvent* event)
{
    if (isPlainEscape(event)) {
        close();
        return;
    }
    // Return reaches the dialog from any of its controls: none takes it for itself.
    if (isPlainReturn(event) && !event->isAutoRepeat()) {
        BevelButton1_Action(m_BevelButton1);
        return;
    }
    QWidget::keyPressEvent(event);
}

void opt::closeEvent(QCloseEvent* event)
{
    Event_Close();
    // Gone for every later request, although the deletion itself comes later.
    if (s_current == this)
        s_current = nullptr;
    event->accept();
}

} // namespace tq
