#pragma once

// The file chooser driven as a user drives it, with keys from the X server (xdotool): which
// chooser is active, and a step run once it is.
//
//     OnceChooserActive chooser([](QFileDialog*) { xdotool({"type", "\"/path/clip.avi\""}); });
//     xdotool({"key", "ctrl+o"});

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QProcess>
#include <QTimer>

#include <functional>

namespace tq::test {

inline bool xdotool(const QStringList& arguments)
{
    return QProcess::execute(QStringLiteral("xdotool"), arguments) == 0;
}

// The file chooser the window shows, once it is the active window and its name field has the
// keys; null until then.
inline QFileDialog* activeChooser()
{
    auto* chooser = qobject_cast<QFileDialog*>(QApplication::activeWindow());
    if (!chooser || !chooser->isVisible())
        return nullptr;
    auto* focus = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    return focus && focus->window() == chooser ? chooser : nullptr;
}

inline bool anyChooserShown()
{
    for (QWidget* top : QApplication::topLevelWidgets())
        if (qobject_cast<QFileDialog*>(top) && top->isVisible())
            return true;
    return false;
}

// Runs step from whichever event loop runs once the chooser is active: the chooser runs its
// own loop inside the key press that opened it, so the test speaks to it from a timer.
class OnceChooserActive : public QObject
{
public:
    explicit OnceChooserActive(std::function<void(QFileDialog*)> step) : m_step(std::move(step))
    {
        m_poll.setInterval(50);
        connect(&m_poll, &QTimer::timeout, this, [this] {
            if (QFileDialog* chooser = activeChooser()) {
                m_poll.stop();
                m_step(chooser);
                ran = true;
            }
        });
        m_poll.start();
    }
    bool ran = false;

private:
    std::function<void(QFileDialog*)> m_step;
    QTimer m_poll;
};

} // namespace tq::test
