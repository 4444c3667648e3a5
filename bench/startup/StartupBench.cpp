// Start-up to a visible window and close, the program against a bare Qt widget program.
//
// Each round starts both programs one after the other (alternating which goes first) on the
// X display of DISPLAY, waits for the first top-level window they map (the window shown) and
// then for its first frame (the first drawing into it, which the X server's damage extension
// reports), then closes it as a window manager does (WM_DELETE_WINDOW) and waits for the
// process to end. Printed: the median wall time from start to the window mapped, to its first
// frame and to the process's end, and the peak memory (the children's maxrss) of each, with
// the ratio program / bare.
//
//     bench_startup PROGRAM BARE [rounds]       (rounds default 7)
//
// The program runs with a HOME and XDG folders of its own, emptied before each round, so that
// every start is a first start of the day (no single-instance peer, the settings read anew).
// Both programs run in a session with a session bus, as on a desktop: the benchmark starts a
// private one (dbus-daemon) for the run. Without a bus, every Qt program's first widget text
// (the accessibility bridge) starts the bus library's fallback, a search for a launcher
// program that no desktop session goes through.
// Run it on a display without a window manager: one would map its own frame around each window
// and take the close message in the window's place.

#include <X11/extensions/Xdamage.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

struct Run
{
    double mapped = 0.0; // seconds from the start to the window mapped
    double framed = 0.0; // seconds from the start to the window's first frame
    double ended = 0.0;  // seconds from the start to the process's end
    long peakKiB = 0;    // the process's peak resident memory
    bool ok = false;
};

double seconds(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double>(to - from).count();
}

// Waits up to timeoutMs for an X event on display.
bool waitForEvent(Display* display, int timeoutMs)
{
    if (XPending(display) > 0)
        return true;
    pollfd fd{ConnectionNumber(display), POLLIN, 0};
    return poll(&fd, 1, timeoutMs) > 0 && XPending(display) > 0;
}

// Windows are watched for drawing from their creation, before they can draw; a window that
// cannot be drawn into (input only) or that is gone already refuses the watch, which is not an
// error here.
int ignoreErrors(Display*, XErrorEvent*)
{
    return 0;
}

Run runOnce(Display* display, int damageEvent, const char* program, const std::string& home)
{
    Run run;
    std::string clean =
        "rm -rf '" + home + "' && mkdir -p '" + home + "/run' && chmod 700 '" + home + "/run'";
    if (std::system(clean.c_str()) != 0)
        return run;
    const Window root = DefaultRootWindow(display);
    XSelectInput(display, root, SubstructureNotifyMask);
    XSync(display, True); // nothing from before this start

    const Clock::time_point start = Clock::now();
    const pid_t child = fork();
    if (child == 0) {
        setenv("HOME", home.c_str(), 1);
        setenv("XDG_RUNTIME_DIR", (home + "/run").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);
        setenv("XDG_STATE_HOME", (home + "/state").c_str(), 1);
        setenv("XDG_CACHE_HOME", (home + "/cache").c_str(), 1);
        execl(program, program, static_cast<char*>(nullptr));
        _exit(127);
    }
    Window shown = 0;
    std::vector<Damage> watches;
    while (run.framed == 0.0 && seconds(start, Clock::now()) < 30.0) {
        if (!waitForEvent(display, 100))
            continue;
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == CreateNotify && !event.xcreatewindow.override_redirect) {
            watches.push_back(
                XDamageCreate(display, event.xcreatewindow.window, XDamageReportNonEmpty));
            XFlush(display);
        } else if (event.type == MapNotify && !event.xmap.override_redirect && !shown) {
            shown = event.xmap.window;
            run.mapped = seconds(start, Clock::now());
        } else if (event.type == damageEvent + XDamageNotify && shown &&
                   reinterpret_cast<const XDamageNotifyEvent*>(&event)->drawable == shown) {
            run.framed = seconds(start, Clock::now());
        }
    }
    for (const Damage watch : watches)
        XDamageDestroy(display, watch);
    if (run.framed > 0.0) {
        const Atom protocols = XInternAtom(display, "WM_PROTOCOLS", False);
        XEvent close{};
        close.xclient.type = ClientMessage;
        close.xclient.window = shown;
        close.xclient.message_type = protocols;
        close.xclient.format = 32;
        close.xclient.data.l[0] = long(XInternAtom(display, "WM_DELETE_WINDOW", False));
        close.xclient.data.l[1] = CurrentTime;
        XSendEvent(display, shown, False, NoEventMask, &close);
        XFlush(display);
    } else {
        kill(child, SIGKILL);
    }
    int status = 0;
    rusage usage{};
    if (wait4(child, &status, 0, &usage) == child) {
        run.ended = seconds(start, Clock::now());
        run.peakKiB = usage.ru_maxrss;
        run.ok = run.framed > 0.0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    XSelectInput(display, root, NoEventMask);
    return run;
}

