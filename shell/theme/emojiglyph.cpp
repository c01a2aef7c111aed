/*
 * Draws emoji as shared textures, in two stages on two threads. On the GUI thread a change of
 * text, font or window runs refresh(), which takes the measured picture from drawn() and sets the
 * implicit size. While the scene graph synchronises, updatePaintNode() puts that picture's texture
 * on an image node, creating it once per window. Copies of a cached picture share one cacheKey(),
 * which is what lets many items find the same texture. The window must be watched before its
 * textures exist, so that they are freed with its scene graph.
 */
#include "shell/theme/emojiglyph.h"

#include <QFontMetricsF>
#include <QHash>
#include <QMutex>
#include <QPainter>
#include <QPointer>
#include <QQuickWindow>
#include <QSGImageNode>
#include <QSGTexture>
#include <QSet>

#include <cmath>

namespace {

struct Drawn {
    QSizeF size;    // the advance and the line's height in the font
    QRectF place;   // where the picture lies, from the item's top left
    QImage picture;
};

// Made on the window's (GUI) thread. Bounded: a program shows a few dozen emoji.
Drawn drawn(const QString &text, const QFont &font, qreal scale)
{
    static QHash<QString, Drawn> cache;
    const QString key = font.key() + QLatin1Char('|') + QString::number(scale) + QLatin1Char('|') + text;
    if (auto it = cache.constFind(key); it != cache.constEnd())
        return *it;
    // Clearing costs only redrawing: items already showing a picture hold their own reference to
    // it.
    if (cache.size() >= 512)
        cache.clear();
    const QFontMetricsF metrics(font);
    Drawn d;
    d.size = QSizeF(metrics.horizontalAdvance(text), metrics.height());
    // The ink may reach past the line (the emoji font's own ascent), so the picture covers
    // both, with the baseline where a text layout puts it.
    QRectF ink = metrics.boundingRect(text).united(QRectF(0, -metrics.ascent(), d.size.width(), d.size.height()));
    // Whole units keep the edges sharp. The extra 1 covers what flooring the left edge takes from
    // the right: ink from -0.1, 17 wide, ends at 16.9, while -1 plus 17 would stop at 16.
    ink = QRectF(std::floor(ink.left()), std::floor(ink.top()), std::ceil(ink.width()) + 1, std::ceil(ink.height()) + 1);
    // From baseline to item coordinates: with an ascent of 12, ink starting at -14 lands at -2,
    // above the item's top.
    d.place = ink.translated(0, metrics.ascent());
    QImage picture(QSize(int(std::ceil(ink.width() * scale)), int(std::ceil(ink.height() * scale))),
                   QImage::Format_ARGB32_Premultiplied);
    // Set before painting starts, so the painter works in the font's units while the image holds
    // device pixels.
    picture.setDevicePixelRatio(scale);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setFont(font);
    painter.drawText(QPointF(-ink.left(), -ink.top()), text);
    painter.end();
    d.picture = picture;
    cache.insert(key, d);
    return d;
}

// The pictures' textures, per window, made and dropped on its render thread.
QMutex g_texturesMutex;
// The table owns the textures; mutex held for every access, as windows may render on different
// threads.
QHash<QQuickWindow *, QHash<qint64, QSGTexture *>> g_textures;
QSet<QQuickWindow *> g_watched;   // window's thread only

void watch(QQuickWindow *window)
{
    if (!window || g_watched.contains(window))
        return;
    g_watched.insert(window);
    auto drop = [window] {
        const QMutexLocker lock(&g_texturesMutex);
        qDeleteAll(g_textures.take(window));
    };
    // Direct, so the textures are deleted on the emitting thread while the graphics context can
    // still release them.
    QObject::connect(window, &QQuickWindow::sceneGraphInvalidated, window, drop, Qt::DirectConnection);
    QObject::connect(window, &QObject::destroyed, [window, drop] {
        drop();
        g_watched.remove(window);
    });
}

} // namespace

EmojiGlyph::EmojiGlyph(QQuickItem *parent) : QQuickItem(parent)
{
    setFlag(ItemHasContents);
}

void EmojiGlyph::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    refresh();
    emit textChanged();
}

void EmojiGlyph::setFont(const QFont &font)
{
    if (font == m_font)
        return;
    m_font = font;
    refresh();
    emit fontChanged();
}

void EmojiGlyph::itemChange(ItemChange change, const ItemChangeData &value)
{
    QQuickItem::itemChange(change, value);
    if (change == ItemSceneChange && value.window) {
        watch(value.window);
        refresh();
    }
}

void EmojiGlyph::refresh()
{
    // Before the item enters a window the scale is unknown and 1.0 stands in; itemChange()
    // refreshes once a window is there.
    const qreal scale = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    if (m_text.isEmpty()) {
        m_picture = QImage();
        setImplicitSize(0, 0);
    } else {
        const Drawn d = drawn(m_text, m_font, scale);
        m_picture = d.picture;
        m_place = d.place;
        setImplicitSize(d.size.width(), d.size.height());
    }
    m_pictureChanged = true;
    update();
}

QSGNode *EmojiGlyph::updatePaintNode(QSGNode *old, UpdatePaintNodeData *)
{
    auto *node = static_cast<QSGImageNode *>(old);
    if (m_picture.isNull()) {
        delete node;
        return nullptr;
    }
    if (!node) {
        node = window()->createImageNode();
        // Other nodes may show the same texture, so a deleted node must not take it along.
        node->setOwnsTexture(false);
        node->setFiltering(QSGTexture::Linear);
        // A new node has no texture yet, even if the picture is the same as before.
        m_pictureChanged = true;
    }
    if (m_pictureChanged) {
        QSGTexture *texture = nullptr;
        {
            const QMutexLocker lock(&g_texturesMutex);
            // The slot is a reference into the hash, so it is used only under the lock: an
            // insertion for another window could move it.
            QSGTexture *&slot = g_textures[window()][m_picture.cacheKey()];
            if (!slot)
                slot = window()->createTextureFromImage(m_picture);
            texture = slot;
        }
        node->setTexture(texture);
        m_pictureChanged = false;
    }
    node->setRect(m_place);
    return node;
}
