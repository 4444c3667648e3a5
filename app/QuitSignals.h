#pragma once

// The signals that ask a program to end: SIGTERM (kill, a session manager, a shutdown),
// SIGINT (Ctrl+C in a terminal) and SIGHUP (a closed terminal, a logout). They are taken as
// a request to close, handled in the event loop like a click on the window's close button,
// so that the encoder is stopped, its unfinished work removed and the settings saved.
//
//     QApplication application(argc, argv);
//     tq::InstallQuitSignals(&application, [](int) { tq::main::instance().close(); });
//
// The handler itself only writes the signal's number to a socket pair. A QSocketNotifier
// reads it in whatever event loop runs at the time (the nested loop of a modal dialog too)
// and calls onQuit once: a later signal is read and left aside, as the close under way
// already ends the program. A signal that was ignored when the program started (nohup)
// stays ignored.

#include <QList>
#include <QObject>

#include <functional>

namespace tq {

// Takes over SIGTERM, SIGINT and SIGHUP for the program's life; the notifier is a child of
// owner. Returns the signals taken (those not ignored at start), or nothing when the socket
// pair could not be made. Installing again leaves the handlers in place and replaces onQuit,
// which the next signal then calls.
QList<int> InstallQuitSignals(QObject* owner, std::function<void(int signal)> onQuit);

// The signal's name as a shell writes it ("SIGTERM"), for messages.
const char* QuitSignalName(int signal);

} // namespace tq
