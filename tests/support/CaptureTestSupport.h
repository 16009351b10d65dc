#pragma once

// Helpers for the screen-capture tests: stand-in programs on a private PATH
// and images of rendered text. Header-only: the support library has no GUI.

#include <QDir>
#include <QFile>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QString>
#include <QStringList>

namespace CaptureTestSupport {

// Writes an executable shell script `name` in `dir`. The body runs with the
// usual system PATH, whatever PATH the test gives the code under test.
inline QString writeScript(const QString &dir, const QString &name, const QByteArray &body,
                           const QByteArray &interpreter = "/bin/sh")
{
    const QString path = dir + u'/' + name;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return {};
    file.write("#!" + interpreter + "\nPATH=/usr/bin:/bin\n" + body + '\n');
    file.close();
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

// A screenshot tool that copies `image` to its last argument, as maim does
// with the selected area.
inline QByteArray copyToLastArgument(const QString &image)
{
    return "for last; do :; done\ncp '" + QFile::encodeName(image) + "' \"$last\"";
}

// Black DejaVu Sans text on white, one entry per line; an empty entry leaves
// a blank line.
inline QImage renderText(const QStringList &lines, const QSize &size, int pixelSize = 32)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(pixelSize);
    painter.setFont(font);
    painter.setPen(Qt::black);
    const int lineHeight = pixelSize * 3 / 2;
    for (int i = 0; i < lines.size(); ++i)
        painter.drawText(pixelSize, pixelSize + lineHeight * (i + 1) - lineHeight / 3, lines[i]);
    return image;
}

// Capture images left in `dir`.
inline QStringList leftoverImages(const QString &dir)
{
    return QDir(dir).entryList({QStringLiteral("ondrel-ocr-*")}, QDir::Files | QDir::Hidden);
}

} // namespace CaptureTestSupport
