/*
 * Turns a postal-code package, either an unpacked folder or a gzip tarball, into a list of
 * ZipRecord. read and readInfo find the package root and take the name and version from
 * package.json; for a tarball, they let the tar program extract what they need. read unpacks into
 * a temporary folder and then reads that folder. parse combines four JSON tables: prefecture names
 * and city names by code, plus per-code rows in zip5 and zip7 that first name a city code and then
 * its towns. Every malformed piece ends in an AppError naming the file and key.
 */
#include "zippackage.h"

#include "errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

namespace zippackage {

namespace {

[[noreturn]] void badEntry(const char *file, const QString &key)
{
    throw AppError(QStringLiteral("郵便番号データ %1 の %2 が読めません。").arg(QLatin1String(file), key));
}

// The object under the file's one top-level key ({"zip7":{...}}).
QJsonObject table(const QByteArray &json, const char *file, const char *key)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError)
        throw AppError(QStringLiteral("郵便番号データ %1 が JSON として読めません (%2 文字目)。")
                           .arg(QLatin1String(file)).arg(error.offset));
    // A document that is not an object yields an empty object here, so it fails as a missing key.
    const QJsonValue value = document.object().value(QLatin1String(key));
    if (!value.isObject())
        throw AppError(QStringLiteral("郵便番号データ %1 に \"%2\" がありません。").arg(QLatin1String(file), QLatin1String(key)));
    return value.toObject();
}

// Code -> name of pref.json and city.json ({"22":["静岡県","ｼｽﾞｵｶｹﾝ"]}).
QHash<int, QString> names(const QByteArray &json, const char *file, const char *key)
{
    QHash<int, QString> result;
    const QJsonObject object = table(json, file, key);
    for (auto it = object.begin(); it != object.end(); ++it) {
        bool ok = false;
        const int code = it.key().toInt(&ok);
        const QJsonArray pair = it.value().toArray();
        if (!ok || pair.isEmpty() || !pair.at(0).isString() || pair.at(0).toString().isEmpty())
            badEntry(file, it.key());
        result.insert(code, pair.at(0).toString());
    }
    return result;
}

// False when the file cannot be opened or when its first two bytes differ from the gzip signature.
bool isGzip(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && file.read(2) == QByteArray("\x1f\x8b", 2);
}

// The folder holding package.json and master/ for a folder or a file inside it.
QString packageRoot(const QString &path)
{
    // A file stands for its folder. When that folder has no master/ but does have package/master,
    // the root moves into package, which is where tar puts the contents.
    const QFileInfo info(path);
    QDir dir(info.isDir() ? info.absoluteFilePath() : info.absolutePath());
    if (!dir.exists(QStringLiteral("master")) && dir.exists(QStringLiteral("package/master")))
        dir.setPath(dir.filePath(QStringLiteral("package")));
    return dir.absolutePath();
}

QByteArray readWhole(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw AppError(QStringLiteral("郵便番号データ %1 が読めません。").arg(QDir::toNativeSeparators(path)));
    return file.readAll();
}

// Runs tar on the package's tarball; returns what it wrote to standard output.
QByteArray tar(const QString &tarball, const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral("tar"), arguments);
    // Gives tar two minutes; a timeout, a crash or a non-zero exit code all throw, so output is
    // returned only on success.
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        throw AppError(QStringLiteral("郵便番号データ %1 を展開できません。").arg(QDir::toNativeSeparators(tarball)));
    return process.readAllStandardOutput();
}

Package info(const QByteArray &packageJson, const QString &path)
{
    // Invalid JSON gives an empty object, so it fails with the missing name and version message
    // rather than a parse error.
    const QJsonObject object = QJsonDocument::fromJson(packageJson).object();
    Package package;
    package.name = object.value(QLatin1String("name")).toString();
    package.version = object.value(QLatin1String("version")).toString();
    if (package.name.isEmpty() || package.version.isEmpty())
        throw AppError(QStringLiteral("郵便番号データ %1 の package.json に名前と版がありません。").arg(QDir::toNativeSeparators(path)));
    return package;
}

} // namespace

