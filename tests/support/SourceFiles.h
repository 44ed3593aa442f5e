#pragma once

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QList>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

// The sources of the checkout the tests were built from, for the checks that read them.
struct SourceFile {
    QString path;  // from the checkout's root
    QStringList lines;
};

// Every file under `folder` (from the checkout's root, in its subfolders too) whose name matches
// one of `names` ("*.cpp"), with its lines.
inline QList<SourceFile> sourceFiles(const QString& folder, const QStringList& names)
{
    const QDir root(QDir::cleanPath(QStringLiteral(FIXTURES_DIR "/../..")));
    QList<SourceFile> files;
    QDirIterator it(root.filePath(folder), names, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            files.append({root.relativeFilePath(path), QString::fromUtf8(file.readAll()).split(u'\n')});
    }
    return files;
}

// A place in the sources where a pattern found something.
struct SourceMatch {
    QString where;  // "path:line", the line counted from 1
    QString line;
    QRegularExpressionMatch match;
};

// Every match of `pattern` on the lines of `files`, in order (each of a line's matches).
inline QList<SourceMatch> sourceMatches(const QList<SourceFile>& files, const QRegularExpression& pattern)
{
    QList<SourceMatch> matches;
    for (const SourceFile& file : files) {
        for (qsizetype i = 0; i < file.lines.size(); ++i) {
            for (auto it = pattern.globalMatch(file.lines[i]); it.hasNext();)
                matches.append({file.path + u':' + QString::number(i + 1), file.lines[i], it.next()});
        }
    }
    return matches;
}
