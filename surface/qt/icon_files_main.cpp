// orvalink-icon-files: writes the program's icon as the PNG files of the
// hicolor theme, OUTDIR/NxN/apps/NAME.png for every size the program
// itself carries, so the desktop's menu shows what the window shows.
#include <QDir>
#include <QString>
#include <cstdio>

#include "surface/qt/app_icon.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fputs("usage: orvalink-icon-files OUTDIR NAME\n", stderr);
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    const QString name = QString::fromLocal8Bit(argv[2]);
    for (int size : quadrel::qt::kAppIconSizes) {
        const QString folder = QStringLiteral("%1/%2x%2/apps").arg(out).arg(size);
        if (!QDir().mkpath(folder) ||
            !quadrel::qt::appIconImage(size).save(folder + QLatin1Char('/') + name + QStringLiteral(".png"))) {
            std::fprintf(stderr, "orvalink-icon-files: cannot write %s\n", qPrintable(folder));
            return 1;
        }
    }
    return 0;
}
