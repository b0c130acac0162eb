// update-server.ini, the update server's settings, read from its bytes.
//
//     [update-server]
//     host = ftp.example.hu
//     port = 21              ; 21 when missing
//     user = ...
//     password = ...
//     tls = on               ; on when missing; off: plain FTP, the password in the clear
//     ca-file = ...          ; the certificates to trust, for a server with a
//                            ; private certificate (a path; a relative one is in
//                            ; the settings file's folder); the system's when missing
//
// Written by people: blank lines, comment lines starting ; or #, blanks around
// the names, the values and "=", any letter case in names, a byte order mark
// and Windows line ends are all taken. Keys of other sections are not read.
#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace platform {

struct UpdateServerSettings {
    QString host;  // a host name or an address, without "ftp://" and "/"
    int port = 21;
    QByteArray user;
    QByteArray password;
    bool tls = true;
    QString caFile;  // absolute; empty: the system's certificates
};

// The settings in bytes, the contents of the file at path (named in the
// messages). nullopt, with error in Hungarian, when a value is missing or
// wrong; the message never repeats the user name or the password.
std::optional<UpdateServerSettings> parseUpdateServerSettings(const QByteArray& bytes, const QString& path,
                                                              QString& error);

}  // namespace platform
