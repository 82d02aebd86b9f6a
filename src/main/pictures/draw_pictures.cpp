// Draws the program's pictures into a folder: the window icon, the program
// icon, the three button pictures, the close picture and the licence badge;
// given a second folder, also the program icon at the icon theme's sizes, as
// the desktop's menu shows it (packaging/icons/hicolor).
// The results are committed; rerun after changing a drawing:
//   orvel_draw_pictures src/main/pictures packaging/icons/hicolor
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QString>
#include <cstdio>

namespace {

QImage Blank(int w, int h) {
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    return image;
}

// An open book: two pale pages with a dark spine and a few lines of text.
QImage WindowIcon() {
    QImage image = Blank(16, 16);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(60, 40, 20), 1));
    p.setBrush(QColor(250, 245, 225));
    p.drawPolygon(QPolygonF({{0.5, 3.5}, {7.5, 4.5}, {7.5, 14.5}, {0.5, 13.5}}));
    p.drawPolygon(QPolygonF({{15.5, 3.5}, {8.5, 4.5}, {8.5, 14.5}, {15.5, 13.5}}));
    p.setPen(QColor(120, 110, 100));
    for (int y = 7; y <= 11; y += 2) {
        p.drawLine(2, y, 6, y + 1);
        p.drawLine(10, y + 1, 14, y);
    }
    return image;
}

// Two rolled scrolls, one behind the other, drawn on 32 pixels and scaled
// to size.
QImage ProgramIcon(int size = 32) {
    QImage image = Blank(size, size);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 32.0, size / 32.0);
    auto scroll = [&](QPointF at, QColor paper) {
        p.setPen(QPen(QColor(90, 60, 30), 1.2));
        p.setBrush(paper);
        p.drawRect(QRectF(at.x() + 3, at.y(), 14, 18));
        p.setBrush(QColor(170, 120, 60));
        p.drawRoundedRect(QRectF(at.x(), at.y() - 2, 20, 4), 2, 2);
        p.drawRoundedRect(QRectF(at.x(), at.y() + 16, 20, 4), 2, 2);
        p.setPen(QColor(130, 120, 110));
        for (int i = 0; i < 4; ++i) {
            p.drawLine(QPointF(at.x() + 6, at.y() + 4 + i * 3),
                       QPointF(at.x() + 14, at.y() + 4 + i * 3));
        }
    };
    scroll({2, 4}, QColor(240, 225, 190));
    scroll({10, 10}, QColor(250, 240, 210));
    return image;
}

// Open: a green ring.
QImage OpenPicture() {
    QImage image = Blank(16, 16);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(20, 140, 40), 3));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QRectF(2.5, 2.5, 11, 11));
    return image;
}

// A small window frame with a title bar, used by Save and Process.
void DrawWindow(QPainter& p, QRectF r) {
    p.setPen(QPen(QColor(40, 60, 110), 1));
    p.setBrush(QColor(235, 240, 250));
    p.drawRect(r);
    p.setBrush(QColor(60, 100, 180));
    p.drawRect(QRectF(r.x(), r.y(), r.width(), 3));
}

// Save: a floppy disk in front of a window.
QImage SavePicture() {
    QImage image = Blank(16, 16);
    QPainter p(&image);
    DrawWindow(p, QRectF(0.5, 0.5, 11, 10));
    p.setPen(QPen(QColor(20, 20, 60), 1));
    p.setBrush(QColor(50, 60, 150));
    p.drawRect(QRectF(6.5, 6.5, 9, 9));
    p.setBrush(QColor(230, 230, 230));
    p.drawRect(QRectF(8.5, 6.5, 5, 3));
    p.setBrush(QColor(250, 250, 250));
    p.drawRect(QRectF(8.5, 11.5, 5, 4));
    return image;
}

// Process: a window with a green arrow pointing right.
QImage ProcessPicture() {
    QImage image = Blank(16, 16);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    DrawWindow(p, QRectF(0.5, 1.5, 12, 12));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(20, 150, 40));
    p.drawPolygon(QPolygonF({{4, 7}, {10, 7}, {10, 4}, {15.5, 9}, {10, 14}, {10, 11}, {4, 11}}));
    return image;
}

// Close: a red cross.
QImage ClosePicture() {
    QImage image = Blank(16, 16);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(190, 30, 30), 3, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(4, 4), QPointF(12, 12));
    p.drawLine(QPointF(12, 4), QPointF(4, 12));
    return image;
}

// The licence badge that goes with the icon credits: opaque, 88 x 31.
QImage Badge() {
    QImage image(88, 31, QImage::Format_ARGB32);
    image.fill(QColor(0, 0, 0));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(QRect(1, 1, 86, 29), QColor(170, 170, 170));
    p.fillRect(QRect(28, 1, 59, 29), QColor(0, 0, 0));
    p.setPen(QPen(Qt::white, 2));
    p.setBrush(Qt::black);
    p.drawEllipse(QRectF(4, 4, 22, 22));
    QFont font;
    font.setPixelSize(11);
    font.setBold(true);
    p.setFont(font);
    p.drawText(QRectF(4, 4, 22, 22), Qt::AlignCenter, QStringLiteral("cc"));
    p.drawText(QRectF(28, 1, 59, 29), Qt::AlignCenter, QStringLiteral("BY 3.0"));
    p.end();
    return image.convertToFormat(QImage::Format_RGB32);
}

bool Save(const QImage& image, const QString& path, const char* format) {
    if (!image.save(path, format)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QGuiApplication app(argc, argv);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    bool ok = Save(WindowIcon(), folder + "/window_icon.ico", "ICO");
    ok = Save(ProgramIcon(), folder + "/mainicon.ico", "ICO") && ok;
    ok = Save(OpenPicture(), folder + "/open.png", "PNG") && ok;
    ok = Save(SavePicture(), folder + "/save.png", "PNG") && ok;
    ok = Save(ProcessPicture(), folder + "/process.png", "PNG") && ok;
    ok = Save(ClosePicture(), folder + "/close.png", "PNG") && ok;
    ok = Save(Badge(), folder + "/badge.png", "PNG") && ok;
    if (argc > 2) {
        const QString theme = QString::fromLocal8Bit(argv[2]);
        for (const int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
            const QString apps = QStringLiteral("%1/%2x%2/apps").arg(theme).arg(size);
            ok = QDir().mkpath(apps) && Save(ProgramIcon(size), apps + "/orvelwords.png", "PNG") &&
                 ok;
        }
    }
    return ok ? 0 : 1;
}