QList<shopdata::ZipRecord> parse(const Files &files)
{
    const QHash<int, QString> prefectures = names(files.pref, "pref.json", "pref");
    const QHash<int, QString> cities = names(files.city, "city.json", "city");
    const QJsonObject zip5 = table(files.zip5, "zip5.json", "zip5");
    const QJsonObject zip7 = table(files.zip7, "zip7.json", "zip7");

    QList<shopdata::ZipRecord> records;
    // Reserves one record per code plus an eighth more for codes with several towns.
    records.reserve(zip7.size() + zip7.size() / 8);
    // The keys come sorted as texts, which for seven digits is the order of the codes.
    for (auto it = zip7.begin(); it != zip7.end(); ++it) {
        const QString &key = it.key();
        bool ok = false;
        const int zipNo = key.toInt(&ok);
        if (key.size() != 7 || !ok || zipNo < 0)
            badEntry("zip7.json", key);
        // The current city for this code. A city set in the zip5 row carries on into the zip7 row
        // of the same code, but every new code starts without one.
        int city = -1;
        const auto apply = [&](const QJsonValue &value, const char *file, const QString &entry) {
            if (value.isDouble()) {
                // A number names a city; a value that is not an integer gives -1 and fails the
                // lookup. The prefecture code is the city code divided by 1000, so 12345 looks up
                // prefecture 12.
                city = value.toInt(-1);
                if (!cities.contains(city) || !prefectures.contains(city / 1000))
                    throw AppError(QStringLiteral("郵便番号データ %1 の %2 の市区町村コード %3 が見つかりません。")
                                       .arg(QLatin1String(file), entry).arg(value.toDouble()));
            } else if (value.isString()) {
                if (city < 0)
                    badEntry(file, entry); // a town before any city
                // A text is a town of the current city; its address is the city name followed by
                // the town.
                records.append({zipNo, prefectures.value(city / 1000), cities.value(city) + value.toString()});
            } else {
                badEntry(file, entry);
            }
        };
        // A row is either one value or an array of values applied in order; a code missing from
        // zip5 gives an undefined value and adds nothing.
        const auto applyRow = [&](const QJsonValue &row, const char *file, const QString &entry) {
            if (row.isArray()) {
                for (const QJsonValue &value : row.toArray())
                    apply(value, file, entry);
            } else if (!row.isUndefined()) {
                apply(row, file, entry);
            }
        };
        // Rows under the five-digit prefix are applied before the code's own row, so their cities
        // and towns come first.
        const QString prefix = key.left(5);
        const qsizetype before = records.size();
        applyRow(zip5.value(prefix), "zip5.json", prefix);
        applyRow(it.value(), "zip7.json", key);
        if (records.size() == before)
            badEntry("zip7.json", key); // a code without any town
    }
    return records;
}

// A gzip file counts as a package without looking inside. Otherwise the path must be a folder or a
// package.json, and the root must hold master/zip7.json.
bool isPackage(const QString &path)
{
    const QFileInfo info(path);
    if (info.isFile() && isGzip(path))
        return true;
    if (!info.isDir() && info.fileName() != QStringLiteral("package.json"))
        return false;
    return QFileInfo::exists(QDir(packageRoot(path)).filePath(QStringLiteral("master/zip7.json")));
}

Package readInfo(const QString &path)
{
    if (QFileInfo(path).isFile() && isGzip(path))
        return info(tar(path, {QStringLiteral("-xzOf"), path, QStringLiteral("package/package.json")}), path);
    return info(readWhole(QDir(packageRoot(path)).filePath(QStringLiteral("package.json"))), path);
}

Package read(const QString &path)
{
    if (QFileInfo(path).isFile() && isGzip(path)) {
        // The temporary folder and its contents are removed when unpacked goes out of scope, after
        // the recursive read has returned.
        QTemporaryDir unpacked;
        if (!unpacked.isValid())
            throw AppError(QStringLiteral("郵便番号データを展開する一時フォルダを作成できません。"));
        tar(path, {QStringLiteral("-xzf"), path, QStringLiteral("-C"), unpacked.path(),
                   QStringLiteral("package/package.json"), QStringLiteral("package/master")});
        // The unpacked package folder is not a gzip file, so the recursion takes the folder
        // branch.
        return read(unpacked.filePath(QStringLiteral("package")));
    }
    const QDir root(packageRoot(path));
    Package package = info(readWhole(root.filePath(QStringLiteral("package.json"))), path);
    const auto master = [&root](const char *name) {
        return readWhole(root.filePath(QStringLiteral("master/") + QLatin1String(name)));
    };
    package.records = parse({master("pref.json"), master("city.json"), master("zip5.json"), master("zip7.json")});
    return package;
}

} // namespace zippackage
