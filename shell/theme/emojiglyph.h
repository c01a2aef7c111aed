#pragma once
// A colour emoji drawn from one picture per emoji, font and window.
//
// The colour emoji font holds its glyphs as PNG pictures, and Qt 6.4 never keeps such a
// glyph's measure: every text layout with an emoji decodes the picture again, about half
// a millisecond for a card that shows two. A list of many rows, each led by an emoji
// ("📞 +7 900"), paid that per row; here the emoji is measured and drawn once and every
// item showing it shares the same texture.

#include <QFont>
#include <QImage>
#include <QQuickItem>
#include <QString>

class EmojiGlyph : public QQuickItem {
    Q_OBJECT
    // The emoji, with the space after it when one follows in the text: the width is the
    // advance a text layout would give it.
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    Q_PROPERTY(QFont font READ font WRITE setFont NOTIFY fontChanged)

public:
    explicit EmojiGlyph(QQuickItem *parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString &text);
    QFont font() const { return m_font; }
    void setFont(const QFont &font);

signals:
    void textChanged();
    void fontChanged();

protected:
    QSGNode *updatePaintNode(QSGNode *old, UpdatePaintNodeData *) override;
    void itemChange(ItemChange change, const ItemChangeData &value) override;

private:
    void refresh();

    QString m_text;
    QFont m_font;
    QImage m_picture;   // shared with every glyph of the same emoji, font and scale
    QRectF m_place;     // where it is drawn, from the top left (the ink may pass the line)
    bool m_pictureChanged = false;
};
