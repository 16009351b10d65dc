#include "app/shared/SymbolIcons.h"

#include <QAbstractButton>
#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QHash>
#include <QIconEngine>
#include <QPainter>
#include <QPalette>
#include <QToolButton>

#include <algorithm>
#include <cmath>
#include <utility>

// Outside any namespace, as the macro requires.
static void initPanelResource()
{
    Q_INIT_RESOURCE(panel);
}

namespace SymbolIcons {

namespace {

// The palette role a followed button's icon is drawn in.
constexpr char roleProperty[] = "symbolColorRole";

QString path(const QString &symbol)
{
    return QStringLiteral(":/icons/") + symbol + QStringLiteral(".svg");
}

void ensureResource()
{
    static const bool done = [] {
        initPanelResource();
        return true;
    }();
    Q_UNUSED(done);
}

// The SVG drawn at `size` in `color`: its strokes and fills keep their
// coverage and take the colour. In a "….circle.fill" symbol the glyph is
// drawn in white over the disc: the whiter a pixel, the more of it is cut
// out.
QPixmap tinted(const QIcon &svg, bool cutOut, int size, const QColor &color)
{
    const QImage drawn =
        svg.pixmap(QSize(size, size)).toImage().convertToFormat(QImage::Format_ARGB32);
    if (drawn.isNull()) return {};
    QImage out(drawn.size(), QImage::Format_ARGB32);
    const QRgb ink = color.rgb();
    for (int y = 0; y < drawn.height(); ++y) {
        const QRgb *from = reinterpret_cast<const QRgb *>(drawn.constScanLine(y));
        QRgb *to = reinterpret_cast<QRgb *>(out.scanLine(y));
        for (int x = 0; x < drawn.width(); ++x) {
            double alpha = qAlpha(from[x]) / 255.0;
            if (cutOut) {
                // The disc is mid grey (128), the glyph white (255).
                const double white = std::clamp((qGreen(from[x]) - 128) / 127.0, 0.0, 1.0);
                alpha *= 1.0 - white;
            }
            to[x] = qRgba(qRed(ink), qGreen(ink), qBlue(ink),
                          int(std::lround(alpha * color.alphaF() * 255)));
        }
    }
    return QPixmap::fromImage(out);
}

// A bundled SVG in a colour, fainter when disabled, drawn at each size and
// in each of the two forms the first time it is asked for: a window shows
// an icon at one size, and most buttons are never disabled. Drawing every
// size ahead was most of the panel's making.
class TintedIconEngine final : public QIconEngine {
public:
    TintedIconEngine(const QString &file, bool cutOut, const QColor &color)
        : m_file(file), m_cutOut(cutOut), m_color(color)
    {}

    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State) override
    {
        // Square, as the symbols are.
        const int side = std::min(size.width(), size.height());
        if (side <= 0) return {};
        const bool disabled = mode == QIcon::Disabled;
        QHash<int, QPixmap> &drawn = disabled ? m_disabled : m_normal;
        if (const auto found = drawn.constFind(side); found != drawn.cend()) return *found;
        QColor color = m_color;
        if (disabled) color.setAlphaF(float(m_color.alphaF() * disabledOpacity));
        // Reading the SVG parses it: not before a first drawing.
        if (m_svg.isNull()) m_svg = QIcon(m_file);
        const QPixmap out = tinted(m_svg, m_cutOut, side, color);
        drawn.insert(side, out);
        return out;
    }

    QSize actualSize(const QSize &size, QIcon::Mode, QIcon::State) override
    {
        const int side = std::min(size.width(), size.height());
        return {side, side};
    }

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        QPixmap shown = pixmap(rect.size() * ratio, mode, state);
        shown.setDevicePixelRatio(ratio);
        painter->drawPixmap(rect.topLeft(), shown);
    }

    QIconEngine *clone() const override { return new TintedIconEngine(*this); }

private:
    QString m_file;
    QIcon m_svg;
    bool m_cutOut;
    QColor m_color;
    QHash<int, QPixmap> m_normal;
    QHash<int, QPixmap> m_disabled;
};

// The icons drawn so far, by symbol and colour, at most this many. The keys
// are the bundled symbols in the few colours of the palettes in use; the
// bound only matters should colours keep changing. Emptied with the
// application, whose pixmaps they hold.
constexpr qsizetype drawnIconsBound = 256;
QHash<std::pair<QString, QRgb>, QIcon> &drawnIcons()
{
    static QHash<std::pair<QString, QRgb>, QIcon> drawn;
    static const bool cleared = [] {
        qAddPostRoutine([] { drawn.clear(); });
        return true;
    }();
    Q_UNUSED(cleared);
    return drawn;
}

// Gives the button its symbol's icon in its palette's colour. A tool button
// with a default action shows the action's icon and takes it again at each
// change of the action: the icon goes on the action.
void tint(QAbstractButton *button)
{
    const QString symbol = button->property(symbolProperty).toString();
    const auto role = QPalette::ColorRole(button->property(roleProperty).toInt());
    // The enabled colour, whatever state the button is in: the icon holds
    // its own fainter drawing for when it is disabled.
    const QIcon shown = icon(symbol, button->palette().color(QPalette::Active, role));
    auto *tool = qobject_cast<QToolButton *>(button);
    if (QAction *action = tool ? tool->defaultAction() : nullptr)
        action->setIcon(shown);
    else
        button->setIcon(shown);
}

// Re-tints a button's icon when its palette changes.
class PaletteFollower final : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::PaletteChange) tint(static_cast<QAbstractButton *>(watched));
        return false;
    }
};

PaletteFollower &follower()
{
    static auto *instance = new PaletteFollower(QCoreApplication::instance());
    return *instance;
}

} // namespace

QStringList symbols()
{
    ensureResource();
    QStringList out;
    const QStringList files = QDir(QStringLiteral(":/icons")).entryList({QStringLiteral("*.svg")});
    for (const QString &file : files)
        out.append(file.chopped(4));
    return out;
}

QIcon icon(const QString &symbol, const QColor &color)
{
    // Every button of a symbol in one colour shares one icon: the clipboard
    // rows get theirs at each keystroke, the footer at each palette change.
    QHash<std::pair<QString, QRgb>, QIcon> &drawn = drawnIcons();
    const std::pair key(symbol, color.rgba());
    if (const auto found = drawn.constFind(key); found != drawn.cend()) return *found;
    ensureResource();
    const QString file = path(symbol);
    if (!QFile::exists(file)) return QIcon();
    if (drawn.size() >= drawnIconsBound) drawn.clear();
    const QIcon out(
        new TintedIconEngine(file, symbol.endsWith(QLatin1StringView(".circle.fill")), color));
    drawn.insert(key, out);
    return out;
}

void apply(QAbstractButton *button, const QString &symbol, QPalette::ColorRole role)
{
    button->setProperty(symbolProperty, symbol);
    button->setProperty(roleProperty, int(role));
    tint(button);
    button->removeEventFilter(&follower());
    button->installEventFilter(&follower());
}

} // namespace SymbolIcons
