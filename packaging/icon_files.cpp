// Writes the program's icon, as the windows draw it, into an icon theme's
// folders: program-icon-files FOLDER gives
// FOLDER/SIZExSIZE/apps/brisquel-drawing-backup.png for every size the theme
// and the Windows icon take, and FOLDER/scalable/apps/brisquel-drawing-backup.svg.
#include <QDir>
#include <QFile>
#include <QImage>
#include <cstdio>

#include "gui/program_icon.h"

namespace {

const QString kFile = "/apps/brisquel-drawing-backup";

bool writeSvg(const QString& path) {
    const QByteArray svg = gui::programIconSvg();
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(svg) != svg.size()) return false;
    file.close();  // a failed close leaves its error on the file
    return file.error() == QFileDevice::NoError;
}

}  // namespace

int main(int argc, char* argv[]) {
    if (argc != 2) {
        std::fputs("usage: program-icon-files FOLDER\n", stderr);
        return 2;
    }
    const QString root = QString::fromLocal8Bit(argv[1]);
    const auto fail = [](const QString& path) {
        std::fprintf(stderr, "program-icon-files: cannot write %s\n", path.toLocal8Bit().constData());
        return 1;
    };
    for (int size : {16, 24, 32, 48, 64, 128, 256}) {
        const QString folder = QString("%1/%2x%2").arg(root).arg(size);
        const QString path = folder + kFile + ".png";
        if (!QDir().mkpath(folder + "/apps") || !gui::programIconImage(size).save(path, "PNG")) return fail(path);
    }
    const QString svg = root + "/scalable" + kFile + ".svg";
    if (!QDir().mkpath(root + "/scalable/apps") || !writeSvg(svg)) return fail(svg);
    return 0;
}
