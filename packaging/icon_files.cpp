// Writes the program's icon, as the windows draw it, into an icon theme's
// folders: program-icon-files FOLDER gives
// FOLDER/16x16/apps/brisquel-drawing-backup.png and the same at 32x32.
#include <QDir>
#include <QImage>
#include <cstdio>

#include "windows/program_icon.h"

int main(int argc, char* argv[]) {
    if (argc != 2) {
        std::fputs("usage: program-icon-files FOLDER\n", stderr);
        return 2;
    }
    for (int size : {16, 32}) {
        const QString folder = QString("%1/%2x%2/apps").arg(QString::fromLocal8Bit(argv[1])).arg(size);
        const QString file = folder + "/brisquel-drawing-backup.png";
        if (!QDir().mkpath(folder) || !windows::programIconImage(size).save(file, "PNG")) {
            std::fprintf(stderr, "program-icon-files: cannot write %s\n", file.toLocal8Bit().constData());
            return 1;
        }
    }
    return 0;
}
