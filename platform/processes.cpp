/*
 * Stops this user's other processes by executable name, on Linux, by reading /proc. matching lists
 * the numeric /proc entries, keeps those whose real uid, read by ownerOf, equals ours and whose
 * exe link names the program, and skips this process. stopPrograms sends each match SIGTERM, then
 * checks them again every 50 ms until none is left or the wait has passed.
 */
#include "platform/processes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <QVector>
#include <csignal>
#include <sys/types.h>
#include <unistd.h>

namespace platform::processes {

namespace {

// The real user of a process, from /proc/PID/status; -1 when unreadable.
long ownerOf(const QString& pid) {
    QFile status(QStringLiteral("/proc/") + pid + QStringLiteral("/status"));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("Uid:")) {
            // The line holds the real, effective, saved and filesystem uids; simplified turns the
            // tabs into single spaces, so "Uid:\t1000\t1000\t1000\t1000" gives parts[0] = "1000",
            // the real uid.
            const QList<QByteArray> parts = line.mid(4).simplified().split(' ');
            return parts.isEmpty() ? -1 : parts[0].toLong();
        }
    return -1;
}

// The processes of this user whose executable matches name.
QVector<pid_t> matching(const QString& name) {
    QVector<pid_t> found;
    const pid_t self = getpid();
    const long uid = static_cast<long>(getuid());
    const QStringList pids = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& pid : pids) {
        bool ok = false;
        const pid_t p = pid.toInt(&ok);
        // Entries such as "self" or "sys" fail toInt; an unreadable status gives -1, which never
        // equals a uid read from getuid.
        if (!ok || p == self || ownerOf(pid) != uid) continue;
        QString exe = QFileInfo(QStringLiteral("/proc/") + pid + QStringLiteral("/exe")).symLinkTarget();
        // A link whose file was removed or replaced ends in " (deleted)"; without this, a program
        // replaced in place would not match its name.
        exe.remove(QStringLiteral(" (deleted)"));
        if (exe.isEmpty()) continue;
        if (QFileInfo(exe).fileName().compare(name, Qt::CaseInsensitive) == 0 ||
            exe.compare(name, Qt::CaseInsensitive) == 0)
            found << p;
    }
    return found;
}

}  // namespace

bool stopPrograms(const QString& name, std::chrono::milliseconds wait) {
    if (name.isEmpty()) return true;
    QVector<pid_t> running = matching(name);
    for (pid_t p : running) kill(p, SIGTERM);
    const auto until = std::chrono::steady_clock::now() + wait;
    while (!running.isEmpty()) {
        QVector<pid_t> left;
        for (pid_t p : running)
            if (kill(p, 0) == 0 && QFileInfo::exists(QStringLiteral("/proc/%1/exe").arg(p))) left << p;
        running = left;
        // Checked before sleeping, so a zero wait checks once and returns without sleeping.
        if (running.isEmpty() || std::chrono::steady_clock::now() >= until) break;
        QThread::msleep(50);
    }
    return running.isEmpty();
}

}  // namespace platform::processes
