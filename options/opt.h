#pragma once

#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;
class QRadioButton;

namespace tq {

// Layer: options dialog (tq_options); depends on tq_settings, tq_widgets and tq_app (language).
// The class name `opt` is data: it names the dialog's settings record and file (opt.ini).
// The ProRes options dialog: three exclusive level buttons, a heading, a text
// describing the levels and "OK". A press on a level button reports the
// encoder's ProRes profile number (0, 2 or 3) through levelChosen. The selected
// button is kept in the dialog's own encrypted settings file (opt.ini in the
// Resources folder), read when the dialog opens and written whenever it closes.
//
// At most one dialog exists: instance() returns it, or builds, opens and shows a
// new one. Closing it, by "OK" or in any other way, saves the selection and
// deletes it; the next instance() reads the file again.
//
// From the keyboard the levels are one stop of the Tab key and "OK" the next; the arrows
// choose the level (reported as a press is), Space and Return press "OK", Return anywhere in
// the dialog is "OK" and Esc closes it.
class opt : public QWidget
{
    Q_OBJECT
public:
    // Called on a newly built dialog before it opens, so that a receiver of
    // levelChosen is connected in time for the level the opening restores.
    using Prepare = std::function<void(opt*)>;

    // The open dialog, or a new one, built, opened and shown.
    // french: the interface's language, for a dialog built now.
    static opt* instance(bool french, const Prepare& prepare = {});
    // The open dialog, or null.
    static opt* existing();
    // The level of the selection saved in opt.ini (0, 2 or 3), read from its record as an
    // opening would restore it; 0 when nothing can be read.
    static int SavedLevel();

    ~opt() override;

    QWidget* Rectangle1() const { return m_Rectangle1; }
    QRadioButton* rad1() const { return m_rad1; }
    QLabel* Label1() const { return m_Label1; }
    QRadioButton* rad2() const { return m_rad2; }
    QRadioButton* rad3() const { return m_rad3; }
    QLabel* Label2() const { return m_Label2; }
    QPushButton* BevelButton1() const { return m_BevelButton1; }

signals:
    // A level button was pressed, or the opening restored a saved selection.
    void levelChosen(int level);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    // Esc closes the dialog, as its close button does; the dialog claims it before any
    // shortcut of the conversion window (where Esc stops a batch) can take it. Return and
    // Enter are "OK".
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    explicit opt(bool french);

    void Layout();
    void CreateControls();
    void CreateControls0();

    void rad1_Open(QRadioButton* button);
    bool rad1_MouseDown(QRadioButton* button);
    void Label1_Open(QLabel* label);
    void rad2_Open(QRadioButton* button);
    bool rad2_MouseDown(QRadioButton* button);
    void rad3_Open(QRadioButton* button);
    bool rad3_MouseDown(QRadioButton* button);
    void Label2_Open(QLabel* label);
    void BevelButton1_Action(QPushButton* button);
    void Event_Open();
    void Event_Close();

    // The level of the selected button: 3 for rad3, 2 for rad2, else 0.
    int selectedLevel() const;
    // Reports level unless it is the one reported last (a click reports at its press).
    void reportLevel(int level);

    QWidget* m_Rectangle1 = nullptr;
    QRadioButton* m_rad1 = nullptr;
    QLabel* m_Label1 = nullptr;
    QRadioButton* m_rad2 = nullptr;
    QRadioButton* m_rad3 = nullptr;
    QLabel* m_Label2 = nullptr;
    QPushButton* m_BevelButton1 = nullptr;
    int m_reported = -1; // the level reported last; -1 before any
    bool m_french = false;
};

} // namespace tq
