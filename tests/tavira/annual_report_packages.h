// Annual-report packages as the tests make them, and what a package holds,
// both through python3's zipfile: a ZIP writer and reader independent of the
// program's.
#pragma once

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <map>

namespace annual_report_packages {

using Entries = std::map<QString, QByteArray>;  // name -> bytes; a folder ends in "/" and holds nothing

inline QByteArray runPython(const QString& script, const QByteArray& input) {
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script});
    p.write(input);
    p.closeWriteChannel();
    if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return "ERROR " + p.readAllStandardError();
    return p.readAllStandardOutput();
}

// Writes a ZIP file of the entries (deflated), in name order.
inline bool write(const QString& path, const Entries& entries) {
    QJsonObject e;
    for (const auto& [name, bytes] : entries) e[name] = QString::fromLatin1(bytes.toBase64());
    const QString script = QStringLiteral(
        "import base64, json, sys, zipfile\n"
        "job = json.load(sys.stdin)\n"
        "with zipfile.ZipFile(job['p'], 'w', zipfile.ZIP_DEFLATED) as z:\n"
        "    for name in sorted(job['e']):\n"
        "        z.writestr(name, base64.b64decode(job['e'][name]))\n");
    return runPython(script, QJsonDocument(QJsonObject{{"p", path}, {"e", e}}).toJson()).isEmpty();
}

// What a ZIP file holds; one entry "ERROR" when python3 cannot read it.
inline Entries read(const QString& path) {
    const QString script = QStringLiteral(
        "import base64, json, sys, zipfile\n"
        "with zipfile.ZipFile(json.load(sys.stdin)['p']) as z:\n"
        "    bad = z.testzip()\n"
        "    if bad: raise SystemExit('bad entry ' + bad)\n"
        "    print(json.dumps({i.filename: base64.b64encode(z.read(i)).decode() for i in z.infolist()}))\n");
    const QByteArray out = runPython(script, QJsonDocument(QJsonObject{{"p", path}}).toJson());
    if (out.startsWith("ERROR")) return {{QStringLiteral("ERROR"), out}};
    Entries entries;
    const QJsonObject o = QJsonDocument::fromJson(out).object();
    for (auto it = o.begin(); it != o.end(); ++it) entries[it.key()] = QByteArray::fromBase64(it.value().toString().toLatin1());
    return entries;
}

}  // namespace annual_report_packages
