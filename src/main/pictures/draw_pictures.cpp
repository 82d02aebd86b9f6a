// Draws the program's pictures into a folder: the window icon and the program
// icon (each an icon file of every size Windows shows), the three button pictures, the close
// picture and the licence badge; given a second folder, also the program icon at the icon theme's
// sizes, as the desktop's menu shows it (packaging/icons/hicolor). The results are committed; rerun
// after changing a drawing:
//   orvel_draw_pictures src/main/pictures packaging/icons/hicolor
#include <cstdio>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QString>

namespace {

QImage Blank(int w, int h) {
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    return image;
}

// An open book: two pale pages with a dark spine and a few lines of text,
// drawn on 16 pixels and scaled to size.
QImage WindowIcon(int size = 16) {
    QImage image = Blank(size, size);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 16.0, size / 16.0);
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

// The sizes of every icon file: what Windows asks for at 96 to 192 dpi, in
// lists, task switchers and the largest Explorer views.
constexpr int kIconSizes[] = {16, 24, 32, 48, 64, 256};

void Put16(QByteArray& out, int value) {
    out.append(static_cast<char>(value & 0xff));
    out.append(static_cast<char>((value >> 8) & 0xff));
}

void Put32(QByteArray& out, quint32 value) {
    Put16(out, static_cast<int>(value & 0xffff));
    Put16(out, static_cast<int>(value >> 16));
}

// One image of an icon file as Windows stores it: up to 64 pixels a 32-bit
// bottom-up bitmap with its transparency mask, 256 pixels a PNG.
QByteArray IconImage(const QImage& drawn) {
    QByteArray out;
    if (drawn.width() >= 256) {
        QBuffer buffer(&out);
        buffer.open(QIODevice::WriteOnly);
        drawn.save(&buffer, "PNG");
        return out;
    }
    const QImage image = drawn.convertToFormat(QImage::Format_ARGB32);
    const int size = image.width();
    const int mask_row = ((size + 31) / 32) * 4;
    Put32(out, 40);
    Put32(out, static_cast<quint32>(size));
    Put32(out, static_cast<quint32>(size * 2));  // the colours, then the mask
    Put16(out, 1);
    Put16(out, 32);
    for (int i = 0; i < 6; ++i) {
        Put32(out, 0);
    }
    for (int y = size - 1; y >= 0; --y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < size; ++x) {
            Put32(out, row[x]);  // B, G, R, A in the file's byte order
        }
    }
    for (int y = size - 1; y >= 0; --y) {
        QByteArray bits(mask_row, '\0');
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < size; ++x) {
            if (qAlpha(row[x]) == 0) {
                bits[x / 8] = static_cast<char>(bits[x / 8] | (0x80 >> (x % 8)));
            }
        }
        out.append(bits);
    }
    return out;
}

// An icon file holding draw(size) at every size of kIconSizes (Qt's own ICO
// writer stores one image only).
template <typename Draw>
bool SaveIcon(Draw draw, const QString& path) {
    QList<QByteArray> images;
    for (const int size : kIconSizes) {
        images.append(IconImage(draw(size)));
    }
    QByteArray file;
    Put16(file, 0);
    Put16(file, 1);  // an icon
    Put16(file, static_cast<int>(images.size()));
    quint32 offset = 6 + 16 * static_cast<quint32>(images.size());
    for (qsizetype i = 0; i < images.size(); ++i) {
        const int size = kIconSizes[i];
        file.append(static_cast<char>(size >= 256 ? 0 : size));
        file.append(static_cast<char>(size >= 256 ? 0 : size));
        file.append('\0');  // no palette
        file.append('\0');
        Put16(file, 1);   // planes
        Put16(file, 32);  // bits per pixel
        Put32(file, static_cast<quint32>(images[i].size()));
        Put32(file, offset);
        offset += static_cast<quint32>(images[i].size());
    }
    for (const QByteArray& image : images) {
        file.append(image);
    }
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(file) != file.size()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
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
    bool ok = SaveIcon([](int size) { return WindowIcon(size); }, folder + "/window_icon.ico");
    ok = SaveIcon([](int size) { return ProgramIcon(size); }, folder + "/mainicon.ico") && ok;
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