// A private session bus for the run: its address, and its process to end after the run.
struct SessionBus
{
    std::string address;
    pid_t pid = 0;
};

SessionBus startSessionBus()
{
    SessionBus bus;
    FILE* out =
        popen("dbus-daemon --session --fork --print-address=1 --print-pid=1 2>/dev/null", "r");
    if (!out)
        return bus;
    char line[512];
    if (std::fgets(line, sizeof line, out))
        bus.address.assign(line, std::strcspn(line, "\n"));
    if (std::fgets(line, sizeof line, out))
        bus.pid = pid_t(std::atol(line));
    pclose(out);
    if (bus.address.empty() || bus.pid <= 0)
        return {};
    return bus;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n == 0 ? 0.0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: bench_startup PROGRAM BARE [rounds]\n");
        return 2;
    }
    const int rounds = argc > 3 ? std::max(1, std::atoi(argv[3])) : 7;
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "bench_startup: no X display (DISPLAY)\n");
        return 2;
    }
    int damageEvent = 0;
    int damageError = 0;
    if (!XDamageQueryExtension(display, &damageEvent, &damageError)) {
        std::fprintf(stderr, "bench_startup: the X display has no damage extension\n");
        return 2;
    }
    XSetErrorHandler(ignoreErrors);
    char folder[] = "/tmp/tq-startup-XXXXXX";
    if (!mkdtemp(folder))
        return 1;
    const SessionBus bus = startSessionBus();
    if (bus.pid <= 0) {
        std::fprintf(stderr, "bench_startup: no session bus could be started (dbus-daemon)\n");
        return 2;
    }
    setenv("DBUS_SESSION_BUS_ADDRESS", bus.address.c_str(), 1);
    const std::string home = std::string(folder) + "/home";
    const char* programs[2] = {argv[1], argv[2]};
    std::vector<double> mapped[2], framed[2], ended[2], peak[2];
    // One start of each first, not counted: the file system's caches warm for both.
    for (const char* program : programs)
        runOnce(display, damageEvent, program, home);
    for (int round = 0; round < rounds; ++round) {
        for (int k = 0; k < 2; ++k) {
            const int which = (round % 2 == 0) ? k : 1 - k;
            const Run run = runOnce(display, damageEvent, programs[which], home);
            if (!run.ok) {
                std::fprintf(stderr, "bench_startup: %s did not show, draw and close\n",
                             programs[which]);
                kill(bus.pid, SIGTERM);
                return 1;
            }
            mapped[which].push_back(run.mapped);
            framed[which].push_back(run.framed);
            ended[which].push_back(run.ended);
            peak[which].push_back(double(run.peakKiB) / 1024.0);
        }
    }
    std::printf("start-up, %d rounds (medians)   program   bare    ratio\n", rounds);
    std::printf("to the window shown (s)       %7.3f %7.3f  %6.2f\n", median(mapped[0]),
                median(mapped[1]), median(mapped[0]) / median(mapped[1]));
    std::printf("to the first frame (s)        %7.3f %7.3f  %6.2f\n", median(framed[0]),
                median(framed[1]), median(framed[0]) / median(framed[1]));
    std::printf("to the process's end (s)      %7.3f %7.3f  %6.2f\n", median(ended[0]),
                median(ended[1]), median(ended[0]) / median(ended[1]));
    std::printf("peak memory (MiB)             %7.1f %7.1f  %6.2f\n", median(peak[0]),
                median(peak[1]), median(peak[0]) / median(peak[1]));
    kill(bus.pid, SIGTERM);
    std::system((std::string("rm -rf '") + folder + "'").c_str());
    XCloseDisplay(display);
    return 0;
}
