/*
 * Carries signals from a handler into the Qt event loop through a socket pair. The pair is global
 * because a plain handler receives no object pointer. Order matters: the constructor opens the
 * pair before it installs the handler, and the destructor restores the defaults before it closes
 * the pair.
 */
#include "termination_signals.h"

#include <QSocketNotifier>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int g_fds[2] = {-1, -1}; // [0] read in the event loop, [1] written by the handler
constexpr int kSignals[] = {SIGINT, SIGTERM};

void onSignal(int number)
{
    // write() may change errno, which the interrupted code may be about to read.
    const int saved = errno;
    const auto byte = static_cast<unsigned char>(number);
    // Non-blocking: a flood of signals drops bytes rather than hang the handler.
    [[maybe_unused]] const auto written = ::write(g_fds[1], &byte, 1);
    errno = saved;
}

void closeFds()
{
    for (int &fd : g_fds) {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
}

} // namespace

TerminationSignals::TerminationSignals(QObject *parent) : QObject(parent)
{
    if (g_fds[0] >= 0)
        return; // another instance has them
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_fds) != 0)
        return;
    // The read end needs this as well: drain() reads until nothing is left and would otherwise
    // block the event loop.
    for (const int fd : g_fds)
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    m_notifier = new QSocketNotifier(g_fds[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TerminationSignals::drain);
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    m_installed = true;
    for (const int number : kSignals)
        m_installed = ::sigaction(number, &action, nullptr) == 0 && m_installed;
}

TerminationSignals::~TerminationSignals()
{
    // Without a notifier this instance set up neither the pair nor the handlers, and must leave
    // another instance's alone.
    if (!m_notifier)
        return;
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (const int number : kSignals)
        ::sigaction(number, &action, nullptr);
    // Goes before the descriptor it watches is closed.
    delete m_notifier;
    closeFds();
}

void TerminationSignals::drain()
{
    unsigned char byte = 0;
    while (::read(g_fds[0], &byte, 1) == 1)
        Q_EMIT received(byte);
}
