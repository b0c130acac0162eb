/*
 * Turns the bytes of update-server.ini into UpdateServerSettings in one pass. It first collects
 * the keys of [update-server] sections line by line, then checks and normalises them in a fixed
 * order: host, port, user, tls, ca-file. The first value found wrong sets error and ends the
 * parse, so the message names one problem only.
 */
#include "platform/update_settings.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>

#include "platform/quoted_text.h"

namespace platform {

namespace {

// A host name or an address; a value like "user:password@host" or one with a
// path is refused, and not repeated in the message.
bool validHost(const QString& host) {
    static const QRegularExpression name(QStringLiteral("^[A-Za-z0-9]([A-Za-z0-9.-]*[A-Za-z0-9])?$"));
    // A bracketed IPv6 address such as "[::1]"; brackets are needed, as a bare colon fails the
    // name pattern.
    static const QRegularExpression ipv6(QStringLiteral("^\\[[0-9A-Fa-f:.]+\\]$"));
    return name.match(host).hasMatch() || ipv6.match(host).hasMatch();
}

}  // namespace

std::optional<UpdateServerSettings> parseUpdateServerSettings(const QByteArray& givenBytes, const QString& path,
                                                              QString& error) {
    QByteArray bytes = givenBytes;
    // Without this, the first line would start with the mark instead of "[" and its section header
    // would not be recognised.
    if (bytes.startsWith("\xEF\xBB\xBF")) bytes.remove(0, 3);

    UpdateServerSettings settings;
    bool inside = false, hasHost = false, hasUser = false;
    QString portText, tlsText;
    // Splitting on "\n" alone leaves a Windows line's "\r" at its end, and trimmed() below removes
    // it.
    const QStringList lines = QString::fromUtf8(bytes).split(QLatin1Char('\n'));
    for (QString line : lines) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')) || line.startsWith(QLatin1Char('#'))) continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            // Each bracketed line switches section: keys are read only until the next header, and
            // again after any later [update-server], even "[ Update-Server ]".
            inside = line.mid(1, line.size() - 2).trimmed().compare(QLatin1String("update-server"), Qt::CaseInsensitive) == 0;
            continue;
        }
        if (!inside) continue;
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // A line with no "=" or with nothing before it is skipped; the value is everything after
        // the first "=", so a password may itself contain "=".
        if (eq <= 0) continue;
        const QString key = line.left(eq).trimmed().toLower();
        const QString value = line.mid(eq + 1).trimmed();
        // A key given twice keeps its last value; unknown keys are ignored.
        if (key == QLatin1String("host")) {
            settings.host = value;
            hasHost = true;
        } else if (key == QLatin1String("port")) {
            portText = value;
        } else if (key == QLatin1String("user")) {
            settings.user = value.toUtf8();
            hasUser = true;
        } else if (key == QLatin1String("password")) {
            settings.password = value.toUtf8();
        } else if (key == QLatin1String("tls")) {
            tlsText = value;
        } else if (key == QLatin1String("ca-file")) {
            settings.caFile = value;
        }
    }

    if (settings.host.startsWith(QLatin1String("ftp://"), Qt::CaseInsensitive)) settings.host.remove(0, 6);
    while (settings.host.endsWith(QLatin1Char('/'))) settings.host.chop(1);
    if (!hasHost || settings.host.isEmpty()) {
        error = QStringLiteral("A frissítési szerver beállításaiból (%1) hiányzik a szerver neve (host).").arg(path);
        return std::nullopt;
    }
    if (!validHost(settings.host)) {
        error = QStringLiteral("A frissítési szerver neve (host) hibás a beállításokban (%1).").arg(path);
        return std::nullopt;
    }
    // No port key, or an empty value, keeps the default 21; "21x" fails toInt, while "0" and
    // "70000" fail the range.
    if (!portText.isEmpty()) {
        bool ok = false;
        settings.port = portText.toInt(&ok);
        if (!ok || settings.port < 1 || settings.port > 65535) {
            error = QStringLiteral("A frissítési szerver portja (port) hibás a beállításokban (%1): %2").arg(path, quotedValue(portText));
            return std::nullopt;
        }
    }
    // The password is not checked and may be empty.
    if (!hasUser || settings.user.isEmpty()) {
        error = QStringLiteral("A frissítési szerver beállításaiból (%1) hiányzik a felhasználónév (user).").arg(path);
        return std::nullopt;
    }
    // Anything but a plain "off" keeps the password off the network in the
    // clear; a value that is neither is refused rather than guessed.
    if (tlsText.isEmpty() || tlsText.compare(QLatin1String("on"), Qt::CaseInsensitive) == 0) {
        settings.tls = true;
    } else if (tlsText.compare(QLatin1String("off"), Qt::CaseInsensitive) == 0) {
        settings.tls = false;
    } else {
        error = QStringLiteral("A titkosítás beállítása (tls) hibás a frissítési szerver beállításaiban (%1): %2 "
                               "(on vagy off lehet).")
                    .arg(path, tlsText);
        return std::nullopt;
    }
    if (!settings.caFile.isEmpty()) {
        if (settings.caFile.contains(QChar(0))) {
            error = QStringLiteral("A tanúsítványfájl neve (ca-file) hibás a frissítési szerver beállításaiban (%1).")
                        .arg(path);
            return std::nullopt;
        }
        // "ca.pem" beside /home/u/.config/x/update-server.ini becomes /home/u/.config/x/ca.pem.
        if (QDir::isRelativePath(settings.caFile))
            settings.caFile = QFileInfo(path).absoluteDir().filePath(settings.caFile);
    }
    return settings;
}

}  // namespace platform
